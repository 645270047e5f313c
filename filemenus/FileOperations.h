// File operations: listing and opening a folder's entries, shell file operations.
#pragma once
#include <functional>
#include <string>

#include "Classes.h"
#include "WinFind.h"

using TForEachFileCallback = std::function<bool(const std::string& Dir, const WIN32_FIND_DATA& FindData)>;

// True while OpenFolderItems starts a folder's entries.
extern bool OpeningFolderItems;
// The entry names collected by OpenFolderItems; exists only while it runs.
extern TStringList* FolderItemList;

bool ForEachFile(const std::string& Dir, const TForEachFileCallback& Callback);
bool OpenFolderItems(const std::string& Dir);

// Warns before working in a folder that needs the shell's own handling (a
// Briefcase); ends with the silent abort on Cancel or when Path does not exist.
void CheckSpecialFolder(const std::string& Path);
// Move, copy, delete or rename (FO_ codes) of a file list (names each followed
// by #0). True when it succeeded and the user refused nothing.
bool FileOperation(const std::string& Files, const std::string& Dest, int Op);
bool DeleteFiles(const std::string& Files);
bool RenameFileItem(const std::string& OldName, const std::string& NewName);
