// The uninstall form.
#pragma once
#include "Forms.h"

class TFM_Uninstall : public TForm {
public:
  explicit TFM_Uninstall(TComponent* AOwner);
};

extern TFM_Uninstall* FM_Uninstall;
