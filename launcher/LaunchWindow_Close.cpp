// How a launch window ends: the close question, closing (the primary window
// ends the program, another window goes), the answer to the end of the
// session, and the window's minimise, maximise and restore.
#include "LaunchWindow.h"

#include "MessageBoxes.h"
#include "Options.h"
#include "WinUser.h"

namespace {

// Posted to the primary window once it has answered an end-of-session request.
constexpr UINT CM_SESSIONQUERYDONE = WM_USER + 0x7E0;

// The primary window's answer to the end-of-session request being handled, -1
// when none. The main form and the window are both asked in one request, and
// the user only once.
LRESULT SessionAnswer = -1;

}  // namespace

bool ConfirmClose(TLaunchWindow* Window) {
  if (!Options || !Options->data.WarnBeforeClosing) return true;
  // The window must not slide away under the box.
  if (Window) Window->ResetAutoHide();
  bool primary = !Window || Window->IsPrimary();
  // Everything is written at the exit anyway.
  if (Options->data.SaveSettings)
    return AskYesNo(primary ? "Do you wish to close the Lumorra ?" : "Do you wish to close the Launch Window ?");
  switch (AskYesNoCancel(primary ? "Do you wish to save settings before closing the Lumorra ?"
                                 : "Do you wish to save settings before closing the Launch Window ?")) {
    case IDYES:
      if (primary) SaveAllSettings(true);
      else SaveWindow(Window, true);
      return true;
    case IDNO: return true;
    default: return false;
  }
}

void TLaunchWindow::FormCloseQuery(TObject*, bool& CanClose) { CanClose = ConfirmClose(this); }

void TLaunchWindow::FormClose(TObject*, TCloseAction& Action) {
  // The window neither hides nor goes by the class library's hand.
  Action = caNone;
  if (IsPrimary()) {
    if (Options && Options->data.SaveSettings) DeleteUnusedShortcuts();
    if (Application) Application->Terminate();
  } else {
    Release();
  }
}

LRESULT TLaunchWindow::QueryEndSession() {
  // With SaveSettings on everything is written at the exit: nothing to ask.
  if (!IsPrimary() || !Options || Options->data.SaveSettings) return 1;
  if (SessionAnswer >= 0) return SessionAnswer;
  SessionAnswer = ConfirmClose(this) ? 1 : 0;
  // The request is over once the message loop runs again.
  if (!PostMessage(Handle(), CM_SESSIONQUERYDONE, 0, 0)) SessionAnswer = -1;
  return SessionAnswer;
}

bool TLaunchWindow::CloseMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_QUERYENDSESSION: Message.Result = QueryEndSession(); return true;
    case WM_SYSCOMMAND: WMSysCommand(Message); return true;
    case CM_SESSIONQUERYDONE: SessionAnswer = -1; return true;
    case WM_SIZE:
      if (!ArrangeWhenMaximised || Message.WParam != SIZE_MAXIMIZED) return false;
      ArrangeWhenMaximised = false;
      WMSize(Message);
      ArrangeIfResized();
      return true;
    default: return false;
  }
}

void TLaunchWindow::WMSysCommand(TMessage& Message) {
  switch (Message.WParam) {
    case SC_MINIMIZE:
      // Docked: it slides to its remnant instead.
      if (DockedEdge(this) != 0) HideLaunchWindow(this, false);
      else TBitmapForm::Dispatch(Message);
      break;
    case SC_MAXIMIZE:
      CloseFileMenus();
      TBitmapForm::Dispatch(Message);
      // The window system may give the new size only later, with WM_SIZE.
      ArrangeWhenMaximised = !ArrangeIfResized() && WindowState() == wsMaximized;
      break;
    case SC_RESTORE:
      CloseFileMenus();
      TBitmapForm::Dispatch(Message);
      if (AutoArrange && !ArrangeIfResized()) ShrinkWrap(false);
      break;
    default: TBitmapForm::Dispatch(Message); return;
  }
  Message.Result = 0;
}
