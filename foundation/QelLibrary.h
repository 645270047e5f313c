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
// The file-system path of a special or pseudo folder; '' when it has none.
void SpecialFolderPath(int CSIDL, std::string& Path);
void GetUserNameStr(std::string& S);

// Path texts.
void AddPath(const std::string& Dir, const std::string& Name, std::string& R);
void ExtractDir(const std::string& FileName, std::string& Dir);
void ExpandPath(const std::string& Path, std::string& R);
void GetShortPath(const std::string& Path, std::string& R);
// The long form through the path's ID list ('' and its error box when it does not exist).
void GetLongPath(const std::string& Path, std::string& R);
void SplitExt(const std::string& Path, std::string& Name, std::string& Ext);
void RemoveExt(const std::string& Path, std::string& Name);
// Successively longer tails of a path, one element more per call (Pos counts from 1).
void PrevPathElement(const std::string& Path, int& Pos, std::string& Element);
void QuoteStr(const std::string& S, std::string& R);
void QuoteIfSpaced(const std::string& S, std::string& R);
// S as one parameter of a command line, whatever it holds: quoted with the
// escapes the shell's splitter reads back when it holds a blank, a tab, a line
// break or a double quote, else unchanged.
void QuoteParam(const std::string& S, std::string& R);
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
// The number a key named by TwoDigitStr stands for; -1 for any other name.
int TwoDigitNumber(const std::string& Name);
int HexToInt(const std::string& S);

// Exceptions and focus.
// Inside a handler: the standard exception box unless the exception is exactly EAbort.
void ShowExceptionUnlessAbort();
void SetFocusSafe(TWinControl* Control);

// ---- Item ID lists (QelLibrary_IDLists.cpp).
// Every list made here comes from ShellMalloc and is the caller's, who frees it
// with FreePIDL. Lists passed in are borrowed. NextItemID and StepItemID point
// into the list they were given. nil and the empty list both stand for the
// desktop; only a list whose first item has a size is valid.

// The program's own special folders, beside the shell's CSIDL_ values.
constexpr int csidlWindowsDir = -255;
constexpr int csidlSystemDir = -254;
constexpr int csidlTempDir = -253;
// The ids SpecialFolderOf tries, in this order (a button stores the one found, -1 for none).
constexpr int SpecialFolderIdCount = 19;
extern const int SpecialFolderIds[SpecialFolderIdCount];

void FreePIDL(PItemIDList& PIDL);
bool AllocPIDL(PItemIDList& PIDL, int Size);
WORD ItemIDSize(LPCITEMIDLIST PIDL);
int PIDLSize(LPCITEMIDLIST PIDL);
bool IsValidPIDL(LPCITEMIDLIST PIDL);
bool IsDesktopPIDL(LPCITEMIDLIST PIDL);
PItemIDList NextItemID(LPCITEMIDLIST PIDL);
bool StepItemID(PItemIDList& P);
bool StepItemID(LPCITEMIDLIST& P);
bool SameItemID(LPCITEMIDLIST P1, LPCITEMIDLIST P2);
bool SamePIDL(LPCITEMIDLIST P1, LPCITEMIDLIST P2);
PItemIDList CopyPIDL(LPCITEMIDLIST PIDL);
PItemIDList ConcatPIDLs(LPCITEMIDLIST P1, LPCITEMIDLIST P2);
PItemIDList ParentPIDL(LPCITEMIDLIST PIDL);
PItemIDList FirstItemID(LPCITEMIDLIST PIDL);
void MinimiseShellHeap();
// True when the items of bytes read from outside (a registry value of Size bytes,
// its terminator added after them) lie inside those bytes; a damaged value must
// not be walked.
bool PIDLFitsIn(LPCITEMIDLIST PIDL, int Size);

// Frees the list it holds when it goes, also on the silent abort.
class TPIDLHolder {
public:
  explicit TPIDLHolder(PItemIDList P = nullptr) : PIDL(P) {}
  ~TPIDLHolder() { FreePIDL(PIDL); }
  TPIDLHolder(const TPIDLHolder&) = delete;
  TPIDLHolder& operator=(const TPIDLHolder&) = delete;
  PItemIDList PIDL;
};

// Special folders. The Windows, System and Temp lists are made once (by
// InitLibrary through LoadPseudoFolderCaches, or at their first use) and kept
// until DoneLibrary calls FreePseudoFolderCaches; callers get copies.
bool GetSpecialFolderIDList(PItemIDList& PIDL, int CSIDL);
bool IsSpecialFolder(LPCITEMIDLIST PIDL, int CSIDL);
bool IsMyComputer(LPCITEMIDLIST PIDL);
bool IsNetworkFolder(LPCITEMIDLIST PIDL);
bool IsRecycleBin(LPCITEMIDLIST PIDL);
bool IsPrintersFolder(LPCITEMIDLIST PIDL);
int SpecialFolderOf(LPCITEMIDLIST PIDL);
void LoadPseudoFolderCaches();
void FreePseudoFolderCaches();

// What the shell tells of a list.
int GetPIDLAttributes(LPCITEMIDLIST PIDL);  // SFGAO_ bits, -1 when unknown
bool HasAttributes(LPCITEMIDLIST PIDL, DWORD Mask);
bool IsFolderPIDL(LPCITEMIDLIST PIDL);
bool CanDeletePIDL(LPCITEMIDLIST PIDL);
void DisplayNameOf(LPCITEMIDLIST PIDL, std::string& Name);
void PathFromIDList(LPCITEMIDLIST PIDL, std::string& Path);
HICON GetPIDLIcon(LPCITEMIDLIST PIDL);       // the caller destroys it
HICON GetPIDLSmallIcon(LPCITEMIDLIST PIDL);
// "Desktop\My Computer\..." of the list's parent, "\" and its name; never raises.
void GetPIDLLocation(LPCITEMIDLIST PIDL, bool& Ok, std::string& Text);

// Printers and the Recycle Bin as drop targets.
void GetPrinterOfPIDL(LPCITEMIDLIST PIDL, std::string& Name);
void GetDropVerb(LPCITEMIDLIST PIDL, std::string& PrinterName, std::string& Verb);

// ---- Printers and the printer timer (QelLibrary_Printers.cpp).
#include "SysUtils.h"
#include "UniversalTimer.h"

// Puts the default printer back after a print on a chosen one. Owned by the
// application; a restore still pending when it goes is carried out then.
class TPrinterTimer : public TUniTimer {
public:
  TPrinterTimer();
  ~TPrinterTimer() override;
  void TimerFired(TObject* Sender);
  std::string PrinterName;  // the printer to become the default again
  TDateTime StartTime = 0;  // when the countdown last started
  bool AtOnce = false;      // put back as soon as the print call returns
};
// nil until the first switch of the default printer.
extern TPrinterTimer* PrinterTimer;

// Remembers Name (unless a restore is pending: the first printer stays) and
// the countdown of Seconds (up to a day); the count starts at RestartPrinterTimer.
// With 0 or fewer seconds the default goes back as soon as the print call returns.
void StartPrinterTimer(const std::string& Name, int Seconds);
// Starts the countdown afresh once printing has begun on the switched printer.
void RestartPrinterTimer();
// Seconds until the default printer is put back; 0 when nothing is pending,
// at least 1 while a restore waits.
int PrinterTimerSecondsLeft();
// Posts WM_USER + 501 to the main form.
void NotifyPrinterChange();
// Makes the printer the default: only the default changes. The box "Unable to
// set as default." when the spooler refuses; false without a box when the
// printer cannot be opened or read.
bool MakeDefaultPrinter(const std::string& PrinterName);
// True when the printer is the default. False for '', a printer that cannot be
// opened, and one whose state cannot be read.
bool GetPrinterState(const std::string& PrinterName, bool& Paused, int& Jobs, std::string& Port);
void FindDefaultPrinter(std::string& Name);
// 1 pause, 2 resume, 3 purge; false for any other command.
bool ControlPrinter(const std::string& PrinterName, int Command);
// How FileName is printed on PrinterName: Switched when that printer was made
// the default for a while, UsePrint when "Print" does it. False when it cannot
// or shall not be printed there.
bool PreparePrintTo(const std::string& FileName, const std::string& PrinterName, bool& Switched, bool& UsePrint);

// The list of an existing path; nil (after an error box) when it cannot be made.
PItemIDList GetIDList(const std::string& Path);

// ---- Windows, hot keys and the taskbar.
#include "Forms.h"

// A form with right and bottom edges and the layout grid of launch windows.
class TFormEx : public TForm {
public:
  using TForm::TForm;
  // The grid step's setting (nullptr: a step of 1).
  const int* GranularityRef = nullptr;
  // The setting clamped to 1..36.
  int Granularity() const;
  int Right() const { return Left() + Width(); }
  void SetRight(int Value) { SetLeft(Value - Width()); }
  int Bottom() const { return Top() + Height(); }
  void SetBottom(int Value) { SetTop(Value - Height()); }
};

// Frame and caption sizes of a border style.
int BorderWidthOf(TFormBorderStyle Style);
int CaptionHeightOf(TFormBorderStyle Style);
// The size of a text on a device context: one line, (0, 0) when it cannot be
// measured; or lines broken only at the text's own line breaks.
void GetTextSize(HDC DC, const std::string& Text, TSize& Size);
void GetMultiLineTextSize(HDC DC, const std::string& Text, TSize& Size);
// The greatest Top + Height of the visible child controls that are not forms;
// the lowest Integer when there is none.
int LowestChildBottom(TWinControl* Control);

// The pointer and keys.
// Moves the pointer a pixel back and forth (Move) so that the window under it
// sees a mouse move, or sets the nudge back (not Move).
void NudgeCursor(bool Move);
void ShowHourglass();
// The pointer to (X, Y) in Control's client area, or on the screen when nil.
void SetCursorPosIn(TControl* Control, int X, int Y);
bool IsKeyDown(int VKey);

// Hot keys. A shortcut keeps its modifiers in $2000 Shift, $4000 Ctrl, $8000
// Alt and $1000 (the Windows key); a hot-key value in its high byte
// (HOTKEYF_SHIFT, _CONTROL, _ALT, _EXT).
WORD ShortCutToHotKey(WORD ShortCut);
WORD HotKeyToShortCut(WORD HotKey);
// Registers the shortcut as the control window's global hot key (id 0).
bool RegisterShortCutHotKey(TWinControl* Control, WORD ShortCut);
void SetWindowHotKey(HWND Wnd, WORD ShortCut);

// Windows of other programs.
void GetWindowCaption(HWND Wnd, std::string& S);
// Restores a minimised window and brings it forward; sets WindowActivated.
void ActivateWindow(HWND Wnd);
// The window's icon of that size, else of the other; 0 when it has none. The
// icon belongs to the window's program: never free it.
HICON GetWindowIcon(HWND Wnd, bool Big);
bool IsAppForeground();

// The taskbar and the desktop.
HWND FindTaskbar();
void RestoreTaskbar(bool OnlyIfEnabled);
bool AutoHideBarOnEdge(UINT Edge);  // ABE_LEFT, ABE_TOP, ABE_RIGHT, ABE_BOTTOM
// The work area, less the 2-pixel strip of every auto-hide bar on a screen edge.
void GetWorkArea(TRect& R);
// Asks for the machine to shut down; true when the request was delivered.
bool ShutdownWindows();
// The single-key shell commands on an item (Open, Explore, Find, channels); true
// when the key was used. UseParent: an item that is no folder acts on its folder.
bool ShellKeyAction(PItemIDList PIDL, WORD Key, TShiftState Shift, bool UseParent);

// Moving windows.
// Slides the window's top-left corner to (X, Y) in Moves steps (below 1: the
// option LW_WindowMoves, or one step without options), skipping the drawing
// of steps on a slow display. Blocks meanwhile.
void SlideWindow(HWND Wnd, int X, int Y, int Moves);
// The part of the screen that the form leaves free and the strip it covers;
// false (both empty) for a hidden or minimised form.
bool GetFreeArea(TForm* Form, TRect& FreeRect, TRect& BarRect, bool UseBounds);
// Slides another window out of BarRect into FreeRect when it fits there.
void MoveWindowIntoArea(HWND Wnd, const TRect& FreeRect, const TRect& BarRect);

// ---- Shell execution (QelLibrary_Execute.cpp).
class TStringList;

// The verbs the program knows by name; a set of them is held in a Word (bit
// 1 shl value). Any other verb has the empty set and goes to the shell as it is.
enum TShellVerb {
  svDefault, svOpen, svProperties, svExplore, svFind, svDelete, svPrint, svPrintTo, svAutoRun, svPlay, svOpenAs
};
constexpr WORD ShellVerbBit(TShellVerb V) { return static_cast<WORD>(1u << V); }
// The code of a verb text, without regard to case ("" is svDefault); 0 for any other text.
WORD ShellVerbCode(const std::string& Verb);
// Opens every entry of a folder instead of the folder.
inline constexpr const char* OpenFilesVerb = ".OpenFiles";

// Starts a program, opens a document or folder, or applies a verb to a file or
// to a shell object by its ID list. Greater than 32 on success (the shell's
// result; 5 is access denied, which gets a box), 32 when ".OpenFiles" opened a
// folder's entries, 33 when "Delete" removed the file through the program's
// file operation, 0 when nothing was started. A cancelled question about a
// shortcut passes on as the silent abort.
int ExecuteEx(const std::string& Verb, const std::string& FileName, PItemIDList PIDL, const std::string& Params,
              const std::string& Directory, WORD ShowCmd, WORD HotKey);
int ExecuteFile(const std::string& Verb, const std::string& FileName, const std::string& Params);
int ExecuteIDList(const std::string& Verb, PItemIDList PIDL, const std::string& Params);
// SW_HIDE for "Print" and "PrintTo", else SW_SHOWNORMAL.
WORD ShowCmdForVerb(const std::string& Verb);
void ActivateApplication();
// Brings forward this thread's visible windows that are no form of the program
// (the shell's dialogs: a file operation's progress, a properties sheet).
void BringForwardOtherWindows();

// The verbs of a file type (or of an extension's type) from HKEY_CLASSES_ROOT:
// each line Verb=Caption, its object -1 when the verb talks DDE. DefaultVerb:
// the type's default verb, else "Open" when there is one, else the first. Never
// raises; nothing is created in the registry.
void GetFileVerbs(const std::string& TypeOrExt, TStringList* Verbs, std::string& DefaultVerb);
bool VerbUsesDDE(const std::string& Ext, const std::string& Verb);
bool HasVerb(const std::string& Ext, const std::string& Verb);
// The program that opens FileName ('' when none); it also stays in LibPathBuffer.
void GetExecutable(const std::string& FileName, std::string& Exe);
// GetExecutable's repair of a program path cut at its first space (a known fault
// of the shell's FindExecutable): Buffer holds Size bytes.
void RepairExecutablePath(char* Buffer, int Size);
// Path as it is handed to Program as a parameter. Flags are a launch button's
// drop flags: 1 short names, 2 long names, 4 shortcuts replaced by their
// targets, 16 a special operation (the path as it is).
void FormatParam(const std::string& Path, const std::string& Program, BYTE Flags, std::string& R);
// A program made for Windows 4.0 or later (it understands long file names).
bool IsWin4App(const std::string& Exe);

// ---- Hint windows.
#include "HintWindow.h"

// The application's hint window of the program: a hint in the font of the
// control it describes, below the control (above it near the bottom of the
// screen), the suffix of an ordinal ("21st") drawn smaller. Made with the
// application as owner it places the application's hints (OnShowHint).
class THintWindowEx : public THintWindow {
public:
  explicit THintWindowEx(TComponent* AOwner);
  ~THintWindowEx() override;
  // Takes the control's font and sets HintPos, HintWidth and HintHeight.
  void ShowHintHandler(std::string& HintStr, bool& CanShow, THintInfo& HintInfo);
  void Paint() override;
  // The size of the last hint measured (text width + 6, height + 2).
  int HintWidth = 0;
  int HintHeight = 0;
};

// A hint-style window that shows a status text near the pointer.
class TInfoWindow : public THintWindow {
public:
  explicit TInfoWindow(TComponent* AOwner);
  // Sizes the window to Text and puts it near the pointer; does not show it.
  void ShowText(const std::string& Text);
  // Shows the window where ShowText put it (again).
  void Reshow();
};

// The application's hint window becomes a THintWindowEx (ShowHint as it was).
void InstallHintWindowEx();

// ---- Common dialogs and drive descriptions (QelLibrary_Dialogs.cpp).
class TColorDialog;
// The custom colours offered while there are no options.
extern const char* const DefaultCustomColours;
// The one colour dialog, made at the first colour choice and kept to the end.
extern TColorDialog* ColourDialog;
// Folder := the file-system path chosen below Root (the desktop when empty), ''
// on Cancel or for an object without a path.
void BrowseForFolder(HWND Owner, const std::string& Root, bool AllowBelowDomain, std::string& Folder);
// Font (a new font when nil) takes the chosen font and is returned; Cancel frees
// a font made here and raises the silent abort.
TFont* ChooseFontDlg(TFont* Font);
// Custom: up to 16 hex COLORREFs separated by commas or blanks; after OK exactly
// 16 items, the last the colour offered. Cancel raises the silent abort.
TColor ChooseColour(TColor Colour, std::string& Custom);
// ChooseColour with the option CustomColors (DefaultCustomColours without options).
TColor ChooseColourOpt(TColor Colour);
void DriveDescription(const std::string& Root, bool WithLabel, bool& Ok, std::string& Text);

// ---- Icons and the icon cache (QelLibrary_Icons.cpp).
#include "Classes.h"

// Shell icons of files by extension (".TXT", without regard to case): a sorted
// list whose objects are icon handles. An entry whose icon is 0 marks an
// extension whose files each have an icon of their own (never cached). Icons
// in the list belong to it and are destroyed only by Reset (and the destructor).
class TIconCache : public TStringList {
public:
  explicit TIconCache(const std::vector<std::string>& Exts);  // each of Exts never cached
  ~TIconCache() override;
  bool Cached(HICON Icon) const;  // Icon is the icon of an entry
  // 0 for '' and for a name without extension or with a never-cached one;
  // IconNotCached when the extension has no entry yet; else the shared icon.
  HICON GetIcon(const std::string& FileName) const;
  void AddIcon(const std::string& Ext, HICON Icon);
  void Reset();  // destroys and removes every cached icon; the never-cached entries stay
};
inline constexpr HICON IconNotCached = static_cast<HICON>(-1);

// Icon kinds: 0 small, 1 the shell's size.
inline constexpr BYTE ikSmall = 0, ikShell = 1;
// nil until the first GetFileIcon of their kind; freed by DoneLibrary.
extern TIconCache* SmallIconCache;
extern TIconCache* LargeIconCache;

// The shell's icon of an existing file or folder (0 when missing or when the
// shell gives none); the caller owns it.
HICON GetShellIcon(const std::string& FileName, BYTE Kind);
// A file's icon through the cache of its kind; release it with FreeIcon.
HICON GetFileIcon(const std::string& FileName, BYTE Kind);
// Empties both caches (they stay in use).
void ResetIconCaches();
// Destroys an icon unless it is 0 or held by one of the caches.
void FreeIcon(HICON Icon);
// A launch button's icon by file and index ($FFFF: no index); the caller owns it.
HICON ExtractFileIcon(const std::string& FileName, WORD Index);
// Frees both caches with their icons (DoneLibrary).
void FreeIconCaches();

// ---- Shortcut files (QelLibrary_Links.cpp).
#include "ShellLink.h"

// One shortcut file through the shell's link object. Writers set the fields
// through ShellLink, then call Save. Ok is the result of the last operation
// (the constructor, the loads, Save and the reads; not HasPath, GetUNCPath).
// Texts come through LibPathBuffer.
class TIShellLink {
public:
  // The file is not touched: a new shortcut is made this way before it exists.
  explicit TIShellLink(const std::string& LinkFile);
  ~TIShellLink();
  TIShellLink(const TIShellLink&) = delete;
  TIShellLink& operator=(const TIShellLink&) = delete;

  std::string FileName;
  std::string WideFileName;  // the name as the link object takes it; '' when it cannot
  IShellLinkA* ShellLink = nullptr;
  IPersistFile* PersistFile = nullptr;
  bool Ok = false;

  bool LoadFile();      // for reading and writing
  bool LoadReadOnly();
  // Error box and silent abort when the file is missing or does not load.
  void Load();
  bool Save();
  // The target's path, left in LibPathBuffer; GetUNCPath gives a share's path as UNC.
  bool HasPath();
  bool GetUNCPath();
  // The target's path and arguments; a target that has gone is looked for after
  // the user agreed (silent abort otherwise, or when it is not found).
  void GetTarget(std::string& Params, std::string& Path);
  PItemIDList GetIDList();  // the caller frees it; nil when there is none
  // An empty description: the shortcut's name, or its target's display name.
  void GetDescription(std::string& Desc);
  void GetWorkingDirectory(std::string& Dir);
  void GetIconLocation(WORD& Index, std::string& IconFile);
  int GetShowCmd();
  WORD GetHotKey();  // in the class library's shortcut form
};

// Tests on names (extensions without regard to case; all false for '').
bool IsLinkFile(const std::string& Path);
bool IsPifFile(const std::string& Path);
bool IsShortcutFile(const std::string& Path);
bool IsExistingLink(const std::string& Path);
bool IsFolderLink(const std::string& Path, bool Resolve);
bool IsFolderLinkByIDList(const std::string& Path);
// A folder whose Desktop.Ini names a channel ([Channel] CDFURL).
bool IsChannelFolder(const std::string& Folder);

// Link helpers. GetLinkPath and GetLinkWorkDir never ask and give '' on any
// failure; the others pass a failed load or the user's Cancel on.
void GetLinkTarget(const std::string& LinkFile, std::string& Target);
void GetLinkPath(const std::string& LinkFile, std::string& Path);
void GetLinkWorkDir(const std::string& LinkFile, std::string& Dir);
PItemIDList GetLinkIDList(const std::string& LinkFile);
// "DELETE", "PRINT" or "PRINTTO" with the printer for links to the Recycle
// Bin, the Printers folder or a printer; '' otherwise.
void GetLinkDropInfo(const std::string& LinkFile, std::string& PrinterName, std::string& Verb);
// Every field of a shortcut for a launch button. FileName names the shortcut
// and receives its target's path; a target without one comes as PIDL (the
// caller's then).
bool ReadShortcut(std::string& FileName, PItemIDList& PIDL, std::string& Params, std::string& Description,
                  std::string& WorkDir, std::string& IconFile, WORD& IconIndex, WORD& ShowCmd, WORD& HotKey);
// Asks before a link to a remote computer is resolved; No is a silent abort.
void ConfirmRemoteLink(const std::string& LinkFile);
// The name for the link object; false (Buffer '') for one longer than a path may be.
bool StrToWide(const std::string& S, std::string& Buffer);
