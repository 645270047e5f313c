// A form's scroll bars, in the frame right of and below the client area as
// Windows put them: their ranges (from the controls' extent with AutoScroll),
// their painting in the manner of Windows 95, and the mouse on their arrows,
// page areas and thumb. Scrolling moves the child controls.
#include <QPainter>

#include <algorithm>

#include "Forms.h"
#include "private/GraphicsQt.h"
#include "private/WidgetHost.h"
#include "private/WinQt.h"

namespace {

// ThumbOf, ScrollBarRect, ScrollBarPress and PaintScrollBars share this size, so the places drawn
// and the places that answer the mouse stay together.
constexpr int kBar = 16;  // SM_CXVSCROLL, SM_CYHSCROLL, and an arrow's length

// Along a bar of Length: the thumb's start and length in the track between
// the arrows; length 0 when there is no thumb.
struct Thumb {
  int Start = 0, Length = 0, Track = 0;
};

// The thumb takes the same share of the track as the page does of the range. Start counts from the
// bar's own start, so it includes the first arrow. Example: Length 200, Range 400, Page 200,
// Position 100 give Track 168, thumb 168 * 200 / 400 = 84 and Start 16 + 84 * 100 / 200 = 58. The
// products are taken in 64 bits so that large ranges don't overflow.
Thumb ThumbOf(int Length, int Range, int Page, int Position) {
  Thumb t;
  t.Track = std::max(0, Length - 2 * kBar);
  // Nothing to scroll, or no room for the smallest thumb. Past this test Range and Range - Page
  // are above zero, so both divisions below are defined.
  if (Range <= Page || Page <= 0 || t.Track < 8) return t;
  t.Length = std::max(8, static_cast<int>(static_cast<long long>(t.Track) * Page / Range));
  // With Page below Range only the 8-pixel minimum can fill the track, when the track is exactly 8
  // long. Dropping the thumb then also keeps Track - Length above zero for ScrollBarTrack's
  // division.
  if (t.Length >= t.Track) {
    t.Length = 0;
    return t;
  }
  t.Start = kBar + static_cast<int>(static_cast<long long>(t.Track - t.Length) * Position / (Range - Page));
  return t;
}

void RaisedFace(QPainter& P, const QRect& R) {
  P.fillRect(R, vclpriv::ToQColor(clBtnFace));
  auto ring = [&](QRect r, QColor tl, QColor br) {
    P.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
    P.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
    // Bottom and right come after top and left, so the corners they share take the darker colour.
    P.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    P.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
  };
  ring(R, vclpriv::ToQColor(cl3DLight), vclpriv::ToQColor(cl3DDkShadow));
  ring(R.adjusted(1, 1, -1, -1), vclpriv::ToQColor(clBtnHighlight), vclpriv::ToQColor(clBtnShadow));
}

// A small black triangle pointing the way the arrow scrolls.
void Arrow(QPainter& P, const QRect& R, int Dx, int Dy) {
  // Dx and Dy are -1, 0 or 1, one of them zero. For Dy = -1 the base lies one pixel below the
  // centre and the tip three above it.
  QPoint c = R.center();
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::black);
  QPolygon tri;
  if (Dy != 0)
    tri << QPoint(c.x() - 3, c.y() - Dy * 1) << QPoint(c.x() + 4, c.y() - Dy * 1) << QPoint(c.x() + 0, c.y() + Dy * 3);
  else
    tri << QPoint(c.x() - Dx * 1, c.y() - 3) << QPoint(c.x() - Dx * 1, c.y() + 4) << QPoint(c.x() + Dx * 3, c.y());
  P.drawPolygon(tri);
}

}  // namespace

// ---- TControlScrollBar

int TControlScrollBar::ControlSize() const {
  TRect r = FControl->ClientRect();
  return FHorizontal ? r.right - r.left : r.bottom - r.top;
}

// With AutoScroll on, the update replaces this value by the controls' extent; it lasts only on a
// form without AutoScroll.
void TControlScrollBar::SetRange(int Value) {
  FRange = std::max(0, Value);
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int Value) {
  // A bar that isn't shown can only stand at 0.
  int most = FShown ? std::max(0, FRange - ControlSize()) : 0;
  Value = std::clamp(Value, 0, most);
  if (Value == FPosition) return;
  // Old minus new: scrolling forward moves the controls back. From 0 to 30 the delta is -30, and a
  // control at Left 100 goes to 70.
  int delta = FPosition - Value;
  // Stored before ScrollBy, which ends in ControlsChanged: the extent is worked out as position
  // plus Left, and 30 + 70 still gives 100.
  FPosition = Value;
  FControl->ScrollBy(FHorizontal ? delta : 0, FHorizontal ? 0 : delta);
  if (FControl->Widget()) FControl->Widget()->update();
}

void TControlScrollBar::SetVisible(bool Value) {
  FVisible = Value;
  FControl->UpdateScrollBars();
}

// ---- TWinControl

void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  // Hidden controls move too, so they are in the right place when shown later.
  for (TControl* c : FControls) {
    c->FLeft += DeltaX;
    c->FTop += DeltaY;
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->ApplyGeometry();
  }
  Invalidate();
  ControlsChanged();
}

// ---- TForm

void TForm::SetAutoScroll(bool Value) {
  if (Value == FAutoScroll) return;
  FAutoScroll = Value;
  // Zero ranges make the update hide both bars and scroll the controls back to position 0. The
  // fields are written directly so that one update serves both.
  if (!Value) {
    FHorzScrollBar.FRange = 0;
    FVertScrollBar.FRange = 0;
  }
  UpdateScrollBars();
}

void TForm::BoundsChanged() {
  TCustomControl::BoundsChanged();
  // A bar already shown needs this even without AutoScroll: a larger client area may do away with
  // it or lower its furthest position.
  if (FAutoScroll || FHorzScrollBar.FShown || FVertScrollBar.FShown) UpdateScrollBars();
}

void TForm::ControlsChanged() {
  if (FAutoScroll) UpdateScrollBars();
}

void TForm::UpdateScrollBars() {
  if (IsDestroying()) return;
  // Scrolling and WM_SIZE below can lead back here. Such a call only leaves a note, and the outer
  // call's loop takes another round.
  if (FUpdatingScrollBars) {
    FScrollBarsAgain = true;
    return;
  }
  FUpdatingScrollBars = true;
  struct Reset {
    bool& Flag;
    // Clears the flag on every way out, an exception included; left set, it would turn each later
    // update into a mere note.
    ~Reset() { Flag = false; }
  } reset{FUpdatingScrollBars};
  TControlScrollBar& h = FHorzScrollBar;
  TControlScrollBar& v = FVertScrollBar;
  // A client size that answers with a new arrangement may ask once more.
  for (int round = 0; round < 3; ++round) {
    FScrollBarsAgain = false;
    if (FAutoScroll) {
      int right = 0, bottom = 0;
      for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible()) continue;
        // Left is where the control stands after scrolling; adding the position gives its place in
        // the unscrolled form.
        right = std::max(right, h.FPosition + c->Left() + c->Width());
        bottom = std::max(bottom, v.FPosition + c->Top() + c->Height());
      }
      h.FRange = right;
      v.FRange = bottom;
    }
    TRect cr = ClientRect();
    // The space with no bars at all, so the choice doesn't depend on which bars are shown now: a
    // client width of 284 beside a bar counts as 300.
    int width = cr.right - cr.left + (v.FShown ? kBar : 0);
    int height = cr.bottom - cr.top + (h.FShown ? kBar : 0);
    bool needV = v.FVisible && v.FRange > height;
    bool needH = h.FVisible && h.FRange > width - (needV ? kBar : 0);
    // The horizontal bar takes 16 pixels of height, which may call for the vertical one: a range
    // of 190 fits a height of 200 but not 184.
    if (needH && !needV) needV = v.FVisible && v.FRange > height - kBar;
    bool changed = needH != h.FShown || needV != v.FShown;
    h.FShown = needH;
    v.FShown = needV;
    // What can no longer be scrolled to comes back into view.
    cr = ClientRect();
    // The limits use the client area as it is with the new bars, so the flags must be set before
    // ClientRect is read again.
    int mostX = needH ? std::max(0, h.FRange - (cr.right - cr.left)) : 0;
    int mostY = needV ? std::max(0, v.FRange - (cr.bottom - cr.top)) : 0;
    // Example: range 500, position 200 and a client width grown to 350 allow at most 150, so the
    // controls move 50 to the right.
    int dx = h.FPosition > mostX ? h.FPosition - mostX : 0;
    int dy = v.FPosition > mostY ? v.FPosition - mostY : 0;
    h.FPosition -= dx;
    v.FPosition -= dy;
    if (dx || dy) ScrollBy(dx, dy);
    if (changed) {
      FrameChanged();
      // The client area has changed though the form's bounds may not have, so the form is told its
      // new size as after a resize.
      Perform(WM_SIZE, FWindowState == wsMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
              MAKELPARAM(ClientWidth(), ClientHeight()));
    } else if (Widget() && (needH || needV)) {
      Widget()->update();
    }
    // Three rounds at most, so an arrangement that keeps changing its mind can't hold the loop
    // forever.
    if (!FScrollBarsAgain) break;
  }
}

// In coordinates of the whole window, frame included. Each bar ends where the client area does,
// which leaves the corner between them free. A hidden bar gives an empty rectangle, which the
// callers test for.
TRect TForm::ScrollBarRect(bool Horizontal) const {
  const TControlScrollBar& b = Horizontal ? FHorzScrollBar : FVertScrollBar;
  if (!b.FShown) return TRect{};
  TPoint o = ClientOffset();
  TRect cr = ClientRect();
  int w = cr.right - cr.left, h = cr.bottom - cr.top;
  return Horizontal ? Rect(o.x, o.y + h, o.x + w, o.y + h + kBar) : Rect(o.x + w, o.y, o.x + w + kBar, o.y + h);
}

void TForm::ScrollBarPress(LRESULT Hit, int ScreenX, int ScreenY) {
  bool horizontal = Hit == HTHSCROLL;
  TControlScrollBar& b = horizontal ? FHorzScrollBar : FVertScrollBar;
  TRect r = ScrollBarRect(horizontal);
  if (r.right <= r.left) return;
  // The window's top left on the screen; a form without a parent has its Left and Top there
  // already.
  TPoint o = Parent() ? Parent()->ClientToScreen(Point(FLeft, FTop)) : Point(FLeft, FTop);
  int along = horizontal ? ScreenX - o.x - r.left : ScreenY - o.y - r.top;
  int length = horizontal ? r.right - r.left : r.bottom - r.top;
  int page = b.ControlSize();
  Thumb t = ThumbOf(length, b.FRange, page, b.FPosition);
  if (along < kBar) {
    b.SetPosition(b.FPosition - b.Increment);
  } else if (along >= length - kBar) {
    b.SetPosition(b.FPosition + b.Increment);
  } else if (t.Length && along >= t.Start && along < t.Start + t.Length) {
    // The thumb follows the mouse until the button goes up.
    FTrackHit = Hit;
    // Where in the thumb it was seized; ScrollBarTrack takes this off again, so the thumb doesn't
    // jump to the mouse.
    FThumbGrip = along - t.Start;
  } else if (t.Length && along < t.Start) {
    // A page is the client size. SetPosition clamps, so going past either end is harmless; without
    // a thumb the track does nothing.
    b.SetPosition(b.FPosition - page);
  } else if (t.Length) {
    b.SetPosition(b.FPosition + page);
  }
}

void TForm::ScrollBarTrack(int ScreenX, int ScreenY) {
  bool horizontal = FTrackHit == HTHSCROLL;
  TControlScrollBar& b = horizontal ? FHorzScrollBar : FVertScrollBar;
  TRect r = ScrollBarRect(horizontal);
  if (r.right <= r.left) return;
  TPoint o = Parent() ? Parent()->ClientToScreen(Point(FLeft, FTop)) : Point(FLeft, FTop);
  int along = horizontal ? ScreenX - o.x - r.left : ScreenY - o.y - r.top;
  int length = horizontal ? r.right - r.left : r.bottom - r.top;
  int page = b.ControlSize();
  Thumb t = ThumbOf(length, b.FRange, page, b.FPosition);
  if (!t.Length) return;
  int start = std::clamp(along - FThumbGrip - kBar, 0, t.Track - t.Length);
  // ThumbOf's sum turned round: with Track 168, thumb 84, range 400 and page 200, a start of 42
  // gives position 42 * 200 / 84 = 100.
  b.SetPosition(static_cast<int>(static_cast<long long>(start) * (b.FRange - page) / (t.Track - t.Length)));
}

void TForm::PaintScrollBars() {
  if (!FHorzScrollBar.FShown && !FVertScrollBar.FShown) return;
  const vclpriv::WindowPaint* wp = HandleAllocated() ? vclpriv::WindowPainting(Handle()) : nullptr;
  if (!wp) return;
  QPainter& p = *wp->Painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // The bars lie outside the client area, so a clip left on the painter could cut them off;
  // restore brings it back.
  p.setClipping(false);
  for (bool horizontal : {true, false}) {
    const TControlScrollBar& b = horizontal ? FHorzScrollBar : FVertScrollBar;
    TRect tr = ScrollBarRect(horizontal);
    if (tr.right <= tr.left) continue;
    QRect r(tr.left, tr.top, tr.right - tr.left, tr.bottom - tr.top);
    int length = horizontal ? r.width() : r.height();
    // The track: white dots on the button face, as Windows 95 showed it.
    p.fillRect(r, vclpriv::ToQColor(clBtnFace));
    p.fillRect(r, QBrush(vclpriv::ToQColor(clBtnHighlight), Qt::Dense4Pattern));
    // A bar shorter than two arrows shares its length between them: 20 pixels give 10 each.
    int arrow = std::min(kBar, length / 2);
    QRect first = horizontal ? QRect(r.left(), r.top(), arrow, kBar) : QRect(r.left(), r.top(), kBar, arrow);
    QRect last = horizontal ? QRect(r.right() - arrow + 1, r.top(), arrow, kBar)
                            : QRect(r.left(), r.bottom() - arrow + 1, kBar, arrow);
    RaisedFace(p, first);
    RaisedFace(p, last);
    Arrow(p, first, horizontal ? -1 : 0, horizontal ? 0 : -1);
    Arrow(p, last, horizontal ? 1 : 0, horizontal ? 0 : 1);
    Thumb t = ThumbOf(length, b.FRange, b.ControlSize(), b.FPosition);
    if (t.Length)
      RaisedFace(p, horizontal ? QRect(r.left() + t.Start, r.top(), t.Length, kBar)
                               : QRect(r.left(), r.top() + t.Start, kBar, t.Length));
  }
  // The square where the bars meet belongs to neither rectangle and is filled here.
  if (FHorzScrollBar.FShown && FVertScrollBar.FShown) {
    TRect v = ScrollBarRect(false), h = ScrollBarRect(true);
    p.fillRect(QRect(v.left, h.top, kBar, kBar), vclpriv::ToQColor(clBtnFace));
  }
  p.restore();
}
