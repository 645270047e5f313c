// A downloaded folder whose names read as paths, worked with the mouse and
// the keys on a real X display: the file menu shows each by its name on disk,
// and copy, move, delete and a drag out take that one file alone.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "DesktopFixture.h"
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
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"

namespace fs = std::filesystem;
namespace x = testsupport::x;
using testsupport::BuildDir;
using testsupport::Process;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

const char* const kOdd[] = {"..\\victim", "sub\\victim", "a\"b.txt"};

class DesktopLinuxNames : public testsupport::DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static int argc = 1;
    static char name[] = "desktop_linuxnames";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\DesktopLinuxNamesTest";
    TRegistry raw;
    raw.DeleteKey("\\DesktopLinuxNamesTest");
    CreateOptions();
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    FileMenuOptions->EnableDeleteKey = true;
    Root = PrefixDir() + "/drive_c/DLN";
    fs::remove_all(Root);
    Dl = Root + "/dl";
    fs::create_directories(Dl + "/sub");
    fs::create_directories(Dl + "/dest");
    WriteFile(Root + "/victim", "parent's victim");
    WriteFile(Dl + "/victim", "victim");
    WriteFile(Dl + "/sub/victim", "sub's victim");
    WriteFile(Dl + "/a", "a");
    for (const char* o : kOdd) WriteFile(Dl + "/" + o, std::string("odd ") + o);
    for (const char* v : {"/victim", "/dl/victim", "/dl/sub/victim", "/dl/a"}) Victims[Root + v] = ReadFile(Root + v);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      return IDYES;
    });
    Button = testsupport::BareWindowWithButton("C:\\DLN\\dl", "dl");
    ASSERT_NE(Button, nullptr);
    W = PrimaryWindow;
    Button->SetVisible(true);
    Button->ShowFileMenu(false);
    ASSERT_NE(Button->FileMenuOwner, nullptr);
    F = Button->FileMenuOwner;
    M = F->FileMenu;
    ASSERT_TRUE(WaitFor([&] { return M->Visible() && M->Items && Line("dest"); }, 5000));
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
    DesktopTest::TearDown();
  }
  // The line that shows N.
  TFileMenuItem* Line(const std::string& N) {
    for (TFileMenuItem* p = M->Items ? M->Items->First : nullptr; p; p = p->next)
      if (ShownName(p->Name + p->Extension) == N) return p;
    return nullptr;
  }
  // The pointer on the line that shows N, and that line hot.
  bool PointAt(const std::string& N) {
    if (!WaitFor([&] { return Line(N) != nullptr; }, 5000)) return false;
    TPoint p = M->ClientToScreen(Point(24, M->LineTop(Line(N)) + M->LineHeight / 2));
    x::MoveMouseSync(p.x, p.y);
    return WaitFor([&] { return M->HotItem && M->HotItem == Line(N); }, 3000);
  }
  void VictimsKept(const std::string& Step) {
    for (const auto& [path, data] : Victims) EXPECT_EQ(ReadFile(path), data) << Step << ": " << path;
  }

  bool Started = false;
  std::string Root, Dl;
  std::map<std::string, std::string> Victims;
  std::vector<std::string> Boxes;
  TLaunchWindow* W = nullptr;
  TLaunchButton* Button = nullptr;
  TMenuOwner* F = nullptr;
  TFileMenu* M = nullptr;
};

TEST_F(DesktopLinuxNames, NamesThatReadAsPathsAreShownAndWorkedAsTheyAre) {
  for (const char* o : kOdd) EXPECT_NE(Line(o), nullptr) << o;

  for (const std::string o : kOdd) {
    SCOPED_TRACE(o);
    const std::string body = "odd " + o;
    // Copy and paste onto the folder's line.
    ASSERT_TRUE(PointAt(o));
    if (o == kOdd[0]) x::Screenshot("desktop_linuxnames_menu");
    x::Key({"ctrl+c"});
    ASSERT_TRUE(PointAt("dest"));
    x::Key({"ctrl+v"});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Dl + "/dest/" + o) == body; }, 5000));
    EXPECT_EQ(ReadFile(Dl + "/" + o), body);
    VictimsKept("copy");
    PasteFiles->HideStatus(nullptr);
    fs::remove(Dl + "/dest/" + o);
    // Cut and paste: moved.
    ASSERT_TRUE(PointAt(o));
    x::Key({"ctrl+x"});
    ASSERT_TRUE(PointAt("dest"));
    x::Key({"ctrl+v"});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Dl + "/dest/" + o) == body && !fs::exists(Dl + "/" + o); }, 5000));
    VictimsKept("move");
    PasteFiles->HideStatus(nullptr);
    fs::rename(Dl + "/dest/" + o, Dl + "/" + o);
    M->RefreshMenu();
    // Deleted with the Delete key (to the Trash).
    ASSERT_TRUE(PointAt(o));
    x::Key({"Delete"});
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(Dl + "/" + o); }, 5000));
    VictimsKept("delete");
    WriteFile(Dl + "/" + o, body);
    M->RefreshMenu();
  }
}

// Dragged out onto another program: it gets the file of that name.
TEST_F(DesktopLinuxNames, ALineDraggedOutIsThatFile) {
  Process target({BuildDir() + "/tests/helper_droptarget", "800", "500"});
  ASSERT_TRUE(WaitFor([&] { return target.Output().find("ready") != std::string::npos; }, 5000));
  int tx = 900, ty = 575;
  std::sscanf(target.Output().substr(target.Output().find("ready")).c_str(), "ready %d %d", &tx, &ty);
  ASSERT_TRUE(PointAt("..\\victim"));
  auto [fx, fy] = x::Pointer();
  std::atomic<bool> done{false};
  auto xdo = [](const std::vector<std::string>& Args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    testsupport::RunProcess(argv, {}, 5000);
  };
  // The drag runs in this thread's loop once it starts: the hand moves, and
  // lets go once the other program has seen the drag over it, from another thread.
  std::atomic<bool> entered{false};
  std::thread hand([&, fx = fx, fy = fy] {
    xdo({"mousedown", "1"});
    for (int i = 1; i <= 20; ++i)
      xdo({"mousemove", "--sync", std::to_string(fx + (tx - fx) * i / 20), std::to_string(fy + (ty - fy) * i / 20)});
    for (int i = 0; i < 200 && !entered; ++i) {
      xdo({"mousemove", "--sync", std::to_string(tx + i % 2), std::to_string(ty + 1)});
      entered = target.Output().find("enter") != std::string::npos;
    }
    xdo({"mousemove", "--sync", std::to_string(tx + 4), std::to_string(ty + 4)});
    xdo({"mouseup", "1"});
    done = true;
  });
  std::string want = "drop 1\nfile " + Dl + "/..\\victim\nend\n";
  EXPECT_TRUE(WaitFor([&] { return target.Output().find(want) != std::string::npos; }, 10000)) << target.Output();
  WaitFor([&] { return done.load(); }, 15000);
  hand.join();
  EXPECT_TRUE(entered.load());
  VictimsKept("drag");
  target.Stop(15);
}

}  // namespace
