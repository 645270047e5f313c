// The labelled controls the settings pages and dialogs lay out in code, made the
// same way on every form.
#pragma once

#include "AutoForms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

TCheckBox* NewCheck(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                    int X, int Y, int W);
TLabel* NewLabel(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y);
TEdit* NewEdit(TComponent* Form, TWinControl* Parent, const char* Name, const char* Hint, int X, int Y, int W);
TGroupBox* NewGroupBox(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y,
                       int W, int H);
TButton* NewPushButton(TComponent* Form, TWinControl* Parent, const char* Name, const char* Caption, int X, int Y,
                       int W, int H);

// What a page's OK does: the Done of the settings dialog it sits in, else the
// page's own result.
void ClickDialogDone(TAutoForm* Page);

// The grey line at the foot of a dialog that shows the hint under the mouse.
TPanel* NewStatusLine(TForm* Form, int Top, int Width, int Height, int FontHeight);
// The application's hint in Status while the mouse is over Form, else nothing.
void ShowHintInStatusLine(TForm* Form, TPanel* Status);

// While it lives, the application's hints go to one handler; the one before comes back after.
class TApplicationHintHandler {
 public:
  explicit TApplicationHintHandler(TNotifyEvent Handler);
  ~TApplicationHintHandler();
  TApplicationHintHandler(const TApplicationHintHandler&) = delete;
  TApplicationHintHandler& operator=(const TApplicationHintHandler&) = delete;

 private:
  TNotifyEvent OldHint;
};
