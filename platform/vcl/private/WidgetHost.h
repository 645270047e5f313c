// The Qt side of a windowed control: a non-native QWidget that turns Qt's events
// into the control's messages. Only platform/vcl's .cpp files include this.
#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "../Controls.h"

namespace vclpriv {

// TColor ($00BBGGRR, system colours resolved) to Qt's colour.
QColor ToQColor(TColor Color);
// The painter of the control being painted now (nullptr outside painting); the
// canvas binds to it.
QPainter* ActivePainter();
// True while a focus change that comes from a window's activation is delivered.
bool FocusByActivation();
// Qt's key to a virtual key (0 when it has none).
int VirtualKeyOf(int QtKey, Qt::KeyboardModifiers Mods);
TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons);
// The drag of controls takes the mouse while it runs (True: taken); Esc ends it.
bool DragMouse(bool Move, bool Release, int X, int Y);
bool DragKey(int VirtualKey);
void DragControlGone(TControl* C);
// A modal form's loop has disabled this top-level window: it takes neither
// input nor the activation.
bool DisabledByModal(const QWidget* Window);
// Makes Window (a top-level widget of ours) the active one, as the platform's
// synchronous call did: the last request wins. A window not on the screen yet
// is activated when it appears, unless a later request came meanwhile; the
// window manager activates none of ours on its own when it maps it.
// ByFocus: asked by a focus change, which never brings a program that is in
// the background to the front (only a window of its own in front changes).
// Taken: another of our windows has just taken the focus, which the window
// manager's word on the active window may not say yet; asked all the same.
void RequestActivation(QWidget* Window, bool ByFocus = false, bool Taken = false);
// An activation asked for waits for its window to appear.
bool ActivationPending();

}  // namespace vclpriv

class TForm;

class TWidgetHost : public QWidget {
public:
  TWidgetHost(TWinControl* Control, QWidget* Parent, Qt::WindowFlags Flags = {});
  ~TWidgetHost() override;

  TWinControl* Control() const { return FControl; }
  // The control goes: nothing reaches it any more.
  void Detach() { FControl = nullptr; }
  // A child control goes: drop the pointers kept to it.
  void ChildGone(TControl* C);
  // A windowless child's cursor changed: shown now when the pointer is over it.
  void ChildCursorChanged(TControl* C);
  // Inside one of this widget's events (deleting it now would pull the floor away).
  bool InEvent() const { return FInEvent > 0; }
  // Key and focus events of a Qt widget inside this one (a text field's editor)
  // become the control's messages, as this widget's own would.
  void KeyInput(QKeyEvent* E, bool Press);
  void FocusInput(bool In, Qt::FocusReason Reason);
  // Tab and Shift+Tab: the next or previous control that takes the focus.
  bool MoveFocus(bool Next) { return focusNextPrevChild(Next); }
  // Extra painting after the control's own (used by later controls).
  std::function<void(QPainter&)> PaintHook;
  // Drag enter, move and drop events of a window that accepts dropped files.
  std::function<bool(QEvent*)> DropHook;
  // A top-level window's geometry as the window system reports it: reports
  // that differ from our request are taken once no other report follows.
  void GeometryReported();
  void SettleLater();
  void StopSettling() { FSettle.stop(); }
  // A top-level window shown but not yet mapped by the window manager: waits
  // a little for its map and paints it on the screen then, as the platform's
  // repaint of a shown window did (Qt paints no window before it is exposed).
  // False when there was nothing to wait for.
  bool PaintWhenMapped();
  void setVisible(bool Visible) override;

protected:
  bool event(QEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  void enterEvent(QEnterEvent* E) override;
  void leaveEvent(QEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void keyReleaseEvent(QKeyEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;
  void moveEvent(QMoveEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  void contextMenuEvent(QContextMenuEvent* E) override;
  void changeEvent(QEvent* E) override;

private:
  void Mouse(QMouseEvent* E, int Kind);
  // A press on a window that is not active: WM_MOUSEACTIVATE, then
  // WM_ACTIVATE with WA_CLICKACTIVE; one that the window manager has just
  // activated for it: WA_CLICKACTIVE again. Time: the press's server time.
  void MouseActivation(TForm* Form, Qt::MouseButton Button, int X, int Y, std::uint32_t Time);
  // Sends an input message through the hook, then to the control.
  void Input(TControl* Target, UINT Msg, WPARAM WParam, LPARAM LParam);
  void Guard(const std::function<void()>& Fn);
  void SetMouseControl(TControl* C);
  QRect ReportedGeometry() const;

  TWinControl* FControl;
  int FInEvent = 0;
  TControl* FCapture = nullptr;
  bool FClientCapture = false;  // a press in the client area holds the mouse
  TControl* FMouseControl = nullptr;
  QTimer FSettle;
  bool FPressSinceActivation = false;
  bool FWatchingExpose = false;  // the filter on the window's exposure is on
  bool FMapPending = false;      // shown, and not painted since
  QElapsedTimer FActivatedAt;
};
