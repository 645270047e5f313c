// The uninstall: every user's settings, the uninstall entry, the program's own
// shortcuts and the program files (through the removal program of the set).
#pragma once
#include <string>

#include "AutoForms.h"
#include "StdCtrls.h"

class TFM_Uninstall : public TAutoHelpForm {
public:
  explicit TFM_Uninstall(TComponent* AOwner);

  TLabel* Label1 = nullptr;
  TLabel* lbTitle = nullptr;
  TLabel* Label2 = nullptr;
  TCheckBox* ckSystemData = nullptr;
  TCheckBox* ckShortcuts = nullptr;
  TCheckBox* ckProgramFiles = nullptr;
  TCheckBox* ckUserData = nullptr;
  TButton* btBeginUninstall = nullptr;
  TButton* btCancel = nullptr;
  TButton* btHelp = nullptr;

  // Read when the form is made: the program directory, the Windows directory
  // and the Temp directory with its final backslash.
  std::string ProgramDirectory;
  std::string WindowsDirectory;
  std::string TempDirectory;

  void FormCreate(TObject* Sender);
  void CheckClick(TObject* Sender);
  void Uninstall(TObject* Sender);
  void btCancelClick(TObject* Sender);
  void btHelpClick(TObject* Sender);

private:
  void RemoveRegistryData();
  void RemoveShortcuts();
  void RemoveProgramFiles();
};

extern TFM_Uninstall* FM_Uninstall;

// Whether the program files may be removed: only from a fixed disk, and never
// from a drive's root or the Windows or System directory.
bool ProgramFilesRemovable(UINT DriveType, const std::string& ProgramDir, const std::string& WindowsDir,
                           const std::string& SystemDir);
