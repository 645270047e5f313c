// A downloaded folder whose names read as paths, worked with the mouse and
// the keys on a real X display by the program started as the user starts it:
// the file menu shows each by its name on disk, and copy, move, delete,
// rename, opening, a button and a drag out take that one file alone.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

namespace fs = std::filesystem;
namespace x = testsupport::x;
using testsupport::BuildDir;
using testsupport::Process;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

const char* const kOdd[] = {"..\\victim", "sub\\victim", "a\"b.txt"};

// The program started as the user starts it, with a folder button on that
// folder; its menu opened with a click.
class DesktopLinuxNames : public testsupport::DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<testsupport::LumorraProgram>("linuxnames");
    Root = Prog->Prefix() + "/drive_c/DLN";
    Dl = Root + "/dl";
    fs::create_directories(Dl + "/sub");
    fs::create_directories(Dl + "/dest");
    WriteFile(Root + "/victim", "parent's victim");
    WriteFile(Dl + "/victim", "victim");
    WriteFile(Dl + "/sub/victim", "sub's victim");
    WriteFile(Dl + "/a", "a");
    for (const char* o : kOdd) WriteFile(Dl + "/" + o, std::string("odd ") + o);
    for (const char* v : {"/victim", "/dl/victim", "/dl/sub/victim", "/dl/a"}) Victims[Root + v] = ReadFile(Root + v);
    std::vector<testsupport::RegValues> keys = testsupport::FolderButtonWindow::Keys("Linux names", "C:\\DLN\\dl");
    keys.push_back({"File Menus", {{"EnableDeleteKey", "Yes"}}});
    Prog->Import(testsupport::RegText(keys));
    ASSERT_NO_FATAL_FAILURE(BeforeStart());
    ASSERT_NO_FATAL_FAILURE(Menu.Start(*Prog, "Linux names"));
    Window = Menu.Window;
    W = Menu.W;
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
  }
  virtual void BeforeStart() {}
  // A click on the button opens its menu, its lines read from the folder.
  void OpenMenu() {
    ASSERT_NO_FATAL_FAILURE(Menu.OpenMenu(static_cast<int>(Lines.size())));
    Frame = Menu.Frame;
  }
  // Escape closes the menu; the next click reads the folder again.
  void ReopenMenu() {
    x::Key({"Escape"});
    ASSERT_TRUE(WaitFor([&] { return !x::Viewable(Frame); }, 5000));
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
  }
  int Index(const std::string& N) const {
    return static_cast<int>(std::find(Lines.begin(), Lines.end(), N) - Lines.begin());
  }
  testsupport::XGeometry Band(const std::string& N) const { return Menu.Band(Index(N)); }
  std::pair<int, int> OnLine(const std::string& N) const { return Menu.OnLine(Index(N)); }
  // The pointer on the line that shows N, and that line drawn hot (dark grey,
  // or red for a hidden file).
  // A pointer that comes into a window makes no move there: it goes on moving
  // within the line until the line is hot.
  bool PointAt(const std::string& N) {
    int spot = 0;
    auto [lx, ly] = OnLine(N);
    return WaitFor([&] {
      spot = (spot + 1) % 16;
      x::MoveMouseSync(lx + spot, ly);
      QImage shot = x::Screenshot("desktop_linuxnames_hot");
      return x::CountColour(shot, Band(N), 0x808080) + x::CountColour(shot, Band(N), 0xFF0000) > 600;
    }, 5000);
  }
  void VictimsKept(const std::string& Step) {
    for (const auto& [path, data] : Victims) EXPECT_EQ(ReadFile(path), data) << Step << ": " << path;
  }
  // Text as the trace writes it: a backslash doubled.
  static std::string InTrace(const std::string& Text) {
    std::string out;
    for (char c : Text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }

  // The lines of the folder, folders first, as the menu sorts them.
  std::vector<std::string> Lines = {"dest", "sub", "a\"b.txt", "..\\victim", "a", "sub\\victim", "victim"};
  std::unique_ptr<testsupport::LumorraProgram> Prog;
  testsupport::FolderButtonWindow Menu;
  std::string Root, Dl;
  std::map<std::string, std::string> Victims;
  testsupport::XId Window = 0, Frame = 0;
  testsupport::XGeometry W;
};

TEST_F(DesktopLinuxNames, NamesThatReadAsPathsAreShownAndWorkedAsTheyAre) {
  x::Screenshot("desktop_linuxnames_menu");
  for (const std::string o : kOdd) {
    SCOPED_TRACE(o);
    const std::string body = "odd " + o;
    // Copy and paste onto the folder's line.
    ASSERT_TRUE(PointAt(o));
    x::Key({"ctrl+c"});
    ASSERT_TRUE(PointAt("dest"));
    x::Key({"ctrl+v"});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Dl + "/dest/" + o) == body; }, 5000));
    EXPECT_EQ(ReadFile(Dl + "/" + o), body);
    VictimsKept("copy");
    fs::remove(Dl + "/dest/" + o);
    // Cut and paste: moved.
    ASSERT_TRUE(PointAt(o));
    x::Key({"ctrl+x"});
    ASSERT_TRUE(PointAt("dest"));
    x::Key({"ctrl+v"});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Dl + "/dest/" + o) == body && !fs::exists(Dl + "/" + o); }, 5000));
    VictimsKept("move");
    fs::rename(Dl + "/dest/" + o, Dl + "/" + o);
    ASSERT_NO_FATAL_FAILURE(ReopenMenu());
    // Deleted with the Delete key (to the Trash).
    ASSERT_TRUE(PointAt(o));
    x::Key({"Delete"});
    // The shell asks first, naming the file as it is on disk; Yes.
    testsupport::XId box = Prog->WaitWindow("^Confirm File Delete$", 5000);
    ASSERT_NE(box, 0u) << x::Describe(Prog->Windows());
    // The box takes the focus as it maps; asked again should that race the
    // window manager.
    ASSERT_TRUE(WaitFor([&] { return x::Active() == box || x::Activate(box, 1000); }, 10000))
        << x::Describe({x::Active()});
    x::Key({"Return"});
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(Dl + "/" + o); }, 5000)) << Prog->Trace();
    EXPECT_TRUE(Prog->TraceHas("Are you sure you want to send '" + InTrace(o) + "' to the Recycle Bin?"))
        << Prog->Trace();
    VictimsKept("delete");
    WriteFile(Dl + "/" + o, body);
    ASSERT_NO_FATAL_FAILURE(ReopenMenu());
  }
  // No box but the three questions.
  EXPECT_EQ(Prog->TraceCount("MessageBox"), 3u) << Prog->Trace();
}

// A rename typed over an odd name: the edit holds the name as on disk, the
// characters left keep it, what is typed lands as typed, a '/' is refused in
// words, and no other file moves.
TEST_F(DesktopLinuxNames, ARenameTypedOverAnOddNameRenamesThatFileAsTyped) {
  struct Row {
    std::string From, Keys, Typed, To;
    std::vector<std::string> Then;  // the lines after: a renamed line keeps its place
  } rows[] = {
      {"a\"b.txt", "End Left Left Left Left BackSpace", "c", "a\"c.txt",
       {"dest", "sub", "a\"c.txt", "..\\victim", "a", "sub\\victim", "victim"}},
      {"sub\\victim", "End", "2", "sub\\victim2", {"dest", "sub", "a\"c.txt", "..\\victim", "a", "sub\\victim2", "victim"}},
      {"..\\victim", "ctrl+a", "x:y\\z\"w.txt", "x:y\\z\"w.txt",
       {"dest", "sub", "a\"c.txt", "x:y\\z\"w.txt", "a", "sub\\victim2", "victim"}},
  };
  int shot = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.From);
    const std::string body = "odd " + r.From;
    ASSERT_TRUE(PointAt(r.From));
    x::Key({"F2"});
    // The edit, white, lies over the line.
    ASSERT_TRUE(WaitFor([&] {
      return x::CountColour(x::Screenshot("desktop_linuxnames_rename"), Band(r.From), 0xFFFFFF) > 600;
    }, 5000));
    std::vector<std::string> keys;
    for (size_t at = 0; at < r.Keys.size();) {
      size_t end = std::min(r.Keys.find(' ', at), r.Keys.size());
      keys.push_back(r.Keys.substr(at, end - at));
      at = end + 1;
    }
    x::Key(keys);
    x::Type(r.Typed);
    x::Key({"Return"});
    EXPECT_TRUE(WaitFor([&] { return ReadFile(Dl + "/" + r.To) == body; }, 5000)) << r.To;
    EXPECT_FALSE(fs::exists(Dl + "/" + r.From));
    VictimsKept("rename");
    Lines = r.Then;
    x::Screenshot("desktop_linuxnames_renamed" + std::to_string(++shot));
  }
  // A '/' would take the file into another folder: refused with the shell's box.
  ASSERT_TRUE(PointAt("a\"c.txt"));
  x::Key({"F2"});
  ASSERT_TRUE(WaitFor([&] {
    return x::CountColour(x::Screenshot("desktop_linuxnames_rename"), Band("a\"c.txt"), 0xFFFFFF) > 600;
  }, 5000));
  x::Key({"ctrl+a"});
  x::Type("sub/victim");
  x::Key({"Return"});
  ASSERT_TRUE(Prog->WaitTrace("MessageBox", 1, 5000)) << Prog->Trace();
  EXPECT_EQ(Prog->TraceCount("MessageBox"), 1u) << Prog->Trace();
  EXPECT_TRUE(Prog->TraceHas("A filename cannot contain")) << Prog->Trace();
  EXPECT_TRUE(Prog->TraceHas("a\"c.txt")) << Prog->Trace();
  EXPECT_EQ(ReadFile(Dl + "/a\"c.txt"), "odd a\"b.txt");
  VictimsKept("rename with a slash");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dl), fs::directory_iterator()), 7);
}

// Opened with Enter or a click, an odd name reaches its program as that file.
class DesktopLinuxNamesOpen : public DesktopLinuxNames {
protected:
  void BeforeStart() override {
    Out = Root + "/argv.out";
    const std::string program = Root + "/argv writer";
    WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"" + Out + ".part\"\n"
                       "mv \"" + Out + ".part\" \"" + Out + "\"\n");
    fs::permissions(program, fs::perms::owner_all);
    Prog->Import("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.dlnx]\r\n@=\"DlnxFile\"\r\n\r\n"
                 "[HKEY_CLASSES_ROOT\\DlnxFile\\shell\\open\\command]\r\n"
                 "@=\"\\\"C:\\\\DLN\\\\argv writer\\\" \\\"%1\\\"\"\r\n\r\n");
    for (const char* n : kOpened) WriteFile(Dl + "/" + n, n);
    // Sorted by extension.
    Lines = {"dest", "sub", "..\\victim.dlnx", "say \"x\" \\n.dlnx", "sub\\victim.dlnx", "a\"b.txt", "..\\victim",
             "a", "sub\\victim", "victim"};
  }
  static constexpr const char* kOpened[] = {"sub\\victim.dlnx", "..\\victim.dlnx", "say \"x\" \\n.dlnx"};
  std::string Out;
};

TEST_F(DesktopLinuxNamesOpen, AnOddNameOpenedReachesItsProgramAsThatFile) {
  x::Screenshot("desktop_linuxnames_open");
  struct Row {
    std::string Name;
    bool Click;
  } rows[] = {{kOpened[0], false}, {kOpened[1], true}, {kOpened[2], false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    ASSERT_TRUE(PointAt(r.Name));
    if (r.Click) {
      x::Click(x::Pointer().first, x::Pointer().second);
    } else {
      x::Key({"Return"});
    }
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Out); }, 10000)) << Prog->Trace();
    EXPECT_EQ(ReadFile(Out), Dl + "/" + r.Name + std::string(1, '\0'));
    fs::remove(Out);
    VictimsKept("open");
    // The menu closes as the file opens; open again for the next.
    if (&r != &rows[2] && !x::Viewable(Frame)) {
      ASSERT_NO_FATAL_FAILURE(OpenMenu());
    }
  }
  EXPECT_FALSE(Prog->TraceHas("MessageBox")) << Prog->Trace();
}

// Dragged onto the launch window: the caption says so with the name as on
// disk, and the new button's caption reads the same while its command is the
// file itself.
TEST_F(DesktopLinuxNames, AButtonMadeFromAnOddNameShowsItAsOnDisk) {
  ASSERT_TRUE(PointAt("a\"b.txt"));
  auto [fx, fy] = x::Pointer();
  const int tx = W.X + testsupport::LaunchClientX + 400, ty = W.Y + testsupport::LaunchClientY + 50;
  x::MouseDown();
  for (int i = 1; i <= 20; ++i) x::MoveMouseSync(fx + (tx - fx) * i / 20, fy + (ty - fy) * i / 20);
  // A move within the window until the drag tells of itself in its title.
  int spot = 0;
  EXPECT_TRUE(WaitFor([&] {
    x::MoveMouseSync(tx + (++spot % 2), ty + 1);
    return x::Name(Window) == "Create Launch Button : \"a\"b.txt\"";
  }, 10000)) << x::Name(Window);
  x::MoveMouseSync(tx + 4, ty + 4);
  x::MouseUp();
  EXPECT_TRUE(WaitFor([&] { return x::Name(Window).find("Create Launch Button") == std::string::npos; }, 5000))
      << x::Name(Window);
  x::Screenshot("desktop_linuxnames_button");
  EXPECT_EQ(Prog->Stop(), 0);
  std::string buttons = Prog->Export("HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons");
  EXPECT_NE(buttons.find("\"Count\"=\"2\""), std::string::npos) << buttons;
  EXPECT_NE(buttons.find("\"Caption\"=\"a\\\"b.txt\""), std::string::npos) << buttons;
  // The command is the file itself: its Windows name carries the quote as
  // U+F022, which maps back to that one file.
  EXPECT_NE(buttons.find("\"Command\"=\"C:\\\\DLN\\\\dl\\\\a\xEF\x80\xA2" "b.txt\""), std::string::npos) << buttons;
  VictimsKept("button");
}

// Dragged out onto another program: it gets the file of that name.
TEST_F(DesktopLinuxNames, ALineDraggedOutIsThatFile) {
  Process target({BuildDir() + "/tests/helper_droptarget", "800", "500"});
  ASSERT_TRUE(WaitFor([&] { return target.Output().find("ready") != std::string::npos; }, 5000));
  int tx = 900, ty = 575;
  std::sscanf(target.Output().substr(target.Output().find("ready")).c_str(), "ready %d %d", &tx, &ty);
  ASSERT_TRUE(PointAt("..\\victim"));
  auto [fx, fy] = x::Pointer();
  x::MouseDown();
  for (int i = 1; i <= 20; ++i) x::MoveMouseSync(fx + (tx - fx) * i / 20, fy + (ty - fy) * i / 20);
  // A move within the other program until it has seen the drag over it.
  int spot = 0;
  EXPECT_TRUE(WaitFor([&] {
    x::MoveMouseSync(tx + (++spot % 2), ty + 1);
    return target.Output().find("enter") != std::string::npos;
  }, 10000)) << target.Output();
  x::MoveMouseSync(tx + 4, ty + 4);
  x::MouseUp();
  std::string want = "drop 1\nfile " + Dl + "/..\\victim\nend\n";
  EXPECT_TRUE(WaitFor([&] { return target.Output().find(want) != std::string::npos; }, 10000)) << target.Output();
  VictimsKept("drag");
  EXPECT_TRUE(fs::exists(Dl + "/..\\victim"));
  target.Stop(15);
}

}  // namespace
