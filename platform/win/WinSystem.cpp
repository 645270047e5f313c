// System information of the stand-in: errors, the user, the version, memory,
// the environment, metrics, time, process and thread ids, COM's start on a thread.
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

#include "ShellAPI.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "private/Paths.h"
#include "private/WinInternal.h"

namespace {
thread_local int tComCount = 0;
std::atomic<DWORD> gPlatformForTest{0};
std::atomic<int> gNetworkForTest{-1};
int gIconMetricsForTest[2] = {0, 0};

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

std::mutex gMemInfoMutex;
std::string gMemInfoFile;

// The kernel's "6.12.38-1-amd64" as 612, and the release text.
DWORD KernelBuild(std::string& Release) {
  utsname u;
  if (uname(&u) != 0) return 0;
  Release = u.release;
  unsigned major = 0, minor = 0;
  if (std::sscanf(u.release, "%u.%u", &major, &minor) < 1) return 0;
  return (major * 100 + minor) & 0xFFFF;
}

// A line "Name:   12345 kB" of a /proc file, in bytes; false when it is not there.
bool KiloBytes(const std::string& Text, const char* Name, unsigned long long& Bytes) {
  std::istringstream in(Text);
  std::string line;
  size_t n = std::strlen(Name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, Name) != 0 || line.size() <= n || line[n] != ':') continue;
    unsigned long long kb = 0;
    if (std::sscanf(line.c_str() + n + 1, "%llu", &kb) != 1) return false;
    Bytes = kb * 1024ULL;
    return true;
  }
  return false;
}

std::string ReadAll(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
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
  // The Windows version the rest of the stand-in answers to; the build is the
  // kernel's, the one version this machine really has.
  std::string release;
  DWORD build = KernelBuild(release);
  Info->dwBuildNumber = platform == VER_PLATFORM_WIN32_NT ? build : MAKELONG(build, 0x0400);
  std::memset(Info->szCSDVersion, 0, sizeof Info->szCSDVersion);
  std::strncpy(Info->szCSDVersion, release.c_str(), sizeof Info->szCSDVersion - 1);
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* Buffer) {
  if (!Buffer) return;
  std::string file;
  {
    std::lock_guard<std::mutex> lock(gMemInfoMutex);
    file = gMemInfoFile.empty() ? std::string("/proc/meminfo") : gMemInfoFile;
  }
  std::string text = ReadAll(file);
  unsigned long long total = 0, avail = 0, swapTotal = 0, swapFree = 0;
  KiloBytes(text, "MemTotal", total);
  if (!KiloBytes(text, "MemAvailable", avail)) {
    // Kernels before 3.14: free memory and what the caches would give back.
    unsigned long long free = 0, buffers = 0, cached = 0;
    KiloBytes(text, "MemFree", free);
    KiloBytes(text, "Buffers", buffers);
    KiloBytes(text, "Cached", cached);
    avail = free + buffers + cached;
  }
  KiloBytes(text, "SwapTotal", swapTotal);
  KiloBytes(text, "SwapFree", swapFree);
  if (avail > total) avail = total;
  if (swapFree > swapTotal) swapFree = swapTotal;
  *Buffer = MEMORYSTATUS();
  Buffer->dwMemoryLoad = total ? static_cast<DWORD>(100 - 100 * avail / total) : 0;
  Buffer->dwTotalPhys = total;
  Buffer->dwAvailPhys = avail;
  Buffer->dwTotalPageFile = swapTotal;
  Buffer->dwAvailPageFile = swapFree;
  // The user part of a 64-bit address space, less what this process maps.
  const unsigned long long space = 1ULL << 47;
  unsigned long long mapped = 0;
  KiloBytes(ReadAll("/proc/self/status"), "VmSize", mapped);
  Buffer->dwTotalVirtual = space;
  Buffer->dwAvailVirtual = mapped < space ? space - mapped : 0;
}

void SetMemInfoFileForTest(const std::string& Path) {
  std::lock_guard<std::mutex> lock(gMemInfoMutex);
  gMemInfoFile = Path;
}

char* GetEnvironmentStrings() {
  size_t size = 1;
  for (char** e = environ; e && *e; ++e) size += std::strlen(*e) + 1;
  char* block = static_cast<char*>(std::malloc(size + 1));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  char* p = block;
  for (char** e = environ; e && *e; ++e) {
    size_t n = std::strlen(*e);
    // A string without its "=" is no variable (a process may be handed one).
    if (n == 0 || !std::strchr(*e, '=')) continue;
    std::memcpy(p, *e, n + 1);
    p += n + 1;
  }
  // An empty block still ends with two #0s.
  *p++ = 0;
  *p = 0;
  return block;
}

BOOL FreeEnvironmentStrings(char* Block) {
  std::free(Block);
  return TRUE;
}

void SetVersionPlatformForTest(DWORD PlatformId) { gPlatformForTest = PlatformId; }

int GetSystemMetrics(int Index) {
  switch (Index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      RECT screen, work;
      if (winpriv::DisplayOverride(screen, work))
        return Index == SM_CXSCREEN ? screen.right - screen.left : screen.bottom - screen.top;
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
    // The sizes the stand-in makes every icon in, which the file menus and
    // buttons draw at.
    case SM_CXICON:
    case SM_CYICON: return gIconMetricsForTest[0] ? gIconMetricsForTest[0] : 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return gIconMetricsForTest[1] ? gIconMetricsForTest[1] : 16;
    case SM_NETWORK: {
      int forced = gNetworkForTest.load();
      bool present = forced >= 0 ? forced != 0 : MachineHasNetwork();
      return present ? 1 : 0;
    }
    default: return 0;
  }
}

void SetNetworkPresentForTest(int Present) { gNetworkForTest = Present; }

void SetIconMetricsForTest(int Large, int Small) {
  gIconMetricsForTest[0] = Large;
  gIconMetricsForTest[1] = Small;
}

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
