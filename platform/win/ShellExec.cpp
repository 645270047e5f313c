#include "ShellAPI.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Prefix.h"
#include "Trace.h"

extern char** environ;

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = CommandLine.size();
  while (i < n) {
    while (i < n && (CommandLine[i] == ' ' || CommandLine[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (CommandLine[i] != ' ' && CommandLine[i] != '\t'))) {
      char c = CommandLine[i];
      if (c == '\\') {
        size_t slashes = 0;
        while (i < n && CommandLine[i] == '\\') { ++slashes; ++i; }
        if (i < n && CommandLine[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) { arg += '"'; ++i; }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out.push_back(arg);
  }
  return out;
}

bool IsProgramFile(const std::string& LinuxPath) {
  struct stat st;
  if (stat(LinuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(LinuxPath.c_str(), X_OK) != 0)
    return false;
  int fd = open(LinuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  ssize_t got = read(fd, head, sizeof head);
  close(fd);
  if (got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return true;
  return got >= 2 && head[0] == '#' && head[1] == '!';
}

static std::string FindOnPath(const std::string& Name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      std::string full = dir + "/" + Name;
      if (access(full.c_str(), X_OK) == 0) return full;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::string();
}

// Arguments that are absolute Windows paths become Linux paths: every program
// started here is a Linux program.
static std::string ConvertArg(const std::string& Arg) {
  bool drive = Arg.size() >= 3 && std::isalpha(static_cast<unsigned char>(Arg[0])) && Arg[1] == ':' && Arg[2] == '\\';
  bool unc = Arg.size() >= 3 && Arg[0] == '\\' && Arg[1] == '\\';
  if (!drive && !unc) return Arg;
  std::string lpath = WinToLinux(Arg);
  return lpath.empty() ? Arg : lpath;
}

static int Spawn(const std::vector<std::string>& Argv, const std::string& Dir) {
  TraceLine("Process", TraceArgv(Argv));
  std::vector<char*> argv;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (!Dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, Dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The started program is not ours: it keeps running when we end.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc;
}

HINSTANCE ShellExecute(HWND, const char* Verb, const char* File, const char* Parameters, const char* Directory,
                       int) {
  std::string file = File ? File : "";
  if (file.empty()) return SE_ERR_FNF;
  std::string lpath = ArgToLinux(file);
  struct stat st;
  if (lpath.empty() || stat(lpath.c_str(), &st) != 0) return SE_ERR_FNF;
  std::string dir = Directory && *Directory ? ArgToLinux(Directory) : std::string();
  std::string verb = Verb ? Verb : "";
  std::vector<std::string> argv;
  if (!S_ISDIR(st.st_mode) && IsProgramFile(lpath) && (verb.empty() || strcasecmp(verb.c_str(), "open") == 0)) {
    argv.push_back(lpath);
    for (const std::string& a : SplitCommandLine(Parameters ? Parameters : "")) argv.push_back(ConvertArg(a));
  } else {
    std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return SE_ERR_NOASSOC;
    argv = {opener, lpath};
  }
  int rc = Spawn(argv, dir);
  if (rc == 0) return 42;
  if (rc == EACCES) return SE_ERR_ACCESSDENIED;
  if (rc == ENOMEM) return SE_ERR_OOM;
  return SE_ERR_FNF;
}
