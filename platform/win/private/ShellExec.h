// Shared inside platform/win: what shell execution and the stand-in's launchers
// (NOTEPAD.EXE, EXPLORER.EXE, ...) have in common: starting processes without a
// shell, the user's applications from the desktop entries (GIO), the terminal.
// Never included by the system.
#pragma once
#include <string>
#include <vector>

#include "../WinTypes.h"

namespace shellexec {

// ---- Processes.

// What a started process is handed beside its arguments.
struct StartInfo {
  std::string Dir;   // working directory (Linux); "" keeps ours
  int ShowCmd = -1;  // SW_ value, recorded in the environment; -1 none
  WORD HotKey = 0;   // recorded in the environment when not 0
};

// Starts Argv (Argv[0] an absolute Linux path) as a process of its own session,
// not a child of ours (nothing is left to reap), with standard input from
// /dev/null. 0 on success with *Pid set, else the SE_ERR_ code (a missing
// program, a missing working directory, no permission, no Linux program).
// Every process started goes to the trace.
int StartProcess(const std::vector<std::string>& Argv, const StartInfo& Info, int* Pid = nullptr);
// The launchers: the program takes the place of this process. Returns only on
// failure, with the SE_ERR_ code.
int ReplaceProcess(const std::vector<std::string>& Argv);
// What an errno of exec or chdir means as an SE_ERR_ code.
int ErrnoToShellError(int Err);
// A launcher's report that it cannot do its work: a line on stderr and in the
// trace. Returns the exit code (1).
int Report(const std::string& Program, const std::string& Text);

// The absolute path of a program name found on $PATH; a name with a slash is
// taken as it is when it is executable. "" when none.
std::string FindOnPath(const std::string& Name);
// The desktop's settings program for a Control Panel applet ("TimeDate.cpl",
// with or without a folder), for "PRINTERS", or for the settings as a whole
// (any other name): its argument vector, found on $PATH. Empty when none is
// installed.
std::vector<std::string> SettingsArgv(const std::string& Applet);
// What is missing when SettingsArgv finds nothing, in plain words: "no date
// and time settings are installed", "no display settings are installed", ...
std::string MissingSettings(const std::string& Applet);
// The desktop's file search tool looking in a folder (a Linux path), found on
// $PATH. Empty when none is installed.
std::vector<std::string> SearchToolArgv(const std::string& Folder);
// An argument for a Linux program: an absolute Windows path becomes a Linux
// path; anything else stays as it is.
std::string ConvertArg(const std::string& Arg);

// ---- The user's applications (freedesktop desktop entries through GIO).

struct DesktopApp {
  std::string Id;           // "org.example.Editor.desktop"
  std::string Name;
  std::string Exec;         // the Exec key, field codes and all
  std::string Icon;
  std::string DesktopFile;  // its Linux path
  bool Terminal = false;
};

// The MIME type of a Linux path ("inode/directory" for a folder; the content is
// looked at when the name does not tell). "" when it does not exist.
std::string ContentTypeOf(const std::string& LinuxPath);
// Images, texts, PDF and PostScript go to the spooler as they are.
bool IsPrintableType(const std::string& ContentType);
// An application by its desktop id, without regard to case (verbs come lower case).
bool AppById(const std::string& Id, DesktopApp& App);
// The default application for a MIME type (mimeapps.list, then the
// applications that name the type or one of its parents).
bool DefaultAppFor(const std::string& ContentType, DesktopApp& App);
// The applications of a desktop-entry category ("TerminalEmulator",
// "Calculator"), by id.
std::vector<DesktopApp> AppsInCategory(const std::string& Category);
// The applications registered for a MIME type, its default first.
std::vector<DesktopApp> AppsForType(const std::string& Type);
// Every application the desktop shows in its menus, by name.
std::vector<DesktopApp> AllApps();
// Makes an application (by id) the user's default for a type (mimeapps.list).
bool SetDefaultAppFor(const std::string& Type, const std::string& Id);
// A word of a desktop entry's Exec key, quoted so that blanks and quotes in it stay.
std::string QuotedExecWord(const std::string& Word);
// Makes a program file of the user's own the default for a type, run with
// the file as its one argument: GIO writes an entry of its own for it.
bool SetDefaultProgramFor(const std::string& Type, const std::string& Name, const std::string& Program);
// "Plain text document" for "text/plain"; "" when unknown.
std::string TypeDescription(const std::string& Type);
// True when the entry's Exec takes URIs (%u, %U).
bool TakesUris(const DesktopApp& App);
// The argument vector of an entry for one file or URI ("" for none), its
// program found on $PATH, run in a terminal when the entry asks for one. Empty
// when the program is missing.
std::vector<std::string> AppArgv(const DesktopApp& App, const std::string& Target);
// The same for several files: %F and %U take them all, %f and %u the first.
std::vector<std::string> AppArgv(const DesktopApp& App, const std::vector<std::string>& Targets);

// ---- Desktop entry files of type Application: programs of their own.

// The entry's Name in the user's language; "" for a file that is no such entry.
std::string DesktopEntryName(const std::string& LinuxPath);
// Starts the entry's application through GIO, as a file manager does, with
// Targets (Linux paths or URIs) as its files, in Info.Dir unless the entry
// names its own folder. 0 on success (*Pid the first process started, 0 for a
// D-Bus activation), else the SE_ERR_ code. Every process goes to the trace.
int LaunchDesktopFile(const std::string& LinuxPath, const std::vector<std::string>& Targets, const StartInfo& Info,
                      int* Pid = nullptr);

// The file manager's argument vector for a folder (a Linux path) or a URI of
// a place (trash:///, network:///). Empty with Why set when it cannot be shown.
std::vector<std::string> FileManagerArgv(const std::string& Target, std::string& Why);

// ---- The terminal.

// The user's terminal emulator: x-terminal-emulator, a desktop entry of the
// TerminalEmulator category, or a known terminal on $PATH. Empty when none.
std::vector<std::string> TerminalArgv();
// Argv run inside that terminal; empty when there is none.
std::vector<std::string> InTerminal(const std::vector<std::string>& Argv);
// The editor $VISUAL or else $EDITOR names, as its words with the program found
// on $PATH, and Named the variable's text; empty when neither names one.
std::vector<std::string> EditorFromEnvironment(std::string& Named);

}  // namespace shellexec
