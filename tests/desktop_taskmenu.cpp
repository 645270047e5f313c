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

using testsupport::Process;
using testsupport::RunProcess;
using testsupport::WaitFor;

namespace {

std::string Tool(const std::vector<std::string>& Argv) { return RunProcess(Argv, {}, 10000).Output; }

// The X window of a title, as xdotool finds it (0: none).
unsigned long XidOf(const std::string& Title) {
  std::string out = Tool({"/usr/bin/xdotool", "search", "--name", "^" + Title + "$"});
  return out.empty() ? 0 : std::stoul(out);
}

unsigned long ActiveXid() {
  std::string out = Tool({"/usr/bin/xprop", "-root", "_NET_ACTIVE_WINDOW"});
  size_t hash = out.find("# ");
  return hash == std::string::npos ? 0 : std::stoul(out.substr(hash + 2), nullptr, 16);
}

std::string NetState(unsigned long Xid) {
  return Tool({"/usr/bin/xprop", "-id", std::to_string(Xid), "_NET_WM_STATE"});
}

class DesktopTaskMenu : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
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
    Application->CreateForm(fmPopups);
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    Bar = PrimaryWindow->TaskMenuBar;
    ASSERT_NE(Bar, nullptr);
    Started = true;
  }
  void TearDown() override {
    Terms.clear();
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
  // Clicks the item's entry in the frame with the X server's pointer.
  void ClickItem(const std::string& Caption, const char* Button = "1") {
    // Apart from the last click by more than a double click's time.
    WaitFor([] { return false; }, 600);
    TTaskMenuItem* item = Item(Caption);
    ASSERT_NE(item, nullptr) << Caption;
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(PrimaryWindow->Handle(), Bar->MenuHandle(), static_cast<UINT>(item->IndexInParent()),
                                &r));
    Tool({"/usr/bin/xdotool", "mousemove", std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2),
          "click", Button});
  }
  void Screenshot(const std::string& Name) {
    Tool({"/usr/bin/import", "-window", "root", testsupport::BuildDir() + "/" + Name});
  }
  TTaskMenuBar* Bar = nullptr;
  bool Started = false;
  std::vector<std::unique_ptr<Process>> Terms;
};

TEST_F(DesktopTaskMenu, ListsTheXtermsAndFollowsClicksAndTheirComingAndGoing) {
  ASSERT_TRUE(WaitFor([&] { return PrimaryWindow->Visible() && ActiveXid() != 0; }, 5000));
  StartTerm("Alpha Term");
  StartTerm("Beta Term");
  StartTerm("Gamma Term");
  const std::vector<std::string> three{"Shutdown", "Alpha Term", "Beta Term", "Gamma Term"};
  ASSERT_TRUE(WaitFor([&] { return ListsExactly(three); }, 10000)) << testing::PrintToString(Items());
  WaitFor([] { return false; }, 500);  // the bar repainted
  Screenshot("desktop_taskmenu.png");

  // The xterms map in any order and the last one mapped has the foreground;
  // Gamma is brought forward, so that Beta is not in front at its first click.
  unsigned long gamma = XidOf("Gamma Term");
  ASSERT_NE(gamma, 0u);
  Tool({"/usr/bin/xdotool", "windowactivate", std::to_string(gamma)});
  ASSERT_TRUE(WaitFor([&] {
    Tick();
    return ActiveXid() == gamma && LastForegroundTask == Item("Gamma Term")->Window;
  }, 5000));

  // A click activates the one clicked.
  unsigned long beta = XidOf("Beta Term");
  ASSERT_NE(beta, 0u);
  ClickItem("Beta Term");
  ASSERT_TRUE(WaitFor([&] { return ActiveXid() == beta; }, 5000));
  // Clicked again while it is in front: minimised.
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == Item("Beta Term")->Window; }, 5000));
  Tick();
  EXPECT_EQ(LastForegroundTask, Item("Beta Term")->Window);
  ClickItem("Beta Term");
  ASSERT_TRUE(WaitFor([&] { return NetState(beta).find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 5000))
      << NetState(beta);
  // Minimised, it stays listed; a click restores it and brings it forward.
  ASSERT_TRUE(ListsExactly(three));
  ClickItem("Beta Term");
  ASSERT_TRUE(WaitFor([&] {
    return NetState(beta).find("_NET_WM_STATE_HIDDEN") == std::string::npos && ActiveXid() == beta;
  }, 5000)) << NetState(beta);

  // A closed xterm goes within two ticks; a new one comes.
  Terms[0]->Stop(SIGTERM);
  bool gone = false;
  for (int tick = 0; tick < 2 && !gone; ++tick) {
    WaitFor([] { return false; }, 500);
    Tick();
    gone = Item("Alpha Term") == nullptr;
  }
  EXPECT_TRUE(gone) << testing::PrintToString(Items());
  StartTerm("Delta Term");
  EXPECT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Beta Term", "Delta Term", "Gamma Term"}); }, 10000))
      << testing::PrintToString(Items());
}

TEST_F(DesktopTaskMenu, TheSystemMenuMinimisesMaximisesAndClosesTheXterm) {
  StartTerm("Sys Term");
  ASSERT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Sys Term"}); }, 10000));
  unsigned long xid = XidOf("Sys Term");
  ASSERT_NE(xid, 0u);
  WPARAM answer = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) { return static_cast<UINT>(answer); });

  answer = SC_MINIMIZE;
  ClickItem("Sys Term", "3");
  EXPECT_TRUE(WaitFor([&] { return NetState(xid).find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 5000))
      << NetState(xid);
  EXPECT_EQ(Bar->SystemMenuWindow, 0u);

  answer = SC_MAXIMIZE;
  ClickItem("Sys Term", "3");
  EXPECT_TRUE(WaitFor([&] {
    std::string s = NetState(xid);
    return s.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           s.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  }, 5000)) << NetState(xid);

  // The maximised xterm covers the bar until ours is in front again.
  SetForegroundWindow(PrimaryWindow->Handle());
  ASSERT_TRUE(WaitFor([&] { return ActiveXid() != xid; }, 5000));
  answer = SC_CLOSE;
  ClickItem("Sys Term", "3");
  EXPECT_TRUE(WaitFor([&] { return !Terms[0]->Running(); }, 5000)) << "xterm ends when asked to close";
  EXPECT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown"}); }, 5000)) << testing::PrintToString(Items());
}


// While nothing changes, a tick of the bar asks the X server nothing: the
// windows, their states, the active one and the mouse buttons are known from
// the events already seen. With another program's window in front, and with
// our own.
TEST_F(DesktopTaskMenu, ATickOfAnUnchangedDesktopSendsNoRequest) {
  const winpriv::x11::Display* d = winpriv::x11::Get();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(WaitFor([&] { return PrimaryWindow->Visible() && ActiveXid() != 0; }, 5000));
  StartTerm("Quiet Term");
  ASSERT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown", "Quiet Term"}); }, 10000))
      << testing::PrintToString(Items());
  unsigned long quiet = XidOf("Quiet Term");
  ASSERT_NE(quiet, 0u);
  // Requests counted by their sequence numbers: a no-op before and after.
  auto requestsOfTicks = [&] {
    Tick();  // what changed before is asked now
    unsigned before = xcb_no_operation(d->Conn).sequence;
    for (int i = 0; i < 4; ++i) Tick();
    return xcb_no_operation(d->Conn).sequence - before - 1;
  };
  ASSERT_TRUE(WaitFor([&] { return ActiveXid() == quiet && GetForegroundWindow() == Item("Quiet Term")->Window; },
                      5000));
  EXPECT_EQ(requestsOfTicks(), 0u);
  EXPECT_EQ(LastForegroundTask, Item("Quiet Term")->Window);

  PrimaryWindow->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return IsAppForeground() && ActiveXid() == PrimaryWindow->Widget()->winId(); }, 5000));
  EXPECT_EQ(requestsOfTicks(), 0u);
  EXPECT_EQ(LastForegroundTask, 0u);

  // A change is still seen: the xterm's end.
  Terms[0]->Stop(SIGTERM);
  EXPECT_TRUE(WaitFor([&] { return ListsExactly({"Shutdown"}); }, 5000)) << testing::PrintToString(Items());
}

}  // namespace
