// The end of the session: SIGTERM and SIGINT end it without asking; a session
// manager's request asks first.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

bool gEnding = false;
bool gHandlerRan = false;
bool gCheckPending = false;
std::function<void()> gEndHandler;
std::function<bool()> gQueryHandler;
int gSignalPipe[2] = {-1, -1};

void CheckSessionEnd();

void ScheduleCheck(int DelayMs) {
  if (!gEnding || gHandlerRan || gCheckPending || !QCoreApplication::instance()) return;
  gCheckPending = true;
  QTimer::singleShot(DelayMs, QCoreApplication::instance(), [] {
    gCheckPending = false;
    CheckSessionEnd();
  });
}

// The handler runs only once the stack is back in the main loop: no modal loop,
// no nested loop, no call of ours that pumps messages.
void CheckSessionEnd() {
  if (!gEnding || gHandlerRan) return;
  if (!MessageLoopRunning()) return;  // RunMessageLoop looks again when it starts
  if (ModalLoopDepth() > 0) {
    winpriv::CancelAllModalLoops();
    ScheduleCheck(20);
    return;
  }
  if (QThread::currentThread()->loopLevel() > 1 || winpriv::GuardedDepth() > 0) {
    ScheduleCheck(20);
    return;
  }
  gHandlerRan = true;
  if (gEndHandler) {
    winpriv::Guarded(gEndHandler);
  } else {
    PostQuitMessage(0);
  }
}

void BeginSessionEnd() {
  if (gEnding) return;
  gEnding = true;
  winpriv::CancelAllModalLoops();
  ScheduleCheck(0);
}

extern "C" void OnSessionSignal(int Sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(Sig);
  ssize_t n = write(gSignalPipe[1], &b, 1);
  (void)n;
  errno = saved;
}

}  // namespace

namespace winpriv {
void SessionCheckAfterLoopChange() { ScheduleCheck(0); }
}  // namespace winpriv

bool SessionEnding() { return gEnding; }

void SetSessionEndHandler(std::function<void()> Handler) { gEndHandler = std::move(Handler); }

void SetSessionQueryHandler(std::function<bool()> Handler) { gQueryHandler = std::move(Handler); }

void InstallSessionSignals() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  static QPointer<QSocketNotifier> notifier;
  static QPointer<QCoreApplication> connected;
  if (gSignalPipe[0] < 0) {
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa = {};
    sa.sa_handler = OnSessionSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
  }
  // Once per application object (a test may make a new one).
  if (!notifier) {
    notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier.data(), &QSocketNotifier::activated, [] {
      unsigned char buf[64];
      while (read(gSignalPipe[0], buf, sizeof buf) > 0) {
      }
      winpriv::Guarded(BeginSessionEnd);
    });
  }
  if (connected == app) return;
  connected = app;
  if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
    QObject::connect(gui, &QGuiApplication::commitDataRequest, [](QSessionManager& Manager) {
      bool allow = true;
      // The forms may ask their questions: ask the manager for the right to.
      Manager.allowsInteraction();
      winpriv::Guarded([&] {
        if (gQueryHandler) allow = gQueryHandler();
      });
      if (!allow) Manager.cancel();
      Manager.release();
    });
  }
}

void SimulateSessionEndForTest() { BeginSessionEnd(); }

bool SimulateSessionQueryForTest() { return gQueryHandler ? gQueryHandler() : true; }
