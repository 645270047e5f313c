// The stand-in's launchers on a real X display when the program they stand
// for is not installed: the platform's error box names what is missing, and
// the trace records it. Screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace {

std::vector<std::string> XWindows(int Pid, const std::string& Title) {
  ProcessResult r = RunProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(Pid),
                                "--name", "^" + Title + "$"});
  std::vector<std::string> ids;
  std::istringstream in(r.Output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(line);
  return ids;
}

TEST(DesktopLaunchers, MissingProgramsAreToldInTheErrorBox) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
  const std::string empty = MakeTempDir("nothing");
  const std::string trace = empty + "/trace";
  // Nothing installed: no applications, no $PATH, no editor variables.
  std::map<std::string, std::string> env = {
      {"PATH", empty},          {"XDG_DATA_HOME", empty}, {"XDG_CONFIG_HOME", empty},
      {"XDG_DATA_DIRS", empty}, {"VISUAL", ""},           {"EDITOR", ""},
      {"LUMORRA_TRACE", trace},
  };
  struct Row {
    const char* Program;
    const char* Box;
    bool Enter;  // answered with the keyboard, else the session ends
  } rows[] = {
      {"CALC.EXE", "No calculator is installed.", false},
      {"EXPLORER.EXE", "No file manager is installed.", false},
      {"COMMAND.EXE", "No terminal is installed.", false},  // DOSPRMPT.PIF links to it
      // Last: the key that answers this box would reach a box with its window's id.
      {"NOTEPAD.EXE", "No text editor is installed.", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Program);
    Process p({BuildWindowsDir() + "/" + r.Program}, env);
    const std::string line = std::string("MessageBox: ") + r.Program + ": " + r.Box;
    ASSERT_TRUE(WaitFor([&] { return ReadFile(trace).find(line) != std::string::npos; }, 10000)) << ReadFile(trace);
    std::vector<std::string> boxes;
    EXPECT_TRUE(WaitFor([&] { return !(boxes = XWindows(p.Pid(), r.Program)).empty(); }, 5000));
    EXPECT_TRUE(p.Running()) << p.Output();  // the box waits for the user
    if (r.Enter && !boxes.empty()) {
      std::string dir = BuildDir() + "/screenshots";
      RunProcess({"/bin/mkdir", "-p", dir});
      RunProcess({"/usr/bin/xdotool", "windowactivate", "--sync", boxes[0]});
      EXPECT_EQ(RunProcess({"/usr/bin/import", "-window", "root",
                            dir + "/launcher-" + std::string(r.Program) + ".png"}).ExitCode, 0);
      // Through the server's own keyboard to the box in front: a key sent to a
      // window by id could leave Return held down in the server once the box went.
      RunProcess({"/usr/bin/xdotool", "key", "Return"});
      EXPECT_EQ(p.Wait(5000), 1) << p.Output();
    } else {
      EXPECT_EQ(p.Stop(SIGTERM, 5000), 1) << p.Output();
    }
    EXPECT_NE(p.Output().find(std::string(r.Program) + ": "), std::string::npos) << p.Output();
  }
}

}  // namespace
