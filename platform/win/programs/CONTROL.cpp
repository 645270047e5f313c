// CONTROL.EXE of the stand-in: the desktop's settings. "CONTROL PRINTERS"
// opens the printer settings where they are installed, the date and time
// applet ("TimeDate.cpl") the date and time settings, the display applet
// ("Desk.Cpl") the display settings; any other applet (a .CPL file or name)
// opens the settings as a whole.
#include <string>
#include <vector>

#include "Prefix.h"
#include "../private/ShellExec.h"

using namespace shellexec;

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  std::string applet = argc > 1 ? argv[1] : "";
  std::vector<std::string> args = SettingsArgv(applet);
  if (!args.empty())
    return Report("CONTROL.EXE", "cannot start " + args[0] + " (error " + std::to_string(ReplaceProcess(args)) + ")");
  return Report("CONTROL.EXE", MissingSettings(applet));
}
