// QUIKVIEW.EXE of the stand-in: Quick View of one file (a Linux path when it
// begins with "/", else a Windows path).
#include <string>

#include "Prefix.h"
#include "ShellDialogs.h"

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  // Everything after the program's name is one file name, blanks and all.
  std::string file;
  for (int i = 1; i < argc; ++i) file += (i > 1 ? " " : "") + std::string(argv[i]);
  return RunQuickView(file);
}
