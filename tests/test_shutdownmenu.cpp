// The shut-down menu: what it shows by the options, the taskbar and the
// DOS-mode shortcut, and where each item goes. The power items reach
// python3-dbusmock's logind on a private bus, never the machine's.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Initialise.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinPower.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

// Runs the launcher inside the test process with faked windows, menus and message boxes. Tests
// pick an item through Choose, then look at the calls, window log or state it led to.
class ShutDownMenu : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_shutdownmenu";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ClearFakeWindowsForTest();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\ShutDownMenuTest";
    TRegistry raw;
    raw.DeleteKey("\\ShutDownMenuTest");
    CreateOptions();
    // Off by default so that closing asks no save question. The log-off test turns it on for the
    // one step that needs the question.
    Options->data.WarnBeforeClosing = false;
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    std::string dir;
    ProgramDir(dir);
    // Only the path is set here. Whether the file exists is up to each test, since that decides
    // whether the DOS item is enabled.
    AddPath(dir, "Dos.PIF", DosPif);
  }
  // The responders are cleared before the launcher ends, because the power recorders refer to
  // local variables of a test body that has already returned. Removing a DosPif that was never
  // written is no error.
  void TearDown() override {
    std::filesystem::remove(WinToLinux(DosPif));
    SetMessageBoxResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    SetPowerRecorderForTest(nullptr);
    ClearFakeWindowsForTest();
    testsupport::EndLauncherInProcess();
  }
  // The cast is unchecked, so Name must be that of a menu item on fmPopups.
  static TMenuItem* Item(const char* Name) { return static_cast<TMenuItem*>(fmPopups->FindComponent(Name)); }
  // Opens the menu and chooses Name ("" dismisses it); the click runs after.
  static void Choose(const std::string& Name) {
    // The responder returns this number as the user's choice, and 0 stands for a menu closed
    // without one.
    UINT command = Name.empty() ? 0 : Item(Name.c_str())->Command();
    SetPopupMenuResponderForTest([command](HMENU, UINT, const RECT&) { return command; });
    fmPopups->PopupMenuAt(ppShutDown, nullptr, 0, true);
    // Without this the checks after Choose would run before the chosen item's click had been
    // handled.
    Application->ProcessMessages();
  }
  // The launcher can find this window by the class name Windows gives its taskbar. The caption is
  // what shows up in the fake window log, as in "Taskbar close".
  static void AddTaskbar() {
    TFakeWindow bar;
    bar.ClassName = "Shell_TrayWnd";
    bar.Caption = "Taskbar";
    bar.Rect = RECT{0, 990, 1280, 1024};
    AddFakeWindowForTest(bar);
  }

  std::string DosPif;
  std::vector<std::string> Boxes;
};

// The count of 9 is seven commands and two separators, whose caption is a single dash.
TEST_F(ShutDownMenu, ItemsInOrder) {
  const char* captions[] = {"Shut Down", "Suspend", "Restart", "Log Off", "Dos Mode", "-", "Run...", "-", "E&XIT"};
  TMenuItem* root = ppShutDown->Items();
  ASSERT_EQ(root->Count(), 9);
  for (int i = 0; i < root->Count(); ++i) EXPECT_EQ(root->Items(i)->Caption(), captions[i]) << i;
  EXPECT_EQ(ppShutDown->Alignment, paLeft);
}

// Each result follows one input: Log Off is enabled with SaveSettings, DOS mode with the shortcut
// file, and both DOS mode and Restart are shown only without a taskbar. In the fourth row DOS mode
// is therefore enabled though hidden.
TEST_F(ShutDownMenu, ShownAndEnabledByOptionsTaskbarAndShortcut) {
  struct Row {
    bool SaveSettings, Taskbar, DosPif;
    bool LogOffEnabled, DosEnabled, DosAndRestartShown;
  } rows[] = {
      {true, false, false, true, false, true},  {false, false, false, false, false, true},
      {true, false, true, true, true, true},    {true, true, true, true, true, false},
      {false, true, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.SaveSettings << r.Taskbar << r.DosPif);
    Options->data.SaveSettings = r.SaveSettings;
    // Clears the taskbar of the row before, so that a row without one really has none.
    ClearFakeWindowsForTest();
    if (r.Taskbar) AddTaskbar();
    if (r.DosPif) WriteFile(WinToLinux(DosPif), "");
    else std::filesystem::remove(WinToLinux(DosPif));
    // Opening the menu is what brings the items up to date. Dismissing it leaves them to be
    // checked without running any.
    Choose("");
    EXPECT_EQ(Item("mnWindowsLogOff")->Enabled(), r.LogOffEnabled);
    EXPECT_EQ(Item("mnWindowsDosMode")->Enabled(), r.DosEnabled);
    EXPECT_EQ(Item("mnWindowsDosMode")->Visible(), r.DosAndRestartShown);
    EXPECT_EQ(Item("mnWindowsRestart")->Visible(), r.DosAndRestartShown);
    EXPECT_TRUE(Item("mnWindowsShutDown")->Visible());
  }
}

TEST_F(ShutDownMenu, ShutDownWithATaskbarAsksTheTaskbar) {
  AddTaskbar();
  std::vector<std::string> calls;
  SetPowerRecorderForTest([&](const std::string& M) {
    calls.push_back(M);
    return true;
  });
  Choose("mnWindowsShutDown");
  // With a taskbar present, shutting down is left to it: the window gets a close and no power call
  // is made.
  EXPECT_TRUE(calls.empty());
  std::vector<std::string> log = FakeWindowLogForTest();
  EXPECT_NE(std::find(log.begin(), log.end(), "Taskbar close"), log.end()) << testing::PrintToString(log);
}

TEST_F(ShutDownMenu, LogOffAsksThePrimaryWindowAndEndsOnlyOnSuccess) {
  Options->data.SaveSettings = true;
  std::vector<std::string> calls;
  // The recorder refers to this variable, so changing it later turns the same recorder from
  // refusing to accepting.
  bool answer = false;
  SetPowerRecorderForTest([&](const std::string& M) {
    calls.push_back(M);
    return answer;
  });
  // Refused by the system: the program runs on.
  Choose("mnWindowsLogOff");
  ASSERT_EQ(calls, std::vector<std::string>{"TerminateSession"});
  EXPECT_FALSE(Application->Terminated());
  // The primary window refuses the end of the log-on (its save question not
  // answered Yes or No): nothing is asked of the system.
  calls.clear();
  Boxes.clear();
  Options->data.SaveSettings = false;
  Options->data.WarnBeforeClosing = true;
  // The handler is called directly because the menu disables Log Off while SaveSettings is false.
  // The box responder returns IDOK, neither Yes nor No, so the primary window refuses.
  fmPopups->ppShutDownClick(Item("mnWindowsLogOff"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Do you wish to save settings before closing the Lumorra ?"});
  Options->data.SaveSettings = true;
  Options->data.WarnBeforeClosing = false;
  answer = true;
  Choose("mnWindowsLogOff");
  EXPECT_EQ(calls, std::vector<std::string>{"TerminateSession"});
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(ShutDownMenu, DosModeStartsTheShortcut) {
  std::string out = MakeTempDir("fake");
  // Set before the item is chosen, since the started program inherits the environment of that
  // moment.
  setenv("FAKE_OUT", out.c_str(), 1);
  MakeFakeProgram(WinToLinux(DosPif));
  Choose("mnWindowsDosMode");
  std::vector<FakeRun> runs = FakeRuns(out, 1);
  unsetenv("FAKE_OUT");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].Args.empty());
}

TEST_F(ShutDownMenu, ExitClosesOnlyTheCurrentSecondaryWindow) {
  TLaunchWindow* second = NewLaunchWindow();
  CurrentWindow = second;
  Choose("mnExit");
  EXPECT_FALSE(Application->Terminated());
  // The window closes some time after the click. Its entry stays in the list with a null object,
  // which is what the wait looks for.
  WaitFor([] { return LaunchWindows->Objects(LaunchWindows->IndexOf("Window1")) == nullptr; }, 3000);
  EXPECT_EQ(LaunchWindows->Objects(LaunchWindows->IndexOf("Window1")), nullptr);
  ASSERT_NE(PrimaryWindow, nullptr);
  // The secondary window is gone, so the current window must be set anew before the next Exit.
  // With the primary one current, Exit ends the program.
  CurrentWindow = PrimaryWindow;
  Choose("mnExit");
  EXPECT_TRUE(Application->Terminated());
}

// The power items on a private bus with logind's mock: each the right call.
class ShutDownMenuOnLogind : public ShutDownMenu {
protected:
  void SetUp() override {
    if (!FileExists("/usr/bin/dbus-daemon") || !FileExists("/usr/lib/python3/dist-packages/dbusmock"))
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock missing";
    ShutDownMenu::SetUp();
    std::string dir = MakeTempDir("bus");
    Address = "unix:path=" + dir + "/system_bus_socket";
    Log = dir + "/logind.log";
    Bus = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                             "--nopidfile", "--address=" + Address});
    // The socket file shows that the daemon is up. The mock must not start earlier, or it would
    // find no bus to connect to.
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir + "/system_bus_socket"); }, 10000)) << Bus->Output();
    // The address is passed in the mock's own environment, so its system bus is the private one.
    Mock = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind", "-l", Log},
        std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", Address}});
    QDBusConnection probe = QDBusConnection::connectToBus(QString::fromStdString(Address), "probe");
    // A running mock process is not enough: the login service's name has to be registered, or the
    // first call could find nobody to answer.
    ASSERT_TRUE(WaitFor([&] { return probe.interface()->isServiceRegistered("org.freedesktop.login1").value(); },
                        20000))
        << Mock->Output();
    OldBus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS") ? std::getenv("DBUS_SYSTEM_BUS_ADDRESS") : "";
    // From here on a system bus connection that goes by this variable reaches the private bus. The
    // session id set next is the "c7" expected in the log-off call.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", Address.c_str(), 1);
    setenv("XDG_SESSION_ID", "c7", 1);
  }
  void TearDown() override {
    // The mock is stopped before the bus it is connected to. Either pointer is null when SetUp
    // ended before starting that process.
    if (Mock) Mock->Stop(SIGTERM);
    if (Bus) Bus->Stop(SIGTERM);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", OldBus.c_str(), 1);
    unsetenv("XDG_SESSION_ID");
    ShutDownMenu::TearDown();
  }
  std::string Address, Log, OldBus;
  std::unique_ptr<Process> Bus, Mock;
};

// No power recorder is set, so the calls go out on the bus, and no taskbar is added, so Shut Down
// becomes PowerOff. Log Off comes last because its success ends the program.
TEST_F(ShutDownMenuOnLogind, EachPowerItemMakesItsCall) {
  Options->data.SaveSettings = true;
  struct Row {
    const char* Item;
    const char* Logged;
  } rows[] = {{"mnWindowsShutDown", "PowerOff True"},
              {"mnWindowsSuspend", "Suspend True"},
              {"mnWindowsRestart", "Reboot True"},
              {"mnWindowsLogOff", "TerminateSession \"c7\""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Item);
    Choose(r.Item);
    // The mock writes its log from another process, so the file is read again for up to five
    // seconds. The log keeps growing, but the four texts differ, so an earlier row cannot satisfy
    // a later one.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(Log).find(r.Logged) != std::string::npos; }, 5000)) << ReadFile(Log);
  }
  // The mock answers the log-off: the program ends.
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
