// Delete.EXE of the program file set: the uninstall starts a copy of it with the
// program directory. It waits until no program of that directory runs any more,
// then removes the program's files there and the directory once it is empty.
// It removes only names it knows (the program file set, the program's hive and
// its Startup and Shortcuts folders), never follows a link, and refuses any
// directory that is not a program directory or that holds a place of the system.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Prefix.h"
#include "Trace.h"
#include "../private/ShellExec.h"

using namespace shellexec;

namespace {

const char* const kProgram = "Delete.EXE";

// The files of the program file set, and what the program keeps beside them.
const char* const kFiles[] = {"Lumorra.EXE",   "Lumorra.HLP",    "ReadMe.TXT",     "Delete.EXE",   "Dos.PIF",
                              "Customer.DOT",  "Schools.DOT",    "Dravelin.BMP",   "Marrowby.BMP", "BlueWemble.BMP",
                              "GreenWemble.BMP", "PinkWemble.BMP", "Install.Exe",  "Uninstall.Exe", "REG_DATA"};
const char* const kFolders[] = {"Startup", "Shortcuts"};

bool NameIn(const char* Name, const char* const* List, size_t Count) {
  for (size_t i = 0; i < Count; ++i)
    if (strcasecmp(Name, List[i]) == 0) return true;
  return false;
}

std::string Real(const std::string& Path) {
  char buf[PATH_MAX];
  return realpath(Path.c_str(), buf) ? std::string(buf) : std::string();
}

// Dir is Place or lies above it.
bool Holds(const std::string& Dir, const std::string& Place) {
  if (Place.empty()) return false;
  if (Dir == "/") return true;
  return Place == Dir || (Place.size() > Dir.size() && Place.compare(0, Dir.size(), Dir) == 0 && Place[Dir.size()] == '/');
}

// The places no program directory may be or hold: the file system's root, the
// home folder, the prefix with its Windows folder, every drive's root.
std::vector<std::string> SystemPlaces() {
  std::vector<std::string> places = {"/"};
  if (const char* home = std::getenv("HOME")) places.push_back(Real(home));
  const std::string& prefix = PrefixDir();
  places.push_back(Real(prefix));
  for (const char* win : {"C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP"})
    places.push_back(Real(WinToLinux(win)));
  std::string dos = prefix + "/dosdevices";
  if (DIR* d = opendir(dos.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strlen(e->d_name) == 2 && e->d_name[1] == ':') places.push_back(Real(dos + "/" + e->d_name));
    }
    closedir(d);
  }
  return places;
}

// A program of Dir still runs (this one excepted).
bool ProgramRuns(const std::string& Dir) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  std::string self = std::to_string(getpid());
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9' || self == e->d_name) continue;
    char buf[PATH_MAX];
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) continue;
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos && exe.substr(0, slash == 0 ? 1 : slash) == Dir) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

// Everything inside the folder open as Fd, then the folder itself from Parent.
// Links are removed as links; nothing is followed.
bool RemoveTree(int Parent, const char* Name) {
  int fd = openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode))
      ok = RemoveTree(fd, e->d_name) && ok;
    else
      ok = unlinkat(fd, e->d_name, 0) == 0 && ok;
  }
  closedir(d);
  return unlinkat(Parent, Name, AT_REMOVEDIR) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !*argv[1]) return Report(kProgram, "give the program directory");
  std::string dir = Real(ArgToLinux(argv[1]));
  struct stat st;
  if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Report(kProgram, std::string("no such directory: ") + argv[1]);
  for (const std::string& place : SystemPlaces())
    if (Holds(dir, place)) return Report(kProgram, "will not remove files from " + std::string(argv[1]));
  // Only a program directory: the program file lies in it as a file of its own.
  bool program = false;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Report(kProgram, std::string("cannot open ") + argv[1]);
  if (DIR* d = fdopendir(dup(fd))) {
    rewinddir(d);
    while (dirent* e = readdir(d)) {
      struct stat est;
      if (strcasecmp(e->d_name, "Lumorra.EXE") == 0 && fstatat(fd, e->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(est.st_mode))
        program = true;
    }
    closedir(d);
  }
  if (!program) {
    close(fd);
    return Report(kProgram, std::string("no program directory: ") + argv[1]);
  }

  // The uninstall ends the program right after starting this one.
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (ProgramRuns(dir)) {
    if (std::chrono::steady_clock::now() > until) {
      close(fd);
      return Report(kProgram, "the program in " + std::string(argv[1]) + " is still running");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(fd))) {
    rewinddir(d);  // the duplicate shares the offset the first listing moved
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  bool failed = false;
  for (const std::string& name : names) {
    struct stat est;
    if (fstatat(fd, name.c_str(), &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(est.st_mode)) {
      if (NameIn(name.c_str(), kFolders, std::size(kFolders)) && !RemoveTree(fd, name.c_str())) failed = true;
    } else if (NameIn(name.c_str(), kFiles, std::size(kFiles))) {
      if (unlinkat(fd, name.c_str(), 0) != 0) failed = true;
    }
  }
  close(fd);
  if (failed) return Report(kProgram, "some program files in " + std::string(argv[1]) + " could not be removed");
  if (rmdir(dir.c_str()) != 0) {
    // Files of the user's own stay, and so does the directory.
    TraceLine(kProgram, "removed the program files; kept " + std::string(argv[1]) + ", which holds other files");
    return 0;
  }
  TraceLine(kProgram, "removed " + std::string(argv[1]));
  return 0;
}
