// Other programs' windows on a real X display with a window manager: an old
// program's window (WM_NAME and a WM_HINTS icon only) is listed, named, drawn
// from, moved, minimised, restored and closed through the stand-in.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "../platform/vcl/private/FormsDesktop.h"
#include "Forms.h"
#include "QelLibrary.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "private/DesktopQt.h"

using testsupport::BuildDir;
using testsupport::Process;
using testsupport::WaitFor;

namespace {

std::vector<HWND> AllWindows() {
  std::vector<HWND> v;
  EnumWindows([](HWND W, LPARAM P) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(P)->push_back(W);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&v));
  return v;
}

std::string Caption(HWND W) {
  std::string s;
  GetWindowCaption(W, s);
  return s;
}

HWND WindowNamed(const std::string& Name) {
  for (HWND w : AllWindows())
    if (Caption(w) == Name) return w;
  return 0;
}

class OtherWindows : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    static int argc = 1;
    static char name[] = "desktop_windows";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InstallFormDesktop();
    Started = true;
  }
  void TearDown() override {
    if (Started) DoneApplication();
  }
  // Starts the old program's window and waits until the window manager lists it
  // and it is mapped: the client list can name a window a moment before its map.
  HWND Start(Process& P, const std::string& Title) {
    HWND w = 0;
    WaitFor([&] { return (w = WindowNamed(Title)) != 0 && IsWindowVisible(w); }, 5000);
    EXPECT_NE(w, 0u) << P.Output();
    return w;
  }
  bool Started = false;
};

// An empty WM_NAME is an untitled window, whatever _NET_WM_NAME holds (Qt
// puts the program's name there).
TEST_F(OtherWindows, AnEmptyWmNameIsUntitled) {
  Process p({BuildDir() + "/tests/helper_xclient", "window", "Filled In", "untitled"});
  HWND w = 0;
  // The test runs first: no other helper window is there.
  ASSERT_TRUE(WaitFor([&] {
    int n = 0;
    for (HWND h : AllWindows()) {
      char cls[64] = {};
      GetClassName(h, cls, sizeof cls);
      if (std::string(cls) == "XHelper" && IsWindowVisible(h)) {
        w = h;
        ++n;
      }
    }
    return n == 1;
  }, 5000)) << p.Output();
  char caption[64] = {};
  EXPECT_EQ(GetWindowText(w, caption, sizeof caption), 0);
  EXPECT_STREQ(caption, "");
  EXPECT_EQ(WindowNamed("Filled In"), 0u);
}

TEST_F(OtherWindows, OldProgramsWindowIsListedNamedAndHasItsHintsIcon) {
  Process p({BuildDir() + "/tests/helper_xclient", "window", "Old Program"});
  HWND w = Start(p, "Old Program");
  ASSERT_NE(w, 0u);
  char cls[64] = {};
  GetClassName(w, cls, sizeof cls);
  EXPECT_STREQ(cls, "XHelper");
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_FALSE(IsIconic(w));

  // No _NET_WM_ICON: both sizes come from the WM_HINTS picture and its mask.
  for (bool big : {false, true}) {
    HICON icon = GetWindowIcon(w, big);
    int size = big ? 32 : 16;
    ASSERT_EQ(DesktopIconSizeForTest(icon), size);
    QImage img = winpriv::DesktopIconFromHandle(icon).pixmap(size, size).toImage().convertToFormat(
        QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(img.pixel(1, size / 2)), 0) << "masked out";
    EXPECT_EQ(img.pixel(size - 2, size / 2), 0xFFFF0000u) << "red";
  }
}

TEST_F(OtherWindows, Utf8NameWins) {
  Process p({BuildDir() + "/tests/helper_xclient", "window", "Grüße", "utf8"});
  EXPECT_NE(Start(p, "Grüße"), 0u);
}

// A _NET_WM_NAME of another type than UTF8_STRING (some tools set it so) is
// no name: WM_NAME names the window, which stays listed.
TEST_F(OtherWindows, AMistypedUtf8NameFallsBackToWmName) {
  Process p({BuildDir() + "/tests/helper_xclient", "window", "Plain Name", "mistyped"});
  EXPECT_NE(Start(p, "Plain Name"), 0u);
  EXPECT_EQ(WindowNamed("Mistyped"), 0u);
}

TEST_F(OtherWindows, OursAreListedOnceUnderOurHandles) {
  auto* f = new TForm(Application);
  f->SetCaption("Ours");
  f->SetBounds(10, 10, 120, 80);
  f->Show();
  // Once the window manager has it on the screen, it is in its list too.
  ASSERT_TRUE(WaitFor([] {
    for (QWindow* q : QGuiApplication::allWindows())
      if (q->isExposed()) return true;
    return false;
  }, 5000));
  std::vector<HWND> all = AllWindows();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](HWND W) { return Caption(W) == "Ours"; }), 1);
  EXPECT_NE(std::find(all.begin(), all.end(), f->Handle()), all.end());
}

TEST_F(OtherWindows, MovedMinimisedRestoredAndClosed) {
  Process p({BuildDir() + "/tests/helper_xclient", "window", "Mover"});
  HWND w = Start(p, "Mover");
  ASSERT_NE(w, 0u);
  RECT r;
  ASSERT_TRUE(WaitFor([&] { return GetWindowRect(w, &r) && r.right - r.left >= 200; }, 3000));
  int width = r.right - r.left, height = r.bottom - r.top;

  SlideWindow(w, 300, 200, 4);
  EXPECT_TRUE(WaitFor([&] { return GetWindowRect(w, &r) && r.left == 300 && r.top == 200; }, 3000))
      << r.left << "," << r.top;
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);

  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsIconic(w) != FALSE; }, 3000));
  EXPECT_TRUE(IsWindowVisible(w));
  ActivateWindow(w);
  EXPECT_TRUE(WaitFor([&] { return !IsIconic(w) && GetForegroundWindow() == w; }, 3000));

  // The program cannot be asked politely (no WM_DELETE_WINDOW): the window
  // manager ends it, and its handle goes.
  PostMessage(w, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return !p.Running(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(w); }, 3000));
}

}  // namespace
