// The printer timer and the choice of how to print on a chosen printer.
//
// Stand-ins until the printer timer is built: the weak definitions below give
// way to the real ones, which take their place in this file. They are declared
// in QelLibrary.h, so the callers and the real definitions share one signature.
#include "QelLibrary.h"

[[gnu::weak]] int PrinterTimerSecondsLeft() { return 0; }

[[gnu::weak]] bool PreparePrintTo(const std::string&, const std::string&, bool& Switched, bool& UsePrint) {
  Switched = false;
  UsePrint = false;
  return true;
}

[[gnu::weak]] void RestartPrinterTimer() {}
