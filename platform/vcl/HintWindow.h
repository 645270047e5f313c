// Hint windows: the small pop-up that shows a control's hint, and the
// application's hint handling that shows it after a pause over the control.
//
// A hint window is a top-level window of its own, without a frame, above all
// others, that never takes the focus nor the mouse. Its client area lies inside
// a one-pixel border; its colour is the hint background (clInfoBk) and its
// canvas draws the text.
//
// The application keeps one hint window while ShowHint is on, made from
// HintWindowClass when first needed and freed when ShowHint goes off, so a new
// class takes effect when ShowHint is switched off and on again. When the
// pointer rests HintPause ms on a control whose ShowHint is on (its own, or its
// parent's through ParentShowHint), the control's short hint is shown below the
// pointer; OnShowHint may change the text, the place or the colour, or stop it.
// The hint goes after HintHidePause ms, on a click or a key, or when the
// pointer moves to another control; moving on to another control with a hint
// while one shows takes only HintShortPause. Application->Hint follows the long
// hint of the control under the pointer.
#pragma once
#include <string>

#include "Controls.h"
#include "Forms.h"

class THintWindow : public TCustomControl {
public:
  explicit THintWindow(TComponent* AOwner);
  ~THintWindow() override;

  // Shows Hint at Rect (screen coordinates, moved inside the screen), without
  // taking the focus.
  virtual void ActivateHint(const TRect& Rect, const std::string& Hint);
  // The window's bounds for Hint, at (0, 0): the text broken into lines of at
  // most MaxWidth pixels, with the border and margins.
  virtual TRect CalcHintRect(int MaxWidth, const std::string& Hint);
  // Hides the window.
  void ReleaseHandle();
  // Caption drawn with word breaks, 2 pixels in, in clInfoText.
  void Paint() override;

  TPoint ClientOrigin() const override;
  TRect ClientRect() const override;
  TPoint ClientOffset() const override { return Point(1, 1); }
};

// A hint about to be shown, as OnShowHint sees it.
struct THintInfo {
  TControl* HintControl = nullptr;
  // Where the hint window's top left goes (screen); below the pointer at first.
  TPoint HintPos;
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  // While the pointer stays inside this rectangle (HintControl's client
  // coordinates) the hint is not shown anew.
  TRect CursorRect;
  // The pointer in HintControl's client coordinates.
  TPoint CursorPos;
  // After this many ms the hint goes (0: it stays).
  int HideTimeout = 0;
  std::string HintStr;
};

// Makes the application's hint window.
using THintWindowClass = THintWindow* (*)(TComponent* AOwner);
template <class T>
THintWindow* MakeHintWindow(TComponent* AOwner) {
  return new T(AOwner);
}
extern THintWindowClass HintWindowClass;  // MakeHintWindow<THintWindow> at first

// A hint "short|long": the part before the bar, and the part after it (each
// the whole text when it has no bar).
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);
