// A file menu's list: the build of a folder's lines and their measures, the
// scrolling, and the changes of folder.
#include <algorithm>

#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellAPI_Drop.h"
#include "ShlObj.h"
#include "WinBase.h"
#include "WinNotify.h"
#include "WinUser.h"

namespace {
// Also false for an unreachable share or an empty drive, which BuildMenu uses to choose the kind
// of folder.
bool IsDirectory(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

TFileMenu* CurrentFileMenu = nullptr;
TFileMenu* DropTargetFileMenu = nullptr;

TFileMenu::TFileMenu(TMenuOwner* AOwner, LPCITEMIDLIST IDList, TSortFlags SortFlags, const std::string& Filter)
    : TCustomControl(AOwner), FMenuOwner(AOwner) {
  // An own copy, as BackToStart needs the list long after the caller's may be gone.
  StartIDList = CopyPIDL(IDList);
  SetParent(AOwner);
  AOwner->FileMenu = this;
  FilterText = Filter;
  FilterActive = !Filter.empty();
  // The filter must be parsed before BuildMenu, which reads the folder through it.
  if (FilterActive) ParseFilter(Filter, FilterList);
  BuildMenu(IDList, SortFlags);
  WireFrame();
}

// The frame's caption, buttons and the list follow the mouse and take drags
// as the list does.
void TFileMenu::WireFrame() {
  // The handlers hold plain pointers to this menu and its frame. The close button follows the
  // mouse but takes no drops.
  TMenuOwner* f = FMenuOwner;
  auto move = [this](TObject* S, TShiftState Sh, int X, int Y) { MenuMouseMove(S, Sh, X, Y); };
  auto over = [this](TObject* S, TObject* Src, int X, int Y, TDragState St, bool& A) {
    MenuDragOver(S, Src, X, Y, St, A);
  };
  auto drop = [this](TObject* S, TObject* Src, int X, int Y) { MenuDragDrop(S, Src, X, Y); };
  f->pnCurrentFolder->OnMouseMove = move;
  f->btParent->OnMouseMove = move;
  f->btClose->OnMouseMove = move;
  for (TControl* c : {static_cast<TControl*>(this), static_cast<TControl*>(f->pnCurrentFolder),
                      static_cast<TControl*>(f->btParent)}) {
    c->OnDragOver = over;
    c->OnDragDrop = drop;
  }
  f->btClose->OnEndDrag = [f](TObject* S, TObject* T, int X, int Y) { f->btCloseEndDrag(S, T, X, Y); };
  DragAcceptFiles(f->Handle(), true);
}

TFileMenu::~TFileMenu() {
  Destroying();
  FileMenuGone(this);
  if (RenameEdit) FileMenuRenaming = false;
  // The drag object may still borrow these two lists, so it has to let go before they are freed
  // below. It is itself a global that can already be gone.
  if (FileDragDrop) {
    FileDragDrop->Forget(HotItemIDList);
    FileDragDrop->Forget(DropTargetIDList);
  }
  SetNotifyHandle(0);
  FreePIDL(StartIDList);
  FreePIDL(HotItemIDList);
  FreePIDL(DropTargetIDList);
  delete Folder;
  Folder = nullptr;
  delete Items;
  Items = nullptr;
  delete FilterList;
  FilterList = nullptr;
}

// Needs Folder, whose name becomes the caption, and leaves IconSize and LineHeight for FillLines,
// so BuildMenu calls it between the two.
void TFileMenu::ApplyOptions() {
  TFileMenuOptions* o = FileMenuOptions;
  if (o) {
    SetColor(o->Color);
    ColorBorder = o->ColorBorder;
    ColorHidden = o->ColorHidden;
    if (o->Font) {
      Font()->Assign(o->Font);
      Canvas()->Font()->Assign(o->Font);
    }
  }
  TextColor = Font()->Color();
  TMenuOwner* f = FMenuOwner;
  f->Font()->Assign(Font());
  f->Canvas()->Font()->Assign(Font());
  f->pnCurrentFolder->SetParentFont(true);
  // The caption is red while a filter hides files.
  f->pnCurrentFolder->Font()->SetColor(FilterActive ? TColor(0x0000FF) : TColor(0));
  std::string name;
  Folder->GetName(name);
  name = ShownName(name);
  f->pnCurrentFolder->SetCaption(name);
  int w = f->Canvas()->TextWidth(name);
  int hc = f->Canvas()->TextHeight(name.empty() ? std::string("Ay") : name);
  int h = std::max(hc + 2, 20);
  f->pnCurrentFolder->SetBounds(h + 2, 2, w + 4, h);
  f->btParent->SetBounds(2, 2, h, h);
  f->btClose->SetBounds(f->Width() - 2 - h, 2, h, h);
  // Rounded down to a multiple of 4 and at least 16: a caption height of 21 gives 16, one of 30
  // gives 24.
  IconSize = std::max(16, h - 4) / 4 * 4;
  LineHeight = std::max(Canvas()->TextHeight("Ay"), IconSize) + 2;
}

void TFileMenu::FillLines() {
  // A large folder takes a while: the screen keeps being painted meanwhile,
  // while what the user does waits for the menu.
  DWORD turned = GetTickCount();
  auto between = [&turned] {
    // Messages are pumped at most every 40 ms. The unsigned difference stays right when the tick
    // count wraps round to zero.
    if (GetTickCount() - turned < 40) return;
    PumpMessagesExceptInput();
    turned = GetTickCount();
  };
  TLineMeasure widest(Canvas());
  auto kept = [&widest](TFileMenuItem* Item) { widest.Add(Item); };
  // A folder that cannot be listed aborts the build, which OpenFolder reports. Each kept line is
  // measured as it is read, so the list is not walked a second time.
  if (!FillFileMenuList(Folder, Items, FilterActive ? FilterList : nullptr, FilterActive, IconSize > 20, kept,
                        between))
    Abort();
  widest.Finish();
  int extWidth = widest.ExtensionWidth;
  if (IsMyComputer(Folder->IDList))
    extWidth = Canvas()->TextWidth(".WWWWWWWWW");
  else
    extWidth = std::min(extWidth, Canvas()->TextWidth(".WWWWWWWW"));
  // An icon size of 16 and names 100 wide put the extensions at 128; extensions 40 wide then make
  // the menu 172 wide. Ten lines of 18 give a height of 188.
  ExtensionX = IconSize + widest.NameWidth + 12;
  MenuWidth = ExtensionX + 4 + extWidth;
  MenuHeight = Items->Count * LineHeight + 8;
}

// Makes the folder object, then caption and line sizes, then the lines, and last the frame's
// colour, place and change notification. Each step uses results of those before it. IDList must
// not belong to the present folder, which is freed first; OpenFolder passes a copy for that
// reason. A null IDList stands for the desktop.
void TFileMenu::BuildMenu(LPCITEMIDLIST IDList, TSortFlags SortFlags) {
  // Set while messages are pumped in FillLines, so that OpenFolder and RefreshMenu turn back
  // instead of starting a second build inside this one. The destructor clears it after a failure
  // too.
  struct Building {
    bool& Flag;
    explicit Building(bool& F) : Flag(F) { Flag = true; }
    ~Building() { Flag = false; }
  } building(FBuilding);
  ShowHourglass();
  delete Folder;
  Folder = nullptr;
  std::string path;
  PathFromIDList(IDList, path);
  if (path.empty()) {
    Folder = new TVirtualFolder(IDList);
  } else {
    std::string root;
    DriveRoot(path, root);
    // Only network paths and drive roots are tested for being reachable.
    if (path.rfind("\\\\", 0) == 0 || path == root) {
      // An unreachable share or a drive without a medium is listed through the shell.
      if (IsDirectory(path))
        Folder = new TFileFolder(IDList);
      else
        Folder = new TVirtualFolder(IDList);
    } else {
      Folder = TFileFolder::CreateFromPath(path);
    }
  }
  if (!Items)
    Items = new TFileMenuList(SortFlags);
  else
    Items->Clear();
  // Cached for the old folder; GetFolderPath and GetFolderPathSlash fill them again on request.
  FolderPath.clear();
  FolderPathSlash.clear();
  // The old lines are gone: nothing painted during the read may point at them.
  HotItem = nullptr;
  DropTarget = nullptr;
  ApplyOptions();
  FillLines();
  // Cleared a second time, as messages handled during the read may have set them.
  HotItem = nullptr;
  DropTarget = nullptr;
  // Forget goes before FreePIDL, or a pending drag would keep pointers to freed lists.
  if (FileDragDrop) {
    FileDragDrop->Forget(HotItemIDList);
    FileDragDrop->Forget(DropTargetIDList);
  }
  FreePIDL(HotItemIDList);
  FreePIDL(DropTargetIDList);

  // The frame's colour is its 2-pixel border around caption and list.
  TColor frame;
  if (path.empty()) {
    frame = 0xFF0000;
  } else {
    DWORD a = GetFileAttributes(path.c_str());
    frame = (a & FILE_ATTRIBUTE_HIDDEN) ? ColorHidden : ColorBorder;
    std::string root;
    DriveRoot(path, root);
    // Colours are blue-green-red, so this adds full blue for a network drive: a red border
    // 0x0000FF becomes 0xFF00FF.
    if (GetDriveType(root.c_str()) == DRIVE_REMOTE) frame |= 0xFF0000;
  }
  FMenuOwner->SetColor(frame);
  FMenuOwner->btParent->SetEnabled(Folder->ParentIDList != nullptr);

  int captionBottom = FMenuOwner->pnCurrentFolder->Height() + 2;
  SetBounds(2, captionBottom, Width(), Height());
  FPosition = 0;
  FMenuOwner->UpdatePosition(false);
  Show();
  Invalidate();
  FMenuOwner->BringFrameToFront(true);
  NudgeCursor(true);

  // The desktop is watched through its directory on disk.
  std::string watch;
  if (!IDList)
    SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, watch);
  else
    GetFolderPath(watch);
  if (!watch.empty()) {
    // FALSE leaves subfolders out. Names and attributes are watched, so writing to a file alone
    // gives no signal.
    HANDLE h = FindFirstChangeNotification(
        watch.c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES);
    // A failed call returns INVALID_HANDLE_VALUE, while the monitor knows "no notification" as 0.
    SetNotifyHandle(h == INVALID_HANDLE_VALUE ? 0 : h);
  }
}

// The way to change the folder of an open menu. It does nothing during a build and only beeps
// while the menu is busy with a modal window; otherwise it builds with the present sort order.
void TFileMenu::OpenFolder(LPCITEMIDLIST IDList, bool CloseOnError) {
  if (FBuilding) return;
  if (ModalBusy) {
    BringForwardOtherWindows();
    MessageBeep(0);
    return;
  }
  // The lines under an open rename go: the rename with them.
  if (RenameEdit) EndRename(true);
  // The build frees the folder, whose own list IDList may be.
  PItemIDList copy = CopyPIDL(IDList);
  try {
    SetHotItem(nullptr);
    BuildMenu(copy, Items ? Items->SortFlags : sfSorted);
    FreePIDL(copy);
    Invalidate();
    FMenuOwner->BringFrameToFront(true);
  } catch (...) {
    FreePIDL(copy);
    // Reported here and still thrown on, so that RefreshMenu does not go on to restore a position
    // in a list that was not built.
    ShowError("Failed to change folder.");
    if (CloseOnError) FMenuOwner->CloseMenu();
    throw;
  }
}

void TFileMenu::RefreshMenu() {
  if (FBuilding) return;
  // The build scrolls back to the top, so the position is kept here. SetPosition limits it if the
  // new list is shorter.
  int position = FPosition;
  OpenFolder(Folder ? Folder->IDList : nullptr, true);
  SetPosition(position);
}

void TFileMenu::BackToStart() {
  FMenuOwner->RequestedPos = Point(0, 0);
  OpenFolder(StartIDList, true);
}

void TFileMenu::GetFolderPath(std::string& Path) {
  // Asked only once per build; a folder without a path stays empty and is asked again each time.
  if (FolderPath.empty() && Folder) PathFromIDList(Folder->IDList, FolderPath);
  Path = FolderPath;
}

void TFileMenu::GetFolderPathSlash(std::string& Path) {
  if (FolderPathSlash.empty()) {
    GetFolderPath(FolderPathSlash);
    // "C:\Work" becomes "C:\Work\", while "C:\" and a bare "C:" stay as they are, and no path
    // stays empty.
    if (!FolderPathSlash.empty() && FolderPathSlash.back() != ':' && FolderPathSlash.back() != '\\')
      FolderPathSlash += '\\';
  }
  Path = FolderPathSlash;
}

// Made on first request and kept. The list belongs to the menu: callers may read it but not free
// it.
PItemIDList TFileMenu::GetHotItemIDList() {
  if (!HotItem || !Folder) return nullptr;
  if (!HotItemIDList) HotItemIDList = Folder->GetItemIDList(HotItem);
  return HotItemIDList;
}

PItemIDList TFileMenu::GetDropTargetIDList() {
  if (!DropTarget || !Folder) return nullptr;
  if (!DropTargetIDList) DropTargetIDList = Folder->GetItemIDList(DropTarget);
  return DropTargetIDList;
}

void TFileMenu::GetHotItemPath(std::string& Path) {
  Path.clear();
  if (PItemIDList p = GetHotItemIDList()) PathFromIDList(p, Path);
}

// ---- Scrolling

int TFileMenu::ScrollRange() const { return std::max(0, MenuHeight - ClientHeight()); }

// Keeps the position between 0 and ScrollRange, so callers may pass any value, and repaints only
// on a real change.
void TFileMenu::SetPosition(int Value) {
  Value = std::clamp(Value, 0, ScrollRange());
  if (Value == FPosition) return;
  FPosition = Value;
  Invalidate();
}

void TFileMenu::ScrollBy(int Pixels) { SetPosition(FPosition + Pixels); }

void TFileMenu::BoundsChanged() {
  TCustomControl::BoundsChanged();
  // Not idle: a new height changes the range. A menu 500 high in a window grown from 200 to 350
  // may scroll 150 instead of 300, and the old position is cut to that.
  SetPosition(FPosition);
}

// The thumb takes the share of the track that the window takes of the list, but at least 8 pixels.
// With arrows of 16, a window of 200 and a list of 800, the track is 168 and the thumb 42; at
// position 300 of 600 its top is 16 + 126 * 300 / 600 = 79.
TRect TFileMenu::ScrollThumb() const {
  int h = ClientHeight(), range = ScrollRange();
  int track = h - 2 * FileMenuScrollBarWidth;
  int thumb = std::max(8, track * h / std::max(1, MenuHeight));
  int top = FileMenuScrollBarWidth + (range ? (track - thumb) * FPosition / range : 0);
  int x = ClientWidth() - FileMenuScrollBarWidth;
  return Rect(x, top, x + FileMenuScrollBarWidth, top + thumb);
}

void TFileMenu::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_CONTEXTMENU) {
    WMContextMenu(Message);
    return;
  }
  if (Message.Msg == WM_RBUTTONDBLCLK) {
    WMRButtonDblClk(Message);
    return;
  }
  if (Message.Msg == WM_MOUSEWHEEL) {
    // The high word is signed: without the cast a turn down by 120 would read as 65416. One step
    // of 120 upwards scrolls back three lines.
    int delta = static_cast<short>(HIWORD(Message.WParam));
    ScrollBy(-delta / 120 * 3 * LineHeight);
    Message.Result = 0;
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TFileMenu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && HasScrollBar() && X >= ClientWidth() - FileMenuScrollBarWidth) {
    TRect t = ScrollThumb();
    // One line less than fits, so a line stays in view as a guide: a height of 200 with lines of
    // 18 gives 10 lines, 180 pixels. At least one line is scrolled.
    int page = std::max(LineHeight, (ClientHeight() / std::max(1, LineHeight) - 1) * LineHeight);
    if (Y < FileMenuScrollBarWidth)
      ScrollBy(-LineHeight);
    else if (Y >= ClientHeight() - FileMenuScrollBarWidth)
      ScrollBy(LineHeight);
    else if (Y < t.top)
      ScrollBy(-page);
    else if (Y >= t.bottom)
      ScrollBy(page);
    else
      FThumbGrab = Y - t.top;
    return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TFileMenu::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // FThumbGrab is the grip's distance from the thumb's top, 0 or more during a drag and -1
  // otherwise. Releasing ends the drag wherever the mouse is, and a release over the scroll bar is
  // no click on the line beside it.
  if (FThumbGrab >= 0 || (HasScrollBar() && X >= ClientWidth() - FileMenuScrollBarWidth)) {
    FThumbGrab = -1;
    FClicked = false;
    return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && !FileMenuRenaming) {
    SetHotItem(ItemAtY(Y, Items ? Items->Top : nullptr));
    // The line found is checked against Y again, so a click above or below it starts nothing.
    if (HotItem && Y < LineTop(HotItem) + LineHeight && Y >= LineTop(HotItem)) MenuClick(this);
  }
}

void TFileMenu::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // A key that the inherited handling has set to 0 is used up and goes no further.
  if (Key) MenuKeyDown(this, Key, Shift);
}

void TFileMenu::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FThumbGrab >= 0) {
    int track = ClientHeight() - 2 * FileMenuScrollBarWidth;
    TRect t = ScrollThumb();
    // Reverses ScrollThumb. With its example numbers the free way is 168 - 42 = 126, and a thumb
    // top at 79 gives (79 - 16) * 600 / 126 = 300. Dragging past either end is cut off by
    // SetPosition.
    int free = std::max(1, track - (t.bottom - t.top));
    SetPosition((Y - FThumbGrab - FileMenuScrollBarWidth) * ScrollRange() / free);
    return;
  }
  MenuMouseMove(this, Shift, X, Y);
}
