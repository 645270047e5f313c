// Display services of the stand-in: the screen's device context and display modes.
#pragma once
#include "WinTypes.h"

using HDC = std::uintptr_t;

constexpr int BITSPIXEL = 12;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Only the desktop's device context (GetDC(0)) is served here.
HDC GetDC(HWND Wnd);
int ReleaseDC(HWND Wnd, HDC Dc);
int GetDeviceCaps(HDC Dc, int Index);
// Tests: the bits per pixel the display reports (0 follows the screen).
void SetScreenBitsPerPixelForTest(int Bits);

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD CDS_UPDATEREGISTRY = 0x01;
constexpr DWORD CDS_TEST = 0x02;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;

struct DEVMODE {
  char dmDeviceName[32] = {};
  WORD dmSpecVersion = 0;
  WORD dmDriverVersion = 0;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  DWORD dmFields = 0;
  DWORD dmBitsPerPel = 0;
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmDisplayFlags = 0;
  DWORD dmDisplayFrequency = 0;
};

// An X server's depth is fixed: the change, and its test, fail unless a test
// has set the results the branches need.
LONG ChangeDisplaySettings(DEVMODE* Mode, DWORD Flags);
void SetDisplayChangeResultsForTest(LONG TestResult, LONG ApplyResult);
// The modes applied since the start (tests look at the last one).
int DisplayChangeCountForTest();
// The mode of the last applied change (an empty one for a return to the registry's).
DEVMODE LastDisplayChangeForTest();
