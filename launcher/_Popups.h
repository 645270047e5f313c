// The main form: the start-up splash, the owner of the popup menus and of the
// display timer, the receiver of the activation message, the application's
// minimise and restore commands and the end of the session.
#pragma once
#include <string>

#include "ExtCtrls.h"
#include "Forms.h"
#include "PopupMenuEx.h"
#include "ShlObj.h"
#include "UniversalTimer.h"
#include "WinUser.h"

class TfmPopups : public TForm {
public:
  explicit TfmPopups(TComponent* AOwner);
  ~TfmPopups() override;

  TImage* TopRainbow = nullptr;
  TImage* LeftRainbow = nullptr;
  TImage* RightRainbow = nullptr;
  TImage* BottomRainbow = nullptr;
  // The splash content; freed when the splash ends.
  TPanel* Panel1 = nullptr;
  TPopupMenuEx* ppFileMove = nullptr;
  TPopupMenuEx* ppFile = nullptr;
  TPopupMenuEx* ppLaunchWindow = nullptr;
  TPopupMenuEx* ppLaunchButton = nullptr;
  TPopupMenuEx* ppClock = nullptr;
  TPopupMenuEx* ppButtons = nullptr;
  TPopupMenuEx* ppShutDown = nullptr;
  // Counts the splash down (Tag); freed when the splash ends.
  TUniTimer* DisplayTimer = nullptr;

  // The object of the file popup menu's last showing (owned) and its path.
  PItemIDList LastFileTarget = nullptr;
  std::string LastFilePath;

  // The file popup menus' items (_Popups_Files.cpp).
  TMenuItem* mnDelete = nullptr;
  TMenuItem* mnRename = nullptr;
  TMenuItem* mnEditSubMenu = nullptr;
  TMenuItem* mnCopyFile = nullptr;
  TMenuItem* mnCutFile = nullptr;
  TMenuItem* mnPasteFiles = nullptr;
  TMenuItem* mnPasteShortcuts = nullptr;
  TMenuItem* mnSelectAll = nullptr;
  TMenuItem* mnInvertSelection = nullptr;
  TMenuItem* mnShowPasteStatus = nullptr;
  TMenuItem* mnNew = nullptr;
  TMenuItem* mnNewFolder = nullptr;
  TMenuItem* mnNewShortcut = nullptr;
  TMenuItem* mnDeleteSelectedfiles = nullptr;
  TMenuItem* mnOpenSelectedFiles = nullptr;
  TMenuItem* mnCopySelectedFiles = nullptr;
  TMenuItem* mnCutSelectedFiles = nullptr;
  TMenuItem* mnFilterFiles = nullptr;
  TMenuItem* mnSortBy = nullptr;
  TMenuItem* mnReverse = nullptr;
  TMenuItem* mnReload = nullptr;
  TMenuItem* mnCancelFile = nullptr;
  TMenuItem* mnCopyFiles = nullptr;
  TMenuItem* mnMoveFiles = nullptr;
  TMenuItem* mnMakeLinks = nullptr;
  TMenuItem* mnCancelFileMove = nullptr;

  // The file menus' OnContextMenu and the drops' OnDropFiles (a file menu or
  // a launch button is the sender).
  void ShowFileContextMenu(TObject* Sender);
  void ShowFileMoveContextMenu(TObject* Sender);
  void ppFilePopup(TObject* Sender);
  void ppFileMovePopup(TObject* Sender);
  void ppFileMenuClick(TObject* Sender);
  void ppSelectedFilesClick(TObject* Sender);
  void ppPasteFilesClick(TObject* Sender);
  void ppFileMoveClick(TObject* Sender);
  void NewShortcutInFileMenu();
  TDateTime LastMinimiseTime = 0;

  void FormCreate(TObject* Sender);
  void FormClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormDestroy(TObject* Sender);
  void DisplayTimerTimer(TObject* Sender);
  void ShowHintOfTheDay();
  // The application's message hook.
  void AppMessage(MSG& Msg, bool& Handled);
  // Pops Menu beside Control (below or beside its client area, YOffset down),
  // or at the pointer without a Control.
  void PopupMenuAt(TPopupMenuEx* Menu, TControl* Control, int YOffset, bool Vertical);
  void ShowPopupMenu(TPopupMenuEx* Menu, TControl* Control, int YOffset);
  void ShowCurrentWindow();
  // The splash holds the mouse while the pointer is over it.
  bool MouseCaptured() const { return FMouseCaptured; }

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // ---- The menus of launch windows, buttons, selections and clocks
  // (_Popups_Menus.cpp). The items are components of the form, found by name.
  void CreateLaunchMenus();
  // Context-menu events of launch buttons and clocks; other senders are ignored.
  void ShowLaunchButtonContextMenu(TObject* Sender);
  void ShowClockContextMenu(TObject* Sender);
  void ppLaunchWindowPopup(TObject* Sender);
  void ppLaunchButtonPopup(TObject* Sender);
  void ppButtonsPopup(TObject* Sender);
  void ppLaunchWindowClick(TObject* Sender);
  void WindowSubMenuClick(TObject* Sender);
  void ppLaunchButtonClick(TObject* Sender);
  void ppButtonsClick(TObject* Sender);
  void ppClockMenuClick(TObject* Sender);

  // ---- The shut-down menu (_Popups_ShutDown.cpp).
  void CreateShutDownMenu();
  void ppShutDownPopup(TObject* Sender);
  void ppShutDownClick(TObject* Sender);

private:
  void CreateFileMenuItems();
  bool FFileMoveChosen = false;
  void SetPopupGlobals();
  void SetLaunchWindowShortCuts();
  void WMQueryEndSession(TMessage& Message);
  void WMActivateApp(TMessage& Message);
  void WMHelp(TMessage& Message);
  void WMPrinterChanged(TMessage& Message);
  void CMMouseLeave(TMessage& Message);

  bool FMouseCaptured = false;
};

extern TfmPopups* fmPopups;
// The main form's popup menus, for the other units.
extern TPopupMenuEx* ppFileMove;
extern TPopupMenuEx* ppFile;
extern TPopupMenuEx* ppLaunchWindow;
extern TPopupMenuEx* ppLaunchButton;
extern TPopupMenuEx* ppButtons;
extern TPopupMenuEx* ppClock;
extern TPopupMenuEx* ppShutDown;

// An item of the form's menus under Parent: a named component of Owner; "-"
// makes a separator.
class TMenuItem;
TMenuItem* NewMenuItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const std::string& Caption,
                       TNotifyEvent OnClick);

// The launch-button menu's "Delete button": CurrentButton freed, after the
// warning when the options ask for it.
void DeleteCurrentButton();
// A new button on CurrentWindow through the button dialog; freed on Cancel.
void NewLaunchButtonFromMenu();

// The main program's message hook: the main form's AppMessage while the form
// exists (the hook stays until the application goes).
void MainFormAppMessage(MSG& Msg, bool& Handled);

// The registered message by which a second start hands over ("QRBActivate").
extern UINT ActivateMessage;
extern HWND RunningInstanceWindow;
// A top-level window of class "TfmPopups" captioned "Lumorra".
bool FindRunningInstance();
// The splash has been brought in front of a maximised primary window.
extern bool SplashRaised;
constexpr int HintCount = 17;
extern const char* const HintsOfTheDay[HintCount];
