// A launch window worked from the keyboard, and the dialogs of its buttons
// and its clock.
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "UniversalDialog.h"

int OpenButtonDialog(TLaunchWindow* Window, TLaunchButton* Button) {
  if (!Button) return 0;
  CurrentButton = Button;
  Button->SetSelected(true);
  const TCaptionPos pos = Button->CaptionPos();
  const std::string command = Button->Command(), caption = Button->Caption();
  const bool explorer = Button->OpenWithExplorer;
  int result = ShowUniversalDialog(dpLaunchButton, Window);
  // The dialog may have ended with the button's window.
  if (CurrentButton != Button) return result;
  if (result == mrOk && Window->AutoArrange &&
      (pos != Button->CaptionPos() || command != Button->Command() || caption != Button->Caption() ||
       explorer != Button->OpenWithExplorer))
    Window->ArrangeControls(true);
  Button->SetSelected(false);
  CurrentButton = nullptr;
  return result;
}

void ControlRightDblClick(TObject* Sender) {
  CurrentButton = nullptr;
  auto* c = dynamic_cast<TControl*>(Sender);
  auto* w = c ? dynamic_cast<TLaunchWindow*>(c->Owner()) : nullptr;
  if (!w) return;
  if (auto* b = dynamic_cast<TLaunchButton*>(Sender)) OpenButtonDialog(w, b);
}
