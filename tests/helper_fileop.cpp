// The shell's file operation in a process of its own, to be stopped part way:
//   helper_fileop move|copy|trash FROM [TO]   Linux paths; no questions, no boxes;
//                                             prints "start" first, exits with the result
//   helper_fileop movefile FROM TO             the platform's MoveFile of one file
#include <cstdio>
#include <cstring>
#include <string>

#include "Prefix.h"
#include "ShellAPI.h"
#include "WinBase.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string verb = argv[1];
  if (verb == "movefile") {
    if (argc < 4) return 2;
    std::printf("start\n");
    std::fflush(stdout);
    return MoveFile(LinuxToWin(argv[2]).c_str(), LinuxToWin(argv[3]).c_str()) ? 0 : 1;
  }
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
