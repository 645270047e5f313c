/*
 * Implements windowless buttons that paint themselves from their current state. Setters record a
 * change and, where it shows, request painting through Invalidate or UpdateButton; the latter
 * repaints pressed buttons at once and lets the normal look wait. A transparent button in its
 * normal state is redrawn through its parent, which supplies the background. One global pointer
 * names the hot button, so making one hot releases the previous one. The edge shades come from the
 * colour helpers, which switch to system colours when HighColour is false.
 */
#include "QelControls.h"

#include <array>
#include <climits>

#include "QelLibrary.h"
#include "Trace.h"
#include "WinGdi.h"
#include "WinUser.h"

TGraphicButton* HotButton = nullptr;
bool HighColour = true;

namespace {

// A TColor holds red in its lowest byte: 0xF0CAA6 is red A6, green CA, blue F0.
int RedOf(TColor C) { return C & 0xFF; }
int GreenOf(TColor C) { return (C >> 8) & 0xFF; }
int BlueOf(TColor C) { return (C >> 16) & 0xFF; }
// Each component must be within 0..255, or its bits spill into the next one.
TColor WithRGB(TColor C, int R, int G, int B) {
  return static_cast<TColor>((static_cast<std::uint32_t>(C) & 0xFF000000u) | static_cast<std::uint32_t>(R) |
                             (static_cast<std::uint32_t>(G) << 8) | (static_cast<std::uint32_t>(B) << 16));
}

// The colour a display of few colours shows for C: the nearest colour of the
// palette every such display holds (the 16 standard colours, with the four
// extra static colours at 256 colours). CLR_INVALID when there is no display.
constexpr TColor ClrInvalid = static_cast<TColor>(0xFFFFFFFF);
TColor NearestDeviceColour(TColor C) {
  HDC dc = GetDC(0);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(0, dc);
  if (bits <= 0) return ClrInvalid;
  // Drops the high byte, so a system colour must go through ColorToRGB first, as Paint does.
  TColor rgb = C & 0xFFFFFF;
  if (bits > 8) return rgb;
  static constexpr std::array<TColor, 20> Palette = {
      clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver, clGray, clRed,
      clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};
  size_t count = bits > 4 ? Palette.size() : 16;
  TColor best = clBlack;
  long bestDistance = LONG_MAX;
  for (size_t i = 0; i < count; ++i) {
    TColor p = Palette[i];
    long dr = RedOf(p) - RedOf(rgb), dg = GreenOf(p) - GreenOf(rgb), db = BlueOf(p) - BlueOf(rgb);
    long d = dr * dr + dg * dg + db * db;
    // Squared distance, the earlier entry winning a tie. 0x000090 is 256 from maroon (0x000080)
    // but 12321 from red (0x0000FF), so maroon is taken.
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}


// Up to Count bytes of S, without a character cut in two.
std::string LeadingBytes(const std::string& S, size_t Count) {
  if (S.size() <= Count) return S;
  // S[n] is the first byte left out. While it is a UTF-8 continuation byte the cut would split a
  // character, so it moves back: for the bytes 61 C3 A9 and Count 2, n goes from 2 to 1 and only
  // 61 is kept.
  size_t n = Count;
  while (n > 0 && (static_cast<unsigned char>(S[n]) & 0xC0) == 0x80) --n;
  return S.substr(0, n);
}

}  // namespace

// The icon scaled to Size by Size at (X, Y), the best of its pictures chosen.
void DrawIconSized(TCanvas* Canvas, int X, int Y, HICON Icon, int Size) {
  // Must be declared before the guard: locals are destroyed in reverse order, so the handle is
  // released before the destructor of picture could destroy the icon.
  TIcon picture;
  picture.SetHandle(Icon);
  // The icon stays the caller's, whatever the drawing does.
  struct Give {
    TIcon& P;
    ~Give() { P.ReleaseHandle(); }
  } give{picture};
  Canvas->StretchDraw(Rect(X, Y, X + Size, Y + Size), &picture);
}

// ---- Colour helpers

TColor DarkenColour(TColor C) {
  // Otherwise each component drops to three quarters, 192 becoming 144.
  if (!HighColour) return clBtnShadow;
  return WithRGB(C, 3 * RedOf(C) / 4, 3 * GreenOf(C) / 4, 3 * BlueOf(C) / 4);
}

TColor LightenColour(TColor C) {
  if (!HighColour) return clBtnHighlight;
  // Halves the distance to 255: 0 gives 128, 128 gives 192, and 255 stays.
  auto up = [](int V) { return 255 - (255 - V) / 2; };
  return WithRGB(C, up(RedOf(C)), up(GreenOf(C)), up(BlueOf(C)));
}

TColor PaleColour(TColor C) {
  // This case has to leave before the loop, where LightenColour would return the same system
  // colour on every pass.
  if (!HighColour) {
    TColor a = ColorToRGB(clHighlight), b = ColorToRGB(clHighlightText);
    return a > b ? a : b;
  }
  // Lightens at least once, until the components add up to 638 or more of 765. Black passes
  // through 128 and 192 to 224 each, with sums of 384, 576 and 672.
  do {
    C = LightenColour(C);
  } while (RedOf(C) + GreenOf(C) + BlueOf(C) < 638);
  return C;
}

// ---- TGraphicControlEx

TGraphicControlEx::TGraphicControlEx(TComponent* AOwner) : TGraphicControl(AOwner) {}

TGraphicControlEx::~TGraphicControlEx() {
  Destroying();
  SetParent(nullptr);
  if (OnDestroyed) {
    // Called through a copy, so a handler may clear or replace OnDestroyed while it runs.
    TNotifyEvent event = OnDestroyed;
    event(this);
  }
}

void TGraphicControlEx::DoContextMenu() {
  if (OnContextMenu) OnContextMenu(this);
}

void TGraphicControlEx::DoClick() {
  if (OnClick) OnClick(this);
}

void TGraphicControlEx::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_RBUTTONUP: WMRButtonUp(Message); return;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(Message); return;
  }
  TGraphicControl::Dispatch(Message);
}

void TGraphicControlEx::WMRButtonUp(TMessage& Message) {
  // The control is used again after the event, so a handler must not free it.
  DoContextMenu();
  TGraphicControl::Dispatch(Message);
}

void TGraphicControlEx::WMRButtonDblClk(TMessage&) {
  if (OnRightDblClick) OnRightDblClick(this);
}

// ---- TGraphicButton

TGraphicButton::TGraphicButton(TComponent* AOwner) : TGraphicControlEx(AOwner) {
  SetBounds(Left(), Top(), 20, 20);
}

TGraphicButton::~TGraphicButton() {
  // Keeps the global pointer from outliving the button.
  if (HotButton == this) HotButton = nullptr;
}

void TGraphicButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  Invalidate();
}

void TGraphicButton::UpdateButton() {
  if (!Parent() || !Showing()) return;
  // A pressed look is painted at once so that the user sees it even if the program is then busy;
  // the normal look can wait for the next paint message.
  if (!FDown && !IsHot())
    Invalidate();
  else
    Repaint();
}

void TGraphicButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControlEx::MouseDown(Button, Shift, X, Y);
  if (AutoDown && Button == mbLeft) SetDown(true);
}

void TGraphicButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControlEx::MouseUp(Button, Shift, X, Y);
  if (AutoDown && Button == mbLeft) SetDown(false);
}

void TGraphicButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControlEx::MouseMove(Shift, X, Y);
  // With the left button held, the button looks pressed only while the pointer is inside: a width
  // of 20 accepts X from 0 to 19. Dragging out releases it and dragging back presses it again.
  if (AutoDown) SetDown((Shift & ssLeft) && X >= 0 && X <= Width() - 1 && Y >= 0 && Y <= Height() - 1);
}

void TGraphicButton::SetHot(bool Value) {
  // Also makes SetHot(false) harmless on a button that is not the hot one.
  if (IsHot() == Value) return;
  if (Value && HotButton) {
    TGraphicButton* old = HotButton;
    // Cleared before the update, because the old button asks IsHot while painting and would
    // otherwise still look pressed.
    HotButton = nullptr;
    old->UpdateButton();
  }
  HotButton = Value ? this : nullptr;
  UpdateButton();
}

bool TGraphicButton::IsHot() const { return HotButton == this; }

// ---- TColorIconButton

TColorIconButton::TColorIconButton(TComponent* AOwner) : TGraphicButton(AOwner) {
  SetBounds(Left(), Top(), 20, 20);
  SetParentColor(false);
  SetColor(clBtnFace);
  FShowIcon = true;
}

TColorIconButton::~TColorIconButton() {
  // Setting 0 destroys the icon held.
  SetLargeIcon(0);
  SetSmallIcon(0);
}

void TColorIconButton::TextChanged() {
  const std::string& text = Caption();
  // "Print|All" gives the lines "Print" and "All". Without a bar both lines are cleared, which
  // makes IsTwoLine false.
  size_t bar = text.find('|');
  if (bar != std::string::npos) {
    CaptionLine1 = text.substr(0, bar);
    CaptionLine2 = LeadingBytes(text.substr(bar + 1), 255);
  } else {
    CaptionLine1.clear();
    CaptionLine2.clear();
  }
  // The position is unchanged; the call refreshes the control's hint, which may be the caption,
  // and updates the button.
  SetCaptionPos(FCaptionPos);
}

void TColorIconButton::SetCaptionPos(TCaptionPos Value) {
  // No early return for an equal value, since TextChanged relies on the work being done again.
  TControl::Hint = Value == cpHint ? Caption() : FHint;
  SetShowHint(!TControl::Hint.empty());
  FCaptionPos = Value;
  UpdateButton();
}

void TColorIconButton::SetHint(const std::string& Value) {
  FHint = Value;
  // With cpHint the caption remains the control's hint, and the new text waits in FHint until the
  // position changes.
  if (FCaptionPos != cpHint) TControl::Hint = Value;
}

void TColorIconButton::SetSelected(bool Value) {
  if (FSelected == Value) return;
  FSelected = Value;
  UpdateButton();
}

void TColorIconButton::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  UpdateButton();
}

void TColorIconButton::SetShowIcon(bool Value) {
  if (FShowIcon == Value) return;
  FShowIcon = Value;
  UpdateButton();
}

void TColorIconButton::SetLargeIcon(HICON Value) {
  // Setting the same handle again must not destroy it. The button is not repainted here; the
  // caller sees to that.
  if (FLargeIcon && FLargeIcon != Value) DestroyIcon(FLargeIcon);
  FLargeIcon = Value;
}

void TColorIconButton::SetSmallIcon(HICON Value) {
  if (FSmallIcon && FSmallIcon != Value) DestroyIcon(FSmallIcon);
  FSmallIcon = Value;
}

void TColorIconButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  // A hot button already looks pressed.
  if (!IsHot()) UpdateButton();
}

// Painting and invalidation ask this method, not FSelected, so the selected look appears only in a
// descendant that overrides it.
bool TColorIconButton::IsSelected() { return false; }

bool TColorIconButton::IsTwoLine() const { return FCaptionPos == cpRight && !CaptionLine2.empty(); }

TCanvas* TColorIconButton::MeasuringCanvas() {
  // The shared canvas keeps the font of whichever button measured last, so callers set theirs
  // before measuring.
  if (CanvasAllocated()) return Canvas();
  // Text is measured by the font alone; one canvas serves every button without one.
  static TCanvas* shared = new TCanvas;
  return shared;
}

int TColorIconButton::GetCaptionHeight() {
  TCanvas* c = MeasuringCanvas();
  c->SetFont(Font());
  // The sample has a capital and a descender. Two lines count double.
  int h = c->TextHeight("Ay");
  return IsTwoLine() ? 2 * h : h;
}

int TColorIconButton::GetCaptionWidth() {
  TCanvas* c = MeasuringCanvas();
  c->SetFont(Font());
  if (!IsTwoLine()) return c->TextWidth(Caption());
  return Max(c->TextWidth(CaptionLine1), c->TextWidth(CaptionLine2));
}

int TColorIconButton::GetIconSize() {
  if (!FShowIcon) return 0;
  // Leaves 2 pixels on every side, takes off a caption below, and rounds down to a multiple of 4.
  // A 40 by 40 button with a 13-pixel caption below gives 40 - 4 - 13 = 23, hence 20.
  int size = Height() - 4;
  if (FCaptionPos == cpBottom && !Caption().empty()) size -= GetCaptionHeight();
  size = Limit(size, 0, Width() - 4);
  return size / 4 * 4;
}

void TColorIconButton::Invalidate() {
  if (FTransparent && !IsSelected()) {
    // The parent paints its background again under the button.
    if (!Parent() || !Visible()) return;
    TRect r = BoundsRect();
    RedrawWindow(Parent()->Handle(), &r, nullptr, RDW_INVALIDATE | RDW_ERASE);
    return;
  }
  TGraphicButton::Invalidate();
}

void TColorIconButton::UpdateButton() {
  if (!Parent() || !Showing()) return;
  // Only the normal transparent look needs the parent's background; the other looks draw a body of
  // their own and can be painted directly.
  if (FTransparent && !IsSelected() && !FDown && !IsHot())
    Invalidate();
  else
    Repaint();
}

void TColorIconButton::Paint() {
  // A start paints each button once; a repaint shows in the trace.
  if (TracingPaints()) TraceLine("Paint", Caption());
  TCanvas* c = Canvas();
  const bool pressed = FDown || IsHot();
  const bool selected = IsSelected();
  // Text and icon move one pixel right and down while pressed.
  const int offset = pressed ? 1 : 0;
  const int w = Width(), h = Height();
  c->SetFont(Font());
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  // Measured first: measuring takes the button's font again. The width only
  // places a caption below the icon.
  const int icon = GetIconSize();
  const int captionHeight = FCaptionPos == cpHint ? 0 : GetCaptionHeight();
  const int captionWidth = FCaptionPos == cpBottom ? GetCaptionWidth() : 0;

  TColor face = ColorToRGB(Color());
  // On a display of few colours the face is matched to a colour it can show; a transparent button
  // gets a face only while pressed.
  if (!FTransparent && !HighColour) {
    face = NearestDeviceColour(face);
    if (face == ClrInvalid) face = ColorToRGB(clBtnFace);
  } else if (FTransparent && pressed) {
    face = PaleColour(ColorToRGB(Color()));
  }

  // The body.
  if (selected) {
    c->Font()->SetColor(clWhite);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor((c->Font()->Style() & fsBold) ? clBlack : clGray);
    c->Rectangle(0, 0, w - 1, h - 1);
  } else if (FTransparent && !pressed) {
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(Color());
    c->Rectangle(0, 0, w - 1, h - 1);
  } else {
    // The two pixels a 2-pixel pen centred on (1, 1)-(W, H) covers, as two
    // rings of a 1-pixel pen, round a face of F. The outer ring is drawn
    // without its face: the inner rectangle covers every pixel of it.
    c->Pen()->SetColor(pressed ? DarkenColour(face) : LightenColour(face));
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, w, h);
    c->Brush()->SetColor(face);
    c->Rectangle(1, 1, w - 1, h - 1);
  }

  // The two-pixel bottom and right edge.
  if (selected || !FTransparent || pressed) {
    // The opposite shade to the top and left: light there and dark here looks raised, the reverse
    // looks sunken.
    c->Pen()->SetColor(selected ? clSilver : pressed ? LightenColour(face) : DarkenColour(face));
    TPoint edge[6] = {Point(1, h - 1), Point(w - 1, h - 1), Point(w - 1, 0),
                      Point(w - 2, 1), Point(w - 2, h - 2), Point(1, h - 2)};
    c->Polyline(edge, 6);
  }

  // The text's background.
  TColor fontRGB = ColorToRGB(c->Font()->Color());
  // Text otherwise gets a filled background in Color(). That would show as a box on a selected or
  // pale pressed body, and would hide text of the same colour.
  bool clearText = selected || (FTransparent && pressed) ||
                   (FTransparent && (ColorToRGB(Color()) == fontRGB ||
                                     (Parent() && ColorToRGB(Parent()->Color()) == fontRGB)));
  if (clearText) {
    c->Brush()->SetStyle(bsClear);
  } else {
    c->Brush()->SetColor(Color());
  }

  if (FCaptionPos == cpRight) {
    // Two lines sit one pixel closer than their height: with h = 36 and a caption height of 26
    // they start at 5 and 5 - 1 + 13 = 17.
    int x = icon + 5, y = (h - captionHeight) / 2;
    if (IsTwoLine()) {
      c->TextOut(x + offset, y + offset, CaptionLine1);
      c->TextOut(x + offset, y + offset - 1 + captionHeight / 2, CaptionLine2);
    } else {
      c->TextOut(x + offset, y + offset, Caption());
    }
  } else if (FCaptionPos == cpBottom) {
    // Centres the caption in the space under the icon: h = 40, icon = 20 and a 13-pixel caption
    // give y = 22, just below an icon covering rows 2 to 21.
    int x = (w - captionWidth + 2) / 2 - 1, y = (h + icon - captionHeight) / 2 - 1;
    c->TextOut(x + offset, y + offset, Caption());
  }

  if (icon > 0) {
    int x = 2, y = 2;
    if (FCaptionPos == cpRight)
      y = (h - icon) / 2;
    else
      x = (w - icon) / 2;
    // Up to 20 pixels the small icon is preferred, with the large one as its substitute; above
    // that only the large one is used.
    HICON picture = icon <= 20 && FSmallIcon ? FSmallIcon : FLargeIcon;
    if (picture) DrawIconSized(c, x + offset, y + offset, picture, icon);
  }
}

// ---- TCloseButton

void TCloseButton::Paint() {
  TCanvas* c = Canvas();
  const bool pressed = FDown || IsHot();
  const int w = Width(), h = Height();
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetColor(clBtnFace);
  TRect r = ClientRect();
  c->FillRect(r);
  if (pressed)
    Frame3D(c, r, clBtnShadow, clBtnHighlight, 2);
  else
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 2);

  c->Brush()->SetColor(clBlack);
  c->Pen()->SetColor(clBlack);
  // The cross is two slanted bars, d wide and shifted left by s. For an unpressed 24 by 24 button
  // d = 2, s = 2 and x4 = y4 = 6, so the first bar runs from (4, 6)-(6, 6) to (18, 18)-(16, 18).
  const int d = w / 12, s = d / 2 + 1, x4 = w / 4, y4 = h / 4, o = pressed ? 1 : 0;
  TPoint down[4] = {Point(x4 + o - s, y4 + o), Point(x4 + o + d - s, y4 + o),
                    Point(w - x4 + o + d - s, h - y4 + o), Point(w - x4 + o - s, h - y4 + o)};
  c->Polygon(down, 4);
  // The same bar with top and bottom exchanged.
  TPoint up[4] = {Point(x4 + o - s, h - y4 + o), Point(x4 + o + d - s, h - y4 + o),
                  Point(w - x4 + o + d - s, y4 + o), Point(w - x4 + o - s, y4 + o)};
  c->Polygon(up, 4);
}
