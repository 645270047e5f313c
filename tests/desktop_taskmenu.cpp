// The task menu bar on a real X display with a window manager and xterm
// windows: the program started as the user starts it lists them, follows
// clicks on them (activated, minimised, restored) and their coming and going,
// acts on them through their system menus, and a focus change inside it in
// the background leaves the other program in front. Everything is read from
// X: the items from the bar's picture, the windows from their properties.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../platform/vcl/private/FormsDesktop.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "../platform/win/private/X11.h"
#include "DesktopFixture.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TaskMainMenu.h"
#include "TestSupport.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

bool Hidden(XId W) { return x::HasState(W, "_NET_WM_STATE_HIDDEN"); }

// An item of the bar as drawn: a raised frame (a white top edge ending in
// the grey and black of the right one), or, highlighted, a sunk one (grey and
// black at the top, white at the right).
struct BarItem {
  int Left = 0, Right = 0, Top = 0;
};

// The items of the bar in W's picture, left to right (Shutdown first): the
// first row below the caption that holds such top edges.
std::vector<BarItem> ItemsInPicture(const QImage& Shot, const XGeometry& W) {
  auto colour = [&](int X, int Y) { return Shot.pixel(X, Y) & 0xFFFFFF; };
  const int right = std::min(W.Right(), Shot.width()) - 2;
  for (int y = std::max(W.Y + 10, 0); y < std::min(W.Y + 80, Shot.height()); ++y) {
    std::vector<BarItem> items;
    for (int x = std::max(W.X, 0); x < right;) {
      unsigned edge = colour(x, y);
      bool raised = edge == 0xFFFFFF, sunk = edge == 0x808080 && colour(x + 1, y) == 0;
      if (!raised && !sunk) {
        ++x;
        continue;
      }
      int end = sunk ? x + 1 : x;
      while (end < right && colour(end, y) == (raised ? 0xFFFFFFu : 0u)) ++end;
      if (end - x >= 16 && raised && colour(end, y) == 0x808080 && colour(end + 1, y) == 0)
        items.push_back({x - 1, end + 1, y});
      else if (end - x >= 16 && sunk && colour(end + 1, y) == 0xFFFFFF)
        items.push_back({x, end + 1, y});
      x = end;
    }
    if (!items.empty()) return items;
  }
  return {};
}

// The bar's layout changed: an item came, went, or changed its width by more
// than the frame's look does.
bool LaidOutAnew(const std::vector<BarItem>& A, const std::vector<BarItem>& B) {
  if (A.size() != B.size()) return true;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::abs((A[i].Right - A[i].Left) - (B[i].Right - B[i].Left)) > 2) return true;
  return false;
}

// Registry settings of the program: a primary window "Tasks" low on the
// screen, below the xterms, with its task menu bar and one button (a window
// without any asks its first-run questions).
std::string Settings() {
  return RegText({
      {"Options",
       {{"ShowHintForToday", "No"}, {"WarnBeforeClosing", "No"}, {"ShowInstallDialog", "No"},
        // Nothing is moved behind the test's back.
        {"LW_MoveSmallWindows", "No"}}},
      {"Windows\\Primary",
       {{"Caption", "Tasks"}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "Yes"}, {"AutoArrange", "No"},
        {"AutoSnapToEdge", "No"}, {"Left", "100"}, {"Top", "600"}, {"Width", "800"}, {"Height", "150"},
        {"HotKey", "123"}}},
      {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
      {"Windows\\Primary\\Launch Buttons", {{"Count", "1"}}},
      {"Windows\\Primary\\Launch Buttons\\00",
       {{"Left", "600"}, {"Top", "60"}, {"Width", "40"}, {"Height", "36"}, {"Command", "\\NOTEPAD.EXE"}}},
  });
}

class DesktopTaskMenu : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Off every window that opens, the splash's too.
    x::MoveMouseSync(1200, 1000);
    Prog = std::make_unique<LumorraProgram>("taskmenu");
    Prog->Import(Settings());
  }
  void TearDown() override {
    Terms.clear();
    Prog.reset();
    DesktopTest::TearDown();
  }
  // Starts the program and waits for its primary window.
  void Start() {
    Prog->Start();
    Main = Prog->WaitWindow("^Tasks$");
    ASSERT_NE(Main, 0u) << Prog->Output();
    M = x::Geometry(Main);
  }
  // An xterm in a column of its own at the top of the screen, clear of the bar.
  XId StartTerm(const std::string& Title, int Column) {
    std::string geometry = "60x10+" + std::to_string(20 + 410 * Column) + "+20";
    Terms.push_back(std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/xterm", "-T", Title, "-geometry", geometry, "-e", "sleep", "600"}));
    XId w = x::WaitWindow("^" + Title + "$", Terms.back()->Pid());
    EXPECT_NE(w, 0u) << Title;
    return w;
  }
  // The bar as it is drawn now.
  std::vector<BarItem> Items() { return ItemsInPicture(x::Screenshot("desktop_taskmenu-bar"), M); }
  // Waits until the bar shows Count items, Shutdown included.
  bool ShowsItems(size_t Count) {
    x::MoveMouseSync(1200, 1000);
    std::vector<BarItem> items;
    bool ok = WaitFor([&] { return (items = Items()).size() == Count; }, 10000);
    EXPECT_TRUE(ok) << items.size() << " items, not " << Count;
    return ok;
  }
  // Clicks the Index-th item of the bar (0: Shutdown).
  void ClickItem(size_t Index, int Button = 1) {
    x::MoveMouseSync(1200, 1000);
    std::vector<BarItem> items = Items();
    ASSERT_LT(Index, items.size());
    const BarItem& i = items[Index];
    // Each click lands apart from the last, so that two are never a double click.
    Side = -Side;
    x::Click((i.Left + i.Right) / 2 + Side * (i.Right - i.Left) / 4, i.Top + 8, Button);
  }
  // A tick of the bar has run since now, so that it has seen which window is
  // in front: the new title of an xterm shows on the bar.
  void AwaitTick(XId Term) {
    const std::string mark = " [again]";
    std::vector<BarItem> before = Items();
    std::string name = x::Name(Term);
    bool marked = name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
    // WM_NAME alone, as xterm names itself (xdotool would add a _NET_WM_NAME
    // that is no UTF-8 string).
    ProcessResult r = x::Tool("/usr/bin/xprop", {"-id", std::to_string(Term), "-set", "WM_NAME",
                                                 marked ? name.substr(0, name.size() - mark.size()) : name + mark});
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    ASSERT_TRUE(WaitFor([&] { return LaidOutAnew(Items(), before); }, 10000)) << "the bar did not take the new title";
  }
  // Items 1.. are the xterms Want in this order: a click on each activates it.
  // Our window is in front first and a tick has seen it there, so that no
  // click is taken for one on the xterm in front.
  void ExpectListed(const std::vector<XId>& Want) {
    ASSERT_TRUE(ShowsItems(Want.size() + 1));
    ASSERT_TRUE(x::Activate(Main)) << x::Describe({x::Active()});
    AwaitTick(Want.front());
    for (size_t i = 0; i < Want.size(); ++i) {
      ClickItem(i + 1);
      EXPECT_TRUE(WaitFor([&] { return x::Active() == Want[i]; }, 5000))
          << "item " << i + 1 << " activated " << x::Describe({x::Active()}) << "not " << x::Describe({Want[i]});
    }
  }
  // The system menu a right click on the Index-th item opens; a click on its
  // Line (0: Restore, Move, Size, Minimize, Maximize; 6: Close).
  void ChooseFromSystemMenu(size_t Index, int Line) {
    std::vector<XId> before = Prog->AllWindows();
    ClickItem(Index, 3);
    XId menu = Prog->WaitNewWindow(before, 100, 5000);
    ASSERT_NE(menu, 0u) << x::Describe(Prog->AllWindows());
    XGeometry g = x::Geometry(menu);
    x::Screenshot("desktop_taskmenu-systemmenu");
    x::Click(g.X + 40, g.Y + (Line < 6 ? 10 + 22 * Line : 122));
    EXPECT_TRUE(WaitFor([&] { return !x::Viewable(menu); }, 5000)) << "the menu stays";
  }

  std::unique_ptr<LumorraProgram> Prog;
  std::vector<std::unique_ptr<Process>> Terms;
  XId Main = 0;
  XGeometry M;
  int Side = 1;
};

TEST_F(DesktopTaskMenu, ListsTheXtermsAndFollowsClicksAndTheirComingAndGoing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Prog->EndSplash("Tasks")) << x::Describe(Prog->Windows());
  XId alpha = StartTerm("Alpha Term", 0), beta = StartTerm("Beta Term", 1), gamma = StartTerm("Gamma Term", 2);
  ASSERT_TRUE(alpha && beta && gamma);
  ASSERT_TRUE(ShowsItems(4));
  x::Screenshot("desktop_taskmenu");
  // After Shutdown in the order of their titles, whatever order they mapped in.
  ExpectListed({alpha, beta, gamma});

  // A click activates the one clicked: Beta, while Gamma is in front and the
  // bar has seen it there.
  ASSERT_TRUE(x::Activate(gamma));
  AwaitTick(alpha);
  ClickItem(2);
  ASSERT_TRUE(WaitFor([&] { return x::Active() == beta; }, 5000)) << x::Describe({x::Active()});
  // Clicked again while it is in front: minimised. The bar's own tick has
  // seen it in front first.
  AwaitTick(alpha);
  ClickItem(2);
  ASSERT_TRUE(WaitFor([&] { return Hidden(beta); }, 5000)) << x::Property(beta, "_NET_WM_STATE");
  // Minimised, it stays listed; a click restores it and brings it forward.
  ASSERT_TRUE(ShowsItems(4));
  ClickItem(2);
  ASSERT_TRUE(WaitFor([&] { return !Hidden(beta) && x::Active() == beta; }, 5000))
      << x::Property(beta, "_NET_WM_STATE");

  // A closed xterm goes at the next rebuild, which an inactive program makes
  // every other tick; a new one comes.
  Terms[0]->Stop(SIGTERM);
  ASSERT_TRUE(WaitFor([&] {
    std::vector<XId> listed = x::ClientList();
    return std::find(listed.begin(), listed.end(), alpha) == listed.end();
  }, 5000));
  EXPECT_TRUE(ShowsItems(3));
  XId delta = StartTerm("Delta Term", 0);
  ASSERT_NE(delta, 0u);
  ExpectListed({beta, delta, gamma});
  EXPECT_EQ(Prog->Stop(), 0);
}

TEST_F(DesktopTaskMenu, TheSystemMenuMinimisesMaximisesAndClosesTheXterm) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Prog->EndSplash("Tasks")) << x::Describe(Prog->Windows());
  XId xid = StartTerm("Sys Term", 0);
  ASSERT_NE(xid, 0u);
  ASSERT_TRUE(ShowsItems(2));

  ASSERT_NO_FATAL_FAILURE(ChooseFromSystemMenu(1, 3));  // Minimize
  EXPECT_TRUE(WaitFor([&] { return Hidden(xid); }, 5000)) << x::Property(xid, "_NET_WM_STATE");
  // The choice is spent: the next click on the item is the item's own, which
  // minimises the xterm in front (the menu's window and command would have
  // brought it forward).
  ASSERT_TRUE(x::Activate(xid));
  ASSERT_TRUE(WaitFor([&] { return !Hidden(xid); }, 5000)) << x::Property(xid, "_NET_WM_STATE");
  AwaitTick(xid);
  ClickItem(1);
  EXPECT_TRUE(WaitFor([&] { return Hidden(xid); }, 5000)) << x::Property(xid, "_NET_WM_STATE");

  ASSERT_NO_FATAL_FAILURE(ChooseFromSystemMenu(1, 4));  // Maximize
  EXPECT_TRUE(WaitFor([&] {
    return x::HasState(xid, "_NET_WM_STATE_MAXIMIZED_VERT") && x::HasState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }, 5000)) << x::Property(xid, "_NET_WM_STATE");

  // The maximised xterm covers the bar until ours is in front again.
  ASSERT_TRUE(WaitFor([&] { return x::Active() == xid; }, 5000));
  ASSERT_TRUE(x::Activate(Main)) << x::Describe({x::Active()});
  ASSERT_NO_FATAL_FAILURE(ChooseFromSystemMenu(1, 6));  // Close
  EXPECT_TRUE(WaitFor([&] { return !Terms[0]->Running(); }, 5000)) << "xterm ends when asked to close";
  EXPECT_TRUE(ShowsItems(1));
  EXPECT_EQ(Prog->Stop(), 0);
}

// A focus change inside the program while another program is in front (the
// splash ending by its timer, the pointer over the bar) leaves that program
// in front.
TEST_F(DesktopTaskMenu, AFocusChangeInTheBackgroundLeavesTheOtherProgramInFront) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The splash is up before the xterm comes, so that it cannot map over it.
  ASSERT_NE(Prog->WaitWindow("^Lumorra$"), 0u) << x::Describe(Prog->Windows());
  XId front = StartTerm("Front Term", 0);
  ASSERT_NE(front, 0u);
  ASSERT_TRUE(x::Activate(front));
  // Left in the background, the splash ends at its next tick and sets the
  // focus on our window, in the background.
  ASSERT_TRUE(Prog->WaitGone("^Lumorra$", 20000)) << x::Describe(Prog->Windows());
  ASSERT_TRUE(ShowsItems(2));
  for (const BarItem& i : Items()) x::MoveMouseSync((i.Left + i.Right) / 2, i.Top + 8);
  x::MoveMouseSync(1200, 1000);
  // The bar has drawn since, on the same connection, and the window manager
  // has handled a move asked after that: whatever our window asked of it
  // before is done.
  AwaitTick(front);
  XGeometry was = x::Geometry(front);
  x::Xdotool({"windowmove", std::to_string(front), "60", "60"});
  ASSERT_TRUE(WaitFor([&] { return x::Geometry(front).X != was.X; }, 5000));
  EXPECT_EQ(x::Active(), front) << x::Describe({x::Active()});
  // Brought to the front on purpose, by its hot key, it comes.
  x::Key({"F12"});
  EXPECT_TRUE(WaitFor([&] { return x::Active() == Main; }, 5000)) << x::Describe({x::Active()});
  EXPECT_EQ(Prog->Stop(), 0);
}

// Kept in-process: a tick's silence, as a tick that asks the X server nothing
// leaves nothing outside to see, and counting a client's requests from
// outside would need a proxy and a fixed wait to be sure ticks passed; and the
// focus given to our next window after our active one went, as the program's
// own such changes (the splash's end) follow the hiding before the window
// manager's hand-over is heard of, and none comes at a moment a test chooses.
class DesktopTaskMenuInProcess : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static int argc = 1;
    static char name[] = "desktop_taskmenu";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InstallFormDesktop();
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\TaskMenuDesktopTest";
    TRegistry raw;
    raw.DeleteKey("\\TaskMenuDesktopTest");
    CreateOptions();
    // Nothing is moved behind the test's back.
    Options->data.LW_MoveSmallWindows = false;
    SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDOK; });
    CreateMainFormSplashHeld();
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    Bar = PrimaryWindow->TaskMenuBar;
    ASSERT_NE(Bar, nullptr);
    Started = true;
  }
  void TearDown() override {
    Terms.clear();
    DesktopTest::TearDown();
    if (!Started) return;
    SetMessageBoxResponderForTest(nullptr);
    testsupport::EndLauncherInProcess();
  }
  void StartTerm(const std::string& Title) {
    Terms.push_back(std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/xterm", "-T", Title, "-geometry", "60x10", "-e", "sleep", "600"}));
  }
  void Tick() {
    RefreshToggle = false;
    Bar->RefreshTasks(Bar->Timer);
  }
  std::vector<std::string> Items() {
    std::vector<std::string> v;
    for (TXMenuItem* c = Bar->RootItem->FirstChild; c; c = c->Next) v.push_back(c->Caption());
    return v;
  }
  TTaskMenuItem* Item(const std::string& Caption) {
    for (TXMenuItem* c = Bar->RootItem->FirstChild; c; c = c->Next)
      if (c->Caption() == Caption) return static_cast<TTaskMenuItem*>(c);
    return nullptr;
  }
  bool ListsExactly(const std::vector<std::string>& Want) {
    Tick();
    return Items() == Want;
  }
  XId TermWindow(const std::string& Title) { return x::WaitWindow("^" + Title + "$"); }
  TTaskMenuBar* Bar = nullptr;
  bool Started = false;
  std::vector<std::unique_ptr<Process>> Terms;
};


// Our active window goes and the window manager hands the focus to another
// program's window: the focus given to our next window then brings it to the
// front, as the program was the one in front. Once the user has brought
// another program's window forward since, the focus change leaves it there.
TEST_F(DesktopTaskMenuInProcess, TheNextWindowTakesTheFrontWhenTheActiveOneGoesUntilAnotherProgramIsBroughtForward) {
  StartTerm("Under Term");
  StartTerm("Other Term");
  ASSERT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Other Term", "Under Term"}); }, 10000))
      << testing::PrintToString(Items());
  const XId under = TermWindow("Under Term"), other = TermWindow("Other Term");
  ASSERT_NE(under, 0u);
  ASSERT_NE(other, 0u);
  const HWND underTask = Item("Under Term")->Window, otherTask = Item("Other Term")->Window;
  const XId splash = fmPopups->Widget()->winId(), primary = PrimaryWindow->Widget()->winId();
  for (bool anotherBroughtForward : {false, true}) {
    SCOPED_TRACE(anotherBroughtForward ? "another program brought forward since" : "right after");
    ASSERT_TRUE(x::Activate(under));
    fmPopups->Show();
    SetForegroundWindow(fmPopups->Handle());
    ASSERT_TRUE(WaitFor([&] { return x::Active() == splash && IsAppForeground(); }, 5000)) << x::Describe({x::Active()});
    fmPopups->Hide();
    // The program hears of the window manager's hand-over (by its own events:
    // the focus change comes soon after the window went).
    HWND handed = 0;
    ASSERT_TRUE(WaitFor([&] { return (handed = GetForegroundWindow()) == underTask || handed == otherTask; }, 5000));
    HWND front = handed;
    if (anotherBroughtForward) {
      front = handed == underTask ? otherTask : underTask;
      ASSERT_TRUE(x::Activate(front == underTask ? under : other));
      ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == front; }, 5000));
    }
    PrimaryWindow->SetFocus();
    if (!anotherBroughtForward) {
      EXPECT_TRUE(WaitFor([&] { return x::Active() == primary; }, 5000)) << x::Describe({x::Active()});
      continue;
    }
    // Asked after the focus change on the same connection: the window manager
    // has handled whatever that change asked of it once this is done.
    const XId frontX = front == underTask ? under : other;
    SetWindowPos(front, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitFor([&] { return x::HasState(frontX, "_NET_WM_STATE_ABOVE"); }, 5000));
    EXPECT_EQ(x::Active(), frontX) << x::Describe({x::Active()});
  }
}

// While nothing changes, a tick of the bar asks the X server nothing: the
// windows, their states, the active one and the mouse buttons are known from
// the events already seen. With another program's window in front, and with
// our own.
// The window manager names one of our windows the active one, but the focus
// never reached Qt (seen at a start soon after another on the same display):
// the program is in front all the same, as the splash's tick asks.
TEST_F(DesktopTaskMenuInProcess, OurWindowMadeActiveByTheWindowManagerIsInFrontWithoutQtsFocus) {
  StartTerm("Focus Term");
  const XId term = TermWindow("Focus Term");
  ASSERT_NE(term, 0u);
  // The last form of ours to be active is one hidden since.
  fmPopups->Show();
  SetForegroundWindow(fmPopups->Handle());
  ASSERT_TRUE(WaitFor([&] { return Screen->ActiveForm() == fmPopups; }, 5000));
  ASSERT_TRUE(x::Activate(term));
  ASSERT_TRUE(WaitFor([&] { return !IsAppForeground() && QGuiApplication::focusWindow() == nullptr; }, 5000));
  fmPopups->Hide();
  const winpriv::x11::Display* d = winpriv::x11::Get();
  ASSERT_NE(d, nullptr);
  const xcb_window_t primary = static_cast<xcb_window_t>(PrimaryWindow->Widget()->winId());
  xcb_change_property(d->Conn, XCB_PROP_MODE_REPLACE, d->Root, winpriv::x11::Atom("_NET_ACTIVE_WINDOW"),
                      XCB_ATOM_WINDOW, 32, 1, &primary);
  xcb_flush(d->Conn);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == PrimaryWindow->Handle(); }, 5000))
      << GetForegroundWindow();
  EXPECT_TRUE(IsAppForeground());
  EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
}

TEST_F(DesktopTaskMenuInProcess, ATickOfAnUnchangedDesktopSendsNoRequest) {
  const winpriv::x11::Display* d = winpriv::x11::Get();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(WaitFor([&] { return PrimaryWindow->Visible() && x::Active() != 0; }, 5000));
  StartTerm("Quiet Term");
  ASSERT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Quiet Term"}); }, 10000))
      << testing::PrintToString(Items());
  XId quiet = TermWindow("Quiet Term");
  ASSERT_NE(quiet, 0u);
  // Requests counted by their sequence numbers: a no-op before and after.
  auto requestsOfTicks = [&] {
    Tick();  // what changed before is asked now
    unsigned before = xcb_no_operation(d->Conn).sequence;
    for (int i = 0; i < 4; ++i) Tick();
    return xcb_no_operation(d->Conn).sequence - before - 1;
  };
  ASSERT_TRUE(WaitFor([&] { return x::Active() == quiet && GetForegroundWindow() == Item("Quiet Term")->Window; },
                      5000));
  EXPECT_EQ(requestsOfTicks(), 0u);
  EXPECT_EQ(LastForegroundTask, Item("Quiet Term")->Window);

  SetForegroundWindow(PrimaryWindow->Handle());
  ASSERT_TRUE(WaitFor([&] { return IsAppForeground() && x::Active() == PrimaryWindow->Widget()->winId(); }, 5000));
  EXPECT_EQ(requestsOfTicks(), 0u);
  EXPECT_EQ(LastForegroundTask, 0u);

  // A change is still seen: the xterm's end.
  Terms[0]->Stop(SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown"}); }, 5000)) << testing::PrintToString(Items());
}

}  // namespace
