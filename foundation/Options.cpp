/*
 * Holds the program's options in one global object, reads them from the registry and writes them
 * back. CreateOptions must run first: it works out the defaults that depend on the Windows
 * directories, loads the stored values, and then copies some of them into the set used for a
 * reset. Hints and the taskbar hot key also act outside the data, on the application and on the
 * taskbar window, so they have setters that change both. Backup and Restore keep one earlier copy
 * of the data, so that changes can be taken back.
 */
#include "Options.h"

#include "Forms.h"
#include "Initialise.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "RegistryEx.h"

// Null until CreateOptions has run; the message boxes test for that, since they may be needed
// earlier.
TOptions* Options = nullptr;

static TOptionsData MakeResetDefaults() {
  TOptionsData d;
  // CreateOptions later replaces the install dialog and display warning values with the loaded
  // ones. The hint setting stays false, so a reset turns it off.
  d.ShowHintForToday = false;
  d.ShowInstallDialog = false;
  d.ShowDisplayWarning = false;
  return d;
}

TOptionsData OptionsResetDefaults = MakeResetDefaults();

static const char* const kOptionsKey = "\\Options";

// Deleting a null pointer does nothing, so this also holds when Backup was never called.
TOptions::~TOptions() { delete backup; }

void CreateOptions() {
  std::string dir;
  WindowsDir(dir);
  // With C:\WINDOWS this gives C:\WINDOWS\SendTo\. It has to be set before Load, which takes its
  // fallback for SendToPath and QuickViewCommand from here.
  OptionsResetDefaults.SendToPath = dir + "\\SendTo\\";
  SystemDir(dir);
  OptionsResetDefaults.QuickViewCommand = dir + "\\Viewers\\QuikView.exe";
  delete Options;
  // The global is assigned before Load, because a failure there shows a message box, which reads
  // the options through this pointer.
  Options = new TOptions();
  Options->Load();
  const TOptionsData& d = Options->data;
  // A reset assigns the whole set, so the fields copied here keep the value they had at loading
  // instead of going back to a built-in default.
  OptionsResetDefaults.AboutColorScheme = d.AboutColorScheme;
  OptionsResetDefaults.ShowInstallDialog = d.ShowInstallDialog;
  OptionsResetDefaults.SendToPath = d.SendToPath;
  OptionsResetDefaults.QuickViewCommand = d.QuickViewCommand;
  OptionsResetDefaults.ForcePrintToTimeOut = d.ForcePrintToTimeOut;
  OptionsResetDefaults.ShowDisplayWarning = d.ShowDisplayWarning;
}

// A stored value outside its valid range loads as its load default: the grid
// step and the slide steps divide, and buttons need a size.
static int InRange(int Value, int Low, int High, int Default) {
  // Both limits are valid and nothing is clamped: for 1 to 36, a stored 36 stays, while 0 and 37
  // both give the default.
  return Value < Low || Value > High ? Default : Value;
}

// Button sizes are window sizes: 16-bit numbers on Windows 95.
constexpr int kMaxSize = 32767;

void TOptions::Load() {
  // Every field starts from its load default, so a failure part way leaves
  // defaults (not zeros) for what was not read.
  TOptionsData defaults;
  defaults.SendToPath = OptionsResetDefaults.SendToPath;
  defaults.QuickViewCommand = OptionsResetDefaults.QuickViewCommand;
  // The defaults stay in a separate copy because each read below needs its own fallback, while
  // data is being overwritten field by field.
  data = defaults;
  TRegistryEx* reg = nullptr;
  try {
    reg = TRegistryEx::CreateKey(RegistryBaseKey + kOptionsKey, false);
    TOptionsData& d = data;
    d.LW_OneVisibleWindow = reg->ReadBool("LW_OneVisibleWindow", defaults.LW_OneVisibleWindow);
    d.LW_MoveSmallWindows = reg->ReadBool("LW_MoveSmallWindows", defaults.LW_MoveSmallWindows);
    // The upper limit is the largest 32-bit integer, so only zero and negative numbers are turned
    // down.
    d.LW_WindowMoves = InRange(reg->ReadInteger("LW_WindowMoves", defaults.LW_WindowMoves), 1, 0x7FFFFFFF,
                               defaults.LW_WindowMoves);
    d.LW_Granularity = InRange(reg->ReadInteger("LW_Granularity", defaults.LW_Granularity), 1, 36,
                               defaults.LW_Granularity);
    d.LB_DefaultWidth = InRange(reg->ReadInteger("LB_DefaultWidth", defaults.LB_DefaultWidth), 1, kMaxSize,
                                defaults.LB_DefaultWidth);
    d.LB_DefaultHeight = InRange(reg->ReadInteger("LB_DefaultHeight", defaults.LB_DefaultHeight), 1, kMaxSize,
                                 defaults.LB_DefaultHeight);
    d.LB_FolderHeight = InRange(reg->ReadInteger("LB_FolderHeight", defaults.LB_FolderHeight), 1, kMaxSize,
                                defaults.LB_FolderHeight);
    d.LB_HighlightButtons = reg->ReadBool("LB_HighlightButtons", defaults.LB_HighlightButtons);
    d.LB_DeleteEnabled = reg->ReadBool("LB_DeleteEnabled", defaults.LB_DeleteEnabled);
    d.LB_DeleteWarning = reg->ReadBool("LB_DeleteWarning", defaults.LB_DeleteWarning);
    d.LB_ResolveAllLinks = reg->ReadBool("LB_ResolveAllLinks", defaults.LB_ResolveAllLinks);
    d.LB_ResolveFolderLinks = reg->ReadBool("LB_ResolveFolderLinks", defaults.LB_ResolveFolderLinks);
    d.MB_Special = reg->ReadBool("MB_Special", defaults.MB_Special);
    d.MB_AlwaysOnTop = reg->ReadBool("MB_AlwaysOnTop", defaults.MB_AlwaysOnTop);
    d.MB_Silent = reg->ReadBool("MB_Silent", defaults.MB_Silent);
    d.MB_Animate = reg->ReadBool("MB_Animate", defaults.MB_Animate);
    d.ShowInstallDialog = reg->ReadBool("ShowInstallDialog", defaults.ShowInstallDialog);
    d.ShowDisplayWarning = reg->ReadBool("ShowDisplayWarning", defaults.ShowDisplayWarning);
    d.ShowHintForToday = reg->ReadBool("ShowHintForToday", defaults.ShowHintForToday);
    d.AboutColorScheme = reg->ReadColor("AboutColorScheme", defaults.AboutColorScheme);
    d.RegEdit = reg->ReadString("RegEdit", defaults.RegEdit);
    d.SysEdit = reg->ReadString("SysEdit", defaults.SysEdit);
    d.CustomColors = reg->ReadString("CustomColors", defaults.CustomColors);
    d.SaveSettings = reg->ReadBool("SaveSettings", defaults.SaveSettings);
    d.WarnBeforeClosing = reg->ReadBool("WarnBeforeClosing", defaults.WarnBeforeClosing);
    d.FixFindExecBug = reg->ReadBool("FixFindExecBug", defaults.FixFindExecBug);
    d.FixOpenBug = reg->ReadBool("FixOpenBug", defaults.FixOpenBug);
    d.ForcePrintTo = reg->ReadBool("ForcePrintTo", defaults.ForcePrintTo);
    // Goes through the setter so that the application follows the stored value at once.
    SetEnableHints(reg->ReadBool("EnableHints", defaults.EnableHints));
    // Hot keys are 16 bits: the virtual key in the low byte, the modifiers in the high byte.
    WORD hotKey = static_cast<WORD>(reg->ReadInteger("TaskbarHotKey", 0) & 0xFFFF);
    d.TaskbarHotKey = hotKey;
    // A stored 0 is recorded in the data, but the taskbar is left with whatever hot key it has.
    if (hotKey != 0) SetTaskbarHotKey(hotKey);
    // Save writes none of the last three values, so changes to them in memory do not reach the
    // registry from here.
    d.SendToPath = reg->ReadString("SendToPath", defaults.SendToPath);
    d.QuickViewCommand = reg->ReadString("QuickViewCommand", defaults.QuickViewCommand);
    d.ForcePrintToTimeOut = reg->ReadInteger("ForcePrintToTimeOut", defaults.ForcePrintToTimeOut);
  } catch (...) {
    // The key is still null if opening it failed, and the delete then does nothing. Fields read
    // before the failure keep their stored values and the rest keep their defaults; the program
    // carries on with that mixture.
    delete reg;
    ShowError("Failed to load Options Correctly");
    return;
  }
  delete reg;
}

void TOptions::Save(bool Force) {
  // Leaves without a message, even when Force is set.
  if (IsServerRegistry()) return;
  TRegistryEx* reg = nullptr;
  try {
    reg = TRegistryEx::CreateKey(RegistryBaseKey + kOptionsKey, true);
    const TOptionsData& d = data;
    // These three are written even when saving is switched off. SaveSettings has to be among them,
    // or switching it off would itself be forgotten by the next start.
    reg->WriteBool("SaveSettings", d.SaveSettings);
    reg->WriteBool("ShowInstallDialog", d.ShowInstallDialog);
    reg->WriteBool("ShowDisplayWarning", d.ShowDisplayWarning);
    // Force writes everything once without changing the user's SaveSettings choice.
    if (d.SaveSettings || Force) {
      reg->WriteInteger("LW_Granularity", d.LW_Granularity);
      reg->WriteBool("LW_OneVisibleWindow", d.LW_OneVisibleWindow);
      reg->WriteBool("LW_MoveSmallWindows", d.LW_MoveSmallWindows);
      reg->WriteInteger("LW_WindowMoves", d.LW_WindowMoves);
      reg->WriteInteger("LB_DefaultWidth", d.LB_DefaultWidth);
      reg->WriteInteger("LB_DefaultHeight", d.LB_DefaultHeight);
      reg->WriteInteger("LB_FolderHeight", d.LB_FolderHeight);
      reg->WriteBool("LB_HighlightButtons", d.LB_HighlightButtons);
      reg->WriteBool("LB_DeleteEnabled", d.LB_DeleteEnabled);
      reg->WriteBool("LB_DeleteWarning", d.LB_DeleteWarning);
      reg->WriteBool("LB_ResolveAllLinks", d.LB_ResolveAllLinks);
      reg->WriteBool("LB_ResolveFolderLinks", d.LB_ResolveFolderLinks);
      reg->WriteBool("MB_Special", d.MB_Special);
      reg->WriteBool("MB_AlwaysOnTop", d.MB_AlwaysOnTop);
      reg->WriteBool("MB_Silent", d.MB_Silent);
      reg->WriteBool("MB_Animate", d.MB_Animate);
      reg->WriteColor("AboutColorScheme", d.AboutColorScheme);
      reg->WriteString("RegEdit", d.RegEdit);
      reg->WriteString("SysEdit", d.SysEdit);
      reg->WriteString("CustomColors", d.CustomColors);
      reg->WriteInteger("TaskbarHotKey", d.TaskbarHotKey);
      reg->WriteBool("ShowHintForToday", d.ShowHintForToday);
      reg->WriteBool("WarnBeforeClosing", d.WarnBeforeClosing);
      reg->WriteBool("FixFindExecBug", d.FixFindExecBug);
      reg->WriteBool("FixOpenBug", d.FixOpenBug);
      reg->WriteBool("ForcePrintTo", d.ForcePrintTo);
      reg->WriteBool("EnableHints", d.EnableHints);
    }
  } catch (...) {
    delete reg;
    ShowError("Failed to save options correctly.");
    return;
  }
  delete reg;
}

void TOptions::Backup() {
  // The copy is allocated once and then overwritten, so only the latest backup exists. Restore
  // does not use it up and can be called again.
  if (!backup) backup = new TOptionsData();
  *backup = data;
}

void TOptions::Restore() {
  if (!backup) return;
  data = *backup;
  // Assigning the data alone would not reach the application, so the restored value is sent
  // through the setter.
  SetEnableHints(data.EnableHints);
  if (data.TaskbarHotKey != 0) SetTaskbarHotKey(data.TaskbarHotKey);
}

void TOptions::ResetToDefaults() {
  // Must be read before the data is overwritten, as it decides below whether the taskbar has a hot
  // key to replace.
  bool hadHotKey = data.TaskbarHotKey != 0;
  // The custom colours are carried across the assignment, so a reset does not lose them.
  std::string colors = data.CustomColors;
  data = OptionsResetDefaults;
  data.CustomColors = colors;
  SetEnableHints(data.EnableHints);
  // If there was a hot key and the default is 0, the call with 0 removes it from the taskbar. When
  // both are 0 the taskbar is not touched.
  if (hadHotKey || data.TaskbarHotKey != 0) SetTaskbarHotKey(data.TaskbarHotKey);
}

void TOptions::SetTaskbarHotKey(WORD Value) {
  // Stored first, so the choice is kept for saving even when no taskbar window is found.
  data.TaskbarHotKey = Value;
  HWND taskbar = FindTaskbar();
  if (taskbar) SetWindowHotKey(taskbar, Value);
}

void TOptions::SetEnableHints(bool Value) {
  data.EnableHints = Value;
  // Without an application object the value is still recorded in the data.
  if (Application) Application->SetShowHint(Value);
}
