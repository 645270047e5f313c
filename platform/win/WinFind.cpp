#include "WinFind.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "private/DosAttributes.h"
#include "private/Paths.h"

namespace {
// What is learnt of one entry: all that its find data is made of.
struct Facts {
  std::string Win;  // the name as Windows spells it
  DWORD Attributes = 0;
  FILETIME Created, Accessed, Written;
  unsigned long long Size = 0;
  bool Ok = false;
};

enum : unsigned char { kFree, kBusy, kDone };

// A large folder's entries are looked at ahead of the caller on a thread of
// their own, so that the caller's FindNextFile mostly finds them known.
constexpr size_t kLookAheadFrom = 512;

struct Search {
  std::string Dir;
  std::vector<std::string> Names;  // as the folder gave them
  std::vector<unsigned> Order;     // Names' indices in the order handed out
  size_t Next = 0;                 // into Order
  int DirFd = -1;  // entries are looked at relative to it: no walk of the whole path each time
  bool ReadOnlyMount = false;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::vector<gid_t> Groups;
  // The file system keeps no extended attributes: no entry has stored bits to ask for.
  mutable std::atomic<bool> NoStoredBits{false};
  dev_t Dev = 0;  // the folder's file system

  // With the look-ahead: each entry's facts and who has them (kFree, kBusy, kDone).
  std::unique_ptr<Facts[]> Known;
  std::unique_ptr<std::atomic<unsigned char>[]> State;
  std::atomic<size_t> Claim{0};  // the next entry a look-ahead thread takes
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Ahead;

  ~Search() { EndLookAhead(); }
  void EndLookAhead() {
    Stop = true;
    for (std::thread& t : Ahead) t.join();
    Ahead.clear();
  }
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

std::map<HANDLE, std::unique_ptr<Search>>& Searches() {
  static std::map<HANDLE, std::unique_ptr<Search>> s;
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

// The facts of one entry; Ok false for one that is not to be handed out.
void Look(const Search& S, const std::string& Name, Facts& F) {
  const std::string& Dir = S.Dir;
  const int DirFd = S.DirFd;
  F.Ok = false;
  // The name as Windows spells it; one that does not fit is never handed out
  // cut down to another name.
  F.Win = winpaths::LinuxNameToWin(Name);
  if (F.Win.size() >= MAX_PATH) return;
  struct stat st;
  if (fstatat(DirFd, Name.c_str(), &st, 0) != 0 && fstatat(DirFd, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  DWORD attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_DIRECTORY;
  if (!Name.empty() && Name[0] == '.' && Name != "." && Name != "..") attr |= FILE_ATTRIBUTE_HIDDEN;
  if (!S_ISDIR(st.st_mode) && !Writable(S, st)) attr |= FILE_ATTRIBUTE_READONLY;
  if (!S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_ARCHIVE;
  if (!attr) attr = FILE_ATTRIBUTE_NORMAL;
  if (S.NoStoredBits && st.st_dev == S.Dev) {
    F.Attributes = attr;
  } else {
    bool unsupported = false;
    F.Attributes = dosattr::MergeAt(DirFd, Dir, Name, attr, &unsupported);
    // Known for the folder's own file system only: an entry may be a mount point.
    if (unsupported && st.st_dev == S.Dev) S.NoStoredBits = true;
  }
  F.Created = ToFileTime(st.st_ctim);
  F.Accessed = ToFileTime(st.st_atim);
  F.Written = ToFileTime(st.st_mtim);
  F.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
  F.Ok = true;
}

void ToFindData(const Facts& F, WIN32_FIND_DATA* Data) {
  *Data = WIN32_FIND_DATA();
  Data->dwFileAttributes = F.Attributes;
  Data->ftCreationTime = F.Created;
  Data->ftLastAccessTime = F.Accessed;
  Data->ftLastWriteTime = F.Written;
  Data->nFileSizeHigh = static_cast<DWORD>(F.Size >> 32);
  Data->nFileSizeLow = static_cast<DWORD>(F.Size & 0xFFFFFFFF);
  std::strncpy(Data->cFileName, F.Win.c_str(), MAX_PATH - 1);
}

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A look-ahead thread: the entries in order, each taken by whoever comes to
// it first (another look-ahead thread or the caller).
// False when every entry has been taken.
bool LookAtNextFree(Search& S) {
  const size_t i = S.Claim.fetch_add(1, std::memory_order_relaxed);
  if (i >= S.Names.size()) return false;
  unsigned char expected = kFree;
  if (S.State[i].compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) {
    Look(S, S.Names[i], S.Known[i]);
    S.State[i].store(kDone, std::memory_order_release);
  }
  return true;
}

void LookAhead(Search* S) {
  while (!S->Stop.load(std::memory_order_relaxed) && LookAtNextFree(*S)) {
  }
}

void StartLookAhead(Search& S) {
  if (S.Names.size() < kLookAheadFrom) return;
  S.Known.reset(new Facts[S.Names.size()]);
  S.State.reset(new std::atomic<unsigned char>[S.Names.size()]);
  for (size_t i = 0; i < S.Names.size(); ++i) S.State[i].store(kFree, std::memory_order_relaxed);
  // Two beside the caller keep up with what it does with each entry.
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned threads = cores > 2 ? 2 : 1;
  for (unsigned t = 0; t < threads; ++t) {
    try {
      S.Ahead.emplace_back(LookAhead, &S);
    } catch (const std::system_error&) {
      break;  // fewer threads, or none: the caller looks at the rest itself
    }
  }
}

bool Fill(Search& S, size_t I, WIN32_FIND_DATA* Data) {
  if (!S.State) {
    Facts f;
    Look(S, S.Names[I], f);
    if (f.Ok) ToFindData(f, Data);
    return f.Ok;
  }
  unsigned char expected = kFree;
  if (S.State[I].compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) {
    Look(S, S.Names[I], S.Known[I]);
    S.State[I].store(kDone, std::memory_order_release);
  } else {
    // A look-ahead thread is at this very entry: meanwhile the caller looks
    // at entries nobody has taken yet. With none left it waits a few
    // microseconds, unless the thread has lost its processor, when the entry
    // is looked at here again rather than waited for.
    for (int spins = 0; S.State[I].load(std::memory_order_acquire) != kDone;) {
      if (LookAtNextFree(S)) continue;
      if (++spins == 1000) {
        Facts f;
        Look(S, S.Names[I], f);
        if (f.Ok) ToFindData(f, Data);
        return f.Ok;
      }
      Relax();
    }
  }
  Facts& f = S.Known[I];
  if (f.Ok) ToFindData(f, Data);
  const bool ok = f.Ok;
  f.Win = std::string();  // handed out: no need to keep it
  return ok;
}

bool FillNext(Search& S, WIN32_FIND_DATA* Data) {
  while (S.Next < S.Order.size()) {
    if (Fill(S, S.Order[S.Next++], Data)) return true;
  }
  // Nothing more to look at: the folder is let go even before FindClose.
  S.EndLookAhead();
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
  auto owned = std::make_unique<Search>();
  Search& s = *owned;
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
  // The look-ahead starts on the folder's own order while the names are sorted.
  if (s.DirFd >= 0) StartLookAhead(s);
  s.Order.resize(s.Names.size());
  for (unsigned i = 0; i < s.Order.size(); ++i) s.Order[i] = i;
  std::sort(s.Order.begin(), s.Order.end(), [&s](unsigned A, unsigned B) { return s.Names[A] < s.Names[B]; });
  if (s.DirFd < 0 || !FillNext(s, FindData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = NextHandle();
  Searches()[h] = std::move(owned);
  return h;
}

BOOL FindNextFile(HANDLE FindFile, WIN32_FIND_DATA* FindData) {
  auto it = Searches().find(FindFile);
  if (it == Searches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!FillNext(*it->second, FindData)) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE FindFile) {
  auto it = Searches().find(FindFile);
  if (it == Searches().end()) return FALSE;
  it->second->EndLookAhead();
  if (it->second->DirFd >= 0) close(it->second->DirFd);
  Searches().erase(it);
  return TRUE;
}
