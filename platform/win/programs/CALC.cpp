// CALC.EXE of the stand-in: the user's calculator (a desktop entry of the
// Calculator category, else a known calculator on $PATH).
#include <string>
#include <vector>

#include "Prefix.h"
#include "../private/ShellExec.h"

using namespace shellexec;

int main() {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  std::vector<std::string> args;
  for (const DesktopApp& app : AppsInCategory("Calculator")) {
    args = AppArgv(app, "");
    if (!args.empty()) break;
  }
  for (const char* name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "speedcrunch",
                           "xcalc"}) {
    if (!args.empty()) break;
    std::string p = FindOnPath(name);
    if (!p.empty()) args = {p};
  }
  if (args.empty()) return Report("CALC.EXE", "no calculator is installed");
  return Report("CALC.EXE", "cannot start " + args[0] + " (error " + std::to_string(ReplaceProcess(args)) + ")");
}
