// The settings dialog: its tabs for the window and the button, the page
// protocol (a page loaded on its first visit, Done committing and Cancel
// restoring the visited pages in first-visit order), the menus and keys that
// open it at their pages, and its ends (Done, Cancel, Escape, the close box).
// Pages made here record what the dialog asks of them.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "FileMenuOptions.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_About.h"
#include "UD_FileMenus.h"
#include "UD_LaunchButton.h"
#include "UD_LaunchWindow.h"
#include "UD_Options.h"
#include "UD_SystemInfo.h"
#include "UniversalDialog.h"
#include "WinHelp.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

// Opens the settings dialog in this process and works it from a timer while the opening call is
// still blocked in the dialog's modal loop. SettingsDialog installs a page factory that makes
// TRecordingPage objects, and these append each protocol call to Calls, the list the order tests
// compare. SettingsDialogPages removes that factory again, so the real pages edit the model and
// the exported registry shows the outcome. The test hooks, the current button and the registry key
// are global: SetUp has to set them before the launcher's windows open, and TearDown clears the
// hooks before the launcher ends.
std::vector<std::string> Calls;

// The names go into the page's component name, its caption and the entries of Calls, so the
// expected lists depend on them. Anything without a case of its own, dpSystemInfo included,
// becomes "System".
const char* PageName(int P) {
  switch (P) {
    case dpAbout: return "About";
    case dpClock: return "Clock";
    case dpFileMenus: return "FileMenus";
    case dpLaunchButton: return "LaunchButton";
    case dpLaunchWindow: return "LaunchWindow";
    case dpOptions: return "Options";
    default: return "System";
  }
}

// A page that notes the protocol's calls, with an OK button as the real
// pages have (it clicks the dialog's Done).
class TRecordingPage : public TAutoForm {
public:
  TRecordingPage(TComponent* AOwner, TObject* AData, TDialogPage P) : TAutoForm(AOwner, AData) {
    // Tag keeps the page's number, from which the protocol methods below get the name they record.
    Tag = P;
    SetName(std::string("Page") + PageName(P));
    SetCaption(std::string(PageName(P)) + " page");
    btOK = new TButton(this);
    btOK->SetName("btOK");
    btOK->SetParent(this);
    btOK->SetDefault(true);
    btOK->SetBounds(10, 10, 75, 25);
    // Inside the dialog OK acts through Done, so the commit covers every visited page. Without an
    // active dialog the page ends itself with mrOk.
    btOK->OnClick = [this](TObject*) {
      if (auto* d = ActiveUniversalDialog()) d->btDone->Click();
      else SetPageModalResult(mrOk);
    };
    btPageCancel = new TButton(this);
    btPageCancel->SetName("btPageCancel");
    btPageCancel->SetParent(this);
    btPageCancel->Cancel = true;
    btPageCancel->SetBounds(100, 10, 75, 25);
    // Called last, when both buttons exist and are set up.
    DoCreate();
  }
  // The dialog loads a page with Restore false on its first visit and with true for Restore Page;
  // the recorded word tells the two apart.
  void UpLoadData(bool Restore) override { Calls.push_back(std::string(PageName(Tag)) + (Restore ? " restore" : " load")); }
  // Both ends of the dialog arrive here: Done with Restore false, Cancel with true.
  void DownLoadData(bool Restore) override {
    Calls.push_back(std::string(PageName(Tag)) + (Restore ? " cancel" : " commit"));
  }
  // Records the question even when the answer is no, so a test can see that a page was asked and
  // that nothing followed.
  bool CanClose() override {
    Calls.push_back(std::string(PageName(Tag)) + " canclose");
    return Acceptable;
  }
  TButton* btOK = nullptr;
  TButton* btPageCancel = nullptr;
  bool Acceptable = true;
};

class SettingsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt's application object goes on referring to argc and argv after the constructor returns, so
    // they must outlive SetUp.
    static int argc = 1;
    static char name[] = "test_settingsdialog";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    // The key is chosen and emptied before CreateOptions, so settings saved by an earlier test
    // cannot reach this one.
    RegistryBaseKey = "\\SettingsDialogTest";
    TRegistry raw;
    raw.DeleteKey("\\SettingsDialogTest");
    CreateOptions();
    // Answers OK to each message box so that none waits for a user, and keeps the text. It
    // captures the fixture, so TearDown has to remove it.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    SetDialogPageFactoryForTest([](TDialogPage P, TComponent* Owner, TObject* Model) -> TAutoForm* {
      // Noted before the page is constructed, which puts "made" ahead of the page's "load".
      Calls.push_back(std::string(PageName(P)) + " made");
      return new TRecordingPage(Owner, Model, P);
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    W = PrimaryWindow;
    // Cleared last, so that Calls holds only what the test itself causes.
    Calls.clear();
  }
  void TearDown() override {
    SetDialogPageFactoryForTest(nullptr);
    SetMessageBoxResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    // The launcher's end takes the windows and their buttons with it; the global must not go on
    // pointing at one of them.
    CurrentButton = nullptr;
    testsupport::EndLauncherInProcess();
  }
  // Runs Open (which opens the dialog) while Inside works the open dialog,
  // once it has built its first page; Inside must end the dialog.
  int WhileOpen(const std::function<int()>& Open, const std::function<void(TUniversalDialog*)>& Inside) {
    // Open does not return while the dialog is up, so Inside has to run from within its modal
    // loop. The timer looks every 10 ms for a visible dialog and calls Inside once. If Inside
    // leaves the dialog open, Open never returns.
    bool ran = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TUniversalDialog* d = ActiveUniversalDialog();
      if (ran || !d || !d->Visible()) return;
      ran = true;
      // Stopped before Inside runs, since Inside may process messages and another tick would
      // otherwise come in the middle of it.
      timer.stop();
      Inside(d);
    });
    timer.start();
    int r = Open();
    // Catches an Open that came back without ever showing the dialog.
    EXPECT_TRUE(ran);
    return r;
  }
  static std::vector<std::string> Tabs(TUniversalDialog* D) {
    std::vector<std::string> r;
    for (int i = 0; i < D->PageControl->PageCount(); ++i) r.push_back(D->PageControl->Pages(i)->Caption());
    return r;
  }
  static void Select(TUniversalDialog* D, TTabSheet* Sheet) {
    // As the user clicks the tab: OnChange follows.
    TRect r = D->PageControl->TabRect(Sheet->PageIndex());
    // The middle of the tab: with left 10 and right 60 the click falls at x 35.
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    D->PageControl->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    D->PageControl->Perform(WM_LBUTTONUP, 0, at);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(D->PageControl->ActivePage(), Sheet);
  }
  static TMenuItem* Item(const char* Name) { return static_cast<TMenuItem*>(fmPopups->FindComponent(Name)); }
  TLaunchButton* NewButtonOn() {
    TLaunchButton* b = NewButton(W);
    b->SetCommand("C:\\");
    b->Show();
    return b;
  }

  TLaunchWindow* W = nullptr;
  std::vector<std::string> Boxes;
};

TEST_F(SettingsDialog, AsLaidOut) {
  int r = WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, [&](TUniversalDialog* d) {
    EXPECT_EQ(d->ClientWidth(), 510);
    EXPECT_EQ(d->ClientHeight(), 336);
    EXPECT_EQ(d->Caption(), "Options page");
    EXPECT_EQ(d->btDone->Caption(), "&Done ");
    EXPECT_TRUE(d->btCancel->Cancel);
    EXPECT_FALSE(d->btDone->Default());
    EXPECT_EQ(d->pnStatus->Height(), 22);
    // The status panel ends at the bottom of the client area: 336 high less 22 puts its top at
    // 314.
    EXPECT_EQ(d->pnStatus->Top() + d->pnStatus->Height(), 336);
    // The page's own buttons: Cancel hidden, OK kept as default but 0 high.
    auto* page = static_cast<TRecordingPage*>(d->CurrentPage);
    EXPECT_FALSE(page->btPageCancel->Visible());
    // The button has no height but is still visible to the form as its default, so Enter in a page
    // keeps working.
    EXPECT_EQ(page->btOK->Height(), 0);
    EXPECT_TRUE(page->btOK->Default());
    EXPECT_EQ(page->Parent(), d->tbOptions);
    // Without LUMORRA_SHOT_DIR the picture goes to a temporary folder.
    const char* shots = std::getenv("LUMORRA_SHOT_DIR");
    std::string dir = shots ? shots : MakeTempDir("shots");
    d->Widget()->grab().save(QString::fromStdString(dir + "/settingsdialog.png"), "PNG");
    d->btCancel->Click();
  });
  EXPECT_EQ(r, mrCancel);
}

// The tabs that apply (the button's only with a current button, the clock's
// only for a window with a clock), and a requested page whose tab was removed.
TEST_F(SettingsDialog, TabsForTheButtonTheClockAndAMissingPage) {
  TLaunchWindow* clockless = NewLaunchWindow();
  clockless->SetCreateClock(false);
  ASSERT_EQ(clockless->Clock, nullptr);
  ASSERT_NE(W->Clock, nullptr);
  // Button says whether a current button is made, Clock picks the window with or without a clock,
  // Asked is the requested page, and Tabs lists the expected captions from left to right.
  struct Row {
    bool Button;
    bool Clock;
    TDialogPage Asked;
    std::vector<std::string> Tabs;
  } rows[] = {
      {true, true, dpLaunchButton,
       {"About", "Clock", "File Menus", "Launch Button", "Launch Window", "Options", "System"}},
      {false, true, dpClock, {"About", "Clock", "File Menus", "Launch Window", "Options", "System"}},
      {false, true, dpLaunchButton, {"About", "Clock", "File Menus", "Launch Window", "Options", "System"}},
      {true, false, dpLaunchButton, {"About", "File Menus", "Launch Button", "Launch Window", "Options", "System"}},
      {false, false, dpClock, {"About", "File Menus", "Launch Window", "Options", "System"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "button " << r.Button << " clock " << r.Clock << " asked " << int(r.Asked));
    TLaunchWindow* w = r.Clock ? W : clockless;
    TLaunchButton* b = nullptr;
    if (r.Button) {
      b = NewButton(w);
      b->SetCommand("C:\\");
    }
    CurrentButton = b;
    // The rows ask only for the clock or the button page, so one flag decides. In the third row a
    // button page is asked for without a button, which makes this false.
    const bool there = r.Asked == dpClock ? r.Clock : r.Button;
    WhileOpen([&] { return ShowUniversalDialog(r.Asked, w); }, [&](TUniversalDialog* d) {
      EXPECT_EQ(Tabs(d), r.Tabs);
      if (there) {
        EXPECT_EQ(d->PageControl->ActivePage(), d->SheetOf(r.Asked));
        ASSERT_NE(d->CurrentPage, nullptr);
        // The page's model is the clock or the button itself, not the window passed to the call.
        EXPECT_EQ(d->CurrentPage->Data, r.Asked == dpClock ? static_cast<TObject*>(w->Clock) : b);
      } else {
        // With its tab gone, no other page is chosen instead: nothing is active, the caption
        // reports the error, and Done has the focus.
        EXPECT_EQ(d->PageControl->ActivePage(), nullptr);
        EXPECT_EQ(d->CurrentPage, nullptr);
        EXPECT_EQ(d->Caption(), "Error !!!");
        EXPECT_EQ(d->ActiveControl(), d->btDone);
        // Any remaining tab builds its page as usual.
        Select(d, d->tbOptions);
        EXPECT_EQ(d->Caption(), "Options page");
      }
      d->btCancel->Click();
    });
    // Cleared before the delete so that the global never points at a dead button. In rows without
    // a button b is null and the delete does nothing.
    CurrentButton = nullptr;
    delete b;
  }
}

// Pages load once, on their first visit; Done asks every page, then commits
// them in the order of their first visits; pages never visited are left alone.
TEST_F(SettingsDialog, DoneCommitsVisitedPagesInFirstVisitOrder) {
  // The visits are File Menus, Options, File Menus, Options; the two repeats must add no call.
  int r = WhileOpen([&] { return ShowUniversalDialog(dpFileMenus, W); }, [&](TUniversalDialog* d) {
    Select(d, d->tbOptions);
    Select(d, d->tbFileMenus);
    Select(d, d->tbOptions);
    d->btDone->Click();
  });
  EXPECT_EQ(r, mrOk);
  // Both canclose entries come before the first commit, so a page that refuses late still finds
  // nothing stored.
  EXPECT_EQ(Calls, (std::vector<std::string>{"FileMenus made", "FileMenus load", "Options made", "Options load",
                                             "FileMenus canclose", "Options canclose", "FileMenus commit",
                                             "Options commit"}));
}

TEST_F(SettingsDialog, CancelRestoresVisitedPages) {
  int r = WhileOpen([&] { return ShowUniversalDialog(dpLaunchWindow, W); }, [&](TUniversalDialog* d) {
    Select(d, d->tbSystemInfo);
    d->btCancel->Click();
  });
  EXPECT_EQ(r, mrCancel);
  // There is no canclose entry: Cancel does not ask the pages.
  EXPECT_EQ(Calls, (std::vector<std::string>{"LaunchWindow made", "LaunchWindow load", "System made", "System load",
                                             "LaunchWindow cancel", "System cancel"}));
}

TEST_F(SettingsDialog, RestorePageReloadsOnlyTheCurrentPage) {
  WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, [&](TUniversalDialog* d) {
    Select(d, d->tbFileMenus);
    // Drops the calls of the two first visits. Options has been visited too, so a restore of all
    // visited pages would show up as a second entry.
    Calls.clear();
    d->btRestorePage->Click();
    EXPECT_EQ(Calls, std::vector<std::string>{"FileMenus restore"});
    d->btCancel->Click();
  });
}

// A page that refuses keeps the dialog open with nothing committed.
TEST_F(SettingsDialog, APageThatRefusesKeepsTheDialogOpen) {
  WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, [&](TUniversalDialog* d) {
    // The cast holds because the fixture's factory makes nothing but TRecordingPage.
    auto* page = static_cast<TRecordingPage*>(d->CurrentPage);
    page->Acceptable = false;
    Calls.clear();
    d->btDone->Click();
    EXPECT_EQ(Calls, std::vector<std::string>{"Options canclose"});
    EXPECT_TRUE(d->Visible());
    // As long as the result is mrNone the modal loop goes on.
    EXPECT_EQ(d->ModalResult(), mrNone);
    // The page must accept now, or the second Done would be refused as well and WhileOpen would
    // not come back.
    page->Acceptable = true;
    d->btDone->Click();
  });
}

// Escape, Alt+F4 and the close box end the dialog as Cancel does; the
// page's OK button (Enter in a page) as Done does.
TEST_F(SettingsDialog, EndsOfTheDialog) {
  // The keys go to the page, not to the dialog, and still have to reach the dialog's own ends.
  // VK_F1 + 3 is F4, and bit 29 of the last argument is the mark for a held Alt key.
  struct Row {
    const char* What;
    std::function<void(TUniversalDialog*)> End;
    int Result;
  } rows[] = {
      {"close box", [](TUniversalDialog* d) { d->Perform(WM_SYSCOMMAND, SC_CLOSE, 0); }, mrCancel},
      {"Alt+F4", [](TUniversalDialog* d) { d->CurrentPage->Perform(WM_SYSKEYDOWN, VK_F1 + 3, 1 << 29); }, mrCancel},
      {"Escape", [](TUniversalDialog* d) { d->CurrentPage->Perform(WM_KEYDOWN, VK_ESCAPE, 0); }, mrCancel},
      {"page OK", [](TUniversalDialog* d) { static_cast<TRecordingPage*>(d->CurrentPage)->btOK->Click(); }, mrOk},
      {"Enter", [](TUniversalDialog* d) { d->CurrentPage->Perform(WM_KEYDOWN, VK_RETURN, 0); }, mrOk},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Calls.clear();
    int result = WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, r.End);
    EXPECT_EQ(result, r.Result);
    // Only the Options page is visited, so the last entry shows whether the end took Done's path
    // or Cancel's.
    EXPECT_EQ(Calls.back(), r.Result == mrOk ? "Options commit" : "Options cancel");
    Application->ProcessMessages();
  }
}

// Done and Cancel first end a form running inside the page.
TEST_F(SettingsDialog, DoneEndsAFormRunningInsideThePageFirst) {
  WhileOpen([&] { return ShowUniversalDialog(dpAbout, W); }, [&](TUniversalDialog* d) {
    // A form owned by the page and placed inside it, with a default button whose click hides it
    // again.
    auto* sub = new TForm(d->CurrentPage);
    sub->SetBorderStyle(bsNone);
    sub->SetParent(d->CurrentPage);
    auto* ok = new TButton(sub);
    ok->SetParent(sub);
    ok->SetDefault(true);
    bool clicked = false;
    ok->OnClick = [&](TObject*) {
      clicked = true;
      sub->Hide();
    };
    sub->Show();
    // The first Done goes to the inner form's default button and leaves the result at mrNone. With
    // that form hidden, the second Done ends the dialog.
    d->btDone->Click();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(d->ModalResult(), mrNone);
    d->btDone->Click();
    EXPECT_EQ(d->ModalResult(), mrOk);
  });
}

// One dialog at a time: a second request is refused and told.
TEST_F(SettingsDialog, ASecondRequestIsRefused) {
  // Starts at -1, so the 0 expected later can only have come from the refused call.
  int second = -1;
  WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, [&](TUniversalDialog* d) {
    second = ShowUniversalDialog(dpAbout, W);
    d->btCancel->Click();
  });
  EXPECT_EQ(second, 0);
  EXPECT_EQ(Boxes, std::vector<std::string>{"The Universal Dialog is no longer modal.\rYou are advised to close and reopen it."});
  EXPECT_EQ(ActiveUniversalDialog(), nullptr);
  // A request without a window is turned down with the same 0.
  EXPECT_EQ(ShowUniversalDialog(dpOptions, nullptr), 0);
}

// The status line shows a control's hint only while the pointer is over
// the dialog; the application's own hint handler is back afterwards.
TEST_F(SettingsDialog, HintsInTheStatusLine) {
  int before = 0;
  // Counts the calls that reach the application's own handler, which the dialog replaces while it
  // is open.
  Application->OnHint = [&](TObject*) { ++before; };
  WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, [&](TUniversalDialog* d) {
    SetCursorPos(d->Left() + 20, d->Top() + 20);
    Application->SetHint(d->btDone->Hint);
    d->FormHint(Application);
    EXPECT_EQ(d->pnStatus->Caption(), "Click to close this dialog and keep changes made to all pages.");
    // Width plus 20 puts the pointer 20 pixels beyond the right edge. The hint itself is
    // unchanged, so the empty caption comes from the position alone.
    SetCursorPos(d->Left() + d->Width() + 20, d->Top() + 20);
    d->FormHint(Application);
    EXPECT_EQ(d->pnStatus->Caption(), "");
    d->btCancel->Click();
  });
  ASSERT_TRUE(Application->OnHint);
  // Calls the handler by hand. A count of exactly 1 shows that the old handler is back and that it
  // heard nothing while the dialog was open.
  Application->OnHint(nullptr);
  EXPECT_EQ(before, 1);
}

// The menus and keys open the dialog at their pages.
TEST_F(SettingsDialog, OpenedAtEachPageFromMenusAndKeys) {
  TLaunchButton* b = NewButtonOn();
  CurrentWindow = W;
  // Builds an Open step for a menu item. The responder plays the user by returning the item's
  // command, and ProcessMessages then handles what the choice has queued. Menu and Name are
  // captured by value because the step runs after this call has returned. The 0 is not looked at.
  auto choose = [&](TPopupMenuEx* Menu, const char* Name) {
    return [Menu, Name] {
      UINT command = Item(Name)->Command();
      SetPopupMenuResponderForTest([command](HMENU, UINT, const RECT&) { return command; });
      fmPopups->PopupMenuAt(Menu, nullptr, 0, false);
      Application->ProcessMessages();
      return 0;
    };
  };
  struct Row {
    const char* What;
    std::function<int()> Open;
    TDialogPage Page;
  } rows[] = {
      {"Open Dialog", choose(ppLaunchWindow, "mnOpenDialog"), dpLaunchWindow},
      {"File Menus", choose(ppLaunchWindow, "mnFileMenus"), dpFileMenus},
      {"Options", choose(ppLaunchWindow, "mnOptions"), dpOptions},
      {"System Information", choose(ppLaunchWindow, "mnInformation"), dpSystemInfo},
      {"button's Open dialog",
       [&] {
         UINT command = Item("mnOpenButtonDialog")->Command();
         SetPopupMenuResponderForTest([command](HMENU, UINT, const RECT&) { return command; });
         fmPopups->ShowLaunchButtonContextMenu(b);
         Application->ProcessMessages();
         return 0;
       },
       dpLaunchButton},
      {"Alt+O", [&] { return static_cast<int>(W->Perform(WM_SYSCHAR, 'o', 1 << 29)); }, dpOptions},
      {"Alt+M", [&] { return static_cast<int>(W->Perform(WM_SYSCHAR, 'm', 1 << 29)); }, dpFileMenus},
      {"Alt+I", [&] { return static_cast<int>(W->Perform(WM_SYSCHAR, 'i', 1 << 29)); }, dpSystemInfo},
      {"D on the hot button",
       [&] {
         // The plain D key acts on the hot button, so b has to be made hot first.
         b->SetHot(true);
         WORD k = 'D';
         W->LaunchWindowKeyDown(W, k, 0);
         return 0;
       },
       dpLaunchButton},
      {"Ctrl+D",
       [&] {
         WORD k = 'D';
         // With Ctrl the same key opens the window's page. The row before left a hot button, which
         // the loop below has already cooled down.
         W->LaunchWindowKeyDown(W, k, ssCtrl);
         return 0;
       },
       dpLaunchWindow},
      {"right double click on a button",
       [&] {
         ControlRightDblClick(b);
         return 0;
       },
       dpLaunchButton},
      {"clock's Open dialog",
       [&] {
         UINT command = Item("mnClockDialog")->Command();
         SetPopupMenuResponderForTest([command](HMENU, UINT, const RECT&) { return command; });
         fmPopups->ShowClockContextMenu(W->Clock);
         Application->ProcessMessages();
         return 0;
       },
       dpClock},
      {"right double click on the clock",
       [&] {
         W->Clock->Perform(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(3, 3));
         return 0;
       },
       dpClock},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // Filled in while the dialog is open and compared after it has ended; the pointers are
    // compared only, not followed.
    TTabSheet* active = nullptr;
    TTabSheet* expected = nullptr;
    WhileOpen(r.Open, [&](TUniversalDialog* d) {
      active = d->PageControl->ActivePage();
      expected = d->SheetOf(r.Page);
      d->btCancel->Click();
    });
    // If a tab were missing both pointers could be null and equal, so the active one is checked
    // separately.
    EXPECT_NE(active, nullptr);
    EXPECT_EQ(active, expected);
    Application->ProcessMessages();
    // Keeps the hot button of one row from deciding what a key does in the next.
    if (HotButton) HotButton->SetHot(false);
  }
  // The button's dialog leaves no current button behind.
  EXPECT_EQ(CurrentButton, nullptr);
  EXPECT_FALSE(b->Selected());
}

// A new button from the window's menu: Cancel in its dialog takes it away
// again; Done keeps it, captioned after its command.
TEST_F(SettingsDialog, NewButtonFromTheMenu) {
  // The menu's function is called without a window, so the current one has to be set beforehand.
  CurrentWindow = W;
  auto count = [&] {
    int n = 0;
    // The comparison adds 1 for each control that is a launch button and 0 for the clock and
    // others.
    for (int i = 0; i < W->ControlCount(); ++i) n += dynamic_cast<TLaunchButton*>(W->Controls(i)) != nullptr;
    return n;
  };
  int before = count();
  WhileOpen(
      [&] {
        NewLaunchButtonFromMenu();
        return 0;
      },
      [](TUniversalDialog* d) { d->btCancel->Click(); });
  // What the dialog's end has queued is handled before the buttons are counted.
  Application->ProcessMessages();
  EXPECT_EQ(count(), before);
  WhileOpen(
      [&] {
        NewLaunchButtonFromMenu();
        return 0;
      },
      [](TUniversalDialog* d) {
        // While the dialog is open the new button is the current one. The recording page edits
        // nothing, so the command is set on the button directly.
        CurrentButton->SetCommand("C:\\WINDOWS\\NOTEPAD.EXE");
        d->btDone->Click();
      });
  Application->ProcessMessages();
  ASSERT_EQ(count(), before + 1);
  TLaunchButton* made = nullptr;
  // Keeps the last launch button found, so the new one is expected behind the older ones in the
  // window's list.
  for (int i = 0; i < W->ControlCount(); ++i)
    if (auto* x = dynamic_cast<TLaunchButton*>(W->Controls(i))) made = x;
  // The caption is the file name without folder and extension: C:\WINDOWS\NOTEPAD.EXE gives
  // NOTEPAD.
  EXPECT_EQ(made->Caption(), "NOTEPAD");
}

// A cancelled button dialog leaves the arrangement as it was; OK without a
// visible change does not arrange either.
TEST_F(SettingsDialog, ButtonDialogArrangesOnlyAfterAVisibleChange) {
  // Without AutoArrange the button would stay put in every row, and the last one could not pass.
  W->AutoArrange = true;
  TLaunchButton* b = NewButtonOn();
  b->SetLeft(200);
  // Only a changed caption together with Done moves the button. {false, true, false} changes it
  // and cancels; {true, false, false} presses Done with nothing changed.
  struct Row {
    bool Done;
    bool Change;
    bool Arranged;
  } rows[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Done << r.Change);
    // Put back to 200 for each row, since any other position afterwards is taken as proof of an
    // arrangement.
    b->SetLeft(200);
    int result = WhileOpen([&] { return OpenButtonDialog(W, b); }, [&](TUniversalDialog* d) {
      if (r.Change) b->SetCaption(b->Caption() + "x");
      (r.Done ? d->btDone : d->btCancel)->Click();
    });
    EXPECT_EQ(result, r.Done ? mrOk : mrCancel);
    EXPECT_EQ(b->Left() != 200, r.Arranged);
    Application->ProcessMessages();
  }
}

// The dialog with its own pages, as the program makes them.
class SettingsDialogPages : public SettingsDialog {
protected:
  void SetUp() override {
    SettingsDialog::SetUp();
    // Has to follow the base SetUp, which installs the recording factory; with none set the dialog
    // makes its real pages.
    SetDialogPageFactoryForTest(nullptr);
    CreateFileMenuOptions();
    FileMenuOptions->ResetToDefaults();
  }
  void TearDown() override {
    SetDialogResponderForTest(nullptr);
    // Ends the help that a test may have opened before the launcher itself is taken down.
    WinHelp(0, "", HELP_QUIT, 0);
    SettingsDialog::TearDown();
  }
  // The whole of the program's settings as REGEDIT.EXE exports them.
  static std::string Export() {
    // The model is written out first, so the export reflects what is in memory as well as what the
    // dialog stored.
    SaveAllSettings(false);
    std::string file = MakeTempDir("export") + "/settings.reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", file, "HKEY_CURRENT_USER\\SettingsDialogTest"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }
  // The exported line of a value (its first one).
  static std::string Line(const std::string& Exported, const std::string& Name) {
    // The quotes and the equals sign keep a name from matching inside a longer one.
    size_t at = Exported.find("\"" + Name + "\"=");
    // The line ends before its carriage return. A name that is not found gives an empty string,
    // and without a carriage return substr stops at the end of the text.
    return at == std::string::npos ? std::string() : Exported.substr(at, Exported.find('\r', at) - at);
  }
};

// A value changed on every page, then Cancel: the model and the registry are
// as they were. Changed again, then Done: both have the changes.
TEST_F(SettingsDialogPages, CancelPutsEveryPageBackAndDoneKeepsThem) {
  TLaunchButton* b = NewButtonOn();
  b->SetCaption("Drive");
  // Each starting value differs from what the page's edit sets below, so an edit that has no
  // effect cannot pass for a change.
  Options->data.AboutColorScheme = clNavy;
  Options->data.MB_Silent = false;
  W->HideOnEscape = false;
  FileMenuOptions->AutoScroll = true;
  const std::string before = Export();
  ASSERT_NE(before.find("Drive"), std::string::npos) << before;
  // Every value compared later must really be in the export, or equal texts would prove nothing
  // about it.
  for (const char* v : {"HideOnEscape", "MB_Silent", "AutoScroll", "AboutColorScheme"})
    ASSERT_FALSE(Line(before, v).empty()) << v << "\n" << before;

  struct Page {
    const char* What;
    TDialogPage Sheet;
    std::function<void(TAutoForm*)> Edit;  // a changed value on the page
    std::function<bool()> Changed;         // the model has it
    const char* Value;                     // exported as it changes ("" none)
  };
  // The casts to a reference throw if the dialog made another kind of page. The button's row has
  // no Value, because its new caption is searched for in the whole export instead.
  const Page pages[] = {
      {"launch button", dpLaunchButton,
       [](TAutoForm* p) { dynamic_cast<TUD_LaunchButton&>(*p).edCaption->SetText("Edited"); },
       [&] { return b->Caption() == "Edited"; }, ""},
      {"launch window", dpLaunchWindow,
       [](TAutoForm* p) { dynamic_cast<TUD_LaunchWindow&>(*p).ckHideOnEscape->SetChecked(true); },
       [&] { return W->HideOnEscape; }, "HideOnEscape"},
      {"options", dpOptions,
       [](TAutoForm* p) { dynamic_cast<TUD_Options&>(*p).ckMB_Silent->SetChecked(true); },
       [] { return Options->data.MB_Silent; }, "MB_Silent"},
      {"file menus", dpFileMenus,
       [](TAutoForm* p) { dynamic_cast<TUD_FileMenus&>(*p).ckAutoScroll->SetChecked(false); },
       [] { return !FileMenuOptions->AutoScroll; }, "AutoScroll"},
      // The system page shows the system and has nothing to change.
      {"system", dpSystemInfo, [](TAutoForm* p) { ASSERT_NE(dynamic_cast<TUD_SystemInfo*>(p), nullptr); }, nullptr,
       ""},
      {"about", dpAbout, [](TAutoForm* p) { dynamic_cast<TUD_About&>(*p).SetColourScheme(clMaroon); },
       [] { return Options->data.AboutColorScheme == clMaroon; }, "AboutColorScheme"},
  };
  CurrentButton = b;
  // Cancel comes first: it must leave everything as it was, so the same export can serve as the
  // starting point for Done.
  for (bool done : {false, true}) {
    SCOPED_TRACE(done ? "Done" : "Cancel");
    int r = WhileOpen([&] { return ShowUniversalDialog(dpLaunchButton, W); }, [&](TUniversalDialog* d) {
      for (const Page& p : pages) {
        SCOPED_TRACE(p.What);
        TTabSheet* sheet = d->SheetOf(p.Sheet);
        ASSERT_NE(sheet, nullptr);
        // The launch button's page is already open in the first step and needs no click.
        if (d->PageControl->ActivePage() != sheet) Select(d, sheet);
        ASSERT_NE(d->CurrentPage, nullptr);
        p.Edit(d->CurrentPage);
      }
      (done ? d->btDone : d->btCancel)->Click();
    });
    EXPECT_EQ(r, done ? mrOk : mrCancel);
    Application->ProcessMessages();
    for (const Page& p : pages) {
      // The system row has no Changed function, and calling an empty one would throw.
      if (p.Changed) {
        EXPECT_EQ(p.Changed(), done) << p.What;
      }
    }
    const std::string after = Export();
    if (!done) {
      // The whole text is compared, so a stray change to any setting under the key is found as
      // well.
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_NE(after.find("Edited"), std::string::npos) << after;
    for (const Page& p : pages) {
      // An empty Value marks a page without a registry line to compare.
      if (*p.Value) {
        EXPECT_NE(Line(after, p.Value), Line(before, p.Value)) << p.What;
      }
    }
  }
  CurrentButton = nullptr;
}

// Help, and the caption bar's help button, show the current page's topic;
// the dialog stays open.
TEST_F(SettingsDialogPages, HelpShowsTheCurrentPagesTopic) {
  Application->HelpFile = "C:\\LUMORRA\\LUMORRA.HLP";
  struct Row {
    TDialogPage Sheet;
    const char* Topic;
  } rows[] = {{dpOptions, "TUD_Options"}, {dpFileMenus, "TUD_FileMenus"}, {dpLaunchWindow, "TUD_LaunchWindow"}};
  WhileOpen([&] { return ShowUniversalDialog(dpOptions, W); }, [&](TUniversalDialog* d) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.Topic);
      // Options is the page the dialog opens at, so the first row clicks no tab.
      if (d->PageControl->ActivePage() != d->SheetOf(r.Sheet)) Select(d, d->SheetOf(r.Sheet));
      const std::function<void()> asks[] = {[&] { d->btHelp->Click(); },
                                            [&] { d->Perform(WM_SYSCOMMAND, SC_CONTEXTHELP, 0); }};
      for (const auto& ask : asks) {
        // Taken anew for each way of asking, so that a click causing two requests, or none, is
        // noticed.
        int count = HelpRequestCountForTest();
        ask();
        EXPECT_EQ(HelpRequestCountForTest(), count + 1);
        EXPECT_EQ(LastHelpRequestForTest().Command, static_cast<UINT>(HELP_COMMAND));
        EXPECT_EQ(LastHelpRequestForTest().Topic, r.Topic);
        EXPECT_EQ(LastHelpRequestForTest().File, "C:\\LUMORRA\\LUMORRA.HLP");
        EXPECT_EQ(d->ModalResult(), mrNone);
        EXPECT_TRUE(d->Visible());
      }
    }
    d->btCancel->Click();
  });
}

}  // namespace
