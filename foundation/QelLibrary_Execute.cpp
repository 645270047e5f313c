// Shell execution: the one way the program starts programs, opens documents
// and folders and applies verbs to files and shell objects; the verbs of file
// types, the program that opens a document, how a file name is handed over.
#include "QelLibrary.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Classes.h"
#include "FileOperations.h"
#include "File_Menu.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinReg.h"
#include "WinUser.h"

namespace {

// Starts programs, opens documents and applies verbs through ExecuteEx, to which ExecuteFile and
// ExecuteIDList are short ways in. ExecuteEx settles the name, item list and verb, deals itself
// with file deletion and the checks before printing, then chooses between name and item list and
// calls ShellExecuteEx. ModalBusy is set during that call and turns away any further one. The
// remaining functions read verbs from HKEY_CLASSES_ROOT, find the program for a document and shape
// file names as parameters.
const WORD kIdListVerbs = ShellVerbBit(svProperties) | ShellVerbBit(svAutoRun) | ShellVerbBit(svPlay) |
                          ShellVerbBit(svOpenAs);  // $704
const WORD kFolderVerbs = ShellVerbBit(svDefault) | ShellVerbBit(svOpen) | ShellVerbBit(svExplore) |
                          ShellVerbBit(svFind);  // $1B

bool DirectoryExists(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FixOpenBugOn() { return Options ? Options->data.FixOpenBug : TOptionsData().FixOpenBug; }

// Returns 0 on failure, and for an empty name, which would otherwise open the root of the classes
// itself. The caller must close a key it gets.
HKEY OpenClassesKey(const std::string& SubKey) {
  HKEY key = 0;
  if (SubKey.empty() || RegOpenKeyEx(HKEY_CLASSES_ROOT, SubKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  return key;
}

// The default value of a key; '' when it has none or is no text.
std::string DefaultValue(HKEY Key) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(Key, "", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return "";
  // Registry text may be stored without its closing zero, so the zero-filled extra byte ends the
  // string.
  std::vector<char> buf(size + 1, 0);
  DWORD got = size + 1;
  if (RegQueryValueEx(Key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) != ERROR_SUCCESS) return "";
  return std::string(buf.data());
}

std::string ClassesDefault(const std::string& SubKey) {
  HKEY key = OpenClassesKey(SubKey);
  if (!key) return "";
  std::string v = DefaultValue(key);
  RegCloseKey(key);
  return v;
}

bool ClassesKeyExists(const std::string& SubKey) {
  HKEY key = OpenClassesKey(SubKey);
  if (key) RegCloseKey(key);
  return key != 0;
}

std::vector<std::string> SubKeyNames(HKEY Key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    // Key names have at most 255 characters, so with the closing zero they fit.
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyEx(Key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

std::string Capitalised(const std::string& S) {
  std::string r;
  CapitaliseVerb(S, r);
  return r;
}

// The form windows of the component tree below Owner.
void CollectFormWindows(TComponent* Owner, std::vector<HWND>& Windows) {
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    TComponent* c = Owner->Components(i);
    // HandleAllocated is asked first because in the VCL reading Handle would create the window.
    if (auto* f = dynamic_cast<TForm*>(c); f && f->HandleAllocated()) Windows.push_back(f->Handle());
    CollectFormWindows(c, Windows);
  }
}

struct ForwardSearch {
  HWND App;
  std::vector<HWND> Forms;
};

BOOL BringForwardIfOther(HWND Wnd, LPARAM Param) {
  const ForwardSearch& s = *reinterpret_cast<const ForwardSearch*>(Param);
  // What passes is a visible window of the main thread that is neither the application window nor
  // one of its forms, such as a dialog the shell has opened on this thread.
  if (Wnd != s.App && IsWindowVisible(Wnd) && GetWindowThreadProcessId(Wnd, nullptr) == MainThreadId &&
      std::find(s.Forms.begin(), s.Forms.end(), Wnd) == s.Forms.end())
    SetForegroundWindow(Wnd);
  return TRUE;
}

}  // namespace

// Case does not matter. An empty verb matches the first text and gives the svDefault bit, while an
// unlisted verb such as "Edit" gives 0 and so meets none of the bit tests in ExecuteEx.
WORD ShellVerbCode(const std::string& Verb) {
  static const char* const kTexts[] = {"", "Open", "Explore", "Find", "Properties", "Delete",
                                       "Print", "PrintTo", "AutoRun", "Play", "OpenAs"};
  static const TShellVerb kValues[] = {svDefault, svOpen,    svExplore,  svFind, svProperties, svDelete,
                                       svPrint,   svPrintTo, svAutoRun, svPlay, svOpenAs};
  for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i)
    if (SameText(Verb, kTexts[i])) return ShellVerbBit(kValues[i]);
  return 0;
}

int ExecuteEx(const std::string& Verb, const std::string& FileName, PItemIDList PIDL, const std::string& Params,
              const std::string& Directory, WORD ShowCmd, WORD HotKey) {
  int result = 0;
  WindowActivated = true;
  // The end of the call, however it ends (the silent abort of a shortcut's
  // question included): the list made here goes, and a switched default
  // printer gets its restore countdown.
  struct Finish {
    // Holds only a list made in this call; a list passed in by the caller is not freed here.
    TPIDLHolder Own;
    bool PrinterSwitched = false;
    ~Finish() {
      if (PrinterSwitched) RestartPrinterTimer();
    }
  } finish;

  // A hot key without modifiers is only a function key.
  if ((HotKey >> 8) == 0 && ((HotKey & 0xFF) < 0x70 || (HotKey & 0xFF) > 0x87)) HotKey = 0;

  // The shell call below can pump messages, so a second request can arrive before the first has
  // returned. It starts nothing and brings the waiting window to the front instead.
  if (ModalBusy) {
    BringForwardOtherWindows();
    return 0;
  }

  // These copies are changed on the way down, and info later points into their text, so they must
  // outlive the shell call.
  std::string verb = Verb, fileName = FileName, params = Params, directory = Directory;
  PItemIDList pidl = PIDL;
  // A missing name is taken from the list and may stay empty for an object that has no path. An
  // existing name gets a fresh list, which replaces the one passed in.
  if (fileName.empty()) {
    PathFromIDList(PIDL, fileName);
  } else if (FileOrFolderExists(fileName)) {
    finish.Own.PIDL = GetIDList(fileName);
    pidl = finish.Own.PIDL;
  }
  if (fileName.empty() && !pidl) return 0;

  if (!fileName.empty() && SameText(verb, OpenFilesVerb)) {
    if (OpenFolderItems(fileName)) result = 32;
    return result;
  }

  SHELLEXECUTEINFO info;
  info.cbSize = SHELLEXECUTEINFO_SIZE_W32;
  // The hot key field counts only with its mask bit, and the DDE flag makes the call wait until
  // the conversation has ended.
  info.fMask = SEE_MASK_HOTKEY | SEE_MASK_FLAG_DDEWAIT;
  bool isLink = IsLinkFile(fileName);

  // An empty verb is turned into the real one here, since the verb code and the DDE test depend on
  // it. Links keep the empty verb, and so does a type without a registered one.
  if (verb.empty() && !fileName.empty() && !isLink) {
    if (DirectoryExists(fileName) || IsDriveRoot(fileName))
      verb = "Open";
    else
      GetFileVerbs(ExtractFileExt(fileName), nullptr, verb);
  }

  const WORD code = ShellVerbCode(verb);

  // Properties go ahead only for an object that reports a property sheet; anything else just
  // beeps.
  if (code == ShellVerbBit(svProperties) &&
      (!pidl || IsDesktopPIDL(pidl) || !HasAttributes(pidl, SFGAO_HASPROPSHEET))) {
    MessageBeep(0);
    return 0;
  }

  if (!fileName.empty()) {
    // 33 follows the shell's convention that results above 32 mean success. Objects without a file
    // name are deleted by the shell call further down.
    if (code == ShellVerbBit(svDelete)) {
      // The program's own file operation; no shell call.
      return DeleteFiles(fileName) ? 33 : 0;
    }
    // Printing applies to the link's target. The link test is repeated because that target may be
    // a link too.
    if ((code == ShellVerbBit(svPrint) || code == ShellVerbBit(svPrintTo)) && isLink) {
      std::string target;
      GetLinkTarget(fileName, target);
      fileName = target;
      isLink = IsLinkFile(fileName);
    }
    if (code == ShellVerbBit(svPrint)) {
      // During the countdown the default printer is still the switched one, so a plain "Print"
      // would go to the wrong device.
      int seconds = PrinterTimerSecondsLeft();
      if (seconds != 0) {
        ShowInformation("The default printer is in flux.\rTry again in " + IntToStr(seconds) +
                        " seconds or use \"Print To\".");
        return 0;
      }
    }
    if (code == ShellVerbBit(svPrintTo)) {
      bool switched = false, usePrint = false;
      // On success there are three outcomes: a switched default printer needs "Print" without
      // parameters, usePrint keeps the parameters but changes the verb, and otherwise "PrintTo"
      // stays.
      if (!PreparePrintTo(fileName, params, switched, usePrint)) {
        ShowInformation(fileName + " cannot or shall not be printed.\r\rYou may wish to try the default printer instead.");
        return 0;
      }
      if (switched) {
        verb = "Print";
        params.clear();
        // Read by the destructor of Finish, so the countdown starts on every later way out,
        // exceptions included.
        finish.PrinterSwitched = true;
      } else if (usePrint) {
        verb = "Print";
      }
    }
  }

  // From here an empty fileName means that the item list names the object. Clearing it also skips
  // the search for a working directory below.
  if (code & kIdListVerbs) {
    info.fMask |= SEE_MASK_INVOKEIDLIST;
    fileName.clear();
  } else if ((code & kFolderVerbs) && IsFolderPIDL(pidl)) {
    info.fMask |= SEE_MASK_IDLIST;
    fileName.clear();
  } else if (fileName.empty()) {
    info.fMask |= SEE_MASK_INVOKEIDLIST;
    // The object's own default verb: "Open" is not every object's verb.
    if (code == ShellVerbBit(svOpen) && FixOpenBugOn()) verb.clear();
  } else if (isLink && code == ShellVerbBit(svOpen) && FixOpenBugOn()) {
    // The target is opened in place of the link. The working directory is the caller's, else the
    // link's own, else the folder of the target.
    std::string target;
    GetLinkTarget(fileName, target);
    if (target.empty()) {
      verb.clear();  // a link to a shell object opens with its default verb
    } else {
      if (directory.empty()) GetLinkWorkDir(fileName, directory);
      fileName = target;
      if (directory.empty()) directory = ExtractFileDir(target);
    }
  }

  // Only files still lack a directory worth finding here. An existing file uses its own folder; a
  // bare program name that is no path from here uses the folder of the executable found for it.
  if (directory.empty() && !fileName.empty() && !IsLinkFile(fileName) && !DirectoryExists(fileName)) {
    if (FileOrFolderExists(fileName)) {
      ExtractDir(fileName, directory);
    } else {
      std::string exe;
      GetExecutable(fileName, exe);
      if (!exe.empty()) ExtractDir(exe, directory);
    }
  }

  info.hwnd = GetMainFormHandle();
  info.lpVerb = verb.c_str();
  info.lpFile = fileName.c_str();
  // The list is ignored unless one of the item list bits was set in fMask above.
  info.lpIDList = pidl;
  info.lpParameters = params.c_str();
  info.lpDirectory = directory.c_str();
  info.nShow = ShowCmd;
  info.dwHotKey = HotKey;

  // The application comes to the front first, except for folders, DDE verbs and while the items of
  // a folder are being opened.
  if (!OpeningFolderItems && !DirectoryExists(fileName) && !VerbUsesDDE(ExtractFileExt(fileName), verb))
    ActivateApplication();
  ShowHourglass();
  {
    // The destructor clears the flag even if the call throws; left set, it would make every later
    // ExecuteEx return at once.
    struct Busy {
      Busy() { ModalBusy = true; }
      ~Busy() { ModalBusy = false; }
    } busy;
    ShellExecuteEx(&info);
  }
  // hInstApp carries a number, not a handle: above 32 is success, lower values are error codes.
  result = static_cast<int>(info.hInstApp);
  if (result == SE_ERR_ACCESSDENIED) {
    std::string text = "If you just received a Windows message saying\r\"Access is denied\", the operation \"" +
                       verb + "\" is\rprobably invalid.";
    // The hint is limited to the cases the option would change: "Open" on a link or on an object
    // without a file name.
    if (SameText(verb, "Open") && (fileName.empty() || IsLinkFile(fileName)) && !FixOpenBugOn())
      text += "\r\rTry placing a tick in the checkbox \"Options|Fix Open bug\".";
    ShowInformation(text);
  }
  // Files returned early through DeleteFiles, so only objects named by their list come here.
  if (code == ShellVerbBit(svDelete) && fileName.empty()) {
    // The open file menus of the parent folder show what is left.
    TPIDLHolder parent(ParentPIDL(pidl));
    if (FolderMonitor) FolderMonitor->RefreshFolder("", parent.PIDL);
  }
  return result;
}

int ExecuteFile(const std::string& Verb, const std::string& FileName, const std::string& Params) {
  return ExecuteEx(Verb, FileName, NilPIDL, Params, "", ShowCmdForVerb(Verb), 0);
}

int ExecuteIDList(const std::string& Verb, PItemIDList PIDL, const std::string& Params) {
  return ExecuteEx(Verb, "", PIDL, Params, "", ShowCmdForVerb(Verb), 0);
}

WORD ShowCmdForVerb(const std::string& Verb) {
  // The program that prints a document is asked to stay hidden.
  return SameText(Verb, "Print") || SameText(Verb, "PrintTo") ? SW_HIDE : SW_SHOWNORMAL;
}

void ActivateApplication() {
  if (Application) SetForegroundWindow(Application->Handle());
}

void BringForwardOtherWindows() {
  ForwardSearch s;
  s.App = Application ? Application->Handle() : 0;
  if (Application) CollectFormWindows(Application, s.Forms);
  // EnumWindows returns only after the last callback, so passing the address of a local is sound.
  EnumWindows(BringForwardIfOther, reinterpret_cast<LPARAM>(&s));
}

// An extension is first mapped to its type, as ".txt" to "txtfile"; a name without a dot is taken
// as the type. The default verb is the Shell key's own value, else "Open" if present, else the
// first subkey. If the type or its Shell key is missing, Verbs keeps its old content.
void GetFileVerbs(const std::string& TypeOrExt, TStringList* Verbs, std::string& DefaultVerb) {
  DefaultVerb.clear();
  if (TypeOrExt.empty()) return;
  try {
    std::string type = TypeOrExt;
    if (type[0] == '.') {
      type = ClassesDefault(TypeOrExt);
      if (type.empty()) return;
    }
    HKEY shell = OpenClassesKey(type + "\\Shell");
    if (!shell) return;
    // Closes the key on each way out, including the early return without a list and an exception.
    struct Closer {
      HKEY K;
      ~Closer() { RegCloseKey(K); }
    } closer{shell};
    DefaultVerb = Capitalised(DefaultValue(shell));
    std::vector<std::string> names = SubKeyNames(shell);
    auto hasOpen = [&] {
      for (const std::string& n : names)
        if (SameText(n, "Open")) return true;
      return false;
    };
    if (!Verbs) {
      if (DefaultVerb.empty()) DefaultVerb = hasOpen() ? "Open" : (names.empty() ? "" : names.front());
      return;
    }
    // The list holds this type's verbs only, whatever it held before.
    Verbs->Clear();
    for (const std::string& n : names) {
      std::string verbKey = type + "\\Shell\\" + n;
      // The -1 is only a mark for VerbUsesDDE to compare with; it points to no object and must not
      // be freed or followed.
      TObject* dde = ClassesKeyExists(verbKey + "\\ddeexec") ? reinterpret_cast<TObject*>(-1) : nullptr;
      Verbs->AddObject(Capitalised(n) + "=" + Capitalised(ClassesDefault(verbKey)), dde);
    }
    if (DefaultVerb.empty() && Verbs->Count() > 0) DefaultVerb = hasOpen() ? "Open" : Verbs->Names(0);
  } catch (...) {
    // Registry failures leave what was found so far.
  }
}

bool VerbUsesDDE(const std::string& Ext, const std::string& Verb) {
  if (Ext.empty()) return false;
  TStringList verbs;
  std::string defaultVerb;
  GetFileVerbs(Ext, &verbs, defaultVerb);
  for (int i = 0; i < verbs.Count(); ++i)
    if (SameText(verbs.Names(i), Verb)) return verbs.Objects(i) == reinterpret_cast<TObject*>(-1);
  return false;
}

// The verb's key alone is enough; whether a command stands below it is not checked.
bool HasVerb(const std::string& Ext, const std::string& Verb) {
  try {
    if (Ext.empty() || Ext[0] != '.') return false;
    std::string type = ClassesDefault(Ext);
    return !type.empty() && ClassesKeyExists(type + "\\Shell\\" + Verb);
  } catch (...) {
    return false;
  }
}

// Rejoins a path that was cut by a zero at a space. With "C:\My", a zero and "App.exe %1" in the
// buffer, the zero at index 5 becomes a space; "C:\My App.exe %1" is no file, so the cut at the
// last space leaves "C:\My App.exe". If nothing follows the zero, that last space is the one just
// added and the old text returns.
void RepairExecutablePath(char* Buffer, int Size) {
  if (!Buffer || Size <= 0) return;
  size_t size = static_cast<size_t>(Size);
  size_t first = strnlen(Buffer, size);
  if (first + 1 >= size || FileExists(std::string(Buffer, first))) return;
  Buffer[first] = ' ';
  std::string joined(Buffer, strnlen(Buffer, size));
  if (joined.size() >= size) {
    // No end left in the buffer: cut where the first text ended.
    Buffer[first] = 0;
    return;
  }
  if (FileExists(joined)) return;
  size_t space = joined.rfind(' ');
  if (space != std::string::npos) Buffer[space] = 0;
}

void GetExecutable(const std::string& FileName, std::string& Exe) {
  Exe.clear();
  std::memset(LibPathBuffer, 0, sizeof LibPathBuffer);
  if (FileName.empty()) return;
  bool link = IsLinkFile(FileName), pif = IsPifFile(FileName);
  // A link or PIF that does not exist gives an empty Exe; an existing PIF is returned as its own
  // program.
  if ((link || pif) && !FileExists(FileName)) return;
  std::string name = FileName;
  if (link) GetLinkPath(FileName, name);
  if (name.empty() || IsPifFile(name)) {
    Exe = name;
    return;
  }
  // RepairExecutablePath reads past the first zero, so text left from an earlier use would be
  // joined to the path.
  std::memset(LibPathBuffer, 0, sizeof LibPathBuffer);
  if (FindExecutable(name.c_str(), "", LibPathBuffer) <= 32) {
    std::memset(LibPathBuffer, 0, sizeof LibPathBuffer);
    return;
  }
  if (!Options || Options->data.FixFindExecBug) RepairExecutablePath(LibPathBuffer, LibPathBufferSize);
  Exe.assign(LibPathBuffer, strnlen(LibPathBuffer, sizeof LibPathBuffer));
}

// Flag 4 replaces a link by its target, keeping the link if it has none. Flag 16 returns the name
// unquoted and ends there. Flag 2 asks for the long name and wins over flag 1, the short one; with
// neither, the program decides.
void FormatParam(const std::string& Path, const std::string& Program, BYTE Flags, std::string& R) {
  std::string r = Path;
  if ((Flags & 4) && IsLinkFile(Path)) {
    GetLinkTarget(Path, r);
    if (r.empty()) r = Path;
  }
  if (Flags & 16) {
    R = r;
    return;
  }
  // Every form is one parameter however the name is spelt: the program is
  // handed exactly the file.
  bool longName;
  if (Flags & 2) {
    longName = true;
  } else if (Flags & 1) {
    longName = false;
  } else {
    // These three types get the short name at once; for others the program behind them is looked
    // up. If none is found, IsWin4App answers true and the long name is used.
    std::string ext = ExtractFileExt(Program);
    if (SameText(ext, ".Com") || SameText(ext, ".Pif") || SameText(ext, ".Bat")) {
      longName = false;
    } else {
      std::string exe;
      GetExecutable(Program, exe);
      longName = IsWin4App(exe);
    }
  }
  std::string name;
  if (longName)
    name = r;
  else
    GetShortPath(r, name);
  QuoteParam(name, R);
}

bool IsWin4App(const std::string& Exe) {
  std::string exe = Exe;
  if (IsLinkFile(exe) || IsPifFile(exe)) GetLinkTarget(Exe, exe);
  if (exe.empty()) return true;
  // The high word holds the version as major and minor bytes: 0x0400 is 4.0 and passes, 0x030A is
  // 3.10 and does not.
  return HIWORD(GetExeType(exe.c_str())) >= 0x0400;
}
