// Looking up an item of a special folder in the shell namespace, for tests.
#pragma once

#include <functional>

#include "QelLibrary.h"
#include "ShlObj.h"

namespace testsupport {

// The first item of the special folder for which Match is true, as an
// absolute list the caller frees; nil when there is none.
inline PItemIDList FindInSpecialFolder(int Csidl, const std::function<bool(LPCITEMIDLIST)>& Match) {
  PItemIDList folder = nullptr;
  if (!GetSpecialFolderIDList(folder, Csidl)) return nullptr;
  TPIDLHolder f(folder);
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  IShellFolder* sf = nullptr;
  desktop->BindToObject(folder, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&sf));
  desktop->Release();
  PItemIDList found = nullptr;
  IEnumIDList* e = nullptr;
  if (sf && sf->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e) == S_OK) {
    PItemIDList rel = nullptr;
    DWORD got = 0;
    while (!found && e->Next(1, &rel, &got) == S_OK && got == 1) {
      PItemIDList abs = ConcatPIDLs(folder, rel);
      FreePIDL(rel);
      if (Match(abs))
        found = abs;
      else
        FreePIDL(abs);
    }
    e->Release();
  }
  if (sf) sf->Release();
  return found;
}

}  // namespace testsupport
