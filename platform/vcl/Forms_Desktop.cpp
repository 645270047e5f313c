// Our own windows as the desktop of platform/win sees them: a handle of a form
// or of a windowed control answers GetWindowRect, SetWindowPos, ShowWindow,
// IsIconic, EnableWindow, SetForegroundWindow and the others.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "Forms.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinGdi.h"
#include "private/Desktop.h"
#include "private/FormsDesktop.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"
#include "private/WinQt.h"

namespace {

// The control whose handle that is, when it stands within one of the screen's
// forms (nullptr for any other handle). Looked up by handle: the task bar asks
// for every window each second, and a form may hold a thousand controls.
TWinControl* ControlOf(HWND Wnd) {
  if (!Screen || Wnd == 0) return nullptr;
  TWinControl* c = FindControl(Wnd);
  if (!c) return nullptr;
  TWinControl* top = c;
  while (top->Parent()) top = top->Parent();
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i) == top) return c;
  return nullptr;
}

TForm* FormOf(TWinControl* C) { return dynamic_cast<TForm*>(C); }

// A form's bounds are on the screen; a child's are in its parent's client area.
RECT ScreenRect(TWinControl* C) {
  if (FormOf(C) || !C->Parent()) return C->BoundsRect();
  TPoint o = C->Parent()->ClientToScreen(Point(C->Left(), C->Top()));
  return Rect(o.x, o.y, o.x + C->Width(), o.y + C->Height());
}

bool SetPos(HWND Wnd, HWND After, int X, int Y, int Cx, int Cy, UINT Flags) {
  TWinControl* c = ControlOf(Wnd);
  if (!c) return false;
  if (Flags & SWP_NOMOVE) {
    X = c->Left();
    Y = c->Top();
  }
  if (Flags & SWP_NOSIZE) {
    Cx = c->Width();
    Cy = c->Height();
  }
  c->SetBounds(X, Y, Cx, Cy);
  if (!(Flags & SWP_NOZORDER) && (After == 0 || After == static_cast<HWND>(-1))) c->BringToFront();
  if (Flags & SWP_SHOWWINDOW) c->Show();
  if (Flags & SWP_HIDEWINDOW) c->Hide();
  return true;
}

bool Show(HWND Wnd, int Cmd, bool& WasVisible) {
  TWinControl* c = ControlOf(Wnd);
  if (!c) return false;
  WasVisible = c->Visible();
  TForm* f = FormOf(c);
  if (Cmd == SW_HIDE) {
    c->Hide();
    return true;
  }
  if (f) {
    switch (Cmd) {
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE: f->SetWindowState(wsMinimized); break;
      case SW_SHOWMAXIMIZED: f->SetWindowState(wsMaximized); break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
        f->SetWindowState(wsNormal);
        break;
      default: break;
    }
  }
  c->Show();
  return true;
}

int State(HWND Wnd) {
  TWinControl* c = ControlOf(Wnd);
  if (!c) return 0;
  int s = winpriv::lsKnown;
  if (c->Showing()) s |= winpriv::lsVisible;
  if (c->Enabled()) s |= winpriv::lsEnabled;
  if (TForm* f = FormOf(c)) {
    if (f->WindowState() == wsMinimized) s |= winpriv::lsIconic;
    if (f->WindowState() == wsMaximized) s |= winpriv::lsZoomed;
  }
  return s;
}

bool Enable(HWND Wnd, bool On, bool& WasDisabled) {
  TWinControl* c = ControlOf(Wnd);
  if (!c) return false;
  WasDisabled = !c->Enabled();
  c->SetEnabled(On);
  return true;
}

bool Activate(HWND Wnd) {
  TWinControl* c = ControlOf(Wnd);
  if (!c) return false;
  TForm* f = FormOf(c) ? FormOf(c) : c->ParentForm();
  if (!f || !f->Widget()) return false;
  f->Widget()->raise();
  vclpriv::RequestActivation(f->Widget());
  return true;
}

HWND Active() {
  if (!Screen) return 0;
  // A form hidden since it was active (the application minimised, say) has
  // no longer the foreground.
  if (TForm* f = Screen->ActiveForm(); f && f->Widget() && f->Widget()->isVisible()) return f->Handle();
  QWindow* focus = QGuiApplication::focusWindow();
  if (!focus) return 0;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->Widget() && f->Widget()->isVisible() && f->Widget()->windowHandle() == focus) return f->Handle();
  }
  return 0;
}

HWND OfXWindow(std::uintptr_t XWindow) {
  if (!Screen) return 0;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->Widget() && f->Widget()->isVisible() && f->Widget()->internalWinId() == XWindow) return f->Handle();
  }
  return 0;
}

void InvalidateScreen(const RECT* R) {
  if (!Screen) return;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (!f->Visible()) continue;
    RECT b = f->BoundsRect();
    if (R && (R->right <= b.left || R->left >= b.right || R->bottom <= b.top || R->top >= b.bottom)) continue;
    f->Invalidate();
  }
}

std::vector<HWND> Children(HWND Wnd) {
  std::vector<HWND> v;
  TWinControl* c = ControlOf(Wnd);
  if (!c) return v;
  for (int i = 0; i < c->ControlCount(); ++i)
    if (c->Controls(i)->IsWindowed()) v.push_back(static_cast<TWinControl*>(c->Controls(i))->Handle());
  return v;
}

// ---- Changes of the display

struct TDisplay {
  RECT Screen;
  RECT WorkArea;
  int Bits = 0;
};

bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

TDisplay CurrentDisplay() {
  TDisplay d;
  d.Screen = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SystemParametersInfo(SPI_GETWORKAREA, 0, &d.WorkArea, 0);
  HDC dc = GetDC(0);
  d.Bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(0, dc);
  return d;
}

bool gDisplayKnown = false;
TDisplay gDisplay;
std::vector<QMetaObject::Connection> gScreenConnections;

// One side of a window across a change of the work area from [OldLo, OldHi)
// to [NewLo, NewHi): a window on an edge (or beyond it, slid away) keeps to
// that edge, one on both spans the new width; any other is kept inside.
void KeepToEdges(int& Lo, int& Hi, int OldLo, int OldHi, int NewLo, int NewHi) {
  const bool low = Lo <= OldLo, high = Hi >= OldHi;
  if (low && high) {
    Lo += NewLo - OldLo;
    Hi += NewHi - OldHi;
  } else if (high || low) {
    const int shift = high ? NewHi - OldHi : NewLo - OldLo;
    Lo += shift;
    Hi += shift;
  } else if (Hi > NewHi) {
    const int shift = std::max(NewHi - Hi, NewLo - Lo);
    Lo += shift;
    Hi += shift;
  }
}

void DisplayChanged() {
  if (!Screen) return;
  const TDisplay now = CurrentDisplay();
  if (!gDisplayKnown) {
    gDisplay = now;
    gDisplayKnown = true;
    return;
  }
  const TDisplay was = gDisplay;
  gDisplay = now;
  // Panels that come and go change the work area alone: that is no change of
  // the display, and nobody is moved for it.
  if (now.Screen == was.Screen && now.Bits == was.Bits) return;
  // As Windows does, the system keeps the windows on the display; the forms'
  // own handling of the message comes after.
  std::vector<std::uint64_t> forms;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (!Screen->Forms(i)->Parent()) forms.push_back(Screen->Forms(i)->Serial());
  if (!(now.WorkArea == was.WorkArea)) {
    for (std::uint64_t serial : forms) {
      TForm* f = Screen->FormBySerial(serial);
      if (!f || f->WindowState() != wsNormal) continue;
      RECT b = f->BoundsRect();
      KeepToEdges(b.left, b.right, was.WorkArea.left, was.WorkArea.right, now.WorkArea.left, now.WorkArea.right);
      KeepToEdges(b.top, b.bottom, was.WorkArea.top, was.WorkArea.bottom, now.WorkArea.top, now.WorkArea.bottom);
      if (!(b == f->BoundsRect())) f->SetBounds(b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
  }
  const LPARAM size = MAKELPARAM(now.Screen.right - now.Screen.left, now.Screen.bottom - now.Screen.top);
  for (std::uint64_t serial : forms)
    if (TForm* f = Screen->FormBySerial(serial)) PostMessage(f->Handle(), WM_DISPLAYCHANGE, now.Bits, size);
}

void WatchPrimaryScreen(QGuiApplication* Gui) {
  for (auto& c : gScreenConnections) QObject::disconnect(c);
  gScreenConnections.clear();
  auto changed = [] { winpriv::Guarded(DisplayChanged); };
  gScreenConnections.push_back(QObject::connect(Gui, &QGuiApplication::primaryScreenChanged, Gui, [Gui, changed] {
    WatchPrimaryScreen(Gui);
    changed();
  }));
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    gScreenConnections.push_back(QObject::connect(s, &QScreen::geometryChanged, Gui, changed));
    gScreenConnections.push_back(QObject::connect(s, &QScreen::availableGeometryChanged, Gui, changed));
  }
}

}  // namespace

void InstallFormDesktop() {
  gDisplayKnown = false;
  DisplayChanged();
  SetDisplayChangeHandler(DisplayChanged);
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) WatchPrimaryScreen(gui);
  winpriv::LocalWindowOps ops;
  ops.GetRect = [](HWND Wnd, RECT& R) {
    TWinControl* c = ControlOf(Wnd);
    if (!c) return false;
    R = ScreenRect(c);
    return true;
  };
  ops.SetPos = SetPos;
  ops.Show = Show;
  ops.State = State;
  ops.Enable = Enable;
  ops.Activate = Activate;
  ops.Active = Active;
  ops.OfXWindow = OfXWindow;
  ops.InvalidateScreen = InvalidateScreen;
  ops.Children = Children;
  winpriv::SetLocalWindowOps(std::move(ops));
  // What the window manager made of our windows is what they keep.
  winpriv::WatchOwnWindowGeometry([](std::uintptr_t XWindow) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* host = dynamic_cast<TWidgetHost*>(w); host && host->internalWinId() == XWindow) {
        host->GeometryReported();
        return;
      }
  });
}
