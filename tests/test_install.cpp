// The program file set, its copy dialog, the install and the uninstall, in
// this process: the program file is a copy of the program directory on a
// removable drive E:, boxes are answered by the responder, the dialogs are
// driven from inside their modal loops.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Dialogs.h"
#include "FileOperations.h"
#include "Forms.h"
#include "Initialise.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinHelp.h"
#include "WinReg.h"
#include "WinUser.h"
#include "_CopyFiles.h"
#include "_Install.h"
#include "_Uninstall.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The program's copy on the removable drive E:, made once: the library keeps
// the program directory and its drive type from their first use.
const std::string& MediaDir() {
  static const std::string dir = [] {
    std::string media = SandboxDir() + "/media";
    // The copy comes first and the fake second, so that the fake replaces the copied program file.
    CopyProgramDir(media + "/Lumorra");
    // The program file only gets copied, or started as the installed copy: a
    // fake that notes its runs stands in.
    MakeFakeProgram(media + "/Lumorra/Lumorra.EXE");
    std::string prefix = PrefixDir();
    // The link makes the media folder drive E:, so the program directory is E:\Lumorra to the
    // library. The registry entry below then declares that drive removable.
    fs::create_directory_symlink(media, prefix + "/dosdevices/e:");
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey("\\System\\Drives", true);
    reg.WriteString("E:", "removable");
    // Done last, when the drive and its type are in place, since the library derives the program
    // directory from this name.
    SetModuleFileNameForTest(media + "/Lumorra/Lumorra.EXE");
    return media;
  }();
  return dir;
}

std::string Linux(const std::string& Win) { return WinToLinux(Win); }

std::vector<std::string> Names(const std::string& LinuxDir) {
  std::vector<std::string> r;
  // A folder that was never made counts as empty, so a test can expect 0 files without checking
  // first.
  if (!fs::exists(LinuxDir)) return r;
  for (const auto& e : fs::directory_iterator(LinuxDir)) r.push_back(e.path().filename().string());
  // The order of a directory iterator is not defined, so the names are sorted.
  std::sort(r.begin(), r.end());
  return r;
}

// Runs Fn on the first visible form of type T once its modal loop runs.
template <class T>
void WhenShown(std::function<void(T*)> Fn, bool* Seen = nullptr) {
  // The timer belongs to the application object, which deletes it if it is still there at the end.
  auto* t = new QTimer(QCoreApplication::instance());
  // The counter is shared because it has to live on after WhenShown has returned. Fn is captured
  // by value for the same reason, while Seen is a plain pointer, so the caller's flag must outlive
  // the modal loop.
  auto tries = std::make_shared<int>(0);
  QObject::connect(t, &QTimer::timeout, [t, Fn, tries, Seen] {
    for (int i = 0; Screen && i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<T*>(Screen->Forms(i)); f && f->Visible()) {
        // Stopped before Fn runs, because Fn may open boxes or loops of its own in which the timer
        // would fire again.
        t->stop();
        t->deleteLater();
        if (Seen) *Seen = true;
        Fn(f);
        return;
      }
    // Gives up after 300 ticks of 10 ms, about three seconds of a running event loop, and leaves
    // Seen as it was.
    if (++*tries > 300) {
      t->stop();
      t->deleteLater();
    }
  });
  t->start(10);
}

// A click as the user makes it: a silent abort ends the handler, nothing more.
void Click(TButton* B) {
  try {
    B->Click();
  } catch (const EAbort&) {
  }
}

void SaveShot(TForm* F, const std::string& Name) {
  // The folder is made first, since saving an image does not create one.
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  ASSERT_NE(F->Widget(), nullptr);
  EXPECT_TRUE(F->Widget()->grab().save(QString::fromStdString(BuildDir() + "/screenshots/" + Name + ".png"), "PNG"));
}

// Builds the application, the library, a main form and the options anew for each test and takes
// them down again. Boxes lists the text of each message box shown, and Answers lets a test choose
// the reply to particular ones. Drive C: and the registry are not reset between tests.
class Setup : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_install";
    static char* argv[] = {name, nullptr};
    // Must come before InitLibrary, because the library keeps the program directory it sees first.
    MediaDir();
    InitApplication(argc, argv);
    InitLibrary();
    StartMode = smNormal;
    Application->HelpFile = "E:\\Lumorra\\Lumorra.HLP";
    // The first form made this way becomes the main form, as in the VCL, so the dialogs made later
    // do not take that place.
    Application->CreateForm(MainForm);
    CreateOptions();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      // The first entry whose text occurs in the box decides, so special answers must stand before
      // general ones. Without a match, yes/no boxes get Yes and the others OK.
      for (const auto& [part, answer] : Answers)
        if (Text.find(part) != std::string::npos) return answer;
      switch (Type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        default: return IDOK;
      }
    });
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    SetDialogResponderForTest(nullptr);
    SetIconMetricsForTest(0, 0);
    // An uninstall may already have deleted the options and set the pointer to nil, and deleting
    // nil does nothing.
    delete Options;
    Options = nullptr;
    // The library ends before the application, the reverse of SetUp.
    DoneLibrary();
    DoneApplication();
    // The form belongs to the application that has just ended, so only the pointer is cleared.
    MainForm = nullptr;
  }
  bool Boxed(const std::string& Part) const {
    for (const std::string& b : Boxes)
      if (b.find(Part) != std::string::npos) return true;
    return false;
  }
  std::string ProgDir() const { return MediaDir() + "/Lumorra"; }

  TForm* MainForm = nullptr;
  std::vector<std::string> Boxes;
  std::vector<std::pair<std::string, int>> Answers;
};

// ---- The program file set and its copy.

TEST_F(Setup, TheSetInItsOrder) {
  // The program and its help file come first, followed by twelve more names, 14 in all. The other
  // tests count on this number.
  std::string list;
  ProgramFileList(list);
  std::vector<std::string> want = {"E:\\Lumorra\\Lumorra.EXE", "E:\\Lumorra\\Lumorra.HLP"};
  for (const char* n : {"ReadMe.TXT", "Delete.EXE", "Dos.PIF", "Customer.DOT", "Schools.DOT", "Dravelin.BMP",
                        "Marrowby.BMP", "BlueWemble.BMP", "GreenWemble.BMP", "PinkWemble.BMP", "Install.Exe",
                        "Uninstall.Exe"})
    want.push_back(std::string("E:\\Lumorra\\") + n);
  EXPECT_EQ(FileListNames(list), want);
  EXPECT_TRUE(Boxes.empty());
  // Every member is there in the build's program directory.
  for (const std::string& w : want) EXPECT_TRUE(FileOrFolderExists(w)) << w;
}

TEST_F(Setup, TheDialogCopiesTheSetIntoANewDirectory) {
  bool shot = false;
  WhenShown<TFM_CopyFiles>([&](TFM_CopyFiles* F) {
    EXPECT_EQ(F->Caption(), "Copy Program Files");
    EXPECT_EQ(F->edDestination->Text(), "A:\\");
    SaveShot(F, "copyfiles_dialog");
    shot = true;
    // The directory does not exist yet. Since no answer is set, the responder's default agrees to
    // create it, and the copy goes on.
    F->edDestination->SetText("C:\\Copy");
    Click(F->btOK);
  });
  ShowCopyFilesDialog();
  EXPECT_TRUE(shot);
  EXPECT_TRUE(Boxed("The directory \"C:\\Copy\" does not exist."));
  EXPECT_TRUE(Boxed("Files copied successfully."));
  std::vector<std::string> got = Names(Linux("C:\\Copy"));
  EXPECT_EQ(got.size(), 14u);
  for (const std::string& n : Names(ProgDir()))
    EXPECT_EQ(ReadFile(Linux("C:\\Copy\\" + n)), ReadFile(ProgDir() + "/" + n)) << n;
  // The starters stay programs.
  struct stat st;
  ASSERT_EQ(stat(Linux("C:\\Copy\\Install.Exe").c_str(), &st), 0);
  // The permission to execute must come across with the contents, or the copied starter could not
  // be run.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(Setup, AMissingMemberIsAskedAboutOnce) {
  // The media folder is shared by all the tests of this process, so the file is only renamed and
  // is put back at the end.
  fs::rename(ProgDir() + "/Dos.PIF", ProgDir() + "/Dos.away");
  struct Row {
    int Answer;
    size_t Copied;
  };
  // OK leaves the missing file out, and 13 of the 14 arrive. Cancel ends with EAbort and an empty
  // destination, so the question has to come before the first file is copied.
  for (Row r : {Row{IDOK, 13}, Row{IDCANCEL, 0}}) {
    Boxes.clear();
    Answers = {{"File not Found", r.Answer}};
    std::string dest = "C:\\Missing" + std::to_string(r.Answer);
    // Made beforehand, so that no question about a missing directory mixes with the one being
    // counted.
    CreateDirectory(dest.c_str(), nullptr);
    bool aborted = false;
    try {
      std::string list;
      CopyProgramFiles(dest, list);
    } catch (const EAbort&) {
      aborted = true;
    }
    int asked = 0;
    // Compares the whole text, so a second question about the same file would raise the count to
    // 2.
    for (const std::string& b : Boxes) asked += b == "File not Found : Dos.PIF";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(aborted, r.Answer == IDCANCEL);
    EXPECT_EQ(Names(Linux(dest)).size(), r.Copied);
  }
  fs::rename(ProgDir() + "/Dos.away", ProgDir() + "/Dos.PIF");
}

TEST_F(Setup, ADriveThatIsNotReadyKeepsTheDialogOpen) {
  bool open = false;
  WhenShown<TFM_CopyFiles>([&](TFM_CopyFiles* F) {
    Click(F->btOK);  // the preset A:\, which no drive answers to
    // A failed copy must leave the form visible and without a modal result, so that the user can
    // correct the destination.
    open = F->Visible() && F->ModalResult() == mrNone;
    // Ends the modal loop, which the failed OK has left running.
    Click(F->btCancel);
  });
  ShowCopyFilesDialog();
  EXPECT_TRUE(Boxed("Drive A:\\ is not ready."));
  EXPECT_TRUE(open);
  EXPECT_FALSE(Boxed("Files copied"));
}

TEST_F(Setup, CancelAtTheReplaceQuestionIsAFailure) {
  CreateDirectory("C:\\Again", nullptr);
  std::string list;
  // The first copy fills the directory, so the second one has to ask about replacing files.
  CopyProgramFiles("C:\\Again", list);
  Boxes.clear();
  // The empty text occurs in every box, so the second entry cancels whatever the first does not
  // catch. In the other order the failure message would be cancelled too.
  Answers = {{"Failed to copy", IDOK}, {"", IDCANCEL}};
  EXPECT_THROW(CopyProgramFiles("C:\\Again", list), EAbort);
  EXPECT_TRUE(Boxed("Failed to copy some or all files."));
  EXPECT_FALSE(Boxed("Files copied successfully."));
}

// However the program directory is named, nothing is copied onto itself and
// no member is spoilt.
TEST_F(Setup, TheProgramDirectoryIsNeverTheDestination) {
  // The bytes are kept from before, because a file copied onto itself could end up empty while its
  // name is still there.
  std::map<std::string, std::string> before;
  for (const std::string& n : Names(ProgDir())) before[n] = ReadFile(ProgDir() + "/" + n);
  // Four spellings of one directory: the plain one, other case with a closing backslash, the path
  // converted from Linux, and the Linux path behind Z:.
  for (std::string dest : {std::string("E:\\Lumorra"), std::string("e:\\LUMORRA\\"), LinuxToWin(ProgDir()),
                           "Z:" + fs::path(ProgDir()).string()}) {
    // The Z: spelling still has the slashes of the Linux path, and a Windows path needs
    // backslashes.
    for (char& c : dest)
      if (c == '/') c = '\\';
    Boxes.clear();
    std::string list;
    EXPECT_THROW(CopyProgramFiles(dest, list), EAbort) << dest;
    EXPECT_FALSE(Boxed("Files copied successfully.")) << dest;
  }
  for (const auto& [n, bytes] : before) EXPECT_EQ(ReadFile(ProgDir() + "/" + n), bytes) << n;
}

TEST_F(Setup, DoubleClickBrowsesForTheDestinationAndHelpIsTheFormsTopic) {
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    // Plays the user choosing a folder. The result is true only for the folder dialog, so any
    // other kind of dialog counts as cancelled.
    Q.Folder = GetIDList("C:\\WINDOWS\\TEMP");
    return Q.Kind == dkFolder;
  });
  std::string text;
  WhenShown<TFM_CopyFiles>([&](TFM_CopyFiles* F) {
    // The handler is called directly, in place of a double click with the mouse.
    F->edDestination->OnDblClick(F->edDestination);
    text = F->edDestination->Text();
    Click(F->btHelp);
    Click(F->btCancel);
  });
  ShowCopyFilesDialog();
  EXPECT_EQ(text, "C:\\WINDOWS\\TEMP");
  // The help topic is the name of the form's class.
  EXPECT_EQ(LastHelpRequestForTest().Topic, "TFM_CopyFiles");
}

// ---- The install.

std::string LinkIn(int Folder) {
  std::string dir, link;
  SpecialFolderPath(Folder, dir);
  AddPath(dir, ProgramShortcutName, link);
  return link;
}

std::string LinkTarget(const std::string& Link) {
  std::string path;
  GetLinkPath(Link, path);
  return path;
}

std::string UninstallValue(const std::string& Name) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(UninstallKey)) return "<none>";
  return reg.ReadString(Name);
}

void ClearInstall() {
  for (int f : {CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOPDIRECTORY})
    DeleteFile(LinkIn(f).c_str());
  // The shortcuts and the registry entry outlast a test, so tests call this before an install,
  // after it or both. What is not there is simply passed over.
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  reg.DeleteKey(UninstallKey);
}

TEST_F(Setup, InstallToAFixedDiskWithBlanksInThePath) {
  ClearInstall();
  CreateDirectory("C:\\Program Files", nullptr);
  // The blank in the path is the point of the test: the uninstall command must have the program in
  // quotes, or it would be split after "C:\Program".
  const std::string dir = "C:\\Program Files\\Lumorra", dest = dir + "\\Lumorra.EXE";
  EXPECT_TRUE(InstallTo(dir));
  EXPECT_EQ(Names(Linux(dir)).size(), 14u);
  // The same shortcut goes into four folders, and each copy must lead to the installed program and
  // not to the one on E:.
  for (int f : {CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOPDIRECTORY})
    EXPECT_EQ(LinkTarget(LinkIn(f)), dest) << f;
  EXPECT_EQ(UninstallValue("DisplayName"), "Dravelin Lumorra");
  EXPECT_EQ(UninstallValue("UninstallString"), "\"" + dest + "\" /Uninstall");
  EXPECT_TRUE(Boxed("Files copied successfully."));
  EXPECT_TRUE(Boxed("The Lumorra has been installed into the directory :-\r" + dir));
  // The normal icon sizes are in force, so the question about blurred icons must not come up.
  EXPECT_FALSE(Boxed("blurred"));
  EXPECT_FALSE(Boxed("shortcuts could not"));
  ClearInstall();
}

TEST_F(Setup, InTheInstallStartModeTheInstalledCopyRunsIfWanted) {
  StartMode = smInstall;
  std::string out = MakeTempDir("runnow");
  // Tells the fake program file where to note its runs. The installed copy is that same fake, so
  // its start can be seen there.
  setenv("FAKE_OUT", out.c_str(), 1);
  struct Row {
    int Answer;
    size_t Runs;
  };
  // "No" comes first, so a program started by mistake would be found in a folder that is still
  // empty.
  for (Row r : {Row{IDNO, 0}, Row{IDYES, 1}}) {
    Boxes.clear();
    Answers = {{"run it now", r.Answer}};
    EXPECT_TRUE(InstallTo("C:\\RunNow"));
    EXPECT_TRUE(Boxed("The Lumorra has been installed into the directory :-\rC:\\RunNow\r\rWould you like to run it "
                      "now ?"));
    // The installed copy is a process of its own and notes its run some time later, so an expected
    // run gets the far larger limit.
    std::vector<FakeRun> runs = FakeRuns(out, r.Runs, r.Runs ? 5000 : 300);
    ASSERT_EQ(runs.size(), r.Runs);
    if (r.Runs) {
      EXPECT_EQ(runs[0].Program, "Lumorra");
    }
  }
  ClearInstall();
}

TEST_F(Setup, ASecondInstallReplacesTheShortcutsAndTheEntry) {
  ClearInstall();
  // The old shortcuts lead to another program. Finding the new target afterwards proves they were
  // replaced and not just left in place.
  for (int f : {CSIDL_PROGRAMS, CSIDL_STARTMENU}) ASSERT_TRUE(CreateShortcut(LinkIn(f), "C:\\WINDOWS\\NOTEPAD.EXE"));
  ASSERT_TRUE(AddUninstallEntry("C:\\Old\\Lumorra.EXE /Uninstall"));
  Boxes.clear();
  EXPECT_TRUE(InstallTo("C:\\Twice"));
  // The second install meets its own files, shortcuts and entry, and must end in the same state as
  // the first.
  EXPECT_TRUE(InstallTo("C:\\Twice"));
  for (int f : {CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOPDIRECTORY})
    EXPECT_EQ(LinkTarget(LinkIn(f)), "C:\\Twice\\Lumorra.EXE") << f;
  EXPECT_EQ(UninstallValue("UninstallString"), "\"C:\\Twice\\Lumorra.EXE\" /Uninstall");
  // Old shortcuts go without a question; only the copy asks about the files.
  EXPECT_FALSE(Boxed("Dravelin Lumorra.LNK"));
  ClearInstall();
}

TEST_F(Setup, ADestinationThatIsNoLocalHardDisk) {
  ClearInstall();
  struct Row {
    const char* Type;
    int Answer;
    bool Installed;
  };
  const Row rows[] = {{"removable", IDOK, true}, {"remote", IDOK, true}, {"cdrom", IDOK, true},
                      {"removable", IDCANCEL, false}};
  int n = 0;
  for (const Row& r : rows) {
    // Each row gets a fresh letter, f, g, h and i, so that a drive type the library has kept from
    // an earlier row cannot matter.
    std::string letter = std::string(1, static_cast<char>('f' + n));
    std::string target = MakeTempDir(r.Type);
    fs::create_directory_symlink(target, PrefixDir() + "/dosdevices/" + letter + ":");
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey("\\System\\Drives", true);
    reg.WriteString(letter + ":", r.Type);
    Boxes.clear();
    Answers = {{"not on a local hard disk", r.Answer}};
    std::string dir = letter + ":\\Lumorra";
    EXPECT_EQ(InstallTo(dir), r.Installed) << r.Type;
    EXPECT_TRUE(Boxed("The destination is not on a local hard disk.\rNo shortcuts will be created nor registry "
                      "entries made."))
        << r.Type;
    // OK still copies all 14 files and only leaves out the shortcuts and the entry. Cancel stops
    // before the first file.
    EXPECT_EQ(Names(target + "/Lumorra").size(), r.Installed ? 14u : 0u) << r.Type;
    EXPECT_FALSE(FileOrFolderExists(LinkIn(CSIDL_PROGRAMS))) << r.Type;
    EXPECT_EQ(UninstallValue("UninstallString"), "<none>") << r.Type;
    // The closing message belongs to a full install and does not appear here, even when the files
    // were copied.
    EXPECT_FALSE(Boxed("has been installed")) << r.Type;
    ++n;
  }
}

TEST_F(Setup, IconSizesOtherThan32And16AreAskedAbout) {
  struct Row {
    int Large, Small;
    int Answer;
    bool Asked;
  };
  // A large size other than 32 or a small size other than 16 is enough to ask. The answer only
  // chooses between help and a hint, so InstallTo succeeds in all the rows.
  for (Row r : {Row{32, 16, IDYES, false}, Row{48, 16, IDYES, true}, Row{32, 24, IDNO, true}}) {
    SetIconMetricsForTest(r.Large, r.Small);
    Boxes.clear();
    Answers = {{"blurred", r.Answer}};
    // The count of help requests runs on through the process, so only an increase shows that this
    // row opened help.
    int helps = HelpRequestCountForTest();
    EXPECT_TRUE(InstallTo("C:\\Icons"));
    EXPECT_EQ(Boxed("Your current settings may cause icons to appear blurred."), r.Asked) << r.Large;
    EXPECT_EQ(HelpRequestCountForTest() > helps, r.Asked && r.Answer == IDYES) << r.Large;
    if (r.Asked && r.Answer == IDYES) {
      EXPECT_EQ(LastHelpRequestForTest().Command, HELP_KEY);
      EXPECT_EQ(LastHelpRequestForTest().Topic, "BUGS_Blurred_Icons");
    }
    EXPECT_EQ(Boxed("To view the solution later, press F1 to view help."), r.Asked && r.Answer == IDNO);
  }
  ClearInstall();
}

TEST_F(Setup, TheDialogStaysWhenTheInstallStoppedAndEndsWithOkWhenItIsDone) {
  ClearInstall();
  bool stayed = false, shot = false;
  std::string questionCaptions, directoryCaptions, group;
  // The dialog has two steps on the same two buttons. The first Yes installs nothing: it turns the
  // buttons into OK and Cancel and lets the user edit the directory, and the next click does the
  // install.
  WhenShown<TFM_Install>([&](TFM_Install* F) {
    EXPECT_EQ(F->Caption(), "Lumorra Installation");
    EXPECT_FALSE(F->IsMainForm);
    EXPECT_TRUE(F->ckDontShowAgain->Visible());
    EXPECT_EQ(F->lbThisVersion->Caption(), "1.20");
    EXPECT_EQ(F->lbSource->Caption().rfind("E:\\      ", 0), 0u) << F->lbSource->Caption();
    EXPECT_EQ(F->edInstallDir->Text(), "C:\\Lumorra");
    EXPECT_FALSE(F->edInstallDir->Enabled());
    // The captions are saved now, because the click below changes them.
    questionCaptions = F->btYes->Caption() + "/" + F->btNo->Caption();
    Click(F->btYes);
    directoryCaptions = F->btYes->Caption() + "/" + F->btNo->Caption();
    group = F->gpInstall->Caption();
    EXPECT_TRUE(F->edInstallDir->Enabled());
    SaveShot(F, "install_dialog");
    shot = true;
    // A directory whose parent is missing cannot be made: nothing installed.
    F->edInstallDir->SetText("C:\\No\\Such");
    Answers = {{"does not exist", IDNO}};
    Click(F->btYes);
    // After the refused directory the form must still be in its second step, so that the next
    // click tries again and does not go back to the question.
    stayed = F->Visible() && F->ModalResult() == mrNone && F->DirectoryStep;
    // Without the refusal the default answers apply again, and the install below can create its
    // directory.
    Answers.clear();
    F->edInstallDir->SetText("C:\\Lumorra");
    Click(F->btYes);
  });
  EXPECT_TRUE(RunInstallDialog());
  EXPECT_TRUE(shot);
  EXPECT_EQ(questionCaptions, "Yes/No");
  EXPECT_EQ(directoryCaptions, "OK/Cancel");
  EXPECT_EQ(group, " Choose a directory in which to install the Lumorra ");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(LinkTarget(LinkIn(CSIDL_PROGRAMS)), "C:\\Lumorra\\Lumorra.EXE");
  ClearInstall();
}

TEST_F(Setup, TheStartUpOfferFollowsTheOption) {
  // From the removable drive the offer comes; "No" ends it without the closing hint.
  ASSERT_TRUE(Options->data.ShowInstallDialog);
  bool seen = false;
  WhenShown<TFM_Install>([](TFM_Install* F) {
    // The tick must be taken over although the user answers No, so the option is found off
    // afterwards.
    F->ckDontShowAgain->SetChecked(true);
    Click(F->btNo);
  }, &seen);
  // Returns only after the form has closed, so the checks below see the final state of the option.
  OfferInstallation();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(Options->data.ShowInstallDialog);
  EXPECT_FALSE(Boxed("You should close the Lumorra"));
  // Once ticked, no more offers.
  seen = false;
  WhenShown<TFM_Install>([](TFM_Install* F) { Click(F->btNo); }, &seen);
  OfferInstallation();
  EXPECT_FALSE(seen);
  // Done: the hint to use the installed copy.
  Options->data.ShowInstallDialog = true;
  WhenShown<TFM_Install>([](TFM_Install* F) {
    Click(F->btYes);
    Click(F->btYes);
  });
  OfferInstallation();
  EXPECT_TRUE(Boxed("You should close the Lumorra and reopen the installed copy."));
  EXPECT_TRUE(Options->data.ShowInstallDialog);
  ClearInstall();
}

// ---- The uninstall.

TEST_F(Setup, ProgramFilesGoOnlyFromAnOrdinaryDirectoryOfAFixedDisk) {
  // The function decides from its four arguments alone, so drives that do not exist here can be
  // tested. It refuses a drive that is not fixed, a root with or without its backslash, an empty
  // path, and the Windows and System directories themselves in any case or with a closing
  // backslash. A folder below Windows is allowed.
  struct Row {
    UINT Type;
    const char* Dir;
    bool Removable;
  };
  const Row rows[] = {
      {DRIVE_FIXED, "C:\\Lumorra", true},         {DRIVE_FIXED, "C:\\Program Files\\Lumorra", true},
      {DRIVE_REMOVABLE, "A:\\Lumorra", false},    {DRIVE_REMOTE, "N:\\Lumorra", false},
      {DRIVE_CDROM, "D:\\Lumorra", false},        {DRIVE_FIXED, "C:\\", false},
      {DRIVE_FIXED, "C:", false},                 {DRIVE_FIXED, "C:\\WINDOWS", false},
      {DRIVE_FIXED, "c:\\windows\\", false},      {DRIVE_FIXED, "C:\\WINDOWS\\SYSTEM", false},
      {DRIVE_FIXED, "C:\\WINDOWS\\Lumorra", true}, {DRIVE_FIXED, "", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ProgramFilesRemovable(r.Type, r.Dir, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"), r.Removable) << r.Dir;
}

TEST_F(Setup, TheBoxesFollowEachOther) {
  struct Row {
    const char* What;
    bool System, Files;  // before
    int Click;           // 0 ticks or clears Program Files, 1 System data
    bool WantSystem, WantFiles;
  };
  // The rule is that program files are never ticked without system data. Ticking the first
  // therefore ticks the second, and clearing the second clears the first, while the other two
  // changes leave the partner box alone.
  const Row rows[] = {
      {"ticking program files ticks system data", false, false, 0, true, true},
      {"clearing program files keeps system data", true, true, 0, true, false},
      {"clearing system data clears program files", true, true, 1, false, false},
      {"ticking system data leaves program files", false, false, 1, true, false},
  };
  auto* form = new TFM_Uninstall(Application);
  // From the removable drive E: the program files cannot be ticked.
  EXPECT_FALSE(form->ckProgramFiles->Enabled());
  EXPECT_TRUE(form->ckUserData->Checked());
  EXPECT_EQ(form->lbTitle->Caption(), "Dravelin Lumorra");
  for (const Row& r : rows) {
    // Setting a box runs its handler just as a click does. The starting states all keep the rule
    // between the boxes, so the handlers leave them as they were set.
    form->ckSystemData->SetChecked(r.System);
    form->ckProgramFiles->SetChecked(r.Files);
    TCheckBox* box = r.Click == 0 ? form->ckProgramFiles : form->ckSystemData;
    box->SetChecked(!box->Checked());
    EXPECT_EQ(form->ckSystemData->Checked(), r.WantSystem) << r.What;
    EXPECT_EQ(form->ckProgramFiles->Checked(), r.WantFiles) << r.What;
  }
  delete form;
}

// Settings of two users, each with a suffixed key beside it.
void MakeUserKeys(const std::vector<std::string>& Users) {
  TRegistry reg;
  reg.SetRootKey(HKEY_USERS);
  for (const std::string& u : Users)
    for (const char* k : {"\\DravelinQZ\\Options", "\\DravelinQZ_NET\\Options"}) {
      // The path starts with a backslash and so counts from the root, which lets one TRegistry
      // open key after key. The second argument creates what is missing.
      ASSERT_TRUE(reg.OpenKey("\\" + u + k, true));
      reg.WriteString("SaveSettings", "Yes");
    }
}

bool UserKey(const std::string& Key) {
  TRegistry reg;
  reg.SetRootKey(HKEY_USERS);
  return reg.KeyExists(Key);
}

// Begin on a new form, with Setup first; true when the form closed.
bool Begin(const std::function<void(TFM_Uninstall*)>& Setup) {
  auto* form = new TFM_Uninstall(Application);
  form->Show();
  // Runs on the finished form, so a test changes only what should differ from the preset and
  // leaves the other boxes alone.
  Setup(form);
  Click(form->btBeginUninstall);
  // Read before the form is deleted. It is false when the user declined and the form stayed open.
  bool closed = !form->Visible();
  delete form;
  return closed;
}

TEST_F(Setup, ThePresetRemovesEveryUsersSettingsAndNothingElse) {
  const std::string me = RegCurrentUserName();
  // Two users have settings, which shows that the removal goes through all of them and not only
  // the current one.
  MakeUserKeys({me, "other"});
  ASSERT_TRUE(AddUninstallEntry("x /Uninstall"));
  ASSERT_TRUE(CreateShortcut(LinkIn(CSIDL_PROGRAMS), "C:\\WINDOWS\\NOTEPAD.EXE"));
  Answers = {{"Are you sure", IDNO}};
  // A refusal leaves the form open and the keys in place.
  EXPECT_FALSE(Begin([](TFM_Uninstall*) {}));
  EXPECT_TRUE(UserKey("\\other\\DravelinQZ"));
  Answers.clear();
  EXPECT_TRUE(Begin([](TFM_Uninstall*) {}));
  EXPECT_TRUE(Boxed("Are you sure that you want to remove the selected items ?"));
  for (const std::string& u : {me, std::string("other")}) {
    EXPECT_FALSE(UserKey("\\" + u + "\\DravelinQZ")) << u;
    // The suffixed key belongs to another registry location and must survive, so keys have to be
    // matched by their full name and not by its beginning.
    EXPECT_TRUE(UserKey("\\" + u + "\\DravelinQZ_NET")) << u;
  }
  // The uninstall has also dropped the options held in memory. TearDown copes with the nil
  // pointer.
  EXPECT_EQ(Options, nullptr);
  // The entry and the shortcut were not selected in the preset, so both are still there.
  EXPECT_EQ(UninstallValue("UninstallString"), "x /Uninstall");
  EXPECT_TRUE(FileOrFolderExists(LinkIn(CSIDL_PROGRAMS)));
  EXPECT_FALSE(Boxed("Some registry data was not removed."));
  ClearInstall();
}

TEST_F(Setup, ShortcutsGoFromProgramsItsFoldersAndTheStartMenuButNotTheDesktop) {
  std::string programs;
  SpecialFolderPath(CSIDL_PROGRAMS, programs);
  // A subfolder of Programs, to show that the search goes beyond the folder itself.
  CreateDirectory((programs + "\\Accessories").c_str(), nullptr);
  const std::vector<std::string> gone = {LinkIn(CSIDL_PROGRAMS), LinkIn(CSIDL_STARTUP), LinkIn(CSIDL_STARTMENU),
                                         programs + "\\Accessories\\Dravelin Lumorra.LNK"};
  for (const std::string& l : gone) ASSERT_TRUE(CreateShortcut(l, "C:\\WINDOWS\\NOTEPAD.EXE")) << l;
  ASSERT_TRUE(CreateShortcut(LinkIn(CSIDL_DESKTOPDIRECTORY), "C:\\WINDOWS\\NOTEPAD.EXE"));
  // A shortcut with another name in the same folder must stay, so the search may not simply empty
  // the folder.
  ASSERT_TRUE(CreateShortcut(programs + "\\Other.LNK", "C:\\WINDOWS\\NOTEPAD.EXE"));
  EXPECT_TRUE(Begin([](TFM_Uninstall* F) {
    // Clears the preset, so that only the shortcuts are removed and the options stay loaded.
    F->ckUserData->SetChecked(false);
    F->ckShortcuts->SetChecked(true);
  }));
  for (const std::string& l : gone) EXPECT_FALSE(FileOrFolderExists(l)) << l;
  EXPECT_TRUE(FileOrFolderExists(LinkIn(CSIDL_DESKTOPDIRECTORY)));
  EXPECT_TRUE(FileOrFolderExists(programs + "\\Other.LNK"));
  EXPECT_NE(Options, nullptr);  // per-user data was not chosen
  DeleteFile((programs + "\\Other.LNK").c_str());
  ClearInstall();
}

// Prepares an installed directory on drive C: for each test, because the program itself runs from
// E:, where its files may not be removed. Run performs the uninstall on that directory.
class UninstallFiles : public Setup {
protected:
  void SetUp() override {
    Setup::SetUp();
    Out = MakeTempDir("fakeout");
    setenv("FAKE_OUT", Out.c_str(), 1);
    CreateDirectory("C:\\Program Files", nullptr);
    // The counter gives each test a new directory, and the blanks in the name test the quoting
    // along the way.
    Dir = "C:\\Program Files\\Lumorra " + std::to_string(++Count);
    CreateDirectory(Dir.c_str(), nullptr);
    // An existing WinInit.Ini changes what the uninstall does, and an old Delete.exe in Temp could
    // pass for a fresh copy, so both go first.
    DeleteFile("C:\\WINDOWS\\WinInit.Ini");
    DeleteFile("C:\\WINDOWS\\TEMP\\Delete.exe");
  }
  void TearDown() override {
    DeleteFile("C:\\WINDOWS\\WinInit.Ini");
    Setup::TearDown();
  }
  bool Run() {
    return Begin([this](TFM_Uninstall* F) {
      F->ProgramDirectory = Dir;
      F->ckUserData->SetChecked(false);
      // The box is disabled because the form was made for E:, so it is enabled by hand once the
      // directory has been replaced. Ticking it also ticks the system data.
      F->ckProgramFiles->SetEnabled(true);
      F->ckProgramFiles->SetChecked(true);
    });
  }
  std::string Out, Dir;
  static inline int Count = 0;
};

TEST_F(UninstallFiles, TheRemovalProgramStartsFromTempWithTheDirectoryQuoted) {
  // Stands in for the removal program. It is copied to Temp and started there, so that it does not
  // run from the directory it has to remove.
  MakeFakeProgram(Linux(Dir) + "/Delete.EXE");
  EXPECT_TRUE(Run());
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  // One argument with the blanks still in it shows that the quoting worked, and the fake receives
  // the directory as a Linux path.
  EXPECT_EQ(runs[0].Args, std::vector<std::string>{Linux(Dir)});
  EXPECT_TRUE(FileOrFolderExists("C:\\WINDOWS\\TEMP\\Delete.exe"));
  char value[MAX_PATH] = {};
  // An entry NUL=file under [Rename] makes Windows 95 and 98 delete that file at the next start,
  // which clears away the copy left in Temp.
  GetPrivateProfileString("Rename", "NUL", "", value, sizeof value, "C:\\WINDOWS\\WinInit.Ini");
  EXPECT_STREQ(value, "C:\\WINDOWS\\TEMP\\Delete.exe");
  EXPECT_FALSE(Boxed("must be deleted manually"));
  EXPECT_FALSE(Boxed("Failed"));
}

// The directory, however it is written, reaches the removal program as its one argument.
TEST_F(UninstallFiles, TheRemovalProgramGetsTheDirectoryAsOneArgument) {
  MakeFakeProgram(Linux(Dir) + "/Delete.EXE");
  const std::string dir = Dir;
  // A closing backslash in front of a quote would be read as an escaped quote, so the directory
  // has to be tidied before it is quoted. Both spellings must arrive as the plain directory.
  for (const std::string& given : {dir + "\\", dir + "\\.\\"}) {
    SCOPED_TRACE(given);
    // Emptied for each row, so that exactly one run is expected both times.
    fs::remove_all(Out);
    fs::create_directories(Out);
    // The first row leaves this file behind, and the second would then take the path for an
    // existing one.
    DeleteFile("C:\\WINDOWS\\WinInit.Ini");
    EXPECT_TRUE(Begin([&](TFM_Uninstall* F) {
      F->ProgramDirectory = given;
      F->ckUserData->SetChecked(false);
      F->ckProgramFiles->SetEnabled(true);
      F->ckProgramFiles->SetChecked(true);
    }));
    std::vector<FakeRun> runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].Args.size(), 1u);
    EXPECT_EQ(runs[0].Args[0], Linux(Dir));
  }
}

TEST_F(UninstallFiles, AnExistingWinInitIsLeftAndTheUserTold) {
  MakeFakeProgram(Linux(Dir) + "/Delete.EXE");
  // Holds an entry of some other program. It must stay byte for byte, so the copy in Temp cannot
  // be listed for deletion, and the user is told instead.
  WriteFile(Linux("C:\\WINDOWS") + "/WinInit.Ini", "[Rename]\r\nC:\\A.TXT=C:\\B.TXT\r\n");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Boxed("The file C:\\WINDOWS\\TEMP\\Delete.exe must be deleted manually."));
  EXPECT_EQ(ReadFile(Linux("C:\\WINDOWS") + "/WinInit.Ini"), "[Rename]\r\nC:\\A.TXT=C:\\B.TXT\r\n");
  // The removal still starts. Only the later clean-up of the copy is left to the user.
  EXPECT_EQ(FakeRuns(Out).size(), 1u);
}

TEST_F(UninstallFiles, AMissingRemovalProgramGivesTwoErrors) {
  // The directory has no Delete.EXE, so first the copy fails and then the start, each with a box
  // of its own. The form closes all the same.
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Boxed("Failed to copy file : " + Dir + "\\Delete.exe to C:\\WINDOWS\\TEMP\\"));
  EXPECT_TRUE(Boxed("Failed to delete program files."));
  // Nothing reached Temp, so nothing may be listed for deletion.
  EXPECT_FALSE(FileOrFolderExists("C:\\WINDOWS\\WinInit.Ini"));
}

TEST_F(Setup, TheUninstallFormsHelpAndCancel) {
  auto* form = new TFM_Uninstall(Application);
  form->Show();
  SaveShot(form, "uninstall_dialog");
  Click(form->btHelp);
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_KEY);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "TFM_Uninstall");
  // The form was opened with Show and not in a modal loop, so Cancel has to hide it, and the test
  // deletes it afterwards.
  Click(form->btCancel);
  EXPECT_FALSE(form->Visible());
  delete form;
}

}  // namespace
