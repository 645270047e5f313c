// NOTEPAD.EXE of the stand-in: the user's text editor for a file (or none):
// the default application for plain text, else $VISUAL or $EDITOR in a terminal.
#include <string>
#include <vector>

#include "Prefix.h"
#include "../private/ShellExec.h"

using namespace shellexec;

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  // Everything after the program's name is one file name, blanks and all.
  std::string file;
  for (int i = 1; i < argc; ++i) file += (i > 1 ? " " : "") + std::string(argv[i]);
  if (!file.empty()) {
    std::string linux = ArgToLinux(file);
    if (!linux.empty()) file = linux;
  }
  DesktopApp app;
  if (DefaultAppFor("text/plain", app)) {
    std::vector<std::string> args = AppArgv(app, file);
    if (!args.empty()) return Report("NOTEPAD.EXE", "cannot start " + args[0] + " (error " +
                                                      std::to_string(ReplaceProcess(args)) + ")");
  }
  std::string named;
  std::vector<std::string> args = EditorFromEnvironment(named);
  if (args.empty()) return Report("NOTEPAD.EXE", "no text editor is installed");
  if (!file.empty()) args.push_back(file);
  std::vector<std::string> shown = InTerminal(args);
  if (shown.empty()) return Report("NOTEPAD.EXE", "no terminal is installed for " + named);
  return Report("NOTEPAD.EXE", "cannot start " + shown[0] + " (error " + std::to_string(ReplaceProcess(shown)) + ")");
}
