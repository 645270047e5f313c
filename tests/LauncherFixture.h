// The program's pieces that the in-process tests start with: the application
// under Name, a hidden main form, and the options, under a base key of the
// test's own that starts empty; and their end.
#pragma once

#include <string>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"

namespace testsupport {

inline void StartLauncherInProcess(const char* Name, const std::string& BaseKey) {
  static int argc = 1;
  static std::string name;
  static char* argv[2] = {nullptr, nullptr};
  name = Name;
  argv[0] = name.data();
  InitApplication(argc, argv);
  TForm* main = nullptr;
  Application->CreateForm(main);
  ResetRegistryLocationForTest();
  RegistryBaseKey = BaseKey;
  TRegistry raw;
  raw.DeleteKey(BaseKey);
  CreateOptions();
}

// The application, the library, the options and the window list go; the
// registry location is the program's own again.
inline void EndLauncherInProcess() {
  DoneApplication();
  DoneLibrary();
  delete Options;
  Options = nullptr;
  delete LaunchWindows;
  LaunchWindows = nullptr;
  ResetRegistryLocationForTest();
}

}  // namespace testsupport
