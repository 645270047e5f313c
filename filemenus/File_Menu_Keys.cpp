// A file menu worked by keys and clicks: the key commands, the hot line's
// moves, the selection, opening the hot item by its kind, the file clipboard.
#include <algorithm>
#include <climits>

#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "StdCtrls.h"
#include "WinBase.h"
#include "WinUser.h"

namespace {

// The steps of the keys Page Up .. Down (33 .. 40).
constexpr int MoveSteps[8] = {-10, 10, 0x0FFFFFFF, INT_MIN, 0, -1, 0, 1};

// 0 means that the key moves nothing, which also holds for Left and Right inside the range. Home
// (36) gives INT_MIN and End (35) 0x0FFFFFFF, which the movers treat as the two ends.
int StepOf(WORD Key) { return Key >= VK_PRIOR && Key <= VK_DOWN ? MoveSteps[Key - VK_PRIOR] : 0; }

// The kinds that Right and Plus act on. ikVirtualItem is among them although OpenHotItem hands it
// to the shell instead of opening it in the menu.
bool IsFolderKind(TItemKind K) {
  return K == ikVirtualFolder || K == ikVirtualItem || K == ikDrive || K == ikLinkToVirtualFolder ||
         K == ikLinkToDrive || K == ikFolder || K == ikLinkToFolder;
}

// A removable or optical drive without a medium.
bool DriveNotReady(const std::string& Path) {
  // Items without a path have no drive to ask about.
  if (Path.empty()) return false;
  std::string root;
  DriveRoot(Path, root);
  UINT t = GetDriveType(root.c_str());
  // The volume is asked only for these two drive types; a fixed or network drive never counts as
  // not ready here.
  return (t == DRIVE_REMOVABLE || t == DRIVE_CDROM) && !IsVolumeReady(root);
}

// The monitor waits while the keys move the hot line.
struct TMonitorPause {
  // The state found at the start is what gets restored, so a pause inside another one does not
  // switch the monitor on too early.
  bool Was;
  TMonitorPause() : Was(FolderMonitor && FolderMonitor->Enabled()) {
    if (FolderMonitor) FolderMonitor->SetEnabled(false);
  }
  ~TMonitorPause() {
    if (FolderMonitor) FolderMonitor->SetEnabled(Was);
  }
};

}  // namespace

// Decides whether Enter, Delete, copy and cut work on the whole selection or on the hot line
// alone.
bool TFileMenu::IsHotSelected() const { return HotItem && HotItem->Selected; }

void TFileMenu::ShowProperties(LPCITEMIDLIST IDList) {
  if (IDList) ExecuteIDList("Properties", const_cast<PItemIDList>(IDList), "");
}

bool TFileMenu::HandleKey(TObject*, WORD& Key, TShiftState Shift) {
  // The keys of an open rename are the edit's: none works the menus meanwhile.
  if (FileMenuRenaming) return true;
  bool result = true;
  // Mouse buttons held down do not count. Two modifiers together match no branch below, so such a
  // key counts as taken and does nothing.
  const TShiftState mods = Shift & (ssShift | ssCtrl | ssAlt);
  auto hotKeys = [&] { return ShellKeyAction(GetHotItemIDList(), Key, Shift, true); };
  // Ctrl with a key is the plain key applied to the open folder, so the shift state is passed as 0
  // and not as Ctrl.
  auto folderKeys = [&] { return ShellKeyAction(Folder ? Folder->IDList : nullptr, Key, 0, true); };
  if (mods == 0) {
    switch (Key) {
      case VK_RETURN:
        if (IsHotSelected()) {
          std::string files, dir;
          GetFolderPath(dir);
          Items->GetSelectedFiles(dir, files);
          if (!files.empty()) OpenFiles(files);
        } else {
          OpenHotItem(Key);
        }
        break;
      // Goes through the cancel button's code, so Esc ends a rename, a drag or a selection before
      // it closes the menu.
      case VK_ESCAPE: FMenuOwner->ButtonClick(FMenuOwner->btCancel); break;
      case VK_SPACE:
      case 'P':
        if (HotItem) ShowProperties(GetHotItemIDList());
        break;
      case VK_BACK:
        FMenuOwner->BringFrameToFront(true);
        BackToStart();
        // Set only after BackToStart, since the hot line has to come from the list as it is then.
        if (Items) SetHotItem(Items->First);
        PointAtHotItem();
        break;
      case VK_LEFT:
      case VK_SUBTRACT: UpToParent(); break;
      case VK_RIGHT:
      case VK_ADD:
        // On other kinds the key does nothing but still counts as taken.
        if (HotItem && IsFolderKind(HotItem->ItemKind)) {
          OpenHotItem(Key);
          if (Items) SetHotItem(Items->First);
          PointAtHotItem();
        }
        break;
      case VK_DELETE:
        // A selection is deleted whatever the options say; a single hot line that is not selected
        // needs EnableDeleteKey.
        if (IsHotSelected()) {
          std::string files, dir;
          GetFolderPath(dir);
          Items->GetSelectedFiles(dir, files);
          if (!files.empty()) DeleteFiles(files);
        } else if (HotItem && FileMenuOptions && FileMenuOptions->EnableDeleteKey) {
          Folder->Delete(HotItem);
        }
        break;
      case VK_INSERT:
      case VK_APPS: ShowContextMenu(); break;
      case VK_F1 + 4: RefreshMenu(); break;  // F5
      case VK_F1 + 1: StartRename(); break;  // F2, as in the file managers
      default: result = hotKeys();
    }
  } else if (mods == ssCtrl) {
    switch (Key) {
      case VK_RETURN: ToggleHotItem(); break;
      case VK_SPACE:
      case 'P': ShowProperties(Folder ? Folder->IDList : nullptr); break;
      case VK_INSERT:
      case 'C': CopyOrCut(TPasteMode::pmCopy); break;
      case VK_APPS:
        // With no hot line the context menu is asked for without an item, and ContextY becomes 0.
        SetHotItem(nullptr);
        ShowContextMenu();
        break;
      case 'A': SelectAll(true); break;
      case 'I': InvertSelection(); break;
      case 'R': StartRename(); break;
      case 'S':
        if (PasteFiles) PasteFiles->ShowStatus();
        break;
      case 'V': PasteOnHotItem(); break;
      case 'X': CopyOrCut(TPasteMode::pmMove); break;
      default: result = folderKeys();
    }
  } else if (mods == ssShift) {
    switch (Key) {
      case VK_RETURN: ExtendSelection(); break;
      // Shift+Delete cuts to the file clipboard and Shift+Insert pastes; nothing is deleted by
      // either.
      case VK_DELETE: CopyOrCut(TPasteMode::pmMove); break;
      case VK_INSERT: PasteOnHotItem(); break;
      default: result = false;
    }
  } else if (mods == ssAlt) {
    // Alt+Enter is taken even without a hot line; every other Alt key is left to the movement keys
    // below.
    if (Key == VK_RETURN && HotItem)
      ShowProperties(GetHotItemIDList());
    else
      result = Key == VK_RETURN;
  }
  // Keys nobody took may still be movement keys. During a drag they scroll the menu under the
  // pointer, otherwise they move the hot line of the current menu; either may be another menu than
  // this one.
  if (!result) {
    if (DropTargetFileMenu)
      result = DropTargetFileMenu->ScrollKey(Key);
    else if (CurrentFileMenu)
      result = CurrentFileMenu->MoveKey(Key);
  }
  return result;
}

void TFileMenu::MenuKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) { HandleKey(Sender, Key, Shift); }

bool TFileMenu::MoveKey(WORD Key) {
  int step = StepOf(Key);
  if (step == 0) return false;
  MoveHot(step);
  return true;
}

// Takes the same keys as MoveKey but leaves the hot line where it is.
bool TFileMenu::ScrollKey(WORD Key) {
  int step = StepOf(Key);
  if (step == 0) return false;
  ScrollLines(step);
  return true;
}

void TFileMenu::MoveHot(int Delta) {
  TMonitorPause pause;
  if (!Items) return;
  TFileMenuItem* p = HotItem;
  // INT_MIN is tested first because negating it in the loop below would overflow. Without a hot
  // line any movement starts at the first line.
  if (Delta == INT_MIN || !p) {
    p = Items->First;
  } else if (Delta == -1) {
    p = p->prev;
  } else if (Delta < 0) {
    for (int i = 0; i < -Delta && p->prev; ++i) p = p->prev;
  } else {
    // Stops at the last line, so the huge step of End needs no case of its own.
    for (int i = 0; i < Delta && p->next; ++i) p = p->next;
  }
  SetHotItem(p);
  // Scrolls before the pointer is set, because PointAtHotItem works from the scroll position.
  ScrollIntoView(HotItem);
  if (!HotItem) {
    if (FMenuOwner->OnLeaveMenu) FMenuOwner->OnLeaveMenu(FMenuOwner);
  } else {
    PointAtHotItem();
  }
}

void TFileMenu::ScrollLines(int Delta) {
  // The two end steps are handled apart, since multiplying them by the line height would overflow.
  // An ordinary step is counted in lines: Page Down with lines of 18 adds 180 pixels.
  if (Delta == INT_MIN)
    SetPosition(0);
  else if (Delta == 0x0FFFFFFF)
    SetPosition(ScrollRange());
  else
    SetPosition(Position() + Delta * LineHeight);
}

void TFileMenu::PointAtHotItem() {
  if (HotItem) SetCursorPosIn(this, 4, HotItem->Index * LineHeight + 4 - Position() + LineHeight / 2);
}

void TFileMenu::ScrollIntoView(TFileMenuItem* Item) {
  if (!Item || !Items) return;
  TFileMenuItem* t = Items->Top ? Items->Top : Items->First;
  if (!t) return;
  const int t0 = t->Index;
  // At least one line counts as visible, so that a low menu cannot walk past the item.
  const int visible = std::max(1, ClientHeight() / std::max(1, LineHeight));
  while (t->Index > Item->Index && t->prev) t = t->prev;
  while (t->Index + visible <= Item->Index && t != Item && t->next) t = t->next;
  if (t->Index != t0 || t == Item) {
    const bool down = t->Index > t0;
    Items->Top = t;
    SetPosition(t->Index * LineHeight + (down ? 8 : 0));
  }
}

void TFileMenu::UpToParent() {
  std::string name;
  // Taken before the click, after which Folder may be the parent.
  if (Folder) Folder->GetName(name);
  // The click runs also when the button is disabled: the desktop shows itself again.
  FMenuOwner->ButtonClick(FMenuOwner->btParent);
  FindItem(name);
  PointAtHotItem();
  CurrentFileMenu = this;
}

// Takes the first line whose full name compares equal. When none does, the hot line and the scroll
// position stay as they were.
bool TFileMenu::FindItem(const std::string& Name) {
  if (!Items) return false;
  std::string full;
  for (TFileMenuItem* p = Items->First; p; p = p->next) {
    p->FullName(full);
    if (FileNameCompare(full, Name) == 0) {
      ScrollIntoView(p);
      SetHotItem(p);
      return true;
    }
  }
  return false;
}

void TFileMenu::OpenHotItem(WORD Key) {
  if (!HotItem) return;
  PItemIDList p = GetHotItemIDList();
  std::string path;
  GetHotItemPath(path);
  // Items in the recycle bin are not opened; their properties are shown instead.
  if (Folder && IsRecycleBin(Folder->IDList)) {
    ShowProperties(p);
    return;
  }
  bool opened = false;
  // Results above 32 mean success, as with ShellExecute; only then is OnLaunched told.
  auto launched = [&](int Result) {
    if (Result > 32 && FMenuOwner->OnLaunched) FMenuOwner->OnLaunched(FMenuOwner);
  };
  switch (HotItem->ItemKind) {
    case ikDrive:
      if (DriveNotReady(path)) {
        ShowInformation("The drive is not ready.");
        return;
      }
      [[fallthrough]];
    case ikVirtualFolder:
    case ikFolder:
      if (p) {
        OpenFolder(p, true);
        opened = true;
      }
      break;
    case ikLinkToDrive:
    case ikLinkToVirtualFolder:
    case ikLinkToFolder: {
      PItemIDList target = GetLinkIDList(path);
      if (!target) break;
      // Held from here on, so that the early return for an empty drive is covered too.
      TPIDLHolder hold(target);
      // For a link the drive to test is the one it points to, not the one the link file lies on.
      if (HotItem->ItemKind == ikLinkToDrive) {
        std::string to;
        PathFromIDList(target, to);
        if (DriveNotReady(to)) {
          ShowInformation("The drive is not ready.");
          return;
        }
      }
      OpenFolder(target, true);
      opened = true;
      break;
    }
    case ikVirtualItem:
    case ikLinkToVirtualItem:
    case ikBrokenLink: launched(ExecuteIDList("Open", p, "")); break;
    case ikFile: launched(ExecuteIDList("", p, "")); break;
    default: MessageBeep(0);
  }
  // After a key the pointer goes to the frame's corner. A click passes Key as 0 and leaves the
  // pointer alone.
  if (opened && Key != 0) SetCursorPosIn(FMenuOwner, 0, 0);
}

void TFileMenu::MenuClick(TObject*) {
  if (FileMenuRenaming) return;
  // The keyboard focus goes back to the owner form after each click in the list.
  if (FMenuOwner->OwnerForm) SetFocusSafe(FMenuOwner->OwnerForm);
  // Shift is tested first, so Shift and Ctrl together extend the selection. A negative state means
  // that the key is down.
  if (GetKeyState(VK_SHIFT) < 0)
    ExtendSelection();
  else if (GetKeyState(VK_CONTROL) < 0)
    ToggleHotItem();
  else
    OpenHotItem(0);
}

// ---- Selection

void TFileMenu::ToggleHotItem() {
  // Lines of a virtual folder cannot be selected, here or in ExtendSelection.
  if (!HotItem || !Folder || Folder->IsVirtual) {
    MessageBeep(0);
    return;
  }
  Items->ToggleSelect(HotItem);
  PaintItem(HotItem, true);
  Invalidate();
}

void TFileMenu::SelectAll(bool Select) {
  if (!Items) return;
  Items->SetAllSelected(Select);
  Invalidate();
}

void TFileMenu::InvertSelection() {
  if (!Items) return;
  Items->InvertSelection();
  Invalidate();
}

void TFileMenu::ExtendSelection() {
  if (!HotItem || !Folder || Folder->IsVirtual) {
    MessageBeep(0);
    return;
  }
  if (Items->SelectedCount == 0) {
    ToggleHotItem();
    return;
  }
  // Both are found, because SelectedCount is not 0 at this point; the comparisons below rely on
  // it.
  TFileMenuItem *first = nullptr, *last = nullptr;
  for (TFileMenuItem* p = Items->First; p; p = p->next)
    if (p->Selected) {
      if (!first) first = p;
      last = p;
    }
  const int h = HotItem->Index;
  if (h < first->Index) {
    for (TFileMenuItem* p = HotItem; p && !p->Selected; p = p->next) Items->Select(p);
  } else if (h > last->Index) {
    for (TFileMenuItem* p = HotItem; p && !p->Selected; p = p->prev) Items->Select(p);
  } else if (h > (first->Index + last->Index) / 2) {
    for (TFileMenuItem* p = HotItem; p && p->Index <= last->Index; p = p->next) Items->Deselect(p);
  } else {
    for (TFileMenuItem* p = HotItem; p && p->Index >= first->Index; p = p->prev) Items->Deselect(p);
  }
  Invalidate();
}

// ---- The file clipboard

void TFileMenu::CopyOrCut(TPasteMode Mode) {
  std::string files;
  if (Items && Items->SelectedCount > 0 && IsHotSelected()) {
    std::string dir;
    GetFolderPath(dir);
    Items->GetSelectedFiles(dir, files);
  } else {
    GetHotItemPath(files);
  }
  // A folder without paths gives nothing to copy or cut; a drive is neither
  // copied nor cut, as its popup menu offers neither.
  if (files.empty() || IsDriveRoot(files)) {
    MessageBeep(0);
    return;
  }
  if (!PasteFiles) return;
  PasteFiles->SetFiles(files, Mode);
  PasteFiles->ShowStatus();
}

void TFileMenu::PasteOnHotItem() {
  if (!PasteFiles) return;
  std::string path;
  GetHotItemPath(path);
  // No hot line, or one without a path, means pasting into the open folder; if that has no path
  // either, there is only a beep.
  if (path.empty()) GetFolderPath(path);
  if (path.empty()) {
    MessageBeep(0);
    return;
  }
  PasteFiles->Paste(path, TPasteMode::pmClipboard);
}

// ---- Context menus and properties

void TFileMenu::ShowContextMenu() {
  ContextY = HotItem ? Top() + 4 + HotItem->Index * LineHeight - Position() : 0;
  if (FMenuOwner->OnContextMenu) FMenuOwner->OnContextMenu(this);
}

void TFileMenu::WMContextMenu(TMessage& Message) {
  // The flag holds back a single context menu and is used up by it.
  if (SkipContextMenu)
    SkipContextMenu = false;
  else
    ShowContextMenu();
  TCustomControl::Dispatch(Message);
}

void TFileMenu::WMRButtonDblClk(TMessage& Message) {
  if (HotItem) {
    // Set before the properties are opened, so that it already stands when the context menu
    // message of the same double click arrives.
    SkipContextMenu = true;
    ShowProperties(GetHotItemIDList());
  }
  TCustomControl::Dispatch(Message);
}
