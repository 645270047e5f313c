// File menus that open: the list built from a folder with its kinds, filter
// and measures, its painting, the frame placed beside its launch button or
// window at every side, a folder button's click, and a menu following the
// folder on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <climits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

// Opens menus on real folders and checks the items listed, where the frame lands and the pixels
// painted. SetUp makes a borderless form at the top of the screen and a numbered folder under the
// prefix's drive C. Touch and MakeLink fill that folder, then Open shows the form, adds a folder
// button and hands back the frame, or null if the folder will not open. Files must be there before
// Open to be in its first list; later ones arrive through FolderMonitor. Message boxes are
// answered at once and their texts gathered in Boxes, which tells why an opening failed.
class FileMenus : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt needs argc and argv to stay valid as long as the application object lives, so they are
    // static and not locals of SetUp.
    static int argc = 1;
    static char name[] = "test_filemenu";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    // Options is a global that the fixture owns for one test: made here, deleted and set to null
    // in TearDown.
    Options = new TOptions();
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    // gtest builds a new fixture for each test, so the counter is static: the first test of a run
    // gets C:\MENU1, the second C:\MENU2, and neither lists the other's files.
    static int n = 0;
    Name = "MENU" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    // The same folder under two names: WinDir goes to the program's own functions, LinuxDir to
    // std::filesystem.
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    Form = new TFormEx(Application);
    Form->SetBorderStyle(bsNone);
    // Wide, low and at the top, so menus open below it: their frame starts at y = 0 + 60.
    Form->SetBounds(100, 0, 300, 60);
  }
  void TearDown() override {
    // The application is taken down first, while Options and the message box responder still exist
    // for whatever its closing needs.
    DoneApplication();
    SetMessageBoxResponderForTest(nullptr);
    // Options changed by a test, such as HideShortcutExtensions, must not reach the next one.
    FileMenuOptions->ResetToDefaults();
    delete Options;
    Options = nullptr;
    SubstituteFontForTest("MS Sans Serif", "");
  }

  void Touch(const std::string& Rel) { WriteFile(LinuxDir + "/" + Rel, "x"); }
  // Target need not exist, which is how the tests get a broken shortcut. A failed ASSERT here
  // leaves only this helper; the test itself runs on.
  void MakeLink(const std::string& Rel, const std::string& Target) {
    TIShellLink l(WinDir + "\\" + Rel);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }
  // The test folder of the screenshot: many files and folders, shortcuts
  // of every kind, hidden entries.
  void MakeBigFolder() {
    // Every third file is an .exe, starting with file10000, which makes 667 of them and 1333 .txt
    // files. file10001 and file10998 are therefore .txt, and the tests look them up by those
    // names.
    for (int i = 0; i < 2000; ++i) Touch("file" + std::to_string(10000 + i) + (i % 3 ? ".txt" : ".exe"));
    for (int i = 0; i < 50; ++i) fs::create_directories(LinuxDir + "/folder" + std::to_string(100 + i));
    Touch(".hidden file.txt");
    fs::create_directories(LinuxDir + "/.hidden folder");
    MakeLink("Shortcut to a file.lnk", WinDir + "\\file10001.txt");
    MakeLink("Shortcut to a folder.lnk", WinDir + "\\folder100");
    MakeLink("Shortcut to nothing.lnk", WinDir + "\\gone.txt");
  }
  TLaunchButton* FolderButton(const std::string& Win) {
    auto* b = new TLaunchButton(Form);
    b->SetBounds(40, 4, 32, 32);
    b->SetParent(Form);
    b->SetCommand(Win);
    return b;
  }
  // The form is shown and the button placed before the menu opens, since the frame is put beside
  // them. A non-empty Filter is a list of patterns such as "*.EXE; *.DLL".
  TMenuOwner* Open(const std::string& Filter = "") {
    Form->Show();
    TLaunchButton* b = FolderButton(WinDir);
    PItemIDList l = GetIDList(WinDir);
    TPIDLHolder hold(l);
    return OpenFileMenu(b, l, sfSorted, Filter);
  }
  static std::vector<std::string> Lines(TFileMenu* M) {
    std::vector<std::string> r;
    // Items keep name and extension apart, so they are joined again: "a" and ".exe" give "a.exe".
    // The order is that of the menu's lines.
    for (TFileMenuItem* p = M->Items->First; p; p = p->next) r.push_back(p->Name + p->Extension);
    return r;
  }
  // Null if no line has that name. The item still belongs to the menu's list, so search again
  // after the list may have changed.
  static TFileMenuItem* Find(TFileMenu* M, const std::string& Name) {
    for (TFileMenuItem* p = M->Items->First; p; p = p->next)
      if (p->Name + p->Extension == Name) return p;
    return nullptr;
  }
  static QImage Grab(TWinControl* C) {
    // One fixed pixel format without alpha, so that a pixel can be compared directly with a
    // Colour.
    return C->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Pictures to look at only: no test compares them, and a failed save goes unnoticed.
  static void Screenshot(TWinControl* C, const std::string& File) {
    std::string dir = testsupport::BuildDir() + "/screenshots";
    QDir().mkpath(QString::fromStdString(dir));
    C->Widget()->grab().save(QString::fromStdString(dir + "/" + File), "PNG");
  }
  // A TColor has red in its lowest byte, so 0x0000FF becomes QColor(255, 0, 0), which is red and
  // not blue.
  static QColor Colour(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

  TFormEx* Form = nullptr;
  std::string Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
};

}  // namespace

TEST_F(FileMenus, ABigFolderListsItsKindsInOrder) {
  MakeBigFolder();
  TMenuOwner* f = Open();
  ASSERT_NE(f, nullptr) << (Boxes.empty() ? "" : Boxes.front());
  TFileMenu* m = f->FileMenu;
  EXPECT_EQ(CurrentFileMenu, m);
  // Files, folders, the two hidden entries and the three shortcuts: 2055 lines.
  EXPECT_EQ(m->Items->Count, 2000 + 50 + 2 + 3);
  std::vector<std::string> lines = Lines(m);
  // Folders first, then shortcuts to folders, broken ones, then files.
  EXPECT_EQ(m->Items->First->ItemKind, ikFolder);
  TFileMenuItem* toFolder = Find(m, "Shortcut to a folder.lnk");
  TFileMenuItem* broken = Find(m, "Shortcut to nothing.lnk");
  TFileMenuItem* toFile = Find(m, "Shortcut to a file.lnk");
  ASSERT_TRUE(toFolder && broken && toFile);
  EXPECT_EQ(toFolder->ItemKind, ikLinkToFolder);
  EXPECT_EQ(broken->ItemKind, ikBrokenLink);
  // A shortcut to a file counts as a plain file; the two above have kinds of their own, which set
  // their place in the list.
  EXPECT_EQ(toFile->ItemKind, ikFile);
  EXPECT_LT(toFolder->Index, broken->Index);
  EXPECT_LT(broken->Index, Find(m, "file10000.exe")->Index);
  EXPECT_EQ(m->MenuHeight, m->Items->Count * m->LineHeight + 8);
  EXPECT_EQ(m->LineHeight, std::max(m->Canvas()->TextHeight("Ay"), m->IconSize) + 2);
  // The frame is cut to the room below the window and the list scrolls.
  TRect wa;
  GetWorkArea(wa);
  EXPECT_EQ(f->Top(), Form->Top() + Form->Height());
  EXPECT_EQ(f->Top() + f->Height(), wa.bottom);
  EXPECT_TRUE(m->HasScrollBar());
  // The wider of two things decides: the list with its scroll bar, or the caption with room for
  // two buttons. The frame adds 4.
  EXPECT_EQ(f->Width(), std::max(m->MenuWidth + FileMenuScrollBarWidth, f->Canvas()->TextWidth(Name) + 9 +
                                                                        2 * f->btParent->Width()) + 4);
  m->SetPosition(m->ScrollRange());
  // At the end of the scroll range a point 5 above the lower edge must hit the last line, index
  // 2054.
  EXPECT_EQ(m->ItemAtY(m->ClientHeight() - 5, nullptr)->Index, m->Items->Count - 1);
  m->SetPosition(0);
  Screenshot(f, "filemenu-big-folder.png");
  // Only the lines shown have made their icons.
  EXPECT_TRUE(m->Items->First->IconAsked);
  EXPECT_NE(m->Items->First->Icon, HICON(0));
  // This file stands near the middle of the .txt files, so painting the list at its top or its end
  // does not reach it.
  EXPECT_FALSE(Find(m, "file10998.txt")->IconAsked);
  m->SetPosition(50 * m->LineHeight);
  Screenshot(f, "filemenu-big-folder-scrolled.png");
}

TEST_F(FileMenus, FilterShowsFoldersAndTheFilesItLetsThrough) {
  Touch("a.exe");
  Touch("b.txt");
  Touch("c.dll");
  fs::create_directories(LinuxDir + "/sub");
  // The patterns are upper case and the files lower case, so this also checks that case does not
  // matter. "sub" matches neither pattern and is still listed.
  TMenuOwner* f = Open("*.EXE; *.DLL");
  ASSERT_NE(f, nullptr);
  // By extension first (the option's default).
  EXPECT_EQ(Lines(f->FileMenu), (std::vector<std::string>{"sub", "c.dll", "a.exe"}));
  // Red caption text marks a filtered list; the unfiltered menu further down has it black.
  EXPECT_EQ(f->pnCurrentFolder->Font()->Color(), TColor(0x0000FF));
  f->Release();
  // Release takes effect when messages are processed, so the first frame is gone before the second
  // menu opens.
  Application->ProcessMessages();
  FileMenuOptions->HideShortcutExtensions = true;
  MakeLink("Notes.txt.lnk", WinDir + "\\b.txt");
  TMenuOwner* g = Open();
  ASSERT_NE(g, nullptr);
  TFileMenuItem* notes = Find(g->FileMenu, "Notes.txt");
  ASSERT_NE(notes, nullptr);
  // Only the .lnk is dropped: "Notes.txt.lnk" is shown as "Notes.txt", and its extension is then
  // that of the name left over.
  EXPECT_EQ(notes->Extension, ".txt");
  EXPECT_EQ(g->pnCurrentFolder->Font()->Color(), TColor(0));
}

TEST_F(FileMenus, AnEmptyFolderIsACaptionHigh) {
  TMenuOwner* f = Open();
  ASSERT_NE(f, nullptr);
  TFileMenu* m = f->FileMenu;
  // No lines, so only the fixed 8 remains of the height. Asking for a line or a point must then
  // give null.
  EXPECT_EQ(m->MenuHeight, 8);
  EXPECT_EQ(m->ItemAtLine(0, nullptr), nullptr);
  EXPECT_EQ(m->ItemAtY(100, nullptr), nullptr);
  EXPECT_EQ(f->Height(), f->pnCurrentFolder->Height() + 12);
}

TEST_F(FileMenus, AMissingFolderCannotBeOpened) {
  Form->Show();
  TLaunchButton* b = FolderButton(WinDir);
  PItemIDList l = GetIDList(WinDir);
  TPIDLHolder hold(l);
  // The folder goes only after its ID list was made, so it is the opening that fails and not the
  // making of the list.
  fs::remove_all(LinuxDir);
  EXPECT_EQ(OpenFileMenu(b, l, sfSorted, ""), nullptr);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Cannot find directory \"" + WinDir + "\"", "Cannot Open Folder"}));
  EXPECT_EQ(CurrentFileMenu, nullptr);
}

TEST_F(FileMenus, LinesArePaintedByStateAndKind) {
  Touch("plain.txt");
  Touch(".secret.txt");
  MakeLink("Broken.lnk", WinDir + "\\gone.txt");
  TMenuOwner* f = Open();
  ASSERT_NE(f, nullptr);
  TFileMenu* m = f->FileMenu;
  TFileMenuItem* plain = Find(m, "plain.txt");
  TFileMenuItem* hidden = Find(m, ".secret.txt");
  TFileMenuItem* broken = Find(m, "Broken.lnk");
  ASSERT_TRUE(plain && hidden && broken);
  // The background just right of the icon, where the highlight starts.
  auto back = [&](TFileMenuItem* I) {
    // A new grab at each call, because every check follows a change of state.
    QImage img = Grab(m);
    return img.pixelColor(m->IconSize + 9, m->LineTop(I) + 1);
  };
  EXPECT_EQ(back(plain), Colour(ColorToRGB(m->Color())));
  m->SetHotItem(plain);
  EXPECT_EQ(back(plain), Colour(0x808080));
  m->SetHotItem(hidden);
  // A hidden file has a highlight colour of its own, and the line that was hot before goes back to
  // the plain background.
  EXPECT_EQ(back(hidden), Colour(m->ColorHidden));
  EXPECT_EQ(back(plain), Colour(ColorToRGB(m->Color())));
  m->SetHotItem(nullptr);
  m->Items->Select(plain);
  EXPECT_EQ(back(plain), Colour(0x000000));
  m->SetDropTarget(broken);
  EXPECT_EQ(back(broken), Colour(0xFFFFFF));
  Screenshot(f, "filemenu-kinds.png");
}

TEST_F(FileMenus, FrameSidesAndEdgesTable) {
  const TRect wa = Rect(0, 0, 1000, 800);
  // Side is 1 below the window, 2 above, 3 to its right, 4 to its left, and 0 inside a maximised
  // one. Requested means that the user dragged the frame to Anchor; Reset puts it back against the
  // window.
  struct Row {
    const char* What;
    TRect Form;
    TPoint Anchor;
    bool Requested, Reset;
    // Goes in and comes back changed: a frame dragged against the window's edge gets INT_MAX
    // (above) or INT_MIN (below) in place of a height, so it can keep to that edge when its own
    // height changes.
    int RequestedY;
    int Width, Height;
    int Side;
    TPoint Expected;
    int ExpectedRequestedY;
  } rows[] = {
      {"wide window at the top: below, left at the button", Rect(100, 0, 600, 50), Point(150, 10), false, false, 10,
       200, 300, 1, Point(150, 50), 10},
      {"button near the window's right end: kept within the window", Rect(100, 0, 600, 50), Point(550, 10), false,
       false, 10, 200, 300, 1, Point(400, 50), 10},
      {"wide window at the bottom: above, bottom on the window's top", Rect(100, 750, 600, 800), Point(150, 760),
       false, false, 760, 200, 300, 2, Point(150, 450), 760},
      {"tall window at the left: right, bottoms level", Rect(0, 100, 50, 700), Point(10, 200), false, false, 200, 200,
       300, 3, Point(50, 400), 200},
      {"tall window at the right: left", Rect(950, 100, 1000, 700), Point(960, 200), false, false, 200, 200, 300, 4,
       Point(750, 400), 200},
      {"tall window whose menu is higher than it: not above the work area", Rect(0, 100, 50, 300), Point(10, 120),
       false, false, 120, 200, 500, 3, Point(50, 0), 120},
      {"dragged onto the window's top edge: keeps to it", Rect(100, 750, 600, 800), Point(300, 600), true, false, 600,
       200, 300, 2, Point(300, 450), INT_MAX},
      {"dragged below the window: keeps to its bottom edge", Rect(100, 0, 600, 50), Point(300, 20), true, false, 20,
       200, 300, 1, Point(300, 50), INT_MIN},
      {"edge marker places against the edge", Rect(100, 750, 600, 800), Point(300, INT_MAX), true, false, INT_MAX, 200,
       100, 2, Point(300, 650), INT_MAX},
      {"reset: back against the window", Rect(100, 0, 600, 50), Point(150, 10), false, true, 0, 200, 300, 1,
       Point(150, 50), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    EXPECT_EQ(FileMenuSide(r.Form, 1000, 800, false), r.Side);
    TFrameFit fit;
    fit.Side = r.Side;
    fit.Anchor = r.Anchor;
    fit.OwnerForm = r.Form;
    fit.WorkArea = wa;
    fit.Width = r.Width;
    fit.Height = r.Height;
    fit.Requested = r.Requested;
    fit.Reset = r.Reset;
    int y = r.RequestedY;
    // Second row: 550 + 200 would pass the window's right end at 600, so x = 600 - 200 = 400.
    // Sixth row: bottoms level would give 300 - 500 = -200, so y stops at 0. Edge marker row: the
    // shorter frame of 100 still ends on the window's top, 750 - 100 = 650.
    TPoint p = PlaceFileMenuFrame(fit, y);
    EXPECT_EQ(p.x, r.Expected.x);
    EXPECT_EQ(p.y, r.Expected.y);
    EXPECT_EQ(y, r.ExpectedRequestedY);
    // Always inside the work area.
    EXPECT_GE(p.x, wa.left);
    EXPECT_LE(p.x + r.Width, wa.right);
    EXPECT_GE(p.y, wa.top);
    EXPECT_LE(p.y + r.Height, wa.bottom);
  }
  // A maximised window: inside it, below its lowest button.
  TFrameFit inside;
  // Side 0 is worked out from the client size, so OwnerForm and WorkArea stay unset. 700 + 200
  // passes 800, which gives x = 600, and y is LowestChild.
  inside.Side = 0;
  inside.Anchor = Point(700, 10);
  inside.ClientWidth = 800;
  inside.ClientHeight = 600;
  inside.LowestChild = 40;
  inside.Width = 200;
  inside.Height = 300;
  int y = 0;
  TPoint p = PlaceFileMenuFrame(inside, y);
  EXPECT_EQ(p.x, 600);
  EXPECT_EQ(p.y, 40);
  EXPECT_EQ(FileMenuSide(Rect(0, 0, 800, 600), 800, 600, true), 0);
}

TEST_F(FileMenus, AFolderButtonOpensItsMenuBelowItsWindow) {
  Touch("readme.txt");
  fs::create_directories(LinuxDir + "/inner");
  Touch("inner/deep.txt");
  Form->Show();
  TLaunchButton* b = FolderButton(WinDir);
  b->LaunchTarget(false);
  ASSERT_NE(b->FileMenuOwner, nullptr) << (Boxes.empty() ? "" : Boxes.front());
  TMenuOwner* f = b->FileMenuOwner;
  EXPECT_EQ(f->Top(), Form->Top() + Form->Height());
  // The form's 100 and the button's 40: the frame starts at 140, level with the button.
  EXPECT_EQ(f->Left(), Form->Left() + b->Left());
  EXPECT_EQ(f->pnCurrentFolder->Caption(), Name);
  // A second click brings the same menu forward.
  b->LaunchTarget(false);
  EXPECT_EQ(b->FileMenuOwner, f);
  // A sub-folder opens in the same frame, which stays beside the button.
  TFileMenu* m = f->FileMenu;
  TFileMenuItem* inner = Find(m, "inner");
  ASSERT_NE(inner, nullptr);
  m->SetHotItem(inner);
  // Opens whatever line is hot, so SetHotItem has to come first.
  m->OpenHotItem(0);
  EXPECT_EQ(f->pnCurrentFolder->Caption(), "inner");
  ASSERT_NE(Find(m, "deep.txt"), nullptr);
  EXPECT_TRUE(f->btParent->Enabled());
  f->ButtonClick(f->btParent);
  EXPECT_NE(Find(m, "readme.txt"), nullptr);
  // Closing clears the button's frame and the current menu.
  f->ButtonClick(f->btClose);
  // The button's pointer and CurrentFileMenu are checked only after the messages have run, since
  // the closing is finished there.
  Application->ProcessMessages();
  EXPECT_EQ(b->FileMenuOwner, nullptr);
  EXPECT_EQ(CurrentFileMenu, nullptr);
}

TEST_F(FileMenus, AnOpenMenuFollowsTheFolderOnDisk) {
  Touch("one.txt");
  TMenuOwner* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(FolderMonitor, nullptr);
  TFileMenu* m = f->FileMenu;
  EXPECT_NE(m->NotifyHandle, HANDLE(0));
  Touch("two.txt");
  ASSERT_TRUE(testsupport::WaitFor([&] {
    // The monitor is ticked by hand, and repeatedly, because word of a change on disk comes some
    // time after the change.
    FolderMonitor->Tick(nullptr);
    return Find(m, "two.txt") != nullptr;
  }));
  fs::rename(LinuxDir + "/one.txt", LinuxDir + "/three.txt");
  ASSERT_TRUE(testsupport::WaitFor([&] {
    FolderMonitor->Tick(nullptr);
    // Both halves are needed: a rename must add the new line and also take the old one away.
    return Find(m, "three.txt") != nullptr && Find(m, "one.txt") == nullptr;
  }));
  f->Release();
  Application->ProcessMessages();
  // A frame that is gone must not stay on the monitor's list, or a later tick would find it there.
  EXPECT_TRUE(FolderMonitor->Frames.empty());
}
