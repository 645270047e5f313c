// What the uninstall and the install leave to the stand-in: Delete.EXE removing
// a program directory (and nothing else), WinInit.Ini's deferred deletion after
// a new boot, and the desktop's entries that follow the StartUp folder and the
// Start Menu.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FileOperations.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs Delete.EXE as a separate process on made-up directories and compares what is left on disk,
// then drives the prefix's start and the shortcut functions inside this process. The directory
// tests build their tree with MakeProgramDir and go by exit code and remaining files. Renames
// gives its test a prefix of its own through LUMORRA_PREFIX, with ResetPrefixForTest after each
// change of the variable, and TearDown points it back at the shared one. The ShellFolders tests
// read the lumorra- files below the XDG folders and share one prefix, so each has to remove the
// shortcuts it made.
std::string DeleteExe() { return ProgramDir() + "/Delete.EXE"; }

// A program directory as an install leaves it, with what the program keeps there.
std::string MakeProgramDir(const std::string& Parent, const std::string& Name) {
  std::string dir = Parent + "/" + Name;
  fs::create_directories(dir + "/Shortcuts");
  fs::create_directories(dir + "/Startup");
  // The content does not matter to the tests, only the names. Lumorra.EXE is a regular file here,
  // unlike the symbolic link in the refusal test.
  for (const char* f : {"Lumorra.EXE", "Lumorra.HLP", "ReadMe.TXT", "Delete.EXE", "Dos.PIF", "Customer.DOT",
                        "Schools.DOT", "Dravelin.BMP", "Marrowby.BMP", "BlueWemble.Bmp", "GreenWemble.BMP",
                        "PinkWemble.BMP", "Install.Exe", "Uninstall.Exe", "REG_DATA"})
    WriteFile(dir + "/" + f, "x");
  // One file in each folder keeps both from being empty, so removing them takes more than a plain
  // rmdir.
  WriteFile(dir + "/Shortcuts/Notes.LNK", "x");
  WriteFile(dir + "/Startup/Clock.LNK", "x");
  return dir;
}

TEST(Removal, DeleteRemovesTheProgramDirectory) {
  std::string parent = MakeTempDir("installed");
  // The space in the name checks that the path reaches Delete.EXE as one argument.
  std::string dir = MakeProgramDir(parent, "Lumorra Dir");
  // A link in a folder of the program's is removed as a link; its target stays.
  std::string outside = MakeTempDir("outside");
  WriteFile(outside + "/keep.txt", "keep");
  // A removal that walked through this link would take keep.txt with it, which the read further
  // down would show.
  fs::create_directory_symlink(outside, dir + "/Shortcuts/elsewhere");
  ProcessResult r = RunProcess({DeleteExe(), dir});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
  EXPECT_TRUE(fs::exists(parent));
}

TEST(Removal, DeleteTakesAWindowsPathAndKeepsTheUsersOwnFiles) {
  std::string parent = WinToLinux("C:\\");
  std::string dir = MakeProgramDir(parent, "Kept");
  // Neither letter.doc nor Work is a name that MakeProgramDir creates. Work is empty and still has
  // to stay, and with it the directory itself.
  WriteFile(dir + "/letter.doc", "mine");
  fs::create_directories(dir + "/Work");
  ProcessResult r = RunProcess({DeleteExe(), "C:\\Kept"});
  // Leaving the user's files behind counts as success.
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  // A directory iterator has no fixed order. Sorting compares bytes, so the capital W of Work
  // comes before the small l of letter.doc.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Work", "letter.doc"}));
  fs::remove_all(dir);
}

TEST(Removal, DeleteRefusesWhatIsNoProgramDirectory) {
  std::string home = getenv("HOME");
  std::string plain = MakeTempDir("plain");
  // This one has a file of the program's but no Lumorra.EXE; the next one has Lumorra.EXE only as
  // a symbolic link. Both must be refused.
  WriteFile(plain + "/ReadMe.TXT", "x");
  std::string linked = MakeTempDir("linked");
  WriteFile(linked + "/ReadMe.TXT", "x");
  fs::create_symlink(DeleteExe(), linked + "/Lumorra.EXE");
  // The program's files in places of the system stay where they are.
  std::vector<std::string> places = {home, PrefixDir(), WinToLinux("C:\\"), WinToLinux("C:\\WINDOWS"),
                                     WinToLinux("C:\\WINDOWS\\SYSTEM")};
  // With a regular Lumorra.EXE in each place, the refusal has to come from the place itself and
  // not from a missing program file.
  for (const std::string& p : places) WriteFile(p + "/Lumorra.EXE", "x");
  // Arg goes to Delete.EXE as it stands, and Keeps must exist afterwards. In the rows that keep
  // "/" the exit code is what counts.
  struct Row {
    std::string Arg;
    std::string Keeps;
  };
  std::vector<Row> rows = {
      {plain, plain + "/ReadMe.TXT"},   {linked, linked + "/ReadMe.TXT"}, {home, home + "/Lumorra.EXE"},
      {PrefixDir(), PrefixDir() + "/Lumorra.EXE"}, {"C:\\", WinToLinux("C:\\") + "/Lumorra.EXE"},
      {"C:\\WINDOWS", WinToLinux("C:\\WINDOWS") + "/Lumorra.EXE"},
      {"C:\\WINDOWS\\SYSTEM", WinToLinux("C:\\WINDOWS\\SYSTEM") + "/Lumorra.EXE"},
      {"Z:\\", "/"}, {"/", "/"}, {"C:\\No Such Dir", "/"}, {"", "/"},
  };
  for (const Row& r : rows) {
    ProcessResult p = RunProcess({DeleteExe(), r.Arg}, {{"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_NE(p.ExitCode, 0) << r.Arg << "\n" << p.Output;
    EXPECT_TRUE(fs::exists(r.Keeps)) << r.Arg;
  }
  // No argument at all is a different case from the empty argument in the last row.
  ProcessResult none = RunProcess({DeleteExe()}, {{"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_NE(none.ExitCode, 0);
  for (const std::string& p : places) fs::remove(p + "/Lumorra.EXE");
}

TEST(Removal, DeleteWaitsUntilTheProgramHasEnded) {
  std::string dir = MakeProgramDir(MakeTempDir("running"), "Lumorra");
  // A program of that directory: a copy of sleep under the program's name.
  fs::copy_file("/bin/sleep", dir + "/Lumorra.EXE", fs::copy_options::overwrite_existing);
  // The copy runs for 2 seconds. After the 800 ms pause below about 1.2 seconds remain, so
  // ReadMe.TXT must still be there: nothing may go while the program runs.
  Process program({dir + "/Lumorra.EXE", "2"});
  auto start = std::chrono::steady_clock::now();
  Process remover({DeleteExe(), dir});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_TRUE(fs::exists(dir + "/ReadMe.TXT"));
  EXPECT_EQ(remover.Wait(15000), 0) << remover.Output();
  // The clock was started after the program, so less than 2000 ms may be measured; 1500 leaves
  // room for that and still proves the wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_FALSE(fs::exists(dir));
  program.Wait();
}

// ---- WinInit.Ini

class Renames : public ::testing::Test {
protected:
  void SetUp() override {
    Prefix = MakeTempDir("renames-prefix");
    setenv("LUMORRA_PREFIX", Prefix.c_str(), 1);
    ResetPrefixForTest();
    // The call is made for its effect: it starts the prefix in the new folder, which writes the
    // boot_id that the test looks for first.
    PrefixDir();
  }
  void TearDown() override {
    setenv("LUMORRA_PREFIX", (SandboxDir() + "/prefix").c_str(), 1);
    ResetPrefixForTest();
  }
  // Starts the prefix afresh in this process, as the next program would.
  void NextStart() {
    ResetPrefixForTest();
    PrefixDir();
  }
  std::string Win() { return WinToLinux("C:\\WINDOWS"); }
  std::string Prefix;
};

TEST_F(Renames, NulLinesAreCarriedOutAtTheFirstStartAfterANewBoot) {
  ASSERT_TRUE(FileExists(Prefix + "/boot_id"));  // this boot, noted at the first start
  WriteFile(Win() + "/TEMP/Delete.exe", "x");
  WriteFile(Win() + "/TEMP/old.txt", "old");
  fs::create_directories(Win() + "/TEMP/Folder");
  // The NUL line under [Other] must be ignored: if it were obeyed, old.txt could be gone before
  // the last line renames it. That line reads new=old, so new.txt ends up with the text "old".
  WriteFile(Win() + "/WinInit.Ini",
            "[Other]\r\nNUL=C:\\WINDOWS\\TEMP\\old.txt\r\n[Rename]\r\nNUL=C:\\WINDOWS\\TEMP\\Delete.exe\r\n"
            "NUL=C:\\WINDOWS\\TEMP\\Folder\r\nC:\\WINDOWS\\TEMP\\new.txt=C:\\WINDOWS\\TEMP\\old.txt\r\n");
  // The same boot: nothing happens.
  NextStart();
  EXPECT_TRUE(FileExists(Win() + "/TEMP/Delete.exe"));
  EXPECT_TRUE(FileExists(Win() + "/WinInit.Ini"));
  // A new boot.
  WriteFile(Prefix + "/boot_id", "00000000-0000-0000-0000-000000000000\n");
  // The stored id no longer matches the running boot, so this start carries out the [Rename]
  // lines.
  NextStart();
  EXPECT_FALSE(FileExists(Win() + "/TEMP/Delete.exe"));
  EXPECT_EQ(ReadFile(Win() + "/TEMP/new.txt"), "old");
  EXPECT_TRUE(fs::is_directory(Win() + "/TEMP/Folder"));  // files only
  // The list is moved out of the way once it is done, so a later start does not find the same
  // lines again.
  EXPECT_FALSE(FileExists(Win() + "/WinInit.Ini"));
  EXPECT_TRUE(FileExists(Win() + "/WININIT.BAK"));
  EXPECT_NE(ReadFile(Prefix + "/boot_id"), "00000000-0000-0000-0000-000000000000\n");
}

// ---- The desktop's entries of the shell folders.

std::vector<std::string> Entries(const std::string& Dir) {
  std::vector<std::string> r;
  // A folder not yet made counts as having no entries; the iterator would throw on it.
  if (!fs::exists(Dir)) return r;
  for (const auto& e : fs::directory_iterator(Dir))
    if (e.path().filename().string().rfind("lumorra-", 0) == 0) r.push_back(ReadFile(e.path().string()));
  return r;
}

std::string Apps() { return std::string(getenv("XDG_DATA_HOME")) + "/applications"; }
std::string Autostart() { return std::string(getenv("XDG_CONFIG_HOME")) + "/autostart"; }

TEST(ShellFolders, AStartUpShortcutStartsAtTheLogInAndMenuShortcutsAreInTheApplicationMenu) {
  const std::string startup = "C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\Notes.LNK";
  const std::string programs = "C:\\WINDOWS\\Start Menu\\Programs\\Notes.LNK";
  // The counts below are absolute, so an entry left by another test would spoil them.
  ASSERT_TRUE(Entries(Autostart()).empty());
  ASSERT_TRUE(CreateShortcut(startup, "C:\\WINDOWS\\NOTEPAD.EXE"));
  std::vector<std::string> auto1 = Entries(Autostart());
  ASSERT_EQ(auto1.size(), 1u);
  // The entry starts START.EXE for the whole folder, not the shortcut itself; the newline pins the
  // end of the command.
  EXPECT_NE(auto1[0].find("/START.EXE /StartUp\n"), std::string::npos) << auto1[0];
  EXPECT_NE(auto1[0].find("LUMORRA_PREFIX=" + PrefixDir()), std::string::npos) << auto1[0];
  ASSERT_TRUE(CreateShortcut(programs, "C:\\WINDOWS\\NOTEPAD.EXE"));
  std::vector<std::string> apps = Entries(Apps());
  ASSERT_EQ(apps.size(), 2u);  // the StartUp folder lies inside Programs
  bool named = false;
  for (const std::string& a : apps) named = named || a.find("\nName=Notes\n") != std::string::npos;
  EXPECT_TRUE(named);
  // Backslashes are doubled inside the entry. Both shortcuts lie below Programs, so the check
  // holds whichever entry is read first.
  EXPECT_NE(apps[0].find("X-Lumorra-Shortcut=C:\\\\WINDOWS\\\\Start Menu\\\\Programs\\\\"), std::string::npos)
      << apps[0];

  // Deleted through the shell, each one goes.
  ASSERT_TRUE(DeleteFile(startup.c_str()));
  EXPECT_TRUE(Entries(Autostart()).empty());
  EXPECT_EQ(Entries(Apps()).size(), 1u);
  // The list of files ends with an empty name: one NUL is added here and c_str() supplies the
  // second.
  std::string list = programs + std::string(1, '\0');
  SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDYES; });
  EXPECT_TRUE(FileOperation(list, "", FO_DELETE));
  SetMessageBoxResponderForTest(nullptr);
  EXPECT_TRUE(Entries(Apps()).empty());
  // Entries of the user's own are never touched.
  WriteFile(Apps() + "/lumorra-mine.desktop", "[Desktop Entry]\nName=Mine\n");
  // The user's file has the lumorra- prefix but no X-Lumorra-Shortcut line, so the name alone must
  // not mark an entry for removal.
  ASSERT_TRUE(CreateShortcut(programs, "C:\\WINDOWS\\NOTEPAD.EXE"));
  ASSERT_TRUE(DeleteFile(programs.c_str()));
  EXPECT_EQ(Entries(Apps()), std::vector<std::string>{"[Desktop Entry]\nName=Mine\n"});
}

TEST(ShellFolders, StartOpensTheStartUpFoldersShortcuts) {
  std::string out = MakeTempDir("startout");
  std::string fake = MakeTempDir("startfake") + "/tool";
  MakeFakeProgram(fake);
  const std::string link = "C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\Tool.LNK";
  ASSERT_TRUE(CreateShortcut(link, LinuxToWin(fake)));
  std::string start = WinToLinux("C:\\WINDOWS\\START.EXE");
  // FAKE_OUT passes through START.EXE to the tool, which notes its run there.
  ProcessResult r = RunProcess({start, "/StartUp"}, {{"FAKE_OUT", out}, {"QT_QPA_PLATFORM", "offscreen"}});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(FakeRuns(out).size(), 1u);
  // The prefix is shared, so a shortcut left here would be started by any later /StartUp.
  DeleteFile(link.c_str());
}

}  // namespace
