/*
 * Builds a launch window's property page and applies its edits to the live window as they are
 * made. UpLoadData records the window's state in Snapshot and SavedFont and fills the controls;
 * the handlers then write straight into the window, so restoring means DownLoadData(true) writing
 * that record back. The hot key and the remnant hint are the exception: they stay in their fields
 * until DownLoadData(false). The handlers that change what may be edited finish with
 * UpdateControls, which works out the enabling afresh from the window and the boxes.
 */
#include "UD_LaunchWindow.h"

#include "Initialise.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "TaskMainMenu.h"
#include "UD_Options.h"
#include "UniversalDialog.h"

namespace {

// Form becomes the owner and frees the button; Parent is the control it is shown in, so X and Y
// count from Parent's corner, which for a group box is not the page's.
TButton* NewButton(TAutoForm* Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                   int X, int Y, int W, int H = 23) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->Hint = Hint;
  b->SetBounds(X, Y, W, H);
  b->SetTabStop(true);
  return b;
}

// A 16 by 16 colour swatch. It gets no colour here; UpdateColourShapes fills the brush from the
// window.
TShape* NewEllipse(TAutoForm* Form, TWinControl* Parent, const char* Name, int X, int Y) {
  auto* s = new TShape(Form);
  s->SetName(Name);
  s->SetParent(Parent);
  s->SetShape(stEllipse);
  s->SetBounds(X, Y, 16, 16);
  return s;
}

// An item of the window's menu bar is held down (pressed, or its menu open).
bool MenuBarItemHighlighted(TLaunchWindow* W) {
  // A window without a bar, or with a bar that has no root item yet, counts as not held down.
  if (!W->TaskMenuBar || !W->TaskMenuBar->RootItem) return false;
  // Only the top level is walked, from sibling to sibling; items inside an open menu are not
  // looked at.
  for (TXMenuItem* i = W->TaskMenuBar->RootItem->FirstChild; i; i = i->Next)
    if (i->Highlighted()) return true;
  return false;
}


}  // namespace

// Creates the controls first, then hooks the handlers, since one click can lead to UpdateControls,
// which touches controls from all over the page and needs them to exist.
TUD_LaunchWindow::TUD_LaunchWindow(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetName("UD_LaunchWindow");
  SetCaption("Launch window properties");
  SetBorderStyle(bsDialog);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  HelpContext = -1;
  SetShowHint(true);

  lbBorderStyle = NewLabel(this, this, "lbBorderStyle", "Border Style", 8, 6);
  cmBorderStyle = new TComboBox(this);
  cmBorderStyle->SetName("cmBorderStyle");
  cmBorderStyle->SetParent(this);
  cmBorderStyle->SetStyle(csDropDownList);
  cmBorderStyle->SetBounds(8, 20, 162, 21);
  cmBorderStyle->Hint = "Choose a border style for this launch window.";
  cmBorderStyle->SetTabStop(true);
  // The list order is a contract: the item index is cast to and from TFormBorderStyle, so "None"
  // at 0 must stay bsNone and "Dialog" at 3 must stay bsDialog. Inserting or sorting items would
  // set the wrong style.
  for (const char* s : {"None", "Single", "Sizeable", "Dialog", "Tool Window", "Sizeable Tool Window"})
    cmBorderStyle->Items()->Add(s);
  ckBorderIcons = NewCheck(this, this, "ckBorderIcons", "Buttons", "If clear, there will be no buttons on the title bar.",
                           8, 46, 76);
  ckAutoScroll = NewCheck(this, this, "ckAutoScroll", "Scroll bars",
                          "If checked, scroll bars will appear if items are (partially) hidden.", 88, 46, 82);
  ckRainbowVisible = NewCheck(this, this, "ckRainbowVisible", "Rainbow border",
                              "If clear, the border of the launch window will be conventional.", 8, 64, 120);
  ckBitmapDisplay = NewCheck(this, this, "ckBitmapDisplay", "Bitmap",
                             "If checked, you may choose a bitmap to display in the launch window.", 8, 82, 60);
  ckBitmapTile = NewCheck(this, this, "ckBitmapTile", "Tile",
                          "If checked, several bitmaps may be tiled to cover the launch window.", 70, 82, 44);
  ckBitmapStretch = NewCheck(this, this, "ckBitmapStretch", "Stretch", "If checked, the bitmap may be stetched.", 114,
                             82, 58);
  btLoadBitmap = NewButton(this, this, "btLoadBitmap", "Load Bitmap ...",
                           "Click to load a bitmap to display in the launch window.", 8, 102, 100);
  btFont = NewButton(this, this, "btFont", "Font ...", "Click to change the font used by launch buttons.", 8, 130, 76);
  shFontColor = NewEllipse(this, this, "shFontColor", 90, 134);
  btFormColor = NewButton(this, this, "btFormColor", "Colour ...", "Click to choose the colour of the launch window.",
                          8, 158, 76);
  shFormColor = NewEllipse(this, this, "shFormColor", 90, 162);
  lbCaption = NewLabel(this, this, "lbCaption", "Caption", 8, 190);
  edCaption = NewEdit(this, this, "edCaption", "Choose a title for this launch window.", 50, 186, 120);
  ckCreateClock = NewCheck(this, this, "ckCreateClock", "Create clock",
                           "Unless checked, this window will not have a clock.", 8, 212, 100);
  ckUserNameInCaption = NewCheck(this, this, "ckUserNameInCaption", "Name",
                                 "If checked, the current network user name is added to the caption.", 8, 230, 52);
  ckShowDateInCaption = NewCheck(this, this, "ckShowDateInCaption", "Date",
                                 "If checked, the date will be added to the caption.", 62, 230, 50);
  ckShowTimeInCaption = NewCheck(this, this, "ckShowTimeInCaption", "Time",
                                 "If checked, the time will be added to the caption.", 114, 230, 56);

  grpBehaviour = NewGroupBox(this, this, "grpBehaviour", " Behaviour ", 178, 2, 150, 170);
  ckAutoOpen = NewCheck(this, grpBehaviour, "ckAutoOpen", "Auto open",
                        "If checked, this window will be loaded whenever the Lumorra opens.", 8, 16, 136);
  ckShowTaskMenu = NewCheck(this, grpBehaviour, "ckShowTaskMenu", "Show Task Menu",
                            "If checked, a button bar representing current tasks will be created.", 8, 34, 136);
  ckHideOnEscape = NewCheck(this, grpBehaviour, "ckHideOnEscape", "Hide on Escape",
                            "If checked, pressing Escape will hide the launch window if no menus open.", 8, 52, 136);
  ckHideOnLaunch = NewCheck(this, grpBehaviour, "ckHideOnLaunch", "Hide on Launch",
                            "If checked, the launch window will vanish when launching an application.", 8, 70, 136);
  ckAutoHideForm = NewCheck(this, grpBehaviour, "ckAutoHideForm", "Auto-hide",
                            "If checked, this launch window will vanish when the mouse moves away.", 8, 88, 136);
  ckAutoSnap = NewCheck(this, grpBehaviour, "ckAutoSnap", "Auto Snap to Edge",
                        "If checked, the launch window will \"Snap\" when moved near to an edge.", 8, 106, 136);
  ckAutoArrange = NewCheck(this, grpBehaviour, "ckAutoArrange", "Auto Arrange",
                           "If checked, controls are rearranged after resizing the launch window, etc.", 8, 124, 136);
  ckJustify = NewCheck(this, grpBehaviour, "ckJustify", "Justify",
                       "If checked, small gaps at row ends will be used up when auto-arranging.", 8, 142, 136);

  lbHotKey = NewLabel(this, this, "lbHotKey", "Hotkey", 178, 184);
  edHotKey = new THotKey(this);
  edHotKey->SetName("edHotKey");
  edHotKey->SetParent(this);
  edHotKey->SetBounds(224, 180, 104, 21);
  edHotKey->Hint = "Choose a special key to make the launch window appear or vanish instantly.";
  edHotKey->SetInvalidKeys(hcNone);
  edHotKey->SetTabStop(true);
  lbWindowName = NewLabel(this, this, "lbWindowName", "Name", 178, 210);
  edWindowName = NewEdit(this, this, "edWindowName",
                         "Enter a name that will be used to save settings in the Windows Registry.", 224, 206, 104);

  grpRemnant = NewGroupBox(this, this, "grpRemnant", " Remnant ", 334, 2, 158, 150);
  btRemnantColor = NewButton(this, grpRemnant, "btRemnantColor", "Colour ...",
                             "Click to choose the colour for this window's remnant.", 8, 16, 76);
  shRemnantColor = NewEllipse(this, grpRemnant, "shRemnantColor", 90, 20);
  lbRemnantHint = NewLabel(this, grpRemnant, "lbRemnantHint", "Hint", 8, 48);
  edRemnantHint = NewEdit(this, grpRemnant, "edRemnantHint",
                          "If hint is defined, the remnant must be clicked to activate the launch window.", 34, 44,
                          116);
  rgRemnantPos = new TRadioGroup(this);
  rgRemnantPos->SetName("rgRemnantPos");
  rgRemnantPos->SetParent(grpRemnant);
  rgRemnantPos->SetCaption(" Position ");
  rgRemnantPos->SetBounds(8, 70, 102, 74);
  rgRemnantPos->Hint = "Choose a position for the window remnant.";
  // The item index is cast to TRemnantPosition and compared with rpTopLeft, rpBottomRight and
  // rpOff, so this order must follow that enumeration.
  for (const char* s : {"Top / Left", "Bottom / Right", "Automatic", "Off"}) rgRemnantPos->Items()->Add(s);
  udRemnantOffset = new TUpDown(this);
  udRemnantOffset->SetName("udRemnantOffset");
  udRemnantOffset->SetParent(grpRemnant);
  // The room kept for the offset arrows, 34 wide and 62 high. UpLoadData cuts a strip 16 thick out
  // of it once it knows which way the window runs.
  OffsetBox = Rect(116, 78, 150, 140);
  udRemnantOffset->SetBounds(116, 78, 34, 62);
  udRemnantOffset->Hint = "Click to adjust the position of the remnant.";
  // The control's own position is not read; udRemnantOffsetClick only asks which arrow was
  // pressed. The wide range with Wrap keeps both arrows working however often they are clicked.
  udRemnantOffset->SetMin(-32768);
  udRemnantOffset->SetMax(32767);
  udRemnantOffset->Wrap = true;

  btSaveSettingsNow = NewButton(this, this, "btSaveSettingsNow", "Save window settings NOW",
                                "Click to save launch window settings immediately. (Options are not saved.)", 334, 160,
                                158, 25);
  btOK = NewButton(this, this, "btOK", "OK", "", 417, 206, 75, 25);
  btOK->SetDefault(true);
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->Filter = "Bitmap Files|*.BMP";
  OpenDialog->Options = ofHideReadOnly;

  // All boxes share one handler, which tells them apart by Sender. A new box needs an entry here
  // and a branch in CheckClick.
  for (TCheckBox* c : {ckBorderIcons, ckAutoScroll, ckRainbowVisible, ckBitmapDisplay, ckBitmapTile, ckBitmapStretch,
                       ckCreateClock, ckUserNameInCaption, ckShowDateInCaption, ckShowTimeInCaption, ckAutoOpen,
                       ckShowTaskMenu, ckHideOnEscape, ckHideOnLaunch, ckAutoHideForm, ckAutoSnap, ckAutoArrange,
                       ckJustify})
    c->OnClick = [this](TObject* Sender) { CheckClick(Sender); };
  cmBorderStyle->OnChange = [this](TObject* Sender) { cmBorderStyleChange(Sender); };
  rgRemnantPos->OnClick = [this](TObject* Sender) { RemnantPosClick(Sender); };
  lbBorderStyle->OnClick = [this](TObject* Sender) { RemnantPosClick(Sender); };
  edCaption->OnChange = [this](TObject* Sender) { edCaptionChange(Sender); };
  // Leaving the field applies the caption once more, after OnChange has already applied it at each
  // keystroke.
  edCaption->OnExit = [this](TObject* Sender) {
    ActiveEdit = nullptr;
    edCaptionChange(Sender);
  };
  // The name is applied on leaving the field and not while typing, because RenameWindow may refuse
  // a name by throwing, and a half-typed name should not be tried.
  edWindowName->OnExit = [this](TObject* Sender) {
    ActiveEdit = nullptr;
    edWindowNameExit(Sender);
  };
  udRemnantOffset->OnClick = [this](TObject* Sender, TUDBtnType Button) { udRemnantOffsetClick(Sender, Button); };
  for (TButton* b : {btLoadBitmap, btFont, btFormColor, btRemnantColor, btSaveSettingsNow, btOK})
    b->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  DoCreate();
}

TUD_LaunchWindow::~TUD_LaunchWindow() {
  // The page owns SavedFont, a copy of the window's font, so deleting it does not touch the font
  // the window is using.
  DestroyContents();
  delete SavedFont;
}

// Gives null when Data is unset or is not a launch window; the methods that use it return early in
// that case.
TLaunchWindow* TUD_LaunchWindow::Window() const { return dynamic_cast<TLaunchWindow*>(Data); }

// With Restore false this starts an editing session by taking a new snapshot. With Restore true it
// first puts the old snapshot back into the window and keeps it, so the page can be restored
// again. Either way the controls are then read from the window, not from the snapshot.
void TUD_LaunchWindow::UpLoadData(bool Restore) {
  TLaunchWindow* w = Window();
  if (!w) return;
  if (Restore) DownLoadData(true);
  else {
    TSnapshot& s = Snapshot;
    // Each value that the handlers change at once needs a line here and its counterpart in
    // DownLoadData, or restoring the page would leave that edit in place.
    s.RainbowVisible = w->EdgesShown();
    s.ShowBorderIcons = w->ShowBorderIcons;
    s.BorderStyle = w->BorderStyle();
    s.RemnantPosition = w->RemnantPosition();
    s.RemnantOffset = w->RemnantOffset();
    s.BaseCaption = w->BaseCaption;
    s.AutoScroll = w->AutoScroll();
    s.ShowDateInCaption = w->ShowDateInCaption;
    s.ShowTimeInCaption = w->ShowTimeInCaption;
    s.UserNameInCaption = w->UserNameInCaption;
    s.ShowTaskMenu = w->GetShowTaskMenu();
    s.Name = w->Name();
    s.AutoHide = w->AutoHide();
    s.HideOnEscape = w->HideOnEscape;
    s.HideOnLaunch = w->HideOnLaunch;
    s.AutoSnapToEdge = w->AutoSnapToEdge;
    s.AutoArrange = w->AutoArrange;
    s.Justify = w->Justify;
    s.AutoOpen = w->GetAutoOpen();
    // The snapshot holds whether a clock really exists, while the check box further down also
    // shows checked for the primary window.
    s.HasClock = WindowHasClock(w);
    s.Color = w->Color();
    s.BitmapName = w->GetPictureFile();
    s.BitmapTile = w->Tile();
    s.BitmapStretch = w->Stretch();
    s.BitmapDisplay = w->ShowPicture();
    // Red stands in when there is no remnant to ask; DownLoadData writes the colour back only if a
    // remnant exists.
    s.RemnantColor = w->Remnant ? w->Remnant->Color() : clRed;
    delete SavedFont;
    // Assign copies the font's settings, so later font changes in the window do not reach this
    // copy.
    SavedFont = new TFont();
    SavedFont->Assign(w->Font());
    FontChanged = false;
    const TRect& b = OffsetBox;
    // The arrows lie along the window's direction. With the box (116, 78, 150, 140), a horizontal
    // window gets a strip at the bottom, top 140 - 16 = 124 and 34 wide; a vertical one gets a
    // strip at the right, left 150 - 16 = 134 and 62 high.
    if (w->IsHorizontal()) {
      udRemnantOffset->SetOrientation(udHorizontal);
      udRemnantOffset->SetBounds(b.left, b.bottom - 16, b.right - b.left, 16);
    } else {
      udRemnantOffset->SetOrientation(udVertical);
      udRemnantOffset->SetBounds(b.right - 16, b.top, 16, b.bottom - b.top);
    }
  }
  // In the VCL a plain SetChecked that changes a box fires OnClick, and CheckClick would then
  // write into the window in the middle of the load.
  SetCheckedQuietly(ckBorderIcons, w->ShowBorderIcons);
  SetCheckedQuietly(ckRainbowVisible, w->EdgesShown());
  SetCheckedQuietly(ckAutoScroll, w->AutoScroll());
  SetCheckedQuietly(ckShowDateInCaption, w->ShowDateInCaption);
  SetCheckedQuietly(ckShowTimeInCaption, w->ShowTimeInCaption);
  SetCheckedQuietly(ckUserNameInCaption, w->UserNameInCaption);
  SetCheckedQuietly(ckShowTaskMenu, w->GetShowTaskMenu());
  SetCheckedQuietly(ckAutoHideForm, w->AutoHide());
  SetCheckedQuietly(ckHideOnEscape, w->HideOnEscape);
  SetCheckedQuietly(ckHideOnLaunch, w->HideOnLaunch);
  SetCheckedQuietly(ckAutoArrange, w->AutoArrange);
  SetCheckedQuietly(ckJustify, w->Justify);
  SetCheckedQuietly(ckAutoSnap, w->AutoSnapToEdge);
  SetCheckedQuietly(ckAutoOpen, w->GetAutoOpen());
  // The primary window shows as having a clock whether or not one is found, and UpdateControls
  // greys the box so that it cannot be cleared.
  SetCheckedQuietly(ckCreateClock, WindowHasClock(w) || w->IsPrimary());
  SetCheckedQuietly(ckBitmapDisplay, w->ShowPicture());
  SetCheckedQuietly(ckBitmapTile, w->Tile());
  SetCheckedQuietly(ckBitmapStretch, w->Stretch());
  {
    // Loading the field is no edit of the caption.
    TNotifyEvent change = edCaption->OnChange;
    edCaption->OnChange = nullptr;
    edCaption->SetText(w->BaseCaption);
    edCaption->OnChange = change;
  }
  edRemnantHint->SetText(w->Remnant ? w->Remnant->Hint : std::string());
  {
    TNotifyEvent change = cmBorderStyle->OnChange;
    // Without this, cmBorderStyleChange could write the style back and run UpdateControls while
    // the fields below are not loaded yet.
    cmBorderStyle->OnChange = nullptr;
    cmBorderStyle->SetItemIndex(static_cast<int>(w->BorderStyle()));
    cmBorderStyle->OnChange = change;
  }
  edHotKey->SetHotKey(w->HotKey);
  SelectRemnantPosition(w->RemnantPosition());
  // An unnamed window is offered a name from the number of windows: "Window3" with three in the
  // list, "Window0" without a list. It is only text in the field until the user leaves the field
  // and edWindowNameExit applies it.
  edWindowName->SetText(!w->Name().empty() ? w->Name()
                                           : "Window" + IntToStr(LaunchWindows ? LaunchWindows->Count() : 0));
  // Must follow the loading, because it reads several boxes and the remnant group, and must come
  // before the focus is set, because the choice below depends on what it has enabled.
  UpdateControls();
  if (!Restore) {
    // The name field is closed once the window is saved in the registry, and the border style is
    // closed while the task menu shows, hence the two fallbacks.
    if (edWindowName->Enabled()) SetFocusSafe(edWindowName);
    else if (cmBorderStyle->Enabled()) SetFocusSafe(cmBorderStyle);
    else SetFocusSafe(ckRainbowVisible);
  }
  UpdateColourShapes();
}

// Restore false hands over the two values that the handlers do not apply. Restore true writes the
// snapshot into the window; the caller UpLoadData then refreshes the controls.
void TUD_LaunchWindow::DownLoadData(bool Restore) {
  TLaunchWindow* w = Window();
  if (!w) return;
  if (!Restore) {
    w->SetHotKey(edHotKey->HotKey());
    if (w->Remnant) w->Remnant->Hint = edRemnantHint->Text();
    return;
  }
  const TSnapshot& s = Snapshot;
  w->SetEdgesShown(s.RainbowVisible);
  w->SetShowBorderIcons(s.ShowBorderIcons);
  w->SetBorderStyle(s.BorderStyle);
  w->SetAutoScroll(s.AutoScroll);
  w->SetShowTaskMenu(s.ShowTaskMenu);
  w->HideOnEscape = s.HideOnEscape;
  w->HideOnLaunch = s.HideOnLaunch;
  // The primary window keeps its clock even if the snapshot found none.
  SetWindowCreateClock(w, s.HasClock || w->IsPrimary());
  w->AutoOpen = s.AutoOpen;
  w->AutoSnapToEdge = s.AutoSnapToEdge;
  w->SetAutoHide(s.AutoHide);
  w->AutoArrange = s.AutoArrange;
  w->Justify = s.Justify;
  w->SetColor(s.Color);
  w->SetPictureFile(s.BitmapName);
  w->SetStretch(s.BitmapStretch);
  w->SetTile(s.BitmapTile);
  w->SetShowPicture(s.BitmapDisplay);
  if (w->Remnant) w->Remnant->SetColor(s.RemnantColor);
  w->SetRemnantPosition(static_cast<TRemnantPosition>(s.RemnantPosition));
  w->SetRemnantOffset(s.RemnantOffset);
  // The caption flags and the base text are set as plain fields here, so that the one
  // UpdateCaption below rebuilds the title from all of them together.
  w->ShowDateInCaption = s.ShowDateInCaption;
  w->ShowTimeInCaption = s.ShowTimeInCaption;
  w->UserNameInCaption = s.UserNameInCaption;
  w->BaseCaption = s.BaseCaption;
  // A saved window keeps its name, and a window that had none gets none: only
  // a rename made on the page is taken back.
  if (!s.Name.empty() && s.Name != w->Name() && !w->SavedToRegistry) w->RenameWindow(s.Name);
  w->UpdateCaption();
  if (SavedFont) w->SetFont(SavedFont);
  // AutoArrange has its restored value by now, so a window that did not arrange itself before the
  // edits is not rearranged. Without a font change the arranging is skipped.
  if (FontChanged && w->AutoArrange) {
    w->Invalidate();
    w->ArrangeControls(true);
  }
  // SavedFont is in the window again, so a further restore need not rearrange unless the font is
  // changed once more.
  FontChanged = false;
}

// Sets the enabling and visibility of the dependent controls from the current state and not from
// what has just changed, so it may be called at any time and repeatedly.
void TUD_LaunchWindow::UpdateControls() {
  TLaunchWindow* w = Window();
  if (!w) return;
  bool hasBorder = w->BorderStyle() != bsNone;
  bool primary = w->IsPrimary();
  // While the task menu shows, the border style, the title bar buttons and the scroll bars are
  // locked.
  bool taskMenu = w->GetShowTaskMenu();
  btSaveSettingsNow->SetEnabled(IsLocalRegistry());
  btLoadBitmap->SetEnabled(ckBitmapDisplay->Checked());
  ckBitmapTile->SetVisible(ckBitmapDisplay->Checked());
  ckBitmapStretch->SetVisible(ckBitmapDisplay->Checked());
  cmBorderStyle->SetEnabled(!taskMenu);
  lbBorderStyle->SetEnabled(!taskMenu);
  // A window without a border has no title bar, so everything that only shows there is closed.
  edCaption->SetEnabled(hasBorder);
  lbCaption->SetEnabled(hasBorder);
  ckRainbowVisible->SetEnabled(hasBorder);
  ckUserNameInCaption->SetEnabled(hasBorder);
  // The same flag keeps DownLoadData from renaming the window back: a name stored in the registry
  // is final for this page.
  edWindowName->SetEnabled(!w->SavedToRegistry);
  lbWindowName->SetEnabled(!w->SavedToRegistry);
  // Asks the window itself and not ckCreateClock. Date and time need both a border and a clock, so
  // a bordered window without a clock has both boxes grey.
  bool clock = WindowHasClock(w);
  ckShowDateInCaption->SetEnabled(hasBorder && clock);
  ckShowTimeInCaption->SetEnabled(hasBorder && clock);
  ckAutoScroll->SetEnabled(hasBorder && ckBorderIcons->Checked() && !taskMenu);
  ckBorderIcons->SetEnabled(hasBorder && !taskMenu);
  ckCreateClock->SetEnabled(!primary);
  ckAutoOpen->SetEnabled(!primary);
  // The bar may not go while one of its items is held down.
  ckShowTaskMenu->SetEnabled(primary && !(taskMenu && MenuBarItemHighlighted(w)));
  int pos = SelectedRemnantPosition();
  bool remnant = pos != rpOff;
  btRemnantColor->SetEnabled(remnant);
  edRemnantHint->SetEnabled(remnant);
  lbRemnantHint->SetEnabled(remnant);
  // An offset is only adjusted for a remnant fixed to one end; for "Automatic" and "Off" the
  // arrows disappear.
  udRemnantOffset->SetVisible(pos == rpTopLeft || pos == rpBottomRight);
  if (ckShowTaskMenu->Checked()) {
    // The task menu requires auto-arranging. If the box was clear, this fires CheckClick, which
    // sets AutoArrange in the window and enters UpdateControls again; there the box is already
    // checked, so the nesting ends after one round.
    ckAutoArrange->SetChecked(true);
    ckAutoArrange->SetEnabled(false);
  } else {
    ckAutoArrange->SetEnabled(true);
  }
}

// Reads the colours from the window, so it is right after a choice, a cancelled dialog and a
// restore alike. Red again means that there is no remnant.
void TUD_LaunchWindow::UpdateColourShapes() {
  TLaunchWindow* w = Window();
  if (!w) return;
  shFontColor->Brush()->SetColor(w->Font()->Color());
  shFormColor->Brush()->SetColor(w->Color());
  shRemnantColor->Brush()->SetColor(w->Remnant ? w->Remnant->Color() : clRed);
}

// Applies one box to the window at once. Boxes whose effect must show go through a setter; those
// that only steer later behaviour, such as HideOnEscape, are plain fields.
void TUD_LaunchWindow::CheckClick(TObject* Sender) {
  TLaunchWindow* w = Window();
  auto* box = dynamic_cast<TCheckBox*>(Sender);
  if (!w || !box) return;
  bool v = box->Checked();
  if (box == ckBorderIcons) w->SetShowBorderIcons(v);
  else if (box == ckAutoScroll) w->SetAutoScroll(v);
  else if (box == ckRainbowVisible) w->SetEdgesShown(v);
  else if (box == ckBitmapDisplay) w->SetShowPicture(v);
  else if (box == ckBitmapTile) w->SetTile(v);
  else if (box == ckBitmapStretch) w->SetStretch(v);
  else if (box == ckUserNameInCaption) w->SetUserNameInCaption(v);
  else if (box == ckShowDateInCaption) w->SetShowDateInCaption(v);
  else if (box == ckShowTimeInCaption) w->SetShowTimeInCaption(v);
  else if (box == ckAutoOpen) w->AutoOpen = v;
  else if (box == ckShowTaskMenu) w->SetShowTaskMenu(v);
  else if (box == ckHideOnEscape) w->HideOnEscape = v;
  else if (box == ckHideOnLaunch) w->HideOnLaunch = v;
  else if (box == ckAutoHideForm) w->SetAutoHide(v);
  else if (box == ckAutoSnap) w->AutoSnapToEdge = v;
  else if (box == ckAutoArrange) w->AutoArrange = v;
  else if (box == ckJustify) {
    // Justify changes the layout of rows already placed, so the controls are arranged right away,
    // whereas switching AutoArrange only sets the flag.
    w->Justify = v;
    w->ArrangeControls(true);
  } else if (box == ckCreateClock) {
    if (!v) {
      // The page that shows the clock goes before the clock does.
      RemoveClockTab();
      SetWindowCreateClock(w, false);
      // Date and time cannot be shown without a clock. Clearing a checked box fires CheckClick for
      // it in turn, which also clears the flag in the window.
      ckShowDateInCaption->SetChecked(false);
      ckShowTimeInCaption->SetChecked(false);
    } else {
      SetWindowCreateClock(w, true);
    }
  }
  // Also needed for the boxes that others depend on, for example ckBitmapDisplay, which shows or
  // hides Tile and Stretch.
  UpdateControls();
}

// Looks the sheet up by its component name in the dialog that owns this page and does nothing if
// it is not there. A second call still finds the sheet but no page control, and returns. The child
// controls are walked from the last to the first because deleting a form takes it out of the list.
void TUD_LaunchWindow::RemoveClockTab() {
  TComponent* dialog = Owner();
  if (!dialog) return;
  auto* sheet = dynamic_cast<TTabSheet*>(dialog->FindComponent("tbClock"));
  if (!sheet) return;
  TPageControl* pages = sheet->PageControl();
  if (!pages) return;
  // The forms on the sheet (the clock page) go; the sheet itself only leaves
  // its page control, since the dialog still knows it and frees it at its end.
  for (int i = sheet->ControlCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TForm*>(sheet->Controls(i))) delete f;
  sheet->SetPageControl(nullptr);
  sheet->Hide();
  // Brings this page to the front, since the sheet that has just left may have changed which one
  // is active.
  if (auto* mine = dynamic_cast<TTabSheet*>(dialog->FindComponent("tbLaunchWindow"))) pages->SetActivePage(mine);
}

void TUD_LaunchWindow::cmBorderStyleChange(TObject*) {
  TLaunchWindow* w = Window();
  // The index is -1 while nothing is selected, which is no border style.
  if (!w || cmBorderStyle->ItemIndex() < 0) return;
  w->SetBorderStyle(static_cast<TFormBorderStyle>(cmBorderStyle->ItemIndex()));
  // Choosing "None" must close the caption controls at once, and any other style opens them again.
  UpdateControls();
}

void TUD_LaunchWindow::RemnantPosClick(TObject*) {
  TLaunchWindow* w = Window();
  if (!w) return;
  int pos = SelectedRemnantPosition();
  // With no button selected the index is -1, and the window keeps the position it has.
  if (pos >= 0) w->SetRemnantPosition(static_cast<TRemnantPosition>(pos));
  UpdateControls();
}

void TUD_LaunchWindow::edCaptionChange(TObject*) {
  TLaunchWindow* w = Window();
  if (!w) return;
  // Runs at each keystroke, so the window's title follows the typing; the snapshot holds the
  // caption to go back to.
  w->BaseCaption = edCaption->Text();
  w->UpdateCaption();
}

void TUD_LaunchWindow::edWindowNameExit(TObject*) {
  TLaunchWindow* w = Window();
  if (!w) return;
  try {
    w->RenameWindow(edWindowName->Text());
  } catch (...) {
    // The box has told why; the field shows the name the window kept.
    if (!w->Name().empty()) edWindowName->SetText(w->Name());
    // The exception goes on to the caller after the field has been put right. A window that has no
    // name yet leaves the typed text standing.
    throw;
  }
}

void TUD_LaunchWindow::udRemnantOffsetClick(TObject*, TUDBtnType Button) {
  TLaunchWindow* w = Window();
  if (!w) return;
  // Each click moves the remnant by 32, and up to three sign changes set the direction. For
  // btNext, a horizontal window gets +32 at top/left and -32 at bottom/right; a vertical one gets
  // -32 at top/left and, with two changes, +32 at bottom/right. btPrev gives the opposite in each
  // case.
  int step = 32;
  if (Button == btPrev) step = -step;
  if (w->RemnantPosition() == rpBottomRight) step = -step;
  if (!w->IsHorizontal()) step = -step;
  w->SetRemnantOffset(w->RemnantOffset() + step);
}

void TUD_LaunchWindow::ButtonClick(TObject* Sender) {
  TLaunchWindow* w = Window();
  if (!w) return;
  try {
    if (Sender == btSaveSettingsNow) {
      // The hot key and the remnant hint are still only in their fields and must reach the window
      // before it is saved.
      DownLoadData(false);
      SaveWindow(w, true);
      // Saving can change whether the window counts as stored in the registry, which decides
      // whether the name may still be edited.
      UpdateControls();
      // Comes after the save, so that the exported hive includes the settings just written.
      if (NetworkServerMode) ExportRegistryHive();
    } else if (Sender == btFormColor) {
      // A cancelled dialog leaves by EAbort before SetColor is reached, so the old colour stays.
      w->SetColor(ChooseColourOpt(w->Color()));
    } else if (Sender == btRemnantColor) {
      if (w->Remnant) w->Remnant->SetColor(ChooseColourOpt(w->Remnant->Color()));
    } else if (Sender == btLoadBitmap) {
      LoadBitmapClick();
    } else if (Sender == btFont) {
      // The dialog works on a local copy. On cancel the window's font and FontChanged are both
      // untouched; SetFont is reached only when a font was chosen.
      TFont font;
      font.Assign(w->Font());
      ChooseFontDlg(&font);
      w->SetFont(&font);
      if (w->AutoArrange) {
        w->Invalidate();
        w->ArrangeControls(true);
      }
      // Tells a later restore that the layout was made for another font and must be arranged
      // again.
      FontChanged = true;
    } else if (Sender == btOK) {
      ClickDialogDone(this);
      // Leaves at once, so that the page is not touched any more after the dialog has been told to
      // finish.
      return;
    }
  } catch (EAbort&) {
    // A cancelled colour or font dialog: nothing changes.
  }
  UpdateColourShapes();
}

void TUD_LaunchWindow::LoadBitmapClick() {
  TLaunchWindow* w = Window();
  if (!w) return;
  std::string name = w->GetPictureFile();
  OpenDialog->FileName = name;
  // A name without a folder, such as "back.bmp", or no name at all makes the dialog start in the
  // program's folder. A name with a full path already says where to start.
  if (ExtractFilePath(name).empty()) {
    std::string dir;
    ProgramDir(dir);
    OpenDialog->InitialDir = dir;
  }
  // Cancelling leaves the picture as it was. The choice shows at once, and the snapshot's
  // BitmapName can bring the old one back.
  if (OpenDialog->Execute()) w->SetPictureFile(OpenDialog->FileName);
}

// Selects a button for display only. In the VCL, setting ItemIndex fires OnClick, and
// RemnantPosClick would write into the window during a load, so the handler is taken off
// meanwhile.
void TUD_LaunchWindow::SelectRemnantPosition(int Position) {
  TNotifyEvent click = rgRemnantPos->OnClick;
  rgRemnantPos->OnClick = nullptr;
  rgRemnantPos->SetItemIndex(Position);
  rgRemnantPos->OnClick = click;
}

// Gives -1 when no button is selected, so callers must check before casting it to a position.
int TUD_LaunchWindow::SelectedRemnantPosition() const { return rgRemnantPos->ItemIndex(); }
