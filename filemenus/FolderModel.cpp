// The folder model over the file search and the shell namespace.
#include "FolderModel.h"

#include <cctype>
#include <cstring>

#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"

namespace {

// A full path or name that would not fit the program's path buffer is never
// cut down, since the cut name could be another file's: such entries are left out.
bool FitsPathBuffer(size_t Length) { return Length <= static_cast<size_t>(MAX_PATH); }

bool IsDirectory(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The kind of a shortcut's target, with the target path when it has one.
TItemKind LinkTarget(const std::string& LinkFile, std::string& TargetPath) {
  // Cleared first, so every return that finds no path leaves it empty.
  TargetPath.clear();
  if (LinkFile.empty()) return ikFile;
  try {
    TIShellLink link(LinkFile);
    if (!link.LoadReadOnly()) return ikFile;
    if (link.HasPath()) {
      TargetPath = LibPathBuffer;
      if (TargetPath.empty()) return ikBrokenLink;
      // Tested before IsDirectory, since a root that answers as a directory would otherwise be
      // returned as ikLinkToFolder, and TFileFolder::FindNext would not set its drive letter.
      if (IsDriveRoot(TargetPath)) return ikLinkToDrive;
      if (IsDirectory(TargetPath)) return ikLinkToFolder;
      if (IsFile(TargetPath)) return ikFile;
      return ikBrokenLink;
    }
    // Without a path the target is known only by its ID list, and its kind is told from shell
    // attributes instead of the disk.
    TPIDLHolder target(link.GetIDList());
    if (!target.PIDL) return ikFile;
    bool ok = false;
    std::string where;
    GetPIDLLocation(target.PIDL, ok, where);
    if (!ok) return ikBrokenLink;
    int a = GetPIDLAttributes(target.PIDL);
    // Has to come before the bit tests: -1 has every bit set and would pass for a folder in the
    // file system.
    if (a == -1) return ikBrokenLink;
    const bool folder = a & SFGAO_FOLDER, fileSystem = a & SFGAO_FILESYSTEM;
    if (folder && fileSystem) return ikLinkToFolder;
    if (folder) return ikLinkToVirtualFolder;
    if (fileSystem) return ikFile;
    return ikLinkToVirtualItem;
  } catch (const Exception&) {
    // A shortcut that raises while being read counts as a plain file, so one bad link does not end
    // the listing of its folder.
    return ikFile;
  }
}

// Name ends in Tail (lower case) with ASCII letters in any case, as SameText
// compares: for a name without a backslash, the same as its extension being
// Tail when Tail has one dot.
bool EndsWithText(const std::string& Name, const char* Tail) {
  const size_t n = std::strlen(Tail);
  // Keeps the unsigned subtraction below from wrapping when the name is shorter than the tail.
  if (Name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // For "A.LNK" and ".lnk" the sizes are 5 and 4, so the comparison starts at index 1, the dot.
    const char c = Name[Name.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != Tail[i]) return false;
  }
  return true;
}

// The name after the last backslash; the whole text when that is empty.
std::string LastPart(const std::string& Path) {
  std::string n = ExtractFileName(Path);
  return n.empty() ? Path : n;
}

}  // namespace

// Drops the target path. TFileFolder::FindNext calls LinkTarget itself because it needs the path
// for the drive letter.
TItemKind LinkTargetKind(const std::string& LinkFile) {
  std::string target;
  return LinkTarget(LinkFile, target);
}

std::string LauncherCaption(const std::string& Path) {
  const std::string name = LastPart(Path);
  // The extension has 8 characters, so a name of 8 or fewer has nothing before it. That test also
  // keeps the start given to substr from wrapping.
  if (name.size() <= 8 || !SameText(name.substr(name.size() - 8), ".desktop")) return "";
  SHFILEINFO info;
  if (!SHGetFileInfo(Path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME)) return "";
  std::string shown(info.szDisplayName, strnlen(info.szDisplayName, sizeof info.szDisplayName));
  // An empty result means that the file name is shown, so a display name equal to it is not worth
  // storing.
  return shown == name ? "" : shown;
}

// ---- TFileItem

TFileItem::~TFileItem() {
  // The item owns both its list and its icon, so neither may be shared with another item.
  FreePIDL(IDList);
  FreeIcon(Icon);
}

// Virtual, and used by TFileFolder::GetItemPath: an override changes the path that renaming,
// deleting and icon loading work on.
void TFileItem::FullName(std::string& AName) { AName = Name; }

// ---- TWinFolder

TWinFolder::~TWinFolder() {
  // The lists are made by the derived constructors but freed here, so the derived destructors
  // release only their search or shell objects.
  FreePIDL(IDList);
  FreePIDL(ParentIDList);
}

HICON TWinFolder::ItemIcon(TFileItem* Item) {
  if (!Item) return 0;
  if (!Item->IconAsked) {
    // Set before loading, so an icon that cannot be had is asked for once and stays 0 instead of
    // being tried again at each paint.
    Item->IconAsked = true;
    Item->Icon = LoadIcon(Item);
  }
  return Item->Icon;
}

void TWinFolder::GetName(std::string& AName) {
  std::string p;
  // Works for both folder classes through the virtual GetPath: "Desktop\My Computer" gives "My
  // Computer", and "Desktop" alone is returned whole.
  GetPath(p);
  AName = LastPart(p);
}

// ---- TFileFolder

TFileFolder::TFileFolder(const std::string& APath) { Open(APath); }

TFileFolder::TFileFolder(LPCITEMIDLIST AIDList) {
  std::string p;
  PathFromIDList(AIDList, p);
  Open(p);
}

// The path constructor is private, so this is the way in from outside. The caller owns the new
// folder.
TFileFolder* TFileFolder::CreateFromPath(const std::string& APath) { return new TFileFolder(APath); }

void TFileFolder::Open(const std::string& APath) {
  // The loop after this drops trailing backslashes but keeps the one after a colon: "C:\Docs\"
  // becomes "C:\Docs", while "C:\" stays as it is.
  ExpandPath(APath, Path);
  while (Path.size() > 1 && Path.back() == '\\' && Path[Path.size() - 2] != ':') Path.pop_back();
  // Checked before the ID lists are made, so a failure here has none to free. The message falls
  // back to the path as given when expanding left nothing.
  if (Path.empty() || !IsDirectory(Path))
    ErrorAbort("Cannot find directory \"" + (Path.empty() ? APath : Path) + "\"");
  const char last = Path.back();
  // Item paths are made by plain joining, so this has to end in a separator: "C:\Docs" gives
  // "C:\Docs\", and "C:\" is not given a second one.
  PathSlash = last == ':' || last == '\\' ? Path : Path + "\\";
  FindHandle = INVALID_HANDLE_VALUE;
  IDList = GetIDList(Path);
  ParentIDList = ParentPIDL(IDList);
  Writable = IsUsableDrive(Path);
  IsVirtual = false;
}

TFileFolder::~TFileFolder() { CloseSearch(); }

// Can be called repeatedly, as the handle is reset after closing. FindFirst uses it to restart and
// the destructor to finish.
void TFileFolder::CloseSearch() {
  if (FindHandle != INVALID_HANDLE_VALUE) FindClose(FindHandle);
  FindHandle = INVALID_HANDLE_VALUE;
  More = false;
}

void TFileFolder::GetPath(std::string& APath) { APath = Path; }

// Reads one entry ahead into FindData. The result is true even when the search finds nothing; the
// caller learns that from the first FindNext.
bool TFileFolder::FindFirst() {
  CloseSearch();
  FindHandle = FindFirstFile((PathSlash + "*.*").c_str(), &FindData);
  More = FindHandle != INVALID_HANDLE_VALUE;
  return true;
}

bool TFileFolder::FindNext(TFileItem* Item, bool LargeIcon) {
  // While More is true, FindData holds an entry not yet handed out. Each call uses that entry and
  // then reads the one after it.
  if (FindHandle == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    while (More && (std::strcmp(FindData.cFileName, ".") == 0 || std::strcmp(FindData.cFileName, "..") == 0))
      More = FindNextFile(FindHandle, &FindData);
    if (!More) return false;
    const size_t length = std::strlen(FindData.cFileName);
    if (FitsPathBuffer(PathSlash.size() + length)) {
      Item->Name.assign(FindData.cFileName, length);
      Item->Attributes = FindData.dwFileAttributes;
      break;
    }
    // The entry was too long, so the next one is fetched and goes through the dot test again.
    More = FindNextFile(FindHandle, &FindData);
  }
  Item->IconLarge = LargeIcon;
  Item->Caption.clear();
  if (Item->Attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // Directories are settled first, so a directory named "x.lnk" is never opened as a shortcut.
    Item->ItemKind = ikFolder;
  } else if (EndsWithText(Item->Name, ".lnk")) {
    std::string target;
    Item->ItemKind = LinkTarget(PathSlash + Item->Name, target);
    // The target cannot be empty here, because LinkTarget returns ikLinkToDrive only after its
    // test for an empty path.
    if (Item->ItemKind == ikLinkToDrive) Item->Drive = target[0];
  } else {
    Item->ItemKind = ikFile;
    // Only a desktop entry may show another name: no path is made for the rest.
    const std::string& n = Item->Name;
    if (n.size() > 8 && EndsWithText(n, ".desktop")) Item->Caption = LauncherCaption(PathSlash + n);
  }
  // Comes last because it overwrites FindData; the item already has its own copy of the name and
  // attributes.
  More = FindNextFile(FindHandle, &FindData);
  return true;
}

// Folders and hidden entries have icons of their own; other files share
// their extension's icon through the cache.
HICON TFileFolder::LoadIcon(TFileItem* Item) {
  std::string full;
  GetItemPath(Item, full);
  const BYTE size = Item->IconLarge ? 1 : 0;
  if (Item->Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) return GetShellIcon(full, size);
  return GetFileIcon(full, size);
}

bool TFileFolder::CanRename(TFileItem* Item) {
  if (!Item || !Writable) return false;
  std::string p;
  GetItemPath(Item, p);
  // Asks the disk again instead of using Item->Attributes, so a file removed or made read-only
  // since the listing is refused.
  DWORD a = GetFileAttributes(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_READONLY);
}

bool TFileFolder::CanDelete(TFileItem* Item) { return CanRename(Item); }

void TFileFolder::GetItemPath(TFileItem* Item, std::string& APath) {
  std::string n;
  Item->FullName(n);
  APath = PathSlash + n;
}

PItemIDList TFileFolder::GetItemIDList(TFileItem* Item) {
  std::string p;
  GetItemPath(Item, p);
  return GetIDList(p);
}

bool TFileFolder::Rename(TFileItem* Item, const std::string& NewName) {
  std::string from, to;
  GetItemPath(Item, from);
  // NewName is joined to this folder's path. The item keeps its old Name afterwards, unlike in
  // TVirtualFolder::Rename, where its ID list is replaced.
  AddPath(Path, NewName, to);
  return RenameFileItem(from, to);
}

bool TFileFolder::Delete(TFileItem* Item) {
  std::string p;
  GetItemPath(Item, p);
  return DeleteFiles(p);
}

// ---- TVirtualFolder

TVirtualFolder::TVirtualFolder(LPCITEMIDLIST AIDList) {
  if (SHGetDesktopFolder(&ShellFolder) != S_OK || !ShellFolder) {
    ShellFolder = nullptr;
    ErrorAbort("Failed to open DesktopFolder.");
  }
  IDList = CopyPIDL(AIDList);
  ParentIDList = ParentPIDL(IDList);
  std::string p;
  PathFromIDList(IDList, p);
  // A folder with no file system path counts as virtual.
  IsVirtual = p.empty();
  InMyComputer = IsMyComputer(IDList);
  DisplayPath = "Desktop";
  try {
    // Goes down from the desktop one ID at a time, since each ID has meaning only to the folder
    // above it. An empty list skips the loop and leaves the desktop itself open.
    for (LPCITEMIDLIST step = IDList; IsValidPIDL(step); StepItemID(step)) {
      TPIDLHolder one(FirstItemID(step));
      std::string name;
      // Has to be asked before the bind below, while ShellFolder is still the parent of this ID.
      DisplayNameOfID(one.PIDL, SHGDN_INFOLDER, name);
      DisplayPath += "\\" + name;
      IShellFolder* next = nullptr;
      HRESULT hr = ShellFolder->BindToObject(one.PIDL, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next));
      ShellFolder->Release();
      // The old folder is already released, so the pointer is replaced before ErrorAbort can
      // raise; otherwise the handler would release it a second time.
      ShellFolder = hr == S_OK ? next : nullptr;
      if (!ShellFolder) ErrorAbort("Failed to open virtual folder.");
    }
  } catch (...) {
    // The constructor does not finish, so the destructors do not run.
    Release();
    FreePIDL(IDList);
    FreePIDL(ParentIDList);
    throw;
  }
}

TVirtualFolder::~TVirtualFolder() { Release(); }

// Clears both pointers, so the constructor's handler, the destructor and later calls can rely on
// null meaning released.
void TVirtualFolder::Release() {
  if (Enumerator) Enumerator->Release();
  Enumerator = nullptr;
  if (ShellFolder) ShellFolder->Release();
  ShellFolder = nullptr;
}

void TVirtualFolder::GetPath(std::string& APath) { APath = DisplayPath; }

int TVirtualFolder::GetAttributes(LPCITEMIDLIST ItemID) {
  // The mask goes in as the bits asked for and comes back as the bits the item has, hence all
  // ones.
  DWORD a = 0xFFFFFFFFu;
  if (!ShellFolder || ShellFolder->GetAttributesOf(1, &ItemID, &a) != S_OK) return -1;
  return static_cast<int>(a);
}

void TVirtualFolder::DisplayNameOfID(LPCITEMIDLIST ItemID, DWORD Flags, std::string& AName) {
  AName.clear();
  if (!ItemID || ItemIDSize(ItemID) == 0) return;
  STRRET ret;
  if (!ShellFolder || ShellFolder->GetDisplayNameOf(ItemID, Flags, &ret) != S_OK) Abort();
  switch (ret.uType) {
    case STRRET_CSTR:
      AName.assign(ret.cStr, strnlen(ret.cStr, sizeof ret.cStr));
      break;
    case STRRET_OFFSET: {
      // The name lies inside the item ID itself, at an offset counted from its start.
      const char* p = reinterpret_cast<const char*>(ItemID) + ret.uOffset;
      // Stops at the end of the ID: with size 20 and offset 6 at most 14 bytes are read, and an
      // offset past the end gives an empty name.
      AName.assign(p, strnlen(p, ItemIDSize(ItemID) > ret.uOffset ? ItemIDSize(ItemID) - ret.uOffset : 0));
      break;
    }
    case STRRET_WSTR:
      // The whole name, however long: the caller decides what does not fit.
      if (ret.pOleStr) {
        // Copied before the string goes back to the shell's allocator, which has to be the one to
        // free it.
        AName = ret.pOleStr;
        IMalloc* m = nullptr;
        if (SHGetMalloc(&m) == S_OK && m) {
          m->Free(ret.pOleStr);
          m->Release();
        }
      }
      break;
    default:
      ReportFailure("TVirtualFolder.DisplayNameOfID", 2);
  }
}

bool TVirtualFolder::FindFirst() {
  if (Enumerator) Enumerator->Release();
  Enumerator = nullptr;
  if (!ShellFolder ||
      ShellFolder->EnumObjects(GetMainFormHandle(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                               &Enumerator) != S_OK)
    Enumerator = nullptr;
  // Unlike TFileFolder::FindFirst, this reports failure when the folder cannot be listed.
  return Enumerator != nullptr;
}

bool TVirtualFolder::FindNext(TFileItem* Item, bool LargeIcon) {
  if (!Enumerator) return false;
  for (;;) {
    // Frees the list left from an earlier use of the item, or from an entry skipped by a continue
    // below.
    FreePIDL(Item->IDList);
    DWORD fetched = 0;
    LPITEMIDLIST next = nullptr;
    if (Enumerator->Next(1, &next, &fetched) != S_OK || !next) return false;
    Item->IDList = next;
    Item->Attributes = static_cast<DWORD>(GetAttributes(Item->IDList));
    std::string name;
    if (Item->TestAttributes(SFGAO_FILESYSTEM)) {
      std::string parsing;
      DisplayNameOfID(Item->IDList, SHGDN_FORPARSING, parsing);
      if (InMyComputer) {
        bool ok = false;
        std::string desc;
        DriveDescription(parsing, FileMenuOptions ? FileMenuOptions->DisplayRemovableDriveNames : true, ok, desc);
        // The name begins with the drive's root, which Rename cuts out again as the first three
        // characters.
        name = parsing + " " + desc;
        // The cast keeps characters above 127 from reaching toupper as negative values.
        Item->Drive = parsing.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(parsing[0])));
      } else {
        if (!FitsPathBuffer(parsing.size())) continue;
        name = LastPart(parsing);
      }
    } else {
      DisplayNameOfID(Item->IDList, SHGDN_INFOLDER, name);
    }
    if (!FitsPathBuffer(name.size())) continue;
    Item->Name = name;
    break;
  }
  TPIDLHolder abs(GetItemIDList(Item));
  Item->IconLarge = LargeIcon;
  const bool folder = Item->TestAttributes(SFGAO_FOLDER), fileSystem = Item->TestAttributes(SFGAO_FILESYSTEM);
  if (folder && fileSystem) {
    // The same attribute bits mean a drive inside My Computer and a directory elsewhere.
    Item->ItemKind = InMyComputer ? ikDrive : ikFolder;
  } else if (folder) {
    Item->ItemKind = ikVirtualFolder;
  } else if (!fileSystem) {
    Item->ItemKind = ikVirtualItem;
  } else if (Item->TestAttributes(SFGAO_LINK)) {
    std::string p;
    PathFromIDList(abs.PIDL, p);
    Item->ItemKind = LinkTargetKind(p);
  } else {
    Item->ItemKind = ikFile;
  }
  return true;
}

HICON TVirtualFolder::LoadIcon(TFileItem* Item) {
  TPIDLHolder abs(GetItemIDList(Item));
  return Item->IconLarge ? GetPIDLIcon(abs.PIDL) : GetPIDLSmallIcon(abs.PIDL);
}

bool TVirtualFolder::CanRename(TFileItem* Item) {
  // Drives are allowed whatever the shell says, because Rename sets their volume label instead of
  // renaming an item.
  return Item && (Item->ItemKind == ikDrive || Item->TestAttributes(SFGAO_CANRENAME));
}

bool TVirtualFolder::CanDelete(TFileItem* Item) { return Item && Item->TestAttributes(SFGAO_CANDELETE); }

void TVirtualFolder::GetItemPath(TFileItem* Item, std::string& APath) {
  TPIDLHolder abs(GetItemIDList(Item));
  PathFromIDList(abs.PIDL, APath);
}

PItemIDList TVirtualFolder::GetItemIDList(TFileItem* Item) { return ConcatPIDLs(IDList, Item->IDList); }

bool TVirtualFolder::Rename(TFileItem* Item, const std::string& NewName) {
  if (Item->ItemKind == ikDrive) return SetVolumeLabelStr(Item->Name.substr(0, 3), NewName);
  if (!ShellFolder) return false;
  LPITEMIDLIST renamed = nullptr;
  if (ShellFolder->SetNameOf(GetMainFormHandle(), Item->IDList, NewName.c_str(), SHGDN_NORMAL, &renamed) != S_OK)
    return false;
  // Renaming can give the item a new ID, and the old one might no longer find it. With no new ID
  // returned, the item keeps its list.
  if (renamed) {
    FreePIDL(Item->IDList);
    Item->IDList = renamed;
  }
  return true;
}

bool TVirtualFolder::Delete(TFileItem* Item) {
  PItemIDList abs = GetItemIDList(Item);
  // Results up to 32 are errors, as with ShellExecute.
  bool ok = ExecuteIDList("Delete", abs, "") > 32;
  FreePIDL(abs);
  return ok;
}
