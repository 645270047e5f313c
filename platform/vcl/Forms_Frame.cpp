// The frame of a form as the stand-in draws it: border, caption bar and its
// buttons in the manner of Windows 95; what lies under the pointer; moving and
// sizing by the mouse.
#include <QPainter>

#include <algorithm>

#include "Forms.h"
#include "Menus.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "private/GraphicsQt.h"
#include "private/MenusQt.h"
#include "private/WidgetHost.h"
#include "private/WinQt.h"

namespace {

// The system command a release on the caption's help button ends in; NonClientTrack sends it with
// WM_SYSCOMMAND.
constexpr WPARAM kScContextHelp = 0xF180;

// Windows 95's frame metrics, unless the system's metrics say otherwise.
int Metric(int Index, int Fallback) {
  // A metric of zero or less counts as not set, so the layout below works with a positive size.
  int v = GetSystemMetrics(Index);
  return v > 0 ? v : Fallback;
}

// Width of the border on each of the four sides. ClientOffset, ClientRect, the hit test and the
// painting all take it from here, so that they agree on where the frame ends.
int FrameOf(TFormBorderStyle S) {
  switch (S) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return Metric(SM_CXFRAME, 4);
    default: return Metric(SM_CXDLGFRAME, 3);
  }
}

// The caption bar with the line below it.
int CaptionOf(TFormBorderStyle S) {
  // The height includes one pixel for the line under the bar, which is why LayoutOf makes the bar
  // itself h - 1 high.
  switch (S) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWin: return Metric(SM_CYSMCAPTION, 15);
    default: return Metric(SM_CYCAPTION, 19);
  }
}

bool Sizeable(TFormBorderStyle S) { return S == bsSizeable || S == bsSizeToolWin; }
bool Tool(TFormBorderStyle S) { return S == bsToolWindow || S == bsSizeToolWin; }

// Where the parts of the caption lie, in window coordinates. A part the form does not have stays a
// null QRect: it contains no point and is not drawn.
struct CaptionBox {
  QRect Bar, Icon, Close, Max, Min, Help;
};

// Places the caption's parts for a window W wide; the hit test and PaintFrame both use it, so a
// click lands on what is drawn. With a frame of 4, a caption of 19 and W = 200, Bar is 192 by 18
// at (4, 4), and the buttons are 16 by 14: Close starts at x = 179, Max at 161, Min at 145.
CaptionBox LayoutOf(TFormBorderStyle Style, TBorderIcons Icons, int W) {
  CaptionBox c;
  int f = FrameOf(Style), h = CaptionOf(Style);
  if (h == 0) return c;
  c.Bar = QRect(f, f, W - 2 * f, h - 1);
  // Without the system menu the caption carries its text alone: no icon and no buttons, whatever
  // else is in Icons.
  if (!(Icons & biSystemMenu)) return c;
  int bh = c.Bar.height() - 4, bw = bh + 2;
  // QRect::right() is the last pixel inside the rectangle, not the one after it; hence the + 1
  // when Close is placed from its right edge.
  int top = c.Bar.top() + 2, right = c.Bar.right() - 1;
  c.Close = QRect(right - bw + 1, top, bw, bh);
  if (!Tool(Style) && Style != bsDialog) {
    c.Icon = QRect(c.Bar.left() + 2, c.Bar.top() + (c.Bar.height() - 16) / 2, 16, 16);
    // Either icon brings both boxes; the one not in Icons is painted greyed and NonClientButton
    // ignores a press on it.
    if (Icons & (biMinimize | biMaximize)) {
      c.Max = QRect(c.Close.left() - 2 - bw, top, bw, bh);
      c.Min = QRect(c.Max.left() - bw, top, bw, bh);
    }
  }
  // Help takes the place of Max, so it appears only where no Max box was laid out: in a dialog, or
  // with neither minimise nor maximise among the icons.
  if ((Icons & biHelp) && c.Max.isNull() && !Tool(Style)) c.Help = QRect(c.Close.left() - 2 - bw, top, bw, bh);
  return c;
}

// A raised (or pressed) button face with its two rings.
void ButtonFace(QPainter& P, const QRect& R, bool Down) {
  QColor hi = vclpriv::ToQColor(clBtnHighlight), light = vclpriv::ToQColor(cl3DLight),
         shadow = vclpriv::ToQColor(clBtnShadow), dark = vclpriv::ToQColor(cl3DDkShadow);
  P.fillRect(R, vclpriv::ToQColor(clBtnFace));
  // One-pixel outline of r. The bottom and right sides are drawn last and so own the two corners
  // they share with the top and left.
  auto ring = [&](QRect r, QColor tl, QColor br) {
    P.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
    P.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
    P.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    P.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
  };
  if (Down) {
    ring(R, dark, hi);
    ring(R.adjusted(1, 1, -1, -1), shadow, light);
  } else {
    ring(R, light, dark);
    ring(R.adjusted(1, 1, -1, -1), hi, shadow);
  }
}

enum Glyph { gClose, gMin, gMax, gRestore, gHelp };

void ButtonGlyph(QPainter& P, const QRect& R, Glyph G, bool Down, bool Enabled) {
  QColor ink = Enabled ? Qt::black : vclpriv::ToQColor(clBtnShadow);
  // A pressed button's glyph moves one pixel right and down with the face.
  int d = Down ? 1 : 0;
  int cx = R.left() + R.width() / 2 + d, cy = R.top() + R.height() / 2 + d;
  // One piece of a glyph. When disabled, a highlight copy one pixel right and down goes under it,
  // which gives the engraved look.
  auto px = [&](int x, int y, int w, int h) {
    if (!Enabled) P.fillRect(QRect(x + 1, y + 1, w, h), vclpriv::ToQColor(clBtnHighlight));
    P.fillRect(QRect(x, y, w, h), ink);
  };
  switch (G) {
    case gClose: {
      // The cross is drawn row by row, each row holding one two-pixel piece of either diagonal; it
      // grows with the button but has at least 4 rows.
      int n = std::max(4, R.height() / 2);
      for (int i = 0; i < n; ++i) {
        px(cx - n / 2 + i - 1, cy - n / 2 + i, 2, 1);
        px(cx + n / 2 - i - 2, cy - n / 2 + i, 2, 1);
      }
      break;
    }
    case gMin: px(cx - 4, cy + 2, 6, 2); break;
    case gMax: {
      int w = 9, h = 8, x = cx - 5, y = cy - 4;
      px(x, y, w, 2);
      px(x, y, 1, h);
      px(x + w - 1, y, 1, h);
      px(x, y + h - 1, w, 1);
      break;
    }
    case gRestore: {
      int x = cx - 5, y = cy - 5;
      px(x + 2, y, 6, 2);
      px(x + 7, y, 1, 5);
      px(x, y + 3, 6, 2);
      px(x, y + 3, 1, 5);
      px(x + 5, y + 3, 1, 5);
      px(x, y + 7, 6, 1);
      break;
    }
    case gHelp: {
      QFont f("Liberation Sans");
      f.setPixelSize(std::max(8, R.height() - 3));
      f.setBold(true);
      P.setFont(f);
      P.setPen(ink);
      P.drawText(R.translated(d, d), Qt::AlignCenter, "?");
      break;
    }
  }
}

}  // namespace

// Distance from the window's corner to the client area. A sizeable form with a frame of 4, a
// caption of 19 and no menu bar gives (4, 23).
TPoint TForm::ClientOffset() const {
  int f = FrameOf(FBorderStyle);
  return Point(f, f + CaptionOf(FBorderStyle) + MenuBarHeight());
}

// ---- The menu bar, below the caption across the frame's inside.

int TForm::MenuBarHeight() const {
  if (!FMenuBar) return 0;
  int w = std::max(0, FWidth - 2 * FrameOf(FBorderStyle));
  if (w != FMenuBarWidth) {
    // Laid out again only for a new width; changes of the entries wait for DrawMenuBar.
    FMenuBarWidth = w;
    FMenuBarHeight = vclpriv::LayOutMenuBar(const_cast<TForm*>(this), FMenuBar, w).Height;
  }
  return FMenuBarHeight;
}

TRect TForm::MenuBarRect() const {
  if (!FMenuBar) return TRect{};
  int f = FrameOf(FBorderStyle), top = f + CaptionOf(FBorderStyle);
  // Asked before FMenuBarWidth is read below, since this call brings that width up to date.
  int h = MenuBarHeight();
  return Rect(f, top, f + FMenuBarWidth, top + h);
}

void TForm::SetMenuBar(std::uintptr_t Menu) {
  FMenuBar = Menu;
  // A hold or a pressed entry belongs to the old menu's positions, so both are dropped before the
  // new bar is laid out.
  FMenuPressed = FMenuTracked = -1;
  if (FTrackHit == HTMENU) FTrackHit = 0;
  FMenuBarWidth = -1;
  FrameChanged();
}

void TForm::MenuBarChanged() {
  // The height as last laid out, read straight from the cache; asking MenuBarHeight() here could
  // already measure the changed entries and hide the difference.
  int before = FMenuBar ? FMenuBarHeight : 0;
  FMenuBarWidth = -1;
  // Only a new height shifts the client area and needs the children placed again; otherwise a
  // repaint is enough.
  if (MenuBarHeight() != before) FrameChanged();
  else if (Widget()) Widget()->update();
}

// A press on the bar. An entry with a sub-menu is handled here to its end, while the popup is
// open; a plain command only starts a hold (FTrackHit), and NonClientTrack posts the command if
// the button is released over the same entry.
void TForm::MenuBarPress(int ScreenX, int ScreenY) {
  // Kept in a local because the messages sent below run handlers that may destroy the form; after
  // them IsWindow(wnd) must be asked before a member is touched.
  HWND wnd = Handle();
  int pos = MenuItemFromPoint(wnd, FMenuBar, POINT{ScreenX, ScreenY});
  UINT command = 0;
  HMENU sub = 0;
  bool enabled = false;
  if (pos < 0 || !vclpriv::BarEntry(FMenuBar, pos, command, sub, enabled) || !enabled) return;
  if (sub) {
    // A sub-menu opens below its entry, which stays down meanwhile.
    RECT r;
    if (!GetMenuItemRect(wnd, FMenuBar, static_cast<UINT>(pos), &r)) return;
    FMenuPressed = pos;
    if (Widget()) Widget()->update();
    SendMessage(wnd, WM_INITMENUPOPUP, sub, MAKELPARAM(pos, 0));
    TPMPARAMS params;
    // The popup must not cover its own entry: with TPM_VERTICAL it opens above when there is no
    // room below.
    params.rcExclude = r;
    TrackPopupMenuEx(sub, TPM_LEFTALIGN | TPM_VERTICAL, r.left, r.bottom, wnd, &params);
    if (!IsWindow(wnd)) return;
    FMenuPressed = -1;
    if (Widget()) Widget()->update();
    return;
  }
  FTrackHit = HTMENU;
  FTrackInside = true;
  FMenuTracked = FMenuPressed = pos;
  SendMessage(wnd, WM_MENUSELECT, MAKELONG(static_cast<WORD>(command), MF_HILITE | MF_MOUSESELECT), FMenuBar);
  if (IsWindow(wnd) && Widget()) Widget()->update();
}

TRect TForm::ClientRect() const {
  // The result starts at (0, 0) and holds only the size. A sizeable window of 300 by 200 with a
  // frame of 4 and a caption of 19 leaves 292 by 173, or 276 wide with the vertical scroll bar. A
  // window smaller than its frame gives 0, not a negative size.
  TPoint o = ClientOffset();
  int f = FrameOf(FBorderStyle);
  // The scroll bars shown take their strips off the client area.
  const int bar = 16;
  int w = FWidth - o.x - f - (FVertScrollBar.IsScrollBarVisible() ? bar : 0);
  int h = FHeight - o.y - f - (FHorzScrollBar.IsScrollBarVisible() ? bar : 0);
  return Rect(0, 0, std::max(0, w), std::max(0, h));
}

// The client area's corner on the screen. FLeft and FTop are screen coordinates for a top-level
// form, but relative to the parent's client area for an embedded one.
TPoint TForm::ClientOrigin() const {
  TPoint o = ClientOffset();
  if (Parent()) {
    TPoint p = Parent()->ClientOrigin();
    return Point(p.x + FLeft + o.x, p.y + FTop + o.y);
  }
  return Point(FLeft + o.x, FTop + o.y);
}

// Asks CreateParams afresh at each call, so an override may change its answer over time. An
// embedded form has a parent instead of an owner.
bool TForm::IsOwnedWindow() {
  if (Parent()) return false;
  TCreateParams params;
  CreateParams(params);
  return params.WndParent != 0;
}

// Call this after anything that moves ClientOffset: a new border style, or a menu bar set, removed
// or of another height.
void TForm::FrameChanged() {
  // The children keep their client positions inside the new frame.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) w->ApplyGeometry();
  Invalidate();
  if (Widget()) Widget()->update();
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  FrameChanged();
}

void TForm::SetBorderIcons(TBorderIcons Value) {
  if (FBorderIcons == Value) return;
  FBorderIcons = Value;
  // The icons change only what is in the caption, not its height, so the children stay where they
  // are.
  if (Widget()) Widget()->update();
}

void TForm::SetIcon(HICON Value) {
  FIcon = Value;
  if (Widget()) Widget()->update();
}

// Tests from the inside out: client area, scroll bars, outer border, menu bar, then the caption.
// The point is first made relative to the window, through the parent when the form is embedded.
LRESULT TForm::NonClientHitTest(int ScreenX, int ScreenY) {
  TPoint o = Parent() ? Parent()->ClientToScreen(Point(FLeft, FTop)) : Point(FLeft, FTop);
  int x = ScreenX - o.x, y = ScreenY - o.y;
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return HTNOWHERE;
  if (FBorderStyle == bsNone && !FHorzScrollBar.IsScrollBarVisible() && !FVertScrollBar.IsScrollBarVisible())
    return HTCLIENT;
  TPoint off = ClientOffset();
  TRect cr = ClientRect();
  if (x >= off.x && y >= off.y && x < off.x + cr.right && y < off.y + cr.bottom) return HTCLIENT;
  for (bool horizontal : {true, false}) {
    TRect bar = ScrollBarRect(horizontal);
    if (x >= bar.left && x < bar.right && y >= bar.top && y < bar.bottom) return horizontal ? HTHSCROLL : HTVSCROLL;
  }
  int f = FrameOf(FBorderStyle);
  bool inFrame = x < f || y < f || x >= FWidth - f || y >= FHeight - f;
  if (inFrame) {
    // A border that cannot be dragged, by style or because the window is maximised, answers
    // HTBORDER, for which NonClientButton starts no sizing.
    if (!Sizeable(FBorderStyle) || FWindowState == wsMaximized) return HTBORDER;
    // Corners reach along each side as far as a caption is high.
    int corner = f + CaptionOf(FBorderStyle) - 1;
    bool left = x < corner, right = x >= FWidth - corner, top = y < corner, bottom = y >= FHeight - corner;
    if (y < f) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (y >= FHeight - f) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (x < f) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if (FMenuBar) {
    TRect bar = MenuBarRect();
    if (x >= bar.left && x < bar.right && y >= bar.top && y < bar.bottom) return HTMENU;
  }
  // The buttons and the icon lie inside the bar, so they must be tested before it.
  CaptionBox c = LayoutOf(FBorderStyle, FBorderIcons, FWidth);
  QPoint p(x, y);
  if (c.Close.contains(p)) return HTCLOSE;
  if (c.Max.contains(p)) return HTMAXBUTTON;
  if (c.Min.contains(p)) return HTMINBUTTON;
  if (c.Help.contains(p)) return HTHELP;
  if (c.Icon.contains(p)) return HTSYSMENU;
  if (c.Bar.contains(p)) return HTCAPTION;
  // What remains includes the line under the caption.
  return HTBORDER;
}

// Draws only while the window is being painted, with that painting's painter; called at another
// time it just invalidates the window and returns.
void TForm::PaintFrame() {
  const vclpriv::WindowPaint* wp = HandleAllocated() ? vclpriv::WindowPainting(Handle()) : nullptr;
  if (!wp) {
    vclpriv::InvalidateWindow(Handle(), true);
    return;
  }
  if (FMenuBar) {
    TRect bar = MenuBarRect();
    QPainter& p = *wp->Painter;
    p.save();
    p.setClipRect(QRect(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top), Qt::IntersectClip);
    vclpriv::PaintMenuBar(this, FMenuBar, p, QRect(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top),
                          FMenuPressed);
    p.restore();
  }
  if (FBorderStyle == bsNone) {
    PaintScrollBars();
    return;
  }
  QPainter& p = *wp->Painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  int f = FrameOf(FBorderStyle), w = FWidth, h = FHeight;
  QColor face = vclpriv::ToQColor(clBtnFace);
  // The frame: two rings raised, the rest the border's colour.
  QRegion frame = QRegion(0, 0, w, h).subtracted(QRegion(wp->ClientRect));
  if (FMenuBar) {
    TRect bar = MenuBarRect();
    frame = frame.subtracted(QRegion(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top));
  }
  p.setClipRegion(frame, Qt::IntersectClip);
  p.fillRect(QRect(0, 0, w, h), vclpriv::ToQColor(Sizeable(FBorderStyle) ? clActiveBorder : clBtnFace));
  // The outline i pixels in from the window's edge. With a frame of 4 the two rings take the outer
  // 2 pixels and the border's colour keeps the inner 2.
  auto ring = [&](int i, QColor tl, QColor br) {
    p.fillRect(QRect(i, i, w - 2 * i, 1), tl);
    p.fillRect(QRect(i, i, 1, h - 2 * i), tl);
    p.fillRect(QRect(i, h - 1 - i, w - 2 * i, 1), br);
    p.fillRect(QRect(w - 1 - i, i, 1, h - 2 * i), br);
  };
  if (f >= 1) ring(0, vclpriv::ToQColor(cl3DLight), vclpriv::ToQColor(cl3DDkShadow));
  if (f >= 2) ring(1, vclpriv::ToQColor(clBtnHighlight), vclpriv::ToQColor(clBtnShadow));
  CaptionBox c = LayoutOf(FBorderStyle, FBorderIcons, w);
  if (!c.Bar.isNull()) {
    p.fillRect(QRect(f, c.Bar.bottom() + 1, w - 2 * f, 1), face);
    p.fillRect(c.Bar, vclpriv::ToQColor(FActive ? clActiveCaption : clInactiveCaption));
    int textLeft = c.Bar.left() + 2;
    if (!c.Icon.isNull()) {
      // The form's own icon first, then the application's, then the system's default.
      HICON icon = FIcon ? FIcon : Application ? Application->Icon() : 0;
      if (!icon) icon = LoadIcon(0, IDI_APPLICATION);
      QImage img = vclpriv::IconImage(icon, 16);
      if (!img.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(c.Icon, img);
      }
      textLeft = c.Icon.right() + 3;
    }
    int textRight = c.Bar.right() - 2;
    // The text ends before the leftmost button. Null boxes are skipped, as their left of 0 would
    // leave the text no room.
    for (const QRect& b : {c.Close, c.Max, c.Min, c.Help})
      if (!b.isNull()) textRight = std::min(textRight, b.left() - 3);
    TFont tf;
    tf.SetName("MS Sans Serif");
    tf.SetHeight(Tool(FBorderStyle) ? -10 : -11);
    tf.SetStyle(fsBold);
    QFont font = vclpriv::ToQFont(tf);
    QFontMetrics fm(font);
    QString title = vclpriv::ToQText(FText);
    // Characters go from the end until the rest fits together with the dots; in a very narrow
    // window only the dots remain.
    if (fm.horizontalAdvance(title) > textRight - textLeft) {
      while (!title.isEmpty() && fm.horizontalAdvance(title + "...") > textRight - textLeft) title.chop(1);
      title += "...";
    }
    p.setFont(font);
    p.setPen(vclpriv::ToQColor(FActive ? clCaptionText : clInactiveCaptionText));
    p.drawText(textLeft, c.Bar.top() + (c.Bar.height() - fm.height()) / 2 + fm.ascent(), title);
    auto button = [&](const QRect& r, LRESULT hit, Glyph g, bool enabled) {
      if (r.isNull()) return;
      // Down only while the mouse holds this very button and is over it; NonClientTrack keeps
      // FTrackInside current.
      bool down = FTrackHit == hit && FTrackInside;
      ButtonFace(p, r, down);
      ButtonGlyph(p, r, g, down, enabled);
    };
    button(c.Close, HTCLOSE, gClose, true);
    button(c.Max, HTMAXBUTTON, FWindowState == wsMaximized ? gRestore : gMax, FBorderIcons & biMaximize);
    button(c.Min, HTMINBUTTON, gMin, FBorderIcons & biMinimize);
    button(c.Help, HTHELP, gHelp, true);
  }
  p.restore();
  PaintScrollBars();
}

// A press on the frame, with the hit code in WParam and the screen point in LParam. Scroll bars
// and the menu bar have their own handling; for the rest it records a hold in FTrackHit, and
// NonClientTrack does the work as the mouse moves and is released.
void TForm::NonClientButton(TMessage& Message, bool Double) {
  LRESULT hit = static_cast<LRESULT>(Message.WParam);
  int x = Message.XPos(), y = Message.YPos();
  if (hit == HTHSCROLL || hit == HTVSCROLL) {
    ScrollBarPress(hit, x, y);
    return;
  }
  // A quick second click on the bar is a click as well.
  if (hit == HTMENU && FMenuBar) {
    MenuBarPress(x, y);
    return;
  }
  // A double click acts at once and starts no hold: on the caption it switches between maximised
  // and normal, on the icon it closes.
  if (Double) {
    if (hit == HTCAPTION && Sizeable(FBorderStyle) && (FBorderIcons & biMaximize))
      Perform(WM_SYSCOMMAND, FWindowState == wsMaximized ? SC_RESTORE : SC_MAXIMIZE, 0);
    else if (hit == HTSYSMENU)
      Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  // The codes of the four edges and four corners are consecutive, from HTLEFT to HTBOTTOMRIGHT.
  bool sizing = hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
  if (hit == HTCAPTION || (sizing && Sizeable(FBorderStyle))) {
    // A maximised window stays put, and an embedded form is placed by its parent.
    if (FWindowState == wsMaximized || Parent()) return;
    FTrackHit = hit;
    FTrackX = x;
    FTrackY = y;
    // The bounds at the press, from which each later step is computed.
    FTrackStart = BoundsRect();
    Perform(WM_ENTERSIZEMOVE, 0, 0);
    return;
  }
  if (hit == HTCLOSE || (hit == HTMAXBUTTON && (FBorderIcons & biMaximize)) ||
      (hit == HTMINBUTTON && (FBorderIcons & biMinimize)) || hit == HTHELP) {
    FTrackHit = hit;
    FTrackInside = true;
    if (Widget()) Widget()->update();
  }
}

// Carries on the hold that NonClientButton began, for each mouse move and, with Release, for its
// end. Call it only while NonClientTracking() is true: with no hit recorded the code would fall
// through to the sizing branch.
void TForm::NonClientTrack(bool Release, int ScreenX, int ScreenY) {
  LRESULT hit = FTrackHit;
  if (hit == HTHSCROLL || hit == HTVSCROLL) {
    ScrollBarTrack(ScreenX, ScreenY);
    if (Release) FTrackHit = 0;
    return;
  }
  if (hit == HTMENU) {
    HWND wnd = Handle();
    bool inside = FMenuBar && MenuItemFromPoint(wnd, FMenuBar, POINT{ScreenX, ScreenY}) == FMenuTracked;
    // The entry pops up when the pointer leaves it and goes down again when it returns, as long as
    // the button is held.
    int pressed = inside && !Release ? FMenuTracked : -1;
    if (pressed != FMenuPressed) {
      FMenuPressed = pressed;
      if (Widget()) Widget()->update();
    }
    if (!Release) return;
    FTrackHit = 0;
    UINT command = 0;
    HMENU sub = 0;
    bool enabled = false;
    // The hold is ended and the entry copied before any message goes out, so that a handler finds
    // the form no longer tracking.
    int pos = FMenuTracked;
    FMenuTracked = -1;
    SendMessage(wnd, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
    // The choice comes as a posted command, as from any menu.
    if (inside && IsWindow(wnd) && vclpriv::BarEntry(FMenuBar, pos, command, sub, enabled) && enabled && command)
      PostMessage(wnd, WM_COMMAND, MAKELONG(static_cast<WORD>(command), 0), 0);
    return;
  }
  if (hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON || hit == HTHELP) {
    // Hit testing again tells whether the pointer is still over the button that was pressed;
    // releasing elsewhere cancels the press.
    bool inside = NonClientHitTest(ScreenX, ScreenY) == hit;
    if (inside != FTrackInside || Release) {
      FTrackInside = inside && !Release;
      if (Widget()) Widget()->update();
    }
    if (!Release) return;
    // Cleared before the command runs, since closing or a handler's nested loop may follow from
    // it; nothing of the form is touched afterwards.
    FTrackHit = 0;
    if (!inside) return;
    switch (hit) {
      case HTCLOSE: Perform(WM_SYSCOMMAND, SC_CLOSE, 0); break;
      case HTMAXBUTTON: Perform(WM_SYSCOMMAND, FWindowState == wsMaximized ? SC_RESTORE : SC_MAXIMIZE, 0); break;
      case HTMINBUTTON: Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
      default: Perform(WM_SYSCOMMAND, kScContextHelp, 0); break;
    }
    return;
  }
  // Measured from the press, not from the last step, so limits and handlers leave no drift:
  // pressed at x = 100 with the window at 50, the pointer at 130 gives 80, and back at 100 gives
  // 50 again.
  int dx = ScreenX - FTrackX, dy = ScreenY - FTrackY;
  TRect r = FTrackStart;
  if (hit == HTCAPTION) {
    r = Rect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    // The handler gets the rectangle itself and may change it; what it leaves there is applied.
    Perform(WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
  } else {
    // The window may ask for other limits, as Windows lets it through WM_GETMINMAXINFO.
    MINMAXINFO mmi;
    // Defaults, set before the message so that a handler need change only what it cares about.
    // With a frame of 4 and a caption of 19 they are 112 by 27.
    mmi.ptMinTrackSize.x = std::max(112, 2 * FrameOf(FBorderStyle) + 40);
    mmi.ptMinTrackSize.y = 2 * FrameOf(FBorderStyle) + CaptionOf(FBorderStyle);
    mmi.ptMaxTrackSize.x = mmi.ptMaxSize.x = GetSystemMetrics(SM_CXSCREEN) + 2 * FrameOf(FBorderStyle);
    mmi.ptMaxTrackSize.y = mmi.ptMaxSize.y = GetSystemMetrics(SM_CYSCREEN) + 2 * FrameOf(FBorderStyle);
    Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // At least one pixel either way, even if the handler asks for zero or less.
    int minW = std::max<int>(1, mmi.ptMinTrackSize.x), minH = std::max<int>(1, mmi.ptMinTrackSize.y);
    // Only the dragged edge moves, and it stops at the minimum size from the opposite one. With
    // left 100, right 300, a minimum of 112 and dx = 150, left becomes min(250, 188) = 188.
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left = std::min(r.left + dx, r.right - minW);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right = std::max(r.right + dx, r.left + minW);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top = std::min(r.top + dy, r.bottom - minH);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.bottom = std::max(r.bottom + dy, r.top + minH);
    // WM_SIZING numbers the edges from 1 in the same order as the hit codes, so HTLEFT becomes 1
    // (WMSZ_LEFT). The handler may adjust the rectangle here too.
    Perform(WM_SIZING, static_cast<WPARAM>(hit - HTLEFT + 1), reinterpret_cast<LPARAM>(&r));
  }
  // The user's move: the window's own SetBounds is not asked.
  ChangeBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // The last position is applied first, so a WM_EXITSIZEMOVE handler sees the final bounds and no
  // hold.
  if (Release) {
    FTrackHit = 0;
    Perform(WM_EXITSIZEMOVE, 0, 0);
  }
}
