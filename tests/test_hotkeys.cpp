// Hot keys: the conversions between shortcut, hot-key and registration
// modifiers, and the process's hot-key table as the offscreen platform has it
// (keys pressed by the test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "QelLibrary.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"

namespace {

// The function keys have consecutive codes: F1 is 0x70, so F5 is 0x74.
constexpr int VK_F5_ = VK_F1 + 4;

struct Case {
  WORD ShortCut;
  WORD HotKey;
  UINT Mods;  // what RegisterHotKey gets
  UINT Vk;
};
// The key stays in the low byte while the modifier bits change places. In 0x6074 the bits 0x4000
// (Ctrl) and 0x2000 (Shift) become 0x0200 and 0x0100, giving 0x0374. The bit 0x1000 becomes
// 0x0800, and Alt goes from 0x8000 to 0x0400.
const Case kCases[] = {
    {0x6074, 0x0374, MOD_CONTROL | MOD_SHIFT, VK_F5_},      // Ctrl+Shift+F5
    {0x1000 | 'K', 0x0800 | 'K', MOD_WIN, 'K'},             // the program's fourth modifier
    {0x8000 | 'A', 0x0400 | 'A', MOD_ALT, 'A'},
    {0xF000 | '1', 0x0F00 | '1', MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN, '1'},
    {VK_F1, VK_F1, 0, VK_F1},
};

TEST(HotKeyConversion, ShortCutsAndHotKeysMapBothWays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ShortCut);
    EXPECT_EQ(ShortCutToHotKey(c.ShortCut), c.HotKey);
    EXPECT_EQ(HotKeyToShortCut(c.HotKey), c.ShortCut);
  }
}

class HotKeys : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook keeps hot-key messages for the test and returns true for them; other messages get
    // false and go on. It holds a pointer to this fixture, so TearDown has to remove it.
    SetMessageHook([this](MSG& M) {
      if (M.message != WM_HOTKEY) return false;
      Got.push_back(M);
      return true;
    });
  }
  void TearDown() override { SetMessageHook(nullptr); }
  HWND MakeWindow() { return CreateWindowHandle("THotKeyTest", "", false, nullptr); }
  std::vector<MSG> Got;
};

TEST_F(HotKeys, RegisteredShortCutArrivesAsHotKeyMessage) {
  TWinControl control(nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ShortCut);
    Got.clear();
    ASSERT_TRUE(RegisterShortCutHotKey(&control, c.ShortCut));
    // Other modifiers are another key.
    EXPECT_FALSE(SimulateHotKeyForTest(c.Vk, c.Mods ^ MOD_SHIFT));
    EXPECT_TRUE(SimulateHotKeyForTest(c.Vk, c.Mods));
    PumpMessages();
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].hwnd, control.Handle());
    EXPECT_EQ(Got[0].wParam, 0u);
    // The low word holds the modifiers and the high word the key. The id in wParam is 0, and the
    // key is given back under that same id.
    EXPECT_EQ(Got[0].lParam, MAKELPARAM(static_cast<int>(c.Mods), static_cast<int>(c.Vk)));
    EXPECT_TRUE(UnregisterHotKey(control.Handle(), 0));
    EXPECT_FALSE(SimulateHotKeyForTest(c.Vk, c.Mods));
  }
}

TEST_F(HotKeys, TakenKeyFailsUntilItsOwnerLetsGo) {
  HWND a = MakeWindow(), b = MakeWindow();
  ASSERT_TRUE(RegisterHotKey(a, 1, MOD_CONTROL, 'Q'));
  // Cleared first, so that an error left from an earlier call cannot satisfy the check.
  SetLastError(0);
  EXPECT_FALSE(RegisterHotKey(b, 2, MOD_CONTROL, 'Q'));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  EXPECT_TRUE(RegisterHotKey(b, 2, MOD_CONTROL | MOD_ALT, 'Q'));  // another combination
  EXPECT_TRUE(UnregisterHotKey(a, 1));
  // The id is free after the first call, so letting go a second time fails.
  EXPECT_FALSE(UnregisterHotKey(a, 1));
  EXPECT_TRUE(RegisterHotKey(b, 3, MOD_CONTROL, 'Q'));
  EXPECT_TRUE(SimulateHotKeyForTest('Q', MOD_CONTROL));
  PumpMessages();
  ASSERT_EQ(Got.size(), 1u);
  EXPECT_EQ(Got[0].hwnd, b);
  EXPECT_EQ(Got[0].wParam, 3u);
  UnregisterHotKey(b, 2);
  UnregisterHotKey(b, 3);
  DestroyWindowHandle(a);
  DestroyWindowHandle(b);
}

TEST_F(HotKeys, WindowThatWentFreesItsKeyAndGetsNothing) {
  HWND a = MakeWindow();
  ASSERT_TRUE(RegisterHotKey(a, 1, MOD_ALT, VK_F5_));
  // Destroying the window gives up its keys too: the key no longer fires and another window can
  // take it.
  DestroyWindowHandle(a);
  EXPECT_FALSE(SimulateHotKeyForTest(VK_F5_, MOD_ALT));
  HWND b = MakeWindow();
  EXPECT_TRUE(RegisterHotKey(b, 1, MOD_ALT, VK_F5_));
  UnregisterHotKey(b, 1);
  DestroyWindowHandle(b);
  SetLastError(0);
  EXPECT_FALSE(RegisterHotKey(a, 1, MOD_ALT, 'Z'));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  PumpMessages();
  EXPECT_TRUE(Got.empty());
}

TEST_F(HotKeys, KeyWithoutWindowGoesToTheThread) {
  ASSERT_TRUE(RegisterHotKey(0, 9, MOD_SHIFT | MOD_CONTROL, 'T'));
  EXPECT_TRUE(SimulateHotKeyForTest('T', MOD_SHIFT | MOD_CONTROL));
  PumpMessages();
  ASSERT_EQ(Got.size(), 1u);
  // With no window given, the message carries handle 0 and is told apart by its id alone.
  EXPECT_EQ(Got[0].hwnd, 0u);
  EXPECT_EQ(Got[0].wParam, 9u);
  EXPECT_TRUE(UnregisterHotKey(0, 9));
}

TEST_F(HotKeys, WindowHotKeyGoesToTheWindowAsHotKeyValue) {
  std::vector<WPARAM> set;
  HWND w = CreateWindowHandle("THotKeyTest", "", false, [&](HWND, UINT Msg, WPARAM W, LPARAM) -> LRESULT {
    if (Msg == WM_SETHOTKEY) set.push_back(W);
    return 0;
  });
  SetWindowHotKey(w, 0x6074);
  // The window is sent the hot-key form of the shortcut, 0x0374 for 0x6074, exactly once.
  EXPECT_EQ(set, std::vector<WPARAM>{0x0374});
  // There is no taskbar to take its hot key.
  EXPECT_NO_THROW(SetWindowHotKey(FindTaskbar(), 0x6074));
  DestroyWindowHandle(w);
}

}  // namespace
