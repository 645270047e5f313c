// The program's windowless controls: a graphic control with a few more events,
// a button with a pressed state and the one hot button, the coloured icon
// button with a caption of one or two lines, and the small close button.
// Everything here paints itself on its parent.
#pragma once
#include <string>

#include "Controls.h"
#include "Graphics.h"

class TGraphicControlEx : public TGraphicControl {
public:
  explicit TGraphicControlEx(TComponent* AOwner);
  // Leaves the parent, then fires OnDestroyed: the sender is only an identity then.
  ~TGraphicControlEx() override;

  TNotifyEvent OnRightDblClick;
  TNotifyEvent OnDestroyed;
  TNotifyEvent OnContextMenu;

  void DoContextMenu();
  // A click without the mouse.
  void DoClick();

  void Dispatch(TMessage& Message) override;

protected:
  void WMRButtonUp(TMessage& Message);
  void WMRButtonDblClk(TMessage& Message);
};

class TGraphicButton : public TGraphicControlEx {
public:
  explicit TGraphicButton(TComponent* AOwner);
  ~TGraphicButton() override;

  bool Down() const { return FDown; }
  virtual void SetDown(bool Value);
  // Repaints the button in its present state (pressed when down or hot).
  virtual void UpdateButton();
  bool AutoDown = false;

  void SetHot(bool Value);
  bool IsHot() const;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

  bool FDown = false;
};

enum TCaptionPos : unsigned char { cpHint, cpRight, cpBottom };

class TColorIconButton : public TGraphicButton {
public:
  explicit TColorIconButton(TComponent* AOwner);
  ~TColorIconButton() override;

  // The button's own hint; the control's hint (TControl::Hint) is this or the
  // caption, by the caption's position.
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  std::string CaptionLine1;
  std::string CaptionLine2;
  TCaptionPos CaptionPos() const { return FCaptionPos; }
  void SetCaptionPos(TCaptionPos Value);
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool ShowIcon() const { return FShowIcon; }
  void SetShowIcon(bool Value);
  // The icons belong to the button: a new one or the button's end destroys the old.
  HICON LargeIcon() const { return FLargeIcon; }
  virtual void SetLargeIcon(HICON Value);
  HICON SmallIcon() const { return FSmallIcon; }
  virtual void SetSmallIcon(HICON Value);

  virtual bool IsSelected();
  bool IsTwoLine() const;
  int GetCaptionHeight();
  int GetCaptionWidth();
  int GetIconSize();

  void SetDown(bool Value) override;
  void UpdateButton() override;
  void Invalidate() override;
  void Paint() override;

protected:
  // The caption is split at its first "|".
  void TextChanged() override;
  // Painting and measuring set the font, pen and brush each time: nothing is
  // kept in the canvas between paints.
  bool KeepsCanvas() const override { return false; }
  void CanvasMade(TCanvas* C) const override { C->SetFont(Font()); }
  // The canvas to measure the caption on: the button's own when it has one.
  TCanvas* MeasuringCanvas();

  std::string FHint;
  TCaptionPos FCaptionPos = cpHint;
  bool FSelected = false;
  bool FTransparent = false;
  bool FShowIcon = true;
  HICON FLargeIcon = 0;
  HICON FSmallIcon = 0;
};

class TCloseButton : public TGraphicButton {
public:
  using TGraphicButton::TGraphicButton;
  void Paint() override;
};

// The one hot button of the program (painted pressed), or nullptr.
extern TGraphicButton* HotButton;
// The display has 15 bits per pixel or more; the colour helpers follow it.
extern bool HighColour;

// Draws Icon scaled to Size by Size at (X, Y); the icon stays the caller's.
void DrawIconSized(TCanvas* Canvas, int X, int Y, HICON Icon, int Size);

// On RGB colours (the high byte is kept).
TColor DarkenColour(TColor C);
TColor LightenColour(TColor C);
TColor PaleColour(TColor C);
