// Working in a file menu: the key commands, the selection, opening items by
// kind, the file clipboard, the pointer's hot line and drags out of the menu
// onto other menus and launch windows, renaming in place, new folders and
// scrolling at the edges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <QClipboard>
#include <QMimeData>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LauncherFixture.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "ShellAPI.h"
#include "ShellAPI_Drop.h"
#include "ShellDialogs.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "WinNetwork.h"
#include "WinReg.h"
#include "WinBase.h"
#include "WinUser.h"
#include "_Popups.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

std::string gBin;

class WorkEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    gBin = testsupport::SandboxDir() + "/bin";
    testsupport::MakeFakeProgram(gBin + "/fakeapp");
    testsupport::SetClassesValue(".lbt", "lbtfile");
    testsupport::SetClassesValue("lbtfile\\shell\\open\\command", "\"" + LinuxToWin(gBin + "/fakeapp") + "\" \"%1\"");
  }
};
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new WorkEnvironment);

class MenuWork : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_filemenuwork";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\MenuWorkTest";
    TRegistry raw;
    raw.DeleteKey("\\MenuWorkTest");
    CreateOptions();
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    static int n = 0;
    Name = "WORK" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/folder1/inner");
    fs::create_directories(LinuxDir + "/folder2");
    for (const char* f : {"a.lbt", "b.lbt", "c.txt", "d.txt", "e.txt", "report.txt"}) Touch(f);
    Out = testsupport::MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return Answer;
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
    Button->ShowFileMenu(false);
    ASSERT_NE(Button->FileMenuOwner, nullptr);
    F = Button->FileMenuOwner;
    M = F->FileMenu;
  }
  void TearDown() override {
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
    FileMenuOptions->ResetToDefaults();
    SubstituteFontForTest("MS Sans Serif", "");
  }
  void Touch(const std::string& Rel) { WriteFile(LinuxDir + "/" + Rel, "x"); }
  bool Key(WORD K, TShiftState S = 0) {
    WORD k = K;
    return M->HandleKey(M, k, S);
  }
  TFileMenuItem* Line(const std::string& N) {
    for (TFileMenuItem* p = M->Items->First; p; p = p->next)
      if (p->Name + p->Extension == N) return p;
    return nullptr;
  }
  std::string Hot() { return M->HotItem ? M->HotItem->Name + M->HotItem->Extension : "<none>"; }
  std::vector<std::string> Selected() {
    std::vector<std::string> r;
    for (TFileMenuItem* p = M->Items->First; p; p = p->next)
      if (p->Selected) r.push_back(p->Name + p->Extension);
    return r;
  }
  static void Screenshot(TWinControl* C, const std::string& File) {
    std::string dir = testsupport::BuildDir() + "/screenshots";
    QDir().mkpath(QString::fromStdString(dir));
    C->Widget()->grab().save(QString::fromStdString(dir + "/" + File), "PNG");
  }

  std::string Name, WinDir, LinuxDir, Out;
  std::vector<std::string> Boxes;
  int Answer = IDOK;
  TLaunchWindow* W = nullptr;
  TLaunchButton* Button = nullptr;
  TMenuOwner* F = nullptr;
  TFileMenu* M = nullptr;
};

// Lines: folder1, folder2, a.lbt, b.lbt, c.txt, d.txt, e.txt, report.txt.
TEST_F(MenuWork, KeysMoveTheHotLine) {
  ASSERT_EQ(M->Items->Count, 8);
  int left = 0;
  F->OnLeaveMenu = [&](TObject*) { ++left; };
  struct Row {
    std::string From;
    WORD Key;
    TShiftState Shift;
    std::string To;
  } rows[] = {
      {"report.txt", VK_DOWN, 0, "report.txt"},  // the last line stays
      {"folder2", VK_UP, 0, "folder1"},
      {"folder1", VK_NEXT, 0, "report.txt"},    // ten on, stopped at the end
      {"report.txt", VK_PRIOR, 0, "folder1"},
      {"c.txt", VK_END, 0, "report.txt"},
      {"c.txt", VK_HOME, 0, "folder1"},
      {"c.txt", VK_DOWN, ssShift, "d.txt"},     // Shift leaves the arrows to the movement
      {"c.txt", VK_RIGHT, 0, "c.txt"},          // a file opens nothing
  };
  for (const Row& r : rows) {
    M->SetHotItem(Line(r.From));
    EXPECT_TRUE(Key(r.Key, r.Shift)) << r.From << " " << r.Key;
    EXPECT_EQ(Hot(), r.To) << r.From << " " << r.Key;
  }
  EXPECT_EQ(left, 0);
  // Up on the first line leaves the menu.
  M->SetHotItem(Line("folder1"));
  EXPECT_TRUE(Key(VK_UP));
  EXPECT_EQ(M->HotItem, nullptr);
  EXPECT_EQ(left, 1);
  // Any other mix of modifiers is taken and does nothing.
  EXPECT_TRUE(Key('A', ssCtrl | ssShift));
  EXPECT_TRUE(Selected().empty());
  // Alt leaves other keys alone.
  EXPECT_FALSE(Key('Q', ssAlt) && M->HotItem);
}

TEST_F(MenuWork, RightOpensAFolderAndLeftComesBackWithItHot) {
  M->SetHotItem(Line("folder1"));
  EXPECT_TRUE(Key(VK_RIGHT));
  std::string path;
  M->GetFolderPath(path);
  EXPECT_EQ(path, WinDir + "\\folder1");
  EXPECT_EQ(Hot(), "inner");
  EXPECT_TRUE(Key(VK_LEFT));
  M->GetFolderPath(path);
  EXPECT_EQ(path, WinDir);
  EXPECT_EQ(Hot(), "folder1");
  // Backspace goes back to where the menu started, first line hot.
  M->SetHotItem(Line("folder2"));
  Key(VK_ADD);
  EXPECT_TRUE(Key(VK_BACK));
  M->GetFolderPath(path);
  EXPECT_EQ(path, WinDir);
  EXPECT_EQ(Hot(), "folder1");
}

// Ctrl+Enter toggles, Ctrl+A all, Ctrl+I inverts, Esc clears and then closes;
// Shift+Enter extends a block of lines 2 to 4 (0-based 1 to 3).
TEST_F(MenuWork, TheSelection) {
  M->SetHotItem(Line("c.txt"));
  Key(VK_RETURN, ssCtrl);
  EXPECT_EQ(Selected(), std::vector<std::string>{"c.txt"});
  Key('A', ssCtrl);
  EXPECT_EQ(Selected().size(), 8u);
  Key('I', ssCtrl);
  EXPECT_TRUE(Selected().empty());
  struct Row {
    int Hot;
    std::vector<std::string> After;
  } rows[] = {
      {6, {"folder2", "a.lbt", "b.lbt", "c.txt", "d.txt", "e.txt"}},  // below: up to the block
      {3, {"folder2", "a.lbt"}},                                       // inside, lower half
      {1, {"a.lbt", "b.lbt"}},                                         // inside, upper half
  };
  for (const Row& r : rows) {
    M->SelectAll(false);
    for (const char* n : {"folder2", "a.lbt", "b.lbt"}) M->Items->Select(Line(n));
    TFileMenuItem* h = M->Items->First;
    while (h->Index != r.Hot) h = h->next;
    M->SetHotItem(h);
    Key(VK_RETURN, ssShift);
    EXPECT_EQ(Selected(), r.After) << r.Hot;
  }
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_TRUE(Selected().empty());
  EXPECT_NE(Button->FileMenuOwner, nullptr);
  Key(VK_ESCAPE);
  testsupport::WaitFor([&] { return Button->FileMenuOwner == nullptr; }, 2000);
  EXPECT_EQ(Button->FileMenuOwner, nullptr);
}

// Enter opens the hot file, or every selected one when the hot line is selected.
TEST_F(MenuWork, EnterOpensTheHotItemOrTheSelection) {
  int launched = 0;
  F->OnLaunched = [&](TObject*) { ++launched; };
  M->SetHotItem(Line("a.lbt"));
  Key(VK_RETURN);
  auto runs = testsupport::FakeRuns(Out, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(launched, 1);
  M->Items->Select(Line("a.lbt"));
  M->Items->Select(Line("b.lbt"));
  M->SetHotItem(Line("b.lbt"));
  Key(VK_RETURN);
  runs = testsupport::FakeRuns(Out, 3);
  EXPECT_EQ(runs.size(), 3u);
}

// Delete takes the selection through the shell, with its question; an
// unselected line only with EnableDeleteKey.
TEST_F(MenuWork, DeleteKey) {
  Answer = IDYES;
  FileMenuOptions->EnableDeleteKey = false;
  M->SetHotItem(Line("c.txt"));
  Key(VK_DELETE);
  EXPECT_TRUE(fs::exists(LinuxDir + "/c.txt"));
  EXPECT_TRUE(Boxes.empty());
  M->Items->Select(Line("c.txt"));
  M->Items->Select(Line("d.txt"));
  Key(VK_DELETE);
  EXPECT_FALSE(fs::exists(LinuxDir + "/c.txt"));
  EXPECT_FALSE(fs::exists(LinuxDir + "/d.txt"));
  EXPECT_FALSE(Boxes.empty());
  FileMenuOptions->EnableDeleteKey = true;
  testsupport::WaitFor([&] { return Line("e.txt") != nullptr && Line("c.txt") == nullptr; }, 3000);
  M->SetHotItem(Line("e.txt"));
  Key(VK_DELETE);
  EXPECT_FALSE(fs::exists(LinuxDir + "/e.txt"));
}

// Ctrl+C with lines selected and the hot line among them copies them all,
// with the hot line outside only that line; Ctrl+X and Ctrl+V move.
TEST_F(MenuWork, CopyCutAndPaste) {
  M->Items->Select(Line("a.lbt"));
  M->Items->Select(Line("c.txt"));
  M->SetHotItem(Line("c.txt"));
  Key('C', ssCtrl);
  EXPECT_EQ(PasteFiles->Files, WinDir + "\\a.lbt" + '\0' + WinDir + "\\c.txt" + '\0' + '\0');
  EXPECT_EQ(PasteFiles->Mode, TPasteMode::pmCopy);
  M->SetHotItem(Line("report.txt"));
  Key('X', ssCtrl);
  EXPECT_EQ(PasteFiles->Files, WinDir + "\\report.txt" + '\0');
  EXPECT_EQ(PasteFiles->Mode, TPasteMode::pmMove);
  M->SetHotItem(Line("folder2"));
  Key('V', ssCtrl);
  EXPECT_TRUE(fs::exists(LinuxDir + "/folder2/report.txt"));
  EXPECT_FALSE(fs::exists(LinuxDir + "/report.txt"));
  // Shift+Delete cuts, Shift+Insert pastes, Ctrl+Insert copies.
  M->SetHotItem(Line("d.txt"));
  Key(VK_INSERT, ssCtrl);
  EXPECT_EQ(PasteFiles->Mode, TPasteMode::pmCopy);
  M->SetHotItem(Line("folder1"));
  Key(VK_INSERT, ssShift);
  EXPECT_TRUE(fs::exists(LinuxDir + "/folder1/d.txt"));
  PasteFiles->HideStatus(nullptr);
}

// In a folder without paths nothing is selected by Ctrl+Enter, and Ctrl+A
// marks the lines but gives nothing to copy.
TEST_F(MenuWork, AFolderWithoutPathsHasNoFilesToActOn) {
  PItemIDList drives = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(drives, CSIDL_DRIVES));
  M->OpenFolder(drives, true);
  FreePIDL(drives);
  ASSERT_TRUE(M->Folder->IsVirtual);
  M->SetHotItem(M->Items->First);
  int beeps = MessageBeepCountForTest();
  Key(VK_RETURN, ssCtrl);
  EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
  Key('A', ssCtrl);
  EXPECT_EQ(M->Items->SelectedCount, M->Items->Count);
  PasteFiles->SetFiles("", TPasteMode::pmNone);
  Key('C', ssCtrl);
  EXPECT_EQ(PasteFiles->GetCount(), 0);
}

TEST_F(MenuWork, LowMenuScrollsTheLineIntoView) {
  M->SetBounds(M->Left(), M->Top(), M->Width(), M->LineHeight / 2);
  M->ScrollIntoView(Line("report.txt"));
  EXPECT_EQ(M->Items->Top, Line("report.txt"));
  M->ScrollIntoView(Line("folder1"));
  EXPECT_EQ(M->Items->Top, Line("folder1"));
}

// The threshold: 10 pixels in all from the first move with the button held
// do not start a drag, 11 do; one line goes as its ID list, a selected line
// with two more selected as a list of three files.
TEST_F(MenuWork, DraggingOutStartsPastTenPixels) {
  const int y = M->LineTop(Line("c.txt")) + 3;
  M->MenuMouseMove(M, 0, 19, y);
  EXPECT_EQ(Hot(), "c.txt");
  M->MenuMouseMove(M, ssLeft, 20, y);
  M->MenuMouseMove(M, ssLeft, 26, y + 4);
  EXPECT_FALSE(F->btClose->Dragging());
  EXPECT_TRUE(FolderMonitor->Enabled());
  M->MenuMouseMove(M, ssLeft, 26, y + 5);
  EXPECT_TRUE(F->btClose->Dragging());
  EXPECT_EQ(Hot(), "c.txt");
  EXPECT_EQ(FileDragDrop->SourceIDList, M->HotItemIDList);
  EXPECT_EQ(FileDragDrop->SourceFiles, WinDir + "\\c.txt");
  EXPECT_FALSE(FolderMonitor->Enabled());
  F->btClose->EndDrag(false);
  EXPECT_TRUE(FolderMonitor->Enabled());

  for (const char* n : {"a.lbt", "c.txt", "e.txt"}) M->Items->Select(Line(n));
  M->MenuMouseMove(M, 0, 19, y);
  M->MenuMouseMove(M, ssLeft, 20, y);
  M->MenuMouseMove(M, ssLeft, 40, y);
  EXPECT_EQ(FileDragDrop->GetCount(), 3);
  EXPECT_EQ(FileDragDrop->SourceIDList, nullptr);
  F->btClose->EndDrag(false);
}

// Where a drag over a menu points: the caption at the folder, the parent
// button at the parent, a folder's line at that folder, a program line at the
// program; its own line is refused.
TEST_F(MenuWork, DragTargetsOfAMenu) {
  M->SetHotItem(Line("c.txt"));
  FileDragDrop->SetSourceIDList(M->GetHotItemIDList());
  bool accept = false;
  M->MenuDragOver(F->pnCurrentFolder, F->btClose, 5, 5, dsDragEnter, accept);
  EXPECT_EQ(FileDragDrop->Target, WinDir);
  EXPECT_FALSE(accept);  // its own folder
  M->MenuDragOver(F->btParent, F->btClose, 5, 5, dsDragMove, accept);
  EXPECT_EQ(FileDragDrop->Target, "C:\\");
  EXPECT_TRUE(accept);
  M->MenuDragOver(M, F->btClose, 5, M->LineTop(Line("folder2")) + 2, dsDragMove, accept);
  EXPECT_EQ(M->DropTarget, Line("folder2"));
  EXPECT_EQ(FileDragDrop->Target, WinDir + "\\folder2");
  EXPECT_TRUE(accept);
  EXPECT_EQ(DropTargetFileMenu, M);
  M->MenuDragOver(M, F->btClose, 5, M->LineTop(Line("c.txt")) + 2, dsDragMove, accept);
  EXPECT_FALSE(accept);
  // Dropped on the sub-folder: the owner is asked what to do with the files.
  int asked = 0;
  F->OnDropFiles = [&](TObject* S) {
    ++asked;
    EXPECT_EQ(S, M);
  };
  M->MenuDragOver(M, F->btClose, 5, M->LineTop(Line("folder2")) + 2, dsDragMove, accept);
  M->MenuDragDrop(M, F->btClose, 5, M->LineTop(Line("folder2")) + 2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(M->DropTarget, nullptr);
  // A renaming menu takes nothing.
  FileMenuRenaming = true;
  M->MenuDragOver(M, F->btClose, 5, M->LineTop(Line("folder2")) + 2, dsDragMove, accept);
  EXPECT_FALSE(accept);
  FileMenuRenaming = false;
}

// A line dragged with the mouse out of the menu onto the launch window
// becomes a button there.
TEST_F(MenuWork, ALineDraggedOntoTheWindowBecomesAButton) {
  QWidget* menu = M->Widget();
  TFileMenuItem* line = Line("c.txt");
  QPoint local(20, M->LineTop(line) + 3);
  auto send = [&](QEvent::Type T, QPoint Global, Qt::MouseButton B, Qt::MouseButtons Bs) {
    QCursor::setPos(Global);
    QWidget* to = menu;
    QMouseEvent e(T, QPointF(to->mapFromGlobal(Global)), QPointF(Global), B, Bs, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  };
  QPoint g = menu->mapToGlobal(local);
  send(QEvent::MouseMove, g, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
  // Over the window's empty part, right of the button.
  TPoint target = W->ClientToScreen(Point(200, 60));
  for (int i = 1; i <= 20; ++i) {
    QPoint p = g + (QPoint(target.x, target.y) - g) * i / 20;
    send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
  }
  EXPECT_EQ(W->DropTarget, W);
  EXPECT_EQ(W->Caption(), "Create Launch Button : \"c.txt\"");
  int before = W->ComponentCount();
  send(QEvent::MouseButtonRelease, QPoint(target.x, target.y), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(F->btClose->Dragging());
  TLaunchButton* made = nullptr;
  for (int i = 0; i < W->ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TLaunchButton*>(W->Components(i)); b && b != Button) made = b;
  ASSERT_NE(made, nullptr) << before;
  EXPECT_EQ(made->Command(), WinDir + "\\c.txt");
  EXPECT_EQ(made->Caption(), "c.txt");
  EXPECT_TRUE(FolderMonitor->Enabled());
}

// Files from another program dropped on a folder's line of a menu, or on a
// folder button, are copied, moved or linked there as the user chooses.
TEST_F(MenuWork, ShellDropsIntoFoldersOfferTheChoice) {
  std::string other = testsupport::MakeTempDir("other");
  WriteFile(other + "/given.txt", "g");
  WriteFile(other + "/second.txt", "s");
  std::vector<std::string> offered;
  int pick = 1;  // the item's position: 0 copy, 1 move, 2 shortcuts
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) -> UINT {
    TPopupMenu* m = PopupMenus().back();
    for (int i = 0; i < m->Items()->Count(); ++i) offered.push_back(m->Items()->Items(i)->Caption());
    return m->Items()->Items(pick)->Command();
  });
  TFileMenuItem* line = Line("folder2");
  POINT at{M->Left() + 20, M->Top() + M->LineTop(line) + 3};
  F->Perform(WM_DROPFILES, NewDropHandle({LinuxToWin(other + "/given.txt")}, at, true), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"&Copy Files", "&Move Files", "Create &Shortcuts", "-", "C&ancel"}));
  EXPECT_TRUE(fs::exists(LinuxDir + "/folder2/given.txt"));
  EXPECT_FALSE(fs::exists(other + "/given.txt"));
  // Below the lines: into the menu's own folder, here as a copy.
  pick = 0;
  POINT below{M->Left() + 20, M->Top() + M->ClientHeight() - 1};
  F->Perform(WM_DROPFILES, NewDropHandle({LinuxToWin(other + "/second.txt")}, below, true), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return fs::exists(LinuxDir + "/second.txt"); }, 1000));
  EXPECT_TRUE(fs::exists(other + "/second.txt"));
  // On the folder button of the launch window: shortcuts this time.
  pick = 2;
  POINT onButton{Button->Left() + 4, Button->Top() + 4};
  W->Perform(WM_DROPFILES, NewDropHandle({LinuxToWin(other + "/second.txt")}, onButton, true), 0);
  bool link = false;
  for (auto& e : fs::directory_iterator(LinuxDir))
    if (e.path().filename().string().find("second") != std::string::npos && e.path().extension() != ".txt") link = true;
  EXPECT_TRUE(link);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  SetPopupMenuResponderForTest(nullptr);
}

// report.txt renamed to "summary" keeps its extension, to "summary.doc" takes
// the new one; a Linux name may hold what Windows names could not; a blank
// name is refused with a beep, one that would leave the folder with the
// shell's box.
TEST_F(MenuWork, RenameInPlace) {
  struct Row {
    std::string From, Text, OnDisk;
  } rows[] = {{"report.txt", "summary", "summary.txt"},
              {"summary.txt", "summary.doc", "summary.doc"},
              {"summary.doc", "sum\\mary: \"x\".doc", "sum\\mary: \"x\".doc"},
              {"sum\\mary: \"x\".doc", "summary.doc", "summary.doc"}};
  auto line = [&](const std::string& Shown) {
    for (TFileMenuItem* p = M->Items->First; p; p = p->next)
      if (ShownName(p->Name + p->Extension) == Shown) return p;
    return static_cast<TFileMenuItem*>(nullptr);
  };
  for (const Row& r : rows) {
    M->SetHotItem(line(r.From));
    ASSERT_NE(M->HotItem, nullptr) << r.From;
    EXPECT_TRUE(Key('R', ssCtrl));
    ASSERT_NE(M->RenameEdit, nullptr);
    EXPECT_TRUE(FileMenuRenaming);
    EXPECT_EQ(M->RenameEdit->Text(), r.From);
    M->RenameEdit->SetText(r.Text);
    M->RenameModified = true;
    if (r.From == "report.txt") Screenshot(F, "filemenu_rename.png");
    F->ButtonClick(F->btDoRename);
    EXPECT_FALSE(FileMenuRenaming);
    EXPECT_EQ(M->RenameEdit, nullptr);
    EXPECT_TRUE(fs::exists(LinuxDir + "/" + r.OnDisk)) << r.OnDisk;
    EXPECT_NE(line(r.OnDisk), nullptr);
  }
  for (const char* bad : {"", "  ", "x/y"}) {
    M->SetHotItem(Line("summary.doc"));
    ASSERT_NE(M->HotItem, nullptr);
    M->StartRename();
    ASSERT_NE(M->RenameEdit, nullptr);
    M->RenameEdit->SetText(bad);
    M->RenameModified = true;
    int beeps = MessageBeepCountForTest();
    Boxes.clear();
    M->EndRename(false);
    if (std::string(bad) == "x/y") {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_NE(Boxes[0].find("A filename cannot contain"), std::string::npos) << Boxes[0];
      EXPECT_FALSE(fs::exists(LinuxDir + "/x"));
    } else {
      EXPECT_EQ(MessageBeepCountForTest(), beeps + 1) << bad;
    }
    EXPECT_TRUE(fs::exists(LinuxDir + "/summary.doc"));
  }
  // Cancel leaves the name.
  M->SetHotItem(Line("summary.doc"));
  EXPECT_TRUE(Key(VK_F1 + 1));  // F2
  M->RenameEdit->SetText("other");
  M->RenameModified = true;
  F->ButtonClick(F->btCancel);
  EXPECT_TRUE(fs::exists(LinuxDir + "/summary.doc"));
  EXPECT_NE(Button->FileMenuOwner, nullptr);
  // The rename made no rebuild; a change by someone else still does.
  Touch("new.txt");
  EXPECT_TRUE(testsupport::WaitFor([&] { return Line("new.txt") != nullptr; }, 3000));
}

TEST_F(MenuWork, NewFolder) {
  M->NewFolder();
  EXPECT_TRUE(fs::is_directory(LinuxDir + "/A New Folder"));
  EXPECT_EQ(Hot(), "A New Folder");
  ASSERT_NE(M->RenameEdit, nullptr);
  EXPECT_EQ(M->RenameEdit->Text(), "A New Folder");
  M->EndRename(true);
  M->NewFolder();
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back(), "Could not create a new folder.");
}

// Resting at the bottom edge of a long menu scrolls it to its end, and the
// timer stops there; with AutoScroll off nothing moves.
TEST_F(MenuWork, AutoScrollAtTheEdges) {
  for (int i = 0; i < 40; ++i) Touch("more" + std::to_string(100 + i) + ".txt");
  M->RefreshMenu();
  F->SetBounds(F->Left(), F->Top(), F->Width(), 160);
  M->SetBounds(M->Left(), M->Top(), M->Width(), 130);
  ASSERT_GT(M->ScrollRange(), 0);
  const int y = M->ClientHeight() - 2;
  FileMenuOptions->AutoScroll = false;
  M->MenuMouseMove(M, 0, 20, y);
  M->MenuMouseMove(M, 0, 21, y);
  EXPECT_FALSE(FileMenuAutoScrolling());
  FileMenuOptions->AutoScroll = true;
  TPoint at = M->ClientToScreen(Point(20, y));
  QCursor::setPos(at.x, at.y);
  M->MenuMouseMove(M, 0, 20, y);
  M->MenuMouseMove(M, 0, 21, y);
  EXPECT_TRUE(FileMenuAutoScrolling());
  // What the timer's nudges make: a move a pixel aside at the same Y.
  int n = 0, steps = 0, last = M->Position();
  bool ended = testsupport::WaitFor([&] {
    M->MenuMouseMove(M, 0, 20 + (++n & 1), y);
    if (M->Position() != last) ++steps;
    last = M->Position();
    return M->Position() >= M->ScrollRange() && !FileMenuAutoScrolling();
  }, 8000);
  EXPECT_TRUE(ended) << M->Position() << " of " << M->ScrollRange();
  // A line at a time, not in one jump.
  EXPECT_GT(steps, 20);
}


// The properties keys: Space, P, Alt+Enter and a right double click give the
// hot line's sheet, Ctrl+P and Ctrl+Space the folder's; a Recycle Bin item
// opens as its sheet; a removable drive without a medium says so.
TEST_F(MenuWork, PropertiesKeysAndTheDriveThatIsNotReady) {
  std::vector<std::string> titles;
  TPropertySheetResponder answer = [&](const TPropertySheet& S, TPropertySheet&) {
    titles.push_back(S.Title);
    return false;
  };
  SetPropertySheetResponderForTest(&answer);
  M->SetHotItem(Line("report.txt"));
  struct Case {
    WORD Key;
    TShiftState Shift;
    const char* Title;
  } cases[] = {
      {VK_SPACE, 0, "report.txt Properties"},
      {'P', 0, "report.txt Properties"},
      {VK_RETURN, ssAlt, "report.txt Properties"},
      {'P', ssCtrl, nullptr},
      {VK_SPACE, ssCtrl, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    titles.clear();
    EXPECT_TRUE(Key(c.Key, c.Shift));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], c.Title ? std::string(c.Title) : Name + " Properties");
  }
  titles.clear();
  M->Perform(WM_RBUTTONDBLCLK, 0, 0);
  EXPECT_EQ(titles, std::vector<std::string>({"report.txt Properties"}));

  // The Recycle Bin's items open as their sheets.
  Touch("thrown.txt");
  std::string from = WinDir + "\\thrown.txt" + std::string(2, '\0');
  SHFILEOPSTRUCT op;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  ASSERT_EQ(SHFileOperation(&op), 0);
  PItemIDList bin = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  TPIDLHolder binHold(bin);
  M->OpenFolder(bin, false);
  ASSERT_NE(Line("thrown.txt"), nullptr);
  M->SetHotItem(Line("thrown.txt"));
  titles.clear();
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_EQ(titles, std::vector<std::string>({"thrown.txt Properties"}));
  SetPropertySheetResponderForTest(nullptr);

  // A removable drive whose medium is out.
  fs::create_directories(LinuxDir + "/medium");
  ASSERT_EQ(WNetAddDrive("R:", LinuxDir + "/medium"), WN_SUCCESS);
  HKEY drives = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &drives,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(drives, "R:", 0, REG_SZ, reinterpret_cast<const BYTE*>("removable"), 10);
  PItemIDList computer = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(computer, CSIDL_DRIVES));
  TPIDLHolder computerHold(computer);
  M->OpenFolder(computer, false);
  TFileMenuItem* r = nullptr;
  for (TFileMenuItem* p = M->Items->First; p; p = p->next) {
    std::string path;
    M->SetHotItem(p);
    M->GetHotItemPath(path);
    if (p->ItemKind == ikDrive && path == "R:\\") r = p;
  }
  ASSERT_NE(r, nullptr);
  fs::remove(LinuxDir + "/medium");
  M->SetHotItem(r);
  Boxes.clear();
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_EQ(Boxes, std::vector<std::string>({"The drive is not ready."}));
  RegDeleteValue(drives, "R:");
  RegCloseKey(drives);
  WNetRemoveDrive("R:");
}


// An item of the Recycle Bin deleted from its menu goes for good after the
// question, and the open menu of the Recycle Bin no longer lists it.
TEST_F(MenuWork, ARecycleBinItemDeletedGoesForGood) {
  FileMenuOptions->EnableDeleteKey = true;
  Touch("binned.txt");
  std::string from = WinDir + "\\binned.txt" + std::string(2, '\0');
  SHFILEOPSTRUCT op;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  ASSERT_EQ(SHFileOperation(&op), 0);
  PItemIDList bin = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  TPIDLHolder binHold(bin);
  M->OpenFolder(bin, false);
  ASSERT_NE(Line("binned.txt"), nullptr);
  std::string trashed = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
  // No: it stays.
  Answer = IDNO;
  M->SetHotItem(Line("binned.txt"));
  EXPECT_TRUE(Key(VK_DELETE));
  EXPECT_EQ(Boxes, std::vector<std::string>({"Are you sure you want to delete 'binned.txt'?"}));
  EXPECT_TRUE(fs::exists(trashed + "/files/binned.txt"));
  ASSERT_NE(Line("binned.txt"), nullptr);
  Boxes.clear();
  Answer = IDYES;
  M->SetHotItem(Line("binned.txt"));
  EXPECT_TRUE(Key(VK_DELETE));
  EXPECT_EQ(Boxes, std::vector<std::string>({"Are you sure you want to delete 'binned.txt'?"}));
  EXPECT_FALSE(fs::exists(trashed + "/files/binned.txt"));
  EXPECT_FALSE(fs::exists(trashed + "/info/binned.txt.trashinfo"));
  EXPECT_EQ(Line("binned.txt"), nullptr);
}

// A drive of My Computer is neither copied nor cut by the keys, as its popup
// menu offers neither: a beep (in the trace too), and nothing on the file
// clipboard or the system's. Nor does the file operation move a drive away.
TEST_F(MenuWork, ADriveIsNeitherCopiedNorCut) {
  fs::create_directories(LinuxDir + "/qdrive");
  Touch("qdrive/kept.txt");
  ASSERT_EQ(WNetAddDrive("Q:", LinuxDir + "/qdrive"), WN_SUCCESS);
  PItemIDList computer = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(computer, CSIDL_DRIVES));
  TPIDLHolder hold(computer);
  M->OpenFolder(computer, false);
  TFileMenuItem* q = nullptr;
  for (TFileMenuItem* p = M->Items->First; p; p = p->next) {
    std::string path;
    M->SetHotItem(p);
    M->GetHotItemPath(path);
    if (p->ItemKind == ikDrive && path == "Q:\\") q = p;
  }
  ASSERT_NE(q, nullptr);
  const std::string trace = Out + "/trace.txt";
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  PasteFiles->SetFiles("", TPasteMode::pmNone);
  const struct {
    WORD Key;
    TShiftState Shift;
  } keys[] = {{'X', ssCtrl}, {VK_DELETE, ssShift}, {'C', ssCtrl}, {VK_INSERT, ssCtrl}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Key);
    M->SetHotItem(q);
    int beeps = MessageBeepCountForTest();
    EXPECT_TRUE(Key(k.Key, k.Shift));
    EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
    EXPECT_EQ(PasteFiles->GetCount(), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(data && data->hasUrls());
  }
  unsetenv("LUMORRA_TRACE");
  std::string text = testsupport::ReadFile(trace);
  int traced = 0;
  for (size_t at = 0; (at = text.find("] Beep: ", at)) != std::string::npos; ++at) ++traced;
  EXPECT_EQ(traced, 4) << text;

  std::string from = std::string("Q:\\") + '\0' + '\0';
  std::string to = WinDir + "\\folder2" + '\0';
  SHFILEOPSTRUCT op;
  op.wFunc = FO_MOVE;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI;
  EXPECT_EQ(SHFileOperation(&op), 0x78);
  EXPECT_TRUE(fs::exists(LinuxDir + "/qdrive/kept.txt"));
  EXPECT_TRUE(fs::is_empty(LinuxDir + "/folder2"));
  WNetRemoveDrive("Q:");
}

// Lines of a folder without paths are dragged as the hot item's ID list only,
// however many are selected.
TEST_F(MenuWork, ADragInAFolderWithoutPathsTakesTheHotItemOnly) {
  PItemIDList computer = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(computer, CSIDL_DRIVES));
  TPIDLHolder hold(computer);
  M->OpenFolder(computer, false);
  TFileMenuItem* c = nullptr;
  for (TFileMenuItem* p = M->Items->First; p; p = p->next) {
    std::string path;
    M->SetHotItem(p);
    M->GetHotItemPath(path);
    if (p->ItemKind == ikDrive && path == "C:\\") c = p;
  }
  ASSERT_NE(c, nullptr);
  Key('A', ssCtrl);
  ASSERT_GT(M->Items->SelectedCount, 1);
  const int y = M->LineTop(c) + 3;
  M->MenuMouseMove(M, 0, 19, y);
  ASSERT_EQ(M->HotItem, c);
  M->MenuMouseMove(M, ssLeft, 20, y);
  M->MenuMouseMove(M, ssLeft, 40, y);
  ASSERT_TRUE(F->btClose->Dragging());
  EXPECT_EQ(FileDragDrop->SourceIDList, M->HotItemIDList);
  EXPECT_EQ(FileDragDrop->SourceFiles, "C:\\");
  EXPECT_EQ(FileDragDrop->GetCount(), 1);
  F->btClose->EndDrag(false);
}

// A right double click on a line: the first click's release asks for the
// context menu as Windows does; the double click shows the properties, and the
// release after it opens no second menu.
TEST_F(MenuWork, ARightDoubleClickShowsPropertiesAndNoSecondMenu) {
  testsupport::CreateMainFormSplashHeld();
  fmPopups->Hide();
  int menus = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) -> UINT {
    ++menus;
    return 0;
  });
  std::vector<std::string> titles;
  TPropertySheetResponder answer = [&](const TPropertySheet& S, TPropertySheet&) {
    titles.push_back(S.Title);
    return false;
  };
  SetPropertySheetResponderForTest(&answer);
  QWidget* menu = M->Widget();
  QPoint local(20, M->LineTop(Line("report.txt")) + 3);
  QPoint g = menu->mapToGlobal(local);
  auto send = [&](QEvent::Type T, Qt::MouseButtons Bs) {
    QMouseEvent e(T, QPointF(local), QPointF(g), Qt::RightButton, Bs, Qt::NoModifier);
    QApplication::sendEvent(menu, &e);
  };
  QCursor::setPos(g);
  QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(g), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(menu, &move);
  ASSERT_EQ(Hot(), "report.txt");
  send(QEvent::MouseButtonPress, Qt::RightButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(menus, 1);
  send(QEvent::MouseButtonDblClick, Qt::RightButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(titles, std::vector<std::string>({"report.txt Properties"}));
  // The next right click has its menu again.
  send(QEvent::MouseButtonPress, Qt::RightButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(menus, 2);
  SetPropertySheetResponderForTest(nullptr);
  SetPopupMenuResponderForTest(nullptr);
  delete fmPopups;
}

}  // namespace
