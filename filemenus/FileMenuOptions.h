// The options shared by every file menu, kept under "\File Menus".
#pragma once
#include <string>

#include "Graphics.h"

struct TFileMenuOptionsRecord {
  TColor Color = clMenu;
  TColor ColorBorder = 0x00FF00;
  TColor ColorHidden = 0x0000FF;
  bool MaximiseDirectoryNames = false;
  bool DisplayRemovableDriveNames = true;
  bool SortByExtensions = true;
  bool HideShortcutExtensions = false;
  bool CloseOnLaunch = false;
  bool CloseOtherFileMenus = false;
  bool EnableDeleteKey = false;
  bool AutoScroll = true;
};

// The option fields are the class's own (FileMenuOptions->Color); the record
// base is what reset, backup and restore copy as one block.
class TFileMenuOptions : public TObject, public TFileMenuOptionsRecord {
public:
  TFileMenuOptions();
  ~TFileMenuOptions() override;

  void Load();
  void Save(bool Force);
  void ResetToDefaults();
  void SetFont(TFont* AFont);
  bool GetAnsiCompare() const;
  void SetAnsiCompare(bool Value);
  void Backup();
  void Restore();

  TFileMenuOptionsRecord* BackupRecord = nullptr;
  bool BackupAnsiCompare = false;
  TFont* BackupFont = nullptr;
  TFont* Font = nullptr;

private:
  TFileMenuOptionsRecord& Record() { return *this; }
};

using TFileNameCompare = int (*)(const std::string& A, const std::string& B);
// How names are compared to sort and find file-menu lines.
extern TFileNameCompare FileNameCompare;
extern TFileMenuOptions* FileMenuOptions;

void CreateFileMenuOptions();
// The file menus' unit initialisation: the options singleton with its defaults.
void FileMenuInitialization();
