// The labelled controls the settings pages and dialogs lay out in code, made the
// same way on every form.
#pragma once

#include "AutoForms.h"
#include "StdCtrls.h"

TCheckBox* NewCheck(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                    int X, int Y, int W);
TLabel* NewLabel(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y);
TEdit* NewEdit(TComponent* Form, TWinControl* Parent, const char* Name, const char* Hint, int X, int Y, int W);
TButton* NewPushButton(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y,
                       int W, int H);
