// The program entry: unit initialisations, the start-up component, the hand-over
// to a running instance, the main form by start mode, the message loop.
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "UniversalTimer.h"
#include "WinUser.h"
#include "_Install.h"
#include "_Popups.h"
#include "_Uninstall.h"

static void CreateMainForm() {
  switch (StartMode) {
    case smInstall:
      Application->SetTitle("Install");
      Application->CreateForm(FM_Install);
      return;
    case smUninstall:
      Application->SetTitle("Uninstall");
      Application->CreateForm(FM_Uninstall);
      return;
    default:
      break;
  }
  if (StartMode == smShell) {
    std::string dir;
    WindowsDir(dir);
    ExecuteEx("Open", dir, NilPIDL, "", "", 0, 0);
  }
  Application->CreateForm(fmPopups);
  fmPopups->Repaint();
  if (FindRunningInstance() && NetworkServerMode) {
    Application->SetTitle("Lumorra Server");
    fmPopups->SetCaption("Lumorra Server");
  } else {
    Application->SetTitle("Lumorra");
  }
  OpenLaunchWindows();
  if (fmPopups->DisplayTimer) fmPopups->DisplayTimer->SetEnabled(true);
  // Closing the main form asks the primary window's question, looked up when asked.
  if (PrimaryWindow)
    fmPopups->OnCloseQuery = [](TObject* Sender, bool& CanClose) {
      if (PrimaryWindow) PrimaryWindow->FormCloseQuery(Sender, CanClose);
    };
  Application->OnMessage = MainFormAppMessage;
}

int main(int argc, char** argv) {
  InitApplication(argc, argv);
  UnitInitialisations();
  CreateInitialise();
  ActivateMessage = RegisterWindowMessage("QRBActivate");
  if (FindRunningInstance() && StartMode != smMultiple) {
    if (StartMode == smInstall || StartMode == smUninstall)
      ShowError("You must close the Lumorra before it can be installed or uninstalled.");
    PostMessage(RunningInstanceWindow, ActivateMessage, 0, 0);
    Application->Terminate();
  } else {
    Application->Initialize();
    Application->SetIcon(LoadIcon(HInstance, "MAINICON"));
    Application->HintPause = 100;
    Application->HintHidePause = 4000;
    Application->UpdateFormatSettings = false;
    // A fatal start-up has ended the application already: no form, no loop.
    if (!Application->Terminated()) {
      try {
        CreateMainForm();
      } catch (...) {
        Application->HandleException(nullptr);
      }
    }
    Application->Run();
  }
  // The shared timer stops before the forms go; timers freed afterwards just go.
  UniversalTimerFinalization();
  DoneApplication();
  return 0;
}
