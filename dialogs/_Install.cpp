#include "_Install.h"

TFM_Install* FM_Install = nullptr;

// The install steps themselves come with the setup work; the form stands as the
// main form of the "/Install" start.
TFM_Install::TFM_Install(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Install");
  SetBorderStyle(bsDialog);
  SetClientWidth(400);
  SetClientHeight(200);
  SetPosition(poScreenCenter);
  Show();
}

// The install dialog comes with the setup work; until then nothing is offered.
void OfferInstallation() {}
