#include "LaunchButton.h"

#include "Classes.h"
#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinFileFacts.h"
#include "WinUser.h"

namespace {

const TOptionsData& Opts() {
  static const TOptionsData defaults;
  return Options ? Options->data : defaults;
}

int DefaultSide() { return Min(Opts().LB_DefaultWidth, Opts().LB_DefaultHeight); }

bool DirectoryExists(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The verb a target without a path carries out on dropped files: "DELETE" for
// the Recycle Bin, "PRINT" for the Printers folder, "PRINTTO" and the printer
// for a printer; '' otherwise.
void DropVerbOf(LPCITEMIDLIST IDList, std::string& Printer, std::string& Verb) {
  Printer.clear();
  Verb.clear();
  if (IsValidPIDL(IDList)) GetDropVerb(IDList, Printer, Verb);
}

bool VerbAllowsDrop(const std::string& Verb, const std::vector<std::string>& Files) {
  if (Verb == "DELETE") return !Files.empty() && !(Files.size() == 1 && IsDriveRoot(Files[0]));
  if (Verb == "PRINT" || Verb == "PRINTTO") return Files.size() == 1 && !DirectoryExists(Files[0]);
  return false;
}

// Names each followed by #0, as the file operations take them.
std::string FileList(const std::vector<std::string>& Files) {
  std::string list;
  for (const std::string& f : Files) {
    list += f;
    list += '\0';
  }
  return list;
}

bool IsProgramExtension(const std::string& Path) {
  std::string ext = ExtractFileExt(Path);
  for (const char* e : {".exe", ".pif", ".com", ".bat"})
    if (SameText(ext, e)) return true;
  return false;
}

std::string WithoutTrailingSlash(std::string Path) {
  while (Path.size() > 1 && Path.back() == '\\' && Path[Path.size() - 2] != ':') Path.pop_back();
  return Path;
}

}  // namespace

// ---- Construction

TLaunchButton::TLaunchButton(TComponent* AOwner) : TColorIconButton(AOwner) { Init(); }

TLaunchButton::TLaunchButton(TComponent* AOwner, int ALeft, int ATop, int AWidth, int AHeight)
    : TLaunchButton(AOwner, dynamic_cast<TForm*>(AOwner), ALeft, ATop, AWidth, AHeight) {}

TLaunchButton::TLaunchButton(TForm* AOwner, int ALeft, int ATop, int AWidth, int AHeight)
    : TLaunchButton(AOwner, AOwner, ALeft, ATop, AWidth, AHeight) {}

// The owner is looked at once: as the form that bounds the button, and as its parent.
TLaunchButton::TLaunchButton(TComponent* AOwner, TForm* Form, int ALeft, int ATop, int AWidth, int AHeight)
    : TColorIconButton(AOwner) {
  Init(Form);
  if (Form) {
    int cw = Form->ClientWidth(), ch = Form->ClientHeight();
    int w = Min(AWidth, cw), h = Min(AHeight, ch);
    SetBounds(Limit(ALeft, 0, cw - w), Limit(ATop, 0, ch - h), w, h);
  } else {
    SetBounds(ALeft, ATop, AWidth, AHeight);
  }
  CaptionPosFromShape();
}

void TLaunchButton::Init(TWinControl* OwnerControl) {
  SetVisible(false);
  if (!Parent())
    if (auto* owner = OwnerControl ? OwnerControl : dynamic_cast<TWinControl*>(Owner())) SetParent(owner);
  SetCursor(1);  // the program's hand pointer
  SetShowHint(true);
  FCaptionPos = cpHint;
  AutoDown = true;
  OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  OnDblClick = [this](TObject* Sender) { ButtonDblClick(Sender); };
  SetBounds(0, 0, 36, 36);
  SetColor(clBtnFace);
  SetParentColor(false);
}

TLaunchButton::~TLaunchButton() {
  if (CurrentButton == this) CurrentButton = nullptr;
  // The open menu goes first, without telling a button that is no more.
  if (FileMenuOwner) {
    FileMenuOwner->OnMenuClosed = nullptr;
    delete FileMenuOwner;
    FileMenuOwner = nullptr;
  }
  FreePIDL(IDList);
  // The icons may be shared ones: released the library's way.
  FreeIcon(FLargeIcon);
  FLargeIcon = 0;
  FreeIcon(FSmallIcon);
  FSmallIcon = 0;
}

// ---- Target and icons

void TLaunchButton::SetCommand(const std::string& Value) {
  FCommand = Value;
  RefreshIcon();
}

void TLaunchButton::SetIDList(PItemIDList Value) {
  if (Value != IDList) FreePIDL(IDList);
  IDList = Value;
  RefreshIcon();
}

bool TLaunchButton::RefreshIcon() {
  FreeIcon(FSmallIcon);
  FSmallIcon = 0;
  FreeIcon(FLargeIcon);
  FLargeIcon = 0;
  if (IconUseDefault) {
    if (IDList) {
      FLargeIcon = GetPIDLIcon(IDList);
      FSmallIcon = GetPIDLSmallIcon(IDList);
    } else {
      FLargeIcon = ExtractFileIcon(FCommand, 0xFFFF);
      FSmallIcon = GetShellIcon(FCommand, ikSmall);
    }
  } else if (IconUseSpecial && !IconSpecialFile.empty()) {
    FLargeIcon = ExtractFileIcon(IconSpecialFile, IconSpecialIndex);
  } else {
    FLargeIcon = ExtractFileIcon(FCommand, IconNormalIndex);
  }
  return FLargeIcon != 0;
}

bool TLaunchButton::IsSelected() { return Selected() || FileMenuOwner != nullptr; }

// ---- Size and shape

void TLaunchButton::SquareButton() {
  int side = DefaultSide();
  SetBounds(Left(), Top(), side, side);
}

void TLaunchButton::CaptionPosFromShape() {
  if (Width() > Height())
    SetCaptionPos(cpRight);
  else if (Width() == Height())
    SetCaptionPos(cpHint);
  else
    SetCaptionPos(cpBottom);
}

void TLaunchButton::AutoSizeButton() {
  if (Caption().empty()) {
    SquareButton();
    return;
  }
  int grid = 1;
  if (auto* form = dynamic_cast<TFormEx*>(Parent())) grid = Max(form->Granularity(), 1);
  switch (CaptionPos()) {
    case cpHint: SquareButton(); break;
    case cpRight: {
      int h = IsFolderTarget() ? Opts().LB_FolderHeight : DefaultSide();
      int height = RoundUpTo(Max(h, GetCaptionHeight() + 4), grid);
      SetBounds(Left(), Top(), Width(), height);
      SetBounds(Left(), Top(), RoundUpTo(GetCaptionWidth() + height + 6, grid), height);
      break;
    }
    case cpBottom: {
      int icon = (DefaultSide() - 4) / 4 * 4;
      SetBounds(Left(), Top(), RoundUpTo(Max(GetCaptionWidth() + 8, icon + 4), grid),
                RoundUpTo(GetCaptionHeight() + icon + 4, grid));
      break;
    }
  }
}

bool TLaunchButton::IsFolderTarget() {
  if (OpenWithExplorer) return false;
  TFileFactsScope facts;
  if (IDList) return IsFolderPIDL(IDList);
  return IsDriveRoot(FCommand) || IsDriveName(FCommand) || IsFolderPath(FCommand) || IsFolderShortcut();
}

bool TLaunchButton::IsFolderPath(const std::string& P) {
  // A short button beside its caption counts as a folder whatever cannot be looked at.
  bool shortButton = CaptionPos() == cpRight && DefaultSide() > Height();
  if (IsUNCPath(P)) return shortButton;
  // One look answers both whether it is there and whether it is a folder.
  DWORD a = P.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(P.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return shortButton;
  return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool TLaunchButton::IsFolderShortcut() {
  if (!IsLinkFile(FCommand)) return false;
  std::string path;
  GetLinkPath(FCommand, path);
  if (!path.empty() && IsFolderPath(path)) return true;
  return IsFolderLinkByIDList(FCommand);
}

// ---- Launching

void TLaunchButton::Launched(int Result) {
  if (Result > 32 && OnLaunchedApp) OnLaunchedApp(this);
}

void TLaunchButton::LaunchTarget(bool Dropped) {
  SetDown(true);
  // Up again however the launch ends (a cancelled question is a silent abort).
  struct Up {
    TLaunchButton* B;
    ~Up() { B->SetDown(false); }
  } up{this};
  WORD hot = ShortCutToHotKey(HotKey);
  auto* form = dynamic_cast<TForm*>(Owner());
  bool closeOthers = (FileMenuOptions && FileMenuOptions->CloseOtherFileMenus) ||
                     (form && form->Height() > form->Width());
  std::string verb = !Dropped && (DropFlags & dfSpecialOperation) ? std::string("Open") : Operation;
  if (!IDList) {
    if (FCommand.empty()) return;
    if (DirectoryExists(FCommand) || (IsLinkFile(FCommand) && IsFolderLinkByIDList(FCommand))) {
      OpenFolderCommand(verb, hot, closeOthers);
      return;
    }
    Launched(ExecuteEx(verb, FCommand, NilPIDL, Parameters, Directory, WindowSize, hot));
    return;
  }
  bool folder = IsFolderPIDL(IDList);
  if (!OpenWithExplorer && folder) {
    ShowFileMenu(closeOthers);
    return;
  }
  // A folder's Directory is its file menu's filter, no working directory.
  Launched(ExecuteEx(verb, "", IDList, Parameters, folder ? std::string() : Directory, WindowSize, hot));
}

void TLaunchButton::OpenFolderCommand(const std::string& Verb, WORD Hot, bool CloseOthers) {
  if (OpenWithExplorer) {
    Launched(ExecuteEx(Verb, FCommand, NilPIDL, Parameters, "", WindowSize, Hot));
    return;
  }
  ShowFileMenu(CloseOthers);
}

void TLaunchButton::ShowFileMenu(bool CloseOthers) {
  if (FileMenuOwner) {
    FileMenuOwner->BringFrameToFront(true);
    CurrentFileMenu = FileMenuOwner->FileMenu;
    return;
  }
  auto* form = dynamic_cast<TForm*>(Owner());
  if (!form) return;
  PItemIDList list = IDList;
  TPIDLHolder temporary;
  if (!list) {
    temporary.PIDL = IsLinkFile(FCommand) ? GetLinkIDList(FCommand) : GetIDList(FCommand);
    list = temporary.PIDL;
    if (!list) return;
  }
  TMenuOwner* frame = OpenFileMenu(this, list, sfSorted, Directory);
  if (!frame) return;
  FileMenuOwner = frame;
  Invalidate();
  if (CloseOthers) {
    for (int i = 0; i < form->ComponentCount(); ++i) {
      TComponent* c = form->Components(i);
      if (auto* b = dynamic_cast<TLaunchButton*>(c)) {
        if (b != this && b->FileMenuOwner) b->FileMenuOwner->CloseMenu();
      } else if (auto* m = dynamic_cast<TMenuOwner*>(c)) {
        if (m != frame) m->CloseMenu();
      }
    }
  }
  frame->OnMenuClosed = [this](TObject* S) { MenuClosed(S); };
  frame->OnLaunched = [this](TObject* S) { MenuLaunched(S); };
  frame->OnLeaveMenu = [this](TObject* S) { MenuLeft(S); };
  frame->OnDropFiles = OnMenuDropFiles;
  frame->OnContextMenu = OnMenuContextMenu;
  if (auto* w = dynamic_cast<TLaunchWindow*>(Owner())) {
    frame->OnDragStatus = [w](TObject* S, bool Dragging) { w->FileMenuDragStatus(S, Dragging); };
    // A virtual folder of the menu takes no files: the window says so.
    frame->OnVirtualFolderDrop = [w](TObject* S) { w->DropRejected(S); };
  }
}

void TLaunchButton::MenuLaunched(TObject*) {
  if (FileMenuOptions && FileMenuOptions->CloseOnLaunch && FileMenuOwner) FileMenuOwner->CloseMenu();
  if (OnLaunchedApp) OnLaunchedApp(this);
}

void TLaunchButton::ButtonClick(TObject*) {
  if (LaunchOnClick && !Selected()) LaunchTarget(false);
}

void TLaunchButton::ButtonDblClick(TObject*) { ReturnToMenuStart(); }

void TLaunchButton::ReturnToMenuStart() {
  if (!FileMenuOwner) return;
  FileMenuOwner->BringFrameToFront(true);
  if (FileMenuOwner->FileMenu) FileMenuOwner->FileMenu->BackToStart();
}

void TLaunchButton::MenuClosed(TObject*) {
  FileMenuOwner = nullptr;
  if (!IsDestroying()) Invalidate();
  if (OnFileMenuDestroyed) OnFileMenuDestroyed(this);
}

void TLaunchButton::MenuLeft(TObject*) { PointerToButton(this); }

void PointerToButton(TLaunchButton* Button) {
  if (Button) SetCursorPosIn(Button, Button->Width() / 2, Button->Height() - 2);
}

// ---- Dropped names

void TLaunchButton::LaunchDroppedNames(const TStringList* Names, bool EachOnItsOwn) {
  if (!Names) return;
  // The button's own target comes back after every launch, also after one
  // that failed, so that a dropped file never stays (and is never saved) as it.
  struct Saved {
    TLaunchButton* B;
    std::string Command, Parameters;
    PItemIDList IDList;
  } saved{this, FCommand, Parameters, IDList};
  struct Back {
    Saved& S;
    ~Back() {
      S.B->FCommand = S.Command;
      S.B->Parameters = S.Parameters;
      S.B->IDList = S.IDList;
      try {
        S.B->RefreshIcon();
      } catch (...) {
      }
    }
  };
  if (EachOnItsOwn) {
    for (int i = 0; i < Names->Count(); ++i) {
      std::string name;
      FormatParam(Names->Strings(i), "", DropFlags, name);
      Back back{saved};
      SetCommand(name);
      IDList = nullptr;
      LaunchTarget(true);
    }
    return;
  }
  std::string names;
  for (int i = 0; i < Names->Count(); ++i) {
    std::string name;
    FormatParam(Names->Strings(i), FCommand, DropFlags, name);
    if (i) names += " ";
    names += name;
  }
  Back back{saved};
  if (Parameters.empty())
    Parameters = names;
  else if (DropFlags & dfPlaceDropFilesLast)
    Parameters = Parameters + " " + names;
  else
    Parameters = names + " " + Parameters;
  LaunchTarget(true);
}

// ---- Drops

// The button's target for a drop: its path, or for a target without one the
// verb of a Recycle Bin, Printers folder or printer target.
void TLaunchButton::DropTargetOf(std::string& Target, std::string& Printer, std::string& Verb) {
  Printer.clear();
  Verb.clear();
  if (IDList) {
    PathFromIDList(IDList, Target);
    if (Target.empty()) DropVerbOf(IDList, Printer, Verb);
    return;
  }
  Target = FCommand;
  // A shortcut to a target without a path (the Recycle Bin, a printer) acts as
  // that target.
  if (IsLinkFile(Target)) {
    std::string path;
    GetLinkPath(Target, path);
    if (!path.empty()) {
      Target = path;
      return;
    }
    PItemIDList link = GetLinkIDList(Target);
    PathFromIDList(link, Target);
    if (Target.empty()) DropVerbOf(link, Printer, Verb);
    FreePIDL(link);
  }
}

bool TLaunchButton::CanDropOnButton(const std::vector<std::string>& Files) {
  if (DropFlags & dfSpecialOperation) return true;
  if (Files.empty()) return false;
  // Nothing is dropped on itself.
  std::string own = FCommand;
  if (IDList) PathFromIDList(IDList, own);
  if (Files.size() == 1 && !own.empty() && SameText(WithoutTrailingSlash(Files[0]), WithoutTrailingSlash(own)))
    return false;
  std::string target, printer, verb;
  DropTargetOf(target, printer, verb);
  if (target.empty()) return VerbAllowsDrop(verb, Files);
  if (DirectoryExists(target)) {
    std::string from;
    ExtractDir(Files[0], from);
    return !SameText(WithoutTrailingSlash(from), WithoutTrailingSlash(target));
  }
  // An existing file takes them only when it is a program (the platform's own
  // programs need no extension); anything else when a program opens it.
  if (FileExists(target)) return IsProgramExtension(target) || IsWin4App(target);
  std::string exe;
  GetExecutable(target, exe);
  return !exe.empty();
}

void TLaunchButton::DropOnButton(const std::vector<std::string>& Files) {
  if (Files.empty()) return;
  TStringList names;
  for (const std::string& f : Files) names.Add(f);
  if (DropFlags & dfSpecialOperation) {
    // The dropped files, never the button's own target, are what is deleted.
    if (SameText(Operation, "Delete"))
      DeleteFiles(FileList(Files));
    else
      LaunchDroppedNames(&names, true);
    return;
  }
  std::string target, printer, verb;
  DropTargetOf(target, printer, verb);
  if (!verb.empty()) {
    // One name stands as it is (a print takes exactly one), several as a list.
    std::string list = FileList(Files);
    list.pop_back();
    // The printer is one parameter, whatever its name holds.
    std::string param;
    QuoteParam(printer, param);
    ExecuteFile(verb, list, param);
    return;
  }
  if (DirectoryExists(FCommand)) {
    DropIntoFolder(FCommand, Files);
    return;
  }
  if (IsLinkFile(FCommand) && IsFolderLink(FCommand, true)) {
    std::string folder;
    GetLinkTarget(FCommand, folder);
    DropIntoFolder(folder, Files);
    return;
  }
  LaunchDroppedNames(&names, false);
}

void TLaunchButton::DropIntoFolder(const std::string& Folder, const std::vector<std::string>& Files) {
  SetDown(true);
  DroppedFiles = Files;
  DropFolder = Folder;
  // The copy, move or shortcut choice acts on the pending drop.
  if (FileDragDrop) {
    FileDragDrop->SetSource(FileList(Files));
    FileDragDrop->SetTarget(Folder);
  }
  struct Up {
    TLaunchButton* B;
    ~Up() {
      B->DroppedFiles.clear();
      B->DropFolder.clear();
      B->SetDown(false);
    }
  } up{this};
  if (OnMenuDropFiles) OnMenuDropFiles(this);
}

// ---- Shortcut contents

void TLaunchButton::ResolveLink(bool ShowErrors) {
  if (!IsLinkFile(FCommand)) return;
  ConfirmRemoteLink(FCommand);
  FreePIDL(IDList);
  try {
    std::string target = FCommand, description;
    PItemIDList pidl = nullptr;
    if (ReadShortcut(target, pidl, Parameters, description, Directory, IconSpecialFile, IconSpecialIndex, WindowSize,
                     HotKey)) {
      IDList = pidl;
      IconUseDefault = IconSpecialFile.empty();
      IconUseSpecial = !IconUseDefault;
      SetCaption(description);
      SetCommand(target);
    } else {
      FreePIDL(pidl);
      if (ShowErrors) ShowError("Failed to resolve link.");
    }
  } catch (Exception&) {
    ShowError("Failed to resolve link.");
  }
  Invalidate();
}

void TLaunchButton::ResolveIcon() {
  ConfirmRemoteLink(FCommand);
  std::string link;
  if (FileExists(FCommand)) {
    if (!IsShortcutFile(FCommand)) return;
    link = FCommand;
  } else {
    GetExecutable(FCommand, link);
    if (!IsShortcutFile(link)) ErrorAbort("TLaunchButton.ResolveIcon has failed.");
  }
  TIShellLink shortcut(link);
  shortcut.Load();
  WORD index = 0;
  std::string file;
  shortcut.GetIconLocation(index, file);
  IconSpecialFile = file;
  IconSpecialIndex = index;
  IconUseDefault = false;
  IconUseSpecial = true;
  RefreshIcon();
  Repaint();
}
