// A file menu's frame on a real X display: dragged by its caption onto its
// launch window's edge, it keeps to that edge when a folder of another height
// is opened in it, and stays where it was dragged across.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

std::string WinPathOf(const std::string& Linux) {
  std::string w = "Z:";
  for (char c : Linux) w += c == '/' ? std::string("\\\\") : std::string(1, c);
  return w;
}

class DesktopMenuFrame : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("menuframe");
  }
  std::unique_ptr<LumorraProgram> Prog;
};

// A window low on the screen, wider than high: its menus open above it.
TEST_F(DesktopMenuFrame, AFrameDraggedOntoTheWindowsEdgeKeepsToIt) {
  std::string tall = Prog->Root() + "/Tall";
  for (int i = 0; i < 14; ++i) WriteFile(tall + "/file" + std::to_string(10 + i) + ".txt", "x");
  WriteFile(tall + "/Short/one.txt", "1");
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                    "\"ShowHintForToday\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Caption\"=\"Edge\"\r\n\"ShowDateInCaption\"=\"No\"\r\n"
         "\"ShowTaskMenu\"=\"No\"\r\n\"Left\"=\"200\"\r\n\"Top\"=\"800\"\r\n\"Width\"=\"600\"\r\n"
         "\"Height\"=\"100\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"4\"\r\n\"Top\"=\"4\"\r\n"
         "\"Width\"=\"80\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"" + WinPathOf(tall) +
         "\"\r\n\"Caption\"=\"Tall\"\r\n\r\n";
  Prog->Import(reg);
  Prog->Start();
  XId window = Prog->WaitWindow("^Edge$");
  ASSERT_NE(window, 0u) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash("Edge")) << x::Describe(Prog->Windows());
  XGeometry w = x::Geometry(window);
  ASSERT_TRUE(w.Valid);

  // The button, from the window's client area below its caption bar.
  x::Screenshot("menuframe-start");
  // A file menu's frame has no title: its windows are found by class.
  std::vector<XId> before = Prog->AllWindows();
  x::Click(w.X + 20, w.Y + 40);
  XId frame = Prog->WaitNewWindow(before, 1);
  ASSERT_NE(frame, 0u) << x::Describe(Prog->Windows()) << w.X << "," << w.Y << " " << w.W << "x" << w.H;
  XGeometry f;
  ASSERT_TRUE(WaitFor([&] {
    f = x::Geometry(frame);
    return f.Valid && f.H > 100;
  }, 5000));
  x::Screenshot("menuframe-open");
  EXPECT_EQ(f.Bottom(), w.Y) << "the menu opens on the window's top edge";

  // Dragged by its caption, down into the window and to the right: it is
  // held on the edge, moved across.
  x::Drag(f.X + 40, f.Y + 8, f.X + 80, f.Y + 68, 10);
  // (The drag counts from its first move, a step after the press.)
  XGeometry dragged;
  ASSERT_TRUE(WaitFor([&] {
    dragged = x::Geometry(frame);
    return dragged.X > f.X + 20;
  }, 5000)) << dragged.X << "," << dragged.Y << " from " << f.X << "," << f.Y;
  EXPECT_EQ(dragged.Bottom(), w.Y);

  // The shorter folder opens in the same frame: it still ends on the edge.
  XGeometry after;
  x::MoveMouseSync(dragged.X + 40, dragged.Y + 30);
  x::Click(dragged.X + 40, dragged.Y + 30);
  ASSERT_TRUE(WaitFor([&] {
    after = x::Geometry(frame);
    return after.Valid && after.H < dragged.H;
  }, 5000)) << "the folder Short did not open in the frame";
  x::Screenshot("menuframe-shorter");
  EXPECT_EQ(after.Bottom(), w.Y) << "the frame left the edge: top " << after.Y << " height " << after.H;
  EXPECT_EQ(after.X, dragged.X);
  Prog->Stop();
}

}  // namespace
