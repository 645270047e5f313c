/*
 * Draws and runs three controls on a canvas: tabbed pages, a pair of arrows that step a number,
 * and a field that records a key combination. A sheet joins or leaves its page control through
 * SetParent; the page control keeps the ordered list and the active page, and each sheet holds a
 * pointer back. Choices made by mouse or keyboard go through UserSelect, which raises OnChange,
 * while SetActivePage alone does not. Arrow presses and timer repeats both end in Press, which
 * writes the new position into the associated control. The key field applies its modifier rules to
 * typed keys, not to a key set from code.
 */
#include "ComCtrls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>

#include "SysUtils.h"
#include "private/GraphicsQt.h"
#include "private/WidgetHost.h"

namespace {

// The control whose widget has the focus now (nullptr: none of ours).
TWinControl* FocusedControl() {
  // The focus may sit on a plain Qt widget inside a host, so the search climbs until it meets the
  // nearest host.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* host = dynamic_cast<TWidgetHost*>(w)) return host->Control();
  return nullptr;
}

// True for C itself as well as for a control nested in it at any depth, since the walk starts at
// the focused control and follows its parents.
bool FocusInside(const TWinControl* C) {
  for (TControl* f = FocusedControl(); f; f = f->Parent())
    if (f == C) return true;
  return false;
}

void Line(TCanvas* C, int X1, int Y1, int X2, int Y2, TColor Colour) {
  C->Pen()->SetColor(Colour);
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

// A solid triangle pointing up, down, left or right, centred in R.
void Arrow(TCanvas* C, const TRect& R, int Dir, TColor Colour) {
  // Each pass draws one line, 2 * i + 1 pixels long, from the tip towards the base. In a 15 by 12
  // half, cx is 7, cy is 6 and size is held to 4, so an up arrow has rows of 1, 3, 5 and 7 pixels
  // at y 4 to 7. The extra 1 at the far end makes up for LineTo leaving out its end point, as GDI
  // does.
  int cx = (R.left + R.right) / 2, cy = (R.top + R.bottom) / 2;
  int size = std::max(1, std::min((R.right - R.left) / 2, (R.bottom - R.top) / 2));
  size = std::min(size, 4);
  for (int i = 0; i < size; ++i) {
    int half = i;
    switch (Dir) {
      case 0: Line(C, cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i, Colour); break;   // up
      case 1: Line(C, cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i, Colour); break;   // down
      case 2: Line(C, cx - size / 2 + i, cy - half, cx - size / 2 + i, cy + half + 1, Colour); break;   // left
      default: Line(C, cx + size / 2 - i, cy - half, cx + size / 2 - i, cy + half + 1, Colour); break;  // right
    }
  }
}

}  // namespace

// ---- TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 200;
  FHeight = 150;
  // A sheet starts hidden; LayoutPages shows it once it is the active page.
  FVisible = false;
}

TTabSheet::~TTabSheet() {
  // The page control must drop its pointer before the sheet is gone. When the page control goes
  // first, it has already cleared FPageControl and this does nothing.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  // Leave the old page control before the parent changes, and join the new one only after, so that
  // InsertPage lays out a sheet that is already its child. Setting the same parent again keeps the
  // sheet's place in the list.
  if (FPageControl && FPageControl != pc) FPageControl->RemovePage(this);
  TCustomControl::SetParent(AParent);
  if (pc && FPageControl != pc) pc->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  auto& v = FPageControl->FPages;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TTabSheet::TextChanged() {
  TCustomControl::TextChanged();
  // The caption is drawn by the page control and sets the tab's width, so the whole control
  // repaints, not the sheet.
  if (FPageControl) FPageControl->Invalidate();
}

void TTabSheet::Paint() {
  Canvas()->Brush()->SetColor(FColor);
  Canvas()->FillRect(ClientRect());
}

// ---- TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 289;
  FHeight = 193;
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  // Keeps RemovePage from choosing a new active page during destruction.
  FDestroying = true;
  // The sheets go with their parent; none may look back here meanwhile.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

// Appends the sheet, hidden but already sized. The active page stays as it was, even if this is
// the first page.
void TPageControl::InsertPage(TTabSheet* Page) {
  Page->FPageControl = this;
  FPages.push_back(Page);
  Page->SetVisible(false);
  LayoutPages();
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  TTabSheet* next = nullptr;
  if (Page == FActivePage) {
    // The successor is found while Page is still in the list, since FindNextPage needs its
    // position. With pages A, B, C and C active, removing C wraps round to A; a lone page finds
    // itself, which means there is no successor.
    next = FindNextPage(Page, true);
    if (next == Page) next = nullptr;
  }
  FPages.erase(it);
  Page->FPageControl = nullptr;
  if (Page == FActivePage) {
    // Cleared first so that SetActivePage sees no old page and does not touch the one leaving,
    // which may be in its destructor.
    FActivePage = nullptr;
    if (!FDestroying) SetActivePage(next);
  }
  Invalidate();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* Current, bool GoForward) const {
  if (FPages.empty()) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), Current);
  int n = PageCount();
  // With no current page, or one not in the list, going forward starts at the first page and going
  // back at the last.
  if (it == FPages.end()) return GoForward ? FPages.front() : FPages.back();
  int i = static_cast<int>(it - FPages.begin());
  // Wraps at both ends. Adding n keeps the remainder from going negative: from page 0 of 3, back
  // gives (0 + 3 - 1) % 3 = 2.
  i = GoForward ? (i + 1) % n : (i + n - 1) % n;
  return FPages[static_cast<size_t>(i)];
}

void TPageControl::SetActivePage(TTabSheet* Value) {
  // A sheet of another page control is ignored; nullptr is allowed and leaves no page showing.
  if (Value && Value->FPageControl != this) return;
  if (Value == FActivePage) return;
  TTabSheet* old = FActivePage;
  // Asked before anything is hidden, because hiding the old sheet can move the focus off it.
  bool hadFocus = old && FocusInside(old);
  FActivePage = Value;
  // The new sheet is shown on top before the old one is hidden, so the area is not bare in
  // between.
  LayoutPages();
  if (old) old->SetVisible(false);
  // The focus may not stay on a sheet that is hidden now.
  if (hadFocus && CanFocus()) SetFocus();
  Invalidate();
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
  // An index out of range, such as -1, deselects the active page.
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<size_t>(Value)] : nullptr);
}

void TPageControl::UserSelect(TTabSheet* Page) {
  // Choosing the page that is already active raises no OnChange.
  if (!Page || Page == FActivePage) return;
  SetActivePage(Page);
  Change();
}

void TPageControl::SelectNextPage(bool GoForward) { UserSelect(FindNextPage(FActivePage, GoForward)); }

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

int TPageControl::TabHeight() const {
  QFontMetrics fm(vclpriv::ToQFont(*FFont));
  return fm.height() + 5;
}

// The area for the sheets, inside the frame. With a tab height of 18 and the default 289 by 193,
// top is 20 and the result is (4, 24, 285, 189). The max calls keep width and height from going
// negative when the control is very small.
TRect TPageControl::DisplayRect() const {
  int top = TabHeight() + 2;
  return Rect(4, top + 4, std::max(4, FWidth - 4), std::max(top + 4, FHeight - 4));
}

// A tab's place as if it were not active, found by adding up the widths before it. Captions
// measuring 30 and 8 pixels give widths of 42 and 24 (the minimum), so tab 1 spans x 44 to 68.
// Paint and IndexOfTabAt each widen the active tab themselves and must use the same numbers.
TRect TPageControl::TabRect(int Index) const {
  if (Index < 0 || Index >= PageCount()) return Rect(0, 0, 0, 0);
  QFontMetrics fm(vclpriv::ToQFont(*FFont));
  int x = 2;
  int h = TabHeight();
  for (int i = 0; i < PageCount(); ++i) {
    std::string t = FPages[static_cast<size_t>(i)]->Caption();
    // Mnemonic marks are not drawn as characters, so they must not count in the width.
    t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
    int w = std::max(fm.horizontalAdvance(QString::fromStdString(t)) + 12, 24);
    if (i == Index) return Rect(x, 2, x + w, 2 + h);
    x += w;
  }
  return Rect(0, 0, 0, 0);
}

int TPageControl::IndexOfTabAt(int X, int Y) const {
  for (int i = 0; i < PageCount(); ++i) {
    TRect r = TabRect(i);
    if (i == ActivePageIndex()) r = Rect(r.left - 2, 0, r.right + 2, r.bottom + 1);
    if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) return i;
  }
  return -1;
}

void TPageControl::LayoutPages() {
  TRect d = DisplayRect();
  // Hidden sheets are sized too, so each one already fits when it becomes active.
  for (TTabSheet* p : FPages) p->SetBounds(d.left, d.top, d.right - d.left, d.bottom - d.top);
  if (FActivePage) {
    FActivePage->SetVisible(true);
    FActivePage->BringToFront();
  }
}

void TPageControl::BoundsChanged() {
  TCustomControl::BoundsChanged();
  LayoutPages();
}

void TPageControl::FontChanged() {
  TCustomControl::FontChanged();
  // The font sets the tab height, and with it the top of the sheets.
  LayoutPages();
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  int i = IndexOfTabAt(X, Y);
  if (i < 0) return;
  // The focus comes first (OnEnter), then the change.
  if (CanFocus() && !Focused()) SetFocus();
  // A click on the active tab therefore takes the focus but raises no OnChange.
  UserSelect(FPages[static_cast<size_t>(i)]);
}

void TPageControl::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The inherited call may have handled the key and set it to 0, which also ends here.
  if (Key != VK_LEFT && Key != VK_RIGHT && Key != VK_UP && Key != VK_DOWN) return;
  if (FPages.empty()) return;
  // The arrows stop at the first and the last tab.
  int i = ActivePageIndex();
  bool forward = Key == VK_RIGHT || Key == VK_DOWN;
  // With no active page, any arrow picks the first tab. Otherwise the step is clamped, unlike
  // Ctrl+Tab, which wraps.
  int next = i < 0 ? 0 : std::clamp(i + (forward ? 1 : -1), 0, PageCount() - 1);
  // The arrow counts as used even at the last tab, where nothing changes.
  Key = 0;
  UserSelect(FPages[static_cast<size_t>(next)]);
}

void TPageControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Claims the arrows, which dialog navigation would otherwise use to move the focus.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case CM_DIALOGKEY:
      // Ctrl+Tab goes forward and Ctrl+Shift+Tab back, also when the focus is on a control within
      // a sheet. GetKeyState is negative while a key is down; with Alt held the key is left alone.
      if (Message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && FocusInside(this) &&
          !FPages.empty()) {
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
        return;
      }
      break;
    case WM_SETFOCUS:
    // The focus rectangle on the active tab comes and goes with the focus.
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TPageControl::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(FColor);
  c->FillRect(ClientRect());
  int top = TabHeight() + 2;
  // The frame of the pages: raised, open under the active tab.
  TRect body = Rect(0, top, FWidth, FHeight);
  RECT b = body;
  DrawEdge(c->Handle(), &b, EDGE_RAISED, BF_RECT | BF_SOFT);
  c->Font()->Assign(FFont);
  int active = ActivePageIndex();
  auto drawTab = [&](int i) {
    TRect r = TabRect(i);
    bool sel = i == active;
    if (sel) r = Rect(r.left - 2, 0, r.right + 2, r.bottom + 1);
    c->Brush()->SetColor(FColor);
    // The active tab wipes out the frame below it. With a tab height of 18 the frame starts at y
    // 20; the active tab's bottom is 21 and its fill ends at 22, covering both rows of the raised
    // edge, so tab and page look joined.
    c->FillRect(Rect(r.left, r.top, r.right, sel ? r.bottom + 1 : r.bottom));
    Line(c, r.left, r.bottom - (sel ? 0 : 1), r.left, r.top + 2, clBtnHighlight);
    c->SetPixels(r.left + 1, r.top + 1, clBtnHighlight);
    Line(c, r.left + 2, r.top, r.right - 2, r.top, clBtnHighlight);
    Line(c, r.right - 2, r.top + 1, r.right - 2, r.bottom - (sel ? 0 : 1), clBtnShadow);
    c->SetPixels(r.right - 2, r.top + 1, clWindowFrame);
    Line(c, r.right - 1, r.top + 2, r.right - 1, r.bottom - (sel ? 0 : 1), clWindowFrame);
    std::string text = FPages[static_cast<size_t>(i)]->Caption();
    RECT t = Rect(r.left, r.top + (sel ? 1 : 0), r.right, r.bottom - (sel ? 1 : 0));
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(FEnabled ? FFont->Color() : clBtnShadow);
    DrawText(c->Handle(), text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (sel && Focused()) {
      RECT m = t;
      // Measures the caption only, so that the focus rectangle hugs the text rather than the tab.
      DrawText(c->Handle(), text.c_str(), -1, &m, DT_SINGLELINE | DT_CALCRECT);
      int w = m.right - m.left, h = m.bottom - m.top;
      int x = (t.left + t.right - w) / 2, y = (t.top + t.bottom - h) / 2;
      c->Brush()->SetColor(FColor);
      c->DrawFocusRect(Rect(x - 2, y, x + w + 2, y + h));
    }
  };
  for (int i = 0; i < PageCount(); ++i)
    if (i != active) drawTab(i);
  // Drawn last because it overlaps its neighbours by 2 pixels on each side.
  if (active >= 0) drawTab(active);
}

// ---- TUpDown

struct TUpDown::Impl {
  QTimer Repeat;
};

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner), FImpl(new Impl) {
  FWidth = 15;
  FHeight = 25;
  FImpl->Repeat.setSingleShot(false);
  QObject::connect(&FImpl->Repeat, &QTimer::timeout, [this] {
    // The first repeat comes after the 400 ms set in MouseDown, the later ones every 100 ms.
    FImpl->Repeat.setInterval(100);
    if (FPressed >= 0 && FEnabled) Press(static_cast<TUDBtnType>(FPressed));
  });
}

TUpDown::~TUpDown() {
  FImpl->Repeat.stop();
  delete FImpl;
}

void TUpDown::SetMin(int Value) {
  FMin = Value;
  Invalidate();
}

void TUpDown::SetMax(int Value) {
  FMax = Value;
  Invalidate();
}

void TUpDown::SetPosition(int Value) {
  // The limits may stand in either order: with Min 10 and Max 0, a value of 15 becomes 10. Unlike
  // Press, this raises no OnClick.
  FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  ShowPosition();
}

void TUpDown::SetOrientation(TUDOrientation Value) {
  FOrientation = Value;
  Invalidate();
}

void TUpDown::SetAssociate(TWinControl* Value) {
  if (FAssociate == Value) return;
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
  FAssociate = Value;
  if (!Value) return;
  // Asks to be told when the associate is destroyed, so that Notification can clear the pointer.
  Value->FreeNotification(this);
  PlaceBesideAssociate();
  ShowPosition();
}

void TUpDown::PlaceBesideAssociate() {
  if (!FAssociate) return;
  // Left and Top count from the parent, so both controls need the same one.
  if (FAssociate->Parent() != Parent()) SetParent(FAssociate->Parent());
  // The arrows take the right end of the associate's place.
  int w = FWidth;
  // The associate gives up the width the arrows take: at left 10 and 100 wide, with arrows of 15,
  // it becomes 85 wide and the arrows start at 95. Every call narrows it again, so SetAssociate
  // returns early when the associate is unchanged.
  FAssociate->SetWidth(std::max(0, FAssociate->Width() - w));
  SetBounds(FAssociate->Left() + FAssociate->Width(), FAssociate->Top(), w, FAssociate->Height());
}

void TUpDown::ShowPosition() {
  if (FAssociate) FAssociate->SetText(IntToStr(FPosition));
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TUpDown::Press(TUDBtnType Button) {
  int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
  // Min above Max turns the arrows round, as the platform's control does.
  int step = (Button == btNext ? Increment : -Increment) * (FMin > FMax ? -1 : 1);
  // Added up as long so that, where long is wider than int, a position near the int limit does not
  // overflow before it is checked.
  long next = static_cast<long>(FPosition) + step;
  // Passing a limit lands on a limit, and the excess is not carried over. With 0 to 10, position 9
  // and Increment 3, 12 becomes 0 with Wrap and 10 without.
  if (next > hi) next = Wrap ? lo : hi;
  else if (next < lo) next = Wrap ? hi : lo;
  FPosition = static_cast<int>(next);
  ShowPosition();
  // Raised last, so a handler sees the new position and the associate's new text.
  if (OnClick) OnClick(this, Button);
}

// The split must match the halves in Paint: right or upper is btNext. At a height of 25, rows 0 to
// 11 are btNext and the other 13 btPrev.
TUDBtnType TUpDown::ButtonAt(int X, int Y) const {
  if (FOrientation == udHorizontal) return X >= FWidth / 2 ? btNext : btPrev;
  return Y < FHeight / 2 ? btNext : btPrev;
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FEnabled) return;
  FPressed = ButtonAt(X, Y);
  Invalidate();
  // Started before Press, so that if an OnClick handler disables the control, EnabledChanged stops
  // a timer that is already running.
  FImpl->Repeat.start(400);
  Press(static_cast<TUDBtnType>(FPressed));
}

void TUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FPressed >= 0) {
    // -1 means that no arrow is held.
    FPressed = -1;
    FImpl->Repeat.stop();
    Invalidate();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TUpDown::EnabledChanged() {
  TCustomControl::EnabledChanged();
  if (!FEnabled) {
    // A control disabled while an arrow is held must not go on repeating or stay drawn as pressed.
    FPressed = -1;
    FImpl->Repeat.stop();
  }
}

void TUpDown::Paint() {
  TCanvas* c = Canvas();
  bool horz = FOrientation == udHorizontal;
  // Indexed by button value, as is the loop below, which compares FPressed with the index; btPrev
  // and btNext must stay 0 and 1.
  TRect halves[2];
  if (horz) {
    halves[btPrev] = Rect(0, 0, FWidth / 2, FHeight);
    halves[btNext] = Rect(FWidth / 2, 0, FWidth, FHeight);
  } else {
    halves[btNext] = Rect(0, 0, FWidth, FHeight / 2);
    halves[btPrev] = Rect(0, FHeight / 2, FWidth, FHeight);
  }
  for (int b = 0; b < 2; ++b) {
    RECT r = halves[b];
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    bool down = FPressed == b;
    if (down) {
      c->Brush()->SetColor(clBtnShadow);
      c->FrameRect(r);
    } else {
      DrawEdge(c->Handle(), &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    TRect a = halves[b];
    if (down) a = Rect(a.left + 1, a.top + 1, a.right + 1, a.bottom + 1);
    // The direction codes are those of Arrow: 0 up, 1 down, 2 left, 3 right.
    int dir = horz ? (b == btNext ? 3 : 2) : (b == btNext ? 0 : 1);
    if (FEnabled) {
      Arrow(c, a, dir, clBtnText);
    } else {
      // A light copy one pixel down and right, under the shadow-coloured arrow, gives the engraved
      // look of a disabled control.
      Arrow(c, Rect(a.left + 1, a.top + 1, a.right + 1, a.bottom + 1), dir, clBtnHighlight);
      Arrow(c, a, dir, clBtnShadow);
    }
  }
}

// ---- THotKey

THotKey::THotKey(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 121;
  FHeight = 25;
  FColor = clWindow;
  SetTabStop(true);
}

// The low byte is the key and the flags above it are the modifiers. Modifiers without a key keep
// the trailing plus, as in "Ctrl + Shift + ", which Paint shows while they are held; 0 gives
// "None".
std::string THotKey::HotKeyText(TShortCut Value) {
  std::string t;
  if (Value & scCtrl) t += "Ctrl + ";
  if (Value & scShift) t += "Shift + ";
  if (Value & scAlt) t += "Alt + ";
  WORD key = Value & 0xFF;
  if (!key) return t.empty() ? "None" : t;
  // Only the bare key is passed on, so the modifiers are not written twice.
  return t + ShortCutToText(key);
}

TShortCut THotKey::Validated(TShortCut Value) const {
  WORD key = Value & 0xFF;
  if (!key) return 0;
  bool s = Value & scShift, c = Value & scCtrl, a = Value & scAlt;
  // Exactly one kind fits each combination: Ctrl+Shift is hcShiftCtrl, not hcShift and hcCtrl
  // together, so forbidding Shift alone leaves it allowed.
  int kind = !s && !c && !a ? hcNone
             : s && !c && !a ? hcShift
             : !s && c && !a ? hcCtrl
             : !s && !c && a ? hcAlt
             : s && c && !a ? hcShiftCtrl
             : s && !c && a ? hcShiftAlt
             : !s && c && a ? hcCtrlAlt
                            : hcShiftCtrlAlt;
  if (!(FInvalidKeys & kind)) return Value;
  // For a forbidden combination the typed modifiers are replaced, not added to. With hcShift
  // invalid and hkAlt as the modifier, Shift+A becomes Alt+A. The result is not checked against
  // FInvalidKeys again.
  TShortCut v = key;
  if (FModifiers & hkShift) v |= scShift;
  if (FModifiers & hkCtrl) v |= scCtrl;
  if (FModifiers & hkAlt) v |= scAlt;
  return v;
}

// A key set from code stands as it was set; the rules apply to what is typed.
void THotKey::SetHotKey(TShortCut Value) {
  FHotKey = Value;
  // The held modifiers have served their purpose once a key is set.
  FHeld = 0;
  Invalidate();
}

// The stored hot key is not checked again; the new rule counts from the next key typed.
void THotKey::SetInvalidKeys(THKInvalidKeys Value) { FInvalidKeys = Value; }

void THotKey::SetModifiers(THKModifiers Value) { FModifiers = Value; }

void THotKey::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void THotKey::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Tab is left unused so that it can still move the focus.
  if (!Key || Key == VK_TAB) return;
  TShiftState mods = Shift & (ssShift | ssCtrl | ssAlt);
  if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) {
    // A modifier alone changes only the preview, not the stored hot key.
    FHeld = mods;
    Invalidate();
    Key = 0;
    return;
  }
  // These three clear the hot key only when typed bare; Ctrl+Delete is recorded like any other
  // combination.
  if (!mods && (Key == VK_BACK || Key == VK_DELETE || Key == VK_SPACE)) {
    SetHotKey(0);
  } else {
    SetHotKey(Validated(ShortCut(Key, mods)));
  }
  Key = 0;
}

void THotKey::KeyUp(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) {
    FHeld = Shift & (ssShift | ssCtrl | ssAlt);
    Invalidate();
  }
}

void THotKey::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS; return;
    // The characters of the keys it takes are no mnemonics.
    case WM_CHAR:
    case WM_SYSCHAR: return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // A modifier released while another control has the focus sends no KeyUp here, so the
      // preview would otherwise stay.
      FHeld = 0;
      Invalidate();
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void THotKey::Paint() {
  TCanvas* c = Canvas();
  RECT r = ClientRect();
  // BF_ADJUST shrinks r to the inside of the edge, so the fill and the text below keep clear of
  // it.
  DrawEdge(c->Handle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  c->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
  c->FillRect(r);
  std::string text;
  // Held modifiers are previewed only while no key is stored; otherwise the stored combination
  // stays in view.
  if (FHeld && !(FHotKey & 0xFF)) {
    TShortCut held = (FHeld & ssShift ? scShift : 0) | (FHeld & ssCtrl ? scCtrl : 0) | (FHeld & ssAlt ? scAlt : 0);
    text = HotKeyText(held);
  } else {
    text = HotKeyText(FHotKey);
  }
  c->Font()->Assign(FFont);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(FEnabled ? FFont->Color() : clGrayText);
  RECT t = Rect(r.left + 1, r.top, r.right, r.bottom);
  DrawText(c->Handle(), text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (Focused()) {
    // The caret stands after the text.
    RECT m = t;
    // Measured with DT_NOPREFIX as in the drawing above, so that an ampersand counts as a
    // character and the caret lands at the real end of the text.
    DrawText(c->Handle(), text.c_str(), -1, &m, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    int h = m.bottom - m.top;
    int x = t.left + (m.right - m.left);
    int y = (r.top + r.bottom - h) / 2;
    Line(c, x, y, x, y + h, clWindowText);
  }
}
