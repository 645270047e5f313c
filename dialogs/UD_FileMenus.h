// The settings page "File menu properties": the font, colours and behaviour of
// every file menu, applied at once; Cancel and Restore Page put the options'
// backup back.
#pragma once
#include <string>

#include "AutoForms.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "StdCtrls.h"

class TUD_FileMenus : public TAutoForm {
public:
  TUD_FileMenus(TComponent* AOwner, TObject* AData);

  TGroupBox* gpAppearance;
  TButton* btFont;
  TShape* shColorFont;
  TButton* btColor;
  TShape* shColor;
  TButton* btColorBorder;
  TShape* shColorBorder;
  TButton* btColorHidden;
  TShape* shColorHidden;
  TGroupBox* gpBehaviour;
  TCheckBox* ckCloseOtherFileMenus;
  TCheckBox* ckCloseOnLaunch;
  TCheckBox* ckHideShortcutExtensions;
  TCheckBox* ckSortByExtensions;
  TCheckBox* ckDisplayRemovableDriveNames;
  TCheckBox* ckMaximiseDirectoryNames;
  TCheckBox* ckEnableDeleteKey;
  TCheckBox* ckAnsiCompare;
  TCheckBox* ckAutoScroll;
  TButton* btLoadDefaults;
  TButton* btSaveNow;
  TButton* btOk;
  // The font, a colour or the defaults were changed here: a restore repaints the open menus.
  bool AppearanceChanged = false;

  void UpLoadData(bool Restore) override;
  void DownLoadData(bool Restore) override;
  void LoadCheckBoxes();
  void UpdateColourShapes();
  void CheckClick(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void btLoadDefaultsClick(TObject* Sender);
  void btSaveNowClick(TObject* Sender);
  void btOkClick(TObject* Sender);
};

// "MS Sans Serif, Size:8, Bold": the name, the size in points and the styles set.
void FontDescription(TFont* Font, std::string& S);
