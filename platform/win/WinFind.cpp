#include "WinFind.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "private/DosAttributes.h"
#include "private/Paths.h"

namespace {
struct Search {
  std::string Dir;
  std::vector<std::string> Names;
  size_t Next = 0;
  int DirFd = -1;  // entries are looked at relative to it: no walk of the whole path each time
  bool ReadOnlyMount = false;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::vector<gid_t> Groups;
  // The file system keeps no extended attributes: no entry has stored bits to ask for.
  mutable bool NoStoredBits = false;
  dev_t Dev = 0;  // the folder's file system
};

// Write permission as access() would tell it (short of access lists), from the
// entry's mode: one system call less per entry of a large folder.
bool Writable(const Search& S, const struct stat& St) {
  if (S.ReadOnlyMount) return false;
  if (S.Uid == 0) return true;
  if (St.st_uid == S.Uid) return St.st_mode & S_IWUSR;
  if (St.st_gid == S.Gid || std::find(S.Groups.begin(), S.Groups.end(), St.st_gid) != S.Groups.end())
    return St.st_mode & S_IWGRP;
  return St.st_mode & S_IWOTH;
}

std::map<HANDLE, Search>& Searches() {
  static std::map<HANDLE, Search> s;
  return s;
}

HANDLE NextHandle() {
  static HANDLE h = 0x5000;
  return ++h;
}

// Windows times count 100 ns from 1601.
FILETIME ToFileTime(const timespec& T) {
  unsigned long long v = (static_cast<unsigned long long>(T.tv_sec) + 11644473600ULL) * 10000000ULL +
                         static_cast<unsigned long long>(T.tv_nsec) / 100;
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFF);
  f.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return f;
}

bool Fill(const Search& S, const std::string& Name, WIN32_FIND_DATA* Data) {
  const std::string& Dir = S.Dir;
  const int DirFd = S.DirFd;
  // The name as Windows spells it; one that does not fit is never handed out
  // cut down to another name.
  const std::string win = winpaths::LinuxNameToWin(Name);
  if (win.size() >= MAX_PATH) return false;
  *Data = WIN32_FIND_DATA();
  struct stat st;
  if (fstatat(DirFd, Name.c_str(), &st, 0) != 0 && fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  DWORD attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_DIRECTORY;
  if (!Name.empty() && Name[0] == '.' && Name != "." && Name != "..") attr |= FILE_ATTRIBUTE_HIDDEN;
  if (!S_ISDIR(st.st_mode) && !Writable(S, st)) attr |= FILE_ATTRIBUTE_READONLY;
  if (!S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_ARCHIVE;
  if (!attr) attr = FILE_ATTRIBUTE_NORMAL;
  if (S.NoStoredBits && st.st_dev == S.Dev) {
    Data->dwFileAttributes = attr;
  } else {
    bool unsupported = false;
    Data->dwFileAttributes = dosattr::MergeAt(DirFd, Dir, Name, attr, &unsupported);
    // Known for the folder's own file system only: an entry may be a mount point.
    if (unsupported && st.st_dev == S.Dev) S.NoStoredBits = true;
  }
  Data->ftCreationTime = ToFileTime(st.st_ctim);
  Data->ftLastAccessTime = ToFileTime(st.st_atim);
  Data->ftLastWriteTime = ToFileTime(st.st_mtim);
  unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
  Data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  Data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  std::strncpy(Data->cFileName, win.c_str(), MAX_PATH - 1);
  return true;
}

bool FillNext(Search& S, WIN32_FIND_DATA* Data) {
  while (S.Next < S.Names.size()) {
    if (Fill(S, S.Names[S.Next++], Data)) return true;
  }
  // Nothing more to look at: the folder is let go even before FindClose.
  if (S.DirFd >= 0) close(S.DirFd);
  S.DirFd = -1;
  return false;
}
}  // namespace

HANDLE FindFirstFile(const char* FileName, WIN32_FIND_DATA* FindData) {
  std::string pattern = FileName ? FileName : "";
  size_t slash = pattern.rfind('\\');
  std::string dirPart = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (dirPart.size() == 2 && dirPart[1] == ':') dirPart += '\\';
  std::string dir = dirPart.empty() ? std::string(".") : WinToLinux(dirPart);
  DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
  if (!d) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Search s;
  s.Dir = dir;
  s.DirFd = dup(dirfd(d));
  struct statvfs vfs;
  s.Uid = geteuid();
  s.Gid = getegid();
  s.ReadOnlyMount = s.DirFd >= 0 && fstatvfs(s.DirFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
  struct stat dirSt;
  if (s.DirFd >= 0 && fstat(s.DirFd, &dirSt) == 0) s.Dev = dirSt.st_dev;
  int groups = getgroups(0, nullptr);
  if (groups > 0) {
    s.Groups.resize(static_cast<size_t>(groups));
    s.Groups.resize(static_cast<size_t>(std::max(0, getgroups(groups, s.Groups.data()))));
  }
  bool all = mask == "*.*" || mask == "*";
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (all || fnmatch(mask.c_str(), winpaths::LinuxNameToWin(name).c_str(), FNM_CASEFOLD) == 0) s.Names.push_back(name);
  }
  closedir(d);
  std::sort(s.Names.begin(), s.Names.end());
  if (s.DirFd < 0 || !FillNext(s, FindData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = NextHandle();
  Searches()[h] = std::move(s);
  return h;
}

BOOL FindNextFile(HANDLE FindFile, WIN32_FIND_DATA* FindData) {
  auto it = Searches().find(FindFile);
  if (it == Searches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!FillNext(it->second, FindData)) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE FindFile) {
  auto it = Searches().find(FindFile);
  if (it == Searches().end()) return FALSE;
  if (it->second.DirFd >= 0) close(it->second.DirFd);
  Searches().erase(it);
  return TRUE;
}
