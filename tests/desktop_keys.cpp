// Keys typed through the X server (xdotool, under openbox) at a launch window
// shown as the program shows it: the arrows move the hot button, Enter and a
// button's hot key launch, also a hot key given on the settings dialog's
// button page. Every start is seen in the trace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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
    static int argc = 1;
    static char name[] = "desktop_keys";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    TForm* main = nullptr;
    Application->CreateForm(main);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\DesktopKeysTest";
    TRegistry raw;
    raw.DeleteKey("\\DesktopKeysTest");
    CreateOptions();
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

}  // namespace
