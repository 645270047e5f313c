/*
 * Keeps a tree of item objects in step with a native window menu: linking an item puts it in its
 * parent's child list and writes an entry at the same position, and freeing it takes both away.
 * Commands travel from an id through a tree search to the item's Click; drawing goes through the
 * item pointer stored in the entry. Changes end in Modify, which rewrites the entry, and
 * UpdateMenuBar, which redraws the bar or, while it is locked, leaves that for the unlock. Ids
 * come from one bit set shared by all bars, and icons from a shared set loaded at initialisation.
 */
#include "TaskMainMenu.h"

#include <functional>

#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "WinBase.h"
#include "WinDesktop.h"

HICON WinLogoIcon = 0, WinLogoSmallIcon = 0, InfoLargeIcon = 0, InfoSmallIcon = 0;
TBits* MenuCommandIds = nullptr;

namespace {

bool IsSharedIcon(HICON Icon) {
  return Icon == WinLogoIcon || Icon == WinLogoSmallIcon || Icon == InfoLargeIcon || Icon == InfoSmallIcon;
}

// Zeroes the handle in either case, but destroys the icon only when it is not one of the shared
// four, which other items may still be drawing.
void FreeSharedIcon(HICON& Icon) {
  if (Icon && !IsSharedIcon(Icon)) DestroyIcon(Icon);
  Icon = 0;
}

void KeepClientArea(TForm* Form, const std::function<void()>& Change);

// Next multiple of Step for values of zero and up: 53 with step 8 gives 60 / 8 * 8 = 56, and 56
// stays 56.
int RoundUp(int Value, int Step) { return (Value + Step - 1) / Step * Step; }

// The size of a text in the bar's font.
TSize TextSizeIn(TXMenuBar* Bar, const std::string& Text) {
  // The font is read from the bar for each measurement, so a size kept from before a font change
  // no longer holds. The bar needs a form as its owner, since Font() gets it there.
  TCanvas c;
  c.Font()->Assign(Bar->Font());
  return c.TextExtent(Text);
}

}  // namespace

// ---- Items

TXMenuItem::TXMenuItem(TXMenuBar* AMenuBar) : MenuBar(AMenuBar) {}

TXMenuItem::TXMenuItem(TXMenuItem* AParent, TXMenuBar* AMenuBar, const std::string& ACaption, bool Link)
    : MenuBar(AMenuBar), Parent(AParent), FCaption(ACaption) {
  if (Link) LinkIn();
}

// The sort order asks the item for its icon: a derived item links itself in
// once it can answer.
void TXMenuItem::LinkIn() {
  // Bit 0 is taken from the start, which leaves 0 free to mean "no id".
  if (!MenuCommandIds) {
    MenuCommandIds = new TBits;
    MenuCommandIds->SetBit(0, true);
  }
  // Sorting is inherited at link time, so a parent's Sorted has to be set before its first child
  // is made.
  Sorted = Parent && Parent->Sorted;
  Command = static_cast<WORD>(MenuCommandIds->OpenBit());
  MenuCommandIds->SetBit(Command, true);
  if (!Parent) return;
  // The first child turns its parent into a submenu; SetSubMenu(0) in the destructor undoes this
  // when the last child goes.
  if (!Parent->FSubMenu) Parent->SetSubMenu(CreatePopupMenu());
  TXMenuItem* after = nullptr;
  TXMenuItem* c = Parent->FirstChild;
  int position = 0;
  if (Sorted && c) {
    // Stops at the first sibling this item does not go after. The count of siblings passed is also
    // the menu position, because list and menu share one order.
    while (c && GoesAfter(c)) {
      after = c;
      c = c->Next;
      ++position;
    }
    Prev = after;
    Next = c;
    if (after) after->Next = this;
    else Parent->FirstChild = this;
    if (c) c->Prev = this;
    InsertMenu(Parent->FSubMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, Command, FCaption.c_str());
  } else {
    TXMenuItem* last = Parent->FirstChild;
    while (last && last->Next) last = last->Next;
    Prev = last;
    if (last) last->Next = this;
    else Parent->FirstChild = this;
    AppendMenu(Parent->FSubMenu, MF_STRING, Command, FCaption.c_str());
  }
  // The entry was added as plain text. This call goes through Modify, which replaces the text with
  // the item's pointer for the drawing and measuring messages to find.
  SetOwnerDraw(true);
  UpdateMenuBar(MenuBar);
}

TXMenuItem::~TXMenuItem() {
  // The root has no id of its own: 0 is never handed out.
  if (MenuCommandIds && Command != 0) MenuCommandIds->SetBit(Command, false);
  FreeSharedIcon(SmallIcon);
  FreeSharedIcon(LargeIcon);
  delete FBitmap;
  FBitmap = nullptr;
  while (FirstChild) delete FirstChild;
  if (Parent) {
    // Must be found before the unlinking below, since IndexInParent searches the parent's list and
    // would return -1 afterwards.
    int position = IndexInParent();
    if (Prev) Prev->Next = Next;
    else if (Parent->FirstChild == this) Parent->FirstChild = Next;
    if (Next) Next->Prev = Prev;
    if (position >= 0 && Parent->FSubMenu) DeleteMenu(Parent->FSubMenu, static_cast<UINT>(position), MF_BYPOSITION);
    // With no children left the parent's menu is destroyed, and a parent below the root becomes an
    // ordinary entry again.
    if (!Parent->FirstChild) Parent->SetSubMenu(0);
  } else if (FSubMenu) {
    DestroyMenu(FSubMenu);
  }
  UpdateMenuBar(MenuBar);
}

// Order among siblings: bitmap entries first, then items without an icon, then those with one, and
// by caption within a group. Equal captions count as "after", so duplicates stay in the order they
// were added.
bool TXMenuItem::GoesAfter(TXMenuItem* C) {
  if (C->FBitmap) return true;
  bool mine = GetIcon(false) != 0, theirs = C->GetIcon(false) != 0;
  if (mine != theirs) return !theirs;
  return CompareText(FCaption, C->FCaption) >= 0;
}

// A small icon falls back to the large one, but a missing large icon gives 0; DrawItemFace then
// puts an info icon in its place.
HICON TXMenuItem::GetIcon(bool Large) {
  if (Large) return LargeIcon;
  return SmallIcon ? SmallIcon : LargeIcon;
}

void TXMenuItem::Modify() {
  // The root has no entry to rewrite, so this is for items with a parent whose menu exists.
  if (!Parent || !Parent->FSubMenu) ReportFailure("TXMenuItem.Modify", 0);
  UINT flags = MF_BYCOMMAND;
  const char* data;
  // A bitmap wins over owner drawing, and text is what remains when neither is set.
  if (FBitmap) {
    flags |= MF_BITMAP;
    data = reinterpret_cast<const char*>(FBitmap->Canvas()->Handle());
  } else if (FOwnerDraw) {
    flags |= MF_OWNERDRAW;
    data = reinterpret_cast<const char*>(this);
  } else {
    flags |= MF_STRING;
    data = FCaption.c_str();
  }
  std::uintptr_t id = Command;
  if (FSubMenu) {
    flags |= MF_POPUP;
    id = FSubMenu;
  }
  ModifyMenu(Parent->FSubMenu, Command, flags, id, data);
  UpdateMenuBar(MenuBar);
}

// The item owns its menu handle: the old menu is destroyed and the new one kept. For the root the
// menu is the window's bar, so it is set on the form; other items rewrite their entry as a popup.
void TXMenuItem::SetSubMenu(HMENU Menu) {
  if (Menu == FSubMenu) return;
  if (FSubMenu) DestroyMenu(FSubMenu);
  FSubMenu = Menu;
  if (!Parent) {
    if (TForm* f = MenuBar ? MenuBar->OwnerForm() : nullptr) KeepClientArea(f, [f, Menu] { SetMenu(f->Handle(), Menu); });
  } else {
    Modify();
  }
}

void TXMenuItem::SetOwnerDraw(bool Value) {
  if (Value == FOwnerDraw) return;
  // The bitmap has to go, because Modify would otherwise still choose it over owner drawing.
  delete FBitmap;
  FBitmap = nullptr;
  FOwnerDraw = Value;
  Modify();
}

void TXMenuItem::SetBitmap(TBitmap* Value) {
  if (FBitmap && Value && FBitmap->Canvas()->Handle() == Value->Canvas()->Handle()) return;
  if (FBitmap != Value) delete FBitmap;
  FBitmap = Value;
  FOwnerDraw = false;
  RenderBitmaps(this, false);
  // With a bitmap, RenderBitmaps has already written the entry. This call is for nullptr, which
  // makes RenderBitmaps return early and leaves a plain text entry.
  Modify();
}

void TXMenuItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  // Compared before FCaption changes. Equal length and width mean the measured entry still fits,
  // so the new text can be painted over the old without laying out the bar again. The length test
  // comes first and saves most measurements.
  bool sameWidth = Value.size() == FCaption.size() && MenuBar &&
                   TextSizeIn(MenuBar, Value).cx == TextSizeIn(MenuBar, FCaption).cx;
  FCaption = Value;
  if (FBitmap) {
    RenderBitmaps(this, false);
  } else if (!FOwnerDraw) {
    Modify();
  } else if (sameWidth) {
    // MenuBar is not null here, since sameWidth is true only with a bar.
    TForm* f = MenuBar->OwnerForm();
    if (f) RepaintItem(this, GetWindowDC(f->Handle()), false);
  } else {
    // The platform measures an owner-drawn entry again only when it is new.
    SetOwnerDraw(false);
    SetOwnerDraw(true);
  }
}

// An owner-drawn item repaints only on a change. A bitmap item stores the state, and of these only
// the Shutdown item is painted at once. A plain text item ignores the call.
void TXMenuItem::SetHighlighted(bool Value) {
  if (FOwnerDraw) {
    if (Value == FHighlighted) return;
    FHighlighted = Value;
    TForm* f = MenuBar ? MenuBar->OwnerForm() : nullptr;
    if (f) RepaintItem(this, GetWindowDC(f->Handle()), true);
    return;
  }
  if (!FBitmap) return;
  FHighlighted = Value;
  auto* bar = dynamic_cast<TTaskMenuBar*>(MenuBar);
  if (bar && bar->ShutdownItem == this) PaintShutdownItem(bar);
}

void TXMenuItem::MeasureItem(MEASUREITEMSTRUCT& M) {
  // Items directly on the bar share the height that RenderBitmaps sets; deeper ones follow the
  // font, with a minimum of 20.
  if (Parent && !Parent->Parent) {
    M.itemHeight = static_cast<UINT>(MenuBar->ItemHeight);
  } else {
    M.itemHeight = static_cast<UINT>(Max(20, static_cast<int>(TextSizeIn(MenuBar, "Ay").cy) + 4));
  }
  // The height is added to the text width as room for the icon: text 53 wide in an entry 20 high
  // gives 73, rounded up to 80.
  M.itemWidth = static_cast<UINT>(
      RoundUp(static_cast<int>(TextSizeIn(MenuBar, FCaption).cx) + static_cast<int>(M.itemHeight), 8));
}

void TXMenuItem::DrawItem(const DRAWITEMSTRUCT& D, bool Framed) {
  // Remembered so that RepaintItem can draw the item later without a paint message.
  ItemRect = D.rcItem;
  int pressed = FHighlighted || D.itemState == ODS_SELECTED ? 1 : 0;
  DrawItemFace(static_cast<HDC>(D.hDC), D.rcItem, Framed, pressed);
}

void TXMenuItem::DrawItemFace(HDC DC, const TRect& Rect, bool Framed, int Pressed) {
  TRect r = Rect;
  r.left += 1;
  r.right -= 1;
  if (Framed) DrawEdge(DC, &r, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
  // The largest multiple of 8 that leaves 4 pixels free: height 20 gives 16 and the small icon,
  // height 28 gives 24 and the large one. Below 12 the size is 0 and no icon is drawn.
  int iconSize = (r.bottom - r.top - 4) / 8 * 8;
  HICON icon = GetIcon(iconSize >= 24);
  if (!icon) icon = iconSize >= 24 ? InfoLargeIcon : InfoSmallIcon;
  if (iconSize > 0 && icon)
    DrawIconEx(DC, r.left + 2 + Pressed, r.top + Pressed + (r.bottom - r.top - iconSize) / 2, icon, iconSize,
               iconSize, 0, 0, DI_NORMAL);
  // The bar's font on the context; a bitmap's context keeps its own canvas.
  TCanvas own;
  TCanvas* canvas = FBitmap && FBitmap->Canvas()->Handle() == DC ? FBitmap->Canvas() : &own;
  if (canvas == &own) own.SetHandle(DC);
  canvas->Font()->Assign(MenuBar->Font());
  canvas->Font()->SetColor(clMenuText);
  canvas->Brush()->SetColor(clMenu);
  // With a frame the face is already filled, so the text goes on it transparently. Without one the
  // solid brush covers the old letters, which SetCaption's repaint in place relies on.
  canvas->Brush()->SetStyle(Framed ? bsClear : bsSolid);
  r.left += iconSize + 8 + Pressed;
  r.right += iconSize + 8 + Pressed;
  r.top += Pressed;
  r.bottom += Pressed;
  // DT_NOPREFIX draws an ampersand in a window title as it is, not as an underline.
  DrawText(DC, FCaption.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // Detaches the caller's context so that the local canvas does not keep hold of it when it is
  // destroyed.
  if (canvas == &own) own.SetHandle(0);
}

int TXMenuItem::IndexInParent() const {
  if (!Parent) return 0;
  int i = 0;
  for (TXMenuItem* c = Parent->FirstChild; c; c = c->Next, ++i)
    if (c == this) return i;
  return -1;
}

void TXMenuItem::Click() { MessageBeep(0); }

// ---- Item trees

void RepaintItem(TXMenuItem* Item, HDC DC, bool Framed) {
  // Builds by hand the structure that WM_DRAWITEM would bring, so both ways of painting end in the
  // same virtual DrawItem. DC must be a window context, as ItemRect is in window coordinates.
  DRAWITEMSTRUCT d;
  d.CtlType = ODT_MENU;
  d.itemID = Item->Command;
  d.itemState = Item->Highlighted() ? ODS_SELECTED : ODS_DEFAULT;
  d.hDC = DC;
  d.rcItem = Item->ItemRect;
  d.itemData = reinterpret_cast<std::uintptr_t>(Item);
  Item->DrawItem(d, Framed);
}

void RenderBitmaps(TXMenuItem* Item, bool Recursive) {
  if (!Item) return;
  if (Recursive)
    for (TXMenuItem* c = Item->FirstChild; c; c = c->Next) RenderBitmaps(c, true);
  TBitmap* b = Item->Bitmap();
  if (!b) return;
  TXMenuBar* bar = Item->MenuBar;
  b->Canvas()->Font()->Assign(bar->Font());
  TSize text = b->Canvas()->TextExtent(Item->Caption());
  // Text 13 high gives 16 + 4 = 20. With text 54 wide the width is then 20 + 54 + 8 = 82, rounded
  // up to 96.
  int h = Max(static_cast<int>(text.cy), 16) + 4;
  b->SetHeight(h);
  b->SetWidth(RoundUp(h + static_cast<int>(text.cx) + 8, 16));
  b->Canvas()->Brush()->SetColor(clMenu);
  b->Canvas()->Brush()->SetStyle(bsSolid);
  b->Canvas()->FillRect(Rect(0, 0, b->Width(), b->Height()));
  Item->DrawItemFace(b->Canvas()->Handle(), Rect(0, 0, b->Width(), b->Height()), true, Item->Highlighted() ? 1 : 0);
  // A top-level bitmap sets the height for the whole bar; MeasureItem hands it to the owner-drawn
  // items beside it.
  if (Item->Parent && !Item->Parent->Parent) bar->ItemHeight = b->Height();
  Item->Modify();
}

void MarkStale(TXMenuItem* Item) {
  if (!Item) return;
  Item->Stale = true;
  for (TXMenuItem* c = Item->FirstChild; c; c = c->Next) MarkStale(c);
}

bool SweepStale(TXMenuItem* Item) {
  if (!Item) return true;
  bool all = Item->Stale;
  TXMenuItem* c = Item->FirstChild;
  while (c) {
    // Read before the call, which may free c.
    TXMenuItem* next = c->Next;
    if (!SweepStale(c)) all = false;
    c = next;
  }
  // One live descendant keeps its whole chain of parents. The same rule frees the root when
  // nothing is live, so a caller that keeps its root must leave some item unmarked.
  if (!all) return false;
  delete Item;
  return true;
}

TXMenuItem* FindItemByCommand(TXMenuItem* Item, WORD ACommand) {
  for (TXMenuItem* c = Item ? Item->FirstChild : nullptr; c; c = c->Next) {
    // An item with children opens a submenu and is not matched itself; only leaves answer to a
    // command.
    if (c->FirstChild) {
      if (TXMenuItem* found = FindItemByCommand(c, ACommand)) return found;
    } else if (c->Command == ACommand) {
      return c;
    }
  }
  return nullptr;
}

// ---- The bar

TXMenuBar::TXMenuBar(TComponent* AOwner) : TXMenuBar(AOwner, true) {}

TXMenuBar::TXMenuBar(TComponent* AOwner, bool MakeRoot) : TComponent(AOwner) {
  ItemHeight = GetSystemMetrics(SM_CYMENU);
  if (MakeRoot) {
    RootItem = new TXMenuItem(this);
    RootItem->FSubMenu = CreateMenu();
  }
}

TXMenuBar::~TXMenuBar() {
  if (TForm* f = OwnerForm(); f && f->HandleAllocated()) {
    if (f->IsDestroying()) SetMenu(f->Handle(), 0);
    else KeepClientArea(f, [f] { SetMenu(f->Handle(), 0); });
  }
  // Stays locked, so the items freed below do not redraw the bar one by one.
  Locked = true;
  delete RootItem;
  RootItem = nullptr;
}

TForm* TXMenuBar::OwnerForm() const { return dynamic_cast<TForm*>(Owner()); }

TFont* TXMenuBar::Font() const {
  TForm* f = OwnerForm();
  if (!f) ReportFailure("TXMenuBar.Font", 1);
  return f->Font();
}

HMENU TXMenuBar::MenuHandle() const { return RootItem ? RootItem->SubMenu() : 0; }

bool TXMenuBar::Click(WORD ACommand) {
  TXMenuItem* item = FindItemByCommand(RootItem, ACommand);
  if (!item) return false;
  item->Click();
  return true;
}

void TXMenuBar::Refresh() {
  // Each redrawn bitmap asks for a bar update; under the lock these requests become a single
  // redraw at the end.
  LockUpdate(this, true);
  RenderBitmaps(RootItem, true);
  UpdateMenuBar(this);
  LockUpdate(this, false);
}

TXMenuItem* TXMenuBar::ItemAtPoint(TPoint ScreenPoint) {
  TForm* f = OwnerForm();
  if (!f) return nullptr;
  // Outside the bar the platform returns -1, which ItemByIndex turns into nullptr.
  return ItemByIndex(MenuItemFromPoint(f->Handle(), MenuHandle(), ScreenPoint));
}

TXMenuItem* TXMenuBar::ItemByIndex(int Index) {
  if (Index < 0 || !RootItem) return nullptr;
  TXMenuItem* c = RootItem->FirstChild;
  while (c && Index > 0) {
    c = c->Next;
    --Index;
  }
  return c;
}

namespace {

// A launch window grows or shrinks with its bar, its client area and buttons
// stay as they are.
void KeepClientArea(TForm* Form, const std::function<void()>& Change) {
  auto* w = dynamic_cast<TLaunchWindow*>(Form);
  if (!w) {
    Change();
    return;
  }
  // Switched off so that the size changes below do not rearrange the buttons.
  bool arrange = w->AutoArrange;
  w->AutoArrange = false;
  int clientHeight = w->ClientHeight();
  Change();
  // If the bar wraps to a second row and the client height drops from 300 to 280, setting 300
  // again makes the window 20 taller. A maximised window cannot grow and is left alone.
  if (!IsZoomed(w->Handle())) w->SetClientHeight(clientHeight);
  w->AutoArrange = arrange;
}

}  // namespace

void UpdateMenuBar(TXMenuBar* Bar) {
  if (!Bar) return;
  if (Bar->Locked) {
    Bar->UpdatePending = true;
    return;
  }
  TForm* f = Bar->OwnerForm();
  if (f && f->HandleAllocated()) KeepClientArea(f, [f] { DrawMenuBar(f->Handle()); });
  Bar->UpdatePending = false;
}

// The lock is a flag, not a count: an inner unlock ends an outer lock too.
void LockUpdate(TXMenuBar* Bar, bool Lock) {
  if (!Bar) return;
  Bar->Locked = Lock;
  if (!Lock && Bar->UpdatePending) UpdateMenuBar(Bar);
}

// ---- The unit

void TaskMainMenuInitialization() {
  WinLogoIcon = LoadIcon(0, IDI_WINLOGO);
  WinLogoSmallIcon = LoadIcon(HInstance, "Z_WinLogo16");
  InfoLargeIcon = LoadIcon(HInstance, "Z_Icon_Info32");
  InfoSmallIcon = LoadIcon(HInstance, "Z_Icon_Info16");
  // TTaskMenuBar's constructor takes a null list as the sign that this function has not run yet.
  if (!TaskWindowList) TaskWindowList = new TList;
  ProgramManagerWindow = FindWindow("Progman", "Program Manager");
}

void TaskMainMenuFinalization() {
  for (HICON* i : {&WinLogoSmallIcon, &InfoLargeIcon, &InfoSmallIcon}) {
    if (*i) DestroyIcon(*i);
    *i = 0;
  }
  // Both pointers are set to null because item destructors test them; items freed later then skip
  // the list and the id set.
  delete TaskWindowList;
  TaskWindowList = nullptr;
  delete MenuCommandIds;
  MenuCommandIds = nullptr;
}
