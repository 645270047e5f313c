// The first start: its questions, the standard buttons and the import of the
// desktop's program shortcuts into the primary window.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FirstRun.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinGdi.h"
#include "WinHelp.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs the first-start questions on an emptied desktop and a fresh registry key, then checks the
// boxes raised and the buttons left on the primary window. A typical test queues its answers, puts
// shortcuts and programs into the prefix, calls FirstRunQuestions, and compares Boxes and
// Buttons() with what it expects. SplitCaption, which breaks long captions in two, has a plain
// test without the fixture. Another test presses F1 on the window and reads the recorded help
// requests, and the last one answers real boxes by timer and saves pictures.
const char* const kStandard = "Would you like a few standard Launch Buttons to be created ?";
const char* const kImport = "Would you like to import application shortcuts from your desktop ?";

// Holds the scripted answers and the recorded box texts. Application, Options and LaunchWindows
// are globals, so each test builds them in SetUp and takes them down in TearDown.
class FirstRun : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_firstrun";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\FirstRunTest";
    TRegistry raw;
    raw.DeleteKey("\\FirstRunTest");
    CreateOptions();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      // An empty queue answers OK, so the closing hint and any error box need no entry. With
      // {IDYES, IDNO} the first two boxes take the queued answers and the third gets OK.
      if (Answers.empty()) return IDOK;
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
    SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, Desktop);
    ASSERT_FALSE(Desktop.empty());
    // Emptied so that one test's shortcuts are not imported by the next. The assertion above comes
    // first because remove_all deletes recursively whatever path it is given.
    fs::remove_all(WinToLinux(Desktop));
    fs::create_directories(WinToLinux(Desktop));
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
  }
  void TearDown() override {
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
    // Checked last, when windows and options are gone, so a count above zero means that a shell
    // link was never released.
    EXPECT_EQ(ShellLinkLiveCount(), 0);
  }

  // Collects the launch buttons in the window's control order, skipping other controls. The
  // standard button test compares this order row by row.
  std::vector<TLaunchButton*> Buttons() {
    std::vector<TLaunchButton*> r;
    for (int i = 0; i < PrimaryWindow->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(PrimaryWindow->Controls(i))) r.push_back(b);
    return r;
  }
  // Gives the first match or nullptr. "My Computer" occurs twice among the standard buttons, so
  // the second one is not reachable this way.
  TLaunchButton* ByCaption(const std::string& Caption) {
    for (TLaunchButton* b : Buttons())
      if (b->Caption() == Caption) return b;
    return nullptr;
  }
  // A program in the prefix (a file is enough: the import only looks for it).
  std::string Program(const std::string& Name, const std::string& Dir = "C:\\APPS") {
    // The file is written under its Linux path, but the Windows path is returned, ready to be used
    // as a shortcut's target.
    std::string win = Dir + "\\" + Name;
    WriteFile(WinToLinux(win), "#!/bin/sh\n");
    return win;
  }
  // Name includes the extension, so the same helper makes .lnk and .pif files. The assertions need
  // a void function, and a failed one leaves only this helper; the calling test runs on.
  void Link(const std::string& Name, const std::string& Target, const std::string& Description = "") {
    TIShellLink l(Desktop + "\\" + Name);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    l.ShellLink->SetDescription(Description.c_str());
    ASSERT_TRUE(l.Save());
  }

  std::string Desktop;
  std::vector<std::string> Boxes;
  // Used up from the front, one for each box shown.
  std::deque<int> Answers;
};

// Positions count from 1 and the middle is half the length, rounded down: "Text Editor" has 11
// characters, so its middle is 5. The chosen blank is replaced by the bar, so the length stays the
// same, and a neighbouring blank is kept.
TEST(SplitCaption, BreaksAtTheBlankNearestTheMiddle) {
  struct Row {
    const char* In;
    const char* Out;
  } rows[] = {
      {"Text Editor", "Text|Editor"},       // blank at 5, middle 5
      {"Notepad", "Notepad"},               // shorter than 10
      {"Short one", "Short one"},           // 9 characters
      {"Calculators", "Calculators"},       // no blank
      {"abcd efgh ij", "abcd|efgh ij"},     // middle 6: blanks at 5 and 10
      {"abc defgh ijk", "abc|defgh ijk"},   // middle 6: blanks at 4 and 10
      {"abcd  efghij", "abcd |efghij"},     // middle 6: the blank at 6 itself
      {"abcd e fghij", "abcd|e fghij"},     // middle 6: 5 and 7 tie, the first wins
  };
  for (const Row& r : rows) EXPECT_EQ(SplitCaption(r.In), r.Out) << r.In;
}

TEST_F(FirstRun, DecliningTheStandardButtonsEndsEverything) {
  Answers = {IDNO};
  FirstRunQuestions(PrimaryWindow);
  // The whole list is compared, so neither the import question nor the closing hint may follow a
  // No.
  EXPECT_EQ(Boxes, std::vector<std::string>{kStandard});
  EXPECT_TRUE(Buttons().empty());
}

TEST_F(FirstRun, StandardButtonsFindTheirPrograms) {
  // A screen saver that exists; the clipboard viewer has no program here and
  // no help file is named, so they get no button.
  std::string saver = Program("STARS.EXE", "C:\\SAVERS");
  // The screen saver button takes its program from this entry, so the file has to be in place
  // before the questions run.
  WriteFile(WinToLinux("C:\\WINDOWS\\System.ini"), "[boot]\r\nScrnSave.exe=" + saver + "\r\n");
  Answers = {IDYES, IDNO};
  FirstRunQuestions(PrimaryWindow);
  EXPECT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0], kStandard);
  EXPECT_EQ(Boxes[1], kImport);
  // Only the start of the hint is compared, leaving the rest of its text free to change.
  EXPECT_EQ(Boxes[2].rfind("The simplest way to create additional buttons", 0), 0u) << Boxes[2];

  struct Row {
    std::string Caption;
    std::string Command;  // '' for an ID list of the special folder
    // Zero marks a button that works by Command. That is possible because the one special folder
    // numbered 0, the desktop, is not among the rows.
    int CSIDL;
    TCaptionPos Pos;
    // Colours are written blue, green, red from the high byte down, so 0x0000FF is red and
    // 0xFFFF00 is cyan.
    TColor Colour;
    bool Transparent;
  };
  // The order matters, because the buttons are compared by index: 0 to 6 are the programs, and 7
  // is the first of the folder buttons.
  std::vector<Row> rows = {
      {"My Computer", "", CSIDL_DRIVES, cpBottom, 0xFFFF00, true},
      {"Recycle Bin", "", CSIDL_BITBUCKET, cpBottom, 0xFFFF00, true},
      {"DOS prompt", "C:\\WINDOWS\\DosPrmpt.PIF", 0, cpBottom, 0x0000FF, true},
      {"Explorer", "Explorer.exe", 0, cpBottom, 0x00FF00, true},
      {"Screen Saver", saver, 0, cpBottom, 0x00FF00, true},
      {"Calculator", "Calc.exe", 0, cpBottom, 0x00FF00, true},
      {"Notepad", "Notepad.exe", 0, cpBottom, 0x00FF00, true},
      {"My Computer", "", CSIDL_DRIVES, cpRight, 0xFFC8C8, false},
      {"Printers", "", CSIDL_PRINTERS, cpRight, 0xFFC8C8, false},
      {"Control Panel", "", CSIDL_CONTROLS, cpRight, 0xFFC8C8, false},
  };
  // The network button exists only where a network is present. It goes in after index 9, so the
  // fixed indices used further down hold either way.
  if (IsNetworkPresent()) rows.push_back({"Network Neighborhood", "", CSIDL_NETWORK, cpRight, 0xFFC8C8, false});
  std::vector<Row> paths = {
      {"Programs", "C:\\WINDOWS\\Start Menu\\Programs", 0, cpRight, 0xB0FFB0, false},
      {"StartUp", "C:\\WINDOWS\\Start Menu\\Programs\\StartUp", 0, cpRight, 0xB0FFB0, false},
      {"Recent", "C:\\WINDOWS\\Recent", 0, cpRight, 0x90FFFF, false},
      {"Start Menu", "C:\\WINDOWS\\Start Menu", 0, cpRight, 0xB0FFB0, false},
      {"WINDOWS", "C:\\WINDOWS", 0, cpRight, clBtnFace, false},
  };
  rows.insert(rows.end(), paths.begin(), paths.end());

  std::vector<TLaunchButton*> got = Buttons();
  // A wrong count must stop the test here, because the loop indexes got by the length of rows.
  ASSERT_EQ(got.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    TLaunchButton* b = got[i];
    EXPECT_EQ(b->Caption(), r.Caption) << i;
    EXPECT_EQ(b->Command(), r.Command) << r.Caption;
    // A special folder button carries an ID list and an empty command; a button with a command
    // must have no ID list.
    if (r.CSIDL) EXPECT_TRUE(b->IDList && IsSpecialFolder(b->IDList, r.CSIDL)) << r.Caption;
    else EXPECT_EQ(b->IDList, nullptr) << r.Caption;
    EXPECT_EQ(b->CaptionPos(), r.Pos) << r.Caption;
    EXPECT_EQ(b->Color(), r.Colour) << r.Caption;
    EXPECT_EQ(b->Transparent(), r.Transparent) << r.Caption;
    EXPECT_TRUE(b->Visible()) << r.Caption;
  }
  // Both of these are My Computer: the one among the programs opens in Explorer, the one among the
  // folders does not.
  EXPECT_TRUE(got[0]->OpenWithExplorer);
  EXPECT_FALSE(got[7]->OpenWithExplorer);
  // The hint is the saver's file name without folder and extension: C:\SAVERS\STARS.EXE gives
  // STARS.
  EXPECT_EQ(got[4]->Hint(), "STARS");
  EXPECT_TRUE(got[4]->ShowHint());
  // The folders start a row of their own below the programs.
  EXPECT_GT(got[7]->Top(), got[6]->Top());
  EXPECT_EQ(got[7]->Left(), 0);
}

TEST_F(FirstRun, HelpButtonOpensTheHelpFileInTheHelpViewer) {
  const std::string help = "C:\\LUMORRA\\LUMORRA.HLP";
  WriteFile(WinToLinux(help), "<html><body><h1>Lumorra</h1></body></html>\n");
  Application->HelpFile = help;
  std::string exe;
  // The file type's program is checked first, so that a missing help button further down is not
  // mistaken for a missing association.
  GetExecutable(help, exe);
  EXPECT_EQ(exe, "C:\\WINDOWS\\WINHELP.EXE");
  Answers = {IDYES, IDNO};
  FirstRunQuestions(PrimaryWindow);
  // Cleared before the assertions, since a failed one leaves the test at once and the help file
  // would stay set.
  Application->HelpFile.clear();
  TLaunchButton* b = ByCaption("Help F1");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Command(), help);
  EXPECT_EQ(b->Color(), static_cast<TColor>(0xC8C8FF));
  EXPECT_FALSE(b->Transparent());
  EXPECT_EQ(b->CaptionPos(), cpBottom);
  // The last of the program buttons, after the notepad's.
  std::vector<TLaunchButton*> got = Buttons();
  // The position is taken from the control order, not from coordinates, so the window's arranging
  // does not affect it.
  auto notepad = std::find(got.begin(), got.end(), ByCaption("Notepad"));
  ASSERT_NE(notepad, got.end());
  EXPECT_EQ(*(notepad + 1), b);
}

// What the first run's last box promises: F1 on a launch window opens the help.
TEST_F(FirstRun, F1OnALaunchWindowOpensTheHelp) {
  const std::string trace = MakeTempDir("help") + "/trace";
  // The help viewer's output goes to this file, which is read once all keys have been pressed.
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  Application->HelpFile = "C:\\LUMORRA\\LUMORRA.HLP";
  PrimaryWindow->SetBounds(10, 10, 300, 80);
  PrimaryWindow->Show();
  PrimaryWindow->Widget()->activateWindow();
  // Key presses are handled by the active window, and activation takes effect only as events are
  // processed, so the test waits up to two seconds for it.
  ASSERT_TRUE(WaitFor([] { return PrimaryWindow->Widget()->isActiveWindow(); }, 2000));
  // The keys go to the native window instead of the widget, so they take the route of real key
  // presses.
  QWindow* window = PrimaryWindow->Widget()->windowHandle();
  ASSERT_NE(window, nullptr);
  struct Row {
    Qt::KeyboardModifiers Mods;
    UINT Command;
    const char* Traced;
  } rows[] = {
      {Qt::NoModifier, HELP_CONTENTS, "Contents"},
      {Qt::ControlModifier, HELP_FINDER, "Help Topics"},
      {Qt::ShiftModifier, HELP_FINDER, "Help Topics"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Traced);
    // Counting from here makes each key answer for itself: exactly one new request, neither none
    // nor two.
    int before = HelpRequestCountForTest();
    QTest::keyClick(window, Qt::Key_F1, r.Mods);
    // The result of the wait is not used; if it runs out, the count check that follows reports the
    // failure.
    WaitFor([&] { return HelpRequestCountForTest() > before; }, 2000);
    EXPECT_EQ(HelpRequestCountForTest(), before + 1);
    EXPECT_EQ(LastHelpRequestForTest().Command, r.Command);
    EXPECT_EQ(LastHelpRequestForTest().File, "C:\\LUMORRA\\LUMORRA.HLP");
  }
  // The viewer is told to quit before the trace is read.
  WinHelp(0, "", HELP_QUIT, 0);
  unsetenv("LUMORRA_TRACE");
  Application->HelpFile.clear();
  std::string text = ReadFile(trace);
  // The trace writes a backslash as two.
  EXPECT_NE(text.find("Help: C:\\\\LUMORRA\\\\LUMORRA.HLP: Contents"), std::string::npos) << text;
  EXPECT_NE(text.find("Help: C:\\\\LUMORRA\\\\LUMORRA.HLP: Help Topics"), std::string::npos) << text;
}

TEST_F(FirstRun, DesktopProgramShortcutsAreImportedInCaptionOrder) {
  Link("Text Editor.lnk", Program("EDITOR.EXE"), "Text Editor");
  Link("Zap Tool.lnk", Program("ZAP.EXE"), "Zap Tool");
  // The lower-case name tests the sorting. By character code "a" comes after "Z", yet this button
  // is expected first, so case must not count.
  Link("another program.lnk", Program("other.exe"), "another program");
  Link("Readme.lnk", Program("README.TXT"));     // no program
  Link("Settings.lnk", Program("CONTROL.EXE"));  // the control panel's own
  Link("Gone.lnk", "C:\\APPS\\GONE.EXE");        // its program is missing
  Link("Pad.lnk", "C:\\WINDOWS\\NOTEPAD.EXE");   // a standard button has it
  Link("Dos Game.pif", Program("GAME.EXE"));
  // The server does not exist, so this shortcut can only be imported if its target is not looked
  // up.
  Link("Net Tool.lnk", "\\\\SERVER\\APPS\\NETTOOL.EXE", "Net Tool");
  WriteFile(WinToLinux(Desktop + "\\Broken.lnk"), "not a shortcut");
  WriteFile(WinToLinux(Desktop + "\\Notes.txt"), "text");
  Answers = {IDYES, IDYES};
  FirstRunQuestions(PrimaryWindow);
  // The broken shortcut is reported and skipped; the rest goes on.
  std::vector<std::string> boxes = {kStandard, kImport, "Procedure TIShellLink.Load has failed."};
  // Two answers are queued for four boxes; the error box and the hint get the default OK.
  ASSERT_EQ(Boxes.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(Boxes.begin(), Boxes.begin() + 3), boxes);
  EXPECT_EQ(Boxes[3].rfind("The simplest way", 0), 0u);

  std::string shortcuts;
  GetLocalShortcutsDir(false, shortcuts);
  ASSERT_FALSE(shortcuts.empty());
  std::vector<TLaunchButton*> imported;
  // Picks the imported buttons out of all those on the window: their command lies in the test's
  // program folder or in the folder of local shortcuts. README.TXT or GONE.EXE would pass this
  // filter too, so a wrongly imported one spoils the count below.
  for (TLaunchButton* b : Buttons())
    if (b->Command().rfind("C:\\APPS\\", 0) == 0 || b->Command().rfind(shortcuts, 0) == 0) imported.push_back(b);
  // Sorts into reading order, by row and then from left to right, so the check follows what the
  // user sees rather than the order of creation.
  std::sort(imported.begin(), imported.end(), [](TLaunchButton* a, TLaunchButton* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  // Captions go through the same splitting: "another program" has 15 characters, middle 7, so it
  // breaks at the blank at 8, while "Dos Game" is shorter than 10 and stays whole.
  struct Row {
    const char* Caption;
    std::string Command;
  } rows[] = {
      {"another|program", "C:\\APPS\\other.exe"},
      // A DOS program's shortcut is copied and the button keeps the copy.
      {"Dos Game", shortcuts + "\\Dos Game.pif"},
      // A program on another computer: copied, not resolved.
      {"Net Tool", shortcuts + "\\Net Tool.lnk"},
      {"Text|Editor", "C:\\APPS\\EDITOR.EXE"},
      {"Zap Tool", "C:\\APPS\\ZAP.EXE"},
  };
  ASSERT_EQ(imported.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(imported[i]->Caption(), rows[i].Caption) << i;
    EXPECT_EQ(imported[i]->Command(), rows[i].Command) << i;
    EXPECT_EQ(imported[i]->CaptionPos(), cpRight) << i;
    EXPECT_TRUE(imported[i]->Visible()) << i;
  }
  // Both files must exist: the shortcut is copied, and the one on the user's desktop is left in
  // place.
  EXPECT_TRUE(fs::exists(WinToLinux(shortcuts + "\\Dos Game.pif")));
  EXPECT_TRUE(fs::exists(WinToLinux(Desktop + "\\Dos Game.pif")));
}

TEST_F(FirstRun, DecliningTheImportStillEndsWithTheHint) {
  Link("Text Editor.lnk", Program("EDITOR.EXE"), "Text Editor");
  Answers = {IDYES, IDNO};
  FirstRunQuestions(PrimaryWindow);
  ASSERT_EQ(Boxes.size(), 3u);
  // The shortcut on the desktop is a valid one, so only the No can have kept it from being
  // imported.
  for (TLaunchButton* b : Buttons()) EXPECT_NE(b->Command(), "C:\\APPS\\EDITOR.EXE");
}

// The first question as the program's own box shows it, and the window with
// the standard buttons; both grabbed into build/screenshots.
TEST_F(FirstRun, Screenshots) {
  // The scripted responder is taken out so that real boxes appear; Answers plays no part in this
  // test.
  SetMessageBoxResponderForTest(nullptr);
  Options->data.MB_Special = true;
  // Sets a fixed colour depth so that the pictures do not depend on the screen; the 0 further down
  // ends the override.
  SetScreenBitsPerPixelForTest(24);
  const std::string dir = testsupport::BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  int answered = 0;
  auto* t = new QTimer;
  t->setInterval(20);
  // FirstRunQuestions waits inside each modal box, so the answers have to come from a timer that
  // fires in the box's own event loop.
  QObject::connect(t, &QTimer::timeout, [&] {
    // Goes from the last form to the first and handles one visible modal box per tick; the next
    // tick finds the box that follows.
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
      auto* b = dynamic_cast<TEnquiryBox*>(Screen->Forms(i));
      if (!b || !(b->FormState() & fsModal) || !b->Visible()) continue;
      if (answered == 0)
        b->Widget()->grab().save(QString::fromStdString(dir + "/firstrun-question.png"), "PNG");
      // Yes to the standard buttons, No to the import, OK to the hint.
      b->SetModalResult(answered == 0 ? IDYES : answered == 1 ? IDNO : IDOK);
      // The counter chooses the next answer: 0 gives Yes, 1 gives No and 2 gives OK. The picture
      // is taken only at 0, before that box closes.
      ++answered;
      return;
    }
  });
  t->start();
  // Room for both rows: the layout is left to the window's arranging.
  PrimaryWindow->SetBounds(0, 0, 780, 130);
  FirstRunQuestions(PrimaryWindow);
  // The handler refers to locals of this test, so the timer is stopped and deleted before they go
  // out of scope.
  t->stop();
  delete t;
  SetScreenBitsPerPixelForTest(0);
  // Three boxes are expected: the two questions and the hint. Another count would mean that the
  // answers went to the wrong boxes.
  EXPECT_EQ(answered, 3);
  EXPECT_FALSE(Buttons().empty());
  PrimaryWindow->Widget()->grab().save(QString::fromStdString(dir + "/firstrun-buttons.png"), "PNG");
  EXPECT_TRUE(fs::exists(dir + "/firstrun-question.png"));
}

}  // namespace
