// The registry API over the shared database. Nothing read from it is kept between
// calls: another process may change it at any time, so every call looks again, in
// a transaction of its own. Hives loaded by this process are mounted in memory only.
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
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "private/RegistryStore.h"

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

void CloseMainDb() {
  State& s = St();
  if (s.Db) sqlite3_close_v2(s.Db);
  s.Db = nullptr;
}

void UnmountAll() {
  State& s = St();
  for (Mount& m : s.Mounts) {
    sqlite3_close_v2(m.Db);
    unlink(m.CopyPath.c_str());
  }
  s.Mounts.clear();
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
  Exec(Db, "PRAGMA foreign_keys=ON");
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
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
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
        sqlite3_close_v2(db);
        throw;
      }
    } catch (...) {
      sqlite3_close_v2(db);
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
    std::int64_t id = FindChild(db, L.Id, name, &stored);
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
      auto it = St().Handles.find(Key);
      if (it == St().Handles.end()) return ERROR_INVALID_HANDLE;
      L = it->second.L;
      if (Access) *Access = it->second.Access;
      sqlite3* db = StoreDb(L.Store);
      if (!db || !KeyAlive(db, L.Id)) return ERROR_KEY_DELETED;
      return ERROR_SUCCESS;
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

// Runs Fn under the lock and in one transaction of the live registry (BEGIN
// IMMEDIATE when it may write); anything but ERROR_SUCCESS rolls it back.
template <class F>
LONG Run(bool Write, F Fn) {
  State& s = St();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex);
  try {
    Transaction t(MainDb(), Write);
    LONG rc = Fn();
    if (rc == ERROR_SUCCESS) t.Commit();
    return rc;
  } catch (const RegFailure& f) {
    return f.Code;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_REGISTRY_IO_FAILED;
  }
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
  s.Handles[h] = {L, Access};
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

}  // namespace

LONG RegOpenKeyEx(HKEY Key, const char* SubKey, DWORD, DWORD Desired, HKEY* Result) {
  if (!Result) return ERROR_INVALID_PARAMETER;
  *Result = 0;
  bool rootMissing = false;
  auto open = [&](bool MakeRoot) {
    return Run(MakeRoot, [&] {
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
  return Run(true, [&] {
    Loc l;
    DWORD access = 0;
    bool created = false;
    LONG rc = BaseOf(Key, true, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<std::string> names = SplitPath(SubKey);
    Loc probe = l;
    bool exists = Walk(probe, names, true, false, nullptr);
    if (!exists && !(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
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
  // Every change is committed when its call returns.
  return Run(false, [&] {
    Loc l;
    return BaseOf(Key, false, l, nullptr) == ERROR_INVALID_HANDLE ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
  });
}

LONG RegQueryValueEx(HKEY Key, const char* ValueName, DWORD*, DWORD* Type, BYTE* Data, DWORD* DataSize) {
  if (Data && !DataSize) return ERROR_INVALID_PARAMETER;
  return Run(false, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc != ERROR_SUCCESS) return rc;
    ValueRow v;
    if (!GetValue(StoreDb(l.Store), l.Id, ValueName ? ValueName : "", v)) return ERROR_FILE_NOT_FOUND;
    if (Type) *Type = v.Type;
    return CopyOut(ReadableData(v.Type, std::move(v.Data)), Data, DataSize);
  });
}

LONG RegSetValueEx(HKEY Key, const char* ValueName, DWORD, DWORD Type, const BYTE* Data, DWORD DataSize) {
  if (!Data && DataSize) return ERROR_INVALID_PARAMETER;
  return Run(true, [&] {
    Loc l;
    DWORD access = 0;
    LONG rc = Locate(Key, nullptr, true, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (l.Store != kMain || !(access & KEY_SET_VALUE) || Refused(l, false)) return ERROR_ACCESS_DENIED;
    SetValue(MainDb(), l.Id, ValueName ? ValueName : "", Type, Data, DataSize);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY Key, const char* ValueName) {
  return Run(true, [&] {
    Loc l;
    DWORD access = 0;
    LONG rc = Locate(Key, nullptr, true, l, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (l.Store != kMain || !(access & KEY_SET_VALUE) || Refused(l, false)) return ERROR_ACCESS_DENIED;
    return DeleteValue(MainDb(), l.Id, ValueName ? ValueName : "") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKey(HKEY Key, const char* SubKey) {
  if (!SubKey) return ERROR_INVALID_PARAMETER;
  if (IsPredefined(Key) && SplitPath(SubKey).empty()) return ERROR_ACCESS_DENIED;
  return Run(true, [&] {
    Loc l;
    LONG rc = Locate(Key, SubKey, false, l);
    if (rc != ERROR_SUCCESS) return rc;
    // Roots stay; hives are read-only (their own root included).
    if (l.Store != kMain || l.Id == kRootId || l.Id == kUsersId || Refused(l, false)) return ERROR_ACCESS_DENIED;
    DeleteKey(MainDb(), l.Id);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD*, char* Class, DWORD* ClassSize,
                  void*) {
  return Run(false, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS;  // a root's key not made yet
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<std::string> names = SubKeyNames(l);
    if (Index >= names.size()) return ERROR_NO_MORE_ITEMS;
    if (Class && ClassSize && *ClassSize) Class[0] = 0;
    if (ClassSize) *ClassSize = 0;
    return CopyName(names[Index], Name, NameSize);
  });
}

LONG RegEnumValue(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD*, DWORD* Type, BYTE* Data,
                  DWORD* DataSize) {
  if (Data && !DataSize) return ERROR_INVALID_PARAMETER;
  return Run(false, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS;
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<ValueRow> values = Values(StoreDb(l.Store), l.Id);
    if (Index >= values.size()) return ERROR_NO_MORE_ITEMS;
    ValueRow& v = values[Index];
    rc = CopyName(v.Name, ValueName, ValueNameSize);
    if (rc != ERROR_SUCCESS) return rc;
    if (Type) *Type = v.Type;
    return CopyOut(ReadableData(v.Type, std::move(v.Data)), Data, DataSize);
  });
}

LONG RegQueryInfoKey(HKEY Key, char* Class, DWORD* ClassSize, DWORD*, DWORD* SubKeys, DWORD* MaxSubKeyLen,
                     DWORD* MaxClassLen, DWORD* ValuesOut, DWORD* MaxValueNameLen, DWORD* MaxValueLen,
                     DWORD* SecurityDescriptor, void*) {
  return Run(false, [&] {
    Loc l;
    LONG rc = Locate(Key, nullptr, false, l);
    std::vector<std::string> names;
    std::vector<ValueRow> values;
    if (rc == ERROR_SUCCESS) {
      names = SubKeyNames(l);
      values = Values(StoreDb(l.Store), l.Id);
    } else if (rc != ERROR_FILE_NOT_FOUND) {
      return rc;
    }
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const std::string& n : names) maxKey = std::max(maxKey, static_cast<DWORD>(n.size()));
    for (ValueRow& v : values) {
      maxName = std::max(maxName, static_cast<DWORD>(v.Name.size()));
      maxData = std::max(maxData, static_cast<DWORD>(ReadableData(v.Type, std::move(v.Data)).size()));
    }
    if (Class && ClassSize && *ClassSize) Class[0] = 0;
    if (ClassSize) *ClassSize = 0;
    if (SubKeys) *SubKeys = static_cast<DWORD>(names.size());
    if (MaxSubKeyLen) *MaxSubKeyLen = maxKey;
    if (MaxClassLen) *MaxClassLen = 0;
    if (ValuesOut) *ValuesOut = static_cast<DWORD>(values.size());
    if (MaxValueNameLen) *MaxValueNameLen = maxName;
    if (MaxValueLen) *MaxValueLen = maxData;
    if (SecurityDescriptor) *SecurityDescriptor = 0;
    return ERROR_SUCCESS;
  });
}

LONG RegSaveKey(HKEY Key, const char* FileName, void*) {
  if (!FileName || !*FileName) return ERROR_INVALID_PARAMETER;
  return Run(false, [&] {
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
}

LONG RegLoadKey(HKEY Key, const char* SubKey, const char* FileName) {
  if (Key != HKEY_LOCAL_MACHINE && Key != HKEY_USERS) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names = SplitPath(SubKey);
  if (names.size() != 1 || !FileName || !*FileName) return ERROR_INVALID_PARAMETER;
  std::int64_t under = Key == HKEY_LOCAL_MACHINE ? kRootId : kUsersId;
  return Run(false, [&] {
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
  sqlite3_close_v2(it->Db);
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
