// The library's window helpers on the offscreen platform: our own forms
// through the stand-in, other programs' windows as the desktop's test fakes.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "../platform/vcl/private/FormsDesktop.h"
#include "Forms.h"
#include "Options.h"
#include "QelLibrary.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinPower.h"
#include "WinUser.h"

// Rectangles compare and print in the tests (found beside RECT, outside any namespace).
static bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
static std::ostream& operator<<(std::ostream& O, const RECT& R) {
  return O << "(" << R.left << "," << R.top << "," << R.right << "," << R.bottom << ")";
}

namespace {

using Log = std::vector<std::string>;

// Each test gets a fresh fixture object, but the application, the fake windows, Options, the
// autohide bars and the power recorder are global. SetUp therefore starts from an empty desktop,
// and TearDown puts back whatever a test may have changed.
class Windows : public ::testing::Test {
protected:
  void SetUp() override {
    // Static because a Qt application object needs argc and argv to stay valid for its whole life,
    // which runs past the end of SetUp.
    static int argc = 1;
    static char name[] = "test_windows";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InstallFormDesktop();
    ClearFakeWindowsForTest();
  }
  void TearDown() override {
    ClearFakeWindowsForTest();
    // Some tests create Options and leave it to be freed here. It must also go back to null, since
    // the next test would otherwise see a dangling pointer, and the slide test counts on having no
    // options at first.
    delete Options;
    Options = nullptr;
    // Asks each edge for its registered bar and unregisters that same handle, so a test that stops
    // early cannot leave a strip cut out of a later test's work area.
    for (UINT e = ABE_LEFT; e <= ABE_BOTTOM; ++e) {
      APPBARDATA abd;
      abd.uEdge = e;
      abd.hWnd = static_cast<HWND>(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &abd));
      abd.lParam = FALSE;
      SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd);
    }
    // The recorder set by the shutdown test refers to locals of that test, so it must not stay
    // installed after it.
    SetPowerRecorderForTest(nullptr);
    DoneApplication();
  }

  // The caption matters beyond looks: each entry in the fake window log starts with it, so short
  // captions keep the expected logs readable.
  static HWND Fake(const std::string& Caption, RECT R, bool Iconic = false) {
    TFakeWindow w;
    w.ClassName = "TFake";
    w.Caption = Caption;
    w.Rect = R;
    w.Iconic = Iconic;
    return AddFakeWindowForTest(w);
  }
  static RECT RectOf(HWND Wnd) {
    RECT r;
    GetWindowRect(Wnd, &r);
    return r;
  }
  // The form is owned by Application, so tests need not delete it themselves.
  TForm* ShownForm(int L, int T, int W, int H) {
    auto* f = new TForm(Application);
    f->SetBounds(L, T, W, H);
    f->Show();
    return f;
  }
};

// ---- Forms and metrics.

TEST_F(Windows, FormExGridStepIsClampedAndEdgesKeepTheSize) {
  TFormEx f(nullptr);
  EXPECT_EQ(f.Granularity(), 1);
  struct {
    int Setting, Step;
  } cases[] = {{0, 1}, {-3, 1}, {4, 4}, {36, 36}, {50, 36}};
  // Settings are clamped to 1..36: 0 and -3 give 1, 4 and 36 pass unchanged, and 50 gives 36.
  for (auto c : cases) {
    f.GranularityRef = &c.Setting;
    EXPECT_EQ(f.Granularity(), c.Step) << c.Setting;
  }
  f.SetBounds(10, 20, 100, 50);
  // Setting the right or bottom edge moves the form instead of stretching it: with a size of 100
  // by 50, right 300 gives left 200 and bottom 400 gives top 350.
  f.SetRight(300);
  f.SetBottom(400);
  EXPECT_EQ(f.BoundsRect(), Rect(200, 350, 300, 400));
  EXPECT_EQ(f.Right(), 300);
  EXPECT_EQ(f.Bottom(), 400);
}

TEST_F(Windows, BorderStylesGiveTheirFrameAndCaptionMetrics) {
  struct {
    TFormBorderStyle Style;
    int Frame, Caption;  // metric indices, -1 for none
  } cases[] = {
      {bsNone, -1, -1},
      {bsSingle, SM_CXDLGFRAME, SM_CYCAPTION},
      {bsSizeable, SM_CXFRAME, SM_CYCAPTION},
      {bsDialog, SM_CXDLGFRAME, SM_CYCAPTION},
      {bsToolWindow, SM_CXDLGFRAME, SM_CYSMCAPTION},
      {bsSizeToolWin, SM_CXFRAME, SM_CYSMCAPTION},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.Style);
    // An index of -1 stands for no metric at all, so the expected width or height is 0 and
    // GetSystemMetrics is not asked.
    EXPECT_EQ(BorderWidthOf(c.Style), c.Frame < 0 ? 0 : GetSystemMetrics(c.Frame));
    EXPECT_EQ(CaptionHeightOf(c.Style), c.Caption < 0 ? 0 : GetSystemMetrics(c.Caption));
  }
}

TEST_F(Windows, TextSizesOnOneLineAndOnItsOwnLines) {
  TBitmap b;
  b.SetSize(200, 100);
  TCanvas* c = b.Canvas();
  HDC dc = c->Handle();
  TSize s;
  GetTextSize(dc, "Hello", s);
  EXPECT_EQ(s.cx, c->TextWidth("Hello"));
  EXPECT_EQ(s.cy, c->TextHeight("Hello"));

  int line = c->TextHeight("Wg");
  // The width is that of the widest line and the height is the sum of the lines. The text mixes
  // "\r\n" and "\n", and each counts as a single break, giving three lines.
  GetMultiLineTextSize(dc, "ab\r\nthe longest line\nc", s);
  EXPECT_EQ(s.cx, c->TextWidth("the longest line"));
  EXPECT_EQ(s.cy, 3 * line);
  // No width to break at: a long line stays one line.
  std::string longText(60, 'x');
  GetMultiLineTextSize(dc, longText, s);
  EXPECT_EQ(s.cx, c->TextWidth(longText));
  EXPECT_EQ(s.cy, line);
}

TEST_F(Windows, LowestChildBottomCountsVisibleChildrenOnly) {
  TForm f(nullptr);
  // With no children the result is INT_MIN, which cannot be mistaken for a real bottom edge.
  EXPECT_EQ(LowestChildBottom(&f), INT_MIN);
  auto* a = new TWinControl(&f);
  a->SetParent(&f);
  a->SetBounds(0, 10, 20, 30);
  auto* b = new TWinControl(&f);
  b->SetParent(&f);
  b->SetBounds(0, 50, 20, 30);
  // The bottoms are 10 + 30 = 40 and 50 + 30 = 80. Hiding the lower child brings the result back
  // to 40.
  EXPECT_EQ(LowestChildBottom(&f), 80);
  b->Hide();
  EXPECT_EQ(LowestChildBottom(&f), 40);
}

// ---- The pointer.

TEST_F(Windows, NudgeMovesThePointerBackAndForth) {
  SetCursorPos(100, 100);
  std::vector<int> xs;
  // Calls with true alternate between one pixel right and one pixel left. A call with false leaves
  // the pointer alone but resets the direction, so the last call goes right to 102 and not back to
  // 100.
  for (bool move : {true, true, true, false, true}) {
    NudgeCursor(move);
    POINT p;
    GetCursorPos(&p);
    xs.push_back(p.x);
  }
  EXPECT_EQ(xs, (std::vector<int>{101, 100, 101, 101, 102}));
  // The direction outlives the call, so it is reset here for whoever nudges next.
  NudgeCursor(false);
}

TEST_F(Windows, PointerGoesToControlCoordinates) {
  TForm* f = ShownForm(40, 60, 200, 100);
  SetCursorPosIn(f, 5, 7);
  POINT p;
  GetCursorPos(&p);
  TPoint o = f->ClientOrigin();
  EXPECT_EQ(p.x, o.x + 5);
  EXPECT_EQ(p.y, o.y + 7);
  // Without a control the coordinates are taken as screen coordinates.
  SetCursorPosIn(nullptr, 3, 4);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
}

TEST_F(Windows, HourglassLastsUntilMessagesAreTakenAgain) {
  ShowHourglass();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ShowHourglass();  // twice is still one cursor to take back
  PumpMessages();
  // Qt stacks override cursors, so a second one pushed by the repeated call would still show here
  // after a single restore.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- Sliding.

TEST_F(Windows, SlideVisitsEvenStepsOnAFastDisplay) {
  HWND w = Fake("w", RECT{0, 0, 50, 50});
  SlideWindow(w, 100, 40, 4);
  // An entry reads caption, "pos", x, y, width, height, flags. The flags 21 are SWP_NOSIZE (1),
  // SWP_NOZORDER (4) and SWP_NOACTIVATE (16), which is why the zero sizes do not shrink the
  // window. Four moves over 100 by 40 make steps of 25 by 10.
  EXPECT_EQ(FakeWindowLogForTest(), (Log{"w pos 25 10 0 0 21", "w pos 50 20 0 0 21", "w pos 75 30 0 0 21",
                                         "w pos 100 40 0 0 21"}));
  EXPECT_EQ(RectOf(w), (RECT{100, 40, 150, 90}));
}

TEST_F(Windows, SlideJumpsWithOneMoveAndTakesTheSettingBelowOne) {
  HWND w = Fake("w", RECT{10, 10, 20, 20});
  SlideWindow(w, 30, 50, 1);
  SlideWindow(w, 70, 10, 0);  // no options: one move
  Options = new TOptions();
  Options->data.LW_WindowMoves = 2;
  // A count below one is taken from LW_WindowMoves, here 2, so the way from x 70 to 10 has one
  // stop halfway at 40.
  SlideWindow(w, 10, 10, -1);
  EXPECT_EQ(FakeWindowLogForTest(),
            (Log{"w pos 30 50 0 0 21", "w pos 70 10 0 0 21", "w pos 40 10 0 0 21", "w pos 10 10 0 0 21"}));
}

TEST_F(Windows, SlowDisplayDoublesTheStepAndDrawsOnlyTheLast) {
  TFakeWindow slow;
  slow.Caption = "s";
  slow.Rect = RECT{0, 0, 10, 10};
  slow.MoveDelayMs = 300;  // above a second divided by four moves
  HWND w = AddFakeWindowForTest(slow);
  SlideWindow(w, 400, 0, 4);
  // The first move takes 300 ms, more than 1000 / 4 = 250, so the step doubles from 100 to 200.
  // The next stop is 300, and the one after is cut off at the target, 400. The middle move has
  // flags 29, which is 21 plus SWP_NOREDRAW (8); the last is drawn again.
  EXPECT_EQ(FakeWindowLogForTest(), (Log{"s pos 100 0 0 0 21", "s pos 300 0 0 0 29", "s pos 400 0 0 0 21"}));
}

TEST_F(Windows, OwnFormSlidesToo) {
  TForm* f = ShownForm(10, 20, 100, 80);
  SlideWindow(f->Handle(), 200, 120, 4);
  EXPECT_EQ(f->Left(), 200);
  EXPECT_EQ(f->Top(), 120);
  EXPECT_EQ(f->Width(), 100);
  EXPECT_EQ(RectOf(f->Handle()), Rect(200, 120, 300, 200));
}

// ---- Work area and taskbar.

TEST_F(Windows, AutoHideBarKeepsItsStripFree) {
  RECT screen;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0));
  // The expected rectangles below are worked out from the full screen, so they hold only if
  // nothing else takes space from the work area.
  ASSERT_EQ(screen.right, GetSystemMetrics(SM_CXSCREEN));  // offscreen: no panels
  ASSERT_EQ(screen.bottom, GetSystemMetrics(SM_CYSCREEN));
  TRect r;
  GetWorkArea(r);
  EXPECT_EQ(r, screen);
  struct {
    UINT Edge;
    RECT Expect;
  } cases[] = {
      {ABE_BOTTOM, RECT{screen.left, screen.top, screen.right, screen.bottom - 2}},
      {ABE_TOP, RECT{screen.left, screen.top + 2, screen.right, screen.bottom}},
      {ABE_LEFT, RECT{screen.left + 2, screen.top, screen.right, screen.bottom}},
      {ABE_RIGHT, RECT{screen.left, screen.top, screen.right - 2, screen.bottom}},
  };
  HWND bar = CreateWindowHandle("TBar", "", false, nullptr);
  for (auto c : cases) {
    SCOPED_TRACE(c.Edge);
    APPBARDATA abd;
    abd.hWnd = bar;
    abd.uEdge = c.Edge;
    abd.lParam = TRUE;
    ASSERT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd));
    EXPECT_TRUE(AutoHideBarOnEdge(c.Edge));
    GetWorkArea(r);
    EXPECT_EQ(r, c.Expect);
    // Unregistered before the next edge is tried, so that each case measures the strip of one bar
    // alone.
    abd.lParam = FALSE;
    SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd);
    EXPECT_FALSE(AutoHideBarOnEdge(c.Edge));
  }
  // A bar whose window went is no bar.
  APPBARDATA abd;
  abd.hWnd = bar;
  abd.uEdge = ABE_BOTTOM;
  abd.lParam = TRUE;
  SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd);
  // The window is destroyed while still registered, so the answer has to depend on the window's
  // existence and not just on the registration.
  DestroyWindowHandle(bar);
  EXPECT_FALSE(AutoHideBarOnEdge(ABE_BOTTOM));
}

TEST_F(Windows, NoTaskbarOnLinux) {
  EXPECT_EQ(FindTaskbar(), 0u);
  EXPECT_NO_THROW(RestoreTaskbar(true));
  EXPECT_NO_THROW(RestoreTaskbar(false));
  APPBARDATA abd;
  EXPECT_FALSE(SHAppBarMessage(ABM_GETTASKBARPOS, &abd));
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &abd), 0u);
}

TEST_F(Windows, ShutdownSaysWhetherTheRequestWasDelivered) {
  for (bool answer : {true, false}) {
    std::vector<std::string> calls;
    // The recorder's return value plays the part of the delivery result, and ShutdownWindows must
    // pass it on. A failed request is not repeated: one "PowerOff" is expected in both cases.
    SetPowerRecorderForTest([&](const std::string& Method) {
      calls.push_back(Method);
      return answer;
    });
    EXPECT_EQ(ShutdownWindows(), answer);
    EXPECT_EQ(calls, std::vector<std::string>{"PowerOff"});
  }
}

// ---- Other programs' windows.

TEST_F(Windows, ActivateRestoresByTheWindowsKind) {
  struct {
    const char* Caption;
    bool Iconic;
    bool MsDos;  // has a child of class "ttyGrab"
    Log Expect;
  } cases[] = {
      // The restores are posted, so they arrive after the foreground call.
      {"dos", true, true, {"dos foreground", "dos syscommand 61728", "dos syscommand 61728"}},
      {"min", true, false, {"min show 9", "min foreground"}},
      {"normal", false, true, {"normal foreground"}},
  };
  // In the log, 61728 is SC_RESTORE and 9 is SW_RESTORE. A minimised window with a "ttyGrab" child
  // is restored by posted system commands, another minimised one by a show call before it comes to
  // the foreground. A window that is not minimised is just brought forward, whatever its children.
  for (auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    ClearFakeWindowsForTest();
    TFakeWindow f;
    f.Caption = c.Caption;
    f.Iconic = c.Iconic;
    if (c.MsDos) f.ChildClasses = {"ttyGrab"};
    HWND w = AddFakeWindowForTest(f);
    WindowActivated = false;
    ActivateWindow(w);
    // Delivers the posted restores; without this the "dos" log would lack its system commands and
    // the window would still be minimised.
    PumpMessages();
    EXPECT_EQ(FakeWindowLogForTest(), c.Expect);
    EXPECT_TRUE(WindowActivated);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_FALSE(IsIconic(w));
  }
}

TEST_F(Windows, IconFallsBackThroughSizesAndClass) {
  struct {
    int Big, Small, ClassBig, ClassSmall;
    bool AskBig;
    int Expect;  // the size of the icon given, 0 for none
  } cases[] = {
      {32, 16, 0, 0, true, 32},  {32, 16, 0, 0, false, 16}, {0, 16, 32, 0, true, 32},
      {0, 16, 0, 0, true, 16},   {0, 0, 0, 16, true, 16},   {0, 0, 32, 0, false, 32},
      {0, 0, 0, 0, true, 0},
  };
  // The window's own icon of the size asked for comes first, then the class icon of that size, and
  // only then the other size. So with a small window icon of 16 and a big class icon of 32, asking
  // for big gives 32.
  for (auto c : cases) {
    TFakeWindow w;
    w.Caption = "icon";
    w.BigIcon = c.Big;
    w.SmallIcon = c.Small;
    w.ClassBigIcon = c.ClassBig;
    w.ClassSmallIcon = c.ClassSmall;
    HWND h = AddFakeWindowForTest(w);
    HICON icon = GetWindowIcon(h, c.AskBig);
    EXPECT_EQ(DesktopIconSizeForTest(icon), c.Expect) << c.Big << c.Small << c.ClassBig << c.ClassSmall << c.AskBig;
    // The same icon each time: the caller never frees it.
    EXPECT_EQ(GetWindowIcon(h, c.AskBig), icon);
  }
}

TEST_F(Windows, CaptionOfAWindowAndOfNone) {
  HWND w = Fake("Text Editor - notes.txt", RECT{});
  std::string s = "old";
  GetWindowCaption(w, s);
  EXPECT_EQ(s, "Text Editor - notes.txt");
  // With no window the string is emptied, so the caller does not keep the previous caption.
  GetWindowCaption(0, s);
  EXPECT_EQ(s, "");
}

TEST_F(Windows, WindowListHasOursThenTheOthers) {
  TForm* f = ShownForm(0, 0, 50, 50);
  f->SetCaption("Ours");
  HWND a = Fake("A", RECT{});
  HWND b = Fake("B", RECT{});  // the newest is on top
  std::vector<HWND> seen;
  // A callback passed as a plain function pointer cannot capture, so the vector travels through
  // the LPARAM. Returning TRUE keeps the enumeration going.
  EnumWindows([](HWND W, LPARAM P) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(P)->push_back(W);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  auto at = [&](HWND W) { return std::find(seen.begin(), seen.end(), W) - seen.begin(); };
  // A window that was not found gets the index seen.size(), so this check proves that our form is
  // in the list before positions are compared.
  ASSERT_LT(at(f->Handle()), static_cast<long>(seen.size()));
  EXPECT_LT(at(f->Handle()), at(b));
  EXPECT_LT(at(b), at(a));
  // Class and caption match regardless of case. With a second argument the search starts behind
  // that window in stacking order: after b comes a, and after a there is no further match.
  EXPECT_EQ(FindWindowEx(0, 0, "tfake", "a"), a);
  EXPECT_EQ(FindWindowEx(0, b, "TFake", nullptr), a);
  EXPECT_EQ(FindWindowEx(0, a, "TFake", nullptr), 0u);
}

// ---- Free area and moving other windows out of it.

TEST_F(Windows, FreeAreaLiesBesideTheForm) {
  TRect work;
  GetWorkArea(work);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct {
    int L, T, W, H;
    TRect Free;
  } cases[] = {
      // Tall forms: free beside them, on the side away from the screen's middle.
      {0, 0, 60, 300, Rect(60, work.top, work.right, work.bottom)},
      {sw - 60, 0, 60, 300, Rect(work.left, work.top, sw - 60, work.bottom)},
      // Wide forms: free above or below.
      {0, 0, 300, 60, Rect(work.left, 60, work.right, work.bottom)},
      {0, sh - 60, 300, 60, Rect(work.left, work.top, work.right, sh - 60)},
  };
  for (auto c : cases) {
    TForm* f = ShownForm(c.L, c.T, c.W, c.H);
    TRect fr, br;
    ASSERT_TRUE(GetFreeArea(f, fr, br, true));
    EXPECT_EQ(fr, c.Free) << c.L << "," << c.T;
    EXPECT_EQ(br, Rect(c.L, c.T, c.L + c.W, c.T + c.H));
    delete f;
  }
  TForm hidden(nullptr);
  // Filled with something other than zero, so the checks show that a failed call clears both
  // rectangles.
  TRect fr = Rect(1, 1, 1, 1), br = fr;
  EXPECT_FALSE(GetFreeArea(&hidden, fr, br, true));
  EXPECT_EQ(fr, TRect{});
  EXPECT_EQ(br, TRect{});
  EXPECT_FALSE(GetFreeArea(nullptr, fr, br, true));
}

TEST_F(Windows, MaximisedFormLeavesTheAreaBelowItsButtons) {
  TForm* f = ShownForm(0, 0, 400, 300);
  f->SetWindowState(wsMaximized);
  TPoint o = f->ClientOrigin();
  TRect b = f->BoundsRect();
  TRect fr, br;
  // Without a child the whole client area is free, no band.
  ASSERT_TRUE(GetFreeArea(f, fr, br, true));
  EXPECT_EQ(fr, Rect(o.x, o.y, b.right, b.bottom));
  // The band ends where the client area starts, so only the frame and caption part above it is
  // counted.
  EXPECT_EQ(br.bottom, o.y);
  auto* button = new TWinControl(f);
  button->SetParent(f);
  button->SetBounds(0, 0, 40, 40);
  ASSERT_TRUE(GetFreeArea(f, fr, br, true));
  // The button's bottom, 40, moves the start of the free area down, and the band grows by the same
  // amount. With true as last argument both are in screen coordinates; with false, below, they are
  // in client coordinates.
  EXPECT_EQ(fr, Rect(o.x, o.y + 40, b.right, b.bottom));
  EXPECT_EQ(br, Rect(b.left, b.top, b.right, o.y + 40));
  ASSERT_TRUE(GetFreeArea(f, fr, br, false));
  TRect c = f->ClientRect();
  EXPECT_EQ(fr, Rect(c.left, 40, c.right, c.bottom));
  EXPECT_EQ(br, Rect(c.left, c.top, c.right, 40));
}

TEST_F(Windows, WindowInTheStripSlidesIntoTheFreeArea) {
  Options = new TOptions();
  Options->data.LW_WindowMoves = 3;
  const TRect freeRect = Rect(100, 0, 800, 600), bar = Rect(0, 0, 100, 600);
  HWND w = Fake("w", RECT{50, 500, 250, 650});
  MoveWindowIntoArea(w, freeRect, bar);
  // The window is 200 by 150. Its left edge moves from 50 to 100 to clear the bar, and its top
  // from 500 to 450 so that the bottom fits at 600. The size stays the same, and the slide takes
  // the three moves set in the options.
  EXPECT_EQ(RectOf(w), (RECT{100, 450, 300, 600}));
  EXPECT_EQ(FakeWindowLogForTest().size(), 3u);

  ClearFakeWindowsForTest();
  HWND outside = Fake("outside", RECT{200, 0, 300, 100});
  HWND big = Fake("big", RECT{0, 0, 750, 100});
  TFakeWindow zoomed;
  zoomed.Caption = "zoomed";
  zoomed.Rect = RECT{0, 0, 200, 200};
  zoomed.Zoomed = true;
  AddFakeWindowForTest(zoomed);
  // None of these may move: the first does not touch the bar, the second is 750 wide while the
  // free area has 700, and the third overlaps the bar and would fit but is maximised.
  for (HWND h : {outside, big, FindWindowEx(0, 0, nullptr, "zoomed")}) MoveWindowIntoArea(h, freeRect, bar);
  EXPECT_EQ(FakeWindowLogForTest(), Log{});
}

}  // namespace
