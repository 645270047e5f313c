// Keyboard and pointer state.
#include <QCursor>
#include <QGuiApplication>

#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

POINT gLastPointer{};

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
    default: break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}

}  // namespace

// The state as of the last input event, as GetKeyState sees it.
short GetKeyState(int VirtKey) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  return StateOf(VirtKey, QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons());
}

// The state now.
short GetAsyncKeyState(int VirtKey) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  return StateOf(VirtKey, QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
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
