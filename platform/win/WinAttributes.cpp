// Windows attributes in the extended attribute user.DOSATTRIB. Two forms are
// read: the text form "0x22" and the binary form of file servers (a version
// word, then the attribute bits at offset 12); the text form is written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/xattr.h>

#include "private/DosAttributes.h"

namespace dosattr {

namespace {
constexpr const char* XattrName = "user.DOSATTRIB";

bool Parse(const unsigned char* V, size_t N, DWORD& Bits) {
  if (N >= 3 && V[0] == '0' && (V[1] == 'x' || V[1] == 'X')) {
    std::string text(reinterpret_cast<const char*>(V + 2), N - 2);
    text = text.substr(0, text.find('\0'));
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || (end && *end)) return false;
    Bits = static_cast<DWORD>(v);
    return true;
  }
  if (N >= 16 && V[0] == 0 && V[1] == 0) {
    unsigned version = V[2] | (V[3] << 8);
    if (version < 3 || version > 5) return false;
    Bits = static_cast<DWORD>(V[12] | (V[13] << 8) | (V[14] << 16) | (static_cast<DWORD>(V[15]) << 24));
    return true;
  }
  return false;
}
}  // namespace

bool Read(const std::string& Linux, DWORD& Bits) {
  unsigned char buf[256];
  ssize_t n = getxattr(Linux.c_str(), XattrName, buf, sizeof buf);
  if (n <= 0) return false;
  DWORD v = 0;
  if (!Parse(buf, static_cast<size_t>(n), v)) return false;
  Bits = v & StoredBits;
  return true;
}

bool Write(const std::string& Linux, DWORD Attributes) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(Attributes & StoredBits));
  return setxattr(Linux.c_str(), XattrName, text, static_cast<size_t>(n), 0) == 0;
}

DWORD Merge(const std::string& Linux, DWORD Attributes) {
  DWORD bits = 0;
  if (!Read(Linux, bits)) return Attributes;
  DWORD a = (Attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) | bits;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace dosattr
