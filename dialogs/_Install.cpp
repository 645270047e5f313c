/*
 * Copies the program set to a chosen directory and, on a fixed disk, adds shortcuts and an
 * uninstall entry in the registry. The form works in two steps, first the question and then the
 * directory, using the same two buttons for both; the second Yes runs InstallTo. It can be the
 * application's main form or a modal dialog, and FormCreate settles which, because the two are
 * closed differently. A failed copy leaves InstallTo by an abort, so shortcuts and the entry are
 * made only for files that were copied.
 */
#include "_Install.h"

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
#include "_CopyFiles.h"

TFM_Install* FM_Install = nullptr;

namespace {

constexpr WORD ProgramVersion = 0x1200;

// Its file name becomes the name of the installed program and its drive is shown as the source
// disk.
std::string ProgramFile() { return Application ? Application->ExeName() : ParamStr(0); }

// After a copy to a fixed disk: the shortcuts, the entry, the icon sizes.
void MakeShortcutsAndEntry(const std::string& Dest) {
  // A failure here is reported but does not stop the rest: the uninstall entry is still tried.
  if (!CreateProgramShortcuts(Dest)) ShowError("One or more shortcuts could not be created.");
  // Quoted, so that a path with blanks is one word to whatever runs the entry.
  std::string quoted;
  QuoteStr(Dest, quoted);
  if (!AddUninstallEntry(quoted + " /Uninstall")) ShowError("Failed to add Uninstall entry to the Windows Registry.");
  // With 32 pixel icons and 16 pixel small icons there is nothing to warn about.
  if (GetSystemMetrics(SM_CXICON) == 32 && GetSystemMetrics(SM_CXSMICON) == 16) return;
  if (AskYesNo("Your current settings may cause icons to appear blurred.\rThe Lumorra operates best with icons sizes "
               "of 16 and 32.\rWould you like help on how to fix this now ?")) {
    // HELP_KEY expects the address of the keyword string as its data, hence the cast from pointer
    // to integer.
    if (Application) Application->HelpCommand(HELP_KEY, reinterpret_cast<std::intptr_t>("BUGS_Blurred_Icons"));
  } else {
    ShowInformation("To view the solution later, press F1 to view help.\rOpen the Contents page. Read MISCELLANEOUS | "
                    "KNOWN BUGS.");
  }
}

}  // namespace

TFM_Install::TFM_Install(TComponent* AOwner) : TAutoHelpForm(AOwner) {
  SetCaption("Lumorra Installation");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(400);
  SetClientHeight(209);
  HelpContext = -1;

  Label1 = NewLabel(this, this, "Label1", "This version :", 16, 12);
  lbThisVersion = NewLabel(this, this, "lbThisVersion", "", 100, 12);
  Label4 = NewLabel(this, this, "Label4", "Source disk :", 16, 30);
  lbSource = NewLabel(this, this, "lbSource", "", 100, 30);
  Label3 = NewLabel(this, this, "Label3", "Do you wish to install the Lumorra on your hard disk ?", 0, 58);
  Label3->SetAutoSize(false);
  Label3->SetAlignment(taCenter);
  Label3->SetBounds(0, 58, 400, 16);
  Label3->Font()->SetStyle(fsBold);

  gpInstall = new TGroupBox(this);
  gpInstall->SetName("gpInstall");
  gpInstall->SetParent(this);
  gpInstall->SetBounds(16, 84, 368, 56);
  edInstallDir = NewEdit(this, gpInstall, "edInstallDir", "", 12, 22, 260);
  btBrowse = NewPushButton(this, gpInstall, "btBrowse", "&Browse...", 282, 20, 75, 25);
  btBrowse->OnClick = [this](TObject* Sender) { btBrowseClick(Sender); };

  ckDontShowAgain = NewCheck(this, this, "ckDontShowAgain", "Don't show this dialog again.", "", 16, 150, 240);

  btHelp = NewPushButton(this, this, "btHelp", "Help", 16, 176, 75, 25);
  btHelp->OnClick = [this](TObject* Sender) { btHelpClick(Sender); };
  btYes = NewPushButton(this, this, "btYes", "&Yes", 228, 176, 75, 25);
  btYes->SetDefault(true);
  btYes->OnClick = [this](TObject* Sender) { btYesClick(Sender); };
  btNo = NewPushButton(this, this, "btNo", "&No", 309, 176, 75, 25);
  btNo->Cancel = true;
  btNo->OnClick = [this](TObject* Sender) { btNoClick(Sender); };

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  // Last, because it sets off OnCreate: FormCreate fills controls that must exist by then, and its
  // handler must already be attached.
  DoCreate();
}

void TFM_Install::FormCreate(TObject*) {
  // Without an application or a main form this form counts as the main one. The flag decides
  // between Close and ModalResult in the button handlers and whether the check box is shown.
  IsMainForm = !Application || !Application->MainForm() || Application->MainForm() == this;
  ckDontShowAgain->SetVisible(!IsMainForm);
  // The box is the option turned round: ShowInstallDialog false shows as checked, and FormClose
  // turns it back.
  ckDontShowAgain->SetChecked(Options && !Options->data.ShowInstallDialog);
  std::string version;
  VersionText(ProgramVersion, version);
  lbThisVersion->SetCaption(version);
  std::string root, description;
  DriveRoot(ProgramFile(), root);
  bool labelled = false;
  DriveDescription(root, true, labelled, description);
  lbSource->SetCaption(root + "      " + description);
  if (!labelled) lbSource->Font()->SetColor(clRed);
  std::string windows;
  WindowsDir(windows);
  // Proposes the drive that holds Windows: C:\WINDOWS gives C:\Lumorra.
  edInstallDir->SetText(ExtractFileDrive(windows) + "\\Lumorra");
  ShowInstallState();
}

// Brings captions, enabled state and focus into line with DirectoryStep. Call it after each change
// of that flag.
void TFM_Install::ShowInstallState() {
  btYes->SetCaption(DirectoryStep ? "OK" : "Yes");
  btNo->SetCaption(DirectoryStep ? "Cancel" : "No");
  gpInstall->SetCaption(DirectoryStep ? " Choose a directory in which to install the Lumorra " : "");
  edInstallDir->SetEnabled(DirectoryStep);
  btBrowse->SetEnabled(DirectoryStep);
  TWinControl* focus = DirectoryStep ? static_cast<TWinControl*>(edInstallDir) : btYes;
  // A window that is not yet shown cannot take the focus, as on the call from FormCreate;
  // ActiveControl then names the control that gets it on showing.
  if (Visible())
    SetFocusSafe(focus);
  else
    SetActiveControl(focus);
}

void TFM_Install::btYesClick(TObject*) {
  // The first click only opens the directory step; nothing is copied until the second.
  if (!DirectoryStep) {
    DirectoryStep = true;
    ShowInstallState();
    return;
  }
  // Stopped at its own question, nothing was installed: the step stays.
  if (!InstallTo(edInstallDir->Text())) return;
  // ModalResult ends only a form run by ShowModal, so a main form has to be closed directly.
  if (IsMainForm)
    Close();
  else
    SetModalResult(mrOk);
}

void TFM_Install::btNoClick(TObject*) {
  if (IsMainForm)
    Close();
  else
    SetModalResult(mrNo);
}

void TFM_Install::btBrowseClick(TObject*) {
  std::string folder;
  BrowseForFolder(Handle(), "", true, folder);
  if (!folder.empty()) edInstallDir->SetText(folder);
}

void TFM_Install::FormClose(TObject*, TCloseAction&) {
  // A hidden box means the form is the main one, and the option is then left as it was. Otherwise
  // the choice is kept whichever button ended the dialog.
  if (ckDontShowAgain->Visible() && Options) Options->data.ShowInstallDialog = !ckDontShowAgain->Checked();
}

void TFM_Install::btHelpClick(TObject*) { AutoHelp(); }

void OfferInstallation() {
  UINT type = ProgramDriveType();
  if (type == DRIVE_FIXED || type == DRIVE_REMOTE || !Options || !Options->data.ShowInstallDialog) return;
  // The running copy is still the one on the source drive, so the user is told to change over.
  if (RunInstallDialog()) ShowInformation("You should close the Lumorra and reopen the installed copy.");
}

bool RunInstallDialog() {
  auto* form = new TFM_Install(Application);
  int result = mrCancel;
  try {
    result = form->ShowModal();
  } catch (...) {
    form->Release();
    throw;
  }
  form->Release();
  return result == mrOk || result == mrYes;
}

bool InstallTo(const std::string& Dir) {
  std::string dest;
  // The program file as it will stand after the copy, C:\Lumorra\Main.EXE for instance. The
  // shortcuts, the uninstall entry and the offer to run all point at it.
  AddPath(Dir, ExtractFileName(ProgramFile()), dest);
  if (!EnsureDirectory(Dir)) return false;
  std::string root, list;
  DriveRoot(Dir, root);
  // A network drive takes this branch as well: the files are copied, but shortcuts and registry
  // are left alone. The directory already exists by the time the warning is shown.
  if (GetDriveType(root.c_str()) != DRIVE_FIXED) {
    if (ShowWarning("The destination is not on a local hard disk.\rNo shortcuts will be created nor registry entries "
                    "made.") != IDOK)
      return false;
    CopyProgramFiles(Dir, list);
    return true;
  }
  CopyProgramFiles(Dir, list);
  MakeShortcutsAndEntry(dest);
  std::string text = "The Lumorra has been installed into the directory :-\r" + Dir;
  // Only in smInstall mode is the new copy offered for running; in the others the user just gets
  // the message.
  if (StartMode == smInstall) {
    if (AskYesNo(text + "\r\rWould you like to run it now ?")) ExecuteFile("", dest, "");
  } else {
    ShowInformation(text);
  }
  return true;
}

bool CreateProgramShortcuts(const std::string& Target) {
  // In the loop the call stands to the left of &&, so it is made even after an earlier folder
  // failed. The other way round, the first failure would skip the remaining folders.
  bool all = true;
  for (int folder : {CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOPDIRECTORY})
    all = CreateProgramShortcut(folder, Target) && all;
  return all;
}

bool CreateProgramShortcut(int Folder, const std::string& Target) {
  std::string path;
  SpecialFolderPath(Folder, path);
  if (path.empty()) return false;
  std::string link;
  AddPath(path, ProgramShortcutName, link);
  // An existing link is replaced. If it cannot be deleted, that folder counts as failed and the
  // old link stays.
  if (FileOrFolderExists(link) && !DeleteFile(link.c_str())) return false;
  return CreateShortcut(link, Target);
}

bool AddUninstallEntry(const std::string& Command) {
  // The registry class reports some failures by exception, a refused write for example. They
  // become false here, so that the caller can show its message and finish the install.
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // True creates the key when it does not exist yet.
    if (!reg.OpenKey(UninstallKey, true)) return false;
    reg.WriteString("DisplayName", UninstallDisplayName);
    reg.WriteString("UninstallString", Command);
    return true;
  } catch (...) {
    return false;
  }
}
