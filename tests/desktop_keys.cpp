// Keys typed through the X server (xdotool, under openbox) at the program's
// primary window: the arrows move the hot button, Enter and a button's hot
// key launch, also a hot key given on the settings dialog's button page.
// Every start is seen in the trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

// On the button page, from the dialog window's corner: the hot key field,
// the "Launch" box beside it, and Done.
constexpr int HotKeyX = 248, HotKeyY = 281;
constexpr int LaunchX = 310, LaunchY = 283;
constexpr int DoneX = 456, DoneY = 318;

class DesktopKeys : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("keys");
    Dir = MakeTempDir("targets");
    Prog->Env["FAKE_OUT"] = MakeTempDir("out");
  }
  // A primary window at 100,100 400x120 with a button for each program, at
  // its Left; the last one has HotKeyOfLast (0: none) and, when
  // LaunchUnticked, does not launch on it yet.
  void Start(const std::vector<std::pair<std::string, int>>& Programs, int HotKeyOfLast = 0,
             bool LaunchUnticked = false) {
    std::vector<RegValues> keys{
        {"Options", {{"ShowHintForToday", "No"}, {"LW_Granularity", "4"}}},
        {"Windows\\Primary",
         {{"Left", "100"}, {"Top", "100"}, {"Width", "400"}, {"Height", "120"}, {"ShowTaskMenu", "No"},
          {"AutoArrange", "No"}}},
        {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
        {"Windows\\Primary\\Launch Buttons", {{"Count", std::to_string(Programs.size())}}}};
    for (size_t i = 0; i < Programs.size(); ++i) {
      MakeFakeProgram(Dir + "/" + Programs[i].first);
      RegValues b{"Windows\\Primary\\Launch Buttons\\0" + std::to_string(i),
                  {{"Left", std::to_string(Programs[i].second)}, {"Top", "0"}, {"Width", "40"}, {"Height", "36"},
                   {"Command", RegWinPath(Dir + "/" + Programs[i].first)}}};
      if (HotKeyOfLast && i + 1 == Programs.size()) b.Values.push_back({"HotKey", std::to_string(HotKeyOfLast)});
      if (LaunchUnticked && i + 1 == Programs.size()) b.Values.push_back({"LaunchOnHotKey", "No"});
      keys.push_back(b);
    }
    Prog->Import(RegText(keys));
    Prog->Start();
    Primary = Prog->WaitPrimaryTitle();
    ASSERT_FALSE(Primary.empty()) << Prog->Output();
    ASSERT_TRUE(Prog->EndSplash(Primary)) << x::Describe(Prog->Windows());
    x::Screenshot("keys-start");
    Window = Prog->Windows("^" + Primary + "$").front();
    Corner = x::Geometry(Window);
  }
  // The screen's rectangle of the button at Left.
  XGeometry Button(int Left) const {
    XGeometry g;
    g.X = Corner.X + LaunchClientX + Left;
    g.Y = Corner.Y + LaunchClientY;
    g.W = 40;
    g.H = 36;
    g.Valid = true;
    return g;
  }
  // The hot button has the pointer.
  bool Hot(int Left) const {
    auto [px, py] = x::Pointer();
    XGeometry b = Button(Left);
    return px >= b.X && px < b.Right() && py >= b.Y && py < b.Bottom();
  }
  void Hover(int Left) {
    XGeometry b = Button(Left);
    x::MoveMouseSync(b.X + b.W / 2, b.Y + b.H / 2);
  }

  std::unique_ptr<LumorraProgram> Prog;
  std::string Dir, Primary;
  XId Window = 0;
  XGeometry Corner;
};

// The arrows move the hot button (the pointer with it), Enter launches it,
// a button's own hot key launches that button.
TEST_F(DesktopKeys, ArrowsEnterAndHotKeysFromTheServer) {
  // Ctrl+X for "three".
  ASSERT_NO_FATAL_FAILURE(Start({{"one", 0}, {"two", 60}, {"three", 120}}, 0x4000 | 'X'));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == Window; }, 3000)) << x::Describe({x::Active()});
  // The first arrow finds the first button.
  x::Key({"Right"});
  ASSERT_TRUE(WaitFor([&] { return Hot(0); }, 3000)) << x::Pointer().first << "," << x::Pointer().second;
  x::Key({"Right"});
  EXPECT_TRUE(WaitFor([&] { return Hot(60); }, 3000));
  x::Key({"Right", "Right"});
  EXPECT_TRUE(WaitFor([&] { return Hot(0); }, 3000));
  x::Key({"Left"});
  EXPECT_TRUE(WaitFor([&] { return Hot(120); }, 3000));
  x::Key({"Left"});
  ASSERT_TRUE(WaitFor([&] { return Hot(60); }, 3000));
  x::Key({"Return"});
  EXPECT_TRUE(Prog->WaitTrace("Process: \"" + Dir + "/two\"", 1, 5000)) << Prog->Trace();
  x::Key({"ctrl+x"});
  EXPECT_TRUE(Prog->WaitTrace("Process: \"" + Dir + "/three\"", 1, 5000)) << Prog->Trace();
  EXPECT_FALSE(Prog->TraceHas(Dir + "/one")) << Prog->Trace();
}

// The hot key typed into the button page of the settings dialog; once Done has
// written it, the same key typed at the window launches the button.
TEST_F(DesktopKeys, AHotKeySetOnTheButtonPageLaunchesTheButton) {
  ASSERT_NO_FATAL_FAILURE(Start({{"one", 0}, {"hot", 60}}, 0, true));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == Window; }, 3000)) << x::Describe({x::Active()});
  // Space over a button opens its page.
  Hover(60);
  x::Key({"space"});
  XId page = Prog->WaitWindow("^Launch button properties$", 10000);
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  XGeometry d = x::Geometry(page);
  x::Click(d.X + HotKeyX, d.Y + HotKeyY);
  x::Key({"ctrl+l"});
  x::Click(d.X + LaunchX, d.Y + LaunchY);
  x::Screenshot("keys-button-page");
  x::Click(d.X + DoneX, d.Y + DoneY);
  ASSERT_TRUE(Prog->WaitGone("^Launch button properties$", 5000));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == Window; }, 3000)) << x::Describe({x::Active()});
  x::Key({"ctrl+l"});
  EXPECT_TRUE(Prog->WaitTrace("Process: \"" + Dir + "/hot\"", 1, 5000)) << Prog->Trace();
  EXPECT_FALSE(Prog->TraceHas(Dir + "/one")) << Prog->Trace();
  // Ctrl+L is what the button keeps.
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
  std::string b = Prog->Export("HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons\\01");
  EXPECT_NE(b.find("\"HotKey\"=\"" + std::to_string(0x4000 | 'L') + "\""), std::string::npos) << b;
  EXPECT_NE(b.find("\"LaunchOnHotKey\"=\"Yes\""), std::string::npos) << b;
}

// The program as the user starts it, with a primary window of two buttons:
// once its window shows, the keys typed through the server reach it.
TEST_F(DesktopKeys, TheStartedProgramsPrimaryWindowTakesTheKeys) {
  ASSERT_NO_FATAL_FAILURE(Start({{"one", 100}, {"two", 160}}));
  // The splash has the keyboard while it shows; the primary window has it after.
  ASSERT_TRUE(WaitFor([&] { return x::Name(x::Active()) == Primary; }, 10000)) << x::Describe({x::Active()});
  // The arrows take the pointer from button to button and round again: the
  // first arrow finds the first button, the third is back on it.
  std::vector<std::pair<int, int>> at;
  for (int i = 0; i < 3; ++i) {
    std::pair<int, int> before = at.empty() ? x::Pointer() : at.back(), now;
    x::Key({"Right"});
    WaitFor([&] { return (now = x::Pointer()) != before; }, 2000);
    at.push_back(now);
  }
  EXPECT_NE(at[0], at[1]);
  EXPECT_EQ(at[0], at[2]);
  x::Key({"Return"});
  EXPECT_TRUE(Prog->WaitTrace("Process: \"" + Dir + "/one\"", 1, 5000)) << Prog->Trace();
  x::Key({"Right", "Return"});
  EXPECT_TRUE(Prog->WaitTrace("Process: \"" + Dir + "/two\"", 1, 5000)) << Prog->Trace();
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
}

}  // namespace
