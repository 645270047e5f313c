// The system's facts as the stand-in reads them from Linux (version, memory,
// environment, small icons), the System page that shows them, and the programs
// its buttons start: the registry editor, the system editor (SYSEDIT.EXE, run
// here as a process with fake editors) and the system's properties window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "../platform/win/private/SystemProperties.h"
#include "Forms.h"
#include "Initialise.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_SystemInfo.h"
#include "WinBase.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Empty until Sandbox::SetUp has run, so read it inside test bodies and never in the initialiser
// of another global.
std::string gBin;  // the fake programs, first on $PATH

void MakeEntry(const std::string& Dir, const std::string& Id, const std::string& Body) {
  WriteFile(Dir + "/applications/" + Id, "[Desktop Entry]\nType=Application\n" + Body);
}

// Fake editors and a terminal, and none of the machine's applications: made
// before GIO first looks (it keeps what it read).
class Sandbox : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string sb = SandboxDir();
    gBin = sb + "/bin";
    fs::create_directories(gBin);
    for (const char* f : {"fakeed", "fakemulti", "fakevim", "faketerm"}) MakeFakeProgram(gBin + "/" + f);
    // The fakes' directory goes before the old search path, so a fake wins over a program of the
    // same name while the machine's other tools can still be found.
    setenv("PATH", (gBin + ":" + std::getenv("PATH")).c_str(), 1);
    fs::create_directories(sb + "/share");
    // GIO needs the shared MIME database to tell a file's type. Linking just that directory into a
    // new data directory keeps the types but leaves out the applications installed on the machine.
    fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    // A developer's own VISUAL or EDITOR would otherwise decide which editor is started. The one
    // case that needs EDITOR sets it for its own process.
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    std::string data = std::getenv("XDG_DATA_HOME");
    // In a desktop entry %f takes a single file and %F a whole list, which is the difference the
    // SYSEDIT cases rest on. The second editor claims another type, so it gets plain text only
    // where a mimeapps.list names it.
    MakeEntry(data, "fakeed.desktop", "Name=Fake Editor\nExec=fakeed %f\nMimeType=text/plain;\n");
    MakeEntry(data, "fakemulti.desktop", "Name=Fake Tabs\nExec=fakemulti %F\nMimeType=text/x-log;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\n");
  }
};
// Initialising this global registers the sandbox before the tests are run. GoogleTest owns the
// object and deletes it, so nothing here may do so.
const auto* gSandbox = ::testing::AddGlobalTestEnvironment(new Sandbox);

// Gives text in the layout of /proc/meminfo, with all figures in kB. MemFree and Buffers are fixed
// and unrelated to AvailKb, so a reader that used them although MemAvailable is present would get
// a wrong result.
std::string MemInfo(unsigned long long TotalKb, unsigned long long AvailKb, unsigned long long SwapKb,
                    unsigned long long SwapFreeKb) {
  std::ostringstream s;
  s << "MemTotal:       " << TotalKb << " kB\nMemFree:          1000 kB\nMemAvailable:   " << AvailKb
    << " kB\nBuffers:          2000 kB\nSwapTotal:      " << SwapKb << " kB\nSwapFree:       " << SwapFreeKb
    << " kB\n";
  return s.str();
}

// Bytes in a megabyte. The 64-bit type matters: products such as 64 * 1024 * MB do not fit in 32
// bits.
const unsigned long long MB = 1024ULL * 1024ULL;

TEST(SystemFacts, MemoryStatusReadsMemInfoInSixtyFourBits) {
  struct Row {
    const char* What;
    std::string Text;
    unsigned long long Total, Avail, Page, PageFree;
    DWORD Load;
  };
  // Load is the percentage in use: with 24 of 32 MB available, 8 / 32 gives 25. Without
  // MemAvailable the sum is 1000 + 500 + 2500 = 4000 kB of 10000, so 60. Available figures above
  // the total are cut down to it (5000 to 1000, swap 900 to 100), which keeps the used part from
  // going below zero. An empty file has a total of 0, and the load must then be 0 and not a
  // division by zero.
  const Row rows[] = {
      {"32 MB, a quarter in use", MemInfo(32 * 1024, 24 * 1024, 0, 0), 32 * MB, 24 * MB, 0, 0, 25},
      {"64 GB and 8 GB of swap: past every 32-bit count", MemInfo(64ULL * 1024 * 1024, 48ULL * 1024 * 1024,
                                                                  8ULL * 1024 * 1024, 2ULL * 1024 * 1024),
       64ULL * 1024 * MB, 48ULL * 1024 * MB, 8ULL * 1024 * MB, 2ULL * 1024 * MB, 25},
      {"an old kernel without MemAvailable: free, buffers and cache",
       "MemTotal: 10000 kB\nMemFree: 1000 kB\nBuffers: 500 kB\nCached: 2500 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n",
       10000 * 1024ULL, 4000 * 1024ULL, 0, 0, 60},
      {"more available than there is", MemInfo(1000, 5000, 100, 900), 1000 * 1024ULL, 1000 * 1024ULL,
       100 * 1024ULL, 100 * 1024ULL, 0},
      {"an empty file", "", 0, 0, 0, 0, 0},
  };
  std::string file = MakeTempDir("meminfo") + "/meminfo";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // The same path is rewritten for each row, so the figures must be read afresh at every call; a
    // cached first reading would fail from the second row on.
    WriteFile(file, r.Text);
    SetMemInfoFileForTest(file);
    // Left unset on purpose of the check on dwLength below: the caller does not fill in the size,
    // the call must.
    MEMORYSTATUS m;
    GlobalMemoryStatus(&m);
    EXPECT_EQ(m.dwTotalPhys, r.Total);
    EXPECT_EQ(m.dwAvailPhys, r.Avail);
    EXPECT_EQ(m.dwTotalPageFile, r.Page);
    EXPECT_EQ(m.dwAvailPageFile, r.PageFree);
    EXPECT_EQ(m.dwMemoryLoad, r.Load);
    EXPECT_EQ(m.dwLength, sizeof(MEMORYSTATUS));
  }
  SetMemInfoFileForTest("");
}

TEST(SystemFacts, VersionCarriesTheKernelsRelease) {
  utsname u;
  ASSERT_EQ(uname(&u), 0);
  unsigned major = 0, minor = 0;
  // Only the two leading numbers are taken, so a release like 6.8.0-generic gives 6 and 8 and the
  // rest is ignored.
  ASSERT_EQ(std::sscanf(u.release, "%u.%u", &major, &minor), 2) << u.release;
  // The size is not set here and yet the first call must succeed, so the structure has to start
  // with a fitting dwOSVersionInfoSize.
  OSVERSIONINFO v;
  ASSERT_TRUE(GetVersionEx(&v));
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  // The low word packs the kernel's release: 6.8 becomes 6 * 100 + 8 = 608. The high word repeats
  // the Windows version 4.0 as 0x0400, so code that shows a build number has to mask it off.
  EXPECT_EQ(v.dwBuildNumber & 0xFFFF, major * 100 + minor);
  EXPECT_EQ(v.dwBuildNumber >> 16, 0x0400u);
  EXPECT_STREQ(v.szCSDVersion, u.release);
  // A structure of another size is refused, as Windows refuses it.
  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionEx(&v));
}

TEST(SystemFacts, EnvironmentBlockAndSmallIcons) {
  // The value holds an equals sign and a space to show that an entry comes through whole and is
  // not cut at either.
  setenv("LUMORRA_BLOCK_TEST", "a=b c", 1);
  char* block = GetEnvironmentStrings();
  ASSERT_NE(block, nullptr);
  std::vector<std::string> strings;
  const char* p = block;
  // The block is a run of zero-terminated strings closed by an empty one. Each step passes the
  // string and its terminator: in "A=1", "B=2", end, p stands at 0, 4 and 8, where the empty
  // string stops the loop. The strings are copied, so they can still be compared after the block
  // is freed.
  for (; *p; p += std::string(p).size() + 1) strings.push_back(p);
  FreeEnvironmentStrings(block);
  // Nothing may change the environment between taking the block and this count, or the two sizes
  // would differ.
  size_t n = 0;
  for (char** e = environ; *e; ++e) ++n;
  EXPECT_EQ(strings.size(), n);
  EXPECT_NE(std::find(strings.begin(), strings.end(), "LUMORRA_BLOCK_TEST=a=b c"), strings.end());
  unsetenv("LUMORRA_BLOCK_TEST");
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
}

// ---- SYSEDIT.EXE as a process.

TEST(SysEdit, OpensTheIniFilesInTheUsersEditor) {
  // The directory below the temporary one is not made here, so the first SYSEDIT run starts
  // without a prefix and the drive with its Windows directory has to come from that run. All later
  // runs share it.
  const std::string prefix = MakeTempDir("sysedit") + "/prefix";
  const std::string win = prefix + "/drive_c/WINDOWS";
  const std::string out = MakeTempDir("sysedit-out");
  const std::string data = std::getenv("XDG_DATA_HOME"), empty = MakeTempDir("empty");
  const std::string multiConfig = MakeTempDir("multi");
  WriteFile(multiConfig + "/mimeapps.list", "[Default Applications]\ntext/plain=fakemulti.desktop\n");
  const std::string term = MakeTempDir("term");
  MakeEntry(term, "faketerm.desktop", "Name=T\nExec=faketerm\nCategories=TerminalEmulator;\n");
  struct Row {
    const char* What;
    std::map<std::string, std::string> Env;
    std::vector<std::vector<std::string>> Runs;  // program, then its arguments
  };
  // The paths are compared as exact strings with what the editors received, so the mixed case of
  // these names matters.
  const std::string ini = win + "/WIN.INI", sys = win + "/System.ini";
  // The last case narrows PATH to the fakes so that no real terminal is picked. EDITOR is split at
  // the space: the program becomes its full path, the option stays a separate argument, and both
  // files follow in one call after -e.
  const Row rows[] = {
      {"an editor of one file a time: once per file", {}, {{"fakeed", ini}, {"fakeed", sys}}},
      {"an editor of many files: once", {{"XDG_CONFIG_HOME", multiConfig}}, {{"fakemulti", ini, sys}}},
      {"no desktop editor: $EDITOR in the terminal",
       {{"XDG_CONFIG_HOME", empty}, {"XDG_DATA_HOME", term}, {"EDITOR", "fakevim -R"}, {"PATH", gBin}},
       {{"faketerm", "-e", gBin + "/fakevim", "-R", ini, sys}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // Records left by the previous row would be counted as runs of this one.
    fs::remove_all(out);
    fs::create_directories(out);
    std::map<std::string, std::string> env = r.Env;
    env["LUMORRA_PREFIX"] = prefix;
    env["FAKE_OUT"] = out;
    ProcessResult p = RunProcess({BuildWindowsDir() + "/SYSEDIT.EXE"}, env);
    EXPECT_EQ(p.ExitCode, 0) << p.Output;
    std::vector<FakeRun> runs = FakeRuns(out, r.Runs.size());
    ASSERT_EQ(runs.size(), r.Runs.size());
    std::vector<std::vector<std::string>> seen;
    for (const FakeRun& run : runs) {
      std::vector<std::string> v = {run.Program};
      v.insert(v.end(), run.Args.begin(), run.Args.end());
      seen.push_back(v);
    }
    // Two editors started one after the other may leave their records in either order, so both
    // lists are sorted. The order of arguments within one run is still checked.
    std::sort(seen.begin(), seen.end());
    std::vector<std::vector<std::string>> want = r.Runs;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(seen, want);
  }
  // A WIN.INI was made where the prefix had none; SYSTEM.INI is the prefix's own.
  EXPECT_EQ(ReadFile(ini), "");
  EXPECT_NE(ReadFile(sys).find("[boot]"), std::string::npos);
  // Every source of an editor is closed here: no default application, no desktop entries, no
  // program on the path, and EDITOR was removed by the sandbox. SYSEDIT must then fail with a
  // message and not exit quietly.
  ProcessResult none = RunProcess({BuildWindowsDir() + "/SYSEDIT.EXE"},
                                  {{"LUMORRA_PREFIX", prefix}, {"XDG_CONFIG_HOME", empty}, {"XDG_DATA_HOME", empty},
                                   {"PATH", empty}});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_NE(none.Output.find("no text editor is installed"), std::string::npos) << none.Output;
}

// ---- The page.

const char* const Base = "\\UDSystemInfoTest";

// Builds the application, library and options anew for each test, under a registry key of its own.
// Trace names the file that started processes are looked up in, and Boxes collects message box
// texts, so tests can check what a button did without a user.
class SystemPage : public ::testing::Test {
protected:
  void SetUp() override {
    // Static because QApplication keeps referring to argc and argv for as long as it lives, well
    // past the end of this method.
    static int argc = 1;
    static char name[] = "test_ud_systeminfo";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    // Clearing the key before the options are made keeps values saved by an earlier test out of
    // this one.
    raw.DeleteKey(Base);
    CreateOptions();
    Trace = MakeTempDir("trace") + "/trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);
    // Answers at once, so a message box cannot hold up the run. The lambda holds this, which is
    // why TearDown has to remove it before the fixture goes away.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The page goes first, while the application, the library and the options it was given still
    // exist.
    delete Page;
    Page = nullptr;
    SetMemInfoFileForTest("");
    SetMessageBoxResponderForTest(nullptr);
    unsetenv("LUMORRA_TRACE");
    // The properties window is a top-level widget that deleting the page does not account for, so
    // it is removed by name before the application ends. The list is returned by value, so
    // deleting a window does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "SystemProperties") delete w;
    DoneApplication();
    DoneLibrary();
    delete Options;
    Options = nullptr;
    ResetRegistryLocationForTest();
  }
  // Replaces any earlier page, so pointers to the old page or its controls are dead after a second
  // call.
  TUD_SystemInfo* Open() {
    delete Page;
    Page = new TUD_SystemInfo(nullptr, Options);
    Page->UpLoadData(false);
    return Page;
  }
  // Goes through the registry editor in a separate process, so it shows what was really stored and
  // not what this process merely holds in memory.
  static std::string Export() {
    std::string file = MakeTempDir("export") + "/all.reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> l;
    for (int i = 0; i < Page->EnvVars->Lines()->Count(); ++i) l.push_back(Page->EnvVars->Lines()->Strings(i));
    return l;
  }

  TUD_SystemInfo* Page = nullptr;
  std::string Trace;
  std::vector<std::string> Boxes;
};

TEST_F(SystemPage, ShowsTheSystemsFacts) {
  std::string file = MakeTempDir("meminfo") + "/meminfo";
  // 32 MB with 8 MB available; 64 MB of swap, 48 free.
  WriteFile(file, MemInfo(32 * 1024, 8 * 1024, 64 * 1024, 48 * 1024));
  SetMemInfoFileForTest(file);
  Open();
  OSVERSIONINFO v;
  GetVersionEx(&v);
  std::string temp;
  TempDirNoSlash(temp);
  struct Row {
    TLabel* Label;
    std::string Caption;
  };
  // With 8 of 32 MB available, 24 / 32 gives a load of 75%; 64 MB of swap less 48 free leaves 16
  // used. The build number is masked to its low word.
  const Row rows[] = {
      {Page->WinVerData, ": 4.0  Build No. " + std::to_string(v.dwBuildNumber & 0xFFFF)},
      {Page->WinDirData, ": C:\\WINDOWS"},
      {Page->SysDirData, ": C:\\WINDOWS\\SYSTEM"},
      {Page->TempDirData, ": " + temp},
      {Page->PhysMemData, ": 32.0  MB : Load = 75%"},
      {Page->VirtMemData, ": 16.0  MB used out of  64.0  MB"},
      {Page->lbSmallIconSizeData, ": 16"},
      {Page->lbWinVer, "Windows  Version"},
      {Page->lbPhysMem1, "Physical"},
      {Page->lbPhysMem2, "Memory"},
      {Page->EnvLabel, "Environment  Variables"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.Label->Caption(), r.Caption) << r.Label->Name();
  EXPECT_EQ(temp, "C:\\WINDOWS\\TEMP");
  EXPECT_EQ(Page->Caption(), "System information");
  EXPECT_EQ(Page->btRegEdit->Caption(), "Registry  Editor");
  EXPECT_EQ(Page->btSysEdit->Caption(), "System  Editor");
  EXPECT_EQ(Page->btSysProperties->Caption(), "Properties ...");
  EXPECT_EQ(Page->btSysProperties->Hint, "Click to launch the Windows \"System Properties\" dialog.");
  EXPECT_TRUE(Page->btOk->Default());
  EXPECT_TRUE(Page->EnvVars->Visible());
  EXPECT_TRUE(Page->EnvVars->ReadOnly());
  // Restore Page reads the figures again.
  WriteFile(file, MemInfo(6ULL * 1024 * 1024, 3ULL * 1024 * 1024, 0, 0));
  // 6 GB is 6144 MB, more than a 32-bit count of bytes can hold, and half of it is available.
  // Without swap both virtual figures must be plain zeros.
  Page->UpLoadData(true);
  EXPECT_EQ(Page->PhysMemData->Caption(), ": 6144.0  MB : Load = 50%");
  EXPECT_EQ(Page->VirtMemData->Caption(), ": 0.0  MB used out of  0.0  MB");
}

// The machine's own memory, as /proc/meminfo has it, in megabytes.
TEST_F(SystemPage, OnThisMachineTheMemoryIsWhatTheKernelSays) {
  std::ifstream f("/proc/meminfo");
  std::string line;
  unsigned long long totalKb = 0, swapKb = 0;
  while (std::getline(f, line)) {
    // A line that does not match leaves the variable alone, so each value survives the lines that
    // follow it.
    std::sscanf(line.c_str(), "MemTotal: %llu kB", &totalKb);
    std::sscanf(line.c_str(), "SwapTotal: %llu kB", &swapKb);
  }
  ASSERT_GT(totalKb, 0u);
  Open();
  char mb[64];
  std::snprintf(mb, sizeof mb, ": %.1f  MB : Load = ", totalKb / 1024.0);
  // rfind with position 0 asks whether the caption begins with this text. The load itself is left
  // out because it changes from one moment to the next.
  EXPECT_EQ(Page->PhysMemData->Caption().rfind(mb, 0), 0u) << Page->PhysMemData->Caption() << " / " << mb;
  std::snprintf(mb, sizeof mb, "  MB used out of  %.1f  MB", swapKb / 1024.0);
  const std::string& virt = Page->VirtMemData->Caption();
  EXPECT_NE(virt.find(mb), std::string::npos) << virt;
  // A minus sign would mean that more swap was counted as free than there is in total.
  EXPECT_EQ(virt.find('-'), std::string::npos) << virt;
  std::printf("System page on this machine: Physical Memory %s; Virtual Memory %s\n",
              Page->PhysMemData->Caption().c_str(), virt.c_str());
}

TEST_F(SystemPage, EnvironmentIsSortedWithoutCaseAndListedOnce) {
  // By plain character codes "path" would sort after "PROMPT"; without case, A comes before R and
  // the order turns round.
  setenv("path", "/lower/case", 1);
  setenv("PROMPT", "$p$g", 1);
  // These names differ in case alone. Linux holds them as two variables, so the list must keep
  // both and not merge them as duplicates.
  setenv("ZZ_SAME", "1", 1);
  setenv("zz_same", "1", 1);
  Open();
  std::vector<std::string> lines = Lines();
  // Gives the line's index, or the number of lines when it is missing, hence the check against the
  // size before positions are compared.
  auto at = [&](const std::string& S) { return std::find(lines.begin(), lines.end(), S) - lines.begin(); };
  ASSERT_LT(static_cast<size_t>(at("path=/lower/case")), lines.size());
  EXPECT_LT(at("path=/lower/case"), at("PROMPT=$p$g"));
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_LE(AnsiUpperCase(lines[i - 1]), AnsiUpperCase(lines[i])) << lines[i - 1] << " / " << lines[i];
  size_t same = 0;
  for (const std::string& l : lines) same += AnsiUpperCase(l) == "ZZ_SAME=1";
  EXPECT_EQ(same, 2u);
  // Another visit of the tab, or Restore Page, adds nothing.
  size_t count = lines.size();
  Page->UpLoadData(true);
  Page->UpLoadData(false);
  EXPECT_EQ(static_cast<size_t>(Page->EnvVars->Lines()->Count()), count);
  for (const char* n : {"path", "PROMPT", "ZZ_SAME", "zz_same"}) unsetenv(n);

  // A line equal to one there without case goes before it.
  Page->EnvVars->Lines()->Clear();
  // Traced: b=1 stands alone, A=1 goes before it, a=1 equals A=1 without case and so goes ahead of
  // it, and B=0 lands between A=1 and b=1.
  for (const char* s : {"b=1", "A=1", "a=1", "B=0"}) Page->InsertEnvironmentString(s);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a=1", "A=1", "B=0", "b=1"}));
}

// The page writes nothing: the registry is the same after Done and after Cancel.
TEST_F(SystemPage, DoneAndCancelLeaveTheRegistryAsItWas) {
  // Saving first puts the full set of values in the registry, so the later saves can show a
  // difference only if the page changed an option. The check for RegEdit makes sure that two empty
  // exports are not being compared.
  Options->Save(true);
  std::string before = Export();
  ASSERT_NE(before.find("\"RegEdit\"=\"RegEdit.exe\""), std::string::npos) << before;
  Open();
  Page->DownLoadData(false);
  Options->Save(true);
  EXPECT_EQ(Export(), before);
  Open();
  Page->DownLoadData(true);
  Options->Save(true);
  EXPECT_EQ(Export(), before);
}

TEST_F(SystemPage, ButtonsStartTheEditorsAndShowTheSystemsProperties) {
  Open();
  std::string windows = WinToLinux("C:\\WINDOWS");
  // The registry editor: here without a display it only tells its usage.
  Page->btRegEdit->Click();
  // The program runs as its own process, so the trace is polled for a limited time. The closing
  // quote in the search text ties the match to the end of the program's path.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(Trace).find("/REGEDIT.EXE\"") != std::string::npos; }, 5000))
      << ReadFile(Trace);
  // The system editor, which opens the INI files in the fake editor.
  std::string out = MakeTempDir("edits");
  // Must be set before the click: the fake editor is started by SYSEDIT, so it learns the
  // directory through the environment passed down from here.
  setenv("FAKE_OUT", out.c_str(), 1);
  Page->btSysEdit->Click();
  // Two runs, because the default fake editor takes one file at a time and SYSEDIT opens two.
  std::vector<FakeRun> runs = FakeRuns(out, 2, 10000);
  ASSERT_EQ(runs.size(), 2u) << ReadFile(Trace);
  std::string trace = ReadFile(Trace);
  EXPECT_NE(trace.find("Process: \"" + windows + "/SYSEDIT.EXE\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("fakeed\" \"" + windows + "/WIN.INI\""), std::string::npos) << trace;
  std::printf("The buttons' trace:\n%s", trace.c_str());
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  // The properties of My Computer: the system's own window, with its facts.
  Page->btSysProperties->Click();
  QDialog* props = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "SystemProperties" && w->isVisible()) props = qobject_cast<QDialog*>(w);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->windowTitle(), "System Properties");
  MEMORYSTATUS m;
  GlobalMemoryStatus(&m);
  char ram[40];
  std::snprintf(ram, sizeof ram, "%.1f MB RAM", m.dwTotalPhys / 1048576.0);
  std::vector<std::string> texts;
  for (QLabel* l : props->findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
  EXPECT_NE(std::find(texts.begin(), texts.end(), ram), texts.end());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  // Asked again, the same window comes forward.
  Page->btSysProperties->Click();
  int shown = 0;
  // Visibility is not asked for here, so a second window that was made but hidden would be counted
  // as well.
  for (QWidget* w : QApplication::topLevelWidgets()) shown += w->objectName() == "SystemProperties";
  EXPECT_EQ(shown, 1);
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  props->grab().save(QString::fromStdString(BuildDir() + "/screenshots/system_properties.png"));
  props->close();
}

// A missing program is the shell's to report; the page adds nothing.
TEST_F(SystemPage, AMissingEditorIsTheShellsToReport) {
  // Changed before the page is opened, and only in memory, so the button has a program name that
  // cannot be found.
  Options->data.RegEdit = "NoSuchRegistryEditor.exe";
  Open();
  Page->btRegEdit->Click();
  // Exactly one box: a second message from the page itself would make this fail.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("NoSuchRegistryEditor.exe"), std::string::npos) << Boxes[0];
}

TEST_F(SystemPage, OkOnItsOwnEndsThePage) {
  Open();
  Page->btOk->Click();
  EXPECT_EQ(Page->PageModalResult(), mrOk);
}

TEST_F(SystemPage, Screenshot) {
  Open();
  // The border is removed before the size is set, so that the grabbed picture measures exactly the
  // client area of 500 by 250.
  Page->SetBorderStyle(bsNone);
  Page->SetClientWidth(500);
  Page->SetClientHeight(250);
  Page->Show();
  // Lets the pending show and layout events run before the picture is taken.
  Application->ProcessMessages();
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  QImage img = Page->Widget()->grab().toImage();
  EXPECT_EQ(img.width(), 500);
  EXPECT_EQ(img.height(), 250);
  img.save(QString::fromStdString(BuildDir() + "/screenshots/ud_systeminfo.png"));
}

}  // namespace
