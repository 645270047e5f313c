// Files dropped by other programs: Qt drops of file URLs become WM_DROPFILES
// with a drop handle, on the windows that accept them.
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <mutex>
#include <set>

#include "Controls.h"
#include "Prefix.h"
#include "ShellAPI_Drop.h"
#include "private/DropLists.h"
#include "private/WidgetHost.h"

namespace {

struct TDrop {
  std::vector<std::string> Files;
  POINT Pt;
  bool InClient = false;
};

// Handles still valid; anything else given to the Drag functions is ignored.
std::mutex DropsLock;
std::set<TDrop*> LiveDrops;

TDrop* Live(HDROP Drop) {
  auto* d = reinterpret_cast<TDrop*>(Drop);
  std::lock_guard<std::mutex> lock(DropsLock);
  return LiveDrops.count(d) ? d : nullptr;
}

// The list's local files byte for byte: a name need not be UTF-8.
std::vector<std::string> DroppedFiles(const QMimeData* Data) {
  std::vector<std::string> files;
  if (!Data || !Data->hasFormat(QStringLiteral("text/uri-list"))) return files;
  QByteArray list = Data->data(QStringLiteral("text/uri-list"));
  for (const std::string& p : droplists::ReadUriList(std::string(list.constData(), static_cast<size_t>(list.size())))) {
    std::string win = LinuxToWin(p);
    if (!win.empty()) files.push_back(win);
  }
  return files;
}

bool HandleDrop(TWidgetHost* Host, QEvent* E) {
  auto* de = static_cast<QDropEvent*>(E);
  std::vector<std::string> files = DroppedFiles(de->mimeData());
  if (files.empty()) {
    E->ignore();
    return true;
  }
  if (E->type() != QEvent::Drop) {
    de->acceptProposedAction();
    return true;
  }
  TWinControl* control = Host->Control();
  if (!control) {
    E->ignore();
    return true;
  }
  de->acceptProposedAction();
  QPoint p = de->position().toPoint();
  TPoint off = control->ClientOffset();
  POINT pt;
  pt.x = p.x() - off.x;
  pt.y = p.y() - off.y;
  bool inClient = pt.x >= 0 && pt.y >= 0 && pt.x < control->ClientWidth() && pt.y < control->ClientHeight();
  HDROP drop = NewDropHandle(files, pt, inClient);
  // Nothing may be thrown back into Qt's event loop.
  try {
    control->Perform(WM_DROPFILES, static_cast<WPARAM>(drop), 0);
  } catch (...) {
  }
  // A receiver that did not finish the drop would leak it: the handle is of no
  // use once the message has been handled.
  DragFinish(drop);
  return true;
}

}  // namespace

HDROP NewDropHandle(const std::vector<std::string>& Files, POINT Pt, bool InClient) {
  auto* d = new TDrop{Files, Pt, InClient};
  std::lock_guard<std::mutex> lock(DropsLock);
  LiveDrops.insert(d);
  return reinterpret_cast<HDROP>(d);
}

UINT DragQueryFile(HDROP Drop, UINT Index, char* File, UINT Size) {
  TDrop* d = Live(Drop);
  if (!d) return 0;
  if (Index == 0xFFFFFFFFu) return static_cast<UINT>(d->Files.size());
  if (Index >= d->Files.size()) return 0;
  const std::string& name = d->Files[Index];
  if (!File) return static_cast<UINT>(name.size());
  if (Size == 0) return 0;
  size_t n = std::min<size_t>(name.size(), Size - 1);
  name.copy(File, n);
  File[n] = '\0';
  return static_cast<UINT>(n);
}

bool DragQueryPoint(HDROP Drop, POINT* Pt) {
  TDrop* d = Live(Drop);
  if (!d) return false;
  if (Pt) *Pt = d->Pt;
  return d->InClient;
}

void DragFinish(HDROP Drop) {
  auto* d = reinterpret_cast<TDrop*>(Drop);
  {
    std::lock_guard<std::mutex> lock(DropsLock);
    if (!LiveDrops.erase(d)) return;
  }
  delete d;
}

void DragAcceptFiles(HWND Wnd, bool Accept) {
  TWinControl* control = FindControl(Wnd);
  if (!control || !control->Widget()) return;
  TWidgetHost* host = control->Widget();
  host->setAcceptDrops(Accept);
  if (Accept)
    host->DropHook = [host](QEvent* E) { return HandleDrop(host, E); };
  else
    host->DropHook = nullptr;
}
