// Launch windows under a window manager with a desktop panel (tint2, with a
// configuration of this test's own) reserving the bottom edge, moved and sized
// with the mouse through xdotool: where the window manager puts a window is
// where the program has it, a window dragged onto the panel and back still
// answers clicks, a resize by the frame re-arranges the buttons, and the
// remnant strip stays off the panel's task list. Screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

constexpr int PanelHeight = 30;
const char* const Tint2 = "/usr/bin/tint2";
const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";
// On the Launch Window page, from the dialog window's corner: the remnant's
// "Top / Left" and "Off", and Done.
constexpr int RemnantTopLeftX = 375, RemnantTopLeftY = 135;
constexpr int RemnantOffX = 375, RemnantOffY = 176;
constexpr int DoneX = 456, DoneY = 318;

std::string Text(const XGeometry& G) {
  return std::to_string(G.X) + "," + std::to_string(G.Y) + " " + std::to_string(G.W) + "x" + std::to_string(G.H);
}

// A stored number of the exported key ("" when missing).
std::string Stored(const std::string& Reg, const std::string& Name) {
  size_t at = Reg.find("\"" + Name + "\"=\"");
  if (at == std::string::npos) return "";
  at += Name.size() + 4;
  return Reg.substr(at, Reg.find('"', at) - at);
}

class DesktopGeometry : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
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
    ScreenHeight = x::ScreenGeometry().H;
    ASSERT_TRUE(WaitFor([&] { return x::WorkArea().Bottom() == ScreenHeight - PanelHeight; }, 10000))
        << Text(x::WorkArea()) << Panel->Output();
    Prog = std::make_unique<LumorraProgram>("geometry");
    Out = MakeTempDir("out");
    Prog->Env["FAKE_OUT"] = Out;
    Fake = MakeTempDir("bin") + "/fakeapp";
    MakeFakeProgram(Fake);
  }
  void TearDown() override {
    Prog.reset();
    if (Panel) Panel->Stop(SIGTERM);
  }
  // The primary window at R with Buttons buttons for the fake program, shown.
  void Start(const XGeometry& R, int Buttons, bool AutoArrange) {
    std::vector<RegValues> keys{
        {"Options", {{"ShowHintForToday", "No"}}},
        {"Windows\\Primary",
         {{"Caption", "Geometry"}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "No"},
          {"AutoArrange", AutoArrange ? "Yes" : "No"}, {"Left", std::to_string(R.X)}, {"Top", std::to_string(R.Y)},
          {"Width", std::to_string(R.W)}, {"Height", std::to_string(R.H)}}},
        {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
        {"Windows\\Primary\\Launch Buttons", {{"Count", std::to_string(Buttons)}}}};
    for (int i = 0; i < Buttons; ++i)
      keys.push_back({"Windows\\Primary\\Launch Buttons\\0" + std::to_string(i),
                      {{"Left", std::to_string(i * 40)}, {"Top", "0"}, {"Width", "36"}, {"Height", "36"},
                       {"CaptionPos", "1"}, {"Command", RegWinPath(Fake)},
                       {"Caption", "Program " + std::to_string(i + 1)}}});
    Prog->Import(RegText(keys));
    Prog->Start();
    Window = Prog->WaitWindow("^Geometry$");
    ASSERT_NE(Window, 0u) << Prog->Output();
    ASSERT_TRUE(Prog->EndSplash("Geometry")) << x::Describe(Prog->Windows());
  }
  // Where the window manager has the window, once two readings agree.
  XGeometry Settled() const {
    XGeometry g, last;
    WaitFor([&] {
      g = x::Geometry(Window);
      bool same = last.Valid && g.X == last.X && g.Y == last.Y && g.W == last.W && g.H == last.H;
      last = g;
      return same;
    }, 3000);
    return g;
  }
  // The window's bounds as the program saved them at its end.
  XGeometry StoredBounds() {
    std::string reg = Prog->Export(Base + "Windows\\Primary");
    XGeometry g;
    g.X = std::atoi(Stored(reg, "Left").c_str());
    g.Y = std::atoi(Stored(reg, "Top").c_str());
    g.W = std::atoi(Stored(reg, "Width").c_str());
    g.H = std::atoi(Stored(reg, "Height").c_str());
    g.Valid = !Stored(reg, "Left").empty();
    return g;
  }
  static bool Same(const XGeometry& A, const XGeometry& B) {
    return A.Valid && B.Valid && A.X == B.X && A.Y == B.Y && A.W == B.W && A.H == B.H;
  }
  // The button face's grey inside the client area's band from Top, Height high.
  int Grey(const QImage& Shot, const XGeometry& W, int Top, int Height) const {
    XGeometry band;
    band.X = W.X + LaunchClientX, band.Y = W.Y + LaunchClientY + Top, band.W = W.W - 2 * LaunchClientX, band.H = Height;
    return x::CountColour(Shot, band, 0xC0C0C0);
  }

  std::unique_ptr<Process> Panel;
  std::unique_ptr<LumorraProgram> Prog;
  XId Window = 0;
  int ScreenHeight = 0;
  std::string Out, Fake;
};

XGeometry RectWH(int L, int T, int W, int H) {
  XGeometry g;
  g.X = L, g.Y = T, g.W = W, g.H = H, g.Valid = true;
  return g;
}

TEST_F(DesktopGeometry, DraggedOntoThePanelAndBackItKeepsWhereTheWindowManagerPutItAndAnswersClicks) {
  // Arranged, it takes the size of its buttons.
  ASSERT_NO_FATAL_FAILURE(Start(RectWH(400, 500, 420, 120), 2, true));
  XGeometry w = Settled();
  ASSERT_TRUE(w.X == 400 && w.Y == 500) << Text(w);
  // Down until the caption lies on the panel.
  int cx = w.X + w.W / 3, cy = w.Y + 13;
  x::Drag(cx, cy, cx, ScreenHeight - PanelHeight / 2);
  // It snaps a moment after the release.
  EXPECT_TRUE(WaitFor([&] { return x::Geometry(Window).Bottom() <= ScreenHeight; }, 3000))
      << Text(x::Geometry(Window));
  w = Settled();
  x::Screenshot("geometry_1_dragged_onto_the_panel");

  // And back up by the caption where the window manager has it: the program
  // has it there too, or the press would miss its caption.
  cx = w.X + w.W / 3, cy = w.Y + 13;
  x::Drag(cx, cy, cx, 400);
  EXPECT_TRUE(WaitFor([&] { return x::Geometry(Window).Bottom() < 600; }, 3000)) << "it came back up";
  w = Settled();
  x::Screenshot("geometry_2_dragged_back");

  // A button still starts its program.
  x::Click(w.X + LaunchClientX + 18, w.Y + LaunchClientY + 18);
  std::vector<FakeRun> runs;
  WaitFor([&] { return !(runs = FakeRuns(Out, 1, 0)).empty(); }, 5000);
  ASSERT_EQ(runs.size(), 1u) << Prog->Trace();
  EXPECT_EQ(runs[0].Program, "fakeapp");
  EXPECT_TRUE(Prog->TraceHas("Process: \"" + Fake + "\"")) << Prog->Trace();
  // What it saves at the end is where the window manager had it.
  EXPECT_EQ(Prog->Stop(), 0);
  XGeometry stored = StoredBounds();
  EXPECT_TRUE(Same(stored, w)) << Text(stored) << " stored, " << Text(w) << " on the screen";
}

TEST_F(DesktopGeometry, ResizedByItsFrameItRearrangesItsButtons) {
  ASSERT_NO_FATAL_FAILURE(Start(RectWH(300, 400, 330, 200), 4, true));
  XGeometry w = Settled();
  QImage shot = x::Screenshot("geometry_3_before_the_resize");
  // Four buttons with their captions do not fit one row yet.
  ASSERT_GT(Grey(shot, w, 44, 30), 0) << "one row only";

  // The right edge of the frame, half way down, dragged to the right.
  int before = w.W;
  x::Drag(w.Right() - LaunchClientX / 2 - 1, w.Y + w.H / 2, w.Right() - LaunchClientX / 2 - 1 + 500, w.Y + w.H / 2);
  EXPECT_TRUE(WaitFor([&] { return x::Geometry(Window).W > before; }, 3000));
  w = Settled();
  // One row: nothing of a button below the first.
  EXPECT_TRUE(WaitFor([&] {
    shot = x::Screenshot("geometry_4_after_the_resize");
    return Grey(shot, w, 44, 30) == 0;
  }, 3000)) << "still two rows, width " << w.W;
  // Arranged again, the window fits its one row.
  w = Settled();
  EXPECT_EQ(Prog->Stop(), 0);
  XGeometry stored = StoredBounds();
  EXPECT_TRUE(Same(stored, w)) << Text(stored) << " stored, " << Text(w) << " on the screen";
  std::string buttons = Prog->Export(Base + "Windows\\Primary\\Launch Buttons");
  for (int i = 0; i < 4; ++i) {
    size_t key = buttons.find("Launch Buttons\\0" + std::to_string(i) + "]");
    ASSERT_NE(key, std::string::npos) << buttons;
    EXPECT_EQ(Stored(buttons.substr(key), "Top"), "0") << i << "\n" << buttons;
  }
}

// The remnant is an owned window: off the panel's task list and pagers, and
// not kept above other windows.
TEST_F(DesktopGeometry, RemnantStaysOffTaskbarsAndIsNotKeptOnTop) {
  ASSERT_NO_FATAL_FAILURE(Start(RectWH(500, 300, 300, 100), 1, false));
  auto remnant = [&] {
    for (XId id : Prog->AllWindows())
      if (x::Viewable(id)) {
        XGeometry g = x::Geometry(id);
        if (g.W <= 16 || g.H <= 16) return id;
      }
    return XId(0);
  };
  XId rem = 0;
  ASSERT_TRUE(WaitFor([&] { return (rem = remnant()) != 0; }, 3000));
  // Its position set on the window's page: off, then shown again.
  auto position = [&](int X, int Y) {
    x::Activate(Window);
    x::Key({"space"});
    XId page = Prog->WaitWindow("^Launch window properties$", 10000);
    ASSERT_NE(page, 0u) << x::Describe(Prog->Windows());
    ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000));
    XGeometry d = x::Geometry(page);
    x::Click(d.X + X, d.Y + Y);
    x::Screenshot("geometry_remnant_page");
    x::Click(d.X + DoneX, d.Y + DoneY);
    ASSERT_TRUE(Prog->WaitGone("^Launch window properties$", 5000));
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first shown" : "shown again");
    EXPECT_TRUE(x::HasState(rem, "_NET_WM_STATE_SKIP_TASKBAR")) << x::Property(rem, "_NET_WM_STATE");
    EXPECT_TRUE(x::HasState(rem, "_NET_WM_STATE_SKIP_PAGER")) << x::Property(rem, "_NET_WM_STATE");
    EXPECT_FALSE(x::HasState(rem, "_NET_WM_STATE_ABOVE")) << x::Property(rem, "_NET_WM_STATE");
    if (round == 1) break;
    // The window manager drops the states of a withdrawn window.
    ASSERT_NO_FATAL_FAILURE(position(RemnantOffX, RemnantOffY));
    ASSERT_TRUE(WaitFor([&] { return !x::Viewable(rem); }, 3000));
    ASSERT_NO_FATAL_FAILURE(position(RemnantTopLeftX, RemnantTopLeftY));
    ASSERT_TRUE(WaitFor([&] { return x::Viewable(rem); }, 3000));
  }
  // The launch window itself has no owner and stays on the task list.
  EXPECT_FALSE(x::HasState(Window, "_NET_WM_STATE_SKIP_TASKBAR")) << x::Property(Window, "_NET_WM_STATE");
  x::Screenshot("geometry_5_task_list");
}

}  // namespace
