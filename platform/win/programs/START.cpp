// START.EXE of the stand-in: opens each file given (a shortcut, a program, a
// document, a folder) with its default verb, as the shell would. With /StartUp
// it opens every entry of the StartUp folder, as Windows does at the log-on: the
// desktop's autostart entry of the prefix runs it so, and the application
// menu's entries run it with the shortcut they stand for.
#include <strings.h>

#include <string>
#include <vector>

#include "Prefix.h"
#include "ShellAPI.h"
#include "WinBase.h"
#include "WinFind.h"
#include "../private/ShellExec.h"

using namespace shellexec;

namespace {

bool Open(const std::string& WinPath) {
  auto r = static_cast<long>(ShellExecute(0, nullptr, WinPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (r > 32) return true;
  Report("START.EXE", "cannot open " + WinPath + " (error " + std::to_string(r) + ")");
  return false;
}

std::string AsWin(const std::string& Arg) { return Arg.empty() || Arg[0] != '/' ? Arg : LinuxToWin(Arg); }

}  // namespace

int main(int argc, char** argv) {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  CoInitialize(nullptr);
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (strcasecmp(arg.c_str(), "/StartUp") != 0) {
      files.push_back(AsWin(arg));
      continue;
    }
    const std::string folder = "C:\\WINDOWS\\Start Menu\\Programs\\StartUp";
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile((folder + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::string name = data.cFileName;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || strcasecmp(name.c_str(), "desktop.ini") == 0) continue;
      files.push_back(folder + "\\" + name);
    } while (FindNextFile(h, &data));
    FindClose(h);
  }
  if (argc < 2) return Report("START.EXE", "give a file to open, or /StartUp");
  bool ok = true;
  for (const std::string& f : files) ok = Open(f) && ok;
  CoUninitialize();
  return ok ? 0 : 1;
}
