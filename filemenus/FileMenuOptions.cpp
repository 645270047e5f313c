/*
 * Keeps the options of the file menus in one object and moves them between the registry, memory
 * and a backup. The plain options travel together as one record; the font, which the object owns,
 * and the way names are compared, which lives in the global FileNameCompare, are handled
 * separately beside it. The object starts with defaults, and Load reads the stored values over
 * them. Backup has to come before Restore.
 */
#include "FileMenuOptions.h"

#include "File_Menu.h"

#include "Initialise.h"
#include "Options.h"
#include "RegistryEx.h"

TFileNameCompare FileNameCompare = CompareText;
TFileMenuOptions* FileMenuOptions = nullptr;

static const char* const kFileMenusKey = "\\File Menus";

void FileMenuInitialization() {
  // Made only when missing, so an object that CreateFileMenuOptions has already loaded keeps its
  // values.
  if (!FileMenuOptions) FileMenuOptions = new TFileMenuOptions();
  CreateFolderMonitor();
}

void CreateFileMenuOptions() {
  if (!FileMenuOptions) FileMenuOptions = new TFileMenuOptions();
  FileMenuOptions->Load();
}

TFileMenuOptions::TFileMenuOptions() { ResetToDefaults(); }

TFileMenuOptions::~TFileMenuOptions() {
  delete Font;
  delete BackupFont;
  delete BackupRecord;
}

void TFileMenuOptions::ResetToDefaults() {
  // The font is replaced, not refilled, so a pointer to the old one must not be kept across a
  // reset.
  delete Font;
  Font = new TFont();
  FileNameCompare = CompareText;
  Record() = TFileMenuOptionsRecord();
}

void TFileMenuOptions::SetFont(TFont* AFont) {
  // Copies the contents; the caller's font stays its own, and null or Font itself changes nothing.
  if (Font && AFont && AFont != Font) Font->Assign(AFont);
}

bool TFileMenuOptions::GetAnsiCompare() const { return FileNameCompare == AnsiCompareText; }

void TFileMenuOptions::SetAnsiCompare(bool Value) { FileNameCompare = Value ? AnsiCompareText : CompareText; }

void TFileMenuOptions::Backup() {
  BackupAnsiCompare = GetAnsiCompare();
  if (!BackupRecord) BackupRecord = new TFileMenuOptionsRecord();
  *BackupRecord = Record();
  if (!BackupFont) BackupFont = new TFont();
  BackupFont->Assign(Font);
}

void TFileMenuOptions::Restore() {
  if (BackupRecord) Record() = *BackupRecord;
  if (BackupFont) Font->Assign(BackupFont);
  // BackupAnsiCompare starts false, so without an earlier Backup this sets CompareText.
  SetAnsiCompare(BackupAnsiCompare);
}

void TFileMenuOptions::Load() {
  TRegistryEx* reg = TRegistryEx::CreateKey(RegistryBaseKey + kFileMenusKey, false);
  try {
    SetFont(reg->ReadFont("Font", Font));
    TFileMenuOptionsRecord& o = Record();
    // Each option's current value is passed as the fallback, so after a reset a missing AutoScroll
    // stays true.
    o.Color = reg->ReadColor("Color", o.Color);
    o.ColorBorder = reg->ReadColor("ColorBorder", o.ColorBorder);
    o.ColorHidden = reg->ReadColor("ColorHidden", o.ColorHidden);
    o.AutoScroll = reg->ReadBool("AutoScroll", o.AutoScroll);
    SetAnsiCompare(reg->ReadBool("AnsiCompare", GetAnsiCompare()));
    o.MaximiseDirectoryNames = reg->ReadBool("MaximiseDirectoryNames", o.MaximiseDirectoryNames);
    o.DisplayRemovableDriveNames = reg->ReadBool("DisplayRemovableDriveNames", o.DisplayRemovableDriveNames);
    o.SortByExtensions = reg->ReadBool("SortByExtensions", o.SortByExtensions);
    o.HideShortcutExtensions = reg->ReadBool("HideShortcutExtensions", o.HideShortcutExtensions);
    o.CloseOnLaunch = reg->ReadBool("CloseOnLaunch", o.CloseOnLaunch);
    o.CloseOtherFileMenus = reg->ReadBool("CloseOtherFileMenus", o.CloseOtherFileMenus);
    o.EnableDeleteKey = reg->ReadBool("EnableDeleteKey", o.EnableDeleteKey);
  } catch (...) {
    delete reg;
    throw;
  }
  delete reg;
}

void TFileMenuOptions::Save(bool Force) {
  // Force overrides the SaveSettings option alone; a registry that is not local or a null Options
  // still stops the save.
  if (!IsLocalRegistry() || !::Options || !(::Options->data.SaveSettings || Force)) return;
  TRegistryEx* reg = TRegistryEx::CreateKey(RegistryBaseKey + kFileMenusKey, true);
  try {
    const TFileMenuOptionsRecord& o = Record();
    reg->WriteFont("Font", Font);
    // The value names must be those that Load reads.
    reg->WriteColor("Color", o.Color);
    reg->WriteColor("ColorBorder", o.ColorBorder);
    reg->WriteColor("ColorHidden", o.ColorHidden);
    reg->WriteBool("AutoScroll", o.AutoScroll);
    reg->WriteBool("AnsiCompare", GetAnsiCompare());
    reg->WriteBool("MaximiseDirectoryNames", o.MaximiseDirectoryNames);
    reg->WriteBool("DisplayRemovableDriveNames", o.DisplayRemovableDriveNames);
    reg->WriteBool("SortByExtensions", o.SortByExtensions);
    reg->WriteBool("HideShortcutExtensions", o.HideShortcutExtensions);
    reg->WriteBool("CloseOnLaunch", o.CloseOnLaunch);
    reg->WriteBool("CloseOtherFileMenus", o.CloseOtherFileMenus);
    reg->WriteBool("EnableDeleteKey", o.EnableDeleteKey);
  } catch (...) {
    delete reg;
    throw;
  }
  delete reg;
}
