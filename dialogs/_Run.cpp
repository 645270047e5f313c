/*
 * Lets the user type a command with an optional verb and parameters, and starts it through
 * ExecuteFile. The Run button only closes the form; ShowRunDialog does the work, and shows the
 * same form again for as long as nothing could be started. The entries are held in three globals,
 * which fill the fields the next time the dialog is opened.
 */
#include "_Run.h"

#include "PageControls.h"

#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinUser.h"

std::string LastRunOperation;
std::string LastRunCommand;
std::string LastRunParameters;

namespace {

constexpr int kClientWidth = 356;
constexpr int kStatusHeight = 22;

void NewLabel(TFM_Run* Form, const char* Name, const char* Caption, int Top, TWinControl* Focus) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Form);
  l->SetCaption(Caption);
  // Top is that of the field beside it; the label sits 4 pixels lower to line up with the field's
  // text.
  l->SetBounds(8, Top + 4, 68, 13);
  l->FocusControl = Focus;
}

TEdit* NewEdit(TFM_Run* Form, const char* Name, const char* Hint, int Top) {
  // The field runs from 80 to 348, leaving 8 pixels of the 356 free on the right.
  return ::NewEdit(Form, Form, Name, Hint, 80, Top, 268);
}

TButton* NewButton(TFM_Run* Form, const char* Name, const char* Caption, int Left, const char* Hint) {
  TButton* b = NewPushButton(Form, Form, Name, Caption, Left, 104, 80, 25);
  b->Hint = Hint;
  return b;
}

}  // namespace

TFM_Run::TFM_Run(TComponent* AOwner) : TAutoHelpForm(AOwner) {
  SetCaption("Run");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(kClientWidth);
  // The buttons end at 104 + 25 = 129; 8 pixels of space and the status line of 22 give 159.
  SetClientHeight(137 + kStatusHeight);
  SetShowHint(true);

  edOperation = new TComboBox(this);
  edOperation->SetName("edOperation");
  edOperation->SetParent(this);
  edOperation->SetBounds(80, 8, 120, 21);
  edOperation->Hint = "Choose an operation to perform on the command string.";
  edOperation->SetTabStop(true);
  for (const char* verb : {"", "Open", "Explore", "Find", "Print", "Properties"}) edOperation->Items()->Add(verb);
  edCommand = NewEdit(this, "edCommand", "Enter the name of an application, document, or directory.", 40);
  edCommand->OnDblClick = [this](TObject* Sender) { btBrowseClick(Sender); };
  edParameters = NewEdit(this, "edParameters", "Enter the parameters, (e.g. /s) to follow the command.", 72);
  NewLabel(this, "lbOperation", "Operation", 8, edOperation);
  NewLabel(this, "lbCommand", "Command", 40, edCommand);
  NewLabel(this, "lbParameters", "Parameters", 72, edParameters);

  btHelp = NewButton(this, "btHelp", "Help", 8, "Click for help on this dialog.");
  btHelp->OnClick = [this](TObject* Sender) { btHelpClick(Sender); };
  btBrowse = NewButton(this, "btBrowse", "Browse...", 96, "Click to browse for an application or document.");
  btBrowse->OnClick = [this](TObject* Sender) { btBrowseClick(Sender); };
  btCancel = NewButton(this, "btCancel", "Cancel", 180, "Click to close dialog.");
  btCancel->Cancel = true;
  btCancel->ModalResult = mrCancel;
  btRun = NewButton(this, "btRun", "Run", 268, "Click to execute command.");
  btRun->SetDefault(true);
  btRun->ModalResult = mrOk;

  pnStatus = NewStatusLine(this, ClientHeight() - kStatusHeight, kClientWidth, kStatusHeight, -13);

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  // With ofNoDereferenceLinks, choosing a .LNK file returns the shortcut itself and not its
  // target.
  OpenDialog->Options = ofHideReadOnly | ofNoDereferenceLinks;

  SetActiveControl(edCommand);
  DoCreate();
}

void TFM_Run::btBrowseClick(TObject*) {
  OpenDialog->Title = "Browse for application or document";
  // The dialog object is reused, so a folder or name left from the last browse must go before new
  // ones are set.
  OpenDialog->InitialDir.clear();
  OpenDialog->FileName.clear();
  const std::string command = edCommand->Text();
  // The typed command decides where browsing starts. A directory becomes the initial folder, an
  // existing file is preset with its full path, and anything else is passed to GetExecutable to
  // find a program. An empty command skips the attribute call and takes that last way.
  DWORD attributes = command.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(command.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    OpenDialog->InitialDir = command;
  } else if (attributes != INVALID_FILE_ATTRIBUTES) {
    ExpandPath(command, OpenDialog->FileName);
  } else {
    GetExecutable(command, OpenDialog->FileName);
  }
  if (OpenDialog->Execute()) edCommand->SetText(OpenDialog->FileName);
  SetFocusSafe(edCommand);
}

void TFM_Run::btHelpClick(TObject*) { AutoHelp(); }

void TFM_Run::FormHint(TObject*) {
  ShowHintInStatusLine(this, pnStatus);
}

int ShowRunDialog() {
  auto* form = new TFM_Run(Application);
  form->edOperation->SetText(LastRunOperation);
  form->edCommand->SetText(LastRunCommand);
  form->edParameters->SetText(LastRunParameters);
  // Cancelling leaves by an exception, so the release is tied to the scope. The hint handler
  // declared next is destroyed before it, while the form is still there.
  struct TEnd {
    TFM_Run* Form;
    ~TEnd() { Form->Release(); }
  } end{form};
  TApplicationHintHandler hints([form](TObject* Sender) { form->FormHint(Sender); });
  // Results up to 32 are the shell's error codes, 2 for a file not found. Starting from 0 means
  // that a pass which launches nothing also repeats the loop.
  int result = 0;
  do {
    // Cancel leaves before the globals are written, so edits made since the last Run are dropped.
    if (form->ShowModal() != mrOk) Abort();
    // Stored before the command is tried, so an entry that fails is offered again too.
    LastRunOperation = form->edOperation->Text();
    LastRunCommand = form->edCommand->Text();
    LastRunParameters = form->edParameters->Text();
    // A drive root is accepted even if the existence check fails for it; the shell then gives its
    // own answer.
    if (FileOrFolderExists(LastRunCommand) || IsDriveRoot(LastRunCommand)) {
      result = ExecuteFile(LastRunOperation, LastRunCommand, LastRunParameters);
    } else {
      std::string exe;
      // A bare name such as notepad is no path from here, so it is resolved to a program file
      // first. When that finds nothing, OK goes back to the dialog and Cancel aborts.
      GetExecutable(LastRunCommand, exe);
      if (!exe.empty())
        result = ExecuteFile(LastRunOperation, exe, LastRunParameters);
      else if (ErrorOkCancel("Unable to locate " + LastRunCommand) == IDCANCEL)
        Abort();
    }
  } while (result <= 32);
  return result;
}
