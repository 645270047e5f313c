// The settings pages on a real X display under openbox, driven as a user
// drives them: the Launch Window page changes the window's border and
// background while it is shown, and Cancel puts them back (screenshots of
// the whole screen).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

class DesktopPages : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("udpages");
  }
  std::unique_ptr<LumorraProgram> Prog;
};

// A picture of the screen once the X server shows Region as it was drawn
// last: two screenshots in a row that agree there.
QImage SettledScreen(const std::string& Name, const XGeometry& Region) {
  QImage last = x::Screenshot(Name);
  QImage now;
  WaitFor([&] {
    now = x::Screenshot(Name);
    bool same = !now.isNull() && !last.isNull() &&
                now.copy(Region.X, Region.Y, Region.W, Region.H) == last.copy(Region.X, Region.Y, Region.W, Region.H);
    last = now;
    return same;
  }, 10000);
  return now;
}

// The window's part of a screenshot, its clock blanked: the minute may
// turn while the test runs.
QImage Window(const QImage& Screen, const XGeometry& Frame) {
  if (Screen.isNull()) return Screen;
  QImage w = Screen.copy(Frame.X, Frame.Y, Frame.W, Frame.H).convertToFormat(QImage::Format_RGB32);
  for (int y = 20; y < 66 && y < w.height(); ++y)
    for (int x = 4; x < 80 && x < w.width(); ++x) w.setPixel(x, y, 0);
  return w;
}

TEST_F(DesktopPages, LaunchWindowPageChangesBorderAndBackgroundLive) {
  // The pictures compare the border and background alone: no task menu bar,
  // no picture, no date in the caption.
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                    "\"ShowHintForToday\"=\"No\"\r\n\"WarnBeforeClosing\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Caption\"=\"Paged\"\r\n\"ShowDateInCaption\"=\"No\"\r\n"
         "\"ShowTaskMenu\"=\"No\"\r\n\"AutoArrange\"=\"No\"\r\n\"AutoSnapToEdge\"=\"No\"\r\n\"Left\"=\"100\"\r\n"
         "\"Top\"=\"100\"\r\n\"Width\"=\"400\"\r\n\"Height\"=\"120\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"4\"\r\n\"Top\"=\"4\"\r\n"
         "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
  Prog->Import(reg);
  Prog->Start();
  XId main = Prog->WaitWindow("^Paged$");
  ASSERT_NE(main, 0u) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash("Paged")) << x::Describe(Prog->Windows());
  XGeometry client = x::Geometry(main);
  XGeometry frame = x::FrameGeometry(main);
  // The window as it stands active, before any page opened.
  const QImage beforeImg = Window(SettledScreen("ud_launchwindow_live_before", frame), frame);
  ASSERT_FALSE(beforeImg.isNull());

  // "Open Dialog", the first item of the window's menu.
  std::vector<XId> before = Prog->AllWindows();
  x::Click(client.X + 200, client.Y + 60, 3);
  ASSERT_NE(Prog->WaitNewWindow(before), 0u) << x::Describe(Prog->AllWindows());
  x::Key({"Down"});
  x::Key({"Return"});
  XId page = Prog->WaitWindow("^Launch window properties$", 10000);
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  XGeometry d = x::Geometry(page);
  ASSERT_TRUE(d.X >= frame.Right() || d.Right() <= frame.X || d.Y >= frame.Bottom() || d.Bottom() <= frame.Y)
      << "the dialog covers the window";
  // A point of the page: the dialog's frame, caption bar and tabs above it.
  auto at = [&](int X, int Y) { return std::make_pair(d.X + 7 + X, d.Y + 51 + Y); };

  // "Tool Window" from the border style's list, two below "Sizeable".
  before = Prog->AllWindows();
  auto combo = at(90, 30);
  x::Click(combo.first, combo.second);
  XId list = Prog->WaitNewWindow(before);
  ASSERT_NE(list, 0u) << x::Describe(Prog->AllWindows());
  x::Screenshot("ud_launchwindow_list");
  x::Key({"Down"});
  x::Key({"Down"});
  x::Key({"Return"});
  ASSERT_TRUE(WaitFor([&] { return !x::Viewable(list); }, 5000));
  // No bitmap, so that the colour shows.
  auto bitmap = at(20, 90);
  x::Click(bitmap.first, bitmap.second);
  auto colour = at(46, 170);
  x::Click(colour.first, colour.second);
  XId dlg = Prog->WaitWindow("^Color$", 10000);
  ASSERT_NE(dlg, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == dlg; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("ud_launchwindow_colour");
  // A dark red typed as HTML; Enter is OK.
  x::Key({"alt+h"});
  x::Key({"ctrl+a"});
  x::Type("#c00000");
  x::Key({"Return"});
  ASSERT_TRUE(Prog->WaitGone("^Color$", 5000)) << x::Describe(Prog->Windows());

  // The background is the chosen colour now, near the window's bottom right.
  const int px = frame.Right() - 24, py = frame.Bottom() - 14;
  QImage after;
  WaitFor([&] {
    after = x::Screenshot("ud_launchwindow_live_after");
    return !after.isNull() && (after.pixel(px, py) & 0xFFFFFF) == 0xC00000;
  }, 10000);
  ASSERT_FALSE(after.isNull());
  QRgb bg = after.pixel(px, py);
  EXPECT_EQ(qRed(bg), 0xC0) << std::hex << bg;
  EXPECT_EQ(qGreen(bg), 0) << std::hex << bg;
  // The caption bar is a tool window's: the background starts less than 40
  // below the window's top, and its frame is a fixed one.
  int top = frame.Y;
  while (top < frame.Bottom() && (after.pixel(px, top) & 0xFFFFFF) != 0xC00000) ++top;
  EXPECT_LT(top - frame.Y, 40);
  int left = frame.X;
  while (left < frame.Right() && (after.pixel(left, py) & 0xFFFFFF) != 0xC00000) ++left;
  // A tool window's frame is not sizeable: 3 wide, where a sizeable one is 4.
  EXPECT_EQ(left - frame.X, 3);
  EXPECT_NE(beforeImg.copy(0, 0, frame.W, 40), Window(after, frame).copy(0, 0, frame.W, 40));

  // Cancel puts the window back as it was; it is active again then.
  x::Click(d.X + 356, d.Y + 320);
  ASSERT_TRUE(Prog->WaitGone("^Launch window properties$", 5000)) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == main; }, 5000)) << x::Describe({x::Active()});
  QImage back;
  WaitFor([&] {
    back = Window(x::Screenshot("ud_launchwindow_live_cancelled"), frame);
    return back == beforeImg;
  }, 10000);
  EXPECT_EQ(back, beforeImg);
  XGeometry now = x::FrameGeometry(main);
  EXPECT_EQ(std::make_pair(now.W, now.H), std::make_pair(frame.W, frame.H));
}

}  // namespace
