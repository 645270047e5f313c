// The shortcuts folder of dropped shortcut files, the offer to delete the
// copies no button uses, and the start-up report of corrected buttons.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Each test starts with an empty registry key, no shortcuts folder and an open primary window. No
// message box waits for a user: its text goes to Boxes and its answer comes from Answers.
class ShortcutsFolder : public ::testing::Test {
protected:
  // The old key is deleted before CreateOptions and OpenLaunchWindows run, so nothing an earlier
  // test stored under it can reach them.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_shortcutsfolder";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    ResetShortcutsDirForTest();
    RegistryBaseKey = "\\ShortcutsTest";
    TRegistry raw;
    raw.DeleteKey("\\ShortcutsTest");
    CreateOptions();
    // Answers are taken from the front, one per box, and once the queue is empty a box gets IDOK.
    // A test that needs Yes or No must therefore queue it before the call. The lambda holds this
    // fixture's pointer, which is why TearDown unsets it.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      if (Answers.empty()) return IDOK;
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
    SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, Desktop);
    ASSERT_FALSE(Desktop.empty());
    Folder = Desktop + "\\QRB Shortcuts";
    // Removes what an earlier test left at this path, be it a folder or the plain file one test
    // puts there. A missing path is no error.
    fs::remove_all(WinToLinux(Folder));
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
  }
  // DoneApplication runs while Options and LaunchWindows still exist. Both are then deleted and
  // set to null so that no stale pointer reaches the next SetUp.
  void TearDown() override {
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    NetworkServerMode = false;
    ResetRegistryLocationForTest();
    ResetShortcutsDirForTest();
  }
  TLaunchButton* Button(const std::string& Command) {
    TLaunchButton* b = NewButton(PrimaryWindow);
    b->SetCommand(Command);
    return b;
  }
  std::string InFolder(const std::string& Name) { return Folder + "\\" + Name; }
  // Makes the folder first when it is missing, so a test can call this without having dropped
  // anything before.
  void MakeCopy(const std::string& Name, const std::string& Text = "link") {
    fs::create_directories(WinToLinux(Folder));
    WriteFile(WinToLinux(InFolder(Name)), Text);
  }

  // Both are Windows-style paths with backslashes and must go through WinToLinux before
  // std::filesystem or the file helpers can use them.
  std::string Desktop, Folder;
  std::vector<std::string> Boxes;
  std::deque<int> Answers;
};

// The key suffix changes the folder name only for the local location: " 2" gives "QRB Shortcuts 2"
// on the desktop, while the server hive with the same suffix still expects plain "Shortcuts" under
// the program directory.
TEST_F(ShortcutsFolder, EachRegistryLocationHasItsFolder) {
  std::string program;
  ProgramDir(program);
  struct Case {
    const char* What;
    bool Server, Hive;
    std::string Suffix, Expected;
  } cases[] = {
      {"local", false, false, "", Desktop + "\\QRB Shortcuts"},
      {"local with a key suffix", false, false, " 2", Desktop + "\\QRB Shortcuts 2"},
      {"network server", true, false, "", program + "\\Shortcuts"},
      {"server hive", false, true, " 2", program + "\\Shortcuts"},
  };
  for (const Case& c : cases) {
    // The directory is remembered between calls, so without this reset a row could be answered
    // with the result of the row before.
    ResetShortcutsDirForTest();
    NetworkServerMode = c.Server;
    RegistryRoot = c.Hive ? HKEY_USERS : HKEY_CURRENT_USER;
    RegistryKeySuffix = c.Suffix;
    std::string dir;
    // This call has to come before the creating one: it shows that asking without Create gives an
    // empty name while the folder does not exist.
    GetLocalShortcutsDir(false, dir);
    EXPECT_EQ(dir, "") << c.What << ": not made without Create";
    GetLocalShortcutsDir(true, dir);
    EXPECT_TRUE(SameText(dir, c.Expected)) << c.What << ": " << dir;
    EXPECT_TRUE(fs::is_directory(WinToLinux(c.Expected))) << c.What;
    // The network server and server hive rows share one folder. If it stayed, the second of them
    // would not start from a missing folder.
    fs::remove_all(WinToLinux(c.Expected));
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ShortcutsFolder, AFolderThatCannotBeMadeFailsOnceForTheRun) {
  // A file and a directory cannot share a name, so this makes creating the folder fail.
  WriteFile(WinToLinux(Folder), "a file in the way");
  // Starts non-empty so that the check below proves the failing call clears the string.
  std::string dir = "x";
  GetLocalShortcutsDir(true, dir);
  EXPECT_EQ(dir, "");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Unable to create a directory for local shortcuts.");
  // The obstacle is gone, yet the second call still gives an empty name and shows no second box:
  // the failure is remembered until ResetShortcutsDirForTest.
  fs::remove(WinToLinux(Folder));
  GetLocalShortcutsDir(true, dir);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(Boxes.size(), 1u);

  // A dropped shortcut then stays where it was dropped.
  TLaunchButton* b = NewButton(PrimaryWindow);
  CopyToShortcutsFolder(b, Desktop + "\\Drop.lnk");
  EXPECT_EQ(b->Command(), Desktop + "\\Drop.lnk");
}

// An older copy of the same name is replaced only when the user says so; a
// refusal leaves it as it was and the new button points at the dropped file.
TEST_F(ShortcutsFolder, ADroppedShortcutIsCopiedWithoutOverwritingSilently) {
  std::string dropped = Desktop + "\\Tool.lnk";
  WriteFile(WinToLinux(dropped), "new");
  TLaunchButton* b = NewButton(PrimaryWindow);
  CopyToShortcutsFolder(b, dropped);
  EXPECT_TRUE(SameText(b->Command(), InFolder("Tool.lnk"))) << b->Command();
  EXPECT_EQ(ReadFile(WinToLinux(InFolder("Tool.lnk"))), "new");
  EXPECT_TRUE(Boxes.empty());

  // The copy now differs from the dropped file, which still holds "new", so the content read back
  // tells whether it was overwritten.
  WriteFile(WinToLinux(InFolder("Tool.lnk")), "old");
  Answers = {IDNO};
  TLaunchButton* c = NewButton(PrimaryWindow);
  CopyToShortcutsFolder(c, dropped);
  EXPECT_EQ(c->Command(), dropped);
  EXPECT_EQ(ReadFile(WinToLinux(InFolder("Tool.lnk"))), "old");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("already contains a file called 'Tool.lnk'"), std::string::npos);

  Answers = {IDYES};
  TLaunchButton* d = NewButton(PrimaryWindow);
  CopyToShortcutsFolder(d, dropped);
  EXPECT_TRUE(SameText(d->Command(), InFolder("Tool.lnk")));
  EXPECT_EQ(ReadFile(WinToLinux(InFolder("Tool.lnk"))), "new");

  // A copy dragged out of the folder onto a window is taken as it is.
  Boxes.clear();
  TLaunchButton* e = NewButton(PrimaryWindow);
  // The source already lies in the folder, so there is nothing to copy and no name clash to ask
  // about. The command must match exactly here, not just by SameText.
  CopyToShortcutsFolder(e, InFolder("Tool.lnk"));
  EXPECT_EQ(e->Command(), InFolder("Tool.lnk"));
  EXPECT_TRUE(Boxes.empty());
}

// A copy is used when a button without an ID list names it, in any case or
// spelling of the same path; one named only by an ID-list button is unused.
TEST_F(ShortcutsFolder, UnusedCopiesAreListedAndDeletedAfterTheQuestion) {
  MakeCopy("Used.lnk");
  MakeCopy("Spelled.LNK");
  MakeCopy("IdList.lnk");
  MakeCopy("Old.pif");
  MakeCopy("Notes.txt");
  // A directory with a shortcut's extension, which must not be taken for a copy.
  fs::create_directories(WinToLinux(InFolder("Sub.lnk")));
  Button(AnsiUpperCase(InFolder("Used.lnk")));
  // This resolves to Folder\spelled.lnk, so it matches Spelled.LNK only when the path is
  // normalised and case is ignored.
  Button(Folder + "\\..\\QRB Shortcuts\\spelled.lnk");
  TLaunchButton* withList = Button(InFolder("IdList.lnk"));
  withList->SetIDList(GetIDList(Desktop));
  // Without a list this button would count as an ordinary user of IdList.lnk, and the checks below
  // would fail for a misleading reason.
  ASSERT_NE(withList->IDList, nullptr);

  Answers = {IDNO};
  DeleteUnusedShortcuts();
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string& q = Boxes[0];
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // question begins with this text.
  EXPECT_EQ(q.rfind("Would you like to delete unused shortcuts in the following directory?\r" + Folder + "\r\r", 0), 0u)
      << q;
  EXPECT_NE(q.find("IdList.lnk"), std::string::npos);
  EXPECT_NE(q.find("Old.pif"), std::string::npos);
  for (const char* kept : {"Used.lnk", "Spelled.LNK", "Notes.txt", "Sub.lnk"})
    EXPECT_EQ(q.find(kept), std::string::npos) << kept;
  // Two of the six entries count: IdList.lnk and Old.pif. The list is still filled after a No.
  EXPECT_EQ(CountStrs(UnusedShortcutList), 2);
  EXPECT_TRUE(fs::exists(WinToLinux(InFolder("Old.pif"))));

  // Yes, then the shell's own question about sending them to the Recycle Bin.
  Boxes.clear();
  Answers = {IDYES, IDYES};
  DeleteUnusedShortcuts();
  EXPECT_FALSE(fs::exists(WinToLinux(InFolder("Old.pif"))));
  EXPECT_FALSE(fs::exists(WinToLinux(InFolder("IdList.lnk"))));
  EXPECT_TRUE(fs::exists(WinToLinux(InFolder("Used.lnk"))));
  EXPECT_TRUE(fs::exists(WinToLinux(InFolder("Spelled.LNK"))));
  EXPECT_TRUE(fs::exists(WinToLinux(InFolder("Notes.txt"))));

  // Nothing left unused: no question.
  Boxes.clear();
  DeleteUnusedShortcuts();
  EXPECT_TRUE(Boxes.empty());
}

// A null object marks a window that is listed but not open. Its buttons cannot be looked through,
// so no copy can be called unused, not even Orphan.lnk, which no open button names.
TEST_F(ShortcutsFolder, AListedWindowThatIsNotOpenOffersNothing) {
  MakeCopy("Orphan.lnk");
  LaunchWindows->AddObject("Closed", nullptr);
  DeleteUnusedShortcuts();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(fs::exists(WinToLinux(InFolder("Orphan.lnk"))));
}

}  // namespace

namespace {

class StartupReport : public ShortcutsFolder {
protected:
  // The base SetUp runs first because it opens the windows. The list and count are replaced
  // afterwards, so each test begins with none recorded.
  void SetUp() override {
    ShortcutsFolder::SetUp();
    delete ManualFixButtons;
    ManualFixButtons = new TButtonList();
    FixedVirtualTargetCount = 0;
  }
  void TearDown() override {
    delete ManualFixButtons;
    ManualFixButtons = nullptr;
    FixedVirtualTargetCount = 0;
    ShortcutsFolder::TearDown();
  }
  // The button starts transparent so that a change to opaque can be seen. Adding it to
  // ManualFixButtons is what marks it for manual correction.
  TLaunchButton* ManualButton() {
    TLaunchButton* b = Button("");
    b->SetTransparent(true);
    ManualFixButtons->Add(b);
    return b;
  }
  static constexpr const char* Head =
      "Invalid virtual commands have been read from the Windows Registry. Launch buttons referring to virtual "
      "folders have been corrected.\r\rThe likely cause is :-\r";
  static constexpr const char* Help =
      "For more information, press F1 after closing this dialog, and read the help on Internet Explorer.";
};

// A box needs at least one corrected button, and under the server hive at least one manual one
// too: 3 fixed and 0 manual shows nothing there, while 2 fixed and 0 manual does locally. The hive
// also selects the cause that is named.
TEST_F(StartupReport, WhatIsShownForEachCase) {
  struct Case {
    const char* What;
    bool Hive;
    int Fixed, Manual;
    std::string Expected;  // '' for no box
  } cases[] = {
      {"local, nothing manual", false, 2, 0,
       std::string(Head) + "Windows has been upgraded.\r\rNo buttons require manual correction.\r\r" + Help},
      {"local, two manual", false, 1, 2,
       std::string(Head) + "Windows has been upgraded.\r\r2 buttons require manual correction. These buttons have "
                           "been coloured opaque red. You MUST delete and recreate them.\r\r" + Help},
      {"server hive, nothing manual", true, 3, 0, ""},
      {"server hive, one manual", true, 1, 1,
       std::string(Head) + "The network server is running a different version of Windows.\r\r1 buttons require "
                           "manual correction. These buttons have been coloured opaque red. You MUST delete and "
                           "recreate them.\r\r" + Help},
      {"no corrections", false, 0, 2, ""},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    // The report leaves the list pointer null, so every row needs a new list before ManualButton
    // can add to it.
    delete ManualFixButtons;
    ManualFixButtons = new TButtonList();
    RegistryRoot = c.Hive ? HKEY_USERS : HKEY_CURRENT_USER;
    FixedVirtualTargetCount = c.Fixed;
    std::vector<TLaunchButton*> manual;
    for (int i = 0; i < c.Manual; ++i) manual.push_back(ManualButton());
    // Not in the list, so it must keep its colour even when the manual buttons turn red.
    TLaunchButton* other = Button("");
    ReportVirtualTargetFixes();
    if (c.Expected.empty()) {
      EXPECT_TRUE(Boxes.empty()) << c.What;
    } else {
      ASSERT_EQ(Boxes.size(), 1u) << c.What;
      EXPECT_EQ(Boxes[0], c.Expected) << c.What;
    }
    for (TLaunchButton* b : manual) {
      // Colouring depends on the fixed count alone: with 0 fixed and 2 manual, both buttons stay
      // transparent and are not red.
      EXPECT_EQ(b->Color() == clRed, c.Fixed > 0) << c.What;
      EXPECT_EQ(b->Transparent(), c.Fixed == 0) << c.What;
    }
    EXPECT_NE(other->Color(), clRed) << c.What;
    EXPECT_EQ(FixedVirtualTargetCount, 0) << c.What;
    EXPECT_EQ(ManualFixButtons, nullptr) << c.What;
  }
}

// A button freed before the report (its window failed to load) is not touched.
TEST_F(StartupReport, AButtonFreedBeforeTheReportIsLeftOut) {
  TLaunchButton* gone = ManualButton();
  ManualButton();
  delete gone;
  FixedVirtualTargetCount = 1;
  ReportVirtualTargetFixes();
  ASSERT_EQ(Boxes.size(), 1u);
  // Two buttons were listed and one deleted, so the count must be 1. The leading carriage return
  // keeps a longer number ending in 1 from matching.
  EXPECT_NE(Boxes[0].find("\r1 buttons require manual correction."), std::string::npos);
}

}  // namespace
