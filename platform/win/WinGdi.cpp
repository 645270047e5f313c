// The screen's device context and display modes. The depth of an X display is
// fixed when the server starts, so a change of mode is refused as Windows
// refuses one the driver cannot make.
#include "WinGdi.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <mutex>

#include "private/WinInternal.h"

namespace {

constexpr HDC DesktopDc = 0x5C5C;  // any nonzero value names the one context

// Zero means no forced depth. It is atomic because GetDeviceCaps reads it without taking
// gDisplayMutex.
std::atomic<int> gBitsForTest{0};
// Guards the variables declared below it; the functions that touch them take it first.
std::mutex gDisplayMutex;
// Until this turns true the two results below are ignored and a change, or its test, gives
// DISP_CHANGE_FAILED.
bool gHaveResults = false;
LONG gTestResult = DISP_CHANGE_FAILED;
LONG gApplyResult = DISP_CHANGE_FAILED;
int gApplied = 0;
DEVMODE gLastMode;

// Null without a GUI application, as under a plain QCoreApplication, so callers need a fallback.
QScreen* PrimaryScreen() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::primaryScreen();
}

}  // namespace

HDC GetDC(HWND Wnd) { return Wnd == 0 ? DesktopDc : 0; }

int ReleaseDC(HWND, HDC Dc) { return Dc == DesktopDc ? 1 : 0; }

int GetDeviceCaps(HDC Dc, int Index) {
  if (Dc != DesktopDc) return 0;
  QScreen* s = PrimaryScreen();
  switch (Index) {
    case BITSPIXEL:
      if (int forced = gBitsForTest.load()) return forced;
      return s ? s->depth() : 24;
    case HORZRES:
    case VERTRES: {
      // The override is asked before the screen, so a size can be had with no GUI application:
      // left 100 and right 900 give a HORZRES of 800.
      RECT screen, work;
      if (winpriv::DisplayOverride(screen, work))
        return Index == HORZRES ? screen.right - screen.left : screen.bottom - screen.top;
      if (!s) return 0;
      return Index == HORZRES ? s->geometry().width() : s->geometry().height();
    }
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

void SetScreenBitsPerPixelForTest(int Bits) { gBitsForTest = Bits; }

LONG ChangeDisplaySettings(DEVMODE* Mode, DWORD Flags) {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  // A test returns before the bookkeeping below, even when combined with other flags, so it never
  // counts as an applied change.
  if (Flags & CDS_TEST) return gHaveResults ? gTestResult : DISP_CHANGE_FAILED;
  LONG r = gHaveResults ? gApplyResult : DISP_CHANGE_FAILED;
  if (r == DISP_CHANGE_SUCCESSFUL || r == DISP_CHANGE_RESTART) {
    ++gApplied;
    // A copy is kept, so the caller's structure need not outlive the call.
    gLastMode = Mode ? *Mode : DEVMODE();
  }
  return r;
}

void SetDisplayChangeResultsForTest(LONG TestResult, LONG ApplyResult) {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  gHaveResults = true;
  gTestResult = TestResult;
  gApplyResult = ApplyResult;
}

int DisplayChangeCountForTest() {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  return gApplied;
}

DEVMODE LastDisplayChangeForTest() {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  return gLastMode;
}
