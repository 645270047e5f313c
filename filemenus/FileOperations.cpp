#include "FileOperations.h"

#include "Forms.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "WinBase.h"
#include "WinUser.h"

bool OpeningFolderItems = false;
TStringList* FolderItemList = nullptr;

bool ForEachFile(const std::string& Dir, const TForEachFileCallback& Callback) {
  std::string pattern;
  AddPath(Dir, "*.*", pattern);
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return true;
  bool result = true;
  do {
    std::string name = data.cFileName;
    bool dots = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (name == "." || name.rfind("..", 0) == 0);
    if (dots) continue;
    result = Callback(Dir, data);
  } while (result && FindNextFile(h, &data));
  FindClose(h);
  return result;
}

bool OpenFolderItems(const std::string& Dir) {
  DWORD attr = GetFileAttributes(Dir.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    ShowError("Invalid Directory :-\r" + Dir);
    return false;
  }
  FolderItemList = new TStringList();
  FolderItemList->SetSorted(true);
  FolderItemList->Duplicates = dupAccept;
  ForEachFile(Dir, [](const std::string&, const WIN32_FIND_DATA& Data) {
    if (Data.cFileName[0] != '.') FolderItemList->Add(Data.cFileName);
    return true;
  });
  OpeningFolderItems = true;
  try {
    for (int i = 0; i < FolderItemList->Count(); ++i) {
      std::string path;
      AddPath(Dir, FolderItemList->Strings(i), path);
      ExecuteFile("", path, "");
    }
  } catch (...) {
    OpeningFolderItems = false;
    delete FolderItemList;
    FolderItemList = nullptr;
    throw;
  }
  OpeningFolderItems = false;
  delete FolderItemList;
  FolderItemList = nullptr;
  return true;
}

void CheckSpecialFolder(const std::string& Path) {
  std::string path = Path;
  if (IsLinkFile(path)) {
    GetLinkTarget(Path, path);
    if (path.empty()) return;
  }
  DWORD attr = GetFileAttributes(path.c_str());
  if (path.empty() || attr == INVALID_FILE_ATTRIBUTES) ErrorAbort("An invalid operation has been detected.");
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY) || !(attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM))) return;
  std::string ini;
  AddPath(path, "Desktop.ini", ini);
  if (GetFileAttributes(ini.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  std::string name = path;
  while (name.size() > 1 && name.back() == '\\') name.pop_back();
  size_t slash = name.find_last_of('\\');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (ShowWarning("The folder " + name + " may require special handling.\r" +
                  "e.g. if this is a Briefcase, update information must be generated.\r" +
                  "The Lumorra cannot perform these actions.\r\r" + "Press Cancel to abort this operation.") ==
      IDCANCEL)
    Abort();
}

bool FileOperation(const std::string& Files, const std::string& Dest, int Op) {
  if (ModalBusy) return false;
  UINT func = static_cast<UINT>(Op);
  if (func == FO_DELETE || func == FO_RENAME) {
    const char* p = Files.c_str();
    std::string first = NextStr(p), dir;
    ExtractDir(first, dir);
    CheckSpecialFolder(dir);
  } else {
    CheckSpecialFolder(Dest);
  }
  WORD flags = GetKeyState(VK_SHIFT) < 0 ? 0 : FOF_ALLOWUNDO;
  if (Files.empty() || (Dest.empty() && func != FO_DELETE)) return false;
  // The list ends with an empty name, also when the last name came without its #0.
  std::string from = Files;
  if (from.back() != '\0') from += '\0';
  from += '\0';
  SHFILEOPSTRUCT op;
  op.hwnd = GetMainFormHandle();
  op.wFunc = func;
  op.pFrom = from.c_str();
  op.pTo = func == FO_DELETE ? nullptr : Dest.c_str();
  op.fFlags = flags;
  static const char* const titles[] = {"Move", "Copy", "Delete", "Rename"};
  std::string title = Application ? Application->Title() : "";
  ModalBusy = true;
  if (Application && func >= FO_MOVE && func <= FO_RENAME) Application->SetTitle(std::string(titles[func - 1]) + " files");
  bool ok = false;
  try {
    ok = SHFileOperation(&op) == 0 && !op.fAnyOperationsAborted;
  } catch (...) {
    ModalBusy = false;
    if (Application) Application->SetTitle(title);
    ActivateApplication();
    throw;
  }
  ModalBusy = false;
  if (Application) Application->SetTitle(title);
  ActivateApplication();
  return ok;
}

bool DeleteFiles(const std::string& Files) { return FileOperation(Files, "", FO_DELETE); }

bool RenameFileItem(const std::string& OldName, const std::string& NewName) {
  return FileOperation(OldName, NewName, FO_RENAME);
}
