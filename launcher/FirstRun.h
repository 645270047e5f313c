// The questions of the first start: standard buttons and the desktop's program
// shortcuts for a primary launch window that has no buttons yet.
#pragma once
#include <string>

class TLaunchWindow;

void FirstRunQuestions(TLaunchWindow* Window);

// The shell's folders (Computer, Recycle Bin, Internet) opened by the file
// manager, then the Windows programs that can be found.
void CreateStandardProgramButtons(TLaunchWindow* Window);
// A new row of the special folders and the Windows directory.
void CreateStandardFolderButtons(TLaunchWindow* Window);
// Buttons for the program shortcuts of the desktop directory: "*.PIF" files
// with PIFs, else "*.LNK" files.
void ImportDesktopShortcuts(TLaunchWindow* Window, bool PIFs);

// A caption of 10 characters or more breaks ("|") at the blank nearest its middle.
std::string SplitCaption(const std::string& S);
