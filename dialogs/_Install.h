// The install form.
#pragma once
#include "Forms.h"

class TFM_Install : public TForm {
public:
  explicit TFM_Install(TComponent* AOwner);
};

extern TFM_Install* FM_Install;

// At start-up: offers to install a copy that runs from a removable disk.
void OfferInstallation();
