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
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

std::string Quoted(const std::string& S) {
  std::string out = "\"";
  for (char c : S) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string HexData(const std::string& Prefix, const std::vector<BYTE>& Data) {
  static const char digits[] = "0123456789abcdef";
  std::string out, line = Prefix;
  for (size_t i = 0; i < Data.size(); ++i) {
    std::string piece = {digits[Data[i] >> 4], digits[Data[i] & 15]};
    if (i + 1 < Data.size()) piece += ',';
    if (line.size() + piece.size() > 78 && line.size() > 2) {
      out += line + "\\\r\n";
      line = "  ";
    }
    line += piece;
  }
  return out + line + "\r\n";
}

// A REG_SZ that a quoted string carries back unchanged: one #0, at the end, and no line breaks.
bool PlainString(const std::vector<BYTE>& Data) {
  if (Data.empty() || Data.back() != 0) return false;
  for (size_t i = 0; i + 1 < Data.size(); ++i)
    if (Data[i] == 0 || Data[i] == '\r' || Data[i] == '\n') return false;
  return true;
}

std::string ValueLine(const std::string& Name, DWORD Type, const std::vector<BYTE>& Data) {
  std::string head = Name.empty() ? "@=" : Quoted(Name) + "=";
  if (Type == REG_SZ && PlainString(Data))
    return head + Quoted(std::string(reinterpret_cast<const char*>(Data.data()), Data.size() - 1)) + "\r\n";
  if (Type == REG_DWORD && Data.size() == 4) {
    unsigned v = Data[0] | (Data[1] << 8) | (Data[2] << 16) | (static_cast<unsigned>(Data[3]) << 24);
    char buf[32];
    std::snprintf(buf, sizeof buf, "dword:%08x\r\n", v);
    return head + buf;
  }
  if (Type == REG_BINARY) return HexData(head + "hex:", Data);
  char buf[32];
  std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(Type));
  return HexData(head + buf, Data);
}

std::string ReadError(HKEY Key, LONG Rc) {
  return "cannot read " + RegKeyPath(Key) + " (error " + std::to_string(Rc) + ")";
}

// The section of one key: its path and its values (nothing when it has none and
// WriteEmpty is off).
// The buffers grow when a name or a value does not fit (ERROR_MORE_DATA): asking
// for the largest sizes first would read every value twice.
bool ExportValues(HKEY Key, bool WriteEmpty, std::string& Out, std::string& Error, std::vector<char>& name,
                  std::vector<BYTE>& data) {
  std::string section;
  LONG rc;
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
    rc = RegEnumValue(Key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_MORE_DATA) {
      name.resize(name.size() * 2 + 256);
      data.resize(std::max<size_t>(data.size() * 2, dataSize) + 256);
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      Error = ReadError(Key, rc);
      return false;
    }
    section += ValueLine(std::string(name.data(), nameSize), type,
                         std::vector<BYTE>(data.begin(), data.begin() + dataSize));
  }
  if (WriteEmpty || !section.empty()) Out += "[" + RegKeyPath(Key) + "]\r\n" + section + "\r\n";
  return true;
}

// The subtree found under HKEY_USERS for the current user, to be written again
// as HKEY_CURRENT_USER without walking it a second time.
struct UserPart {
  std::string Exact, Name;  // as the registry has it, and folded
  std::string Path;  // as the export wrote it
  size_t Begin = std::string::npos, End = std::string::npos;
};

// Key and everything below it, each key after its parent and its subkeys in
// their order, without recursion: no depth of tree exhausts the stack.
bool ExportKey(HKEY Key, bool WriteEmpty, std::string& Out, std::string& Error, UserPart* User = nullptr) {
  struct Frame {
    HKEY Key;
    DWORD Next = 0;
    std::vector<char> Name;
  };
  std::vector<Frame> stack;
  std::vector<char> valueName(256);
  std::vector<BYTE> valueData(4096);
  auto enter = [&](HKEY K, bool Empty) {
    if (!ExportValues(K, Empty, Out, Error, valueName, valueData)) return false;
    stack.push_back({K, 0, std::vector<char>(256)});
    return true;
  };
  auto closeAll = [&] {
    for (Frame& f : stack)
      if (f.Key != Key) RegCloseKey(f.Key);
    stack.clear();
  };
  if (!enter(Key, WriteEmpty)) return false;
  while (!stack.empty()) {
    Frame& top = stack.back();
    DWORD size = static_cast<DWORD>(top.Name.size());
    LONG rc = RegEnumKeyEx(top.Key, top.Next, top.Name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) {
      if (top.Key != Key) RegCloseKey(top.Key);
      stack.pop_back();
      if (User && stack.size() == 1 && User->Begin != std::string::npos && User->End == std::string::npos)
        User->End = Out.size();
      continue;
    }
    if (rc == ERROR_MORE_DATA) {
      top.Name.resize(top.Name.size() * 2 + 256);
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      Error = ReadError(top.Key, rc);
      closeAll();
      return false;
    }
    ++top.Next;
    std::string child(top.Name.data(), size);
    HKEY sub = 0;
    rc = RegOpenKeyEx(top.Key, child.c_str(), 0, KEY_READ, &sub);
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
    if (rc != ERROR_SUCCESS) {
      Error = "cannot open " + RegKeyPath(top.Key) + "\\" + child + " (error " + std::to_string(rc) + ")";
      closeAll();
      return false;
    }
    if (User && stack.size() == 1 && User->Begin == std::string::npos &&
        (child == User->Exact || Upper(child) == User->Name)) {
      User->Begin = Out.size();
      User->Path = RegKeyPath(sub);
    }
    if (!enter(sub, true)) {
      RegCloseKey(sub);
      closeAll();
      return false;
    }
  }
  return true;
}

// The user's sections again under HKEY_CURRENT_USER; its own key only when it has values.
std::string AsCurrentUser(const std::string& Text, const UserPart& User) {
  std::string out;
  const std::string from = "[" + User.Path, to = "[HKEY_CURRENT_USER";
  size_t pos = User.Begin;
  bool first = true;
  while (pos < User.End) {
    size_t nl = Text.find("\r\n", pos);
    size_t next = nl == std::string::npos || nl + 2 > User.End ? User.End : nl + 2;
    std::string line = Text.substr(pos, next - pos);
    if (first) {
      first = false;
      // "[path]\r\n" directly followed by the blank line: a section without values.
      if (Text.compare(next, 2, "\r\n") == 0) {
        pos = next + 2;
        continue;
      }
    }
    if (line.compare(0, from.size(), from) == 0 && (line[from.size()] == ']' || line[from.size()] == '\\'))
      line = to + line.substr(from.size());
    out += line;
    pos = next;
  }
  return out;
}

bool WriteWholeFile(const std::string& Path, const std::string& Text) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(Text.data(), 1, Text.size(), f) == Text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

int Export(const std::string& File, const std::string* KeyPath) {
  std::string out = "REGEDIT4\r\n\r\n", error;
  // One snapshot: keys that other processes delete or add meanwhile are either
  // wholly in the file or not at all.
  RegBeginSnapshot();
  struct EndSnapshot {
    ~EndSnapshot() { RegEndSnapshot(); }
  } endSnapshot;
  if (KeyPath) {
    HKEY root = 0;
    std::string rest;
    if (!ParseKeyPath(*KeyPath, root, rest)) {
      std::fprintf(stderr, "REGEDIT: %s is no registry key\n", KeyPath->c_str());
      return 1;
    }
    HKEY key = 0;
    LONG rc = RegOpenKeyEx(root, rest.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "REGEDIT: cannot open %s (error %d)\n", KeyPath->c_str(), static_cast<int>(rc));
      return 1;
    }
    bool ok = ExportKey(key, true, out, error);
    RegCloseKey(key);
    if (!ok) {
      std::fprintf(stderr, "REGEDIT: %s\n", error.c_str());
      return 1;
    }
  } else {
    // HKEY_CURRENT_USER again under its own name, where a person looks for it.
    UserPart user;
    user.Exact = RegCurrentUserName();
    user.Name = Upper(user.Exact);
    if (!ExportKey(HKEY_LOCAL_MACHINE, false, out, error) || !ExportKey(HKEY_USERS, false, out, error, &user)) {
      std::fprintf(stderr, "REGEDIT: %s\n", error.c_str());
      return 1;
    }
    if (user.Begin != std::string::npos) {
      if (user.End == std::string::npos) user.End = out.size();
      out += AsCurrentUser(out, user);
    }
  }
  std::string path = ArgToLinux(File);
  if (path.empty() || !WriteWholeFile(path, out)) {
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
