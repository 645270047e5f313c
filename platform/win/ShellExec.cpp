// Shell execution: what a verb on a file, a folder or a namespace object
// starts, and the starting itself, always with an argument vector.
#include "ShellAPI.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Prefix.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "Trace.h"
#include "WinUser.h"
#include "WinBase.h"
#include "private/ShellDialogs.h"
#include "private/ShellFileOp.h"
#include "private/ShellExec.h"
#include "private/ShellIDList.h"
#include "private/ShellTrash.h"
#include "private/ShellVerbs.h"
#include "private/SystemProperties.h"
#include "private/WinInternal.h"

extern char** environ;

using namespace shellverbs;

// ---- Splitting and program files.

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

namespace {

using fileop::FileHead;
using fileop::IsRegular;

bool IsDir(const std::string& LinuxPath) {
  struct stat st;
  return !LinuxPath.empty() && stat(LinuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A program of Windows or DOS, which no Linux program is.
bool IsWindowsProgramFile(const std::string& LinuxPath) {
  char head[4] = {};
  ssize_t got = 0;
  return IsRegular(LinuxPath) && FileHead(LinuxPath, head, got) && got >= 2 && head[0] == 'M' && head[1] == 'Z';
}

}  // namespace

std::uintptr_t GetExeType(const char* Path) {
  std::string linux = ArgToLinux(Path ? Path : "");
  if (linux.empty()) return 0;
  if (IsProgramFile(linux) || IsDesktopApplicationFile(linux)) return MAKELONG(0x4550, 0x0400);
  if (IsWindowsProgramFile(linux)) return fileop::ExeTypeOfHeader(linux);
  return 0;
}

// ---- Processes.

namespace shellexec {

int ErrnoToShellError(int Err) {
  switch (Err) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return SE_ERR_PNF;
    case EACCES:
    case EPERM:
    case EISDIR: return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_FORMAT;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return SE_ERR_OOM;
    default: return SE_ERR_FNF;
  }
}

int Report(const std::string& Program, const std::string& Text) {
  std::fprintf(stderr, "%s: %s\n", Program.c_str(), Text.c_str());
  TraceLine(Program, Text);
  // The person who clicked a button sees why nothing came, on the display
  // they look at; a launcher without one has only said it above.
  if (winpriv::ProgramApplication(Program.c_str(), true)) {
    InstallSessionSignals();
    std::string text = Text;
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    MessageBox(0, (text + ".").c_str(), Program.c_str(), MB_OK | MB_ICONHAND);
  }
  return 1;
}

std::string FindOnPath(const std::string& Name) {
  if (Name.empty()) return "";
  if (Name.find('/') != std::string::npos) return access(Name.c_str(), X_OK) == 0 && IsRegular(Name) ? Name : "";
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string full = dir + "/" + Name;
      if (IsRegular(full) && access(full.c_str(), X_OK) == 0) return full;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::string();
}

std::vector<std::string> SettingsArgv(const std::string& Applet) {
  struct Program {
    const char* Name;
    const char* Panel;  // nullptr: the settings as a whole
  };
  static const Program kDateTime[] = {{"gnome-control-center", "datetime"}, {"budgie-control-center", "datetime"},
                                      {"systemsettings", "kcm_clock"},     {"systemsettings5", "clock"},
                                      {"cinnamon-settings", "calendar"},   {"time-admin", nullptr}};
  static const Program kDisplay[] = {{"gnome-control-center", "display"},  {"budgie-control-center", "display"},
                                     {"systemsettings", "kcm_kscreen"},      {"systemsettings5", "kcm_kscreen"},
                                     {"cinnamon-settings", "display"},       {"xfce4-display-settings", nullptr},
                                     {"mate-display-properties", nullptr},   {"lxqt-config-monitor", nullptr},
                                     {"arandr", nullptr},                    {"lxrandr", nullptr}};
  static const Program kPrinters[] = {{"system-config-printer", nullptr}};
  static const Program kWhole[] = {{"gnome-control-center", nullptr},  {"systemsettings", nullptr},
                                   {"systemsettings5", nullptr},       {"xfce4-settings-manager", nullptr},
                                   {"mate-control-center", nullptr},   {"cinnamon-settings", nullptr},
                                   {"lxqt-config", nullptr},           {"budgie-control-center", nullptr}};
  // The applet by its file name, with or without a folder.
  size_t slash = Applet.find_last_of("\\/");
  std::string name = slash == std::string::npos ? Applet : Applet.substr(slash + 1);
  std::vector<const Program*> order;
  // The date and time have settings of their own or none: the settings as a
  // whole would not set the clock.
  // So has the display: the settings as a whole may not hold it.
  bool dateTime = strcasecmp(name.c_str(), "TimeDate.cpl") == 0;
  bool display = strcasecmp(name.c_str(), "Desk.cpl") == 0;
  if (dateTime)
    for (const Program& p : kDateTime) order.push_back(&p);
  if (display)
    for (const Program& p : kDisplay) order.push_back(&p);
  if (strcasecmp(name.c_str(), "PRINTERS") == 0)
    for (const Program& p : kPrinters) order.push_back(&p);
  if (!dateTime && !display)
    for (const Program& p : kWhole) order.push_back(&p);
  for (const Program* p : order) {
    std::string full = FindOnPath(p->Name);
    if (full.empty()) continue;
    std::vector<std::string> argv = {full};
    if (p->Panel) argv.push_back(p->Panel);
    return argv;
  }
  return {};
}

std::string MissingSettings(const std::string& Applet) {
  size_t slash = Applet.find_last_of("\\/");
  std::string name = slash == std::string::npos ? Applet : Applet.substr(slash + 1);
  if (strcasecmp(name.c_str(), "TimeDate.cpl") == 0) return "no date and time settings are installed";
  if (strcasecmp(name.c_str(), "Desk.cpl") == 0) return "no display settings are installed";
  if (strcasecmp(name.c_str(), "PRINTERS") == 0) return "no printer settings are installed";
  return "no settings program is installed";
}

std::vector<std::string> SearchToolArgv(const std::string& Folder) {
  struct Tool {
    const char* Name;
    const char* Option;  // the folder follows it, joined; "" for a word of its own
  };
  static const Tool kTools[] = {{"catfish", "--path="},          {"gnome-search-tool", "--path="},
                                {"mate-search-tool", "--path="}, {"kfind", ""},
                                {"searchmonkey", ""}};
  for (const Tool& t : kTools) {
    std::string full = FindOnPath(t.Name);
    if (full.empty()) continue;
    if (*t.Option) return {full, t.Option + Folder};
    return {full, Folder};
  }
  return {};
}

std::string ConvertArg(const std::string& Arg) {
  bool drive = Arg.size() >= 3 && std::isalpha(static_cast<unsigned char>(Arg[0])) && Arg[1] == ':' &&
               (Arg[2] == '\\' || Arg[2] == '/');
  bool unc = Arg.size() >= 3 && Arg[0] == '\\' && Arg[1] == '\\';
  if (!drive && !unc) return Arg;
  std::string lpath = WinToLinux(Arg);
  return lpath.empty() ? Arg : lpath;
}

namespace {

// What a program may fail on, told before anything is started.
int CheckProgram(const std::string& Program) {
  struct stat st;
  if (stat(Program.c_str(), &st) != 0) return ErrnoToShellError(errno);
  if (S_ISDIR(st.st_mode)) return SE_ERR_ACCESSDENIED;
  if (IsWindowsProgramFile(Program)) return ERROR_BAD_FORMAT;
  if (access(Program.c_str(), X_OK) != 0) return SE_ERR_ACCESSDENIED;
  if (!IsProgramFile(Program)) return ERROR_BAD_FORMAT;
  return 0;
}

std::vector<std::string> Environment(const StartInfo& Info) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "LUMORRA_SHOWCMD=", 16) == 0 || std::strncmp(*e, "LUMORRA_HOTKEY=", 15) == 0) continue;
    env.emplace_back(*e);
  }
  if (Info.ShowCmd >= 0) env.push_back("LUMORRA_SHOWCMD=" + std::to_string(Info.ShowCmd));
  if (Info.HotKey) env.push_back("LUMORRA_HOTKEY=" + std::to_string(Info.HotKey));
  return env;
}

struct Message {
  char Kind;  // 'P' the started process id, 'C' chdir failed, 'E' exec failed, 'F' fork failed
  int Value;
};

void Tell(int Fd, char Kind, int Value) {
  Message m{Kind, Value};
  ssize_t n = write(Fd, &m, sizeof m);
  (void)n;
}

}  // namespace

int StartProcess(const std::vector<std::string>& Argv, const StartInfo& Info, int* Pid) {
  if (Pid) *Pid = 0;
  if (Argv.empty() || Argv[0].empty() || Argv[0][0] != '/') return SE_ERR_FNF;
  if (int rc = CheckProgram(Argv[0])) return rc;
  if (!Info.Dir.empty() && !IsDir(Info.Dir)) return SE_ERR_PNF;

  // Everything the new process needs is made before the fork: between fork and
  // exec only async-signal-safe calls are made.
  std::vector<std::string> envStrings = Environment(Info);
  std::vector<char*> argv, envp;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* dir = Info.Dir.empty() ? nullptr : Info.Dir.c_str();

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return SE_ERR_OOM;
  // Above the standard descriptors, which the new process gets anew.
  for (int& fd : fds) {
    if (fd > 2) continue;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    fd = moved;
  }
  if (fds[0] < 0 || fds[1] < 0) {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    return SE_ERR_OOM;
  }

  // Two forks: the started program belongs to a session of its own and is not
  // our child, so it outlives us and leaves nothing to reap.
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return SE_ERR_OOM;
  }
  if (child == 0) {
    close(fds[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild < 0) {
      Tell(fds[1], 'F', errno);
      _exit(1);
    }
    if (grandchild > 0) {
      Tell(fds[1], 'P', static_cast<int>(grandchild));
      _exit(0);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
    if (dir && chdir(dir) != 0) {
      Tell(fds[1], 'C', errno);
      _exit(127);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null > 0) {
      dup2(null, 0);
      close(null);
    }
    // Nothing of ours is handed on but the standard descriptors.
    if (fds[1] > 3) close_range(3, static_cast<unsigned>(fds[1] - 1), 0);
    close_range(static_cast<unsigned>(fds[1] + 1), ~0U, 0);
    execve(argv[0], argv.data(), envp.data());
    Tell(fds[1], 'E', errno);
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int started = 0, failure = 0;
  Message m;
  for (;;) {
    ssize_t n = read(fds[0], &m, sizeof m);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof m)) break;
    if (m.Kind == 'P')
      started = m.Value;
    else if (m.Kind == 'C')
      failure = m.Value == ENOENT || m.Value == ENOTDIR ? SE_ERR_PNF : ErrnoToShellError(m.Value);
    else if (m.Kind == 'E')
      failure = ErrnoToShellError(m.Value);
    else
      failure = SE_ERR_OOM;
  }
  close(fds[0]);
  if (failure) return failure;
  if (!started) return SE_ERR_OOM;
  TraceLine("Process", TraceArgv(Argv));
  if (Pid) *Pid = started;
  return 0;
}

int ReplaceProcess(const std::vector<std::string>& Argv) {
  if (Argv.empty() || Argv[0].empty() || Argv[0][0] != '/') return SE_ERR_FNF;
  if (int rc = CheckProgram(Argv[0])) return rc;
  std::vector<char*> argv;
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  TraceLine("Process", TraceArgv(Argv));
  execv(argv[0], argv.data());
  return ErrnoToShellError(errno);
}

std::vector<std::string> FileManagerArgv(const std::string& Target, std::string& Why) {
  DesktopApp app;
  if (!DefaultAppFor("inode/directory", app)) {
    Why = "no file manager is installed";
    return {};
  }
  std::string target = Target;
  if (!target.empty() && target[0] != '/' && !TakesUris(app)) {
    // A file manager that takes only paths can still show the trash's files.
    if (target.rfind("trash:", 0) == 0) {
      const char* data = std::getenv("XDG_DATA_HOME");
      const char* home = std::getenv("HOME");
      std::string files = data && *data ? std::string(data) + "/Trash/files"
                                        : std::string(home ? home : "") + "/.local/share/Trash/files";
      if (IsDir(files)) target = files;
    }
    if (target[0] != '/') {
      Why = "the file manager cannot show " + Target;
      return {};
    }
  }
  std::vector<std::string> argv = AppArgv(app, target);
  if (argv.empty()) Why = "the file manager (" + app.Id + ") cannot be started";
  return argv;
}

}  // namespace shellexec

using namespace shellexec;

// ---- Resolving what a request names.

namespace {

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

bool IsAbsoluteWin(const std::string& S) {
  return (S.size() >= 2 && std::isalpha(static_cast<unsigned char>(S[0])) && S[1] == ':') ||
         (S.size() >= 2 && S[0] == '\\' && S[1] == '\\');
}

std::string ExtOf(const std::string& Path) {
  size_t sep = Path.find_last_of("\\/");
  size_t dot = Path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
  return Path.substr(dot);
}

std::string WindowsDirText() {
  char buf[MAX_PATH];
  return GetWindowsDirectory(buf, sizeof buf) ? std::string(buf) : std::string("C:\\WINDOWS");
}

std::string SystemDirText() {
  char buf[MAX_PATH];
  return GetSystemDirectory(buf, sizeof buf) ? std::string(buf) : std::string("C:\\WINDOWS\\SYSTEM");
}

bool Exists(const std::string& LinuxPath) {
  struct stat st;
  return !LinuxPath.empty() && stat(LinuxPath.c_str(), &st) == 0;
}

std::string ParentOf(const std::string& LinuxPath) {
  size_t s = LinuxPath.rfind('/');
  if (s == std::string::npos) return "";
  return s == 0 ? "/" : LinuxPath.substr(0, s);
}

struct Found {
  std::string Linux;
  int Error = 0;  // SE_ERR_FNF / SE_ERR_PNF when nothing exists there
};

// A file named the way Windows names them: an absolute Windows or Linux path,
// a path relative to the working directory or the current one, or a bare name
// that is also looked for in the Windows and System folders and on $PATH.
Found Locate(const std::string& Name, const std::string& DirWin) {
  Found f;
  std::vector<std::string> candidates;
  if (Name[0] == '/') {
    candidates.push_back(Name);
  } else if (IsAbsoluteWin(Name)) {
    candidates.push_back(WinToLinux(Name));
  } else {
    if (!DirWin.empty()) candidates.push_back(ArgToLinux(DirWin + (DirWin.back() == '\\' ? "" : "\\") + Name));
    candidates.push_back(WinToLinux(Name));
    if (Name.find_first_of("\\/") == std::string::npos) {
      candidates.push_back(WinToLinux(WindowsDirText() + "\\" + Name));
      candidates.push_back(WinToLinux(SystemDirText() + "\\" + Name));
      candidates.push_back(FindOnPath(Name));
    }
  }
  for (const std::string& c : candidates)
    if (Exists(c)) {
      f.Linux = c;
      return f;
    }
  const std::string& first = candidates.front();
  f.Linux = first;
  f.Error = !first.empty() && IsDir(ParentOf(first)) ? SE_ERR_FNF : SE_ERR_PNF;
  return f;
}

// The type a file opens as: a desktop entry that is no launcher is a text
// document, whatever the desktop would do with entries.
std::string OpenTypeOf(const std::string& Linux) {
  if (strcasecmp(ExtOf(Linux).c_str(), ".desktop") == 0 && !IsDesktopApplicationFile(Linux)) return "text/plain";
  return ContentTypeOf(Linux);
}

// The user cancelled a question of the shell's: nothing started, no box.
constexpr int kCancelled = -1;
constexpr DWORD ERROR_CANCELLED = 1223;

struct Request {
  std::string DirWin;  // the working directory as given
  std::vector<std::string> Params;
  StartInfo Start;
  HWND Owner = 0;
  int Pid = 0;
  int Depth = 0;  // shortcuts followed so far
  // What this machine lacks for the request, in plain words, when that is why it failed.
  std::string Missing;
};

int Run(std::vector<std::string> Argv, Request& R) {
  if (Argv.empty()) return SE_ERR_NOASSOC;
  if (Argv[0].empty()) return SE_ERR_FNF;
  Found program = Locate(Argv[0], R.DirWin);
  if (program.Error) return program.Error;
  Argv[0] = program.Linux;
  return StartProcess(Argv, R.Start, &R.Pid);
}

// A program of the stand-in's Windows folder, as a Linux path ("" when it is not there).
std::string StandInProgram(const std::string& Name) {
  std::string p = WinToLinux(WindowsDirText() + "\\" + Name);
  return IsProgramFile(p) ? p : std::string();
}

// A folder or a place in the file manager, through EXPLORER.EXE as on Windows.
int Explore(const std::string& Target, bool ExploreVerb, Request& R) {
  std::string explorer = StandInProgram("EXPLORER.EXE");
  if (!explorer.empty()) {
    std::vector<std::string> argv = {explorer};
    if (ExploreVerb) argv.push_back("/e");
    argv.push_back(Target);
    return Run(argv, R);
  }
  std::string why;
  std::vector<std::string> argv = FileManagerArgv(Target, why);
  return argv.empty() ? SE_ERR_NOASSOC : Run(argv, R);
}

int RunCommand(const std::string& Command, const std::string& File, Request& R) {
  return Run(ExpandCommand(Command, File, R.Params), R);
}

bool IsOpenVerb(const std::string& Verb) { return Verb.empty() || Verb == "open"; }

int OpenFile(const Found& F, const std::string& Verb, Request& R);

// A channel folder opens the channel its Desktop.ini names: a URL with the
// program for its scheme, a file as it opens itself.
int OpenChannel(const std::string& Linux, Request& R) {
  char url[2048] = {};
  std::string ini = LinuxToWin(Linux) + "\\Desktop.Ini";
  GetPrivateProfileString("Channel", "CDFURL", "", url, sizeof url, ini.c_str());
  std::string u = url;
  if (u.empty()) return SE_ERR_NOASSOC;
  size_t colon = u.find(':');
  bool scheme = colon != std::string::npos && colon > 1 &&
                u.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") == colon;
  if (scheme && strncasecmp(u.c_str(), "file:", 5) != 0) {
    DesktopApp app;
    if (!DefaultAppFor("x-scheme-handler/" + Lower(u.substr(0, colon)), app)) return SE_ERR_NOASSOC;
    std::vector<std::string> argv = AppArgv(app, u);
    return argv.empty() ? SE_ERR_FNF : Run(argv, R);
  }
  if (scheme) u = u.substr(5);
  while (u.size() > 1 && u[0] == '/' && u[1] == '/') u = u.substr(1);
  Request inner = R;
  inner.DirWin = LinuxToWin(Linux);
  Found f = Locate(u, inner.DirWin);
  int rc = OpenFile(f, "", inner);
  R.Pid = inner.Pid;
  return rc;
}

// Find on a folder: the desktop's search tool looking in it.
int FindInFolder(const std::string& Linux, Request& R) {
  std::vector<std::string> argv = SearchToolArgv(Linux);
  if (!argv.empty()) return Run(argv, R);
  R.Missing = "no file search tool is installed";
  return SE_ERR_NOASSOC;
}

int OpenFolder(const std::string& Linux, const std::string& Verb, Request& R) {
  std::string command;
  for (const char* key : {"Directory", "Folder"})
    if (VerbCommand(key, Verb, command)) return RunCommand(command, Linux, R);
  if (Verb == "openchannel") return OpenChannel(Linux, R);
  if (IsOpenVerb(Verb) || Verb == "explore") return Explore(Linux, Verb == "explore", R);
  if (Verb == "find") return FindInFolder(Linux, R);
  return SE_ERR_NOASSOC;
}

// A desktop entry's application with the parameters as its files: paths and
// URIs as they are, other words as names in the working directory.
int LaunchEntry(const std::string& Linux, Request& R) {
  std::vector<std::string> targets;
  for (const std::string& p : R.Params) {
    if (p.empty()) continue;
    bool uri = p.find(":/") != std::string::npos && p.find('/') > p.find(':');
    if (p[0] == '/' || uri) {
      targets.push_back(p);
    } else {
      std::string base = R.Start.Dir;
      if (base.empty()) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) base = cwd;
      }
      targets.push_back(base + "/" + p);
    }
  }
  return LaunchDesktopFile(Linux, targets, R.Start, &R.Pid);
}

int OpenVirtual(const shellids::Items& Items, const std::string& Verb, Request& R);

// Releases a link object's interfaces when done.
struct LinkObject {
  IShellLinkA* Link = nullptr;
  IPersistFile* File = nullptr;
  ~LinkObject() {
    if (File) File->Release();
    if (Link) Link->Release();
  }
};

// A shortcut opens its target with the shortcut's arguments, working directory,
// show command and hot key; a target that has moved is looked for first.
int OpenLink(const std::string& Linux, const std::string& Verb, Request& R) {
  // A chain of shortcuts ends somewhere; a loop of them does not.
  if (R.Depth >= 8) return SE_ERR_FNF;
  LinkObject o;
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&o.Link)) != S_OK ||
      o.Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&o.File)) != S_OK)
    return SE_ERR_OOM;
  if (o.File->Load(LinuxToWin(Linux).c_str(), STGM_READ) != S_OK) return SE_ERR_FNF;
  char path[MAX_PATH] = {}, args[1024] = {}, dir[MAX_PATH] = {};
  HRESULT hasPath = o.Link->GetPath(path, sizeof path, nullptr, 0);
  o.Link->GetArguments(args, sizeof args);
  o.Link->GetWorkingDirectory(dir, sizeof dir);
  int show = 0;
  WORD hotKey = 0;
  o.Link->GetShowCmd(&show);
  o.Link->GetHotkey(&hotKey);
  Request inner;
  inner.Owner = R.Owner;
  inner.Depth = R.Depth + 1;
  inner.DirWin = R.DirWin.empty() ? std::string(dir) : R.DirWin;
  inner.Start = R.Start;
  if (!inner.DirWin.empty()) {
    inner.Start.Dir = ArgToLinux(inner.DirWin);
    if (!IsDir(inner.Start.Dir)) return SE_ERR_PNF;
  }
  if (show > 0) inner.Start.ShowCmd = show;
  if (!inner.Start.HotKey) inner.Start.HotKey = hotKey;
  for (const std::string& a : SplitCommandLine(args)) inner.Params.push_back(ConvertArg(a));
  inner.Params.insert(inner.Params.end(), R.Params.begin(), R.Params.end());
  int rc;
  if (hasPath == S_OK && path[0]) {
    if (!Exists(WinToLinux(path))) {
      if (o.Link->Resolve(R.Owner, SLR_NO_UI | SLR_ANY_MATCH) != S_OK) return SE_ERR_FNF;
      o.Link->GetPath(path, sizeof path, nullptr, 0);
    }
    rc = OpenFile(Locate(path, ""), Verb, inner);
  } else {
    // A shortcut to a namespace object: a virtual folder, a printer.
    LPITEMIDLIST list = nullptr;
    if (o.Link->GetIDList(&list) != S_OK || !list) return SE_ERR_NOASSOC;
    shellids::Items items;
    bool ok = shellids::DecodeAbsolute(list, items);
    IMalloc* m = nullptr;
    if (SHGetMalloc(&m) == S_OK && m) {
      m->Free(list);
      m->Release();
    }
    if (!ok) return SE_ERR_FNF;
    std::string target = shellids::WinPathOf(items);
    rc = target.empty() ? OpenVirtual(items, Verb, inner) : OpenFile(Locate(target, ""), Verb, inner);
  }
  R.Pid = inner.Pid;
  return rc;
}

// Printable by the spooler as they are.
int OpenFile(const Found& F, const std::string& Verb, Request& R) {
  if (F.Error) return F.Error;
  const std::string& linux = F.Linux;
  if (IsDir(linux)) return OpenFolder(linux, Verb, R);
  if (IsOpenVerb(Verb) && IsProgramFile(linux)) {
    std::vector<std::string> argv = {linux};
    argv.insert(argv.end(), R.Params.begin(), R.Params.end());
    return Run(argv, R);
  }
  if (IsOpenVerb(Verb) && IsDesktopApplicationFile(linux)) return LaunchEntry(linux, R);
  std::string command;
  std::string ext = ExtOf(linux);
  if (ExtensionVerbCommand(ext, Verb, command)) return RunCommand(command, linux, R);
  if (IsOpenVerb(Verb) && strcasecmp(ext.c_str(), ".LNK") == 0) return OpenLink(linux, Verb, R);
  // A channel file (.CDF) opens as it does with its default verb.
  if (Verb == "openchannel") return OpenFile(F, "", R);
  if (Verb == "openas") {
    DesktopApp app;
    if (!shelldialogs::ChooseProgram(linux, app)) return kCancelled;
    std::vector<std::string> argv = AppArgv(app, linux);
    return argv.empty() ? SE_ERR_FNF : Run(argv, R);
  }
  std::string type = ContentTypeOf(linux);
  if (Verb.rfind(OpenWithVerbPrefix, 0) == 0) {
    DesktopApp app;
    if (!AppById(Verb.substr(std::strlen(OpenWithVerbPrefix)), app)) return SE_ERR_NOASSOC;
    std::vector<std::string> argv = AppArgv(app, linux);
    return argv.empty() ? SE_ERR_FNF : Run(argv, R);
  }
  if (IsOpenVerb(Verb)) {
    DesktopApp app;
    if (!DefaultAppFor(OpenTypeOf(linux), app)) return SE_ERR_NOASSOC;
    std::vector<std::string> argv = AppArgv(app, linux);
    return argv.empty() ? SE_ERR_FNF : Run(argv, R);
  }
  if ((Verb == "print" || Verb == "printto") && IsPrintableType(type)) {
    std::string lp = FindOnPath("lp");
    if (lp.empty()) return SE_ERR_NOASSOC;
    std::vector<std::string> argv = {lp};
    if (Verb == "printto" && !R.Params.empty() && !R.Params[0].empty()) {
      argv.push_back("-d");
      argv.push_back(R.Params[0]);
    }
    argv.push_back("--");
    argv.push_back(linux);
    return Run(argv, R);
  }
  return SE_ERR_NOASSOC;
}

// A Recycle Bin item deleted goes for good, after the question.
int EraseRecycled(const std::string& Key, Request& R) {
  shelltrash::Entry e;
  if (!shelltrash::Find(Key, e)) return SE_ERR_FNF;
  if (MessageBox(R.Owner, ("Are you sure you want to delete '" + e.Name + "'?").c_str(), "Confirm File Delete",
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
    return kCancelled;
  if (shelltrash::Erase(Key)) return 0;
  MessageBox(R.Owner, ("Cannot delete " + e.Name + ": Access is denied.").c_str(), "Error Deleting File or Folder",
             MB_OK | MB_ICONHAND);
  return kCancelled;
}

// The virtual folders: the file manager shows what stands for them here, the
// Control Panel and the printers are the desktop's settings.
int OpenVirtual(const shellids::Items& Items, const std::string& Verb, Request& R) {
  using shellids::Kind;
  if (Verb == "properties" && !Items.empty() && Items.back().K == Kind::MyComputer)
    return sysprops::ShowSystemProperties(R.Owner);
  if (Verb == "delete" && !Items.empty() && Items.back().K == Kind::RecycledItem)
    return EraseRecycled(Items.back().Text, R);
  // Find in My Computer looks through every drive.
  if (Verb == "find" && !Items.empty() && Items.back().K == Kind::MyComputer) return FindInFolder("/", R);
  if (!IsOpenVerb(Verb) && Verb != "explore") return SE_ERR_NOASSOC;
  bool explore = Verb == "explore";
  if (Items.empty()) {
    std::string desktop = WinToLinux(WindowsDirText() + "\\Desktop");
    return Explore(IsDir(desktop) ? desktop : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/"),
                   explore, R);
  }
  const shellids::Item& last = Items.back();
  switch (last.K) {
    case Kind::MyComputer: return Explore("/", explore, R);
    case Kind::RecycleBin: return Explore("trash:///", explore, R);
    case Kind::Network: return Explore("network:///", explore, R);
    case Kind::ControlPanel:
    case Kind::Applet: {
      std::string control = StandInProgram("CONTROL.EXE");
      if (control.empty()) return SE_ERR_FNF;
      std::vector<std::string> argv = {control};
      if (last.K == Kind::Applet) argv.push_back(last.Text);
      return Run(argv, R);
    }
    case Kind::Printers:
    case Kind::Printer:
    case Kind::AddPrinter: {
      std::string control = StandInProgram("CONTROL.EXE");
      return control.empty() ? SE_ERR_FNF : Run({control, "PRINTERS"}, R);
    }
    default: return SE_ERR_NOASSOC;
  }
}

int Execute(const SHELLEXECUTEINFO& Info, Request& R) {
  std::string verb = Lower(Info.lpVerb ? Info.lpVerb : "");
  std::string file = Info.lpFile ? Info.lpFile : "";
  R.DirWin = Info.lpDirectory ? Info.lpDirectory : "";
  for (const std::string& p : SplitCommandLine(Info.lpParameters ? Info.lpParameters : ""))
    R.Params.push_back(ConvertArg(p));
  R.Owner = Info.hwnd;
  R.Start.ShowCmd = Info.nShow;
  R.Start.HotKey = (Info.fMask & SEE_MASK_HOTKEY) ? static_cast<WORD>(Info.dwHotKey) : 0;
  if (!R.DirWin.empty()) {
    R.Start.Dir = ArgToLinux(R.DirWin);
    if (!IsDir(R.Start.Dir)) return SE_ERR_PNF;
  } else {
    char cwd[MAX_PATH];
    if (GetCurrentDirectory(sizeof cwd, cwd)) {
      std::string d = WinToLinux(cwd);
      if (IsDir(d)) R.Start.Dir = d;
    }
  }
  if (file.empty() && (Info.fMask & SEE_MASK_IDLIST) && Info.lpIDList) {
    shellids::Items items;
    if (!shellids::DecodeAbsolute(static_cast<LPCITEMIDLIST>(Info.lpIDList), items)) return SE_ERR_FNF;
    // The stand-in's own sheets; an object without one goes on (My Computer's is the system's window).
    if (verb == "properties")
      if (int rc = shelldialogs::ShowProperties(items); rc != SE_ERR_NOASSOC) return rc;
    file = shellids::WinPathOf(items);
    if (file.empty()) return OpenVirtual(items, verb, R);
  }
  if (file.empty()) return SE_ERR_FNF;
  Found found = Locate(file, R.DirWin);
  // A Control Panel applet by its bare name is the desktop's matching
  // settings program, or not found when none is installed; also by the
  // applets' own default verb, which callers read from the file type.
  if (found.Error && (IsOpenVerb(verb) || verb == "cplopen") && file.find_first_of("\\/") == std::string::npos &&
      ExtOf(file).size() == 4 && strcasecmp(ExtOf(file).c_str(), ".cpl") == 0) {
    std::vector<std::string> argv = SettingsArgv(file);
    if (!argv.empty()) return StartProcess(argv, R.Start, &R.Pid);
    R.Missing = MissingSettings(file);
    return SE_ERR_FNF;
  }
  if (verb == "properties" && !found.Error) {
    shellids::Items items;
    if (shellids::ItemsOfPath(LinuxToWin(found.Linux), items)) return shelldialogs::ShowProperties(items);
  }
  return OpenFile(found, verb, R);
}

DWORD LastErrorOf(int Code) {
  switch (Code) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_BAD_FORMAT: return ERROR_BAD_FORMAT;
    case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

namespace {
// The shell's own box for a start that failed, titled with the file's name.
void ShowExecuteError(const SHELLEXECUTEINFO& Info, int Code, const std::string& Missing) {
  std::string file = Info.lpFile ? Info.lpFile : "";
  std::string verb = Info.lpVerb ? Info.lpVerb : "";
  std::string title = file.empty() ? std::string("Shell") : file.substr(file.find_last_of("\\/") + 1);
  if (file.empty() && !verb.empty()) {
    title = verb;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  }
  std::string text;
  if (!Missing.empty()) {
    // This machine has no program for it: that, not a Windows error, is what the user is told.
    text = Missing + ".";
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    Code = 0;
  }
  switch (Code) {
    case 0: break;
    case SE_ERR_FNF:
    case SE_ERR_PNF:
      text = "Cannot find the file '" + file + "' (or one of its components).\rMake sure the path and filename are correct.";
      break;
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      text = "No application is associated with the specified file" + (verb.empty() ? std::string() : " for the action \"" + verb + "\"") + ".";
      break;
    case SE_ERR_ACCESSDENIED:
      text = "Access is denied.";
      break;
    default:
      text = "Cannot open '" + file + "'. (Err = " + std::to_string(Code) + ")";
      break;
  }
  MessageBox(Info.hwnd, text.c_str(), title.c_str(), MB_OK | MB_ICONHAND);
}
}  // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* Info) {
  if (!Info || (Info->cbSize != SHELLEXECUTEINFO_SIZE_W32 && Info->cbSize != sizeof(SHELLEXECUTEINFO))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Info->fMask & SEE_MASK_NOCLOSEPROCESS) Info->hProcess = 0;
  int code;
  Request r;
  try {
    EnsureStandInFileTypes();
    code = Execute(*Info, r);
  } catch (...) {
    code = SE_ERR_OOM;
  }
  if (code == kCancelled) {
    Info->hInstApp = 0;
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  Info->hInstApp = code == 0 ? 42 : static_cast<HINSTANCE>(code);
  if (code != 0) {
    DWORD error = LastErrorOf(code);
    // The shell tells the user itself, as Windows does, unless the caller asked it not to.
    if (!(Info->fMask & SEE_MASK_FLAG_NO_UI)) ShowExecuteError(*Info, code, r.Missing);
    SetLastError(error);
    return FALSE;
  }
  if (Info->fMask & SEE_MASK_NOCLOSEPROCESS) Info->hProcess = static_cast<HANDLE>(r.Pid);
  return TRUE;
}

HINSTANCE ShellExecute(HWND Owner, const char* Verb, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd) {
  SHELLEXECUTEINFO info;
  info.cbSize = sizeof info;
  info.hwnd = Owner;
  info.lpVerb = Verb;
  info.lpFile = File;
  info.lpParameters = Parameters;
  info.lpDirectory = Directory;
  info.nShow = ShowCmd;
  ShellExecuteEx(&info);
  return info.hInstApp;
}

HINSTANCE FindExecutable(const char* File, const char* Directory, char* Result) {
  if (!Result) return SE_ERR_FNF;
  Result[0] = 0;
  std::string file = File ? File : "";
  if (file.empty()) return SE_ERR_FNF;
  std::string answer;
  try {
    EnsureStandInFileTypes();
    std::string dirWin = Directory ? Directory : "";
    Found f = Locate(file, dirWin);
    if (f.Error) return static_cast<HINSTANCE>(f.Error);
    if (IsDir(f.Linux)) return SE_ERR_NOASSOC;
    if (IsProgramFile(f.Linux) || IsDesktopApplicationFile(f.Linux)) {
      answer = f.Linux;
    } else {
      std::string command;
      if (ExtensionVerbCommand(ExtOf(f.Linux), "open", command)) {
        std::vector<std::string> argv = ExpandCommand(command, f.Linux, {});
        if (argv.empty() || argv[0].empty()) return SE_ERR_NOASSOC;
        Found program = Locate(argv[0], dirWin);
        if (program.Error) return static_cast<HINSTANCE>(program.Error);
        answer = program.Linux;
      } else {
        DesktopApp app;
        if (!DefaultAppFor(OpenTypeOf(f.Linux), app)) return SE_ERR_NOASSOC;
        app.Terminal = false;  // the program itself, not the terminal it runs in
        std::vector<std::string> argv = AppArgv(app, "");
        if (argv.empty()) return SE_ERR_FNF;
        answer = argv[0];
      }
    }
  } catch (...) {
    return SE_ERR_OOM;
  }
  std::string win = LinuxToWin(answer);
  if (win.empty() || win.size() >= MAX_PATH) return SE_ERR_FNF;
  std::memcpy(Result, win.c_str(), win.size() + 1);
  return 42;
}
