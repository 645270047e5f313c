// The task menu bar: the Shutdown item and the other programs' windows.
#include "TaskMainMenu.h"

#include "LaunchWindow.h"
#include "Options.h"
#include "PopupMenuEx.h"
#include "QelLibrary.h"
#include "UniversalTimer.h"
#include "WinDesktop.h"
#include "_Popups.h"

// Handles of the windows listed at the top level, stored as pointers. AddTask adds them, an item's
// destructor removes them, and MoveSmallWindowsClear reads them.
TList* TaskWindowList = nullptr;
HWND ProgramManagerWindow = 0;
// The other program's window that was last in front. It is remembered because a click on the bar
// brings this program forward before the item's Click runs.
HWND LastForegroundTask = 0;
// Flips on each tick, so an idle program lists the windows on every second tick only.
bool RefreshToggle = false;
// Ticks left at the full rate after this program was last seen active.
int ActiveCountdown = 0;

namespace {

// Counted in bytes, not characters.
constexpr size_t kCaptionPart = 260;

// At most Count bytes of S from Start, not cutting a character in two.
std::string Part(const std::string& S, size_t Start, size_t Count) {
  if (Start >= S.size()) return std::string();
  // A byte of the form 10xxxxxx continues a UTF-8 character. If the cut falls before the second
  // byte of a two-byte letter, the end moves back by one and the letter is left out whole.
  size_t end = std::min(S.size(), Start + Count);
  while (end > Start && end < S.size() && (static_cast<unsigned char>(S[end]) & 0xC0) == 0x80) --end;
  return S.substr(Start, end - Start);
}

// Follows the owners up to the outermost one; a window without an owner is returned itself.
HWND TopOwnerWindow(HWND Wnd) {
  HWND top = Wnd;
  // A cycle of owners cannot hold us.
  for (int i = 0; i < 64; ++i) {
    HWND owner = GetWindow(top, GW_OWNER);
    if (owner == 0 || owner == Wnd) break;
    top = owner;
  }
  return top;
}

TTaskMenuItem* ThreadHasItem(TTaskMenuBar* Bar, DWORD ThreadId) {
  for (TXMenuItem* c = Bar->RootItem->FirstChild; c; c = c->Next) {
    // The cast holds because only TTaskMenuItem objects are put on this bar.
    auto* t = static_cast<TTaskMenuItem*>(c);
    if (t != Bar->ShutdownItem && t->ThreadId == ThreadId) return t;
  }
  return nullptr;
}

void AddTask(TTaskMenuBar* Bar, TXMenuItem* Parent, HWND Wnd, std::string Caption, DWORD ThreadId) {
  bool topLevel = Parent == Bar->RootItem;
  if (topLevel) {
    HWND top = TopOwnerWindow(Wnd);
    // A dialog is listed under its visible owner, so a program's main window and its dialogs share
    // one item. A hidden owner is passed over and the window stands for itself.
    if (top != Wnd && IsWindowVisible(top)) {
      Wnd = top;
      GetWindowCaption(top, Caption);
      // An owner without a caption has nothing to show, so neither window is listed.
      if (Caption.empty()) return;
    }
  }
  // Shortened before the comparison below, since items store the short form; SetCaption then
  // returns at once when nothing has changed.
  Caption = ShortenTaskCaption(Caption);
  for (TXMenuItem* c = Parent->FirstChild; c; c = c->Next) {
    auto* t = static_cast<TTaskMenuItem*>(c);
    if (t != Bar->ShutdownItem && t->Window == Wnd) {
      // Clearing the mark set by MarkStale is what saves the item from the sweep. A new caption
      // changes the text but does not move the item to a new place in the order.
      t->Stale = false;
      t->SetCaption(Caption);
      return;
    }
  }
  // The item links itself into the parent, which frees it later.
  new TTaskMenuItem(Parent, Bar, Caption, Wnd, ThreadId);
  if (topLevel) TaskWindowList->Add(reinterpret_cast<void*>(Wnd));
}

BOOL EnumTaskWindow(HWND Wnd, LPARAM Param) {
  auto* bar = reinterpret_cast<TTaskMenuBar*>(Param);
  // TRUE on every path, because FALSE would end the enumeration and leave the remaining windows
  // unlisted.
  if (Wnd == ProgramManagerWindow || !IsWindowVisible(Wnd)) return TRUE;
  std::string caption;
  GetWindowCaption(Wnd, caption);
  if (caption.empty()) return TRUE;
  DWORD thread = GetWindowThreadProcessId(Wnd, nullptr);
  // Windows of this program's own main thread are not tasks.
  if (thread == MainThreadId) return TRUE;
  // A window without an icon counts as a secondary one if its thread already has an item, and just
  // keeps that item. If there is none, it is listed itself.
  if (!GetWindowIcon(Wnd, false)) {
    if (TTaskMenuItem* t = ThreadHasItem(bar, thread)) {
      t->Stale = false;
      return TRUE;
    }
  }
  AddTask(bar, bar->RootItem, Wnd, caption, thread);
  return TRUE;
}

bool MouseButtonDown() {
  // The high bit of the result means "down now", which makes the signed value negative.
  return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0 || GetAsyncKeyState(VK_MBUTTON) < 0;
}

void PrepareSystemMenu(HMENU Menu, HWND Wnd) {
  int n = GetMenuItemCount(Menu);
  // Everything is enabled first, so greying from an earlier state of the window does not linger.
  for (int i = 0; i < n; ++i) EnableMenuItem(Menu, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
  auto grey = [Menu](WPARAM Command) { EnableMenuItem(Menu, static_cast<UINT>(Command), MF_BYCOMMAND | MF_GRAYED); };
  // Tested before IsZoomed, so a minimised window keeps Restore and Maximize whatever its size was
  // before.
  if (IsIconic(Wnd)) {
    grey(SC_SIZE);
    grey(SC_MOVE);
    grey(SC_MINIMIZE);
  } else if (IsZoomed(Wnd)) {
    grey(SC_SIZE);
    grey(SC_MOVE);
    grey(SC_MAXIMIZE);
  }
}

TLaunchWindow* LaunchWindowOf(TXMenuBar* Bar) { return Bar ? dynamic_cast<TLaunchWindow*>(Bar->Owner()) : nullptr; }

}  // namespace

// ---- Items

TTaskMenuItem::TTaskMenuItem(TXMenuItem* AParent, TXMenuBar* AMenuBar, const std::string& ACaption, HWND AWindow,
                             DWORD AThreadId)
    : TXMenuItem(AParent, AMenuBar, ACaption, false), Window(AWindow), ThreadId(AThreadId) {
  // Called here, not by the base constructor, so that sorting reaches this class's GetIcon with
  // Window already set.
  LinkIn();
}

TTaskMenuItem::~TTaskMenuItem() {
  // Done while the item is still whole, since clearing the hot item repaints it through its
  // virtual methods.
  if (TLaunchWindow* w = LaunchWindowOf(MenuBar); w && w->HotTaskItem == this) SetHotTaskItem(w, nullptr);
  if (TaskWindowList && Window) TaskWindowList->Remove(reinterpret_cast<void*>(Window));
}

HICON TTaskMenuItem::GetIcon(bool Large) {
  if (!Large && SmallIcon) return SmallIcon;
  if (LargeIcon) return LargeIcon;
  // The window's icon is asked for each time and not stored in the item, so the destructor does
  // not destroy an icon that belongs to another program.
  return Window ? GetWindowIcon(Window, Large) : 0;
}

void TTaskMenuItem::Click() {
  // An item with a submenu stands for no single window to activate.
  if (SubMenu()) {
    MessageBeep(0);
    return;
  }
  ActivateOrMinimiseTask(Window);
}

void ActivateOrMinimiseTask(HWND Window) {
  // Mirrors the choice in AddTask: with a dialog in front, the item holds the dialog's visible
  // owner, so the comparison has to use the owner too. A second click on the item then minimises
  // the program.
  HWND front = TopOwnerWindow(LastForegroundTask);
  if (!IsWindowVisible(front)) front = LastForegroundTask;
  if (Window == front && !IsIconic(Window)) ShowWindow(Window, SW_MINIMIZE);
  else ActivateWindow(Window);
}

std::string ShortenTaskCaption(const std::string& Caption) {
  size_t dot = Caption.find('.'), dash = Caption.find(" - ");
  // Moves the program's name to the front, which also makes items sort by program: "report.txt -
  // Editor" has its dot at 6 and its dash at 10, and becomes "Editor - report.txt " with the space
  // before the dash kept.
  if (dot != std::string::npos && dash != std::string::npos && dash > dot)
    return Part(Caption, dash + 3, kCaptionPart) + " - " + Caption.substr(0, dash + 1);
  size_t drive = Caption.find(":\\");
  if (drive != std::string::npos && std::count(Caption.begin(), Caption.end(), '\\') > 2) {
    size_t last = Caption.rfind('\\');
    size_t secondLast = Caption.rfind('\\', last - 1);
    return Caption.substr(0, drive + 2) + " ..." + Part(Caption, secondLast, kCaptionPart);
  }
  return Caption;
}

// ---- The bar

TTaskMenuBar::TTaskMenuBar(TComponent* AOwner) : TXMenuBar(AOwner, false) {
  if (!TaskWindowList) TaskMainMenuInitialization();
  RootItem = new TTaskMenuItem(this);
  // Set before the first child is made, because LinkIn reads it to place each one.
  RootItem->Sorted = true;
  // For a root this also puts the menu on the owner form.
  RootItem->SetSubMenu(CreateMenu());
  ShutdownItem = new TTaskMenuItem(RootItem, this, "Shutdown", 0, 0);
  // The icons come before the bitmap, since SetBitmap draws the item at once. Both are shared, so
  // the item does not destroy them.
  ShutdownItem->SmallIcon = WinLogoSmallIcon;
  ShutdownItem->LargeIcon = WinLogoIcon;
  // Having a bitmap also keeps this item first, as GoesAfter puts the others behind it.
  ShutdownItem->SetBitmap(new TBitmap);
  Timer = new TUniTimer(this);
  Timer->OnTimer = [this](TObject* Sender) { RefreshTasks(Sender); };
  TForm* f = OwnerForm();
  Timer->SetEnabled(f && f->Visible());
}

TTaskMenuBar::~TTaskMenuBar() {
  // Cleared first, so messages that reach the window from here on find no bar.
  if (TLaunchWindow* w = LaunchWindowOf(this); w && w->TaskMenuBar == this) w->TaskMenuBar = nullptr;
  // The timer goes before the base destructor frees the items, which its tick works on.
  delete Timer;
  Timer = nullptr;
}

void TTaskMenuBar::OwnerShown(bool Shown) {
  if (Timer) Timer->SetEnabled(Shown);
}

void TTaskMenuBar::RefreshTasks(TObject*) {
  TForm* owner = OwnerForm();
  if ((Application && Application->Minimized()) || !owner || !owner->Visible()) return;
  RefreshToggle = !RefreshToggle;
  bool active = Application && Application->Active();
  if (active || WindowActivated || RefreshToggle || ActiveCountdown > 0) {
    // While active the count is held at 5. Afterwards five more ticks refresh in a row, taking it
    // to 0, and then RefreshToggle halves the rate.
    if (active) ActiveCountdown = 5;
    else if (ActiveCountdown > 0) --ActiveCountdown;
    LockUpdate(this, true);
    // Mark and sweep: all items are marked, the enumeration clears the mark on those whose windows
    // are still there, and the sweep frees the rest. Surviving items keep their ids and places.
    MarkStale(RootItem);
    // Shutdown has no window to clear its mark. Keeping it live also keeps the root, which
    // SweepStale would otherwise free.
    ShutdownItem->Stale = false;
    EnumWindows(EnumTaskWindow, reinterpret_cast<LPARAM>(this));
    SweepStale(RootItem);
    LockUpdate(this, false);
    if (CurrentWindow) {
      bool move = Options && Options->data.LW_MoveSmallWindows;
      // A maximised launch window moves the others on each refresh; otherwise this needs the
      // option and recent activity.
      if (IsZoomed(CurrentWindow->Handle()) || ((WindowActivated || ActiveCountdown > 0) && move)) {
        MoveSmallWindowsClear(CurrentWindow);
        WindowActivated = false;
      }
    }
  }
  HWND front = GetForegroundWindow();
  // With this program in front, the remembered task is kept while a mouse button is down, because
  // that click may be on the task's own item. Without a button it is forgotten.
  if (front && GetWindowThreadProcessId(front, nullptr) != MainThreadId) LastForegroundTask = front;
  else if (!MouseButtonDown()) LastForegroundTask = 0;
}

bool TTaskMenuBar::Click(WORD ACommand) {
  // While an item's system menu is in use, the command belongs to that window and not to an item,
  // so it is not looked up in the tree.
  if (SystemMenuWindow) {
    HWND w = SystemMenuWindow;
    SystemMenuWindow = 0;
    // Other commands need the window in front to be of use; minimising it does not.
    if (ACommand != SC_MINIMIZE) SetForegroundWindow(w);
    // Posted, so this program does not wait for the other one to carry it out.
    PostMessage(w, WM_SYSCOMMAND, ACommand, 0);
    return true;
  }
  if (ShutdownItem && ACommand == ShutdownItem->Command) {
    ShutdownItem->SetHighlighted(false);
    // Without a shell to ask, the program's own shut-down menu asks what to end.
    ShowShutdownMenu(this);
    return true;
  }
  return TXMenuBar::Click(ACommand);
}

void TTaskMenuBar::Refresh() {
  LockUpdate(this, true);
  // Before the tasks, since it sets the bar height that new items are measured with.
  RenderBitmaps(RootItem, true);
  // The task items are dropped, not updated: as RefreshTasks lists their windows again, new
  // entries are measured in the new font.
  MarkStale(RootItem);
  ShutdownItem->Stale = false;
  SweepStale(RootItem);
  RefreshTasks(this);
  // A hidden window lists nothing now; the bar shows what it has.
  LockUpdate(this, false);
}

void ShowShutdownMenu(TTaskMenuBar* Bar) {
  TForm* w = Bar ? Bar->OwnerForm() : nullptr;
  TBitmap* b = Bar && Bar->ShutdownItem ? Bar->ShutdownItem->Bitmap() : nullptr;
  if (!w || !b || !fmPopups || !fmPopups->ppShutDown) return;
  int border = BorderWidthOf(w->BorderStyle());
  // The same spot that PaintShutdownItem draws at, here in screen coordinates: a window at 100, 50
  // with border 4 and caption 19 gives 104, 73.
  TPoint o = Point(w->Left() + border, w->Top() + border + CaptionHeightOf(w->BorderStyle()));
  TRect r = Rect(o.x, o.y, o.x + b->Width(), o.y + b->Height());
  Bar->ShutdownItem->SetHighlighted(true);
  fmPopups->ppShutDown->PopupEx(r.left, r.top, true, &r);
  if (Bar->ShutdownItem) Bar->ShutdownItem->SetHighlighted(false);
}

void ShowItemMenu(TTaskMenuItem* Item) {
  if (!Item) return;
  auto* bar = dynamic_cast<TTaskMenuBar*>(Item->MenuBar);
  TForm* owner = bar ? bar->OwnerForm() : nullptr;
  if (!bar || !owner) return;
  if (Item == bar->ShutdownItem) {
    ShowShutdownMenu(bar);
    return;
  }
  // FALSE asks for the window's current menu; TRUE would reset it.
  HMENU menu = GetSystemMenu(Item->Window, FALSE);
  if (!menu) return;
  PrepareSystemMenu(menu, Item->Window);
  TRect r = Item->ItemRect;
  if (r.right <= r.left) {
    // Not drawn yet: where the bar lays it out.
    int pos = Item->IndexInParent();
    RECT s;
    if (pos >= 0 && GetMenuItemRect(owner->Handle(), bar->MenuHandle(), static_cast<UINT>(pos), &s)) {
      r = s;
      // The platform answers in screen coordinates. They are brought to window coordinates like
      // ItemRect, so the conversion below suits both cases.
      r.left -= owner->Left();
      r.right -= owner->Left();
      r.top -= owner->Top();
      r.bottom -= owner->Top();
    }
  }
  r.left += owner->Left();
  r.right += owner->Left();
  r.top += owner->Top();
  r.bottom += owner->Top();
  HWND window = Item->Window;
  // Set before the command is passed on, as it makes Click send the choice to this window.
  bar->SystemMenuWindow = window;
  Item->SetHighlighted(true);
  TPMPARAMS params;
  params.rcExclude = r;
  auto command = static_cast<UINT>(
      TrackPopupMenuEx(menu, TPM_VERTICAL | TPM_RETURNCMD, r.left, r.top, owner->Handle(), &params));
  // The item may have gone with its window while the menu was open.
  if (FindItemByCommand(bar->RootItem, Item->Command) == Item) Item->SetHighlighted(false);
  // A menu closed without a choice leaves nothing behind for the next click.
  if (command != 0 && bar->SystemMenuWindow == window) bar->Click(static_cast<WORD>(command));
  bar->SystemMenuWindow = 0;
}

void PaintShutdownItem(TTaskMenuBar* Bar) {
  TForm* w = Bar ? Bar->OwnerForm() : nullptr;
  if (!w || !Bar->ShutdownItem || !Bar->ShutdownItem->Bitmap()) return;
  int border = BorderWidthOf(w->BorderStyle());
  int y = border + CaptionHeightOf(w->BorderStyle());
  TBitmap* b = Bar->ShutdownItem->Bitmap();
  // A bitmap entry gets no WM_DRAWITEM to fill this in, so the place is worked out from border and
  // caption.
  Bar->ShutdownItem->ItemRect = Rect(border, y, border + b->Width(), y + b->Height());
  RepaintItem(Bar->ShutdownItem, GetWindowDC(w->Handle()), true);
}

void MoveSmallWindowsClear(TLaunchWindow* Window) {
  TRect free, bar;
  if (!TaskWindowList || !GetFreeArea(Window, free, bar, true)) return;
  std::vector<HWND> windows;
  for (int i = 0; i < TaskWindowList->Count(); ++i)
    windows.push_back(reinterpret_cast<HWND>(TaskWindowList->Items(i)));
  // Works on a copy of the handles, so a change to TaskWindowList during the moves cannot upset
  // the loop.
  for (HWND w : windows) MoveWindowIntoArea(w, free, bar);
}

// ---- The launch window's side

void SetHotTaskItem(TLaunchWindow* Window, TTaskMenuItem* Item) {
  if (!Window || Item == Window->HotTaskItem) return;
  TTaskMenuItem* old = Window->HotTaskItem;
  // Stored before the repaints, so code they reach already sees the new hot item. The old one is
  // released first, and no two items look pressed together.
  Window->HotTaskItem = Item;
  if (old) old->SetHighlighted(false);
  if (Item) Item->SetHighlighted(true);
}

void TLaunchWindow::DoShow() {
  // The base class goes first; the bar's timer starts once the window has been shown.
  TBitmapForm::DoShow();
  if (TaskMenuBar) TaskMenuBar->OwnerShown(true);
}

void TLaunchWindow::DoHide() {
  TBitmapForm::DoHide();
  if (TaskMenuBar) TaskMenuBar->OwnerShown(false);
}

bool TaskMenuBarMessage(TLaunchWindow* Window, TMessage& Message) {
  TTaskMenuBar* bar = Window->TaskMenuBar;
  if (!bar) return false;
  switch (Message.Msg) {
    case WM_COMMAND:
      // A zero high word is what a menu choice carries. If no item has the id, the message goes on
      // to the class library.
      if (HIWORD(Message.WParam) == 0 && bar->Click(LOWORD(Message.WParam))) {
        Message.Result = 0;
        return true;
      }
      return false;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
      // WParam is 0 for menus. The itemData is the item pointer that Modify stored in the entry.
      if (Message.WParam == 0 && d && d->CtlType == ODT_MENU && d->itemData) {
        reinterpret_cast<TXMenuItem*>(d->itemData)->DrawItem(*d, true);
        Message.Result = 1;
      }
      // The class library's handling follows.
      return false;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      if (Message.WParam != 0 || !m || !m->itemData) return false;
      reinterpret_cast<TXMenuItem*>(m->itemData)->MeasureItem(*m);
      Message.Result = 1;
      return true;
    }
    case WM_NCPAINT:
      // The frame and menu bar are painted first, or they would cover the Shutdown item. The
      // qualified name calls the base class's Dispatch directly, so the message does not come back
      // here.
      Window->TBitmapForm::Dispatch(Message);
      // Read again instead of using bar, because the bar clears this pointer if it is destroyed
      // during the dispatch.
      if (Window->TaskMenuBar) PaintShutdownItem(Window->TaskMenuBar);
      return true;
    default: return false;
  }
}
