// Global hot keys on a real X display: keys pressed with xdotool reach the
// window that registered them whatever the lock keys say, and a key that
// another client holds is refused without leaving grabs behind.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"

using testsupport::BuildDir;
using testsupport::Process;
using testsupport::RunProcess;
using testsupport::WaitFor;

namespace {

std::string Helper() { return BuildDir() + "/tests/helper_xclient"; }

// X modifier bits for the helper: Shift 1, Lock 2, Control 4, Mod1 8.
constexpr int kXCtrlAlt = 4 | 8;

void Key(const std::string& Keys) {
  auto r = RunProcess({"/usr/bin/xdotool", "key", Keys});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

// The lock modifiers the server has on now.
std::uint16_t LockState() {
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x->connection();
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  std::uint16_t m = r ? r->mask : 0;
  std::free(r);
  return m & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
}

// What another client gets when it tries to grab the key now.
std::string TryGrab(const std::string& Sym, int Mods) {
  auto r = RunProcess({Helper(), "try", Sym, std::to_string(Mods)});
  return r.Output.substr(0, r.Output.find('\n'));
}

class HotKeys : public ::testing::Test {
protected:
  void SetUp() override {
    // Run by the desktop label on an X display (scripts/xdisplay.sh).
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    Wnd = CreateWindowHandle("THotKeyTest", "", false, [this](HWND, UINT Msg, WPARAM W, LPARAM L) -> LRESULT {
      if (Msg == WM_HOTKEY) Got.push_back({W, L});
      return 0;
    });
  }
  void TearDown() override {
    if (!Wnd) return;
    DestroyWindowHandle(Wnd);
    // A failed case must not leave a lock on for the next ones.
    if (LockState() & XCB_MOD_MASK_LOCK) Key("Caps_Lock");
    if (LockState() & XCB_MOD_MASK_2) Key("Num_Lock");
  }

  bool Arrives(size_t Count) {
    return WaitFor([&] { return Got.size() >= Count; }, 3000);
  }
  // Nothing arrives within a short while.
  bool Quiet(size_t Count) {
    WaitFor([] { return false; }, 400);
    return Got.size() == Count;
  }

  HWND Wnd = 0;
  std::vector<std::pair<WPARAM, LPARAM>> Got;
};

TEST_F(HotKeys, PressedKeyReachesTheWindowWhateverTheLocks) {
  ASSERT_TRUE(RegisterHotKey(Wnd, 7, MOD_CONTROL | MOD_ALT, 'K'));
  struct Case {
    const char* Locks;  // toggled on before the press and off after
    std::uint16_t Expect;
  };
  const Case cases[] = {
      {"", 0},
      {"Caps_Lock", XCB_MOD_MASK_LOCK},
      {"Num_Lock", XCB_MOD_MASK_2},
      {"Caps_Lock Num_Lock", XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Locks);
    std::string locks = c.Locks;
    for (size_t p = 0; !locks.empty() && p != std::string::npos;) {
      size_t sp = locks.find(' ', p);
      Key(locks.substr(p, sp == std::string::npos ? sp : sp - p));
      p = sp == std::string::npos ? sp : sp + 1;
    }
    EXPECT_TRUE(WaitFor([&] { return LockState() == c.Expect; }, 2000)) << LockState();
    Key("ctrl+alt+k");
    ASSERT_TRUE(Arrives(++n));
    EXPECT_EQ(Got.back().first, 7u);
    EXPECT_EQ(Got.back().second, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'K'));
    if (!locks.empty()) {
      for (size_t p = 0; p != std::string::npos;) {
        size_t sp = locks.find(' ', p);
        Key(locks.substr(p, sp == std::string::npos ? sp : sp - p));
        p = sp == std::string::npos ? sp : sp + 1;
      }
    }
    EXPECT_TRUE(WaitFor([] { return LockState() == 0; }, 2000));
  }
  // Other modifiers, or none, are other keys.
  Key("k");
  Key("shift+ctrl+alt+k");
  EXPECT_TRUE(Quiet(n));
  EXPECT_TRUE(UnregisterHotKey(Wnd, 7));
}

TEST_F(HotKeys, WindowsKeyIsTheSuperModifier) {
  ASSERT_TRUE(RegisterHotKey(Wnd, 3, MOD_WIN | MOD_SHIFT, (VK_F1 + 4)));
  Key("super+shift+F5");
  ASSERT_TRUE(Arrives(1));
  EXPECT_EQ(Got[0].second, MAKELPARAM(MOD_WIN | MOD_SHIFT, (VK_F1 + 4)));
  UnregisterHotKey(Wnd, 3);
}

TEST_F(HotKeys, KeyThatAnotherClientHoldsFailsCleanly) {
  Process holder({Helper(), "hold", "0x6a", std::to_string(kXCtrlAlt)});
  ASSERT_TRUE(WaitFor([&] { return holder.Output().find("ready") != std::string::npos; }, 5000)) << holder.Output();

  SetLastError(0);
  EXPECT_FALSE(RegisterHotKey(Wnd, 1, MOD_CONTROL | MOD_ALT, 'J'));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  // The lock variants that could be had were given back.
  EXPECT_EQ(TryGrab("0x6a", kXCtrlAlt | 2), "grabbed");
  Key("ctrl+alt+j");
  EXPECT_TRUE(Quiet(0));

  holder.Stop(SIGTERM);
  EXPECT_TRUE(RegisterHotKey(Wnd, 1, MOD_CONTROL | MOD_ALT, 'J'));
  Key("ctrl+alt+j");
  EXPECT_TRUE(Arrives(1));
  UnregisterHotKey(Wnd, 1);
}

TEST_F(HotKeys, UnregisteringOrLosingTheWindowFreesTheKey) {
  ASSERT_TRUE(RegisterHotKey(Wnd, 2, MOD_CONTROL | MOD_ALT, 'M'));
  EXPECT_EQ(TryGrab("0x6d", kXCtrlAlt), "refused");
  EXPECT_TRUE(UnregisterHotKey(Wnd, 2));
  EXPECT_EQ(TryGrab("0x6d", kXCtrlAlt), "grabbed");
  Key("ctrl+alt+m");
  EXPECT_TRUE(Quiet(0));

  HWND other = CreateWindowHandle("THotKeyTest", "", false, nullptr);
  ASSERT_TRUE(RegisterHotKey(other, 2, MOD_CONTROL | MOD_ALT, 'M'));
  EXPECT_FALSE(RegisterHotKey(Wnd, 5, MOD_CONTROL | MOD_ALT, 'M'));
  DestroyWindowHandle(other);
  EXPECT_TRUE(RegisterHotKey(Wnd, 5, MOD_CONTROL | MOD_ALT, 'M'));
  Key("ctrl+alt+m");
  ASSERT_TRUE(Arrives(1));
  EXPECT_EQ(Got[0].first, 5u);
  UnregisterHotKey(Wnd, 5);
}

}  // namespace
