// The program's timer component. Every TUniTimer rides on one shared thread
// timer whose period is the smallest interval of the enabled timers; each tick
// counts every enabled timer down by that period, so an interval is rounded up
// to a whole number of periods. Timers fire in the order they were created.
// When the period changes, the time since the last tick is taken off every
// countdown and the first tick of the new period comes when the fastest timer
// is due, so no timer loses or gains the part of a period already gone.
#pragma once
#include <cstdint>
#include <functional>

#include "Classes.h"

class TAppTimer;

class TUniTimer : public TComponent {
public:
  explicit TUniTimer(TComponent* AOwner);
  ~TUniTimer() override;

  TNotifyEvent OnTimer;

  // Milliseconds; 0 or a value with the top bit set never fires.
  std::uint32_t Interval() const { return FInterval; }
  // A new value restarts the countdown at that value; the same value changes nothing.
  void SetInterval(std::uint32_t Value);
  bool Enabled() const { return FEnabled; }
  // The countdown is kept, so a timer enabled again goes on where it stopped.
  void SetEnabled(bool Value);
  // The countdown starts again at the interval, counted from now.
  void Restart();

private:
  friend class TAppTimer;

  std::uint32_t FInterval = 1000;
  std::uint32_t Countdown = 0;  // a new timer fires at the first tick
  bool FEnabled = true;
};

// The end of the unit: stops the shared timer. Called once by the program after
// its run, before the forms are destroyed; timers freed afterwards just go.
void UniversalTimerFinalization();

// Tests: one tick of the shared timer, as the running system timer delivers it.
void UniTimerTickForTest();
// Tests: the shared timer's period ($7FFFFFFF while no timer is enabled); 0 when
// there is no shared timer.
std::uint32_t UniTimerBaseIntervalForTest();
// Tests: milliseconds from now until the system timer's next tick is due.
std::uint32_t UniTimerNextTickForTest();
// Tests: the monotonic milliseconds the shared timer measures with (nullptr:
// the system's).
void SetUniTimerClockForTest(std::function<std::uint32_t()> Clock);
