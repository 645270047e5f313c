#include "Forms.h"
#include "QelLibrary.h"

// The program's own hint window class comes with the hint work; switching the
// hints off and on again makes the application build its hint window anew.
void InstallHintWindowEx() {
  if (!Application) return;
  Application->SetShowHint(!Application->ShowHint());
  Application->SetShowHint(!Application->ShowHint());
}
