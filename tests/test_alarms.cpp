#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Initialise.h"
#include "Registry.h"
#include "SysUtils.h"
#include "WinReg.h"
#include "WinUser.h"

namespace {

const std::string kKey = "\\AlarmTest\\Alarms";

TDateTime At(int Y, int Mo, int D, int H, int Mi, int S = 0) { return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, 0); }

class Alarms : public ::testing::Test {
protected:
  void SetUp() override {
    ResetRegistryLocationForTest();
    TRegistry raw;
    raw.DeleteKey("\\AlarmTest");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT Type) {
      Boxes.push_back(Text);
      Types.push_back(Type);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    SetNowForTest(0);
  }
  // A timer whose alarms live in the test's key.
  std::unique_ptr<TAlarmTimer> NewTimer() {
    auto t = std::make_unique<TAlarmTimer>(nullptr);
    t->AutoSaveAlarms = false;
    t->ReadAlarms(HKEY_CURRENT_USER, kKey);
    return t;
  }
  static void Add(TAlarmTimer& T, TDateTime When, THowOften How, const std::string& Text, int Day = 31) {
    auto item = std::make_unique<TAlarmItem>();
    item->When = When;
    item->HowOften = How;
    item->Reminder = Text;
    item->DayOfMonth = Day;
    T.Alarms->push_back(std::move(item));
  }
  std::vector<std::string> Boxes;
  std::vector<UINT> Types;
};

std::string Reminders(const std::vector<std::string>& Boxes) {
  std::string s;
  for (const std::string& b : Boxes) {
    size_t p = b.find(":-\r\r");
    size_t e = b.find('\r', p + 4);
    s += (s.empty() ? "" : ",") + b.substr(p + 4, e == std::string::npos ? e : e - p - 4);
  }
  return s;
}

// Hourly, daily, weekly and one-off alarms go off at their minute and repeat;
// they survive a save and a load; those that fell due while the program was
// stopped are shown once as missed, hourly ones only moved on.
TEST_F(Alarms, FireRepeatSurviveAndMissedOnce) {
  SetNowForTest(At(2026, 12, 14, 9, 0));  // a Monday
  auto t = NewTimer();
  Add(*t, At(2026, 12, 14, 9, 15), hoHourly, "hour");
  Add(*t, At(2026, 12, 14, 9, 30), hoDaily, "day");
  Add(*t, At(2026, 12, 14, 10, 0), hoWeekly, "week");
  Add(*t, At(2026, 12, 14, 10, 0), hoNone, "once");

  struct Step {
    TDateTime Now;
    std::string Fired;  // reminders in the order shown
  };
  const std::vector<Step> running = {
      {At(2026, 12, 14, 9, 14, 59), ""},
      {At(2026, 12, 14, 9, 15), "hour"},
      {At(2026, 12, 14, 9, 16), ""},
      {At(2026, 12, 14, 9, 30), "day"},
      {At(2026, 12, 14, 10, 0), "once,week"},  // the later in the list first
      {At(2026, 12, 14, 10, 15), "hour"},
      {At(2026, 12, 14, 11, 15), "hour"},
  };
  for (const Step& s : running) {
    Boxes.clear();
    SetNowForTest(s.Now);
    t->Timer(t.get());
    EXPECT_EQ(Reminders(Boxes), s.Fired) << FormatDateTime("hh:nn:ss", s.Now);
  }
  ASSERT_EQ(t->Alarms->size(), 3u);
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[0]->When), "14/12/2026 12:15:00");
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[1]->When), "15/12/2026 09:30:00");
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[2]->When), "21/12/2026 10:00:00");
  ASSERT_TRUE(t->SaveAlarms());
  t.reset();

  // Stopped from Monday 11:20 until Tuesday 10:05 of the next week.
  SetNowForTest(At(2026, 12, 22, 10, 5));
  t = NewTimer();
  ASSERT_EQ(t->Alarms->size(), 3u);
  Boxes.clear();
  t->CheckAlarms({hoHourly}, true);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Types.back(), MB_SYSTEMMODAL | MB_ICONINFORMATION);
  EXPECT_EQ(Boxes[0], "Missed weekly alarm call :-\r\rweek\r\rThis alarm was set to go off at 10:00 yesterday.");
  EXPECT_EQ(Boxes[1], "Missed daily alarm call :-\r\rday\r\rThis alarm was set to go off at 09:30 on 15th Dec 2026");
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[0]->When), "22/12/2026 10:15:00");
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[1]->When), "23/12/2026 09:30:00");
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[2]->When), "28/12/2026 10:00:00");
  Boxes.clear();
  t->CheckAlarms({hoHourly}, true);
  SetNowForTest(At(2026, 12, 22, 10, 6));
  t->Timer(t.get());
  EXPECT_TRUE(Boxes.empty());
}

// A box runs its own message loop: a tick meanwhile starts no second check, and
// the alarms not yet visited are checked against the time the box was closed.
// In seconds mode the next tick makes up for the minute the box took.
TEST_F(Alarms, TicksWhileAnAlarmBoxIsOpen) {
  for (bool secondsMode : {false, true}) {
    SCOPED_TRACE(secondsMode ? "seconds mode" : "minute mode");
    Boxes.clear();
    SetNowForTest(At(2026, 12, 14, 9, 59));
    auto t = NewTimer();
    t->SetSecondsEnabled(secondsMode);
    Add(*t, At(2026, 12, 14, 10, 1), hoNone, "after the box");
    Add(*t, At(2026, 12, 14, 10, 0), hoNone, "first");
    Add(*t, At(2026, 12, 14, 10, 1), hoNone, "during the box");
    int inside = -1;
    SetMessageBoxResponderForTest([&](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      if (inside < 0) {
        SetNowForTest(At(2026, 12, 14, 10, 1));
        size_t before = Boxes.size();
        t->Timer(t.get());
        inside = static_cast<int>(Boxes.size() - before);
      }
      return IDOK;
    });
    SetNowForTest(At(2026, 12, 14, 10, 0));
    t->Timer(t.get());
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(Reminders(Boxes), "first,after the box");
    EXPECT_FALSE(CheckingAlarms);
    Boxes.clear();
    SetNowForTest(At(2026, 12, 14, 10, secondsMode ? 1 : 2, secondsMode ? 1 : 0));
    t->Timer(t.get());
    EXPECT_EQ(Reminders(Boxes), "during the box");
    EXPECT_TRUE(t->Alarms->empty());
    SetMessageBoxResponderForTest(nullptr);
  }
}

// A new list handed over while an alarm box is open (the clock page's) waits
// until the check has walked the old one to its end; a save meanwhile writes it.
TEST_F(Alarms, NewAlarmsWhileAnAlarmBoxIsOpenWaitForTheCheckToEnd) {
  SetNowForTest(At(2026, 12, 14, 10, 0));
  auto t = NewTimer();
  Add(*t, At(2026, 12, 14, 9, 0), hoDaily, "older");
  Add(*t, At(2026, 12, 14, 10, 0), hoNone, "newer");
  TAlarmList* replacement = nullptr;
  SetMessageBoxResponderForTest([&](const std::string& Text, const std::string&, UINT) {
    Boxes.push_back(Text);
    if (!replacement) {
      replacement = new TAlarmList();
      auto item = std::make_unique<TAlarmItem>();
      item->When = At(2026, 12, 14, 10, 0);
      item->Reminder = "replacement";
      replacement->push_back(std::move(item));
      t->SetAlarms(replacement);
      EXPECT_TRUE(t->SaveAlarms());
    }
    return IDOK;
  });
  t->CheckAlarms({}, false);
  EXPECT_EQ(Reminders(Boxes), "newer,older");
  EXPECT_EQ(t->Alarms, replacement);
  ASSERT_EQ(t->Alarms->size(), 1u);
  EXPECT_EQ((*t->Alarms)[0]->Reminder, "replacement");
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey(kKey, false));
  EXPECT_EQ(raw.ReadString("Count"), "1");
  ASSERT_TRUE(raw.OpenKey(kKey + "\\00", false));
  EXPECT_EQ(raw.ReadString("Reminder"), "replacement");
  SetMessageBoxResponderForTest(nullptr);

  // Outside a check the list is taken over at once; the same list again is kept.
  auto* other = new TAlarmList();
  t->SetAlarms(other);
  EXPECT_EQ(t->Alarms, other);
  t->SetAlarms(other);
  EXPECT_EQ(t->Alarms, other);
}

// In seconds mode the alarms are checked once a minute, on its first tick: at
// second 0, or the tick after when that one did not come.
TEST_F(Alarms, SecondsModeChecksOnTheFirstTickOfEachMinute) {
  struct Row {
    const char* Name;
    TDateTime Due;
    TDateTime From;
    std::vector<int> Seconds;  // ticks, in seconds after From
    int FiredAt;               // the tick that showed the box
  };
  const TDateTime ten = At(2026, 12, 14, 10, 0);
  const std::vector<Row> rows = {
      {"due within a minute", At(2026, 12, 14, 10, 0, 30), ten, {0, 1, 29, 30, 31, 59, 60, 61, 62}, 60},
      {"second 0 missed", At(2026, 12, 14, 10, 1), ten, {58, 59, 61, 62, 63}, 61},
      {"due on the minute", At(2026, 12, 14, 10, 1), ten, {59, 60, 61}, 60},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    SetNowForTest(r.From - 1.0 / 1440);
    auto t = NewTimer();
    t->SetSecondsEnabled(true);
    t->Timer(t.get());
    Add(*t, r.Due, hoHourly, "x");
    std::vector<int> fired;
    for (int sec : r.Seconds) {
      Boxes.clear();
      SetNowForTest(r.From + sec / 86400.0);
      t->Timer(t.get());
      if (!Boxes.empty()) fired.push_back(sec);
    }
    EXPECT_EQ(fired, std::vector<int>{r.FiredAt});
  }
}

// With a server hive nothing of the alarms is written, not even at the end.
TEST_F(Alarms, ServerHiveNeverWritten) {
  RegistryRoot = HKEY_LOCAL_MACHINE;
  ASSERT_FALSE(IsLocalRegistry());
  {
    auto t = std::make_unique<TAlarmTimer>(nullptr);
    EXPECT_FALSE(t->AutoSaveAlarms);
    t->ReadAlarms(HKEY_LOCAL_MACHINE, kKey);
    Add(*t, At(2099, 1, 1, 9, 0), hoDaily, "x");
    EXPECT_FALSE(t->SaveAlarms());
    t->AutoSaveAlarms = true;  // the end writes nothing either
  }
  ResetRegistryLocationForTest();
  TRegistry hklm;
  hklm.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(hklm.KeyExists(kKey));
  TRegistry hkcu;
  EXPECT_FALSE(hkcu.KeyExists(kKey));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Alarms, RescheduleTable) {
  struct Row {
    THowOften How;
    int Day;
    TDateTime When, Ref;
    std::string Next;
  };
  const std::vector<Row> rows = {
      {hoHourly, 31, At(2026, 3, 2, 9, 15), At(2026, 3, 2, 10, 30), "02/03/2026 11:15:00"},
      {hoDaily, 31, At(2026, 3, 1, 9, 0), At(2026, 3, 2, 8, 0), "02/03/2026 09:00:00"},
      {hoFortnightly, 31, At(2026, 3, 2, 9, 0), At(2026, 3, 20, 9, 0), "30/03/2026 09:00:00"},
      {hoMonthly, 31, At(2026, 1, 31, 7, 0), At(2026, 1, 31, 7, 0), "28/02/2026 07:00:00"},
      {hoMonthly, 31, At(2028, 1, 31, 7, 0), At(2028, 1, 31, 7, 0), "29/02/2028 07:00:00"},
      {hoMonthly, 31, At(2026, 3, 31, 7, 0), At(2026, 3, 31, 7, 0), "30/04/2026 07:00:00"},
      {hoMonthly, 31, At(2026, 2, 28, 7, 0), At(2026, 2, 28, 7, 0), "31/03/2026 07:00:00"},
      {hoYearly, 31, At(2024, 2, 29, 8, 0), At(2024, 2, 29, 8, 0), "28/02/2025 08:00:00"},
      {hoYearly, 31, At(2025, 2, 28, 8, 0), At(2027, 3, 1, 8, 0), "28/02/2028 08:00:00"},
  };
  for (const Row& r : rows) {
    SetNowForTest(r.Ref);
    auto t = NewTimer();
    Add(*t, r.When, r.How, "x", r.Day);
    t->CheckAlarms({}, false);
    ASSERT_EQ(t->Alarms->size(), 1u) << r.Next;
    EXPECT_EQ(AlarmTimeToText((*t->Alarms)[0]->When), r.Next);
  }
}

// Hour after hour over a year the alarm stays on its minute.
TEST_F(Alarms, HourlyDoesNotDrift) {
  TDateTime ref = At(2026, 1, 1, 0, 7, 0);
  SetNowForTest(ref);
  auto t = NewTimer();
  Add(*t, ref, hoHourly, "x");
  for (int i = 0; i < 24 * 365; ++i) {
    SetNowForTest((*t->Alarms)[0]->When);
    t->CheckAlarms({hoHourly}, false);
  }
  EXPECT_EQ(AlarmTimeToText((*t->Alarms)[0]->When), "01/01/2027 00:07:00");
}

TEST_F(Alarms, TextForms) {
  TDateTime w = 0;
  EXPECT_TRUE(AlarmTextToTime("05/01/2027", w));
  EXPECT_EQ(w, EncodeDate(2027, 1, 5));
  EXPECT_TRUE(AlarmTextToTime("05/01/2027 7:30", w));
  EXPECT_EQ(AlarmTimeToText(w), "05/01/2027 07:30:00");
  EXPECT_TRUE(AlarmTextToTime("05/01/2027 17:30:05", w));
  EXPECT_EQ(AlarmTimeToText(w), "05/01/2027 17:30:05");
  EXPECT_EQ(AlarmTimeToText(EncodeDate(2027, 1, 5)), "05/01/2027");
  for (const char* bad : {"", "1/2", "31/02/2027", "05/01/2027 5:30 pm", "05/01/2027 25:00", "tomorrow"})
    EXPECT_FALSE(AlarmTextToTime(bad, w)) << bad;
}

// An alarm whose time cannot be read is kept as it was, and the alarms after it
// are read; a count beyond the subkeys present makes no alarms.
TEST_F(Alarms, UnreadableKeptAndCountNotTrusted) {
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(kKey, true));
    raw.WriteString("Count", "2000000000");
    const char* whens[3] = {"01/02/2027 08:00:00", "1 Feb 2027 8:00 AM", "03/02/2027"};
    for (int i = 0; i < 3; ++i) {
      raw.OpenKey(Format("%s\\%02d", kKey.c_str(), i), true);
      raw.WriteString("HowOften", i == 1 ? "2" : "9");
      raw.WriteString("Reminder", Format("r%d", i));
      raw.WriteString("When", whens[i]);
    }
    raw.OpenKey(kKey + "\\07", true);  // a stray subkey left by an older save
  }
  SetNowForTest(At(2027, 1, 1, 0, 0));
  auto t = NewTimer();
  ASSERT_EQ(t->Alarms->size(), 4u);
  EXPECT_TRUE((*t->Alarms)[1]->Unreadable);
  EXPECT_EQ((*t->Alarms)[2]->Reminder, "r2");
  EXPECT_EQ((*t->Alarms)[3]->Reminder, "REMINDER");

  // Due all: the unreadable one never goes off; HowOften 9 shows "A" and goes.
  SetNowForTest(At(2027, 3, 1, 0, 0));
  t->Alarms->pop_back();
  t->CheckAlarms({}, false);
  EXPECT_EQ(Reminders(Boxes), "r2,r0");
  EXPECT_EQ(Boxes[0].rfind("Alarm call :-", 0), 0u);
  ASSERT_EQ(t->Alarms->size(), 1u);
  ASSERT_TRUE(t->SaveAlarms());

  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey(kKey, false));
  EXPECT_EQ(raw.ReadString("Count"), "1");
  EXPECT_FALSE(raw.KeyExists("01"));
  ASSERT_TRUE(raw.OpenKey(kKey + "\\00", false));
  EXPECT_EQ(raw.ReadString("When"), "1 Feb 2027 8:00 AM");
  EXPECT_EQ(raw.ReadString("Reminder"), "r1");
}

TEST_F(Alarms, SaveFailureIsReportedNotThrown) {
  auto t = NewTimer();
  // A root key that does not exist: the key cannot be created.
  t->RootKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x12345));
  bool saved = true;
  EXPECT_NO_THROW(saved = t->SaveAlarms());
  EXPECT_FALSE(saved);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_NE(Boxes.back().find("Alarms not saved correctly."), std::string::npos);
}

TEST_F(Alarms, DateStyles) {
  TDateTime d = EncodeDate(2026, 12, 14);
  struct Row {
    const char* Style;
    const char* Text;
  };
  for (const Row& r : std::vector<Row>{{"mn yyyy %", "14th Dec 2026"},
                                       {"ww mm yyyy $%", "Monday December 14th 2026"},
                                       {"short", "14/12/26"},
                                       {"short$", "12/14/26"},
                                       {"", "14 Dec"},
                                       {"w mn y", "Mon 14 Dec 26"}}) {
    std::string s;
    FormatDateStyle(r.Style, d, s);
    EXPECT_EQ(s, r.Text) << r.Style;
  }
}

}  // namespace
