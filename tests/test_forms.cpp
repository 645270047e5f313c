// The application object, the screen, controls and forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <csignal>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Forms.h"
#include "TestSupport.h"
#include "WinBase.h"

using namespace testsupport;

namespace {

// Outlives the fixture on purpose: forms freed by DoneApplication in TearDown still write here
// from their destructors. SetUp clears it, so those late lines don't reach the next test.
std::vector<std::string> gLog;

// Gives a test its own application and stands in for the user at message boxes. A test may call
// DoneApplication itself, as the freeing-order test does; TearDown then calls it a second time.
class Forms : public ::testing::Test {
protected:
  void SetUp() override {
    // Static because a QApplication keeps referring to argc and argv for its whole life, which is
    // longer than SetUp's frame.
    static int argc = 1;
    static char name[] = "test_forms";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    gLog.clear();
    // Answers IDOK at once, so no box waits for a click, and keeps "caption: text" for the test to
    // compare.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The application goes first, while the responder can still answer a box raised on the way
    // down. The responder captures this fixture, so it has to be taken out before the fixture
    // dies.
    DoneApplication();
    SetMessageBoxResponderForTest(nullptr);
  }
  std::vector<std::string> Boxes;
};

// A form that handles messages the way the system's forms do.
class TfmProbe : public TForm {
public:
  // A registered message gets its number at run time, so it can't be a case label in Dispatch;
  // DefaultHandler compares it instead. 0 means none is registered.
  static UINT Registered;
  explicit TfmProbe(TComponent* AOwner) : TForm(AOwner) { SetCaption("Probe Caption"); }
  ~TfmProbe() override { gLog.push_back("freed " + Name()); }
  // WM_USER + 10 is finished in its own method and never reaches TForm. The other cases log or
  // adjust and then break, so the inherited handling still follows.
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_USER + 10: WMUser10(Message); return;
      case WM_RBUTTONUP: gLog.push_back("rbuttonup"); break;
      case WM_CONTEXTMENU: gLog.push_back("contextmenu"); break;
      case WM_WINDOWPOSCHANGING: {
        // Snaps the left edge to tens, as a window with a grid would.
        auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        // Integer division drops the last digit: 47 / 10 * 10 = 40. It changes the caller's
        // WINDOWPOS in place, before TForm::Dispatch sees it, so the snapped value is the one that
        // takes effect.
        wp->x = wp->x / 10 * 10;
        break;
      }
      case WM_SIZE: gLog.push_back("size " + std::to_string(LOWORD(Message.LParam))); break;
    }
    TForm::Dispatch(Message);
  }
  // Where a message ends up when no handler in Dispatch has consumed it. The registered message
  // stops here with result 5; WM_USER + 11 is noted and still passed on.
  void DefaultHandler(TMessage& Message) override {
    if (Registered != 0 && Message.Msg == Registered) {
      gLog.push_back("registered " + std::to_string(Message.WParam));
      Message.Result = 5;
      return;
    }
    if (Message.Msg == WM_USER + 11) gLog.push_back("default 11");
    TForm::DefaultHandler(Message);
  }
  void WMUser10(TMessage& Message) {
    gLog.push_back("user10 " + std::to_string(Message.WParam));
    // Perform and SendMessage hand this back to their caller, which is how the test knows the
    // method itself answered.
    Message.Result = 10;
  }
};
UINT TfmProbe::Registered = 0;

class TfmSelfRelease : public TForm {
public:
  // Asks to be freed while still being constructed. The destructor must not run before messages
  // are pumped, or CreateForm would be left with a dead object.
  explicit TfmSelfRelease(TComponent* AOwner) : TForm(AOwner) { Release(); }
  ~TfmSelfRelease() override { gLog.push_back("self released"); }
};

class TfmSeesRef;
// Declared ahead of its class because the constructor below compares itself with it.
TfmSeesRef* gSeesRef = nullptr;
bool gRefDuring = false;
class TfmSeesRef : public TfmProbe {
public:
  explicit TfmSeesRef(TComponent* AOwner) : TfmProbe(AOwner) {
    // Compares addresses and dereferences nothing, since the object is still under construction at
    // this point.
    gRefDuring = reinterpret_cast<void*>(gSeesRef) == static_cast<void*>(this);
  }
};

class TLogged : public TComponent {
public:
  // Watch may be null. Otherwise it is not owned and must still be alive when this component is
  // destroyed, because the destructor asks it for its state.
  TLogged(TComponent* AOwner, std::string N, TComponent* Watch) : TComponent(AOwner), FName(std::move(N)), FWatch(Watch) {}
  ~TLogged() override {
    gLog.push_back(FName + (FWatch && FWatch->IsDestroying() ? " (others marked)" : ""));
  }
  std::string FName;
  TComponent* FWatch;
};

// Notes, when it goes, what its parent (or owner) still is.
template <class Base>
class TWitness : public Base {
public:
  explicit TWitness(TComponent* AOwner) : Base(AOwner) {}
  // Defined after TfmHolder, because the dynamic_cast in its body needs that class complete.
  ~TWitness() override;
};

// A form whose controls reach its own fields while they go.
class TfmHolder : public TForm {
public:
  explicit TfmHolder(TComponent* AOwner, bool Frees) : TForm(AOwner), FFrees(Frees) {}
  ~TfmHolder() override {
    // Run here, the contents go while this object is still a TfmHolder and Notes still exists.
    // Without it they go in the TForm part's destructor, when both are gone.
    if (FFrees) DestroyContents();
  }
  // Read by a dying TWitness through front(), so it must never be empty while controls can still
  // reach it.
  std::vector<std::string> Notes{"holder"};
  bool FFrees;
};

// Uses the way C++ narrows an object's dynamic type during destruction: once ~TfmHolder has
// finished, a cast to TfmHolder gives null while one to TForm still works until ~TForm ends. The
// holder is tried first because it is a TForm too.
template <class Base>
TWitness<Base>::~TWitness() {
  TComponent* where = this->Parent() ? static_cast<TComponent*>(this->Parent()) : this->Owner();
  if (auto* h = dynamic_cast<TfmHolder*>(where))
    gLog.push_back("in " + h->Notes.front());
  else if (dynamic_cast<TForm*>(where))
    gLog.push_back("in a form");
  else
    gLog.push_back("in what is left");
}

class TWitnessComponent : public TComponent {
public:
  explicit TWitnessComponent(TComponent* AOwner) : TComponent(AOwner) {}
  // Looks at the owner only, as a plain component has no parent. It doesn't tell a TfmHolder from
  // a bare TForm, so both rows of the test expect the same line from it.
  ~TWitnessComponent() override {
    gLog.push_back(dynamic_cast<TForm*>(Owner()) ? "owned by a form" : "owned by what is left");
  }
};

// X and Y in the control's client area (a form's frame lies before it).
void SendMouse(TWinControl* C, QEvent::Type Type, Qt::MouseButton Button, int X, int Y) {
  // Qt's buttons() is the state after the event: a release no longer contains its button, a press
  // does. A move sent with Qt::NoButton holds nothing.
  Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
  // Widget coordinates start at the frame's corner, so the client offset is added before the point
  // is mapped to the screen.
  QPointF local(X + C->ClientOffset().x, Y + C->ClientOffset().y);
  QPointF global = C->Widget()->mapToGlobal(local);
  QMouseEvent e(Type, local, global, Button, held, Qt::NoModifier);
  // Delivered synchronously: handlers have run when SendMouse returns, and the event may live on
  // the stack.
  QApplication::sendEvent(C->Widget(), &e);
}

void Tick(HWND, UINT, std::uintptr_t, DWORD);
int gTicks = 0;
TForm* gModal = nullptr;
// Lets five ticks pass before ending the modal form, which proves that timers run inside its loop.
// It sets the result only while it is mrNone, so after a refused close that resets it, a later
// tick tries again.
void Tick(HWND, UINT, std::uintptr_t, DWORD) {
  ++gTicks;
  if (gTicks >= 5 && gModal && gModal->ModalResult() == mrNone) gModal->SetModalResult(mrOk);
}

bool gTerminatedByTimer = false;
void TerminateSoon(HWND, UINT, std::uintptr_t Id, DWORD) {
  // Kills its own timer first, so it fires once and can't call Terminate again.
  KillTimer(0, Id);
  gTerminatedByTimer = true;
  Application->Terminate();
}

}  // namespace

TEST_F(Forms, TerminateBeforeRunReturnsAtOnce) {
  Application->Terminate();
  QElapsedTimer t;
  t.start();
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_LT(t.elapsed(), 1000);
}

TEST_F(Forms, RunShowsTheMainFormAndEndsOnTerminate) {
  TfmProbe* f = nullptr;
  Application->CreateForm(f);
  EXPECT_FALSE(f->Visible());
  gTerminatedByTimer = false;
  // Has to be set before Run, which returns only after the callback calls Terminate.
  SetTimer(0, 0, 20, TerminateSoon);
  Application->Run();
  EXPECT_TRUE(gTerminatedByTimer);
  EXPECT_TRUE(f->Visible());
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(Forms, FirstCreatedFormIsTheMainFormAndIsFoundByClassAndCaption) {
  TfmProbe* first = nullptr;
  Application->CreateForm(first);
  // Both are globals; clearing them means only the next CreateForm can turn gRefDuring true.
  gSeesRef = nullptr;
  gRefDuring = false;
  Application->CreateForm(gSeesRef);
  // The reference holds the form while its constructor runs, as the class library has it.
  EXPECT_TRUE(gRefDuring);
  EXPECT_EQ(Application->MainForm(), first);
  EXPECT_EQ(FindWindow("TfmSeesRef", nullptr), gSeesRef->Handle());
  HWND h = first->Handle();
  EXPECT_EQ(FindWindow("TfmProbe", "Probe Caption"), h);
  first->SetCaption("Probe Renamed");
  // The old caption must no longer match: the search goes by the current text, not by the one the
  // window was made with.
  EXPECT_EQ(FindWindow("TfmProbe", "Probe Caption"), 0u);
  EXPECT_EQ(FindWindow("TfmProbe", "Probe Renamed"), h);
  char buf[32];
  GetWindowText(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "Probe Renamed");
  // Text set through the window reaches the form.
  SetWindowText(h, "Through Handle");
  EXPECT_EQ(first->Caption(), "Through Handle");
  // The application window is not listed.
  EXPECT_EQ(FindWindow("TApplication", nullptr), 0u);
  EXPECT_EQ(Screen->FormCount(), 2);
  PumpMessages();
}

TEST_F(Forms, ApplicationFreesItsComponentsLastCreatedFirst) {
  TfmProbe* a = nullptr;
  Application->CreateForm(a);
  a->SetName("A");
  TComponent* first = a;
  new TLogged(Application, "B", nullptr);
  TfmProbe* c = nullptr;
  Application->CreateForm(c);
  c->SetName("C");
  new TLogged(Application, "D", first);  // freed first, while A is already marked
  // Called here so the log can be read while the test still runs. Created A, B, C, D, they go D,
  // C, B, A, forms and plain components mixed.
  DoneApplication();
  EXPECT_EQ(gLog, (std::vector<std::string>{"D (others marked)", "freed C", "B", "freed A"}));
}

// A form's controls and components go before its own fields, the last first:
// the derived form's fields when it frees them at the end of its destructor,
// the TForm part's otherwise.
TEST_F(Forms, ControlsGoBeforeTheFormsOwnFields) {
  // Frees picks which destructor empties the form, and Log is what the three witnesses then say.
  // The two controls report first, the component last, as it was created first.
  struct Row {
    bool Frees;
    std::vector<std::string> Log;
  } rows[] = {
      {true, {"in holder", "in holder", "owned by a form"}},
      {false, {"in a form", "in a form", "owned by a form"}},
  };
  for (const Row& r : rows) {
    gLog.clear();
    auto* f = new TfmHolder(Application, r.Frees);
    new TWitnessComponent(f);
    auto* windowed = new TWitness<TCustomControl>(f);
    windowed->SetParent(f);
    auto* graphic = new TWitness<TGraphicControl>(f);
    graphic->SetParent(f);
    delete f;
    EXPECT_EQ(gLog, r.Log) << r.Frees;
  }
}

TEST_F(Forms, MessagesReachMessageMethodsAndDefaultHandler) {
  TfmProbe* f = nullptr;
  Application->CreateForm(f);
  TfmProbe::Registered = RegisterWindowMessage("FormsTestActivate");
  EXPECT_EQ(f->Perform(WM_USER + 10, 1, 0), 10);
  EXPECT_EQ(SendMessage(f->Handle(), WM_USER + 10, 2, 0), 10);
  PostMessage(f->Handle(), WM_USER + 10, 3, 0);
  PostMessage(f->Handle(), TfmProbe::Registered, 4, 0);
  EXPECT_EQ(SendMessage(f->Handle(), TfmProbe::Registered, 5, 0), 5);
  f->Perform(WM_USER + 11, 0, 0);
  PumpMessages();
  // Perform and SendMessage run the handler before they return, while posts wait for PumpMessages.
  // So 3 and 4, though sent before 5, are logged after "default 11".
  EXPECT_EQ(gLog, (std::vector<std::string>{"user10 1", "user10 2", "registered 5", "default 11", "user10 3",
                                            "registered 4"}));
  // Static, so it would otherwise stay set for later tests.
  TfmProbe::Registered = 0;
}

TEST_F(Forms, OnMessageSeesPostsToFormsAndMaySwallowThem) {
  TfmProbe* f = nullptr;
  Application->CreateForm(f);
  std::vector<UINT> seen;
  // Sees a post before its form does. Setting Handled for wParam 1 keeps that message from
  // WMUser10, so only "user10 2" is logged although both were seen.
  Application->OnMessage = [&](MSG& Msg, bool& Handled) {
    seen.push_back(Msg.message);
    Handled = Msg.message == WM_USER + 10 && Msg.wParam == 1;
  };
  PostMessage(f->Handle(), WM_USER + 10, 1, 0);
  PostMessage(f->Handle(), WM_USER + 10, 2, 0);
  PumpMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 10, WM_USER + 10}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"user10 2"}));
}

TEST_F(Forms, ExceptionsFromHandlersReachHandleExceptionAndAbortIsSilent) {
  TfmProbe* f = nullptr;
  Application->CreateForm(f);
  f->Show();
  Application->SetTitle("Probe Title");
  int which = 0;
  // Captures which by reference, so the loop below selects the exception: 0 a message without a
  // full stop, 1 a silent Abort, 2 a message that already has one.
  f->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    if (which == 0) throw Exception("Something went wrong");
    if (which == 1) Abort();
    throw EConvertError("Not a number.");
  };
  for (which = 0; which < 3; ++which) {
    SendMouse(f, QEvent::MouseButtonPress, Qt::LeftButton, 5, 5);
    SendMouse(f, QEvent::MouseButtonRelease, Qt::LeftButton, 5, 5);
  }
  // The box adds the full stop the message lacks, and only that.
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Probe Title: Something went wrong.", "Probe Title: Not a number."}));

  // With OnException the application leaves it to the handler.
  std::string handled;
  Application->OnException = [&](TObject* Sender, Exception& E) { handled = E.ClassName() + " from " + Sender->ClassName(); };
  // After the loop which is 3, so this handler would still throw EConvertError on the press. It is
  // removed so that the exception from OnClick is the one reported.
  f->OnMouseDown = nullptr;
  f->OnClick = [](TObject*) { throw EInvalidOperation("no"); };
  SendMouse(f, QEvent::MouseButtonPress, Qt::LeftButton, 5, 5);
  SendMouse(f, QEvent::MouseButtonRelease, Qt::LeftButton, 5, 5);
  EXPECT_EQ(handled, "EInvalidOperation from TApplication");
  // Still the two boxes from before: OnException replaces the message box and doesn't add to it.
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(Forms, ContextMenuComesAfterTheRightButtonIsReleased) {
  TfmProbe* f = nullptr;
  Application->CreateForm(f);
  f->Show();
  // The press alone must log nothing; the context menu belongs to the release, after WM_RBUTTONUP.
  SendMouse(f, QEvent::MouseButtonPress, Qt::RightButton, 10, 10);
  EXPECT_TRUE(gLog.empty());
  SendMouse(f, QEvent::MouseButtonRelease, Qt::RightButton, 10, 10);
  EXPECT_EQ(gLog, (std::vector<std::string>{"rbuttonup", "contextmenu"}));
}

TEST_F(Forms, CloseAsksOnCloseQueryThenOnCloseDecides) {
  TfmProbe* main = nullptr;
  Application->CreateForm(main);
  TfmProbe* other = nullptr;
  Application->CreateForm(other);
  other->SetName("Other");
  other->Show();
  bool allow = false;
  other->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = allow; };
  other->Close();
  EXPECT_TRUE(other->Visible());
  allow = true;
  other->Close();
  EXPECT_FALSE(other->Visible());
  // The plain Close above only hid the form, so it can be shown again and closed once more, this
  // time with caFree.
  other->Show();
  other->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  other->Close();
  EXPECT_TRUE(gLog.empty());  // freed from the queue, not inside Close
  PumpMessages();
  EXPECT_EQ(gLog, (std::vector<std::string>{"freed Other"}));
  EXPECT_EQ(Screen->FormCount(), 1);
  // The main form's close ends the application.
  main->Close();
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(Forms, ReleaseFromTheConstructorIsSafe) {
  TfmSelfRelease* f = nullptr;
  Application->CreateForm(f);
  // Still listed: the release asked for in the constructor waits in the queue until PumpMessages.
  EXPECT_EQ(Screen->FormCount(), 1);
  PumpMessages();
  EXPECT_EQ(gLog, (std::vector<std::string>{"self released"}));
  EXPECT_EQ(Screen->FormCount(), 0);
  // The main form was the one freed, so the application must drop its pointer to it as well.
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(Forms, ShowModalRunsTimersAndEndsOnModalResult) {
  TForm* f = new TForm(Application);
  gModal = f;
  gTicks = 0;
  std::uintptr_t id = SetTimer(0, 0, 10, Tick);
  int refusals = 1;
  f->OnCloseQuery = [&](TObject*, bool& CanClose) {
    // The first try to end is refused; the loop goes on until the next.
    CanClose = refusals-- <= 0;
  };
  f->OnShow = [&](TObject*) { gLog.push_back("shown"); };
  int r = f->ShowModal();
  KillTimer(0, id);
  // Cleared so that Tick holds no pointer to a form that is freed when the application goes.
  gModal = nullptr;
  EXPECT_EQ(r, mrOk);
  EXPECT_GE(gTicks, 5);
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(gLog, (std::vector<std::string>{"shown"}));
  // The modal flag must be gone after the loop, or the form would still count as modal when shown
  // normally.
  EXPECT_EQ(f->FormState() & fsModal, 0);
  // Showing a visible form modally is an error.
  f->Show();
  EXPECT_THROW(f->ShowModal(), EInvalidOperation);
}

TEST_F(Forms, SetBoundsRaisesPositionMessagesAtOnceAndOnlyOnChange) {
  TfmProbe* f = nullptr;
  Application->CreateForm(f);
  f->SetBounds(47, 20, 200, 100);
  EXPECT_EQ(f->Left(), 40);  // the handler's snap holds
  EXPECT_EQ(f->Width(), 200);
  // A single size line: the position messages are raised inside SetBounds, with no pumping needed.
  // The low word of WM_SIZE is the client width, 200 less the frame on both sides.
  EXPECT_EQ(gLog, (std::vector<std::string>{"size " + std::to_string(f->ClientWidth())}));
  EXPECT_EQ(f->ClientWidth(), 200 - 2 * f->ClientOffset().x);
  gLog.clear();
  // 40 is already a multiple of ten, so the snap changes nothing, the bounds equal the present
  // ones and no WM_SIZE follows.
  f->SetBounds(40, 20, 200, 100);
  EXPECT_TRUE(gLog.empty());
  TRect b = f->BoundsRect();
  EXPECT_EQ(b.right, 240);
  // Left 40 plus client x 1 gives 41, and the frame's width comes on top.
  EXPECT_EQ(f->ClientToScreen(Point(1, 2)).x, 41 + f->ClientOffset().x);
  PumpMessages();
}

namespace {
// Logs its own SetBounds and the position messages, as a window whose
// SetBounds turns something off while code moves it.
class TfmBounds : public TForm {
public:
  // A sizeable border, so that the edges can be dragged as well as the caption.
  explicit TfmBounds(TComponent* AOwner) : TForm(AOwner) { SetBorderStyle(bsSizeable); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    gLog.push_back("SetBounds");
    TForm::SetBounds(ALeft, ATop, AWidth, AHeight);
  }
  void Dispatch(TMessage& Message) override {
    // Cast for all messages but read only in the two position cases; elsewhere LParam isn't a
    // WINDOWPOS pointer and must not be followed.
    auto* wp = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
    switch (Message.Msg) {
      case WM_WINDOWPOSCHANGING: gLog.push_back("changing " + std::to_string(wp->x) + "," + std::to_string(wp->cx)); break;
      case WM_WINDOWPOSCHANGED: gLog.push_back("changed " + std::to_string(wp->x) + "," + std::to_string(wp->cx)); break;
      case WM_MOVE: gLog.push_back("move"); break;
      // Checks that the control's own ClientWidth is already updated when WM_SIZE arrives.
      case WM_SIZE: gLog.push_back(LOWORD(Message.LParam) == ClientWidth() ? "size" : "size wrong"); break;
      default: break;
    }
    TForm::Dispatch(Message);
  }
};

// A press, a move and a release of the left button at points of the window
// (its frame included) where it lies before the drag.
void DragInWindow(TWinControl* C, QPoint From, QPoint To) {
  // Taken once, before the press. The window may move during the drag, and the points must stay
  // fixed on the screen.
  QPointF origin = C->Widget()->mapToGlobal(QPointF(0, 0));
  auto send = [&](QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QPointF global = origin + QPointF(P);
    // The local point is worked out anew for each event, from where the widget lies at that
    // moment.
    QMouseEvent e(Type, C->Widget()->mapFromGlobal(global), global, Button, Held, Qt::NoModifier);
    QApplication::sendEvent(C->Widget(), &e);
  };
  send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
}
}  // namespace

// A move or size by the frame is the user's: the window's overridable SetBounds
// is not asked, and the messages come as from SetWindowPos.
TEST_F(Forms, DraggingTheFrameMovesAndSizesPastTheOverridableSetBounds) {
  // Bounds are the start 100, 100, 400, 300 after the drag. The caption shifts all four sides by
  // 30 and 20; the right edge makes the width 340; the left edge goes to 80 while the right stays
  // at 400, width 320, so both "move" and "size" come.
  struct Row {
    const char* Name;
    QPoint From;  // in the window, 300 x 200
    QPoint By;
    TRect Bounds;
    std::vector<std::string> Log;
  } rows[] = {
      {"caption", QPoint(100, 10), QPoint(30, 20), Rect(130, 120, 430, 320), {"changing 130,300", "changed 130,300", "move"}},
      {"right edge", QPoint(298, 100), QPoint(40, 0), Rect(100, 100, 440, 300), {"changing 100,340", "changed 100,340", "size"}},
      {"left edge", QPoint(1, 100), QPoint(-20, 0), Rect(80, 100, 400, 300),
       {"changing 80,320", "changed 80,320", "move", "size"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    auto* f = new TfmBounds(Application);
    f->SetBounds(100, 100, 300, 200);
    f->Show();
    PumpMessages();
    ASSERT_EQ(f->BoundsRect().left, 100);
    // Drops the lines of the setup, "SetBounds" among them. If the drag went through the override,
    // that line would appear again and fail the comparison.
    gLog.clear();
    DragInWindow(f, r.From, r.From + r.By);
    EXPECT_EQ(gLog, r.Log);
    TRect b = f->BoundsRect();
    EXPECT_EQ(b.left, r.Bounds.left);
    EXPECT_EQ(b.top, r.Bounds.top);
    EXPECT_EQ(b.right, r.Bounds.right);
    EXPECT_EQ(b.bottom, r.Bounds.bottom);
    delete f;
  }
}

namespace {
class TBox : public TGraphicControl {
public:
  TBox(TComponent* AOwner, const std::string& N) : TGraphicControl(AOwner) { SetName(N); }
  // A graphic control has no window of its own, so its parent passes the mouse on. XPos and YPos
  // are relative to this control, not to the form.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_LBUTTONDOWN)
      gLog.push_back(Name() + " down " + std::to_string(Message.XPos()) + "," + std::to_string(Message.YPos()));
    if (Message.Msg == CM_MOUSEENTER) gLog.push_back(Name() + " enter");
    if (Message.Msg == CM_MOUSELEAVE) gLog.push_back(Name() + " leave");
    TGraphicControl::Dispatch(Message);
  }
};
}  // namespace

TEST_F(Forms, GraphicControlsAreHitTestedByTheirParentInZOrder) {
  TForm* f = new TForm(Application);
  f->Show();
  auto* a = new TBox(f, "A");
  auto* b = new TBox(f, "B");
  a->SetParent(f);
  b->SetParent(f);
  a->SetBounds(10, 10, 50, 50);
  b->SetBounds(30, 30, 50, 50);
  int clicks = 0;
  a->OnClick = [&](TObject*) { ++clicks; };
  // The last in the list lies on top. The point 40, 40 is inside both boxes (A covers 10 to 60, B
  // 30 to 80), so the order alone decides who is hit.
  EXPECT_EQ(f->Controls(1), b);
  EXPECT_EQ(f->ControlAtPos(Point(40, 40), false), b);
  a->BringToFront();
  EXPECT_EQ(f->Controls(1), a);
  EXPECT_EQ(f->ControlAtPos(Point(40, 40), false), a);
  SendMouse(f, QEvent::MouseButtonPress, Qt::LeftButton, 40, 40);
  SendMouse(f, QEvent::MouseButtonRelease, Qt::LeftButton, 40, 40);
  EXPECT_EQ(clicks, 1);
  SendMouse(f, QEvent::MouseMove, Qt::NoButton, 70, 70);
  // The press at 40, 40 is 30, 30 within A, and brings "A enter" first although no move came
  // before it. 70, 70 lies in B only, so A is left before B is entered.
  EXPECT_EQ(gLog, (std::vector<std::string>{"A enter", "A down 30,30", "A leave", "B enter"}));
  a->SetEnabled(false);
  // 15, 15 lies in A only. With false as the second argument a disabled control is passed over, so
  // nothing is found.
  EXPECT_EQ(f->ControlAtPos(Point(15, 15), false), nullptr);
  a->SendToBack();
  EXPECT_EQ(f->Controls(0), a);
  // A freed child leaves its parent's list.
  delete b;
  EXPECT_EQ(f->ControlCount(), 1);
}

// The run's first form goes to the screen before its controls are shown; each
// control then shows as it was set while the form was hidden, and the next
// form's alike.
TEST_F(Forms, FormsShowTheirControlsAsTheyWereSetWhileHidden) {
  struct Row {
    bool Visible, Enabled;
  } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (int form = 0; form < 2; ++form) {
    auto* f = new TfmProbe(Application);
    std::vector<TCustomControl*> controls, inner;
    for (const Row& r : rows) {
      auto* c = new TCustomControl(f);
      c->SetParent(f);
      c->SetVisible(r.Visible);
      c->SetEnabled(r.Enabled);
      controls.push_back(c);
      // Its own visibility is never set, so what it shows on the screen depends on its parent's
      // row.
      auto* i = new TCustomControl(f);
      i->SetParent(c);
      i->SetEnabled(r.Enabled);
      inner.push_back(i);
    }
    f->Show();
    PumpMessages();
    for (size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE("form " + std::to_string(form) + " row " + std::to_string(i));
      EXPECT_EQ(controls[i]->Widget()->isVisible(), rows[i].Visible);
      EXPECT_EQ(controls[i]->Widget()->isEnabled(), rows[i].Enabled);
      // Qt reports a child as visible or enabled only if its ancestors are too, so the inner
      // control follows its row, although SetVisible was called on the outer one alone.
      EXPECT_EQ(inner[i]->Widget()->isVisible(), rows[i].Visible);
      EXPECT_EQ(inner[i]->Widget()->isEnabled(), rows[i].Enabled);
    }
    // Shown and enabled later, as the form is on the screen.
    controls[3]->SetVisible(true);
    // Row 3 began hidden and disabled, so both changes must reach the widget of a form already on
    // the screen.
    controls[3]->SetEnabled(true);
    EXPECT_TRUE(controls[3]->Widget()->isVisible());
    EXPECT_TRUE(controls[3]->Widget()->isEnabled());
    delete f;
  }
}

TEST_F(Forms, ScreenAndApplicationValues) {
  EXPECT_GT(Screen->Width(), 0);
  EXPECT_GT(Screen->Height(), 0);
  TRect w = Screen->WorkAreaRect();
  EXPECT_GT(w.right - w.left, 0);
  HCURSOR hand = LoadCursor(0, "CR_HAND_POINT");
  Screen->SetCursors(1, hand);
  EXPECT_EQ(Screen->Cursors(1), hand);
  EXPECT_NE(Screen->Cursors(crDefault), 0u);
  EXPECT_EQ(Application->Title(), "test_forms");
  EXPECT_FALSE(Application->ExeName().empty());
  Application->HelpFile = "C:\\LUMORRA\\LUMORRA.HLP";
  EXPECT_EQ(Application->HelpFile, "C:\\LUMORRA\\LUMORRA.HLP");
  int hints = 0;
  Application->OnHint = [&](TObject*) { ++hints; };
  Application->SetHint("one");
  Application->SetHint("one");
  // Setting the same hint twice raises OnHint once, as the second call changes nothing.
  EXPECT_EQ(hints, 1);
  Application->SetIcon(LoadIcon(0, "MAINICON"));
  EXPECT_NE(Application->Icon(), 0u);
}

// Uses no fixture: the signal goes to a helper in a process of its own, and the file it writes
// shows how far its shutdown came.
TEST(Session, SigtermEndsModalLoopsAndTheProgramExitsCleanly) {
  std::string out = MakeTempDir("session") + "/out";
  Process p({BuildDir() + "/tests/helper_window", "session", out});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(out).find("box open") != std::string::npos; }, 10000)) << p.Output();
  QElapsedTimer t;
  t.start();
  // Just a pause of about 200 ms with the box open, before the signal is sent.
  WaitFor([&] { return t.elapsed() > 200; }, 1000);
  // Exit code 0 means the helper ended by its own path; a process killed by the signal would not
  // return it.
  EXPECT_EQ(p.Stop(SIGTERM, 10000), 0) << p.Output();
  // The order is the point: both boxes and the modal loop return, each with 2, before the
  // session's end is reported; then Run returns and the form is freed.
  EXPECT_EQ(ReadFile(out),
            "box open\nbox 2\nsecond box 2\nmodal 2\nendsession 1\nrun returned\nform freed\ndone\n");
}
