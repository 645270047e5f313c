#include "WinFind.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

// A large folder's entries are looked at ahead of the caller on threads of
// their own, so that the caller's FindNextFile mostly finds them known. They
// start while the folder is still being read.
constexpr size_t kLookAheadFrom = 512;
constexpr size_t kBatch = 256;  // names handed to the look-ahead at a time

// Names as the folder gave them, each with its facts and who has them
// (kFree, kBusy, kDone).
struct Batch {
  std::vector<std::string> Names;
  std::unique_ptr<Facts[]> Known;
  std::unique_ptr<std::atomic<unsigned char>[]> State;
};

struct Search {
  std::string Dir;
  // Added to by the caller only, under Lock while the look-ahead runs.
  std::vector<std::unique_ptr<Batch>> Batches;
  std::mutex Lock;
  std::atomic<size_t> Published{0};  // names the look-ahead may take
  std::atomic<bool> ReadDone{false};
  std::atomic<unsigned> Signal{0};  // changes whenever there is more to take, or all is read
  std::vector<unsigned> Order;      // indices of the names in the order handed out
  size_t Next = 0;                  // into Order
  int DirFd = -1;  // entries are looked at relative to it: no walk of the whole path each time
  bool ReadOnlyMount = false;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::vector<gid_t> Groups;
  // The file system keeps no extended attributes: no entry has stored bits to ask for.
  mutable std::atomic<bool> NoStoredBits{false};
  dev_t Dev = 0;  // the folder's file system

  std::atomic<size_t> Claim{0};  // the next name a look-ahead thread takes
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Ahead;

  // The caller's view, where no batch is being added.
  const std::string& Name(size_t I) const { return Batches[I / kBatch]->Names[I % kBatch]; }

  ~Search() { EndLookAhead(); }
  void Wake() {
    Signal.fetch_add(1, std::memory_order_release);
    Signal.notify_all();
  }
  void EndLookAhead() {
    Stop = true;
    Wake();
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
  // The rest of the name's buffer is already zero.
  std::memcpy(Data->cFileName, F.Win.data(), std::min<size_t>(F.Win.size(), MAX_PATH - 1));
}

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

void LookInto(Search& S, Batch& B, size_t J) {
  Look(S, B.Names[J], B.Known[J]);
  B.State[J].store(kDone, std::memory_order_release);
}

// A look-ahead thread: the names in the folder's order as they are read, each
// taken by whoever comes to it first (another look-ahead thread or the caller).
void LookAhead(Search* S) {
  size_t have = SIZE_MAX;
  Batch* b = nullptr;
  while (!S->Stop.load(std::memory_order_relaxed)) {
    const unsigned signal = S->Signal.load(std::memory_order_acquire);
    const bool done = S->ReadDone.load(std::memory_order_acquire);
    size_t i = S->Claim.load(std::memory_order_relaxed);
    if (i >= S->Published.load(std::memory_order_acquire)) {
      if (done) break;
      S->Signal.wait(signal, std::memory_order_acquire);
      continue;
    }
    if (!S->Claim.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) continue;
    if (i / kBatch != have) {
      std::lock_guard<std::mutex> lock(S->Lock);
      have = i / kBatch;
      b = S->Batches[have].get();
    }
    unsigned char expected = kFree;
    if (b->State[i % kBatch].compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel))
      LookInto(*S, *b, i % kBatch);
  }
}

// Run by the caller once the folder is read: false when every name has been taken.
bool LookAtNextFree(Search& S) {
  const size_t i = S.Claim.fetch_add(1, std::memory_order_relaxed);
  if (i >= S.Published.load(std::memory_order_relaxed)) return false;
  Batch& b = *S.Batches[i / kBatch];
  unsigned char expected = kFree;
  if (b.State[i % kBatch].compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel))
    LookInto(S, b, i % kBatch);
  return true;
}

void StartLookAhead(Search& S) {
  // One a core beside the caller's, up to six: the caller takes entries in
  // the order of their names, the threads in the folder's, so with fewer the
  // caller comes to many entries nobody has looked at yet and looks itself.
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned threads = cores > 2 ? std::min(cores - 1, 6u) : 1;
  for (unsigned t = 0; t < threads; ++t) {
    try {
      S.Ahead.emplace_back(LookAhead, &S);
    } catch (const std::system_error&) {
      break;  // fewer threads, or none: the caller looks at the rest itself
    }
  }
}

// The last batch read is given to the look-ahead, which starts when there is enough.
void Publish(Search& S) {
  Batch& b = *S.Batches.back();
  const size_t n = b.Names.size();
  b.Known.reset(new Facts[n]);
  b.State.reset(new std::atomic<unsigned char>[n]);
  for (size_t j = 0; j < n; ++j) b.State[j].store(kFree, std::memory_order_relaxed);
  S.Published.store((S.Batches.size() - 1) * kBatch + n, std::memory_order_release);
  if (S.Ahead.empty() && S.Published >= kLookAheadFrom && S.DirFd >= 0) StartLookAhead(S);
  S.Wake();
}

void AddName(Search& S, std::string&& Name) {
  if (S.Batches.empty() || S.Batches.back()->Names.size() == kBatch) {
    auto b = std::make_unique<Batch>();
    b->Names.reserve(kBatch);
    std::lock_guard<std::mutex> lock(S.Lock);
    S.Batches.push_back(std::move(b));
  }
  S.Batches.back()->Names.push_back(std::move(Name));
  if (S.Batches.back()->Names.size() == kBatch) Publish(S);
}

void EndOfFolder(Search& S) {
  if (!S.Batches.empty() && S.Batches.back()->Names.size() < kBatch) Publish(S);
  S.ReadDone.store(true, std::memory_order_release);
  S.Wake();
}

// Order := the names' indices in byte order of the names. Most names differ
// in their first sixteen bytes, compared here as two numbers.
void SortNames(Search& S) {
  struct Key {
    std::uint64_t Head[2];
    const std::string* Name;
    unsigned Index;
  };
  std::vector<Key> keys;
  keys.reserve(S.Published);
  for (size_t i = 0; i < S.Published; ++i) {
    const std::string& n = S.Name(i);
    Key k{{0, 0}, &n, static_cast<unsigned>(i)};
    for (size_t j = 0; j < 16; ++j)
      k.Head[j / 8] = (k.Head[j / 8] << 8) | (j < n.size() ? static_cast<unsigned char>(n[j]) : 0u);
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end(), [](const Key& A, const Key& B) {
    if (A.Head[0] != B.Head[0]) return A.Head[0] < B.Head[0];
    return A.Head[1] != B.Head[1] ? A.Head[1] < B.Head[1] : *A.Name < *B.Name;
  });
  S.Order.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) S.Order[i] = keys[i].Index;
}

bool Fill(Search& S, size_t I, WIN32_FIND_DATA* Data) {
  Batch& b = *S.Batches[I / kBatch];
  const size_t j = I % kBatch;
  unsigned char expected = kFree;
  if (b.State[j].compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) {
    LookInto(S, b, j);
  } else {
    // A look-ahead thread is at this very entry: meanwhile the caller looks
    // at entries nobody has taken yet. With none left it waits a few
    // microseconds, unless the thread has lost its processor, when the entry
    // is looked at here again rather than waited for.
    for (int spins = 0; b.State[j].load(std::memory_order_acquire) != kDone;) {
      if (LookAtNextFree(S)) continue;
      if (++spins == 1000) {
        Facts f;
        Look(S, b.Names[j], f);
        if (f.Ok) ToFindData(f, Data);
        return f.Ok;
      }
      Relax();
    }
  }
  Facts& f = b.Known[j];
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
    if (all || fnmatch(mask.c_str(), winpaths::LinuxNameToWin(name).c_str(), FNM_CASEFOLD) == 0)
      AddName(s, std::move(name));
  }
  closedir(d);
  EndOfFolder(s);
  // Handed out in the order of their names, sorted while the look-ahead runs.
  SortNames(s);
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
