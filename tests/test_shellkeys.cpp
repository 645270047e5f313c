/*
 * Checks which key presses ShellKeyAction acts on, with a shell script registered as the explore
 * command for folders. The script appends its arguments to a file, so that file's existence shows
 * that a folder was opened, and message boxes are collected instead of shown. Each test gets a
 * fresh item list for one text file, and teardown removes the registered command again.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "Controls.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

class ShellKeys : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = MakeTempDir("shellkeys");
    WriteFile(Dir + "/doc.txt", "text");
    Out = Dir + "/explored";
    // A stand-in file manager that only notes what it was asked to show.
    std::string fake = Dir + "/fake-explorer.sh";
    WriteFile(fake, "#!/bin/sh\necho \"$@\" >> '" + Out + "'\n");
    chmod(fake.c_str(), 0755);
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\Directory\\shell\\explore\\command", true));
    reg.WriteString("", fake + " \"%1\"");
    // The responder captures this, so TearDown has to clear it before the fixture is destroyed.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    PIDL = GetIDList(LinuxToWin(Dir + "/doc.txt"));
    ASSERT_NE(PIDL, nullptr);
  }
  void TearDown() override {
    FreePIDL(PIDL);
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    reg.DeleteKey("\\Directory\\shell\\explore");
    SetMessageBoxResponderForTest(nullptr);
  }
  std::string Dir, Out;
  PItemIDList PIDL = nullptr;
  std::vector<std::string> Boxes;
};

TEST_F(ShellKeys, KeysThatDoNothing) {
  struct Row { WORD Key; TShiftState Shift; bool UseParent; };
  const Row rows[] = {
      {'E', ssCtrl, true}, {'E', ssShift, true}, {'E', ssAlt, true},  // modifiers
      {'X', 0, true}, {'3', 0, true}, {VK_RETURN, 0, true},             // other keys
      {'E', 0, false},                                                  // a file without its folder
      {'C', 0, true},                                                   // no channel folder
  };
  for (const Row& r : rows) EXPECT_FALSE(ShellKeyAction(PIDL, r.Key, r.Shift, r.UseParent)) << r.Key;
  // Without an item list even the plain 'E' that otherwise works is refused.
  EXPECT_FALSE(ShellKeyAction(nullptr, 'E', 0, true));
  EXPECT_FALSE(FileExists(Out));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ShellKeys, ExploreOnAFileOpensItsFolder) {
  EXPECT_TRUE(ShellKeyAction(PIDL, 'E', 0, true));
  // The script runs as its own process, so the test waits up to 5000 ms for its output.
  ASSERT_TRUE(WaitFor([&] { return FileExists(Out); }, 5000));
  EXPECT_NE(ReadFile(Out).find(Dir), std::string::npos) << ReadFile(Out);
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
