// The program's shell context menus: which items a file, a folder, a program,
// a shortcut, a printer and a drive get, what the chosen item runs, the Send
// To and Print To submenus, printer control, and the menu's own items kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "FileOperations.h"
#include "ShellContextMenus.h"
#include "ShellDialogs.h"
#include "ShellLink.h"
#include "ShellItems.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinNetwork.h"
#include "WinSpool.h"
#include "WinDesktop.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Folder of the fake programs, kept at namespace scope because the trace check in the Open With
// test needs the full path of fakeview. It is empty until the environment's SetUp has run.
std::string gBin;

// Two applications for texts, the default one first, made before GIO looks.
class ContextMenuEnvironment : public ::testing::Environment {
public:
  // Runs once, before the first test. XDG_DATA_HOME and XDG_CONFIG_HOME must already be set, since
  // their values go straight into std::string, which cannot be built from a null pointer.
  void SetUp() override {
    const std::string sb = SandboxDir();
    gBin = sb + "/bin";
    for (const char* f : {"fakeed", "fakeview", "lp"}) MakeFakeProgram(gBin + "/" + f);
    // PATH is replaced, not extended, so a bare name such as lp can only find the fake in gBin and
    // no test prints on a real printer.
    setenv("PATH", gBin.c_str(), 1);
    fs::create_directories(sb + "/share");
    // The link keeps the system's MIME database in reach while XDG_DATA_DIRS, set next, hides the
    // system's installed applications. Without it files could not be recognised as text/plain;
    // without the narrowing, other programs could join the expected menus. create_symlink throws
    // if the link already exists, so the sandbox has to be new.
    fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakeed.desktop",
              "[Desktop Entry]\nType=Application\nName=E\nExec=fakeed %f\nMimeType=text/plain;\n");
    WriteFile(apps + "/fakeview.desktop",
              "[Desktop Entry]\nType=Application\nName=V\nExec=fakeview %f\nMimeType=text/plain;\n");
    // The index that update-desktop-database keeps: GIO lists a type's applications from it.
    // A browser for the addresses of channels.
    WriteFile(apps + "/fakebrowser.desktop",
              "[Desktop Entry]\nType=Application\nName=B\nExec=fakeview %u\nMimeType=x-scheme-handler/https;\n");
    WriteFile(apps + "/mimeinfo.cache", "[MIME Cache]\ntext/plain=fakeed.desktop;fakeview.desktop;\n"
                                        "x-scheme-handler/https=fakebrowser.desktop;\n");
    // Names E as the default for texts, which is why "&Open" runs fakeed in the tests below, while
    // V is reached only through "Open with V" or the chooser.
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\nx-scheme-handler/https=fakebrowser.desktop\n");
    // An extra verb on the Drive class. The drive case of the first test expects it after "Find",
    // with the ampersand of its caption kept.
    SetClassesValue("Drive\\shell\\scan", "&Scan disk");
  }
};
// Initialising this variable registers the environment before main starts the tests. GoogleTest
// takes ownership of the object, so it must not be deleted here.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new ContextMenuEnvironment);

class ContextMenuTest : public ::testing::Test {
protected:
  // Gives every test an empty output folder, a folder of its own on drive C, two fake printers,
  // recorded message boxes and a menu with one item of its own.
  void SetUp() override {
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    // The static counter survives from test to test, so the folders are CTX1, CTX2 and so on. They
    // lie in one shared prefix, where equal names would let one test see another's files.
    static int n = 0;
    Name = "CTX" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    // Laser is the default printer; Office Jet is paused with 2 jobs waiting. The menu captions,
    // the spooler log and the printer's property sheet are all checked against these values.
    Printers = {{"Laser", "file:/dev/null", true}, {"Office Jet", "usb://jet", false, true, 2}};
    // The fake spooler works on this very vector through its address: a test can change Jobs
    // before an Insert, and "Set as Default" shows up in the Default flags. TearDown must detach
    // it before the vector is destroyed.
    SetFakeSpoolerForTest(&Printers);
    FakeSpoolerLogForTest().clear();
    // Answers each box with OK at once and keeps its text, so a test never waits for a user and
    // can check that no failure was reported.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    Menu = new TPopupMenu(nullptr);
    auto* own = new TMenuItem(Menu);
    own->SetCaption("Cancel");
    Menu->Items()->Add(own);
    // The count of live shell allocations, taken as the last step of the setup. TearDown expects
    // the same number, so a test that keeps an item list without freeing it fails.
    Allocated = ShellAllocLiveCount();
  }
  // Order matters: the added items go while the menu still exists, and the two lists held by the
  // shared ContextMenu are freed before the allocations are counted. Holders local to a test body
  // have already released theirs by now.
  void TearDown() override {
    ContextMenu->RemoveContextItems(Menu);
    delete Menu;
    FreePIDL(ContextMenu->IDList);
    FreePIDL(ContextMenu->TargetIDList);
    SetFakeSpoolerForTest(nullptr);
    SetMessageBoxResponderForTest(nullptr);
    EXPECT_EQ(ShellAllocLiveCount(), Allocated);
    EXPECT_FALSE(ModalBusy);
  }

  std::string Win(const std::string& Rel) { return WinDir + "\\" + Rel; }
  std::string Linux(const std::string& Rel) { return LinuxDir + "/" + Rel; }
  // Lnk is a Linux path, Target a Windows one. A failed ASSERT leaves only this helper, not the
  // calling test, which then goes on with the failure recorded.
  void MakeLink(const std::string& Lnk, const std::string& Target) {
    TIShellLink l(Lnk);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }
  // The printer's entry in the Printers folder (the caller frees it).
  PItemIDList PrinterList(const std::string& Printer) {
    return testsupport::FindInSpecialFolder(CSIDL_PRINTERS, [&](LPCITEMIDLIST Item) {
      std::string name;
      GetPrinterOfPIDL(Item, name);
      return name == Printer;
    });
  }
  // The added items' captions, in menu order.
  std::vector<std::string> Added(TMenuItem* Parent = nullptr) {
    // At the top level a nonzero Tag marks an item as added, so "Cancel" with its Tag of 0 is left
    // out. In a submenu given as Parent every item counts, whatever its Tag.
    std::vector<std::string> r;
    TMenuItem* p = Parent ? Parent : Menu->Items();
    for (int i = 0; i < p->Count(); ++i)
      if (Parent || p->Items(i)->Tag != 0) r.push_back(p->Items(i)->Caption());
    return r;
  }
  // Returns the first item with exactly this caption, ampersand and tab included. With no match it
  // records a failure and returns null, so a test that uses the result at once relies on the
  // caption being there.
  TMenuItem* Item(const std::string& Caption, TMenuItem* Parent = nullptr) {
    TMenuItem* p = Parent ? Parent : Menu->Items();
    for (int i = 0; i < p->Count(); ++i)
      if (p->Items(i)->Caption() == Caption) return p->Items(i);
    ADD_FAILURE() << "no item " << Caption;
    return nullptr;
  }
  // Puts the shell's items at position 0, above the menu's own. A test may call it again without
  // cleaning up: Insert replaces the items of the call before. The holder frees the list on
  // return.
  void InsertFor(const std::string& WinPath) {
    TPIDLHolder l(GetIDList(WinPath));
    ASSERT_NE(l.PIDL, nullptr) << WinPath;
    ContextMenu->Insert(Menu, 0, l.PIDL);
  }

  std::string Out, Name, WinDir, LinuxDir;
  std::vector<TFakePrinter> Printers;
  std::vector<std::string> Boxes;
  TPopupMenu* Menu = nullptr;
  long Allocated = 0;
};

using Captions = std::vector<std::string>;

TEST_F(ContextMenuTest, ItemsOfEachKindOfObject) {
  WriteFile(Linux("note.txt"), "Dear ...");
  // Control bytes and an unknown extension keep this file from being taken for a text, so no
  // program is registered for it and "Open with..." stands first in its menu.
  WriteFile(Linux("data.zzq"), std::string("\x01\x02\x03\x04", 4));
  fs::create_directories(Linux("Sub"));
  MakeFakeProgram(Linux("TOOL.EXE"));
  MakeLink(Linux("note.txt.LNK"), Win("note.txt"));
  // A drive with an AutoRun.Inf, and a drive whose folder is gone (not ready).
  fs::create_directories(Linux("DriveD"));
  WriteFile(Linux("DriveD/AutoRun.Inf"), "[autorun]\nopen=setup.exe\n");
  ASSERT_EQ(WNetAddDrive("K:", Linux("DriveD")), WN_SUCCESS);
  fs::create_directories(Linux("Gone"));
  ASSERT_EQ(WNetAddDrive("L:", Linux("Gone")), WN_SUCCESS);
  // The list is made while the folder is still there and the folder is removed afterwards, so the
  // Insert further down gets a well-formed list whose drive has nothing behind it.
  TPIDLHolder gone(GetIDList("L:\\"));
  ASSERT_NE(gone.PIDL, nullptr);
  fs::remove(Linux("Gone"));

  // E and V are the Name entries of the two desktop files, in the order of the cache, and Laser is
  // the default printer of the fixture. A change to any of these changes this list.
  const Captions textVerbs = {"&Open", "Open with E", "Open with V", "Print ( Laser )", "Print To"};
  // Takes A by value and appends B to the copy, so textVerbs stays as it is for the cases that
  // follow.
  auto with = [](Captions A, const Captions& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  };
  struct Case {
    const char* What;
    std::string Path;
    Captions Expected;
  } cases[] = {
      {"text file", Win("note.txt"), with(textVerbs, {"Send To", "Quick View", "Properties", "-"})},
      {"unregistered file", Win("data.zzq"), {"Open with...", "Send To", "Quick View", "Properties", "-"}},
      // The folder class has verbs, so a folder is offered no "Open with...".
      {"folder", Win("Sub"), {"Open", "Explore", "Find", "Send To", "Properties", "-"}},
      {"program", Win("TOOL.EXE"), {"Open", "Send To", "Quick View", "Properties", "-"}},
      {"shortcut", Win("note.txt.LNK"),
       with(textVerbs, {"Send To", "Quick View", "Properties", "Properties of Link", "-"})},
      {"drive", "K:\\", {"Auto Play", "Open", "Explore", "Find", "&Scan disk", "Send To", "Properties", "-"}},
      {"file on that drive", "K:\\AutoRun.Inf",
       with({"Auto Play"}, with(textVerbs, {"Send To", "Quick View", "Properties", "-"}))},
  };
  // All cases share one menu, and Added() must match exactly. Each comparison thus also shows that
  // nothing of the previous case was left behind: after the text file, the unregistered file must
  // have no "Print To".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    InsertFor(c.Path);
    EXPECT_EQ(Added(), c.Expected);
    // The menu's own item stays, after the added ones.
    EXPECT_EQ(Menu->Items()->Items(Menu->Items()->Count() - 1)->Caption(), "Cancel");
  }

  // A drive that is not ready gets nothing.
  ContextMenu->Insert(Menu, 0, gone.PIDL);
  EXPECT_EQ(Added(), Captions());

  struct PrinterCase {
    const char* Printer;
    int Jobs;  // of Office Jet, which is paused
    Captions Expected;
  } printers[] = {
      {"Laser", 2, {"Open", "Set as Default", "Properties", "-"}},
      {"Office Jet", 2, {"Open", "Resume Printing", "Purge Printing", "Set as Default", "Properties", "-"}},
      // Paused with its queue empty: it can still be resumed.
      {"Office Jet", 0, {"Open", "Resume Printing", "Set as Default", "Properties", "-"}},
  };
  for (const PrinterCase& c : printers) {
    SCOPED_TRACE(std::string(c.Printer) + " " + std::to_string(c.Jobs));
    Printers[1].Jobs = c.Jobs;
    TPIDLHolder p(PrinterList(c.Printer));
    ASSERT_NE(p.PIDL, nullptr);
    ContextMenu->Insert(Menu, 0, p.PIDL);
    EXPECT_EQ(Added(), c.Expected);
    EXPECT_EQ(Item("Set as Default")->Checked(), std::string(c.Printer) == "Laser");
  }
  // The mappings are not part of what TearDown undoes, so the test takes away its drives itself.
  WNetRemoveDrive("K:");
  WNetRemoveDrive("L:");
}

TEST_F(ContextMenuTest, ChosenItemsRunTheirVerbs) {
  WriteFile(Linux("note.txt"), "Dear ...");
  MakeLink(Linux("note.txt.LNK"), Win("note.txt"));
  InsertFor(Win("note.txt"));
  Item("Open with V")->Click();
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "fakeview");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({Linux("note.txt")}));

  // Print To lists the printers, the default checked; the name goes to the spooler whole.
  fs::remove_all(Out);
  // The folder is emptied and made again under the same path, which FAKE_OUT still names. The next
  // FakeRuns then sees only the next click, and a size of 1 means exactly one new run.
  fs::create_directories(Out);
  TMenuItem* printTo = Item("Print To");
  EXPECT_EQ(Added(printTo), Captions({"Laser\t  on file:/dev/null", "Office Jet\t  on usb://jet"}));
  EXPECT_TRUE(printTo->Items(0)->Checked());
  EXPECT_FALSE(printTo->Items(1)->Checked());
  printTo->Items(1)->Click();
  runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "lp");
  // The printer name stays one argument in spite of its blank. The "--" ends the options, so a
  // file name that begins with a dash could not be read as one.
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({"-d", "Office Jet", "--", Linux("note.txt")}));

  // A shortcut's Open acts on the shortcut itself, which opens its target.
  fs::remove_all(Out);
  fs::create_directories(Out);
  InsertFor(Win("note.txt.LNK"));
  EXPECT_EQ(ContextMenu->Path, Win("note.txt.LNK"));
  EXPECT_EQ(ContextMenu->TargetPath, Win("note.txt"));
  Item("&Open")->Click();
  runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "fakeed");
}

TEST_F(ContextMenuTest, SendToCopiesToTheChosenTarget) {
  WriteFile(Linux("note.txt"), "Dear ...");
  fs::create_directories(Linux("Backup"));
  std::string sendTo;
  SpecialFolderPath(CSIDL_SENDTO, sendTo);
  std::string linuxSendTo = WinToLinux(sendTo);
  fs::create_directories(linuxSendTo);
  MakeLink(linuxSendTo + "/" + Name + " Backup.LNK", Win("Backup"));
  {
    // A shortcut saved without a target. It still gets its item in the submenu, but a disabled
    // one. The inner block closes the link before the menu is built.
    TIShellLink none(linuxSendTo + "/" + Name + " Nowhere.LNK");
    ASSERT_TRUE(none.Save());
  }
  InsertFor(Win("note.txt"));
  TMenuItem* head = Item("Send To");
  // The caption is the shortcut's file name without its extension: "CTX3 Backup.LNK" gives "CTX3
  // Backup". The folder's name in front tells this test's entries from others in the shared Send
  // To folder.
  TMenuItem* backup = Item(Name + " Backup", head);
  TMenuItem* nowhere = Item(Name + " Nowhere", head);
  ASSERT_TRUE(backup && nowhere);
  EXPECT_TRUE(backup->Enabled());
  EXPECT_FALSE(nowhere->Enabled());
  backup->Click();
  EXPECT_EQ(ReadFile(Linux("Backup/note.txt")), "Dear ...");
  // The source must still be there: sending to a folder copies and does not move.
  EXPECT_EQ(ReadFile(Linux("note.txt")), "Dear ...");
  fs::remove(linuxSendTo + "/" + Name + " Backup.LNK");
  fs::remove(linuxSendTo + "/" + Name + " Nowhere.LNK");

  // A shortcut to a printer: the file is printed there, by the shortcut's drop verb.
  std::string jetLink = linuxSendTo + "/" + Name + " Jet.LNK";
  {
    TPIDLHolder jet(PrinterList("Office Jet"));
    ASSERT_NE(jet.PIDL, nullptr);
    TIShellLink l(jetLink);
    ASSERT_TRUE(l.Ok);
    // The target is set as an item list because a printer is an entry of the Printers folder and
    // has no file path that SetPath could take.
    ASSERT_EQ(l.ShellLink->SetIDList(jet.PIDL), S_OK);
    ASSERT_TRUE(l.Save());
  }
  EXPECT_TRUE(SendToTarget(Win("note.txt"), LinuxToWin(jetLink)));
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "lp");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({"-d", "Office Jet", "--", Linux("note.txt")}));
  // A print that cannot start fails; the send adds no box of its own.
  Boxes.clear();
  EXPECT_FALSE(SendToTarget(Win("missing.txt"), LinuxToWin(jetLink)));
  // Other boxes may appear, since the failed print can report itself. Only the text that would
  // come from the send on top of it is refused.
  for (const std::string& b : Boxes) EXPECT_EQ(b.find("Failed to send"), std::string::npos) << b;
  fs::remove(jetLink);
}

TEST_F(ContextMenuTest, PrinterItemsReachTheSpooler) {
  TPIDLHolder jet(PrinterList("Office Jet"));
  ASSERT_NE(jet.PIDL, nullptr);
  // One Insert serves all three clicks, so the items stay usable after each. The log must hold the
  // three commands in the order of the clicks.
  ContextMenu->Insert(Menu, 0, jet.PIDL);
  Item("Resume Printing")->Click();
  Item("Purge Printing")->Click();
  Item("Set as Default")->Click();
  EXPECT_EQ(FakeSpoolerLogForTest(), Captions({"resume Office Jet", "purge Office Jet", "default Office Jet"}));
  EXPECT_FALSE(Printers[0].Default);
  EXPECT_TRUE(Printers[1].Default);
  EXPECT_TRUE(Boxes.empty());
  // Now resumed, with no jobs: neither pause nor purge.
  ContextMenu->Insert(Menu, 0, jet.PIDL);
  EXPECT_EQ(Added(), Captions({"Open", "Set as Default", "Properties", "-"}));
}

TEST_F(ContextMenuTest, OwnItemsAreKeptAndNeverTakenOver) {
  WriteFile(Linux("note.txt"), "Dear ...");
  int ownClicks = 0;
  auto* own = new TMenuItem(Menu);
  own->SetCaption("Properties");
  own->OnClick = [&](TObject*) { ++ownClicks; };
  // This item has the caption of a shell item but a Tag of 0. Placed first, it stands where the
  // shell's items are inserted, the spot where the two could most easily be mixed up.
  Menu->Items()->Insert(0, own);
  InsertFor(Win("note.txt"));
  InsertFor(Win("note.txt"));
  // No second "Properties"; the own one keeps its handler.
  int count = 0;
  for (int i = 0; i < Menu->Items()->Count(); ++i) count += Menu->Items()->Items(i)->Caption() == "Properties";
  EXPECT_EQ(count, 1);
  own->Click();
  EXPECT_EQ(ownClicks, 1);
  // Starts with a value so that the check below proves the call clears the string for an item that
  // is not the shell's, and does not just leave it alone.
  std::string verb = "stale";
  ContextMenu->GetContextItemVerb(own, verb);
  EXPECT_EQ(verb, "");
  ContextMenu->RemoveContextItems(Menu);
  ASSERT_EQ(Menu->Items()->Count(), 2);
  // Compares the pointer and not the caption: the very object made above must survive, not a new
  // item that looks like it.
  EXPECT_EQ(Menu->Items()->Items(0), own);
  EXPECT_EQ(Menu->Items()->Items(1)->Caption(), "Cancel");
}

TEST_F(ContextMenuTest, NetworkDrivesConnectAndDisconnect) {
  SetNetworkPresentForTest(1);
  fs::create_directories(Linux("Share"));
  TNetDialogResponder answers;
  answers.Connect = [&](const std::vector<std::string>& Free, std::string& Letter, std::string& Folder) {
    EXPECT_FALSE(Free.empty());
    Letter = "N:";
    Folder = Win("Share");
    return true;
  };
  answers.Disconnect = [](const std::vector<TNetDrive>& Connected, std::string& Letter) {
    bool listed = false;
    for (const TNetDrive& d : Connected) listed = listed || d.LocalName == "N:";
    EXPECT_TRUE(listed);
    Letter = "N:";
    return true;
  };
  // The responder is a local object known by its address, so it has to be unset before the test
  // returns. The fixture does not do this.
  SetNetDialogResponderForTest(&answers);
  PItemIDList drives = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(drives, CSIDL_DRIVES));
  // The holder takes over the list of the drives folder and frees it at the end of the test;
  // otherwise the allocation count in TearDown would not match.
  TPIDLHolder hold(drives);
  ContextMenu->Insert(Menu, 0, drives);
  TMenuItem* network = Item("Network");
  ASSERT_TRUE(network);
  EXPECT_EQ(Added(network),
            Captions({"Connect...\tDrive", "Disconnect...\tDrive", "Capture...\tPort", "Release...\tPort",
                      "Find...\tComputer"}));
  // Items are picked by position, in the order of the captions just checked: 0 connects, 1
  // disconnects, 2 captures a port.
  network->Items(0)->Click();
  WriteFile(Linux("Share/x.txt"), "x");
  // This one test covers both mistakes. INVALID_FILE_ATTRIBUTES has all bits set, so a missing
  // file would fail it just as a directory would.
  EXPECT_EQ(GetFileAttributes("N:\\x.txt") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  network->Items(1)->Click();
  EXPECT_EQ(GetFileAttributes("N:\\x.txt"), INVALID_FILE_ATTRIBUTES);
  network->Items(2)->Click();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("cannot be captured"), std::string::npos);
  SetNetDialogResponderForTest(nullptr);
  SetNetworkPresentForTest(-1);
}


TEST_F(ContextMenuTest, PropertiesShowTheObjectsFacts) {
  WriteFile(Linux("note.txt"), "Dear ...");
  MakeLink(Linux("note.txt.LNK"), Win("note.txt"));
  std::vector<TPropertySheet> shown;
  // Keeps a copy of each sheet in place of showing a window, so the sheets can still be checked
  // after the click has returned.
  TPropertySheetResponder answer = [&](const TPropertySheet& S, TPropertySheet&) {
    shown.push_back(S);
    return false;
  };
  SetPropertySheetResponderForTest(&answer);
  InsertFor(Win("note.txt"));
  Item("Properties")->Click();
  ASSERT_EQ(shown.size(), 1u);
  // A reference into the vector: it must not be used after the shown.clear() below, nor after
  // another sheet is added.
  const TPropertySheet& file = shown[0];
  EXPECT_EQ(file.Title, "note.txt Properties");
  EXPECT_EQ(SheetValue(file, "Location:"), WinDir);
  // "Dear ..." is four letters, a blank and three dots, which makes 8 bytes.
  EXPECT_EQ(SheetValue(file, "Size:"), "8 bytes (8 bytes)");
  EXPECT_EQ(SheetValue(file, "MS-DOS name:"), "NOTE.TXT");
  EXPECT_FALSE(SheetValue(file, "Type:").empty());
  std::string modified = SheetValue(file, "Modified:");
  char year[8];
  time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
  // Only the four-digit year is looked for, so the test does not depend on how the date and time
  // are laid out.
  EXPECT_NE(modified.find(year), std::string::npos) << modified;
  EXPECT_TRUE(file.HasAttributes);
  EXPECT_FALSE(file.IsShortcut);

  // A shortcut: "Properties" is its target's, "Properties of Link" its own with the Shortcut page.
  shown.clear();
  InsertFor(Win("note.txt.LNK"));
  Item("Properties")->Click();
  Item("Properties of Link")->Click();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Title, "note.txt Properties");
  const TPropertySheet& link = shown[1];
  EXPECT_EQ(link.Title, "note.txt.LNK Properties");
  EXPECT_EQ(SheetValue(link, "Type:"), "Shortcut");
  ASSERT_EQ(link.Pages.size(), 2u);
  EXPECT_EQ(link.Pages[1].Caption, "Shortcut");
  EXPECT_TRUE(link.IsShortcut);
  EXPECT_EQ(SheetValue(link, "Target:"), Win("note.txt"));
  // Only the name of the target's folder, not its path: for C:\CTX7\note.txt it is CTX7.
  EXPECT_EQ(SheetValue(link, "Target location:"), Name);
  EXPECT_EQ(SheetValue(link, "Shortcut key:"), "None");

  // A printer's sheet tells its port, state and queue.
  shown.clear();
  TPIDLHolder jet(PrinterList("Office Jet"));
  ASSERT_NE(jet.PIDL, nullptr);
  ContextMenu->Insert(Menu, 0, jet.PIDL);
  Item("Properties")->Click();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Title, "Office Jet Properties");
  EXPECT_EQ(SheetValue(shown[0], "Port:"), "usb://jet");
  EXPECT_EQ(SheetValue(shown[0], "Status:"), "Paused");
  EXPECT_EQ(SheetValue(shown[0], "Documents:"), "2");
  EXPECT_EQ(SheetValue(shown[0], "Default printer:"), "No");
  SetPropertySheetResponderForTest(nullptr);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ContextMenuTest, OpenWithOffersThePrograms) {
  WriteFile(Linux("data.zzq"), std::string("\x01\x02\x03\x04", 4));
  // Lies beside Out, not in it, so that emptying Out between the steps leaves the trace alone.
  std::string trace = Out + "/../trace-" + Name;
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  std::vector<std::string> offered;
  // Steers the responder below: -1 lets it choose fakeview, -2 makes it answer as a cancelled
  // window does, with Chosen at -1.
  int choose = -1;
  bool always = false;
  std::string other;
  TOpenWithResponder answer = [&](const std::string& File, const std::string&,
                                  const std::vector<TOpenWithProgram>& Programs, int& Chosen, bool& Always,
                                  std::string& Other) {
    Other = other;
    // The value of other also tells which file is being opened: empty means data.zzq, anything
    // else disc.iso. A chooser that comes up for the wrong file is therefore noticed.
    EXPECT_EQ(File.substr(File.rfind('/') + 1), other.empty() ? "data.zzq" : "disc.iso");
    offered.clear();
    for (size_t i = 0; i < Programs.size(); ++i) {
      offered.push_back(Programs[i].Id);
      if (Programs[i].Id == "fakeview.desktop") Chosen = static_cast<int>(i);
    }
    if (choose == -2) Chosen = -1;
    Always = always;
  };
  SetOpenWithResponderForTest(&answer);
  InsertFor(Win("data.zzq"));
  Item("Open with...")->Click();
  EXPECT_NE(std::find(offered.begin(), offered.end(), "fakeed.desktop"), offered.end());
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "fakeview");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({Linux("data.zzq")}));
  std::string traced = ReadFile(trace);
  EXPECT_NE(traced.find("Process: \"" + gBin + "/fakeview\" \"" + Linux("data.zzq") + "\""), std::string::npos)
      << traced;

  // Cancelled: nothing runs and no box tells of a failure.
  fs::remove_all(Out);
  fs::create_directories(Out);
  choose = -2;
  Item("Open with...")->Click();
  EXPECT_TRUE(FakeRuns(Out, 1, 300).empty());
  EXPECT_TRUE(Boxes.empty());

  // A program of the user's own, with blanks and a percent sign in its name;
  // the second is kept for the type (a type of its own here, so that the
  // other tests' types stay as they are).
  choose = -1;
  WriteFile(Linux("disc.iso"), std::string(64, '\0'));
  // The first round leaves always false, so in the second the type must still have no program and
  // "Open with..." comes first again. Only the second round stores its choice.
  for (const char* program : {"My 100% Viewer", "My Viewer"}) {
    MakeFakeProgram(Linux(program));
    other = Win(program);
    always = std::string(program) == "My Viewer";
    InsertFor(Win("disc.iso"));
    ASSERT_EQ(Added().front(), "Open with...");
    Item("Open with...")->Click();
    runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u) << program;
    // In the Exec line of a desktop entry a percent sign starts a field code and a blank ends a
    // word. The program must run under its whole name all the same.
    EXPECT_EQ(runs[0].Program, program);
    EXPECT_EQ(runs[0].Args, std::vector<std::string>({Linux("disc.iso")}));
    fs::remove_all(Out);
    fs::create_directories(Out);
  }
  // With other empty again the responder expects data.zzq, so if "&Open" wrongly brought up the
  // chooser for disc.iso, its check would fail.
  other.clear();
  always = false;
  // Now the type's own program: "Open" runs it.
  InsertFor(Win("disc.iso"));
  ASSERT_EQ(Added().front(), "&Open");
  Item("&Open")->Click();
  runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "My Viewer");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({Linux("disc.iso")}));
  unsetenv("LUMORRA_TRACE");
  SetOpenWithResponderForTest(nullptr);
}

TEST_F(ContextMenuTest, QuickViewAndChannels) {
  WriteFile(Linux("note.txt"), "Dear ...");
  // A channel folder opens the address its Desktop.ini names with the program of its scheme.
  fs::create_directories(Linux("News"));
  WriteFile(Linux("News/Desktop.Ini"), "[Channel]\r\nCDFURL=https://news.example/channel.cdf\r\n");
  InsertFor(Win("News"));
  EXPECT_EQ(Added(), Captions({"Open Channel", "Find", "Send To", "Properties", "-"}));
  Item("Open Channel")->Click();
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  // The https scheme belongs to fakebrowser.desktop, whose Exec line starts fakeview, so that is
  // the name recorded.
  EXPECT_EQ(runs[0].Program, "fakeview");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({"https://news.example/channel.cdf"}));

  // Quick View runs the viewer the options name, with the file.
  fs::remove_all(Out);
  fs::create_directories(Out);
  std::string viewer;
  {
    char sys[MAX_PATH];
    GetSystemDirectory(sys, sizeof sys);
    viewer = std::string(sys) + "\\Viewers\\QuikView.exe";
  }
  // The stand-in's own viewer is laid out there.
  EXPECT_NE(GetFileAttributes(viewer.c_str()), INVALID_FILE_ATTRIBUTES);
  MakeFakeProgram(Linux("QV.EXE"));
  auto* options = new TOptions();
  options->data.QuickViewCommand = Win("QV.EXE");
  // Options is a shared pointer to an object this test owns. It is set back to null at the end
  // before the object is deleted, so that it never points to freed memory.
  Options = options;
  InsertFor(Win("note.txt"));
  Item("Quick View")->Click();
  runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  // The run is recorded under the program's name without its extension: QV.EXE becomes QV.
  EXPECT_EQ(runs[0].Program, "QV");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({Linux("note.txt")}));
  // A name with blanks, quotes and a trailing backslash is still that one file.
  for (const std::string odd : {"my \"best\" notes.txt", "a b\\"}) {
    fs::remove_all(Out);
    fs::create_directories(Out);
    WriteFile(Linux(odd), "x");
    InsertFor(LinuxToWin(Linux(odd)));
    Item("Quick View")->Click();
    runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u) << odd;
    EXPECT_EQ(runs[0].Args, std::vector<std::string>({Linux(odd)})) << odd;
  }
  fs::remove_all(Out);
  fs::create_directories(Out);
  InsertFor(Win("note.txt"));

  // The stand-in's viewer itself, where the options name it by default.
  std::string trace = Out + "/../trace-" + Name;
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  // Set after the menu was built for note.txt: the command is looked up at the click, so the items
  // need not be inserted again.
  options->data.QuickViewCommand = viewer;
  Item("Quick View")->Click();
  std::string line = "Quick View: " + Win("note.txt");
  std::string escaped;
  // The trace writes each backslash twice, so the text to look for is doubled as well: C:\CTX9
  // becomes C:\\CTX9.
  for (char c : line) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(trace).find(escaped) != std::string::npos; }, 10000)) << ReadFile(trace);
  // It runs on until closed: ended here by its id from the trace.
  std::string t = ReadFile(trace);
  size_t at = t.find(escaped);
  // Searches back from the found text to the nearest "[", which stands before the process id. stoi
  // reads the digits after it and stops at the first other character. If the text was not found,
  // nothing is ended.
  size_t open = at == std::string::npos ? std::string::npos : t.rfind('[', at);
  if (open != std::string::npos) kill(std::stoi(t.substr(open + 1)), SIGTERM);
  unsetenv("LUMORRA_TRACE");
  Options = nullptr;
  delete options;
  EXPECT_TRUE(Boxes.empty());
}


// The menu as the user sees it, with the menu's own items below the shell's:
// build/screenshots/contextmenu_text.png.
TEST_F(ContextMenuTest, TheMenuAsShown) {
  WriteFile(Linux("note.txt"), "Dear ...");
  // These follow the fixture's "Cancel", so "Rena&me" is the last item of the whole menu, as the
  // final check expects.
  for (const char* own : {"-", "&Delete\tDel", "Rena&me"}) {
    auto* item = new TMenuItem(Menu);
    item->SetCaption(own);
    Menu->Items()->Add(item);
  }
  InsertFor(Win("note.txt"));
  std::string dir = BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  std::vector<std::string> shown;
  QTimer poll;
  poll.setInterval(50);
  // Popup does not return until the menu is closed, so the looking and closing must be done by a
  // timer that runs meanwhile. It tries every 50 ms until the menu is up.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    // Stopped first, so that the handler cannot run a second time and list the items twice.
    poll.stop();
    for (QAction* a : menu->actions())
      if (a->isVisible()) shown.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    menu->grab().save(QString::fromStdString(dir + "/contextmenu_text.png"), "PNG");
    menu->close();
  });
  poll.start();
  Menu->Popup(100, 100);
  poll.stop();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "&Open");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Properties"), shown.end());
  EXPECT_EQ(shown.back(), "Rena&me");
}


// The chooser as the user sees it: the programs for the type first, Other...
// beside OK and Cancel: build/screenshots/openwith.png. Cancel starts nothing.
TEST_F(ContextMenuTest, TheOpenWithWindow) {
  // The extension is unknown, so the type comes from the content. Plain words make it a text, and
  // the programs for texts lead the list.
  WriteFile(Linux("plain.zzt"), "plain words");
  std::vector<std::string> listed, buttons;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Any other modal window is left alone and the timer goes on looking.
    if (!dialog || dialog->windowTitle() != "Open With") return;
    poll.stop();
    if (auto* list = dialog->findChild<QListWidget*>())
      for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons.push_back(b->text().remove('&').toStdString());
    std::string dir = BuildDir() + "/screenshots";
    QDir().mkpath(QString::fromStdString(dir));
    dialog->grab().save(QString::fromStdString(dir + "/openwith.png"), "PNG");
    dialog->reject();
  });
  poll.start();
  // No responder is set here, so the real window opens and the call waits until the timer's
  // handler rejects it. A cancelled choice gives 0.
  EXPECT_EQ(ExecuteFile("OpenAs", Win("plain.zzt"), ""), 0);
  poll.stop();
  // Fatal on purpose: the two lines below read elements 0 and 1.
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[0], "E");
  EXPECT_EQ(listed[1], "V");
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Other..."), buttons.end());
  EXPECT_TRUE(FakeRuns(Out, 1, 300).empty());
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
