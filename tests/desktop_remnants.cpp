// Launch windows on a real X display with a window manager and two panels of
// another program reserving strips on the left and at the bottom: windows
// dropped near the edges and corners dock where they should, a window dragged
// with the mouse snaps only after the button is released, and auto-hide runs
// on the real timer with the pointer moved by xdotool. Screenshots of the
// series go to build/screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "AlarmClock.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "UniversalTimer.h"
#include "WinUser.h"

static bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
static std::ostream& operator<<(std::ostream& O, const RECT& R) {
  return O << "(" << R.left << "," << R.top << "," << R.right << "," << R.bottom << ")";
}

using testsupport::BuildDir;
using testsupport::Process;
using testsupport::RunProcess;
using testsupport::WaitFor;

namespace {

constexpr int LeftPanel = 32;
constexpr int BottomPanel = 40;
constexpr std::uint32_t IdleBase = 0x7FFFFFFF;

TRect RectWH(int L, int T, int W, int H) { return Rect(L, T, L + W, T + H); }

void Xdotool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  auto r = RunProcess(argv);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

void MoveMouse(int X, int Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y)}); }

// Lets the window manager and the painting settle.
void Settle(int Ms = 300) {
  WaitFor([] { return false; }, Ms);
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  auto r = RunProcess({"/usr/bin/import", "-window", "root", dir + "/" + Name + ".png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

class DesktopRemnants : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    Panels.push_back(std::make_unique<Process>(
        std::vector<std::string>{BuildDir() + "/tests/helper_dock", "left", std::to_string(LeftPanel)}));
    Panels.push_back(std::make_unique<Process>(
        std::vector<std::string>{BuildDir() + "/tests/helper_dock", "bottom", std::to_string(BottomPanel)}));
    // The main form, hidden as it is after the start, owns the remnants.
    testsupport::StartLauncherInProcess("desktop_remnants", "\\DesktopRemnantTest");
    Started = true;
    // The work area follows the panels' strips once the window manager has them.
    Screen0 = Rect(0, 0, Screen->Width(), Screen->Height());
    ASSERT_TRUE(WaitFor([this] {
      GetWorkArea(WA);
      return WA.left == LeftPanel && WA.bottom == Screen0.bottom - BottomPanel;
    }, 5000)) << WA;
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    delete PrimaryWindow->Clock;  // its minute ticks would keep the shared timer awake
  }
  void TearDown() override {
    if (!Started) return;
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
    for (auto& p : Panels) p->Stop(SIGTERM);
  }
  TLaunchWindow* Window(const TRect& R) {
    TLaunchWindow* w = NewLaunchWindow();
    w->AutoSnapToEdge = false;
    w->SetBoundsRect(R);
    w->AutoSnapToEdge = true;
    return w;
  }
  std::vector<std::unique_ptr<Process>> Panels;
  bool Started = false;
  TRect Screen0;
  TRect WA;
};

TEST_F(DesktopRemnants, DocksWhereDropped) {
  const int L = WA.left, R = WA.right, B = WA.bottom;
  struct Row {
    const char* Name;
    TRect Drop;
    TPoint Docked;
    int Edge;
  } rows[] = {
      {"wide near the top", RectWH(400, 15, 400, 80), Point(400, 0), 1},
      {"wide near the bottom, over the panel", RectWH(400, B - 70, 400, 80), Point(400, B - 80), 2},
      {"wide in the top left corner", RectWH(10, 10, 400, 80), Point(L, 0), 1},
      {"wide in the top right corner", RectWH(R - 390, 5, 400, 80), Point(R - 400, 0), 1},
      {"wide in the bottom left corner", RectWH(5, B - 90, 400, 80), Point(L, B - 80), 2},
      {"wide in the bottom right corner", RectWH(R - 410, B - 100, 400, 80), Point(R - 400, B - 80), 2},
      {"wide near the left, upper half", RectWH(15, 300, 400, 80), Point(L, 0), 1},
      {"tall near the left, over the panel", RectWH(20, 300, 120, 400), Point(L, 300), 3},
      {"tall near the right", RectWH(R - 130, 300, 120, 400), Point(R - 120, 300), 4},
      {"tall in the top left corner", RectWH(0, 20, 120, 400), Point(L, 0), 3},
      {"tall in the top right corner", RectWH(R - 140, 10, 120, 400), Point(R - 120, 0), 4},
      {"tall in the bottom left corner", RectWH(8, B - 410, 120, 400), Point(L, B - 400), 3},
      {"tall in the bottom right corner", RectWH(R - 135, B - 420, 120, 400), Point(R - 120, B - 400), 4},
      // Beside the left panel but 24 pixels or more from the screen's edge: no snap.
      {"tall just right of the left panel", RectWH(L + 10, 300, 120, 400), Point(L + 10, 300), 0},
      {"wide in the middle", RectWH(400, 400, 400, 80), Point(400, 400), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TLaunchWindow* w = Window(RectWH(500, 500, 10, 10));
    ShowLaunchWindow(w);
    Settle(150);
    w->SetBoundsRect(r.Drop);
    Settle(150);
    EXPECT_EQ(w->Left(), r.Docked.x);
    EXPECT_EQ(w->Top(), r.Docked.y);
    EXPECT_EQ(DockedEdge(w), r.Edge);
    TRect rem = w->Remnant->BoundsRect();
    EXPECT_TRUE(w->Remnant->Visible());
    switch (r.Edge) {
      case 1: EXPECT_EQ(rem.top, WA.top); break;
      case 2: EXPECT_EQ(rem.bottom, WA.bottom); break;
      case 3: EXPECT_EQ(rem.left, WA.left); break;
      case 4: EXPECT_EQ(rem.right, WA.right); break;
      default: break;
    }
    // Hidden, the window keeps its edge (the window manager may pull an
    // unmapped window that lies beyond the screen's edge back a little) and
    // its remnant stays where it was; an undocked window hides in place.
    HideLaunchWindow(w, true);
    Settle(100);
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(w->Remnant->BoundsRect(), rem);
    EXPECT_EQ(DockedEdge(w), r.Edge);
    if (r.Edge == 0) {
      EXPECT_EQ(w->Left(), r.Docked.x);
      EXPECT_EQ(w->Top(), r.Docked.y);
    }
    ShowLaunchWindow(w);
    Settle(100);
    EXPECT_EQ(w->Left(), r.Docked.x);
    EXPECT_EQ(w->Top(), r.Docked.y);
    // Gone before the next row: a closing window brings the primary one
    // forward, which hides the others.
    std::string name = w->Name();
    w->Release();
    ASSERT_TRUE(WaitFor([&] { return Application->FindComponent(name) == nullptr; }, 3000));
  }
}

// Dragged by its caption to Left = 10, the window waits while the button is
// held and snaps to the work area's left edge once it is released.
TEST_F(DesktopRemnants, DraggedWindowSnapsAfterTheRelease) {
  TLaunchWindow* w = Window(RectWH(500, 300, 150, 400));
  ShowLaunchWindow(w);
  Settle();
  int gx = w->Left() + 60, gy = w->Top() + 12;
  ASSERT_EQ(w->NonClientHitTest(gx, gy), HTCAPTION);
  MoveMouse(gx, gy);
  Settle(100);
  Xdotool({"mousedown", "1"});
  Settle(100);
  for (int x = gx - 100; x > 70; x -= 100) {
    MoveMouse(x, gy);
    Settle(50);
  }
  MoveMouse(70, gy);
  ASSERT_TRUE(WaitFor([w] { return w->Left() == 10; }, 3000)) << w->Left();
  Settle(600);  // the deferred timer ticks meanwhile
  EXPECT_EQ(w->Left(), 10) << "nothing snaps while the button is held";
  EXPECT_TRUE(w->PendingSnap());
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(WaitFor([w] { return w->Left() == LeftPanel; }, 2000)) << w->Left();
  EXPECT_EQ(w->Top(), 300);
  EXPECT_FALSE(w->PendingSnap());
  EXPECT_FALSE(w->DeferredTimer->Enabled());
}

// The window docked at the right edge hides itself once the pointer has left
// it and comes back when the pointer touches its remnant; the shared timer is
// idle again afterwards. The screenshots show the three states.
TEST_F(DesktopRemnants, AutoHideOnTheRealTimer) {
  TLaunchWindow* w = Window(RectWH(WA.right - 160, 220, 160, 420));
  ShowLaunchWindow(w);
  ASSERT_EQ(DockedEdge(w), 4);
  ASSERT_EQ(w->Right(), WA.right);
  w->SetAutoHide(true);
  Settle();  // mapped, so that it sees the pointer
  MoveMouse(w->Left() + 80, w->Top() + 200);
  Settle(100);
  MoveMouse(w->Left() + 90, w->Top() + 210);
  ASSERT_TRUE(WaitFor([w] { return w->AutoHideTimer->Interval() == 500; }, 3000))
      << "a mouse move over the window arms the timer";
  EXPECT_EQ(UniTimerBaseIntervalForTest(), 500u);
  Settle(1200);
  EXPECT_TRUE(w->Visible()) << "the pointer is still inside";
  Screenshot("remnant_1_docked");

  MoveMouse(600, 500);
  ASSERT_TRUE(WaitFor([w] { return !w->Visible(); }, 3000));
  EXPECT_EQ(DockedEdge(w), 4);
  EXPECT_EQ(w->AutoHideTimer->Interval(), 0u);
  EXPECT_EQ(UniTimerBaseIntervalForTest(), IdleBase);
  TRect rem = w->Remnant->BoundsRect();
  EXPECT_EQ(rem, Rect(WA.right - 4, 220, WA.right, 236));
  Settle();
  Screenshot("remnant_2_slid_away");

  MoveMouse(rem.left + 2, rem.top + 8);
  ASSERT_TRUE(WaitFor([w] { return w->Visible(); }, 3000)) << "the pointer on the remnant brings it back";
  // The window system reports the steps of the slide after it has ended.
  EXPECT_TRUE(WaitFor([&] { return w->Right() == WA.right; }, 2000)) << w->Right();
  EXPECT_EQ(w->AutoHideTimer->Interval(), 0xFFFFFFFFu);
  EXPECT_EQ(UniTimerBaseIntervalForTest(), IdleBase);
  Settle();
  Screenshot("remnant_3_back");
}

}  // namespace
