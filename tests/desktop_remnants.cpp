// Launch windows on a real X display with a window manager and two panels of
// another program reserving strips on the left and at the bottom: windows
// dropped near the edges and corners dock where they should, a window dragged
// with the mouse snaps only after the button is released, and auto-hide runs
// on the real timer with the pointer moved by xdotool. Screenshots of the
// series go to build/screenshots.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

constexpr int LeftPanel = 32;
constexpr int BottomPanel = 40;
// F12: hides and shows the window.
constexpr int HotKeyF12 = 123;

XGeometry RectWH(int L, int T, int W, int H) {
  XGeometry g;
  g.X = L, g.Y = T, g.W = W, g.H = H, g.Valid = true;
  return g;
}

class DesktopRemnants : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Panels.push_back(std::make_unique<Process>(
        std::vector<std::string>{BuildDir() + "/tests/helper_dock", "left", std::to_string(LeftPanel)}));
    Panels.push_back(std::make_unique<Process>(
        std::vector<std::string>{BuildDir() + "/tests/helper_dock", "bottom", std::to_string(BottomPanel)}));
    // The work area follows the panels' strips once the window manager has them.
    const XGeometry screen = x::ScreenGeometry();
    ASSERT_TRUE(WaitFor([&] {
      WA = x::WorkArea();
      return WA.X == LeftPanel && WA.Bottom() == screen.Bottom() - BottomPanel;
    }, 5000)) << WA.X << "," << WA.Y << " " << WA.W << "x" << WA.H;
  }
  void TearDown() override {
    Prog.reset();
    for (auto& p : Panels) p->Stop(SIGTERM);
  }
  // The program with its primary window alone at R (one button, so that no
  // first-run question comes; no clock, no task menu bar), started, the
  // splash ended.
  void Start(const XGeometry& R, bool AutoHide = false) {
    Prog = std::make_unique<LumorraProgram>("remnants");
    Prog->Import(RegText({
        {"Options", {{"ShowHintForToday", "No"}}},
        {"Windows\\Primary",
         {{"Caption", "Docking"}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "No"}, {"AutoArrange", "No"},
          {"Left", std::to_string(R.X)}, {"Top", std::to_string(R.Y)}, {"Width", std::to_string(R.W)},
          {"Height", std::to_string(R.H)}, {"HotKey", std::to_string(HotKeyF12)},
          {"AutoHide", AutoHide ? "Yes" : "No"}}},
        {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
        {"Windows\\Primary\\Launch Buttons", {{"Count", "1"}}},
        {"Windows\\Primary\\Launch Buttons\\00",
         {{"Left", "0"}, {"Top", "0"}, {"Width", "40"}, {"Height", "36"}, {"Command", "\\NOTEPAD.EXE"}}},
    }));
    Prog->Start();
    Window = Prog->WaitWindow("^Docking$");
    ASSERT_NE(Window, 0u) << Prog->Output();
    ASSERT_TRUE(Prog->EndSplash("Docking")) << x::Describe(Prog->Windows());
  }
  // The window's remnant: the program's one strip on the screen.
  XGeometry Remnant() const {
    for (XId id : x::SearchClass(".", Prog->Pid()))
      if (x::Viewable(id)) {
        XGeometry g = x::Geometry(id);
        if (g.W <= 16 || g.H <= 16) return g;
      }
    return XGeometry();
  }
  bool At(int X, int Y) const {
    XGeometry g = x::Geometry(Window);
    return g.X == X && g.Y == Y;
  }
  std::string Where() const {
    XGeometry g = x::Geometry(Window);
    return std::to_string(g.X) + "," + std::to_string(g.Y) + " " + std::to_string(g.W) + "x" + std::to_string(g.H);
  }
  // Pressed on the caption bar and moved in steps until the window's corner
  // would lie at (X, Y).
  void DragTo(int X, int Y, bool Release = true) {
    XGeometry g = x::Geometry(Window);
    int cx = g.X + g.W / 3, cy = g.Y + 12;
    x::MoveMouseSync(cx, cy);
    x::MouseDown();
    for (int i = 1; i <= 8; ++i) x::MoveMouseSync(cx + (X - g.X) * i / 8, cy + (Y - g.Y) * i / 8);
    if (Release) x::MouseUp();
  }

  std::vector<std::unique_ptr<Process>> Panels;
  std::unique_ptr<LumorraProgram> Prog;
  XId Window = 0;
  XGeometry WA;
};

TEST_F(DesktopRemnants, DocksWhereDropped) {
  const int L = WA.X, R = WA.Right(), B = WA.Bottom();
  struct Row {
    const char* Name;
    XGeometry Drop;
    int DockedX, DockedY;
    int Edge;
  } rows[] = {
      {"wide near the top", RectWH(400, 15, 400, 80), 400, 0, 1},
      {"wide near the bottom, over the panel", RectWH(400, B - 70, 400, 80), 400, B - 80, 2},
      {"wide in the top left corner", RectWH(10, 10, 400, 80), L, 0, 1},
      {"wide in the top right corner", RectWH(R - 390, 5, 400, 80), R - 400, 0, 1},
      {"wide in the bottom left corner", RectWH(5, B - 90, 400, 80), L, B - 80, 2},
      {"wide in the bottom right corner", RectWH(R - 410, B - 100, 400, 80), R - 400, B - 80, 2},
      {"wide near the left, upper half", RectWH(15, 300, 400, 80), L, 0, 1},
      {"tall near the left, over the panel", RectWH(20, 300, 120, 400), L, 300, 3},
      {"tall near the right", RectWH(R - 130, 300, 120, 400), R - 120, 300, 4},
      {"tall in the top left corner", RectWH(0, 20, 120, 400), L, 0, 3},
      {"tall in the top right corner", RectWH(R - 140, 10, 120, 400), R - 120, 0, 4},
      {"tall in the bottom left corner", RectWH(8, B - 410, 120, 400), L, B - 400, 3},
      {"tall in the bottom right corner", RectWH(R - 135, B - 420, 120, 400), R - 120, B - 400, 4},
      // Beside the left panel but 24 pixels or more from the screen's edge: no snap.
      {"tall just right of the left panel", RectWH(L + 10, 300, 120, 400), L + 10, 300, 0},
      {"wide in the middle", RectWH(400, 400, 400, 80), 400, 400, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // A window of the row's size in the middle, dropped where the row says.
    ASSERT_NO_FATAL_FAILURE(Start(RectWH(500, 450, r.Drop.W, r.Drop.H)));
    DragTo(r.Drop.X, r.Drop.Y);
    EXPECT_TRUE(WaitFor([&] { return At(r.DockedX, r.DockedY); }, 3000)) << Where();
    XGeometry rem;
    EXPECT_TRUE(WaitFor([&] { return (rem = Remnant()).Valid; }, 3000)) << "no remnant on the screen";
    switch (r.Edge) {
      case 1: EXPECT_EQ(rem.Y, WA.Y); break;
      case 2: EXPECT_EQ(rem.Bottom(), WA.Bottom()); break;
      case 3: EXPECT_EQ(rem.X, WA.X); break;
      case 4: EXPECT_EQ(rem.Right(), WA.Right()); break;
      default: break;
    }
    // Hidden by its hot key, the window keeps its edge (the window manager
    // may pull an unmapped window that lies beyond the screen's edge back a
    // little) and its remnant stays where it was; an undocked window hides
    // in place.
    x::Key({"F12"});
    EXPECT_TRUE(WaitFor([&] { return !x::Viewable(Window); }, 3000));
    XGeometry hidden = Remnant();
    EXPECT_TRUE(hidden.Valid && hidden.X == rem.X && hidden.Y == rem.Y && hidden.W == rem.W && hidden.H == rem.H)
        << hidden.X << "," << hidden.Y << " " << hidden.W << "x" << hidden.H;
    if (r.Edge == 0) {
      EXPECT_TRUE(At(r.DockedX, r.DockedY)) << Where();
    }
    x::Key({"F12"});
    EXPECT_TRUE(WaitFor([&] { return x::Viewable(Window); }, 3000));
    // Shown again on its edge.
    EXPECT_TRUE(WaitFor([&] { return At(r.DockedX, r.DockedY); }, 3000)) << Where();
    EXPECT_EQ(Prog->Stop(), 0);
  }
}

// Dragged by its caption to Left = 10, the window waits while the button is
// held and snaps to the work area's left edge once it is released.
TEST_F(DesktopRemnants, DraggedWindowSnapsAfterTheRelease) {
  ASSERT_NO_FATAL_FAILURE(Start(RectWH(500, 300, 150, 400)));
  DragTo(10, 300, false);
  ASSERT_TRUE(WaitFor([&] { return At(10, 300); }, 3000)) << Where();
  // The deferred timer ticks meanwhile.
  EXPECT_FALSE(WaitFor([&] { return !At(10, 300); }, 600)) << "nothing snaps while the button is held: " << Where();
  x::MouseUp();
  EXPECT_TRUE(WaitFor([&] { return At(LeftPanel, 300); }, 2000)) << Where();
}

// The window docked at the right edge hides itself once the pointer has left
// it and comes back when the pointer touches its remnant. The screenshots
// show the three states.
TEST_F(DesktopRemnants, AutoHideOnTheRealTimer) {
  ASSERT_NO_FATAL_FAILURE(Start(RectWH(WA.Right() - 160, 220, 160, 420), true));
  XGeometry w = x::Geometry(Window);
  ASSERT_EQ(w.Right(), WA.Right());
  x::MoveMouseSync(w.X + 80, w.Y + 200);
  x::MoveMouseSync(w.X + 90, w.Y + 210);
  EXPECT_FALSE(WaitFor([&] { return !x::Viewable(Window); }, 1200)) << "the pointer is still inside";
  x::Screenshot("remnant_1_docked");

  x::MoveMouseSync(600, 500);
  ASSERT_TRUE(WaitFor([&] { return !x::Viewable(Window); }, 3000));
  XGeometry rem = Remnant();
  EXPECT_TRUE(rem.Valid && rem.X == WA.Right() - 4 && rem.Y == 220 && rem.W == 4 && rem.H == 16)
      << rem.X << "," << rem.Y << " " << rem.W << "x" << rem.H;
  x::Screenshot("remnant_2_slid_away");

  x::MoveMouseSync(rem.X + 2, rem.Y + 8);
  ASSERT_TRUE(WaitFor([&] { return x::Viewable(Window); }, 3000)) << "the pointer on the remnant brings it back";
  // The window system reports the steps of the slide after it has ended.
  EXPECT_TRUE(WaitFor([&] { return x::Geometry(Window).Right() == WA.Right(); }, 2000)) << Where();
  x::Screenshot("remnant_3_back");
}

}  // namespace
