// File menus on a real X display: a line dragged with the mouse onto the launch
// window becomes a button; lines dragged out onto another program's window are
// handed to that program; a file dragged from another program onto a folder's
// line is copied or moved there as picked from the menu that offers it; the
// clipboard is shared with another program as file managers share it; a line
// renamed by typing is renamed on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "AlarmClock.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::BuildDir;
using testsupport::Process;
using testsupport::RunProcess;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

void Xdo(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  RunProcess(argv, {}, 5000);
}

void Pump(int Ms) { WaitFor([] { return false; }, Ms); }

void Shot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  RunProcess({"/usr/bin/import", "-window", "root", dir + "/" + Name}, {}, 10000);
}

// The pointer from one point to another in steps, as a hand moves it.
void Glide(int X0, int Y0, int X1, int Y1) {
  for (int i = 1; i <= 20; ++i) {
    Xdo({"mousemove", std::to_string(X0 + (X1 - X0) * i / 20), std::to_string(Y0 + (Y1 - Y0) * i / 20)});
    Pump(50);
  }
}

// The same from another thread while this one runs the event loop: a drag of
// ours that leaves the program's windows on the way runs the window system's
// drag inside this thread's loop until the pointer is back.
void GlideAside(int X0, int Y0, int X1, int Y1) {
  std::atomic<bool> done{false};
  std::thread hand([&] {
    for (int i = 1; i <= 20; ++i) {
      Xdo({"mousemove", std::to_string(X0 + (X1 - X0) * i / 20), std::to_string(Y0 + (Y1 - Y0) * i / 20)});
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    done = true;
  });
  WaitFor([&] { return done.load(); }, 10000);
  hand.join();
}

class DesktopMenuWork : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    static int argc = 1;
    static char name[] = "desktop_filemenuwork";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\DesktopMenuWorkTest";
    TRegistry raw;
    raw.DeleteKey("\\DesktopMenuWorkTest");
    CreateOptions();
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    static int n = 0;
    Name = "DWORK" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/folder1");
    fs::create_directories(LinuxDir + "/folder2");
    for (const char* f : {"a.txt", "c.txt", "report.txt"}) WriteFile(LinuxDir + "/" + f, "x");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    // The drops aim at the window's free area: no clock, no task menu bar.
    Button = testsupport::BareWindowWithButton(WinDir, Name);
    ASSERT_NE(Button, nullptr);
    W = PrimaryWindow;
    Button->SetVisible(true);
    Pump(500);
    Button->ShowFileMenu(false);
    ASSERT_NE(Button->FileMenuOwner, nullptr);
    F = Button->FileMenuOwner;
    M = F->FileMenu;
    Pump(500);
  }
  void TearDown() override {
    if (!Started) return;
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
  TFileMenuItem* Line(const std::string& N) {
    for (TFileMenuItem* p = M->Items->First; p; p = p->next)
      if (p->Name + p->Extension == N) return p;
    return nullptr;
  }
  TPoint OnLine(const std::string& N) { return M->ClientToScreen(Point(24, M->LineTop(Line(N)) + M->LineHeight / 2)); }
  bool Key(WORD K, TShiftState S) {
    WORD k = K;
    return M->HandleKey(M, k, S);
  }

  bool Started = false;
  std::string Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
  TLaunchWindow* W = nullptr;
  TLaunchButton* Button = nullptr;
  TMenuOwner* F = nullptr;
  TFileMenu* M = nullptr;
};

TEST_F(DesktopMenuWork, ALineDraggedOntoTheWindowBecomesAButton) {
  TPoint from = OnLine("c.txt");
  TPoint to = W->ClientToScreen(Point(400, 50));
  Xdo({"mousemove", std::to_string(from.x), std::to_string(from.y)});
  Pump(300);
  EXPECT_EQ(M->HotItem, Line("c.txt"));
  Xdo({"mousedown", "1"});
  Pump(200);
  // On the way the pointer leaves the program's windows for a while, and
  // comes back as the program's own drag.
  GlideAside(from.x, from.y, to.x, to.y);
  Pump(300);
  EXPECT_TRUE(F->btClose->Dragging());
  EXPECT_EQ(W->Caption(), "Create Launch Button : \"c.txt\"");
  Shot("desktop_filemenu_drag.png");
  Xdo({"mouseup", "1"});
  TLaunchButton* made = nullptr;
  WaitFor([&] {
    for (int i = 0; i < W->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i)); b && b != Button) made = b;
    return made != nullptr;
  }, 5000);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Command(), WinDir + "\\c.txt");
  EXPECT_FALSE(F->btClose->Dragging());
  Pump(300);
  Shot("desktop_filemenu_dropped.png");
}

// Once the drag has left the program's windows the window system's drag runs
// inside this thread's event loop, so the hand moves from another thread.
// The other program gets the files as text/uri-list; the release that ended
// the drag over it opens nothing here.
TEST_F(DesktopMenuWork, LinesDraggedOutAreDroppedInAnotherProgram) {
  Process target({BuildDir() + "/tests/helper_droptarget", "800", "500"});
  ASSERT_TRUE(WaitFor([&] { return target.Output().find("ready") != std::string::npos; }, 5000));
  Pump(300);
  int tx = 900, ty = 575;
  std::sscanf(target.Output().substr(target.Output().find("ready")).c_str(), "ready %d %d", &tx, &ty);
  const TPoint onWindow = W->ClientToScreen(Point(400, 50));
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
    M->SelectAll(false);
    for (const std::string& n : c.Selected) {
      M->SetHotItem(Line(n));
      M->ToggleHotItem();
    }
    if (!c.Selected.empty()) {
      M->SetHotItem(Line(c.Dragged));
      M->ToggleHotItem();
    }
    TPoint from = OnLine(c.Dragged);
    Xdo({"mousemove", std::to_string(from.x), std::to_string(from.y)});
    Pump(300);
    ASSERT_EQ(M->HotItem, Line(c.Dragged));
    Xdo({"mousedown", "1"});
    Pump(200);
    std::vector<TPoint> way{from, Point(tx, ty)};
    if (c.BackAndOutAgain) way = {from, Point(tx, ty), onWindow, Point(tx, ty)};
    bool backAsOurs = false;
    std::atomic<int> leg{0};
    std::thread hand([&] {
      for (size_t w = 1; w < way.size(); ++w) {
        TPoint a = way[w - 1], b = way[w];
        for (int i = 1; i <= 20; ++i) {
          Xdo({"mousemove", std::to_string(a.x + (b.x - a.x) * i / 20), std::to_string(a.y + (b.y - a.y) * i / 20)});
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        leg = static_cast<int>(w);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      Xdo({"mousemove", std::to_string(tx + 5), std::to_string(ty + 5)});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (drops == 0) Shot("desktop_filemenu_dragout.png");
      Xdo({"mouseup", "1"});
    });
    if (c.BackAndOutAgain) {
      // Over the launch window the drag is the program's own again.
      WaitFor([&] { return leg.load() >= 2; }, 10000);
      backAsOurs = F->btClose->Dragging() && W->Caption() == "Create Launch Button : \"a.txt\"";
    }
    std::string want = "drop " + std::to_string(c.Files.size()) + "\n";
    for (const std::string& f : c.Files) want += "file " + LinuxDir + "/" + f + "\n";
    want += "end\n";
    bool got = WaitFor([&] { return target.Output().find(want) != std::string::npos; }, 10000);
    hand.join();
    EXPECT_TRUE(got) << target.Output();
    if (drops == 0) {
      Pump(300);
      Shot("desktop_filemenu_draggedout.png");
    }
    if (c.BackAndOutAgain) {
      EXPECT_TRUE(backAsOurs) << W->Caption();
    }
    ++drops;
    EXPECT_TRUE(WaitFor([&] { return !F->btClose->Dragging(); }, 3000));
    Pump(500);
    // Offered as a copy, which the other program took: the files stay, and
    // the release over the other program made nothing here.
    for (const std::string& f : c.Files) EXPECT_TRUE(fs::exists(LinuxDir + "/" + f)) << f;
    EXPECT_EQ(W->ControlCount(), 1);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  }
  // Back over the menu the mouse works the menu again.
  TPoint back = OnLine("folder1");
  Xdo({"mousemove", std::to_string(back.x), std::to_string(back.y)});
  Pump(300);
  EXPECT_EQ(M->HotItem, Line("folder1"));
  target.Stop(SIGTERM);
}

// The menu that offers the choice opens inside the drop; it is answered by
// keys from beside the test, as a user would.
TEST_F(DesktopMenuWork, AFileFromAnotherProgramDroppedOnAFolderLineIsMovedThere) {
  std::string other = testsupport::MakeTempDir("other");
  WriteFile(other + "/given.txt", "g");
  Process source({BuildDir() + "/tests/helper_dragsource", other + "/given.txt", "800", "500"});
  ASSERT_TRUE(WaitFor([&] { return source.Output().find("ready") != std::string::npos; }, 5000));
  Pump(300);
  int fx = 840, fy = 540;
  std::sscanf(source.Output().substr(source.Output().find("ready")).c_str(), "ready %d %d", &fx, &fy);
  TPoint to = OnLine("folder2");
  Xdo({"mousemove", std::to_string(fx), std::to_string(fy)});
  Pump(200);
  Xdo({"mousedown", "1"});
  Pump(300);
  Glide(fx, fy, to.x, to.y);
  Pump(500);
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Shot("desktop_filemenu_dropchoice.png");
    Xdo({"key", "m"});
  });
  Xdo({"mouseup", "1"});
  bool moved = WaitFor([&] { return fs::exists(LinuxDir + "/folder2/given.txt"); }, 8000);
  answer.join();
  EXPECT_TRUE(moved);
  EXPECT_FALSE(fs::exists(other + "/given.txt"));
  source.Stop(SIGTERM);
}

// Names Windows could not spell come from another program as they are.
TEST_F(DesktopMenuWork, AFileWhoseNameHoldsAQuoteIsMovedLikeAnyOther) {
  std::string other = testsupport::MakeTempDir("other");
  for (const std::string name : {"say \"hi\".txt", "tab\tand\nline.txt"}) {
    SCOPED_TRACE(name);
    WriteFile(other + "/" + name, "g");
    Process source({BuildDir() + "/tests/helper_dragsource", other + "/" + name, "800", "500"});
    ASSERT_TRUE(WaitFor([&] { return source.Output().find("ready") != std::string::npos; }, 5000));
    int fx = 840, fy = 540;
    std::sscanf(source.Output().substr(source.Output().find("ready")).c_str(), "ready %d %d", &fx, &fy);
    TPoint to = OnLine("folder2");
    Xdo({"mousemove", std::to_string(fx), std::to_string(fy)});
    Pump(200);
    Xdo({"mousedown", "1"});
    ASSERT_TRUE(WaitFor([&] { return source.Output().find("pressed") != std::string::npos; }, 3000));
    Glide(fx, fy, to.x, to.y);
    Pump(500);
    // The choice's menu is answered from beside the test once it is up.
    std::atomic<bool> answered{false};
    std::thread answer([&] {
      for (int i = 0; i < 100 && !fs::exists(LinuxDir + "/folder2/" + name); ++i) {
        Xdo({"key", "m"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      answered = true;
    });
    Xdo({"mouseup", "1"});
    bool moved = WaitFor([&] { return fs::exists(LinuxDir + "/folder2/" + name); }, 10000);
    WaitFor([&] { return answered.load(); }, 25000);
    answer.join();
    EXPECT_TRUE(moved);
    EXPECT_EQ(testsupport::ReadFile(LinuxDir + "/folder2/" + name), "g");
    EXPECT_FALSE(fs::exists(other + "/" + name));
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    source.Stop(SIGTERM);
  }
}

// What the program cuts another program reads as a file manager would; what
// another program copies as a file manager does is pasted into a folder.
TEST_F(DesktopMenuWork, TheClipboardIsSharedWithOtherPrograms) {
  M->SetHotItem(Line("report.txt"));
  ASSERT_TRUE(Key('X', ssCtrl));
  Process get({BuildDir() + "/tests/helper_clipboard", "get"});
  ASSERT_TRUE(WaitFor([&] { return !get.Running(); }, 8000));
  std::string out = get.Output();
  EXPECT_EQ(out.find("gnome:cut\nfile://"), 0u) << out;
  EXPECT_NE(out.find("url:" + LinuxDir + "/report.txt"), std::string::npos) << out;
  PasteFiles->HideStatus(nullptr);

  std::string other = testsupport::MakeTempDir("copied");
  WriteFile(other + "/from elsewhere.txt", "e");
  Process set({BuildDir() + "/tests/helper_clipboard", "set", "copy", other + "/from elsewhere.txt"});
  ASSERT_TRUE(WaitFor([&] { return set.Output().find("ready") != std::string::npos; }, 5000));
  Pump(300);
  M->SetHotItem(Line("folder1"));
  ASSERT_TRUE(Key('V', ssCtrl));
  EXPECT_TRUE(fs::exists(LinuxDir + "/folder1/from elsewhere.txt"));
  EXPECT_TRUE(fs::exists(other + "/from elsewhere.txt"));
  EXPECT_TRUE(PasteFiles->FromClipboard);
  set.Stop(SIGTERM);
  PasteFiles->HideStatus(nullptr);
}

// Typed into the edit: another program sees the new name, and the new folder.
TEST_F(DesktopMenuWork, RenameByTypingAndNewFolderAreOnDisk) {
  M->SetHotItem(Line("a.txt"));
  ASSERT_TRUE(Key('R', ssCtrl));
  ASSERT_NE(M->RenameEdit, nullptr);
  Pump(500);
  Xdo({"key", "ctrl+a"});
  Xdo({"type", "--delay", "30", "summary"});
  Pump(300);
  Shot("desktop_filemenu_rename.png");
  Xdo({"key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return M->RenameEdit == nullptr; }, 3000));
  auto ls = RunProcess({"/bin/ls", LinuxDir});
  EXPECT_NE(ls.Output.find("summary.txt"), std::string::npos) << ls.Output;
  EXPECT_EQ(ls.Output.find("a.txt"), std::string::npos) << ls.Output;
  EXPECT_NE(Line("summary.txt"), nullptr);
  M->NewFolder();
  M->EndRename(true);
  ls = RunProcess({"/bin/ls", LinuxDir});
  EXPECT_NE(ls.Output.find("A New Folder"), std::string::npos) << ls.Output;
}

}  // namespace
