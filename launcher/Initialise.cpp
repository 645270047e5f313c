/*
 * Runs the program's start-up and shut-down and decides where in the registry its settings live.
 * StartUp lets ParseCommandLine fix the start mode, root and key name before options, menus and
 * alarms are created, and the order matters because those globals are shared by all that follows.
 * The destructor saves the settings first and only then exports or unloads the hive that may hold
 * them. Install and uninstall leave StartUp early, so the shut-down has to cope with objects that
 * were never created.
 */
#include "Initialise.h"

#include <exception>
#include <string>

#include "LaunchButton.h"

#include "AlarmClock.h"
#include "FileMenuOptions.h"
#include "FileOperations.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "WinBase.h"
#include "WinGdi.h"
#include "WinReg.h"
#include "WinUser.h"

TStartMode StartMode = smNormal;
HKEY RegistryRoot = HKEY_CURRENT_USER;
// The leading backslash belongs to this form only; RegistryKeyName gives the name without it.
std::string RegistryBaseKey = "\\DravelinQZ";
std::string RegistryKeySuffix;
bool NetworkServerMode = false;

// The help file copy this run made in the Temp directory; only that copy is
// deleted at the end (the program may itself run from the Temp directory).
static std::string HelpFileCopy;

// ParseCommandLine appends to the base key, so a second start-up without this reset would build on
// the first, as in "\DravelinQZ_NET_NET".
void ResetRegistryLocationForTest() {
  StartMode = smNormal;
  RegistryRoot = HKEY_CURRENT_USER;
  RegistryBaseKey = "\\DravelinQZ";
  RegistryKeySuffix.clear();
  NetworkServerMode = false;
}

// In these formats "/" and ":" stand for the current separators, so the separators are set as
// well; otherwise the user's regional settings would show through.
void UnitInitialisations() {
  FormatSettings.ShortDateFormat = "dd/MM/yyyy";
  FormatSettings.ShortTimeFormat = "hh:mm";
  FormatSettings.DateSeparator = '/';
  FormatSettings.TimeSeparator = ':';
  FileMenuInitialization();
  LaunchButtonInitialization();
}

// The pointer is not kept: Application owns the component and destroys it, which runs the
// shut-down.
void CreateInitialise() { new TInitialise_QZ(Application); }

// The whole parameter must match, without regard to case, so "/RegistryKey:Work" is not found
// under "/RegistryKey"; SwitchValue reads that form. Counting starts at 1 because parameter 0 is
// the program.
bool HasSwitch(const std::string& Name) {
  for (int i = 1; i <= ParamCount(); ++i)
    if (SameText(ParamStr(i), Name)) return true;
  return false;
}

// The first match wins, and Value is empty if there is none. With "/RegistryKey" the prefix is 13
// characters long with its colon, so "/registrykey:Work" gives "Work", in the case it was typed
// and cut at 255 characters.
void SwitchValue(const std::string& Name, std::string& Value) {
  Value.clear();
  std::string prefix = UpperCase(Name) + ":";
  for (int i = 1; i <= ParamCount(); ++i) {
    std::string p = ParamStr(i);
    if (UpperCase(p).compare(0, prefix.size(), prefix) == 0) {
      Value = p.substr(prefix.size(), 255);
      return;
    }
  }
}

bool IsLocalRegistry() { return RegistryRoot == HKEY_CURRENT_USER; }
bool IsServerRegistry() { return !IsLocalRegistry(); }

// The Windows registry functions expect a subkey name without a leading backslash. The test for
// empty is needed because substr(1) throws on an empty string.
std::string RegistryKeyName() {
  return RegistryBaseKey.empty() ? std::string() : RegistryBaseKey.substr(1);
}

void RegistryHivePath(std::string& Path) {
  std::string dir;
  ProgramDir(dir);
  AddPath(dir, "REG_DATA", Path);
}

// The root changes only once the hive is mounted, so after a failure the settings are still read
// from the current user's registry.
static void LoadServerHive() {
  std::string hive;
  RegistryHivePath(hive);
  if (RegLoadKey(HKEY_LOCAL_MACHINE, RegistryKeyName().c_str(), hive.c_str()) == ERROR_SUCCESS) {
    RegistryRoot = HKEY_LOCAL_MACHINE;
    return;
  }
  ShowError("Failed to import registry data from network server.\r\rThe local registry will be used instead.");
}

// Only the first parameter selects the mode, while the switches below may stand anywhere.
void ParseCommandLine() {
  std::string first = ParamCount() >= 1 ? ParamStr(1) : std::string();
  if (SameText(first, "/Uninstall"))
    StartMode = smUninstall;
  else if (SameText(first, "/Install"))
    StartMode = smInstall;
  else if (SameText(first, "/Shell"))
    StartMode = smShell;
  else if (SameText(first, "/M"))
    StartMode = smMultiple;
  else
    StartMode = smNormal;
  // Install and uninstall work on the plain base key, whatever other switches are given.
  if (StartMode == smInstall || StartMode == smUninstall) return;

  std::string hive;
  RegistryHivePath(hive);
  // A hive file beside the program is used by itself only when it is on a remote path, and
  // "/NetLocalRegistry" prevents that. "/NetTestServer" forces the attempt in any case.
  bool loadHive = HasSwitch("/NetTestServer") ||
                  (FileOrFolderExists(hive) && IsRemotePath(hive) && !HasSwitch("/NetLocalRegistry"));
  if (loadHive) {
    LoadServerHive();
    return;
  }
  // At most one suffix applies, in this order of precedence. "/RegistryKey:Work" alone turns the
  // base key into "\DravelinQZ_Work".
  if (HasSwitch("/NetServer")) {
    NetworkServerMode = true;
    RegistryKeySuffix = "_NET";
  } else if (HasSwitch("/UserName")) {
    std::string user;
    GetUserNameStr(user);
    RegistryKeySuffix = "_" + user;
  } else {
    std::string value;
    SwitchValue("/RegistryKey", value);
    if (!value.empty()) RegistryKeySuffix = "_" + value;
  }
  RegistryBaseKey += RegistryKeySuffix;
}

void ExportRegistryHive() {
  std::string hive;
  RegistryHivePath(hive);
  HKEY key = 0;
  bool ok = RegOpenKeyEx(RegistryRoot, RegistryKeyName().c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS;
  if (ok) {
    SetFileAttributes(hive.c_str(), FILE_ATTRIBUTE_NORMAL);
    ok = RegSaveKey(key, hive.c_str(), nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  if (!ok) ShowError("Failed to export registry data.");
}

void LoadScreenCursors() {
  Screen->SetCursors(1, LoadCursor(0, "CR_HAND_POINT"));
  Screen->SetCursors(2, LoadCursor(0, "CR_HAND_TOUCH"));
  Screen->SetCursors(3, LoadCursor(0, "CR_MOVE_CONTROL"));
}

static LONG ChangeDisplayDepth(bool Test) {
  DEVMODE mode;
  mode.dmSize = 148;
  // Only the colour depth is marked as set, so the resolution and refresh rate are left alone.
  mode.dmFields = DM_BITSPERPEL;
  mode.dmBitsPerPel = 16;
  return ChangeDisplaySettings(&mode, Test ? CDS_TEST : CDS_UPDATEREGISTRY);
}

bool SetDisplayDepth(bool Test) {
  LONG r = ChangeDisplayDepth(Test);
  // A mode that needs a restart counts as available too.
  return r == DISP_CHANGE_SUCCESSFUL || r == DISP_CHANGE_RESTART;
}

// Options must exist by now. In the answer the low word is the button, 1 for Yes, and 0x10000 is
// the check box: 0x10001 means yes and do not ask again.
bool AskDisplayDepth() {
  if (!Options->data.ShowDisplayWarning) return false;
  int answer = ShowEnquiry(Application ? Application->Handle() : 0,
                           {"Your graphics display is configured for less than 32K colours\r"
                            "Certain Lumorra features require require at least 32K colours\r"
                            "to work properly. Would you like to adjust this setting now ?",
                            "Yes", "No", "0Don't show this dialog again"},
                           0);
  if (answer & 0x10000) Options->data.ShowDisplayWarning = false;
  return (answer & 0xFFFF) == 1;
}

void CheckDisplayDepth() {
  // 15 bits give 32768 colours, the 32K the question speaks of. The mode is tested before the user
  // is asked, so nobody is offered a depth the display refuses.
  if (GetColourDepth() >= 15) return;
  if (!SetDisplayDepth(true)) return;
  if (!AskDisplayDepth()) return;
  if (ChangeDisplayDepth(false) == DISP_CHANGE_RESTART) AskRestartWindows();
}

// 0x1234 becomes "1.234" and 0x1230 becomes "1.23". Only one final zero is dropped, so 0x1200
// reads "1.20".
void VersionText(WORD Version, std::string& S) {
  S = IntToHex(Version, 4);
  S.insert(1, ".");
  if (S.size() >= 5 && S[4] == '0') S = S.substr(0, 4);
}

namespace {

// The text of the exception being handled.
std::string CurrentExceptionText() {
  // Rethrowing is how the type is found, so this may only be called inside a catch block; with no
  // exception in flight, throw ends the program.
  try {
    throw;
  } catch (Exception& E) {
    return E.Message();
  } catch (std::exception& E) {
    return E.what();
  } catch (...) {
    return "Unknown exception";
  }
}

// One step of the shut-down: its failure is shown (a silent abort has shown
// its own box) and the next step runs.
template <class Fn>
void ShutDownStep(Fn&& Step) {
  try {
    Step();
  } catch (...) {
    // Showing the message may throw as well, and the destructor that runs these steps must not let
    // that out.
    try {
      ShowExceptionUnlessAbort();
    } catch (...) {
    }
  }
}

}  // namespace

TInitialise_QZ::TInitialise_QZ(TComponent* AOwner) : TComponent(AOwner) {
  // A start-up that fails is fatal; the component stays with its owner, so
  // the shut-down still runs at the end (and writes no settings).
  try {
    StartUp();
  } catch (...) {
    FatalError(CurrentExceptionText());
  }
}

void TInitialise_QZ::StartUp() {
  std::string help = ChangeFileExt(Application->ExeName(), ".HLP");
  Application->HelpFile = help;
  HelpFileCopy.clear();
  if (ProgramDriveType() == DRIVE_REMOTE) {
    std::string temp, copy;
    TempDirNoSlash(temp);
    AddPath(temp, ExtractFileName(help), copy);
    // If the copy fails, the help file stays the one on the remote drive and HelpFileCopy stays
    // empty, so nothing is deleted at the end.
    if (CopyFile(help.c_str(), copy.c_str(), FALSE)) {
      Application->HelpFile = copy;
      HelpFileCopy = copy;
    }
  }
  LoadScreenCursors();
  InitLibrary();
  ParseCommandLine();
  if (StartMode == smUninstall) return;
  CreateOptions();
  if (StartMode == smInstall) return;
  CreateFileMenuOptions();
  InstallHintWindowEx();
  std::string dir, startup;
  ProgramDir(dir);
  AddPath(dir, "Startup", startup);
  DWORD attr = GetFileAttributes(startup.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) OpenFolderItems(startup);
  AlarmTimer = new TAlarmTimer(this);
  AlarmTimer->LoadAlarms();
  AlarmTimer->CheckAlarms({hoHourly}, true);
  CheckDisplayDepth();
}

TInitialise_QZ::~TInitialise_QZ() {
  // Nothing may leave a destructor: a step that fails (a full disk) is
  // reported and the others still run.
  bool loadedSettings = StartMode == smNormal || StartMode == smMultiple || StartMode == smShell;
  if (!FatalErrorFlag) {
    ShutDownStep([] {
      if (Options) Options->Save(false);
    });
    if (loadedSettings) {
      ShutDownStep([] {
        if (FileMenuOptions) FileMenuOptions->Save(false);
      });
      // This follows both saves, because the export must contain what they wrote and unloading
      // takes the key away. The two cases exclude each other: ParseCommandLine returns after
      // trying a hive and never reaches "/NetServer".
      ShutDownStep([] {
        if (NetworkServerMode)
          ExportRegistryHive();
        else if (!IsLocalRegistry())
          RegUnLoadKey(RegistryRoot, RegistryKeyName().c_str());
      });
    }
  }
  ShutDownStep([] {
    if (HelpFileCopy.empty()) return;
    std::string dir, temp;
    dir = ExtractFileDir(Application->HelpFile);
    TempDirNoSlash(temp);
    if (SameText(dir, temp)) DeleteFile(HelpFileCopy.c_str());
    HelpFileCopy.clear();
  });
  ShutDownStep([] { DoneLibrary(); });
  // The timer is also owned by this component. Deleting it here takes it off the owner's list, so
  // the base destructor does not free it again.
  delete AlarmTimer;
  AlarmTimer = nullptr;
}
