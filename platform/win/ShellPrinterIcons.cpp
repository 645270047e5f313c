// The icons of printers show their state, as the Printers folder does: a
// check mark on the default printer, a pause mark on a paused one.
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include "private/ShellPrinters.h"

namespace shellprinters {

// Returns the icon unchanged when it is null, when StateOf cannot tell the printer's state, or
// when the printer is neither default nor paused. Otherwise the result holds a single pixmap of
// Size by Size with the marks painted over the picture.
QIcon StateIcon(const std::string& Name, const QIcon& Printer, int Size) {
  bool isDefault = false, paused = false;
  if (Printer.isNull() || !StateOf(Name, isDefault, paused) || (!isDefault && !paused)) return Printer;
  QPixmap pm(Size, Size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawPixmap(0, 0, Printer.pixmap(Size, Size));
  // Each mark is half the icon wide, the check mark at the bottom left and the pause mark at the
  // bottom right, so that a printer that is both shows both. At Size 32 they start at x 0.5 and
  // 15.5 and are 16 wide.
  const qreal badge = Size / 2.0;
  const qreal pen = Size >= 32 ? 2.0 : 1.0;
  if (isDefault) {
    QRectF r(0.5, Size - badge - 0.5, badge, badge);
    p.setPen(QPen(Qt::black, pen * 0.75));
    p.setBrush(Qt::white);
    p.drawEllipse(r);
    QPainterPath tick;
    tick.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.52);
    tick.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.72);
    tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.30);
    p.setPen(QPen(Qt::black, pen * 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
  if (paused) {
    QRectF r(Size - badge - 0.5, Size - badge - 0.5, badge, badge);
    p.setPen(QPen(QColor(0x80, 0x50, 0x00), pen * 0.75));
    p.setBrush(QColor(0xF0, 0xA0, 0x20));
    p.drawRoundedRect(r, badge / 5, badge / 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Both bars are a fifth of the badge wide and stand 1.2 bars in from their own side: for a
    // badge of 16 a bar is 3.2 wide and starts 3.84 from the edge.
    const qreal bar = badge / 5;
    p.drawRect(QRectF(r.left() + bar * 1.2, r.top() + bar, bar, badge - 2 * bar));
    p.drawRect(QRectF(r.right() - bar * 2.2, r.top() + bar, bar, badge - 2 * bar));
  }
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  QIcon icon;
  icon.addPixmap(pm);
  return icon;
}

}  // namespace shellprinters
