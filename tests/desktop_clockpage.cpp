// The Clock page on a real X display, driven by keys as a user drives it:
// with no alarms New has the keyboard, and a month of two digits can be typed
// into the new alarm.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

class DesktopClockPage : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("clockpage");
  }
  std::unique_ptr<LumorraProgram> Prog;
};

TEST_F(DesktopClockPage, NewHasTheKeyboardAndATwoDigitMonthIsTyped) {
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                    "\"ShowHintForToday\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Caption\"=\"Clocked\"\r\n\"ShowDateInCaption\"=\"No\"\r\n"
         "\"ShowTaskMenu\"=\"No\"\r\n\"Left\"=\"100\"\r\n\"Top\"=\"100\"\r\n\"Width\"=\"300\"\r\n"
         "\"Height\"=\"80\"\r\n\r\n";
  // A button, so that no first-run question comes.
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"4\"\r\n\"Top\"=\"4\"\r\n"
         "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Clock]\r\n\"Create\"=\"Yes\"\r\n\"Width\"=\"72\"\r\n\"Height\"=\"36\"\r\n\r\n";
  reg += "[" + Base + "Alarms]\r\n\"Count\"=\"0\"\r\n\"Enabled\"=\"Yes\"\r\n\r\n";
  Prog->Import(reg);
  Prog->Start();
  XId window = Prog->WaitWindow("^Clocked$");
  ASSERT_NE(window, 0u) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash("Clocked")) << x::Describe(Prog->Windows());
  XGeometry w = x::Geometry(window);
  x::Screenshot("clockpage-start");

  // The clock's menu, from a right click on the clock; its first item opens the page.
  std::vector<XId> before = Prog->AllWindows();
  x::Click(w.Right() - 30, w.Bottom() - 20, 3);
  XId menu = Prog->WaitNewWindow(before);
  ASSERT_NE(menu, 0u) << x::Describe(Prog->AllWindows());
  XGeometry m = x::Geometry(menu);
  x::MoveMouseSync(m.X + 30, m.Y + 10);
  x::Click(m.X + 30, m.Y + 10);
  XId page = Prog->WaitWindow("^Clock & Alarm timer properties$", 10000);
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("clockpage-open");

  // With no alarm, New has the keyboard: Space makes one, and the day has
  // the keyboard then; Tab goes on to the month box.
  x::Key({"space"});
  x::Key({"Tab"});
  x::Key({"ctrl+a"});
  x::Type("10");
  x::Screenshot("clockpage-typed");
  x::Key({"Tab"});
  x::Key({"Return"});
  ASSERT_TRUE(Prog->WaitGone("^Clock & Alarm timer properties$", 5000));
  // The alarms are written at the end.
  EXPECT_EQ(Prog->Stop(), 0);
  std::string alarms = Prog->Export(Base + "Alarms");
  EXPECT_NE(alarms.find("\"Count\"=\"1\""), std::string::npos) << alarms;
  size_t when = alarms.find("\"When\"=\"");
  ASSERT_NE(when, std::string::npos) << alarms;
  // dd/MM/yyyy: the month typed.
  EXPECT_EQ(alarms.substr(when + 8 + 2, 4), "/10/") << alarms;
}

}  // namespace
