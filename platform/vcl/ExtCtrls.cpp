/*
 * Draws panels and images. Setters store a value and invalidate, so drawing happens later in
 * Paint, which reads the fields afresh. The image also listens to its picture: a change reported
 * through OnChange resizes the control when auto-size is on, then asks for a repaint.
 */
#include "ExtCtrls.h"

// ---- TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 41;
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  Invalidate();
}
void TPanel::SetBevelInner(TBevelCut Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  Invalidate();
}
void TPanel::SetBevelWidth(int Value) {
  if (FBevelWidth == Value) return;
  FBevelWidth = Value;
  Invalidate();
}
void TPanel::SetBorderWidth(int Value) {
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  Invalidate();
}
void TPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // Works on the shared r, which Frame3D shrinks by the bevel's width, so the calls must run from
  // the outside in. With bevel width 1, a raised outer bevel and border 2, the fill starts 3
  // pixels in.
  auto bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone) return;
    TColor top = Cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = Cut == bvLowered ? clBtnHighlight : clBtnShadow;
    if (Cut == bvSpace) top = bottom = FColor;
    Frame3D(c, r, top, bottom, FBevelWidth);
  };
  bevel(FBevelOuter);
  if (FBorderWidth > 0) {
    c->Brush()->SetColor(FColor);
    for (int i = 0; i < FBorderWidth; ++i) {
      c->FrameRect(r);
      r = Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
  }
  bevel(FBevelInner);
  c->Brush()->SetColor(FColor);
  c->FillRect(r);
  if (FText.empty()) return;
  c->Font()->Assign(FFont);
  // Set after the fill, which needs the solid brush; the caption then leaves the surface behind it
  // alone.
  c->Brush()->SetStyle(bsClear);
  UINT f = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  if (FAlignment == taCenter) f |= DT_CENTER;
  else if (FAlignment == taRightJustify) f |= DT_RIGHT;
  DrawText(c->Handle(), FText.c_str(), -1, &r, f);
}

// ---- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(new TPicture) {
  FWidth = 105;
  FHeight = 105;
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() { delete FPicture; }

void TImage::PictureChanged() {
  // An empty picture has no size to take, so the control keeps its bounds.
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}
void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}
void TImage::SetAutoSize(bool Value) {
  // No early return: setting true again refits a control resized since.
  FAutoSize = Value;
  PictureChanged();
}

void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (!g || g->Empty()) return;
  TCanvas* c = Canvas();
  if (FStretch) {
    c->StretchDraw(ClientRect(), g);
  } else if (FCenter) {
    // A 205-pixel picture in a 105-pixel control starts at -50, losing both sides equally.
    c->Draw((FWidth - g->Width()) / 2, (FHeight - g->Height()) / 2, g);
  } else {
    c->Draw(0, 0, g);
  }
}
