// A launch window worked from the keyboard: the hot button as the keyboard's
// focus, moved by the arrows and launched by Enter; keys for the dialogs, the
// menus, the file clipboard and the shell's verbs; Alt+letter commands; the
// buttons' own hot keys. Also the window's own file menu and the dialogs of
// its buttons and its clock.
#include <cctype>
#include <cstdlib>

#include "AlarmClock.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "TaskMainMenu.h"
#include "UniversalDialog.h"
#include "WinBase.h"
#include "WinUser.h"
#include "_Popups.h"
#include "_Run.h"

namespace {

// The shut-down menu of the window's task menu bar; nothing without a bar.
void ShowShutdownFromTaskMenu(TLaunchWindow* W) {
  if (W->TaskMenuBar && W->TaskMenuBar->ShutdownItem) ShowItemMenu(W->TaskMenuBar->ShutdownItem);
}

bool IsDirectory(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The window's one open file menu, nil with none or several.
TFileMenu* SoleFileMenu(TLaunchWindow* W) {
  // A button's menu is reached through the button, the window's own menu as a component of the
  // window. The result can be null even for a single owner, if that owner has no menu at the
  // moment, so the caller must test it.
  TMenuOwner* found = nullptr;
  int count = 0;
  for (int i = 0; i < W->ComponentCount(); ++i) {
    TComponent* c = W->Components(i);
    TMenuOwner* m = nullptr;
    if (auto* b = dynamic_cast<TLaunchButton*>(c)) m = b->FileMenuOwner;
    else m = dynamic_cast<TMenuOwner*>(c);
    if (m) {
      found = m;
      ++count;
    }
  }
  return count == 1 ? found->FileMenu : nullptr;
}

void ShowProperties(TLaunchButton* B) {
  // A command that is not itself an existing path, for instance a program with arguments, is
  // reduced to its executable. An empty command goes on to the ID list below.
  if (!B->Command().empty() && !FileOrFolderExists(B->Command())) {
    std::string exe;
    GetExecutable(B->Command(), exe);
    ExecuteFile("Properties", exe, "");
    return;
  }
  // The holder gets a copy of the button's list, never the list the button goes on using.
  TPIDLHolder list(B->IDList ? CopyPIDL(B->IDList) : GetIDList(B->Command()));
  ExecuteIDList("Properties", list.PIDL, "");
}

// Pastes the file clipboard into the folder of the hot button, or shows the clipboard's state when
// ShowStatus is set or there is nothing to paste. A button that stands for an ID list or for
// something other than a folder answers with a beep.
void PasteToButton(TLaunchWindow* W, bool ShowStatus) {
  TLaunchButton* b = WindowHotButton(W);
  if (!b) return;
  if (b->IDList || !(IsDirectory(b->Command()) || IsFolderLink(b->Command(), false))) {
    MessageBeep(0);
    return;
  }
  if (!PasteFiles) return;
  if (!ShowStatus && !PasteFiles->IsEmpty(false)) PasteFiles->Paste(b->Command(), TPasteMode::pmClipboard);
  else PasteFiles->ShowStatus();
}

void ShowContextMenuByKey(TLaunchWindow* W, TShiftState Shift) {
  TLaunchButton* b = WindowHotButton(W);
  // Ctrl asks for the window's menu even when a button is hot.
  if (b && !(Shift & ssCtrl)) {
    b->DoContextMenu();
    return;
  }
  // The window's menu from its caption bar.
  int frame = BorderWidthOf(W->BorderStyle());
  POINT p{};
  GetCursorPos(&p);
  int y = W->Top() + frame + CaptionHeightOf(W->BorderStyle());
  int x = p.x;
  // The pointer keeps its x if it is inside the window, otherwise it goes to the inner left edge.
  // With the window at 100, 50, a frame of 4 and a caption of 20, a pointer outside ends at 104,
  // 74.
  if (!(x >= W->Left() && x < W->Left() + W->Width() && y >= W->Top() && y < W->Top() + W->Height()))
    x = W->Left() + frame;
  // The menu call takes no position, so the pointer is moved first.
  SetCursorPos(x, y);
  ShowLaunchWindowMenu(W, W->AutoArrange);
}

// Handles the window's fixed keys. True means the key is taken and LaunchWindowKeyDown stops; with
// false it goes on to the shell's keys and then to the buttons' hot keys.
bool HandleWindowKey(TLaunchWindow* W, WORD& Key, TShiftState Shift) {
  if (Key == VK_SHIFT || Key == VK_CONTROL) {
    NudgeCursor(false);
    return true;
  }
  TLaunchButton* b = WindowHotButton(W);
  // Other flags in Shift, such as a pressed mouse button, must not turn a plain key into a
  // combination.
  const TShiftState mods = Shift & (ssShift | ssCtrl | ssAlt);
  if (mods == 0) {
    switch (Key) {
      // If the button's file menu is already open, Enter moves into it instead of launching the
      // target again.
      case VK_RETURN:
        if (b && b->FileMenuOwner) b->FileMenuOwner->FocusMenu(true);
        else if (b) b->LaunchTarget(false);
        return true;
      case VK_ESCAPE: {
        // With no file menu open Escape may hide the window, with one open it goes to that menu,
        // and with several it is taken without effect.
        int open = W->CountOpenFileMenus();
        if (open == 0) {
          if (W->HideOnEscape) HideLaunchWindow(W, false);
          return true;
        }
        if (open == 1) {
          TFileMenu* m = SoleFileMenu(W);
          return m && m->HandleKey(m, Key, Shift);
        }
        return true;
      }
      case VK_SPACE:
      case 'D':
        if (b) OpenButtonDialog(W, b);
        else OpenWindowDialog(W);
        return true;
      case 'P':
        if (b) ShowProperties(b);
        return true;
      case VK_INSERT:
      case VK_APPS: ShowContextMenuByKey(W, Shift); return true;
      default: return MoveKeyboardFocus(W, Key);
    }
  }
  if (mods == ssCtrl) {
    switch (Key) {
      case 'S': PasteToButton(W, true); return true;
      case 'V': PasteToButton(W, false); return true;
      case VK_SPACE:
      case 'D': OpenWindowDialog(W); return true;
      case VK_INSERT:
      case VK_APPS: ShowContextMenuByKey(W, Shift); return true;
      default: return false;
    }
  }
  if (mods == ssShift) {
    if (Key != VK_INSERT) return false;
    PasteToButton(W, false);
    return true;
  }
  // Alt, or several modifiers together: taken, and nothing done.
  return true;
}

// Passes the key to the shell for the button's target. A command that is not an existing path has
// no ID list to act on, so the key is left for the hot keys.
bool ShellKeyForButton(TLaunchButton* B, WORD Key, TShiftState Shift) {
  if (B->IDList) return ShellKeyAction(B->IDList, Key, Shift, false);
  if (!FileOrFolderExists(B->Command())) return false;
  TPIDLHolder list(GetIDList(B->Command()));
  return list.PIDL && ShellKeyAction(list.PIDL, Key, Shift, false);
}

// Key and modifiers are packed into one value and compared with the buttons' hot keys. If two
// buttons share a hot key, the first in the window's control order is launched.
void LaunchByHotKey(TLaunchWindow* W, WORD Key, TShiftState Shift) {
  TShortCut sc = ShortCut(Key, Shift);
  for (int i = 0; i < W->ControlCount(); ++i) {
    auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i));
    if (b && b->LaunchOnHotKey && b->HotKey == sc) {
      b->LaunchTarget(false);
      return;
    }
  }
}

}  // namespace

// Sets the window's own key, double-click and activation events and two of the handlers its
// buttons forward to. NewButton's events look these up when they fire, so buttons made earlier get
// them too.
void TLaunchWindow::InitKeyHandlers() {
  OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { LaunchWindowKeyDown(Sender, Key, Shift); };
  OnKeyUp = [this](TObject* Sender, WORD& Key, TShiftState Shift) { LaunchWindowKeyUp(Sender, Key, Shift); };
  OnDblClick = [this](TObject* Sender) { LaunchWindowDblClick(Sender); };
  OnActivate = [this](TObject* Sender) { LaunchWindowActivate(Sender); };
  ButtonHandlers.OnRightDblClick = [](TObject* Sender) { ControlRightDblClick(Sender); };
  ButtonHandlers.OnContextMenu = [](TObject* Sender) {
    if (fmPopups) fmPopups->ShowLaunchButtonContextMenu(Sender);
  };
}

void TLaunchWindow::LaunchWindowKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  // The key is looked at, never taken away.
  WORD key = Key;
  // Enter and the arrows keep the mouse from taking the hot button for a while.
  if (key == VK_RETURN || (key >= VK_LEFT && key <= VK_DOWN)) KeyNavigationHold = 10;
  // The key is offered in a fixed order, and the first taker ends it: the current file menu, the
  // window's keys, the shell's keys for the hot button, the hot keys. The shell's keys are left
  // out while a file menu is current, so that they do not act on the button behind it.
  if (CurrentFileMenu && CurrentFileMenu->HandleKey(CurrentFileMenu, key, Shift)) return;
  if (HandleWindowKey(this, key, Shift)) return;
  TLaunchButton* b = WindowHotButton(this);
  if (!CurrentFileMenu && b && ShellKeyForButton(b, key, Shift)) return;
  LaunchByHotKey(this, key, Shift);
}

void TLaunchWindow::LaunchWindowKeyUp(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_CONTROL || Key == VK_SHIFT) NudgeCursor(false);
}

void TLaunchWindow::LaunchWindowDblClick(TObject* Sender) {
  if (Sender == this) OpenWindowFileMenu(this);
}

void TLaunchWindow::LaunchWindowActivate(TObject*) {
  // A hidden window can be activated too, but must not become the current one.
  if (Visible()) CurrentWindow = this;
}

void TLaunchWindow::WMSysChar(TMessage& Message) {
  Message.Result = 0;
  // The cast keeps characters above 127 from reaching toupper as negative numbers, which it does
  // not allow. Letters work in either case, and those not listed go on to the base class.
  switch (std::toupper(static_cast<unsigned char>(Message.WParam))) {
    case 'A':
      ArrangeControls(AutoArrange);
      NudgeCursor(false);
      return;
    case 'E': AlignToEdge(); return;
    case 'F':
    case 'S': ShowShutdownFromTaskMenu(this); return;
    case 'I': ShowUniversalDialog(dpSystemInfo, this); return;
    case 'M': ShowUniversalDialog(dpFileMenus, this); return;
    case 'O': ShowUniversalDialog(dpOptions, this); return;
    case 'R': ShowRunDialog(); return;
    case 'W': ShrinkWrap(true); return;
    case 'Z': ReverseZOrder(this); return;
    default: TBitmapForm::Dispatch(Message); return;
  }
}

// Moves the hot button with an arrow key. A probe point is put just outside the hot button on the
// side of the arrow, or at the opposite edge of the window if there is no room; a button under it
// becomes hot, otherwise the row is searched. Returns false for keys other than arrows.
bool MoveKeyboardFocus(TLaunchWindow* Window, WORD Key) {
  if (Key < VK_LEFT || Key > VK_DOWN) return false;
  TLaunchButton* b = WindowHotButton(Window);
  const int cw = Window->ClientWidth(), ch = Window->ClientHeight();
  TPoint p{0, 0};
  if (b) {
    p = Point(b->Left() + b->Width() / 2, b->Top());
    // From the middle, half the width plus one steps over the edge. For a button at 40 that is 40
    // wide the middle is 60 and the step 21, so the probe goes to 39 on the left or 81 on the
    // right.
    int step = b->Width() / 2 + 1;
    // In a horizontal window Down enters the button's open file menu if the menu's top is less
    // than two button heights from the button, under 72 pixels for a height of 36.
    if (Key == VK_DOWN && b->FileMenuOwner && Window->IsHorizontal() &&
        std::abs(b->FileMenuOwner->Top() - b->ClientOrigin().y) < 2 * b->Height()) {
      b->FileMenuOwner->FocusMenu(true);
      return true;
    }
    switch (Key) {
      case VK_LEFT: p.x = b->Left() <= 0 ? cw - 1 : p.x - step; break;
      case VK_UP: p.y = b->Top() < 1 ? ch - 1 : p.y - 1; break;
      case VK_RIGHT: p.x = cw > b->Left() + b->Width() ? p.x + step : 0; break;
      default: p.y = ch > b->Top() + b->Height() ? p.y + b->Height() : 0; break;
    }
  }
  const int g = Window->Granularity();
  // Up and Down search their new row leftwards, as Left does.
  const int d = Key == VK_RIGHT ? g : -g;
  TControl* c = ControlAtPoint(Window, p);
  if (auto* found = dynamic_cast<TLaunchButton*>(c)) {
    SetHotButton(Window, found);
  } else {
    bool done = false;
    // The first pass goes from the probe to the edge of the window, the second starts at the
    // opposite edge, so the search wraps round once. Two passes also make sure it ends in a row
    // without buttons.
    for (int pass = 0; pass < 2 && !done; ++pass) {
      while (p.x >= 0 && p.x < cw) {
        p.x += d;
        if (auto* next = dynamic_cast<TLaunchButton*>(ControlAtPoint(Window, p))) {
          SetHotButton(Window, next);
          done = true;
          break;
        }
      }
      p.x = Key == VK_RIGHT ? 0 : cw - 1;
    }
  }
  // The pointer follows the hot button, so that mouse and keyboard agree on which button is meant.
  if (TLaunchButton* now = WindowHotButton(Window)) PointerToButton(now);
  return true;
}

void OpenWindowFileMenu(TLaunchWindow* Window) {
  // A menu owner found directly among the components is the window's own. It is used again with
  // the handlers it got when first opened, and no second one is made.
  for (int i = 0; i < Window->ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TMenuOwner*>(Window->Components(i))) {
      if (m->FileMenu) m->FileMenu->OpenFolder(nullptr, false);
      return;
    }
  TMenuOwner* m = OpenFileMenu(Window, nullptr, sfSorted, "");
  if (!m) return;
  m->OnMenuClosed = [Window](TObject* Sender) { Window->FileMenuClosed(Sender); };
  m->OnLaunched = [Window](TObject* Sender) { Window->ButtonLaunched(Sender); };
  m->OnDragStatus = [Window](TObject* Sender, bool Dragging) { Window->FileMenuDragStatus(Sender, Dragging); };
  m->OnVirtualFolderDrop = [Window](TObject* Sender) { Window->DropRejected(Sender); };
  // A right click in the menu and a drop into one of its folders get the
  // same menus as in a button's file menu.
  m->OnContextMenu = [](TObject* Sender) {
    if (fmPopups) fmPopups->ShowFileContextMenu(Sender);
  };
  m->OnDropFiles = [](TObject* Sender) {
    if (fmPopups) fmPopups->ShowFileMoveContextMenu(Sender);
  };
}

// Edits a button in the dialog and arranges the window again if the result shows. CurrentButton
// names the button during the dialog and tells afterwards whether it is still there, so Button
// must not be touched before that test.
int OpenButtonDialog(TLaunchWindow* Window, TLaunchButton* Button) {
  if (!Button) return 0;
  CurrentButton = Button;
  Button->SetSelected(true);
  // The old values are copied before the dialog, which changes the button itself; a comparison
  // afterwards tells whether arranging is needed.
  const TCaptionPos pos = Button->CaptionPos();
  const std::string command = Button->Command(), caption = Button->Caption();
  const bool explorer = Button->OpenWithExplorer;
  int result = ShowUniversalDialog(dpLaunchButton, Window);
  // The dialog may have ended with the button's window.
  if (CurrentButton != Button) return result;
  if (result == mrOk && Window->AutoArrange &&
      (pos != Button->CaptionPos() || command != Button->Command() || caption != Button->Caption() ||
       explorer != Button->OpenWithExplorer))
    Window->ArrangeControls(true);
  Button->SetSelected(false);
  CurrentButton = nullptr;
  return result;
}

void ControlRightDblClick(TObject* Sender) {
  // Cleared first so that the clock's dialog does not open with a button from before;
  // OpenButtonDialog sets it again for a button.
  CurrentButton = nullptr;
  auto* c = dynamic_cast<TControl*>(Sender);
  auto* w = c ? dynamic_cast<TLaunchWindow*>(c->Owner()) : nullptr;
  // The window is found as the control's owner. A null sender or a control owned by something else
  // ends here.
  if (!w) return;
  if (w->Clock && Sender == w->Clock) ShowUniversalDialog(dpClock, w);
  else if (auto* b = dynamic_cast<TLaunchButton*>(Sender)) OpenButtonDialog(w, b);
}
