// The program's clocks on a real X display with a window manager: three launch
// windows with a clock each (one in the corner beside the buttons, a large one
// with seconds, a small 24-hour one), photographed; then an alarm goes off on
// its minute while a file menu is open, and its box is above every window of
// the program in the window manager's stacking order. Screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

class DesktopClocks : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("clocks");
  }
  std::unique_ptr<LumorraProgram> Prog;
};

std::string Window(const std::string& Name, int Left, int Top, int Width, int Height) {
  return "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\" + Name + "]\r\n\"Caption\"=\"Clocks " + Name +
         "\"\r\n\"ShowDateInCaption\"=\"No\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\"Left\"=\"" + std::to_string(Left) +
         "\"\r\n\"Top\"=\"" + std::to_string(Top) + "\"\r\n\"Width\"=\"" + std::to_string(Width) +
         "\"\r\n\"Height\"=\"" + std::to_string(Height) + "\"\r\n\r\n";
}

std::string Clock(const std::string& Name, const std::string& Values) {
  return "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\" + Name + "\\Clock]\r\n\"Create\"=\"Yes\"\r\n" + Values +
         "\r\n";
}

TEST_F(DesktopClocks, ThreeClocksThenAnAlarmOnItsMinuteAboveAFileMenu) {
  std::string docs = Prog->Root() + "/docs";
  WriteFile(docs + "/notes.txt", "notes");
  std::string docsWin = "Z:";
  for (char c : docs) docsWin += c == '/' ? std::string("\\\\") : std::string(1, c);

  // The alarm: on the first whole minute at least 40 s away, so that the
  // program is up and the file menu open before it goes off.
  QDateTime due = QDateTime::currentDateTime().addSecs(40);
  due = due.addSecs(60 - due.time().second());
  due.setTime(QTime(due.time().hour(), due.time().minute(), 0));
  const std::string when = due.toString("dd/MM/yyyy HH:mm:ss").toStdString();

  std::string reg = "REGEDIT4\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
         "\"ShowHintForToday\"=\"No\"\r\n\r\n";
  reg += Window("Primary", 60, 60, 300, 70);
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"2\"\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"4\"\r\n"
         "\"Top\"=\"4\"\r\n\"Width\"=\"80\"\r\n\"Height\"=\"36\"\r\n\"CaptionPos\"=\"1\"\r\n\"Command\"=\"" +
         docsWin + "\"\r\n\"Caption\"=\"Docs\"\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons\\01]\r\n\"Left\"=\"88\"\r\n"
         "\"Top\"=\"4\"\r\n\"Width\"=\"80\"\r\n\"Height\"=\"36\"\r\n\"CaptionPos\"=\"1\"\r\n"
         "\"Command\"=\"" + docsWin + "\"\r\n\"Caption\"=\"More docs\"\r\n\r\n";
  reg += Clock("Primary", "\"Width\"=\"72\"\r\n\"Height\"=\"36\"\r\n\"ShowAmPm\"=\"Yes\"\r\n");
  reg += Window("Large", 420, 700, 340, 150);
  reg += Clock("Large",
               "\"TwelveHour\"=\"No\"\r\n\"ShowSeconds\"=\"Yes\"\r\n\"Width\"=\"300\"\r\n\"Height\"=\"100\"\r\n");
  reg += Window("Small", 820, 60, 160, 60);
  reg += Clock("Small",
               "\"TwelveHour\"=\"No\"\r\n\"Width\"=\"56\"\r\n\"Height\"=\"24\"\r\n\"Color\"=\".Navy\"\r\n"
               "\"FontColor\"=\".Yellow\"\r\n");
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Alarms]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Alarms\\00]\r\n\"HowOften\"=\"0\"\r\n\"Reminder\"=\"Tea time\"\r\n"
         "\"When\"=\"" + when + "\"\r\n\r\n";
  Prog->Import(reg);

  x::MoveMouseSync(640, 1000);
  Prog->Start();
  std::map<std::string, XId> windows;
  ASSERT_TRUE(WaitFor([&] {
    for (const char* name : {"Primary", "Large", "Small"}) {
      std::vector<XId> ids = Prog->Windows(std::string("^Clocks ") + name + "$");
      if (ids.size() != 1) return false;
      windows[name] = ids[0];
    }
    return true;
  }, 20000)) << Prog->Output() << Prog->Trace() << x::Describe(Prog->Windows());
  ASSERT_TRUE(Prog->EndSplash()) << x::Describe(Prog->Windows());

  // Each window shows its clock's face and digits; the primary one's clock sits
  // right of its buttons, in the top right corner.
  XGeometry primary = x::Geometry(windows["Primary"]);
  XGeometry large = x::Geometry(windows["Large"]);
  XGeometry small = x::Geometry(windows["Small"]);
  // Inside the frame and below the caption: the frame has every colour.
  auto inner = [](XGeometry G) {
    G.X += 6;
    G.Y += 24;
    G.W -= 12;
    G.H -= 30;
    return G;
  };
  // Taken once every clock has painted its digits.
  QImage shot;
  WaitFor([&] {
    shot = x::Screenshot("clocks");
    int smallDigits = x::CountColour(shot, inner(small), 0xFFFF00);
    return !shot.isNull() && x::CountColour(shot, inner(primary), 0x00FF00) > 30 && smallDigits > 20 &&
           x::CountColour(shot, inner(large), 0x00FF00) > 8 * smallDigits;
  }, 10000);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(x::CountColour(shot, inner(primary), 0x00FF00), 30);
  EXPECT_GT(x::CountColour(shot, inner(primary), 0x000000), 500);
  XGeometry primaryLeft = inner(primary);
  primaryLeft.W -= 80;
  EXPECT_EQ(x::CountColour(shot, primaryLeft, 0x00FF00), 0) << "the clock is in the right-hand corner";
  // The large clock's digits are many times the small one's.
  int largeDigits = x::CountColour(shot, inner(large), 0x00FF00);
  int smallDigits = x::CountColour(shot, inner(small), 0xFFFF00);
  EXPECT_GT(x::CountColour(shot, inner(small), 0x000080), 200);
  EXPECT_GT(smallDigits, 20);
  EXPECT_GT(largeDigits, 8 * smallDigits);

  // A click on a folder button (both are) opens its file menu.
  std::vector<XId> before = x::Stacking();
  x::Click(primary.X + 40, primary.Y + 32);
  XId menu = 0;
  EXPECT_TRUE(WaitFor([&] {
    for (XId id : x::Stacking())
      if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
    return menu != 0;
  }, 5000)) << Prog->Trace() << "before:\n" << x::Describe(before) << "now:\n" << x::Describe(x::Stacking());
  EXPECT_TRUE(WaitFor([&] { return menu && x::Viewable(menu); }, 5000));
  const std::vector<XId> withMenu = x::Stacking();

  // The alarm goes off on its minute.
  const std::string line = "Alarm call :-";
  ASSERT_FALSE(Prog->TraceHas(line)) << "went off early";
  // Up to 100 s away: waited for until well past its minute.
  const int untilDue = static_cast<int>(QDateTime::currentDateTime().msecsTo(due));
  ASSERT_TRUE(Prog->WaitTrace(line, 1, untilDue + 30000)) << Prog->Trace();
  const qint64 late = due.msecsTo(QDateTime::currentDateTime());
  EXPECT_GE(late, 0);
  EXPECT_LT(late, 2000) << "the alarm came late";

  // The box is the window that came after the file menu.
  XId box = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (XId id : x::Stacking())
      if (std::find(withMenu.begin(), withMenu.end(), id) == withMenu.end()) box = id;
    return box != 0;
  }, 5000)) << Prog->Trace();
  EXPECT_EQ(x::Name(box), "Lumorra ");
  // In its place once it is mapped.
  EXPECT_TRUE(WaitFor([&] { return x::Viewable(box); }, 5000));
  x::Screenshot("clocks-alarm");
  std::vector<XId> stack = x::Stacking();
  auto place = [&](XId Id) {
    auto it = std::find(stack.begin(), stack.end(), Id);
    return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
  };
  ASSERT_GE(place(box), 0);
  for (const auto& [name, id] : windows) {
    EXPECT_GE(place(id), 0) << name;
    EXPECT_GT(place(box), place(id)) << "the alarm box is below " << name;
  }
  if (menu) {
    EXPECT_GE(place(menu), 0);
    EXPECT_GT(place(box), place(menu)) << "the alarm box is below the file menu";
  }
  // The program runs on under the box: the seconds clock still ticks.
  QImage a = x::Screenshot("clocks-alarm-1").copy(large.X, large.Y, large.W, large.H), b;
  EXPECT_TRUE(WaitFor([&] {
    b = x::Screenshot("clocks-alarm-2").copy(large.X, large.Y, large.W, large.H);
    return a != b;
  }, 3000)) << "the seconds clock stood still";

  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
  EXPECT_TRUE(KeysHeldDown().empty());
}

}  // namespace
