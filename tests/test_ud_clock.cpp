// The Clock page: the clock's look acted on at once and put back by Cancel;
// the alarms edited in a copy, field by field, that only Done hands to the
// alarm timer (once); alarms that went off while the page was open stay gone;
// the page outliving its clock; the registry after Done and after Cancel.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LauncherFixture.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_Clock.h"
#include "UniversalDialog.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

// Starts with a backslash because Export puts it straight after "HKEY_CURRENT_USER"; the keys
// handed to Export start with one for the same reason.
const char* const Base = "\\UDClockTest";

// Days and fraction of a day are added into one TDateTime. Seconds and milliseconds are nought, so
// a stored When can be compared with a fresh At of the same arguments.
TDateTime At(int Y, int Mo, int D, int H, int Mi) { return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, 0, 0); }
// Monday 14 December 2026, nine in the morning (a function: the date routines
// are not there yet while globals are made).
TDateTime Today9() { return At(2026, 12, 14, 9, 0); }

// Builds the application around one page for each test: options, alarm timer and launch windows
// are globals made in SetUp and taken down in TearDown. Tests put alarms into the timer's live
// list with Add, call Open to load a page from it, then act as the dialog would: CanClose and
// DownLoadData(false) for Done, DownLoadData(true) for Cancel, UpLoadData(true) for Restore Page.
class ClockPage : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_ud_clock";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = Base;
    TRegistry raw;
    // The test key goes before options, alarms and windows are made, so that nothing an earlier
    // test saved there is loaded again.
    raw.DeleteKey(Base);
    CreateOptions();
    SetNowForTest(Today9());
    // Notes the text of a message box and answers it without showing one. A Yes/No question gets
    // No whatever Answer says; other boxes get Answer, which a test may change between steps. The
    // function holds this, so TearDown has to take it out before the fixture goes.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      if ((Type & MB_TYPEMASK) == MB_YESNO) return IDNO;
      return Answer;
    });
    AlarmTimer = new TAlarmTimer(nullptr);
    AlarmTimer->LoadAlarms();
    AlarmTimer->AutoSaveAlarms = false;
    OpenLaunchWindows();
    W = PrimaryWindow;
  }
  void TearDown() override {
    // The page goes first, while the clock and the alarm timer it works on still exist. It may be
    // null already, when a test has deleted it itself, and delete accepts that.
    delete Page;
    Page = nullptr;
    SetDialogResponderForTest(nullptr);
    DoneApplication();
    DoneLibrary();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    delete AlarmTimer;
    AlarmTimer = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    SetNowForTest(0);
    ResetRegistryLocationForTest();
  }
  // Puts the alarm at the end of the timer's live list, in the order of the calls and not by time,
  // which lets tests see that sorting is done on the page's copy. The list owns the item; the
  // returned pointer is just for looking at it.
  static TAlarmItem* Add(TDateTime When, THowOften How, const std::string& Text, int Day = 31) {
    auto item = std::make_unique<TAlarmItem>();
    item->When = When;
    item->HowOften = How;
    item->Reminder = Text;
    item->DayOfMonth = Day;
    AlarmTimer->Alarms->push_back(std::move(item));
    return AlarmTimer->Alarms->back().get();
  }
  // Keeps the order of the list, so comparing the result checks the sorting too. A null list gives
  // an empty result.
  static std::vector<std::string> Reminders(const TAlarmList* List) {
    std::vector<std::string> r;
    if (List)
      for (const auto& a : *List) r.push_back(a->Reminder);
    return r;
  }
  // One line for an alarm, with reminder, time, repeat as its number and day of the month, so that
  // whole lists can be compared before and after. A weekly alarm "second" at 8:00 on 21 December
  // gives "second 21/12/2026 08:00:00 3 31".
  static std::vector<std::string> Described(const TAlarmList* List) {
    std::vector<std::string> r;
    if (List)
      for (const auto& a : *List)
        r.push_back(a->Reminder + " " + AlarmTimeToText(a->When) + " " + IntToStr(a->HowOften) + " " +
                    IntToStr(ValidDayOfMonth(a.get())));
    return r;
  }
  // Deletes the page opened before, so a test can open one after another but must not keep a
  // pointer to the old one. The new page belongs to the fixture. UpLoadData(false) is the first
  // load; true is Restore Page.
  TUD_Clock* Open(TClock* C) {
    delete Page;
    Page = new TUD_Clock(nullptr, C);
    Page->UpLoadData(false);
    return Page;
  }
  TUD_Clock* Open() { return Open(W->Clock); }
  // The page's fields as the user would leave them.
  void Type(const std::string& Day, const std::string& Month, const std::string& Year, const std::string& Hour,
            const std::string& Min) {
    Page->edDay->SetText(Day);
    Page->cmMonth->SetText(Month);
    // The month's change handler is called by hand. The four edits get no such call: for them the
    // tests rely on setting the text being enough.
    Page->NumericChange(Page->cmMonth);
    Page->edYear->SetText(Year);
    Page->edHour->SetText(Hour);
    Page->edMin->SetText(Min);
  }
  // Has regedit write the key to a file and returns that file's text. Key is joined on as it
  // stands, so it needs its own leading backslash, as in "\\Alarms".
  static std::string Export(const std::string& Key) {
    std::string file = MakeTempDir("export") + "/clock.reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", file, std::string("HKEY_CURRENT_USER") + Base + Key});
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return ReadFile(file);
  }

  // Belongs to LaunchWindows, not to the fixture, so it is not deleted here.
  TLaunchWindow* W = nullptr;
  TUD_Clock* Page = nullptr;
  // The texts in the order they came. Tests clear this before the step they want to watch.
  std::vector<std::string> Boxes;
  int Answer = IDOK;
};

TEST_F(ClockPage, LoadsTheClockAndATimeSortedCopyOfTheAlarms) {
  // Added out of time order on purpose: the copy has to come out as first, second, third while the
  // live list stays third, first, second.
  Add(At(2026, 12, 20, 8, 0), hoWeekly, "third");
  Add(At(2026, 12, 14, 18, 5), hoNone, "first");
  Add(At(2026, 12, 15, 7, 30), hoDaily, "second");
  TClock* c = W->Clock;
  // The clock and the date format are set before Open, because the page reads them while loading.
  c->SetTwelveHour(false);
  c->SetShowSeconds(true);
  c->SetColor(clNavy);
  c->SetFontColor(clYellow);
  AlarmTimer->DateFormat = "ww mn yyyy";
  TAlarmList* live = AlarmTimer->Alarms;
  Open();
  EXPECT_EQ(Page->Caption(), "Clock & Alarm timer properties");
  EXPECT_EQ(Page->ClientWidth(), 500);
  EXPECT_EQ(Page->ClientHeight(), 250);
  EXPECT_FALSE(Page->ckTwelveHour->Checked());
  EXPECT_TRUE(Page->ckShowSeconds->Checked());
  EXPECT_TRUE(Page->ckSecondsEnabled->Checked());
  EXPECT_TRUE(Page->ckAlarmEnabled->Checked());
  EXPECT_TRUE(Page->ckShowDateAsHint->Checked());
  EXPECT_EQ(Page->shFaceColor->Brush()->Color(), clNavy);
  EXPECT_EQ(Page->shFontColor->Brush()->Color(), clYellow);
  EXPECT_EQ(Page->edDateFormat->Text(), "ww mn yyyy");
  // Loading ran no handler: the coupled boxes kept what the clock has.
  EXPECT_TRUE(c->ShowSeconds());
  EXPECT_FALSE(c->TwelveHour());
  // The copy is the page's, in time order; the timer's list is as it was.
  ASSERT_NE(Page->AlarmsCopy, nullptr);
  EXPECT_NE(Page->AlarmsCopy.get(), live);
  EXPECT_EQ(Reminders(Page->AlarmsCopy.get()), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(Reminders(live), (std::vector<std::string>{"third", "first", "second"}));
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "1 of 3");
  EXPECT_EQ(Page->edDay->Text(), "14");
  // The index counts from 0, so December is 11.
  EXPECT_EQ(Page->cmMonth->ItemIndex(), 11);
  EXPECT_EQ(Page->edYear->Text(), "2026");
  EXPECT_EQ(Page->edHour->Text(), "18");
  EXPECT_EQ(Page->edMin->Text(), "05");
  EXPECT_EQ(Page->edReminder->Text(), "first");
  EXPECT_EQ(Page->cmRepeat->ItemIndex(), hoNone);
  EXPECT_EQ(Page->lbWeekDay->Caption(), "Mon");
  // The down arrow goes to the later alarm, the up arrow back; neither beyond the ends.
  Page->udAlarmIndex->Press(btPrev);
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "2 of 3");
  EXPECT_EQ(Page->edReminder->Text(), "second");
  EXPECT_EQ(Page->cmRepeat->ItemIndex(), hoDaily);
  Page->udAlarmIndex->Press(btNext);
  // The first press goes from 2 back to 1; this one is already at the beginning and must change
  // nothing.
  Page->udAlarmIndex->Press(btNext);
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "1 of 3");
  EXPECT_TRUE(Boxes.empty());
}

// Each field read in its range, bad ones in red; a moment gone by is red but kept.
TEST_F(ClockPage, FieldValidation) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "an alarm");
  Open();
  // Valid says whether the fields make up a moment at all, Red which fields must be red. They are
  // separate because a moment gone by is valid and red at once. WeekDay is the label under test,
  // which falls back to "Day" when there is no valid date.
  struct Row {
    const char* What;
    const char* Day;
    const char* Month;
    const char* Year;
    const char* Hour;
    const char* Min;
    bool Valid;
    std::vector<TControl*> Red;
    const char* WeekDay;
  };
  // Against the fixed now of 14 December 2026, 09:00: the 13th has its three date fields red,
  // while 08:59 on the 14th has the right date and so gets red in hour and minute alone. 31 April
  // has each number in range but no such day, so day, month and year are all marked. "15/30" is
  // dated by its first number, 15 January 2027, a Friday.
  const Row rows[] = {
      {"a good date", "25", "December", "2026", "10", "30", true, {}, "Fri"},
      {"hour 24", "25", "December", "2026", "24", "30", false, {Page->edHour}, "Day"},
      {"minute 60", "25", "December", "2026", "10", "60", false, {Page->edMin}, "Day"},
      {"year 1899", "25", "December", "1899", "10", "30", false, {Page->edYear}, "Day"},
      {"year 2526", "25", "December", "2526", "10", "30", false, {Page->edYear}, "Day"},
      {"day 0", "0", "December", "2026", "10", "30", false, {Page->edDay}, "Day"},
      {"a day in hex", "$1F", "December", "2026", "10", "30", false, {Page->edDay}, "Day"},
      {"no number", "x", "December", "2026", "10", "30", false, {Page->edDay}, "Day"},
      {"31 April", "31", "April", "2027", "10", "30", false, {Page->edDay, Page->cmMonth, Page->edYear}, "Day"},
      {"29 February of a leap year", "29", "February", "2028", "10", "30", true, {}, "Tue"},
      {"a typed month 3", "1", "3", "2027", "10", "30", true, {}, "Mon"},
      {"a typed month 13", "1", "13", "2027", "10", "30", false, {Page->cmMonth}, "Day"},
      {"a month typed as its name", "1", "march", "2027", "10", "30", true, {}, "Mon"},
      {"yesterday", "13", "December", "2026", "10", "30", true, {Page->edDay, Page->cmMonth, Page->edYear}, "Sun"},
      {"earlier today", "14", "December", "2026", "08", "59", true, {Page->edHour, Page->edMin}, "Mon"},
      {"later today", "14", "December", "2026", "09", "01", true, {}, "Mon"},
      {"a monthly day with its day of month", "15/30", "January", "2027", "10", "30", true, {}, "Fri"},
  };
  const std::vector<TControl*> fields = {Page->edDay, Page->cmMonth, Page->edYear, Page->edHour, Page->edMin};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    Type(r.Day, r.Month, r.Year, r.Hour, r.Min);
    EXPECT_EQ(Page->lbWeekDay->Caption(), r.WeekDay);
    // EditedDateTime gives 0 for fields that make no moment, so 0 must not be taken for a date.
    EXPECT_EQ(Page->EditedDateTime() != 0, r.Valid);
    for (TControl* f : fields) {
      // Checked both ways: a field not listed must not be red. The same page serves all the rows,
      // so red left over from the row before would show up here.
      bool red = std::find(r.Red.begin(), r.Red.end(), f) != r.Red.end();
      EXPECT_EQ(f->Font()->Color() == clRed, red) << static_cast<TComponent*>(f)->Name();
    }
  }
  // A typed month number picks its month.
  Type("1", "3", "2027", "10", "30");
  EXPECT_EQ(Page->cmMonth->ItemIndex(), 2);
  EXPECT_EQ(Page->cmMonth->Text(), "March");
}

TEST_F(ClockPage, SmallFieldHandlers) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "an alarm");
  Open();
  Page->Show();
  Application->ProcessMessages();
  // A one-figure hour or minute gets its leading nought on leaving the field.
  Page->edHour->SetText("7");
  // The handlers are called directly, so the test does not depend on the focus really moving. "45"
  // has two figures already and must come back unchanged.
  Page->edHour->OnExit(Page->edHour);
  EXPECT_EQ(Page->edHour->Text(), "07");
  Page->edMin->SetText("5");
  Page->edMin->OnExit(Page->edMin);
  EXPECT_EQ(Page->edMin->Text(), "05");
  Page->edMin->SetText("45");
  Page->edMin->OnExit(Page->edMin);
  EXPECT_EQ(Page->edMin->Text(), "45");
  // Entering the year selects its last figure, ready to be typed over.
  Page->edYear->SetText("2026");
  Page->edYear->OnEnter(Page->edYear);
  // Positions count from 0: in "2026" a start of 3 with a length of 1 is the "6".
  EXPECT_EQ(Page->edYear->SelStart(), 3);
  EXPECT_EQ(Page->edYear->SelLength(), 1);
  EXPECT_EQ(Page->edYear->SelText(), "6");
}

TEST_F(ClockPage, AMonthlyAlarmKeepsItsDayOfTheMonth) {
  // These are in time order already, so SelectAlarm's indexes 0, 1 and 2 below are rent, last day
  // and early.
  Add(At(2026, 12, 30, 8, 0), hoMonthly, "rent", 30);
  Add(At(2026, 12, 31, 8, 0), hoMonthly, "last day", 31);
  Add(At(2027, 1, 2, 8, 0), hoMonthly, "early", 2);
  Open();
  // Before the slash stands the day of this alarm's date, after it the day of the month wanted.
  // The two can differ when a month is too short for the wanted day. For 30 and 31 both parts are
  // shown even when equal; the alarm on the 2nd, checked at the end, shows a plain "2".
  EXPECT_EQ(Page->edDay->Text(), "30/30");
  Page->edDay->SetText("15/30");
  ASSERT_TRUE(Page->StoreAlarm(false));
  // This pointer is read again after the next two stores, so StoreAlarm has to write into the item
  // in the copy and not put another in its place.
  TAlarmItem* a = Page->CurrentAlarm();
  int y, m, d;
  DecodeDate(a->When, y, m, d);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(a->DayOfMonth, 30);
  // Without "/" the day is the day of the month as well.
  Page->edDay->SetText("16");
  ASSERT_TRUE(Page->StoreAlarm(false));
  EXPECT_EQ(a->DayOfMonth, 16);
  // Another repeat has no day of the month.
  Page->cmRepeat->SetItemIndex(hoWeekly);
  ASSERT_TRUE(Page->StoreAlarm(false));
  EXPECT_EQ(a->DayOfMonth, 31);
  Page->SelectAlarm(1);
  EXPECT_EQ(Page->edDay->Text(), "31/31");
  Page->SelectAlarm(2);
  EXPECT_EQ(Page->edDay->Text(), "2");
}

// A box's click acts on the clock at once and moves the boxes it is tied to,
// which run their own handlers in turn.
TEST_F(ClockPage, CheckBoxCouplings) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "an alarm");
  // Serves twice in a row: as the clock's state before the page opens, and as what boxes and clock
  // must both show after the click.
  struct State {
    bool TwelveHour, ShowAmPm, ShowSeconds, SecondsEnabled;
  };
  struct Row {
    const char* What;
    State Start;
    std::function<TCheckBox*(TUD_Clock*)> Box;
    bool Value;
    State Boxes;
    bool ShowSecondsEnabled;
  };
  // The first row runs through a chain: from seconds shown and enabled, ticking Show Am/Pm ticks
  // Twelve Hour and clears Show Seconds, whose own handler then clears Enable Seconds, giving
  // {true, true, false, false}. In these rows Show Seconds can be ticked just when Enable Seconds
  // ends up on.
  const Row rows[] = {
      {"Show Am/Pm on: Twelve Hour on, Show Seconds off, and so Enable Seconds off", {false, false, true, true},
       [](TUD_Clock* p) { return p->ckShowAmPm; }, true, {true, true, false, false}, false},
      {"Enable Seconds off: Show Seconds off and disabled", {false, false, true, true},
       [](TUD_Clock* p) { return p->ckSecondsEnabled; }, false, {false, false, false, false}, false},
      {"Enable Seconds on: Show Seconds may be ticked", {false, false, false, false},
       [](TUD_Clock* p) { return p->ckSecondsEnabled; }, true, {false, false, false, true}, true},
      {"Show Seconds on: Show Am/Pm off", {true, true, false, true},
       [](TUD_Clock* p) { return p->ckShowSeconds; }, true, {true, false, true, true}, true},
      {"Show Seconds off: Enable Seconds off", {false, false, true, true},
       [](TUD_Clock* p) { return p->ckShowSeconds; }, false, {false, false, false, false}, false},
      {"Twelve Hour off: Show Am/Pm off", {true, true, false, false},
       [](TUD_Clock* p) { return p->ckTwelveHour; }, false, {false, false, false, false}, false},
      {"Twelve Hour on: nothing else", {false, false, false, false},
       [](TUD_Clock* p) { return p->ckTwelveHour; }, true, {true, false, false, false}, false},
  };
  TClock* c = W->Clock;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // The clock is set before Open, since the page remembers the state it finds and Cancel at the
    // end of the round must return to exactly that.
    c->SetShowAmPm(r.Start.ShowAmPm);
    c->SetTwelveHour(r.Start.TwelveHour);
    c->SetShowSeconds(r.Start.ShowSeconds);
    c->SetSecondsEnabled(r.Start.SecondsEnabled);
    Open();
    // Value is the opposite of the box's starting state in each row, so the box really changes and
    // its handler has something to act on.
    r.Box(Page)->SetChecked(r.Value);
    EXPECT_EQ(Page->ckTwelveHour->Checked(), r.Boxes.TwelveHour);
    EXPECT_EQ(Page->ckShowAmPm->Checked(), r.Boxes.ShowAmPm);
    EXPECT_EQ(Page->ckShowSeconds->Checked(), r.Boxes.ShowSeconds);
    EXPECT_EQ(Page->ckSecondsEnabled->Checked(), r.Boxes.SecondsEnabled);
    EXPECT_EQ(Page->ckShowSeconds->Enabled(), r.ShowSecondsEnabled);
    // The clock follows its boxes.
    EXPECT_EQ(c->TwelveHour(), r.Boxes.TwelveHour);
    EXPECT_EQ(c->ShowAmPm(), r.Boxes.ShowAmPm);
    EXPECT_EQ(c->ShowSeconds(), r.Boxes.ShowSeconds);
    EXPECT_EQ(c->SecondsEnabled(), r.Boxes.SecondsEnabled);
    // Cancel: the clock as the page found it.
    Page->DownLoadData(true);
    EXPECT_EQ(c->TwelveHour(), r.Start.TwelveHour);
    EXPECT_EQ(c->ShowAmPm(), r.Start.ShowAmPm);
    EXPECT_EQ(c->ShowSeconds(), r.Start.ShowSeconds);
    EXPECT_EQ(c->SecondsEnabled(), r.Start.SecondsEnabled);
  }
}

TEST_F(ClockPage, TheOtherBoxesActAtOnceAndCancelPutsThemBack) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "an alarm");
  TClock* c = W->Clock;
  NewButton(W)->Show();  // the clock is not the window's only control
  // Stands in for the user: takes the colour dialog with a colour the clock does not have yet, and
  // turns down any other dialog.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    if (Q.Kind != dkColor) return false;
    Q.Color = 0x123456;
    return true;
  });
  Open();
  // This expectation leans on the button added above.
  EXPECT_TRUE(Page->ckClockVisible->Enabled());
  Page->ckShowDateAsHint->SetChecked(false);
  EXPECT_FALSE(c->ShowHint());
  Page->ckClockVisible->SetChecked(false);
  EXPECT_FALSE(c->Visible());
  Page->ckSaveAtMidnight->SetChecked(true);
  EXPECT_TRUE(c->SaveAtMidnight);
  Page->btFaceColor->Click();
  EXPECT_EQ(c->Color(), 0x123456);
  EXPECT_EQ(Page->shFaceColor->Brush()->Color(), 0x123456);
  Page->btFontColor->Click();
  EXPECT_EQ(c->FontColor(), 0x123456);
  // The alarms stop at once; the group goes grey.
  Page->ckAlarmEnabled->SetChecked(false);
  EXPECT_FALSE(AlarmTimer->AlarmsEnabled);
  EXPECT_FALSE(Page->btNewAlarm->Enabled());
  EXPECT_FALSE(Page->edDay->Enabled());
  // Cancel also has to put back AlarmsEnabled, which belongs to the timer and not to the clock.
  Page->DownLoadData(true);
  EXPECT_TRUE(c->ShowHint());
  EXPECT_TRUE(c->Visible());
  EXPECT_FALSE(c->SaveAtMidnight);
  // Nothing in this test set black and lime before the page opened; they are what the clock
  // started with.
  EXPECT_EQ(c->Color(), clBlack);
  EXPECT_EQ(c->FontColor(), clLime);
  EXPECT_TRUE(AlarmTimer->AlarmsEnabled);
  // A cancelled colour dialog changes nothing.
  Open();
  SetDialogResponderForTest([](TDialogQuestion&) { return false; });
  Page->btFaceColor->Click();
  EXPECT_EQ(c->Color(), clBlack);
}

TEST_F(ClockPage, AnEmptyListOffersOnlyNew) {
  Open();
  Page->Show();
  Page->SetFocus();
  Application->ProcessMessages();
  // Run once more now that the page is on the screen. The load ran while it was hidden, and a
  // hidden control cannot take the focus that New is expected to have below.
  Page->UpdateAlarmControls();
  Application->ProcessMessages();
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "0 / 0");
  for (int i = 0; i < Page->AlarmGroup->ControlCount(); ++i) {
    TControl* ctl = Page->AlarmGroup->Controls(i);
    // Goes through the group's own controls, labels included, so a control added to the group
    // later has to be greyed as well or this fails.
    EXPECT_EQ(ctl->Enabled(), ctl == Page->btNewAlarm) << static_cast<TComponent*>(ctl)->Name();
  }
  EXPECT_TRUE(Page->btNewAlarm->Focused());
  // With no alarm there is nothing in the fields to check, so closing must not ask about bad data.
  EXPECT_TRUE(Page->CanClose());
  Page->btNewAlarm->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "1 of 1");
  EXPECT_TRUE(Page->edDay->Enabled());
  EXPECT_TRUE(Page->btDeleteAlarm->Enabled());
  EXPECT_TRUE(Page->edDay->Focused());
  EXPECT_EQ(Page->edReminder->Text(), "REMINDER");
  // Now is fixed at nine, and the new alarm is offered for the hour after.
  EXPECT_EQ(Page->edHour->Text(), "10");
  EXPECT_EQ(Page->cmRepeat->ItemIndex(), hoNone);
  // Delete: empty again.
  Page->btDeleteAlarm->Click();
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "0 / 0");
  EXPECT_TRUE(Page->AlarmsCopy->empty());
  EXPECT_FALSE(Page->edDay->Enabled());
  EXPECT_TRUE(Page->CanClose());
  EXPECT_TRUE(Boxes.empty());
}

// Moving on, New or Done with bad data asks: OK drops what was typed, Cancel stays.
TEST_F(ClockPage, InvalidDataIsAskedAbout) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  Add(At(2026, 12, 21, 8, 0), hoNone, "second");
  struct Row {
    const char* What;
    // CanClose gives its own result; the arrow and New have none that is looked at, so those rows
    // return true and are judged by the counter.
    std::function<bool(TUD_Clock*)> Do;
    int Answer;
    bool Result;
    const char* Counter;
  };
  // With two alarms and the first one selected, the down arrow with OK drops the typed hour and
  // reaches "2 of 2", and New with OK adds a third and selects it. With Cancel the counter stays
  // at "1 of 2".
  const Row rows[] = {
      {"Done, OK", [](TUD_Clock* p) { return p->CanClose(); }, IDOK, true, "1 of 2"},
      {"Done, Cancel", [](TUD_Clock* p) { return p->CanClose(); }, IDCANCEL, false, "1 of 2"},
      {"down arrow, OK", [](TUD_Clock* p) { p->udAlarmIndex->Press(btPrev); return true; }, IDOK, true, "2 of 2"},
      {"down arrow, Cancel", [](TUD_Clock* p) { p->udAlarmIndex->Press(btPrev); return true; }, IDCANCEL, true,
       "1 of 2"},
      {"New, Cancel", [](TUD_Clock* p) { p->NewAlarm(); return true; }, IDCANCEL, true, "1 of 2"},
      {"New, OK", [](TUD_Clock* p) { p->NewAlarm(); return true; }, IDOK, true, "3 of 3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // A fresh page for each row, so the alarm added by one New is gone before the next row counts.
    Open();
    Boxes.clear();
    Answer = r.Answer;
    Page->edHour->SetText("25");
    EXPECT_EQ(r.Do(Page), r.Result);
    // Exactly one box: leaving the alarm must not ask twice. The assertion also guards the
    // Boxes[0] that follows.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "The alarm data is invalid");
    EXPECT_EQ(Page->lbAlarmIndex->Caption(), r.Counter);
    // OK: the stored alarm is back in the fields; Cancel: the typed data stays.
    if (r.Answer == IDCANCEL) {
      EXPECT_EQ(Page->edHour->Text(), "25");
    }
    // Whatever was answered, the hour 25 must not have reached the stored alarm.
    EXPECT_EQ((*Page->AlarmsCopy)[0]->When, At(2026, 12, 20, 8, 0));
  }
  // A check box drops bad typed data without a word.
  Open();
  Boxes.clear();
  Page->edHour->SetText("25");
  Page->ckShowDateAsHint->SetChecked(false);
  // The click reloads the fields from the stored alarm, which brings 8 o'clock back as "08".
  EXPECT_EQ(Page->edHour->Text(), "08");
  EXPECT_TRUE(Boxes.empty());
}

// Cancel leaves the timer's list as it was; Done hands the copy over, once.
TEST_F(ClockPage, DoneReplacesTheTimersAlarmsOnceAndCancelLeavesThem) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  Add(At(2026, 12, 21, 8, 0), hoWeekly, "second");
  TAlarmList* live = AlarmTimer->Alarms;
  const std::vector<std::string> before = Described(live);
  // The new alarm is the third of three. The first press of the up arrow stores what was typed and
  // the second arrives at "first", which is deleted. "second" and "new one" are left, and the
  // alarms are switched off as well.
  auto edit = [this] {
    Page->btNewAlarm->Click();
    Page->edReminder->SetText("new one");
    Type("24", "December", "2026", "18", "00");
    Page->udAlarmIndex->Press(btNext);
    Page->udAlarmIndex->Press(btNext);
    Page->btDeleteAlarm->Click();
    Page->ckAlarmEnabled->SetChecked(false);
  };

  Open();
  edit();
  Page->DownLoadData(true);
  // The address is compared as well as the contents: Cancel must leave the very same list in
  // place, not an equal one.
  EXPECT_EQ(AlarmTimer->Alarms, live);
  EXPECT_EQ(Described(AlarmTimer->Alarms), before);
  EXPECT_TRUE(AlarmTimer->AlarmsEnabled);
  EXPECT_EQ(Page->AlarmsCopy, nullptr);

  Open();
  edit();
  // Taken before the commit, which leaves AlarmsCopy null. Done passes on the list object itself,
  // so the timer must afterwards hold this same address.
  TAlarmList* copy = Page->AlarmsCopy.get();
  ASSERT_TRUE(Page->CanClose());
  Page->DownLoadData(false);
  EXPECT_EQ(AlarmTimer->Alarms, copy);
  EXPECT_EQ(Page->AlarmsCopy, nullptr);
  EXPECT_FALSE(AlarmTimer->AlarmsEnabled);
  const std::vector<std::string> after = Described(AlarmTimer->Alarms);
  // The number after the time is the repeat, 3 for weekly and 0 for none; the last one is the day
  // of the month, 31 for alarms that are not monthly.
  EXPECT_EQ(after, (std::vector<std::string>{"second 21/12/2026 08:00:00 3 31", "new one 24/12/2026 18:00:00 0 31"}));
  // A second commit has nothing to hand over; Cancel and the page's end free
  // nothing of the timer's.
  Page->DownLoadData(false);
  EXPECT_EQ(AlarmTimer->Alarms, copy);
  Page->DownLoadData(true);
  delete Page;
  Page = nullptr;
  EXPECT_EQ(AlarmTimer->Alarms, copy);
  // Reads the list after the page is gone, which works just because ownership has passed to the
  // timer.
  EXPECT_EQ(Described(AlarmTimer->Alarms), after);
}

// Restore Page: the clock as the page found it and a fresh copy of the timer's alarms.
TEST_F(ClockPage, RestorePageLoadsAFreshCopy) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  Open();
  Page->btNewAlarm->Click();
  Page->ckShowDateAsHint->SetChecked(false);
  Page->edDateFormat->SetText("long");
  ASSERT_EQ(Page->AlarmsCopy->size(), 2u);
  Page->UpLoadData(true);
  EXPECT_TRUE(W->Clock->ShowHint());
  EXPECT_TRUE(Page->ckShowDateAsHint->Checked());
  // The timer's own format: text typed into the field does not reach the timer before Done, so
  // reloading finds the old one.
  EXPECT_EQ(Page->edDateFormat->Text(), "mn yyyy %");
  EXPECT_EQ(Reminders(Page->AlarmsCopy.get()), std::vector<std::string>{"first"});
  EXPECT_NE(Page->AlarmsCopy.get(), AlarmTimer->Alarms);
  EXPECT_EQ(Page->lbAlarmIndex->Caption(), "1 of 1");
}

// The timer goes on while the page is open: an alarm that went off then is not
// brought back by Done to go off a second time; an alarm the user changed is
// the user's.
TEST_F(ClockPage, AlarmsThatWentOffWhileOpenDoNotGoOffAgain) {
  Add(At(2026, 12, 14, 9, 30), hoNone, "once");
  Add(At(2026, 12, 14, 9, 45), hoDaily, "daily");
  Add(At(2026, 12, 14, 9, 40), hoNone, "changed");
  Add(At(2026, 12, 16, 12, 0), hoNone, "later");
  Open();
  // "changed" moves to tomorrow on the page.
  Page->SelectAlarm(1);
  ASSERT_EQ(Page->edReminder->Text(), "changed");
  Type("15", "December", "2026", "09", "40");
  // Moving to another alarm is what stores the typed date in the copy.
  Page->udAlarmIndex->Press(btNext);
  SetNowForTest(At(2026, 12, 14, 9, 50));
  AlarmTimer->CheckAlarms({}, false);
  // At 9:50 three are due. "changed" still rings, because the timer works on its own list, where
  // it stands at 9:40 today; the page's edit is not known there yet. The two single alarms then
  // leave the live list and the daily one moves on a day.
  EXPECT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Described(AlarmTimer->Alarms),
            (std::vector<std::string>{"daily 15/12/2026 09:45:00 2 31", "later 16/12/2026 12:00:00 0 31"}));
  Boxes.clear();
  ASSERT_TRUE(Page->CanClose());
  Page->DownLoadData(false);
  // Done brings both sides together: "once" is dropped from the copy because it rang, "changed"
  // stays with the user's new date, and "daily" takes the timer's moved time of the 15th instead
  // of the 14th still in the copy.
  EXPECT_EQ(Described(AlarmTimer->Alarms),
            (std::vector<std::string>{"changed 15/12/2026 09:40:00 0 31", "daily 15/12/2026 09:45:00 2 31",
                                      "later 16/12/2026 12:00:00 0 31"}));
  // A minute later nothing may ring. An alarm brought back with its old time would be overdue here
  // and would show a box.
  SetNowForTest(At(2026, 12, 14, 9, 51));
  AlarmTimer->CheckAlarms({}, false);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The page outlives its clock (the window drops it): Cancel, Done and the
// boxes leave it be.
TEST_F(ClockPage, CancelAfterTheClockWasRemoved) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  TLaunchWindow* w = NewLaunchWindow();
  w->SetCreateClock(true);
  ASSERT_NE(w->Clock, nullptr);
  Open(w->Clock);
  Page->ckShowSeconds->SetChecked(true);
  Page->edReminder->SetText("typed");
  w->SetCreateClock(false);
  ASSERT_EQ(w->Clock, nullptr);
  // The page has to let go of the clock when the clock is destroyed. The calls below run the
  // handlers and both ways of ending with that null.
  EXPECT_EQ(Page->Data, nullptr);
  EXPECT_EQ(Page->Clock(), nullptr);
  TAlarmList* live = AlarmTimer->Alarms;
  Page->ckTwelveHour->SetChecked(false);
  Page->btFaceColor->Click();
  EXPECT_TRUE(Page->CanClose());
  Page->DownLoadData(true);
  Page->DownLoadData(false);
  Page->UpLoadData(true);
  // Neither the Done that follows Cancel nor the reload may replace the timer's list, and the
  // reminder "typed" must not have reached it.
  EXPECT_EQ(AlarmTimer->Alarms, live);
  EXPECT_EQ(Reminders(live), std::vector<std::string>{"first"});
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ClockPage, TestShowsTheMessageAndSaveNowTheTimersAlarms) {
  Add(At(2026, 12, 20, 8, 0), hoDaily, "stand up");
  Open();
  Page->edReminder->SetText("sit down");
  Page->btTest->Click();
  ASSERT_EQ(Boxes.size(), 1u);
  // The message is made from the fields as they stand, before anything is stored: the stored alarm
  // still says "stand up".
  EXPECT_EQ(Boxes[0], "Daily alarm call :-\r\rsit down");
  // Saved now: what the timer has, not the page's edits.
  Page->btSaveAlarms->Click();
  TRegistry raw;
  // The false keeps OpenKey from creating the key, so this fails unless the button has really
  // written the first alarm.
  ASSERT_TRUE(raw.OpenKey(std::string(Base) + "\\Alarms\\00", false));
  EXPECT_EQ(raw.ReadString("Reminder"), "stand up");
  // A clock without an alarm timer beeps.
  auto* bare = new TClock(W, nullptr);
  Open(bare);
  // Other steps may have beeped before, so the difference is checked and not the count itself.
  int beeps = MessageBeepCountForTest();
  Page->btTest->Click();
  EXPECT_EQ(MessageBeepCountForTest(), beeps + 1);
  EXPECT_FALSE(Page->ckAlarmEnabled->Enabled());
  // The page goes before the clock it was opened on.
  delete Page;
  Page = nullptr;
  delete bare;
}

// While the date style is typed, the caption shows today in it (the dialog
// mirrors the caption); leaving the field brings the caption back. Done makes
// the style the timer's, Cancel does not.
TEST_F(ClockPage, DateFormatPreviewAndCommit) {
  Open();
  std::vector<std::string> captions;
  // Takes the place of the dialog, which hears of a new caption through this event. The captions
  // are gathered so that the last one reported can be checked, not just the page's own state.
  Page->OnCaptionChanged = [&](TObject*) { captions.push_back(Page->Caption()); };
  // Entering is what turns the preview on; the same change of text without it, further down,
  // leaves the caption alone.
  Page->edDateFormat->OnEnter(Page->edDateFormat);
  Page->edDateFormat->SetText("SHORT");
  EXPECT_EQ(Page->edDateFormat->Text(), "short");
  EXPECT_EQ(Page->Caption(), "14/12/26");
  Page->edDateFormat->SetText("ww mm yyyy $%");
  // Compared with the hint at the end of this test, where "ww mn yyyy" gives "Monday 14 Dec 2026",
  // mm is the month's full name and mn its short one.
  EXPECT_EQ(Page->Caption(), "Monday December 14th 2026");
  Page->edDateFormat->OnExit(Page->edDateFormat);
  EXPECT_EQ(Page->Caption(), "Clock & Alarm timer properties");
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "Clock & Alarm timer properties");
  // Outside the field a change of its text is no preview.
  Page->edDateFormat->SetText("long");
  EXPECT_EQ(Page->Caption(), "Clock & Alarm timer properties");
  Page->DownLoadData(true);
  EXPECT_EQ(AlarmTimer->DateFormat, "mn yyyy %");
  Open();
  Page->edDateFormat->SetText("ww mn yyyy");
  Page->DownLoadData(false);
  EXPECT_EQ(AlarmTimer->DateFormat, "ww mn yyyy");
  // Done must bring the clock's hint up to date too, not just store the format.
  EXPECT_EQ(W->Clock->Hint, "Monday 14 Dec 2026");
}

// The registry after Done and after Cancel: the alarms and the clock's subkey.
TEST_F(ClockPage, TheRegistryAfterDoneAndAfterCancel) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  Add(At(2026, 12, 21, 8, 0), hoMonthly, "second", 21);
  const std::string clockKey = "\\Windows\\" + W->Name() + "\\Clock";
  // Writes both parts explicitly, so the exports show what the timer and the clock hold after the
  // page has ended.
  auto save = [this] {
    AlarmTimer->SaveAlarms();
    SaveWindow(W, true);
  };
  save();
  const std::string alarmsBefore = Export("\\Alarms");
  const std::string clockBefore = Export(clockKey);
  // Makes sure the first exports have something in them; otherwise the comparison after Cancel
  // could pass on two empty texts.
  ASSERT_NE(alarmsBefore.find("\"Reminder\"=\"first\""), std::string::npos) << alarmsBefore;
  ASSERT_NE(clockBefore.find("\"ShowSeconds\"=\"No\""), std::string::npos) << clockBefore;

  struct Row {
    const char* What;
    bool Done;
  };
  // Cancel has to come first: its exports are compared with the ones made before the loop, and
  // Done changes the timer and the clock for good.
  for (const Row& r : {Row{"Cancel", false}, Row{"Done", true}}) {
    SCOPED_TRACE(r.What);
    Open();
    Page->btNewAlarm->Click();
    Page->edReminder->SetText("new one");
    Page->cmRepeat->SetItemIndex(hoYearly);
    Type("24", "December", "2026", "18", "00");
    Page->udAlarmIndex->Press(btNext);
    Page->udAlarmIndex->Press(btNext);
    // Two presses lead from the new third alarm to the first. The assertion makes sure the change
    // below is typed into the right one.
    ASSERT_EQ(Page->edReminder->Text(), "first");
    // No arrow is pressed after this, so with Done it is up to CanClose to store the text.
    Page->edReminder->SetText("first, changed");
    Page->edDateFormat->SetText("short");
    // Enable Seconds comes first, because Show Seconds cannot be ticked while it is off.
    Page->ckSecondsEnabled->SetChecked(true);
    Page->ckShowSeconds->SetChecked(true);
    Page->ckAlarmEnabled->SetChecked(false);
    if (r.Done) {
      ASSERT_TRUE(Page->CanClose());
      Page->DownLoadData(false);
    } else {
      Page->DownLoadData(true);
    }
    save();
    const std::string alarms = Export("\\Alarms");
    const std::string clock = Export(clockKey);
    if (!r.Done) {
      EXPECT_EQ(alarms, alarmsBefore);
      EXPECT_EQ(clock, clockBefore);
      continue;
    }
    // Each line is looked for anywhere in the export, so this shows that the values were written
    // but not under which alarm. The count of 3 is the two old alarms and the new one; 6 is the
    // yearly repeat.
    for (const char* line :
         {"\"DateFormat\"=\"short\"", "\"Enabled\"=\"No\"", "\"Count\"=\"3\"", "\"Interval\"=\"Seconds\"",
          "\"Reminder\"=\"first, changed\"", "\"When\"=\"20/12/2026 08:00:00\"", "\"Reminder\"=\"second\"",
          "\"DayOfMonth\"=\"21\"", "\"Reminder\"=\"new one\"", "\"When\"=\"24/12/2026 18:00:00\"",
          "\"HowOften\"=\"6\""})
      EXPECT_NE(alarms.find(line), std::string::npos) << line << "\n" << alarms;
    EXPECT_NE(clock.find("\"ShowSeconds\"=\"Yes\""), std::string::npos) << clock;
  }
}

// The page at its size: every control inside its parent, none over another.
TEST_F(ClockPage, Screenshot) {
  Add(At(2026, 12, 30, 8, 0), hoMonthly, "Pay the rent", 30);
  Add(At(2027, 1, 4, 9, 15), hoWeekly, "Team meeting");
  Open();
  // As the settings dialog shows it: without a frame of its own.
  Page->SetBorderStyle(bsNone);
  Page->SetClientWidth(500);
  Page->SetClientHeight(250);
  Page->Show();
  Application->ProcessMessages();
  // Calls itself for the controls inside controls, which is why it is a std::function with a name
  // and not a plain auto lambda.
  std::function<void(TWinControl*)> check = [&](TWinControl* Parent) {
    std::vector<TControl*> shown;
    // Hidden controls and those with no height take up no room and are left out; the page's own OK
    // button is shrunk to nothing in that way inside the dialog.
    for (int i = 0; i < Parent->ControlCount(); ++i)
      if (Parent->Controls(i)->Visible() && Parent->Controls(i)->Height() > 0) shown.push_back(Parent->Controls(i));
    for (size_t i = 0; i < shown.size(); ++i) {
      TControl* a = shown[i];
      std::string an = static_cast<TComponent*>(a)->Name();
      EXPECT_GE(a->Left(), 0) << an;
      EXPECT_GE(a->Top(), 0) << an;
      EXPECT_LE(a->Left() + a->Width(), Parent->ClientWidth()) << an;
      EXPECT_LE(a->Top() + a->Height(), Parent->ClientHeight()) << an;
      for (size_t j = i + 1; j < shown.size(); ++j) {
        TControl* b = shown[j];
        // Two rectangles are apart when one ends before the other begins, across or down. Touching
        // counts as apart: a control at 10 with a width of 20 ends at 30, and its neighbour may
        // start at 30.
        bool apart = a->Left() + a->Width() <= b->Left() || b->Left() + b->Width() <= a->Left() ||
                     a->Top() + a->Height() <= b->Top() || b->Top() + b->Height() <= a->Top();
        EXPECT_TRUE(apart) << an << " and " << static_cast<TComponent*>(b)->Name();
      }
      if (auto* w = dynamic_cast<TWinControl*>(a)) check(w);
    }
  };
  check(Page);
  // The folder is made first, as saving an image does not create it.
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  QImage img = Page->Widget()->grab().toImage();
  EXPECT_EQ(img.width(), 500);
  EXPECT_EQ(img.height(), 250);
  img.save(QString::fromStdString(BuildDir() + "/screenshots/ud_clock.png"));
}

// ---- In the settings dialog.

class ClockInTheDialog : public ClockPage {
protected:
  void SetUp() override {
    ClockPage::SetUp();
    testsupport::CreateMainFormSplashHeld();
  }
  // Runs Inside once the dialog shows its page; Inside must end the dialog.
  int WhileOpen(TLaunchWindow* Window, const std::function<void(TUniversalDialog*)>& Inside) {
    bool ran = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TUniversalDialog* d = ActiveUniversalDialog();
      if (ran || !d || !d->Visible() || !d->CurrentPage) return;
      // Set before Inside runs, since Inside may process messages itself and a further tick must
      // not start it a second time.
      ran = true;
      timer.stop();
      Inside(d);
    });
    // Started before the dialog is shown, because the next call does not return until the dialog
    // is closed; the timer then fires from the dialog's own event loop, every 10 ms until there is
    // a page.
    timer.start();
    int r = ShowUniversalDialog(dpClock, Window);
    // Catches a dialog that closed before its page was seen; without this the checks in Inside
    // would be skipped unnoticed.
    EXPECT_TRUE(ran);
    return r;
  }
};

// The Launch Window page takes the clock away while the Clock page is open;
// Cancel then puts the window back without the page touching a freed clock.
TEST_F(ClockInTheDialog, CancelAfterTheClockWasRemoved) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  TLaunchWindow* w = NewLaunchWindow();
  w->SetCreateClock(true);
  TAlarmList* live = AlarmTimer->Alarms;
  int r = WhileOpen(w, [&](TUniversalDialog* d) {
    auto* clock = dynamic_cast<TUD_Clock*>(d->CurrentPage);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(d->Caption(), "Clock & Alarm timer properties");
    clock->ckShowSeconds->SetChecked(true);
    clock->btNewAlarm->Click();
    d->PageControl->SetActivePage(d->tbLaunchWindow);
    // Called by hand because choosing the active page from code does not raise the change event a
    // user's click would.
    d->PageControlChange(d->PageControl);
    auto* windowPage = d->CurrentPage;
    ASSERT_NE(windowPage, nullptr);
    // Found by its name, so this test does not need the other page's class.
    auto* create = dynamic_cast<TCheckBox*>(windowPage->FindComponent("ckCreateClock"));
    ASSERT_NE(create, nullptr);
    create->SetChecked(false);
    EXPECT_EQ(w->Clock, nullptr);
    d->btCancel->Click();
  });
  EXPECT_EQ(r, mrCancel);
  // The window has a clock again after Cancel, and it must show no seconds although they were
  // ticked on the clock that was taken away.
  ASSERT_NE(w->Clock, nullptr);
  EXPECT_FALSE(w->Clock->ShowSeconds());
  EXPECT_EQ(AlarmTimer->Alarms, live);
  EXPECT_EQ(Reminders(live), std::vector<std::string>{"first"});
}

// The page's own OK is the dialog's Done.
TEST_F(ClockInTheDialog, OkIsDone) {
  Add(At(2026, 12, 20, 8, 0), hoNone, "first");
  int r = WhileOpen(W, [&](TUniversalDialog* d) {
    auto* clock = dynamic_cast<TUD_Clock*>(d->CurrentPage);
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->btCancel->Visible());
    // The page's OK has no height but is not hidden like Cancel, so it is out of sight and can
    // still be clicked below.
    EXPECT_EQ(clock->btOK->Height(), 0);
    // Lets the dialog finish drawing before its picture is taken.
    Application->ProcessMessages();
    QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
    d->Widget()->grab().save(QString::fromStdString(BuildDir() + "/screenshots/ud_clock_dialog.png"));
    clock->edReminder->SetText("kept");
    clock->btOK->Click();
  });
  EXPECT_EQ(r, mrOk);
  // Shows that the click went the whole way: the text typed last was stored and the copy handed to
  // the timer.
  EXPECT_EQ(Reminders(AlarmTimer->Alarms), std::vector<std::string>{"kept"});
}

}  // namespace
