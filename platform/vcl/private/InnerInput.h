// A Qt editor inside a control's widget (a combo box's field, a memo's text, a
// list's lines): its keys and focus become the control's messages first, and
// only what reaches the control's default handling goes on to the editor. Only
// platform/vcl's .cpp files include this.
#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <functional>

#include "../Controls.h"
#include "WidgetHost.h"

namespace vclpriv {

// A move of the mouse over an editor is a move over its control, for the hints
// and the control's own mouse messages.
inline void ForwardMouseMove(QWidget* From, QMouseEvent* E, TWidgetHost* Host) {
  if (!Host || !Host->Control()) return;
  QPointF global = E->globalPosition();
  QPointF local = Host->mapFromGlobal(global);
  QMouseEvent copy(QEvent::MouseMove, local, global, E->button(), E->buttons(), E->modifiers());
  (void)From;
  static_cast<QObject*>(Host)->event(&copy);
}

class InnerInput : public QObject {
public:
  // Inner is a child (or grandchild) of the control's widget; Events is the
  // widget whose events are watched (the viewport for scrolling editors).
  InnerInput(TWinControl* Control, QWidget* Inner, QWidget* Events = nullptr)
      : FControl(Control), FInner(Inner), FEvents(Events ? Events : Inner) {
    FEvents->installEventFilter(this);
    FEvents->setMouseTracking(true);
    if (FEvents != FInner) FInner->installEventFilter(this);
  }
  ~InnerInput() override {
    FEvents->removeEventFilter(this);
    FInner->removeEventFilter(this);
  }

  // The control's DefaultHandler: keys that reach it go on to the editor.
  bool Pass(TMessage& Message) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (Message.WParam == VK_F1 || (Message.Msg == WM_SYSKEYDOWN && Message.WParam == VK_F1 + 3)) return false;
        FPassed = true;
        FPassedKeyDown = true;
        return true;
      case WM_KEYUP:
      case WM_SYSKEYUP: FPassed = true; return true;
      case WM_CHAR:
      case WM_SYSCHAR:
        // A Tab the dialog keys took has moved the focus already: the editor
        // must not get it to move the focus once more.
        if ((Message.WParam & 0xFF) == '\t' && !FPassedKeyDown) return true;
        FPassed = true;
        FPassedChar = static_cast<int>(Message.WParam & 0xFF);
        return true;
      default: return false;
    }
  }

  bool eventFilter(QObject* O, QEvent* E) override {
    if (O != FInner && O != FEvents) return false;
    TWidgetHost* host = FControl->Widget();
    if (!host || !host->Control()) return false;
    switch (E->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        if (O != FInner || FDelivering) return false;
        auto* k = static_cast<QKeyEvent*>(E);
        FPassed = false;
        FPassedKeyDown = false;
        FPassedChar = 0;
        host->KeyInput(k, E->type() == QEvent::KeyPress);
        if (!host->Control()) return true;
        if (!FPassed) return true;
        QString t = k->text();
        if (E->type() == QEvent::KeyPress && FPassedChar && t.size() == 1 && t[0].unicode() < 0x80 &&
            FPassedChar != t[0].unicode()) {
          if (Insert) Insert(QChar(FPassedChar));
          return true;
        }
        // The editor has the key now; what it leaves must not come round to
        // the control's widget a second time.
        FDelivering = true;
        static_cast<QObject*>(FInner)->event(E);
        FDelivering = false;
        E->accept();
        return true;
      }
      case QEvent::FocusIn:
        if (O != FInner) return false;
        host->FocusInput(true, static_cast<QFocusEvent*>(E)->reason());
        return false;
      case QEvent::FocusOut:
        if (O != FInner) return false;
        host->FocusInput(false, static_cast<QFocusEvent*>(E)->reason());
        return false;
      case QEvent::MouseMove:
        if (O == FEvents) ForwardMouseMove(FEvents, static_cast<QMouseEvent*>(E), host);
        return false;
      case QEvent::MouseButtonDblClick: {
        if (O != FEvents) return false;
        auto* m = static_cast<QMouseEvent*>(E);
        if (m->button() != Qt::LeftButton) return false;
        QPoint p = host->mapFromGlobal(m->globalPosition().toPoint());
        FControl->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x(), p.y()));
        return false;
      }
      default: return false;
    }
  }

  // Puts a character that a handler changed into the editor.
  std::function<void(QChar)> Insert;

private:
  TWinControl* FControl;
  QWidget* FInner;
  QWidget* FEvents;
  bool FPassed = false;
  bool FPassedKeyDown = false;
  bool FDelivering = false;
  int FPassedChar = 0;
};

}  // namespace vclpriv
