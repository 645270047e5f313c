// The New Shortcut dialog: a shortcut made in a folder.
#pragma once
#include <string>

#include "AutoForms.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

class TFM_NewShortcut : public TAutoHelpForm {
public:
  explicit TFM_NewShortcut(TComponent* AOwner);

  TEdit* edTarget;
  TEdit* edParams;
  TEdit* edDirectory;
  THotKey* edHotKey;
  TRadioGroup* rgWindowSize;
  TButton* btBrowse;
  TButton* btBrowseDir;
  TButton* btHelp;
  TButton* btTest;
  TButton* btCancel;
  TButton* btOK;
  TPanel* pnStatus;
  TOpenDialog* OpenDialog;

  void FormCreate(TObject* Sender);
  // On entering a field: the browse buttons that fit it.
  void AdjustBrowse(TObject* Sender);
  void btBrowseClick(TObject* Sender);
  void btBrowseDirClick(TObject* Sender);
  void btTestClick(TObject* Sender);
  void btHelpClick(TObject* Sender);
  // The application's hint handler while the dialog is open.
  void FormHint(TObject* Sender);
  // The show command of the chosen window size.
  WORD ShowCommand() const;
};

// CreatedFile: the full name of the shortcut file made, '' when nothing was made.
void NewShortcutDialog(const std::string& Folder, std::string& CreatedFile);
