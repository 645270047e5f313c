// The program file set, and the dialog that copies it into any directory.
#pragma once
#include <string>

#include "AutoForms.h"
#include "StdCtrls.h"

// The files of the set beside the program file and its help file, in the
// program directory, in the order they are listed.
constexpr int ProgramFileCount = 12;
extern const char* const ProgramFileNames[ProgramFileCount];

// The set as a file list: the running program file, its help file (the
// program file's path without its extension + ".HLP"), then the names above.
// A missing member asks OK (left out) or Cancel (the silent abort).
void ProgramFileList(std::string& List);
// Builds the set into List and copies it into Dest: "Files copied
// successfully." or the error box and the silent abort. A destination that is
// the program directory itself is refused the same way.
void CopyProgramFiles(const std::string& Dest, std::string& List);

class TFM_CopyFiles : public TAutoHelpForm {
public:
  explicit TFM_CopyFiles(TComponent* AOwner);

  TLabel* Label5 = nullptr;
  TEdit* edDestination = nullptr;
  TButton* btHelp = nullptr;
  TButton* btCancel = nullptr;
  TButton* btOK = nullptr;

  void btOKClick(TObject* Sender);
  void edDestinationDblClick(TObject* Sender);
  void btHelpClick(TObject* Sender);
};

void ShowCopyFilesDialog();
