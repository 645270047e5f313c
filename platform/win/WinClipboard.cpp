// The clipboard's files through Qt's clipboard, in the forms file managers
// read and write.
#include "WinClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "Prefix.h"
#include "private/DropLists.h"

namespace {

// Tells only this program's callers apart; it holds no lock on the desktop's clipboard.
bool Opened = false;

const char* const UriListFormat = "text/uri-list";
const char* const GnomeFormat = "x-special/gnome-copied-files";
const char* const KdeCutFormat = "application/x-kde-cutselection";

// Qt's clipboard exists only with a GUI application, so callers must expect null.
QClipboard* Board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

// Files named by a list's local URLs, byte for byte; others cannot be pasted.
void LocalFiles(const std::vector<std::string>& Paths, std::vector<std::string>& Files) {
  for (const std::string& p : Paths) {
    std::string win = LinuxToWin(p);
    // An empty result means the file has no Windows path, and it is left out.
    if (!win.empty()) Files.push_back(win);
  }
}

std::string Bytes(const QByteArray& A) { return std::string(A.constData(), static_cast<size_t>(A.size())); }

// "copy" or "cut", then one URL a line.
bool ReadGnome(const QMimeData* Data, std::vector<std::string>& Files, DWORD& Effect) {
  // On false, Files and Effect are as the caller left them, which lets GetClipboardFiles try the
  // KDE mark next.
  if (!Data->hasFormat(GnomeFormat)) return false;
  std::vector<std::string> paths;
  bool cut = false;
  if (!droplists::ReadGnomeCopied(Bytes(Data->data(GnomeFormat)), paths, cut)) return false;
  Effect = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  // The URI list usually names the same files already; adding them again would paste each one
  // twice.
  if (Files.empty()) LocalFiles(paths, Files);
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

// Does a full read, so a list whose files all lie outside the drives counts as not available.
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
  // The clipboard keeps ownership of this object.
  const QMimeData* data = b->mimeData();
  if (!data) return FALSE;
  if (data->hasFormat(UriListFormat)) LocalFiles(droplists::ReadUriList(Bytes(data->data(UriListFormat))), Files);
  // The GNOME form is asked first because it can supply files as well as the effect. The KDE mark
  // counts only when that fails, and without either the effect stays DROPEFFECT_NONE.
  if (!ReadGnome(data, Files, Effect) && data->hasFormat(KdeCutFormat))
    Effect = data->data(KdeCutFormat).startsWith('1') ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  return !Files.empty();
}

// Paths that cannot be translated are dropped. If none is left, the call fails before the
// clipboard is touched.
BOOL SetClipboardFiles(const std::vector<std::string>& Files, DWORD Effect) {
  QClipboard* b = Board();
  if (!b) return FALSE;
  std::vector<std::string> paths;
  for (const std::string& f : Files) {
    std::string linux = WinToLinux(f);
    if (!linux.empty()) paths.push_back(linux);
  }
  if (paths.empty()) return FALSE;
  auto* data = new QMimeData;
  // Any effect other than exactly DROPEFFECT_MOVE is offered as a copy.
  const bool cut = Effect == DROPEFFECT_MOVE;
  auto put = [data](const char* Format, const std::string& Text) {
    data->setData(Format, QByteArray(Text.data(), static_cast<qsizetype>(Text.size())));
  };
  // The same list goes out in each form, so that file managers of either desktop find the files
  // and the copy or cut mark they understand.
  put(UriListFormat, droplists::WriteUriList(paths));
  put(GnomeFormat, droplists::WriteGnomeCopied(paths, cut));
  data->setData(KdeCutFormat, cut ? "1" : "0");
  QStringList shown;
  for (const std::string& p : paths) shown << QString::fromLocal8Bit(p.data(), static_cast<qsizetype>(p.size()));
  // Lets a text editor paste the paths, one a line.
  data->setText(shown.join('\n'));
  // The clipboard takes ownership of data, so it must not be deleted here.
  b->setMimeData(data);
  return TRUE;
}
