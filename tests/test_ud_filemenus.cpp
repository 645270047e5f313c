// The file menus settings page, driven through the page protocol as the
// settings dialog drives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Dialogs.h"
#include "FileMenuOptions.h"
#include "File_Menu.h"
#include "Forms.h"
#include "Initialise.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_FileMenus.h"

using namespace testsupport;

namespace {

// Drives the page over an options object owned by the test: UpLoadData loads the controls and sets
// the state to go back to, clicks then write straight into the options, and DownLoadData(true)
// puts the old values back. Dialogs are answered by a responder, and a fake menu registered with
// the folder monitor counts the repaints. The fixture starts and ends the application around each
// test and points the registry at a key of its own, so the tests share nothing but globals that
// TearDown resets.
class SettingsPages : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, because QApplication keeps using argc and argv for as long as it lives, which is
    // longer than this call.
    static int argc = 1;
    static char name[] = "test_ud_filemenus";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\SettingsPagesTest";
  }
  void TearDown() override {
    // The responder is global and would otherwise answer the dialogs of the next test.
    SetDialogResponderForTest(nullptr);
    DoneApplication();
    // The monitor and the colour dialog went with the application.
    FolderMonitor = nullptr;
    // Left set, these globals would dangle into the next test's application.
    ColourDialog = nullptr;
    ResetRegistryLocationForTest();
  }
};

// An open file menu, as the folder monitor sees it.
class FakeMenu : public TMonitoredMenu {
public:
  void RefreshMenu() override { ++Refreshed; }
  void GetFolderPath(std::string& Path) override { Path = "C:\\"; }
  LPCITEMIDLIST FolderIDList() override { return nullptr; }
  // The count is never reset, so the tests expect running totals: 1 after the first repaint, 2
  // after the second.
  int Refreshed = 0;
};

// Registers the fake menu for the length of a test body; needs the application that SetUp started.
struct OpenMenu {
  FakeMenu Menu;
  OpenMenu() {
    CreateFolderMonitor();
    FolderMonitor->Frames.push_back(&Menu);
  }
  // Frames holds a bare pointer, so the entry has to go before Menu does. The body's locals end
  // before TearDown runs, so FolderMonitor is still there.
  ~OpenMenu() {
    auto& f = FolderMonitor->Frames;
    f.erase(std::remove(f.begin(), f.end(), &Menu), f.end());
  }
};

// ---- File menus

TEST_F(SettingsPages, FileMenusPageEditsAtOnceAndCancelPutsTheBackupBack) {
  // The page works on this object through its address, so each test deletes the page before the
  // options leave scope.
  TFileMenuOptions options;
  options.SortByExtensions = true;
  options.AutoScroll = false;
  options.Font->SetName("Arial");
  options.Font->SetSize(8);
  options.Font->SetStyle(fsBold);
  OpenMenu open;
  auto* page = new TUD_FileMenus(nullptr, &options);
  int clicks = 0;
  // The init-capture copies the page's own handler before the assignment replaces it; calling it
  // keeps the box working while the clicks are counted.
  page->ckSortByExtensions->OnClick = [&, was = page->ckSortByExtensions->OnClick](TObject* S) {
    ++clicks;
    was(S);
  };
  page->UpLoadData(false);
  // Loading runs no click handler.
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(page->ckSortByExtensions->Checked());
  EXPECT_FALSE(page->ckAutoScroll->Checked());
  EXPECT_EQ(page->btFont->Hint, "Arial, Size:8, Bold");
  EXPECT_EQ(page->shColorHidden->Brush()->Color(), options.ColorHidden);
  EXPECT_TRUE(page->btSaveNow->Enabled());

  // A box's click goes into its value at once; no menu is repainted for it.
  page->ckSortByExtensions->SetChecked(false);
  page->ckAutoScroll->SetChecked(true);
  page->ckAnsiCompare->SetChecked(true);
  EXPECT_FALSE(options.SortByExtensions);
  EXPECT_TRUE(options.AutoScroll);
  EXPECT_TRUE(options.GetAnsiCompare());
  // True means Cancel. All three boxes go back to their values at UpLoadData, and as no colour or
  // font had changed, the repaint count stays 0.
  page->DownLoadData(true);
  EXPECT_TRUE(options.SortByExtensions);
  EXPECT_FALSE(options.AutoScroll);
  EXPECT_FALSE(options.GetAnsiCompare());
  EXPECT_EQ(open.Menu.Refreshed, 0);

  // A colour repaints the open menus; Cancel brings the colour back and repaints them again.
  TColor before = options.Color;
  // Stands in for the colour and font dialogs; returning true means the user accepted.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind == dkColor) Q.Color = clRed;
    if (Q.Kind == dkFont) {
      Q.Font->SetName("Courier New");
      Q.Font->SetSize(10);
      Q.Font->SetStyle(fsItalic | fsUnderline);
    }
    return true;
  });
  page->btColor->Click();
  EXPECT_EQ(options.Color, clRed);
  EXPECT_EQ(page->shColor->Brush()->Color(), clRed);
  EXPECT_EQ(open.Menu.Refreshed, 1);
  page->btFont->Click();
  EXPECT_EQ(options.Font->Name(), "Courier New");
  EXPECT_EQ(page->btFont->Hint, "Courier New, Size:10, Italic, Underline");
  EXPECT_EQ(open.Menu.Refreshed, 2);
  // A second Cancel on the same page still finds the backup. Colour and font both go back, yet the
  // count rises just from 2 to 3: one repaint for the whole restore.
  page->DownLoadData(true);
  EXPECT_EQ(options.Color, before);
  EXPECT_EQ(options.Font->Name(), "Arial");
  EXPECT_EQ(open.Menu.Refreshed, 3);
  page->Show();
  // Lets the pending show and layout events run before the picture is taken; the picture is saved
  // for viewing and not compared.
  QApplication::processEvents();
  page->Widget()->grab().save(QString::fromStdString(BuildDir() + "/ud_filemenus.png"));
  delete page;
}

TEST_F(SettingsPages, FileMenusCancelledDialogsChangeNothing) {
  TFileMenuOptions options;
  auto* page = new TUD_FileMenus(nullptr, &options);
  page->UpLoadData(false);
  TColor was = options.ColorBorder;
  // Returning false is the user cancelling the dialog.
  SetDialogResponderForTest([](TDialogQuestion&) { return false; });
  // The silent abort ends the click, as in the message loop.
  EXPECT_THROW(page->btColorBorder->Click(), EAbort);
  EXPECT_THROW(page->btFont->Click(), EAbort);
  EXPECT_EQ(options.ColorBorder, was);
  EXPECT_FALSE(page->AppearanceChanged);
  delete page;
}

TEST_F(SettingsPages, FileMenusLoadDefaultsThenRestorePageBringsBackTheOldValues) {
  TFileMenuOptions options;
  options.Color = clAqua;
  options.CloseOnLaunch = true;
  options.Font->SetName("Times New Roman");
  OpenMenu open;
  auto* page = new TUD_FileMenus(nullptr, &options);
  page->UpLoadData(false);
  page->btLoadDefaults->Click();
  EXPECT_EQ(options.Color, TFileMenuOptionsRecord().Color);
  EXPECT_FALSE(options.CloseOnLaunch);
  EXPECT_FALSE(page->ckCloseOnLaunch->Checked());
  // Every value is reset, but the menus are repainted once.
  EXPECT_EQ(open.Menu.Refreshed, 1);
  // Restore Page: the backup back, the boxes reloaded.
  page->UpLoadData(true);
  EXPECT_EQ(options.Color, clAqua);
  EXPECT_TRUE(options.CloseOnLaunch);
  EXPECT_TRUE(page->ckCloseOnLaunch->Checked());
  EXPECT_EQ(options.Font->Name(), "Times New Roman");
  EXPECT_EQ(open.Menu.Refreshed, 2);
  EXPECT_FALSE(page->AppearanceChanged);
  // Settings from a server hive cannot be saved from here.
  RegistryRoot = HKEY_LOCAL_MACHINE;
  // The save button's state is worked out while loading, so the page is loaded again after the
  // root has changed.
  page->UpLoadData(false);
  EXPECT_FALSE(page->btSaveNow->Enabled());
  delete page;
}

// The options as the registry has them after the page's Cancel and after its Done.
TEST_F(SettingsPages, FileMenusRegistryAfterCancelAndAfterDone) {
  TRegistry raw;
  // Removes what an earlier run may have left, so the exports hold this test's values alone.
  raw.DeleteKey("\\SettingsPagesTest");
  CreateOptions();
  TFileMenuOptions options;
  options.SortByExtensions = true;
  options.CloseOnLaunch = false;
  options.AutoScroll = false;
  options.Color = clWhite;
  options.Font->SetName("Arial");
  options.Font->SetSize(8);
  // Returns the stored options as registry text. It uses EXPECT because a gtest ASSERT cannot
  // stand in a function that returns a value.
  auto exported = [] {
    std::string file = MakeTempDir("export") + "/filemenus.reg";
    ProcessResult r =
        RunProcess({RegeditExe(), "/E", file, "HKEY_CURRENT_USER\\SettingsPagesTest\\File Menus"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  };
  options.Save(true);
  const std::string before = exported();
  // Proves the export really holds the options; two empty exports would also compare equal.
  ASSERT_NE(before.find("\"SortByExtensions\"=\"Yes\""), std::string::npos) << before;
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind == dkColor) Q.Color = clRed;
    if (Q.Kind == dkFont) {
      Q.Font->SetName("Courier New");
      Q.Font->SetSize(10);
    }
    return true;
  });
  // Cancel has to come first: it leaves the options as they were, so the Done pass starts from the
  // same values. The other way round, nothing would match the first export.
  for (bool done : {false, true}) {
    SCOPED_TRACE(done ? "Done" : "Cancel");
    auto* page = new TUD_FileMenus(nullptr, &options);
    page->UpLoadData(false);
    page->ckSortByExtensions->SetChecked(false);
    page->ckCloseOnLaunch->SetChecked(true);
    page->ckAutoScroll->SetChecked(true);
    page->btColor->Click();
    page->btFont->Click();
    page->DownLoadData(!done);
    delete page;
    // The test saves in both passes, so the registry shows what the page left in the options
    // object.
    options.Save(true);
    const std::string after = exported();
    if (!done) {
      EXPECT_EQ(after, before);
      continue;
    }
    for (const char* line : {"\"SortByExtensions\"=\"No\"", "\"CloseOnLaunch\"=\"Yes\"", "\"AutoScroll\"=\"Yes\"",
                             "Courier New"})
      EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    // The old value must be gone as well, not just the new one present.
    EXPECT_EQ(after.find("\"SortByExtensions\"=\"Yes\""), std::string::npos) << after;
    EXPECT_NE(after, before);
  }
  delete Options;
  Options = nullptr;
}

TEST_F(SettingsPages, FileMenusOkOnItsOwnEndsThePage) {
  TFileMenuOptions options;
  auto* page = new TUD_FileMenus(nullptr, &options);
  // OK works on a page that was never loaded, and leaves its result in PageModalResult.
  page->btOk->Click();
  EXPECT_EQ(page->PageModalResult(), mrOk);
  delete page;
}

}  // namespace
