// The program's one registry access class: every setting is read and written
// through it, below RegistryRoot; reading never fails.
#pragma once
#include <string>

#include "Graphics.h"
#include "Registry.h"
#include "WinTypes.h"

class TRegistryEx : public TRegistry {
public:
  TRegistryEx();
  // Create, then OpenKey; a failed create for writing shows its box, frees the
  // object and raises the silent abort.
  static TRegistryEx* CreateKey(const std::string& Key, bool CanCreate);

  bool KeyOpen = false;

  bool OpenKey(const std::string& Key, bool CanCreate);
  void CloseKey();
  void OpenParentKey();

  std::string ReadString(const std::string& Name, const std::string& Default);
  int ReadInteger(const std::string& Name, int Default);
  void WriteInteger(const std::string& Name, int Value);
  bool ReadBool(const std::string& Name, bool Default);
  void WriteBool(const std::string& Name, bool Value);
  TColor ReadColor(const std::string& Name, TColor Default);
  void WriteColor(const std::string& Name, TColor Value);
  // Font nil: a new default font is made and returned (the caller owns it).
  TFont* ReadFont(const std::string& SubKey, TFont* Font);
  void WriteFont(const std::string& SubKey, TFont* Font);
  // The value's size when it is REG_BINARY and the key is open, else 0.
  int ReadBinary(const std::string& Name, void* Buffer, int Size);
  PItemIDList ReadIDList(const std::string& Name);
  void WriteIDList(const std::string& Name, PItemIDList IDList);

  using TRegistry::WriteString;
};

// The stored text of a colour (".Navy", "$00C8C8FF") and back.
std::string ColorToRegText(TColor Value);
bool RegTextToColor(const std::string& Text, TColor& Value);
