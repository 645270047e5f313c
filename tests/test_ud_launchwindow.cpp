// The Launch Window page: its edits act on the live window, Done takes over the
// hot key and the remnant hint, Cancel and Restore Page write back what the page
// found; the enabling rules and the remnant arrows.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TaskMainMenu.h"
#include "TestSupport.h"
#include "UD_LaunchWindow.h"
#include "UniversalDialog.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

// The tests put a TUD_LaunchWindow page over a live TLaunchWindow, work its controls as a user
// would, and look at the window, the page and in places the registry. The fixture starts the
// application on a registry key of its own, and Open replaces the page and fills it with
// UpLoadData(false). A visit then ends with DownLoadData, where false is Done and true is Cancel,
// while UpLoadData(true) is Restore Page. Responders answer message boxes and common dialogs, so a
// test can choose the answer and read afterwards what was asked.
const char* const Base = "\\UDLaunchWindowTest";

class LaunchWindowPage : public ::testing::Test {
protected:
  // The base key is switched to the test's own and emptied before CreateOptions and
  // OpenLaunchWindows run, so that windows saved by an earlier test cannot turn up in this one.
  void SetUp() override {
    // Static, because a Qt application object needs argc and argv to stay valid for its whole
    // life, which is longer than this call.
    static int argc = 1;
    static char name[] = "test_ud_launchwindow";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    raw.DeleteKey(Base);
    CreateOptions();
    // Records the text and answers OK. The lambda holds this, so TearDown has to take it out
    // before the fixture goes away.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    OpenLaunchWindows();
  }
  // The page goes first because it works on a window that belongs to the lists freed further down.
  // The globals are set to null after deletion so that no stale pointer reaches the next SetUp.
  void TearDown() override {
    delete Page;
    Page = nullptr;
    SetDialogResponderForTest(nullptr);
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
  }
  // Deletes the previous page, so a pointer kept from an earlier Open is dead afterwards. The
  // window itself is untouched, and whatever a test sets on it before this call is what the page
  // loads and what Cancel goes back to.
  TUD_LaunchWindow* Open(TLaunchWindow* W) {
    delete Page;
    Page = new TUD_LaunchWindow(nullptr, W);
    Page->UpLoadData(false);
    return Page;
  }
  // Returns the window's key as text. For a window named Games that is
  // HKEY_CURRENT_USER\UDLaunchWindowTest\Windows\Games. It shows what was last written, so
  // SaveWindow has to run first if the window has changed.
  static std::string Export(const std::string& Name) {
    std::string file = MakeTempDir("export") + "/window.reg";
    ProcessResult r =
        RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base + "\\Windows\\" + Name});
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string cannot do.
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }
  // Owned by the fixture and replaced by each Open. Pages made inside another dialog are kept in
  // local variables instead, because that dialog owns them.
  TUD_LaunchWindow* Page = nullptr;
  // The texts of the message boxes in the order they came up; an empty list means that nothing was
  // asked.
  std::vector<std::string> Boxes;
};

TEST_F(LaunchWindowPage, LoadsTheWindow) {
  TLaunchWindow* w = NewLaunchWindow();
  w->BaseCaption = "Tools";
  w->HideOnLaunch = true;
  // The modifier and the key share one value, and the page's hot key field has to return exactly
  // the same combination.
  w->SetHotKey(scCtrl | 'K');
  w->Remnant->Hint = "click me";
  Open(w);
  EXPECT_EQ(Page->Caption(), "Launch window properties");
  EXPECT_EQ(Page->edCaption->Text(), "Tools");
  EXPECT_TRUE(Page->ckHideOnLaunch->Checked());
  EXPECT_EQ(Page->edHotKey->HotKey(), scCtrl | 'K');
  EXPECT_EQ(Page->edRemnantHint->Text(), "click me");
  EXPECT_EQ(Page->edWindowName->Text(), w->Name());
  EXPECT_EQ(Page->cmBorderStyle->ItemIndex(), static_cast<int>(w->BorderStyle()));
  EXPECT_EQ(Page->rgRemnantPos->ItemIndex(), static_cast<int>(w->RemnantPosition()));
  EXPECT_EQ(Page->shFormColor->Brush()->Color(), w->Color());
  // Loading ran no handler.
  EXPECT_EQ(w->BaseCaption, "Tools");
}

// Each edit acts on the window at once; Cancel puts every one back, Done keeps
// them and takes over the hot key and the remnant hint: the registry after each.
TEST_F(LaunchWindowPage, EditsActAtOnceCancelPutsBackDoneKeeps) {
  TLaunchWindow* w = NewLaunchWindow();
  std::string name = w->Name();
  // Saved once before any edit, so that there is a full export to compare with: after Cancel and
  // another save the text has to be identical, which also catches values no row below looks at.
  SaveWindow(w, true);
  std::string before = Export(name);
  // Kept by value for the colour row, which can only tell that the colour has moved away from this
  // one.
  TColor colour = w->Color();

  // One edit in three parts: Do works the control, Changed asks the window whether it took effect,
  // and Exported is the line expected in the registry after Done. The same Changed has to be true
  // right after the edit and false after Cancel.
  struct Edit {
    const char* Name;
    std::function<void(TUD_LaunchWindow*)> Do;
    std::function<bool(TLaunchWindow*)> Changed;
    const char* Exported;
  };
  // Every row has to move its setting away from the value a new window has, otherwise Changed
  // would already be true before the edit and could not turn false on Cancel.
  const Edit edits[] = {
      {"border style", [](TUD_LaunchWindow* p) {
         // Setting ItemIndex from code does not fire OnChange in the VCL, so the handler is called
         // by hand. The registry keeps the style as its number, which is 4 for bsToolWindow.
         p->cmBorderStyle->SetItemIndex(bsToolWindow);
         p->cmBorderStyleChange(p->cmBorderStyle);
       },
       [](TLaunchWindow* w) { return w->BorderStyle() == bsToolWindow; }, "\"BorderStyle\"=\"4\""},
      {"hide on escape", [](TUD_LaunchWindow* p) { p->ckHideOnEscape->SetChecked(true); },
       [](TLaunchWindow* w) { return w->HideOnEscape; }, "\"HideOnEscape\"=\"Yes\""},
      {"auto snap", [](TUD_LaunchWindow* p) { p->ckAutoSnap->SetChecked(false); },
       [](TLaunchWindow* w) { return !w->AutoSnapToEdge; }, "\"AutoSnapToEdge\"=\"No\""},
      {"justify", [](TUD_LaunchWindow* p) { p->ckJustify->SetChecked(false); },
       [](TLaunchWindow* w) { return !w->Justify; }, "\"Justify\"=\"No\""},
      {"auto-hide", [](TUD_LaunchWindow* p) { p->ckAutoHideForm->SetChecked(true); },
       [](TLaunchWindow* w) { return w->AutoHide(); }, "\"AutoHide\"=\"Yes\""},
      {"caption", [](TUD_LaunchWindow* p) { p->edCaption->SetText("Games"); },
       [](TLaunchWindow* w) { return w->BaseCaption == "Games"; }, "\"Caption\"=\"Games\""},
      {"user name", [](TUD_LaunchWindow* p) { p->ckUserNameInCaption->SetChecked(true); },
       [](TLaunchWindow* w) { return w->UserNameInCaption; }, "\"UserNameInCaption\"=\"Yes\""},
      {"remnant position", [](TUD_LaunchWindow* p) { p->rgRemnantPos->SetItemIndex(rpAutomatic); },
       [](TLaunchWindow* w) { return w->RemnantPosition() == rpAutomatic; }, "\"RemnantPosition\"=\"2\""},
      {"colour", [](TUD_LaunchWindow* p) { p->btFormColor->Click(); },
       [colour](TLaunchWindow* w) { return w->Color() != colour; }, nullptr},
  };
  // Stands in for the colour dialog: it fills in a colour and returns true as if OK had been
  // pressed. Other kinds of dialog get false.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind != dkColor) return false;
    Q.Color = 0x123456;
    return true;
  });

  Open(w);
  // Checked inside the loop, before any Done, because the point is that the window follows each
  // control at once.
  for (const Edit& e : edits) {
    e.Do(Page);
    EXPECT_TRUE(e.Changed(w)) << e.Name;
  }
  EXPECT_EQ(Page->shFormColor->Brush()->Color(), 0x123456);
  // These two are the exception to acting at once: the page holds them until Done, so after Cancel
  // the window must still have no hot key and an empty hint.
  Page->edHotKey->SetHotKey(scCtrl | scAlt | 'W');
  Page->edRemnantHint->SetText("Tools");
  Page->DownLoadData(true);
  for (const Edit& e : edits) EXPECT_FALSE(e.Changed(w)) << e.Name;
  EXPECT_EQ(w->HotKey, 0);
  EXPECT_EQ(w->Remnant->Hint, "");
  // The streamed part is evaluated only when the expectation fails, and then Boxes has an element,
  // so front() is not called on an empty vector.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  // Cancel puts back the window, and the export reads the registry, so the window is written again
  // before the two texts are compared.
  SaveWindow(w, true);
  EXPECT_EQ(Export(name), before);

  // A new page starts from the window that Cancel has just put back, so the second round makes the
  // same edits from the same state and differs only in ending with Done.
  Open(w);
  for (const Edit& e : edits) e.Do(Page);
  Page->edHotKey->SetHotKey(scCtrl | scAlt | 'W');
  Page->edRemnantHint->SetText("Tools");
  Page->DownLoadData(false);
  EXPECT_EQ(w->HotKey, scCtrl | scAlt | 'W');
  EXPECT_EQ(w->Remnant->Hint, "Tools");
  SaveWindow(w, true);
  std::string done = Export(name);
  for (const Edit& e : edits) {
    // The colour row has no export text; its effect is checked on the window only.
    if (e.Exported) {
      EXPECT_NE(done.find(e.Exported), std::string::npos) << e.Name << "\n" << done;
    }
  }
  EXPECT_NE(done.find("\"RemnantHint\"=\"Tools\""), std::string::npos) << done;
  // The hot key is written as the decimal number of the combined value, not as readable key names.
  EXPECT_NE(done.find("\"HotKey\"=\"" + IntToStr(scCtrl | scAlt | 'W') + "\""), std::string::npos) << done;
}

TEST_F(LaunchWindowPage, RestorePageReloadsTheControls) {
  TLaunchWindow* w = NewLaunchWindow();
  Open(w);
  Page->ckHideOnLaunch->SetChecked(true);
  Page->edCaption->SetText("Other");
  // With true the page first writes back to the window what it found on loading and then fills its
  // controls again, so both sides are checked below.
  Page->UpLoadData(true);
  EXPECT_FALSE(w->HideOnLaunch);
  EXPECT_FALSE(Page->ckHideOnLaunch->Checked());
  EXPECT_EQ(Page->edCaption->Text(), w->BaseCaption);
}

TEST_F(LaunchWindowPage, EnablingRules) {
  // The primary window has rules of its own for the clock, auto open and the task menu, so the
  // other rows need a second window.
  TLaunchWindow* other = NewLaunchWindow();
  // Set prepares the window before the page is opened, so Expect judges the state that loading
  // alone produces, with no control touched.
  struct Row {
    const char* What;
    bool Primary;
    std::function<void(TLaunchWindow*)> Set;
    std::function<bool(TUD_LaunchWindow*)> Expect;
  };
  const Row rows[] = {
      {"primary: clock and auto open checked and fixed; task menu offered", true, [](TLaunchWindow*) {},
       [](TUD_LaunchWindow* p) {
         // These two boxes are ticked and greyed together: the user sees that they apply to the
         // primary window but cannot turn them off.
         return p->ckCreateClock->Checked() && !p->ckCreateClock->Enabled() && p->ckAutoOpen->Checked() &&
                !p->ckAutoOpen->Enabled() && p->ckShowTaskMenu->Enabled();
       }},
      {"another window: clock and auto open free; no task menu", false, [](TLaunchWindow*) {},
       [](TUD_LaunchWindow* p) {
         return p->ckCreateClock->Enabled() && p->ckAutoOpen->Enabled() && !p->ckShowTaskMenu->Enabled();
       }},
      {"no border: caption, name, date, time, rainbow, buttons, scroll bars off", false,
       [](TLaunchWindow* w) { w->SetBorderStyle(bsNone); },
       [](TUD_LaunchWindow* p) {
         // Everything that lives in a title bar or frame is greyed when there is none, and the
         // caption's label follows its field.
         return !p->edCaption->Enabled() && !p->lbCaption->Enabled() && !p->ckUserNameInCaption->Enabled() &&
                !p->ckShowDateInCaption->Enabled() && !p->ckShowTimeInCaption->Enabled() &&
                !p->ckRainbowVisible->Enabled() && !p->ckBorderIcons->Enabled() && !p->ckAutoScroll->Enabled();
       }},
      {"a border: caption and buttons on", false, [](TLaunchWindow* w) { w->SetBorderStyle(bsSizeable); },
       [](TUD_LaunchWindow* p) {
         return p->edCaption->Enabled() && p->ckRainbowVisible->Enabled() && p->ckBorderIcons->Enabled();
       }},
      {"remnant off: colour and hint off, no arrows", false,
       [](TLaunchWindow* w) { w->SetRemnantPosition(rpOff); },
       [](TUD_LaunchWindow* p) {
         // With the remnant off its settings are greyed, but the arrows are hidden altogether.
         // They show only for a position with an offset to move, which is why the automatic row
         // hides them too while keeping the colour button.
         return !p->btRemnantColor->Enabled() && !p->edRemnantHint->Enabled() && !p->lbRemnantHint->Enabled() &&
                !p->udRemnantOffset->Visible();
       }},
      {"remnant automatic: no arrows", false, [](TLaunchWindow* w) { w->SetRemnantPosition(rpAutomatic); },
       [](TUD_LaunchWindow* p) { return p->btRemnantColor->Enabled() && !p->udRemnantOffset->Visible(); }},
      {"remnant bottom: arrows", false, [](TLaunchWindow* w) { w->SetRemnantPosition(rpBottomRight); },
       [](TUD_LaunchWindow* p) { return p->udRemnantOffset->Visible(); }},
      {"saved: the name is fixed", false, [](TLaunchWindow* w) { w->SavedToRegistry = true; },
       [](TUD_LaunchWindow* p) { return !p->edWindowName->Enabled() && !p->lbWindowName->Enabled(); }},
      {"not saved: the name may change", false, [](TLaunchWindow* w) { w->SavedToRegistry = false; },
       [](TUD_LaunchWindow* p) { return p->edWindowName->Enabled(); }},
      {"bitmap off: no loading, no tile or stretch", false, [](TLaunchWindow* w) { w->SetShowPicture(false); },
       [](TUD_LaunchWindow* p) {
         // The load button stays in sight but greyed, while tile and stretch disappear, hence
         // Enabled for one and Visible for the others.
         return !p->btLoadBitmap->Enabled() && !p->ckBitmapTile->Visible() && !p->ckBitmapStretch->Visible();
       }},
      {"bitmap on", false, [](TLaunchWindow* w) { w->SetShowPicture(true); },
       [](TUD_LaunchWindow* p) { return p->btLoadBitmap->Enabled() && p->ckBitmapTile->Visible(); }},
  };
  // The rows that are not primary share one window, and what a row sets stays set for the rows
  // after it: the border taken away by one row is missing until the next puts it back. A new row
  // should set whatever it depends on.
  for (const Row& r : rows) {
    TLaunchWindow* w = r.Primary ? PrimaryWindow : other;
    r.Set(w);
    Open(w);
    EXPECT_TRUE(r.Expect(Page)) << r.What;
  }
}

TEST_F(LaunchWindowPage, TheTaskMenuArrangesTheWindow) {
  // Both start as off, so that Cancel has a known state to return to and any change below comes
  // from the tick.
  PrimaryWindow->SetShowTaskMenu(false);
  PrimaryWindow->AutoArrange = false;
  Open(PrimaryWindow);
  // One tick reaches four settings: the menu appears, auto arrange is turned on and locked, and
  // the border style and border icons are greyed.
  Page->ckShowTaskMenu->SetChecked(true);
  EXPECT_TRUE(PrimaryWindow->GetShowTaskMenu());
  EXPECT_TRUE(Page->ckAutoArrange->Checked());
  EXPECT_FALSE(Page->ckAutoArrange->Enabled());
  EXPECT_TRUE(PrimaryWindow->AutoArrange);
  EXPECT_FALSE(Page->cmBorderStyle->Enabled());
  EXPECT_FALSE(Page->ckBorderIcons->Enabled());
  // Not while an item of the bar is held down.
  ASSERT_NE(PrimaryWindow->TaskMenuBar->RootItem->FirstChild, nullptr);
  TXMenuItem* item = PrimaryWindow->TaskMenuBar->RootItem->FirstChild;
  EXPECT_TRUE(Page->ckShowTaskMenu->Enabled());
  // Highlighting an item does not tell the page, so UpdateControls is called by hand after each
  // change to have the rule applied again.
  item->SetHighlighted(true);
  Page->UpdateControls();
  EXPECT_FALSE(Page->ckShowTaskMenu->Enabled());
  item->SetHighlighted(false);
  Page->UpdateControls();
  EXPECT_TRUE(Page->ckShowTaskMenu->Enabled());
  // Cancel has to take back the auto arrange setting as well, although the user never ticked it:
  // it changed only as a consequence of the task menu.
  Page->DownLoadData(true);
  EXPECT_FALSE(PrimaryWindow->GetShowTaskMenu());
  EXPECT_FALSE(PrimaryWindow->AutoArrange);
}

TEST_F(LaunchWindowPage, RemnantArrowsMove32PixelsTheirWay) {
  TLaunchWindow* w = NewLaunchWindow();
  // Wide decides the direction of the arrows, Position the end the remnant sits at, and Step is
  // the signed change expected in the offset.
  struct Row {
    bool Wide;
    TRemnantPosition Position;
    TUDBtnType Button;
    int Step;
  };
  // The signs fit an offset counted from the end that the position names, with btNext pointing
  // right or up. On a wide window at the top left, next moves away from that end, 64 to 96; at the
  // bottom right it moves towards it, 64 to 32. On a tall window the signs swap because next
  // points up.
  const Row rows[] = {
      {true, rpTopLeft, btNext, 32},
      {true, rpBottomRight, btNext, -32},
      {false, rpTopLeft, btNext, -32},
      {false, rpBottomRight, btNext, 32},
      {true, rpTopLeft, btPrev, -32},
      {false, rpBottomRight, btPrev, -32},
  };
  for (const Row& r : rows) {
    // 600 by 60 gives a horizontal pair of arrows and 60 by 600 a vertical one. The size is set
    // before Open because the page chooses the orientation from it.
    w->SetBounds(10, 10, r.Wide ? 600 : 60, r.Wide ? 60 : 600);
    w->SetRemnantPosition(r.Position);
    // Starting at 64 leaves room for one step either way, so neither 32 nor 96 meets a lower limit
    // of zero.
    w->SetRemnantOffset(64);
    Open(w);
    EXPECT_EQ(Page->udRemnantOffset->Orientation(), r.Wide ? udHorizontal : udVertical);
    // Only the thickness across the arrows' direction is fixed at 16, so it is the height when
    // they lie flat and the width when they stand.
    if (r.Wide) EXPECT_EQ(Page->udRemnantOffset->Height(), 16);
    else EXPECT_EQ(Page->udRemnantOffset->Width(), 16);
    // The press moves the remnant straight away; no Done is needed before reading the offset.
    Page->udRemnantOffset->Press(r.Button);
    EXPECT_EQ(w->RemnantOffset(), 64 + r.Step) << r.Wide << " " << r.Position << " " << r.Button;
  }
}

TEST_F(LaunchWindowPage, FontChangeAndCancel) {
  TLaunchWindow* w = NewLaunchWindow();
  // Name and height are copied before the dialog runs, because the window's font object is itself
  // changed by it.
  std::string face = w->Font()->Name();
  int height = w->Font()->Height();
  // Plays a user who picks another font and presses OK by editing the font inside the question.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind != dkFont) return false;
    Q.Font->SetName("Courier New");
    Q.Font->SetHeight(-20);
    return true;
  });
  Open(w);
  Page->btFont->Click();
  EXPECT_EQ(w->Font()->Name(), "Courier New");
  // The flag records that this page has changed the font. Cancel clears it again, which lets the
  // same page be used for the second half of the test.
  EXPECT_TRUE(Page->FontChanged);
  Page->DownLoadData(true);
  EXPECT_EQ(w->Font()->Name(), face);
  EXPECT_EQ(w->Font()->Height(), height);
  EXPECT_FALSE(Page->FontChanged);
  // A cancelled font dialog changes nothing.
  SetDialogResponderForTest([](TDialogQuestion&) { return false; });
  Page->btFont->Click();
  EXPECT_EQ(w->Font()->Name(), face);
  EXPECT_FALSE(Page->FontChanged);
}

TEST_F(LaunchWindowPage, SaveNowFixesTheName) {
  TLaunchWindow* w = NewLaunchWindow();
  Open(w);
  EXPECT_TRUE(Page->edWindowName->Enabled());
  // The hot key normally waits for Done. Saving now has to take it over first, or the registry
  // would be written with the old one.
  Page->edHotKey->SetHotKey(scAlt | 'Q');
  Page->btSaveSettingsNow->Click();
  EXPECT_TRUE(w->SavedToRegistry);
  // A window's name is also the name of its registry key, so once the key exists the field is
  // locked.
  EXPECT_FALSE(Page->edWindowName->Enabled());
  TRegistry raw;
  // False means that the key is not created if it is missing, so opening it proves that the button
  // wrote it.
  ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Windows\\" + w->Name(), false));
  EXPECT_EQ(raw.ReadString("HotKey"), IntToStr(scAlt | 'Q'));
  // Cancel after saving asks nothing about the name.
  Page->DownLoadData(true);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(LaunchWindowPage, RenamesOnExitAndCancelNamesItBack) {
  TLaunchWindow* w = NewLaunchWindow();
  std::string name = w->Name();
  Open(w);
  Page->edWindowName->SetText("Games");
  // Renaming happens when the field is left, not while typing. The test moves no focus and calls
  // the exit handler itself.
  Page->edWindowName->OnExit(Page->edWindowName);
  EXPECT_EQ(w->Name(), "Games");
  Page->edWindowName->SetText("bad name");
  // EAbort is the VCL's silent exception: it stops the action without a message of its own, so the
  // one box seen is the page's. The field then falls back to Games, the last good name, not to the
  // first one.
  EXPECT_THROW(Page->edWindowName->OnExit(Page->edWindowName), EAbort);
  EXPECT_EQ(Boxes.back(), "The window name is invalid.");
  EXPECT_EQ(w->Name(), "Games");
  EXPECT_EQ(Page->edWindowName->Text(), "Games");
  // Emptied so that the check after Cancel sees only boxes that Cancel itself brings up.
  Boxes.clear();
  // Goes back to the name the page found when it was loaded, past the rename to Games that had
  // already taken effect.
  Page->DownLoadData(true);
  EXPECT_EQ(w->Name(), name);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(LaunchWindowPage, AWindowWithoutANameIsOfferedOne) {
  // The window is made through its remnant with an empty name, a state in which the page has to
  // propose one.
  auto* remnant = new TRemnant("");
  TLaunchWindow* w = remnant->Window;
  Open(w);
  // The proposal is built from the number of windows, so with three of them it reads Window3. It
  // stands only in the field: after Cancel the window still has no name.
  EXPECT_EQ(Page->edWindowName->Text(), "Window" + IntToStr(LaunchWindows->Count()));
  Page->DownLoadData(true);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(w->Name(), "");
}

// A settings dialog as far as the page sees it: its tabs, its Done button.
class TFakeDialog : public TAutoForm {
public:
  // The parts carry names because they are looked up by name, and each is owned by the dialog so
  // that deleting it frees them all. The clock's tab comes first.
  explicit TFakeDialog(TObject* AData) : TAutoForm(nullptr, AData) {
    Pages = new TPageControl(this);
    Pages->SetParent(this);
    Pages->SetBounds(0, 0, 510, 280);
    for (const char* n : {"tbClock", "tbLaunchWindow"}) {
      auto* sheet = new TTabSheet(this);
      sheet->SetName(n);
      sheet->SetPageControl(Pages);
    }
    Done = new TButton(this);
    Done->SetName("btDone");
    Done->SetParent(this);
    // Counts the click and closes nothing, so the test can go on using the dialog after OK.
    Done->OnClick = [this](TObject*) { ++DoneClicks; };
  }
  TPageControl* Pages;
  TButton* Done;
  int DoneClicks = 0;
};

TEST_F(LaunchWindowPage, UncheckingTheClockRemovesTheClockTabFirst) {
  TLaunchWindow* w = NewLaunchWindow();
  auto* dialog = new TFakeDialog(w);
  auto* clockSheet = dynamic_cast<TTabSheet*>(dialog->FindComponent("tbClock"));
  // A plain form plays the clock's page. It is made before the page under test, so while it lives
  // the dialog owns two forms.
  auto* clockPage = new TForm(dialog);
  clockPage->SetParent(clockSheet);
  // The tab about to be removed is the one showing, so the page also has to bring another one to
  // the front.
  dialog->Pages->SetActivePage(clockSheet);
  auto* page = new TUD_LaunchWindow(dialog, w);
  page->UpLoadData(false);
  // Ticked while there is still no clock setting in play, to see that removing the clock takes the
  // date out of the caption as well, both in the box and in the window.
  page->ckShowDateInCaption->SetChecked(true);
  // Ticked first because only a change from ticked to unticked runs the removal.
  page->ckCreateClock->SetChecked(true);
  page->ckCreateClock->SetChecked(false);
  EXPECT_EQ(dialog->Pages->PageCount(), 1);
  EXPECT_EQ(dialog->Pages->ActivePage(), dialog->FindComponent("tbLaunchWindow"));
  // Asking for any form and getting the page back shows that the clock's form went away together
  // with its tab.
  EXPECT_EQ(dialog->FindComponentOfClass<TForm>(), page);
  EXPECT_FALSE(page->ckShowDateInCaption->Checked());
  EXPECT_FALSE(w->ShowDateInCaption);
  // OK clicks the dialog's Done.
  page->btOK->Click();
  EXPECT_EQ(dialog->DoneClicks, 1);
  // Frees the page too, since the dialog owns it; the fixture's own Page was not used here.
  delete dialog;
}

// In the settings dialog: the page's OK is the dialog's Done.
TEST_F(LaunchWindowPage, InTheSettingsDialog) {
  bool ran = false;
  QTimer timer;
  timer.setInterval(10);
  // ShowUniversalDialog does not return until the dialog closes, so the test has to act from a
  // timer that fires inside the dialog's own event loop.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    TUniversalDialog* d = ActiveUniversalDialog();
    // Ticks before the dialog is on screen are ignored, and ran keeps a further tick from entering
    // again while the first is at work.
    if (ran || !d || !d->Visible()) return;
    ran = true;
    timer.stop();
    auto* page = d->FindComponentOfClass<TUD_LaunchWindow>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(d->Caption(), "Launch window properties");
    page->edHotKey->SetHotKey(scCtrl | scShift | 'P');
    QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
    d->Widget()->grab().save(QString::fromStdString(BuildDir() + "/screenshots/ud_launchwindow_in_dialog.png"));
    page->btOK->Click();
  });
  // Started before the call below, which blocks until the timer's handler has clicked OK.
  timer.start();
  EXPECT_EQ(ShowUniversalDialog(dpLaunchWindow, PrimaryWindow), mrOk);
  // Shows that the dialog was closed by the handler's click and did not return early by itself.
  EXPECT_TRUE(ran);
  EXPECT_EQ(PrimaryWindow->HotKey, scCtrl | scShift | 'P');
}

TEST_F(LaunchWindowPage, LoadBitmapAsksForABitmapInTheProgramFolder) {
  TLaunchWindow* w = NewLaunchWindow();
  // A picture file set beforehand gives Cancel something to go back to.
  w->SetPictureFile("NoFolder.bmp");
  std::string bmp = LinuxToWin(BuildDir() + "/Lumorra/BlueWemble.Bmp");
  // A copy of the question, so that the filter and starting folder can be checked after the click,
  // outside the responder.
  TDialogQuestion asked;
  SetDialogResponderForTest([&](TDialogQuestion& Q) {
    if (Q.Kind != dkOpen) return false;
    asked = Q;
    Q.FileName = bmp;
    return true;
  });
  Open(w);
  // The load button is greyed while the picture is off, so display is switched on before the
  // click.
  Page->ckBitmapDisplay->SetChecked(true);
  Page->btLoadBitmap->Click();
  EXPECT_EQ(asked.Filter, "Bitmap Files|*.BMP");
  std::string dir;
  ProgramDir(dir);
  EXPECT_EQ(asked.InitialDir, dir);
  // Either form is accepted, the full path or the bare file name, and SameText ignores case.
  EXPECT_TRUE(SameText(w->GetPictureFile(), bmp) || SameText(w->GetPictureFile(), "BlueWemble.Bmp"))
      << w->GetPictureFile();
  EXPECT_FALSE(w->IsPictureEmpty());
  // Cancel takes the old picture back.
  Page->DownLoadData(true);
  EXPECT_FALSE(SameText(w->GetPictureFile(), bmp));
}

TEST_F(LaunchWindowPage, Screenshot) {
  Open(PrimaryWindow);
  // Without a border the client area is the whole form, so the grabbed picture measures exactly
  // 500 by 250.
  Page->SetBorderStyle(bsNone);
  Page->SetClientWidth(500);
  Page->SetClientHeight(250);
  Page->Show();
  // Lets pending layout and paint messages run before the picture is taken.
  Application->ProcessMessages();
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  QImage img = Page->Widget()->grab().toImage();
  EXPECT_EQ(img.width(), 500);
  EXPECT_EQ(img.height(), 250);
  img.save(QString::fromStdString(BuildDir() + "/screenshots/ud_launchwindow.png"));
}

}  // namespace
