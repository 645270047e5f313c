// The help engine: requests recorded and traced, shown in a small viewer.
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextBrowser>

#include <cstdio>

#include "Prefix.h"
#include "Trace.h"
#include "WinHelp.h"
#include "private/WinInternal.h"

namespace {

THelpRequest gLast;
int gCount = 0;
// Becomes null by itself once the closed viewer is deleted, and Show then builds a new one.
QPointer<QTextBrowser> gViewer;

// The topic of a jump macro: JumpID("file","topic") or JI(`file',`topic').
std::string JumpTopic(const std::string& Macro) {
  // The pattern spans the whole macro, so a jump followed by anything but spaces does not match.
  // JI(`a.hlp',`intro') gives "intro"; the file name is captured but not returned.
  static const QRegularExpression re(
      R"(^\s*(?:JumpID|JI)\s*\(\s*["`]([^"']*)["']\s*,\s*["`]([^"']*)["']\s*\)\s*$)",
      QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatch m = re.match(QString::fromStdString(Macro));
  return m.hasMatch() ? m.captured(2).toStdString() : std::string();
}

// Looks at the first 512 bytes only, lowered so that tags match in either case. A file that cannot
// be opened counts as not HTML.
bool LooksLikeHtml(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray head = f.read(512).toLower();
  return head.contains("<html") || head.contains("<!doctype html");
}

// File names and keywords are the caller's text; unescaped, a < in them would be read as markup by
// setHtml.
QString Escaped(const std::string& S) { return QString::fromStdString(S).toHtmlEscaped(); }

void Show(const std::string& File, const std::string& What, const std::string& Anchor) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  if (!gViewer) {
    // A modal window would keep a window of its own from taking input.
    gViewer = new QTextBrowser(QApplication::activeModalWidget());
    // With a parent the browser would otherwise be drawn inside it as a child widget.
    gViewer->setWindowFlags(Qt::Window);
    gViewer->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the help must not make Qt quit the program when no other window is left.
    gViewer->setAttribute(Qt::WA_QuitOnClose, false);
    gViewer->resize(480, 360);
  }
  gViewer->setWindowTitle(QString::fromStdString("Help - " + File));
  QString path = QString::fromStdString(WinToLinux(File));
  if (!path.isEmpty() && QFileInfo(path).isFile() && LooksLikeHtml(path)) {
    QUrl url = QUrl::fromLocalFile(path);
    if (!Anchor.empty()) url.setFragment(QString::fromStdString(Anchor));
    gViewer->setSource(url);
  } else {
    gViewer->setHtml("<p>The help file <b>" + Escaped(File) + "</b> is not available.</p><p>" + Escaped(What) +
                     "</p>");
  }
  gViewer->show();
  gViewer->raise();
}

}  // namespace

BOOL WinHelp(HWND, const char* HelpFile, UINT Command, std::uintptr_t Data) {
  std::string file = HelpFile ? HelpFile : "";
  // Only a pointer for the keyword and macro commands; for the others it may be a plain number and
  // must not be read.
  const char* text = reinterpret_cast<const char*>(Data);
  THelpRequest r;
  r.File = file;
  r.Command = Command;
  std::string what, anchor;
  switch (Command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
    case HELP_SETCONTENTS:
      // The signed step keeps negative numbers short: a Data of -1 gives "-1", not a huge unsigned
      // value.
      r.Topic = std::to_string(static_cast<long long>(static_cast<std::intptr_t>(Data)));
      what = "Topic number " + r.Topic;
      anchor = "context-" + r.Topic;
      break;
    case HELP_KEY:
    case HELP_PARTIALKEY:
      r.Topic = text ? text : "";
      what = "Keyword " + r.Topic;
      anchor = r.Topic;
      break;
    case HELP_COMMAND:
      r.Topic = JumpTopic(text ? text : "");
      // A macro that is no jump leaves the topic and anchor empty, so the file opens without a
      // fragment and the macro's text serves as the description.
      what = r.Topic.empty() ? std::string("Command ") + (text ? text : "") : "Topic " + r.Topic;
      anchor = r.Topic;
      break;
    case HELP_QUIT: what = "quit"; break;
    case HELP_FINDER: what = "Help Topics"; break;
    default: what = "Contents"; break;
  }
  // Recorded before the checks below, so quits and requests without a file count too.
  gLast = r;
  ++gCount;
  TraceLine("Help", file + ": " + what);
  // Handled ahead of the file check, since a quit needs no file name.
  if (Command == HELP_QUIT) {
    if (gViewer) gViewer->close();
    return TRUE;
  }
  if (file.empty()) return FALSE;
  Show(file, what, anchor);
  return TRUE;
}

int RunHelpViewer(const std::string& File) {
  // The application must exist before WinHelp is called, because Show does nothing without one.
  if (!winpriv::ProgramApplication("WINHELP.EXE", false)) {
    TraceLine("Help", File + ": no display to show it on");
    std::fprintf(stderr, "WINHELP.EXE: no display to show %s on\n", File.c_str());
    return 1;
  }
  WinHelp(0, File.c_str(), HELP_CONTENTS, 0);
  // An empty File leaves no viewer, and the event loop would then have no window whose end stops
  // it.
  if (!gViewer) return 1;
  // Nothing to keep: a SIGTERM may end the viewer as it comes.
  QObject::connect(gViewer.data(), &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
  // The viewer does not quit the application on close, so it is the destroyed signal connected
  // above that ends this loop.
  return QApplication::exec();
}

THelpRequest LastHelpRequestForTest() { return gLast; }
int HelpRequestCountForTest() { return gCount; }

std::string HelpViewerTextForTest() {
  // A closed viewer lives on until Qt carries out its deferred deletion, hence the visibility
  // check as well.
  if (!gViewer || !gViewer->isVisible()) return "";
  return gViewer->windowTitle().toStdString() + "\n" + gViewer->toPlainText().toStdString();
}
