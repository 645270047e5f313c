#include "FileOperations.h"

#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "WinBase.h"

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
