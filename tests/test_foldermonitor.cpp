// The folder monitor: open menus follow what other processes do in their
// folders, by polling their change notifications from the shared timer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "File_Menu.h"
#include "FileMenuOptions.h"
#include "FolderModel.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UniversalTimer.h"
#include "WinNotify.h"

namespace fs = std::filesystem;
using testsupport::RunProcess;
using testsupport::WriteFile;

namespace {

// A menu's model part: its folder, its lines and its notification.
class TestMenu : public TMonitoredMenu {
public:
  explicit TestMenu(const std::string& WinDir) {
    Folder.reset(TFileFolder::CreateFromPath(WinDir));
    Items = std::make_unique<TFileMenuList>(sfSorted | sfByName);
    FillFileMenuList(Folder.get(), Items.get(), nullptr, false, false);
    HANDLE h = FindFirstChangeNotification(WinDir.c_str(), FALSE,
                                           FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                               FILE_NOTIFY_CHANGE_ATTRIBUTES);
    SetNotifyHandle(h == INVALID_HANDLE_VALUE ? 0 : h);
    FolderMonitor->Add(this);
  }
  ~TestMenu() override { FolderMonitor->Remove(this); }
  void RefreshMenu() override {
    ++Refreshes;
    Items->Clear();
    FillFileMenuList(Folder.get(), Items.get(), nullptr, false, false);
  }
  void GetFolderPath(std::string& Path) override { Path = Folder->Path; }
  LPCITEMIDLIST FolderIDList() override { return Folder->IDList; }

  std::vector<std::string> Names() {
    std::vector<std::string> r;
    std::string n;
    for (TFileMenuItem* p = Items->First; p; p = p->next) {
      p->FullName(n);
      r.push_back(n);
    }
    return r;
  }

  std::unique_ptr<TFileFolder> Folder;
  std::unique_ptr<TFileMenuList> Items;
  int Refreshes = 0;
};

class FolderMonitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    FileMenuInitialization();
    static int n = 0;
    Name = "MON" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
  }
  void TearDown() override { ModalBusy = false; }

  // Another process changes the folder.
  void Other(const std::string& Script) {
    auto r = RunProcess({"/bin/sh", "-c", "cd '" + LinuxDir + "' && " + Script}, {}, 120000);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }
  // Ticks of the shared timer until Done, at most Max; how many it took (Max + 1: never).
  int TicksUntil(const std::function<bool()>& Done, int Max = 2) {
    for (int i = 1; i <= Max; ++i) {
      UniTimerTickForTest();
      if (Done()) return i;
    }
    return Max + 1;
  }

  std::string Name, WinDir, LinuxDir;
};

}  // namespace

TEST_F(FolderMonitorTest, AnOpenMenuFollowsAnotherProcessWithinTwoTicks) {
  WriteFile(LinuxDir + "/first.txt", "x");
  TestMenu menu(WinDir);
  EXPECT_TRUE(FolderMonitor->Enabled());
  ASSERT_EQ(menu.Names(), std::vector<std::string>{"first.txt"});
  struct {
    const char* Script;
    std::vector<std::string> After;
  } steps[] = {
      {"echo x > created.txt", {"created.txt", "first.txt"}},
      {"mkdir Sub", {"Sub", "created.txt", "first.txt"}},
      {"rm first.txt", {"Sub", "created.txt"}},
      {"mv created.txt moved.txt", {"Sub", "moved.txt"}},
      {"mv moved.txt Sub/", {"Sub"}},
  };
  for (auto& s : steps) {
    Other(s.Script);
    EXPECT_LE(TicksUntil([&] { return menu.Names() == s.After; }), 2) << s.Script;
    EXPECT_EQ(menu.Names(), s.After) << s.Script;
  }
  // Nothing happens, nothing is read again.
  int before = menu.Refreshes;
  UniTimerTickForTest();
  UniTimerTickForTest();
  EXPECT_EQ(menu.Refreshes, before);
}

TEST_F(FolderMonitorTest, ABurstThatOverflowsTheQueueEndsInTheRightList) {
  TestMenu menu(WinDir);
  // Far more changes than the kernel queues for one watch: the overflow signals
  // and the folder is read anew.
  Other("seq -f 'f%05g' 1 50000 | xargs touch");
  EXPECT_LE(TicksUntil([&] { return menu.Items->Count == 50000; }), 2);
  EXPECT_EQ(menu.Items->Count, 50000);
  EXPECT_EQ(menu.Names().front(), "f00001");
  // Ticks go on while another burst runs; the end of it is what the list shows.
  testsupport::Process remover({"/bin/sh", "-c", "cd '" + LinuxDir + "' && ls | grep '[02468]$' | xargs rm"});
  while (remover.Running()) {
    UniTimerTickForTest();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(remover.Wait(), 0);
  EXPECT_LE(TicksUntil([&] { return menu.Items->Count == 25000; }), 2);
  EXPECT_EQ(menu.Items->Count, 25000);
}

TEST_F(FolderMonitorTest, TheMenusOwnRenameDoesNotRebuildItButOtherChangesDo) {
  WriteFile(LinuxDir + "/a.txt", "x");
  WriteFile(LinuxDir + "/b.txt", "x");
  TestMenu menu(WinDir);
  TestMenu other(WinDir);
  // The menu changes its line in place; another menu on the folder must still follow.
  TFileMenuItem* a = menu.Items->First;
  menu.IgnoreOwnRename(WinDir + "\\a.txt", WinDir + "\\c.txt");
  ASSERT_TRUE(menu.Folder->Rename(a, "c.txt"));
  a->Name = "c";
  UniTimerTickForTest();
  EXPECT_EQ(menu.Refreshes, 0);
  EXPECT_EQ(other.Refreshes, 1);
  EXPECT_EQ(other.Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
  // An own rename with a change of another process beside it: that change is
  // not lost in the skipped signal.
  menu.IgnoreOwnRename(WinDir + "\\b.txt", WinDir + "\\d.txt");
  ASSERT_TRUE(menu.Folder->Rename(menu.Items->First->next, "d.txt"));
  Other("echo x > e.txt");
  UniTimerTickForTest();
  EXPECT_EQ(menu.Refreshes, 1);
  EXPECT_EQ(menu.Names(), (std::vector<std::string>{"c.txt", "d.txt", "e.txt"}));
}

TEST_F(FolderMonitorTest, NothingIsReadWhileAModalOperationRuns) {
  TestMenu menu(WinDir);
  Other("touch later.txt");
  ModalBusy = true;
  UniTimerTickForTest();
  UniTimerTickForTest();
  EXPECT_EQ(menu.Refreshes, 0);
  ModalBusy = false;
  UniTimerTickForTest();
  EXPECT_EQ(menu.Refreshes, 1);
  EXPECT_EQ(menu.Names(), std::vector<std::string>{"later.txt"});
}

TEST_F(FolderMonitorTest, RefreshingOnRequestAndTheTimerOnlyWhileMenusAreOpen) {
  EXPECT_FALSE(FolderMonitor->Enabled());
  fs::create_directories(LinuxDir + "/Other");
  {
    TestMenu one(WinDir), two(WinDir), three(WinDir + "\\Other");
    EXPECT_TRUE(FolderMonitor->Enabled());
    struct {
      std::string Path;
      bool ByList;
      std::vector<int> Refreshed;
    } cases[] = {
        {"", false, {1, 1, 1}},
        {WinDir, false, {1, 1, 0}},
        {LowerCase(WinDir), false, {0, 0, 0}},  // case counts
        {"", true, {0, 0, 1}},
    };
    for (auto& c : cases) {
      one.Refreshes = two.Refreshes = three.Refreshes = 0;
      FolderMonitor->RefreshFolder(c.Path, c.ByList ? three.Folder->IDList : nullptr);
      EXPECT_EQ((std::vector<int>{one.Refreshes, two.Refreshes, three.Refreshes}), c.Refreshed) << c.Path;
    }
    FileMenuRenaming = true;
  }
  EXPECT_FALSE(FolderMonitor->Enabled());
  EXPECT_FALSE(FileMenuRenaming);
}
