// File menus on a real X display: a line dragged with the mouse onto the launch
// window becomes a button; lines dragged out onto another program's window are
// handed to that program; a file dragged from another program onto a folder's
// line is copied or moved there as picked from the menu that offers it; the
// clipboard is shared with another program as file managers share it; a line
// renamed by typing is renamed on disk.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";
// The lines of the folder, folders first.
const std::vector<std::string> Lines = {"folder1", "folder2", "a.txt", "c.txt", "report.txt"};

// The pointer from one point to another in steps, each one at the server.
void Glide(int X0, int Y0, int X1, int Y1) {
  for (int i = 1; i <= 20; ++i) x::MoveMouseSync(X0 + (X1 - X0) * i / 20, Y0 + (Y1 - Y0) * i / 20);
}

// "ready X Y" of a helper's output.
void ReadyAt(Process& P, int& X, int& Y) {
  std::string out = P.Output();
  size_t at = out.find("ready");
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "ready %d %d", &X, &Y);
}

class DesktopMenuWork : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("menuwork");
    Name = "DWORK";
    WinDir = "C:\\" + Name;
    LinuxDir = Prog->Prefix() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/folder1");
    fs::create_directories(LinuxDir + "/folder2");
    for (const char* f : {"a.txt", "c.txt", "report.txt"}) WriteFile(LinuxDir + "/" + f, "x");
    // The drops aim at the window's free area: no clock, no task menu bar.
    Prog->Import(RegText(FolderButtonWindow::Keys("Menu work", WinDir)));
    ASSERT_NO_FATAL_FAILURE(Menu.Start(*Prog, "Menu work"));
    Window = Menu.Window;
    W = Menu.W;
    ASSERT_NO_FATAL_FAILURE(Menu.OpenMenu(static_cast<int>(Lines.size())));
    Frame = Menu.Frame;
    F = Menu.F;
  }
  // The middle of a line on the screen.
  static int Index(const std::string& N) {
    return static_cast<int>(std::find(Lines.begin(), Lines.end(), N) - Lines.begin());
  }
  std::pair<int, int> OnLine(const std::string& N) const { return Menu.OnLine(Index(N)); }
  void Hover(const std::string& N) {
    auto [x0, y0] = OnLine(N);
    x::MoveMouseSync(x0, y0);
  }
  // Ctrl+click: the line into the selection, or out of it.
  void PickOut(const std::string& N) {
    Hover(N);
    x::Xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
  }
  XGeometry Band(const std::string& N) const { return Menu.Band(Index(N)); }
  bool Hot(const std::string& N) const { return Menu.Hot(Index(N), "desktop_filemenu_hot"); }
  // The program's windows that came since Before.
  std::vector<XId> NewWindows(const std::vector<XId>& Before) const {
    std::vector<XId> v;
    for (XId id : Prog->AllWindows())
      if (std::find(Before.begin(), Before.end(), id) == Before.end()) v.push_back(id);
    return v;
  }
  // Another program's drag onto the line of folder2: the last leg runs along
  // the line, so that whichever of its last positions the drop names, it is
  // over folder2 (the other program tells of the pointer as it gets answers).
  void GlideOntoFolder2(int FromX, int FromY) {
    auto [tx, ty] = OnLine("folder2");
    Glide(FromX, FromY, F.Right() + 30, ty);
    Glide(F.Right() + 30, ty, tx, ty);
  }
  // Another program's file dragged from its window onto the line of folder2
  // and dropped there; Before: the program's windows just before the drop.
  void DropFromSourceOnFolder2(Process& Source, std::vector<XId>& Before) {
    ASSERT_TRUE(WaitFor([&] { return Source.Output().find("ready") != std::string::npos; }, 5000));
    int fx = 840, fy = 540;
    ReadyAt(Source, fx, fy);
    x::MoveMouseSync(fx, fy);
    x::MouseDown();
    ASSERT_TRUE(WaitFor([&] { return Source.Output().find("pressed") != std::string::npos; }, 3000));
    GlideOntoFolder2(fx, fy);
    Before = Prog->AllWindows();
    x::MouseUp();
  }
  // Answers the menu that a drop opens with Key once it is on the screen.
  void AnswerDropMenu(const std::vector<XId>& Before, const std::string& Key) {
    EXPECT_TRUE(WaitFor([&] { return !NewWindows(Before).empty(); }, 5000)) << "no menu for the drop";
    x::Screenshot("desktop_filemenu_dropchoice");
    x::Key({Key});
  }

  std::unique_ptr<LumorraProgram> Prog;
  FolderButtonWindow Menu;
  std::string Name, WinDir, LinuxDir;
  XId Window = 0, Frame = 0;
  XGeometry W, F;
};

TEST_F(DesktopMenuWork, ALineDraggedOntoTheWindowBecomesAButton) {
  auto [fx, fy] = OnLine("c.txt");
  const int tx = W.X + LaunchClientX + 400, ty = W.Y + LaunchClientY + 50;
  x::MoveMouseSync(fx, fy);
  EXPECT_TRUE(WaitFor([&] { return Hot("c.txt"); }, 3000));
  x::MouseDown();
  // On the way the pointer leaves the program's windows for a while, and
  // comes back as the program's own drag.
  Glide(fx, fy, tx, ty);
  EXPECT_TRUE(WaitFor([&] { return x::Name(Window) == "Create Launch Button : \"c.txt\""; }, 3000))
      << x::Name(Window);
  x::Screenshot("desktop_filemenu_drag");
  x::MouseUp();
  // The drag is over.
  EXPECT_TRUE(WaitFor([&] { return x::Name(Window).find("Create Launch Button") == std::string::npos; }, 5000))
      << x::Name(Window);
  x::Screenshot("desktop_filemenu_dropped");
  EXPECT_EQ(Prog->Stop(), 0);
  std::string buttons = Prog->Export(Base + "Windows\\Primary\\Launch Buttons");
  EXPECT_NE(buttons.find("\"Count\"=\"2\""), std::string::npos) << buttons;
  EXPECT_NE(buttons.find("\"Command\"=\"C:\\\\" + Name + "\\\\c.txt\""), std::string::npos) << buttons;
}

// The other program gets the files as text/uri-list; the release that ended
// the drag over it opens nothing here.
TEST_F(DesktopMenuWork, LinesDraggedOutAreDroppedInAnotherProgram) {
  Process target({BuildDir() + "/tests/helper_droptarget", "800", "500"});
  ASSERT_TRUE(WaitFor([&] { return target.Output().find("ready") != std::string::npos; }, 5000));
  int tx = 900, ty = 575;
  ReadyAt(target, tx, ty);
  const int wx = W.X + LaunchClientX + 400, wy = W.Y + LaunchClientY + 50;
  struct Case {
    const char* Name;
    std::vector<std::string> Selected;  // besides the line dragged
    std::string Dragged;
    bool BackAndOutAgain;  // over the launch window on the way, then out again
    std::vector<std::string> Files;
  } cases[] = {
      {"one line", {}, "report.txt", false, {"report.txt"}},
      {"a selection", {"a.txt"}, "c.txt", false, {"a.txt", "c.txt"}},
      {"back in and out again", {}, "a.txt", true, {"a.txt"}},
  };
  int drops = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A click with Ctrl held picks a line into the selection.
    for (const std::string& n : c.Selected) PickOut(n);
    if (!c.Selected.empty()) PickOut(c.Dragged);
    auto [fx, fy] = OnLine(c.Dragged);
    x::MoveMouseSync(fx, fy);
    x::MouseDown();
    Glide(fx, fy, tx, ty);
    bool backAsOurs = true;
    if (c.BackAndOutAgain) {
      // Over the launch window the drag is the program's own again.
      Glide(tx, ty, wx, wy);
      backAsOurs = WaitFor([&] { return x::Name(Window) == "Create Launch Button : \"a.txt\""; }, 3000);
      Glide(wx, wy, tx, ty);
    }
    x::MoveMouseSync(tx + 5, ty + 5);
    if (drops == 0) x::Screenshot("desktop_filemenu_dragout");
    x::MouseUp();
    std::string want = "drop " + std::to_string(c.Files.size()) + "\n";
    for (const std::string& f : c.Files) want += "file " + LinuxDir + "/" + f + "\n";
    want += "end\n";
    EXPECT_TRUE(WaitFor([&] { return target.Output().find(want) != std::string::npos; }, 10000)) << target.Output();
    if (drops == 0) x::Screenshot("desktop_filemenu_draggedout");
    EXPECT_TRUE(backAsOurs) << x::Name(Window);
    ++drops;
    // Offered as a copy, which the other program took: the files stay.
    for (const std::string& f : c.Files) EXPECT_TRUE(fs::exists(LinuxDir + "/" + f)) << f;
    // Picked out of the selection again for the next case.
    if (!c.Selected.empty())
      for (const std::string& f : c.Files) PickOut(f);
  }
  // Back over the menu the mouse works the menu again.
  Hover("folder1");
  EXPECT_TRUE(WaitFor([&] { return Hot("folder1"); }, 3000));
  // The release over the other program made nothing here: no box, no button.
  EXPECT_FALSE(Prog->TraceHas("MessageBox")) << Prog->Trace();
  target.Stop(SIGTERM);
  EXPECT_EQ(Prog->Stop(), 0);
  std::string buttons = Prog->Export(Base + "Windows\\Primary\\Launch Buttons");
  EXPECT_NE(buttons.find("\"Count\"=\"1\""), std::string::npos) << buttons;
}

// The menu that offers the choice opens inside the drop; it is answered by
// keys, as a user would.
TEST_F(DesktopMenuWork, AFileFromAnotherProgramDroppedOnAFolderLineIsMovedThere) {
  std::string other = MakeTempDir("other");
  WriteFile(other + "/given.txt", "g");
  Process source({BuildDir() + "/tests/helper_dragsource", other + "/given.txt", "800", "500"});
  std::vector<XId> before;
  ASSERT_NO_FATAL_FAILURE(DropFromSourceOnFolder2(source, before));
  AnswerDropMenu(before, "m");
  EXPECT_TRUE(WaitFor([&] { return fs::exists(LinuxDir + "/folder2/given.txt"); }, 8000));
  EXPECT_FALSE(fs::exists(other + "/given.txt"));
  source.Stop(SIGTERM);
}

// Names Windows could not spell come from another program as they are.
TEST_F(DesktopMenuWork, AFileWhoseNameHoldsAQuoteIsMovedLikeAnyOther) {
  std::string other = MakeTempDir("other");
  for (const std::string name : {"say \"hi\".txt", "tab\tand\nline.txt"}) {
    SCOPED_TRACE(name);
    WriteFile(other + "/" + name, "g");
    Process source({BuildDir() + "/tests/helper_dragsource", other + "/" + name, "800", "500"});
    std::vector<XId> before;
    ASSERT_NO_FATAL_FAILURE(DropFromSourceOnFolder2(source, before));
    AnswerDropMenu(before, "m");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(LinuxDir + "/folder2/" + name); }, 10000));
    EXPECT_EQ(ReadFile(LinuxDir + "/folder2/" + name), "g");
    EXPECT_FALSE(fs::exists(other + "/" + name));
    source.Stop(SIGTERM);
    // The menu is gone before the next drag.
    EXPECT_TRUE(WaitFor([&] { return NewWindows(before).empty(); }, 5000));
  }
  EXPECT_FALSE(Prog->TraceHas("MessageBox")) << Prog->Trace();
}

// What the program cuts another program reads as a file manager would; what
// another program copies as a file manager does is pasted into a folder.
TEST_F(DesktopMenuWork, TheClipboardIsSharedWithOtherPrograms) {
  Hover("report.txt");
  x::Key({"ctrl+x"});
  Process get({BuildDir() + "/tests/helper_clipboard", "get"});
  ASSERT_TRUE(WaitFor([&] { return !get.Running(); }, 8000));
  std::string out = get.Output();
  EXPECT_EQ(out.find("gnome:cut\nfile://"), 0u) << out;
  EXPECT_NE(out.find("url:" + LinuxDir + "/report.txt"), std::string::npos) << out;

  std::string other = MakeTempDir("copied");
  WriteFile(other + "/from elsewhere.txt", "e");
  Process set({BuildDir() + "/tests/helper_clipboard", "set", "copy", other + "/from elsewhere.txt"});
  ASSERT_TRUE(WaitFor([&] { return set.Output().find("ready") != std::string::npos; }, 5000));
  Hover("folder1");
  x::Key({"ctrl+v"});
  EXPECT_TRUE(WaitFor([&] { return fs::exists(LinuxDir + "/folder1/from elsewhere.txt"); }, 5000));
  EXPECT_TRUE(fs::exists(other + "/from elsewhere.txt"));
  set.Stop(SIGTERM);
}

// Typed into the edit: another program sees the new name, and the new folder.
TEST_F(DesktopMenuWork, RenameByTypingAndNewFolderAreOnDisk) {
  Hover("a.txt");
  const XGeometry line = Band("a.txt");
  const int white = x::CountColour(x::Screenshot("desktop_filemenu_before_rename"), line, 0xFFFFFF);
  const XId activeBefore = x::Active();
  x::Key({"ctrl+r"});
  // The edit, white, lies over the line.
  ASSERT_TRUE(WaitFor([&] {
    return x::CountColour(x::Screenshot("desktop_filemenu_rename"), line, 0xFFFFFF) > white + 100;
  }, 5000));
  // The edit has the keyboard: its frame is the active window.
  EXPECT_TRUE(WaitFor([&] { return x::Active() == Frame; }, 5000))
      << "active: " << x::Describe({x::Active()}) << "before Ctrl+R: " << x::Describe({activeBefore});
  x::Key({"ctrl+a"});
  x::Type("summary");
  x::Screenshot("desktop_filemenu_rename");
  x::Key({"Return"});
  EXPECT_TRUE(WaitFor([&] { return fs::exists(LinuxDir + "/summary.txt"); }, 5000));
  auto ls = RunProcess({"/bin/ls", LinuxDir});
  EXPECT_NE(ls.Output.find("summary.txt"), std::string::npos) << ls.Output;
  EXPECT_EQ(ls.Output.find("a.txt"), std::string::npos) << ls.Output;
  // New Folder from the line's menu (its New sub-menu), the name it offers taken.
  std::vector<XId> before = Prog->AllWindows();
  // A right click on the third line (c.txt now).
  auto [sx, sy] = OnLine("a.txt");
  x::Click(sx, sy, 3);
  ASSERT_TRUE(WaitFor([&] { return !NewWindows(before).empty(); }, 5000)) << "no menu";
  x::Key({"n"});
  x::Screenshot("desktop_filemenu_new");
  x::Key({"Return"});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(LinuxDir + "/A New Folder"); }, 5000))
      << RunProcess({"/bin/ls", LinuxDir}).Output;
  x::Key({"Return"});
  ls = RunProcess({"/bin/ls", LinuxDir});
  EXPECT_NE(ls.Output.find("A New Folder"), std::string::npos) << ls.Output;
  EXPECT_FALSE(Prog->TraceHas("Process:")) << Prog->Trace();
}

}  // namespace
