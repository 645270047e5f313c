// The registry API over the shared database. Nothing read from it is kept between
// calls: another process may change it at any time, so every call looks again.
// A read runs in the caller's snapshot when one is open, else as plain statements;
// a write runs in a transaction of its own (BEGIN IMMEDIATE), or in the open batch.
// A write that would leave the value as it is changes nothing and takes no lock.
// Hives loaded by this process are mounted in memory only.
#include "WinReg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "private/RegistryStore.h"
#include "private/WinInternal.h"

using namespace regpriv;

namespace {

constexpr int kMain = 0;  // the store of a location: 0 the live registry, else a mount's serial

struct Mount {
  int Serial;
  std::int64_t Under;  // kRootId (HKEY_LOCAL_MACHINE) or kUsersId (HKEY_USERS)
  std::string Name;
  sqlite3* Db;
  std::string CopyPath;
};

struct Loc {
  int Store = kMain;
  std::int64_t Id = 0;
  std::string Path;   // as the caller named it: HKEY_CURRENT_USER\...
  std::string Canon;  // from the real root: HKEY_USERS\<user>\...
};

struct Handle {
  Loc L;
  DWORD Access;
  // The generation at which the key was last seen alive (see BaseOf).
  std::int64_t AliveVersion = -1;
  std::uint64_t AliveDeletes = 0;
  // Where the last enumeration stopped, so the next index costs one step.
  DWORD KeyIndex = ~DWORD(0);
  std::int64_t KeyId = 0;
  // The key's values as one look-up read them, while nothing was committed since.
  std::vector<ValueRow> Values;
  std::int64_t ValuesVersion = -1;
  std::uint64_t ValuesWrites = 0;
  // The same by folded name, for the writes of a save, most of which leave the
  // value as it is: one look-up for the key instead of one for each value.
  std::unordered_map<std::string, ValueRow> Known;
  std::int64_t KnownId = 0;
  std::int64_t KnownVersion = -1;
  std::uint64_t KnownWrites = 0;
};

struct State {
  std::recursive_mutex Mutex;
  sqlite3* Db = nullptr;
  std::map<HKEY, Handle> Handles;
  HKEY NextHandle = 0x1000;
  std::vector<Mount> Mounts;
  int NextSerial = 1;
  bool ExitHook = false;
  std::string RefusePrefix;
  bool RefuseCreate = false;
  bool RefuseWrite = false;
  std::uint64_t OwnDeletes = 0;  // keys deleted by this process: part of the generation
  std::uint64_t OwnWrites = 0;   // changes made by this process
  std::int64_t TxnVersion = -1;  // the data version inside the open transaction, once asked
  int BatchDepth = 0;
  bool BatchOpen = false;  // the batch's transaction has begun
  LONG BatchError = ERROR_SUCCESS;
  int SnapshotDepth = 0;
  bool SnapshotOpen = false;
  // Keys of the main store found inside read snapshots, by parent and folded
  // name, while nothing is committed: a loader opens the same parents over and over.
  struct Child {
    std::int64_t Id;
    std::string Stored;
  };
  std::unordered_map<std::string, Child> Children;
  std::int64_t ChildrenVersion = -1;
  std::uint64_t ChildrenWrites = 0;
};

State& St() {
  static State* s = new State;  // never destroyed: callers may come late in the exit
  return *s;
}

const std::string& UserKeyName() {
  // The user of a process does not change; the name service is asked once.
  static const std::string name = [] {
    char buf[256];
    DWORD size = sizeof buf;
    if (GetUserName(buf, &size) && buf[0]) return std::string(buf);
    return std::string(".Default");
  }();
  return name;
}

void Step1(sqlite3* Db, const char* Sql) {
  Statement q(Db, Sql);
  q.Step();
}

// Ends the transaction of a batch or a snapshot, committing what it holds.
LONG EndOpenTransaction() {
  State& s = St();
  if (!s.Db || (!s.BatchOpen && !s.SnapshotOpen)) return ERROR_SUCCESS;
  s.BatchOpen = s.SnapshotOpen = false;
  s.TxnVersion = -1;
  if (sqlite3_get_autocommit(s.Db)) return ERROR_SUCCESS;  // SQLite rolled it back already
  try {
    Step1(s.Db, "COMMIT");
    return ERROR_SUCCESS;
  } catch (const RegFailure& f) {
    sqlite3_exec(s.Db, "ROLLBACK", nullptr, nullptr, nullptr);
    ++s.OwnWrites;
    return f.Code;
  }
}

void CloseMainDb() {
  State& s = St();
  s.Children.clear();
  s.ChildrenVersion = -1;
  if (s.Db) {
    EndOpenTransaction();
    CloseDb(s.Db);
  }
  s.Db = nullptr;
  s.BatchDepth = s.SnapshotDepth = 0;
  s.BatchError = ERROR_SUCCESS;
}

void UnmountAll() {
  State& s = St();
  for (Mount& m : s.Mounts) {
    CloseDb(m.Db);
    unlink(m.CopyPath.c_str());
  }
  s.Mounts.clear();
  ++s.OwnDeletes;
}

void AtExit() {
  State& s = St();
  std::unique_lock<std::recursive_mutex> lock(s.Mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Another thread is inside a call: leave the connections, but take the copies away.
    for (const Mount& m : s.Mounts) unlink(m.CopyPath.c_str());
    return;
  }
  UnmountAll();
  CloseMainDb();
}

void SetUpDb(sqlite3* Db, bool Network) {
  // WAL needs shared memory on one machine; a network prefix gets a rollback journal.
  if (Network)
    Exec(Db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
  else
    Exec(Db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
  // The log is folded back into the file as it fills; afterwards it is cut back,
  // so a long run does not leave a large log behind.
  Exec(Db, "PRAGMA foreign_keys=ON; PRAGMA journal_size_limit=1048576");
  // Set up already (the usual case): no write lock is taken, so a process starts
  // while another one holds the registry for a batch.
  if (HasSchema(Db)) {
    std::int64_t users = FindChild(Db, kUsersId, UserKeyName(), nullptr);
    std::int64_t software = FindChild(Db, kRootId, "Software", nullptr);
    if (users && software && FindChild(Db, kUsersId, ".Default", nullptr) &&
        FindChild(Db, software, "Classes", nullptr)) {
      Statement q(Db,
                  "SELECT count(*) FROM sqlite_master"
                  " WHERE type = 'index' AND name IN ('regkeys_order', 'regvalues_order')");
      q.Step();
      if (q.Int(0) == 2) return;
    }
  }
  Transaction t(Db, true);
  CreateSchema(Db, "HKEY_LOCAL_MACHINE", true);
  auto ensure = [&](std::int64_t Parent, const std::string& Name) {
    std::int64_t id = FindChild(Db, Parent, Name, nullptr);
    return id ? id : AddChild(Db, Parent, Name);
  };
  ensure(kUsersId, ".Default");
  ensure(kUsersId, UserKeyName());
  ensure(ensure(kRootId, "Software"), "Classes");
  t.Commit();
}

sqlite3* MainDb() {
  State& s = St();
  if (s.Db) return s.Db;
  const std::string& prefix = PrefixDir();
  if (prefix.empty()) Fail(ERROR_REGISTRY_IO_FAILED);
  std::string path = prefix + "/registry.db";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED);
  fchmod(fd, 0600);
  close(fd);
  sqlite3* db = nullptr;
  // Every use of a connection is under the registry's lock: SQLite's own locks
  // around each call would only cost time.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    CloseDb(db);
    Fail(CodeFromSqlite(rc));
  }
  sqlite3_busy_timeout(db, 10000);
  // Processes that start together all set the journal mode and the schema up; SQLite
  // answers busy without waiting where waiting could deadlock, so try again.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    try {
      SetUpDb(db, OnNetworkFileSystem(prefix));
      break;
    } catch (const RegFailure& f) {
      int primary = f.Sqlite & 0xFF;
      if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline) {
        CloseDb(db);
        throw;
      }
    } catch (...) {
      CloseDb(db);
      throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + std::rand() % 20));
  }
  s.Db = db;
  if (!s.ExitHook) {
    s.ExitHook = true;
    std::atexit(AtExit);
  }
  return db;
}

}  // namespace

// The program's start opens the registry on a thread of its own while Qt's
// start goes on; its first call waits for the lock the thread holds meanwhile.
// A failure is left to that call, which tries again and reports it.
namespace {
std::thread* gRegistryAhead = nullptr;  // never destroyed: joined, or ended with the process
}  // namespace

void winpriv::OpenRegistryAhead() {
  if (gRegistryAhead) return;
  gRegistryAhead = new std::thread([] {
    State& s = St();
    std::lock_guard<std::recursive_mutex> lock(s.Mutex);
    try {
      MainDb();
    } catch (...) {
    }
  });
}

void winpriv::FinishRegistryAhead() {
  if (gRegistryAhead && gRegistryAhead->joinable()) gRegistryAhead->join();
}

namespace {

sqlite3* StoreDb(int Store) {
  if (Store == kMain) return MainDb();
  for (Mount& m : St().Mounts)
    if (m.Serial == Store) return m.Db;
  return nullptr;
}

const Mount* FindMount(std::int64_t Under, const std::string& Name) {
  std::string f = Fold(Name);
  for (const Mount& m : St().Mounts)
    if (m.Under == Under && Fold(m.Name) == f) return &m;
  return nullptr;
}

std::vector<std::string> SplitPath(const char* SubKey) {
  std::vector<std::string> out;
  if (!SubKey) return out;
  std::string cur;
  for (const char* p = SubKey; *p; ++p) {
    if (*p == '\\') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

bool IsPredefined(HKEY Key) {
  return Key == HKEY_CLASSES_ROOT || Key == HKEY_CURRENT_USER || Key == HKEY_LOCAL_MACHINE || Key == HKEY_USERS;
}

const char* RootName(HKEY Key) {
  switch (Key) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return "";
  }
}

void Append(std::string& Path, const std::string& Name) {
  Path += '\\';
  Path += Name;
}

std::int64_t DataVersion(sqlite3* Db);

// A child of the main store's key Parent: from what this snapshot found before
// when nobody has committed since, else looked up (and kept when found).
std::int64_t KnownChild(sqlite3* Db, std::int64_t Parent, const std::string& Name, std::string& Stored) {
  State& s = St();
  // Only a read snapshot: a write, or a batch, always looks in the store itself.
  if (!s.SnapshotOpen || s.BatchOpen || sqlite3_get_autocommit(Db)) return FindChild(Db, Parent, Name, &Stored);
  std::int64_t version = DataVersion(Db);
  if (version != s.ChildrenVersion || s.OwnWrites != s.ChildrenWrites || s.Children.size() >= 4096) {
    s.Children.clear();
    s.ChildrenVersion = version;
    s.ChildrenWrites = s.OwnWrites;
  }
  std::string key = std::to_string(Parent) + '\n' + Fold(Name);
  auto it = s.Children.find(key);
  if (it != s.Children.end()) {
    Stored = it->second.Stored;
    return it->second.Id;
  }
  std::int64_t id = FindChild(Db, Parent, Name, &Stored);
  if (id) s.Children.emplace(std::move(key), State::Child{id, Stored});
  return id;
}

// Follows Names down from L. With Create, missing keys are made (never inside a
// hive: those are read-only). False when a key is missing.
bool Walk(Loc& L, const std::vector<std::string>& Names, bool Visible, bool Create, bool* Created) {
  for (const std::string& name : Names) {
    if (L.Store == kMain && (L.Id == kRootId || L.Id == kUsersId)) {
      if (const Mount* m = FindMount(L.Id, name)) {
        L.Store = m->Serial;
        L.Id = kRootId;
        if (Visible) Append(L.Path, m->Name);
        Append(L.Canon, m->Name);
        continue;
      }
    }
    sqlite3* db = StoreDb(L.Store);
    if (!db) Fail(ERROR_KEY_DELETED);
    std::string stored;
    std::int64_t id = L.Store == kMain && !Create ? KnownChild(db, L.Id, name, stored) : FindChild(db, L.Id, name, &stored);
    if (!id) {
      if (!Create) return false;
      if (L.Store != kMain) Fail(ERROR_ACCESS_DENIED);
      id = AddChild(db, L.Id, name);
      stored = name;
      if (Created) *Created = true;
    }
    L.Id = id;
    if (Visible) Append(L.Path, stored);
    Append(L.Canon, stored);
  }
  return true;
}

std::int64_t DataVersion(sqlite3* Db) {
  // Inside a transaction nobody else's commit can show: asked once.
  State& s = St();
  bool inTxn = (s.BatchOpen || s.SnapshotOpen) && !sqlite3_get_autocommit(Db);
  if (inTxn && s.TxnVersion >= 0) return s.TxnVersion;
  Statement q(Db, "PRAGMA data_version");
  q.Step();
  std::int64_t v = q.Int(0);
  s.TxnVersion = inTxn ? v : -1;
  return v;
}

// The open handle Key (H, null when there is none), and whether its key still exists.
LONG LiveHandle(HKEY Key, Handle*& H) {
  State& s = St();
  auto it = s.Handles.find(Key);
  H = nullptr;
  if (it == s.Handles.end()) return ERROR_INVALID_HANDLE;
  Handle& h = it->second;
  H = &h;
  sqlite3* db = StoreDb(h.L.Store);
  if (!db) return ERROR_KEY_DELETED;  // its hive was unloaded
  if (h.L.Store != kMain) return ERROR_SUCCESS;  // a hive is a private read-only copy
  // Alive when nothing was committed by anyone since it was last seen alive:
  // the database's data version counts the other processes' commits, OwnDeletes ours.
  std::int64_t version = DataVersion(db);
  if (h.AliveVersion == version && h.AliveDeletes == s.OwnDeletes) return ERROR_SUCCESS;
  if (!KeyAlive(db, h.L.Id)) return ERROR_KEY_DELETED;
  h.AliveVersion = version;
  h.AliveDeletes = s.OwnDeletes;
  return ERROR_SUCCESS;
}

// Where Key points: a predefined root (HKEY_CURRENT_USER and HKEY_CLASSES_ROOT
// through their real keys) or an open handle that must still exist.
LONG BaseOf(HKEY Key, bool Create, Loc& L, DWORD* Access) {
  if (Access) *Access = KEY_ALL_ACCESS;
  std::vector<std::string> pre;
  switch (Key) {
    case HKEY_LOCAL_MACHINE: L = {kMain, kRootId, "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"}; break;
    case HKEY_USERS: L = {kMain, kUsersId, "HKEY_USERS", "HKEY_USERS"}; break;
    case HKEY_CURRENT_USER:
      L = {kMain, kUsersId, "HKEY_CURRENT_USER", "HKEY_USERS"};
      pre = {UserKeyName()};
      break;
    case HKEY_CLASSES_ROOT:
      L = {kMain, kRootId, "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE"};
      pre = {"Software", "Classes"};
      break;
    default: {
      Handle* h = nullptr;
      LONG rc = LiveHandle(Key, h);
      if (h) {
        L = h->L;
        if (Access) *Access = h->Access;
      }
      return rc;
    }
  }
  if (!pre.empty() && !Walk(L, pre, false, Create, nullptr)) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}

LONG Locate(HKEY Key, const char* SubKey, bool Create, Loc& L, DWORD* Access = nullptr, bool* Created = nullptr) {
  LONG rc = BaseOf(Key, Create, L, Access);
  if (rc != ERROR_SUCCESS) return rc;
  return Walk(L, SplitPath(SubKey), true, Create, Created) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

bool Refused(const Loc& L, bool Creating) {
  const State& s = St();
  if (s.RefusePrefix.empty() || !(Creating ? s.RefuseCreate : s.RefuseWrite)) return false;
  return StartsWithNoCase(L.Path, s.RefusePrefix) || StartsWithNoCase(L.Canon, s.RefusePrefix);
}

// Undoes one call inside the batch. When SQLite has rolled the whole transaction
// back itself (a full disk, say), the batch's earlier writes are gone: that is
// the batch's failure.
void RollBackCall(sqlite3* Db, LONG Code) {
  State& s = St();
  ++s.OwnWrites;  // what this process learnt of its own writes may be undone
  if (sqlite3_get_autocommit(Db)) {
    s.BatchOpen = false;
    if (s.BatchError == ERROR_SUCCESS) s.BatchError = Code;
    return;
  }
  sqlite3_exec(Db, "ROLLBACK TO regcall; RELEASE regcall", nullptr, nullptr, nullptr);
}

enum RunMode {
  kRead,       // a read
  kFreshRead,  // the read pass of a write: must see the latest state, never a snapshot's
  kWrite,
};

// Runs Fn under the lock. Inside a batch every call runs in the batch's write
// transaction (begun by its first call), a write in a savepoint of its own. Else a
// read runs in the open snapshot or with no transaction (each statement sees the
// latest state), and a write gives up the snapshot and runs in a transaction of
// its own. Anything but ERROR_SUCCESS undoes what Fn did.
template <class F>
LONG Run(RunMode Mode, F Fn) {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  try {
    sqlite3* db = MainDb();
    if (s.BatchDepth > 0) {
      if (!s.BatchOpen || sqlite3_get_autocommit(db)) {
        if (s.BatchOpen) ++s.OwnWrites;  // SQLite rolled the batch back
        if (s.SnapshotOpen) EndOpenTransaction();
        Step1(db, "BEGIN IMMEDIATE");
        s.BatchOpen = true;
        s.TxnVersion = -1;
      }
      if (Mode != kWrite) return Fn();
      ++s.OwnWrites;
      Step1(db, "SAVEPOINT regcall");
      LONG rc;
      try {
        rc = Fn();
      } catch (const RegFailure& f) {
        RollBackCall(db, f.Code);
        throw;
      } catch (...) {
        RollBackCall(db, ERROR_REGISTRY_IO_FAILED);
        throw;
      }
      if (rc == ERROR_SUCCESS)
        Step1(db, "RELEASE regcall");
      else
        RollBackCall(db, rc);
      return rc;
    }
    if (Mode == kRead) {
      if (s.SnapshotDepth > 0 && !s.SnapshotOpen && sqlite3_get_autocommit(db)) {
        Step1(db, "BEGIN");
        s.SnapshotOpen = true;
        s.TxnVersion = -1;
      }
      return Fn();
    }
    if (s.SnapshotOpen) EndOpenTransaction();
    if (Mode == kFreshRead) return Fn();
    ++s.OwnWrites;
    Transaction t(db, true);
    LONG rc = Fn();
    if (rc == ERROR_SUCCESS) t.Commit();
    return rc;
  } catch (const RegFailure& f) {
    ++s.OwnWrites;  // a write may have been undone
    return f.Code;
  } catch (const std::bad_alloc&) {
    ++s.OwnWrites;
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    ++s.OwnWrites;
    return ERROR_REGISTRY_IO_FAILED;
  }
}

// The value Name of the key Id as the handle's last look-up at all the key's
// values found it (null when the key has no such value); read again when anyone
// committed anything since.
const ValueRow* KnownValue(Handle& H, sqlite3* Db, std::int64_t Id, const std::string& Name) {
  const State& s = St();
  std::int64_t version = DataVersion(Db);
  if (H.KnownId != Id || H.KnownVersion != version || H.KnownWrites != s.OwnWrites) {
    H.Known.clear();
    for (ValueRow& v : Values(Db, Id)) {
      std::string fold = Fold(v.Name);
      H.Known.emplace(std::move(fold), std::move(v));
    }
    H.KnownId = Id;
    H.KnownVersion = version;
    H.KnownWrites = s.OwnWrites;
  }
  auto it = H.Known.find(Fold(Name));
  return it == H.Known.end() ? nullptr : &it->second;
}

// After this process wrote a value through H: what H knew stays good when the
// write was the only change since it looked.
void KnowWrittenValue(Handle& H, sqlite3* Db, std::int64_t Id, const std::string& Name, DWORD Type, const BYTE* Data,
                      DWORD Size) {
  const State& s = St();
  if (H.KnownId != Id || H.KnownWrites + 1 != s.OwnWrites || H.KnownVersion != DataVersion(Db)) return;
  ValueRow& v = H.Known[Fold(Name)];
  if (v.Name.empty()) v.Name = Name;  // a new value; an old one keeps its name's case
  v.Type = Type;
  v.Data.assign(Data, Data + Size);
  H.KnownWrites = s.OwnWrites;
}

// What a read pass found: the write must be made (in a write transaction).
constexpr LONG kMustWrite = -1;

Handle* FindHandle(HKEY Key) {
  auto it = St().Handles.find(Key);
  return it == St().Handles.end() ? nullptr : &it->second;
}

// Levels below the root of a location's store path (HKEY_USERS\u\A is 2).
size_t DepthOf(const Loc& L) { return static_cast<size_t>(std::count(L.Canon.begin(), L.Canon.end(), '\\')); }

bool HasMountsBelow(const Loc& L) {
  if (L.Store != kMain || (L.Id != kRootId && L.Id != kUsersId)) return false;
  for (const Mount& m : St().Mounts)
    if (m.Under == L.Id) return true;
  return false;
}

// The keys below L: the database's, then hives mounted there.
std::vector<std::string> SubKeyNames(const Loc& L) {
  std::vector<std::string> out;
  sqlite3* db = StoreDb(L.Store);
  if (!db) Fail(ERROR_KEY_DELETED);
  std::vector<std::string> folds;
  for (const KeyRow& k : Children(db, L.Id)) {
    out.push_back(k.Name);
    folds.push_back(Fold(k.Name));
  }
  if (L.Store == kMain && (L.Id == kRootId || L.Id == kUsersId))
    for (const Mount& m : St().Mounts)
      if (m.Under == L.Id && std::find(folds.begin(), folds.end(), Fold(m.Name)) == folds.end())
        out.push_back(m.Name);
  return out;
}

HKEY NewHandle(const Loc& L, DWORD Access) {
  State& s = St();
  HKEY h = s.NextHandle++;
  Handle& handle = s.Handles[h];
  handle.L = L;
  handle.Access = Access;
  return h;
}

LONG CopyOut(const std::vector<BYTE>& Data, BYTE* Buffer, DWORD* Size) {
  auto n = static_cast<DWORD>(Data.size());
  if (Buffer) {
    if (!Size) return ERROR_INVALID_PARAMETER;
    if (*Size < n) {
      *Size = n;
      return ERROR_MORE_DATA;
    }
    if (n) std::memcpy(Buffer, Data.data(), n);
  }
  if (Size) *Size = n;
  return ERROR_SUCCESS;
}

// A name into a caller's buffer of *Size characters (the #0 included); *Size
// becomes the length without the #0.
LONG CopyName(const std::string& Name, char* Buffer, DWORD* Size) {
  if (!Buffer || !Size) return ERROR_INVALID_PARAMETER;
  if (Name.size() + 1 > *Size) return ERROR_MORE_DATA;
  std::memcpy(Buffer, Name.c_str(), Name.size() + 1);
  *Size = static_cast<DWORD>(Name.size());
  return ERROR_SUCCESS;
}

std::string TempFolder() {
  char buf[MAX_PATH + 1];
  DWORD n = GetTempPath(sizeof buf, buf);
  if (n == 0 || n > sizeof buf) return "";
  std::string dir = WinToLinux(buf);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return "";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec) ? dir : "";
}

// The live database's own files: opening and closing one of them here would drop
// the locks SQLite holds in this process, and replacing one would lose the registry.
bool IsLiveDatabase(const std::string& Path) {
  struct stat a {}, b {};
  if (stat(Path.c_str(), &a) != 0) return false;
  std::string db = PrefixDir() + "/registry.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (stat((db + suffix).c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return false;
}

void ReadValues(sqlite3* Db, std::int64_t Id, RegTreeReader& Reader) {
  ValueCursor c(Db, Id);
  while (c.Next()) Reader.Value({c.Name, c.NameSize, c.Type, c.Data, c.DataSize});
}

// Hands the subtree of Id (whose path is Path, Depth levels below the key read)
// to Reader, depth first. Only the children of the keys on the way down are held.
void ReadSubtree(sqlite3* Db, std::int64_t Id, const std::string& Path, size_t Depth, RegTreeReader& Reader) {
  // Without recursion: keys nest 512 levels deep.
  struct Frame {
    std::vector<KeyRow> Children;
    size_t Next;
    size_t PathSize;
  };
  std::string path = Path;
  std::vector<Frame> stack;
  Reader.Key(path, Depth);
  ReadValues(Db, Id, Reader);
  stack.push_back({Children(Db, Id), 0, path.size()});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Next == top.Children.size()) {
      stack.pop_back();
      continue;
    }
    const KeyRow& child = top.Children[top.Next++];
    path.resize(top.PathSize);
    Append(path, child.Name);
    std::int64_t id = child.Id;
    Reader.Key(path, Depth + stack.size());
    ReadValues(Db, id, Reader);
    stack.push_back({Children(Db, id), 0, path.size()});  // top is no longer valid
  }
}

}  // namespace

LONG RegReadTree(HKEY Key, RegTreeReader& Reader) {
  RegBeginSnapshot();  // the whole subtree as it was at one moment
  LONG rc = Run(kRead, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc == ERROR_FILE_NOT_FOUND && IsPredefined(Key)) {  // a root's key not made yet
      Reader.Key(RootName(Key), 0);
      return ERROR_SUCCESS;
    }
    if (rc != ERROR_SUCCESS) return rc;
    sqlite3* db = StoreDb(l.Store);
    if (!db) return ERROR_KEY_DELETED;
    // A whole subtree's pages: from the file's mapping, not a read call each.
    Step1(db, "PRAGMA mmap_size=1073741824");
    if (!HasMountsBelow(l)) {
      ReadSubtree(db, l.Id, l.Path, 0, Reader);
      return ERROR_SUCCESS;
    }
    // A root with hives mounted below it: its subkeys as RegEnumKeyEx lists them.
    Reader.Key(l.Path, 0);
    ReadValues(db, l.Id, Reader);
    for (const std::string& name : SubKeyNames(l)) {
      Loc c = l;
      if (Walk(c, {name}, true, false, nullptr)) ReadSubtree(StoreDb(c.Store), c.Id, c.Path, 1, Reader);
    }
    return ERROR_SUCCESS;
  });
  RegEndSnapshot();
  return rc;
}

namespace {

// Fold into Out, without a string of its own for plain ASCII names.
void AppendFold(std::string& Out, const char* Name, size_t Size) {
  size_t at = Out.size();
  Out.append(Name, Size);
  for (size_t i = at; i < Out.size(); ++i) {
    char& c = Out[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      Out.resize(at);
      Out += Fold(std::string(Name, Size));
      return;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace

long RegSubKeyValues::Find(const std::string& Name) const {
  std::string fold = Fold(Name);
  for (size_t i = 0; i < FKeys.size(); ++i)
    if (FKeys[i].Fold == fold) return static_cast<long>(i);
  return -1;
}

// A bit of a key's shapes: its folded name's length and first byte.
static std::uint64_t ShapeBit(size_t Size, char First) {
  return std::uint64_t(1) << ((Size * 31 + static_cast<unsigned char>(First)) & 63);
}

bool RegSubKeyValues::Value(size_t Key, std::string_view Name, DWORD& Type, const BYTE*& Data,
                            size_t& Size) const {
  if (Key >= FKeys.size()) return false;
  // A plain ASCII name (nearly every one) is upper-cased as it is compared with
  // the folded names of the same length, never folded whole first.
  bool ascii = true;
  for (char c : Name)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  std::string folded;
  if (!ascii) folded = Fold(std::string(Name));
  const std::string_view want = ascii ? Name : std::string_view(folded);
  const size_t n = want.size();
  const Sub& k = FKeys[Key];
  // Most names asked for are missing: no value of this length and first letter, no search.
  char first = n ? want[0] : 0;
  if (ascii && first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  if (!(k.Shapes & ShapeBit(n, first))) return false;
  // Values are mostly read in the order they were written: the search starts
  // after the last one found (names are unique, so the order finds the same one).
  const size_t count = k.Last - k.First;
  size_t at = FLastKey == Key && FLastAt + 1 < count ? FLastAt + 1 : 0;
  for (size_t step = 0; step < count; ++step, at = at + 1 < count ? at + 1 : 0) {
    const Val& v = FValues[k.First + at];
    if (v.FoldSize != n) continue;
    const char* have = FBytes.data() + v.Fold;
    bool same;
    if (ascii) {
      size_t j = 0;
      for (; j < n; ++j) {
        char c = want[j];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != have[j]) break;
      }
      same = j == n;
    } else {
      same = std::memcmp(have, want.data(), n) == 0;
    }
    if (!same) continue;
    FLastKey = Key;
    FLastAt = at;
    Type = v.Type;
    Data = reinterpret_cast<const BYTE*>(FBytes.data() + v.Data);
    Size = v.DataSize;
    return true;
  }
  return false;
}

void RegSubKeyValues::Clear() {
  FLastKey = SIZE_MAX;
  FLastAt = 0;
  FKeys.clear();
  FValues.clear();
  FBytes.clear();
}

LONG RegReadSubKeyValues(HKEY Key, RegSubKeyValues& Out) {
  Out.Clear();
  return Run(kRead, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc != ERROR_SUCCESS) return rc;
    if (HasMountsBelow(l)) return static_cast<LONG>(ERROR_NOT_SUPPORTED);
    sqlite3* db = StoreDb(l.Store);
    if (!db) return static_cast<LONG>(ERROR_KEY_DELETED);
    ChildValueCursor c(db, l.Id);
    while (c.Next()) {
      if (c.NewKey) {
        std::string name(c.KeyName ? c.KeyName : "", c.KeyNameSize);
        std::string fold = Fold(name);
        Out.FKeys.push_back({std::move(name), std::move(fold), Out.FValues.size(), Out.FValues.size()});
      }
      if (!c.HasValue) continue;
      RegSubKeyValues::Val v;
      v.Fold = Out.FBytes.size();
      AppendFold(Out.FBytes, c.Name, c.NameSize);
      v.FoldSize = Out.FBytes.size() - v.Fold;
      v.Data = Out.FBytes.size();
      Out.FBytes.append(reinterpret_cast<const char*>(c.Data), c.DataSize);
      v.DataSize = c.DataSize;
      v.Type = c.Type;
      Out.FValues.push_back(v);
      RegSubKeyValues::Sub& k = Out.FKeys.back();
      k.Last = Out.FValues.size();
      k.Shapes |= ShapeBit(v.FoldSize, v.FoldSize ? Out.FBytes[v.Fold] : 0);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegOpenKeyEx(HKEY Key, const char* SubKey, DWORD, DWORD Desired, HKEY* Result) {
  if (!Result) return ERROR_INVALID_PARAMETER;
  *Result = 0;
  bool rootMissing = false;
  auto open = [&](bool MakeRoot) {
    return Run(MakeRoot ? kWrite : kRead, [&] {
      Loc l;
      LONG rc = BaseOf(Key, MakeRoot, l, nullptr);
      if (rc == ERROR_FILE_NOT_FOUND) rootMissing = true;
      if (rc != ERROR_SUCCESS) return rc;
      if (!Walk(l, SplitPath(SubKey), true, false, nullptr)) return ERROR_FILE_NOT_FOUND;
      *Result = NewHandle(l, Desired);
      return ERROR_SUCCESS;
    });
  };
  LONG rc = open(false);
  // HKEY_CURRENT_USER's and HKEY_CLASSES_ROOT's own keys are made on first use.
  if (rootMissing) rc = open(true);
  return rc;
}

LONG RegCreateKeyEx(HKEY Key, const char* SubKey, DWORD, char*, DWORD, DWORD Desired, void*, HKEY* Result,
                    DWORD* Disposition) {
  if (!Result) return ERROR_INVALID_PARAMETER;
  *Result = 0;
  std::vector<std::string> names = SplitPath(SubKey);
  // An existing key is opened without taking the write lock.
  LONG rc = Run(kFreshRead, [&] {
    Loc l;
    LONG rc = BaseOf(Key, false, l, nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) return kMustWrite;  // HKEY_CURRENT_USER's own key not made yet
    if (rc != ERROR_SUCCESS) return rc;
    if (!Walk(l, names, true, false, nullptr)) return kMustWrite;
    if (Refused(l, true)) return ERROR_ACCESS_DENIED;
    *Result = NewHandle(l, Desired);
    if (Disposition) *Disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
  if (rc != kMustWrite) return rc;
  return Run(kWrite, [&] {
    Loc l;
    DWORD access = 0;
    bool created = false;
    LONG rc = BaseOf(Key, true, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    Loc probe = l;
    bool exists = Walk(probe, names, true, false, nullptr);
    if (!exists && !(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // Keys nest at most 512 levels, as on Windows.
    if (!exists && DepthOf(l) + names.size() > kMaxDepth) return ERROR_BADKEY;
    Walk(l, names, true, true, &created);
    if (Refused(l, true)) return ERROR_ACCESS_DENIED;
    *Result = NewHandle(l, Desired);
    if (Disposition) *Disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY Key) {
  if (IsPredefined(Key)) return ERROR_SUCCESS;
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  return s.Handles.erase(Key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY Key) {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  // Outside a batch every change is committed when its call returns.
  LONG rc = EndOpenTransaction();
  if (rc != ERROR_SUCCESS && s.BatchError == ERROR_SUCCESS) s.BatchError = rc;
  if (!IsPredefined(Key) && s.Handles.find(Key) == s.Handles.end()) return ERROR_INVALID_HANDLE;
  return rc;
}

void RegBeginBatch() {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  ++s.BatchDepth;
}

LONG RegEndBatch() {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  if (s.BatchDepth == 0) return ERROR_INVALID_PARAMETER;
  if (--s.BatchDepth > 0) return ERROR_SUCCESS;
  LONG rc = s.BatchOpen ? EndOpenTransaction() : ERROR_SUCCESS;
  if (s.BatchError != ERROR_SUCCESS) rc = s.BatchError;
  s.BatchError = ERROR_SUCCESS;
  return rc;
}

void RegBeginSnapshot() {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  ++s.SnapshotDepth;
}

void RegEndSnapshot() {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  if (s.SnapshotDepth == 0) return;
  if (--s.SnapshotDepth == 0 && s.SnapshotOpen) EndOpenTransaction();
}

std::string RegCurrentUserName() { return UserKeyName(); }

LONG RegQueryValueEx(HKEY Key, const char* ValueName, DWORD*, DWORD* Type, BYTE* Data, DWORD* DataSize) {
  if (Data && !DataSize) return ERROR_INVALID_PARAMETER;
  return Run(kRead, [&] {
    std::string name = ValueName ? ValueName : "";
    // A key's values are read together once and kept by its handle while
    // nothing is committed: a loader reads most of them, one by one.
    if (!IsPredefined(Key)) {
      Handle* h = nullptr;
      LONG rc = LiveHandle(Key, h);
      if (rc != ERROR_SUCCESS) return rc;
      if (h->L.Store == kMain) {
        const ValueRow* known = KnownValue(*h, MainDb(), h->L.Id, name);
        if (!known) return ERROR_FILE_NOT_FOUND;
        if (Type) *Type = known->Type;
        return CopyOut(ReadableData(known->Type, known->Data), Data, DataSize);
      }
    }
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc != ERROR_SUCCESS) return rc;
    ValueRow v;
    if (!GetValue(StoreDb(l.Store), l.Id, name, v)) return ERROR_FILE_NOT_FOUND;
    if (Type) *Type = v.Type;
    return CopyOut(ReadableData(v.Type, std::move(v.Data)), Data, DataSize);
  });
}

LONG RegSetValueEx(HKEY Key, const char* ValueName, DWORD, DWORD Type, const BYTE* Data, DWORD DataSize) {
  if (!Data && DataSize) return ERROR_INVALID_PARAMETER;
  std::string name = ValueName ? ValueName : "";
  auto allowed = [&](const Loc& l, DWORD access) {
    return l.Store == kMain && (access & KEY_SET_VALUE) && !Refused(l, false);
  };
  // The value it already holds: nothing to write.
  LONG rc = Run(kFreshRead, [&] {
    Loc l;
    DWORD access = 0;
    LONG rc = Locate(Key, nullptr, false, l, &access);
    if (rc == ERROR_FILE_NOT_FOUND) return kMustWrite;
    if (rc != ERROR_SUCCESS) return rc;
    if (!allowed(l, access)) return ERROR_ACCESS_DENIED;
    ValueRow read;
    const ValueRow* v = nullptr;
    if (Handle* h = FindHandle(Key))
      v = KnownValue(*h, MainDb(), l.Id, name);
    else if (GetValue(MainDb(), l.Id, name, read))
      v = &read;
    if (v && v->Type == Type && v->Data.size() == DataSize &&
        (DataSize == 0 || std::memcmp(v->Data.data(), Data, DataSize) == 0))
      return ERROR_SUCCESS;
    return kMustWrite;
  });
  if (rc != kMustWrite) return rc;
  return Run(kWrite, [&] {
    Loc l;
    DWORD access = 0;
    LONG rc = Locate(Key, nullptr, true, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (!allowed(l, access)) return ERROR_ACCESS_DENIED;
    try {
      SetValue(MainDb(), l.Id, name, Type, Data, DataSize);
    } catch (const RegFailure& f) {
      // The key went between the look and the write.
      if ((f.Sqlite & 0xFF) == SQLITE_CONSTRAINT) return ERROR_KEY_DELETED;
      throw;
    }
    if (Handle* h = FindHandle(Key)) KnowWrittenValue(*h, MainDb(), l.Id, name, Type, Data, DataSize);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY Key, const char* ValueName) {
  std::string name = ValueName ? ValueName : "";
  LONG rc = Run(kFreshRead, [&] {
    Loc l;
    DWORD access = 0;
    LONG rc = Locate(Key, nullptr, false, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (l.Store != kMain || !(access & KEY_SET_VALUE) || Refused(l, false)) return ERROR_ACCESS_DENIED;
    ValueRow v;
    return GetValue(MainDb(), l.Id, name, v) ? kMustWrite : ERROR_FILE_NOT_FOUND;
  });
  if (rc != kMustWrite) return rc;
  return Run(kWrite, [&] {
    Loc l;
    DWORD access = 0;
    LONG rc = Locate(Key, nullptr, true, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (l.Store != kMain || !(access & KEY_SET_VALUE) || Refused(l, false)) return ERROR_ACCESS_DENIED;
    return DeleteValue(MainDb(), l.Id, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKey(HKEY Key, const char* SubKey) {
  if (!SubKey) return ERROR_INVALID_PARAMETER;
  if (IsPredefined(Key) && SplitPath(SubKey).empty()) return ERROR_ACCESS_DENIED;
  // A key that is not there is answered without the write lock.
  LONG rc = Run(kFreshRead, [&] {
    Loc l;
    LONG rc = Locate(Key, SubKey, false, l);
    return rc == ERROR_SUCCESS ? kMustWrite : rc;
  });
  if (rc != kMustWrite) return rc;
  return Run(kWrite, [&] {
    Loc l;
    LONG rc = Locate(Key, SubKey, false, l);
    if (rc != ERROR_SUCCESS) return rc;
    // Roots stay; hives are read-only (their own root included).
    if (l.Store != kMain || l.Id == kRootId || l.Id == kUsersId || Refused(l, false)) return ERROR_ACCESS_DENIED;
    ++St().OwnDeletes;
    DeleteKey(MainDb(), l.Id);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD*, char* Class, DWORD* ClassSize,
                  void*) {
  return Run(kRead, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS;  // a root's key not made yet
    if (rc != ERROR_SUCCESS) return rc;
    std::string name;
    Handle* h = FindHandle(Key);
    std::int64_t id = 0;
    if (HasMountsBelow(l)) {
      std::vector<std::string> names = SubKeyNames(l);
      if (Index >= names.size()) return ERROR_NO_MORE_ITEMS;
      name = names[Index];
    } else {
      // The next index goes on from the key the last call gave.
      std::int64_t after = h && h->KeyIndex != ~DWORD(0) && Index == h->KeyIndex + 1 ? h->KeyId : 0;
      KeyRow k;
      if (!ChildAt(StoreDb(l.Store), l.Id, after, Index, k)) return ERROR_NO_MORE_ITEMS;
      name = std::move(k.Name);
      id = k.Id;
    }
    if (Class && ClassSize && *ClassSize) Class[0] = 0;
    if (ClassSize) *ClassSize = 0;
    rc = CopyName(name, Name, NameSize);
    if (rc == ERROR_SUCCESS && h && id) {
      h->KeyIndex = Index;
      h->KeyId = id;
    }
    return rc;
  });
}

LONG RegEnumValue(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD*, DWORD* Type, BYTE* Data,
                  DWORD* DataSize) {
  if (Data && !DataSize) return ERROR_INVALID_PARAMETER;
  return Run(kRead, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS;
    if (rc != ERROR_SUCCESS) return rc;
    sqlite3* db = StoreDb(l.Store);
    Handle* h = FindHandle(Key);
    ValueRow one;
    const ValueRow* v = nullptr;
    if (h) {
      // An open key's values are read at its first index and served from there
      // while nothing changed: walking them all is one look-up.
      std::int64_t version = l.Store == kMain ? DataVersion(db) : 0;
      if (Index == 0 || h->ValuesVersion != version || h->ValuesWrites != St().OwnWrites) {
        h->Values = Values(db, l.Id);
        h->ValuesVersion = version;
        h->ValuesWrites = St().OwnWrites;
      }
      if (Index >= h->Values.size()) {
        h->Values = {};  // walked to the end: the copy is not kept
        h->ValuesVersion = -1;
        return ERROR_NO_MORE_ITEMS;
      }
      v = &h->Values[Index];
    } else {
      if (!ValueAt(db, l.Id, 0, Index, one, nullptr)) return ERROR_NO_MORE_ITEMS;
      v = &one;
    }
    rc = CopyName(v->Name, ValueName, ValueNameSize);
    if (rc != ERROR_SUCCESS) return rc;
    if (Type) *Type = v->Type;
    return CopyOut(ReadableData(v->Type, v->Data), Data, DataSize);
  });
}

LONG RegQueryInfoKey(HKEY Key, char* Class, DWORD* ClassSize, DWORD*, DWORD* SubKeys, DWORD* MaxSubKeyLen,
                     DWORD* MaxClassLen, DWORD* ValuesOut, DWORD* MaxValueNameLen, DWORD* MaxValueLen,
                     DWORD* SecurityDescriptor, void*) {
  return Run(kRead, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    KeyCounts c;
    if (rc == ERROR_SUCCESS) {
      c = CountsOf(StoreDb(l.Store), l.Id);
      if (HasMountsBelow(l)) {
        std::vector<std::string> names = SubKeyNames(l);
        c.SubKeys = static_cast<DWORD>(names.size());
        for (const std::string& n : names) c.MaxSubKeyLen = std::max(c.MaxSubKeyLen, static_cast<DWORD>(n.size()));
      }
    } else if (rc != ERROR_FILE_NOT_FOUND) {
      return rc;
    }
    if (Class && ClassSize && *ClassSize) Class[0] = 0;
    if (ClassSize) *ClassSize = 0;
    if (SubKeys) *SubKeys = c.SubKeys;
    if (MaxSubKeyLen) *MaxSubKeyLen = c.MaxSubKeyLen;
    if (MaxClassLen) *MaxClassLen = 0;
    if (ValuesOut) *ValuesOut = c.Values;
    if (MaxValueNameLen) *MaxValueNameLen = c.MaxValueNameLen;
    if (MaxValueLen) *MaxValueLen = c.MaxValueLen;
    if (SecurityDescriptor) *SecurityDescriptor = 0;
    return ERROR_SUCCESS;
  });
}

LONG RegSaveKey(HKEY Key, const char* FileName, void*) {
  if (!FileName || !*FileName) return ERROR_INVALID_PARAMETER;
  // The subtree as one snapshot: no other process's change comes halfway.
  RegBeginSnapshot();
  LONG result = Run(kRead, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc != ERROR_SUCCESS) return rc;
    std::string name = l.Path.substr(l.Path.rfind('\\') + 1);
    Tree t = ReadTree(StoreDb(l.Store), l.Id, name);
    std::string target = ArgToLinux(FileName);
    if (target.empty()) return ERROR_PATH_NOT_FOUND;
    if (IsLiveDatabase(target)) return ERROR_ACCESS_DENIED;
    return WriteHiveFile(t, target);
  });
  RegEndSnapshot();
  return result;
}

LONG RegLoadKey(HKEY Key, const char* SubKey, const char* FileName) {
  if (Key != HKEY_LOCAL_MACHINE && Key != HKEY_USERS) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names = SplitPath(SubKey);
  if (names.size() != 1 || !FileName || !*FileName) return ERROR_INVALID_PARAMETER;
  std::int64_t under = Key == HKEY_LOCAL_MACHINE ? kRootId : kUsersId;
  return Run(kRead, [&] {
    if (FindMount(under, names[0]) || FindChild(MainDb(), under, names[0], nullptr)) return ERROR_ALREADY_EXISTS;
    std::string source = ArgToLinux(FileName);
    if (source.empty()) return ERROR_FILE_NOT_FOUND;
    if (IsLiveDatabase(source)) return ERROR_ACCESS_DENIED;
    std::string temp = TempFolder();
    if (temp.empty()) return ERROR_PATH_NOT_FOUND;
    sqlite3* db = nullptr;
    std::string copy;
    LONG rc = OpenHiveCopy(source, temp, &db, &copy);
    if (rc != ERROR_SUCCESS) return rc;
    State& s = St();
    s.Mounts.push_back({s.NextSerial++, under, names[0], db, copy});
    if (!s.ExitHook) {
      s.ExitHook = true;
      std::atexit(AtExit);
    }
    return ERROR_SUCCESS;
  });
}

LONG RegUnLoadKey(HKEY Key, const char* SubKey) {
  if (Key != HKEY_LOCAL_MACHINE && Key != HKEY_USERS) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names = SplitPath(SubKey);
  if (names.size() != 1) return ERROR_INVALID_PARAMETER;
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  const Mount* m = FindMount(Key == HKEY_LOCAL_MACHINE ? kRootId : kUsersId, names[0]);
  if (!m) return ERROR_FILE_NOT_FOUND;
  // Handles still open into the hive now answer ERROR_KEY_DELETED.
  auto it = s.Mounts.begin() + (m - s.Mounts.data());
  CloseDb(it->Db);
  ++s.OwnDeletes;
  unlink(it->CopyPath.c_str());
  s.Mounts.erase(it);
  return ERROR_SUCCESS;
}

std::string RegKeyPath(HKEY Key) {
  if (IsPredefined(Key)) return RootName(Key);
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  auto it = s.Handles.find(Key);
  return it == s.Handles.end() ? std::string() : it->second.L.Path;
}

void RegRefuseForTest(const std::string& PathPrefix, bool RefuseCreate, bool RefuseWrite) {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  s.RefusePrefix = PathPrefix;
  s.RefuseCreate = !PathPrefix.empty() && RefuseCreate;
  s.RefuseWrite = !PathPrefix.empty() && RefuseWrite;
}

void RegResetForTest() {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  s.Handles.clear();
  UnmountAll();
  CloseMainDb();
}
