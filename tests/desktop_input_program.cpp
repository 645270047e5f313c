// The program as a user starts it, on a real X display under openbox: a key
// pressed while the splash shows ends the splash and reaches nothing else;
// keys reach a file menu as soon as a click has opened it; the rename edit of
// a file menu has the keyboard and ends when the folder changes; a press on a
// window's background holds the mouse until the release; a double click
// reaches an edit; on the primary window's Launch Window page the open dialog
// starts in the folder of the picture it names, and Done after OK in the font
// dialog with nothing changed keeps the hot key (F12 still hides and shows
// the window) and the font's stored name, as REGEDIT.EXE reads them back.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";
const char* const PageTitle = "^Launch window properties$";
// "Load Bitmap ..." and "Font ..." on the Launch Window page, from the
// dialog window's corner.
constexpr int LoadButtonX = 62, LoadButtonY = 157;
constexpr int FontButtonX = 50, FontButtonY = 185;
// The middle of the primary window's button, from the window's corner.
constexpr int ButtonX = 24, ButtonY = 44;

class DesktopInputProgram : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("input");
    std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"SaveSettings\"=\"Yes\"\r\n"
                      "\"WarnBeforeClosing\"=\"No\"\r\n\"ShowHintForToday\"=\"No\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary]\r\n\"Left\"=\"100\"\r\n\"Top\"=\"200\"\r\n\"Width\"=\"400\"\r\n"
           "\"Height\"=\"120\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\"HotKey\"=\"123\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Font]\r\n\"Name\"=\"MS Sans Serif\"\r\n\"Height\"=\"-11\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"0\"\r\n\"Top\"=\"0\"\r\n"
           "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"C:\\\\DINKEYS\"\r\n\r\n";
    // The button's folder: three programs of the test's own.
    Dir = Prog->Prefix() + "/drive_c/DINKEYS";
    for (const char* name : {"alpha", "beta", "gamma"}) MakeFakeProgram(Dir + "/" + name);
    Prog->Env["FAKE_OUT"] = MakeTempDir("fake");
    Prog->Import(reg);
  }
  XId Window(const std::string& Title) {
    std::vector<XId> ids = Prog->Windows(Title);
    return ids.empty() ? 0 : ids.front();
  }
  std::unique_ptr<LumorraProgram> Prog;
  std::string Dir;
};

// The splash has the keyboard while it shows: Space ends it at once and
// opens nothing (at the primary window it would open its settings).
TEST_F(DesktopInputProgram, AKeyDuringTheSplashEndsIt) {
  // The program puts the pointer on the splash itself.
  Prog->Start();
  XId splash = Prog->WaitWindow("^Lumorra$", 20000);
  ASSERT_NE(splash, 0u) << Prog->Output();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  EXPECT_TRUE(WaitFor([&] { return x::Active() == splash; }, 5000)) << x::Describe({x::Active()});
  x::Key({"space"});
  EXPECT_TRUE(Prog->WaitGone("^Lumorra$", 3000)) << "the splash stays";
  // The primary window has the keyboard next; no settings dialog came up.
  EXPECT_TRUE(WaitFor([&] { return x::Active() == Window("^" + primary + "$"); }, 5000))
      << x::Describe({x::Active()});
  EXPECT_EQ(Window(PageTitle), 0u);
  x::Screenshot("input-splash-ended");
}

// Down pressed right after the click that opened the button's menu moves
// its hot line: Down Down Enter starts the second program of the folder.
TEST_F(DesktopInputProgram, KeysReachAMenuAtOnceAfterTheClickThatOpenedIt) {
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());
  XId main = Window("^" + primary + "$");
  XGeometry g = x::Geometry(main);
  x::MoveMouseSync(g.X + ButtonX, g.Y + ButtonY);
  std::vector<XId> before = Prog->Windows(".*");
  x::Xdotool({"click", "1", "key", "Down"});
  // Once the menu's frame is on the screen: Down again, and Enter.
  XId frame = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (XId w : Prog->Windows(".*"))
      if (std::find(before.begin(), before.end(), w) == before.end()) frame = w;
    return frame != 0;
  }, 5000)) << x::Describe(Prog->Windows());
  // ... and painted: two pictures of it agree.
  XGeometry f = x::Geometry(frame);
  QImage last;
  ASSERT_TRUE(WaitFor([&] {
    QImage now = x::Screenshot("input-keys-menu").copy(f.X, f.Y, f.W, f.H);
    bool same = !last.isNull() && now == last;
    last = now;
    return same;
  }, 10000));
  x::Key({"Down", "Return"});
  EXPECT_TRUE(Prog->WaitTrace("Process: \"" + Dir + "/beta\"", 1, 5000)) << Prog->Trace();
  x::Screenshot("input-keys-after");
  EXPECT_FALSE(Prog->TraceHas(Dir + "/alpha"));
  EXPECT_FALSE(Prog->TraceHas(Dir + "/gamma"));
}

// "Load Bitmap ..." starts where the picture lies; OK in the font dialog and
// Done with nothing changed: F12 still hides and shows the primary window,
// and its hot key and font are stored as they were.
TEST_F(DesktopInputProgram, DoneWithNothingChangedKeepsHotKeyAndFont) {
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());
  XId main = Window("^" + primary + "$");
  ASSERT_NE(main, 0u);
  x::Key({"space"});
  XId page = Prog->WaitWindow(PageTitle, 10000);
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("input-page");
  XGeometry g = x::Geometry(page);
  // The open dialog starts where the picture the page names lies (the
  // program's folder, for a bare name): another picture of that folder is
  // taken by its name alone.
  x::Click(g.X + LoadButtonX, g.Y + LoadButtonY);
  XId open = Prog->WaitWindow("^Open$", 10000);
  ASSERT_NE(open, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == open; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("input-load-bitmap");
  x::Type("Dravelin.BMP");
  x::Key({"Return"});
  ASSERT_TRUE(WaitFor([&] { return !x::Viewable(open); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  x::Click(g.X + FontButtonX, g.Y + FontButtonY);
  XId font = Prog->WaitWindow("^Font$", 10000);
  ASSERT_NE(font, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == font; }, 5000)) << x::Describe({x::Active()});
  x::Key({"Return"});
  ASSERT_TRUE(WaitFor([&] { return !x::Viewable(font); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  x::Key({"alt+d"});
  ASSERT_TRUE(Prog->WaitGone(PageTitle, 5000));
  // F12 from anywhere: away, and back.
  x::Key({"F12"});
  EXPECT_TRUE(WaitFor([&] { return !x::Viewable(main); }, 5000)) << "F12 did not hide the window";
  x::Key({"F12"});
  EXPECT_TRUE(WaitFor([&] { return x::Viewable(main); }, 5000)) << "F12 did not show the window";
  ASSERT_TRUE(WaitFor([&] { return x::Active() == main; }, 5000)) << x::Describe({x::Active()});
  Prog->CloseByWindowManager(main);
  EXPECT_EQ(Prog->Wait(10000), 0) << Prog->Output();
  std::string stored = Prog->Export(Base + "Windows\\Primary");
  EXPECT_NE(stored.find("\"HotKey\"=\"123\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"BitmapName\"=\"Dravelin.BMP\""), std::string::npos) << stored;
  std::string fontKey = stored.substr(stored.find("Primary\\Font]"));
  EXPECT_NE(fontKey.find("\"Name\"=\"MS Sans Serif\""), std::string::npos) << stored;
}

// A click right after the open dialog goes reaches the button under the
// pointer: "Font ..." opens the font dialog each time, after Cancel by
// Escape and after a name typed and Enter alike.
TEST_F(DesktopInputProgram, AClickRightAfterTheOpenDialogClosesReachesTheButton) {
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());
  x::Key({"space"});
  XId page = Prog->WaitWindow(PageTitle, 10000);
  ASSERT_NE(page, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  XGeometry g = x::Geometry(page);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    x::Click(g.X + LoadButtonX, g.Y + LoadButtonY);
    XId open = Prog->WaitWindow("^Open$", 10000);
    ASSERT_NE(open, 0u) << x::Describe(Prog->Windows());
    ASSERT_TRUE(WaitFor([&] { return x::Active() == open; }, 5000)) << x::Describe({x::Active()});
    if (round % 2) x::Type("Dravelin.BMP");
    x::Key({round % 2 ? "Return" : "Escape"});
    // The pointer waits on "Font ..." and clicks the moment the dialog is off the screen.
    x::MoveMouseSync(g.X + FontButtonX, g.Y + FontButtonY);
    ASSERT_TRUE(WaitFor([&] { return !x::Viewable(open); }, 5000));
    x::Xdotool({"click", "1"});
    XId font = Prog->WaitWindow("^Font$", 5000);
    x::Screenshot("input-font-at-once");
    ASSERT_NE(font, 0u) << "the click after the open dialog was lost\n" << x::Describe(Prog->Windows());
    ASSERT_TRUE(WaitFor([&] { return x::Active() == font; }, 5000)) << x::Describe({x::Active()});
    x::Key({"Escape"});
    ASSERT_TRUE(WaitFor([&] { return !x::Viewable(font); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return x::Active() == page; }, 5000)) << x::Describe({x::Active()});
  }
  x::Key({"Escape"});
  EXPECT_TRUE(Prog->WaitGone(PageTitle, 5000));
}

// A window with one button that opens a folder of the prefix, its menu
// opened by a click on the button.
class DesktopInputMenu : public DesktopTest {
protected:
  // The middle of the parent button in the frame's corner.
  static constexpr int ParentX = 12, ParentY = 12;

  void Open(const std::string& Name, const std::vector<std::string>& Files) {
    Prog = std::make_unique<LumorraProgram>("inputmenu");
    LinuxDir = Prog->Prefix() + "/drive_c/" + Name;
    Shown = LinuxDir;
    fs::create_directories(LinuxDir);
    for (const std::string& f : Files) {
      fs::create_directories(fs::path(LinuxDir + "/" + f).parent_path());
      WriteFile(LinuxDir + "/" + f, f);
    }
    Prog->Import(RegText(FolderButtonWindow::Keys("Input menu", "C:\\" + Name)));
    ASSERT_NO_FATAL_FAILURE(Menu.Start(*Prog, "Input menu"));
    ASSERT_NO_FATAL_FAILURE(Menu.OpenMenu(static_cast<int>(Lines().size())));
    Frame = Menu.Frame;
  }
  // The lines of the folder the menu shows: folders first, each part by
  // name, case aside (a line renamed keeps its place until the menu is read
  // anew).
  std::vector<std::string> Lines() const {
    std::vector<std::pair<bool, std::string>> v;
    for (const auto& e : fs::directory_iterator(Shown))
      v.push_back({!e.is_directory(), e.path().filename().string()});
    auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    std::sort(v.begin(), v.end(), [&](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : lower(a.second) < lower(b.second);
    });
    std::vector<std::string> names;
    for (const auto& e : v) names.push_back(e.second);
    return names;
  }
  int Index(const std::string& N) const {
    std::vector<std::string> l = Lines();
    return static_cast<int>(std::find(l.begin(), l.end(), N) - l.begin());
  }
  std::pair<int, int> OnLine(const std::string& N) const { return Menu.OnLine(Index(N)); }
  XGeometry Band(const std::string& N) const { return Menu.Band(Index(N)); }
  bool Hot(const std::string& N) const { return Menu.Hot(Index(N), "input-menu-hot"); }

  std::unique_ptr<LumorraProgram> Prog;
  FolderButtonWindow Menu;
  std::string LinuxDir, Shown;  // Shown: the folder the menu lists
  XId Frame = 0;
  XGeometry& F = Menu.F;
};

// Ctrl+R or F2 on the hot line, a name typed and Enter: that file, and only
// that one, has the new name on disk; none of the letters worked the menu
// (E explores, O opens, Enter opens a line) and nothing was started.
TEST_F(DesktopInputMenu, RenameByTypingRenamesTheHotFileOnly) {
  Open("DINRENAME", {"one.txt", "two.txt", "three.txt"});
  struct Row {
    std::string Key, From, Move, Typed, To;
  } rows[] = {{"ctrl+r", "one.txt", "Down", "echo", "echo.txt"}, {"F2", "three.txt", "Up", "open", "open.txt"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Key);
    ASSERT_TRUE(fs::exists(LinuxDir + "/" + r.From));
    auto [lx, ly] = OnLine(r.From);
    x::MoveMouseSync(lx, ly);
    ASSERT_TRUE(WaitFor([&] { return Hot(r.From); }, 5000)) << "build/screenshots/input-menu-hot.png";
    const XGeometry line = Band(r.From);
    const int white = x::CountColour(x::Screenshot("input-menu-before-rename"), line, 0xFFFFFF);
    x::Key({r.Key});
    // The edit, white, lies over the line.
    ASSERT_TRUE(WaitFor([&] {
      return x::CountColour(x::Screenshot("input-menu-rename"), line, 0xFFFFFF) > white + 100;
    }, 5000));
    // The edit has the keyboard: its frame is the active window.
    EXPECT_TRUE(WaitFor([&] { return x::Active() == Frame; }, 5000)) << x::Describe({x::Active()});
    // Up or Down does not move the line being renamed.
    x::Key({"ctrl+a", r.Move});
    x::Type(r.Typed);
    x::Screenshot("input-menu-typed");
    x::Key({"Return"});
    EXPECT_TRUE(WaitFor([&] { return fs::exists(LinuxDir + "/" + r.To); }, 5000))
        << r.To << RunProcess({"/bin/ls", LinuxDir}).Output;
    EXPECT_FALSE(fs::exists(LinuxDir + "/" + r.From));
    // The menu stays open.
    EXPECT_TRUE(x::Viewable(Frame));
  }
  EXPECT_TRUE(fs::exists(LinuxDir + "/two.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(LinuxDir), fs::directory_iterator()), 3);
  EXPECT_FALSE(Prog->TraceHas("Process:")) << Prog->Trace();
  EXPECT_FALSE(Prog->TraceHas("ShellExecute")) << Prog->Trace();
}

// A change of the folder under an open rename ends it (the lines under the
// edit are new): one seen on disk by the folder monitor, and the parent
// button; the mouse works the menus again afterwards. (While the edit is
// open F5 and Backspace are the edit's keys.)
TEST_F(DesktopInputMenu, ARefreshEndsAnOpenRename) {
  Open("DINREFRESH", {"a.txt", "b.txt", "sub/inner.txt"});
  auto [ax, ay] = OnLine("a.txt");
  x::MoveMouseSync(ax, ay);
  ASSERT_TRUE(WaitFor([&] { return Hot("a.txt"); }, 5000));
  const XGeometry lineA = Band("a.txt");
  const int white = x::CountColour(x::Screenshot("input-refresh-before"), lineA, 0xFFFFFF);
  auto editOver = [&](const XGeometry& Line, const std::string& Shot) {
    return x::CountColour(x::Screenshot(Shot), Line, 0xFFFFFF) > white + 100;
  };
  x::Key({"ctrl+r"});
  ASSERT_TRUE(WaitFor([&] { return editOver(lineA, "input-refresh-rename"); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == Frame; }, 5000)) << x::Describe({x::Active()});
  x::Type("zz");
  const int before = x::Geometry(Frame).H;
  WriteFile(LinuxDir + "/new.txt", "n");
  // The menu is read anew, with a line more; the edit has gone.
  EXPECT_TRUE(WaitFor([&] { return x::Geometry(Frame).H >= before + FolderButtonWindow::LineStep; }, 5000))
      << x::Geometry(Frame).H << " " << before;
  EXPECT_TRUE(WaitFor([&] { return !editOver(lineA, "input-refresh-new"); }, 5000))
      << "build/screenshots/input-refresh-new.png";
  EXPECT_TRUE(fs::exists(LinuxDir + "/a.txt"));
  EXPECT_FALSE(fs::exists(LinuxDir + "/zz.txt"));
  // The parent button, with a rename open in the sub-folder.
  auto [sx, sy] = OnLine("sub");
  x::MoveMouseSync(sx, sy);
  ASSERT_TRUE(WaitFor([&] { return Hot("sub"); }, 5000));
  const int withRoot = x::Geometry(Frame).H;
  x::Click(sx, sy);
  Shown = LinuxDir + "/sub";
  ASSERT_TRUE(WaitFor([&] { return x::Geometry(Frame).H < withRoot; }, 5000)) << "the sub-folder is not shown";
  F = x::Geometry(Frame);
  // The line lies where the folder's line was: the pointer moves along it.
  auto [ix, iy] = OnLine("inner.txt");
  x::MoveMouseSync(ix + 30, iy);
  ASSERT_TRUE(WaitFor([&] { return Hot("inner.txt"); }, 5000));
  const XGeometry lineInner = Band("inner.txt");
  x::Key({"F2"});
  ASSERT_TRUE(WaitFor([&] { return editOver(lineInner, "input-refresh-rename-sub"); }, 5000));
  x::Click(F.X + ParentX, F.Y + ParentY);
  Shown = LinuxDir;
  EXPECT_TRUE(WaitFor([&] { return x::Geometry(Frame).H >= withRoot; }, 5000)) << "the folder is not shown again";
  F = x::Geometry(Frame);
  EXPECT_TRUE(WaitFor([&] { return !editOver(Band("a.txt"), "input-refresh-parent"); }, 5000))
      << "build/screenshots/input-refresh-parent.png";
  EXPECT_TRUE(fs::exists(LinuxDir + "/sub/inner.txt"));
  // The mouse tracks the lines again.
  auto [bx, by] = OnLine("b.txt");
  x::MoveMouseSync(bx, by);
  EXPECT_TRUE(WaitFor([&] { return Hot("b.txt"); }, 5000));
  x::Screenshot("input-refresh-end");
}

// A window of six transparent buttons in a row, highlighted under the pointer.
class DesktopInputBand : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("inputband");
    std::vector<RegValues> reg = {
        {"Options", {{"ShowHintForToday", "No"}, {"WarnBeforeClosing", "No"}, {"LB_HighlightButtons", "Yes"}}},
        {"Windows\\Primary",
         {{"Caption", "Band"}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "No"}, {"AutoArrange", "No"},
          {"AutoSnapToEdge", "No"}, {"Left", "100"}, {"Top", "100"}, {"Width", "520"}, {"Height", "140"}}},
        {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
        {"Windows\\Primary\\Launch Buttons", {{"Count", "6"}}},
    };
    for (int i = 0; i < 6; ++i)
      reg.push_back({"Windows\\Primary\\Launch Buttons\\0" + std::to_string(i),
                     {{"Left", std::to_string(20 + i * 56)}, {"Top", "20"}, {"Width", "48"}, {"Height", "48"},
                      {"Command", RegWinPath(HomeDir())}, {"Caption", "b" + std::to_string(i)},
                      {"Transparent", "Yes"}}});
    Prog->Import(RegText(reg));
    Prog->Start();
    Window = Prog->WaitWindow("^Band$");
    ASSERT_NE(Window, 0u) << Prog->Output();
    ASSERT_TRUE(Prog->EndSplash("Band")) << x::Describe(Prog->Windows());
    W = x::Geometry(Window);
  }
  void TearDown() override { x::Tool("/usr/bin/xdotool", {"mouseup", "1"}); }
  static std::string HomeDir() { return getenv("HOME") ? getenv("HOME") : "/tmp"; }
  // A point of the window's client area on the screen.
  std::pair<int, int> At(int X, int Y) const { return {W.X + LaunchClientX + X, W.Y + LaunchClientY + Y}; }
  QImage Part(const QImage& Shot, int X, int Y, int Width, int Height) const {
    auto [sx, sy] = At(X, Y);
    return Shot.copy(sx, sy, Width, Height);
  }

  std::unique_ptr<LumorraProgram> Prog;
  XId Window = 0;
  XGeometry W;
};

// A band drawn from the background with the pointer over six transparent
// buttons on the way: no button is hot while the band is drawn, and after the
// release none is drawn pressed (the screen there is as before).
TEST_F(DesktopInputBand, ARubberBandLeavesNoButtonPressed) {
  // The row of buttons, and its upper part that the band's top edge (at the
  // buttons' middle) leaves alone.
  auto row = [&](const QImage& I) { return Part(I, 16, 16, 6 * 56, 56); };
  auto upper = [&](const QImage& I) { return Part(I, 16, 16, 6 * 56, 24); };
  QImage before, base;
  // The window has painted when two pictures agree.
  ASSERT_TRUE(WaitFor([&] {
    base = x::Screenshot("input-band-0");
    QImage a = row(base);
    bool same = !before.isNull() && a == before;
    before = a;
    return same;
  }, 10000));
  // The band is drawn inverted: a strip of the background it runs through
  // differs from the picture before the press once the band has reached it.
  auto drawnAt = [&](int X, int Y, const std::string& Shot) {
    QImage now = x::Screenshot(Shot);
    return Part(now, X - 2, Y - 2, 5, 5) != Part(base, X - 2, Y - 2, 5, 5);
  };
  // From below the first button, up over each and down between them, to
  // below the last: the band's rectangle holds no button.
  auto [x0, y0] = At(10, 100);
  x::MoveMouseSync(x0, y0);
  x::MouseDown();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("button " + std::to_string(i));
    const int overX = 44 + i * 56, belowX = 70 + i * 56;
    auto [ox, oy] = At(overX, 44);
    x::MoveMouseSync(ox, oy);
    // The band's right edge, below the buttons.
    EXPECT_TRUE(WaitFor([&] { return drawnAt(overX, 82, "input-band-over"); }, 5000));
    EXPECT_EQ(upper(x::Screenshot("input-band-over")), upper(base))
        << "a button became hot or pressed under the band (build/screenshots/input-band-over.png)";
    auto [bx, by] = At(belowX, 92);
    x::MoveMouseSync(bx, by);
    // The band's top edge, short of its corner.
    EXPECT_TRUE(WaitFor([&] { return drawnAt(belowX - 20, 92, "input-band-below"); }, 5000));
    EXPECT_EQ(row(x::Screenshot("input-band-below")), before)
        << "a button stays hot or pressed under the band (build/screenshots/input-band-below.png)";
  }
  x::MouseUp();
  // Pressed transparent buttons show their sunken edge: the row must look as
  // before, and the band has gone.
  QImage after;
  EXPECT_TRUE(WaitFor([&] {
    QImage now = x::Screenshot("input-band-1");
    after = row(now);
    return after == before && !drawnAt(70 + 5 * 56 - 20, 92, "input-band-1");
  }, 5000)) << "a button is drawn otherwise than before the band (build/screenshots/input-band-1.png)";
}

// A window with one button on a folder, for the dialogs it opens.
class DesktopInputDialogs : public DesktopTest {
protected:
  // The middle of the button page's Command and Working Directory fields,
  // from the dialog window's corner.
  static constexpr int CommandX = 200, CommandY = 154, DirectoryX = 220, DirectoryY = 226;
  // The middle of Copy Program Files' destination, from its window's corner.
  static constexpr int DestinationX = 150, DestinationY = 55;
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("inputdialogs");
    const std::string home = getenv("HOME") ? getenv("HOME") : "/tmp";
    Prog->Import(RegText(FolderButtonWindow::Keys("Dialogs", RegWinPath(home))));
    FolderButtonWindow window;
    ASSERT_NO_FATAL_FAILURE(window.Start(*Prog, "Dialogs"));
    W = window.W;
  }
  // The program's windows shown now that were not in Before.
  std::vector<XId> NewWindows(const std::vector<XId>& Before) const {
    std::vector<XId> v;
    for (XId id : Prog->Windows("."))
      if (std::find(Before.begin(), Before.end(), id) == Before.end()) v.push_back(id);
    return v;
  }
  // A double click at (X, Y) and what it opened: "browse" when a window came
  // whose title starts so, closed again with Escape.
  std::string DoubleClickBrowses(int X, int Y, XId Dialog) {
    std::vector<XId> before = Prog->Windows(".");
    x::MoveMouseSync(X, Y);
    x::Xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    XId browse = 0;
    WaitFor([&] {
      for (XId id : NewWindows(before))
        if (x::Name(id).rfind("Browse", 0) == 0) browse = id;
      return browse != 0;
    }, 5000);
    x::Screenshot("input-browse");
    if (!browse) return "nothing";
    std::string seen = x::Name(browse);
    WaitFor([&] { return x::Active() == browse; }, 5000);
    x::Key({"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !x::Viewable(browse); }, 5000)) << seen;
    EXPECT_TRUE(WaitFor([&] { return x::Active() == Dialog; }, 5000)) << x::Describe({x::Active()});
    return "browse";
  }

  std::unique_ptr<LumorraProgram> Prog;
  XGeometry W;
};

// The button page's Command and Working Directory fields browse on a double click.
TEST_F(DesktopInputDialogs, ADoubleClickIntoTheButtonPageFieldsBrowses) {
  x::MoveMouseSync(W.X + LaunchClientX + 26, W.Y + LaunchClientY + 26);
  x::Key({"space"});
  XId dialog = Prog->WaitWindow("^Launch button properties$", 10000);
  ASSERT_NE(dialog, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == dialog; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("input-button-page");
  XGeometry d = x::Geometry(dialog);
  std::vector<std::string> seen;
  for (auto [fx, fy] : {std::pair{CommandX, CommandY}, std::pair{DirectoryX, DirectoryY}})
    seen.push_back(DoubleClickBrowses(d.X + fx, d.Y + fy, dialog));
  EXPECT_EQ(seen, (std::vector<std::string>{"browse", "browse"}));
  x::Key({"Escape"});
  EXPECT_TRUE(Prog->WaitGone("^Launch button properties$", 5000));
}

// A double click into the destination of Copy Program Files opens "Browse for
// Folder".
TEST_F(DesktopInputDialogs, ADoubleClickIntoAnEditBrowses) {
  // The window's menu, untitled.
  std::vector<XId> before = Prog->AllWindows();
  x::Click(W.X + 200, W.Y + 80, 3);
  ASSERT_NE(Prog->WaitNewWindow(before, 11, 5000), 0u) << "no menu";
  // From the bottom: Close, Save, Copy Program Files.
  x::Key({"Up", "Up", "Up"});
  x::Screenshot("input-copy-menu");
  x::Key({"Return"});
  XId dialog = Prog->WaitWindow("^Copy Program Files$", 10000);
  ASSERT_NE(dialog, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == dialog; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("input-copy-files");
  XGeometry d = x::Geometry(dialog);
  EXPECT_EQ(DoubleClickBrowses(d.X + DestinationX, d.Y + DestinationY, dialog), "browse")
      << "no \"Browse for Folder\" after the double click";
  x::Key({"Escape"});
  EXPECT_TRUE(Prog->WaitGone("^Copy Program Files$", 5000));
}

}  // namespace
