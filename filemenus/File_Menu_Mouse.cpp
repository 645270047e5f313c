// A file menu and the mouse: the hot line follows the pointer, lines are
// dragged out and files dropped in, a line is renamed in place, a new folder
// made, and the menu scrolls by itself at its edges.
#include <algorithm>
#include <cstdlib>

#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "ShellAPI_Drop.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"

namespace {

// One for the whole program.
struct TLastMove {
  // The null sender makes the first move after a reset count as new, whatever its position.
  int X = -1, Y = -1;
  TObject* Sender = nullptr;
} LastMove;

struct TDragThreshold {
  // Pending is set at the first move with the left button down, at X0, Y0, and lasts until a move
  // without the button or the end of the drag.
  bool Pending = false;
  int X0 = 0, Y0 = 0;
} DragThresholdState;

struct TAutoScroll {
  // A TimerId of 0 means that no timer runs. Delay counts ticks down before scrolling may begin,
  // and LastY is the height of the last checked move.
  std::uintptr_t TimerId = 0;
  bool Stop = false;
  int Delay = 2;
  int LastY = -1;
  TFileMenu* Menu = nullptr;
} AutoScroll;

bool Highlight() { return Options && Options->data.LB_HighlightButtons; }

// An empty path and a failed lookup both count as no folder.
bool IsDir(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Names that would leave the folder, or that the shell's namespace cannot hold.
bool BadName(const std::string& Name) {
  if (Trim(Name).empty()) return true;
  return Name.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

// Runs every 100 ms once CheckAutoScroll starts it. While Stop stays false, the first two ticks
// take Delay from 2 to 0 and the third nudges the cursor.
void AutoScrollTimer(HWND, UINT, std::uintptr_t, DWORD) {
  if (AutoScroll.Stop && KillTimer(0, AutoScroll.TimerId)) {
    AutoScroll.Delay = 2;
    AutoScroll.TimerId = 0;
    return;
  }
  if (AutoScroll.Delay > 0) {
    --AutoScroll.Delay;
    return;
  }
  NudgeCursor(true);
  // Stop is set ahead of time: unless a later move reaches CheckAutoScroll at an edge that can
  // still scroll, the next tick kills the timer and restores Delay to 2.
  AutoScroll.Stop = true;
}

}  // namespace

// A menu that goes takes nothing of the program-wide state with it.
void FileMenuGone(TFileMenu* Menu) {
  if (AutoScroll.Menu == Menu) AutoScroll.Menu = nullptr;
  // Without the reset, a new menu allocated at the same address could have its first move taken
  // for a repeat.
  if (LastMove.Sender == Menu) LastMove = TLastMove{};
}

void TFileMenu::MenuMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TMenuOwner* f = FMenuOwner;
  f->btParent->SetHot(Highlight() && Sender == f->btParent);
  f->btClose->SetHot(Highlight() && Sender == f->btClose);
  // Compared before LastMove is updated and ahead of the early returns, so real movement clears
  // the flag even during a rename.
  if (X != LastMove.X || Y != LastMove.Y) SkipContextMenu = false;
  if (ModalBusy || FileMenuRenaming) return;
  if (CurrentFileMenu && CurrentFileMenu != this) CurrentFileMenu->SetHotItem(nullptr);
  CurrentFileMenu = this;
  if (DropTargetFileMenu) {
    DropTargetFileMenu->SetDropTarget(nullptr);
    DropTargetFileMenu = nullptr;
  }
  // Windows also sends moves when the pointer has not moved. Such repeats end here, after the
  // button and current-menu state has been brought up to date.
  if (X == LastMove.X && Y == LastMove.Y && Sender == LastMove.Sender) return;
  LastMove = TLastMove{X, Y, Sender};
  if (Sender == f->pnCurrentFolder) f->CaptionMouseMove(Sender, Shift, X, Y);
  if (Application && Application->Active()) f->BringFrameToFront(true);
  if (Sender == this) {
    // While the left button is held the hot line stays as it was, because StartDrag drags HotItem
    // and not the line the pointer has since reached.
    if (!DragCheck(Shift, X, Y)) {
      TFileMenuItem* item = nullptr;
      if (!(HasScrollBar() && X >= ClientWidth() - FileMenuScrollBarWidth) && X >= 0 && X < ClientWidth()) {
        item = ItemAtY(Y, HotItem ? HotItem : (Items ? Items->Top : nullptr));
        // ItemAtY's answer counts only if Y lies within that line's own height; otherwise no line
        // is hot.
        if (item && (Y < LineTop(item) || Y >= LineTop(item) + LineHeight)) item = nullptr;
      }
      SetHotItem(item);
    }
  } else {
    SetHotItem(nullptr);
  }
  f->FireDragStatus(false);
  if (FileMenuOptions && FileMenuOptions->AutoScroll && Sender == this) CheckAutoScroll(Y);
}

// Returns true as long as the button is held, even before the drag starts. The distance is the sum
// of both axes and must exceed 10: from (100, 50), a move to (106, 54) gives 10 and does nothing,
// while (106, 55) gives 11 and starts the drag.
bool TFileMenu::DragCheck(TShiftState Shift, int X, int Y) {
  TDragThreshold& d = DragThresholdState;
  if (!(Shift & ssLeft)) {
    d.Pending = false;
  } else if (d.Pending) {
    if (std::abs(X - d.X0) + std::abs(Y - d.Y0) > 10) StartDrag();
  } else {
    d.Pending = true;
    d.X0 = X;
    d.Y0 = Y;
  }
  return d.Pending;
}

void TFileMenu::StartDrag() {
  if (!HotItem || !FileDragDrop) return;
  std::string dir;
  GetFolderPathSlash(dir);
  // What other programs get should the drag leave ours: the files by path.
  std::vector<std::string> outside;
  // Several selected lines go as a list of files; one line, or lines without
  // paths, as the hot item's ID list.
  if (HotItem->Selected && Items->SelectedCount > 1 && !dir.empty()) {
    std::string files, name;
    for (TFileMenuItem* p = Items->First; p; p = p->next)
      if (p->Selected) {
        p->FullName(name);
        files += dir + name;
        // Each path ends in a null character, so x.txt and y.txt in C:\A give "C:\A\x.txt", a
        // null, "C:\A\y.txt" and a null.
        files += '\0';
        outside.push_back(dir + name);
      }
    FileDragDrop->SetSource(files);
  } else {
    FileDragDrop->SetSourceIDList(GetHotItemIDList());
    std::string path;
    GetHotItemPath(path);
    if (!path.empty()) outside.push_back(path);
  }
  TCloseButton* b = FMenuOwner->btClose;
  // The close button is the control being dragged, and its Tag remembers whether the monitor was
  // running. btCloseEndDrag reads it back, so a monitor that was already off stays off. Meanwhile
  // no tick can refresh a menu under the drag.
  b->Tag = FolderMonitor && FolderMonitor->Enabled() ? 1 : 0;
  if (FolderMonitor) FolderMonitor->SetEnabled(false);
  b->BeginDrag(false);
  SetDragFiles(outside);
}

void TMenuOwner::btCloseEndDrag(TObject*, TObject*, int, int) {
  DragThresholdState.Pending = false;
  if (FolderMonitor) FolderMonitor->SetEnabled(btClose->Tag == 1);
  btClose->Tag = 0;
  if (FileMenu && DropTargetFileMenu == FileMenu) {
    FileMenu->SetDropTarget(nullptr);
    DropTargetFileMenu = nullptr;
  }
}

void TFileMenu::MenuDragOver(TObject* Sender, TObject*, int, int Y, TDragState State, bool& Accept) {
  // Refusal is the starting answer, so the early returns below leave the drop refused.
  Accept = false;
  TMenuOwner* f = FMenuOwner;
  if (State == dsDragLeave) {
    f->btParent->SetHot(false);
    return;
  }
  if (FileMenuRenaming || !CurrentFileMenu || !FileDragDrop || !FileDragDrop->HasSource()) return;
  f->BringFrameToFront(true);
  if (DropTargetFileMenu && DropTargetFileMenu != this) DropTargetFileMenu->SetDropTarget(nullptr);
  DropTargetFileMenu = this;
  if (Sender != this) SetDropTarget(nullptr);
  if (Sender == f->pnCurrentFolder) {
    FileDragDrop->SetTargetIDList(Folder->IDList);
  } else if (Sender == f->btParent) {
    FileDragDrop->SetTargetIDList(Folder->ParentIDList);
  } else {
    SetDropTarget(Items ? ItemAtY(Y, Items->Top) : nullptr);
    if (DropTarget)
      FileDragDrop->SetTargetIDList(GetDropTargetIDList());
    else
      FileDragDrop->SetTarget("");
  }
  // Asked only after the target is set, since the answer depends on both source and target.
  Accept = FileDragDrop->CanDrop();
  f->FireDragStatus(true);
  f->btParent->SetHot(Highlight() && Sender == f->btParent && Accept);
}

void TFileMenu::MenuDragDrop(TObject* Sender, TObject*, int, int Y) {
  struct Clear {
    TFileMenu* M;
    ~Clear() { M->SetDropTarget(nullptr); }
  } clear{this};
  if (!FileDragDrop) return;
  // An empty Target means there is no path to work with, so the target's verb is run. A directory
  // is handed to OnDropFiles, and any other path goes to OpenWithTarget.
  if (FileDragDrop->Target.empty()) {
    FileDragDrop->ExecuteTargetVerb();
  } else if (IsDir(FileDragDrop->Target)) {
    ContextY = Sender == this ? Top() + Y : 0;
    if (FMenuOwner->OnDropFiles) FMenuOwner->OnDropFiles(this);
  } else if (FileDragDrop->OpenWithTarget() && FileMenuOptions && FileMenuOptions->CloseOnLaunch) {
    // Kept before CloseMenu runs, so that the second menu closed is the one that was current at
    // the drop.
    TFileMenu* current = CurrentFileMenu;
    FMenuOwner->CloseMenu();
    if (current && current != this) current->GetMenuOwner()->CloseMenu();
  }
}

void TFileMenu::ShellDrop(HDROP Drop) {
  if (!FileDragDrop) {
    // With no FileDragDrop to take the drop, its handle has to be released here.
    DragFinish(Drop);
    return;
  }
  POINT pt{0, 0};
  FileDragDrop->SetFromDrop(Drop, pt);
  TMenuOwner* f = FMenuOwner;
  // The point is the frame's; a drop on a folder's line goes into that folder.
  TPoint p = Point(pt.x - Left(), pt.y - Top());
  if (!Folder) return;
  if (Folder->IsVirtual) {
    FileDragDrop->SetTargetIDList(Folder->IDList);
    f->FireDragStatus(true);
    if (f->OnVirtualFolderDrop)
      f->OnVirtualFolderDrop(this);
    else
      MessageBeep(0);
    f->FireDragStatus(false);
    return;
  }
  std::string path;
  GetFolderPath(path);
  // The menu's own folder is the default target. It is replaced only if the pointer is on a folder
  // line, or a link to one, whose path proves to be an existing directory; a link that leads
  // nowhere leaves the default.
  FileDragDrop->SetTarget(path);
  ContextY = 0;
  if (Items && p.x >= 0 && p.x < ClientWidth() && p.y >= 0 && p.y < ClientHeight()) {
    TFileMenuItem* line = ItemAtY(p.y, Items->Top);
    if (line && p.y >= LineTop(line) && p.y < LineTop(line) + LineHeight &&
        (line->ItemKind == ikFolder || line->ItemKind == ikLinkToFolder)) {
      std::string into;
      Folder->GetItemPath(line, into);
      if (line->ItemKind == ikLinkToFolder) GetLinkPath(into, into);
      if (IsDir(into)) {
        FileDragDrop->SetTarget(into);
        ContextY = Top() + p.y;
      }
    }
  }
  SetHotItem(nullptr);
  f->BringToFront();
  f->FireDragStatus(true);
  if (f->OnDropFiles) f->OnDropFiles(this);
  f->FireDragStatus(false);
  if (Application && Application->MainForm()) SetForegroundWindow(Application->MainForm()->Handle());
}

// ---- Renaming in place

void TFileMenu::StartRename() {
  // One editor at a time: a second call during a rename does nothing. FileMenuRenaming then holds
  // off hot-line changes and drag-over in all menus until EndRename.
  if (!HotItem || RenameEdit) return;
  FileMenuRenaming = true;
  auto* e = new TEdit(this);
  RenameEdit = e;
  RenameItem = HotItem;
  int left;
  if (Folder && IsMyComputer(Folder->IDList)) {
    // In My Computer the text edited is the drive's label, kept in Extension behind a dot: ".DATA"
    // is offered as "DATA".
    left = ExtensionX;
    std::string label = HotItem->Extension;
    if (!label.empty() && label[0] == '.') label.erase(0, 1);
    e->SetText(UpperCase(label.substr(0, 255)));
    e->SetMaxLength(11);
    e->OnChange = [this, e](TObject*) {
      RenameModified = true;
      std::string up = UpperCase(e->Text());
      // Text is replaced only when its case differs, so a change event raised by SetText finds
      // nothing more to do. The caret is put back because replacing the text can move it.
      if (up != e->Text()) {
        int at = e->SelStart();
        e->SetText(up);
        e->SetSelStart(at);
      }
    };
  } else {
    left = IconSize + 4;
    // The name as it is on disk; the commit maps what was kept back to its spelling.
    e->SetText(ShownName(HotItem->Name + HotItem->Extension));
    e->OnChange = [this](TObject*) { RenameModified = true; };
  }
  // CommitRename does nothing while this is false, so closing an untouched editor renames nothing.
  RenameModified = false;
  e->SetParent(this);
  e->SetBounds(left, HotItem->Index * LineHeight + 2 - Position(), std::max(20, ClientWidth() - left), LineHeight + 4);
  e->Show();
  SetFocusSafe(e);
  e->SetSelStart(static_cast<int>(e->Text().size()));
}

void TFileMenu::EndRename(bool Cancel) {
  FileMenuRenaming = false;
  TEdit* e = RenameEdit;
  if (!e) return;
  // The cleanup waits until CommitRename is done, since that still reads RenameEdit and
  // RenameItem, and it also runs if the commit throws.
  struct Free {
    TFileMenu* M;
    TEdit* E;
    ~Free() {
      M->RenameEdit = nullptr;
      M->RenameItem = nullptr;
      delete E;
      M->Invalidate();
    }
  } free{this, e};
  if (RenameItem && !Cancel) CommitRename();
}

// The line the rename began on gets the name, whatever line is hot by now.
void TFileMenu::CommitRename() {
  if (!RenameModified || !RenameEdit || !RenameItem || !Folder) return;
  std::string text = RenameEdit->Text();
  TFileMenuItem* item = RenameItem;
  const bool drive = Folder->IsVirtual && item->ItemKind == ikDrive;
  if (!drive && !Trim(text).empty()) text = NameFromShown(item->Name + item->Extension, text);
  if (Folder->IsVirtual) {
    if (drive) text = UpperCase(text);
    // Drive labels skip the file-name check. The hidden extension is added back, as the user never
    // saw it in the editor.
    if ((!drive && BadName(text)) || !Folder->Rename(item, text + item->HiddenExtension)) {
      MessageBeep(0);
      return;
    }
    if (drive) {
      item->Extension = "." + text;
    } else {
      SplitExt(text, item->Name, item->Extension);
    }
    return;
  }
  if (Trim(text).empty()) {
    MessageBeep(0);
    return;
  }
  // A name typed without a dot keeps the old extension: "notes" typed over "a.txt" becomes
  // "notes.txt", while "notes.md" stands as typed.
  if (text.find('.') == std::string::npos) text += item->Extension;
  std::string from, to, full;
  Folder->GetItemPath(item, from);
  GetFolderPathSlash(to);
  to += text + item->HiddenExtension;
  // Our own rename does not rebuild the menu; any other change still does.
  IgnoreOwnRename(from, to);
  // On failure the line keeps its old name, because the item is changed only below this point.
  if (!Folder->Rename(item, text + item->HiddenExtension)) return;
  FreePIDL(HotItemIDList);
  if (item->ItemKind == ikFolder) {
    // A folder's name is not split, so "v1.2" stays whole, as in SplitItemName.
    item->Name = text;
  } else {
    SplitExt(text, item->Name, item->Extension);
    item->Caption = LauncherCaption(to);
  }
}

void TFileMenu::NewFolder() {
  if (!Folder || Folder->IsVirtual) return;
  std::string path;
  GetFolderPathSlash(path);
  if (path.empty()) return;
  path += "A New Folder";
  if (!CreateDirectory(path.c_str(), nullptr)) {
    ShowInformation("Could not create a new folder.");
    return;
  }
  // The new folder has no line until the menu is read again. StartRename then edits the hot line,
  // so it needs FindItem to have left one hot.
  RefreshMenu();
  if (FindItem("A New Folder"))
    StartRename();
  else
    ShowError("Failed to locate new folder.");
}

// ---- Auto-scroll

void TFileMenu::CheckAutoScroll(int Y) {
  if (!HotItem) return;
  AutoScroll.Stop = false;
  AutoScroll.Menu = this;
  const int half = LineHeight / 2;
  const int t = HotItem->Index * LineHeight + 4 - half;
  const bool same = Y == AutoScroll.LastY;
  AutoScroll.LastY = Y;
  if (Y < half) {
    if (Position() <= 0)
      AutoScroll.Stop = true;
    else if (same && AutoScroll.Delay <= 0)
      SetPosition(t);
  } else if (Y >= ClientHeight() - half) {
    if (Position() >= ScrollRange())
      AutoScroll.Stop = true;
    else if (same && AutoScroll.Delay <= 0)
      SetPosition(2 * LineHeight + t - ClientHeight());
  } else {
    AutoScroll.Stop = true;
  }
  // All menus share one timer, so a new one is started only when none is running.
  if (!AutoScroll.Stop && AutoScroll.TimerId == 0) AutoScroll.TimerId = SetTimer(0, 0, 100, AutoScrollTimer);
}

bool FileMenuAutoScrolling() { return AutoScroll.TimerId != 0; }
