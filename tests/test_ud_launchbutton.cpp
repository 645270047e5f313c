// The Launch Button page: it loads the button, changes nothing until Done,
// which writes everything into the button; Cancel and Restore Page drop the
// edits. The enabling rules, the special button, the icon counter, resolving a
// shortcut into the page, and the hand-over of a virtual command.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "UD_LaunchButton.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinIcons.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

// Opens the page on a real button in the primary window, edits its controls or calls its handlers
// directly, and ends it with DownLoadData, where true is Cancel and false is Done. Results are
// read from the page, from the button, and from a registry export of the window's buttons compared
// as text. Dialogs and message boxes are answered by responders, so no test waits for a user.
// Shell ID lists pass between page and button by pointer, and TearDown compares the count of live
// ones with the count at the start to catch a list leaked or freed twice.
const char* const Base = "\\UDLaunchButtonTest";

class LaunchButtonPage : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, because QApplication keeps using argc and argv after SetUp has returned.
    static int argc = 1;
    static char name[] = "test_ud_launchbutton";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    // The key is emptied before the options and windows are created, so nothing stored by an
    // earlier run can be loaded into them.
    raw.DeleteKey(Base);
    CreateOptions();
    // Keeps the text of each message box and answers OK at once. It captures this, so TearDown
    // must remove it before the fixture is gone.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    OpenLaunchWindows();
    Dir = MakeTempDir("targets");
    WinDir = LinuxToWin(Dir);
    // The baseline is taken before the button exists, so a list that the button or page comes to
    // hold counts as extra.
    Allocated = ShellAllocLiveCount();
    Button = NewButton(PrimaryWindow);
    Button->Show();
  }
  void TearDown() override {
    delete Page;
    Page = nullptr;
    // With the page gone, the one list that may remain is the button's own, hence plus 1 or plus
    // 0. The check has to follow the page's deletion, which frees the page's list, and precede the
    // windows' deletion, while the button can still be read.
    EXPECT_EQ(ShellAllocLiveCount(), Allocated + (Button && Button->IDList ? 1 : 0));
    SetDialogResponderForTest(nullptr);
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
    SubstituteFontForTest("MS Sans Serif", "");
  }
  // Gives a freshly loaded page and deletes the one before it, so a test can call this repeatedly.
  // Edits not ended with Done are lost with the old page.
  TUD_LaunchButton* Open() {
    delete Page;
    Page = new TUD_LaunchButton(nullptr, Button);
    Page->UpLoadData(false);
    return Page;
  }
  // Creates a file and returns its Windows path. The content is plain text, so a file named .exe,
  // .ico or .lnk made here has the name of one but not the format.
  std::string Make(const std::string& Name, const std::string& Text = "x") {
    WriteFile(Dir + "/" + Name, Text);
    return WinDir + "\\" + Name;
  }
  std::string MakeDir(const std::string& Name) {
    std::filesystem::create_directories(Dir + "/" + Name);
    return WinDir + "\\" + Name;
  }
  // Setting the text moves no focus, so the exit handler is called by hand, as if the user had
  // left the box.
  static void Command(TUD_LaunchButton* P, const std::string& Text) {
    P->edCommand->SetText(Text);
    P->Exit_edCommand(P->edCommand);
  }
  // Saves the window first, so the export shows the button as it is now and not as it was last
  // stored.
  std::string ExportButtons() {
    SaveWindow(PrimaryWindow, true);
    std::string file = MakeTempDir("export") + "/buttons.reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", file,
                                  std::string("HKEY_CURRENT_USER") + Base + "\\Windows\\Primary\\Launch Buttons"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }
  // The page belongs to the fixture; the button is made for PrimaryWindow and is not deleted here.
  TUD_LaunchButton* Page = nullptr;
  TLaunchButton* Button = nullptr;
  std::vector<std::string> Boxes;
  std::string Dir, WinDir;
  long Allocated = 0;
};

TEST_F(LaunchButtonPage, LoadsTheButton) {
  std::string prog = Make("tool.exe");
  Button->SetCommand(prog);
  Button->SetCaption("Tool|Box");
  Button->SetHint("a tool");
  Button->SetCaptionPos(cpRight);
  Button->Operation = "Print";
  Button->Parameters = "-x";
  // This replaces the whole set of flags, so the box for dfDerefLinks must load unticked although
  // a new button has that flag.
  Button->DropFlags = dfDropLongNames | dfPlaceDropFilesLast;
  // The page shows the window size as a position in a radio group: maximized is item 1, and
  // minimized, used further down, is item 2.
  Button->WindowSize = SW_SHOWMAXIMIZED;
  Button->HotKey = scCtrl | 'T';
  Button->LaunchOnHotKey = false;
  Open();
  EXPECT_EQ(Page->Caption(), "Launch button properties");
  EXPECT_EQ(Page->edCommand->Text(), prog);
  EXPECT_FALSE(Page->edCommand->ReadOnly());
  EXPECT_EQ(Page->edCaption->Text(), "Tool|Box");
  EXPECT_EQ(Page->edHint->Text(), "a tool");
  EXPECT_EQ(Page->rdgCaptionPos->ItemIndex(), cpRight);
  EXPECT_EQ(Page->cmOperation->Text(), "Print");
  EXPECT_EQ(Page->edParameters->Text(), "-x");
  EXPECT_TRUE(Page->ckDropLongNames->Checked());
  EXPECT_FALSE(Page->ckDropShortNames->Checked());
  EXPECT_TRUE(Page->ckPlaceDropFilesLast->Checked());
  EXPECT_FALSE(Page->ckDerefLinks->Checked());
  EXPECT_EQ(Page->rdgWindowSize->ItemIndex(), 1);
  EXPECT_EQ(Page->edHotKey->HotKey(), scCtrl | 'T');
  EXPECT_FALSE(Page->ckLaunchOnHotKey->Checked());
  EXPECT_TRUE(Page->ckIconUseDefault->Checked());
  // The choice of a special icon stays hidden for as long as the default icon is ticked.
  EXPECT_FALSE(Page->ckIconUseSpecial->Visible());
  ASSERT_NE(Page->IconPanel, nullptr);
  EXPECT_EQ(Page->IconPanel->Left(), Page->IconUpDown->Left() + Page->IconUpDown->Width() + 3);
  // The icon-file list starts in the Windows directory.
  std::string win;
  // The expected path is built from the directory reported at run time; its trailing backslash is
  // cut so that the path does not get two.
  WindowsDir(win);
  EXPECT_EQ(Page->cmIconSpecialFile->Items()->Strings(0), ExcludeTrailingBackslash(win) + "\\System\\Shell32.DLL");
  EXPECT_EQ(Page->cmIconSpecialFile->ItemIndex(), 0);
}

// Nothing reaches the button before Done; Cancel drops the edits, Done writes
// them all: the button and the registry after each.
TEST_F(LaunchButtonPage, DoneWritesCancelDrops) {
  std::string prog = Make("tool.exe"), other = Make("other.exe"), work = MakeDir("work");
  Button->SetCommand(prog);
  Button->SetCaption("Tool");
  std::string before = ExportButtons();
  ASSERT_NE(before.find("Tool"), std::string::npos) << before;

  // One edit in three parts: a name for failure messages, the change made on the page, and a
  // question to the button whether the change has arrived. The same table serves before Done,
  // after Cancel and after Done.
  struct Edit {
    const char* Name;
    std::function<void(TUD_LaunchButton*)> Do;
    std::function<bool(TLaunchButton*)> Written;
  };
  const Edit edits[] = {
      {"command", [&](TUD_LaunchButton* p) { Command(p, other); }, [&](TLaunchButton* b) { return b->Command() == other; }},
      {"caption", [](TUD_LaunchButton* p) { p->edCaption->SetText("Other|Tool"); },
       [](TLaunchButton* b) { return b->Caption() == "Other|Tool" && b->CaptionLine2 == "Tool"; }},
      {"caption position", [](TUD_LaunchButton* p) { p->rdgCaptionPos->SetItemIndex(cpBottom); },
       [](TLaunchButton* b) { return b->CaptionPos() == cpBottom; }},
      {"hint", [](TUD_LaunchButton* p) { p->edHint->SetText("other tool"); },
       [](TLaunchButton* b) { return b->Hint() == "other tool"; }},
      {"operation", [](TUD_LaunchButton* p) { p->cmOperation->SetText("Explore"); },
       [](TLaunchButton* b) { return b->Operation == "Explore"; }},
      {"parameters", [](TUD_LaunchButton* p) { p->edParameters->SetText("/q"); },
       [](TLaunchButton* b) { return b->Parameters == "/q"; }},
      {"directory", [&](TUD_LaunchButton* p) { p->edDirectory->SetText(work); },
       [&](TLaunchButton* b) { return b->Directory == work; }},
      {"drop flags",
       [](TUD_LaunchButton* p) {
         // Two boxes are ticked but three flags are expected: dfDerefLinks was already ticked from
         // the button's own flags and must survive the edit.
         p->ckDropShortNames->SetChecked(true);
         p->ckSpecialOperation->SetChecked(true);
       },
       [](TLaunchButton* b) { return b->DropFlags == (dfDropShortNames | dfDerefLinks | dfSpecialOperation); }},
      {"window size", [](TUD_LaunchButton* p) { p->rdgWindowSize->SetItemIndex(2); },
       [](TLaunchButton* b) { return b->WindowSize == SW_SHOWMINIMIZED; }},
      {"hot key", [](TUD_LaunchButton* p) { p->edHotKey->SetHotKey(scCtrl | scAlt | 'B'); },
       [](TLaunchButton* b) { return b->HotKey == (scCtrl | scAlt | 'B'); }},
      {"launch on hot key", [](TUD_LaunchButton* p) { p->ckLaunchOnHotKey->SetChecked(false); },
       [](TLaunchButton* b) { return !b->LaunchOnHotKey; }},
      {"transparent", [](TUD_LaunchButton* p) { p->ckTransparent->SetChecked(true); },
       [](TLaunchButton* b) { return b->Transparent(); }},
      {"explorer", [](TUD_LaunchButton* p) { p->ckOpenWithExplorer->SetChecked(true); },
       [](TLaunchButton* b) { return b->OpenWithExplorer; }},
      {"colour", [](TUD_LaunchButton* p) { p->btColor->Click(); },
       [](TLaunchButton* b) { return b->Color() == 0x00AA55; }},
      {"special icon",
       [](TUD_LaunchButton* p) {
         // The default icon is switched off first, since the special one is offered just when it
         // is off. Both flags are checked on the button afterwards.
         p->ckIconUseDefault->SetChecked(false);
         p->SetUseSpecialIcon(true);
         p->cmIconSpecialFile->SetText("C:\\Icons.ico");
       },
       [](TLaunchButton* b) { return b->IconUseSpecial && !b->IconUseDefault && b->IconSpecialFile == "C:\\Icons.ico"; }},
  };
  // Answers the colour dialog alone and refuses any other kind. It must be in place before the
  // edits run, because the colour edit opens the dialog through a click.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind != dkColor) return false;
    Q.Color = 0x00AA55;
    return true;
  });

  Open();
  for (const Edit& e : edits) e.Do(Page);
  EXPECT_EQ(Page->shColor->Brush()->Color(), 0x00AA55);
  // Besides showing that the edits stay on the page, this proves that each tested value differs
  // from the button's starting value, so the checks after Done mean something.
  for (const Edit& e : edits) EXPECT_FALSE(e.Written(Button)) << "before Done: " << e.Name;
  Page->DownLoadData(true);
  for (const Edit& e : edits) EXPECT_FALSE(e.Written(Button)) << "after Cancel: " << e.Name;
  // Comparing the whole text also catches a change to a value that no entry in the table looks at.
  EXPECT_EQ(ExportButtons(), before);
  // Done on a page opened and left alone changes nothing stored, though the
  // icon-file box shows the list's first file.
  Open();
  // False is Done, so everything on the page is written, including fields nobody touched; the
  // stored text must still come out the same.
  Page->DownLoadData(false);
  EXPECT_EQ(ExportButtons(), before);

  // Restore Page shows the button again.
  Open();
  for (const Edit& e : edits) e.Do(Page);
  // True asks for the button's values again and throws away the edits, while the page stays open.
  Page->UpLoadData(true);
  EXPECT_EQ(Page->edCommand->Text(), prog);
  EXPECT_EQ(Page->edCaption->Text(), "Tool");
  EXPECT_TRUE(Page->ckIconUseDefault->Checked());
  // Done on an unchanged page writes the same values back.
  Page->DownLoadData(false);
  EXPECT_EQ(ExportButtons(), before);

  // The same edits on a new page, now ended with Done, so each check that was false above has to
  // turn true.
  Open();
  for (const Edit& e : edits) e.Do(Page);
  Page->DownLoadData(false);
  for (const Edit& e : edits) EXPECT_TRUE(e.Written(Button)) << "after Done: " << e.Name;
  std::string done = ExportButtons();
  EXPECT_NE(done.find("Other|Tool"), std::string::npos) << done;
  EXPECT_NE(done.find("other.exe"), std::string::npos) << done;
  EXPECT_NE(done, before);
}

TEST_F(LaunchButtonPage, EnablingRules) {
  // The link file holds plain text and no real shortcut, so its row tests how such a file is
  // treated without any target to read.
  std::string prog = Make("tool.exe"), folder = MakeDir("folder"), link = Make("x.lnk");
  // Some columns stand for several controls: Parameters covers the box and its label, Operation
  // also covers the window size group, and DropNames covers the three boxes for dropped file
  // names.
  struct Row {
    const char* What;
    std::function<void(TUD_LaunchButton*)> Set;
    bool Explorer, Parameters, Directory, Operation, DerefLinks, DropNames;
    const char* DirLabel;
  };
  // For a folder the directory box takes file masks instead of a working directory, which is why
  // its label and hint change in that row.
  const Row rows[] = {
      {"empty", [](TUD_LaunchButton* p) { Command(p, ""); }, true, true, true, true, true, true, "Working Directory"},
      {"program", [&](TUD_LaunchButton* p) { Command(p, prog); }, false, true, true, true, true, true,
       "Working Directory"},
      {"folder", [&](TUD_LaunchButton* p) { Command(p, folder); }, true, false, true, false, true, false,
       "Show files of type"},
      {"folder with Explorer",
       [&](TUD_LaunchButton* p) {
         // Explorer turns three rules round for a folder: the directory box goes off, the
         // operation comes on, and the label returns to Working Directory.
         Command(p, folder);
         p->ckOpenWithExplorer->SetChecked(true);
       },
       true, false, false, true, true, false, "Working Directory"},
      {"shortcut file", [&](TUD_LaunchButton* p) { Command(p, link); }, false, true, true, true, true, true,
       "Working Directory"},
      {"operation delete in any case",
       [&](TUD_LaunchButton* p) {
         // Compared with the plain program row, just the box for following links changes. The text
         // is set from code, so the rules are run by hand.
         Command(p, prog);
         p->cmOperation->SetText("dElEtE");
         p->CheckEnablings();
       },
       false, true, true, true, false, true, "Working Directory"},
      {"special operation",
       [&](TUD_LaunchButton* p) {
         // Ticking the box runs the rules by itself, so no call follows; the three boxes for
         // dropped names go off.
         Command(p, prog);
         p->ckSpecialOperation->SetChecked(true);
       },
       false, true, true, true, true, false, "Working Directory"},
      {"My Computer",
       [](TUD_LaunchButton* p) {
         // The special button offers My Computer just when the command is empty, so the command is
         // cleared before the click.
         Command(p, "");
         p->btSpecial->Click();
       },
       true, true, true, false, true, true, "Working Directory"},
      {"Recycle Bin",
       [](TUD_LaunchButton* p) {
         // The list is not freed here, because the page keeps the very pointer it is given. The
         // Recycle Bin row differs from My Computer in one rule: links cannot be followed.
         PItemIDList bin = nullptr;
         GetSpecialFolderIDList(bin, CSIDL_BITBUCKET);
         p->SetVirtualCommand(bin);
         p->CheckEnablings();
       },
       true, true, true, false, false, true, "Working Directory"},
  };
  for (const Row& r : rows) {
    // A new page for each row, so that ticks and texts from the row before cannot carry over.
    Open();
    r.Set(Page);
    EXPECT_EQ(Page->ckOpenWithExplorer->Enabled(), r.Explorer) << r.What;
    EXPECT_EQ(Page->edParameters->Enabled(), r.Parameters) << r.What;
    EXPECT_EQ(Page->lbParameters->Enabled(), r.Parameters) << r.What;
    EXPECT_EQ(Page->edDirectory->Enabled(), r.Directory) << r.What;
    EXPECT_EQ(Page->cmOperation->Enabled(), r.Operation) << r.What;
    EXPECT_EQ(Page->rdgWindowSize->Enabled(), r.Operation) << r.What;
    EXPECT_EQ(Page->ckDerefLinks->Enabled(), r.DerefLinks) << r.What;
    EXPECT_EQ(Page->ckDropShortNames->Enabled(), r.DropNames) << r.What;
    EXPECT_EQ(Page->ckDropLongNames->Enabled(), r.DropNames) << r.What;
    EXPECT_EQ(Page->ckPlaceDropFilesLast->Enabled(), r.DropNames) << r.What;
    EXPECT_EQ(Page->lbDirectory->Caption(), r.DirLabel) << r.What;
    // The hint has to change together with the label, so it is derived from the expected label
    // instead of having a column of its own.
    EXPECT_EQ(Page->edDirectory->Hint, std::string(r.DirLabel) == "Working Directory"
                                           ? "Specify the directory where the application will look for documents, etc."
                                           : "Enter masks to specify which files to display e.g. *.EXE; *.DLL")
        << r.What;
  }
}

TEST_F(LaunchButtonPage, SpecialButtonStates) {
  std::string prog = Make("tool.exe");
  std::string lnk = WinDir + "\\tool.lnk";
  {
    // A real shortcut, written through the shell link object; the inner block ends that object
    // before the page looks at the file.
    TIShellLink l(lnk);
    l.ShellLink->SetPath(prog.c_str());
    ASSERT_TRUE(l.Save());
  }
  Open();
  // State is the button's Tag: 0 hidden, 1 My Computer, 2 Revert, 3 Resolve. It also picks the
  // expected hint from SpecialButtonHints.
  struct Row {
    std::function<void(TUD_LaunchButton*)> Set;
    int State;
    const char* Caption;
  };
  // The rows run one after another on a single page, so each begins by setting the command. A
  // shortcut that exists gives state 3 while the missing gone.lnk gives 0: the extension alone is
  // not enough.
  const Row rows[] = {
      {[](TUD_LaunchButton* p) { Command(p, ""); }, 1, "My Computer"},
      {[&](TUD_LaunchButton* p) { Command(p, prog); }, 0, ""},
      {[&](TUD_LaunchButton* p) { Command(p, lnk); }, 3, "Resolve"},
      {[&](TUD_LaunchButton* p) { Command(p, WinDir + "\\gone.lnk"); }, 0, ""},
      {[](TUD_LaunchButton* p) {
         // Two steps are needed: the empty command brings state 1, and the click in that state
         // makes the command virtual, which brings state 2.
         Command(p, "");
         p->btSpecial->Click();
       },
       2, "Revert"},
  };
  for (const Row& r : rows) {
    r.Set(Page);
    EXPECT_EQ(Page->btSpecial->Tag, r.State) << r.Caption;
    EXPECT_EQ(Page->btSpecial->Caption(), r.Caption);
    EXPECT_EQ(Page->btSpecial->Hint, SpecialButtonHints[r.State]);
    EXPECT_EQ(Page->btSpecial->Visible(), r.State != 0);
    // The command box fills the space of a hidden button by reaching to the button's right edge;
    // when the button shows, the box ends at its left edge.
    int right = Page->edCommand->Left() + Page->edCommand->Width();
    EXPECT_EQ(right, r.State == 0 ? Page->btSpecial->Left() + Page->btSpecial->Width() : Page->btSpecial->Left());
  }
}

TEST_F(LaunchButtonPage, MyComputerIsABlueVirtualCommandAndRevertBringsTheCommandBack) {
  Button->SetCommand("");
  Open();
  Page->btSpecial->Click();
  ASSERT_NE(Page->VirtualIDList, nullptr);
  EXPECT_TRUE(IsMyComputer(Page->VirtualIDList));
  EXPECT_TRUE(Page->edCommand->ReadOnly());
  EXPECT_EQ(Page->edCommand->Font()->Color(), clBlue);
  EXPECT_EQ(Page->edCommand->Hint, "This is virtual command. It cannot be edited but you may click \"Revert\".");
  // The expected caption is asked from the shell, because the display name of My Computer depends
  // on the system.
  std::string name;
  DisplayNameOf(Page->VirtualIDList, name);
  EXPECT_EQ(Page->edCaption->Text(), name);
  // A virtual command lives in VirtualIDList alone and must not be passed on as command text.
  EXPECT_EQ(Page->CommandText(), "");
  Page->btSpecial->Click();  // Revert
  EXPECT_EQ(Page->VirtualIDList, nullptr);
  EXPECT_FALSE(Page->edCommand->ReadOnly());
  EXPECT_EQ(Page->edCommand->Hint, "Enter the command for this launch button (double-click to browse).");
}

TEST_F(LaunchButtonPage, AnInvalidVirtualCommandIsRed) {
  // A list of a file that is no longer there.
  std::string gone = Make("gone.txt");
  // The list is made while the file exists, and the file is removed afterwards, which leaves a
  // well-formed list that points to nothing.
  PItemIDList list = GetIDList(gone);
  ASSERT_NE(list, nullptr);
  std::filesystem::remove(Dir + "/gone.txt");
  // The button takes the list over, so the test does not free it.
  Button->SetIDList(list);
  Open();
  ASSERT_NE(Page->VirtualIDList, nullptr);
  // The page must hold a copy. With one shared list, Revert or Cancel on the page would free what
  // the button still uses.
  EXPECT_NE(Page->VirtualIDList, Button->IDList);
  bool ok = true;
  std::string text;
  // The expected colour follows what the shell helper reports for the same list: red if it clears
  // ok, blue if it leaves it set.
  GetPIDLLocation(Page->VirtualIDList, ok, text);
  EXPECT_EQ(Page->edCommand->Font()->Color(), ok ? clBlue : clRed);
  // Done still commits it: the button takes the page's list, once.
  Page->DownLoadData(false);
  EXPECT_EQ(Page->VirtualIDList, nullptr);
  ASSERT_NE(Button->IDList, nullptr);
  delete Page;  // the page's end frees nothing of the button's
  Page = nullptr;
  // The list can be valid in structure although its file is gone, so this shows that the page's
  // end did not free it.
  EXPECT_TRUE(IsValidPIDL(Button->IDList));
}

TEST_F(LaunchButtonPage, TheHandOverOfAVirtualCommandHappensOnce) {
  Open();
  Command(Page, "");
  Page->btSpecial->Click();
  // The pointer itself is remembered, so that later checks can tell a hand-over from a copy.
  PItemIDList given = Page->VirtualIDList;
  // Setting the list the page holds again keeps it.
  Page->SetVirtualCommand(given);
  // The setter must notice that it was given its own list; freeing the old one first would leave
  // the page with freed memory.
  EXPECT_EQ(Page->VirtualIDList, given);
  EXPECT_TRUE(IsMyComputer(Page->VirtualIDList));
  Page->DownLoadData(false);
  // Done moves the pointer without copying it and clears the page's own, so there is one owner at
  // any time.
  EXPECT_EQ(Button->IDList, given);
  EXPECT_EQ(Page->VirtualIDList, nullptr);
  // Cancel after Done and the page's end leave the button's list alone.
  Page->DownLoadData(true);
  delete Page;
  Page = nullptr;
  EXPECT_TRUE(IsMyComputer(Button->IDList));
  // Cancel frees a list the page made and never handed over.
  Open();
  Page->btSpecial->Click();  // Revert: the copy of the button's list goes
  // With the command empty again, the special button is back to offering My Computer, and the next
  // click makes a new list.
  Command(Page, "");
  Page->btSpecial->Click();  // My Computer again: a list of the page's own
  Page->DownLoadData(true);
  EXPECT_EQ(Page->VirtualIDList, nullptr);
  // Reverting was an edit like any other: after Cancel the button still has the list from the
  // first Done.
  EXPECT_EQ(Button->IDList, given);
}

TEST_F(LaunchButtonPage, DropNameBoxesExcludeEachOther) {
  Open();
  Page->ckDropLongNames->SetChecked(true);
  // Ticking one box unticks the other, whichever came first.
  Page->ckDropShortNames->SetChecked(true);
  EXPECT_FALSE(Page->ckDropLongNames->Checked());
  Page->ckDropLongNames->SetChecked(true);
  EXPECT_FALSE(Page->ckDropShortNames->Checked());
  Page->ckDropLongNames->SetChecked(false);
  // Unticking does not tick the other box, so having both off is allowed.
  EXPECT_FALSE(Page->ckDropShortNames->Checked());
}

TEST_F(LaunchButtonPage, IconCounter) {
  std::string ico = Make("one.ico");
  // A Linux program stands in for a file that exists but holds no Windows icons; overwriting lets
  // the test run again in the same directory.
  std::filesystem::copy_file("/bin/true", Dir + "/tool", std::filesystem::copy_options::overwrite_existing);
  Open();
  Page->ckIconUseDefault->SetChecked(false);
  Page->SetUseSpecialIcon(true);
  // Twelve icons, the third chosen.
  Page->IconCount = 12;
  // With both marks cleared, CheckIconInfo works from the count set by hand instead of counting
  // the icons of the chosen file.
  Page->IconInfoDirty = false;
  Page->CommandModified = false;
  Page->SpecialIconIndex = 2;
  Page->CheckIconInfo();
  // The index counts from 0 and the caption from 1: index 2 of 12 icons shows as 3 / 12, and the
  // highest index is 11.
  EXPECT_EQ(Page->IconNumber->Caption(), "3 / 12");
  EXPECT_EQ(Page->IconUpDown->Max(), 11);
  // One icon: no counter.
  Page->IconCount = 1;
  Page->CheckIconInfo();
  EXPECT_EQ(Page->IconNumber->Caption(), "");
  // A file without icons: range 0, no counter, index 0.
  Page->cmIconSpecialFile->SetText(WinDir + "\\tool");
  // Marking the information as stale makes the next check count again, for the new file. It finds
  // 0 icons, so index 5 is out of range and goes back to 0.
  Page->IconInfoDirty = true;
  Page->SpecialIconIndex = 5;
  Page->CheckIconInfo();
  EXPECT_EQ(Page->IconCount, 0);
  EXPECT_EQ(Page->IconUpDown->Max(), 0);
  EXPECT_EQ(Page->IconNumber->Caption(), "");
  EXPECT_EQ(Page->SpecialIconIndex, 0);
  // The default icon is one icon.
  Page->ckIconUseDefault->SetChecked(true);
  // This holds without a look at the icon file box, which still names the file that has no icons.
  EXPECT_EQ(Page->GetIconCount(), 1);
  EXPECT_FALSE(Page->IconUpDown->Visible());
  EXPECT_FALSE(Page->ckIconUseSpecial->Visible());
  EXPECT_FALSE(Page->cmIconSpecialFile->Visible());
  (void)ico;
}

TEST_F(LaunchButtonPage, ResolvingAShortcutFillsThePage) {
  std::string prog = Make("tool.exe"), work = MakeDir("work"), icons = Make("icons.ico");
  std::string lnk = WinDir + "\\My Tool.lnk";
  {
    TIShellLink l(lnk);
    l.ShellLink->SetPath(prog.c_str());
    l.ShellLink->SetArguments("-a b");
    l.ShellLink->SetDescription("A tool");
    l.ShellLink->SetWorkingDirectory(work.c_str());
    l.ShellLink->SetIconLocation(icons.c_str(), 0);
    // A shell link keeps the key in the low byte and the modifiers in the high byte: Ctrl 2 and
    // Alt 4 give 6, and with R, 0x52, the word is 0x0652. The page has to turn this into its own
    // shortcut form.
    l.ShellLink->SetHotkey(static_cast<WORD>((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'R'));
    // Minimized without activation has no item of its own on the page and must land on the
    // minimized one, item 2.
    l.ShellLink->SetShowCmd(SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(l.Save());
  }
  Open();
  Command(Page, lnk);
  // What a click does depends on the state, so the test stops here if the button does not offer
  // Resolve.
  ASSERT_EQ(Page->btSpecial->Tag, 3);
  Page->btSpecial->Click();
  EXPECT_EQ(Page->edCommand->Text(), prog);
  EXPECT_EQ(Page->edParameters->Text(), "-a b");
  EXPECT_EQ(Page->edCaption->Text(), "A tool");
  EXPECT_EQ(Page->edDirectory->Text(), work);
  EXPECT_EQ(Page->cmIconSpecialFile->Text(), icons);
  EXPECT_EQ(Page->edHotKey->HotKey(), scCtrl | scAlt | 'R');
  EXPECT_EQ(Page->rdgWindowSize->ItemIndex(), 2);
  // An icon location in the shortcut switches the page from the default icon to the special one.
  EXPECT_TRUE(Page->UsesSpecialIcon());
  EXPECT_FALSE(Page->UsesDefaultIcon());
  // The command is now the program itself, so there is nothing left to resolve.
  EXPECT_EQ(Page->btSpecial->Tag, 0);
  // Nothing of it is the button's yet.
  EXPECT_EQ(Button->Command(), "");

  // A shortcut without a description gives its target's name; a missing one
  // is reported and leaves the page as it was.
  std::string bare = WinDir + "\\Bare.lnk";
  {
    // Just a path: no description and no icon location, so the page has to fall back for both.
    TIShellLink l(bare);
    l.ShellLink->SetPath(prog.c_str());
    ASSERT_TRUE(l.Save());
  }
  Command(Page, bare);
  Page->btSpecial->Click();
  // The name is that of the target, tool.exe, without its extension, and not Bare, the name of the
  // shortcut.
  EXPECT_EQ(Page->edCaption->Text(), "tool");
  // The page still had the special icon from the first shortcut, so resolving must also switch
  // back to the default.
  EXPECT_TRUE(Page->UsesDefaultIcon());
  Page->edCommand->SetText(WinDir + "\\Gone.lnk");
  // Called directly, because for a missing shortcut the special button is hidden and offers no
  // Resolve.
  Page->ResolveLinkIntoPage();
  EXPECT_EQ(Page->edCommand->Text(), WinDir + "\\Gone.lnk");
  EXPECT_EQ(Page->edCaption->Text(), "tool");
  EXPECT_FALSE(Boxes.empty());
}

TEST_F(LaunchButtonPage, BrowsingForTheTargetAndTheIconFile) {
  std::string prog = Make("tool.exe"), other = Make("other.exe"), icons = Make("icons.ico");
  // Keeps each question as it was asked. The copy is made before the answer overwrites FileName,
  // so it shows the name the dialog opened with.
  std::vector<TDialogQuestion> asked;
  std::string answer;
  SetDialogResponderForTest([&](TDialogQuestion& Q) {
    if (Q.Kind != dkOpen) return false;
    asked.push_back(Q);
    Q.FileName = answer;
    return true;
  });
  Open();
  Command(Page, prog);
  answer = other;
  // The double-click handler is called directly; it has to open the dialog on the present target,
  // in that file's directory.
  Page->edCommand->OnDblClick(Page->edCommand);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Locate button target");
  EXPECT_EQ(asked[0].FilterIndex, 2);
  EXPECT_EQ(asked[0].FileName, prog);
  EXPECT_EQ(asked[0].InitialDir, WinDir);
  EXPECT_NE(asked[0].Filter.find("Application Files|*.EXE;*.COM;*.BAT"), std::string::npos);
  EXPECT_EQ(Page->edCommand->Text(), other);

  Page->ckIconUseDefault->SetChecked(false);
  Page->SetUseSpecialIcon(true);
  // The responder holds answer by reference, so changing it here changes the reply to the second
  // dialog.
  answer = icons;
  Page->cmIconSpecialFile->OnDblClick(Page->cmIconSpecialFile);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].Title, "Locate icon file for button");
  EXPECT_EQ(asked[1].FilterIndex, 4);
  EXPECT_EQ(Page->cmIconSpecialFile->Text(), icons);
  // The button has none of it before Done.
  EXPECT_EQ(Button->Command(), "");
  Page->DownLoadData(false);
  EXPECT_EQ(Button->Command(), other);
  EXPECT_EQ(Button->IconSpecialFile, icons);
}

TEST_F(LaunchButtonPage, InvalidDirectoryOnlyWarns) {
  Command(Open(), Make("tool.exe"));
  Page->edDirectory->SetText("C:\\No\\Such\\Dir");
  // Leaving the box is what triggers the check; the warning neither clears the text nor keeps Done
  // from writing it.
  Page->Exit_edDirectory(Page->edDirectory);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "C:\\No\\Such\\Dir : Invalid Directory");
  EXPECT_EQ(Page->edDirectory->Text(), "C:\\No\\Such\\Dir");
  Page->DownLoadData(false);
  EXPECT_EQ(Button->Directory, "C:\\No\\Such\\Dir");
}

TEST_F(LaunchButtonPage, DoneGivesAnArrangedButtonItsNaturalSize) {
  PrimaryWindow->AutoArrange = true;
  PrimaryWindow->Justify = false;
  // A size the button would not choose for itself, so that any sizing done by the page shows.
  Button->SetBounds(Button->Left(), Button->Top(), 200, 30);
  Open();
  Command(Page, Make("tool.exe"));
  Page->edCaption->SetText("A long caption");
  Page->rdgCaptionPos->SetItemIndex(cpRight);
  Page->DownLoadData(false);
  int w = Button->Width(), h = Button->Height();
  // If Done has already given the natural size, sizing once more changes nothing.
  Button->AutoSizeButton();
  EXPECT_EQ(Button->Width(), w);
  EXPECT_EQ(Button->Height(), h);
  // Without this, the test would also pass if neither Done nor AutoSizeButton changed the width.
  EXPECT_NE(w, 200);
}

// The hot key given on the page, once Done has written it, launches the button
// through its window's keys.
TEST_F(LaunchButtonPage, AHotKeyGivenOnThePageLaunchesTheButton) {
  std::string out = MakeTempDir("out");
  // The started program inherits the environment, so the output directory must be set before the
  // first launch.
  setenv("FAKE_OUT", out.c_str(), 1);
  std::string fake = Dir + "/fakehot";
  MakeFakeProgram(fake);
  Button->SetCommand(LinuxToWin(fake));
  Open();
  Page->edHotKey->SetHotKey(scCtrl | 'L');
  Page->ckLaunchOnHotKey->SetChecked(true);
  WORD key = 'L';
  // The key goes to the window's handler and not to the page: at this point the button does not
  // know the hot key yet.
  PrimaryWindow->OnKeyDown(PrimaryWindow, key, ssCtrl);
  EXPECT_TRUE(FakeRuns(out, 1, 1000).empty());  // not before Done
  Page->DownLoadData(false);
  PrimaryWindow->OnKeyDown(PrimaryWindow, key, ssCtrl);
  std::vector<FakeRun> runs = FakeRuns(out, 1, 5000);
  // Exactly one run: the press before Done must not turn up late, and the second press launches
  // once.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "fakehot");
  // Programs started by later tests would otherwise inherit the directory.
  unsetenv("FAKE_OUT");
}

TEST_F(LaunchButtonPage, Screenshot) {
  Button->SetCommand(Make("tool.exe"));
  Button->SetCaption("Tool");
  Open();
  // Without a border the widget is as large as its client area, so the picture should measure
  // exactly 500 by 250.
  Page->SetBorderStyle(bsNone);
  Page->SetClientWidth(500);
  Page->SetClientHeight(250);
  Page->Show();
  Application->ProcessMessages();
  // Saving an image does not create missing directories, so the path is made first.
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  QImage img = Page->Widget()->grab().toImage();
  EXPECT_EQ(img.width(), 500);
  EXPECT_EQ(img.height(), 250);
  img.save(QString::fromStdString(BuildDir() + "/screenshots/ud_launchbutton.png"));
}

}  // namespace
