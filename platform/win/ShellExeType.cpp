// What kind of program a file is. A Windows program's header tells it, as
// SHGFI_EXETYPE reports it: a plain MZ header is an MS-DOS program (high word
// 0), a PE console program has "PE" with high word 0, a PE program with windows
// and a 16-bit NE program carry the Windows version they were made for.
// Nothing here needs more than the C library: REGEDIT.EXE lays out the prefix
// with it and loads no window system.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Prefix.h"
#include "ShellAPI.h"
#include "WinTypes.h"
#include "private/Paths.h"
#include "private/ShellFileOp.h"

namespace fileop {

bool FileHead(const std::string& LinuxPath, char (&Head)[4], ssize_t& Got) {
  int fd = open(LinuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  Got = read(fd, Head, sizeof Head);
  close(fd);
  return Got >= 0;
}

bool IsRegular(const std::string& LinuxPath) {
  struct stat st;
  return winpaths::StatOf(LinuxPath, true, st) == 0 && S_ISREG(st.st_mode);
}

namespace {

bool ReadAt(int Fd, off_t At, void* Buffer, size_t Size) {
  return pread(Fd, Buffer, Size, At) == static_cast<ssize_t>(Size);
}

std::uint16_t U16(const unsigned char* P) { return static_cast<std::uint16_t>(P[0] | (P[1] << 8)); }
std::uint32_t U32(const unsigned char* P) { return U16(P) | (static_cast<std::uint32_t>(U16(P + 2)) << 16); }

}  // namespace

std::uintptr_t ExeTypeOfHeader(const std::string& LinuxPath) {
  int fd = open(LinuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char mz[64];
  std::uintptr_t r = 0;
  if (ReadAt(fd, 0, mz, sizeof mz) && mz[0] == 'M' && mz[1] == 'Z') {
    r = 0x5A4D;
    std::uint32_t at = U32(mz + 0x3C);
    unsigned char nt[0x60];
    // A new header is only looked for where the relocation table says so and
    // where it can lie inside the file.
    if (at >= 0x40 && at < (1u << 24) && ReadAt(fd, at, nt, sizeof nt)) {
      if (std::memcmp(nt, "PE\0\0", 4) == 0) {
        // The optional header follows the 20-byte file header.
        const unsigned char* opt = nt + 24;
        std::uint16_t major = U16(opt + 48), minor = U16(opt + 50);  // subsystem version
        std::uint16_t subsystem = U16(opt + 68);
        r = subsystem == 3 ? 0x4550 : MAKELONG(0x4550, (major << 8) | (minor & 0xFF));
      } else if (nt[0] == 'N' && nt[1] == 'E') {
        r = MAKELONG(0x454E, U16(nt + 0x3E));  // expected Windows version
      }
    }
  }
  close(fd);
  return r;
}

}  // namespace fileop

bool IsProgramFile(const std::string& LinuxPath) {
  using namespace fileop;
  if (!IsRegular(LinuxPath) || access(LinuxPath.c_str(), X_OK) != 0) return false;
  char head[4] = {};
  ssize_t got = 0;
  if (!FileHead(LinuxPath, head, got)) return false;
  if (got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return true;
  return got >= 2 && head[0] == '#' && head[1] == '!';
}

// ---- The files of the Windows folder.

namespace {

// A link to one of the stand-in's programs. A file of the user's own is kept;
// a link to elsewhere (a rebuilt tree) is replaced in one step.
void LinkProgram(const std::string& Target, const std::string& Link) {
  if (!IsProgramFile(Target)) return;
  struct stat st;
  if (lstat(Link.c_str(), &st) != 0) {
    if (symlink(Target.c_str(), Link.c_str()) != 0 && errno != EEXIST)
      std::fprintf(stderr, "lumorra: cannot link %s: %s\n", Link.c_str(), std::strerror(errno));
    return;
  }
  if (!S_ISLNK(st.st_mode)) return;
  char buf[4096];
  ssize_t n = readlink(Link.c_str(), buf, sizeof buf - 1);
  if (n >= 0 && std::string(buf, static_cast<size_t>(n)) == Target) return;
  std::string tmp = Link + ".new." + std::to_string(getpid());
  unlink(tmp.c_str());
  if (symlink(Target.c_str(), tmp.c_str()) == 0 && rename(tmp.c_str(), Link.c_str()) != 0) unlink(tmp.c_str());
}

// A folder's entry by its name in any case; Name itself when there is none.
std::string EntryOf(const std::string& Dir, const std::string& Name) {
  std::string found = Name;
  if (DIR* d = opendir(Dir.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, Name.c_str()) == 0) {
        found = e->d_name;
        break;
      }
    closedir(d);
  }
  return Dir + "/" + found;
}

}  // namespace

void LayOutShellFiles(const std::string& WindowsDir) {
  std::string programs = WindowsProgramsDir();
  if (programs.empty() || WindowsDir.empty()) return;
  LinkProgram(programs + "/COMMAND.EXE", WindowsDir + "/DOSPRMPT.PIF");
  // Quick View, where the options look for it.
  std::string viewers = EntryOf(EntryOf(WindowsDir, "SYSTEM"), "Viewers");
  if (mkdir(viewers.c_str(), 0755) != 0 && errno != EEXIST) return;
  LinkProgram(programs + "/QUIKVIEW.EXE", EntryOf(viewers, "QuikView.exe"));
}
