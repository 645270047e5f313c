// Shared inside platform/win: the bytes of a shortcut file and the translation
// between Windows' shell items and the stand-in's items. Nothing here touches
// the file system (what a writer needs to know of files it is told), so the
// fuzzer runs it on raw bytes. Never included by the system.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "../WinTypes.h"
#include "ShellIDList.h"

#include "Utf16.h"

namespace shelllink {

// Link flags of the header.
constexpr DWORD HasLinkTargetIDList = 0x00000001;
constexpr DWORD HasLinkInfo = 0x00000002;
constexpr DWORD HasName = 0x00000004;
constexpr DWORD HasRelativePath = 0x00000008;
constexpr DWORD HasWorkingDir = 0x00000010;
constexpr DWORD HasArguments = 0x00000020;
constexpr DWORD HasIconLocation = 0x00000040;
constexpr DWORD IsUnicode = 0x00000080;
constexpr DWORD ForceNoLinkInfo = 0x00000100;
constexpr DWORD RunInSeparateProcess = 0x00000400;
constexpr DWORD RunAsUser = 0x00002000;
constexpr DWORD HasExpIcon = 0x00004000;

constexpr size_t HeaderSize = 0x4C;
// Where the header keeps the show command and the hot key.
constexpr size_t ShowCmdOffset = 60;
constexpr size_t HotKeyOffset = 64;
// Files larger than this are not shortcuts.
constexpr size_t MaxFileSize = 4u << 20;

struct LinkInfo {
  bool Present = false;
  bool HasVolume = false;  // drive type, serial, label and the local base path
  UINT DriveType = 0;
  DWORD DriveSerial = 0;
  std::string VolumeLabel;
  std::string LocalBasePath;
  bool HasNetwork = false;  // the share's name ("\\server\share") and the drive it is on
  std::string NetName;
  std::string DeviceName;
  std::string CommonPathSuffix;
};

struct LinkFile {
  DWORD Flags = 0;
  DWORD FileAttributes = 0;
  std::uint64_t CreationTime = 0, AccessTime = 0, WriteTime = 0;  // FILETIME values
  DWORD FileSize = 0;
  std::int32_t IconIndex = 0;
  DWORD ShowCmd = 1;
  WORD HotKey = 0;
  bool HasIDList = false;
  std::string IDList;  // Windows' shell items with their terminator
  LinkInfo Info;
  // UTF-8. Read as UTF-16 or as ANSI by the header's flag; written as UTF-16.
  std::string Description, RelativePath, WorkingDir, Arguments, IconLocation;
};

// False for anything that is not a whole, sound shortcut; never reads outside
// Data. Extra data blocks after the strings are skipped; damage there ends the
// skipping, not the reading.
bool Parse(const BYTE* Data, size_t Size, LinkFile& Out);
// The file's bytes, strings and link info paths in UTF-16 (link info also in
// ANSI). False when a text or the list is too long for the format. The flags
// for the parts present are worked out from In; In.Flags adds others.
bool Build(const LinkFile& In, std::string& Out);

// What a writer knows of one file or folder on the target's path.
struct FileFacts {
  bool Exists = false;
  bool Directory = false;
  DWORD Size = 0;
  std::int64_t WriteTime = 0, AccessTime = 0;  // Unix seconds
  std::string ShortName;                      // the 8.3 alias
};
using FactsOf = std::function<FileFacts(const std::string& WinPath)>;

// The stand-in's absolute items as Windows' shell items (with the terminator).
// False for items Windows has no form for here.
bool ToShellItems(const shellids::Items& In, const FactsOf& Facts, std::string& Out);
// Windows' shell items (with or without their terminator) as absolute items;
// false when an item is not one of the forms understood.
bool FromShellItems(const BYTE* Data, size_t Size, shellids::Items& Out);

// Text. Bad input becomes U+FFFD; ANSI is UTF-8 when it is valid, else Windows-1252.
using utf16::FromUtf16;
using utf16::ToUtf16;
std::string FromAnsi(const char* S, size_t Count);

// FILETIME <-> Unix seconds.
std::uint64_t FileTimeOf(std::int64_t UnixSeconds, long Nanoseconds = 0);
std::int64_t UnixTimeOf(std::uint64_t FileTime);

}  // namespace shelllink
