// The folder monitor: one timer polls the change notifications of all open
// file menus, never waiting on them.
#include <algorithm>

#include "File_Menu.h"
#include "Forms.h"
#include "QelLibrary.h"
#include "WinNotify.h"

TFolderMonitor* FolderMonitor = nullptr;
bool FileMenuRenaming = false;

void CreateFolderMonitor() {
  if (!FolderMonitor) FolderMonitor = new TFolderMonitor(Application);
}

// ---- TMonitoredMenu

TMonitoredMenu::~TMonitoredMenu() { SetNotifyHandle(0); }

void TMonitoredMenu::SetNotifyHandle(HANDLE Handle) {
  if (NotifyHandle) FindCloseChangeNotification(NotifyHandle);
  NotifyHandle = Handle;
}

void TMonitoredMenu::CheckFolderChange() {
  if (NotifyHandle && WaitForSingleObject(NotifyHandle, 0) == WAIT_OBJECT_0) {
    // Re-armed before the folder is read: a change made while it is read
    // signals again and is seen at the next tick.
    FindNextChangeNotification(NotifyHandle);
    if (IgnoreChanges >= 1)
      --IgnoreChanges;
    else
      RefreshMenu();
  }
  if (IgnoreChanges < 0) IgnoreChanges = 0;
}

void TMonitoredMenu::IgnoreOwnRename(const std::string& OldPath, const std::string& NewPath) {
  if (!NotifyHandle) return;
  IgnoreOwnChange(NotifyHandle, OldPath.c_str(), FILE_ACTION_RENAMED_OLD_NAME);
  IgnoreOwnChange(NotifyHandle, NewPath.c_str(), FILE_ACTION_RENAMED_NEW_NAME);
}

// ---- TFolderMonitor

TFolderMonitor::TFolderMonitor(TComponent* AOwner) : TUniTimer(AOwner) {
  SetEnabled(false);
  OnTimer = [this](TObject* Sender) { Tick(Sender); };
  Allowed = true;
}

TFolderMonitor::~TFolderMonitor() {
  if (FolderMonitor == this) FolderMonitor = nullptr;
}

void TFolderMonitor::Add(TMonitoredMenu* Frame) {
  Frames.push_back(Frame);
  SetEnabled(Allowed && !Frames.empty());
}

void TFolderMonitor::Remove(TMonitoredMenu* Frame) {
  Frames.erase(std::remove(Frames.begin(), Frames.end(), Frame), Frames.end());
  SetEnabled(Allowed && !Frames.empty());
  if (Frames.empty()) FileMenuRenaming = false;
}

void TFolderMonitor::Tick(TObject*) {
  if (ModalBusy) return;
  const size_t n = Frames.size();
  for (size_t i = 0; i < n && i < Frames.size(); ++i) {
    // A menu whose refresh fails has said so; the others are still polled.
    try {
      Frames[i]->CheckFolderChange();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
}

void TFolderMonitor::RefreshFolder(const std::string& Path, LPCITEMIDLIST IDList) {
  const size_t n = Frames.size();
  for (size_t i = 0; i < n && i < Frames.size(); ++i) {
    TMonitoredMenu* m = Frames[i];
    bool refresh;
    if (Path.empty() && !IDList) {
      refresh = true;
    } else if (!IDList) {
      std::string p;
      m->GetFolderPath(p);
      refresh = p == Path;
    } else {
      refresh = SamePIDL(m->FolderIDList(), IDList);
    }
    if (refresh) m->RefreshMenu();
  }
}
