// Icons of files: the per-extension caches of shell icons, and a launch
// button's icon by file and index.
#include "QelLibrary.h"

#include <algorithm>
#include <cstring>

#include "ShellAPI.h"
#include "ShlObj.h"
#include "SysUtils.h"
#include "WinIcons.h"
#include "WinReg.h"
#include "WinUser.h"

TIconCache* SmallIconCache = nullptr;
TIconCache* LargeIconCache = nullptr;

namespace {

// Programs, shortcuts, screen savers, icons and cursors have icons of their own.
const std::vector<std::string> NeverCached = {".EXE", ".PIF", ".LNK", ".SCR", ".ICO", ".CUR", ".ANI"};

TObject* AsObject(HICON Icon) { return reinterpret_cast<TObject*>(Icon); }
HICON AsIcon(TObject* Object) { return reinterpret_cast<HICON>(Object); }

std::string ReadDefault(HKEY Root, const std::string& SubKey) {
  HKEY key = 0;
  if (RegOpenKeyEx(Root, SubKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  char buf[1024];
  DWORD size = sizeof buf, type = 0;
  std::string value;
  if (RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0)
    value.assign(buf, strnlen(buf, std::min<size_t>(size, sizeof buf)));
  RegCloseKey(key);
  return value;
}

}  // namespace

// The program that opens a document: the first word of its type's open
// command. Shell execution gives the full answer where it is built.
[[gnu::weak]] std::string GetExecutable(const std::string& FileName) {
  std::string ext = ExtractFileExt(FileName);
  if (ext.empty() || !FileOrFolderExists(FileName)) return "";
  std::string type = ReadDefault(HKEY_CLASSES_ROOT, ext);
  if (type.empty()) return "";
  std::vector<std::string> words = SplitCommandLine(ReadDefault(HKEY_CLASSES_ROOT, type + "\\shell\\open\\command"));
  if (words.empty() || !FileOrFolderExists(words[0])) return "";
  return words[0];
}

// ---- TIconCache

TIconCache::TIconCache(const std::vector<std::string>& Exts) {
  SetCaseSensitive(false);
  SetSorted(true);
  for (const std::string& e : Exts) AddObject(e, nullptr);
}

TIconCache::~TIconCache() { Reset(); }

bool TIconCache::Cached(HICON Icon) const {
  if (!Icon) return false;
  return IndexOfObject(AsObject(Icon)) >= 0;
}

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
  if (r == 0) return GetShellIcon(FileName, Kind);
  if (r == IconNotCached) {
    HICON icon = GetShellIcon(FileName, Kind);
    // A file that cannot be found enters its extension as never cached.
    cache->AddIcon(ExtractFileExt(FileName), icon);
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
  if ((SmallIconCache && SmallIconCache->Cached(Icon)) || (LargeIconCache && LargeIconCache->Cached(Icon))) return;
  DestroyIcon(Icon);
}

HICON ExtractFileIcon(const std::string& FileName, WORD Index) {
  if (FileName.empty()) return 0;
  std::string ext = ExtractFileExt(FileName);
  if ((SameText(ext, ".LNK") || SameText(ext, ".PIF")) && !FileOrFolderExists(FileName)) return 0;
  if (Index == 0xFFFF) {
    HICON icon = GetShellIcon(FileName, ikShell);
    if (!icon) {
      std::string program = GetExecutable(FileName);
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
    std::string program = GetExecutable(FileName);
    if (!program.empty()) icon = extract(program);
  }
  if (!icon && Index == 0) icon = GetShellIcon(FileName, ikShell);
  return icon;
}

void FreeIconCaches() {
  delete SmallIconCache;
  SmallIconCache = nullptr;
  delete LargeIconCache;
  LargeIconCache = nullptr;
}
