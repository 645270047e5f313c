// The registry of the stand-in: one SQLite database in the prefix, shared by
// every running process. Windows' signatures and result codes (ERROR_SUCCESS, ...).
// Roots: HKEY_LOCAL_MACHINE; HKEY_USERS (one subkey per user and .Default);
// HKEY_CURRENT_USER = HKEY_USERS\<user>; HKEY_CLASSES_ROOT = HKLM\Software\Classes.
// Key and value names are compared without case and keep the case they were made with.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "WinTypes.h"

LONG RegOpenKeyEx(HKEY Key, const char* SubKey, DWORD Options, DWORD Desired, HKEY* Result);
LONG RegCreateKeyEx(HKEY Key, const char* SubKey, DWORD Reserved, char* Class, DWORD Options, DWORD Desired,
                    void* SecurityAttributes, HKEY* Result, DWORD* Disposition);
LONG RegCloseKey(HKEY Key);
// Commits what the open batch holds so far (the batch goes on) and ends an open
// snapshot; its result is the commit's.
LONG RegFlushKey(HKEY Key);
LONG RegQueryValueEx(HKEY Key, const char* ValueName, DWORD* Reserved, DWORD* Type, BYTE* Data, DWORD* DataSize);
LONG RegSetValueEx(HKEY Key, const char* ValueName, DWORD Reserved, DWORD Type, const BYTE* Data, DWORD DataSize);
LONG RegDeleteValue(HKEY Key, const char* ValueName);
// Deletes the key with everything below it (as Windows 95 does).
// Keys nest at most 512 levels: creating a deeper one fails with ERROR_BADKEY.
LONG RegDeleteKey(HKEY Key, const char* SubKey);
// Subkeys and values in a stable order: the order of their creation.
LONG RegEnumKeyEx(HKEY Key, DWORD Index, char* Name, DWORD* NameSize, DWORD* Reserved, char* Class,
                  DWORD* ClassSize, void* LastWriteTime);
LONG RegEnumValue(HKEY Key, DWORD Index, char* ValueName, DWORD* ValueNameSize, DWORD* Reserved, DWORD* Type,
                  BYTE* Data, DWORD* DataSize);
LONG RegQueryInfoKey(HKEY Key, char* Class, DWORD* ClassSize, DWORD* Reserved, DWORD* SubKeys,
                     DWORD* MaxSubKeyLen, DWORD* MaxClassLen, DWORD* Values, DWORD* MaxValueNameLen,
                     DWORD* MaxValueLen, DWORD* SecurityDescriptor, void* LastWriteTime);

// Hives: a saved subtree in a file of its own. FileName is a Windows path (or a
// Linux path beginning with "/"). Save writes a temporary file beside the target,
// syncs it and renames it over; Load attaches a copy read-only under HKLM\SubKey
// (or HKU\SubKey); UnLoad detaches it.
LONG RegSaveKey(HKEY Key, const char* FileName, void* SecurityAttributes);
LONG RegLoadKey(HKEY Key, const char* SubKey, const char* FileName);
LONG RegUnLoadKey(HKEY Key, const char* SubKey);

// The stand-in's own scopes over a series of calls of this process (they nest):
// - a batch: the writes between RegBeginBatch and RegEndBatch go into one
//   transaction, begun by the first write that changes something and committed
//   by RegEndBatch, whose result is the first failure of the batch (a write that
//   failed was undone on its own; a commit that failed loses the batch's writes).
//   Other processes wait for the registry while the transaction is open: keep a
//   batch short and show nothing inside it (RegFlushKey first).
// - a snapshot: the reads between RegBeginSnapshot and RegEndSnapshot see the
//   registry as it was at the first of them (one read transaction), whatever other
//   processes do meanwhile. A write of this process ends the snapshot's view.
void RegBeginBatch();
LONG RegEndBatch();
void RegBeginSnapshot();
void RegEndSnapshot();

// A key with everything below it read at once (RegReadTree): its keys depth
// first, each after its parent, subkeys and values in the order of their
// creation, names in the case they were made with, data as RegEnumValue gives it.
struct RegTreeValue {
  const char* Name;
  size_t NameSize;
  DWORD Type;
  const BYTE* Data;
  size_t DataSize;
};
class RegTreeReader {
public:
  virtual ~RegTreeReader() = default;
  // A key, by its path as RegKeyPath gives it, Depth levels below the key read
  // (0 for that key itself); then each of its values, valid during the call.
  virtual void Key(const std::string& Path, size_t Depth) = 0;
  virtual void Value(const RegTreeValue& Value) = 0;
};
// Hands Key's subtree to Reader as one snapshot saw it: a few statements in
// all instead of a call for each key and value. Reader runs under the
// registry's lock and must not call it.
LONG RegReadTree(HKEY Key, RegTreeReader& Reader);

// Every direct subkey of a key with all its values, read in one pass (one
// statement for all of them): for a loader of many small keys alike, such as a
// window's buttons. Names compare without case, as everywhere in the registry;
// data is as RegQueryValueEx gives it.
class RegSubKeyValues {
public:
  size_t Count() const { return FKeys.size(); }
  const std::string& Name(size_t Key) const { return FKeys[Key].Name; }
  // The subkey called Name, or -1.
  long Find(const std::string& Name) const;
  // The value Name of subkey Key: its type and bytes (valid while this lives),
  // false when the subkey has no such value.
  bool Value(size_t Key, std::string_view Name, DWORD& Type, const BYTE*& Data, size_t& Size) const;
  void Clear();

private:
  friend LONG RegReadSubKeyValues(HKEY Key, RegSubKeyValues& Out);
  struct Val {
    size_t Fold, FoldSize, Data, DataSize;
    DWORD Type;
  };
  struct Sub {
    std::string Name, Fold;
    size_t First, Last;  // its values, FValues[First, Last)
    std::uint64_t Shapes = 0;  // a bit for each length and first byte of its folded value names
  };
  std::vector<Sub> FKeys;
  mutable size_t FLastKey = SIZE_MAX, FLastAt = 0;  // the value found last
  std::vector<Val> FValues;
  std::string FBytes;  // the folded value names and the data, side by side
};
// Fills Out with Key's subkeys; ERROR_NOT_SUPPORTED where hives are mounted
// below Key (read those key by key).
LONG RegReadSubKeyValues(HKEY Key, RegSubKeyValues& Out);

// The name of HKEY_CURRENT_USER's key below HKEY_USERS.
std::string RegCurrentUserName();

// The full path of an open key ("HKEY_CURRENT_USER\DravelinQZ\Options"), "" when not open.
std::string RegKeyPath(HKEY Key);

// A refusal for tests: creating (or writing values below) keys whose path
// starts with PathPrefix fails with ERROR_ACCESS_DENIED. An empty prefix clears it.
void RegRefuseForTest(const std::string& PathPrefix, bool RefuseCreate, bool RefuseWrite);
// Closes the database of this process (tests that replace the prefix).
void RegResetForTest();
