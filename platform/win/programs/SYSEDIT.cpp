// SYSEDIT.EXE of the stand-in: the Windows folder's INI files (WIN.INI and
// SYSTEM.INI) in the user's text editor, found as NOTEPAD.EXE finds it: the
// default application for plain text, else $VISUAL or $EDITOR in a terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "Prefix.h"
#include "WinBase.h"
#include "../private/ShellExec.h"

using namespace shellexec;

namespace {

// The files, as Linux paths. Windows always has a WIN.INI: an empty one is made
// when the prefix has none.
std::vector<std::string> IniFiles() {
  char dir[MAX_PATH] = {};
  GetWindowsDirectory(dir, sizeof dir);
  std::vector<std::string> files;
  for (const char* name : {"WIN.INI", "SYSTEM.INI"}) {
    std::string win = std::string(dir) + "\\" + name;
    if (GetFileAttributes(win.c_str()) == INVALID_FILE_ATTRIBUTES && std::string(name) == "WIN.INI") {
      std::string path = WinToLinux(win);
      if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
    }
    if (GetFileAttributes(win.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    std::string linux = WinToLinux(win);
    if (!linux.empty()) files.push_back(linux);
  }
  return files;
}

bool Holds(const std::vector<std::string>& Argv, const std::string& File) {
  for (const std::string& a : Argv)
    if (a == File) return true;
  return false;
}

// Argv with every file; an editor that takes one file at a time is started once per file.
int Start(const std::vector<std::string>& Argv, const std::vector<std::string>& Files, const DesktopApp* App) {
  std::vector<std::vector<std::string>> runs;
  if (!App || Files.size() < 2 || Holds(Argv, Files.back())) {
    runs.push_back(Argv);
  } else {
    for (const std::string& f : Files) runs.push_back(AppArgv(*App, f));
  }
  for (const std::vector<std::string>& run : runs) {
    if (run.empty()) return Report("SYSEDIT.EXE", "cannot start the text editor");
    int rc = StartProcess(run, StartInfo{});
    if (rc != 0) return Report("SYSEDIT.EXE", "cannot start " + run[0] + " (error " + std::to_string(rc) + ")");
  }
  return 0;
}

}  // namespace

int main() {
  PrefixDir();  // lays the prefix out when this is the first of our programs to run
  std::vector<std::string> files = IniFiles();
  if (files.empty()) return Report("SYSEDIT.EXE", "the Windows folder holds no INI file");
  DesktopApp app;
  if (DefaultAppFor("text/plain", app)) {
    std::vector<std::string> args = AppArgv(app, files);
    if (!args.empty()) return Start(args, files, &app);
  }
  std::string named;
  std::vector<std::string> args = EditorFromEnvironment(named);
  if (args.empty()) return Report("SYSEDIT.EXE", "no text editor is installed");
  args.insert(args.end(), files.begin(), files.end());
  std::vector<std::string> shown = InTerminal(args);
  if (shown.empty()) return Report("SYSEDIT.EXE", "no terminal is installed for " + named);
  return Start(shown, files, nullptr);
}
