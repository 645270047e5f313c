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
