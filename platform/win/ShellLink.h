// Shortcut files: the shell's link object. It reads and writes real .LNK files
// (the format Windows and other readers know); paths are Windows paths, text is
// UTF-8. Made through CoCreateInstance (CLSID_ShellLink) and released when done.
#pragma once
#include <string>

#include "ShlObj.h"
#include "WinFind.h"
#include "WinTypes.h"

using CLSID = GUID;
using REFCLSID = const CLSID&;

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkA;
extern const IID IID_IPersistFile;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// GetPath flags.
constexpr DWORD SLGP_SHORTPATH = 0x1;
constexpr DWORD SLGP_UNCPRIORITY = 0x2;
constexpr DWORD SLGP_RAWPATH = 0x4;

// Resolve flags.
constexpr DWORD SLR_NO_UI = 0x1;
constexpr DWORD SLR_ANY_MATCH = 0x2;
constexpr DWORD SLR_UPDATE = 0x4;

// Load modes.
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;

// The interface's methods in Windows' order. Getters copy into the caller's
// buffer (Size bytes with the #0, cut at a character boundary).
struct IShellLinkA : IUnknown {
  // S_OK with the target's path; S_FALSE and "" when the target is no file or
  // folder (a virtual folder, no target). SLGP_UNCPRIORITY gives the network
  // path of a target on a share. FindData may be nullptr.
  virtual HRESULT GetPath(char* File, int Size, WIN32_FIND_DATA* FindData, DWORD Flags) = 0;
  // A new list from the shell allocator (the caller frees it); S_FALSE and
  // nullptr when the link has no target.
  virtual HRESULT GetIDList(LPITEMIDLIST* List) = 0;
  virtual HRESULT SetIDList(LPCITEMIDLIST List) = 0;
  virtual HRESULT GetDescription(char* Name, int Size) = 0;
  virtual HRESULT SetDescription(const char* Name) = 0;
  virtual HRESULT GetWorkingDirectory(char* Dir, int Size) = 0;
  virtual HRESULT SetWorkingDirectory(const char* Dir) = 0;
  virtual HRESULT GetArguments(char* Args, int Size) = 0;
  virtual HRESULT SetArguments(const char* Args) = 0;
  // Low byte the virtual key, high byte HOTKEYF_ modifiers.
  virtual HRESULT GetHotkey(WORD* HotKey) = 0;
  virtual HRESULT SetHotkey(WORD HotKey) = 0;
  virtual HRESULT GetShowCmd(int* ShowCmd) = 0;
  virtual HRESULT SetShowCmd(int ShowCmd) = 0;
  virtual HRESULT GetIconLocation(char* IconPath, int Size, int* Index) = 0;
  virtual HRESULT SetIconLocation(const char* IconPath, int Index) = 0;
  // The path the relative path to the target is taken from (the shortcut's own
  // path is taken when this is not set).
  virtual HRESULT SetRelativePath(const char* PathRel, DWORD Reserved) = 0;
  // A file-system target that has gone is looked for: beside the shortcut by
  // its relative path, then by its name in the folders around where it was.
  // S_OK when the target exists (again); with SLR_UPDATE the shortcut file
  // (loaded for writing) is rewritten.
  virtual HRESULT Resolve(HWND Owner, DWORD Flags) = 0;
  // A path that does not exist yet is kept as written.
  virtual HRESULT SetPath(const char* File) = 0;

protected:
  ~IShellLinkA() = default;
};

struct IPersistFile : IUnknown {
  virtual HRESULT GetClassID(CLSID* ClassID) = 0;
  // S_OK when changed since it was loaded or saved, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  // A damaged or foreign file fails (E_FAIL) and leaves the object as it was.
  virtual HRESULT Load(const char* FileName, DWORD Mode) = 0;
  // FileName nullptr: the file it was loaded from. Remember: the name becomes
  // the object's file. The file is replaced in one step.
  virtual HRESULT Save(const char* FileName, BOOL Remember) = 0;

protected:
  ~IPersistFile() = default;
};

HRESULT CoCreateInstance(REFCLSID ClassID, IUnknown* Outer, DWORD Context, REFIID Riid, void** Object);

// Tests: link objects not released yet; CoCreateInstance fails while set.
long ShellLinkLiveCount();
void ShellLinkFailCreateForTest(bool Fail);
