// File operations: listing and opening a folder's entries, shell file operations.
#pragma once
#include <functional>
#include <string>

#include "Classes.h"
#include "QelLibrary.h"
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

// The file list (names each followed by #0) and count of a dropped-files
// handle, which stays open. Names of any length come whole.
void FilesFromDrop(HDROP Drop, int& Count, std::string& Files);
// Opens every name of a file list with its default verb.
void OpenFiles(const std::string& Files);
// Sends one file to a "Send To" entry: a shortcut's drop verb (a printer, the
// Recycle Bin), a folder (a copy) or a program (the file as its parameter).
bool SendToTarget(const std::string& FileName, const std::string& Target);

// Shortcut files.
// False when LinkFile exists and the user refuses to overwrite it.
bool ConfirmShortcutOverwrite(const std::string& LinkFile);
bool CreateLinkToIDList(const std::string& LinkFile, PItemIDList IDList);
// The file name (no folder) of a new shortcut to Path; '' when it has none.
void ShortcutFileName(const std::string& Path, std::string& Name);
// ".BAT", ".COM", or an ".EXE" that is no Windows program.
bool IsDosProgram(const std::string& Path);
bool CreateShortcut(const std::string& LinkFile, const std::string& Target);
// Shortcuts in DestDir to every name of a file list (shortcut files are
// copied); goes on after a failure and is True only when all succeeded.
bool MakeShortcuts(const std::string& Files, const std::string& DestDir);
