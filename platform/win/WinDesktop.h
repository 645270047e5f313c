// The desktop of the stand-in: global hot keys, top-level windows of this and
// other programs (list, caption, icon, place, minimise, restore, activate), the
// work area and the application bars. On X11 other programs' windows come from
// the window manager (EWMH); on other platforms there are none but our own.
// There is no taskbar window on Linux: the application-bar state is a value the
// stand-in keeps, and no bar is ever another program's panel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "WinTypes.h"
#include "WinUser.h"

// ---- Hot keys. WM_HOTKEY is posted to the window that registered the key
// (wParam the id, lParam MAKELONG(modifiers, virtual key)); to the thread's
// queue when it registered with no window.
constexpr UINT MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004, MOD_WIN = 0x0008;
constexpr WORD HOTKEYF_SHIFT = 0x01, HOTKEYF_CONTROL = 0x02, HOTKEYF_ALT = 0x04, HOTKEYF_EXT = 0x08;
constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr LONG ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
constexpr LONG ERROR_HOTKEY_NOT_REGISTERED = 1419;

// Fails (GetLastError ERROR_HOTKEY_ALREADY_REGISTERED) when the combination is
// taken, by this program or, on X11, by another client.
BOOL RegisterHotKey(HWND Wnd, int Id, UINT Modifiers, UINT VirtKey);
BOOL UnregisterHotKey(HWND Wnd, int Id);
// Tests: a key press as the keyboard would give it (MOD_ bits); true when a hot
// key of this program took it and its WM_HOTKEY was posted.
bool SimulateHotKeyForTest(UINT VirtKey, UINT Modifiers);

// ---- Windows.
using WNDENUMPROC = BOOL (*)(HWND Wnd, LPARAM Param);
// Our own top-level windows, then other programs' (the window manager's list).
BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param);
// Parent 0: the top-level windows; else the children of Parent. ClassName and
// WindowName may be nullptr for any.
HWND FindWindowEx(HWND Parent, HWND ChildAfter, const char* ClassName, const char* WindowName);

// GW_OWNER: the window that owns Wnd (for another program's window, the one it
// is a dialog of), 0 when none.
constexpr UINT GW_OWNER = 4;
HWND GetWindow(HWND Wnd, UINT Cmd);

HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND Wnd);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND Wnd, int CmdShow);
BOOL IsIconic(HWND Wnd);
BOOL IsZoomed(HWND Wnd);
// Visible and not hidden by a parent; a minimised window is visible.
BOOL IsWindowVisible(HWND Wnd);
BOOL IsWindowEnabled(HWND Wnd);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND Wnd, BOOL Enable);
// The window's outer rectangle on the screen (with the window manager's frame).
BOOL GetWindowRect(HWND Wnd, RECT* Rect);

inline const HWND HWND_TOP = 0;
inline const HWND HWND_BOTTOM = 1;
inline const HWND HWND_TOPMOST = static_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
constexpr UINT SWP_NOREDRAW = 0x0008, SWP_FRAMECHANGED = 0x0020, SWP_NOOWNERZORDER = 0x0200;
BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags);
// Wnd 0: every window of ours that meets the rectangle (nullptr: all) repaints.
BOOL InvalidateRect(HWND Wnd, const RECT* Rect, BOOL Erase);

constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1;
constexpr int GCL_HICON = -14, GCL_HICONSM = -34;
// The class icons (GCL_HICON, GCL_HICONSM) of a window; 0 when none. Icons of
// other programs' windows belong to the stand-in: the caller never frees them.
std::uintptr_t GetClassLong(HWND Wnd, int Index);

// The cursor until the program next takes messages; returns the one before.
HCURSOR SetCursor(HCURSOR Cursor);

// Frame and caption sizes (GetSystemMetrics) of the windows the stand-in frames.
constexpr int SM_CYCAPTION = 4, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYMENU = 15, SM_CXFRAME = 32, SM_CYFRAME = 33,
              SM_CYSMCAPTION = 51;

// ---- The work area and application bars.
constexpr UINT SPI_GETWORKAREA = 0x0030;
// SPI_GETWORKAREA: the screen less the strips that panels reserve (a RECT).
BOOL SystemParametersInfo(UINT Action, UINT Param, void* PvParam, UINT WinIni);

struct APPBARDATA {
  DWORD cbSize = sizeof(APPBARDATA);
  HWND hWnd = 0;
  UINT uCallbackMessage = 0;
  UINT uEdge = 0;
  RECT rc;
  LPARAM lParam = 0;
};
constexpr DWORD ABM_GETSTATE = 0x04, ABM_GETTASKBARPOS = 0x05, ABM_GETAUTOHIDEBAR = 0x07,
                ABM_SETAUTOHIDEBAR = 0x08, ABM_SETSTATE = 0x0A;
constexpr UINT ABS_AUTOHIDE = 0x01, ABS_ALWAYSONTOP = 0x02;
constexpr UINT ABE_LEFT = 0, ABE_TOP = 1, ABE_RIGHT = 2, ABE_BOTTOM = 3;
// ABM_GETSTATE / ABM_SETSTATE: the taskbar's state, a kept value (0 at start).
// ABM_GETAUTOHIDEBAR: the auto-hide bar registered on uEdge, 0 when none.
// ABM_SETAUTOHIDEBAR: registers hWnd as the edge's auto-hide bar (lParam TRUE)
// or takes it off (FALSE); fails when another window holds the edge.
// ABM_GETTASKBARPOS: fails, there is no taskbar.
std::uintptr_t SHAppBarMessage(DWORD Message, APPBARDATA* Data);

// ---- Tests: windows of other programs on any platform, with a log of what
// was done to them.
struct TFakeWindow {
  std::string ClassName;
  std::string Caption;
  RECT Rect;
  bool Iconic = false;
  bool Zoomed = false;
  bool Visible = true;
  DWORD ProcessId = 0;
  std::vector<std::string> ChildClasses;  // child windows, by class
  int BigIcon = 0;     // the sizes of its icons (0: none): WM_GETICON ...
  int SmallIcon = 0;
  int ClassBigIcon = 0;  // ... and the class icons
  int ClassSmallIcon = 0;
  int MoveDelayMs = 0;  // how long SetWindowPos takes, as a slow display would
  HWND Owner = 0;       // the fake window that owns it
};
// Adds a window above the others (it becomes the first of EnumWindows' foreign ones).
HWND AddFakeWindowForTest(const TFakeWindow& Window);
// Removes every fake window, and clears the log.
void ClearFakeWindowsForTest();
// What was done to fake windows: "foreground", "show 9", "pos 10 20 0 0 21",
// "syscommand 61728", "close", one line each, with the window's caption first.
std::vector<std::string> FakeWindowLogForTest();
void ClearFakeWindowLogForTest();
// The size of an icon handle that the desktop made (0 for any other handle).
int DesktopIconSizeForTest(HICON Icon);
