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
// The same, but what the user types and clicks waits for a later turn: for
// long work that keeps the screen painted and the timers running.
void PumpMessagesExceptInput();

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
// Tests: a session manager's request; true when no form refused.
bool SimulateSessionQueryForTest();

// The system clock being set reaches every top-level window as WM_TIMECHANGE.
// Tests: whether the stand-in watches the clock; the notice as if it had been set.
bool TimeChangeWatchedForTest();
void SimulateTimeChangeForTest();

// A change of the display (its size or its depth) reaches every
// top-level window as WM_DISPLAYCHANGE: wParam the bits per pixel, lParam
// MAKELPARAM(width, height). The handler is the one that notices changes.
void SetDisplayChangeHandler(std::function<void()> Handler);
// Tests: the display as if its screen were ScreenRect with that work area and
// depth (nullptr and 0: the real display's), then the change noticed.
void SetDisplayForTest(const RECT* ScreenRect, const RECT* WorkArea, int BitsPerPixel);

// Keyboard and pointer state.
short GetKeyState(int VirtKey);
short GetAsyncKeyState(int VirtKey);
// Keys other than the modifiers are known down from the application's key
// events; installed once per application (InitApplication does it).
void InstallKeyStateTracking();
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
// Whether a responder is set; the program's own boxes are then answered by it too.
bool MessageBoxResponderSetForTest();

// Called inside a catch block whenever an exception reaches a place where Qt
// called the stand-in (event, timer, socket); platform/vcl routes it to
// Application->HandleException. Without a handler the exception is logged.
void SetDispatchExceptionHandler(std::function<void()> Handler);

// Resources by name (files in resources/, compiled into the program).
HCURSOR LoadCursor(HINSTANCE Instance, const char* Name);
HICON LoadIcon(HINSTANCE Instance, const char* Name);
BOOL DestroyIcon(HICON Icon);
BOOL DestroyCursor(HCURSOR Cursor);

// ---- Additions of the stand-in (no Windows counterpart, or constants the system needs).

// The main message loop: runs until PostQuitMessage; returns at once when a quit
// was posted before it started (the quit is used up).
void RunMessageLoop();
void PostQuitMessage(int ExitCode);
bool MessageLoopRunning();

// Modal loops register while they run, so that the end of the session can end
// them (Cancel is called once; the loop then returns as cancelled).
std::uintptr_t EnterModalLoop(std::function<void()> Cancel);
void LeaveModalLoop(std::uintptr_t Id);
int ModalLoopDepth();

// Resource names may be numbers, as MAKEINTRESOURCE made them.
inline const char* MAKEINTRESOURCE(int Id) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Id)); }
inline bool IS_INTRESOURCE(const char* Name) { return reinterpret_cast<std::uintptr_t>(Name) < 0x10000; }
// The system's cursors (LoadCursor(0, IDC_ARROW)).
constexpr int IDC_ARROW_ID = 32512, IDC_IBEAM_ID = 32513, IDC_WAIT_ID = 32514, IDC_CROSS_ID = 32515,
              IDC_UPARROW_ID = 32516, IDC_SIZENWSE_ID = 32642, IDC_SIZENESW_ID = 32643, IDC_SIZEWE_ID = 32644,
              IDC_SIZENS_ID = 32645, IDC_SIZEALL_ID = 32646, IDC_NO_ID = 32648, IDC_HAND_ID = 32649,
              IDC_APPSTARTING_ID = 32650, IDC_HELP_ID = 32651;
#define IDC_ARROW MAKEINTRESOURCE(IDC_ARROW_ID)
#define IDC_IBEAM MAKEINTRESOURCE(IDC_IBEAM_ID)
#define IDC_WAIT MAKEINTRESOURCE(IDC_WAIT_ID)
#define IDC_CROSS MAKEINTRESOURCE(IDC_CROSS_ID)
#define IDC_UPARROW MAKEINTRESOURCE(IDC_UPARROW_ID)
#define IDC_SIZENWSE MAKEINTRESOURCE(IDC_SIZENWSE_ID)
#define IDC_SIZENESW MAKEINTRESOURCE(IDC_SIZENESW_ID)
#define IDC_SIZEWE MAKEINTRESOURCE(IDC_SIZEWE_ID)
#define IDC_SIZENS MAKEINTRESOURCE(IDC_SIZENS_ID)
#define IDC_SIZEALL MAKEINTRESOURCE(IDC_SIZEALL_ID)
#define IDC_NO MAKEINTRESOURCE(IDC_NO_ID)
#define IDC_HAND MAKEINTRESOURCE(IDC_HAND_ID)
#define IDC_APPSTARTING MAKEINTRESOURCE(IDC_APPSTARTING_ID)
#define IDC_HELP MAKEINTRESOURCE(IDC_HELP_ID)
constexpr int IDI_APPLICATION_ID = 32512;
#define IDI_APPLICATION MAKEINTRESOURCE(IDI_APPLICATION_ID)
constexpr int IDI_WINLOGO_ID = 32517;
#define IDI_WINLOGO MAKEINTRESOURCE(IDI_WINLOGO_ID)

// Virtual keys.
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
              VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
              VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
              VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
              VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
              VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD1 = 0x61, VK_NUMPAD2 = 0x62, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
              VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F5 = 0x74, VK_F10 = 0x79, VK_F12 = 0x7B,
              VK_F24 = 0x87, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
              VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;

// Mouse message key flags (wParam) and hit-test codes.
constexpr WPARAM MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10;
constexpr LRESULT HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
                  HTMENU = 5, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
                  HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17,
                  HTBORDER = 18, HTCLOSE = 20, HTHELP = 21, HTHSCROLL = 6, HTVSCROLL = 7;
inline LPARAM MAKELPARAM(int Lo, int Hi) {
  return static_cast<LPARAM>(static_cast<std::int32_t>(MAKELONG(static_cast<WORD>(Lo), static_cast<WORD>(Hi))));
}
inline int GET_X_LPARAM(LPARAM L) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(L))); }
inline int GET_Y_LPARAM(LPARAM L) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(L))); }

// Message box flags beyond WinTypes.h.
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_TYPEMASK = 0x0F, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00;
// The answer of a box that is not shown because the session ends: IDCANCEL where
// the box has a Cancel button, else its safest answer (IDOK, IDNO, IDABORT).
int MessageBoxEscapeAnswer(UINT Type);

// Input that the stand-in turns into messages (mouse, keys) passes the message
// hook first, as posted input does; true when the hook handled it.
bool RunMessageHook(MSG& Msg);

// Position messages (WM_WINDOWPOSCHANGING may change x, y, cx, cy).
struct WINDOWPOS {
  HWND hwnd = 0;
  HWND hwndInsertAfter = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
               SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// WM_GETMINMAXINFO: the sizes a window may be dragged to.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
