/*
 * Implements a label, a push button, a check box and a single-line edit on top of Qt widgets, with
 * Windows-style messages and drawing. Setters store a new value and repaint, and those that affect
 * a label's size measure it again. Mouse, key and dialog messages lead to Click or Toggle, and the
 * Paint methods draw from the state these leave behind. The edit differs in that a QLineEdit holds
 * and draws the text: keys run through the control's messages first, and DefaultHandler marks
 * those that may go on to the editor. Text travels both ways between the two, with a flag that
 * stops echoes.
 */
#include "StdCtrls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

#include "private/GraphicsQt.h"
#include "private/InnerInput.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"

namespace {

// The nearest form: a button on a form that runs inside another one ends that form.
TForm* OwnForm(TControl* C) {
  // The search starts with C itself and gives null when no form is found, so callers have to test
  // the result.
  for (TControl* c = C; c; c = c->Parent())
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
  return nullptr;
}

// GetKeyState is negative while a key is held. Shift is not looked at, so Shift+Enter still counts
// as plain Enter.
bool NoModifiers() { return GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_CONTROL) >= 0; }

// Text as a dialog's controls draw it: greyed with a highlight when disabled.
void ControlText(TCanvas* C, const std::string& Text, RECT R, UINT Format, bool Enabled, TColor Colour) {
  C->Brush()->SetStyle(bsClear);
  HDC dc = C->Handle();
  TColor saved = C->Font()->Color();
  if (!Enabled) {
    // The highlight copy goes one pixel down and right and is drawn first, so the shadow-coloured
    // text lies over it.
    RECT s = Rect(R.left + 1, R.top + 1, R.right + 1, R.bottom + 1);
    C->Font()->SetColor(clBtnHighlight);
    DrawText(dc, Text.c_str(), -1, &s, Format);
    C->Font()->SetColor(clBtnShadow);
  } else {
    C->Font()->SetColor(Colour);
  }
  DrawText(dc, Text.c_str(), -1, &R, Format);
  // The font belongs to the canvas, so its colour is put back for later drawing.
  C->Font()->SetColor(saved);
}

}  // namespace

// ---- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
  FParentColor = true;
}

// AdjustBounds and Paint both take their flags from here, so text is measured with the same
// wrapping and prefix rules it is drawn with. Left alignment needs no flag.
UINT TLabel::TextFormat() const {
  UINT f = DT_EXPANDTABS;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  if (FAlignment == taCenter) f |= DT_CENTER;
  else if (FAlignment == taRightJustify) f |= DT_RIGHT;
  return f;
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  vclpriv::TextMetrics fm(vclpriv::ToQFont(*FFont));
  // An empty label is measured as one space, which keeps it a line high instead of letting it
  // collapse.
  std::string text = FText.empty() && !FWordWrap ? std::string(" ") : FText;
  std::vector<vclpriv::TextLine> lines = vclpriv::LayoutText(fm, text, FWidth, TextFormat());
  int w = 0;
  for (auto& l : lines) w = std::max(w, l.Width);
  int h = fm.Height() * static_cast<int>(lines.size());
  // Wrapped text keeps the width it was laid out in, so just the height follows the text.
  if (FWordWrap) w = FWidth;
  int left = FLeft;
  // Keeps the right edge in place: with left 10, width 65 and text 40 wide, the new left is 35 and
  // the edge stays at 75.
  if (!FWordWrap && FAlignment == taRightJustify) left = FLeft + FWidth - w;
  SetBounds(left, FTop, w, h);
}

void TLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}
void TLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  // Switching AutoSize off leaves the label at its present size, as AdjustBounds then returns at
  // once.
  AdjustBounds();
}
void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}
void TLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}
void TLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}
void TLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::TextChanged() {
  AdjustBounds();
  // Needed besides AdjustBounds, which does nothing without AutoSize and may find the same size
  // for a different text.
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!FTransparent && FColor != clNone) {
    c->Brush()->SetColor(FColor);
    c->FillRect(r);
  }
  c->Font()->Assign(FFont);
  if (FLayout != tlTop) {
    RECT m = r;
    // DT_CALCRECT draws nothing and writes the needed rectangle to m. In a label 40 high, text 16
    // high then starts at 12 when centred and at 24 when at the bottom.
    DrawText(c->Handle(), FText.c_str(), -1, &m, TextFormat() | DT_CALCRECT);
    int h = m.bottom - m.top;
    r.top = FLayout == tlCenter ? (FHeight - h) / 2 : FHeight - h;
  }
  ControlText(c, FText, r, TextFormat(), FEnabled, FFont->Color());
}

void TLabel::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // A label cannot take the focus itself, so its accelerator hands the focus to FocusControl.
    // Result becomes 1 when the character was used; otherwise it is left as it came.
    if (FocusControl && FShowAccelChar && IsAccel(static_cast<unsigned>(Message.WParam), FText) &&
        FocusControl->CanFocus()) {
      FocusControl->SetFocus();
      Message.Result = 1;
    }
    return;
  }
  TGraphicControl::Dispatch(Message);
}

// ---- TButton

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  SetTabStop(true);
}

void TButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  Invalidate();
}

// Tells whether Enter would press this button and whether it gets the default frame. A focused
// button is active by itself; the default button is active unless another TButton has the focus.
// Focus in an edit or a check box therefore leaves the default button active.
bool TButton::IsActive() const {
  if (Focused()) return true;
  if (!FDefault) return false;
  // Another button with the focus takes Enter for itself.
  QWidget* fw = QApplication::focusWidget();
  if (auto* host = dynamic_cast<TWidgetHost*>(fw))
    if (dynamic_cast<TButton*>(host->Control())) return false;
  return true;
}

void TButton::Click() {
  // The modal result is set before the inherited Click, so whatever that runs finds it already in
  // place.
  if (ModalResult != mrNone)
    if (TForm* f = OwnForm(this)) f->SetModalResult(ModalResult);
  TCustomControl::Click();
}

void TButton::SetDown(bool Value) {
  // MouseMove calls this for each move during a press, so an unchanged state must not cause a
  // repaint.
  if (FDown == Value) return;
  FDown = Value;
  Invalidate();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    // FMouseDown records that a press began here, while FDown is how the button looks and follows
    // the pointer in and out.
    FMouseDown = true;
    if (CanFocus()) SetFocus();
    SetDown(true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  // The right and bottom limits are exclusive: on a button 75 wide, X 74 is inside and X 75 lifts
  // the button.
  if (FMouseDown) SetDown(X >= 0 && Y >= 0 && X < FWidth && Y < FHeight);
  TCustomControl::MouseMove(Shift, X, Y);
}

// Unlike KeyUp, this does not call Click; it ends the press and passes the release on to the
// inherited handler.
void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FMouseDown = false;
    SetDown(false);
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Key is tested after the inherited call, which gets it by reference, so a key set to 0 there
  // does not press the button.
  if (Key == VK_SPACE) {
    FSpaceDown = true;
    SetDown(true);
    Key = 0;
  }
}

void TButton::KeyUp(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  // FSpaceDown requires the press to have started on this button; a Space pressed elsewhere and
  // released here does not click. The button is drawn up before Click runs.
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    SetDown(false);
    Key = 0;
    Click();
  }
}

void TButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_BUTTON | (IsActive() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON); return;
    case CM_DIALOGKEY:
      // Enter goes to the active button and Escape to one marked Cancel, both without Alt or Ctrl.
      // Setting Result to 1 marks the key as used.
      if (((Message.WParam == VK_RETURN && IsActive()) || (Message.WParam == VK_ESCAPE && Cancel)) && NoModifiers() &&
          CanFocus()) {
        Message.Result = 1;
        Click();
      }
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<unsigned>(Message.WParam), FText) && CanFocus()) {
        Message.Result = 1;
        Click();
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      // The default button's frame follows the focus of the other buttons.
      if (TForm* f = ParentForm()) f->Invalidate();
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TButton::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  RECT r = ClientRect();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  bool active = IsActive() && FEnabled;
  if (active || FDown) {
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    // The edge goes inside the one-pixel frame: a 75 by 25 button leaves 1..74 by 1..24 for it.
    r.left++;
    r.top++;
    r.right--;
    r.bottom--;
  }
  if (FDown) {
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  c->Font()->Assign(FFont);
  RECT t = ClientRect();
  // The caption moves one pixel down and right with the pressed look.
  if (FDown) {
    t.left += 1;
    t.top += 1;
    t.right += 1;
    t.bottom += 1;
  }
  ControlText(c, FText, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, FEnabled, FFont->Color());
  if (Focused()) {
    c->Brush()->SetColor(clBtnFace);
    c->DrawFocusRect(Rect(4, 4, FWidth - 4, FHeight - 4));
  }
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
  FParentColor = true;
  SetTabStop(true);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  // Click runs for a change made by the program too, not just by the user. The new state is stored
  // first, so handlers see it; setting the same state again does not click.
  Click();
}

void TCheckBox::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

// With AllowGrayed the order is unchecked, grayed, checked, unchecked. A grayed box goes on to
// checked even when AllowGrayed is off.
void TCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(AllowGrayed ? cbGrayed : cbChecked); break;
    case cbGrayed: SetState(cbChecked); break;
    default: SetState(cbUnchecked); break;
  }
}

void TCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    // The release toggles, and the toggle's OnClick is the click.
    FClicked = false;
    if (CanFocus()) SetFocus();
    FDown = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Has to be read before FDown is cleared below. The toggle waits until the inherited MouseUp has
  // run, and a release outside the control drops it.
  bool wasDown = FDown && Button == mbLeft;
  if (Button == mbLeft) {
    FDown = false;
    Invalidate();
  }
  bool inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (wasDown && inside) Toggle();
}

void TCheckBox::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_SPACE) {
    FSpaceDown = true;
    FDown = true;
    Invalidate();
    Key = 0;
  }
}

void TCheckBox::KeyUp(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    FDown = false;
    Key = 0;
    // No separate repaint is needed, because Toggle changes the state in each case and SetState
    // then invalidates.
    Toggle();
  }
}

void TCheckBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_BUTTON; return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<unsigned>(Message.WParam), FText) && CanFocus()) {
        Message.Result = 1;
        SetFocus();
        Toggle();
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TCheckBox::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  if (FColor != clNone) {
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
  }
  int box = 13;
  // Right-justified means the text stands to the right of the box, so the box sits at the left
  // edge.
  int bx = FAlignment == taRightJustify ? 0 : FWidth - box;
  int by = (FHeight - box) / 2;
  RECT b = Rect(bx, by, bx + box, by + box);
  // The sunken edge takes two pixels per side and BF_ADJUST shrinks b to match, leaving 9 by 9.
  // The one-pixel offset below then centres the 7 by 7 mark.
  DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  c->Brush()->SetColor(FDown || !FEnabled ? clBtnFace : clWindow);
  c->FillRect(b);
  if (FState != cbUnchecked) {
    // The check mark, seven pixels square.
    static const char* kMark[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
    TColor ink = FState == cbGrayed || !FEnabled ? clBtnShadow : clWindowText;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (kMark[y][x] == 'X') c->SetPixels(b.left + 1 + x, b.top + 1 + y, ink);
  }
  c->Font()->Assign(FFont);
  RECT m = Rect(0, 0, FWidth, FHeight);
  DrawText(dc, FText.c_str(), -1, &m, DT_SINGLELINE | DT_CALCRECT);
  int tw = m.right - m.left, th = m.bottom - m.top;
  // The text keeps 4 pixels from the box: it starts at 17 with the box on the left. With the box
  // on the right, a width of 97 and text of 50 start it at 30.
  int tx = FAlignment == taRightJustify ? box + 4 : FWidth - box - 4 - tw;
  RECT t = Rect(tx, (FHeight - th) / 2, tx + tw, (FHeight - th) / 2 + th);
  ControlText(c, FText, t, DT_SINGLELINE, FEnabled, FFont->Color());
  if (Focused() && !FText.empty()) {
    c->Brush()->SetColor(FColor);
    c->DrawFocusRect(Rect(t.left - 1, t.top, t.right + 1, std::min<LONG>(t.bottom + 1, FHeight)));
  }
}

// ---- TEdit

// The editor is a QLineEdit inside the control's widget, within its sunken edge.
// Its keys pass the control's messages first (KeyPreview, OnKeyDown, the dialog
// keys); what reaches the default handling goes on to the editor.
struct TEdit::Impl : public QObject {
  TEdit* Edit;
  QLineEdit* Line;
  bool Passed = false;       // the message reached the default handling
  bool PassedKeyDown = false;  // its key-down did
  bool Syncing = false;      // the program's own change of the editor's text
  int PassedChar = 0;        // the character the default handling saw
  bool Delivering = false;   // the key is on its way to the editor

  // The line edit is a child of Host, which therefore owns it. As focus proxy it receives the
  // focus given to the host widget.
  Impl(TEdit* E, QWidget* Host) : Edit(E), Line(new QLineEdit(Host)) {
    Line->setFrame(false);
    Line->installEventFilter(this);
    Line->setMouseTracking(true);
    Host->setFocusProxy(Line);
    QObject::connect(Line, &QLineEdit::textChanged, [this](const QString& T) {
      if (Syncing) return;
      winpriv::Guarded([&] {
        QString cased = InCase(T);
        if (cased != T) {
          // What was typed goes in in the field's case, where it was typed.
          int at = Line->cursorPosition();
          // setText fires textChanged again and moves the cursor to the end. Typing b between A
          // and C in upper case gives "AbC" with the cursor at 2; the text becomes "ABC" and the
          // cursor goes back to 2.
          Syncing = true;
          Line->setText(cased);
          Line->setCursorPosition(at);
          Syncing = false;
        }
        std::string s = cased.toStdString();
        // FText is written directly here, without TextChanged, so one typed change calls Change
        // once.
        if (s == Edit->FText) return;
        Edit->FText = s;
        Edit->Change();
      });
    });
  }

  QString InCase(const QString& T) const {
    switch (Edit->FCharCase) {
      case ecUpperCase: return T.toUpper();
      case ecLowerCase: return T.toLower();
      default: return T;
    }
  }

  bool eventFilter(QObject* O, QEvent* E) override {
    if (O != Line) return false;
    auto* host = dynamic_cast<TWidgetHost*>(Line->parentWidget());
    if (!host) return false;
    switch (E->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        if (Delivering) return false;
        auto* k = static_cast<QKeyEvent*>(E);
        // KeyInput sends the key through the control's messages, and DefaultHandler sets these
        // again if it gets that far. They must start clear, or an earlier key's result would count
        // for this one.
        Passed = false;
        PassedKeyDown = false;
        PassedChar = 0;
        host->KeyInput(k, E->type() == QEvent::KeyPress);
        // Must come before Passed is read: a handler may have destroyed the edit, and its
        // destructor deletes this object.
        if (!host->Control()) return true;
        if (!Passed) return true;
        // A character the handlers changed goes in as changed.
        QString t = k->text();
        // If a handler turned a typed a into b, b is inserted and the original key is dropped.
        // Typed characters beyond ASCII are left out of the comparison, since PassedChar holds
        // just a low byte.
        if (E->type() == QEvent::KeyPress && PassedChar && t.size() == 1 && t[0].unicode() < 0x80 &&
            PassedChar != t[0].unicode()) {
          if (!Line->isReadOnly()) Line->insert(QString(QChar(PassedChar)));
          return true;
        }
        // The editor has the key now; what it leaves (Enter, Escape) must not
        // come round to the control's widget as a second key.
        Delivering = true;
        static_cast<QObject*>(Line)->event(E);
        Delivering = false;
        E->accept();
        return true;
      }
      case QEvent::MouseMove: vclpriv::ForwardMouseMove(Line, static_cast<QMouseEvent*>(E), host); return false;
      case QEvent::MouseButtonDblClick: {
        // The editor selects the word as it does; the control hears of the double click too.
        auto* m = static_cast<QMouseEvent*>(E);
        if (m->button() != Qt::LeftButton) return false;
        // The message needs coordinates in the control's widget, not in the editor inside it.
        QPoint p = host->mapFromGlobal(m->globalPosition().toPoint());
        static_cast<QObject*>(Line)->event(E);
        if (host->Control()) Edit->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x(), p.y()));
        return true;
      }
      // The host is told of the change, and returning false lets the editor handle its own focus
      // as usual.
      case QEvent::FocusIn: host->FocusInput(true, static_cast<QFocusEvent*>(E)->reason()); return false;
      case QEvent::FocusOut: host->FocusInput(false, static_cast<QFocusEvent*>(E)->reason()); return false;
      default: return false;
    }
  }
};

TEdit::TEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FColor = clWindow;
  // Must exist before FontChanged, ColorChanged and BoundsChanged run below, since they use the
  // editor without a test.
  FImpl = new Impl(this, Widget());
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  FImpl->Line->setFocusPolicy(Qt::StrongFocus);
  FontChanged();
  ColorChanged();
  BoundsChanged();
}

TEdit::~TEdit() {
  // The editor goes with the widget; nothing may reach the edit meanwhile.
  FImpl->Line->removeEventFilter(FImpl);
  // The textChanged handler holds a pointer to the Impl, so it has to be cut off before the
  // delete.
  QObject::disconnect(FImpl->Line, nullptr, nullptr, nullptr);
  delete FImpl;
}

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

void TEdit::TextChanged() {
  if (FCharCase != ecNormal) FText = FImpl->InCase(QString::fromStdString(FText)).toStdString();
  TCustomControl::TextChanged();
  QString t = QString::fromStdString(FText);
  // Setting equal text would still move the cursor, so it is skipped. Syncing keeps the editor's
  // signal from calling Change a second time.
  if (FImpl->Line->text() != t) {
    FImpl->Syncing = true;
    FImpl->Line->setText(t);
    FImpl->Syncing = false;
  }
  Change();
}

void TEdit::FontChanged() {
  TCustomControl::FontChanged();
  FImpl->Line->setFont(vclpriv::ToQFont(*FFont));
  // A QFont carries no colour, so the text colour goes into the palette. Changing a copy of the
  // present palette keeps the background that ColorChanged set.
  QPalette p = FImpl->Line->palette();
  p.setColor(QPalette::Text, vclpriv::ToQColor(FFont->Color()));
  FImpl->Line->setPalette(p);
}

void TEdit::ColorChanged() {
  TCustomControl::ColorChanged();
  QPalette p = FImpl->Line->palette();
  p.setColor(QPalette::Base, vclpriv::ToQColor(FColor));
  FImpl->Line->setPalette(p);
}

void TEdit::EnabledChanged() {
  TCustomControl::EnabledChanged();
  FImpl->Line->setEnabled(FEnabled);
}

void TEdit::BoundsChanged() {
  // Leaves two pixels on each side for the sunken edge: 121 by 21 gives an editor of 117 by 17. A
  // control smaller than the edge gets size 0 instead of a negative one.
  FImpl->Line->setGeometry(2, 2, std::max(0, FWidth - 4), std::max(0, FHeight - 4));
}

void TEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FImpl->Line->setReadOnly(Value);
}

void TEdit::SetMaxLength(int Value) {
  FMaxLength = Value;
  // Zero or less means no limit of the field's own; 32767 is QLineEdit's default.
  FImpl->Line->setMaxLength(Value > 0 ? Value : 32767);
}

void TEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  // Any nonzero character switches to Qt's password display, which draws its own mask character
  // rather than this one.
  FImpl->Line->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetCharCase(TEditCharCase Value) {
  if (Value == FCharCase) return;
  FCharCase = Value;
  // Text already in the field is converted as well; a change to ecNormal leaves it as it stands.
  std::string cased = FImpl->InCase(QString::fromStdString(FText)).toStdString();
  if (cased != FText) SetText(cased);
}

int TEdit::SelStart() const {
  // The cursor may be at either end of a selection: with "bcd" marked from the left in "abcde" it
  // is at 4, while the start is 1.
  return FImpl->Line->hasSelectedText() ? FImpl->Line->selectionStart() : FImpl->Line->cursorPosition();
}

// Moving the cursor drops any selection, so the start has to be set before the length.
void TEdit::SetSelStart(int Value) { FImpl->Line->setCursorPosition(Value); }

// Counts UTF-16 units, whereas SelText returns UTF-8 bytes: a selected é has length 1 but gives
// two bytes.
int TEdit::SelLength() const { return static_cast<int>(FImpl->Line->selectedText().size()); }

void TEdit::SetSelLength(int Value) { FImpl->Line->setSelection(SelStart(), Value); }

std::string TEdit::SelText() const { return FImpl->Line->selectedText().toStdString(); }

void TEdit::SelectAll() { FImpl->Line->selectAll(); }

void TEdit::Paint() {
  TCanvas* c = Canvas();
  RECT r = ClientRect();
  // BF_ADJUST shrinks r by the edge, so the fill covers the area where BoundsChanged puts the
  // editor. The text itself is drawn by the editor.
  DrawEdge(c->Handle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  c->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
  c->FillRect(r);
}

void TEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Claims characters and arrow keys for the edit, but not Tab or Enter.
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    return;
  }
  TCustomControl::Dispatch(Message);
}

// A key message that arrives here was not consumed by the earlier handling. Setting Passed tells
// the event filter, still waiting in KeyInput, that the editor may have the key.
void TEdit::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // F1, and F4 with Alt (VK_F1 + 3), go to the inherited handler without setting Passed, so
      // the key-down does not reach the editor.
      if (Message.WParam == VK_F1 || (Message.Msg == WM_SYSKEYDOWN && Message.WParam == VK_F1 + 3)) break;
      FImpl->Passed = true;
      FImpl->PassedKeyDown = true;
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP: FImpl->Passed = true; return;
    case WM_CHAR:
    case WM_SYSCHAR:
      // A Tab the dialog keys took has moved the focus already: the editor
      // must not get it to move the focus once more.
      if ((Message.WParam & 0xFF) == '\t' && !FImpl->PassedKeyDown) return;
      FImpl->Passed = true;
      FImpl->PassedChar = static_cast<int>(Message.WParam & 0xFF);
      return;
    default: break;
  }
  TCustomControl::DefaultHandler(Message);
}
