// The install: the program file set copied to a local hard disk, the program's
// own shortcut in four shell folders and its entry in the list of installed
// programs; the dialog that asks for it.
#pragma once
#include <string>

#include "AutoForms.h"
#include "StdCtrls.h"

// The program's own shortcut and its uninstall entry.
inline constexpr const char* ProgramShortcutName = "Dravelin Lumorra.LNK";
inline constexpr const char* UninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dravelin Lumorra";
inline constexpr const char* UninstallDisplayName = "Dravelin Lumorra";

class TFM_Install : public TAutoHelpForm {
public:
  explicit TFM_Install(TComponent* AOwner);

  TLabel* Label1 = nullptr;
  TLabel* lbThisVersion = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* lbSource = nullptr;
  TLabel* Label3 = nullptr;
  TButton* btYes = nullptr;
  TButton* btNo = nullptr;
  TGroupBox* gpInstall = nullptr;
  TEdit* edInstallDir = nullptr;
  TButton* btBrowse = nullptr;
  TCheckBox* ckDontShowAgain = nullptr;
  TButton* btHelp = nullptr;

  bool IsMainForm = false;
  bool DirectoryStep = false;

  void FormCreate(TObject* Sender);
  void ShowInstallState();
  void btYesClick(TObject* Sender);
  void btNoClick(TObject* Sender);
  void btBrowseClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void btHelpClick(TObject* Sender);
};

extern TFM_Install* FM_Install;

// At start-up: offers the install when the program runs from a drive that is
// neither fixed nor remote, unless the option says not to.
void OfferInstallation();
// The dialog, modally; true when it ended with an install.
bool RunInstallDialog();
// Installs into Dir; false when it stopped at one of its own questions (the
// directory not made, the warning for a drive that is no local hard disk
// cancelled). A failed copy ends with its error box and the silent abort.
bool InstallTo(const std::string& Dir);
// The program's own shortcut to Target in the four folders; all are tried, true
// when all were made.
bool CreateProgramShortcuts(const std::string& Target);
bool CreateProgramShortcut(int Folder, const std::string& Target);
// The uninstall entry with Command as its "UninstallString".
bool AddUninstallEntry(const std::string& Command);
