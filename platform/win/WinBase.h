// Kernel services of the stand-in: files, directories, drives, volumes, the user,
// INI files, system information. Windows' signatures: text comes back in the
// caller's buffer, the result is the length written, or the size needed when the
// buffer is too small, or 0 on failure with GetLastError set.
#pragma once
#include <cstddef>
#include <string>

#include "WinTypes.h"

// Error codes of these services beyond the common ones.
constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
constexpr LONG ERROR_WRITE_PROTECT = 19;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_BAD_NETPATH = 53;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_BAD_LENGTH = 24;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_DIRECTORY = 267;

DWORD GetLastError();
void SetLastError(DWORD Code);

UINT GetWindowsDirectory(char* Buffer, UINT Size);   // C:\WINDOWS
UINT GetSystemDirectory(char* Buffer, UINT Size);    // C:\WINDOWS\SYSTEM
DWORD GetTempPath(DWORD Size, char* Buffer);         // C:\WINDOWS\TEMP\ (with the backslash)
DWORD GetFullPathName(const char* FileName, DWORD Size, char* Buffer, char** FilePart);
DWORD GetShortPathName(const char* LongPath, char* Buffer, DWORD Size);
DWORD GetLongPathName(const char* ShortPath, char* Buffer, DWORD Size);
DWORD GetCurrentDirectory(DWORD Size, char* Buffer);
BOOL SetCurrentDirectory(const char* PathName);
// The program file of this process as a Windows path.
DWORD GetModuleFileName(HINSTANCE Module, char* Buffer, DWORD Size);
// The text a user reads for a Windows name or path (or a text that holds
// some): a name Windows could not spell shows as it is on disk, its control
// characters as their pictures (U+2400 on) and bytes that are no UTF-8 as U+FFFD.
std::string ShownName(const std::string& WinText);
// The Windows name for Shown, the text a user made of ShownName(WinName) (a
// rename typed over it): the parts left as shown keep WinName's spelling; what
// was typed reaches the Linux name as typed, `\ : * ? " < > |` included. A '/'
// stays one, for the rename to refuse.
std::string NameFromShown(const std::string& WinName, const std::string& Shown);
// Tests: the program file this process answers with (a Linux path; "" its own).
void SetModuleFileNameForTest(const std::string& LinuxPath);

DWORD GetFileAttributes(const char* FileName);
BOOL SetFileAttributes(const char* FileName, DWORD Attributes);
BOOL CopyFile(const char* Existing, const char* New, BOOL FailIfExists);
BOOL MoveFile(const char* Existing, const char* New);
BOOL DeleteFile(const char* FileName);
BOOL CreateDirectory(const char* PathName, void* SecurityAttributes);
BOOL RemoveDirectory(const char* PathName);

// Drives: the letters of dosdevices/ and their types (HKLM\System\Drives overrides).
UINT GetDriveType(const char* RootPathName);
DWORD GetLogicalDrives();
BOOL GetVolumeInformation(const char* RootPathName, char* VolumeName, DWORD VolumeNameSize, DWORD* SerialNumber,
                          DWORD* MaxComponentLength, DWORD* FileSystemFlags, char* FileSystemName,
                          DWORD FileSystemNameSize);
BOOL SetVolumeLabel(const char* RootPathName, const char* VolumeName);
BOOL GetDiskFreeSpaceEx(const char* Directory, unsigned long long* FreeBytesAvailable,
                        unsigned long long* TotalBytes, unsigned long long* TotalFreeBytes);

BOOL GetUserName(char* Buffer, DWORD* Size);  // Size in: room; out: length with the #0

// INI files; a name without a folder is looked up in the Windows directory.
DWORD GetPrivateProfileString(const char* Section, const char* Key, const char* Default, char* Buffer,
                              DWORD Size, const char* FileName);
BOOL WritePrivateProfileString(const char* Section, const char* Key, const char* Value, const char* FileName);

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize = 148;
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
// Reports Windows 95 (platform 1) unless a test asks for NT, version 4.0; the
// build number's low word is the Linux kernel's release (major * 100 + minor,
// 612 for 6.12.x) and szCSDVersion its whole release text.
BOOL GetVersionEx(OSVERSIONINFO* Info);
void SetVersionPlatformForTest(DWORD PlatformId);

using SIZE_T = std::size_t;
// Byte counts are 64 bits wide, as on 64-bit Windows: a machine with more than
// 2 GB never reads as negative. The page file is the swap space.
struct MEMORYSTATUS {
  DWORD dwLength = sizeof(MEMORYSTATUS);
  DWORD dwMemoryLoad = 0;  // per cent of physical memory in use
  SIZE_T dwTotalPhys = 0;
  SIZE_T dwAvailPhys = 0;
  SIZE_T dwTotalPageFile = 0;
  SIZE_T dwAvailPageFile = 0;
  SIZE_T dwTotalVirtual = 0;
  SIZE_T dwAvailVirtual = 0;
};
// From /proc/meminfo (MemTotal, MemAvailable, SwapTotal, SwapFree).
void GlobalMemoryStatus(MEMORYSTATUS* Buffer);
// Tests: another file in /proc/meminfo's form ("" the real one).
void SetMemInfoFileForTest(const std::string& Path);

// The process's environment as one block: "NAME=value" strings, each ended by a
// #0, the block by another. Freed with FreeEnvironmentStrings.
char* GetEnvironmentStrings();
BOOL FreeEnvironmentStrings(char* Block);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_NETWORK = 63;
constexpr int SM_CXICON = 11, SM_CYICON = 12;
int GetSystemMetrics(int Index);
// Tests: the icon sizes GetSystemMetrics tells (0, 0: the stand-in's own 32 and 16).
void SetIconMetricsForTest(int Large, int Small);
void SetNetworkPresentForTest(int Present);  // -1 follows the machine

DWORD GetTickCount();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
void Sleep(DWORD Milliseconds);

// COM: S_OK the first time on a thread, S_FALSE after, as Windows answers.
HRESULT CoInitialize(void* Reserved);
void CoUninitialize();
