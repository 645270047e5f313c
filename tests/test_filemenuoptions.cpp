// The file menus' shared options: their defaults, how they are read from and
// written to "\File Menus", when a save is refused, and backup and restore.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FileMenuOptions.h"
#include "Graphics.h"
#include "Initialise.h"
#include "Options.h"
#include "Registry.h"
#include "SysUtils.h"
#include "WinReg.h"

namespace {

// Checks the options against registry values written and read directly, so a mistake shared by
// Load and Save can't hide. The fixture gives each test an empty key of its own, a global Options
// object and a new TFileMenuOptions. Tests then seed values and call Load, or set fields and call
// Save, and compare both sides. The name comparison, FileNameCompare, is global rather than held
// per object, so it has to be put back between tests. This path must stay the fixture's
// RegistryBaseKey plus "\File Menus".
const char* const kKey = "\\FileMenuOptionsTest\\File Menus";

class FileMenuOptionsTest : public ::testing::Test {
protected:
  // The keys are cleared before the objects are made, so values left by an interrupted run can't
  // reach a test. Options has to exist because Save writes nothing without it.
  void SetUp() override {
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\FileMenuOptionsTest";
    DeleteKeys();
    Options = new TOptions();
    O = new TFileMenuOptions();
  }
  // FileNameCompare outlives O, so a test that turned AnsiCompare on would otherwise pass it to
  // the next one.
  void TearDown() override {
    delete O;
    delete Options;
    Options = nullptr;
    FileNameCompare = CompareText;
    DeleteKeys();
    ResetRegistryLocationForTest();
  }
  // Sub is appended to the key as it stands, so it needs its own leading backslash, as in "\Font".
  // A failed ASSERT here leaves only this helper, and the test goes on.
  static void Raw(const std::string& Name, const std::string& Value, const std::string& Sub = "") {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(std::string(kKey) + Sub, true));
    raw.WriteString(Name, Value);
  }
  // Opens without creating, so that looking for a value can't make the key that KeyExists looks
  // for. A missing key and a missing value both give "<missing>".
  static std::string Stored(const std::string& Name, const std::string& Sub = "") {
    TRegistry raw;
    if (!raw.OpenKey(std::string(kKey) + Sub, false) || !raw.ValueExists(Name)) return "<missing>";
    return raw.ReadString(Name);
  }
  // Under either root: a save from a server hive would go to HKEY_LOCAL_MACHINE.
  static bool KeyExists() {
    TRegistry raw;
    if (raw.KeyExists(kKey)) return true;
    raw.SetRootKey(HKEY_LOCAL_MACHINE);
    return raw.KeyExists(kKey);
  }
  // Deletes the parent of kKey under both roots. The results are ignored because often there is
  // nothing to delete.
  static void DeleteKeys() {
    TRegistry raw;
    raw.DeleteKey("\\FileMenuOptionsTest");
    raw.SetRootKey(HKEY_LOCAL_MACHINE);
    raw.DeleteKey("\\FileMenuOptionsTest");
  }
  TFileMenuOptions* O = nullptr;
};

// Leaves the font out; callers compare it with a newly made TFont.
void ExpectDefaults(const TFileMenuOptions& O) {
  EXPECT_EQ(O.Color, clMenu);
  EXPECT_EQ(O.ColorBorder, clLime);
  EXPECT_EQ(O.ColorHidden, clRed);
  EXPECT_FALSE(O.MaximiseDirectoryNames);
  EXPECT_TRUE(O.DisplayRemovableDriveNames);
  EXPECT_TRUE(O.SortByExtensions);
  EXPECT_FALSE(O.HideShortcutExtensions);
  EXPECT_FALSE(O.CloseOnLaunch);
  EXPECT_FALSE(O.CloseOtherFileMenus);
  EXPECT_FALSE(O.EnableDeleteKey);
  EXPECT_TRUE(O.AutoScroll);
  EXPECT_FALSE(O.GetAnsiCompare());
}

}  // namespace

TEST_F(FileMenuOptionsTest, AFirstStartHasTheDefaultsAndWritesNothing) {
  O->Load();
  ExpectDefaults(*O);
  EXPECT_EQ(FileNameCompare, CompareText);
  TFont plain;
  EXPECT_EQ(O->Font->Name(), plain.Name());
  EXPECT_EQ(O->Font->Size(), plain.Size());
  // Load must not create the key while looking for values.
  EXPECT_FALSE(KeyExists());
}

// Every stored value is read; colours and the font colour come from their own
// values only.
TEST_F(FileMenuOptionsTest, StoredValuesAreRead) {
  // Every value here differs from its default, so one that Load skipped would fail its check
  // below.
  const std::pair<const char*, const char*> values[] = {
      {"Color", ".Navy"},
      {"ColorBorder", ".Maroon"},
      {"ColorHidden", "$00123456"},
      {"AutoScroll", "No"},
      {"AnsiCompare", "Yes"},
      {"MaximiseDirectoryNames", "Yes"},
      {"DisplayRemovableDriveNames", "No"},
      {"SortByExtensions", "No"},
      {"HideShortcutExtensions", "Yes"},
      {"CloseOnLaunch", "Yes"},
      {"CloseOtherFileMenus", "Yes"},
      {"EnableDeleteKey", "Yes"},
  };
  for (const auto& [name, value] : values) Raw(name, value);
  Raw("Name", "DejaVu Sans", "\\Font");
  Raw("Size", "14", "\\Font");
  // Taken before Load, to show that the menu's "Color" of .Navy doesn't reach the font.
  TColor fontColour = O->Font->Color();
  O->Load();
  EXPECT_EQ(O->Color, clNavy);
  EXPECT_EQ(O->ColorBorder, clMaroon);
  EXPECT_EQ(O->ColorHidden, static_cast<TColor>(0x00123456));
  EXPECT_FALSE(O->AutoScroll);
  EXPECT_TRUE(O->GetAnsiCompare());
  EXPECT_EQ(FileNameCompare, AnsiCompareText);
  EXPECT_TRUE(O->MaximiseDirectoryNames);
  EXPECT_FALSE(O->DisplayRemovableDriveNames);
  EXPECT_FALSE(O->SortByExtensions);
  EXPECT_TRUE(O->HideShortcutExtensions);
  EXPECT_TRUE(O->CloseOnLaunch);
  EXPECT_TRUE(O->CloseOtherFileMenus);
  EXPECT_TRUE(O->EnableDeleteKey);
  EXPECT_EQ(O->Font->Name(), "DejaVu Sans");
  EXPECT_EQ(O->Font->Size(), 14);
  EXPECT_EQ(O->Font->Color(), fontColour);

  // Colours that cannot be read keep the defaults; a switch is on only for "Yes".
  for (const auto& [name, value] : values) Raw(name, "junk");
  // A new object is needed, since O already holds the values read above. AutoScroll shows the
  // difference between the kinds: it defaults to on, yet "junk" turns it off, while an unreadable
  // Color stays clMenu.
  TFileMenuOptions fresh;
  fresh.Load();
  EXPECT_EQ(fresh.Color, clMenu);
  EXPECT_EQ(fresh.ColorBorder, clLime);
  EXPECT_EQ(fresh.ColorHidden, clRed);
  EXPECT_FALSE(fresh.AutoScroll);
  EXPECT_FALSE(fresh.SortByExtensions);
  EXPECT_FALSE(fresh.GetAnsiCompare());

  // Without a font key the font keeps its own colour, whatever "Color" says.
  {
    TRegistry raw;
    ASSERT_TRUE(raw.DeleteKey(std::string(kKey) + "\\Font"));
  }
  Raw("Color", ".Navy");
  TFileMenuOptions noFont;
  noFont.Load();
  EXPECT_EQ(noFont.Color, clNavy);
  EXPECT_EQ(noFont.Font->Color(), fontColour);
  EXPECT_EQ(noFont.Font->Name(), TFont().Name());
}

// What a save writes, and when it is refused: with SaveSettings off only the
// page's save (Force) writes; from a server hive, or without the program's
// options, nothing is written at all.
TEST_F(FileMenuOptionsTest, SaveWritesAllThirteenOrNothing) {
  struct Row {
    const char* Case;
    bool SaveSettings, Force, Server, WithOptions, Written;
  } rows[] = {
      {"exit, saving on", true, false, false, true, true},
      {"exit, saving off", false, false, false, true, false},
      {"page's save, saving off", false, true, false, true, true},
      {"server hive, forced", true, true, true, true, false},
      {"no options, forced", true, true, false, false, false},
  };
  // Values unlike the defaults, so the stored strings show that the current fields were written.
  O->Color = clNavy;
  O->CloseOnLaunch = true;
  O->SetAnsiCompare(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Case);
    // Without this the key written by the first row would still be there when the second expects
    // none.
    DeleteKeys();
    // Keeps the object reachable while the global is null. The global is put back before the
    // checks, so later rows and TearDown find it again.
    TOptions* options = Options;
    if (!r.WithOptions) Options = nullptr;
    options->data.SaveSettings = r.SaveSettings;
    if (r.Server) RegistryRoot = HKEY_LOCAL_MACHINE;
    O->Save(r.Force);
    RegistryRoot = HKEY_CURRENT_USER;
    Options = options;
    EXPECT_EQ(KeyExists(), r.Written);
    if (!r.Written) continue;
    // Twelve values here and the font, checked by its "Name" below, make the thirteen.
    for (const char* name : {"Color", "ColorBorder", "ColorHidden", "AutoScroll", "AnsiCompare",
                             "MaximiseDirectoryNames", "DisplayRemovableDriveNames", "SortByExtensions",
                             "HideShortcutExtensions", "CloseOnLaunch", "CloseOtherFileMenus", "EnableDeleteKey"})
      EXPECT_NE(Stored(name), "<missing>") << name;
    EXPECT_NE(Stored("Name", "\\Font"), "<missing>");
    EXPECT_EQ(Stored("Color"), ".Navy");
    EXPECT_EQ(Stored("ColorBorder"), ".Lime");
    EXPECT_EQ(Stored("CloseOnLaunch"), "Yes");
    EXPECT_EQ(Stored("AnsiCompare"), "Yes");
    EXPECT_EQ(Stored("EnableDeleteKey"), "No");
  }
}

TEST_F(FileMenuOptionsTest, WhatIsSavedLoadsBack) {
  O->Color = clNavy;
  O->ColorHidden = static_cast<TColor>(0x00123456);
  O->SortByExtensions = false;
  O->EnableDeleteKey = true;
  O->SetAnsiCompare(true);
  O->Font->SetName("DejaVu Sans");
  O->Font->SetSize(13);
  O->Font->SetStyle(fsBold);
  O->Save(true);
  // Turns the shared comparison off again, so that only the stored "Yes" can turn it on in back.
  O->SetAnsiCompare(false);
  TFileMenuOptions back;
  back.Load();
  EXPECT_EQ(back.Color, clNavy);
  EXPECT_EQ(back.ColorHidden, static_cast<TColor>(0x00123456));
  EXPECT_FALSE(back.SortByExtensions);
  EXPECT_TRUE(back.EnableDeleteKey);
  EXPECT_TRUE(back.AutoScroll);
  EXPECT_TRUE(back.GetAnsiCompare());
  EXPECT_EQ(back.Font->Name(), "DejaVu Sans");
  EXPECT_EQ(back.Font->Size(), 13);
  EXPECT_EQ(back.Font->Style(), fsBold);
}

TEST_F(FileMenuOptionsTest, BackupRestoreAndReset) {
  // Without a backup Restore only sets the comparison back to CompareText.
  O->Color = clNavy;
  O->SetAnsiCompare(true);
  O->Restore();
  EXPECT_EQ(O->Color, clNavy);
  EXPECT_FALSE(O->GetAnsiCompare());

  // Needed again because the Restore above turned it off. The backup then holds clNavy, a clLime
  // border, AnsiCompare on and size 15, and each field changed after it must return to that.
  O->SetAnsiCompare(true);
  O->Font->SetSize(15);
  O->Backup();
  O->Color = clMaroon;
  O->ColorBorder = clNavy;
  O->CloseOtherFileMenus = true;
  O->SetAnsiCompare(false);
  O->Font->SetSize(20);
  O->Restore();
  EXPECT_EQ(O->Color, clNavy);
  EXPECT_EQ(O->ColorBorder, clLime);
  EXPECT_FALSE(O->CloseOtherFileMenus);
  EXPECT_TRUE(O->GetAnsiCompare());
  EXPECT_EQ(O->Font->Size(), 15);

  O->ResetToDefaults();
  ExpectDefaults(*O);
  TFont plain;
  EXPECT_EQ(O->Font->Size(), plain.Size());
  // The backup outlives a reset.
  O->Restore();
  EXPECT_EQ(O->Color, clNavy);
}
