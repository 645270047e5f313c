/*
 * Shows what an uninstall can remove and removes what the user ticked. FormCreate reads the
 * directories and turns off the program files box where ProgramFilesRemovable refuses; CheckClick
 * keeps the boxes consistent. After one question Uninstall deals with registry data, then
 * shortcuts, then program files. That last step is left to a copy of Delete.exe, started from the
 * Temp directory so that it does not run from the directory it is given.
 */
#include "_Uninstall.h"

#include "FileOperations.h"
#include "Forms.h"
#include "Initialise.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinHelp.h"
#include "_Install.h"

TFM_Uninstall* FM_Uninstall = nullptr;

namespace {

// Deleted without a word; a shortcut that is not there is no failure.
void DeleteShortcutIn(const std::string& Folder) {
  std::string link;
  AddPath(Folder, ProgramShortcutName, link);
  DeleteFile(link.c_str());
}

}  // namespace

bool ProgramFilesRemovable(UINT DriveType, const std::string& ProgramDir, const std::string& WindowsDir,
                           const std::string& SystemDir) {
  if (DriveType != DRIVE_FIXED) return false;
  std::string dir = ExcludeTrailingBackslash(ProgramDir);
  std::string root;
  DriveRoot(dir, root);
  if (dir.empty() || SameText(IncludeTrailingBackslash(dir), root)) return false;
  return !SameText(dir, ExcludeTrailingBackslash(WindowsDir)) && !SameText(dir, ExcludeTrailingBackslash(SystemDir));
}

TFM_Uninstall::TFM_Uninstall(TComponent* AOwner) : TAutoHelpForm(AOwner) {
  SetCaption("Uninstall");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(400);
  SetClientHeight(229);
  HelpContext = -1;

  Label1 = NewLabel(this, this, "Label1", "You have chosen to remove the", 16, 12);
  lbTitle = NewLabel(this, this, "lbTitle", "", 16, 28);
  lbTitle->Font()->SetName("Times New Roman");
  lbTitle->Font()->SetHeight(-27);
  lbTitle->Font()->SetStyle(fsItalic);
  Label2 = NewLabel(this, this, "Label2", "You may remove all or some of the components below.", 16, 70);
  auto check = [this](const char* Name, const char* Caption, int Y) {
    TCheckBox* c = NewCheck(this, this, Name, Caption, "", 24, Y, 360);
    c->OnClick = [this](TObject* Sender) { CheckClick(Sender); };
    return c;
  };
  ckSystemData = check("ckSystemData", "Remove system data from Windows Registry (the Uninstall entry.)", 94);
  ckShortcuts = check("ckShortcuts", "Remove shortcuts", 116);
  ckProgramFiles = check("ckProgramFiles", "Remove Program Files", 138);
  ckUserData = check("ckUserData", "Remove per-user data from Windows Registry", 160);
  ckUserData->SetChecked(true);

  btHelp = NewPushButton(this, this, "btHelp", "Help", 16, 196, 75, 25);
  btHelp->OnClick = [this](TObject* Sender) { btHelpClick(Sender); };
  btBeginUninstall = NewPushButton(this, this, "btBeginUninstall", "Begin", 228, 196, 75, 25);
  btBeginUninstall->OnClick = [this](TObject* Sender) { Uninstall(Sender); };
  btCancel = NewPushButton(this, this, "btCancel", "Cancel", 309, 196, 75, 25);
  btCancel->Cancel = true;
  btCancel->OnClick = [this](TObject* Sender) { btCancelClick(Sender); };
  // Cancel has the focus at first, so a stray Enter closes the form instead of beginning the
  // removal.
  SetActiveControl(btCancel);

  // DoCreate comes last because FormCreate fills in lbTitle and sets ckProgramFiles, which must
  // exist by then.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  DoCreate();
}

void TFM_Uninstall::FormCreate(TObject*) {
  lbTitle->SetCaption(UninstallDisplayName);
  ProgramDir(ProgramDirectory);
  WindowsDir(WindowsDirectory);
  TempDir(TempDirectory);
  std::string system;
  SystemDir(system);
  ckProgramFiles->SetEnabled(ProgramFilesRemovable(ProgramDriveType(), ProgramDirectory, WindowsDirectory, system));
}

// Setting the other box may bring a second call for it, but by then neither test holds, so the
// calls end there.
void TFM_Uninstall::CheckClick(TObject* Sender) {
  // The program files never go while the uninstall entry stays.
  if (Sender == ckProgramFiles && ckProgramFiles->Checked()) ckSystemData->SetChecked(true);
  if (Sender == ckSystemData && !ckSystemData->Checked()) ckProgramFiles->SetChecked(false);
}

void TFM_Uninstall::Uninstall(TObject*) {
  if (!AskYesNo("Are you sure that you want to remove the selected items ?")) return;
  try {
    if (ckUserData->Checked() || ckSystemData->Checked()) RemoveRegistryData();
    if (ckShortcuts->Checked()) RemoveShortcuts();
    // A ticked box counts only while it is enabled, so the refusal made in FormCreate holds here
    // too.
    if (ckProgramFiles->Checked() && ckProgramFiles->Enabled()) RemoveProgramFiles();
  } catch (...) {
    // Closes the form on an error too and passes the error on; what was removed before it stays
    // removed.
    Close();
    throw;
  }
  Close();
}

void TFM_Uninstall::RemoveRegistryData() {
  bool failed = false;
  if (ckUserData->Checked()) {
    // Nothing may write settings back at the end.
    delete Options;
    // With Options null, TFileMenuOptions::Save returns at its first line and cannot write the
    // deleted key again.
    Options = nullptr;
    TRegistry users;
    users.SetRootKey(HKEY_USERS);
    if (!users.OpenKeyReadOnly("\\")) {
      failed = true;
    } else {
      TStringList names;
      users.GetKeyNames(&names);
      // The names are complete and the root is closed before anything is deleted, so deletions
      // cannot upset the listing.
      users.CloseKey();
      for (int i = 0; i < names.Count(); ++i) {
        // Gives a backslash, the name and RegistryBaseKey, which must therefore begin with a
        // backslash itself.
        std::string key = "\\" + names.Strings(i) + RegistryBaseKey;
        // A user without the key is no failure, and a failed deletion does not stop the others.
        if (users.KeyExists(key) && !users.DeleteKey(key)) failed = true;
      }
    }
  }
  if (ckSystemData->Checked()) {
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    if (machine.KeyExists(UninstallKey) && !machine.DeleteKey(UninstallKey)) failed = true;
  }
  if (failed) ShowInformation("Some registry data was not removed.");
}

void TFM_Uninstall::RemoveShortcuts() {
  std::string programs;
  SpecialFolderPath(CSIDL_PROGRAMS, programs);
  if (!programs.empty()) {
    DeleteShortcutIn(programs);
    // ForEachFile does not go deeper, so only the programs folder and its direct subfolders are
    // searched.
    ForEachFile(programs, [](const std::string& Dir, const WIN32_FIND_DATA& Data) {
      if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        std::string sub;
        AddPath(Dir, Data.cFileName, sub);
        DeleteShortcutIn(sub);
      }
      return true;
    });
  }
  std::string menu;
  SpecialFolderPath(CSIDL_STARTMENU, menu);
  if (!menu.empty()) DeleteShortcutIn(menu);
}

void TFM_Uninstall::RemoveProgramFiles() {
  std::string source, copy, ini;
  AddPath(ProgramDirectory, "Delete.exe", source);
  AddPath(TempDirectory, "Delete.exe", copy);
  AddPath(WindowsDirectory, "WinInit.Ini", ini);
  bool failed = false;
  if (FileOrFolderExists(source) && CopyFile(source.c_str(), copy.c_str(), FALSE)) {
    if (FileOrFolderExists(ini)) {
      std::string shown;
      QuoteIfSpaced(copy, shown);
      ShowInformation("The file " + shown + " must be deleted manually.");
    } else {
      // On Windows 95 and 98 a NUL= line under [Rename] has the file deleted at the next start,
      // which removes the copy after its work.
      WritePrivateProfileString("Rename", "NUL", copy.c_str(), ini.c_str());
    }
    std::string param;
    QuoteParam(ProgramDirectory, param);
    if (ExecuteFile("Open", copy, param) < 32) failed = true;
  } else {
    ShowError("Failed to copy file : " + source + " to " + TempDirectory);
    failed = true;
  }
  if (failed) ShowError("Failed to delete program files.");
}

void TFM_Uninstall::btCancelClick(TObject*) { Close(); }

void TFM_Uninstall::btHelpClick(TObject*) {
  // The topic is found by keyword, the class name, whose address travels as the integer data.
  if (Application) Application->HelpCommand(HELP_KEY, reinterpret_cast<std::intptr_t>("TFM_Uninstall"));
}
