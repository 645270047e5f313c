// The Options page: the program-wide options, the program's own shortcuts in the
// Startup folder and the Start Menu, and the taskbar hot key.
#pragma once
#include <string>

#include "AutoForms.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

class TUD_Options : public TAutoForm {
public:
  // Without options there is no page: the silent abort.
  TUD_Options(TComponent* AOwner, TObject* AData);

  TCheckBox* ckSaveSettings;
  TCheckBox* ckWarnBeforeClose;
  TCheckBox* ckAutoOpen;
  TCheckBox* ckAddToStartMenu;
  TCheckBox* ckOneVisibleWindow;
  TCheckBox* ckMoveSmallWindows;
  TEdit* edWindowMoves;
  TUpDown* udWindowMoves;
  TCheckBox* ckShowHintForToday;
  TCheckBox* ckEnableHints;
  TCheckBox* ckHighlightButtons;
  TCheckBox* ckFixFindExecBug;
  TCheckBox* ckFixOpenBug;
  TCheckBox* ckForcePrintTo;
  TLabel* lbTaskbar;
  THotKey* hkTaskbar;
  TLabel* lbRegEdit;
  TEdit* edRegEditCommand;
  TLabel* lbSysEdit;
  TEdit* edSysEditCommand;
  TGroupBox* LaunchGroup;
  TLabel* lbGranularity;
  TEdit* edGranularity;
  TLabel* lbWidth;
  TEdit* edWidth;
  TLabel* lbHeight;
  TEdit* edHeight;
  TLabel* lbFolder;
  TEdit* edFolderHeight;
  TCheckBox* ckAllowDelete;
  TCheckBox* ckDeleteWarning;
  TCheckBox* ckResolveAll;
  TCheckBox* ckResolveFolders;
  TGroupBox* gpMessages;
  TCheckBox* ckMB_Special;
  TCheckBox* ckMB_AlwaysOnTop;
  TCheckBox* ckMB_Silent;
  TCheckBox* ckMB_Animate;
  TButton* btSaveOptions;
  TButton* btSaveSettings;
  TButton* btLoadDefaults;
  TButton* OKButton;
  TButton* CancelButton;

  // The two shortcuts existed when the controls were last loaded.
  bool HadStartupShortcut = false;
  bool HadStartMenuShortcut = false;
  // TaskbarHotKey was set when the page was made.
  bool HadTaskbarHotKey = false;

  void UpLoadData(bool Restore) override;
  void DownLoadData(bool Restore) override;

  void CheckClick(TObject* Sender);
  void UpdateOptionEnablings();
  void udWindowMovesClick(TObject* Sender, TUDBtnType Button);
  void ckAutoLinkClick(TObject* Sender);
  void ExitTEditIntegers(TObject* Sender);
  void ExitTEditExecutable(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void LoadDefaultOptions();
};

// The path of the program's own shortcut in a special folder; '' when the
// shell does not know the folder.
void AutoLinkPath(int Folder, std::string& Path);
// The name of the program's own shortcut.
inline constexpr const char* AutoLinkName = "Dravelin Lumorra.LNK";

