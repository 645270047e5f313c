// Launch buttons: creation and bounds, the natural size, the launch of
// programs, documents, folders and ID lists, names dropped on a button, the
// icons, and the contents of shortcuts. Applications are fakes that write down
// how they were started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QImage>

#include "../platform/vcl/private/WidgetHost.h"
#include "Classes.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "WinIcons.h"
#include "WinReg.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::string gBin;

// The sandbox's applications, made before GIO first looks.
class ButtonEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string sb = SandboxDir();
    gBin = sb + "/bin";
    for (const char* f : {"fakeed", "fakefm", "fakeapp"}) MakeFakeProgram(gBin + "/" + f);
    setenv("PATH", gBin.c_str(), 1);
    fs::create_directories(sb + "/share");
    fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakeed.desktop",
              "[Desktop Entry]\nType=Application\nName=E\nExec=fakeed %f\nMimeType=text/plain;\n");
    WriteFile(apps + "/fakefm.desktop",
              "[Desktop Entry]\nType=Application\nName=F\nExec=fakefm %U\nMimeType=inode/directory;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\ninode/directory=fakefm.desktop\n");
    // A file type with two verbs, so that the verb used can be seen.
    std::string app = LinuxToWin(gBin + "/fakeapp");
    SetClassesValue(".lbt", "lbtfile");
    SetClassesValue("lbtfile\\shell\\open\\command", "\"" + app + "\" open \"%1\"");
    SetClassesValue("lbtfile\\shell\\other\\command", "\"" + app + "\" other \"%1\"");
  }
};
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new ButtonEnvironment);

class LaunchButtons : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_launchbutton";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    Options = new TOptions();
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    Trace = Out + ".trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);
    Docs = MakeTempDir("docs");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    Form = new TFormEx(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 200, 100);
    Form->GranularityRef = &Grid;
    Icons = IconLiveCountForTest();
    Allocated = ShellAllocLiveCount();
  }
  void TearDown() override {
    DoneApplication();
    EXPECT_EQ(IconLiveCountForTest(), Icons);
    EXPECT_EQ(ShellAllocLiveCount(), Allocated);
    EXPECT_EQ(ShellLinkLiveCount(), 0);
    SetMessageBoxResponderForTest(nullptr);
    unsetenv("LUMORRA_TRACE");
    delete Options;
    Options = nullptr;
    SubstituteFontForTest("MS Sans Serif", "");
  }

  std::vector<FakeRun> Runs(size_t Count = 1, int TimeoutMs = 5000) {
    return FakeRuns(Out, Count, TimeoutMs);
  }
  FakeRun OneRun() {
    std::vector<FakeRun> runs = Runs(1);
    EXPECT_EQ(runs.size(), 1u);
    ClearRuns();
    return runs.empty() ? FakeRun{} : runs.front();
  }
  void ClearRuns() {
    fs::remove_all(Out);
    fs::create_directories(Out);
    fs::remove(Trace);
  }
  void ExpectNothingStarted() {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(Runs(0, 0).empty());
    EXPECT_EQ(ReadFile(Trace).find("Process:"), std::string::npos) << ReadFile(Trace);
  }
  TLaunchButton* ProgramButton() {
    auto* b = new TLaunchButton(Form);
    b->SetCommand(LinuxToWin(gBin + "/fakeapp"));
    b->OnLaunchedApp = [this](TObject*) { ++Launches; };
    return b;
  }
  std::string Doc(const std::string& Name) {
    WriteFile(Docs + "/" + Name, "text\n");
    return Docs + "/" + Name;
  }

  TFormEx* Form = nullptr;
  int Grid = 1;
  std::string Out, Trace, Docs;
  std::vector<std::string> Boxes;
  int Launches = 0;
  long Icons = 0;
  long Allocated = 0;
};

}  // namespace

TEST_F(LaunchButtons, NewButtonDefaults) {
  auto* b = new TLaunchButton(Form);
  EXPECT_EQ(b->Parent(), Form);
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(b->Cursor(), 1);
  EXPECT_TRUE(b->ShowHint());
  EXPECT_EQ(b->CaptionPos(), cpHint);
  EXPECT_TRUE(b->AutoDown);
  EXPECT_EQ(b->BoundsRect().right, 36);
  EXPECT_EQ(b->BoundsRect().bottom, 36);
  EXPECT_EQ(b->Color(), clBtnFace);
  EXPECT_FALSE(b->ParentColor());
  EXPECT_EQ(b->Operation, "Open");
  EXPECT_EQ(b->WindowSize, 1);
  EXPECT_EQ(b->DropFlags, dfDerefLinks);
  EXPECT_TRUE(b->IconUseDefault);
  EXPECT_TRUE(b->LaunchOnHotKey);
  EXPECT_TRUE(b->LaunchOnClick);
  EXPECT_FALSE(b->OpenWithExplorer);
  EXPECT_EQ(b->CSIDL, 0);
  // Without a windowed owner there is no parent.
  auto* loose = new TLaunchButton(Application);
  EXPECT_EQ(loose->Parent(), nullptr);
  delete loose;
  // The button that the menus act on is forgotten with it.
  CurrentButton = b;
  delete b;
  EXPECT_EQ(CurrentButton, nullptr);
}

TEST_F(LaunchButtons, CreateBoundsKeepsTheButtonInsideAForm) {
  struct Row {
    int L, T, W, H;
    TRect Expected;
    TCaptionPos Pos;
  } rows[] = {
      {10, 10, 50, 30, Rect(10, 10, 60, 40), cpRight},
      {-5, -8, 40, 40, Rect(0, 0, 40, 40), cpHint},
      {190, 90, 30, 50, Rect(170, 50, 200, 100), cpBottom},
      {20, 20, 300, 150, Rect(0, 0, 200, 100), cpRight},
  };
  for (const Row& r : rows) {
    auto* b = new TLaunchButton(Form, r.L, r.T, r.W, r.H);
    TRect got = b->BoundsRect();
    EXPECT_EQ(got.left, r.Expected.left) << r.L;
    EXPECT_EQ(got.top, r.Expected.top) << r.L;
    EXPECT_EQ(got.right, r.Expected.right) << r.L;
    EXPECT_EQ(got.bottom, r.Expected.bottom) << r.L;
    EXPECT_EQ(b->CaptionPos(), r.Pos) << r.L;
    delete b;
  }
  // Another owner takes the bounds as they are.
  auto* b = new TLaunchButton(Application, -5, -5, 300, 20);
  EXPECT_EQ(b->Left(), -5);
  EXPECT_EQ(b->Width(), 300);
  delete b;
}

TEST_F(LaunchButtons, AutoSizeTable) {
  std::string folder = LinuxToWin(MakeTempDir("folder"));
  std::string program = LinuxToWin(gBin + "/fakeapp");
  struct Row {
    const char* Caption;
    TCaptionPos Pos;
    bool Folder;
    int StartHeight;
    int Grid;
  } rows[] = {
      {"", cpRight, false, 36, 8},  {"Go", cpHint, false, 36, 8},  {"Go", cpRight, false, 36, 1},
      {"Go", cpRight, true, 36, 1}, {"Go", cpRight, false, 36, 8}, {"Go|there", cpRight, false, 36, 1},
      {"Go", cpBottom, false, 36, 1}, {"Go|there", cpBottom, true, 36, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Caption) + " pos " + std::to_string(r.Pos) + " grid " + std::to_string(r.Grid));
    Grid = r.Grid;
    auto* b = new TLaunchButton(Form);
    b->SetBounds(5, 6, 36, r.StartHeight);
    b->SetCommand(r.Folder ? folder : program);
    b->SetCaptionPos(r.Pos);
    b->SetCaption(r.Caption);
    int ch = b->GetCaptionHeight(), cw = b->GetCaptionWidth();
    int w = 36, h = 36;
    if (*r.Caption && r.Pos == cpRight) {
      h = RoundUpTo(Max(r.Folder ? 20 : 36, ch + 4), r.Grid);
      w = RoundUpTo(cw + h + 6, r.Grid);
    } else if (*r.Caption && r.Pos == cpBottom) {
      h = RoundUpTo(ch + 32 + 4, r.Grid);
      w = RoundUpTo(Max(cw + 8, 36), r.Grid);
    }
    b->AutoSizeButton();
    EXPECT_EQ(b->Left(), 5);
    EXPECT_EQ(b->Top(), 6);
    EXPECT_EQ(b->Width(), w);
    EXPECT_EQ(b->Height(), h);
    delete b;
  }
}

TEST_F(LaunchButtons, WhatCountsAsAFolder) {
  std::string folder = LinuxToWin(MakeTempDir("folder"));
  std::string lnk = LinuxToWin(Docs) + "\\folder.lnk";
  {
    TIShellLink l(lnk);
    ASSERT_EQ(l.ShellLink->SetPath(folder.c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }
  auto* b = new TLaunchButton(Form);
  struct Row {
    std::string Command;
    TCaptionPos Pos;
    int Height;
    bool Explorer;
    bool Expected;
  } rows[] = {
      {folder, cpHint, 36, false, true},
      {folder, cpHint, 36, true, false},
      {"C:\\", cpHint, 36, false, true},
      {"C:", cpHint, 36, false, true},
      {lnk, cpHint, 36, false, true},
      {LinuxToWin(gBin + "/fakeapp"), cpRight, 20, false, false},
      // What cannot be looked at: a folder on a short button beside its caption.
      {"C:\\NOWHERE\\GONE", cpRight, 20, false, true},
      {"C:\\NOWHERE\\GONE", cpRight, 36, false, false},
      {"\\\\server\\share\\dir", cpRight, 20, false, true},
      {"\\\\server\\share\\dir", cpHint, 20, false, false},
  };
  for (const Row& r : rows) {
    b->SetCommand(r.Command);
    b->SetCaptionPos(r.Pos);
    b->SetHeight(r.Height);
    b->OpenWithExplorer = r.Explorer;
    EXPECT_EQ(b->IsFolderTarget(), r.Expected) << r.Command << " " << r.Pos << " " << r.Height;
  }
  // A list is a folder by the shell's word.
  b->SetCommand("");
  b->SetIDList(GetIDList(folder));
  EXPECT_TRUE(b->IsFolderTarget());
}

TEST_F(LaunchButtons, AClickStartsTheProgram) {
  TLaunchButton* b = ProgramButton();
  b->Parameters = "one \"two three\"";
  b->Directory = LinuxToWin(Docs);
  b->ButtonClick(b);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakeapp");
  EXPECT_EQ(r.Args, (std::vector<std::string>{"one", "two three"}));
  EXPECT_EQ(r.Cwd, Docs);
  EXPECT_EQ(Launches, 1);
  EXPECT_FALSE(b->Down());
  // A selected button, or one whose click moves it instead, starts nothing.
  b->SetSelected(true);
  b->ButtonClick(b);
  b->SetSelected(false);
  b->LaunchOnClick = false;
  b->ButtonClick(b);
  ExpectNothingStarted();
  EXPECT_EQ(Launches, 1);
}

TEST_F(LaunchButtons, AFailedStartIsNoLaunch) {
  auto* b = new TLaunchButton(Form);
  b->OnLaunchedApp = [this](TObject*) { ++Launches; };
  b->SetCommand("C:\\NOWHERE\\GONE.EXE");
  b->LaunchTarget(false);
  EXPECT_EQ(Launches, 0);
  EXPECT_FALSE(b->Down());
  ExpectNothingStarted();
  // The shell said why.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Cannot find the file", 0), 0u) << Boxes[0];
  Boxes.clear();
  // An empty command does nothing at all.
  b->SetCommand("");
  b->LaunchTarget(false);
  EXPECT_TRUE(Boxes.empty());
  ExpectNothingStarted();
}

TEST_F(LaunchButtons, SpecialOperationClicksOpen) {
  std::string doc = Doc("file.lbt");
  auto* b = new TLaunchButton(Form);
  b->SetCommand(LinuxToWin(doc));
  b->Operation = "other";
  b->ButtonClick(b);
  EXPECT_EQ(OneRun().Args, (std::vector<std::string>{"other", doc}));
  b->DropFlags |= dfSpecialOperation;
  b->ButtonClick(b);
  EXPECT_EQ(OneRun().Args, (std::vector<std::string>{"open", doc}));
  // A drop on it uses its verb, for each file on its own.
  std::string a = Doc("a.lbt"), c = Doc("c d.lbt");
  EXPECT_TRUE(b->CanDropOnButton({LinuxToWin(a), LinuxToWin(c)}));
  b->DropOnButton({LinuxToWin(a), LinuxToWin(c)});
  std::vector<FakeRun> runs = Runs(2);
  ASSERT_EQ(runs.size(), 2u);
  std::vector<std::vector<std::string>> args = {runs[0].Args, runs[1].Args};
  std::sort(args.begin(), args.end());
  EXPECT_EQ(args, (std::vector<std::vector<std::string>>{{"other", a}, {"other", c}}));
  EXPECT_EQ(b->Command(), LinuxToWin(doc));
}

TEST_F(LaunchButtons, FoldersOpenTheShellsWindowOnlyWhenAsked) {
  std::string folder = MakeTempDir("a folder");
  auto* b = new TLaunchButton(Form);
  b->OnLaunchedApp = [this](TObject*) { ++Launches; };
  b->SetCommand(LinuxToWin(folder));
  // Without the shell's window a folder opens its file menu.
  b->LaunchTarget(false);
  ExpectNothingStarted();
  EXPECT_EQ(Launches, 0);
  b->OpenWithExplorer = true;
  b->Directory = "*.TXT";  // a folder's filter, never a working directory
  b->LaunchTarget(false);
  Runs(1);
  EXPECT_NE(ReadFile(Trace).find("EXPLORER.EXE\" \"" + folder + "\""), std::string::npos) << ReadFile(Trace);
  FakeRun r = OneRun();
  EXPECT_EQ(r.Program, "fakefm");
  EXPECT_EQ(Launches, 1);
  // By ID list the same.
  b->SetCommand("");
  b->SetIDList(GetIDList(LinuxToWin(folder)));
  b->OpenWithExplorer = false;
  b->LaunchTarget(false);
  ExpectNothingStarted();
  b->OpenWithExplorer = true;
  b->LaunchTarget(false);
  EXPECT_EQ(OneRun().Program, "fakefm");
  EXPECT_EQ(Launches, 2);
}

TEST_F(LaunchButtons, DroppedNamesAreHandedToTheProgram) {
  std::string a = Doc("a.txt"), bc = Doc("b c.txt"), d = Doc("d.txt");
  std::vector<std::string> names;
  for (const std::string& n : {a, bc, d}) names.push_back(LinuxToWin(n));
  struct Row {
    const char* Params;
    BYTE Flags;
    std::vector<std::string> Args;
  } rows[] = {
      {"-x", dfDerefLinks, {a, bc, d, "-x"}},
      {"-x", dfDerefLinks | dfPlaceDropFilesLast, {"-x", a, bc, d}},
      {"", dfDerefLinks, {a, bc, d}},
  };
  TLaunchButton* b = ProgramButton();
  std::string command = b->Command();
  for (const Row& r : rows) {
    b->Parameters = r.Params;
    b->DropFlags = r.Flags;
    b->DropOnButton(names);
    EXPECT_EQ(OneRun().Args, r.Args) << r.Params << " " << int(r.Flags);
    // The button's own target and icon again.
    EXPECT_EQ(b->Command(), command);
    EXPECT_EQ(b->Parameters, r.Params);
    EXPECT_EQ(b->IDList, nullptr);
    EXPECT_NE(b->LargeIcon(), 0u);
  }
  EXPECT_EQ(Launches, 3);
}

// Whether a button takes dropped files: a program does, a document only when
// it is gone and its type has a program, a folder unless the files are its own,
// nothing takes itself; the special operation takes anything.
TEST_F(LaunchButtons, WhatADropIsTakenBy) {
  std::string doc = Doc("doc.txt"), other = Doc("other.txt");
  std::string folder = MakeTempDir("into");
  WriteFile(folder + "/inside.txt", "x");
  std::string app = LinuxToWin(gBin + "/fakeapp");
  std::string exe = Doc("TOOL.EXE");
  auto W = [](const std::string& P) { return LinuxToWin(P); };
  struct Row {
    std::string Command;
    BYTE Flags;
    std::vector<std::string> Files;
    bool Taken;
  } rows[] = {
      {app, dfDerefLinks, {W(doc)}, true},
      {W(exe), dfDerefLinks, {W(doc)}, true},
      {W(doc), dfDerefLinks, {W(other)}, false},
      {W(Docs + "/gone.nothing"), dfDerefLinks, {W(other)}, false},
      {W(folder), dfDerefLinks, {W(doc)}, true},
      {W(folder), dfDerefLinks, {W(folder + "/inside.txt")}, false},
      {W(doc), dfDerefLinks, {W(doc)}, false},
      {app, dfDerefLinks, {}, false},
      {W(doc), dfSpecialOperation, {W(other)}, true},
  };
  auto* b = new TLaunchButton(Form);
  for (const Row& r : rows) {
    b->SetCommand(r.Command);
    b->DropFlags = r.Flags;
    EXPECT_EQ(b->CanDropOnButton(r.Files), r.Taken) << r.Command << " " << int(r.Flags);
  }
  // The Recycle Bin takes files but not a drive; the Printers folder one file.
  PItemIDList bin = nullptr, printers = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  ASSERT_TRUE(GetSpecialFolderIDList(printers, CSIDL_PRINTERS));
  b->SetCommand("");
  b->DropFlags = dfDerefLinks;
  b->SetIDList(bin);
  EXPECT_TRUE(b->CanDropOnButton({W(doc), W(other)}));
  EXPECT_FALSE(b->CanDropOnButton({"C:\\"}));
  b->SetIDList(printers);
  EXPECT_TRUE(b->CanDropOnButton({W(doc)}));
  EXPECT_FALSE(b->CanDropOnButton({W(doc), W(other)}));
  EXPECT_FALSE(b->CanDropOnButton({W(folder)}));
  b->SetIDList(nullptr);
  EXPECT_TRUE(Boxes.empty());
}

// Files dropped on the Recycle Bin are deleted; the button keeps its target.
TEST_F(LaunchButtons, ARecycleBinButtonDeletesTheDroppedFiles) {
  std::string a = Doc("a.txt"), c = Doc("c d.txt");
  PItemIDList bin = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  auto* b = new TLaunchButton(Form);
  b->SetIDList(bin);
  SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
    Boxes.push_back(Text);
    return IDYES;
  });
  b->DropOnButton({LinuxToWin(a), LinuxToWin(c)});
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(c));
  EXPECT_EQ(b->IDList, bin);
  ExpectNothingStarted();
}

TEST_F(LaunchButtons, ALaunchThatRaisesStillRestoresTheButton) {
  TLaunchButton* b = ProgramButton();
  b->Parameters = "-x";
  PItemIDList list = GetIDList(LinuxToWin(Docs));
  b->IDList = list;  // as a button whose target has no path keeps it
  b->OnLaunchedApp = [](TObject*) { throw EAbort(""); };
  TStringList names;
  names.Add(LinuxToWin(Doc("a.txt")));
  EXPECT_THROW(b->LaunchDroppedNames(&names, true), EAbort);
  Runs(1);
  EXPECT_EQ(b->Command(), LinuxToWin(gBin + "/fakeapp"));
  EXPECT_EQ(b->Parameters, "-x");
  EXPECT_EQ(b->IDList, list);
  EXPECT_FALSE(b->Down());
  b->IDList = nullptr;
  b->SetIDList(nullptr);
  FreePIDL(list);
  EXPECT_THROW(b->LaunchDroppedNames(&names, false), EAbort);
  EXPECT_EQ(b->Parameters, "-x");
}

TEST_F(LaunchButtons, IconsByChoice) {
  TLaunchButton* b = ProgramButton();
  EXPECT_NE(b->LargeIcon(), 0u);
  EXPECT_NE(b->SmallIcon(), 0u);
  long withIcons = IconLiveCountForTest();
  // Refreshing replaces the icons; none are left behind.
  EXPECT_TRUE(b->RefreshIcon());
  EXPECT_EQ(IconLiveCountForTest(), withIcons);
  // A chosen file's icon: no small one.
  b->IconUseDefault = false;
  b->IconUseSpecial = true;
  b->IconSpecialFile = LinuxToWin(Doc("icon.txt"));
  EXPECT_TRUE(b->RefreshIcon());
  EXPECT_EQ(b->SmallIcon(), 0u);
  // Nothing to take an icon from.
  b->IconUseDefault = true;
  b->SetCommand("C:\\NOWHERE\\GONE.EXE");
  EXPECT_FALSE(b->RefreshIcon());
  EXPECT_EQ(b->LargeIcon(), 0u);
  // An ID list's icons.
  b->SetIDList(GetIDList(LinuxToWin(Docs)));
  EXPECT_NE(b->LargeIcon(), 0u);
  EXPECT_NE(b->SmallIcon(), 0u);
  delete b;
}

TEST_F(LaunchButtons, ResolveLinkTakesTheShortcutsContents) {
  std::string program = LinuxToWin(gBin + "/fakeapp");
  std::string lnk = LinuxToWin(Docs) + "\\App.lnk";
  {
    TIShellLink l(lnk);
    l.ShellLink->SetPath(program.c_str());
    l.ShellLink->SetArguments("-a");
    l.ShellLink->SetWorkingDirectory(LinuxToWin(Docs).c_str());
    l.ShellLink->SetDescription("My App");
    l.ShellLink->SetShowCmd(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(l.Save());
  }
  auto* b = new TLaunchButton(Form);
  b->SetCommand(lnk);
  b->ResolveLink(true);
  EXPECT_EQ(b->Command(), program);
  EXPECT_EQ(b->Parameters, "-a");
  EXPECT_EQ(b->Directory, LinuxToWin(Docs));
  EXPECT_EQ(b->Caption(), "My App");
  EXPECT_EQ(b->WindowSize, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(b->IconUseDefault);
  EXPECT_FALSE(b->IconUseSpecial);
  EXPECT_TRUE(Boxes.empty());
  // Only shortcuts are read.
  b->ResolveLink(true);
  EXPECT_EQ(b->Command(), program);
  // A shortcut that cannot be read.
  std::string gone = LinuxToWin(Docs) + "\\Gone.lnk";
  b->SetCommand(gone);
  b->ResolveLink(false);
  EXPECT_EQ(b->Command(), gone);
  EXPECT_EQ(Boxes, std::vector<std::string>{"File does not exist : " + gone});
  b->ResolveLink(true);
  EXPECT_EQ(Boxes.back(), "Failed to resolve link.");
}

TEST_F(LaunchButtons, ResolveIconTakesTheShortcutsIcon) {
  std::string lnk = LinuxToWin(Docs) + "\\Iconic.lnk";
  std::string iconFile = LinuxToWin(gBin + "/fakeed");
  {
    TIShellLink l(lnk);
    l.ShellLink->SetPath(LinuxToWin(gBin + "/fakeapp").c_str());
    l.ShellLink->SetIconLocation(iconFile.c_str(), 0);
    ASSERT_TRUE(l.Save());
  }
  auto* b = new TLaunchButton(Form);
  b->SetCommand(lnk);
  b->ResolveIcon();
  EXPECT_EQ(b->IconSpecialFile, iconFile);
  EXPECT_EQ(b->IconSpecialIndex, 0);
  EXPECT_FALSE(b->IconUseDefault);
  EXPECT_TRUE(b->IconUseSpecial);
  // A file that is no shortcut changes nothing.
  b->IconSpecialFile.clear();
  b->SetCommand(LinuxToWin(gBin + "/fakeapp"));
  b->ResolveIcon();
  EXPECT_TRUE(b->IconSpecialFile.empty());
  // Neither a file nor a document of a shortcut program: the box and the silent abort.
  b->SetCommand("C:\\NOWHERE\\GONE.TXT");
  EXPECT_THROW(b->ResolveIcon(), EAbort);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back(), "TLaunchButton.ResolveIcon has failed.");
  EXPECT_TRUE(b->IconSpecialFile.empty());
}

TEST_F(LaunchButtons, TheFileMenusEnd) {
  auto* b = new TLaunchButton(Form);
  int ended = 0;
  b->OnFileMenuDestroyed = [&](TObject* Sender) {
    EXPECT_EQ(Sender, b);
    ++ended;
  };
  b->FileMenuOwner = reinterpret_cast<TMenuOwner*>(b);  // stands for an open menu's frame
  EXPECT_TRUE(b->IsSelected());
  b->MenuClosed(nullptr);
  EXPECT_EQ(b->FileMenuOwner, nullptr);
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(ended, 1);
}

// A launch window with a button in each caption position, a transparent, a
// selected and a hot one: build/screenshots/launchbuttons.png.
TEST_F(LaunchButtons, ScreenshotOfALaunchWindow) {
  ResetRegistryLocationForTest();
  RegistryBaseKey = "\\LaunchButtonTest";
  OpenLaunchWindows();
  ASSERT_NE(PrimaryWindow, nullptr);
  TLaunchWindow* w = PrimaryWindow;
  w->SetBounds(0, 0, 640, w->Height() + 24);
  w->SetColor(0x705030);
  std::string folder = MakeTempDir("Projects");
  struct Spec {
    std::string Command;
    const char* Caption;
    TCaptionPos Pos;
  } specs[] = {
      {"Z:\\usr\\bin\\xterm", "Terminal", cpHint},
      {"Z:\\usr\\bin\\xterm", "Terminal", cpRight},
      {LinuxToWin(Doc("notes.txt")), "Read|Notes", cpRight},
      {LinuxToWin(folder), "Projects", cpBottom},
      {LinuxToWin(gBin + "/fakeapp"), "Clear", cpRight},
      {LinuxToWin(Doc("plan.txt")), "Chosen", cpRight},
      {LinuxToWin(folder), "Hot|button", cpRight},
  };
  std::vector<TLaunchButton*> buttons;
  int x = 4;
  for (const Spec& s : specs) {
    auto* b = new TLaunchButton(w, x, 4, 36, 36);
    b->SetCommand(s.Command);
    b->SetCaptionPos(s.Pos);
    b->SetCaption(s.Caption);
    b->AutoSizeButton();
    b->SetColor(clBtnFace);
    b->Show();
    x += b->Width() + 6;
    buttons.push_back(b);
  }
  buttons[4]->SetTransparent(true);
  buttons[4]->Font()->SetColor(clWhite);
  buttons[5]->SetSelected(true);
  buttons[6]->SetColor(0x80C0FF);
  // The pointer away from the window, and the moves of earlier pointer
  // changes taken: a move over the window's caption takes the hot look.
  SetCursorPos(2000, 2000);
  QApplication::processEvents();
  buttons[6]->SetHot(true);
  w->Show();
  QApplication::processEvents();
  std::string dir = testsupport::BuildDir() + "/screenshots";
  fs::create_directories(dir);
  QImage shot = w->Widget()->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(dir + "/launchbuttons.png")));
  // The hot button looks pressed: dark top-left corner.
  TPoint o = w->ClientOffset();
  QColor corner(shot.pixel(o.x + buttons[6]->Left(), o.y + buttons[6]->Top()));
  TColor dark = DarkenColour(0x80C0FF);
  EXPECT_EQ(corner.red(), dark & 0xFF);
  EXPECT_EQ(corner.blue(), (dark >> 16) & 0xFF);
  EXPECT_EQ(HotButton, buttons[6]);
  buttons[6]->SetHot(false);
  delete LaunchWindows;
  LaunchWindows = nullptr;
  ResetRegistryLocationForTest();
}
