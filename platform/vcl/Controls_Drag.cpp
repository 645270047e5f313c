// The class library's drag of controls: a control begins it, every control
// the pointer passes is asked whether it takes it, the one it ends over gets
// the drop, and the source always hears the end.
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#include "Controls.h"
#include "private/WidgetHost.h"
#include "Forms.h"
#include "private/WinInternal.h"

int DragThreshold = 5;

namespace {

struct TDragManager {
  TControl* Source = nullptr;
  bool Active = false;  // past the threshold
  TPoint Start{0, 0};
  int Threshold = 5;
  TControl* Target = nullptr;
  bool Accepted = false;
  bool Cursor = false;  // an override cursor of ours is set
} Drag;

void SetDragCursor(bool Accept) {
  Qt::CursorShape shape = Accept ? Qt::DragCopyCursor : Qt::ForbiddenCursor;
  if (Drag.Cursor)
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  else
    QGuiApplication::setOverrideCursor(QCursor(shape));
  Drag.Cursor = true;
}

void RestoreCursor() {
  if (Drag.Cursor) QGuiApplication::restoreOverrideCursor();
  Drag.Cursor = false;
}

// The control of ours under a screen point, and the point in its client area.
TControl* ControlAtScreen(int X, int Y, TPoint& Client) {
  QWidget* w = QApplication::widgetAt(X, Y);
  TWidgetHost* host = nullptr;
  for (; w; w = w->parentWidget())
    if ((host = dynamic_cast<TWidgetHost*>(w))) break;
  if (!host || !host->Control()) return nullptr;
  TWinControl* c = host->Control();
  TPoint p = c->ScreenToClient(Point(X, Y));
  if (TControl* child = c->ControlAtPos(p, false)) {
    Client = Point(p.x - child->Left(), p.y - child->Top());
    return child;
  }
  Client = p;
  return c;
}

void Leave() {
  if (!Drag.Target) return;
  TControl* t = Drag.Target;
  Drag.Target = nullptr;
  Drag.Accepted = false;
  t->DragOverMessage(Drag.Source, 0, 0, dsDragLeave);
}

void Finish(TControl* Target, int X, int Y) {
  TControl* source = Drag.Source;
  RestoreCursor();
  Drag = TDragManager{};
  if (source) source->DoEndDrag(Target, X, Y);
}

}  // namespace

void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (Drag.Source) return;
  Drag.Source = this;
  Drag.Threshold = Threshold < 0 ? DragThreshold : Threshold;
  POINT p{0, 0};
  GetCursorPos(&p);
  Drag.Start = Point(p.x, p.y);
  if (Immediate) {
    Drag.Active = true;
    SetDragCursor(false);
  }
}

void TControl::EndDrag(bool Drop) {
  if (Drag.Source != this) return;
  TControl* target = Drop && Drag.Accepted ? Drag.Target : nullptr;
  POINT p{0, 0};
  GetCursorPos(&p);
  TPoint client = Point(0, 0);
  if (target) client = target->ScreenToClient(Point(p.x, p.y));
  if (!target) Leave();
  if (target) target->DragDropMessage(this, client.x, client.y);
  Finish(target, client.x, client.y);
}

bool TControl::Dragging() const { return Drag.Source == this; }

void TControl::DragOverMessage(TControl* Source, int X, int Y, TDragState State) {
  bool accept = false;
  DragOver(Source, X, Y, State, accept);
  if (State != dsDragLeave) Drag.Accepted = accept;
}

void TControl::DragDropMessage(TControl* Source, int X, int Y) { DragDrop(Source, X, Y); }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

namespace vclpriv {

bool DragMouse(bool Move, bool Release, int X, int Y) {
  if (!Drag.Source) return false;
  if (Release) {
    Drag.Source->EndDrag(Drag.Active);
    return true;
  }
  if (!Move) return true;
  if (!Drag.Active) {
    if (std::abs(X - Drag.Start.x) <= Drag.Threshold && std::abs(Y - Drag.Start.y) <= Drag.Threshold) return true;
    Drag.Active = true;
  }
  TPoint client;
  TControl* c = ControlAtScreen(X, Y, client);
  // Outside the program's windows nothing takes it.
  if (!c) {
    Leave();
    SetDragCursor(false);
    return true;
  }
  if (c != Drag.Target) {
    Leave();
    Drag.Target = c;
    c->DragOverMessage(Drag.Source, client.x, client.y, dsDragEnter);
  } else {
    c->DragOverMessage(Drag.Source, client.x, client.y, dsDragMove);
  }
  SetDragCursor(Drag.Target && Drag.Accepted);
  return true;
}

bool DragKey(int VirtualKey) {
  if (!Drag.Source || VirtualKey != VK_ESCAPE) return false;
  Drag.Source->EndDrag(false);
  return true;
}

void DragControlGone(TControl* C) {
  if (Drag.Target == C) {
    Drag.Target = nullptr;
    Drag.Accepted = false;
  }
  if (Drag.Source == C) {
    RestoreCursor();
    Drag = TDragManager{};
  }
}

}  // namespace vclpriv
