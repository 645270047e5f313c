// Remnant strips, docking, sliding and auto-hide of launch windows.
#include <exception>

#include "LaunchWindow.h"
#include "TaskMainMenu.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "UniversalDialog.h"
#include "UniversalTimer.h"
#include "WinDesktop.h"

// Keeps a thin strip on the screen edge for each launch window and moves the window between its
// place on screen and a hidden one beyond that edge. Pointer movement or a click on a strip leads
// to ShowLaunchWindow; minimising or the auto-hide timer leads to HideLaunchWindow. Every move
// comes back as a position message, which may snap the window to an edge and then places its strip
// again. The Sliding, AutoSnapToEdge and AutoArrange flags are switched for the length of a step
// so that these reactions don't work against it.
TRemnantHintWindow* RemnantHintWindow = nullptr;
// While this is true PositionRemnant still moves the strips but leaves their visibility alone;
// ShowHeldRemnants ends the hold.
bool HoldRemnants = false;
// HideLaunchWindow gives the foreground back to this window unless told to keep the focus; null
// means there is nothing to give it back to.
HWND PreviousForegroundWindow = 0;

namespace {

constexpr int SnapDistance = 24;
constexpr int RemnantLength = 16;
constexpr int RemnantThickness = 4;
// Interval values of the auto-hide timer: waiting for the pointer, hidden.
constexpr std::uint32_t AutoHideWaiting = 0xFFFFFFFF;
// Also serves as a mark: ArmAutoHide leaves a timer with this interval alone, so a hidden window
// isn't armed again before ShowLaunchWindow resets it.
constexpr std::uint32_t AutoHideDormant = 0;
constexpr std::uint32_t AutoHideArmed = 500;
constexpr std::uint32_t DeferredInterval = 250;

TRect WorkArea() {
  TRect r;
  GetWorkArea(r);
  return r;
}

TForm* OpenSettingsDialog() { return ActiveUniversalDialog(); }

// Restores a flag when it goes, also when what ran meanwhile failed.
class TKeepFlag {
public:
  // The old value is put back rather than a fixed one, so nested uses on the same flag unwind
  // correctly. Only a reference is held, so the flag must outlive this object.
  TKeepFlag(bool& Flag, bool During) : FFlag(Flag), FOld(Flag) { Flag = During; }
  ~TKeepFlag() { FFlag = FOld; }
  TKeepFlag(const TKeepFlag&) = delete;
  TKeepFlag& operator=(const TKeepFlag&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

// ---- TRemnant

TRemnant::TRemnant(const std::string& WindowName) : TFormEx(Application) {
  SetBorderStyle(bsNone);
  SetColor(clRed);
  SetBounds(0, 0, 8, 8);
  SetShowHint(true);
  OnActivate = [this](TObject* Sender) { RemnantActivate(Sender); };
  OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) { RemnantMouseMove(Sender, Shift, X, Y); };
  OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    RemnantMouseUp(Sender, Button, Shift, X, Y);
  };
  Window = new TLaunchWindow(this, WindowName);
}

// The shared hint goes first, because its timer reads the bounds of the strip it points to. The
// window's back pointer is cleared before Release, so that the window no longer refers to a strip
// that is being destroyed.
TRemnant::~TRemnant() {
  if (RemnantHintWindow && RemnantHintWindow->Control == this) HideRemnantHint(RemnantHintWindow);
  if (Window) {
    Window->Remnant = nullptr;
    Window->Release();
    Window = nullptr;
  }
}

void TRemnant::CreateParams(TCreateParams& Params) {
  TFormEx::CreateParams(Params);
  // Set after the inherited call so that it overrides the parent chosen there.
  if (Application && Application->MainForm()) Params.WndParent = Application->MainForm()->Handle();
}

void TRemnant::RemnantActivate(TObject*) {
  // An open settings dialog takes precedence, so activating a strip doesn't raise the launch
  // window over it.
  if (TForm* dialog = OpenSettingsDialog()) dialog->BringToFront();
  else if (Window) Window->BringToFront();
}

void TRemnant::RemnantMouseMove(TObject*, TShiftState, int, int) {
  // A strip without hint text opens its window as soon as the pointer moves over it; one with text
  // shows the hint and waits for a click.
  if (Hint.empty()) {
    ShowFromRemnant(this);
    return;
  }
  // No hint is needed for the window the user is already working in.
  if (Application && Application->Active() && Window && Window->Visible() && Window == CurrentWindow) return;
  if (!RemnantHintWindow) {
    TComponent* owner = Application && Application->MainForm() ? static_cast<TComponent*>(Application->MainForm())
                                                               : static_cast<TComponent*>(Application);
    RemnantHintWindow = new TRemnantHintWindow(owner);
  }
  ShowRemnantHint(RemnantHintWindow, this);
}

void TRemnant::RemnantMouseUp(TObject*, TMouseButton, TShiftState, int, int) { ShowFromRemnant(this); }

void ShowFromRemnant(TRemnant* Remnant) {
  TLaunchWindow* w = Remnant ? Remnant->Window : nullptr;
  if (!w) return;
  // A window that is visible but not in the foreground is still shown again, which brings it
  // forward; only one that is both is left alone.
  if (!w->Visible() || GetForegroundWindow() != w->Handle()) ShowLaunchWindow(w);
}

// ---- The remnant's hint

TRemnantHintWindow::TRemnantHintWindow(TComponent* AOwner) : THintWindowEx(AOwner) {
  Timer = new TUniTimer(this);
  Timer->SetEnabled(false);
  Timer->SetInterval(1000);
  Timer->OnTimer = [this](TObject* Sender) { RemnantHintTick(Sender); };
}

TRemnantHintWindow::~TRemnantHintWindow() {
  if (RemnantHintWindow == this) RemnantHintWindow = nullptr;
}

// Polls the pointer once a second and hides the hint when it is outside the strip. Right and
// bottom are exclusive: a strip from 0 to 4 covers pixels 0 to 3. If the pointer's position can't
// be read, the hint is hidden as well.
void TRemnantHintWindow::RemnantHintTick(TObject*) {
  if (!Control) return;
  POINT p;
  if (GetCursorPos(&p)) {
    TRect r = Control->BoundsRect();
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return;
  }
  HideRemnantHint(this);
}

void ShowRemnantHint(TRemnantHintWindow* HintWindow, TRemnant* Remnant) {
  if (!HintWindow || !Remnant) return;
  std::string text = Remnant->Hint;
  // Mouse moves keep arriving while the pointer is over the strip; without this test each one
  // would activate the hint again.
  if (HintWindow->Control == Remnant) return;
  HintWindow->Control = Remnant;
  if (text.empty()) return;
  HintWindow->Timer->SetEnabled(true);
  THintInfo info;
  info.HintControl = Remnant;
  bool canShow = true;
  HintWindow->ShowHintHandler(text, canShow, info);
  if (Application) HintWindow->SetColor(Application->HintColor);
  HintWindow->ActivateHint(Rect(info.HintPos.x, info.HintPos.y, info.HintPos.x + HintWindow->HintWidth,
                                info.HintPos.y + HintWindow->HintHeight),
                           text);
}

void HideRemnantHint(TRemnantHintWindow* HintWindow) {
  if (!HintWindow) return;
  HintWindow->ReleaseHandle();
  HintWindow->Timer->SetEnabled(false);
  HintWindow->Control = nullptr;
}

// ---- Where the remnant stands

void PositionRemnant(TLaunchWindow* Window) {
  // During a slide the window's coordinates are only passing values, and the strip would follow
  // them. HideLaunchWindow therefore calls this again once the slide is over.
  if (!Window || !Window->Remnant || Window->Sliding) return;
  TRemnant* remnant = Window->Remnant;
  TRemnantPosition pos = Window->RemnantPosition();
  TRect wa = WorkArea();
  int offset = Window->RemnantOffset();
  int x = 0, y = 0, w, h;
  if (Window->IsHorizontal()) {
    w = RemnantLength;
    h = RemnantThickness;
    // The offset moves the strip inwards from either end of the window, and the work area limits
    // both. For a window from 100 to 500 with offset 20 in a wide work area, left is 120 and right
    // is 480 - 16 = 464.
    int left = Max(Window->Left() + offset, wa.left);
    int right = Min(Window->Right() - offset, wa.right) - RemnantLength;
    switch (pos) {
      case rpTopLeft: x = left; break;
      case rpBottomRight: x = right; break;
      // Left plus right is twice the window's centre, so this compares the centre with half of
      // wa.right. With wa.right at 1920, a window from 1200 to 1500 gives 2700 and takes the right
      // end; one from 100 to 500 gives 600 and takes the left.
      case rpAutomatic: x = Window->Left() + Window->Right() > wa.right ? right : left; break;
      default: x = 0; break;
    }
    if (Window->WindowState() == wsMaximized) y = wa.top;
    else if (wa.bottom - Window->Bottom() < Window->Top() - wa.top) y = wa.bottom - RemnantThickness;
    else y = wa.top;
  } else {
    w = RemnantThickness;
    h = RemnantLength;
    int top = Max(Window->Top() + offset, wa.top);
    int bottom = Min(Window->Bottom() - offset, wa.bottom) - RemnantLength;
    switch (pos) {
      case rpTopLeft: y = top; break;
      case rpBottomRight: y = bottom; break;
      case rpAutomatic: y = Window->Top() + Window->Bottom() > wa.bottom ? bottom : top; break;
      default: y = 0; break;
    }
    // The strip goes to the side with the smaller gap; equal gaps choose the left. A window slid
    // out past the right edge has a negative gap there, so its strip stays on that side.
    if (wa.right - Window->Right() < Window->Left() - wa.left) x = wa.right - RemnantThickness;
    else x = wa.left;
  }
  // Placed before it is shown: shown first, the strip would be mapped where it
  // was and then move.
  remnant->SetBounds(x, y, w, h);
  if (!HoldRemnants) remnant->SetVisible(pos != rpOff);
}

void ShowHeldRemnants() {
  // Must be cleared before the loop, as PositionRemnant doesn't change visibility while it is set.
  HoldRemnants = false;
  if (!LaunchWindows) return;
  for (int i = 0; i < LaunchWindows->Count(); ++i)
    if (auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i))) PositionRemnant(w);
}

void TLaunchWindow::SetRemnantPosition(TRemnantPosition Value) {
  // An offset belongs to the end it was set for, so choosing another position starts from zero,
  // while setting the same one again keeps it.
  if (Value != FRemnantPosition) FRemnantOffset = 0;
  FRemnantPosition = Value;
  PositionRemnant(this);
}

void TLaunchWindow::SetRemnantOffset(int Value) {
  int length = IsHorizontal() ? Width() : Height();
  // The limit stops the strip at the middle of the window. For a length of 232 it is 100: the left
  // strip then covers 100 to 116 and the right one 116 to 132.
  FRemnantOffset = Limit(Value, 0, (length - 32) / 2);
  PositionRemnant(this);
}

// ---- Showing and hiding

int DockedEdge(TLaunchWindow* Window) {
  if (!Window || Window->WindowState() != wsNormal) return 0;
  TRect wa = WorkArea();
  if (Window->Width() > Window->Height()) {
    if (Window->Top() <= wa.top) return 1;
    if (Window->Bottom() >= wa.bottom) return 2;
    return 0;
  }
  if (Window->Left() <= wa.left) return 3;
  if (Window->Right() >= wa.right) return 4;
  return 0;
}

void SlideTo(TLaunchWindow* Window, int X, int Y) {
  // Sliding stops PositionRemnant and keeps the file menus hidden on each position message; with
  // snapping left on, CheckSnap could pull the window back to the edge it is leaving.
  TKeepFlag sliding(Window->Sliding, true);
  TKeepFlag snap(Window->AutoSnapToEdge, false);
  SlideWindow(Window->Handle(), X, Y, 0);
}

void ShowLaunchWindow(TLaunchWindow* Window) {
  if (!Window) return;
  bool oneVisible = !Options || Options->data.LW_OneVisibleWindow;
  if (Window->Remnant) Window->Remnant->SetShowHint(!oneVisible);
  {
    TKeepFlag arrange(Window->AutoArrange, false);
    // The others are hidden with KeepFocus set, so that they don't hand the foreground to the
    // previous window while this one is being shown.
    if (oneVisible) HideOtherWindows(Window);
    // A window minimised before it was hidden comes back in its normal state.
    if (Window->WindowState() == wsMinimized) Window->SetWindowState(wsNormal);
    // Shown before the slide, at its place beyond the edge, so that the user sees it move in. The
    // slide's target is flush with the docked edge; an undocked window just appears where it is.
    Window->Show();
    SetForegroundWindow(Window->Handle());
    TRect wa = WorkArea();
    switch (DockedEdge(Window)) {
      case 1: SlideTo(Window, Window->Left(), wa.top); break;
      case 2: SlideTo(Window, Window->Left(), wa.bottom - Window->Height()); break;
      case 3: SlideTo(Window, wa.left, Window->Top()); break;
      case 4: SlideTo(Window, wa.right - Window->Width(), Window->Top()); break;
      default: break;
    }
    Window->ShowFileMenus(true);
    SetFocusSafe(Window);
    Window->ResetAutoHide();
    if (Window->AutoHideTimer) Window->AutoHideTimer->SetEnabled(true);
  }
  // Set last; RemnantMouseMove compares against it to decide whether a hint is needed.
  CurrentWindow = Window;
}

void HideLaunchWindow(TLaunchWindow* Window, bool KeepFocus) {
  // A window that is already hidden is left as it is, so HideOtherWindows can call this for each
  // window without sliding it or touching the foreground again.
  if (!Window || !Window->Visible()) return;
  Window->ShowFileMenus(false);
  TRect wa = WorkArea();
  switch (DockedEdge(Window)) {
    // The target lies just outside the work area: with its top at 0, a window 60 high goes to -60.
    // Its bottom then touches the edge, and DockedEdge still reports the top when it is shown
    // again.
    case 1: SlideTo(Window, Window->Left(), wa.top - Window->Height()); break;
    case 2: SlideTo(Window, Window->Left(), wa.bottom); break;
    case 3: SlideTo(Window, wa.left - Window->Width(), Window->Top()); break;
    case 4: SlideTo(Window, wa.right, Window->Top()); break;
    default: break;
  }
  Window->Hide();
  if (Window->Remnant) Window->Remnant->SetShowHint(true);
  // Called after the slide, since it does nothing while Sliding is set.
  PositionRemnant(Window);
  if (Window->AutoHideTimer) Window->AutoHideTimer->SetInterval(AutoHideDormant);
  // The window that had the foreground may be gone; the desktop then refuses.
  if (!KeepFocus && PreviousForegroundWindow) SetForegroundWindow(PreviousForegroundWindow);
}

void HideOtherWindows(TLaunchWindow* Except) {
  if (!LaunchWindows) return;
  for (int i = 0; i < LaunchWindows->Count(); ++i) {
    auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i));
    if (w && w != Except) HideLaunchWindow(w, true);
  }
}

// ---- Auto-hide

bool TLaunchWindow::AutoHide() const { return AutoHideTimer && AutoHideTimer->Enabled(); }

void TLaunchWindow::SetAutoHide(bool Value) {
  if (Value) {
    try {
      if (!AutoHideTimer) {
        AutoHideTimer = new TUniTimer(this);
        AutoHideTimer->OnTimer = [this](TObject* Sender) { AutoHideTick(Sender); };
      }
      // Also runs for an existing timer, so turning auto-hide on again starts from the waiting
      // state rather than from an interval already armed.
      ResetAutoHide();
      AutoHideTimer->SetEnabled(true);
    } catch (...) {
      // Whatever failed, no half-prepared timer stays behind: the pointer goes back to null, which
      // AutoHide reports as off.
      delete AutoHideTimer;
      AutoHideTimer = nullptr;
      ShowError("Failed to set AutoTimer");
    }
  } else {
    delete AutoHideTimer;
    AutoHideTimer = nullptr;
  }
}

void TLaunchWindow::ResetAutoHide() {
  if (AutoHideTimer) AutoHideTimer->SetInterval(AutoHideWaiting);
}

void TLaunchWindow::ArmAutoHide() {
  // AutoHide comes first because it also rules out a null timer.
  if (AutoHide() && AutoHideTimer->Interval() != AutoHideDormant) AutoHideTimer->SetInterval(AutoHideArmed);
}

void TLaunchWindow::AutoHideTick(TObject*) {
  // A window isn't hidden while one of its file menus or a settings dialog is in use; the timer
  // stays armed and tries again at the next tick.
  if (CountOpenFileMenus() != 0 || OpenSettingsDialog()) return;
  POINT p;
  // Without the pointer's position nothing is known to have left.
  if (!GetCursorPos(&p)) return;
  if (p.x >= Left() && p.x <= Right() && p.y >= Top() && p.y <= Bottom()) return;
  HideLaunchWindow(this, false);
}

// ---- Alignment along an edge

void AlignedRect(TLaunchWindow* Window, TRect& R) {
  TRect wa = WorkArea();
  if (Window->IsHorizontal()) {
    R.left = wa.left;
    R.right = wa.right;
    if (Window->Top() + Window->Bottom() < wa.bottom) {
      R.top = wa.top;
      R.bottom = wa.top + Window->Height();
    } else {
      R.bottom = wa.bottom;
      R.top = wa.bottom - Window->Height();
    }
  } else {
    R.top = wa.top;
    R.bottom = wa.bottom;
    if (Window->Left() + Window->Right() < wa.right) {
      R.left = wa.left;
      R.right = wa.left + Window->Width();
    } else {
      R.right = wa.right;
      R.left = wa.right - Window->Width();
    }
  }
}

bool IsAligned(TLaunchWindow* Window) {
  TRect r;
  AlignedRect(Window, r);
  TRect b = Window->BoundsRect();
  return r.left == b.left && r.top == b.top && r.right == b.right && r.bottom == b.bottom;
}

void TLaunchWindow::AlignToEdge() {
  TRect r;
  AlignedRect(this, r);
  SetBoundsRect(r);
  Aligned = true;
  ArrangeIfResized();
}

// ---- Snapping

void TLaunchWindow::CheckSnap() {
  TRect wa = WorkArea();
  // Top and left count from the screen's origin, bottom and right from the work area.
  bool nearTopOrBottom = Top() < SnapDistance || Top() + Height() + SnapDistance >= wa.bottom;
  // For a vertical window only the sides count; a horizontal one also reacts to top and bottom.
  // Leaving all of these zones cancels a snap still waiting for the button.
  bool nearSide = Left() < SnapDistance || Left() + Width() + SnapDistance >= wa.right;
  if ((IsHorizontal() && nearTopOrBottom) || nearSide) SnapToEdge(true);
  else SetPendingSnap(false);
}

void SnappedPosition(TLaunchWindow* Window, TPoint& P) {
  TRect wa = WorkArea();
  int left = Window->Left(), top = Window->Top(), width = Window->Width(), height = Window->Height();
  P = Point(left, top);
  if (Window->IsHorizontal()) {
    // Across its length the window goes to the nearer edge, however far away that is. Along its
    // length it moves only when an end is within SnapDistance: with the work area starting at 0, a
    // left of 24 becomes 0 while 25 stays unless the right end is close.
    P.y = top + Window->Bottom() < wa.bottom ? wa.top : wa.bottom - height;
    if (left - wa.left <= SnapDistance) P.x = wa.left;
    else if (left + width + SnapDistance >= wa.right) P.x = wa.right - width;
  } else {
    P.x = left + Window->Right() < wa.right ? wa.left : wa.right - width;
    if (top - wa.top <= SnapDistance) P.y = wa.top;
    else if (top + height + SnapDistance >= wa.bottom) P.y = wa.bottom - height;
  }
}

bool IsSnapped(TLaunchWindow* Window) {
  TPoint p;
  SnappedPosition(Window, p);
  return p.x == Window->Left() && p.y == Window->Top();
}

void TLaunchWindow::SnapToEdge(bool Force) {
  if (PendingSnap() && !Force) return;
  // The window is still being dragged: snap once the button is released.
  if (IsKeyDown(VK_LBUTTON)) {
    SetPendingSnap(true);
    return;
  }
  SetPendingSnap(false);
  TPoint p;
  SnappedPosition(this, p);
  // This move causes another position message and another CheckSnap, but the position is then
  // already the snapped one, so the second pass changes nothing and the chain ends.
  SetBounds(p.x, p.y, Width(), Height());
}

// ---- Deferred work

bool TLaunchWindow::PendingSnap() const { return FPendingSnap && DeferredTimer && DeferredTimer->Enabled(); }

bool TLaunchWindow::PendingArrange() const {
  return FPendingArrange && DeferredTimer && DeferredTimer->Enabled();
}

void TLaunchWindow::SetPendingSnap(bool Value) {
  // Compares with PendingSnap, which also needs a running timer, rather than with the bare flag.
  if (Value == PendingSnap()) return;
  FPendingSnap = Value;
  UpdateDeferredTimer();
}

void TLaunchWindow::SetPendingArrange(bool Value) {
  if (Value == PendingArrange()) return;
  FPendingArrange = Value;
  UpdateDeferredTimer();
}

void TLaunchWindow::UpdateDeferredTimer() {
  // One timer serves both kinds of work. It is created on first need and runs until neither flag
  // is set, so clearing one doesn't cancel the other.
  bool pending = FPendingArrange || FPendingSnap;
  if (pending && !DeferredTimer) {
    DeferredTimer = new TUniTimer(this);
    DeferredTimer->SetInterval(DeferredInterval);
    DeferredTimer->OnTimer = [this](TObject* Sender) { DeferredTimerTick(Sender); };
  }
  if (DeferredTimer) DeferredTimer->SetEnabled(pending);
}

void TLaunchWindow::DeferredTimerTick(TObject*) {
  // While the button is held the tick does nothing and the flags stay set, so the next tick looks
  // again.
  if (IsKeyDown(VK_LBUTTON)) return;
  // Has to be forced, because an unforced SnapToEdge returns at once while a snap is pending. It
  // clears the flag itself.
  if (PendingSnap()) SnapToEdge(true);
  if (PendingArrange()) ArrangeControls(true);
}

// ---- Shrink-wrap

void ShrinkWrapSize(TLaunchWindow* Window, TPoint& S) {
  S = Point(0, 0);
  int minLeft = 0, minTop = 0;
  for (int i = 0; i < Window->ControlCount(); ++i) {
    TControl* c = Window->Controls(i);
    // Hidden controls and forms placed inside the window don't count towards the size.
    if (!c->Visible() || (c->IsWindowed() && dynamic_cast<TForm*>(c))) continue;
    S.x = Max(S.x, c->Left() + c->Width());
    S.y = Max(S.y, c->Top() + c->Height());
    minLeft = Min(minLeft, c->Left());
    minTop = Min(minTop, c->Top());
  }
  // The frame, caption and menu bar, and controls scrolled out to the left or top.
  S.x += Window->Width() - Window->ClientWidth() - minLeft;
  S.y += Window->Height() - Window->ClientHeight() - minTop;
}

bool IsShrinkWrapped(TLaunchWindow* Window) {
  TPoint s;
  ShrinkWrapSize(Window, s);
  return Window->Width() == s.x && Window->Height() == s.y;
}

void TLaunchWindow::ShrinkWrap(bool Force) {
  // The stand-in's forms do not scroll, so there is no scroll position to reset.
  TRect wa = WorkArea();
  TPoint s;
  ShrinkWrapSize(this, s);
  int newWidth = Min(s.x, wa.right - wa.left);
  int newHeight = Min(s.y, wa.bottom - wa.top);
  // An aligned window keeps its length along the edge and shrinks only in thickness; Force drops
  // that rule.
  if (Aligned && !Force) {
    if (IsHorizontal()) newWidth = Width();
    else newHeight = Height();
  }
  int newLeft = Left();
  if (newLeft < wa.left) newLeft = wa.left;
  else if (newLeft + Width() > wa.right) newLeft = wa.right - Width();
  int newTop = Top();
  if (newTop < wa.top) newTop = wa.top;
  else if (newTop + Height() > wa.bottom) newTop = wa.bottom - Height();
  SetBounds(newLeft, newTop, newWidth, newHeight);
}

// ---- The window's own handling

void TLaunchWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Moves made by the program must not set off automatic arranging halfway; callers that want it,
  // such as AlignToEdge, ask for it afterwards.
  TKeepFlag arrange(AutoArrange, false);
  TBitmapForm::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLaunchWindow::Dispatch(TMessage& Message) {
  // The order matters: each of these handlers can consume the message, and what follows then never
  // sees it.
  if (TaskMenuBar && TaskMenuBarMessage(this, Message)) return;
  if (CloseMessage(Message)) return;
  if (WindowMessage(Message)) return;
  switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); return;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(Message); return;
    case WM_SIZE: WMSize(Message); return;
    case WM_DROPFILES: WMDropFiles(Message); return;
    case WM_HELP: WMHelp(Message); return;
    case WM_SYSCHAR: WMSysChar(Message); return;
    case WM_TIMECHANGE: WMTimeChange(Message); return;
    case WM_NCMOUSEMOVE: WMNCMouseMove(Message); return;
    case WM_PAINT:
      // The inherited painting runs first, so the band is drawn on top of it.
      TBitmapForm::Dispatch(Message);
      PaintBand(static_cast<HDC>(Message.WParam));
      return;
    default: break;
  }
  TBitmapForm::Dispatch(Message);
}

void TLaunchWindow::WMGetMinMaxInfo(TMessage& Message) {
  // The inherited handling fills the structure first; only the minimum size is then overwritten.
  // With a border width of 4 the least size is 2 * 4 + 20 = 28 each way.
  TBitmapForm::Dispatch(Message);
  auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
  if (info) {
    int least = 2 * BorderWidthOf(BorderStyle()) + 20;
    info->ptMinTrackSize.x = least;
    info->ptMinTrackSize.y = least;
  }
  Message.Result = 0;
}

void TLaunchWindow::WMSize(TMessage& Message) {
  if (Message.WParam == SIZE_MINIMIZED) {
    // Never left minimised: it slides to its remnant.
    HideLaunchWindow(this, false);
    Message.Result = 0;
    return;
  }
  TBitmapForm::Dispatch(Message);
  // A window back at normal size may need its controls arranged again; for the other sizes, such
  // as maximised, only the strip is placed.
  if (Message.WParam == SIZE_RESTORED) ArrangeIfResized();
  else PositionRemnant(this);
}

void TLaunchWindow::WMWindowPosChanged(TMessage& Message) {
  TBitmapForm::Dispatch(Message);
  auto* wp = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
  if (WindowState() == wsMaximized) {
    ShowFileMenus(Visible());
    return;
  }
  // A change that neither moves nor resizes the window, such as one of stacking order, needs no
  // snapping and no new place for the strip.
  if (wp && (wp->flags & SWP_NOSIZE) && (wp->flags & SWP_NOMOVE)) return;
  // Snapping comes before the strip is placed, so that the strip is worked out from the window's
  // final position.
  if (AutoSnapToEdge) CheckSnap();
  PositionRemnant(this);
  ShowFileMenus(Visible() && !Sliding);
}
