/*
 * Edits one launch button through controls and fields that hold the page's own values; the button
 * itself changes when DownLoadData runs without Restore. The command takes one of two forms:
 * editable text, or an item ID list in VirtualIDList, whose location is shown read-only.
 * UpLoadData fills the page, and the handlers then lead to two central methods: CheckEnablings
 * works out which controls apply, and CheckIconInfo fits the icon index to the chosen file and
 * repaints the preview. The second relies on the marks IconInfoDirty and CommandModified to know
 * when the file must be counted again. The page frees its ID list unless DownLoadData passes it to
 * the button.
 */
#include "UD_LaunchButton.h"

#include <algorithm>

#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinIcons.h"
#include "WinUser.h"

// Indexed by the state that UpdateSpecialButton computes and keeps in the button's Tag: 0 nothing
// to offer, 1 no command, 2 virtual command, 3 existing link file. The texts for state 0 are not
// seen, as the button is hidden then.
const char* const SpecialButtonCaptions[4] = {"", "My Computer", "Revert", "Resolve"};
const char* const SpecialButtonHints[4] = {
    "Error !!!", "Click to create a \"My Computer\" button.",
    "Click to delete virtual command and replace with an editable command.", "Click to resolve this link."};
// Same order as the items of rdgWindowSize, whose ItemIndex selects the entry.
const int WindowSizeShowCommands[3] = {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED};

namespace {

// FilterIndex counts these pairs from 1: the command browser asks for 2, the application files,
// and the icon browser for 4, the icon files. Reordering the pairs means changing those numbers
// too.
const char* const OpenFilter =
    "All Files|*.*|Application Files|*.EXE;*.COM;*.BAT|ScreenSavers|*.SCR|Icon Files|*.ICO;*.DLL;*.EXE;*.CPL;*.CUR;*.ANI";

// A missing path yields INVALID_FILE_ATTRIBUTES, which has all bits set, so the directory bit
// alone would take it for a directory. An empty path counts as missing without a query.
bool DirectoryThere(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// False for a missing path just as DirectoryThere is, so one being false does not make the other
// true.
bool FileThere(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A read-only line in the page's colour, without the sunken frame of a field.
class TFlatEdit : public TEdit {
public:
  using TEdit::TEdit;
  void Paint() override {
    Canvas()->Brush()->SetColor(FColor);
    TRect r = ClientRect();
    Canvas()->FillRect(r);
  }
};

// The form is both owner and parent. Like the other helpers below, this one attaches no handler;
// the constructor does that once all the controls exist.
TCheckBox* NewCheck(TAutoForm* Form, const char* Name, const char* Caption, const char* Hint, int X, int Y, int W) {
  auto* c = new TCheckBox(Form);
  c->SetName(Name);
  c->SetParent(Form);
  c->SetCaption(Caption);
  c->Hint = Hint;
  c->SetBounds(X, Y, W, 17);
  c->SetTabStop(true);
  return c;
}

TLabel* NewLabel(TAutoForm* Form, const char* Name, const char* Caption, int X, int Y) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Form);
  l->SetCaption(Caption);
  l->SetLeft(X);
  l->SetTop(Y);
  return l;
}

TEdit* NewEdit(TAutoForm* Form, const char* Name, const char* Hint, int X, int Y, int W) {
  auto* e = new TEdit(Form);
  e->SetName(Name);
  e->SetParent(Form);
  e->Hint = Hint;
  e->SetBounds(X, Y, W, 21);
  e->SetTabStop(true);
  return e;
}

TButton* NewButton(TAutoForm* Form, const char* Name, const char* Caption, const char* Hint, int X, int Y, int W,
                   int H = 23) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Form);
  b->SetCaption(Caption);
  b->Hint = Hint;
  b->SetBounds(X, Y, W, H);
  b->SetTabStop(true);
  return b;
}

TComboBox* NewCombo(TAutoForm* Form, const char* Name, const char* Hint, int X, int Y, int W) {
  auto* c = new TComboBox(Form);
  c->SetName(Name);
  c->SetParent(Form);
  c->Hint = Hint;
  c->SetBounds(X, Y, W, 21);
  c->SetTabStop(true);
  return c;
}

// The order of Items matters: the page uses the resulting ItemIndex as a caption position or as an
// index into WindowSizeShowCommands.
TRadioGroup* NewRadioGroup(TAutoForm* Form, const char* Name, const char* Caption, const char* Hint, int Columns,
                           std::initializer_list<const char*> Items, int X, int Y, int W, int H) {
  auto* g = new TRadioGroup(Form);
  g->SetName(Name);
  g->SetParent(Form);
  g->SetCaption(Caption);
  g->Hint = Hint;
  g->SetColumns(Columns);
  for (const char* s : Items) g->Items()->Add(s);
  g->SetBounds(X, Y, W, H);
  return g;
}


}  // namespace

// ---- TIconPanel

TIconPanel::TIconPanel(TComponent* AOwner, int ALeft, int ATop) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  SetBounds(ALeft, ATop, 32, 32);
  if (auto* parent = dynamic_cast<TWinControl*>(AOwner)) SetParent(parent);
}

// Keeps no icon of its own but asks the owning page at each paint, so an Invalidate is enough to
// show a changed choice. With an owner of another type, just the plain panel appears.
void TIconPanel::PaintWindow(HDC DC) {
  TPanel::PaintWindow(DC);
  auto* page = dynamic_cast<TUD_LaunchButton*>(Owner());
  if (!page) return;
  HICON icon = 0;
  // A virtual command has no file to extract from, so its default icon comes from the ID list.
  // Other cases go by file name and index, the index being 0xFFFF for a default icon.
  if (page->UsesDefaultIcon() && page->VirtualIDList) icon = GetPIDLIcon(page->VirtualIDList);
  else icon = ExtractFileIcon(page->IconFileName(), page->IconIndex());
  if (!icon) return;
  DrawIcon(DC, 0, 0, icon);
  // The icon was obtained for this one paint, so it is released here; otherwise each repaint would
  // leak a handle.
  FreeIcon(icon);
}

// ---- TUD_LaunchButton

TUD_LaunchButton::TUD_LaunchButton(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetName("UD_LaunchButton");
  SetCaption("Launch button properties");
  SetBorderStyle(bsDialog);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  HelpContext = -1;
  SetShowHint(true);

  IconUpDown = new TUpDown(this);
  IconUpDown->SetName("IconUpDown");
  IconUpDown->SetParent(this);
  IconUpDown->SetBounds(8, 6, 16, 32);
  IconUpDown->Hint = "Choose the icon from those available";
  IconUpDown->SetMin(0);
  // The range stays at zero until CheckIconInfo has counted the icons in a file.
  IconUpDown->SetMax(0);
  IconUpDown->Wrap = true;
  IconNumber = NewLabel(this, "IconNumber", "", 8, 42);
  ckIconUseDefault = NewCheck(this, "ckIconUseDefault", "Default Icon", "If checked, Windows will choose the icon.", 70,
                              4, 92);
  ckIconUseSpecial = NewCheck(this, "ckIconUseSpecial", "Special Icon",
                              "If checked, you may choose an icon from an alternative file (.dll, .ico or .exe)", 70,
                              22, 92);
  btVerify = NewButton(this, "btVerify", "Verify Icon",
                       "If using a default icon, you may click this button after editing the command.", 166, 4, 76);
  btVerify->SetTabStop(false);
  cmIconSpecialFile = NewCombo(this, "cmIconSpecialFile",
                               "Choose an icon file (*.dll, ico, exe, cpl, cur, ani). Double-click to browse.", 70, 42,
                               172);
  cmIconSpecialFile->DropDownCount = 10;
  // These paths lack the Windows directory, which UpLoadData puts in front on the first load.
  for (const char* s : {"\\System\\Shell32.DLL", "\\System\\PIFmgr.DLL", "\\Moricons.DLL", "\\Progman.EXE"})
    cmIconSpecialFile->Items()->Add(s);

  lbCaption = NewLabel(this, "lbCaption", "Caption", 252, 8);
  edCaption = NewEdit(this, "edCaption", "Enter an appropiate caption for the launch button.", 296, 4, 196);
  lbHint = NewLabel(this, "lbHint", "Hint", 252, 32);
  edHint = NewEdit(this, "edHint", "Enter an appropriate hint for the launch button.", 296, 28, 196);
  rdgCaptionPos = NewRadioGroup(this, "rdgCaptionPos", " Caption Position ",
                                "Choose the position of the caption relative to the icon", 2,
                                {"Hint", "Right", "Bottom"}, 296, 50, 196, 44);

  lnCommand = NewLabel(this, "lnCommand", "Command", 8, 104);
  edCommand = NewEdit(this, "edCommand", "", 70, 100, 340);
  btSpecial = NewButton(this, "btSpecial", "", "", 414, 99, 78);
  edOpenWith = new TFlatEdit(this);
  edOpenWith->SetName("edOpenWith");
  edOpenWith->SetParent(this);
  edOpenWith->Hint = "This is the application that will be launched by Windows.";
  edOpenWith->SetBounds(70, 124, 340, 17);
  edOpenWith->SetReadOnly(true);
  edOpenWith->SetParentColor(true);
  edOpenWith->SetCursor(crArrow);
  edOpenWith->SetTabStop(false);
  ckOpenWithExplorer = NewCheck(this, "ckOpenWithExplorer", "Explorer",
                                "If clear, folders and drives will open using drop-down file menus.", 414, 124, 78);

  lbOperation = NewLabel(this, "lbOperation", "Operation", 8, 150);
  cmOperation = NewCombo(this, "cmOperation", "Choose the operation to perform with the command.", 70, 146, 110);
  cmOperation->DropDownCount = 10;
  for (const char* s : {"Open", "Explore", "Find", "Print", "PrintTo", "Delete", "OpenAs", "OpenChannel",
                        "Properties", "AutoRun", "Play", ".OpenFiles"})
    cmOperation->Items()->Add(s);
  cmOperation->SetText("Open");
  lbParameters = NewLabel(this, "lbParameters", "Parameters", 190, 150);
  edParameters = NewEdit(this, "edParameters", "Enter the parameters which must follow the command.", 256, 146, 236);
  lbDirectory = NewLabel(this, "lbDirectory", "Working Directory", 8, 176);
  edDirectory = NewEdit(this, "edDirectory", "", 112, 172, 380);

  ckDropShortNames = NewCheck(this, "ckDropShortNames", "Drop short filenames",
                              "If checked, an application is guaranteed to receive a short filename.", 8, 196, 136);
  ckDropLongNames = NewCheck(this, "ckDropLongNames", "Drop long filenames",
                             "If checked, an application is guaranteed to receive a long filename.", 8, 212, 136);
  ckDerefLinks = NewCheck(this, "ckDerefLinks", "Deref links",
                          "If checked, .LNK (shortcut) files will be derefenced when dropped.", 8, 228, 136);
  ckPlaceDropFilesLast = NewCheck(this, "ckPlaceDropFilesLast", "Place dropped files last",
                                  "If checked, the names of dropped files will be placed after these params.", 146, 196,
                                  148);
  ckSpecialOperation = NewCheck(this, "ckSpecialOperation", "Special operation",
                                "Use 'Open' for mouse click, or replace Command with dropped parameters.", 146, 212,
                                148);
  lbHotKey = NewLabel(this, "lbHotKey", "Hot key", 146, 232);
  edHotKey = new THotKey(this);
  edHotKey->SetName("edHotKey");
  edHotKey->SetParent(this);
  edHotKey->SetBounds(194, 229, 100, 20);
  edHotKey->Hint = "Choose a hot key to reactivate a launched application.";
  edHotKey->SetTabStop(true);

  rdgWindowSize = NewRadioGroup(this, "rdgWindowSize", "Window Size",
                                "Choose the initial size of the window. (Max is full-screen, Min is iconised)", 3,
                                {"Normal", "Max", "Min"}, 298, 192, 194, 34);
  ckLaunchOnHotKey = NewCheck(this, "ckLaunchOnHotKey", "Launch",
                              "If checked, the hot key may be used to launch the button (or application).", 298, 231,
                              64);
  ckTransparent = NewCheck(this, "ckTransparent", "Transparent", "If checked, the button appears to be transparent.",
                           70, 74, 90);
  btColor = NewButton(this, "btColor", "Colour ...", "Click to change the colour of the launch button.", 166, 70,
                      60);
  shColor = new TShape(this);
  shColor->SetName("shColor");
  shColor->SetParent(this);
  shColor->SetShape(stEllipse);
  shColor->SetBounds(230, 74, 16, 16);
  btOK = NewButton(this, "btOK", "&OK", "", 366, 229, 62, 21);
  btOK->SetDefault(true);
  btCancel = NewButton(this, "btCancel", "&Cancel", "", 430, 229, 62, 21);
  btCancel->Cancel = true;
  btCancel->ModalResult = mrCancel;
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->Filter = OpenFilter;
  // With ofNoDereferenceLinks the dialog returns a chosen .LNK file itself and not its target, so
  // the page can then offer to resolve it.
  OpenDialog->Options = ofHideReadOnly | ofNoDereferenceLinks;
  SetActiveControl(edCommand);

  // Handlers are attached after all the controls are made, since several of them, CheckEnablings
  // above all, touch controls from all over the page.
  IconUpDown->OnClick = [this](TObject* Sender, TUDBtnType B) { IconUpDownClick(Sender, B); };
  ckIconUseSpecial->OnClick = [this](TObject* Sender) { ckIconUseSpecialClick(Sender); };
  ckIconUseDefault->OnClick = [this](TObject* Sender) { ckIconUseDefaultClick(Sender); };
  btVerify->OnClick = [this](TObject*) { CheckIconInfo(); };
  cmIconSpecialFile->OnChange = [this](TObject* Sender) { Change_cmSpecialIcon(Sender); };
  cmIconSpecialFile->OnDblClick = [this](TObject* Sender) { cmIconSpecialFileDblClick(Sender); };
  cmIconSpecialFile->OnEnter = [this](TObject* Sender) { Enter_Edit(Sender); };
  cmIconSpecialFile->OnExit = [this](TObject* Sender) { Exit_cmSpecialIcon(Sender); };
  edCaption->OnChange = [this](TObject* Sender) { edCaptionChange(Sender); };
  edCaption->OnExit = [this](TObject*) {
    ActiveEdit = nullptr;
    CheckEnablings();
  };
  rdgCaptionPos->OnClick = [this](TObject*) { CheckEnablings(); };
  // Typing just leaves a mark. The icon file is read again at the next CheckIconInfo, usually on
  // leaving the field, and not at each keystroke.
  edCommand->OnChange = [this](TObject*) { CommandModified = true; };
  edCommand->OnDblClick = [this](TObject* Sender) { edCommandDblClick(Sender); };
  edCommand->OnEnter = [this](TObject* Sender) { Enter_Edit(Sender); };
  edCommand->OnExit = [this](TObject* Sender) { Exit_edCommand(Sender); };
  btSpecial->OnClick = [this](TObject* Sender) { btSpecialClick(Sender); };
  ckOpenWithExplorer->OnClick = [this](TObject*) { CheckEnablings(); };
  cmOperation->OnChange = [this](TObject*) { CheckEnablings(); };
  ckDropShortNames->OnClick = [this](TObject* Sender) { ckFilenamesClick(Sender); };
  ckDropLongNames->OnClick = [this](TObject* Sender) { ckFilenamesClick(Sender); };
  ckSpecialOperation->OnClick = [this](TObject*) { CheckEnablings(); };
  edDirectory->OnDblClick = [this](TObject* Sender) { edDirectoryDblClick(Sender); };
  edDirectory->OnEnter = [this](TObject* Sender) { Enter_Edit(Sender); };
  edDirectory->OnExit = [this](TObject* Sender) { Exit_edDirectory(Sender); };
  btColor->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  btOK->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  DoCreate();
}

// The contents go first, because the icon panel paints from VirtualIDList and must not outlive it.
TUD_LaunchButton::~TUD_LaunchButton() {
  DestroyContents();
  FreePIDL(VirtualIDList);
}

// Null when Data is missing or of another type; the methods that need the button return early in
// that case.
TLaunchButton* TUD_LaunchButton::Button() const { return dynamic_cast<TLaunchButton*>(Data); }

// ---- The command

void TUD_LaunchButton::ClearVirtualCommand(const std::string& Text) {
  // Makes the command editable text again. The list must be gone, and VirtualIDList null, before
  // the calls below, as they read it to decide which kind of command the page holds.
  FreePIDL(VirtualIDList);
  edCommand->SetText(Text);
  edCommand->SetReadOnly(false);
  edCommand->SetCursor(crDefault);
  // Drops the blue or red that SetVirtualCommand gave the text.
  edCommand->SetParentFont(true);
  edCommand->Hint = "Enter the command for this launch button (double-click to browse).";
  CheckIconInfo();
  UpdateSpecialButton();
}

// Takes ownership of IDList, which must not be null: the page frees it later or hands it to the
// button. The text shown is just the list's location, in red when that cannot be found.
void TUD_LaunchButton::SetVirtualCommand(PItemIDList IDList) {
  edCommand->SetReadOnly(true);
  edCommand->SetCursor(crArrow);
  bool ok = false;
  std::string text;
  GetPIDLLocation(IDList, ok, text);
  edCommand->SetText(text);
  // Returns to the page's font first, so a colour left by an earlier virtual command does not
  // linger.
  edCommand->SetParentFont(true);
  if (ok) {
    edCommand->Font()->SetColor(clBlue);
    edCommand->Hint = "This is virtual command. It cannot be edited but you may click \"Revert\".";
  } else {
    edCommand->Font()->SetColor(clRed);
    edCommand->Hint = "This virtual command is invalid. Either click \"Revert\" or delete this button.";
  }
  // The list being installed may be the one the page holds already.
  if (VirtualIDList != IDList) FreePIDL(VirtualIDList);
  // Stored before CheckIconInfo and UpdateSpecialButton, which would otherwise still see the old
  // command.
  VirtualIDList = IDList;
  SetActiveControl(nullptr);
  CheckIconInfo();
  UpdateSpecialButton();
}

// Empty for a virtual command, whose visible text is not a command to run. Callers must look at
// VirtualIDList to tell that case from a field left empty.
std::string TUD_LaunchButton::CommandText() const { return VirtualIDList ? std::string() : edCommand->Text(); }

// Picks what the button beside the command offers: resolving for an existing link file, nothing
// for other text, and for empty text either reverting a virtual command or creating a "My
// Computer" one.
void TUD_LaunchButton::UpdateSpecialButton() {
  std::string text = CommandText();
  int state;
  if (!text.empty()) state = IsLinkFile(text) && FileThere(text) ? 3 : 0;
  else state = VirtualIDList ? 2 : 1;
  btSpecial->Tag = state;
  btSpecial->SetCaption(SpecialButtonCaptions[state]);
  btSpecial->Hint = SpecialButtonHints[state];
  btSpecial->SetVisible(state != 0);
  // The command field takes over the room of a hidden button. With the constructor's bounds it is
  // 414 + 78 - 70 = 422 wide without the button and 414 - 70 = 344 with it.
  if (state == 0) edCommand->SetWidth(btSpecial->Left() + btSpecial->Width() - edCommand->Left());
  else edCommand->SetWidth(btSpecial->Left() - edCommand->Left());
}

// Acts on the state left in Tag by the last UpdateSpecialButton, so it does what the caption
// promised.
void TUD_LaunchButton::btSpecialClick(TObject*) {
  if (!Button()) return;
  switch (btSpecial->Tag) {
    case 1: {
      PItemIDList list = nullptr;
      if (!GetSpecialFolderIDList(list, CSIDL_DRIVES) || !list) return;
      std::string name;
      DisplayNameOf(list, name);
      // The page owns the list from here on, so it is not freed in this method.
      SetVirtualCommand(list);
      edCaption->SetText(name);
      CheckEnablings();
      break;
    }
    // Brings back the command stored in the launch button, not text typed on the page before.
    case 2: ClearVirtualCommand(Button()->Command()); break;
    case 3: ResolveLinkIntoPage(); break;
    default: break;
  }
}

// Replaces the page's values with those read from the shortcut named in the command field. The
// launch button is untouched until the page is stored.
void TUD_LaunchButton::ResolveLinkIntoPage() {
  std::string file = edCommand->Text();
  ConfirmRemoteLink(file);
  PItemIDList list = nullptr;
  std::string params, description, workDir, iconFile;
  WORD iconIndex = 0, showCmd = SW_SHOWNORMAL, hotKey = 0;
  // On failure a list that was already fetched is freed and the page keeps its values.
  if (!ReadShortcut(file, list, params, description, workDir, iconFile, iconIndex, showCmd, hotKey)) {
    FreePIDL(list);
    return;
  }
  // The link's own path goes in first as an editable command, and it stays if the shortcut
  // supplies no list.
  ClearVirtualCommand(file);
  // The list is ours: the link object keeps (and frees) its own.
  if (list) SetVirtualCommand(list);
  edParameters->SetText(params);
  edCaption->SetText(description);
  edDirectory->SetText(workDir);
  cmIconSpecialFile->SetText(iconFile);
  SpecialIconIndex = iconIndex;
  edHotKey->SetHotKey(hotKey);
  SelectWindowSize(showCmd);
  // A shortcut without an icon file gets the default icon. The default box is set first because it
  // controls whether the special box is visible, and a hidden special box does not count.
  SetUseDefaultIcon(iconFile.empty());
  SetUseSpecialIcon(!iconFile.empty());
  IconInfoDirty = true;
  CheckEnablings();
  CheckIconInfo();
}

// The values 6 and 7 also select Min, and unknown values select Normal. Storing the page
// afterwards therefore writes one of the three values in WindowSizeShowCommands: a 7 that was
// loaded goes back as SW_SHOWMINIMIZED.
void TUD_LaunchButton::SelectWindowSize(int ShowCmd) {
  int item = ShowCmd == SW_SHOWMAXIMIZED                                       ? 1
             : ShowCmd == SW_SHOWMINIMIZED || ShowCmd == 6 || ShowCmd == 7 ? 2
                                                                              : 0;
  rdgWindowSize->SetItemIndex(item);
}

int TUD_LaunchButton::SelectedShowCommand() const {
  int i = rdgWindowSize->ItemIndex();
  // With no item selected the index is -1, which falls back to Normal.
  return WindowSizeShowCommands[i >= 0 && i < 3 ? i : 0];
}

// ---- Icons

std::string TUD_LaunchButton::IconFileName() const {
  // Default wins over special; with neither, the icon comes from the program shown in edOpenWith.
  // That field must therefore be up to date before the icons are counted.
  if (UsesDefaultIcon()) return edCommand->Text();
  if (UsesSpecialIcon()) return cmIconSpecialFile->Text();
  return edOpenWith->Text();
}

// The normal and the special index are kept apart, so switching between the two sources does not
// lose either choice.
WORD TUD_LaunchButton::IconIndex() const {
  if (UsesDefaultIcon()) return 0xFFFF;
  return UsesSpecialIcon() ? SpecialIconIndex : NormalIconIndex;
}

void TUD_LaunchButton::SetIconIndex(WORD Value) {
  // A default icon has no index to keep. Returning here protects both remembered indexes when
  // CheckIconInfo writes its position back.
  if (UsesDefaultIcon()) return;
  if (UsesSpecialIcon()) SpecialIconIndex = Value;
  else NormalIconIndex = Value;
}

// Opens the file again just when a mark says that the file or command may have changed; otherwise
// the last count serves.
WORD TUD_LaunchButton::GetIconCount() {
  if (UsesDefaultIcon()) return 1;
  if (IconInfoDirty || CommandModified) {
    std::string file = IconFileName();
    // ExtractIcon with index -1 returns the number of icons in the file instead of a handle.
    IconCount = file.empty() ? 0 : static_cast<WORD>(ExtractIcon(0, file.c_str(), static_cast<UINT>(-1)));
  }
  return IconCount;
}

// Fits the current index to the file. With 12 icons and a remembered index of 15, the maximum is
// 11, the index becomes 11 and the label reads "12 / 12". A file without icons gives a maximum of
// 0 and not -1, and a single icon leaves the label empty.
void TUD_LaunchButton::CheckIconInfo() {
  int max = Max(0, static_cast<int>(GetIconCount()) - 1);
  IconUpDown->SetMax(max);
  IconUpDown->SetPosition(Min(max, IconIndex()));
  SetIconIndex(static_cast<WORD>(IconUpDown->Position()));
  IconNumber->SetCaption(max > 0 ? IntToStr(IconUpDown->Position() + 1) + " / " + IntToStr(max + 1) : std::string());
  // Cleared after GetIconCount has used the marks; clearing them earlier would keep a stale count.
  IconInfoDirty = false;
  CommandModified = false;
  // The panel is not created until the first UpLoadData, while this method already runs during
  // that load.
  if (IconPanel) IconPanel->Invalidate();
}

// The special choice is hidden while Windows picks the icon, but its tick is not removed here.
void TUD_LaunchButton::SetUseDefaultIcon(bool Value) {
  ckIconUseSpecial->SetVisible(!Value);
  ckIconUseDefault->SetChecked(Value);
}

void TUD_LaunchButton::SetUseSpecialIcon(bool Value) {
  // Made visible before it is ticked, because UsesSpecialIcon ignores a hidden box.
  if (Value) ckIconUseSpecial->SetVisible(true);
  ckIconUseSpecial->SetChecked(Value);
}

bool TUD_LaunchButton::UsesDefaultIcon() const { return ckIconUseDefault->Checked(); }

// A tick on a hidden box does not count, so an earlier special choice can rest there while the
// default icon is used.
bool TUD_LaunchButton::UsesSpecialIcon() const { return ckIconUseSpecial->Visible() && ckIconUseSpecial->Checked(); }

void TUD_LaunchButton::IconUpDownClick(TObject*, TUDBtnType) { CheckIconInfo(); }

void TUD_LaunchButton::ckIconUseSpecialClick(TObject*) {
  IconInfoDirty = true;
  cmIconSpecialFile->SetVisible(UsesSpecialIcon());
  CheckIconInfo();
}

void TUD_LaunchButton::ckIconUseDefaultClick(TObject*) {
  // While the default icon is on, CheckIconInfo clears the marks without counting any file.
  // Setting them here forces a fresh count when the box is cleared.
  IconInfoDirty = true;
  CommandModified = true;
  CheckEnablings();
  CheckIconInfo();
}

// Picking another list entry updates the icon at once. Edits that leave the item index alone wait,
// marked as dirty, until the field is left.
void TUD_LaunchButton::Change_cmSpecialIcon(TObject*) {
  IconInfoDirty = true;
  if (cmIconSpecialFile->ItemIndex() != IconFileItemIndex) CheckIconInfo();
  IconFileItemIndex = cmIconSpecialFile->ItemIndex();
}

void TUD_LaunchButton::Exit_cmSpecialIcon(TObject*) { CheckIconInfo(); }

void TUD_LaunchButton::cmIconSpecialFileDblClick(TObject*) {
  OpenDialog->FileName = cmIconSpecialFile->Text();
  OpenDialog->FilterIndex = 4;
  OpenDialog->Title = "Locate icon file for button";
  if (OpenDialog->Execute()) {
    cmIconSpecialFile->SetText(OpenDialog->FileName);
    IconInfoDirty = true;
  }
  SetFocusSafe(cmIconSpecialFile);
  CheckIconInfo();
}

// ---- The rules

void TUD_LaunchButton::CheckEnablings() {
  // Works out afresh which controls apply, from the command, the ticks and the caption. It asks
  // the file system about the command, so it runs on leaving a field or on a click and not while
  // the command is typed.
  UpdateSpecialButton();
  std::string text = CommandText();
  // True just for a text command that names a directory, a drive or a link to a folder. Virtual
  // folders count in folderLike instead, so they keep their parameters field.
  CommandIsFolder =
      !VirtualIDList && !text.empty() && (DirectoryThere(text) || IsDriveName(text) || IsFolderLink(text, false));
  bool folderLike = CommandIsFolder || (VirtualIDList && IsFolderPIDL(VirtualIDList));
  bool commandEmpty = !VirtualIDList && text.empty();

  bool useDefault = ckIconUseDefault->Checked();
  ckIconUseSpecial->SetVisible(!useDefault);
  IconUpDown->SetVisible(!useDefault);
  IconNumber->SetVisible(!useDefault);
  cmIconSpecialFile->SetVisible(UsesSpecialIcon());

  rdgCaptionPos->SetEnabled(!edCaption->Text().empty());
  // With the caption position set to Hint no separate hint is asked for, so its field disappears.
  // Otherwise it shows, but is disabled while the application has hints turned off.
  bool hintShown = rdgCaptionPos->ItemIndex() != cpHint;
  bool hints = Application && Application->ShowHint();
  edHint->SetVisible(hintShown);
  lbHint->SetVisible(hintShown);
  edHint->SetEnabled(hints);
  lbHint->SetEnabled(hints);

  ckOpenWithExplorer->SetEnabled(commandEmpty || folderLike || (!VirtualIDList && IsFolderLinkByIDList(text)));

  bool params = commandEmpty || !CommandIsFolder;
  edParameters->SetEnabled(params);
  lbParameters->SetEnabled(params);

  // A folder opened as a drop-down menu has no working directory, so the same field then holds
  // file masks and is relabelled below. For a text folder opened in Explorer it is disabled.
  bool fileTypes = CommandIsFolder && !ckOpenWithExplorer->Checked();
  edDirectory->SetEnabled(params || fileTypes);
  lbDirectory->SetEnabled(params || fileTypes);
  if (fileTypes) {
    lbDirectory->SetCaption("Show files of type");
    edDirectory->Hint = "Enter masks to specify which files to display e.g. *.EXE; *.DLL";
  } else {
    lbDirectory->SetCaption("Working Directory");
    edDirectory->Hint = "Specify the directory where the application will look for documents, etc.";
  }

  // Not offered for Delete or for the recycle bin, where following a dropped shortcut would aim at
  // its target and not at the shortcut itself.
  ckDerefLinks->SetEnabled(!SameText(cmOperation->Text(), "Delete") && !(VirtualIDList && IsRecycleBin(VirtualIDList)));
  bool names = params && !ckSpecialOperation->Checked();
  ckDropShortNames->SetEnabled(names);
  ckDropLongNames->SetEnabled(names);
  ckPlaceDropFilesLast->SetEnabled(names);

  // A plain folder path with Explorer clear turns off the operation and window size, as it opens
  // as a menu; ticking Explorer turns them on again. Link files keep them in either case.
  bool verbs = commandEmpty || IsLinkFile(edCommand->Text()) || !folderLike || ckOpenWithExplorer->Checked();
  cmOperation->SetEnabled(verbs);
  lbOperation->SetEnabled(verbs);
  rdgWindowSize->SetEnabled(verbs);
}

// ---- Other handlers

void TUD_LaunchButton::Exit_edCommand(TObject*) {
  // Finds the program that would open the command, then applies the rules and refreshes the icon.
  // The program must be set before CheckIconInfo, which may take the icon from it.
  ActiveEdit = nullptr;
  std::string exe;
  GetExecutable(CommandText(), exe);
  edOpenWith->SetText(exe);
  CheckEnablings();
  CheckIconInfo();
}

void TUD_LaunchButton::edCommandDblClick(TObject*) {
  // A virtual command is read-only, so there is nothing to browse for.
  if (VirtualIDList) return;
  std::string text = edCommand->Text();
  bool isDir = DirectoryThere(text);
  bool modifier = IsKeyDown(VK_SHIFT) || IsKeyDown(VK_CONTROL);
  // Shift or Ctrl swaps the two dialogs. A directory opens the folder browser and other text the
  // file dialog; with a key held, a directory opens the file dialog and other text the folder
  // browser.
  if (isDir != modifier) {
    std::string folder;
    BrowseForFolder(edCommand->Handle(), "", true, folder);
    if (!folder.empty()) edCommand->SetText(folder);
  } else {
    std::string dir, name;
    if (text.empty()) {
      // The start directory follows the text: the Windows directory when empty, the directory
      // itself, the folder of an existing file, or else the folder of the program found for the
      // command.
      WindowsDir(dir);
    } else if (isDir) {
      dir = text;
    } else if (FileThere(text)) {
      dir = ExtractFileDir(text);
      name = text;
    } else {
      std::string exe;
      GetExecutable(text, exe);
      dir = ExtractFileDir(exe);
      name = text;
    }
    OpenDialog->InitialDir = dir;
    OpenDialog->FileName = name;
    OpenDialog->FilterIndex = 2;
    OpenDialog->Title = "Locate button target";
    if (OpenDialog->Execute()) {
      edCommand->SetText(OpenDialog->FileName);
      CommandModified = true;
    }
  }
  SetFocusSafe(edCommand);
  // Focus goes back to the field, so its exit event will not come now; calling the handler
  // directly updates the program, the rules and the icon.
  Exit_edCommand(edCommand);
}

void TUD_LaunchButton::edDirectoryDblClick(TObject*) {
  std::string folder;
  BrowseForFolder(Handle(), "", true, folder);
  // An empty result means that no folder was chosen, and the field keeps its text.
  if (!folder.empty()) edDirectory->SetText(folder);
}

void TUD_LaunchButton::Exit_edDirectory(TObject*) {
  ActiveEdit = nullptr;
  std::string text = edDirectory->Text();
  // For a folder command the field holds masks such as "*.EXE; *.DLL", which are no directory and
  // must not cause a warning.
  if (!text.empty() && !DirectoryThere(text) && !CommandIsFolder) WarnInvalidDirectory(text);
}

void TUD_LaunchButton::Enter_Edit(TObject* Sender) {
  // Remembered so that Change_cmSpecialIcon can tell a newly picked entry from typing.
  if (Sender == cmIconSpecialFile) IconFileItemIndex = cmIconSpecialFile->ItemIndex();
  if (auto* e = dynamic_cast<TEdit*>(Sender)) ActiveEdit = e;
}

// Ticking one box clears the other, though both may be clear. A click event caused by that
// clearing matches neither condition, so the two cannot keep setting each other off.
void TUD_LaunchButton::ckFilenamesClick(TObject* Sender) {
  if (Sender == ckDropLongNames && ckDropLongNames->Checked()) ckDropShortNames->SetChecked(false);
  else if (Sender == ckDropShortNames && ckDropShortNames->Checked()) ckDropLongNames->SetChecked(false);
}

// Applies this single rule at each keystroke; the full set, with its file queries, waits until the
// caption is left.
void TUD_LaunchButton::edCaptionChange(TObject*) { rdgCaptionPos->SetEnabled(!edCaption->Text().empty()); }

void TUD_LaunchButton::ButtonClick(TObject* Sender) {
  if (Sender == btOK) {
    ClickDialogDone(this);
    return;
  }
  if (Sender == btColor) {
    try {
      // A cancelled dialog leaves by exception before the assignment. The chosen colour stays in
      // the page until DownLoadData stores it.
      ButtonColour = ChooseColourOpt(ButtonColour);
    } catch (EAbort&) {
      // Cancel keeps the colour.
    }
  }
  shColor->Brush()->SetColor(ButtonColour);
}

// ---- The page protocol

void TUD_LaunchButton::UpLoadData(bool Restore) {
  TLaunchButton* b = Button();
  if (!b) return;
  // Loads on the first call and on a restore. Later calls without Restore leave the user's unsaved
  // edits in place.
  if (Restore || !ControlsLoaded) {
    FreePIDL(VirtualIDList);
    ClearVirtualCommand(b->Command());
    // A copy, because the page frees or hands over its list independently of the one the button
    // holds.
    if (b->IDList) SetVirtualCommand(CopyPIDL(b->IDList));
    edCaption->SetText(b->Caption());
    edHint->SetText(b->Hint());
    cmOperation->SetText(b->Operation);
    edParameters->SetText(b->Parameters);
    edDirectory->SetText(b->Directory);
    cmIconSpecialFile->SetText(b->IconSpecialFile);
    // Done once, since a second pass would put the Windows directory in front again:
    // "\Moricons.DLL" becomes "C:\Windows\Moricons.DLL" if that is the directory. The button's own
    // file is inserted after the loop, so it stays as stored.
    if (!Restore) {
      std::string win;
      WindowsDir(win);
      TStringList* items = cmIconSpecialFile->Items();
      for (int i = 0; i < items->Count(); ++i) items->SetString(i, ExcludeTrailingBackslash(win) + items->Strings(i));
      if (!b->IconSpecialFile.empty()) items->Insert(0, b->IconSpecialFile);
      cmIconSpecialFile->SetItemIndex(0);
    }
    // Both the text shown and the stored value are kept: when the stored value is empty, the first
    // load shows the first list entry instead, and DownLoadData must be able to tell that from a
    // choice.
    LoadedIconFileText = cmIconSpecialFile->Text();
    LoadedIconSpecialFile = b->IconSpecialFile;
    ckDropLongNames->SetChecked(b->DropFlags & dfDropLongNames);
    ckDropShortNames->SetChecked(b->DropFlags & dfDropShortNames);
    ckDerefLinks->SetChecked(b->DropFlags & dfDerefLinks);
    ckPlaceDropFilesLast->SetChecked(b->DropFlags & dfPlaceDropFilesLast);
    ckSpecialOperation->SetChecked(b->DropFlags & dfSpecialOperation);
    ckOpenWithExplorer->SetChecked(b->OpenWithExplorer);
    rdgCaptionPos->SetItemIndex(b->CaptionPos());
    edHotKey->SetHotKey(b->HotKey);
    ckLaunchOnHotKey->SetChecked(b->LaunchOnHotKey);
    ckTransparent->SetChecked(b->Transparent());
    ButtonColour = b->Color();
    shColor->Brush()->SetColor(ButtonColour);
    SelectWindowSize(b->WindowSize);
    // Set after the command, because installing the command runs CheckIconInfo, which cuts the
    // current index down to the file it finds at that moment.
    NormalIconIndex = b->IconNormalIndex;
    SpecialIconIndex = b->IconSpecialIndex;
    SetUseDefaultIcon(b->IconUseDefault);
    SetUseSpecialIcon(b->IconUseSpecial);
    std::string exe;
    GetExecutable(CommandText(), exe);
    edOpenWith->SetText(exe);
    // Forces a new count now that the command, the program and the icon file are all in place.
    IconInfoDirty = true;
    CheckEnablings();
    CheckIconInfo();
  }
  if (!IconPanel) {
    // Placed just right of the arrows: 8 + 16 + 3 = 27, so the 32 wide panel ends at 59, short of
    // the check boxes at 70.
    IconPanel = new TIconPanel(this, IconUpDown->Left() + IconUpDown->Width() + 3, IconUpDown->Top());
    IconPanel->SetName("IconPanel");
  }
  ControlsLoaded = true;
}

// Writes the page into the button. On a restore the button has not been changed by the page, so
// dropping the page's list is all there is to do.
void TUD_LaunchButton::DownLoadData(bool Restore) {
  TLaunchButton* b = Button();
  if (Restore || !b) {
    FreePIDL(VirtualIDList);
    return;
  }
  b->HotKey = edHotKey->HotKey();
  b->LaunchOnHotKey = ckLaunchOnHotKey->Checked();
  b->IconNormalIndex = NormalIconIndex;
  b->IconSpecialIndex = SpecialIconIndex;
  // The list's first file shown for an empty value is no choice of the
  // user's: unedited and unused, the stored value stays.
  if (UsesSpecialIcon() || cmIconSpecialFile->Text() != LoadedIconFileText)
    b->IconSpecialFile = cmIconSpecialFile->Text();
  else
    b->IconSpecialFile = LoadedIconSpecialFile;
  b->IconUseSpecial = UsesSpecialIcon();
  b->IconUseDefault = UsesDefaultIcon();
  // The button owns the list from here on; the page must not free it.
  PItemIDList list = VirtualIDList;
  // Cleared before the command is stored, so that CommandText below returns the field's text.
  VirtualIDList = nullptr;
  // Also called with null for a text command; the text is then stored because the button holds no
  // list.
  b->SetIDList(list);
  if (!b->IDList) b->SetCommand(CommandText());
  b->Operation = cmOperation->Text();
  b->Parameters = edParameters->Text();
  b->Directory = edDirectory->Text();
  b->OpenWithExplorer = ckOpenWithExplorer->Checked();
  b->SetTransparent(ckTransparent->Checked());
  b->SetColor(ButtonColour);
  // Built from zero, so bits other than these five do not survive from the old value.
  BYTE flags = 0;
  if (ckDropShortNames->Checked()) flags |= dfDropShortNames;
  if (ckDropLongNames->Checked()) flags |= dfDropLongNames;
  if (ckDerefLinks->Checked()) flags |= dfDerefLinks;
  if (ckPlaceDropFilesLast->Checked()) flags |= dfPlaceDropFilesLast;
  if (ckSpecialOperation->Checked()) flags |= dfSpecialOperation;
  b->DropFlags = flags;
  b->WindowSize = static_cast<WORD>(SelectedShowCommand());
  b->SetCaption(edCaption->Text());
  b->SetHint(edHint->Text());
  int pos = rdgCaptionPos->ItemIndex();
  // No selection, which is -1, or a value past cpBottom becomes cpHint, so the cast yields a known
  // position.
  b->SetCaptionPos(static_cast<TCaptionPos>(pos >= 0 && pos <= cpBottom ? pos : cpHint));
  // Runs after the caption and its position are set, as both can affect the size. It applies to a
  // launch window that arranges its buttons itself and does not justify them.
  if (auto* w = dynamic_cast<TLaunchWindow*>(b->Parent()))
    if (w->AutoArrange && !w->Justify) b->AutoSizeButton();
  b->Invalidate();
}
