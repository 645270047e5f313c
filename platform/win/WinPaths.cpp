// Windows paths over the Linux file system: drive letters and shares through
// the prefix's dosdevices/, names looked up without regard to case, 8.3 aliases.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <strings.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

#include "Prefix.h"
#include "WinBase.h"
#include "WinFileFacts.h"
#include "private/Paths.h"
#include "private/TextCase.h"

namespace {

// What a TFileFactsScope learnt on this thread.
struct FileFacts {
  struct Status {
    int Err;
    struct stat St;
  };
  int Depth = 0;
  int Changing = 0;  // FactsChange held
  std::uint64_t Serial = 1;
  std::unordered_map<std::string, Status> Stat, LStat;
  std::unordered_map<std::string, std::vector<std::string>> Listings;
  std::unordered_map<std::string, winpaths::Walk> Walks;  // by full Windows path
};
thread_local FileFacts tFacts;

}  // namespace

TFileFactsScope::TFileFactsScope() { ++tFacts.Depth; }

TFileFactsScope::~TFileFactsScope() {
  if (--tFacts.Depth == 0) winpaths::ForgetFacts();
}

namespace winpaths {

bool FactsOpen() { return tFacts.Depth > 0 && tFacts.Changing == 0; }

std::uint64_t FactsSerial() { return tFacts.Serial; }

void ForgetFacts() {
  tFacts.Stat.clear();
  tFacts.LStat.clear();
  tFacts.Listings.clear();
  tFacts.Walks.clear();
  ++tFacts.Serial;
}

FactsChange::FactsChange() {
  ++tFacts.Changing;
  ForgetFacts();
}

FactsChange::~FactsChange() {
  --tFacts.Changing;
  ForgetFacts();
}

int StatOf(const std::string& Path, bool Follow, struct stat& Out) {
  auto ask = [&](struct stat& St) {
    return (Follow ? stat(Path.c_str(), &St) : lstat(Path.c_str(), &St)) == 0 ? 0 : errno;
  };
  if (!FactsOpen()) return ask(Out);
  auto& known = Follow ? tFacts.Stat : tFacts.LStat;
  auto it = known.find(Path);
  if (it == known.end()) {
    FileFacts::Status s{};
    s.Err = ask(s.St);
    it = known.emplace(Path, s).first;
  }
  Out = it->second.St;
  errno = it->second.Err;
  return it->second.Err;
}

bool SameName(const std::string& A, const std::string& B) {
  if (A.size() == B.size() && strcasecmp(A.c_str(), B.c_str()) == 0) return true;
  bool ascii = std::all_of(A.begin(), A.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
               std::all_of(B.begin(), B.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return false;
  return textcase::EqualNoCaseUtf8(A, B);
}

std::string JoinLinux(const std::string& Dir, const std::string& Name) {
  if (Dir.empty() || Dir.back() == '/') return Dir + Name;
  return Dir + "/" + Name;
}

DWORD ErrnoToWin(int Err) {
  switch (Err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Windows forbids some characters in a name that a Linux name may hold, and a
// Linux name need not be UTF-8. Each such byte is carried in the Windows name
// as U+F000 plus its value (Unicode's private use area, as Cygwin maps them):
// `\ : * ? " < > |` and 1-31 as U+F001-U+F07C, bytes that are no UTF-8 as
// U+F080-U+F0FF. A Linux name's own character U+F000 + such a byte is carried
// byte by byte, so that every Linux name has one Windows name and maps back to
// itself exactly. '/', NUL and '.' are never carried: no Windows name maps to
// a name holding a separator, or to "." or "..".
namespace {

bool Carried(unsigned B) {
  return (B >= 1 && B < 0x20) || B >= 0x80 || (B != 0 && std::strchr("\\:*?\"<>|", static_cast<int>(B)));
}

// The length of the UTF-8 sequence at P (at most N bytes) and its code; 0 when
// it is none (overlong forms, surrogates and codes above U+10FFFF included).
size_t Utf8At(const unsigned char* P, size_t N, unsigned& Code) {
  unsigned c = P[0];
  if (c < 0x80) {
    Code = c;
    return 1;
  }
  size_t len;
  unsigned min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, Code = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, Code = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, Code = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (N < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((P[i] & 0xC0) != 0x80) return 0;
    Code = (Code << 6) | (P[i] & 0x3F);
  }
  if (Code < min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return len;
}

// A code from U+0800 to U+FFFF in UTF-8.
void PutCode(std::string& Out, unsigned Code) {
  Out += static_cast<char>(0xE0 | (Code >> 12));
  Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
  Out += static_cast<char>(0x80 | (Code & 0x3F));
}

void PutCarried(std::string& Out, unsigned B) { PutCode(Out, 0xF000 + B); }

// The byte a carried character at P stands for; -1 when P holds none.
int CarriedAt(const unsigned char* P, size_t N) {
  if (N < 3 || P[0] != 0xEF || (P[1] & 0xFC) != 0x80 || (P[2] & 0xC0) != 0x80) return -1;
  unsigned b = ((P[1] & 0x03u) << 6) | (P[2] & 0x3Fu);
  return Carried(b) ? static_cast<int>(b) : -1;
}

}  // namespace

std::string LinuxNameToWin(const std::string& Name) {
  // Plain ASCII without a character Windows forbids is its own Windows name.
  bool plain = true;
  for (unsigned char c : Name)
    if (c < 0x20 || c >= 0x80 || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|') {
      plain = false;
      break;
    }
  if (plain) return Name;
  std::string out;
  out.reserve(Name.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Name.data());
  size_t n = Name.size();
  for (size_t i = 0; i < n;) {
    unsigned code = 0;
    size_t len = Utf8At(p + i, n - i, code);
    if (len == 0 || (len == 1 && Carried(code)) || CarriedAt(p + i, n - i) >= 0) {
      // the byte itself, or each byte of a character that would read back as a carried one
      size_t k = len == 0 ? 1 : len;
      for (size_t j = 0; j < k; ++j) PutCarried(out, p[i + j]);
      i += k;
      continue;
    }
    out.append(Name, i, len);
    i += len;
  }
  return out;
}

std::string WinNameToLinux(const std::string& Name) {
  std::string out;
  out.reserve(Name.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Name.data());
  size_t n = Name.size();
  for (size_t i = 0; i < n;) {
    int b = CarriedAt(p + i, n - i);
    if (b >= 0) {
      out += static_cast<char>(b);
      i += 3;
    } else {
      out += Name[i++];
    }
  }
  return out;
}

DWORD ToBuffer(const std::string& Text, char* Buffer, DWORD Size) {
  if (!Buffer || Text.size() + 1 > Size) return static_cast<DWORD>(Text.size() + 1);
  std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
  return static_cast<DWORD>(Text.size());
}

}  // namespace winpaths

namespace {

// One character of a Windows name as the user reads it: Win, its spelling in
// the name; Shown, what ShownName makes of it.
struct ShownUnit {
  std::string Win, Shown;
};

std::vector<ShownUnit> ShownUnits(const std::string& WinText) {
  using namespace winpaths;
  std::vector<ShownUnit> out;
  std::string bytes, spelt;  // carried bytes of 0x80 and above, read as UTF-8 together
  auto flush = [&] {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
      unsigned code = 0;
      size_t len = Utf8At(p + i, bytes.size() - i, code);
      if (len) {
        out.push_back({spelt.substr(i * 3, len * 3), bytes.substr(i, len)});
        i += len;
      } else {
        out.push_back({spelt.substr(i * 3, 3), "\xEF\xBF\xBD"});
        ++i;
      }
    }
    bytes.clear();
    spelt.clear();
  };
  const unsigned char* p = reinterpret_cast<const unsigned char*>(WinText.data());
  for (size_t i = 0; i < WinText.size();) {
    int b = CarriedAt(p + i, WinText.size() - i);
    if (b >= 0x80) {
      bytes += static_cast<char>(b);
      spelt.append(WinText, i, 3);
      i += 3;
      continue;
    }
    flush();
    if (b < 0) {
      unsigned code = 0;
      size_t len = Utf8At(p + i, WinText.size() - i, code);
      if (len == 0) len = 1;
      out.push_back({WinText.substr(i, len), WinText.substr(i, len)});
      i += len;
      continue;
    }
    ShownUnit u{WinText.substr(i, 3), ""};
    if (b < 0x20) {
      PutCode(u.Shown, 0x2400 + static_cast<unsigned>(b));
    } else {
      u.Shown = static_cast<char>(b);
    }
    out.push_back(u);
    i += 3;
  }
  flush();
  return out;
}

}  // namespace

std::string ShownName(const std::string& WinText) {
  // Every carried character begins with this byte: a text without it is shown as it is.
  if (WinText.find('\xEF') == std::string::npos) return WinText;
  std::string out;
  for (const ShownUnit& u : ShownUnits(WinText)) out += u.Shown;
  return out;
}

// What the user left as it was shown keeps its spelling, control characters
// and bytes that are no UTF-8 included; what was typed is a Linux name's text.
std::string NameFromShown(const std::string& WinName, const std::string& Shown) {
  const std::vector<ShownUnit> units = ShownUnits(WinName);
  size_t head = 0, headLen = 0;
  while (head < units.size() && Shown.compare(headLen, units[head].Shown.size(), units[head].Shown) == 0) {
    headLen += units[head].Shown.size();
    ++head;
  }
  size_t tail = 0, tailLen = 0;
  while (head + tail < units.size()) {
    const std::string& s = units[units.size() - 1 - tail].Shown;
    if (headLen + tailLen + s.size() > Shown.size() ||
        Shown.compare(Shown.size() - tailLen - s.size(), s.size(), s) != 0)
      break;
    tailLen += s.size();
    ++tail;
  }
  std::string out;
  for (size_t i = 0; i < head; ++i) out += units[i].Win;
  out += winpaths::LinuxNameToWin(Shown.substr(headLen, Shown.size() - headLen - tailLen));
  for (size_t i = units.size() - tail; i < units.size(); ++i) out += units[i].Win;
  return out;
}

using namespace winpaths;

namespace {

std::mutex gCwdMutex;
std::string gCwd;  // the current directory in Windows form; "" until first asked

std::string RealPath(const std::string& Path) {
  char buf[PATH_MAX];
  if (!realpath(Path.c_str(), buf)) return "";
  return buf;
}

// Folder listings and drive targets are asked for many times over while
// buttons load; each is kept and used again while the file system object it
// came from is unchanged. Time stamps move in coarse steps, so an object
// modified within the last two seconds is not trusted to show a later change,
// and what came from it is not kept.
struct Stamp {
  dev_t Dev = 0;
  ino_t Ino = 0;
  timespec Mtim{}, Ctim{};
  bool operator==(const Stamp& O) const {
    return Dev == O.Dev && Ino == O.Ino && Mtim.tv_sec == O.Mtim.tv_sec && Mtim.tv_nsec == O.Mtim.tv_nsec &&
           Ctim.tv_sec == O.Ctim.tv_sec && Ctim.tv_nsec == O.Ctim.tv_nsec;
  }
};

bool StampOf(const std::string& Path, bool Follow, Stamp& Out) {
  struct stat st;
  if (StatOf(Path, Follow, st) != 0) return false;
  Out.Dev = st.st_dev;
  Out.Ino = st.st_ino;
  Out.Mtim = st.st_mtim;
  Out.Ctim = st.st_ctim;
  return true;
}

bool Settled(const Stamp& S) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - S.Mtim.tv_sec >= 2;
}

template <typename Value>
struct StampedCache {
  struct Entry {
    Stamp S;
    Value V;
  };
  std::mutex M;
  std::map<std::string, Entry> Entries;

  bool Find(const std::string& Key, const Stamp& S, Value& Out) {
    std::lock_guard<std::mutex> lock(M);
    auto it = Entries.find(Key);
    if (it == Entries.end() || !(it->second.S == S)) return false;
    Out = it->second.V;
    return true;
  }
  void Keep(const std::string& Key, const Stamp& S, const Value& V) {
    if (!Settled(S)) return;
    std::lock_guard<std::mutex> lock(M);
    if (Entries.size() >= 512) Entries.clear();
    Entries[Key] = Entry{S, V};
  }
};

StampedCache<std::vector<std::string>> gListings;

struct DriveLink {
  std::string Target;
  dev_t Dev = 0;
  ino_t Ino = 0;
};
StampedCache<DriveLink> gDriveLinks;

// The drive's link in dosdevices/ resolved; kept while the link and the folder
// it led to are the same.
std::string DriveLinkTarget(const std::string& Link) {
  Stamp ls;
  if (!StampOf(Link, false, ls)) return "";
  DriveLink d;
  if (gDriveLinks.Find(Link, ls, d)) {
    Stamp ts;
    if (StampOf(d.Target, true, ts) && ts.Dev == d.Dev && ts.Ino == d.Ino) return d.Target;
  }
  d.Target = RealPath(Link);
  Stamp ts;
  if (d.Target.empty() || !StampOf(d.Target, true, ts)) return d.Target;
  d.Dev = ts.Dev;
  d.Ino = ts.Ino;
  gDriveLinks.Keep(Link, ls, d);
  return d.Target;
}

bool IsDriveLetter(char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0; }

std::string CurrentDir() {
  std::lock_guard<std::mutex> lock(gCwdMutex);
  if (gCwd.empty()) {
    char buf[PATH_MAX];
    std::string here = getcwd(buf, sizeof buf) ? buf : "/";
    gCwd = LinuxToWin(here);
    if (gCwd.empty()) gCwd = "C:\\";
  }
  return gCwd;
}

// The root of a full Windows path: "C:" or "\\server\share".
std::string RootOf(const std::string& Full) {
  if (Full.size() >= 2 && Full[1] == ':') return Full.substr(0, 2);
  if (Full.rfind("\\\\", 0) == 0) {
    size_t s = Full.find('\\', 2);
    if (s == std::string::npos) return Full;
    size_t e = Full.find('\\', s + 1);
    return Full.substr(0, e);
  }
  return "";
}

// Collapses "." and ".." and empty elements below Root; ".." never climbs above it.
std::string Collapse(const std::string& Root, const std::string& Rest, bool& Trailing) {
  std::vector<std::string> out;
  size_t i = 0;
  bool lastWasName = false;
  Trailing = false;
  while (i <= Rest.size()) {
    size_t e = Rest.find('\\', i);
    if (e == std::string::npos) e = Rest.size();
    std::string el = Rest.substr(i, e - i);
    if (el.empty()) {
      // a final backslash after a name is kept
      if (e == Rest.size() && lastWasName) Trailing = true;
    } else if (el == ".") {
      lastWasName = false;
    } else if (el == "..") {
      if (!out.empty()) out.pop_back();
      lastWasName = false;
    } else {
      out.push_back(el);
      lastWasName = true;
    }
    if (e == Rest.size()) break;
    i = e + 1;
  }
  std::string r = Root + "\\";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) r += '\\';
    r += out[k];
  }
  if (Trailing && !out.empty()) r += '\\';
  if (out.empty()) Trailing = false;
  return r;
}

// The names of a folder in byte order, without "." and "..".
std::vector<std::string> ListingOnDisk(const std::string& Dir) {
  std::vector<std::string> names;
  Stamp s;
  bool stamped = StampOf(Dir, true, s);
  if (stamped && gListings.Find(Dir, s, names)) return names;
  DIR* d = opendir(Dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  if (stamped) gListings.Keep(Dir, s, names);
  return names;
}

// Inside a TFileFactsScope a folder is listed once, however new it is.
std::vector<std::string> Listing(const std::string& Dir) {
  if (!FactsOpen()) return ListingOnDisk(Dir);
  auto it = tFacts.Listings.find(Dir);
  if (it == tFacts.Listings.end()) it = tFacts.Listings.emplace(Dir, ListingOnDisk(Dir)).first;
  return it->second;
}

bool Fits83Char(unsigned char C) {
  if (C >= 0x80 || C <= ' ') return false;
  return std::strchr("\"*+,/:;<=>?[\\]|.", C) == nullptr;
}

// A name that is already a valid 8.3 name is its own alias (upper-cased).
bool Is83(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  size_t dot = Name.find('.');
  std::string base = Name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : Name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (char c : base + ext)
    if (!Fits83Char(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Upper(std::string S) {
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

// The characters of an alias: invalid ones become "_", one per character.
std::string Sanitise(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(S[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80) {
      if ((c & 0xC0) == 0x80) continue;  // continuation bytes of one character
      out += '_';
    } else if (Fits83Char(c)) {
      out += static_cast<char>(std::toupper(c));
    } else {
      out += '_';
    }
  }
  return out;
}

// Short names for a whole folder: entries in byte order take the lowest free
// number, so the same listing always gives the same aliases.
std::vector<std::pair<std::string, std::string>> ShortNames(const std::vector<std::string>& Names) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> taken;
  for (const std::string& n : Names)
    if (Is83(n)) taken.push_back(Upper(n));
  auto isTaken = [&](const std::string& s) { return std::find(taken.begin(), taken.end(), s) != taken.end(); };
  for (const std::string& n : Names) {
    if (Is83(n)) {
      out.emplace_back(n, n);  // a valid 8.3 name is its own alias
      continue;
    }
    std::string stem = n;
    while (!stem.empty() && stem[0] == '.') stem.erase(0, 1);
    size_t dot = stem.rfind('.');
    std::string base = Sanitise(dot == std::string::npos ? stem : stem.substr(0, dot));
    std::string ext = dot == std::string::npos ? std::string() : Sanitise(stem.substr(dot + 1));
    if (base.empty()) base = "_";
    if (ext.size() > 3) ext.resize(3);
    std::string alias;
    for (int k = 1; k < 1000000; ++k) {
      std::string tail = "~" + std::to_string(k);
      std::string b = base.substr(0, std::min<size_t>(base.size(), 8 - tail.size()));
      alias = b + tail + (ext.empty() ? std::string() : "." + ext);
      if (!isTaken(alias)) break;
    }
    taken.push_back(alias);
    out.emplace_back(n, alias);
  }
  return out;
}

}  // namespace

namespace winpaths {

std::string ShortNameOf(const std::string& Dir, const std::string& Name) {
  if (Is83(Name)) return Name;
  for (const auto& [n, s] : ShortNames(Listing(Dir)))
    if (n == Name) return s;
  return Name;
}

std::string FindEntry(const std::string& Dir, const std::string& Element) {
  struct stat st;
  std::string exact = JoinLinux(Dir, Element);
  if (StatOf(exact, false, st) == 0) return Element;
  std::vector<std::string> names = Listing(Dir);
  for (const std::string& n : names)
    if (SameName(n, Element)) return n;
  if (Element.find('~') != std::string::npos)
    for (const auto& [n, s] : ShortNames(names))
      if (strcasecmp(s.c_str(), Element.c_str()) == 0) return n;
  return "";
}

std::string FullWinPath(const std::string& Path, bool* TrailingSlash) {
  bool trailing = false;
  if (TrailingSlash) *TrailingSlash = false;
  if (Path.empty()) return "";
  std::string s = Path;
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string root, rest;
  if (s.rfind("\\\\", 0) == 0) {
    size_t a = s.find('\\', 2);
    if (a == std::string::npos || a == 2) return "";
    size_t b = s.find('\\', a + 1);
    root = s.substr(0, b);
    if (root.size() == a + 1) return "";  // no share name
    rest = b == std::string::npos ? std::string() : s.substr(b + 1);
  } else if (s.size() >= 2 && s[1] == ':' && IsDriveLetter(s[0])) {
    root = s.substr(0, 2);
    if (s.size() >= 3 && s[2] == '\\') {
      rest = s.substr(3);
    } else {
      std::string cwd = CurrentDir();
      std::string cwdRoot = RootOf(cwd);
      if (SameName(cwdRoot, root))
        rest = cwd.substr(std::min(cwd.size(), cwdRoot.size() + 1)) + (s.size() > 2 ? "\\" + s.substr(2) : "");
      else
        rest = s.substr(2);
    }
  } else if (s[0] == '\\') {
    root = RootOf(CurrentDir());
    rest = s.substr(1);
  } else {
    std::string cwd = CurrentDir();
    root = RootOf(cwd);
    rest = cwd.substr(std::min(cwd.size(), root.size() + 1)) + "\\" + s;
  }
  std::string r = Collapse(root, rest, trailing);
  if (TrailingSlash) *TrailingSlash = trailing;
  return r;
}

WinParts SplitWin(const std::string& Full) {
  WinParts p;
  std::string rest;
  if (Full.size() >= 2 && Full[1] == ':' && IsDriveLetter(Full[0])) {
    p.K = WinParts::Drive;
    p.Letter = static_cast<char>(std::tolower(static_cast<unsigned char>(Full[0])));
    p.Root = Full.substr(0, 2);
    rest = Full.size() > 3 ? Full.substr(3) : std::string();
  } else if (Full.rfind("\\\\", 0) == 0) {
    size_t a = Full.find('\\', 2);
    if (a == std::string::npos) return p;
    size_t b = Full.find('\\', a + 1);
    p.K = WinParts::Unc;
    p.Server = Full.substr(2, a - 2);
    p.Share = Full.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    p.Root = Full.substr(0, b);
    rest = b == std::string::npos ? std::string() : Full.substr(b + 1);
  } else {
    return p;
  }
  if (!rest.empty() && rest.back() == '\\') {
    p.TrailingSlash = true;
    rest.pop_back();
  }
  size_t i = 0;
  while (i < rest.size()) {
    size_t e = rest.find('\\', i);
    if (e == std::string::npos) e = rest.size();
    if (e > i) p.Elements.push_back(rest.substr(i, e - i));
    i = e + 1;
  }
  return p;
}

std::string DriveTarget(char Letter) {
  char l = static_cast<char>(std::tolower(static_cast<unsigned char>(Letter)));
  if (l < 'a' || l > 'z') return "";
  return DriveLinkTarget(PrefixDir() + "/dosdevices/" + std::string(1, l) + ":");
}

std::string UncTarget(const std::string& Server, const std::string& Share) {
  std::string unc = PrefixDir() + "/dosdevices/unc";
  std::string srv = FindEntry(unc, Server);
  if (srv.empty() || Server.empty()) return "";
  std::string sh = FindEntry(unc + "/" + srv, Share);
  if (sh.empty() || Share.empty()) return "";
  return RealPath(unc + "/" + srv + "/" + sh);
}

// The walk of a full Windows path, never from the facts of a scope.
static Walk WalkFull(const std::string& FullPath) {
  Walk w;
  w.Parts = SplitWin(FullPath);
  if (w.Parts.K == WinParts::Drive)
    w.Base = DriveTarget(w.Parts.Letter);
  else if (w.Parts.K == WinParts::Unc)
    w.Base = UncTarget(w.Parts.Server, w.Parts.Share);
  if (w.Base.empty()) return w;
  w.Mapped = true;
  std::string cur = w.Base;
  bool missing = false;
  for (const std::string& el : w.Parts.Elements) {
    const std::string name = WinNameToLinux(el);
    std::string found = missing ? std::string() : FindEntry(cur, name);
    if (found.empty()) {
      missing = true;
      cur = JoinLinux(cur, name);
      continue;
    }
    w.OnDisk.push_back(LinuxNameToWin(found));
    w.LinuxNames.push_back(found);
    ++w.Existing;
    cur = JoinLinux(cur, found);
  }
  w.Linux = cur;
  return w;
}

const Walk& WalkWin(const std::string& WinPath, Walk& Own) {
  // A button's load walks its target's path for its attributes, its item ID
  // list and each of its icons: inside a scope of file facts once. A path from
  // a drive's root or a share has the same full form whatever the current
  // folder, so it is known by its own text as well, without working that out.
  const bool open = FactsOpen();
  const bool rooted = WinPath.size() >= 3 && ((WinPath[1] == ':' && IsDriveLetter(WinPath[0]) &&
                                               (WinPath[2] == '\\' || WinPath[2] == '/')) ||
                                              ((WinPath[0] == '\\' || WinPath[0] == '/') &&
                                               (WinPath[1] == '\\' || WinPath[1] == '/')));
  if (open && rooted) {
    auto it = tFacts.Walks.find(WinPath);
    if (it != tFacts.Walks.end()) return it->second;
  }
  std::string full = FullWinPath(WinPath);
  if (full.empty()) return Own = Walk();
  if (!open) return Own = WalkFull(full);
  auto it = tFacts.Walks.find(full);
  if (it == tFacts.Walks.end()) it = tFacts.Walks.emplace(full, WalkFull(full)).first;
  // A reference, not the iterator: the emplace below may rehash.
  const Walk& w = it->second;
  if (rooted && WinPath != full) tFacts.Walks.emplace(WinPath, w);
  return w;
}

Walk WalkWin(const std::string& WinPath) {
  Walk own;
  const Walk& w = WalkWin(WinPath, own);
  return &w == &own ? std::move(own) : w;
}

}  // namespace winpaths

namespace {

// Lexical form of a Linux path: absolute, without ".", ".." and double slashes.
std::string LexicalLinux(const std::string& Path) {
  std::string p = Path;
  if (p.empty() || p[0] != '/') {
    char buf[PATH_MAX];
    p = std::string(getcwd(buf, sizeof buf) ? buf : "/") + "/" + p;
  }
  std::vector<std::string> out;
  size_t i = 0;
  while (i < p.size()) {
    size_t e = p.find('/', i);
    if (e == std::string::npos) e = p.size();
    std::string el = p.substr(i, e - i);
    if (el == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!el.empty() && el != ".") {
      out.push_back(el);
    }
    i = e + 1;
  }
  std::string r;
  for (const std::string& el : out) r += "/" + el;
  return r.empty() ? "/" : r;
}

// The path with every link resolved; a missing tail is kept as written.
std::string ResolvedFolders(const std::string& Lexical) {
  std::string head = Lexical, tail;
  while (true) {
    std::string real = RealPath(head);
    if (!real.empty()) return tail.empty() ? real : JoinLinux(real, tail);
    size_t slash = head.rfind('/');
    if (slash == std::string::npos || head == "/") return Lexical;
    std::string last = head.substr(slash + 1);
    tail = tail.empty() ? last : last + "/" + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

// The links of the folders above the last element resolved, never the last
// element itself: a link is an item of its own.
std::string ResolvedLinux(const std::string& Lexical) {
  size_t slash = Lexical.rfind('/');
  if (Lexical == "/" || slash == std::string::npos) return Lexical;
  return JoinLinux(ResolvedFolders(slash == 0 ? "/" : Lexical.substr(0, slash)), Lexical.substr(slash + 1));
}

struct Mapping {
  std::string Root;    // "C:" or "\\server\share"
  std::string Target;  // resolved Linux folder
};

std::vector<Mapping> Mappings() {
  std::vector<Mapping> out;
  std::string dos = PrefixDir() + "/dosdevices";
  // The letters there are, from the folder's listing (sorted, so from a to z),
  // rather than a look-up of each of the 26.
  for (const std::string& name : ListingOnDisk(dos)) {
    if (name.size() != 2 || name[0] < 'a' || name[0] > 'z' || name[1] != ':') continue;
    std::string t = DriveLinkTarget(dos + "/" + name);
    if (!t.empty()) out.push_back({std::string(1, static_cast<char>(std::toupper(name[0]))) + ":", t});
  }
  std::string unc = dos + "/unc";
  for (const std::string& server : Listing(unc))
    for (const std::string& share : Listing(unc + "/" + server)) {
      std::string t = RealPath(unc + "/" + server + "/" + share);
      if (!t.empty()) out.push_back({"\\\\" + server + "\\" + share, t});
    }
  return out;
}

bool Under(const std::string& Path, const std::string& Dir) {
  if (Dir == "/") return true;
  return Path == Dir || (Path.size() > Dir.size() && Path.compare(0, Dir.size(), Dir) == 0 && Path[Dir.size()] == '/');
}

// The longest target that holds Path; the earlier mapping on a tie.
const Mapping* Best(const std::vector<Mapping>& Maps, const std::string& Path) {
  const Mapping* best = nullptr;
  for (const Mapping& m : Maps)
    if (Under(Path, m.Target) && (!best || m.Target.size() > best->Target.size())) best = &m;
  return best;
}

// The Windows form of the elements of a Linux path below a folder.
std::string WinElements(const std::string& Rest) {
  std::string out;
  size_t i = 0;
  while (i <= Rest.size()) {
    size_t e = Rest.find('/', i);
    if (e == std::string::npos) e = Rest.size();
    if (i) out += '\\';
    out += LinuxNameToWin(Rest.substr(i, e - i));
    i = e + 1;
  }
  return out;
}

std::string ToWin(const Mapping& M, const std::string& Path) {
  std::string rest = M.Target == "/" ? Path.substr(1) : Path.substr(std::min(Path.size(), M.Target.size() + 1));
  return M.Root + "\\" + WinElements(rest);
}

}  // namespace

std::string WinToLinux(const std::string& WinPath) {
  Walk own;
  const Walk& w = WalkWin(WinPath, own);
  return w.Mapped ? w.Linux : std::string();
}

std::string LinuxToWin(const std::string& LinuxPath) {
  if (LinuxPath.empty()) return "";
  std::vector<Mapping> maps = Mappings();
  std::string lexical = LexicalLinux(LinuxPath);
  // A path inside a drive keeps its own form, links and all (C:\WINDOWS\Desktop\x
  // stays so although Desktop links out); otherwise its links are resolved.
  const Mapping* m = Best(maps, lexical);
  if (m && m->Target != "/") return ToWin(*m, lexical);
  std::string resolved = ResolvedLinux(lexical);
  const Mapping* r = Best(maps, resolved);
  if (r) return ToWin(*r, resolved);
  return "Z:\\" + WinElements(resolved.substr(1));
}

std::string ArgToLinux(const std::string& Arg) {
  if (!Arg.empty() && Arg[0] == '/') return Arg;
  return WinToLinux(Arg);
}

UINT GetWindowsDirectory(char* Buffer, UINT Size) {
  PrefixDir();
  return ToBuffer("C:\\WINDOWS", Buffer, Size);
}

UINT GetSystemDirectory(char* Buffer, UINT Size) {
  PrefixDir();
  return ToBuffer("C:\\WINDOWS\\SYSTEM", Buffer, Size);
}

DWORD GetTempPath(DWORD Size, char* Buffer) {
  PrefixDir();
  return ToBuffer("C:\\WINDOWS\\TEMP\\", Buffer, Size);
}

DWORD GetFullPathName(const char* FileName, DWORD Size, char* Buffer, char** FilePart) {
  if (FilePart) *FilePart = nullptr;
  std::string full = FullWinPath(FileName ? FileName : "");
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  DWORD n = ToBuffer(full, Buffer, Size);
  if (n == full.size() && FilePart && full.back() != '\\') *FilePart = Buffer + full.rfind('\\') + 1;
  return n;
}

namespace {

std::string ComposeWin(const Walk& W, bool Short) {
  std::string r = W.Parts.Root;
  if (W.Parts.K == WinParts::Drive) r[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
  r += "\\";
  std::string cur = W.Base;
  for (size_t i = 0; i < W.OnDisk.size(); ++i) {
    if (i) r += "\\";
    r += Short ? ShortNameOf(cur, W.LinuxNames[i]) : W.OnDisk[i];
    cur = JoinLinux(cur, W.LinuxNames[i]);
  }
  if (W.Parts.TrailingSlash && !W.OnDisk.empty()) r += "\\";
  return r;
}

DWORD ShortOrLong(const char* Path, char* Buffer, DWORD Size, bool Short) {
  if (!Path || !*Path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Walk w = WalkWin(Path);
  struct stat st;
  if (!w.Mapped || w.Existing != w.Parts.Elements.size() || stat(w.Linux.c_str(), &st) != 0) {
    SetLastError(w.Mapped && w.Existing + 1 < w.Parts.Elements.size() ? ERROR_PATH_NOT_FOUND
                                                                          : ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return ToBuffer(ComposeWin(w, Short), Buffer, Size);
}

}  // namespace

DWORD GetShortPathName(const char* LongPath, char* Buffer, DWORD Size) {
  return ShortOrLong(LongPath, Buffer, Size, true);
}

DWORD GetLongPathName(const char* ShortPath, char* Buffer, DWORD Size) {
  return ShortOrLong(ShortPath, Buffer, Size, false);
}

DWORD GetCurrentDirectory(DWORD Size, char* Buffer) {
  std::string cwd = CurrentDir();
  if (cwd.size() > 3 && cwd.back() == '\\') cwd.pop_back();
  return ToBuffer(cwd, Buffer, Size);
}

BOOL SetCurrentDirectory(const char* PathName) {
  std::string full = FullWinPath(PathName ? PathName : "");
  Walk w = WalkWin(full);
  struct stat st;
  if (!w.Mapped || stat(w.Linux.c_str(), &st) != 0) {
    SetLastError(w.Mapped ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_DRIVE);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  // Programs we start inherit the folder, as Windows processes do.
  if (chdir(w.Linux.c_str()) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  // Kept in the disk's spelling, as GetLongPathName gives it.
  w.Parts.TrailingSlash = false;
  std::string shown = ComposeWin(w, false);
  std::lock_guard<std::mutex> lock(gCwdMutex);
  gCwd = shown;
  return TRUE;
}

namespace {
std::string gModuleFileForTest;
}

void SetModuleFileNameForTest(const std::string& LinuxPath) { gModuleFileForTest = LinuxPath; }

DWORD GetModuleFileName(HINSTANCE, char* Buffer, DWORD Size) {
  char buf[PATH_MAX];
  ssize_t n = gModuleFileForTest.empty() ? readlink("/proc/self/exe", buf, sizeof buf - 1) : 0;
  if (n <= 0 && gModuleFileForTest.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string win = LinuxToWin(gModuleFileForTest.empty() ? std::string(buf, static_cast<size_t>(n)) : gModuleFileForTest);
  if (!Buffer || Size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Windows truncates here and says so.
  if (win.size() + 1 > Size) {
    std::memcpy(Buffer, win.data(), Size - 1);
    Buffer[Size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return Size;
  }
  std::memcpy(Buffer, win.c_str(), win.size() + 1);
  return static_cast<DWORD>(win.size());
}
