// A launch window from the keyboard: the arrows move the hot button (with
// the pointer), Enter and the buttons' hot keys launch, Escape hides, the
// clipboard keys and the Alt+letter commands.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "AlarmClock.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellDialogs.h"
#include "TestSupport.h"
#include "UniversalDialog.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

class LaunchKeys : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_launchkeys";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\LaunchKeysTest";
    TRegistry raw;
    raw.DeleteKey("\\LaunchKeysTest");
    CreateOptions();
    Options->data.LW_Granularity = 4;
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    W = PrimaryWindow;
    delete W->Clock;  // the keys walk the buttons only
    W->SetBounds(100, 100, 400, 120);
    W->AutoArrange = false;
    Dir = MakeTempDir("targets");
    WinDir = LinuxToWin(Dir);
    Out = MakeTempDir("fake");
    setenv("FAKE_OUT", Out.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("FAKE_OUT");
    SetMessageBoxResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    // The clipboard's status window belongs to this application.
    if (PasteFiles) PasteFiles->HideStatus(nullptr);
    testsupport::EndLauncherInProcess();
  }
  TLaunchButton* Button(const std::string& Command, int Left, int Top = 0) {
    W->NewButtonPos = Point(Left, Top);
    TLaunchButton* b = NewButton(W);
    b->SetCommand(Command);
    b->SetBounds(Left, Top, 40, 36);
    b->Show();
    return b;
  }
  // A button whose target is a fake program that notes its runs.
  TLaunchButton* ProgramButton(const std::string& Name, int Left) {
    MakeFakeProgram(Dir + "/" + Name);
    return Button(WinDir + "\\" + Name, Left);
  }
  void Key(WORD K, TShiftState Shift = 0) { W->LaunchWindowKeyDown(W, K, Shift); }
  size_t Runs(size_t Expect) {
    return FakeRuns(Out, Expect, Expect ? 5000 : 300).size();
  }

  TLaunchWindow* W = nullptr;
  std::string Dir, WinDir, Out;
  std::vector<std::string> Boxes;
};

// In one row, Right on the last button wraps to the first and Left on the
// first to the last; the pointer follows the hot button.
TEST_F(LaunchKeys, ArrowsMoveTheHotButtonWithWrapAround) {
  TLaunchButton* a = Button("C:\\", 0);
  TLaunchButton* b = Button("C:\\", 60);
  TLaunchButton* c = Button("C:\\", 120);
  struct Row {
    TLaunchButton* From;
    WORD Key;
    TLaunchButton* To;
  } rows[] = {{a, VK_RIGHT, b}, {b, VK_RIGHT, c}, {c, VK_RIGHT, a}, {a, VK_LEFT, c}, {c, VK_LEFT, b},
              {b, VK_UP, b},    {b, VK_DOWN, b}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.From->Left() << " key " << r.Key);
    r.From->SetHot(true);
    Key(r.Key);
    EXPECT_EQ(HotButton, r.To);
    POINT p;
    GetCursorPos(&p);
    TPoint o = r.To->ClientOrigin();
    EXPECT_EQ(p.x, o.x + r.To->Width() / 2);
    EXPECT_EQ(p.y, o.y + r.To->Height() - 2);
  }
  // Without a hot button an arrow finds the first one.
  HotButton->SetHot(false);
  Key(VK_RIGHT);
  EXPECT_NE(HotButton, nullptr);
}

TEST_F(LaunchKeys, EnterAndHotKeysLaunch) {
  TLaunchButton* a = ProgramButton("one", 0);
  TLaunchButton* b = ProgramButton("two", 60);
  b->HotKey = ShortCut('X', ssCtrl);
  TLaunchButton* c = ProgramButton("three", 120);
  c->HotKey = ShortCut((VK_F1 + 4), 0);
  a->SetHot(true);
  Key(VK_RETURN);
  std::vector<FakeRun> runs = FakeRuns(Out, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "one");
  a->SetHot(false);

  struct Row {
    WORD Key;
    TShiftState Shift;
    bool OnHotKey;
    const char* Launched;
  } rows[] = {{'X', ssCtrl, true, "two"},         {(VK_F1 + 4), 0, true, "three"}, {'X', ssCtrl | ssAlt, true, ""},
              {'X', ssCtrl, false, ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Key << " " << r.Shift << " " << r.OnHotKey);
    std::filesystem::remove_all(Out);
    std::filesystem::create_directories(Out);
    b->LaunchOnHotKey = c->LaunchOnHotKey = r.OnHotKey;
    Key(r.Key, r.Shift);
    runs = FakeRuns(Out, *r.Launched ? 1 : 0, *r.Launched ? 5000 : 300);
    if (*r.Launched) {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0].Program, r.Launched);
    } else {
      EXPECT_TRUE(runs.empty());
    }
  }
}

TEST_F(LaunchKeys, EscapeHidesOnlyWhenAsked) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    ShowLaunchWindow(W);
    ASSERT_TRUE(W->Visible());
    W->HideOnEscape = hide;
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return W->Visible() != hide; }, 3000));
  }
}

TEST_F(LaunchKeys, PasteOnADocumentBeeps) {
  WriteFile(Dir + "/Notes.txt", "x");
  TLaunchButton* doc = Button(WinDir + "\\Notes.txt", 0);
  doc->SetHot(true);
  int before = MessageBeepCountForTest();
  Key('V', ssCtrl);
  EXPECT_EQ(MessageBeepCountForTest(), before + 1);
  Key(VK_INSERT, ssShift);
  EXPECT_EQ(MessageBeepCountForTest(), before + 2);
  // A folder takes a paste: no beep.
  TLaunchButton* folder = Button(WinDir, 60);
  folder->SetHot(true);
  Key('V', ssCtrl);
  EXPECT_EQ(MessageBeepCountForTest(), before + 2);
}

// Alt+letters: the window's commands; other characters go on to the
// default handling, F and S without a task menu bar go nowhere.
TEST_F(LaunchKeys, AltLetters) {
  TLaunchButton* a = Button("C:\\", 0);
  TLaunchButton* b = Button("C:\\", 200);
  std::vector<char> passed;
  W->OnKeyPress = [&](TObject*, char& C) { passed.push_back(C); };
  auto sys = [&](char C) { W->Perform(WM_SYSCHAR, static_cast<unsigned char>(C), 1 << 29); };
  sys('z');
  EXPECT_EQ(W->Controls(W->ControlCount() - 1), a);
  sys('Z');
  EXPECT_EQ(W->Controls(W->ControlCount() - 1), b);
  sys('e');
  EXPECT_TRUE(IsAligned(W));
  W->SetBounds(100, 100, 400, 300);
  sys('w');
  EXPECT_TRUE(IsShrinkWrapped(W));
  W->AutoArrange = true;
  sys('a');
  EXPECT_LT(b->Left(), 200);
  EXPECT_TRUE(passed.empty());
  // F and S open the task menu bar's shut-down menu.
  ASSERT_NE(W->TaskMenuBar, nullptr);
  int menus = 0;
  SetPopupMenuResponderForTest([&](HMENU M, UINT, const RECT&) {
    if (M == fmPopups->ppShutDown->Handle()) ++menus;
    return 0u;
  });
  for (char c : {'q', '1', 'f', 's'}) sys(c);
  EXPECT_EQ(passed, (std::vector<char>{'q', '1'}));
  EXPECT_EQ(menus, 2);
}

// With a file menu that has the keyboard, the keys go to it first: the arrows
// move its hot line, not the window's hot button; Escape closes it. Down on a
// button whose menu hangs below it gives that menu the keyboard.
TEST_F(LaunchKeys, KeysReachAnOpenFileMenuFirst) {
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) WriteFile(Dir + "/" + f, "x");
  TLaunchButton* folder = Button(WinDir, 0);
  TLaunchButton* other = Button("C:\\", 60);
  W->HideOnEscape = true;
  // A window just high enough for its row: the menu hangs right below the button.
  W->SetBounds(100, 100, 400, 80);
  ShowLaunchWindow(W);
  folder->SetHot(true);
  folder->ShowFileMenu(false);
  ASSERT_NE(folder->FileMenuOwner, nullptr);
  TFileMenu* m = folder->FileMenuOwner->FileMenu;
  auto hot = [&] { return m->HotItem ? m->HotItem->Name + m->HotItem->Extension : std::string("<none>"); };
  CurrentFileMenu = nullptr;
  // Down from the button moves into its menu.
  Key(VK_DOWN);
  EXPECT_EQ(CurrentFileMenu, m);
  EXPECT_EQ(HotButton, folder);
  m->SetHotItem(m->Items->First);
  ASSERT_EQ(hot(), "a.txt");
  struct Row {
    WORD Key;
    const char* Hot;
  } rows[] = {{VK_DOWN, "b.txt"}, {VK_DOWN, "c.txt"}, {VK_UP, "b.txt"}, {VK_RIGHT, "b.txt"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Key);
    Key(r.Key);
    EXPECT_EQ(hot(), r.Hot);
    EXPECT_EQ(HotButton, folder);
  }
  EXPECT_NE(HotButton, other);
  // Escape closes the menu; the window stays.
  Key(VK_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return folder->FileMenuOwner == nullptr; }, 3000));
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(CurrentFileMenu, nullptr);
  // Now the arrows move the hot button again.
  folder->SetHot(true);
  Key(VK_RIGHT);
  EXPECT_EQ(HotButton, other);
}

// Escape while the window has the keyboard: with one file menu open it closes
// that menu, with two it does nothing, with none it hides the window when the
// window hides on Escape.
TEST_F(LaunchKeys, EscapeWithOpenFileMenus) {
  WriteFile(Dir + "/a.txt", "x");
  std::filesystem::create_directories(Dir + "/sub");
  WriteFile(Dir + "/sub/b.txt", "x");
  TLaunchButton* one = Button(WinDir, 0);
  TLaunchButton* two = Button(WinDir + "\\sub", 60);
  W->HideOnEscape = true;
  struct Row {
    int Open;
    bool OneStays, TwoStays, Visible;
  } rows[] = {{2, true, true, true}, {1, false, false, true}, {0, false, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Open);
    ShowLaunchWindow(W);
    if (r.Open >= 1) one->ShowFileMenu(false);
    if (r.Open >= 2) two->ShowFileMenu(false);
    ASSERT_EQ(W->CountOpenFileMenus(), r.Open);
    CurrentFileMenu = nullptr;
    Key(VK_ESCAPE);
    Application->ProcessMessages();
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(one->FileMenuOwner != nullptr, r.OneStays);
    EXPECT_EQ(two->FileMenuOwner != nullptr, r.TwoStays);
    EXPECT_EQ(W->Visible(), r.Visible);
    for (TLaunchButton* b : {one, two})
      if (b->FileMenuOwner) b->FileMenuOwner->CloseMenu();
    WaitFor([&] { return W->CountOpenFileMenus() == 0; }, 2000);
  }
}

// P opens the properties sheet of the hot button's target; without a hot
// button nothing opens.
TEST_F(LaunchKeys, PShowsTheHotButtonsProperties) {
  WriteFile(Dir + "/doc.txt", "x");
  std::filesystem::create_directories(Dir + "/Folder");
  TLaunchButton* doc = Button(WinDir + "\\doc.txt", 0);
  TLaunchButton* folder = Button(WinDir + "\\Folder", 60);
  std::vector<std::string> sheets;
  TPropertySheetResponder responder = [&](const TPropertySheet& Sheet, TPropertySheet&) {
    sheets.push_back(Sheet.Title);
    return false;
  };
  SetPropertySheetResponderForTest(&responder);
  struct Row {
    TLaunchButton* Hot;
    const char* Sheet;  // "" none
  } rows[] = {{nullptr, ""}, {doc, "doc.txt Properties"}, {folder, "Folder Properties"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Sheet);
    sheets.clear();
    if (r.Hot) r.Hot->SetHot(true);
    else if (HotButton) HotButton->SetHot(false);
    Key('P');
    Application->ProcessMessages();
    EXPECT_EQ(sheets, *r.Sheet ? std::vector<std::string>{r.Sheet} : std::vector<std::string>{});
  }
  SetPropertySheetResponderForTest(nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// Ctrl+S shows what the file clipboard holds for a folder button and beeps on
// a document; Ctrl+V pastes into the folder.
TEST_F(LaunchKeys, CtrlSShowsTheClipboardAndCtrlVPastes) {
  std::filesystem::create_directories(Dir + "/from");
  std::filesystem::create_directories(Dir + "/into");
  WriteFile(Dir + "/from/one.txt", "x");
  WriteFile(Dir + "/Notes.txt", "x");
  TLaunchButton* folder = Button(WinDir + "\\into", 0);
  TLaunchButton* doc = Button(WinDir + "\\Notes.txt", 60);
  ASSERT_NE(PasteFiles, nullptr);
  PasteFiles->SetFiles(WinDir + "\\from\\one.txt", TPasteMode::pmCopy);
  doc->SetHot(true);
  int beeps = MessageBeepCountForTest();
  Key('S', ssCtrl);
  EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
  EXPECT_TRUE(PasteFiles->InfoWindow == nullptr || !PasteFiles->InfoWindow->Visible());
  folder->SetHot(true);
  Key('S', ssCtrl);
  EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
  ASSERT_NE(PasteFiles->InfoWindow, nullptr);
  EXPECT_TRUE(PasteFiles->InfoWindow->Visible());
  EXPECT_EQ(PasteFiles->InfoWindow->Caption(),
            "COPY STATUS :\r\"one.txt\" may be copied from :-\r" + WinDir + "\\from");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/into/one.txt"));
  Key('V', ssCtrl);
  EXPECT_TRUE(std::filesystem::exists(Dir + "/into/one.txt"));
  EXPECT_TRUE(std::filesystem::exists(Dir + "/from/one.txt"));
}

// Typed through the window system: the modifiers come with the keys.
TEST_F(LaunchKeys, KeysThroughTheWindowSystem) {
  TLaunchButton* a = ProgramButton("one", 0);
  TLaunchButton* b = ProgramButton("two", 60);
  b->HotKey = ShortCut('X', ssCtrl);
  ShowLaunchWindow(W);
  W->Widget()->activateWindow();
  W->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return W->Widget()->isActiveWindow(); }, 2000));
  QWindow* window = W->Widget()->windowHandle();
  a->SetHot(true);
  QTest::keyClick(window, Qt::Key_Right);
  EXPECT_EQ(HotButton, b);
  QTest::keyClick(window, Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(W->Controls(W->ControlCount() - 1), a);
  b->SetHot(false);
  QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
  std::vector<FakeRun> runs = FakeRuns(Out, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "two");
}

// Insert and Apps open the hot button's menu; with Ctrl, or without a hot
// button, the window's menu, with the pointer moved into the caption bar
// (kept where it is across, or brought in from outside).
TEST_F(LaunchKeys, InsertAndAppsOpenTheButtonsOrTheWindowsMenu) {
  TLaunchButton* a = Button("C:\\", 0);
  ShowLaunchWindow(W);
  HMENU shown = 0;
  TLaunchButton* forButton = nullptr;
  SetPopupMenuResponderForTest([&](HMENU Menu, UINT, const RECT&) {
    shown = Menu;
    forButton = CurrentButton;
    return 0u;
  });
  const int frame = BorderWidthOf(W->BorderStyle());
  const int captionY = W->Top() + frame + CaptionHeightOf(W->BorderStyle());
  const int inside = W->Left() + 150, outside = W->Left() - 40;
  struct Row {
    const char* What;
    bool Hot;
    WORD Key;
    TShiftState Shift;
    int FromX;
    TPopupMenuEx* Menu;
    int ToX;  // -1: the pointer is not moved to the caption
  } rows[] = {
      {"Insert", true, VK_INSERT, 0, inside, ppLaunchButton, -1},
      {"Apps", true, VK_APPS, 0, inside, ppLaunchButton, -1},
      {"Ctrl+Insert", true, VK_INSERT, ssCtrl, inside, ppLaunchWindow, inside},
      {"Ctrl+Apps", true, VK_APPS, ssCtrl, inside, ppLaunchWindow, inside},
      {"Ctrl+Apps from outside", true, VK_APPS, ssCtrl, outside, ppLaunchWindow, W->Left() + frame},
      {"Insert without a hot button", false, VK_INSERT, 0, inside, ppLaunchWindow, inside},
      {"Apps without a hot button", false, VK_APPS, 0, outside, ppLaunchWindow, W->Left() + frame},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    shown = 0;
    forButton = nullptr;
    if (r.Hot) a->SetHot(true);
    else if (HotButton) HotButton->SetHot(false);
    SetCursorPos(r.FromX, W->Top() + 60);
    Key(r.Key, r.Shift);
    Application->ProcessMessages();
    EXPECT_EQ(shown, r.Menu->Handle());
    if (r.Menu == ppLaunchButton) {
      EXPECT_EQ(forButton, a);
    }
    POINT p{};
    GetCursorPos(&p);
    if (r.ToX >= 0) {
      EXPECT_EQ(p.x, r.ToX);
      EXPECT_EQ(p.y, captionY);
    } else {
      EXPECT_NE(p.y, captionY);
    }
  }
  // "New Launch Button" is offered to a window that arranges itself only.
  for (bool arranges : {false, true}) {
    W->AutoArrange = arranges;
    Key(VK_APPS, ssCtrl);
    Application->ProcessMessages();
    auto* item = dynamic_cast<TMenuItem*>(fmPopups->FindComponent("mnNewLaunchButton"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Enabled(), arranges);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// Space opens the settings dialog at the hot button's page, or at the
// window's without a hot button; Ctrl+Space always at the window's.
TEST_F(LaunchKeys, SpaceOpensTheButtonsOrTheWindowsSettings) {
  TLaunchButton* a = Button("C:\\", 0);
  ShowLaunchWindow(W);
  struct Row {
    const char* What;
    bool Hot;
    WORD Key;
    TShiftState Shift;
    TDialogPage Page;
  } rows[] = {
      {"Space on the hot button", true, VK_SPACE, 0, dpLaunchButton},
      {"Space without a hot button", false, VK_SPACE, 0, dpLaunchWindow},
      {"Ctrl+Space on the hot button", true, VK_SPACE, ssCtrl, dpLaunchWindow},
      {"Ctrl+Space without a hot button", false, VK_SPACE, ssCtrl, dpLaunchWindow},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    if (r.Hot) a->SetHot(true);
    else if (HotButton) HotButton->SetHot(false);
    bool opened = false, atPage = false;
    TLaunchButton* current = nullptr;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TUniversalDialog* d = ActiveUniversalDialog();
      if (!d || !d->Visible()) return;
      timer.stop();
      opened = true;
      atPage = d->PageControl->ActivePage() != nullptr && d->PageControl->ActivePage() == d->SheetOf(r.Page);
      current = CurrentButton;
      d->btCancel->Click();
    });
    timer.start();
    Key(r.Key, r.Shift);
    timer.stop();
    Application->ProcessMessages();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(atPage);
    EXPECT_EQ(current, r.Page == dpLaunchButton ? a : nullptr);
    EXPECT_EQ(ActiveUniversalDialog(), nullptr);
    EXPECT_EQ(CurrentButton, nullptr);
    EXPECT_FALSE(a->Selected());
  }
}

}  // namespace
