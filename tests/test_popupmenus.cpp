// The menus of launch windows, launch buttons and selections of buttons: what
// each shows before it opens and what each item does, chosen through the menu
// as a user would (the click arrives after the menu has closed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Dialogs.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "RegistryEx.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "UniversalDialog.h"
#include "WinBase.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

class PopupMenus : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_popupmenus";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\PopupMenusTest";
    TRegistry raw;
    raw.DeleteKey("\\PopupMenusTest");
    CreateOptions();
    Options->data.WarnBeforeClosing = false;
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return BoxAnswer;
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    W = PrimaryWindow;
    CurrentWindow = W;
    Dir = MakeTempDir("targets");
    WinDir = LinuxToWin(Dir);
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    SetDialogResponderForTest(nullptr);
    testsupport::EndLauncherInProcess();
  }
  static TMenuItem* Item(const std::string& Name) {
    return static_cast<TMenuItem*>(fmPopups->FindComponent(Name));
  }
  // Opens Menu (beside Control, or at the pointer) and chooses Chosen (nil
  // dismisses it); the click is handled afterwards. False when the menu did
  // not open.
  static bool Choose(TPopupMenuEx* Menu, TMenuItem* Chosen, TControl* Control = nullptr) {
    bool shown = false;
    UINT command = Chosen ? Chosen->Command() : 0;
    SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) {
      shown = true;
      return command;
    });
    try {
      fmPopups->PopupMenuAt(Menu, Control, 0, false);
    } catch (EAbort&) {
    }
    Application->ProcessMessages();
    return shown;
  }
  static bool ChooseOnButton(TLaunchButton* B, const std::string& Name) {
    bool shown = false;
    UINT command = Name.empty() ? 0 : Item(Name)->Command();
    SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) {
      shown = true;
      return command;
    });
    try {
      fmPopups->ShowLaunchButtonContextMenu(B);
    } catch (EAbort&) {
    }
    Application->ProcessMessages();
    return shown;
  }
  TLaunchButton* Button(const std::string& Command, int Left = 0, int Top = 0) {
    W->NewButtonPos = Point(Left, Top);
    TLaunchButton* b = NewButton(W);
    b->SetCommand(Command);
    b->Show();
    return b;
  }
  // Runs Open, which opens a modal form, and ends that form with Result once
  // it shows; the form's caption ("" when none opened).
  static std::string WhileModal(const std::function<void()>& Open, int Result = mrCancel) {
    std::string caption;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TForm* form = nullptr;
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->FormState() & fsModal) form = Screen->Forms(i);
      if (!form || !form->Visible()) return;
      timer.stop();
      caption = form->Caption();
      form->SetModalResult(Result);
    });
    timer.start();
    Open();
    timer.stop();
    Application->ProcessMessages();
    return caption;
  }
  // A shortcut file at Path to Target, with a description and an icon.
  static void MakeShortcut(const std::string& Path, const std::string& Target, const std::string& Description,
                           const std::string& Icon = "") {
    TIShellLink l(Path);
    l.ShellLink->SetPath(Target.c_str());
    l.ShellLink->SetDescription(Description.c_str());
    if (!Icon.empty()) l.ShellLink->SetIconLocation(Icon.c_str(), 0);
    ASSERT_TRUE(l.Save());
  }
  std::vector<TLaunchButton*> Buttons() const {
    std::vector<TLaunchButton*> r;
    for (int i = 0; i < W->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i))) r.push_back(b);
    return r;
  }

  TLaunchWindow* W = nullptr;
  std::string Dir, WinDir;
  std::vector<std::string> Boxes;
  int BoxAnswer = IDOK;
};

// What the launch window's menu offers, before it opens.
TEST_F(PopupMenus, WindowMenuPreparation) {
  W->AutoArrange = true;
  W->Justify = false;
  Choose(ppLaunchWindow, nullptr);
  EXPECT_EQ(Item("mnAutoArrange")->Caption(), "Auto Arrange");
  EXPECT_TRUE(Item("mnAutoArrange")->Checked());
  EXPECT_EQ(Item("mnAutoArrange")->Enabled(), W->ControlCount() > 0);
  EXPECT_EQ(Item("mnClose")->Caption(), "Close Lumorra");
  EXPECT_EQ(Item("mnSaveAll")->Caption(), "Save Options && Window Settings");
  EXPECT_EQ(Item("mnSaveAll")->Checked(), Options->data.SaveSettings);
  EXPECT_TRUE(Item("mnSaveAll")->Enabled());
  EXPECT_EQ(Item("mnInstall")->Visible(), ProgramDriveType() != DRIVE_FIXED);
  EXPECT_TRUE(Item("mnOpenDialog")->Default());
  EXPECT_EQ(Item("mnHelp")->ShortCut(), ShortCut(VK_F1, 0));
  EXPECT_EQ(Item("mnReverseZOrder")->ShortCut(), ShortCut('Z', ssAlt));

  W->Justify = true;
  W->AutoArrange = false;
  Button("C:\\");
  Options->data.SaveSettings = false;
  NetworkServerMode = true;
  Choose(ppLaunchWindow, nullptr);
  NetworkServerMode = false;
  EXPECT_EQ(Item("mnAutoArrange")->Caption(), "Auto Arrange and Justify");
  EXPECT_FALSE(Item("mnAutoArrange")->Checked());
  EXPECT_TRUE(Item("mnAutoArrange")->Enabled());
  EXPECT_EQ(Item("mnSaveAll")->Caption(), "Save all settings (except alarms)");
  EXPECT_FALSE(Item("mnSaveAll")->Checked());

  TLaunchWindow* second = NewLaunchWindow();
  CurrentWindow = second;
  Choose(ppLaunchWindow, nullptr);
  EXPECT_EQ(Item("mnClose")->Caption(), "Close Launch Window");

  // Aligned, snapped and shrink-wrapped windows are not offered those again.
  CurrentWindow = W;
  W->AlignToEdge();
  Choose(ppLaunchWindow, nullptr);
  EXPECT_FALSE(Item("mnAlignToEdge")->Enabled());
}

// The "Window" submenu: every window by name, in order, open ones checked.
TEST_F(PopupMenus, WindowSubMenuListsTheWindows) {
  TLaunchWindow* b = NewLaunchWindow();
  b->RenameWindow("Bravo");
  LaunchWindows->Add("Alpha");
  LaunchWindows->Add("C&D");
  Choose(ppLaunchWindow, nullptr);
  TMenuItem* sub = Item("mnWindowSubMenu");
  ASSERT_EQ(sub->Count(), 5);
  EXPECT_EQ(sub->Items(0), Item("mnNewWindow"));
  EXPECT_EQ(sub->Items(1)->Caption(), "Alpha");
  EXPECT_FALSE(sub->Items(1)->Checked());
  EXPECT_EQ(sub->Items(2)->Caption(), "Bravo");
  EXPECT_TRUE(sub->Items(2)->Checked());
  // A name's "&" is shown as it stands.
  EXPECT_EQ(sub->Items(3)->Caption(), "C&&D");
  EXPECT_EQ(sub->Items(4)->Caption(), "Primary");
  EXPECT_TRUE(sub->Items(4)->Checked());
  // Rebuilt at each showing, not added to.
  Choose(ppLaunchWindow, nullptr);
  EXPECT_EQ(sub->Count(), 5);

  // A closed window is opened and shown by its item.
  Choose(ppLaunchWindow, sub->Items(1));
  int i = LaunchWindows->IndexOf("Alpha");
  auto* opened = dynamic_cast<TLaunchWindow*>(LaunchWindows->Objects(i));
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->Visible());
  int before = LaunchWindows->Count();
  // The new window's settings open on its Launch Window page.
  EXPECT_EQ(WhileModal([&] { Choose(ppLaunchWindow, Item("mnNewWindow")); }), "Launch window properties");
  EXPECT_EQ(LaunchWindows->Count(), before + 1);

  // With Delete held the window chosen is deleted instead.
  QObject anyone;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&anyone, &press);
  ASSERT_LT(GetAsyncKeyState(VK_DELETE), 0);
  BoxAnswer = IDYES;
  Choose(ppLaunchWindow, nullptr);
  Choose(ppLaunchWindow, sub->Items(2));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&anyone, &release);
  EXPECT_EQ(GetAsyncKeyState(VK_DELETE), 0);
  EXPECT_EQ(LaunchWindows->IndexOf("Bravo"), -1);
  EXPECT_NE(std::find(Boxes.begin(), Boxes.end(),
                      "Are you sure that you want to delete the window named \"Bravo\" and its registry data?"),
            Boxes.end());
}

// Each command of the launch window's menu, chosen through the menu.
TEST_F(PopupMenus, WindowMenuCommands) {
  std::string trace = MakeTempDir("trace") + "/trace.log";
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  Application->HelpFile = WinDir + "\\Lumorra.HLP";
  TLaunchButton* a = Button("C:\\", 0, 0);
  TLaunchButton* b = Button("C:\\WINDOWS", 200, 0);
  W->SetBounds(100, 100, 600, 200);
  struct Row {
    const char* Item;
    std::function<bool()> Done;
  } rows[] = {
      {"mnReverseZOrder", [&] { return Buttons().front() == b; }},
      {"mnAutoArrange", [&] { return a->Left() < 200 && b->Left() < 200; }},
      {"mnAlignToEdge", [&] { return IsAligned(W); }},
      {"mnShrinkWrap", [&] { return IsShrinkWrapped(W); }},
      {"mnHelp", [&] { return ReadFile(trace).find("Help") != std::string::npos; }},
      {"mnSaveAll",
       [&] { return TRegistryEx().KeyExists(RegistryBaseKey + "\\Windows\\" + W->Name()); }},
      {"mnResetIconCache", [&] { return !SmallIconCache || SmallIconCache->Count() == 0; }},
      {"mnMinimiseWindowsHeap", [] { return true; }},
      {"mnDisplayProperties", [&] { return ReadFile(trace).find("Desk.Cpl") != std::string::npos; }},
  };
  W->AutoArrange = true;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Item);
    ASSERT_NE(Item(r.Item), nullptr);
    Choose(ppLaunchWindow, Item(r.Item));
    EXPECT_TRUE(r.Done());
  }
  unsetenv("LUMORRA_TRACE");
  // Without a current window nothing is done.
  CurrentWindow = nullptr;
  int count = W->ControlCount();
  Choose(ppLaunchWindow, Item("mnReverseZOrder"));
  EXPECT_EQ(W->ControlCount(), count);
}

// What a launch button's menu offers for its target.
TEST_F(PopupMenus, ButtonMenuShowsWhatTheTargetAllows) {
  std::string folder = WinDir + "\\Folder";
  std::filesystem::create_directory(Dir + "/Folder");
  std::string doc = WinDir + "\\Notes.txt";
  WriteFile(Dir + "/Notes.txt", "x");
  std::string pif = WinDir + "\\Old.PIF";
  std::string lnk = WinDir + "\\Gone.LNK";
  struct Row {
    std::string Command;
    bool Explorer, UseDefaultIcon;
    bool Launch, DropDown, ResolveLink, ResolveIcon;
  } rows[] = {
      {folder, false, true, false, true, false, false},
      {folder, true, true, true, true, false, false},
      {doc, false, true, true, false, false, false},
      {pif, false, true, false, false, false, true},
      {pif, false, false, false, false, false, false},
      {lnk, false, true, false, false, true, false},
      {WinDir + "\\missing.exe", false, true, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Command + (r.Explorer ? " explorer" : ""));
    TLaunchButton* b = Button(r.Command);
    b->OpenWithExplorer = r.Explorer;
    b->IconUseDefault = r.UseDefaultIcon;
    ASSERT_TRUE(ChooseOnButton(b, ""));
    EXPECT_EQ(Item("mnLaunch")->Visible(), r.Launch);
    EXPECT_EQ(Item("mnDropDown")->Visible(), r.DropDown);
    EXPECT_EQ(Item("mnResolveLink")->Visible(), r.ResolveLink);
    EXPECT_EQ(Item("mnResolveIcon")->Visible(), r.ResolveIcon);
    EXPECT_FALSE(Item("mnPasteFiles2")->Visible());
    EXPECT_EQ(CurrentButton, b);
    // Marked while its menu is up only.
    EXPECT_FALSE(b->Selected());
    delete b;
  }
  std::string quoted;
  TLaunchButton* b = Button(WinDir + "\\A Folder");
  std::filesystem::create_directory(Dir + "/A Folder");
  ChooseOnButton(b, "");
  QuoteIfSpaced(WinDir + "\\A Folder", quoted);
  EXPECT_EQ(W->Caption(), "POPUP FOR  :  " + quoted);
  for (bool enabled : {true, false}) {
    Options->data.LB_DeleteEnabled = enabled;
    ChooseOnButton(b, "");
    EXPECT_EQ(Item("mnDeleteLaunch")->Enabled(), enabled);
  }
}

TEST_F(PopupMenus, ButtonMenuLaunches) {
  std::string out = MakeTempDir("fake");
  setenv("FAKE_OUT", out.c_str(), 1);
  MakeFakeProgram(Dir + "/tool");
  TLaunchButton* b = Button(WinDir + "\\tool");
  ChooseOnButton(b, "mnLaunch");
  std::vector<FakeRun> runs = FakeRuns(out, 1);
  unsetenv("FAKE_OUT");
  EXPECT_EQ(runs.size(), 1u);
}

// "Delete button" frees the button the menu was opened for; the menu's own
// clean-up runs before, so nothing touches the freed button (the test runs
// under AddressSanitizer too).
TEST_F(PopupMenus, DeleteButtonFromItsMenu) {
  Options->data.LB_DeleteEnabled = true;
  for (bool warn : {false, true}) {
    SCOPED_TRACE(warn);
    Options->data.LB_DeleteWarning = warn;
    Boxes.clear();
    TLaunchButton* b = Button("C:\\");
    BoxAnswer = IDCANCEL;
    ChooseOnButton(b, "mnDeleteLaunch");
    if (warn) {
      ASSERT_EQ(Boxes, std::vector<std::string>{"A deleted Launch Button cannot be restored"});
      ASSERT_EQ(Buttons().size(), 1u);
      EXPECT_FALSE(b->Selected());
      BoxAnswer = IDOK;
      ChooseOnButton(b, "mnDeleteLaunch");
    }
    EXPECT_TRUE(Buttons().empty());
    EXPECT_EQ(CurrentButton, nullptr);
  }
}

// A right click on a button whose menu preparation frees the button opens
// no menu and leaves nothing behind.
TEST_F(PopupMenus, ButtonGoneDuringPreparationOpensNoMenu) {
  TLaunchButton* b = Button("C:\\");
  auto old = ppLaunchButton->OnPopup;
  ppLaunchButton->OnPopup = [&](TObject* Sender) {
    delete b;
    old(Sender);
  };
  EXPECT_FALSE(ChooseOnButton(b, ""));
  ppLaunchButton->OnPopup = old;
  EXPECT_TRUE(Buttons().empty());
}

// The selection's menu: every item on the selected buttons only.
TEST_F(PopupMenus, SelectionMenuCommands) {
  Options->data.LB_DeleteEnabled = true;
  W->AutoArrange = true;
  W->SetBounds(100, 100, 600, 200);
  auto select = [&](std::vector<TLaunchButton*> Which) {
    for (TLaunchButton* b : Buttons()) b->SetSelected(std::find(Which.begin(), Which.end(), b) != Which.end());
  };
  TLaunchButton* a = Button("C:\\", 0, 0);
  TLaunchButton* b = Button("C:\\WINDOWS", 80, 0);
  TLaunchButton* c = Button("C:\\WINDOWS\\SYSTEM", 160, 0);

  select({});
  EXPECT_FALSE(Choose(ppButtons, nullptr));
  select({a, b});
  ASSERT_TRUE(Choose(ppButtons, nullptr));
  EXPECT_TRUE(Item("mnJustifyRow")->Enabled());
  EXPECT_TRUE(Item("mnDragButtons")->Default());
  c->SetTop(100);
  select({a, c});
  Choose(ppButtons, nullptr);
  EXPECT_FALSE(Item("mnJustifyRow")->Enabled());

  struct Row {
    const char* Item;
    std::function<bool(TLaunchButton*)> On;
  } rows[] = {
      {"mnCaptionPosRight", [](TLaunchButton* x) { return x->CaptionPos() == cpRight; }},
      {"mnCaptionPosBottom", [](TLaunchButton* x) { return x->CaptionPos() == cpBottom; }},
      {"mnCaptionPosHint", [](TLaunchButton* x) { return x->CaptionPos() == cpHint; }},
      {"mnTransparent", [](TLaunchButton* x) { return x->Transparent(); }},
      {"mnOpaque", [](TLaunchButton* x) { return !x->Transparent(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Item);
    // b is the one left out: it keeps what it had.
    bool bBefore = r.On(b);
    select({a, c});
    Choose(ppButtons, Item(r.Item));
    EXPECT_TRUE(r.On(a));
    EXPECT_TRUE(r.On(c));
    EXPECT_EQ(r.On(b), bBefore);
    // The selection has ended.
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(W->AutoArrange);
  }

  // Colour: from the first selected button's, to every selected one.
  a->SetColor(clRed);
  TColor offered = clNone;
  SetDialogResponderForTest([&](TDialogQuestion& Q) {
    offered = Q.Color;
    Q.Color = clLime;
    return true;
  });
  select({a, c});
  Choose(ppButtons, Item("mnChangeColour"));
  EXPECT_EQ(offered, clRed);
  EXPECT_EQ(a->Color(), clLime);
  EXPECT_EQ(c->Color(), clLime);
  EXPECT_NE(b->Color(), clLime);
  // Cancelled: nothing changes, the selection still ends.
  SetDialogResponderForTest([](TDialogQuestion&) { return false; });
  select({a});
  Choose(ppButtons, Item("mnChangeColour"));
  EXPECT_EQ(a->Color(), clLime);
  EXPECT_FALSE(a->Selected());

  // "Drag these buttons" keeps the selection.
  select({a});
  Choose(ppButtons, Item("mnDragButtons"));
  EXPECT_TRUE(a->Selected());

  // Deleting asks first; Cancel keeps them.
  Boxes.clear();
  BoxAnswer = IDCANCEL;
  select({a, c});
  Choose(ppButtons, Item("mnDeleteThesebuttons"));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Once deleted, these buttons cannot be restored."});
  EXPECT_EQ(Buttons().size(), 3u);
  BoxAnswer = IDOK;
  select({a, c});
  Choose(ppButtons, Item("mnDeleteThesebuttons"));
  ASSERT_EQ(Buttons(), std::vector<TLaunchButton*>{b});
  // Re-arranged afterwards: the one left moves to the first place.
  EXPECT_EQ(b->Left(), 0);
}

// A routine that fails on one of the buttons gives the window its automatic
// arrangement back and ends the selection.
TEST_F(PopupMenus, FailedResolveKeepsAutoArrange) {
  W->AutoArrange = true;
  TLaunchButton* a = Button(WinDir + "\\missing.PIF");
  a->SetSelected(true);
  Choose(ppButtons, Item("mnTrytoresolve"));
  EXPECT_TRUE(W->AutoArrange);
  EXPECT_FALSE(a->Selected());
  EXPECT_FALSE(Boxes.empty());
}

// The clock's menu opens only for a window's own clock; "Set date or time"
// starts the desktop's date and time settings, and a clock gone before the
// click arrives makes the click do nothing.
TEST_F(PopupMenus, ClockMenu) {
  std::string bin = MakeTempDir("bin");
  std::string out = MakeTempDir("out");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("FAKE_OUT", out.c_str(), 1);
  setenv("PATH", bin.c_str(), 1);
  MakeFakeProgram(bin + "/gnome-control-center");
  EXPECT_EQ(Item("mnClockDialog")->Caption(), "Open dialog");
  EXPECT_TRUE(Item("mnClockDialog")->Default());
  EXPECT_EQ(Item("mnSetDateTime")->Caption(), "Set date or time");

  TLaunchWindow* other = NewLaunchWindow();
  other->SetCreateClock(true);
  ASSERT_NE(W->Clock, nullptr);
  ASSERT_NE(other->Clock, nullptr);
  TLaunchButton* b = Button("C:\\");
  TLaunchWindow* current = nullptr;  // as the menu shows
  auto open = [&](TObject* Sender, const char* Chosen, const std::function<void()>& Meanwhile = nullptr) {
    bool shown = false;
    UINT command = Item(Chosen)->Command();
    SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) {
      shown = true;
      current = CurrentWindow;
      if (Meanwhile) Meanwhile();
      return command;
    });
    fmPopups->ShowClockContextMenu(Sender);
    Application->ProcessMessages();
    return shown;
  };
  struct Row {
    const char* What;
    TObject* Sender;
    bool Shown;
    TLaunchWindow* Current;  // CurrentWindow as the menu shows
    size_t Runs;
  } rows[] = {
      {"the primary window's clock", W->Clock, true, W, 1},
      {"another window's clock", other->Clock, true, other, 2},
      {"a button", b, false, nullptr, 2},
      {"a window", W, false, nullptr, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    current = nullptr;
    EXPECT_EQ(open(r.Sender, "mnSetDateTime"), r.Shown);
    EXPECT_EQ(current, r.Current);
    std::vector<FakeRun> runs = FakeRuns(out, r.Runs, 5000);
    ASSERT_EQ(runs.size(), r.Runs) << (Boxes.empty() ? "" : Boxes.back());
    EXPECT_EQ(runs.back().Program, "gnome-control-center");
    EXPECT_EQ(runs.back().Args, std::vector<std::string>{"datetime"});
  }
  // The clock goes while its menu is open: the click does nothing.
  EXPECT_TRUE(open(other->Clock, "mnSetDateTime", [&] { other->SetCreateClock(false); }));
  EXPECT_EQ(other->Clock, nullptr);
  EXPECT_EQ(FakeRuns(out, 3, 500).size(), 2u);
  EXPECT_TRUE(Boxes.empty());
  setenv("PATH", path.c_str(), 1);
  unsetenv("FAKE_OUT");
}

// The window's own file menu (a double click on the background) has the file
// menus' right-click menu, and a drop into one of its folders offers the
// choice of copy, move or shortcuts, as a button's file menu does.
TEST_F(PopupMenus, TheWindowsOwnFileMenuHasTheFileMenusMenus) {
  std::filesystem::create_directory(Dir + "/folder");
  std::string source = MakeTempDir("source");
  WriteFile(source + "/given.txt", "g");
  ShowLaunchWindow(W);
  W->LaunchWindowDblClick(W);
  TMenuOwner* frame = nullptr;
  for (int i = 0; i < W->ComponentCount() && !frame; ++i) frame = dynamic_cast<TMenuOwner*>(W->Components(i));
  ASSERT_NE(frame, nullptr);
  TFileMenu* m = frame->FileMenu;
  ASSERT_NE(m, nullptr);
  TPIDLHolder list(GetIDList(WinDir));
  m->OpenFolder(list.PIDL, false);

  int shown = 0;
  UINT answer = 0;
  SetPopupMenuResponderForTest([&](HMENU, UINT, const RECT&) {
    ++shown;
    return answer;
  });
  CurrentFileMenu = nullptr;
  m->ShowContextMenu();
  Application->ProcessMessages();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(CurrentFileMenu, m);
  EXPECT_EQ(fmPopups->LastFilePath, WinDir);

  shown = 0;
  answer = fmPopups->mnCopyFiles->Command();
  ASSERT_NE(FileDragDrop, nullptr);
  FileDragDrop->SetSource(LinuxToWin(source + "/given.txt"));
  FileDragDrop->SetTarget(WinDir + "\\folder");
  m->MenuDragDrop(m, nullptr, 4, 4);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(std::filesystem::exists(Dir + "/folder/given.txt"));
  EXPECT_TRUE(std::filesystem::exists(source + "/given.txt"));
  frame->CloseMenu();
  Application->ProcessMessages();
}

// The window menu's commands that open dialogs, change the window or close
// it, chosen through the menu.
TEST_F(PopupMenus, WindowMenuDialogsAndClosing) {
  W->SetBounds(100, 100, 600, 200);
  ShowLaunchWindow(W);
  auto count = [&] { return Buttons().size(); };
  const size_t before = count();
  struct Row {
    const char* Item;
    int Result;                   // how the modal form is ended
    std::string Caption;          // the modal form that opened ("" none, "*" any)
    std::function<bool()> Done;   // afterwards
  } rows[] = {
      {"mnSnapToEdge", mrCancel, "", [&] { return IsSnapped(W); }},
      {"mnCopyProgramFiles", mrCancel, "Copy Program Files", [] { return true; }},
      // Offered only to a copy that does not run from a hard disk.
      {"mnInstall", mrCancel, ProgramDriveType() != DRIVE_FIXED ? "Lumorra Installation" : "", [] { return true; }},
      // A new button whose dialog is cancelled goes again; one whose dialog
      // ends with Done stays.
      {"mnNewLaunchButton", mrCancel, "*", [&] { return count() == before; }},
      {"mnNewLaunchButton", mrOk, "*", [&] { return count() == before + 1; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Item << " " << r.Result);
    std::string caption = WhileModal([&] { Choose(ppLaunchWindow, Item(r.Item)); }, r.Result);
    if (r.Caption == "*") {
      EXPECT_FALSE(caption.empty());
    } else {
      EXPECT_EQ(caption, r.Caption);
    }
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(ActiveUniversalDialog(), nullptr);
  }
  EXPECT_EQ(CurrentButton, nullptr);

  // The menu opened by the window's keys enables "New Launch Button" only
  // for a window that arranges itself.
  for (bool arranges : {false, true}) {
    W->AutoArrange = arranges;
    SetPopupMenuResponderForTest([](HMENU, UINT, const RECT&) { return 0u; });
    ShowLaunchWindowMenu(W, W->AutoArrange);
    Application->ProcessMessages();
    EXPECT_EQ(Item("mnNewLaunchButton")->Enabled(), arranges);
  }

  // "Close Launch Window" closes a secondary window; the primary one stays.
  TLaunchWindow* second = NewLaunchWindow();
  const std::string name = second->Name();
  ShowLaunchWindow(second);
  CurrentWindow = second;
  Choose(ppLaunchWindow, Item("mnClose"));
  EXPECT_TRUE(WaitFor(
      [&] {
        Application->ProcessMessages();
        int i = LaunchWindows->IndexOf(name);
        return i >= 0 && LaunchWindows->Objects(i) == nullptr;
      },
      3000));
  EXPECT_EQ(PrimaryWindow, W);
  EXPECT_EQ(LaunchWindows->Objects(LaunchWindows->IndexOf(W->Name())), W);
}

// A sender that is none of the window menu's items gets a beep, nothing else.
TEST_F(PopupMenus, UnknownSenderBeeps) {
  struct Row {
    const char* What;
    TObject* Sender;
  } rows[] = {{"nothing", nullptr}, {"the window", W}, {"a button's item", Item("mnLaunch")}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    int beeps = MessageBeepCountForTest();
    size_t buttons = Buttons().size();
    fmPopups->ppLaunchWindowClick(r.Sender);
    EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
    EXPECT_EQ(Buttons().size(), buttons);
    EXPECT_TRUE(Boxes.empty());
  }
  // Without a current window not even that.
  CurrentWindow = nullptr;
  int beeps = MessageBeepCountForTest();
  fmPopups->ppLaunchWindowClick(nullptr);
  EXPECT_EQ(MessageBeepCountForTest(), beeps);
}

// The button menu's commands on the button it was opened for.
TEST_F(PopupMenus, ButtonMenuCommands) {
  std::string out = MakeTempDir("fake");
  MakeFakeProgram(Dir + "/tool");
  const std::string tool = WinDir + "\\tool";
  std::filesystem::create_directory(Dir + "/into");
  const std::string into = WinDir + "\\into";
  std::string source = MakeTempDir("source");
  WriteFile(source + "/one.txt", "1");
  const std::string one = LinuxToWin(source + "/one.txt");
  MakeShortcut(Dir + "/Tool.LNK", tool, "The tool");
  MakeShortcut(Dir + "/Old.PIF", tool, "Old tool", tool);
  ShowLaunchWindow(W);
  ASSERT_NE(PasteFiles, nullptr);
  auto lnks = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir + "/into"))
      n += SameText(ExtractFileExt(e.path().string()), ".lnk");
    return n;
  };
  struct Row {
    const char* What;
    std::string Command;
    const char* Item;
    std::function<void(TLaunchButton*)> Before;
    std::function<bool(TLaunchButton*)> Done;
  } rows[] = {
      {"drop-down opens the folder's menu", into, "mnDropDown", nullptr,
       [](TLaunchButton* b) { return b->FileMenuOwner != nullptr; }},
      {"drop-down on an open menu keeps it", into, "mnDropDown",
       [](TLaunchButton* b) { b->ShowFileMenu(false); },
       [&](TLaunchButton* b) { return b->FileMenuOwner != nullptr && W->CountOpenFileMenus() == 1; }},
      {"resolve link", WinDir + "\\Tool.LNK", "mnResolveLink", nullptr,
       [&](TLaunchButton* b) { return b->Command() == tool && b->Caption() == "The tool"; }},
      {"resolve icon", WinDir + "\\Old.PIF", "mnResolveIcon", nullptr,
       [&](TLaunchButton* b) { return b->IconUseSpecial && !b->IconUseDefault && b->IconSpecialFile == tool; }},
      {"paste", into, "mnPasteFiles2", [&](TLaunchButton*) { PasteFiles->SetFiles(one, TPasteMode::pmCopy); },
       [&](TLaunchButton*) {
         return std::filesystem::exists(Dir + "/into/one.txt") && std::filesystem::exists(source + "/one.txt");
       }},
      {"paste shortcuts", into, "mnPasteShortcuts2",
       [&](TLaunchButton*) { PasteFiles->SetFiles(one, TPasteMode::pmCopy); },
       [&](TLaunchButton*) { return lnks() == 1; }},
      {"cancel", tool, "mnCancelLaunchButton", nullptr,
       [&](TLaunchButton* b) { return b->Command() == tool && b->Caption().empty() && FakeRuns(out, 1, 300).empty(); }},
  };
  setenv("FAKE_OUT", out.c_str(), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Boxes.clear();
    TLaunchButton* b = Button(r.Command);
    if (r.Before) r.Before(b);
    int beeps = MessageBeepCountForTest();
    ASSERT_TRUE(ChooseOnButton(b, ""));
    ASSERT_TRUE(Item(r.Item)->Visible()) << r.Item;
    ASSERT_TRUE(ChooseOnButton(b, r.Item));
    EXPECT_TRUE(r.Done(b));
    EXPECT_EQ(MessageBeepCountForTest(), beeps);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    EXPECT_FALSE(b->Selected());
    if (b->FileMenuOwner) b->FileMenuOwner->CloseMenu();
    Application->ProcessMessages();
    delete b;
  }
  unsetenv("FAKE_OUT");
  PasteFiles->SetFiles("", TPasteMode::pmNone);
}

// The paste items show only for a folder button, by path, while the file
// clipboard holds something; "Paste" is captioned after what it holds.
TEST_F(PopupMenus, PasteItemsShowForAFolderAndAFullClipboard) {
  std::filesystem::create_directory(Dir + "/into");
  const std::string into = WinDir + "\\into";
  WriteFile(Dir + "/Notes.txt", "x");
  MakeShortcut(Dir + "/Into.LNK", into, "");
  std::string source = MakeTempDir("source");
  WriteFile(source + "/one.txt", "1");
  ASSERT_NE(PasteFiles, nullptr);
  struct Row {
    const char* What;
    std::string Command;
    bool ByIDList;
    TPasteMode Clipboard;
    bool Shown;
  } rows[] = {
      {"folder, empty clipboard", into, false, TPasteMode::pmNone, false},
      {"folder, files copied", into, false, TPasteMode::pmCopy, true},
      {"folder, files cut", into, false, TPasteMode::pmMove, true},
      {"shortcut to a folder", WinDir + "\\Into.LNK", false, TPasteMode::pmCopy, true},
      {"drive", "C:\\", false, TPasteMode::pmCopy, true},
      {"document", WinDir + "\\Notes.txt", false, TPasteMode::pmCopy, false},
      {"missing folder", WinDir + "\\gone", false, TPasteMode::pmCopy, false},
      {"folder by ID list", into, true, TPasteMode::pmCopy, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    PasteFiles->SetFiles(r.Clipboard == TPasteMode::pmNone ? "" : LinuxToWin(source + "/one.txt"), r.Clipboard);
    TLaunchButton* b = Button(r.Command);
    if (r.ByIDList) b->SetIDList(GetIDList(r.Command));
    ASSERT_TRUE(ChooseOnButton(b, ""));
    EXPECT_EQ(Item("mnPasteFiles2")->Visible(), r.Shown);
    EXPECT_EQ(Item("mnPasteShortcuts2")->Visible(), r.Shown);
    if (r.Shown) {
      std::string caption;
      PasteFiles->PasteCaption(caption);
      EXPECT_EQ(Item("mnPasteFiles2")->Caption(), caption);
    }
    delete b;
  }
  PasteFiles->SetFiles("", TPasteMode::pmNone);
}

// The selection's "Try to resolve" resolves its shortcuts and leaves the
// rest; "Cancel" only ends the selection.
TEST_F(PopupMenus, SelectionResolveAndCancel) {
  MakeFakeProgram(Dir + "/tool");
  const std::string tool = WinDir + "\\tool";
  MakeShortcut(Dir + "/Tool.LNK", tool, "The tool");
  MakeShortcut(Dir + "/Old.PIF", tool, "Old tool", tool);
  W->AutoArrange = true;
  TLaunchButton* link = Button(WinDir + "\\Tool.LNK", 0, 0);
  TLaunchButton* pif = Button(WinDir + "\\Old.PIF", 80, 0);
  TLaunchButton* plain = Button(tool, 160, 0);
  TLaunchButton* left = Button(WinDir + "\\Tool.LNK", 240, 0);
  for (TLaunchButton* b : {link, pif, plain}) b->SetSelected(true);
  Choose(ppButtons, Item("mnTrytoresolve"));
  EXPECT_EQ(link->Command(), tool);
  EXPECT_EQ(link->Caption(), "The tool");
  EXPECT_TRUE(pif->IconUseSpecial);
  EXPECT_EQ(pif->IconSpecialFile, tool);
  EXPECT_EQ(pif->Command(), WinDir + "\\Old.PIF");
  EXPECT_EQ(plain->Command(), tool);
  EXPECT_EQ(left->Command(), WinDir + "\\Tool.LNK");
  for (TLaunchButton* b : Buttons()) EXPECT_FALSE(b->Selected());
  EXPECT_TRUE(W->AutoArrange);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  using Places = std::vector<std::pair<int, int>>;
  Places where;
  for (TLaunchButton* b : Buttons()) where.emplace_back(b->Left(), b->Top());
  for (TLaunchButton* b : {link, pif}) b->SetSelected(true);
  Choose(ppButtons, Item("mnCancelDrag"));
  Places now;
  for (TLaunchButton* b : Buttons()) now.emplace_back(b->Left(), b->Top());
  EXPECT_EQ(now, where);
  EXPECT_EQ(Buttons().size(), 4u);
  for (TLaunchButton* b : Buttons()) EXPECT_FALSE(b->Selected());
  EXPECT_TRUE(Boxes.empty());
}

// The menus as the user sees them: each one shown and grabbed (the pictures go
// to $LUMORRA_SHOT_DIR when it is set), with the items the preparation left.
TEST_F(PopupMenus, MenusAsShown) {
  const char* shots = std::getenv("LUMORRA_SHOT_DIR");
  std::string dir = shots ? shots : MakeTempDir("shots");
  TLaunchButton* b = Button("C:\\", 0, 0);
  b->SetCaption("Drive C");
  auto shoot = [&](const char* Name, const std::function<void()>& Open) {
    int actions = 0;
    // Polled, not timed once: on a loaded machine the menu may open later
    // than any fixed delay, and a menu left open never returns.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      poll.stop();
      for (QAction* a : menu->actions()) actions += a->isVisible() && !a->isSeparator();
      menu->grab().save(QString::fromStdString(dir + "/" + Name + ".png"), "PNG");
      menu->close();
    });
    poll.start();
    Open();
    poll.stop();
    Application->ProcessMessages();
    return actions;
  };
  EXPECT_EQ(shoot("ppLaunchWindow", [&] { fmPopups->PopupMenuAt(ppLaunchWindow, nullptr, 0, false); }),
            ProgramDriveType() == DRIVE_FIXED ? 19 : 20);
  EXPECT_GE(shoot("ppLaunchButton", [&] { fmPopups->ShowLaunchButtonContextMenu(b); }), 4);
  b->SetSelected(true);
  EXPECT_EQ(shoot("ppButtons", [&] { fmPopups->PopupMenuAt(ppButtons, nullptr, 0, false); }), 8);
  EXPECT_EQ(shoot("ppShutDown", [&] { fmPopups->PopupMenuAt(ppShutDown, nullptr, 0, true); }), 7);
}

}  // namespace
