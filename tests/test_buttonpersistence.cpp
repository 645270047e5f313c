// Launch buttons stored under their window's key and read back: every field of
// every kind of target, paths inside the Windows directory kept relative to it,
// stale keys removed, and the repairs made when a stored button meets this
// machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "RegistryEx.h"
#include "TestSupport.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

const char* const Base = "\\ButtonPersistTest";

struct Stored {
  int Left, Top, Width, Height;
  WORD IconNormalIndex, IconSpecialIndex;
  bool IconUseDefault, IconUseSpecial, OpenWithExplorer, LaunchOnHotKey, Transparent;
  TColor Color;
  BYTE DropFlags;
  WORD WindowSize, HotKey;
  TCaptionPos CaptionPos;
  std::string Command, Directory, IconSpecialFile, Operation, Parameters, Caption, Hint;
  PItemIDList IDList;  // borrowed from the button
  int CSIDL;
};

Stored Take(TLaunchButton* B) {
  return {B->Left(),          B->Top(),          B->Width(),           B->Height(),    B->IconNormalIndex,
          B->IconSpecialIndex, B->IconUseDefault, B->IconUseSpecial,    B->OpenWithExplorer,
          B->LaunchOnHotKey,  B->Transparent(),  B->Color(),           B->DropFlags,   B->WindowSize,
          B->HotKey,          B->CaptionPos(),   B->Command(),         B->Directory,   B->IconSpecialFile,
          B->Operation,       B->Parameters,     B->Caption(),         B->Hint(),      B->IDList,
          B->CSIDL};
}

std::vector<TLaunchButton*> ButtonsOf(TLaunchWindow* W) {
  std::vector<TLaunchButton*> r;
  for (int i = 0; i < W->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i))) r.push_back(b);
  return r;
}

class ButtonPersistence : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_buttonpersistence";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    raw.DeleteKey(Base);
    CreateOptions();
    LaunchButtonInitialization();
    FixedVirtualTargetCount = 0;
    WindowsDir(Win);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    DoneApplication();
    delete ManualFixButtons;
    ManualFixButtons = nullptr;
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
  }
  // A window that keeps its buttons where they are put.
  static TLaunchWindow* Window() {
    TLaunchWindow* w = NewLaunchWindow();
    w->AutoArrange = false;
    w->SetBounds(50, 50, 400, 300);
    return w;
  }
  // Saves, frees the window and opens it again from the registry.
  static TLaunchWindow* Reload(TLaunchWindow* W) {
    std::string name = W->Name();
    SaveWindow(W, true);
    W->Deleting = true;
    delete W;
    return GetLaunchWindow(name);
  }
  // A raw button key below "Launch Buttons" of window Name.
  static void StoreButton(const std::string& Name, const std::string& Key,
                          const std::vector<std::pair<std::string, std::string>>& Values, int Count) {
    TRegistry raw;
    std::string window = std::string(Base) + "\\Windows\\" + Name;
    ASSERT_TRUE(raw.OpenKey(window, true));
    raw.WriteString("AutoArrange", "No");
    ASSERT_TRUE(raw.OpenKey(window + "\\Launch Buttons", true));
    raw.WriteString("Count", std::to_string(Count));
    if (Key.empty()) return;
    ASSERT_TRUE(raw.OpenKey(window + "\\Launch Buttons\\" + Key, true));
    for (const auto& [n, v] : Values) raw.WriteString(n, v);
  }
  std::string Win;
  std::vector<std::string> Boxes;
};

// Two windows with two buttons of every kind of target, every field set, saved,
// freed and loaded again; the export shows how the values are stored.
TEST_F(ButtonPersistence, TwoWindowsOfButtonsComeBackAsSaved) {
  OpenLaunchWindows();
  std::string docs = LinuxToWin(MakeTempDir("docs"));
  std::string folder = LinuxToWin(MakeTempDir("folder"));
  std::string tool = Win + "\\LPTOOL.EXE";
  WriteFile(WinToLinux(tool), "");
  std::string doc = docs + "\\notes.txt";
  WriteFile(WinToLinux(doc), "text");
  std::string lnk = docs + "\\folder.lnk";
  {
    TIShellLink l(lnk);
    ASSERT_EQ(l.ShellLink->SetPath(folder.c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }

  struct Target {
    std::string Command;
    int Kind;  // 0 path, 1 ID list of a folder, 2 ID list of a special folder
  };
  const Target targets[] = {
      {tool, 0},        // a program inside the Windows directory
      {doc, 0},         // a document
      {Win, 0},         // the Windows directory itself
      {folder, 0},      // a folder
      {folder, 1},      // an ID list without a special folder
      {"", 2},          // My Computer
      {lnk, 0},         // a shortcut
      {"C:\\WINDOWSX\\SIB.EXE", 0},  // beside the Windows directory, not below it
      {"\\\\server\\share\\x.exe", 0},
      {docs, 0},
  };
  TLaunchWindow* windows[2] = {Window(), Window()};
  int n = 0;
  for (const Target& t : targets) {
    TLaunchWindow* w = windows[n < 5 ? 0 : 1];
    TLaunchButton* b = NewButton(w);
    b->SetBounds(4 + 48 * (n % 5), 8 + n, 40 + n, 36 + n);
    b->IconNormalIndex = static_cast<WORD>(n);
    b->IconSpecialIndex = static_cast<WORD>(n + 1);
    b->IconUseDefault = n % 2 == 0;
    b->IconUseSpecial = n % 3 == 0;
    b->OpenWithExplorer = n % 4 == 1;
    b->LaunchOnHotKey = n % 2 == 1;
    b->SetTransparent(n % 5 == 2);
    b->SetColor(n % 2 ? clTeal : static_cast<TColor>(0x00123456));
    b->DropFlags = static_cast<BYTE>(dfDropLongNames | (n % 2 ? dfDerefLinks : 0));
    b->WindowSize = static_cast<WORD>(n % 2 ? SW_SHOWMAXIMIZED : SW_SHOWMINNOACTIVE);
    b->HotKey = static_cast<WORD>(0x4000 | ('A' + n));
    b->Directory = n % 2 ? Win : docs;
    b->IconSpecialFile = Win + "\\SYSTEM\\SHELL" + std::to_string(n) + ".DLL";
    b->Operation = n % 2 ? "Edit" : "Open";
    b->Parameters = "-n " + std::to_string(n);
    b->SetCaption("Button " + std::to_string(n) + (n % 3 == 0 ? "|second line" : ""));
    b->SetHint("hint " + std::to_string(n));
    b->SetCaptionPos(static_cast<TCaptionPos>(n % 3));
    if (t.Kind == 1) b->SetIDList(GetIDList(t.Command));
    if (t.Kind == 2) {
      PItemIDList list = nullptr;
      ASSERT_TRUE(GetSpecialFolderIDList(list, CSIDL_DRIVES));
      b->SetIDList(list);
      b->CSIDL = CSIDL_DRIVES;
    } else {
      b->CSIDL = -1;
    }
    b->SetCommand(t.Command);
    ++n;
  }
  std::vector<Stored> before[2];
  std::vector<std::vector<PItemIDList>> lists(2);
  for (int i = 0; i < 2; ++i)
    for (TLaunchButton* b : ButtonsOf(windows[i])) {
      before[i].push_back(Take(b));
      lists[i].push_back(b->IDList ? CopyPIDL(b->IDList) : nullptr);
    }
  ASSERT_EQ(before[0].size(), 5u);
  std::string names[2] = {windows[0]->Name(), windows[1]->Name()};
  for (int i = 0; i < 2; ++i) SaveWindow(windows[i], true);
  for (TLaunchWindow* w : windows) {
    w->Deleting = true;
    delete w;
  }
  delete ManualFixButtons;
  ManualFixButtons = nullptr;
  LaunchButtonInitialization();

  for (int i = 0; i < 2; ++i) {
    TLaunchWindow* w = GetLaunchWindow(names[i]);
    std::vector<TLaunchButton*> back = ButtonsOf(w);
    ASSERT_EQ(back.size(), before[i].size());
    for (size_t k = 0; k < back.size(); ++k) {
      const Stored& e = before[i][k];
      Stored a = Take(back[k]);
      SCOPED_TRACE(names[i] + " button " + std::to_string(k) + " " + e.Command);
      EXPECT_EQ(a.Left, e.Left);
      EXPECT_EQ(a.Top, e.Top);
      EXPECT_EQ(a.Width, e.Width);
      EXPECT_EQ(a.Height, e.Height);
      EXPECT_EQ(a.IconNormalIndex, e.IconNormalIndex);
      EXPECT_EQ(a.IconSpecialIndex, e.IconSpecialIndex);
      EXPECT_EQ(a.IconUseDefault, e.IconUseDefault);
      EXPECT_EQ(a.IconUseSpecial, e.IconUseSpecial);
      EXPECT_EQ(a.OpenWithExplorer, e.OpenWithExplorer);
      EXPECT_EQ(a.LaunchOnHotKey, e.LaunchOnHotKey);
      EXPECT_EQ(a.Transparent, e.Transparent);
      EXPECT_EQ(a.Color, e.Color);
      EXPECT_EQ(a.DropFlags, e.DropFlags);
      EXPECT_EQ(a.WindowSize, e.WindowSize);
      EXPECT_EQ(a.HotKey, e.HotKey);
      EXPECT_EQ(a.CaptionPos, e.CaptionPos);
      EXPECT_EQ(a.Command, e.Command);
      EXPECT_EQ(a.Directory, e.Directory);
      EXPECT_EQ(a.IconSpecialFile, e.IconSpecialFile);
      EXPECT_EQ(a.Operation, e.Operation);
      EXPECT_EQ(a.Parameters, e.Parameters);
      EXPECT_EQ(a.Caption, e.Caption);
      EXPECT_EQ(a.Hint, e.Hint);
      EXPECT_EQ(a.CSIDL, e.CSIDL);
      EXPECT_EQ(a.IDList != nullptr, lists[i][k] != nullptr);
      if (a.IDList && lists[i][k]) {
        EXPECT_TRUE(SamePIDL(a.IDList, lists[i][k]));
      }
      EXPECT_TRUE(back[k]->Visible());
    }
  }
  for (auto& l : lists)
    for (PItemIDList& p : l) FreePIDL(p);
  // The folder's ID list has no special folder: it waits for manual fixing.
  ASSERT_NE(ManualFixButtons, nullptr);
  EXPECT_EQ(ManualFixButtons->Count(), 1);
  EXPECT_EQ(FixedVirtualTargetCount, 0);

  std::string file = SandboxDir() + "/buttons.reg";
  ProcessResult r = RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::string text = ReadFile(file);
  std::string key = "[HKEY_CURRENT_USER" + std::string(Base) + "\\Windows\\";
  for (const std::string& line : {
           key + names[0] + "\\Launch Buttons]\r\n\"Count\"=\"5\"\r\n",
           key + names[0] + "\\Launch Buttons\\00]\r\n\"Top\"=\"8\"\r\n\"Left\"=\"4\"\r\n\"Width\"=\"40\"\r\n"
                            "\"Height\"=\"36\"\r\n",
           std::string("\"Command\"=\"\\\\LPTOOL.EXE\"\r\n"),      // below the Windows directory
           std::string("\"Command\"=\"\\\\\"\r\n"),                // the directory itself
           std::string("\"Command\"=\"C:\\\\WINDOWSX\\\\SIB.EXE\"\r\n"),
           std::string("\"Command\"=\"\\\\\\\\server\\\\share\\\\x.exe\"\r\n"),
           std::string("\"Directory\"=\"\\\\\"\r\n"),
           std::string("\"IconSpecialFile\"=\"\\\\SYSTEM\\\\SHELL0.DLL\"\r\n"),
           std::string("\"Transparent\"=\"Yes\"\r\n"),
           std::string("\"Color\"=\".Teal\"\r\n"),
           std::string("\"Caption\"=\"Button 0|second line\"\r\n"),
           std::string("\"IDList\"=hex:"),
           std::string("\"CSIDL\"=\"17\"\r\n"),
           std::string("\"CSIDL\"=\"-1\"\r\n"),
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Path buttons have no list value at all.
  size_t lists00 = text.find(key + names[0] + "\\Launch Buttons\\00]");
  size_t lists01 = text.find(key + names[0] + "\\Launch Buttons\\01]");
  ASSERT_NE(lists01, std::string::npos);
  EXPECT_EQ(text.substr(lists00, lists01 - lists00).find("IDList"), std::string::npos);
}

TEST_F(ButtonPersistence, WindowsDirectoryRule) {
  TRegistryEx reg;
  ASSERT_TRUE(reg.OpenKey(std::string(Base) + "\\Rule", true));
  std::string lower = AnsiLowerCase(Win);
  struct Row {
    std::string Path, Stored;
  } rows[] = {
      {Win, "\\"},
      {lower, "\\"},
      {Win + "\\NOTEPAD.EXE", "\\NOTEPAD.EXE"},
      {lower + "\\system\\x.dll", "\\system\\x.dll"},
      {Win + "X\\A.EXE", Win + "X\\A.EXE"},  // a sibling whose name extends the directory's
      {Win + "\\\\A.EXE", Win + "\\\\A.EXE"},
      {"\\\\server\\share\\a.exe", "\\\\server\\share\\a.exe"},
      {"D:\\TOOLS\\A.EXE", "D:\\TOOLS\\A.EXE"},
      {"", ""},
  };
  for (const Row& r : rows) {
    WriteWinDirPath(&reg, "P", r.Path);
    EXPECT_EQ(reg.ReadString("P", "?"), r.Stored.empty() ? "?" : r.Stored) << r.Path;
  }
  // Reading: the stored texts name paths in this machine's Windows directory.
  struct ReadRow {
    std::string Stored, Path;
  } reads[] = {
      {"\\", Win},
      {"\\OTHER.EXE", Win + "\\OTHER.EXE"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"E:\\X", "E:\\X"},
  };
  for (const ReadRow& r : reads) {
    reg.WriteString("P", r.Stored);
    std::string p;
    ReadWinDirPath(&reg, "P", "dflt", p);
    EXPECT_EQ(p, r.Path) << r.Stored;
  }
  reg.WriteString("P", "");
  std::string p;
  ReadWinDirPath(&reg, "P", "dflt", p);
  EXPECT_EQ(p, "dflt");
}

TEST_F(ButtonPersistence, DeletedButtonsLeaveNoKeys) {
  OpenLaunchWindows();
  TLaunchWindow* w = Window();
  for (int i = 0; i < 5; ++i) NewButton(w)->SetCommand("C:\\B" + std::to_string(i) + ".EXE");
  SaveWindow(w, true);
  std::vector<TLaunchButton*> b = ButtonsOf(w);
  delete b[0];
  delete b[3];
  w = Reload(w);
  std::vector<TLaunchButton*> back = ButtonsOf(w);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0]->Command(), "C:\\B1.EXE");
  EXPECT_EQ(back[1]->Command(), "C:\\B2.EXE");
  EXPECT_EQ(back[2]->Command(), "C:\\B4.EXE");
  TRegistry raw;
  std::string key = std::string(Base) + "\\Windows\\" + w->Name() + "\\Launch Buttons";
  ASSERT_TRUE(raw.OpenKey(key, false));
  EXPECT_EQ(raw.ReadString("Count"), "3");
  EXPECT_TRUE(raw.KeyExists(key + "\\02"));
  EXPECT_FALSE(raw.KeyExists(key + "\\03"));
  EXPECT_FALSE(raw.KeyExists(key + "\\04"));
}

// Twelve buttons: keys "00".."09" then "10", "11", in control order.
TEST_F(ButtonPersistence, KeysBeyondNineAndBringToFront) {
  OpenLaunchWindows();
  TLaunchWindow* w = Window();
  for (int i = 0; i < 12; ++i) NewButton(w)->SetCommand("C:\\B" + std::to_string(i) + ".EXE");
  ButtonsOf(w)[0]->BringToFront();
  w = Reload(w);
  std::vector<TLaunchButton*> back = ButtonsOf(w);
  ASSERT_EQ(back.size(), 12u);
  EXPECT_EQ(back[0]->Command(), "C:\\B1.EXE");
  EXPECT_EQ(back[11]->Command(), "C:\\B0.EXE");
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Windows\\" + w->Name() + "\\Launch Buttons\\11", false));
  EXPECT_EQ(raw.ReadString("Command"), "C:\\B0.EXE");
}

// What a stored button holds that no longer fits this machine, and values out of range.
TEST_F(ButtonPersistence, LoadRepairs) {
  std::string exe = Application->ExeName();
  std::string saver;
  GetScreenSaverPath(saver);
  std::string realSaver = LinuxToWin(MakeTempDir("savers")) + "\\KEPT.SCR";
  WriteFile(WinToLinux(realSaver), "");
  std::string docs;
  SpecialFolderPath(CSIDL_PERSONAL, docs);
  struct Row {
    std::vector<std::pair<std::string, std::string>> Values;
    std::string Command;
    int Left, Top, Width, Height;
    TCaptionPos Pos;
    std::string Caption;
  } rows[] = {
      // A key without values: the defaults at 0, 0.
      {{}, "", 0, 0, 40, 36, cpHint, ""},
      {{{"Command", "Z:\\ELSEWHERE\\" + ExtractFileName(exe)}, {"Left", "-5"}, {"Width", "2"}, {"Height", "1"}},
       exe, 0, 0, 4, 4, cpHint, ExtractFileName(exe)},
      // Without a current screen saver a gone one stays as it was stored.
      {{{"Command", "C:\\GONE\\SAVER.SCR"}, {"CaptionPos", "7"}, {"Top", "30"}, {"Left", "20"}},
       saver.empty() ? "C:\\GONE\\SAVER.SCR" : saver, 20, 30, 40, 36, cpHint,
       saver.empty() ? "SAVER.SCR" : ExtractFileName(saver)},
      {{{"Command", realSaver}, {"CaptionPos", "2"}, {"Caption", "Mine"}}, realSaver, 0, 0, 40, 36, cpBottom, "Mine"},
      // Written by a server for its own folder: this machine's folder of that kind.
      {{{"Command", "S:\\SERVER\\DOCS"}, {"CSIDL", std::to_string(CSIDL_PERSONAL)}}, docs, 0, 0, 40, 36, cpHint,
       ExtractFileName("S:\\SERVER\\DOCS")},
  };
  int i = 0;
  for (const Row& r : rows) {
    std::string name = "Repair" + std::to_string(i++);
    StoreButton(name, "00", r.Values, 1);
  }
  OpenLaunchWindows();
  i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(i);
    TLaunchWindow* w = GetLaunchWindow("Repair" + std::to_string(i++));
    std::vector<TLaunchButton*> b = ButtonsOf(w);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]->Command(), r.Command);
    EXPECT_EQ(b[0]->Left(), r.Left);
    EXPECT_EQ(b[0]->Top(), r.Top);
    EXPECT_EQ(b[0]->Width(), r.Width);
    EXPECT_EQ(b[0]->Height(), r.Height);
    EXPECT_EQ(b[0]->CaptionPos(), r.Pos);
    EXPECT_EQ(b[0]->Caption(), r.Caption);
    EXPECT_TRUE(b[0]->Visible());
  }
  // A button read from a key that is not there still comes up, with the defaults.
  TLaunchWindow* w = Window();
  TRegistryEx reg;
  ASSERT_TRUE(reg.OpenKey(std::string(Base) + "\\Windows\\Repair0\\Launch Buttons", false));
  TLaunchButton* missing = NewButton(w);
  LoadButton(missing, &reg, "99");
  EXPECT_EQ(missing->Left(), 0);
  EXPECT_EQ(missing->Top(), 0);
  EXPECT_EQ(missing->Width(), 40);
  EXPECT_EQ(missing->Height(), 36);
  EXPECT_TRUE(missing->Visible());
  EXPECT_EQ(reg.CurrentPath(), std::string(Base).substr(1) + "\\Windows\\Repair0\\Launch Buttons");
}

// A screen saver that has gone becomes the current one, and only when there is
// one: none set, or one named but gone itself, keeps the stored command, without
// a box at every start.
TEST_F(ButtonPersistence, GoneScreenSaverAndTheCurrentOne) {
  std::string ini = WinToLinux(Win + "\\System.ini");
  std::string current = Win + "\\SYSTEM\\CURRENT.SCR";
  WriteFile(WinToLinux(current), "");
  struct Row {
    const char* Named;  // ScrnSave.exe in System.ini
    std::string Command;
  } rows[] = {
      {"", "C:\\GONE\\OLD.SCR"},
      {"C:\\NOWHERE\\MISSING.SCR", "C:\\GONE\\OLD.SCR"},
      {current.c_str(), current},
  };
  OpenLaunchWindows();
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Named);
    WriteFile(ini, std::string("[boot]\r\nScrnSave.exe=") + r.Named + "\r\n");
    std::string saver;
    GetScreenSaverPath(saver);
    EXPECT_EQ(saver, r.Command == current ? current : "");
    std::string name = "Saver" + std::to_string(i++);
    StoreButton(name, "00", {{"Command", "C:\\GONE\\OLD.SCR"}}, 1);
    Boxes.clear();
    LaunchWindows->Add(name);
    TLaunchWindow* w = GetLaunchWindow(name);
    std::vector<TLaunchButton*> b = ButtonsOf(w);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]->Command(), r.Command);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    SaveWindow(w, true);
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Windows\\" + name + "\\Launch Buttons\\00", false));
    // Inside the Windows folder a path is stored from it.
    EXPECT_EQ(raw.ReadString("Command"), r.Command == current ? "\\SYSTEM\\CURRENT.SCR" : r.Command);
  }
}

// A stored special-folder list that is not this machine's is replaced and counted;
// a list without a special folder is listed for manual fixing until its button goes.
TEST_F(ButtonPersistence, SpecialFolderListsAndTheManualList) {
  OpenLaunchWindows();
  // The start-up report at the end of OpenLaunchWindows used the list up; the
  // window read below stands for one read at start, before the report.
  LaunchButtonInitialization();
  TLaunchWindow* w = Window();
  PItemIDList drives = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(drives, CSIDL_DRIVES));
  TLaunchButton* stale = NewButton(w);
  stale->SetIDList(GetIDList(LinuxToWin(MakeTempDir("notdrives"))));
  TLaunchButton* manual = NewButton(w);
  manual->SetIDList(GetIDList(LinuxToWin(MakeTempDir("plain"))));
  std::string name = w->Name();
  SaveWindow(w, true);
  {
    // The first button claims to be My Computer.
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Windows\\" + name + "\\Launch Buttons\\00", false));
    raw.WriteString("CSIDL", std::to_string(CSIDL_DRIVES));
  }
  w->Deleting = true;
  delete w;
  w = GetLaunchWindow(name);
  std::vector<TLaunchButton*> b = ButtonsOf(w);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(FixedVirtualTargetCount, 1);
  ASSERT_NE(b[0]->IDList, nullptr);
  EXPECT_TRUE(SamePIDL(b[0]->IDList, drives));
  EXPECT_EQ(b[0]->CSIDL, CSIDL_DRIVES);
  FreePIDL(drives);
  ASSERT_EQ(ManualFixButtons->Count(), 1);
  EXPECT_EQ(ManualFixButtons->Items(0), b[1]);
  delete b[1];
  EXPECT_EQ(ManualFixButtons->Count(), 0);
  // After the report the list is gone and nothing is added.
  delete ManualFixButtons;
  ManualFixButtons = nullptr;
  w = Reload(w);
  EXPECT_EQ(ButtonsOf(w).size(), 1u);
}

// A server stores a special folder's directory with its id; a client reading it
// gets its own folder of that kind.
TEST_F(ButtonPersistence, ServerFoldersTravelAsSpecialFolderIds) {
  OpenLaunchWindows();
  std::string docs;
  SpecialFolderPath(CSIDL_PERSONAL, docs);
  ASSERT_FALSE(docs.empty());
  ASSERT_TRUE(FileOrFolderExists(docs));
  TLaunchWindow* w = Window();
  TLaunchButton* special = NewButton(w);
  special->SetCommand(docs);
  TLaunchButton* plain = NewButton(w);
  plain->SetCommand(LinuxToWin(MakeTempDir("plain")));
  NetworkServerMode = true;
  std::string name = w->Name();
  SaveWindow(w, true);
  EXPECT_EQ(special->CSIDL, CSIDL_PERSONAL);
  EXPECT_EQ(plain->CSIDL, -1);
  NetworkServerMode = false;
  {
    // As the client sees it: the server's own path.
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Windows\\" + name + "\\Launch Buttons\\00", false));
    EXPECT_EQ(raw.ReadString("CSIDL"), std::to_string(CSIDL_PERSONAL));
    raw.WriteString("Command", "S:\\SERVER\\USERS\\DOCS");
  }
  w->Deleting = true;
  delete w;
  w = GetLaunchWindow(name);
  std::vector<TLaunchButton*> b = ButtonsOf(w);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0]->Command(), docs);
  EXPECT_EQ(b[0]->IDList, nullptr);
}

// "Count" is trusted only as far as the numbered keys present go.
TEST_F(ButtonPersistence, StoredCountAndTheKeysPresent) {
  struct Row {
    const char* Count;  // nullptr: no value
    std::vector<std::string> Keys;
    std::vector<std::string> Loaded;  // the keys whose buttons come up, in order
  };
  const std::vector<std::string> five = {"00", "01", "02", "03", "04"};
  const Row rows[] = {
      {"5", five, five},
      {"3", five, {"00", "01", "02"}},
      {"0", five, {}},
      {"-1", five, five},
      {"2147483647", five, five},
      {"abc", five, five},
      {nullptr, five, five},
      // Names that are not the numbers' own spelling are no button keys; a
      // missing number makes no button.
      {"6", {"00", "01", "03", "2", "007", "Extra", "05"}, {"00", "01", "03", "05"}},
      {"2147483647", {"01", "10", "11"}, {"01", "10", "11"}},
  };
  int i = 0;
  for (const Row& r : rows) {
    std::string window = std::string(Base) + "\\Windows\\Count" + std::to_string(i++);
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(window, true));
    raw.WriteString("AutoArrange", "No");
    ASSERT_TRUE(raw.OpenKey(window + "\\Launch Buttons", true));
    if (r.Count) raw.WriteString("Count", r.Count);
    for (const std::string& k : r.Keys) {
      ASSERT_TRUE(raw.OpenKey(window + "\\Launch Buttons\\" + k, true));
      raw.WriteString("Command", "C:\\K" + k + ".EXE");
    }
  }
  OpenLaunchWindows();
  i = 0;
  for (const Row& r : rows) {
    std::string name = "Count" + std::to_string(i++);
    SCOPED_TRACE(name + " Count " + (r.Count ? r.Count : "missing"));
    std::vector<TLaunchButton*> b = ButtonsOf(GetLaunchWindow(name));
    ASSERT_EQ(b.size(), r.Loaded.size());
    for (size_t k = 0; k < b.size(); ++k) EXPECT_EQ(b[k]->Command(), "C:\\K" + r.Loaded[k] + ".EXE");
  }
}

}  // namespace
