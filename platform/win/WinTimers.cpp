// Timers: QTimers that post WM_TIMER, so they fire in every loop, modal ones too.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

#include "WinBase.h"
#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

struct TimerEntry {
  HWND Wnd = 0;
  std::uintptr_t Id = 0;
  TIMERPROC Proc = nullptr;
  std::unique_ptr<QTimer> Timer;
  std::uint64_t Serial = 0;
  bool Pending = false;  // one WM_TIMER waits at most, as Windows keeps it
};

using Key = std::pair<HWND, std::uintptr_t>;
std::map<Key, std::unique_ptr<TimerEntry>> gTimers;
std::uint64_t gNextSerial = 1;
std::uintptr_t gNextThreadTimer = 1;

TimerEntry* Find(const Key& K, std::uint64_t Serial) {
  auto it = gTimers.find(K);
  if (it == gTimers.end() || it->second->Serial != Serial) return nullptr;
  return it->second.get();
}

void Fire(const Key& K, std::uint64_t Serial) {
  TimerEntry* t = Find(K, Serial);
  if (!t || t->Pending) return;
  t->Pending = true;
  winpriv::PostLocalChecked(t->Wnd, WM_TIMER, t->Id, reinterpret_cast<LPARAM>(t->Proc), [K, Serial] {
    // A timer killed or set anew since this was posted sends nothing.
    TimerEntry* e = Find(K, Serial);
    if (!e) return false;
    e->Pending = false;
    return true;
  });
}

// Timers live as long as the application object: it takes them along when it goes.
void WatchApplication() {
  static QPointer<QCoreApplication> watched;
  QCoreApplication* app = QCoreApplication::instance();
  if (watched == app) return;
  watched = app;
  QObject::connect(app, &QObject::destroyed, [] { gTimers.clear(); });
}

}  // namespace

std::uintptr_t SetTimer(HWND Wnd, std::uintptr_t IdEvent, UINT Elapse, TIMERPROC Proc) {
  if (!QCoreApplication::instance()) return 0;
  WatchApplication();
  if (Wnd != 0 && !IsWindow(Wnd)) return 0;
  if (Wnd != 0 && winpriv::IsRemoteHandle(Wnd)) return 0;
  std::uintptr_t id = IdEvent;
  if (Wnd == 0) {
    if (id == 0 || !gTimers.count({0, id})) {
      while (gTimers.count({0, gNextThreadTimer})) ++gNextThreadTimer;
      id = gNextThreadTimer++;
    }
  }
  if (Elapse < 10) Elapse = 10;
  if (Elapse > 0x7FFFFFFF) Elapse = 0x7FFFFFFF;
  Key key{Wnd, id};
  auto& slot = gTimers[key];
  if (!slot) slot = std::make_unique<TimerEntry>();
  TimerEntry& t = *slot;
  t.Wnd = Wnd;
  t.Id = id;
  t.Proc = Proc;
  t.Serial = gNextSerial++;
  t.Pending = false;
  t.Timer = std::make_unique<QTimer>();
  // A system timer never comes early; a coarse one may by 5 %, and the clock's
  // minute tick would then come seconds before the minute it is meant to show.
  t.Timer->setTimerType(Qt::PreciseTimer);
  std::uint64_t serial = t.Serial;
  QObject::connect(t.Timer.get(), &QTimer::timeout, [key, serial] { Fire(key, serial); });
  t.Timer->start(static_cast<int>(Elapse));
  return Wnd != 0 && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND Wnd, std::uintptr_t IdEvent) {
  auto it = gTimers.find({Wnd, IdEvent});
  if (it == gTimers.end()) return FALSE;
  std::unique_ptr<TimerEntry> t = std::move(it->second);
  gTimers.erase(it);
  // Fire only posts, so the QTimer is never inside its own signal here.
  t->Timer->stop();
  return TRUE;
}

namespace winpriv {
void KillWindowTimers(HWND Wnd) {
  for (auto it = gTimers.begin(); it != gTimers.end();) {
    if (it->first.first == Wnd && Wnd != 0) {
      it->second->Timer->stop();
      it = gTimers.erase(it);
    } else {
      ++it;
    }
  }
}
}  // namespace winpriv
