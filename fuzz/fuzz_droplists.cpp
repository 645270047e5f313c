// libFuzzer target for the lists of dropped and copied files (text/uri-list,
// x-special/gnome-copied-files): any bytes read as a list, and any bytes as
// names written into one; what is written reads back as the same files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "private/DropLists.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

bool Sane(const std::vector<std::string>& Paths) {
  for (const std::string& p : Paths)
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) return false;
  return true;
}

void RoundTrip(const std::vector<std::string>& Paths, bool Cut) {
  using namespace droplists;
  Check(ReadUriList(WriteUriList(Paths)) == Paths);
  std::vector<std::string> back;
  bool cut = !Cut;
  Check(ReadGnomeCopied(WriteGnomeCopied(Paths, Cut), back, cut) && back == Paths && cut == Cut);
  for (const std::string& p : Paths) Check(PathOfUri(FileUri(p)) == p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace droplists;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  // Another program's list: only absolute local paths come out, and they write
  // and read back alike.
  std::vector<std::string> read = ReadUriList(bytes);
  Check(Sane(read));
  RoundTrip(read, false);
  std::vector<std::string> copied;
  bool cut = false;
  if (ReadGnomeCopied(bytes, copied, cut)) {
    Check(Sane(copied));
    RoundTrip(copied, cut);
  }
  // The bytes as names, one after each NUL: any name goes out and comes back.
  std::vector<std::string> names;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    names.push_back("/" + bytes.substr(at, end - at));
    at = end + 1;
  }
  RoundTrip(names, Size > 0 && (Data[0] & 1));
  return 0;
}
