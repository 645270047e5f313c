// The desktop's view of this program's own windows, which platform/vcl keeps
// (bounds, state, activation), and of the handles that stand for other
// programs' windows. Never included by the system.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "../WinTypes.h"

namespace winpriv {

// What platform/vcl answers for a handle of its own; each answers false (or 0)
// for a handle it does not know, and the desktop then has nothing to say.
struct LocalWindowOps {
  std::function<bool(HWND Wnd, RECT& Rect)> GetRect;
  std::function<bool(HWND Wnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags)> SetPos;
  std::function<bool(HWND Wnd, int CmdShow, bool& WasVisible)> Show;
  // Bits of LocalState.
  std::function<int(HWND Wnd)> State;
  std::function<bool(HWND Wnd, bool Enable, bool& WasDisabled)> Enable;
  std::function<bool(HWND Wnd)> Activate;
  // The active window of ours, 0 when another program's is active.
  std::function<HWND()> Active;
  // The shown form of ours on that X window (0 for none).
  std::function<HWND(std::uintptr_t XWindow)> OfXWindow;
  // Repaints every window of ours that meets the screen rectangle (nullptr: all).
  std::function<void(const RECT* Rect)> InvalidateScreen;
  std::function<std::vector<HWND>(HWND Wnd)> Children;
};
enum LocalState { lsKnown = 1, lsVisible = 2, lsIconic = 4, lsZoomed = 8, lsEnabled = 16 };
void SetLocalWindowOps(LocalWindowOps Ops);

// Whether this program is the one in front by the window manager's word, or
// will be once it answers the last request (always so without one).
bool ApplicationInForeground();
// Reads the desktop's active window before the program makes its first window:
// what it names then is another program's.
void LookAtDesktopAtStart();
// The window manager has this X window active, or will have once it answers
// the last request (without a window manager: Qt's focus).
bool IsActiveWindow(std::uintptr_t XWindow);
// Whether this X window was the active one at the X server time Time (a
// press then found it active or not), by the window manager's last change of
// the active window before it; Unknown without a window manager or when no
// change before it reached us.
enum class ActiveAtPress { Unknown, Active, Inactive };
ActiveAtPress WasActiveAt(std::uintptr_t XWindow, std::uint32_t Time);
// One of our windows was asked to be made active.
void NoteActivationAsked(std::uintptr_t XWindow);
// One of our windows is about to be hidden: when it is the active one, the
// program keeps the front for the window it activates next.
void NoteWindowHiding(std::uintptr_t XWindow);

// Handles that stand for other programs' windows (X11 or the tests' fakes).
bool IsForeignHandle(HWND Wnd);
// The program that owns such a window (0 when not known).
DWORD ForeignProcessId(HWND Wnd);

}  // namespace winpriv
