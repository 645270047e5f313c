// INI files by Windows' rules: sections and keys without regard to case, the
// first of each counts, a bare file name lives in the Windows directory.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "private/Paths.h"

using namespace winpaths;

namespace {

// A bare name such as win.ini becomes C:\WINDOWS\win.ini; a name with a slash, backslash or colon
// goes to WinToLinux as given. Null and empty names give "", which the reader treats as a missing
// file and the writer refuses.
std::string IniLinuxPath(const char* FileName) {
  std::string f = FileName ? FileName : "";
  if (f.empty()) return "";
  if (f.find_first_of("\\/:") == std::string::npos) f = "C:\\WINDOWS\\" + f;
  return WinToLinux(f);
}

std::string Trim(const std::string& S) {
  size_t a = S.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = S.find_last_not_of(" \t");
  return S.substr(a, b - a + 1);
}

// Text is what Write puts back, so comments, blank lines and odd spacing survive an update. Name
// and Value are only parsed from it: to change a key, replace the whole Line through ParseLine, or
// the file keeps the old text.
struct Line {
  std::string Text;
  bool IsSection = false;
  std::string Name;  // the section's or the key's name
  std::string Value;
  bool HasKey = false;
};

// The defaults describe a file that could not be opened: no lines, and CRLF endings if it is then
// created.
struct IniFile {
  std::vector<Line> Lines;
  bool Crlf = true;
  bool Exists = false;
};

// Blank lines and lines starting with ; keep only their Text. A header without ] takes the rest of
// the line as its name, and a line without = is a key with an empty value.
Line ParseLine(const std::string& Text) {
  Line l;
  l.Text = Text;
  std::string t = Trim(Text);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    size_t close = t.find(']');
    l.IsSection = true;
    l.Name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  size_t eq = t.find('=');
  l.HasKey = true;
  l.Name = Trim(t.substr(0, eq));
  l.Value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
  return l;
}

IniFile Read(const std::string& Path) {
  IniFile f;
  std::ifstream in(Path, std::ios::binary);
  if (!in) return f;
  f.Exists = true;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  // One CRLF anywhere makes Write end every line with CRLF, so mixed endings become uniform at the
  // next update.
  f.Crlf = all.empty() || all.find("\r\n") != std::string::npos;
  size_t i = 0;
  while (i < all.size()) {
    size_t e = all.find('\n', i);
    std::string t = all.substr(i, e == std::string::npos ? std::string::npos : e - i);
    if (!t.empty() && t.back() == '\r') t.pop_back();
    f.Lines.push_back(ParseLine(t));
    // A last line without a newline still counts. After a final newline the loop condition ends
    // the loop instead, so no extra empty line is added.
    if (e == std::string::npos) break;
    i = e + 1;
  }
  return f;
}

// The lines [First, End) of the first section named Section; First = End = npos when none.
void FindSection(const IniFile& F, const std::string& Section, size_t& First, size_t& End) {
  First = End = std::string::npos;
  for (size_t i = 0; i < F.Lines.size(); ++i) {
    if (!F.Lines[i].IsSection) continue;
    if (First != std::string::npos) {
      End = i;
      return;
    }
    // First is the line after the header, so the header itself is at First - 1. For [a], x=1, [b]
    // the section a gives First 1 and End 2.
    if (SameName(F.Lines[i].Name, Section)) First = i + 1;
  }
  if (First != std::string::npos) End = F.Lines.size();
}

std::string Unquote(const std::string& V) {
  if (V.size() >= 2 && (V[0] == '"' || V[0] == '\'') && V.back() == V[0]) return V.substr(1, V.size() - 2);
  return V;
}

// A #0-separated list, ending in a second #0; cut short it still ends so, and
// the result is then Size - 2.
DWORD ListToBuffer(const std::vector<std::string>& Items, char* Buffer, DWORD Size) {
  // The items ab and c make 5 bytes with their zeros and need a Size of 6, giving 5. With Size 5,
  // three bytes are copied, two zeros follow and the result is 3.
  if (Size == 0) return 0;
  if (Size == 1) {
    Buffer[0] = 0;
    return 0;
  }
  std::string all;
  for (const std::string& s : Items) {
    all += s;
    all += '\0';
  }
  if (all.size() + 1 <= Size) {
    std::memcpy(Buffer, all.data(), all.size());
    Buffer[all.size()] = 0;
    // An empty list has no item to supply the first of the two closing zeros.
    if (all.empty() && Size >= 2) Buffer[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  std::memcpy(Buffer, all.data(), Size - 2);
  Buffer[Size - 2] = 0;
  Buffer[Size - 1] = 0;
  return Size - 2;
}

// A single text, cut to Size - 1 characters.
DWORD TextToBuffer(const std::string& Text, char* Buffer, DWORD Size) {
  // Size is unsigned, so Size - 1 would wrap round at 0.
  if (Size == 0) return 0;
  size_t n = std::min<size_t>(Text.size(), Size - 1);
  std::memcpy(Buffer, Text.data(), n);
  Buffer[n] = 0;
  return static_cast<DWORD>(n);
}

// Locked: the caller holds the folder's lock, so a temporary already there is
// one that a writer stopped part way left behind.
bool Write(const std::string& Path, const IniFile& F, bool Locked) {
  // The text goes to a temporary beside the target, which rename then puts in its place, so a
  // reader finds either the old file or the new one, not a half-written one.
  std::string eol = F.Crlf ? "\r\n" : "\n";
  std::string text;
  for (const Line& l : F.Lines) text += l.Text + eol;
  struct stat st;
  mode_t mode = stat(Path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  // Made new, never through a link or into a file that is there.
  std::string tmp = Path + ".~ini";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  // Without the lock the temporary may belong to a writer still at work, so it is left alone and
  // the call fails.
  if (fd < 0 && errno == EEXIST && Locked && unlink(tmp.c_str()) == 0)
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    SetLastError(ErrnoToWin(errno));
    return false;
  }
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int err = errno;
  // An error from close counts only if the write succeeded; otherwise the earlier error is the one
  // to report.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), Path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    SetLastError(ErrnoToWin(err));
  }
  return ok;
}

// Writers of one folder's INI files take turns, so no update is lost.
class FolderLock {
public:
  // The lock is on the folder because rename replaces the file: a lock on the file would stay with
  // the old one, and the next writer would lock another. flock waits for its turn. If the folder
  // can't be opened or locked, Held is false and the writer goes on without it.
  explicit FolderLock(const std::string& File) {
    size_t slash = File.rfind('/');
    // For /a.ini the slash is at 0 and the folder is /, not an empty name.
    std::string dir = slash == std::string::npos ? "." : File.substr(0, slash == 0 ? 1 : slash);
    FFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FHeld = FFd >= 0 && flock(FFd, LOCK_EX) == 0;
  }
  ~FolderLock() {
    // Closing the descriptor also gives up the lock.
    if (FFd >= 0) close(FFd);
  }
  bool Held() const { return FHeld; }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

private:
  int FFd = -1;
  bool FHeld = false;
};

}  // namespace

// A null Section lists the section names, a null Key the keys of one section, both with
// duplicates. No lock is taken, as Write swaps in whole files.
DWORD GetPrivateProfileString(const char* Section, const char* Key, const char* Default, char* Buffer, DWORD Size,
                              const char* FileName) {
  if (!Buffer || Size == 0) return 0;
  std::string path = IniLinuxPath(FileName);
  IniFile f = path.empty() ? IniFile() : Read(path);
  if (!Section) {
    std::vector<std::string> names;
    for (const Line& l : f.Lines)
      if (l.IsSection) names.push_back(l.Name);
    return ListToBuffer(names, Buffer, Size);
  }
  size_t first, end;
  FindSection(f, Section, first, end);
  if (!Key) {
    std::vector<std::string> keys;
    if (first != std::string::npos)
      for (size_t i = first; i < end; ++i)
        if (f.Lines[i].HasKey) keys.push_back(f.Lines[i].Name);
    return ListToBuffer(keys, Buffer, Size);
  }
  if (first != std::string::npos)
    for (size_t i = first; i < end; ++i)
      if (f.Lines[i].HasKey && SameName(f.Lines[i].Name, Key)) return TextToBuffer(Unquote(f.Lines[i].Value), Buffer, Size);
  // Default loses its trailing blanks but keeps leading ones and quotes; a value from the file is
  // trimmed on both sides and loses one matching pair of quotes.
  std::string def = Default ? Default : "";
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  if (!f.Exists) SetLastError(ERROR_FILE_NOT_FOUND);
  return TextToBuffer(def, Buffer, Size);
}

BOOL WritePrivateProfileString(const char* Section, const char* Key, const char* Value, const char* FileName) {
  if (!Section) {
    if (!Key && !Value) return TRUE;  // nothing is cached, so nothing to flush
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = IniLinuxPath(FileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Taken before Read and held until return: if two writers read the same old text, the later
  // rename would drop the other's change.
  FolderLock lock(path);
  IniFile f = Read(path);
  size_t first, end;
  FindSection(f, Section, first, end);
  if (!Key) {
    // The section goes, its header and its lines.
    if (first == std::string::npos) return TRUE;
    f.Lines.erase(f.Lines.begin() + static_cast<long>(first - 1), f.Lines.begin() + static_cast<long>(end));
    return Write(path, f, lock.Held()) ? TRUE : FALSE;
  }
  size_t at = std::string::npos;
  if (first != std::string::npos)
    for (size_t i = first; i < end && at == std::string::npos; ++i)
      if (f.Lines[i].HasKey && SameName(f.Lines[i].Name, Key)) at = i;
  if (!Value) {
    // Deleting a key that isn't there succeeds and leaves the file untouched.
    if (at == std::string::npos) return TRUE;
    f.Lines.erase(f.Lines.begin() + static_cast<long>(at));
    return Write(path, f, lock.Held()) ? TRUE : FALSE;
  }
  if (at != std::string::npos) {
    // The key keeps the file's spelling, not the caller's, but spacing round it goes: " Foo = 1"
    // set to 2 becomes "Foo=2".
    f.Lines[at] = ParseLine(f.Lines[at].Name + "=" + Value);
  } else if (first != std::string::npos) {
    // The new key goes before the blank lines that close the section. For [a], x=1, an empty line
    // and [b], pos drops from 3 to 2.
    size_t pos = end;
    while (pos > first && Trim(f.Lines[pos - 1].Text).empty()) --pos;
    f.Lines.insert(f.Lines.begin() + static_cast<long>(pos), ParseLine(std::string(Key) + "=" + Value));
  } else {
    while (!f.Lines.empty() && Trim(f.Lines.back().Text).empty()) f.Lines.pop_back();
    f.Lines.push_back(ParseLine("[" + std::string(Section) + "]"));
    f.Lines.push_back(ParseLine(std::string(Key) + "=" + Value));
  }
  return Write(path, f, lock.Held()) ? TRUE : FALSE;
}
