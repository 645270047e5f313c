// The shell folders as the desktop sees them, and Windows' deferred renames at
// its start.
#include "private/ShellFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>

#include "Prefix.h"

namespace shellfolders {

namespace {

std::string Real(const std::string& Path) {
  char buf[PATH_MAX];
  return realpath(Path.c_str(), buf) ? std::string(buf) : std::string();
}

void MakeDirs(const std::string& Path) {
  for (size_t pos = 1; pos != std::string::npos;) {
    pos = Path.find('/', pos + 1);
    mkdir(Path.substr(0, pos).c_str(), 0755);
  }
}

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : "";
}

std::string XdgDir(const char* Var, const char* Fallback) {
  const char* v = std::getenv(Var);
  if (v && *v == '/') return v;
  std::string home = HomeDir();
  return home.empty() ? std::string() : home + "/" + Fallback;
}

std::uint64_t Fnv(const std::string& S) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : S) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string Hex(std::uint64_t V) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(V));
  return buf;
}

// One argument of a desktop entry's Exec key, before the escapes of a value.
std::string ExecArg(const std::string& S) {
  bool plain = !S.empty() && S.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos;
  if (plain) return S;
  std::string r = "\"";
  for (char c : S) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
    r += c;
    if (c == '%') r += '%';
  }
  return r + "\"";
}

// A value of a desktop entry: one line, the escapes of the specification.
std::string EntryValue(const std::string& S) {
  std::string r;
  for (char c : S) {
    if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else if (c == '\t') r += "\\t";
    else if (c == '\\') r += "\\\\";
    else r += c;
  }
  return r;
}

// A text a value can hold: UTF-8, with no control character but those the
// escapes above spell.
bool Writable(const std::string& S) {
  if (!g_utf8_validate(S.data(), static_cast<gssize>(S.size()), nullptr)) return false;
  for (unsigned char c : S)
    if ((c < 0x20 && c != '\n' && c != '\t' && c != '\r') || c == 0x7f) return false;
  return true;
}

bool IsShortcutName(const std::string& Name) {
  if (Name.size() < 5) return false;
  const char* ext = Name.c_str() + Name.size() - 4;
  return strcasecmp(ext, ".lnk") == 0 || strcasecmp(ext, ".pif") == 0;
}

struct Folders {
  std::string Prefix;     // resolved
  std::string StartMenu;  // resolved Linux folders
  std::string StartUp;
  std::string Windows;
};

Folders Find() {
  Folders f;
  f.Prefix = Real(PrefixDir());
  f.StartMenu = Real(WinToLinux("C:\\WINDOWS\\Start Menu"));
  f.StartUp = Real(WinToLinux("C:\\WINDOWS\\Start Menu\\Programs\\StartUp"));
  f.Windows = Real(WinToLinux("C:\\WINDOWS"));
  return f;
}

// Every shortcut below Dir, links not followed into other places.
void Shortcuts(const std::string& Dir, int Depth, std::vector<std::string>& Out) {
  if (Depth > 16) return;
  DIR* d = opendir(Dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = Dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      Shortcuts(path, Depth + 1, Out);
    else if (IsShortcutName(name))
      Out.push_back(path);
  }
  closedir(d);
}

bool FolderHasEntries(const std::string& Dir) {
  DIR* d = opendir(Dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' || strcasecmp(e->d_name, "desktop.ini") == 0) continue;
    any = true;
    break;
  }
  closedir(d);
  return any;
}

std::string StartExe(const Folders& F) { return F.Windows + "/START.EXE"; }

// The Exec value, escaped as a value: its arguments' backslashes and line
// breaks reach the command line as they are.
std::string Exec(const Folders& F, const std::string& Arg) {
  return EntryValue("env " + ExecArg("LUMORRA_PREFIX=" + F.Prefix) + " " + ExecArg(StartExe(F)) + " " + ExecArg(Arg));
}

// Puts Text at Path unless it is there already; an entry of ours only.
void Put(const std::string& Path, const std::string& Text) {
  if (ReadWhole(Path) == Text) return;
  WriteWhole(Path, Text);
}

// The entries of this prefix in Dir whose names begin with Stem.
std::vector<std::string> OurEntries(const std::string& Dir, const std::string& Stem, const std::string& Prefix) {
  std::vector<std::string> r;
  DIR* d = opendir(Dir.c_str());
  if (!d) return r;
  const std::string mark = "\nX-Lumorra-Prefix=" + EntryValue(Prefix) + "\n";
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind(Stem, 0) != 0 || name.size() < 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
    std::string path = Dir + "/" + name;
    if (ReadWhole(path).find(mark) != std::string::npos) r.push_back(path);
  }
  closedir(d);
  return r;
}

bool Inside(const std::string& Path, const std::string& Dir) {
  return !Dir.empty() && Path.size() > Dir.size() && Path.compare(0, Dir.size(), Dir) == 0 && Path[Dir.size()] == '/';
}

}  // namespace

void Sync() {
  Folders f = Find();
  if (f.Prefix.empty() || f.StartMenu.empty()) return;

  // The StartUp folder: one entry that opens its items at the log-in.
  std::string autostart = XdgDir("XDG_CONFIG_HOME", ".config");
  if (!autostart.empty()) {
    autostart += "/autostart";
    std::string entry = autostart + "/lumorra-startup-" + Hex(Fnv(f.Prefix)) + ".desktop";
    if (!f.StartUp.empty() && FolderHasEntries(f.StartUp)) {
      MakeDirs(autostart);
      Put(entry, "[Desktop Entry]\nType=Application\nName=Lumorra StartUp folder\n"
                 "Comment=Opens the entries of the StartUp folder\nExec=" +
                     Exec(f, "/StartUp") + "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\nX-Lumorra-Prefix=" +
                     EntryValue(f.Prefix) + "\n");
    } else {
      for (const std::string& old : OurEntries(autostart, "lumorra-startup-", f.Prefix)) unlink(old.c_str());
    }
  }

  // The Start Menu tree: an application entry per shortcut.
  std::string apps = XdgDir("XDG_DATA_HOME", ".local/share");
  if (apps.empty()) return;
  apps += "/applications";
  std::vector<std::string> links;
  Shortcuts(f.StartMenu, 0, links);
  std::map<std::string, std::string> wanted;
  for (const std::string& link : links) {
    std::string file = link.substr(link.rfind('/') + 1);
    std::string name = file.substr(0, file.size() - 4);
    // A name no entry can spell gets none rather than another command.
    if (!Writable(link) || !Writable(LinuxToWin(link))) continue;
    wanted[apps + "/lumorra-" + Hex(Fnv(f.Prefix + "\n" + link)) + ".desktop"] =
        "[Desktop Entry]\nType=Application\nName=" + EntryValue(name) + "\nExec=" + Exec(f, link) +
        "\nIcon=application-x-executable\nX-Lumorra-Shortcut=" + EntryValue(LinuxToWin(link)) +
        "\nX-Lumorra-Prefix=" + EntryValue(f.Prefix) + "\n";
  }
  for (const std::string& old : OurEntries(apps, "lumorra-", f.Prefix))
    if (!wanted.count(old)) unlink(old.c_str());
  if (!wanted.empty()) MakeDirs(apps);
  for (const auto& [path, text] : wanted) Put(path, text);
}

void Changed(const std::string& LinuxPath) {
  if (LinuxPath.empty()) return;
  size_t slash = LinuxPath.find_last_of('/');
  if (slash == std::string::npos) return;
  std::string dir = Real(slash == 0 ? "/" : LinuxPath.substr(0, slash));
  std::string menu = Real(WinToLinux("C:\\WINDOWS\\Start Menu"));
  if (dir.empty() || menu.empty() || (dir != menu && !Inside(dir, menu))) return;
  Sync();
}

}  // namespace shellfolders
