#include "UniversalTimer.h"

#include <algorithm>
#include <vector>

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

}  // namespace

// The one system timer behind every TUniTimer.
class TAppTimer : public TObject {
public:
  TAppTimer();
  ~TAppTimer() override;

  void SetEnabled(bool Value);
  void SetInterval(std::uint32_t Value);
  void Recalculate();
  void AddTimer(TUniTimer* Timer);
  void RemoveTimer(TUniTimer* Timer);
  static void TimerProc(HWND Wnd, UINT Msg, std::uintptr_t IdEvent, DWORD Time);

  bool Running = false;
  std::uint32_t BaseInterval = NoTimerInterval;
  TList Timers;  // every existing timer, in the order of creation
  std::uintptr_t TimerId = 0;

private:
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

void TAppTimer::SetEnabled(bool Value) {
  if (Value == Running) return;
  Running = Value;
  if (Value)
    TimerId = SetTimer(0, 0, BaseInterval, &TimerProc);
  else
    KillTimer(0, TimerId);
}

void TAppTimer::SetInterval(std::uint32_t Value) {
  if (Value == BaseInterval) return;
  BaseInterval = Value;
  if (Running) {
    // A new system timer with the new period; ticks of the old id are ignored.
    SetEnabled(false);
    SetEnabled(true);
  }
}

void TAppTimer::Recalculate() {
  std::uint32_t least = NoTimerInterval;
  for (int i = 0; i < Timers.Count(); ++i) {
    auto* t = static_cast<TUniTimer*>(Timers.Items(i));
    if (t->FEnabled && CountsDown(t->FInterval) && t->FInterval < least) least = t->FInterval;
  }
  SetInterval(least);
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
    if (app->BaseInterval < t->Countdown) {
      t->Countdown -= app->BaseInterval;
    } else {
      t->Countdown = t->FInterval;
      if (t->OnTimer) {
        t->OnTimer(t);
        if (walk.Gone) return;
      }
    }
  }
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
  if (AppTimer) AppTimer->Recalculate();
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
