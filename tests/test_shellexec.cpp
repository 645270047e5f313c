// Shell execution of the stand-in: verbs through HKEY_CLASSES_ROOT, the user's
// default applications (desktop entries and mimeapps.list made here), folders
// and namespace objects, programs by argument vector, error codes, the
// launchers. Every application started is a fake that writes down how it was
// started; $PATH and the XDG folders hold nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Prefix.h"
#include "ShellAPI.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinUser.h"
#include "WinBase.h"
#include "WinReg.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Both paths stay empty until ShellEnvironment::SetUp has run, so read them only from code that
// runs inside a test or fixture, not from static initializers.
std::string gBin;      // the only folder on $PATH
std::string gAppsDir;  // $XDG_DATA_HOME/applications

// A fake application: writes its working directory, its arguments and the
// show command handed over into $FAKE_OUT/<name>.<pid>, then a .done mark.
// Only built-in commands of sh, as $PATH holds nothing else.
void MakeFake(const std::string& Dir, const std::string& Name) { MakeFakeProgram(Dir + "/" + Name); }

// Writes the group header and the Type line itself, so Body begins with the next key and holds
// only keys of that group. Id must carry the .desktop suffix, because mimeapps.list refers to
// entries by that full name.
void MakeEntry(const std::string& Id, const std::string& Body) {
  WriteFile(gAppsDir + "/" + Id, "[Desktop Entry]\nType=Application\n" + Body);
}

// The sandbox's applications, made before GIO first looks (it keeps what it read).
class ShellEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string sb = SandboxDir();
    gBin = sb + "/bin";
    fs::create_directories(gBin);
    // The applications in this list are reached through desktop entries or looked up by bare name,
    // such as lp for printing and gnome-control-center for the control panel. A program that a
    // test expects to start must be listed here, since nothing else can be found by name.
    for (const char* f : {"fakeed", "fakefm", "fakeview", "fakevim", "faketerm", "fakecalc", "fakeapp", "lp",
                          "gnome-control-center", "system-config-printer"})
      MakeFake(gBin, f);
    setenv("PATH", gBin.c_str(), 1);
    // The MIME database of the machine, but none of its applications.
    fs::create_directories(sb + "/share");
    // This overload throws if the link already exists, so the sandbox has to be fresh when the
    // environment is set up.
    fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    // Keep this a single folder: OnlyAnExecutableEntryIsALauncher reads the variable back and uses
    // it as one path, not as a colon-separated list.
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    // XDG_DATA_HOME must already be set at this point, because building a string from a null
    // getenv result is undefined. The same holds for XDG_CONFIG_HOME below.
    gAppsDir = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    MakeEntry("fakeed.desktop", "Name=Fake Editor\nExec=fakeed %f\nMimeType=text/plain;\n");
    MakeEntry("fakefm.desktop", "Name=Fake Files\nExec=fakefm %U\nMimeType=inode/directory;\n");
    // The quotes keep --title=%c one word even though the name it expands to contains a blank,
    // which EmptyVerbIsOpenAndFieldCodesAreFilledIn checks.
    MakeEntry("fakeview.desktop",
              "Name=Fake Viewer\nExec=fakeview \"--title=%c\" --file %f\nMimeType=image/png;\n");
    // Terminal=true means this program cannot be started directly. It is wrapped in the entry
    // below that has the TerminalEmulator category, which is how
    // TerminalApplicationRunsInTheTerminal ends up with faketerm.
    MakeEntry("fakevim.desktop", "Name=Fake Vim\nExec=fakevim %F\nTerminal=true\nMimeType=text/x-csrc;\n");
    MakeEntry("faketerm.desktop", "Name=Fake Terminal\nExec=faketerm\nCategories=System;TerminalEmulator;\n");
    MakeEntry("fakecalc.desktop", "Name=Fake Calculator\nExec=fakecalc\nCategories=Utility;Calculator;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\ninode/directory=fakefm.desktop\n"
              "image/png=fakeview.desktop\ntext/x-csrc=fakevim.desktop\n");
    // A type of the user's own under an extension of the stand-in's: it stays.
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, ".CPL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null: nine characters of "mycplfile" plus one make 10.
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("mycplfile"), 10);
    RegCloseKey(key);
  }
};
// Registered during static initialization and run by googletest before the first test. googletest
// takes ownership of the object, so it must not be deleted here.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

// Reads the default value of a key under HKEY_CLASSES_ROOT. The two markers let a test tell a key
// that does not exist from one whose value could not be read, which includes a value too long for
// the 512-byte buffer.
std::string ClassesValue(const std::string& SubKey) {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, SubKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
  char buf[512] = {};
  DWORD size = sizeof buf, type = 0;
  LONG rc = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Gives each test its own output folder, trace file and documents folder, and records the texts of
// message boxes instead of showing them. Code under test starts processes that run on by
// themselves, so tests look at what these left in Out and Trace rather than at return values
// alone.
class ShellExecTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A new folder per test keeps a slow fake from an earlier test out of this test's count, since
    // that process was handed the earlier FAKE_OUT.
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    // The trace lies beside Out, not inside it: several tests delete and recreate Out between
    // cases, and the trace must survive that.
    Trace = Out + "/../trace-" + fs::path(Out).filename().string();
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);
    Docs = MakeTempDir("docs");
    // The responder captures this, so TearDown has to remove it before the fixture is destroyed.
    // Answering IDOK at once also keeps a failing call from waiting for a user.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    unsetenv("LUMORRA_TRACE");
    SetMessageBoxResponderForTest(nullptr);
  }
  std::vector<std::string> Boxes;

  // The runs of fakes so far, waiting up to a few seconds for Count of them.
  std::vector<FakeRun> Runs(size_t Count = 1, int TimeoutMs = 5000) {
    return FakeRuns(Out, Count, TimeoutMs);
  }
  // Uses a non-fatal check and returns an empty FakeRun when nothing arrived, so the caller's own
  // comparisons fail with readable output instead of front() being called on an empty vector.
  FakeRun OneRun() {
    std::vector<FakeRun> runs = Runs(1);
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? FakeRun{} : runs.front();
  }
  // Nothing was started: a short wait shows no fake and no process in the trace.
  void ExpectNothingStarted() {
    // A process started by mistake runs asynchronously and needs a moment to leave its mark.
    // Without the pause the check below could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(Runs(0, 0).empty());
    // The trace also catches processes that are not fakes. It covers the whole test so far, so a
    // test that started something earlier must empty the file before calling this.
    EXPECT_EQ(ReadFile(Trace).find("Process:"), std::string::npos) << ReadFile(Trace);
  }
  std::string TraceText() { return ReadFile(Trace); }

  std::string Out, Trace, Docs;
};

std::string Win(const std::string& Linux) { return LinuxToWin(Linux); }

// The sandbox's paths need no escaping but for blanks.
std::string FileUri(const std::string& Path) {
  std::string uri = "file://";
  for (char c : Path) uri += c == ' ' ? std::string("%20") : std::string(1, c);
  return uri;
}

// The result follows the ShellExecute convention: above 32 is success, anything else is the error
// code itself. Verb may be null, while the other strings are passed as pointers to empty text when
// left out.
int Exec(const char* Verb, const std::string& File, const std::string& Params = "", const std::string& Dir = "") {
  return static_cast<int>(ShellExecute(0, Verb, File.c_str(), Params.c_str(), Dir.c_str(), SW_SHOWNORMAL));
}

// ---- Documents through the user's default applications.

TEST_F(ShellExecTest, DocumentOpensWithDefaultApplication) {
  // The blank in the name shows that the path arrives as one argument and is not split on the way.
  std::string doc = Docs + "/read me.txt";
  WriteFile(doc, "hello\n");
  EXPECT_GT(Exec("open", Win(doc)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakeed");
  EXPECT_EQ(r.Args, std::vector<std::string>({doc}));
  // The trace names the program by its full path, although the desktop entry says only "fakeed",
  // and puts quotes around each word.
  EXPECT_NE(TraceText().find("Process: \"" + gBin + "/fakeed\" \"" + doc + "\""), std::string::npos)
      << TraceText();
}

TEST_F(ShellExecTest, EmptyVerbIsOpenAndFieldCodesAreFilledIn) {
  std::string png = Docs + "/pic.png";
  WriteFile(png, "\x89PNG\r\n\x1a\n");
  EXPECT_GT(Exec(nullptr, Win(png)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakeview");
  EXPECT_EQ(r.Args, std::vector<std::string>({"--title=Fake Viewer", "--file", png}));
}

TEST_F(ShellExecTest, TerminalApplicationRunsInTheTerminal) {
  std::string src = Docs + "/main.c";
  WriteFile(src, "int main(void) { return 0; }\n");
  EXPECT_GT(Exec("open", Win(src)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "faketerm");
  // The terminal gets -e, then the full path of the editor, then the file. The program that
  // reports is therefore faketerm; fakevim itself is only an argument here.
  EXPECT_EQ(r.Args, std::vector<std::string>({"-e", gBin + "/fakevim", src}));
}

// ---- Errors: codes the program turns into its own texts; nothing is started.

TEST_F(ShellExecTest, FailuresGiveThePlatformsCodes) {
  std::string csv = Docs + "/table.csv";
  WriteFile(csv, "a,b\n");
  std::string blob = Docs + "/data.lumorra-none";
  // The length is given explicitly because the data begins with a null byte, at which a plain
  // literal would end.
  WriteFile(blob, std::string("\x00\x01\x02\x03\xff\xfe", 6));
  std::string windowsProgram = Docs + "/SETUP.EXE";
  WriteFile(windowsProgram, "MZ\x90\x00 not for Linux");
  // With the executable bit set, the expected ERROR_BAD_FORMAT is due to the kind of file and not
  // to missing permission.
  chmod(windowsProgram.c_str(), 0755);
  // Each row breaks one thing only. A missing last component gives SE_ERR_FNF, while a missing
  // folder or drive before it gives SE_ERR_PNF. The unknown verb and the missing working directory
  // are tried on table.csv, which exists, so the file itself cannot be the cause.
  struct Case {
    const char* What;
    const char* Verb;
    std::string File, Dir;
    int Code;
  } cases[] = {
      {"missing file", "open", Win(Docs) + "\\nothing.txt", "", SE_ERR_FNF},
      {"missing folder on the way", "open", Win(Docs) + "\\no folder\\nothing.txt", "", SE_ERR_PNF},
      {"unmapped drive", "open", "Q:\\x.txt", "", SE_ERR_PNF},
      {"no application for the type", "open", Win(blob), "", SE_ERR_NOASSOC},
      {"verb nobody has", "frobnicate", Win(csv), "", SE_ERR_NOASSOC},
      {"missing working directory", "open", Win(Docs + "/table.csv"), Win(Docs) + "\\gone", SE_ERR_PNF},
      {"a Windows program", "open", Win(windowsProgram), "", ERROR_BAD_FORMAT},
      {"empty name", "open", "", "", SE_ERR_FNF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (bool quiet : {false, true}) {
      // Cleared for each call, so the count below belongs to this call alone: one box normally,
      // none with SEE_MASK_FLAG_NO_UI. The error code must be the same both ways.
      Boxes.clear();
      SHELLEXECUTEINFO info;
      info.cbSize = sizeof info;
      info.fMask = quiet ? SEE_MASK_FLAG_NO_UI : 0;
      info.lpVerb = c.Verb;
      info.lpFile = c.File.c_str();
      info.lpDirectory = c.Dir.c_str();
      EXPECT_FALSE(ShellExecuteEx(&info));
      EXPECT_EQ(static_cast<int>(info.hInstApp), c.Code);
      // The shell says why itself, unless asked not to.
      EXPECT_EQ(Boxes.size(), quiet ? 0u : 1u);
    }
  }
  ExpectNothingStarted();
}

TEST_F(ShellExecTest, RecordSizeIsChecked) {
  std::string doc = Docs + "/a.txt";
  WriteFile(doc, "x");
  std::string file = Win(doc);
  // The sizes 59 and 61 are one byte off on either side of 60, so the check has to be exact and
  // not a minimum.
  for (DWORD size : {0u, 59u, 61u}) {
    SHELLEXECUTEINFO info;
    info.cbSize = size;
    info.lpFile = file.c_str();
    // Resets the error so that a value left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SHELLEXECUTEINFO info;
  // The fixed 32-bit size has to be accepted as well as the sizeof that the other tests pass.
  info.cbSize = SHELLEXECUTEINFO_SIZE_W32;
  info.lpFile = file.c_str();
  EXPECT_TRUE(ShellExecuteEx(&info));
  EXPECT_GT(info.hInstApp, 32u);
  // Waits for the editor to finish writing, so that it does not run on into the next test.
  Runs(1);
}

// ---- Verbs of HKEY_CLASSES_ROOT.

class ClassesVerbTest : public ShellExecTest {
protected:
  // The base SetUp comes first because Docs is needed for Doc. The commands registered here cover
  // a quoted full path, a bare name found on $PATH, and programs that do not exist.
  void SetUp() override {
    ShellExecTest::SetUp();
    App = "C:\\Program Files\\Fake Tools\\fakeapp";
    AppLinux = WinToLinux(App);
    fs::create_directories(fs::path(AppLinux).parent_path());
    MakeFake(fs::path(AppLinux).parent_path().string(), "fakeapp");
    SetClassesValue(".lmt", "lumorra.test");
    // The default value of the shell key names the type's default verb. It is "view" on purpose,
    // so that a call falling back to "open" would be noticed.
    SetClassesValue("lumorra.test\\shell", "view");
    SetClassesValue("lumorra.test\\shell\\open\\command", "\"" + App + "\" \"%1\" --flag %*");
    // The program is a bare name here, and the last word is a Windows path inside the command
    // itself, which must reach the program as a Linux path.
    SetClassesValue("lumorra.test\\shell\\view\\command", "fakeapp /view \"%L\" \"C:\\WINDOWS\"");
    SetClassesValue("lumorra.test\\shell\\printto\\command", "fakeapp -p \"%2\" \"%1\" \"%3\"");
    SetClassesValue("lumorra.test\\shell\\bare\\command", "fakeapp");
    // C:\WINDOWS exists and gone.exe does not, so this verb ends in SE_ERR_FNF. In the next one
    // the folder is missing too, which gives SE_ERR_PNF.
    SetClassesValue("lumorra.test\\shell\\gone\\command", "C:\\WINDOWS\\gone.exe %1");
    SetClassesValue("lumorra.test\\shell\\nowhere\\command", "C:\\nowhere\\app.exe %1");
    Doc = Docs + "/my doc 1.lmt";
    WriteFile(Doc, "data");
  }
  std::string App, AppLinux, Doc;
};

TEST_F(ClassesVerbTest, VerbCommandsAreSubstitutedWordByWord) {
  const std::string windows = WinToLinux("C:\\WINDOWS");
  // In the first row the quoted "%1" becomes Doc as one word despite its blanks, and %* becomes
  // the three parameter words. C:\WINDOWS is converted to its Linux path, while /x is left as it
  // is. In the printto row %2 is the printer and %3 has no value, so its word is dropped rather
  // than passed as an empty argument.
  struct Case {
    const char* Verb;
    std::string Params;
    std::string Program;
    std::vector<std::string> Args;
  } cases[] = {
      {"open", "a \"C:\\WINDOWS\" /x", "fakeapp", {Doc, "--flag", "a", windows, "/x"}},
      {"", "", "fakeapp", {"/view", Doc, windows}},  // the type's default verb
      {"printto", "\"Laser Printer\"", "fakeapp", {"-p", "Laser Printer", Doc}},
      {"bare", "", "fakeapp", {Doc}},  // the file goes at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Verb);
    // Empties the folder so that OneRun counts only this case, then creates it again because
    // FAKE_OUT still points there.
    fs::remove_all(Out);
    fs::create_directories(Out);
    EXPECT_GT(Exec(c.Verb, Win(Doc), c.Params), 32);
    FakeRun r = OneRun();
    EXPECT_EQ(r.Program, c.Program);
    EXPECT_EQ(r.Args, c.Args);
  }
  EXPECT_EQ(Exec("gone", Win(Doc)), SE_ERR_FNF);
  EXPECT_EQ(Exec("nowhere", Win(Doc)), SE_ERR_PNF);
}

TEST_F(ClassesVerbTest, WorkingDirectoryAndShowCommandAreHandedOver) {
  std::string dir = MakeTempDir("work dir");
  SHELLEXECUTEINFO info;
  info.cbSize = sizeof info;
  // SEE_MASK_HOTKEY makes dwHotKey count and SEE_MASK_NOCLOSEPROCESS asks for hProcess, both
  // checked below.
  info.fMask = SEE_MASK_HOTKEY | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  // The record holds bare pointers, so these strings must outlive the call; a temporary from Win()
  // would already be gone.
  std::string file = Win(Doc), wdir = Win(dir);
  info.lpFile = file.c_str();
  info.lpDirectory = wdir.c_str();
  info.nShow = SW_SHOWMAXIMIZED;
  info.dwHotKey = 0x0641;
  ASSERT_TRUE(ShellExecuteEx(&info));
  EXPECT_GT(info.hInstApp, 32u);
  EXPECT_GT(info.hProcess, 0u);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Cwd, dir);
  // SW_SHOWMAXIMIZED is 3. The show command and the hot key reach the program as decimal text, so
  // 0x0641 arrives as "1601".
  EXPECT_EQ(r.Show, "3");
  EXPECT_EQ(r.HotKey, std::to_string(0x0641));
}

// The answer comes from the "open" command even though the type's default verb is "view". The view
// command would have led to the fakeapp on $PATH instead of the one under Program Files.
TEST_F(ClassesVerbTest, FindExecutableGivesTheWholePath) {
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable(Win(Doc).c_str(), "", buf), 32u);
  EXPECT_STREQ(buf, App.c_str());
}

// ---- Programs.

TEST_F(ShellExecTest, ProgramStartsByArgumentVectorWhateverItsName) {
  // An executable script named like a document is a program.
  std::string prog = Docs + "/notes.txt";
  MakeFake(Docs, "notes.txt");
  std::string dir = MakeTempDir("cwd");
  // No shell takes part: $(id) and ;rm arrive as plain words and the quotes only group "two
  // words". The last word is recognized as a Windows path and converted.
  EXPECT_GT(Exec("open", Win(prog), "\"two words\" $(id) ;rm C:\\WINDOWS\\x", Win(dir)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "notes");
  EXPECT_EQ(r.Cwd, dir);
  EXPECT_EQ(r.Args, std::vector<std::string>({"two words", "$(id)", ";rm", WinToLinux("C:\\WINDOWS\\x")}));
}

TEST_F(ShellExecTest, ScriptWithoutExecutableBitIsADocument) {
  std::string script = Docs + "/run.sh";
  // If it were run, the script would leave ran.done in Out, the same kind of mark that the fakes
  // leave.
  WriteFile(script, "#!/bin/sh\n: > \"$FAKE_OUT/ran.done\"\n");
  EXPECT_GT(Exec("open", Win(script)), 32);
  FakeRun r = OneRun();
  // No default is set for shell scripts. The MIME database counts them as a kind of plain text, so
  // the text/plain editor gets the file.
  EXPECT_EQ(r.Program, "fakeed");  // shown as text, never run
}

TEST_F(ShellExecTest, ProgramByBareNameOnPath) {
  EXPECT_GT(Exec("open", "fakeapp", "x"), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Args, std::vector<std::string>({"x"}));
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable("fakeapp", "", buf), 32u);
  // The program is found in a Linux folder, but the caller gets its path in Windows form.
  EXPECT_EQ(std::string(buf), Win(gBin + "/fakeapp"));
}

// ---- Folders and namespace objects.

TEST_F(ShellExecTest, FolderOpensInFileManagerThroughExplorer) {
  std::string folder = MakeTempDir("a folder");
  EXPECT_GT(Exec("open", Win(folder)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakefm");
  // The folder passes through two processes. EXPLORER.EXE receives it as a plain path, then starts
  // the file manager with a URI, as the %U of its entry allows; the blank becomes %20. The trace
  // must show both starts.
  EXPECT_EQ(r.Args, std::vector<std::string>({FileUri(folder)}));
  std::string trace = TraceText();
  EXPECT_NE(trace.find("EXPLORER.EXE\" \"" + folder + "\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("fakefm\""), std::string::npos) << trace;
}

TEST_F(ShellExecTest, ItemIDListTargets) {
  struct Case {
    int Csidl;
    const char* Program;
    std::vector<std::string> Args;
  } cases[] = {
      {CSIDL_SENDTO, "fakefm", {"file://" + WinToLinux("C:\\WINDOWS\\SendTo")}},
      {CSIDL_BITBUCKET, "fakefm", {"trash:///"}},
      {CSIDL_DRIVES, "fakefm", {"file:///"}},
      {CSIDL_CONTROLS, "gnome-control-center", {}},
      {CSIDL_PRINTERS, "system-config-printer", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Csidl);
    fs::remove_all(Out);
    fs::create_directories(Out);
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, c.Csidl, &list), S_OK);
    SHELLEXECUTEINFO info;
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_IDLIST;
    // Verb and file name are empty, so the item ID list alone decides what is opened.
    info.lpVerb = "";
    info.lpFile = "";
    info.lpIDList = list;
    EXPECT_TRUE(ShellExecuteEx(&info));
    EXPECT_GT(info.hInstApp, 32u);
    FakeRun r = OneRun();
    EXPECT_EQ(r.Program, c.Program);
    EXPECT_EQ(r.Args, c.Args);
    // The list was allocated by the shell, so it is freed through the shell's IMalloc and not with
    // delete or free. The allocator itself is then released.
    IMalloc* m = nullptr;
    SHGetMalloc(&m);
    m->Free(list);
    m->Release();
  }
}

TEST_F(ShellExecTest, DamagedIDListFailsCleanly) {
  const BYTE junk[] = {5, 0, 0x7F, 1, 0, 0, 0};
  SHELLEXECUTEINFO info;
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.lpIDList = junk;
  // A list that leads to no target is reported as a file not found, and no process may be started
  // for it.
  EXPECT_FALSE(ShellExecuteEx(&info));
  EXPECT_EQ(static_cast<int>(info.hInstApp), SE_ERR_FNF);
  ExpectNothingStarted();
}

TEST_F(ShellExecTest, PrintingGoesToTheSpooler) {
  std::string doc = Docs + "/letter.txt";
  WriteFile(doc, "Dear ...\n");
  EXPECT_GT(Exec("print", Win(doc)), 32);
  // The "--" ends the options of lp, so a file name beginning with a dash is still taken as a
  // file. With printto, the parameter becomes the printer name after -d and stays one word.
  EXPECT_EQ(OneRun().Args, std::vector<std::string>({"--", doc}));
  fs::remove_all(Out);
  fs::create_directories(Out);
  EXPECT_GT(Exec("printto", Win(doc), "\"Office Laser\""), 32);
  EXPECT_EQ(OneRun().Args, std::vector<std::string>({"-d", "Office Laser", "--", doc}));
}

// ---- The stand-in's file types and programs.

TEST_F(ShellExecTest, StandInFileTypesAreRegistered) {
  char buf[MAX_PATH];
  // The result is ignored on purpose: the call is made for its side effect of registering the
  // types.
  FindExecutable("C:\\WINDOWS\\DOSPRMPT.PIF", "", buf);  // any shell call makes sure of them
  EXPECT_EQ(ClassesValue(".EXE"), "exefile");
  EXPECT_EQ(ClassesValue("exefile\\shell\\open\\command"), "\"%1\" %*");
  EXPECT_EQ(ClassesValue(".PIF"), "piffile");
  EXPECT_EQ(ClassesValue("piffile\\shell\\open\\command"), "\"%1\" %*");
  EXPECT_EQ(ClassesValue(".LNK"), "lnkfile");
  EXPECT_EQ(ClassesValue(".CPL"), "mycplfile");  // the user's own stays
  EXPECT_EQ(ClassesValue("cplfile"), "<none>");
}

TEST_F(ShellExecTest, DosPromptIsAProgramFileThatOpensTheTerminal) {
  std::string pif = WinToLinux("C:\\WINDOWS\\DOSPRMPT.PIF");
  ASSERT_TRUE(IsProgramFile(pif));
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable("C:\\WINDOWS\\DOSPRMPT.PIF", "", buf), 32u);
  // A program file is its own executable, so the path comes back unchanged and does not name the
  // terminal it will start.
  EXPECT_STREQ(buf, "C:\\WINDOWS\\DOSPRMPT.PIF");
  std::string dir = MakeTempDir("prompt");
  EXPECT_GT(Exec("", "C:\\WINDOWS\\DOSPRMPT.PIF", "", Win(dir)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "faketerm");
  EXPECT_EQ(r.Cwd, dir);
}

TEST_F(ShellExecTest, FindExecutableTable) {
  std::string doc = Docs + "/a.txt";
  WriteFile(doc, "x");
  std::string folder = MakeTempDir("f");
  // A Code of 42 stands for any success and is checked as above 32; other values must match
  // exactly. A folder has no associated program here, although ShellExecute does open one.
  struct Case {
    std::string File;
    int Code;
    std::string Result;
  } cases[] = {
      {"Explorer.exe", 42, "C:\\WINDOWS\\EXPLORER.EXE"},
      {Win(doc), 42, Win(gBin + "/fakeed")},
      {Win(Docs) + "\\missing.txt", SE_ERR_FNF, ""},
      {Win(folder), SE_ERR_NOASSOC, ""},
      {"", SE_ERR_FNF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    // Filled beforehand to show that a failing call clears the buffer and does not leave old text
    // in it.
    char buf[MAX_PATH] = "garbage";
    HINSTANCE rc = FindExecutable(c.File.c_str(), "", buf);
    if (c.Code == 42)
      EXPECT_GT(rc, 32u);
    else
      EXPECT_EQ(static_cast<int>(rc), c.Code);
    EXPECT_EQ(std::string(buf), c.Result);
  }
  EXPECT_EQ(GetExeType("C:\\WINDOWS\\EXPLORER.EXE"), MAKELONG(0x4550, 0x0400));
  // Zero means that the file is not a program.
  EXPECT_EQ(GetExeType(Win(doc).c_str()), 0u);
}

// ---- Desktop entries of applications are programs when they may be executed.

class DesktopEntryTest : public ShellExecTest {
protected:
  // Unlike MakeEntry, this puts the file among the documents and leaves Type to Body. Mode
  // matters: it decides whether the entry is a program or a text document. The chmod makes it
  // independent of the umask.
  std::string Entry(const std::string& Name, const std::string& Body, mode_t Mode = 0755) {
    std::string path = Docs + "/" + Name;
    WriteFile(path, "[Desktop Entry]\n" + Body);
    chmod(path.c_str(), Mode);
    return path;
  }
};

TEST_F(DesktopEntryTest, ApplicationStartsThroughItsEntry) {
  // Words a shell would act on reach the program as they are written.
  std::string entry = Entry("Tool.desktop",
                            "Type=Application\nName=Fake Tool\nName[xx]=Outil\n"
                            "Exec=fakeapp --from-entry \"$(id)\" ;true %F\nIcon=accessories-calculator\n");
  std::string a = Docs + "/one file.txt", b = Docs + "/two.txt";
  WriteFile(a, "1");
  WriteFile(b, "2");
  std::string work = MakeTempDir("entry work");
  // The first path is quoted because of its blank. Both are converted to Linux paths and %F hands
  // them over together, so one process gets both files.
  EXPECT_GT(Exec("open", Win(entry), "\"" + Win(a) + "\" " + Win(b), Win(work)), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakeapp");
  EXPECT_EQ(r.Args, std::vector<std::string>({"--from-entry", "$(id)", ";true", a, b}));
  EXPECT_EQ(r.Cwd, work);
  EXPECT_EQ(r.Show, "1");
  std::string trace = TraceText();
  EXPECT_NE(trace.find("Process: \"" + gBin + "/fakeapp\" \"--from-entry\""), std::string::npos) << trace;
  // Its own program, a Linux one that takes long names.
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable(Win(entry).c_str(), "", buf), 32u);
  EXPECT_EQ(std::string(buf), Win(entry));
  EXPECT_EQ(GetExeType(Win(entry).c_str()), MAKELONG(0x4550, 0x0400));
  // Shown by its name.
  SHFILEINFO info;
  ASSERT_NE(SHGetFileInfo(Win(entry).c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
  // The plain Name is used; the xx translation applies only to that language.
  EXPECT_STREQ(info.szDisplayName, "Fake Tool");
}

TEST_F(DesktopEntryTest, EntryRulesAreKept) {
  std::string own = MakeTempDir("own path");
  std::string a = Docs + "/a.txt", b = Docs + "/b.txt";
  WriteFile(a, "1");
  WriteFile(b, "2");
  // One process per file for an entry that takes one; the entry's own folder.
  std::string single = Entry("single.DESKTOP", "Type=Application\nName=One\nExec=fakeapp %f\nPath=" + own + "\n");
  EXPECT_GT(Exec("", Win(single), Win(a) + " " + Win(b), Win(Docs)), 32);
  std::vector<FakeRun> runs = Runs(2);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::string> files;
  for (const FakeRun& r : runs) {
    EXPECT_EQ(r.Cwd, own);
    ASSERT_EQ(r.Args.size(), 1u);
    files.push_back(r.Args[0]);
  }
  // The two processes finish in either order, so the names are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, std::vector<std::string>({a, b}));
  // A program that is not installed, and entries that start nothing.
  std::string missing = Entry("missing.desktop", "Type=Application\nName=Gone\nExec=nothere\nTryExec=nothere\n");
  std::string link = Entry("link.desktop", "Type=Link\nName=Site\nURL=https://example.org/\n");
  fs::remove_all(Out);
  fs::create_directories(Out);
  // The starts above left "Process:" lines, which would make ExpectNothingStarted fail, so the
  // trace is emptied along with Out and Boxes.
  WriteFile(Trace, "");
  Boxes.clear();
  EXPECT_EQ(Exec("open", Win(missing)), SE_ERR_FNF);
  EXPECT_EQ(Boxes.size(), 1u);
  ExpectNothingStarted();
  // Another kind of entry is a document: text, here, for the editor.
  EXPECT_GT(Exec("open", Win(link)), 32);
  EXPECT_EQ(OneRun().Program, "fakeed");
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable(Win(link).c_str(), "", buf), 32u);
  EXPECT_EQ(std::string(buf), Win(gBin + "/fakeed"));
}

// A file that only has the extension is a text document shown by its file
// name, however it names and marks itself; the executable one is the program.
TEST_F(DesktopEntryTest, OnlyAnExecutableEntryIsALauncher) {
  // The same body is used for every file in this test, so differences in the results come only
  // from the file's mode and its place.
  const std::string body = "Type=Application\nName=holiday-photos.pdf\nIcon=application-pdf\nExec=fakeapp %F\n";
  std::string plain = Entry("holiday.desktop", body, 0644);
  std::string launcher = Entry("launcher.desktop", body, 0755);
  auto shown = [](const std::string& Path) {
    SHFILEINFO info;
    return SHGetFileInfo(Win(Path).c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) ? std::string(info.szDisplayName)
                                                                                      : std::string("(none)");
  };
  EXPECT_EQ(shown(plain), "holiday.desktop");
  EXPECT_EQ(shown(launcher), "holiday-photos.pdf");
  EXPECT_EQ(GetExeType(Win(plain).c_str()), 0u);
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable(Win(plain).c_str(), "", buf), 32u);
  EXPECT_EQ(std::string(buf), Win(gBin + "/fakeed"));
  // Opened, it is the editor's text, with or without the open verb.
  for (const char* verb : {"open", ""}) {
    fs::remove_all(Out);
    fs::create_directories(Out);
    EXPECT_GT(Exec(verb, Win(plain)), 32);
    FakeRun r = OneRun();
    EXPECT_EQ(r.Program, "fakeed");
    EXPECT_EQ(r.Args, std::vector<std::string>{plain});
  }
  fs::remove_all(Out);
  fs::create_directories(Out);
  EXPECT_GT(Exec("open", Win(launcher)), 32);
  EXPECT_EQ(OneRun().Program, "fakeapp");
  EXPECT_TRUE(Boxes.empty());
  // The system's own entries are trusted without the bit, as file managers
  // trust them; a folder of the user's own data is no such place.
  std::string dirs = std::getenv("XDG_DATA_DIRS");
  std::string system = fs::path(dirs).string() + "/applications/sys.desktop";
  WriteFile(system, "[Desktop Entry]\n" + body);
  chmod(system.c_str(), 0644);
  EXPECT_EQ(shown(system), "holiday-photos.pdf");
  std::string user = gAppsDir + "/user-plain.desktop";
  WriteFile(user, "[Desktop Entry]\n" + body);
  chmod(user.c_str(), 0644);
  EXPECT_EQ(shown(user), "user-plain.desktop");
  // Both folders are shared by all tests, so these entries are removed to keep them out of later
  // application lookups.
  fs::remove(system);
  fs::remove(user);
}

// ---- Help files open in the stand-in's help viewer.

TEST_F(ShellExecTest, HelpFileOpensInTheHelpViewer) {
  std::string help = Docs + "/Guide.HLP";
  WriteFile(help, "<html><body><h1>Guide</h1></body></html>\n");
  char buf[MAX_PATH];
  EXPECT_GT(FindExecutable(Win(help).c_str(), "", buf), 32u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\WINHELP.EXE");
  SHELLEXECUTEINFO info;
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  std::string file = Win(help);
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteEx(&info));
  // The process handle is used as a process id here, which the calls to kill below depend on.
  int pid = static_cast<int>(info.hProcess);
  ASSERT_GT(pid, 0);
  // The viewer asks the help engine for the file's contents.
  std::string asked = "Help: ";
  // The path is built the way the trace shows it, with each backslash doubled: C:\a is searched
  // for as C:\\a.
  for (char c : Win(help)) asked += c == '\\' ? std::string("\\\\") : std::string(1, c);  // as the trace writes it
  asked += ": Contents";
  EXPECT_TRUE(WaitFor([&] { return TraceText().find(asked) != std::string::npos; }, 10000)) << TraceText();
  EXPECT_NE(TraceText().find("WINHELP.EXE\" \"" + help + "\""), std::string::npos) << TraceText();
  // Signal 0 delivers nothing and only tests that the process exists. The SIGTERM after it is
  // needed because the viewer would otherwise stay open when the test ends.
  EXPECT_EQ(kill(pid, 0), 0);  // still showing it
  kill(pid, SIGTERM);
}

// ---- The launchers as processes.

TEST(Launchers, ReportWhenNothingIsInstalled) {
  std::string empty = MakeTempDir("nothing");
  std::string trace = empty + "/trace";
  // Every place where a program could be looked up points to the same empty folder. The variables
  // are given to the child only, so the other tests keep their environment.
  std::map<std::string, std::string> env = {
      {"PATH", empty},          {"XDG_DATA_HOME", empty}, {"XDG_CONFIG_HOME", empty},
      {"XDG_DATA_DIRS", empty}, {"VISUAL", "\x01unset"},  {"EDITOR", "\x01unset"},
      {"LUMORRA_TRACE", trace},
  };
  struct Case {
    const char* Program;
    const char* Text;
  } cases[] = {
      {"NOTEPAD.EXE", "no text editor is installed"},   {"EXPLORER.EXE", "no file manager is installed"},
      {"CALC.EXE", "no calculator is installed"},       {"CONTROL.EXE", "no settings program is installed"},
      {"COMMAND.EXE", "no terminal is installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Program);
    ProcessResult r = RunProcess({BuildWindowsDir() + "/" + c.Program}, env);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Output.find(c.Text), std::string::npos) << r.Output;
    // All launchers share one trace file, so the program name is part of the text searched for; a
    // line from an earlier case cannot match.
    EXPECT_NE(ReadFile(trace).find(std::string(c.Program) + ": " + c.Text), std::string::npos);
  }
}

TEST_F(ShellExecTest, LaunchersStartTheUsersPrograms) {
  std::string ini = WinToLinux("C:\\WINDOWS\\System.ini");
  // No editor among the desktop entries: $EDITOR in the terminal.
  std::string editorOnly = MakeTempDir("editor-only");
  WriteFile(editorOnly + "/applications/faketerm.desktop",
            "[Desktop Entry]\nType=Application\nName=T\nExec=faketerm\nCategories=TerminalEmulator;\n");
  // Notepad takes the file in Windows or Linux form. Explorer's /select, names a file, so the
  // folder containing it is opened. In the last row $EDITOR is split into program and option,
  // giving "-e", the full path of fakevim, "-n" and then the file.
  struct Case {
    std::vector<std::string> Argv;
    std::map<std::string, std::string> Env;
    const char* Program;
    std::vector<std::string> Args;
  } cases[] = {
      {{"NOTEPAD.EXE", "C:\\WINDOWS\\System.ini"}, {}, "fakeed", {ini}},
      {{"CALC.EXE"}, {}, "fakecalc", {}},
      {{"EXPLORER.EXE", "/e,/select,C:\\WINDOWS\\System.ini"}, {}, "fakefm",
       {"file://" + WinToLinux("C:\\WINDOWS")}},
      {{"NOTEPAD.EXE", ini},
       {{"XDG_DATA_HOME", editorOnly}, {"XDG_CONFIG_HOME", editorOnly}, {"EDITOR", "fakevim -n"},
        {"PATH", gBin}},
       "faketerm",
       {"-e", gBin + "/fakevim", "-n", ini}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Argv[0]);
    fs::remove_all(Out);
    fs::create_directories(Out);
    // The cases are const, so a copy is made to replace the bare launcher name with its full path.
    std::vector<std::string> argv = c.Argv;
    argv[0] = BuildWindowsDir() + "/" + argv[0];
    ProcessResult p = RunProcess(argv, c.Env);
    EXPECT_EQ(p.ExitCode, 0) << p.Output;
    FakeRun r = OneRun();
    EXPECT_EQ(r.Program, c.Program);
    EXPECT_EQ(r.Args, c.Args);
  }
}

// A backslash is literal unless a quote follows. Thus \" gives a quote character, and the two
// backslashes before the closing quote in the fourth row give one backslash and still end the
// quoted part. Runs of blanks separate words once, and an empty line gives no words.
TEST(SplitCommandLine, WindowsRules) {
  struct Case {
    const char* Line;
    std::vector<std::string> Words;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" \"%1\"", {"C:\\Program Files\\x.exe", "%1"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.Line), c.Words) << c.Line;
}

}  // namespace
