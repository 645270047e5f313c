// The shell of the stand-in: the shell allocator and the namespace.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "WinTypes.h"

// The shell's allocator: malloc with a live count, so that tests see leaks.
struct IMalloc {
  virtual void* Alloc(std::size_t Size) = 0;
  virtual void* Realloc(void* P, std::size_t Size) = 0;
  virtual void Free(void* P) = 0;
  virtual std::size_t GetSize(void* P) = 0;
  virtual void HeapMinimize() = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

protected:
  ~IMalloc() = default;
};

HRESULT SHGetMalloc(IMalloc** Malloc);
// Blocks allocated through the shell allocator and not freed yet.
long ShellAllocLiveCount();
// Tests: SHGetMalloc fails (E_FAIL) while set; Alloc returns nullptr while set.
void ShellAllocFailForTest(bool FailGetMalloc, bool FailAlloc);

// ---- The shell namespace.

// Interface identifiers.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
inline bool operator==(const GUID& A, const GUID& B) {
  if (A.Data1 != B.Data1 || A.Data2 != B.Data2 || A.Data3 != B.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (A.Data4[i] != B.Data4[i]) return false;
  return true;
}
extern const IID IID_IUnknown;
extern const IID IID_IShellFolder;
extern const IID IID_IEnumIDList;

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline HRESULT HRESULT_FROM_WIN32(DWORD Code) {
  return Code == 0 ? S_OK : static_cast<HRESULT>((Code & 0xFFFF) | 0x80070000u);
}

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID Riid, void** Object) = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

protected:
  ~IUnknown() = default;
};

// Special folders (SHGetSpecialFolderLocation).
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_INTERNET = 0x0001;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_CONTROLS = 0x0003;
constexpr int CSIDL_PRINTERS = 0x0004;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FAVORITES = 0x0006;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_RECENT = 0x0008;
constexpr int CSIDL_SENDTO = 0x0009;
constexpr int CSIDL_BITBUCKET = 0x000A;
constexpr int CSIDL_STARTMENU = 0x000B;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_DRIVES = 0x0011;
constexpr int CSIDL_NETWORK = 0x0012;
constexpr int CSIDL_NETHOOD = 0x0013;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_TEMPLATES = 0x0015;

// Attributes of namespace objects (GetAttributesOf, SHGetFileInfo).
constexpr DWORD SFGAO_CANCOPY = 0x00000001;
constexpr DWORD SFGAO_CANMOVE = 0x00000002;
constexpr DWORD SFGAO_CANLINK = 0x00000004;
constexpr DWORD SFGAO_CANRENAME = 0x00000010;
constexpr DWORD SFGAO_CANDELETE = 0x00000020;
constexpr DWORD SFGAO_HASPROPSHEET = 0x00000040;
constexpr DWORD SFGAO_DROPTARGET = 0x00000100;
constexpr DWORD SFGAO_CAPABILITYMASK = 0x00000177;
constexpr DWORD SFGAO_LINK = 0x00010000;
constexpr DWORD SFGAO_SHARE = 0x00020000;
constexpr DWORD SFGAO_READONLY = 0x00040000;
constexpr DWORD SFGAO_GHOSTED = 0x00080000;
constexpr DWORD SFGAO_DISPLAYATTRMASK = 0x000F0000;
constexpr DWORD SFGAO_REMOVABLE = 0x02000000;
constexpr DWORD SFGAO_FOLDER = 0x20000000;
constexpr DWORD SFGAO_FILESYSTEM = 0x40000000;
constexpr DWORD SFGAO_HASSUBFOLDER = 0x80000000;
constexpr DWORD SFGAO_CONTENTSMASK = 0x80000000;

// Display names (GetDisplayNameOf).
constexpr DWORD SHGDN_NORMAL = 0x0000;
constexpr DWORD SHGDN_INFOLDER = 0x0001;
constexpr DWORD SHGDN_INCLUDE_NONFILESYS = 0x2000;
constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
constexpr DWORD SHGDN_FORPARSING = 0x8000;

// Enumeration (EnumObjects).
constexpr DWORD SHCONTF_FOLDERS = 0x0020;
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

// A returned name. Text is UTF-8 (this platform's code page); a name too long
// for cStr comes as pOleStr, allocated by the shell allocator: the caller frees it.
constexpr UINT STRRET_WSTR = 0;
constexpr UINT STRRET_OFFSET = 1;
constexpr UINT STRRET_CSTR = 2;
struct STRRET {
  UINT uType = STRRET_CSTR;
  union {
    char* pOleStr;
    UINT uOffset;  // of a #0-terminated text inside the item's bytes
    char cStr[MAX_PATH];
  };
  STRRET() : cStr{} {}
};

struct IEnumIDList : IUnknown {
  // Each list handed out is the caller's (FreePIDL / IMalloc::Free). S_FALSE
  // when fewer than Count came.
  virtual HRESULT Next(DWORD Count, LPITEMIDLIST* Lists, DWORD* Fetched) = 0;
  virtual HRESULT Skip(DWORD Count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** Enum) = 0;

protected:
  ~IEnumIDList() = default;
};

// A folder of the namespace. Item lists given to it are relative to it; they
// may hold more than one item. Lists it returns are the caller's.
struct IShellFolder : IUnknown {
  virtual HRESULT ParseDisplayName(HWND Owner, void* BindCtx, const char* DisplayName, DWORD* Eaten,
                                   LPITEMIDLIST* List, DWORD* Attributes) = 0;
  virtual HRESULT EnumObjects(HWND Owner, DWORD Flags, IEnumIDList** Enum) = 0;
  virtual HRESULT BindToObject(LPCITEMIDLIST List, void* BindCtx, REFIID Riid, void** Object) = 0;
  // HRESULT_CODE of a success, read as a signed 16-bit number: below, equal to or above 0.
  virtual HRESULT CompareIDs(LPARAM Column, LPCITEMIDLIST List1, LPCITEMIDLIST List2) = 0;
  // InOut: the bits asked for on entry; on return those that every item has.
  virtual HRESULT GetAttributesOf(UINT Count, const LPCITEMIDLIST* Lists, DWORD* InOut) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST List, DWORD Flags, STRRET* Name) = 0;
  // Gives one item of this folder a new name (UTF-8); Out, when given, gets the
  // item's new relative list (the caller's).
  virtual HRESULT SetNameOf(HWND Owner, LPCITEMIDLIST List, const char* Name, DWORD Flags, LPITEMIDLIST* Out) = 0;

protected:
  ~IShellFolder() = default;
};

HRESULT SHGetDesktopFolder(IShellFolder** Folder);
// The absolute list of a special folder (the caller frees it); fails when the
// folder does not exist.
HRESULT SHGetSpecialFolderLocation(HWND Owner, int Folder, LPITEMIDLIST* List);
// The Windows path of a file-system object into Path (room for MAX_PATH);
// FALSE and "" for the desktop, virtual objects and damaged lists.
BOOL SHGetPathFromIDList(LPCITEMIDLIST List, char* Path);

constexpr UINT SHGFI_LARGEICON = 0x000000;
constexpr UINT SHGFI_SMALLICON = 0x000001;
constexpr UINT SHGFI_OPENICON = 0x000002;
constexpr UINT SHGFI_SHELLICONSIZE = 0x000004;
constexpr UINT SHGFI_PIDL = 0x000008;
constexpr UINT SHGFI_ICON = 0x000100;
constexpr UINT SHGFI_DISPLAYNAME = 0x000200;
constexpr UINT SHGFI_ATTRIBUTES = 0x000800;
constexpr UINT SHGFI_ATTR_SPECIFIED = 0x020000;

struct SHFILEINFO {
  HICON hIcon = 0;
  int iIcon = 0;
  DWORD dwAttributes = 0;
  char szDisplayName[MAX_PATH] = {};
  char szTypeName[80] = {};
};
// Path is a Windows path, or the item ID list itself with SHGFI_PIDL. Answers
// SHGFI_ATTRIBUTES, SHGFI_DISPLAYNAME and SHGFI_ICON (an icon the caller
// destroys, 0 when there is none); 0 on failure.
std::uintptr_t SHGetFileInfo(const char* Path, DWORD FileAttributes, SHFILEINFO* Info, UINT InfoSize, UINT Flags);

// Tests: namespace objects (folders, enumerators) not released yet.
long ShellObjectLiveCount();
// Tests: the printers the Printers folder holds (until the spooler serves them).
void SetShellPrintersForTest(const std::vector<std::string>& Names);
