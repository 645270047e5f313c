/*
 * Lists and opens the entries of folders, has the shell copy, move, delete and rename, and makes
 * shortcuts. Several files travel as one string with a zero byte after each name, which NextStr
 * walks through. Deleting, renaming, sending to a folder and copying shortcut files go through
 * FileOperation, and ModalBusy lets it run only once at a time. CheckSpecialFolder stops an
 * operation by an exception, so a caller that wants a plain False has to catch it, as
 * MakeShortcuts does around its own check.
 */
#include "FileOperations.h"

#include "Forms.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShellAPI_Drop.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinUser.h"

bool OpeningFolderItems = false;
TStringList* FolderItemList = nullptr;

bool ForEachFile(const std::string& Dir, const TForEachFileCallback& Callback) {
  std::string pattern;
  AddPath(Dir, "*.*", pattern);
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern.c_str(), &data);
  // A folder that cannot be listed counts as walked to its end: False comes only from a callback
  // that stopped.
  if (h == INVALID_HANDLE_VALUE) return true;
  bool result = true;
  do {
    std::string name = data.cFileName;
    bool dots = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (name == "." || name.rfind("..", 0) == 0);
    // In a do loop continue goes to the while test, so FindNextFile still moves on to the next
    // entry.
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
  // The names are gathered before anything is started, so files that the started programs make or
  // delete cannot disturb the walk; names beginning with a dot are left out.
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
  // True means the entries were tried; the results of ExecuteFile are not looked at.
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
  // Windows looks for Desktop.ini only in a folder marked read-only or system, so a folder without
  // either mark needs no warning.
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
  // Deleting and renaming change the folder that holds the files, so that one is checked, by the
  // first name of the list; the others check the destination.
  if (func == FO_DELETE || func == FO_RENAME) {
    const char* p = Files.c_str();
    std::string first = NextStr(p), dir;
    ExtractDir(first, dir);
    CheckSpecialFolder(dir);
  } else {
    CheckSpecialFolder(Dest);
  }
  // A negative GetKeyState means Shift is down; then nothing can be undone and deleted files skip
  // the Recycle Bin.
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
  // The FO_ codes run from 1 to 4, so FO_DELETE, 3, takes titles[2] and shows "Delete files"; the
  // range test keeps other codes out of the array.
  if (Application && func >= FO_MOVE && func <= FO_RENAME) Application->SetTitle(std::string(titles[func - 1]) + " files");
  bool ok = false;
  try {
    // A cancelled operation can still return 0, so the abort flag is tested too.
    ok = SHFileOperation(&op) == 0 && !op.fAnyOperationsAborted;
  } catch (...) {
    // Left set, the flag would make every later call return False at its start.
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

void FilesFromDrop(HDROP Drop, int& Count, std::string& Files) {
  Files.clear();
  Count = static_cast<int>(DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0));
  for (int i = 0; i < Count; ++i) {
    // The name's own length, not a path buffer's: a cut name would be another file.
    UINT length = DragQueryFile(Drop, static_cast<UINT>(i), nullptr, 0);
    if (length == 0) continue;
    // The length leaves out the closing zero byte: C:\a.txt has 8 characters, needs 9 bytes and is
    // cut back to 8.
    std::string name(length + 1, '\0');
    UINT got = DragQueryFile(Drop, static_cast<UINT>(i), name.data(), length + 1);
    name.resize(got);
    if (!name.empty()) Files += name + '\0';
  }
}

void OpenFiles(const std::string& Files) {
  const char* p = Files.c_str();
  const char* end = p + Files.size();
  // After a last name without its own zero byte NextStr leaves p beyond end, so the position must
  // be tested before *p is read.
  while (p < end && *p) {
    std::string name = NextStr(p);
    ExecuteFile("", name, "");
  }
}

bool SendToTarget(const std::string& FileName, const std::string& Target) {
  std::string target = Target;
  if (IsLinkFile(Target)) {
    GetLinkTarget(Target, target);
    // No target path, as with a printer: the shortcut's drop verb is run on the file instead, and
    // without a verb nothing is sent.
    if (target.empty()) {
      std::string printer, verb;
      GetLinkDropInfo(Target, printer, verb);
      if (verb.empty()) return false;
      std::string param;
      QuoteParam(printer, param);
      return ExecuteFile(verb, FileName, param) > 32;
    }
  }
  bool ok;
  DWORD attr = GetFileAttributes(target.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    ok = FileOperation(FileName, target, FO_COPY);
  } else {
    std::string param;
    FormatParam(FileName, target, 5, param);
    ok = ExecuteFile("Open", target, param) > 32;
  }
  if (!ok) ShowError("Failed to send item(s) to \"" + target + "\"");
  return ok;
}

bool ConfirmShortcutOverwrite(const std::string& LinkFile) {
  if (!FileOrFolderExists(LinkFile)) return true;
  return ShowWarning("Shortcut already exists : \"" + LinkFile + "\"") != IDCANCEL;
}

bool CreateLinkToIDList(const std::string& LinkFile, PItemIDList IDList) {
  try {
    if (!ConfirmShortcutOverwrite(LinkFile)) return false;
    TIShellLink link(LinkFile);
    if (!link.Ok || !link.ShellLink) return false;
    if (link.ShellLink->SetIDList(IDList) != S_OK) return false;
    return link.Save();
  } catch (const EAbort&) {
    // EAbort must be caught before the general handler, or a silent abort would turn into a plain
    // False.
    throw;
  } catch (...) {
    return false;
  }
}

void ShortcutFileName(const std::string& Path, std::string& Name) {
  Name.clear();
  if (Path.empty()) return;
  if (Application && AnsiSameText(Path, Application->ExeName())) {
    Name = "Dravelin Lumorra.LNK";
    return;
  }
  if (IsDriveRoot(Path)) {
    std::string root, desc;
    DriveRoot(Path, root);
    bool ok = false;
    DriveDescription(root, false, ok, desc);
    if (!ok || desc.empty()) return;
    Name = "Drive (" + UpperCase(root.substr(0, 1)) + ") " + desc + ".LNK";
    return;
  }
  std::string name = Path;
  while (name.size() > 1 && name.back() == '\\') name.pop_back();
  size_t slash = name.find_last_of('\\');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string clean;
  RemoveBadFileChars(name, clean);
  // The old extension stays: Letter.txt becomes Letter.txt.LNK.
  Name = clean + ".LNK";
}

bool IsDosProgram(const std::string& Path) {
  std::string ext = ExtractFileExt(Path);
  if (SameText(ext, ".BAT") || SameText(ext, ".COM")) return true;
  if (!SameText(ext, ".EXE")) return false;
  // Only an .EXE needs its file asked; a zero high word marks it as no Windows program.
  return HIWORD(static_cast<DWORD>(GetExeType(Path.c_str()))) == 0;
}

bool CreateShortcut(const std::string& LinkFile, const std::string& Target) {
  try {
    if (!IsDriveRoot(Target) && !FileOrFolderExists(Target)) {
      ShowError("Shortcut Target does not exist :-\r\r\"" + Target + "\"");
      return false;
    }
    // A DOS program's shortcut was once its .PIF; the question keeps that name.
    std::string asked = IsDosProgram(Target) ? ChangeFileExt(LinkFile, ".PIF") : LinkFile;
    if (!ConfirmShortcutOverwrite(asked)) return false;
    TIShellLink link(LinkFile);
    if (!link.Ok || !link.ShellLink) return false;
    if (link.ShellLink->SetPath(Target.c_str()) != S_OK) return false;
    return link.Save();
  } catch (const EAbort&) {
    throw;
  } catch (...) {
    ShowError("Function CreateShortcut has failed.");
    return false;
  }
}

bool MakeShortcuts(const std::string& Files, const std::string& DestDir) {
  try {
    CheckSpecialFolder(DestDir);
  } catch (...) {
    // Cancel and a missing folder both become False before any shortcut is made.
    return false;
  }
  bool all = true;
  const char* p = Files.c_str();
  const char* end = p + Files.size();
  while (p < end && *p) {
    std::string name = NextStr(p);
    bool ok;
    if (IsShortcutFile(name)) {
      ok = FileOperation(name, DestDir, FO_COPY);
    } else {
      std::string linkName, link;
      ShortcutFileName(name, linkName);
      AddPath(DestDir, linkName, link);
      // An empty name, as for a drive without a description, counts as a failure, and
      // CreateShortcut is not called.
      ok = !linkName.empty() && CreateShortcut(link, name);
    }
    if (!ok) all = false;
  }
  return all;
}
