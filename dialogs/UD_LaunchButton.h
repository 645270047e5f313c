// The Launch Button page: everything of one launch button. Nothing reaches the
// button while the user edits; Done writes the page into it, Cancel and Restore
// Page drop the edits.
#pragma once
#include <string>

#include "AutoForms.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "ShlObj.h"
#include "StdCtrls.h"

class TLaunchButton;

// The preview of the icon the page describes.
class TIconPanel : public TPanel {
public:
  TIconPanel(TComponent* AOwner, int ALeft, int ATop);
  void PaintWindow(HDC DC) override;
};

class TUD_LaunchButton : public TAutoForm {
public:
  TUD_LaunchButton(TComponent* AOwner, TObject* AData);
  ~TUD_LaunchButton() override;

  TUpDown* IconUpDown;
  TLabel* IconNumber;
  TCheckBox* ckIconUseSpecial;
  TCheckBox* ckIconUseDefault;
  TButton* btVerify;
  TComboBox* cmIconSpecialFile;
  TLabel* lbCaption;
  TEdit* edCaption;
  TLabel* lbHint;
  TEdit* edHint;
  TRadioGroup* rdgCaptionPos;
  TLabel* lnCommand;
  TEdit* edCommand;
  TButton* btSpecial;
  TEdit* edOpenWith;
  TCheckBox* ckOpenWithExplorer;
  TLabel* lbOperation;
  TComboBox* cmOperation;
  TLabel* lbParameters;
  TEdit* edParameters;
  TCheckBox* ckDropShortNames;
  TCheckBox* ckDropLongNames;
  TCheckBox* ckDerefLinks;
  TCheckBox* ckPlaceDropFilesLast;
  TCheckBox* ckSpecialOperation;
  TLabel* lbDirectory;
  TEdit* edDirectory;
  TRadioGroup* rdgWindowSize;
  TLabel* lbHotKey;
  THotKey* edHotKey;
  TCheckBox* ckLaunchOnHotKey;
  TCheckBox* ckTransparent;
  TButton* btColor;
  TShape* shColor;
  TButton* btOK;
  TButton* btCancel;
  TOpenDialog* OpenDialog;

  TIconPanel* IconPanel = nullptr;
  // The command while it is a virtual one; the page's until Done hands it over.
  PItemIDList VirtualIDList = nullptr;
  WORD IconCount = 0;
  bool ControlsLoaded = false;
  bool IconInfoDirty = false;
  WORD NormalIconIndex = 0;
  WORD SpecialIconIndex = 0;
  int IconFileItemIndex = -1;
  // The icon file as the load showed it, and the button's own value then.
  std::string LoadedIconFileText;
  std::string LoadedIconSpecialFile;
  bool CommandIsFolder = false;
  TColor ButtonColour = clBtnFace;
  // edCommand changed since the icons were last counted.
  bool CommandModified = false;

  void UpLoadData(bool Restore) override;
  void DownLoadData(bool Restore) override;

  TLaunchButton* Button() const;
  void ClearVirtualCommand(const std::string& Text);
  void SetVirtualCommand(PItemIDList IDList);
  std::string CommandText() const;
  void UpdateSpecialButton();
  void btSpecialClick(TObject* Sender);
  void ResolveLinkIntoPage();
  void SelectWindowSize(int ShowCmd);
  int SelectedShowCommand() const;
  std::string IconFileName() const;
  WORD IconIndex() const;
  void SetIconIndex(WORD Value);
  WORD GetIconCount();
  void CheckIconInfo();
  void SetUseDefaultIcon(bool Value);
  void SetUseSpecialIcon(bool Value);
  bool UsesDefaultIcon() const;
  bool UsesSpecialIcon() const;
  void CheckEnablings();

  void IconUpDownClick(TObject* Sender, TUDBtnType Button);
  void ckIconUseSpecialClick(TObject* Sender);
  void ckIconUseDefaultClick(TObject* Sender);
  void Change_cmSpecialIcon(TObject* Sender);
  void Exit_cmSpecialIcon(TObject* Sender);
  void cmIconSpecialFileDblClick(TObject* Sender);
  void Exit_edCommand(TObject* Sender);
  void edCommandDblClick(TObject* Sender);
  void edDirectoryDblClick(TObject* Sender);
  void Exit_edDirectory(TObject* Sender);
  void Enter_Edit(TObject* Sender);
  void ckFilenamesClick(TObject* Sender);
  void edCaptionChange(TObject* Sender);
  void ButtonClick(TObject* Sender);
};

// The button's state names, by state 0..3, and the show commands of the window sizes.
extern const char* const SpecialButtonCaptions[4];
extern const char* const SpecialButtonHints[4];
extern const int WindowSizeShowCommands[3];
