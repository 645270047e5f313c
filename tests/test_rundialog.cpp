// The Run dialog: a command started with its parameters in its own folder, a
// bare program name found on the path, a drive root opened, an unknown command
// asked about, a failed start shown again; the last entries kept for the run,
// the browse button, the hints; the menus and the key that open it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinUser.h"
#include "_Popups.h"
#include "_Run.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string gBin;

// Fake applications on the path, and a folder opener, made before GIO first looks.
class RunEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string sb = SandboxDir();
    gBin = sb + "/bin";
    for (const char* f : {"fakeapp", "fakefm"}) MakeFakeProgram(gBin + "/" + f);
    setenv("PATH", gBin.c_str(), 1);
    fs::create_directories(sb + "/share");
    fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakefm.desktop",
              "[Desktop Entry]\nType=Application\nName=F\nExec=fakefm %U\nMimeType=inode/directory;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ninode/directory=fakefm.desktop\n");
  }
};
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new RunEnvironment);

class RunDialog : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_rundialog";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\RunDialogTest";
    TRegistry raw;
    raw.DeleteKey("\\RunDialogTest");
    CreateOptions();
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    static int n = 0;
    Name = "RUN" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/Tools");
    MakeFakeProgram(LinuxDir + "/Tools/fakeapp");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      if (!BoxAnswers.empty()) {
        int a = BoxAnswers.front();
        BoxAnswers.erase(BoxAnswers.begin());
        return a;
      }
      return (Type & MB_TYPEMASK) == MB_OKCANCEL || (Type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    });
    LastRunOperation.clear();
    LastRunCommand.clear();
    LastRunParameters.clear();
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    SetDialogResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    testsupport::EndLauncherInProcess();
  }

  static TFM_Run* OpenRunForm() {
    for (int i = 0; Application && i < Application->ComponentCount(); ++i)
      if (auto* f = dynamic_cast<TFM_Run*>(Application->Components(i)); f && f->Visible()) return f;
    return nullptr;
  }
  // Runs Open while each showing of the dialog gets the next step, which must
  // end that showing. Returns how often the dialog was shown.
  int Drive(const std::function<void()>& Open, const std::vector<std::function<void(TFM_Run*)>>& Steps) {
    TFM_Run* form = nullptr;
    int shows = 0;
    size_t next = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!form && (form = OpenRunForm())) {
        shows = 1;
        form->OnShow = [&](TObject*) { ++shows; };
      }
      if (!form || !form->Visible() || next >= static_cast<size_t>(shows)) return;
      if (next >= Steps.size()) {
        ADD_FAILURE() << "the dialog was shown once more than expected";
        timer.stop();
        form->btCancel->Click();
        return;
      }
      Steps[next++](form);
    });
    timer.start();
    Open();
    timer.stop();
    EXPECT_EQ(next, Steps.size());
    return shows;
  }
  // A step that fills the dialog in and clicks Run.
  static std::function<void(TFM_Run*)> Enter(const std::string& Operation, const std::string& Command,
                                              const std::string& Parameters) {
    return [=](TFM_Run* F) {
      F->edOperation->SetText(Operation);
      F->edCommand->SetText(Command);
      F->edParameters->SetText(Parameters);
      F->btRun->Click();
    };
  }
  static std::function<void(TFM_Run*)> Cancel() {
    return [](TFM_Run* F) { F->btCancel->Click(); };
  }
  // ShowRunDialog's result, or -1 for the silent abort.
  static int RunDialogResult() {
    try {
      return ShowRunDialog();
    } catch (const EAbort&) {
      return -1;
    }
  }
  void ExpectNothingStarted() {
    EXPECT_TRUE(FakeRuns(Out, 1, 300).empty());
  }

  std::string Out, Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
  std::vector<int> BoxAnswers;
};

TEST_F(RunDialog, AsLaidOut) {
  Drive([] { RunDialogResult(); }, {[](TFM_Run* F) {
          EXPECT_EQ(F->Caption(), "Run");
          EXPECT_EQ(F->BorderStyle(), bsSingle);
          EXPECT_EQ(F->BorderIcons(), biSystemMenu);
          EXPECT_EQ(F->ActiveControl(), F->edCommand);
          EXPECT_EQ(F->edOperation->Style(), csDropDown);
          std::vector<std::string> verbs;
          for (int i = 0; i < F->edOperation->Items()->Count(); ++i) verbs.push_back(F->edOperation->Items()->Strings(i));
          EXPECT_EQ(verbs, (std::vector<std::string>{"", "Open", "Explore", "Find", "Print", "Properties"}));
          EXPECT_EQ(F->btRun->Caption(), "Run");
          EXPECT_TRUE(F->btRun->Default());
          EXPECT_TRUE(F->btCancel->Cancel);
          EXPECT_EQ(F->btBrowse->Caption(), "Browse...");
          EXPECT_EQ(F->btHelp->Caption(), "Help");
          F->edCommand->SetText("C:\\WINDOWS\\NOTEPAD.EXE");
          F->edParameters->SetText("/s");
          SetCursorPos(F->Left() + 20, F->Top() + 40);
          Application->SetHint(F->edCommand->Hint);
          Application->OnHint(Application);
          F->Widget()->repaint();
          QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
          F->Widget()->grab().toImage().save(QString::fromStdString(BuildDir() + "/screenshots/run_dialog.png"));
          F->btCancel->Click();
        }});
}

// The command's folder is the program's working folder; the parameters are
// split as the platform splits them.
TEST_F(RunDialog, StartsTheCommandWithItsParametersInItsFolder) {
  int result = 0;
  int shows = Drive([&] { result = RunDialogResult(); },
                    {Enter("", WinDir + "\\Tools\\fakeapp", "one \"two three\"")});
  EXPECT_EQ(shows, 1);
  EXPECT_GT(result, 32);
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Cwd, LinuxDir + "/Tools");
  EXPECT_EQ(runs[0].Args, (std::vector<std::string>{"one", "two three"}));
  EXPECT_TRUE(Boxes.empty());
}

// What the command names decides how it is started: a bare name is looked for
// as the platform looks for programs, a drive root is opened as a folder.
TEST_F(RunDialog, WhatTheCommandNames) {
  struct Case {
    std::string Command, Program;
  } cases[] = {
      {"fakeapp", "fakeapp"},
      {"C:\\", "fakefm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    fs::remove_all(Out);
    fs::create_directories(Out);
    int result = 0;
    Drive([&] { result = RunDialogResult(); }, {Enter("", c.Command, "")});
    EXPECT_GT(result, 32);
    std::vector<FakeRun> runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Program, c.Program);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The entries of the last Run come back at the next opening, a cancelled one
// included; none of them is written to the registry.
TEST_F(RunDialog, TheLastEntriesComeBackForTheRun) {
  Drive([] { RunDialogResult(); }, {Enter("Open", WinDir + "\\Tools\\fakeapp", "-x")});
  ASSERT_EQ(FakeRuns(Out).size(), 1u);
  Drive([] { RunDialogResult(); }, {[&](TFM_Run* F) {
          EXPECT_EQ(F->edOperation->Text(), "Open");
          EXPECT_EQ(F->edCommand->Text(), WinDir + "\\Tools\\fakeapp");
          EXPECT_EQ(F->edParameters->Text(), "-x");
          F->edParameters->SetText("-y");
          F->btCancel->Click();
        }});
  // Cancel keeps what the last Run took.
  EXPECT_EQ(LastRunParameters, "-x");
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\RunDialogTest\\Run"));
  EXPECT_FALSE(reg.KeyExists("\\RunDialogTest\\Options\\Run"));
}

// A command that names nothing: OK comes back to the dialog with the texts
// as typed; Cancel ends without starting anything.
TEST_F(RunDialog, AnUnknownCommandIsAskedAbout) {
  BoxAnswers = {IDOK, IDCANCEL};
  int result = 0;
  int shows = Drive([&] { result = RunDialogResult(); },
                    {Enter("", "nosuchthing", "a b"),
                     [](TFM_Run* F) {
                       EXPECT_EQ(F->edCommand->Text(), "nosuchthing");
                       EXPECT_EQ(F->edParameters->Text(), "a b");
                       F->btRun->Click();
                     }});
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Unable to locate nosuchthing", "Unable to locate nosuchthing"}));
  ExpectNothingStarted();
}

// A program that cannot be started: the platform says why, and the dialog
// comes back for another try.
TEST_F(RunDialog, AFailedStartShowsThePlatformsErrorAndTheDialogAgain) {
  // A document whose program has gone.
  WriteFile(LinuxDir + "/letter.zzq", "x");
  SetClassesValue(".zzq", "zzqfile");
  SetClassesValue("zzqfile\\shell\\open\\command", WinDir + "\\gone.exe \"%1\"");
  int result = 0;
  int shows = Drive([&] { result = RunDialogResult(); }, {Enter("", WinDir + "\\letter.zzq", ""), Cancel()});
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(result, -1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Cannot find the file"), std::string::npos) << Boxes[0];
  ExpectNothingStarted();
}

// Browse offers the folder, the file or the program the command names, and
// the choice becomes the command.
TEST_F(RunDialog, BrowseStartsFromTheCommand) {
  WriteFile(LinuxDir + "/doc.txt", "x");
  struct Case {
    std::string Command, InitialDir, FileName;
  } cases[] = {
      {WinDir, WinDir, ""},
      {WinDir + "\\doc.txt", "", WinDir + "\\doc.txt"},
      {"fakeapp", "", LinuxToWin(gBin + "/fakeapp")},
      {"nothing at all", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    std::vector<TDialogQuestion> asked;
    SetDialogResponderForTest([&](TDialogQuestion& Q) {
      asked.push_back(Q);
      Q.FileName = WinDir + "\\chosen.EXE";
      return true;
    });
    Drive([] { RunDialogResult(); }, {[&](TFM_Run* F) {
            F->edCommand->SetText(c.Command);
            F->btBrowse->Click();
            EXPECT_EQ(F->edCommand->Text(), WinDir + "\\chosen.EXE");
            F->btCancel->Click();
          }});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, dkOpen);
    EXPECT_EQ(asked[0].Title, "Browse for application or document");
    EXPECT_TRUE(SameText(asked[0].InitialDir, c.InitialDir)) << asked[0].InitialDir;
    EXPECT_TRUE(SameText(asked[0].FileName, c.FileName)) << asked[0].FileName;
  }
  // Cancelled: the command stays.
  SetDialogResponderForTest([](TDialogQuestion&) { return false; });
  Drive([] { RunDialogResult(); }, {[&](TFM_Run* F) {
          F->edCommand->SetText("kept");
          F->btBrowse->Click();
          EXPECT_EQ(F->edCommand->Text(), "kept");
          F->btCancel->Click();
        }});
}

// The status line shows the hint only while the pointer is over the dialog;
// the application's own handler is back however the dialog ends.
TEST_F(RunDialog, HintsInTheStatusLine) {
  int before = 0;
  Application->OnHint = [&](TObject*) { ++before; };
  for (bool run : {false, true}) {
    Drive([] { RunDialogResult(); }, {[&](TFM_Run* F) {
            SetCursorPos(F->Left() + 20, F->Top() + 20);
            Application->SetHint(F->btRun->Hint);
            Application->OnHint(Application);
            EXPECT_EQ(F->pnStatus->Caption(), "Click to execute command.");
            SetCursorPos(F->Left() + F->Width() + 20, F->Top() + 20);
            Application->OnHint(Application);
            EXPECT_EQ(F->pnStatus->Caption(), "");
            if (run) Enter("", WinDir + "\\Tools\\fakeapp", "")(F);
            else F->btCancel->Click();
          }});
    ASSERT_TRUE(Application->OnHint);
    Application->OnHint(nullptr);
  }
  EXPECT_EQ(before, 2);
}

// The shut-down menu's "Run...", the window menu's "Run command ..." and
// Alt+R in a launch window open the dialog; its cancel ends quietly.
TEST_F(RunDialog, OpenedFromTheMenusAndTheKey) {
  testsupport::CreateMainFormSplashHeld();
  OpenLaunchWindows();
  ASSERT_NE(PrimaryWindow, nullptr);
  CurrentWindow = PrimaryWindow;
  auto choose = [](TPopupMenuEx* Menu, const char* Item) {
    return [Menu, Item] {
      UINT command = static_cast<TMenuItem*>(fmPopups->FindComponent(Item))->Command();
      SetPopupMenuResponderForTest([command](HMENU, UINT, const RECT&) { return command; });
      fmPopups->PopupMenuAt(Menu, nullptr, 0, true);
      Application->ProcessMessages();
    };
  };
  struct Case {
    const char* Name;
    std::function<void()> Open;
  } cases[] = {
      {"Run...", choose(ppShutDown, "mnWindowsRun")},
      {"Run command ...", choose(ppLaunchWindow, "mnRunCommand")},
      {"Alt+R", [] {
         PostMessage(PrimaryWindow->Handle(), WM_SYSCHAR, 'r', 1 << 29);
         Application->ProcessMessages();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Drive(c.Open, {Cancel()}), 1);
  }
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
