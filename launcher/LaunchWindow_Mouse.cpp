// A launch window and the mouse: hot tracking of its buttons, moving and
// resizing a button or the clock with Ctrl held (on the window's grid), the
// rubber band that selects buttons and the drag of a selection, the right
// click on the background, and the window's small handlers for its buttons.
#include <climits>
#include <cstdlib>
#include <vector>

#include "AlarmClock.h"
#include "File_Menu.h"
#include "File_Menu_Forms.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "TaskMainMenu.h"
#include "UniversalDialog.h"
#include "WinUser.h"
#include "_Popups.h"

namespace {

// Both tests use <=, so the zone covers positions 0 to 5 on the left and top, but on a control 40
// wide only 35 to 39 on the right.
constexpr int ZoneWidth = 5;
constexpr int BandThreshold = 16;
constexpr int BandPenWidth = 4;
constexpr int BandRounding = 16;
// One past the border codes 0 to 7; ZoneCursor and ResizeStep have no case for it and take their
// default.
constexpr int InsideZone = 8;
constexpr int MaxInt = INT_MAX;

bool HighlightButtons() { return Options && Options->data.LB_HighlightButtons; }

// The border zone of a control under (X, Y), relative to it; true inside.
bool HitZone(TLaunchWindow* Window, TControl* Control, int X, int Y, int& Zone) {
  Zone = InsideZone;
  // False with Zone left at InsideZone means there is nothing to grab, so ZoneCursor then gives
  // the default cursor.
  if (!Control || Control == Window) return false;
  const bool left = X <= ZoneWidth, top = Y <= ZoneWidth;
  const bool right = Control->Width() - X <= ZoneWidth, bottom = Control->Height() - Y <= ZoneWidth;
  // Corners come before edges because a corner point passes two edge tests. On a 60 by 40 control,
  // (58, 3) is 2 from the right and 3 from the top, giving zone 0 and not 7 or 2.
  if (left && top) Zone = 4;
  else if (left && bottom) Zone = 1;
  else if (left) Zone = 6;
  else if (right && top) Zone = 0;
  else if (right && bottom) Zone = 5;
  else if (right) Zone = 7;
  else if (top) Zone = 2;
  else if (bottom) Zone = 3;
  return Zone == InsideZone;
}

TCursor ZoneCursor(int Zone) {
  switch (Zone) {
    case 4:
    case 5: return crSizeNWSE;
    case 0:
    case 1: return crSizeNESW;
    case 6:
    case 7: return crSizeWE;
    case 2:
    case 3: return crSizeNS;
    default: return crDefault;
  }
}

void SetControlCursor(TControl* Control, TCursor Cursor) {
  if (Control && Control->Cursor() != Cursor) Control->SetCursor(Cursor);
}

bool AnyButtonDown(TShiftState Shift) { return (Shift & (ssLeft | ssRight | ssMiddle)) != 0; }

// Integer division cuts towards zero: on a grid of 8, (29, -5) becomes (24, 0). The grid step must
// not be zero.
TPoint SnapPoint(TLaunchWindow* Window, TPoint P) {
  const int g = Window->Granularity();
  return Point((P.x / g) * g, (P.y / g) * g);
}

}  // namespace

// ---- Shared helpers

TLaunchButton* WindowHotButton(TLaunchWindow* Window) {
  // HotButton is not tied to one window, so the parent is checked before the button counts as this
  // window's.
  auto* b = dynamic_cast<TLaunchButton*>(HotButton);
  return b && Window && b->Parent() == Window ? b : nullptr;
}

// The window is not looked at: a null Button cools whichever button is hot, even one in another
// window.
void SetHotButton(TLaunchWindow*, TGraphicButton* Button) {
  if (Button) {
    if (!Button->IsHot()) Button->SetHot(true);
  } else if (HotButton) {
    HotButton->SetHot(false);
  }
}

TControl* ControlAtPoint(TLaunchWindow* Window, const TPoint& P) {
  if (!Window || P.x < 0 || P.y < 0 || P.x >= Window->ClientWidth() || P.y >= Window->ClientHeight()) return nullptr;
  // Searched from the last control down, so where two overlap the one with the higher index wins.
  // Hidden and disabled controls are passed over, and a point on none of the others yields the
  // window itself.
  for (int i = Window->ControlCount() - 1; i >= 0; --i) {
    TControl* c = Window->Controls(i);
    if (c->Visible() && c->Enabled() && P.x >= c->Left() && P.x < c->Left() + c->Width() && P.y >= c->Top() &&
        P.y < c->Top() + c->Height())
      return c;
  }
  return Window;
}

TControl* ControlUnderCursor(TLaunchWindow* Window) {
  POINT p;
  if (!Window || !GetCursorPos(&p)) return nullptr;
  return ControlAtPoint(Window, Window->ScreenToClient(Point(p.x, p.y)));
}

void ReverseZOrder(TLaunchWindow* Window) {
  // Going down, a control moved to the end of the list does not shift those still to come: A B C
  // becomes A C B, then C B A.
  for (int i = Window->ControlCount() - 1; i >= 0; --i) Window->Controls(i)->BringToFront();
  Window->Invalidate();
}

// Undoes what EndBand set up: the selection marks, the move cursors, and the window's move and
// release handlers, which InitMouseHandlers puts back to the normal ones.
void EndButtonSelection(TLaunchWindow* Window) {
  if (!Window) return;
  for (int i = 0; i < Window->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TLaunchButton*>(Window->Controls(i))) {
      b->SetSelected(false);
      b->SetCursor(Window->ButtonCursor);
    }
  Window->InitMouseHandlers();
}

// ---- The window's handlers

void TLaunchWindow::InitMouseHandlers() {
  OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    LaunchWindowMouseDown(Sender, Button, Shift, X, Y);
  };
  OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) { LaunchWindowMouseMove(Sender, Shift, X, Y); };
  OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    LaunchWindowMouseUp(Sender, Button, Shift, X, Y);
  };
  ButtonHandlers.OnDestroyed = [this](TObject* Sender) { ButtonDestroyed(Sender); };
  ButtonHandlers.OnLaunchedApp = [this](TObject* Sender) { ButtonLaunched(Sender); };
  ButtonHandlers.OnFileMenuDestroyed = [this](TObject* Sender) { FileMenuClosed(Sender); };
}

// True means that Ctrl is held with no button down and the cursor now shows what a press would do.
// One control at a time wears such a cursor; HintCursorSaved holds its own until the pointer goes
// to another control, Ctrl is released or a button is pressed.
bool TLaunchWindow::UpdateResizeCursor(TControl* Sender, TShiftState Shift, int X, int Y) {
  if ((Shift & ssCtrl) && !AnyButtonDown(Shift) && Sender) {
    // On the same control the saved cursor is left alone; saving again would take the hint cursor
    // for the control's own.
    if (!HintCursorControl) {
      HintCursorSaved = Sender->Cursor();
    } else if (HintCursorControl != Sender) {
      SetControlCursor(HintCursorControl, HintCursorSaved);
      HintCursorSaved = Sender->Cursor();
    }
    HintCursorControl = Sender;
    int zone;
    SetControlCursor(Sender, HitZone(this, Sender, X, Y, zone) ? MoveCursor : ZoneCursor(zone));
    return true;
  }
  if (HintCursorControl) {
    SetControlCursor(HintCursorControl, HintCursorSaved);
    HintCursorControl = nullptr;
  }
  return false;
}

void TLaunchWindow::LaunchWindowMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto* control = dynamic_cast<TControl*>(Sender);
  // A Ctrl+left press never launches.
  if (auto* b = dynamic_cast<TLaunchButton*>(Sender)) b->LaunchOnClick = !(Button == mbLeft && (Shift & ssCtrl));
  // Kept in the window's coordinates, since those relative to the control would shift as the
  // control moves under the pointer.
  if (Shift & ssLeft) {
    int x = X, y = Y;
    ControlOffset(this, control, x, y);
    MouseDownPos = Point(x, y);
  }
  if (!control || control == this || !(Shift & ssCtrl)) return;
  // With a button down this puts the control's own cursor back, so it must come before
  // DragCursorSaved is read; otherwise the drag would end by restoring a hint cursor.
  UpdateResizeCursor(control, Shift, X, Y);
  DragControl = control;
  control->BringToFront();
  WindowCursorSaved = Cursor();
  DragCursorSaved = control->Cursor();
  // The control's own handlers are kept aside for the length of the drag; EndMoveResize gives them
  // back.
  SavedMouseMove = control->OnMouseMove;
  SavedMouseUp = control->OnMouseUp;
  OnMouseMove = [this](TObject* S, TShiftState Sh, int PX, int PY) { LaunchWindowMouseMove(S, Sh, PX, PY); };
  control->OnMouseMove = OnMouseMove;
  control->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int PX, int PY) {
    LaunchWindowMouseUp(S, B, Sh, PX, PY);
  };
  // MoveStep and ResizeStep work from these bounds and not from the current ones, so rounding to
  // the grid does not add up over many moves.
  DragStartBounds = {control->Left(), control->Top(), control->Width(), control->Height()};
  int zone;
  if (HitZone(this, control, X, Y, zone)) {
    Moving = true;
    Resizing = false;
    SetCursor(MoveCursor);
    control->SetCursor(MoveCursor);
  } else {
    Resizing = true;
    Moving = false;
    ResizeZone = zone;
    LastResizeDelta = Point(0, 0);
    SetCursor(ZoneCursor(zone));
    control->SetCursor(ZoneCursor(zone));
  }
}

// The order of the steps matters: hot tracking and the pointer's position first, then the rubber
// band, which returns early, then the cursor hint, and last the move or resize of DragControl.
void TLaunchWindow::LaunchWindowMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  SetHotTaskItem(this, nullptr);
  if (FileMenuRenaming || ModalBusy) return;
  auto* button = dynamic_cast<TLaunchButton*>(Sender);
  // While KeyNavigationHold is above zero a button turns hot even with highlighting off; each such
  // move takes one off the count.
  if (button && (HighlightButtons() || KeyNavigationHold > 0)) {
    SetHotButton(this, button);
    if (KeyNavigationHold > 0) --KeyNavigationHold;
  } else {
    SetHotButton(this, nullptr);
  }
  auto* control = dynamic_cast<TControl*>(Sender);
  DropTarget = nullptr;
  int x = X, y = Y;
  ControlOffset(this, control, x, y);
  LastMousePos = Point(x, y);
  // Focus is taken only while the application is active, so a pointer passing over the window does
  // not pull it from another program. An open dialog goes before the window.
  if (Application && Application->Active()) {
    if (TForm* dialog = ActiveUniversalDialog()) SetFocusSafe(dialog);
    else SetFocusSafe(this);
  }
  // The rubber band.
  if (!Moving && !Resizing && (Shift & ssLeft)) {
    if (Selecting) {
      DrawBand();
      return;
    }
    // An x of -1 marks a press already used up. The two distances are added: 10 across and 6 down
    // make 16 and start nothing, 10 and 7 do.
    if (MouseDownPos.x != -1 &&
        std::abs(LastMousePos.x - MouseDownPos.x) + std::abs(LastMousePos.y - MouseDownPos.y) > BandThreshold) {
      Selecting = true;
      BandCorner.x = -1;
      if (auto* b = dynamic_cast<TLaunchButton*>(ControlAtPoint(this, MouseDownPos))) b->SetSelected(true);
      DrawBand();
      return;
    }
  }
  if (CurrentFileMenu) {
    CurrentFileMenu->SetHotItem(nullptr);
    CurrentFileMenu = nullptr;
  }
  if (DropTargetFileMenu) {
    DropTargetFileMenu->SetDropTarget(nullptr);
    DropTargetFileMenu = nullptr;
  }
  FileMenuDragStatus(this, false);
  ArmAutoHide();
  if (!control) return;
  if (UpdateResizeCursor(control, Shift, X, Y)) return;
  if (!Moving && !Resizing) return;
  // A move without the left button ends a drag whose release did not arrive here.
  if (!(Shift & ssLeft)) {
    EndMoveResize();
    return;
  }
  if (!DragControl || (control != this && control->Parent() != this)) return;
  if (Moving) MoveStep(x, y);
  else ResizeStep(x, y);
}

// The position is limited first and rounded down after, so the control stays inside the window and
// on the grid. With a grid of 8, a start at 40 and a pointer 13 further right, 53 becomes 48.
void TLaunchWindow::MoveStep(int X, int Y) {
  const int g = Granularity();
  const int dx = X - MouseDownPos.x, dy = Y - MouseDownPos.y;
  TControl* c = DragControl;
  c->SetLeft((Limit(DragStartBounds.Left + dx, 0, ClientWidth() - c->Width()) / g) * g);
  c->SetTop((Limit(DragStartBounds.Top + dy, 0, ClientHeight() - c->Height()) / g) * g);
}

void TLaunchWindow::ResizeStep(int X, int Y) {
  const int g = Granularity();
  // The pointer's travel is cut to whole grid steps towards zero, so on a grid of 8 nothing
  // changes until it has gone 8 pixels either way.
  const int dx = ((X - MouseDownPos.x) / g) * g, dy = ((Y - MouseDownPos.y) / g) * g;
  if (dx == LastResizeDelta.x && dy == LastResizeDelta.y) return;
  LastResizeDelta = Point(dx, dy);
  const TDragBounds& s = DragStartBounds;
  int left = s.Left, top = s.Top, width = s.Width, height = s.Height;
  // Dragging the top or left edge keeps the opposite one in place: left 80 and width 64 dragged by
  // -16 become 64 and 80, and the right edge stays at 144.
  auto fromTop = [&] {
    top = s.Top + dy;
    height = s.Height - dy;
  };
  auto fromLeft = [&] {
    left = s.Left + dx;
    width = s.Width - dx;
  };
  // Here the size itself is rounded down, not just the change: 60 wide dragged by 8 gives 68,
  // which becomes 64.
  auto toRight = [&] { width = ((s.Width + dx) / g) * g; };
  auto toBottom = [&] { height = ((s.Height + dy) / g) * g; };
  switch (ResizeZone) {
    case 0: fromTop(); toRight(); break;
    case 1: toBottom(); fromLeft(); break;
    case 2: fromTop(); break;
    case 3: toBottom(); break;
    case 4: fromTop(); fromLeft(); break;
    case 5: toBottom(); toRight(); break;
    case 6: fromLeft(); break;
    case 7: toRight(); break;
    default: MessageBeep(0); return;
  }
  DragControl->SetBounds(left, top, Max(width, g), Max(height, g));
}

// Reached from a release or from a move without the left button. DragControl is cleared before the
// rearranging, which comes last because it reflows the buttons: where a button was dropped then
// counts only for its order among buttons of equal height and caption rank.
void TLaunchWindow::EndMoveResize() {
  Moving = false;
  Resizing = false;
  SetCursor(WindowCursorSaved);
  TControl* c = DragControl;
  if (!c) return;
  DragControl = nullptr;
  c->OnMouseMove = SavedMouseMove;
  c->OnMouseUp = SavedMouseUp;
  SavedMouseMove = nullptr;
  SavedMouseUp = nullptr;
  c->SetCursor(DragCursorSaved);
  if (AutoArrange) ArrangeControls(true);
}

void TLaunchWindow::LaunchWindowMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  if (Moving || Resizing) {
    EndMoveResize();
  } else if (Selecting) {
    EndBand();
  } else if (Button == mbRight && Sender == this) {
    NewButtonPos = Point(X, Y);
    ShowLaunchWindowMenu(this, true);
  }
}

// ---- The rubber band

void TLaunchWindow::DrawBand() {
  // Drawn by the window's painting, over its controls.
  BandCorner = LastMousePos;
  Invalidate();
}

void TLaunchWindow::PaintBand(HDC DC) {
  // A corner at -1 means that no band has been drawn yet or that it has just ended.
  if (!Selecting || BandCorner.x == -1 || !DC) return;
  TCanvas c;
  c.SetHandle(DC);
  c.Pen()->SetWidth(BandPenWidth);
  // Inverting what lies beneath needs no colour chosen to suit the background.
  c.Pen()->SetMode(pmNot);
  c.Brush()->SetStyle(bsClear);
  c.RoundRect(BandCorner.x, BandCorner.y, MouseDownPos.x, MouseDownPos.y, BandRounding, BandRounding);
  // The device context belongs to the caller, so the canvas lets go of it before it is destroyed.
  c.SetHandle(0);
}

void TLaunchWindow::EndBand() {
  // The band may be pulled up or to the left, so the corners are put in order first.
  const TRect band = Rect(Min(MouseDownPos.x, LastMousePos.x), Min(MouseDownPos.y, LastMousePos.y),
                          Max(MouseDownPos.x, LastMousePos.x), Max(MouseDownPos.y, LastMousePos.y));
  // Starts inside out, so the first button caught sets all four sides.
  SelectionBounds = Rect(MaxInt, MaxInt, -MaxInt, -MaxInt);
  bool any = false;
  // Only the window's handlers change: its buttons and its clock hand their
  // events on to the window, other controls keep their own.
  OnMouseMove = [this](TObject* S, TShiftState Sh, int PX, int PY) { SelectionMouseMove(S, Sh, PX, PY); };
  OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int PX, int PY) { SelectionMouseUp(S, B, Sh, PX, PY); };
  std::vector<TLaunchButton*> buttons;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TLaunchButton*>(Components(i))) buttons.push_back(b);
  for (TLaunchButton* b : buttons) {
    const TRect r = b->BoundsRect();
    // The band's rectangle holds the pixels of both its corners.
    const bool meets = r.left <= band.right && band.left < r.right && r.top <= band.bottom && band.top < r.bottom;
    if (meets) {
      SelectionBounds.left = Min(SelectionBounds.left, r.left);
      SelectionBounds.top = Min(SelectionBounds.top, r.top);
      // SelectionBounds holds the last pixel inside, unlike BoundsRect: a button at 16 and 48 wide
      // has right 64 and is stored as 63. SelectionMouseMove's limits count on this.
      SelectionBounds.right = Max(SelectionBounds.right, r.right - 1);
      SelectionBounds.bottom = Max(SelectionBounds.bottom, r.bottom - 1);
      b->SetSelected(true);
      b->SetCursor(MoveCursor);
      b->BringToFront();
      any = true;
    } else {
      b->SetSelected(false);
    }
  }
  // Nothing caught: no bounds, so a drag before the next release moves nothing.
  if (!any) SelectionBounds = Rect(0, 0, -1, -1);
  Selecting = false;
  BandCorner.x = -1;
  // Marks the press as used up, so no new band starts before the next left press.
  MouseDownPos.x = -1;
  Invalidate();
  ResetAutoHide();
  CurrentWindow = this;
  // A band that caught nothing opens no menu; the next release ends the selection.
  if (any && fmPopups && ppButtons) fmPopups->PopupMenuAt(ppButtons, nullptr, 0, false);
}

// ---- Dragging a selection

void TLaunchWindow::SelectionMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (!(Shift & ssLeft)) {
    SelectionDragging = false;
    return;
  }
  // The empty bounds EndBand leaves when nothing was caught.
  if (SelectionBounds.right < SelectionBounds.left) return;
  int x = X, y = Y;
  ControlOffset(this, dynamic_cast<TControl*>(Sender), x, y);
  const TPoint p = SnapPoint(this, Point(x, y));
  // The first move with the button down only sets the anchor. From then on BandCorner holds the
  // snapped point up to which the selection has followed.
  if (!SelectionDragging) {
    MouseDownPos = p;
    BandCorner = p;
    SelectionDragging = true;
    return;
  }
  int dx = p.x - BandCorner.x, dy = p.y - BandCorner.y;
  bool movedX = false, movedY = false;
  // Each axis is tested alone, so a selection stopped at one edge still slides along it. A step
  // that does not fit is refused whole and BandCorner stays: in a window 200 wide with right at
  // 183, 16 passes (199) and 24 does not (207).
  if (SelectionBounds.left + dx >= 0 && ClientWidth() > SelectionBounds.right + dx) {
    SelectionBounds.left += dx;
    SelectionBounds.right += dx;
    BandCorner.x = p.x;
    movedX = true;
  }
  if (SelectionBounds.top + dy >= 0 && ClientHeight() > SelectionBounds.bottom + dy) {
    SelectionBounds.top += dy;
    SelectionBounds.bottom += dy;
    BandCorner.y = p.y;
    movedY = true;
  }
  if (!movedX) dx = 0;
  if (!movedY) dy = 0;
  if (dx == 0 && dy == 0) return;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* b = dynamic_cast<TLaunchButton*>(Controls(i));
    if (b && b->Selected()) b->SetBounds(b->Left() + dx, b->Top() + dy, b->Width(), b->Height());
  }
}

// Any release ends the selection, whether or not it was dragged.
void TLaunchWindow::SelectionMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  EndButtonSelection(this);
  SelectionDragging = false;
  if (AutoArrange) ArrangeControls(true);
}

// ---- The non-client area and the buttons' events

void TLaunchWindow::WMNCMouseMove(TMessage& Message) {
  // The pointer is off the client area, so no button stays hot.
  SetHotButton(this, nullptr);
  if (!ModalBusy && Application && Application->Active()) SetFocusSafe(this);
  ArmAutoHide();
  if (HighlightButtons() && TaskMenuBar)
    SetHotTaskItem(this, static_cast<TTaskMenuItem*>(TaskMenuBar->ItemAtPoint(Point(Message.XPos(), Message.YPos()))));
  Message.Result = 0;
}

void TLaunchWindow::ButtonDestroyed(TObject* Sender) {
  if (HotButton && HotButton == Sender) SetHotButton(this, nullptr);
  if (CurrentButton && CurrentButton == Sender) CurrentButton = nullptr;
  // Buttons that go down with their window must not each set off a new layout.
  if (!IsDestroying() && AutoArrange) ArrangeControls(true);
}

void TLaunchWindow::ButtonLaunched(TObject*) {
  if (HideOnLaunch) HideLaunchWindow(this, true);
}

void TLaunchWindow::FileMenuClosed(TObject*) {
  // Puts the window's composed caption back once a file menu is gone.
  SetCaption(ComposedCaption);
  ResetAutoHide();
}

void TLaunchWindow::Notification(TComponent* AComponent, TOperation Operation) {
  TBitmapForm::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // The dragged control is going away: its saved handlers are dropped and not given back, and the
  // drag ends without EndMoveResize, which would write to the control.
  if (AComponent == DragControl) {
    DragControl = nullptr;
    SavedMouseMove = nullptr;
    SavedMouseUp = nullptr;
    Moving = false;
    Resizing = false;
    // The rest of that drag starts no rubber band.
    MouseDownPos.x = -1;
    if (!IsDestroying()) SetCursor(WindowCursorSaved);
  }
  if (AComponent == HintCursorControl) HintCursorControl = nullptr;
}
