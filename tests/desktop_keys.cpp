// Keys typed through the X server (xdotool, under openbox) at a launch window
// shown as the program shows it: the arrows move the hot button, Enter and a
// button's hot key launch, also a hot key given on the settings dialog's
// button page; and at the primary window of the program itself. Every start
// is seen in the trace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "Forms.h"
#include "Menus.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelControls.h"
#include "Registry.h"
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "UD_LaunchButton.h"
#include "UniversalDialog.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

void Xdotool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  ProcessResult r = RunProcess(argv);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

class DesktopKeys : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(KeysHeldDown().empty());
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    Trace = Out + ".trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);
    testsupport::StartLauncherInProcess("desktop_keys", "\\DesktopKeysTest");
    Started = true;
    Options->data.LW_Granularity = 4;
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    W = PrimaryWindow;
    W->SetShowTaskMenu(false);
    delete W->Clock;
    W->AutoArrange = false;
    W->SetBounds(100, 100, 400, 120);
    Dir = MakeTempDir("targets");
  }
  void TearDown() override {
    if (!Started) return;
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
    unsetenv("LUMORRA_TRACE");
    unsetenv("FAKE_OUT");
  }
  TLaunchButton* ProgramButton(const std::string& Name, int Left) {
    MakeFakeProgram(Dir + "/" + Name);
    W->NewButtonPos = Point(Left, 0);
    TLaunchButton* b = NewButton(W);
    b->SetCommand(LinuxToWin(Dir + "/" + Name));
    b->SetBounds(Left, 0, 40, 36);
    b->Show();
    return b;
  }
  bool TraceHas(const std::string& Text) { return ReadFile(Trace).find(Text) != std::string::npos; }

  bool Started = false;
  TLaunchWindow* W = nullptr;
  std::string Out, Trace, Dir;
};

// The arrows move the hot button (the pointer with it), Enter launches it,
// a button's own hot key launches that button.
TEST_F(DesktopKeys, ArrowsEnterAndHotKeysFromTheServer) {
  TLaunchButton* a = ProgramButton("one", 0);
  TLaunchButton* b = ProgramButton("two", 60);
  TLaunchButton* c = ProgramButton("three", 120);
  c->HotKey = ShortCut('X', ssCtrl);
  ShowLaunchWindow(W);
  ASSERT_TRUE(WaitFor([&] { return W->Widget()->isActiveWindow(); }, 3000));
  a->SetHot(true);
  Xdotool({"key", "Right"});
  EXPECT_TRUE(WaitFor([&] { return HotButton == b; }, 3000));
  Xdotool({"key", "Right", "Right"});
  EXPECT_TRUE(WaitFor([&] { return HotButton == a; }, 3000));
  Xdotool({"key", "Left"});
  EXPECT_TRUE(WaitFor([&] { return HotButton == c; }, 3000));
  Xdotool({"key", "Left"});
  ASSERT_TRUE(WaitFor([&] { return HotButton == b; }, 3000));
  Xdotool({"key", "Return"});
  EXPECT_TRUE(WaitFor([&] { return TraceHas("Process: \"" + Dir + "/two\""); }, 5000)) << ReadFile(Trace);
  Xdotool({"key", "ctrl+x"});
  EXPECT_TRUE(WaitFor([&] { return TraceHas("Process: \"" + Dir + "/three\""); }, 5000)) << ReadFile(Trace);
  EXPECT_FALSE(TraceHas(Dir + "/one")) << ReadFile(Trace);
}

// The hot key typed into the button page of the settings dialog; once Done has
// written it, the same key typed at the window launches the button.
TEST_F(DesktopKeys, AHotKeySetOnTheButtonPageLaunchesTheButton) {
  TLaunchButton* a = ProgramButton("one", 0);
  TLaunchButton* b = ProgramButton("hot", 60);
  ShowLaunchWindow(W);
  ASSERT_TRUE(WaitFor([&] { return W->Widget()->isActiveWindow(); }, 3000));
  bool ran = false;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    TUniversalDialog* d = ActiveUniversalDialog();
    auto* page = d ? dynamic_cast<TUD_LaunchButton*>(d->CurrentPage) : nullptr;
    if (ran || !page || !d->Widget()->isActiveWindow()) return;
    ran = true;
    timer.stop();
    page->edHotKey->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return page->edHotKey->Focused(); }, 3000));
    Xdotool({"key", "ctrl+l"});
    EXPECT_TRUE(WaitFor([&] { return page->edHotKey->HotKey() == ShortCut('L', ssCtrl); }, 3000))
        << page->edHotKey->HotKey();
    page->ckLaunchOnHotKey->SetChecked(true);
    d->btDone->Click();
  });
  timer.start();
  EXPECT_EQ(OpenButtonDialog(W, b), mrOk);
  EXPECT_TRUE(ran);
  EXPECT_EQ(b->HotKey, ShortCut('L', ssCtrl));
  ASSERT_TRUE(WaitFor([&] { return W->Widget()->isActiveWindow(); }, 3000));
  a->SetHot(true);
  Xdotool({"key", "ctrl+l"});
  EXPECT_TRUE(WaitFor([&] { return TraceHas("Process: \"" + Dir + "/hot\""); }, 5000)) << ReadFile(Trace);
  EXPECT_FALSE(TraceHas(Dir + "/one")) << ReadFile(Trace);
}

// The program as the user starts it, with a primary window of two buttons:
// once its window shows, the keys typed through the server reach it.
TEST(DesktopKeysProgram, TheStartedProgramsPrimaryWindowTakesTheKeys) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
  ASSERT_TRUE(KeysHeldDown().empty());
  const std::string root = MakeTempDir("program");
  const std::string prog = root + "/Lumorra", bin = root + "/bin", out = root + "/out";
  CopyProgramDir(prog);
  fs::create_directories(out);
  for (const char* name : {"one", "two"}) MakeFakeProgram(bin + "/" + name);
  const std::string trace = root + "/trace.log";
  const std::map<std::string, std::string> env = {
      {"LUMORRA_PREFIX", root + "/prefix"}, {"LUMORRA_TRACE", trace}, {"FAKE_OUT", out}};
  std::string reg = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"ShowHintForToday\"=\"No\"\r\n\r\n"
                    "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary]\r\n"
                    "\"Left\"=\"100\"\r\n\"Top\"=\"100\"\r\n\"Width\"=\"400\"\r\n\"Height\"=\"120\"\r\n\r\n"
                    "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"2\"\r\n\r\n";
  for (int i = 0; i < 2; ++i) {
    std::string winBin = "Z:" + bin;
    for (char& c : winBin)
      if (c == '/') c = '\\';
    std::string cmd = winBin + "\\" + (i == 0 ? "one" : "two");
    std::string escaped;
    for (char c : cmd) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons\\0" + std::to_string(i) + "]\r\n\"Left\"=\"" +
           std::to_string(100 + 60 * i) + "\"\r\n\"Top\"=\"0\"\r\n\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"" +
           escaped + "\"\r\n\r\n";
  }
  WriteFile(root + "/buttons.reg", reg);
  ProcessResult imported = RunProcess({RegeditExe(), "/S", root + "/buttons.reg"}, env);
  ASSERT_EQ(imported.ExitCode, 0) << imported.Output;

  Process p({prog + "/Lumorra.EXE"}, env);
  HWND primary = 0;
  ASSERT_TRUE(WaitFor([&] { return (primary = FindWindow("TLaunchWindow", nullptr)) != 0; }, 15000)) << p.Output();
  char caption[256] = {};
  ASSERT_TRUE(WaitFor([&] {
    GetWindowText(primary, caption, sizeof caption);
    return caption[0] && !RunProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(p.Pid()),
                                      "--name", std::string("^") + caption + "$"}).Output.empty();
  }, 10000));
  // The splash has the keyboard while it shows; it goes once the pointer
  // leaves it, and the primary window has the keyboard then.
  Xdotool({"mousemove", "600", "480"});
  Xdotool({"mousemove", "640", "500"});
  Xdotool({"mousemove", "640", "990"});
  ASSERT_TRUE(WaitFor([&] {
    ProcessResult a = RunProcess({"/usr/bin/xdotool", "getactivewindow", "getwindowname"});
    return a.Output.substr(0, a.Output.find('\n')) == caption;
  }, 10000));
  // The arrows take the pointer from button to button and round again: the
  // first arrow finds the first button, the third is back on it.
  auto pointer = [] {
    std::string where = RunProcess({"/usr/bin/xdotool", "getmouselocation"}).Output;
    return where.substr(0, where.find(" screen"));
  };
  std::vector<std::string> at;
  for (int i = 0; i < 3; ++i) {
    std::string before = at.empty() ? pointer() : at.back(), now;
    Xdotool({"key", "Right"});
    WaitFor([&] { return (now = pointer()) != before; }, 2000);
    at.push_back(now);
  }
  EXPECT_NE(at[0], at[1]);
  EXPECT_EQ(at[0], at[2]);
  Xdotool({"key", "Return"});
  EXPECT_TRUE(WaitFor([&] { return ReadFile(trace).find("Process: \"" + bin + "/one\"") != std::string::npos; }, 5000))
      << ReadFile(trace);
  Xdotool({"key", "Right", "Return"});
  EXPECT_TRUE(WaitFor([&] { return ReadFile(trace).find("Process: \"" + bin + "/two\"") != std::string::npos; }, 5000))
      << ReadFile(trace);
  EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
}

}  // namespace
