// Radio groups and shapes.
#include <QFontMetrics>

#include <algorithm>

#include "ExtCtrls.h"
#include "private/GraphicsQt.h"

// ---- TRadioGroup

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner), FItems(new TStringList) {
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TRadioGroup::~TRadioGroup() {
  // The buttons go with the group (its children); none may call back meanwhile.
  for (TRadioButton* b : FButtons) b->OnClick = nullptr;
  // Unhooked before the list is deleted, so that nothing can call ItemsChanged on a group half
  // gone.
  FItems->OnChange = nullptr;
  delete FItems;
}

void TRadioGroup::ItemsChanged() {
  // Setting the checks below can fire the buttons' OnClick; the flag makes ButtonClicked ignore
  // that, so editing Items never counts as a choice.
  FUpdating = true;
  // Buttons are matched to items by position: surplus ones go from the end, missing ones are added
  // there, and the rest are reused with new captions.
  while (static_cast<int>(FButtons.size()) > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  while (static_cast<int>(FButtons.size()) < FItems->Count()) {
    auto* b = new TRadioButton(this);
    b->SetParent(this);
    b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
    FButtons.push_back(b);
  }
  // The index stays put, not the text: inserting a line above the checked item leaves the same
  // position checked. An index past the end becomes -1.
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  for (size_t i = 0; i < FButtons.size(); ++i) {
    TRadioButton* b = FButtons[i];
    b->SetCaption(FItems->Strings(static_cast<int>(i)));
    b->SetChecked(static_cast<int>(i) == FItemIndex);
    b->SetEnabled(FEnabled);
    // Tab comes to the checked button (the first one while none is).
    b->SetTabStop(static_cast<int>(i) == std::max(0, FItemIndex));
  }
  FUpdating = false;
  ArrangeButtons();
}

void TRadioGroup::ButtonClicked(TRadioButton* Button) {
  // A button losing its check is ignored; only the newly checked one updates the index.
  if (FUpdating || !Button->Checked()) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Button);
  if (it == FButtons.end()) return;
  FItemIndex = static_cast<int>(it - FButtons.begin());
  for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->SetTabStop(static_cast<int>(i) == FItemIndex);
  Click();
}

void TRadioGroup::SetItemIndex(int Value) {
  if (Value < -1) Value = -1;
  // Past the end means the last item: 7 with three items gives 2, and with no items the result is
  // -1.
  if (Value >= FItems->Count()) Value = FItems->Count() - 1;
  if (Value == FItemIndex) return;
  if (Value < 0) {
    // Clearing the choice must not reach OnClick, unlike choosing an item.
    FUpdating = true;
    if (FItemIndex >= 0) FButtons[static_cast<size_t>(FItemIndex)]->SetChecked(false);
    FUpdating = false;
    FItemIndex = -1;
    return;
  }
  // Checking the button runs its click, and so the group's.
  FButtons[static_cast<size_t>(Value)]->SetChecked(true);
}

void TRadioGroup::SetColumns(int Value) {
  Value = std::clamp(Value, 1, 16);
  if (Value == FColumns) return;
  FColumns = Value;
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  QFontMetrics fm(vclpriv::ToQFont(*FFont));
  int th = fm.height();
  int n = static_cast<int>(FButtons.size());
  // Rounded up so that every item finds a place: 5 items in 2 columns give 3 rows, and the second
  // column holds 2.
  int perColumn = (n + FColumns - 1) / FColumns;
  int width = std::max(0, (FWidth - 10) / FColumns);
  int room = std::max(0, FHeight - th - 5);
  int height = std::max(1, room / perColumn);
  // Pixels left over from the division are split above and below. With FHeight 107, th 16 and 3
  // rows, room is 86, height 28 and top 17 + 1 = 18.
  int top = th + 1 + (room % perColumn) / 2;
  for (int i = 0; i < n; ++i) {
    int col = i / perColumn, row = i % perColumn;
    FButtons[static_cast<size_t>(i)]->SetBounds(8 + col * width, top + row * height, std::max(0, width - 4), height);
  }
}

void TRadioGroup::BoundsChanged() {
  TGroupBox::BoundsChanged();
  ArrangeButtons();
}

void TRadioGroup::FontChanged() {
  TGroupBox::FontChanged();
  ArrangeButtons();
}

void TRadioGroup::EnabledChanged() {
  TGroupBox::EnabledChanged();
  for (TRadioButton* b : FButtons) b->SetEnabled(FEnabled);
}

// ---- TShape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner), FPen(new TPen), FBrush(new TBrush) {
  FWidth = 65;
  FHeight = 65;
  // Pen and Brush are handed out directly, so their own change events are what trigger the
  // repaint.
  FPen->OnChange = [this](TObject*) { Invalidate(); };
  FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() {
  delete FPen;
  delete FBrush;
}

void TShape::SetShape(TShapeType Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* c = Canvas();
  c->SetPen(FPen);
  c->SetBrush(FBrush);
  int pw = FPen->Width();
  // The outline is centred on its path, so the figure moves in by half the pen to stay inside the
  // control. At width 65 and pen 5, x is 2 and w is 61.
  int x = pw / 2, y = pw / 2;
  int w = FWidth - pw + 1, h = FHeight - pw + 1;
  // The formula would give one pixel too many for pen width 0, so the full size is used.
  if (pw == 0) {
    w = FWidth;
    h = FHeight;
  }
  if (FShape == stSquare || FShape == stCircle) {
    // The shorter side decides, and the figure is centred along the longer one: in 100 by 60 it is
    // 60 across, moved 20 to the right.
    int s = std::min(w, h);
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  if (FShape == stEllipse || FShape == stCircle) c->Ellipse(x, y, x + w, y + h);
  else c->Rectangle(x, y, x + w, y + h);
}
