// The clipboard's files through Qt's clipboard, in the forms file managers
// read and write.
#include "WinClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "Prefix.h"

namespace {

bool Opened = false;

const char* const GnomeFormat = "x-special/gnome-copied-files";
const char* const KdeCutFormat = "application/x-kde-cutselection";

QClipboard* Board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

// Files named by URLs; only local files can be pasted.
void LocalFiles(const QList<QUrl>& Urls, std::vector<std::string>& Files) {
  for (const QUrl& url : Urls) {
    if (!url.isLocalFile()) continue;
    std::string win = LinuxToWin(url.toLocalFile().toStdString());
    if (!win.empty()) Files.push_back(win);
  }
}

// "copy" or "cut", then one URL a line.
bool ReadGnome(const QMimeData* Data, std::vector<std::string>& Files, DWORD& Effect) {
  if (!Data->hasFormat(GnomeFormat)) return false;
  QList<QByteArray> lines = Data->data(GnomeFormat).split('\n');
  if (lines.isEmpty()) return false;
  QByteArray first = lines.takeFirst().trimmed();
  if (first == "cut")
    Effect = DROPEFFECT_MOVE;
  else if (first == "copy")
    Effect = DROPEFFECT_COPY;
  else
    return false;
  if (Files.empty()) {
    QList<QUrl> urls;
    for (const QByteArray& l : lines)
      if (!l.trimmed().isEmpty()) urls.append(QUrl::fromEncoded(l.trimmed()));
    LocalFiles(urls, Files);
  }
  return true;
}

}  // namespace

BOOL OpenClipboard(HWND) {
  if (Opened || !Board()) return FALSE;
  Opened = true;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!Opened) return FALSE;
  Opened = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  QClipboard* b = Board();
  if (!Opened || !b) return FALSE;
  b->clear();
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT Format) {
  if (Format != CF_HDROP) return FALSE;
  std::vector<std::string> files;
  DWORD effect;
  return GetClipboardFiles(files, effect);
}

BOOL GetClipboardFiles(std::vector<std::string>& Files, DWORD& Effect) {
  Files.clear();
  Effect = DROPEFFECT_NONE;
  QClipboard* b = Board();
  if (!b) return FALSE;
  const QMimeData* data = b->mimeData();
  if (!data) return FALSE;
  if (data->hasUrls()) LocalFiles(data->urls(), Files);
  if (!ReadGnome(data, Files, Effect) && data->hasFormat(KdeCutFormat))
    Effect = data->data(KdeCutFormat).startsWith('1') ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  return !Files.empty();
}

BOOL SetClipboardFiles(const std::vector<std::string>& Files, DWORD Effect) {
  QClipboard* b = Board();
  if (!b) return FALSE;
  QList<QUrl> urls;
  for (const std::string& f : Files) {
    std::string linux = WinToLinux(f);
    if (!linux.empty()) urls.append(QUrl::fromLocalFile(QString::fromStdString(linux)));
  }
  if (urls.isEmpty()) return FALSE;
  auto* data = new QMimeData;
  data->setUrls(urls);
  const bool cut = Effect == DROPEFFECT_MOVE;
  QByteArray gnome = cut ? "cut" : "copy";
  QStringList paths;
  for (const QUrl& u : urls) {
    gnome += '\n';
    gnome += u.toEncoded();
    paths << u.toLocalFile();
  }
  data->setData(GnomeFormat, gnome);
  data->setData(KdeCutFormat, cut ? "1" : "0");
  data->setText(paths.join('\n'));
  b->setMimeData(data);
  return TRUE;
}
