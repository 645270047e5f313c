// The window table, posted and sent messages, the message hook and the loops.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "WinBase.h"
#include "WinUser.h"
#include "private/Desktop.h"
#include "private/WinInternal.h"

namespace {

// One window's record. The table holds it by shared_ptr, and callers copy that pointer before
// running Proc, so a procedure may destroy its own window without freeing the code it is running.
struct WindowEntry {
  std::string ClassName;
  std::string Caption;
  bool TopLevel = false;
  TWindowProc Proc;
  // Creation rank; LocalTopLevelWindows sorts by it to list the oldest window first.
  std::uint64_t Order = 0;
};

// Handles count up and are not reused, so a stale handle never reaches a new window.
HWND gNextHandle = 0x1000;
std::uint64_t gNextOrder = 1;
// The map is a function-local static, built on first use, so a window made during the start-up of
// another source file already finds it ready.
std::map<HWND, std::shared_ptr<WindowEntry>>& Table() {
  static std::map<HWND, std::shared_ptr<WindowEntry>> t;
  return t;
}

TMessageHook gHook;
std::function<void()> gExceptionHandler;

// Qt hands out the number at start-up, which keeps these events apart from Qt's own and from other
// registered types.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries either a message or a function; when Call is set the dispatcher runs it and ignores Msg.
// Valid, if set, is asked at dispatch, not when posting. Priority is remembered so that a held
// event can be posted again with the same rank.
struct PostedEvent : QEvent {
  explicit PostedEvent(const MSG& M) : QEvent(kPostedMessage), Msg(M) {}
  PostedEvent(std::function<void()> Fn) : QEvent(kPostedMessage), Call(std::move(Fn)) {}
  MSG Msg;
  std::function<void()> Call;
  std::function<bool()> Valid;
  Qt::EventPriority Priority = Qt::NormalEventPriority;
};

void Deliver(MSG& Msg);

// Posted messages that reached the dispatcher while held, in their order.
int gHoldDepth = 0;
std::vector<std::unique_ptr<PostedEvent>> gHeld;

// Receives the posted messages of this process from Qt's queue.
class Dispatcher : public QObject {
public:
  bool event(QEvent* E) override {
    if (E->type() != kPostedMessage) return QObject::event(E);
    auto* pe = static_cast<PostedEvent*>(E);
    // Qt deletes the event once this returns, so its contents move into a new one that gHeld owns.
    // Returning true tells Qt it was handled; it comes back when the last hold ends.
    if (gHoldDepth > 0) {
      auto kept = std::make_unique<PostedEvent>(pe->Msg);
      kept->Call = std::move(pe->Call);
      kept->Valid = std::move(pe->Valid);
      kept->Priority = pe->Priority;
      gHeld.push_back(std::move(kept));
      return true;
    }
    winpriv::ReleaseSearchLock();
    // The reason for the message may have gone while it waited in the queue; it is then dropped
    // without reaching the hook or the window.
    if (pe->Valid && !pe->Valid()) return true;
    if (pe->Call) {
      winpriv::Guarded(pe->Call);
    } else {
      MSG m = pe->Msg;
      winpriv::Guarded([&] { Deliver(m); });
    }
    return true;
  }
};

// Made on demand, and null while there is no application object, in which case posts are dropped.
// The QPointer clears itself when the application deletes its children, so a later application
// gets a fresh dispatcher. The first post may come from another thread, hence moveToThread before
// setParent: Qt requires parent and child to share a thread.
Dispatcher* TheDispatcher() {
  static QPointer<Dispatcher> d;
  if (!d && QCoreApplication::instance()) {
    d = new Dispatcher;
    d->moveToThread(QCoreApplication::instance()->thread());
    // The dispatcher goes with the application object.
    d->setParent(QCoreApplication::instance());
  }
  return d.data();
}

void Deliver(MSG& Msg) {
  // A window that went before its message arrived gets nothing, and no hook sees it.
  if (Msg.hwnd != 0 && Table().find(Msg.hwnd) == Table().end()) return;
  if (gHook) {
    // A copy is called, so the hook may replace or clear gHook while it runs.
    TMessageHook hook = gHook;
    if (hook(Msg)) return;
  }
  // A timer with a procedure calls it instead of the window's, as dispatching does.
  if (Msg.message == WM_TIMER && Msg.lParam != 0) {
    // Here lParam holds the address of the timer's procedure. This comes before the test for
    // window 0, because a timer without a window still has to call its procedure.
    auto proc = reinterpret_cast<TIMERPROC>(Msg.lParam);
    proc(Msg.hwnd, WM_TIMER, Msg.wParam, Msg.time);
    return;
  }
  if (Msg.hwnd == 0) return;  // thread messages reach only the hook
  // Looked up again because the hook may have destroyed the window since the first check.
  auto it = Table().find(Msg.hwnd);
  if (it == Table().end()) return;
  std::shared_ptr<WindowEntry> e = it->second;
  if (e->Proc) e->Proc(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam);
}

QEventLoop* gMainLoop = nullptr;
bool gQuitPosted = false;

struct ModalEntry {
  std::uintptr_t Id;
  std::function<void()> Cancel;
};
std::vector<ModalEntry> gModal;
std::uintptr_t gNextModal = 1;

}  // namespace

namespace winpriv {

int gGuardedDepth = 0;

int GuardedDepth() { return gGuardedDepth; }

// Runs Fn and lets no exception out into Qt's event code. The handler is called inside the catch
// block, so it can rethrow to see what was thrown. The depth object stands outside the try, so
// GuardedDepth still counts this call while the handler runs, and its destructor takes the count
// back on every way out.
void Guarded(const std::function<void()>& Fn) {
  struct Depth {
    Depth() { ++gGuardedDepth; }
    ~Depth() { --gGuardedDepth; }
  } depth;
  try {
    Fn();
  } catch (...) {
    if (gExceptionHandler) {
      try {
        gExceptionHandler();
      } catch (...) {
        std::fprintf(stderr, "lumorra: exception in the exception handler\n");
      }
    } else {
      try {
        // Rethrown only to learn the type, so that what() can be printed for standard exceptions.
        throw;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "lumorra: unhandled exception: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "lumorra: unhandled exception\n");
      }
    }
  }
}

std::vector<TopLevelInfo> LocalTopLevelWindows() {
  std::vector<std::pair<std::uint64_t, TopLevelInfo>> v;
  for (auto& [h, e] : Table())
    if (e->TopLevel) v.push_back({e->Order, TopLevelInfo{h, e->ClassName, e->Caption}});
  std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<TopLevelInfo> out;
  for (auto& p : v) out.push_back(p.second);
  return out;
}

bool IsLocalTopLevel(HWND Wnd) {
  auto it = Table().find(Wnd);
  return it != Table().end() && it->second->TopLevel;
}

namespace {
void Post(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, std::function<bool()> Valid, Qt::EventPriority Priority) {
  Dispatcher* d = TheDispatcher();
  if (!d) return;
  MSG m;
  m.hwnd = Wnd;
  m.message = Msg;
  m.wParam = WParam;
  m.lParam = LParam;
  m.time = GetTickCount();
  m.pt = winpriv::LastPointer();
  // postEvent takes ownership, so the event is not deleted here.
  auto* e = new PostedEvent(m);
  e->Valid = std::move(Valid);
  e->Priority = Priority;
  QCoreApplication::postEvent(d, e, Priority);
}
}  // namespace

// Holds nest: after two calls with true, the first false only lowers the depth from 2 to 1, and
// the second posts everything again. A false without a hold does nothing. Released messages join
// Qt's queue behind those of equal priority already waiting there. Without a dispatcher they are
// freed together with the local vector.
void HoldPostedMessages(bool Hold) {
  if (Hold) {
    ++gHoldDepth;
    return;
  }
  if (gHoldDepth == 0 || --gHoldDepth > 0) return;
  Dispatcher* d = TheDispatcher();
  std::vector<std::unique_ptr<PostedEvent>> held;
  held.swap(gHeld);
  for (auto& e : held) {
    Qt::EventPriority priority = e->Priority;
    if (d) QCoreApplication::postEvent(d, e.release(), priority);
  }
}

void PostLocal(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  Post(Wnd, Msg, WParam, LParam, {}, Qt::NormalEventPriority);
}

void PostLocalChecked(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, std::function<bool()> Valid) {
  // A timer's message comes only once nothing else waits, as the platform
  // made it: a command posted after the timer fell due is handled before it.
  Post(Wnd, Msg, WParam, LParam, std::move(Valid), Msg == WM_TIMER ? Qt::LowEventPriority : Qt::NormalEventPriority);
}

// Runs Fn later from the event loop, under Guarded and in turn with posted messages of normal
// priority. A hold delays it as well.
void PostCall(std::function<void()> Fn) {
  Dispatcher* d = TheDispatcher();
  if (!d) return;
  QCoreApplication::postEvent(d, new PostedEvent(std::move(Fn)));
}

}  // namespace winpriv

HWND CreateWindowHandle(const std::string& ClassName, const std::string& Caption, bool TopLevel, TWindowProc Proc) {
  HWND h = gNextHandle++;
  auto e = std::make_shared<WindowEntry>();
  e->ClassName = ClassName;
  e->Caption = Caption;
  e->TopLevel = TopLevel;
  e->Proc = std::move(Proc);
  e->Order = gNextOrder++;
  Table()[h] = e;
  if (TopLevel) {
    winpriv::TopLevelWindowsChanged();
    winpriv::WatchTimeChanges();
  }
  return h;
}

void DestroyWindowHandle(HWND Wnd) {
  auto it = Table().find(Wnd);
  if (it == Table().end()) return;
  // Read before the erase, which makes the iterator invalid.
  bool top = it->second->TopLevel;
  Table().erase(it);
  winpriv::KillWindowTimers(Wnd);
  if (top) winpriv::TopLevelWindowsChanged();
}

BOOL IsWindow(HWND Wnd) {
  if (winpriv::IsRemoteHandle(Wnd)) return winpriv::RemoteIsWindow(Wnd) ? TRUE : FALSE;
  return Table().count(Wnd) ? TRUE : FALSE;
}

BOOL SetWindowText(HWND Wnd, const char* Text) {
  auto it = Table().find(Wnd);
  if (it == Table().end()) return FALSE;
  std::string t = Text ? Text : "";
  // Unchanged text sends no WM_SETTEXT, which also ends the recursion when a procedure answers by
  // setting the same text again.
  if (it->second->Caption == t) return TRUE;
  std::shared_ptr<WindowEntry> e = it->second;
  e->Caption = t;
  if (e->TopLevel) winpriv::TopLevelWindowsChanged();
  // The window hears of its new text (a control keeps its caption in step).
  if (e->Proc) e->Proc(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  return TRUE;
}

// Copies at most Size - 1 bytes, adds the terminator and returns the count without it: "Hello"
// into a buffer of 4 gives "Hel" and 3. With no buffer or no room it writes nothing and returns 0.
static int CopyOut(const std::string& S, char* Buffer, int Size) {
  if (!Buffer || Size <= 0) return 0;
  int n = static_cast<int>(S.size());
  if (n > Size - 1) n = Size - 1;
  std::memcpy(Buffer, S.data(), static_cast<size_t>(n));
  Buffer[n] = '\0';
  return n;
}

int GetWindowText(HWND Wnd, char* Buffer, int Size) {
  if (winpriv::IsRemoteHandle(Wnd)) {
    DWORD pid;
    std::string cls, cap;
    if (!winpriv::RemoteInfo(Wnd, pid, cls, cap)) return CopyOut("", Buffer, Size);
    return CopyOut(cap, Buffer, Size);
  }
  auto it = Table().find(Wnd);
  return CopyOut(it == Table().end() ? std::string() : it->second->Caption, Buffer, Size);
}

// Counts bytes without the terminator, so a buffer for GetWindowText needs one more.
int GetWindowTextLength(HWND Wnd) {
  if (winpriv::IsRemoteHandle(Wnd)) {
    DWORD pid;
    std::string cls, cap;
    return winpriv::RemoteInfo(Wnd, pid, cls, cap) ? static_cast<int>(cap.size()) : 0;
  }
  auto it = Table().find(Wnd);
  return it == Table().end() ? 0 : static_cast<int>(it->second->Caption.size());
}

int GetClassName(HWND Wnd, char* Buffer, int Size) {
  if (winpriv::IsRemoteHandle(Wnd)) {
    DWORD pid;
    std::string cls, cap;
    // An unknown window leaves the buffer untouched, whereas GetWindowText writes an empty string.
    if (!winpriv::RemoteInfo(Wnd, pid, cls, cap)) return 0;
    return CopyOut(cls, Buffer, Size);
  }
  auto it = Table().find(Wnd);
  if (it == Table().end()) return 0;
  return CopyOut(it->second->ClassName, Buffer, Size);
}

DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId) {
  // Other programs' windows (from the desktop) belong to their own process.
  if (winpriv::IsForeignHandle(Wnd)) {
    DWORD pid = winpriv::ForeignProcessId(Wnd);
    if (ProcessId) *ProcessId = pid;
    return pid;
  }
  if (winpriv::IsRemoteHandle(Wnd)) {
    DWORD pid = 0;
    std::string cls, cap;
    if (!winpriv::RemoteInfo(Wnd, pid, cls, cap)) {
      if (ProcessId) *ProcessId = 0;
      return 0;
    }
    if (ProcessId) *ProcessId = pid;
    return pid;  // the other process's main thread has its pid as thread id
  }
  if (!Table().count(Wnd)) {
    if (ProcessId) *ProcessId = 0;
    return 0;
  }
  if (ProcessId) *ProcessId = GetCurrentProcessId();
  return GetCurrentThreadId();
}

BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Wnd == 0) {
    winpriv::PostLocal(0, Msg, WParam, LParam);
    return TRUE;
  }
  if (winpriv::IsRemoteHandle(Wnd)) return winpriv::PostRemote(Wnd, Msg, WParam, LParam);
  if (!Table().count(Wnd)) return FALSE;
  winpriv::PostLocal(Wnd, Msg, WParam, LParam);
  return TRUE;
}

// Calls the procedure directly, past the queue, the message hook and Guarded, so an exception from
// a local window reaches the caller.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (winpriv::IsRemoteHandle(Wnd)) {
    // Another process cannot answer at once; the message goes as a post.
    winpriv::PostRemote(Wnd, Msg, WParam, LParam);
    return 0;
  }
  auto it = Table().find(Wnd);
  if (it == Table().end()) return 0;
  std::shared_ptr<WindowEntry> e = it->second;  // stays alive while its procedure runs
  return e->Proc ? e->Proc(Wnd, Msg, WParam, LParam) : 0;
}

BOOL PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (ThreadId != GetCurrentThreadId()) return FALSE;
  winpriv::PostLocal(0, Msg, WParam, LParam);
  return TRUE;
}

void SetMessageHook(TMessageHook Hook) { gHook = std::move(Hook); }

bool RunMessageHook(MSG& Msg) {
  if (!gHook) return false;
  TMessageHook hook = gHook;
  return hook(Msg);
}

void SetDispatchExceptionHandler(std::function<void()> Handler) { gExceptionHandler = std::move(Handler); }

void PumpMessages() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PumpMessagesExceptInput() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void RunMessageLoop() {
  if (gQuitPosted) {
    gQuitPosted = false;
    return;
  }
  // Only one main loop runs at a time; a call from inside it returns at once.
  if (!QCoreApplication::instance() || gMainLoop) return;
  QEventLoop loop;
  gMainLoop = &loop;
  winpriv::SessionCheckAfterLoopChange();
  loop.exec();
  gMainLoop = nullptr;
  gQuitPosted = false;
}

// The exit code is not kept. With no main loop running, the request is remembered and makes the
// next RunMessageLoop return immediately.
void PostQuitMessage(int) {
  if (gMainLoop) {
    gMainLoop->exit(0);
  } else {
    gQuitPosted = true;
  }
}

bool MessageLoopRunning() { return gMainLoop != nullptr; }

// Forgets a quit posted while no main loop ran, so the next RunMessageLoop really runs.
void winpriv::DiscardQuitMessage() { gQuitPosted = false; }

std::uintptr_t EnterModalLoop(std::function<void()> Cancel) {
  std::uintptr_t id = gNextModal++;
  gModal.push_back(ModalEntry{id, std::move(Cancel)});
  // A process that shows a box has given up its claim on the window search.
  winpriv::ReleaseSearchLock();
  return id;
}

// Removes by id rather than from the end, so loops may finish in a different order than they
// began. The session check runs after the removal and therefore sees the new depth.
void LeaveModalLoop(std::uintptr_t Id) {
  for (auto it = gModal.begin(); it != gModal.end(); ++it)
    if (it->Id == Id) {
      gModal.erase(it);
      break;
    }
  winpriv::SessionCheckAfterLoopChange();
}

int ModalLoopDepth() { return static_cast<int>(gModal.size()); }

// Cancels every registered modal loop, innermost first.
void winpriv::CancelAllModalLoops() {
  // Works on a copy because a Cancel may lead to LeaveModalLoop, which erases from gModal during
  // the walk. Each Cancel is guarded, so one that throws does not keep the outer loops from being
  // cancelled.
  std::vector<ModalEntry> v = gModal;
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (it->Cancel) winpriv::Guarded(it->Cancel);
}
