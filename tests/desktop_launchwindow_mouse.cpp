// A launch window of the program started as the user starts it, on a real X
// display with a window manager, driven by the mouse and the keyboard through
// the server (xdotool): a button Ctrl-dragged on the grid and Ctrl-resized by
// its edge, a rubber band that selects three buttons and the drag that moves
// them, the right click on the background; the places as the program saves
// them, read by REGEDIT.EXE. Then the primary window's hot key. Screenshots
// of the series go to build/screenshots.
#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";
constexpr int HotKeyF12 = 123;

// The sections of an export below a key, by their path: name -> value.
std::map<std::string, std::map<std::string, std::string>> Sections(const std::string& Text) {
  std::map<std::string, std::map<std::string, std::string>> r;
  std::string section;
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else if (line.size() > 2 && line.front() == '"') {
      size_t q = line.find("\"=\"");
      if (q == std::string::npos || line.back() != '"') continue;
      r[section][line.substr(1, q - 1)] = line.substr(q + 3, line.size() - q - 4);
    }
  }
  return r;
}

class DesktopLaunchMouse : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("launchmouse");
  }
  void TearDown() override {
    // Whatever failed, nothing stays held down in the shared server.
    x::Tool("/usr/bin/xdotool", {"keyup", "ctrl", "mouseup", "1"});
    DesktopTest::TearDown();
  }
  // The options of these tests and the primary window, captioned Caption, at
  // (Left, Top), Width x Height, no clock, date or task menu bar.
  std::vector<RegValues> Keys(const std::string& Caption, int Left, int Top, int Width, int Height) {
    return {
        {"Options",
         {{"ShowHintForToday", "No"}, {"WarnBeforeClosing", "No"}, {"LW_Granularity", "8"},
          {"LB_HighlightButtons", "Yes"}, {"LW_MoveSmallWindows", "No"}, {"LB_DefaultHeight", "40"}}},
        {"Windows\\Primary",
         {{"Caption", Caption}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "No"}, {"AutoArrange", "No"},
          {"AutoSnapToEdge", "No"}, {"Left", std::to_string(Left)}, {"Top", std::to_string(Top)},
          {"Width", std::to_string(Width)}, {"Height", std::to_string(Height)}, {"HotKey", std::to_string(HotKeyF12)}}},
        {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
    };
  }
  void StartWindow(const std::string& Caption) {
    Prog->Start();
    Window = Prog->WaitWindow("^" + Caption + "$");
    ASSERT_NE(Window, 0u) << Prog->Output();
    ASSERT_TRUE(Prog->EndSplash(Caption)) << x::Describe(Prog->Windows());
    W = x::Geometry(Window);
  }
  // A client point of the window on the screen.
  std::pair<int, int> On(int X, int Y) const { return {W.X + LaunchClientX + X, W.Y + LaunchClientY + Y}; }
  // The pointer from a client point by (DX, DY) in steps with the left button
  // held (and Ctrl, when asked); Before runs before the release.
  void DragBy(int X, int Y, int DX, int DY, bool Ctrl, const std::function<void()>& Before = {}) {
    auto [sx, sy] = On(X, Y);
    x::MoveMouseSync(sx, sy);
    if (Ctrl) x::Xdotool({"keydown", "ctrl"});
    x::MouseDown();
    for (int i = 1; i <= 8; ++i) x::MoveMouseSync(sx + DX * i / 8, sy + DY * i / 8);
    if (Before) Before();
    x::MouseUp();
    if (Ctrl) x::Xdotool({"keyup", "ctrl"});
  }
  // A right click on the window's background at a client point: its menu.
  XId WindowMenu(int X, int Y) {
    std::vector<XId> before = Prog->AllWindows();
    auto [sx, sy] = On(X, Y);
    x::Click(sx, sy, 3);
    return Prog->WaitNewWindow(before, 11, 5000);
  }
  // The buttons as the window's menu's "Save Options & Window Settings"
  // stores them: caption -> "Left,Top,Width,Height".
  std::map<std::string, std::string> Saved() {
    std::map<std::string, std::string> places;
    for (auto& [path, v] : Sections(Prog->Export(Base + "Windows\\Primary\\Launch Buttons")))
      if (v.count("Caption")) places[v["Caption"]] = v["Left"] + "," + v["Top"] + "," + v["Width"] + "," + v["Height"];
    return places;
  }
  // Saves from the window's menu (second from its bottom), opened on the
  // background, then waits until the stored places are as Want says (those
  // it names; a place ending in "," names only the corner).
  bool SaveAndWait(const std::map<std::string, std::string>& Want, std::map<std::string, std::string>& Got) {
    XId menu = WindowMenu(300, 60);
    EXPECT_NE(menu, 0u) << "no menu";
    if (!menu) return false;
    x::Key({"Up", "Up", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !x::Viewable(menu); }, 5000));
    return WaitFor([&] {
      Got = Saved();
      for (const auto& [caption, place] : Want)
        if (place.back() == ',' ? Got[caption].rfind(place, 0) != 0 : Got[caption] != place) return false;
      return true;
    }, 5000);
  }
  static std::string Describe(const std::map<std::string, std::string>& Places) {
    std::string s;
    for (const auto& [caption, place] : Places) s += caption + " " + place + "\n";
    return s;
  }
  // A button is drawn selected: its body grey around the icon.
  bool SelectedAt(const QImage& Shot, const std::string& Place) {
    int l = 0, t = 0, w = 0, h = 0;
    std::sscanf(Place.c_str(), "%d,%d,%d,%d", &l, &t, &w, &h);
    auto [sx, sy] = On(l, t);
    XGeometry g{sx + 2, sy + 2, w - 4, h - 4, true};
    return x::CountColour(Shot, g, 0x808080) > g.W * g.H / 5;
  }

  std::unique_ptr<LumorraProgram> Prog;
  XId Window = 0;
  XGeometry W;
};

TEST_F(DesktopLaunchMouse, MoveResizeSelectDragAndTheWindowsMenu) {
  std::vector<RegValues> keys = Keys("Mouse", 200, 160, 480, 260);
  const std::vector<std::pair<std::string, std::pair<int, int>>> buttons = {
      {"alpha", {8, 8}}, {"beta", {56, 8}}, {"gamma", {104, 8}}, {"delta", {8, 104}}};
  keys.push_back({"Windows\\Primary\\Launch Buttons", {{"Count", std::to_string(buttons.size())}}});
  for (size_t i = 0; i < buttons.size(); ++i) {
    const auto& [name, at] = buttons[i];
    const std::string file = Prog->Root() + "/" + name + ".txt";
    WriteFile(file, name);
    keys.push_back({"Windows\\Primary\\Launch Buttons\\0" + std::to_string(i),
                    {{"Left", std::to_string(at.first)}, {"Top", std::to_string(at.second)}, {"Width", "40"},
                     {"Height", "40"}, {"Command", RegWinPath(file)}, {"Caption", name}}});
  }
  Prog->Import(RegText(keys));
  ASSERT_NO_FATAL_FAILURE(StartWindow("Mouse"));
  x::Screenshot("launchmouse_1_start");
  std::map<std::string, std::string> got;

  // Ctrl-drag from inside delta, 37 right and 21 down: on the grid of 8.
  DragBy(8 + 20, 104 + 20, 37, 21, true);
  EXPECT_TRUE(SaveAndWait({{"delta", "40,120,40,40"}}, got)) << Describe(got);
  // Ctrl-drag of its right edge, 27 to the right: three grid steps wider.
  DragBy(40 + 40 - 2, 120 + 20, 27, 0, true);
  EXPECT_TRUE(SaveAndWait({{"delta", "40,120,64,40"}}, got)) << Describe(got);
  x::Screenshot("launchmouse_2_moved_resized");

  // A band from the background below gamma up to the top left corner catches
  // alpha, beta and gamma; the first item of the selection's menu drags them.
  std::vector<XId> before = Prog->AllWindows();
  DragBy(160, 70, -156, -66, false, [] { x::Screenshot("launchmouse_3_band"); });
  XId menu = Prog->WaitNewWindow(before, 11, 5000);
  ASSERT_NE(menu, 0u) << "no menu after the band";
  x::Screenshot("launchmouse_4_band_menu");
  x::Key({"Down", "Return"});
  ASSERT_TRUE(WaitFor([&] { return !x::Viewable(menu); }, 5000));
  QImage shot;
  EXPECT_TRUE(WaitFor([&] {
    shot = x::Screenshot("launchmouse_5_selected");
    return SelectedAt(shot, "8,8,40,40") && SelectedAt(shot, "56,8,40,40") && SelectedAt(shot, "104,8,40,40");
  }, 5000)) << "alpha, beta and gamma are not drawn selected (build/screenshots/launchmouse_5_selected.png)";
  EXPECT_FALSE(SelectedAt(shot, "40,120,64,40"));
  // Dragged by beta 50 right and 30 down: all three move by the same whole steps.
  DragBy(56 + 20, 8 + 20, 50, 30, false);
  x::Screenshot("launchmouse_6_selection_dragged");
  // Away from the buttons, so that none is hot.
  auto [fx, fy] = On(300, 60);
  x::MoveMouseSync(fx, fy);
  EXPECT_TRUE(SaveAndWait({{"delta", "40,120,64,40"}}, got)) << Describe(got);
  int al = 0, at = 0;
  std::sscanf(got["alpha"].c_str(), "%d,%d", &al, &at);
  const int dx = al - 8, dy = at - 8;
  EXPECT_GT(dx, 0) << Describe(got);
  EXPECT_GT(dy, 0) << Describe(got);
  EXPECT_EQ(dx % 8, 0);
  EXPECT_EQ(dy % 8, 0);
  auto place = [](int L, int T) { return std::to_string(L) + "," + std::to_string(T) + ",40,40"; };
  EXPECT_EQ(got["alpha"], place(8 + dx, 8 + dy));
  EXPECT_EQ(got["beta"], place(56 + dx, 8 + dy));
  EXPECT_EQ(got["gamma"], place(104 + dx, 8 + dy));
  // The selection has gone with the drag.
  EXPECT_TRUE(WaitFor([&] {
    shot = x::Screenshot("launchmouse_7_unselected");
    for (const char* b : {"alpha", "beta", "gamma"})
      if (SelectedAt(shot, got[b])) return false;
    return true;
  }, 5000)) << "a button is still drawn selected (build/screenshots/launchmouse_7_unselected.png)";

  // A right click on the background: the window's menu, whose "New Launch
  // Button ..." (eighth from its bottom) puts the button where the click was.
  ASSERT_NE(WindowMenu(320, 120), 0u) << "no window menu";
  x::Screenshot("launchmouse_8_window_menu");
  x::Key({"Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Return"});
  XId dialog = Prog->WaitWindow("^Launch button properties$", 10000);
  ASSERT_NE(dialog, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == dialog; }, 5000)) << x::Describe({x::Active()});
  // Its Command field, a file, and Done.
  XGeometry d = x::Geometry(dialog);
  x::Click(d.X + 200, d.Y + 154);
  const std::string file = Prog->Root() + "/epsilon.txt";
  WriteFile(file, "epsilon");
  x::Type(RegWinPath(file));
  x::Screenshot("launchmouse_9_new_button");
  x::Key({"alt+d"});
  ASSERT_TRUE(Prog->WaitGone("^Launch button properties$", 5000));
  x::Screenshot("launchmouse_10_new_button_made");
  EXPECT_TRUE(SaveAndWait({{"epsilon", "320,120,"}}, got)) << Describe(got);
  EXPECT_EQ(got.size(), 5u) << Describe(got);
  ASSERT_TRUE(KeysHeldDown().empty());
}

// F12, the primary window's hot key, typed through the server: the active
// window hides, and comes back active at the second press.
TEST_F(DesktopLaunchMouse, ThePrimaryWindowsHotKey) {
  // A button, so that no first-run box comes up as the splash ends.
  std::vector<RegValues> keys = Keys("Hot key", 100, 100, 300, 120);
  keys.push_back({"Windows\\Primary\\Launch Buttons", {{"Count", "1"}}});
  keys.push_back({"Windows\\Primary\\Launch Buttons\\00",
                  {{"Left", "4"}, {"Top", "4"}, {"Width", "40"}, {"Height", "36"}, {"Command", "\\NOTEPAD.EXE"}}});
  Prog->Import(RegText(keys));
  ASSERT_NO_FATAL_FAILURE(StartWindow("Hot key"));
  ASSERT_TRUE(WaitFor([&] { return x::Active() == Window; }, 5000)) << x::Describe({x::Active()});
  x::Key({"F12"});
  EXPECT_TRUE(WaitFor([&] { return !x::Viewable(Window); }, 5000)) << "F12 did not hide the window";
  x::Screenshot("launchmouse_11_hot_key_hidden");
  x::Key({"F12"});
  EXPECT_TRUE(WaitFor([&] { return x::Viewable(Window) && x::Active() == Window; }, 5000))
      << "F12 did not bring the window back active: " << x::Describe({x::Active()}) << Prog->Trace();
  ASSERT_TRUE(KeysHeldDown().empty());
}

}  // namespace
