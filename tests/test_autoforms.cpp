// Help-aware forms (their own help topic, running inside another form) and
// pages with the page protocol.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AutoForms.h"
#include "TestSupport.h"
#include "WinHelp.h"

using namespace testsupport;

namespace {

// Drives the help forms and pages on a live application that SetUp builds and TearDown ends for
// each test. A form that blocks in a modal loop gets its input from a timer queued beforehand with
// Soon, and key presses go straight to a widget through Key. Pages write their loads, write-backs
// and destruction into this log, so a test clears it just before the step it watches and compares
// what follows, order included. Help requests are read back through the WinHelp test hooks, where
// a counter tells a new request from an old one.
std::vector<std::string> gLog;

class AutoForms_ : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, because QApplication refers to argc and argv for as long as it lives, which is
    // longer than this call.
    static int argc = 1;
    static char name[] = "test_autoforms";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    // The help requests must carry exactly this path; the F1 test empties it to reach the
    // platform's own handling.
    Application->HelpFile = "C:\\LUMORRA\\LUMORRA.HLP";
    gLog.clear();
  }
  void TearDown() override {
    // Help is told to quit while the application still exists; DoneApplication comes after it.
    WinHelp(0, "", HELP_QUIT, 0);
    DoneApplication();
  }
};

class TFM_Run : public TAutoHelpForm {
public:
  explicit TFM_Run(TComponent* AOwner) : TAutoHelpForm(AOwner) {
    // With -1 the form asks for help by its class name, "TFM_Run"; the edit's 0 adds no topic of
    // its own.
    HelpContext = -1;
    Edit = new TEdit(this);
    Edit->SetParent(this);
    Edit->HelpContext = 0;
  }
  TEdit* Edit;
};

// A page with two edits, a default OK and a Cancel button, which logs what the page protocol does
// to it. The lines begin with the component name, so a test names the page before it looks for
// them.
class TUD_Page : public TAutoForm {
public:
  TUD_Page(TComponent* AOwner, TObject* AData, bool OwnActivate = false) : TAutoForm(AOwner, AData) {
    SetBorderStyle(bsNone);
    SetBounds(0, 0, 200, 120);
    First = new TEdit(this);
    First->SetParent(this);
    First->SetBounds(8, 8, 100, 21);
    Second = new TEdit(this);
    Second->SetParent(this);
    Second->SetBounds(8, 36, 100, 21);
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    Ok->ModalResult = mrOk;
    Ok->SetBounds(120, 8, 75, 25);
    Cancel = new TButton(this);
    Cancel->SetParent(this);
    Cancel->SetCaption("Cancel");
    Cancel->Cancel = true;
    Cancel->ModalResult = mrCancel;
    Cancel->SetBounds(120, 40, 75, 25);
    // Set inside the constructor, so the event is already filled when the test calls DoCreate and
    // the default must leave it alone.
    if (OwnActivate) OnActivate = [](TObject*) { gLog.push_back("own activate"); };
  }
  // Shows when a released page is really destroyed. Name() can still be read here, as the base
  // parts go after this body.
  ~TUD_Page() override { gLog.push_back("freed " + Name()); }
  void UpLoadData(bool Restore) override { gLog.push_back(Name() + " up " + (Restore ? "restore" : "load")); }
  // The counterpart of UpLoadData: a page named T logs "T down commit" when its data is kept and
  // "T down restore" when it is put back.
  void DownLoadData(bool Restore) override { gLog.push_back(Name() + " down " + (Restore ? "restore" : "commit")); }
  TEdit* First;
  TEdit* Second;
  TButton* Ok;
  TButton* Cancel;
};

// A page as the program's pages are written: its construction ends with the
// creation work, so new and CreateForm make the same page.
class TUD_Made : public TAutoForm {
public:
  explicit TUD_Made(TComponent* AOwner) : TAutoForm(AOwner, nullptr) {
    Edit = new TEdit(this);
    Edit->SetParent(this);
    // Comes last, because the creation work goes over the controls: Edit must exist to be disabled
    // for want of data and to get its OnEnter and OnExit.
    DoCreate();
  }
  TEdit* Edit;
};

// Adds nothing but a class of its own, so that the search by class can tell a derived page from a
// plain one.
class TUD_Special : public TUD_Page {
public:
  using TUD_Page::TUD_Page;
};

// Runs Fn from the message loop as soon as it turns.
void Soon(std::function<void()> Fn) { QTimer::singleShot(10, [Fn] { Fn(); }); }

// Sends a key press to the focused widget if it lies inside Within, otherwise to Within itself, so
// that focus elsewhere cannot swallow it. sendEvent delivers at once, so the effects can be
// checked on return and the event may live on the stack.
void Key(TWinControl* Within, int QtKey, const QString& Text) {
  QWidget* target = QApplication::focusWidget();
  if (!target || !Within->Widget()->isAncestorOf(target)) target = Within->Widget();
  QKeyEvent press(QEvent::KeyPress, QtKey, Qt::NoModifier, Text);
  QApplication::sendEvent(target, &press);
}

// Stands for a page's data: the tests need just a non-null address, since a page given null
// disables its controls.
TObject gModel;

// Shown and active, so that the focus can move inside it.
void ShowActive(TForm* F) {
  F->Show();
  // Activation arrives through the message loop, so this waits up to two seconds for it; focus set
  // before that might not take.
  WaitFor([F] { return F->Widget()->isActiveWindow(); }, 2000);
}

}  // namespace

// Checks the three kinds of context: -1 asks by class name, a positive number asks by that number,
// and 0 asks for nothing and answers false.
TEST_F(AutoForms_, AutoHelpByClassNameContextOrNothing) {
  struct Case {
    int Context;
    bool Answer;
    UINT Command;
    std::string Topic;
  } cases[] = {
      {-1, true, HELP_COMMAND, "TFM_Run"},
      {42, true, HELP_CONTEXT, "42"},
      {0, false, 0, ""},
  };
  for (const Case& k : cases) {
    auto* f = new TFM_Run(Application);
    f->HelpContext = k.Context;
    // Counted because the last request stays readable: in the row with context 0 it would still be
    // the "42" of the row before.
    int before = HelpRequestCountForTest();
    EXPECT_EQ(f->AutoHelp(), k.Answer) << k.Context;
    EXPECT_EQ(HelpRequestCountForTest(), before + (k.Answer ? 1 : 0));
    if (k.Answer) {
      EXPECT_EQ(LastHelpRequestForTest().Command, k.Command);
      EXPECT_EQ(LastHelpRequestForTest().Topic, k.Topic);
      EXPECT_EQ(LastHelpRequestForTest().File, "C:\\LUMORRA\\LUMORRA.HLP");
    }
    delete f;
  }
  // Child help forms are asked first, the last one first.
  auto* host = new TFM_Run(Application);
  // The host has no topic itself, so an answer here must come from a child.
  host->HelpContext = 0;
  auto* a = new TFM_Run(Application);
  auto* b = new TFM_Run(Application);
  a->HelpContext = 5;
  b->HelpContext = 6;
  a->SetParent(host);
  b->SetParent(host);
  EXPECT_TRUE(host->AutoHelp());
  EXPECT_EQ(LastHelpRequestForTest().Topic, "6");
  // Without a topic the last child declines and the search goes on to the one before it, a with 5.
  b->HelpContext = 0;
  EXPECT_TRUE(host->AutoHelp());
  EXPECT_EQ(LastHelpRequestForTest().Topic, "5");
}

TEST_F(AutoForms_, F1NamesTheTopicByTheFormsClass) {
  auto* f = new TFM_Run(Application);
  ShowActive(f);
  f->Edit->SetFocus();
  ASSERT_TRUE(f->Edit->Focused());
  Key(f, Qt::Key_F1, "");
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_COMMAND);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "TFM_Run");
  std::string viewer = HelpViewerTextForTest();
  EXPECT_NE(viewer.find("LUMORRA.HLP"), std::string::npos);
  EXPECT_NE(viewer.find("TFM_Run"), std::string::npos);
  // Without a help file the platform's handling: the control's context, here none.
  Application->HelpFile.clear();
  int before = HelpRequestCountForTest();
  Key(f, Qt::Key_F1, "");
  EXPECT_EQ(HelpRequestCountForTest(), before);
  // The platform's handling looks up the context through the parents; with
  // biHelp it asks for a popup.
  Application->HelpFile = "C:\\LUMORRA\\LUMORRA.HLP";
  // With 0 the form has no topic to offer, so the key goes on to the edit's 33.
  f->HelpContext = 0;
  f->Edit->HelpContext = 33;
  Key(f, Qt::Key_F1, "");
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_CONTEXT);
  EXPECT_EQ(LastHelpRequestForTest().Topic, "33");
  f->SetBorderIcons(biSystemMenu | biHelp);
  Key(f, Qt::Key_F1, "");
  EXPECT_EQ(LastHelpRequestForTest().Command, HELP_CONTEXTPOPUP);
}

TEST_F(AutoForms_, CaptionChangesAreTold) {
  auto* f = new TFM_Run(Application);
  int told = 0;
  // The event comes after the change, as the new caption can already be read in it, and setting
  // the same text again does not raise it.
  f->OnCaptionChanged = [&](TObject* Sender) {
    EXPECT_EQ(Sender, f);
    EXPECT_EQ(f->Caption(), "New");
    ++told;
  };
  f->SetCaption("New");
  f->SetCaption("New");
  EXPECT_EQ(told, 1);
}

TEST_F(AutoForms_, PagesWithoutDataAreDisabledAndDefaultsFillOnlyEmptyEvents) {
  auto* empty = new TUD_Page(nullptr, nullptr);
  // A null owner makes the Application the owner.
  EXPECT_EQ(empty->Owner(), Application);
  empty->DoCreate();
  for (int i = 0; i < empty->ControlCount(); ++i) EXPECT_FALSE(empty->Controls(i)->Enabled());
  auto* own = new TUD_Page(nullptr, &gModel, true);
  own->DoCreate();
  own->OnActivate(own);
  // One line and no "up load": the default activation did not run beside the page's own, which is
  // also why PageActive stays false.
  EXPECT_EQ(gLog, (std::vector<std::string>{"own activate"}));
  EXPECT_FALSE(own->PageActive);
  EXPECT_TRUE(own->First->Enabled());
  // The default activation loads the page and makes it active.
  auto* page = new TUD_Page(nullptr, &gModel);
  page->SetName("P");
  ShowActive(page);
  // Showing the page may already have activated it, so its lines are dropped before the handler is
  // called by hand.
  gLog.clear();
  page->OnActivate(page);
  EXPECT_EQ(gLog, (std::vector<std::string>{"P up load"}));
  EXPECT_TRUE(page->PageActive);
  // The edits tell which of them has the focus.
  page->First->SetFocus();
  EXPECT_EQ(page->ActiveEdit, page->First);
  page->Second->SetFocus();
  EXPECT_EQ(page->ActiveEdit, page->Second);
}

TEST_F(AutoForms_, CreationWorkAtConstructionNotAtTheFirstShow) {
  // A page made with new has the default handlers before it was ever shown.
  auto* p = new TUD_Page(nullptr, &gModel);
  p->SetName("N");
  ASSERT_TRUE(p->OnActivate);
  ASSERT_TRUE(p->OnClose);
  // What the page is told after its construction outlives its first show.
  p->CloseOnModalResult = false;
  gLog.clear();
  // The page was never shown, so it is the default activation that makes it visible, besides
  // loading it and setting PageActive.
  p->OnActivate(p);
  EXPECT_TRUE(p->Visible());
  EXPECT_TRUE(p->PageActive);
  EXPECT_FALSE(p->CloseOnModalResult);
  p->SetPageModalResult(mrOk);
  // No "down" line follows: with CloseOnModalResult false the result is noted and the page stays
  // open, so the test deletes it itself.
  EXPECT_EQ(gLog, (std::vector<std::string>{"N up load"}));
  delete p;

  auto* made = new TUD_Made(nullptr);
  TUD_Made* created = nullptr;
  Application->CreateForm(created);
  for (TUD_Made* m : {made, created}) {
    EXPECT_FALSE(m->Visible());
    EXPECT_FALSE(m->Edit->Enabled());
    EXPECT_TRUE(m->Edit->OnEnter);
    EXPECT_TRUE(m->Edit->OnExit);
  }
}

// An inactive page passes the value on to ModalResult. An active one keeps it for PageModalResult,
// leaves ModalResult at mrNone, and closes if CloseOnModalResult is set and the value is not
// mrNone.
TEST_F(AutoForms_, PageModalResultTable) {
  struct Case {
    bool Active;
    bool CloseOn;
    int Value;
    int Read;
    int ModalResult;
    bool Closes;
  } cases[] = {
      {false, true, mrOk, mrOk, mrOk, false},
      {false, false, mrCancel, mrCancel, mrCancel, false},
      {true, false, mrOk, mrOk, mrNone, false},
      {true, true, mrOk, mrOk, mrNone, true},
      {true, true, mrNone, mrNone, mrNone, false},
  };
  for (const Case& k : cases) {
    auto* p = new TUD_Page(nullptr, &gModel);
    p->SetName("T");
    p->DoCreate();
    p->Show();
    // Set by hand after Show, so that the row decides it and not an activation.
    p->PageActive = k.Active;
    p->CloseOnModalResult = k.CloseOn;
    gLog.clear();
    p->SetPageModalResult(k.Value);
    // The page can still be read after it has closed, because its release waits for the message
    // loop that PumpMessages turns below.
    EXPECT_EQ(p->PageModalResult(), k.Read);
    EXPECT_EQ(p->ModalResult(), k.ModalResult);
    // The default OnClose writes back (restoring unless the result is OK) and releases.
    bool closed = std::find(gLog.begin(), gLog.end(), "T down commit") != gLog.end();
    EXPECT_EQ(closed, k.Closes) << k.Active << k.CloseOn << k.Value;
    PumpMessages();
    bool freed = std::find(gLog.begin(), gLog.end(), "freed T") != gLog.end();
    EXPECT_EQ(freed, k.Closes);
    // A page that closed has freed itself by now; deleting it again would be a double free.
    if (!freed) delete p;
  }
  auto* p = new TUD_Page(nullptr, &gModel);
  p->SetName("C");
  p->DoCreate();
  p->Show();
  p->PageActive = true;
  gLog.clear();
  p->SetPageModalResult(mrCancel);
  // Cancel closes the page as OK does, but the data is put back instead of committed.
  EXPECT_EQ(gLog.at(0), "C down restore");
  PumpMessages();
}

TEST_F(AutoForms_, ShowModalDialogLeavesThePageProtocolAside) {
  auto* p = new TUD_Page(nullptr, &gModel);
  p->SetName("D");
  // Queued first, because ShowModalDialog does not return until there is a result; Enter then
  // presses the default OK button.
  Soon([p] { Key(p, Qt::Key_Return, "\r"); });
  EXPECT_EQ(p->ShowModalDialog(), mrOk);
  EXPECT_FALSE(p->PageActive);
  // The default activation was taken away: nothing was loaded.
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "D up load"), 0);
}

TEST_F(AutoForms_, DownLoadAllInComponentOrderAndFindingByClass) {
  auto* host = new TUD_Page(nullptr, &gModel);
  auto* a = new TUD_Page(host, &gModel);
  a->SetName("A");
  auto* b = new TUD_Special(host, &gModel);
  b->SetName("B");
  gLog.clear();
  host->DownLoadAll(true);
  // The host itself logs nothing, and the flag true reaches both pages as "restore".
  EXPECT_EQ(gLog, (std::vector<std::string>{"A down restore", "B down restore"}));
  EXPECT_EQ(host->FindComponentOfClass<TUD_Special>(), b);
  // The search takes the first component that is of the class or derived from it: A for TUD_Page,
  // while TUD_Special passes over A and finds B.
  EXPECT_EQ(host->FindComponentOfClass<TUD_Page>(), a);
  EXPECT_EQ(host->FindComponentOfClass<TAutoForm>(), a);
  EXPECT_EQ(a->FindComponentOfClass<TUD_Special>(), nullptr);
}

TEST_F(AutoForms_, HiddenDialogButtonsStillTakeEnter) {
  auto* host = new TForm(Application);
  host->SetBounds(0, 0, 300, 200);
  auto* page = new TUD_Page(nullptr, &gModel);
  page->HideDialogButtons();
  EXPECT_FALSE(page->Cancel->Visible());
  // OK is squeezed to no height rather than hidden, so it can still act as the default button;
  // Cancel is hidden and drops out.
  EXPECT_EQ(page->Ok->Height(), 0);
  EXPECT_FALSE(page->Ok->TabStop());
  page->SetParent(host);
  ShowActive(host);
  page->Show();
  page->First->SetFocus();
  Key(page, Qt::Key_Return, "\r");
  EXPECT_EQ(page->ModalResult(), mrOk);
  // Escape finds no cancel button.
  page->SetModalResult(mrNone);
  Key(page, Qt::Key_Escape, "\x1b");
  EXPECT_EQ(page->ModalResult(), mrNone);
}

TEST_F(AutoForms_, ShowModalInDisablesOnlyWhatWasEnabledAndRestores) {
  // Without a host there is nothing to run in, and the call returns 0 at once.
  EXPECT_EQ((new TFM_Run(Application))->ShowModalIn(nullptr, "x"), 0);
  auto* host = new TForm(Application);
  host->SetCaption("Host");
  host->SetBounds(0, 0, 300, 200);
  auto* on = new TButton(host);
  on->SetParent(host);
  auto* off = new TButton(host);
  off->SetParent(host);
  // Disabled beforehand, so it must neither enter DisabledList nor be enabled at the end.
  off->SetEnabled(false);
  auto* edit = new TEdit(host);
  edit->SetParent(host);
  ShowActive(host);
  edit->SetFocus();
  ASSERT_EQ(host->ActiveControl(), edit);
  auto* about = new TFM_Run(Application);
  bool onDuring = true, offDuring = true, editDuring = true;
  std::string captionDuring;
  // Looks at the host from inside the modal loop. The locals may be captured by reference, as
  // ShowModalIn returns only after the result is set here.
  Soon([&] {
    onDuring = on->Enabled();
    offDuring = off->Enabled();
    editDuring = edit->Enabled();
    captionDuring = host->Caption();
    EXPECT_EQ(about->Parent(), host);
    EXPECT_EQ(about->BorderStyle(), bsNone);
    // The list holds what the run itself disabled, the button on and the edit, and is gone after
    // the run.
    EXPECT_EQ(about->DisabledList->Count(), 2);
    about->SetModalResult(mrOk);
  });
  EXPECT_EQ(about->ShowModalIn(host, "About the author"), mrOk);
  EXPECT_FALSE(onDuring);
  EXPECT_FALSE(offDuring);
  EXPECT_FALSE(editDuring);
  EXPECT_EQ(captionDuring, "About the author");
  EXPECT_TRUE(on->Enabled());
  EXPECT_FALSE(off->Enabled());
  EXPECT_TRUE(edit->Enabled());
  EXPECT_EQ(host->Caption(), "Host");
  EXPECT_EQ(about->DisabledList, nullptr);
  EXPECT_FALSE(about->Visible());
  EXPECT_EQ(host->ActiveControl(), edit);
}

TEST_F(AutoForms_, ShowModalInEndsWhenTheHostGoesOrTheApplicationEnds) {
  auto* host = new TForm(Application);
  auto* button = new TButton(host);
  button->SetParent(host);
  host->Show();
  auto* about = new TFM_Run(Application);
  // The form is freed together with its host, so its pointer cannot be used afterwards; the serial
  // lets Screen be asked instead.
  std::uint64_t serial = about->Serial();
  Soon([host] { delete host; });
  EXPECT_EQ(about->ShowModalIn(host, ""), mrCancel);
  // The form ran inside the host and went with it.
  EXPECT_EQ(Screen->FormBySerial(serial), nullptr);
  // A control freed meanwhile is not touched again.
  about = new TFM_Run(Application);
  auto* host2 = new TForm(Application);
  auto* gone = new TButton(host2);
  gone->SetParent(host2);
  host2->Show();
  Soon([gone, about] {
    // gone was enabled and so was disabled for the run; restoring the host must skip it now that
    // it no longer exists.
    delete gone;
    about->SetModalResult(mrOk);
  });
  EXPECT_EQ(about->ShowModalIn(host2, ""), mrOk);
  EXPECT_EQ(host2->ControlCount(), 1);  // the form itself
  // Kept for the end of the test, since the application is terminating from here on.
  Soon([] { Application->Terminate(); });
  EXPECT_EQ(about->ShowModalIn(host2, ""), mrCancel);
}
