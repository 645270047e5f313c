// The labelled controls the settings pages lay out in code, made the same way
// on every page.
#pragma once

#include "AutoForms.h"
#include "StdCtrls.h"

TCheckBox* NewCheck(TAutoForm* Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                    int X, int Y, int W);
TLabel* NewLabel(TAutoForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y);
TEdit* NewEdit(TAutoForm* Form, TWinControl* Parent, const char* Name, const char* Hint, int X, int Y, int W);
