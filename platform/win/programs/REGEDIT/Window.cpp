// REGEDIT.EXE's window as the module the program loads when it has no arguments.
#include "private/RegEditWindow.h"

extern "C" __attribute__((visibility("default"))) int RegeditWindowMain(int, char**) { return regedit::Run(); }
