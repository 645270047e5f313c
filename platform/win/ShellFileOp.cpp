// The shell's file operation over the Linux file system. The file work itself
// goes through the kernel services (CopyFile, MoveFile, DeleteFile); the
// Recycle Bin is the freedesktop Trash of the user's data folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "ShellAPI.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/Paths.h"
#include "private/ShellFileOp.h"
#include "private/ShellFolders.h"
#include "private/ShellTrash.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kSameFile = 0x71;      // source and target are one file
constexpr DWORD kDestSubtree = 0x76;  // a folder into itself
constexpr DWORD kSystemItem = 0x78;   // a drive root or the Windows folder
constexpr DWORD kBusy = 170;

std::vector<std::string> Names(const char* List) {
  std::vector<std::string> r;
  if (!List) return r;
  for (const char* p = List; *p; p += r.back().size() + 1) r.emplace_back(p);
  return r;
}

std::string LastElement(const std::string& Path) {
  size_t end = Path.find_last_not_of("\\/");
  if (end == std::string::npos) return Path;
  size_t start = Path.find_last_of("\\/", end);
  return Path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

bool IsDir(const std::string& WinPath) {
  DWORD a = GetFileAttributes(WinPath.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string LinuxOf(const std::string& WinPath) {
  winpaths::Walk w = winpaths::WalkWin(WinPath);
  if (!w.Mapped || w.Existing != w.Parts.Elements.size()) return "";
  return w.Linux;
}

const char* Verb(UINT Func) {
  switch (Func) {
    case FO_MOVE: return "move";
    case FO_COPY: return "copy";
    case FO_DELETE: return "delete";
    default: return "rename";
  }
}

int Failed(const SHFILEOPSTRUCT* Op, const std::string& Name, DWORD Code) {
  if (!(Op->fFlags & FOF_NOERRORUI)) {
    std::string why = Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND
                          ? "Cannot find the specified file."
                      : Code == ERROR_ACCESS_DENIED ? "Access is denied."
                      : Code == ERROR_NOT_SUPPORTED ? "The operation is not supported for folders."
                      : Code == ERROR_DISK_FULL ? "There is not enough free disk space."
                      : Code == ERROR_WRITE_PROTECT ? "The disk is write-protected."
                      : Code == ERROR_ALREADY_EXISTS ? "A file with the name you specified already exists."
                      : Code == ERROR_INVALID_NAME ? "A filename cannot contain any of the following characters: \\ / : * ? \" < > |"
                      : Code == ERROR_NOT_SAME_DEVICE ? "The new name lies on another disk."
                      : Code == ERROR_SHARING_VIOLATION ? "It is in use."
                      : Code == kSameFile ? "The source and destination file names are the same."
                      : Code == kDestSubtree ? "The destination folder is a subfolder of the source folder."
                      : Code == kSystemItem ? "It is a drive or a system folder."
                                                    : "Error " + std::to_string(Code) + ".";
    std::string title = std::string("Error ") + (Op->wFunc == FO_COPY ? "Copying" : Op->wFunc == FO_MOVE ? "Moving"
                                                 : Op->wFunc == FO_DELETE ? "Deleting" : "Renaming") +
                        " File or Folder";
    MessageBox(Op->hwnd, ("Cannot " + std::string(Verb(Op->wFunc)) + " " + Name + ": " + why).c_str(),
               title.c_str(), MB_OK | MB_ICONERROR);
  }
  return Code ? static_cast<int>(Code) : 1;
}

// Percent-encoding of a trash entry's original path (RFC 2396, '/' kept).
std::string EncodePath(const std::string& Path) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : Path) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      r += static_cast<char>(c);
    else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

std::string TrashDir() { return shelltrash::HomeTrash(); }

bool LExistsPath(const std::string& Linux) {
  struct stat s;
  return lstat(Linux.c_str(), &s) == 0;
}

dev_t DeviceOf(const std::string& Linux) {
  struct stat s;
  return stat(Linux.c_str(), &s) == 0 ? s.st_dev : static_cast<dev_t>(-1);
}

constexpr char kTempPrefix[] = ".~copy-";
constexpr size_t kTempPrefixSize = sizeof kTempPrefix - 1;

// A temporary beside a target: made with O_EXCL under a free name and locked
// while its work runs, so that a later sweep tells a live one from debris.
int MakeTempFile(const std::string& Dir, std::string& Path) {
  std::string tmp = Dir + "/" + kTempPrefix + "XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  Path = name.data();
  flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// A temporary folder, locked the same way; the lock's handle is the result.
int MakeTempDir(const std::string& Dir, std::string& Path) {
  std::string tmp = Dir + "/" + kTempPrefix + "XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) return -1;
  Path = name.data();
  int fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    int err = errno;
    rmdir(Path.c_str());
    errno = err;
    return -1;
  }
  flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// The temporary name of a link: links cannot be locked, so the name carries
// the process that made it.
std::string LinkTempName(const std::string& Dir) {
  static unsigned serial = 0;
  return Dir + "/" + kTempPrefix + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

int RemoveTree(const std::string& Linux, bool& Removed);

// An operation killed part way leaves its temporaries behind: each one of the
// user's that no live operation holds goes. Where Infos is given (a trash's
// files folder), a name with an info file is an entry of the trash and stays.
// The process that made an earlier build's file copy "<name>.~cp<pid>" or
// "<name>.~cp<pid>-<n>"; 0 for any other name.
pid_t OldCopyOwner(const std::string& Name) {
  size_t at = Name.rfind(".~cp");
  if (at == std::string::npos || at == 0) return 0;
  std::string rest = Name.substr(at + 4);
  size_t dash = rest.find('-');
  std::string pid = rest.substr(0, dash);
  std::string serial = dash == std::string::npos ? "1" : rest.substr(dash + 1);
  auto digits = [](const std::string& S) {
    return !S.empty() && S.size() <= 10 && S.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(pid) || !digits(serial) || pid[0] == '0') return 0;
  return static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
}

bool Gone(pid_t Pid) { return Pid > 0 && Pid != getpid() && kill(Pid, 0) != 0 && errno == ESRCH; }

void SweepDebris(const std::string& Dir, const std::string& Infos = "") {
  DIR* d = opendir(Dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strncmp(e->d_name, kTempPrefix, kTempPrefixSize) == 0 || std::strstr(e->d_name, ".~cp"))
      names.emplace_back(e->d_name);
  closedir(d);
  for (const std::string& n : names) {
    std::string path = Dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
    if (!Infos.empty() && LExistsPath(Infos + "/" + n + ".trashinfo")) continue;
    if (n.compare(0, kTempPrefixSize, kTempPrefix) != 0) {
      // Those copies were never locked: their maker's end tells.
      if (S_ISREG(st.st_mode) && Gone(OldCopyOwner(n))) unlink(path.c_str());
      continue;
    }
    std::string rest = n.substr(kTempPrefixSize);
    if (S_ISLNK(st.st_mode)) {
      size_t dash = rest.find('-');
      if (dash == std::string::npos || dash == 0 ||
          rest.find_first_not_of("0123456789") != dash)
        continue;
      if (Gone(static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10)))) unlink(path.c_str());
      continue;
    }
    if (rest.size() != 6 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) continue;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
    if (fd < 0) continue;
    struct stat held;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && held.st_dev == st.st_dev &&
        held.st_ino == st.st_ino) {
      if (S_ISDIR(st.st_mode)) {
        bool removed = false;
        RemoveTree(path, removed);
      } else {
        unlink(path.c_str());
      }
    }
    close(fd);
  }
}

// Removes a file or a folder with its contents, stopping at the first entry
// that cannot go; Removed tells whether anything went before that. 0 or the errno.
int RemoveTree(const std::string& Linux, bool& Removed) {
  struct stat s;
  if (lstat(Linux.c_str(), &s) != 0) return errno;
  if (S_ISDIR(s.st_mode)) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Linux, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    if (ec) return ec.value();
    for (const std::string& n : names)
      if (int err = RemoveTree(Linux + "/" + n, Removed)) return err;
    if (rmdir(Linux.c_str()) != 0) return errno;
  } else if (unlink(Linux.c_str()) != 0) {
    return errno;
  }
  Removed = true;
  return 0;
}

// After a removal that stopped part way: the copy keeps only what left the
// source, so the Trash holds each file once and nothing twice.
void DropCopiesOfWhatStayed(const std::string& Source, const std::string& Copy) {
  struct stat s, c;
  if (lstat(Copy.c_str(), &c) != 0 || lstat(Source.c_str(), &s) != 0) return;
  if (S_ISDIR(c.st_mode) && S_ISDIR(s.st_mode)) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Copy, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    for (const std::string& n : names) DropCopiesOfWhatStayed(Source + "/" + n, Copy + "/" + n);
    rmdir(Copy.c_str());  // only when empty: a folder holding what went stays
  } else if (!S_ISDIR(c.st_mode) && !S_ISDIR(s.st_mode)) {
    unlink(Copy.c_str());
  }
}

// Copies the bytes of one open file to another; 0 or the errno.
int CopyBytes(int In, int Out) {
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = read(In, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    for (ssize_t put = 0; put < n;) {
      ssize_t m = write(Out, buf.data() + put, static_cast<size_t>(n - put));
      if (m < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      put += m;
    }
  }
}

// Opens a regular file for reading without ever waiting on it: a pipe or a
// device put in its place since it was looked at is refused.
int OpenRegular(const std::string& Linux, struct stat& St) {
  int fd = open(Linux.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    close(fd);
    errno = ENOTSUP;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A whole copy of a file, a folder or a link at Target (which must not exist),
// on disk before it returns; anything else is refused (ENOTSUP). 0 or the errno.
int CopyTree(const std::string& Source, const std::string& Target, int TargetFd = -1) {
  struct stat s;
  if (lstat(Source.c_str(), &s) != 0) return errno;
  if (S_ISLNK(s.st_mode)) {
    std::error_code ec;
    fs::path to = fs::read_symlink(Source, ec);
    if (!ec) fs::create_symlink(to, Target, ec);
    return ec.value();
  }
  if (S_ISDIR(s.st_mode)) {
    if (TargetFd < 0 && mkdir(Target.c_str(), 0700) != 0) return errno;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Source, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    if (ec) return ec.value();
    for (const std::string& n : names)
      if (int err = CopyTree(Source + "/" + n, Target + "/" + n)) return err;
    chmod(Target.c_str(), s.st_mode & 07777);
    return 0;
  }
  if (!S_ISREG(s.st_mode)) return ENOTSUP;
  int in = OpenRegular(Source, s);
  if (in < 0) return errno;
  int out = TargetFd >= 0 ? TargetFd : open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    int err = errno;
    close(in);
    return err;
  }
  int err = CopyBytes(in, out);
  if (!err) {
    fchmod(out, s.st_mode & 07777);
    struct timespec times[2] = {s.st_atim, s.st_mtim};
    futimens(out, times);
    if (fsync(out) != 0) err = errno;
  }
  if (TargetFd < 0 && close(out) != 0 && !err) err = errno;
  close(in);
  return err;
}

// Makes a folder of the Trash when it is not there: private to the user.
void MakeTrashDir(const std::string& Dir) {
  std::error_code ec;
  fs::create_directories(fs::path(Dir).parent_path(), ec);
  mkdir(Dir.c_str(), 0700);
}

// Claims the info file of a trash entry under the first free name and writes
// it whole (aside first, so that no info file is ever half written); the name
// is the result, "" on failure (errno set).
std::string WriteTrashInfo(const std::string& Info, const std::string& Base, const std::string& Abs) {
  char when[32];
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string text = "[Trash Info]\nPath=" + EncodePath(Abs) + "\nDeletionDate=" + when + "\n";
  std::string tmp;
  int fd = MakeTempFile(Info, tmp);
  if (fd < 0) return "";
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  std::string claimed;
  for (int n = 1; written && n < 10000; ++n) {
    std::string name = n == 1 ? Base : Base + "." + std::to_string(n);
    if (link(tmp.c_str(), (Info + "/" + name + ".trashinfo").c_str()) == 0) {
      claimed = name;
      break;
    }
    if (errno != EEXIST) {
      err = errno;
      break;
    }
  }
  unlink(tmp.c_str());
  if (claimed.empty()) errno = written ? (err ? err : EEXIST) : (err ? err : EIO);
  return claimed;
}

// Moves one file or folder into the trash. Across file systems it is first
// copied whole under a temporary name inside the trash; its info file is
// written, then the entry is put in place under that name, and only then is
// the original removed. An operation stopped at any point leaves the original
// and no damaged entry. Should the removal stop part way, the Trash keeps
// (with its info file) what was removed.
bool MoveToTrash(const std::string& Linux) {
  std::error_code ec;
  std::string trash = TrashDir();
  std::string files = trash + "/files", info = trash + "/info";
  MakeTrashDir(trash);
  MakeTrashDir(files);
  MakeTrashDir(info);
  SweepDebris(files, info);
  SweepDebris(info);
  std::string base = fs::path(Linux).filename().string();
  std::string abs = fs::absolute(Linux, ec).lexically_normal().string();
  struct stat s;
  if (lstat(Linux.c_str(), &s) != 0) return false;
  bool sameDevice = DeviceOf(files) == s.st_dev;

  // The copy, when the entry cannot simply be moved.
  std::string tmp;
  int lock = -1;
  auto copy = [&]() -> bool {
    int err = 0;
    if (S_ISDIR(s.st_mode)) {
      lock = MakeTempDir(files, tmp);
      if (lock < 0) return false;
      err = CopyTree(Linux, tmp, lock);
    } else if (S_ISREG(s.st_mode)) {
      lock = MakeTempFile(files, tmp);
      if (lock < 0) return false;
      err = CopyTree(Linux, tmp, lock);
    } else {
      tmp = LinkTempName(files);
      err = CopyTree(Linux, tmp);
    }
    if (err) {
      bool removed = false;
      RemoveTree(tmp, removed);
      if (lock >= 0) close(lock);
      errno = err;
      return false;
    }
    return true;
  };
  if (!sameDevice && !copy()) return false;
  auto dropCopy = [&] {
    if (!tmp.empty()) {
      bool removed = false;
      RemoveTree(tmp, removed);
    }
    if (lock >= 0) close(lock);
  };

  for (int tries = 0; tries < 100; ++tries) {
    std::string name = WriteTrashInfo(info, base, abs);
    if (name.empty()) {
      int err = errno;
      dropCopy();
      errno = err;
      return false;
    }
    std::string infoFile = info + "/" + name + ".trashinfo";
    std::string dest = files + "/" + name;
    // An entry left without its info file keeps its name: the next one is tried.
    const std::string& from = sameDevice ? Linux : tmp;
    int moved = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE);
    // A file system without the no-replace rename: the name is looked at first.
    if (moved != 0 && errno == EINVAL)
      moved = LExistsPath(dest) ? (errno = EEXIST, -1) : rename(from.c_str(), dest.c_str());
    if (moved != 0) {
      int err = errno;
      unlink(infoFile.c_str());
      if (err == EEXIST) continue;
      if (err == EXDEV && sameDevice) {
        sameDevice = false;
        if (!copy()) return false;
        continue;
      }
      dropCopy();
      errno = err;
      return false;
    }
    if (sameDevice) return true;
    if (lock >= 0) close(lock);
    bool removed = false;
    int err = RemoveTree(Linux, removed);
    if (!err) return true;
    if (removed) {
      DropCopiesOfWhatStayed(Linux, dest);
    } else {
      RemoveTree(dest, removed);
      unlink(infoFile.c_str());
    }
    errno = err;
    return false;
  }
  dropCopy();
  errno = EEXIST;
  return false;
}

bool gRunning = false;

struct Engine {
  SHFILEOPSTRUCT* Op;
  fileop::Progress* Prog = nullptr;
  std::uint64_t Done = 0;
  bool Stopped = false;  // Cancel, or an error whose box was shown
  int Result = 0;
  std::vector<std::string> NotCopied;  // neither files, folders nor links: left where they are

  int Fail(const std::string& Name, DWORD Code) {
    Stopped = true;
    Result = Failed(Op, Name, Code);
    return Result;
  }
  void Abort() {
    Op->fAnyOperationsAborted = TRUE;
    Stopped = true;
  }
  bool Step(const std::string& Name, std::uint64_t Bytes) {
    Done += Bytes;
    if (Prog && !Prog->Step(Name, Done)) {
      Abort();
      return false;
    }
    return true;
  }
};

bool LExists(const std::string& Linux, struct stat* St = nullptr) {
  struct stat s;
  return lstat(Linux.c_str(), St ? St : &s) == 0;
}

bool IsRealDir(const std::string& Linux) {
  struct stat s;
  return lstat(Linux.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::string ParentOf(const std::string& Linux) {
  std::string p = fs::path(Linux).parent_path().string();
  return p.empty() ? "/" : p;
}

// Bytes of a file or of a folder's whole contents (links count nothing).
std::uint64_t SizeOf(const std::string& Linux) {
  struct stat s;
  if (lstat(Linux.c_str(), &s) != 0) return 0;
  if (S_ISREG(s.st_mode)) return static_cast<std::uint64_t>(s.st_size);
  if (!S_ISDIR(s.st_mode)) return 0;
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(Linux, ec), end; !ec && it != end; it.increment(ec))
    total += SizeOf(it->path().string());
  return total;
}

bool Within(const std::string& Inner, const std::string& Outer) {
  std::error_code ec;
  std::string in = fs::weakly_canonical(Inner, ec).string();
  std::string out = fs::weakly_canonical(Outer, ec).string();
  if (out.empty() || in.empty()) return false;
  if (in == out) return true;
  if (out.back() != '/') out += '/';
  return in.compare(0, out.size(), out) == 0;
}

bool SameFile(const std::string& A, const std::string& B) {
  struct stat a, b;
  return lstat(A.c_str(), &a) == 0 && lstat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int AskReplace(Engine& E, const std::string& Target, bool Folder) {
  if (E.Op->fFlags & FOF_NOCONFIRMATION) return IDYES;
  std::string name = fs::path(Target).filename().string();
  if (Folder)
    return fileop::AskConflict(E.Op->hwnd, "Confirm Folder Replace",
                               "This folder already contains a folder named '" + name +
                                   "'.\r\rIf the files in the existing folder have the same name as files in the "
                                   "folder you are moving or copying, they will be replaced. Do you still wish to "
                                   "move or copy the folder?");
  struct stat st;
  bool readOnly = lstat(Target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
  return fileop::AskConflict(E.Op->hwnd, "Confirm File Replace",
                             std::string("This folder already contains a ") + (readOnly ? "read-only " : "") +
                                 "file called '" + name + "'.\r\rWould you like to replace the existing file?");
}

bool SameBytes(int A, int B) {
  std::vector<char> x(1 << 16), y(1 << 16);
  if (lseek(A, 0, SEEK_SET) < 0 || lseek(B, 0, SEEK_SET) < 0) return false;
  for (;;) {
    ssize_t n = read(A, x.data(), x.size());
    if (n < 0) return false;
    ssize_t got = 0;
    while (got < n) {
      ssize_t m = read(B, y.data() + got, static_cast<size_t>(n - got));
      if (m <= 0) return false;
      got += m;
    }
    if (n == 0) return read(B, y.data(), 1) == 0;
    if (memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) return false;
  }
}

// Copies one file to a temporary name beside Target, checks the copy, and only
// then puts it in Target's place, so a failed copy never costs the file that
// was there. With Check the bytes are read back and compared (a move deletes
// its source after this).
bool CopyOne(Engine& E, const std::string& Source, const std::string& Target, const std::string& Shown, bool Check) {
  struct stat s;
  if (lstat(Source.c_str(), &s) != 0) {
    E.Fail(Shown, winpaths::ErrnoToWin(errno));
    return false;
  }
  if (S_ISLNK(s.st_mode)) {
    std::error_code ec;
    fs::path to = fs::read_symlink(Source, ec);
    std::string tmp = LinkTempName(ParentOf(Target));
    if (!ec) fs::create_symlink(to, tmp, ec);
    if (!ec) fs::rename(tmp, Target, ec);
    if (ec) {
      fs::remove(tmp, ec);
      E.Fail(Shown, winpaths::ErrnoToWin(ec.value()));
      return false;
    }
    return true;
  }
  int in = OpenRegular(Source, s);
  if (in < 0) {
    E.Fail(Shown, winpaths::ErrnoToWin(errno));
    return false;
  }
  std::string tmp;
  int out = MakeTempFile(ParentOf(Target), tmp);
  if (out < 0) {
    int err = errno;
    close(in);
    E.Fail(Shown, winpaths::ErrnoToWin(err));
    return false;
  }
  int err = 0;
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t put = 0; put < n;) {
      ssize_t m = write(out, buf.data() + put, static_cast<size_t>(n - put));
      if (m < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      put += m;
    }
    if (err || !E.Step(Shown, static_cast<std::uint64_t>(n))) break;
  }
  if (!err && !E.Stopped) {
    fchmod(out, s.st_mode & 07777);
    struct timespec times[2] = {s.st_atim, s.st_mtim};
    futimens(out, times);
    if (Check && fsync(out) != 0) err = errno;
    struct stat t;
    if (!err && (fstat(out, &t) != 0 || t.st_size != s.st_size)) err = EIO;
    if (!err && Check && !SameBytes(in, out)) err = EIO;
  }
  close(in);
  // The lock on the temporary holds until it has its place.
  if (!err && !E.Stopped && rename(tmp.c_str(), Target.c_str()) != 0) err = errno;
  if (close(out) != 0 && !err) err = errno;
  if (err || E.Stopped) {
    unlink(tmp.c_str());
    if (err) E.Fail(Shown, winpaths::ErrnoToWin(err));
    return false;
  }
  return true;
}

// Copies or moves Source to Target (a folder with its contents). True when the
// whole of Source went; a skipped or failed part keeps its source.
bool Transfer(Engine& E, const std::string& Source, const std::string& Target, const std::string& Shown, bool Move) {
  struct stat s, t;
  if (lstat(Source.c_str(), &s) != 0) {
    E.Fail(Shown, winpaths::ErrnoToWin(errno));
    return false;
  }
  if (!S_ISDIR(s.st_mode) && !S_ISREG(s.st_mode) && !S_ISLNK(s.st_mode)) {
    // A pipe, a socket or a device: never opened, and left where it is.
    E.NotCopied.push_back(Shown);
    return false;
  }
  bool targetExists = lstat(Target.c_str(), &t) == 0;
  bool sameDevice = DeviceOf(ParentOf(Target)) == s.st_dev;
  if (S_ISDIR(s.st_mode)) {
    if (targetExists) {
      if (!S_ISDIR(t.st_mode)) {
        E.Fail(Shown, ERROR_ALREADY_EXISTS);
        return false;
      }
      int a = AskReplace(E, Target, true);
      if (a == IDNO) {
        E.Op->fAnyOperationsAborted = TRUE;
        return false;
      }
      if (a != IDYES) {
        E.Abort();
        return false;
      }
    } else if (Move && sameDevice) {
      if (rename(Source.c_str(), Target.c_str()) == 0) return E.Step(Shown, 0);
      if (errno != EXDEV) {
        E.Fail(Shown, winpaths::ErrnoToWin(errno));
        return false;
      }
    }
    if (!targetExists && mkdir(Target.c_str(), (s.st_mode & 07777) | S_IRWXU) != 0) {
      E.Fail(Shown, winpaths::ErrnoToWin(errno));
      return false;
    }
    if (targetExists) SweepDebris(Target);
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Source, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    if (ec) {
      E.Fail(Shown, winpaths::ErrnoToWin(ec.value()));
      return false;
    }
    bool all = true;
    for (const std::string& n : names) {
      if (!Transfer(E, Source + "/" + n, Target + "/" + n, Shown + "\\" + winpaths::LinuxNameToWin(n), Move)) all = false;
      if (E.Stopped) return false;
    }
    if (!targetExists) chmod(Target.c_str(), s.st_mode & 07777);
    if (Move && all && rmdir(Source.c_str()) != 0) {
      E.Fail(Shown, winpaths::ErrnoToWin(errno));
      return false;
    }
    return all;
  }
  if (targetExists) {
    if (S_ISDIR(t.st_mode)) {
      E.Fail(Shown, ERROR_ALREADY_EXISTS);
      return false;
    }
    int a = AskReplace(E, Target, false);
    if (a == IDNO) {
      E.Op->fAnyOperationsAborted = TRUE;
      return false;
    }
    if (a != IDYES) {
      E.Abort();
      return false;
    }
  }
  if (Move && sameDevice) {
    if (rename(Source.c_str(), Target.c_str()) == 0) return E.Step(Shown, static_cast<std::uint64_t>(s.st_size));
    if (errno != EXDEV) {
      E.Fail(Shown, winpaths::ErrnoToWin(errno));
      return false;
    }
  }
  if (!CopyOne(E, Source, Target, Shown, Move)) return false;
  if (Move && unlink(Source.c_str()) != 0) {
    E.Fail(Shown, winpaths::ErrnoToWin(errno));
    return false;
  }
  return true;
}

bool ConfirmDelete(const SHFILEOPSTRUCT* Op, const std::vector<std::string>& From) {
  if (Op->fFlags & FOF_NOCONFIRMATION) return true;
  bool undo = Op->fFlags & FOF_ALLOWUNDO;
  std::string text = From.size() == 1
                         ? (undo ? "Are you sure you want to send '" + LastElement(From[0]) + "' to the Recycle Bin?"
                                 : "Are you sure you want to delete '" + LastElement(From[0]) + "'?")
                         : (undo ? "Are you sure you want to send these " + std::to_string(From.size()) +
                                       " items to the Recycle Bin?"
                                 : "Are you sure you want to delete these " + std::to_string(From.size()) + " items?");
  const char* title = From.size() == 1 ? "Confirm File Delete" : "Confirm Multiple File Delete";
  return MessageBox(Op->hwnd, text.c_str(), title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The root of a mounted file system (a link to one is only a link).
bool IsMountRoot(const std::string& Linux) {
  struct statx x;
  if (statx(AT_FDCWD, Linux.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &x) == 0 &&
      (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat s, p;
  if (lstat(Linux.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return false;
  if (stat((Linux + "/..").c_str(), &p) != 0) return false;
  return s.st_dev != p.st_dev || s.st_ino == p.st_ino;
}

// A drive root, the root of a mounted file system, the Windows folder or a
// folder holding it.
bool IsSystemItem(const std::string& WinName, const std::string& Linux) {
  winpaths::WinParts parts = winpaths::SplitWin(winpaths::FullWinPath(WinName));
  if (parts.K != winpaths::WinParts::Invalid && parts.Elements.empty()) return true;
  std::error_code ec;
  if (fs::weakly_canonical(Linux, ec) == "/") return true;
  if (IsMountRoot(Linux)) return true;
  char windows[MAX_PATH];
  if (!GetWindowsDirectory(windows, MAX_PATH)) return false;
  std::string winLinux = LinuxOf(windows);
  return !winLinux.empty() && Within(winLinux, Linux);
}

int Delete(SHFILEOPSTRUCT* Op, const std::vector<std::string>& From) {
  std::vector<std::string> linux;
  for (const std::string& name : From) {
    std::string l = LinuxOf(name);
    if (l.empty()) return Failed(Op, name, ERROR_FILE_NOT_FOUND);
    if (IsSystemItem(name, l)) return Failed(Op, name, kSystemItem);
    linux.push_back(l);
  }
  if (!ConfirmDelete(Op, From)) {
    Op->fAnyOperationsAborted = TRUE;
    return 0;
  }
  fileop::Progress prog(Op->hwnd, "Deleting...", From.size());
  for (size_t i = 0; i < From.size(); ++i) {
    const std::string& name = From[i];
    if (!prog.Step(name, i)) {
      Op->fAnyOperationsAborted = TRUE;
      return 0;
    }
    if (Op->fFlags & FOF_ALLOWUNDO) {
      errno = 0;
      if (!MoveToTrash(linux[i])) return Failed(Op, name, winpaths::ErrnoToWin(errno ? errno : EIO));
    } else if (IsRealDir(linux[i])) {
      std::error_code ec;
      fs::remove_all(linux[i], ec);
      if (ec) return Failed(Op, name, winpaths::ErrnoToWin(ec.value()));
    } else if (unlink(linux[i].c_str()) != 0) {
      return Failed(Op, name, winpaths::ErrnoToWin(errno));
    }
  }
  return 0;
}

int CopyOrMove(SHFILEOPSTRUCT* Op, const std::vector<std::string>& From, const std::string& To) {
  bool move = Op->wFunc == FO_MOVE;
  bool intoFolder = IsDir(To);
  std::string destDir, newName;
  if (intoFolder) {
    destDir = LinuxOf(To);
  } else {
    if (From.size() != 1) return Failed(Op, To, ERROR_PATH_NOT_FOUND);
    std::string parent = To.substr(0, To.find_last_of('\\') == std::string::npos ? 0 : To.find_last_of('\\'));
    if (parent.size() == 2 && parent[1] == ':') parent += '\\';
    destDir = parent.empty() ? "" : LinuxOf(parent);
    newName = winpaths::WinNameToLinux(LastElement(To));
    if (destDir.empty() || !IsRealDir(destDir)) return Failed(Op, To, ERROR_PATH_NOT_FOUND);
    std::string existing = LinuxOf(To);
    if (!existing.empty()) newName = fs::path(existing).filename().string();
  }
  if (destDir.empty()) return Failed(Op, To, ERROR_PATH_NOT_FOUND);

  // Everything is looked at before anything is done.
  std::vector<std::pair<std::string, std::string>> work;
  std::uint64_t needed = 0, total = 0;
  dev_t destDevice = DeviceOf(destDir);
  for (const std::string& name : From) {
    std::string source = LinuxOf(name);
    if (source.empty() || !LExists(source)) return Failed(Op, name, ERROR_FILE_NOT_FOUND);
    // A move would take the drive or the system away from where it is.
    if (move && IsSystemItem(name, source)) return Failed(Op, name, kSystemItem);
    std::string target = destDir + "/" + (newName.empty() ? fs::path(source).filename().string() : newName);
    if (IsRealDir(source) && Within(target, source))
      return Failed(Op, name, LExists(target) && SameFile(source, target) ? kSameFile : kDestSubtree);
    if (SameFile(source, target)) return Failed(Op, name, kSameFile);
    std::uint64_t size = SizeOf(source);
    total += size;
    if (!move || DeviceOf(source) != destDevice) needed += size;
    work.emplace_back(source, target);
  }
  struct statvfs vfs;
  if (needed && statvfs(destDir.c_str(), &vfs) == 0 &&
      needed > static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize)
    return Failed(Op, To, ERROR_DISK_FULL);

  SweepDebris(destDir);
  fileop::Progress prog(Op->hwnd, move ? "Moving..." : "Copying...", total);
  Engine e{Op, &prog, 0, false, 0, {}};
  for (size_t i = 0; i < work.size() && !e.Stopped; ++i)
    Transfer(e, work[i].first, work[i].second, From[i], move);
  if (!e.NotCopied.empty()) {
    if (!(Op->fFlags & FOF_NOERRORUI)) {
      std::string text = std::string("These items were not ") + (move ? "moved" : "copied") +
                         ", as they are not files, folders or links; they stay where they are:\r";
      size_t shown = std::min<size_t>(e.NotCopied.size(), 12);
      for (size_t i = 0; i < shown; ++i) text += "\r" + e.NotCopied[i];
      if (shown < e.NotCopied.size()) text += "\r(and " + std::to_string(e.NotCopied.size() - shown) + " more)";
      MessageBox(Op->hwnd, text.c_str(), move ? "Error Moving File or Folder" : "Error Copying File or Folder",
                 MB_OK | MB_ICONERROR);
    }
    if (!e.Result) e.Result = ERROR_NOT_SUPPORTED;
  }
  return e.Result;
}

int Rename(SHFILEOPSTRUCT* Op, const std::string& From, const std::string& To) {
  std::string source = LinuxOf(From);
  if (source.empty()) return Failed(Op, From, ERROR_FILE_NOT_FOUND);
  std::string name = LastElement(To);
  // A '/' after the last separator is part of the new name, never a way into another folder.
  const size_t slash = To.find('/', To.find_last_of('\\') == std::string::npos ? 0 : To.find_last_of('\\'));
  if (name.empty() || slash != std::string::npos || name.find_first_of("\"*/:<>?\\|") != std::string::npos)
    return Failed(Op, From, ERROR_INVALID_NAME);
  std::string parentWin = To.find('\\') == std::string::npos ? "" : To.substr(0, To.find_last_of('\\'));
  if (parentWin.size() == 2 && parentWin[1] == ':') parentWin += '\\';
  std::string dir = parentWin.empty() ? ParentOf(source) : LinuxOf(parentWin);
  if (dir.empty()) return Failed(Op, From, ERROR_PATH_NOT_FOUND);
  std::string existing = LinuxOf(To.find('\\') == std::string::npos ? From.substr(0, From.find_last_of('\\') + 1) + To : To);
  std::string target = dir + "/" + winpaths::WinNameToLinux(name);
  // Only a change of case may land on the name that is there.
  if (!existing.empty() && !SameFile(existing, source)) return Failed(Op, From, ERROR_ALREADY_EXISTS);
  if (LExists(target) && !SameFile(target, source)) return Failed(Op, From, ERROR_ALREADY_EXISTS);
  if (DeviceOf(dir) != DeviceOf(ParentOf(source))) return Failed(Op, From, ERROR_NOT_SAME_DEVICE);
  if (rename(source.c_str(), target.c_str()) != 0) return Failed(Op, From, winpaths::ErrnoToWin(errno));
  return 0;
}

}  // namespace

namespace fileop {

int MakeLockedTemp(const std::string& Dir, std::string& Path) { return MakeTempFile(Dir, Path); }

void SweepTemporaries(const std::string& Dir) { SweepDebris(Dir); }

}  // namespace fileop

int SHFileOperation(SHFILEOPSTRUCT* FileOp) {
  if (!FileOp) return ERROR_INVALID_PARAMETER;
  FileOp->fAnyOperationsAborted = FALSE;
  std::vector<std::string> from = Names(FileOp->pFrom);
  if (from.empty()) return ERROR_INVALID_PARAMETER;
  // One operation at a time: a timer or a drop reaching here from the progress
  // window's events waits for the next turn.
  if (gRunning) return kBusy;
  gRunning = true;
  std::string to = FileOp->pTo ? FileOp->pTo : "";
  // Whatever was done, the desktop's entries of the shell folders follow.
  struct Done {
    const std::vector<std::string>& From;
    const std::string& To;
    ~Done() {
      gRunning = false;
      for (const std::string& name : From) shellfolders::Changed(winpaths::WalkWin(name).Linux);
      if (!To.empty()) shellfolders::Changed(winpaths::WalkWin(To).Linux + "/");
    }
  } done{from, to};
  switch (FileOp->wFunc) {
    case FO_DELETE: return Delete(FileOp, from);
    case FO_COPY:
    case FO_MOVE:
      if (to.empty()) return Failed(FileOp, from[0], ERROR_PATH_NOT_FOUND);
      return CopyOrMove(FileOp, from, to);
    case FO_RENAME:
      if (to.empty() || from.size() != 1) return ERROR_INVALID_PARAMETER;
      return Rename(FileOp, from[0], to);
    default: return ERROR_INVALID_PARAMETER;
  }
}
