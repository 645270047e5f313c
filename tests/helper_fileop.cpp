// The shell's file operation in a process of its own, to be stopped part way:
//   helper_fileop move|copy|trash FROM [TO]   Linux paths; no questions, no boxes;
//                                             prints "start" first, exits with the result
#include <cstdio>
#include <cstring>
#include <string>

#include "Prefix.h"
#include "ShellAPI.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string verb = argv[1];
  std::string from = LinuxToWin(argv[2]) + '\0';
  std::string to = argc > 3 ? LinuxToWin(argv[3]) : std::string();
  SHFILEOPSTRUCT op = {};
  op.wFunc = verb == "move" ? FO_MOVE : verb == "copy" ? FO_COPY : FO_DELETE;
  op.pFrom = from.c_str();
  op.pTo = to.empty() ? nullptr : to.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | (verb == "trash" ? FOF_ALLOWUNDO : 0);
  std::printf("start\n");
  std::fflush(stdout);
  return SHFileOperation(&op);
}
