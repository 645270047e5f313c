/*
 * Wraps the Win32 registry calls in an object that holds a root key and at most one open current
 * key. A key name is resolved against one of these by its leading backslash, and the value methods
 * work on the current key, so a key has to be opened before values are read or written. Opening a
 * key swaps it in through ChangeKey, which closes the old one. Typed reads fetch bytes and type
 * together and then check the type. Key operations report failure as false, while failed writes
 * and wrong types raise ERegistryException.
 */
#include "Registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "WinReg.h"

namespace {

// An empty name counts as relative, so it stands for the base key itself.
bool IsRelative(const std::string& Key) { return Key.empty() || Key[0] != '\\'; }

std::string WithoutLeadingSlash(const std::string& Key) { return IsRelative(Key) ? Key : Key.substr(1); }

// Types without a case here become rdUnknown, which ReadBinaryData relies on to let them through
// as raw bytes.
TRegDataType DataTypeOf(DWORD Type) {
  switch (Type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

[[noreturn]] void WriteError(const std::string& Name) {
  throw ERegistryException(Format("Failed to set data for '%s'", Name.c_str()));
}
[[noreturn]] void ReadError(const std::string& Name) {
  throw ERegistryException(Format("Invalid data type for '%s'", Name.c_str()));
}
[[noreturn]] void GetError(const std::string& Name) {
  throw ERegistryException(Format("Failed to get data for '%s'", Name.c_str()));
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY Value) {
  if (Value == FRootKey) return;
  // The current key and its path belong to the old root, so they go before the root changes.
  // Setting the same root again leaves the current key open.
  CloseKey();
  FRootKey = Value;
}

// With no key open, a relative name starts at the root too, just like an absolute one.
HKEY TRegistry::GetBaseKey(bool Relative) const {
  return FCurrentKey == 0 || !Relative ? FRootKey : FCurrentKey;
}

// Takes ownership of Value, which CloseKey later releases. Path must not refer to FCurrentPath,
// because CloseKey clears that string before it is copied here; the callers pass a local string.
void TRegistry::ChangeKey(HKEY Value, const std::string& Path) {
  CloseKey();
  FCurrentKey = Value;
  FCurrentPath = Path;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  bool relative = IsRelative(Key);
  std::string s = WithoutLeadingSlash(Key);
  HKEY temp = 0;
  LONG rc;
  if (CanCreate)
    rc = RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access, nullptr,
                        &temp, nullptr);
  else
    rc = RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, Access, &temp);
  // The old key is still open at this point, so a failed open leaves both the current key and its
  // path as they were.
  if (rc != ERROR_SUCCESS) return false;
  while (!s.empty() && s.back() == '\\') s.pop_back();
  std::string path = s;
  // With "Software\App" current, "View\" gives "Software\App\View", while "\View" gives just
  // "View". An empty name reopens the current key and keeps its path.
  if (relative && FCurrentKey != 0) path = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
  ChangeKey(temp, path);
  return true;
}

// Works like OpenKey without creation, but asks for KEY_READ whatever Access holds, so later
// writes through this handle lack the rights.
bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  bool relative = IsRelative(Key);
  std::string s = WithoutLeadingSlash(Key);
  HKEY temp = 0;
  if (RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, KEY_READ, &temp) != ERROR_SUCCESS) return false;
  while (!s.empty() && s.back() == '\\') s.pop_back();
  std::string path = s;
  if (relative && FCurrentKey != 0) path = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
  ChangeKey(temp, path);
  return true;
}

// Succeeds for a key that exists already as well. The handle is closed at once, so the current key
// does not change.
bool TRegistry::CreateKey(const std::string& Key) {
  bool relative = IsRelative(Key);
  std::string s = WithoutLeadingSlash(Key);
  HKEY temp = 0;
  DWORD disposition = 0;
  if (RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &temp, &disposition) != ERROR_SUCCESS)
    return false;
  RegCloseKey(temp);
  return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
  bool relative = IsRelative(Key);
  std::string s = WithoutLeadingSlash(Key);
  return RegDeleteKey(GetBaseKey(relative), s.c_str()) == ERROR_SUCCESS;
}

// Tests by opening the key for reading, so a key that cannot be opened for another reason, such as
// missing rights, also counts as absent.
bool TRegistry::KeyExists(const std::string& Key) {
  bool relative = IsRelative(Key);
  std::string s = WithoutLeadingSlash(Key);
  HKEY temp = 0;
  if (RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, KEY_READ, &temp) != ERROR_SUCCESS) return false;
  RegCloseKey(temp);
  return true;
}

// May be called with nothing open, as the destructor, SetRootKey and ChangeKey do. With LazyWrite
// off, the key is flushed to storage while its handle is still valid.
void TRegistry::CloseKey() {
  if (FCurrentKey == 0) return;
  if (!LazyWrite) RegFlushKey(FCurrentKey);
  RegCloseKey(FCurrentKey);
  FCurrentKey = 0;
  FCurrentPath.clear();
}

bool TRegistry::HasSubKeys() {
  DWORD count = 0;
  if (RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return count > 0;
}

void TRegistry::GetKeyNames(TStringList* Strings) {
  if (!Strings) return;
  // Cleared before the query, so a failure leaves an empty list rather than old names.
  Strings->Clear();
  DWORD count = 0, maxLen = 0;
  if (RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &count, &maxLen, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // The reported longest length leaves out the terminator, hence the extra byte.
  std::vector<char> buf(maxLen + 1);
  for (DWORD i = 0;; ++i) {
    // The call overwrites size with the length of the name found, so it is set back to the full
    // buffer on each round.
    DWORD size = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumKeyEx(FCurrentKey, i, buf.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {  // a longer name came meanwhile
      buf.resize(buf.size() * 2 + 256);
      // Cancels the loop's increment so the same index is tried again with the larger buffer. At
      // index 0 the unsigned counter wraps round and the increment brings it back to 0.
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    Strings->Add(std::string(buf.data(), size));
  }
}

void TRegistry::GetValueNames(TStringList* Strings) {
  if (!Strings) return;
  Strings->Clear();
  DWORD count = 0, maxLen = 0;
  if (RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxLen, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS)
    return;
  std::vector<char> buf(maxLen + 1);
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumValue(FCurrentKey, i, buf.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      buf.resize(buf.size() * 2 + 256);
      // Repeats this index after growing the buffer; 11 bytes, for example, become 278.
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    Strings->Add(std::string(buf.data(), size));
  }
}

bool TRegistry::ValueExists(const std::string& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  return RegDeleteValue(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  DWORD type = 0, size = 0;
  Value = TRegDataInfo();
  // Passing no data buffer asks for type and size alone. Value was reset before, so a missing
  // value leaves rdUnknown and 0 in it.
  if (RegQueryValueEx(FCurrentKey, ValueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  Value.RegData = DataTypeOf(type);
  Value.DataSize = static_cast<int>(size);
  return true;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

int TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo info;
  // The size is in bytes and includes a string's stored terminator: "abc" written by WriteString
  // gives 4.
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

namespace {

// The value's bytes and type, read in one call so no change can come between.
bool ReadRaw(HKEY Key, const std::string& Name, DWORD& Type, std::vector<BYTE>& Data) {
  // A first guess that spares small values a second call. On ERROR_MORE_DATA the call puts the
  // needed size here, so a 1000-byte value fails once and is read on the next round. The limit of
  // eight rounds ends the loop if the value keeps growing.
  DWORD size = 256;
  for (int attempt = 0; attempt < 8; ++attempt) {
    Data.resize(size);
    LONG rc = RegQueryValueEx(Key, Name.c_str(), nullptr, &Type, Data.data(), &size);
    if (rc == ERROR_SUCCESS) {
      Data.resize(size);
      return true;
    }
    if (rc != ERROR_MORE_DATA) return false;
  }
  return false;
}

}  // namespace

std::string TRegistry::ReadString(const std::string& Name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadRaw(FCurrentKey, Name, type, data)) return "";
  if (type != REG_SZ && type != REG_EXPAND_SZ) ReadError(Name);
  const char* p = reinterpret_cast<const char*>(data.data());
  // Stored data need not end in a terminator, so the scan is bounded by its size; an embedded zero
  // byte ends the string. REG_EXPAND_SZ text comes back with its variables unexpanded.
  return std::string(p, strnlen(p, data.size()));
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  // The terminator is part of the stored data, hence size plus one.
  if (RegSetValueEx(FCurrentKey, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                    static_cast<DWORD>(Value.size() + 1)) != ERROR_SUCCESS)
    WriteError(Name);
}

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  if (RegSetValueEx(FCurrentKey, Name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                    static_cast<DWORD>(Value.size() + 1)) != ERROR_SUCCESS)
    WriteError(Name);
}

int TRegistry::ReadInteger(const std::string& Name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadRaw(FCurrentKey, Name, type, data)) GetError(Name);
  if (type != REG_DWORD || data.size() != 4) ReadError(Name);
  // Puts the number together from the lowest byte up, whatever the host's byte order: 04 03 02 01
  // gives 0x01020304.
  std::uint32_t v = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                    (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return static_cast<int>(v);
}

void TRegistry::WriteInteger(const std::string& Name, int Value) {
  // The unsigned copy makes the shifts well defined for negative numbers; -1 is stored as four FF
  // bytes and read back as -1.
  auto v = static_cast<std::uint32_t>(Value);
  BYTE data[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                  static_cast<BYTE>(v >> 24)};
  if (RegSetValueEx(FCurrentKey, Name.c_str(), 0, REG_DWORD, data, 4) != ERROR_SUCCESS) WriteError(Name);
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

int TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int BufSize) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadRaw(FCurrentKey, Name, type, data)) return 0;
  // Raises for string and integer values; types that DataTypeOf does not know are copied as they
  // are.
  if (type != REG_BINARY && DataTypeOf(type) != rdUnknown) ReadError(Name);
  // A value longer than the buffer is cut without an error: 10 bytes into a buffer of 4 copies and
  // returns 4. A negative BufSize counts as 0.
  size_t n = std::min(data.size(), static_cast<size_t>(BufSize < 0 ? 0 : BufSize));
  if (n && Buffer) std::memcpy(Buffer, data.data(), n);
  return Buffer ? static_cast<int>(n) : 0;
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize) {
  // Checked before the cast to DWORD, which would turn a negative size into a huge one. A null
  // Buffer is accepted with size 0 and writes an empty value.
  if (BufSize < 0 || (!Buffer && BufSize > 0)) WriteError(Name);
  if (RegSetValueEx(FCurrentKey, Name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(Buffer),
                    static_cast<DWORD>(BufSize)) != ERROR_SUCCESS)
    WriteError(Name);
}

// Works directly below the root key, with or without a leading backslash; the current key plays no
// part, and the same goes for UnLoadKey.
bool TRegistry::LoadKey(const std::string& Key, const std::string& FileName) {
  std::string s = WithoutLeadingSlash(Key);
  return RegLoadKey(FRootKey, s.c_str(), FileName.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::UnLoadKey(const std::string& Key) {
  std::string s = WithoutLeadingSlash(Key);
  return RegUnLoadKey(FRootKey, s.c_str()) == ERROR_SUCCESS;
}

// Resolves Key as OpenKey does, but through a temporary handle, so the current key stays open and
// unchanged.
bool TRegistry::SaveKey(const std::string& Key, const std::string& FileName) {
  bool relative = IsRelative(Key);
  std::string s = WithoutLeadingSlash(Key);
  HKEY temp = 0;
  if (RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, Access, &temp) != ERROR_SUCCESS) return false;
  bool ok = RegSaveKey(temp, FileName.c_str(), nullptr) == ERROR_SUCCESS;
  RegCloseKey(temp);
  return ok;
}
