// The program as a user starts it: a copy of the program directory, a prefix of
// its own, stopped with SIGTERM, its registry read back with REGEDIT.EXE.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <string>

#include "TestSupport.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    Root = MakeTempDir("program");
    Prefix = Root + "/prefix";
    ProgDir = Root + "/Lumorra";
    CopyProgramDir(ProgDir);
    Trace = Root + "/trace.log";
  }

  std::map<std::string, std::string> Env() const {
    return {{"LUMORRA_PREFIX", Prefix}, {"LUMORRA_TRACE", Trace}, {"QT_QPA_PLATFORM", "offscreen"}};
  }

  std::vector<std::string> Cmd(std::vector<std::string> Args) const {
    Args.insert(Args.begin(), ProgDir + "/Lumorra.EXE");
    return Args;
  }

  // REGEDIT.EXE /E of a key, as text ("" when the export failed).
  std::string Export(const std::string& Key) const {
    std::string out = Root + "/export-" + std::to_string(++Exports) + ".reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", out, Key}, Env());
    if (r.ExitCode != 0) return "";
    return ReadFile(out);
  }

  void Import(const std::string& RegText) const {
    std::string in = Root + "/import-" + std::to_string(++Exports) + ".reg";
    WriteFile(in, RegText);
    ProcessResult r = RunProcess({RegeditExe(), "/S", in}, Env());
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }

  // The running instance's main form is seen from this process too.
  static bool MainFormVisibleFromOutside() { return FindWindow("TfmPopups", "Lumorra") != 0; }

  static bool WaitForMainForm(int TimeoutMs = 15000) {
    return WaitFor([] { return MainFormVisibleFromOutside(); }, TimeoutMs);
  }

  std::string Root, Prefix, ProgDir, Trace;
  mutable int Exports = 0;
};

TEST_F(ProgramTest, FreshPrefixRunStopAndRunAgain) {
  {
    Process p(Cmd({}), Env());
    ASSERT_TRUE(WaitForMainForm()) << p.Output();
    EXPECT_TRUE(std::filesystem::exists(Prefix + "/drive_c/WINDOWS"));
    EXPECT_TRUE(std::filesystem::exists(Prefix + "/registry.db"));
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  }
  std::string reg = Export("HKEY_CURRENT_USER\\DravelinQZ\\Options");
  EXPECT_NE(reg.find("[HKEY_CURRENT_USER\\DravelinQZ\\Options]"), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"LW_Granularity\"=\"4\""), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"SaveSettings\"=\"Yes\""), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"AboutColorScheme\"=\".Navy\""), std::string::npos) << reg;

  // A second run reads the stored values and writes them back.
  Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"LW_Granularity\"=\"8\"\r\n"
         "\"MB_Silent\"=\"Yes\"\r\n");
  {
    Process p(Cmd({}), Env());
    ASSERT_TRUE(WaitForMainForm()) << p.Output();
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  }
  reg = Export("HKEY_CURRENT_USER\\DravelinQZ\\Options");
  EXPECT_NE(reg.find("\"LW_Granularity\"=\"8\""), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"MB_Silent\"=\"Yes\""), std::string::npos) << reg;
}

// With SaveSettings off an exit writes only the three values that are always written.
TEST_F(ProgramTest, SaveSettingsOffWritesThreeValues) {
  Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"SaveSettings\"=\"No\"\r\n");
  Process p(Cmd({}), Env());
  ASSERT_TRUE(WaitForMainForm()) << p.Output();
  EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  std::string reg = Export("HKEY_CURRENT_USER\\DravelinQZ\\Options");
  EXPECT_NE(reg.find("\"SaveSettings\"=\"No\""), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"ShowInstallDialog\"=\"Yes\""), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"ShowDisplayWarning\"=\"Yes\""), std::string::npos) << reg;
  EXPECT_EQ(reg.find("LW_Granularity"), std::string::npos) << reg;
  EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ\\File Menus"), "");
}

TEST_F(ProgramTest, SigtermWhileTheFirstRunBoxIsOpen) {
  Process p(Cmd({}), Env());
  ASSERT_TRUE(WaitFor([&] { return ReadFile(Trace).find("Would you like a few standard Launch Buttons") != std::string::npos; },
                      30000))
      << p.Output();
  EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  EXPECT_NE(Export("HKEY_CURRENT_USER\\DravelinQZ\\Options").find("\"SaveSettings\"=\"Yes\""), std::string::npos);
}

TEST_F(ProgramTest, SecondStartHandsOver) {
  Process first(Cmd({}), Env());
  ASSERT_TRUE(WaitForMainForm()) << first.Output();
  auto started = std::chrono::steady_clock::now();
  ProcessResult second = RunProcess(Cmd({}), Env(), 10000);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(second.ExitCode, 0) << second.Output;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
  EXPECT_TRUE(first.Running());

  // "/M" first gives a further full instance; elsewhere it hands over.
  Process multiple(Cmd({"/M"}), Env());
  ProcessResult notFirst = RunProcess(Cmd({"/RegistryKey:x", "/M"}), Env(), 10000);
  EXPECT_EQ(notFirst.ExitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(multiple.Running()) << multiple.Output();
  EXPECT_EQ(multiple.Stop(SIGTERM), 0);

  // "/Install" while one runs: the box, then the hand-over, no install form.
  Process install(Cmd({"/Install"}), Env());
  EXPECT_TRUE(WaitFor([&] {
    return ReadFile(Trace).find("You must close the Lumorra before it can be installed or uninstalled.") !=
           std::string::npos;
  }, 10000)) << ReadFile(Trace);
  EXPECT_EQ(install.Stop(SIGTERM), 0) << install.Output();
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(first.Stop(SIGTERM), 0) << first.Output();
}

TEST_F(ProgramTest, RegistryLocationFromCommandLine) {
  struct Row {
    std::vector<std::string> Args;
    std::string Key;
  };
  const passwd* pw = getpwuid(geteuid());
  std::string userName = pw ? pw->pw_name : "";
  const std::vector<Row> rows = {
      {{"/RegistryKey:Work"}, "HKEY_CURRENT_USER\\DravelinQZ_Work\\Options"},
      {{"/UserName"}, "HKEY_CURRENT_USER\\DravelinQZ_" + userName + "\\Options"},
      {{"/NetServer"}, "HKEY_CURRENT_USER\\DravelinQZ_NET\\Options"},
  };
  for (const Row& r : rows) {
    Process p(Cmd(r.Args), Env());
    ASSERT_TRUE(WaitFor([] { return FindWindow("TfmPopups", nullptr) != 0; }, 15000)) << p.Output();
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
    std::string reg = Export(r.Key);
    EXPECT_NE(reg.find("\"SaveSettings\"=\"Yes\""), std::string::npos) << r.Key << "\n" << reg;
  }
  // The network server wrote its settings into the hive file beside the program.
  EXPECT_TRUE(FileExists(ProgDir + "/REG_DATA"));
}

// A client whose program directory lies on a network drive reads its settings
// from the server's hive and writes nothing.
TEST_F(ProgramTest, ServerHiveForClientsOnANetworkDrive) {
  {
    Process server(Cmd({"/NetServer"}), Env());
    ASSERT_TRUE(WaitFor([] { return FindWindow("TfmPopups", "Lumorra Server") != 0; }, 15000)) << server.Output();
    EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Output();
  }
  ASSERT_TRUE(FileExists(ProgDir + "/REG_DATA"));
  std::string share = Root + "/share";
  std::filesystem::create_directories(share);
  std::filesystem::copy(ProgDir, share, std::filesystem::copy_options::recursive);
  std::filesystem::create_directory_symlink(share, Prefix + "/dosdevices/r:");
  Import("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\Drives]\r\n\"R:\"=\"remote\"\r\n");
  std::string hive = ReadFile(share + "/REG_DATA");

  struct Row {
    std::string Exe;
    std::vector<std::string> Args;
  };
  const std::vector<Row> rows = {
      {share + "/Lumorra.EXE", {}},                    // remote drive
      {ProgDir + "/Lumorra.EXE", {"/NetTestServer"}},  // local copy, asked to
  };
  for (const Row& r : rows) {
    std::vector<std::string> argv = r.Args;
    argv.insert(argv.begin(), r.Exe);
    Process client(argv, Env());
    ASSERT_TRUE(WaitForMainForm()) << client.Output();
    EXPECT_EQ(client.Stop(SIGTERM), 0) << client.Output();
    EXPECT_EQ(ReadFile(Trace).find("Failed to import registry data"), std::string::npos) << ReadFile(Trace);
    EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ"), "") << r.Exe;
    EXPECT_EQ(ReadFile(share + "/REG_DATA"), hive);
  }
}

// A prefix whose registry holds windows and buttons: the program shows them and
// its exit writes them back as they were.
TEST_F(ProgramTest, StoredWindowsAndButtonsComeBackAndAreWrittenBackUnchanged) {
  std::string docs = Root + "/docs";
  WriteFile(docs + "/notes.txt", "notes");
  auto button = [](const std::string& Key, int Left, const std::string& Command, const std::string& Caption) {
    return "[" + Key + "]\r\n\"Left\"=\"" + std::to_string(Left) + "\"\r\n\"Top\"=\"4\"\r\n\"Width\"=\"80\"\r\n"
           "\"Height\"=\"36\"\r\n\"CaptionPos\"=\"1\"\r\n\"Command\"=\"" + Command + "\"\r\n\"Caption\"=\"" +
           Caption + "\"\r\n";
  };
  auto winPath = [](const std::string& Linux) {
    std::string w = "Z:" + Linux;
    std::string out;
    for (char c : w) out += c == '/' ? std::string("\\\\") : std::string(1, c);
    return out;
  };
  const std::string base = "HKEY_CURRENT_USER\\DravelinQZ\\Windows\\";
  std::string reg = "REGEDIT4\r\n\r\n";
  reg += "[" + base + "Primary]\r\n\"Caption\"=\"My Launcher\"\r\n\"Height\"=\"90\"\r\n\r\n";
  reg += "[" + base + "Primary\\Launch Buttons]\r\n\"Count\"=\"3\"\r\n\r\n";
  reg += button(base + "Primary\\Launch Buttons\\00", 4, "\\\\NOTEPAD.EXE", "Notepad") + "\r\n";
  reg += button(base + "Primary\\Launch Buttons\\01", 88, winPath(docs + "/notes.txt"), "Notes") + "\r\n";
  reg += button(base + "Primary\\Launch Buttons\\02", 172, winPath(docs), "Docs") + "\r\n";
  Import(reg);
  {
    Process p(Cmd({}), Env());
    ASSERT_TRUE(WaitForMainForm()) << p.Output();
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  }
  std::string first = Export("HKEY_CURRENT_USER\\DravelinQZ\\Windows");
  EXPECT_NE(first.find("\"Caption\"=\"My Launcher\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"Caption\"=\"Notes\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"Command\"=\"\\\\NOTEPAD.EXE\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"Count\"=\"3\""), std::string::npos) << first;
  {
    Process p(Cmd({}), Env());
    ASSERT_TRUE(WaitForMainForm()) << p.Output();
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  }
  EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ\\Windows"), first);
}

// A clock and the alarms come back after the program was ended with SIGTERM,
// and are written back unchanged by the next run.
TEST_F(ProgramTest, ClockAndAlarmsComeBackAfterSigterm) {
  const std::string base = "HKEY_CURRENT_USER\\DravelinQZ\\";
  std::string reg = "REGEDIT4\r\n\r\n";
  reg += "[" + base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n"
         "\"Caption\"=\"Notepad\"\r\n\r\n";
  reg += "[" + base + "Windows\\Primary\\Clock]\r\n\"Create\"=\"Yes\"\r\n\"TwelveHour\"=\"No\"\r\n"
         "\"ShowSeconds\"=\"Yes\"\r\n\"Width\"=\"96\"\r\n\"Height\"=\"40\"\r\n\"Color\"=\".Navy\"\r\n"
         "\"FontColor\"=\".Yellow\"\r\n\r\n";
  reg += "[" + base + "Alarms]\r\n\"DateFormat\"=\"ww mm yyyy\"\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + base + "Alarms\\00]\r\n\"HowOften\"=\"3\"\r\n\"Reminder\"=\"Team meeting\"\r\n"
         "\"When\"=\"01/06/2099 09:30:00\"\r\n\"DayOfMonth\"=\"31\"\r\n\r\n";
  Import(reg);
  auto run = [&] {
    Process p(Cmd({}), Env());
    ASSERT_TRUE(WaitForMainForm()) << p.Output();
    EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  };
  run();
  std::string clock = Export("HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Clock");
  std::string alarms = Export("HKEY_CURRENT_USER\\DravelinQZ\\Alarms");
  for (const char* v : {"\"Create\"=\"Yes\"", "\"TwelveHour\"=\"No\"", "\"ShowSeconds\"=\"Yes\"",
                        "\"Width\"=\"96\"", "\"Height\"=\"40\"", "\"Color\"=\".Navy\"",
                        "\"FontColor\"=\".Yellow\""})
    EXPECT_NE(clock.find(v), std::string::npos) << v << "\n" << clock;
  for (const char* v : {"\"DateFormat\"=\"ww mm yyyy\"", "\"Count\"=\"1\"", "\"Interval\"=\"Seconds\"",
                        "\"Reminder\"=\"Team meeting\"", "\"When\"=\"01/06/2099 09:30:00\"",
                        "\"HowOften\"=\"3\""})
    EXPECT_NE(alarms.find(v), std::string::npos) << v << "\n" << alarms;
  run();
  EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Clock"), clock);
  EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ\\Alarms"), alarms);
}

// A program directory and a prefix on a small file system of their own that
// the test fills; skipped where mounting is not allowed.
class FullDiskTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Disk = Root + "/disk";
    std::filesystem::create_directories(Disk);
  }
  void TearDown() override {
    if (Mounted) umount2(Disk.c_str(), MNT_DETACH);
  }
  // A tmpfs of Bytes at Disk; false when this machine does not allow it.
  bool Mount(std::uintmax_t Bytes) {
    std::string options = "size=" + std::to_string(Bytes) + ",mode=0700";
    Mounted = mount("tmpfs", Disk.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return Mounted;
  }
  static std::uintmax_t SizeOf(const std::string& Dir) {
    std::uintmax_t n = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(Dir))
      if (e.is_regular_file()) n += e.file_size();
    return n;
  }
  // Writes until the file system refuses.
  void Fill() const {
    FILE* f = std::fopen((Disk + "/fill").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  void Unfill() const { std::filesystem::remove(Disk + "/fill"); }
  std::string Integrity() const {
    ProcessResult r = RunProcess({"/usr/bin/sqlite3", Prefix + "/registry.db", "PRAGMA integrity_check"}, Env());
    return r.Output;
  }
  // One run: shown, the disk filled, SIGTERM; the exit code.
  int RunAndFill(const std::vector<std::string>& Args) {
    Process p(Cmd(Args), Env());
    EXPECT_TRUE(WaitFor([] { return FindWindow("TfmPopups", nullptr) != 0; }, 15000)) << p.Output();
    Fill();
    int code = p.Stop(SIGTERM);
    EXPECT_EQ(p.Output().find("terminate called"), std::string::npos) << p.Output();
    return code;
  }

  std::string Disk;
  bool Mounted = false;
};

// A disk that fills while the program runs: the exit's writes fail, each
// failure is reported (the boxes, answered at once while the session ends, are
// in the trace), the process ends normally and the registry is whole.
TEST_F(FullDiskTest, ExitOnAFullDiskReportsAndLeavesTheRegistryWhole) {
  if (!Mount(4 * 1024 * 1024)) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
  struct Row {
    bool StoredBefore;  // a run before stored the settings: their writes fail, not their keys
    std::vector<std::string> Reported;
  } rows[] = {
      {true, {"Failed to save options correctly.", "Settings not saved correctly.", "Failed to set data for"}},
      {false, {"Failed to create Registry Key", "Failed to save options correctly.", "Settings not saved correctly."}},
  };
  for (const Row& r : rows) {
    Prefix = Disk + "/prefix";
    std::filesystem::remove_all(Prefix);
    std::filesystem::remove(Trace);
    if (r.StoredBefore) {
      Process p(Cmd({}), Env());
      ASSERT_TRUE(WaitForMainForm()) << p.Output();
      ASSERT_EQ(p.Stop(SIGTERM), 0) << p.Output();
      // Settings the exit must write: a save of values the registry already
      // holds writes nothing, and nothing fails.
      Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"LW_Granularity\"=-\r\n\r\n"
             "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary]\r\n\"Top\"=-\r\n\r\n"
             "[HKEY_CURRENT_USER\\DravelinQZ\\File Menus]\r\n\"Color\"=-\r\n");
    }
    std::string before = Export("HKEY_CURRENT_USER\\DravelinQZ");
    EXPECT_EQ(before.find("\"SaveSettings\"=\"Yes\"") != std::string::npos, r.StoredBefore) << before;

    EXPECT_EQ(RunAndFill({}), 0);
    std::string trace = ReadFile(Trace);
    for (const std::string& text : r.Reported) EXPECT_NE(trace.find(text), std::string::npos) << text << "\n" << trace;
    Unfill();
    EXPECT_EQ(Integrity(), "ok\n");
    EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ"), before);
  }
}

// The network server's export of its settings into the hive file on a full
// disk says so, and the hive file stays as the last export left it.
TEST_F(FullDiskTest, ServerExportOnAFullDiskSaysSo) {
  // Room for the program directory's files (each takes whole pages), the prefix
  // and a first export; the run below fills the rest itself.
  std::uintmax_t size = SizeOf(ProgDir);
  if (!Mount(size + 4 * 1024 * 1024)) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
  std::string dir = Disk + "/Lumorra";
  std::filesystem::copy(ProgDir, dir, std::filesystem::copy_options::recursive);
  ProgDir = dir;
  Prefix = Disk + "/prefix";
  {
    Process p(Cmd({"/NetServer"}), Env());
    ASSERT_TRUE(WaitFor([] { return FindWindow("TfmPopups", "Lumorra Server") != 0; }, 15000)) << p.Output();
    ASSERT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  }
  std::string hive = ReadFile(ProgDir + "/REG_DATA");
  ASSERT_FALSE(hive.empty());

  EXPECT_EQ(RunAndFill({"/NetServer"}), 0);
  std::string trace = ReadFile(Trace);
  EXPECT_NE(trace.find("Failed to export registry data."), std::string::npos) << trace;
  Unfill();
  EXPECT_EQ(ReadFile(ProgDir + "/REG_DATA"), hive);
  EXPECT_EQ(Integrity(), "ok\n");
  EXPECT_NE(Export("HKEY_CURRENT_USER\\DravelinQZ_NET\\Options").find("\"SaveSettings\"=\"Yes\""), std::string::npos);
}

}  // namespace
