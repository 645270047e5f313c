// The system's properties window, which the shell opens for My Computer's
// "Properties": the version, the user, the computer and its memory. Never
// included by the system.
#pragma once
#include <string>
#include <vector>

#include "../WinTypes.h"

namespace sysprops {

// The facts the window shows, as caption and text, page by page.
struct Fact {
  std::string Page, Caption, Text;
};
std::vector<Fact> SystemFacts();

// Shows the window (brought forward when it is open already) and returns at
// once: 0, or SE_ERR_NOASSOC when this process has no widgets to show it with.
int ShowSystemProperties(HWND Owner);

}  // namespace sysprops
