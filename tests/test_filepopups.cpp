// The main form's file popup menus: which items ppFile shows and enables for
// a line, the menu's folder and a selection, its shell items at the top, the
// sort items, and ppFileMove's choice for dropped files (offered once per
// choice; a move to another file system keeps the files until they are copied).
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <QtCore/QTimer>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LauncherFixture.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellAPI.h"
#include "ShellAPI_Drop.h"
#include "TestSupport.h"
#include "WinReg.h"
#include "WinUser.h"
#include "_NewShortcut.h"
#include "_Popups.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

// Opens the file menus' popups over a small folder in the prefix and checks what they show, enable
// and do. SetUp puts a button on the primary window and opens its file menu on that folder. A test
// then sets the menu's hot item, opens a popup through Shown() or ShowFileMoveContextMenu, and
// reads the items or clicks them. A popup responder stands in for the user's choice, and a message
// box responder records texts in Boxes. Application, options and windows are globals, so TearDown
// must take them down before the next test builds its own.
class FilePopups : public ::testing::Test {
protected:
  void SetUp() override {
    // Static storage keeps the arguments valid after SetUp returns, as a Qt application object
    // requires of the argc and argv it is given.
    static int argc = 1;
    static char name[] = "test_filepopups";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\FilePopupsTest";
    TRegistry raw;
    // The key is deleted before CreateOptions, so settings left by an earlier test or run cannot
    // reach the options made here.
    raw.DeleteKey("\\FilePopupsTest");
    CreateOptions();
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    testsupport::CreateMainFormSplashHeld();
    fmPopups->Hide();
    // The counter gives each test in the process its own folder: the first gets C:\POP1, which is
    // drive_c/POP1 under the prefix. Files that one test moves or deletes are therefore not missed
    // by the next.
    static int n = 0;
    Name = "POP" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/folder");
    for (const char* f : {"a.txt", "b.txt", "c.doc"}) WriteFile(LinuxDir + "/" + f, "x");
    // The mask strips icon and default-button flags before the comparison: MB_YESNO with
    // MB_ICONQUESTION is 0x24, and 0x24 & 0xF gives 4, which is MB_YESNO. Yes/No boxes are thus
    // answered Yes and the others OK, so no test waits for a user.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      return (Type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    W = PrimaryWindow;
    W->SetBounds(0, 0, 400, 120);
    W->Show();
    W->NewButtonPos = Point(4, 4);
    Button = NewButton(W);
    Button->SetCommand(WinDir);
    Button->SetVisible(true);
    // FileMenuOwner is read only after this call, which opens the button's menu; F and M depend on
    // it.
    Button->ShowFileMenu(false);
    ASSERT_NE(Button->FileMenuOwner, nullptr);
    F = Button->FileMenuOwner;
    M = F->FileMenu;
  }
  void TearDown() override {
    SetPopupMenuResponderForTest(nullptr);
    // A lazy unmount succeeds even if something still has a file open there, so a tmpfs does not
    // outlive its test.
    for (const std::string& m : Mounts) umount2(m.c_str(), MNT_DETACH);
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    // The responder captures this fixture, so it has to go before the fixture does. It is kept
    // until the windows are deleted, so that a box raised on the way down is still answered and
    // recorded.
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
    FileMenuOptions->ResetToDefaults();
  }
  // Finds the first line whose name and extension together equal N, so the extension must bring
  // its own dot. A miss gives nullptr, which SetHotItem takes as "the folder itself"; a mistyped
  // name therefore tests the folder instead of failing by itself.
  TFileMenuItem* Line(const std::string& N) {
    for (TFileMenuItem* p = M->Items->First; p; p = p->next)
      if (p->Name + p->Extension == N) return p;
    return nullptr;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> r;
    for (TFileMenuItem* p = M->Items->First; p; p = p->next) r.push_back(p->Name + p->Extension);
    return r;
  }
  // Opens ppFile for the menu as a right-click does, dismissing it; the
  // shown items' names (own items) or captions (shell items) in order.
  std::vector<std::string> Shown() {
    // Returning 0 means that nothing was chosen. The call then comes back with the items still in
    // the state they were shown in, which the loop below reads.
    SetPopupMenuResponderForTest([](HMENU, UINT, const RECT&) -> UINT { return 0; });
    fmPopups->ShowFileContextMenu(M);
    std::vector<std::string> r;
    TMenuItem* root = fmPopups->ppFile->Items();
    // Only the top level is walked. Items inside a submenu are missing from the result, and the
    // tests read those through their own fields.
    for (int i = 0; i < root->Count(); ++i) {
      TMenuItem* item = root->Items(i);
      if (!item->Visible() || item->IsLine()) continue;
      // An item without a component name is taken for one of the shell's and gets a "shell:"
      // prefix. A disabled item gets a suffix, so a greyed mnDelete is reported as "mnDelete
      // (off)".
      std::string id = item->Name().empty() ? "shell:" + item->Caption() : item->Name();
      r.push_back(item->Enabled() ? id : id + " (off)");
    }
    return r;
  }
  bool Mount(const std::string& Rel, const std::string& Options) {
    fs::create_directories(LinuxDir + "/" + Rel);
    if (mount("tmpfs", (LinuxDir + "/" + Rel).c_str(), "tmpfs", 0, Options.c_str()) != 0) return false;
    // Recorded only once the mount has succeeded, so TearDown unmounts exactly what was mounted,
    // even when a second mount fails and the test is skipped.
    Mounts.push_back(LinuxDir + "/" + Rel);
    return true;
  }

  // WinDir and LinuxDir are the same folder: the first is the path the menus work with, the second
  // the one used to look at the disk.
  std::string Name, WinDir, LinuxDir;
  // Boxes holds the message texts in the order they came up; Mounts holds the Linux paths to
  // unmount.
  std::vector<std::string> Boxes, Mounts;
  TLaunchWindow* W = nullptr;
  TLaunchButton* Button = nullptr;
  TMenuOwner* F = nullptr;
  TFileMenu* M = nullptr;
};

using Items = std::vector<std::string>;

TEST_F(FilePopups, ItemsForALineTheFolderAndASelection) {
  const Items tail = {"mnSelectAll", "mnInvertSelection"};
  // A line: the shell's items of the file first, then the menu's own.
  M->SetHotItem(Line("c.doc"));
  Items line = Shown();
  ASSERT_FALSE(line.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(line.front().rfind("shell:", 0), 0u) << line.front();
  Items own;
  // The shell's items are filtered out because their captions and number depend on the file type;
  // only the menu's own items have a fixed list.
  for (const std::string& s : line)
    if (s.rfind("shell:", 0) != 0) own.push_back(s);
  EXPECT_EQ(own, Items({"mnDelete", "mnRename", "mnEditSubMenu", "mnSelectAll", "mnInvertSelection",
                        "mnShowPasteStatus (off)", "mnNew", "mnSortBy", "mnReverse", "mnReload", "mnCancelFile"}));
  EXPECT_EQ(fmPopups->ppFile->Alignment, paRight);
  EXPECT_EQ(fmPopups->LastFilePath, WinDir + "\\c.doc");
  // Copy, cut and paste are not in the top-level list above, so their state is read directly.
  // Paste is off because nothing has been copied yet.
  EXPECT_TRUE(fmPopups->mnCopyFile->Enabled());
  EXPECT_TRUE(fmPopups->mnCutFile->Enabled());
  EXPECT_FALSE(fmPopups->mnPasteFiles->Enabled());

  // No line: the folder itself, beside the parent button; no delete or rename.
  M->SetHotItem(nullptr);
  // The same items as for a line must appear here, with delete and rename greyed rather than
  // hidden.
  own.clear();
  for (const std::string& s : Shown())
    if (s.rfind("shell:", 0) != 0) own.push_back(s);
  EXPECT_EQ(own, Items({"mnDelete (off)", "mnRename (off)", "mnEditSubMenu", "mnSelectAll", "mnInvertSelection",
                        "mnShowPasteStatus (off)", "mnNew", "mnSortBy", "mnReverse", "mnReload", "mnCancelFile"}));
  EXPECT_EQ(fmPopups->ppFile->Alignment, paLeft);
  EXPECT_EQ(fmPopups->LastFilePath, WinDir);

  // Several lines selected, the right-click on one of them: the selection's
  // items and the common ones; no shell items.
  M->Items->Select(Line("a.txt"));
  M->Items->Select(Line("b.txt"));
  M->SetHotItem(Line("b.txt"));
  EXPECT_EQ(Shown(), Items({"mnSelectAll", "mnInvertSelection", "mnShowPasteStatus (off)", "mnDeleteSelectedfiles",
                            "mnOpenSelectedFiles", "mnCopySelectedFiles", "mnCutSelectedFiles", "mnSortBy",
                            "mnReverse", "mnReload", "mnCancelFile"}));

  // Copied files make the paste items available.
  M->Items->SetAllSelected(false);
  // The selection was cleared just before, so this click runs with an empty selection and must
  // pass without a message box; the last check of the test covers that.
  fmPopups->mnCopySelectedFiles->Click();  // nothing selected: nothing copied
  M->SetHotItem(Line("a.txt"));
  // Opening the popup points it at the hot item, as the LastFilePath checks above show, so it
  // comes before the click. The second opening, after the copy, brings the paste items up to date.
  Shown();
  fmPopups->mnCopyFile->Click();
  Shown();
  EXPECT_TRUE(fmPopups->mnPasteFiles->Enabled());
  EXPECT_TRUE(fmPopups->mnShowPasteStatus->Enabled());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(FilePopups, SortItemsNameTheOtherOrder) {
  M->SetHotItem(nullptr);
  Shown();
  // By extension c.doc comes before the two .txt files, by name it comes after them. One click on
  // the sort item must therefore change the order, and a second must restore it.
  const Items start = Names();
  // The caption names the order a click will switch to, so "Sort by name" means the lines are now
  // sorted by extension.
  EXPECT_EQ(fmPopups->mnSortBy->Caption(), "Sort by name");
  fmPopups->mnSortBy->Click();
  Shown();
  EXPECT_EQ(fmPopups->mnSortBy->Caption(), "Sort by extension");
  EXPECT_NE(Names(), start);
  fmPopups->mnSortBy->Click();
  Shown();
  EXPECT_EQ(fmPopups->mnSortBy->Caption(), "Sort by name");
  EXPECT_EQ(Names(), start);
  fmPopups->mnReverse->Click();
  Items reversed = start;
  // The whole list is expected to turn round, whatever kinds of line it holds.
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(Names(), reversed);
}

TEST_F(FilePopups, DeleteFromTheMenuGoesThroughTheFileOperation) {
  M->SetHotItem(Line("c.doc"));
  Shown();
  // If the deletion asks for confirmation, SetUp's responder answers Yes. Should the file survive,
  // the first box text is printed as a clue.
  fmPopups->mnDelete->Click();
  EXPECT_FALSE(fs::exists(LinuxDir + "/c.doc")) << (Boxes.empty() ? "" : Boxes.front());
}

// A quick choice is not offered again; a menu closed at once without one is.
TEST_F(FilePopups, TheDropChoiceIsOfferedOncePerChoice) {
  // The source lies in a temporary folder outside the test's own, so the checks can tell the moved
  // file from the original.
  std::string other = testsupport::MakeTempDir("other");
  WriteFile(other + "/given.txt", "g");
  int shown = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) -> UINT {
    ++shown;
    // The command number is what a tracked popup returns for the item picked, so this plays a
    // click on the move item.
    return fmPopups->mnMoveFiles->Command();
  });
  FileDragDrop->SetSource(LinuxToWin(other + "/given.txt"));
  FileDragDrop->SetTarget(WinDir + "\\folder");
  fmPopups->ShowFileMoveContextMenu(M);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(fs::exists(LinuxDir + "/folder/given.txt"));
  EXPECT_FALSE(fs::exists(other + "/given.txt"));

  shown = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) -> UINT {
    ++shown;
    // Zero on every call plays a user whose popup closes at once. The test asks only for more than
    // one showing, not for an exact number.
    return 0;
  });
  FileDragDrop->SetSource(WinDir + "\\a.txt");
  FileDragDrop->SetTarget(WinDir + "\\folder");
  // The button is the sender here and the menu was above; both are accepted, while the window
  // further down is not.
  fmPopups->ShowFileMoveContextMenu(Button);
  EXPECT_GT(shown, 1);
  EXPECT_TRUE(fs::exists(LinuxDir + "/a.txt"));
  // Other senders get no menu.
  shown = 0;
  fmPopups->ShowFileMoveContextMenu(W);
  EXPECT_EQ(shown, 0);
}

TEST_F(FilePopups, DropChoicesFollowTheDrives) {
  fs::create_directories(LinuxDir + "/cd");
  WriteFile(LinuxDir + "/cd/track.txt", "t");
  // The link in dosdevices creates drive R:, and the registry value below declares its type. Both
  // are needed for R: to count as a CD drive.
  ASSERT_EQ(symlink((LinuxDir + "/cd").c_str(), (PrefixDir() + "/dosdevices/r:").c_str()), 0);
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size counts the terminating zero: five letters of "cdrom" and one more make 6.
  RegSetValueEx(key, "R:", 0, REG_SZ, reinterpret_cast<const BYTE*>("cdrom"), 6);
  // Each row gives the expected state of the three choices. A move needs a source that can be
  // deleted, so a CD source loses only the move. A CD target can take nothing, so all three are
  // off. A drive root can only be linked to.
  struct Case {
    const char* What;
    std::string Source, Target;
    bool Copy, Move, Links;
  } cases[] = {
      {"C: to C:", WinDir + "\\a.txt", WinDir + "\\folder", true, true, true},
      {"from a CD", "R:\\track.txt", WinDir + "\\folder", true, false, true},
      {"onto a CD", WinDir + "\\a.txt", "R:\\", false, false, false},
      {"a drive root", "C:\\", WinDir + "\\folder", false, false, true},
  };
  // Choosing Cancel leaves the files alone, so a.txt is still in place when the third row uses it
  // again.
  SetPopupMenuResponderForTest([](HMENU, UINT, const RECT&) -> UINT { return fmPopups->mnCancelFileMove->Command(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    FileDragDrop->SetSource(c.Source);
    FileDragDrop->SetTarget(c.Target);
    fmPopups->ShowFileMoveContextMenu(M);
    EXPECT_EQ(fmPopups->mnCopyFiles->Enabled(), c.Copy);
    EXPECT_EQ(fmPopups->mnMoveFiles->Enabled(), c.Move);
    EXPECT_EQ(fmPopups->mnMakeLinks->Enabled(), c.Links);
  }
  // The drive type and its link lie outside the test's own folder, so they are removed here to
  // keep R: out of later tests.
  RegDeleteValue(key, "R:");
  RegCloseKey(key);
  fs::remove(PrefixDir() + "/dosdevices/r:");
}

// A move onto another file system copies first; what does not fit stays where it was.
TEST_F(FilePopups, DroppedFilesMoveToAnotherFileSystemOnlyOnceCopied) {
  // Mounting needs privileges that a build machine may not give, so a refusal skips the test.
  if (!Mount("other", "size=64k") || !Mount("tiny", "size=16k"))
    GTEST_SKIP() << "tmpfs mounts are not allowed here";
  WriteFile(LinuxDir + "/other/one.txt", "one");
  // 40 KiB fits into the 64 KiB mount beside one.txt, but not into the 16 KiB one, so the second
  // move has to fail for lack of space.
  WriteFile(LinuxDir + "/other/big.bin", std::string(40 * 1024, 'b'));
  SetPopupMenuResponderForTest([](HMENU, UINT, const RECT&) -> UINT { return fmPopups->mnMoveFiles->Command(); });
  FileDragDrop->SetSource(WinDir + "\\other\\one.txt");
  FileDragDrop->SetTarget(WinDir + "\\folder");
  fmPopups->ShowFileMoveContextMenu(M);
  // A tmpfs is a file system of its own, so a plain rename cannot carry the file across. The
  // contents must arrive by copying before the source goes.
  EXPECT_EQ(testsupport::ReadFile(LinuxDir + "/folder/one.txt"), "one");
  EXPECT_FALSE(fs::exists(LinuxDir + "/other/one.txt"));

  FileDragDrop->SetSource(WinDir + "\\other\\big.bin");
  FileDragDrop->SetTarget(WinDir + "\\tiny");
  fmPopups->ShowFileMoveContextMenu(M);
  // The full size is checked, not mere existence, so a source cut short by the failed move would
  // show up too.
  EXPECT_EQ(fs::file_size(LinuxDir + "/other/big.bin"), 40u * 1024);
  EXPECT_FALSE(Boxes.empty());
}

// In the Recycle Bin its items are neither deleted, renamed, cut nor copied
// from this menu, and nothing new is made there.
TEST_F(FilePopups, TheRecycleBinOffersNoFileWork) {
  // pFrom is a list of names ended by an empty one, so the path needs a second zero after its own.
  std::string from = WinDir + "\\b.txt" + std::string(2, '\0');
  SHFILEOPSTRUCT op;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_ALLOWUNDO sends the file to the Recycle Bin instead of deleting it for good; the other two
  // flags keep questions and progress away.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  ASSERT_EQ(SHFileOperation(&op), 0);
  PItemIDList bin = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  TPIDLHolder hold(bin);
  M->OpenFolder(bin, false);
  // Without this check a missing line would set a null hot item, and both rounds of the loop would
  // test the folder.
  ASSERT_NE(Line("b.txt"), nullptr);
  for (bool onLine : {true, false}) {
    SCOPED_TRACE(onLine);
    M->SetHotItem(onLine ? Line("b.txt") : nullptr);
    Shown();
    for (TMenuItem* i : {fmPopups->mnDelete, fmPopups->mnRename, fmPopups->mnEditSubMenu, fmPopups->mnCutFile,
                         fmPopups->mnNew})
      EXPECT_FALSE(i->Enabled()) << i->Name();
  }
}

// In My Computer a fixed drive can always be renamed (its label); the others
// only while their names are shown.
TEST_F(FilePopups, RenamingADriveFollowsItsTypeAndTheOption) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const struct {
    char Letter;
    const char* Type;
  } drives[] = {{'F', "fixed"}, {'G', "removable"}, {'H', "cdrom"}, {'J', "remote"}};
  for (const auto& d : drives) {
    std::string folder = LinuxDir + "/drive" + d.Letter;
    fs::create_directories(folder);
    // The link names are lower case and the registry values upper case: for F the link is "f:" and
    // the value "F:".
    std::string link = PrefixDir() + "/dosdevices/" + static_cast<char>(std::tolower(d.Letter)) + ":";
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0) << link;
    std::string name = std::string(1, d.Letter) + ":";
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(d.Type),
                  static_cast<DWORD>(strlen(d.Type) + 1));
  }
  PItemIDList computer = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(computer, CSIDL_DRIVES));
  TPIDLHolder hold(computer);
  // Opened only after all four drives have a link and a type, so that the listing can include
  // them.
  M->OpenFolder(computer, false);
  // Looks a drive up by its path, since the text on its line may carry a label. It moves the hot
  // item as it searches, so callers set the hot item again afterwards.
  auto lineOf = [&](char Letter) -> TFileMenuItem* {
    for (TFileMenuItem* p = M->Items->First; p; p = p->next) {
      std::string path;
      M->SetHotItem(p);
      M->GetHotItemPath(path);
      if (p->ItemKind == ikDrive && path == std::string(1, Letter) + ":\\") return p;
    }
    return nullptr;
  };
  // The fixed drive F can be renamed in both rows. G, H and J follow ShowNames, which is why each
  // drive is tried with the option off and on.
  struct Case {
    char Letter;
    bool ShowNames, Rename;
  } cases[] = {
      {'F', false, true}, {'F', true, true}, {'G', false, false}, {'G', true, true},
      {'H', false, false}, {'H', true, true}, {'J', false, false}, {'J', true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.Letter) + (c.ShowNames ? " with names" : " without names"));
    // This option is global; TearDown's ResetToDefaults puts it back.
    FileMenuOptions->DisplayRemovableDriveNames = c.ShowNames;
    TFileMenuItem* line = lineOf(c.Letter);
    ASSERT_NE(line, nullptr);
    M->SetHotItem(line);
    Shown();
    EXPECT_EQ(fmPopups->mnRename->Enabled(), c.Rename);
    // A drive is not cut or copied to be pasted elsewhere.
    EXPECT_FALSE(fmPopups->mnCutFile->Enabled());
    EXPECT_FALSE(fmPopups->mnCopyFile->Enabled());
  }
  for (const auto& d : drives) {
    RegDeleteValue(key, (std::string(1, d.Letter) + ":").c_str());
    fs::remove(PrefixDir() + "/dosdevices/" + static_cast<char>(std::tolower(d.Letter)) + ":");
  }
  RegCloseKey(key);
}

// A new shortcut made from the menu gets its line opened for renaming; one
// that the menu does not list (a filter hides it) is reported.
TEST_F(FilePopups, ANewShortcutIsFoundForRenaming) {
  // The shortcut dialogue runs inside the menu item's Click, so code after the click cannot fill
  // it in. A timer polls every 10 ms instead, enters the target and presses OK from within the
  // dialogue's event loop.
  auto makeShortcut = [&](const std::string& Target) {
    bool ran = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      for (int i = 0; !ran && i < Application->ComponentCount(); ++i)
        if (auto* f = dynamic_cast<TFM_NewShortcut*>(Application->Components(i)); f && f->Visible()) {
          // Marked done and stopped before OK is pressed, because the click may run further events
          // and must not bring this handler in twice.
          ran = true;
          timer.stop();
          f->edTarget->SetText(Target);
          f->btOK->Click();
        }
    });
    timer.start();
    M->SetHotItem(nullptr);
    Shown();
    fmPopups->mnNewShortcut->Click();
    EXPECT_TRUE(ran);
  };
  makeShortcut(WinDir + "\\a.txt");
  // The link is named after the whole target file name, so a.txt gives a.txt.LNK.
  ASSERT_TRUE(fs::exists(LinuxDir + "/a.txt.LNK"));
  ASSERT_NE(M->HotItem, nullptr);
  std::string name;
  M->HotItem->FullName(name);
  EXPECT_EQ(name, "a.txt.LNK");
  EXPECT_TRUE(FileMenuRenaming);
  EXPECT_NE(M->RenameEdit, nullptr);
  // Ends the edit opened by the first shortcut; otherwise FileMenuRenaming would still be true at
  // the check after the second one.
  M->EndRename(true);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  // Only text files listed.
  if (!M->FilterList) ParseFilter("*.txt", M->FilterList);
  M->FilterActive = true;
  // The list is rebuilt with the filter on. b.txt.LNK does not match *.txt, so the file is created
  // but has no line to rename.
  M->RefreshMenu();
  makeShortcut(WinDir + "\\b.txt");
  EXPECT_TRUE(fs::exists(LinuxDir + "/b.txt.LNK"));
  EXPECT_FALSE(FileMenuRenaming);
  // The first half left Boxes empty, so this comparison allows exactly one message.
  EXPECT_EQ(Boxes, std::vector<std::string>({"Failed to locate new shortcut."}));
}

}  // namespace
