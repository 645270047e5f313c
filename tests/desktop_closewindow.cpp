// Closing the program's launch windows on a real X display under openbox:
// Alt+F4 through the window manager, the close question answered with the
// keyboard (xdotool), and the registry read back with REGEDIT.EXE once the
// program has ended. Also SIGTERM while the question is open.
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

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

ProcessResult Xdotool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv);
}

void Settle(int Ms) {
  WaitFor([] { return false; }, Ms);
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  RunProcess({"/usr/bin/import", "-window", "root", dir + "/" + Name + ".png"});
}

// How often Text occurs in S.
size_t Count(const std::string& S, const std::string& Text) {
  size_t n = 0;
  for (size_t at = S.find(Text); at != std::string::npos; at = S.find(Text, at + Text.size())) ++n;
  return n;
}

class DesktopClose : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    Root = MakeTempDir("close");
    ProgDir = Root + "/Lumorra";
    CopyProgramDir(ProgDir);
    Trace = Root + "/trace.log";
    Env = {{"LUMORRA_PREFIX", Root + "/prefix"}, {"LUMORRA_TRACE", Trace}};
  }

  // Options as given, the primary window with a button, and a second window
  // "Tools" that opens with it; neither has a "BorderStyle" value, which
  // every save of a window writes.
  void Prepare(bool SaveSettings) {
    std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"SaveSettings\"=\"" + (SaveSettings ? "Yes" : "No") +
                      "\"\r\n\"WarnBeforeClosing\"=\"Yes\"\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                      "\"ShowHintForToday\"=\"No\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary]\r\n\"Left\"=\"100\"\r\n\"Top\"=\"200\"\r\n\"Width\"=\"400\"\r\n"
           "\"Height\"=\"120\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"0\"\r\n\"Top\"=\"0\"\r\n"
           "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Tools]\r\n\"Caption\"=\"Tools\"\r\n\"Left\"=\"600\"\r\n\"Top\"=\"500\"\r\n"
           "\"Width\"=\"300\"\r\n\"Height\"=\"150\"\r\n\"AutoOpen\"=\"Yes\"\r\n\r\n";
    WriteFile(Root + "/start.reg", reg);
    ProcessResult r = RunProcess({RegeditExe(), "/S", Root + "/start.reg"}, Env);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }

  std::string Export(const std::string& Key) {
    std::string out = Root + "/export-" + std::to_string(++Exports) + ".reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", out, Key}, Env);
    return r.ExitCode == 0 ? ReadFile(out) : "";
  }

  // The X window of the process's visible window with that exact title.
  std::string XWindow(int Pid, const std::string& Title) {
    ProcessResult r =
        Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(Pid), "--name", "^" + Title + "$"});
    std::istringstream in(r.Output);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return line;
    return "";
  }

  // The primary window's caption: the name, then its clock's date.
  std::string PrimaryTitle(int Pid) {
    std::string title;
    WaitFor([&] {
      ProcessResult r =
          Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(Pid), "--name", "^Dravelin Lumorra"});
      std::istringstream in(r.Output);
      std::string id;
      if (!std::getline(in, id) || id.empty()) return false;
      title = Xdotool({"getwindowname", id}).Output;
      while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
      return !title.empty();
    }, 15000);
    return title;
  }

  // Alt+F4 at the window: the window manager asks it to close.
  void CloseByWindowManager(int Pid, const std::string& Title) {
    std::string id = XWindow(Pid, Title);
    ASSERT_FALSE(id.empty()) << Title;
    Xdotool({"windowactivate", "--sync", id});
    Settle(300);
    ASSERT_EQ(Xdotool({"key", "alt+F4"}).ExitCode, 0);
  }

  // Waits for the Nth showing of the question, then answers it with Keys.
  void Answer(const std::string& Question, size_t Nth, const std::string& Keys) {
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(Trace), Question) >= Nth; }, 10000)) << ReadFile(Trace);
    Settle(700);
    Screenshot("close-question-" + std::to_string(++Shots));
    ASSERT_EQ(Xdotool({"key", Keys}).ExitCode, 0);
    Settle(700);
  }

  std::string Root, ProgDir, Trace;
  std::map<std::string, std::string> Env;
  int Exports = 0, Shots = 0;
};

const char* const SavePrimary = "Do you wish to save settings before closing the Lumorra ?";
const char* const SaveOther = "Do you wish to save settings before closing the Launch Window ?";
const char* const ClosePrimary = "Do you wish to close the Lumorra ?";
const char* const CloseOther = "Do you wish to close the Launch Window ?";

// SaveSettings off: Cancel keeps a window and writes nothing, Yes writes that
// window alone and it goes, No to the primary window's question ends the
// program without writing the settings.
TEST_F(DesktopClose, SaveSettingsOffEachAnswerDoesWhatItSays) {
  Prepare(false);
  Process p({ProgDir + "/Lumorra.EXE"}, Env);
  std::string primary = PrimaryTitle(p.Pid());
  ASSERT_FALSE(primary.empty()) << p.Output();
  ASSERT_TRUE(WaitFor([&] { return !XWindow(p.Pid(), "Tools").empty(); }, 10000));
  // The splash goes once the pointer leaves it.
  Xdotool({"mousemove", "640", "990"});
  Settle(1500);
  Screenshot("close-start");

  CloseByWindowManager(p.Pid(), "Tools");
  Answer(SaveOther, 1, "Escape");
  EXPECT_FALSE(XWindow(p.Pid(), "Tools").empty());

  CloseByWindowManager(p.Pid(), "Tools");
  Answer(SaveOther, 2, "alt+y");
  EXPECT_TRUE(WaitFor([&] { return XWindow(p.Pid(), "Tools").empty(); }, 5000));
  EXPECT_TRUE(p.Running());

  CloseByWindowManager(p.Pid(), primary);
  Answer(SavePrimary, 1, "Escape");
  EXPECT_TRUE(p.Running());
  EXPECT_FALSE(XWindow(p.Pid(), primary).empty());

  CloseByWindowManager(p.Pid(), primary);
  Answer(SavePrimary, 2, "alt+n");
  EXPECT_EQ(p.Wait(10000), 0) << p.Output();

  std::string options = Export(Base + "Options");
  EXPECT_NE(options.find("\"SaveSettings\"=\"No\""), std::string::npos) << options;
  EXPECT_EQ(options.find("LW_Granularity"), std::string::npos) << options;
  std::string windows = Export(Base + "Windows");
  std::string tools = windows.substr(windows.find("[" + Base + "Windows\\Tools]"));
  std::string primaryKey = windows.substr(0, windows.find("[" + Base + "Windows\\Tools]"));
  EXPECT_NE(tools.find("\"BorderStyle\""), std::string::npos) << windows;
  EXPECT_EQ(primaryKey.find("\"BorderStyle\""), std::string::npos) << windows;
  // The window that was closed is still listed, to open again.
  EXPECT_NE(tools.find("\"AutoOpen\"=\"Yes\""), std::string::npos) << windows;
  std::string trace = ReadFile(Trace);
  EXPECT_EQ(Count(trace, ClosePrimary), 0u);
  EXPECT_EQ(Count(trace, CloseOther), 0u);
}

// SaveSettings on: the plain question; No keeps the window, Yes closes it;
// the settings are written at the end.
TEST_F(DesktopClose, SaveSettingsOnTheQuestionAndTheSaveAtTheEnd) {
  Prepare(true);
  Process p({ProgDir + "/Lumorra.EXE"}, Env);
  std::string primary = PrimaryTitle(p.Pid());
  ASSERT_FALSE(primary.empty()) << p.Output();
  ASSERT_TRUE(WaitFor([&] { return !XWindow(p.Pid(), "Tools").empty(); }, 10000));
  Xdotool({"mousemove", "640", "990"});
  Settle(1500);

  CloseByWindowManager(p.Pid(), "Tools");
  Answer(CloseOther, 1, "alt+n");
  EXPECT_FALSE(XWindow(p.Pid(), "Tools").empty());
  CloseByWindowManager(p.Pid(), "Tools");
  Answer(CloseOther, 2, "alt+y");
  EXPECT_TRUE(WaitFor([&] { return XWindow(p.Pid(), "Tools").empty(); }, 5000));
  Screenshot("close-tools-gone");

  CloseByWindowManager(p.Pid(), primary);
  Answer(ClosePrimary, 1, "alt+n");
  EXPECT_TRUE(p.Running());
  CloseByWindowManager(p.Pid(), primary);
  Answer(ClosePrimary, 2, "alt+y");
  EXPECT_EQ(p.Wait(10000), 0) << p.Output();

  std::string options = Export(Base + "Options");
  EXPECT_NE(options.find("\"LW_Granularity\""), std::string::npos) << options;
  std::string windows = Export(Base + "Windows");
  EXPECT_EQ(Count(windows, "\"BorderStyle\""), 2u) << windows;
  std::string trace = ReadFile(Trace);
  EXPECT_EQ(Count(trace, SavePrimary) + Count(trace, SaveOther), 0u) << trace;
}

// SIGTERM while the close question is open: the program ends at once with
// exit code 0, asks nothing more, and writes what SaveSettings says.
TEST_F(DesktopClose, SigtermWhileTheQuestionIsOpen) {
  struct Row {
    bool Save;
    const char* Question;
  };
  for (const Row& r : {Row{true, ClosePrimary}, Row{false, SavePrimary}}) {
    SCOPED_TRACE(r.Save ? "save on" : "save off");
    if (!r.Save) SetUp();  // a fresh prefix
    Prepare(r.Save);
    Process p({ProgDir + "/Lumorra.EXE"}, Env);
    std::string primary = PrimaryTitle(p.Pid());
    ASSERT_FALSE(primary.empty()) << p.Output();
    Xdotool({"mousemove", "640", "990"});
    Settle(1500);
    CloseByWindowManager(p.Pid(), primary);
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(Trace), r.Question) == 1; }, 10000)) << ReadFile(Trace);
    Settle(500);
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
    std::string trace = ReadFile(Trace);
    EXPECT_EQ(Count(trace, "MessageBox"), 1u) << trace;
    std::string options = Export(Base + "Options");
    EXPECT_EQ(options.find("\"LW_Granularity\"") != std::string::npos, r.Save) << options;
    std::string windows = Export(Base + "Windows");
    EXPECT_EQ(Count(windows, "\"BorderStyle\""), r.Save ? 2u : 0u) << windows;
  }
}

}  // namespace
