// The owner-drawn menu bar and the task menu bar, with other programs' windows
// played by fakes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "AlarmClock.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "Options.h"
#include "PopupMenuEx.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TaskMainMenu.h"
#include "TestSupport.h"
#include "UniversalTimer.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "_Popups.h"

using testsupport::WaitFor;

namespace {

// A form that measures and draws its bar's items as a launch window does, and
// counts the measuring.
class BarForm : public TForm {
public:
  BarForm() : TForm(Application) { SetBounds(100, 100, 400, 120); }
  // Measuring is answered here and returns at once, so Measured counts each request. Drawing goes
  // on to the inherited Dispatch as well.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_MEASUREITEM) {
      ++Measured;
      reinterpret_cast<TXMenuItem*>(reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam)->itemData)
          ->MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam));
      Message.Result = 1;
      return;
    }
    if (Message.Msg == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      reinterpret_cast<TXMenuItem*>(d->itemData)->DrawItem(*d, true);
    }
    TForm::Dispatch(Message);
  }
  int Measured = 0;
};

std::vector<std::string> Captions(TXMenuItem* Root) {
  std::vector<std::string> v;
  for (TXMenuItem* c = Root->FirstChild; c; c = c->Next) v.push_back(c->Caption());
  return v;
}

// The entries of the window's menu are the items, in the items' order.
void ExpectEntriesFollowItems(TXMenuBar* Bar) {
  HMENU m = Bar->MenuHandle();
  int i = 0;
  for (TXMenuItem* c = Bar->RootItem->FirstChild; c; c = c->Next, ++i) {
    // An entry that opens a submenu has no command id of its own in the Windows API, so it is
    // matched by its submenu handle instead.
    if (c->SubMenu()) EXPECT_EQ(GetSubMenu(m, i), c->SubMenu()) << c->Caption();
    else EXPECT_EQ(GetMenuItemID(m, i), c->Command) << c->Caption();
  }
  // After the loop i is the number of items, so an entry left over at the end of the menu fails
  // here.
  EXPECT_EQ(GetMenuItemCount(m), i);
}

class XMenu : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, since Qt needs argc and argv to stay valid as long as its application object lives.
    static int argc = 1;
    static char name[] = "test_taskmenu";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    TaskMainMenuInitialization();
    Form = new BarForm;
    Bar = new TXMenuBar(Form);
    // Set while the root is still empty, so every item the tests add is placed by the sort rule.
    Bar->RootItem->Sorted = true;
    Bar->RootItem->SetSubMenu(CreateMenu());
  }
  void TearDown() override {
    DoneApplication();
    TaskMainMenuFinalization();
  }
  BarForm* Form = nullptr;
  TXMenuBar* Bar = nullptr;
};

TEST_F(XMenu, SortedItemsGoBitmapsFirstThenWithoutIconThenWithIconEachByCaption) {
  auto* pic = new TXMenuItem(Bar->RootItem, Bar, "z");
  pic->SetBitmap(new TBitmap);
  new TXMenuItem(Bar->RootItem, Bar, "b");
  // An item with an icon sorts after those without, whatever its caption.
  struct IconItem : TXMenuItem {
    // The item is linked in only after its icon is set, because its place in the sorted list
    // depends on the icon.
    IconItem(TXMenuItem* P, TXMenuBar* B) : TXMenuItem(P, B, "A", false) {
      SmallIcon = InfoSmallIcon;
      LinkIn();
    }
  };
  new IconItem(Bar->RootItem, Bar);
  new TXMenuItem(Bar->RootItem, Bar, "a");
  // A new item goes after equal captions.
  new TXMenuItem(Bar->RootItem, Bar, "B");
  // Traced: z leads for its bitmap, a and b follow by caption, B equals b without case and came
  // later, and A is last for its icon.
  EXPECT_EQ(Captions(Bar->RootItem), (std::vector<std::string>{"z", "a", "b", "B", "A"}));
  ExpectEntriesFollowItems(Bar);
}

TEST_F(XMenu, TheLastItemTakesTheBarOffTheWindowAndTheNextBringsANewOne) {
  auto* a = new TXMenuItem(Bar->RootItem, Bar, "a");
  // No call attaches the menu here: adding the first item is enough to put the bar on the window.
  HMENU first = GetMenu(Form->Handle());
  ASSERT_NE(first, 0u);
  EXPECT_EQ(first, Bar->MenuHandle());
  EXPECT_GT(Form->ClientOffset().y, Form->MenuBarRect().top);
  delete a;
  EXPECT_EQ(GetMenu(Form->Handle()), 0u);
  // The old handle must be destroyed, not just detached. The next item therefore needs a new menu,
  // and code that kept the first handle would hold a dead one.
  EXPECT_FALSE(IsMenu(first));
  new TXMenuItem(Bar->RootItem, Bar, "b");
  EXPECT_NE(GetMenu(Form->Handle()), 0u);
  EXPECT_EQ(GetMenu(Form->Handle()), Bar->MenuHandle());
  ExpectEntriesFollowItems(Bar);
}

TEST_F(XMenu, AFreedCommandIdIsHandedOutAgainAndZeroNever) {
  auto* a = new TXMenuItem(Bar->RootItem, Bar, "a");
  auto* b = new TXMenuItem(Bar->RootItem, Bar, "b");
  EXPECT_NE(a->Command, 0);
  WORD id = a->Command;
  delete a;
  auto* c = new TXMenuItem(Bar->RootItem, Bar, "c");
  // The freed id goes to the next item created, while b, alive throughout, keeps its own. A
  // command id therefore identifies an item only during that item's life.
  EXPECT_EQ(c->Command, id);
  EXPECT_NE(b->Command, c->Command);
  // A bar freed with its root gives no id 0 to the next bar's items.
  delete Bar;
  Bar = new TXMenuBar(Form);
  EXPECT_NE((new TXMenuItem(Bar->RootItem, Bar, "d"))->Command, 0);
}

TEST_F(XMenu, ACaptionOfTheSameWidthRepaintsInPlaceALongerOneIsMeasuredAgain) {
  auto* a = new TXMenuItem(Bar->RootItem, Bar, "ab");
  // The returned position is not needed. The call makes the bar lay itself out, so that the count
  // taken below already includes the first measuring.
  MenuItemFromPoint(Form->Handle(), Bar->MenuHandle(), POINT{0, 0});  // the bar laid out
  RECT before;
  ASSERT_TRUE(GetMenuItemRect(Form->Handle(), Bar->MenuHandle(), 0, &before));
  int measured = Form->Measured;
  // The same two letters in another order give the same width, so the entry can be repainted
  // without a new layout.
  a->SetCaption("ba");
  GetMenuItemRect(Form->Handle(), Bar->MenuHandle(), 0, &before);
  EXPECT_EQ(Form->Measured, measured);
  a->SetCaption("a much longer caption");
  RECT after;
  ASSERT_TRUE(GetMenuItemRect(Form->Handle(), Bar->MenuHandle(), 0, &after));
  // Exactly one more: the new width costs a single measuring of the one item.
  EXPECT_EQ(Form->Measured, measured + 1);
  EXPECT_GT(after.right - after.left, before.right - before.left);
  ExpectEntriesFollowItems(Bar);
}

TEST_F(XMenu, ClickFindsTheLeafOfACommandAndAnUnknownOneIsNotTaken) {
  auto* a = new TXMenuItem(Bar->RootItem, Bar, "a");
  // Giving a a child turns it into a submenu entry, which is why its own command is no longer
  // found below.
  auto* sub = new TXMenuItem(a, Bar, "sub");
  int beeps = MessageBeepCountForTest();
  EXPECT_TRUE(Bar->Click(sub->Command));
  // A plain item's click shows itself only as a beep, so the beep counter tells that the click
  // reached sub.
  EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
  EXPECT_EQ(FindItemByCommand(Bar->RootItem, a->Command), nullptr) << "an item with children is searched, not matched";
  EXPECT_FALSE(Bar->Click(999));
  EXPECT_NE(a->SubMenu(), 0u);
  EXPECT_EQ(GetSubMenu(Bar->MenuHandle(), 0), a->SubMenu());
}

TEST_F(XMenu, SweepFreesOnlyWhollyStaleSubtrees) {
  auto* keep = new TXMenuItem(Bar->RootItem, Bar, "keep");
  auto* child = new TXMenuItem(keep, Bar, "child");
  auto* gone = new TXMenuItem(Bar->RootItem, Bar, "gone");
  new TXMenuItem(gone, Bar, "gone too");
  MarkStale(Bar->RootItem);
  // Only child is fresh. Its parent keep is still marked stale but must survive, since freeing it
  // would take the child along; gone and its child are both stale and go together.
  child->Stale = false;
  // False, because the root still holds something live after the sweep.
  EXPECT_FALSE(SweepStale(Bar->RootItem));
  EXPECT_EQ(Captions(Bar->RootItem), std::vector<std::string>{"keep"});
  EXPECT_EQ(Captions(keep), std::vector<std::string>{"child"});
  ExpectEntriesFollowItems(Bar);
}

TEST_F(XMenu, ALockedBarIsDrawnOnceWhenUnlocked) {
  // While the lock is held, additions only set UpdatePending; the layout is left to the unlocking
  // call, so three items cost three measurings and not one round for each addition.
  LockUpdate(Bar, true);
  for (const char* c : {"a", "b", "c"}) new TXMenuItem(Bar->RootItem, Bar, c);
  EXPECT_TRUE(Bar->UpdatePending);
  EXPECT_EQ(Form->Measured, 0) << "nothing laid out while locked";
  LockUpdate(Bar, false);
  EXPECT_FALSE(Bar->UpdatePending);
  EXPECT_EQ(Form->Measured, 3);
}

TEST_F(XMenu, AClickOnAnEntryOfTheFramePostsItsCommand) {
  Form->Show();
  auto* a = new TXMenuItem(Bar->RootItem, Bar, "a");
  RECT r;
  ASSERT_TRUE(GetMenuItemRect(Form->Handle(), Bar->MenuHandle(), 0, &r));
  // Three pixels inside the entry's corner, in the coordinates GetMenuItemRect gives, which the
  // hit test and ItemAtPoint take as well.
  int x = r.left + 3, y = r.top + 3;
  EXPECT_EQ(Form->Perform(WM_NCHITTEST, 0, MAKELPARAM(x, y)), HTMENU);
  EXPECT_EQ(Bar->ItemAtPoint(Point(x, y)), a);
  EXPECT_EQ(Bar->ItemAtPoint(Point(r.right + 50, y)), nullptr);
  std::vector<WPARAM> commands;
  SetMessageHook([&](MSG& M) {
    if (M.message == WM_COMMAND) commands.push_back(M.wParam);
    // False lets the message go on to its normal handling; the hook only listens.
    return false;
  });
  // The press only starts the tracking. The release, given by NonClientTrack below, chooses the
  // entry, and the command is posted, so it is seen only once the messages are pumped.
  Form->Perform(WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(x, y));
  ASSERT_TRUE(Form->NonClientTracking());
  Form->NonClientTrack(true, x, y);
  PumpMessages();
  // The hook refers to the local vector and must be gone before the test returns.
  SetMessageHook(nullptr);
  EXPECT_EQ(commands, std::vector<WPARAM>{a->Command});
}

// ---- The task menu bar

class TaskBar : public ::testing::Test {
protected:
  // The order matters: the fake windows and the registry key are cleared before the options are
  // created and the launch windows opened, so nothing from an earlier test is read in. The bar
  // under test is the one the primary window made for itself.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_taskmenu";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ClearFakeWindowsForTest();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\TaskMenuTest";
    TRegistry raw;
    raw.DeleteKey("\\TaskMenuTest");
    CreateOptions();
    SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDOK; });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    delete PrimaryWindow->Clock;  // the free area is worked out around the buttons
    Bar = PrimaryWindow->TaskMenuBar;
    ASSERT_NE(Bar, nullptr);
    // These globals outlive a test, so they are set back by hand; a leftover foreground task would
    // change what a click does.
    WindowActivated = false;
    LastForegroundTask = 0;
    ActiveCountdown = 0;
  }
  void TearDown() override {
    SetPopupMenuResponderForTest(nullptr);
    SetMessageBoxResponderForTest(nullptr);
    ClearFakeWindowsForTest();
    testsupport::EndLauncherInProcess();
  }
  // SmallIcon 0 stands for a window without an icon, which changes both its sorting and whether it
  // is listed. The process id matters too, since windows of one program are judged together.
  static HWND Add(const std::string& Caption, DWORD Pid, int SmallIcon = 16) {
    TFakeWindow w;
    w.ClassName = "Other";
    w.Caption = Caption;
    w.Rect = RECT{600, 600, 700, 700};
    w.ProcessId = Pid;
    w.SmallIcon = SmallIcon;
    return AddFakeWindowForTest(w);
  }
  // A tick of the timer that rebuilds the list.
  void Tick() {
    // Cleared before each call, so that every Tick counts as a rebuilding one whatever the
    // previous call left in the flag.
    RefreshToggle = false;
    Bar->RefreshTasks(Bar->Timer);
  }
  std::vector<std::string> Items() { return Captions(Bar->RootItem); }
  // Looks the item up by its shown caption, which may differ from the window's title. A refresh
  // can free items, so the tests ask again after a Tick and do not keep the pointer.
  TTaskMenuItem* Item(const std::string& Caption) {
    for (TXMenuItem* c = Bar->RootItem->FirstChild; c; c = c->Next)
      if (c->Caption() == Caption) return static_cast<TTaskMenuItem*>(c);
    return nullptr;
  }
  TTaskMenuBar* Bar = nullptr;
};

TEST_F(TaskBar, ListsOtherProgramsWindowsAfterTheShutdownItemButNotOurs) {
  Add("Zeta", 501);
  Add("alpha", 502);
  Add("", 503);  // no caption: no item
  HWND hidden = Add("Hidden", 504);
  ShowWindow(hidden, SW_HIDE);
  Add("Aardvark", 505, 0);  // no icon: before those with icons
  Tick();
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Aardvark", "alpha", "Zeta"}));
  ExpectEntriesFollowItems(Bar);
  // Aardvark, alpha and Zeta. The Shutdown item has no window, and the hidden and the untitled
  // window are not counted.
  EXPECT_EQ(TaskWindowList->Count(), 3);
  // A minimised window stays listed, so that it can be restored from the bar.
  ShowWindow(Item("Zeta")->Window, SW_MINIMIZE);
  Tick();
  EXPECT_NE(Item("Zeta"), nullptr);
}

TEST_F(TaskBar, AWindowWithoutIconOfAProgramThatHasAnItemAddsNothing) {
  // The later window is on top and listed first.
  Add("Editor Find", 600, 0);
  Add("Editor", 600);
  Add("Lone", 601, 0);
  Tick();
  // Editor is met first and gives program 600 its item, so the iconless Editor Find adds nothing.
  // Lone has no icon either, but it is all that program 601 has, so it is listed, ahead of Editor
  // because it lacks an icon.
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Lone", "Editor"}));
}

TEST_F(TaskBar, AnOwnedWindowIsListedAsItsOwner) {
  HWND main = Add("Main Window", 700);
  TFakeWindow dialog;
  dialog.ClassName = "Other";
  dialog.Caption = "Options";
  dialog.ProcessId = 701;
  dialog.SmallIcon = 16;
  // The owner belongs to another process (700 against 701), so the dialog can be matched to it
  // only through this link and not by process id.
  dialog.Owner = main;
  AddFakeWindowForTest(dialog);
  Tick();
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Main Window"}));
}

TEST_F(TaskBar, AWindowGoneIsSweptAtTheNextTickAndCaptionsFollow) {
  HWND w = Add("Letter.txt - Notepad", 800);
  Tick();
  // The program's name is moved to the front. The space at the end is the one that stood before
  // the dash, carried along with the document's name.
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Notepad - Letter.txt "}));
  SetWindowText(w, "Other.txt - Notepad");
  Tick();
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Notepad - Other.txt "}));
  ClearFakeWindowsForTest();
  Tick();
  EXPECT_EQ(Items(), std::vector<std::string>{"Shutdown"});
  EXPECT_EQ(TaskWindowList->Count(), 0);
}

TEST_F(TaskBar, AClickMinimisesTheWindowInFrontAndTheNextRestoresAndActivatesIt) {
  HWND w = Add("Paint", 900);
  Add("Calc", 901);
  // Must come before the Tick, which records the window in front. The click then minimises Paint
  // because it is the recorded one.
  SetForegroundWindow(w);
  Tick();
  EXPECT_EQ(LastForegroundTask, w);
  ClearFakeWindowLogForTest();
  ASSERT_TRUE(Bar->Click(Item("Paint")->Command));
  // The number is the ShowWindow command: 6 is SW_MINIMIZE, and 9 below is SW_RESTORE.
  EXPECT_EQ(FakeWindowLogForTest(), std::vector<std::string>{"Paint show 6"});
  ASSERT_TRUE(IsIconic(w));
  ClearFakeWindowLogForTest();
  ASSERT_TRUE(Bar->Click(Item("Paint")->Command));
  EXPECT_EQ(FakeWindowLogForTest(), (std::vector<std::string>{"Paint show 9", "Paint foreground"}));
  EXPECT_FALSE(IsIconic(w));
  // Another window is activated, not minimised.
  ClearFakeWindowLogForTest();
  Bar->Click(Item("Calc")->Command);
  // Calc was not in front and is not minimised, so it is brought forward without any show command.
  EXPECT_EQ(FakeWindowLogForTest(), std::vector<std::string>{"Calc foreground"});
}

TEST_F(TaskBar, SystemMenuCommandsGoToTheTaskWindowAndADismissedMenuLeavesNothingBehind) {
  HWND w = Add("Mail", 1000);
  Add("News", 1001);
  Tick();
  struct Case {
    WPARAM Command;
    std::vector<std::string> Log;
  } cases[] = {
      {SC_CLOSE, {"Mail foreground", "Mail syscommand 61536"}},
      {SC_MINIMIZE, {"Mail syscommand 61472"}},  // without bringing it forward
      {SC_MAXIMIZE, {"Mail foreground", "Mail syscommand 61488"}},
  };
  for (const Case& c : cases) {
    ClearFakeWindowLogForTest();
    HMENU shown = 0;
    // Plays the user: it notes which menu was opened and returns the command picked from it. It
    // refers to locals of the loop body, so each round sets a new one.
    SetPopupMenuResponderForTest([&](HMENU M, UINT, const RECT&) {
      shown = M;
      return static_cast<UINT>(c.Command);
    });
    ShowItemMenu(Item("Mail"));
    PumpMessages();
    EXPECT_EQ(shown, GetSystemMenu(w, FALSE));
    // The logged numbers are the SC_ values in decimal, such as 0xF060 = 61536 for SC_CLOSE.
    // Closing and maximising activate the window first; minimising does not.
    EXPECT_EQ(FakeWindowLogForTest(), c.Log) << c.Command;
    // The remembered window must be cleared after each use, or a later command could be taken for
    // this window's system menu.
    EXPECT_EQ(Bar->SystemMenuWindow, 0u);
  }
  // Dismissed: the next click on another item is that item's click.
  SetPopupMenuResponderForTest([](HMENU, UINT, const RECT&) { return 0u; });
  ShowItemMenu(Item("Mail"));
  ClearFakeWindowLogForTest();
  Bar->Click(Item("News")->Command);
  PumpMessages();
  EXPECT_EQ(FakeWindowLogForTest(), std::vector<std::string>{"News foreground"});
}

TEST_F(TaskBar, TheSystemMenuIsGreyedByTheWindowsState) {
  HWND w = Add("Viewer", 1100);
  Tick();
  UINT greyed = 0;
  auto state = [&](WPARAM Command) { return GetMenuState(GetSystemMenu(w, FALSE), Command, MF_BYCOMMAND) & MF_GRAYED; };
  std::vector<WPARAM> shownGreyed;
  // The states are read while the menu is open, as the user would see them. Returning 0 dismisses
  // it, so the window's state changes only through the ShowWindow calls below.
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) {
    shownGreyed.clear();
    for (WPARAM c : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
      if (state(c)) shownGreyed.push_back(c);
    return 0u;
  });
  ShowWindow(w, SW_MINIMIZE);
  ShowItemMenu(Item("Viewer"));
  // A minimised window can be restored, maximised or closed. Once maximised, it can be minimised
  // again but not maximised, and moving and sizing stay greyed.
  EXPECT_EQ(shownGreyed, (std::vector<WPARAM>{SC_MOVE, SC_SIZE, SC_MINIMIZE}));
  ShowWindow(w, SW_SHOWMAXIMIZED);
  ShowItemMenu(Item("Viewer"));
  EXPECT_EQ(shownGreyed, (std::vector<WPARAM>{SC_MOVE, SC_SIZE, SC_MAXIMIZE}));
  (void)greyed;
}

TEST_F(TaskBar, ShutdownStaysFirstAndOpensTheShutDownMenuNeverThePowerOff) {
  // The exclamation marks and the missing icon would put this item ahead of Shutdown by caption,
  // so only the bitmap on Shutdown can keep it first.
  Add("!!! first by caption", 1200, 0);
  Tick();
  ASSERT_EQ(Items().front(), "Shutdown");
  EXPECT_NE(Bar->ShutdownItem->Bitmap(), nullptr);
  // The menu's own items are another part's; an item of ours shows where it opens.
  TPopupMenuEx* menu = fmPopups->ppShutDown;
  auto* probe = new TMenuItem(menu);
  probe->SetCaption("Probe");
  menu->Items()->Add(probe);
  int opened = 0;
  // The menu belongs to fmPopups, not to this test, so its handler is kept here and put back at
  // the end; the replacement refers to a local counter.
  TNotifyEvent before = menu->OnPopup;
  menu->OnPopup = [&](TObject*) { ++opened; };
  bool highlighted = false;
  HMENU shown = 0;
  SetPopupMenuResponderForTest([&](HMENU M, UINT, const RECT&) {
    shown = M;
    // Read while the menu is open, since the highlight must be gone again by the time Click
    // returns.
    highlighted = Bar->ShutdownItem->Highlighted();
    return 0u;
  });
  EXPECT_TRUE(Bar->Click(Bar->ShutdownItem->Command));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(shown, menu->Handle());
  EXPECT_TRUE(highlighted);
  EXPECT_FALSE(Bar->ShutdownItem->Highlighted());
  // The right click opens it too, below the item.
  ShowItemMenu(Bar->ShutdownItem);
  EXPECT_EQ(opened, 2);
  EXPECT_GE(LastPopupMenuRectForTest().top, PrimaryWindow->Top() + CaptionHeightOf(PrimaryWindow->BorderStyle()) +
                                                Bar->ShutdownItem->Bitmap()->Height());
  menu->OnPopup = before;
  delete probe;
}

TEST_F(TaskBar, NothingIsRefreshedWhileTheWindowIsHiddenAndTheTimerRests) {
  ASSERT_TRUE(Bar->Timer->Enabled());
  PrimaryWindow->Hide();
  EXPECT_FALSE(Bar->Timer->Enabled());
  Add("Later", 1300);
  // Ticked by hand although the timer is off: the refresh itself must also do nothing while the
  // window is hidden.
  Tick();
  EXPECT_EQ(Items(), std::vector<std::string>{"Shutdown"});
  PrimaryWindow->Show();
  EXPECT_TRUE(Bar->Timer->Enabled());
  Tick();
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Later"}));
  // The application minimised: no refresh either.
  Add("Even later", 1301);
  Application->Minimize();
  Tick();
  Application->Restore();
  // Restoring alone does not rebuild the list, so the window added meanwhile is still without an
  // item until another tick.
  EXPECT_EQ(Item("Even later"), nullptr);
}

TEST_F(TaskBar, TheWindowKeepsItsClientAreaAndTheBarFollowsTheFont) {
  int client = PrimaryWindow->ClientHeight();
  Add("Alpha", 1500);
  Add("Beta", 1501);
  Tick();
  // The bar needs room of its own, so the window has to grow around its client area instead of
  // giving part of it up.
  EXPECT_EQ(PrimaryWindow->ClientHeight(), client);
  TFont big;
  big.Assign(PrimaryWindow->Font());
  // A negative height asks for the character height in pixels, without the internal leading.
  big.SetHeight(-24);
  PrimaryWindow->SetFont(&big);
  EXPECT_GE(Bar->ItemHeight, 28);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Shutdown", "Alpha", "Beta"}));
  client = PrimaryWindow->ClientHeight();
  // The window has no task bar from here on, so the checks go through PrimaryWindow and leave the
  // fixture's Bar alone.
  PrimaryWindow->SetShowTaskMenu(false);
  EXPECT_EQ(PrimaryWindow->TaskMenuBar, nullptr);
  EXPECT_EQ(GetMenu(PrimaryWindow->Handle()), 0u);
  EXPECT_EQ(PrimaryWindow->ClientHeight(), client);
}

TEST_F(TaskBar, MovesSmallWindowsOutFromUnderAMaximisedWindowsButtons) {
  TFakeWindow small;
  small.ClassName = "Other";
  small.Caption = "Small";
  small.ProcessId = 1600;
  small.SmallIcon = 16;
  small.Rect = RECT{10, 10, 110, 60};
  AddFakeWindowForTest(small);
  // Maximised, the launch window covers the small one, whose rectangle lies near the top left
  // corner.
  PrimaryWindow->SetWindowState(wsMaximized);
  ClearFakeWindowLogForTest();
  Tick();
  std::vector<std::string> log = FakeWindowLogForTest();
  ASSERT_FALSE(log.empty());
  // Searching from position 0 makes this a test for the beginning of the line: the last logged
  // action must be a move of Small. Where it lands is not checked.
  EXPECT_EQ(log.back().rfind("Small pos ", 0), 0u) << log.back();
}

TEST(ShortenTaskCaption, Table) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"Letter.txt - Notepad", "Notepad - Letter.txt "},
      {"C:\\Work\\Old\\Notes\\Plan.doc", "C:\\ ...\\Notes\\Plan.doc"},
      {"C:\\Work\\Plan.doc", "C:\\Work\\Plan.doc"},  // two backslashes only
      {"Notepad - Letter", "Notepad - Letter"},        // no dot
      {"Mail - v2.0", "Mail - v2.0"},                  // the dot after the dash
      {"xterm", "xterm"},
      {"", ""},
  };
  // Two rules show in the table: a title with a dot before the dash has its parts swapped, and a
  // path with more than two backslashes keeps its drive, last folder and file name.
  for (auto& c : cases) EXPECT_EQ(ShortenTaskCaption(c.In), c.Out) << c.In;
  // Long parts are cut at 260 bytes, never inside a character.
  std::string longName(259, 'x');
  // The part after the dash starts with 259 single bytes, and the next character takes two. A cut
  // at exactly 260 would split it, so the whole character is dropped and 259 bytes remain.
  std::string s = ShortenTaskCaption("a.b - " + longName + "\xC3\xA9" + "tail");
  EXPECT_EQ(s, longName + " - a.b ");
}

}  // namespace
