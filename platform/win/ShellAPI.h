// Shell execution of the stand-in. A verb is resolved through HKEY_CLASSES_ROOT
// (".ext" -> type -> type\shell\verb\command); file types the registry does not
// hold open with the user's applications (the freedesktop MIME database and
// default applications); folders with EXPLORER.EXE, which hands them to the
// file manager. A program (an executable ELF or "#!" file, whatever its name)
// is started with an argument vector, never through a shell, and every
// argument that is an absolute Windows path reaches it as a Linux path. Every
// process started goes to the trace.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "WinTypes.h"

// Results (hInstApp): greater than 32 on success, else one of these, or
// ERROR_BAD_FORMAT (11) for a file that is not a Linux program (a Windows .EXE).
constexpr int SE_ERR_FNF = 2;             // the file, or the program of its verb, does not exist
constexpr int SE_ERR_PNF = 3;             // a folder of the path, or the working directory, does not exist
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_DDETIMEOUT = 28;
constexpr int SE_ERR_DDEFAIL = 29;
constexpr int SE_ERR_DDEBUSY = 30;
constexpr int SE_ERR_NOASSOC = 31;        // nothing opens this file with this verb
constexpr int SE_ERR_DLLNOTFOUND = 32;

constexpr DWORD SEE_MASK_CLASSNAME = 0x00000001;
constexpr DWORD SEE_MASK_CLASSKEY = 0x00000003;
constexpr DWORD SEE_MASK_IDLIST = 0x00000004;
constexpr DWORD SEE_MASK_INVOKEIDLIST = 0x0000000C;
constexpr DWORD SEE_MASK_ICON = 0x00000010;
constexpr DWORD SEE_MASK_HOTKEY = 0x00000020;
constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr DWORD SEE_MASK_CONNECTNETDRV = 0x00000080;
constexpr DWORD SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr DWORD SEE_MASK_DOENVSUBST = 0x00000200;
constexpr DWORD SEE_MASK_FLAG_NO_UI = 0x00000400;

// cbSize is sizeof(SHELLEXECUTEINFO) or 60, the record's size on 32-bit
// Windows; any other size fails with ERROR_INVALID_PARAMETER.
constexpr DWORD SHELLEXECUTEINFO_SIZE_W32 = 60;

struct SHELLEXECUTEINFO {
  DWORD cbSize = 0;
  DWORD fMask = 0;
  HWND hwnd = 0;
  const char* lpVerb = nullptr;        // nullptr or "": the default verb of the type
  const char* lpFile = nullptr;        // a Windows path, a Linux path beginning with "/", or a program name
  const char* lpParameters = nullptr;  // split by Windows' command-line rules
  const char* lpDirectory = nullptr;   // the working directory
  int nShow = 0;
  HINSTANCE hInstApp = 0;              // out: > 32, or an SE_ERR_ code
  const void* lpIDList = nullptr;      // with SEE_MASK_IDLIST / SEE_MASK_INVOKEIDLIST
  const char* lpClass = nullptr;        // not used: the type always comes from the file
  HKEY hkeyClass = 0;
  DWORD dwHotKey = 0;                  // with SEE_MASK_HOTKEY
  HANDLE hIcon = 0;
  HANDLE hProcess = 0;                 // out with SEE_MASK_NOCLOSEPROCESS: the process id (0 when none)
};

// Starts what the record names. The item ID list (SEE_MASK_IDLIST) is used when
// lpFile is empty: a file-system object by its path, the virtual folders by
// what stands for them here (My Computer and the Recycle Bin in the file
// manager, the Control Panel and the Printers through CONTROL.EXE). The show
// command and the hot key cannot be imposed on another program: they are
// handed over in its environment (LUMORRA_SHOWCMD, LUMORRA_HOTKEY). No DDE is
// spoken: SEE_MASK_FLAG_DDEWAIT changes nothing. FALSE with hInstApp (and
// GetLastError) telling why.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* Info);
HINSTANCE ShellExecute(HWND Owner, const char* Verb, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd);
// The program that opens File (its Windows path into Result, room for
// MAX_PATH): a program itself; the program of its type's open command; the
// user's default application. The whole path, spaces and all. > 32 on success,
// else SE_ERR_FNF, SE_ERR_PNF or SE_ERR_NOASSOC (also for a folder).
HINSTANCE FindExecutable(const char* File, const char* Directory, char* Result);

// SHGetFileInfo's SHGFI_EXETYPE: what kind of program a file is. A Linux
// program reports itself as made for Windows 4.0: MAKELONG('PE', 0x0400).
constexpr UINT SHGFI_EXETYPE = 0x002000;
std::uintptr_t GetExeType(const char* Path);

// ---- Additions of the stand-in.

// Windows' command-line splitting ("a b" "c" -> two arguments; \" inside quotes).
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);
// True for an executable ELF binary or "#!" script (a Linux program).
bool IsProgramFile(const std::string& LinuxPath);
// True for a desktop entry file (".desktop") of type Application: a program
// too, started through its entry as a file manager starts it.
bool IsDesktopApplicationFile(const std::string& LinuxPath);

// The verbs a file has when HKEY_CLASSES_ROOT does not hold its type, from
// its MIME type: "open" with the default application, one "openwith:ID" per
// application of the type (the default one first), "print" and "printto" for
// what the spooler prints. Caption: the menu text ('' for none). Empty for
// folders and missing files.
inline constexpr const char* OpenWithVerbPrefix = "openwith:";
struct TDesktopVerb {
  std::string Verb;
  std::string Caption;
};
std::vector<TDesktopVerb> DesktopFileVerbs(const std::string& File);

// The file types of the stand-in's own (.EXE, .PIF, .LNK, .CPL) in
// HKEY_CLASSES_ROOT of the prefix's registry; a type already there is left as
// it is. Shell execution and the verb readers make sure of it once per
// process and prefix; the program's start may call it earlier.
void RegisterStandInFileTypes();
// The files of the Windows folder (a Linux path) that are not built programs:
// DOSPRMPT.PIF, the MS-DOS prompt, is a link to COMMAND.EXE, which opens the
// user's terminal. Called when the prefix is laid out.
void LayOutShellFiles(const std::string& WindowsDir);

// ---- The shell's file operation: copy, move, delete or rename a list of names.

constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;

constexpr WORD FOF_SILENT = 0x0004;
constexpr WORD FOF_NOCONFIRMATION = 0x0010;
constexpr WORD FOF_ALLOWUNDO = 0x0040;
constexpr WORD FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCT {
  HWND hwnd = 0;
  UINT wFunc = 0;
  const char* pFrom = nullptr;  // names each followed by #0, the list ending with an empty name
  const char* pTo = nullptr;    // a folder, or the new name of a single source
  WORD fFlags = 0;
  BOOL fAnyOperationsAborted = FALSE;  // out: the user refused or cancelled a step
  void* hNameMappings = nullptr;
  const char* lpszProgressTitle = nullptr;
};

// Files only for copy and move; a delete with FOF_ALLOWUNDO goes to the
// freedesktop Trash, without it the names (folders with their contents) are
// removed for good. An existing target is replaced only after the question
// (Yes replaces, No skips that name, Cancel stops; both mark the operation
// aborted) unless FOF_NOCONFIRMATION. A delete asks first likewise. 0 when
// nothing failed, else a Windows error code after the error box.
int SHFileOperation(SHFILEOPSTRUCT* FileOp);
