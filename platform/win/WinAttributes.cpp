// Windows attributes in the extended attribute user.DOSATTRIB. Two forms are
// read: the text form "0x22" and the binary form of file servers (a version
// word, then the attribute bits at offset 12); the text form is written.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <unordered_map>

#include "private/DosAttributes.h"
#include "private/Paths.h"

namespace dosattr {

namespace {
constexpr const char* XattrName = "user.DOSATTRIB";

// Bits is set only when the result is true.
bool Parse(const unsigned char* V, size_t N, DWORD& Bits) {
  if (N >= 3 && V[0] == '0' && (V[1] == 'x' || V[1] == 'X')) {
    // The value carries no promise of a closing zero byte, so it is copied before strtoul reads
    // it, then cut at a zero if there is one.
    std::string text(reinterpret_cast<const char*>(V + 2), N - 2);
    text = text.substr(0, text.find('\0'));
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 16);
    // All the digits must be hexadecimal: "0x22" gives 0x22, while "0x2g" is refused.
    if (text.empty() || (end && *end)) return false;
    Bits = static_cast<DWORD>(v);
    return true;
  }
  if (N >= 16 && V[0] == 0 && V[1] == 0) {
    unsigned version = V[2] | (V[3] << 8);
    if (version < 3 || version > 5) return false;
    // Lowest byte first: 22 00 00 00 gives 0x22. The top byte is widened before its shift, which
    // could otherwise reach the sign bit of an int.
    Bits = static_cast<DWORD>(V[12] | (V[13] << 8) | (V[14] << 16) | (static_cast<DWORD>(V[15]) << 24));
    return true;
  }
  return false;
}
bool FromValue(const unsigned char* Buf, ssize_t N, DWORD& Bits) {
  DWORD v = 0;
  if (N <= 0 || !Parse(Buf, static_cast<size_t>(N), v)) return false;
  Bits = v & StoredBits;
  return true;
}

#if defined(__x86_64__) || defined(__aarch64__)
constexpr long GetXattrAt = 464;  // getxattrat, since Linux 6.13
// The argument block the kernel reads, with the buffer's address as a 64-bit number. Field order
// and widths must stay as they are.
struct XattrArgs {
  std::uint64_t Value;
  std::uint32_t Size;
  std::uint32_t Flags;
};
// Folders are read on more than one thread.
std::atomic<bool> gNoGetXattrAt{false};
#else
std::atomic<bool> gNoGetXattrAt{true};
#endif

}  // namespace

// Asks relative to the open folder where the kernel can, which spares resolving the whole path and
// bypasses the answers Read remembers. A negative DirFd goes straight to the path.
bool ReadAt(int DirFd, const std::string& Dir, const std::string& Name, DWORD& Bits) {
#if defined(__x86_64__) || defined(__aarch64__)
  if (!gNoGetXattrAt && DirFd >= 0) {
    unsigned char buf[256];
    XattrArgs args{reinterpret_cast<std::uint64_t>(buf), sizeof buf, 0};
    long n = syscall(GetXattrAt, DirFd, Name.c_str(), 0u, XattrName, &args, sizeof args);
    if (n >= 0) return FromValue(buf, n, Bits);
    // Other errors, such as a missing attribute, are the final answer. Only these two suggest that
    // the call itself is not available.
    if (errno != ENOSYS && errno != EINVAL) return false;
    gNoGetXattrAt = true;  // an older kernel: whole paths from now on
  }
#else
  (void)DirFd;
  (void)Name;
#endif
  return Read(Dir + "/" + Name, Bits);
}

DWORD MergeAt(int DirFd, const std::string& Dir, const std::string& Name, DWORD Attributes, bool* Unsupported) {
  DWORD bits = 0;
  // Read may fail from a remembered answer without touching errno, and an old ENOTSUP would then
  // be mistaken for this file's.
  errno = 0;
  if (!ReadAt(DirFd, Dir, Name, bits)) {
    if (Unsupported && (errno == ENOTSUP || errno == EOPNOTSUPP)) *Unsupported = true;
    return Attributes;
  }
  // Stored bits decide about the archive flag: an incoming archive flag goes unless it is stored
  // too. If nothing remains, FILE_ATTRIBUTE_NORMAL stands in, as that flag is valid only alone.
  DWORD a = (Attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) | bits;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

namespace {

bool ReadFromDisk(const std::string& Linux, DWORD& Bits) {
  unsigned char buf[256];
  ssize_t n = getxattr(Linux.c_str(), XattrName, buf, sizeof buf);
  if (n <= 0) return false;
  DWORD v = 0;
  if (!Parse(buf, static_cast<size_t>(n), v)) return false;
  Bits = v & StoredBits;
  return true;
}

// What the open TFileFactsScope learnt of each path's stored bits.
struct KnownBits {
  std::uint64_t Serial = 0;
  // The bool tells whether the read succeeded; failures are remembered too, so a file without the
  // attribute is asked once per scope.
  std::unordered_map<std::string, std::pair<bool, DWORD>> Paths;
};
// One per thread, so no lock is needed.
thread_local KnownBits tKnown;

}  // namespace

bool Read(const std::string& Linux, DWORD& Bits) {
  if (!winpaths::FactsOpen()) return ReadFromDisk(Linux, Bits);
  // A different serial means another scope has been opened, and what the earlier one learnt may be
  // out of date.
  if (tKnown.Serial != winpaths::FactsSerial()) {
    tKnown.Paths.clear();
    tKnown.Serial = winpaths::FactsSerial();
  }
  auto it = tKnown.Paths.find(Linux);
  if (it == tKnown.Paths.end()) {
    DWORD bits = 0;
    bool ok = ReadFromDisk(Linux, bits);
    it = tKnown.Paths.emplace(Linux, std::make_pair(ok, bits)).first;
  }
  if (it->second.first) Bits = it->second.second;
  return it->second.first;
}

bool Write(const std::string& Linux, DWORD Attributes) {
  winpaths::FactsChange change;
  char text[16];
  int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(Attributes & StoredBits));
  // Flags of 0 create or replace the attribute. No bits are written as "0x0", which Merge treats
  // differently from a missing attribute: it still drops the archive flag.
  return setxattr(Linux.c_str(), XattrName, text, static_cast<size_t>(n), 0) == 0;
}

DWORD Merge(const std::string& Linux, DWORD Attributes) {
  DWORD bits = 0;
  if (!Read(Linux, bits)) return Attributes;
  DWORD a = (Attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) | bits;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace dosattr
