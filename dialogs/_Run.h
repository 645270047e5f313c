// The Run dialog: a command typed by the user is started, opened, or given a
// shell verb.
#pragma once
#include <string>

#include "AutoForms.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

class TFM_Run : public TAutoHelpForm {
public:
  explicit TFM_Run(TComponent* AOwner);

  TComboBox* edOperation;
  TEdit* edCommand;
  TEdit* edParameters;
  TButton* btHelp;
  TButton* btBrowse;
  TButton* btCancel;
  TButton* btRun;
  TPanel* pnStatus;
  TOpenDialog* OpenDialog;

  void btBrowseClick(TObject* Sender);
  void btHelpClick(TObject* Sender);
  // The application's hint handler while the dialog is open.
  void FormHint(TObject* Sender);
};

// The last entries, kept for the rest of the run and never saved.
extern std::string LastRunOperation;
extern std::string LastRunCommand;
extern std::string LastRunParameters;

// Shows the dialog until something was started (the shell's result, greater
// than 32) or the user cancels, which ends with the silent abort.
int ShowRunDialog();
