// The main form on the offscreen platform: the splash and its end, the hint of
// the day, the application's minimise and restore, popup menus beside controls
// and at the pointer, and the messages the form answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <stdexcept>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "ColourForms.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Menus.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_About.h"
#include "UniversalTimer.h"
#include "WinDesktop.h"
#include "WinGdi.h"
#include "WinHelp.h"
#include "WinUser.h"
#include "_Popups.h"

using testsupport::WaitFor;

namespace {

// The tests compare the recorded box text with this string in full, so every space and \r counts.
// The adjacent literals join into one string, with no break of their own between them.
const char* const ReadyText =
    "The Lumorra is ready to run.\rIf you need help, press F1 after clicking OK,\r"
    "but you will learn more quickly by experimenting.";

// Fixture for the main form. SetUp prepares the library, an emptied registry key and the recording
// responders, but creates no form; a test calls Start for that, usually settles who has the
// foreground, then drives the splash with Tick. Tests that loop over cases call TearDown and SetUp
// themselves after each row, so both must work repeatedly in one test, and the framework's own
// TearDown closes the last SetUp, which no Start has followed.
class MainForm : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_mainform";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ClearFakeWindowsForTest();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\MainFormTest";
    TRegistry raw;
    // The key is emptied before CreateOptions runs, so that nothing an earlier test stored under
    // it is there when the options are made.
    raw.DeleteKey("\\MainFormTest");
    CreateOptions();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    // With no answer queued the box gets 2, the position of "No" in the list of items, so a test
    // that queues nothing sees a single hint box and the loop ends. Queued answers are used up in
    // order, one for each box.
    SetEnquiryResponderForTest([this](const std::vector<std::string>& Items, BYTE) {
      Enquiries.push_back(Items);
      return Answers.empty() ? 2 : Next();
    });
  }
  void TearDown() override {
    // The responders capture this fixture, and some tests install ones that capture their own
    // locals, so none may stay installed once the test is over.
    SetMessageBoxResponderForTest(nullptr);
    SetEnquiryResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    SetScreenBitsPerPixelForTest(0);
    ClearFakeWindowsForTest();
    PreviousForegroundWindow = 0;
    SplashRaised = false;
    ActivateMessage = 0;
    DoneApplication();
    DoneLibrary();
    // The form must be gone after DoneApplication and must have cleared the globals that pointed
    // into it. The next Start in the same process would otherwise begin with dangling pointers.
    EXPECT_EQ(fmPopups, nullptr);
    EXPECT_EQ(DefaultEdgeBitmaps[0], nullptr);
    EXPECT_EQ(ppShutDown, nullptr);
    delete Options;
    // Set to null because SetUp may follow at once in the same test, and nothing should meet the
    // freed object in between.
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
  }

  // As the program starts: the main form, then the launch windows.
  void Start() {
    Application->CreateForm(fmPopups);
    ASSERT_NE(fmPopups, nullptr);
    // The tests tick the splash themselves; its own timer, a second on, would
    // add ticks of its own whenever a wait of the test runs that long.
    TimerEnabledAsMade = fmPopups->DisplayTimer && fmPopups->DisplayTimer->Enabled();
    if (fmPopups->DisplayTimer) fmPopups->DisplayTimer->SetEnabled(false);
    // Runs after the form exists, in the program's own order. PrimaryWindow is set from here on,
    // and the tests use it without checking again.
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
  }
  // Takes the oldest answer off the queue. The queue must not be empty, since front() on an empty
  // vector is undefined; the responder in SetUp checks that before calling.
  int Next() {
    int a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  // The application has the foreground, or another program has.
  static void Foreground(bool Ours) {
    if (Ours) {
      // Fake windows left by an earlier call are dropped first, so that none of them can still
      // count as the foreground window. The change to our own form is then waited for, while the
      // fake window in the other branch must count at once.
      ClearFakeWindowsForTest();
      SetForegroundWindow(fmPopups->Handle());
      ASSERT_TRUE(WaitFor([] { return IsAppForeground(); }));
    } else {
      TFakeWindow other;
      other.ClassName = "OtherProgram";
      other.Caption = "Other";
      other.Rect = RECT{0, 0, 100, 100};
      SetForegroundWindow(AddFakeWindowForTest(other));
      ASSERT_FALSE(IsAppForeground());
    }
  }
  // Calls the timer's handler directly, with the timer as sender, so that a test decides when a
  // second has passed. The form must exist; once the splash has ended, the sender is null.
  static void Tick() { fmPopups->DisplayTimerTimer(fmPopups->DisplayTimer); }
  // Being hidden is not enough: after a click the form is already invisible while its timer still
  // waits for one more tick. The splash is over when timer and panel are gone as well.
  static bool SplashOver() { return !fmPopups->DisplayTimer && !fmPopups->Panel1 && !fmPopups->Visible(); }
  // Each panel has the window as owner and as parent: the parent makes it one of the window's
  // controls, the owner frees it. The step of 44 leaves a gap of 4 between panels 40 wide, so the
  // first covers x 4 to 44 and the second 48 to 88.
  static void AddControls(TWinControl* Window, int Count) {
    for (int i = 0; i < Count; ++i) {
      auto* p = new TPanel(Window);
      p->SetParent(Window);
      p->SetBounds(4 + 44 * i, 4, 40, 36);
    }
  }

  std::vector<std::string> Boxes;
  std::vector<std::vector<std::string>> Enquiries;
  std::vector<int> Answers;
  // What the timer's state was before Start switched it off. SplashAsCreated needs it, because by
  // then the timer itself can no longer tell.
  bool TimerEnabledAsMade = false;
};

TEST_F(MainForm, SplashAsCreated) {
  Start();
  TfmPopups* f = fmPopups;
  EXPECT_EQ(f->Caption(), "Lumorra");
  EXPECT_EQ(FindWindow("TfmPopups", "Lumorra"), f->Handle());
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->BorderStyle(), bsNone);
  EXPECT_EQ(f->Color(), clSilver);
  // The about page of 500 by 250 with an edge of 4 on each side: 4 + 500 + 4 = 508 and 4 + 250 + 4
  // = 258.
  EXPECT_EQ(f->ClientWidth(), 508);
  EXPECT_EQ(f->ClientHeight(), 258);
  // Centred on the work area.
  TRect wa = Screen->WorkAreaRect();
  EXPECT_EQ(f->Left(), wa.left + (wa.right - wa.left - f->Width()) / 2);
  EXPECT_EQ(f->Top(), wa.top + (wa.bottom - wa.top - f->Height()) / 2);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  // The pointer goes to the middle of the whole screen, while the form is centred on the work
  // area, so the two centres can differ when something such as a panel takes screen space.
  EXPECT_EQ(p.x, Screen->Width() / 2);
  EXPECT_EQ(p.y, Screen->Height() / 2);

  // Bounds are left, top, right, bottom. The top and bottom strips run the full width of 508 and
  // the side strips fit between them, from 4 to 254, so the corners belong to the horizontal ones.
  // The pictures are much smaller than the strips, hence the check for Stretch.
  struct Edge {
    TImage* Image;
    TRect Bounds;
    int PictureWidth, PictureHeight;
  } edges[] = {
      {f->TopRainbow, Rect(0, 0, 508, 4), 120, 2},
      {f->LeftRainbow, Rect(0, 4, 4, 254), 2, 120},
      {f->RightRainbow, Rect(504, 4, 508, 254), 2, 120},
      {f->BottomRainbow, Rect(0, 254, 508, 258), 120, 2},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.Image->Name());
    EXPECT_TRUE(e.Image->Visible());
    EXPECT_TRUE(e.Image->Stretch());
    TRect b = e.Image->BoundsRect();
    EXPECT_EQ(b.left, e.Bounds.left);
    EXPECT_EQ(b.top, e.Bounds.top);
    EXPECT_EQ(b.right, e.Bounds.right);
    EXPECT_EQ(b.bottom, e.Bounds.bottom);
    EXPECT_EQ(e.Image->Picture()->Width(), e.PictureWidth);
    EXPECT_EQ(e.Image->Picture()->Height(), e.PictureHeight);
  }
  // The right and bottom edges are copies, not the same pictures.
  EXPECT_NE(f->RightRainbow->Picture()->Bitmap(), f->LeftRainbow->Picture()->Bitmap());
  // Different bitmap objects with the same content, sampled halfway down the picture's height of
  // 120.
  EXPECT_EQ(f->RightRainbow->Picture()->Bitmap()->Pixel(0, 60), f->LeftRainbow->Picture()->Bitmap()->Pixel(0, 60));
  // The globals hold the very bitmaps of the top and left images, not copies, so they are valid
  // only as long as the form lives.
  EXPECT_EQ(DefaultEdgeBitmaps[0], f->TopRainbow->Picture()->Bitmap());
  EXPECT_EQ(DefaultEdgeBitmaps[1], f->LeftRainbow->Picture()->Bitmap());

  ASSERT_NE(f->Panel1, nullptr);
  EXPECT_FALSE(f->Panel1->Enabled());
  TRect pb = f->Panel1->BoundsRect();
  EXPECT_EQ(pb.left, 4);
  EXPECT_EQ(pb.top, 4);
  EXPECT_EQ(f->Panel1->Width(), 500);
  EXPECT_EQ(f->Panel1->Height(), 250);
  ASSERT_EQ(f->Panel1->ControlCount(), 1);
  auto* about = dynamic_cast<TUD_About*>(f->Panel1->Controls(0));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->Owner(), f->Panel1);
  EXPECT_TRUE(about->Visible());
  EXPECT_EQ(about->Left(), 0);
  EXPECT_EQ(about->Top(), 0);
  EXPECT_EQ(about->ClientWidth(), 500);
  EXPECT_EQ(about->ClientHeight(), 250);
  EXPECT_EQ(about->lbTitle->Caption(), "Dravelin Lumorra");
  EXPECT_EQ(about->lbVersion->Caption(), "Version 1.20 for Linux");
  EXPECT_TRUE(about->lbWelcome->Visible());
  EXPECT_EQ(about->pnPortrait->Color(), clNavy);

  // Painted: rainbow colours on the edges, the scheme colour round the portrait.
  QImage shot = f->Widget()->grab().toImage();
  EXPECT_EQ(shot.width(), 508);
  QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
  // One sample inside each strip: y 1 for the top, x 1 for the left, x 506 for the right (504 to
  // 507) and y 256 for the bottom (254 to 257). Silver there would mean that the form's own
  // background shows through.
  EXPECT_NE(shot.pixel(100, 1), silver);
  EXPECT_NE(shot.pixel(1, 100), silver);
  EXPECT_NE(shot.pixel(506, 100), silver);
  EXPECT_NE(shot.pixel(100, 256), silver);
  // The leading 4 in each coordinate is the panel's offset in the form. The point (304, 129) must
  // have the scheme colour, and (399, 129), 95 pixels further right, must not, so the colour
  // frames the portrait and does not cover it.
  EXPECT_EQ(shot.pixel(4 + 295 + 5, 4 + 5 + 120), qRgb(0, 0, 0x80));
  EXPECT_NE(shot.pixel(4 + 295 + 100, 4 + 5 + 120), qRgb(0, 0, 0x80));

  // Tag is the countdown, in ticks of 1000 ms, so the splash starts with fifteen seconds to go.
  EXPECT_EQ(f->DisplayTimer->Tag, 15);
  EXPECT_EQ(f->DisplayTimer->Interval(), 1000u);
  EXPECT_TRUE(TimerEnabledAsMade);
}

TEST_F(MainForm, PopupMenusAndTheirGlobals) {
  Start();
  TfmPopups* f = fmPopups;
  // The rows copy the pointers when the table is built, so the table has to come after Start, when
  // both the form's fields and the globals are set.
  struct Row {
    TPopupMenuEx* Menu;
    TPopupMenuEx* Global;
    TPopupAlignment Alignment;
    bool AutoPopup;
  } rows[] = {
      {f->ppFileMove, ppFileMove, paRight, false},   {f->ppFile, ppFile, paRight, false},
      {f->ppLaunchWindow, ppLaunchWindow, paRight, false}, {f->ppLaunchButton, ppLaunchButton, paRight, false},
      {f->ppClock, ppClock, paRight, false},         {f->ppButtons, ppButtons, paRight, false},
      {f->ppShutDown, ppShutDown, paLeft, true},
  };
  for (const Row& r : rows) {
    ASSERT_NE(r.Menu, nullptr);
    SCOPED_TRACE(r.Menu->Name());
    EXPECT_EQ(r.Global, r.Menu);
    EXPECT_EQ(r.Menu->Owner(), f);
    EXPECT_EQ(r.Menu->Alignment, r.Alignment);
    EXPECT_EQ(r.Menu->AutoPopup, r.AutoPopup);
  }
}

TEST_F(MainForm, LowColourDepthSplashHasNoEdges) {
  // Must come before Start, because the form chooses its layout while it is created. TearDown sets
  // the value back to 0 for the tests that follow.
  SetScreenBitsPerPixelForTest(8);
  Start();
  TfmPopups* f = fmPopups;
  for (TImage* i : {f->TopRainbow, f->LeftRainbow, f->RightRainbow, f->BottomRainbow}) EXPECT_FALSE(i->Visible());
  TRect pb = f->Panel1->BoundsRect();
  EXPECT_EQ(pb.left, 0);
  EXPECT_EQ(pb.top, 0);
  EXPECT_EQ(f->Panel1->Width(), 502);
  EXPECT_EQ(f->Panel1->Height(), 251);
  EXPECT_EQ(f->ClientWidth(), 502);
  EXPECT_EQ(f->ClientHeight(), 251);
  auto* about = dynamic_cast<TUD_About*>(f->Panel1->Controls(0));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->pnLandscape->BevelOuter(), bvLowered);
}

// In the foreground the splash counts 15 ticks down and ends on the 16th;
// behind another program it ends on the first.
TEST_F(MainForm, SplashLastsAtMostFifteenForegroundTicks) {
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "foreground" : "background");
    Start();
    Foreground(ours);
    int ticks = 0;
    // The limit of 20 only keeps a splash that never ends from hanging the test. In the
    // foreground, tick 15 brings Tag to 0 with the timer still there, and tick 16 finds the 0 and
    // ends the splash.
    while (fmPopups->DisplayTimer && ticks < 20) {
      Tick();
      ++ticks;
      if (fmPopups->DisplayTimer) {
        EXPECT_TRUE(fmPopups->Visible());
        EXPECT_NE(fmPopups->Panel1, nullptr);
        EXPECT_EQ(fmPopups->DisplayTimer->Tag, 15 - ticks);
      }
    }
    EXPECT_EQ(ticks, ours ? 16 : 1);
    EXPECT_TRUE(SplashOver());
    // The form stays, hidden, for the rest of the run.
    EXPECT_EQ(FindWindow("TfmPopups", "Lumorra"), fmPopups->Handle());
    // The timer is gone; a late call does nothing.
    fmPopups->DisplayTimerTimer(nullptr);
    // A fresh form and fresh globals for the next row; a splash that has ended cannot be started
    // again on the same form.
    TearDown();
    SetUp();
  }
}

// Once per run the splash comes in front of a maximised primary window.
TEST_F(MainForm, SplashRaisedOnceOverAMaximisedPrimaryWindow) {
  Start();
  Foreground(true);
  Tick();
  EXPECT_FALSE(SplashRaised);
  PrimaryWindow->SetWindowState(wsMaximized);
  Tick();
  EXPECT_TRUE(SplashRaised);
  // Two ticks from 15 leave 13, so the tick that raised the splash was counted down like any
  // other.
  EXPECT_EQ(fmPopups->DisplayTimer->Tag, 13);
}

// A splash that ended before the message loop began is not shown again by it.
TEST_F(MainForm, SplashOverBeforeTheLoopStaysHidden) {
  Start();
  Foreground(false);
  Tick();
  ASSERT_TRUE(SplashOver());
  // The quit message is already waiting when Run starts, so the loop returns instead of blocking
  // the test. What is checked is whether Run shows the main form on its way in.
  PostQuitMessage(0);
  Application->Run();
  EXPECT_FALSE(fmPopups->Visible());
}

// A click, a key or the pointer leaving the splash hides it and ends the
// countdown: the next tick finishes it.
TEST_F(MainForm, UserEndsTheSplashOnTheNextTick) {
  enum How { Click, Key, PointerLeaves };
  for (How how : {Click, Key, PointerLeaves}) {
    SCOPED_TRACE(how);
    Start();
    Foreground(true);
    TfmPopups* f = fmPopups;
    // One ordinary tick first, which needs the foreground or it would end the splash. With Tag
    // known to be 14, the 0 found later can only come from the user's action.
    Tick();
    ASSERT_EQ(f->DisplayTimer->Tag, 14);
    switch (how) {
      case Click:
        f->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 120));
        f->Perform(WM_LBUTTONUP, 0, MAKELPARAM(250, 120));
        break;
      case Key: f->Perform(WM_KEYDOWN, VK_SPACE, 0); break;
      case PointerLeaves:
        // The move makes the form capture the mouse. The pointer is then put 20 pixels outside the
        // top left corner before the leave is sent, because a leave with the pointer still over
        // the splash changes nothing.
        f->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(250, 120));
        ASSERT_TRUE(f->MouseCaptured());
        SetCursorPos(f->Left() - 20, f->Top() - 20);
        f->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(f->MouseCaptured());
        break;
    }
    EXPECT_FALSE(f->Visible());
    ASSERT_NE(f->DisplayTimer, nullptr);
    EXPECT_EQ(f->DisplayTimer->Tag, 0);
    Tick();
    EXPECT_TRUE(SplashOver());
    TearDown();
    SetUp();
  }
}

// The pointer over the splash's disabled content is held by the splash; a
// leave with the pointer still over the splash (a window came between) keeps it.
TEST_F(MainForm, PointerOverTheContentCapturesTheMouse) {
  for (int target : {0, 1}) {
    SCOPED_TRACE(target ? "about page" : "panel");
    Start();
    TfmPopups* f = fmPopups;
    auto* about = dynamic_cast<TUD_About*>(f->Panel1->Controls(0));
    ASSERT_NE(about, nullptr);
    TWinControl* c = target ? static_cast<TWinControl*>(about) : f->Panel1;
    QWidget* w = c->Widget();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(f->MouseCaptured());
    QPointF local(40, 40);
    // The event carries the same point in local and global coordinates, as a real move would.
    // sendEvent delivers it before returning, so the capture can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_TRUE(f->MouseCaptured());
    TPoint inside = f->ClientToScreen(Point(100, 100));
    SetCursorPos(inside.x, inside.y);
    f->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(f->MouseCaptured());
    EXPECT_TRUE(f->Visible());
    // Moves over the splash after its end hold nothing.
    Foreground(false);
    Tick();
    ASSERT_TRUE(SplashOver());
    f->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    EXPECT_FALSE(f->MouseCaptured());
    TearDown();
    SetUp();
  }
}

// The end of the splash: a primary window with at most one control gets the
// first-run questions and the ready box; otherwise the hint of the day, if on.
TEST_F(MainForm, EndOfSplashByThePrimaryWindowsControls) {
  // Controls: beside the clock, which the primary window always has, unless
  // the row takes it away.
  struct Row {
    bool Clock;
    int Controls;
    bool HintOption;
    bool Ready;
    bool Hint;
  } rows[] = {
      {false, 0, true, true, false}, {false, 1, true, true, false}, {true, 0, true, true, false},
      {true, 1, true, false, true},  {false, 2, true, false, true}, {false, 2, false, false, false},
  };
  // The clock counts as a control: no clock and one panel makes 1, as does the clock alone, and
  // both rows get the questions and the ready box. The clock with one panel makes 2, as do two
  // panels without it, and then only the hint option decides.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Controls << " controls, clock " << r.Clock << ", hints " << r.HintOption);
    Start();
    if (!r.Clock) delete PrimaryWindow->Clock;
    AddControls(PrimaryWindow, r.Controls);
    Options->data.ShowHintForToday = r.HintOption;
    Foreground(false);
    Tick();
    EXPECT_TRUE(SplashOver());
    std::vector<std::string> ready;
    // The first-run questions end at their first question, answered No.
    if (r.Ready) ready = {"Would you like a few standard Launch Buttons to be created ?", ReadyText};
    // The whole list is compared, so for rows that are not ready this also proves that no message
    // box came up at all.
    EXPECT_EQ(Boxes, ready);
    EXPECT_EQ(Enquiries.size(), r.Hint ? 1u : 0u);
    Boxes.clear();
    Enquiries.clear();
    TearDown();
    SetUp();
  }
}

TEST_F(MainForm, HintOfTheDayFromTodayOnwards) {
  Start();
  // The low word is the button, 1 for Yes and 2 for No, and bit 16 is the tick at "Don't show
  // hints on startup again". So two boxes ask for another hint and the third stops with the tick
  // set.
  Answers = {1, 1, 2 | (1 << 16)};
  const long today = static_cast<long>(Date());
  fmPopups->ShowHintOfTheDay();
  ASSERT_EQ(Enquiries.size(), 3u);
  for (size_t k = 0; k < Enquiries.size(); ++k) {
    const std::vector<std::string>& items = Enquiries[k];
    ASSERT_EQ(items.size(), 5u);
    // The day number picks the first hint and each Yes moves on by one, wrapping at 17. If today %
    // 17 is 16, the three boxes show hints 16, 0 and 1.
    EXPECT_EQ(items[0], std::string(HintsOfTheDay[(today + static_cast<long>(k)) % 17]) +
                            "\r\rWould like to see another hint ?");
    EXPECT_EQ(items[1], "Yes");
    EXPECT_EQ(items[2], "No");
    EXPECT_EQ(items[3], "$Hint for today");
    EXPECT_EQ(items[4], "0Don't show hints on startup again");
  }
  EXPECT_FALSE(Options->data.ShowHintForToday);
  EXPECT_FALSE(ModalBusy);

  // The same hint again the same day; closing the box ends it; no tick turns hints on.
  Enquiries.clear();
  // 0 stands for a box closed without a button. Bit 16 is clear too, so the option that the first
  // part turned off comes back on.
  Answers = {0};
  fmPopups->ShowHintOfTheDay();
  ASSERT_EQ(Enquiries.size(), 1u);
  EXPECT_EQ(Enquiries[0][0].substr(0, std::string(HintsOfTheDay[today % 17]).size()), HintsOfTheDay[today % 17]);
  EXPECT_TRUE(Options->data.ShowHintForToday);
}

TEST_F(MainForm, HintLoopClearsModalBusyOnAnException) {
  Start();
  bool busyInside = false;
  SetEnquiryResponderForTest([&](const std::vector<std::string>&, BYTE) -> int {
    // Records the flag while the box is open. Without this, a loop that never set ModalBusy would
    // also pass the check at the end. The lambda names its return type because a body that only
    // throws would give void.
    busyInside = ModalBusy;
    throw std::runtime_error("box failed");
  });
  EXPECT_THROW(fmPopups->ShowHintOfTheDay(), std::runtime_error);
  EXPECT_TRUE(busyInside);
  EXPECT_FALSE(ModalBusy);
}

TEST_F(MainForm, HintTextsAsWritten) {
  EXPECT_STREQ(HintsOfTheDay[0],
               "If icons appear blurred, press F1 and open the Contents page of the help file.\r"
               "See MISCELLANEOUS | KNOWN BUGS for a solution.");
  EXPECT_STREQ(HintsOfTheDay[10],
               "To remove the \"Shortcut Arrow\" from a Launch button, right-click on it, and choose \"Resolve\" or "
               "\"Resolve Icon\".");
  // Index 16 is the last one that the remainder by 17 can reach.
  EXPECT_STREQ(HintsOfTheDay[16], "If you don't like the icon used for a button, you can choose another.");
}

// The application's minimise hides every visible launch window; activating
// the application within a second does not bring the current window back.
TEST_F(MainForm, MinimiseAndActivation) {
  Start();
  Foreground(false);
  Tick();
  TLaunchWindow* second = NewLaunchWindow();
  second->SetBounds(200, 200, 200, 100);
  ShowLaunchWindow(second);
  ASSERT_TRUE(second->Visible());
  PrimaryWindow->Show();
  ASSERT_TRUE(PrimaryWindow->Visible());

  MSG other;
  other.hwnd = PrimaryWindow->Handle();
  other.message = WM_SYSCOMMAND;
  other.wParam = SC_MINIMIZE;
  bool handled = true;
  // The same command addressed to a launch window rather than the application, so no window may be
  // hidden. handled starts as true to show that AppMessage itself sets it to false and lets normal
  // processing go on.
  fmPopups->AppMessage(other, handled);
  EXPECT_FALSE(handled);
  EXPECT_TRUE(PrimaryWindow->Visible());

  MSG minimise = other;
  minimise.hwnd = Application->Handle();
  handled = true;
  TDateTime before = Now();
  fmPopups->AppMessage(minimise, handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(PrimaryWindow->Visible());
  EXPECT_FALSE(second->Visible());
  EXPECT_GE(fmPopups->LastMinimiseTime, before);

  ASSERT_NE(CurrentWindow, nullptr);
  fmPopups->Perform(WM_ACTIVATEAPP, 1, 0);
  EXPECT_FALSE(CurrentWindow->Visible());
  // A TDateTime counts days, so 2.0 / 86400.0 is two seconds. That puts the minimise outside the
  // one second in which an activation is ignored, and the same message now shows the window.
  fmPopups->LastMinimiseTime = Now() - 2.0 / 86400.0;
  fmPopups->Perform(WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(CurrentWindow->Visible());

  // Hidden again, so that the visible window afterwards can only be the work of SC_RESTORE.
  HideLaunchWindow(CurrentWindow, true);
  MSG restore = minimise;
  restore.wParam = SC_RESTORE;
  fmPopups->AppMessage(restore, handled);
  EXPECT_TRUE(CurrentWindow->Visible());
}

TEST_F(MainForm, ActivationRemembersTheForegroundWindow) {
  Start();
  TFakeWindow other;
  other.ClassName = "OtherProgram";
  other.Caption = "Other";
  other.Rect = RECT{0, 0, 100, 100};
  HWND w = AddFakeWindowForTest(other);
  SetForegroundWindow(w);
  // With wParam 1 the form stores the window that has the foreground at that moment; with 0, when
  // the application is deactivated, it forgets it.
  fmPopups->Perform(WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(PreviousForegroundWindow, w);
  fmPopups->Perform(WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(PreviousForegroundWindow, 0u);
}

// Beside a control the menu leaves the control's client area free; at the
// pointer it opens towards the screen's wider side, a double-click width away.
TEST_F(MainForm, PopupMenuPlacement) {
  Start();
  Foreground(false);
  Tick();
  auto* item = new TMenuItem(fmPopups);
  item->SetCaption("Item");
  ppLaunchWindow->Items()->Add(item);
  std::vector<RECT> shown;
  // The responder stands in for the open menu: it notes the rectangle the menu would take on the
  // screen and returns 0, meaning that no item was chosen.
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT& Where) {
    shown.push_back(Where);
    return 0u;
  });

  AddControls(PrimaryWindow, 1);
  TControl* c = PrimaryWindow->Controls(0);
  TPoint o = c->ClientOrigin();
  fmPopups->ShowPopupMenu(ppLaunchWindow, c, 10);
  ASSERT_EQ(shown.size(), 1u);
  const RECT m = shown[0];
  // Strict comparisons, so a menu that only touches the control's edge does not overlap it. Both
  // rectangles are in screen coordinates, the control's by way of ClientOrigin.
  bool overlaps = m.left < o.x + c->Width() && m.right > o.x && m.top < o.y + c->Height() && m.bottom > o.y;
  EXPECT_FALSE(overlaps) << m.left << "," << m.top << "," << m.right << "," << m.bottom;
  EXPECT_EQ(ppLaunchWindow->Alignment, paRight);

  const int mid = Screen->Width() / 2, y = Screen->Height() / 2;
  struct Row {
    int X;
    // The exact middle belongs to the right-aligned side; only a pointer left of it gets a menu
    // that opens to the right.
    TPopupAlignment Alignment;
  } rows[] = {{mid - 100, paLeft}, {mid + 100, paRight}, {mid, paRight}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.X);
    shown.clear();
    SetCursorPos(r.X, y);
    fmPopups->PopupMenuAt(ppLaunchWindow, nullptr, 0, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ppLaunchWindow->Alignment, r.Alignment);
    if (r.Alignment == paLeft) EXPECT_EQ(shown[0].left, r.X + 5);
    else EXPECT_EQ(shown[0].right, r.X - 4);
  }
  // A control on no window: at the pointer.
  TPanel loose(nullptr);
  shown.clear();
  SetCursorPos(mid - 100, y);
  fmPopups->ShowPopupMenu(ppLaunchWindow, &loose, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].left, mid - 100 + 5);
}

TEST_F(MainForm, PopupMenuResetsTheCurrentWindowsAutoHide) {
  Start();
  auto* item = new TMenuItem(fmPopups);
  item->SetCaption("Item");
  ppShutDown->Items()->Add(item);
  SetPopupMenuResponderForTest([](HMENU, UINT, const RECT&) { return 0u; });
  ASSERT_NE(CurrentWindow, nullptr);
  CurrentWindow->SetAutoHide(true);
  CurrentWindow->AutoHideTimer->SetInterval(500);
  fmPopups->PopupMenuAt(ppShutDown, nullptr, 0, true);
  // The interval goes from 500 to the largest unsigned value, so the window cannot hide itself
  // while the menu is in use.
  EXPECT_EQ(CurrentWindow->AutoHideTimer->Interval(), 0xFFFFFFFFu);
  // Without a current window the menu still opens.
  TLaunchWindow* keep = CurrentWindow;
  CurrentWindow = nullptr;
  fmPopups->PopupMenuAt(ppShutDown, nullptr, 0, true);
  CurrentWindow = keep;
}

TEST_F(MainForm, ActivationMessageShowsThePrimaryWindow) {
  Start();
  Foreground(false);
  Tick();
  ActivateMessage = RegisterWindowMessage("QRBActivate");
  ASSERT_NE(ActivateMessage, 0u);
  HideLaunchWindow(PrimaryWindow, true);
  ASSERT_FALSE(PrimaryWindow->Visible());
  // Nothing else shows it: no message, message 0.
  fmPopups->Perform(0, 0, 0);
  ActivateMessage = 0;
  // Both sides are 0 here, so a form that merely compared the message with ActivateMessage would
  // show the window. An unregistered message must match nothing.
  fmPopups->Perform(0, 0, 0);
  EXPECT_FALSE(PrimaryWindow->Visible());
  ActivateMessage = RegisterWindowMessage("QRBActivate");
  // Finds the form by class and caption, as a second instance of the program would have to. The
  // message is posted, not sent, so it arrives only when events are processed, hence the wait.
  ASSERT_TRUE(PostMessage(FindWindow("TfmPopups", "Lumorra"), ActivateMessage, 0, 0));
  EXPECT_TRUE(WaitFor([] { return PrimaryWindow->Visible(); }));
}

TEST_F(MainForm, HelpAndEndOfSession) {
  Start();
  Application->HelpFile = "C:\\Lumorra\\Lumorra.HLP";
  // The counter runs on through the whole process, so only the difference is checked.
  int before = HelpRequestCountForTest();
  fmPopups->Perform(WM_HELP, 0, 0);
  EXPECT_EQ(HelpRequestCountForTest(), before + 1);
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_CONTENTS);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "");

  EXPECT_EQ(fmPopups->Perform(WM_QUERYENDSESSION, 0, 0), 1);
  TLaunchWindow* keep = PrimaryWindow;
  PrimaryWindow = nullptr;
  EXPECT_EQ(fmPopups->Perform(WM_QUERYENDSESSION, 0, 0), 1);
  PrimaryWindow = keep;
}

// After a change of the default printer the buttons of printers take their
// icons again; other buttons are left alone.
TEST_F(MainForm, APrinterNoticeRefreshesThePrinterButtons) {
  Start();
  SetShellPrintersForTest({"Laser"});
  PItemIDList printers = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(printers, CSIDL_PRINTERS));
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(printers, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  desktop->Release();
  IEnumIDList* e = nullptr;
  ASSERT_EQ(folder->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e), S_OK);
  PItemIDList laser = nullptr, rel = nullptr;
  DWORD got = 0;
  // Each item is relative to the printers folder and is joined to the folder's own list to make a
  // full one. The relative list is freed every time; the full one is kept only for the first
  // "Laser" and freed otherwise.
  while (e->Next(1, &rel, &got) == S_OK) {
    PItemIDList full = ConcatPIDLs(printers, rel);
    FreePIDL(rel);
    std::string name;
    GetPrinterOfPIDL(full, name);
    if (name == "Laser" && !laser)
      laser = full;
    else
      FreePIDL(full);
  }
  e->Release();
  folder->Release();
  ASSERT_NE(laser, nullptr);
  // Two buttons without icons whose settings now ask for the shell's icon.
  auto iconless = [](PItemIDList List) {
    TLaunchButton* b = NewButton(PrimaryWindow);
    // The default icon is switched off while the list is set, so the button takes no icon yet, and
    // switched on afterwards. An icon found later must therefore come from the notice.
    b->IconUseDefault = false;
    b->SetIDList(List);
    b->IconUseDefault = true;
    return b;
  };
  TLaunchButton* printer = iconless(laser);
  // This button stands for the printers folder itself, which is not a printer, so the notice must
  // pass it over.
  TLaunchButton* other = iconless(printers);
  ASSERT_EQ(printer->LargeIcon(), 0u);
  ASSERT_EQ(other->LargeIcon(), 0u);
  fmPopups->Perform(WM_USER + 501, 0, 0);
  EXPECT_NE(printer->LargeIcon(), 0u);
  EXPECT_EQ(other->LargeIcon(), 0u);
  delete printer;
  delete other;
  SetShellPrintersForTest({});
}

TEST_F(MainForm, DestroyFreesTheFileTargetAndTheGlobals) {
  Start();
  // Counted after Start, so that what the form and the windows hold already is part of the base
  // and only LastFileTarget adds one.
  long live = ShellAllocLiveCount();
  fmPopups->LastFileTarget = GetIDList("C:\\WINDOWS");
  ASSERT_NE(fmPopups->LastFileTarget, nullptr);
  EXPECT_EQ(ShellAllocLiveCount(), live + 1);
  // Deleted directly, not through the application. The destructor has to clear fmPopups and the
  // menu globals itself, and DoneApplication in TearDown must not meet the form again.
  delete fmPopups;
  EXPECT_EQ(ShellAllocLiveCount(), live);
  EXPECT_EQ(fmPopups, nullptr);
  EXPECT_EQ(DefaultEdgeBitmaps[0], nullptr);
  EXPECT_EQ(DefaultEdgeBitmaps[1], nullptr);
  EXPECT_EQ(ppFile, nullptr);
  EXPECT_EQ(FindWindow("TfmPopups", "Lumorra"), 0u);
}

TEST(AboutColours, DimColour) {
  struct Row {
    TColor In, Out;
  } rows[] = {
      {0x000080, 0x000080},  // Ruby: sum 128, kept
      {0xC0C0C0, 0x4A4A4A},  // sum 576: each byte 192 * 224 div 576
      {0x800000, 0x800000},
      {0xFFFFFF, 0x4A4A4A},
      {0x0000E1, 0x0000E0},  // just above the limit
  };
  // A sum of the three bytes above 224 is scaled down to it, rounding down. White has 765, so each
  // byte becomes 255 * 224 div 765 = 74, or 0x4A; 0xE1 is 225 and becomes 225 * 224 div 225 = 224,
  // or 0xE0.
  for (const Row& r : rows) EXPECT_EQ(DimColour(r.In), r.Out) << std::hex << r.In;
  // 0x10 + 0x20 + 0x30 = 0x60: the bytes are added without weights.
  EXPECT_EQ(ColourSum(0x102030), 0x60);
}

}  // namespace
