// System information of the stand-in: errors, the user, the version, metrics,
// time, process and thread ids, COM's start on a thread.
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "ShellAPI.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "private/Paths.h"

namespace {
thread_local int tComCount = 0;
std::atomic<DWORD> gPlatformForTest{0};
std::atomic<int> gNetworkForTest{-1};

bool MachineHasNetwork() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    unsigned f = a->ifa_flags;
    up = (f & IFF_UP) && (f & IFF_RUNNING) && !(f & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up;
}

QScreen* PrimaryScreen() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::primaryScreen();
}
}  // namespace

BOOL GetVersionEx(OSVERSIONINFO* Info) {
  if (!Info || Info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD platform = gPlatformForTest.load();
  if (platform == 0) platform = VER_PLATFORM_WIN32_WINDOWS;
  Info->dwMajorVersion = 4;
  Info->dwMinorVersion = 0;
  Info->dwPlatformId = platform;
  Info->dwBuildNumber = platform == VER_PLATFORM_WIN32_NT ? 1381 : MAKELONG(950, 0x0400);
  std::memset(Info->szCSDVersion, 0, sizeof Info->szCSDVersion);
  return TRUE;
}

void SetVersionPlatformForTest(DWORD PlatformId) { gPlatformForTest = PlatformId; }

int GetSystemMetrics(int Index) {
  switch (Index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      QScreen* s = PrimaryScreen();
      if (!s) return 0;
      return Index == SM_CXSCREEN ? s->geometry().width() : s->geometry().height();
    }
    // The frames platform/vcl draws round our windows, Windows 95's sizes.
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CYMENU: return 19;
    case SM_NETWORK: {
      int forced = gNetworkForTest.load();
      bool present = forced >= 0 ? forced != 0 : MachineHasNetwork();
      return present ? 1 : 0;
    }
    default: return 0;
  }
}

void SetNetworkPresentForTest(int Present) { gNetworkForTest = Present; }

DWORD GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  unsigned long long ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ULL + ts.tv_nsec / 1000000;
  return static_cast<DWORD>(ms);
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void Sleep(DWORD Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

HRESULT CoInitialize(void*) {
  if (tComCount++ != 0) return S_FALSE;
  // The shell's own file types (.LNK, .PIF, .EXE, .CPL) are there before anyone asks for their verbs.
  RegisterStandInFileTypes();
  return S_OK;
}

void CoUninitialize() {
  if (tComCount > 0) --tComCount;
}
