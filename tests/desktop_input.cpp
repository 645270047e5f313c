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

QImage Shot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  std::string file = dir + "/" + Name + ".png";
  RunProcess({"/usr/bin/import", "-window", "root", file});
  return QImage(QString::fromStdString(file));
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
  // A folder in the prefix with these files, and a button of W that opens it.
  TLaunchButton* FolderButton(const std::string& Name, const std::vector<std::string>& Files, int Left) {
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    for (const std::string& f : Files) WriteFile(LinuxDir + "/" + f, f);
    W->NewButtonPos = Point(Left, 4);
    TLaunchButton* b = NewButton(W);
    b->SetCommand(WinDir);
    b->SetCaption(Name);
    b->SetBounds(Left, 4, 44, 44);
    b->Show();
    return b;
  }
  TFileMenuItem* Line(TFileMenu* M, const std::string& N) {
    for (TFileMenuItem* p = M->Items ? M->Items->First : nullptr; p; p = p->next)
      if (p->Name + p->Extension == N) return p;
    return nullptr;
  }
  TPoint OnLine(TFileMenu* M, const std::string& N) {
    return M->ClientToScreen(Point(24, M->LineTop(Line(M, N)) + M->LineHeight / 2));
  }
  // Clicks a button of W where a user would and waits for its menu.
  TFileMenu* ClickOpen(TLaunchButton* B, bool KeysAtOnce = false, const std::vector<std::string>& Keys = {}) {
    TPoint p = Middle(B);
    Xdo({"mousemove", Num(p.x), Num(p.y)});
    EXPECT_TRUE(WaitFor([&] { return HotButton == B; }, 5000));
    std::vector<std::string> cmd{"click", "1"};
    if (KeysAtOnce) {
      cmd.push_back("key");
      cmd.insert(cmd.end(), Keys.begin(), Keys.end());
    }
    Xdo(cmd);
    EXPECT_TRUE(WaitFor([&] { return B->FileMenuOwner && B->FileMenuOwner->Visible(); }, 5000));
    // On the screen before the pointer goes there: a window that appears under
    // the pointer hears of it only with its next move.
    EXPECT_TRUE(WaitFor([&] {
      return B->FileMenuOwner && B->FileMenuOwner->Widget() && x::Viewable(B->FileMenuOwner->Widget()->winId());
    }, 5000));
    return B->FileMenuOwner ? B->FileMenuOwner->FileMenu : nullptr;
  }
  bool TraceHas(const std::string& Text) { return ReadFile(Trace).find(Text) != std::string::npos; }

  bool Started = false;
  std::string Out, Trace, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
  TLaunchWindow* W = nullptr;
};

// A band drawn from the background with the pointer over six transparent
// buttons on the way: no button is hot while the band is drawn, and after the
// release none is drawn pressed (the screen there is as before).
TEST_F(DesktopInput, ARubberBandLeavesNoButtonPressed) {
  std::vector<TLaunchButton*> buttons;
  for (int i = 0; i < 6; ++i) {
    W->NewButtonPos = Point(20 + i * 56, 20);
    TLaunchButton* b = NewButton(W);
    b->SetCommand(LinuxToWin(std::string(getenv("HOME"))));
    b->SetCaption("b" + Num(i));
    b->SetTransparent(true);
    b->SetBounds(20 + i * 56, 20, 48, 48);
    b->Show();
    buttons.push_back(b);
  }
  ShowWindowActive();
  TRect row = Rect(W->ClientToScreen(Point(16, 16)).x, W->ClientToScreen(Point(16, 16)).y,
                   W->ClientToScreen(Point(16 + 6 * 56, 72)).x, W->ClientToScreen(Point(16 + 6 * 56, 72)).y);
  auto rowOf = [&](const QImage& I) { return I.copy(row.left, row.top, row.right - row.left, row.bottom - row.top); };
  QImage before;
  // The window has painted when two pictures agree.
  ASSERT_TRUE(WaitFor([&] {
    QImage a = rowOf(Shot("input_band_0"));
    bool same = !before.isNull() && a == before;
    before = a;
    return same;
  }, 10000));
  // From below the first button, up over each and down between them, to
  // below the last: the band's rectangle holds no button.
  TPoint start = W->ClientToScreen(Point(10, 100));
  Xdo({"mousemove", Num(start.x), Num(start.y)});
  ASSERT_TRUE(WaitFor([&] { return HotButton == nullptr; }, 5000));
  Xdo({"mousedown", "1"});
  int hotSeen = 0;
  for (int i = 0; i < 6; ++i) {
    TPoint over = Middle(buttons[i]);
    TPoint below = W->ClientToScreen(Point(buttons[i]->Left() + 50, 100));
    Xdo({"mousemove", Num(over.x), Num(over.y)});
    // The move has reached the window when the band has grown to it.
    EXPECT_TRUE(WaitFor([&] { return W->LastMousePos.y < 60 && W->LastMousePos.x >= buttons[i]->Left(); }, 5000)) << i;
    if (HotButton) ++hotSeen;
    if (buttons[i]->Down()) ++hotSeen;
    Xdo({"mousemove", Num(below.x), Num(below.y)});
    EXPECT_TRUE(WaitFor([&] { return W->LastMousePos.y > 90 && W->LastMousePos.x >= buttons[i]->Left() + 40; }, 5000))
        << i;
  }
  EXPECT_EQ(hotSeen, 0) << "a button became hot or pressed under the band";
  Xdo({"mouseup", "1"});
  EXPECT_TRUE(WaitFor([&] { return !W->Selecting; }, 5000));
  for (TLaunchButton* b : buttons) EXPECT_FALSE(b->Down()) << b->Caption();
  // Pressed transparent buttons show their sunken edge: the row must look as before.
  QImage after;
  bool same = WaitFor([&] {
    after = rowOf(Shot("input_band_1"));
    return after == before;
  }, 5000);
  EXPECT_TRUE(same) << "a button is drawn otherwise than before the band (build/screenshots/input_band_1.png)";
}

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

// The button page's Command and Working Directory fields browse on a double click too.
TEST_F(DesktopInput, ADoubleClickIntoTheButtonPageFieldsBrowses) {
  W->NewButtonPos = Point(4, 4);
  TLaunchButton* b = NewButton(W);
  b->SetCommand(LinuxToWin(std::string(getenv("HOME"))));
  b->SetBounds(4, 4, 44, 44);
  b->Show();
  ShowWindowActive();
  SharedPoint command, directory;
  std::atomic<bool> dialogActive{false}, browsing{false};
  Watch watch([&] {
    TUniversalDialog* d = ActiveUniversalDialog();
    auto* page = d ? dynamic_cast<TUD_LaunchButton*>(d->CurrentPage) : nullptr;
    dialogActive = page && IsActive(d);
    if (dialogActive) {
      command.Set(Middle(page->edCommand));
      directory.Set(Middle(page->edDirectory));
    }
    QWidget* browse = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (w->windowTitle() == "Browse for Folder" || w->windowTitle().startsWith("Browse") ||
                             w->inherits("QFileDialog")))
        browse = w;
    browsing = browse != nullptr;
  });
  std::vector<std::string> seen;
  Hand hand([&] {
    TPoint p = Middle(b);
    HandXdo({"mousemove", Num(p.x), Num(p.y)});
    HandXdo({"key", "space"});
    if (!HandWait([&] { return dialogActive.load(); })) return;
    for (SharedPoint* f : {&command, &directory}) {
      HandXdo({"mousemove", Num(f->X), Num(f->Y), "click", "--repeat", "2", "--delay", "60", "1"});
      bool got = HandWait([&] { return browsing.load(); }, 5000);
      seen.push_back(got ? "browse" : "nothing");
      if (got) HandXdo({"key", "Escape"});
      HandWait([&] { return !browsing && dialogActive; });
    }
    HandXdo({"key", "Escape"});
  });
  ASSERT_TRUE(WaitFor([&] { return hand.Done() && !ActiveUniversalDialog(); }, 30000));
  EXPECT_EQ(seen, (std::vector<std::string>{"browse", "browse"}));
}

}  // namespace
