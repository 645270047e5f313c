// The program's pieces that the in-process desktop tests start with: the
// application under Name, a hidden main form, and the options, under a base
// key of the test's own that starts empty.
#pragma once

#include <string>

#include "Forms.h"
#include "Initialise.h"
#include "Options.h"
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

}  // namespace testsupport
