// The library's shell execution: ExecuteEx's steps (hot keys, the busy guard,
// folders and ID lists, Properties, Delete, printing, shortcuts with the open
// fix, the access-denied box), the verbs of file types, the program of a
// document, the forms of a dropped file's name. Applications are fakes that
// write down how they were started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes.h"
#include "FileOperations.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShellLink.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinReg.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Folder of the fake programs; filled in by the environment's set-up, so it is usable in tests but
// still empty during static initialisation.
std::string gBin;

// The sandbox's applications, made before GIO first looks.
class ExecuteEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string sb = SandboxDir();
    gBin = sb + "/bin";
    for (const char* f : {"fakeed", "fakefm", "fakeapp", "lp"}) MakeFakeProgram(gBin + "/" + f);
    // PATH holds only the fakes' folder, so a program looked up by bare name, lp included, can
    // only be a fake.
    setenv("PATH", gBin.c_str(), 1);
    fs::create_directories(sb + "/share");
    // XDG_DATA_DIRS is pointed away from the system's folders to hide the installed applications.
    // The link brings back the MIME database, without which files could not be recognised by type.
    fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakeed.desktop",
              "[Desktop Entry]\nType=Application\nName=E\nExec=fakeed %f\nMimeType=text/plain;\n");
    WriteFile(apps + "/fakefm.desktop",
              "[Desktop Entry]\nType=Application\nName=F\nExec=fakefm %U\nMimeType=inode/directory;\n");
    // Names the default application of both types, so the choice does not depend on the order in
    // which entries are found.
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\ninode/directory=fakefm.desktop\n");
  }
};
// Registered during static initialisation, ahead of the test run. GoogleTest takes ownership of
// the object; the variable is there only to make the call possible outside a function.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new ExecuteEnvironment);

// Gives each test its own folder on drive C, an output folder for the fakes' records and a trace
// file. Message boxes are answered from a queue, and TearDown checks that the busy flag is down
// and no shell memory or link object has leaked.
class ExecuteTest : public ::testing::Test {
protected:
  void SetUp() override {
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    // The trace lies beside the output folder and not in it, so ClearRuns does not remove it.
    Trace = Out + ".trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);
    static int n = 0;
    // The counter gives EX1, EX2 and so on, so files of one test cannot be met by another in the
    // same run.
    Name = "EX" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    // The same folder as WinDir in its Linux spelling: the prefix's drive_c is drive C.
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      // A box is answered only with one of its own buttons; a question needs
      // the test's answer.
      UINT buttons = Type & MB_TYPEMASK;
      // With no answer queued, a box that offers OK gets OK. A question fails the test, yet is
      // still answered with its escape button so that the code under test can return.
      if (Answers.empty()) {
        EXPECT_TRUE(buttons == MB_OK || buttons == MB_OKCANCEL) << "unanswered question: " << Text;
        return buttons == MB_OK || buttons == MB_OKCANCEL ? IDOK : MessageBoxEscapeAnswer(Type);
      }
      int a = Answers.front();
      Answers.pop_front();
      bool yesNo = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
      // Checks that the queued answer fits the box. IDYES for a plain OK box fails, since yesNo is
      // false while the right side is true; IDCANCEL passes for OK/Cancel and for Yes/No/Cancel,
      // but not for Yes/No.
      EXPECT_EQ(yesNo, a == IDYES || a == IDNO || (buttons == MB_YESNOCANCEL && a == IDCANCEL)) << Text;
      return a;
    });
    // A baseline rather than zero, so that memory already allocated before the test does not count
    // as its leak.
    Allocated = ShellAllocLiveCount();
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    unsetenv("LUMORRA_TRACE");
    // Deleting null is harmless, so this also suits tests that never called SetFixOpenBug.
    delete Options;
    Options = nullptr;
    EXPECT_FALSE(ModalBusy);
    EXPECT_EQ(ShellAllocLiveCount(), Allocated);
    EXPECT_EQ(ShellLinkLiveCount(), 0);
  }

  std::string Win(const std::string& Rel) { return Rel.empty() ? WinDir : WinDir + "\\" + Rel; }
  // Takes the same relative names as Win, turning backslashes into slashes: "Box\a.txt" becomes
  // the test folder followed by /Box/a.txt.
  std::string Linux(const std::string& Rel) {
    std::string r = Rel;
    for (char& c : r)
      if (c == '\\') c = '/';
    return r.empty() ? LinuxDir : LinuxDir + "/" + r;
  }
  // Both paths are Windows paths. A failed ASSERT leaves only this helper; the calling test
  // continues with the failure recorded.
  void MakeLink(const std::string& Lnk, const std::string& Target, const std::string& WorkDir) {
    TIShellLink l(Lnk);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    if (!WorkDir.empty()) l.ShellLink->SetWorkingDirectory(WorkDir.c_str());
    ASSERT_TRUE(l.Save());
  }
  void SetFixOpenBug(bool On) {
    // The options are created at first need and deleted in TearDown, so a test can switch the
    // setting several times.
    if (!Options) Options = new TOptions();
    Options->data.FixOpenBug = On;
  }

  // Fakes run as separate processes and record themselves some time after the call returns, so
  // this waits for the wanted number up to the time limit.
  std::vector<FakeRun> Runs(size_t Count = 1, int TimeoutMs = 5000) {
    return FakeRuns(Out, Count, TimeoutMs);
  }
  FakeRun OneRun() {
    std::vector<FakeRun> runs = Runs(1);
    EXPECT_EQ(runs.size(), 1u);
    // An empty record stands in when nothing ran, because front() on an empty vector is undefined;
    // the expectation above has already noted the failure.
    return runs.empty() ? FakeRun{} : runs.front();
  }
  void ClearRuns() {
    fs::remove_all(Out);
    // The folder must exist again, as FAKE_OUT still points the next fake to it. Boxes and the
    // trace are left as they are.
    fs::create_directories(Out);
  }
  void ExpectNothingStarted() {
    // Leaves a wrongly started fake time to record itself. The trace is searched as well, which
    // also catches a started process that leaves no record. It covers the whole test, so earlier
    // legitimate starts would fail this check.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(Runs(0, 0).empty());
    EXPECT_EQ(ReadFile(Trace).find("Process:"), std::string::npos) << ReadFile(Trace);
  }

  std::string Out, Trace, Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
  std::deque<int> Answers;
  long Allocated = 0;
};

// The known verbs have one bit each, found without regard to case and only as whole words:
// "OpenChannel" gives 0 although it begins with "Open". Only the two printing verbs start their
// program hidden.
TEST(ShellVerbs, CodesAndShowCommands) {
  struct Case {
    const char* Verb;
    WORD Code;
    WORD Show;
  } cases[] = {
      {"", 1, SW_SHOWNORMAL},          {"open", 2, SW_SHOWNORMAL},        {"OPEN", 2, SW_SHOWNORMAL},
      {"Properties", 4, SW_SHOWNORMAL}, {"Explore", 8, SW_SHOWNORMAL},    {"Find", 16, SW_SHOWNORMAL},
      {"Delete", 32, SW_SHOWNORMAL},   {"print", 64, SW_HIDE},            {"PrintTo", 128, SW_HIDE},
      {"AutoRun", 256, SW_SHOWNORMAL}, {"Play", 512, SW_SHOWNORMAL},      {"OpenAs", 1024, SW_SHOWNORMAL},
      {"OpenChannel", 0, SW_SHOWNORMAL}, {".OpenFiles", 0, SW_SHOWNORMAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellVerbCode(c.Verb), c.Code) << c.Verb;
    EXPECT_EQ(ShowCmdForVerb(c.Verb), c.Show) << c.Verb;
  }
}

TEST_F(ExecuteTest, HotKeyWithoutModifiersIsOnlyAFunctionKey) {
  // The low byte is the key, the high byte the modifiers. 0x74 (F5) and 0x87 (F24) pass alone,
  // while 0x41 (the letter A) and 0x88, just past F24, are dropped. 0x0241 is Ctrl+A and arrives
  // as 2 * 256 + 65 = 577.
  struct Case {
    WORD HotKey;
    const char* Handed;
  } cases[] = {{0x0074, "116"}, {0x0041, ""}, {0x0241, "577"}, {0x0087, "135"}, {0x0088, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.HotKey);
    ClearRuns();
    // As with ShellExecute, a result above 32 means success and smaller ones are error codes.
    EXPECT_GT(ExecuteEx("", LinuxToWin(gBin + "/fakeapp"), NilPIDL, "", "", SW_SHOWNORMAL, c.HotKey), 32);
    EXPECT_EQ(OneRun().HotKey, c.Handed);
  }
}

TEST_F(ExecuteTest, FoldersOpenAndListsExplore) {
  fs::create_directories(Linux("Sub"));
  EXPECT_GT(ExecuteFile("", Win("Sub"), ""), 32);
  EXPECT_EQ(OneRun().Program, "fakefm");
  ClearRuns();
  // The holder owns the ID list; one left unfreed would show in TearDown's allocation count.
  TPIDLHolder list(GetIDList(Win("Sub")));
  ASSERT_NE(list.PIDL, nullptr);
  EXPECT_GT(ExecuteIDList("Explore", list.PIDL, ""), 32);
  EXPECT_EQ(OneRun().Program, "fakefm");
  // The same file manager runs in both cases, so only the trace shows that Explore asked for the
  // explorer view with /e.
  EXPECT_NE(ReadFile(Trace).find("EXPLORER.EXE\" \"/e\" \"" + Linux("Sub") + "\""), std::string::npos)
      << ReadFile(Trace);
}

// Every entry but the dot-names, subfolders too, in the order of their names
// without regard to case.
TEST_F(ExecuteTest, OpenFilesOpensEveryEntry) {
  WriteFile(Linux("Box/b.txt"), "b");
  WriteFile(Linux("Box/C.TXT"), "C");
  WriteFile(Linux("Box/a.txt"), "a");
  WriteFile(Linux("Box/.hidden.txt"), "h");
  fs::create_directories(Linux("Box/Sub"));
  // The result is exactly 32 here, not above it as for a single started file.
  EXPECT_EQ(ExecuteEx(".OpenFiles", Win("Box"), NilPIDL, "", "", SW_SHOWNORMAL, 0), 32);
  std::vector<FakeRun> runs = Runs(4);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_FALSE(OpeningFolderItems);
  std::string trace = ReadFile(Trace);
  std::vector<size_t> at;
  // The positions in the trace give the order of the starts, which the fakes' own records cannot.
  // The closing quote makes each search match a complete name.
  for (const char* name : {"a.txt", "b.txt", "C.TXT", "Sub"}) at.push_back(trace.find(Linux("Box/") + name + "\""));
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NE(at[i], std::string::npos) << i << "\n" << trace;
  // Plain byte order would put C.TXT before a.txt, so rising positions show that case is ignored.
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << trace;
  EXPECT_EQ(trace.find(".hidden.txt"), std::string::npos) << trace;
  // Not a folder: the box, and nothing opened.
  ClearRuns();
  // The trace still holds the four starts from above, which ExpectNothingStarted would otherwise
  // find.
  fs::remove(Trace);
  EXPECT_FALSE(OpenFolderItems(Win("Box\\a.txt")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Invalid Directory :-\r" + Win("Box\\a.txt"));
  ExpectNothingStarted();
  Boxes.clear();
}

TEST_F(ExecuteTest, NothingToDoOrNothingAllowedStartsNothing) {
  WriteFile(Linux("doc.txt"), "x");
  int beeps = MessageBeepCountForTest();
  // Properties of a missing file gives a beep and 0, with no message box.
  EXPECT_EQ(ExecuteFile("Properties", Win("missing.txt"), ""), 0);
  EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
  EXPECT_EQ(ExecuteEx("Open", "", NilPIDL, "", "", SW_SHOWNORMAL, 0), 0);
  // The file exists and would open normally, so the 0 comes from the busy guard alone. The flag
  // must be lowered again, as TearDown expects.
  ModalBusy = true;
  EXPECT_EQ(ExecuteFile("Open", Win("doc.txt"), ""), 0);
  ModalBusy = false;
  ExpectNothingStarted();
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ExecuteTest, DeleteIsTheProgramsOwnFileOperation) {
  // The user's No keeps the file and gives 0; Yes sends it to the Recycle Bin and gives 33.
  WriteFile(Linux("doc.txt"), "x");
  Answers = {IDNO};
  EXPECT_EQ(ExecuteFile("Delete", Win("doc.txt"), ""), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Recycle Bin"), std::string::npos) << Boxes[0];
  EXPECT_TRUE(fs::exists(Linux("doc.txt")));
  Answers = {IDYES};
  EXPECT_EQ(ExecuteFile("Delete", Win("doc.txt"), ""), 33);
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_FALSE(fs::exists(Linux("doc.txt")));
  // The file is moved into the desktop's trash folder, not erased, so its content can still be
  // read there.
  std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/doc.txt";
  EXPECT_EQ(ReadFile(trash), "x");
  // The trash is shared by the whole run and lies outside the test's folder, so the file is taken
  // out by hand.
  fs::remove(trash);
  ExpectNothingStarted();
}

TEST_F(ExecuteTest, ApplicationEntryStartsAsAProgram) {
  WriteFile(Linux("Tool.desktop"), "[Desktop Entry]\nType=Application\nName=Tool\nExec=fakeapp --open %F\n");
  chmod(Linux("Tool.desktop").c_str(), 0755);
  WriteFile(Linux("a file.txt"), "x");
  // A dropped file's name goes to it as to any program that takes long names.
  std::string param;
  FormatParam(Win("a file.txt"), Win("Tool.desktop"), 0, param);
  EXPECT_EQ(param, "\"" + Win("a file.txt") + "\"");
  EXPECT_GT(ExecuteFile("", Win("Tool.desktop"), param), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakeapp");
  // "--open" comes from the entry's Exec line, and %F is replaced by the file's Linux path, kept
  // as one argument despite the space.
  EXPECT_EQ(r.Args, std::vector<std::string>({"--open", Linux("a file.txt")}));
  EXPECT_EQ(r.Cwd, LinuxDir);  // the entry's folder, as for any program file
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ExecuteTest, FailuresComeBackAsTheShellsCodes) {
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end. The bytes are no text, so the editor for text files does not apply.
  WriteFile(Linux("blob.lumorra-none"), std::string("\x00\x01\x02\xff", 4));
  EXPECT_EQ(ExecuteFile("Open", Win("missing.txt"), ""), SE_ERR_FNF);
  EXPECT_EQ(ExecuteFile("", Win("blob.lumorra-none"), ""), SE_ERR_NOASSOC);
  EXPECT_FALSE(ModalBusy);
  ExpectNothingStarted();
  // The shell says why, as Windows' does.
  ASSERT_EQ(Boxes.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(Boxes[0].rfind("Cannot find the file", 0), 0u) << Boxes[0];
  EXPECT_EQ(Boxes[1].rfind("No application is associated", 0), 0u) << Boxes[1];
}

TEST_F(ExecuteTest, PrintToOnAChosenPrinter) {
  WriteFile(Linux("letter.txt"), "Dear ...");
  EXPECT_GT(ExecuteFile("PrintTo", Win("letter.txt"), "\"Office Laser\""), 32);
  // The quotes around the printer's name are removed and the name stays one argument. The "--"
  // ends lp's options, so what follows is taken as a file name.
  EXPECT_EQ(OneRun().Args, std::vector<std::string>({"-d", "Office Laser", "--", Linux("letter.txt")}));
}

TEST_F(ExecuteTest, ShortcutsOpenTheirTargetsWithTheOpenFix) {
  MakeFakeProgram(Linux("Tools/tool"));
  fs::create_directories(Linux("Work"));
  MakeLink(Win("with dir.LNK"), Win("Tools\\tool"), Win("Work"));
  MakeLink(Win("without dir.LNK"), Win("Tools\\tool"), "");
  SetFixOpenBug(true);
  // The extra parameter must get through the shortcut to its target, and the working folder is the
  // one stored in the link.
  EXPECT_GT(ExecuteFile("Open", Win("with dir.LNK"), "p"), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Cwd, Linux("Work"));
  EXPECT_EQ(r.Args, std::vector<std::string>({"p"}));
  ClearRuns();
  EXPECT_GT(ExecuteFile("Open", Win("without dir.LNK"), ""), 32);
  // A shortcut without a working folder starts its target in the target's own folder.
  EXPECT_EQ(OneRun().Cwd, Linux("Tools"));
  // Without the fix the shell follows the shortcut itself.
  ClearRuns();
  SetFixOpenBug(false);
  EXPECT_GT(ExecuteFile("Open", Win("with dir.LNK"), ""), 32);
  EXPECT_EQ(OneRun().Cwd, Linux("Work"));
}

TEST_F(ExecuteTest, ShortcutToAShellObjectOpensWithItsDefaultVerb) {
  LPITEMIDLIST bin = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_BITBUCKET, &bin), S_OK);
  {
    TIShellLink l(Win("Bin.LNK"));
    // The link gets only an ID list and no path, since the Recycle Bin is no file; opening must go
    // through the list.
    ASSERT_EQ(l.ShellLink->SetIDList(bin), S_OK);
    ASSERT_TRUE(l.Save());
  }
  // FreePIDL is handed a variable of its own pointer type. The list can go now because the link
  // has already been saved.
  PItemIDList p = bin;
  FreePIDL(p);
  SetFixOpenBug(true);
  EXPECT_GT(ExecuteFile("Open", Win("Bin.LNK"), ""), 32);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakefm");
  EXPECT_EQ(r.Args, std::vector<std::string>({"trash:///"}));
}

TEST_F(ExecuteTest, BrokenShortcutCancelledEndsSilently) {
  MakeFakeProgram(Linux("gone"));
  MakeLink(Win("broken.LNK"), Win("gone"), "");
  // The target exists while the link is made and disappears afterwards, which is what breaks the
  // shortcut.
  fs::remove(Linux("gone"));
  SetFixOpenBug(true);
  Answers = {IDCANCEL};
  // Cancel leaves through EAbort, the VCL's silent exception, so there is no second box. The busy
  // flag must come down on this path as well.
  EXPECT_THROW(ExecuteFile("Open", Win("broken.LNK"), ""), EAbort);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("cannot be found"), std::string::npos) << Boxes[0];
  EXPECT_FALSE(ModalBusy);
  ExpectNothingStarted();
}

TEST_F(ExecuteTest, AccessDeniedGetsItsBox) {
  // A program file that may not be run.
  WriteFile(Linux("TOOL.EXE"), "#!/bin/sh\n");
  // Without execute permission the program is found but cannot be started, which gives the
  // access-denied code and not file-not-found.
  chmod(Linux("TOOL.EXE").c_str(), 0644);
  MakeLink(Win("tool.LNK"), Win("TOOL.EXE"), "");
  const std::string denied =
      "If you just received a Windows message saying\r\"Access is denied\", the operation \"Open\" is\r"
      "probably invalid.";
  // The hint is added only for a shortcut opened while the fix is off; with the fix already on, or
  // for a program opened directly in this table, it is absent.
  const std::string hint = "\r\rTry placing a tick in the checkbox \"Options|Fix Open bug\".";
  struct Case {
    std::string File;
    bool Fix;
    std::string Text;
  } cases[] = {
      {Win("TOOL.EXE"), true, denied},
      {Win("tool.LNK"), true, denied},
      {Win("tool.LNK"), false, denied + hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File + (c.Fix ? " fix" : " no fix"));
    Boxes.clear();
    SetFixOpenBug(c.Fix);
    EXPECT_EQ(ExecuteFile("Open", c.File, ""), SE_ERR_ACCESSDENIED);
    // The shell's own message first, then the program's explanation of it.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0], "Access is denied.");
    EXPECT_EQ(Boxes[1], c.Text);
  }
  ExpectNothingStarted();
}

// ---- Verbs of file types.

class FileVerbsTest : public ::testing::Test {
protected:
  // Runs once for the suite. The types differ in how the default verb is found: .lvb names it as
  // the value of Shell, .lvo has an open verb that is not listed first, .lvf has neither, and .lvn
  // names no type at all.
  static void SetUpTestSuite() {
    SetClassesValue(".lvb", "lumorra.verbs");
    SetClassesValue("lumorra.verbs\\Shell", "print");
    SetClassesValue("lumorra.verbs\\Shell\\open", "&OPEN it");
    SetClassesValue("lumorra.verbs\\Shell\\print", "");
    SetClassesValue("lumorra.verbs\\Shell\\print\\ddeexec", "[print(\"%1\")]");
    SetClassesValue("lumorra.verbs\\Shell\\edit", "edit");
    SetClassesValue(".lvo", "lumorra.open");
    SetClassesValue("lumorra.open\\Shell\\zap", "");
    SetClassesValue("lumorra.open\\Shell\\open", "");
    SetClassesValue(".lvf", "lumorra.first");
    SetClassesValue("lumorra.first\\Shell\\zap", "");
    SetClassesValue("lumorra.first\\Shell\\view", "");
    SetClassesValue(".lvn", "");
  }
};

TEST_F(FileVerbsTest, ListsAndDefaultVerbs) {
  TStringList verbs;
  std::string def;
  GetFileVerbs(".lvb", &verbs, def);
  EXPECT_EQ(def, "Print");
  ASSERT_EQ(verbs.Count(), 3);
  // Each line is the verb, an equals sign and its menu text. Capitals are evened out while the
  // accelerator mark stays: "&OPEN it" becomes "&Open it".
  EXPECT_EQ(verbs.Strings(0), "Open=&Open it");
  EXPECT_EQ(verbs.Strings(1), "Print=");
  EXPECT_EQ(verbs.Strings(2), "Edit=Edit");
  EXPECT_EQ(verbs.Objects(0), nullptr);
  // Print, here both the default verb and the one with a ddeexec key, carries -1; Open carries
  // null.
  EXPECT_EQ(verbs.Objects(1), reinterpret_cast<TObject*>(-1));

  // A type's verbs take the place of what the list held; without a type's
  // verbs the list is left as it was.
  struct Case {
    const char* TypeOrExt;
    const char* WithoutList;
    const char* WithList;
    const char* FirstLine;
    int Count;
  } cases[] = {
      {".lvb", "Print", "Print", "Open=&Open it", 3},
      {"lumorra.verbs", "Print", "Print", "Open=&Open it", 3},
      {".lvo", "Open", "Open", "Zap=", 2},  // Open wins over the first verb
      {".lvf", "zap", "Zap", "Zap=", 2},    // the first verb, as the registry lists it
      {".lvn", "", "", "kept=1", 1},        // no type
      {".nothing", "", "", "kept=1", 1},
      {"", "", "", "kept=1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.TypeOrExt);
    // The old content shows that the result is overwritten even when no verb is found.
    std::string d = "stale";
    GetFileVerbs(c.TypeOrExt, nullptr, d);
    EXPECT_EQ(d, c.WithoutList);
    TStringList l;
    l.Add("kept=1");
    d = "stale";
    GetFileVerbs(c.TypeOrExt, &l, d);
    // For .lvf the two calls differ: without a list the verb comes back as the registry spells it,
    // "zap", and with a list it is capitalised.
    EXPECT_EQ(d, c.WithList);
    ASSERT_EQ(l.Count(), c.Count);
    EXPECT_EQ(l.Strings(0), c.FirstLine);
  }
}

TEST_F(FileVerbsTest, DdeAndVerbTests) {
  EXPECT_TRUE(VerbUsesDDE(".lvb", "PRINT"));
  EXPECT_FALSE(VerbUsesDDE(".lvb", "Open"));
  EXPECT_FALSE(VerbUsesDDE(".lvb", "Missing"));
  EXPECT_FALSE(VerbUsesDDE("", "Print"));
  EXPECT_TRUE(HasVerb(".lvb", "edit"));
  EXPECT_TRUE(HasVerb(".LVB", "Edit"));
  EXPECT_FALSE(HasVerb(".lvb", "frob"));
  // Without its dot the name is no extension, and no type called "lvb" is registered.
  EXPECT_FALSE(HasVerb("lvb", "edit"));
  EXPECT_FALSE(HasVerb(".lvn", "edit"));
}

// ---- The program of a document and the forms of a name.

TEST_F(ExecuteTest, GetExecutableFindsTheWholeProgramPath) {
  MakeFakeProgram(WinToLinux("C:\\Program Files\\Fake Tools\\fake app"));
  SetClassesValue(".lmx", "lumorra.x");
  SetClassesValue("lumorra.x\\shell\\open\\command", "\"C:\\Program Files\\Fake Tools\\fake app\" \"%1\"");
  WriteFile(Linux("doc.lmx"), "x");
  // The shortcut leads to the document, so the program found must be the document's and not the
  // shortcut itself.
  MakeLink(Win("doc.LNK"), Win("doc.lmx"), "");
  struct Case {
    std::string File;
    std::string Exe;
  } cases[] = {
      {Win("doc.lmx"), "C:\\Program Files\\Fake Tools\\fake app"},
      {Win("doc.LNK"), "C:\\Program Files\\Fake Tools\\fake app"},
      {Win("missing.LNK"), ""},
      {"C:\\WINDOWS\\DOSPRMPT.PIF", "C:\\WINDOWS\\DOSPRMPT.PIF"},
      {Win("missing.lmx"), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::string exe = "stale";
    GetExecutable(c.File, exe);
    EXPECT_EQ(exe, c.Exe);
    // A PIF is returned as its own program, so the shared path buffer is compared only for the
    // other cases.
    if (c.File.find(".PIF") == std::string::npos) {
      EXPECT_EQ(std::string(LibPathBuffer), c.Exe);
    }
  }
}

TEST_F(ExecuteTest, RepairOfAPathCutAtItsFirstSpace) {
  MakeFakeProgram(Linux("Fake Tools/fake app"));
  const std::string whole = Win("Fake Tools\\fake app");
  // Imitates the cut by writing a zero over the first space only. "Fake Tools\fake app" then reads
  // as "Fake", but the rest still lies behind the zero, and the repair depends on that.
  auto cut = [](const std::string& Text) {
    std::vector<char> b(LibPathBufferSize, 0);
    std::copy(Text.begin(), Text.end(), b.begin());
    size_t space = Text.find(' ');
    if (space != std::string::npos) b[space] = 0;
    return b;
  };
  struct Case {
    std::string Given;  // before FindExecutable cut it at its first space
    std::string Repaired;
  } cases[] = {
      {whole, whole},
      {whole + " /x", whole},  // a cut-off argument goes
      {Win("nothing here"), Win("nothing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    std::vector<char> b = cut(c.Given);
    RepairExecutablePath(b.data(), LibPathBufferSize);
    EXPECT_EQ(std::string(b.data()), c.Repaired);
  }
  // A join that would leave no end in the buffer is not made.
  std::vector<char> full(LibPathBufferSize, 'x');
  // The zero at 10 is the only one in the buffer. Turning it back into a space would leave the
  // text without an end, so the first ten characters must remain as they are.
  full[10] = 0;
  RepairExecutablePath(full.data(), LibPathBufferSize);
  EXPECT_EQ(std::string(full.data()), std::string(10, 'x'));
}

TEST_F(ExecuteTest, FormatParamTable) {
  WriteFile(Linux("Long Folder Name/Some File.txt"), "x");
  WriteFile(Linux("RUN.BAT"), "@echo off\r\n");
  WriteFile(Linux("OLD.EXE"), "MZ\x90");
  MakeFakeProgram(Linux("tool"));
  MakeLink(Win("file.LNK"), Win("Long Folder Name\\Some File.txt"), "");
  const std::string path = Win("Long Folder Name\\Some File.txt");
  std::string shortPath;
  GetShortPath(path, shortPath);
  // Guards the table: were the short and long forms equal, its rows could not tell them apart.
  ASSERT_NE(shortPath, path);
  const std::string quoted = "\"" + path + "\"";
  // As the rows show, 1 forces the short path, 2 the long one, 4 replaces a shortcut by its target
  // and 16 leaves out the quotes. With 0 the program decides. The last row has no quotes because
  // its path contains no space.
  struct Case {
    std::string Path, Program;
    BYTE Flags;
    std::string Result;
  } cases[] = {
      {path, Win("RUN.BAT"), 0, shortPath},
      {path, Win("RUN.BAT"), 2, quoted},
      {path, Win("tool"), 0, quoted},  // a Linux program takes long names
      {path, Win("tool"), 1, shortPath},
      {path, Win("OLD.EXE"), 0, shortPath},
      {path, Win("tool"), 16, path},
      {path, Win("tool"), 2 | 16, path},
      {Win("file.LNK"), Win("tool"), 4 | 2, quoted},
      {Win("file.LNK"), Win("tool"), 2, Win("file.LNK")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Program + " " + std::to_string(c.Flags));
    std::string r = "stale";
    FormatParam(c.Path, c.Program, c.Flags, r);
    EXPECT_EQ(r, c.Result);
  }
  EXPECT_TRUE(IsWin4App(""));
  EXPECT_TRUE(IsWin4App(Win("tool")));
  EXPECT_TRUE(IsWin4App("C:\\WINDOWS\\DOSPRMPT.PIF"));
  // The file holds only the old "MZ" signature and nothing of a newer header, so it counts as a
  // program that needs short names.
  EXPECT_FALSE(IsWin4App(Win("OLD.EXE")));
  EXPECT_FALSE(IsWin4App(path));
}

}  // namespace
