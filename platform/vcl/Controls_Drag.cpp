// The class library's drag of controls: a control begins it, every control
// the pointer passes is asked whether it takes it, the one it ends over gets
// the drop, and the source always hears the end. A drag that carries files
// goes on as the window system's drag once the pointer has left every window
// of the program, so that another program may take the files.
#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include "Controls.h"
#include "Prefix.h"
#include "private/DropLists.h"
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
  std::vector<std::string> Files;  // carried on outside the program
  unsigned HandOver = 0;  // the last time the pointer left (0: it is inside)
  bool Outside = false;   // the window system's drag runs
  unsigned Number = 0;    // which drag this is
  QPointer<QWidget> Grab; // holds the pointer for a drag that came back in
} Drag;

unsigned DragsBegun = 0, PointerLeft = 0;
// How long the pointer stays outside before the window system takes over.
constexpr int OutsideDelayMs = 200;
// The window system gives the release that ended its drag back to the window
// it happened over; that release belongs to the drag, not to a control.
bool SwallowRelease = false;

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

void EndGrab() {
  if (Drag.Grab) Drag.Grab->releaseMouse();
  Drag.Grab = nullptr;
}

void Finish(TControl* Target, int X, int Y) {
  TControl* source = Drag.Source;
  RestoreCursor();
  EndGrab();
  Drag = TDragManager{};
  if (source) source->DoEndDrag(Target, X, Y);
}

bool OutsideDragsPossible() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The pointer is outside every window of ours: the files go on as the window
// system's drag. Run from the event loop, not from inside a mouse event, and
// only while the same drag still runs with the pointer outside. Should the
// pointer come back over one of our windows, the window system's drag is
// called off and ours goes on, holding the pointer itself from then on.
void HandOverToWindowSystem(unsigned Left) {
  if (!Drag.Source || Drag.HandOver != Left || Drag.Outside) return;
  Drag.HandOver = 0;
  const unsigned number = Drag.Number;
  TPoint client;
  QPoint at = QCursor::pos();
  if (ControlAtScreen(at.x(), at.y(), client)) return;
  std::vector<std::string> paths;
  for (const std::string& f : Drag.Files) {
    std::string l = WinToLinux(f);
    if (!l.empty()) paths.push_back(l);
  }
  if (paths.empty()) return;
  Leave();
  RestoreCursor();
  Drag.Outside = true;
  auto* data = new QMimeData;
  // Written byte for byte: a name need not be UTF-8.
  std::string list = droplists::WriteUriList(paths);
  data->setData(QStringLiteral("text/uri-list"), QByteArray(list.data(), static_cast<qsizetype>(list.size())));
  // Under the application, since the window the drag began in may go
  // meanwhile; Qt frees it once the other program has taken the data.
  auto* drag = new QDrag(qApp);
  drag->setMimeData(data);
  bool back = false;
  QTimer watch;
  watch.setInterval(30);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    TPoint c;
    QPoint p = QCursor::pos();
    if (!ControlAtScreen(p.x(), p.y(), c)) return;
    back = true;
    watch.stop();
    QDrag::cancel();
  });
  watch.start();
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  watch.stop();
  if (!Drag.Source || Drag.Number != number) return;
  Drag.Outside = false;
  // Back in time: the button was still down, whatever Qt's state says after
  // the call-off; the release comes to us, and ends our drag.
  if (back) {
    if (!Drag.Grab) {
      TForm* form = Drag.Source->ParentForm();
      Drag.Grab = form ? form->Widget() : nullptr;
      if (Drag.Grab) Drag.Grab->grabMouse();
    }
    SetDragCursor(false);
    return;
  }
  SwallowRelease = true;
  at = QCursor::pos();
  Finish(nullptr, at.x(), at.y());
}

}  // namespace

void SetDragFiles(const std::vector<std::string>& Files) {
  if (Drag.Source) Drag.Files = Files;
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (Drag.Source) return;
  Drag.Source = this;
  Drag.Number = ++DragsBegun;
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
  if (!Move && !Release) SwallowRelease = false;
  if (!Drag.Source) {
    bool swallow = Release && SwallowRelease;
    if (Release) SwallowRelease = false;
    return swallow;
  }
  if (Drag.Outside) return true;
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
  // Outside the program's windows only another program may take its files.
  if (!c) {
    Leave();
    SetDragCursor(false);
    if (!Drag.Files.empty() && !Drag.HandOver && OutsideDragsPossible()) {
      unsigned left = Drag.HandOver = ++PointerLeft;
      // A pointer that only crosses the gap between two of our windows stays ours.
      QTimer::singleShot(OutsideDelayMs, qApp,
                         [left] { winpriv::Guarded([left] { HandOverToWindowSystem(left); }); });
    }
    return true;
  }
  Drag.HandOver = 0;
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
    EndGrab();
    Drag = TDragManager{};
  }
}

}  // namespace vclpriv
