/*
 * Runs the start-up splash and then stays as the hidden main form that owns the popup menus and
 * takes application-wide messages. The constructor builds the menus and the timer and shows the
 * form, which runs FormCreate. A click, a key or the pointer leaving the splash hides it and sets
 * the timer's Tag to 0, and the next tick does the real ending: content freed, installation
 * offered, first-run questions or a hint shown. Later work arrives through AppMessage, Dispatch
 * and DefaultHandler, which hide or show the launch windows. DisplayTimer doubles as the sign that
 * the splash is still running, so it is tested before use.
 */
#include "_Popups.h"

#include <cstdlib>
#include <exception>

#include "ColourForms.h"
#include "File_Menu.h"
#include "FirstRun.h"
#include "LaunchWindow.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "UD_About.h"
#include "UniversalDialog.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinHelp.h"
#include "_Install.h"

// The destructor clears this before it frees anything, and MainFormAppMessage tests it on each
// message.
TfmPopups* fmPopups = nullptr;
// These seven globals point to the same menus as the form's members of the same names. They stay
// null until FormCreate has run SetPopupGlobals, and the destructor nulls them again; the form
// owns the menus.
TPopupMenuEx* ppFileMove = nullptr;
TPopupMenuEx* ppFile = nullptr;
TPopupMenuEx* ppLaunchWindow = nullptr;
TPopupMenuEx* ppLaunchButton = nullptr;
TPopupMenuEx* ppButtons = nullptr;
TPopupMenuEx* ppClock = nullptr;
TPopupMenuEx* ppShutDown = nullptr;
// Zero means no message number has been set, and DefaultHandler then compares nothing with it.
UINT ActivateMessage = 0;
HWND RunningInstanceWindow = 0;
bool SplashRaised = false;

// ShowHintOfTheDay indexes this with values from 0 to HintCount - 1. A text added here needs
// HintCount raised with it; a count above the number of texts would leave null pointers at the
// end, which the std::string built there cannot take.
const char* const HintsOfTheDay[HintCount] = {
    "If icons appear blurred, press F1 and open the Contents page of the help file.\r"
    "See MISCELLANEOUS | KNOWN BUGS for a solution.",
    "To open folders with Explorer by default, right double-click the Launch Button and tick \"Explorer\" in the "
    "Dialog.",
    "To change the time, use the left mouse button to double-click the clock.",
    "When resizing a Launch Window, adjust its width. If the height doesn't\r"
    "adjust automatically, choose \"Auto Arrange\" from the popup menu.",
    "If fonts are too small or too large, right double-click the Title bar and adjust them.",
    "To view the Desktop as a dropdown menu, simply left double-click an empty area of the Launch Window.",
    "To create new Launch Buttons, simply drag them onto an empty area of the Launch Window.",
    "To print a document, right-click on it and choose \"Print\" or \"PrintTo\".",
    "To delete or rename a file, right-click on it.",
    "To select several Launch Buttons to delete, move or recolour, use the left mouse button to drag out a selecting "
    "rectangle.",
    "To remove the \"Shortcut Arrow\" from a Launch button, right-click on it, and choose \"Resolve\" or \"Resolve "
    "Icon\".",
    "You can program a hot-key to make a Launch Window vanish or appear. Simply right double-click the Title bar.",
    "Dropdown menus can close automatically when an item is launched. Simply tick the File Menus|\"Close on Launch\" "
    "checkbox.",
    "You can use the clock to create alarms and reminders. Simply right double-click the clock.",
    "You can resize the clock by dragging an edge whilst the Control key is pressed. (You can change its colours or "
    "make it invisible too.)",
    "You can move, copy or create shortcuts to files by dragging them.",
    "If you don't like the icon used for a button, you can choose another.",
};

// Matches both window class and caption, so it depends on the caption that FormCreate sets. The
// handle stays in RunningInstanceWindow for the caller, 0 when nothing was found.
bool FindRunningInstance() {
  RunningInstanceWindow = FindWindow("TfmPopups", "Lumorra");
  return RunningInstanceWindow != 0;
}

namespace {

constexpr UINT WM_PRINTERCHANGED = WM_USER + 501;
// Windows' double-click width; the stand-in reports 0 for it.
constexpr int SM_CXDOUBLECLK = 36;
// PopupMenuAt falls back on this when the system metric is 0 or less.
constexpr int DefaultDoubleClickWidth = 4;

// The left and top edges belong to the rectangle, the right and bottom edges do not: in a client
// area 508 wide, X = 507 is inside and X = 508 is outside.
bool InRect(const TRect& R, int X, int Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

// Clears a flag when it goes, also when what ran meanwhile failed.
class TBusyScope {
public:
  // Holds a reference, so the flag must outlive the scope. The destructor sets it to false rather
  // than to its earlier value, so scopes on the same flag must not be nested.
  explicit TBusyScope(bool& Flag) : FFlag(Flag) { Flag = true; }
  ~TBusyScope() { FFlag = false; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

private:
  bool& FFlag;
};

// The form is both owner and parent: it frees the image and shows it. Stretching fits the picture
// to the strip whatever its own size.
TImage* Rainbow(TfmPopups* Form, const char* Name, int L, int T, int W, int H) {
  auto* image = new TImage(Form);
  image->SetName(Name);
  image->SetParent(Form);
  image->SetBounds(L, T, W, H);
  image->SetStretch(true);
  return image;
}

// Alignment is only the starting value; PopupMenuAt and ppFilePopup change it on the menu object
// itself.
TPopupMenuEx* PopupMenu(TfmPopups* Form, const char* Name, TPopupAlignment Alignment, bool AutoPopup) {
  auto* menu = new TPopupMenuEx(Form);
  menu->SetName(Name);
  menu->Alignment = Alignment;
  menu->AutoPopup = AutoPopup;
  return menu;
}

}  // namespace

// The order matters: the menu objects must exist before the Create functions fill them, and
// images, panel and handlers must be in place before Show, because FormCreate runs inside it.
TfmPopups::TfmPopups(TComponent* AOwner) : TForm(AOwner) {
  SetName("fmPopups");
  SetBorderStyle(bsNone);
  SetBorderIcons(0);
  SetColor(clSilver);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetClientWidth(508);
  SetClientHeight(258);

  TopRainbow = Rainbow(this, "TopRainbow", 0, 0, 508, 4);
  LeftRainbow = Rainbow(this, "LeftRainbow", 0, 4, 4, 250);
  RightRainbow = Rainbow(this, "RightRainbow", 504, 4, 4, 250);
  BottomRainbow = Rainbow(this, "BottomRainbow", 0, 254, 508, 4);
  TopRainbow->Picture()->Bitmap()->LoadFromResourceName(HInstance, "TOPRAINBOW");
  LeftRainbow->Picture()->Bitmap()->LoadFromResourceName(HInstance, "LEFTRAINBOW");

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(4, 4, 500, 250);
  Panel1->SetBevelOuter(bvNone);
  // A disabled panel takes no mouse input, so clicks and moves over the splash content go to the
  // form, whose handlers end the splash.
  Panel1->SetEnabled(false);

  ppFileMove = PopupMenu(this, "ppFileMove", paRight, false);
  ppFile = PopupMenu(this, "ppFile", paRight, false);
  ppLaunchWindow = PopupMenu(this, "ppLaunchWindow", paRight, false);
  ppLaunchButton = PopupMenu(this, "ppLaunchButton", paRight, false);
  ppClock = PopupMenu(this, "ppClock", paRight, false);
  ppButtons = PopupMenu(this, "ppButtons", paRight, false);
  ppShutDown = PopupMenu(this, "ppShutDown", paLeft, true);
  CreateLaunchMenus();
  CreateShutDownMenu();
  CreateFileMenuItems();

  DisplayTimer = new TUniTimer(this);
  DisplayTimer->SetName("DisplayTimer");
  // Seconds left, at one tick per 1000 ms. With the application in front, ticks 1 to 15 bring the
  // Tag from 15 to 0 and the 16th ends the splash.
  DisplayTimer->Tag = 15;
  DisplayTimer->SetInterval(1000);
  DisplayTimer->SetEnabled(true);
  DisplayTimer->OnTimer = [this](TObject* Sender) { DisplayTimerTimer(Sender); };

  OnClick = [this](TObject* Sender) { FormClick(Sender); };
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) { FormMouseMove(Sender, Shift, X, Y); };
  // Visible at creation: the form is the start-up splash. Showing it runs
  // FormCreate first.
  Show();
}

TfmPopups::~TfmPopups() {
  // Nobody reaches the form through the global while it goes (the message hook
  // outlives it).
  if (fmPopups == this) fmPopups = nullptr;
  // Called directly, since no OnDestroy handler is assigned; it frees the item list kept from the
  // last file menu.
  FormDestroy(this);
  // The rainbows go with the form; nobody may paint with them afterwards.
  if (TopRainbow && DefaultEdgeBitmaps[0] == TopRainbow->Picture()->Bitmap()) DefaultEdgeBitmaps[0] = nullptr;
  if (LeftRainbow && DefaultEdgeBitmaps[1] == LeftRainbow->Picture()->Bitmap()) DefaultEdgeBitmaps[1] = nullptr;
  // A global is nulled only if it points to one of this form's own menus, so pointers set by
  // somebody else survive.
  TPopupMenuEx** globals[] = {&::ppFileMove, &::ppFile,    &::ppLaunchWindow, &::ppLaunchButton,
                              &::ppButtons,  &::ppClock,   &::ppShutDown};
  TPopupMenuEx* own[] = {ppFileMove, ppFile, ppLaunchWindow, ppLaunchButton, ppButtons, ppClock, ppShutDown};
  for (TPopupMenuEx** g : globals)
    for (TPopupMenuEx* m : own)
      if (*g == m) *g = nullptr;
  // The splash content, the menus and the timer go while the form is whole.
  DestroyContents();
}

void TfmPopups::FormCreate(TObject*) {
  // The splash is centred too, so the pointer starts over it, and moving the pointer off it counts
  // as a wish to end it.
  SetCursorPos(Screen->Width() / 2, Screen->Height() / 2);
  // The search for a running instance looks for this caption.
  SetCaption("Lumorra");
  // Only the top and left pictures are loaded from resources; the opposite edges take theirs from
  // them, so the constructor's loading must come first.
  RightRainbow->Picture()->SetGraphic(LeftRainbow->Picture()->Bitmap());
  BottomRainbow->Picture()->SetGraphic(TopRainbow->Picture()->Bitmap());
  // With 15 bits of colour or more the frame is shown and the client area becomes 500 + 2 * 4 =
  // 508 by 250 + 2 * 4 = 258. Below that the strips are hidden and the panel moves to the corner,
  // growing to 502 by 251.
  if (GetColourDepth() >= 15) {
    SetClientHeight(Panel1->Height() + 2 * TopRainbow->Height());
    SetClientWidth(Panel1->Width() + 2 * LeftRainbow->Width());
  } else {
    TopRainbow->Hide();
    LeftRainbow->Hide();
    RightRainbow->Hide();
    BottomRainbow->Hide();
    Panel1->SetBounds(0, 0, Panel1->Width() + 2, Panel1->Height() + 1);
    SetClientHeight(Panel1->Height());
    SetClientWidth(Panel1->Width());
  }
  // The about form is embedded as a child of the panel and owned by it, so deleting Panel1 at the
  // end of the splash frees it as well. poDesigned leaves its place to SetBounds.
  auto* about = new TUD_About(Panel1);
  about->SetBorderStyle(bsNone);
  about->SetPosition(poDesigned);
  about->SetParent(Panel1);
  about->SetBounds(0, 0, about->Width(), about->Height());
  about->Show();
  SetPopupGlobals();
  // These are borrowed pointers into the form's images, which is why the destructor takes them
  // back before the images go.
  DefaultEdgeBitmaps[0] = TopRainbow->Picture()->Bitmap();
  DefaultEdgeBitmaps[1] = LeftRainbow->Picture()->Bitmap();
  SetLaunchWindowShortCuts();
}

// The :: is needed: inside the class the plain names mean the members, and an assignment without
// it would set a member to itself.
void TfmPopups::SetPopupGlobals() {
  ::ppFileMove = ppFileMove;
  ::ppFile = ppFile;
  ::ppLaunchWindow = ppLaunchWindow;
  ::ppLaunchButton = ppLaunchButton;
  ::ppButtons = ppButtons;
  ::ppClock = ppClock;
  ::ppShutDown = ppShutDown;
}

// The launch-window menu's Alt keys, for the items the menu holds.
void TfmPopups::SetLaunchWindowShortCuts() {
  static const struct {
    const char* Item;
    char Key;
  } keys[] = {{"mnAutoArrange", 'A'}, {"mnReverseZOrder", 'Z'}, {"mnAlignToEdge", 'E'}, {"mnShrinkWrap", 'W'},
              {"mnOptions", 'O'},     {"mnInformation", 'I'},   {"mnFileMenus", 'M'},   {"mnRunCommand", 'R'}};
  // The items are found by component name, so CreateLaunchMenus must have run. A name that is not
  // found, or is no menu item, gives null and is skipped.
  for (const auto& k : keys)
    if (auto* item = dynamic_cast<TMenuItem*>(FindComponent(k.Item))) item->SetShortCut(ShortCut(k.Key, ssAlt));
}

// Being inside only arms the flag; a later move outside, with the flag set, ends the splash. A
// pointer that was never over the splash therefore doesn't close it, and once DisplayTimer is null
// nothing is armed any more.
void TfmPopups::FormMouseMove(TObject*, TShiftState, int X, int Y) {
  bool capture = DisplayTimer && InRect(ClientRect(), X, Y);
  if (capture) {
    FMouseCaptured = true;
    return;
  }
  if (FMouseCaptured) {
    FMouseCaptured = false;
    FormClick(this);
  }
}

// The window system has no capture for us: the pointer leaving the splash is
// the move outside that a capture would have delivered.
void TfmPopups::CMMouseLeave(TMessage&) {
  if (!FMouseCaptured) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  // FormMouseMove tests against the client rectangle, so the screen position is converted first.
  // If the pointer is in fact still inside, the splash stays.
  TPoint c = ScreenToClient(p);
  FormMouseMove(this, 0, c.x, c.y);
}

// Only hides the form and runs the countdown out; the freeing and the questions wait for the next
// timer tick. After the splash has ended there is no timer left to set.
void TfmPopups::FormClick(TObject*) {
  FMouseCaptured = false;
  Hide();
  if (DisplayTimer) DisplayTimer->Tag = 0;
  SetFocusSafe(CurrentWindow);
}

void TfmPopups::FormKeyDown(TObject* Sender, WORD&, TShiftState) { FormClick(Sender); }

void TfmPopups::DisplayTimerTimer(TObject* Sender) {
  if (!DisplayTimer) return;
  // The countdown goes on only while the application is in front. If another application is in
  // front, the test fails whatever the Tag holds, and this tick ends the splash.
  if (IsAppForeground() && Sender == DisplayTimer && DisplayTimer->Tag > 0) {
    --DisplayTimer->Tag;
    // Done once at most, as the flag is never lowered here; otherwise each tick would pull the
    // splash forward again.
    if (!SplashRaised && PrimaryWindow && PrimaryWindow->WindowState() == wsMaximized) {
      SplashRaised = true;
      BringToFront();
    }
    return;
  }
  FMouseCaptured = false;
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  // Hidden for good, also when the splash ended before the message loop began
  // (the loop would show the main form again).
  if (Application) Application->ShowMainForm = false;
  // The member is nulled before the delete, so code that runs during the deletion finds no
  // half-destroyed panel. The timer below is handled the same way.
  TPanel* panel = Panel1;
  Panel1 = nullptr;
  delete panel;
  // Freed from inside its own tick: the shared timer allows that.
  TUniTimer* timer = DisplayTimer;
  DisplayTimer = nullptr;
  delete timer;
  OfferInstallation();
  // The remaining steps all concern the primary window. One holding at most one control is taken
  // as not yet set up and gets the first-run questions instead of a hint.
  if (!PrimaryWindow) return;
  if (PrimaryWindow->ControlCount() <= 1) {
    FirstRunQuestions(PrimaryWindow);
    ShowInformation(
        "The Lumorra is ready to run.\rIf you need help, press F1 after clicking OK,\r"
        "but you will learn more quickly by experimenting.");
  } else if (Options && Options->data.ShowHintForToday) {
    ShowHintOfTheDay();
  }
  // A rename opened since a click ended the splash keeps the keyboard.
  if (!FileMenuRenaming) SetFocusSafe(PrimaryWindow);
}

void TfmPopups::ShowHintOfTheDay() {
  // Keeps ModalBusy set through all rounds of the loop and clears it even if the dialog throws.
  TBusyScope busy(ModalBusy);
  // The date is a day count, so the first hint changes daily: day 45000 gives 45000 % 17 = 1, the
  // second text. Each Yes moves one further, and after index 16 the remainder brings 17 back to 0.
  long index = static_cast<long>(Date());
  int answer;
  do {
    // In C++ the remainder of a negative number is negative or zero; labs keeps the index within
    // the array.
    index = std::labs(index % HintCount);
    answer = ShowEnquiry(Application->Handle(),
                         {std::string(HintsOfTheDay[index]) + "\r\rWould like to see another hint ?", "Yes", "No",
                          "$Hint for today", "0Don't show hints on startup again"},
                         0);
    // Bit 16 of the answer carries the tick box and the low 16 bits the button, 1 being Yes. An
    // answer of 0x10001 switches the start-up hints off and still shows another one. The option is
    // rewritten each round, so the last answer decides.
    if (Options) Options->data.ShowHintForToday = (answer & (1 << 16)) == 0;
    ++index;
  } while ((answer & 0xFFFF) == 1);
}

void TfmPopups::ShowCurrentWindow() {
  if (CurrentWindow && !CurrentWindow->Visible()) ShowLaunchWindow(CurrentWindow);
}

void MainFormAppMessage(MSG& Msg, bool& Handled) {
  Handled = false;
  if (fmPopups) fmPopups->AppMessage(Msg, Handled);
}

void TfmPopups::AppMessage(MSG& Msg, bool& Handled) {
  Handled = false;
  // Only system commands sent to the application's own window matter here. Handled stays false
  // throughout, so the message also gets its normal processing.
  if (!Application || Msg.hwnd != Application->Handle() || Msg.message != WM_SYSCOMMAND) return;
  // Windows uses the low four bits of this parameter itself, so they are masked off before
  // comparing: 0xF022 still counts as 0xF020, SC_MINIMIZE.
  if ((Msg.wParam & 0xFFF0) == SC_MINIMIZE) {
    // Hiding a window may free others: the list is read afresh each time.
    for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
      try {
        auto* w = dynamic_cast<TLaunchWindow*>(Application->Components(i));
        if (w && w->Visible()) {
          HideLaunchWindow(w, false);
          // WMActivateApp reads this time to avoid showing a window again right after it was
          // hidden.
          LastMinimiseTime = Now();
        }
      } catch (...) {
        // One window's failure does not keep the others on the screen.
      }
    }
  } else if ((Msg.wParam & 0xFFF0) == SC_RESTORE) {
    ShowCurrentWindow();
  }
}

void TfmPopups::PopupMenuAt(TPopupMenuEx* Menu, TControl* Control, int YOffset, bool Vertical) {
  if (!Menu) return;
  // While such a dialog is active no menu opens; the dialog gets the focus instead.
  if (TForm* dialog = ActiveUniversalDialog()) {
    SetFocusSafe(dialog);
    return;
  }
  if (CurrentWindow) CurrentWindow->ResetAutoHide();
  TPoint p{};
  TRect exclude{};
  bool beside = false;
  // A control on no window has no place on the screen.
  if (Control && (Control->Parent() || dynamic_cast<TForm*>(Control))) {
    TPoint origin = Control->ClientOrigin();
    TRect r = Control->ClientRect();
    // In screen coordinates, the area the menu is told to keep clear of. A control at (100, 200)
    // measuring 80 by 40 gives 100, 200, 180, 240, and a YOffset of 10 puts the menu's point at
    // (100, 210).
    exclude = Rect(origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom);
    p = Point(origin.x, origin.y + YOffset);
    beside = true;
  }
  if (!beside) {
    POINT cursor{};
    GetCursorPos(&cursor);
    p = Point(cursor.x, cursor.y);
    int d = GetSystemMetrics(SM_CXDOUBLECLK);
    if (d <= 0) d = DefaultDoubleClickWidth;
    // The menu opens towards the wider side, a little clear of the pointer. With a width of 4 on a
    // 1920 screen, a pointer at 300 gives paLeft at 305 and one at 1200 gives paRight at 1196.
    // Beside a control the menu's alignment is left as it was.
    if (Screen->Width() / 2 > p.x + d / 2) {
      Menu->Alignment = paLeft;
      p.x += d + 1;
    } else {
      Menu->Alignment = paRight;
      p.x -= d;
    }
  }
  Menu->PopupEx(p.x, p.y, Vertical, beside ? &exclude : nullptr);
}

void TfmPopups::ShowPopupMenu(TPopupMenuEx* Menu, TControl* Control, int YOffset) {
  PopupMenuAt(Menu, Control, YOffset, false);
}

// The first four messages end in their handlers, though WMActivateApp calls the inherited Dispatch
// itself. The mouse-leave notice is passed on as well, so that the base class also sees it.
void TfmPopups::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_QUERYENDSESSION: WMQueryEndSession(Message); return;
    case WM_ACTIVATEAPP: WMActivateApp(Message); return;
    case WM_HELP: WMHelp(Message); return;
    case WM_PRINTERCHANGED: WMPrinterChanged(Message); return;
    case CM_MOUSELEAVE:
      CMMouseLeave(Message);
      TForm::Dispatch(Message);
      return;
    default: break;
  }
  TForm::Dispatch(Message);
}

void TfmPopups::WMQueryEndSession(TMessage& Message) {
  // A non-zero result lets the session end; without a primary window nothing objects.
  Message.Result = PrimaryWindow ? PrimaryWindow->QueryEndSession() : 1;
}

void TfmPopups::WMActivateApp(TMessage& Message) {
  if (Message.WParam) {
    PreviousForegroundWindow = GetForegroundWindow();
    // Times are in days, so the factor turns the difference into seconds. An activation 0.5 s
    // after minimising leaves the windows hidden; the starting value 0 lies so far back that the
    // first activation passes.
    if ((Now() - LastMinimiseTime) * 86400.0 > 1.0) {
      // A failure to show the window is swallowed, so that the inherited handling below still
      // runs.
      try {
        ShowCurrentWindow();
      } catch (...) {
      }
    }
  } else {
    PreviousForegroundWindow = 0;
  }
  TForm::Dispatch(Message);
}

void TfmPopups::WMHelp(TMessage&) {
  if (Application) Application->HelpCommand(HELP_CONTENTS, 0);
}

// The printer buttons are redrawn by the launch windows' button work, which
// is not there yet; the notice is taken and dropped.
void TfmPopups::WMPrinterChanged(TMessage&) { RefreshPrinterButtons(); }

void TfmPopups::DefaultHandler(TMessage& Message) {
  if (Message.Msg == 0) return;
  // The number is a variable, so it cannot be a case label in Dispatch and is compared here. The
  // message brings up the primary window and goes no further.
  if (ActivateMessage != 0 && Message.Msg == ActivateMessage) {
    if (PrimaryWindow) ShowLaunchWindow(PrimaryWindow);
    return;
  }
  TForm::DefaultHandler(Message);
}

void TfmPopups::FormDestroy(TObject*) { FreePIDL(LastFileTarget); }
