// Change notifications over inotify: one non-blocking inotify instance per
// notification, read only when the notification is tested or re-armed, so
// nothing ever waits and no thread runs. A queue that overflowed signals, and
// the folder is then read anew by whoever watches it.
#include "WinNotify.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "Prefix.h"
#include "WinBase.h"

namespace {

using Clock = std::chrono::steady_clock;

// A change announced through IgnoreOwnChange. An event matches when it shares at least one bit
// with Mask and carries exactly this Name, a bare entry name without a folder.
struct Expected {
  std::string Name;
  uint32_t Mask;
  Clock::time_point Until;
};

// The state behind one handle. It owns Fd until FindCloseChangeNotification closes it. Signalled
// is set by Drain and cleared only by FindNextChangeNotification.
struct Watch {
  int Fd = -1;
  std::string Dir;  // resolved Linux folder
  DWORD Filter = 0;
  bool Signalled = false;
  // Each entry is appended with the same lifetime, so the deadlines ascend and expired ones are
  // found at the front.
  std::deque<Expected> Own;
};

std::map<HANDLE, Watch>& Watches() {
  static std::map<HANDLE, Watch> w;
  return w;
}

HANDLE NextHandle() {
  static HANDLE h = 0x7000;
  return ++h;
}

// Gives "" when the path does not exist. The watched folder and the parent in IgnoreOwnChange both
// pass through here, so they can be compared as text.
std::string Resolved(const std::string& Linux) {
  char buf[PATH_MAX];
  return realpath(Linux.c_str(), buf) ? std::string(buf) : std::string();
}

bool Wanted(const Watch& W, const inotify_event& E) {
  // These signal whatever the filter asks for: events were lost, or the folder itself is gone,
  // moved or no longer watched.
  if (E.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) return true;
  if (E.len == 0 || E.name[0] == 0) return false;  // the folder's own attributes
  // inotify reports files and folders through the same bits, so the filter is applied here. With
  // Filter 0x001, a new sub-folder arrives with IN_ISDIR, 0x001 & 0x002 is 0, and nothing is
  // signalled.
  if (E.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
    return (E.mask & IN_ISDIR) ? (W.Filter & FILE_NOTIFY_CHANGE_DIR_NAME) != 0
                               : (W.Filter & FILE_NOTIFY_CHANGE_FILE_NAME) != 0;
  if (E.mask & IN_ATTRIB) return (W.Filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) != 0;
  if (E.mask & IN_MODIFY) return (W.Filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) != 0;
  return false;
}

// One of the program's own changes, used up by the event it caused.
bool IsOwn(Watch& W, const inotify_event& E) {
  // Without a name, as on a queue overflow, an event can't be matched to an announced change.
  if (E.len == 0) return false;
  const Clock::time_point now = Clock::now();
  while (!W.Own.empty() && W.Own.front().Until < now) W.Own.pop_front();
  for (auto it = W.Own.begin(); it != W.Own.end(); ++it)
    if ((it->Mask & E.mask) && it->Name == E.name) {
      W.Own.erase(it);
      return true;
    }
  return false;
}

// Takes in every pending event without waiting.
void Drain(Watch& W) {
  // Events are read in place through a cast, hence the alignment.
  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(W.Fd, buf, sizeof buf);
    // The descriptor is non-blocking, so an empty queue makes read fail and ends the loop.
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      // Wanted comes first, so an event the filter drops does not use up an announced change.
      if (Wanted(W, *e) && !IsOwn(W, *e)) W.Signalled = true;
      // len counts the name's padding too, so this lands on the next event.
      p += sizeof(inotify_event) + e->len;
    }
  }
}

}  // namespace

HANDLE FindFirstChangeNotification(const char* PathName, BOOL, DWORD NotifyFilter) {
  std::string dir = PathName && *PathName ? Resolved(WinToLinux(PathName)) : std::string();
  if (dir.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  // IN_ONLYDIR makes adding the watch fail when the path is not a folder.
  uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (NotifyFilter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (NotifyFilter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
  if (NotifyFilter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY;
  if (inotify_add_watch(fd, dir.c_str(), mask) < 0) {
    // No Watch owns the descriptor yet, so it is closed here.
    close(fd);
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = NextHandle();
  Watch& w = Watches()[h];
  w.Fd = fd;
  w.Dir = dir;
  w.Filter = NotifyFilter;
  return h;
}

BOOL FindNextChangeNotification(HANDLE ChangeHandle) {
  auto it = Watches().find(ChangeHandle);
  if (it == Watches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Pending events must be read before the flag is cleared, or old changes would signal again at
  // the next test.
  Drain(it->second);
  it->second.Signalled = false;
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE ChangeHandle) {
  auto it = Watches().find(ChangeHandle);
  if (it == Watches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  close(it->second.Fd);
  Watches().erase(it);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds) {
  auto it = Watches().find(Handle);
  if (it == Watches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  Watch& w = it->second;
  const auto end = Clock::now() + std::chrono::milliseconds(Milliseconds);
  for (;;) {
    // Draining before the time check lets a call with 0 milliseconds still see changes already
    // queued.
    Drain(w);
    if (w.Signalled) return WAIT_OBJECT_0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (Milliseconds == 0 || left <= 0) return WAIT_TIMEOUT;
    pollfd p{w.Fd, POLLIN, 0};
    // poll takes an int, so 3000000000 ms is cut to 2147483647 and the loop waits out the rest.
    // Filtered or own events may wake it early; it then goes on with the time left.
    poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
  }
}

BOOL IgnoreOwnChange(HANDLE ChangeHandle, const char* FileName, DWORD Action) {
  auto it = Watches().find(ChangeHandle);
  if (it == Watches().end() || !FileName) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::string linux = WinToLinux(FileName);
  size_t slash = linux.rfind('/');
  if (slash == std::string::npos) return FALSE;
  // Only the parent is resolved: the entry may not exist yet, or may itself be a link.
  std::string parent = Resolved(slash == 0 ? "/" : linux.substr(0, slash));
  if (parent != it->second.Dir) return FALSE;
  uint32_t mask = 0;
  switch (Action) {
    // An entry can appear by creation or by being moved in, and either event uses up the
    // announcement.
    case FILE_ACTION_ADDED: mask = IN_CREATE | IN_MOVED_TO; break;
    case FILE_ACTION_REMOVED: mask = IN_DELETE | IN_MOVED_FROM; break;
    case FILE_ACTION_MODIFIED: mask = IN_ATTRIB | IN_MODIFY; break;
    case FILE_ACTION_RENAMED_OLD_NAME: mask = IN_MOVED_FROM; break;
    case FILE_ACTION_RENAMED_NEW_NAME: mask = IN_MOVED_TO; break;
    default: return FALSE;
  }
  it->second.Own.push_back({linux.substr(slash + 1), mask, Clock::now() + std::chrono::seconds(5)});
  return TRUE;
}
