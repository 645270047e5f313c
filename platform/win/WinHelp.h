// The help engine of the stand-in. The program names a help file and asks for
// topics; the engine shows a small viewer window at the topic (an HTML file of
// ours with anchors named by context number and by keyword), or says which file
// and topic were asked for when it cannot show them. Every request goes to the
// trace (kind "Help").
#pragma once
#include <cstdint>
#include <string>

#include "WinTypes.h"

constexpr UINT WM_HELP = 0x0053;

constexpr UINT HELP_CONTEXT = 0x0001, HELP_QUIT = 0x0002, HELP_CONTENTS = 0x0003, HELP_HELPONHELP = 0x0004,
               HELP_SETCONTENTS = 0x0005, HELP_CONTEXTPOPUP = 0x0008, HELP_FORCEFILE = 0x0009,
               HELP_FINDER = 0x000B, HELP_KEY = 0x0101, HELP_COMMAND = 0x0102, HELP_PARTIALKEY = 0x0105;

constexpr int HELPINFO_WINDOW = 0x0001, HELPINFO_MENUITEM = 0x0002;

// WM_HELP's lParam.
struct HELPINFO {
  UINT cbSize = sizeof(HELPINFO);
  int iContextType = HELPINFO_WINDOW;
  int iCtrlId = 0;
  HANDLE hItemHandle = 0;  // the window, or the menu
  std::uintptr_t dwContextId = 0;
  POINT MousePos;
};

// Data: the context number (HELP_CONTEXT, HELP_CONTEXTPOPUP, HELP_SETCONTENTS),
// a keyword (HELP_KEY, HELP_PARTIALKEY: a const char*), a macro (HELP_COMMAND: a
// const char*; JumpID("file","topic") and JI(`file',`topic') jump to a topic).
BOOL WinHelp(HWND Wnd, const char* HelpFile, UINT Command, std::uintptr_t Data);

// WINHELP.EXE, the viewer as a program of its own: the contents of File (a
// Windows path) until the viewer is closed. The exit code; 1 without a display.
int RunHelpViewer(const std::string& File);

// Tests: what was asked for last. Topic is the context number in decimal, the
// keyword or the jump's topic, "" for the contents and for a quit.
struct THelpRequest {
  std::string File;
  UINT Command = 0;
  std::string Topic;
};
THelpRequest LastHelpRequestForTest();
int HelpRequestCountForTest();
// The viewer's text (what it says of the file and the topic), "" when it is shut.
std::string HelpViewerTextForTest();
