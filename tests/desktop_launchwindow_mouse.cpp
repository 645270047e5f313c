// A launch window on a real X display with a window manager, driven by the
// mouse and the keyboard through the server (xdotool): a button Ctrl-dragged
// on the grid and Ctrl-resized by its edge, a rubber band that selects three
// buttons and the drag that moves them, the right click on the background;
// the registry afterwards, read by REGEDIT.EXE. Then a change of the display
// (through the stand-in's test seam) and a change of the system time.
// Screenshots of the series go to build/screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

const char* const Base = "\\DesktopLaunchMouseTest";

void Xdotool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  auto r = RunProcess(argv);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

void Settle(int Ms = 200) {
  WaitFor([] { return false; }, Ms);
}

void MoveTo(TPoint P) {
  Xdotool({"mousemove", std::to_string(P.x), std::to_string(P.y)});
  Settle(60);
}

// The pointer goes from From by (DX, DY) in steps with the left button held
// (and Ctrl, when asked); Before runs before the release.
void DragBy(TPoint From, int DX, int DY, bool Ctrl, const std::function<void()>& Before = {}) {
  MoveTo(From);
  if (Ctrl) Xdotool({"keydown", "ctrl"});
  Settle(100);
  Xdotool({"mousedown", "1"});
  Settle(100);
  for (int i = 1; i <= 8; ++i) MoveTo(Point(From.x + DX * i / 8, From.y + DY * i / 8));
  Settle(100);
  if (Before) Before();
  Xdotool({"mouseup", "1"});
  Settle(100);
  if (Ctrl) Xdotool({"keyup", "ctrl"});
  Settle(150);
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  auto r = RunProcess({"/usr/bin/import", "-window", "root", dir + "/" + Name + ".png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

// Runs Inside once a popup menu is open (from inside its own loop).
class PopupWatch {
public:
  explicit PopupWatch(std::function<void(QMenu*)> Inside) : FInside(std::move(Inside)) {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!m || !m->isVisible()) return;
      FTimer.stop();
      Seen = true;
      FInside(m);
    });
    FTimer.start();
  }
  bool Seen = false;

private:
  std::function<void(QMenu*)> FInside;
  QTimer FTimer;
};

// The sections of an export below a key, by their path: name -> value.
std::map<std::string, std::map<std::string, std::string>> Sections(const std::string& Text) {
  std::map<std::string, std::map<std::string, std::string>> r;
  std::string section;
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else if (line.size() > 2 && line.front() == '"') {
      size_t q = line.find("\"=\"");
      if (q == std::string::npos || line.back() != '"') continue;
      r[section][line.substr(1, q - 1)] = line.substr(q + 3, line.size() - q - 4);
    }
  }
  return r;
}

class DesktopLaunchMouse : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(KeysHeldDown().empty());
    static int argc = 1;
    static char name[] = "desktop_launchwindow_mouse";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    TForm* main = nullptr;
    Application->CreateForm(main);
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    raw.DeleteKey(Base);
    InitLibrary();
    CreateOptions();
    Options->data.LW_Granularity = 8;
    Options->data.LB_HighlightButtons = true;
    Options->data.LW_MoveSmallWindows = false;
    SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDOK; });
    Application->CreateForm(fmPopups);
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    // The splash ends at once, with its first-run boxes answered.
    fmPopups->FormClick(fmPopups);
    if (fmPopups->DisplayTimer) fmPopups->DisplayTimerTimer(fmPopups->DisplayTimer);
  }
  void TearDown() override {
    if (!Started) return;
    // Whatever failed, nothing stays held down in the shared server.
    RunProcess({"/usr/bin/xdotool", "keyup", "ctrl", "mouseup", "1"});
    SetDisplayForTest(nullptr, nullptr, 0);
    SetNowForTest(0);
    SetMessageBoxResponderForTest(nullptr);
    testsupport::EndLauncherInProcess();
  }
  TLaunchButton* Button(TLaunchWindow* W, const std::string& Name, int Left, int Top) {
    W->NewButtonPos = Point(Left, Top);
    TLaunchButton* b = NewButton(W);
    const std::string file = std::string(getenv("HOME")) + "/" + Name + ".txt";
    WriteFile(file, Name);
    b->SetCommand(LinuxToWin(file));
    b->SetCaption(Name);
    b->SetBounds(Left, Top, 40, 40);
    b->Show();
    return b;
  }
  // The screen point of a client point of W.
  static TPoint On(TLaunchWindow* W, int X, int Y) { return W->ClientToScreen(Point(X, Y)); }
  bool Started = false;
};

TEST_F(DesktopLaunchMouse, MoveResizeSelectDragAndTheWindowsMenu) {
  delete PrimaryWindow->Clock;
  TLaunchWindow* W = NewLaunchWindow();
  W->AutoSnapToEdge = false;
  W->AutoArrange = false;
  W->SetBounds(200, 160, 480, 260);
  TLaunchButton* a = Button(W, "alpha", 8, 8);
  TLaunchButton* b = Button(W, "beta", 56, 8);
  TLaunchButton* c = Button(W, "gamma", 104, 8);
  TLaunchButton* d = Button(W, "delta", 8, 104);
  ShowLaunchWindow(W);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == W->Handle(); }, 5000));
  Settle(400);
  Screenshot("launchmouse_1_start");

  // Ctrl-drag from inside delta, 37 right and 21 down: on the grid of 8.
  DragBy(On(W, d->Left() + 20, d->Top() + 20), 37, 21, true);
  EXPECT_EQ(d->Left(), 40);
  EXPECT_EQ(d->Top(), 120);
  EXPECT_EQ(d->Width(), 40);
  // Ctrl-drag of its right edge, 27 to the right: three grid steps wider.
  DragBy(On(W, d->Left() + d->Width() - 2, d->Top() + 20), 27, 0, true);
  EXPECT_EQ(d->Left(), 40);
  EXPECT_EQ(d->Width(), 64);
  EXPECT_EQ(d->Height(), 40);
  Screenshot("launchmouse_2_moved_resized");

  // A band from the background below gamma up to the top left corner catches
  // alpha, beta and gamma; the selection's menu drags them.
  std::string menuItem;
  PopupWatch dragMenu([&](QMenu* M) {
    Settle(200);
    Screenshot("launchmouse_4_band_menu");
    QAction* first = nullptr;
    for (QAction* act : M->actions())
      if (!act->isSeparator() && act->isVisible()) {
        first = act;
        break;
      }
    if (!first) {
      M->close();
      return;
    }
    menuItem = first->text().toStdString();
    QPoint p = M->mapToGlobal(M->actionGeometry(first).center());
    RunProcess({"/usr/bin/xdotool", "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
  });
  DragBy(On(W, 160, 70), -156, -66, false, [] { Screenshot("launchmouse_3_band"); });
  ASSERT_TRUE(WaitFor([&] { return dragMenu.Seen; }, 3000));
  Settle(300);
  Screenshot("launchmouse_5_selected");
  EXPECT_NE(menuItem.find("Drag these buttons"), std::string::npos) << menuItem;
  for (TLaunchButton* s : {a, b, c}) EXPECT_TRUE(s->Selected()) << s->Caption();
  EXPECT_FALSE(d->Selected());
  // Dragged by beta 50 right and 30 down: all three move by the same whole steps.
  DragBy(On(W, b->Left() + 20, b->Top() + 20), 50, 30, false);
  Screenshot("launchmouse_6_selection_dragged");
  const int dx = a->Left() - 8, dy = a->Top() - 8;
  EXPECT_GT(dx, 0);
  EXPECT_GT(dy, 0);
  EXPECT_EQ(dx % 8, 0);
  EXPECT_EQ(dy % 8, 0);
  EXPECT_EQ(b->Left(), 56 + dx);
  EXPECT_EQ(c->Left(), 104 + dx);
  for (TLaunchButton* s : {b, c}) EXPECT_EQ(s->Top(), 8 + dy) << s->Caption();
  for (TLaunchButton* s : {a, b, c}) EXPECT_FALSE(s->Selected()) << s->Caption();
  EXPECT_EQ(d->Left(), 40);

  // A right click on the background: the window's menu.
  PopupWatch windowMenu([&](QMenu*) {
    Settle(200);
    Screenshot("launchmouse_7_window_menu");
    RunProcess({"/usr/bin/xdotool", "key", "Escape"});
  });
  MoveTo(On(W, 400, 200));
  Xdotool({"click", "3"});
  ASSERT_TRUE(WaitFor([&] { return windowMenu.Seen; }, 3000));
  Settle(300);
  EXPECT_EQ(W->NewButtonPos.x, 400);
  EXPECT_EQ(W->NewButtonPos.y, 200);

  // Saved, the registry holds the new places (read by REGEDIT.EXE, another process).
  SaveWindow(W, true);
  const std::string file = MakeTempDir("export") + "/windows.reg";
  ProcessResult r = RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base + "\\Windows"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::map<std::string, std::map<std::string, std::string>> saved;
  for (auto& [path, values] : Sections(ReadFile(file)))
    if (path.find("\\" + W->Name() + "\\Launch Buttons\\") != std::string::npos) saved[values["Caption"]] = values;
  ASSERT_EQ(saved.size(), 4u) << ReadFile(file);
  auto place = [&](TLaunchButton* B) {
    auto& v = saved[B->Caption()];
    return v["Left"] + "," + v["Top"] + "," + v["Width"] + "," + v["Height"];
  };
  EXPECT_EQ(place(d), "40,120,64,40");
  EXPECT_EQ(place(a), std::to_string(8 + dx) + "," + std::to_string(8 + dy) + ",40,40");
  EXPECT_EQ(place(c), std::to_string(104 + dx) + "," + std::to_string(8 + dy) + ",40,40");
  ASSERT_TRUE(KeysHeldDown().empty());
}

// The display grows and shrinks: the windows docked on its right and bottom
// edges go with them. Then the clock is set a day on: the primary window's
// caption shows the new date.
TEST_F(DesktopLaunchMouse, DisplayAndTimeChanges) {
  Options->data.LW_OneVisibleWindow = false;
  TRect wa;
  GetWorkArea(wa);
  TLaunchWindow* right = NewLaunchWindow();
  right->SetBounds(wa.right - 130, 200, 120, 300);
  TLaunchWindow* bottom = NewLaunchWindow();
  bottom->SetBounds(300, wa.bottom - 90, 400, 80);
  for (TLaunchWindow* w : {right, bottom}) ShowLaunchWindow(w);
  ASSERT_TRUE(WaitFor([&] { return right->Right() == wa.right && bottom->Bottom() == wa.bottom; }, 3000))
      << right->Right() << " " << bottom->Bottom();
  Settle(300);
  Screenshot("launchmouse_8_docked");

  // The smaller display: the two keep to its right and bottom edges.
  const RECT small{0, 0, wa.right - 200, wa.bottom - 150};
  SetDisplayForTest(&small, &small, 24);
  Settle(500);
  EXPECT_EQ(right->Right(), small.right);
  EXPECT_EQ(bottom->Bottom(), small.bottom);
  EXPECT_EQ(DockedEdge(right), 4);
  EXPECT_EQ(DockedEdge(bottom), 2);
  EXPECT_EQ(right->Remnant->BoundsRect().right, small.right);
  Screenshot("launchmouse_9_smaller_display");
  SetDisplayForTest(nullptr, nullptr, 0);
  Settle(500);
  EXPECT_EQ(right->Right(), wa.right);
  EXPECT_EQ(bottom->Bottom(), wa.bottom);

  TLaunchWindow* P = PrimaryWindow;
  ASSERT_NE(P->Clock, nullptr);
  P->SetShowDateInCaption(true);
  SetNowForTest(EncodeDate(2026, 12, 14) + EncodeTime(10, 30, 0, 0));
  P->UpdateCaption();
  ShowLaunchWindow(P);
  Settle(300);
  const std::string before = P->Caption();
  SetNowForTest(EncodeDate(2026, 12, 15) + EncodeTime(10, 31, 0, 0));
  SimulateTimeChangeForTest();
  ASSERT_TRUE(WaitFor([&] { return P->Caption() != before; }, 3000)) << before;
  std::string style, expected;
  P->Clock->GetDateFormat(style);
  FormatToday(style, expected);
  EXPECT_NE(P->Caption().find(expected), std::string::npos) << P->Caption() << " / " << expected;
  // The window system has the new caption too.
  EXPECT_TRUE(WaitFor([&] {
    return !RunProcess({"/usr/bin/xdotool", "search", "--name", expected}).Output.empty();
  }, 3000));
  Screenshot("launchmouse_10_new_date");
}

// F12, the primary window's hot key, typed through the server: the active
// window hides, and comes back active at the second press.
TEST_F(DesktopLaunchMouse, ThePrimaryWindowsHotKey) {
  TLaunchWindow* P = PrimaryWindow;
  delete P->Clock;
  ShowLaunchWindow(P);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == P->Handle(); }, 5000));
  Settle(300);
  Xdotool({"key", "F12"});
  EXPECT_TRUE(WaitFor([&] { return !P->Visible(); }, 3000));
  Settle(300);
  Screenshot("launchmouse_11_hot_key_hidden");
  Xdotool({"key", "F12"});
  EXPECT_TRUE(WaitFor([&] { return P->Visible() && GetForegroundWindow() == P->Handle(); }, 3000));
  ASSERT_TRUE(KeysHeldDown().empty());
}

}  // namespace
