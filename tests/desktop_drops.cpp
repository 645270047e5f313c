// A file dragged from another process onto a launch window on a real X display
// becomes a launch button with the file's caption and icon.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "Registry.h"
#include "ShellAPI_Drop.h"
#include "TestSupport.h"

using testsupport::BuildDir;
using testsupport::Process;
using testsupport::RunProcess;
using testsupport::WaitFor;

namespace {

// The result of xdotool is dropped, so a failed call shows only later, when a wait for its effect
// runs out.
void Xdo(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  RunProcess(argv, {}, 5000);
}

// Lets our event loop answer the drag while time passes.
void Pump(int Ms) { WaitFor([] { return false; }, Ms); }

// Each test gets its own options and windows, built in SetUp and torn down in TearDown. Boxes
// collects the text of every message box shown meanwhile.
class RealDrops : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    // Static, so that the argument array stays valid after SetUp returns.
    static int argc = 1;
    static char name[] = "desktop_drops";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    ResetRegistryLocationForTest();
    // The test works under its own key, deleted before the options and windows are made, so that
    // nothing from an earlier run is there when they are created.
    RegistryBaseKey = "\\DesktopDropsTest";
    TRegistry raw;
    raw.DeleteKey("\\DesktopDropsTest");
    CreateOptions();
    // Answers each box with OK at once, so no test waits for a user. The lambda holds this, so
    // TearDown has to take it out before the fixture goes.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too; then there is nothing to take down.
    if (!Started) return;
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
  }
  bool Started = false;
  std::vector<std::string> Boxes;
};

// Drags File from the helper onto client point (100, 60) of the primary
// window; the button it made, or nil.
TLaunchButton* DragOnto(const std::filesystem::path& File) {
  TLaunchWindow* W = PrimaryWindow;
  DragAcceptFiles(W->Handle(), true);
  W->SetBounds(300, 300, 400, 200);
  W->AutoArrange = false;
  if (!WaitFor([&] { return W->Visible(); }, 3000)) return nullptr;
  Pump(500);
  Process source({BuildDir() + "/tests/helper_dragsource", File.string(), "40", "40"});
  if (!WaitFor([&] { return source.Output().find("ready") != std::string::npos; }, 5000)) return nullptr;
  Pump(300);
  // These values stay if the helper's line holds no numbers.
  int fx = 80, fy = 80;
  std::sscanf(source.Output().substr(source.Output().find("ready")).c_str(), "ready %d %d", &fx, &fy);

  // xdotool moves in screen coordinates, so the client point is converted, and only after
  // SetBounds and the wait have put the window in place.
  TPoint to = W->ClientToScreen(Point(100, 60));
  Xdo({"mousemove", std::to_string(fx), std::to_string(fy)});
  Pump(200);
  Xdo({"mousedown", "1"});
  Pump(300);
  // The drag follows the pointer only in steps.
  for (int i = 1; i <= 20; ++i) {
    // Multiplying before dividing keeps the steps even and the end exact: from 80 to 400, step 1
    // gives 96 and step 20 gives 400.
    int x = fx + (to.x - fx) * i / 20, y = fy + (to.y - fy) * i / 20;
    Xdo({"mousemove", std::to_string(x), std::to_string(y)});
    Pump(50);
  }
  Pump(500);
  Xdo({"mouseup", "1"});

  TLaunchButton* b = nullptr;
  // The first launch button found counts as the new one, so the window must hold none before the
  // drag. On a timeout b is still nil.
  WaitFor([&] {
    for (int i = 0; i < W->ControlCount(); ++i)
      if ((b = dynamic_cast<TLaunchButton*>(W->Controls(i)))) return true;
    return false;
  }, 5000);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the helper
  // is also stopped after a failure.
  EXPECT_TRUE(WaitFor([&] { return source.Output().find("done") != std::string::npos; }, 3000));
  source.Stop(SIGTERM);
  return b;
}

TEST_F(RealDrops, AFileDraggedFromAnotherProgramBecomesAButton) {
  std::filesystem::path file = std::filesystem::path(getenv("HOME")) / "Report.txt";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the drag.
  std::ofstream(file) << "text";
  TLaunchButton* b = DragOnto(file);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Caption(), "Report.txt");
  EXPECT_EQ(b->Command(), LinuxToWin(file.string()));
  EXPECT_TRUE(b->Visible());
  EXPECT_NE(b->LargeIcon(), HICON(0));
}

TEST_F(RealDrops, ADraggedShortcutIsCopiedIntoTheShortcutsFolder) {
  ResetShortcutsDirForTest();
  // With this off the button is expected to run the copied .lnk itself, not the tool.txt it points
  // to.
  Options->data.LB_ResolveAllLinks = false;
  std::filesystem::path home = getenv("HOME");
  std::ofstream(home / "tool.txt") << "text";
  std::filesystem::path link = home / "Tool.lnk";
  {
    // The block ends the link object's life before the file is dragged.
    TIShellLink l(LinuxToWin(link.string()));
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(LinuxToWin((home / "tool.txt").string()).c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }
  TLaunchButton* b = DragOnto(link);
  ASSERT_NE(b, nullptr);
  std::string dir;
  GetLocalShortcutsDir(false, dir);
  EXPECT_NE(dir.find("QRB Shortcuts"), std::string::npos);
  EXPECT_TRUE(SameText(b->Command(), dir + "\\Tool.lnk")) << b->Command();
  EXPECT_TRUE(std::filesystem::exists(WinToLinux(dir + "\\Tool.lnk")));
  EXPECT_EQ(b->Caption(), "Tool");
  ResetShortcutsDirForTest();
}

}  // namespace

namespace {

// A file whose name a shell or a command line would split, dropped from
// another program on a program's button: the program gets it as one argument.
TEST_F(RealDrops, ANameDroppedOnAProgramsButtonIsOneArgument) {
  namespace fs = std::filesystem;
  fs::path dir = testsupport::MakeTempDir("drop argv");
  fs::path out = dir / "argv.out";
  fs::path program = dir / "argv writer";
  // The script writes each argument followed by a NUL, which no argument can contain, so a split
  // name would show as extra NULs. It writes to a .part file and renames it, so argv.out appears
  // only when complete.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"" << out.string()
                         << ".part\"\nmv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
  fs::permissions(program, fs::perms::owner_all);
  // The name holds quotes, spaces, an option, a semicolon and two command substitutions.
  fs::path file = dir / "a\" -e \"sh $(id);`id`.txt";
  std::ofstream(file) << "text";
  TLaunchWindow* W = PrimaryWindow;
  DragAcceptFiles(W->Handle(), true);
  W->SetBounds(300, 300, 400, 200);
  W->AutoArrange = false;
  ASSERT_TRUE(WaitFor([&] { return W->Visible(); }, 3000));
  W->NewButtonPos = Point(4, 4);
  TLaunchButton* b = NewButton(W);
  b->SetCommand(LinuxToWin(program.string()));
  b->SetVisible(true);
  Pump(500);
  Process source({BuildDir() + "/tests/helper_dragsource", file.string(), "40", "40"});
  ASSERT_TRUE(WaitFor([&] { return source.Output().find("ready") != std::string::npos; }, 5000));
  int fx = 80, fy = 80;
  std::sscanf(source.Output().substr(source.Output().find("ready")).c_str(), "ready %d %d", &fx, &fy);
  TPoint to = b->ClientToScreen(Point(b->Width() / 2, b->Height() / 2));
  Xdo({"mousemove", std::to_string(fx), std::to_string(fy)});
  Pump(200);
  Xdo({"mousedown", "1"});
  // The pointer moves only after the helper has reported the press; otherwise the drag might not
  // start from its window.
  ASSERT_TRUE(WaitFor([&] { return source.Output().find("pressed") != std::string::npos; }, 3000));
  for (int i = 1; i <= 20; ++i) {
    Xdo({"mousemove", std::to_string(fx + (to.x - fx) * i / 20), std::to_string(fy + (to.y - fy) * i / 20)});
    Pump(50);
  }
  Pump(500);
  Xdo({"mouseup", "1"});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(out); }, 8000));
  std::string argv = testsupport::ReadFile(out.string());
  // Exactly one name and one NUL. The length is given because a plain "\0" literal would convert
  // to an empty string.
  EXPECT_EQ(argv, file.string() + std::string(1, '\0'));
  EXPECT_TRUE(Boxes.empty());
  source.Stop(SIGTERM);
}

}  // namespace
