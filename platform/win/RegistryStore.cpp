// The registry's tables. Keys form a tree by parent id; names are kept as created
// and found through their folded form; ids only grow, so creation order is id order
// and a deleted key's id never comes back (open handles see the deletion).
#include "private/RegistryStore.h"

#include <QString>

#include <new>

namespace regpriv {

void Fail(LONG Code) { throw RegFailure{Code}; }

void FailSqlite(int Rc) { throw RegFailure{CodeFromSqlite(Rc), Rc}; }

LONG CodeFromSqlite(int Rc) {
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

std::string Fold(const std::string& Name) {
  return QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())).toUpper().toStdString();
}

bool StartsWithNoCase(const std::string& Text, const std::string& Prefix) {
  std::string t = Fold(Text), p = Fold(Prefix);
  return t.compare(0, p.size(), p) == 0;
}

Statement::Statement(sqlite3* Db, const char* Sql) : FDb(Db) {
  int rc = sqlite3_prepare_v2(Db, Sql, -1, &FStmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FailSqlite(rc);
  }
}

Statement::~Statement() { sqlite3_finalize(FStmt); }

Statement& Statement::Bind(int Index, std::int64_t Value) {
  if (sqlite3_bind_int64(FStmt, Index, Value) != SQLITE_OK) Fail(ERROR_REGISTRY_IO_FAILED);
  return *this;
}

Statement& Statement::Bind(int Index, const std::string& Text) {
  if (sqlite3_bind_text(FStmt, Index, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(ERROR_REGISTRY_IO_FAILED);
  return *this;
}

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

bool Statement::Step() {
  int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  FailSqlite(rc);
}

std::int64_t Statement::Int(int Col) const { return sqlite3_column_int64(FStmt, Col); }

std::string Statement::Text(int Col) const {
  const unsigned char* p = sqlite3_column_text(FStmt, Col);
  int n = sqlite3_column_bytes(FStmt, Col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::vector<BYTE> Statement::Blob(int Col) const {
  const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(FStmt, Col));
  int n = sqlite3_column_bytes(FStmt, Col);
  return p && n > 0 ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
}

bool Statement::IsNull(int Col) const { return sqlite3_column_type(FStmt, Col) == SQLITE_NULL; }

void Exec(sqlite3* Db, const char* Sql) {
  int rc = sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) FailSqlite(rc);
}

Transaction::Transaction(sqlite3* Db, bool Write) : FDb(Db) {
  Exec(Db, Write ? "BEGIN IMMEDIATE" : "BEGIN");
  FOpen = true;
}

Transaction::~Transaction() {
  if (FOpen) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  Exec(FDb, "COMMIT");
  FOpen = false;
}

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
       " UNIQUE(keyid, fold));");
  {
    Statement q(Db, "SELECT count(*) FROM lumorra_registry");
    q.Step();
    if (q.Int(0) == 0) {
      Statement ins(Db, "INSERT INTO lumorra_registry(version) VALUES(?1)");
      ins.Bind(1, std::int64_t(1)).Step();
    }
  }
  auto root = [&](std::int64_t Id, const std::string& Name) {
    Statement ins(Db, "INSERT OR IGNORE INTO regkeys(id, parent, name, fold) VALUES(?1, NULL, ?2, ?3)");
    ins.Bind(1, Id).Bind(2, Name).Bind(3, Fold(Name)).Step();
  };
  root(kRootId, RootName);
  if (Live) root(kUsersId, "HKEY_USERS");
}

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

std::int64_t FindChild(sqlite3* Db, std::int64_t Parent, const std::string& Name, std::string* StoredName) {
  Statement q(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 AND fold = ?2");
  q.Bind(1, Parent).Bind(2, Fold(Name));
  if (!q.Step()) return 0;
  if (StoredName) *StoredName = q.Text(1);
  return q.Int(0);
}

std::int64_t AddChild(sqlite3* Db, std::int64_t Parent, const std::string& Name) {
  Statement ins(Db, "INSERT INTO regkeys(parent, name, fold) VALUES(?1, ?2, ?3)");
  ins.Bind(1, Parent).Bind(2, Name).Bind(3, Fold(Name)).Step();
  return sqlite3_last_insert_rowid(Db);
}

std::vector<KeyRow> Children(sqlite3* Db, std::int64_t Parent) {
  std::vector<KeyRow> out;
  Statement q(Db, "SELECT id, name FROM regkeys WHERE parent = ?1 ORDER BY id");
  q.Bind(1, Parent);
  while (q.Step()) out.push_back({q.Int(0), q.Text(1)});
  return out;
}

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

void DeleteKey(sqlite3* Db, std::int64_t Id) {
  Statement q(Db, "DELETE FROM regkeys WHERE id = ?1");
  q.Bind(1, Id);
  q.Step();
}

std::vector<BYTE> ReadableData(DWORD Type, std::vector<BYTE> Data) {
  if ((Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ) && (Data.empty() || Data.back() != 0))
    Data.push_back(0);
  return Data;
}

static Tree ReadTreeAt(sqlite3* Db, std::int64_t Id, const std::string& Name, int Depth) {
  // Far deeper than any real tree; a crafted file must not exhaust the stack.
  if (Depth > 1024) Fail(ERROR_REGISTRY_CORRUPT);
  Tree t;
  t.Name = Name;
  t.Values = Values(Db, Id);
  for (const KeyRow& k : Children(Db, Id)) t.Children.push_back(ReadTreeAt(Db, k.Id, k.Name, Depth + 1));
  return t;
}

Tree ReadTree(sqlite3* Db, std::int64_t Id, const std::string& Name) { return ReadTreeAt(Db, Id, Name, 0); }

}  // namespace regpriv
