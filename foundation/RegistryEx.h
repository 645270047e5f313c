// The program's one registry access class: every setting is read and written
// through it, below RegistryRoot; reading never fails.
#pragma once
#include <string>
#include <string_view>

#include "Graphics.h"
#include "Registry.h"
#include "WinReg.h"
#include "WinTypes.h"

class TRegistryEx : public TRegistry {
public:
  TRegistryEx();
  ~TRegistryEx() override;
  // Create, then OpenKey; a failed create for writing shows its box, frees the
  // object and raises the silent abort.
  static TRegistryEx* CreateKey(const std::string& Key, bool CanCreate);

  bool KeyOpen = false;

  bool OpenKey(const std::string& Key, bool CanCreate);
  void CloseKey();
  void OpenParentKey();

  std::string ReadString(std::string_view Name, const std::string& Default);
  int ReadInteger(std::string_view Name, int Default);
  void WriteInteger(const std::string& Name, int Value);
  bool ReadBool(std::string_view Name, bool Default);
  void WriteBool(const std::string& Name, bool Value);
  TColor ReadColor(std::string_view Name, TColor Default);
  void WriteColor(const std::string& Name, TColor Value);
  // Font nil: a new default font is made and returned (the caller owns it).
  TFont* ReadFont(const std::string& SubKey, TFont* Font);
  void WriteFont(const std::string& SubKey, TFont* Font);
  // The value's size when it is REG_BINARY and the key is open, else 0.
  int ReadBinary(std::string_view Name, void* Buffer, int Size);
  PItemIDList ReadIDList(std::string_view Name);
  void WriteIDList(const std::string& Name, PItemIDList IDList);

  using TRegistry::WriteString;

  // For a reader of many subkeys alike (a window's buttons): every subkey of
  // the current key with its values, read in one pass. Until ForgetSubKeys,
  // OpenKey of one of them for reading, the Read calls of this class under it
  // and OpenParentKey come from what was read, with no key opened (write
  // nothing there; a key opened below it is opened for real). False when it could not be
  // read so (the subkeys are then read one by one as before).
  bool ReadSubKeysAtOnce();
  void ForgetSubKeys();
  // The subkeys read at once, in creation order (null without them).
  const RegSubKeyValues* SubKeysRead() const { return FHaveSubKeys ? &FSubKeys : nullptr; }

private:
  // An object made by CreateKey for writing writes what lies below its own key in
  // one batch of the registry's, from the first subkey it opens until it is back
  // on its own key (OpenParentKey): a save of many keys takes the lock once, and
  // an interrupted save leaves the registry whole.
  void EndBatch(bool Raise);
  // Every other object reads one snapshot of the registry for its short life: its
  // reads are consistent and cost no lock each.
  bool FSnapshot = false;
  bool FWriter = false;
  bool FBatch = false;
  std::string FBase;
  RegSubKeyValues FSubKeys;
  bool FHaveSubKeys = false;
  long FInSubKey = -1;  // the subkey read at once that OpenKey made current
  long FNextSubKey = 0;  // the one after it in stored order
  // The value of the subkey read at once (false when it has none).
  bool SubKeyValue(std::string_view Name, DWORD& Type, const BYTE*& Data, size_t& Size) const;
  bool SubKeyText(std::string_view Name, const char*& Text, size_t& Size) const;
};

// The stored text of a colour (".Navy", "$00C8C8FF") and back.
std::string ColorToRegText(TColor Value);
bool RegTextToColor(const std::string& Text, TColor& Value);
