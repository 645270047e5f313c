// What kind of Windows program a file's header says it is, as SHGFI_EXETYPE
// reports it: a plain MZ header is an MS-DOS program (high word 0), a PE
// console program has "PE" with high word 0, a PE program with windows and a
// 16-bit NE program carry the Windows version they were made for.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "WinTypes.h"
#include "private/ShellFileOp.h"

namespace fileop {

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
