// WM_TIMECHANGE: when the system clock is set, every top-level window of ours
// hears of it, as Windows tells them all. A real-time timer armed far ahead
// with TFD_TIMER_CANCEL_ON_SET never fires; the kernel cancels it when the
// clock jumps, which wakes us without any polling.
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

int gFd = -1;
QPointer<QSocketNotifier> gNotifier;

bool Arm() {
  itimerspec spec = {};
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // About thirty years ahead: far enough never to expire, small enough for any time_t.
  spec.it_value.tv_sec = now.tv_sec + 30L * 365 * 24 * 3600;
  return timerfd_settime(gFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void Broadcast() {
  for (const winpriv::TopLevelInfo& w : winpriv::LocalTopLevelWindows())
    winpriv::PostLocal(w.Handle, WM_TIMECHANGE, 0, 0);
}

void Readable() {
  std::uint64_t expirations = 0;
  ssize_t n = read(gFd, &expirations, sizeof expirations);
  bool changed = n < 0 && errno == ECANCELED;
  // A cancelled timer stays cancelled until it is armed again; so does one
  // that expired after all.
  if (changed || n == static_cast<ssize_t>(sizeof expirations)) Arm();
  if (changed) Broadcast();
}

}  // namespace

namespace winpriv {

void WatchTimeChanges() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || gNotifier) return;
  if (gFd < 0) {
    gFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (gFd < 0) return;
    if (!Arm()) {
      close(gFd);
      gFd = -1;
      return;
    }
  }
  // One watcher per application object; it goes with it.
  gNotifier = new QSocketNotifier(gFd, QSocketNotifier::Read, app);
  QObject::connect(gNotifier.data(), &QSocketNotifier::activated, [] { winpriv::Guarded(Readable); });
}

}  // namespace winpriv

bool TimeChangeWatchedForTest() { return gNotifier && gFd >= 0; }

void SimulateTimeChangeForTest() { Broadcast(); }
