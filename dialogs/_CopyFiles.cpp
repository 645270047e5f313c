/*
 * Gathers the files of the program set into one string of null-ended paths and hands it to the
 * shell's file operation for copying. The dialog checks the drive and makes the directory before
 * it calls CopyProgramFiles, which other code can also call with a destination of its own.
 * Refusals and failures leave by an abort rather than a return value, so whatever follows a call
 * runs only when that call succeeded.
 */
#include "_CopyFiles.h"

#include "FileOperations.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "WinBase.h"

// The count must match the names: with fewer names than ProgramFileCount the last entries would be
// null pointers, which ProgramFileList hands on as file names.
const char* const ProgramFileNames[ProgramFileCount] = {
    "ReadMe.TXT",   "Delete.EXE",   "Dos.PIF",        "Customer.DOT",   "Schools.DOT",   "Dravelin.BMP",
    "Marrowby.BMP", "BlueWemble.BMP", "GreenWemble.BMP", "PinkWemble.BMP", "Install.Exe", "Uninstall.Exe"};

namespace {

// Each path carries its own closing null, so entries can simply be appended one after another. OK
// on a missing file returns with List unchanged; any other answer aborts the whole build.
void AddRequired(const std::string& Path, std::string& List) {
  if (FileOrFolderExists(Path)) {
    List += Path;
    List += '\0';
    return;
  }
  if (ErrorOkCancel("File not Found : " + ExtractFileName(Path)) != IDOK) Abort();
}

// The directory as the disk spells it, without a final backslash, to be compared.
std::string ComparablePath(const std::string& Dir) {
  std::string full, longer;
  ExpandPath(Dir, full);
  if (full.empty()) return "";
  char buf[LibPathBufferSize] = {};
  DWORD n = GetLongPathName(full.c_str(), buf, sizeof buf);
  // On success the call returns the length without the null; for a buffer too small it returns the
  // size needed, and 0 on failure. In the last two cases the expanded path is compared instead.
  longer = n > 0 && n < sizeof buf ? std::string(buf, n) : full;
  return ExcludeTrailingBackslash(longer);
}

}  // namespace

void ProgramFileList(std::string& List) {
  List.clear();
  std::string exe = Application ? Application->ExeName() : ParamStr(0);
  List += exe;
  List += '\0';
  std::string base;
  // For C:\Prog\Main.EXE the base is C:\Prog\Main, so the help file sought is C:\Prog\Main.HLP.
  RemoveExt(exe, base);
  AddRequired(base + ".HLP", List);
  std::string dir, path;
  ProgramDir(dir);
  for (const char* name : ProgramFileNames) {
    AddPath(dir, name, path);
    AddRequired(path, List);
  }
}

void CopyProgramFiles(const std::string& Dest, std::string& List) {
  // The list comes first, so questions about missing files are asked before the destination is
  // compared.
  ProgramFileList(List);
  // Each file onto itself: the copy could only fail there, or spoil the set.
  std::string dir;
  ProgramDir(dir);
  std::string dest = ComparablePath(Dest);
  if (!dest.empty() && SameText(dest, ComparablePath(dir)))
    ErrorAbort("The program files are already in " + Dest + " : they cannot be copied onto themselves.");
  if (!FileOperation(List, Dest, FO_COPY)) ErrorAbort("Failed to copy some or all files.");
  ShowInformation("Files copied successfully.");
}

TFM_CopyFiles::TFM_CopyFiles(TComponent* AOwner) : TAutoHelpForm(AOwner) {
  SetCaption("Copy Program Files");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(321);
  SetClientHeight(86);
  HelpContext = -1;

  Label5 = NewLabel(this, this, "Label5", "Destination directory  (double-click to browse)", 8, 8);
  edDestination = NewEdit(this, this, "edDestination", "", 8, 24, 305);
  edDestination->SetText("A:\\");
  edDestination->OnDblClick = [this](TObject* Sender) { edDestinationDblClick(Sender); };
  btHelp = NewPushButton(this, this, "btHelp", "Help", 8, 53, 75, 25);
  btHelp->OnClick = [this](TObject* Sender) { btHelpClick(Sender); };
  btCancel = NewPushButton(this, this, "btCancel", "Cancel", 157, 53, 75, 25);
  btCancel->Cancel = true;
  btCancel->ModalResult = mrCancel;
  btOK = NewPushButton(this, this, "btOK", "OK", 238, 53, 75, 25);
  btOK->SetDefault(true);
  btOK->OnClick = [this](TObject* Sender) { btOKClick(Sender); };
  SetActiveControl(edDestination);
  DoCreate();
}

void TFM_CopyFiles::btOKClick(TObject*) {
  std::string dest = edDestination->Text();
  std::string root;
  DriveRoot(dest, root);
  // Checked before EnsureDirectory, so that no directory is attempted on a drive without a disk.
  if (!IsVolumeReady(root)) ErrorAbort("Drive " + dest + " is not ready.");
  if (!EnsureDirectory(dest)) Abort();
  std::string list;
  CopyProgramFiles(dest, list);
  // Set only after the copy went through. An abort in any step above skips it, and the dialog
  // stays open for another destination.
  SetModalResult(mrOk);
}

void TFM_CopyFiles::edDestinationDblClick(TObject*) {
  std::string folder;
  BrowseForFolder(GetMainFormHandle(), "", true, folder);
  if (!folder.empty()) edDestination->SetText(folder);
}

void TFM_CopyFiles::btHelpClick(TObject*) { AutoHelp(); }

void ShowCopyFilesDialog() {
  auto* form = new TFM_CopyFiles(Application);
  // The form is released on both ways out; the exception then goes on to the caller.
  try {
    form->ShowModal();
  } catch (...) {
    form->Release();
    throw;
  }
  form->Release();
}
