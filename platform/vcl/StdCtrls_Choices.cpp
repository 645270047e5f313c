// Radio buttons, group boxes, combo boxes and list boxes.
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cctype>

#include "StdCtrls.h"
#include "SysUtils.h"
#include "private/GraphicsQt.h"
#include "private/InnerInput.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"

namespace vclpriv {

// The platform's own look for the scroll bars and frames of the Qt parts.
QStyle* ClassicStyle() {
  // Created on the first call and shared by later ones. The create call gives null when Qt has no
  // style of that name, so callers must test the result.
  static QStyle* s = QStyleFactory::create("Windows");
  return s;
}

// Colours, font and style of a Qt part of a control.
void StyleInner(QWidget* W, const TFont& Font, TColor Back) {
  // setStyle takes no ownership, so one style object can serve many widgets. The palette starts
  // from the widget's present one, which keeps the roles not set below.
  if (QStyle* s = ClassicStyle()) W->setStyle(s);
  W->setFont(ToQFont(Font));
  QPalette p = W->palette();
  p.setColor(QPalette::Base, ToQColor(Back));
  p.setColor(QPalette::Text, ToQColor(Font.Color()));
  p.setColor(QPalette::Highlight, ToQColor(clHighlight));
  p.setColor(QPalette::HighlightedText, ToQColor(clHighlightText));
  p.setColor(QPalette::Button, ToQColor(clBtnFace));
  p.setColor(QPalette::Window, ToQColor(clBtnFace));
  p.setColor(QPalette::Light, ToQColor(clBtnHighlight));
  p.setColor(QPalette::Midlight, ToQColor(clBtnFace));
  p.setColor(QPalette::Mid, ToQColor(clBtnShadow));
  p.setColor(QPalette::Dark, ToQColor(clBtnShadow));
  p.setColor(QPalette::Shadow, ToQColor(clWindowFrame));
  W->setPalette(p);
}

}  // namespace vclpriv

namespace {

// Only the colour of the canvas font is set here, so the caller assigns the control's font first.
// Disabled text is drawn twice: a highlight copy one pixel right and down, then the
// shadow-coloured text over it, which looks engraved. The clear brush keeps the text from painting
// over what lies beneath. R is a copy, so the caller can still use its own rectangle afterwards.
void DrawCaption(TCanvas* C, const std::string& S, RECT R, UINT Format, bool Enabled, TColor Colour) {
  C->Brush()->SetStyle(bsClear);
  HDC dc = C->Handle();
  if (!Enabled) {
    RECT s = Rect(R.left + 1, R.top + 1, R.right + 1, R.bottom + 1);
    C->Font()->SetColor(clBtnHighlight);
    DrawText(dc, S.c_str(), -1, &s, Format);
    C->Font()->SetColor(clBtnShadow);
  } else {
    C->Font()->SetColor(Colour);
  }
  DrawText(dc, S.c_str(), -1, &R, Format);
}

// Draws a triangle pointing down around the centre point. With LineTo leaving out its end point,
// as GDI does, the four rows are 7, 5, 3 and 1 pixels wide: row 0 runs from CX - 3 up to CX + 4,
// row 3 from CX to CX + 1.
void DownArrow(TCanvas* C, int CX, int CY, TColor Colour) {
  C->Pen()->SetColor(Colour);
  for (int i = 0; i < 4; ++i) {
    C->MoveTo(CX - 3 + i, CY - 1 + i);
    C->LineTo(CX + 4 - i, CY - 1 + i);
  }
}

}  // namespace

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 113;
  FHeight = 17;
  FParentColor = true;
  SetTabStop(true);
}

// The new state is stored before the siblings are touched, and Click comes last, so an OnClick
// handler finds just this button checked among them. With A checked, B.SetChecked(true) marks B,
// calls A.SetChecked(false), which repaints and returns before the loop, then clicks B. Setting
// the present value again does nothing, so OnClick does not repeat.
void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Invalidate();
  if (!Value) return;
  if (TWinControl* p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(p->Controls(i)); r && r != this) r->SetChecked(false);
  Click();
}

void TRadioButton::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FClicked = false;
    if (CanFocus()) SetFocus();
    FDown = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // FDown is read before it is cleared, since the button is checked only when the press began here
  // too. The position is also judged before the base class runs, because a handler could resize
  // the control. At a width of 113, X = 112 is inside and 113 is not.
  bool wasDown = FDown && Button == mbLeft;
  if (Button == mbLeft) {
    FDown = false;
    Invalidate();
  }
  bool inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (wasDown && inside) SetChecked(true);
}

// The base class comes first and gets Key by reference, so whatever it leaves there decides what
// happens next. Setting Key to 0 marks the key as used. Space only shows the button pressed; the
// check waits for KeyUp.
void TRadioButton::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_SPACE) {
    FSpaceDown = true;
    FDown = true;
    Invalidate();
    Key = 0;
    return;
  }
  // The virtual key codes of Left, Up, Right and Down follow one another, so this range lets just
  // the four arrows through. A Key already set to 0 stops here too.
  if (Key < VK_LEFT || Key > VK_DOWN || !Parent()) return;
  // The arrows go round the radio buttons beside it, checking each.
  std::vector<TRadioButton*> group;
  // Siblings that cannot take the focus are left out, so the arrows skip them. This button is
  // always put in, because the step below starts from its place in the group.
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && (r == this || r->CanFocus()))
      group.push_back(r);
  auto it = std::find(group.begin(), group.end(), this);
  if (group.size() < 2 || it == group.end()) return;
  size_t i = static_cast<size_t>(it - group.begin());
  bool forward = Key == VK_RIGHT || Key == VK_DOWN;
  // Adding size - 1 steps back without going below zero, which an unsigned index could not bear.
  // In a group of three, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
  TRadioButton* next = group[(i + (forward ? 1 : group.size() - 1)) % group.size()];
  Key = 0;
  // The focus moves before the check, so OnClick runs with the new button focused. SetChecked then
  // unchecks this button through the parent's list.
  next->SetFocus();
  next->SetChecked(true);
}

void TRadioButton::KeyUp(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  // FSpaceDown ties the release to a press seen by this button, so a Space pressed in another
  // control and released here checks nothing.
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    FDown = false;
    Invalidate();
    Key = 0;
    SetChecked(true);
  }
}

void TRadioButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Asking for the arrows lets them reach KeyDown, which walks the group, instead of being used
    // for dialog navigation.
    case WM_GETDLGCODE: Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_WANTARROWS; return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<unsigned>(Message.WParam), FText) && CanFocus()) {
        Message.Result = 1;
        SetFocus();
        SetChecked(true);
      }
      // The message ends here whether or not the mnemonic matched; Result is set to 1 only when
      // this button took it.
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TRadioButton::Paint() {
  TCanvas* c = Canvas();
  if (FColor != clNone) {
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
  }
  // The round box, twelve pixels square: S shadow, D dark, H highlight,
  // F face, W the inside.
  static const char* kCircle[12] = {"....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWFH.",
                                    "SDWWWWWWWWFH", "SDWWWWWWWWFH", "SDWWWWWWWWFH", "SDWWWWWWWWFH",
                                    ".SDWWWWWWFH.", ".SFFWWWWFFH.", "..HHFFFFHH..", "....HHHH...."};
  static const char* kDot[4] = {".XX.", "XXXX", "XXXX", ".XX."};
  int box = 12;
  // taRightJustify means the caption is right of the box, so the box stands at 0. Otherwise it
  // stands at the right edge: at a width of 113 it starts at 101. With a height of 17 the box
  // starts at (17 - 12) / 2 = 2.
  int bx = FAlignment == taRightJustify ? 0 : FWidth - box;
  int by = (FHeight - box) / 2;
  TColor inside = FDown || !FEnabled ? clBtnFace : clWindow;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      TColor col;
      switch (kCircle[y][x]) {
        case 'S': col = clBtnShadow; break;
        case 'D': col = clWindowFrame; break;
        case 'H': col = clBtnHighlight; break;
        case 'F': col = clBtnFace; break;
        case 'W': col = inside; break;
        // A "." is outside the circle and keeps the background already painted.
        default: continue;
      }
      c->SetPixels(bx + x, by + y, col);
    }
  // The 4 by 4 dot sits 4 pixels in from the box's edges, which centres it: 4 + 4 + 4 = 12.
  if (FChecked)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        if (kDot[y][x] == 'X') c->SetPixels(bx + 4 + x, by + 4 + y, FEnabled ? clWindowText : clBtnShadow);
  c->Font()->Assign(FFont);
  HDC dc = c->Handle();
  RECT m = Rect(0, 0, FWidth, FHeight);
  // DT_CALCRECT only measures: it resizes m to the text and draws nothing.
  DrawText(dc, FText.c_str(), -1, &m, DT_SINGLELINE | DT_CALCRECT);
  int tw = m.right - m.left, th = m.bottom - m.top;
  // The caption keeps 4 pixels from the box. With the box on the left it starts at 16; with the
  // box on the right, at a width of 113, it ends at 97.
  int tx = FAlignment == taRightJustify ? box + 4 : FWidth - box - 4 - tw;
  RECT t = Rect(tx, (FHeight - th) / 2, tx + tw, (FHeight - th) / 2 + th);
  DrawCaption(c, FText, t, DT_SINGLELINE, FEnabled, FFont->Color());
  if (Focused() && !FText.empty()) {
    c->Brush()->SetColor(FColor);
    // The bottom is held to the control's height, so a tall font does not push the lower focus
    // line out of sight.
    c->DrawFocusRect(Rect(t.left - 1, t.top, t.right + 1, std::min<LONG>(t.bottom + 1, FHeight)));
  }
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 105;
  FParentColor = true;
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(FColor);
  c->FillRect(ClientRect());
  c->Font()->Assign(FFont);
  QFontMetrics fm(vclpriv::ToQFont(*FFont));
  int th = fm.height();
  // The frame begins at half the text height, so its top line runs through the middle of the
  // caption.
  RECT r = Rect(0, th / 2, FWidth, FHeight);
  DrawEdge(c->Handle(), &r, EDGE_ETCHED, BF_RECT);
  if (FText.empty()) return;
  RECT m = Rect(0, 0, FWidth, th);
  DrawText(c->Handle(), FText.c_str(), -1, &m, DT_SINGLELINE | DT_CALCRECT);
  // This strip breaks the frame's top line behind the caption and is two pixels wider than the
  // text. A text 40 wide clears 8 to 50 and is drawn from 9, leaving a pixel free on each side.
  RECT t = Rect(8, 0, 8 + (m.right - m.left) + 2, th);
  c->Brush()->SetColor(FColor);
  c->FillRect(t);
  t.left += 1;
  DrawCaption(c, FText, t, DT_SINGLELINE, FEnabled, FFont->Color());
}

void TGroupBox::Dispatch(TMessage& Message) {
  // The search goes through the direct children in the order of Controls, not by tab order. When
  // none can take the focus as a tab stop, the message goes on to the base class.
  if (Message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<unsigned>(Message.WParam), FText) && CanFocus()) {
    // The group's mnemonic goes to the first control inside it.
    for (int i = 0; i < ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w && w->CanFocus() && w->TabStop()) {
        w->SetFocus();
        Message.Result = 1;
        return;
      }
  }
  TCustomControl::Dispatch(Message);
}

// ---- TComboBox

namespace {
// The list that drops down below a combo box: a popup window of its own.
class DropList : public QListWidget {
public:
  // Without a Qt parent the list is a window of its own, so the combo box must delete it. Mouse
  // tracking delivers moves with no button held, which lets the highlight follow the pointer.
  explicit DropList(TComboBox* Combo) : QListWidget(nullptr), FCombo(Combo) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
  }
  std::function<void(int)> Chosen;
  std::function<void()> Closed;

protected:
  void keyPressEvent(QKeyEvent* E) override {
    switch (E->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // currentRow is -1 when no line is current; UserSelect ignores that, so Enter then merely
        // closes the list.
        if (Chosen) Chosen(currentRow());
        return;
      case Qt::Key_Escape:
      // Both keys close the list without calling Chosen, so the combo box keeps its item and text.
      case Qt::Key_F4: hide(); return;
      default: QListWidget::keyPressEvent(E);
    }
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    if (QListWidgetItem* i = itemAt(E->position().toPoint())) setCurrentItem(i);
  }
  void mouseReleaseEvent(QMouseEvent* E) override {
    // The choice is made on release, and only with the left button over a line. Releasing on empty
    // space leaves the list open.
    QListWidgetItem* i = itemAt(E->position().toPoint());
    if (E->button() == Qt::LeftButton && i && Chosen) Chosen(row(i));
  }
  // Hiding ends here whatever caused it: a choice, a key, a click elsewhere or the program. The
  // combo box can therefore repaint its button from this one place.
  void hideEvent(QHideEvent* E) override {
    QListWidget::hideEvent(E);
    if (Closed) Closed();
  }

private:
  TComboBox* FCombo;
};
}  // namespace

// Line and Input exist together, and only while the style has an editable field, so both are null
// with csDropDownList. List stays null until the first drop. Syncing is true while the program
// writes to Line, to tell that from typing.
struct TComboBox::Impl {
  TComboBox* Combo;
  QLineEdit* Line = nullptr;
  vclpriv::InnerInput* Input = nullptr;
  DropList* List = nullptr;
  bool Syncing = false;

  explicit Impl(TComboBox* C) : Combo(C) {}
  ~Impl() { Drop(); }

  void MakeLine() {
    if (Line) return;
    Line = new QLineEdit(Combo->Widget());
    Line->setFrame(false);
    Line->setFocusPolicy(Qt::StrongFocus);
    // The proxy passes focus given to the combo box's widget on to the editor. Drop takes it away
    // again before the editor goes.
    Combo->Widget()->setFocusProxy(Line);
    Input = new vclpriv::InnerInput(Combo, Line);
    Input->Insert = [this](QChar Ch) {
      if (!Line->isReadOnly()) Line->insert(QString(Ch));
    };
    QObject::connect(Line, &QLineEdit::textChanged, [this](const QString& T) {
      if (Syncing) return;
      winpriv::Guarded([&] {
        std::string s = T.toStdString();
        // FText is written directly, since TextChanged would look for a matching item and select
        // it. Text and index are both up to date before Change runs, so OnChange reads the new
        // state.
        if (s == Combo->FText && Combo->FItemIndex < 0) return;
        // What the user types is no item, whatever it reads.
        Combo->FText = s;
        Combo->FItemIndex = -1;
        Combo->Change();
      });
    });
    Line->show();
  }
  // The order matters: the proxy and the signals go first, so nothing reaches a field that is
  // being deleted, and Input goes before the Line it was built on. Without a Line this does
  // nothing, so the destructor may call it in any style.
  void Drop() {
    if (!Line) return;
    Combo->Widget()->setFocusProxy(nullptr);
    QObject::disconnect(Line, nullptr, nullptr, nullptr);
    delete Input;
    Input = nullptr;
    delete Line;
    Line = nullptr;
  }
};

TComboBox::TComboBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(new TStringList) {
  FWidth = 145;
  FHeight = 21;
  FColor = clWindow;
  FImpl = new Impl(this);
  // Hooked up after FImpl exists, because ItemsChanged looks at FImpl->List.
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  FImpl->MakeLine();
  // Size and colour were written straight to the fields, so the new editor is styled and placed by
  // these direct calls.
  FontChanged();
  BoundsChanged();
}

TComboBox::~TComboBox() {
  if (FImpl->List) {
    // Both callbacks hold a pointer to this combo box. They are cleared first so that deleting the
    // list cannot call back into an object on its way out.
    FImpl->List->Chosen = nullptr;
    FImpl->List->Closed = nullptr;
    delete FImpl->List;
  }
  delete FImpl;
  delete FItems;
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  // csSimple is treated like csDropDown here: both keep an editor. A newly made one has Qt's own
  // look and no text, hence the calls that follow for font, colours, enabled state, place and
  // text.
  if (Value == csDropDownList) FImpl->Drop();
  else FImpl->MakeLine();
  FontChanged();
  ColorChanged();
  EnabledChanged();
  BoundsChanged();
  SyncEditor();
  Invalidate();
}

void TComboBox::SetMaxLength(int Value) {
  FMaxLength = Value;
  // Zero or less means no limit, for which the editor gets 32767, QLineEdit's own default.
  // FMaxLength keeps the value as given.
  if (FImpl->Line) FImpl->Line->setMaxLength(Value > 0 ? Value : 32767);
}

void TComboBox::SelectAll() {
  if (FImpl->Line) FImpl->Line->selectAll();
}

void TComboBox::Clear() {
  // The items go first, so the lookup in TextChanged has nothing left to match.
  FItems->Clear();
  SetText("");
}

// The index is kept by position: only one past the new end becomes -1, and FText stays. An open
// list is closed because its lines were copied when it dropped down and are now out of date.
void TComboBox::ItemsChanged() {
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  if (FImpl->List && FImpl->List->isVisible()) FImpl->List->hide();
  Invalidate();
}

// An index out of range counts as -1 and empties the text: with 3 items, 3 becomes -1. FText is
// written directly, because the lookup in TextChanged would pick the first of two equal lines
// instead of the one asked for. Change is not called.
void TComboBox::SetItemIndex(int Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  FItemIndex = Value;
  FText = Value >= 0 ? FItems->Strings(Value) : std::string();
  SyncEditor();
  Invalidate();
}

void TComboBox::TextChanged() {
  TCustomControl::TextChanged();
  // The program's text picks the item that reads so.
  int found = -1;
  // The first match wins, and SameText ignores case. With csDropDownList the text takes the item's
  // spelling, so "red" becomes "Red" when that is the item, and a text matching no item is
  // cleared. The other styles keep it as set.
  for (int i = 0; i < FItems->Count() && found < 0; ++i)
    if (SameText(FItems->Strings(i), FText)) found = i;
  if (FStyle == csDropDownList && found >= 0) FText = FItems->Strings(found);
  else if (FStyle == csDropDownList) FText.clear();
  FItemIndex = found;
  SyncEditor();
  Invalidate();
}

// Copies FText to the editor, with Syncing stopping textChanged from treating it as typing. Equal
// text is left alone, since setText would move the cursor and drop the selection.
void TComboBox::SyncEditor() {
  if (!FImpl->Line) return;
  QString t = QString::fromStdString(FText);
  if (FImpl->Line->text() == t) return;
  FImpl->Syncing = true;
  FImpl->Line->setText(t);
  FImpl->Syncing = false;
}

void TComboBox::UserSelect(int Index) {
  if (Index < 0 || Index >= FItems->Count()) return;
  // Compared before the fields are overwritten. Both index and text must match, so picking an item
  // after typing its very text still counts as a change, as typing had set the index to -1.
  bool same = Index == FItemIndex && FText == FItems->Strings(Index);
  FItemIndex = Index;
  FText = FItems->Strings(Index);
  SyncEditor();
  if (FImpl->Line) FImpl->Line->selectAll();
  Invalidate();
  if (!same) Change();
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

// The window's visibility is the only record of this state, so it stays right when the popup
// closes by itself.
bool TComboBox::DroppedDown() const { return FImpl->List && FImpl->List->isVisible(); }

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  if (!Value) {
    FImpl->List->hide();
    return;
  }
  // Runs before the list is filled, so a handler can still change Items for this drop.
  if (OnDropDown) OnDropDown(this);
  if (!FImpl->List) {
    FImpl->List = new DropList(this);
    FImpl->List->Chosen = [this](int Row) {
      winpriv::Guarded([&] {
        // The list is closed before the choice is reported, so OnChange runs with DroppedDown
        // false.
        FImpl->List->hide();
        UserSelect(Row);
      });
    };
    FImpl->List->Closed = [this] { Invalidate(); };
  }
  DropList* l = FImpl->List;
  vclpriv::StyleInner(l, *FFont, clWindow);
  // The list window is reused, but its lines are copied afresh at each drop.
  l->clear();
  for (int i = 0; i < FItems->Count(); ++i) l->addItem(QString::fromStdString(FItems->Strings(i)));
  // After typing the index is -1, so the line that reads like the text is highlighted instead,
  // ignoring case. FItemIndex itself does not change.
  int cur = FItemIndex;
  if (cur < 0)
    for (int i = 0; i < FItems->Count() && cur < 0; ++i)
      if (SameText(FItems->Strings(i), FText)) cur = i;
  l->setCurrentRow(cur);
  QFontMetrics fm(vclpriv::ToQFont(*FFont));
  // At least one row and at most DropDownCount: 20 items with a count of 8 give 8 rows and a
  // scroll bar, and an empty list gives one blank row.
  int rows = std::max(1, std::min(FItems->Count(), std::max(1, DropDownCount)));
  int rowH = fm.height() + 1;
  l->setVerticalScrollBarPolicy(FItems->Count() > rows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // A popup is placed in screen coordinates, so the point just below the control is converted. The
  // 2 added to the height is for the one-pixel frame above and below: 8 rows of 16 give 130.
  TPoint p = ClientToScreen(Point(0, FHeight));
  l->setGeometry(p.x, p.y, FWidth, rows * rowH + 2);
  l->show();
  l->setFocus();
  Invalidate();
}

// The button is 16 wide and lies inside the two-pixel sunken edge: at a width of 145 it runs from
// 127 to 143.
TRect TComboBox::ButtonRect() const { return Rect(FWidth - 2 - 16, 2, FWidth - 2, FHeight - 2); }

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FEnabled) return;
  if (CanFocus()) SetFocus();
  // The position is not compared with ButtonRect: a left press anywhere that reaches this method
  // toggles the list.
  SetDroppedDown(!DroppedDown());
}

void TComboBox::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // VK_F1 + 3 is F4. Alt+F4 is left alone, while Alt+Down works like F4.
  if ((Key == VK_DOWN && (Shift & ssAlt)) || (Key == VK_F1 + 3 && !(Shift & ssAlt))) {
    SetDroppedDown(!DroppedDown());
    Key = 0;
    return;
  }
  if (Shift & ssAlt) return;
  int n = FItems->Count();
  if (!n) return;
  // -2 means that the key moves nothing; it lies outside the valid indexes and differs from the -1
  // of no item.
  int next = -2;
  switch (Key) {
    case VK_UP:
    case VK_LEFT:
      // With an editor, Left and Right belong to its cursor, and so do Home and End below. Up and
      // Down pick items in every style.
      if (FStyle != csDropDownList && Key == VK_LEFT) return;
      // With no item chosen, either direction starts at the first. At the ends the index stays
      // put, and UserSelect then reports no change if the text also matches.
      next = FItemIndex < 0 ? 0 : std::max(0, FItemIndex - 1);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      if (FStyle != csDropDownList && Key == VK_RIGHT) return;
      next = FItemIndex < 0 ? 0 : std::min(n - 1, FItemIndex + 1);
      break;
    case VK_HOME:
      if (FStyle == csDropDownList) next = 0;
      break;
    case VK_END:
      if (FStyle == csDropDownList) next = n - 1;
      break;
    default: break;
  }
  if (next == -2) return;
  Key = 0;
  UserSelect(next);
}

void TComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FStyle != csDropDownList ? DLGC_HASSETSEL : 0);
      return;
    case WM_CHAR:
      if (FStyle == csDropDownList) {
        // The key press goes out first; a true result ends the handling before the search.
        if (DoKeyPress(Message)) return;
        // A letter picks the next item that begins with it.
        char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Message.WParam)));
        int n = FItems->Count();
        for (int k = 1; k <= n; ++k) {
          // The search starts after the current item and wraps, coming to the current one last.
          // With 4 items and index 2 it tries 3, 0, 1, 2; with index -1 it tries 0, 1, 2, 3.
          // Repeating a letter thus walks through the items that begin with it.
          int i = ((FItemIndex < 0 ? -1 : FItemIndex) + k) % n;
          const std::string& s = FItems->Strings(i);
          if (!s.empty() && std::tolower(static_cast<unsigned char>(s[0])) == ch) {
            UserSelect(i);
            break;
          }
        }
        return;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      // The field's text is selected when the focus comes, once the editor has taken it.
      if (Message.Msg == WM_SETFOCUS && FImpl->Line && !vclpriv::FocusByActivation())
        QMetaObject::invokeMethod(FImpl->Line, &QLineEdit::selectAll, Qt::QueuedConnection);
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TComboBox::DefaultHandler(TMessage& Message) {
  // The editor gets its turn only here, after the control's own handling. With csDropDownList
  // there is no Input and the base class takes the message.
  if (FImpl->Input && FImpl->Input->Pass(Message)) return;
  TCustomControl::DefaultHandler(Message);
}

void TComboBox::FontChanged() {
  TCustomControl::FontChanged();
  if (FImpl->Line) vclpriv::StyleInner(FImpl->Line, *FFont, FEnabled ? FColor : clBtnFace);
}

void TComboBox::ColorChanged() {
  TCustomControl::ColorChanged();
  if (FImpl->Line) vclpriv::StyleInner(FImpl->Line, *FFont, FEnabled ? FColor : clBtnFace);
}

void TComboBox::EnabledChanged() {
  TCustomControl::EnabledChanged();
  if (FImpl->Line) {
    FImpl->Line->setEnabled(FEnabled);
    // The background depends on FEnabled, so the editor is styled again as well as switched on or
    // off.
    vclpriv::StyleInner(FImpl->Line, *FFont, FEnabled ? FColor : clBtnFace);
  }
  if (!FEnabled && DroppedDown()) FImpl->List->hide();
}

void TComboBox::BoundsChanged() {
  // At 145 by 21 the editor is 123 wide and 15 high from 3, 3, so it ends at 126, just before the
  // button at 127. Tiny controls give zero, not a negative size.
  if (FImpl->Line) FImpl->Line->setGeometry(3, 3, std::max(0, FWidth - 6 - 16), std::max(0, FHeight - 6));
}

void TComboBox::Paint() {
  TCanvas* c = Canvas();
  RECT r = ClientRect();
  // BF_ADJUST shrinks r to the inside of the edge, so the fill that follows leaves the edge
  // intact.
  DrawEdge(c->Handle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  c->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
  c->FillRect(r);
  // The drop button, pressed while the list is down.
  RECT b = ButtonRect();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(b);
  bool down = DroppedDown();
  if (down) {
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(b);
  } else {
    DrawEdge(c->Handle(), &b, EDGE_RAISED, BF_RECT);
  }
  // The arrow moves one pixel right and down while the list is open, to look pressed.
  int cx = (b.left + b.right) / 2 + (down ? 1 : 0), cy = (b.top + b.bottom) / 2 + (down ? 1 : 0);
  if (FEnabled) {
    DownArrow(c, cx, cy, clBtnText);
  } else {
    DownArrow(c, cx + 1, cy + 1, clBtnHighlight);
    DownArrow(c, cx, cy, clBtnShadow);
  }
  // In the other styles the editor shows the text, so only csDropDownList draws it here.
  if (FStyle != csDropDownList) return;
  c->Font()->Assign(FFont);
  TRect f = Rect(r.left + 1, r.top + 1, b.left - 1, r.bottom - 1);
  // While the list is down the highlight belongs to the list, so the field is drawn plain.
  bool focus = Focused() && !down;
  if (focus) {
    c->Brush()->SetColor(clHighlight);
    c->FillRect(f);
  }
  RECT t = Rect(f.left + 2, f.top, f.right, f.bottom);
  // DT_NOPREFIX shows an "&" in an item as it is, since items carry no mnemonics.
  DrawCaption(c, FText, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, FEnabled, focus ? clHighlightText : FFont->Color());
  if (focus) {
    c->Brush()->SetColor(clHighlight);
    c->DrawFocusRect(f);
  }
}

// ---- TListBox

struct TListBox::Impl {
  QListWidget* List;
  vclpriv::InnerInput* Input;
  bool Syncing = false;
  Impl(TListBox* L) : List(new QListWidget(L->Widget())) {
    List->setFrameShape(QFrame::NoFrame);
    List->setFocusPolicy(Qt::StrongFocus);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setUniformItemSizes(true);
    L->Widget()->setFocusProxy(List);
    Input = new vclpriv::InnerInput(L, List, List->viewport());
    // Reports moves of the current row made by the user. FItemIndex is stored before Click, so
    // OnClick reads the new line; Syncing silences moves made by the program.
    QObject::connect(List, &QListWidget::currentRowChanged, [this, L](int Row) {
      if (Syncing) return;
      winpriv::Guarded([&] {
        if (Row == L->FItemIndex) return;
        L->FItemIndex = Row;
        L->Click();
      });
    });
    List->show();
  }
  ~Impl() {
    // The signals are cut first, because their handler uses this object. List is not deleted here:
    // it is a child of the control's widget, which owns it.
    QObject::disconnect(List, nullptr, nullptr, nullptr);
    delete Input;
  }
};

TListBox::TListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(new TStringList) {
  FWidth = 121;
  FHeight = 97;
  FColor = clWindow;
  FImpl = new Impl(this);
  // Set only once FImpl exists, since ItemsChanged writes to its list at once.
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
  SetTabStop(true);
  FontChanged();
  BoundsChanged();
}

TListBox::~TListBox() {
  delete FImpl;
  delete FItems;
}

void TListBox::ItemsChanged() {
  // Clearing and refilling moves the current row, which would otherwise overwrite FItemIndex and
  // run OnClick. The index is kept by position: with 5 lines and index 4, removing one leaves 4
  // lines and the index becomes -1.
  FImpl->Syncing = true;
  FImpl->List->clear();
  for (int i = 0; i < FItems->Count(); ++i) FImpl->List->addItem(QString::fromStdString(FItems->Strings(i)));
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  FImpl->List->setCurrentRow(FItemIndex);
  FImpl->Syncing = false;
}

void TListBox::SetItemIndex(int Value) {
  // An index out of range selects nothing instead of failing.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  FItemIndex = Value;
  FImpl->Syncing = true;
  FImpl->List->setCurrentRow(Value);
  FImpl->Syncing = false;
}

int TListBox::TopIndex() const {
  // The line at the top left corner of the visible part is the first one shown; an empty list has
  // none and gives 0.
  QListWidgetItem* i = FImpl->List->itemAt(0, 0);
  return i ? FImpl->List->row(i) : 0;
}

void TListBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TListBox::DefaultHandler(TMessage& Message) {
  // Messages that the control has not used up are offered to the inner list before the base class.
  if (FImpl->Input->Pass(Message)) return;
  TCustomControl::DefaultHandler(Message);
}

void TListBox::FontChanged() {
  TCustomControl::FontChanged();
  vclpriv::StyleInner(FImpl->List, *FFont, FEnabled ? FColor : clBtnFace);
}

void TListBox::ColorChanged() {
  TCustomControl::ColorChanged();
  vclpriv::StyleInner(FImpl->List, *FFont, FEnabled ? FColor : clBtnFace);
}

void TListBox::EnabledChanged() {
  TCustomControl::EnabledChanged();
  FImpl->List->setEnabled(FEnabled);
}

// Leaves two pixels on each side for the sunken edge drawn by Paint: 121 by 97 gives a list of 117
// by 93.
void TListBox::BoundsChanged() { FImpl->List->setGeometry(2, 2, std::max(0, FWidth - 4), std::max(0, FHeight - 4)); }

// Draws just the edge and the ground; the lines, their highlight and the scroll bar come from the
// inner list on top.
void TListBox::Paint() {
  TCanvas* c = Canvas();
  RECT r = ClientRect();
  DrawEdge(c->Handle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  c->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
  c->FillRect(r);
}
