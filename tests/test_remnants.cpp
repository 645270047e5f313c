// Remnant strips, docking, sliding and auto-hide of launch windows on the
// offscreen platform, whose work area is the whole screen unless an auto-hide
// bar keeps a strip free.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "UniversalTimer.h"
#include "WinDesktop.h"
#include "WinUser.h"

// Both operators stand outside the unnamed namespace, because the test library's templates find
// them through the namespace of RECT.
static bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
// Makes a failed comparison print the four edges in place of raw bytes.
static std::ostream& operator<<(std::ostream& O, const RECT& R) {
  return O << "(" << R.left << "," << R.top << "," << R.right << "," << R.bottom << ")";
}

namespace {

// The base interval expected while the auto-hide timer is waiting or stopped and nothing else
// needs a tick.
constexpr std::uint32_t IdleBase = 0x7FFFFFFF;

// Takes width and height, while Rect takes the right and bottom edges.
TRect RectWH(int L, int T, int W, int H) { return Rect(L, T, L + W, T + H); }

// Starts the application, options and launch windows afresh for each test and takes them down
// again. Tests place windows relative to WA and not to fixed screen sizes.
class Remnants : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, so that the arguments stay valid after SetUp returns, for as long as the application
    // may refer to them.
    static int argc = 1;
    static char name[] = "test_remnants";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ClearFakeWindowsForTest();
    ResetRegistryLocationForTest();
    // The base key is switched and the old test key deleted before options and windows are
    // created, so they cannot pick up values saved by an earlier test.
    RegistryBaseKey = "\\RemnantTest";
    TRegistry raw;
    raw.DeleteKey("\\RemnantTest");
    CreateOptions();
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    GetWorkArea(WA);
  }
  void TearDown() override {
    for (HWND bar : Bars) {
      // Bars holds only the handles and not their edges, so each bar is signed off from all four.
      // A bar left registered would narrow the next test's work area.
      for (UINT e = ABE_LEFT; e <= ABE_BOTTOM; ++e) {
        APPBARDATA abd;
        abd.hWnd = bar;
        abd.uEdge = e;
        abd.lParam = FALSE;
        SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd);
      }
      DestroyWindowHandle(bar);
    }
    // The handle may belong to a fake window that is cleared on the next line.
    PreviousForegroundWindow = 0;
    ClearFakeWindowsForTest();
    // Comes before Options and LaunchWindows are deleted, while closing windows can still reach
    // both.
    DoneApplication();
    // The hint window must be gone with the application and its pointer reset, or the next test
    // would start with a stale one.
    EXPECT_EQ(RemnantHintWindow, nullptr);
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
  }
  // A new window at those bounds, not yet snapped anywhere.
  TLaunchWindow* Window(const TRect& R, bool Snap = false) {
    // Snapping is off while the bounds are set, so a window placed near an edge stays exactly
    // there; the wanted setting comes last. The new window is already visible and, by default,
    // hides the others.
    TLaunchWindow* w = NewLaunchWindow();
    w->AutoSnapToEdge = false;
    w->SetBoundsRect(R);
    w->AutoSnapToEdge = Snap;
    return w;
  }
  // An auto-hide bar on Edge: the work area keeps its 2-pixel strip free.
  void AutoHideBar(UINT Edge) {
    // Registers a plain window as the bar, remembers it for TearDown and fetches WA again. Edges
    // copied from WA before this call are out of date.
    HWND bar = CreateWindowHandle("TBar", "", false, nullptr);
    APPBARDATA abd;
    abd.hWnd = bar;
    abd.uEdge = Edge;
    abd.lParam = TRUE;
    ASSERT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &abd));
    Bars.push_back(bar);
    GetWorkArea(WA);
  }
  TRect WA;
  std::vector<HWND> Bars;
};

// Hiding slides a docked window out across its edge and leaves the remnant on
// that edge; showing brings it back. An undocked window hides in place.
TEST_F(Remnants, HideAndShowAcrossEachEdge) {
  // The rows write 0 for the left and top edges, which holds only if the work area starts there.
  ASSERT_EQ(WA.left, 0);
  ASSERT_EQ(WA.top, 0);
  const int R = WA.right, B = WA.bottom;
  struct Row {
    const char* Name;
    TRect Bounds;
    // 0 is undocked, 1 top, 2 bottom, 3 left and 4 right.
    int Edge;
    // Top left corner once hidden. The window moves by its own thickness: a 60-pixel window docked
    // at the top goes from 0 to -60, one at the bottom from B - 60 to B.
    TPoint Hidden;
    TRect Remnant;
  } rows[] = {
      {"top", RectWH(100, 0, 300, 60), 1, Point(100, -60), RectWH(100, 0, 16, 4)},
      {"bottom", RectWH(100, B - 60, 300, 60), 2, Point(100, B), RectWH(100, B - 4, 16, 4)},
      {"left", RectWH(0, 100, 60, 300), 3, Point(-60, 100), RectWH(0, 100, 4, 16)},
      {"right", RectWH(R - 60, 100, 60, 300), 4, Point(R, 100), RectWH(R - 4, 100, 4, 16)},
      {"floating", RectWH(150, 200, 200, 100), 0, Point(150, 200), RectWH(150, 0, 16, 4)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TLaunchWindow* w = Window(r.Bounds);
    ShowLaunchWindow(w);
    ASSERT_TRUE(w->Visible());
    EXPECT_EQ(DockedEdge(w), r.Edge);
    HideLaunchWindow(w, true);
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(w->Left(), r.Hidden.x);
    EXPECT_EQ(w->Top(), r.Hidden.y);
    EXPECT_EQ(DockedEdge(w), r.Edge) << "a slid-away window keeps its edge";
    ASSERT_NE(w->Remnant, nullptr);
    EXPECT_TRUE(w->Remnant->Visible());
    EXPECT_EQ(w->Remnant->BoundsRect(), r.Remnant);
    ShowLaunchWindow(w);
    EXPECT_TRUE(w->Visible());
    // Exactly the old bounds, so hiding must not lose the docked position.
    EXPECT_EQ(w->BoundsRect(), r.Bounds);
    EXPECT_EQ(CurrentWindow, w);
  }
}

TEST_F(Remnants, RemnantPlaces) {
  const int R = WA.right, B = WA.bottom;
  // Wide windows have a 16 by 4 strip on the top or bottom edge, tall ones a 4 by 16 strip on the
  // left or right. The strip lines up with one end of the window: with bottom right and offset 20,
  // a window from 100 to 400 puts it at 400 - 20 - 16 = 364.
  struct Row {
    const char* Name;
    TRect Bounds;
    // Automatic takes the end nearer the side of the screen: a window ending at R - 100 has its
    // strip at R - 100 - 16 = R - 116.
    TRemnantPosition Position;
    int Offset;
    // A strip that would fall outside is pushed back in: a window starting at -50 gets 0, one
    // ending at R + 200 gets R - 16.
    TRect Remnant;
  } rows[] = {
      {"wide, top left", RectWH(100, 100, 300, 60), rpTopLeft, 20, RectWH(120, 0, 16, 4)},
      {"wide, bottom right", RectWH(100, 100, 300, 60), rpBottomRight, 20, RectWH(364, 0, 16, 4)},
      {"wide, left of the screen", RectWH(-50, 100, 300, 60), rpTopLeft, 0, RectWH(0, 0, 16, 4)},
      {"wide, right of the screen", RectWH(R - 100, 100, 300, 60), rpBottomRight, 0, RectWH(R - 16, 0, 16, 4)},
      {"wide, automatic on the right", RectWH(R - 300, 100, 200, 60), rpAutomatic, 0, RectWH(R - 116, 0, 16, 4)},
      {"wide, automatic on the left", RectWH(10, 100, 200, 60), rpAutomatic, 0, RectWH(10, 0, 16, 4)},
      {"wide, a tie goes to the top", RectWH(100, (B - 100) / 2, 300, 100), rpTopLeft, 0, RectWH(100, 0, 16, 4)},
      {"wide, nearer the bottom", RectWH(100, (B - 100) / 2 + 1, 300, 100), rpTopLeft, 0, RectWH(100, B - 4, 16, 4)},
      {"tall, bottom right", RectWH(100, 100, 60, 300), rpBottomRight, 20, RectWH(0, 364, 4, 16)},
      {"tall, automatic, lower right", RectWH(R - 100, B - 250, 60, 250), rpAutomatic, 0, RectWH(R - 4, B - 16, 4, 16)},
      {"tall, automatic, upper left", RectWH(40, 30, 60, 250), rpAutomatic, 0, RectWH(0, 30, 4, 16)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TLaunchWindow* w = Window(r.Bounds);
    // Position before offset, because a changed position sets the offset back to 0.
    w->SetRemnantPosition(r.Position);
    w->SetRemnantOffset(r.Offset);
    EXPECT_EQ(w->RemnantOffset(), r.Offset);
    EXPECT_TRUE(w->Remnant->Visible());
    EXPECT_EQ(w->Remnant->BoundsRect(), r.Remnant);
  }
  TLaunchWindow* w = Window(RectWH(100, 100, 300, 60));
  w->SetRemnantPosition(rpOff);
  EXPECT_FALSE(w->Remnant->Visible());
  HideLaunchWindow(w, true);
  EXPECT_FALSE(w->Remnant->Visible()) << "rpOff keeps the remnant away also when hidden";
  // The remnant follows a window that moves.
  w->SetRemnantPosition(rpTopLeft);
  // The window is still hidden from the step above, so the remnant has to follow moves that nobody
  // sees.
  w->SetBounds(200, 100, 300, 60);
  EXPECT_EQ(w->Remnant->BoundsRect(), RectWH(200, 0, 16, 4));
}

TEST_F(Remnants, OffsetIsClampedAndResetByANewPosition) {
  // The offset runs between 0 and half of the longer side less 32. At 20 pixels that is (20 - 32)
  // / 2 = -6, so the limits change places and the range becomes -6 to 0.
  struct Row {
    TRect Bounds;
    int Value;
    int Offset;
  } rows[] = {
      {RectWH(100, 100, 200, 60), 1000, 84},  // (200 - 32) div 2
      {RectWH(100, 100, 200, 60), -5, 0},
      {RectWH(100, 100, 200, 60), 32, 32},
      {RectWH(100, 100, 10, 20), 1000, 0},  // a 20-pixel window: bounds 0 and -6
      {RectWH(100, 100, 10, 20), -10, -6},
      {RectWH(100, 100, 10, 20), -3, -3},
  };
  TLaunchWindow* w = Window(RectWH(100, 100, 200, 60));
  for (const Row& r : rows) {
    // Size first, since the limits for the offset come from it.
    w->SetBoundsRect(r.Bounds);
    w->SetRemnantOffset(r.Value);
    EXPECT_EQ(w->RemnantOffset(), r.Offset) << r.Value;
  }
  w->SetBoundsRect(RectWH(100, 100, 200, 60));
  w->SetRemnantPosition(rpTopLeft);
  // Inside the limit of 84, so the later 0 comes from the new position and not from clamping.
  w->SetRemnantOffset(64);
  w->SetRemnantPosition(rpTopLeft);
  EXPECT_EQ(w->RemnantOffset(), 64) << "the same position keeps the offset";
  w->SetRemnantPosition(rpBottomRight);
  EXPECT_EQ(w->RemnantOffset(), 0);
}

// Snapping and docking with the work area narrowed on the left and at the
// bottom: the left and top tests count from the screen's origin, the right and
// bottom ones from the work area.
TEST_F(Remnants, SnapsWhereDropped) {
  AutoHideBar(ABE_LEFT);
  AutoHideBar(ABE_BOTTOM);
  // Shows that the bar took effect; with a left edge of 0 the rows could not tell the screen from
  // the work area.
  ASSERT_EQ(WA.left, 2);
  const int L = WA.left, R = WA.right, B = WA.bottom;
  // In these rows 20 pixels from an edge still snaps and 25 does not. Wide windows dock only at
  // the top or bottom, so near a side they go to a corner, chosen by the half they lie in. Tall
  // ones dock only at the sides, so near the top or bottom alone they stay.
  struct Row {
    const char* Name;
    TRect Drop;
    TPoint Snapped;
    int Edge;
  } rows[] = {
      {"wide near the top", RectWH(200, 20, 300, 60), Point(200, 0), 1},
      {"wide near the bottom", RectWH(200, B - 80, 300, 60), Point(200, B - 60), 2},
      {"wide near the left goes to the top left", RectWH(20, 150, 300, 60), Point(L, 0), 1},
      {"wide near the right, lower half", RectWH(R - 310, B - 200, 300, 60), Point(R - 300, B - 60), 2},
      {"wide in the top right corner", RectWH(R - 290, 10, 300, 60), Point(R - 300, 0), 1},
      {"wide in the bottom left corner", RectWH(-5, B - 50, 300, 60), Point(L, B - 60), 2},
      {"tall near the left", RectWH(10, 200, 60, 300), Point(L, 200), 3},
      {"tall near the right", RectWH(R - 70, 100, 60, 300), Point(R - 60, 100), 4},
      {"tall in the top left corner", RectWH(5, 20, 60, 300), Point(L, 0), 3},
      {"tall in the bottom right corner", RectWH(R - 80, B - 310, 60, 300), Point(R - 60, B - 300), 4},
      {"tall near the top only stays", RectWH(300, 10, 60, 300), Point(300, 10), 0},
      {"tall near the bottom only stays", RectWH(300, B - 310, 60, 300), Point(300, B - 310), 0},
      // Near the work area's left edge, but 24 pixels from the screen's.
      {"wide 25 from the screen's left stays", RectWH(25, 150, 300, 60), Point(25, 150), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Starts small and away from the edges with snapping already on, so that the single move to
    // Drop is what triggers the snap.
    TLaunchWindow* w = Window(RectWH(300, 200, 10, 10), true);
    w->SetBoundsRect(r.Drop);
    EXPECT_EQ(w->Left(), r.Snapped.x);
    EXPECT_EQ(w->Top(), r.Snapped.y);
    EXPECT_EQ(DockedEdge(w), r.Edge);
    EXPECT_EQ(IsSnapped(w), r.Edge != 0);
    // The snap is finished when SetBoundsRect returns and not left for later.
    EXPECT_FALSE(w->PendingSnap());
    // The remnant lies on the docked edge.
    TRect rem = w->Remnant->BoundsRect();
    // Compared with the work area and not the screen: at the bottom the strip must stay clear of
    // the bar's 2 pixels.
    switch (r.Edge) {
      case 1: EXPECT_EQ(rem.top, WA.top); break;
      case 2: EXPECT_EQ(rem.bottom, WA.bottom); break;
      case 3: EXPECT_EQ(rem.left, WA.left); break;
      case 4: EXPECT_EQ(rem.right, WA.right); break;
      default: break;
    }
    w->Release();
  }
}

TEST_F(Remnants, AlignAndShrinkWrap) {
  // A wide window with its middle exactly halfway down aligns to the bottom.
  TLaunchWindow* w = Window(RectWH(100, (WA.bottom - 80) / 2, 300, 80));
  // With an odd height the division would round and the tie would not be exact. At 600 the window
  // runs from 260 to 340, which adds up to 600. The remnant settles the same tie the other way, to
  // the top.
  ASSERT_EQ(w->Top() + w->Bottom(), WA.bottom);
  EXPECT_FALSE(IsAligned(w));
  w->AlignToEdge();
  EXPECT_TRUE(w->Aligned);
  EXPECT_TRUE(IsAligned(w));
  EXPECT_EQ(w->BoundsRect(), Rect(WA.left, WA.bottom - 80, WA.right, WA.bottom));
  TPoint p;
  SnappedPosition(w, p);
  EXPECT_EQ(p.y, WA.bottom - 80);

  // Reaches to 10 + 50 = 60 across and 5 + 30 = 35 down, which sets the size expected below.
  auto* c = new TCustomControl(w);
  c->SetParent(w);
  c->SetBounds(10, 5, 50, 30);
  // Starts at -20, as in a window scrolled by 20, so those 20 pixels are added to the width: 60 +
  // 20 = 80.
  auto* scrolled = new TCustomControl(w);
  scrolled->SetParent(w);
  scrolled->SetBounds(-20, 0, 10, 10);
  // Far larger than the rest, so counting a hidden control would be obvious.
  auto* hidden = new TCustomControl(w);
  hidden->SetParent(w);
  hidden->SetBounds(0, 0, 500, 500);
  hidden->Hide();
  // ShrinkWrapSize answers the outer size, so the frame has to be added to what the controls need.
  int frameW = w->Width() - w->ClientWidth(), frameH = w->Height() - w->ClientHeight();
  // The point carries a size here: x is the width, y the height.
  ShrinkWrapSize(w, p);
  EXPECT_EQ(p.x, 60 + 20 + frameW);
  EXPECT_EQ(p.y, 35 + frameH);

  // Aligned, the wide window keeps its full width unless forced.
  w->ShrinkWrap(false);
  EXPECT_EQ(w->Width(), WA.right - WA.left);
  EXPECT_EQ(w->Height(), 35 + frameH);
  // The height fits but the width is still the full work area, so the window does not count as
  // shrink-wrapped.
  EXPECT_FALSE(IsShrinkWrapped(w));
  w->ShrinkWrap(true);
  EXPECT_EQ(w->Width(), 80 + frameW);
  EXPECT_TRUE(IsShrinkWrapped(w));
}

TEST_F(Remnants, OneVisibleWindowHidesTheOthers) {
  TLaunchWindow* a = Window(RectWH(100, 100, 300, 60));
  TLaunchWindow* b = Window(RectWH(100, 200, 300, 60));
  // The checks below rest on this default: creating b hid both a and the primary window.
  ASSERT_TRUE(Options->data.LW_OneVisibleWindow);
  EXPECT_FALSE(PrimaryWindow->Visible());
  EXPECT_FALSE(a->Visible());
  EXPECT_TRUE(b->Visible());
  // With one visible window, a remnant gives its hint only while its window is hidden. With the
  // option off, at the end, it does so while the window shows as well.
  EXPECT_FALSE(b->Remnant->ShowHint());
  EXPECT_TRUE(a->Remnant->ShowHint());
  // Hiding the others keeps the foreground where it is.
  TFakeWindow fake;
  fake.ClassName = "TFake";
  fake.Caption = "Other";
  // There is a window to return to, so the empty log below means that hiding b really left the
  // foreground alone.
  PreviousForegroundWindow = AddFakeWindowForTest(fake);
  ShowLaunchWindow(a);
  EXPECT_TRUE(a->Visible());
  EXPECT_FALSE(b->Visible());
  EXPECT_TRUE(FakeWindowLogForTest().empty());

  Options->data.LW_OneVisibleWindow = false;
  ShowLaunchWindow(b);
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(b->Visible());
  EXPECT_TRUE(b->Remnant->ShowHint());
}

TEST_F(Remnants, MinimisedThenHiddenComesBackNormal) {
  TLaunchWindow* w = Window(RectWH(0, 100, 60, 300));
  ShowLaunchWindow(w);
  w->SetWindowState(wsMinimized);
  // A minimised window counts as undocked although its normal bounds touch the left edge, so
  // hiding has no edge to slide it across.
  EXPECT_EQ(DockedEdge(w), 0);
  HideLaunchWindow(w, true);
  EXPECT_FALSE(w->Visible());
  ShowLaunchWindow(w);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->WindowState(), wsNormal);
  // It must return to its docked place and not to one taken from the minimised state.
  EXPECT_EQ(w->Left(), 0);
}

// The timer's states: -1 shown and waiting, 500 armed by the pointer, 0 hidden.
TEST_F(Remnants, AutoHideStates) {
  TLaunchWindow* w = Window(RectWH(WA.right - 60, 100, 60, 300));
  // Clocks tick on timers of their own; only the auto-hide's is looked at.
  for (int i = 0; i < LaunchWindows->Count(); ++i)
    if (auto* lw = static_cast<TLaunchWindow*>(LaunchWindows->Objects(i))) delete lw->Clock;
  // With the clocks gone, the base interval depends on the auto-hide timer alone.
  ShowLaunchWindow(w);
  w->SetAutoHide(true);
  ASSERT_TRUE(w->AutoHide());
  // This is -1 read as unsigned: the timer exists but waits for the pointer.
  EXPECT_EQ(w->AutoHideTimer->Interval(), 0xFFFFFFFFu);
  EXPECT_EQ(UniTimerBaseIntervalForTest(), IdleBase);

  // Both steps are needed: the message arms the timer, while the tick looks at where the cursor
  // is. Client point (30, 100) is the same place as the cursor.
  SetCursorPos(WA.right - 30, 200);
  w->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(30, 100));
  EXPECT_EQ(w->AutoHideTimer->Interval(), 500u);
  EXPECT_EQ(UniTimerBaseIntervalForTest(), 500u);
  // Ticks are run by hand, so the test does not wait for 500 milliseconds.
  UniTimerTickForTest();
  EXPECT_TRUE(w->Visible()) << "the pointer is inside";
  // Bottom is one past the last row of pixels, so this point only just counts as inside.
  SetCursorPos(w->Left(), w->Bottom());
  UniTimerTickForTest();
  EXPECT_TRUE(w->Visible()) << "the window's edges count as inside";

  TFakeWindow fake;
  fake.ClassName = "TFake";
  fake.Caption = "Before";
  // Hiding by the timer gives the foreground back to this window, which the log shows as "Before
  // foreground".
  PreviousForegroundWindow = AddFakeWindowForTest(fake);
  SetCursorPos(100, 100);
  UniTimerTickForTest();
  EXPECT_FALSE(w->Visible());
  // Hidden like any docked window: it has slid out across the right edge.
  EXPECT_EQ(w->Left(), WA.right);
  EXPECT_EQ(w->AutoHideTimer->Interval(), 0u);
  EXPECT_EQ(UniTimerBaseIntervalForTest(), IdleBase);
  EXPECT_EQ(FakeWindowLogForTest(), std::vector<std::string>{"Before foreground"});
  // Moves over the hidden window do not arm it.
  w->Perform(WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(w->AutoHideTimer->Interval(), 0u);

  // The pointer on the remnant (it has no hint) brings the window back.
  w->Remnant->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Right(), WA.right);
  EXPECT_EQ(w->AutoHideTimer->Interval(), 0xFFFFFFFFu);
  // The timer was stopped at 0 when the window hid, so showing must set it running again or the
  // window would never hide a second time.
  EXPECT_TRUE(w->AutoHideTimer->Enabled());

  // A window that had the foreground and has gone is left alone.
  ClearFakeWindowsForTest();
  // The cursor is still at (100, 100), so the message arms the timer and the next tick finds the
  // pointer outside. PreviousForegroundWindow now names a window that has gone, and hiding must
  // still work.
  w->Perform(WM_MOUSEMOVE, 0, 0);
  UniTimerTickForTest();
  EXPECT_FALSE(w->Visible());

  w->SetAutoHide(false);
  EXPECT_EQ(w->AutoHideTimer, nullptr);
  EXPECT_FALSE(w->AutoHide());
}

TEST_F(Remnants, HintOfTheRemnant) {
  TLaunchWindow* w = Window(RectWH(100, 100, 300, 60));
  // Hidden first, because in one-window mode the remnant of a visible window gives no hint.
  HideLaunchWindow(w, true);
  w->Remnant->Hint = "Tools";
  // The message carries client coordinates and the cursor needs screen ones; both must name the
  // same spot on the strip.
  TPoint at = w->Remnant->ClientToScreen(Point(1, 1));
  SetCursorPos(at.x, at.y);
  w->Remnant->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_FALSE(w->Visible()) << "a remnant with a hint shows the hint first";
  ASSERT_NE(RemnantHintWindow, nullptr);
  EXPECT_EQ(RemnantHintWindow->Control, w->Remnant);
  EXPECT_TRUE(RemnantHintWindow->Visible());
  EXPECT_EQ(RemnantHintWindow->Caption(), "Tools");
  EXPECT_TRUE(RemnantHintWindow->Timer->Enabled());
  // Called directly in place of the timer. The hint stays while the cursor is on the remnant and
  // goes at the first tick that finds it elsewhere.
  RemnantHintWindow->RemnantHintTick(nullptr);
  EXPECT_TRUE(RemnantHintWindow->Visible()) << "the pointer is still on the remnant";
  SetCursorPos(at.x + 100, at.y + 100);
  RemnantHintWindow->RemnantHintTick(nullptr);
  EXPECT_FALSE(RemnantHintWindow->Visible());
  EXPECT_EQ(RemnantHintWindow->Control, nullptr);
  EXPECT_FALSE(RemnantHintWindow->Timer->Enabled());

  // A click on it shows the window.
  w->Remnant->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  w->Remnant->Perform(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_TRUE(w->Visible());

  // A remnant that goes while its hint shows takes the hint with it.
  HideLaunchWindow(w, true);
  SetCursorPos(at.x, at.y);
  w->Remnant->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  ASSERT_EQ(RemnantHintWindow->Control, w->Remnant);
  // The hint window points at the remnant through Control, so that pointer has to be cleared here,
  // or the next tick would use a deleted object.
  delete w->Remnant;
  EXPECT_EQ(RemnantHintWindow->Control, nullptr);
  EXPECT_FALSE(RemnantHintWindow->Visible());
}

// The remnant and its window live and die together.
TEST_F(Remnants, WindowAndRemnantGoTogether) {
  TLaunchWindow* w = Window(RectWH(100, 100, 300, 60));
  TRemnant* r = w->Remnant;
  ASSERT_EQ(r->Window, w);
  // Serials are noted before the release, because the pointers cannot be used afterwards; looking
  // up a serial touches no freed form.
  std::uint64_t rs = r->Serial(), ws = w->Serial();
  w->Release();
  // Release only asks for destruction, which happens while messages are handled. The second round
  // leaves time for the partner, which may be released only when the first form goes.
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(Screen->FormBySerial(ws), nullptr);
  EXPECT_EQ(Screen->FormBySerial(rs), nullptr);

  w = Window(RectWH(100, 100, 300, 60));
  r = w->Remnant;
  rs = r->Serial();
  ws = w->Serial();
  // The same from the other side: releasing the remnant must take its window along.
  r->Release();
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(Screen->FormBySerial(rs), nullptr);
  EXPECT_EQ(Screen->FormBySerial(ws), nullptr);
}

}  // namespace
