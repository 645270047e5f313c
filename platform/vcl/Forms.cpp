#include "Forms.h"
#include "private/FormsDesktop.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <QFontDatabase>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "WinBase.h"
#include "WinDesktop.h"
#include "WinHelp.h"
#include "private/Desktop.h"
#include "private/GraphicsQt.h"
#include "private/Icons.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"
#include "private/WinQt.h"

HINSTANCE HInstance = 0;
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
QApplication* gOwnedApp = nullptr;
// The code with which the stand-in wakes a modal loop; any other means Qt itself
// ended every loop (its quit), which counts as cancelling.
constexpr int kModalWake = 0x4C4D;

// Fonts are the slowest part of a start: fontconfig reads its whole configuration
// and Qt lists every installed font before the first text can be measured; the
// icon theme's index files come next. A thread reads them once the first window
// is on its way to the screen, while the main thread goes on to its first paint
// and the next forms; whoever needs them first waits for what is left of it.
// Not earlier: beside the application's own start it slowed that start by more
// than the thread saved, even with a heap of its own.
class TStartWarmUp {
 public:
  void Start() {
    if (FState != kWaiting) return;
    winicons::ExpectThemeWarmUp();
    FState = kReady;
    FThread = std::thread([this] { Run(); });
  }
  void Finish() {
    if (!FThread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FState = kCancelled;
    }
    FThread.join();
  }

 private:
  enum { kWaiting, kReady, kCancelled };
  void Run() {
    QFontDatabase::families();
    bool go;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      go = FState == kReady;
    }
    if (go) winicons::WarmUpTheme();
    // Ends it whether it ran or not: a look-up waits for this.
    winicons::EndThemeWarmUp();
    // It allocated from a heap of its own (a thread's first allocation makes
    // one): sharing the main thread's, each allocation of the splash's paint
    // waited for the heap's lock. What it left free there goes back now.
    malloc_trim(0);
  }
  std::thread FThread;
  std::mutex FMutex;
  int FState = kWaiting;
};
TStartWarmUp* gStartWarmUp = nullptr;
bool gFirstWindowShown = false;

// Runs a handler where nothing may leave (destructors).
void Quietly(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (...) {
    if (Application) {
      try {
        Application->HandleException(Application);
      } catch (...) {
      }
    }
  }
}

// A modal form disables the windows that are visible and enabled as it
// begins, and only those: a window shown from within its loop takes input
// and may come in front of it.
struct TTaskWindows {
  QPointer<QWidget> Modal;
  std::vector<QPointer<QWidget>> Disabled;
};
std::vector<TTaskWindows*> gTaskWindows;

bool IsInput(QEvent::Type T) {
  switch (T) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::Wheel: case QEvent::KeyPress: case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: case QEvent::ContextMenu: case QEvent::Enter:
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
    case QEvent::TabletPress: case QEvent::TabletMove: case QEvent::TabletRelease:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

bool IsDisabledWindow(const QWindow* Window) {
  for (const TTaskWindows* t : gTaskWindows)
    for (const QPointer<QWidget>& d : t->Disabled)
      if (d && d->windowHandle() == Window) return true;
  return false;
}

// A disabled window takes no input. Activated by the window manager, it
// hands the activation on to the innermost modal form, which comes forward.
class TDisabledWindowFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* E) override {
    bool input = IsInput(E->type());
    if ((!input && E->type() != QEvent::FocusIn) || gTaskWindows.empty() || !Watched->isWindowType() ||
        !IsDisabledWindow(static_cast<QWindow*>(Watched)))
      return false;
    // The focus reaches a window before the window manager names it active:
    // the modal form is asked back even while that name is still its own.
    if (E->type() == QEvent::FocusIn || E->type() == QEvent::MouseButtonPress) {
      QPointer<QWidget> modal = gTaskWindows.back()->Modal;
      QTimer::singleShot(0, qApp, [modal] {
        if (!modal || !modal->isVisible()) return;
        modal->raise();
        vclpriv::RequestActivation(modal, false, true);
      });
    }
    return input;
  }
};

TTaskWindows* DisableTaskWindows(QWidget* Modal) {
  static QPointer<TDisabledWindowFilter> filter;
  if (!filter && qApp) {
    filter = new TDisabledWindowFilter(qApp);
    qApp->installEventFilter(filter);
  }
  auto* t = new TTaskWindows{Modal, {}};
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == Modal || !w->isVisible() || !w->isEnabled() || vclpriv::DisabledByModal(w)) continue;
    Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    t->Disabled.push_back(w);
  }
  gTaskWindows.push_back(t);
  return t;
}

void EnableTaskWindows(TTaskWindows* T) {
  gTaskWindows.erase(std::remove(gTaskWindows.begin(), gTaskWindows.end(), T), gTaskWindows.end());
  delete T;
}
}  // namespace

bool vclpriv::DisabledByModal(const QWidget* Window) {
  for (TTaskWindows* t : gTaskWindows)
    for (const QPointer<QWidget>& d : t->Disabled)
      if (d == Window) return true;
  return false;
}

// ---- TForm

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner, true) {
  FVisible = false;
  FWidth = 320;
  FHeight = 240;
  FColor = clBtnFace;
  FParentFont = false;
  Canvas()->Font()->Assign(Font());
  ApplyGeometry();
  if (Screen) Screen->FForms.push_back(this);
}

TForm::~TForm() {
  Destroying();
  if (FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(kModalWake);
  if (FCreated && OnDestroy) Quietly([this] { OnDestroy(this); });
  // What the form holds goes while the form is still a form.
  DestroyContents();
  // No message reaches the form once it goes, and the window search stops seeing it.
  DestroyHandle();
  if (Widget()) {
    Widget()->Detach();
    Widget()->hide();
  }
  if (Screen) {
    auto& v = Screen->FForms;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (Screen->FActiveForm == this) Screen->FActiveForm = nullptr;
  }
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
}

void TForm::CreateParams(TCreateParams& Params) { Params.WndParent = 0; }

void TForm::DestroyContents() {
  Destroying();
  while (ControlCount() > 0) delete Controls(ControlCount() - 1);
  DestroyComponents();
}

void TForm::DoCreate() {
  if (FCreated) return;
  FCreated = true;
  AfterConstruction();
  if (OnCreate) OnCreate(this);
}

void TForm::SetVisible(bool Value) {
  if (Value == FVisible) {
    if (Value && Widget()) Widget()->raise();
    return;
  }
  if (Value) {
    DoCreate();
    HandleNeeded();
    if (!FPositioned) {
      FPositioned = true;
      if (FPosition == poScreenCenter && Screen) {
        TRect r = Screen->WorkAreaRect();
        SetBounds(r.left + (r.right - r.left - FWidth) / 2, r.top + (r.bottom - r.top - FHeight) / 2, FWidth, FHeight);
      }
    }
    DoShow();
    FFormState |= fsVisible;
    if (!Parent() && Widget()) {
      TCreateParams params;
      CreateParams(params);
      TWinControl* owner = params.WndParent ? FindControl(params.WndParent) : nullptr;
      TForm* ownerForm = owner ? dynamic_cast<TForm*>(owner) : nullptr;
      Widget()->winId();
      if (QWindow* w = Widget()->windowHandle()) {
        QWindow* o = ownerForm && ownerForm != this && ownerForm->Widget() ? ownerForm->Widget()->windowHandle() : nullptr;
        w->setTransientParent(o);
      }
    }
    // Qt keeps a window's minimised state while it is hidden; a form shown
    // again in its normal state must not come back iconified.
    if (Widget() && FWindowState != wsMinimized && (Widget()->windowState() & Qt::WindowMinimized))
      Widget()->setWindowState(Widget()->windowState() & ~Qt::WindowMinimized);
    // The program's first window goes to the screen before its controls are
    // shown: Qt tells accessibility of each control shown, and its first word
    // to it connects to the session bus, which the window need not wait for.
    // Nothing is painted before the controls are back.
    std::vector<QPointer<QWidget>> showAfterMap;
    if (!gFirstWindowShown && !Parent() && Widget()) {
      gFirstWindowShown = true;
      for (QObject* o : Widget()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) {
          w->hide();
          showAfterMap.emplace_back(w);
        }
    }
    TCustomControl::SetVisible(true);
    for (const QPointer<QWidget>& w : showAfterMap)
      if (w) w->show();
    if (Widget()) {
      if (FWindowState == wsMaximized) Widget()->showMaximized();
      else if (FWindowState == wsMinimized) Widget()->showMinimized();
      // Showing a window makes it the active one, as on Windows.
      if (FWindowState != wsMinimized && !(Application && Application->Minimized()) && !Parent())
        vclpriv::RequestActivation(Widget());
    }
    FocusFirst();
    if (gStartWarmUp && !Parent()) gStartWarmUp->Start();
  } else {
    DoHide();
    FFormState &= ~fsVisible;
    TCustomControl::SetVisible(false);
  }
}

void TForm::TextChanged() {
  TCustomControl::TextChanged();
  if (Widget()) {
    Widget()->setWindowTitle(QString::fromStdString(FText));
    Widget()->update();
  }
}

void TForm::FontChanged() {
  Canvas()->Font()->Assign(Font());
  TCustomControl::FontChanged();
}

void TForm::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  if (AParent) {
    // Inside another control the form is a child window.
    FTopLevel = false;
    TCustomControl::SetParent(AParent);
  } else {
    TCustomControl::SetParent(nullptr);
    FTopLevel = true;
    if (Widget()) {
      Widget()->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
      ApplyGeometry();
      Widget()->setVisible(FVisible);
    }
  }
}

void TForm::SetFocus() {
  if (!Widget()) return;
  if (Parent()) {
    // A form inside another gives the focus on to its active control.
    if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus())
      FActiveControl->SetFocus();
    else
      TCustomControl::SetFocus();
    return;
  }
  vclpriv::RequestActivation(Widget(), true);
  if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
  else Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::SetActiveControl(TWinControl* Value) {
  if (Value == FActiveControl) return;
  FActiveControl = Value;
  if (Value && Showing() && Value->CanFocus()) Value->SetFocus();
}

void TForm::FocusFirst() {
  if (!Widget()) return;
  if (FActiveControl && FActiveControl->CanFocus()) {
    FActiveControl->SetFocus();
    return;
  }
  // The first control in tab order that takes the focus.
  std::function<TWinControl*(TWinControl*)> first = [&](TWinControl* W) -> TWinControl* {
    for (int i = 0; i < W->ControlCount(); ++i) {
      TControl* control = W->Controls(i);
      if (!control || !control->IsWindowed()) continue;
      auto* c = static_cast<TWinControl*>(control);
      if (!c->CanFocus()) continue;
      if (c->TabStop()) return c;
      if (TWinControl* in = first(c)) return in;
    }
    return nullptr;
  };
  if (TWinControl* c = first(this)) c->SetFocus();
  else if (Parent()) TCustomControl::SetFocus();
}

void TForm::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  // Only the caption bar shows whether the form is active: the client area
  // and its controls stay as they are.
  if (Widget()) {
    int caption = ClientOffset().y - MenuBarHeight();
    if (caption > 0) Widget()->update(0, 0, FWidth, caption);
  }
  if (Value) {
    if (Screen && !Parent()) Screen->FActiveForm = this;
    Activate();
  } else {
    Deactivate();
  }
}

void TForm::FocusChanged(TWinControl* Control) {
  if (Control != this) FActiveControl = Control;
  TForm* host = ParentForm();
  if (!host) return;
  if (host != this && Control != this) host->FActiveControl = Control;
  // Forms inside the host are active while the focus is inside them.
  std::vector<std::uint64_t> chain;
  for (TControl* c = Control; c && c != host; c = c->Parent())
    if (auto* f = dynamic_cast<TForm*>(c)) chain.push_back(f->Serial());
  std::vector<std::uint64_t> old = host->FActivePages;
  host->FActivePages = chain;
  for (std::uint64_t s : old)
    if (std::find(chain.begin(), chain.end(), s) == chain.end())
      if (TForm* f = Screen ? Screen->FormBySerial(s) : nullptr) f->SetActive(false);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (TForm* f = Screen ? Screen->FormBySerial(*it) : nullptr) f->SetActive(true);
}

void TForm::ControlRemoved(TControl* Control) {
  for (TControl* c = FActiveControl; c; c = c->Parent())
    if (c == Control) {
      FActiveControl = nullptr;
      return;
    }
}

void TForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  FFormStyle = Value;
  ApplyStyle();
}

void TForm::ApplyStyle() {
  if (!Widget()) return;
  bool top = FFormStyle == fsStayOnTop;
  if (Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top) return;
  bool shown = Widget()->isVisible();
  Widget()->setWindowFlag(Qt::WindowStaysOnTopHint, top);
  if (shown) Widget()->show();
}

void TForm::SetWindowState(TWindowState Value) {
  if (FWindowState == Value) return;
  if (FWindowState == wsNormal) FNormalBounds = BoundsRect();
  const TWindowState old = FWindowState;
  FWindowState = Value;
  if (!Widget() || !FVisible) return;
  if (Value == wsMinimized) {
    // Told first: a form that hides itself for it is not iconified as well,
    // which the window manager could carry out after the window is gone.
    StateSized(old);
    if (FVisible && FWindowState == wsMinimized && Widget()) Widget()->showMinimized();
    return;
  }
  if (Value == wsMaximized) Widget()->showMaximized();
  else Widget()->showNormal();
  StateSized(old);
}

void TForm::StateSized(TWindowState Old) {
  // A minimised window keeps its bounds, so no move or size tells of it.
  if (FWindowState == wsMinimized) Perform(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(ClientWidth(), ClientHeight()));
  else if (Old == wsMinimized && FWindowState == wsNormal)
    Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(ClientWidth(), ClientHeight()));
}

void TForm::WindowStateReported(TWindowState State) {
  if (State == FWindowState) return;
  if (FWindowState == wsNormal) FNormalBounds = BoundsRect();
  const TWindowState old = FWindowState;
  FWindowState = State;
  StateSized(old);
}

void TForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

bool TForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TForm::Close() {
  if (FFormState & fsModal) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

void TForm::Release() {
  if (Application) PostMessage(Application->Handle(), CM_RELEASE, 0, static_cast<LPARAM>(Serial()));
}

void TForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (Value != mrNone && FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(kModalWake);
}

void TForm::CloseModal() {
  // While the session ends nobody is asked.
  if (SessionEnding()) return;
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) FModalResult = mrNone;
  else if (action == caFree) FReleasePending = true;
}

int TForm::ShowModal() {
  if (SessionEnding()) return mrCancel;
  if (FVisible || (FFormState & fsModal)) throw EInvalidOperation("Cannot make a visible window modal");
  FFormState |= fsModal;
  FModalResult = mrNone;
  QEventLoop loop;
  FModalLoop = &loop;
  std::uintptr_t modal = EnterModalLoop([this] {
    if (FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit(kModalWake);
  });
  struct Cleanup {
    TForm* F;
    std::uintptr_t Id;
    TTaskWindows* Disabled = nullptr;
    ~Cleanup() {
      F->FModalLoop = nullptr;
      LeaveModalLoop(Id);
      if (Disabled) EnableTaskWindows(Disabled);
      F->FFormState &= ~fsModal;
    }
  } cleanup{this, modal};
  if (Widget() && !Parent()) cleanup.Disabled = DisableTaskWindows(Widget());
  Show();
  // An owned modal form (a box) stays above its owner, as the platform kept it.
  if (!Parent() && Widget() && Widget()->windowHandle()) {
    TCreateParams params;
    CreateParams(params);
    if (params.WndParent) {
      auto* owner = dynamic_cast<TForm*>(FindControl(params.WndParent));
      QWindow* o = owner && owner != this && owner->Widget() && owner->Visible() ? owner->Widget()->windowHandle() : nullptr;
      winpriv::KeepAboveOwner(Widget()->windowHandle(), o);
    }
  }
  for (;;) {
    // Only the end of the session cancels a modal form: after a close by the
    // user the boxes of the shut-down still wait for their answer.
    if (SessionEnding()) {
      FModalResult = mrCancel;
      break;
    }
    if (FModalResult != mrNone) {
      CloseModal();
      if (FModalResult != mrNone) break;
    }
    if (loop.exec() != kModalWake) {
      FModalResult = mrCancel;
      break;
    }
  }
  // The windows it disabled take input again before it goes, so that one of
  // them can take the activation it leaves.
  if (cleanup.Disabled) EnableTaskWindows(cleanup.Disabled);
  cleanup.Disabled = nullptr;
  Hide();
  if (FReleasePending) {
    FReleasePending = false;
    Release();
  }
  return FModalResult;
}

void TForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TForm::WMClose(TMessage&) { Close(); }

void TForm::WMActivate(TMessage& Message) { SetActive(LOWORD(Message.WParam) != WA_INACTIVE); }

void TForm::WMSysCommand(TMessage& Message) {
  switch (Message.WParam & 0xFFF0) {
    case SC_CLOSE: Perform(WM_CLOSE, 0, 0); return;
    case SC_MINIMIZE:
      if (Application && Application->MainForm() == this) Application->Minimize();
      else SetWindowState(wsMinimized);
      return;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
    case SC_RESTORE: SetWindowState(wsNormal); return;
    default: DefaultHandler(Message); return;
  }
}

void TForm::WMQueryEndSession(TMessage& Message) { Message.Result = CloseQuery() ? 1 : 0; }

void TForm::WMNCHitTest(TMessage& Message) { Message.Result = NonClientHitTest(Message.XPos(), Message.YPos()); }

void TForm::WMHelp(TMessage& Message) {
  auto* info = reinterpret_cast<const HELPINFO*>(Message.LParam);
  Message.Result = 1;
  if (!info || info->iContextType != HELPINFO_WINDOW) return;
  TControl* c = FindControl(static_cast<HWND>(info->hItemHandle));
  while (c && c->HelpContext == 0) c = c->Parent();
  if (!c || !Application) return;
  if (FBorderIcons & biHelp) Application->HelpCommand(HELP_CONTEXTPOPUP, c->HelpContext);
  else Application->HelpContext(c->HelpContext);
}

void TForm::CMDialogKey(TMessage& Message) {
  if (Message.WParam == VK_TAB && !Parent() && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
    if (Widget()) Widget()->MoveFocus(GetKeyState(VK_SHIFT) >= 0);
    Message.Result = 1;
    return;
  }
  // Enter and Escape go first to the forms inside this one that hold the
  // focus, the innermost first: their default and cancel buttons come before
  // the ones around them.
  if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && !Parent() && Screen) {
    std::vector<std::uint64_t> chain = FActivePages;
    for (std::uint64_t s : chain) {
      TForm* f = Screen->FormBySerial(s);
      if (!f || f == this || !f->Showing()) continue;
      f->Broadcast(Message);
      if (Message.Result) return;
    }
  }
  Broadcast(Message);
}

void TForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE: WMClose(Message); return;
    case WM_ACTIVATE: WMActivate(Message); return;
    case WM_SYSCOMMAND: WMSysCommand(Message); return;
    case WM_QUERYENDSESSION: WMQueryEndSession(Message); return;
    case WM_NCHITTEST: WMNCHitTest(Message); return;
    case WM_HELP: WMHelp(Message); return;
    case CM_DIALOGKEY: CMDialogKey(Message); return;
    default: TCustomControl::Dispatch(Message); return;
  }
}

void TForm::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCPAINT: PaintFrame(); return;
    case WM_NCLBUTTONDOWN: NonClientButton(Message, false); return;
    case WM_NCLBUTTONDBLCLK: NonClientButton(Message, true); return;
    default: TCustomControl::DefaultHandler(Message); return;
  }
}

// ---- TApplication

static QMetaObject::Connection gActivateAppConnection;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  std::string exe = ExeName();
  FTitle = ChangeFileExt(ExtractFileName(exe), "");
  FHandle = CreateWindowHandle("TApplication", FTitle, false,
                               [this](HWND, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
                                 TMessage m;
                                 m.Msg = Msg;
                                 m.WParam = WParam;
                                 m.LParam = LParam;
                                 WndProc(m);
                                 return m.Result;
                               });
  SetMessageHook([this](MSG& Msg) {
    bool handled = false;
    if (OnMessage) OnMessage(Msg, handled);
    HintMessage(Msg, handled);
    return handled;
  });
  SetSessionEndHandler([this] { SessionEnd(); });
  SetSessionQueryHandler([this] { return SessionQuery(); });
  // The application's activation, as Windows tells every top-level window of a
  // program that comes to the foreground or leaves it.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    gActivateAppConnection = QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui,
                                              [this](Qt::ApplicationState State) { AppActivated(State == Qt::ApplicationActive); });
  }
}

void TApplication::AppActivated(bool Active) {
  if (Active == FAppActive) return;
  FAppActive = Active;
  try {
    if (Active && OnActivate) OnActivate(this);
    if (!Active && OnDeactivate) OnDeactivate(this);
    if (!Screen) return;
    std::vector<HWND> forms;
    for (int i = 0; i < Screen->FormCount(); ++i) forms.push_back(Screen->Forms(i)->Handle());
    for (HWND h : forms)
      if (IsWindow(h)) SendMessage(h, WM_ACTIVATEAPP, Active ? 1 : 0, 0);
  } catch (...) {
    HandleException(this);
  }
}

TApplication::~TApplication() {
  QObject::disconnect(gActivateAppConnection);
  Destroying();
  // The forms and the rest go while the application is still whole.
  DestroyComponents();
  SetMessageHook(nullptr);
  SetSessionEndHandler(nullptr);
  SetSessionQueryHandler(nullptr);
  DestroyWindowHandle(FHandle);
  FHandle = 0;
  winpriv::DiscardQuitMessage();
}

std::string TApplication::ExeName() const {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileName(0, buf, sizeof buf);
  if (n > 0 && n < sizeof buf) return std::string(buf, n);
  return ParamStr(0);
}

void TApplication::SetTitle(const std::string& Value) {
  if (FTitle == Value) return;
  FTitle = Value;
  if (FHandle) SetWindowText(FHandle, Value.c_str());
}

void TApplication::SetIcon(HICON Value) {
  FIcon = Value;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::setWindowIcon(winpriv::IconFromHandle(Value));
}

void TApplication::SetHint(const std::string& Value) {
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

void TApplication::FormCreated(TForm* Form) {
  Form->DoCreate();
  Form->HandleNeeded();
  if (!FMainForm) FMainForm = Form;
}

void TApplication::Run() {
  if (FTerminated) return;
  FRunning = true;
  if (FMainForm && ShowMainForm) {
    if (FMainForm->WindowState() == wsMinimized) {
      Minimize();
    } else {
      // Brought to the front as the platform's z-order call did, which also
      // activated it: a main form shown before the other windows has the keyboard.
      const bool wasVisible = FMainForm->Visible();
      FMainForm->Show();
      if (wasVisible && FMainForm->Widget() && !FMainForm->Parent()) vclpriv::RequestActivation(FMainForm->Widget());
    }
  }
  RunMessageLoop();
  // A quit from anywhere ends the application, as WM_QUIT does.
  FTerminated = true;
  FRunning = false;
}

void TApplication::Terminate() {
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() { PumpMessages(); }

void TApplication::HandleMessage() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr p = std::current_exception();
  if (!p) return;
  try {
    std::rethrow_exception(p);
  } catch (Exception& E) {
    if (IsExactlyAbort(E)) return;
    if (OnException) OnException(Sender, E);
    else ShowException(E);
  } catch (std::exception& e) {
    Exception E(e.what());
    if (OnException) OnException(Sender, E);
    else ShowException(E);
  } catch (...) {
    Exception E("Unknown exception");
    if (OnException) OnException(Sender, E);
    else ShowException(E);
  }
}

void TApplication::ShowException(Exception& E) {
  std::string msg = E.Message();
  if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
  ::MessageBox(FHandle, msg.c_str(), FTitle.c_str(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const char* Text, const char* Caption, UINT Flags) {
  return ::MessageBox(FHandle, Text, Caption ? Caption : FTitle.c_str(), Flags);
}

bool TApplication::Active() const {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  // A window of ours about to be activated makes the application the active
  // one already, as the platform's synchronous activation did.
  return QGuiApplication::applicationState() == Qt::ApplicationActive || QGuiApplication::focusWindow() != nullptr ||
         vclpriv::ActivationPending();
}

bool TApplication::HelpCommand(UINT Command, std::intptr_t Data) {
  if (HelpFile.empty()) return false;
  return WinHelp(FHandle, HelpFile.c_str(), Command, static_cast<std::uintptr_t>(Data)) != 0;
}

bool TApplication::HelpContext(int Context) { return HelpCommand(HELP_CONTEXT, Context); }

bool TApplication::HelpJump(const std::string& JumpID) {
  std::string macro = "JumpID(\"\",\"" + JumpID + "\")";
  return HelpCommand(HELP_COMMAND, reinterpret_cast<std::intptr_t>(macro.c_str()));
}

void TApplication::Minimize() {
  if (FMinimized) return;
  FMinimized = true;
  FMinimizedForms.clear();
  if (Screen) {
    std::vector<TForm*> forms = Screen->FForms;
    for (TForm* f : forms)
      if (f->Visible()) FMinimizedForms.push_back(f->Serial());
    for (std::uint64_t s : FMinimizedForms)
      if (TForm* f = Screen->FormBySerial(s)) f->Widget()->hide();
  }
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (!FMinimized) return;
  FMinimized = false;
  if (Screen)
    for (std::uint64_t s : FMinimizedForms)
      if (TForm* f = Screen->FormBySerial(s); f && f->Visible()) f->Widget()->show();
  FMinimizedForms.clear();
  if (OnRestore) OnRestore(this);
}

void TApplication::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_RELEASE: {
      TForm* f = Screen ? Screen->FormBySerial(static_cast<std::uint64_t>(Message.LParam)) : nullptr;
      if (!f) return;
      // A form in its own modal loop goes when the loop has ended.
      if (f->FFormState & fsModal) {
        f->FReleasePending = true;
        return;
      }
      delete f;
      return;
    }
    case WM_SYSCOMMAND:
      if ((Message.WParam & 0xFFF0) == SC_MINIMIZE) Minimize();
      else if ((Message.WParam & 0xFFF0) == SC_RESTORE) Restore();
      return;
    case WM_QUERYENDSESSION: Message.Result = 1; return;
    default: Message.Result = 0; return;
  }
}

void TApplication::SessionEnd() {
  std::vector<std::uint64_t> serials;
  if (Screen)
    for (TForm* f : Screen->FForms) serials.push_back(f->Serial());
  for (std::uint64_t s : serials) {
    TForm* f = Screen ? Screen->FormBySerial(s) : nullptr;
    if (!f) continue;
    // One form's failure does not keep the others from hearing of the end.
    winpriv::Guarded([f] { SendMessage(f->Handle(), WM_ENDSESSION, 1, 0); });
  }
  Terminate();
}

bool TApplication::SessionQuery() {
  std::vector<std::uint64_t> serials;
  if (Screen)
    for (TForm* f : Screen->FForms) serials.push_back(f->Serial());
  for (std::uint64_t s : serials) {
    TForm* f = Screen ? Screen->FormBySerial(s) : nullptr;
    if (f && SendMessage(f->Handle(), WM_QUERYENDSESSION, 0, 0) == 0) return false;
  }
  return true;
}

// ---- TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  if (FOverride && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::restoreOverrideCursor();
}

// The desktop's answers, so that a display stood in for by a test holds here too.
int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }

int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  TRect r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

static const char* SystemCursorName(int Index) {
  switch (Index) {
    case crCross: return IDC_CROSS;
    case crIBeam: return IDC_IBEAM;
    case crSizeNESW: return IDC_SIZENESW;
    case crSizeNS: case crVSplit: return IDC_SIZENS;
    case crSizeNWSE: return IDC_SIZENWSE;
    case crSizeWE: case crHSplit: return IDC_SIZEWE;
    case crUpArrow: return IDC_UPARROW;
    case crHourGlass: return IDC_WAIT;
    case crNoDrop: case crNo: return IDC_NO;
    case crAppStart: return IDC_APPSTARTING;
    case crHelp: return IDC_HELP;
    case crHandPoint: return IDC_HAND;
    case crSizeAll: return IDC_SIZEALL;
    default: return IDC_ARROW;
  }
}

HCURSOR TScreen::Cursors(int Index) {
  for (auto& [i, h] : FCursors)
    if (i == Index) return h;
  if (Index <= 0) {
    HCURSOR h = LoadCursor(0, SystemCursorName(Index));
    FCursors.push_back({Index, h});
    return h;
  }
  return Cursors(crDefault);
}

void TScreen::SetCursors(int Index, HCURSOR Value) {
  for (auto it = FCursors.begin(); it != FCursors.end(); ++it)
    if (it->first == Index) {
      FCursors.erase(it);
      break;
    }
  if (Value != 0 || Index <= 0) FCursors.push_back({Index, Value});
}

void TScreen::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (Value == crDefault) {
    if (FOverride) QGuiApplication::restoreOverrideCursor();
    FOverride = false;
    return;
  }
  QCursor c = winpriv::CursorFromHandle(Cursors(Value));
  if (FOverride) {
    QGuiApplication::changeOverrideCursor(c);
  } else {
    QGuiApplication::setOverrideCursor(c);
    FOverride = true;
  }
}

TForm* TScreen::FormBySerial(std::uint64_t Serial) const {
  for (TForm* f : FForms)
    if (f->Serial() == Serial) return f;
  return nullptr;
}

// ---- Start and end

void InitApplication(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    winpriv::OpenRegistryAhead();
    gStartWarmUp = new TStartWarmUp;
    gOwnedApp = new QApplication(argc, argv);
    gFirstWindowShown = false;
  }
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) gui->setQuitOnLastWindowClosed(false);
  // Qt has taken its own options out of argv by now.
  SetCommandLine(argc, argv);
  InstallSessionSignals();
  InstallKeyStateTracking();
  winpriv::LookAtDesktopAtStart();
  if (!Screen) Screen = new TScreen(nullptr);
  if (!Application) Application = new TApplication(nullptr);
  SetDispatchExceptionHandler([] {
    if (Application) Application->HandleException(Application);
  });
  // Window places, states and slides reach our own forms through the desktop.
  InstallFormDesktop();
}

void DoneApplication() {
  if (Application) {
    TApplication* app = Application;
    delete app;
    Application = nullptr;
  }
  if (Screen) {
    TScreen* s = Screen;
    delete s;
    Screen = nullptr;
  }
  SetDispatchExceptionHandler(nullptr);
  winpriv::FinishRegistryAhead();
  if (gStartWarmUp) {
    gStartWarmUp->Finish();
    delete gStartWarmUp;
    gStartWarmUp = nullptr;
  }
  if (gOwnedApp) {
    delete gOwnedApp;
    gOwnedApp = nullptr;
  }
}
