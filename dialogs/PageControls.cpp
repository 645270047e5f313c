#include "PageControls.h"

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
