// Window handles, posted and sent messages, the hook, timers and message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "Trace.h"
#include "WinBase.h"
#include "WinUser.h"
#include "../platform/win/private/WinInternal.h"
#include "../platform/win/private/WinQt.h"

using testsupport::WaitFor;

namespace {

// Records what its windows receive, one string per message in the form name:offset from
// WM_USER:wParam, so WM_USER + 2 with wParam 3 sent to window "a" gives "a:2:3". The window
// procedures capture this object's address, so it must stay in place and outlive every window made
// from it.
struct Recorder {
  std::vector<std::string> Log;
  HWND Make(const std::string& Name) {
    return CreateWindowHandle("TRecorder", Name, false, [this, Name](HWND, UINT Msg, WPARAM W, LPARAM) -> LRESULT {
      // WM_SETTEXT lies below WM_USER, so the unsigned subtraction below would wrap to a huge
      // number. It is answered here and kept out of the log.
      if (Msg == WM_SETTEXT) return 0;
      Log.push_back(Name + ":" + std::to_string(Msg - WM_USER) + ":" + std::to_string(W));
      // A distinctive non-zero result lets a test tell an answer from this procedure apart from
      // the 0 that SendMessage gives for a window that is gone.
      return 42;
    });
  }
};

class Messages : public ::testing::Test {
protected:
  // The hook, responder and handler outlast a test body, and the tests' lambdas capture that
  // body's locals by reference. Clearing them here, which also happens after a failed ASSERT,
  // keeps the next test from calling into dead variables.
  void TearDown() override {
    SetMessageHook(nullptr);
    SetMessageBoxResponderForTest(nullptr);
    SetDispatchExceptionHandler(nullptr);
  }
};

}  // namespace

TEST_F(Messages, SentRunsAtOncePostedRunsFromTheLoopInOrder) {
  Recorder r;
  HWND a = r.Make("a");
  HWND b = r.Make("b");
  EXPECT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
  EXPECT_TRUE(PostMessage(b, WM_USER + 1, 2, 0));
  EXPECT_EQ(SendMessage(a, WM_USER + 2, 3, 0), 42);
  // Both posts came first, yet only the sent message has run: posted ones wait for PumpMessages,
  // which then takes them in posting order across both windows.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"a:2:3"}));
  PumpMessages();
  EXPECT_EQ(r.Log, (std::vector<std::string>{"a:2:3", "a:1:1", "b:1:2"}));
  DestroyWindowHandle(a);
  DestroyWindowHandle(b);
}

TEST_F(Messages, PostToAWindowThatWentIsDroppedUnseen) {
  Recorder r;
  HWND a = r.Make("a");
  int hooked = 0;
  SetMessageHook([&](MSG&) {
    ++hooked;
    return false;
  });
  EXPECT_TRUE(PostMessage(a, WM_USER + 1, 0, 0));
  // The post above succeeded while the window existed. Destroying the window must discard that
  // queued message, and from then on posting fails and sending returns 0.
  DestroyWindowHandle(a);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(PostMessage(a, WM_USER + 2, 0, 0));
  EXPECT_EQ(SendMessage(a, WM_USER + 3, 0, 0), 0);
  PumpMessages();
  EXPECT_TRUE(r.Log.empty());
  // The empty log alone would only show that the procedure was not called. A zero count here shows
  // the message was dropped before it reached the hook.
  EXPECT_EQ(hooked, 0);
  // A new window never gets the old handle.
  HWND b = r.Make("b");
  EXPECT_NE(a, b);
  DestroyWindowHandle(b);
}

TEST_F(Messages, HookSeesEveryPostAndMaySwallowIt) {
  Recorder r;
  HWND a = r.Make("a");
  std::vector<std::string> seen;
  SetMessageHook([&](MSG& M) {
    // The comparison prints as 1 or 0, so "1:5" is WM_USER + 5 for window a, and "0:7" is a
    // message without that window.
    seen.push_back(std::to_string(M.hwnd == a) + ":" + std::to_string(M.message - WM_USER));
    // Returning true swallows the message. That is why 5 appears in the list of seen messages but
    // not in the window's log, while 6 appears in both.
    return M.message == WM_USER + 5;
  });
  PostMessage(a, WM_USER + 5, 0, 0);
  PostMessage(a, WM_USER + 6, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 7, 0, 0);
  PostMessage(0, WM_USER + 8, 0, 0);
  PumpMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"1:5", "1:6", "0:7", "0:8"}));
  EXPECT_EQ(r.Log, (std::vector<std::string>{"a:6:0"}));
  // Sent messages do not pass the hook.
  SendMessage(a, WM_USER + 9, 0, 0);
  EXPECT_EQ(seen.size(), 4u);
  DestroyWindowHandle(a);
}

TEST_F(Messages, ExceptionInAPostedMessageGoesToTheHandler) {
  HWND a = CreateWindowHandle("TThrow", "", false, [](HWND, UINT Msg, WPARAM, LPARAM) -> LRESULT {
    // Throws for WM_USER alone, so any other message the window gets, for instance while being
    // created, passes quietly.
    if (Msg == WM_USER) throw std::runtime_error("boom");
    return 0;
  });
  std::string caught;
  SetDispatchExceptionHandler([&] {
    try {
      // A bare throw rethrows the exception being handled, so the dispatcher has to call this
      // handler from inside its catch block. With no active exception it would end the program.
      throw;
    } catch (const std::exception& e) {
      caught = e.what();
    }
  });
  PostMessage(a, WM_USER, 0, 0);
  PumpMessages();
  EXPECT_EQ(caught, "boom");
  DestroyWindowHandle(a);
}

TEST_F(Messages, CaptionAndClassOfOwnWindows) {
  HWND a = CreateWindowHandle("TOwnClass", "Hello", true, nullptr);
  char buf[16];
  EXPECT_EQ(GetWindowText(a, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  EXPECT_EQ(GetWindowText(a, buf, 3), 2);  // cut to the buffer, with its #0
  EXPECT_STREQ(buf, "He");
  EXPECT_GT(GetClassName(a, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "TOwnClass");
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_EQ(FindWindow("townclass", "HELLO"), a);  // without regard to case, as Windows searches
  SetWindowText(a, "Other");
  EXPECT_EQ(FindWindow("TOwnClass", "Hello"), 0u);
  // A null caption matches on class alone, so the window is still found after its caption changed.
  EXPECT_EQ(FindWindow("TOwnClass", nullptr), a);
  DestroyWindowHandle(a);
  EXPECT_EQ(FindWindow("TOwnClass", nullptr), 0u);
  PumpMessages();
}

TEST_F(Messages, RegisteredMessagesAreNumberedByName) {
  UINT a = RegisterWindowMessage("TestMessageOne");
  UINT b = RegisterWindowMessage("TestMessageTwo");
  // Registered messages start at 0xC000, above the WM_USER and WM_APP ranges, so they cannot
  // collide with the fixed numbers used elsewhere.
  EXPECT_GE(a, 0xC000u);
  EXPECT_GE(b, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("testmessageONE"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

// ---- Timers

namespace {
int gTicks = 0;
// A timer procedure is a plain function pointer and cannot capture anything, so the expected id
// and the counters live in globals that each test sets before use.
std::uintptr_t gSelfKillId = 0;
int gSelfKillCalls = 0;

void CountTick(HWND, UINT, std::uintptr_t, DWORD) { ++gTicks; }
void KillSelf(HWND, UINT Msg, std::uintptr_t Id, DWORD) {
  ++gSelfKillCalls;
  EXPECT_EQ(Msg, WM_TIMER);
  EXPECT_EQ(Id, gSelfKillId);
  // The kill must succeed from inside the callback, so the timer still has to be registered while
  // its own procedure runs.
  EXPECT_TRUE(KillTimer(0, Id));
}
}  // namespace

TEST_F(Messages, ThreadTimerCallsItsProcedureAndPassesTheHook) {
  gTicks = 0;
  int hooked = 0;
  SetMessageHook([&](MSG& M) {
    if (M.message == WM_TIMER && M.hwnd == 0) ++hooked;
    return false;
  });
  std::uintptr_t id = SetTimer(0, 0, 10, CountTick);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(WaitFor([] { return gTicks >= 3; }, 3000));
  EXPECT_TRUE(KillTimer(0, id));
  int after = gTicks;
  EXPECT_FALSE(KillTimer(0, id));
  QElapsedTimer t;
  t.start();
  // Used as a plain delay: 100 ms is about ten periods of the 10 ms timer, enough for a tick that
  // survived KillTimer to show up.
  WaitFor([&] { return t.elapsed() > 100; }, 500);
  EXPECT_EQ(gTicks, after);
  // Each tick must have passed the hook as a WM_TIMER message before its procedure was called, so
  // the hook's count can't be the smaller one.
  EXPECT_GE(hooked, after);
}

TEST_F(Messages, TimerKillingItselfInItsCallback) {
  gSelfKillCalls = 0;
  gSelfKillId = SetTimer(0, 0, 10, KillSelf);
  ASSERT_NE(gSelfKillId, 0u);
  QElapsedTimer t;
  t.start();
  // Some twenty periods go by, yet the count must stay at the single call that killed the timer.
  WaitFor([&] { return t.elapsed() > 200; }, 1000);
  EXPECT_EQ(gSelfKillCalls, 1);
}

TEST_F(Messages, WindowTimerPostsWmTimerAndGoesWithItsWindow) {
  std::vector<WPARAM> ids;
  HWND w = 0;
  w = CreateWindowHandle("TTimed", "", false, [&](HWND Wnd, UINT Msg, WPARAM W, LPARAM) -> LRESULT {
    if (Msg != WM_TIMER) return 0;
    ids.push_back(W);
    // The window goes from inside its own timer message.
    if (ids.size() == 2) DestroyWindowHandle(Wnd);
    return 0;
  });
  // With a window, SetTimer keeps the caller's id and returns it. With no procedure given, each
  // tick arrives as WM_TIMER with that id in wParam.
  EXPECT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
  QElapsedTimer t;
  t.start();
  WaitFor([&] { return t.elapsed() > 250; }, 1000);
  EXPECT_EQ(ids, (std::vector<WPARAM>{7, 7}));
  EXPECT_FALSE(KillTimer(w, 7));  // went with the window
}

// A timer that fell due before a menu's command was posted still comes after
// it: the platform made a timer's message only when nothing else waited.
TEST_F(Messages, ATimersMessageWaitsBehindMessagesPostedAfterIt) {
  std::vector<UINT> seen;
  HWND w = CreateWindowHandle("TTimed", "", false, [&](HWND, UINT Msg, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(Msg);
    return 0;
  });
  // Queues the timer message directly instead of waiting for a clock, which fixes the order: it is
  // posted first and must still arrive last.
  winpriv::PostLocalChecked(w, WM_TIMER, 7, 0, [] { return true; });
  EXPECT_TRUE(PostMessage(w, WM_COMMAND, 1, 0));
  EXPECT_TRUE(PostMessage(w, WM_USER, 2, 0));
  PumpMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_COMMAND, WM_USER, WM_TIMER}));
  DestroyWindowHandle(w);
}

TEST_F(Messages, TimersFireInsideAModalBox) {
  gTicks = 0;
  std::uintptr_t id = SetTimer(0, 0, 20, CountTick);
  std::string boxText;
  // Once the timer has ticked inside the box, the "user" presses OK.
  QTimer closer;
  // MessageBox does not return until answered, so the click has to come from a timer running in
  // the box's own event loop. It polls every 10 ms and does nothing until the box is up and five
  // ticks have been counted.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || gTicks < 5) return;
    // The text is copied before the click, since the click ends the box.
    boxText = box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  int r = MessageBox(0, "line one\rline two\r\nline three", "Title", MB_OKCANCEL);
  KillTimer(0, id);
  EXPECT_EQ(r, IDOK);
  EXPECT_GE(gTicks, 5);
  // Qt breaks lines only at LF.
  EXPECT_EQ(boxText, "line one\nline two\nline three");
}

TEST_F(Messages, MessageBoxGoesToTheTraceAndToTheResponder) {
  std::string trace = testsupport::SandboxDir() + "/trace-box.log";
  // The variable is set only around the one call, so boxes shown by other tests stay out of this
  // trace file.
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  std::string gotText, gotCaption;
  UINT gotType = 0;
  SetMessageBoxResponderForTest([&](const std::string& Text, const std::string& Caption, UINT Type) {
    gotText = Text;
    gotCaption = Caption;
    gotType = Type;
    return IDNO;
  });
  EXPECT_EQ(MessageBox(0, "Really?\rSure?", "Ask", MB_YESNO | MB_ICONQUESTION), IDNO);
  unsetenv("LUMORRA_TRACE");
  EXPECT_EQ(gotText, "Really?\rSure?");
  EXPECT_EQ(gotCaption, "Ask");
  EXPECT_EQ(gotType, MB_YESNO | MB_ICONQUESTION);
  std::string log = testsupport::ReadFile(trace);
  // The responder gets the text with its CR untouched, while the trace writes the break as a
  // backslash and an n, keeping each box on one line.
  EXPECT_NE(log.find("MessageBox: Ask: Really?\\nSure?\n"), std::string::npos) << log;
}

TEST_F(Messages, EscapeAnswerOfEachBoxKind) {
  struct Row {
    UINT Type;
    int Answer;
  } rows[] = {{MB_OK, IDOK},       {MB_OKCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT},
              {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, IDNO},   {MB_RETRYCANCEL, IDCANCEL}};
  // The icon bits are mixed in to show that the answer depends on the button kind alone.
  for (const Row& r : rows) EXPECT_EQ(MessageBoxEscapeAnswer(r.Type | MB_ICONHAND), r.Answer) << r.Type;
}

TEST_F(Messages, CursorsAndIconsByResourceName) {
  HCURSOR hand = LoadCursor(0, "CR_HAND_POINT");
  EXPECT_NE(hand, 0u);
  EXPECT_EQ(LoadCursor(0, "cr_hand_point"), hand);  // one handle per resource
  EXPECT_NE(LoadCursor(0, IDC_ARROW), 0u);
  EXPECT_EQ(LoadCursor(0, "NO_SUCH_CURSOR"), 0u);
  HICON icon = LoadIcon(0, "MAINICON");
  EXPECT_NE(icon, 0u);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(0x7777));
}

// A named cursor shows its resource's picture, pointing with the figure's top
// (a hand) or its centre (a move sign), however long after loading it is shown.
TEST_F(Messages, NamedCursorsShowTheirPictureAndHotSpot) {
  const struct {
    const char* Name;
    bool Centred;
  } rows[] = {{"CR_HAND_POINT", false}, {"CR_MOVE_CONTROL", true}};
  for (const auto& r : rows) {
    HCURSOR h = LoadCursor(0, r.Name);
    ASSERT_NE(h, 0u) << r.Name;
    QImage picture = winpriv::ReadResourceImage(QString(":/res/") + r.Name);
    ASSERT_FALSE(picture.isNull()) << r.Name;
    // The second pass checks that asking again for the same handle gives the same picture and hot
    // spot.
    for (int shown = 0; shown < 2; ++shown) {
      QCursor c = winpriv::CursorFromHandle(h);
      EXPECT_EQ(c.shape(), Qt::BitmapCursor) << r.Name;
      EXPECT_EQ(c.pixmap().size(), picture.size()) << r.Name;
      QPoint hot = c.hotSpot();
      if (r.Centred) {
        EXPECT_NEAR(hot.x(), picture.width() / 2, 2) << r.Name;
        EXPECT_NEAR(hot.y(), picture.height() / 2, 2) << r.Name;
      } else {
        // The hot spot must be on a pixel more than half opaque, with no such pixel in any row
        // above it, which puts it in the figure's topmost visible row. A hot spot at y = 0 leaves
        // no rows to check.
        EXPECT_GT(qAlpha(picture.pixel(hot)), 127) << r.Name;
        for (int y = 0; y < hot.y(); ++y)
          for (int x = 0; x < picture.width(); ++x) ASSERT_LE(qAlpha(picture.pixel(x, y)), 127) << r.Name;
      }
    }
  }
}

TEST_F(Messages, BeepsAreCounted) {
  // The count is not reset between tests, so only the difference is compared.
  int before = MessageBeepCountForTest();
  MessageBeep(0);
  EXPECT_EQ(MessageBeepCountForTest(), before + 1);
}
