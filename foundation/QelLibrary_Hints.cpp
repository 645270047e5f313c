// The program's hint window and the information window.
#include <cstdlib>
#include <string>

#include "Forms.h"
#include "HintWindow.h"
#include "QelLibrary.h"

namespace {

// The application's OnShowHint while a THintWindowEx owned by the application
// places its hints; a window knows its own handler by it.
struct TShowHintOf {
  THintWindowEx* Window;
  void operator()(std::string& HintStr, bool& CanShow, THintInfo& HintInfo) const {
    Window->ShowHintHandler(HintStr, CanShow, HintInfo);
  }
};

const char* const OrdinalSuffixes[] = {"th", "st", "nd", "rd"};

// Where the suffix of an ordinal day stands in a hint ("Monday 21st June"):
// the first suffix whose first occurrence follows a digit and is followed by
// a space that does not end the text; npos when none.
size_t OrdinalSuffixAt(const std::string& S) {
  for (const char* suffix : OrdinalSuffixes) {
    size_t at = S.find(suffix);
    if (at == std::string::npos || at == 0) continue;
    if (S[at - 1] < '0' || S[at - 1] > '9') continue;
    if (at + 2 >= S.size() - 1 || S[at + 2] != ' ') continue;
    return at;
  }
  return std::string::npos;
}

// The text's size with lines broken only at its own line breaks. Taken as it
// is written: an "&" is a character here, as the window draws it.
TSize MultiLineTextSize(TCanvas* Canvas, const std::string& Text) {
  bool had = Canvas->HandleAllocated();
  TRect r = Rect(0, 0, 0, 0);
  DrawTextEx(Canvas->Handle(), Text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX, nullptr);
  if (!had) Canvas->SetHandle(0);
  TSize s;
  s.cx = r.right;
  s.cy = r.bottom;
  return s;
}

}  // namespace

// ---- THintWindowEx

THintWindowEx::THintWindowEx(TComponent* AOwner) : THintWindow(AOwner) {
  if (AOwner && AOwner == Application) Application->OnShowHint = TShowHintOf{this};
}

THintWindowEx::~THintWindowEx() {
  // Another window's handler (or the program's own) stays.
  if (!Application) return;
  const TShowHintOf* h = Application->OnShowHint.target<TShowHintOf>();
  if (h && h->Window == this) Application->OnShowHint = nullptr;
}

void THintWindowEx::ShowHintHandler(std::string& HintStr, bool&, THintInfo& HintInfo) {
  TControl* c = HintInfo.HintControl;
  if (!c) return;
  TFont* font = Canvas()->Font();
  TColor color = font->Color();
  font->Assign(c->Font());
  font->SetColor(color);
  TPoint p = c->ClientOrigin();
  int bottom = p.y + c->Height();
  HintWidth = Canvas()->TextWidth(HintStr) + 6;
  HintHeight = Canvas()->TextHeight(HintStr) + 2;
  int sw = Screen ? Screen->Width() : 0, sh = Screen ? Screen->Height() : 0;
  // A hint wider than the screen leaves the bounds the other way round.
  HintInfo.HintPos.x = Limit(p.x, 4, sw - HintWidth - 4);
  HintInfo.HintPos.y = bottom + 16;
  if (sh <= bottom + 16 + HintHeight) HintInfo.HintPos.y = p.y - 8 - HintHeight;
}

void THintWindowEx::Paint() {
  std::string caption = Caption();
  size_t at = OrdinalSuffixAt(caption);
  TFont* font = Canvas()->Font();
  int size = font->Size();
  if (at == std::string::npos || size < 10) {
    THintWindow::Paint();
    return;
  }
  font->SetColor(clInfoText);
  std::string before = caption.substr(0, at), suffix = caption.substr(at, 2), rest = caption.substr(at + 2);
  int height = font->Height();
  int small = Max(8, size * 3 / 4);
  int normalWidth = Canvas()->TextWidth(suffix);
  font->SetSize(small);
  int smallWidth = Canvas()->TextWidth(suffix);
  font->SetHeight(height);
  int x = (normalWidth - smallWidth) / 2 + 2;
  Canvas()->TextOut(x, 0, before);
  x += Canvas()->TextWidth(before) + 1;
  font->SetSize(small);
  Canvas()->TextOut(x, 0, suffix);
  x += Canvas()->TextWidth(suffix);
  font->SetHeight(height);
  Canvas()->TextOut(x, 0, rest);
}

// ---- TInfoWindow

TInfoWindow::TInfoWindow(TComponent* AOwner) : THintWindow(AOwner) {
  TFont* font = Canvas()->Font();
  font->SetSize(Max(std::abs(font->Size()), 10));
  SetVisible(false);
}

void TInfoWindow::ShowText(const std::string& Text) {
  SetCaption(Text);
  TSize size = MultiLineTextSize(Canvas(), Text);
  int w = size.cx + 6, h = size.cy + 2;
  POINT p;
  GetCursorPos(&p);
  int sw = Screen ? Screen->Width() : 0, sh = Screen ? Screen->Height() : 0;
  int top = sh / 2 >= p.y ? Min(p.y + 24, sh - h) : Max(0, p.y - h - 16);
  int left = Limit(p.x, 0, sw - w);
  SetBounds(left, top, w, h);
}

void TInfoWindow::Reshow() { ActivateHint(BoundsRect(), Caption()); }

// ---- Installing

void InstallHintWindowEx() {
  HintWindowClass = &MakeHintWindow<THintWindowEx>;
  if (!Application) return;
  // Off and on (or on and off) again: the application makes its window anew.
  Application->SetShowHint(!Application->ShowHint());
  Application->SetShowHint(!Application->ShowHint());
}
