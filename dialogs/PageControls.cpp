/*
 * Builds the standard controls for forms laid out in code and supplies the hint and OK behaviour
 * those forms share. Each builder makes a control that Form owns, so it goes when the form goes,
 * and places it at coordinates relative to its parent. A form that shows hints at its foot pairs
 * the panel from NewStatusLine with ShowHintInStatusLine, which a TApplicationHintHandler can call
 * whenever the application's hint changes.
 */
#include "PageControls.h"

#include "WinUser.h"

TCheckBox* NewCheck(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                    int X, int Y, int W) {
  auto* c = new TCheckBox(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetCaption(Caption);
  c->Hint = Hint;
  c->SetBounds(X, Y, W, 17);
  c->SetTabStop(true);
  return c;
}

TLabel* NewLabel(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  l->SetLeft(X);
  l->SetTop(Y);
  return l;
}

TEdit* NewEdit(TComponent* Form, TWinControl* Parent, const char* Name, const char* Hint, int X, int Y, int W) {
  auto* e = new TEdit(Form);
  e->SetName(Name);
  e->SetParent(Parent);
  e->Hint = Hint;
  e->SetBounds(X, Y, W, 21);
  e->SetTabStop(true);
  return e;
}

TButton* NewPushButton(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y,
                       int W, int H) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->SetBounds(X, Y, W, H);
  b->SetTabStop(true);
  return b;
}

TPanel* NewStatusLine(TForm* Form, int Top, int Width, int Height, int FontHeight) {
  auto* p = new TPanel(Form);
  p->SetName("pnStatus");
  p->SetParent(Form);
  p->SetBounds(0, Top, Width, Height);
  p->SetBevelOuter(bvLowered);
  p->SetAlignment(taLeftJustify);
  p->SetColor(clGray);
  p->Font()->SetName("Arial");
  p->Font()->SetHeight(FontHeight);
  p->Font()->SetColor(clWhite);
  p->SetCaption("");
  return p;
}

void ShowHintInStatusLine(TForm* Form, TPanel* Status) {
  POINT p;
  // The right and bottom edges are exclusive: with Left 100 and Width 50, x from 100 to 149 counts
  // as inside. A failed GetCursorPos counts as outside and clears the line.
  bool inside = GetCursorPos(&p) && p.x >= Form->Left() && p.x < Form->Left() + Form->Width() &&
                p.y >= Form->Top() && p.y < Form->Top() + Form->Height();
  Status->SetCaption(inside && Application ? Application->Hint() : std::string());
}

// Copies the old handler before replacing it. Nested objects must be destroyed in reverse order,
// since each puts back what it found.
TApplicationHintHandler::TApplicationHintHandler(TNotifyEvent Handler)
    : OldHint(Application ? Application->OnHint : nullptr) {
  if (Application) Application->OnHint = std::move(Handler);
}

TApplicationHintHandler::~TApplicationHintHandler() {
  if (Application) Application->OnHint = OldHint;
}

void ClickDialogDone(TAutoForm* Page) {
  // With no owner, or no TButton named btDone on it, the page falls through to its own mrOk.
  if (Page->Owner())
    if (auto* done = dynamic_cast<TButton*>(Page->Owner()->FindComponent("btDone"))) {
      done->Click();
      return;
    }
  Page->SetPageModalResult(mrOk);
}

TGroupBox* NewGroupBox(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y,
                       int W, int H) {
  auto* g = new TGroupBox(Form);
  g->SetName(Name);
  g->SetParent(Parent);
  g->SetCaption(Caption);
  g->SetBounds(X, Y, W, H);
  return g;
}
