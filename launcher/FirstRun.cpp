/*
 * Fills a launch window with buttons after asking the user: first standard programs and folders,
 * then, on a second yes, programs that desktop shortcuts point to. The helpers share
 * Window->NewButtonPos, which every finished button moves to the right by its own width, so code
 * that begins a new row has to set it first. Imported buttons are also noted in FirstRunList, so
 * that both import passes can be sorted together by caption before the window is arranged again.
 */
#include "FirstRun.h"

#include <cstdlib>

#include "Classes.h"
#include "FileOperations.h"
#include "Forms.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShlObj.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinFind.h"

namespace {

// The list of imported buttons by caption while the first start runs.
TStringList* FirstRunList = nullptr;

// Call this once the caption and command are set. The button is sized before the position moves,
// because its final width is what is added: from x 0, a button 80 wide leaves x at 80.
void FinishNewButton(TLaunchWindow* Window, TLaunchButton* Button) {
  Button->AutoSizeButton();
  Button->SetVisible(true);
  Button->Repaint();
  Window->NewButtonPos.x += Button->Width();
}

// A missing path has to be ruled out first: INVALID_FILE_ATTRIBUTES has all bits set, so the
// directory bit alone would report it as a directory.
bool IsExistingDirectory(const std::string& Path) {
  DWORD attr = GetFileAttributes(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFile(const std::string& Path) {
  DWORD attr = GetFileAttributes(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Trailing backslashes go first, since the name after the last one would be empty: "C:\WINDOWS\"
// gives "WINDOWS".
std::string LastPathPart(const std::string& Path) {
  std::string p = Path;
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  return ExtractFileName(p);
}

// An empty Caption is replaced by the command's file name without its extension, so
// "C:\Tools\Edit.exe" reads "Edit". A directory shows its caption at the right, any other command
// shows it as a hint.
TLaunchButton* CommandButton(TLaunchWindow* Window, const std::string& Command, const std::string& Caption) {
  TLaunchButton* b = NewButton(Window);
  b->SetCommand(Command);
  std::string caption = Caption;
  if (caption.empty()) RemoveExt(ExtractFileName(Command), caption);
  b->SetCaption(caption);
  b->SetCaptionPos(IsExistingDirectory(Command) ? cpRight : cpHint);
  FinishNewButton(Window, b);
  return b;
}

// Returns null, and creates no button, when no executable is found for Command; callers must test
// the result. The button keeps Command as it was passed, not the path found, and the caption
// position set here replaces the one CommandButton chose.
TLaunchButton* ProgramButton(TLaunchWindow* Window, const std::string& Command, const std::string& Caption,
                             TColor Colour) {
  std::string exe;
  GetExecutable(Command, exe);
  if (exe.empty()) return nullptr;
  TLaunchButton* b = CommandButton(Window, Command, Caption);
  b->SetCaptionPos(cpBottom);
  b->SetTransparent(true);
  b->SetColor(Colour);
  return b;
}

// At 24 and 32 bits per pixel every colour is shown as it is.
TColor NearestColour(const std::string& Hex) { return static_cast<TColor>(HexToInt(Hex)); }

// Returns null when the shell does not know the folder or gives it no name. An empty Colour leaves
// the button's colour as it is. The ID list has to be freed here on every way out except the one
// that hands it to the button.
TLaunchButton* SpecialFolderButton(TLaunchWindow* Window, int CSIDL, const std::string& Colour) {
  PItemIDList pidl = nullptr;
  if (!GetSpecialFolderIDList(pidl, CSIDL)) return nullptr;
  std::string name;
  DisplayNameOf(pidl, name);
  if (name.empty()) {
    FreePIDL(pidl);
    return nullptr;
  }
  TLaunchButton* b = NewButton(Window);
  b->SetCaptionPos(cpRight);
  b->SetCaption(name);
  if (!Colour.empty()) b->SetColor(NearestColour(Colour));
  std::string path;
  PathFromIDList(pidl, path);
  if (!path.empty()) {
    b->SetCommand(path);
    FreePIDL(pidl);
  } else {
    // A virtual folder has no file system path and can only be reached by its ID list. The button
    // now refers to that list, so it is not freed here.
    b->SetIDList(pidl);
  }
  FinishNewButton(Window, b);
  return b;
}

void ExplorerFolderButton(TLaunchWindow* Window, int CSIDL) {
  TLaunchButton* b = SpecialFolderButton(Window, CSIDL, "");
  if (!b) return;
  b->OpenWithExplorer = true;
  b->SetCaptionPos(cpBottom);
  b->SetColor(0xFFFF00);
  b->SetTransparent(true);
  // The caption has moved from the right to the bottom since the button was first sized, so it is
  // sized again.
  b->AutoSizeButton();
  b->Repaint();
}

void WindowsDirButton(TLaunchWindow* Window) {
  std::string dir;
  WindowsDir(dir);
  TLaunchButton* b = NewButton(Window);
  b->SetCommand(dir);
  b->SetCaptionPos(cpRight);
  b->SetCaption(LastPathPart(dir));
  FinishNewButton(Window, b);
}

// Only file names are compared, without case or directory, so two different programs both called
// Setup.exe count as one. The launcher itself counts as present, and a button with parameters does
// not stand for its program.
bool IsAlreadyPresent(TLaunchWindow* Window, const std::string& Target) {
  const std::string name = ExtractFileName(Target);
  if (SameText(name, ExtractFileName(Application->ExeName()))) return true;
  for (int i = 0; i < Window->ControlCount(); ++i) {
    auto* b = dynamic_cast<TLaunchButton*>(Window->Controls(i));
    if (b && b->Parameters.empty() && SameText(name, ExtractFileName(b->Command()))) return true;
  }
  return false;
}

void ImportShortcut(TLaunchWindow* Window, const std::string& File, bool PIFs) {
  std::string target;
  GetLinkPath(File, target);
  if (target.empty() || !SameText(ExtractFileExt(target), ".EXE") || IsAlreadyPresent(Window, target) ||
      SameText(ExtractFileName(target), "Control.exe"))
    return;
  const bool remote = IsRemotePath(target);
  // Only a local target is checked for existence; a remote one is accepted as it is.
  if (!remote && !IsExistingFile(target)) return;
  std::string command = File;
  // These shortcuts are copied to the local shortcuts directory and the button starts the copy. If
  // there is no such directory or the copy fails, command still names the file on the desktop.
  if (remote || PIFs) {
    std::string dir;
    GetLocalShortcutsDir(true, dir);
    // The shell takes a list of source names that ends with an extra null character, hence the one
    // added to File.
    if (!dir.empty() && FileOperation(File + '\0', dir, FO_COPY)) AddPath(dir, ExtractFileName(File), command);
  }
  TLaunchButton* b = CommandButton(Window, command, "");
  // The caption is listed before SplitCaption puts a "|" into it, so that sorting sees the plain
  // text.
  if (FirstRunList) FirstRunList->AddObject(b->Caption(), b);
  b->SetCaptionPos(cpRight);
  if (!remote && !PIFs) b->ResolveLink(false);
  b->SetCaption(SplitCaption(b->Caption()));
}

}  // namespace

// For "Paint Shop Pro", 14 characters long, the middle is 7. The blanks are at positions 6 and 11,
// so the first is nearer and the result is "Paint|Shop Pro". On a tie the earlier blank stays, and
// a text without blanks comes back unchanged.
std::string SplitCaption(const std::string& S) {
  if (S.size() < 10) return S;
  const int mid = static_cast<int>(S.size()) / 2;
  int best = -1;
  for (int i = 0; i < static_cast<int>(S.size()); ++i) {
    if (S[static_cast<size_t>(i)] != ' ') continue;
    // Positions count from 1.
    if (best < 0 || std::abs(i + 1 - mid) < std::abs(best + 1 - mid)) best = i;
  }
  if (best < 0) return S;
  std::string r = S;
  r[static_cast<size_t>(best)] = '|';
  return r;
}

void CreateStandardProgramButtons(TLaunchWindow* Window) {
  Window->NewButtonPos = TPoint{0, 0};
  for (int csidl : {CSIDL_DRIVES, CSIDL_BITBUCKET, CSIDL_INTERNET}) ExplorerFolderButton(Window, csidl);
  std::string windows;
  WindowsDir(windows);
  if (TLaunchButton* b = ProgramButton(Window, windows + "\\DosPrmpt.PIF", "DOS prompt", 0x0000FF)) b->ResolveIcon();
  ProgramButton(Window, "Explorer.exe", "Explorer", 0x00FF00);
  std::string saver;
  GetScreenSaverPath(saver);
  if (!saver.empty()) {
    if (TLaunchButton* b = ProgramButton(Window, saver, "Screen Saver", 0x00FF00)) {
      std::string hint;
      RemoveExt(ExtractFileName(saver), hint);
      b->SetHint(hint);
      b->SetShowHint(true);
    }
  }
  ProgramButton(Window, "Calc.exe", "Calculator", 0x00FF00);
  ProgramButton(Window, "ClipBrd.exe", "Clipboard Viewer", 0x00FF00);
  ProgramButton(Window, "Notepad.exe", "Notepad", 0x00FF00);
  if (!Application->HelpFile.empty()) {
    if (TLaunchButton* b = ProgramButton(Window, Application->HelpFile, "Help F1", HexToInt("C8C8FF")))
      b->SetTransparent(false);
  }
  Window->ArrangeControls(true);
}

void CreateStandardFolderButtons(TLaunchWindow* Window) {
  // The row starts one default button height below the current position, so y must already be set,
  // as CreateStandardProgramButtons does. Without Options the height is taken as 36.
  Window->NewButtonPos.x = 0;
  Window->NewButtonPos.y += Options ? Options->data.LB_DefaultHeight : 36;
  struct Folder {
    int CSIDL;
    const char* Colour;
  };
  static const Folder folders[] = {
      {CSIDL_DRIVES, "FFC8C8"},   {CSIDL_PRINTERS, "FFC8C8"}, {CSIDL_CONTROLS, "FFC8C8"},
      {CSIDL_NETWORK, "FFC8C8"},  {CSIDL_PROGRAMS, "B0FFB0"}, {CSIDL_STARTUP, "B0FFB0"},
      {CSIDL_RECENT, "90FFFF"},   {CSIDL_STARTMENU, "B0FFB0"},
  };
  for (const Folder& f : folders) {
    if (f.CSIDL == CSIDL_NETWORK && !IsNetworkPresent()) continue;
    SpecialFolderButton(Window, f.CSIDL, f.Colour);
  }
  WindowsDirButton(Window);
}

void ImportDesktopShortcuts(TLaunchWindow* Window, bool PIFs) {
  std::string desktop;
  SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, desktop);
  if (desktop.empty()) return;
  std::string pattern;
  AddPath(desktop, PIFs ? "*.PIF" : "*.LNK", pattern);
  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // In a do loop, continue still evaluates the condition, so the search moves on to the next
    // file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string file;
    AddPath(desktop, data.cFileName, file);
    // One bad shortcut skips only itself.
    try {
      ImportShortcut(Window, file, PIFs);
    } catch (...) {
    }
  } while (FindNextFile(h, &data));
  FindClose(h);
}

void FirstRunQuestions(TLaunchWindow* Window) {
  if (!AskYesNo("Would you like a few standard Launch Buttons to be created ?")) return;
  CreateStandardProgramButtons(Window);
  CreateStandardFolderButtons(Window);
  Window->ArrangeControls(true);
  if (AskYesNo("Would you like to import application shortcuts from your desktop ?")) {
    Window->NewButtonPos = TPoint{0, 0};
    TStringList list;
    // The list is local, so the pointer must be cleared on the normal way out and on an exception
    // alike; otherwise a later import would write to a destroyed list.
    FirstRunList = &list;
    try {
      ImportDesktopShortcuts(Window, true);
      ImportDesktopShortcuts(Window, false);
    } catch (...) {
      FirstRunList = nullptr;
      throw;
    }
    FirstRunList = nullptr;
    list.Sort();
    // Each button's index in the sorted list becomes its Top, so the tops 0, 1, 2 carry the order
    // of the captions into the ArrangeControls call below.
    for (int i = 0; i < list.Count(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(list.Objects(i))) b->SetTop(i);
    Window->ArrangeControls(true);
  }
  ShowInformation(
      "The simplest way to create additional buttons is to drag items onto the Launch Window.\r"
      "e.g. Try dragging a file from Explorer onto the title bar of the Launch Window.\r"
      "If you want to rearrange similar buttons, drag them while keeping the control key pressed.");
}
