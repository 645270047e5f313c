// The button layout of launch windows: natural sizes, rows flowed from the top
// left, tallest first, and rows widened in grid steps.
#include <algorithm>
#include <climits>
#include <vector>

#include "AlarmClock.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "WinBase.h"
#include "WinUser.h"

namespace {

using TButtons = std::vector<TLaunchButton*>;

// Without a hint or right caption counting apart, buttons of one row keep the
// order they were given in.
int CaptionRank(TLaunchButton* B) { return Max(static_cast<int>(B->CaptionPos()), static_cast<int>(cpRight)); }

int CompareButtons(TLaunchButton* A, TLaunchButton* B) {
  if (int d = B->Height() - A->Height()) return d;
  if (int d = CaptionRank(B) - CaptionRank(A)) return d;
  if (int d = A->Top() - B->Top()) return d;
  return A->Left() - B->Left();
}

int CompareButtonsLowerHalf(TLaunchButton* A, TLaunchButton* B) {
  if (int d = A->Height() - B->Height()) return d;
  if (int d = static_cast<int>(B->CaptionPos()) - static_cast<int>(A->CaptionPos())) return d;
  if (int d = A->Top() - B->Top()) return d;
  return A->Left() - B->Left();
}

int ScreenHeight() { return Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN); }

// A wide, low window in the lower half of the screen puts its shortest row first.
bool UseLowerHalfOrder(TLaunchWindow* W) {
  int sh = ScreenHeight();
  return W->Width() > W->Height() && W->Top() + W->Bottom() > sh && W->Height() < sh / 2;
}

void SortButtons(TLaunchWindow* W, TButtons& List) {
  auto cmp = UseLowerHalfOrder(W) ? CompareButtonsLowerHalf : CompareButtons;
  std::sort(List.begin(), List.end(), [cmp](TLaunchButton* A, TLaunchButton* B) { return cmp(A, B) < 0; });
}

TButtons LaunchButtonsOf(TLaunchWindow* W) {
  TButtons list;
  for (int i = 0; i < W->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i))) list.push_back(b);
  return list;
}

bool HasVisibleClock(TLaunchWindow* W) { return W->Clock && W->Clock->Visible(); }

// The clock goes to the top right corner.
void PlaceClock(TLaunchWindow* W) {
  TClock* c = W->Clock;
  c->SetLeft(W->ClientWidth() - c->Width());
  c->SetTop(0);
  if (c->OnResize) c->OnResize(c);
}

// A button placed at (X, Y) would overlap the clock.
bool HitsClock(TLaunchWindow* W, TLaunchButton* B, int X, int Y) {
  if (!HasVisibleClock(W)) return false;
  TClock* c = W->Clock;
  return c->Top() + c->Height() > Y && X + B->Width() > c->Left();
}

// Spreads the free space of the row that starts at Buttons[Index] over its
// buttons, a grid step at a time to the narrowest; Index moves past the row.
void JustifyRow(TLaunchWindow* W, const TButtons& Buttons, size_t& Index, bool All) {
  int rowTop = Buttons[Index]->Top();
  int space = W->ClientWidth();
  if (HasVisibleClock(W) && W->Clock->Top() + W->Clock->Height() > rowTop) space -= W->Clock->Width();
  TButtons row;
  int used = 0;
  for (TLaunchButton* b : Buttons)
    if (b->Top() == rowTop) {
      row.push_back(b);
      used += b->Width();
      ++Index;
    }
  if (row.empty()) return;
  int free = space - used;
  // A row less than half full is not stretched across a wide window.
  if (W->IsHorizontal() && All && free > used) return;
  if (!All) {
    std::sort(row.begin(), row.end(), [](TLaunchButton* A, TLaunchButton* B) { return CompareButtons(A, B) < 0; });
    int x = 0;
    for (TLaunchButton* b : row) {
      b->AutoSizeButton();
      b->SetLeft(x);
      x += b->Width();
    }
    // The row was packed at its natural sizes: what is free is measured anew,
    // or a row justified before would end narrower than the window.
    free = space - x;
  }
  int g = W->Granularity();
  int n = static_cast<int>(row.size());
  while (free >= g) {
    int step = Max(g, free / (g * n) * g);
    free -= step;
    TLaunchButton* narrowest = row[0];
    for (TLaunchButton* b : row)
      if (b->Width() < narrowest->Width()) narrowest = b;
    int left = narrowest->Left();
    narrowest->SetWidth(narrowest->Width() + step);
    for (TLaunchButton* b : row)
      if (b->Left() > left) b->SetLeft(b->Left() + step);
  }
}

}  // namespace

// All: every row; else only the row of the first selected button.
void TLaunchWindow::JustifyRows(bool All) {
  TLaunchWindow* W = this;
  if (HasVisibleClock(W)) PlaceClock(W);
  int rowTop = INT_MIN;
  TButtons all = LaunchButtonsOf(W);
  if (!All) {
    auto sel = std::find_if(all.begin(), all.end(), [](TLaunchButton* b) { return b->Selected(); });
    if (sel == all.end()) return;
    rowTop = (*sel)->Top();
  }
  TButtons buttons;
  for (TLaunchButton* b : all)
    if (All || b->Top() == rowTop) buttons.push_back(b);
  SortButtons(W, buttons);
  size_t index = 0;
  while (index < buttons.size()) JustifyRow(W, buttons, index, All);
}

// Rows of buttons flow around the clock in the top right corner.
void TLaunchWindow::ArrangeControls(bool Silent) {
  SetPendingArrange(false);
  if (ControlCount() == 0) return;
  ShowHourglass();
  // The stand-in's forms do not scroll, so there is no scroll position to reset.
  if (!Silent) {
    int answer = AskYesNoCancel("Do you wish to save settings before arranging the controls ?");
    if (answer == IDCANCEL) return;
    if (answer == IDYES) SaveWindow(this, true);
  }
  TButtons list;
  for (int i = ControlCount() - 1; i >= 0; --i)
    if (auto* b = dynamic_cast<TLaunchButton*>(Controls(i))) {
      b->AutoSizeButton();
      list.push_back(b);
    }
  SortButtons(this, list);
  if (!IsHorizontal()) {
    int g = Granularity();
    int w = ClientWidth();
    for (int i = 0; i < ControlCount(); ++i) w = Max(w, RoundUpTo(Controls(i)->Width(), g));
    if (w != ClientWidth()) SetBounds(Left(), Top(), w + 2 * BorderWidthOf(BorderStyle()), Height());
  }
  if (Clock) {
    PlaceClock(this);
    if (list.empty()) {
      Clock->SetVisible(true);
      NudgeCursor(false);
      return;
    }
  }
  if (!list.empty()) {
    int x = 0, y = 0;
    int rowHeight = list.front()->Height();
    int clientWidth = ClientWidth();
    for (TLaunchButton* b : list) {
      // A first button too wide for the window takes a new row as well, below
      // an empty first row of its own height.
      bool stays = b->Height() == rowHeight && x + b->Width() <= clientWidth && !HitsClock(this, b, x, y);
      if (!stays) {
        if (x == 0 && HasVisibleClock(this)) {
          y = Clock->Top() + Clock->Height();
        } else {
          x = 0;
          y += rowHeight;
        }
      }
      b->SetBounds(x, y, b->Width(), b->Height());
      x += b->Width();
      rowHeight = b->Height();
      b->SetVisible(true);
    }
    if (WindowState() == wsNormal) ShrinkWrap(false);
    if (Justify) JustifyRows(true);
    if (!Silent && AskYesNo("Do you wish to save these settings now?")) SaveWindow(this, true);
    ShowFileMenus(true);
    ArrangedClientWidth = ClientWidth();
    ArrangedClientHeight = ClientHeight();
  }
  NudgeCursor(false);
}
