// Across processes: the user's runtime folder, registered message numbers, the
// tables of top-level windows, the window search and posts to another process.
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "WinBase.h"
#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

// ---- Small file helpers.

bool ReadWhole(const std::string& Path, std::string& Out) {
  int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  Out.clear();
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Out.append(buf, static_cast<size_t>(n));
    if (Out.size() > (1u << 20)) break;  // a table is small; anything bigger is not ours
  }
  close(fd);
  return true;
}

bool WriteAll(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    ssize_t n = write(Fd, Data, Size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Data += n;
    Size -= static_cast<size_t>(n);
  }
  return true;
}

// Text fields of the tables: bytes below 0x20 and "%" as %XX, one record a line.
std::string EscapeField(const std::string& S) {
  std::string out;
  for (unsigned char c : S) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UnescapeField(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '%' && i + 2 < S.size()) {
      unsigned v = 0;
      if (std::sscanf(S.substr(i + 1, 2).c_str(), "%2x", &v) == 1) {
        out += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    out += S[i];
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& S) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < S.size()) {
    size_t j = S.find('\n', i);
    if (j == std::string::npos) j = S.size();
    lines.push_back(S.substr(i, j - i));
    i = j + 1;
  }
  return lines;
}

std::vector<std::string> SplitTabs(const std::string& S) {
  std::vector<std::string> f;
  size_t i = 0;
  for (;;) {
    size_t j = S.find('\t', i);
    if (j == std::string::npos) {
      f.push_back(S.substr(i));
      break;
    }
    f.push_back(S.substr(i, j - i));
    i = j + 1;
  }
  return f;
}

bool SameNoCase(const std::string& A, const std::string& B) {
  return QString::fromUtf8(A.data(), static_cast<qsizetype>(A.size()))
             .compare(QString::fromUtf8(B.data(), static_cast<qsizetype>(B.size())), Qt::CaseInsensitive) == 0;
}

// The start time of a process (clock ticks since boot), so that a reused pid is
// not taken for the process that wrote a table.
unsigned long long ProcessStartTime(pid_t Pid) {
  std::string s;
  if (!ReadWhole("/proc/" + std::to_string(Pid) + "/stat", s)) return 0;
  size_t p = s.rfind(')');
  if (p == std::string::npos) return 0;
  // Fields after the name: state is field 3; start time is field 22.
  const char* c = s.c_str() + p + 1;
  int field = 2;
  while (*c && field < 22) {
    while (*c == ' ') ++c;
    ++field;
    if (field == 22) return std::strtoull(c, nullptr, 10);
    while (*c && *c != ' ') ++c;
  }
  return 0;
}

bool ProcessAlive(pid_t Pid) { return Pid > 0 && (kill(Pid, 0) == 0 || errno == EPERM); }

// ---- The runtime folder.

// A folder of the user's own, no link, kept private.
bool OwnPrivateDir(const std::string& Dir, uid_t Uid) {
  struct stat st;
  if (lstat(Dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != Uid) return false;
  return (st.st_mode & 077) == 0 || chmod(Dir.c_str(), 0700) == 0;
}

// Where the well-known folder is somebody else's: a private folder of the
// user's own beside it, "lumorra-UID-XXXXXX" (mode 0700, made by mkdtemp, so
// no one else can have made it). Every start takes the first such folder by
// name, and makes one only when there is none, the folder above locked
// meanwhile, so that starts at once agree on one folder.
std::string PrivateRuntimeDir(const std::string& Top, uid_t Uid, std::string& Why) {
  const std::string prefix = "lumorra-" + std::to_string(Uid) + "-";
  int lock = open(Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0) {
    // Whoever else holds it is not waited for long.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (flock(lock, LOCK_EX | LOCK_NB) != 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string found;
  if (DIR* d = opendir(Top.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() != prefix.size() + 6 || n.compare(0, prefix.size(), prefix) != 0) continue;
      struct stat st;
      std::string path = Top + "/" + n;
      if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != Uid || (st.st_mode & 0777) != 0700)
        continue;
      if (found.empty() || path < found) found = path;
    }
    closedir(d);
  }
  if (found.empty()) {
    std::string templ = Top + "/" + prefix + "XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back(0);
    if (mkdtemp(name.data()))
      found = name.data();
    else
      Why = "A private folder cannot be made in " + Top + ": " + std::strerror(errno) + ".";
  }
  if (lock >= 0) close(lock);
  return found;
}

std::string MakeRuntimeDir(std::string& Why) {
  uid_t uid = geteuid();
  std::string dir, top;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    top = xdg;
    dir = top + "/lumorra";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    top = tmp && tmp[0] == '/' ? tmp : "/tmp";
    dir = top + "/lumorra-" + std::to_string(uid);
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Why = "The folder " + dir + " cannot be made: " + std::strerror(errno) + ".";
    return std::string();
  }
  if (OwnPrivateDir(dir, uid)) return dir;
  // Somebody else's folder (or a link) must not carry our sockets and tables.
  std::fprintf(stderr, "lumorra: the runtime folder %s is not the user's own; a private one is used\n", dir.c_str());
  std::string own = PrivateRuntimeDir(top, uid, Why);
  if (own.empty()) Why = "The folder " + dir + " belongs to another user. " + Why;
  return own;
}

std::string TablePath(pid_t Pid) { return winpriv::RuntimeDir() + "/" + std::to_string(Pid) + ".windows"; }
std::string SocketPath(pid_t Pid) { return winpriv::RuntimeDir() + "/" + std::to_string(Pid) + ".sock"; }

// ---- Registered messages.

std::map<QString, UINT>& MessageCache() {
  static std::map<QString, UINT> m;
  return m;
}

UINT RegisterInFile(const std::string& Name) {
  const std::string& dir = winpriv::RuntimeDir();
  if (dir.empty()) return 0;
  std::string path = dir + "/messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  UINT highest = WM_REGISTERED_FIRST - 1;
  UINT found = 0;
  for (const std::string& line : SplitLines(text)) {
    size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    unsigned long v = std::strtoul(line.substr(0, sp).c_str(), nullptr, 16);
    if (v < WM_REGISTERED_FIRST || v > WM_REGISTERED_LAST) continue;
    UINT num = static_cast<UINT>(v);
    highest = std::max(highest, num);
    std::string name = UnescapeField(line.substr(sp + 1));
    MessageCache()[QString::fromUtf8(name.c_str()).toCaseFolded()] = num;
    if (!found && SameNoCase(name, Name)) found = num;
  }
  if (!found && highest < WM_REGISTERED_LAST) {
    found = highest + 1;
    char head[16];
    std::snprintf(head, sizeof head, "%04X ", found);
    std::string line = std::string(head) + EscapeField(Name) + "\n";
    // A line cut short by a crash is skipped by the reader; start on a line of its own.
    if (!text.empty() && text.back() != '\n') line = "\n" + line;
    if (lseek(fd, 0, SEEK_END) < 0 || !WriteAll(fd, line.data(), line.size())) found = 0;
  }
  flock(fd, LOCK_UN);
  close(fd);
  return found;
}

// ---- This process's table and socket.

unsigned long long gOwnStart = 0;
int gListenFd = -1;
bool gPublished = false;
// The windows changed since the table was written; the application a write is
// queued on.
bool gTableStale = false;
QPointer<QCoreApplication> gTableWriteFor;

void ReadConnection(int Fd, QSocketNotifier* Notifier, std::shared_ptr<std::string> Buf);

struct WireRecord {
  std::uint32_t Magic;
  std::uint32_t Version;
  std::uint64_t Handle;
  std::uint32_t Message;
  std::uint32_t Reserved;
  std::uint64_t WParam;
  std::int64_t LParam;
};
static_assert(sizeof(WireRecord) == 40, "the record is a fixed 40 bytes");
constexpr std::uint32_t kMagic = 0x4C4D574Du;  // "LMWM"
constexpr std::uint32_t kVersion = 1;
int gOpenConnections = 0;
constexpr int kMaxConnections = 32;

bool PeerIsOwnUser(int Fd) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

// Only messages whose parameters are plain numbers may come from another process:
// a pointer (WM_SETTEXT's text, WM_TIMER's procedure) means nothing here and must
// not be followed. The system's own and registered messages, and a few of
// Windows' that carry no pointer.
bool AcceptedFromOutside(std::uint32_t Msg) {
  if (Msg >= WM_USER && Msg < 0xB000) return true;  // 0xB000 up: the class library's own
  if (Msg >= WM_REGISTERED_FIRST && Msg <= WM_REGISTERED_LAST) return true;
  switch (Msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_HOTKEY:
    case WM_ACTIVATEAPP:
      return true;
    default:
      return false;
  }
}

void HandleRecord(const std::string& Data) {
  if (Data.size() != sizeof(WireRecord)) return;
  WireRecord r;
  std::memcpy(&r, Data.data(), sizeof r);
  if (r.Magic != kMagic || r.Version != kVersion || r.Reserved != 0) return;
  if (!AcceptedFromOutside(r.Message)) return;
  HWND h = static_cast<HWND>(r.Handle);
  // Only the windows this process lists can be reached from outside.
  if (!winpriv::IsLocalTopLevel(h)) return;
  winpriv::PostLocal(h, r.Message, static_cast<WPARAM>(r.WParam), static_cast<LPARAM>(r.LParam));
}

void CloseConnection(int Fd, QSocketNotifier* Notifier) {
  if (Notifier) {
    Notifier->setEnabled(false);
    Notifier->deleteLater();
  }
  close(Fd);
  --gOpenConnections;
}

void ReadConnection(int Fd, QSocketNotifier* Notifier, std::shared_ptr<std::string> Buf) {
  char tmp[64];
  for (;;) {
    ssize_t n = read(Fd, tmp, sizeof tmp);
    if (n > 0) {
      Buf->append(tmp, static_cast<size_t>(n));
      if (Buf->size() > sizeof(WireRecord)) {  // more than one record: not ours
        CloseConnection(Fd, Notifier);
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more later
    // End of the sender's data (or an error): one whole record or nothing.
    std::string data = *Buf;
    CloseConnection(Fd, Notifier);
    winpriv::Guarded([&] { HandleRecord(data); });
    return;
  }
}

void AcceptConnections() {
  for (;;) {
    int fd = accept4(gListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerIsOwnUser(fd) || gOpenConnections >= kMaxConnections) {
      close(fd);
      continue;
    }
    ++gOpenConnections;
    auto buf = std::make_shared<std::string>();
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [fd, notifier, buf] { ReadConnection(fd, notifier, buf); });
    // A sender that connects and says nothing is dropped after a while.
    QPointer<QSocketNotifier> guard(notifier);
    QTimer::singleShot(3000, [fd, guard] {
      if (guard && guard->isEnabled()) CloseConnection(fd, guard.data());
    });
    ReadConnection(fd, notifier, buf);
  }
}

QPointer<QSocketNotifier> gListenNotifier;

void WatchListener() {
  if (gListenNotifier || !QCoreApplication::instance()) return;
  gListenNotifier = new QSocketNotifier(gListenFd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(gListenNotifier.data(), &QSocketNotifier::activated, [] { winpriv::Guarded(AcceptConnections); });
}

bool StartListening() {
  if (gListenFd >= 0) {
    // A new application object after the last one went needs a new watcher.
    WatchListener();
    return true;
  }
  const std::string& dir = winpriv::RuntimeDir();
  if (dir.empty() || !QCoreApplication::instance()) return false;
  std::string path = SocketPath(getpid());
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    std::fprintf(stderr, "lumorra: the runtime folder's path is too long for a socket\n");
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  unlink(path.c_str());
  mode_t old = umask(0077);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (rc != 0 || listen(fd, 64) != 0) {
    close(fd);
    return false;
  }
  gListenFd = fd;
  WatchListener();
  return true;
}

void Unpublish() {
  if (!gPublished) return;
  unlink(TablePath(getpid()).c_str());
  gPublished = false;
}

struct ExitCleanup {
  ~ExitCleanup() {
    Unpublish();
    if (gListenFd >= 0) unlink(SocketPath(getpid()).c_str());
  }
} gExitCleanup;

void WriteTable() {
  gTableStale = false;
  std::vector<winpriv::TopLevelInfo> wins = winpriv::LocalTopLevelWindows();
  if (wins.empty()) {
    Unpublish();
    return;
  }
  if (!StartListening()) return;
  if (!gOwnStart) gOwnStart = ProcessStartTime(getpid());
  std::string text = "LUMORRA-WINDOWS 1\nstart " + std::to_string(gOwnStart) + "\n";
  for (auto& w : wins) {
    char h[32];
    std::snprintf(h, sizeof h, "%llx", static_cast<unsigned long long>(w.Handle));
    text += std::string(h) + "\t" + EscapeField(w.ClassName) + "\t" + EscapeField(w.Caption) + "\n";
  }
  std::string path = TablePath(getpid());
  std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool ok = WriteAll(fd, text.data(), text.size());
  close(fd);
  // The rename makes the new table appear whole; a reader never sees half of one.
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return;
  }
  gPublished = true;
}

// ---- Other processes' tables.

struct TableEntry {
  HWND Handle;
  std::string ClassName;
  std::string Caption;
};

struct ProcessTable {
  pid_t Pid = 0;
  unsigned long long Start = 0;
  std::vector<TableEntry> Windows;
};

void RemoveStale(pid_t Pid) {
  unlink(TablePath(Pid).c_str());
  unlink(SocketPath(Pid).c_str());
  unlink((TablePath(Pid) + ".tmp").c_str());
}

// Reads one process's table; false when the process is gone (its files are removed).
bool ReadTable(pid_t Pid, ProcessTable& Out) {
  if (!ProcessAlive(Pid)) {
    RemoveStale(Pid);
    return false;
  }
  std::string text;
  if (!ReadWhole(TablePath(Pid), text)) return false;
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 2 || lines[0] != "LUMORRA-WINDOWS 1" || lines[1].rfind("start ", 0) != 0) return false;
  Out.Pid = Pid;
  Out.Start = std::strtoull(lines[1].c_str() + 6, nullptr, 10);
  unsigned long long now = ProcessStartTime(Pid);
  if (now != 0 && Out.Start != now) {
    // The pid belongs to another process now: the table's writer is gone.
    RemoveStale(Pid);
    return false;
  }
  for (size_t i = 2; i < lines.size(); ++i) {
    std::vector<std::string> f = SplitTabs(lines[i]);
    if (f.size() != 3) continue;
    char* end = nullptr;
    unsigned long long h = std::strtoull(f[0].c_str(), &end, 16);
    if (!end || *end || h == 0) continue;
    Out.Windows.push_back(TableEntry{static_cast<HWND>(h), UnescapeField(f[1]), UnescapeField(f[2])});
  }
  return true;
}

std::vector<pid_t> TablePids() {
  std::vector<pid_t> pids;
  const std::string& dir = winpriv::RuntimeDir();
  if (dir.empty()) return pids;
  DIR* d = opendir(dir.c_str());
  if (!d) return pids;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    const std::string suffix = ".windows";
    if (n.size() <= suffix.size() || n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    std::string num = n.substr(0, n.size() - suffix.size());
    if (num.empty() || num.find_first_not_of("0123456789") != std::string::npos) continue;
    pids.push_back(static_cast<pid_t>(std::strtol(num.c_str(), nullptr, 10)));
  }
  closedir(d);
  return pids;
}

// ---- Aliases: handles that stand for other processes' windows.

constexpr HWND kRemoteTag = 0x40000000u;

struct Alias {
  pid_t Pid;
  unsigned long long Start;
  HWND Handle;
  std::string ClassName;
  std::string Caption;
};
std::vector<Alias> gAliases;

HWND AliasFor(const ProcessTable& T, const TableEntry& W) {
  for (size_t i = 0; i < gAliases.size(); ++i) {
    Alias& a = gAliases[i];
    if (a.Pid == T.Pid && a.Start == T.Start && a.Handle == W.Handle) {
      a.ClassName = W.ClassName;
      a.Caption = W.Caption;
      return kRemoteTag | static_cast<HWND>(i + 1);
    }
  }
  gAliases.push_back(Alias{T.Pid, T.Start, W.Handle, W.ClassName, W.Caption});
  return kRemoteTag | static_cast<HWND>(gAliases.size());
}

Alias* AliasOf(HWND Wnd) {
  if ((Wnd & kRemoteTag) == 0) return nullptr;
  HWND i = Wnd & ~kRemoteTag;
  if (i == 0 || i > gAliases.size()) return nullptr;
  return &gAliases[i - 1];
}

// Refreshes an alias from its process's table; false when the window is gone.
bool RefreshAlias(Alias& A) {
  ProcessTable t;
  if (!ReadTable(A.Pid, t) || t.Start != A.Start) return false;
  for (auto& w : t.Windows)
    if (w.Handle == A.Handle) {
      A.ClassName = w.ClassName;
      A.Caption = w.Caption;
      return true;
    }
  return false;
}

// ---- The search lock. A search that finds nothing keeps the lock until this
// process next handles its queue, so that a start that found no running instance
// has published its main form before the next start looks: of several starts at
// once, exactly one is the first.

int gLockFd = -1;
bool gLockHeld = false;

bool AcquireSearchLock() {
  if (gLockHeld) return true;
  const std::string& dir = winpriv::RuntimeDir();
  if (dir.empty()) return false;
  if (gLockFd < 0) {
    gLockFd = open((dir + "/windows.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (gLockFd < 0) return false;
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (flock(gLockFd, LOCK_EX | LOCK_NB) == 0) {
      gLockHeld = true;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    // A holder that does not come back to its queue is not waited for forever.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void WriteStaleTable() {
  if (gTableStale) WriteTable();
}

void DropSearchLock() {
  if (!gLockHeld) return;
  // The next start searches as soon as the lock goes: our windows are listed first.
  WriteStaleTable();
  flock(gLockFd, LOCK_UN);
  gLockHeld = false;
}

bool Matches(const std::string& Cls, const std::string& Cap, const char* ClassName, const char* WindowName) {
  if (ClassName && !SameNoCase(Cls, ClassName)) return false;
  if (WindowName && !SameNoCase(Cap, WindowName)) return false;
  return true;
}

}  // namespace

namespace winpriv {

const std::string& RuntimeDir() {
  // Never freed: the clean-up at exit still needs it.
  static const std::string* dir = [] {
    std::string why;
    auto* d = new std::string(MakeRuntimeDir(why));
    if (d->empty()) {
      // Without it, a second start would not find the first one running, and
      // two programs would share one registry: no start at all is better.
      std::string text = "The program cannot start: it has no private folder for talking to its other starts.\r\r" + why;
      std::fprintf(stderr, "lumorra: %s\n", text.c_str());
      MessageBox(0, text.c_str(), "Cannot Start", MB_OK | MB_ICONERROR);
      _exit(1);
    }
    return d;
  }();
  return *dir;
}

void TopLevelWindowsChanged() {
  // A start opens a dozen windows and names them before it takes a message:
  // their table is written once, when the program next takes its messages or
  // lets another start search (nothing can reach them before either).
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    WriteTable();
    return;
  }
  gTableStale = true;
  if (gTableWriteFor == app) return;
  gTableWriteFor = app;
  QMetaObject::invokeMethod(app, [] {
    gTableWriteFor = nullptr;
    WriteStaleTable();
  }, Qt::QueuedConnection);
}

bool IsRemoteHandle(HWND Wnd) { return AliasOf(Wnd) != nullptr; }

bool RemoteIsWindow(HWND Wnd) {
  Alias* a = AliasOf(Wnd);
  return a && RefreshAlias(*a);
}

bool RemoteInfo(HWND Wnd, DWORD& Pid, std::string& ClassName, std::string& Caption) {
  Alias* a = AliasOf(Wnd);
  if (!a || !RefreshAlias(*a)) return false;
  Pid = static_cast<DWORD>(a->Pid);
  ClassName = a->ClassName;
  Caption = a->Caption;
  return true;
}

BOOL PostRemote(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  Alias* a = AliasOf(Wnd);
  if (!a || !ProcessAlive(a->Pid)) return FALSE;
  // The receiver would drop it: say so here, as Windows refuses such posts.
  if (!AcceptedFromOutside(Msg)) return FALSE;
  std::string path = SocketPath(a->Pid);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return FALSE;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  // The receiver's backlog may be full for a moment; a post is not worth more than a second.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int rc;
  while ((rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 &&
         (errno == EAGAIN || errno == EINTR) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The listener must be our own user's too.
  if (rc != 0 || !PeerIsOwnUser(fd)) {
    close(fd);
    return FALSE;
  }
  WireRecord r = {};
  r.Magic = kMagic;
  r.Version = kVersion;
  r.Handle = a->Handle;
  r.Message = Msg;
  r.WParam = WParam;
  r.LParam = LParam;
  timeval tv = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  bool ok = WriteAll(fd, reinterpret_cast<const char*>(&r), sizeof r);
  close(fd);
  return ok ? TRUE : FALSE;
}

void ReleaseSearchLock() { DropSearchLock(); }

}  // namespace winpriv

UINT RegisterWindowMessage(const char* Name) {
  if (!Name || !*Name) return 0;
  QString key = QString::fromUtf8(Name).toCaseFolded();
  auto it = MessageCache().find(key);
  if (it != MessageCache().end()) return it->second;
  UINT n = RegisterInFile(Name);
  if (n == 0 && winpriv::RuntimeDir().empty()) {
    // Without the runtime folder the numbers hold inside this process only.
    static UINT next = WM_REGISTERED_FIRST;
    if (next <= WM_REGISTERED_LAST) n = next++;
  }
  if (n) MessageCache()[key] = n;
  return n;
}

HWND FindWindow(const char* ClassName, const char* WindowName) {
  bool hadLock = gLockHeld;
  bool locked = AcquireSearchLock();
  auto done = [&](HWND Found) {
    if (Found) {
      if (locked && !hadLock) DropSearchLock();
    } else if (locked && QCoreApplication::instance()) {
      // Kept until this process next handles its queue (ReleaseSearchLock).
      winpriv::PostCall([] {});
    } else {
      DropSearchLock();
    }
    return Found;
  };
  for (auto& w : winpriv::LocalTopLevelWindows())
    if (Matches(w.ClassName, w.Caption, ClassName, WindowName)) return done(w.Handle);
  std::vector<ProcessTable> tables;
  for (pid_t pid : TablePids()) {
    if (pid == getpid()) continue;
    ProcessTable t;
    if (ReadTable(pid, t)) tables.push_back(std::move(t));
  }
  // The oldest process first: it is the one that has been running.
  std::sort(tables.begin(), tables.end(), [](const ProcessTable& a, const ProcessTable& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Pid < b.Pid;
  });
  for (auto& t : tables)
    for (auto& w : t.Windows)
      if (Matches(w.ClassName, w.Caption, ClassName, WindowName)) return done(AliasFor(t, w));
  return done(0);
}
