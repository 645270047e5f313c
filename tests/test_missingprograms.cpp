// What the program asks of the desktop where this platform has no program of
// its own: the date and time settings, the display settings, a file search
// tool and the login manager for power. With the desktop's program installed
// it is started; without one the box says what is missing, and the read-me
// says it too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Forms.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "TestSupport.h"
#include "WinPower.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

struct Box {
  std::string Title, Text;
};

class MissingPrograms : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_missingprograms";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    Bin = MakeTempDir("bin");
    Out = MakeTempDir("out");
    setenv("PATH", Bin.c_str(), 1);
    setenv("FAKE_OUT", Out.c_str(), 1);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Title, UINT) {
      Boxes.push_back({Title, Text});
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    setenv("PATH", OldPath.c_str(), 1);
    DoneApplication();
  }
  std::string OldPath, Bin, Out;
  std::vector<Box> Boxes;
};

struct Want {
  const char* What;
  std::function<void()> Do;
  const char* Title;
  const char* Text;     // the box without the program
  const char* Program;  // the desktop's program looked for
  std::vector<std::string> Args;
};

std::vector<Want> Cases(const std::string& Folder) {
  return {
      {"the clock's double click", [] { OpenDateTimePanel(); }, "TimeDate.cpl",
       "No date and time settings are installed.", "gnome-control-center", {"datetime"}},
      {"Display Properties", [] { ExecuteFile("", "Desk.Cpl", ""); }, "Desk.Cpl",
       "No display settings are installed.", "xfce4-display-settings", {}},
      {"F in a file menu",
       [Folder] {
         TPIDLHolder list(GetIDList(Folder));
         ShellKeyAction(list.PIDL, 'F', 0, true);
       },
       "Find", "No file search tool is installed.", "catfish", {"--path=" + WinToLinux(Folder)}},
  };
}

TEST_F(MissingPrograms, WithoutTheDesktopsProgramTheBoxSaysWhatIsMissing) {
  std::string folder = LinuxToWin(MakeTempDir("look here"));
  for (const Want& w : Cases(folder)) {
    SCOPED_TRACE(w.What);
    Boxes.clear();
    w.Do();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, w.Title);
    EXPECT_EQ(Boxes[0].Text, w.Text);
  }
  EXPECT_TRUE(FakeRuns(Out, 0, 0).empty());
}

TEST_F(MissingPrograms, TheDesktopsProgramIsStartedWhenInstalled) {
  std::string folder = LinuxToWin(MakeTempDir("look here"));
  for (const Want& w : Cases(folder)) {
    SCOPED_TRACE(w.What);
    MakeFakeProgram(Bin + "/" + w.Program);
    Boxes.clear();
    w.Do();
    std::vector<FakeRun> runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Program, w.Program);
    EXPECT_EQ(runs[0].Args, w.Args);
    EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text;
    std::filesystem::remove(Bin + "/" + w.Program);
    std::filesystem::remove_all(Out);
    std::filesystem::create_directories(Out);
  }
}

// No login manager on the system bus: the request says so instead of nothing.
TEST_F(MissingPrograms, PowerWithoutALoginManager) {
  std::string old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS") ? std::getenv("DBUS_SYSTEM_BUS_ADDRESS") : "";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + MakeTempDir("nobus") + "/none").c_str(), 1);
  struct Row {
    std::function<bool()> Do;
    const char* Title;
    const char* Text;
  } rows[] = {
      {[] { return ShutdownWindows(); }, "Shut Down",
       "The computer cannot be shut down: no login manager (systemd-logind) is running."},
      {[] { return ExitWindowsEx(EWX_REBOOT, 0) != FALSE; }, "Restart",
       "The computer cannot be restarted: no login manager (systemd-logind) is running."},
      {[] { return SetSystemPowerState(TRUE, FALSE) != FALSE; }, "Suspend",
       "The computer cannot be suspended: no login manager (systemd-logind) is running."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Title);
    Boxes.clear();
    EXPECT_FALSE(r.Do());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, r.Title);
    EXPECT_EQ(Boxes[0].Text, r.Text);
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", old.c_str(), 1);
}

// The read-me's list of what the system does not do names each of them.
TEST(ReadMe, SaysWhatThisPlatformMayLack) {
  std::string cache = ReadFile(BuildDir() + "/CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  size_t at = cache.find(key);
  ASSERT_NE(at, std::string::npos);
  std::string source = cache.substr(at + key.size(), cache.find('\n', at) - at - key.size());
  std::string readme = ReadFile(source + "/README.md");
  size_t section = readme.find("## What it does not do");
  ASSERT_NE(section, std::string::npos);
  std::string text = readme.substr(section);
  text = text.substr(0, text.find("\n## ", 3));
  // Lines are wrapped: compare with single blanks.
  std::string flat;
  for (char c : text) {
    char d = c == '\n' ? ' ' : c;
    if (d == ' ' && !flat.empty() && flat.back() == ' ') continue;
    flat += d;
  }
  for (const char* line : {"No date and time settings are installed.", "No display settings are installed.",
                           "No file search tool is installed.", "no login manager (systemd-logind) is running"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(flat.find(line), std::string::npos) << flat;
  }
}

}  // namespace
