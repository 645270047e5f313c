// The program-wide options, kept under "\Options" below the base key.
#pragma once
#include <string>

#include "Graphics.h"
#include "WinTypes.h"

// A plain value type: assigning one to another copies the whole set, strings included, and a new
// instance starts from the initialisers below.
struct TOptionsData {
  int LW_Granularity = 4;
  bool LW_OneVisibleWindow = true;
  bool LW_MoveSmallWindows = true;
  // SlideWindow takes this many steps when its caller passes a count below 1.
  int LW_WindowMoves = 4;
  int LB_DefaultWidth = 40;
  int LB_DefaultHeight = 36;
  int LB_FolderHeight = 20;
  bool LB_DeleteEnabled = true;
  bool LB_DeleteWarning = true;
  bool LB_ResolveAllLinks = true;
  bool LB_ResolveFolderLinks = true;
  bool LB_HighlightButtons = true;
  bool MB_Special = true;
  bool MB_AlwaysOnTop = true;
  bool MB_Silent = false;
  bool MB_Animate = true;
  std::string RegEdit = "RegEdit.exe";
  std::string SysEdit = "SysEdit.exe";
  // Hex COLORREFs, so the lowest byte is red: C8C8FF is red FF, green C8, blue C8, a pale red.
  // These are eight of the up to sixteen entries ChooseColour accepts.
  std::string CustomColors = "000000,FFFFFF,C8C8FF,90FFFF,B0FFB0,FFFF90,FFC8C8,FFC0FF";
  WORD TaskbarHotKey = 0;
  bool SaveSettings = true;
  bool ShowHintForToday = true;
  bool WarnBeforeClosing = true;
  bool FixFindExecBug = true;
  bool FixOpenBug = true;
  bool ForcePrintTo = false;
  bool EnableHints = true;
  bool ShowInstallDialog = true;
  bool ShowDisplayWarning = true;
  TColor AboutColorScheme = clNavy;
  std::string SendToPath;
  std::string QuickViewCommand;
  int ForcePrintToTimeOut = 20;
};

class TOptions : public TObject {
public:
  TOptions() = default;
  ~TOptions() override;

  void Load();
  void Save(bool Force);
  void Backup();
  void Restore();
  void ResetToDefaults();
  void SetTaskbarHotKey(WORD Value);
  void SetEnableHints(bool Value);

  TOptionsData* backup = nullptr;
  TOptionsData data;
};

// Can be null: SlideWindow, for one, then moves in a single step.
extern TOptions* Options;
// The reset defaults; CreateOptions fills in the entries taken from the loaded values.
extern TOptionsData OptionsResetDefaults;

void CreateOptions();
