// REGEDIT.EXE of the stand-in: exports and imports registry scripts (REGEDIT4),
// and without arguments opens its window of keys and values.
//   REGEDIT.EXE                 the registry editor's window (the usage without a display)
//   REGEDIT.EXE /E FILE [KEY]   writes KEY with everything below it (all when no KEY)
//   REGEDIT.EXE /S FILE         imports FILE without asking
// It links only the registry, the prefix and the paths. Its window, when it has
// one, is a module of its own (lib/REGEDIT_Window.so beside the program, with
// extern "C" int RegeditWindowMain(int, char**)) loaded only without arguments:
// a script's export or import loads nothing of the window system. The module
// carries its own copy of the registry's code, so nothing here opens the
// registry before it is loaded.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Prefix.h"
#include "WinReg.h"

#include "private/Utf16.h"

namespace {

struct Root {
  const char* Long;
  const char* Short;
  HKEY Key;
};
const Root kRoots[] = {
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
};

std::string Upper(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

std::string Trim(const std::string& S) {
  size_t b = S.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = S.find_last_not_of(" \t\r");
  return S.substr(b, e - b + 1);
}

// "HKEY_CURRENT_USER\Software\X" (or "HKCU\Software\X") into the root and the rest.
bool ParseKeyPath(const std::string& Path, HKEY& Key, std::string& Rest) {
  size_t slash = Path.find('\\');
  std::string root = Upper(Path.substr(0, slash));
  Rest = slash == std::string::npos ? "" : Path.substr(slash + 1);
  while (!Rest.empty() && Rest.back() == '\\') Rest.pop_back();
  for (const Root& r : kRoots)
    if (root == r.Long || root == r.Short) {
      Key = r.Key;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- export

// The export's text: a few megabytes of short lines, appended in place, growing
// with realloc, which remaps a large block's pages instead of copying them. It
// is written out only once the whole export was read: a failed one leaves the
// file as it was.
class Text {
public:
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { std::free(FData); }
  void Append(const char* P, size_t N) {
    if (FSize + N > FCapacity) Grow(N);
    std::memcpy(FData + FSize, P, N);
    FSize += N;
  }
  void Append(std::string_view S) { Append(S.data(), S.size()); }
  void Append(char C) {
    if (FSize == FCapacity) Grow(1);
    FData[FSize++] = C;
  }
  void Append(const Text& Other) { Append(Other.FData ? Other.FData : "", Other.FSize); }
  size_t Size() const { return FSize; }
  // False when the file took less than all of it.
  bool WriteTo(int Fd) const {
    for (size_t done = 0; done < FSize;) {
      ssize_t n = write(Fd, FData + done, FSize - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

private:
  void Grow(size_t N) {
    size_t capacity = std::max(FSize + N, FCapacity * 2 + 4096);
    char* p = static_cast<char*>(std::realloc(FData, capacity));
    if (!p) throw std::bad_alloc();
    FData = p;
    FCapacity = capacity;
  }

  char* FData = nullptr;
  size_t FSize = 0, FCapacity = 0;
};

void AppendQuoted(Text& Out, const char* S, size_t Size) {
  Out.Append('"');
  size_t run = 0;  // the start of the text not yet appended
  for (size_t i = 0; i < Size; ++i)
    if (S[i] == '\\' || S[i] == '"') {
      Out.Append(S + run, i - run);
      Out.Append('\\');
      run = i;
    }
  Out.Append(S + run, Size - run);
  Out.Append('"');
}

// Hex data after the line's first LineSize characters, going on over lines of
// at most 80 characters (the "\" included).
void AppendHexData(Text& Out, size_t LineSize, const BYTE* Data, size_t Size) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < Size; ++i) {
    size_t piece = i + 1 < Size ? 3 : 2;
    if (LineSize + piece > 78 && LineSize > 2) {
      Out.Append("\\\r\n  ");
      LineSize = 2;
    }
    char hex[3] = {digits[Data[i] >> 4], digits[Data[i] & 15], ','};
    Out.Append(hex, piece);
    LineSize += piece;
  }
  Out.Append("\r\n");
}

// A REG_SZ that a quoted string carries back unchanged: one #0, at the end, and no line breaks.
bool PlainString(const BYTE* Data, size_t Size) {
  if (Size == 0 || Data[Size - 1] != 0) return false;
  for (size_t i = 0; i + 1 < Size; ++i)
    if (Data[i] == 0 || Data[i] == '\r' || Data[i] == '\n') return false;
  return true;
}

void AppendValueLine(Text& Out, const RegTreeValue& V) {
  size_t lineStart = Out.Size();
  if (V.NameSize == 0)
    Out.Append('@');
  else
    AppendQuoted(Out, V.Name, V.NameSize);
  Out.Append('=');
  if (V.Type == REG_SZ && PlainString(V.Data, V.DataSize)) {
    AppendQuoted(Out, reinterpret_cast<const char*>(V.Data), V.DataSize - 1);
    Out.Append("\r\n");
    return;
  }
  char buf[32];
  if (V.Type == REG_DWORD && V.DataSize == 4) {
    const BYTE* d = V.Data;
    unsigned v = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<unsigned>(d[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x\r\n", v);
    Out.Append(buf);
    return;
  }
  if (V.Type == REG_BINARY) {
    Out.Append("hex:");
  } else {
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(V.Type));
    Out.Append(buf);
  }
  AppendHexData(Out, Out.Size() - lineStart, V.Data, V.DataSize);
}

// The sections of the current user's key below HKEY_USERS, kept to be written
// again as HKEY_CURRENT_USER (its own key only when it has values) without
// reading them a second time.
struct UserPart {
  std::string Exact, Name;  // as the registry has it, and folded
  std::string Path;  // as the export writes it, once found
  Text Sections;
};

// Writes the sections of the keys as the registry hands them over: each key's
// path, its values and a blank line; the key read itself only when it has values
// or WriteEmpty is on.
class Exporter : public RegTreeReader {
public:
  Exporter(Text& Out, bool WriteEmpty, UserPart* User) : FOut(Out), FWriteEmpty(WriteEmpty), FUser(User) {}
  void Key(const std::string& Path, size_t Depth) override {
    EndSection();
    if (FUser && Depth <= 1) {
      FInUser = false;
      std::string name = Path.substr(Path.rfind('\\') + 1);
      if (Depth == 1 && FUser->Path.empty() && (name == FUser->Exact || Upper(name) == FUser->Name)) {
        FUser->Path = Path;
        FInUser = FUserPending = true;
      }
    } else if (FInUser) {
      Open(FUser->Sections, "HKEY_CURRENT_USER" + Path.substr(FUser->Path.size()));
      FUserOpen = true;
    }
    if (Depth == 0 && !FWriteEmpty) {
      FPending = Path;  // written with its first value
    } else {
      Open(FOut, Path);
      FOpen = true;
    }
  }
  void Value(const RegTreeValue& V) override {
    if (!FOpen) {
      Open(FOut, FPending);
      FOpen = true;
    }
    AppendValueLine(FOut, V);
    if (FUserPending) {
      Open(FUser->Sections, "HKEY_CURRENT_USER");
      FUserPending = false;
      FUserOpen = true;
    }
    if (FUserOpen) AppendValueLine(FUser->Sections, V);
  }
  void EndSection() {
    if (FOpen) FOut.Append("\r\n");
    if (FUserOpen) FUser->Sections.Append("\r\n");
    FOpen = FUserOpen = FUserPending = false;
  }

private:
  static void Open(Text& To, const std::string& Path) {
    To.Append('[');
    To.Append(Path);
    To.Append("]\r\n");
  }

  Text& FOut;
  bool FWriteEmpty;
  UserPart* FUser;
  bool FOpen = false;
  std::string FPending;
  bool FInUser = false;       // within the user's subtree
  bool FUserPending = false;  // the user's own key, copied only with values
  bool FUserOpen = false;     // a copied section is open
};

// Key and everything below it, each key after its parent and its subkeys in
// their order, as one read of the registry saw them.
bool ExportKey(HKEY Key, bool WriteEmpty, Text& Out, std::string& Error, UserPart* User = nullptr) {
  Exporter exporter(Out, WriteEmpty, User);
  LONG rc = RegReadTree(Key, exporter);
  if (rc != ERROR_SUCCESS) {
    Error = "cannot read " + RegKeyPath(Key) + " (error " + std::to_string(rc) + ")";
    return false;
  }
  exporter.EndSection();
  return true;
}

int Export(const std::string& File, const std::string* KeyPath) {
  // One snapshot: keys that other processes delete or add meanwhile are either
  // wholly in the file or not at all.
  RegBeginSnapshot();
  struct EndSnapshot {
    ~EndSnapshot() { RegEndSnapshot(); }
  } endSnapshot;
  HKEY key = 0;
  if (KeyPath) {
    HKEY root = 0;
    std::string rest;
    if (!ParseKeyPath(*KeyPath, root, rest)) {
      std::fprintf(stderr, "REGEDIT: %s is no registry key\n", KeyPath->c_str());
      return 1;
    }
    LONG rc = RegOpenKeyEx(root, rest.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "REGEDIT: cannot open %s (error %d)\n", KeyPath->c_str(), static_cast<int>(rc));
      return 1;
    }
  }
  struct CloseKey {
    HKEY Key;
    ~CloseKey() {
      if (Key) RegCloseKey(Key);
    }
  } closeKey{key};
  Text out;
  out.Append("REGEDIT4\r\n\r\n");
  std::string error;
  bool ok;
  if (KeyPath) {
    ok = ExportKey(key, true, out, error);
  } else {
    // HKEY_CURRENT_USER again under its own name, where a person looks for it.
    UserPart user;
    user.Exact = RegCurrentUserName();
    user.Name = Upper(user.Exact);
    ok = ExportKey(HKEY_LOCAL_MACHINE, false, out, error) && ExportKey(HKEY_USERS, false, out, error, &user);
    if (ok) out.Append(user.Sections);
  }
  if (!ok) {
    std::fprintf(stderr, "REGEDIT: %s\n", error.c_str());
    return 1;
  }
  std::string path = ArgToLinux(File);
  int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool written = fd >= 0 && out.WriteTo(fd);
  if (fd >= 0) written = close(fd) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "REGEDIT: cannot write %s\n", File.c_str());
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- import

// UTF-16LE (the text of Windows' newer scripts and of their string data) to UTF-8.
std::string Utf16ToUtf8(const BYTE* P, size_t Size) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < Size; i += 2) wide += static_cast<char16_t>(P[i] | (P[i + 1] << 8));
  return utf16::FromUtf16(wide.data(), wide.size());
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool ParseHexBytes(const std::string& Text, std::vector<BYTE>& Out) {
  Out.clear();
  std::string t = Trim(Text);
  if (t.empty()) return true;
  size_t pos = 0;
  for (;;) {
    size_t comma = t.find(',', pos);
    std::string item = Trim(t.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (item.empty() && comma == std::string::npos) break;  // a trailing comma
    if (item.empty() || item.size() > 2) return false;
    int v = 0;
    for (char c : item) {
      int d = HexDigit(c);
      if (d < 0) return false;
      v = v * 16 + d;
    }
    Out.push_back(static_cast<BYTE>(v));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

// A quoted string from Pos (at the opening quote); Pos ends after the closing one.
// Only \\ and \" are escapes: a lone backslash of a hand-written path stays.
bool ParseQuoted(const std::string& S, size_t& Pos, std::string& Out) {
  Out.clear();
  if (Pos >= S.size() || S[Pos] != '"') return false;
  for (size_t i = Pos + 1; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\\' && i + 1 < S.size() && (S[i + 1] == '\\' || S[i + 1] == '"')) {
      Out += S[++i];
    } else if (c == '"') {
      Pos = i + 1;
      return true;
    } else {
      Out += c;
    }
  }
  return false;
}

class Importer {
public:
  bool Run(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
      size_t nl = Text.find('\n', start);
      std::string line = Text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    std::string header = i < lines.size() ? Trim(lines[i]) : "";
    if (header == "Windows Registry Editor Version 5.00") {
      FUnicode = true;
    } else if (header != "REGEDIT4") {
      std::fprintf(stderr, "REGEDIT: not a registry script (no REGEDIT4 header)\n");
      return false;
    }
    for (++i; i < lines.size(); ++i) {
      std::string line = Trim(lines[i]);
      size_t lineNo = i + 1;
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        Section(line, lineNo);
        continue;
      }
      // Hex data may go on over lines ending with "\".
      size_t eq = ValueDataStart(line);
      if (eq != std::string::npos && Upper(line.substr(eq, 3)) == "HEX")
        while (!line.empty() && line.back() == '\\' && i + 1 < lines.size()) {
          line.pop_back();
          line += Trim(lines[++i]);
        }
      Value(line, lineNo);
    }
    CloseCurrent();
    return FOk;
  }

private:
  void Error(size_t Line, const std::string& Text) {
    std::fprintf(stderr, "REGEDIT: line %zu: %s\n", Line, Text.c_str());
    FOk = false;
  }

  void CloseCurrent() {
    if (FKey) RegCloseKey(FKey);
    FKey = 0;
  }

  // Where the data of a value line begins (after "name" =), npos when unparsable.
  static size_t ValueDataStart(const std::string& Line) {
    size_t pos = 0;
    std::string name;
    if (Line[0] == '@') {
      pos = 1;
    } else if (!ParseQuoted(Line, pos, name)) {
      return std::string::npos;
    }
    while (pos < Line.size() && (Line[pos] == ' ' || Line[pos] == '\t')) ++pos;
    if (pos >= Line.size() || Line[pos] != '=') return std::string::npos;
    ++pos;
    while (pos < Line.size() && (Line[pos] == ' ' || Line[pos] == '\t')) ++pos;
    return pos;
  }

  void Section(const std::string& Line, size_t LineNo) {
    CloseCurrent();
    FSeenSection = true;
    size_t close = Line.rfind(']');
    if (close == std::string::npos) return Error(LineNo, "no closing ] in " + Line);
    std::string path = Line.substr(1, close - 1);
    bool remove = !path.empty() && path[0] == '-';
    if (remove) path.erase(0, 1);
    HKEY root = 0;
    std::string rest;
    if (!ParseKeyPath(path, root, rest)) return Error(LineNo, "unknown root in [" + path + "]");
    if (remove) {
      LONG rc = rest.empty() ? ERROR_ACCESS_DENIED : RegDeleteKey(root, rest.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        Error(LineNo, "cannot delete " + path + " (error " + std::to_string(rc) + ")");
      return;
    }
    HKEY key = 0;
    LONG rc = RegCreateKeyEx(root, rest.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr);
    if (rc != ERROR_SUCCESS) return Error(LineNo, "cannot create " + path + " (error " + std::to_string(rc) + ")");
    FKey = key;
  }

  void Value(const std::string& Line, size_t LineNo) {
    size_t pos = 0;
    std::string name;
    if (Line[0] == '@') {
      pos = 1;
    } else if (!ParseQuoted(Line, pos, name)) {
      return Error(LineNo, "cannot read " + Line);
    }
    size_t at = ValueDataStart(Line);
    if (at == std::string::npos) return Error(LineNo, "no = in " + Line);
    if (!FKey) {
      // Below a section that failed or deleted its key nothing is written.
      if (!FSeenSection) Error(LineNo, "a value before the first [key]");
      return;
    }
    std::string data = Line.substr(at);
    DWORD type = REG_SZ;
    std::vector<BYTE> bytes;
    if (data == "-") {
      LONG rc = RegDeleteValue(FKey, name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        Error(LineNo, "cannot delete value " + name + " (error " + std::to_string(rc) + ")");
      return;
    }
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      std::string text;
      if (!ParseQuoted(data, p, text) || !Trim(data.substr(p)).empty()) return Error(LineNo, "bad string in " + Line);
      bytes.assign(text.begin(), text.end());
      bytes.push_back(0);
    } else if (Upper(data.substr(0, 6)) == "DWORD:") {
      std::string digits = Trim(data.substr(6));
      unsigned v = 0;
      if (digits.empty() || digits.size() > 8) return Error(LineNo, "bad dword in " + Line);
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return Error(LineNo, "bad dword in " + Line);
        v = v * 16 + static_cast<unsigned>(d);
      }
      type = REG_DWORD;
      bytes = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
    } else if (Upper(data.substr(0, 3)) == "HEX") {
      size_t colon = data.find(':');
      if (colon == std::string::npos) return Error(LineNo, "bad hex data in " + Line);
      std::string kind = data.substr(3, colon - 3);
      type = REG_BINARY;
      if (!kind.empty()) {
        if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')') return Error(LineNo, "bad type in " + Line);
        unsigned t = 0;
        std::string digits = kind.substr(1, kind.size() - 2);
        if (digits.empty() || digits.size() > 8) return Error(LineNo, "bad type in " + Line);
        for (char c : digits) {
          int d = HexDigit(c);
          if (d < 0) return Error(LineNo, "bad type in " + Line);
          t = t * 16 + static_cast<unsigned>(d);
        }
        type = t;
      }
      if (!ParseHexBytes(data.substr(colon + 1), bytes)) return Error(LineNo, "bad hex data in " + Line);
      // Newer scripts carry string data as UTF-16; ours keeps UTF-8.
      if (FUnicode && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
        std::string u = Utf16ToUtf8(bytes.data(), bytes.size());
        bytes.assign(u.begin(), u.end());
      }
    } else {
      return Error(LineNo, "unknown data in " + Line);
    }
    LONG rc = RegSetValueEx(FKey, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (rc != ERROR_SUCCESS) Error(LineNo, "cannot write value " + name + " (error " + std::to_string(rc) + ")");
  }

  HKEY FKey = 0;
  bool FSeenSection = false;
  bool FUnicode = false;
  bool FOk = true;
};

int Import(const std::string& File) {
  std::string path = ArgToLinux(File);
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "REGEDIT: cannot open %s\n", File.c_str());
    return 1;
  }
  std::string raw;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) raw.append(buf, n);
  bool readOk = !std::ferror(f);
  std::fclose(f);
  if (!readOk) {
    std::fprintf(stderr, "REGEDIT: cannot read %s\n", File.c_str());
    return 1;
  }
  std::string text;
  if (raw.size() >= 2 && static_cast<BYTE>(raw[0]) == 0xFF && static_cast<BYTE>(raw[1]) == 0xFE)
    text = Utf16ToUtf8(reinterpret_cast<const BYTE*>(raw.data()) + 2, raw.size() - 2);
  else if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text = raw.substr(3);
  else
    text = raw;
  // One transaction: other processes see the script's changes all at once, and a
  // script cut short by a kill leaves nothing half-imported.
  RegBeginBatch();
  Importer importer;
  bool ok = importer.Run(text);
  LONG rc = RegEndBatch();
  if (rc != ERROR_SUCCESS) {
    std::fprintf(stderr, "REGEDIT: cannot write the registry (error %d)\n", static_cast<int>(rc));
    return 1;
  }
  return ok ? 0 : 1;
}

void Usage(FILE* To) {
  std::fprintf(To,
               "Usage: REGEDIT.EXE /E FILE [KEY]   export KEY (all of the registry without KEY) to FILE\n"
               "       REGEDIT.EXE /S FILE         import the registry script FILE\n"
               "FILE is a Linux path when it begins with \"/\", else a Windows path.\n");
}

// The window's module, when it was built; -1 without one.
int RunWindow(int argc, char** argv) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return -1;
  std::string dir(exe, static_cast<size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  std::string module = dir + "lib/REGEDIT_Window.so";
  if (access(module.c_str(), R_OK) != 0) return -1;
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "REGEDIT: %s\n", dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<int (*)(int, char**)>(dlsym(handle, "RegeditWindowMain"));
  if (!entry) {
    std::fprintf(stderr, "REGEDIT: %s has no RegeditWindowMain\n", module.c_str());
    return 1;
  }
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  if (argc < 2) {
    int rc = RunWindow(argc, argv);
    if (rc >= 0) return rc;
    Usage(stdout);
    std::printf("There is no display to show the registry editor's window on.\n");
    return 0;
  }
  std::string sw = Upper(argv[1]);
  if ((sw == "/E" || sw == "-E") && (argc == 3 || argc == 4)) {
    std::string key = argc == 4 ? argv[3] : "";
    return Export(argv[2], argc == 4 ? &key : nullptr);
  }
  if ((sw == "/S" || sw == "-S") && argc == 3) return Import(argv[2]);
  Usage(stderr);
  return 1;
}
