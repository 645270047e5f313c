// A launch window's answers to the system's messages: the display's depth, its
// hot key, activation by a click, the right and left double clicks and the
// right click on the caption and the menu bar, and a manual resize.
#include <vector>

#include "File_Menu_Forms.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "TaskMainMenu.h"
#include "WinDesktop.h"
#include "WinUser.h"

namespace {

TTaskMenuItem* TaskItemAt(TLaunchWindow* W, const TMessage& Message) {
  if (!W->TaskMenuBar) return nullptr;
  return static_cast<TTaskMenuItem*>(W->TaskMenuBar->ItemAtPoint(Point(Message.XPos(), Message.YPos())));
}

bool ApplicationMinimised() { return Application && Application->Minimized(); }

}  // namespace

bool TLaunchWindow::WindowMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DISPLAYCHANGE: WMDisplayChange(Message); return true;
    case WM_HOTKEY: WMHotKey(Message); return true;
    case WM_ACTIVATE: WMActivate(Message); return true;
    case WM_MOUSEACTIVATE: WMMouseActivate(Message); return true;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(Message); return true;
    case WM_NCRBUTTONDBLCLK: WMNCRButtonDblClk(Message); return true;
    case WM_NCRBUTTONDOWN: WMNCRButtonDown(Message); return true;
    case WM_NCLBUTTONDBLCLK: WMNCLButtonDblClk(Message); return true;
    case WM_SIZING: WMSizing(Message); return true;
    default: return false;
  }
}

void TLaunchWindow::WMDisplayChange(TMessage& Message) {
  const int bits = static_cast<int>(Message.WParam);
  // Only the resolution changed: nothing to reload.
  if (bits == ColourDepth) return;
  ColourDepth = bits;
  HighColour = bits >= 15;
  std::vector<TLaunchButton*> buttons;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TLaunchButton*>(Components(i))) buttons.push_back(b);
  for (TLaunchButton* b : buttons) b->RefreshIcon();
  TBitmapForm::Dispatch(Message);
}

void TLaunchWindow::WMHotKey(TMessage&) {
  if (Visible() && GetForegroundWindow() == Handle()) {
    HideLaunchWindow(this, false);
    if (ApplicationMinimised()) Application->Restore();
    return;
  }
  ShowLaunchWindow(this);
  if (Application) SetForegroundWindow(Application->Handle());
  SetFocusSafe(this);
  if (ApplicationMinimised()) Application->Restore();
}

void TLaunchWindow::WMActivate(TMessage& Message) {
  TBitmapForm::Dispatch(Message);
  // Activated by a click: the window's file menus come up with it.
  if (LOWORD(Message.WParam) == WA_CLICKACTIVE || MouseActivated) {
    ShowFileMenus(true);
    MouseActivated = false;
    Message.Result = 0;
  }
}

void TLaunchWindow::WMMouseActivate(TMessage& Message) {
  // Hiding the window gives the foreground back to this one.
  PreviousForegroundWindow = GetForegroundWindow();
  MouseActivated = true;
  TBitmapForm::Dispatch(Message);
}

void TLaunchWindow::WMRButtonDblClk(TMessage& Message) {
  NewButtonPos = Point(Message.XPos(), Message.YPos());
  Message.Result = 0;
  OpenWindowDialog(this);
}

void TLaunchWindow::WMNCRButtonDblClk(TMessage& Message) {
  switch (Message.WParam) {
    case HTCAPTION: OpenWindowDialog(this); break;
    case HTMENU:
      if (TaskMenuBar && !TaskItemAt(this, Message)) OpenWindowDialog(this);
      break;
    default: TBitmapForm::Dispatch(Message); return;
  }
  Message.Result = 0;
}

void TLaunchWindow::WMNCRButtonDown(TMessage& Message) {
  Message.Result = 0;
  NewButtonPos = Point(0, 0);
  if (Message.WParam == HTCAPTION) {
    ShowLaunchWindowMenu(this, AutoArrange);
    return;
  }
  if (Message.WParam == HTMENU && TaskMenuBar) {
    TTaskMenuItem* item = TaskItemAt(this, Message);
    SetHotTaskItem(this, item);
    if (item) ShowItemMenu(item);
    else ShowLaunchWindowMenu(this, AutoArrange);
    return;
  }
  TBitmapForm::Dispatch(Message);
}

void TLaunchWindow::WMNCLButtonDblClk(TMessage& Message) {
  switch (Message.WParam) {
    case HTCAPTION:
      if (GetKeyState(VK_RBUTTON) < 0) {
        // Both buttons: the taskbar comes back instead of a maximise.
        RestoreTaskbar(true);
        Message.Result = 0;
        return;
      }
      CloseFileMenus();
      TBitmapForm::Dispatch(Message);
      ArrangeIfResized();
      return;
    case HTMENU:
      if (!TaskItemAt(this, Message)) OpenWindowFileMenu(this);
      Message.Result = 0;
      return;
    default: TBitmapForm::Dispatch(Message); return;
  }
}

void TLaunchWindow::WMSizing(TMessage& Message) {
  // Dragged to a new size, the window is no longer stretched along its edge.
  Aligned = false;
  TBitmapForm::Dispatch(Message);
}
