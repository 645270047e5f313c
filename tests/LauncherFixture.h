// The program's pieces that the in-process tests start with: the application
// under Name, a hidden main form, and the options, under a base key of the
// test's own that starts empty; and their end.
#pragma once

#include <string>

#include "AlarmClock.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "_Popups.h"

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

// The main form, with its splash held: the splash's timer would end it at a
// tick that comes sooner or later as the machine is busy, and its end asks the
// first-start questions and may show the hint for today, a box that waits for
// an answer no test gives.
inline void CreateMainFormSplashHeld() {
  Application->CreateForm(fmPopups);
  if (fmPopups && fmPopups->DisplayTimer) fmPopups->DisplayTimer->SetEnabled(false);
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

// The primary window bare (no clock, no task menu bar, no arranging) at
// 100,100 600x120, shown, with one button at 4,4 for Command, not yet shown.
inline TLaunchButton* BareWindowWithButton(const std::string& Command, const std::string& Caption) {
  OpenLaunchWindows();
  TLaunchWindow* w = PrimaryWindow;
  if (!w) return nullptr;
  delete w->Clock;
  w->SetShowTaskMenu(false);
  w->AutoArrange = false;
  w->SetBounds(100, 100, 600, 120);
  if (!WaitFor([&] { return w->Visible(); }, 3000)) return nullptr;
  w->NewButtonPos = Point(4, 4);
  TLaunchButton* b = NewButton(w);
  b->SetCommand(Command);
  b->SetCaption(Caption);
  return b;
}

}  // namespace testsupport
