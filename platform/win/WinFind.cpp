#include "WinFind.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "private/DosAttributes.h"

namespace {
struct Search {
  std::string Dir;
  std::vector<std::string> Names;
  size_t Next = 0;
};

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

bool Fill(const std::string& Dir, const std::string& Name, WIN32_FIND_DATA* Data) {
  *Data = WIN32_FIND_DATA();
  struct stat st;
  std::string full = Dir + "/" + Name;
  if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return false;
  DWORD attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_DIRECTORY;
  if (!Name.empty() && Name[0] == '.' && Name != "." && Name != "..") attr |= FILE_ATTRIBUTE_HIDDEN;
  if (access(full.c_str(), W_OK) != 0 && !S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_READONLY;
  if (!S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_ARCHIVE;
  Data->dwFileAttributes = dosattr::Merge(full, attr ? attr : FILE_ATTRIBUTE_NORMAL);
  Data->ftCreationTime = ToFileTime(st.st_ctim);
  Data->ftLastAccessTime = ToFileTime(st.st_atim);
  Data->ftLastWriteTime = ToFileTime(st.st_mtim);
  unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
  Data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  Data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  std::strncpy(Data->cFileName, Name.c_str(), MAX_PATH - 1);
  return true;
}

bool FillNext(Search& S, WIN32_FIND_DATA* Data) {
  while (S.Next < S.Names.size()) {
    if (Fill(S.Dir, S.Names[S.Next++], Data)) return true;
  }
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
  bool all = mask == "*.*" || mask == "*";
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (all || fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) s.Names.push_back(name);
  }
  closedir(d);
  std::sort(s.Names.begin(), s.Names.end());
  if (!FillNext(s, FindData)) {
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

BOOL FindClose(HANDLE FindFile) { return Searches().erase(FindFile) ? TRUE : FALSE; }
