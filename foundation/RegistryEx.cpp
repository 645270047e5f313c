#include "RegistryEx.h"

#include <cstring>

#include "Initialise.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "Trace.h"
#include "WinReg.h"

TRegistryEx::TRegistryEx() {
  SetRootKey(RegistryRoot);
  RegBeginSnapshot();
  FSnapshot = true;
}

TRegistryEx::~TRegistryEx() {
  if (FBatch) EndBatch(false);
  if (FSnapshot) RegEndSnapshot();
}

TRegistryEx* TRegistryEx::CreateKey(const std::string& Key, bool CanCreate) {
  auto* reg = new TRegistryEx();
  if (CanCreate) {
    // A writer compares what it writes with what is there now, never with a snapshot.
    RegEndSnapshot();
    reg->FSnapshot = false;
  }
  try {
    reg->OpenKey(Key, CanCreate);
  } catch (...) {
    delete reg;
    throw;
  }
  if (CanCreate) {
    reg->FWriter = true;
    reg->FBase = reg->CurrentPath();
  }
  return reg;
}

void TRegistryEx::EndBatch(bool Raise) {
  FBatch = false;
  LONG rc = RegEndBatch();
  if (rc == ERROR_SUCCESS) return;
  // The writes of the batch are lost; the registry keeps what it had before them.
  std::string message = "Failed to set data for '" + FBase + "' (error " + std::to_string(rc) + ")";
  if (Raise) throw ERegistryException(message);
  TraceLine("Registry", message);
}

bool TRegistryEx::ReadSubKeysAtOnce() {
  ForgetSubKeys();
  if (!KeyOpen || CurrentKey() == 0) return false;
  FHaveSubKeys = RegReadSubKeyValues(CurrentKey(), FSubKeys) == ERROR_SUCCESS;
  if (!FHaveSubKeys) FSubKeys.Clear();
  return FHaveSubKeys;
}

void TRegistryEx::ForgetSubKeys() {
  FHaveSubKeys = false;
  FInSubKey = -1;
  FNextSubKey = 0;
  FSubKeys.Clear();
}

bool TRegistryEx::SubKeyValue(std::string_view Name, DWORD& Type, const BYTE*& Data, size_t& Size) const {
  return FSubKeys.Value(static_cast<size_t>(FInSubKey), Name, Type, Data, Size);
}

bool TRegistryEx::OpenKey(const std::string& Key, bool CanCreate) {
  if (FHaveSubKeys && !CanCreate && FInSubKey < 0) {
    // Subkeys are mostly opened in their stored order: the one after the last
    // opened is tried first (names are unique, so an exact match is the one).
    long i = FNextSubKey < static_cast<long>(FSubKeys.Count()) &&
                     FSubKeys.Name(static_cast<size_t>(FNextSubKey)) == Key
                 ? FNextSubKey
                 : FSubKeys.Find(Key);
    if (i >= 0) {
      FInSubKey = i;
      FNextSubKey = i + 1;
      KeyOpen = true;
      return true;
    }
  }
  if (FInSubKey >= 0) {
    // Below a subkey read at once: that subkey is made current for real first.
    std::string sub = FSubKeys.Name(static_cast<size_t>(FInSubKey));
    ForgetSubKeys();
    TRegistry::OpenKey(sub, false);
    KeyOpen = CurrentKey() != 0;
  } else if (FHaveSubKeys) {
    ForgetSubKeys();  // another key becomes current
  }
  KeyOpen = TRegistry::OpenKey(Key, CanCreate);
  if (!KeyOpen && CanCreate) {
    if (FBatch) RegFlushKey(HKEY_CURRENT_USER);  // no box while the registry is held
    std::string path = CurrentPath();
    ErrorAbort("Failed to create Registry Key :-\r" + path + "\\" + Key);
  }
  if (KeyOpen && CanCreate && FWriter && !FBatch && !SameText(CurrentPath(), FBase)) {
    RegBeginBatch();
    FBatch = true;
  }
  return KeyOpen;
}

void TRegistryEx::CloseKey() {
  ForgetSubKeys();
  KeyOpen = false;
  TRegistry::CloseKey();
}

void TRegistryEx::OpenParentKey() {
  if (FInSubKey >= 0) {  // back on the key whose subkeys were read
    FInSubKey = -1;
    KeyOpen = CurrentKey() != 0;
    return;
  }
  if (FHaveSubKeys) ForgetSubKeys();
  if (KeyOpen) {
    std::string path = CurrentPath();
    size_t p = path.rfind('\\');
    if (p != std::string::npos)
      TRegistry::OpenKey("\\" + path.substr(0, p), false);
    else
      CloseKey();
  }
  KeyOpen = CurrentKey() != 0;
  if (FBatch && KeyOpen && SameText(CurrentPath(), FBase)) EndBatch(true);
}

// The text of a value of a subkey read at once, without a copy; false when it
// is missing or not text (another type reads as missing, as a read key by key).
bool TRegistryEx::SubKeyText(std::string_view Name, const char*& Text, size_t& Size) const {
  DWORD type = 0;
  const BYTE* data = nullptr;
  size_t size = 0;
  if (!SubKeyValue(Name, type, data, size) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  Text = reinterpret_cast<const char*>(data);
  Size = strnlen(Text, size);
  return true;
}

std::string TRegistryEx::ReadString(std::string_view Name, const std::string& Default) {
  std::string s;
  // A missing value reads as '': one look-up answers both whether it is there and what it holds.
  if (KeyOpen && FInSubKey >= 0) {
    const char* text = nullptr;
    size_t size = 0;
    if (SubKeyText(Name, text, size)) s.assign(text, size);
  } else if (KeyOpen) {
    try {
      s = TRegistry::ReadString(std::string(Name));
    } catch (const ERegistryException&) {
      s.clear();
    }
  }
  if (s.empty()) return Default;
  return s;
}

int TRegistryEx::ReadInteger(std::string_view Name, int Default) {
  if (!KeyOpen) return Default;
  if (FInSubKey >= 0) {
    const char* text = nullptr;
    size_t size = 0;
    if (!SubKeyText(Name, text, size) || size == 0) return Default;
    return StrToIntDef(std::string_view(text, size), Default);
  }
  std::string s = ReadString(Name, std::string());
  if (s.empty()) return Default;
  return StrToIntDef(s, Default);
}

void TRegistryEx::WriteInteger(const std::string& Name, int Value) { WriteString(Name, IntToStr(Value)); }

bool TRegistryEx::ReadBool(std::string_view Name, bool Default) {
  if (KeyOpen && FInSubKey >= 0) {
    const char* text = nullptr;
    size_t size = 0;
    if (!SubKeyText(Name, text, size) || size == 0) return Default;
    return SameText(std::string(text, size), "Yes");
  }
  return SameText(ReadString(Name, Default ? "Yes" : "No"), "Yes");
}

void TRegistryEx::WriteBool(const std::string& Name, bool Value) { WriteString(Name, Value ? "Yes" : "No"); }

std::string ColorToRegText(TColor Value) {
  std::string s = ColorToString(Value);
  if (s.size() >= 2 && s.compare(0, 2, "cl") == 0) s = "." + s.substr(2);
  return s.substr(0, 255);
}

bool RegTextToColor(const std::string& Text, TColor& Value) {
  // No text is no colour (the common case of an absent value): no exception.
  if (Text.empty()) return false;
  std::string s = Text;
  if (s[0] == '.') s = "cl" + s.substr(1, 255);
  try {
    Value = StringToColor(s);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

TColor TRegistryEx::ReadColor(std::string_view Name, TColor Default) {
  if (!KeyOpen) return Default;
  TColor c;
  return RegTextToColor(ReadString(Name, ""), c) ? c : Default;
}

void TRegistryEx::WriteColor(const std::string& Name, TColor Value) { WriteString(Name, ColorToRegText(Value)); }

TFont* TRegistryEx::ReadFont(const std::string& SubKey, TFont* Font) {
  if (!Font) Font = new TFont();
  OpenKey(SubKey, false);
  Font->SetName(ReadString("Name", Font->Name()));
  Font->SetColor(ReadColor("Color", Font->Color()));
  Font->SetSize(ReadInteger("Size", Font->Size()));
  Font->SetStyle(ReadInteger("Style", Font->Style()) & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
  OpenParentKey();
  return Font;
}

void TRegistryEx::WriteFont(const std::string& SubKey, TFont* Font) {
  OpenKey(SubKey, true);
  WriteString("Name", Font->Name());
  WriteColor("Color", Font->Color());
  WriteInteger("Size", Font->Size());
  WriteInteger("Style", Font->Style());
  OpenParentKey();
}

int TRegistryEx::ReadBinary(std::string_view Name, void* Buffer, int Size) {
  // With no key open a read would see whatever key is still current (the parent
  // after a failed OpenKey): that is not the value asked for.
  if (KeyOpen && FInSubKey >= 0) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    size_t size = 0;
    if (!SubKeyValue(Name, type, data, size) || type != REG_BINARY) return 0;
    if (!Buffer) return static_cast<int>(size);
    if (Size < 0 || static_cast<size_t>(Size) < size) return 0;
    if (size) std::memcpy(Buffer, data, size);
    return static_cast<int>(size);
  }
  if (!KeyOpen || CurrentKey() == 0) return 0;
  DWORD type = 0;
  DWORD size = Buffer ? static_cast<DWORD>(Size) : 0;
  LONG rc = RegQueryValueEx(CurrentKey(), std::string(Name).c_str(), nullptr, &type, static_cast<BYTE*>(Buffer),
                            Buffer ? &size : &size);
  if (rc != ERROR_SUCCESS || type != REG_BINARY) return 0;
  return static_cast<int>(size);
}

// A stored list is trusted only when its chain of item sizes ends exactly at the
// stored size; anything else (a damaged or hand-edited value) reads as no list.
static bool ValidStoredIDList(const BYTE* Data, int Size) {
  int pos = 0;
  while (pos < Size) {
    if (Size - pos < 2) return false;
    WORD cb;
    std::memcpy(&cb, Data + pos, 2);
    if (cb < 2 || cb > Size - pos) return false;
    pos += cb;
  }
  return pos == Size;
}

PItemIDList TRegistryEx::ReadIDList(std::string_view Name) {
  int size = ReadBinary(Name, nullptr, 0);
  if (size <= 0) return nullptr;
  PItemIDList list = nullptr;
  if (!AllocPIDL(list, size)) return nullptr;
  auto* bytes = reinterpret_cast<BYTE*>(list);
  bytes[size] = 0;
  bytes[size + 1] = 0;
  if (ReadBinary(Name, list, size) != size || !ValidStoredIDList(bytes, size)) {
    FreePIDL(list);
    return nullptr;
  }
  return list;
}

void TRegistryEx::WriteIDList(const std::string& Name, PItemIDList IDList) {
  if (!IDList) {
    DeleteValue(Name);
    return;
  }
  WriteBinaryData(Name, IDList, PIDLSize(IDList));
}
