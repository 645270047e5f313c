// Keyboard and pointer state.
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <set>

#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

// Answers Windows-style queries for keys, mouse buttons and the pointer from Qt. Modifiers and
// mouse buttons come from QGuiApplication at the time of the query, while other keys are looked up
// in a set that an application-wide event filter keeps up to date. InstallKeyStateTracking must
// run after the application object exists, or that set stays empty and those keys read as up.
// Without a QGuiApplication the key queries give 0 and the cursor calls FALSE.
POINT gLastPointer{};

// The keys held down now, as the application's key events tell them: the
// platform has no query of a key's state other than the modifiers'.
std::set<int>& KeysDown() {
  static std::set<int> keys;
  return keys;
}

// Letters and digits pass through because both sides use the upper-case ASCII codes: Key_A and the
// virtual key for A are 0x41. Function keys run in sequence on both sides, so F5 gives VK_F1 + 4.
// 0 means no counterpart, and the filter skips such keys.
int VirtualKeyOfQtKey(int Key) {
  if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)) return Key;
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return VK_F1 + (Key - Qt::Key_F1);
  switch (Key) {
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    default: return 0;
  }
}

class TKeyStateFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease) {
      int vk = VirtualKeyOfQtKey(static_cast<QKeyEvent*>(E)->key());
      // Auto-repeat can send releases while the key is still held; erasing on those would make it
      // read as up.
      if (vk && E->type() == QEvent::KeyPress) KeysDown().insert(vk);
      else if (vk && !static_cast<QKeyEvent*>(E)->isAutoRepeat()) KeysDown().erase(vk);
    } else if (E->type() == QEvent::ApplicationDeactivate) {
      // A key let go in another program's window is never reported here.
      KeysDown().clear();
    }
    // The base class returns false, so events are only watched and still reach their receivers.
    return QObject::eventFilter(Watched, E);
  }
};

// Turns null when the application deletes the filter, its child, so tracking can be installed
// again for a later application.
QPointer<TKeyStateFilter> gKeyStateFilter;

short StateOf(int VirtKey, Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
  bool down = false;
  switch (VirtKey) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = Mods & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = Mods & Qt::ControlModifier; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU: down = Mods & Qt::AltModifier; break;
    case VK_LWIN: case VK_RWIN: down = Mods & Qt::MetaModifier; break;
    case VK_LBUTTON: down = Buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = Buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = Buttons & Qt::MiddleButton; break;
    default: down = KeysDown().count(VirtKey) != 0; break;
  }
  // Only the top bit is ever set, which makes the short negative (-32768). The low toggle bit
  // stays 0, so Caps Lock's on or off state can't be read here.
  return down ? static_cast<short>(0x8000) : 0;
}

}  // namespace

// The state as of the last input event, as GetKeyState sees it.
short GetKeyState(int VirtKey) {
  // The cast gives null both for no application and for a plain QCoreApplication.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  return StateOf(VirtKey, QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons());
}

static bool IsModifierKey(int VirtKey) {
  switch (VirtKey) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
    case VK_MENU: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: return true;
    default: return false;
  }
}

// The state now. Only the modifiers are asked of the window system (a round
// trip); the mouse buttons and the other keys are known from the input events.
short GetAsyncKeyState(int VirtKey) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  Qt::KeyboardModifiers mods =
      IsModifierKey(VirtKey) ? QGuiApplication::queryKeyboardModifiers() : QGuiApplication::keyboardModifiers();
  return StateOf(VirtKey, mods, QGuiApplication::mouseButtons());
}

BOOL GetCursorPos(POINT* Point) {
  if (!Point) return FALSE;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    *Point = POINT{};
    return FALSE;
  }
  QPoint p = QCursor::pos();
  Point->x = p.x();
  Point->y = p.y();
  gLastPointer = *Point;
  return TRUE;
}

void winpriv::NotePointer(int X, int Y) { gLastPointer = POINT{X, Y}; }

POINT winpriv::LastPointer() { return gLastPointer; }

BOOL SetCursorPos(int X, int Y) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return FALSE;
  QCursor::setPos(X, Y);
  return TRUE;
}

void InstallKeyStateTracking() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || gKeyStateFilter) return;
  KeysDown().clear();
  gKeyStateFilter = new TKeyStateFilter(app);
  // One key press may pass here more than once, for the window and then the widget; inserting or
  // erasing twice in a set does no harm.
  app->installEventFilter(gKeyStateFilter);
}
