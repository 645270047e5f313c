/*
 * Builds the Options page of the settings dialog and ties its controls to the shared Options
 * object. The constructor makes the controls, hooks their handlers and takes a backup; UpLoadData
 * then fills the controls from Options->data. Check boxes and arrows write to the data as they are
 * clicked and text fields as they are left, so DownLoadData has only the taskbar hot key to hand
 * over, or the backup to put back. The two shortcut boxes stand for files in shell folders, not
 * for stored options. Writing the options to the registry is a separate step, taken here by the
 * save button.
 */
#include "UD_Options.h"

#include <climits>

#include "FileOperations.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "ShlObj.h"
#include "SysUtils.h"
#include "UD_LaunchWindow.h"
#include "UniversalDialog.h"
#include "WinBase.h"

namespace {

// An empty path counts as no file without asking the system, which lets callers pass on
// AutoLinkPath's result unchecked. A directory of that name does not count either.
bool FileThere(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The form serves as both owner and parent, so X and Y are measured in its client area.
TButton* NewButton(TAutoForm* Form, const char* Name, const char* Caption, const char* Hint, int X, int Y, int W) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Form);
  b->SetCaption(Caption);
  b->Hint = Hint;
  b->SetBounds(X, Y, W, 22);
  b->SetTabStop(true);
  return b;
}


}  // namespace

// Gives the full path of the program's shortcut in a shell folder such as CSIDL_STARTUP. Path is
// cleared first, so each early return leaves it empty, and callers read empty as "no such folder".
void AutoLinkPath(int Folder, std::string& Path) {
  Path.clear();
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(GetMainFormHandle(), Folder, &list) != S_OK || !list) return;
  // The shell leaves the caller to free the list it returns. The holder lives to the end of the
  // function, so the list is still valid for PathFromIDList and the early return below needs no
  // cleanup of its own.
  TPIDLHolder holder(list);
  std::string dir;
  PathFromIDList(list, dir);
  if (dir.empty()) return;
  AddPath(dir, AutoLinkName, Path);
}

TUD_Options::TUD_Options(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  // The handlers and load methods use Options without testing it, so the page must not come into
  // being without one.
  if (!Options) Abort();
  SetName("UD_Options");
  SetCaption("Options");
  SetBorderStyle(bsDialog);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  HelpContext = -1;
  Hint = "If checked, no sounds will be played when messages are displayed.";
  SetShowHint(true);

  // Left column: boxes run from 6 to 190, just short of the middle column at 194.
  const int x1 = 6, w1 = 184;
  ckSaveSettings = NewCheck(this, this, "ckSaveSettings", "Save settings on exit",
                            "If checked, all options and settings will be saved before closing.", x1, 6, w1);
  ckWarnBeforeClose = NewCheck(this, this, "ckWarnBeforeClose", "Warn before closing",
                               "If checked, a warning will be given before closing the Lumorra.", x1, 22, w1);
  ckAutoOpen = NewCheck(this, this, "ckAutoOpen", "Auto open",
                        "If checked, the Lumorra will open when you start the computer.", x1, 40, w1);
  ckAddToStartMenu = NewCheck(this, this, "ckAddToStartMenu", "Add to Start Menu",
                              "If checked, you can open the Lumorra from the Windows Start button.", x1, 58, w1);
  ckOneVisibleWindow = NewCheck(this, this, "ckOneVisibleWindow", "Allow only one visible window",
                                "If checked, only one launch window will ever be visible at a time.", x1, 76, w1);
  // Narrower than its neighbours: it ends at 140, leaving room on the same row for the number
  // field (142 to 170) and its arrows (170 to 185).
  ckMoveSmallWindows = NewCheck(this, this, "ckMoveSmallWindows", "Move small windows",
                                "If checked, small windows will be moved clear of the active Launch Window.", x1, 94,
                                134);
  edWindowMoves = NewEdit(this, this, "edWindowMoves",
                          "Click the companion buttons to adjust smoothness of window movements.", 142, 93, 28);
  edWindowMoves->SetHeight(19);
  // The field only displays the number. It cannot be typed in or tabbed to, so the user changes
  // the value through the arrows, and udWindowMovesClick refreshes the text.
  edWindowMoves->SetReadOnly(true);
  edWindowMoves->SetCursor(crArrow);
  edWindowMoves->SetTabStop(false);
  udWindowMoves = new TUpDown(this);
  udWindowMoves->SetName("udWindowMoves");
  udWindowMoves->SetParent(this);
  udWindowMoves->SetBounds(170, 93, 15, 19);
  udWindowMoves->Hint = "Click to adjust the number of movements used when sliding windows.";
  udWindowMoves->SetMin(1);
  udWindowMoves->SetMax(32);
  // With Wrap, stepping up from 32 goes to 1 and stepping down from 1 goes to 32.
  udWindowMoves->Wrap = true;
  udWindowMoves->SetPosition(4);
  ckShowHintForToday = NewCheck(this, this, "ckShowHintForToday", "Show hint for today",
                                "If checked, a hint will be displayed when the Lumorra opens.", x1, 112, w1);
  ckEnableHints = NewCheck(this, this, "ckEnableHints", "Enable popup hints",
                           "If checked, small hint boxes appear as the mouse pauses over a control.", x1, 130, w1);
  ckHighlightButtons = NewCheck(this, this, "ckHighlightButtons", "Highlight buttons",
                                "If checked, buttons will be highlighted as the mouse moves over them.", x1, 148, w1);
  ckFixFindExecBug = NewCheck(this, this, "ckFixFindExecBug", "Fix FindExec bug",
                              "Unless checked, filenames which include spaces may cause problems.", x1, 166, w1);
  ckFixOpenBug = NewCheck(this, this, "ckFixOpenBug", "Fix Open bug",
                          "Unless checked, 'Open' may not operate correctly with .LNK files.", x1, 184, w1);
  ckForcePrintTo = NewCheck(this, this, "ckForcePrintTo", "Force Print To",
                            "If checked, the operation \"Print To\" may swap the default printer temporarily.", x1,
                            202, w1);

  // Middle column: the fields run from 280 to 362, four pixels clear of the message box group at
  // 366.
  const int x2 = 194, e2 = 280, w2 = 82;
  lbTaskbar = NewLabel(this, this, "lbTaskbar", "Taskbar Hotkey", x2, 10);
  hkTaskbar = new THotKey(this);
  hkTaskbar->SetName("hkTaskbar");
  hkTaskbar->SetParent(this);
  hkTaskbar->SetBounds(e2, 6, w2, 21);
  hkTaskbar->Hint = "Choose a hotkey to activate the Windows Taskbar.";
  // hcNone marks keys pressed without Shift, Ctrl or Alt as invalid, so a plain letter is not
  // accepted as the hot key.
  hkTaskbar->SetInvalidKeys(hcNone);
  hkTaskbar->SetTabStop(true);
  lbRegEdit = NewLabel(this, this, "lbRegEdit", "Registry Editor", x2, 35);
  edRegEditCommand = NewEdit(this, this, "edRegEditCommand",
                             "Choose the registry editor to be launched from the \"System Info\" page.", e2, 31, w2);
  edRegEditCommand->SetText("RegEdit.exe");
  lbSysEdit = NewLabel(this, this, "lbSysEdit", "System Editor", x2, 60);
  edSysEditCommand = NewEdit(this, this, "edSysEditCommand",
                             "Choose the system editor to be launched from the \"System Info\" page.", e2, 56, w2);
  edSysEditCommand->SetText("SysEdit.exe");

  // Controls inside the group are placed relative to it: edGranularity at 76, 18 lies at 270, 112
  // on the page.
  LaunchGroup =
      NewGroupBox(this, this, "LaunchGroup", " Button creation, destruction and movement ", 194, 94, 300, 106);
  lbGranularity = NewLabel(this, LaunchGroup, "lbGranularity", "Granularity", 8, 22);
  edGranularity = NewEdit(this, LaunchGroup, "edGranularity",
                          "Adjusts smoothness for moving or resizing launch buttons.", 76, 18, 32);
  lbFolder = NewLabel(this, LaunchGroup, "lbFolder", "Folder", 120, 22);
  edFolderHeight = NewEdit(this, LaunchGroup, "edFolderHeight",
                           "The height of a new folder button in pixels (created by dragging).", 166, 18, 32);
  lbWidth = NewLabel(this, LaunchGroup, "lbWidth", "Width", 8, 47);
  edWidth = NewEdit(this, LaunchGroup, "edWidth", "The width with which new buttons will be created (pixels).", 76,
                    43, 32);
  lbHeight = NewLabel(this, LaunchGroup, "lbHeight", "Height", 120, 47);
  edHeight = NewEdit(this, LaunchGroup, "edHeight", "The height with which new buttons will be created (pixels).",
                     166, 43, 32);
  ckAllowDelete = NewCheck(this, LaunchGroup, "ckAllowDelete", "Allow delete",
                           "If checked, launch buttons may be deleted.", 8, 68, 140);
  ckDeleteWarning = NewCheck(this, LaunchGroup, "ckDeleteWarning", "Warn before delete",
                             "If checked, a warning is issued before deleting a launch button.", 150, 68, 144);
  ckResolveAll = NewCheck(this, LaunchGroup, "ckResolveAll", "Resolve all links",
                          "If checked, a shortcut may be derefenced when creating a launch button.", 8, 86, 140);
  ckResolveFolders = NewCheck(this, LaunchGroup, "ckResolveFolders", "Resolve folder links",
                              "If checked, shortcuts to folders will be derefenced when creating a button.", 150, 86,
                              144);

  // Right column: 366 plus 128 ends at 494, six pixels inside the client width of 500.
  const int x3 = 366, w3 = 128;
  gpMessages = NewGroupBox(this, this, "gpMessages", " Message Box ", x3, 0, w3, 90);
  ckMB_Special = NewCheck(this, gpMessages, "ckMB_Special", "Special",
                          "If checked, messages will be passed to a special display method.", 8, 16, 116);
  ckMB_AlwaysOnTop = NewCheck(this, gpMessages, "ckMB_AlwaysOnTop", "Always on top",
                              "If checked, messages will always be displayed on top of other windows.", 8, 33, 116);
  ckMB_Silent = NewCheck(this, gpMessages, "ckMB_Silent", "Silent", "", 8, 50, 116);
  ckMB_Animate = NewCheck(this, gpMessages, "ckMB_Animate", "Animate rainbow",
                          "If checked, the rainbow border will move slowly.", 8, 67, 116);

  btSaveOptions = NewButton(this, "btSaveOptions", "Save these options NOW",
                            "Click to save the options on this page immediately.", 194, 204, 142);
  btSaveSettings = NewButton(this, "btSaveSettings", "Save window settings NOW",
                             "Click to save launch window settings immediately. (Options are not saved.)", 338, 204,
                             156);
  btLoadDefaults = NewButton(this, "btLoadDefaults", "Load Defaults", "Click to load the default options.", 194, 228,
                             142);
  OKButton = NewButton(this, "OKButton", "OK", "", 338, 228, 76);
  // Enter presses OK and, through the Cancel property below, Esc presses Cancel, wherever the
  // focus is among the ordinary fields.
  OKButton->SetDefault(true);
  CancelButton = NewButton(this, "CancelButton", "Cancel", "", 418, 228, 76);
  CancelButton->Cancel = true;
  SetActiveControl(OKButton);

  // Handlers are hooked up only after the controls have their starting values, so that setup
  // cannot write to the options. ckAutoOpen and ckAddToStartMenu are left out of this list because
  // a click on them makes or deletes a file.
  for (TCheckBox* c : {ckSaveSettings, ckWarnBeforeClose, ckOneVisibleWindow, ckMoveSmallWindows,
                       ckShowHintForToday, ckEnableHints, ckHighlightButtons, ckFixFindExecBug, ckFixOpenBug,
                       ckForcePrintTo, ckAllowDelete, ckDeleteWarning, ckResolveAll, ckResolveFolders, ckMB_Special,
                       ckMB_AlwaysOnTop, ckMB_Silent, ckMB_Animate})
    c->OnClick = [this](TObject* Sender) { CheckClick(Sender); };
  ckAutoOpen->OnClick = [this](TObject* Sender) { ckAutoLinkClick(Sender); };
  ckAddToStartMenu->OnClick = [this](TObject* Sender) { ckAutoLinkClick(Sender); };
  udWindowMoves->OnClick = [this](TObject* Sender, TUDBtnType Button) { udWindowMovesClick(Sender, Button); };
  for (TEdit* e : {edGranularity, edWidth, edHeight, edFolderHeight})
    e->OnExit = [this](TObject* Sender) { ExitTEditIntegers(Sender); };
  for (TEdit* e : {edRegEditCommand, edSysEditCommand})
    e->OnExit = [this](TObject* Sender) { ExitTEditExecutable(Sender); };
  for (TButton* b : {btSaveOptions, btSaveSettings, btLoadDefaults, OKButton, CancelButton})
    b->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };

  // The backup must be taken before any handler can change the data, since edits go straight into
  // it and this copy is all that Restore has to return to. The hot key flag likewise records the
  // state before editing.
  Options->Backup();
  HadTaskbarHotKey = Options->data.TaskbarHotKey != 0;
  DoCreate();
}

// Shows the current options. With Restore set, the backup is put back first, so the controls are
// filled from the old values. Boxes are set quietly, because their click handlers would write
// options or touch shortcut files while the page is still being filled.
void TUD_Options::UpLoadData(bool Restore) {
  if (Restore) DownLoadData(true);
  const TOptionsData& o = Options->data;
  SetCheckedQuietly(ckSaveSettings, o.SaveSettings);
  SetCheckedQuietly(ckShowHintForToday, o.ShowHintForToday);
  // These two boxes mirror the disk: each is checked if its shortcut exists now. An unknown folder
  // gives an empty path and so an unchecked box.
  std::string path;
  AutoLinkPath(CSIDL_STARTUP, path);
  SetCheckedQuietly(ckAutoOpen, FileThere(path));
  AutoLinkPath(CSIDL_STARTMENU, path);
  SetCheckedQuietly(ckAddToStartMenu, FileThere(path));
  SetCheckedQuietly(ckWarnBeforeClose, o.WarnBeforeClosing);
  SetCheckedQuietly(ckFixFindExecBug, o.FixFindExecBug);
  SetCheckedQuietly(ckFixOpenBug, o.FixOpenBug);
  SetCheckedQuietly(ckEnableHints, o.EnableHints);
  SetCheckedQuietly(ckForcePrintTo, o.ForcePrintTo);
  hkTaskbar->SetHotKey(o.TaskbarHotKey);
  edRegEditCommand->SetText(o.RegEdit);
  edSysEditCommand->SetText(o.SysEdit);
  // Remembers which shortcuts existed at this load; DownLoadData(true) brings the boxes, and
  // through them the files, back to this state.
  HadStartupShortcut = ckAutoOpen->Checked();
  HadStartMenuShortcut = ckAddToStartMenu->Checked();
  SetCheckedQuietly(ckMoveSmallWindows, o.LW_MoveSmallWindows);
  SetCheckedQuietly(ckOneVisibleWindow, o.LW_OneVisibleWindow);
  edGranularity->SetText(IntToStr(o.LW_Granularity));
  edWindowMoves->SetText(IntToStr(o.LW_WindowMoves));
  // The arrows accept 1 to 32 only, so a stored 40 would set them to 32.
  udWindowMoves->SetPosition(Limit(o.LW_WindowMoves, 1, 32));
  SetCheckedQuietly(ckAllowDelete, o.LB_DeleteEnabled);
  SetCheckedQuietly(ckDeleteWarning, o.LB_DeleteWarning);
  SetCheckedQuietly(ckResolveAll, o.LB_ResolveAllLinks);
  SetCheckedQuietly(ckResolveFolders, o.LB_ResolveFolderLinks);
  SetCheckedQuietly(ckHighlightButtons, o.LB_HighlightButtons);
  SetCheckedQuietly(ckMB_Special, o.MB_Special);
  SetCheckedQuietly(ckMB_AlwaysOnTop, o.MB_AlwaysOnTop);
  SetCheckedQuietly(ckMB_Silent, o.MB_Silent);
  SetCheckedQuietly(ckMB_Animate, o.MB_Animate);
  edWidth->SetText(IntToStr(o.LB_DefaultWidth));
  edHeight->SetText(IntToStr(o.LB_DefaultHeight));
  edFolderHeight->SetText(IntToStr(o.LB_FolderHeight));
  // Comes last because it reads the states of boxes set above.
  UpdateOptionEnablings();
}

// Without Restore only the hot key is left to pass on, as the other controls have already written
// their values. With Restore the method returns before reaching the hot key, so the field's
// contents are not applied over the restored options.
void TUD_Options::DownLoadData(bool Restore) {
  if (Restore) {
    Options->Restore();
    // The boxes' own handlers make or delete the shortcuts again.
    ckAutoOpen->SetChecked(HadStartupShortcut);
    ckAddToStartMenu->SetChecked(HadStartMenuShortcut);
    return;
  }
  WORD key = hkTaskbar->HotKey();
  // Skips the call only if there was no hot key when the page was built and none is chosen now. A
  // key that was there and has been cleared still goes through, as 0, so that it is removed.
  if (HadTaskbarHotKey || key != 0) Options->SetTaskbarHotKey(key);
}

// Writes the clicked box's state into the options at once, without waiting for OK; undoing it
// relies on the backup.
void TUD_Options::CheckClick(TObject* Sender) {
  TOptionsData& o = Options->data;
  auto* box = dynamic_cast<TCheckBox*>(Sender);
  if (!box) return;
  bool v = box->Checked();
  // Boxes are matched by pointer. A new option box needs a branch here as well as a place in the
  // constructor's OnClick list; without the branch its click would store nothing.
  if (box == ckSaveSettings) o.SaveSettings = v;
  else if (box == ckWarnBeforeClose) o.WarnBeforeClosing = v;
  else if (box == ckOneVisibleWindow) o.LW_OneVisibleWindow = v;
  else if (box == ckMoveSmallWindows) o.LW_MoveSmallWindows = v;
  else if (box == ckShowHintForToday) o.ShowHintForToday = v;
  else if (box == ckEnableHints) Options->SetEnableHints(v);
  else if (box == ckHighlightButtons) o.LB_HighlightButtons = v;
  else if (box == ckFixFindExecBug) o.FixFindExecBug = v;
  else if (box == ckFixOpenBug) o.FixOpenBug = v;
  else if (box == ckForcePrintTo) o.ForcePrintTo = v;
  else if (box == ckAllowDelete) o.LB_DeleteEnabled = v;
  else if (box == ckDeleteWarning) o.LB_DeleteWarning = v;
  else if (box == ckResolveAll) o.LB_ResolveAllLinks = v;
  else if (box == ckResolveFolders) o.LB_ResolveFolderLinks = v;
  else if (box == ckMB_Special) o.MB_Special = v;
  else if (box == ckMB_AlwaysOnTop) o.MB_AlwaysOnTop = v;
  else if (box == ckMB_Silent) o.MB_Silent = v;
  else if (box == ckMB_Animate) o.MB_Animate = v;
  // Run after every click, since Allow delete, Resolve all links and Special each decide whether
  // other boxes are available.
  UpdateOptionEnablings();
}

// Only greys controls in or out; the check marks and the stored options stay as they are.
void TUD_Options::UpdateOptionEnablings() {
  // Saving is offered only when the registry in use is the local one.
  bool local = IsLocalRegistry();
  ckSaveSettings->SetEnabled(local);
  btSaveOptions->SetEnabled(local);
  btSaveSettings->SetEnabled(local);
  ckDeleteWarning->SetEnabled(ckAllowDelete->Checked());
  // Resolving all links already covers links to folders, so the narrower choice is greyed while
  // the wider one is checked.
  ckResolveFolders->SetEnabled(!ckResolveAll->Checked());
  ckMoveSmallWindows->SetEnabled(PrimaryWindow && PrimaryWindow->GetShowTaskMenu());
  // The order of these four lines matters, as each reads the enabled state set before it. At a
  // colour depth of 8, Special is greyed even if checked, which greys Always on top, and that in
  // turn greys Silent and Animate.
  ckMB_Special->SetEnabled(GetColourDepth() >= 15);
  ckMB_AlwaysOnTop->SetEnabled(ckMB_Special->Checked() && ckMB_Special->Enabled());
  ckMB_Silent->SetEnabled(ckMB_AlwaysOnTop->Enabled());
  ckMB_Animate->SetEnabled(ckMB_AlwaysOnTop->Enabled());
}

void TUD_Options::udWindowMovesClick(TObject*, TUDBtnType) {
  Options->data.LW_WindowMoves = udWindowMoves->Position();
  edWindowMoves->SetText(IntToStr(udWindowMoves->Position()));
}

// Acts on the shortcut file immediately. Startup and Start Menu share this handler, and the box
// that was clicked selects the folder.
void TUD_Options::ckAutoLinkClick(TObject* Sender) {
  auto* box = dynamic_cast<TCheckBox*>(Sender);
  if (!box) return;
  std::string path;
  AutoLinkPath(box == ckAutoOpen ? CSIDL_STARTUP : CSIDL_STARTMENU, path);
  // A folder the shell does not know: there is nothing to make or delete.
  if (path.empty()) return;
  if (!box->Checked()) {
    DeleteFile(path.c_str());
    return;
  }
  // A shortcut that is already there is kept as it is, not written again.
  if (FileThere(path)) return;
  if (!CreateShortcut(path, Application->ExeName()) || !FileThere(path))
    // No shortcut came of it: the box says so.
    SetCheckedQuietly(box, false);
}

// Takes over a number when its field is left. The sign is dropped, granularity is held within 4 to
// 36, and sizes are rounded up to the granularity: with a granularity of 8, "-50" in the width
// field becomes 50 and then 56. Text that is no number leaves the option alone.
void TUD_Options::ExitTEditIntegers(TObject* Sender) {
  ActiveEdit = nullptr;
  auto* edit = dynamic_cast<TEdit*>(Sender);
  if (!edit) return;
  TOptionsData& o = Options->data;
  int* field = edit == edGranularity ? &o.LW_Granularity
               : edit == edWidth     ? &o.LB_DefaultWidth
               : edit == edHeight    ? &o.LB_DefaultHeight
               : edit == edFolderHeight ? &o.LB_FolderHeight
                                        : nullptr;
  // Any other edit control is ignored, its text untouched.
  if (!field) return;
  int value = 0;
  // The most negative number has no positive counterpart: it reads as no number.
  if (TryStrToInt(Trim(edit->Text()), value) && value != INT_MIN) {
    if (value < 0) value = -value;
    if (edit == edGranularity) *field = Limit(value, 4, 36);
    else *field = RoundUpTo(value, o.LW_Granularity);
  }
  // The text is rewritten from the stored option in every case, so rejected input falls back to
  // the old number and accepted input shows its adjusted form.
  edit->SetText(IntToStr(*field));
}

// Checks that the typed command leads to an executable. The path found serves only as the test;
// what gets stored is the text as typed. If nothing is found, Cancel in the warning brings back
// the stored command, and any other answer keeps the new text.
void TUD_Options::ExitTEditExecutable(TObject* Sender) {
  auto* edit = dynamic_cast<TEdit*>(Sender);
  if (edit) {
    // A reference, so the assignment below writes directly into the options.
    std::string& stored = edit == edRegEditCommand ? Options->data.RegEdit : Options->data.SysEdit;
    std::string exe;
    GetExecutable(edit->Text(), exe);
    if (exe.empty() && ShowWarning(edit->Text() + " : Executable not found") == IDCANCEL)
      edit->SetText(stored);
    else
      stored = edit->Text();
  }
  ActiveEdit = nullptr;
}

void TUD_Options::ButtonClick(TObject* Sender) {
  // A button pressed by Enter or Esc does not take the focus from the edit, so its exit handler
  // has not run yet. Calling it here gets the last typed value into the options before the button
  // acts on them.
  if (TEdit* edit = ActiveEdit) {
    if (edit->OnExit) edit->OnExit(edit);
    // The exit handler cleared ActiveEdit, but the edit may still have the focus, so it is set
    // again for the next button press.
    ActiveEdit = edit;
  }
  if (Sender == OKButton) {
    ClickDialogDone(this);
  } else if (Sender == CancelButton) {
    SetPageModalResult(mrCancel);
  } else if (Sender == btSaveOptions) {
    // The hot key is not yet in the options at this point; it has to be handed over before Save.
    DownLoadData(false);
    Options->Save(true);
    // The export follows the save so that the exported hive includes the new values.
    if (NetworkServerMode) ExportRegistryHive();
  } else if (Sender == btSaveSettings) {
    // The page's owner is the settings dialog, whose Data is the launch window being edited. If
    // either cast yields null there is no window to save and the click does nothing.
    auto* window = Owner() ? dynamic_cast<TAutoForm*>(Owner()) : nullptr;
    auto* launchWindow = window ? dynamic_cast<TLaunchWindow*>(window->Data) : nullptr;
    if (!launchWindow) return;
    // The dialog may hold no Launch Window page. If it does, that page hands over its values
    // before the window is saved.
    if (auto* page = window->FindComponentOfClass<TUD_LaunchWindow>()) page->DownLoadData(false);
    SaveWindow(launchWindow, true);
    if (NetworkServerMode) ExportRegistryHive();
  } else if (Sender == btLoadDefaults) {
    LoadDefaultOptions();
  }
}

// Passes false to UpLoadData because true would put the backup back over the fresh defaults. The
// defaults are not saved here, and the backup is not retaken, so Restore can still return to the
// earlier options.
void TUD_Options::LoadDefaultOptions() {
  Options->ResetToDefaults();
  UpLoadData(false);
}
