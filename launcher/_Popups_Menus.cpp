// The popup menus of launch windows, launch buttons, selections of buttons and
// clocks: their items, what is shown, enabled and checked before each showing,
// and what each item does.
#include "_Popups.h"

#include <memory>

#include "AlarmClock.h"
#include "Dialogs.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "ShellContextMenus.h"
#include "SysUtils.h"
#include "UniversalDialog.h"
#include "WinBase.h"
#include "WinUser.h"
#include "_Run.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "_CopyFiles.h"
#include "_Install.h"

namespace {

// ---- Work of other units that is not there yet; each stands in by its own
// name until its unit comes.

TControl* ClockOf(TLaunchWindow* Window) { return Window ? Window->Clock : nullptr; }

// ----

bool Is(TObject* Sender, const char* Name) {
  // The comparison is exact, while FindComponent ignores case, so a name tested here must be
  // spelled just as it was given to NewMenuItem. A sender that is no menu item matches nothing.
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  return item && item->Name() == Name;
}

// There is no check of the result: FindComponent gives null for an unknown name, and the callers
// use the item at once. A renamed item must therefore be renamed in the popup handlers too.
TMenuItem* Item(TfmPopups* Form, const char* Name) { return static_cast<TMenuItem*>(Form->FindComponent(Name)); }

// The extension includes its dot, so Ext must be given as ".LNK", and "Tool.lnk" matches because
// SameText ignores case.
bool SameExt(const std::string& Path, const char* Ext) { return SameText(ExtractFileExt(Path), Ext); }

bool IsDirectory(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
  // pass for a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  // A missing path fails here as well as in IsDirectory, so "not a directory" does not mean "a
  // file".
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Watches a component: false once it has gone.
class TComponentWatch : public TComponent {
public:
  explicit TComponentWatch(TComponent* Watched) : TComponent(nullptr), FWatched(Watched) {
    if (Watched) Watched->FreeNotification(this);
  }
  // If the watched component went first, FWatched is already null and its memory is not touched.
  ~TComponentWatch() override {
    if (FWatched) FWatched->RemoveFreeNotification(this);
  }
  bool Alive() const { return FWatched != nullptr; }

protected:
  // The removal arrives while the watched component is being destroyed, so the pointer is compared
  // and not followed.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
    TComponent::Notification(AComponent, Operation);
  }

private:
  // Null from the start or after the component's end; Alive reads both as gone.
  TComponent* FWatched;
};

// The window is found through the control's owner, not its parent. A null control, or one owned by
// something else, gives null.
TLaunchWindow* WindowOf(TControl* C) { return C ? dynamic_cast<TLaunchWindow*>(C->Owner()) : nullptr; }

// The routines ForEachSelectedButton applies; true when the button was freed.
using TButtonRoutine = bool (*)(TLaunchButton* Button, void* Value);

bool DeleteButton(TLaunchButton* Button, void*) {
  delete Button;
  return true;
}

bool TryToResolve(TLaunchButton* Button, void*) {
  // The command's extension decides; buttons with any other kind of command are left as they are.
  if (SameExt(Button->Command(), ".LNK")) Button->ResolveLink(false);
  else if (SameExt(Button->Command(), ".PIF")) Button->ResolveIcon();
  return false;
}

bool SetCaptionPosOf(TLaunchButton* Button, void* Value) {
  // Value must point to a TCaptionPos: the cast from void* is unchecked, so the caller has to pair
  // the routine with the right type. The button is sized afresh because the place of the caption
  // affects the room it needs.
  Button->SetCaptionPos(*static_cast<TCaptionPos*>(Value));
  Button->AutoSizeButton();
  return false;
}

bool SetTransparentOf(TLaunchButton* Button, void* Value) {
  Button->SetTransparent(*static_cast<bool*>(Value));
  return false;
}

bool SetColourOf(TLaunchButton* Button, void* Value) {
  Button->SetColor(*static_cast<TColor*>(Value));
  return false;
}

const char* const DeleteSelectionWarning = "Once deleted, these buttons cannot be restored.";

// The routine on every selected button of the current window, in component
// order; a deletion starts the scan again. AutoArrange is off meanwhile and
// comes back however the routine ends.
void ForEachSelectedButton(TButtonRoutine Routine, void* Value, bool ArrangeAfter) {
  TLaunchWindow* w = CurrentWindow;
  if (!w) return;
  // The routine's address tells a deletion from the other commands, so the user is asked once for
  // the whole selection and before anything is changed. Any answer but OK leaves the selection's
  // buttons alone.
  if (Routine == DeleteButton && ShowWarning(DeleteSelectionWarning) != IDOK) return;
  struct TAutoArrangeBack {
    TLaunchWindow* W;
    bool Old;
    std::unique_ptr<TComponentWatch> Watch;
    // This runs on exceptions as well as on a normal return. The watch keeps it from writing to a
    // window that was freed while a routine ran.
    ~TAutoArrangeBack() {
      if (Watch->Alive()) W->AutoArrange = Old;
    }
  } back{w, w->AutoArrange, std::make_unique<TComponentWatch>(w)};
  w->AutoArrange = false;
  bool again = true;
  while (again) {
    again = false;
    for (int i = 0; i < w->ComponentCount(); ++i) {
      auto* b = dynamic_cast<TLaunchButton*>(w->Components(i));
      if (!b || !b->Selected()) continue;
      // A freed button has left the component list and the later ones have moved down, so going on
      // with i would skip one. The restarts end because each of them follows the loss of a button;
      // routines that return false need a single pass.
      if (Routine(b, Value)) {
        again = true;
        break;
      }
    }
  }
  // The guard acts only at the end of the scope, so the setting is put back here first, for the
  // test below and for ArrangeControls to see the real value.
  w->AutoArrange = back.Old;
  if (w->AutoArrange && ArrangeAfter) w->ArrangeControls(true);
}

void ChangeColourOfSelected() {
  try {
    TLaunchWindow* w = CurrentWindow;
    if (!w) return;
    TLaunchButton* first = nullptr;
    for (int i = 0; i < w->ControlCount() && !first; ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(w->Controls(i)); b && b->Selected()) first = b;
    if (!first) return;
    // The first selected button in control order supplies the colour the dialog starts from.
    TColor colour = ChooseColourOpt(first->Color());
    // The address of a local is enough, since the routine has run on all the buttons before this
    // call returns.
    ForEachSelectedButton(SetColourOf, &colour, false);
  } catch (...) {
    ShowExceptionUnlessAbort();
  }
}

}  // namespace

// Makes an item owned by Owner and, if Parent is given, appends it there, so the order of calls is
// the order on screen. The owner is set before the name, which lets SetName throw on a name
// already used in that owner; names must thus be unique across all the menus of one form. A
// caption of "-" makes a separator line.
TMenuItem* NewMenuItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const std::string& Caption,
                       TNotifyEvent OnClick) {
  auto* item = new TMenuItem(Owner);
  item->SetName(Name);
  item->SetCaption(Caption);
  item->OnClick = std::move(OnClick);
  if (Parent) Parent->Add(item);
  return item;
}

void DeleteCurrentButton() {
  TLaunchButton* b = CurrentButton;
  if (!b) return;
  bool was = b->Selected();
  // The button is marked while the question is up, so the user sees which one is meant. A refusal
  // restores the earlier mark.
  b->SetSelected(true);
  // With the warning switched off, or with no Options, the button is deleted without a question.
  if (Options && Options->data.LB_DeleteWarning && ShowWarning("A deleted Launch Button cannot be restored") != IDOK) {
    b->SetSelected(was);
    return;
  }
  delete b;
}

void NewLaunchButtonFromMenu() {
  TLaunchWindow* w = CurrentWindow;
  if (!w) return;
  TLaunchButton* b = NewButton(w);
  CurrentButton = b;
  b->Show();
  // The dialog may end with the button already deleted. The watch is tested before b is touched
  // again, and before the cancel branch, which would otherwise delete it twice.
  TComponentWatch watch(b);
  int result = OpenButtonDialog(w, b);
  if (!watch.Alive()) return;
  if (result == mrCancel) {
    delete b;
    return;
  }
  // A button left without a caption is named after its target: "C:\Tools\Edit.exe" gives "Edit". A
  // folder such as "Work.Old" keeps its whole name, as the dot there starts no extension. A
  // caption typed in the dialog is kept.
  if (b->Caption().empty() && !b->Command().empty()) {
    std::string name = ExtractFileName(b->Command());
    if (!b->IsFolderTarget()) RemoveExt(name, name);
    b->SetCaption(name);
  }
  // Sizing comes after the caption is settled and before the arrangement, which needs the final
  // size.
  b->AutoSizeButton();
  if (w->AutoArrange) {
    // Below everything: the arrangement puts it last.
    b->SetTop(w->ClientHeight());
    w->ArrangeControls(true);
  }
}

// Builds four menus whose items are owned by the form, which is how the popup handlers find them
// again by name. The items of a menu share one click handler that tells them apart by name, so a
// new item needs a branch there as well. It must run once per form, since a second run would meet
// names already taken. ppLaunchWindow, ppLaunchButton, ppButtons and ppClock must exist by then;
// the shut-down menu gets its items in CreateShutDownMenu.
void TfmPopups::CreateLaunchMenus() {
  // F1 on any item of these menus opens the help topic named after its menu.
  for (TPopupMenuEx* m : {ppFileMove, ppFile, ppLaunchWindow, ppLaunchButton, ppClock, ppButtons, ppShutDown})
    if (m) m->Items()->HelpContext = -1;
  // The launch window's menu.
  TMenuItem* root = ppLaunchWindow->Items();
  auto lw = [this](TObject* Sender) { ppLaunchWindowClick(Sender); };
  NewMenuItem(this, root, "mnOpenDialog", "Open Dialog", lw)->SetDefault(true);
  NewMenuItem(this, root, "mnFileMenus", "File Menus", lw);
  NewMenuItem(this, root, "mnOptions", "Options", lw);
  NewMenuItem(this, root, "mnInformation", "System Information", lw);
  NewMenuItem(this, root, "mnHelp", "Help", lw)->SetShortCut(ShortCut(VK_F1, 0));
  NewMenuItem(this, root, "mnRunCommand", "Run command ...", lw);
  NewMenuItem(this, root, "mnLaunchWindowLine1", "-", nullptr);
  NewMenuItem(this, root, "mnAutoArrange", "Auto Arrange", lw);
  NewMenuItem(this, root, "mnAlignToEdge", "Align to Edge", lw);
  NewMenuItem(this, root, "mnSnapToEdge", "Snap to Edge", lw);
  NewMenuItem(this, root, "mnShrinkWrap", "Shrink Wrap", lw);
  NewMenuItem(this, root, "mnReverseZOrder", "Reverse  Z order", lw);
  NewMenuItem(this, root, "mnLaunchWindowLine2", "-", nullptr);
  NewMenuItem(this, root, "mnNewLaunchButton", "New Launch Button ...", lw);
  // The parent item has no handler of its own. ppLaunchWindowPopup adds the window names after
  // "New Window...", which has to stay the first child.
  TMenuItem* windows = NewMenuItem(this, root, "mnWindowSubMenu", "Window", nullptr);
  NewMenuItem(this, windows, "mnNewWindow", "New Window...", [this](TObject* Sender) { WindowSubMenuClick(Sender); });
  NewMenuItem(this, root, "mnLaunchWindowLine3", "-", nullptr);
  NewMenuItem(this, root, "mnDisplayProperties", "Display Properties ...", lw);
  NewMenuItem(this, root, "mnResetIconCache", "Reset Icon Cache", lw);
  NewMenuItem(this, root, "mnMinimiseWindowsHeap", "Minimise Windows Heap", lw);
  NewMenuItem(this, root, "mnCopyProgramFiles", "Copy Program Files ...", lw);
  NewMenuItem(this, root, "mnInstall", "Install on Local Hard Disk", lw);
  NewMenuItem(this, root, "mnLaunchWindowLine4", "-", nullptr);
  NewMenuItem(this, root, "mnSaveAll", "Save Options && Window Settings", lw);
  NewMenuItem(this, root, "mnClose", "Close Lumorra", lw);
  ppLaunchWindow->OnPopup = [this](TObject* Sender) { ppLaunchWindowPopup(Sender); };

  // A launch button's menu; the shell's items go in at position 7.
  root = ppLaunchButton->Items();
  auto lb = [this](TObject* Sender) { ppLaunchButtonClick(Sender); };
  NewMenuItem(this, root, "mnOpenButtonDialog", "Open dialog", lb)->SetDefault(true);
  NewMenuItem(this, root, "mnLaunch", "Launch", lb);
  NewMenuItem(this, root, "mnDropDown", "Drop-down", lb);
  NewMenuItem(this, root, "mnResolveLink", "Resolve link", lb);
  NewMenuItem(this, root, "mnResolveIcon", "Resolve icon", lb);
  NewMenuItem(this, root, "mnLaunchButtonLine1", "-", nullptr);
  // Counting from 0 this is item 6, so the shell's items land between it and the line below.
  // Adding or removing an item above means changing the 7 in ppLaunchButtonPopup too.
  NewMenuItem(this, root, "mnDeleteLaunch", "Delete button", lb);
  NewMenuItem(this, root, "mnLaunchButtonLine2", "-", nullptr);
  NewMenuItem(this, root, "mnPasteFiles2", "Paste", lb);
  NewMenuItem(this, root, "mnPasteShortcuts2", "Paste Shortcuts", lb);
  NewMenuItem(this, root, "mnLaunchButtonLine3", "-", nullptr);
  NewMenuItem(this, root, "mnCancelLaunchButton", "Cancel", lb);
  ppLaunchButton->OnPopup = [this](TObject* Sender) { ppLaunchButtonPopup(Sender); };

  // The menu of a rubber-band selection.
  root = ppButtons->Items();
  auto bs = [this](TObject* Sender) { ppButtonsClick(Sender); };
  NewMenuItem(this, root, "mnDragButtons", "Drag these buttons", bs)->SetDefault(true);
  NewMenuItem(this, root, "mnDeleteThesebuttons", "Delete these buttons", bs);
  NewMenuItem(this, root, "mnTrytoresolve", "Try to resolve", bs);
  NewMenuItem(this, root, "mnJustifyRow", "Justify row", bs);
  TMenuItem* pos = NewMenuItem(this, root, "mnCaptionPosSubMenu", "Change caption posistion", nullptr);
  NewMenuItem(this, pos, "mnCaptionPosHint", "Hint", bs);
  NewMenuItem(this, pos, "mnCaptionPosRight", "Right", bs);
  NewMenuItem(this, pos, "mnCaptionPosBottom", "Bottom", bs);
  TMenuItem* opacity = NewMenuItem(this, root, "mnOpacitySubMenu", "Change Opacity", nullptr);
  NewMenuItem(this, opacity, "mnTransparent", "Transparent", bs);
  NewMenuItem(this, opacity, "mnOpaque", "Opaque", bs);
  NewMenuItem(this, root, "mnChangeColour", "Change Colour ...", bs);
  NewMenuItem(this, root, "mnButtonsLine1", "-", nullptr);
  NewMenuItem(this, root, "mnCancelDrag", "Cancel", bs);
  ppButtons->OnPopup = [this](TObject* Sender) { ppButtonsPopup(Sender); };

  // A clock's menu.
  root = ppClock->Items();
  auto ck = [this](TObject* Sender) { ppClockMenuClick(Sender); };
  NewMenuItem(this, root, "mnClockDialog", "Open dialog", ck)->SetDefault(true);
  NewMenuItem(this, root, "mnSetDateTime", "Set date or time", ck);
}

// ---- The launch window's menu

void TfmPopups::ppLaunchWindowPopup(TObject*) {
  // Without a current window the items that depend on one keep their last state, while the
  // install, save and window-list parts below are still brought up to date.
  TLaunchWindow* w = CurrentWindow;
  if (w) {
    bool maximised = w->WindowState() == wsMaximized;
    TMenuItem* arrange = Item(this, "mnAutoArrange");
    arrange->SetCaption(w->Justify ? "Auto Arrange and Justify" : "Auto Arrange");
    arrange->SetEnabled(w->ControlCount() > 0);
    arrange->SetChecked(w->AutoArrange);
    // Aligning, snapping and shrinking make no sense for a maximised window, and each is also
    // greyed when the window is already in that state.
    Item(this, "mnAlignToEdge")->SetEnabled(!maximised && !IsAligned(w));
    TMenuItem* snap = Item(this, "mnSnapToEdge");
    snap->SetChecked(w->AutoSnapToEdge);
    snap->SetEnabled(!maximised && !IsSnapped(w));
    Item(this, "mnShrinkWrap")->SetEnabled(!maximised && !IsShrinkWrapped(w));
    Item(this, "mnClose")->SetCaption(w->IsPrimary() ? "Close Lumorra" : "Close Launch Window");
  }
  // Installing is offered when the program runs from something other than a fixed disk, such as a
  // removable or network drive.
  Item(this, "mnInstall")->SetVisible(ProgramDriveType() != DRIVE_FIXED);
  TMenuItem* save = Item(this, "mnSaveAll");
  save->SetCaption(NetworkServerMode ? "Save all settings (except alarms)" : "Save Options && Window Settings");
  save->SetChecked(Options && Options->data.SaveSettings);
  save->SetEnabled(IsLocalRegistry());

  // The window list, afresh: every item after "New Window...".
  TMenuItem* windows = Item(this, "mnWindowSubMenu");
  TMenuItem* newWindow = Item(this, "mnNewWindow");
  // Counting down keeps the indices still to be visited valid as items are taken out. With "New
  // Window..." at 0 and three names after it, the loop visits 3, 2 and 1. An item is first taken
  // out of the menu and then deleted.
  for (int i = windows->Count() - 1; i > newWindow->MenuIndex(); --i) {
    TMenuItem* old = windows->Items(i);
    windows->Delete(i);
    delete old;
  }
  // With no list the submenu holds just "New Window...".
  if (!LaunchWindows) return;
  for (int i = 0; i < LaunchWindows->Count(); ++i) {
    // These items get no name, since window names need not be valid identifiers and could clash
    // within the form. WindowSubMenuClick therefore goes by the hint.
    auto* item = new TMenuItem(this);
    // The name as it stands: "&" in a name is no access key.
    std::string caption;
    // A window called "R&D" gets the caption "R&&D", which the menu draws as "R&D".
    for (char c : LaunchWindows->Strings(i)) {
      caption += c;
      if (c == '&') caption += '&';
    }
    item->SetCaption(caption);
    item->Hint = LaunchWindows->Strings(i);
    // The check mark shows that the entry has an object attached to it in the list.
    item->SetChecked(LaunchWindows->Objects(i) != nullptr);
    item->OnClick = [this](TObject* Sender) { WindowSubMenuClick(Sender); };
    windows->Add(item);
  }
}

void TfmPopups::WindowSubMenuClick(TObject* Sender) {
  if (Is(Sender, "mnNewWindow")) {
    NewLaunchWindow(true);
    return;
  }
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  // The item keeps the window's name in its hint; the caption has its "&" doubled.
  const std::string name = item->Hint;
  // The sign bit of GetAsyncKeyState is set while the key is down: choosing a window with Delete
  // held removes it, and a plain choice shows it.
  if (GetAsyncKeyState(VK_DELETE) < 0) DeleteLaunchWindow(name);
  else ShowLaunchWindow(GetLaunchWindow(name));
}

void TfmPopups::ppLaunchWindowClick(TObject* Sender) {
  // CurrentWindow is read afresh at the click, so whoever shows the menu must have set it.
  // ppShutDownClick also enters here, with the mnClose item as Sender.
  TLaunchWindow* w = CurrentWindow;
  if (!w) return;
  if (Is(Sender, "mnOpenDialog")) {
    OpenWindowDialog(w);
  } else if (Is(Sender, "mnFileMenus")) {
    ShowUniversalDialog(dpFileMenus, w);
  } else if (Is(Sender, "mnOptions")) {
    ShowUniversalDialog(dpOptions, w);
  } else if (Is(Sender, "mnInformation")) {
    ShowUniversalDialog(dpSystemInfo, w);
  } else if (Is(Sender, "mnHelp")) {
    // The help request takes the same way as a real WM_HELP message, but the handler is called
    // directly and nothing beyond Msg is filled in.
    TMessage m;
    m.Msg = WM_HELP;
    w->WMHelp(m);
  } else if (Is(Sender, "mnRunCommand")) {
    ShowRunDialog();
  } else if (Is(Sender, "mnAutoArrange")) {
    w->ArrangeControls(w->AutoArrange);
  } else if (Is(Sender, "mnAlignToEdge")) {
    w->AlignToEdge();
  } else if (Is(Sender, "mnSnapToEdge")) {
    w->SnapToEdge(true);
  } else if (Is(Sender, "mnShrinkWrap")) {
    w->ShrinkWrap(true);
  } else if (Is(Sender, "mnReverseZOrder")) {
    ReverseZOrder(w);
  } else if (Is(Sender, "mnNewLaunchButton")) {
    NewLaunchButtonFromMenu();
  } else if (Is(Sender, "mnDisplayProperties")) {
    ExecuteFile("", "Desk.Cpl", "");
  } else if (Is(Sender, "mnResetIconCache")) {
    ResetIconCaches();
  } else if (Is(Sender, "mnMinimiseWindowsHeap")) {
    MinimiseShellHeap();
  } else if (Is(Sender, "mnCopyProgramFiles")) {
    ShowCopyFilesDialog();
  } else if (Is(Sender, "mnInstall")) {
    RunInstallDialog();
  } else if (Is(Sender, "mnSaveAll")) {
    // The argument is false in network server mode, in step with the caption that leaves the
    // alarms out.
    SaveAllSettings(!NetworkServerMode);
  } else if (Is(Sender, "mnClose")) {
    if (!ConfirmClose(w) || !w->OnClose) return;
    // Starting from caNone means that a handler which does not set the action leaves the window
    // open.
    TCloseAction action = caNone;
    w->OnClose(w, action);
    // Called directly, the handler's wish is carried out here.
    if (action == caFree) w->Release();
    else if (action == caHide) w->Hide();
  } else {
    MessageBeep(0);
  }
}

// ---- A launch button's menu

void TfmPopups::ShowLaunchButtonContextMenu(TObject* Sender) {
  auto* b = dynamic_cast<TLaunchButton*>(Sender);
  if (!b) return;
  // This must come before the menu is shown, because both ppLaunchButtonPopup and
  // ppLaunchButtonClick work on CurrentButton and not on the sender.
  CurrentButton = b;
  bool was = b->Selected();
  b->SetSelected(true);
  // The button may go while its menu is up: it is unmarked only if it is still there.
  struct TUnmark {
    TLaunchButton* B;
    bool Was;
    TComponentWatch Watch;
    ~TUnmark() {
      if (Watch.Alive()) B->SetSelected(Was);
    }
  } unmark{b, was, TComponentWatch(b)};
  // The mark has to last as long as the menu is up; the guard above puts the earlier state back on
  // leaving, also after an exception.
  PopupMenuAt(ppLaunchButton, b, 0, false);
}

void TfmPopups::ppLaunchButtonPopup(TObject*) {
  TLaunchButton* b = CurrentButton;
  // Abort throws the silent exception, which leaves the handler before anything of the menu is
  // prepared.
  if (!b) Abort();
  TComponentWatch watch(b);
  ShowHourglass();
  b->BringToFront();
  std::string p;
  bool isFolder = false, exists = false, targetExists = false;
  PItemIDList temp = nullptr;
  if (!b->IDList) {
    // A button without an item ID list is judged by its command as a path. It counts as a folder
    // if it is a directory, a drive name or a link to a folder.
    p = b->Command();
    isFolder = IsDirectory(p) || IsDriveName(p) || IsFolderLink(p, true);
    exists = targetExists = isFolder || IsFile(p);
    if (!exists) {
      std::string exe;
      // The command may be more than a path: "edit.exe notes.txt" names no file as a whole, but
      // its program may be found. Then p becomes that program, so that the shell's items apply to
      // it, while targetExists stays false and mnLaunch is hidden.
      GetExecutable(b->Command(), exe);
      exists = !exe.empty();
      if (exists) p = exe;
    }
    if (exists) temp = GetIDList(p);
  } else {
    DisplayNameOf(b->IDList, p);
    isFolder = IsFolderPIDL(b->IDList);
    // A result of -1 stands for a list whose target cannot be read, which is treated as missing.
    exists = targetExists = GetPIDLAttributes(b->IDList) != -1;
    // A copy is taken because the holder below keeps its own list; the button's IDList stays with
    // the button.
    temp = CopyPIDL(b->IDList);
  }
  TPIDLHolder hold(temp);
  // The lookups are over and b is about to be used again, so it has to be still there.
  if (!watch.Alive()) Abort();
  if (TLaunchWindow* w = WindowOf(b)) {
    std::string quoted;
    QuoteIfSpaced(p, quoted);
    w->SetCaption("POPUP FOR  :  " + quoted);
  }
  // For a target that is not found the shell's items are taken out, or those of the button shown
  // before would remain in this shared menu.
  if (ContextMenu) {
    if (exists) ContextMenu->Insert(ppLaunchButton, 7, hold.PIDL);
    else ContextMenu->RemoveContextItems(ppLaunchButton);
  }
  // The shell's items may have run code that freed the button.
  if (!watch.Alive() || CurrentButton != b) Abort();
  // A folder gets the drop-down item instead of this one, unless the button is set to open it with
  // Explorer; then both are shown.
  Item(this, "mnLaunch")->SetVisible(targetExists && (!isFolder || b->OpenWithExplorer));
  Item(this, "mnDropDown")->SetVisible(isFolder);
  Item(this, "mnResolveLink")->SetVisible(!b->IDList && SameExt(b->Command(), ".LNK"));
  Item(this, "mnResolveIcon")->SetVisible(!b->IDList && SameExt(b->Command(), ".PIF") && b->IconUseDefault);
  Item(this, "mnDeleteLaunch")->SetEnabled(Options && Options->data.LB_DeleteEnabled);
  // Pasting needs something on offer and a target that is a folder given by path, because the
  // click handler hands Command() to Paste as the destination. Buttons with an IDList are
  // therefore left out.
  bool paste = PasteFiles && !PasteFiles->IsEmpty(false) && !b->IDList && isFolder &&
               (IsDirectory(b->Command()) || IsFolderLink(b->Command(), false));
  TMenuItem* pasteFiles = Item(this, "mnPasteFiles2");
  pasteFiles->SetVisible(paste);
  if (paste) {
    std::string caption;
    PasteFiles->PasteCaption(caption);
    pasteFiles->SetCaption(caption);
  }
  Item(this, "mnPasteShortcuts2")->SetVisible(paste);
}

void TfmPopups::ppLaunchButtonClick(TObject* Sender) {
  TLaunchButton* b = CurrentButton;
  if (!b) return;
  // "Cancel" has no branch here, so choosing it does nothing beyond closing the menu.
  if (Is(Sender, "mnOpenButtonDialog")) {
    if (TLaunchWindow* w = WindowOf(b)) OpenButtonDialog(w, b);
  } else if (Is(Sender, "mnLaunch")) {
    b->LaunchTarget(false);
  } else if (Is(Sender, "mnDropDown")) {
    // If the button already has its file menu open, that one is brought forward and no second one
    // is made.
    if (b->FileMenuOwner) b->FileMenuOwner->BringFrameToFront(true);
    else b->ShowFileMenu(false);
  } else if (Is(Sender, "mnResolveLink")) {
    b->ResolveLink(true);
  } else if (Is(Sender, "mnResolveIcon")) {
    b->ResolveIcon();
  } else if (Is(Sender, "mnDeleteLaunch")) {
    // The button may be freed by this call, so b must not be used after it.
    DeleteCurrentButton();
  } else if (Is(Sender, "mnPasteFiles2")) {
    if (PasteFiles) PasteFiles->Paste(b->Command(), TPasteMode::pmClipboard);
  } else if (Is(Sender, "mnPasteShortcuts2")) {
    if (PasteFiles) PasteFiles->Paste(b->Command(), TPasteMode::pmShortcuts);
  }
}

// ---- The selection's menu

void TfmPopups::ppButtonsPopup(TObject*) {
  TLaunchWindow* w = CurrentWindow;
  if (!w) Abort();
  bool any = false, oneRow = true;
  int top = 0;
  for (int i = 0; i < w->ControlCount(); ++i) {
    auto* b = dynamic_cast<TLaunchButton*>(w->Controls(i));
    if (!b || !b->Selected()) continue;
    // The first selected button sets the row and the others must have exactly the same Top: 10, 10
    // and 10 is one row, 10, 10 and 12 is not.
    if (!any) top = b->Top();
    else if (b->Top() != top) oneRow = false;
    any = true;
  }
  // A menu for a selection has no meaning without a selected button, so it is not prepared.
  if (!any) Abort();
  Item(this, "mnDeleteThesebuttons")->SetEnabled(Options && Options->data.LB_DeleteEnabled);
  Item(this, "mnJustifyRow")->SetEnabled(oneRow);
}

void TfmPopups::ppButtonsClick(TObject* Sender) {
  TLaunchWindow* w = CurrentWindow;
  // Dragging returns before the guard is made and so keeps the selection, which the drag still
  // needs. "Cancel" has no branch below and works through the guard alone.
  if (!w || Is(Sender, "mnDragButtons")) return;
  // The selection ends however the command ends.
  struct TEndSelection {
    TLaunchWindow* W;
    TComponentWatch Watch;
    ~TEndSelection() {
      if (Watch.Alive()) EndButtonSelection(W);
    }
  } end{w, TComponentWatch(w)};
  if (Is(Sender, "mnDeleteThesebuttons")) {
    ForEachSelectedButton(DeleteButton, nullptr, true);
  } else if (Is(Sender, "mnTrytoresolve")) {
    ForEachSelectedButton(TryToResolve, nullptr, false);
  } else if (Is(Sender, "mnJustifyRow")) {
    w->JustifyRows(false);
  } else if (Is(Sender, "mnCaptionPosHint") || Is(Sender, "mnCaptionPosRight") || Is(Sender, "mnCaptionPosBottom")) {
    TCaptionPos pos = Is(Sender, "mnCaptionPosHint") ? cpHint : Is(Sender, "mnCaptionPosRight") ? cpRight : cpBottom;
    // Captions change the size of the buttons and deletions leave gaps, so these two ask for a new
    // arrangement; opacity and colour do neither and pass false.
    ForEachSelectedButton(SetCaptionPosOf, &pos, true);
  } else if (Is(Sender, "mnTransparent") || Is(Sender, "mnOpaque")) {
    bool transparent = Is(Sender, "mnTransparent");
    ForEachSelectedButton(SetTransparentOf, &transparent, false);
  } else if (Is(Sender, "mnChangeColour")) {
    ChangeColourOfSelected();
  }
}

// ---- A clock's menu

void TfmPopups::ShowClockContextMenu(TObject* Sender) {
  auto* c = dynamic_cast<TControl*>(Sender);
  TLaunchWindow* w = WindowOf(c);
  // Only the clock that belongs to its owning window gets the menu. WindowOf accepts the null that
  // a failed cast gives.
  if (!w || ClockOf(w) != c) return;
  // ppClockMenuClick finds its window through CurrentWindow, so it is set before the menu opens.
  CurrentWindow = w;
  PopupMenuAt(ppClock, c, 0, false);
}

void TfmPopups::ppClockMenuClick(TObject* Sender) {
  TLaunchWindow* w = CurrentWindow;
  // The clock is looked up again, as it may have gone since the menu was shown.
  if (!w || !ClockOf(w)) return;
  if (Is(Sender, "mnClockDialog")) ShowUniversalDialog(dpClock, w);
  else if (Is(Sender, "mnSetDateTime")) OpenDateTimePanel();
}
