// The start-up component: its constructor is the program's start-up, its
// destruction the final shut-down; and the registry location of every setting.
#pragma once
#include <string>

#include "Classes.h"
#include "WinTypes.h"

enum TStartMode : unsigned char { smNormal, smMultiple, smShell, smInstall, smUninstall };

extern TStartMode StartMode;
extern HKEY RegistryRoot;
extern std::string RegistryBaseKey;
extern std::string RegistryKeySuffix;
extern bool NetworkServerMode;

class TInitialise_QZ : public TComponent {
public:
  explicit TInitialise_QZ(TComponent* AOwner);
  ~TInitialise_QZ() override;

private:
  void StartUp();
};

// The units' initialisations, run first by the main program: the fixed date and
// time formats and the singletons that exist from the start.
void UnitInitialisations();
void CreateInitialise();
void ParseCommandLine();
bool HasSwitch(const std::string& Name);
void SwitchValue(const std::string& Name, std::string& Value);
bool IsLocalRegistry();
bool IsServerRegistry();
std::string RegistryKeyName();
void RegistryHivePath(std::string& Path);
void ExportRegistryHive();
void LoadScreenCursors();
void CheckDisplayDepth();
bool AskDisplayDepth();
bool SetDisplayDepth(bool Test);
void VersionText(WORD Version, std::string& S);

// Puts the registry location back to its start (tests run several start-ups in one process).
void ResetRegistryLocationForTest();
