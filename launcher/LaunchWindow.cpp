/*
 * Creates, names, lists, opens, deletes and saves the launch windows, and carries the part of each
 * window that deals with its caption, hot key, border and file menus. LaunchWindows ties names to
 * windows: an entry without an object is a known window that is not open, and GetLaunchWindow
 * creates it on demand. OpenLaunchWindows must run first, since it makes the list and the primary
 * window, whose settings the later windows take over. A window loads its settings at the end of
 * its constructor and normally writes them in its destructor, which also clears its list entry and
 * the global pointers to it.
 */
#include "LaunchWindow.h"

#include "LaunchButton.h"

#include <cctype>

#include "AlarmClock.h"
#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "Initialise.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "TaskMainMenu.h"
#include "ShellAPI_Drop.h"
#include "WinDesktop.h"
#include "_Popups.h"

TStringList* LaunchWindows = nullptr;
TLaunchWindow* PrimaryWindow = nullptr;
TLaunchWindow* CurrentWindow = nullptr;
TLaunchButton* CurrentButton = nullptr;

// A window is born with its remnant, which makes it.
static TLaunchWindow* CreateLaunchWindow(const std::string& Name) { return (new TRemnant(Name))->Window; }

// IsPrimary is true in here for the first window because PrimaryWindow is still null; it is
// assigned only once this constructor has returned.
TLaunchWindow::TLaunchWindow(TRemnant* ARemnant, const std::string& Name) : TBitmapForm(Application) {
  Remnant = ARemnant;
  ColourDepth = GetColourDepth();
  if (Options) GranularityRef = &Options->data.LW_Granularity;
  SetName(Name);
  if (IsPrimary()) {
    SetHotKey(0x7B);  // F12
    // The window first takes the whole work area and then a client height of 56, which leaves a
    // strip along its top at full width.
    TRect area;
    GetWorkArea(area);
    SetBoundsRect(area);
    SetClientHeight(56);
  } else {
    SetRemnantPosition(rpAutomatic);
  }
  InitMouseHandlers();
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  OnDragOver = [this](TObject* S, TObject* Src, int X, int Y, TDragState St, bool& A) {
    LaunchWindowDragOver(S, Src, X, Y, St, A);
  };
  OnDragDrop = [this](TObject* S, TObject* Src, int X, int Y) { LaunchWindowDragDrop(S, Src, X, Y); };
  InitKeyHandlers();
  MoveCursor = 3;
  ButtonCursor = 1;
  BaseCaption = "Dravelin Lumorra";
  SetCaption(BaseCaption);
  SetShowBorderIcons(true);
  SetBorderStyle(bsSizeable);
  AutoSnapToEdge = true;
  AutoOpen = true;
  std::string dir, picture;
  ProgramDir(dir);
  AddPath(dir, "BlueWemble.Bmp", picture);
  // The second picture is tried only when the first is missing; with neither there, no picture
  // file is set.
  if (!FileOrFolderExists(picture)) AddPath(dir, "Dravelin.Bmp", picture);
  if (FileOrFolderExists(picture)) SetPictureFile(picture);
  if (IsPrimary() || !PrimaryWindow) {
    SetTile(true);
    SetShowPicture(true);
    SetColor(IsPictureEmpty() ? clSilver : Font()->Color());
  } else {
    // Another window starts with the look of the primary one, so PrimaryWindow must be complete by
    // now.
    Font()->Assign(PrimaryWindow->Font());
    SetPictureFile(PrimaryWindow->GetPictureFile());
    SetTile(PrimaryWindow->Tile());
    SetShowPicture(PrimaryWindow->ShowPicture());
    SetColor(PrimaryWindow->Color());
  }
  // This comes last so that stored settings replace the defaults set above.
  LoadWindow(this);
}

TLaunchWindow::~TLaunchWindow() {
  SetHotButton(this, nullptr);
  // A window writes itself when it goes, unless it is being deleted or its
  // settings failed to load, or a fatal error was reported. Written while it
  // still knows whether it is the primary window.
  if (!Deleting && !FatalErrorFlag) SaveWindow(this, false);
  if (CurrentWindow == this) CurrentWindow = nullptr;
  // Only the object is cleared. The name stays listed, so GetLaunchWindow can open the window
  // again later.
  if (LaunchWindows) {
    int i = LaunchWindows->IndexOfObject(this);
    if (i >= 0) LaunchWindows->SetObject(i, nullptr);
  }
  if (PrimaryWindow == this) {
    PrimaryWindow = nullptr;
  } else if (PrimaryWindow && !PrimaryWindow->IsDestroying() && Application && !Application->Terminated() &&
             !Application->IsDestroying()) {
    // Closing a window brings the primary one forward. Nothing may leave a
    // destructor.
    try {
      ShowLaunchWindow(PrimaryWindow);
    } catch (...) {
    }
  }
  if (Remnant) {
    // The link back is cut first, so that the remnant cannot reach a window that is half
    // destroyed.
    Remnant->Window = nullptr;
    Remnant->Release();
    Remnant = nullptr;
  }
  // The task bar's items reach back into the window while they go.
  delete TaskMenuBar;
  TaskMenuBar = nullptr;
  // The buttons and the clock tell the window when they go: they go while its
  // fields are still there.
  DestroyContents();
}

// Null counts as primary for the sake of the first window's constructor. It also means that once
// the primary window has gone, every remaining window answers true.
bool TLaunchWindow::IsPrimary() const { return PrimaryWindow == this || PrimaryWindow == nullptr; }

bool TLaunchWindow::GetAutoOpen() const { return AutoOpen || IsPrimary(); }

// The new text is put up only if the caption still shows the text composed last time. While
// something else stands there, just ComposedCaption is renewed. With the base caption "Main" and a
// user Ann the result is "Main : Ann :", followed by date and time if the window has a clock.
void TLaunchWindow::UpdateCaption() {
  bool wasShown = Caption() == ComposedCaption;
  ComposedCaption = BaseCaption;
  if (UserNameInCaption) {
    std::string user;
    GetUserNameStr(user);
    ComposedCaption += " : " + user + " :";
  }
  // Date and time follow the window's clock, ticking with it.
  if (Clock) {
    if (ShowDateInCaption) {
      std::string style, date;
      Clock->GetDateFormat(style);
      FormatToday(style, date);
      ComposedCaption += "  " + date;
    }
    if (ShowTimeInCaption) {
      // Here nn stands for the minutes. A clock with seconds and twelve-hour time gives "
      // hh:nn:ss am/pm", and the am/pm part turns hh into a twelve-hour value.
      std::string format = "  hh:nn";
      if (Clock->ShowSeconds()) format += ":ss";
      if (Clock->ShowAmPm() || Clock->TwelveHour()) format += " am/pm";
      ComposedCaption += FormatDateTime(format, Now());
    }
  }
  if (wasShown) SetCaption(ComposedCaption);
}

void TLaunchWindow::SetShowDateInCaption(bool Value) {
  ShowDateInCaption = Value;
  UpdateCaption();
}

void TLaunchWindow::SetShowTimeInCaption(bool Value) {
  ShowTimeInCaption = Value;
  UpdateCaption();
}

void TLaunchWindow::SetUserNameInCaption(bool Value) {
  UserNameInCaption = Value;
  UpdateCaption();
}

// The key is remembered even while the window has no handle, because RegisterWindowHooks passes
// HotKey in again later.
void TLaunchWindow::SetHotKey(WORD ShortCut) {
  HotKey = ShortCut;
  // The key held so far goes first: a registration beside it would keep it
  // taken from every other program, and no key at all must answer nothing.
  if (HandleAllocated()) UnregisterHotKey(Handle(), 0);
  // A refused key is ignored, as the window's own setting.
  if (ShortCut & 0xFF) RegisterShortCutHotKey(this, ShortCut);
}

// The hot key and the acceptance of dropped files belong to the window handle. A change of border
// can replace that handle, so both border setters call this afterwards.
void TLaunchWindow::RegisterWindowHooks() {
  SetHotKey(HotKey);
  // Files dragged from other programs come to the window as WM_DROPFILES.
  DragAcceptFiles(Handle(), TRUE);
}

void TLaunchWindow::SetShowBorderIcons(bool Value) {
  if (Value == ShowBorderIcons) return;
  ShowBorderIcons = Value;
  TBitmapForm::SetBorderIcons(Value ? BorderIcons() | biSystemMenu : BorderIcons() & ~biSystemMenu);
  RegisterWindowHooks();
}

void TLaunchWindow::SetBorderStyle(TFormBorderStyle Value) {
  TBitmapForm::SetBorderStyle(Value);
  // The new style is applied first, then the system menu is taken out again if the window is to go
  // without it.
  if (!ShowBorderIcons) TBitmapForm::SetBorderIcons(BorderIcons() & ~biSystemMenu);
  RegisterWindowHooks();
}

// The name serves as a component name, so it follows the rules of an identifier: "Window1" and
// "_x" pass, "1st" and "My Window" do not. The casts matter because the character tests are
// undefined for negative values.
static bool IsValidWindowName(const std::string& S) {
  if (S.empty() || !(std::isalpha(static_cast<unsigned char>(S[0])) || S[0] == '_')) return false;
  for (char c : S)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A name can change only until the first save, since the registry key bears it. All checks come
// before the first change, so a refused name leaves the component and the list as they were.
void TLaunchWindow::RenameWindow(const std::string& NewName) {
  if (NewName == Name()) return;
  if (SavedToRegistry) ErrorAbort("A Launch Window cannot be renamed after saving.");
  if (!IsValidWindowName(NewName)) ErrorAbort("The window name is invalid.");
  // Another component of the application with that name (the main form, say)
  // would refuse the new name half-way, after the list had changed.
  TComponent* other = Owner() ? Owner()->FindComponent(NewName) : nullptr;
  if ((LaunchWindows && LaunchWindows->IndexOf(NewName) >= 0) || (other && other != this))
    ErrorAbort("The window name has been used already.");
  std::string oldName = Name();
  SetName(NewName);
  if (!LaunchWindows) return;
  // The list is sorted, so the entry is removed and added anew to reach its proper place rather
  // than edited where it stands.
  if (!oldName.empty()) {
    int i = LaunchWindows->IndexOf(oldName);
    if (i >= 0) LaunchWindows->Delete(i);
  }
  LaunchWindows->AddObject(NewName, this);
}

// For a maximised window these are the bounds it returns to, not those it fills now.
void TLaunchWindow::GetNormalBounds(TRect& R) const {
  R = WindowState() == wsMaximized ? NormalBounds() : BoundsRect();
}

void ShowLaunchWindowMenu(TLaunchWindow* Window, bool CanAddButton) {
  CurrentWindow = Window;
  if (!fmPopups || !ppLaunchWindow) return;
  if (auto* item = dynamic_cast<TMenuItem*>(fmPopups->FindComponent("mnNewLaunchButton")))
    item->SetEnabled(CanAddButton);
  fmPopups->PopupMenuAt(ppLaunchWindow, nullptr, 0, false);
}

// A point (5, 3) on a button at Left 40, Top 8 becomes (45, 11). Only one level is added, so
// Control must lie directly on the window; for the window itself or null the point stays as it is.
void ControlOffset(TLaunchWindow* Window, TControl* Control, int& X, int& Y) {
  if (Control && Control != Window) {
    X += Control->Left();
    Y += Control->Top();
  }
}

namespace {
// The file-menu frames of the window: its buttons' and its own.
std::vector<TMenuOwner*> FileMenuFrames(TLaunchWindow* W) {
  // The frames are gathered before anyone acts on them, so a menu that leaves the component list
  // while closing does not upset the caller's loop.
  std::vector<TMenuOwner*> r;
  for (int i = 0; i < W->ComponentCount(); ++i) {
    TComponent* c = W->Components(i);
    if (auto* b = dynamic_cast<TLaunchButton*>(c)) {
      if (b->FileMenuOwner) r.push_back(b->FileMenuOwner);
    } else if (auto* m = dynamic_cast<TMenuOwner*>(c)) {
      r.push_back(m);
    }
  }
  return r;
}
}  // namespace

void TLaunchWindow::ShowFileMenus(bool Show) {
  // Read before the loop, because bringing frames to the front may move the foreground; the focus
  // then returns to the window only if it was there before.
  bool foreground = HandleAllocated() && GetForegroundWindow() == Handle();
  for (TMenuOwner* m : FileMenuFrames(this)) {
    m->SetVisible(Show);
    if (Show && foreground) m->BringFrameToFront(false);
    if (m->Visible()) m->UpdatePosition(true);
  }
  if (foreground) SetFocusSafe(this);
}

void TLaunchWindow::CloseFileMenus() {
  for (TMenuOwner* m : FileMenuFrames(this)) m->CloseMenu();
}

// Hidden menus count too, as visibility is not looked at.
int TLaunchWindow::CountOpenFileMenus() { return static_cast<int>(FileMenuFrames(this).size()); }

// Compares the client size with the one last arranged for. While the left button is down the work
// is left to the deferred timer, and the result is true in that case as well.
bool TLaunchWindow::ArrangeIfResized() {
  bool changed = AutoArrange && (ClientWidth() != ArrangedClientWidth || ClientHeight() != ArrangedClientHeight);
  if (changed) {
    if (IsKeyDown(VK_LBUTTON)) SetPendingArrange(true);
    else ArrangeControls(true);
  }
  return changed;
}

void OpenLaunchWindows() {
  TRegistryEx* reg = nullptr;
  try {
    HoldRemnants = true;
    delete LaunchWindows;
    LaunchWindows = new TStringList();
    // Lookups by name rely on the sorting, and adding a name twice raises an error instead of
    // making a second entry.
    LaunchWindows->SetSorted(true);
    LaunchWindows->Duplicates = dupError;
    // Made before the other windows, which copy its font, picture and colour.
    PrimaryWindow = CreateLaunchWindow("Primary");
    reg = TRegistryEx::CreateKey(RegistryBaseKey + "\\Windows", false);
    if (reg->KeyOpen) {
      TStringList names;
      reg->GetKeyNames(&names);
      for (int i = 0; i < names.Count(); ++i) LaunchWindows->Add(names.Strings(i));
    }
    for (int i = 0; i < LaunchWindows->Count(); ++i) {
      const std::string name = LaunchWindows->Strings(i);
      if (SameText(name, PrimaryWindow->Name())) {
        LaunchWindows->SetObject(i, PrimaryWindow);
      } else if (reg->KeyOpen) {
        // The key is opened relative to the Windows key, so the step back to the parent is needed
        // before the next name can be found.
        reg->OpenKey(name, false);
        bool autoOpen = reg->ReadBool("AutoOpen", true);
        reg->OpenParentKey();
        // Creates the window and stores it in this entry. Windows with AutoOpen off keep a null
        // object and stay closed until asked for.
        if (autoOpen) GetLaunchWindow(name);
      }
    }
    // Without saved data for the primary window, as on a first run, the registry gave no entry for
    // it.
    if (LaunchWindows->IndexOf(PrimaryWindow->Name()) < 0) LaunchWindows->AddObject(PrimaryWindow->Name(), PrimaryWindow);
    if (!Options || Options->data.LW_OneVisibleWindow) {
      ShowLaunchWindow(PrimaryWindow);
    } else {
      for (int i = 0; i < LaunchWindows->Count(); ++i)
        if (auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i))) ShowLaunchWindow(w);
    }
    delete reg;
    // Cleared so that the handler below does not delete it a second time if a later call throws.
    reg = nullptr;
    ShowHeldRemnants();
    SetFocusSafe(PrimaryWindow);
  } catch (...) {
    // An exception may have skipped ShowHeldRemnants, so the hold is lifted here.
    HoldRemnants = false;
    delete reg;
    ShowExceptionUnlessAbort();
    FatalError("Could not load Launch Window data.");
  }
  ReportVirtualTargetFixes();
}

TLaunchWindow* GetLaunchWindow(const std::string& Name) {
  int i = LaunchWindows ? LaunchWindows->IndexOf(Name) : -1;
  if (i < 0) ErrorAbort("Failed to locate window.");
  TObject* o = LaunchWindows->Objects(i);
  if (!o) {
    // Takes the spelling from the list, which may differ from Name in case.
    TLaunchWindow* w = CreateLaunchWindow(LaunchWindows->Strings(i));
    LaunchWindows->SetObject(i, w);
    return w;
  }
  auto* w = dynamic_cast<TLaunchWindow*>(o);
  if (!w) ErrorAbort("Function GetLaunchWindow has Failed.");
  return w;
}

TLaunchWindow* NewLaunchWindow(bool OpenDialog) {
  // "Window" and the count may be taken after a delete or a rename: the next
  // free number keeps new names from colliding.
  int n = LaunchWindows ? LaunchWindows->Count() : 0;
  std::string name = "Window" + IntToStr(n);
  while ((LaunchWindows && LaunchWindows->IndexOf(name) >= 0) || (Application && Application->FindComponent(name)))
    name = "Window" + IntToStr(++n);
  TLaunchWindow* w = CreateLaunchWindow(name);
  ShowLaunchWindow(w);
  // Listed before the dialog opens, because a rename made there looks for the old entry to replace
  // it.
  if (LaunchWindows) LaunchWindows->AddObject(name, w);
  if (OpenDialog) OpenWindowDialog(w);
  return w;
}

// Works for closed windows too; then only the registry data and the list entry go. Nothing is
// changed until the user has agreed.
void DeleteLaunchWindow(const std::string& Name) {
  if (PrimaryWindow && SameText(Name, PrimaryWindow->Name())) ErrorAbort("You may not delete the Primary Window.");
  int i = LaunchWindows ? LaunchWindows->IndexOf(Name) : -1;
  if (i < 0) ReportFailure("DeleteLaunchWindow", 1);
  TObject* o = LaunchWindows->Objects(i);
  auto* w = dynamic_cast<TLaunchWindow*>(o);
  if (o && !w) ReportFailure("DeleteLaunchWindow", 2);
  if (!AskYesNo("Are you sure that you want to delete the window named \"" + Name + "\" and its registry data?"))
    return;
  ShowLaunchWindow(PrimaryWindow);
  if (w) {
    // Release destroys the window later, so without this flag its destructor would write back the
    // registry key deleted below.
    w->Deleting = true;
    w->Release();
  }
  TRegistryEx reg;
  std::string key = RegistryBaseKey + "\\Windows\\" + Name;
  if (reg.KeyExists(key)) {
    if (reg.DeleteKey(key))
      ShowInformation("Registry data has been deleted.");
    else
      ShowError("Registry data could not be deleted.");
  } else {
    ShowInformation("No data found in the Registry.");
  }
  // Looked up again, since the message boxes let other code run and the index may have moved.
  i = LaunchWindows->IndexOf(Name);
  if (i >= 0) LaunchWindows->Delete(i);
}

// Closed windows have no object in the list and are passed over; what they saved earlier stays.
void SaveAllSettings(bool IncludeAlarms) {
  if (Options) Options->Save(true);
  if (FileMenuOptions) FileMenuOptions->Save(true);
  if (IncludeAlarms && AlarmTimer) AlarmTimer->SaveAlarms();
  if (LaunchWindows)
    for (int i = 0; i < LaunchWindows->Count(); ++i)
      if (auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i))) {
        // One window that fails does not keep the others from being saved.
        try {
          SaveWindow(w, true);
        } catch (...) {
        }
      }
  // Exported after all the writes above, so that the hive contains them.
  if (NetworkServerMode) ExportRegistryHive();
  if (IsLocalRegistry()) DeleteUnusedShortcuts();
}

// Visits the buttons of open windows only. A callback that returns false ends the walk and makes
// the result false. The loops index the live lists, so a callback that removes a button would
// cause the next one to be skipped.
bool ForEachLaunchButton(const TLaunchButtonCallback& Callback, void* Arg) {
  if (!LaunchWindows) return true;
  for (int i = 0; i < LaunchWindows->Count(); ++i)
    if (auto* w = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i)))
      for (int c = 0; c < w->ControlCount(); ++c)
        if (auto* b = dynamic_cast<TLaunchButton*>(w->Controls(c)))
          if (!Callback(b, Arg)) return false;
  return true;
}

// ---- Help

void TLaunchWindow::WMHelp(TMessage& Message) {
  // A negative state means that the key is held down.
  bool finder = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0;
  if (Application) Application->HelpCommand(finder ? HELP_FINDER : HELP_CONTENTS, 0);
  Message.Result = 1;
}

void RefreshPrinterButtons() {
  ForEachLaunchButton(
      [](TLaunchButton* B, void*) {
        std::string printer;
        if (B->IDList) GetPrinterOfPIDL(B->IDList, printer);
        // The name stays empty for a button without an ID list or whose list names no printer, and
        // such a button is left alone.
        if (!printer.empty()) {
          B->RefreshIcon();
          B->Invalidate();
        }
        return true;
      },
      nullptr);
}
