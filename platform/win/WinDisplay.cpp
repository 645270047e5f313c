// The display as tests would have it: an X server's screen keeps its size and
// depth, so a change of either is stood in for here.
#include <functional>
#include <utility>

#include "WinGdi.h"
#include "WinUser.h"
#include "private/WinInternal.h"

namespace {

bool gOverride = false;
RECT gScreen;
RECT gWorkArea;
std::function<void()> gHandler;

}  // namespace

namespace winpriv {

bool DisplayOverride(RECT& Screen, RECT& WorkArea) {
  if (!gOverride) return false;
  Screen = gScreen;
  WorkArea = gWorkArea;
  return true;
}

}  // namespace winpriv

void SetDisplayChangeHandler(std::function<void()> Handler) { gHandler = std::move(Handler); }

void SetDisplayForTest(const RECT* ScreenRect, const RECT* WorkArea, int BitsPerPixel) {
  gOverride = ScreenRect != nullptr;
  if (ScreenRect) {
    gScreen = *ScreenRect;
    gWorkArea = WorkArea ? *WorkArea : *ScreenRect;
  }
  SetScreenBitsPerPixelForTest(BitsPerPixel);
  if (gHandler) gHandler();
}
