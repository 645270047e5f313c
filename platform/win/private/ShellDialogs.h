// Shared inside platform/win: the shell's own windows as shell execution
// reaches them. Never included by the system.
#pragma once
#include <string>

#include "../ShellDialogs.h"
#include "ShellExec.h"
#include "ShellIDList.h"

namespace shelldialogs {

// The sheet of an object; false when the stand-in has none for it (My
// Computer's belongs to the system's own window).
bool BuildSheet(const shellids::Items& Items, TPropertySheet& Sheet);
// Shows the sheet of an object, or hands it to the test's responder and
// writes what it changed. 0 when shown, else an SE_ERR_ code.
int ShowProperties(const shellids::Items& Items);
// Writes what the user changed on a sheet of the object: attributes, and a
// shortcut's target, working folder and hot key. False when a write failed.
bool ApplySheet(const shellids::Items& Items, const TPropertySheet& Old, const TPropertySheet& New);

// The "Open With" chooser for a file (a Linux path): false when cancelled or
// there is nothing to choose; App is the chosen program. Made the type's
// default program when the user asked for that.
bool ChooseProgram(const std::string& LinuxPath, shellexec::DesktopApp& App);

}  // namespace shelldialogs
