// Five launch windows of forty buttons each, opened from the registry by the
// program started as the user starts it, under the window manager: every
// window is mapped, activated in turn as the window manager hands the focus
// on, and exposed; by the time the primary window is shown active, every
// button has been painted exactly once (the program's trace, asked to, names
// each paint). A later activation change repaints no button.
#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

constexpr int Windows = 5, Buttons = 40, Columns = 6, Size = 36;

std::string Caption(int W) { return "Paint once " + std::to_string(W); }
std::string ButtonCaption(int W, int B) { return "W" + std::to_string(W) + "B" + std::to_string(B); }

class DesktopPaintOnce : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("paintonce");
    Prog->Env["LUMORRA_TRACE_PAINTS"] = "1";
    // No button is hot under the pointer: only the start paints them.
    std::vector<RegValues> keys = {
        {"Options", {{"LW_OneVisibleWindow", "No"}, {"ShowHintForToday", "No"}, {"LB_HighlightButtons", "No"}}}};
    for (int i = 0; i < Windows; ++i) {
      const std::string key = "Windows\\" + (i == 0 ? std::string("Primary") : "Paint" + std::to_string(i));
      keys.push_back({key,
                      {{"Caption", Caption(i)}, {"ShowDateInCaption", "No"}, {"Left", std::to_string(10 + i * 250)},
                       {"Top", "40"}, {"Width", "240"}, {"Height", "340"}, {"AutoOpen", "Yes"}, {"AutoArrange", "No"}}});
      // The primary window's clock would lie over two buttons: a repaint of
      // the clock paints them too.
      if (i == 0) keys.push_back({key + "\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}});
      keys.push_back({key + "\\Launch Buttons", {{"Count", std::to_string(Buttons)}}});
      for (int j = 0; j < Buttons; ++j)
        keys.push_back({key + "\\Launch Buttons\\" + (j < 10 ? "0" : "") + std::to_string(j),
                        {{"Left", std::to_string((j % Columns) * Size)}, {"Top", std::to_string((j / Columns) * Size)},
                         {"Width", std::to_string(Size)}, {"Height", std::to_string(Size)},
                         {"Command", j % 2 ? "\\NOTEPAD.EXE" : "\\"}, {"Caption", ButtonCaption(i, j)}}});
    }
    Prog->Import(RegText(keys));
  }

  // How often each button was painted, from the trace.
  std::map<std::string, int> Paints() const {
    std::map<std::string, int> n;
    std::istringstream in(Prog->Trace());
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find("] Paint: ");
      if (at != std::string::npos) ++n[line.substr(at + 9)];
    }
    return n;
  }
  // For each window whose buttons were not all painted once: how many
  // buttons were painted how often.
  static std::string Repainted(const std::map<std::string, int>& Paints) {
    std::ostringstream o;
    for (int i = 0; i < Windows; ++i) {
      std::map<int, int> times;
      std::string odd;
      for (int j = 0; j < Buttons; ++j) {
        auto it = Paints.find(ButtonCaption(i, j));
        int n = it == Paints.end() ? 0 : it->second;
        ++times[n];
        if (n != 1) odd += " " + ButtonCaption(i, j);
      }
      if (times.size() == 1 && times.count(1)) continue;
      o << "[" << Caption(i) << ":";
      for (auto [n, count] : times) o << " " << count << " buttons painted " << n << "x";
      o << ";" << odd << "] ";
    }
    return o.str();
  }
  static bool AllPainted(const std::map<std::string, int>& Paints) {
    for (int i = 0; i < Windows; ++i)
      for (int j = 0; j < Buttons; ++j)
        if (!Paints.count(ButtonCaption(i, j))) return false;
    return true;
  }
  // The window is active in the window manager and its caption bar, which
  // the program paints itself, is drawn active (navy): the program has
  // handled the activation and painted what it changed.
  bool ShownActive(XId W) {
    if (x::Active() != W) return false;
    XGeometry g = x::Geometry(W);
    XGeometry bar{g.X + g.W / 2, g.Y + 6, g.W / 4, 10, true};
    return x::CountColour(x::Screenshot("paintonce-active"), bar, 0x000080) == bar.W * bar.H;
  }

  std::unique_ptr<LumorraProgram> Prog;
};

TEST_F(DesktopPaintOnce, EveryButtonIsPaintedOnceByTheStart) {
  Prog->Start();
  std::vector<XId> ws;
  for (int i = 0; i < Windows; ++i) {
    ws.push_back(Prog->WaitWindow("^" + Caption(i) + "$", 20000));
    ASSERT_NE(ws.back(), 0u) << Caption(i) << "\n" << Prog->Output();
  }
  ASSERT_TRUE(Prog->EndSplash(Caption(0))) << x::Describe(Prog->Windows());
  // The start ends with the primary window active: every window has been
  // mapped and exposed, and the window manager has handed the focus round.
  ASSERT_TRUE(WaitFor([&] { return AllPainted(Paints()) && ShownActive(ws[0]); }, 15000))
      << Repainted(Paints()) << x::Describe({x::Active()});
  EXPECT_EQ(Repainted(Paints()), "");

  // Another window of ours activated and the primary one again: captions
  // change, no button is painted.
  ASSERT_TRUE(x::Activate(ws[1]));
  ASSERT_TRUE(WaitFor([&] { return ShownActive(ws[1]); }, 5000)) << x::Describe({x::Active()});
  ASSERT_TRUE(x::Activate(ws[0]));
  ASSERT_TRUE(WaitFor([&] { return ShownActive(ws[0]); }, 5000)) << x::Describe({x::Active()});
  EXPECT_EQ(Repainted(Paints()), "");
}

}  // namespace
