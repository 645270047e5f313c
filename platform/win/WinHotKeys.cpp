// Global hot keys. The table of this process decides (one owner per key and
// modifiers); on X11 each key is also grabbed on the root window, in every
// NumLock and CapsLock variant so that the locks do not change the key, and a
// grab that another client holds makes the registration fail.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "private/WinInternal.h"
#include "private/X11.h"

namespace {

struct HotKey {
  HWND Wnd;
  int Id;
  UINT Modifiers;  // MOD_ bits
  UINT VirtKey;
  // The grabs made on X11 (keycode and modifier state each).
  std::vector<std::pair<xcb_keycode_t, std::uint16_t>> Grabs;
};
std::vector<HotKey> gKeys;

constexpr UINT kModMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// ---- Virtual keys and X key symbols.

std::uint32_t KeySymOf(UINT Vk) {
  if (Vk >= 'A' && Vk <= 'Z') return Vk - 'A' + 'a';
  if (Vk >= '0' && Vk <= '9') return Vk;
  if (Vk >= static_cast<UINT>(VK_F1) && Vk <= static_cast<UINT>(VK_F24)) return 0xFFBE + (Vk - VK_F1);
  if (Vk >= static_cast<UINT>(VK_NUMPAD0) && Vk <= static_cast<UINT>(VK_NUMPAD0) + 9) return 0xFFB0 + (Vk - VK_NUMPAD0);
  switch (Vk) {
    case VK_MULTIPLY: return 0xFFAA;
    case VK_ADD: return 0xFFAB;
    case VK_SEPARATOR: return 0xFFAC;
    case VK_SUBTRACT: return 0xFFAD;
    case VK_DECIMAL: return 0xFFAE;
    case VK_DIVIDE: return 0xFFAF;
    case VK_BACK: return 0xFF08;
    case VK_TAB: return 0xFF09;
    case VK_CLEAR: return 0xFF0B;
    case VK_RETURN: return 0xFF0D;
    case VK_PAUSE: return 0xFF13;
    case VK_SCROLL: return 0xFF14;
    case VK_ESCAPE: return 0xFF1B;
    case VK_SPACE: return 0x20;
    case VK_PRIOR: return 0xFF55;
    case VK_NEXT: return 0xFF56;
    case VK_END: return 0xFF57;
    case VK_HOME: return 0xFF50;
    case VK_LEFT: return 0xFF51;
    case VK_UP: return 0xFF52;
    case VK_RIGHT: return 0xFF53;
    case VK_DOWN: return 0xFF54;
    case VK_SNAPSHOT: return 0xFF61;
    case VK_INSERT: return 0xFF63;
    case VK_DELETE: return 0xFFFF;
    case VK_HELP: return 0xFF6A;
    case VK_APPS: return 0xFF67;
    case VK_CAPITAL: return 0xFFE5;
    case VK_NUMLOCK: return 0xFF7F;
    case VK_LWIN: return 0xFFEB;
    case VK_RWIN: return 0xFFEC;
    // The punctuation keys of a US keyboard.
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    case 0xC0: return '`';
    case 0xDB: return '[';
    case 0xDC: return '\\';
    case 0xDD: return ']';
    case 0xDE: return '\'';
    default: return 0;
  }
}

// ---- X11: key codes and the modifier map.

struct XKeys {
  xcb_connection_t* Conn = nullptr;
  xcb_key_symbols_t* Syms = nullptr;
  std::uint16_t Alt = XCB_MOD_MASK_1;
  std::uint16_t Super = XCB_MOD_MASK_4;
  std::uint16_t NumLock = XCB_MOD_MASK_2;
  bool HandlerAdded = false;
  // The key codes of each key symbol asked for, until the mapping changes:
  // the table's search walks every key code.
  std::map<std::uint32_t, std::vector<xcb_keycode_t>> Codes;
};
XKeys gX;

const std::vector<xcb_keycode_t>& KeyCodesOf(std::uint32_t Sym) {
  auto it = gX.Codes.find(Sym);
  if (it != gX.Codes.end()) return it->second;
  std::vector<xcb_keycode_t>& v = gX.Codes[Sym];
  if (!gX.Syms) return v;
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(gX.Syms, Sym), &std::free);
  for (xcb_keycode_t* c = codes.get(); c && *c; ++c) v.push_back(*c);
  return v;
}

// The modifier bit whose keys include one that gives Sym (0 when none does).
std::uint16_t ModifierOf(xcb_connection_t* C, xcb_get_modifier_mapping_reply_t* Map, std::uint32_t Sym) {
  if (!Map || !gX.Syms) return 0;
  (void)C;
  const std::vector<xcb_keycode_t>& codes = KeyCodesOf(Sym);
  xcb_keycode_t* mods = xcb_get_modifier_mapping_keycodes(Map);
  int per = Map->keycodes_per_modifier;
  for (int m = 0; m < 8; ++m)
    for (int k = 0; k < per; ++k) {
      xcb_keycode_t kc = mods[m * per + k];
      if (kc == 0) continue;
      for (xcb_keycode_t c : codes)
        if (c == kc) return static_cast<std::uint16_t>(1u << m);
    }
  return 0;
}

void ReadModifiers() {
  xcb_connection_t* c = gX.Conn;
  std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
  std::uint16_t num = ModifierOf(c, map.get(), 0xFF7F);  // Num_Lock
  std::uint16_t alt = ModifierOf(c, map.get(), 0xFFE9);  // Alt_L
  std::uint16_t super = ModifierOf(c, map.get(), 0xFFEB);  // Super_L
  gX.NumLock = num ? num : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
  gX.Alt = alt ? alt : static_cast<std::uint16_t>(XCB_MOD_MASK_1);
  gX.Super = super ? super : static_cast<std::uint16_t>(XCB_MOD_MASK_4);
}

bool HandleEvent(xcb_generic_event_t* E);

// The key tables of the current connection (false when not on X11).
bool XReady() {
  const winpriv::x11::Display* d = winpriv::x11::Get();
  if (!d) return false;
  if (gX.Conn != d->Conn) {
    if (gX.Syms) xcb_key_symbols_free(gX.Syms);
    gX.Conn = d->Conn;
    gX.Syms = xcb_key_symbols_alloc(d->Conn);
    gX.Codes.clear();
    ReadModifiers();
  }
  if (!gX.HandlerAdded) {
    gX.HandlerAdded = true;
    winpriv::x11::AddEventHandler(HandleEvent);
  }
  return gX.Syms != nullptr;
}

std::uint16_t XModsOf(UINT Mods) {
  std::uint16_t m = 0;
  if (Mods & MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
  if (Mods & MOD_CONTROL) m |= XCB_MOD_MASK_CONTROL;
  if (Mods & MOD_ALT) m |= gX.Alt;
  if (Mods & MOD_WIN) m |= gX.Super;
  return m;
}

void Ungrab(HotKey& K) {
  const winpriv::x11::Display* d = winpriv::x11::Get();
  if (d && d->Conn == gX.Conn)
    for (auto& [code, mods] : K.Grabs) xcb_ungrab_key(d->Conn, code, d->Root, mods);
  if (d && !K.Grabs.empty()) xcb_flush(d->Conn);
  K.Grabs.clear();
}

// Grabs the key in its four lock variants; on any refusal takes back what it
// made and gives the error (ERROR_HOTKEY_ALREADY_REGISTERED for another
// client's grab, ERROR_INVALID_PARAMETER for a key this keyboard does not have).
LONG Grab(HotKey& K) {
  const winpriv::x11::Display* d = winpriv::x11::Get();
  std::uint32_t sym = KeySymOf(K.VirtKey);
  if (sym == 0) return ERROR_INVALID_PARAMETER;
  const std::vector<xcb_keycode_t>& codes = KeyCodesOf(sym);
  if (codes.empty()) return ERROR_INVALID_PARAMETER;
  std::uint16_t base = XModsOf(K.Modifiers);
  const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, gX.NumLock,
                                 static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | gX.NumLock)};
  // Grabs to the root window report the key there even while one of our own
  // windows has the focus (owner_events off).
  std::vector<std::pair<xcb_keycode_t, std::uint16_t>> tried;
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t c : codes)
    for (std::uint16_t lock : locks) {
      std::pair<xcb_keycode_t, std::uint16_t> g{c, static_cast<std::uint16_t>(base | lock)};
      bool dup = false;
      for (auto& t : tried) dup = dup || t == g;
      if (dup) continue;
      tried.push_back(g);
      cookies.push_back(xcb_grab_key_checked(d->Conn, 0, d->Root, g.second, g.first, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    }
  LONG result = ERROR_SUCCESS;
  for (size_t i = 0; i < cookies.size(); ++i) {
    xcb_generic_error_t* e = xcb_request_check(d->Conn, cookies[i]);
    if (e) {
      result = e->error_code == XCB_ACCESS ? ERROR_HOTKEY_ALREADY_REGISTERED : ERROR_INVALID_PARAMETER;
      std::free(e);
    } else {
      K.Grabs.push_back(tried[i]);
    }
  }
  if (result != ERROR_SUCCESS) Ungrab(K);
  return result;
}

// A hot key whose window has gone is freed, as the window's end frees it.
void DropDeadWindows() {
  for (auto it = gKeys.begin(); it != gKeys.end();) {
    if (it->Wnd != 0 && !IsWindow(it->Wnd)) {
      Ungrab(*it);
      it = gKeys.erase(it);
    } else {
      ++it;
    }
  }
}

bool Deliver(UINT Vk, UINT Mods) {
  DropDeadWindows();
  for (auto& k : gKeys)
    if (k.VirtKey == Vk && k.Modifiers == Mods) {
      LPARAM l = MAKELPARAM(static_cast<int>(Mods), static_cast<int>(Vk));
      PostMessage(k.Wnd, WM_HOTKEY, static_cast<WPARAM>(k.Id), l);
      return true;
    }
  return false;
}

bool HandleEvent(xcb_generic_event_t* E) {
  std::uint8_t type = E->response_type & 0x7F;
  if (type == XCB_MAPPING_NOTIFY) {
    auto* m = reinterpret_cast<xcb_mapping_notify_event_t*>(E);
    if (gX.Syms && m->request != XCB_MAPPING_POINTER) {
      xcb_refresh_keyboard_mapping(gX.Syms, m);
      gX.Codes.clear();
      ReadModifiers();
      // The keys may sit on other key codes now.
      for (auto& k : gKeys) {
        Ungrab(k);
        Grab(k);
      }
    }
    return false;
  }
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  auto* k = reinterpret_cast<xcb_key_press_event_t*>(E);
  const winpriv::x11::Display* d = winpriv::x11::Get();
  if (!d || k->event != d->Root) return false;
  std::uint16_t wanted = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | gX.Alt | gX.Super;
  std::uint16_t state = k->state & wanted;
  for (auto& hk : gKeys)
    for (auto& [code, mods] : hk.Grabs)
      if (code == k->detail && (mods & wanted) == state) {
        if (type == XCB_KEY_PRESS) {
          UINT vk = hk.VirtKey, m = hk.Modifiers;
          winpriv::Guarded([&] { Deliver(vk, m); });
        }
        return true;
      }
  return false;
}

}  // namespace

BOOL RegisterHotKey(HWND Wnd, int Id, UINT Modifiers, UINT VirtKey) {
  if (Wnd != 0 && !IsWindow(Wnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Modifiers &= kModMask;
  if (VirtKey == 0 || VirtKey > 0xFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DropDeadWindows();
  for (auto& k : gKeys)
    if (k.VirtKey == VirtKey && k.Modifiers == Modifiers) {
      SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  HotKey k{Wnd, Id, Modifiers, VirtKey, {}};
  if (XReady()) {
    LONG r = Grab(k);
    if (r != ERROR_SUCCESS) {
      SetLastError(static_cast<DWORD>(r));
      return FALSE;
    }
  }
  gKeys.push_back(std::move(k));
  return TRUE;
}

BOOL UnregisterHotKey(HWND Wnd, int Id) {
  bool found = false;
  for (auto it = gKeys.begin(); it != gKeys.end();) {
    if (it->Wnd == Wnd && it->Id == Id) {
      Ungrab(*it);
      it = gKeys.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  if (!found) SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
  return found ? TRUE : FALSE;
}

bool SimulateHotKeyForTest(UINT VirtKey, UINT Modifiers) { return Deliver(VirtKey, Modifiers & kModMask); }
