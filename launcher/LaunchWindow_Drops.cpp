// New launch buttons: the one way a button is made, and files dropped on a
// launch window, one of its buttons or its clock.
#include "LaunchWindow.h"

#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "SysUtils.h"

bool AskOnServerDrop = true;

TLaunchButton* NewButton(TLaunchWindow* Window) {
  TLaunchButton* Button = nullptr;
  try {
    // Plain int: a position beyond 32767 must not wrap to the far side.
    int G = Window->Granularity();
    int Left = (Window->NewButtonPos.x / G) * G;
    int Top = (Window->NewButtonPos.y / G) * G;
    int Width = Options ? Options->data.LB_DefaultWidth : 40;
    int Height = Options ? Options->data.LB_DefaultHeight : 36;
    Button = new TLaunchButton(Window, Left, Top, Width, Height);
    // The window's handlers are looked up at each event, so they may be set
    // after the button was made.
    Button->OnMouseDown = [Window](TObject* Sender, TMouseButton B, TShiftState Shift, int X, int Y) {
      if (Window->OnMouseDown) Window->OnMouseDown(Sender, B, Shift, X, Y);
    };
    Button->OnMouseMove = [Window](TObject* Sender, TShiftState Shift, int X, int Y) {
      if (Window->OnMouseMove) Window->OnMouseMove(Sender, Shift, X, Y);
    };
    Button->OnMouseUp = [Window](TObject* Sender, TMouseButton B, TShiftState Shift, int X, int Y) {
      if (Window->OnMouseUp) Window->OnMouseUp(Sender, B, Shift, X, Y);
    };
    auto forward = [Window](TNotifyEvent TLaunchWindow::TButtonHandlers::*Handler) {
      return [Window, Handler](TObject* Sender) {
        const TNotifyEvent& H = Window->ButtonHandlers.*Handler;
        if (H) H(Sender);
      };
    };
    Button->OnRightDblClick = forward(&TLaunchWindow::TButtonHandlers::OnRightDblClick);
    Button->OnLaunchedApp = forward(&TLaunchWindow::TButtonHandlers::OnLaunchedApp);
    Button->OnFileMenuDestroyed = forward(&TLaunchWindow::TButtonHandlers::OnFileMenuDestroyed);
    Button->OnContextMenu = forward(&TLaunchWindow::TButtonHandlers::OnContextMenu);
    Button->OnMenuDropFiles = forward(&TLaunchWindow::TButtonHandlers::OnMenuDropFiles);
    // A button that goes during a drag must not stay the drop target.
    Button->OnDestroyed = [Window](TObject* Sender) {
      if (Window->DropTarget == Sender) Window->DropTarget = nullptr;
      if (Window->ButtonHandlers.OnDestroyed) Window->ButtonHandlers.OnDestroyed(Sender);
    };
    Button->ParentShowHint = false;
    Button->SetShowHint(true);
  } catch (...) {
    delete Button;
    ShowExceptionUnlessAbort();
    ShowError("Failed to create launch button");
    Abort();
  }
  return Button;
}

int OpenWindowDialog(TLaunchWindow* Window) {
  CurrentButton = nullptr;
  // The settings dialog is not there yet: nothing changes.
  (void)Window;
  return mrCancel;
}
