// The thread's last error and the user's name: what the registry and the paths
// need of the system, with nothing of the window system (REGEDIT.EXE links
// them alone).
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "WinBase.h"

namespace {
thread_local DWORD tLastError = 0;
}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD Code) { tLastError = Code; }

BOOL GetUserName(char* Buffer, DWORD* Size) {
  if (!Size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(bufSize > 0 ? static_cast<size_t>(bufSize) : 16384, '\0');
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  if (name.empty())
    if (const char* u = std::getenv("USER")) name = u;
  if (name.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!Buffer || name.size() + 1 > *Size) {
    *Size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(Buffer, name.c_str(), name.size() + 1);
  *Size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}
