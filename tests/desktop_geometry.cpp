// Launch windows under a window manager with a desktop panel (tint2, with a
// configuration of this test's own) reserving the bottom edge, moved and sized
// with the mouse through xdotool: where the window manager puts a window is
// where the program has it, a window dragged onto the panel and back still
// answers clicks, a resize by the frame re-arranges the buttons, and the
// remnant strip stays off the panel's task list. Screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "WinUser.h"

static std::ostream& operator<<(std::ostream& O, const RECT& R) {
  return O << "(" << R.left << "," << R.top << "," << R.right << "," << R.bottom << ")";
}

using namespace testsupport;

namespace {

constexpr int PanelHeight = 30;
const char* const Tint2 = "/usr/bin/tint2";

TRect RectWH(int L, int T, int W, int H) { return Rect(L, T, L + W, T + H); }

ProcessResult Tool(const std::string& Exe, const std::vector<std::string>& Args) {
  std::vector<std::string> argv{Exe};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv);
}

void Xdotool(const std::vector<std::string>& Args) {
  ProcessResult r = Tool("/usr/bin/xdotool", Args);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

void MoveMouse(int X, int Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y)}); }

void Settle(int Ms = 300) {
  WaitFor([] { return false; }, Ms);
}

// Presses the left button at (X, Y), moves in steps to (ToX, ToY) and lets go.
void Drag(int X, int Y, int ToX, int ToY) {
  MoveMouse(X, Y);
  Settle(100);
  Xdotool({"mousedown", "1"});
  Settle(100);
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    MoveMouse(X + (ToX - X) * i / steps, Y + (ToY - Y) * i / steps);
    Settle(40);
  }
  Settle(100);
  Xdotool({"mouseup", "1"});
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  ProcessResult r = Tool("/usr/bin/import", {"-window", "root", dir + "/" + Name + ".png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

std::string XId(TWinControl* C) { return std::to_string(C->Widget()->winId()); }

// Where the X server has the window, as xwininfo tells it.
RECT XGeometry(TWinControl* C) {
  ProcessResult r = Tool("/usr/bin/xwininfo", {"-id", XId(C)});
  int x = -1, y = -1, w = -1, h = -1;
  std::istringstream in(r.Output);
  for (std::string line; std::getline(in, line);) {
    auto value = [&](const char* Key, int& V) {
      size_t at = line.find(Key);
      if (at != std::string::npos) V = std::atoi(line.c_str() + at + std::string(Key).size());
    };
    value("Absolute upper-left X:", x);
    value("Absolute upper-left Y:", y);
    value("Width:", w);
    value("Height:", h);
  }
  return Rect(x, y, x + w, y + h);
}

bool SameAsX(TWinControl* C) {
  RECT x = XGeometry(C);
  TRect b = C->BoundsRect();
  return x.left == b.left && x.top == b.top && x.right == b.right && x.bottom == b.bottom;
}

std::string XState(TWinControl* C) { return Tool("/usr/bin/xprop", {"-id", XId(C), "_NET_WM_STATE"}).Output; }

int Rows(TLaunchWindow* W) {
  std::set<int> tops;
  for (int i = 0; i < W->ControlCount(); ++i)
    if (dynamic_cast<TLaunchButton*>(W->Controls(i))) tops.insert(W->Controls(i)->Top());
  return static_cast<int>(tops.size());
}

class DesktopGeometry : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    if (!FileExists(Tint2)) GTEST_SKIP() << "needs tint2 (scripts/deps.sh test)";
    std::string rc = MakeTempDir("tint2") + "/tint2rc";
    WriteFile(rc,
              "rounded = 0\nborder_width = 0\nbackground_color = #404850 100\nborder_color = #000000 0\n"
              "panel_items = T\npanel_position = bottom center horizontal\n"
              "panel_size = 100% " + std::to_string(PanelHeight) + "\n"
              "panel_margin = 0 0\npanel_padding = 2 2 2\npanel_background_id = 1\n"
              "panel_layer = top\nstrut_policy = follow_size\nautohide = 0\nwm_menu = 0\npanel_dock = 0\n"
              "taskbar_mode = single_desktop\ntask_text = 1\ntask_icon = 1\ntask_maximum_size = 180 26\n"
              "task_font_color = #ffffff 100\ntask_background_id = 0\ntask_active_background_id = 0\n");
    Panel = std::make_unique<Process>(std::vector<std::string>{Tint2, "-c", rc});

    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    Fake = MakeTempDir("bin") + "/fakeapp";
    MakeFakeProgram(Fake);
    Trace = Out + ".trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);

    testsupport::StartLauncherInProcess("desktop_geometry", "\\DesktopGeometryTest");
    Started = true;
    ScreenHeight = Screen->Height();
    ASSERT_TRUE(WaitFor([this] {
      GetWorkArea(WA);
      return WA.bottom == ScreenHeight - PanelHeight;
    }, 10000)) << WA << Panel->Output();
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
  }
  void TearDown() override {
    if (Started) {
      DoneApplication();
      delete Options;
      Options = nullptr;
      delete LaunchWindows;
      LaunchWindows = nullptr;
      ResetRegistryLocationForTest();
      unsetenv("LUMORRA_TRACE");
    }
    if (Panel) Panel->Stop(SIGTERM);
  }
  TLaunchWindow* Window(const TRect& R, int Buttons) {
    TLaunchWindow* w = NewLaunchWindow();
    w->AutoSnapToEdge = false;
    w->SetBoundsRect(R);
    w->AutoSnapToEdge = true;
    for (int i = 0; i < Buttons; ++i) {
      auto* b = new TLaunchButton(w, 0, 0, 36, 36);
      b->SetCommand(LinuxToWin(Fake));
      b->SetCaption("Program " + std::to_string(i + 1));
      b->SetCaptionPos(cpRight);
      b->Show();
    }
    return w;
  }
  TLaunchButton* Button(TLaunchWindow* W, int Index) {
    int n = 0;
    for (int i = 0; i < W->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i)))
        if (n++ == Index) return b;
    return nullptr;
  }
  // A point of the caption bar, where the program has the window.
  TPoint Caption(TLaunchWindow* W) {
    return Point(W->Left() + W->Width() / 3, W->Top() + (W->ClientOffset().y + W->ClientOffset().x) / 2);
  }

  std::unique_ptr<Process> Panel;
  bool Started = false;
  int ScreenHeight = 0;
  TRect WA;
  std::string Out, Fake, Trace;
};

TEST_F(DesktopGeometry, DraggedOntoThePanelAndBackItKeepsWhereTheWindowManagerPutItAndAnswersClicks) {
  TLaunchWindow* w = Window(RectWH(400, 500, 420, 120), 2);
  w->ArrangeControls(true);
  ShowLaunchWindow(w);
  Settle(500);
  ASSERT_TRUE(SameAsX(w)) << XGeometry(w) << " " << w->BoundsRect();
  // Down until the caption lies on the panel.
  TPoint c = Caption(w);
  ASSERT_EQ(w->NonClientHitTest(c.x, c.y), HTCAPTION);
  Drag(c.x, c.y, c.x, ScreenHeight - PanelHeight / 2);
  Settle(1000);
  EXPECT_TRUE(WaitFor([w] { return SameAsX(w); }, 3000)) << XGeometry(w) << " " << w->BoundsRect();
  EXPECT_LE(w->Bottom(), ScreenHeight);
  Screenshot("geometry_1_dragged_onto_the_panel");

  // And back up by the caption where the program has it.
  c = Caption(w);
  ASSERT_EQ(w->NonClientHitTest(c.x, c.y), HTCAPTION);
  Drag(c.x, c.y, c.x, 400);
  Settle(1000);
  EXPECT_TRUE(WaitFor([w] { return SameAsX(w); }, 3000)) << XGeometry(w) << " " << w->BoundsRect();
  EXPECT_LT(w->Bottom(), 600) << "it came back up";
  Screenshot("geometry_2_dragged_back");

  // A button still starts its program.
  TLaunchButton* b = Button(w, 0);
  ASSERT_NE(b, nullptr);
  TPoint p = b->ClientToScreen(Point(b->Width() / 2, b->Height() / 2));
  MoveMouse(p.x, p.y);
  Settle(150);
  Xdotool({"click", "1"});
  // The click is handled by this process's own event loop.
  std::vector<FakeRun> runs;
  WaitFor([&] { return !(runs = FakeRuns(Out, 1, 0)).empty(); }, 5000);
  ASSERT_EQ(runs.size(), 1u) << ReadFile(Trace);
  EXPECT_EQ(runs[0].Program, "fakeapp");
  EXPECT_NE(ReadFile(Trace).find("Process: \"" + Fake + "\""), std::string::npos) << ReadFile(Trace);
}

TEST_F(DesktopGeometry, ResizedByItsFrameItRearrangesItsButtons) {
  TLaunchWindow* w = Window(RectWH(300, 400, 330, 200), 4);
  w->AutoArrange = true;
  w->ArrangeControls(true);
  ShowLaunchWindow(w);
  Settle(500);
  ASSERT_GE(Rows(w), 2) << "four buttons do not fit one row yet";
  Screenshot("geometry_3_before_the_resize");

  // The right edge of the frame, half way down, dragged to the right.
  int f = w->ClientOffset().x;
  TPoint edge = Point(w->Right() - f / 2 - 1, w->Top() + w->Height() / 2);
  ASSERT_EQ(w->NonClientHitTest(edge.x, edge.y), HTRIGHT);
  int before = w->Width();
  Drag(edge.x, edge.y, edge.x + 500, edge.y);
  EXPECT_TRUE(WaitFor([&] { return Rows(w) == 1; }, 3000)) << "rows " << Rows(w) << ", width " << w->Width();
  EXPECT_GT(w->Width(), before);
  EXPECT_EQ(w->ArrangedClientWidth, w->ClientWidth());
  EXPECT_FALSE(w->PendingArrange());
  EXPECT_TRUE(WaitFor([w] { return SameAsX(w); }, 3000)) << XGeometry(w) << " " << w->BoundsRect();
  Settle(300);
  Screenshot("geometry_4_after_the_resize");
}

// The remnant is an owned window: off the panel's task list and pagers, and
// not kept above other windows.
TEST_F(DesktopGeometry, RemnantStaysOffTaskbarsAndIsNotKeptOnTop) {
  TLaunchWindow* w = Window(RectWH(500, 300, 300, 100), 1);
  ShowLaunchWindow(w);
  Settle(500);
  ASSERT_TRUE(w->Remnant->Visible());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first shown" : "shown again");
    std::string state = XState(w->Remnant);
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << state;
    EXPECT_EQ(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    // The window manager drops the states of a withdrawn window.
    w->Remnant->Hide();
    Settle(300);
    w->Remnant->Show();
    Settle(300);
  }
  // The launch window itself has no owner and stays on the task list.
  EXPECT_EQ(XState(w).find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
  Screenshot("geometry_5_task_list");
}

}  // namespace
