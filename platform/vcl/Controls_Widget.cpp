// The widget of a windowed control: Qt's events become the control's messages.
#include <QAbstractEventDispatcher>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Controls.h"
#include "Forms.h"
#include "WinBase.h"
#include "private/Desktop.h"
#include "private/GraphicsQt.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"
#include "private/WinQt.h"

namespace vclpriv {

static QPainter* gPainter = nullptr;
QPainter* ActivePainter() { return gPainter; }

static bool gFocusByActivation = false;
bool FocusByActivation() { return gFocusByActivation; }

// The window our last activation request named, while it waits to appear.
static QPointer<QWidget> gPendingActivation;

void RequestActivation(QWidget* Window, bool ByFocus, bool Taken) {
  if (!Window) return;
  Window = Window->window();
  if (DisabledByModal(Window)) return;
  // Only a window manager activates windows later than asked.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    Window->activateWindow();
    return;
  }
  if (ByFocus && !ActivationPending() && !winpriv::ApplicationInForeground()) return;
  QWindow* w = Window->windowHandle();
  if (Window->isVisible() && w && w->isExposed()) {
    gPendingActivation = nullptr;
    // Only the window that is active now needs no request: by the window
    // manager's word, as Qt hears of a change only later.
    if (Taken || !winpriv::IsActiveWindow(w->winId())) {
      winpriv::NoteActivationAsked(w->winId());
      Window->activateWindow();
    }
    return;
  }
  gPendingActivation = Window;
}

bool ActivationPending() { return gPendingActivation && gPendingActivation->isVisible(); }

// A window of ours has appeared: activated when it is the one asked for last.
static void WindowExposed(QWidget* Window) {
  if (!gPendingActivation || gPendingActivation != Window) return;
  // Hidden again before its turn came: it is not activated.
  if (!Window->isVisible() || !Window->windowHandle() || !Window->windowHandle()->isExposed()) return;
  gPendingActivation = nullptr;
  winpriv::NoteActivationAsked(Window->windowHandle()->winId());
  Window->activateWindow();
}

void InvalidateWindow(HWND Wnd, bool Frame, const QRect* ClientPart) {
  TWinControl* c = FindControl(Wnd);
  if (!c || !c->Widget()) return;
  TPoint o = c->ClientOffset();
  TRect cr = c->ClientRect();
  QRect client(o.x, o.y, cr.right - cr.left, cr.bottom - cr.top);
  if (Frame) {
    QRegion r(c->Widget()->rect());
    c->Widget()->update(r.subtracted(QRegion(client)));
  } else if (ClientPart) {
    c->Widget()->update(ClientPart->translated(o.x, o.y).intersected(client));
  } else {
    c->Widget()->update(client);
  }
}

TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
  TShiftState s = 0;
  if (Mods & Qt::ShiftModifier) s |= ssShift;
  if (Mods & Qt::ControlModifier) s |= ssCtrl;
  if (Mods & Qt::AltModifier) s |= ssAlt;
  if (Buttons & Qt::LeftButton) s |= ssLeft;
  if (Buttons & Qt::RightButton) s |= ssRight;
  if (Buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

int VirtualKeyOf(int K, Qt::KeyboardModifiers Mods) {
  if (Mods & Qt::KeypadModifier) {
    if (K >= Qt::Key_0 && K <= Qt::Key_9) return VK_NUMPAD0 + (K - Qt::Key_0);
    switch (K) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return 'A' + (K - Qt::Key_A);
  if (K >= Qt::Key_0 && K <= Qt::Key_9) return '0' + (K - Qt::Key_0);
  if (K >= Qt::Key_F1 && K <= Qt::Key_F24) return VK_F1 + (K - Qt::Key_F1);
  switch (K) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Space: return VK_SPACE;
    // Shifted digits of the US layout name the digit's key.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
  }
}

}  // namespace vclpriv

namespace {

// How long a differing report waits for the next one.
constexpr int kSettleMs = 150;
// Where the window manager's changes of the active window do not tell: a
// press this soon after the window was activated is the click that did it.
constexpr int kClickActivationMs = 250;

WPARAM MouseKeys(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods) {
  WPARAM w = 0;
  if (Buttons & Qt::LeftButton) w |= MK_LBUTTON;
  if (Buttons & Qt::RightButton) w |= MK_RBUTTON;
  if (Buttons & Qt::MiddleButton) w |= MK_MBUTTON;
  if (Mods & Qt::ShiftModifier) w |= MK_SHIFT;
  if (Mods & Qt::ControlModifier) w |= MK_CONTROL;
  return w;
}

enum { kPress, kRelease, kDouble, kMove };

UINT ClientMessage(Qt::MouseButton B, int Kind) {
  if (Kind == kMove) return WM_MOUSEMOVE;
  int base = B == Qt::RightButton ? WM_RBUTTONDOWN : B == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
  // DOWN, UP, DBLCLK follow each other in Windows' numbering.
  return static_cast<UINT>(base + (Kind == kPress ? 0 : Kind == kRelease ? 1 : 2));
}

UINT NonClientMessage(Qt::MouseButton B, int Kind) {
  if (Kind == kMove) return WM_NCMOUSEMOVE;
  int base = B == Qt::RightButton ? WM_NCRBUTTONDOWN : WM_NCLBUTTONDOWN;
  return static_cast<UINT>(base + (Kind == kPress ? 0 : Kind == kRelease ? 1 : 2));
}

}  // namespace

TWidgetHost::TWidgetHost(TWinControl* Control, QWidget* Parent, Qt::WindowFlags Flags)
    : QWidget(Parent, Flags), FControl(Control) {
  setMouseTracking(true);
  setAttribute(Qt::WA_QuitOnClose, false);
  // Our windows are activated by request only (RequestActivation).
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::ClickFocus);
  FSettle.setSingleShot(true);
  FSettle.setInterval(kSettleMs);
  QObject::connect(&FSettle, &QTimer::timeout, this, [this] {
    Guard([&] {
      QRect r = ReportedGeometry();
      if (FControl) FControl->WidgetMovedOrSized(r.x(), r.y(), r.width(), r.height(), true);
    });
  });
}

TWidgetHost::~TWidgetHost() = default;

void TWidgetHost::setVisible(bool Visible) {
  // Asked before the window goes, while the window manager has not yet moved
  // the focus off it.
  if (!Visible && isWindow() && isVisible() && windowHandle() && windowHandle()->handle())
    winpriv::NoteWindowHiding(windowHandle()->winId());
  QWidget::setVisible(Visible);
}

QRect TWidgetHost::ReportedGeometry() const {
  // The window's platform geometry follows every report, also one that Qt
  // passes on to no widget (a request the window manager refused).
  if (QWindow* w = windowHandle(); w && w->handle()) return w->geometry();
  return geometry();
}

void TWidgetHost::GeometryReported() {
  if (!isWindow()) return;
  Guard([&] {
    QRect r = ReportedGeometry();
    if (FControl) FControl->WidgetMovedOrSized(r.x(), r.y(), r.width(), r.height());
  });
}

void TWidgetHost::SettleLater() { FSettle.start(); }

void TWidgetHost::ChildGone(TControl* C) {
  if (FCapture == C) FCapture = nullptr;
  if (FMouseControl == C) FMouseControl = nullptr;
}

void TWidgetHost::ChildCursorChanged(TControl* C) {
  if (!FControl || !Screen || (C != FMouseControl && C != FCapture)) return;
  TCursor c = C->Cursor() != crDefault ? C->Cursor() : FControl->Cursor();
  setCursor(winpriv::CursorFromHandle(Screen->Cursors(c)));
}

void TWidgetHost::Guard(const std::function<void()>& Fn) {
  ++FInEvent;
  winpriv::Guarded(Fn);
  --FInEvent;
}

void TWidgetHost::Input(TControl* Target, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!FControl || !Target) return;
  MSG m;
  m.hwnd = FControl->Handle();
  m.message = Msg;
  m.wParam = WParam;
  m.lParam = LParam;
  m.time = GetTickCount();
  // Mouse input has noted where it happened; other input carries the last place.
  m.pt = winpriv::LastPointer();
  if (RunMessageHook(m)) return;
  // The hook may have freed the control.
  if (!FControl) return;
  Target->Perform(m.message, m.wParam, m.lParam);
}

void TWidgetHost::SetMouseControl(TControl* C) {
  if (C == FMouseControl) return;
  TControl* old = FMouseControl;
  FMouseControl = C;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (C && FMouseControl == C) C->Perform(CM_MOUSEENTER, 0, 0);
}

void TWidgetHost::Mouse(QMouseEvent* E, int Kind) {
  E->accept();
  Guard([&] {
    if (!FControl) return;
    QPoint pos = E->position().toPoint();
    QPoint g = E->globalPosition().toPoint();
    winpriv::NotePointer(g.x(), g.y());
    Qt::MouseButton button = Kind == kMove ? Qt::NoButton : E->button();
    WPARAM keys = MouseKeys(E->buttons(), E->modifiers());
    const bool allUp = Kind == kRelease && E->buttons() == Qt::NoButton;
    if (vclpriv::DragMouse(Kind == kMove, allUp, g.x(), g.y())) {
      if (allUp) {
        FCapture = nullptr;
        FClientCapture = false;
      }
      return;
    }
    auto* form = dynamic_cast<TForm*>(FControl);
    if (form && isWindow() && (Kind == kPress || Kind == kDouble)) {
      MouseActivation(form, button, g.x(), g.y(), static_cast<std::uint32_t>(E->timestamp()));
      if (!FControl) return;
    }
    // A move or size by the frame takes every mouse event until the button goes up.
    if (form && form->NonClientTracking()) {
      form->NonClientTrack(Kind == kRelease && E->buttons() == Qt::NoButton, g.x(), g.y());
      return;
    }
    // A press in the client area keeps the mouse there until the release,
    // also over the frame.
    if (form && !FCapture && !FClientCapture) {
      LRESULT hit = form->Perform(WM_NCHITTEST, 0, MAKELPARAM(g.x(), g.y()));
      if (hit != HTCLIENT) {
        SetMouseControl(nullptr);
        Input(form, NonClientMessage(button, Kind), static_cast<WPARAM>(hit), MAKELPARAM(g.x(), g.y()));
        return;
      }
    }
    TPoint off = FControl->ClientOffset();
    pos -= QPoint(off.x, off.y);
    const QPoint client = pos;
    // While a press holds the mouse every move and the release go to the
    // control that took it (the window itself for a press on its background),
    // never to the control under the pointer; no other control gets the mouse.
    const bool captured = FCapture || FClientCapture;
    TControl* target = FCapture;
    if (!captured) target = FControl->ControlAtPos(Point(pos.x(), pos.y()), false);
    if (!captured && (Kind == kMove || Kind == kPress)) SetMouseControl(target);
    if (!FControl) return;
    if (!target) target = FControl;
    if (target != FControl) {
      pos -= QPoint(target->Left(), target->Top());
      TCursor c = target->Cursor() != crDefault ? target->Cursor() : FControl->Cursor();
      if (Screen) setCursor(winpriv::CursorFromHandle(Screen->Cursors(c)));
    } else if (Kind == kMove && Screen) {
      setCursor(winpriv::CursorFromHandle(Screen->Cursors(FControl->Cursor())));
    }
    if (Kind == kPress || Kind == kDouble) {
      if (target != FControl) FCapture = target;
      else FClientCapture = true;
    }
    if (allUp) {
      FCapture = nullptr;
      FClientCapture = false;
    }
    Input(target, ClientMessage(button, Kind), keys, MAKELPARAM(pos.x(), pos.y()));
    // Once the mouse is free the control under the pointer has it again.
    if (allUp && captured && FControl && rect().contains(E->position().toPoint()))
      SetMouseControl(FControl->ControlAtPos(Point(client.x(), client.y()), false));
  });
}

void TWidgetHost::MouseActivation(TForm* Form, Qt::MouseButton Button, int X, int Y, std::uint32_t Time) {
  // The press's server time against the window manager's changes of the
  // active window tells whether it found the window inactive, however late it
  // is handled and whatever Qt has heard yet: Qt lets a window go inactive
  // only a while after it lost the focus, so a click back at once finds it
  // still active there.
  const winpriv::ActiveAtPress was = winpriv::WasActiveAt(winId(), Time);
  const bool qtActivated = isActiveWindow() && FActivatedAt.isValid() && !FPressSinceActivation;
  bool inactive = false, justActivated = false;
  if (was == winpriv::ActiveAtPress::Inactive) {
    // The window manager may have activated the window for this very press,
    // and Qt heard of it, before the press itself arrived.
    justActivated = qtActivated;
    inactive = !justActivated;
  } else if (was == winpriv::ActiveAtPress::Unknown) {
    inactive = !isActiveWindow();
    justActivated = qtActivated && FActivatedAt.elapsed() < kClickActivationMs;
  }
  FPressSinceActivation = true;
  if (inactive) {
    LRESULT hit = Form->Perform(WM_NCHITTEST, 0, MAKELPARAM(X, Y));
    UINT msg = hit == HTCLIENT ? ClientMessage(Button, kPress) : NonClientMessage(Button, kPress);
    Form->Perform(WM_MOUSEACTIVATE, Form->Handle(), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
    // As on Windows the click activates the window before the press is
    // handled: the window manager's activation may come only after the click
    // has done its work (given another window the foreground, say).
    if (FControl) Form->Perform(WM_ACTIVATE, WA_CLICKACTIVE, 0);
  } else if (justActivated) {
    // Too late for WM_MOUSEACTIVATE: the foreground is ours already, and the
    // window that had it before is not known here.
    Form->Perform(WM_ACTIVATE, WA_CLICKACTIVE, 0);
  }
}

void TWidgetHost::mousePressEvent(QMouseEvent* E) { Mouse(E, kPress); }
void TWidgetHost::mouseReleaseEvent(QMouseEvent* E) { Mouse(E, kRelease); }
void TWidgetHost::mouseDoubleClickEvent(QMouseEvent* E) { Mouse(E, kDouble); }
void TWidgetHost::mouseMoveEvent(QMouseEvent* E) { Mouse(E, kMove); }

void TWidgetHost::wheelEvent(QWheelEvent* E) {
  E->accept();
  Guard([&] {
    if (!FControl) return;
    QPoint g = E->globalPosition().toPoint();
    winpriv::NotePointer(g.x(), g.y());
    WPARAM keys = MouseKeys(E->buttons(), E->modifiers());
    int delta = E->angleDelta().y();
    Input(FControl, WM_MOUSEWHEEL, MAKELONG(static_cast<WORD>(keys), static_cast<WORD>(static_cast<short>(delta))),
          MAKELPARAM(g.x(), g.y()));
  });
}

void TWidgetHost::enterEvent(QEnterEvent* E) {
  QPoint g = E->globalPosition().toPoint();
  winpriv::NotePointer(g.x(), g.y());
  Guard([&] {
    if (FControl) FControl->Perform(CM_MOUSEENTER, 0, 0);
  });
}

void TWidgetHost::leaveEvent(QEvent*) {
  Guard([&] {
    SetMouseControl(nullptr);
    if (FControl) FControl->Perform(CM_MOUSELEAVE, 0, 0);
  });
}

void TWidgetHost::KeyInput(QKeyEvent* E, bool Press) {
  Guard([&] {
    if (!FControl) return;
    bool alt = E->modifiers() & Qt::AltModifier;
    int vk = vclpriv::VirtualKeyOf(E->key(), E->modifiers());
    if (Press && vclpriv::DragKey(vk)) return;
    if (!Press) {
      LPARAM data = 1 | (1 << 30) | (1u << 31);
      if (vk) Input(FControl, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), data);
      return;
    }
    LPARAM data = 1 | (E->isAutoRepeat() ? (1 << 30) : 0) | (alt ? (1 << 29) : 0);
    if (vk) Input(FControl, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), data);
    QByteArray text = E->text().toUtf8();
    for (char c : text) {
      if (!FControl || c == 0) break;
      Input(FControl, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), data);
    }
  });
}

void TWidgetHost::keyPressEvent(QKeyEvent* E) {
  E->accept();
  KeyInput(E, true);
}

void TWidgetHost::keyReleaseEvent(QKeyEvent* E) {
  E->accept();
  KeyInput(E, false);
}

namespace {
struct ActivationFocus {
  bool Saved;
  explicit ActivationFocus(bool On) : Saved(vclpriv::gFocusByActivation) { vclpriv::gFocusByActivation = On; }
  ~ActivationFocus() { vclpriv::gFocusByActivation = Saved; }
};
}  // namespace

void TWidgetHost::FocusInput(bool In, Qt::FocusReason Reason) {
  // A popup (a menu, a combo box's list) leaves the focus where it was.
  if (Reason == Qt::PopupFocusReason) return;
  ActivationFocus a(Reason == Qt::ActiveWindowFocusReason);
  Guard([&] {
    if (FControl) FControl->Perform(In ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
  });
}

// Qt repaints a widget whole when it gains or loses the focus; a form looks the
// same either way (its caption follows the activation), its controls do not.
void TWidgetHost::focusInEvent(QFocusEvent* E) {
  if (!isWindow()) QWidget::focusInEvent(E);
  FocusInput(true, E->reason());
}

void TWidgetHost::focusOutEvent(QFocusEvent* E) {
  if (!isWindow()) QWidget::focusOutEvent(E);
  FocusInput(false, E->reason());
}

void TWidgetHost::moveEvent(QMoveEvent* E) {
  QWidget::moveEvent(E);
  GeometryReported();
}

void TWidgetHost::resizeEvent(QResizeEvent* E) {
  QWidget::resizeEvent(E);
  GeometryReported();
}

void TWidgetHost::closeEvent(QCloseEvent* E) {
  // The form decides; the window system's close is a system command.
  E->ignore();
  Guard([&] {
    if (FControl) Input(FControl, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
}

void TWidgetHost::contextMenuEvent(QContextMenuEvent* E) {
  E->accept();
  // The mouse's context menu comes from the right button's release; only the
  // keyboard's (menu key, Shift+F10) is taken from Qt.
  if (E->reason() != QContextMenuEvent::Keyboard) return;
  Guard([&] {
    if (FControl) Input(FControl, WM_CONTEXTMENU, FControl->Handle(), MAKELPARAM(-1, -1));
  });
}

void TWidgetHost::changeEvent(QEvent* E) {
  // A control enabled or disabled while hidden has nothing to repaint, nor to
  // tell accessibility (whose first word connects to the session bus): once
  // shown it is read as it is.
  if (E->type() == QEvent::EnabledChange && !isVisible()) return;
  QWidget::changeEvent(E);
}

bool TWidgetHost::event(QEvent* E) {
  // Sent before the window maps.
  if (E->type() == QEvent::Show && isWindow()) {
    FMapPending = true;
    auto* form = dynamic_cast<TForm*>(FControl);
    if (form && form->IsOwnedWindow()) winpriv::MarkOwnedWindow(windowHandle());
    if (QWindow* w = windowHandle(); w && !FWatchingExpose && QGuiApplication::platformName() == QLatin1String("xcb")) {
      FWatchingExpose = true;
      w->installEventFilter(this);
    }
  }
  if (DropHook && (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove || E->type() == QEvent::Drop))
    return DropHook(E);
  if (E->type() == QEvent::WindowActivate || E->type() == QEvent::WindowDeactivate) {
    if (isWindow()) {
      const bool on = E->type() == QEvent::WindowActivate;
      FPressSinceActivation = false;
      if (on) FActivatedAt.start();
      else FActivatedAt.invalidate();
      Guard([&] {
        if (FControl) FControl->Perform(WM_ACTIVATE, on ? WA_ACTIVE : WA_INACTIVE, 0);
      });
    }
  }
  if (E->type() == QEvent::WindowStateChange && isWindow()) {
    const Qt::WindowStates s = windowState();
    const TWindowState state = s & Qt::WindowMinimized ? wsMinimized : s & Qt::WindowMaximized ? wsMaximized : wsNormal;
    Guard([&] {
      if (auto* form = dynamic_cast<TForm*>(FControl)) form->WindowStateReported(state);
    });
  }
  return QWidget::event(E);
}

bool TWidgetHost::PaintWhenMapped() {
  if (!FMapPending || !isWindow() || !isVisible() || (windowState() & Qt::WindowMinimized)) return false;
  QWindow* w = windowHandle();
  // Only X maps a window apart from its show; other platforms (offscreen) may
  // answer the X interface without an xcb connection behind it.
  auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  if (!w || w->isExposed() || !x11 || !x11->connection()) return false;
  // Only the window system's own events run meanwhile (Qt paints the window
  // as it handles its exposure): input, timers, socket notifiers and our
  // posted messages wait. The wake-up bounds a wait that nothing ends.
  constexpr int kLongestWaitMs = 500;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread wake([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::milliseconds(kLongestWaitMs), [&] { return done; }) && dispatcher)
      dispatcher->wakeUp();
  });
  winpriv::HoldPostedMessages(true);
  QPointer<TWidgetHost> self(this);
  QPointer<QWindow> window(w);
  QDeadlineTimer deadline(kLongestWaitMs);
  const QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                               QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents;
  while (self && window && self->isVisible() && !window->isExposed() && !deadline.hasExpired())
    QCoreApplication::processEvents(flags);
  winpriv::HoldPostedMessages(false);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_one();
  wake.join();
  if (!self) return false;
  const bool painted = !FMapPending;
  // Waited for once; a window the window manager keeps off the screen is not.
  FMapPending = false;
  if (!window || !window->isExposed()) return false;
  if (!painted) repaint();
  // On the screen now, not when the loop next flushes Qt's requests.
  xcb_flush(x11->connection());
  return true;
}

bool TWidgetHost::eventFilter(QObject* O, QEvent* E) {
  if (E->type() == QEvent::Expose && O == windowHandle() && windowHandle()->isExposed()) {
    QPointer<TWidgetHost> self(this);
    // After Qt's own handling: the window is on the screen then.
    QTimer::singleShot(0, this, [self] {
      if (self) vclpriv::WindowExposed(self);
    });
  }
  return QWidget::eventFilter(O, E);
}

void TWidgetHost::paintEvent(QPaintEvent* E) {
  FMapPending = false;
  QPainter p(this);
  Guard([&] {
    if (!FControl) return;
    HWND h = FControl->Handle();
    TPoint off = FControl->ClientOffset();
    TRect cr = FControl->ClientRect();
    vclpriv::WindowPaint wp;
    wp.Painter = &p;
    wp.ClientOrigin = QPoint(off.x, off.y);
    wp.ClientRect = QRect(off.x, off.y, std::max(0, int(cr.right - cr.left)), std::max(0, int(cr.bottom - cr.top)));
    wp.Update = E->rect().intersected(wp.ClientRect).translated(-off.x, -off.y);
    QPainter* saved = vclpriv::gPainter;
    vclpriv::gPainter = &p;
    vclpriv::BeginWindowPaint(h, wp);
    struct Restore {
      QPainter* S;
      HWND H;
      ~Restore() {
        vclpriv::gPainter = S;
        vclpriv::EndWindowPaint(H);
      }
    } restore{saved, h};
    // The frame first (forms draw their own), then the client area.
    if (dynamic_cast<TForm*>(FControl) && !QRegion(E->region()).subtracted(QRegion(wp.ClientRect)).isEmpty())
      FControl->Perform(WM_NCPAINT, 1, 0);
    if (FControl && !wp.Update.isEmpty()) {
      HDC dc = vclpriv::ClientDC(h);
      FControl->Perform(WM_ERASEBKGND, dc, 0);
      if (FControl) FControl->Perform(WM_PAINT, dc, 0);
    }
    if (PaintHook) PaintHook(p);
  });
}