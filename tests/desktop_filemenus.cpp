// Folder buttons clicked on a real X display with a window manager: the file
// menu opens beside the button's window on the side facing the larger part
// of the screen, inside the work area, for a window at each screen edge; a
// click on a sub-folder's line opens it in the same frame. Screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

void Xdotool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  ProcessResult r = RunProcess(argv);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

void Settle(int Ms = 300) {
  WaitFor([] { return false; }, Ms);
}

void ClickAt(const TPoint& P) {
  Xdotool({"mousemove", std::to_string(P.x), std::to_string(P.y)});
  Settle(150);
  Xdotool({"click", "1"});
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  fs::create_directories(dir);
  ProcessResult r = RunProcess({"/usr/bin/import", "-window", "root", dir + "/" + Name});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

class DesktopFileMenus : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    static int argc = 1;
    static char name[] = "desktop_filemenus";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    FileMenuInitialization();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    Folder = PrefixDir() + "/drive_c/Projects";
    fs::create_directories(Folder + "/inner");
    for (int i = 0; i < 60; ++i) WriteFile(Folder + "/report" + std::to_string(100 + i) + ".txt", "x");
    WriteFile(Folder + "/inner/deep.txt", "x");
  }
  void TearDown() override {
    if (Started) DoneApplication();
    SetMessageBoxResponderForTest(nullptr);
  }

  bool Started = false;
  std::string Folder;
  std::vector<std::string> Boxes;
};

TEST_F(DesktopFileMenus, AFolderButtonOpensItsMenuBesideItsWindowAtEachEdge) {
  TRect wa = Screen->WorkAreaRect();
  int sw = Screen->Width(), sh = Screen->Height();
  struct Edge {
    const char* Name;
    TRect Bounds;
    int Side;
  } edges[] = {
      {"top", Rect(300, wa.top, 700, wa.top + 48), 1},
      {"bottom", Rect(300, wa.bottom - 48, 700, wa.bottom), 2},
      {"left", Rect(wa.left, 300, wa.left + 48, 700), 3},
      {"right", Rect(wa.right - 48, 300, wa.right, 700), 4},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.Name);
    auto* w = new TFormEx(Application);
    w->SetBorderStyle(bsNone);
    w->SetBoundsRect(e.Bounds);
    auto* b = new TLaunchButton(w);
    b->SetBounds(8, 8, 32, 32);
    b->SetParent(w);
    b->SetCommand("C:\\Projects");
    b->Show();
    w->Show();
    Settle(600);
    EXPECT_EQ(FileMenuSide(w->BoundsRect(), sw, sh, false), e.Side);
    ClickAt(b->ClientToScreen(Point(16, 16)));
    ASSERT_TRUE(WaitFor([&] { return b->FileMenuOwner != nullptr; }, 5000)) << (Boxes.empty() ? "" : Boxes[0]);
    TMenuOwner* f = b->FileMenuOwner;
    Settle(600);
    TRect r = f->BoundsRect();
    // Inside the work area, against the window on its side.
    EXPECT_GE(r.left, wa.left);
    EXPECT_GE(r.top, wa.top);
    EXPECT_LE(r.right, wa.right);
    EXPECT_LE(r.bottom, wa.bottom);
    switch (e.Side) {
      case 1:
        EXPECT_EQ(r.top, e.Bounds.bottom);
        EXPECT_EQ(r.left, e.Bounds.left + 8);
        break;
      case 2:
        EXPECT_EQ(r.bottom, e.Bounds.top);
        EXPECT_EQ(r.left, e.Bounds.left + 8);
        break;
      case 3:
        EXPECT_EQ(r.left, e.Bounds.right);
        EXPECT_EQ(r.bottom, std::max(e.Bounds.bottom, static_cast<int>(wa.top) + f->Height()));
        break;
      case 4:
        EXPECT_EQ(r.right, e.Bounds.left);
        break;
    }
    // Where the window manager put the frame is where it was placed.
    TPoint origin = f->ClientOrigin();
    EXPECT_EQ(origin.x, r.left);
    EXPECT_EQ(origin.y, r.top);
    Screenshot(std::string("desktop-filemenu-") + e.Name + ".png");

    if (e.Side == 1) {
      // A click on the sub-folder's line opens it in the same frame, beside the button.
      TFileMenu* m = f->FileMenu;
      TFileMenuItem* inner = m->Items->First;
      ASSERT_NE(inner, nullptr);
      ASSERT_EQ(inner->Name, "inner");
      ClickAt(m->ClientToScreen(Point(m->IconSize + 20, m->LineTop(inner) + m->LineHeight / 2)));
      ASSERT_TRUE(WaitFor([&] { return f->pnCurrentFolder->Caption() == "inner"; }, 5000));
      Settle(400);
      EXPECT_EQ(f->Top(), e.Bounds.bottom);
      EXPECT_EQ(f->Left(), e.Bounds.left + 8);
      Screenshot("desktop-filemenu-subfolder.png");
    }
    f->CloseMenu();
    ASSERT_TRUE(WaitFor([&] { return b->FileMenuOwner == nullptr; }, 5000));
    delete w;
  }
}

}  // namespace
