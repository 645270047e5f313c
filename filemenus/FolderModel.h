// The folder model: one folder's entries, listed one at a time into items,
// and the operations a file menu offers on them. TFileFolder lists a directory,
// TVirtualFolder any folder of the shell namespace.
#pragma once
#include <string>

#include "Classes.h"
#include "ShlObj.h"
#include "WinFind.h"
#include "WinTypes.h"

// The order of the values is the order in which file menus group their lines.
enum TItemKind : BYTE {
  ikVirtualFolder,
  ikVirtualItem,
  ikDrive,
  ikLinkToVirtualFolder,
  ikLinkToVirtualItem,
  ikLinkToDrive,
  ikFolder,
  ikLinkToFolder,
  ikBrokenLink,
  ikFile,
};

class TFileItem : public TObject {
public:
  ~TFileItem() override;
  virtual void FullName(std::string& AName);
  DWORD TestAttributes(DWORD Mask) const { return Attributes & Mask; }

  std::string Name;
  // What the line shows in place of the file name ('' for the name itself): a launcher's own name.
  std::string Caption;
  PItemIDList IDList = nullptr;  // relative to the folder; nil for entries of a TFileFolder
  DWORD Attributes = 0;          // file attributes, or SFGAO_ bits in a TVirtualFolder
  TItemKind ItemKind = ikFile;
  // Filled by the folder's ItemIcon when first asked for, in the size FindNext was asked for.
  HICON Icon = 0;
  char Drive = 0;  // upper case for ikDrive; 0 when none
  bool IconLarge = false;
  bool IconAsked = false;
};

class TWinFolder : public TObject {
protected:
  virtual HICON LoadIcon(TFileItem* Item) = 0;

public:
  ~TWinFolder() override;
  virtual void GetName(std::string& AName);
  virtual void GetPath(std::string& APath) = 0;
  virtual bool FindFirst() = 0;
  virtual bool FindNext(TFileItem* Item, bool LargeIcon) = 0;
  virtual bool CanRename(TFileItem* Item) = 0;
  virtual bool CanDelete(TFileItem* Item) = 0;
  virtual void GetItemPath(TFileItem* Item, std::string& APath) = 0;
  // A new absolute list; the caller frees it.
  virtual PItemIDList GetItemIDList(TFileItem* Item) = 0;
  virtual bool Rename(TFileItem* Item, const std::string& NewName) = 0;
  virtual bool Delete(TFileItem* Item) = 0;
  // The item's icon (the item keeps it). Icons are asked for when a line is
  // shown, not when the folder is read: most lines of a large folder are never seen.
  HICON ItemIcon(TFileItem* Item);

  PItemIDList IDList = nullptr;
  PItemIDList ParentIDList = nullptr;  // nil for the desktop and its direct children
  bool IsVirtual = false;
};

class TFileFolder : public TWinFolder {
public:
  // The folder of an ID list's path. Both fail with "Cannot find directory"
  // and the silent abort when the directory is missing.
  explicit TFileFolder(LPCITEMIDLIST AIDList);
  static TFileFolder* CreateFromPath(const std::string& APath);
  ~TFileFolder() override;

  void GetPath(std::string& APath) override;
  bool FindFirst() override;
  bool FindNext(TFileItem* Item, bool LargeIcon) override;
  bool CanRename(TFileItem* Item) override;
  bool CanDelete(TFileItem* Item) override;
  void GetItemPath(TFileItem* Item, std::string& APath) override;
  PItemIDList GetItemIDList(TFileItem* Item) override;
  bool Rename(TFileItem* Item, const std::string& NewName) override;
  bool Delete(TFileItem* Item) override;

  std::string Path;
  std::string PathSlash;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATA FindData;
  bool More = false;
  bool Writable = false;

protected:
  HICON LoadIcon(TFileItem* Item) override;

private:
  explicit TFileFolder(const std::string& APath);
  void Open(const std::string& APath);
  void CloseSearch();
};

class TVirtualFolder : public TWinFolder {
public:
  // Binds to the folder; AIDList is copied. "Failed to open virtual folder."
  // and the silent abort when a level cannot be bound.
  explicit TVirtualFolder(LPCITEMIDLIST AIDList);
  ~TVirtualFolder() override;

  void GetPath(std::string& APath) override;
  bool FindFirst() override;
  bool FindNext(TFileItem* Item, bool LargeIcon) override;
  bool CanRename(TFileItem* Item) override;
  bool CanDelete(TFileItem* Item) override;
  void GetItemPath(TFileItem* Item, std::string& APath) override;
  PItemIDList GetItemIDList(TFileItem* Item) override;
  bool Rename(TFileItem* Item, const std::string& NewName) override;
  bool Delete(TFileItem* Item) override;

  // Every SFGAO_ bit of one relative item; -1 when the folder cannot tell.
  int GetAttributes(LPCITEMIDLIST ItemID);
  void DisplayNameOfID(LPCITEMIDLIST ItemID, DWORD Flags, std::string& AName);

  std::string DisplayPath;  // "Desktop\My Computer\..."
  IShellFolder* ShellFolder = nullptr;
  IEnumIDList* Enumerator = nullptr;
  bool InMyComputer = false;

protected:
  HICON LoadIcon(TFileItem* Item) override;

private:
  void Release();
};

// What a shortcut file points to: ikFile for a file, or a shortcut that cannot
// be read; ikBrokenLink for a target that cannot be found.
TItemKind LinkTargetKind(const std::string& LinkFile);
// The name a desktop entry the shell takes for a launcher is shown by; '' for
// any other file, shown by its file name. Only names ending in ".desktop" are
// looked into, so a big folder costs no more.
std::string LauncherCaption(const std::string& Path);
