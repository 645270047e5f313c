// The New Shortcut dialog: the .LNK it makes holds the target, parameters,
// working folder, window size and hot key given (read back by lnkinfo and from
// the file's header); an existing shortcut is only replaced when the user
// agrees; an empty target or a failed save makes nothing; the browse buttons
// follow the field entered last; Test starts the target as the shortcut would;
// a file menu's "New Shortcut ..." opens it for the menu's folder.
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
#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "_NewShortcut.h"
#include "_Popups.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs the real dialog against a directory with a fake program in Tools, an empty links folder for
// the shortcuts and a work folder. Message boxes never wait for a user: their texts are collected
// in Boxes and answered from BoxAnswers.
class NewShortcut : public ::testing::Test {
protected:
  void SetUp() override {
    // Static because a Qt application goes on referring to argc and argv after it has been
    // constructed.
    static int argc = 1;
    static char name[] = "test_newshortcut";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\NewShortcutTest";
    TRegistry raw;
    // The key is emptied before the options are created, so that they cannot pick up values an
    // earlier test stored.
    raw.DeleteKey("\\NewShortcutTest");
    CreateOptions();
    Out = MakeTempDir("out");
    // Passed on through the environment to programs started later; FakeRuns looks in the same
    // directory for what they recorded.
    setenv("FAKE_OUT", Out.c_str(), 1);
    // A new directory per test, so that each starts with an empty links folder.
    static int n = 0;
    Name = "NSC" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/Tools");
    fs::create_directories(LinuxDir + "/links");
    fs::create_directories(LinuxDir + "/work");
    MakeFakeProgram(LinuxDir + "/Tools/fakeapp");
    // Answers queued by a test are used up in order, one per box. After that each box is agreed
    // to: Yes where it asks yes or no, OK otherwise.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      if (!BoxAnswers.empty()) {
        int a = BoxAnswers.front();
        BoxAnswers.erase(BoxAnswers.begin());
        return a;
      }
      return (Type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
  }
  void TearDown() override {
    // The responders refer to the fixture or to a test's local variables, so they must be gone
    // before those are.
    SetMessageBoxResponderForTest(nullptr);
    SetDialogResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    ShellLinkFailCreateForTest(false);
    // The launcher is shut down before the count, as link objects it still held would be reported
    // as leaks.
    testsupport::EndLauncherInProcess();
    EXPECT_EQ(ShellLinkLiveCount(), 0);
  }

  static TFM_NewShortcut* OpenForm() {
    // The dialog is looked for among the application's components. It has to be visible as well,
    // because the form exists before it is shown and could not be worked yet.
    for (int i = 0; Application && i < Application->ComponentCount(); ++i)
      if (auto* f = dynamic_cast<TFM_NewShortcut*>(Application->Components(i)); f && f->Visible()) return f;
    return nullptr;
  }
  // Runs Open while Inside works the dialog, once it shows; Inside must end it.
  static void WhileOpen(const std::function<void()>& Open, const std::function<void(TFM_NewShortcut*)>& Inside) {
    // Open does not return until the dialog ends, so the test has to act from inside the dialog's
    // own event loop. A timer looks for the form every 10 ms and then runs Inside once.
    bool ran = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TFM_NewShortcut* f = OpenForm();
      if (ran || !f) return;
      // Set before Inside runs: Inside may process messages itself, and another tick must not
      // start it a second time.
      ran = true;
      timer.stop();
      Inside(f);
    });
    timer.start();
    Open();
    // Catches a dialog that never appeared, in which case none of the checks in Inside were made.
    EXPECT_TRUE(ran);
  }
  // The dialog for the links folder, filled in by Fill and ended with OK.
  std::string Make(const std::function<void(TFM_NewShortcut*)>& Fill) {
    // A value the dialog would not produce, so an empty result means that the dialog cleared it
    // and not that it was left alone.
    std::string created = "unset";
    WhileOpen([&] { NewShortcutDialog(WinDir + "\\links", created); }, [&](TFM_NewShortcut* F) {
      Fill(F);
      F->btOK->Click();
    });
    return created;
  }
  static void Focus(TWinControl* C) {
    // Messages are processed at once so that the dialog has reacted to the new focus before the
    // caller looks at its buttons.
    C->SetFocus();
    Application->ProcessMessages();
  }

  std::string Out, Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
  std::vector<int> BoxAnswers;
};

// lnkinfo's value of a "name : value" line; '' when it has none.
std::string LnkField(const std::string& Output, const std::string& Key) {
  // The key counts only when nothing but blanks or tabs separates it from a colon on the same
  // line. In "Local path\t: C:\\X" the value is "C:\\X", while "Local path" in the middle of other
  // text is passed over and the search goes on behind it.
  size_t at = 0;
  while ((at = Output.find(Key, at)) != std::string::npos) {
    size_t colon = Output.find(':', at + Key.size());
    size_t eol = Output.find('\n', at);
    bool sameLine = colon != std::string::npos && (eol == std::string::npos || colon < eol);
    if (sameLine && Output.find_first_not_of("\t ", at + Key.size()) == colon) {
      size_t start = Output.find_first_not_of(' ', colon + 1);
      // The value runs to the end of the line, or to the end of the output when the last line has
      // no line break.
      return Output.substr(start, (eol == std::string::npos ? Output.size() : eol) - start);
    }
    at += Key.size();
  }
  return "";
}

TEST_F(NewShortcut, AsLaidOut) {
  WhileOpen([&] {
    std::string created;
    NewShortcutDialog(WinDir, created);
  }, [&](TFM_NewShortcut* F) {
    EXPECT_EQ(F->Caption(), "New Shortcut");
    EXPECT_EQ(F->BorderStyle(), bsSingle);
    EXPECT_EQ(F->BorderIcons(), biSystemMenu);
    EXPECT_EQ(F->ActiveControl(), F->edTarget);
    EXPECT_EQ(F->btBrowse->Caption(), "Browse for File or Application...");
    EXPECT_EQ(F->btBrowseDir->Caption(), "Browse for Directory...");
    EXPECT_EQ(F->rgWindowSize->Caption(), " Window Size ");
    EXPECT_EQ(F->rgWindowSize->Columns(), 2);
    EXPECT_EQ(F->rgWindowSize->ItemIndex(), 0);
    EXPECT_EQ(F->edHotKey->HotKey(), 0);
    // A plain key, or one with Shift alone, is not accepted as a hot key, since it would be taken
    // away from normal typing.
    EXPECT_EQ(F->edHotKey->InvalidKeys(), hcNone | hcShift);
    EXPECT_TRUE(F->btOK->Default());
    EXPECT_TRUE(F->btCancel->Cancel);
    std::string windows;
    WindowsDir(windows);
    EXPECT_EQ(F->OpenDialog->InitialDir, windows);
    EXPECT_EQ(F->OpenDialog->Title, "Select Shortcut Target");
    EXPECT_EQ(F->OpenDialog->Filter, "Application files|*.EXE;*.COM;*.BAT|All files|*.*");
    // From here on the fields are filled for the screenshot; Cancel then closes the dialog without
    // making anything.
    F->edTarget->SetText("C:\\WINDOWS\\NOTEPAD.EXE");
    F->edParams->SetText("readme.txt");
    F->edDirectory->SetText("C:\\My Documents");
    F->edHotKey->SetHotKey(scCtrl | scAlt | 'N');
    // The status line shows a hint only while the pointer is over the dialog, so the pointer is
    // put there before the hint is sent.
    SetCursorPos(F->Left() + 20, F->Top() + 40);
    Application->SetHint(F->edHotKey->Hint);
    Application->OnHint(Application);
    F->Widget()->repaint();
    QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
    F->Widget()->grab().toImage().save(QString::fromStdString(BuildDir() + "/screenshots/new_shortcut_dialog.png"));
    F->btCancel->Click();
  });
}

// Every field given reaches the file: lnkinfo reads the target, arguments and
// working folder; the header holds the show command and the hot key.
TEST_F(NewShortcut, TheShortcutHoldsWhatWasGiven) {
  // The hot key is given in the dialog's form and expected in the file's, which differ: the file
  // has the modifiers in the high byte and the key in the low one. Ctrl+Alt+K becomes (2 | 4) << 8
  // | 0x4B = 0x064B, and Alt+F10 becomes 0x0479.
  struct Case {
    int Size;
    TShortCut Key;
    DWORD ShowCmd;
    WORD HotKey;
  } cases[] = {
      {0, 0, SW_SHOWNORMAL, 0},
      {1, scCtrl | scAlt | 'K', SW_SHOWMAXIMIZED, (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'K'},
      {2, scAlt | VK_F10, SW_SHOWMINNOACTIVE, HOTKEYF_ALT << 8 | VK_F10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    // The link of the previous case is removed, or the question about replacing it would come up
    // and Boxes would not stay empty.
    fs::remove(LinuxDir + "/links/fakeapp.LNK");
    std::string created = Make([&](TFM_NewShortcut* F) {
      F->edTarget->SetText(WinDir + "\\Tools\\fakeapp");
      F->edParams->SetText("-a \"b c\"");
      F->edDirectory->SetText(WinDir + "\\work");
      F->edHotKey->SetHotKey(c.Key);
      F->rgWindowSize->SetItemIndex(c.Size);
    });
    // The link is named after the target's file name, with .LNK added.
    EXPECT_EQ(created, WinDir + "\\links\\fakeapp.LNK");
    const std::string file = LinuxDir + "/links/fakeapp.LNK";
    ASSERT_TRUE(fs::exists(file));
    std::string bytes = ReadFile(file);
    // 0x4C is the size of a shell link's header, so the offsets read below lie within the file.
    ASSERT_GE(bytes.size(), 0x4Cu);
    auto u32 = [&](size_t At) {
      // Put together low byte first. The casts to unsigned char matter: a byte such as 0xFF would
      // otherwise be widened to -1 and spoil the higher bits.
      return static_cast<DWORD>(static_cast<unsigned char>(bytes[At]) | static_cast<unsigned char>(bytes[At + 1]) << 8 |
                                static_cast<unsigned char>(bytes[At + 2]) << 16 |
                                static_cast<unsigned char>(bytes[At + 3]) << 24);
    };
    EXPECT_EQ(u32(0x3C), c.ShowCmd);
    // The hot key takes only the low 16 bits of these four bytes.
    EXPECT_EQ(u32(0x40) & 0xFFFF, c.HotKey);
    // The tool is optional; the header checks above do not depend on it.
    if (fs::exists("/usr/bin/lnkinfo")) {
      std::string info = RunProcess({"/usr/bin/lnkinfo", file}).Output;
      EXPECT_EQ(LnkField(info, "Local path"), WinDir + "\\Tools\\fakeapp") << info;
      EXPECT_EQ(LnkField(info, "Command line arguments"), "-a \"b c\"") << info;
      EXPECT_EQ(LnkField(info, "Working directory"), WinDir + "\\work") << info;
    }
  }
  EXPECT_TRUE(Boxes.empty());
}

// An existing shortcut of that name is replaced only after the question.
TEST_F(NewShortcut, AnExistingShortcutIsReplacedOnlyWhenTheUserAgrees) {
  const std::string file = LinuxDir + "/links/fakeapp.LNK";
  auto fill = [&](const char* Params) {
    // The inner function copies the pointer Params, since it is called only after fill has
    // returned. The texts passed are literals and outlive it.
    return [this, Params](TFM_NewShortcut* F) {
      F->edTarget->SetText(WinDir + "\\Tools\\fakeapp");
      F->edParams->SetText(Params);
    };
  };
  ASSERT_EQ(Make(fill("first")), WinDir + "\\links\\fakeapp.LNK");
  const std::string first = ReadFile(file);
  // Refusing leaves the old file exactly as it was, and the dialog reports that nothing was
  // created.
  BoxAnswers = {IDCANCEL};
  EXPECT_EQ(Make(fill("second")), "");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Shortcut already exists : \"" + WinDir + "\\links\\fakeapp.LNK\"");
  EXPECT_EQ(ReadFile(file), first);
  BoxAnswers = {IDOK};
  EXPECT_EQ(Make(fill("third")), WinDir + "\\links\\fakeapp.LNK");
  EXPECT_NE(ReadFile(file), first);
  // Different bytes alone do not show what was written, so the link is loaded and its arguments
  // are read. The object is local and gone before TearDown counts the live ones.
  TIShellLink l(WinDir + "\\links\\fakeapp.LNK");
  ASSERT_TRUE(l.LoadReadOnly());
  char args[MAX_PATH] = {};
  l.ShellLink->GetArguments(args, MAX_PATH);
  EXPECT_STREQ(args, "third");
}

// Nothing is made, and nothing reported as made, when there is no name for
// the shortcut or the save fails; Cancel makes nothing without a word.
TEST_F(NewShortcut, FailuresMakeNothing) {
  struct Case {
    const char* Name;
    std::string Target;
    bool FailSave;
    std::vector<std::string> Boxes;
  } cases[] = {
      {"empty target", "", false, {"Failed to create shortcut."}},
      {"no link object", WinDir + "\\Tools\\fakeapp", true, {"Failed to create shortcut."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    // The switch is on only while this case's dialog runs, so it cannot affect the next one.
    ShellLinkFailCreateForTest(c.FailSave);
    EXPECT_EQ(Make([&](TFM_NewShortcut* F) { F->edTarget->SetText(c.Target); }), "");
    ShellLinkFailCreateForTest(false);
    EXPECT_EQ(Boxes, c.Boxes);
    EXPECT_TRUE(fs::is_empty(LinuxDir + "/links"));
    // An empty regular file would also pass the check above, so this makes sure that links is
    // still a directory and was not replaced by a shortcut.
    EXPECT_TRUE(fs::is_directory(LinuxDir + "/links"));
  }
  Boxes.clear();
  std::string created = "unset";
  WhileOpen([&] { NewShortcutDialog(WinDir + "\\links", created); }, [&](TFM_NewShortcut* F) {
    F->edTarget->SetText(WinDir + "\\Tools\\fakeapp");
    F->btCancel->Click();
  });
  // Cancel clears the result just as a failure does, but without a message box.
  EXPECT_EQ(created, "");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(fs::is_empty(LinuxDir + "/links"));
}

// The browse buttons follow the field entered last, and the folder browser
// fills the field it was meant for (emptied when it is cancelled).
TEST_F(NewShortcut, BrowseButtonsFollowTheFieldEnteredLast) {
  // The folder the simulated user picks; empty means the browser is cancelled. The responder sees
  // it by reference, so it can change while the dialog is open.
  std::string chosen;
  SetDialogResponderForTest([&](TDialogQuestion& Q) {
    if (Q.Kind == dkFolder) {
      EXPECT_TRUE(Q.Flags & BIF_RETURNONLYFSDIRS);
      if (chosen.empty()) return false;
      // The folder browser answers with an item ID list, not with a path.
      Q.Folder = GetIDList(chosen);
      return true;
    }
    EXPECT_EQ(Q.Kind, dkOpen);
    Q.FileName = WinDir + "\\Tools\\fakeapp";
    return true;
  });
  WhileOpen([&] {
    std::string created;
    NewShortcutDialog(WinDir + "\\links", created);
  }, [&](TFM_NewShortcut* F) {
    // The target may be a file or a folder and allows both buttons, the working folder allows the
    // directory one alone, and the other fields allow neither. The directory field comes first
    // because the dialog opens with the target focused, and last because the next step browses for
    // it.
    struct Case {
      TWinControl* Field;
      bool File, Dir;
    } cases[] = {
        {F->edDirectory, false, true}, {F->edParams, false, false},  {F->edTarget, true, true},
        {F->edHotKey, false, false},   {F->rgWindowSize->Buttons(1), false, false}, {F->edDirectory, false, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Field->Name());
      Focus(c.Field);
      EXPECT_EQ(F->btBrowse->Enabled(), c.File);
      EXPECT_EQ(F->btBrowseDir->Enabled(), c.Dir);
    }
    // The working folder was entered last.
    chosen = WinDir + "\\work";
    F->btBrowseDir->Click();
    EXPECT_EQ(F->edDirectory->Text(), WinDir + "\\work");
    // The target is untouched: the choice went only to the field entered last.
    EXPECT_EQ(F->edTarget->Text(), "");
    Focus(F->edTarget);
    chosen = WinDir + "\\Tools";
    F->btBrowseDir->Click();
    EXPECT_EQ(F->edTarget->Text(), WinDir + "\\Tools");
    // Cancelled: the field is emptied.
    chosen.clear();
    F->btBrowseDir->Click();
    EXPECT_EQ(F->edTarget->Text(), "");
    // Cancelling emptied the target alone; the working folder chosen earlier is kept.
    EXPECT_EQ(F->edDirectory->Text(), WinDir + "\\work");
    F->btBrowse->Click();
    EXPECT_EQ(F->edTarget->Text(), WinDir + "\\Tools\\fakeapp");
    F->btCancel->Click();
  });
}

// Test starts the target as the shortcut would start it, and makes no file.
TEST_F(NewShortcut, TestStartsTheTargetAsTheShortcutWould) {
  WhileOpen([&] {
    std::string created;
    NewShortcutDialog(WinDir + "\\links", created);
  }, [&](TFM_NewShortcut* F) {
    F->edTarget->SetText(WinDir + "\\Tools\\fakeapp");
    F->edParams->SetText("one \"two three\"");
    F->edDirectory->SetText(WinDir + "\\work");
    F->edHotKey->SetHotKey(scCtrl | scAlt | 'T');
    F->rgWindowSize->SetItemIndex(1);
    // The dialog stays open after Test, so it still has to be cancelled below.
    F->btTest->Click();
    std::vector<FakeRun> runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Cwd, LinuxDir + "/work");
    // The quotes group "two three" into one argument and are not passed on themselves.
    EXPECT_EQ(runs[0].Args, (std::vector<std::string>{"one", "two three"}));
    // Window size 1 is maximized, whose show command is 3, the value the saved shortcut has for
    // the same choice.
    EXPECT_EQ(runs[0].Show, "3");
    // The same form as in the file: (2 | 4) << 8 | 0x54 is 0x0654, or 1620 in decimal.
    EXPECT_EQ(runs[0].HotKey, std::to_string((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'T'));
    F->btCancel->Click();
  });
  EXPECT_TRUE(fs::is_empty(LinuxDir + "/links"));
}

// The status line shows the hint only while the pointer is over the dialog;
// the application's own handler is back however the dialog ends.
TEST_F(NewShortcut, HintsInTheStatusLine) {
  // Counts calls of the application's own handler. Hints sent while the dialog is open must not
  // reach it.
  int before = 0;
  Application->OnHint = [&](TObject*) { ++before; };
  // Once ended with Cancel and once with OK, since both ways have to put the handler back.
  for (bool ok : {false, true}) {
    WhileOpen([&] {
      std::string created;
      NewShortcutDialog(WinDir + "\\links", created);
    }, [&](TFM_NewShortcut* F) {
      SetCursorPos(F->Left() + 20, F->Top() + 40);
      Application->SetHint(F->btTest->Hint);
      Application->OnHint(Application);
      EXPECT_EQ(F->pnStatus->Caption(), "Click to test shortcut settings.");
      // Twenty pixels to the left of the dialog. The hint itself is unchanged, so only the
      // pointer's place can have emptied the line.
      SetCursorPos(F->Left() - 20, F->Top() + 40);
      Application->OnHint(Application);
      EXPECT_EQ(F->pnStatus->Caption(), "");
      F->edTarget->SetText(ok ? WinDir + "\\Tools\\fakeapp" : "");
      (ok ? F->btOK : F->btCancel)->Click();
    });
    ASSERT_TRUE(Application->OnHint);
    Application->OnHint(nullptr);
  }
  // One call per round, the one made after the dialog closed. A higher count would mean that hints
  // sent inside the dialog had also come through.
  EXPECT_EQ(before, 2);
}

// A file menu's "New Shortcut ..." makes the shortcut in the menu's folder;
// the menu then shows it, ready to be renamed.
TEST_F(NewShortcut, MadeFromAFileMenu) {
  FileMenuInitialization();
  FileMenuOptions->ResetToDefaults();
  testsupport::CreateMainFormSplashHeld();
  fmPopups->Hide();
  OpenLaunchWindows();
  ASSERT_NE(PrimaryWindow, nullptr);
  TLaunchWindow* w = PrimaryWindow;
  w->SetBounds(0, 0, 400, 120);
  w->Show();
  w->NewButtonPos = Point(4, 4);
  TLaunchButton* button = NewButton(w);
  // The button's command is a folder, so its file menu lists that folder, and this is where the
  // shortcut has to go.
  button->SetCommand(WinDir + "\\links");
  button->SetVisible(true);
  button->ShowFileMenu(false);
  ASSERT_NE(button->FileMenuOwner, nullptr);
  TFileMenu* menu = button->FileMenuOwner->FileMenu;
  UINT command = fmPopups->mnNewShortcut->Command();
  // Stands in for the user's choice in the context menu: whichever popup appears, New Shortcut is
  // picked.
  SetPopupMenuResponderForTest([command](HMENU, UINT, const RECT&) { return command; });
  WhileOpen([&] {
    fmPopups->ShowFileContextMenu(menu);
    // Still within Open, so a command that was queued and not yet run is handled while the timer
    // waits for the dialog.
    Application->ProcessMessages();
  }, [&](TFM_NewShortcut* F) {
    F->edTarget->SetText(WinDir + "\\Tools\\fakeapp");
    F->btOK->Click();
  });
  EXPECT_TRUE(fs::exists(LinuxDir + "/links/fakeapp.LNK"));
  // The menu that was already open has to take in the new file without being opened again.
  EXPECT_TRUE(menu->FindItem("fakeapp.LNK"));
  EXPECT_TRUE(FileMenuRenaming);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  // These options are shared by the process, so they are put back for whatever runs next.
  FileMenuOptions->ResetToDefaults();
}

}  // namespace
