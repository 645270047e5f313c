// A launch window's answers to the system's messages on the offscreen
// platform: its hot key, the display's changes, minimising, a manual resize,
// the right click and the double clicks on its caption and its menu bar, and
// activation by a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <ostream>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "File_Menu_Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TaskMainMenu.h"
#include "TestSupport.h"
#include "UniversalDialog.h"
#include "WinDesktop.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "_Popups.h"

static bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
static std::ostream& operator<<(std::ostream& O, const RECT& R) {
  return O << "(" << R.left << "," << R.top << "," << R.right << "," << R.bottom << ")";
}

using namespace testsupport;

namespace {

TRect RectWH(int L, int T, int W, int H) { return Rect(L, T, L + W, T + H); }

class LaunchMessages : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_launchmessages";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ClearFakeWindowsForTest();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\LaunchMessagesTest";
    TRegistry raw;
    raw.DeleteKey("\\LaunchMessagesTest");
    CreateOptions();
    SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDOK; });
    SetPopupMenuResponderForTest([this](HMENU Menu, UINT, const RECT&) {
      Menus.push_back(Menu);
      return 0;
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    delete PrimaryWindow->Clock;
    GetWorkArea(WA);
  }
  void TearDown() override {
    SetDisplayForTest(nullptr, nullptr, 0);
    SetPopupMenuResponderForTest(nullptr);
    SetMessageBoxResponderForTest(nullptr);
    PreviousForegroundWindow = 0;
    ClearFakeWindowsForTest();
    testsupport::EndLauncherInProcess();
  }
  // A new floating window, not snapped anywhere.
  TLaunchWindow* Window(const TRect& R, bool Snap = false) {
    TLaunchWindow* w = NewLaunchWindow();
    w->AutoSnapToEdge = false;
    w->SetBoundsRect(R);
    w->AutoSnapToEdge = Snap;
    return w;
  }
  TLaunchButton* Button(TLaunchWindow* W, int Left, int Top) {
    W->NewButtonPos = Point(Left, Top);
    TLaunchButton* b = NewButton(W);
    b->SetCommand("C:\\");
    b->SetBounds(Left, Top, 40, 36);
    b->Show();
    return b;
  }
  // A screen point of the caption bar, and of the menu bar right of its items.
  static TPoint CaptionPoint(TLaunchWindow* W) { return Point(W->Left() + 40, W->Top() + 10); }
  static TPoint EmptyMenuBarPoint(TLaunchWindow* W) {
    TRect r = W->MenuBarRect();
    return Point(W->Left() + r.right - 3, W->Top() + r.top + 3);
  }
  static LPARAM At(TPoint P) { return MAKELPARAM(P.x, P.y); }
  // The page the settings dialog opened at while Fn ran ("" when none opened).
  static std::string DialogPageDuring(const std::function<void()>& Fn) {
    std::string page;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TUniversalDialog* d = ActiveUniversalDialog();
      if (!d || !d->Visible()) return;
      timer.stop();
      page = d->PageControl->ActivePage() == d->tbLaunchWindow ? "LaunchWindow" : "other";
      d->btCancel->Click();
    });
    timer.start();
    Fn();
    return page;
  }
  std::vector<HMENU> Menus;
  TRect WA;
};

// F12, the primary window's key: the active window hides; pressed again it
// comes back active with the focus. With the application minimised the key
// brings the application back too.
TEST_F(LaunchMessages, TheHotKeyHidesTheActiveWindowAndShowsItAgain) {
  TLaunchWindow* W = PrimaryWindow;
  ShowLaunchWindow(W);
  Application->ProcessMessages();
  ASSERT_EQ(GetForegroundWindow(), W->Handle());
  ASSERT_TRUE(SimulateHotKeyForTest(VK_F12, 0));
  Application->ProcessMessages();
  EXPECT_FALSE(W->Visible());
  ASSERT_TRUE(SimulateHotKeyForTest(VK_F12, 0));
  Application->ProcessMessages();
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(GetForegroundWindow(), W->Handle());
  EXPECT_EQ(Screen->ActiveForm(), W);
  // Shown but not the active window: the key makes it active, it does not hide it.
  TLaunchWindow* other = Window(RectWH(300, 300, 200, 120));
  other->Show();
  Application->ProcessMessages();
  ASSERT_NE(GetForegroundWindow(), W->Handle());
  ASSERT_TRUE(SimulateHotKeyForTest(VK_F12, 0));
  Application->ProcessMessages();
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(GetForegroundWindow(), W->Handle());

  Application->Minimize();
  ASSERT_TRUE(Application->Minimized());
  ASSERT_NE(GetForegroundWindow(), W->Handle());
  ASSERT_TRUE(SimulateHotKeyForTest(VK_F12, 0));
  Application->ProcessMessages();
  EXPECT_FALSE(Application->Minimized());
  EXPECT_TRUE(W->Visible());
}

// A double click on the caption maximises and restores the window; with the
// right button held down it brings the taskbar back instead.
TEST_F(LaunchMessages, ACaptionDoubleClickWithTheRightButtonHeldRestoresTheTaskbar) {
  TFakeWindow bar;
  bar.ClassName = "Shell_TrayWnd";
  bar.Caption = "Tray";
  bar.Rect = RECT{0, 560, 800, 600};
  AddFakeWindowForTest(bar);
  TLaunchWindow* W = Window(RectWH(200, 200, 240, 120));
  ShowLaunchWindow(W);
  Application->ProcessMessages();
  ASSERT_EQ(W->NonClientHitTest(CaptionPoint(W).x, CaptionPoint(W).y), HTCAPTION);
  auto taskbarTouched = [] {
    for (const std::string& l : FakeWindowLogForTest())
      if (l.rfind("Tray", 0) == 0) return true;
    return false;
  };

  QWindow* win = W->Widget()->windowHandle();
  const QPoint inside(W->ClientOffset().x + 100, W->ClientOffset().y + 40);
  QTest::mousePress(win, Qt::RightButton, {}, inside);
  ASSERT_LT(GetKeyState(VK_RBUTTON), 0);
  W->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, At(CaptionPoint(W)));
  QTest::mouseRelease(win, Qt::RightButton, {}, inside);
  EXPECT_TRUE(taskbarTouched());
  EXPECT_EQ(W->WindowState(), wsNormal);

  // Without it the window's file menus close and the window is maximised.
  ClearFakeWindowLogForTest();
  OpenWindowFileMenu(W);
  ASSERT_EQ(W->CountOpenFileMenus(), 1);
  ASSERT_GE(GetKeyState(VK_RBUTTON), 0);
  W->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, At(CaptionPoint(W)));
  EXPECT_EQ(W->WindowState(), wsMaximized);
  EXPECT_FALSE(taskbarTouched());
  Application->ProcessMessages();
  EXPECT_EQ(W->CountOpenFileMenus(), 0);
  W->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, At(CaptionPoint(W)));
  EXPECT_EQ(W->WindowState(), wsNormal);
}

// Stretched along the top edge the window is aligned; a resize by its frame
// ends that, so that it is no longer stretched again.
TEST_F(LaunchMessages, AResizeByTheFrameEndsTheAlignment) {
  TLaunchWindow* W = Window(RectWH(200, 0, 300, 80));
  ShowLaunchWindow(W);
  W->AlignToEdge();
  ASSERT_TRUE(W->Aligned);
  const int x = W->Left() + 100, y = W->Bottom() - 1;
  ASSERT_EQ(W->NonClientHitTest(x, y), HTBOTTOM);
  W->Perform(WM_NCLBUTTONDOWN, HTBOTTOM, MAKELPARAM(x, y));
  ASSERT_TRUE(W->NonClientTracking());
  W->NonClientTrack(false, x, y + 12);
  W->NonClientTrack(true, x, y + 12);
  EXPECT_FALSE(W->Aligned);
  EXPECT_EQ(W->Height(), 92);
}

// A change of depth reloads the buttons' icons and sets HighColour; a change
// of resolution alone leaves both alone.
TEST_F(LaunchMessages, OnlyAChangeOfDepthReloadsTheIcons) {
  TLaunchWindow* W = Window(RectWH(200, 200, 240, 120));
  TLaunchButton* b = Button(W, 0, 0);
  ASSERT_NE(b->LargeIcon(), 0u);
  const int depth = W->ColourDepth;
  struct Row {
    int Bits;
    bool Reloaded;
    bool High;
  } rows[] = {{depth, false, true}, {8, true, false}, {8, false, false}, {16, true, true}, {32, true, true}};
  HighColour = true;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Bits);
    b->SetLargeIcon(0);
    W->Perform(WM_DISPLAYCHANGE, r.Bits, MAKELPARAM(1024, 768));
    EXPECT_EQ(b->LargeIcon() != 0, r.Reloaded);
    EXPECT_EQ(W->ColourDepth, r.Bits);
    EXPECT_EQ(HighColour, r.High);
  }
}

// A larger display: windows docked on its right and bottom edges (shown or
// slid away behind them) follow the edges, one on the left stays, a floating
// one stays where it was; a smaller one brings them all back onto it. Every
// window hears WM_DISPLAYCHANGE with the new depth.
TEST_F(LaunchMessages, ADisplayChangeKeepsDockedWindowsOnTheirEdges) {
  Options->data.LW_OneVisibleWindow = false;
  TLaunchWindow* right = Window(Rect(WA.right - 120, 100, WA.right, 400), true);
  TLaunchWindow* bottom = Window(Rect(200, WA.bottom - 80, 600, WA.bottom), true);
  TLaunchWindow* left = Window(Rect(WA.left, 100, WA.left + 120, 400), true);
  TLaunchWindow* floating = Window(RectWH(300, 150, 150, 100));
  TLaunchWindow* hidden = Window(Rect(WA.right - 120, 410, WA.right, 580), true);
  for (TLaunchWindow* w : {right, bottom, left, floating, hidden}) ShowLaunchWindow(w);
  HideLaunchWindow(hidden, true);
  ASSERT_EQ(DockedEdge(right), 4);
  ASSERT_EQ(DockedEdge(bottom), 2);
  ASSERT_EQ(DockedEdge(left), 3);
  ASSERT_EQ(DockedEdge(hidden), 4);
  std::vector<std::pair<HWND, WPARAM>> heard;
  SetMessageHook([&](MSG& M) {
    if (M.message == WM_DISPLAYCHANGE) heard.push_back({M.hwnd, M.wParam});
    return false;
  });

  const RECT big{0, 0, WA.right + 300, WA.bottom + 300};
  SetDisplayForTest(&big, &big, 16);
  Application->ProcessMessages();
  EXPECT_EQ(right->Right(), big.right);
  EXPECT_EQ(right->Top(), 100);
  EXPECT_EQ(right->Remnant->BoundsRect().right, big.right);
  EXPECT_EQ(bottom->Bottom(), big.bottom);
  EXPECT_EQ(bottom->Left(), 200);
  EXPECT_EQ(left->Left(), WA.left);
  EXPECT_EQ(left->Top(), 100);
  EXPECT_EQ(floating->BoundsRect(), RectWH(300, 150, 150, 100));
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(DockedEdge(hidden), 4);
  int toRight = 0;
  for (auto& [h, bits] : heard)
    if (h == right->Handle() && bits == 16) ++toRight;
  EXPECT_EQ(toRight, 1);
  EXPECT_EQ(right->ColourDepth, 16);

  const RECT small{0, 0, 400, 300};
  SetDisplayForTest(&small, &small, 16);
  Application->ProcessMessages();
  SetMessageHook(nullptr);
  EXPECT_EQ(right->BoundsRect(), Rect(280, 0, 400, 300));
  EXPECT_EQ(bottom->Bottom(), 300);
  EXPECT_EQ(floating->BoundsRect(), Rect(250, 150, 400, 250));
  ShowLaunchWindow(hidden);
  EXPECT_EQ(hidden->Right(), 400);
  // The same display again is no change: nobody hears of it.
  heard.clear();
  SetMessageHook([&](MSG& M) {
    if (M.message == WM_DISPLAYCHANGE) heard.push_back({M.hwnd, M.wParam});
    return false;
  });
  SetDisplayForTest(&small, &small, 16);
  Application->ProcessMessages();
  SetMessageHook(nullptr);
  EXPECT_TRUE(heard.empty());
}

// Minimised by the system menu or by the window manager, a launch window
// goes to its remnant: hidden, not iconified; shown again it is normal.
TEST_F(LaunchMessages, AMinimisedWindowHidesBehindItsRemnantAndComesBackNormal) {
  struct Row {
    const char* How;
    std::function<void(TLaunchWindow*)> Minimise;
  } rows[] = {
      {"by the program", [](TLaunchWindow* W) { W->SetWindowState(wsMinimized); }},
      {"by the window manager", [](TLaunchWindow* W) { W->Widget()->showMinimized(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.How);
    TLaunchWindow* W = Window(RectWH(300, 200, 200, 120));
    ShowLaunchWindow(W);
    Application->ProcessMessages();
    r.Minimise(W);
    Application->ProcessMessages();
    EXPECT_FALSE(W->Visible());
    EXPECT_TRUE(W->Remnant->Visible());
    ShowLaunchWindow(W);
    Application->ProcessMessages();
    EXPECT_TRUE(W->Visible());
    EXPECT_EQ(W->WindowState(), wsNormal);
    EXPECT_FALSE(W->Widget()->isMinimized());
    EXPECT_EQ(W->BoundsRect(), RectWH(300, 200, 200, 120));
    W->Release();
    Application->ProcessMessages();
  }
}

// A right click on the caption, or on the menu bar beside its items, opens the
// window's menu; its New Launch Button item only when the window arranges its
// buttons itself. On a task item it opens that item's menu.
TEST_F(LaunchMessages, ARightClickOnTheCaptionOrTheMenuBarOpensTheWindowsMenu) {
  TLaunchWindow* W = PrimaryWindow;
  ShowLaunchWindow(W);
  ASSERT_NE(W->TaskMenuBar, nullptr);
  auto* newButton = static_cast<TMenuItem*>(fmPopups->FindComponent("mnNewLaunchButton"));
  ASSERT_NE(newButton, nullptr);
  struct Row {
    const char* Where;
    TPoint P;
    bool AutoArrange;
  } rows[] = {
      {"caption, arranging", CaptionPoint(W), true},
      {"caption, not arranging", CaptionPoint(W), false},
      {"menu bar beside the items", EmptyMenuBarPoint(W), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Where);
    Menus.clear();
    W->AutoArrange = r.AutoArrange;
    W->NewButtonPos = Point(50, 50);
    const LRESULT hit = W->NonClientHitTest(r.P.x, r.P.y);
    ASSERT_TRUE(hit == HTCAPTION || hit == HTMENU) << hit;
    if (hit == HTMENU) {
      ASSERT_EQ(W->TaskMenuBar->ItemAtPoint(r.P), nullptr);
    }
    W->Perform(WM_NCRBUTTONDOWN, static_cast<WPARAM>(hit), At(r.P));
    ASSERT_EQ(Menus.size(), 1u);
    EXPECT_EQ(Menus[0], ppLaunchWindow->Handle());
    EXPECT_EQ(newButton->Enabled(), r.AutoArrange);
    EXPECT_EQ(W->NewButtonPos.x, 0);
    EXPECT_EQ(W->NewButtonPos.y, 0);
  }
  // The Shutdown item, the bar's first: its own menu, and it is highlighted.
  Menus.clear();
  TRect bar = W->MenuBarRect();
  TPoint item = Point(W->Left() + bar.left + 4, W->Top() + bar.top + 4);
  ASSERT_EQ(W->TaskMenuBar->ItemAtPoint(item), W->TaskMenuBar->ShutdownItem);
  W->Perform(WM_NCRBUTTONDOWN, HTMENU, At(item));
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_NE(Menus[0], ppLaunchWindow->Handle());
  EXPECT_EQ(W->HotTaskItem, W->TaskMenuBar->ShutdownItem);
}

// The right double clicks open the settings dialog at the launch window's
// page: on the background (a new button would go where it was clicked), on
// the caption, on the menu bar beside its items; not on a task item.
TEST_F(LaunchMessages, RightDoubleClicksOpenTheWindowsPage) {
  TLaunchWindow* W = PrimaryWindow;
  ShowLaunchWindow(W);
  Application->ProcessMessages();
  TRect bar = W->MenuBarRect();
  const TPoint item = Point(W->Left() + bar.left + 4, W->Top() + bar.top + 4);
  struct Row {
    const char* Where;
    UINT Msg;
    WPARAM Hit;
    TPoint P;
    const char* Page;
  } rows[] = {
      {"background", WM_RBUTTONDBLCLK, MK_RBUTTON, Point(120, 20), "LaunchWindow"},
      {"caption", WM_NCRBUTTONDBLCLK, HTCAPTION, CaptionPoint(W), "LaunchWindow"},
      {"menu bar beside the items", WM_NCRBUTTONDBLCLK, HTMENU, EmptyMenuBarPoint(W), "LaunchWindow"},
      {"a task item", WM_NCRBUTTONDBLCLK, HTMENU, item, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Where);
    EXPECT_EQ(DialogPageDuring([&] { W->Perform(r.Msg, r.Hit, At(r.P)); }), r.Page);
  }
  EXPECT_EQ(W->NewButtonPos.x, 120);
  EXPECT_EQ(W->NewButtonPos.y, 20);
}

// A left double click on the menu bar beside its items opens the window's own
// file menu; on a task item it does not.
TEST_F(LaunchMessages, ALeftDoubleClickBesideTheMenuBarsItemsOpensTheWindowsFileMenu) {
  TLaunchWindow* W = PrimaryWindow;
  ShowLaunchWindow(W);
  TRect bar = W->MenuBarRect();
  const TPoint item = Point(W->Left() + bar.left + 4, W->Top() + bar.top + 4);
  ASSERT_NE(W->TaskMenuBar->ItemAtPoint(item), nullptr);
  W->Perform(WM_NCLBUTTONDBLCLK, HTMENU, At(item));
  Application->ProcessMessages();
  EXPECT_EQ(W->CountOpenFileMenus(), 0);
  W->Perform(WM_NCLBUTTONDBLCLK, HTMENU, At(EmptyMenuBarPoint(W)));
  EXPECT_EQ(W->CountOpenFileMenus(), 1);
  EXPECT_EQ(W->WindowState(), wsNormal);
}

// A press on a window that is not active notes who had the foreground (hiding
// gives it back there), and the activation that follows is a click's: the
// window's file menus come forward with it.
TEST_F(LaunchMessages, AClickThatActivatesTheWindowBringsItsFileMenusBack) {
  TLaunchWindow* W = Window(RectWH(100, 100, 240, 120));
  TLaunchWindow* other = Window(RectWH(400, 300, 200, 120));
  Options->data.LW_OneVisibleWindow = false;
  ShowLaunchWindow(W);
  OpenWindowFileMenu(W);
  ASSERT_EQ(W->CountOpenFileMenus(), 1);
  ShowLaunchWindow(other);
  W->ShowFileMenus(false);
  Application->ProcessMessages();
  ASSERT_EQ(GetForegroundWindow(), other->Handle());
  TMenuOwner* menu = nullptr;
  for (int i = 0; i < W->ComponentCount(); ++i)
    if ((menu = dynamic_cast<TMenuOwner*>(W->Components(i)))) break;
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->Visible());

  QWidget* w = W->Widget();
  const QPointF local(W->ClientOffset().x + 150, W->ClientOffset().y + 60);
  QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  EXPECT_EQ(PreviousForegroundWindow, other->Handle());
  EXPECT_FALSE(W->MouseActivated);
  EXPECT_TRUE(menu->Visible());
  // The window manager's activation that follows changes nothing more.
  W->ShowFileMenus(false);
  w->activateWindow();
  Application->ProcessMessages();
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == W->Handle(); }, 2000));
  EXPECT_FALSE(menu->Visible());
  QMouseEvent release(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace
