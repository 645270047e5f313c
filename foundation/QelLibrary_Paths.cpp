// Directories, the user, and the texts of paths and file names.
#include <cstring>

#include "QelLibrary.h"
#include "SysUtils.h"
#include "Forms.h"
#include "WinBase.h"

namespace {

// The text in the shared buffer, up to its first #0.
std::string BufferText() { return std::string(LibPathBuffer, strnlen(LibPathBuffer, LibPathBufferSize)); }

// Before the Application object exists the system is asked. A result that fills the whole buffer
// may be cut short and counts as none.
std::string ExeName() {
  if (Application) return Application->ExeName();
  char buf[LibPathBufferSize] = {};
  DWORD n = GetModuleFileName(0, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// A cache filled by the first call that gives a text.
template <class F>
void Cached(std::string& Cache, std::string& Out, F Compute) {
  // An empty result is not kept, so a failed query is tried again at the next call. A text that
  // was found stays for the life of the program, even if, say, the temporary folder is changed
  // later.
  if (Cache.empty()) Cache = Compute();
  Out = Cache;
}

std::string gProgramDir, gWindowsDir, gSystemDir, gTempDir, gTempDirNoSlash;

// The length of the UTF-8 character that starts at S[I].
size_t CharLen(const std::string& S, size_t I) {
  unsigned char c = static_cast<unsigned char>(S[I]);
  // The high bits of the lead byte give the length: 110 means 2, 1110 means 3, 11110 means 4. A
  // stray continuation byte counts as 1, so a caller always moves on, and the cut below keeps a
  // broken last character inside S.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return std::min(n, S.size() - I);
}

}  // namespace

void ProgramDir(std::string& Dir) {
  Cached(gProgramDir, Dir, [] {
    std::string d;
    ExtractDir(ExeName(), d);
    return d;
  });
}

void WindowsDir(std::string& Dir) {
  Cached(gWindowsDir, Dir, [] {
    // The buffer is shared, so it is emptied first; if the call fails, text left by someone else
    // would otherwise be cached as the folder.
    LibPathBuffer[0] = 0;
    GetWindowsDirectory(LibPathBuffer, LibPathBufferSize);
    return BufferText();
  });
}

void SystemDir(std::string& Dir) {
  Cached(gSystemDir, Dir, [] {
    LibPathBuffer[0] = 0;
    GetSystemDirectory(LibPathBuffer, LibPathBufferSize);
    return BufferText();
  });
}

void TempDir(std::string& Dir) {
  Cached(gTempDir, Dir, [] {
    LibPathBuffer[0] = 0;
    GetTempPath(LibPathBufferSize, LibPathBuffer);
    return BufferText();
  });
}

void TempDirNoSlash(std::string& Dir) {
  Cached(gTempDirNoSlash, Dir, [] {
    std::string t, root;
    TempDir(t);
    DriveRoot(t, root);
    // GetTempPath ends its text with a backslash. A drive root keeps it, because "C:" without it
    // means the current folder of that drive.
    if (!t.empty() && !SameText(t, root)) t.pop_back();
    return t;
  });
}

void GetUserNameStr(std::string& S) {
  // GetUserName reads the buffer's size from this variable and writes the length back, so it must
  // be set before each call.
  DWORD size = LibPathBufferSize;
  S = GetUserName(LibPathBuffer, &size) ? BufferText() : std::string();
}

void AddPath(const std::string& Dir, const std::string& Name, std::string& R) {
  // With no folder there is nothing to join: the name alone.
  if (Dir.empty()) {
    R = Name;
    return;
  }
  // Built in a copy, so R may be the same string as Dir or Name. "C:\Data" and "a.ini" give
  // "C:\Data\a.ini", and a Dir that already ends in a backslash gets no second one.
  std::string r = Dir;
  if (!Name.empty()) {
    if (r.back() != '\\' && Name[0] != '\\') r += '\\';
    r += Name;
  }
  R = r;
}

void ExtractDir(const std::string& FileName, std::string& Dir) {
  std::string d, root;
  // ExtractFilePath leaves the closing backslash on, and ExpandPath makes the folder absolute from
  // the current directory. "C:\Apps\x.exe" becomes "C:\Apps\" and then "C:\Apps", while "C:\x.exe"
  // stays "C:\".
  ExpandPath(ExtractFilePath(FileName), d);
  DriveRoot(d, root);
  // The folder without its closing backslash; one that ended in ".." has none.
  if (!d.empty() && d.back() == '\\' && !SameText(d, root)) d.pop_back();
  Dir = d;
}

void ExpandPath(const std::string& Path, std::string& R) {
  char* part = nullptr;
  DWORD n = GetFullPathName(Path.c_str(), LibPathBufferSize, LibPathBuffer, &part);
  // When the buffer is too small the system returns the size it needs instead of a length, so a
  // result that large means failure and gives an empty text, not a cut path. The path need not
  // exist.
  R = n == 0 || n >= static_cast<DWORD>(LibPathBufferSize) ? std::string() : BufferText();
}

void GetShortPath(const std::string& Path, std::string& R) {
  // The file must exist for this one; a missing file gives an empty text.
  DWORD n = GetShortPathName(Path.c_str(), LibPathBuffer, LibPathBufferSize);
  R = n == 0 || n >= static_cast<DWORD>(LibPathBufferSize) ? std::string() : BufferText();
}

void GetLongPath(const std::string& Path, std::string& R) {
  // The long names come from a round trip through the shell: the path becomes an ID list and the
  // list is read back as a path.
  TPIDLHolder list(GetIDList(Path));
  std::string r;
  PathFromIDList(list.PIDL, r);
  R = r;
}

void SpecialFolderPath(int CSIDL, std::string& Path) {
  TPIDLHolder list;
  std::string r;
  // Folders that exist only in the shell have no path, so an empty result is normal for some CSIDL
  // values.
  if (GetSpecialFolderIDList(list.PIDL, CSIDL)) PathFromIDList(list.PIDL, r);
  Path = r;
}

void SplitExt(const std::string& Path, std::string& Name, std::string& Ext) {
  size_t dot = Path.rfind('.');
  size_t slash = Path.rfind('\\');
  // A dot before the last backslash belongs to a folder, so "C:\v1.2\readme" has no extension.
  // Only the last dot counts: "a.tar.gz" splits into "a.tar" and ".gz", and the dot stays with
  // Ext.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    Name = Path;
    Ext.clear();
    return;
  }
  std::string p = Path;
  Ext = p.substr(dot);
  Name = p.substr(0, dot);
}

void RemoveExt(const std::string& Path, std::string& Name) {
  std::string ext;
  SplitExt(Path, Name, ext);
}

// Walks a path from its end, with Pos counted from 1 and carried between calls. For "C:\A\B" and
// Pos 6 the calls give "B" (Pos 4), "A\B" (Pos 2) and the whole path (Pos 0): each Element runs to
// the end of the path. A Pos below 1 gives the whole path and stays put. Backslashes in the first
// two places are passed over, so the start of a network path is not split.
void PrevPathElement(const std::string& Path, int& Pos, std::string& Element) {
  const std::string path = Path;
  Element = path;
  Pos = std::min(Pos, Length(path));
  if (Pos < 1) return;
  while (Pos > 1 && !(CharAt(path, Pos) == '\\' && Pos > 2)) --Pos;
  Element = Pos == 1 ? Copy(path, 1, MAX_PATH) : Copy(path, Pos + 1, MAX_PATH);
  --Pos;
}

void QuoteStr(const std::string& S, std::string& R) { R = "\"" + S + "\""; }

void QuoteIfSpaced(const std::string& S, std::string& R) {
  // Text that already starts with a quote is left alone, so a second call adds nothing. Only
  // spaces are looked for; QuoteParam also handles tabs, line breaks and inner quotes.
  if (!S.empty() && S[0] != '"' && S.find(' ') != std::string::npos)
    QuoteStr(S, R);
  else
    R = S;
}

void QuoteParam(const std::string& S, std::string& R) {
  if (S.find_first_of(" \t\n\v\"") == std::string::npos) {
    R = S;
    return;
  }
  // The command-line splitter's rules read back: backslashes are literal
  // unless they come before a quote, where each is doubled and the quote escaped.
  std::string r = "\"";
  size_t slashes = 0;
  for (char c : S) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // One backslash before a quote becomes three and then the quote: two stand for the backslash,
    // the third escapes the quote. Before other characters the run is written unchanged.
    r.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    r += c;
  }
  r.append(slashes * 2, '\\');
  R = r + "\"";
}

void UnquoteStr(const std::string& S, std::string& R) {
  if (S.empty() || S[0] != '"') {
    R = S;
    return;
  }
  // The closing quote goes only when there is one: an unclosed text keeps its end.
  std::string r = S.substr(1);
  if (!r.empty() && r.back() == '"') r.pop_back();
  R = r;
}

void CapitaliseVerb(const std::string& S, std::string& R) {
  std::string r = AnsiLowerCase(S);
  // A leading menu ampersand is skipped, so "&OPEN" becomes "&Open". A lone "&" is treated as the
  // letter itself.
  size_t at = r.size() > 1 && r[0] == '&' ? 1 : 0;
  if (at < r.size()) {
    size_t n = CharLen(r, at);
    // The whole UTF-8 character is replaced, since its capital may differ in more than one byte or
    // in length.
    r.replace(at, n, AnsiUpperCase(r.substr(at, n)));
  }
  R = r;
}

void RemoveBadFileChars(const std::string& S, std::string& R) {
  std::string r;
  // Zero bytes are dropped too, because strchr also finds the end of its own list.
  for (char c : S)
    if (!std::strchr("\"*/:<>?\\|", c)) r += c;
  R = r;
}
