/*
 * Turns colours into names, text and RGB values, and keeps a font's properties. The colour
 * functions share two constant tables: one pairs values with identifiers and is searched in both
 * directions, the other holds the system colours by index. Text conversion tries the identifiers
 * first and falls back on numbers. The font's setters store a value only when it differs and then
 * call OnChange, so a listener sees the new state and isn't called for nothing.
 */
#include "Graphics.h"

#include <cmath>

namespace {
struct IdentRow {
  TColor Value;
  const char* Name;
};
// clDefault has no row, so ColorToString writes it as "$20000000".
const IdentRow kIdents[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"}, {clNone, "clNone"},
};

// Windows 95's standard scheme, as COLORREF ($00BBGGRR), by COLOR_ index.
const std::uint32_t kSysColors[25] = {
    0xC0C0C0,  // scroll bar
    0x808000,  // background (teal desktop)
    0x800000,  // active caption (navy)
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // app work space
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3-D dark shadow
    0xC0C0C0,  // 3-D light
    0x000000,  // info text
    0xE1FFFF,  // info background
};
}  // namespace

// Ident is left as it was when no row matches.
bool ColorToIdent(TColor Color, std::string& Ident) {
  for (const IdentRow& r : kIdents)
    if (r.Value == Color) { Ident = r.Name; return true; }
  return false;
}

bool IdentToColor(const std::string& Ident, TColor& Color) {
  for (const IdentRow& r : kIdents)
    if (SameText(Ident, r.Name)) { Color = r.Value; return true; }
  return false;
}

std::string ColorToString(TColor Color) {
  std::string ident;
  if (ColorToIdent(Color, ident)) return ident;
  return "$" + IntToHex(static_cast<std::uint32_t>(Color), 8);
}

TColor StringToColor(const std::string& S) {
  TColor c;
  if (IdentToColor(S, c)) return c;
  // Reached only when no identifier matched, so c, still unset, is never read.
  return StrToInt(S);
}

std::uint32_t GetSysColor(int Index) { return Index >= 0 && Index < 25 ? kSysColors[Index] : 0; }

TColor ColorToRGB(TColor Color) {
  // System colours have the top bit set and so are negative; the low byte is the index. clBtnFace,
  // $8000000F, gives entry 15, $C0C0C0. clNone is positive and comes back unchanged.
  if (Color < 0) return static_cast<TColor>(GetSysColor(Color & 0xFF));
  return Color;
}

// The class library's default font: MS Sans Serif, 8 points.
TFont::TFont() : FName("MS Sans Serif"), FColor(clWindowText), FHeight(-11) {}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
  // An empty name is ignored and the old one stays.
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

int TFont::Size() const {
  // The sign turns over because a negative height means character height: -11 * 72 / 96 = -8.25
  // gives 8 points.
  return -static_cast<int>(std::lround(static_cast<double>(FHeight) * 72.0 / PixelsPerInch));
}

void TFont::SetSize(int Value) {
  // 8 points give 8 * 96 / 72 = 10.67, rounded to 11 and stored as -11, which Size reads back as
  // 8.
  SetHeight(-static_cast<int>(std::lround(static_cast<double>(Value) * PixelsPerInch / 72.0)));
}

void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    // The fields are copied directly, so OnChange comes once, after all are in place, and even
    // when nothing differs. The listener itself isn't copied.
    FName = f->FName;
    FColor = f->FColor;
    FHeight = f->FHeight;
    FStyle = f->FStyle;
    PixelsPerInch = f->PixelsPerInch;
    Changed();
    return;
  }
  // A source that isn't a font, null included, is left to the base class.
  TPersistent::Assign(Source);
}

bool TFont::Equals(const TFont& Other) const {
  // PixelsPerInch isn't compared, so equal fonts may differ in Size: height -11 is 8 points at 96
  // but 7 at 120.
  return FName == Other.FName && FColor == Other.FColor && FHeight == Other.FHeight && FStyle == Other.FStyle;
}
