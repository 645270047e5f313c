// Hint windows and the application's hint handling.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "HintWindow.h"
#include "WinUser.h"
#include "private/HintState.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"

THintWindowClass HintWindowClass = &MakeHintWindow<THintWindow>;

namespace {

// The hint stands this far below the pointer's hot spot, clear of the arrow.
constexpr int kPointerMargin = 20;

// Measures on the canvas's context; a canvas that had none gives it back, so
// that the window's painting binds it afresh.
TRect MeasureText(TCanvas* Canvas, const std::string& Text, TRect R, UINT Format) {
  bool had = Canvas->HandleAllocated();
  DrawText(Canvas->Handle(), Text.c_str(), -1, &R, Format | DT_CALCRECT);
  if (!had) Canvas->SetHandle(0);
  return R;
}

}  // namespace

// ---- THintWindow

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner, true) {
  FVisible = false;
  FColor = clInfoBk;
  Canvas()->Brush()->SetStyle(bsClear);
  TWidgetHost* w = Widget();
  w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setFocusPolicy(Qt::NoFocus);
  // The border around the client area.
  w->PaintHook = [w](QPainter& P) {
    P.save();
    P.resetTransform();
    P.setClipping(false);
    P.setPen(vclpriv::ToQColor(clWindowFrame));
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRect(0, 0, w->width() - 1, w->height() - 1));
    P.restore();
  };
}

THintWindow::~THintWindow() = default;

TPoint THintWindow::ClientOrigin() const { return Point(Left() + 1, Top() + 1); }

TRect THintWindow::ClientRect() const { return Rect(0, 0, std::max(0, Width() - 2), std::max(0, Height() - 2)); }

void THintWindow::ActivateHint(const TRect& Rect, const std::string& Hint) {
  SetCaption(Hint);
  int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  int x = Rect.left, y = Rect.top;
  if (Screen) {
    if (y + h > Screen->Height()) y = Screen->Height() - h;
    if (x + w > Screen->Width()) x = Screen->Width() - w;
  }
  x = std::max(x, 0);
  y = std::max(y, 0);
  SetBounds(x, y, w, h);
  // Shown above the others (the window stays on top) without the focus.
  SetVisible(true);
  Invalidate();
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& Hint) {
  TRect r = MeasureText(Canvas(), Hint, Rect(0, 0, MaxWidth, 0), DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // One pixel of border and two of margin each side; the border above and below.
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::ReleaseHandle() { SetVisible(false); }

void THintWindow::Paint() {
  TRect r = ClientRect();
  r.left += 2;
  Canvas()->Font()->SetColor(clInfoText);
  DrawText(Canvas()->Handle(), Caption().c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// ---- Hint texts

std::string GetShortHint(const std::string& Hint) {
  size_t bar = Hint.find('|');
  return bar == std::string::npos ? Hint : Hint.substr(0, bar);
}

std::string GetLongHint(const std::string& Hint) {
  size_t bar = Hint.find('|');
  return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}

// ---- The application's hint state

namespace {

// Lives with the application (one of its components): the hint window, the
// control whose hint is pending or shown, and the two timers.
class THintState : public TComponent {
public:
  explicit THintState(TApplication* App);
  ~THintState() override;

  void SetControl(TControl* C) {
    if (Control == C) return;
    if (Control) RemoveFreeNotification(Control);
    Control = C;
    if (C) FreeNotification(C);
  }
  void SetWindow(THintWindow* W) {
    Window = W;
    if (W) FreeNotification(W);
  }
  void StopTimers() {
    Pause.stop();
    Hide.stop();
  }

  THintWindow* Window = nullptr;
  TControl* Control = nullptr;
  // A hint has been shown since the pointer came to a control with a hint.
  bool Active = false;
  TRect CursorRect{};  // screen coordinates
  QTimer Pause;
  QTimer Hide;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

THintState* gState = nullptr;

THintState* StateOf(TApplication* App, bool Make) {
  if (!gState && Make && App && App == Application && !App->IsDestroying()) gState = new THintState(App);
  return gState;
}

void PauseExpired();

THintState::THintState(TApplication* App) : TComponent(App) {
  Pause.setSingleShot(true);
  Hide.setSingleShot(true);
  QObject::connect(&Pause, &QTimer::timeout, &Pause, [] { winpriv::Guarded(PauseExpired); });
  QObject::connect(&Hide, &QTimer::timeout, &Hide, [this] {
    winpriv::Guarded([this] {
      Active = false;
      if (Application) Application->HideHint();
    });
  });
}

THintState::~THintState() {
  if (gState == this) gState = nullptr;
}

void THintState::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == Window) Window = nullptr;
  if (AComponent == Control) {
    // The control's hint goes with it.
    Control = nullptr;
    Active = false;
    StopTimers();
    if (Window) Window->ReleaseHandle();
  }
}

// ShowHint here, or the parent's when the control takes its parent's.
bool ShowsHint(const TControl* C) {
  while (C->ParentShowHint && C->Parent()) C = C->Parent();
  return C->ShowHint();
}

// The control whose hint shows for a control under the pointer.
TControl* HintControlOf(TControl* C) {
  while (C && !ShowsHint(C)) C = C->Parent();
  return C;
}

// The control's hint, else its nearest parent's.
std::string HintOf(const TControl* C) {
  for (; C; C = C->Parent())
    if (!C->Hint.empty()) return C->Hint;
  return std::string();
}

TControl* ControlAt(TWinControl* W, const POINT& P, bool Client) {
  if (!W) return nullptr;
  if (!Client) return W;
  TControl* g = W->ControlAtPos(W->ScreenToClient(Point(P.x, P.y)), true);
  return g ? g : W;
}

// Our control under a screen point (nullptr over anything else).
TControl* ControlAtScreen(const POINT& P) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* w = QApplication::widgetAt(P.x, P.y); w; w = w->parentWidget())
    if (auto* host = dynamic_cast<TWidgetHost*>(w); host && host->Control()) return ControlAt(host->Control(), P, true);
  return nullptr;
}

void PauseExpired() {
  THintState* s = gState;
  if (!s || !Application) return;
  s->Pause.stop();
  POINT p;
  if (!GetCursorPos(&p)) return;
  TControl* under = ControlAtScreen(p);
  if (s->Control && under && HintControlOf(under) == s->Control) Application->ActivateHint(Point(p.x, p.y));
  else Application->CancelHint();
}

bool PointIn(const TRect& R, const POINT& P) {
  return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

THintWindow* HintWindowOf(TApplication* App) {
  if (!App->ShowHint()) return nullptr;
  THintState* s = StateOf(App, true);
  if (!s) return nullptr;
  if (!s->Window && HintWindowClass) {
    THintWindow* w = HintWindowClass(App);
    s->SetWindow(w);
    if (w) w->SetColor(App->HintColor);
  }
  return s->Window;
}

}  // namespace

namespace vclpriv {
THintWindow* ApplicationHintWindow() { return gState ? gState->Window : nullptr; }
TControl* ApplicationHintControl() { return gState ? gState->Control : nullptr; }
}  // namespace vclpriv

void TApplication::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  if (Value) {
    HintWindowOf(this);
    return;
  }
  CancelHint();
  if (THintState* s = StateOf(this, false); s && s->Window) {
    THintWindow* w = s->Window;
    s->Window = nullptr;
    delete w;
  }
}

void TApplication::HideHint() {
  THintState* s = StateOf(this, false);
  if (!s) return;
  s->Hide.stop();
  if (s->Window && s->Window->Visible()) s->Window->ReleaseHandle();
}

void TApplication::CancelHint() {
  THintState* s = StateOf(this, false);
  if (!s) return;
  s->StopTimers();
  if (!s->Control) return;
  HideHint();
  s->SetControl(nullptr);
  s->Active = false;
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  THintState* s = StateOf(this, false);
  if (!s || !s->Control) return;
  THintWindow* w = HintWindowOf(this);
  if (!w) return;
  TControl* c = s->Control;
  THintInfo info;
  info.HintControl = c;
  info.HintPos = Point(CursorPos.x, CursorPos.y + kPointerMargin);
  info.HintMaxWidth = Screen ? Screen->Width() : 0;
  info.HintColor = HintColor;
  info.CursorRect = c->ClientRect();
  info.CursorPos = c->ScreenToClient(CursorPos);
  info.HideTimeout = HintHidePause;
  info.HintStr = GetShortHint(HintOf(c));
  bool canShow = true;
  if (OnShowHint) {
    TShowHintEvent handler = OnShowHint;  // the handler may replace itself
    handler(info.HintStr, canShow, info);
  }
  // The handler may have freed the control or the window.
  if (s != gState || s->Control != c || !s->Window) return;
  w = s->Window;
  s->Active = canShow;
  if (!canShow || info.HintStr.empty()) {
    HideHint();
    return;
  }
  TRect r = w->CalcHintRect(info.HintMaxWidth, info.HintStr);
  r = Rect(r.left + info.HintPos.x, r.top + info.HintPos.y, r.right + info.HintPos.x, r.bottom + info.HintPos.y);
  w->SetColor(info.HintColor);
  w->ActivateHint(r, info.HintStr);
  TPoint o = c->ClientOrigin();
  s->CursorRect = Rect(info.CursorRect.left + o.x, info.CursorRect.top + o.y, info.CursorRect.right + o.x,
                       info.CursorRect.bottom + o.y);
  s->Hide.stop();
  if (info.HideTimeout > 0) s->Hide.start(info.HideTimeout);
}

void TApplication::HintMessage(const MSG& Msg, bool Handled) {
  switch (Msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
      bool client = Msg.message == WM_MOUSEMOVE;
      TControl* target = ControlAt(FindControl(Msg.hwnd), Msg.pt, client);
      if (dynamic_cast<THintWindow*>(target)) target = nullptr;
      SetHint(GetLongHint(HintOf(target)));
      // A move that the program took for itself never reached the control.
      if (client && Handled) return;
      if (!client || !FShowHint) {
        CancelHint();
        return;
      }
      TControl* hc = HintControlOf(target);
      if (!hc) {
        CancelHint();
        return;
      }
      THintState* s = StateOf(this, true);
      if (!s || (hc == s->Control && PointIn(s->CursorRect, Msg.pt))) return;
      bool was = s->Active;
      CancelHint();
      s->Active = was;
      s->SetControl(hc);
      s->CursorRect = TRect{};
      s->Pause.start(std::max(0, was ? HintShortPause : HintPause));
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      CancelHint();
      return;
    default: return;
  }
}
