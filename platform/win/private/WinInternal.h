// Shared inside platform/win: the window table's view for the runtime folder,
// guarded calls from Qt, modal loop bookkeeping. Never included by the system.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../WinUser.h"

namespace winpriv {

// A box's text with CR and CR LF made LF, the only break Qt knows.
std::string BoxLines(const std::string& S);

// Runs Fn; an exception is handed to the dispatch exception handler inside the
// catch, so nothing crosses into Qt.
void Guarded(const std::function<void()>& Fn);

// The user's runtime folder ("" when it cannot be had safely).
const std::string& RuntimeDir();

struct TopLevelInfo {
  HWND Handle;
  std::string ClassName;
  std::string Caption;
};
// This process's top-level windows, in creation order.
std::vector<TopLevelInfo> LocalTopLevelWindows();
bool IsLocalTopLevel(HWND Wnd);

// The window table tells the runtime folder when its top-level list changed.
void TopLevelWindowsChanged();
// Remote windows (aliases of other processes' windows).
bool IsRemoteHandle(HWND Wnd);
BOOL PostRemote(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
bool RemoteIsWindow(HWND Wnd);
bool RemoteInfo(HWND Wnd, DWORD& Pid, std::string& ClassName, std::string& Caption);
// Called when posted events are processed: a search lock held since a miss goes.
void ReleaseSearchLock();

// Posts into this process's queue (hook, then the window procedure).
void PostLocal(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// The same, dropped at delivery when Valid() says so (before the hook); a
// WM_TIMER so posted waits behind every other posted message.
void PostLocalChecked(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, std::function<bool()> Valid);
// Posts a call that runs from the queue (after the hook would have run).
void PostCall(std::function<void()> Fn);
// While held, posted messages and calls wait, in their order, until the last
// hold ends (a wait inside a call that must run none of them).
void HoldPostedMessages(bool Hold);

// The session's end looks at the loops that run.
void SessionCheckAfterLoopChange();
void CancelAllModalLoops();
// How many calls from Qt into the stand-in are on the stack (0: the loop itself).
int GuardedDepth();

// Forgets a quit posted while no main loop ran (the application that posted it has gone).
void DiscardQuitMessage();

// The pointer as of the last input event or GetCursorPos, for the messages that
// carry no position of their own (asking the X server costs a round trip).
void NotePointer(int X, int Y);
POINT LastPointer();

// The stand-in's programs (the launchers, the help viewer): a widget
// application of this process, made when there is none and a display can be
// reached (Visible: a display a person sees, not the offscreen platform).
// False when there is no such display.
bool ProgramApplication(const char* Name, bool Visible);

// Starts telling the top-level windows when the system clock is set (WM_TIMECHANGE).
void WatchTimeChanges();
// The display that SetDisplayForTest stands in for the real one: false when
// the real one holds.
bool DisplayOverride(RECT& Screen, RECT& WorkArea);

// At the program's start: the registry opened beside the caller (and the prefix
// laid out), ended before the program ends.
void OpenRegistryAhead();
void FinishRegistryAhead();

// Frees the timers of a window that goes.
void KillWindowTimers(HWND Wnd);

}  // namespace winpriv
