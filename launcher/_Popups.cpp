#include "_Popups.h"

#include "FileMenuOptions.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"

TfmPopups* fmPopups = nullptr;
UINT ActivateMessage = 0;
HWND RunningInstanceWindow = 0;
bool SplashRaised = false;

bool FindRunningInstance() {
  RunningInstanceWindow = FindWindow("TfmPopups", "Lumorra");
  return RunningInstanceWindow != 0;
}

// The splash: 500 x 250 content inside 4-pixel edges.
static const int kPanelWidth = 500, kPanelHeight = 250, kEdge = 4;

TfmPopups::TfmPopups(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetColor(clSilver);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetClientWidth(kPanelWidth + 2 * kEdge);
  SetClientHeight(kPanelHeight + 2 * kEdge);
  OnClick = [this](TObject* Sender) { FormClick(Sender); };
  SetCursorPos(Screen->Width() / 2, Screen->Height() / 2);
  SetCaption("Lumorra");
  DisplayTimer = new TUniTimer(this);
  DisplayTimer->Tag = 15;
  DisplayTimer->SetInterval(1000);
  DisplayTimer->OnTimer = [this](TObject* Sender) { DisplayTimerTimer(Sender); };
  // Visible at creation: the form is the start-up splash.
  Show();
}

TfmPopups::~TfmPopups() {
  if (fmPopups == this) fmPopups = nullptr;
}

void TfmPopups::FormClick(TObject*) {
  Hide();
  if (DisplayTimer) DisplayTimer->Tag = 0;
  if (CurrentWindow) SetFocusSafe(CurrentWindow);
}

void TfmPopups::DisplayTimerTimer(TObject* Sender) {
  if (!DisplayTimer) return;
  if (IsAppForeground() && Sender == DisplayTimer && DisplayTimer->Tag > 0) {
    --DisplayTimer->Tag;
    return;
  }
  Hide();
  // Freed from inside its own tick: the shared timer allows that.
  TUniTimer* timer = DisplayTimer;
  DisplayTimer = nullptr;
  delete timer;
  if (PrimaryWindow) {
    if (PrimaryWindow->ControlCount() <= 1) {
      ShowInformation("The Lumorra is ready to run.\rIf you need help, press F1 after clicking OK,\r"
                      "but you will learn more quickly by experimenting.");
    }
    SetFocusSafe(PrimaryWindow);
  }
}

void TfmPopups::ShowCurrentWindow() {
  if (CurrentWindow && !CurrentWindow->Visible()) ShowLaunchWindow(CurrentWindow);
}

void TfmPopups::AppMessage(MSG& Msg, bool& Handled) {
  Handled = false;
  if (!Application || Msg.hwnd != Application->Handle() || Msg.message != WM_SYSCOMMAND) return;
  if ((Msg.wParam & 0xFFF0) == SC_MINIMIZE) {
    for (int i = 0; i < Application->ComponentCount(); ++i) {
      try {
        auto* w = dynamic_cast<TLaunchWindow*>(Application->Components(i));
        if (w && w->Visible()) {
          HideLaunchWindow(w, false);
          LastMinimiseTime = Now();
        }
      } catch (...) {
        Application->HandleException(this);
      }
    }
  } else if ((Msg.wParam & 0xFFF0) == SC_RESTORE) {
    ShowCurrentWindow();
  }
}

void TfmPopups::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_QUERYENDSESSION:
      WMQueryEndSession(Message);
      return;
    case WM_ACTIVATEAPP:
      WMActivateApp(Message);
      return;
    default:
      break;
  }
  TForm::Dispatch(Message);
}

void TfmPopups::WMQueryEndSession(TMessage& Message) {
  Message.Result = PrimaryWindow ? PrimaryWindow->QueryEndSession() : 1;
}

void TfmPopups::WMActivateApp(TMessage& Message) {
  if (Message.WParam && (Now() - LastMinimiseTime) * 86400.0 > 1.0) {
    try {
      ShowCurrentWindow();
    } catch (...) {
    }
  }
  TForm::Dispatch(Message);
}

void TfmPopups::DefaultHandler(TMessage& Message) {
  if (Message.Msg == 0) return;
  if (Message.Msg == ActivateMessage) {
    if (PrimaryWindow) ShowLaunchWindow(PrimaryWindow);
    return;
  }
  TForm::DefaultHandler(Message);
}
