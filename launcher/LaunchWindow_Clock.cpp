// The clock of a launch window: made, wired, read and switched off.
#include "AlarmClock.h"
#include "LaunchWindow.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "UD_LaunchWindow.h"
#include "_Popups.h"

namespace {

// The window's handlers are looked up at each event, as for its buttons, so
// they may be set after the clock was made.
void WireClock(TLaunchWindow* W, TClock* C) {
  C->OnMouseDown = [W](TObject* Sender, TMouseButton B, TShiftState Shift, int X, int Y) {
    if (auto h = W->OnMouseDown) h(Sender, B, Shift, X, Y);
  };
  C->OnMouseMove = [W](TObject* Sender, TShiftState Shift, int X, int Y) {
    if (auto h = W->OnMouseMove) h(Sender, Shift, X, Y);
  };
  C->OnMouseUp = [W](TObject* Sender, TMouseButton B, TShiftState Shift, int X, int Y) {
    if (auto h = W->OnMouseUp) h(Sender, B, Shift, X, Y);
  };
  C->OnDragOver = [W](TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    W->LaunchWindowDragOver(Sender, Source, X, Y, State, Accept);
  };
  C->OnTickOver = [W](TObject* Sender) { W->ClockTickOver(Sender); };
  C->OnRightDblClick = [W](TObject* Sender) {
    if (W->ButtonHandlers.OnRightDblClick) W->ButtonHandlers.OnRightDblClick(Sender);
  };
  C->OnContextMenu = [](TObject* Sender) {
    if (fmPopups) fmPopups->ShowClockContextMenu(Sender);
  };
}

// However the clock goes, the window lets go of it.
void WatchClock(TLaunchWindow* W, TClock* C) {
  C->OnDestroyed = [W](TObject* Sender) {
    if (W->Clock == Sender) W->Clock = nullptr;
    if (W->DropTarget == Sender) W->DropTarget = nullptr;
  };
}

}  // namespace

void TLaunchWindow::SetCreateClock(bool Value) {
  if (Value) {
    if (Clock) return;
    Clock = new TClock(this, AlarmTimer);
    WatchClock(this, Clock);
    WireClock(this, Clock);
    Clock->SetWidth(Min(Clock->Width(), ClientWidth()));
    if (Clock->Width() <= ClientWidth()) Clock->SetLeft(0);
    if (AutoArrange) ArrangeControls(true);
  } else {
    // The primary window always keeps its clock.
    if (IsPrimary() || !Clock) return;
    delete Clock;
    Clock = nullptr;
    if (AutoArrange) ArrangeControls(true);
  }
}

void TLaunchWindow::ClockTickOver(TObject*) { UpdateCaption(); }

void TLaunchWindow::WMTimeChange(TMessage& Message) {
  if (Clock) Clock->TimeChanged();
  TBitmapForm::Dispatch(Message);
}

void ReadClock(TLaunchWindow* W, TRegistryEx* Reg) {
  W->Clock = new TClock(W, AlarmTimer);
  WatchClock(W, W->Clock);
  try {
    bool created = LoadClock(W->Clock, Reg, "Clock", W->IsPrimary());
    if (created || W->IsPrimary()) {
      WireClock(W, W->Clock);
    } else {
      delete W->Clock;
      W->Clock = nullptr;
    }
  } catch (...) {
    delete W->Clock;
    W->Clock = nullptr;
    throw;
  }
}

// The launch window page asks through these.
bool WindowHasClock(TLaunchWindow* Window) { return Window && Window->GetCreateClock(); }

void SetWindowCreateClock(TLaunchWindow* Window, bool Value) {
  if (Window) Window->SetCreateClock(Value);
}
