// Quick View: a look at a file without its program, as text or as a picture,
// with a button that opens the file in its own program.
#include <QtCore/QFile>
#include <QtGui/QFontDatabase>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <sys/stat.h>

#include <cstdio>

#include "Prefix.h"
#include "ShellAPI.h"
#include "ShellDialogs.h"
#include "Trace.h"
#include "WinUser.h"
#include "private/ShellExec.h"
#include "private/WinInternal.h"

namespace {

constexpr qint64 kMostText = 1 << 20;

// The first bytes as text when they look like text: no NUL, valid UTF-8 or Latin-1.
bool AsText(const QByteArray& Bytes, QString& Text) {
  if (Bytes.contains('\0')) return false;
  QString utf8 = QString::fromUtf8(Bytes);
  Text = utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(Bytes) : utf8;
  return true;
}

// A hex dump of the first bytes, for files that are neither.
QString HexDump(const QByteArray& Bytes) {
  QString r;
  for (qsizetype i = 0; i < Bytes.size() && i < 4096; i += 16) {
    QString hex, chars;
    for (qsizetype j = i; j < i + 16; ++j) {
      if (j < Bytes.size()) {
        auto b = static_cast<unsigned char>(Bytes[j]);
        hex += QString::asprintf("%02X ", b);
        chars += b >= 32 && b < 127 ? QChar(b) : QChar('.');
      } else {
        hex += "   ";
      }
    }
    r += QString::asprintf("%08llX  ", static_cast<long long>(i)) + hex + " " + chars + "\n";
  }
  return r;
}

}  // namespace

int RunQuickView(const std::string& File) {
  if (File.empty()) {
    std::fprintf(stderr, "usage: QUIKVIEW.EXE FILE\n");
    return 2;
  }
  std::string linux = File[0] == '/' ? File : WinToLinux(File);
  std::string win = File[0] == '/' ? LinuxToWin(File) : File;
  struct stat st;
  if (linux.empty() || stat(linux.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return shellexec::Report("QUIKVIEW.EXE", "cannot view " + File);
  if (!winpriv::ProgramApplication("QUIKVIEW.EXE", false))
    return shellexec::Report("QUIKVIEW.EXE", "no display to show " + File + " on");
  std::string name = linux.substr(linux.rfind('/') + 1);
  QWidget window;
  window.setWindowTitle(QString::fromStdString(name + " - Quick View"));
  auto* layout = new QVBoxLayout(&window);
  auto* open = new QPushButton("&Open File for Editing", &window);
  layout->addWidget(open, 0, Qt::AlignLeft);
  QImageReader reader(QString::fromStdString(linux));
  QImage image = reader.canRead() ? reader.read() : QImage();
  if (!image.isNull()) {
    auto* area = new QScrollArea(&window);
    auto* picture = new QLabel(area);
    picture->setPixmap(QPixmap::fromImage(image));
    area->setWidget(picture);
    layout->addWidget(area);
  } else {
    QFile f(QString::fromStdString(linux));
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.read(kMostText);
    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    QString shown;
    if (!AsText(bytes, shown)) {
      shown = HexDump(bytes);
      text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    text->setPlainText(shown);
    layout->addWidget(text);
  }
  QObject::connect(open, &QPushButton::clicked, &window, [&] {
    // The file's own program, then this window goes, as the viewer hands over.
    ShellExecute(0, "open", win.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    window.close();
  });
  TraceLine("Quick View", win);
  window.resize(560, 420);
  window.show();
  return QApplication::exec();
}
