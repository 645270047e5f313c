// The prefix: laid out by whichever of our processes comes first, as a new
// Windows installation would be. Every step tolerates a process doing the same
// at the same moment and never replaces what is already there.
#include "Prefix.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ShellAPI.h"
#include "private/Paths.h"
#include "private/ShellFolders.h"

namespace {

std::mutex gPrefixMutex;
std::condition_variable gPrefixDone;
std::string gPrefix;
bool gPrefixReady = false;
// While the thread that laid the prefix out carries out the pending renames,
// the others wait: the prefix is not ready for them before those are done.
bool gPrefixStarting = false;
std::thread::id gPrefixStarter;

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  if (passwd* pw = getpwuid(geteuid())) return pw->pw_dir ? pw->pw_dir : "";
  return "";
}

std::string PrefixPath() {
  const char* p = std::getenv("LUMORRA_PREFIX");
  if (p && *p) return p;
  return HomeDir() + "/.lumorra";
}

bool IsDir(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& Path) {
  struct stat st;
  return lstat(Path.c_str(), &st) == 0;
}

// Windows names do not differ by case: a SENDTO the user made is the SendTo folder.
bool Present(const std::string& Path) {
  if (Exists(Path)) return true;
  size_t slash = Path.rfind('/');
  return slash != std::string::npos && !winpaths::FindEntry(Path.substr(0, slash), Path.substr(slash + 1)).empty();
}

void MakeDir(const std::string& Path, mode_t Mode = 0755) {
  if (mkdir(Path.c_str(), Mode) != 0 && errno != EEXIST)
    std::fprintf(stderr, "lumorra: cannot create %s: %s\n", Path.c_str(), std::strerror(errno));
}

void MakeDirs(const std::string& Path, mode_t LastMode) {
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    size_t next = Path.find('/', pos + 1);
    cur = Path.substr(0, next);
    // Linux folders above the prefix: their names are exact.
    if (!cur.empty() && cur != "/" && !IsDir(cur) && mkdir(cur.c_str(), next == std::string::npos ? LastMode : 0755) != 0 &&
        errno != EEXIST)
      std::fprintf(stderr, "lumorra: cannot create %s: %s\n", cur.c_str(), std::strerror(errno));
    pos = next;
  }
}

// Inside drive C: a folder of another case is the same folder.
void WinMakeDir(const std::string& Path) {
  if (!Present(Path)) MakeDir(Path);
}

void MakeLink(const std::string& Target, const std::string& Link) {
  if (symlink(Target.c_str(), Link.c_str()) != 0 && errno != EEXIST)
    std::fprintf(stderr, "lumorra: cannot link %s: %s\n", Link.c_str(), std::strerror(errno));
}

// A link to the user's folder when it exists, else a folder of our own.
void LinkOrFolder(const std::string& Target, const std::string& Path) {
  if (Present(Path)) return;
  if (!Target.empty() && IsDir(Target))
    MakeLink(Target, Path);
  else
    MakeDir(Path);
}

// A folder of our own made when the user had none gives way to a link once the
// user's folder exists, as long as nothing was put into ours (rmdir takes only
// an empty folder, so a file another process writes meanwhile keeps it).
void LinkOnceThere(const std::string& Target, const std::string& Path) {
  struct stat st;
  if (Target.empty() || !IsDir(Target) || lstat(Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (rmdir(Path.c_str()) != 0) return;
  MakeLink(Target, Path);
}

// A link whose target has gone (a rebuilt tree) is replaced in one step.
void RefreshLink(const std::string& Target, const std::string& Link) {
  struct stat lst, st;
  if (lstat(Link.c_str(), &lst) != 0) {
    if (!Present(Link)) MakeLink(Target, Link);
    return;
  }
  if (!S_ISLNK(lst.st_mode) || stat(Link.c_str(), &st) == 0) return;
  std::string tmp = Link + ".new." + std::to_string(getpid());
  unlink(tmp.c_str());
  if (symlink(Target.c_str(), tmp.c_str()) == 0 && rename(tmp.c_str(), Link.c_str()) != 0) unlink(tmp.c_str());
}

// A file written only when it is missing: written aside, then linked into place.
void WriteNew(const std::string& Path, const std::string& Text) {
  if (Present(Path)) return;
  std::string tmp = Path + ".new." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool ok = write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
  close(fd);
  if (ok) link(tmp.c_str(), Path.c_str());  // EEXIST: another process was first
  unlink(tmp.c_str());
}

// $XDG_CONFIG_HOME/user-dirs.dirs: NAME="$HOME/Folder" lines.
std::string XdgUserDir(const std::string& Name) {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string file = (cfg && *cfg ? std::string(cfg) : HomeDir() + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  std::string home = HomeDir();
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    if (line.compare(i, Name.size(), Name) != 0) continue;
    size_t eq = line.find('=', i);
    if (eq == std::string::npos || line.find_first_not_of(" \t", i + Name.size()) != eq) continue;
    std::string v = line.substr(eq + 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0)
      v = home + v.substr(5);
    else if (v.empty() || v[0] != '/')
      continue;
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    return v;
  }
  return "";
}

std::string ExeDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string RealPath(const std::string& Path) {
  char buf[PATH_MAX];
  if (!realpath(Path.c_str(), buf)) return "";
  return buf;
}

void LinkPrograms(const std::string& Windows) {
  std::string dir = WindowsProgramsDir();
  if (dir.empty()) return;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = dir + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)) continue;
    RefreshLink(full, Windows + "/" + name);
  }
  closedir(d);
}

void LayOut(const std::string& Prefix) {
  MakeDirs(Prefix, 0700);
  const std::string dos = Prefix + "/dosdevices";
  const std::string c = Prefix + "/drive_c";
  MakeDir(c);
  MakeDir(dos);
  MakeLink("../drive_c", dos + "/c:");
  MakeLink("/", dos + "/z:");

  const std::string win = c + "/WINDOWS";
  WinMakeDir(win);
  for (const char* sub : {"SYSTEM", "TEMP", "Start Menu", "Start Menu/Programs", "Start Menu/Programs/StartUp",
                          "SendTo", "Recent", "ShellNew", "Fonts", "NetHood", "Favorites"})
    WinMakeDir(win + "/" + sub);

  // The desktop folder is the user's own when there is one; a desktop set to
  // the home folder means the user has none.
  const std::string home = HomeDir();
  std::string desktop = XdgUserDir("XDG_DESKTOP_DIR");
  if (desktop == home || !IsDir(desktop)) desktop = home + "/Desktop";
  LinkOrFolder(home.empty() ? std::string() : desktop, win + "/Desktop");
  if (!home.empty()) LinkOnceThere(desktop, win + "/Desktop");

  std::string docs = XdgUserDir("XDG_DOCUMENTS_DIR");
  if (docs.empty() || !IsDir(docs)) docs = home;
  LinkOrFolder(docs, c + "/My Documents");

  LinkPrograms(win);
  LayOutShellFiles(win);

  // No screen saver is set: an empty entry, rather than a default program that
  // does not exist here.
  WriteNew(win + "/System.ini", "[boot]\r\nScrnSave.exe=\r\n");
}

}  // namespace

const std::string& PrefixDir() {
  {
    std::unique_lock<std::mutex> lock(gPrefixMutex);
    gPrefixDone.wait(lock, [] { return !gPrefixStarting || gPrefixStarter == std::this_thread::get_id(); });
    if (gPrefixReady) return gPrefix;
    std::string p = PrefixPath();
    LayOut(p);
    std::string real = RealPath(p);
    gPrefix = real.empty() ? p : real;
    gPrefixReady = true;
    gPrefixStarting = true;
    gPrefixStarter = std::this_thread::get_id();
  }
  struct Started {
    ~Started() {
      {
        std::lock_guard<std::mutex> lock(gPrefixMutex);
        gPrefixStarting = false;
      }
      gPrefixDone.notify_all();
    }
  } started;
  // As Windows does at its start, once the prefix can be walked.
  shellfolders::CarryOutPendingRenames();
  return gPrefix;
}

void EnsurePrefix() {
  const std::string& p = PrefixDir();
  std::lock_guard<std::mutex> lock(gPrefixMutex);
  LayOut(p);
}

void ResetPrefixForTest() {
  std::lock_guard<std::mutex> lock(gPrefixMutex);
  gPrefixReady = false;
  gPrefix.clear();
}

std::string WindowsProgramsDir() {
  static const std::string dir = [] {
    std::string exe = ExeDir();
    if (!exe.empty()) {
      std::string beside = RealPath(exe + "/../windows");
      if (!beside.empty() && IsDir(beside)) return beside;
    }
#ifdef LUMORRA_WINDOWS_PROGRAMS_DIR
    // A copy of the program directory elsewhere still finds the build's programs.
    if (IsDir(LUMORRA_WINDOWS_PROGRAMS_DIR)) return std::string(LUMORRA_WINDOWS_PROGRAMS_DIR);
#endif
    return std::string();
  }();
  return dir;
}
