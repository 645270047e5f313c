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
#include "WinReg.h"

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

void Type(const std::string& Text) { Tool({"type", "--delay", "10", Text}); }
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

// The window's id once a visible window of that title is there ("" after TimeoutMs).
std::string WindowNamed(const std::string& Title, int TimeoutMs) {
  std::string window;
  WaitFor(
      [&] {
        ProcessResult r = Tool({"search", "--onlyvisible", "--name", "^" + Title + "$"});
        window = r.ExitCode == 0 ? r.Output.substr(0, r.Output.find('\n')) : std::string();
        return !window.empty();
      },
      TimeoutMs);
  return window;
}

bool ExportHolds(const std::vector<std::string>& Lines, const std::vector<std::string>& Gone, int TimeoutMs) {
  return WaitFor(
      [&] {
        std::string e = Export("HKEY_CURRENT_USER\\DesktopRegeditTest");
        for (const std::string& l : Lines)
          if (e.find(l) == std::string::npos) return false;
        for (const std::string& g : Gone)
          if (e.find(g) != std::string::npos) return false;
        return true;
      },
      TimeoutMs);
}

// One go at the window as a person would: the keys' names typed to go down the
// tree, the value's edit box, a key renamed in place. False with Why when a
// step did not come out (a loaded machine can be slower than the typing).
bool EditInTheWindow(std::string& Why) {
  std::string script = MakeTempDir("script") + "/in.reg";
  WriteFile(script,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DesktopRegeditTest]\r\n\"Greeting\"=\"hello\"\r\n"
            "\"Count\"=dword:00000010\r\n\r\n[HKEY_CURRENT_USER\\DesktopRegeditTest\\Old Name]\r\n\"x\"=\"y\"\r\n");
  RegDeleteKey(HKEY_CURRENT_USER, "DesktopRegeditTest");
  if (RunProcess({RegeditExe(), "/S", script}).ExitCode != 0) {
    Why = "the script was not imported";
    return false;
  }
  Process regedit({RegeditExe()});
  struct Stop {
    Process& P;
    ~Stop() { P.Stop(SIGTERM); }
  } stop{regedit};
  std::string window = WindowNamed("Registry Editor", 15000);
  if (window.empty()) {
    Why = "no window: " + regedit.Output();
    return false;
  }
  Tool({"windowactivate", "--sync", window});
  Settle();
  // Down the tree by typing the keys' names, as in any tree of the desktop.
  Type("HKEY_CURRENT_USER");
  Key("Right");
  Settle(500);
  Type("DesktopRegeditTest");
  Settle(800);
  // Into the list, onto the value, and its edit box.
  Key("Tab");
  Type("Greeting");
  Key("Return");
  std::string box = WindowNamed("Edit String", 5000);
  if (box.empty()) {
    Why = "no edit box";
    return false;
  }
  Tool({"windowactivate", "--sync", box});
  RunProcess({"/usr/bin/mkdir", "-p", BuildDir() + "/screenshots"});
  RunProcess({"/usr/bin/import", "-window", "root", BuildDir() + "/screenshots/regedit_edit_string.png"});
  Key("ctrl+a");
  Type("typed by a person");
  Key("Return");
  if (!ExportHolds({"\"Greeting\"=\"typed by a person\""}, {}, 5000)) {
    Why = "the value: " + Export("HKEY_CURRENT_USER\\DesktopRegeditTest");
    return false;
  }
  // Back in the tree: the subkey renamed in place (F2).
  Tool({"windowactivate", "--sync", window});
  Key("shift+Tab");
  Key("Right");
  Settle(500);
  Type("Old Name");
  Settle(800);
  Key("F2");
  Settle(500);
  Key("ctrl+a");
  Type("New Name");
  Key("Return");
  if (!ExportHolds({"[HKEY_CURRENT_USER\\DesktopRegeditTest\\New Name]\r\n\"x\"=\"y\""}, {"Old Name"}, 5000)) {
    Why = "the key: " + Export("HKEY_CURRENT_USER\\DesktopRegeditTest");
    return false;
  }
  Settle(300);
  RunProcess({"/usr/bin/import", "-window", "root", BuildDir() + "/screenshots/regedit_window.png"});
  return true;
}

TEST_F(DesktopRegedit, AValueEditedAndAKeyRenamedInTheWindowAreInTheRegistry) {
  std::vector<std::string> tries;
  bool done = false;
  for (int i = 0; i < 3 && !done; ++i) {
    std::string why;
    done = EditInTheWindow(why);
    if (!done) tries.push_back(why);
  }
  EXPECT_TRUE(done) << tries.size() << " tries; the last: " << tries.back();
  if (done && !tries.empty()) std::printf("passed after %zu tries (first: %s)\n", tries.size(), tries[0].c_str());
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
