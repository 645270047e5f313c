// The settings page "System information": the system's version, folders,
// memory, small-icon size and environment, read afresh on every load, with
// buttons that start the registry editor, the system editor and the system's
// properties. It changes nothing.
#pragma once
#include <string>

#include "AutoForms.h"
#include "StdCtrls.h"

class TUD_SystemInfo : public TAutoForm {
public:
  TUD_SystemInfo(TComponent* AOwner, TObject* AData);

  TLabel* lbWinVer;
  TLabel* WinVerData;
  TLabel* lbWinDir1;
  TLabel* lbWinDir2;
  TLabel* WinDirData;
  TLabel* lbSysDir1;
  TLabel* lbSysDir2;
  TLabel* SysDirData;
  TLabel* lbTempDir1;
  TLabel* lbTempDir2;
  TLabel* TempDirData;
  TLabel* lbPhysMem1;
  TLabel* lbPhysMem2;
  TLabel* PhysMemData;
  TLabel* lbVirtMem1;
  TLabel* lbVirtMem2;
  TLabel* VirtMemData;
  TLabel* lbSmallIconSize;
  TLabel* lbSmallIconSizeData;
  TLabel* EnvLabel;
  TMemo* EnvVars;
  TButton* btRegEdit;
  TButton* btSysEdit;
  TButton* btSysProperties;
  TButton* btOk;
  // The memo has been filled.
  bool EnvironmentShown = false;

  void UpLoadData(bool Restore) override;
  void ShowSystemInfo();
  void ShowEnvironment();
  // Before the first line that is not below it, upper-cased and compared byte by byte.
  void InsertEnvironmentString(const std::string& S);
  void ButtonClick(TObject* Sender);

  // A byte count in megabytes with one decimal ("32.0").
  static std::string OneDecimalText(double Value);
  static std::string NumberText(unsigned long long Value);
};
