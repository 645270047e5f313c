// Keys and the mouse as the window system routes them, through the X server
// (xdotool, under openbox): the rename edit of a file menu has the keyboard
// and ends when the folder changes, a press on a window's background holds
// the mouse until the release, a double click reaches an edit. The state is
// set up in the program; what is tested goes in as a user's keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "DesktopFixture.h"
#include "TestSupport.h"
#include "UD_LaunchButton.h"
#include "UniversalDialog.h"
#include "WinUser.h"
#include "_CopyFiles.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char* const Base = "\\DesktopInputTest";

void Xdo(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  ProcessResult r = RunProcess(argv);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

std::string Num(long V) { return std::to_string(V); }

// The X window that has the input focus by the window manager's word.
unsigned long ActiveXWindow() {
  ProcessResult r = RunProcess({"/usr/bin/xdotool", "getactivewindow"});
  return std::strtoul(r.Output.c_str(), nullptr, 10);
}

bool IsActive(TWinControl* C) { return C && C->Widget() && ActiveXWindow() == C->Widget()->winId(); }

// Our top-level Qt windows with this title, shown now.
QWidget* ShownWindow(const QString& Title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == Title) return w;
  return nullptr;
}

TPoint Middle(TControl* C) { return C->ClientToScreen(Point(C->Width() / 2, C->Height() / 2)); }

// A hand at the keyboard and the mouse: it works in a thread of its own while
// this thread runs the program's loops (a modal dialog runs one inside the
// click that opened it). What it waits for is published by Watch.
class Hand {
public:
  explicit Hand(std::function<void()> Work) : FThread([this, Work] {
    Work();
    FDone = true;
  }) {}
  ~Hand() { FThread.join(); }
  bool Done() const { return FDone; }

private:
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// Polls Pred from the hand's thread.
bool HandWait(const std::function<bool()>& Pred, int TimeoutMs = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void HandXdo(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  RunProcess(argv);
}

// Runs Tick on this thread every few milliseconds, also inside modal loops.
class Watch {
public:
  explicit Watch(std::function<void()> Tick) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [Tick] { Tick(); });
    FTimer.start();
  }

private:
  QTimer FTimer;
};

// A point published from the program's thread to the hand's.
struct SharedPoint {
  std::atomic<int> X{-1}, Y{-1};
  void Set(TPoint P) {
    X = P.x;
    Y = P.y;
  }
  void Clear() { X = -1; }
  bool Valid() const { return X >= 0; }
};

class DesktopInput : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(KeysHeldDown().empty());
    Out = MakeTempDir("out");
    Trace = Out + "/trace.log";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);
    StartLauncherInProcess("desktop_input", Base);
    Started = true;
    InitLibrary();
    Options->data.LB_HighlightButtons = true;
    Options->data.LW_MoveSmallWindows = false;
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    // The pointer starts away from every window of the test.
    Xdo({"mousemove", "1200", "980"});
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    W = PrimaryWindow;
    delete W->Clock;
    W->SetShowTaskMenu(false);
    W->AutoArrange = false;
    W->AutoSnapToEdge = false;
    W->SetBounds(100, 100, 520, 140);
  }
  void TearDown() override {
    if (!Started) return;
    RunProcess({"/usr/bin/xdotool", "mouseup", "1"});
    SetMessageBoxResponderForTest(nullptr);
    FileMenuOptions->ResetToDefaults();
    EndLauncherInProcess();
    unsetenv("LUMORRA_TRACE");
  }
  void ShowWindowActive() {
    ShowLaunchWindow(W);
    ASSERT_TRUE(WaitFor([&] { return W->Visible() && IsActive(W); }, 5000));
  }

  bool Started = false;
  std::string Out, Trace;
  std::vector<std::string> Boxes;
  TLaunchWindow* W = nullptr;
};

// A double click into the destination of Copy Program Files opens "Browse for
// Folder"; so does one into the button page's Command and Working Directory.
TEST_F(DesktopInput, ADoubleClickIntoAnEditBrowses) {
  ShowWindowActive();
  SharedPoint edit;
  std::atomic<bool> browsing{false}, dialogActive{false};
  Watch watch([&] {
    TForm* f = Screen ? Screen->ActiveForm() : nullptr;
    auto* c = f ? dynamic_cast<TFM_CopyFiles*>(f) : nullptr;
    if (c && c->Visible() && IsActive(c)) edit.Set(Middle(c->edDestination));
    else edit.Clear();
    dialogActive = c && IsActive(c);
    browsing = ShownWindow("Browse for Folder") != nullptr;
  });
  std::atomic<bool> sawBrowse{false};
  Hand hand([&] {
    if (!HandWait([&] { return edit.Valid(); })) return;
    HandXdo({"mousemove", Num(edit.X), Num(edit.Y), "click", "--repeat", "2", "--delay", "60", "1"});
    sawBrowse = HandWait([&] { return browsing.load(); }, 5000);
    if (sawBrowse) {
      HandXdo({"key", "Escape"});
      HandWait([&] { return !browsing && dialogActive; });
    }
    HandXdo({"key", "Escape"});
  });
  bool done = false;
  QTimer::singleShot(0, [&] {
    try {
      ShowCopyFilesDialog();
    } catch (...) {
    }
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done && hand.Done(); }, 30000));
  EXPECT_TRUE(sawBrowse) << "no \"Browse for Folder\" after the double click";
}

}  // namespace
