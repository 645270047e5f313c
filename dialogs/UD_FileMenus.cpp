/*
 * Builds the page from code and ties its controls directly to one TFileMenuOptions object, reached
 * through Data. UpLoadData takes a backup and fills the controls, after which each click writes
 * into the options at once, so closing with Ok has nothing left to store. A restore puts the
 * backup back and refills the controls from it. AppearanceChanged carries the fact that fonts or
 * colours were touched from the click handlers to that restore. When Data is not a
 * TFileMenuOptions, the loading methods and the handlers that use the options return without doing
 * anything.
 */
#include "UD_FileMenus.h"

#include "FileMenuOptions.h"
#include "File_Menu.h"
#include "Initialise.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "UniversalDialog.h"

namespace {

// Same order as the styles array in FontDescription, which uses one index for both. The leading
// comma and space let a name be appended as it stands.
const char* const kFontStyleNames[] = {", Bold", ", Italic", ", Underline", ", Strikeout"};

// Does nothing while there is no FolderMonitor, so callers need no check of their own.
void RefreshOpenMenus() {
  if (FolderMonitor) FolderMonitor->RefreshFolder("", nullptr);
}

// Gives null for null Data as well as for an object of another type, so callers test the result
// before use.
TFileMenuOptions* Model(TObject* Data) { return dynamic_cast<TFileMenuOptions*>(Data); }

}  // namespace

// Overwrites S, so a button's Hint can be passed straight in and refreshed again after a change.
// Arial at 10 points, italic and underlined, gives "Arial, Size:10, Italic, Underline".
void FontDescription(TFont* Font, std::string& S) {
  S = Font->Name() + ", Size:" + std::to_string(Font->Size());
  const TFontStyles styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  for (int i = 0; i < 4; ++i)
    if (Font->Style() & styles[i]) S += kFontStyleNames[i];
}

// Creates the controls with this page as owner and leaves them without values, which UpLoadData
// supplies. DoCreate comes last, when every control pointer is set.
TUD_FileMenus::TUD_FileMenus(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetName("UD_FileMenus");
  SetCaption("File menu properties");
  SetBorderStyle(bsDialog);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  HelpContext = -1;

  // Wires the button to ButtonClick. Load Defaults, Save and Ok replace that handler right after
  // they are created, because ButtonClick ignores senders it does not know.
  auto button = [this](TWinControl* Parent, const char* Name, const char* Caption, const char* Hint, int L, int T,
                       int W) {
    auto* b = new TButton(this);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetCaption(Caption);
    b->Hint = Hint;
    b->SetBounds(L, T, W, 25);
    b->OnClick = [this](TObject* S) { ButtonClick(S); };
    return b;
  };
  auto shape = [this](TWinControl* Parent, const char* Name, int L, int T) {
    auto* s = new TShape(this);
    s->SetName(Name);
    s->SetParent(Parent);
    s->SetShape(stCircle);
    s->SetBounds(L, T, 16, 16);
    return s;
  };
  // Reads gpBehaviour when it is called, so that group must exist before the first check box is
  // made. Rows are 20 apart: row 8 starts at 18 + 160 = 178 and ends at 195, inside the group's
  // height of 204.
  auto check = [this](const char* Name, const char* Caption, const char* Hint, int Row) {
    auto* c = new TCheckBox(this);
    c->SetName(Name);
    c->SetParent(gpBehaviour);
    c->SetCaption(Caption);
    c->Hint = Hint;
    c->SetBounds(12, 18 + Row * 20, 210, 17);
    c->OnClick = [this](TObject* S) { CheckClick(S); };
    return c;
  };

  gpAppearance = NewGroupBox(this, this, "gpAppearance", " Appearance ", 8, 6, 236, 146);
  btFont = button(gpAppearance, "btFont", "Font ...", "", 12, 20, 170);
  shColorFont = shape(gpAppearance, "shColorFont", 198, 24);
  btColor = button(gpAppearance, "btColor", "Background Colour ...",
                   "Click to change the background colour of File Menus.", 12, 50, 170);
  shColor = shape(gpAppearance, "shColor", 198, 54);
  btColorBorder = button(gpAppearance, "btColorBorder", "Border Colour ...",
                         "Click to change the colour of the border around File Menus.", 12, 80, 170);
  shColorBorder = shape(gpAppearance, "shColorBorder", 198, 84);
  btColorHidden = button(gpAppearance, "btColorHidden", "Hidden File Colour ...",
                         "Click to change the colour in which System and \"Hidden\" files are shown.", 12, 110, 170);
  shColorHidden = shape(gpAppearance, "shColorHidden", 198, 114);

  gpBehaviour = NewGroupBox(this, this, "gpBehaviour", " Behaviour ", 252, 6, 240, 204);
  ckCloseOtherFileMenus = check("ckCloseOtherFileMenus", "Close other file menus",
                                "If checked, one file-menu will close when another opens.", 0);
  ckCloseOnLaunch = check("ckCloseOnLaunch", "Close on launch",
                          "If checked, a drop-down file menu will close when an item is launched.", 1);
  ckHideShortcutExtensions = check("ckHideShortcutExtensions", "Hide shortcut extensions",
                                   "If checked, .PIF and .LNK extenions will be hidden.", 2);
  ckSortByExtensions = check("ckSortByExtensions", "Sort by extensions",
                             "If checked, files will be sorted by extension rather than by name.", 3);
  ckDisplayRemovableDriveNames =
      check("ckDisplayRemovableDriveNames", "Show removable drive names",
            "Unless checked, volume names of removable disks will not be displayed.", 4);
  ckMaximiseDirectoryNames =
      check("ckMaximiseDirectoryNames", "Maximise directory names",
            "If checked, as much of the folder's name as will fit will be used as a title.", 5);
  ckEnableDeleteKey = check("ckEnableDeleteKey", "Enable Delete key",
                            "If checked, the Delete key may be used to delete single files.", 6);
  ckAnsiCompare = check("ckAnsiCompare", "Ansi compare",
                        "If clear, sorting will be by a faster (byte character value) method.", 7);
  ckAutoScroll = check("ckAutoScroll", "Auto scroll",
                       "If checked, menus may scroll when the mouse is close to the top or bottom.", 8);

  btLoadDefaults = button(this, "btLoadDefaults", "Load Defaults", "Click to load the default settings.", 8, 160, 110);
  btLoadDefaults->OnClick = [this](TObject* S) { btLoadDefaultsClick(S); };
  btSaveNow = button(this, "btSaveNow", "Save file menu settings NOW", "Click to save these settings immediately.", 8,
                     190, 236);
  btSaveNow->OnClick = [this](TObject* S) { btSaveNowClick(S); };
  btOk = button(this, "btOk", "Ok", "", 412, 218, 80);
  btOk->SetDefault(true);
  btOk->OnClick = [this](TObject* S) { btOkClick(S); };
  DoCreate();
}

// Ansi compare is read through a getter, and written through a setter in CheckClick; the other
// options are plain fields.
void TUD_FileMenus::LoadCheckBoxes() {
  TFileMenuOptions* o = Model(Data);
  if (!o) return;
  SetCheckedQuietly(ckCloseOtherFileMenus, o->CloseOtherFileMenus);
  SetCheckedQuietly(ckCloseOnLaunch, o->CloseOnLaunch);
  SetCheckedQuietly(ckHideShortcutExtensions, o->HideShortcutExtensions);
  SetCheckedQuietly(ckSortByExtensions, o->SortByExtensions);
  SetCheckedQuietly(ckDisplayRemovableDriveNames, o->DisplayRemovableDriveNames);
  SetCheckedQuietly(ckMaximiseDirectoryNames, o->MaximiseDirectoryNames);
  SetCheckedQuietly(ckEnableDeleteKey, o->EnableDeleteKey);
  SetCheckedQuietly(ckAnsiCompare, o->GetAnsiCompare());
  SetCheckedQuietly(ckAutoScroll, o->AutoScroll);
}

// The circles hold no colour of their own choosing, so this must run after any change to the
// options' colours or font.
void TUD_FileMenus::UpdateColourShapes() {
  TFileMenuOptions* o = Model(Data);
  if (!o) return;
  shColor->Brush()->SetColor(o->Color);
  shColorBorder->Brush()->SetColor(o->ColorBorder);
  shColorHidden->Brush()->SetColor(o->ColorHidden);
  shColorFont->Brush()->SetColor(o->Font->Color());
}

void TUD_FileMenus::UpLoadData(bool Restore) {
  TFileMenuOptions* o = Model(Data);
  if (!o) return;
  // A restore must not take a new backup: that would replace the values the page was opened with.
  // Either way the controls are filled afterwards, from whatever the options then hold.
  if (Restore) DownLoadData(true);
  else o->Backup();
  LoadCheckBoxes();
  UpdateColourShapes();
  FontDescription(o->Font, btFont->Hint);
  btSaveNow->SetEnabled(IsLocalRegistry());
}

void TUD_FileMenus::DownLoadData(bool Restore) {
  TFileMenuOptions* o = Model(Data);
  // Without Restore there is nothing to hand over, since the clicks have already changed the
  // options.
  if (!o || !Restore) return;
  o->Restore();
  // Refreshed after the options are back, so that open menus pick up the restored look. Clearing
  // the flag spares a second restore the same work.
  if (AppearanceChanged) RefreshOpenMenus();
  AppearanceChanged = false;
}

void TUD_FileMenus::CheckClick(TObject* Sender) {
  TFileMenuOptions* o = Model(Data);
  auto* c = dynamic_cast<TCheckBox*>(Sender);
  if (!o || !c) return;
  bool v = c->Checked();
  if (c == ckCloseOtherFileMenus) o->CloseOtherFileMenus = v;
  else if (c == ckCloseOnLaunch) o->CloseOnLaunch = v;
  else if (c == ckHideShortcutExtensions) o->HideShortcutExtensions = v;
  else if (c == ckSortByExtensions) o->SortByExtensions = v;
  else if (c == ckDisplayRemovableDriveNames) o->DisplayRemovableDriveNames = v;
  else if (c == ckMaximiseDirectoryNames) o->MaximiseDirectoryNames = v;
  else if (c == ckEnableDeleteKey) o->EnableDeleteKey = v;
  else if (c == ckAnsiCompare) o->SetAnsiCompare(v);
  else if (c == ckAutoScroll) o->AutoScroll = v;
}

// Changes one part of the look, then updates the circles, the open menus and the flag in one place
// at the end.
void TUD_FileMenus::ButtonClick(TObject* Sender) {
  TFileMenuOptions* o = Model(Data);
  if (!o) return;
  // A cancelled font or colour dialog ends the click here, silently.
  if (Sender == btFont) {
    // The dialog works on a local copy, so a cancelled choice leaves the options' font as it was.
    TFont chosen;
    chosen.Assign(o->Font);
    ChooseFontDlg(&chosen);
    o->SetFont(&chosen);
    FontDescription(o->Font, btFont->Hint);
  } else if (Sender == btColor) {
    o->Color = ChooseColourOpt(o->Color);
  } else if (Sender == btColorBorder) {
    o->ColorBorder = ChooseColourOpt(o->ColorBorder);
  } else if (Sender == btColorHidden) {
    o->ColorHidden = ChooseColourOpt(o->ColorHidden);
  } else {
    // An unknown sender changed nothing, so the refresh below is skipped.
    return;
  }
  UpdateColourShapes();
  RefreshOpenMenus();
  AppearanceChanged = true;
}

// The defaults go straight into the options, so the controls have to be filled again from there.
// The flag is set because fonts and colours may now differ from the backup.
void TUD_FileMenus::btLoadDefaultsClick(TObject*) {
  TFileMenuOptions* o = Model(Data);
  if (!o) return;
  o->ResetToDefaults();
  FontDescription(o->Font, btFont->Hint);
  UpdateColourShapes();
  LoadCheckBoxes();
  AppearanceChanged = true;
  RefreshOpenMenus();
}

void TUD_FileMenus::btSaveNowClick(TObject*) {
  TFileMenuOptions* o = Model(Data);
  if (!o) return;
  o->Save(true);
  // Comes after the save, so that the export can include the values just written.
  if (NetworkServerMode) ExportRegistryHive();
}

void TUD_FileMenus::btOkClick(TObject*) { ClickDialogDone(this); }
