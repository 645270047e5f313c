// Controls of the class library: TControl, TWinControl, TCustomControl, TGraphicControl.
//
// Messages. Every control takes its messages (Windows numbers, TMessage records)
// through the virtual WndProc, which hands them to the virtual Dispatch. Dispatch
// is the message-method table: each class overrides it with a switch on the
// number that calls its message methods (named after the message: WMDropFiles,
// CMMouseEnter) and passes every other number to its base class's Dispatch; the
// bottom of the chain calls DefaultHandler. A message method that wants the
// inherited behaviour calls the base class's Dispatch with the same message,
// which is what "inherited" does in a message method:
//
//   void TMyForm::Dispatch(TMessage& Message) {
//     switch (Message.Msg) {
//       case WM_DROPFILES: WMDropFiles(Message); return;
//       case WM_SYSCOMMAND: WMSysCommand(Message); return;
//     }
//     TForm::Dispatch(Message);
//   }
//   void TMyForm::WMSysCommand(TMessage& Message) {
//     if (Message.WParam == SC_MINIMIZE) { ...; return; }
//     TForm::Dispatch(Message);   // inherited
//   }
//
// Messages whose number is only known at run time (registered messages) are not
// in any switch: override DefaultHandler, test the number, and call the base
// class's DefaultHandler for the rest. Override WndProc to see every message
// before the table does (call the base class's WndProc to go on).
// Perform sends a message to a control directly; SendMessage and PostMessage to a
// windowed control's Handle reach the same WndProc.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "WinUser.h"


struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  // Mouse messages: the position in the control's client area.
  int XPos() const { return GET_X_LPARAM(LParam); }
  int YPos() const { return GET_Y_LPARAM(LParam); }
};

// The class library's own messages.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 3;
constexpr UINT CM_COLORCHANGED = CM_BASE + 5;
constexpr UINT CM_FONTCHANGED = CM_BASE + 6;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 13;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 22;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 27;
// Keys a control leaves to its dialog (Enter, Escape, Tab, arrows), and
// mnemonics: sent to the form, which offers them to every control.
constexpr UINT CM_DIALOGKEY = CM_BASE + 40;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 41;

// What a control wants of the keys (WM_GETDLGCODE).
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
                  DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20,
                  DLGC_RADIOBUTTON = 0x40, DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;

// The mnemonic of a caption ("&Yes": 'Y'), 0 when none; IsAccel compares without case.
char GetMnemonic(const std::string& Caption);
bool IsAccel(unsigned Char, const std::string& Caption);

constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateBit { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = int;  // a set of TShiftStateBit

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Cursors: Screen->Cursors(index); the negative ones are the system's.
using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crNo = -18, crAppStart = -19,
                  crHelp = -20, crHandPoint = -21, crSizeAll = -22, crSize = -22;

class TWinControl;
class TWidgetHost;  // the Qt side of a windowed control (private part)

// Dragging of controls (Controls_Drag.cpp).
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
// How far (pixels, either way) the pointer moves before a drag that was not
// begun at once starts.
extern int DragThreshold;
// The files (Windows paths) the present drag carries on as the window system's
// drag once it leaves the program's windows, where other programs may take
// them; none: nothing outside takes it. Forgotten when the drag ends.
void SetDragFiles(const std::vector<std::string>& Files);

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Raises WM_WINDOWPOSCHANGING/CHANGED, WM_MOVE and WM_SIZE at once; nothing when
  // nothing changes.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top); }
  virtual TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  int ClientWidth() const { TRect r = ClientRect(); return r.right - r.left; }
  int ClientHeight() const { TRect r = ClientRect(); return r.bottom - r.top; }
  void SetClientWidth(int Value) { SetWidth(FWidth - ClientWidth() + Value); }
  void SetClientHeight(int Value) { SetHeight(FHeight - ClientHeight() + Value); }
  // The screen position of the client area's top left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  // Caption and Text are one text, as in the class library.
  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& Value) { SetText(Value); }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  // The parent's font and colour, followed while these are set; a font or colour
  // of the control's own clears them.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  std::string Hint;
  // The help topic by number (0: the parent's).
  int HelpContext = 0;
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint = true;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // Without OnDragOver a control takes no drag; with it Accept starts True.
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  // The drag begun here ended: Target took it, or nil.
  TEndDragEvent OnEndDrag;

  // Immediate: the drag starts now; else once the pointer has moved past
  // Threshold (-1: DragThreshold). The pointer's moves and the release then go
  // to the drag; Esc cancels it.
  void BeginDrag(bool Immediate, int Threshold = -1);
  // Drop: onto the control the pointer is over, when it takes it.
  void EndDrag(bool Drop);
  bool Dragging() const;
  // The drag manager's calls (DragOver and DragDrop with the control's own
  // coordinates).
  void DragOverMessage(TControl* Source, int X, int Y, TDragState State);
  void DragDropMessage(TControl* Source, int X, int Y);
  virtual void DoEndDrag(TObject* Target, int X, int Y);

  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);

  virtual void Invalidate();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  void BringToFront();
  void SendToBack();
  // The form that holds the control (nullptr when it is on none).
  class TForm* ParentForm() const;
  // A number no other control of this run has, for posts that must not reach a
  // control made later at the same address.
  std::uint64_t Serial() const { return FSerial; }
  virtual bool IsWindowed() const { return false; }

protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void BoundsChanged() {}
  virtual void VisibleChanged() {}
  virtual void TextChanged() {}
  virtual void ColorChanged() { Invalidate(); }
  virtual void FontChanged() { Invalidate(); }
  virtual void CursorChanged() {}
  virtual void EnabledChanged() { Invalidate(); }

  void WMMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double);
  void WMMouseMove(TMessage& Message);
  void WMGetText(TMessage& Message);
  void WMSetText(TMessage& Message);

  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FText;
  TColor FColor = clBtnFace;
  TFont* FFont;
  TCursor FCursor = crDefault;
  bool FShowHint = false;
  bool FClicked = false;  // the left button went down here: its release clicks
  bool FParentFont = true;
  bool FParentColor = false;
  // The parent's font or colour changed: follow it when told to.
  void ParentFontChanged();
  void ParentColorChanged();

private:
  friend class TWinControl;
  TWinControl* FParent = nullptr;
  std::uint64_t FSerial;
  bool FFromParent = false;  // the font or colour being taken from the parent
};

// A control with a window handle of its own (and a widget in the private part).
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The handle is made on first use; its window procedure feeds WndProc.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded() { Handle(); }

  // Child controls in z-order: the last is on top.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
  // The topmost visible child (graphic controls only: windowed ones take their own
  // input) under a point of the client area.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled) const;

  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetVisible(bool Value) override;
  void SetEnabled(bool Value) override;
  void Invalidate() override;
  void Repaint() override;
  bool IsWindowed() const override { return true; }
  virtual bool Focused() const;
  virtual void SetFocus();
  // Visible and enabled here and in every parent.
  bool CanFocus() const;
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  // Where the client area lies in the window (a form's frame and caption bar
  // come before it).
  virtual TPoint ClientOffset() const { return Point(0, 0); }
  // Moves every child control by the distances, as scrolling the client area
  // does: their positions change without a SetBounds of their own.
  void ScrollBy(int DeltaX, int DeltaY);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void Dispatch(TMessage& Message) override;

  TWidgetHost* Widget() const { return FWidget; }
  // Paints the client area on DC (the control's own painting; a custom
  // control's canvas draws on DC meanwhile).
  virtual void PaintWindow(HDC DC);

protected:
  // Top-level windows are listed for the window search.
  virtual bool IsTopLevelWindow() const { return false; }
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // True when the key was handled (Key became 0).
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  void TextChanged() override;
  void CursorChanged() override;
  void ColorChanged() override;
  void FontChanged() override;
  void DefaultHandler(TMessage& Message) override;
  // A child control was added, removed, moved, sized, shown or hidden.
  virtual void ControlsChanged() {}
  // WM_PAINT: the control's painting, then its graphic children.
  void WMPaint(TMessage& Message);
  void PaintControls(HDC DC);
  // Offers a dialog key or a mnemonic to every child, in order, until one takes it.
  void Broadcast(TMessage& Message);
  // A form's widget is a top-level window.
  TWinControl(TComponent* AOwner, bool TopLevel);
  void DestroyHandle();
  void ApplyGeometry();
  // What a move or size by the user does: the new bounds with their messages,
  // as SetWindowPos sends them, past the overridable SetBounds.
  void ChangeBounds(int ALeft, int ATop, int AWidth, int AHeight);

private:
  friend class TControl;
  friend class TForm;
  friend class TWidgetHost;
  void InsertControl(TControl* C);
  void RemoveControl(TControl* C);
  void ApplyVisible();
  // The window system moved or sized a top-level window. While a request of
  // ours is unanswered, a report that differs waits until the reports settle
  // (Settled): what the window manager made of it last is what we keep.
  void WidgetMovedOrSized(int ALeft, int ATop, int AWidth, int AHeight, bool Settled = false);
  void AdoptBounds(int ALeft, int ATop, int AWidth, int AHeight);

  // Keys the control did not take go to its dialog.
  bool DialogKey(TMessage& Message);
  bool DialogChar(TMessage& Message);

  HWND FHandle = 0;
  std::vector<TControl*> FControls;
  TWidgetHost* FWidget = nullptr;
  bool FGeometryPending = false;
  bool FAwaitingWindowManager = false;
  bool FTabStop = false;
  bool FSyncingText = false;

protected:
  bool FTopLevel = false;
};

// The windowed control of ours that has this handle (nullptr for any other).
TWinControl* FindControl(HWND Handle);

// A control's canvas: while the control paints it draws there; at other times
// drawing on it asks the control to repaint.
class TControlCanvas : public TCanvas {
public:
  explicit TControlCanvas(TControl* Control) : FControl(Control) {}

protected:
  HDC CreateHandle() override;

private:
  TControl* FControl;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas; }
  // Called while the control paints, with the canvas on the control.
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

protected:
  TCustomControl(TComponent* AOwner, bool TopLevel);

private:
  TCanvas* FCanvas;
};

// A control without a window: its parent paints it and finds it under the pointer.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  // Made when first asked for.
  TCanvas* Canvas() const;
  bool CanvasAllocated() const { return FCanvas != nullptr; }
  virtual void Paint() {}

protected:
  // A control that sets up its canvas afresh for every paint may let it go
  // once painted, so that the many controls of a window hold none between paints.
  virtual bool KeepsCanvas() const { return true; }
  // The state a canvas made later starts with.
  virtual void CanvasMade(TCanvas*) const {}

private:
  friend class TWinControl;
  void ReleaseCanvas();
  mutable TCanvas* FCanvas = nullptr;
};
