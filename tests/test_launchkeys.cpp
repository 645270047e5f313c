// A launch window from the keyboard: the arrows move the hot button (with
// the pointer), Enter and the buttons' hot keys launch, Escape hides, the
// clipboard keys and the Alt+letter commands.
#include <gtest/gtest.h>

#include <QWindow>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "AlarmClock.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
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
    Application->CreateForm(fmPopups);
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
    DoneApplication();
    DoneLibrary();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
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
  for (char c : {'q', '1', 'f', 's'}) sys(c);
  EXPECT_EQ(passed, (std::vector<char>{'q', '1'}));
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

}  // namespace
