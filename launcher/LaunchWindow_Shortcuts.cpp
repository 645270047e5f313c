// The program's own folder of shortcut files dropped on launch windows, the
// clean-up of copies no button uses, and the start-up report of buttons whose
// special-folder targets had to be corrected.
#include "FileOperations.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "WinBase.h"

std::string UnusedShortcutList;

namespace {

std::string ShortcutsDirCache;
bool ShortcutsDirFailed = false;

bool IsDirectory(const std::string& Dir) {
  DWORD attr = GetFileAttributes(Dir.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates Dir with any missing parents.
void ForceDirectories(const std::string& Dir) {
  if (Dir.empty() || IsDirectory(Dir)) return;
  std::string parent;
  ExtractDir(Dir, parent);
  if (!parent.empty() && !SameText(parent, Dir)) ForceDirectories(parent);
  CreateDirectory(Dir.c_str(), nullptr);
}

// One spelling for one file: full, with the names as they are on disk, so that
// a button naming a copy another way still counts as using it.
std::string CanonicalPath(const std::string& Path) {
  std::string full;
  ExpandPath(Path, full);
  if (full.empty()) return Path;
  char buffer[MAX_PATH + 1];
  DWORD n = GetLongPathName(full.c_str(), buffer, sizeof buffer);
  return n > 0 && n <= MAX_PATH ? std::string(buffer, n) : full;
}

}  // namespace

void GetLocalShortcutsDir(bool Create, std::string& Dir) {
  Dir.clear();
  if (ShortcutsDirFailed) return;
  if (ShortcutsDirCache.empty()) {
    std::string desktop;
    SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, desktop);
    if (desktop.empty()) {
      ShortcutsDirFailed = true;
      return;
    }
    if (NetworkServerMode || IsServerRegistry()) {
      std::string program;
      ProgramDir(program);
      AddPath(program, "Shortcuts", ShortcutsDirCache);
    } else {
      AddPath(desktop, "QRB Shortcuts" + RegistryKeySuffix, ShortcutsDirCache);
    }
  }
  if (!IsDirectory(ShortcutsDirCache)) {
    if (Create) {
      ForceDirectories(ShortcutsDirCache);
      if (!IsDirectory(ShortcutsDirCache)) {
        ShortcutsDirFailed = true;
        ShortcutsDirCache.clear();
        ShowError("Unable to create a directory for local shortcuts.");
        return;
      }
    } else {
      ShortcutsDirCache.clear();
      return;
    }
  }
  Dir = ShortcutsDirCache;
}

void ResetShortcutsDirForTest() {
  ShortcutsDirCache.clear();
  ShortcutsDirFailed = false;
}

void CopyToShortcutsFolder(TLaunchButton* Button, const std::string& File) {
  std::string dir, copy, from;
  GetLocalShortcutsDir(true, dir);
  // A shortcut dragged out of the folder itself is its own copy.
  ExtractDir(File, from);
  if (!dir.empty() && SameText(CanonicalPath(from), CanonicalPath(dir))) {
    Button->SetCommand(File);
    return;
  }
  // The copy goes through the shell operation, so an older copy of the same
  // name is replaced only when the user says so; otherwise the button keeps
  // the dropped file and the older copy stays what its buttons launch.
  if (!dir.empty() && FileOperation(File, dir, FO_COPY)) {
    AddPath(dir, ExtractFileName(File), copy);
    Button->SetCommand(copy);
  } else {
    Button->SetCommand(File);
  }
}

void DeleteUnusedShortcuts() {
  if (LaunchWindows)
    for (int i = 0; i < LaunchWindows->Count(); ++i)
      if (!LaunchWindows->Objects(i)) return;
  std::string dir;
  GetLocalShortcutsDir(false, dir);
  UnusedShortcutList.clear();
  if (dir.empty()) return;
  std::string names;
  ForEachFile(dir, [&names](const std::string& Dir, const WIN32_FIND_DATA& Data) {
    if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    std::string path;
    AddPath(Dir, Data.cFileName, path);
    if (!IsShortcutFile(path)) return true;
    std::string canonical = CanonicalPath(path);
    bool used = !ForEachLaunchButton(
        [&canonical](TLaunchButton* Button, void*) {
          return Button->IDList || Button->Command().empty() || !SameText(CanonicalPath(Button->Command()), canonical);
        },
        nullptr);
    if (!used) {
      UnusedShortcutList += path + '\0';
      names += std::string("\r") + Data.cFileName;
    }
    return true;
  });
  if (UnusedShortcutList.empty()) return;
  if (AskYesNo("Would you like to delete unused shortcuts in the following directory?\r" + dir + "\r" + names))
    DeleteFiles(UnusedShortcutList);
}

void ReportVirtualTargetFixes() {
  if (FixedVirtualTargetCount > 0) {
    int manual = ManualFixButtons ? ManualFixButtons->Count() : 0;
    std::string tail;
    if (manual == 0) {
      tail = "No buttons require manual correction.\r\r";
    } else {
      for (int i = 0; i < manual; ++i) {
        TLaunchButton* button = ManualFixButtons->Items(i);
        button->SetColor(clRed);
        button->SetTransparent(false);
      }
      tail = std::to_string(manual) +
             " buttons require manual correction. These buttons have been coloured opaque red. You MUST delete "
             "and recreate them.\r\r";
    }
    if (IsLocalRegistry() || manual > 0) {
      std::string cause = IsLocalRegistry() ? "Windows has been upgraded.\r\r"
                                            : "The network server is running a different version of Windows.\r\r";
      ShowInformation(
          "Invalid virtual commands have been read from the Windows Registry. Launch buttons referring to virtual "
          "folders have been corrected.\r\rThe likely cause is :-\r" +
          cause + tail +
          "For more information, press F1 after closing this dialog, and read the help on Internet Explorer.");
    }
    FixedVirtualTargetCount = 0;
  }
  delete ManualFixButtons;
  ManualFixButtons = nullptr;
}
