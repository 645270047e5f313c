// Windows beside others on a real X display under openbox, driven as a user
// drives them: a window opened from the settings dialog comes in front of it
// and takes input while the dialog still blocks the windows that were there
// before it; a second instance leaves the first one's remnant strips alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

// Where W lies in the window manager's stacking, bottom 0 (-1: not there).
int StackPosition(XId W) {
  std::vector<XId> s = x::Stacking();
  auto it = std::find(s.begin(), s.end(), W);
  return it == s.end() ? -1 : static_cast<int>(it - s.begin());
}

class DesktopWindowFromADialog : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("fromadialog");
  }
  std::unique_ptr<LumorraProgram> Prog;
};

// Alt+I opens the settings dialog at the System page; its "Properties ..."
// opens the system's properties window, which is above the dialog, has the
// keyboard and closes by its key while the dialog stays open; so does the
// help window of F1. The primary window, there before the dialog, still hands
// a click on to the dialog.
TEST_F(DesktopWindowFromADialog, APropertiesWindowIsInFrontAndTakesInput) {
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                    "\"ShowHintForToday\"=\"No\"\r\n\"WarnBeforeClosing\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Caption\"=\"Main\"\r\n\"ShowDateInCaption\"=\"No\"\r\n"
         "\"ShowTaskMenu\"=\"No\"\r\n\"AutoArrange\"=\"No\"\r\n\"AutoSnapToEdge\"=\"No\"\r\n\"Left\"=\"60\"\r\n"
         "\"Top\"=\"700\"\r\n\"Width\"=\"300\"\r\n\"Height\"=\"120\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"4\"\r\n\"Top\"=\"4\"\r\n"
         "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
  Prog->Import(reg);
  Prog->Start();
  XId main = Prog->WaitWindow("^Main$");
  ASSERT_NE(main, 0u) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash("Main")) << x::Describe(Prog->Windows());

  x::Key({"alt+i"});
  XId dialog = Prog->WaitWindow("^System information$", 10000);
  ASSERT_NE(dialog, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == dialog; }, 5000)) << x::Describe({x::Active()});
  XGeometry d = x::Geometry(dialog);
  x::Screenshot("fromadialog-system");

  x::Click(d.X + 281, d.Y + 277);  // "Properties ..."
  XId props = Prog->WaitWindow("^System Properties$", 10000);
  ASSERT_NE(props, 0u) << x::Describe(Prog->Windows());
  EXPECT_TRUE(WaitFor([&] { return x::Active() == props; }, 5000)) << x::Describe({x::Active()});
  EXPECT_TRUE(WaitFor([&] { return StackPosition(props) > StackPosition(dialog); }, 5000))
      << x::Describe(x::Stacking());
  x::Screenshot("fromadialog-properties");

  // Its Cancel answers Escape.
  x::Key({"Escape"});
  EXPECT_TRUE(Prog->WaitGone("^System Properties$", 5000)) << x::Describe(Prog->Windows());
  EXPECT_TRUE(x::Viewable(dialog));

  // The help window F1 opens is in front too, and closes while the dialog stays.
  ASSERT_TRUE(WaitFor([&] { return x::Active() == dialog; }, 5000)) << x::Describe({x::Active()});
  x::Key({"F1"});
  XId help = Prog->WaitWindow("^Help - ", 10000);
  ASSERT_NE(help, 0u) << x::Describe(Prog->Windows());
  EXPECT_TRUE(WaitFor([&] { return x::Active() == help; }, 5000)) << x::Describe({x::Active()});
  EXPECT_TRUE(WaitFor([&] { return StackPosition(help) > StackPosition(dialog); }, 5000))
      << x::Describe(x::Stacking());
  x::Screenshot("fromadialog-help");
  Prog->CloseByWindowManager(help);
  EXPECT_TRUE(Prog->WaitGone("^Help - ", 5000)) << x::Describe(Prog->Windows());
  EXPECT_TRUE(x::Viewable(dialog));

  // A click into the primary window does not reach it: the dialog comes back.
  XGeometry m = x::Geometry(main);
  x::Click(m.X + 200, m.Y + 80);
  EXPECT_TRUE(WaitFor([&] { return x::Active() == dialog; }, 5000)) << x::Describe({x::Active()});
  EXPECT_TRUE(WaitFor([&] { return StackPosition(dialog) > StackPosition(main); }, 5000))
      << x::Describe(x::Stacking());

  x::Key({"Escape"});
  EXPECT_TRUE(Prog->WaitGone("^System information$", 5000)) << x::Describe(Prog->Windows());
  EXPECT_EQ(Prog->Stop(), 0);
}

// Registry text of a primary window under Key, docked at the top edge at
// Left, with one button and Extra values.
std::string DockedPrimary(const std::string& Key, const std::string& Caption, int Left, int Width, int Height,
                          const std::string& Extra) {
  std::string reg = "[" + Key + "Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n\"ShowHintForToday\"=\"No\"\r\n"
                    "\"WarnBeforeClosing\"=\"No\"\r\n\"LW_MoveSmallWindows\"=\"Yes\"\r\n\r\n";
  reg += "[" + Key + "Windows\\Primary]\r\n\"Caption\"=\"" + Caption + "\"\r\n\"ShowDateInCaption\"=\"No\"\r\n"
         "\"AutoArrange\"=\"No\"\r\n\"AutoSnapToEdge\"=\"Yes\"\r\n\"Left\"=\"" + std::to_string(Left) +
         "\"\r\n\"Top\"=\"0\"\r\n\"Width\"=\"" + std::to_string(Width) + "\"\r\n\"Height\"=\"" +
         std::to_string(Height) + "\"\r\n" + Extra + "\r\n";
  reg += "[" + Key + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Key + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"200\"\r\n\"Top\"=\"4\"\r\n"
         "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
  return reg;
}

// The windows of Pid no larger than a remnant strip.
std::vector<XId> Strips(int Pid) {
  std::vector<XId> v;
  for (XId w : x::SearchClass(".", Pid)) {
    XGeometry g = x::Geometry(w);
    if (g.Valid && g.W > 0 && g.H > 0 && (g.W <= 8 || g.H <= 8)) v.push_back(w);
  }
  return v;
}

class DesktopTwoInstances : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("twoinstances");
  }
  void TearDown() override {
    if (Second) Second->Stop(SIGTERM);
    if (Witness) Witness->Stop(SIGTERM);
    DesktopTest::TearDown();
  }
  std::unique_ptr<LumorraProgram> Prog;
  std::unique_ptr<Process> Second, Witness;
};

// The first instance's window hides at the top edge and leaves its untitled
// remnant strip there. A second one, "/M /RegistryKey:Two", docked at the
// same edge with its task menu, moves another program's small window (an
// xterm) out of its way, twice, and leaves the strip where it was: the strip
// is no task of its, and the xterm's item comes first in its task menu.
TEST_F(DesktopTwoInstances, ASecondInstanceLeavesTheFirstsRemnantAlone) {
  Prog->Import("REGEDIT4\r\n\r\n" + DockedPrimary(Base, "One", 0, 400, 80, "\"ShowTaskMenu\"=\"No\"\r\n"
                                                                      "\"AutoHide\"=\"Yes\"\r\n"));
  const std::string two = "HKEY_CURRENT_USER\\DravelinQZ_Two\\";
  Prog->Import("REGEDIT4\r\n\r\n" + DockedPrimary(two, "Two", 0, 500, 100, "\"ShowTaskMenu\"=\"Yes\"\r\n"));
  Prog->Start();
  ASSERT_NE(Prog->WaitWindow("^One$"), 0u) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash("One")) << x::Describe(Prog->Windows());
  // The pointer over the window and away: it slides off and leaves its strip.
  ASSERT_TRUE(WaitFor([&] {
    x::MoveMouseSync(300, 40);
    x::MoveMouseSync(310, 45);
    x::MoveMouseSync(900, 900);
    return Prog->WaitGone("^One$", 3000);
  }, 15000)) << x::Describe(Prog->Windows());
  std::vector<XId> strips;
  ASSERT_TRUE(WaitFor([&] { return !(strips = Strips(Prog->Pid())).empty(); }, 5000))
      << x::Describe(Prog->AllWindows());
  std::vector<XGeometry> before;
  for (XId s : strips) {
    before.push_back(x::Geometry(s));
    EXPECT_EQ(before.back().Y, 0) << x::Describe({s});
  }

  Witness = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/xterm", "-T", "Witness", "-geometry",
                                                               "20x3+300+0"});
  XId witness = x::WaitWindow("^Witness$", Witness->Pid(), 10000);
  ASSERT_NE(witness, 0u);

  Second = std::make_unique<Process>(std::vector<std::string>{Prog->Exe(), "/M", "/RegistryKey:Two"}, Prog->Env);
  XId main = x::WaitWindow("^Two$", Second->Pid(), 15000);
  ASSERT_NE(main, 0u) << Second->Output();
  // Its splash goes when the pointer has been over it and away, below the edge.
  ASSERT_TRUE(WaitFor([&] {
    std::vector<XId> splash = x::Search("^Lumorra$", Second->Pid());
    if (splash.empty()) return true;
    XGeometry g = x::Geometry(splash.front());
    x::MoveMouseSync(g.X + 40, g.Y + 40);
    x::MoveMouseSync(900, 900);
    return WaitFor([&] { return x::Search("^Lumorra$", Second->Pid()).empty(); }, 1000);
  }, 10000));
  // The end of the splash gives it the keyboard.
  ASSERT_TRUE(WaitFor([&] { return x::Active() == main; }, 10000)) << x::Describe({x::Active()});
  XGeometry m = x::Geometry(main);

  // The xterm overlaps the second one: it is moved below it.
  ASSERT_TRUE(WaitFor([&] { return x::FrameGeometry(witness).Y >= m.Bottom(); }, 10000))
      << x::FrameGeometry(witness).Y << " " << m.Bottom();
  // Once more, so that a whole pass has run since the first one.
  x::Xdotool({"windowmove", std::to_string(witness), "300", "0"});
  ASSERT_TRUE(WaitFor([&] { return x::FrameGeometry(witness).Y < m.Bottom(); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return x::FrameGeometry(witness).Y >= m.Bottom(); }, 10000))
      << x::FrameGeometry(witness).Y << " " << m.Bottom();
  x::Screenshot("twoinstances");
  for (size_t i = 0; i < strips.size(); ++i) {
    XGeometry g = x::Geometry(strips[i]);
    EXPECT_EQ(g.X, before[i].X) << x::Describe({strips[i]});
    EXPECT_EQ(g.Y, before[i].Y) << x::Describe({strips[i]});
  }
  // The first task item after Shutdown is the xterm's: a click on it brings
  // the xterm forward.
  x::Click(m.X + 100, m.Y + 32);
  EXPECT_TRUE(WaitFor([&] { return x::Active() == witness; }, 5000)) << x::Describe({x::Active()});
  EXPECT_EQ(Second->Stop(SIGTERM), 0);
  Second.reset();
  EXPECT_EQ(Prog->Stop(), 0);
}

}  // namespace
