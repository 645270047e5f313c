// The registry's tables. Keys form a tree by parent id; names are kept as created
// and found through their folded form; ids only grow, so creation order is id order
// and a deleted key's id never comes back (open handles see the deletion).
#include "private/RegistryStore.h"

#include <algorithm>
#include <cstdint>

#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "private/TextCase.h"

namespace regpriv {

// Stores keys and values in two SQLite tables and offers lookup, listing, change and deletion on
// them. Each operation borrows a prepared statement from a cache kept per connection, binds folded
// names and ids, steps it and hands it back when the Statement object goes. Errors travel as
// RegFailure exceptions, so a Transaction left without Commit rolls back. The cursors at the end
// walk rows without copying them, and ReadTree collects a whole subtree in memory. Connections
// must be closed through CloseDb, which also empties their cache.
void Fail(LONG Code) { throw RegFailure{Code}; }

// Keeps SQLite's own code beside the registry code, for callers that must tell causes apart.
void FailSqlite(int Rc) { throw RegFailure{CodeFromSqlite(Rc), Rc}; }

LONG CodeFromSqlite(int Rc) {
  // Extended codes carry the basic one in their low byte: SQLITE_IOERR_READ is 266, or 0x10A, and
  // becomes 0x0A, SQLITE_IOERR.
  switch (Rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_CORRUPT: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOTADB: return ERROR_BADDB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_CANTWRITE;
    default: return ERROR_REGISTRY_IO_FAILED;  // busy past the timeout, I/O errors
  }
}

// The result is stored in the fold columns and compared byte for byte, so a change in folding
// would leave names already stored unreachable.
std::string Fold(const std::string& Name) {
  // Plain ASCII, by far the most common, folds the same without Unicode tables.
  bool ascii = true;
  for (char c : Name)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    std::string out = Name;
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  return textcase::UpperUtf8(Name);
}

bool StartsWithNoCase(const std::string& Text, const std::string& Prefix) {
  std::string t = Fold(Text), p = Fold(Prefix);
  // A text shorter than the prefix does not match: "HK" against "HKEY" compares unequal. An empty
  // prefix matches everything.
  return t.compare(0, p.size(), p) == 0;
}

namespace {

// Stmt stays null until a prepare succeeds. A Statement holds a pointer to InUse, so the object
// must keep its address while the maps grow.
struct Cached {
  sqlite3_stmt* Stmt = nullptr;
  bool InUse = false;
};

// Per connection, by the address of the SQL text. Callers hold the registry's lock.
std::unordered_map<sqlite3*, std::unordered_map<const char*, std::unique_ptr<Cached>>>& Cache() {
  // Never destroyed, so a connection closed during program exit still finds it.
  static auto* cache = new std::unordered_map<sqlite3*, std::unordered_map<const char*, std::unique_ptr<Cached>>>;
  return *cache;
}

}  // namespace

Statement::Statement(sqlite3* Db, const char* Sql) : FDb(Db) {
  // The pointer is the key, not the text, so Sql must be a string that keeps its address and
  // content, such as a literal. A reused buffer would fetch the statement of its former text.
  std::unique_ptr<Cached>& slot = Cache()[Db][Sql];
  if (!slot) slot = std::make_unique<Cached>();
  // If the same SQL is already running further up the call chain, a second statement is prepared
  // below instead of resetting the first in mid-walk.
  if (slot->Stmt && !slot->InUse) {
    FStmt = slot->Stmt;
    FInUse = &slot->InUse;
    *FInUse = true;
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(Db, Sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    FailSqlite(rc);
  }
  FStmt = stmt;
  // Only the first statement for a text enters the cache. An extra one leaves FInUse unset, which
  // tells the destructor to finalize it.
  if (!slot->Stmt) {
    slot->Stmt = stmt;
    FInUse = &slot->InUse;
    *FInUse = true;
  }
}

Statement::~Statement() {
  if (FInUse) {
    sqlite3_reset(FStmt);  // ends its read at once: no snapshot is kept between calls
    // Frees the bound copies of text and blobs, which would otherwise stay with the cached
    // statement.
    sqlite3_clear_bindings(FStmt);
    *FInUse = false;
  } else {
    sqlite3_finalize(FStmt);
  }
}

int CloseDb(sqlite3* Db) {
  if (!Db) return SQLITE_OK;
  auto it = Cache().find(Db);
  if (it != Cache().end()) {
    // Cached statements must go first: sqlite3_close_v2 keeps a connection alive while it still
    // has any. The entry is erased too, because a later connection may get the same address and
    // would then find dead statements.
    for (auto& entry : it->second) sqlite3_finalize(entry.second->Stmt);
    Cache().erase(it);
  }
  return sqlite3_close_v2(Db);
}

Statement& Statement::Bind(int Index, std::int64_t Value) {
  if (sqlite3_bind_int64(FStmt, Index, Value) != SQLITE_OK) Fail(ERROR_REGISTRY_IO_FAILED);
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as Fold(Name) may vanish right
// after the call. Parameters count from 1, result columns from 0.
Statement& Statement::Bind(int Index, const std::string& Text) {
  if (sqlite3_bind_text(FStmt, Index, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(ERROR_REGISTRY_IO_FAILED);
  return *this;
}

// An empty vector's data() may be null, and sqlite3_bind_blob would bind that as NULL, which the
// NOT NULL data column refuses.
Statement& Statement::BindBlob(int Index, const BYTE* Data, size_t Size) {
  // A zero-length blob, not NULL, for empty data.
  int rc = Size == 0 ? sqlite3_bind_zeroblob(FStmt, Index, 0)
                     : sqlite3_bind_blob(FStmt, Index, Data, static_cast<int>(Size), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) FailSqlite(rc);
  return *this;
}

Statement& Statement::BindNull(int Index) {
  if (sqlite3_bind_null(FStmt, Index) != SQLITE_OK) Fail(ERROR_REGISTRY_IO_FAILED);
  return *this;
}

// True means a row is ready to read, false that the statement is done; anything else throws.
bool Statement::Step() {
  int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  FailSqlite(rc);
}

std::int64_t Statement::Int(int Col) const { return sqlite3_column_int64(FStmt, Col); }

std::string Statement::Text(int Col) const {
  // The text is fetched before its size, since fetching may convert the value and change its
  // length. NULL becomes an empty string.
  const unsigned char* p = sqlite3_column_text(FStmt, Col);
  int n = sqlite3_column_bytes(FStmt, Col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::vector<BYTE> Statement::Blob(int Col) const {
  const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(FStmt, Col));
  int n = sqlite3_column_bytes(FStmt, Col);
  return p && n > 0 ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
}

// The pointer belongs to SQLite and holds until this statement is stepped or reset. It is never
// null, even for an empty value.
const char* Statement::Bytes(int Col, size_t* Size) const {
  const void* p = sqlite3_column_blob(FStmt, Col);
  *Size = static_cast<size_t>(sqlite3_column_bytes(FStmt, Col));
  return p ? static_cast<const char*>(p) : "";
}

bool Statement::IsNull(int Col) const { return sqlite3_column_type(FStmt, Col) == SQLITE_NULL; }

void Exec(sqlite3* Db, const char* Sql) {
  int rc = sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailSqlite(rc);
}

Transaction::Transaction(sqlite3* Db, bool Write) : FDb(Db) {
  // IMMEDIATE takes the write lock at the start, so a writer cannot read first and then find that
  // it may not write.
  Statement q(Db, Write ? "BEGIN IMMEDIATE" : "BEGIN");
  q.Step();
  FOpen = true;
}

Transaction::~Transaction() {
  // Calls SQLite directly rather than through Exec, because a destructor running during an
  // exception must not throw another. An error is ignored, as SQLite may already have rolled back
  // by itself.
  if (FOpen) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  Statement q(FDb, "COMMIT");
  // If COMMIT fails this throws with FOpen still true, and the destructor rolls back.
  q.Step();
  FOpen = false;
}

// Can be run again on an existing database: tables, version row and roots are added only where
// absent. AUTOINCREMENT keeps deleted ids from being reused. Roots have a NULL parent, and SQLite
// treats NULLs as distinct in UNIQUE, so several roots can stand side by side.
void CreateSchema(sqlite3* Db, const std::string& RootName, bool Live) {
  Exec(Db,
       "CREATE TABLE IF NOT EXISTS lumorra_registry(version INTEGER NOT NULL);"
       "CREATE TABLE IF NOT EXISTS regkeys("
       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
       " parent INTEGER REFERENCES regkeys(id) ON DELETE CASCADE,"
       " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
       "CREATE TABLE IF NOT EXISTS regvalues("
       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
       " keyid INTEGER NOT NULL REFERENCES regkeys(id) ON DELETE CASCADE,"
       " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
       " UNIQUE(keyid, fold));"
       // Children and values in creation order, straight from an index, so that
       // walking a key's list costs one step per item.
       "CREATE INDEX IF NOT EXISTS regkeys_order ON regkeys(parent, id);"
       "CREATE INDEX IF NOT EXISTS regvalues_order ON regvalues(keyid, id);");
  {
    Statement q(Db, "SELECT count(*) FROM lumorra_registry");
    q.Step();
    if (q.Int(0) == 0) {
      Statement ins(Db, "INSERT INTO lumorra_registry(version) VALUES(?1)");
      ins.Bind(1, std::int64_t(1)).Step();
    }
  }
  auto root = [&](std::int64_t Id, const std::string& Name) {
    // OR IGNORE keeps a root that is already there, along with the name it was first given.
    Statement ins(Db, "INSERT OR IGNORE INTO regkeys(id, parent, name, fold) VALUES(?1, NULL, ?2, ?3)");
    ins.Bind(1, Id).Bind(2, Name).Bind(3, Fold(Name)).Step();
  };
  root(kRootId, RootName);
  if (Live) root(kUsersId, "HKEY_USERS");
}

// The LIMIT 0 queries return no rows; they fail while being prepared if a table or column is
// missing. Beyond that, the version must be 1 and the root must exist without a parent. A read
// error also gives false.
bool HasSchema(sqlite3* Db) {
  try {
    {
      Statement q(Db, "SELECT version FROM lumorra_registry");
      if (!q.Step() || q.Int(0) != 1) return false;
    }
    { Statement q(Db, "SELECT id, parent, name, fold FROM regkeys LIMIT 0"); q.Step(); }
    { Statement q(Db, "SELECT id, keyid, name, fold, type, data FROM regvalues LIMIT 0"); q.Step(); }
    Statement q(Db, "SELECT parent FROM regkeys WHERE id = ?1");
    q.Bind(1, kRootId);
    return q.Step() && q.IsNull(0);
  } catch (const RegFailure&) {
    return false;
  }
}

bool KeyAlive(sqlite3* Db, std::int64_t Id) {
  Statement q(Db, "SELECT 1 FROM regkeys WHERE id = ?1");
  q.Bind(1, Id);
  return q.Step();
}

// Counts the key and its ancestors, less one: 0 for a root, 1 for its child. An unknown id gives
// -1 in SQL and is returned as 0, so it looks like a root here.
size_t KeyDepth(sqlite3* Db, std::int64_t Id) {
  Statement q(Db,
              "WITH RECURSIVE up(id, parent) AS (SELECT id, parent FROM regkeys WHERE id = ?1"
              " UNION ALL SELECT k.id, k.parent FROM regkeys k JOIN up ON k.id = up.parent)"
              " SELECT count(*) - 1 FROM up");
  q.Bind(1, Id);
  q.Step();
  return q.Int(0) < 0 ? 0 : static_cast<size_t>(q.Int(0));
}

// Returns 0 if there is no such child, and then leaves *StoredName alone. UNIQUE(parent, fold)
// means that at most one row matches.
std::int64_t FindChild(sqlite3* Db, std::int64_t Parent, const std::string& Name, std::string* StoredName) {
  Statement q(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 AND fold = ?2");
  q.Bind(1, Parent).Bind(2, Fold(Name));
  if (!q.Step()) return 0;
  if (StoredName) *StoredName = q.Text(1);
  return q.Int(0);
}

// Throws if a child with the same folded name exists, so look with FindChild first where that can
// happen.
std::int64_t AddChild(sqlite3* Db, std::int64_t Parent, const std::string& Name) {
  Statement ins(Db, "INSERT INTO regkeys(parent, name, fold) VALUES(?1, ?2, ?3)");
  ins.Bind(1, Parent).Bind(2, Name).Bind(3, Fold(Name)).Step();
  // Must follow the insert directly, as another insert on this connection would change it.
  return sqlite3_last_insert_rowid(Db);
}

std::vector<KeyRow> Children(sqlite3* Db, std::int64_t Parent) {
  std::vector<KeyRow> out;
  Statement q(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 ORDER BY id");
  q.Bind(1, Parent);
  while (q.Step()) out.push_back({q.Int(0), q.Text(1)});
  return out;
}

// A nonzero AfterId wins and Index is then ignored. With children 4, 9 and 12, AfterId 9 gives 12
// in one index step, even if 9 has since been deleted. Index 2 also gives 12, but OFFSET steps
// over all rows before it and shifts when one goes.
bool ChildAt(sqlite3* Db, std::int64_t Parent, std::int64_t AfterId, std::int64_t Index, KeyRow& Out) {
  if (AfterId) {
    Statement q(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 AND id > ?2 ORDER BY id LIMIT 1");
    q.Bind(1, Parent).Bind(2, AfterId);
    if (!q.Step()) return false;
    Out = {q.Int(0), q.Text(1)};
    return true;
  }
  Statement q(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  q.Bind(1, Parent).Bind(2, Index);
  if (!q.Step()) return false;
  Out = {q.Int(0), q.Text(1)};
  return true;
}

// Types 1, 2 and 7 are REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ. A REG_SZ of "abc" counts 4 bytes
// whether its ending zero is stored (4 + 0) or not (3 + 1).
KeyCounts CountsOf(sqlite3* Db, std::int64_t Key) {
  KeyCounts c;
  {
    // length() of text counts characters; the cast to BLOB makes it count bytes, so "é" counts 2.
    // max() over no rows is NULL, hence ifnull.
    Statement q(Db, "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0) FROM regkeys WHERE parent = ?1");
    q.Bind(1, Key);
    q.Step();
    c.SubKeys = static_cast<DWORD>(q.Int(0));
    c.MaxSubKeyLen = static_cast<DWORD>(q.Int(1));
  }
  // A string's size as a reader gets it, with the #0 it may lack (ReadableData).
  Statement q(Db,
              "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0),"
              " ifnull(max(length(data) + (type IN (1, 2, 7) AND (length(data) = 0 OR substr(data, -1) != x'00'))), 0)"
              " FROM regvalues WHERE keyid = ?1");
  q.Bind(1, Key);
  q.Step();
  c.Values = static_cast<DWORD>(q.Int(0));
  c.MaxValueNameLen = static_cast<DWORD>(q.Int(1));
  c.MaxValueLen = static_cast<DWORD>(q.Int(2));
  return c;
}

// Works as ChildAt does. The id handed back through Id can be passed as AfterId to get the next
// value. Data comes as stored, without the zero that ReadableData adds.
bool ValueAt(sqlite3* Db, std::int64_t Key, std::int64_t AfterId, std::int64_t Index, ValueRow& Out,
             std::int64_t* Id) {
  auto take = [&](Statement& q) {
    Out.Name = q.Text(1);
    Out.Type = static_cast<DWORD>(q.Int(2));
    Out.Data = q.Blob(3);
    if (Id) *Id = q.Int(0);
  };
  if (AfterId) {
    Statement q(Db, "SELECT id, name, type, data FROM regvalues WHERE keyid = ?1 AND id > ?2 ORDER BY id LIMIT 1");
    q.Bind(1, Key).Bind(2, AfterId);
    if (!q.Step()) return false;
    take(q);
    return true;
  }
  Statement q(Db, "SELECT id, name, type, data FROM regvalues WHERE keyid = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  q.Bind(1, Key).Bind(2, Index);
  if (!q.Step()) return false;
  take(q);
  return true;
}

// Out.Name gets the stored spelling, not the one asked for. Out is untouched if nothing is found.
bool GetValue(sqlite3* Db, std::int64_t Key, const std::string& Name, ValueRow& Out) {
  Statement q(Db, "SELECT name, type, data FROM regvalues WHERE keyid = ?1 AND fold = ?2");
  q.Bind(1, Key).Bind(2, Fold(Name));
  if (!q.Step()) return false;
  Out.Name = q.Text(0);
  Out.Type = static_cast<DWORD>(q.Int(1));
  Out.Data = q.Blob(2);
  return true;
}

std::vector<ValueRow> Values(sqlite3* Db, std::int64_t Key) {
  std::vector<ValueRow> out;
  Statement q(Db, "SELECT name, type, data FROM regvalues WHERE keyid = ?1 ORDER BY id");
  q.Bind(1, Key);
  while (q.Step()) out.push_back({q.Text(0), static_cast<DWORD>(q.Int(1)), q.Blob(2)});
  return out;
}

// The conflict updates the row in place. If "a" has id 5 and "b" id 6, setting "A" changes row 5,
// which stays first and is still called "a".
void SetValue(sqlite3* Db, std::int64_t Key, const std::string& Name, DWORD Type, const BYTE* Data, size_t Size) {
  // An existing value keeps its place in the order and the case of its name.
  Statement q(Db,
              "INSERT INTO regvalues(keyid, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
              " ON CONFLICT(keyid, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  q.Bind(1, Key).Bind(2, Name).Bind(3, Fold(Name)).Bind(4, std::int64_t(Type)).BindBlob(5, Data, Size);
  q.Step();
}

bool DeleteValue(sqlite3* Db, std::int64_t Key, const std::string& Name) {
  Statement q(Db, "DELETE FROM regvalues WHERE keyid = ?1 AND fold = ?2");
  q.Bind(1, Key).Bind(2, Fold(Name));
  q.Step();
  return sqlite3_changes(Db) > 0;
}

// With a chain 2, 5, 9 the deletes run 9, 5, 2. Values go through their own cascade, which needs
// foreign_keys switched on for the connection. Each delete is a statement of its own, so only a
// surrounding transaction makes the whole all or nothing.
void DeleteKey(sqlite3* Db, std::int64_t Id) {
  // A child's id is always above its parent's: deleting by falling id takes every
  // key after its children, so the cascade never recurses, however deep the tree.
  std::vector<std::int64_t> ids;
  {
    Statement q(Db,
                "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM regkeys k JOIN sub ON k.parent = sub.id)"
                " SELECT id FROM sub ORDER BY id DESC");
    q.Bind(1, Id);
    while (q.Step()) ids.push_back(q.Int(0));
  }
  for (std::int64_t id : ids) {
    Statement q(Db, "DELETE FROM regkeys WHERE id = ?1");
    q.Bind(1, id);
    q.Step();
  }
}

// A REG_SZ stored as "ab" is returned as three bytes. REG_MULTI_SZ also gets just one zero, and
// only if its last byte is not zero.
std::vector<BYTE> ReadableData(DWORD Type, std::vector<BYTE> Data) {
  if ((Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ) && (Data.empty() || Data.back() != 0))
    Data.push_back(0);
  return Data;
}

// The query stays open as long as the cursor lives, and its read with it.
ValueCursor::ValueCursor(sqlite3* Db, std::int64_t Key)
    : FQ(Db, "SELECT name, type, data FROM regvalues WHERE keyid = ?1 ORDER BY id") {
  FQ.Bind(1, Key);
}

// Name and Data point into the current row or FCopy, so they hold only until the next call.
bool ValueCursor::Next() {
  if (!FQ.Step()) return false;
  Name = FQ.Bytes(0, &NameSize);
  Type = static_cast<DWORD>(FQ.Int(1));
  const char* data = FQ.Bytes(2, &DataSize);
  Data = reinterpret_cast<const BYTE*>(data);
  // SQLite's buffer cannot be extended, so data lacking its ending zero is copied to FCopy first.
  // Other data is passed on uncopied.
  if ((Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ) && (DataSize == 0 || data[DataSize - 1] != 0)) {
    FCopy.assign(Data, Data + DataSize);
    FCopy.push_back(0);
    Data = FCopy.data();
    DataSize = FCopy.size();
  }
  return true;
}

// The subkeys and their values come from two statements walked side by side, so
// that no value's row carries its key's name. The values' statement starts while
// the keys' one is under way: both read in the same snapshot.
ChildValueCursor::ChildValueCursor(sqlite3* Db, std::int64_t Parent)
    : FKeys(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 ORDER BY id"),
      FValues(Db,
              "SELECT v.keyid, v.name, v.type, v.data FROM regkeys k JOIN regvalues v ON v.keyid = k.id"
              " WHERE k.parent = ?1 ORDER BY k.id, v.id") {
  FKeys.Bind(1, Parent);
  FValues.Bind(1, Parent);
}

// Must not be called again once the rows have run out, since stepping a finished statement starts
// it over. TakeValue ensures this by asking for a step only after it has handed out a row.
void ChildValueCursor::StepValues() {
  FValueRow = FValues.Step();
  FValueKey = FValueRow ? FValues.Int(0) : 0;
}

void ChildValueCursor::TakeValue() {
  // A waiting row may belong to a later key. It is then left in place, and the current key is
  // reported without a value.
  HasValue = FValueRow && FValueKey == KeyId;
  Name = nullptr;
  NameSize = 0;
  Type = REG_NONE;
  Data = nullptr;
  DataSize = 0;
  if (!HasValue) return;
  FStepValues = true;  // at the next step: this row's pointers hold until then
  Name = FValues.Bytes(1, &NameSize);
  Type = static_cast<DWORD>(FValues.Int(2));
  const char* data = FValues.Bytes(3, &DataSize);
  Data = reinterpret_cast<const BYTE*>(data);
  if ((Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ) && (DataSize == 0 || data[DataSize - 1] != 0)) {
    FCopy.assign(Data, Data + DataSize);
    FCopy.push_back(0);
    Data = FCopy.data();
    DataSize = FCopy.size();
  }
}

// Both statements are sorted by key id, so the waiting value never belongs to a key already
// passed. With key 3 holding a and b, key 5 empty and key 8 holding c, the calls give 3/a, 3/b, 5
// without a value, 8/c, then false. NewKey is set on each key's first row, and only that row
// carries the key's name.
bool ChildValueCursor::Next() {
  if (FStepValues) {
    FStepValues = false;
    StepValues();
  }
  if (FStarted && FValueRow && FValueKey == KeyId) {
    NewKey = false;
    KeyName = nullptr;
    KeyNameSize = 0;
    TakeValue();
    return true;
  }
  if (!FKeys.Step()) return false;
  if (!FStarted) {
    FStarted = true;
    StepValues();
  }
  NewKey = true;
  KeyId = FKeys.Int(0);
  KeyName = FKeys.Bytes(1, &KeyNameSize);
  TakeValue();
  return true;
}

// Goes level by level, so parents come before children, as InsertTree needs. If A has children B
// and C, and B has D, the entries are A, B, C, D with Parent 0, 0, 0, 1. Many queries are run, so
// only a surrounding transaction makes them all see one state.
Tree ReadTree(sqlite3* Db, std::int64_t Id, const std::string& Name) {
  // Without recursion: no depth of tree can exhaust the stack.
  Tree t;
  std::vector<std::int64_t> ids = {Id};
  t.push_back({0, Name, Values(Db, Id)});
  // t and ids grow together inside the loop, so size() is read anew each time and entries are
  // reached by index: push_back may move them.
  for (size_t i = 0; i < t.size(); ++i)
    for (KeyRow& k : Children(Db, ids[i])) {
      ids.push_back(k.Id);
      t.push_back({i, std::move(k.Name), Values(Db, k.Id)});
    }
  return t;
}

}  // namespace regpriv
