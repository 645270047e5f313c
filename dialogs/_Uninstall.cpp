#include "_Uninstall.h"

TFM_Uninstall* FM_Uninstall = nullptr;

// The uninstall steps themselves come with the setup work; the form stands as
// the main form of the "/Uninstall" start.
TFM_Uninstall::TFM_Uninstall(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Uninstall");
  SetBorderStyle(bsDialog);
  SetClientWidth(400);
  SetClientHeight(200);
  SetPosition(poScreenCenter);
  Show();
}
