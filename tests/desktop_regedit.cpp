// REGEDIT.EXE's window on a real X display, driven by xdotool as a person
// would: a value edited in its edit box and a key renamed in place are read
// back at once by REGEDIT.EXE /E, another process; the System page's button
// opens the window.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>

#include <string>
#include <vector>

#include <signal.h>

#include "Forms.h"
#include "Initialise.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_SystemInfo.h"

using namespace testsupport;

namespace {

void Settle(int Ms = 400) {
  WaitFor([] { return false; }, Ms);
}

ProcessResult Tool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv);
}

void Type(const std::string& Text) { Tool({"type", "--delay", "40", Text}); }
void Key(const std::string& Key) { Tool({"key", Key}); }

std::string Export(const std::string& Path) {
  std::string file = MakeTempDir("export") + "/key.reg";
  ProcessResult r = RunProcess({RegeditExe(), "/E", file, Path});
  return r.ExitCode == 0 ? ReadFile(file) : "<" + r.Output + ">";
}

class DesktopRegedit : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    static int argc = 1;
    static char name[] = "desktop_regedit";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
  }
  void TearDown() override {
    if (Started) DoneApplication();
  }
  bool Started = false;
};

TEST_F(DesktopRegedit, AValueEditedAndAKeyRenamedInTheWindowAreInTheRegistry) {
  std::string script = MakeTempDir("script") + "/in.reg";
  WriteFile(script,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DesktopRegeditTest]\r\n\"Greeting\"=\"hello\"\r\n"
            "\"Count\"=dword:00000010\r\n\r\n[HKEY_CURRENT_USER\\DesktopRegeditTest\\Old Name]\r\n\"x\"=\"y\"\r\n");
  ASSERT_EQ(RunProcess({RegeditExe(), "/S", script}).ExitCode, 0);
  Process regedit({RegeditExe()});
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        ProcessResult r = Tool({"search", "--onlyvisible", "--name", "^Registry Editor$"});
        window = r.Output.substr(0, r.Output.find('\n'));
        return r.ExitCode == 0 && !window.empty();
      },
      10000))
      << regedit.Output();
  Tool({"windowactivate", "--sync", window});
  Settle();
  // Down the tree by typing the keys' names, as in any tree of the desktop.
  Type("HKEY_CURRENT_USER");
  Key("Right");
  Settle(300);
  Type("DesktopRegeditTest");
  Settle(600);
  // Into the list, onto the value, and its edit box.
  Key("Tab");
  Type("Greeting");
  Key("Return");
  Settle(600);
  RunProcess({"/usr/bin/mkdir", "-p", BuildDir() + "/screenshots"});
  RunProcess({"/usr/bin/import", "-window", "root", BuildDir() + "/screenshots/regedit_edit_string.png"});
  Key("ctrl+a");
  Type("typed by a person");
  Key("Return");
  EXPECT_TRUE(WaitFor(
      [&] {
        return Export("HKEY_CURRENT_USER\\DesktopRegeditTest").find("\"Greeting\"=\"typed by a person\"") !=
               std::string::npos;
      },
      5000))
      << Export("HKEY_CURRENT_USER\\DesktopRegeditTest");

  // Back in the tree: the subkey renamed in place (F2).
  Key("shift+Tab");
  Key("Right");
  Settle(300);
  Type("Old Name");
  Settle(600);
  Key("F2");
  Settle(300);
  Key("ctrl+a");
  Type("New Name");
  Key("Return");
  EXPECT_TRUE(WaitFor(
      [&] {
        std::string e = Export("HKEY_CURRENT_USER\\DesktopRegeditTest");
        return e.find("[HKEY_CURRENT_USER\\DesktopRegeditTest\\New Name]\r\n\"x\"=\"y\"") != std::string::npos &&
               e.find("Old Name") == std::string::npos;
      },
      5000))
      << Export("HKEY_CURRENT_USER\\DesktopRegeditTest");
  Settle(300);
  RunProcess({"/usr/bin/import", "-window", "root", BuildDir() + "/screenshots/regedit_window.png"});
  regedit.Stop(SIGTERM);
}

// The System page's Registry Editor button: REGEDIT.EXE starts (the trace
// says so) and shows its window.
TEST_F(DesktopRegedit, TheSystemPagesButtonOpensTheRegistryEditor) {
  ResetRegistryLocationForTest();
  RegistryBaseKey = "\\DesktopRegeditTest";
  CreateOptions();
  std::string trace = MakeTempDir("trace") + "/trace";
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  auto* page = new TUD_SystemInfo(nullptr, Options);
  page->UpLoadData(false);
  page->btRegEdit->Click();
  std::string window;
  bool shown = WaitFor(
      [&] {
        ProcessResult r = Tool({"search", "--onlyvisible", "--name", "^Registry Editor$"});
        window = r.Output.substr(0, r.Output.find('\n'));
        return r.ExitCode == 0 && !window.empty();
      },
      10000);
  unsetenv("LUMORRA_TRACE");
  std::string text = ReadFile(trace);
  std::printf("%s", text.c_str());
  EXPECT_NE(text.find("/REGEDIT.EXE\""), std::string::npos) << text;
  EXPECT_TRUE(shown) << text;
  if (shown) {
    // The program the page started, ended by its process id.
    ProcessResult pid = Tool({"getwindowpid", window});
    int id = std::atoi(pid.Output.c_str());
    ASSERT_GT(id, 0) << pid.Output;
    kill(id, SIGTERM);
  }
  delete page;
  delete Options;
  Options = nullptr;
  ResetRegistryLocationForTest();
}

}  // namespace
