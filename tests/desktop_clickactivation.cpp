// Which click activates a launch window, on a real X display with a window
// manager: a click on the window while another program's is active brings
// its open file menu forward with it; a click into the window just after
// another program activated it (as a taskbar does) is a click on an active
// window and leaves the menu where it was, behind an xterm. A click back
// before Qt has let the window go inactive is still the click that activates it.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

size_t Place(XId W) {
  std::vector<XId> s = x::Stacking();
  return std::find(s.begin(), s.end(), W) - s.begin();
}

class DesktopClickActivation : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("clickact");
    for (int i = 0; i < 4; ++i) WriteFile(Prog->Prefix() + "/drive_c/Projects/report" + std::to_string(i) + ".txt", "x");
  }
  void TearDown() override {
    Term.reset();
    Prog.reset();
    DesktopTest::TearDown();
  }
  // The window's caption bar as drawn now.
  unsigned CaptionColour() {
    QImage shot = x::Screenshot("clickact-caption");
    return shot.pixel(Menu.W.X + Menu.W.W / 2, Menu.W.Y + 8) & 0xFFFFFF;
  }
  // The program has handled every input before: the window's menu, opened by
  // a right click, is up. Then the window manager has had every request made
  // before: it marks the xterm urgent once it has the hint.
  void Handshake(int X, int Y) {
    std::vector<XId> before = Prog->AllWindows();
    x::Click(X, Y, 3);
    XId menu = Prog->WaitNewWindow(before, 11, 5000);
    ASSERT_NE(menu, 0u) << "no window menu";
    x::Key({"Escape"});
    ASSERT_TRUE(WaitFor([&] { return !x::Viewable(menu); }, 5000));
    for (const char* urgent : {"1", "0"}) {
      x::Xdotool({"set_window", "--urgency", urgent, std::to_string(TermId)});
      ASSERT_TRUE(WaitFor([&] {
        return x::HasState(TermId, "_NET_WM_STATE_DEMANDS_ATTENTION") == (urgent[0] == '1');
      }, 5000)) << x::Property(TermId, "_NET_WM_STATE");
    }
  }

  std::unique_ptr<LumorraProgram> Prog;
  std::unique_ptr<Process> Term;
  XId TermId = 0;
  FolderButtonWindow Menu;
};

TEST_F(DesktopClickActivation, OnlyTheClickThatActivatesTheWindowBringsItsFileMenuForward) {
  Prog->Import(RegText(FolderButtonWindow::Keys("Clicks", "C:\\Projects")));
  ASSERT_NO_FATAL_FAILURE(Menu.Start(*Prog, "Clicks"));
  ASSERT_NO_FATAL_FAILURE(Menu.OpenMenu(3));
  const unsigned activeCaption = CaptionColour();
  // Over the menu below the window, clear of the window's background.
  Term = std::make_unique<Process>(std::vector<std::string>{
      "/usr/bin/xterm", "-T", "Click Term", "-geometry",
      "100x20+0+" + std::to_string(Menu.F.Y - 5), "-e", "sleep", "600"});
  TermId = x::WaitWindow("^Click Term$", Term->Pid());
  ASSERT_NE(TermId, 0u);
  const int cx = Menu.W.X + LaunchClientX + 300, cy = Menu.W.Y + LaunchClientY + 40;
  ASSERT_LT(cy, Menu.F.Y - 5);

  struct Case {
    const char* Name;
    bool SeenInactive;    // the program shows the window inactive before the click
    bool ActivatedFirst;  // by another program, just before the click
    bool Forward;
  };
  const Case cases[] = {
      {"a click on the inactive window", true, false, true},
      {"a click at once after another program activated it", true, true, false},
      {"a click on the inactive window again", true, false, true},
      {"a click back at once after the xterm took the front", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.SeenInactive) {
      // The click follows as soon as the window manager names the xterm
      // active, before the program can have let its window go inactive.
      x::Xdotool({"windowactivate", "--sync", std::to_string(TermId), "click", "1"});
    } else {
      ASSERT_TRUE(x::Activate(TermId));
      ASSERT_TRUE(WaitFor([&] { return Place(TermId) > Place(Menu.Frame); }, 5000));
      // The program has seen its window go inactive.
      ASSERT_TRUE(WaitFor([&] { return CaptionColour() != activeCaption; }, 5000));
      if (c.ActivatedFirst) {
        ASSERT_TRUE(x::Activate(Menu.Window));
      }
      x::Click(cx, cy);
    }
    if (c.Forward) {
      EXPECT_TRUE(WaitFor([&] { return Place(Menu.Frame) > Place(TermId); }, 5000))
          << "the file menu stayed behind the xterm";
      ASSERT_NO_FATAL_FAILURE(Handshake(cx, cy));
    } else {
      ASSERT_NO_FATAL_FAILURE(Handshake(cx, cy));
      EXPECT_LT(Place(Menu.Frame), Place(TermId)) << "the file menu came forward";
    }
    EXPECT_EQ(x::Active(), Menu.Window);
  }
  x::Screenshot("clickact-end");
}

}  // namespace
