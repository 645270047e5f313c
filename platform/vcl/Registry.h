// The class library's registry class over the stand-in's registry.
#pragma once
#include <string>

#include "Classes.h"
#include "WinTypes.h"

class TStringList;

class ERegistryException : public Exception { public: using Exception::Exception; };

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

class TRegistry : public TObject {
public:
  TRegistry();
  ~TRegistry() override;

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY Value);
  HKEY CurrentKey() const { return FCurrentKey; }  // 0 when none is open
  const std::string& CurrentPath() const { return FCurrentPath; }  // below the root, no leading "\"
  DWORD Access = KEY_ALL_ACCESS;
  bool LazyWrite = true;

  // From the root when Key begins with "\", else below the current key. On
  // success the key becomes current; on failure the previous key stays current.
  bool OpenKey(const std::string& Key, bool CanCreate);
  bool OpenKeyReadOnly(const std::string& Key);
  bool CreateKey(const std::string& Key);
  bool DeleteKey(const std::string& Key);  // with everything below it
  bool KeyExists(const std::string& Key);
  void CloseKey();
  bool HasSubKeys();
  void GetKeyNames(TStringList* Strings);
  void GetValueNames(TStringList* Strings);

  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);
  TRegDataType GetDataType(const std::string& ValueName);
  int GetDataSize(const std::string& ValueName);  // -1 when missing

  // '' for a missing value; raises ERegistryException for a value that is not a string.
  std::string ReadString(const std::string& Name);
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteExpandString(const std::string& Name, const std::string& Value);
  // REG_DWORD values; raises for a missing value or another type.
  int ReadInteger(const std::string& Name);
  void WriteInteger(const std::string& Name, int Value);
  bool ReadBool(const std::string& Name);
  void WriteBool(const std::string& Name, bool Value);
  // Copies at most BufSize bytes; raises for another type; returns the bytes copied.
  int ReadBinaryData(const std::string& Name, void* Buffer, int BufSize);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize);

  bool LoadKey(const std::string& Key, const std::string& FileName);
  bool UnLoadKey(const std::string& Key);
  bool SaveKey(const std::string& Key, const std::string& FileName);

private:
  void ChangeKey(HKEY Value, const std::string& Path);
  HKEY GetBaseKey(bool Relative) const;

  HKEY FRootKey = HKEY_CURRENT_USER;
  HKEY FCurrentKey = 0;
  std::string FCurrentPath;
  bool FCloseRootKey = false;
};
