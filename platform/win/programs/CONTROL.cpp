// CONTROL.EXE of the stand-in: the desktop's settings. "CONTROL PRINTERS"
// opens the printer settings where they are installed; an applet (a .CPL
// file or name) opens the settings as a whole.
#include <strings.h>

#include <string>
#include <vector>

#include "Prefix.h"
#include "../private/ShellExec.h"

using namespace shellexec;

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  bool printers = argc > 1 && strcasecmp(argv[1], "PRINTERS") == 0;
  std::vector<std::string> names;
  if (printers) names.push_back("system-config-printer");
  for (const char* name : {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-settings-manager",
                           "mate-control-center", "cinnamon-settings", "lxqt-config", "budgie-control-center"})
    names.push_back(name);
  for (const std::string& name : names) {
    std::string p = FindOnPath(name);
    if (p.empty()) continue;
    std::vector<std::string> args = {p};
    return Report("CONTROL.EXE", "cannot start " + p + " (error " + std::to_string(ReplaceProcess(args)) + ")");
  }
  return Report("CONTROL.EXE", printers ? "no printer settings are installed" : "no settings program is installed");
}
