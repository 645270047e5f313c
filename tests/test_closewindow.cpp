// Closing launch windows: the close question and what each answer writes, the
// primary window ending the program and another window going, the answer to
// the end of the session, the save on the way out, minimise, maximise and
// restore; and the settings dialog and the shut-down menu as the windows see them.
#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LauncherFixture.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TaskMainMenu.h"
#include "TestSupport.h"
#include "UniversalDialog.h"
#include "WinUser.h"
#include "_Popups.h"

namespace fs = std::filesystem;
using testsupport::WaitFor;

namespace {

const std::string Base = "\\CloseWindowTest";
const char* const AskClosePrimary = "Do you wish to close the Lumorra ?";
const char* const AskCloseOther = "Do you wish to close the Launch Window ?";
const char* const AskSavePrimary = "Do you wish to save settings before closing the Lumorra ?";
const char* const AskSaveOther = "Do you wish to save settings before closing the Launch Window ?";

bool ValueStored(const std::string& Key, const std::string& Name) {
  TRegistry raw;
  return raw.OpenKey(Base + Key, false) && raw.ValueExists(Name);
}

bool KeyStored(const std::string& Key) {
  TRegistry raw;
  return raw.KeyExists(Base + Key);
}

class CloseWindow : public ::testing::Test {
protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  void Start() {
    static int argc = 1;
    static char name[] = "test_closewindow";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    ResetShortcutsDirForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    raw.DeleteKey(Base);
    CreateOptions();
    fs::remove_all(ShortcutsFolder());
    Boxes.clear();
    Answers.clear();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      if (Answers.empty()) return IDCANCEL;
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    Other = NewLaunchWindow();
    ASSERT_EQ(Other->Name(), "Window1");
    Started = true;
  }
  void Stop() {
    if (!Started) return;
    Started = false;
    SetPopupMenuResponderForTest(nullptr);
    DoneApplication();
    DoneLibrary();
    SetMessageBoxResponderForTest(nullptr);
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    FatalErrorFlag = false;
    ResetRegistryLocationForTest();
    ResetShortcutsDirForTest();
  }
  int Index(const std::string& Name) { return LaunchWindows ? LaunchWindows->IndexOf(Name) : -1; }
  bool Open(const std::string& Name) { return Index(Name) >= 0 && LaunchWindows->Objects(Index(Name)) != nullptr; }
  std::string ShortcutsFolder() {
    std::string desktop;
    SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, desktop);
    return WinToLinux(desktop + "\\QRB Shortcuts");
  }

  bool Started = false;
  TLaunchWindow* Other = nullptr;
  std::vector<std::string> Boxes;
  std::deque<int> Answers;
};

// Every combination of the two options, the window and the answer: the
// question asked, whether the window may close, and what was written.
TEST_F(CloseWindow, TheQuestionAndWhatEachAnswerWrites) {
  struct Row {
    bool Warn, Save, Primary;
    int Answer;
    const char* Box;  // nullptr: no question
    bool Closes, OptionsWritten, PrimaryWritten, OtherWritten;
  };
  const Row rows[] = {
      {false, true, true, 0, nullptr, true, false, false, false},
      {false, true, false, 0, nullptr, true, false, false, false},
      {false, false, true, 0, nullptr, true, false, false, false},
      {false, false, false, 0, nullptr, true, false, false, false},
      {true, true, true, IDYES, AskClosePrimary, true, false, false, false},
      {true, true, true, IDNO, AskClosePrimary, false, false, false, false},
      {true, true, false, IDYES, AskCloseOther, true, false, false, false},
      {true, true, false, IDNO, AskCloseOther, false, false, false, false},
      {true, false, true, IDYES, AskSavePrimary, true, true, true, true},
      {true, false, true, IDNO, AskSavePrimary, true, false, false, false},
      {true, false, true, IDCANCEL, AskSavePrimary, false, false, false, false},
      {true, false, false, IDYES, AskSaveOther, true, false, false, true},
      {true, false, false, IDNO, AskSaveOther, true, false, false, false},
      {true, false, false, IDCANCEL, AskSaveOther, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("warn ") + (r.Warn ? "on" : "off") + ", save " + (r.Save ? "on" : "off") +
                 (r.Primary ? ", primary" : ", other") + ", answer " + std::to_string(r.Answer));
    Stop();
    Start();
    Options->data.WarnBeforeClosing = r.Warn;
    Options->data.SaveSettings = r.Save;
    ASSERT_FALSE(ValueStored("\\Options", "LW_Granularity"));
    ASSERT_FALSE(ValueStored("\\Windows\\Primary", "Left"));
    ASSERT_FALSE(ValueStored("\\Windows\\Window1", "Left"));
    if (r.Answer) Answers = {r.Answer};
    EXPECT_EQ(ConfirmClose(r.Primary ? PrimaryWindow : Other), r.Closes);
    if (r.Box) {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0], r.Box);
    } else {
      EXPECT_TRUE(Boxes.empty());
    }
    EXPECT_EQ(ValueStored("\\Options", "LW_Granularity"), r.OptionsWritten);
    EXPECT_EQ(ValueStored("\\Windows\\Primary", "Left"), r.PrimaryWritten);
    EXPECT_EQ(ValueStored("\\Windows\\Window1", "Left"), r.OtherWritten);
    // Nothing else was asked or done meanwhile: both windows are still open.
    EXPECT_TRUE(Open("Primary"));
    EXPECT_TRUE(Open("Window1"));
  }
}

// The close box of the primary window without the question ends the program,
// offering the unused shortcut copies first while SaveSettings is on; the
// window itself stays until the program's end frees it.
TEST_F(CloseWindow, ThePrimaryWindowEndsTheProgramAfterOfferingTheUnusedShortcuts) {
  struct Row {
    bool Save;
    bool Offered;
  };
  for (const Row& r : {Row{true, true}, Row{false, false}}) {
    SCOPED_TRACE(r.Save ? "save on" : "save off");
    Stop();
    Start();
    Options->data.WarnBeforeClosing = false;
    Options->data.SaveSettings = r.Save;
    fs::create_directories(ShortcutsFolder());
    testsupport::WriteFile(ShortcutsFolder() + "/Unused.lnk", "link");
    ShowLaunchWindow(PrimaryWindow);
    // Yes to the offer, then to the shell's question about the Recycle Bin.
    Answers = {IDYES, IDYES};
    PrimaryWindow->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(Application->Terminated());
    ASSERT_FALSE(Boxes.empty() && r.Offered);
    if (r.Offered) EXPECT_EQ(Boxes[0].rfind("Would you like to delete unused shortcuts", 0), 0u) << Boxes[0];
    else EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    EXPECT_EQ(fs::exists(ShortcutsFolder() + "/Unused.lnk"), !r.Offered);
    Application->ProcessMessages();
    ASSERT_NE(PrimaryWindow, nullptr);
    EXPECT_TRUE(PrimaryWindow->Visible());
  }
}

// Another window goes once the message it was closed in is over, and the
// primary window comes forward; the program runs on.
TEST_F(CloseWindow, AnotherWindowGoesAndThePrimaryComesForward) {
  Options->data.SaveSettings = false;
  ASSERT_TRUE(Other->Visible());
  ASSERT_FALSE(PrimaryWindow->Visible());  // one visible window at a time
  // Cancel keeps it and writes nothing.
  Answers = {IDCANCEL};
  Other->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(Open("Window1"));
  EXPECT_TRUE(Other->Visible());
  EXPECT_FALSE(ValueStored("\\Windows\\Window1", "Left"));
  // No: it goes, without being written, and stays listed.
  Answers = {IDNO};
  Other->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(Open("Window1"));  // not before the message is over
  ASSERT_TRUE(WaitFor([&] { return !Open("Window1"); }));
  EXPECT_EQ(Boxes, (std::vector<std::string>{AskSaveOther, AskSaveOther}));
  EXPECT_GE(Index("Window1"), 0);
  EXPECT_TRUE(KeyStored("\\Windows\\Window1"));
  EXPECT_FALSE(ValueStored("\\Windows\\Window1", "Left"));
  EXPECT_TRUE(PrimaryWindow->Visible());
  EXPECT_EQ(CurrentWindow, PrimaryWindow);
  EXPECT_FALSE(Application->Terminated());
}

// The launch window's menu item asks the same question and closes the same way.
TEST_F(CloseWindow, TheMenusCloseItemAsksAndCloses) {
  Options->data.SaveSettings = true;
  CurrentWindow = Other;
  auto* item = static_cast<TMenuItem*>(fmPopups->FindComponent("mnClose"));
  ASSERT_NE(item, nullptr);
  Answers = {IDNO};
  item->Click();
  Application->ProcessMessages();
  EXPECT_TRUE(Open("Window1"));
  Answers = {IDYES};
  CurrentWindow = Other;
  item->Click();
  EXPECT_TRUE(WaitFor([&] { return !Open("Window1"); }));
  EXPECT_EQ(Boxes, (std::vector<std::string>{AskCloseOther, AskCloseOther}));
  EXPECT_FALSE(Application->Terminated());
}

// A session manager's request: with SaveSettings on nobody asks; with it off
// the primary window asks once, although the main form and every window
// hear of the request, and Cancel refuses it.
TEST_F(CloseWindow, TheEndOfTheSessionAsksOnlyThePrimaryWindowsQuestionOnce) {
  EXPECT_TRUE(SimulateSessionQueryForTest());
  EXPECT_TRUE(Boxes.empty());

  Options->data.SaveSettings = false;
  Answers = {IDCANCEL};
  EXPECT_FALSE(SimulateSessionQueryForTest());
  EXPECT_EQ(Boxes, (std::vector<std::string>{AskSavePrimary}));
  EXPECT_FALSE(ValueStored("\\Options", "LW_Granularity"));
  EXPECT_EQ(Other->Perform(WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(Boxes.size(), 1u);

  // The next request asks again; Yes writes everything, once.
  Application->ProcessMessages();
  Boxes.clear();
  Answers = {IDYES};
  EXPECT_TRUE(SimulateSessionQueryForTest());
  EXPECT_EQ(Boxes, (std::vector<std::string>{AskSavePrimary}));
  EXPECT_TRUE(ValueStored("\\Options", "LW_Granularity"));
  EXPECT_TRUE(ValueStored("\\Windows\\Window1", "Left"));
  // Nothing closed: the session's end comes by its own message.
  EXPECT_TRUE(Open("Primary"));
  EXPECT_TRUE(Open("Window1"));

  // Without the question at all the answer is yes.
  Application->ProcessMessages();
  Boxes.clear();
  Options->data.WarnBeforeClosing = false;
  EXPECT_TRUE(SimulateSessionQueryForTest());
  EXPECT_TRUE(Boxes.empty());
}

// What a window writes when it goes: at the program's end each window makes
// its key, with its values only while SaveSettings is on; a deleted window
// and every window after a fatal error write nothing.
TEST_F(CloseWindow, WhatAWindowWritesWhenItGoes) {
  struct Row {
    const char* What;
    bool Save, Fatal;
    bool KeysMade, ValuesWritten;
  };
  const Row rows[] = {
      {"save on", true, false, true, true},
      {"save off", false, false, true, false},
      {"fatal error", true, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Stop();
    Start();
    Options->data.SaveSettings = r.Save;
    FatalErrorFlag = r.Fatal;
    DoneApplication();
    EXPECT_EQ(KeyStored("\\Windows\\Primary"), r.KeysMade);
    EXPECT_EQ(KeyStored("\\Windows\\Window1"), r.KeysMade);
    EXPECT_EQ(ValueStored("\\Windows\\Primary", "Left"), r.ValuesWritten);
    EXPECT_EQ(ValueStored("\\Windows\\Window1", "Left"), r.ValuesWritten);
    EXPECT_TRUE(Boxes.empty());
  }
}

TEST_F(CloseWindow, ADeletedWindowDoesNotWriteItselfBack) {
  SaveWindow(Other, true);
  ASSERT_TRUE(KeyStored("\\Windows\\Window1"));
  // Yes, then OK to the report.
  Answers = {IDYES, IDOK};
  DeleteLaunchWindow("Window1");
  ASSERT_TRUE(WaitFor([&] { return Index("Window1") < 0 && Application->FindComponent("Window1") == nullptr; }));
  EXPECT_FALSE(KeyStored("\\Windows\\Window1"));
  EXPECT_TRUE(PrimaryWindow->Visible());
}

// A hot button goes cold when a window closes, wherever it is.
TEST_F(CloseWindow, AClosingWindowLeavesNoHotButton) {
  TLaunchButton* b = NewButton(PrimaryWindow);
  b->Show();
  b->SetHot(true);
  ASSERT_EQ(HotButton, b);
  Other->Release();
  ASSERT_TRUE(WaitFor([&] { return !Open("Window1"); }));
  EXPECT_EQ(HotButton, nullptr);
  EXPECT_TRUE(Open("Primary"));
}

// Minimise: a window docked at an edge slides to its remnant, never minimised;
// a floating window minimises.
TEST_F(CloseWindow, MinimiseSlidesADockedWindowAndMinimisesAFloatingOne) {
  ShowLaunchWindow(PrimaryWindow);
  ASSERT_NE(DockedEdge(PrimaryWindow), 0);
  EXPECT_EQ(PrimaryWindow->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
  EXPECT_FALSE(PrimaryWindow->Visible());
  EXPECT_EQ(PrimaryWindow->WindowState(), wsNormal);

  ShowLaunchWindow(Other);
  Other->AutoSnapToEdge = false;
  Other->SetBounds(200, 200, 300, 150);
  ASSERT_EQ(DockedEdge(Other), 0);
  EXPECT_EQ(Other->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
  EXPECT_EQ(Other->WindowState(), wsMinimized);
}

// Maximise and restore close the window's file menus; restore with AutoArrange
// fits the window round its buttons when the size did not change.
TEST_F(CloseWindow, MaximiseAndRestoreCloseTheFileMenusAndRestoreShrinkWraps) {
  ShowLaunchWindow(Other);
  Other->AutoSnapToEdge = false;
  Other->SetBounds(200, 200, 400, 300);
  TLaunchButton* b = NewButton(Other);
  b->SetBounds(0, 0, 40, 36);
  b->Show();
  OpenWindowFileMenu(Other);
  ASSERT_EQ(Other->CountOpenFileMenus(), 1);
  // The buttons are arranged for the maximised size once it has come.
  Other->AutoArrange = true;
  Other->ArrangeControls(true);
  int before = Other->ClientWidth();
  ASSERT_EQ(Other->ArrangedClientWidth, before);
  EXPECT_EQ(Other->Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
  EXPECT_EQ(Other->WindowState(), wsMaximized);
  ASSERT_TRUE(WaitFor([&] { return Other->ClientWidth() != before; }));
  EXPECT_TRUE(WaitFor([&] { return Other->ArrangedClientWidth == Other->ClientWidth(); }))
      << Other->ArrangedClientWidth << " for " << Other->ClientWidth();
  EXPECT_TRUE(WaitFor([&] { return Other->CountOpenFileMenus() == 0; }));

  OpenWindowFileMenu(Other);
  ASSERT_EQ(Other->CountOpenFileMenus(), 1);
  EXPECT_EQ(Other->Perform(WM_SYSCOMMAND, SC_RESTORE, 0), 0);
  EXPECT_EQ(Other->WindowState(), wsNormal);
  EXPECT_TRUE(WaitFor([&] { return Other->CountOpenFileMenus() == 0; }));
  // Without AutoArrange the window keeps its size.
  Other->AutoArrange = false;
  Other->SetBounds(200, 200, 400, 300);
  Other->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(Other->Width(), 400);
  EXPECT_FALSE(IsShrinkWrapped(Other));
  Other->AutoArrange = true;
  Other->ArrangeControls(true);
  Other->SetBounds(200, 200, 400, 300);
  Other->ArrangedClientWidth = Other->ClientWidth();
  Other->ArrangedClientHeight = Other->ClientHeight();
  Other->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(IsShrinkWrapped(Other)) << Other->Width() << "x" << Other->Height();
  EXPECT_LT(Other->Width(), 400);
}

// While the settings dialog is open an auto-hiding window stays, with the
// pointer far away; once the dialog has gone it slides away.
TEST_F(CloseWindow, AutoHideWaitsForTheSettingsDialog) {
  SetDialogPageFactoryForTest([](TDialogPage, TComponent* Owner, TObject* Model) -> TAutoForm* {
    auto* page = new TAutoForm(Owner, Model);
    page->DoCreate();
    return page;
  });
  ShowLaunchWindow(Other);
  Other->AutoSnapToEdge = false;
  Other->SetBounds(200, 200, 300, 150);
  Other->SetAutoHide(true);
  ASSERT_TRUE(Other->AutoHide());
  SetCursorPos(900, 700);
  bool stayed = false, ran = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    TUniversalDialog* d = ActiveUniversalDialog();
    if (ran || !d || !d->Visible()) return;
    ran = true;
    timer.stop();
    Other->AutoHideTick(nullptr);
    stayed = Other->Visible();
    d->SetModalResult(mrCancel);
  });
  timer.start();
  ShowUniversalDialog(dpLaunchWindow, Other);
  SetDialogPageFactoryForTest(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(ActiveUniversalDialog(), nullptr);
  Other->AutoHideTick(nullptr);
  EXPECT_FALSE(Other->Visible());
}

// Alt+S and Alt+F open the task menu bar's shut-down menu; a window without a
// bar does nothing.
TEST_F(CloseWindow, AltSAndAltFOpenTheShutDownMenu) {
  ShowLaunchWindow(PrimaryWindow);
  ASSERT_NE(PrimaryWindow->TaskMenuBar, nullptr);
  std::vector<HMENU> shown;
  SetPopupMenuResponderForTest([&](HMENU M, UINT, const RECT&) {
    shown.push_back(M);
    return 0u;
  });
  for (char key : {'S', 'f'}) {
    shown.clear();
    EXPECT_EQ(PrimaryWindow->Perform(WM_SYSCHAR, static_cast<WPARAM>(key), 0), 0);
    ASSERT_EQ(shown.size(), 1u) << key;
    EXPECT_EQ(shown[0], fmPopups->ppShutDown->Handle()) << key;
  }
  shown.clear();
  ShowLaunchWindow(Other);
  ASSERT_EQ(Other->TaskMenuBar, nullptr);
  EXPECT_EQ(Other->Perform(WM_SYSCHAR, 'S', 0), 0);
  EXPECT_TRUE(shown.empty());
}

// The program as a user starts it, ended by SIGTERM while the primary window's
// close question is open: exit code 0, no further question, and the settings
// written as SaveSettings says.
TEST(CloseWindowProgram, SigtermWhileTheCloseQuestionIsOpen) {
  using namespace testsupport;
  struct Row {
    bool Save;
    const char* Question;
  };
  for (const Row& r : {Row{true, AskClosePrimary}, Row{false, AskSavePrimary}}) {
    SCOPED_TRACE(r.Save ? "save on" : "save off");
    const std::string root = MakeTempDir("program");
    CopyProgramDir(root + "/Lumorra");
    const std::string trace = root + "/trace.log";
    const std::map<std::string, std::string> env = {
        {"LUMORRA_PREFIX", root + "/prefix"}, {"LUMORRA_TRACE", trace}, {"QT_QPA_PLATFORM", "offscreen"}};
    const std::string base = "HKEY_CURRENT_USER\\DravelinQZ\\";
    WriteFile(root + "/start.reg",
              "REGEDIT4\r\n\r\n[" + base + "Options]\r\n\"SaveSettings\"=\"" + (r.Save ? "Yes" : "No") +
                  "\"\r\n\"ShowHintForToday\"=\"No\"\r\n\r\n[" + base +
                  "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n[" + base +
                  "Windows\\Primary\\Launch Buttons\\00]\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n");
    ProcessResult imported = RunProcess({RegeditExe(), "/S", root + "/start.reg"}, env);
    ASSERT_EQ(imported.ExitCode, 0) << imported.Output;
    auto exported = [&](const std::string& Key) {
      std::string out = root + "/export.reg";
      ProcessResult e = RunProcess({RegeditExe(), "/E", out, Key}, env);
      return e.ExitCode == 0 ? ReadFile(out) : std::string();
    };

    Process p({root + "/Lumorra/Lumorra.EXE"}, env);
    HWND primary = 0;
    ASSERT_TRUE(WaitFor([&] { return (primary = FindWindow("TLaunchWindow", nullptr)) != 0; }, 15000)) << p.Output();
    ASSERT_TRUE(PostMessage(primary, WM_SYSCOMMAND, SC_CLOSE, 0));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(trace).find(r.Question) != std::string::npos; }, 10000))
        << ReadFile(trace);
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
    std::string log = ReadFile(trace);
    size_t boxes = 0;
    for (size_t at = log.find("MessageBox"); at != std::string::npos; at = log.find("MessageBox", at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1u) << log;
    std::string options = exported(base + "Options");
    EXPECT_NE(options.find("\"SaveSettings\""), std::string::npos) << options;
    EXPECT_EQ(options.find("\"LW_Granularity\"") != std::string::npos, r.Save) << options;
    std::string window = exported(base + "Windows\\Primary");
    EXPECT_NE(window.find("[" + base + "Windows\\Primary]"), std::string::npos) << window;
    EXPECT_EQ(window.find("\"BorderStyle\"") != std::string::npos, r.Save) << window;
  }
}

}  // namespace
