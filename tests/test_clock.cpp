#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "../platform/vcl/private/WidgetHost.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AlarmClock.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Registry.h"
#include "RegistryEx.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UniversalTimer.h"
#include "WinUser.h"

using testsupport::ReadFile;

namespace {

TDateTime At(int H, int Mi, int S = 0) { return EncodeDate(2026, 12, 14) + EncodeTime(H, Mi, S, 0); }

class Clock : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_clock";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\ClockTest";
    TRegistry raw;
    raw.DeleteKey("\\ClockTest");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    SetNowForTest(At(9, 0));
  }
  void TearDown() override {
    Clocks.clear();
    Timer.reset();
    DoneApplication();
    SetMessageBoxResponderForTest(nullptr);
    SetNowForTest(0);
    ResetRegistryLocationForTest();
  }
  // A plain clock timer shared by the test's clocks.
  TClockTimer* SharedTimer() {
    if (!Timer) Timer = std::make_unique<TClockTimer>(nullptr);
    return Timer.get();
  }
  TClock* NewClock(TClockTimer* T) {
    Clocks.push_back(std::make_unique<TClock>(nullptr, T));
    return Clocks.back().get();
  }
  // The shared timer's tick at the given moment.
  void TickAt(TClockTimer* T, TDateTime When) {
    SetNowForTest(When);
    T->Timer(T);
  }
  std::unique_ptr<TClockTimer> Timer;
  std::vector<std::unique_ptr<TClock>> Clocks;
  std::vector<std::string> Boxes;
};

TEST_F(Clock, TextInEveryDisplayMode) {
  TClock* c = NewClock(SharedTimer());
  struct Case {
    TDateTime When;
    bool Twelve, AmPm, Seconds;
    const char* Text;
  };
  const Case cases[] = {
      {At(0, 30), true, true, false, "12:30 am"},
      {At(12, 30), true, true, false, "12:30 pm"},
      {At(13, 0), true, true, false, "1:00 pm"},
      {At(21, 5, 7), true, true, false, "9:05 pm"},
      {At(21, 5, 7), true, false, false, "9:05"},
      {At(21, 5, 7), false, false, false, "21:05"},
      {At(21, 5, 7), false, false, true, "21:05 07"},
      {At(21, 5, 7), true, false, true, "9:05 07"},
      // Am/pm wins over seconds; in 24 hours am/pm is not shown.
      {At(21, 5, 7), true, true, true, "9:05 pm"},
      {At(9, 5, 7), false, true, false, "9:05"},
  };
  for (const Case& k : cases) {
    c->SetTwelveHour(k.Twelve);
    c->SetShowAmPm(k.AmPm);
    c->SetShowSeconds(k.Seconds);
    TickAt(Timer.get(), k.When);
    EXPECT_EQ(c->Caption(), k.Text) << FormatDateTime("hh:nn:ss", k.When);
  }
}

// A new clock is 72 x 32, twelve-hour with am/pm, lime on black, bold Arial at
// 12 points, today's date as its hint.
TEST_F(Clock, ANewClock) {
  TClock* c = NewClock(SharedTimer());
  EXPECT_EQ(c->Width(), 72);
  EXPECT_EQ(c->Height(), 32);
  EXPECT_TRUE(c->TwelveHour());
  EXPECT_TRUE(c->ShowAmPm());
  EXPECT_EQ(c->Color(), clBlack);
  EXPECT_EQ(c->FontColor(), clLime);
  EXPECT_EQ(c->Font()->Name(), "Arial");
  EXPECT_EQ(c->Font()->Size(), 12);
  EXPECT_EQ(c->Font()->Style(), fsBold);
  EXPECT_EQ(c->Caption(), "9:00 am");
  EXPECT_TRUE(c->ShowHint());
  std::string today;
  FormatToday("", today);
  EXPECT_EQ(c->Hint, today);
  // The control's font is what its canvas paints with.
  EXPECT_EQ(c->Font(), c->Canvas()->Font());
}

// In seconds mode a clock without seconds changes its text on second 0 only;
// one with seconds every second. Switching seconds off on one clock keeps the
// shared timer in seconds mode while another clock still shows them.
TEST_F(Clock, SecondsModeAndSecondsPerClock) {
  TClockTimer* t = SharedTimer();
  TClock* minutes = NewClock(t);
  TClock* seconds = NewClock(t);
  TClock* also = NewClock(t);
  for (TClock* c : {minutes, seconds, also}) {
    c->SetTwelveHour(false);
    c->SetShowAmPm(false);
  }
  seconds->SetShowSeconds(true);
  also->SetShowSeconds(true);
  EXPECT_TRUE(t->SecondsEnabled);
  EXPECT_EQ(t->Interval(), 1000u);
  int minuteTicks = 0, secondTicks = 0;
  minutes->OnTickOver = [&](TObject*) { ++minuteTicks; };
  seconds->OnTickOver = [&](TObject*) { ++secondTicks; };
  for (int s = 55; s < 65; ++s) TickAt(t, s < 60 ? At(9, 59, s) : At(10, 0, s - 60));
  EXPECT_EQ(minuteTicks, 1);  // 10:00:00 only
  EXPECT_EQ(secondTicks, 10);
  EXPECT_EQ(minutes->Caption(), "10:00");
  EXPECT_EQ(seconds->Caption(), "10:00 04");

  also->SetShowSeconds(false);
  EXPECT_TRUE(t->SecondsEnabled);
  TickAt(t, At(10, 0, 9));
  EXPECT_EQ(seconds->Caption(), "10:00 09");
  // The last clock with seconds lets the timer go back to minutes.
  seconds->SetShowSeconds(false);
  EXPECT_FALSE(t->SecondsEnabled);
  TickAt(t, At(10, 0, 20));
  EXPECT_EQ(t->Interval(), 40000u);
}

// The system clock set forward by 40 s, 20 s after a minute tick: the clock's
// interval comes out as it was (60 s), and its next tick is a minute from now,
// on the new minute, not 40 s from now.
TEST_F(Clock, TimeChangedStartsTheMinuteAfresh) {
  std::uint32_t ms = 5000000;
  SetUniTimerClockForTest([&ms] { return ms; });
  TClockTimer* t = SharedTimer();
  TClock* c = NewClock(t);
  TickAt(t, At(10, 0));
  t->Restart();  // as the minute tick would leave it
  ASSERT_EQ(t->Interval(), 60000u);
  ASSERT_EQ(UniTimerBaseIntervalForTest(), 60000u) << "another timer runs faster";
  ms += 20000;
  SetNowForTest(At(10, 1));
  c->TimeChanged();
  EXPECT_EQ(t->Interval(), 60000u);
  EXPECT_EQ(UniTimerNextTickForTest(), 60000u);
  EXPECT_EQ(c->Caption(), "10:01 am");
  SetUniTimerClockForTest(nullptr);
}

// The hour events run once per hour, on the first tick of minute 0, whether
// the timer ticks every minute or every second; midnight is also an hour.
TEST_F(Clock, HourEventsOncePerHour) {
  for (bool secondsMode : {false, true}) {
    SCOPED_TRACE(secondsMode ? "seconds mode" : "minute mode");
    SetNowForTest(At(22, 30));
    auto t = std::make_unique<TClockTimer>(nullptr);
    t->SetSecondsEnabled(secondsMode);
    auto c = std::make_unique<TClock>(nullptr, t.get());
    int hours = 0, midnights = 0;
    c->OnTheHour = [&](TObject*) { ++hours; };
    c->OnMidnight = [&](TObject*) { ++midnights; };
    const TDateTime ticks[] = {At(22, 59), At(23, 0),     At(23, 0, 1), At(23, 0, 2), At(23, 1),
                               At(23, 59), At(0, 0) + 1, At(0, 0, 1) + 1, At(0, 1) + 1, At(0, 59, 59) + 1,
                               At(1, 0) + 1, At(1, 0, 30) + 1};
    for (TDateTime when : ticks) TickAt(t.get(), when);
    EXPECT_EQ(hours, 3);
    EXPECT_EQ(midnights, 1);
    c.reset();
  }
}

// Midnight saves the alarms only with an alarm timer.
TEST_F(Clock, SaveAtMidnight) {
  TClockTimer* plain = SharedTimer();
  TClock* c = NewClock(plain);
  c->SaveAtMidnight = true;
  TickAt(plain, At(23, 59));
  TickAt(plain, At(0, 0) + 1);
  TRegistry raw;
  EXPECT_FALSE(raw.KeyExists("\\ClockTest\\Alarms"));

  auto alarms = std::make_unique<TAlarmTimer>(nullptr);
  alarms->AutoSaveAlarms = false;
  alarms->ReadAlarms(HKEY_CURRENT_USER, "\\ClockTest\\Alarms");
  TClock* d = NewClock(alarms.get());
  d->SaveAtMidnight = true;
  TickAt(alarms.get(), At(23, 59) + 1);
  EXPECT_FALSE(raw.KeyExists("\\ClockTest\\Alarms"));
  TickAt(alarms.get(), At(0, 0) + 2);
  EXPECT_TRUE(raw.KeyExists("\\ClockTest\\Alarms"));
  Clocks.clear();
}

// The font is the largest whose sample fits inside the frame, never below 6
// points; a clock of any size ends its fitting.
TEST_F(Clock, FontFitting) {
  TClock* c = NewClock(SharedTimer());
  c->SetTwelveHour(false);
  c->SetShowAmPm(false);
  auto fits = [c](int Size, const std::string& Sample, int W, int H) {
    int old = c->Font()->Size();
    c->Font()->SetSize(Size);
    bool ok = c->Canvas()->TextWidth(Sample) <= W && c->Canvas()->TextHeight(Sample) <= H;
    c->Font()->SetSize(old);
    return ok;
  };
  c->SetBounds(0, 0, 40, 20);
  int size = c->Font()->Size();
  EXPECT_GE(size, 6);
  if (size > 6) {
    EXPECT_TRUE(fits(size, "24:00", 34, 14));
  }
  EXPECT_FALSE(fits(size + 1, "24:00", 34, 14));

  // With seconds the sample is wider, so the font is smaller.
  c->SetBounds(0, 0, 120, 60);
  int without = c->Font()->Size();
  c->SetShowSeconds(true);
  EXPECT_LT(c->Font()->Size(), without);
  EXPECT_FALSE(fits(c->Font()->Size() + 1, "24:00 pm", 114, 54));

  // Too small for anything: 6 points. Very large: the growth has a bound.
  c->SetBounds(0, 0, 8, 8);
  EXPECT_EQ(c->Font()->Size(), 6);
  c->SetBounds(0, 0, 30000, 30000);
  EXPECT_LE(c->Font()->Size(), 400);
  EXPECT_GT(c->Font()->Size(), 100);
}

// What is written, in order, and read back; a subkey without values gives the
// defaults; without a clock only "Create" is written.
TEST_F(Clock, RegistryRoundTrip) {
  TClock* c = NewClock(SharedTimer());
  c->SetTwelveHour(false);
  c->SetShowAmPm(false);
  c->SetShowSeconds(true);
  c->SetShowHint(false);
  c->SaveAtMidnight = true;
  c->SetBounds(20, 4, 90, 40);
  c->SetColor(clNavy);
  c->SetFontColor(clYellow);
  c->SetVisible(false);
  {
    TRegistryEx* reg = TRegistryEx::CreateKey("\\ClockTest\\Windows\\One", true);
    SaveClock(c, reg, "Clock");
    SaveClock(nullptr, reg, "None");
    EXPECT_TRUE(reg->KeyOpen);
    delete reg;
  }
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("\\ClockTest\\Windows\\One\\Clock", false));
  TStringList names;
  raw.GetValueNames(&names);
  std::string order;
  for (int i = 0; i < names.Count(); ++i) order += names.Strings(i) + " ";
  EXPECT_EQ(order,
            "Create Visible TwelveHour ShowAmPm ShowSeconds ShowDateAsHint SaveAtMidnight Top Left Width Height "
            "Color FontColor ");
  EXPECT_EQ(raw.ReadString("Color"), ".Navy");
  EXPECT_EQ(raw.ReadString("FontColor"), ".Yellow");
  EXPECT_EQ(raw.ReadString("ShowSeconds"), "Yes");
  EXPECT_EQ(raw.ReadString("Width"), "90");
  ASSERT_TRUE(raw.OpenKey("\\ClockTest\\Windows\\One\\None", false));
  names.Clear();
  raw.GetValueNames(&names);
  EXPECT_EQ(names.Count(), 1);
  EXPECT_EQ(raw.ReadString("Create"), "No");

  auto back = std::make_unique<TClock>(nullptr, SharedTimer());
  {
    TRegistryEx reg;
    reg.OpenKey("\\ClockTest\\Windows\\One", false);
    EXPECT_TRUE(LoadClock(back.get(), &reg, "Clock", false));
    EXPECT_TRUE(reg.KeyOpen);
    EXPECT_EQ(reg.CurrentPath(), "ClockTest\\Windows\\One");
  }
  EXPECT_FALSE(back->TwelveHour());
  EXPECT_FALSE(back->ShowAmPm());
  EXPECT_TRUE(back->ShowSeconds());
  EXPECT_FALSE(back->ShowHint());
  EXPECT_TRUE(back->SaveAtMidnight);
  EXPECT_FALSE(back->Visible());
  EXPECT_EQ(back->BoundsRect().left, 20);
  EXPECT_EQ(back->BoundsRect().top, 4);
  EXPECT_EQ(back->Width(), 90);
  EXPECT_EQ(back->Height(), 40);
  EXPECT_EQ(back->Color(), clNavy);
  EXPECT_EQ(back->FontColor(), clYellow);
  // The font read back is the one a clock set to the same values by hand has.
  auto byHand = std::make_unique<TClock>(nullptr, SharedTimer());
  byHand->SetTwelveHour(false);
  byHand->SetShowAmPm(false);
  byHand->SetShowSeconds(true);
  byHand->SetBounds(20, 4, 90, 40);
  EXPECT_EQ(back->Font()->Size(), byHand->Font()->Size());
  EXPECT_NE(back->Font()->Size(), 12);

  // A missing subkey: "Create" as the caller says, and the table's defaults.
  auto fresh = std::make_unique<TClock>(nullptr, SharedTimer());
  {
    TRegistryEx reg;
    reg.OpenKey("\\ClockTest\\Windows\\One", false);
    EXPECT_FALSE(LoadClock(fresh.get(), &reg, "Missing", false));
    EXPECT_TRUE(LoadClock(fresh.get(), &reg, "Missing", true));
    EXPECT_EQ(reg.CurrentPath(), "ClockTest\\Windows\\One");
  }
  EXPECT_TRUE(fresh->TwelveHour());
  EXPECT_FALSE(fresh->ShowAmPm());  // a new clock has it on; a read one off
  EXPECT_EQ(fresh->Width(), 72);
  EXPECT_EQ(fresh->Height(), 36);
  EXPECT_EQ(fresh->Color(), clBlack);
  EXPECT_EQ(fresh->FontColor(), clLime);
  auto defaults = std::make_unique<TClock>(nullptr, SharedTimer());
  defaults->SetShowAmPm(false);
  defaults->SetBounds(0, 0, 72, 36);
  EXPECT_EQ(fresh->Font()->Size(), defaults->Font()->Size());
  EXPECT_FALSE(LoadClock(nullptr, nullptr, "Clock", true));
}

// A double click opens the date and time settings: the desktop's where one is
// installed, else the platform's error.
TEST_F(Clock, DoubleClickOpensTheDateAndTimeSettings) {
  std::string dir = testsupport::MakeTempDir("bin");
  std::string out = testsupport::MakeTempDir("out");
  std::string trace = out + "/trace";
  const char* oldPath = std::getenv("PATH");
  std::string path = oldPath ? oldPath : "";
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  setenv("FAKE_OUT", out.c_str(), 1);
  // Only the fake settings program can be found.
  setenv("PATH", dir.c_str(), 1);
  testsupport::MakeFakeProgram(dir + "/gnome-control-center");
  TClock* c = NewClock(SharedTimer());
  c->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  std::vector<testsupport::FakeRun> runs = testsupport::FakeRuns(out, 1);
  ASSERT_EQ(runs.size(), 1u) << ReadFile(trace);
  EXPECT_EQ(runs[0].Program, "gnome-control-center");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>{"datetime"});
  EXPECT_TRUE(Boxes.empty());

  // A handler of the caller's own replaces the default one.
  int own = 0;
  c->OnDblClick = [&](TObject*) { ++own; };
  c->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(own, 1);

  // Nothing installed: the error box, nothing started.
  std::remove((dir + "/gnome-control-center").c_str());
  OpenDateTimePanel();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(testsupport::FakeRuns(out, 2, 500).size(), 1u);
  setenv("PATH", path.c_str(), 1);
  unsetenv("LUMORRA_TRACE");
  unsetenv("FAKE_OUT");
}

// The face is painted black inside a sunken frame, with lime digits.
TEST_F(Clock, Painting) {
  auto* form = new TForm(Application);
  form->SetBounds(0, 0, 200, 100);
  form->SetColor(clBtnFace);
  auto* c = new TClock(form, SharedTimer());
  c->SetBounds(10, 10, 90, 40);
  form->Show();
  QImage img = form->Widget()->grab().toImage();
  TPoint o = form->ClientOffset();
  auto at = [&](int X, int Y) { return img.pixel(o.x + X, o.y + Y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 10), 0x808080u);       // shadow at the top left
  EXPECT_EQ(at(10 + 89, 10 + 39), 0xFFFFFFu);  // highlight at the bottom right
  EXPECT_EQ(at(10 + 4, 10 + 4), 0x000000u);    // the face
  int lime = 0;
  for (int y = 13; y < 47; ++y)
    for (int x = 13; x < 97; ++x)
      if (at(x, y) == 0x00FF00u) ++lime;
  EXPECT_GT(lime, 20);
  delete form;
}

// The primary window always has its clock; it comes back from the registry
// with the window, and the window's caption carries the date and time.
TEST_F(Clock, WindowClock) {
  CreateOptions();
  OpenLaunchWindows();
  TLaunchWindow* w = PrimaryWindow;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Clock, nullptr);
  w->SetCreateClock(false);
  EXPECT_NE(w->Clock, nullptr);
  EXPECT_EQ(w->Clock->Left(), w->ClientWidth() - w->Clock->Width());

  std::string user;
  GetUserNameStr(user);
  SetNowForTest(At(22, 5));
  w->Clock->Timer->Timer(w->Clock->Timer);
  w->ShowTimeInCaption = true;
  w->SetUserNameInCaption(true);
  std::string today;
  FormatToday("", today);
  EXPECT_EQ(w->Caption(), "Dravelin Lumorra : " + user + " :  " + today + "  10:05 pm");

  // Another window has none until it is asked for one.
  TLaunchWindow* other = NewLaunchWindow();
  EXPECT_EQ(other->Clock, nullptr);
  other->SetCreateClock(true);
  ASSERT_NE(other->Clock, nullptr);
  other->Clock->SetShowSeconds(true);
  SaveWindow(other, true);
  other->SetCreateClock(false);
  EXPECT_EQ(other->Clock, nullptr);
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("\\ClockTest\\Windows\\" + other->Name() + "\\Clock", false));
  EXPECT_EQ(raw.ReadString("Create"), "Yes");
  EXPECT_EQ(raw.ReadString("ShowSeconds"), "Yes");
  LoadWindow(other);
  ASSERT_NE(other->Clock, nullptr);
  EXPECT_TRUE(other->Clock->ShowSeconds());

  // The system clock set: the clocks follow at once.
  EXPECT_TRUE(TimeChangeWatchedForTest());
  SetNowForTest(At(7, 45));
  SimulateTimeChangeForTest();
  PumpMessages();
  EXPECT_EQ(w->Clock->Caption(), "7:45");  // read without "ShowAmPm": off
  EXPECT_EQ(other->Clock->Caption().substr(0, 4), "7:45");
  delete LaunchWindows;
  LaunchWindows = nullptr;
  delete Options;
  Options = nullptr;
}

}  // namespace
