// Icons of files: the per-extension caches of shell icons, and a launch
// button's icon by file and index.
#include "QelLibrary.h"

#include "ShellAPI.h"
#include "ShlObj.h"
#include "SysUtils.h"
#include "WinIcons.h"
#include "WinUser.h"

// Both caches stay null until GetFileIcon first needs them, and are null again after
// FreeIconCaches.
TIconCache* SmallIconCache = nullptr;
TIconCache* LargeIconCache = nullptr;

namespace {

// Programs, shortcuts, screen savers, icons, cursors and desktop entries have
// icons of their own.
const std::vector<std::string> NeverCached = {".EXE", ".PIF", ".LNK", ".SCR", ".ICO", ".CUR", ".ANI", ".DESKTOP"};

// A program of this platform, whatever its name ends in (it reports itself as
// a program made for Windows 4.0).
bool IsNativeProgram(const std::string& FileName) {
  std::uintptr_t type = GetExeType(FileName.c_str());
  return LOWORD(type) == 0x4550 && HIWORD(type) >= 0x0400;
}

// The string list keeps one object pointer per entry; here it carries an icon handle and is never
// used as a real object.
TObject* AsObject(HICON Icon) { return reinterpret_cast<TObject*>(Icon); }
HICON AsIcon(TObject* Object) { return reinterpret_cast<HICON>(Object); }

std::string ProgramOf(const std::string& FileName) {
  std::string exe;
  GetExecutable(FileName, exe);
  return exe;
}

}  // namespace

// ---- TIconCache

TIconCache::TIconCache(const std::vector<std::string>& Exts) {
  // Both settings come before the first entry is added, since Find relies on the sorted order. An
  // entry with a null object marks an extension whose icon must not be shared.
  SetCaseSensitive(false);
  SetSorted(true);
  for (const std::string& e : Exts) AddObject(e, nullptr);
}

TIconCache::~TIconCache() { Reset(); }

bool TIconCache::Cached(HICON Icon) const {
  // Null must be turned away, or it would match the never-cached entries, whose object is null.
  if (!Icon) return false;
  return IndexOfObject(AsObject(Icon)) >= 0;
}

// Gives one of three answers: 0 to ask the shell for this very file, IconNotCached for an
// extension not met yet, or the shared icon. "setup.exe" finds ".EXE" with a null object and so
// gives 0.
HICON TIconCache::GetIcon(const std::string& FileName) const {
  if (FileName.empty()) return 0;
  std::string ext = AnsiUpperCase(ExtractFileExt(FileName));
  if (ext.empty()) return 0;
  int i = 0;
  if (!Find(ext, i)) return IconNotCached;
  return AsIcon(Objects(i));
}

void TIconCache::AddIcon(const std::string& Ext, HICON Icon) { AddObject(Ext, AsObject(Icon)); }

void TIconCache::Reset() {
  // Runs backwards because Delete moves later entries down. Entries without an icon stay, so the
  // never-cached extensions outlive a reset.
  for (int i = Count() - 1; i >= 0; --i) {
    HICON icon = AsIcon(Objects(i));
    if (!icon) continue;
    DestroyIcon(icon);
    Delete(i);
  }
}

// ---- Routines

HICON GetShellIcon(const std::string& FileName, BYTE Kind) {
  if (!FileOrFolderExists(FileName)) return 0;
  SHFILEINFO info;
  UINT flags = SHGFI_ICON | SHGFI_SHELLICONSIZE | (Kind == ikSmall ? SHGFI_SMALLICON : 0);
  if (!SHGetFileInfo(FileName.c_str(), 0, &info, sizeof info, flags)) return 0;
  return info.hIcon;
}

HICON GetFileIcon(const std::string& FileName, BYTE Kind) {
  TIconCache*& cache = Kind == ikSmall ? SmallIconCache : LargeIconCache;
  if (!cache) cache = new TIconCache(NeverCached);
  HICON r = cache->GetIcon(FileName);
  // IconNotCached is not 0 either, so a program under an unknown extension is caught here too,
  // before its own icon could be stored for every file of that extension.
  if (r != 0 && IsNativeProgram(FileName)) r = 0;
  if (r == 0) return GetShellIcon(FileName, Kind);
  if (r == IconNotCached) {
    HICON icon = GetShellIcon(FileName, Kind);
    // A file that cannot be found enters its extension as never cached.
    cache->AddIcon(ExtractFileExt(FileName), icon);
    // From here on the cache owns this icon as well as handing it out, so callers should let go of
    // it through FreeIcon.
    return icon;
  }
  return r;
}

void ResetIconCaches() {
  if (SmallIconCache) SmallIconCache->Reset();
  if (LargeIconCache) LargeIconCache->Reset();
}

void FreeIcon(HICON Icon) {
  if (!Icon) return;
  // Shared icons are left alone, so a caller can pass any result of GetFileIcon without knowing
  // where it came from.
  if ((SmallIconCache && SmallIconCache->Cached(Icon)) || (LargeIconCache && LargeIconCache->Cached(Icon))) return;
  DestroyIcon(Icon);
}

HICON ExtractFileIcon(const std::string& FileName, WORD Index) {
  if (FileName.empty()) return 0;
  std::string ext = ExtractFileExt(FileName);
  if ((SameText(ext, ".LNK") || SameText(ext, ".PIF")) && !FileOrFolderExists(FileName)) return 0;
  // This index asks for the icon the shell shows, first for the file and then for the program
  // GetExecutable finds for it.
  if (Index == 0xFFFF) {
    HICON icon = GetShellIcon(FileName, ikShell);
    if (!icon) {
      std::string program = ProgramOf(FileName);
      if (!program.empty()) icon = GetShellIcon(program, ikShell);
    }
    return icon;
  }
  // 0 is no icon, 1 a file that holds none.
  auto extract = [&](const std::string& File) {
    HICON h = ExtractIcon(0, File.c_str(), Index);
    return h > 1 ? h : 0;
  };
  HICON icon = extract(FileName);
  if (!icon) {
    std::string program = ProgramOf(FileName);
    if (!program.empty()) icon = extract(program);
  }
  // Only index 0 falls back on the shell's icon; any other index that is found in neither file
  // gives 0.
  if (!icon && Index == 0) icon = GetShellIcon(FileName, ikShell);
  return icon;
}

void FreeIconCaches() {
  // The destructor calls Reset, which destroys the shared icons, so none of them may still be in
  // use.
  delete SmallIconCache;
  SmallIconCache = nullptr;
  delete LargeIconCache;
  LargeIconCache = nullptr;
}
