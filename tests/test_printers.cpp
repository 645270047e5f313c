// Printers and the printer timer, on a fake spooler: how a document is printed
// on a chosen printer, the default switched for a while and put back (also
// when printing failed, while a box is open, at exit), the notices to the main
// form, the printer's state and control.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FileOperations.h"
#include "Forms.h"
#include "LaunchButton.h"
#include "Menus.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShellContextMenus.h"
#include "ShellItems.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UniversalTimer.h"
#include "WinSpool.h"
#include "WinUser.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The main form counts the notices that the default printer changed.
class NoticeForm : public TForm {
public:
  explicit NoticeForm(TComponent* AOwner) : TForm(AOwner) {}
  // Counts the notice and still passes it on, so the form handles it as usual.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_USER + 501) ++Notices;
    TForm::Dispatch(Message);
  }
  int Notices = 0;
};
// One form serves the whole suite, so its count carries over from test to test until SetUp zeroes
// it.
NoticeForm* gMain = nullptr;

using Log = std::vector<std::string>;

// The fake spooler works on the Printers vector itself: a test sets a printer's flags there before
// a call and reads the effects there afterwards. Time comes from a set clock, and timers run when
// a test ticks them, so no test waits for a real countdown.
class PrintersTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_printers";
    static char* argv[] = {name, nullptr};
    if (!Application) InitApplication(argc, argv);
    if (!gMain) Application->CreateForm(gMain);
    // A type that prints to a chosen printer, one that prints only on the
    // default, and the print program they run.
    MakeFakeProgram(WinToLinux("C:\\Tools\\fakeprint"));
    SetClassesValue(".lpt2", "lumorra.printto");
    SetClassesValue("lumorra.printto\\shell\\print\\command", "C:\\Tools\\fakeprint \"%1\"");
    SetClassesValue("lumorra.printto\\shell\\printto\\command", "C:\\Tools\\fakeprint /p \"%2\" \"%1\"");
    SetClassesValue(".lpo", "lumorra.printonly");
    SetClassesValue("lumorra.printonly\\shell\\print\\command", "C:\\Tools\\fakeprint \"%1\"");
    // No program is made at this path, so printing this type fails at the launch, after the
    // default has been switched.
    SetClassesValue(".lpm", "lumorra.missing");
    SetClassesValue("lumorra.missing\\shell\\print\\command", "C:\\Tools\\gone \"%1\"");
  }
  void SetUp() override {
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    Dir = MakeTempDir("docs");
    Printers = {{"Laser", "file:/dev/null", true}, {"Office Jet", "usb://jet"}, {"Fax", "FAX:"}};
    // The spooler gets the vector's address. Tests may assign new contents to Printers, but the
    // vector must outlive its use, which is why TearDown passes null.
    SetFakeSpoolerForTest(&Printers);
    FakeSpoolerLogForTest().clear();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      // The mask drops the icon and button flags, leaving the kind of box. A yes/no box takes the
      // next queued answer, or IDNO when none is queued; other boxes get IDOK.
      if ((Type & MB_TYPEMASK) == MB_YESNO) {
        int a = Answers.empty() ? IDNO : Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        return a;
      }
      return IDOK;
    });
    Options = new TOptions();
    Options->data.ForcePrintTo = true;
    Options->data.ForcePrintToTimeOut = 20;
    T0 = EncodeDate(2026, 12, 16) + 0.5;
    SetNowForTest(T0);
    // Notices of the tests before are delivered now.
    Application->ProcessMessages();
    // Zeroed only after the queue is drained, or a late notice from an earlier test would be
    // counted in this one.
    gMain->Notices = 0;
  }
  void TearDown() override {
    // A restore still pending goes with the timer, quietly.
    delete PrinterTimer;
    // Deleting the timer also clears the global pointer. It has to happen before the clock,
    // options and spooler are taken away, because the destructor may still put the default back
    // through them.
    EXPECT_EQ(PrinterTimer, nullptr);
    SetNowForTest(0);
    delete Options;
    Options = nullptr;
    SetFakeSpoolerForTest(nullptr);
    SetMessageBoxResponderForTest(nullptr);
    // A test that left this set would hold up the restores of the tests after it.
    EXPECT_FALSE(ModalBusy);
  }
  std::string Doc(const std::string& Name) {
    WriteFile(Dir + "/" + Name, "text");
    return LinuxToWin(Dir + "/" + Name);
  }
  std::string Default() {
    std::string d;
    FindDefaultPrinter(d);
    return d;
  }
  // Moves the clock to S seconds after T0, not after the last call. TDateTime counts in days,
  // hence the 86400. The clock alone fires nothing; that takes a tick.
  void Seconds(double S) { SetNowForTest(T0 + S / 86400.0); }
  // Delivers the posted notices.
  int Notices(int Expected) {
    // Waits up to two seconds for the expected count, then handles what is still queued, so that a
    // surplus notice shows up in the returned number too.
    WaitFor([&] { return gMain->Notices >= Expected; }, 2000);
    Application->ProcessMessages();
    return gMain->Notices;
  }

  std::string Out, Dir;
  std::vector<TFakePrinter> Printers;
  std::vector<std::string> Boxes;
  std::deque<int> Answers;
  TDateTime T0 = 0;
};

// PreparePrintTo decides without printing: whether to go on, whether the default was switched for
// a while, and whether the plain "Print" command is to be used. Only the forced switch leaves a
// timer. An agreed fax also changes the default, but for good: Switched stays false and nothing is
// pending.
TEST_F(PrintersTest, HowADocumentIsPrintedOnAChosenPrinter) {
  struct Case {
    const char* What;
    const char* Ext;
    const char* Printer;
    bool Force;
    int Answer;
    bool Result, Switched, UsePrint;
    const char* DefaultAfter;
    bool Pending;
  } cases[] = {
      {"type with PrintTo", ".lpt2", "\"Office Jet\"", true, 0, true, false, false, "Laser", false},
      {"on the default", ".lpo", "Laser", false, 0, true, false, true, "Laser", false},
      {"no printer named", ".lpo", "", false, 0, true, false, true, "Laser", false},
      {"another printer, no forcing", ".lpo", "Office Jet", false, 0, false, false, false, "Laser", false},
      {"another printer, forced", ".lpo", "\"Office Jet\"", true, 0, true, true, true, "Office Jet", true},
      {"fax, agreed", ".lpo", "Fax", true, IDYES, true, false, true, "Fax", false},
      {"fax, refused", ".lpo", "Fax", true, IDNO, false, false, false, "Laser", false},
      {"unknown printer", ".lpo", "Nowhere", true, 0, false, false, true, "Laser", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Earlier cases change the default, so each one starts again with Laser.
    Printers = {{"Laser", "file:/dev/null", true}, {"Office Jet", "usb://jet"}, {"Fax", "FAX:"}};
    Options->data.ForcePrintTo = c.Force;
    if (c.Answer) Answers.push_back(c.Answer);
    // Both start as true, so a false result proves that the call has written them.
    bool switched = true, usePrint = true;
    EXPECT_EQ(PreparePrintTo(Doc(std::string("doc") + c.Ext), c.Printer, switched, usePrint), c.Result);
    EXPECT_EQ(switched, c.Switched);
    EXPECT_EQ(usePrint, c.UsePrint);
    EXPECT_EQ(Default(), c.DefaultAfter);
    // The timer exists but is not running yet: it already holds the printer to put back, while the
    // countdown starts only once the print call has been made.
    EXPECT_EQ(PrinterTimer != nullptr && PrinterTimer->Enabled() == false && PrinterTimer->PrinterName == "Laser",
              c.Pending);
    delete PrinterTimer;
    Answers.clear();
  }
}

TEST_F(PrintersTest, TheDefaultIsSwitchedAndPutBackAfterTheTimeout) {
  // As with ShellExecute, a result above 32 means success.
  EXPECT_GT(ExecuteFile("PrintTo", Doc("letter.lpo"), "\"Office Jet\""), 32);
  std::vector<FakeRun> runs = FakeRuns(Out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Args, std::vector<std::string>({Dir + "/letter.lpo"}));  // "Print", no printer
  EXPECT_EQ(Default(), "Office Jet");
  EXPECT_EQ(Notices(1), 1);
  EXPECT_EQ(PrinterTimerSecondsLeft(), 20);
  Seconds(12.5);
  // Part seconds are rounded up: 20 - 12.5 leaves 7.5, shown as 8. The box below gives the same
  // number.
  EXPECT_EQ(PrinterTimerSecondsLeft(), 8);
  // A plain Print meanwhile would go to the switched printer.
  EXPECT_EQ(ExecuteFile("Print", Doc("other.lpo"), ""), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The default printer is in flux.\rTry again in 8 seconds or use \"Print To\".");
  Seconds(20);
  UniTimerTickForTest();
  EXPECT_EQ(Default(), "Laser");
  EXPECT_EQ(PrinterTimerSecondsLeft(), 0);
  EXPECT_EQ(Notices(2), 2);
  // Exactly one switch and one restore; the refused Print did not touch the spooler.
  EXPECT_EQ(FakeSpoolerLogForTest(), Log({"default Office Jet", "default Laser"}));
}

TEST_F(PrintersTest, AFailedPrintPutsTheDefaultBackToo) {
  // The switch comes before the launch, so a failed launch leaves the other printer as default
  // with the countdown pending.
  EXPECT_LE(ExecuteFile("PrintTo", Doc("letter.lpm"), "\"Office Jet\""), 32);
  EXPECT_EQ(Default(), "Office Jet");
  EXPECT_GE(PrinterTimerSecondsLeft(), 1);
  // The tick fires the pending timer although the clock has not moved.
  UniTimerTickForTest();
  EXPECT_EQ(Default(), "Laser");
}

// At the second switch the default is Office Jet, itself only temporary. Taking that as the
// printer to put back would lose Laser, the user's own choice.
TEST_F(PrintersTest, ASecondSwitchKeepsTheFirstPrinterToPutBack) {
  Printers.push_back({"Third", "usb://third"});
  ASSERT_GT(ExecuteFile("PrintTo", Doc("a.lpo"), "\"Office Jet\""), 32);
  Seconds(5);
  ASSERT_GT(ExecuteFile("PrintTo", Doc("b.lpo"), "Third"), 32);
  EXPECT_EQ(Default(), "Third");
  // The countdown runs afresh from the second print.
  EXPECT_EQ(PrinterTimerSecondsLeft(), 20);
  UniTimerTickForTest();
  EXPECT_EQ(Default(), "Laser");
}

TEST_F(PrintersTest, ARestoreWaitsWhileABoxIsOpen) {
  ASSERT_GT(ExecuteFile("PrintTo", Doc("a.lpo"), "\"Office Jet\""), 32);
  // The tick comes one second after the timeout but must leave the default alone while this is
  // set. The restore stays pending and a later tick carries it out.
  ModalBusy = true;
  Seconds(21);
  UniTimerTickForTest();
  EXPECT_EQ(Default(), "Office Jet");
  // Overdue but pending: still at least a second, never 0 or less.
  EXPECT_EQ(PrinterTimerSecondsLeft(), 1);
  Seconds(60);
  EXPECT_EQ(PrinterTimerSecondsLeft(), 1);
  ModalBusy = false;
  UniTimerTickForTest();
  EXPECT_EQ(Default(), "Laser");
  EXPECT_EQ(PrinterTimerSecondsLeft(), 0);
}

TEST_F(PrintersTest, APendingRestoreIsCarriedOutAtExit) {
  ASSERT_GT(ExecuteFile("PrintTo", Doc("a.lpo"), "\"Office Jet\""), 32);
  EXPECT_EQ(Notices(1), 1);
  // The destructor puts the default back at once, without waiting for the countdown and without
  // posting a second notice.
  delete PrinterTimer;
  EXPECT_EQ(PrinterTimer, nullptr);
  EXPECT_EQ(Default(), "Laser");
  // Nothing goes to windows that are going themselves.
  Application->ProcessMessages();
  EXPECT_EQ(gMain->Notices, 1);
}

// Without a countdown (0 or less) the default is back as soon as the print
// call returns; beyond a day the countdown is a day.
TEST_F(PrintersTest, TimeoutsOutOfRangeStillRestore) {
  // The form's count is not reset between the rounds, so the expected total grows with them: 2
  // after the first, 4 after the second.
  int notices = 0;
  for (int timeout : {0, -5}) {
    SCOPED_TRACE(timeout);
    Printers = {{"Laser", "file:/dev/null", true}, {"Office Jet", "usb://jet"}};
    Options->data.ForcePrintToTimeOut = timeout;
    ASSERT_GT(ExecuteFile("PrintTo", Doc("a.lpo"), "\"Office Jet\""), 32);
    EXPECT_EQ(Default(), "Laser");
    EXPECT_EQ(PrinterTimerSecondsLeft(), 0);
    // Switched and put back.
    notices += 2;
    EXPECT_EQ(Notices(notices), notices);
  }
  Options->data.ForcePrintToTimeOut = 1000000;
  ASSERT_GT(ExecuteFile("PrintTo", Doc("a.lpo"), "\"Office Jet\""), 32);
  EXPECT_EQ(Default(), "Office Jet");
  ASSERT_NE(PrinterTimer, nullptr);
  // 1000000 seconds is more than a day's 86400, so the interval is cut to 86400000 milliseconds.
  EXPECT_EQ(PrinterTimer->Interval(), 24u * 60 * 60 * 1000);
  UniTimerTickForTest();
  EXPECT_EQ(Default(), "Laser");
}

TEST_F(PrintersTest, StateNoticeAndControl) {
  Printers[1].Paused = true;
  Printers[1].Jobs = 3;
  bool paused = false;
  int jobs = 0;
  std::string port;
  // The result tells whether the printer is the default, not whether it was found: it is false
  // here although the state has been filled in. An empty or unknown name gives false as well.
  EXPECT_FALSE(GetPrinterState("Office Jet", paused, jobs, port));
  EXPECT_TRUE(paused);
  EXPECT_EQ(jobs, 3);
  EXPECT_EQ(port, "usb://jet");
  EXPECT_TRUE(GetPrinterState("Laser", paused, jobs, port));
  EXPECT_FALSE(paused);
  EXPECT_FALSE(GetPrinterState("", paused, jobs, port));
  EXPECT_FALSE(GetPrinterState("Missing", paused, jobs, port));

  bool switched, usePrint;
  // A paused printer brings up a box but does not stop the printing: the result is still true.
  EXPECT_TRUE(PreparePrintTo(Doc("a.lpt2"), "Office Jet", switched, usePrint));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The printer Office Jet is paused.\rThere are 3 jobs in the print queue.");

  // The commands are 1 to pause, 2 to resume and 3 to purge. Numbers outside that range and
  // unknown printers are turned down before anything reaches the spooler, as the empty log shows.
  EXPECT_FALSE(ControlPrinter("Office Jet", 4));
  EXPECT_FALSE(ControlPrinter("Office Jet", 0));
  EXPECT_FALSE(ControlPrinter("Missing", 1));
  EXPECT_TRUE(FakeSpoolerLogForTest().empty());
  EXPECT_TRUE(ControlPrinter("Office Jet", 2));
  EXPECT_TRUE(ControlPrinter("Office Jet", 3));
  EXPECT_TRUE(ControlPrinter("Laser", 1));
  EXPECT_EQ(FakeSpoolerLogForTest(), Log({"resume Office Jet", "purge Office Jet", "pause Laser"}));
  EXPECT_FALSE(Printers[1].Paused);
  EXPECT_EQ(Printers[1].Jobs, 0);
  EXPECT_TRUE(Printers[0].Paused);
}

TEST_F(PrintersTest, ARefusedSwitchIsReportedAndStartsNoTimer) {
  // The spooler turns the switch down. With the default unchanged there is nothing to put back, so
  // no timer may be left behind.
  Printers[1].RefuseDefault = true;
  bool switched = true, usePrint = false;
  EXPECT_FALSE(PreparePrintTo(Doc("a.lpo"), "Office Jet", switched, usePrint));
  EXPECT_FALSE(switched);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Printer : Office Jet\rUnable to set as default.");
  EXPECT_EQ(PrinterTimer, nullptr);
  EXPECT_EQ(Default(), "Laser");
}

TEST_F(PrintersTest, APrinterThatCannotBeReadIsNotTakenForTheDefault) {
  // Laser is still the default, but its state cannot be read. With forcing off, a type that has
  // only "Print" may go ahead just when the named printer is known to be the default.
  Printers[0].Unreadable = true;
  bool paused, switched, usePrint;
  int jobs;
  std::string port;
  EXPECT_FALSE(GetPrinterState("Laser", paused, jobs, port));
  Options->data.ForcePrintTo = false;
  // "Print" would go to whatever the default is; refused instead.
  EXPECT_FALSE(PreparePrintTo(Doc("a.lpo"), "Laser", switched, usePrint));
}

// A printer chosen in a document's Print To menu, and the document, reach the
// print program as one argument each, whatever their names hold; a printer
// named in a parameter is the one made the default.
TEST_F(PrintersTest, PrintToHandsThePrinterAndTheDocumentOverWhole) {
  // Quotes, backslashes and tabs are what can break a command line apart. A backslash before a
  // quote, or at the very end before the closing one, would escape that quote if it were not
  // doubled.
  const std::vector<std::string> names = {"Jet \"Pro\" 5", "a\"b", "share\\\" x", "tab\tjet", "ends\\", "Office Jet"};
  Printers = {{"Laser", "file:/dev/null", true}};
  for (const std::string& n : names) Printers.push_back({n, "usb://jet"});
  const std::string doc = Doc("say \"hi\" -x.lpt2");
  auto* menu = new TPopupMenu(nullptr);
  TPIDLHolder l(GetIDList(doc.c_str()));
  ASSERT_NE(l.PIDL, nullptr);
  ContextMenu->Insert(menu, 0, l.PIDL);
  TMenuItem* printTo = nullptr;
  for (int i = 0; i < menu->Items()->Count(); ++i)
    if (menu->Items()->Items(i)->Caption() == "Print To") printTo = menu->Items()->Items(i);
  ASSERT_NE(printTo, nullptr);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    TMenuItem* item = nullptr;
    for (int i = 0; i < printTo->Count(); ++i) {
      std::string data;
      ContextMenu->GetContextItemVerb(printTo->Items(i), data);
      // Items are matched by the printer name they carry, not by their caption.
      if (data == n) item = printTo->Items(i);
    }
    ASSERT_NE(item, nullptr);
    item->Click();
    std::vector<FakeRun> runs = FakeRuns(Out);
    ASSERT_EQ(runs.size(), 1u);
    // This type has a printto command, so %2 becomes the printer and %1 the document, each as a
    // single argument.
    EXPECT_EQ(runs[0].Args, std::vector<std::string>({"/p", n, Dir + "/say \"hi\" -x.lpt2"}));
    // Emptied after each click, so that the one run found next time belongs to the next printer.
    fs::remove_all(Out);
    fs::create_directories(Out);
  }
  // The menu's items are taken out while the menu still exists. ContextMenu outlives this test, so
  // its lists are freed and set to null, leaving no dangling pointer for a later one.
  ContextMenu->RemoveContextItems(menu);
  delete menu;
  FreePIDL(ContextMenu->IDList);
  ContextMenu->IDList = nullptr;
  FreePIDL(ContextMenu->TargetIDList);
  ContextMenu->TargetIDList = nullptr;

  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    std::string param;
    // Now the way through a parameter: the name is quoted here and must come out of PreparePrintTo
    // unchanged as the default. The .lpo type has no printto command, which forces the switch.
    QuoteParam(n, param);
    bool switched = false, usePrint = false;
    EXPECT_TRUE(PreparePrintTo(Doc("a.lpo"), param, switched, usePrint));
    EXPECT_TRUE(switched);
    EXPECT_EQ(Default(), n);
    delete PrinterTimer;
    // Leaves Laser as the only default, so that every name in the list really needs a switch.
    for (TFakePrinter& p : Printers) p.Default = p.Name == "Laser";
  }
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A document dropped on a printer's button, or dragged onto the printer, is
// printed there: the printer reaches the print program as one argument.
TEST_F(PrintersTest, ADocumentDroppedOnAPrinterIsPrintedThereWhole) {
  const std::vector<std::string> names = {"Office Jet", "Jet \"Pro\" 5", "tab\tjet"};
  Printers = {{"Laser", "file:/dev/null", true}};
  for (const std::string& n : names) Printers.push_back({n, "usb://jet"});
  const std::string doc = Doc("say \"hi\".lpt2");
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    TPIDLHolder printer(testsupport::FindInSpecialFolder(CSIDL_PRINTERS, [&](LPCITEMIDLIST Item) {
      std::string name;
      GetPrinterOfPIDL(Item, name);
      return name == n;
    }));
    ASSERT_NE(printer.PIDL, nullptr);
    auto* button = new TLaunchButton(gMain);
    // The button gets a copy because the holder's own list is used again for the drag below.
    button->SetIDList(CopyPIDL(printer.PIDL));
    button->DropOnButton({doc});
    auto* drag = new TFileDragDrop;
    drag->SetSource(doc);
    drag->SetTargetIDList(printer.PIDL);
    EXPECT_TRUE(drag->ExecuteTargetVerb());
    // Both ways have been taken by now, so two runs are expected, and both must show the same
    // arguments.
    std::vector<FakeRun> runs = FakeRuns(Out, 2);
    ASSERT_EQ(runs.size(), 2u);
    for (const FakeRun& r : runs) EXPECT_EQ(r.Args, std::vector<std::string>({"/p", n, Dir + "/say \"hi\".lpt2"}));
    delete drag;
    delete button;
    fs::remove_all(Out);
    fs::create_directories(Out);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// Called directly, the change is lasting and silent: no box, not even for the unknown printer, and
// one notice in all, from the call that succeeded.
TEST_F(PrintersTest, MakingADefaultChangesOnlyTheDefault) {
  EXPECT_TRUE(MakeDefaultPrinter("Office Jet"));
  EXPECT_EQ(Default(), "Office Jet");
  EXPECT_FALSE(Printers[0].Default);
  EXPECT_FALSE(MakeDefaultPrinter("Missing"));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Notices(1), 1);
}

}  // namespace
