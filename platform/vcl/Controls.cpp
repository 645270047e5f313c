/*
 * Implements the base behaviour of windowless and windowed controls over Qt widgets and a table of
 * window handles: bounds, parenting, inherited font and colour, mouse and keyboard input,
 * painting. Messages enter at WndProc, pass through Dispatch to the virtual event methods, and
 * what is left falls to DefaultHandler. A windowed control gets its widget host in its
 * constructor, but its handle only when Handle is first called. A parent's FControls is the
 * z-order from back to front: painting runs through it forwards, hit tests backwards. Loops that
 * call out to children walk a copy of that list, because handlers may change it.
 */
#include "Controls.h"

#include <algorithm>
#include <map>

#include "Forms.h"
#include "WinHelp.h"
#include "private/GraphicsQt.h"
#include "private/WidgetHost.h"
#include "private/WinQt.h"

namespace {
// A control takes the next number when it is constructed. This tells a new control from a deleted
// one whose address it happens to reuse, which PaintControls depends on.
std::uint64_t gNextSerial = 1;

// The map is built at first use, so it does not depend on the order in which static objects are
// initialised. Handle adds entries and DestroyHandle removes them; the map does not own the
// controls.
std::map<HWND, TWinControl*>& HandleTable() {
  static std::map<HWND, TWinControl*> m;
  return m;
}

// The keys DialogKey may offer to the form for navigation; other keys go straight to the default
// handling.
bool IsDialogKeyCode(WORD Key) {
  switch (Key) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_CANCEL:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
      return true;
    default: return false;
  }
}

// GetKeyState returns a negative value while the key is down, as its high bit is then set.
TShiftState ShiftOfKeys() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// Mouse messages carry Shift, Ctrl and the buttons in WParam but not Alt, so Alt is read from the
// keyboard state.
TShiftState ShiftOfMouse(WPARAM Keys) {
  TShiftState s = 0;
  if (Keys & MK_SHIFT) s |= ssShift;
  if (Keys & MK_CONTROL) s |= ssCtrl;
  if (Keys & MK_LBUTTON) s |= ssLeft;
  if (Keys & MK_RBUTTON) s |= ssRight;
  if (Keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}
}  // namespace

// Returns the character after the first single '&'. A doubled one stands for a plain ampersand and
// is skipped as a pair: "Save && E&xit" gives 'x'. The loop stops before the last character, so a
// trailing '&' or an empty caption gives 0.
char GetMnemonic(const std::string& Caption) {
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return Caption[i + 1];
  }
  return 0;
}

// Compares without regard to case, for ASCII only: 'a' (97) becomes 97 - 32 = 65, 'A'. Characters
// above 0x7F match nothing, nor does a caption without a mnemonic.
bool IsAccel(unsigned Char, const std::string& Caption) {
  char m = GetMnemonic(Caption);
  if (!m || Char == 0 || Char > 0x7F) return false;
  auto up = [](unsigned c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  return up(static_cast<unsigned char>(m)) == up(Char);
}

TWinControl* FindControl(HWND Handle) {
  auto it = HandleTable().find(Handle);
  return it == HandleTable().end() ? nullptr : it->second;
}

HDC TControlCanvas::CreateHandle() {
  // Outside painting the control's window stands for it; drawing there asks
  // for a repaint.
  if (FControl->IsWindowed()) return vclpriv::ClientDC(static_cast<TWinControl*>(FControl)->Handle());
  // A windowless control draws in its parent's window. Without a parent there is no device context
  // to give.
  TWinControl* p = FControl->Parent();
  return p ? vclpriv::ClientDC(p->Handle()) : 0;
}

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(new TFont), FSerial(gNextSerial++) {
  // A font change made by the program ends the link to the parent's font; one made by
  // ParentFontChanged has FFromParent set and keeps it.
  FFont->OnChange = [this](TObject*) {
    if (!FFromParent) FParentFont = false;
    FontChanged();
    Perform(CM_FONTCHANGED, 0, 0);
  };
}

// Derived parts are already destroyed here, so virtual calls reach TControl's own versions. The
// parent's list must lose its pointer to the control before the memory goes.
TControl::~TControl() {
  Destroying();
  vclpriv::DragControlGone(this);
  if (FParent) FParent->RemoveControl(this);
  delete FFont;
}

// RemoveControl clears FParent and InsertControl sets it, so the control is on one parent's list
// at a time.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // Called before and after the fields change, so that both the area left and the area taken are
  // repainted. A control moved from 0 to 50 would otherwise leave its old picture behind.
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  BoundsChanged();
  if (FParent) FParent->ControlsChanged();
}

// Adds up the offsets along the parents. With this version at each level, a control at (5, 5) in a
// panel at (10, 20) in a window at (100, 100) gives (115, 125).
TPoint TControl::ClientOrigin() const {
  if (!FParent) return Point(FLeft, FTop);
  TPoint p = FParent->ClientOrigin();
  return Point(p.x + FLeft, p.y + FTop);
}

TPoint TControl::ClientToScreen(const TPoint& P) const {
  TPoint o = ClientOrigin();
  return Point(P.x + o.x, P.y + o.y);
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
  TPoint o = ClientOrigin();
  return Point(P.x - o.x, P.y - o.y);
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  // The parent is invalidated, not the control: TControl::Invalidate returns early once FVisible
  // is false, and the uncovered area would stay as it was.
  if (FParent) {
    FParent->Invalidate();
    FParent->ControlsChanged();
  }
}

bool TControl::Showing() const {
  if (!FVisible) return false;
  return !FParent || FParent->Showing();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

// FText is not changed here; WMSetText stores it when the message arrives. An override that
// handles WM_SETTEXT therefore sees changes made by the program as well. The pointer is good only
// while Perform runs.
void TControl::SetText(const std::string& Value) {
  if (FText == Value) return;
  // Every change of the text is a WM_SETTEXT, as the platform's controls have it.
  Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

// Runs when the control gets a parent, when the parent's font changes and when ParentFont is
// switched on. FFromParent tells the font's OnChange handler that the new font is inherited.
void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent || FFont->Equals(*FParent->Font())) return;
  FFromParent = true;
  // Clears the flag on leaving, also when a font handler throws. If it stayed set, later changes
  // by the program would no longer turn FParentFont off.
  struct Done {
    bool& F;
    ~Done() { F = false; }
  } done{FFromParent};
  FFont->Assign(FParent->Font());
}

// The colour's counterpart of ParentFontChanged. In a windowed control SetColor leads to
// ColorChanged, which calls this for its children, so one change runs down the tree as far as
// controls still follow their parent.
void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent || FColor == FParent->Color()) return;
  FFromParent = true;
  struct Done {
    bool& F;
    ~Done() { F = false; }
  } done{FFromParent};
  SetColor(FParent->Color());
}

void TControl::SetColor(TColor Value) {
  // Setting the colour the control already has returns before FParentColor is cleared, so it goes
  // on following its parent.
  if (FColor == Value) return;
  if (!FFromParent) FParentColor = false;
  FColor = Value;
  ColorChanged();
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  CursorChanged();
  // A windowless control under the pointer shows its new cursor at once.
  if (!IsWindowed() && FParent && FParent->Widget()) FParent->Widget()->ChildCursorChanged(this);
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  // Cleared even when the value stays the same: an explicit setting ends the link to the parent's,
  // unlike in SetColor.
  ParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

// Both Perform and the window procedure made in Handle come through here, so an override sees a
// message before Dispatch does.
void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMMouseButton(Message, mbLeft, true, false); return;
    case WM_LBUTTONUP: WMMouseButton(Message, mbLeft, false, false); return;
    case WM_LBUTTONDBLCLK: WMMouseButton(Message, mbLeft, true, true); return;
    case WM_RBUTTONDOWN: WMMouseButton(Message, mbRight, true, false); return;
    case WM_RBUTTONUP: WMMouseButton(Message, mbRight, false, false); return;
    case WM_RBUTTONDBLCLK: WMMouseButton(Message, mbRight, true, true); return;
    case WM_MBUTTONDOWN: WMMouseButton(Message, mbMiddle, true, false); return;
    case WM_MBUTTONUP: WMMouseButton(Message, mbMiddle, false, false); return;
    case WM_MOUSEMOVE: WMMouseMove(Message); return;
    case WM_GETTEXT: WMGetText(Message); return;
    case WM_SETTEXT: WMSetText(Message); return;
    default: DefaultHandler(Message); return;
  }
}

void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST: Message.Result = HTCLIENT; return;
    // Dispatch sends WM_RBUTTONUP to WMMouseButton, which calls this handler itself once MouseUp
    // has run.
    case WM_RBUTTONUP: {
      // The context menu comes after the right button is released, as Windows has it.
      TPoint p = ClientToScreen(Point(Message.XPos(), Message.YPos()));
      // A windowless control names its parent as the window. HandleAllocated is asked first so
      // that a context menu does not create a handle.
      TWinControl* w = IsWindowed() ? static_cast<TWinControl*>(this) : FParent;
      Message.Result = Perform(WM_CONTEXTMENU, w && w->HandleAllocated() ? w->Handle() : 0, MAKELPARAM(p.x, p.y));
      return;
    }
    case WM_CONTEXTMENU:
      // Unhandled, it goes up to the parent.
      Message.Result = FParent ? FParent->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam) : 0;
      return;
    // An answer of 0 would refuse the end of the session.
    case WM_QUERYENDSESSION: Message.Result = 1; return;
    default: Message.Result = 0; return;
  }
}

// Goes straight to WndProc and returns when the message is handled. No handle is needed, so it
// works for windowless controls too.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  WndProc(m);
  return m.Result;
}

// A left press sets FClicked; the release then gives Click, before MouseUp, if the pointer is
// still inside the client area. A double click runs DblClick and then MouseDown with ssDouble but
// does not set FClicked, so its release gives no second Click.
void TControl::WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
  TShiftState shift = ShiftOfMouse(Message.WParam);
  int x = Message.XPos(), y = Message.YPos();
  if (Down) {
    if (Double) {
      shift |= ssDouble;
      if (Button == mbLeft) DblClick();
    } else if (Button == mbLeft) {
      FClicked = true;
    }
    MouseDown(Button, shift, x, y);
    return;
  }
  if (Button == mbLeft && FClicked) {
    // Cleared before Click runs, because the handler may start a nested message loop or delete
    // state that a second release would act on again.
    FClicked = false;
    TRect r = ClientRect();
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Click();
  }
  MouseUp(Button, shift, x, y);
  if (Button == mbRight) DefaultHandler(Message);
}

void TControl::WMMouseMove(TMessage& Message) {
  MouseMove(ShiftOfMouse(Message.WParam), Message.XPos(), Message.YPos());
}

// The size in WParam counts the closing zero: "Hello" into a buffer of 4 copies "Hel" and the
// zero, and the result is 3.
void TControl::WMGetText(TMessage& Message) {
  char* buf = reinterpret_cast<char*>(Message.LParam);
  int size = static_cast<int>(Message.WParam);
  if (!buf || size <= 0) {
    Message.Result = 0;
    return;
  }
  int n = std::min(static_cast<int>(FText.size()), size - 1);
  std::copy(FText.begin(), FText.begin() + n, buf);
  buf[n] = '\0';
  Message.Result = n;
}

void TControl::WMSetText(TMessage& Message) {
  const char* t = reinterpret_cast<const char*>(Message.LParam);
  // The text is copied before FText is assigned, and a null pointer counts as an empty text.
  std::string text = t ? t : "";
  Message.Result = 1;
  // Unchanged text still reports success but runs no TextChanged, which also stops a handler that
  // sets the same text again from looping.
  if (text == FText) return;
  FText = text;
  TextChanged();
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// The handlers run from copies: a handler may give the control other ones.
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (TMouseEvent h = OnMouseDown) h(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (TMouseEvent h = OnMouseUp) h(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (TMouseMoveEvent h = OnMouseMove) h(this, Shift, X, Y);
}

void TControl::Invalidate() {
  // Qt drops an update of a hidden widget: the offset is not worked out for it.
  if (!FParent || !FParent->Widget() || !FVisible || !FParent->Widget()->isVisible()) return;
  // Left and Top count from the parent's client area, while Qt's update wants coordinates of the
  // parent's widget; the offset converts between them.
  TPoint o = FParent->ClientOffset();
  FParent->Widget()->update(FLeft + o.x, FTop + o.y, FWidth, FHeight);
}

// Paints at once, where Invalidate only asks Qt for a later update.
void TControl::Repaint() {
  if (!FParent || !FParent->Widget() || !FVisible) return;
  TPoint o = FParent->ClientOffset();
  FParent->Widget()->repaint(FLeft + o.x, FTop + o.y, FWidth, FHeight);
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::BringToFront() {
  if (!FParent) {
    // A window of its own goes above the others.
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget && w->FWidget->isVisible()) w->FWidget->raise();
    return;
  }
  // The end of the list is the front: PaintControls draws it last and ControlAtPos finds it first.
  // A child with a widget is raised as well, so that Qt's stacking agrees with the list.
  auto& v = FParent->FControls;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget) w->FWidget->raise();
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) {
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget && w->FWidget->isVisible()) w->FWidget->lower();
    return;
  }
  // The start of the list is the back, so the control is drawn first and found last.
  auto& v = FParent->FControls;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FWidget) w->FWidget->lower();
  Invalidate();
}

// Climbs to the outermost ancestor, so a form placed inside another yields the outer one. The
// result is nullptr when the topmost control is not a form.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, false) {}

// The widget starts hidden and without a parent; for a child, InsertControl attaches it later. A
// top-level window is frameless, so the window system draws no border for it.
TWinControl::TWinControl(TComponent* AOwner, bool TopLevel) : TControl(AOwner), FTopLevel(TopLevel) {
  FWidget = new TWidgetHost(this, nullptr, TopLevel ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget);
  FWidget->hide();
}

TWinControl::~TWinControl() {
  // Marked first, so that RemoveControl skips ControlsChanged for children deleted below. Their
  // destructors take them off FControls, which is what ends the loop.
  Destroying();
  // Child controls go with their parent, the last first.
  while (!FControls.empty()) delete FControls.back();
  DestroyHandle();
  if (FWidget) {
    TWidgetHost* w = FWidget;
    // The member is cleared before the widget is detached and hidden, so code called back from
    // there finds no widget to use.
    FWidget = nullptr;
    w->Detach();
    w->hide();
    // A handler may delete the control while its widget is still delivering an event. Deleting the
    // widget then would pull it away under Qt's running code, so it is unparented and left to the
    // event loop.
    if (w->InEvent()) {
      w->setParent(nullptr);
      w->deleteLater();
    } else {
      delete w;
    }
  }
}

HWND TWinControl::Handle() {
  if (!FHandle) {
    // The table entry is made as the block is left, after FHandle is set. If creation throws,
    // FHandle is still 0 and nothing is listed.
    struct Listed {
      TWinControl* C;
      ~Listed() {
        if (C->FHandle) HandleTable()[C->FHandle] = C;
      }
    } listed{this};
    // The window procedure captures this, so the handle must be destroyed before the control is;
    // the destructor calls DestroyHandle for that.
    FHandle = CreateWindowHandle(ClassName(), FText, IsTopLevelWindow(),
                                 [this](HWND, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
                                   // The window table taking our own new text back to us.
                                   if (Msg == WM_SETTEXT && FSyncingText) return 1;
                                   TMessage m;
                                   m.Msg = Msg;
                                   m.WParam = WParam;
                                   m.LParam = LParam;
                                   WndProc(m);
                                   return m.Result;
                                 });
  }
  return FHandle;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  HWND h = FHandle;
  // The field and the table entry go before the window does: a message sent during destruction no
  // longer finds the control through FindControl, and a nested call returns at once.
  FHandle = 0;
  HandleTable().erase(h);
  DestroyWindowHandle(h);
}

// Searches from the front, so the topmost match wins. Windowed children are skipped, as their own
// widgets take the mouse. Right and bottom edges are excluded: Left 10 with Width 20 covers 10 to
// 29.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (c->IsWindowed() || !c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    if (Pos.x >= c->Left() && Pos.x < c->Left() + c->Width() && Pos.y >= c->Top() && Pos.y < c->Top() + c->Height())
      return c;
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* C) {
  FControls.push_back(C);
  // FParent must be set before the two inheritance calls, which read the font and colour through
  // it.
  C->FParent = this;
  C->ParentFontChanged();
  C->ParentColorChanged();
  // Most children are graphic controls: a failed dynamic_cast walks the whole hierarchy.
  if (auto* w = C->IsWindowed() ? static_cast<TWinControl*>(C) : nullptr) {
    // A top-level window keeps its separate widget. For others the order matters: Qt hides a
    // widget when its parent changes and places it relative to the new one, so geometry and
    // visibility are applied afterwards.
    if (w->FWidget && !w->FTopLevel) {
      w->FWidget->setParent(FWidget);
      w->ApplyGeometry();
      w->ApplyVisible();
    }
  }
  C->Invalidate();
  ControlsChanged();
}

// Unlinks the control without deleting it. Invalidate has to come first, because it needs FParent
// to find the area to repaint.
void TWinControl::RemoveControl(TControl* C) {
  C->Invalidate();
  if (FWidget) FWidget->ChildGone(C);
  // Forms at each level above are told, not just the nearest, so that they can react to the
  // control's leaving.
  for (TControl* p = this; p; p = p->Parent())
    if (auto* f = dynamic_cast<TForm*>(p)) f->ControlRemoved(C);
  FControls.erase(std::remove(FControls.begin(), FControls.end(), C), FControls.end());
  C->FParent = nullptr;
  if (auto* w = C->IsWindowed() ? static_cast<TWinControl*>(C) : nullptr) {
    if (w->FWidget && !w->FTopLevel) {
      w->FWidget->hide();
      w->FWidget->setParent(nullptr);
    }
  }
  if (!IsDestroying()) ControlsChanged();
}

void TWinControl::SetParent(TWinControl* AParent) { TControl::SetParent(AParent); }

namespace {
// WM_SIZE's kind of change: a maximised form says so.
WPARAM SizeType(TWinControl* C) {
  auto* f = dynamic_cast<TForm*>(C);
  return f && f->WindowState() == wsMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}
}  // namespace

void TWinControl::ApplyGeometry() {
  if (!FWidget) return;
  TPoint o = !FTopLevel && FParent ? FParent->ClientOffset() : Point(0, 0);
  // Qt gets no negative size; FWidth and FHeight keep the value that was set.
  QRect r(FLeft + o.x, FTop + o.y, std::max(FWidth, 0), std::max(FHeight, 0));
  if (!FTopLevel) {
    FWidget->setGeometry(r);
    return;
  }
  // Qt echoes the request at once; that echo is ours, not a report.
  FGeometryPending = true;
  FWidget->setGeometry(r);
  FGeometryPending = false;
  // A window manager answers for a mapped window later, and may answer otherwise.
  if (FWidget->isVisible() && winpriv::WindowManagerAnswers()) FAwaitingWindowManager = true;
}

void TWinControl::ApplyVisible() {
  if (!FWidget) return;
  if (FTopLevel) {
    FWidget->setVisible(FVisible);
  } else if (FWidget->parentWidget()) {
    FWidget->setVisible(FVisible);
  }
}

// Takes geometry reported for the widget. If the program asks for width 300 and then 400, the late
// answer for 300 differs from FWidth and is held back by SettleLater; the answer for 400 matches
// and ends the wait. A differing report with Settled set is accepted as the final bounds.
void TWinControl::WidgetMovedOrSized(int ALeft, int ATop, int AWidth, int AHeight, bool Settled) {
  if (FGeometryPending) return;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) {
    FAwaitingWindowManager = false;
    if (FWidget) FWidget->StopSettling();
    return;
  }
  // No one but us moves a hidden window; what comes now answers requests
  // made before it was hidden.
  if (FWidget && !FWidget->isVisible()) return;
  if (FAwaitingWindowManager && !Settled) {
    // Perhaps the answer to an earlier request, with ours still on its way.
    if (FWidget) FWidget->SettleLater();
    return;
  }
  FAwaitingWindowManager = false;
  AdoptBounds(ALeft, ATop, AWidth, AHeight);
}

// The window system has already made this change, so there is no WM_WINDOWPOSCHANGING through
// which a handler could alter it, unlike in ChangeBounds.
void TWinControl::AdoptBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  WINDOWPOS wp;
  wp.hwnd = FHandle;
  wp.x = ALeft;
  wp.y = ATop;
  wp.cx = AWidth;
  wp.cy = AHeight;
  wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Worked out before the fields are overwritten, since the messages below depend on the
  // difference.
  bool moved = ALeft != FLeft || ATop != FTop;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // Qt's own idea of the widget follows the window system's too.
  if (FWidget && FWidget->geometry() != QRect(ALeft, ATop, AWidth, AHeight)) {
    FGeometryPending = true;
    FWidget->setGeometry(ALeft, ATop, AWidth, AHeight);
    FGeometryPending = false;
  }
  Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (moved) Perform(WM_MOVE, 0, MAKELPARAM(ClientOrigin().x, ClientOrigin().y));
  if (sized) Perform(WM_SIZE, SizeType(this), MAKELPARAM(ClientWidth(), ClientHeight()));
  BoundsChanged();
  if (FParent && !FTopLevel) FParent->ControlsChanged();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) { ChangeBounds(ALeft, ATop, AWidth, AHeight); }

void TWinControl::ChangeBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  WINDOWPOS wp;
  wp.hwnd = FHandle;
  wp.x = ALeft;
  wp.y = ATop;
  wp.cx = AWidth;
  wp.cy = AHeight;
  wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (ALeft == FLeft && ATop == FTop) wp.flags |= SWP_NOMOVE;
  if (AWidth == FWidth && AHeight == FHeight) wp.flags |= SWP_NOSIZE;
  // Handlers get a pointer to wp and may change the bounds or flags before anything is stored.
  Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // A set flag outweighs the coordinates. When only the width goes from 100 to 200, SWP_NOMOVE is
  // set, so an x written by a handler is dropped unless it also clears the flag.
  if (wp.flags & SWP_NOMOVE) {
    wp.x = FLeft;
    wp.y = FTop;
  }
  if (wp.flags & SWP_NOSIZE) {
    wp.cx = FWidth;
    wp.cy = FHeight;
  }
  // Compared again, because a handler may have taken the change back; then nothing is applied or
  // announced.
  bool moved = wp.x != FLeft || wp.y != FTop;
  bool sized = wp.cx != FWidth || wp.cy != FHeight;
  if (!moved && !sized) return;
  FLeft = wp.x;
  FTop = wp.y;
  FWidth = wp.cx;
  FHeight = wp.cy;
  // The widget is moved before the messages go out, so their handlers find it in its new place.
  ApplyGeometry();
  Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (moved) Perform(WM_MOVE, 0, MAKELPARAM(ClientOrigin().x, ClientOrigin().y));
  if (sized) Perform(WM_SIZE, SizeType(this), MAKELPARAM(ClientWidth(), ClientHeight()));
  BoundsChanged();
  if (FParent && !FTopLevel) FParent->ControlsChanged();
}

void TWinControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  TControl::SetVisible(Value);
  // Follows the base call, so the widget is shown or hidden after the hook and CM_VISIBLECHANGED
  // have run.
  ApplyVisible();
}

void TWinControl::SetEnabled(bool Value) {
  if (FWidget) FWidget->setEnabled(Value);
  TControl::SetEnabled(Value);
}

void TWinControl::Invalidate() {
  if (FWidget) FWidget->update();
}

void TWinControl::Repaint() {
  if (!FWidget) return;
  // A window just shown is painted once the window manager has mapped it.
  if (FWidget->PaintWhenMapped()) return;
  FWidget->repaint();
}

bool TWinControl::Focused() const { return FWidget && FWidget->hasFocus(); }

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  // StrongFocus takes the focus by Tab and by click, ClickFocus by click alone, so a control
  // without a tab stop can still be focused with the mouse.
  if (FWidget && !FTopLevel) FWidget->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::SetFocus() {
  if (!FWidget) return;
  // The focus to a control of an inactive window activates that window first.
  vclpriv::RequestActivation(FWidget->window(), true);
  FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::TextChanged() {
  // Without a handle there is nothing to bring up to date: Handle passes FText when it creates the
  // window.
  if (!FHandle) return;
  FSyncingText = true;
  struct Done {
    bool& F;
    ~Done() { F = false; }
  } done{FSyncingText};
  SetWindowText(FHandle, FText.c_str());
}

void TWinControl::CursorChanged() {
  if (FWidget && Screen) FWidget->setCursor(winpriv::CursorFromHandle(Screen->Cursors(FCursor)));
}

void TWinControl::ColorChanged() {
  Invalidate();
  // The copy keeps the loop valid if a child's handler adds or removes controls. Children with a
  // colour of their own ignore the call, as ParentColorChanged tests FParentColor.
  std::vector<TControl*> controls = FControls;
  for (TControl* c : controls) c->ParentColorChanged();
}

void TWinControl::FontChanged() {
  Invalidate();
  std::vector<TControl*> controls = FControls;
  for (TControl* c : controls) c->ParentFontChanged();
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The control's own handlers come first, then the form's navigation, then the default
      // action. A step that uses up the key ends the chain.
      if (DoKeyDown(Message) || DialogKey(Message)) return;
      DefaultHandler(Message);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(Message)) DefaultHandler(Message);
      return;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (DoKeyPress(Message) || DialogChar(Message)) return;
      DefaultHandler(Message);
      return;
    case WM_SETFOCUS: {
      bool activation = vclpriv::FocusByActivation();
      TForm* own = nullptr;
      // Finds the nearest form, which may be the control itself, whereas ParentForm gives the
      // outermost.
      for (TControl* c = this; c && !own; c = c->Parent()) own = dynamic_cast<TForm*>(c);
      // Read before FocusChanged is called, since that call may make this control the active one
      // and hide the difference tested below.
      TWinControl* before = own ? own->ActiveControl() : nullptr;
      if (own) own->FocusChanged(this);
      // A window coming back to the control it had is no move of the focus.
      if ((!activation || before != this) && OnEnter) OnEnter(this);
      return;
    }
    case WM_KILLFOCUS:
      if (!vclpriv::FocusByActivation() && OnExit) OnExit(this);
      return;
    case WM_PAINT: WMPaint(Message); return;
    default: TControl::Dispatch(Message); return;
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      // With clNone the background stays untouched, and the result 0 says that it was not erased.
      if (FColor == clNone) {
        Message.Result = 0;
        return;
      }
      TCanvas c;
      c.SetHandle(static_cast<HDC>(Message.WParam));
      c.Brush()->SetColor(FColor);
      c.FillRect(ClientRect());
      // The canvas only borrows the message's device context and must let go of it before being
      // destroyed.
      c.SetHandle(0);
      Message.Result = 1;
      return;
    }
    case WM_GETDLGCODE: Message.Result = 0; return;
    case CM_DIALOGKEY:
    // Passing these on by default lets a key or mnemonic travel from the form down through nested
    // containers until a control answers.
    case CM_DIALOGCHAR: Broadcast(Message); return;
    case WM_HELP:
      // Unanswered, help goes up to the parent window.
      Message.Result = FParent ? FParent->Perform(WM_HELP, Message.WParam, Message.LParam) : 0;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // F1 asks for help also with Shift or Ctrl held, which the handler may look at.
      if (Message.WParam == VK_F1 && GetKeyState(VK_MENU) >= 0) {
        HELPINFO hi;
        hi.iContextType = HELPINFO_WINDOW;
        hi.hItemHandle = Handle();
        hi.dwContextId = static_cast<DWORD>(HelpContext);
        GetCursorPos(&hi.MousePos);
        Message.Result = Perform(WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        return;
      }
      // VK_F1 + 3 is F4. Arriving as a system key it means Alt+F4, which asks the outermost form
      // to close.
      if (Message.WParam == VK_F1 + 3 && Message.Msg == WM_SYSKEYDOWN) {
        if (TForm* f = ParentForm()) f->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
      }
      TControl::DefaultHandler(Message);
      return;
    default: TControl::DefaultHandler(Message); return;
  }
}

void TWinControl::Broadcast(TMessage& Message) {
  std::vector<TControl*> controls = FControls;
  for (TControl* c : controls) {
    // An earlier child's handler may have removed or deleted this one, so the pointer is looked up
    // in the live list before it is used.
    if (std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;
    c->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

// Asks the control through WM_GETDLGCODE which keys it keeps for itself. A control answering
// DLGC_WANTTAB gets false for Tab, and the key goes on to DefaultHandler; otherwise the form
// decides.
bool TWinControl::DialogKey(TMessage& Message) {
  WORD key = static_cast<WORD>(Message.WParam);
  if (!IsDialogKeyCode(key)) return false;
  LRESULT code = Perform(WM_GETDLGCODE, key, 0);
  if (code & DLGC_WANTALLKEYS) return false;
  if (key == VK_TAB && (code & DLGC_WANTTAB)) return false;
  // The four arrow codes are consecutive (left, up, right, down), so the range covers them all.
  if (key >= VK_LEFT && key <= VK_DOWN && (code & DLGC_WANTARROWS)) return false;
  TForm* form = ParentForm();
  if (!form) return false;
  return form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0;
}

bool TWinControl::DialogChar(TMessage& Message) {
  // Mnemonics: with Alt always; plain letters where the control takes no text.
  if (Message.Msg != WM_SYSCHAR && (Perform(WM_GETDLGCODE, 0, 0) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) return false;
  TForm* form = ParentForm();
  if (!form) return false;
  return form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0;
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::WMPaint(TMessage& Message) {
  // A device context in WParam is used if given; otherwise the window's own is taken.
  HDC dc = Message.WParam ? static_cast<HDC>(Message.WParam) : vclpriv::ClientDC(Handle());
  PaintWindow(dc);
  PaintControls(dc);
  Message.Result = 0;
}

// Draws the windowless children over the parent's surface, back to front. Outside a running paint
// of this window there is no painter, and nothing is drawn.
void TWinControl::PaintControls(HDC) {
  const vclpriv::WindowPaint* wp = FHandle ? vclpriv::WindowPainting(FHandle) : nullptr;
  if (!wp) return;
  QPainter* p = wp->Painter;
  std::vector<TControl*> controls = FControls;
  for (TControl* c : controls) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->Visible() || std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;
    QRect bounds(g->Left(), g->Top(), g->Width(), g->Height());
    if (!bounds.intersects(wp->Update)) continue;
    // The child's device context starts at its top left corner and is limited to its size, so
    // Paint can draw from (0, 0).
    HDC gdc = vclpriv::RegisterPainterDC(p, wp->ClientOrigin + QPoint(g->Left(), g->Top()),
                                         QRect(0, 0, g->Width(), g->Height()));
    // Paint may remove or delete the control. List is the live FControls, not the copy, and the
    // pointer is searched for there before it is followed; the serial number then rules out a new
    // control at the same address. The device context is unregistered in any case.
    struct Unbind {
      TGraphicControl* G;
      HDC Dc;
      std::uint64_t Serial;
      const std::vector<TControl*>& List;
      ~Unbind() {
        if (std::find(List.begin(), List.end(), G) != List.end() && G->Serial() == Serial && G->FCanvas) {
          if (G->KeepsCanvas())
            G->FCanvas->SetHandle(0);
          else
            G->ReleaseCanvas();
        }
        vclpriv::UnregisterPainterDC(Dc);
      }
    } unbind{g, gdc, g->Serial(), FControls};
    g->Canvas()->SetHandle(gdc);
    g->Paint();
  }
}

bool TWinControl::DoKeyDown(TMessage& Message) {
  TForm* form = ParentForm();
  // With KeyPreview the form's handlers see the key first. A key they replace is written back to
  // WParam and reaches the control changed; one set to 0 counts as used and stops here. Testing
  // for this keeps a form from previewing its own keys endlessly.
  if (form && form != this && form->KeyPreview && form->DoKeyDown(Message)) return true;
  WORD key = static_cast<WORD>(Message.WParam);
  KeyDown(key, ShiftOfKeys());
  Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  TForm* form = ParentForm();
  if (form && form != this && form->KeyPreview && form->DoKeyUp(Message)) return true;
  WORD key = static_cast<WORD>(Message.WParam);
  KeyUp(key, ShiftOfKeys());
  Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  TForm* form = ParentForm();
  if (form && form != this && form->KeyPreview && form->DoKeyPress(Message)) return true;
  char c = static_cast<char>(Message.WParam);
  KeyPress(c);
  // The cast through unsigned char keeps characters above 0x7F positive: where char is signed,
  // 0xE9 is -23 and would widen to a huge WPARAM.
  Message.WParam = static_cast<unsigned char>(c);
  return c == 0;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// ---- TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(new TControlCanvas(this)) {}

TCustomControl::TCustomControl(TComponent* AOwner, bool TopLevel)
    : TWinControl(AOwner, TopLevel), FCanvas(new TControlCanvas(this)) {}

TCustomControl::~TCustomControl() { delete FCanvas; }

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->SetHandle(DC);
  // Unbinds the canvas even when Paint throws, so it does not keep a device context that is valid
  // only for this paint.
  struct Unbind {
    TCanvas* C;
    ~Unbind() { C->SetHandle(0); }
  } unbind{FCanvas};
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

TGraphicControl::~TGraphicControl() { delete FCanvas; }

// The canvas is made on first use, so a control that is not drawn costs none. Being const, this
// needs the cast to hand the control to its canvas.
TCanvas* TGraphicControl::Canvas() const {
  if (!FCanvas) {
    FCanvas = new TControlCanvas(const_cast<TGraphicControl*>(this));
    CanvasMade(FCanvas);
  }
  return FCanvas;
}

// Settings made on the canvas go with it, and the next call of Canvas makes a fresh one.
// PaintControls calls this after painting unless KeepsCanvas says otherwise.
void TGraphicControl::ReleaseCanvas() {
  delete FCanvas;
  FCanvas = nullptr;
}
