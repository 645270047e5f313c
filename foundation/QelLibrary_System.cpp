// System tests, INI values, #0-lists and the number helpers.
#include <algorithm>
#include <climits>
#include <cstring>

#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinGdi.h"

bool IsWindowsNT() {
  static bool known = false;
  static bool nt = false;
  if (!known) {
    OSVERSIONINFO v;
    // GetVersionEx fails unless the record's size is set first. A failure is remembered as "not
    // NT".
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    nt = GetVersionEx(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
    known = true;
  }
  return nt;
}

bool IsNetworkPresent() {
  static bool known = false;
  static bool present = false;
  if (!known) {
    // On NT the network folder of the shell must exist and have a name; elsewhere the low bit of
    // SM_NETWORK tells. The answer is kept, so a network added while the program runs is not
    // noticed.
    if (IsWindowsNT()) {
      TPIDLHolder network;
      std::string name;
      if (GetSpecialFolderIDList(network.PIDL, CSIDL_NETWORK)) DisplayNameOf(network.PIDL, name);
      present = !name.empty();
    } else {
      present = (GetSystemMetrics(SM_NETWORK) & 1) != 0;
    }
    known = true;
  }
  return present;
}

int GetColourDepth() {
  HDC dc = GetDC(0);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  // A screen DC has to be given back after use.
  ReleaseDC(0, dc);
  return bits;
}

void ReadIniString(const std::string& FileName, const std::string& Section, const std::string& Key,
                   const std::string& Default, std::string& Value) {
  DWORD n = GetPrivateProfileString(Section.c_str(), Key.c_str(), Default.c_str(), LibPathBuffer, LibPathBufferSize,
                                    FileName.c_str());
  // A value longer than MAX_PATH gives an empty text, not a cut one. Default stands in only for a
  // missing key: a key with nothing after it stays empty.
  Value = n >= 1 && n <= static_cast<DWORD>(MAX_PATH) ? std::string(LibPathBuffer, n) : std::string();
}

void GetScreenSaverPath(std::string& Path) {
  std::string sys, saver;
  SystemDir(sys);
  // A file name without a folder is looked for in the Windows directory. The default is a short
  // name, which is why the result goes through GetLongPath.
  ReadIniString("System.ini", "boot", "ScrnSave.exe", sys + "\\Blanks~1.Scr", saver);
  // A saver that is named but gone is no saver: it is asked for at every
  // start, where a box about it would come each time.
  Path.clear();
  if (!saver.empty() && FileOrFolderExists(saver)) GetLongPath(saver, Path);
}

// Steps through a list of zero-ended strings that closes with an empty one. The caller must stop
// at that empty string, since the call moves P past its zero as well.
const char* NextStr(const char*& P) {
  const char* r = P;
  P += std::strlen(P) + 1;
  return r;
}

char* NextStr(char*& P) {
  char* r = P;
  P += std::strlen(P) + 1;
  return r;
}

int CountStrs(const std::string& S) {
  int n = 0;
  size_t i = 0;
  while (i < S.size() && S[i] != '\0') {
    ++n;
    size_t end = S.find('\0', i);
    // A last string without its zero still counts: "a", zero, "b" gives 2, just as when further
    // zeros follow.
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return n;
}

int Max(int A, int B) { return A > B ? A : B; }
int Min(int A, int B) { return A < B ? A : B; }

int Limit(int Value, int Bound1, int Bound2) {
  // The bounds may come in either order. Where one is computed, the caller must make sure they
  // have not crossed, or they are silently swapped.
  int lo = Min(Bound1, Bound2), hi = Max(Bound1, Bound2);
  return Value < lo ? lo : Value > hi ? hi : Value;
}

int RoundUpTo(int Value, int Step) {
  // No step, no rounding (rather than a division by zero).
  if (Step <= 0) return Value;
  // 17 in steps of 5 gives 15 + 5 = 20. Division cuts towards zero, so -7 gives -5 with nothing
  // added. The wider type holds a sum past INT_MAX, which is then cut to INT_MAX.
  long long r = static_cast<long long>(Value / Step) * Step + (Value % Step >= 1 ? Step : 0);
  return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

void TwoDigitStr(int N, std::string& S) { S = N >= 0 && N <= 9 ? "0" + IntToStr(N) : IntToStr(N); }

int TwoDigitNumber(const std::string& Name) {
  // Nine digits at most fit an int, so stoi cannot overflow.
  if (Name.empty() || Name.size() > 9 ||
      !std::all_of(Name.begin(), Name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  int n = std::stoi(Name);
  std::string canonical;
  TwoDigitStr(n, canonical);
  // Only the form TwoDigitStr writes is accepted: "07" gives 7 and "123" gives 123, while "7" and
  // "007" give -1.
  return canonical == Name ? n : -1;
}

int HexToInt(const std::string& S) {
  try {
    // The "$" makes StrToInt read hexadecimal, so "1F" gives 31. Text that is no number gives 0,
    // just as "0" does.
    return StrToInt("$" + S);
  } catch (EConvertError&) {
    return 0;
  }
}
