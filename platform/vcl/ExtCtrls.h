// Panels and images.
#pragma once
#include <string>
#include <vector>

#include "Controls.h"
#include "StdCtrls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A raised (or lowered) surface with an optional caption in its middle.
class TPanel : public TCustomControl {
public:
  explicit TPanel(TComponent* AOwner);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void Paint() override;

protected:
  void TextChanged() override { Invalidate(); }

private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TAlignment FAlignment = taCenter;
};

// A picture on its parent: at its size from the top left, centred, or stretched
// to the control (nearest pixel). AutoSize takes the picture's size.
class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void Paint() override;

private:
  void PictureChanged();
  TPicture* FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FAutoSize = false;
};

// A group box of radio buttons made from Items, in Columns columns filled top
// to bottom. Checking an item (by the user, or by ItemIndex set in code) runs
// OnClick, as in the class library; ItemIndex -1 checks none.
class TRadioGroup : public TGroupBox {
public:
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;
  TStringList* Items() const { return FItems; }
  void SetItems(TStringList* Value) { FItems->Assign(Value); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  TRadioButton* Buttons(int Index) const { return FButtons.at(static_cast<size_t>(Index)); }

protected:
  void BoundsChanged() override;
  void FontChanged() override;
  void EnabledChanged() override;

private:
  void ItemsChanged();
  void ArrangeButtons();
  void ButtonClicked(TRadioButton* Button);
  TStringList* FItems;
  std::vector<TRadioButton*> FButtons;
  int FItemIndex = -1;
  int FColumns = 1;
  bool FUpdating = false;
};

enum TShapeType { stRectangle, stSquare, stEllipse, stCircle };

// A figure drawn with Pen and Brush on its parent.
class TShape : public TGraphicControl {
public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType Value);
  TPen* Pen() const { return FPen; }
  TBrush* Brush() const { return FBrush; }
  void Paint() override;

private:
  TShapeType FShape = stRectangle;
  TPen* FPen;
  TBrush* FBrush;
};
