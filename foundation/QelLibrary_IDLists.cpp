// Item ID lists: allocation, walking, comparing, cutting and joining; special
// folders with the three pseudo folders of the program's own; what the shell
// tells of a list; printers and the Recycle Bin as drop targets; a path's list.
#include <cstring>
#include <string>

#include "QelLibrary.h"
#include "ShlObj.h"
#include "SysUtils.h"
#include "WinUser.h"
#if __has_include("MessageBoxes.h")
#include "MessageBoxes.h"
#else
// Until the message boxes unit is in the tree: the platform's box under the same title.
namespace {
void ShowError(const std::string& Text) { ::MessageBox(0, Text.c_str(), "Lumorra Error", MB_ICONHAND); }
[[noreturn]] void ErrorAbort(const std::string& Text) {
  ShowError(Text);
  Abort();
}
}  // namespace
#endif

// The order counts: SpecialFolderOf returns the first id whose list matches, so of two ids that
// name the same folder the earlier one wins.
const int SpecialFolderIds[SpecialFolderIdCount] = {
    csidlWindowsDir, csidlSystemDir,   csidlTempDir,   CSIDL_BITBUCKET, CSIDL_CONTROLS,
    CSIDL_DESKTOPDIRECTORY, CSIDL_DRIVES, CSIDL_FAVORITES, CSIDL_FONTS,   CSIDL_INTERNET,
    CSIDL_NETHOOD,   CSIDL_NETWORK,    CSIDL_PERSONAL, CSIDL_PRINTERS,  CSIDL_PROGRAMS,
    CSIDL_RECENT,    CSIDL_STARTMENU,  CSIDL_STARTUP,  CSIDL_TEMPLATES};

namespace {

// ShellMalloc once the library has started; before that the same allocator
// fetched here, so that lists made early are freed the same way.
IMalloc* Shell() {
  if (ShellMalloc) return ShellMalloc;
  // Kept between calls, and asked for again on each call while it is still null.
  static IMalloc* m = nullptr;
  if (!m && SHGetMalloc(&m) != S_OK) m = nullptr;
  return m;
}

const BYTE* Bytes(LPCITEMIDLIST P) { return reinterpret_cast<const BYTE*>(P); }

// The length word at the start of an item, low byte first: bytes 14 01 (hex) give 0x0114, or 276.
// It is read byte by byte because an item of odd length leaves the next one on an odd address.
WORD CbAt(const BYTE* P) { return static_cast<WORD>(P[0] | (P[1] << 8)); }

// A new list of the Size bytes at Data (nil for none).
PItemIDList CopyBytes(const void* Data, int Size) {
  PItemIDList r = nullptr;
  if (Size > 0 && AllocPIDL(r, Size)) std::memcpy(r, Data, static_cast<size_t>(Size));
  return r;
}

// The last item of a valid list.
LPCITEMIDLIST LastItem(LPCITEMIDLIST PIDL) {
  // The list must have at least one item. NextItemID gives null at the end, which stops the loop;
  // a list of one item returns its own start.
  LPCITEMIDLIST a = PIDL;
  LPCITEMIDLIST b = NextItemID(a);
  while (IsValidPIDL(b)) {
    a = b;
    b = NextItemID(b);
  }
  return a;
}

// One slot for each pseudo folder, indexed by its id less csidlWindowsDir. The lists belong to
// this array, and callers outside get copies.
PItemIDList gPseudo[3] = {nullptr, nullptr, nullptr};

// Counts on the three pseudo ids being consecutive, with csidlWindowsDir the lowest and
// csidlTempDir the highest; gPseudo is indexed on the same footing.
bool IsPseudo(int CSIDL) { return CSIDL >= csidlWindowsDir && CSIDL <= csidlTempDir; }

// The cached list of a pseudo folder, made now when it is missing.
LPCITEMIDLIST PseudoList(int CSIDL) {
  PItemIDList& cached = gPseudo[CSIDL - csidlWindowsDir];
  if (!cached) {
    std::string dir;
    if (CSIDL == csidlWindowsDir)
      WindowsDir(dir);
    else if (CSIDL == csidlSystemDir)
      SystemDir(dir);
    else
      TempDirNoSlash(dir);
    // When this fails the slot stays null, so the next request tries again, and GetIDList may show
    // its error box again.
    cached = GetIDList(dir);
  }
  return cached;
}

}  // namespace

// ---- Allocation and structure

void FreePIDL(PItemIDList& PIDL) {
  // The caller's pointer is set to null, so freeing the same variable twice does nothing.
  if (!PIDL) return;
  if (IMalloc* m = Shell()) m->Free(PIDL);
  PIDL = nullptr;
}

// Size counts the items without their terminator. Two more bytes are allocated and the whole block
// is zeroed, so a list is properly ended as soon as its items are copied in. PIDL is null whenever
// the result is false; its old value is overwritten, not freed.
bool AllocPIDL(PItemIDList& PIDL, int Size) {
  PIDL = nullptr;
  if (Size <= 0) return false;
  IMalloc* m = Shell();
  void* p = m ? m->Alloc(static_cast<size_t>(Size) + 2) : nullptr;
  if (!p) return false;
  std::memset(p, 0, static_cast<size_t>(Size) + 2);
  PIDL = static_cast<PItemIDList>(p);
  return true;
}

WORD ItemIDSize(LPCITEMIDLIST PIDL) { return PIDL ? CbAt(Bytes(PIDL)) : 0; }

// Adds up the item lengths and leaves out the closing zero word: items of 20 and 30 bytes give 50,
// though the list takes up 52. AllocPIDL expects this same measure.
int PIDLSize(LPCITEMIDLIST PIDL) {
  if (!PIDL) return 0;
  int size = 0;
  for (const BYTE* p = Bytes(PIDL); CbAt(p) != 0; p += CbAt(p)) size += CbAt(p);
  return size;
}

bool IsValidPIDL(LPCITEMIDLIST PIDL) { return PIDL && CbAt(Bytes(PIDL)) != 0; }

// The exact opposite of IsValidPIDL: null and a list without items both stand for the desktop, the
// root of the namespace.
bool IsDesktopPIDL(LPCITEMIDLIST PIDL) { return !PIDL || CbAt(Bytes(PIDL)) == 0; }

// Returns null, not a pointer to the terminator, after the last item. The result points into the
// caller's list, so it must not be freed and lasts only as long as that list.
PItemIDList NextItemID(LPCITEMIDLIST PIDL) {
  if (!IsValidPIDL(PIDL)) return nullptr;
  const BYTE* next = Bytes(PIDL) + CbAt(Bytes(PIDL));
  if (CbAt(next) == 0) return nullptr;
  return reinterpret_cast<PItemIDList>(const_cast<BYTE*>(next));
}

bool StepItemID(PItemIDList& P) {
  P = NextItemID(P);
  return P != nullptr;
}

bool StepItemID(LPCITEMIDLIST& P) {
  P = NextItemID(P);
  return P != nullptr;
}

bool SameItemID(LPCITEMIDLIST P1, LPCITEMIDLIST P2) {
  if (P1 == P2) return true;
  if (!P1 || !P2) return false;
  WORD cb = CbAt(Bytes(P1));
  if (cb != CbAt(Bytes(P2))) return false;
  // The length words are already known to be equal, so only the bytes after them are compared.
  // Without the test for 2 or less, a length of 0 or 1 would make the count wrap round to a huge
  // number.
  return cb <= 2 || std::memcmp(Bytes(P1) + 2, Bytes(P2) + 2, cb - 2u) == 0;
}

// Compares bytes item by item. Two nulls are the same, but null and an empty list are not,
// although IsDesktopPIDL accepts both.
bool SamePIDL(LPCITEMIDLIST P1, LPCITEMIDLIST P2) {
  if (P1 == P2) return true;
  if (!P1 || !P2) return false;
  const BYTE* a = Bytes(P1);
  const BYTE* b = Bytes(P2);
  while (CbAt(a) != 0 && CbAt(b) != 0) {
    if (!SameItemID(reinterpret_cast<LPCITEMIDLIST>(a), reinterpret_cast<LPCITEMIDLIST>(b))) return false;
    a += CbAt(a);
    b += CbAt(b);
  }
  // The lists must end together; if only one has ended, it is merely the beginning of the other.
  return CbAt(a) == 0 && CbAt(b) == 0;
}

// The caller frees the copy. An empty list has size 0 and so gives null, just as a failed
// allocation does.
PItemIDList CopyPIDL(LPCITEMIDLIST PIDL) { return CopyBytes(PIDL, PIDLSize(PIDL)); }

// P1's terminator is not copied, so P2's items follow straight on: 20 and 30 bytes make a list of
// 50, with P2 at offset 20. Either part may be null or empty; if both are, the result is null.
PItemIDList ConcatPIDLs(LPCITEMIDLIST P1, LPCITEMIDLIST P2) {
  int s1 = PIDLSize(P1), s2 = PIDLSize(P2);
  PItemIDList r = nullptr;
  if (s1 + s2 == 0 || !AllocPIDL(r, s1 + s2)) return nullptr;
  if (s1) std::memcpy(r, P1, static_cast<size_t>(s1));
  if (s2) std::memcpy(reinterpret_cast<BYTE*>(r) + s1, P2, static_cast<size_t>(s2));
  return r;
}

PItemIDList ParentPIDL(LPCITEMIDLIST PIDL) {
  if (!IsValidPIDL(PIDL)) return nullptr;
  // The distance from the start to the last item is the parent's size. With items of 20 and 30
  // bytes the first 20 are copied; with a single item the distance is 0 and the result is null,
  // which stands for the desktop.
  return CopyBytes(PIDL, static_cast<int>(Bytes(LastItem(PIDL)) - Bytes(PIDL)));
}

PItemIDList FirstItemID(LPCITEMIDLIST PIDL) { return CopyBytes(PIDL, ItemIDSize(PIDL)); }

void MinimiseShellHeap() {
  if (IMalloc* m = Shell()) m->HeapMinimize();
}

// Checks a list held in a block of Size bytes without reading past them, which the walking
// routines above cannot do as they trust the length words. With Size 10, items of 6 and 4 bytes
// fit exactly and pass even with no terminator; items of 6 and 5 would reach 11 and fail.
bool PIDLFitsIn(LPCITEMIDLIST PIDL, int Size) {
  if (!PIDL || Size < 0) return false;
  const BYTE* p = Bytes(PIDL);
  int off = 0;
  while (off < Size) {
    // A single remaining byte cannot hold a length word.
    if (off + 2 > Size) return false;
    WORD cb = CbAt(p + off);
    if (cb == 0) return true;
    // An item's length includes its own two-byte length word, so 1 is impossible.
    if (cb < 2 || off + cb > Size) return false;
    off += cb;
  }
  return true;
}

// ---- Special folders

bool GetSpecialFolderIDList(PItemIDList& PIDL, int CSIDL) {
  PIDL = nullptr;
  if (IsPseudo(CSIDL)) {
    // A copy, so that the caller can free every result alike without harming the cache.
    PIDL = CopyPIDL(PseudoList(CSIDL));
  } else if (SHGetSpecialFolderLocation(GetMainFormHandle(), CSIDL, &PIDL) != S_OK) {
    FreePIDL(PIDL);
  }
  return PIDL != nullptr;
}

bool IsSpecialFolder(LPCITEMIDLIST PIDL, int CSIDL) {
  // Needed because SamePIDL takes two nulls as equal: without it a null list would match any
  // folder that could not be fetched.
  if (!PIDL) return false;
  TPIDLHolder folder;
  GetSpecialFolderIDList(folder.PIDL, CSIDL);
  return SamePIDL(PIDL, folder.PIDL);
}

bool IsMyComputer(LPCITEMIDLIST PIDL) { return IsSpecialFolder(PIDL, CSIDL_DRIVES); }
bool IsNetworkFolder(LPCITEMIDLIST PIDL) { return IsSpecialFolder(PIDL, CSIDL_NETWORK); }
bool IsRecycleBin(LPCITEMIDLIST PIDL) { return IsSpecialFolder(PIDL, CSIDL_BITBUCKET); }
bool IsPrintersFolder(LPCITEMIDLIST PIDL) { return IsSpecialFolder(PIDL, CSIDL_PRINTERS); }

int SpecialFolderOf(LPCITEMIDLIST PIDL) {
  // The desktop is answered with -1 before any folder is fetched, the same answer as for a list
  // that matches none.
  if (IsDesktopPIDL(PIDL)) return -1;
  for (int id : SpecialFolderIds) {
    TPIDLHolder folder;
    if (GetSpecialFolderIDList(folder.PIDL, id) && SamePIDL(PIDL, folder.PIDL)) return id;
  }
  return -1;
}

void LoadPseudoFolderCaches() {
  // Called only to fill the cache; the returned lists stay owned by gPseudo.
  for (int id = csidlWindowsDir; id <= csidlTempDir; ++id) PseudoList(id);
}

void FreePseudoFolderCaches() {
  // FreePIDL also clears each slot, so a later request simply builds the list again.
  for (PItemIDList& l : gPseudo) FreePIDL(l);
}

// ---- Shell information

int GetPIDLAttributes(LPCITEMIDLIST PIDL) {
  // As a number, -1 has every attribute bit set, so callers must test for it before they look at
  // single bits, as IsFolderPIDL and CanDeletePIDL do.
  if (!IsValidPIDL(PIDL)) return -1;
  TPIDLHolder copy(CopyPIDL(PIDL));
  if (!copy.PIDL) return -1;
  SHFILEINFO info;
  info.dwAttributes = 0;
  if (!SHGetFileInfo(reinterpret_cast<const char*>(copy.PIDL), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ATTRIBUTES))
    return -1;
  return static_cast<int>(info.dwAttributes);
}

bool HasAttributes(LPCITEMIDLIST PIDL, DWORD Mask) {
  // A failed query (-1) has every bit: the caller's shell call then fails on its own.
  return IsValidPIDL(PIDL) && (static_cast<DWORD>(GetPIDLAttributes(PIDL)) & Mask) == Mask;
}

bool IsFolderPIDL(LPCITEMIDLIST PIDL) {
  int a = GetPIDLAttributes(PIDL);
  return a != -1 && (static_cast<DWORD>(a) & SFGAO_FOLDER);
}

bool CanDeletePIDL(LPCITEMIDLIST PIDL) {
  int a = GetPIDLAttributes(PIDL);
  return a != -1 && (static_cast<DWORD>(a) & SFGAO_CANDELETE);
}

void DisplayNameOf(LPCITEMIDLIST PIDL, std::string& Name) {
  Name.clear();
  if (!IsValidPIDL(PIDL)) return;
  SHFILEINFO info;
  if (SHGetFileInfo(reinterpret_cast<const char*>(PIDL), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
    Name.assign(info.szDisplayName, strnlen(info.szDisplayName, sizeof info.szDisplayName));
}

void PathFromIDList(LPCITEMIDLIST PIDL, std::string& Path) {
  Path.clear();
  if (!PIDL) return;
  // LibPathBuffer is shared, so the text is copied out at once. A folder with no place in the file
  // system has no path and leaves Path empty.
  if (SHGetPathFromIDList(PIDL, LibPathBuffer)) Path = LibPathBuffer;
}

namespace {

HICON IconOf(LPCITEMIDLIST PIDL, UINT Size) {
  if (!PIDL) return 0;
  SHFILEINFO info;
  if (!SHGetFileInfo(reinterpret_cast<const char*>(PIDL), 0, &info, sizeof info,
                     SHGFI_PIDL | SHGFI_ICON | SHGFI_SHELLICONSIZE | Size))
    return 0;
  return info.hIcon;
}

// The text of a returned name, freeing what the shell allocated for it.
bool TakeName(STRRET& Ret, LPCITEMIDLIST Item, std::string& Name) {
  switch (Ret.uType) {
    case STRRET_CSTR:
      Name.assign(Ret.cStr, strnlen(Ret.cStr, MAX_PATH));
      return true;
    case STRRET_OFFSET:
      // The text lies inside the item itself, so Item must be the very list the name was asked
      // for, and still be alive.
      Name = reinterpret_cast<const char*>(Item) + Ret.uOffset;
      return true;
    case STRRET_WSTR:
      Name = Ret.pOleStr ? Ret.pOleStr : "";
      if (Name.size() > MAX_PATH) Name.resize(MAX_PATH);
      if (IMalloc* m = Shell()) m->Free(Ret.pOleStr);
      return true;
    default:
      return false;
  }
}

// Opens the namespace folder of an absolute list level by level, as the folder
// model opens a virtual folder, and builds its display path on the way.
IShellFolder* OpenFolder(LPCITEMIDLIST IDList, std::string& DisplayPath) {
  // The caller releases the returned folder. A null or empty list gives the desktop folder itself,
  // with "Desktop" as its path; each further level adds a backslash and its name.
  IShellFolder* folder = nullptr;
  if (SHGetDesktopFolder(&folder) != S_OK || !folder) ErrorAbort("Failed to open DesktopFolder.");
  DisplayPath = "Desktop";
  for (LPCITEMIDLIST p = IDList; IsValidPIDL(p); StepItemID(p)) {
    // A folder understands only items relative to itself, so each level is cut out as a list of
    // its own with a terminator.
    TPIDLHolder one(FirstItemID(p));
    STRRET ret;
    std::string name;
    if (!one.PIDL || folder->GetDisplayNameOf(one.PIDL, SHGDN_INFOLDER, &ret) != S_OK ||
        !TakeName(ret, one.PIDL, name)) {
      folder->Release();
      Abort();
    }
    DisplayPath += "\\" + name;
    IShellFolder* next = nullptr;
    HRESULT hr = folder->BindToObject(one.PIDL, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next));
    // The parent is let go whether or not the binding worked, so at every moment just one folder
    // is held.
    folder->Release();
    if (hr != S_OK || !next) ErrorAbort("Failed to open virtual folder.");
    folder = next;
  }
  return folder;
}

}  // namespace

HICON GetPIDLIcon(LPCITEMIDLIST PIDL) { return IconOf(PIDL, SHGFI_LARGEICON); }
HICON GetPIDLSmallIcon(LPCITEMIDLIST PIDL) { return IconOf(PIDL, SHGFI_SMALLICON); }

void GetPIDLLocation(LPCITEMIDLIST PIDL, bool& Ok, std::string& Text) {
  Text = "Desktop";
  Ok = false;
  if (IsDesktopPIDL(PIDL)) return;
  TPIDLHolder parent;
  // Set only once OpenFolder has returned, so the handler below can tell by it whether there is a
  // folder to release.
  IShellFolder* folder = nullptr;
  try {
    // Points into PIDL and is relative to the parent folder opened below, which is the form
    // GetAttributesOf wants.
    LPCITEMIDLIST last = LastItem(PIDL);
    parent.PIDL = ParentPIDL(PIDL);
    std::string path, name;
    folder = OpenFolder(parent.PIDL, path);
    DisplayNameOf(PIDL, name);
    Text = path + "\\" + name;
    // Only whether the folder knows the item matters, so the cheap bits are asked.
    DWORD attrs = SFGAO_FOLDER | SFGAO_FILESYSTEM;
    Ok = folder->GetAttributesOf(1, &last, &attrs) == S_OK;
    folder->Release();
  } catch (...) {
    if (folder) folder->Release();
    Ok = false;
    try {
      // Without a full path the text falls back to the item's bare display name, or to nothing if
      // that fails too.
      DisplayNameOf(PIDL, Text);
    } catch (...) {
      Text.clear();
    }
  }
}

// ---- Printers and the Recycle Bin

void GetPrinterOfPIDL(LPCITEMIDLIST PIDL, std::string& Name) {
  Name.clear();
  if (!IsValidPIDL(PIDL)) return;
  TPIDLHolder printers;
  if (!GetSpecialFolderIDList(printers.PIDL, CSIDL_PRINTERS)) return;
  LPCITEMIDLIST p = PIDL;
  LPCITEMIDLIST q = printers.PIDL;
  // Walks both lists side by side: PIDL must begin with every item of the printers folder.
  while (IsValidPIDL(q)) {
    if (!IsValidPIDL(p) || !SameItemID(p, q)) return;
    p = NextItemID(p);
    q = NextItemID(q);
  }
  // What remains must be exactly one item. None means the printers folder itself, more than one
  // something deeper inside it.
  if (!IsValidPIDL(p) || NextItemID(p)) return;
  int a = GetPIDLAttributes(PIDL);
  if (a != -1 && (static_cast<DWORD>(a) & SFGAO_CANRENAME)) DisplayNameOf(PIDL, Name);
}

void GetDropVerb(LPCITEMIDLIST PIDL, std::string& PrinterName, std::string& Verb) {
  PrinterName.clear();
  Verb.clear();
  if (!IsValidPIDL(PIDL)) return;
  if (IsRecycleBin(PIDL)) {
    Verb = "DELETE";
  } else if (IsPrintersFolder(PIDL)) {
    Verb = "PRINT";
  } else {
    // Reached only after the two folders are ruled out. The name is filled in for a single printer
    // alone, and both texts stay empty when the target is none of the three.
    GetPrinterOfPIDL(PIDL, PrinterName);
    if (!PrinterName.empty()) Verb = "PRINTTO";
  }
}

// ---- From a path

PItemIDList GetIDList(const std::string& Path) {
  // An empty path fails silently, while the failures below show a message. The caller frees the
  // list returned.
  if (Path.empty()) return nullptr;
  if (!FileOrFolderExists(Path)) {
    ShowError("QelLibrary.GetIDList has failed.\rUnable to locate file or folder :-\r" + Path);
    return nullptr;
  }
  IShellFolder* desktop = nullptr;
  if (SHGetDesktopFolder(&desktop) != S_OK || !desktop) {
    ShowError("QelLibrary.GetIDList has failed.\rUnable to create IShellLink object.");
    return nullptr;
  }
  std::string full;
  // The desktop folder parses full paths, so a relative one is expanded first; if that yields
  // nothing, the path is tried as given.
  ExpandPath(Path, full);
  if (full.empty()) full = Path;
  PItemIDList list = nullptr;
  DWORD eaten = 0;
  HRESULT hr = desktop->ParseDisplayName(GetMainFormHandle(), nullptr, full.c_str(), &eaten, &list, nullptr);
  desktop->Release();
  if (hr != S_OK || !list) {
    FreePIDL(list);
    ShowError("QelLibrary.GetIDList has failed.\r");
    return nullptr;
  }
  return list;
}
