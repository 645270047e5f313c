// The program on a real X display with a window manager, watched from outside
// with xdotool and xwininfo: the splash as it shows at start and goes when the
// pointer leaves it, and a second start that brings the running instance's
// primary window back on the screen. Screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

class DesktopMainForm : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("mainform");
  }
  bool SplashShown() const {
    for (XId id : Prog->Windows("^Lumorra$", false))
      if (x::Viewable(id)) return true;
    return false;
  }
  std::unique_ptr<LumorraProgram> Prog;
};

TEST_F(DesktopMainForm, SplashThenHandOverFromASecondStart) {
  // The pointer starts away from where the splash will be; the program puts
  // it in the middle of the screen itself.
  x::MoveMouseSync(20, 900);
  Prog->Start();
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 15000)) << Prog->Output();
  EXPECT_TRUE(WaitFor([] { return x::Pointer() == std::make_pair(640, 512); }, 5000))
      << x::Pointer().first << "," << x::Pointer().second;
  x::Screenshot("mainform-splash");

  // In the foreground the splash stays while the pointer moves over it (past
  // its next tick), and goes as soon as the pointer leaves it, not at the next tick.
  x::MoveMouseSync(640, 560);
  EXPECT_FALSE(WaitFor([&] { return !SplashShown(); }, 1500)) << "the splash went under the pointer";
  x::MoveMouseSync(640, 950);
  EXPECT_TRUE(WaitFor([&] { return !SplashShown(); }, 800));
  // Next the first question of the first start (the primary window has no buttons yet).
  EXPECT_TRUE(Prog->WaitTrace("Would you like a few standard Launch Buttons", 1, 5000)) << Prog->Trace();

  // The primary window, minimised through the window manager, is off the screen.
  ASSERT_FALSE(Prog->WaitPrimaryTitle().empty()) << x::Describe(Prog->Windows());
  XId primary = Prog->Windows("^Dravelin Lumorra").front();
  ASSERT_TRUE(WaitFor([&] { return x::Viewable(primary); }, 5000));
  x::Xdotool({"windowminimize", std::to_string(primary)});
  ASSERT_TRUE(WaitFor([&] { return !x::Viewable(primary); }, 5000));
  x::Screenshot("mainform-primary-minimised");

  // A second start hands over and ends; the running instance shows its window.
  ProcessResult second = Prog->RunAgain({}, 15000);
  EXPECT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_TRUE(WaitFor([&] { return x::Viewable(primary); }, 5000));
  x::Screenshot("mainform-activated");
  EXPECT_TRUE(Prog->Running());
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
}

// Several windows of many buttons open at start, each with its remnant strip,
// and a start again after the first on the same display: the splash stays
// while the program is in the foreground and the pointer rests on it, past its
// first ticks, and has the keyboard.
TEST_F(DesktopMainForm, TheSplashStaysPastItsFirstTicksWithSeveralWindowsOpen) {
  std::vector<RegValues> keys = {
      {"Options",
       {{"LW_OneVisibleWindow", "No"}, {"ShowHintForToday", "No"}, {"ShowInstallDialog", "No"},
        {"ShowDisplayWarning", "No"}, {"SaveSettings", "No"}}}};
  for (int i = 0; i < 5; ++i) {
    std::string key = i == 0 ? "Windows\\Primary" : "Windows\\Other" + std::to_string(i);
    keys.push_back({key,
                    {{"Caption", "Window " + std::to_string(i)}, {"Left", std::to_string(10 + 250 * i)},
                     {"Top", "10"}, {"Width", "250"}, {"Height", "200"}, {"AutoOpen", "Yes"}}});
    keys.push_back({key + "\\Launch Buttons", {{"Count", "40"}}});
    for (int j = 0; j < 40; ++j)
      keys.push_back({key + "\\Launch Buttons\\" + (j < 10 ? "0" : "") + std::to_string(j),
                      {{"Left", std::to_string(j % 3 * 80)}, {"Top", std::to_string(j / 3 * 36)}, {"Width", "80"},
                       {"Height", "36"}, {"Command", "\\NOTEPAD.EXE"}, {"Caption", "Notepad " + std::to_string(j)}}});
  }
  Prog->Import(RegText(keys));
  // Where the pointer rests on a display just started.
  x::MoveMouseSync(640, 512);
  // The first start ends while its splash is the active window.
  Prog->Start();
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 15000)) << Prog->Output();
  XId first = Prog->Windows("^Lumorra$").front();
  ASSERT_TRUE(WaitFor([&] { return x::Active() == first; }, 5000)) << x::Describe({x::Active()});
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
  Prog->Start();
  ASSERT_TRUE(WaitFor([&] { return SplashShown(); }, 15000)) << Prog->Output();
  ASSERT_TRUE(WaitFor([] { return x::Pointer() == std::make_pair(640, 512); }, 5000));
  EXPECT_FALSE(WaitFor([&] { return !SplashShown(); }, 2500)) << "the splash went at a tick";
  x::Screenshot("mainform-splash-several-windows");
  // A key ends it: the splash has the keyboard.
  x::Xdotool({"key", "space"});
  EXPECT_TRUE(WaitFor([&] { return !SplashShown(); }, 1500)) << "the splash stayed after a key";
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
}

}  // namespace
