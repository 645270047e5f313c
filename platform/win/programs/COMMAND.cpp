// COMMAND.EXE of the stand-in, the MS-DOS prompt: the user's terminal, in the
// working directory or in the folder given. DOSPRMPT.PIF is a link to it.
#include <unistd.h>

#include <string>
#include <vector>

#include "Prefix.h"
#include "../private/ShellExec.h"

using namespace shellexec;

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  if (argc > 1) {
    std::string dir = ArgToLinux(argv[1]);
    if (dir.empty() || chdir(dir.c_str()) != 0)
      return Report("COMMAND.EXE", "no such folder: " + std::string(argv[1]));
  }
  std::vector<std::string> args = TerminalArgv();
  if (args.empty()) return Report("COMMAND.EXE", "no terminal is installed");
  return Report("COMMAND.EXE", "cannot start " + args[0] + " (error " + std::to_string(ReplaceProcess(args)) + ")");
}
