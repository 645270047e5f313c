// Launch windows: the floating windows that hold the launch buttons.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ColourForms.h"
#include "Forms.h"
#include "WinHelp.h"
#include "QelLibrary.h"

class TClock;
class TGraphicButton;
class TLaunchButton;
class TRegistryEx;
class TRemnant;
class TUniTimer;
class TTaskMenuBar;
class TTaskMenuItem;

enum TRemnantPosition : unsigned char { rpTopLeft, rpBottomRight, rpAutomatic, rpOff };

class TLaunchWindow : public TBitmapForm {
public:
  // Made only by its remnant (TRemnant), which hands itself over with the name.
  TLaunchWindow(TRemnant* ARemnant, const std::string& Name);
  ~TLaunchWindow() override;

  bool IsPrimary() const;
  bool IsHorizontal() const { return Height() < Width(); }
  void UpdateCaption();
  void SetShowDateInCaption(bool Value);
  void SetShowTimeInCaption(bool Value);
  void SetUserNameInCaption(bool Value);
  void SetHotKey(WORD ShortCut);
  void RegisterWindowHooks();
  void SetShowBorderIcons(bool Value);
  void SetBorderStyle(TFormBorderStyle Value);
  bool GetAutoOpen() const;
  void RenameWindow(const std::string& NewName);
  void GetNormalBounds(TRect& R) const;

  // Closing (LaunchWindow_Close.cpp): the question, then the primary window
  // ends the program and another window goes.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The answer to WM_QUERYENDSESSION: 1 when the session may end. Only the
  // primary window with SaveSettings off asks, once for each request.
  LRESULT QueryEndSession();
  // Minimise slides a docked window away; maximise and restore close the file
  // menus and arrange the buttons again.
  void WMSysCommand(TMessage& Message);
  // The end of the session and the system commands; true when handled.
  bool CloseMessage(TMessage& Message);
  // Maximised, waiting for the new size to arrange the buttons.
  bool ArrangeWhenMaximised = false;

  // The remnant strip: which end of the window it stands by, and how far in.
  TRemnantPosition RemnantPosition() const { return FRemnantPosition; }
  // A new position starts again at offset 0.
  void SetRemnantPosition(TRemnantPosition Value);
  int RemnantOffset() const { return FRemnantOffset; }
  // Clamped to 0..(length - 32) div 2 of the window's long side.
  void SetRemnantOffset(int Value);

  // Auto-hide: on while the timer exists and is enabled. The timer's Interval
  // tells the state: -1 shown and waiting for the pointer, 500 armed, 0 hidden.
  bool AutoHide() const;
  void SetAutoHide(bool Value);
  void ResetAutoHide();
  // A mouse move over the window, its controls or its caption bar arms the
  // timer unless the window is hidden.
  void ArmAutoHide();
  void AutoHideTick(TObject* Sender);

  void AlignToEdge();
  void CheckSnap();
  void SnapToEdge(bool Force);
  void ShrinkWrap(bool Force);

  // Work that waits for the left button's release (the deferred timer, 250 ms).
  bool PendingSnap() const;
  bool PendingArrange() const;
  void SetPendingSnap(bool Value);
  void SetPendingArrange(bool Value);
  void UpdateDeferredTimer();
  void DeferredTimerTick(TObject* Sender);

  void ArrangeControls(bool Silent);
  bool ArrangeIfResized();

  // Shows or hides the window's open file menus.
  void ShowFileMenus(bool Show);
  void CloseFileMenus();
  int CountOpenFileMenus();

  // The window's font, its canvas font and its remnant's font.
  void SetFont(TFont* Value);
  // Only the primary window gets a task menu bar.
  bool GetShowTaskMenu() const { return TaskMenuBar != nullptr; }
  void SetShowTaskMenu(bool Value);
  TTaskMenuBar* TaskMenuBar = nullptr;
  // The task menu item under the pointer, shown highlighted (TaskMainMenu.cpp).
  TTaskMenuItem* HotTaskItem = nullptr;

  // The clock in the window's top right corner (LaunchWindow_Clock.cpp); the
  // primary window always has one.
  bool GetCreateClock() const { return Clock != nullptr; }
  void SetCreateClock(bool Value);
  void ClockTickOver(TObject* Sender);
  void WMTimeChange(TMessage& Message);
  TClock* Clock = nullptr;

  // A move or resize by code does not arrange the buttons.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;
  // F1: the help finder with Ctrl or Shift held, else the help file's contents.
  void WMHelp(TMessage& Message);

  TRemnant* Remnant = nullptr;
  bool SavedToRegistry = false;
  WORD HotKey = 0;
  std::string ComposedCaption;
  bool ShowDateInCaption = false;
  bool ShowTimeInCaption = false;
  bool UserNameInCaption = false;
  int ArrangedClientWidth = 0;
  int ArrangedClientHeight = 0;
  bool Aligned = false;
  bool Deleting = false;
  bool Sliding = false;
  int ColourDepth = 0;
  TUniTimer* AutoHideTimer = nullptr;
  bool ShowBorderIcons = false;
  bool AutoOpen = false;
  TUniTimer* DeferredTimer = nullptr;
  std::string BaseCaption;
  bool HideOnEscape = false;
  bool HideOnLaunch = false;
  bool AutoSnapToEdge = false;
  bool AutoArrange = false;
  bool Justify = false;
  int MoveCursor = 0;
  int ButtonCursor = 0;

  // ---- The mouse (LaunchWindow_Mouse.cpp). Positions in client coordinates.
  void InitMouseHandlers();
  void LaunchWindowMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LaunchWindowMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void LaunchWindowMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Installed on the window while buttons are selected; its buttons and its
  // clock hand their events on to the window's.
  void SelectionMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void SelectionMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ButtonDestroyed(TObject* Sender);
  void ButtonLaunched(TObject* Sender);
  void FileMenuClosed(TObject* Sender);
  void WMNCMouseMove(TMessage& Message);
  // Ctrl held over a control: the cursor of the border zone under the
  // pointer; true when shown.
  bool UpdateResizeCursor(TControl* Sender, TShiftState Shift, int X, int Y);
  void EndMoveResize();

  TPoint LastMousePos{0, 0};
  // X = -1: no rubber-band anchor.
  TPoint MouseDownPos{-1, 0};
  // The rubber band's corner drawn last (X = -1: none); while a selection is
  // dragged, the last drag point.
  TPoint BandCorner{-1, 0};
  bool Moving = false;
  bool Resizing = false;
  bool Selecting = false;
  bool SelectionDragging = false;
  // The control moved or resized; forgotten when it goes.
  TControl* DragControl = nullptr;
  struct TDragBounds {
    int Left, Top, Width, Height;
  } DragStartBounds{0, 0, 0, 0};
  TPoint LastResizeDelta{0, 0};
  int ResizeZone = 8;
  TMouseMoveEvent SavedMouseMove;
  TMouseEvent SavedMouseUp;
  TCursor WindowCursorSaved = crDefault;
  TCursor DragCursorSaved = crDefault;
  TControl* HintCursorControl = nullptr;
  TCursor HintCursorSaved = crDefault;
  // Union of the selected buttons; Right and Bottom are inside it.
  TRect SelectionBounds{0, 0, 0, 0};
  // Set by Enter and the arrows: the pointer makes buttons hot for that many moves.
  int KeyNavigationHold = 0;

  // Widens rows in grid steps: every row, or the row of the first selected button.
  void JustifyRows(bool All);

  // ---- Drops and new buttons (LaunchWindow_Drops.cpp).
  // The control a drag is over (this window, one of its buttons or its clock)
  // and the answer given for it; nil between drags.
  TControl* DropTarget = nullptr;
  bool DropAccepted = false;
  // Where NewButton puts the next button, in client coordinates.
  TPoint NewButtonPos{0, 0};
  // What every button of the window is given by NewButton beside the window's
  // own mouse handlers; the sender is the button.
  struct TButtonHandlers {
    TNotifyEvent OnRightDblClick;
    TNotifyEvent OnDestroyed;
    TNotifyEvent OnLaunchedApp;
    TNotifyEvent OnFileMenuDestroyed;
    TNotifyEvent OnContextMenu;
    TNotifyEvent OnMenuDropFiles;
  } ButtonHandlers;

  // ---- Keys (LaunchWindow_Keys.cpp).
  void InitKeyHandlers();
  void LaunchWindowKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void LaunchWindowKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void LaunchWindowDblClick(TObject* Sender);
  void LaunchWindowActivate(TObject* Sender);
  // Alt+letter commands; other characters get the default handling.
  void WMSysChar(TMessage& Message);

  // ---- The system's messages (LaunchWindow_Messages.cpp); true when Message
  // is one of them, handled.
  bool WindowMessage(TMessage& Message);
  void WMDisplayChange(TMessage& Message);
  void WMHotKey(TMessage& Message);
  void WMActivate(TMessage& Message);
  void WMMouseActivate(TMessage& Message);
  void WMRButtonDblClk(TMessage& Message);
  void WMNCRButtonDblClk(TMessage& Message);
  void WMNCRButtonDown(TMessage& Message);
  void WMNCLButtonDblClk(TMessage& Message);
  void WMSizing(TMessage& Message);
  // A click is activating the window (WM_MOUSEACTIVATE came first).
  bool MouseActivated = false;

  // Files dropped from another program.
  void WMDropFiles(TMessage& Message);
  // Carries out a drop of Files (Windows paths) on DropTarget. Mode 0: from
  // another program, not yet asked whether the target takes them; Mode 1: from
  // a drag inside the program, already accepted. DropTarget is nil afterwards,
  // also when the drop fails.
  void DropFiles(int Mode, const std::vector<std::string>& Files);
  // Files dragged out of a file menu over the window, one of its buttons or
  // its clock, and dropped there.
  void LaunchWindowDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void LaunchWindowDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  // The caption while files are dragged over a file menu, and after.
  void FileMenuDragStatus(TObject* Sender, bool Dragging);
  void DropRejected(TObject* Sender);

protected:
  // The task menu bar's timer runs only while the window is shown.
  void DoShow() override;
  void DoHide() override;
  // A control that goes is no longer moved, resized or given its cursor back.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void MoveStep(int X, int Y);
  void ResizeStep(int X, int Y);
  void DrawBand();
  void PaintBand(HDC DC);
  void EndBand();
  void WMWindowPosChanged(TMessage& Message);
  void WMGetMinMaxInfo(TMessage& Message);
  void WMSize(TMessage& Message);

  int FRemnantOffset = 0;
  TRemnantPosition FRemnantPosition = rpTopLeft;
  bool FPendingSnap = false;
  bool FPendingArrange = false;
};

// The strip that stays on the nearer edge of the work area for its launch
// window, also while the window is slid away. It makes its window, and the two
// go together.
class TRemnant : public TFormEx {
public:
  explicit TRemnant(const std::string& WindowName);
  ~TRemnant() override;

  void RemnantActivate(TObject* Sender);
  void RemnantMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void RemnantMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TLaunchWindow* Window = nullptr;

protected:
  // The main form owns the strip's window.
  void CreateParams(TCreateParams& Params) override;
};

// One hint window for every remnant; it goes once the pointer has left the
// remnant whose hint it shows (checked every second).
class TRemnantHintWindow : public THintWindowEx {
public:
  explicit TRemnantHintWindow(TComponent* AOwner);
  ~TRemnantHintWindow() override;
  void RemnantHintTick(TObject* Sender);

  TUniTimer* Timer = nullptr;
  TRemnant* Control = nullptr;
};

extern TRemnantHintWindow* RemnantHintWindow;
void ShowRemnantHint(TRemnantHintWindow* HintWindow, TRemnant* Remnant);
void HideRemnantHint(TRemnantHintWindow* HintWindow);
void ShowFromRemnant(TRemnant* Remnant);

// The window names, sorted; each entry's object is the open window or nil.
extern TStringList* LaunchWindows;
extern TLaunchWindow* PrimaryWindow;
extern TLaunchWindow* CurrentWindow;
extern TLaunchButton* CurrentButton;

// The close question; true when Window may close. Yes to the save question
// writes everything for the primary window, the window alone for another.
bool ConfirmClose(TLaunchWindow* Window);
// Writes the window with its settings (Force: also with SaveSettings off).
void SaveWindow(TLaunchWindow* Window, bool Force);
// Reads the window's settings back; called by its constructor.
void LoadWindow(TLaunchWindow* Window);
// The window's clock from its "Clock" subkey; the primary window keeps one
// whatever the subkey says.
void ReadClock(TLaunchWindow* Window, TRegistryEx* Reg);

void OpenLaunchWindows();
TLaunchWindow* GetLaunchWindow(const std::string& Name);
// A new window "Window" + a free number, shown and listed; with OpenDialog
// (the menu's "New Window...") the settings dialog then opens on its Launch
// Window page, so that the user names it before its first save.
TLaunchWindow* NewLaunchWindow(bool OpenDialog = false);
void DeleteLaunchWindow(const std::string& Name);
void SaveAllSettings(bool IncludeAlarms);
using TLaunchButtonCallback = std::function<bool(TLaunchButton* Button, void* Arg)>;
bool ForEachLaunchButton(const TLaunchButtonCallback& Callback, void* Arg);
// After a change of the default printer: the buttons whose ID lists name a
// printer take their icons again and are redrawn.
void RefreshPrinterButtons();
// A point relative to Control becomes a point in Window's client area.
void ControlOffset(TLaunchWindow* Window, TControl* Control, int& X, int& Y);

// ---- The mouse's helpers (LaunchWindow_Mouse.cpp).
// The program-wide hot button, when it is a launch button on Window; the
// window's keyboard focus.
TLaunchButton* WindowHotButton(TLaunchWindow* Window);
// Button becomes the hot button; nil clears it.
void SetHotButton(TLaunchWindow* Window, TGraphicButton* Button);
// The topmost visible, enabled control at a client point, else the window;
// nil outside the client area.
TControl* ControlAtPoint(TLaunchWindow* Window, const TPoint& P);
TControl* ControlUnderCursor(TLaunchWindow* Window);
void ReverseZOrder(TLaunchWindow* Window);
// Ends a selection of buttons: none selected, the window's own handlers back.
void EndButtonSelection(TLaunchWindow* Window);
// The window's menu at the pointer; its New Launch Button item as asked.
void ShowLaunchWindowMenu(TLaunchWindow* Window, bool CanAddButton);

// A hidden button at the window's NewButtonPos (snapped to its grid) with the
// default size and every handler of the window; the caller fills, sizes and
// shows it. On failure: the error boxes, then the silent abort.
TLaunchButton* NewButton(TLaunchWindow* Window);
// The settings dialog at the launch window's page; its result.
int OpenWindowDialog(TLaunchWindow* Window);
// ---- Keys and the dialogs of buttons (LaunchWindow_Keys.cpp).
// The settings dialog at the launch-button page for Button; its result (0
// without a button). Re-arranges after OK when something visible changed.
int OpenButtonDialog(TLaunchWindow* Window, TLaunchButton* Button);
// A right double click on a button or the clock: its page of the dialog.
void ControlRightDblClick(TObject* Sender);
// The arrow keys move the hot button (true for an arrow key).
bool MoveKeyboardFocus(TLaunchWindow* Window, WORD Key);
// A file menu of the shell namespace's root for the window itself.
void OpenWindowFileMenu(TLaunchWindow* Window);
// Whether a drop while the settings come from a server asks first.
extern bool AskOnServerDrop;

// The window that had the foreground before a click activated one of ours.
extern HWND PreviousForegroundWindow;

// Docking: 0 none, 1 top, 2 bottom, 3 left, 4 right.
int DockedEdge(TLaunchWindow* Window);
void PositionRemnant(TLaunchWindow* Window);
// While the windows of a start are loaded and shown, their remnants are placed
// but not shown: each one mapped is a window the window manager takes on before
// the launch windows. ShowHeldRemnants shows them afterwards.
extern bool HoldRemnants;
void ShowHeldRemnants();
// Moves the window to (X, Y) in steps, without snapping on the way.
void SlideTo(TLaunchWindow* Window, int X, int Y);
// Shows the window, sliding it in from its docked edge; it becomes CurrentWindow.
void ShowLaunchWindow(TLaunchWindow* Window);
// Slides a visible window out across its docked edge and hides it. Without
// KeepFocus the foreground goes back to PreviousForegroundWindow.
void HideLaunchWindow(TLaunchWindow* Window, bool KeepFocus);
void HideOtherWindows(TLaunchWindow* Except);

void AlignedRect(TLaunchWindow* Window, TRect& R);
bool IsAligned(TLaunchWindow* Window);
void SnappedPosition(TLaunchWindow* Window, TPoint& P);
bool IsSnapped(TLaunchWindow* Window);
void ShrinkWrapSize(TLaunchWindow* Window, TPoint& S);
bool IsShrinkWrapped(TLaunchWindow* Window);

// ---- The shortcuts folder (LaunchWindow_Shortcuts.cpp).
// The folder that takes copies of shortcut files dropped on launch windows; ''
// when it cannot be had. Create: make it when missing (a failure is reported
// once and lasts for the run).
void GetLocalShortcutsDir(bool Create, std::string& Dir);
// Copies a dropped shortcut file into the shortcuts folder and makes the copy
// the button's command; without the folder, or when the copy did not happen
// (an older copy kept), the command is File itself.
void CopyToShortcutsFolder(TLaunchButton* Button, const std::string& File);
// Offers to delete the shortcut files of the folder that no button uses.
extern std::string UnusedShortcutList;
void DeleteUnusedShortcuts();
// The report at the end of the start-up's opening of the windows.
void ReportVirtualTargetFixes();
void ResetShortcutsDirForTest();
