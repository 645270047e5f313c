#include "UniversalTimer.h"

#include <algorithm>
#include <vector>

#include "WinBase.h"
#include "WinUser.h"

namespace {

// The period while no timer is enabled: the system timer keeps running, idle.
constexpr std::uint32_t NoTimerInterval = 0x7FFFFFFF;

// Set while the list of timers changes; a tick arriving meanwhile is dropped.
bool TimerListLock = false;

class TTimerListLock {
public:
  TTimerListLock() : FOld(TimerListLock) { TimerListLock = true; }
  ~TTimerListLock() { TimerListLock = FOld; }
  TTimerListLock(const TTimerListLock&) = delete;
  TTimerListLock& operator=(const TTimerListLock&) = delete;

private:
  bool FOld;
};

// 0 and values with the top bit set never fire and do not set the period.
bool CountsDown(std::uint32_t Interval) {
  return static_cast<std::int32_t>(Interval) > 0;
}

// The shortest period the system timer keeps.
constexpr std::uint32_t ShortestTick = 10;

std::function<std::uint32_t()> TestClock;

// Monotonic milliseconds; differences stay right across the wrap.
std::uint32_t Milliseconds() { return TestClock ? TestClock() : GetTickCount(); }

}  // namespace

// The one system timer behind every TUniTimer.
class TAppTimer : public TObject {
public:
  TAppTimer();
  ~TAppTimer() override;

  void SetEnabled(bool Value);
  // Fresh: a timer whose countdown was just set, counted from now.
  void SetInterval(std::uint32_t Value, TUniTimer* Fresh = nullptr);
  void Recalculate(TUniTimer* Fresh = nullptr);
  void AddTimer(TUniTimer* Timer);
  void RemoveTimer(TUniTimer* Timer);
  // The system timer starts again from now: the time since its last tick is
  // taken off the countdowns (but Fresh's), and its first tick comes when the
  // fastest timers are due.
  void Rephase(TUniTimer* Fresh);
  static void TimerProc(HWND Wnd, UINT Msg, std::uintptr_t IdEvent, DWORD Time);

  bool Running = false;
  std::uint32_t BaseInterval = NoTimerInterval;
  TList Timers;  // every existing timer, in the order of creation
  std::uintptr_t TimerId = 0;
  // The milliseconds the system timer's next tick stands for: the base, or
  // less for the first tick after a new start.
  std::uint32_t TickPeriod = NoTimerInterval;
  std::uint32_t LastTick = 0;  // when it last ticked or started

private:
  void Start(std::uint32_t First);
  unsigned FStarts = 0;  // new starts so far

  // A tick in progress. Handlers may free timers, and a handler's modal loop may
  // run further ticks, so removals move the position and end of every open walk
  // instead of leaving them pointing at freed or shifted entries.
  struct TWalk {
    int Index = 0;
    int Count = 0;
    bool Gone = false;  // the shared timer itself was freed by a handler
  };
  std::vector<TWalk*> FWalks;
};

static TAppTimer* AppTimer = nullptr;

TAppTimer::TAppTimer() {
  SetEnabled(true);
}

TAppTimer::~TAppTimer() {
  SetEnabled(false);
  for (TWalk* w : FWalks) w->Gone = true;
}

void TAppTimer::Start(std::uint32_t First) {
  ++FStarts;
  TickPeriod = First;
  LastTick = Milliseconds();
  TimerId = SetTimer(0, 0, First, &TimerProc);
}

void TAppTimer::SetEnabled(bool Value) {
  if (Value == Running) return;
  Running = Value;
  if (Value)
    Start(BaseInterval);
  else
    KillTimer(0, TimerId);
}

void TAppTimer::SetInterval(std::uint32_t Value, TUniTimer* Fresh) {
  if (Value == BaseInterval) return;
  BaseInterval = Value;
  if (Running) Rephase(Fresh);
}

void TAppTimer::Rephase(TUniTimer* Fresh) {
  if (!Running) return;
  const std::uint32_t gone = Milliseconds() - LastTick;
  // The ticks keep to the fastest timers' time; the others are rounded up to
  // the next tick as ever. A countdown of 0 is a timer that has never fired: it
  // goes at the next tick, whenever that is.
  std::uint32_t first = BaseInterval;
  for (int i = 0; i < Timers.Count(); ++i) {
    auto* t = static_cast<TUniTimer*>(Timers.Items(i));
    if (!t->FEnabled || !CountsDown(t->FInterval) || t->Countdown == 0) continue;
    if (t != Fresh) t->Countdown = t->Countdown > gone ? t->Countdown - gone : 1;
    if (t->FInterval == BaseInterval) first = std::min(first, t->Countdown);
  }
  first = std::min(BaseInterval, std::max(first, ShortestTick));
  // A new system timer; ticks of the old id are ignored.
  KillTimer(0, TimerId);
  Start(first);
}

void TAppTimer::Recalculate(TUniTimer* Fresh) {
  std::uint32_t least = NoTimerInterval;
  for (int i = 0; i < Timers.Count(); ++i) {
    auto* t = static_cast<TUniTimer*>(Timers.Items(i));
    if (t->FEnabled && CountsDown(t->FInterval) && t->FInterval < least) least = t->FInterval;
  }
  SetInterval(least, Fresh);
}

void TAppTimer::AddTimer(TUniTimer* Timer) {
  {
    TTimerListLock lock;
    Timers.Add(Timer);
  }
  if (Timer->FInterval < BaseInterval) SetInterval(Timer->FInterval);
}

void TAppTimer::RemoveTimer(TUniTimer* Timer) {
  int pos;
  {
    TTimerListLock lock;
    pos = Timers.Remove(Timer);
  }
  if (pos >= 0) {
    for (TWalk* w : FWalks) {
      if (pos < w->Count) --w->Count;
      if (pos <= w->Index) --w->Index;
    }
  }
  if (Timer->FInterval <= BaseInterval) Recalculate();
}

void TAppTimer::TimerProc(HWND, UINT, std::uintptr_t IdEvent, DWORD) {
  if (TimerListLock || !AppTimer || IdEvent != AppTimer->TimerId) return;
  TAppTimer* app = AppTimer;
  const std::uint32_t period = app->TickPeriod;
  app->LastTick = Milliseconds();
  if (period != app->BaseInterval) {
    // The short first tick of a new start is over: the base from now on.
    app->TickPeriod = app->BaseInterval;
    app->TimerId = SetTimer(0, app->TimerId, app->BaseInterval, &TimerProc);
  }
  const unsigned starts = app->FStarts;
  // Timers created by a handler are not visited in this tick.
  TWalk walk;
  walk.Count = app->Timers.Count();
  app->FWalks.push_back(&walk);
  struct TWalkEnd {
    TAppTimer* App;
    TWalk* Walk;
    ~TWalkEnd() {
      if (Walk->Gone) return;
      auto& ws = App->FWalks;
      ws.erase(std::find(ws.begin(), ws.end(), Walk));
    }
  } end{app, &walk};

  for (; walk.Index < walk.Count; ++walk.Index) {
    auto* t = static_cast<TUniTimer*>(app->Timers.Items(walk.Index));
    if (!t || !t->FEnabled || !CountsDown(t->FInterval)) continue;
    if (period < t->Countdown) {
      t->Countdown -= period;
    } else {
      t->Countdown = t->FInterval;
      if (t->OnTimer) {
        t->OnTimer(t);
        if (walk.Gone) return;
      }
    }
  }
  // A handler started the system timer anew before the timers after it were
  // counted down: its first tick is worked out again from where they are now.
  if (app->FStarts != starts) app->Rephase(nullptr);
}

TUniTimer::TUniTimer(TComponent* AOwner) : TComponent(AOwner) {
  if (!AppTimer) AppTimer = new TAppTimer;
  AppTimer->AddTimer(this);
}

TUniTimer::~TUniTimer() {
  if (AppTimer) AppTimer->RemoveTimer(this);
}

void TUniTimer::SetInterval(std::uint32_t Value) {
  if (Value == FInterval) return;
  Countdown = Value;
  FInterval = Value;
  if (AppTimer) AppTimer->Recalculate(this);
}

void TUniTimer::Restart() {
  Countdown = FInterval;
  if (AppTimer && FEnabled && CountsDown(FInterval)) AppTimer->Rephase(this);
}

void TUniTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (AppTimer) AppTimer->Recalculate();
}

void UniversalTimerFinalization() {
  TAppTimer* app = AppTimer;
  AppTimer = nullptr;
  delete app;
}

void UniTimerTickForTest() {
  if (AppTimer) TAppTimer::TimerProc(0, WM_TIMER, AppTimer->TimerId, 0);
}

std::uint32_t UniTimerBaseIntervalForTest() {
  return AppTimer ? AppTimer->BaseInterval : 0;
}

std::uint32_t UniTimerNextTickForTest() {
  if (!AppTimer) return 0;
  const std::uint32_t gone = Milliseconds() - AppTimer->LastTick;
  return AppTimer->TickPeriod > gone ? AppTimer->TickPeriod - gone : 0;
}

void SetUniTimerClockForTest(std::function<std::uint32_t()> Clock) { TestClock = std::move(Clock); }
