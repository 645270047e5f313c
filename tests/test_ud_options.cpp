// The Options page: what its controls do to the options at once, the number and
// command fields, the shortcuts it makes and deletes, and what Done, Cancel and
// Restore Page leave behind (in the options and in the registry).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <climits>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "UD_Options.h"
#include "WinBase.h"
#include "WinGdi.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

// The tests work a TUD_Options page over the global Options object and compare three things: the
// controls, the values in Options->data and the text of the exported registry key. The fixture
// supplies fresh options on an emptied key, and Open builds and loads a page as a new dialog
// would. Edits go through SetChecked or through Type, which imitates leaving a field, and the
// visit ends with DownLoadData, false for Done and true for Cancel. Done does not write the
// registry by itself, so tests that export the key call Options->Save(true) first.
const char* const Base = "\\UDOptionsTest";

class OptionsPage : public ::testing::Test {
protected:
  // As the options are created from the registry location set here, the key is switched and
  // emptied before CreateOptions.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_ud_options";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    raw.DeleteKey(Base);
    CreateOptions();
    // Answer is read when a box comes up, not when the responder is set, so a test can change its
    // reply halfway through.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return Answer;
    });
    // The shortcuts are files, so emptying the registry key does not remove them. Left over from
    // an earlier test, they would make the page start with its boxes ticked.
    for (int f : {CSIDL_STARTUP, CSIDL_STARTMENU}) {
      std::string p;
      AutoLinkPath(f, p);
      // The result is ignored because the file is usually not there; an empty path means there is
      // nothing to delete.
      if (!p.empty()) DeleteFile(p.c_str());
    }
  }
  void TearDown() override {
    delete Page;
    Page = nullptr;
    DoneApplication();
    delete Options;
    Options = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    // Undoes the colour depth that EnablingRules sets, so that the next test does not start with
    // it.
    SetScreenBitsPerPixelForTest(0);
    ResetRegistryLocationForTest();
  }
  // The page as the settings dialog makes it on the first visit.
  TUD_Options* Open() {
    // Replacing the page without Done or Cancel leaves the options and shortcuts as they are, and
    // the new page takes that state as its starting point.
    delete Page;
    Page = new TUD_Options(nullptr, Options);
    Page->UpLoadData(false);
    return Page;
  }
  // Setting the text alone does not take a value over: the page reads and corrects it in OnExit,
  // which is called here in place of a real change of focus.
  static void Type(TEdit* Edit, const std::string& Text) {
    Edit->SetText(Text);
    if (Edit->OnExit) Edit->OnExit(Edit);
  }
  // The settings' key as REGEDIT.EXE exports it.
  static std::string Export() {
    // The file goes into a temporary folder made for this call, and the text shows what was last
    // saved, not what Options holds at the moment.
    std::string file = MakeTempDir("export") + "/options.reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base + "\\Options"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }
  static std::string AutoLink(int Folder) {
    std::string p;
    AutoLinkPath(Folder, p);
    return p;
  }
  // Asks only for attributes, so a folder at that path counts as existing too. An empty path
  // counts as missing.
  static bool Exists(const std::string& Path) {
    return !Path.empty() && GetFileAttributes(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  TUD_Options* Page = nullptr;
  std::vector<std::string> Boxes;
  // The button the message box responder presses; OK unless a test sets something else.
  int Answer = IDOK;
};

TEST_F(OptionsPage, LoadsTheControlsFromTheOptions) {
  // Set before Open, because the page reads the options only when it is loaded or restored.
  Options->data.LW_Granularity = 6;
  Options->data.LB_DefaultWidth = 48;
  Options->data.LW_WindowMoves = 9;
  Options->data.RegEdit = "MyRegEdit.exe";
  Options->data.LB_DeleteEnabled = false;
  Options->data.MB_Silent = true;
  Open();
  EXPECT_EQ(Page->Caption(), "Options");
  EXPECT_EQ(Page->ClientWidth(), 500);
  EXPECT_EQ(Page->ClientHeight(), 250);
  EXPECT_EQ(Page->edGranularity->Text(), "6");
  EXPECT_EQ(Page->edWidth->Text(), "48");
  EXPECT_EQ(Page->edWindowMoves->Text(), "9");
  // The arrows keep a position of their own next to the text, so both have to show 9, or the next
  // press would start from the wrong number.
  EXPECT_EQ(Page->udWindowMoves->Position(), 9);
  EXPECT_EQ(Page->edRegEditCommand->Text(), "MyRegEdit.exe");
  EXPECT_FALSE(Page->ckAllowDelete->Checked());
  EXPECT_TRUE(Page->ckMB_Silent->Checked());
  EXPECT_TRUE(Page->ckSaveSettings->Checked());
  // This box reflects whether the startup shortcut exists, and SetUp has deleted it.
  EXPECT_FALSE(Page->ckAutoOpen->Checked());
  // Loading ran no handler: nothing changed.
  EXPECT_FALSE(Options->data.LB_DeleteEnabled);
}

TEST_F(OptionsPage, NumberFieldsKeepTheirRanges) {
  Open();
  struct Row {
    // A pointer to member names the field without needing a page, so the table can say which
    // control each row is for.
    TEdit* TUD_Options::*Field;
    std::string Typed;
    std::string Shown;
  };
  // Granularity drops the sign and is held between 4 and 36: 40 gives 36, -8 gives 8, 2 gives 4.
  // Sizes drop the sign and round up to a multiple of the granularity, here 4: 41 gives 44, 40
  // stays, 21 gives 24. Text that is no number brings back the old value. So does -2147483648,
  // which has no positive counterpart in an int, and 2147483647 stays because rounding it up would
  // overflow.
  const Row rows[] = {
      {&TUD_Options::edGranularity, "40", "36"},
      {&TUD_Options::edGranularity, "-8", "8"},
      {&TUD_Options::edGranularity, "2", "4"},
      {&TUD_Options::edGranularity, "abc", "4"},
      {&TUD_Options::edGranularity, "-2147483648", "4"},
      {&TUD_Options::edWidth, "41", "44"},
      {&TUD_Options::edWidth, "40", "40"},
      {&TUD_Options::edWidth, "0", "0"},
      {&TUD_Options::edWidth, "-41", "44"},
      {&TUD_Options::edHeight, "-2147483648", "36"},
      {&TUD_Options::edHeight, "2147483647", "2147483647"},
      {&TUD_Options::edFolderHeight, "21", "24"},
      {&TUD_Options::edFolderHeight, "x1", "20"},
  };
  for (const Row& r : rows) {
    // Reset for each row, since a granularity left by an earlier row would change the rounding. 36
    // and 20 are also the old values that the rejected height entries have to bring back.
    Options->data.LW_Granularity = 4;
    Options->data.LB_DefaultHeight = 36;
    Options->data.LB_FolderHeight = 20;
    Page->edGranularity->SetText("4");
    TEdit* e = Page->*r.Field;
    Type(e, r.Typed);
    EXPECT_EQ(e->Text(), r.Shown) << r.Typed;
    const TOptionsData& o = Options->data;
    // Picks the option that belongs to the field, so that the stored number is compared with the
    // text shown and the two cannot drift apart.
    int stored = e == Page->edGranularity ? o.LW_Granularity
                 : e == Page->edWidth     ? o.LB_DefaultWidth
                 : e == Page->edHeight    ? o.LB_DefaultHeight
                                          : o.LB_FolderHeight;
    EXPECT_EQ(IntToStr(stored), r.Shown) << r.Typed;
    // Catches a negative number getting through, as happens when the sign of the smallest int is
    // dropped carelessly.
    EXPECT_GE(stored, 0) << r.Typed;
  }
}

TEST_F(OptionsPage, EnablingRules) {
  // Do changes something on the open page and Expect judges it right afterwards, partly by the
  // controls and partly by the options.
  struct Row {
    const char* What;
    std::function<void(TUD_Options*)> Do;
    std::function<bool(TUD_Options*)> Expect;
  };
  const Row rows[] = {
      {"Allow delete off disables the warning", [](TUD_Options* p) { p->ckAllowDelete->SetChecked(false); },
       [](TUD_Options* p) { return !p->ckDeleteWarning->Enabled() && !Options->data.LB_DeleteEnabled; }},
      {"Allow delete on enables it", [](TUD_Options* p) { p->ckAllowDelete->SetChecked(true); },
       [](TUD_Options* p) { return p->ckDeleteWarning->Enabled(); }},
      {"Resolve all disables Resolve folders", [](TUD_Options* p) { p->ckResolveAll->SetChecked(true); },
       [](TUD_Options* p) { return !p->ckResolveFolders->Enabled(); }},
      {"Resolve all off enables it", [](TUD_Options* p) { p->ckResolveAll->SetChecked(false); },
       [](TUD_Options* p) { return p->ckResolveFolders->Enabled() && !Options->data.LB_ResolveAllLinks; }},
      {"Special off disables Always on top and the rest",
       [](TUD_Options* p) { p->ckMB_Special->SetChecked(false); },
       [](TUD_Options* p) {
         return !p->ckMB_AlwaysOnTop->Enabled() && !p->ckMB_Silent->Enabled() && !p->ckMB_Animate->Enabled();
       }},
      {"below 15 bits per pixel the message boxes are plain",
       [](TUD_Options* p) {
         // Ticked again after the previous row, so that the colour depth is the only reason left
         // for the boxes to be greyed.
         p->ckMB_Special->SetChecked(true);
         // The page is not told about a new depth, so the rules are applied again by hand.
         SetScreenBitsPerPixelForTest(8);
         p->UpdateOptionEnablings();
       },
       [](TUD_Options* p) {
         return !p->ckMB_Special->Enabled() && !p->ckMB_AlwaysOnTop->Enabled() && !p->ckMB_Silent->Enabled() &&
                !p->ckMB_Animate->Enabled();
       }},
      {"at 16 bits they are not",
       [](TUD_Options* p) {
         // Relies on the special box still being ticked from the row before; otherwise the animate
         // box would stay greyed at any depth.
         SetScreenBitsPerPixelForTest(16);
         p->UpdateOptionEnablings();
       },
       [](TUD_Options* p) { return p->ckMB_Special->Enabled() && p->ckMB_Animate->Enabled(); }},
      {"settings from a server hive cannot be saved",
       [](TUD_Options* p) {
         RegistryRoot = HKEY_LOCAL_MACHINE;
         p->UpdateOptionEnablings();
       },
       [](TUD_Options* p) {
         // The result is kept in a variable so that the root can be put back whatever it is.
         // Returning straight away would leave the following rows working on the machine's hive.
         bool r = !p->ckSaveSettings->Enabled() && !p->btSaveOptions->Enabled() && !p->btSaveSettings->Enabled();
         RegistryRoot = HKEY_CURRENT_USER;
         return r;
       }},
      {"no task menu: small windows are not moved", [](TUD_Options* p) { p->UpdateOptionEnablings(); },
       [](TUD_Options* p) { return !p->ckMoveSmallWindows->Enabled(); }},
  };
  Open();
  // One page serves all the rows, in order, and each starts from what the previous one left.
  // Moving or inserting a row can change what the later ones see.
  for (const Row& r : rows) {
    r.Do(Page);
    EXPECT_TRUE(r.Expect(Page)) << r.What;
  }
}

TEST_F(OptionsPage, UpDownWrapsAndSetsTheWindowMoves) {
  Open();
  // The range is 1 to 32 and closes into a ring: one step on from 32 gives 1, and one step back
  // from there gives 32 again.
  Page->udWindowMoves->SetPosition(32);
  Page->udWindowMoves->Press(btNext);
  EXPECT_EQ(Options->data.LW_WindowMoves, 1);
  EXPECT_EQ(Page->edWindowMoves->Text(), "1");
  Page->udWindowMoves->Press(btPrev);
  EXPECT_EQ(Options->data.LW_WindowMoves, 32);
}

TEST_F(OptionsPage, AutoOpenMakesTheShortcutAndCancelDeletesIt) {
  std::string startup = AutoLink(CSIDL_STARTUP), menu = AutoLink(CSIDL_STARTMENU);
  // Without a path there is nothing to create or look for, so the test stops here.
  ASSERT_FALSE(startup.empty());
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(ExtractFileName(startup), "Dravelin Lumorra.LNK");
  Open();
  Page->ckAutoOpen->SetChecked(true);
  ASSERT_TRUE(Exists(startup)) << (Boxes.empty() ? "" : Boxes.back());
  {
    // Read back from the file, because its mere existence does not show that it starts this
    // program. The block ends the link object's life before the file is deleted further down.
    TIShellLink link(startup);
    ASSERT_TRUE(link.LoadReadOnly());
    std::string params, target;
    link.GetTarget(params, target);
    EXPECT_TRUE(SameText(target, Application->ExeName())) << target;
  }
  Page->ckAddToStartMenu->SetChecked(true);
  EXPECT_TRUE(Exists(menu));
  // Unticking deletes it at once.
  Page->ckAddToStartMenu->SetChecked(false);
  EXPECT_FALSE(Exists(menu));
  // Ticked once more so that Cancel finds both shortcuts made during this visit and has to remove
  // both.
  Page->ckAddToStartMenu->SetChecked(true);
  Page->DownLoadData(true);
  EXPECT_FALSE(Exists(startup));
  EXPECT_FALSE(Exists(menu));
  EXPECT_FALSE(Page->ckAutoOpen->Checked());

  // A shortcut that was there before the dialog is made again by Cancel.
  Open();
  // Makes the shortcut and then drops the page without Done or Cancel, so the file stays and the
  // next page finds it as one that was there before.
  Page->ckAutoOpen->SetChecked(true);
  Open();
  // Remembered on loading; it decides whether Cancel deletes the shortcut or makes it again.
  EXPECT_TRUE(Page->HadStartupShortcut);
  Page->ckAutoOpen->SetChecked(false);
  EXPECT_FALSE(Exists(startup));
  Page->DownLoadData(true);
  EXPECT_TRUE(Exists(startup));
}

TEST_F(OptionsPage, AFailedShortcutLeavesTheBoxUnticked) {
  std::string startup = AutoLink(CSIDL_STARTUP);
  ASSERT_FALSE(startup.empty());
  // A folder in the shortcut's place: no file can be made there.
  CreateDirectory(startup.c_str(), nullptr);
  Open();
  Page->ckAutoOpen->SetChecked(true);
  // The box shows whether the shortcut exists, not what was asked for, so a failure takes the tick
  // back.
  EXPECT_FALSE(Page->ckAutoOpen->Checked());
  // Removed here because the DeleteFile in SetUp cannot delete a folder, and it would block the
  // shortcut in later tests.
  RemoveDirectory(startup.c_str());
}

TEST_F(OptionsPage, ExecutableFields) {
  Open();
  // Cancel in the box refuses the unknown program: the field and the option both return to
  // RegEdit.exe. With OK, as further down, the name is kept although no such file is found.
  Answer = IDCANCEL;
  Type(Page->edRegEditCommand, "NoSuchEditor.exe");
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.back(), "NoSuchEditor.exe : Executable not found");
  EXPECT_EQ(Page->edRegEditCommand->Text(), "RegEdit.exe");
  EXPECT_EQ(Options->data.RegEdit, "RegEdit.exe");
  Answer = IDOK;
  Type(Page->edSysEditCommand, "NoSuchEditor.exe");
  EXPECT_EQ(Options->data.SysEdit, "NoSuchEditor.exe");
  // A program that exists is taken without a question.
  Boxes.clear();
  // The running test program is a file that certainly exists.
  Type(Page->edRegEditCommand, Application->ExeName());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(Options->data.RegEdit, Application->ExeName());
}

TEST_F(OptionsPage, ButtonsTakeOverTheFieldBeingEdited) {
  Open();
  Page->edGranularity->SetFocus();
  // A click made from code moves no focus, so the field's exit handler does not run. The button
  // has to take over the field named by ActiveEdit before it saves, or 12 would be lost.
  Page->ActiveEdit = Page->edGranularity;
  Page->edGranularity->SetText("12");
  Page->btSaveOptions->Click();
  EXPECT_EQ(Options->data.LW_Granularity, 12);
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Options", false));
  EXPECT_EQ(raw.ReadString("LW_Granularity"), "12");
}

TEST_F(OptionsPage, LoadDefaultsThenCancel) {
  // The custom colours are not among the settings that the defaults replace, so this value has to
  // survive the click. The other two are set away from their defaults to make the change visible.
  Options->data.CustomColors = "123456";
  Options->data.LB_DefaultWidth = 64;
  Options->data.MB_Special = false;
  Open();
  Page->btLoadDefaults->Click();
  EXPECT_EQ(Options->data.LB_DefaultWidth, OptionsResetDefaults.LB_DefaultWidth);
  EXPECT_EQ(Page->edWidth->Text(), IntToStr(OptionsResetDefaults.LB_DefaultWidth));
  EXPECT_TRUE(Page->ckMB_Special->Checked());
  EXPECT_EQ(Options->data.CustomColors, "123456");
  // Goes back to the values found on loading, 64 and off, and not to the defaults that were in
  // force in between.
  Page->DownLoadData(true);
  EXPECT_EQ(Options->data.LB_DefaultWidth, 64);
  EXPECT_FALSE(Options->data.MB_Special);
}

// The taskbar's window, to see what it is sent.
class Shell_TrayWnd : public TForm {
public:
  // The class name matters: the taskbar's window class on Windows is Shell_TrayWnd, and the VCL
  // names a form's window class after its C++ class, which is how FindTaskbar comes to find this
  // form.
  explicit Shell_TrayWnd(TComponent* AOwner) : TForm(AOwner) {}
  // Notes the hot key message and passes every message on, so that the form goes on working as a
  // normal window.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_SETHOTKEY) Keys.push_back(static_cast<WORD>(Message.WParam));
    TForm::Dispatch(Message);
  }
  std::vector<WORD> Keys;
};

TEST_F(OptionsPage, TheTaskbarHotKeyIsSentOnlyWhenItWasOrIsSet) {
  auto* bar = new Shell_TrayWnd(Application);
  bar->SetBounds(0, 0, 50, 20);
  bar->Show();
  // If another window were found, the empty list below would prove nothing, so the test stops
  // here.
  ASSERT_EQ(FindTaskbar(), bar->Handle());
  Open();
  // No key before and none now: Done must leave the taskbar alone.
  Page->DownLoadData(false);
  EXPECT_TRUE(bar->Keys.empty());
  Page->hkTaskbar->SetHotKey(scCtrl | scAlt | 'T');
  Page->DownLoadData(false);
  ASSERT_EQ(bar->Keys.size(), 1u);
  EXPECT_EQ(Options->data.TaskbarHotKey, scCtrl | scAlt | 'T');
  // A key that was set and is cleared is sent as 0.
  Open();
  // Taken on loading, it is what tells a key that has been cleared from one that was never set;
  // both have 0 in the field.
  EXPECT_TRUE(Page->HadTaskbarHotKey);
  Page->hkTaskbar->SetHotKey(0);
  Page->DownLoadData(false);
  ASSERT_EQ(bar->Keys.size(), 2u);
  EXPECT_EQ(bar->Keys.back(), 0);
  // Deleted so that later tests do not find it as the taskbar.
  delete bar;
}

// Done and Cancel as the registry keeps them once the options are written.
TEST_F(OptionsPage, DoneKeepsAndCancelPutsBack) {
  // Writes the defaults once; both Cancel and Restore Page have to lead back to exactly this text.
  Options->Save(true);
  std::string before = Export();
  ASSERT_NE(before.find("\"LB_DeleteEnabled\"=\"Yes\""), std::string::npos) << before;

  struct Edit {
    const char* Name;
    std::function<void(TUD_Options*)> Do;
    const char* Exported;
  };
  // The order counts: the width is rounded with the granularity set one row earlier, so 50 becomes
  // 60, the next multiple of 12. With the starting value of 4 it would become 52.
  const Edit edits[] = {
      {"Allow delete", [](TUD_Options* p) { p->ckAllowDelete->SetChecked(false); }, "\"LB_DeleteEnabled\"=\"No\""},
      {"Granularity", [](TUD_Options* p) { Type(p->edGranularity, "12"); }, "\"LW_Granularity\"=\"12\""},
      {"Width", [](TUD_Options* p) { Type(p->edWidth, "50"); }, "\"LB_DefaultWidth\"=\"60\""},
      {"Hints", [](TUD_Options* p) { p->ckEnableHints->SetChecked(false); }, "\"EnableHints\"=\"No\""},
      {"Warn", [](TUD_Options* p) { p->ckWarnBeforeClose->SetChecked(false); }, "\"WarnBeforeClosing\"=\"No\""},
      {"Silent", [](TUD_Options* p) { p->ckMB_Silent->SetChecked(true); }, "\"MB_Silent\"=\"Yes\""},
  };
  Open();
  for (const Edit& e : edits) e.Do(Page);
  // Hints are switched off in the application as soon as the box is unticked, before Done.
  EXPECT_FALSE(Application->ShowHint());
  Page->DownLoadData(false);
  Options->Save(true);
  std::string done = Export();
  for (const Edit& e : edits) EXPECT_NE(done.find(e.Exported), std::string::npos) << e.Name << "\n" << done;

  // A new dialog: the same edits, then Cancel.
  Options->data = TOptionsData();
  // Replacing the data does not reach the application, where the first round left hints off, so
  // they are switched on through the setter.
  Options->SetEnableHints(true);
  // Brings the registry back to the starting text, so that the second round is compared under the
  // same conditions as the first.
  Options->Save(true);
  Open();
  for (const Edit& e : edits) e.Do(Page);
  Page->DownLoadData(true);
  // Cancel has to undo the effect on the application as well as the stored option.
  EXPECT_TRUE(Application->ShowHint());
  Options->Save(true);
  EXPECT_EQ(Export(), before);

  // Restore Page puts the same back and shows it.
  Open();
  for (const Edit& e : edits) e.Do(Page);
  // Ends no visit: the options go back and the same page shows them again, so the controls are
  // checked before the registry.
  Page->UpLoadData(true);
  EXPECT_TRUE(Page->ckAllowDelete->Checked());
  EXPECT_EQ(Page->edGranularity->Text(), "4");
  Options->Save(true);
  EXPECT_EQ(Export(), before);
}

TEST_F(OptionsPage, Screenshot) {
  Open();
  // The border is removed so that the client size set next is the size of the whole picture.
  Page->SetBorderStyle(bsNone);
  Page->SetClientWidth(500);
  Page->SetClientHeight(250);
  Page->Show();
  Application->ProcessMessages();
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  QImage img = Page->Widget()->grab().toImage();
  EXPECT_EQ(img.width(), 500);
  EXPECT_EQ(img.height(), 250);
  img.save(QString::fromStdString(BuildDir() + "/screenshots/ud_options.png"));
}

}  // namespace
