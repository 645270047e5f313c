// WINHELP.EXE of the stand-in: the help engine's viewer for a help file (a
// Linux path when it begins with "/", else a Windows path), at its contents.
#include <string>

#include "Prefix.h"
#include "WinHelp.h"

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  // Everything after the program's name is one file name, blanks and all.
  std::string file;
  for (int i = 1; i < argc; ++i) file += (i > 1 ? " " : "") + std::string(argv[i]);
  if (!file.empty() && file[0] == '/') file = LinuxToWin(file);
  return RunHelpViewer(file);
}
