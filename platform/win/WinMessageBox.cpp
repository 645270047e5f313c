// The platform's message box, and the beep (both need Qt's widgets).
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Trace.h"
#include "WinBase.h"
#include "WinReg.h"
#include "WinUser.h"
#include "private/WinInternal.h"
#include "private/WinQt.h"

namespace {

// Shows a Windows-style message box through QMessageBox and translates the pressed button back
// into its Windows id. Before a real box opens, MessageBox flushes the registry and may answer
// early: while the session ends, through a test responder, or when no QApplication exists.
// ProgramApplication can create that QApplication beforehand, probing the X display first where
// one is needed.
TMessageBoxResponder gResponder;
int gBeeps = 0;


struct ButtonSpec {
  QMessageBox::StandardButton Button;
  int Id;
};

// The order counts: the default-button number in Type indexes this list, and MessageBox finds the
// id of the clicked button by the same index.
std::vector<ButtonSpec> ButtonsOf(UINT Type) {
  switch (Type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

// A box whose buttons have no way out (Yes/No, Abort/Retry/Ignore) has no
// close box and takes no Escape: one of its buttons must be pressed.
class NoEscape : public QObject {
public:
  using QObject::QObject;
  // Installed on the box and on its buttons, since a key press goes first to the button with the
  // focus. The parent() tests limit the Show and Close handling to the box itself.
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(E)->key() == Qt::Key_Escape) return true;
    if (E->type() == QEvent::Show && Watched == parent())
      winpriv::WithoutCloseFunction(static_cast<QWidget*>(Watched)->windowHandle());
    // Only a close that comes from the window system is refused; one made by the program, which
    // isn't spontaneous, still goes through.
    if (E->type() == QEvent::Close && Watched == parent() && E->spontaneous()) {
      E->ignore();
      return true;
    }
    return QObject::eventFilter(Watched, E);
  }
};

bool HasNoWayOut(UINT Type) {
  UINT t = Type & MB_TYPEMASK;
  return t == MB_YESNO || t == MB_ABORTRETRYIGNORE;
}

}  // namespace

namespace winpriv {

// Turns Windows line ends into plain newlines: "a\r\nb" and "a\rb" both become "a\nb", and a lone
// \n is kept.
std::string BoxLines(const std::string& S) {
  std::string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += S[i];
    }
  }
  return out;
}

// Returns whether a widget application is there to use, creating one if none exists. An existing
// application without widgets can't be replaced, so that gives false. With Visible set, the
// offscreen and minimal platforms are refused as well, since nobody would see the window.
bool ProgramApplication(const char* Name, bool Visible) {
  if (QCoreApplication::instance()) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QString platform = QGuiApplication::platformName();
    return !Visible || (platform != "offscreen" && platform != "minimal");
  }
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  std::string platform = qpa ? qpa : "";
  if (Visible && (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0)) return false;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Decides whether the X probe can be skipped: a named platform other than xcb skips it, and so
  // does WAYLAND_DISPLAY when no platform is named. "xcb", or nothing set at all, goes on to the
  // probe.
  bool reachable = (!platform.empty() && platform.rfind("xcb", 0) != 0) || (wayland && *wayland && platform.empty());
  if (!reachable) {
    // Qt ends the process when it cannot open the display; ask first.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    // xcb_connect reports failure through the connection's error state, and a failed connection
    // must still be disconnected to free it.
    reachable = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    if (!reachable) return false;
  }
  // QApplication keeps a reference to argc and uses argv throughout its life, so these must be
  // static.
  static int argc = 1;
  static char name[64];
  // Copies at most 63 characters; the zeroed static array supplies the terminator.
  std::strncpy(name, Name ? Name : "lumorra", sizeof name - 1);
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the program
  return true;
}

}  // namespace winpriv

// The answer when a box ends without a button or never opens. Types without a Cancel button need
// one of their own: No for Yes/No, Abort for Abort/Retry/Ignore.
int MessageBoxEscapeAnswer(UINT Type) {
  switch (Type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

int MessageBox(HWND Owner, const char* Text, const char* Caption, UINT Type) {
  // Names in a box read as they are on disk.
  std::string text = ShownName(Text ? Text : "");
  std::string caption = ShownName(Caption ? Caption : "Error");
  TraceLine("MessageBox", caption + ": " + text);
  // Other processes must not wait on the registry while a person reads the box.
  RegFlushKey(HKEY_CURRENT_USER);
  // While the session ends no box opens.
  if (SessionEnding()) return MessageBoxEscapeAnswer(Type);
  if (gResponder) {
    // Called through a copy, so a responder that replaces gResponder while running doesn't destroy
    // itself.
    TMessageBoxResponder r = gResponder;
    return r(text, caption, Type);
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return MessageBoxEscapeAnswer(Type);

  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(caption));
  // Otherwise Qt may take text with angle brackets for markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(winpriv::BoxLines(text)));
  switch (Type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<ButtonSpec> specs = ButtonsOf(Type);
  std::vector<QAbstractButton*> buttons;
  for (auto& s : specs) buttons.push_back(box.addButton(s.Button));
  // The second-button flag 0x100 gives index 1. An index past the last button, such as 2 in a
  // Yes/No box, falls back to the first.
  size_t def = (Type & MB_DEFMASK) >> 8;
  if (def >= buttons.size()) def = 0;
  box.setDefaultButton(static_cast<QPushButton*>(buttons[def]));
  if (Type & (MB_SYSTEMMODAL | MB_TOPMOST)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (HasNoWayOut(Type)) {
    auto* filter = new NoEscape(&box);
    box.installEventFilter(filter);
    for (QAbstractButton* b : buttons) b->installEventFilter(filter);
  }
  box.setWindowModality(Qt::ApplicationModal);
  // A box with an owner window stays off the taskbar.
  if (Owner) {
    // Asking for the id creates the native window now; before that windowHandle() would be null.
    box.winId();
    winpriv::MarkOwnedWindow(box.windowHandle());
  }

  bool cancelled = false;
  // The callback holds references to cancelled and box, so LeaveModalLoop must run before either
  // goes out of scope. The flag tells a loop ended from outside from one ended by the user.
  std::uintptr_t modal = EnterModalLoop([&] {
    cancelled = true;
    box.done(0);
  });
  box.exec();
  LeaveModalLoop(modal);
  if (cancelled) return MessageBoxEscapeAnswer(Type);
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] == clicked) return specs[i].Id;
  return MessageBoxEscapeAnswer(Type);
}

void SetMessageBoxResponderForTest(TMessageBoxResponder Responder) { gResponder = std::move(Responder); }

bool MessageBoxResponderSetForTest() { return static_cast<bool>(gResponder); }

void MessageBeep(UINT Type) {
  // Counted before the application check, so tests can count beeps without a display.
  ++gBeeps;
  const char* kind = Type == MB_ICONHAND          ? "hand"
                     : Type == MB_ICONQUESTION    ? "question"
                     : Type == MB_ICONEXCLAMATION ? "exclamation"
                     : Type == MB_ICONASTERISK    ? "asterisk"
                     : Type == 0xFFFFFFFF         ? "simple"
                                                  : "default";
  TraceLine("Beep", kind);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

int MessageBeepCountForTest() { return gBeeps; }
