// The stand-in's launchers on a real X display when the program they stand
// for is not installed: the platform's error box names what is missing, and
// the trace records it. Screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

class DesktopLaunchers : public DesktopTest {};

TEST_F(DesktopLaunchers, MissingProgramsAreToldInTheErrorBox) {
  const std::string empty = MakeTempDir("nothing");
  LumorraProgram prog("launchers");
  // Nothing installed: no applications, no $PATH, no editor variables.
  for (const char* var : {"PATH", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) prog.Env[var] = empty;
  prog.Env["VISUAL"] = "";
  prog.Env["EDITOR"] = "";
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
    prog.StartExe(BuildWindowsDir() + "/" + r.Program);
    ASSERT_TRUE(prog.WaitTrace(std::string("MessageBox: ") + r.Program + ": " + r.Box, 1, 10000)) << prog.Trace();
    XId box = prog.WaitWindow(std::string("^") + r.Program + "$", 5000);
    EXPECT_NE(box, 0u) << x::Describe(prog.Windows());
    EXPECT_TRUE(prog.Running()) << prog.Output();  // the box waits for the user
    if (r.Enter && box) {
      ASSERT_TRUE(x::Activate(box)) << x::Describe({x::Active()});
      x::Screenshot(std::string("launcher-") + r.Program);
      // Through the server's own keyboard to the box in front: a key sent to a
      // window by id could leave Return held down in the server once the box went.
      x::Key({"Return"});
      EXPECT_EQ(prog.Wait(5000), 1) << prog.Output();
    } else {
      EXPECT_EQ(prog.Stop(SIGTERM, 5000), 1) << prog.Output();
    }
    EXPECT_NE(prog.Output().find(std::string(r.Program) + ": "), std::string::npos) << prog.Output();
  }
}

}  // namespace
