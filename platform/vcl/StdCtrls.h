// Standard controls: labels, push buttons and check boxes, drawn by the stand-in
// in the manner of Windows 95.
#pragma once
#include <string>

#include "Controls.h"
#include "Forms.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Text on its parent. With AutoSize the label takes the size of its text (the
// width stays with WordWrap); "&" marks a mnemonic unless ShowAccelChar is off.
class TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // The control that the label's mnemonic gives the focus to.
  TWinControl* FocusControl = nullptr;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void TextChanged() override;
  void FontChanged() override;
  void AdjustBounds();
  UINT TextFormat() const;

private:
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
  bool FTransparent = false;
  TTextLayout FLayout = tlTop;
  bool FShowAccelChar = true;
};

// A push button. Clicking it sets its form's ModalResult to its own (when not
// 0) before OnClick. Enter presses the default button wherever the focus is (or
// the button that has the focus), Escape the cancel button, the caption's
// mnemonic the button.
class TButton : public TCustomControl {
public:
  explicit TButton(TComponent* AOwner);
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  void Click() override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void TextChanged() override { Invalidate(); }
  // The button that Enter presses now: the focused one, else the default one
  // while no other button has the focus.
  bool IsActive() const;

private:
  void SetDown(bool Value);
  bool FDefault = false;
  bool FDown = false;
  bool FMouseDown = false;
  bool FSpaceDown = false;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line text field: Text (the caption), OnChange after every change of
// the text (by the user or by the program), the keys through the control's
// messages first. CharCase turns what is typed or set into one case.
class TEdit : public TCustomControl {
public:
  explicit TEdit(TComponent* AOwner);
  ~TEdit() override;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);  // 0: no limit
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  std::string SelText() const;
  void SelectAll();
  void Clear() { SetText(""); }
  TNotifyEvent OnChange;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  struct Impl;

protected:
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void EnabledChanged() override;
  void BoundsChanged() override;
  virtual void Change();

private:
  friend struct Impl;
  Impl* FImpl;
  bool FReadOnly = false;
  int FMaxLength = 0;
  char FPasswordChar = 0;
  TEditCharCase FCharCase = ecNormal;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box; every change of its state (by the user or by Checked) runs OnClick.
class TCheckBox : public TCustomControl {
public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed = false;
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void TextChanged() override { Invalidate(); }
  // The user's toggle: the next state, then OnClick.
  void Toggle();

private:
  TCheckBoxState FState = cbUnchecked;
  TAlignment FAlignment = taRightJustify;
  bool FDown = false;
  bool FSpaceDown = false;
};

// A radio button. Checking it (by the user or by Checked) unchecks the radio
// buttons beside it on the same parent and runs OnClick; unchecking runs nothing.
class TRadioButton : public TCustomControl {
public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void TextChanged() override { Invalidate(); }

private:
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
  bool FDown = false;
  bool FSpaceDown = false;
};

// An etched frame with its caption in the top line, round other controls.
class TGroupBox : public TCustomControl {
public:
  explicit TGroupBox(TComponent* AOwner);
  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void TextChanged() override { Invalidate(); }
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// A combo box: a field (editable with csDropDown, a choice only with
// csDropDownList) and a list that drops down below it. OnChange runs on the
// user's changes (typing, picking an item, the arrow keys), never on ItemIndex
// or Text set by the program. ItemIndex is -1 once the user has typed; Text set
// by the program selects the item of that text when there is one.
class TComboBox : public TCustomControl {
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  TStringList* Items() const { return FItems; }
  void SetItems(TStringList* Value) { FItems->Assign(Value); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  int DropDownCount = 8;
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  void SelectAll();
  void Clear();
  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  struct Impl;

protected:
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void EnabledChanged() override;
  void BoundsChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  virtual void Change();

private:
  friend struct Impl;
  void ItemsChanged();
  // The user chose item Index (from the list or with the keys).
  void UserSelect(int Index);
  void SyncEditor();
  TRect ButtonRect() const;
  Impl* FImpl;
  TComboBoxStyle FStyle = csDropDown;
  TStringList* FItems;
  int FItemIndex = -1;
  int FMaxLength = 0;
};

// A list of lines to choose one from. OnClick runs when the user picks a line
// (mouse or keys), not when the program sets ItemIndex.
class TListBox : public TCustomControl {
public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;
  TStringList* Items() const { return FItems; }
  void SetItems(TStringList* Value) { FItems->Assign(Value); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool Value) { FItems->SetSorted(Value); }
  int TopIndex() const;
  void Clear() { FItems->Clear(); }
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  struct Impl;

protected:
  void FontChanged() override;
  void ColorChanged() override;
  void EnabledChanged() override;
  void BoundsChanged() override;

private:
  friend struct Impl;
  void ItemsChanged();
  Impl* FImpl;
  TStringList* FItems;
  int FItemIndex = -1;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Text of many lines. Lines follows the text both ways; OnChange runs on every
// change of the text, by the user or by the program (Text or Lines).
class TMemo : public TCustomControl {
public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  TStringList* Lines() const { return FLines; }
  void SetLines(TStringList* Value) { FLines->Assign(Value); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  void Clear() { SetText(""); }
  TNotifyEvent OnChange;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  struct Impl;

protected:
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void EnabledChanged() override;
  void BoundsChanged() override;
  virtual void Change();

private:
  friend struct Impl;
  void LinesChanged();
  Impl* FImpl;
  TStringList* FLines;
  bool FReadOnly = false;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  bool FSyncing = false;
};
