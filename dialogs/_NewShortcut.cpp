/*
 * Collects the parts of a shortcut in a form and writes them to a link file through the shell's
 * link interface. The form itself creates nothing: OK merely closes it, and NewShortcutDialog then
 * reads the fields, derives the file name and saves. Entering a field sets which browse buttons
 * are enabled, and that state later tells btBrowseDirClick which field to fill. Test starts the
 * target straight from the fields, without a link file.
 */
#include "_NewShortcut.h"

#include "PageControls.h"

#include "FileOperations.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellLink.h"
#include "SysUtils.h"
#include "WinUser.h"

namespace {

constexpr int kClientWidth = 400;
constexpr int kStatusHeight = 22;

// Normal, Maximised, Minimised.
const WORD ShowCommands[] = {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE};

TLabel* NewLabel(TFM_NewShortcut* Form, const char* Name, const char* Caption, int Left, int Top, TWinControl* Focus) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Form);
  l->SetCaption(Caption);
  l->SetLeft(Left);
  l->SetTop(Top);
  l->FocusControl = Focus;
  return l;
}

TEdit* NewEdit(TFM_NewShortcut* Form, const char* Name, const char* Hint, int Top) {
  // The width is 400 - 16 = 384, which with the left edge at 8 leaves 8 pixels free on the right.
  return ::NewEdit(Form, Form, Name, Hint, 8, Top, kClientWidth - 16);
}

TButton* NewButton(TFM_NewShortcut* Form, const char* Name, const char* Caption, int Left, int Top, int Width,
                   const char* Hint) {
  TButton* b = NewPushButton(Form, Form, Name, Caption, Left, Top, Width, 25);
  b->Hint = Hint;
  return b;
}

}  // namespace

TFM_NewShortcut::TFM_NewShortcut(TComponent* AOwner) : TAutoHelpForm(AOwner) {
  SetCaption("New Shortcut");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(kClientWidth);
  SetClientHeight(262 + kStatusHeight);
  SetShowHint(true);
  // One handler is copied to all the fields; AdjustBrowse tells them apart by Sender.
  auto adjust = [this](TObject* Sender) { AdjustBrowse(Sender); };

  edTarget = NewEdit(this, "edTarget", "Enter the shortcut's target. (Double-click to browse.)", 24);
  edTarget->OnDblClick = [this](TObject* Sender) { btBrowseClick(Sender); };
  edTarget->OnEnter = adjust;
  NewLabel(this, "lbTarget", "Target", 8, 8, edTarget);
  btBrowse = NewButton(this, "btBrowse", "Browse for File or Application...", 8, 50, 188,
                       "Click to search for shortcut's target.");
  btBrowse->OnClick = [this](TObject* Sender) { btBrowseClick(Sender); };
  // The left edge is 400 - 8 - 188 = 204, 8 pixels after the file button, which ends at 196.
  btBrowseDir = NewButton(this, "btBrowseDir", "Browse for Directory...", kClientWidth - 8 - 188, 50, 188,
                          "Click to search for a directory.");
  btBrowseDir->OnClick = [this](TObject* Sender) { btBrowseDirClick(Sender); };

  edParams = NewEdit(this, "edParams", "Enter any other information required by the shortcut.", 100);
  edParams->OnEnter = adjust;
  NewLabel(this, "lbParams", "Parameters and/or switches", 8, 84, edParams);
  edDirectory = NewEdit(this, "edDirectory", "Enter the application's working directory. (Dbl-click to browse.)", 146);
  edDirectory->OnDblClick = [this](TObject* Sender) { btBrowseDirClick(Sender); };
  edDirectory->OnEnter = adjust;
  NewLabel(this, "lbDirectory", "Working Directory", 8, 130, edDirectory);

  edHotKey = new THotKey(this);
  edHotKey->SetName("edHotKey");
  edHotKey->SetParent(this);
  edHotKey->SetBounds(8, 198, 150, 21);
  edHotKey->SetHotKey(0);
  // Refuses plain keys and keys with Shift alone, which would take ordinary typing away from other
  // programs.
  edHotKey->SetInvalidKeys(hcNone | hcShift);
  edHotKey->Hint = "Choose a hotkey (e.g. ALT_F10) to reactivate the application.";
  edHotKey->SetTabStop(true);
  edHotKey->OnEnter = adjust;
  NewLabel(this, "lbHotKey", "Hot key", 8, 182, edHotKey);

  rgWindowSize = new TRadioGroup(this);
  rgWindowSize->SetName("rgWindowSize");
  rgWindowSize->SetParent(this);
  rgWindowSize->SetBounds(172, 176, kClientWidth - 8 - 172, 48);
  rgWindowSize->SetCaption(" Window Size ");
  rgWindowSize->SetColumns(2);
  // The order must match ShowCommands, since ShowCommand uses the item's index to look up the
  // value.
  for (const char* size : {"Normal", "Maximised", "Minimised"}) rgWindowSize->Items()->Add(size);
  rgWindowSize->SetItemIndex(0);
  rgWindowSize->Hint = "Choose the initial size of the application window.";
  rgWindowSize->OnEnter = adjust;
  // The focus enters the group through one of its buttons.
  for (int i = 0; i < rgWindowSize->ButtonCount(); ++i) rgWindowSize->Buttons(i)->OnEnter = adjust;

  btHelp = NewButton(this, "btHelp", "Help", 8, 232, 80, "Click for help on this dialog.");
  btHelp->OnClick = [this](TObject* Sender) { btHelpClick(Sender); };
  btTest = NewButton(this, "btTest", "Test", 96, 232, 80, "Click to test shortcut settings.");
  btTest->OnClick = [this](TObject* Sender) { btTestClick(Sender); };
  btCancel = NewButton(this, "btCancel", "Cancel", kClientWidth - 176, 232, 80, "Click to cancel shortcut creation.");
  btCancel->Cancel = true;
  btCancel->ModalResult = mrCancel;
  btOK = NewButton(this, "btOK", "OK", kClientWidth - 88, 232, 80, "Click to finish creating shortcut.");
  btOK->SetDefault(true);
  // Closes the form with mrOk, the one result on which NewShortcutDialog goes on to make the link.
  btOK->ModalResult = mrOk;

  // The client height is 262 + 22 = 284, so the line starts at 262, just below the controls.
  pnStatus = NewStatusLine(this, ClientHeight() - kStatusHeight, kClientWidth, kStatusHeight, -13);

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->Title = "Select Shortcut Target";
  OpenDialog->Filter = "Application files|*.EXE;*.COM;*.BAT|All files|*.*";
  OpenDialog->Options = ofHideReadOnly;

  SetActiveControl(edTarget);
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  DoCreate();
}

void TFM_NewShortcut::FormCreate(TObject*) { WindowsDir(OpenDialog->InitialDir); }

// The target can be a file or a directory, so both buttons are on for it; the working directory
// gets only the directory button. Every other field turns both off. The browse buttons have no
// OnEnter handler here, so clicking one keeps the state set by the last field.
void TFM_NewShortcut::AdjustBrowse(TObject* Sender) {
  btBrowse->SetEnabled(Sender == edTarget);
  btBrowseDir->SetEnabled(Sender == edTarget || Sender == edDirectory);
}

void TFM_NewShortcut::btBrowseClick(TObject*) {
  if (OpenDialog->Execute()) edTarget->SetText(OpenDialog->FileName);
}

void TFM_NewShortcut::btBrowseDirClick(TObject*) {
  std::string folder;
  BrowseForFolder(Handle(), "", true, folder);
  // The target field was entered last while the file button is on.
  if (btBrowse->Enabled())
    edTarget->SetText(folder);
  else
    edDirectory->SetText(folder);
}

WORD TFM_NewShortcut::ShowCommand() const {
  int i = rgWindowSize->ItemIndex();
  // An index of -1, when no size is chosen, falls back to the normal window.
  return i >= 0 && i < 3 ? ShowCommands[i] : SW_SHOWNORMAL;
}

void TFM_NewShortcut::btTestClick(TObject*) {
  // Takes the same fields, show command and hot key conversion as the saved link, so the test
  // behaves like the shortcut to be made.
  ExecuteEx("", edTarget->Text(), NilPIDL, edParams->Text(), edDirectory->Text(), ShowCommand(),
            ShortCutToHotKey(edHotKey->HotKey()));
}

void TFM_NewShortcut::btHelpClick(TObject*) { AutoHelp(); }

void TFM_NewShortcut::FormHint(TObject*) {
  ShowHintInStatusLine(this, pnStatus);
}

void NewShortcutDialog(const std::string& Folder, std::string& CreatedFile) {
  // Cleared first, so every early return below reports that nothing was made.
  CreatedFile.clear();
  auto* form = new TFM_NewShortcut(Application);
  // Releases the form on each return and on an exception. The hint handler is declared after it
  // and so is destroyed first, while the form it refers to still exists.
  struct TEnd {
    TFM_NewShortcut* Form;
    ~TEnd() { Form->Release(); }
  } end{form};
  TApplicationHintHandler hints([form](TObject* Sender) { form->FormHint(Sender); });
  if (form->ShowModal() != mrOk) return;

  // The form is closed but not yet released, so its controls can still be read here and below.
  const std::string target = form->edTarget->Text();
  std::string name, linkFile;
  ShortcutFileName(target, name);
  // Without a name the link would be saved onto the folder itself.
  if (name.empty()) {
    ShowError("Failed to create shortcut.");
    return;
  }
  AddPath(Folder, name, linkFile);
  // Declining the overwrite ends quietly: no message, and CreatedFile stays empty.
  if (!ConfirmShortcutOverwrite(linkFile)) return;
  TIShellLink link(linkFile);
  bool saved = link.Ok && link.ShellLink;
  if (saved) {
    IShellLinkA* l = link.ShellLink;
    // The chain stops at the first call that does not return S_OK, so Save runs only after every
    // field was accepted and a half-filled link is not written.
    saved = l->SetWorkingDirectory(form->edDirectory->Text().c_str()) == S_OK &&
            l->SetPath(target.c_str()) == S_OK && l->SetArguments(form->edParams->Text().c_str()) == S_OK &&
            l->SetShowCmd(form->ShowCommand()) == S_OK &&
            l->SetHotkey(ShortCutToHotKey(form->edHotKey->HotKey())) == S_OK && link.Save();
  }
  // A successful Save is not enough: the file must be found on disk. For Edit.LNK the link itself
  // is tried first, then Edit.PIF; with neither there, the result turns into a failure.
  if (saved) {
    // The shell writes a .PIF in place of the link for an MS-DOS program.
    std::string pif = ChangeFileExt(linkFile, ".PIF");
    if (FileOrFolderExists(linkFile))
      CreatedFile = linkFile;
    else if (FileOrFolderExists(pif))
      CreatedFile = pif;
    else
      saved = false;
  }
  if (!saved) ShowError("Failed to create shortcut.");
}
