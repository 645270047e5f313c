// File operations: listing and opening a folder's entries, shell file operations.
#pragma once
#include <functional>
#include <string>
#include <vector>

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

// ---- The file clipboard (FileOperations_Clipboard.cpp).

class TUniTimer;
class TInfoWindow;

// Scoped: the canvas has a pen mode of the same name (pmCopy).
enum class TPasteMode : BYTE { pmNone, pmCopy, pmMove, pmShortcuts, pmClipboard };

// The program's own clipboard of files. Files put on it also go onto the
// system clipboard, as file managers keep them; a list another program put
// there replaces the own list whenever the clipboard is looked at.
class TPasteFiles : public TObject {
public:
  ~TPasteFiles() override;
  // Files: a file list or one path; Mode pmCopy (copy) or pmMove (cut).
  void SetFiles(const std::string& AFiles, TPasteMode AMode);
  TPasteMode GetMode();
  int GetCount();
  // With AbortIfEmpty an empty clipboard shows its status and ends silently.
  bool IsEmpty(bool AbortIfEmpty);
  // Another program's files on the system clipboard replace the list.
  bool ReadSystemClipboard();
  // Empties the system clipboard when it holds files.
  void ClearSystemClipboard();
  void ShowStatus();
  void HideStatus(TObject* Sender);
  // Into Target, a folder, a folder shortcut or a file (its folder); Mode
  // pmClipboard: the clipboard's own mode, asked when it does not say.
  void Paste(const std::string& Target, TPasteMode AMode);
  void PasteCaption(std::string& Caption);

  TUniTimer* StatusTimer = nullptr;
  TInfoWindow* InfoWindow = nullptr;
  std::string Files;
  std::string Destination;
  int Count = -1;
  bool FromClipboard = false;
  TPasteMode Mode = TPasteMode::pmNone;
  int StatusSeconds = -4;

private:
  // What the program last put on the system clipboard, to know it again.
  std::vector<std::string> FWritten;
  DWORD FWrittenEffect = 0;
  // The mode the system clipboard's files came with (pmClipboard: it does not say).
  TPasteMode FClipboardMode = TPasteMode::pmClipboard;
};

// ---- The pending drop (FileOperations_DragDrop.cpp).

class TFileDragDrop : public TObject {
public:
  ~TFileDragDrop() override;
  void SetSource(const std::string& Files);
  // IDList is borrowed: the caller keeps it alive while the drop is pending.
  void SetSourceIDList(LPCITEMIDLIST IDList);
  // Takes the files and the point (client coordinates) of a shell drop and
  // ends it.
  void SetFromDrop(HDROP Drop, POINT& Point);
  void SetTarget(const std::string& Path);
  // Borrowed as SetSourceIDList's; a target without a path takes its verb.
  void SetTargetIDList(LPCITEMIDLIST IDList);
  void SetOwnedIDList(PItemIDList IDList);
  // An ID list the drop borrowed is about to go: the drop lets go of it.
  void Forget(LPCITEMIDLIST IDList);

  bool HasSource();
  int GetCount();
  void GetSourceName(std::string& Name);
  void GetTargetName(std::string& Name);
  void GetSourceFile(std::string& Name);
  void GetSourceDir(std::string& Dir);
  void HintText(std::string& Text);
  // Whether the target takes the source; a shortcut target is followed.
  bool CanDrop();

  bool MoveToTarget();
  bool CopyToTarget();
  bool DeleteSource();
  bool ExecuteTargetVerb();
  bool OpenWithTarget();
  bool MakeLinks();

  std::string SourceFiles;
  std::string SourceFile;
  std::string SourceDir;
  std::string Target;
  LPCITEMIDLIST SourceIDList = nullptr;
  LPCITEMIDLIST TargetIDList = nullptr;
  PItemIDList OwnedIDList = nullptr;
  std::string TargetVerb;
  std::string VerbArgument;
  int Count = -1;

private:
  bool VerbTest();
  bool DropsOnItself();
};

// The names of a file list (each followed by #0; a last name without one counts).
std::vector<std::string> FileListNames(const std::string& Files);

// Made when the program starts, the clipboard first.
extern TPasteFiles* PasteFiles;
extern TFileDragDrop* FileDragDrop;
