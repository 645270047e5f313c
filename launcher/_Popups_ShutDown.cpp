// The shut-down menu: the ways to end the Windows session, the DOS-mode
// shortcut, the run dialog and the end of the program.
#include "_Popups.h"

#include "LaunchWindow.h"
#include "Menus.h"
#include "Options.h"
#include "QelLibrary.h"
#include "WinPower.h"
#include "_Run.h"

namespace {

// Path becomes the full name of Dos.PIF in the program's own folder. The popup handler tests for
// that file and the click handler runs it, so both must use this one routine.
void DosModeShortcut(std::string& Path) {
  std::string dir;
  ProgramDir(dir);
  AddPath(dir, "Dos.PIF", Path);
}

bool Is(TObject* Sender, const char* Name) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  return item && item->Name() == Name;
}

}  // namespace

// The items belong to the same form as those of the launch menus, so their names must differ from
// those too.
void TfmPopups::CreateShutDownMenu() {
  TMenuItem* root = ppShutDown->Items();
  auto click = [this](TObject* Sender) { ppShutDownClick(Sender); };
  NewMenuItem(this, root, "mnWindowsShutDown", "Shut Down", click);
  NewMenuItem(this, root, "mnWindowsSuspend", "Suspend", click);
  NewMenuItem(this, root, "mnWindowsRestart", "Restart", click);
  NewMenuItem(this, root, "mnWindowsLogOff", "Log Off", click);
  NewMenuItem(this, root, "mnWindowsDosMode", "Dos Mode", click);
  NewMenuItem(this, root, "mnShutDownLine1", "-", nullptr);
  NewMenuItem(this, root, "mnWindowsRun", "Run...", click);
  NewMenuItem(this, root, "mnShutDownLine2", "-", nullptr);
  NewMenuItem(this, root, "mnExit", "E&XIT", click);
  ppShutDown->OnPopup = [this](TObject* Sender) { ppShutDownPopup(Sender); };
}

void TfmPopups::ppShutDownPopup(TObject*) {
  auto item = [this](const char* Name) { return static_cast<TMenuItem*>(FindComponent(Name)); };
  // Logging off can be chosen only while the saving of settings is switched on.
  item("mnWindowsLogOff")->SetEnabled(Options && Options->data.SaveSettings);
  std::string dos;
  DosModeShortcut(dos);
  TMenuItem* dosMode = item("mnWindowsDosMode");
  dosMode->SetEnabled(FileOrFolderExists(dos));
  // DOS mode and restart appear together, and just when no taskbar is found.
  dosMode->SetVisible(FindTaskbar() == 0);
  item("mnWindowsRestart")->SetVisible(dosMode->Visible());
}

void TfmPopups::ppShutDownClick(TObject* Sender) {
  if (Is(Sender, "mnWindowsShutDown")) {
    ShutdownWindows();
  } else if (Is(Sender, "mnWindowsSuspend")) {
    SetSystemPowerState(TRUE, FALSE);
  } else if (Is(Sender, "mnWindowsRestart")) {
    ExitWindowsEx(EWX_REBOOT, 0);
  } else if (Is(Sender, "mnWindowsLogOff")) {
    // The primary window asks its questions as for the end of the log-on.
    if (PrimaryWindow && PrimaryWindow->Perform(WM_QUERYENDSESSION, 0, 1) != 1) return;
    // This is reached if there is no primary window or if it answered 1. The program ends itself
    // only when Windows has accepted the request, so a refused log-off leaves it running.
    if (ExitWindowsEx(EWX_LOGOFF, 0) && Application) Application->Terminate();
  } else if (Is(Sender, "mnWindowsDosMode")) {
    std::string dos;
    DosModeShortcut(dos);
    ExecuteFile("", dos, "");
  } else if (Is(Sender, "mnWindowsRun")) {
    ShowRunDialog();
  } else if (Is(Sender, "mnExit")) {
    // Leaving the program reuses the close command, with its confirmation and its OnClose
    // handling, on CurrentWindow. If the launch menus have not been built, no item is found and
    // nothing happens.
    if (auto* close = dynamic_cast<TMenuItem*>(FindComponent("mnClose"))) ppLaunchWindowClick(close);
  }
}
