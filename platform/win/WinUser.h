// Windows, messages and timers of the stand-in. Window handles are integers from
// a table of this process; each handle has a window procedure (platform/vcl
// registers its forms' and controls'). Posted messages go through Qt's event queue
// and are dispatched by the running loop, modal loops included; a post to a window
// that has gone is dropped. Top-level windows are published in the user's runtime
// folder so that FindWindow and PostMessage reach them from other processes.
#pragma once
#include <functional>
#include <string>

#include "WinTypes.h"

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

using TWindowProc = std::function<LRESULT(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)>;

// Makes a handle. TopLevel windows are listed for FindWindow (class and caption).
HWND CreateWindowHandle(const std::string& ClassName, const std::string& Caption, bool TopLevel, TWindowProc Proc);
// Frees a handle; its pending posted messages are dropped.
void DestroyWindowHandle(HWND Wnd);
BOOL IsWindow(HWND Wnd);
BOOL SetWindowText(HWND Wnd, const char* Text);
int GetWindowText(HWND Wnd, char* Buffer, int Size);
int GetWindowTextLength(HWND Wnd);
int GetClassName(HWND Wnd, char* Buffer, int Size);
// The thread and process that own a window; own windows answer this process.
DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId);

BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Posts to the window procedure of the thread's message loop with no window (hwnd 0).
BOOL PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam);
// The same number in every process of the user for the same name (from 0xC000 up); 0 on failure.
UINT RegisterWindowMessage(const char* Name);
// A top-level window of this or another process of the user with that class and
// caption (either may be nullptr for any); 0 when none.
HWND FindWindow(const char* ClassName, const char* WindowName);

// Sees every posted message before it is dispatched; true means handled (not dispatched).
using TMessageHook = std::function<bool(MSG& Msg)>;
void SetMessageHook(TMessageHook Hook);

// Timers. With a window, WM_TIMER is posted to it (wParam the id); without one, a
// new id is returned and Proc is called. They fire in every loop, modal ones too.
using TIMERPROC = void (*)(HWND Wnd, UINT Msg, std::uintptr_t IdEvent, DWORD Time);
std::uintptr_t SetTimer(HWND Wnd, std::uintptr_t IdEvent, UINT Elapse, TIMERPROC Proc);
BOOL KillTimer(HWND Wnd, std::uintptr_t IdEvent);

// Runs the posted messages and events that are waiting (the loop's one step).
void PumpMessages();

// The end of the session. SIGTERM cannot be refused: SessionEnding() becomes true,
// every modal loop returns as cancelled and none opens until the stack is back in
// the main loop, then the handler runs (it sends WM_ENDSESSION to the forms and
// ends the program). A session manager's request asks first (WM_QUERYENDSESSION).
bool SessionEnding();
void SetSessionEndHandler(std::function<void()> Handler);
void SetSessionQueryHandler(std::function<bool()> Handler);  // false refuses
// Installs the SIGTERM and SIGINT handling; called once by the application object.
void InstallSessionSignals();
// Tests: behave as if SIGTERM had arrived.
void SimulateSessionEndForTest();

// Keyboard and pointer state.
short GetKeyState(int VirtKey);
short GetAsyncKeyState(int VirtKey);
BOOL GetCursorPos(POINT* Point);
BOOL SetCursorPos(int X, int Y);
void MessageBeep(UINT Type);
// Beeps since the start of the process (tests count them).
int MessageBeepCountForTest();

// The platform's own message box (MB_ flags, ID results). Every box goes to the
// trace; while the session ends it returns IDCANCEL at once (IDNO/IDOK where the
// box has no Cancel button). Tests answer boxes through the responder.
int MessageBox(HWND Owner, const char* Text, const char* Caption, UINT Type);
using TMessageBoxResponder = std::function<int(const std::string& Text, const std::string& Caption, UINT Type)>;
void SetMessageBoxResponderForTest(TMessageBoxResponder Responder);

// Called inside a catch block whenever an exception reaches a place where Qt
// called the stand-in (event, timer, socket); platform/vcl routes it to
// Application->HandleException. Without a handler the exception is logged.
void SetDispatchExceptionHandler(std::function<void()> Handler);

// Resources by name (files in resources/, compiled into the program).
HCURSOR LoadCursor(HINSTANCE Instance, const char* Name);
HICON LoadIcon(HINSTANCE Instance, const char* Name);
BOOL DestroyIcon(HICON Icon);
BOOL DestroyCursor(HCURSOR Cursor);
