#include "UniversalDialog.h"

#include "LaunchWindow.h"

// The dialog comes in the next step; until then none is shown.
int ShowUniversalDialog(TDialogPage, TLaunchWindow*) { return 0; }
TUniversalDialog* ActiveUniversalDialog() { return nullptr; }
bool UniversalDialogAlreadyOpen() { return false; }
void SetCheckedQuietly(TCheckBox* CheckBox, bool Value) {
  TNotifyEvent click = CheckBox->OnClick;
  CheckBox->OnClick = nullptr;
  CheckBox->SetChecked(Value);
  CheckBox->OnClick = click;
}
