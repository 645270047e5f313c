/*
 * Checks timers that share one system timer, whose base interval is the shortest one that can
 * still fire. The fixture swaps in its own clock, keeps the timers in a map by name and logs their
 * firings. Tick and Ticks run ticks by hand while the clock stands still, so those tests expect
 * tick numbers; RunFor and RunUntil move the clock to the next due tick first, so those expect
 * milliseconds. Actions let a handler free, make or disable timers in mid-tick. The shared timer
 * outlives a single test, so TearDown frees the timers and checks that no base is left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SysUtils.h"
#include "TestSupport.h"
#include "UniversalTimer.h"

namespace {

// The base interval reported while no timer can fire. After UniversalTimerFinalization it is 0
// instead, until the next timer is made.
constexpr std::uint32_t NoTimer = 0x7FFFFFFF;

// Named timers whose firings are logged with the number of the tick; a timer
// can be given one action to run (once) after it has fired.
class UniTimerTest : public ::testing::Test {
public:
  // Time stands still unless a test lets it run.
  void SetUp() override {
    SetUniTimerClockForTest([this] { return Clock; });
  }
  void TearDown() override {
    FreeAll();
    EXPECT_EQ(UniTimerBaseIntervalForTest(), NoTimer);
    // The installed clock captures this fixture, so it has to go before the fixture does.
    SetUniTimerClockForTest(nullptr);
  }

  // The map owns the timer; the returned pointer is good until Free, FreeAll or another Make of
  // the same name. The handler looks the timer up by name, so it must be in the map before a tick
  // runs.
  TUniTimer* Make(const std::string& Name, std::uint32_t Interval = 1000) {
    auto t = std::make_unique<TUniTimer>(nullptr);
    t->OnTimer = [this, Name](TObject* Sender) {
      EXPECT_EQ(Sender, Timers.at(Name).get());
      Log.emplace_back(TickNo, Name);
      Times[Name].push_back(Clock);
      auto it = Actions.find(Name);
      if (it == Actions.end()) return;
      // Taken out of the map before it runs, so that a tick nested in the action finds none left
      // under this name and does not run it twice.
      std::function<void()> act = std::move(it->second);
      Actions.erase(it);
      act();  // may free this very timer: nothing of it is touched afterwards
    };
    // Left out for the default, so that the tests see a timer as its constructor leaves it. That
    // one fires on the first tick, while an interval set here is counted in full first, as "c"
    // with its 5000 ms shows below.
    if (Interval != 1000) t->SetInterval(Interval);
    TUniTimer* p = t.get();
    Timers[Name] = std::move(t);
    return p;
  }
  TUniTimer* T(const std::string& Name) { return Timers.at(Name).get(); }
  void Free(const std::string& Name) { Timers.erase(Name); }
  void FreeAll() {
    Actions.clear();
    Timers.clear();
    Log.clear();
    Times.clear();
    TickNo = 0;
  }

  // Ms of time go by, with the ticks the system timer gives meanwhile.
  void RunFor(std::uint32_t Ms) {
    // A tick due exactly at the end of the span still runs. With 2500 ms to go and ticks 1000 ms
    // apart, two ticks run and the last 500 ms only move the clock. The due time is asked anew
    // each round, since a handler may have changed it.
    for (;;) {
      std::uint32_t next = UniTimerNextTickForTest();
      if (next > Ms) break;
      Clock += next;
      Ms -= next;
      Tick();
    }
    Clock += Ms;
  }
  // At must not lie before Clock: the difference is unsigned and would wrap to a huge span.
  void RunUntil(std::uint32_t At) { RunFor(At - Clock); }

  // Runs one tick and returns the names that fired in it, in order.
  std::vector<std::string> Tick() {
    ++TickNo;
    // Firings of a tick nested in a handler go into the same log, so they are among the names
    // returned.
    size_t from = Log.size();
    UniTimerTickForTest();
    std::vector<std::string> names;
    for (size_t i = from; i < Log.size(); ++i) names.push_back(Log[i].second);
    return names;
  }
  void Ticks(int N) {
    for (int i = 0; i < N; ++i) Tick();
  }
  std::vector<int> FiringTicks(const std::string& Name) const {
    std::vector<int> ticks;
    for (const auto& [tick, name] : Log)
      if (name == Name) ticks.push_back(tick);
    return ticks;
  }

  std::map<std::string, std::unique_ptr<TUniTimer>> Timers;
  std::map<std::string, std::function<void()>> Actions;
  std::vector<std::pair<int, std::string>> Log;
  std::map<std::string, std::vector<std::uint32_t>> Times;  // when each fired
  int TickNo = 0;
  std::uint32_t Clock = 1000000;
};

using Names = std::vector<std::string>;

TEST_F(UniTimerTest, DefaultIntervalFiresOnFirstTickThenEveryRoundedUpPeriod) {
  struct Row { std::uint32_t Base; int K; };
  const Row rows[] = {{250, 4}, {300, 4}, {333, 4}, {500, 2}, {999, 2}, {1000, 1}};
  // For a base of 300, 1000 / 300 rounds up to 4 ticks, so "t" fires at ticks 1, 5, 9 and 13, and
  // "fast" at each of the 13.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Base);
    Make("fast", r.Base);
    TUniTimer* t = Make("t");
    EXPECT_EQ(t->Interval(), 1000u);
    EXPECT_TRUE(t->Enabled());
    EXPECT_EQ(UniTimerBaseIntervalForTest(), r.Base);
    Ticks(1 + 3 * r.K);
    EXPECT_EQ(FiringTicks("t"), (std::vector<int>{1, 1 + r.K, 1 + 2 * r.K, 1 + 3 * r.K}));
    EXPECT_EQ(FiringTicks("fast").size(), static_cast<size_t>(1 + 3 * r.K));
    FreeAll();
  }
}

TEST_F(UniTimerTest, ChangesAfterThreeTicksOnABaseOf250) {
  // After ticks 1 (firing) to 3, the 1000 ms timer has 500 ms left.
  struct Row {
    const char* Name;
    std::function<void(UniTimerTest&, TUniTimer*)> Change;
    int NextFiring, Following;
  };
  // The numbers follow from the time left after tick 3, in steps of 250 ms. A fresh 1500 ms takes
  // 6 ticks, giving 9 and 15; 600 ms rounds up to 3, giving 6 and 9. A timer switched off for
  // ticks 4 and 5 keeps its 500 ms and spends them on ticks 6 and 7.
  const Row rows[] = {
      {"nothing", [](UniTimerTest&, TUniTimer*) {}, 5, 9},
      {"same interval keeps the countdown", [](UniTimerTest&, TUniTimer* t) { t->SetInterval(1000); }, 5, 9},
      {"longer interval restarts", [](UniTimerTest&, TUniTimer* t) { t->SetInterval(1500); }, 9, 15},
      {"shorter interval restarts", [](UniTimerTest&, TUniTimer* t) { t->SetInterval(600); }, 6, 9},
      {"interval of the base", [](UniTimerTest&, TUniTimer* t) { t->SetInterval(250); }, 4, 5},
      {"disable and enable keeps the countdown",
       [](UniTimerTest&, TUniTimer* t) { t->SetEnabled(false); t->SetEnabled(true); }, 5, 9},
      {"disabled for two ticks does not count down",
       [](UniTimerTest& f, TUniTimer* t) { t->SetEnabled(false); f.Ticks(2); t->SetEnabled(true); }, 7, 11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Make("fast", 250);
    TUniTimer* t = Make("t");
    Ticks(3);
    r.Change(*this, t);
    EXPECT_EQ(UniTimerBaseIntervalForTest(), 250u);
    Ticks(16);
    std::vector<int> got = FiringTicks("t");
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[1], r.NextFiring);
    EXPECT_EQ(got[2], r.Following);
    FreeAll();
  }
}

TEST_F(UniTimerTest, TimersThatNeverFireAreLeftOutOfTheBase) {
  struct Row { const char* Name; std::function<void(TUniTimer*)> Change; };
  const Row rows[] = {
      {"interval 0", [](TUniTimer* t) { t->SetInterval(0); }},
      {"top bit set", [](TUniTimer* t) { t->SetInterval(0x80000000u); }},
      {"all bits set", [](TUniTimer* t) { t->SetInterval(0xFFFFFFFFu); }},
      {"disabled", [](TUniTimer* t) { t->SetEnabled(false); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    r.Change(Make("t"));
    EXPECT_EQ(UniTimerBaseIntervalForTest(), NoTimer);
    Ticks(5);
    EXPECT_TRUE(Log.empty());
    // A second timer brings a base back; its ticks must not wake the idle one.
    Make("other", 500);
    EXPECT_EQ(UniTimerBaseIntervalForTest(), 500u);
    Ticks(5);
    EXPECT_TRUE(FiringTicks("t").empty());
    EXPECT_EQ(FiringTicks("other").size(), 5u);
    FreeAll();
  }
}

TEST_F(UniTimerTest, BaseFollowsTheFastestEnabledTimer) {
  struct Step { const char* Name; std::function<void(UniTimerTest&)> Do; std::uint32_t Base; };
  // The steps build on each other, so their order matters. With "mid" at 400 and "slow" at 1000,
  // slowing "fast" to 700 leaves "mid" the shortest, hence 400.
  const Step steps[] = {
      {"a first timer", [](UniTimerTest& f) { f.Make("slow"); }, 1000},
      {"a faster one", [](UniTimerTest& f) { f.Make("fast", 250); }, 250},
      {"a middle one", [](UniTimerTest& f) { f.Make("mid", 400); }, 250},
      {"fastest disabled", [](UniTimerTest& f) { f.T("fast")->SetEnabled(false); }, 400},
      {"fastest enabled", [](UniTimerTest& f) { f.T("fast")->SetEnabled(true); }, 250},
      {"fastest slowed down", [](UniTimerTest& f) { f.T("fast")->SetInterval(700); }, 400},
      {"fastest sped up", [](UniTimerTest& f) { f.T("fast")->SetInterval(250); }, 250},
      {"fastest destroyed", [](UniTimerTest& f) { f.Free("fast"); }, 400},
      {"middle destroyed", [](UniTimerTest& f) { f.Free("mid"); }, 1000},
      {"last destroyed", [](UniTimerTest& f) { f.Free("slow"); }, NoTimer},
  };
  for (const Step& s : steps) {
    s.Do(*this);
    EXPECT_EQ(UniTimerBaseIntervalForTest(), s.Base) << s.Name;
  }
}

TEST_F(UniTimerTest, OthersKeepTheirTimeLeftWhenTheBaseChanges) {
  Make("slow");
  EXPECT_EQ(Tick(), Names{"slow"});  // 1000 ms left
  Make("fast", 250);
  EXPECT_EQ(Tick(), Names{"fast"});  // 750 left
  EXPECT_EQ(Tick(), Names{"fast"});
  EXPECT_EQ(Tick(), Names{"fast"});
  // Four ticks of 250 ms have used up the 1000 ms. "slow" comes first because timers fire in the
  // order they were made.
  EXPECT_EQ(Tick(), (Names{"slow", "fast"}));
  EXPECT_EQ(Tick(), Names{"fast"});  // 750 left
  Free("fast");                      // one tick of the grown base covers them
  EXPECT_EQ(Tick(), Names{"slow"});
  EXPECT_EQ(Tick(), Names{"slow"});
}

// A change of the base between two ticks costs the other timers nothing of
// their time: they fire when their own interval says, in real milliseconds.
TEST_F(UniTimerTest, TimersFireOnTimeAcrossChangesOfTheBase) {
  using Times_ = std::vector<std::uint32_t>;
  struct Row {
    const char* Name;
    std::function<void(UniTimerTest&, std::uint32_t)> Run;  // from the start, a minute timer's first firing
    Times_ Minute;                                           // its firings, from the start
  };
  const Row rows[] = {
      {"a second timer from 50 s on",
       [](UniTimerTest& f, std::uint32_t T0) {
         f.RunUntil(T0 + 50000);
         f.Make("fast");
         f.RunUntil(T0 + 130000);
       },
       {60000, 120000}},
      {"a second timer from 50 s to 65.3 s",
       [](UniTimerTest& f, std::uint32_t T0) {
         f.RunUntil(T0 + 50000);
         f.Make("fast");
         f.RunUntil(T0 + 65300);
         f.T("fast")->SetEnabled(false);
         // The minute timer last fired at 60 s, so at 65.3 s it has 120000 - 65300 = 54700 ms to
         // go. The next tick must come then, not a whole base of 60000 ms later.
         EXPECT_EQ(UniTimerNextTickForTest(), 54700u);
         f.RunUntil(T0 + 190000);
         EXPECT_EQ(f.Times["fast"].size(), 15u);
       },
       {60000, 120000, 180000}},
      {"a fast timer made and freed inside one minute",
       [](UniTimerTest& f, std::uint32_t T0) {
         f.RunUntil(T0 + 10000);
         f.Make("fast", 250);
         f.RunUntil(T0 + 20100);
         f.Free("fast");
         f.RunUntil(T0 + 61000);
       },
       {60000}},
      {"the base shrinks twice and grows back twice",
       [](UniTimerTest& f, std::uint32_t T0) {
         f.RunUntil(T0 + 5000);
         f.Make("a", 5000);
         f.RunUntil(T0 + 7500);
         f.Make("b", 500);
         f.RunUntil(T0 + 30250);
         f.Free("b");
         f.RunUntil(T0 + 61000);
         f.Free("a");
         f.RunUntil(T0 + 121000);
       },
       {60000, 120000}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    const std::uint32_t t0 = Clock;
    Make("minute", 60000);
    r.Run(*this, t0);
    Times_ got;
    for (std::uint32_t t : Times["minute"]) got.push_back(t - t0);
    EXPECT_EQ(got, r.Minute);
    FreeAll();
  }
}

// A handler that makes the base grow runs before the timers after it in the
// list have been counted down: the next tick still comes on the new base's time.
TEST_F(UniTimerTest, AHandlerThatGrowsTheBaseBeforeLaterTimersAreCounted) {
  const std::uint32_t t0 = Clock;
  Make("c", 5000);
  Make("a", 4000);
  Make("f", 1000);
  Actions["c"] = [this] { T("f")->SetEnabled(false); };
  // At 5000 "c" fires and switches "f" off, so the base grows from 1000 to 4000. "a" last fired at
  // 4000 and is due at 8000, so the next tick must come after 3000 ms. "c" is due again at 10000
  // and has to wait for the tick at 12000.
  RunUntil(t0 + 13001);
  std::vector<std::uint32_t> a, c;
  for (std::uint32_t t : Times["a"]) a.push_back(t - t0);
  for (std::uint32_t t : Times["c"]) c.push_back(t - t0);
  EXPECT_EQ(a, (std::vector<std::uint32_t>{4000, 8000, 12000}));
  EXPECT_EQ(c, (std::vector<std::uint32_t>{5000, 12000}));  // rounded up to a's ticks
}

TEST_F(UniTimerTest, RestartCountsTheIntervalFromNow) {
  const std::uint32_t t0 = Clock;
  Make("minute", 60000);
  Make("slow", 120000);
  RunUntil(t0 + 20000);
  T("minute")->Restart();
  // The restart moves the ticks to 80 s and 140 s after the start, which is why "slow", due at 120
  // s, goes at 140 s.
  EXPECT_EQ(UniTimerNextTickForTest(), 60000u);
  RunUntil(t0 + 150000);
  EXPECT_EQ(Times["minute"], (std::vector<std::uint32_t>{t0 + 80000, t0 + 140000}));
  EXPECT_EQ(Times["slow"], (std::vector<std::uint32_t>{t0 + 140000}));  // the first tick after its 120 s
}

TEST_F(UniTimerTest, HandlersThatFreeOrMakeTimersDuringATick) {
  // Five timers that fire on every tick; C's handler acts once, in the first tick.
  struct Row {
    const char* Name;
    std::function<void(UniTimerTest&)> Action;
    Names First, Second;
  };
  const Row rows[] = {
      {"frees its own", [](UniTimerTest& f) { f.Free("C"); },
       {"A", "B", "C", "D", "E"}, {"A", "B", "D", "E"}},
      {"frees an earlier one", [](UniTimerTest& f) { f.Free("A"); },
       {"A", "B", "C", "D", "E"}, {"B", "C", "D", "E"}},
      {"frees a later one", [](UniTimerTest& f) { f.Free("D"); },
       {"A", "B", "C", "E"}, {"A", "B", "C", "E"}},
      {"frees the last one", [](UniTimerTest& f) { f.Free("E"); },
       {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
      {"frees its own, an earlier and a later one",
       [](UniTimerTest& f) { f.Free("A"); f.Free("C"); f.Free("E"); },
       {"A", "B", "C", "D"}, {"B", "D"}},
      {"frees every timer",
       [](UniTimerTest& f) { for (const char* n : {"E", "A", "C", "B", "D"}) f.Free(n); },
       {"A", "B", "C"}, {}},
      {"makes a timer", [](UniTimerTest& f) { f.Make("N"); },
       {"A", "B", "C", "D", "E"}, {"A", "B", "C", "D", "E", "N"}},
      {"frees its own and makes a timer", [](UniTimerTest& f) { f.Free("C"); f.Make("N"); },
       {"A", "B", "C", "D", "E"}, {"A", "B", "D", "E", "N"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    for (const char* n : {"A", "B", "C", "D", "E"}) Make(n);
    Actions["C"] = [this, &r] { r.Action(*this); };
    // A timer freed before its turn is skipped in the running tick, and one made by a handler
    // waits for the next, so "N" shows up only in Second.
    EXPECT_EQ(Tick(), r.First);
    EXPECT_EQ(Tick(), r.Second);
    FreeAll();
  }
}

TEST_F(UniTimerTest, TickInsideAHandlerThatFreesTimersOfTheOuterTick) {
  // B's handler runs a modal loop that sees another tick, in which C frees A and D.
  for (const char* n : {"A", "B", "C", "D", "E"}) Make(n);
  Actions["B"] = [this] { UniTimerTickForTest(); };
  Actions["C"] = [this] { Free("A"); Free("D"); };
  // The outer tick fires A and B, the inner one A, B, C and E, then the outer one goes on with C
  // and E, D being gone. The inner B and the outer C find their actions used up.
  EXPECT_EQ(Tick(), (Names{"A", "B", "A", "B", "C", "E", "C", "E"}));
  EXPECT_EQ(Tick(), (Names{"B", "C", "E"}));
}

TEST_F(UniTimerTest, AnExceptionFromAHandlerEndsOnlyThatTick) {
  for (const char* n : {"A", "B", "C"}) Make(n);
  // The action is erased before it runs, so B does not throw again in the last tick.
  Actions["B"] = [] { throw EAbort(""); };
  EXPECT_THROW(UniTimerTickForTest(), EAbort);
  Free("A");
  Log.clear();
  EXPECT_EQ(Tick(), (Names{"B", "C"}));
}

TEST_F(UniTimerTest, TimersOutlivingTheFinalizationGoQuietly) {
  TUniTimer* t = Make("t");
  UniversalTimerFinalization();
  EXPECT_EQ(UniTimerBaseIntervalForTest(), 0u);
  Tick();
  t->SetInterval(500);
  t->SetEnabled(false);
  Free("t");
  EXPECT_TRUE(Log.empty());
  // The next timer starts the shared timer afresh.
  Make("u");
  EXPECT_EQ(UniTimerBaseIntervalForTest(), 1000u);
  EXPECT_EQ(Tick(), Names{"u"});
}

TEST_F(UniTimerTest, RidesOnTheSystemTimer) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  std::vector<long> at;
  TUniTimer* t = Make("t", 50);
  // Replaces the fixture's handler, because Clock stands still here and real time is wanted. Free
  // destroys this very handler, so it comes last.
  t->OnTimer = [this, &at, start](TObject*) {
    at.push_back(static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - start).count()));
    if (at.size() == 3) Free("t");
  };
  EXPECT_TRUE(testsupport::WaitFor([&] { return at.size() >= 3; }, 5000));
  // Freed by its own handler: no further firing.
  testsupport::WaitFor([] { return false; }, 300);
  ASSERT_EQ(at.size(), 3u);
  // Firings are due at about 50, 100 and 150 ms. The lower bounds allow 10 and 20 ms for a coarse
  // timer; lateness is limited only by the 5 s wait.
  EXPECT_GE(at[0], 40);
  EXPECT_GE(at[2], 130);
}

}  // namespace
