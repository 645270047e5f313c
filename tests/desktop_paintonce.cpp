// Five launch windows of forty buttons each, opened from the registry as a start
// opens them, under the window manager: every window is mapped, activated in
// turn as the window manager hands the focus on, and exposed; by the first
// moment the program has nothing left to do, every button has been painted
// exactly once. A later activation change repaints no button.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "../platform/win/private/X11.h"
#include "Forms.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Options.h"
#include "QelControls.h"
#include "Registry.h"
#include "TestSupport.h"

using namespace testsupport;

namespace {

constexpr const char* Base = "\\DesktopPaintOnceTest";
constexpr int Windows = 5, Buttons = 40, Columns = 6, Size = 36;

// The window manager's active window.
xcb_window_t ActiveX() {
  const winpriv::x11::Display* d = winpriv::x11::Get();
  if (!d) return 0;
  xcb_atom_t a = winpriv::x11::Atom("_NET_ACTIVE_WINDOW");
  auto* r = xcb_get_property_reply(d->Conn, xcb_get_property(d->Conn, 0, d->Root, a, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t w = 0;
  if (r && xcb_get_property_value_length(r) >= 4) w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
  std::free(r);
  return w;
}

xcb_window_t XOf(TForm* F) { return static_cast<xcb_window_t>(F->Widget()->winId()); }

// Runs the event loop until it first has nothing to do.
void RunUntilIdle() {
  QEventLoop loop;
  auto* dispatcher = QAbstractEventDispatcher::instance();
  auto c = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&loop] { loop.quit(); });
  QTimer::singleShot(0, &loop, [] {});
  loop.exec();
  QObject::disconnect(c);
}

class DesktopPaintOnce : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    StartLauncherInProcess("desktop_paintonce", Base);
    Started = true;
    Options->data.LW_OneVisibleWindow = false;
    TRegistry raw;
    for (int i = 0; i < Windows; ++i) {
      std::string name = i == 0 ? "Primary" : "Paint" + std::to_string(i);
      std::string key = std::string(Base) + "\\Windows\\" + name;
      ASSERT_TRUE(raw.OpenKey(key, true));
      raw.WriteString("Caption", "Paint once " + std::to_string(i));
      raw.WriteString("Left", std::to_string(10 + i * 250));
      raw.WriteString("Top", "40");
      raw.WriteString("Width", "240");
      raw.WriteString("Height", "340");
      raw.WriteString("AutoOpen", "Yes");
      raw.WriteString("AutoArrange", "No");
      ASSERT_TRUE(raw.OpenKey(key + "\\Launch Buttons", true));
      raw.WriteString("Count", std::to_string(Buttons));
      for (int j = 0; j < Buttons; ++j) {
        ASSERT_TRUE(raw.OpenKey(key + "\\Launch Buttons\\" + (j < 10 ? "0" : "") + std::to_string(j), true));
        raw.WriteString("Left", std::to_string((j % Columns) * Size));
        raw.WriteString("Top", std::to_string((j / Columns) * Size));
        raw.WriteString("Width", std::to_string(Size));
        raw.WriteString("Height", std::to_string(Size));
        raw.WriteString("Command", j % 2 ? "\\NOTEPAD.EXE" : "\\");
        raw.WriteString("Caption", "Button " + std::to_string(j));
      }
    }
  }
  void TearDown() override {
    if (Started) EndLauncherInProcess();
  }

  std::vector<TLaunchWindow*> Opened() {
    std::vector<TLaunchWindow*> v;
    for (int i = 0; LaunchWindows && i < LaunchWindows->Count(); ++i)
      if (auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i))) v.push_back(w);
    return v;
  }
  static std::vector<TColorIconButton*> ButtonsOf(TLaunchWindow* W) {
    std::vector<TColorIconButton*> v;
    for (int i = 0; i < W->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TColorIconButton*>(W->Controls(i))) v.push_back(b);
    return v;
  }
  // For each window whose buttons were not all painted once: how many buttons
  // were painted how often.
  static std::string Repainted(const std::vector<TLaunchWindow*>& Ws, unsigned& Total) {
    std::ostringstream o;
    Total = 0;
    for (TLaunchWindow* w : Ws) {
      std::map<unsigned, int> times;
      for (TColorIconButton* b : ButtonsOf(w)) {
        Total += b->PaintsForTest;
        ++times[b->PaintsForTest];
      }
      if (times.size() == 1 && times.count(1)) continue;
      o << "[" << w->Caption() << ":";
      for (auto [n, count] : times) o << " " << count << " buttons painted " << n << "x";
      o << "] ";
    }
    return o.str();
  }
  static bool AllPainted(const std::vector<TLaunchWindow*>& Ws) {
    for (TLaunchWindow* w : Ws) {
      QWindow* q = w->Widget() ? w->Widget()->windowHandle() : nullptr;
      if (!q || !q->isExposed()) return false;
      for (TColorIconButton* b : ButtonsOf(w))
        if (b->PaintsForTest == 0) return false;
    }
    return true;
  }

  bool Started = false;
};

TEST_F(DesktopPaintOnce, EveryButtonIsPaintedOnceByTheFirstIdleMoment) {
  OpenLaunchWindows();
  std::vector<TLaunchWindow*> ws = Opened();
  ASSERT_EQ(ws.size(), static_cast<size_t>(Windows));
  for (TLaunchWindow* w : ws) {
    ASSERT_EQ(ButtonsOf(w).size(), static_cast<size_t>(Buttons)) << w->Caption();
    // Every button lies inside the window: each one has to be painted.
    TRect c = w->ClientRect();
    for (TColorIconButton* b : ButtonsOf(w))
      ASSERT_TRUE(b->Visible() && b->Left() >= 0 && b->Top() >= 0 && b->Left() + b->Width() <= c.right &&
                  b->Top() + b->Height() <= c.bottom)
          << w->Caption() << "/" << b->Caption();
  }
  ASSERT_NE(PrimaryWindow, nullptr);
  // The start ends with the primary window active: every window has been
  // mapped and exposed, and the window manager has handed the focus round.
  ASSERT_TRUE(WaitFor([&] {
    return AllPainted(ws) && QGuiApplication::focusWindow() == PrimaryWindow->Widget()->windowHandle() &&
           ActiveX() == XOf(PrimaryWindow) && Screen->ActiveForm() == PrimaryWindow;
  }, 15000));
  RunUntilIdle();
  unsigned total = 0;
  std::string repainted = Repainted(ws, total);
  EXPECT_EQ(repainted, "") << total << " paints for " << Windows * Buttons << " buttons";

  // Another window of ours activated and the primary one again: captions
  // change, no button is painted.
  TLaunchWindow* other = ws[0] == PrimaryWindow ? ws[1] : ws[0];
  other->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return ActiveX() == XOf(other) && Screen->ActiveForm() == other; }, 5000));
  PrimaryWindow->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return ActiveX() == XOf(PrimaryWindow) && Screen->ActiveForm() == PrimaryWindow; }, 5000));
  RunUntilIdle();
  repainted = Repainted(ws, total);
  EXPECT_EQ(repainted, "") << total << " paints for " << Windows * Buttons << " buttons";
}

}  // namespace
