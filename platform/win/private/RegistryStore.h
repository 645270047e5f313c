// Inside platform/win: the registry's SQLite storage (the live registry and hive
// files share one schema). Never included by the system.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../WinTypes.h"

namespace regpriv {

// A failure on the way, carried up to the API as its Windows code.
struct RegFailure {
  LONG Code;
  int Sqlite = SQLITE_OK;  // the SQLite result behind it, when there is one
};
[[noreturn]] void Fail(LONG Code);
[[noreturn]] void FailSqlite(int Rc);
LONG CodeFromSqlite(int Rc);

// Names compare by their Unicode upper-case form.
std::string Fold(const std::string& Name);
bool StartsWithNoCase(const std::string& Text, const std::string& Prefix);

// A statement of fixed SQL text, prepared once per connection and kept for the
// next use (Sql must be a literal: its address is the key). A statement still in
// use when the same text is asked for again gets a fresh one of its own.
class Statement {
public:
  Statement(sqlite3* Db, const char* Sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& Bind(int Index, std::int64_t Value);
  Statement& Bind(int Index, const std::string& Text);
  Statement& BindBlob(int Index, const BYTE* Data, size_t Size);
  Statement& BindNull(int Index);
  bool Step();  // true while there is a row
  std::int64_t Int(int Col) const;
  std::string Text(int Col) const;
  std::vector<BYTE> Blob(int Col) const;
  // The column's bytes where SQLite holds them, until the next step.
  const char* Bytes(int Col, size_t* Size) const;
  bool IsNull(int Col) const;

private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  bool* FInUse = nullptr;  // the cache's flag; null for a statement of its own
};

// Closes a connection with the statements kept for it.
int CloseDb(sqlite3* Db);

// Fixed SQL text without parameters (pragmas, schema, transaction control).
void Exec(sqlite3* Db, const char* Sql);

// Keys nest at most this many levels below their root.
constexpr size_t kMaxDepth = 512;

// BEGIN IMMEDIATE for a transaction that may write, a deferred BEGIN otherwise;
// rolled back unless committed.
class Transaction {
public:
  Transaction(sqlite3* Db, bool Write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

private:
  sqlite3* FDb;
  bool FOpen = false;
};

// Row ids: 1 is the root of a hive, HKEY_LOCAL_MACHINE in the live registry.
constexpr std::int64_t kRootId = 1;
constexpr std::int64_t kUsersId = 2;

struct KeyRow {
  std::int64_t Id;
  std::string Name;
};
struct ValueRow {
  std::string Name;
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
};

// The schema; RootName names row 1, and the live registry gets HKEY_USERS as row 2.
void CreateSchema(sqlite3* Db, const std::string& RootName, bool Live);
bool HasSchema(sqlite3* Db);

bool KeyAlive(sqlite3* Db, std::int64_t Id);
// Levels of Id below the root of its store.
size_t KeyDepth(sqlite3* Db, std::int64_t Id);
std::int64_t FindChild(sqlite3* Db, std::int64_t Parent, const std::string& Name, std::string* StoredName);
std::int64_t AddChild(sqlite3* Db, std::int64_t Parent, const std::string& Name);
std::vector<KeyRow> Children(sqlite3* Db, std::int64_t Parent);  // creation order
// The Index-th child (creation order) or the first after the child AfterId when
// AfterId is not 0: enumeration by index stays linear.
bool ChildAt(sqlite3* Db, std::int64_t Parent, std::int64_t AfterId, std::int64_t Index, KeyRow& Out);
struct KeyCounts {
  DWORD SubKeys = 0, MaxSubKeyLen = 0, Values = 0, MaxValueNameLen = 0, MaxValueLen = 0;
};
KeyCounts CountsOf(sqlite3* Db, std::int64_t Key);
bool GetValue(sqlite3* Db, std::int64_t Key, const std::string& Name, ValueRow& Out);
// As ChildAt, for values; *Id is the row's id.
bool ValueAt(sqlite3* Db, std::int64_t Key, std::int64_t AfterId, std::int64_t Index, ValueRow& Out,
             std::int64_t* Id);
std::vector<ValueRow> Values(sqlite3* Db, std::int64_t Key);  // creation order
void SetValue(sqlite3* Db, std::int64_t Key, const std::string& Name, DWORD Type, const BYTE* Data, size_t Size);
bool DeleteValue(sqlite3* Db, std::int64_t Key, const std::string& Name);
void DeleteKey(sqlite3* Db, std::int64_t Id);  // with everything below it, deepest first

// A string value as a reader gets it: always ending with #0.
std::vector<BYTE> ReadableData(DWORD Type, std::vector<BYTE> Data);

// A subtree in memory, for saving hives: its keys in breadth-first order, each
// after its parent and with its siblings in creation order; the root first.
struct TreeNode {
  size_t Parent;  // index of the parent node (0 for the root itself)
  std::string Name;
  std::vector<ValueRow> Values;
};
using Tree = std::vector<TreeNode>;
Tree ReadTree(sqlite3* Db, std::int64_t Id, const std::string& Name);

// A key's values in creation order, a step at a time, with the data as a reader
// gets it; the pointers hold until the next step.
class ValueCursor {
public:
  ValueCursor(sqlite3* Db, std::int64_t Key);
  bool Next();
  const char* Name = nullptr;
  size_t NameSize = 0;
  DWORD Type = REG_NONE;
  const BYTE* Data = nullptr;
  size_t DataSize = 0;

private:
  Statement FQ;
  std::vector<BYTE> FCopy;  // a string without its #0, with it
};

// The direct subkeys of Parent in creation order, each with its values in
// creation order, from one statement: a row per value, or one without a value
// for a subkey that has none. Data as ValueCursor gives it.
class ChildValueCursor {
public:
  ChildValueCursor(sqlite3* Db, std::int64_t Parent);
  bool Next();
  std::int64_t KeyId = 0;
  bool NewKey = false;             // the first row of this key
  const char* KeyName = nullptr;   // on its first row only, until the next step
  size_t KeyNameSize = 0;
  bool HasValue = false;
  const char* Name = nullptr;
  size_t NameSize = 0;
  DWORD Type = REG_NONE;
  const BYTE* Data = nullptr;
  size_t DataSize = 0;

private:
  void StepValues();
  void TakeValue();
  Statement FKeys, FValues;
  std::vector<BYTE> FCopy;
  bool FStarted = false;
  bool FValueRow = false;    // FValues is on a row
  std::int64_t FValueKey = 0;  // the key of that row
  bool FStepValues = false;  // that row was handed out
};

// Writes Tree as a hive file: a temporary file beside Target, synced, renamed over it.
LONG WriteHiveFile(const Tree& Root, const std::string& Target);
// Copies Source into TempDir, checks the copy and opens it read-only.
LONG OpenHiveCopy(const std::string& Source, const std::string& TempDir, sqlite3** Db, std::string* CopyPath);

// NFS, SMB/CIFS, FUSE and 9P: no shared memory for WAL, no trusted locks.
bool OnNetworkFileSystem(const std::string& Path);

}  // namespace regpriv
