// Lists of dropped and copied files as file managers write them.
#include "private/DropLists.h"

#include <strings.h>
#include <unistd.h>

#include <climits>

namespace droplists {

namespace {

// Plain ASCII ranges, so the locale has no say and bytes from 0x80 up are escaped one by one.
bool Unreserved(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_' || C == '~';
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

std::string ThisHost() {
  char buf[HOST_NAME_MAX + 1] = {};
  // The last byte of the zeroed buffer is never offered, so even a cut name stays terminated. On
  // failure the empty result matches no host, since PathOfUri compares only non-empty ones.
  return gethostname(buf, sizeof buf - 1) == 0 ? std::string(buf) : std::string();
}

// The lines of a list, without their ends and the blanks around them (a
// blank is never part of a URI; an encoded one is).
std::vector<std::string> Lines(const std::string& Bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  // With <= an empty text still gives one empty line, and "a\n" gives "a" and then "".
  while (at <= Bytes.size()) {
    size_t end = Bytes.find('\n', at);
    if (end == std::string::npos) end = Bytes.size();
    size_t b = at, e = end;
    while (b < e && (Bytes[b] == ' ' || Bytes[b] == '\t' || Bytes[b] == '\r')) ++b;
    while (e > b && (Bytes[e - 1] == ' ' || Bytes[e - 1] == '\t' || Bytes[e - 1] == '\r')) --e;
    out.push_back(Bytes.substr(b, e - b));
    at = end + 1;
  }
  return out;
}

// Entries that PathOfUri refuses are dropped, so the result can be shorter than the list.
std::vector<std::string> Paths(const std::vector<std::string>& Lines, size_t From) {
  std::vector<std::string> out;
  for (size_t i = From; i < Lines.size(); ++i) {
    if (Lines[i].empty() || Lines[i][0] == '#') continue;
    std::string p = PathOfUri(Lines[i]);
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

}  // namespace

std::string FileUri(const std::string& Path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r = "file://";
  // The byte must be unsigned: a negative char would shift to a negative index into kHex. The
  // UTF-8 bytes C3 A9 become "%C3%A9".
  for (unsigned char c : Path) {
    if (Unreserved(c) || c == '/') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

std::string PathOfUri(const std::string& Uri) {
  if (Uri.size() < 5 || strncasecmp(Uri.c_str(), "file:", 5) != 0) return "";
  std::string rest = Uri.substr(5);
  // A query or a fragment is no part of a file's name.
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) {
    // A query refuses the whole URI, while a fragment is only cut off: "/a#b" becomes "/a". An
    // encoded "%3F" or "%23" stays in the name.
    if (rest[cut] == '?') return "";
    rest.resize(cut);
  }
  if (rest.rfind("//", 0) == 0) {
    size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return "";
    std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0 && strcasecmp(host.c_str(), ThisHost().c_str()) != 0)
      return "";
    rest = rest.substr(slash);
  }
  // No name holds a NUL, written or encoded.
  if (rest.empty() || rest[0] != '/' || rest.find('\0') != std::string::npos) return "";
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c != '%') {
      path += c;
      continue;
    }
    // The low digit is read only when the high one was valid, which also keeps the index inside
    // the string. "%41" gives 4 * 16 + 1 = 65, an "A"; a cut "%4" at the end refuses the URI.
    int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1, lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0) return "";
    char byte = static_cast<char>(hi * 16 + lo);
    // An encoded separator would make two names of one.
    if (byte == '\0' || byte == '/') return "";
    path += byte;
    i += 2;
  }
  return path;
}

std::vector<std::string> ReadUriList(const std::string& Bytes) { return Paths(Lines(Bytes), 0); }

std::string WriteUriList(const std::vector<std::string>& Paths) {
  std::string r;
  for (const std::string& p : Paths) r += FileUri(p) + "\r\n";
  return r;
}

// On false neither Out nor Cut is touched. A verb without usable paths still returns true, with
// Out empty.
bool ReadGnomeCopied(const std::string& Bytes, std::vector<std::string>& Out, bool& Cut) {
  std::vector<std::string> lines = Lines(Bytes);
  if (lines.empty() || (lines[0] != "copy" && lines[0] != "cut")) return false;
  Cut = lines[0] == "cut";
  Out = Paths(lines, 1);
  return true;
}

std::string WriteGnomeCopied(const std::vector<std::string>& Paths, bool Cut) {
  std::string r = Cut ? "cut" : "copy";
  // The line break goes before each URI, so the text ends without one.
  for (const std::string& p : Paths) r += "\n" + FileUri(p);
  return r;
}

}  // namespace droplists
