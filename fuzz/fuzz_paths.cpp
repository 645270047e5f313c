// libFuzzer target for the translation of names between Linux and Windows:
// any bytes as a Linux name and path, and as a Windows name. A Linux name
// must come back exactly, and its Windows name hold nothing Windows forbids.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Prefix.h"
#include "WinBase.h"
#include "private/Paths.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

bool ValidUtf8(const std::string& S) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(S.data());
  size_t n = S.size();
  for (size_t i = 0; i < n;) {
    unsigned c = p[i];
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (!len || i + len > n) return false;
    unsigned code = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool Forbidden(unsigned char C) { return (C >= 1 && C < 0x20) || std::strchr("\\/:*?\"<>|", C); }

// A folder no drive but Z: holds, and that never exists.
const std::string kOutside = "/nonexistent-lumorra-fuzz";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Never the user's own prefix (the script gives one of its own).
  static std::string prefix = "LUMORRA_PREFIX=/tmp/lumorra-fuzz-paths-" + std::to_string(getpid());
  if (!std::getenv("LUMORRA_PREFIX")) putenv(prefix.data());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string in(reinterpret_cast<const char*>(Data), Size);

  // The bytes as a Windows name: what it names maps to one Windows name for good.
  std::string linuxOfWin = winpaths::WinNameToLinux(in);
  Check(winpaths::WinNameToLinux(winpaths::LinuxNameToWin(linuxOfWin)) == linuxOfWin);
  std::string shown = ShownName(in);
  if (ValidUtf8(in)) Check(ValidUtf8(shown));

  // Each element of the bytes (split at '/' and NUL) as a Linux name.
  std::string path = kOutside, winPath = "Z:" + kOutside;
  for (char& c : winPath)
    if (c == '/') c = '\\';
  size_t i = 0;
  while (i <= in.size()) {
    size_t e = in.find_first_of(std::string("/\0", 2), i);
    if (e == std::string::npos) e = in.size();
    std::string name = in.substr(i, e - i);
    i = e + 1;
    std::string win = winpaths::LinuxNameToWin(name);
    Check(winpaths::WinNameToLinux(win) == name);
    Check(ValidUtf8(win));
    for (unsigned char c : win) Check(!Forbidden(c));
    Check(ValidUtf8(ShownName(win)));
    // A rename that leaves the shown name as it was keeps the name; any typed text maps to a name.
    Check(NameFromShown(win, ShownName(win)) == win);
    Check(ValidUtf8(in) ? ValidUtf8(NameFromShown(win, in)) : true);
    if (name.empty() || name == "." || name == "..") continue;
    path += "/" + name;
    winPath += "\\" + win;
  }
  // The whole path both ways, through the drive map and the walk.
  if (path.size() < 3000) {
    std::string win = LinuxToWin(path);
    Check(win == winPath);
    Check(WinToLinux(win) == path);
  }
  return 0;
}
