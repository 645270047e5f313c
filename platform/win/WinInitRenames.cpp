// Windows 95's deferred renames of WinInit.Ini, carried out by the first of our
// programs that starts after the machine booted anew.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Prefix.h"
#include "private/ShellFolders.h"

namespace shellfolders {

std::string ReadWhole(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteWhole(const std::string& Path, const std::string& Text) {
  std::string tmp = Path + ".new." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmp.c_str(), Path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

namespace {

std::string Trim(const std::string& S) {
  size_t b = S.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = S.find_last_not_of(" \t\r\n");
  return S.substr(b, e - b + 1);
}

std::string BootId() {
  return Trim(ReadWhole("/proc/sys/kernel/random/boot_id"));
}

void CarryOut(const std::string& Ini) {
  std::istringstream in(ReadWhole(Ini));
  bool inRename = false;
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inRename = strcasecmp(line.c_str(), "[Rename]") == 0;
      continue;
    }
    size_t eq = line.find('=');
    if (!inRename || eq == std::string::npos) continue;
    std::string to = Trim(line.substr(0, eq)), from = Trim(line.substr(eq + 1));
    std::string source = WinToLinux(from);
    struct stat st;
    // Files only, as Windows 95 moves and deletes them.
    if (source.empty() || lstat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (strcasecmp(to.c_str(), "NUL") == 0) {
      unlink(source.c_str());
    } else {
      std::string target = WinToLinux(to);
      if (!target.empty()) rename(source.c_str(), target.c_str());
    }
  }
  std::string bak = Ini.substr(0, Ini.rfind('/') + 1) + "WININIT.BAK";
  rename(Ini.c_str(), bak.c_str());
}

}  // namespace

void CarryOutPendingRenames() {
  std::string boot = BootId();
  const std::string& prefix = PrefixDir();
  if (boot.empty() || prefix.empty()) return;
  std::string record = prefix + "/boot_id";
  // Several programs may start at once: one of them does the work.
  int lock = open((record + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return;
  if (flock(lock, LOCK_EX) != 0) {
    close(lock);
    return;
  }
  std::string last = Trim(ReadWhole(record));
  if (last != boot) {
    WriteWhole(record, boot + "\n");
    // The first start of a prefix knows of no boot before: nothing was meant for it.
    std::string ini = WinToLinux("C:\\WINDOWS\\WinInit.Ini");
    struct stat st;
    if (!last.empty() && !ini.empty() && stat(ini.c_str(), &st) == 0 && S_ISREG(st.st_mode)) CarryOut(ini);
  }
  flock(lock, LOCK_UN);
  close(lock);
}

}  // namespace shellfolders
