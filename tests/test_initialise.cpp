/*
 * Checks the steps of program start-up by their effect on global state: a command line is set and
 * parsed, and the start mode, registry root and base key are then compared. Message boxes, the
 * enquiry and the display are answered by test hooks, so failures and refusals can be played
 * through without a user. The registry location, Options and the hooks outlive a single test, so
 * the tests that change them put them back at their end. The version text and the registry key
 * name are checked as plain conversions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "WinGdi.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinReg.h"
#include "WinUser.h"

namespace {

void SetArgs(const std::vector<std::string>& Args) {
  // The program's own name takes the place of argument 0, so Args[0] is the first real parameter.
  std::vector<std::string> all = {"Lumorra.EXE"};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Initialise, CommandLineTable) {
  std::string user;
  GetUserNameStr(user);
  struct Row {
    std::vector<std::string> Args;
    TStartMode Mode;
    std::string BaseKey;
    bool Server;
  };
  // A mode switch counts only as the first argument, so "x /M" stays normal, and case is ignored.
  // Install and uninstall keep the plain key whatever follows. Otherwise /NetServer goes before
  // /UserName, which goes before /RegistryKey, whose value keeps its case and adds nothing when
  // empty.
  const std::vector<Row> rows = {
      {{}, smNormal, "\\DravelinQZ", false},
      {{"/m"}, smMultiple, "\\DravelinQZ", false},
      {{"x", "/M"}, smNormal, "\\DravelinQZ", false},
      {{"/SHELL"}, smShell, "\\DravelinQZ", false},
      {{"/install", "/NetServer"}, smInstall, "\\DravelinQZ", false},
      {{"/Uninstall", "/RegistryKey:Work"}, smUninstall, "\\DravelinQZ", false},
      {{"x", "/Install"}, smNormal, "\\DravelinQZ", false},
      {{"/NetServer", "/UserName"}, smNormal, "\\DravelinQZ_NET", true},
      {{"/UserName", "/RegistryKey:x"}, smNormal, "\\DravelinQZ_" + user, false},
      {{"/RegistryKey:"}, smNormal, "\\DravelinQZ", false},
      {{"/registrykey:AbC"}, smNormal, "\\DravelinQZ_AbC", false},
      {{"/M", "/RegistryKey:Work"}, smMultiple, "\\DravelinQZ_Work", false},
      {{"/NetLocalRegistry", "/netserver"}, smNormal, "\\DravelinQZ_NET", true},
  };
  for (const Row& r : rows) {
    // Each row starts from the default location, or the key of the row before could show through.
    ResetRegistryLocationForTest();
    SetArgs(r.Args);
    ParseCommandLine();
    std::string args;
    for (auto& a : r.Args) args += a + " ";
    EXPECT_EQ(StartMode, r.Mode) << args;
    EXPECT_EQ(RegistryBaseKey, r.BaseKey) << args;
    EXPECT_EQ(NetworkServerMode, r.Server) << args;
    EXPECT_EQ(RegistryRoot, HKEY_CURRENT_USER) << args;
    EXPECT_TRUE(IsLocalRegistry());
  }
  // HasSwitch looks at every position and ignores case, but it wants the whole word, so "/Inst"
  // does not match "/Install".
  SetArgs({"a", "/Install", "B"});
  EXPECT_TRUE(HasSwitch("/install"));
  EXPECT_FALSE(HasSwitch("/Inst"));
  std::string v;
  // The first of two equal switches wins.
  SetArgs({"/REGISTRYKEY:MixedCase", "/RegistryKey:second"});
  SwitchValue("/RegistryKey", v);
  EXPECT_EQ(v, "MixedCase");
  // A value of 300 characters is cut to 255.
  SetArgs({"/RegistryKey:" + std::string(300, 'k')});
  SwitchValue("/RegistryKey", v);
  EXPECT_EQ(v.size(), 255u);
  ResetRegistryLocationForTest();
}

TEST(Initialise, MissingServerHiveFallsBackToLocal) {
  std::vector<std::string> boxes;
  SetMessageBoxResponderForTest([&](const std::string& Text, const std::string&, UINT) {
    boxes.push_back(Text);
    return IDOK;
  });
  ResetRegistryLocationForTest();
  // After the fallback the base key is the plain one, so the /RegistryKey given here has no
  // effect.
  SetArgs({"/NetTestServer", "/RegistryKey:Ignored"});
  ParseCommandLine();
  SetMessageBoxResponderForTest(nullptr);
  EXPECT_EQ(RegistryRoot, HKEY_CURRENT_USER);
  EXPECT_EQ(RegistryBaseKey, "\\DravelinQZ");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Failed to import registry data from network server.\r\rThe local registry will be used instead.");
  ResetRegistryLocationForTest();
}

// A start-up that fails does not end the process on the spot: the fatal error
// box names the failure, the application ends, and the component stays with
// the application, whose end runs the shut-down (which writes nothing then).
TEST(Initialise, FailingStartUpIsAFatalError) {
  // Static, so that the count and the texts stay valid for as long as the application they are
  // passed to.
  static int argc = 1;
  static char name[] = "test_initialise";
  static char* argv[] = {name, nullptr};
  InitApplication(argc, argv);
  ResetRegistryLocationForTest();
  SetArgs({"/NetTestServer"});
  std::vector<std::string> boxes;
  SetMessageBoxResponderForTest([&](const std::string& Text, const std::string& Caption, UINT) -> int {
    boxes.push_back(Caption + ": " + Text);
    // Throwing from the first box plays a failure in the middle of start-up. The fatal error box
    // that follows does not match this text and gets its OK.
    if (Text.rfind("Failed to import", 0) == 0) throw Exception("The network went away");
    return IDOK;
  });
  TInitialise_QZ* init = nullptr;
  EXPECT_NO_THROW(init = new TInitialise_QZ(Application));
  EXPECT_TRUE(FatalErrorFlag);
  EXPECT_TRUE(Application->Terminated());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Fatal Error: A fatal error has occured within the Lumorra.\r\rThe network went away");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->Owner(), Application);
  // Ends the application, which owns init, so the test must not delete it itself.
  DoneApplication();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Options, nullptr);
  SetMessageBoxResponderForTest(nullptr);
  // The flag is global and would make later tests look like a failed start.
  FatalErrorFlag = false;
  ResetRegistryLocationForTest();
}

TEST(Initialise, VersionText) {
  struct Row { WORD V; const char* Text; };
  // The first hex digit is the major number and the other three follow the point, with a last
  // digit of 0 left out: 0x1201 gives 1.201, but 0x1200 gives 1.20.
  const Row rows[] = {{0x1200, "1.20"}, {0x1201, "1.201"}, {0x1000, "1.00"}, {0x2345, "2.345"}};
  for (const Row& r : rows) {
    std::string s;
    VersionText(r.V, s);
    EXPECT_EQ(s, r.Text);
  }
}

TEST(Initialise, RegistryKeyName) {
  ResetRegistryLocationForTest();
  EXPECT_EQ(RegistryKeyName(), "DravelinQZ");
  // The name is the base key without its leading backslash, and an empty base key must stay empty.
  RegistryBaseKey = "\\DravelinQZ_NET";
  EXPECT_EQ(RegistryKeyName(), "DravelinQZ_NET");
  RegistryBaseKey.clear();
  EXPECT_EQ(RegistryKeyName(), "");
  ResetRegistryLocationForTest();
}

}  // namespace

namespace {

// The colour-depth offer on a display that reports fewer than 15 bits.
TEST(Initialise, ColourDepthOfferBranches) {
  struct Row {
    const char* What;
    int Bits;
    bool Warning;        // the option ShowDisplayWarning
    LONG TestResult;     // the display's answer to the test
    int Answer;          // the enquiry's answer (button | ticks << 16)
    LONG ApplyResult;
    bool Asked, Applied, RestartOffered, WarningAfter;
  };
  // The question comes only with fewer than 15 bits, the option on and a test the display passes.
  // An answer of 2 | 0x10000 is button 2 with the box ticked, which turns the option off.
  const Row rows[] = {
      {"deep display", 24, true, DISP_CHANGE_SUCCESSFUL, 1, DISP_CHANGE_SUCCESSFUL, false, false, false, true},
      {"15 bits", 15, true, DISP_CHANGE_SUCCESSFUL, 1, DISP_CHANGE_SUCCESSFUL, false, false, false, true},
      {"test fails", 8, true, DISP_CHANGE_FAILED, 1, DISP_CHANGE_SUCCESSFUL, false, false, false, true},
      {"option off", 8, false, DISP_CHANGE_SUCCESSFUL, 1, DISP_CHANGE_SUCCESSFUL, false, false, false, false},
      {"no, ticked", 8, true, DISP_CHANGE_SUCCESSFUL, 2 | 0x10000, DISP_CHANGE_SUCCESSFUL, true, false, false, false},
      {"yes", 8, true, DISP_CHANGE_SUCCESSFUL, 1, DISP_CHANGE_SUCCESSFUL, true, true, false, true},
      {"yes, restart", 8, true, DISP_CHANGE_RESTART, 1, DISP_CHANGE_RESTART, true, true, true, true},
  };
  ResetRegistryLocationForTest();
  RegistryBaseKey = "\\DepthTest";
  CreateOptions();
  for (const Row& r : rows) {
    Options->data.ShowDisplayWarning = r.Warning;
    SetScreenBitsPerPixelForTest(r.Bits);
    SetDisplayChangeResultsForTest(r.TestResult, r.ApplyResult);
    bool asked = false;
    SetEnquiryResponderForTest([&](const std::vector<std::string>& Items, BYTE) {
      asked = true;
      EXPECT_EQ(Items.back(), "0Don't show this dialog again");
      return r.Answer;
    });
    std::vector<std::string> boxes;
    SetMessageBoxResponderForTest([&](const std::string& Text, const std::string&, UINT) {
      boxes.push_back(Text);
      // Refuses the offered restart.
      return IDNO;
    });
    // The counter runs on from row to row, so only the difference tells what this row did.
    int applied = DisplayChangeCountForTest();
    CheckDisplayDepth();
    EXPECT_EQ(asked, r.Asked) << r.What;
    EXPECT_EQ(DisplayChangeCountForTest() - applied, r.Applied ? 1 : 0) << r.What;
    EXPECT_EQ(!boxes.empty() && boxes[0].find("Windows must be restarted") == 0, r.RestartOffered) << r.What;
    EXPECT_EQ(Options->data.ShowDisplayWarning, r.WarningAfter) << r.What;
  }
  SetEnquiryResponderForTest(nullptr);
  SetMessageBoxResponderForTest(nullptr);
  SetScreenBitsPerPixelForTest(0);
  // Options is global, so it is deleted and set to nil for whatever runs next.
  delete Options;
  Options = nullptr;
  ResetRegistryLocationForTest();
}

}  // namespace
