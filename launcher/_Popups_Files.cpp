// The main form's file popup menus: ppFile for a file-menu line or a file
// menu's folder, ppFileMove for files dropped on a folder.
#include <chrono>

#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellContextMenus.h"
#include "WinBase.h"
#include "_NewShortcut.h"
#include "_Popups.h"

namespace {

// Owner frees the item and lets it be found by name, while Parent decides where it appears. Items
// show in the order of the calls. A Key of 0 means no shortcut.
TMenuItem* MenuItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const char* Caption,
                    TShortCut Key = 0) {
  auto* item = new TMenuItem(Owner);
  item->SetName(Name);
  item->SetCaption(Caption);
  item->SetShortCut(Key);
  Parent->Add(item);
  return item;
}

// Separators get no name, as nothing looks them up.
void Separator(TComponent* Owner, TMenuItem* Parent) {
  auto* item = new TMenuItem(Owner);
  item->SetCaption("-");
  Parent->Add(item);
}

// A null folder, or one that is not a TFileFolder, fails the cast and counts as not writable.
bool WritableFolder(TFileMenu* Menu) {
  auto* folder = dynamic_cast<TFileFolder*>(Menu->Folder);
  return folder && folder->Writable;
}

}  // namespace

// Needs ppFile and ppFileMove to exist already. The item pointers are kept in members because the
// click handlers recognise their item by comparing Sender with them.
void TfmPopups::CreateFileMenuItems() {
  TMenuItem* root = ppFile->Items();
  // Turns a member function into an event handler. The inner function holds its own copies of the
  // form pointer and of Handler, so it stays valid after this helper is gone; the form must
  // outlive the menus' events.
  auto click = [this](void (TfmPopups::*Handler)(TObject*)) {
    return [this, Handler](TObject* S) { (this->*Handler)(S); };
  };
  mnDelete = MenuItem(this, root, "mnDelete", "&Delete");
  mnRename = MenuItem(this, root, "mnRename", "Rena&me", ShortCut('R', ssCtrl));
  mnEditSubMenu = MenuItem(this, root, "mnEditSubMenu", "Edit (Cut && Paste)");
  mnCopyFile = MenuItem(this, mnEditSubMenu, "mnCopyFile", "Copy this file");
  mnCutFile = MenuItem(this, mnEditSubMenu, "mnCutFile", "Cut this file");
  mnPasteFiles = MenuItem(this, mnEditSubMenu, "mnPasteFiles", "Paste");
  mnPasteShortcuts = MenuItem(this, mnEditSubMenu, "mnPasteShortcuts", "Paste shortcuts");
  mnSelectAll = MenuItem(this, root, "mnSelectAll", "Select All", ShortCut('A', ssCtrl));
  mnInvertSelection = MenuItem(this, root, "mnInvertSelection", "Invert Selection", ShortCut('I', ssCtrl));
  mnShowPasteStatus = MenuItem(this, root, "mnShowPasteStatus", "Show Status", ShortCut('S', ssCtrl));
  mnNew = MenuItem(this, root, "mnNew", "&New   ");
  mnNewFolder = MenuItem(this, mnNew, "mnNewFolder", "New Folder");
  mnNewShortcut = MenuItem(this, mnNew, "mnNewShortcut", "New Shortcut ...");
  mnDeleteSelectedfiles = MenuItem(this, root, "mnDeleteSelectedfiles", "Delete selected files", ShortCut(VK_DELETE, 0));
  mnOpenSelectedFiles = MenuItem(this, root, "mnOpenSelectedFiles", "Open Selected Files");
  mnCopySelectedFiles = MenuItem(this, root, "mnCopySelectedFiles", "Copy selected files");
  mnCutSelectedFiles = MenuItem(this, root, "mnCutSelectedFiles", "Cut selected files");
  Separator(this, root);
  mnFilterFiles = MenuItem(this, root, "mnFilterFiles", "Filter files");
  mnSortBy = MenuItem(this, root, "mnSortBy", "Sort by extension");
  mnReverse = MenuItem(this, root, "mnReverse", "Reverse sort");
  mnReload = MenuItem(this, root, "mnReload", "Reload from drive", ShortCut(VK_F5, 0));
  Separator(this, root);
  mnCancelFile = MenuItem(this, root, "mnCancelFile", "Cancel");
  // A new item must be added to one of these lists and to the matching handler's chain of tests.
  // The two submenu parents, mnEditSubMenu and mnNew, are in none of the lists, and mnCancelFile
  // matches no test, so choosing it does nothing.
  for (TMenuItem* i : {mnDelete, mnRename, mnSelectAll, mnInvertSelection, mnNewFolder, mnNewShortcut, mnFilterFiles,
                       mnSortBy, mnReverse, mnReload, mnCancelFile})
    i->OnClick = click(&TfmPopups::ppFileMenuClick);
  // mnCopyFile and mnCutFile act on one file but share this handler, which deals with them before
  // it looks at the selection.
  for (TMenuItem* i : {mnCopyFile, mnCutFile, mnDeleteSelectedfiles, mnOpenSelectedFiles, mnCopySelectedFiles,
                       mnCutSelectedFiles})
    i->OnClick = click(&TfmPopups::ppSelectedFilesClick);
  for (TMenuItem* i : {mnPasteFiles, mnPasteShortcuts, mnShowPasteStatus})
    i->OnClick = click(&TfmPopups::ppPasteFilesClick);
  ppFile->OnPopup = click(&TfmPopups::ppFilePopup);

  TMenuItem* move = ppFileMove->Items();
  mnCopyFiles = MenuItem(this, move, "mnCopyFiles", "&Copy Files");
  mnMoveFiles = MenuItem(this, move, "mnMoveFiles", "&Move Files");
  mnMakeLinks = MenuItem(this, move, "mnMakeLinks", "Create &Shortcuts");
  Separator(this, move);
  mnCancelFileMove = MenuItem(this, move, "mnCancelFileMove", "C&ancel");
  for (TMenuItem* i : {mnCopyFiles, mnMoveFiles, mnMakeLinks, mnCancelFileMove})
    i->OnClick = click(&TfmPopups::ppFileMoveClick);
  ppFileMove->OnPopup = click(&TfmPopups::ppFileMovePopup);
}

void TfmPopups::ShowFileContextMenu(TObject* Sender) {
  auto* menu = dynamic_cast<TFileMenu*>(Sender);
  if (!menu) return;
  // Set before the skip test and before the menu opens, since ppFilePopup and the click handlers
  // work on CurrentFileMenu and not on their Sender.
  CurrentFileMenu = menu;
  // The flag suppresses one showing only and is lowered as it is used.
  if (menu->SkipContextMenu) {
    menu->SkipContextMenu = false;
    return;
  }
  TMenuOwner* frame = menu->GetMenuOwner();
  // With a line under the pointer the menu opens beside the frame at that line's height; without
  // one it concerns the whole folder and opens at the button the frame hangs from.
  if (menu->HotItem)
    PopupMenuAt(ppFile, frame, menu->ContextY, false);
  else
    PopupMenuAt(ppFile, frame->btParent, 0, true);
}

// Fits the menu to its target just before it appears, and records that target in LastFileTarget
// and LastFilePath for the click handlers to use afterwards.
void TfmPopups::ppFilePopup(TObject*) {
  TFileMenu* menu = CurrentFileMenu;
  if (!menu || !menu->Folder) return;
  TWinFolder* folder = menu->Folder;
  TFileMenuItem* hot = menu->HotItem;
  const bool hasLine = hot != nullptr;
  ppFile->Alignment = hasLine ? paRight : paLeft;
  // The commands for several files appear only if the line itself belongs to the selection. With
  // three lines selected and the menu opened on a fourth, the menu is for that fourth line alone.
  const bool multi = menu->Items && menu->Items->SelectedCount > 1 && hasLine && hot->Selected;

  for (TMenuItem* i : {mnDeleteSelectedfiles, mnOpenSelectedFiles, mnCopySelectedFiles, mnCutSelectedFiles})
    i->SetVisible(multi);
  for (TMenuItem* i : {mnEditSubMenu, mnRename, mnNew, mnDelete}) i->SetVisible(!multi);
  mnFilterFiles->SetVisible(menu->FilterList != nullptr);
  mnFilterFiles->SetCaption(menu->FilterActive ? "Show all files" : "Filter files");

  // The form owns this list, so the previous one is freed before it is replaced. The folder's own
  // list is copied, because what is stored here will be freed later.
  FreePIDL(LastFileTarget);
  LastFileTarget = hasLine ? folder->GetItemIDList(hot) : CopyPIDL(folder->IDList);
  // Emptied first, so that a target that yields no path cannot leave the previous file's path
  // behind for the copy and paste commands.
  LastFilePath.clear();
  PathFromIDList(LastFileTarget, LastFilePath);

  // For a multiple selection no single target is handed over.
  if (ContextMenu) ContextMenu->Insert(ppFile, 0, multi ? nullptr : LastFileTarget);

  const bool recycle = IsRecycleBin(folder->IDList);
  const bool myComputer = IsMyComputer(folder->IDList);
  // The order of the tests matters: CanDelete is asked only when there is a line, as hot is null
  // otherwise. The rename test below relies on the same order.
  mnDelete->SetEnabled(hasLine && !recycle && folder->CanDelete(hot));
  bool renameDrive = true;
  // In My Computer a line may be a drive. Letter D gives the root "D:\", and a line without a
  // letter is treated as C. A drive that is not fixed can be renamed only when the options show
  // removable drive names.
  if (myComputer && hasLine) {
    std::string root = std::string(1, hot->Drive ? hot->Drive : 'C') + ":\\";
    renameDrive = (FileMenuOptions && FileMenuOptions->DisplayRemovableDriveNames) ||
                  GetDriveType(root.c_str()) == DRIVE_FIXED;
  }
  mnRename->SetEnabled(hasLine && !recycle && folder->CanRename(hot) && renameDrive);
  mnEditSubMenu->SetEnabled(!LastFilePath.empty() && !recycle);
  mnCopyFile->SetEnabled(!LastFilePath.empty() && !IsDriveRoot(LastFilePath));
  mnSelectAll->SetEnabled(!folder->IsVirtual);
  mnInvertSelection->SetEnabled(!folder->IsVirtual);
  mnNew->SetEnabled(WritableFolder(menu) && !recycle);
  // Cutting is allowed exactly when deleting is, so this must come after mnDelete has been set
  // above.
  mnCutFile->SetEnabled(mnDelete->Enabled());

  const bool clipboard = PasteFiles && !PasteFiles->IsEmpty(false);
  mnPasteFiles->SetEnabled(clipboard);
  mnPasteShortcuts->SetEnabled(clipboard);
  mnShowPasteStatus->SetEnabled(clipboard);
  if (PasteFiles) {
    std::string caption;
    PasteFiles->PasteCaption(caption);
    mnPasteFiles->SetCaption(caption);
  }
  // Without a list of items the plain sorted state is assumed.
  const TSortFlags flags = menu->Items ? menu->Items->SortFlags : sfSorted;
  // The caption names the order a click would switch to, not the present one.
  mnSortBy->SetCaption((flags & sfByName) ? "Sort by extension" : "Sort by name");
}

void TfmPopups::ppFileMenuClick(TObject* Sender) {
  TFileMenu* menu = CurrentFileMenu;
  if (!menu) return;
  // Switches sorting on and flips one flag, then reloads the menu. Sorted by name with sfByName
  // toggled becomes sorted by extension, and a second click turns it back; the reverse flag is
  // untouched by that.
  auto resort = [menu](TSortFlags Toggle) {
    if (!menu->Items) return;
    menu->Items->SortFlags = static_cast<TSortFlags>((menu->Items->SortFlags | sfSorted) ^ Toggle);
    menu->RefreshMenu();
  };
  if (Sender == mnDelete) {
    // Acts on the target recorded when the menu popped up, not on the line that may be under the
    // pointer by now.
    ExecuteIDList("Delete", LastFileTarget, "");
  } else if (Sender == mnRename) {
    menu->StartRename();
  } else if (Sender == mnSelectAll) {
    menu->SelectAll(true);
  } else if (Sender == mnInvertSelection) {
    menu->InvertSelection();
  } else if (Sender == mnNewFolder) {
    menu->NewFolder();
  } else if (Sender == mnNewShortcut) {
    NewShortcutInFileMenu();
  } else if (Sender == mnFilterFiles) {
    // Flipped before the refresh, so that the reload works with the new state; ppFilePopup picks
    // the caption from the same flag.
    menu->FilterActive = !menu->FilterActive;
    menu->RefreshMenu();
  } else if (Sender == mnSortBy) {
    resort(sfByName);
  } else if (Sender == mnReverse) {
    resort(sfReverse);
  } else if (Sender == mnReload) {
    menu->RefreshMenu();
  }
}

void TfmPopups::ppSelectedFilesClick(TObject* Sender) {
  TFileMenu* menu = CurrentFileMenu;
  if (!menu || !PasteFiles) return;
  // These two use the path recorded by ppFilePopup and ignore the selection, so they return before
  // it is gathered.
  if (Sender == mnCopyFile || Sender == mnCutFile) {
    if (!LastFilePath.empty())
      PasteFiles->SetFiles(LastFilePath, Sender == mnCopyFile ? TPasteMode::pmCopy : TPasteMode::pmMove);
    return;
  }
  std::string folder, files;
  menu->GetFolderPath(folder);
  if (menu->Items) menu->Items->GetSelectedFiles(folder, files);
  // Also the way out when the menu has no item list, as files then stays empty.
  if (files.empty()) return;
  if (Sender == mnDeleteSelectedfiles)
    DeleteFiles(files);
  else if (Sender == mnOpenSelectedFiles)
    OpenFiles(files);
  else if (Sender == mnCopySelectedFiles)
    PasteFiles->SetFiles(files, TPasteMode::pmCopy);
  else if (Sender == mnCutSelectedFiles)
    PasteFiles->SetFiles(files, TPasteMode::pmMove);
}

// The destination is LastFilePath, the path of the line the menu was opened on, or of the folder
// itself when there was no line.
void TfmPopups::ppPasteFilesClick(TObject* Sender) {
  if (!CurrentFileMenu || !PasteFiles) return;
  if (Sender == mnPasteFiles)
    PasteFiles->Paste(LastFilePath, TPasteMode::pmClipboard);
  else if (Sender == mnPasteShortcuts)
    PasteFiles->Paste(LastFilePath, TPasteMode::pmShortcuts);
  else if (Sender == mnShowPasteStatus)
    PasteFiles->ShowStatus();
}

void TfmPopups::NewShortcutInFileMenu() {
  TFileMenu* menu = CurrentFileMenu;
  if (!menu) return;
  std::string folder, created;
  menu->GetFolderPath(folder);
  NewShortcutDialog(folder, created);
  // An empty name means that no shortcut was made, so there is nothing to reload or rename.
  if (created.empty()) return;
  // The menu must be reloaded before the search, since its lines were read before the new file
  // existed. When the file is found, renaming starts at once.
  menu->RefreshMenu();
  if (menu->FindItem(ExtractFileName(created)))
    menu->StartRename();
  else
    ShowError("Failed to locate new shortcut.");
}

// Accepts a file menu or a launch button as the place of the drop; other senders are ignored.
void TfmPopups::ShowFileMoveContextMenu(TObject* Sender) {
  auto* menu = dynamic_cast<TFileMenu*>(Sender);
  auto* button = dynamic_cast<TLaunchButton*>(Sender);
  if (!menu && !button) return;
  // Taken once, so the 500 ms cover all showings together. A menu that closes after 200 ms without
  // a choice comes back, one that closes after 600 ms does not. The steady clock is not affected
  // by changes of the system time.
  const auto start = std::chrono::steady_clock::now();
  // A menu that closes at once, before any choice, is shown again; a choice
  // made quickly is never offered a second time.
  do {
    // Lowered before each showing, so that only a click belonging to this one can end the loop
    // early.
    FFileMoveChosen = false;
    if (menu)
      PopupMenuAt(ppFileMove, menu->GetMenuOwner(), menu->ContextY, false);
    else
      PopupMenuAt(ppFileMove, button, 0, false);
    // The chosen item's click comes as a posted command.
    if (Application) Application->ProcessMessages();
  } while (!FFileMoveChosen && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
}

void TfmPopups::ppFileMovePopup(TObject*) {
  // All start as false, so without a drop in progress the three commands are disabled and only
  // Cancel is left.
  bool hasFiles = false, rootSource = false, usableSource = false, idList = false;
  bool usable = false;
  if (FileDragDrop) {
    usable = IsUsableDrive(FileDragDrop->Target);
    std::vector<std::string> names = FileListNames(FileDragDrop->SourceFiles);
    hasFiles = !names.empty();
    if (hasFiles) {
      // Only the first dropped name is examined and stands for the whole list.
      rootSource = IsDriveRoot(names.front());
      usableSource = IsUsableDrive(names.front());
    }
    idList = FileDragDrop->SourceIDList != nullptr;
  }
  mnMoveFiles->SetEnabled(usable && hasFiles && !rootSource && usableSource);
  mnCopyFiles->SetEnabled(usable && hasFiles && !rootSource);
  // Shortcuts also work for an object known only by its item list, with no file name.
  mnMakeLinks->SetEnabled(usable && (hasFiles || idList));
}

void TfmPopups::ppFileMoveClick(TObject* Sender) {
  // Set before the tests, so that Cancel too counts as a choice and ShowFileMoveContextMenu does
  // not show the menu again.
  FFileMoveChosen = true;
  if (!FileDragDrop) return;
  if (Sender == mnMoveFiles)
    FileDragDrop->MoveToTarget();
  else if (Sender == mnCopyFiles)
    FileDragDrop->CopyToTarget();
  else if (Sender == mnMakeLinks)
    FileDragDrop->MakeLinks();
}
