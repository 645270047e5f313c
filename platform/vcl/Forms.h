// Forms, the application object and the screen.
#pragma once
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "SysUtils.h"
#include "WinUser.h"

extern HINSTANCE HInstance;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                       mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrAll = mrNo + 1;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = int;  // a set of TBorderIcon
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStateBit { fsCreating = 1, fsVisible = 2, fsShowing = 4, fsModal = 8 };

// What a form's window is made with; WndParent owns it (it stays above its owner).
struct TCreateParams {
  HWND WndParent = 0;
};

class TForm;

// One of a form's scroll bars (HorzScrollBar, VertScrollBar). With the form's
// AutoScroll the range follows the extent of its controls; a bar shows while
// the range is more than the client area holds, and scrolling moves the
// controls (their Left and Top change, as ScrollBy moves them).
class TControlScrollBar {
public:
  int Range() const { return FRange; }
  void SetRange(int Value);
  // 0 .. Range - the client size.
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Increment = 8;
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool IsScrollBarVisible() const { return FShown; }

private:
  friend class TForm;
  TControlScrollBar(TForm* AControl, bool AHorizontal) : FControl(AControl), FHorizontal(AHorizontal) {}
  int ControlSize() const;
  TForm* FControl;
  bool FHorizontal;
  int FRange = 0;
  int FPosition = 0;
  bool FVisible = true;
  bool FShown = false;
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window without the window manager's frame: the stand-in draws the
// frame and caption bar in the manner of Windows 95 (WM_NCPAINT), finds what lies
// under the pointer (WM_NCHITTEST) and moves or sizes the window when its
// caption or border is dragged. The client area lies inside the frame. Its
// handle is listed for the window search under the form's class name and caption.
//
// A form given a parent runs inside that control, as a child window.
//
// Keys: Enter presses the default button (or the focused one), Escape the cancel
// button, Alt and a caption's mnemonic its control; F1 asks for help (WM_HELP:
// the help context of the focused control, else of its parents).
//
// AfterConstruction and then OnCreate run once, when the form's construction is
// over: a form's construction routine ends with DoCreate(), so that a form made
// with new is the same as one made by Application->CreateForm; CreateForm and the
// first show run it for a form that has not. The handle (and so the class name
// the window search sees) is made on first use; CreateForm makes it.
//
// A form's child controls and owned components go before its own fields, as in
// the class library: a derived form whose controls reach its fields while they
// go (their destruction handlers) ends its destructor with DestroyContents();
// the TForm part does it otherwise, after OnDestroy.
class TForm : public TCustomControl {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  void SetVisible(bool Value) override;
  void SetParent(TWinControl* AParent) override;
  TPoint ClientOrigin() const override;
  TRect ClientRect() const override;
  TPoint ClientOffset() const override;
  void SetFocus() override;

  // Close asks OnCloseQuery, then OnClose decides (hide by default; the main
  // form's close ends the application); a modal form's Close sets mrCancel.
  void Close();
  virtual bool CloseQuery();
  // Frees the form from the queue, after the message being handled; safe in the
  // form's own handlers and constructor.
  void Release();
  // A nested loop until ModalResult is set; mrCancel at once while the session ends.
  virtual int ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  int FormState() const { return FFormState; }
  bool Active() const { return FActive; }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  // The window keeps its bounds; the client area changes with the frame.
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  // The icon of the caption bar (0: the application's).
  HICON Icon() const { return FIcon; }
  void SetIcon(HICON Value);
  // The control that has (or will get when the form shows) the focus.
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Value);
  // The focus reached a control of this form (or the form).
  void FocusChanged(TWinControl* Control);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value);
  // The window system changed the window's state (its own minimise, say).
  void WindowStateReported(TWindowState State);
  // Where the window goes back to when restored: its bounds as they were when it
  // was last maximised or minimised, its bounds while it is normal.
  TRect NormalBounds() const { return FWindowState == wsNormal ? BoundsRect() : FNormalBounds; }
  bool KeyPreview = false;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void Paint() override;

  // Runs AfterConstruction, then OnCreate, if they have not run yet.
  void DoCreate();
  // Frees the child controls, the last first, then the owned components; the
  // form is marked as being destroyed first.
  void DestroyContents();
  // What a form does once every constructor has run (its controls are there).
  virtual void AfterConstruction() {}
  // Where a screen point lies on the window: HTCLIENT, HTCAPTION, a border or
  // corner (sizeable styles), a caption button, HTSYSMENU, HTNOWHERE outside.
  virtual LRESULT NonClientHitTest(int ScreenX, int ScreenY);
  // A move, a size or a caption button pressed by the mouse, until its release.
  bool NonClientTracking() const { return FTrackHit != 0; }
  // The form has an owner window (CreateParams), which keeps it off the taskbar.
  bool IsOwnedWindow();
  void NonClientTrack(bool Release, int ScreenX, int ScreenY);
  // The menu bar in the frame below the caption (SetMenu), 0 when none.
  std::uintptr_t MenuBar() const { return FMenuBar; }
  void SetMenuBar(std::uintptr_t Menu);
  // The bar changed (DrawMenuBar): it is laid out again and repainted; the
  // frame grows or shrinks with it.
  void MenuBarChanged();
  // The bar's strip in window coordinates; empty without a bar.
  TRect MenuBarRect() const;

  // Scroll bars in the frame, right and below the client area.
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TControlScrollBar* HorzScrollBar() { return &FHorzScrollBar; }
  TControlScrollBar* VertScrollBar() { return &FVertScrollBar; }
  // The ranges from the controls (AutoScroll), the bars shown or hidden and
  // the positions kept inside the ranges.
  void UpdateScrollBars();

protected:
  bool IsTopLevelWindow() const override { return true; }
  // Asked each time the window is shown.
  virtual void CreateParams(TCreateParams& Params);
  void TextChanged() override;
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);

  void WMClose(TMessage& Message);
  void WMActivate(TMessage& Message);
  void WMSysCommand(TMessage& Message);
  void WMQueryEndSession(TMessage& Message);
  void WMNCHitTest(TMessage& Message);
  // The platform's help: the help context of the control asked about, else of
  // its parents; with biHelp in a popup.
  void WMHelp(TMessage& Message);
  void CMDialogKey(TMessage& Message);
  void FontChanged() override;
  void BoundsChanged() override;
  void ControlsChanged() override;

private:
  friend class TApplication;
  friend class TControlScrollBar;
  friend class TScreen;
  friend class TWinControl;
  void CloseModal();
  void ApplyStyle();
  // WM_SIZE for a change of state that leaves the bounds as they were.
  void StateSized(TWindowState Old);
  void FrameChanged();
  void PaintFrame();
  void NonClientButton(TMessage& Message, bool Double);
  void FocusFirst();
  // A control leaves the form: it cannot stay the active one.
  void ControlRemoved(TControl* Control);
  void SetActive(bool Value);

  TModalResult FModalResult = mrNone;
  int FFormState = 0;
  bool FActive = false;
  bool FCreated = false;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TFormStyle FFormStyle = fsNormal;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TRect FNormalBounds{};
  void* FModalLoop = nullptr;  // the nested loop of ShowModal (private part)
  bool FReleasePending = false;
  bool FPositioned = false;
  HICON FIcon = 0;
  TWinControl* FActiveControl = nullptr;
  std::vector<std::uint64_t> FActivePages;  // embedded forms that have the focus inside them
  // The mouse's hold on the frame: what was hit, where, the window then.
  LRESULT FTrackHit = 0;
  int FTrackX = 0;
  int FTrackY = 0;
  TRect FTrackStart;
  bool FTrackInside = false;
  // The menu bar, its height for the width it was laid out for, and the entry
  // held down by the mouse (-1: none).
  std::uintptr_t FMenuBar = 0;
  mutable int FMenuBarHeight = 0;
  mutable int FMenuBarWidth = -1;
  int FMenuTracked = -1;
  int FMenuPressed = -1;
  int MenuBarHeight() const;
  void MenuBarPress(int ScreenX, int ScreenY);
  // The scroll bars: their strips in window coordinates (empty when hidden),
  // a press on one, and the thumb held by the mouse.
  bool FAutoScroll = false;
  bool FUpdatingScrollBars = false;
  bool FScrollBarsAgain = false;
  TControlScrollBar FHorzScrollBar{this, true};
  TControlScrollBar FVertScrollBar{this, false};
  int FThumbGrip = 0;  // where on the thumb it was taken
  TRect ScrollBarRect(bool Horizontal) const;
  void ScrollBarPress(LRESULT Hit, int ScreenX, int ScreenY);
  void ScrollBarTrack(int ScreenX, int ScreenY);
  void PaintScrollBars();
};

using TExceptionEvent = std::function<void(TObject* Sender, Exception& E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
struct THintInfo;  // HintWindow.h
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize() {}
  // The message loop until Terminate; at once when Terminate came first.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  void ProcessMessages();
  // Handles what comes next, waiting for it when nothing is there.
  void HandleMessage();
  // Handles an exception that reached the loop; call it inside a catch. EAbort
  // itself is silent; others go to OnException, else to ShowException.
  void HandleException(TObject* Sender);
  void ShowException(Exception& E);
  int MessageBox(const char* Text, const char* Caption, UINT Flags);
  // One of our windows has the focus of the desktop.
  bool Active() const;

  // Help through the help engine, in HelpFile; false without a help file.
  bool HelpCommand(UINT Command, std::intptr_t Data);
  bool HelpContext(int Context);
  // The topic of that name (the JumpID macro).
  bool HelpJump(const std::string& JumpID);

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);
  HICON Icon() const { return FIcon; }
  void SetIcon(HICON Value);
  // The program file as a Windows path.
  std::string ExeName() const;
  std::string HelpFile;
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  // Off frees the hint window; on again makes it anew from HintWindowClass.
  void SetShowHint(bool Value);
  // The hint of the control under CursorPos (screen) now; hidden, or forgotten.
  void ActivateHint(const TPoint& CursorPos);
  void HideHint();
  void CancelHint();
  int HintPause = 500;
  int HintHidePause = 2500;
  int HintShortPause = 50;
  TColor HintColor = clInfoBk;
  bool UpdateFormatSettings = true;
  // Run shows the main form unless this is false.
  bool ShowMainForm = true;

  TForm* MainForm() const { return FMainForm; }
  // The application window (not listed for the window search).
  HWND Handle() const { return FHandle; }
  // Ref already holds the form while its constructor runs, as the class library
  // has it; it is nullptr again when the constructor fails.
  template <class T>
  void CreateForm(T*& Ref) {
    void* mem = ::operator new(sizeof(T));
    Ref = static_cast<T*>(mem);
    try {
      new (mem) T(this);
    } catch (...) {
      Ref = nullptr;
      ::operator delete(mem);
      throw;
    }
    FormCreated(Ref);
  }
  // Hides every form, or shows again the ones Minimize hid.
  void Minimize();
  void Restore();
  bool Minimized() const { return FMinimized; }

  TNotifyEvent OnHint;
  TShowHintEvent OnShowHint;
  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

private:
  friend class TForm;
  void FormCreated(TForm* Form);
  void WndProc(TMessage& Message);
  void SessionEnd();
  void HintMessage(const MSG& Msg, bool Handled);  // HintWindow.cpp
  bool SessionQuery();
  // Qt's application state: WM_ACTIVATEAPP to every form, OnActivate/OnDeactivate.
  void AppActivated(bool Active);
  bool FAppActive = false;

  HWND FHandle = 0;
  bool FTerminated = false;
  bool FRunning = false;
  bool FMinimized = false;
  std::vector<std::uint64_t> FMinimizedForms;
  std::string FTitle;
  HICON FIcon = 0;
  std::string FHint;
  bool FShowHint = true;
  TForm* FMainForm = nullptr;
};

class TScreen : public TComponent {
public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().left; }
  int WorkAreaTop() const { return WorkAreaRect().top; }
  int WorkAreaWidth() const { TRect r = WorkAreaRect(); return r.right - r.left; }
  int WorkAreaHeight() const { TRect r = WorkAreaRect(); return r.bottom - r.top; }
  int PixelsPerInch = 96;

  // Index -> cursor handle; the negative indices (and crDefault) are the system's.
  HCURSOR Cursors(int Index);
  void SetCursors(int Index, HCURSOR Value);
  // The cursor over the whole application (crDefault: each control's own).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  int FormCount() const { return static_cast<int>(FForms.size()); }
  TForm* Forms(int Index) const { return FForms.at(static_cast<size_t>(Index)); }
  TForm* ActiveForm() const { return FActiveForm; }
  // The form of this run with that serial, nullptr when it has gone.
  TForm* FormBySerial(std::uint64_t Serial) const;

private:
  friend class TForm;
  friend class TApplication;
  std::vector<TForm*> FForms;
  std::vector<std::pair<int, HCURSOR>> FCursors;
  TForm* FActiveForm = nullptr;
  TCursor FCursor = crDefault;
  bool FOverride = false;
};

extern TApplication* Application;
extern TScreen* Screen;

// Creates the QApplication (unless one exists), the command line, Application and
// Screen, the session signals and the dispatch exception handler.
void InitApplication(int& argc, char** argv);
// Frees Application (its components last created first) and Screen, then the
// QApplication that InitApplication made.
void DoneApplication();
