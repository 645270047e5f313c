// A launch window's own settings on a real X display under openbox, driven
// as a user drives them: "New Window..." names the new window on its page
// before it is first saved, the window's hot key lets go of the key it had,
// "Scroll bars" give a window its scroll bars, F1 in a menu opens the help
// topic named after the menu, and a file dropped on a button's menu of a
// virtual folder is refused in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

// A primary window "Main" at 100,100 of W x H (its clock at the top left)
// with one button at Left, Top
// running Command, and Extra values of the window.
std::string Registry(int W, int H, int Left, int Top, const std::string& Command, const std::string& Extra = "") {
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                    "\"ShowHintForToday\"=\"No\"\r\n\"SaveSettings\"=\"Yes\"\r\n\"WarnBeforeClosing\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Caption\"=\"Main\"\r\n\"ShowDateInCaption\"=\"No\"\r\n"
         "\"ShowTaskMenu\"=\"No\"\r\n\"AutoArrange\"=\"No\"\r\n\"AutoSnapToEdge\"=\"No\"\r\n\"Left\"=\"100\"\r\n"
         "\"Top\"=\"100\"\r\n\"Width\"=\"" + std::to_string(W) + "\"\r\n\"Height\"=\"" + std::to_string(H) + "\"\r\n" +
         Extra + "\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  std::string cmd;
  for (char c : Command) cmd += c == '\\' ? std::string("\\\\") : std::string(1, c);
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"" + std::to_string(Left) +
         "\"\r\n\"Top\"=\"" + std::to_string(Top) + "\"\r\n\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"" +
         cmd + "\"\r\n\r\n";
  return reg;
}

// A Linux path as the program's drive Z: names it.
std::string OnZ(const std::string& Linux) {
  std::string r = "Z:";
  for (char c : Linux) r += c == '/' ? '\\' : c;
  return r;
}

class DesktopWindowSettings : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("windowsettings");
  }
  // Starts the program and waits for "Main" with the splash gone.
  XId StartMain() {
    Prog->Start();
    XId w = Prog->WaitWindow("^Main$");
    EXPECT_NE(w, 0u) << Prog->Output();
    if (!w) return 0;
    EXPECT_TRUE(Prog->EndSplash("Main")) << x::Describe(Prog->Windows());
    return w;
  }
  // The window's page once it is the active window (0 when it did not come);
  // another window of that title may be there unmapped or below it.
  XId ActivePage() {
    XId page = 0;
    WaitFor([&] {
      XId a = x::Active();
      if (a != 0 && x::Name(a) == "Launch window properties") page = a;
      return page != 0;
    }, 10000);
    return page;
  }
  std::unique_ptr<LumorraProgram> Prog;
};

// "New Window..." from the window's menu: the new window's Launch Window page
// opens with its name to type; the name typed is the key it is saved under.
TEST_F(DesktopWindowSettings, NewWindowIsNamedOnItsPageBeforeItsFirstSave) {
  Prog->Import(Registry(300, 120, 200, 4, "\\NOTEPAD.EXE"));
  XId main = StartMain();
  ASSERT_NE(main, 0u);
  XGeometry w = x::Geometry(main);
  std::vector<XId> before = Prog->AllWindows();
  x::Click(w.X + 200, w.Y + 80, 3);
  XId menu = Prog->WaitNewWindow(before);
  ASSERT_NE(menu, 0u) << x::Describe(Prog->AllWindows());
  // From the bottom: Close, Save, Copy Program Files, Minimise Windows Heap,
  // Reset Icon Cache, Display Properties, then the Window sub-menu.
  x::Key({"Up", "Up", "Up", "Up", "Up", "Up", "Up", "Right"});
  x::Screenshot("newwindow-menu");
  x::Key({"Return"});
  XId page = ActivePage();
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows()) << " active: " << x::Describe({x::Active()});
  XGeometry d = x::Geometry(page);
  x::Click(d.X + 283, d.Y + 260);  // the Name field
  x::Key({"ctrl+a"});
  x::Type("Toolbox");
  x::Screenshot("newwindow-page");
  x::Key({"Tab"});
  x::Click(d.X + 458, d.Y + 318);  // Done
  ASSERT_TRUE(Prog->WaitGone("^Launch window properties$", 5000));
  EXPECT_EQ(Prog->Stop(), 0);
  std::string windows = Prog->Export(Base + "Windows");
  EXPECT_NE(windows.find("[" + Base + "Windows\\Toolbox]"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("[" + Base + "Windows\\Window1]"), std::string::npos) << windows;
}

// F12 is the primary window's key only while it is stored as such: with
// "HotKey"="0" another program may take it, and a key changed on the page
// lets the old one go to the others.
TEST_F(DesktopWindowSettings, AnEarlierHotKeyGoesBackToTheOtherPrograms) {
  const std::string helper = BuildDir() + "/tests/helper_xclient";
  auto tryF12 = [&] {
    ProcessResult r = RunProcess({helper, "try", "0xffc9", "0"});
    return r.Output.substr(0, r.Output.find('\n'));
  };
  Prog->Import(Registry(300, 120, 200, 4, "\\NOTEPAD.EXE", "\"HotKey\"=\"0\"\r\n"));
  ASSERT_NE(StartMain(), 0u);
  EXPECT_EQ(tryF12(), "grabbed");
  EXPECT_EQ(Prog->Stop(), 0);

  // Stored F12, changed to F11 on the window's page ("Open Dialog", the
  // first item of the window's menu).
  Prog->Import(Registry(300, 120, 200, 4, "\\NOTEPAD.EXE", "\"HotKey\"=\"123\"\r\n"));
  XId main = StartMain();
  ASSERT_NE(main, 0u);
  EXPECT_EQ(tryF12(), "refused");
  XGeometry w = x::Geometry(main);
  std::vector<XId> before = Prog->AllWindows();
  x::Click(w.X + 100, w.Y + 80, 3);
  ASSERT_NE(Prog->WaitNewWindow(before), 0u);
  x::Key({"Down"});
  x::Key({"Return"});
  XId page = ActivePage();
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows()) << " active: " << x::Describe({x::Active()});
  XGeometry d = x::Geometry(page);
  x::Click(d.X + 283, d.Y + 234);  // the Hotkey field
  x::Key({"F11"});
  x::Screenshot("hotkey-page");
  x::Click(d.X + 458, d.Y + 318);  // Done
  ASSERT_TRUE(Prog->WaitGone("^Launch window properties$", 5000));
  EXPECT_EQ(tryF12(), "grabbed");
  EXPECT_EQ(Prog->Stop(), 0);
  std::string primary = Prog->Export(Base + "Windows\\Primary");
  EXPECT_EQ(primary.find("\"HotKey\"=\"123\""), std::string::npos) << primary;
  EXPECT_NE(primary.find("\"HotKey\"="), std::string::npos) << primary;
}

// A 300 x 200 window with "AutoScroll" on and a button at 700, 400: scroll
// bars show, their thumbs dragged to the ends bring the button into view, and
// a click starts it.
TEST_F(DesktopWindowSettings, ScrollBarsReachAButtonOutsideTheWindow) {
  std::string bin = Prog->Root() + "/bin";
  std::filesystem::create_directories(bin);
  MakeFakeProgram(bin + "/faraway");
  std::string out = Prog->Root() + "/out";
  std::filesystem::create_directories(out);
  Prog->Env["FAKE_OUT"] = out;
  Prog->Import(Registry(300, 200, 700, 400, OnZ(bin + "/faraway"), "\"AutoScroll\"=\"Yes\"\r\n"));
  XId main = StartMain();
  ASSERT_NE(main, 0u);
  XGeometry w = x::Geometry(main);
  x::Screenshot("scroll-start");
  // The frame is 4 wide; the caption bar and its line 19 high; the bars 16.
  const int top = 4 + 19;
  x::Drag(w.X + w.W - 12, w.Y + top + 16 + 4, w.X + w.W - 12, w.Y + top + 600, 10);
  x::Drag(w.X + 4 + 16 + 4, w.Y + w.H - 12, w.X + w.W + 600, w.Y + w.H - 12, 10);
  x::Screenshot("scroll-end");
  // Scrolled to the end, the button lies in the client area's corner.
  x::Click(w.X + w.W - 4 - 16 - 20, w.Y + w.H - 4 - 16 - 18);
  std::vector<FakeRun> runs = FakeRuns(out, 1, 10000);
  EXPECT_EQ(runs.size(), 1u) << Prog->Trace();
}

// F1 on an item of a launch button's menu opens the help topic of that menu.
TEST_F(DesktopWindowSettings, HelpInAButtonsMenuByTheMenusName) {
  Prog->Import(Registry(300, 120, 200, 4, "\\NOTEPAD.EXE"));
  XId main = StartMain();
  ASSERT_NE(main, 0u);
  XGeometry w = x::Geometry(main);
  std::vector<XId> before = Prog->AllWindows();
  x::Click(w.X + 4 + 200 + 20, w.Y + 23 + 4 + 18, 3);
  XId menu = Prog->WaitNewWindow(before);
  ASSERT_NE(menu, 0u) << x::Describe(Prog->AllWindows());
  x::Key({"Down"});
  x::Key({"F1"});
  EXPECT_TRUE(Prog->WaitTrace("Topic ppLaunchButton", 1, 10000)) << Prog->Trace();
  x::Key({"Escape"});
}

// A file dragged from another program onto the file menu of a My Computer
// button: the folder takes no files, and a box says so.
TEST_F(DesktopWindowSettings, ADropOnAVirtualFoldersMenuIsRefusedInWords) {
  std::string reg = Registry(300, 120, 200, 4, "");
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"CSIDL\"=\"17\"\r\n\r\n";
  Prog->Import(reg);
  XId main = StartMain();
  ASSERT_NE(main, 0u);
  XGeometry w = x::Geometry(main);
  std::vector<XId> before = Prog->AllWindows();
  x::Click(w.X + 4 + 200 + 20, w.Y + 23 + 4 + 18);
  XId frame = Prog->WaitNewWindow(before);
  ASSERT_NE(frame, 0u) << x::Describe(Prog->AllWindows());
  XGeometry f = x::Geometry(frame);
  std::string file = Prog->Root() + "/Dropped.txt";
  WriteFile(file, "text");
  Process source({BuildDir() + "/tests/helper_dragsource", file, "900", "700"});
  ASSERT_TRUE(WaitFor([&] { return source.Output().find("ready") != std::string::npos; }, 10000));
  int sx = 940, sy = 740;
  std::sscanf(source.Output().substr(source.Output().find("ready")).c_str(), "ready %d %d", &sx, &sy);
  x::MoveMouseSync(sx, sy);
  x::MouseDown(1);
  ASSERT_TRUE(WaitFor([&] { return source.Output().find("pressed") != std::string::npos; }, 5000));
  int tx = f.X + f.W / 2, ty = f.Y + f.H / 2;
  for (int i = 1; i <= 20; ++i) x::MoveMouseSync(sx + (tx - sx) * i / 20, sy + (ty - sy) * i / 20);
  for (int i = 1; i <= 5; ++i) x::MoveMouseSync(tx + i, ty);
  x::MouseUp(1);
  EXPECT_TRUE(Prog->WaitTrace("The destination is invalid as a drop target.", 1, 10000)) << Prog->Trace();
  XId box = Prog->WaitWindow("^Lumorra $", 10000);
  x::Screenshot("virtualdrop-box");
  if (box) x::Key({"Return"});
  source.Stop(15);
}

}  // namespace
