/*
 * Checks how the global Options object loads its fields from the registry, saves them, resets them
 * and restores them from a backup. The tests write strings with raw registry calls or start from
 * an empty key, let CreateOptions load Options->data, and compare the fields or the strings left
 * by Save. Options, RegistryRoot and RegistryBaseKey are globals, so the fixture clears them
 * around each test, and a value written raw shows up in Options only after another CreateOptions.
 */
#include <gtest/gtest.h>

#include <string>

#include "Initialise.h"
#include "Options.h"
#include "Registry.h"
#include "WinReg.h"

namespace {

class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetRegistryLocationForTest();
    // Set after the location reset so that the reset cannot undo it; the same key is then deleted,
    // so no value from an earlier test is loaded.
    RegistryBaseKey = "\\OptionsTest";
    TRegistry raw;
    raw.DeleteKey("\\OptionsTest");
    delete Options;
    Options = nullptr;
  }
  void TearDown() override {
    delete Options;
    Options = nullptr;
    ResetRegistryLocationForTest();
  }
  // ASSERT_TRUE returns only from this helper, so after a failed OpenKey the calling test still
  // runs on.
  static void Raw(const std::string& Name, const std::string& Value) {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\OptionsTest\\Options", true));
    raw.WriteString(Name, Value);
  }
  // Gives a marker for an absent key or value, so "never written" differs from "written as an
  // empty string". Opening with false keeps the look-up from creating the key.
  static std::string Stored(const std::string& Name) {
    TRegistry raw;
    if (!raw.OpenKey("\\OptionsTest\\Options", false) || !raw.ValueExists(Name)) return "<missing>";
    return raw.ReadString(Name);
  }
};

TEST_F(OptionsTest, FirstStartHasLoadDefaults) {
  CreateOptions();
  const TOptionsData& d = Options->data;
  EXPECT_EQ(d.LW_Granularity, 4);
  EXPECT_TRUE(d.LW_OneVisibleWindow);
  EXPECT_EQ(d.LW_WindowMoves, 4);
  EXPECT_EQ(d.LB_DefaultWidth, 40);
  EXPECT_EQ(d.LB_DefaultHeight, 36);
  EXPECT_EQ(d.LB_FolderHeight, 20);
  EXPECT_FALSE(d.MB_Silent);
  EXPECT_FALSE(d.ForcePrintTo);
  EXPECT_EQ(d.RegEdit, "RegEdit.exe");
  EXPECT_EQ(d.CustomColors, "000000,FFFFFF,C8C8FF,90FFFF,B0FFB0,FFFF90,FFC8C8,FFC0FF");
  EXPECT_EQ(d.TaskbarHotKey, 0);
  EXPECT_TRUE(d.SaveSettings);
  EXPECT_TRUE(d.ShowHintForToday);
  EXPECT_TRUE(d.EnableHints);
  EXPECT_EQ(d.AboutColorScheme, clNavy);
  EXPECT_EQ(d.SendToPath, "C:\\WINDOWS\\SendTo\\");
  EXPECT_EQ(d.QuickViewCommand, "C:\\WINDOWS\\SYSTEM\\Viewers\\QuikView.exe");
  EXPECT_EQ(d.ForcePrintToTimeOut, 20);
}

TEST_F(OptionsTest, OutOfRangeValuesLoadAsDefaults) {
  struct Row { const char* Name; const char* Text; int TOptionsData::*Field; int Expected; };
  // The rows probe both sides of the limits: granularity takes 1 and 36 as they are, while 0, 37
  // and -3 fall back to 4. Values from earlier rows stay stored, which does no harm because each
  // row checks only its own field.
  const Row rows[] = {
      {"LW_Granularity", "0", &TOptionsData::LW_Granularity, 4},
      {"LW_Granularity", "37", &TOptionsData::LW_Granularity, 4},
      {"LW_Granularity", "-3", &TOptionsData::LW_Granularity, 4},
      {"LW_Granularity", "36", &TOptionsData::LW_Granularity, 36},
      {"LW_Granularity", "1", &TOptionsData::LW_Granularity, 1},
      {"LW_WindowMoves", "0", &TOptionsData::LW_WindowMoves, 4},
      {"LW_WindowMoves", "9", &TOptionsData::LW_WindowMoves, 9},
      {"LB_DefaultWidth", "0", &TOptionsData::LB_DefaultWidth, 40},
      {"LB_DefaultHeight", "-1", &TOptionsData::LB_DefaultHeight, 36},
      {"LB_FolderHeight", "0", &TOptionsData::LB_FolderHeight, 20},
  };
  for (const Row& r : rows) {
    Raw(r.Name, r.Text);
    CreateOptions();
    EXPECT_EQ(Options->data.*r.Field, r.Expected) << r.Name << "=" << r.Text;
  }
}

TEST_F(OptionsTest, SaveRules) {
  CreateOptions();
  Options->data.LW_Granularity = 8;
  Options->Save(true);
  EXPECT_EQ(Stored("LW_Granularity"), "8");
  // These three have defaults in data after loading, but even a forced Save does not write them.
  EXPECT_EQ(Stored("SendToPath"), "<missing>");
  EXPECT_EQ(Stored("QuickViewCommand"), "<missing>");
  EXPECT_EQ(Stored("ForcePrintToTimeOut"), "<missing>");

  // With SaveSettings off an exit writes the three values and keeps the rest.
  Options->data.SaveSettings = false;
  // 12 exists only in memory; the unforced Save must leave the stored 8, which the reload below
  // brings back.
  Options->data.LW_Granularity = 12;
  Options->data.ShowDisplayWarning = false;
  Options->Save(false);
  EXPECT_EQ(Stored("SaveSettings"), "No");
  EXPECT_EQ(Stored("ShowDisplayWarning"), "No");
  EXPECT_EQ(Stored("LW_Granularity"), "8");
  CreateOptions();
  EXPECT_EQ(Options->data.LW_Granularity, 8);
  EXPECT_FALSE(Options->data.SaveSettings);

  // Under a server hive nothing is written, even with Force.
  RegistryRoot = HKEY_LOCAL_MACHINE;
  Options->data.LW_Granularity = 20;
  Options->Save(true);
  RegistryRoot = HKEY_CURRENT_USER;
  EXPECT_EQ(Stored("LW_Granularity"), "8");
}

TEST_F(OptionsTest, ResetBackupRestore) {
  Raw("ShowInstallDialog", "No");
  Raw("AboutColorScheme", ".Maroon");
  Raw("CustomColors", "111111");
  // The sum is 73841, stored as decimal text; masking off everything above 16 bits leaves 0x2071,
  // which is 8305.
  Raw("TaskbarHotKey", IntToStr(0x10000 + 0x2071).c_str());
  CreateOptions();
  EXPECT_EQ(Options->data.TaskbarHotKey, 0x2071);  // low 16 bits
  Options->Restore();  // without a backup: nothing
  EXPECT_EQ(Options->data.CustomColors, "111111");

  Options->Backup();
  Options->data.LW_Granularity = 30;
  Options->data.EnableHints = false;
  Options->Restore();
  EXPECT_EQ(Options->data.LW_Granularity, 4);
  EXPECT_TRUE(Options->data.EnableHints);

  Options->data.LB_DefaultWidth = 99;
  // The reset is selective: the width goes from 99 back to 40 and the hot key to 0, but the custom
  // colours and the loaded colour scheme stay. ShowHintForToday becomes false, although a first
  // start gives true.
  Options->ResetToDefaults();
  const TOptionsData& d = Options->data;
  EXPECT_EQ(d.LB_DefaultWidth, 40);
  EXPECT_EQ(d.CustomColors, "111111");
  EXPECT_FALSE(d.ShowHintForToday);
  EXPECT_FALSE(d.ShowInstallDialog);  // as loaded
  EXPECT_TRUE(d.ShowDisplayWarning);  // as loaded
  EXPECT_EQ(d.AboutColorScheme, clMaroon);
  EXPECT_EQ(d.SendToPath, "C:\\WINDOWS\\SendTo\\");
  EXPECT_EQ(d.TaskbarHotKey, 0);
}

}  // namespace
