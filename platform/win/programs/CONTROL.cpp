// CONTROL.EXE of the stand-in: the desktop's settings. "CONTROL PRINTERS"
// opens the printer settings where they are installed, the date and time
// applet ("TimeDate.cpl") the date and time settings; any other applet (a
// .CPL file or name) opens the settings as a whole.
#include <strings.h>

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
  if (strcasecmp(applet.c_str(), "PRINTERS") == 0) return Report("CONTROL.EXE", "no printer settings are installed");
  size_t slash = applet.find_last_of("\\/");
  std::string base = slash == std::string::npos ? applet : applet.substr(slash + 1);
  if (strcasecmp(base.c_str(), "TimeDate.cpl") == 0)
    return Report("CONTROL.EXE", "no date and time settings are installed");
  return Report("CONTROL.EXE", "no settings program is installed");
}
