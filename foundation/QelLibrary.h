// The program's general library: start and end, the shared text buffer, the
// cached directories, path and file-name texts, drives and volumes, #0-lists,
// system tests and small number helpers. Text comes back through the last
// parameter.
#pragma once
#include <string>

#include "ShlObj.h"
#include "WinTypes.h"

class TWinControl;

// The one buffer through which Windows hands back text (MAX_PATH + 1). It keeps
// the last text put into it; some callers read it right after a call.
constexpr int LibPathBufferSize = MAX_PATH + 1;
extern char LibPathBuffer[LibPathBufferSize];

// Library state.
extern DWORD MainThreadId;       // the thread that owns the application window
extern IMalloc* ShellMalloc;     // allocates and frees every item ID list
extern bool ModalBusy;           // a shell call, box, file operation or modal operation runs
extern bool WindowActivated;     // set by ActivateWindow and ExecuteEx, cleared by the task bar
extern bool FatalErrorFlag;      // set by the fatal-error box; shut-down then writes nothing
inline constexpr PItemIDList NilPIDL = nullptr;  // an empty ID-list argument
// True between InitLibrary and DoneLibrary.
bool LibraryStarted();

// Start and end; each does nothing in the wrong state.
void InitLibrary();
void DoneLibrary();

// Directories and the user. Worked out at the first call with a result, then kept.
void ProgramDir(std::string& Dir);      // without a final backslash (a root keeps it)
void WindowsDir(std::string& Dir);
void SystemDir(std::string& Dir);
void TempDir(std::string& Dir);         // with its final backslash
void TempDirNoSlash(std::string& Dir);
void GetUserNameStr(std::string& S);

// Path texts.
void AddPath(const std::string& Dir, const std::string& Name, std::string& R);
void ExtractDir(const std::string& FileName, std::string& Dir);
void ExpandPath(const std::string& Path, std::string& R);
void GetShortPath(const std::string& Path, std::string& R);
void GetLongPath(const std::string& Path, std::string& R);
void SplitExt(const std::string& Path, std::string& Name, std::string& Ext);
void RemoveExt(const std::string& Path, std::string& Name);
// Successively longer tails of a path, one element more per call (Pos counts from 1).
void PrevPathElement(const std::string& Path, int& Pos, std::string& Element);
void QuoteStr(const std::string& S, std::string& R);
void QuoteIfSpaced(const std::string& S, std::string& R);
void UnquoteStr(const std::string& S, std::string& R);
void CapitaliseVerb(const std::string& S, std::string& R);
void RemoveBadFileChars(const std::string& S, std::string& R);

// Drives and volumes (types as GetDriveType gives them).
void DriveRoot(const std::string& Path, std::string& R);
bool IsDriveName(const std::string& Path);
bool IsDriveRoot(const std::string& Path);
bool IsUNCPath(const std::string& Path);
bool IsRemotePath(const std::string& Path);
bool IsUsableDrive(const std::string& Path);
UINT ProgramDriveType();
bool FileOrFolderExists(const std::string& Path);
void GetVolumeLabel(const std::string& Root, bool& Ok, std::string& Label);
bool IsVolumeReady(const std::string& Root);
bool SetVolumeLabelStr(const std::string& Root, const std::string& Label);

// System and settings.
bool IsWindowsNT();
bool IsNetworkPresent();
int GetColourDepth();
void ReadIniString(const std::string& FileName, const std::string& Section, const std::string& Key,
                   const std::string& Default, std::string& Value);
void GetScreenSaverPath(std::string& Path);
// The main form's window handle (made when needed); 0 without one.
HWND GetMainFormHandle();

// Lists of texts each followed by #0.
const char* NextStr(const char*& P);
char* NextStr(char*& P);
int CountStrs(const std::string& S);

// Numbers.
int Max(int A, int B);
int Min(int A, int B);
int Limit(int Value, int Bound1, int Bound2);
int RoundUpTo(int Value, int Step);
void TwoDigitStr(int N, std::string& S);
int HexToInt(const std::string& S);

// Exceptions and focus.
// Inside a handler: the standard exception box unless the exception is exactly EAbort.
void ShowExceptionUnlessAbort();
void SetFocusSafe(TWinControl* Control);
