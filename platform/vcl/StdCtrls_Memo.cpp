// Memos: text of many lines in a plain-text editor inside the control.
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

#include "StdCtrls.h"
#include "private/GraphicsQt.h"
#include "private/InnerInput.h"
#include "private/WidgetHost.h"
#include "private/WinInternal.h"

namespace vclpriv {
// Defined elsewhere and declared here by hand, so the signature has to match that definition or
// the link fails.
void StyleInner(QWidget* W, const TFont& Font, TColor Back);
}

namespace {

// Lines joined as the platform's memo holds them: CR LF between lines.
std::string JoinLines(const TStringList* L) {
  // No break follows the last line: "a" and "b" give "a\r\nb", and an empty list gives an empty
  // string.
  std::string s;
  for (int i = 0; i < L->Count(); ++i) {
    if (i) s += "\r\n";
    s += L->Strings(i);
  }
  return s;
}

// A lone CR, a lone LF and a CR LF pair each come out as one CR LF, so text that already has
// platform breaks passes through unchanged.
std::string ToPlatformBreaks(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      out += "\r\n";
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else if (S[i] == '\n') {
      out += "\r\n";
    } else {
      out += S[i];
    }
  }
  return out;
}

// The way back for the editor, which separates lines with a bare LF: "a\r\nb" becomes "a\nb". A
// lone CR also becomes LF, and a lone LF is copied as it is.
QString ToEditorText(const std::string& S) {
  std::string t;
  t.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      t += '\n';
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else {
      t += S[i];
    }
  }
  return QString::fromStdString(t);
}

}  // namespace

struct TMemo::Impl {
  QPlainTextEdit* Edit;
  vclpriv::InnerInput* Input;
  // Set while Show loads the editor, so that the resulting textChanged signal isn't taken for
  // typing. FSyncing in the memo does the same job for the line list.
  bool Syncing = false;
  Impl(TMemo* M) : Edit(new QPlainTextEdit(M->Widget())) {
    Edit->setFrameShape(QFrame::NoFrame);
    Edit->setFocusPolicy(Qt::StrongFocus);
    Edit->setTabChangesFocus(true);
    M->Widget()->setFocusProxy(Edit);
    Input = new vclpriv::InnerInput(M, Edit, Edit->viewport());
    Input->Insert = [this](QChar Ch) {
      // insertPlainText works on a read-only editor too, so the read-only state has to be tested
      // here.
      if (!Edit->isReadOnly()) Edit->insertPlainText(QString(Ch));
    };
    // The path from typing to the program: the editor's text gets platform breaks, is stored in
    // FText, then copied to FLines, and last Change is raised. FText is set first, so a handler of
    // OnChange finds text and lines in agreement.
    QObject::connect(Edit, &QPlainTextEdit::textChanged, [this, M] {
      if (Syncing) return;
      winpriv::Guarded([&] {
        std::string s = ToPlatformBreaks(Edit->toPlainText().toStdString());
        if (s == M->FText) return;
        M->FText = s;
        M->FSyncing = true;
        M->FLines->SetText(s);
        M->FSyncing = false;
        M->Change();
      });
    });
    Edit->show();
  }
  ~Impl() {
    // The signals are cut first, since the lambda above captures both this object and the memo.
    // The editor itself is not deleted here; it is a child of the memo's widget, which destroys
    // it.
    QObject::disconnect(Edit, nullptr, nullptr, nullptr);
    delete Input;
  }
  void Show(const std::string& Text) {
    QString t = ToEditorText(Text);
    // setPlainText resets the cursor and the undo history, so equal text is left alone.
    if (Edit->toPlainText() == t) return;
    Syncing = true;
    Edit->setPlainText(t);
    Syncing = false;
  }
};

TMemo::TMemo(TComponent* AOwner) : TCustomControl(AOwner), FLines(new TStringList) {
  FWidth = 185;
  FHeight = 89;
  FColor = clWindow;
  // The setters and the Changed methods called below reach through FImpl to the editor, so it has
  // to exist before them.
  FImpl = new Impl(this);
  FLines->OnChange = [this](TObject*) { LinesChanged(); };
  SetTabStop(true);
  SetScrollBars(ssNone);
  SetWordWrap(true);
  FontChanged();
  BoundsChanged();
}

TMemo::~TMemo() {
  delete FImpl;
  // Unhooked before the list goes, because LinesChanged uses FImpl, which is already deleted at
  // this point.
  FLines->OnChange = nullptr;
  delete FLines;
}

void TMemo::Change() {
  if (OnChange) OnChange(this);
}

// The path from the list to the editor: a program's edit of FLines is joined into FText, shown,
// and reported through Change. It returns at once while FSyncing is set, when the list is merely
// being filled from the text.
void TMemo::LinesChanged() {
  if (FSyncing) return;
  std::string s = JoinLines(FLines);
  if (s == FText) return;
  FText = s;
  FImpl->Show(FText);
  Change();
}

void TMemo::TextChanged() {
  TCustomControl::TextChanged();
  // Without the flag, the list's change event would run LinesChanged in the middle of this update
  // and could raise Change a second time.
  FSyncing = true;
  FLines->SetText(FText);
  FSyncing = false;
  FImpl->Show(FText);
  Change();
}

void TMemo::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FImpl->Edit->setReadOnly(Value);
}

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  // Wrapping gives way to a horizontal scroll bar, but FWordWrap keeps the value asked for. Going
  // from ssBoth back to ssVertical therefore restores the wrapping.
  bool wrap = Value && FScrollBars != ssHorizontal && FScrollBars != ssBoth;
  FImpl->Edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  bool v = Value == ssVertical || Value == ssBoth, h = Value == ssHorizontal || Value == ssBoth;
  FImpl->Edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  FImpl->Edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Run again because the wrap mode depends on FScrollBars as well.
  SetWordWrap(FWordWrap);
}

void TMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    // Enter is the memo's own unless it is read-only; Tab and Escape go to the dialog.
    bool all = !FReadOnly && Message.WParam != VK_ESCAPE;
    // Without DLGC_WANTALLKEYS the memo still claims characters and arrows, while Enter in a
    // read-only memo and Escape are left to the dialog.
    Message.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (all ? DLGC_WANTALLKEYS : 0);
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TMemo::DefaultHandler(TMessage& Message) {
  // The inner input gets the message first; the base handler sees it when Pass returns false.
  if (FImpl->Input->Pass(Message)) return;
  TCustomControl::DefaultHandler(Message);
}

void TMemo::FontChanged() {
  TCustomControl::FontChanged();
  // Disabled memos take the button face colour. The same choice is made in ColorChanged,
  // EnabledChanged and Paint, and they have to agree or the frame's interior and the editor differ
  // in colour.
  vclpriv::StyleInner(FImpl->Edit, *FFont, FEnabled ? FColor : clBtnFace);
}

void TMemo::ColorChanged() {
  TCustomControl::ColorChanged();
  vclpriv::StyleInner(FImpl->Edit, *FFont, FEnabled ? FColor : clBtnFace);
}

void TMemo::EnabledChanged() {
  TCustomControl::EnabledChanged();
  FImpl->Edit->setEnabled(FEnabled);
  vclpriv::StyleInner(FImpl->Edit, *FFont, FEnabled ? FColor : clBtnFace);
}

// Leaves two pixels on each side for the sunken edge: 185 by 89 gives an editor of 181 by 85.
// Sizes under 4 are held at zero.
void TMemo::BoundsChanged() { FImpl->Edit->setGeometry(2, 2, std::max(0, FWidth - 4), std::max(0, FHeight - 4)); }

void TMemo::Paint() {
  TCanvas* c = Canvas();
  RECT r = ClientRect();
  // BF_ADJUST shrinks r to the inside of the edge, so the fill below doesn't paint over it.
  DrawEdge(c->Handle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  c->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
  c->FillRect(r);
}
