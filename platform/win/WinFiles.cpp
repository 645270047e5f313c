// Files and folders by Windows path: attributes, copy, move, delete, folders.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "WinBase.h"
#include "private/ShellFolders.h"
#include "private/DosAttributes.h"
#include "private/Paths.h"
#include "private/ShellFileOp.h"

using namespace winpaths;

namespace {

// The Linux path for a Windows path, with the error Windows gives for a path
// that cannot be had (unmapped drive, missing folder on the way).
bool NamesAPath(const char* WinPath) {
  if (WinPath && *WinPath) return true;
  SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

bool Mapped(const Walk& W) {
  if (W.Mapped) return true;
  SetLastError(W.Parts.K == WinParts::Invalid ? ERROR_INVALID_NAME
               : W.Parts.K == WinParts::Unc  ? ERROR_BAD_NETPATH
                                             : ERROR_PATH_NOT_FOUND);
  return false;
}

bool Resolve(const char* WinPath, Walk& W) {
  if (!NamesAPath(WinPath)) return false;
  W = WalkWin(WinPath);
  return Mapped(W);
}

DWORD MissingError(const Walk& W) {
  return W.Existing + 1 < W.Parts.Elements.size() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
}

bool Fail(int Err) {
  SetLastError(ErrnoToWin(Err));
  return false;
}

// Copies the bytes and the permissions of From into an open descriptor.
bool CopyInto(int In, int Out) {
  char buf[65536];
  while (true) {
    ssize_t n = read(In, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    ssize_t off = 0;
    while (off < n) {
      ssize_t w = write(Out, buf + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      off += w;
    }
  }
}

// Copy of a regular file; FailIfExists decides whether an existing target stays.
// The copy is written aside under a locked temporary and put in place in one
// step, so a copy stopped part way leaves no part file under the name, only a
// temporary that the next copy into the folder removes.
bool CopyRegular(const std::string& From, const std::string& To, bool FailIfExists) {
  int in = open(From.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(errno);
  struct stat st;
  fstat(in, &st);
  if (S_ISDIR(st.st_mode)) {
    close(in);
    return Fail(EACCES);
  }
  mode_t mode = st.st_mode & 07777;
  struct stat old;
  if (FailIfExists && lstat(To.c_str(), &old) == 0) {
    close(in);
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  // Windows refuses to overwrite a read-only file.
  if (!FailIfExists && stat(To.c_str(), &old) == 0 && (S_ISDIR(old.st_mode) || !(old.st_mode & S_IWUSR))) {
    close(in);
    return Fail(EACCES);
  }
  size_t slash = To.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : To.substr(0, slash == 0 ? 1 : slash);
  fileop::SweepTemporaries(dir);
  std::string tmp;
  int out = fileop::MakeLockedTemp(dir, tmp);
  if (out < 0) {
    int e = errno;
    close(in);
    return Fail(e);
  }
  bool ok = CopyInto(in, out);
  int err = errno;
  if (ok) {
    // The time of the last write travels with the copy, as on Windows.
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    fchmod(out, mode);
  }
  close(in);
  // In place while the lock still holds; without replacing when the target must not exist.
  if (ok) {
    int rc = FailIfExists ? renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE)
                          : rename(tmp.c_str(), To.c_str());
    if (rc != 0 && FailIfExists && errno == EINVAL) {
      // A file system without the no-replace rename: a link fails on a name
      // that is there; without links either, a look first (as MoveFile does).
      rc = link(tmp.c_str(), To.c_str());
      if (rc == 0) {
        unlink(tmp.c_str());
      } else if (errno == EPERM || errno == EOPNOTSUPP) {
        struct stat t;
        if (lstat(To.c_str(), &t) == 0) {
          errno = EEXIST;
        } else {
          rc = rename(tmp.c_str(), To.c_str());
        }
      }
    }
    if (rc != 0) {
      ok = false;
      err = errno;
    }
  }
  if (close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    if (err == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    return Fail(err);
  }
  return true;
}

// A target name for a new entry: where an entry of another spelling already
// answers the name, that entry is the target; the source itself is not (a
// rename that only changes the case).
std::string TargetPath(const Walk& W, const std::string& SourceLinux) {
  if (W.Existing == W.Parts.Elements.size() && !W.Parts.Elements.empty()) {
    struct stat a, b;
    if (lstat(W.Linux.c_str(), &a) == 0 && lstat(SourceLinux.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
        a.st_dev == b.st_dev) {
      size_t slash = W.Linux.rfind('/');
      return JoinLinux(W.Linux.substr(0, slash == 0 ? 1 : slash), W.Parts.Elements.back());
    }
  }
  return W.Linux;
}

}  // namespace

DWORD GetFileAttributes(const char* FileName) {
  if (!NamesAPath(FileName)) return INVALID_FILE_ATTRIBUTES;
  // Asked many times over of the same files: the scope's walk is read, not copied.
  Walk own;
  const Walk& w = WalkWin(FileName, own);
  if (!Mapped(w)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (StatOf(w.Linux, true, st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(w) : ErrnoToWin(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (!w.OnDisk.empty() && !w.OnDisk.back().empty() && w.OnDisk.back()[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
  return dosattr::Merge(w.Linux, a ? a : FILE_ATTRIBUTE_NORMAL);
}

BOOL SetFileAttributes(const char* FileName, DWORD Attributes) {
  FactsChange change;
  Walk w;
  if (!Resolve(FileName, w)) return FALSE;
  struct stat st;
  if (stat(w.Linux.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(w) : ErrnoToWin(errno));
    return FALSE;
  }
  // Read-only is the write permission; the other attributes have no Linux form.
  mode_t mode = st.st_mode & 07777;
  if (Attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && chmod(w.Linux.c_str(), mode) != 0) return Fail(errno);
  // Hidden, system and archive go where the file system keeps them; a file
  // system without extended attributes drops them, as before.
  DWORD stored = 0;
  if ((Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) || dosattr::Read(w.Linux, stored))
    dosattr::Write(w.Linux, Attributes);
  return TRUE;
}

BOOL CopyFile(const char* Existing, const char* New, BOOL FailIfExists) {
  FactsChange change;
  Walk from, to;
  if (!Resolve(Existing, from)) return FALSE;
  if (from.Existing != from.Parts.Elements.size()) {
    SetLastError(MissingError(from));
    return FALSE;
  }
  if (!Resolve(New, to)) return FALSE;
  if (to.Existing + 1 < to.Parts.Elements.size()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat a, b;
  if (stat(from.Linux.c_str(), &a) == 0 && stat(to.Linux.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
      a.st_dev == b.st_dev) {
    SetLastError(FailIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (!CopyRegular(from.Linux, to.Linux, FailIfExists != FALSE)) return FALSE;
  shellfolders::Changed(to.Linux);
  return TRUE;
}

BOOL MoveFile(const char* Existing, const char* New) {
  FactsChange change;
  Walk from, to;
  if (!Resolve(Existing, from)) return FALSE;
  struct stat st;
  if (from.Existing != from.Parts.Elements.size() || lstat(from.Linux.c_str(), &st) != 0) {
    SetLastError(MissingError(from));
    return FALSE;
  }
  if (!Resolve(New, to)) return FALSE;
  if (to.Existing + 1 < to.Parts.Elements.size()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string target = TargetPath(to, from.Linux);
  bool caseOnly = target != to.Linux;  // the new name answers to the source itself
  if (!caseOnly && to.Existing == to.Parts.Elements.size()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (target == from.Linux) return TRUE;
  int rc = caseOnly ? rename(from.Linux.c_str(), target.c_str())
                    : renameat2(AT_FDCWD, from.Linux.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL && !caseOnly) {
    // A file system without the no-replace rename.
    struct stat t;
    if (lstat(target.c_str(), &t) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    rc = rename(from.Linux.c_str(), target.c_str());
  }
  if (rc == 0) {
    shellfolders::Changed(from.Linux);
    shellfolders::Changed(target);
    return TRUE;
  }
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (errno != EXDEV) return Fail(errno);
  // Another file system: files are copied and the original removed, folders are refused.
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
  }
  if (!CopyRegular(from.Linux, target, true)) return FALSE;
  if (unlink(from.Linux.c_str()) != 0) {
    int e = errno;
    unlink(target.c_str());
    return Fail(e);
  }
  shellfolders::Changed(from.Linux);
  shellfolders::Changed(target);
  return TRUE;
}

BOOL DeleteFile(const char* FileName) {
  FactsChange change;
  Walk w;
  if (!Resolve(FileName, w)) return FALSE;
  struct stat st;
  if (w.Existing != w.Parts.Elements.size() || lstat(w.Linux.c_str(), &st) != 0) {
    SetLastError(MissingError(w));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(w.Linux.c_str()) != 0) return Fail(errno);
  shellfolders::Changed(w.Linux);
  return TRUE;
}

BOOL CreateDirectory(const char* PathName, void*) {
  FactsChange change;
  Walk w;
  if (!Resolve(PathName, w)) return FALSE;
  if (w.Parts.Elements.empty() || w.Existing == w.Parts.Elements.size()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (w.Existing + 1 < w.Parts.Elements.size()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(w.Linux.c_str(), 0777) != 0) return Fail(errno);
  return TRUE;
}

BOOL RemoveDirectory(const char* PathName) {
  FactsChange change;
  Walk w;
  if (!Resolve(PathName, w)) return FALSE;
  struct stat st;
  if (w.Existing != w.Parts.Elements.size() || lstat(w.Linux.c_str(), &st) != 0) {
    SetLastError(MissingError(w));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(w.Linux.c_str()) != 0) return Fail(errno);
  return TRUE;
}
