// The install form.
#pragma once
#include "Forms.h"

class TFM_Install : public TForm {
public:
  explicit TFM_Install(TComponent* AOwner);
};

extern TFM_Install* FM_Install;
