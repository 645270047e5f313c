// The program on a real X display with a window manager, watched from outside
// with xdotool and xwininfo: the splash as it shows at start and goes when the
// pointer leaves it, and a second start that brings the running instance's
// primary window back on the screen. Screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

ProcessResult Tool(const std::string& Exe, const std::vector<std::string>& Args) {
  std::vector<std::string> argv{Exe};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv);
}

// The X windows of a process with exactly that title, mapped or not.
std::vector<std::string> XWindows(int Pid, const std::string& Title) {
  ProcessResult r =
      Tool("/usr/bin/xdotool", {"search", "--all", "--pid", std::to_string(Pid), "--name", "^" + Title + "$"});
  std::vector<std::string> ids;
  std::istringstream in(r.Output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(line);
  return ids;
}

// The window is mapped and every parent too (xwininfo's "IsViewable").
bool Viewable(const std::string& Id) {
  ProcessResult r = Tool("/usr/bin/xwininfo", {"-id", Id});
  return r.Output.find("Map State: IsViewable") != std::string::npos;
}

bool AnyViewable(int Pid, const std::string& Title) {
  for (const std::string& id : XWindows(Pid, Title))
    if (Viewable(id)) return true;
  return false;
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  ProcessResult r = Tool("/usr/bin/import", {"-window", "root", dir + "/" + Name + ".png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

void Settle(int Ms) {
  WaitFor([] { return false; }, Ms);
}

class DesktopMainForm : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    Root = MakeTempDir("mainform");
    ProgDir = Root + "/Lumorra";
    CopyProgramDir(ProgDir);
    Env = {{"LUMORRA_PREFIX", Root + "/prefix"}, {"LUMORRA_TRACE", Root + "/trace.log"}};
  }
  std::vector<std::string> Cmd() const { return {ProgDir + "/Lumorra.EXE"}; }

  std::string Root, ProgDir;
  std::map<std::string, std::string> Env;
};

TEST_F(DesktopMainForm, SplashThenHandOverFromASecondStart) {
  // The pointer starts away from where the splash will be; the program puts
  // it in the middle of the screen itself.
  Tool("/usr/bin/xdotool", {"mousemove", "20", "900"});
  Process first(Cmd(), Env);
  ASSERT_TRUE(WaitFor([&] { return AnyViewable(first.Pid(), "Lumorra"); }, 15000)) << first.Output();
  Settle(500);
  Screenshot("mainform-splash");
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 640);
  EXPECT_EQ(p.y, 512);

  // In the foreground the splash stays while the pointer moves over it, and
  // goes as soon as the pointer leaves it, not at the next tick.
  Tool("/usr/bin/xdotool", {"mousemove", "640", "560"});
  Settle(1500);
  EXPECT_TRUE(AnyViewable(first.Pid(), "Lumorra"));
  Tool("/usr/bin/xdotool", {"mousemove", "640", "950"});
  EXPECT_TRUE(WaitFor([&] { return !AnyViewable(first.Pid(), "Lumorra"); }, 800));
  // Next the first question of the first start (the primary window has no buttons yet).
  EXPECT_TRUE(WaitFor([&] { return ReadFile(Root + "/trace.log").find("Would you like a few standard Launch Buttons") !=
                                   std::string::npos; }, 5000));

  // The primary window, minimised by its own system command, is off the screen.
  HWND primary = FindWindow("TLaunchWindow", nullptr);
  ASSERT_NE(primary, 0u);
  char caption[256] = {};
  GetWindowText(primary, caption, sizeof caption);
  ASSERT_NE(caption[0], 0);
  ASSERT_TRUE(WaitFor([&] { return AnyViewable(first.Pid(), caption); }, 5000));
  ASSERT_TRUE(PostMessage(primary, WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(WaitFor([&] { return !AnyViewable(first.Pid(), caption); }, 5000));
  Screenshot("mainform-primary-minimised");

  // A second start hands over and ends; the running instance shows its window.
  ProcessResult second = RunProcess(Cmd(), Env, 15000);
  EXPECT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_TRUE(WaitFor([&] { return AnyViewable(first.Pid(), caption); }, 5000));
  Settle(500);
  Screenshot("mainform-activated");
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(first.Stop(SIGTERM), 0) << first.Output();
}

}  // namespace
