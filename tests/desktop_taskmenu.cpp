// The task menu bar on a real X display with a window manager and xterm
// windows: listed, clicked (activated, minimised, restored), followed as they
// come and go, and acted on through their system menus.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <csignal>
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
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

class DesktopTaskMenu : public DesktopTest {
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
    SetPopupMenuResponderForTest(nullptr);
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
  // Every item laid out and drawn on the bar.
  bool BarDrawn() {
    for (TXMenuItem* c = Bar->RootItem->FirstChild; c; c = c->Next)
      if (c->ItemRect.right <= c->ItemRect.left) return false;
    return true;
  }
  // Clicks the item's entry on the bar with the X server's pointer.
  void ClickItem(const std::string& Caption, int Button = 1) {
    TTaskMenuItem* item = Item(Caption);
    ASSERT_NE(item, nullptr) << Caption;
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(PrimaryWindow->Handle(), Bar->MenuHandle(), static_cast<UINT>(item->IndexInParent()),
                                &r));
    // Each click lands apart from the last, so that two are never a double click.
    Side = -Side;
    x::Click((r.left + r.right) / 2 + Side * (r.right - r.left) / 4, (r.top + r.bottom) / 2, Button);
  }
  int Side = 1;
  XId TermWindow(const std::string& Title) { return x::WaitWindow("^" + Title + "$"); }
  bool Hidden(XId W) { return x::HasState(W, "_NET_WM_STATE_HIDDEN"); }
  TTaskMenuBar* Bar = nullptr;
  bool Started = false;
  std::vector<std::unique_ptr<Process>> Terms;
};

TEST_F(DesktopTaskMenu, ListsTheXtermsAndFollowsClicksAndTheirComingAndGoing) {
  ASSERT_TRUE(WaitFor([&] { return PrimaryWindow->Visible() && x::Active() != 0; }, 5000));
  StartTerm("Alpha Term");
  StartTerm("Beta Term");
  StartTerm("Gamma Term");
  const std::vector<std::string> three{"Shutdown", "Alpha Term", "Beta Term", "Gamma Term"};
  ASSERT_TRUE(WaitFor([&] { return ListsExactly(three); }, 10000)) << testing::PrintToString(Items());
  ASSERT_TRUE(WaitFor([&] { return BarDrawn(); }, 5000));
  x::Screenshot("desktop_taskmenu");

  // The xterms map in any order and the last one mapped has the foreground;
  // Gamma is brought forward, so that Beta is not in front at its first click.
  XId gamma = TermWindow("Gamma Term");
  ASSERT_NE(gamma, 0u);
  ASSERT_TRUE(x::Activate(gamma));
  ASSERT_TRUE(WaitFor([&] {
    Tick();
    return x::Active() == gamma && LastForegroundTask == Item("Gamma Term")->Window;
  }, 5000)) << x::Describe({x::Active()});

  // A click activates the one clicked.
  XId beta = TermWindow("Beta Term");
  ASSERT_NE(beta, 0u);
  ClickItem("Beta Term");
  ASSERT_TRUE(WaitFor([&] { return x::Active() == beta; }, 5000)) << x::Describe({x::Active()});
  // Clicked again while it is in front: minimised. The bar's own tick has
  // seen it in front first.
  ASSERT_TRUE(WaitFor([&] { return LastForegroundTask == Item("Beta Term")->Window; }, 5000));
  ClickItem("Beta Term");
  ASSERT_TRUE(WaitFor([&] { return Hidden(beta); }, 5000)) << x::Property(beta, "_NET_WM_STATE");
  // Minimised, it stays listed; a click restores it and brings it forward.
  ASSERT_TRUE(ListsExactly(three));
  ClickItem("Beta Term");
  ASSERT_TRUE(WaitFor([&] { return !Hidden(beta) && x::Active() == beta; }, 5000))
      << x::Property(beta, "_NET_WM_STATE");

  // A closed xterm goes at the next rebuild, which an inactive program makes
  // every other tick; a new one comes.
  XId alpha = TermWindow("Alpha Term");
  Terms[0]->Stop(SIGTERM);
  ASSERT_TRUE(WaitFor([&] {
    std::vector<XId> listed = x::ClientList();
    return std::find(listed.begin(), listed.end(), alpha) == listed.end();
  }, 5000));
  EXPECT_TRUE(WaitFor([&] {
    Bar->RefreshTasks(Bar->Timer);
    Bar->RefreshTasks(Bar->Timer);
    return Item("Alpha Term") == nullptr;
  }, 5000)) << testing::PrintToString(Items());
  StartTerm("Delta Term");
  EXPECT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Beta Term", "Delta Term", "Gamma Term"}); }, 10000))
      << testing::PrintToString(Items());
}

TEST_F(DesktopTaskMenu, TheSystemMenuMinimisesMaximisesAndClosesTheXterm) {
  StartTerm("Sys Term");
  ASSERT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Sys Term"}); }, 10000));
  XId xid = TermWindow("Sys Term");
  ASSERT_NE(xid, 0u);
  WPARAM answer = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) { return static_cast<UINT>(answer); });

  answer = SC_MINIMIZE;
  ClickItem("Sys Term", 3);
  EXPECT_TRUE(WaitFor([&] { return Hidden(xid); }, 5000)) << x::Property(xid, "_NET_WM_STATE");
  EXPECT_EQ(Bar->SystemMenuWindow, 0u);

  answer = SC_MAXIMIZE;
  ClickItem("Sys Term", 3);
  EXPECT_TRUE(WaitFor([&] {
    return x::HasState(xid, "_NET_WM_STATE_MAXIMIZED_VERT") && x::HasState(xid, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }, 5000)) << x::Property(xid, "_NET_WM_STATE");

  // The maximised xterm covers the bar until ours is in front again.
  ASSERT_TRUE(WaitFor([&] { return x::Active() == xid; }, 5000));
  SetForegroundWindow(PrimaryWindow->Handle());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == PrimaryWindow->Widget()->winId(); }, 5000))
      << x::Describe({x::Active()});
  answer = SC_CLOSE;
  ClickItem("Sys Term", 3);
  EXPECT_TRUE(WaitFor([&] { return !Terms[0]->Running(); }, 5000)) << "xterm ends when asked to close";
  EXPECT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown"}); }, 5000)) << testing::PrintToString(Items());
}

// A focus change inside the program while another program is in front (the
// splash ending, the pointer over the bar) leaves that program in front.
TEST_F(DesktopTaskMenu, AFocusChangeInTheBackgroundLeavesTheOtherProgramInFront) {
  StartTerm("Front Term");
  ASSERT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Front Term"}); }, 10000));
  XId front = TermWindow("Front Term");
  ASSERT_NE(front, 0u);
  ASSERT_TRUE(x::Activate(front));
  HWND term = Item("Front Term")->Window;
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == term && QGuiApplication::focusWindow() == nullptr; },
                      5000));
  PrimaryWindow->SetFocus();
  // Asked after the focus change on the same connection, so the window manager
  // has handled whatever that change asked of it once this is done.
  SetWindowPos(term, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return x::HasState(front, "_NET_WM_STATE_ABOVE"); }, 5000));
  EXPECT_EQ(x::Active(), front) << x::Describe({x::Active()});
  // Brought to the front on purpose, it comes.
  SetForegroundWindow(PrimaryWindow->Handle());
  EXPECT_TRUE(WaitFor([&] { return x::Active() == PrimaryWindow->Widget()->winId(); }, 5000))
      << x::Describe({x::Active()});
}

// Our active window goes and the window manager hands the focus to another
// program's window: the focus given to our next window then brings it to the
// front, as the program was the one in front. Once the user has brought
// another program's window forward since, the focus change leaves it there.
TEST_F(DesktopTaskMenu, TheNextWindowTakesTheFrontWhenTheActiveOneGoesUntilAnotherProgramIsBroughtForward) {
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
TEST_F(DesktopTaskMenu, ATickOfAnUnchangedDesktopSendsNoRequest) {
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
