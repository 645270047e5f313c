// Verbs of file types: HKEY_CLASSES_ROOT of the prefix's registry first, then
// the user's applications from the freedesktop desktop entries (GIO), and the
// terminal for the programs that want one.
#include "private/ShellVerbs.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Prefix.h"
#include "ShellAPI.h"
#include "Trace.h"
#include "WinBase.h"
#include "WinReg.h"
#include "private/Gio.h"
#include "private/ShellExec.h"

namespace shellverbs {

namespace {

// Asks the registry twice, first for the type and size, then for the data. Out is left untouched
// on failure, so callers start with an empty string. Nothing here expands the variables of a
// REG_EXPAND_SZ value; its text comes back as stored.
bool ReadString(HKEY Key, const char* Name, std::string& Out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(Key, Name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The extra zero byte ends the text even when the stored data lacks a NUL. Reading back through
  // c_str() also drops a stored one: "open" saved with its NUL has size 5, gets a 6-byte buffer
  // and comes out as 4 characters.
  std::string buf(size + 1, '\0');
  DWORD got = size + 1;
  if (RegQueryValueEx(Key, Name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) != ERROR_SUCCESS)
    return false;
  Out.assign(buf.c_str());
  return true;
}

// Gives 0 when the key can't be opened with this access; otherwise the caller owns the handle and
// must close it.
HKEY OpenClasses(const std::string& SubKey, DWORD Access) {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, SubKey.c_str(), 0, Access, &key) != ERROR_SUCCESS) return 0;
  return key;
}

}  // namespace

// A missing key, a missing default value and a value that is no string all come back as "".
// Callers that must tell an absent key from an empty one ask ClassesKeyExists.
std::string ClassesDefault(const std::string& SubKey) {
  HKEY key = OpenClasses(SubKey, KEY_QUERY_VALUE);
  if (!key) return "";
  std::string value;
  ReadString(key, "", value);
  RegCloseKey(key);
  return value;
}

bool ClassesKeyExists(const std::string& SubKey) {
  HKEY key = OpenClasses(SubKey, KEY_QUERY_VALUE);
  if (!key) return false;
  RegCloseKey(key);
  return true;
}

std::vector<std::string> ClassesSubKeys(const std::string& SubKey) {
  std::vector<std::string> out;
  HKEY key = OpenClasses(SubKey, KEY_ENUMERATE_SUB_KEYS);
  if (!key) return out;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // The size goes in as the buffer's capacity and comes back as the name's length, so it has to
    // be set afresh for each index.
    DWORD size = sizeof name;
    if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, size);
  }
  RegCloseKey(key);
  return out;
}

// An extension's key holds the name of its type key as the default value, as ".EXE" holds
// "exefile". The dot and at least one more character are required, so "." alone has no type.
std::string TypeOfExtension(const std::string& Ext) {
  if (Ext.size() < 2 || Ext[0] != '.') return "";
  return ClassesDefault(Ext);
}

// A registered type decides alone: if it lacks the verb the answer is false, and the built-in help
// command is not tried. Without a type, only .HLP with an empty verb or "open" gets a command.
bool ExtensionVerbCommand(const std::string& Ext, const std::string& Verb, std::string& Command) {
  std::string type = TypeOfExtension(Ext);
  if (!type.empty()) return VerbCommand(type, Verb, Command);
  Command.clear();
  // A help file opens in the stand-in's help viewer unless a type of the
  // user's says otherwise; answered here, nothing is written for it.
  if (strcasecmp(Ext.c_str(), ".HLP") != 0 || !(Verb.empty() || Verb == "open")) return false;
  char win[MAX_PATH];
  if (GetWindowsDirectory(win, sizeof win) == 0) return false;
  Command = std::string(win) + "\\WINHELP.EXE \"%1\"";
  return true;
}

// An empty Verb picks the default in three steps: the name stored at the shell key, then "open" if
// that key exists, then the first subkey listed. For "cplfile" as registered below the first step
// gives "cplopen". A verb whose command is missing or empty yields false, which is the case for
// the folder classes below.
bool VerbCommand(const std::string& TypeKey, const std::string& Verb, std::string& Command) {
  Command.clear();
  if (TypeKey.empty()) return false;
  const std::string shell = TypeKey + "\\shell";
  std::string verb = Verb;
  if (verb.empty()) {
    verb = ClassesDefault(shell);
    if (verb.empty() && ClassesKeyExists(shell + "\\open")) verb = "open";
    if (verb.empty()) {
      std::vector<std::string> verbs = ClassesSubKeys(shell);
      if (!verbs.empty()) verb = verbs.front();
    }
    if (verb.empty()) return false;
  }
  Command = ClassesDefault(shell + "\\" + verb + "\\command");
  return !Command.empty();
}

// The command is split into words before anything is filled in, so a file name with blanks stays
// one argument. Once split into %1 and %*, a program's command with File "/a/b c.exe" and Params x
// and y gives three arguments: "/a/b c.exe", "x" and "y".
std::vector<std::string> ExpandCommand(const std::string& Command, const std::string& File,
                                       const std::vector<std::string>& Params) {
  std::vector<std::string> words = SplitCommandLine(Command);
  std::vector<std::string> out;
  bool fileUsed = false;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    // Standing alone, %* spreads into one argument for each parameter, and into none when there
    // are none. Inside a longer word the loop below joins the parameters with blanks instead.
    if (word == "%*") {
      out.insert(out.end(), Params.begin(), Params.end());
      continue;
    }
    if (word.size() == 2 && word[0] == '%' && word[1] >= '2' && word[1] <= '9') {
      // %1 is the file, so numbering of the parameters begins at %2: %2 is Params[0] and %9 is
      // Params[7]. A word for a parameter that was not given is dropped, not passed as an empty
      // argument.
      size_t n = static_cast<size_t>(word[1] - '2');
      if (n < Params.size()) out.push_back(Params[n]);
      continue;
    }
    std::string r;
    bool substituted = false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = word[i];
      // A percent sign at the very end of a word has no code after it and stays as a plain
      // character.
      if (c != '%' || i + 1 >= word.size()) {
        r += c;
        continue;
      }
      char k = word[++i];
      if (k == '1' || k == 'L' || k == 'l') {
        r += File;
        fileUsed = substituted = true;
      } else if (k == '*') {
        for (size_t p = 0; p < Params.size(); ++p) r += (p ? " " : "") + Params[p];
        substituted = true;
      } else if (k >= '2' && k <= '9') {
        size_t n = static_cast<size_t>(k - '2');
        if (n < Params.size()) r += Params[n];
        substituted = true;
      } else if (k == '%') {
        r += '%';
      } else {
        // An unknown code keeps both of its characters, so "%x" passes through unchanged.
        r += '%';
        r += k;
      }
    }
    // The program word stays as written; the caller looks it up.
    out.push_back(substituted || w == 0 ? r : shellexec::ConvertArg(r));
  }
  // A command that never names the file gets it as the last argument. Only %1, %L and %l count as
  // naming it; %* does not.
  if (!fileUsed && !File.empty()) out.push_back(File);
  return out;
}

// ---- The stand-in's own file types.

namespace {

struct KeyValue {
  const char* Key;
  const char* Value;  // the default value; nullptr for a key without one
  // An empty name stands for the key's default value. Rows with a name of their own add further
  // values to a key that an earlier row made, as IsShortcut does for "lnkfile".
  const char* Name = "";
};

// Stops at the first row that fails and leaves the rows before it written. Several rows may name
// the same key, since creating a key that exists just opens it.
bool WriteKeys(const std::vector<KeyValue>& Keys) {
  for (const KeyValue& kv : Keys) {
    HKEY key = 0;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, kv.Key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    LONG rc = ERROR_SUCCESS;
    if (kv.Value)
      rc = RegSetValueEx(key, kv.Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kv.Value),
                         static_cast<DWORD>(std::strlen(kv.Value) + 1));
    // Closed before the result is looked at, so a failed write does not leak the handle.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
  }
  return true;
}

// Held for the whole registration, not just for reading gTypesPrefix. It is not recursive, so
// nothing called under it may enter RegisterStandInFileTypes again.
std::mutex gTypesMutex;
std::string gTypesPrefix;  // the prefix whose registry holds them (in this process)

}  // namespace

void EnsureStandInFileTypes() { RegisterStandInFileTypes(); }

}  // namespace shellverbs

using namespace shellverbs;

// Does its work once for each change of prefix: the remembered name makes later calls return at
// once, while another prefix is examined anew. The name is stored only after success, so a failed
// attempt is repeated at the next call.
void RegisterStandInFileTypes() {
  std::lock_guard<std::mutex> lock(gTypesMutex);
  const std::string prefix = PrefixDir();
  if (prefix.empty() || gTypesPrefix == prefix) return;
  char win[MAX_PATH];
  if (GetWindowsDirectory(win, sizeof win) == 0) return;
  // The table below keeps only a pointer to this text, so the string must live as long as the
  // table does.
  const std::string cplCommand = std::string(win) + "\\CONTROL.EXE \"%1\"";
  // The first row of Keys has to map the extension to its type key, because the code below takes
  // that row's value as the type's name.
  struct Type {
    const char* Ext;
    std::vector<KeyValue> Keys;
  };
  // A program is started as it is; a shortcut is followed by the shell itself;
  // a Control Panel extension goes to CONTROL.EXE.
  const std::vector<Type> types = {
      {".EXE",
       {{".EXE", "exefile"}, {"exefile", "Application"}, {"exefile\\shell", nullptr},
        {"exefile\\shell\\open", nullptr}, {"exefile\\shell\\open\\command", "\"%1\" %*"}}},
      {".PIF",
       {{".PIF", "piffile"}, {"piffile", "Shortcut to MS-DOS Program"}, {"piffile", "", "IsShortcut"},
        {"piffile", "", "NeverShowExt"}, {"piffile\\shell", nullptr}, {"piffile\\shell\\open", nullptr},
        {"piffile\\shell\\open\\command", "\"%1\" %*"}}},
      {".LNK",
       {{".LNK", "lnkfile"}, {"lnkfile", "Shortcut"}, {"lnkfile", "", "IsShortcut"},
        {"lnkfile", "", "NeverShowExt"}}},
      {".CPL",
       {{".CPL", "cplfile"}, {"cplfile", "Control Panel extension"}, {"cplfile\\shell", "cplopen"},
        {"cplfile\\shell\\cplopen", "Open with Control Panel"},
        {"cplfile\\shell\\cplopen\\command", cplCommand.c_str()}}},
  };
  // The classes of folders and drives, as the shell had them: their verbs
  // carry no command, so the stand-in's own folder handling runs them.
  const std::vector<std::vector<KeyValue>> classes = {
      {{"Directory", "File Folder"}, {"Directory\\shell", nullptr}, {"Directory\\shell\\find", nullptr}},
      {{"Drive", "Drive"}, {"Drive\\shell", nullptr}, {"Drive\\shell\\find", nullptr}},
      {{"Folder", "Folder"}, {"Folder\\shell", nullptr}, {"Folder\\shell\\open", nullptr},
       {"Folder\\shell\\explore", nullptr}},
  };
  // At every later start in the prefix they are all there: one read snapshot
  // finds so, without the write transaction (and its lock) of the batch below.
  bool there = true;
  RegBeginSnapshot();
  // Only the top key of each class and the extension keys are looked up, not the verbs beneath
  // them. A verb removed later from an existing type is therefore not put back.
  for (const std::vector<KeyValue>& c : classes) there = there && ClassesKeyExists(c.front().Key);
  for (const Type& t : types) there = there && ClassesKeyExists(t.Ext);
  RegEndSnapshot();
  if (there) {
    gTypesPrefix = prefix;
    return;
  }
  bool ok = true;
  // One transaction for the lot, not one for each key and value.
  RegBeginBatch();
  // WriteKeys stands before "&& ok" so that an earlier failure doesn't keep the remaining groups
  // from being written; ok still remembers the failure.
  for (const std::vector<KeyValue>& c : classes)
    if (!ClassesKeyExists(c.front().Key)) ok = WriteKeys(c) && ok;
  for (const Type& t : types) {
    // A type the user (or an earlier start) registered is kept as it is.
    if (ClassesKeyExists(t.Ext)) continue;
    std::string typeKey = t.Keys.front().Value;
    std::vector<KeyValue> keys = t.Keys;
    // The extension is free but its type key exists already, so just the link from extension to
    // type is written. The commands of the existing type stay as they are.
    if (ClassesKeyExists(typeKey)) keys = {t.Keys.front()};
    ok = WriteKeys(keys) && ok;
  }
  // RegEndBatch comes first in the expression because the batch has to be ended even when a write
  // failed.
  ok = RegEndBatch() == ERROR_SUCCESS && ok;
  if (ok) gTypesPrefix = prefix;
}

// ---- The user's applications.

namespace shellexec {

namespace {

std::string Str(const char* S) { return S ? std::string(S) : std::string(); }

// Copies everything it needs, so the result outlives Info, which stays with the caller. Of the
// strings read, only the icon is a fresh copy that must be freed; the others belong to Info. An
// entry that is no desktop entry keeps the defaults for file, terminal and icon.
DesktopApp FromInfo(const gio::Api& G, gpointer Info) {
  DesktopApp a;
  auto* info = static_cast<GAppInfo*>(Info);
  a.Id = Str(G.app_info_get_id(info));
  a.Name = Str(G.app_info_get_name(info));
  a.Exec = Str(G.app_info_get_commandline(info));
  if (GDesktopAppInfo* d = gio::AsDesktopAppInfo(G, Info)) {
    a.DesktopFile = Str(G.desktop_app_info_get_filename(d));
    a.Terminal = G.desktop_app_info_get_boolean(d, "Terminal");
    char* icon = G.desktop_app_info_get_string(d, "Icon");
    a.Icon = Str(icon);
    g_free(icon);
  }
  return a;
}

// The Exec key's words: blanks separate them; double quotes group, with a
// backslash escaping the next character inside them; single quotes group literally.
std::vector<std::string> SplitExec(const std::string& Exec) {
  std::vector<std::string> out;
  std::string cur;
  // Tells an empty quoted word from no word at all: a "" b gives three words, while several blanks
  // in a row give nothing extra. An unclosed quote runs to the end of the text, and its word still
  // counts.
  bool have = false;
  for (size_t i = 0; i < Exec.size(); ++i) {
    char c = Exec[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else if (c == '"') {
      have = true;
      for (++i; i < Exec.size() && Exec[i] != '"'; ++i) {
        if (Exec[i] == '\\' && i + 1 < Exec.size()) ++i;
        cur += Exec[i];
      }
    } else if (c == '\'') {
      have = true;
      for (++i; i < Exec.size() && Exec[i] != '\''; ++i) cur += Exec[i];
    } else if (c == '\\' && i + 1 < Exec.size()) {
      have = true;
      cur += Exec[++i];
    } else {
      have = true;
      cur += c;
    }
  }
  if (have) out.push_back(cur);
  return out;
}

std::string UriOf(const std::string& Target) {
  if (Target.empty() || Target[0] != '/') return Target;
  gchar* uri = g_filename_to_uri(Target.c_str(), nullptr, nullptr);
  std::string r = Str(uri);
  g_free(uri);
  return r;
}

// A local path for %f: a path stays, a file: URI is turned back; "" for others.
std::string PathOf(const std::string& Target) {
  if (Target.empty() || Target[0] == '/') return Target;
  gchar* p = g_filename_from_uri(Target.c_str(), nullptr, nullptr);
  std::string r = Str(p);
  g_free(p);
  return r;
}

std::string BaseName(const std::string& Path) {
  size_t s = Path.rfind('/');
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

}  // namespace

// Creating the GFile does not touch the disk, so a missing file shows only as a failed query.
// That, like an absent library, gives "", which callers treat as having no type.
std::string ContentTypeOf(const std::string& LinuxPath) {
  const gio::Api* g = gio::Library();
  if (!g) return "";
  GFile* f = g->file_new_for_path(LinuxPath.c_str());
  GFileInfo* info = g->file_query_info(f, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                       nullptr, nullptr);
  std::string type;
  if (info) {
    const char* ct = g->file_info_get_content_type(info);
    if (ct) {
      // The content type belongs to info and must be used before info is released. The MIME name
      // is a new string to free; when there is none, the content type itself is the answer.
      gchar* mime = g->content_type_get_mime_type(ct);
      type = Str(mime ? mime : ct);
      g_free(mime);
    }
    g->object_unref(info);
  }
  g->object_unref(f);
  return type;
}

// An application without a command line counts as none. App has been overwritten by then, so its
// content means something only when the result is true.
bool DefaultAppFor(const std::string& ContentType, DesktopApp& App) {
  if (ContentType.empty()) return false;
  const gio::Api* g = gio::Library();
  if (!g) return false;
  GAppInfo* info = g->app_info_get_default_for_type(ContentType.c_str(), FALSE);
  if (!info) return false;
  App = FromInfo(*g, info);
  g->object_unref(info);
  return !App.Exec.empty();
}

std::vector<DesktopApp> AppsInCategory(const std::string& Category) {
  std::vector<DesktopApp> out;
  const gio::Api* g = gio::Library();
  if (!g) return out;
  GList* all = g->app_info_get_all();
  for (GList* l = all; l; l = l->next) {
    GDesktopAppInfo* info = gio::AsDesktopAppInfo(*g, l->data);
    if (!info) continue;
    const char* cats = g->desktop_app_info_get_categories(info);
    if (!cats) continue;
    gchar** list = g_strsplit(cats, ";", -1);
    bool match = false;
    // Compares whole items of the semicolon-separated list with exact case, so a category that
    // merely contains the wanted name does not match.
    for (gchar** c = list; *c && !match; ++c) match = Category == *c;
    g_strfreev(list);
    if (match) out.push_back(FromInfo(*g, info));
  }
  g_list_free_full(all, g->object_unref);
  // Sorting by Id gives a steady order, which matters to FindTerminal: it takes the first entry
  // that can be run.
  std::sort(out.begin(), out.end(), [](const DesktopApp& A, const DesktopApp& B) { return A.Id < B.Id; });
  return out;
}

bool TakesUris(const DesktopApp& App) {
  for (const std::string& w : SplitExec(App.Exec))
    if (w.find("%u") != std::string::npos || w.find("%U") != std::string::npos) return true;
  return false;
}

std::vector<std::string> AppArgv(const DesktopApp& App, const std::string& Target) {
  // An empty target must become an empty list; a list holding one empty string would count as a
  // target.
  return AppArgv(App, Target.empty() ? std::vector<std::string>() : std::vector<std::string>{Target});
}

std::vector<std::string> AppArgv(const DesktopApp& App, const std::vector<std::string>& Targets) {
  std::vector<std::string> words = SplitExec(App.Exec);
  std::vector<std::string> argv;
  const std::string Target = Targets.empty() ? std::string() : Targets.front();
  for (const std::string& w : words) {
    if (w == "%F" || w == "%U") {
      for (const std::string& t : Targets) {
        std::string a = w == "%F" ? PathOf(t) : UriOf(t);
        // A target that has no local path, such as a web address given to %F, is left out instead
        // of becoming an empty argument.
        if (!a.empty()) argv.push_back(a);
      }
      continue;
    }
    if (w == "%f") {
      std::string p = PathOf(Target);
      if (!p.empty()) argv.push_back(p);
      continue;
    }
    if (w == "%u") {
      if (!Target.empty()) argv.push_back(UriOf(Target));
      continue;
    }
    if (w == "%i") {
      if (!App.Icon.empty()) {
        argv.push_back("--icon");
        argv.push_back(App.Icon);
      }
      continue;
    }
    std::string r;
    // Marks words built from codes alone, so that they vanish when the codes give nothing: "%c"
    // with an empty name is dropped, but "--title=%c" stays as "--title=". A word that was written
    // as empty quotes is kept.
    bool onlyCodes = !w.empty();
    for (size_t i = 0; i < w.size(); ++i) {
      if (w[i] != '%' || i + 1 >= w.size()) {
        r += w[i];
        onlyCodes = false;
        continue;
      }
      switch (w[++i]) {
        case '%': r += '%'; onlyCodes = false; break;
        case 'f': case 'F': r += PathOf(Target); break;
        case 'u': case 'U': r += UriOf(Target); break;
        case 'c': r += App.Name; break;
        case 'k': r += App.DesktopFile; break;
        default: break;  // %i inside a word and the deprecated codes
      }
    }
    if (!(onlyCodes && r.empty())) argv.push_back(r);
  }
  if (argv.empty()) return {};
  std::string program = FindOnPath(argv[0]);
  if (program.empty()) return {};
  argv[0] = program;
  return App.Terminal ? InTerminal(argv) : argv;
}

// ---- Desktop entry files as programs.

namespace {

// A desktop entry's key file; null when the file is none (or far too big for one).
GKeyFile* LoadEntry(const std::string& LinuxPath) {
  if (LinuxPath.size() < 8 || strcasecmp(LinuxPath.c_str() + LinuxPath.size() - 8, ".desktop") != 0) return nullptr;
  struct stat st;
  // The size is checked before loading because the key file is read as a whole. Exactly 1048576
  // bytes still pass.
  if (stat(LinuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1024 * 1024) return nullptr;
  GKeyFile* kf = g_key_file_new();
  // On success the caller owns the key file and must free it. A file that parses but has no
  // desktop entry group is refused here and freed at once.
  if (!g_key_file_load_from_file(kf, LinuxPath.c_str(), G_KEY_FILE_NONE, nullptr) ||
      !g_key_file_has_group(kf, G_KEY_FILE_DESKTOP_GROUP)) {
    g_key_file_free(kf);
    return nullptr;
  }
  return kf;
}

// A launcher as file managers trust one: a regular file that may be executed,
// or one of the system's own entries (under a system data folder), never a
// file that only came with the extension.
bool IsTrustedLauncher(const std::string& LinuxPath) {
  struct stat st;
  if (stat(LinuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (access(LinuxPath.c_str(), X_OK) == 0) return true;
  char buf[PATH_MAX];
  // Both the file and each data folder are resolved before they are compared, so symbolic links on
  // either side neither hide nor fake a match. The buffer is used again for the folders, hence the
  // copy into real.
  if (!realpath(LinuxPath.c_str(), buf)) return false;
  std::string real = buf;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/");
  for (std::string dir; std::getline(list, dir, ':');) {
    if (dir.empty() || dir[0] != '/' || !realpath(dir.c_str(), buf)) continue;
    std::string d = buf;
    // The character after the prefix must be a slash: with "/usr/share",
    // "/usr/share/applications/a.desktop" matches but "/usr/share2/a.desktop" does not.
    if (d != "/" && real.size() > d.size() && real.compare(0, d.size(), d) == 0 && real[d.size()] == '/') return true;
  }
  return false;
}

bool IsApplicationEntry(GKeyFile* Kf) {
  gchar* type = g_key_file_get_string(Kf, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
  bool app = type && std::strcmp(type, G_KEY_FILE_DESKTOP_TYPE_APPLICATION) == 0;
  g_free(type);
  return app;
}

// What the started process gets beside its entry's own settings; only
// async-signal-safe calls, as it runs between fork and exec.
struct ChildSetup {
  // Borrowed from the StartInfo, which must stay alive until the launch call returns; null leaves
  // the working directory alone.
  const char* Dir = nullptr;  // for an entry without a Path of its own
};

void SetUpChild(gpointer Data) {
  const ChildSetup* s = static_cast<const ChildSetup*>(Data);
  // A session of its own, as every program started here: it outlives us.
  setsid();
  // The signal mask and ignored signals survive exec, so without this reset the new program would
  // start with whatever this process had blocked or ignored. SIGKILL and SIGSTOP are passed over
  // because their handling can't be changed.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  // _exit ends the child without running the exit handlers or flushing the buffers it copied from
  // the parent, which would otherwise take effect twice.
  if (s->Dir && chdir(s->Dir) != 0) _exit(127);
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null > 0) {
    // The copy made by dup2 does not carry the close-on-exec flag, so standard input stays open on
    // /dev/null in the new program while the extra descriptor is closed.
    dup2(null, 0);
    close(null);
  }
}

// Shared between LaunchDesktopFile, which fills Argvs before the launch, and OnLaunched, which
// uses them up in order and records the processes.
struct Launched {
  std::vector<std::vector<std::string>> Argvs;  // what each process runs, for the trace
  size_t Next = 0;
  int FirstPid = 0;
  int Count = 0;
};

// Runs for each process GIO starts. Only the first process id is kept for the caller; should there
// be more processes than prepared argument lists, the trace line shows the id alone.
void OnLaunched(GDesktopAppInfo*, GPid Pid, gpointer Data) {
  auto* l = static_cast<Launched*>(Data);
  if (!l->FirstPid) l->FirstPid = Pid;
  ++l->Count;
  std::vector<std::string> argv;
  if (l->Next < l->Argvs.size()) argv = l->Argvs[l->Next++];
  TraceLine("Process", TraceArgv(argv) + (argv.empty() ? "" : " ") + "(pid " + std::to_string(Pid) + ")");
}

// Translates GLib's spawn errors into the codes ShellExecute's callers know. No error object, or
// one from another error domain, counts as file not found.
int SpawnErrorCode(const GError* Error) {
  if (!Error || Error->domain != G_SPAWN_ERROR) return SE_ERR_FNF;
  switch (Error->code) {
    case G_SPAWN_ERROR_NOENT:
    case G_SPAWN_ERROR_NOTDIR: return SE_ERR_FNF;
    case G_SPAWN_ERROR_CHDIR: return SE_ERR_PNF;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
    case G_SPAWN_ERROR_ISDIR: return SE_ERR_ACCESSDENIED;
    case G_SPAWN_ERROR_NOEXEC:
    case G_SPAWN_ERROR_LIBBAD: return ERROR_BAD_FORMAT;
    case G_SPAWN_ERROR_NOMEM:
    case G_SPAWN_ERROR_TOO_BIG:
    case G_SPAWN_ERROR_FORK: return SE_ERR_OOM;
    default: return SE_ERR_FNF;
  }
}

}  // namespace

}  // namespace shellexec

// Both checks are needed: the first asks whether the file may act as a launcher, the second
// whether it is a desktop entry at all. An executable script without the .desktop extension passes
// the first and fails the second.
bool IsDesktopApplicationFile(const std::string& LinuxPath) {
  if (!shellexec::IsTrustedLauncher(LinuxPath)) return false;
  GKeyFile* kf = shellexec::LoadEntry(LinuxPath);
  if (!kf) return false;
  bool app = shellexec::IsApplicationEntry(kf);
  g_key_file_free(kf);
  return app;
}

namespace shellexec {

// Gives the name in the user's language where the entry has one, and "" for a file that
// IsDesktopApplicationFile would also turn down.
std::string DesktopEntryName(const std::string& LinuxPath) {
  if (!IsTrustedLauncher(LinuxPath)) return "";
  GKeyFile* kf = LoadEntry(LinuxPath);
  if (!kf) return "";
  std::string name;
  if (IsApplicationEntry(kf)) {
    gchar* n = g_key_file_get_locale_string(kf, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr,
                                            nullptr);
    name = Str(n);
    g_free(n);
  }
  g_key_file_free(kf);
  return name;
}

// Returns 0 on success, otherwise a shell error code. Pid receives the first process started, and
// stays 0 on failure or when no process was reported, as with D-Bus activation.
int LaunchDesktopFile(const std::string& LinuxPath, const std::vector<std::string>& Targets, const StartInfo& Info,
                      int* Pid) {
  if (Pid) *Pid = 0;
  // The entry's own rules: its TryExec, its Path, its terminal, its field
  // codes, one process per file where it takes one file. Never a shell.
  const gio::Api* g = gio::Library();
  if (!g) return SE_ERR_FNF;
  GDesktopAppInfo* app = g->desktop_app_info_new_from_filename(LinuxPath.c_str());
  if (!app) return SE_ERR_FNF;  // unusable, or its program is not installed
  DesktopApp entry = FromInfo(*g, app);
  entry.Terminal = false;  // the trace names the program itself
  Launched launched;
  // Foretells how the targets are shared out so that the trace can pair arguments with processes.
  // Three files with %U make one argument list; with %f they make three. These lists serve the
  // trace only, as GIO builds the real command from app.
  bool many = false;
  for (const std::string& w : SplitExec(entry.Exec)) many = many || w.find("%F") != std::string::npos ||
                                                                w.find("%U") != std::string::npos;
  if (many || Targets.size() <= 1) {
    launched.Argvs.push_back(AppArgv(entry, Targets));
  } else {
    for (const std::string& t : Targets) launched.Argvs.push_back(AppArgv(entry, std::vector<std::string>{t}));
  }

  GAppLaunchContext* context = g->app_launch_context_new();
  // Cleared first so that values this process was itself started with don't pass on to the new
  // program. A ShowCmd of 0 is a real value and is handed on, only a negative one means unset; for
  // HotKey it is 0 that means unset.
  g->app_launch_context_unsetenv(context, "LUMORRA_SHOWCMD");
  g->app_launch_context_unsetenv(context, "LUMORRA_HOTKEY");
  if (Info.ShowCmd >= 0) g->app_launch_context_setenv(context, "LUMORRA_SHOWCMD", std::to_string(Info.ShowCmd).c_str());
  if (Info.HotKey) g->app_launch_context_setenv(context, "LUMORRA_HOTKEY", std::to_string(Info.HotKey).c_str());

  GList* uris = nullptr;
  for (const std::string& t : Targets) {
    std::string uri = UriOf(t);
    // The list needs strings of its own, because uri ends with each turn of the loop and the whole
    // list is released with g_free.
    if (!uri.empty()) uris = g_list_append(uris, g_strdup(uri.c_str()));
  }
  gchar* ownPath = g->desktop_app_info_get_string(app, G_KEY_FILE_DESKTOP_KEY_PATH);
  ChildSetup setup;
  // The caller's folder is used only when the entry has no Path; an empty Path counts as none.
  if ((!ownPath || !*ownPath) && !Info.Dir.empty()) setup.Dir = Info.Dir.c_str();
  g_free(ownPath);

  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD the process is not our child: nothing to reap.
  gboolean ok = g->desktop_app_info_launch_uris_as_manager(app, uris, context, G_SPAWN_SEARCH_PATH, SetUpChild,
                                                           &setup, OnLaunched, &launched, &error);
  int rc = ok ? 0 : SpawnErrorCode(error);
  if (ok && launched.Count == 0)  // started by D-Bus activation
    TraceLine("Process", "D-Bus activation of " + entry.Id + (uris ? " with files" : ""));
  if (error) g_error_free(error);
  g_list_free_full(uris, g_free);
  g->object_unref(context);
  g->object_unref(app);
  if (Pid && ok) *Pid = launched.FirstPid;
  return rc;
}

// ---- The terminal.

namespace {

// How a terminal takes a program to run: its option, and whether the program
// comes as one text (which the terminal splits itself, without a shell).
struct TerminalKind {
  const char* Name;
  // An empty option means the program follows the terminal's name directly, as for kitty and foot.
  const char* Option;
  bool OneText;
};
// The order matters to FindTerminal's last step, where the first terminal found on the path wins.
const TerminalKind kTerminals[] = {
    {"gnome-terminal", "--", false}, {"konsole", "-e", false},  {"xfce4-terminal", "-x", false},
    {"mate-terminal", "-x", false},  {"lxterminal", "-e", true}, {"qterminal", "-e", true},
    {"terminator", "-x", false},     {"tilix", "-e", true},      {"alacritty", "-e", false},
    {"kitty", "", false},            {"foot", "", false},        {"urxvt", "-e", false},
    {"xterm", "-e", false},
};

TerminalKind KindOf(const std::string& Program) {
  std::string base = BaseName(Program);
  for (const TerminalKind& k : kTerminals)
    if (base == k.Name) return k;
  // A terminal not in the table is assumed to take -e followed by the program and its arguments as
  // separate words.
  return {"", "-e", false};
}

struct Terminal {
  std::vector<std::string> Argv;
  TerminalKind Kind;
};

bool FindTerminal(Terminal& T) {
  // Debian's choice of the user's terminal takes -e with a program and its arguments.
  std::string chosen = FindOnPath("x-terminal-emulator");
  if (!chosen.empty()) {
    T = {{chosen}, {"x-terminal-emulator", "-e", false}};
    return true;
  }
  for (const DesktopApp& app : AppsInCategory("TerminalEmulator")) {
    DesktopApp plain = app;
    // Without this, AppArgv would see the terminal flag and call InTerminal, which calls this
    // function again, without end.
    plain.Terminal = false;
    std::vector<std::string> argv = AppArgv(plain, "");
    if (argv.empty()) continue;
    // AppArgv has already replaced the first word with a full path, so KindOf compares its last
    // part. The entry's other words stay in front of the option that InTerminal adds.
    T = {argv, KindOf(argv[0])};
    return true;
  }
  for (const TerminalKind& k : kTerminals) {
    std::string p = FindOnPath(k.Name);
    if (!p.empty()) {
      T = {{p}, k};
      return true;
    }
  }
  return false;
}

// Inside single quotes only the quote itself needs care: it closes the text, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
std::string QuoteWord(const std::string& W) {
  std::string r = "'";
  for (char c : W) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

}  // namespace

std::vector<std::string> TerminalArgv() {
  Terminal t;
  return FindTerminal(t) ? t.Argv : std::vector<std::string>();
}

// With a terminal that takes one text, "/usr/bin/vi" and "a b" become the single argument
// '/usr/bin/vi' 'a b' after the option; with the others they stay two arguments. The result is
// empty when no terminal is found, so callers must check before running it.
std::vector<std::string> InTerminal(const std::vector<std::string>& Argv) {
  Terminal t;
  if (!FindTerminal(t)) return {};
  std::vector<std::string> out = t.Argv;
  if (*t.Kind.Option) out.push_back(t.Kind.Option);
  if (t.Kind.OneText) {
    std::string text;
    for (size_t i = 0; i < Argv.size(); ++i) text += (i ? " " : "") + QuoteWord(Argv[i]);
    out.push_back(text);
  } else {
    out.insert(out.end(), Argv.begin(), Argv.end());
  }
  return out;
}

// VISUAL goes before EDITOR, and a variable that is empty or whose program is not on the path is
// passed over. The value is split at blanks alone, so quotes in it have no effect. Named receives
// the chosen variable's full text, or "" when neither serves.
std::vector<std::string> EditorFromEnvironment(std::string& Named) {
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::istringstream words(value);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // Puts the full path in place of the program's name and tests it in the same step.
    if (args.empty() || (args[0] = FindOnPath(args[0])).empty()) continue;
    Named = value;
    return args;
  }
  Named.clear();
  return {};
}

}  // namespace shellexec

// ---- Verbs of the types that HKEY_CLASSES_ROOT does not hold.

namespace shellexec {

bool IsPrintableType(const std::string& Type) {
  return Type.rfind("text/", 0) == 0 || Type.rfind("image/", 0) == 0 || Type == "application/pdf" ||
         Type == "application/postscript";
}

// Ids are compared without regard to case. A match without a command line does not end the search,
// but it has already been written to App, so App counts only when the result is true.
bool AppById(const std::string& Id, DesktopApp& App) {
  bool found = false;
  const gio::Api* g = gio::Library();
  if (!g) return found;
  GList* all = g->app_info_get_all();
  for (GList* l = all; l && !found; l = l->next) {
    const char* id = g->app_info_get_id(static_cast<GAppInfo*>(l->data));
    if (id && strcasecmp(id, Id.c_str()) == 0) {
      App = FromInfo(*g, l->data);
      found = !App.Exec.empty();
    }
  }
  g_list_free_full(all, g->object_unref);
  return found;
}

// The default application comes first and is skipped when the full list names it again, so it
// appears once. Entries without a command line or an Id are left out.
std::vector<DesktopApp> AppsForType(const std::string& Type) {
  std::vector<DesktopApp> r;
  if (Type.empty()) return r;
  DesktopApp def;
  bool hasDefault = DefaultAppFor(Type, def);
  if (hasDefault) r.push_back(def);
  const gio::Api* g = gio::Library();
  if (!g) return r;
  GList* apps = g->app_info_get_all_for_type(Type.c_str());
  for (GList* l = apps; l; l = l->next) {
    DesktopApp a = FromInfo(*g, l->data);
    if (a.Exec.empty() || a.Id.empty() || (hasDefault && a.Id == def.Id)) continue;
    r.push_back(a);
  }
  g_list_free_full(apps, g->object_unref);
  return r;
}

std::vector<DesktopApp> AllApps() {
  std::vector<DesktopApp> r;
  const gio::Api* g = gio::Library();
  if (!g) return r;
  GList* all = g->app_info_get_all();
  for (GList* l = all; l; l = l->next) {
    // Leaves out entries that ask not to be shown, in general or in the current desktop.
    if (!g->app_info_should_show(static_cast<GAppInfo*>(l->data))) continue;
    DesktopApp a = FromInfo(*g, l->data);
    if (!a.Exec.empty() && !a.Id.empty()) r.push_back(a);
  }
  g_list_free_full(all, g->object_unref);
  std::sort(r.begin(), r.end(), [](const DesktopApp& A, const DesktopApp& B) {
    return strcasecmp(A.Name.c_str(), B.Name.c_str()) < 0;
  });
  return r;
}

bool SetDefaultAppFor(const std::string& Type, const std::string& Id) {
  if (Type.empty()) return false;
  bool done = false;
  const gio::Api* g = gio::Library();
  if (!g) return done;
  GList* all = g->app_info_get_all();
  for (GList* l = all; l && !done; l = l->next) {
    auto* info = static_cast<GAppInfo*>(l->data);
    const char* id = g->app_info_get_id(info);
    // The search goes on after a failed attempt and ends at the first entry that could be made the
    // default.
    if (id && strcasecmp(id, Id.c_str()) == 0) done = g->app_info_set_as_default_for_type(info, Type.c_str(), nullptr);
  }
  g_list_free_full(all, g->object_unref);
  return done;
}

// Quotes a word so that it survives the Exec line's own rules: /opt/a$b 50% becomes "/opt/a\$b
// 50%%", and reading the entry gives the first form back.
std::string QuotedExecWord(const std::string& Word) {
  std::string r = "\"";
  for (char c : Word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
    r += c;
    // A percent sign is a field code's start, also inside quotes.
    if (c == '%') r += '%';
  }
  return r + "\"";
}

// For a program that has no desktop entry: GIO makes an application from the quoted command and
// the name, and that becomes the type's default. The command must be quoted, or a path with blanks
// would fall apart into several words.
bool SetDefaultProgramFor(const std::string& Type, const std::string& Name, const std::string& Program) {
  if (Type.empty() || Program.empty()) return false;
  const gio::Api* g = gio::Library();
  if (!g) return false;
  // GIO adds the file's field code (" %f") to the command itself.
  GAppInfo* info = g->app_info_create_from_commandline(QuotedExecWord(Program).c_str(), Name.c_str(),
                                                       G_APP_INFO_CREATE_NONE, nullptr);
  if (!info) return false;
  bool done = g->app_info_set_as_default_for_type(info, Type.c_str(), nullptr);
  g->object_unref(info);
  return done;
}

std::string TypeDescription(const std::string& Type) {
  if (Type.empty()) return "";
  const gio::Api* g = gio::Library();
  if (!g) return "";
  gchar* d = g->content_type_get_description(Type.c_str());
  std::string r = Str(d);
  g_free(d);
  return r;
}

}  // namespace shellexec

// Lists the verbs from the file's content type, without asking the registry. A folder, a missing
// file or an unknown type gives an empty list; a path that starts with a slash is taken as a Linux
// path and the rest are converted.
std::vector<TDesktopVerb> DesktopFileVerbs(const std::string& File) {
  using namespace shellexec;
  std::vector<TDesktopVerb> r;
  std::string linux = File.empty() || File[0] == '/' ? File : WinToLinux(File);
  struct stat st{};
  if (linux.empty() || stat(linux.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return r;
  std::string type = ContentTypeOf(linux);
  if (type.empty()) return r;
  DesktopApp def;
  bool hasDefault = DefaultAppFor(type, def);
  if (hasDefault) r.push_back({"open", "&Open"});
  // A type came from GIO: it is loaded.
  const gio::Api& g = *gio::Library();
  GList* apps = g.app_info_get_all_for_type(type.c_str());
  std::vector<DesktopApp> others;
  for (GList* l = apps; l; l = l->next) {
    DesktopApp a = FromInfo(g, l->data);
    if (a.Exec.empty() || a.Id.empty()) continue;
    if (hasDefault && a.Id == def.Id) continue;
    others.push_back(a);
  }
  g_list_free_full(apps, g.object_unref);
  // The default application goes in front of the others, so it is offered both as plain "open" and
  // as the first "Open with" item.
  if (hasDefault) others.insert(others.begin(), def);
  // The verb carries the application's Id, the same key AppById searches for, while the name
  // serves only as the label.
  for (const DesktopApp& a : others) r.push_back({OpenWithVerbPrefix + a.Id, "Open with " + a.Name});
  // Printing is offered only when the type can be printed and the lp command is on the path.
  if (IsPrintableType(type) && !FindOnPath("lp").empty()) {
    r.push_back({"print", "&Print"});
    r.push_back({"printto", ""});
  }
  return r;
}
