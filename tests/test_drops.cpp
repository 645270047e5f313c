/*
 * Exercises what a launch window does with files dropped on it: making buttons, starting programs,
 * deleting, asking, or handing files to a handler. The base fixture gives each test a fresh
 * registry key, fresh options and one open window, and its message box responder records texts in
 * Boxes and replies with Answer. The derived fixture adds a file folder, a fake program and a
 * helper that sends real Qt drag events to the window's widget. A test therefore prepares the
 * button or options first, performs the drop, and then inspects the window's controls, Boxes and
 * the argument lists that started fakes left behind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "QelLibrary.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "ShellAPI_Drop.h"
#include "private/WidgetHost.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinReg.h"
#include "WinUser.h"

using testsupport::FakeRun;
using testsupport::FakeRuns;

namespace {

class Drops : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt wants argc and argv to stay valid for as long as the application object exists, so they
    // are static and not locals of SetUp.
    static int argc = 1;
    static char name[] = "test_drops";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    // The base key is set before the options are created and the windows opened, so both work
    // under this test key. Deleting the key first keeps settings stored by one test from reaching
    // the next.
    RegistryBaseKey = "\\DropsTest";
    TRegistry raw;
    raw.DeleteKey("\\DropsTest");
    CreateOptions();
    // Answer is read each time a box appears, so a test can change it between two drops. The
    // lambda captures the fixture and must be removed before the fixture dies.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return Answer;
    });
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    W = PrimaryWindow;
    W->SetClientHeight(200);
    W->SetClientWidth(400);
  }
  // The two globals are set to null after deletion so that no stale pointer is left for the next
  // test. The responder goes only after the shutdown, so a box shown while closing still lands in
  // Boxes.
  void TearDown() override {
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
  }
  std::vector<std::string> Boxes;
  int Answer = IDOK;
  TLaunchWindow* W = nullptr;
};

TEST_F(Drops, NewButtonSnapsToTheGridWithTheDefaultSizeAndStaysHidden) {
  Options->data.LW_Granularity = 8;
  Options->data.LB_DefaultWidth = 48;
  Options->data.LB_DefaultHeight = 40;
  W->NewButtonPos = Point(61, 23);
  TLaunchButton* B = NewButton(W);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Owner(), W);
  EXPECT_EQ(B->Parent(), W);
  // Both coordinates are rounded down to a multiple of the grid of 8: 61 becomes 7 * 8 = 56 and 23
  // becomes 2 * 8 = 16.
  EXPECT_EQ(B->Left(), 56);
  EXPECT_EQ(B->Top(), 16);
  EXPECT_EQ(B->Width(), 48);
  EXPECT_EQ(B->Height(), 40);
  EXPECT_FALSE(B->Visible());
  // The button must carry its own hint setting and not follow its parent's.
  EXPECT_FALSE(B->ParentShowHint);
  EXPECT_TRUE(B->ShowHint());
}

TEST_F(Drops, NewButtonFarOutIsKeptInsideTheClientArea) {
  W->NewButtonPos = Point(40000, 40000);
  TLaunchButton* B = NewButton(W);
  // The point is far outside the client area of 400 by 200, so the button is pulled back until its
  // right and bottom edges meet the client's: Left ends up as 400 minus the button's width.
  EXPECT_EQ(B->Left() + B->Width(), W->ClientWidth());
  EXPECT_EQ(B->Top() + B->Height(), W->ClientHeight());
}

// Every event of a new button reaches the window's handler with the button as
// the sender, also when the handler is set after the button was made.
TEST_F(Drops, NewButtonPassesEveryEventToTheWindow) {
  TLaunchButton* B = NewButton(W);
  std::vector<std::string> seen;
  // Builds a handler that records its event's name and adds a question mark when the sender is not
  // the button. A wrong sender thus shows up in the final comparison as, say, "down?".
  auto note = [&](const char* Name) {
    return [&seen, Name, B](TObject* Sender) { seen.push_back(std::string(Name) + (Sender == B ? "" : "?")); };
  };
  // The mouse events carry more arguments than the plain notifications, so they are wrapped to
  // reach the same recorder with only the sender.
  W->OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int, int) { note("down")(S); };
  W->OnMouseMove = [&](TObject* S, TShiftState, int, int) { note("move")(S); };
  W->OnMouseUp = [&](TObject* S, TMouseButton, TShiftState, int, int) { note("up")(S); };
  W->ButtonHandlers.OnRightDblClick = note("rightdbl");
  W->ButtonHandlers.OnLaunchedApp = note("launched");
  W->ButtonHandlers.OnFileMenuDestroyed = note("menugone");
  W->ButtonHandlers.OnContextMenu = note("context");
  W->ButtonHandlers.OnMenuDropFiles = note("menudrop");
  W->ButtonHandlers.OnDestroyed = note("destroyed");
  // The button's own handler slots are called directly, without Qt events, so only the forwarding
  // to the window is tested.
  B->OnMouseDown(B, mbLeft, TShiftState(), 1, 1);
  B->OnMouseMove(B, TShiftState(), 1, 1);
  B->OnMouseUp(B, mbLeft, TShiftState(), 1, 1);
  B->OnRightDblClick(B);
  B->OnLaunchedApp(B);
  B->OnFileMenuDestroyed(B);
  B->OnContextMenu(B);
  B->OnMenuDropFiles(B);
  // Deletion itself raises the last event, which is why "destroyed" is expected at the end without
  // an explicit call.
  delete B;
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "move", "up", "rightdbl", "launched", "menugone", "context",
                                            "menudrop", "destroyed"}));
}

TEST_F(Drops, ADestroyedButtonIsNoLongerTheDropTarget) {
  TLaunchButton* B = NewButton(W);
  W->DropTarget = B;
  // The window holds a plain pointer to its drop target, so the button's destruction has to clear
  // it or the window would be left with a dangling one.
  delete B;
  EXPECT_EQ(W->DropTarget, nullptr);
}

// Drops as the window system delivers them: Qt's drag events on the form's widget.
class ShellDrops : public Drops {
protected:
  void SetUp() override {
    // The base set-up must run first, since W and Options exist only after it.
    Drops::SetUp();
    DragAcceptFiles(W->Handle(), true);
    // A grid of 4 and no automatic arranging make positions predictable: a button stays at the
    // drop point rounded down to the grid.
    Options->data.LW_Granularity = 4;
    W->AutoArrange = false;
    Dir = std::filesystem::path(getenv("HOME")) / "dropped";
    std::filesystem::create_directories(Dir);
    // A fake program, and a file type whose verbs it serves.
    Out = testsupport::MakeTempDir("out");
    // Started programs inherit the environment, so this is how a fake learns where to record its
    // run; FakeRuns reads the same folder.
    setenv("FAKE_OUT", Out.c_str(), 1);
    App = testsupport::SandboxDir() + "/bin/fakeapp";
    testsupport::MakeFakeProgram(App);
    testsupport::SetClassesValue(".dvt", "dvtfile");
    // Each verb's command passes the verb's own name as the first argument, so a recorded run
    // shows which verb was used.
    testsupport::SetClassesValue("dvtfile\\shell\\open\\command", "\"" + LinuxToWin(App) + "\" open \"%1\"");
    testsupport::SetClassesValue("dvtfile\\shell\\other\\command", "\"" + LinuxToWin(App) + "\" other \"%1\"");
  }
  // Returns the Linux path. Button commands hold Windows paths, so tests convert the result with
  // LinuxToWin before comparing.
  std::string MakeFile(const std::string& Name) {
    std::ofstream(Dir / Name) << "x";
    return (Dir / Name).string();
  }
  // Sends enter, move and drop at a client point; true when the drop was taken.
  bool Drop(const QList<QUrl>& Urls, int X, int Y) {
    QMimeData data;
    data.setUrls(Urls);
    // Qt positions are relative to the whole widget while callers give client coordinates, so the
    // client area's offset is added.
    TPoint off = W->ClientOffset();
    QPointF at(X + off.x, Y + off.y);
    QWidget* w = W->Widget();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // Qt sends no drop to a widget that refused the drag, so a refused enter event ends the helper
    // with false. Events are sent synchronously, which lets the mime data live on the stack.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
  }
  static QUrl Url(const std::string& Path) { return QUrl::fromLocalFile(QString::fromStdString(Path)); }
  // A visible button at the window's top left.
  TLaunchButton* Button(const std::string& Command) {
    W->NewButtonPos = Point(0, 0);
    TLaunchButton* B = NewButton(W);
    B->SetCommand(Command);
    // NewButton leaves its button hidden, so it has to be shown before a drop can hit it.
    B->SetVisible(true);
    return B;
  }
  // Keeps the order of the window's control list. Tests index the result on the understanding that
  // buttons made later come later.
  std::vector<TLaunchButton*> Buttons() {
    std::vector<TLaunchButton*> r;
    for (int i = 0; i < W->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i))) r.push_back(b);
    return r;
  }
  std::filesystem::path Dir;
  std::string Out, App;
};

TEST_F(ShellDrops, ThreeFilesOnTheBackgroundBecomeButtonsSideBySide) {
  QList<QUrl> urls;
  std::vector<std::string> linux;
  for (const char* n : {"one.txt", "two.txt", "three.txt"}) {
    linux.push_back(MakeFile(n));
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(linux.back())));
  }
  ASSERT_TRUE(Drop(urls, 23, 10));
  auto b = Buttons();
  ASSERT_EQ(b.size(), 3u);
  // With the grid of 4 the drop point (23, 10) is rounded down to (20, 8).
  EXPECT_EQ(b[0]->Left(), 20);
  EXPECT_EQ(b[0]->Top(), 8);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(b[i]->Visible());
    EXPECT_EQ(b[i]->Command(), LinuxToWin(linux[i]));
    EXPECT_EQ(b[i]->Caption(), std::filesystem::path(linux[i]).filename().string());
    if (i) {
      // Each further button starts exactly at the right edge of the one before it, without a gap.
      EXPECT_EQ(b[i]->Left(), b[i - 1]->Left() + b[i - 1]->Width());
    }
  }
  EXPECT_EQ(W->DropTarget, nullptr);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ShellDrops, AFolderGetsItsCaptionOnTheRight) {
  std::filesystem::create_directories(Dir / "Stuff");
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString((Dir / "Stuff").string()))}, 0, 0));
  auto b = Buttons();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->Caption(), "Stuff");
  // A folder is told apart from a plain file, and its caption goes to the right of the picture.
  EXPECT_EQ(b[0]->CaptionPos(), cpRight);
}

// A dropped shortcut is launched from the program's own copy.
TEST_F(ShellDrops, ADroppedShortcutIsCopiedIntoTheShortcutsFolder) {
  ResetShortcutsDirForTest();
  Options->data.LB_ResolveAllLinks = false;
  std::string link = (Dir / "Tool.lnk").string();
  {
    // The link object lives in its own scope, so it is saved and gone before the file is dropped.
    TIShellLink l(LinuxToWin(link));
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(LinuxToWin(MakeFile("tool.txt")).c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(link))}, 0, 0));
  auto b = Buttons();
  ASSERT_EQ(b.size(), 1u);
  std::string dir;
  GetLocalShortcutsDir(false, dir);
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.find("QRB Shortcuts"), std::string::npos);
  // With link resolving switched off, the command must name the copied shortcut, neither the
  // dropped one nor its target tool.txt. The comparison ignores case, as Windows paths do.
  EXPECT_TRUE(SameText(b[0]->Command(), dir + "\\Tool.lnk")) << b[0]->Command();
  EXPECT_TRUE(std::filesystem::exists(WinToLinux(dir + "\\Tool.lnk")));
  EXPECT_EQ(b[0]->Caption(), "Tool");
  ResetShortcutsDirForTest();
}

// A file on a network drive is launched through a shortcut of our own to it;
// a second drop of the same name asks before the first shortcut is replaced.
TEST_F(ShellDrops, AFileOnANetworkDriveIsLaunchedThroughAShortcut) {
  ResetShortcutsDirForTest();
  std::filesystem::path share = std::filesystem::path(testsupport::SandboxDir()) / "share-n";
  std::filesystem::create_directories(share);
  std::ofstream(share / "report.txt") << "r";
  std::string drive = PrefixDir() + "/dosdevices/n:";
  // Creating a symlink fails when the name is taken, so a leftover drive link is removed first.
  std::filesystem::remove(drive);
  std::filesystem::create_directory_symlink(share, drive);
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size of 7 counts the six letters of "remote" and the closing zero, as REG_SZ data should
  // include its terminator.
  RegSetValueEx(key, "N:", 0, REG_SZ, reinterpret_cast<const BYTE*>("remote"), 7);
  // Checks the drive mapping before the drop, since the expectations below depend on the share
  // being seen as drive N:.
  ASSERT_EQ(LinuxToWin((share / "report.txt").string()), "N:\\report.txt");
  ASSERT_TRUE(Drop({Url((share / "report.txt").string())}, 0, 0));
  auto b = Buttons();
  ASSERT_EQ(b.size(), 1u);
  std::string dir;
  GetLocalShortcutsDir(false, dir);
  ASSERT_FALSE(dir.empty());
  // The shortcut's name keeps the file's extension and adds its own, so report.txt gives
  // report.txt.LNK.
  EXPECT_TRUE(SameText(b[0]->Command(), dir + "\\report.txt.LNK")) << b[0]->Command();
  EXPECT_EQ(b[0]->Caption(), "report.txt");
  std::string target;
  GetLinkPath(dir + "\\report.txt.LNK", target);
  EXPECT_TRUE(SameText(target, "N:\\report.txt")) << target;
  EXPECT_TRUE(Boxes.empty());
  // The same name again: the replace is cancelled, so the button launches the file itself.
  Answer = IDCANCEL;
  W->NewButtonPos = Point(0, 0);
  // Dropped lower down so that it misses the first button and lands on the background again.
  ASSERT_TRUE(Drop({Url((share / "report.txt").string())}, 0, 40));
  b = Buttons();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(b[1]->Command(), "N:\\report.txt");
  // The drive's registry value and symlink lie outside the key that SetUp deletes, so they are
  // undone here.
  RegDeleteValue(key, "N:");
  RegCloseKey(key);
  std::filesystem::remove(drive);
  ResetShortcutsDirForTest();
}

TEST_F(ShellDrops, OnlyLocalFilesAreTaken) {
  EXPECT_FALSE(Drop({QUrl("https://example.org/a.txt")}, 5, 5));
  EXPECT_TRUE(Buttons().empty());
}

// A drop on a program button starts the program once with the dropped names
// before its own parameters; the button keeps its own target, also after a
// start that fails, and the drop target does not outlive the drop.
TEST_F(ShellDrops, ADropOnAButtonStartsItsProgramAndLeavesItsTarget) {
  TLaunchButton* B = Button(LinuxToWin(App));
  B->Parameters = "-x";
  std::string a = MakeFile("a.txt"), c = MakeFile("c d.txt");
  // Two pixels in from the corner puts the point inside the button, so the drop goes to it and not
  // to the background.
  ASSERT_TRUE(Drop({Url(a), Url(c)}, B->Left() + 2, B->Top() + 2));
  std::vector<FakeRun> runs = FakeRuns(Out, 1);
  ASSERT_EQ(runs.size(), 1u);
  // Both names arrive as Linux paths in the order of the drop, the one with a space as a single
  // argument, followed by the button's own parameter.
  EXPECT_EQ(runs[0].Args, (std::vector<std::string>{a, c, "-x"}));
  EXPECT_EQ(Buttons().size(), 1u);
  EXPECT_EQ(B->Command(), LinuxToWin(App));
  EXPECT_EQ(B->Parameters, "-x");
  EXPECT_EQ(W->DropTarget, nullptr);
  EXPECT_TRUE(Boxes.empty());

  // A program that cannot start: the shell says so, the button stays itself.
  std::string broken = MakeFile("BROKEN.EXE");
  B->SetCommand(LinuxToWin(broken));
  B->Parameters.clear();
  ASSERT_TRUE(Drop({Url(a)}, B->Left() + 2, B->Top() + 2));
  EXPECT_FALSE(Boxes.empty());
  EXPECT_EQ(B->Command(), LinuxToWin(broken));
  EXPECT_TRUE(B->Parameters.empty());
  EXPECT_EQ(W->DropTarget, nullptr);
}

// With the special operation and the verb "Delete" the dropped files go, never
// the button's own target.
TEST_F(ShellDrops, ASpecialDeleteButtonDeletesTheDroppedFiles) {
  std::string own = MakeFile("own.txt"), a = MakeFile("a.txt"), b = MakeFile("b c.txt");
  TLaunchButton* B = Button(LinuxToWin(own));
  B->DropFlags |= dfSpecialOperation;
  B->Operation = "delete";
  // Deleting asks for confirmation, and the default answer of OK is no Yes, so the answer is set
  // before the drop.
  Answer = IDYES;
  ASSERT_TRUE(Drop({Url(a), Url(b)}, B->Left() + 2, B->Top() + 2));
  EXPECT_TRUE(std::filesystem::exists(own));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_EQ(B->Command(), LinuxToWin(own));
  EXPECT_TRUE(FakeRuns(Out, 0, 0).empty());
}

// With another verb each dropped file is started on its own with that verb.
TEST_F(ShellDrops, ASpecialVerbStartsEachDroppedFileOnItsOwn) {
  std::string own = MakeFile("own.dvt"), a = MakeFile("a.dvt"), c = MakeFile("c d.dvt");
  TLaunchButton* B = Button(LinuxToWin(own));
  B->DropFlags |= dfSpecialOperation;
  B->Operation = "other";
  ASSERT_TRUE(Drop({Url(a), Url(c)}, B->Left() + 2, B->Top() + 2));
  std::vector<FakeRun> runs = FakeRuns(Out, 2);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::vector<std::string>> args = {runs[0].Args, runs[1].Args};
  // The two programs run independently and may record themselves in either order, so the argument
  // lists are sorted before comparing.
  std::sort(args.begin(), args.end());
  EXPECT_EQ(args, (std::vector<std::vector<std::string>>{{"other", a}, {"other", c}}));
  EXPECT_EQ(B->Command(), LinuxToWin(own));
}

// Files dropped on a folder go to whatever copies, moves or links them there,
// the button down meanwhile; without such a handler the window asks itself.
TEST_F(ShellDrops, FilesForAFolderGoToItsDropHandler) {
  std::filesystem::create_directories(Dir / "Target");
  std::string folder = (Dir / "Target").string(), a = MakeFile("a.txt");
  TLaunchButton* B = Button(LinuxToWin(folder));
  int asked = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) -> UINT {
    ++asked;
    // Zero means that nothing was chosen from the menu, so the first drop ends after asking.
    return 0;
  });
  ASSERT_TRUE(Drop({Url(a)}, B->Left() + 2, B->Top() + 2));
  SetPopupMenuResponderForTest(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Boxes.empty());
  std::vector<std::string> files;
  std::string into;
  bool down = false;
  W->ButtonHandlers.OnMenuDropFiles = [&](TObject* Sender) {
    auto* b = static_cast<TLaunchButton*>(Sender);
    // These values are read inside the handler because they hold only during the call: afterwards
    // the button is up again and its list of files is empty.
    files = b->DroppedFiles;
    into = b->DropFolder;
    down = b->Down();
  };
  ASSERT_TRUE(Drop({Url(a)}, B->Left() + 2, B->Top() + 2));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(files, (std::vector<std::string>{LinuxToWin(a)}));
  EXPECT_EQ(into, LinuxToWin(folder));
  EXPECT_TRUE(down);
  EXPECT_FALSE(B->Down());
  EXPECT_TRUE(B->DroppedFiles.empty());
  // The folder's own files are already there.
  std::string inside = (Dir / "Target" / "x.txt").string();
  std::ofstream(inside) << "x";
  // Emptied so that names left from the previous drop cannot be mistaken for a new call of the
  // handler.
  files.clear();
  ASSERT_TRUE(Drop({Url(inside)}, B->Left() + 2, B->Top() + 2));
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(Boxes.size(), 1u);
  W->ButtonHandlers.OnMenuDropFiles = nullptr;
}

TEST_F(ShellDrops, ADropWithoutFilesFailsAndClearsTheTarget) {
  W->DropTarget = W;
  // The target has to be cleared on the way out through the exception too, not only after a drop
  // that succeeds.
  EXPECT_THROW(W->DropFiles(0, {}), EAbort);
  EXPECT_EQ(W->DropTarget, nullptr);
  EXPECT_FALSE(Boxes.empty());
}

TEST_F(ShellDrops, WithAutoArrangeNewButtonsComeAfterTheOthers) {
  W->NewButtonPos = Point(200, 40);
  TLaunchButton* Old = NewButton(W);
  Old->SetVisible(true);
  // Turned on only after the old button is placed. The drop at (0, 0) lies before that button in
  // reading order, so position alone would put the new ones first.
  W->AutoArrange = true;
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(MakeFile("a.txt"))),
                    QUrl::fromLocalFile(QString::fromStdString(MakeFile("b.txt")))},
                   0, 0));
  auto b = Buttons();
  ASSERT_EQ(b.size(), 3u);
  // Reading order: by row, then from the left.
  auto before = [](TLaunchButton* X, TLaunchButton* Y) {
    return X->Top() < Y->Top() || (X->Top() == Y->Top() && X->Left() < Y->Left());
  };
  EXPECT_TRUE(before(Old, b[1]));
  EXPECT_TRUE(before(b[1], b[2]));
}

// Settings from a server: the question comes first; "don't ask again" lets the
// later drops of the run go ahead, whatever was answered.
TEST_F(ShellDrops, AServerDropAsksUntilToldNotTo) {
  int asked = 0;
  int answer = 2 | (1 << 16);  // No, with the check box ticked
  SetEnquiryResponderForTest([&](const std::vector<std::string>&, BYTE) {
    ++asked;
    return answer;
  });
  RegistryRoot = HKEY_LOCAL_MACHINE;
  ASSERT_TRUE(IsServerRegistry());
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(MakeFile("a.txt")))}, 0, 0));
  EXPECT_EQ(asked, 1);
  // The drop itself counts as taken, but No means that no button is made from it.
  EXPECT_TRUE(Buttons().empty());
  EXPECT_FALSE(AskOnServerDrop);
  ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(MakeFile("b.txt")))}, 0, 0));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Buttons().size(), 1u);
  // The flag is a global that the answer switched off for the rest of the run, so it is put back
  // for later tests.
  AskOnServerDrop = true;
  SetEnquiryResponderForTest(nullptr);
  RegistryRoot = HKEY_CURRENT_USER;
}

TEST(DropHandle, GivesNamesAndPointUntilFinished) {
  POINT at;
  at.x = 7;
  at.y = 9;
  HDROP d = NewDropHandle({"C:\\A.TXT", "C:\\LONGER NAME.DOC"}, at, true);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFile(d, 0xFFFFFFFFu, nullptr, 0), 2u);
  // Without a buffer the call gives the length without the closing zero: 3 characters for "C:\"
  // and 15 for the name make 18.
  EXPECT_EQ(DragQueryFile(d, 1, nullptr, 0), 18u);
  char buf[6];
  // A buffer of 6 holds 5 characters and the closing zero, so the name is cut and the copied
  // length is returned. Index 2 is past the last file and gives 0.
  EXPECT_EQ(DragQueryFile(d, 1, buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "C:\\LO");
  EXPECT_EQ(DragQueryFile(d, 2, buf, sizeof buf), 0u);
  POINT p;
  EXPECT_TRUE(DragQueryPoint(d, &p));
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
  DragFinish(d);
  EXPECT_EQ(DragQueryFile(d, 0xFFFFFFFFu, nullptr, 0), 0u);
  DragFinish(d);  // twice is harmless
}

}  // namespace
