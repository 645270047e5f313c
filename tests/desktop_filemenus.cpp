// Folder buttons clicked on a real X display with a window manager: the file
// menu opens beside the button's window on the side facing the larger part
// of the screen, inside the work area, for a window at each screen edge; a
// click on a sub-folder's line opens it in the same frame. Screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

// The button, inside the client area.
constexpr int ButtonLeft = 8, ButtonTop = 8, ButtonSize = 32;
// The first line of a menu, from the frame's corner (below its caption and
// the folder's panel).
constexpr int FirstLineX = 40, FirstLineY = 35;

class DesktopFileMenus : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("filemenus");
    Folder = Prog->Prefix() + "/drive_c/Projects";
    for (int i = 0; i < 60; ++i) WriteFile(Folder + "/report" + std::to_string(100 + i) + ".txt", "x");
    WriteFile(Folder + "/inner/deep.txt", "x");
  }

  std::unique_ptr<LumorraProgram> Prog;
  std::string Folder;
};

TEST_F(DesktopFileMenus, AFolderButtonOpensItsMenuBesideItsWindowAtEachEdge) {
  const XGeometry wa = x::ScreenGeometry();
  struct Edge {
    const char* Name;
    int L, T, W, H;
    int Side;
  } edges[] = {
      {"top", 300, wa.Y, 400, 80, 1},
      {"bottom", 300, wa.Bottom() - 80, 400, 80, 2},
      {"left", wa.X, 300, 80, 400, 3},
      {"right", wa.Right() - 80, 300, 80, 400, 4},
  };
  std::vector<RegValues> keys{{"Options", {{"LW_OneVisibleWindow", "No"}, {"ShowHintForToday", "No"}}}};
  for (const Edge& e : edges) {
    std::string w = std::string("Windows\\") + (e.Side == 1 ? "Primary" : e.Name);
    keys.push_back({w,
                    {{"Caption", std::string("Edge ") + e.Name}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "No"},
                     {"AutoArrange", "No"}, {"Left", std::to_string(e.L)}, {"Top", std::to_string(e.T)},
                     {"Width", std::to_string(e.W)}, {"Height", std::to_string(e.H)}}});
    keys.push_back({w + "\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}});
    keys.push_back({w + "\\Launch Buttons", {{"Count", "1"}}});
    keys.push_back({w + "\\Launch Buttons\\00",
                    {{"Left", std::to_string(ButtonLeft)}, {"Top", std::to_string(ButtonTop)},
                     {"Width", std::to_string(ButtonSize)}, {"Height", std::to_string(ButtonSize)},
                     {"Command", "C:\\Projects"}}});
  }
  Prog->Import(RegText(keys));
  Prog->Start();
  for (const Edge& e : edges)
    ASSERT_NE(Prog->WaitWindow(std::string("^Edge ") + e.Name + "$"), 0u) << e.Name << "\n" << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash()) << x::Describe(Prog->Windows());

  x::Screenshot("desktop-filemenu-start");
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.Name);
    std::vector<XId> found = Prog->Windows(std::string("^Edge ") + e.Name + "$");
    ASSERT_EQ(found.size(), 1u) << x::Describe(found);
    XId window = found.front();
    XGeometry w = x::Geometry(window);
    EXPECT_EQ(w.X, e.L);
    EXPECT_EQ(w.Y, e.T);
    const int buttonX = w.X + LaunchClientX + ButtonLeft, buttonY = w.Y + LaunchClientY + ButtonTop;
    std::vector<XId> before = Prog->AllWindows();
    x::Click(buttonX + ButtonSize / 2, buttonY + ButtonSize / 2);
    // Its frame is tall; a hint may come too.
    XId frame = Prog->WaitNewWindow(before, 101, 5000);
    ASSERT_NE(frame, 0u) << x::Describe(Prog->AllWindows());
    // Placed once the window manager has it where the program put it: two
    // readings agree.
    XGeometry r, last;
    ASSERT_TRUE(WaitFor([&] {
      r = x::Geometry(frame);
      bool same = last.Valid && r.Valid && r.H > 20 && r.X == last.X && r.Y == last.Y && r.W == last.W &&
                  r.H == last.H;
      last = r;
      return same;
    }, 5000));
    // Inside the work area, against the window on its side.
    EXPECT_GE(r.X, wa.X);
    EXPECT_GE(r.Y, wa.Y);
    EXPECT_LE(r.Right(), wa.Right());
    EXPECT_LE(r.Bottom(), wa.Bottom());
    switch (e.Side) {
      case 1:
        EXPECT_EQ(r.Y, w.Bottom());
        EXPECT_EQ(r.X, buttonX);
        break;
      case 2:
        EXPECT_EQ(r.Bottom(), w.Y);
        EXPECT_EQ(r.X, buttonX);
        break;
      case 3:
        EXPECT_EQ(r.X, w.Right());
        EXPECT_EQ(r.Bottom(), std::max(w.Bottom(), wa.Y + r.H));
        break;
      case 4:
        EXPECT_EQ(r.Right(), w.X);
        break;
    }
    x::Screenshot(std::string("desktop-filemenu-") + e.Name);

    if (e.Side == 1) {
      // A click on the sub-folder's line (folders come first) opens it in
      // the same frame, beside the button: a folder of one line is shorter.
      x::Click(r.X + FirstLineX, r.Y + FirstLineY);
      XGeometry inner;
      ASSERT_TRUE(WaitFor([&] {
        inner = x::Geometry(frame);
        return inner.Valid && inner.H < r.H;
      }, 5000)) << "the folder inner did not open in the frame";
      EXPECT_EQ(inner.Y, w.Bottom());
      EXPECT_EQ(inner.X, buttonX);
      x::Screenshot("desktop-filemenu-subfolder");
    }
    x::Key({"Escape"});
    ASSERT_TRUE(WaitFor([&] { return !x::Viewable(frame); }, 5000));
  }
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
}

}  // namespace
