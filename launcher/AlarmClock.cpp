/*
 * Keeps the time for the clocks and fires, reschedules and stores the alarms. Each timer tick
 * reads the system time and passes it to the client clocks; the alarm timer then checks its list,
 * at most once a minute when ticking every second. A due alarm shows a message box and is then
 * either erased or moved to its next moment. Since ticks and list changes can arrive while a box
 * is open, one global flag blocks a second check and a replacement list waits until the running
 * one ends. Alarms are read from numbered registry keys and written back the same way.
 */
#include "AlarmClock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Initialise.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "WinDesktop.h"

TAlarmTimer* AlarmTimer = nullptr;
// Shared by all alarm timers, so while one of them is checking, no other starts.
bool CheckingAlarms = false;

namespace {

constexpr std::int64_t kDay = 86400;

// Moments are handled in whole seconds so that repeated steps never drift off
// the alarm's minute.
std::int64_t ToSeconds(TDateTime D) { return std::llround(D * kDay); }
TDateTime FromSeconds(std::int64_t S) { return static_cast<TDateTime>(S) / kDay; }
// Rounds down to midnight for moments before day zero too, where plain division would round up: -1
// gives -86400, and TimeOf(-1) is then 86399, never negative.
std::int64_t DateOf(std::int64_t S) { return S >= 0 ? S / kDay * kDay : -((-S + kDay - 1) / kDay) * kDay; }
std::int64_t TimeOf(std::int64_t S) { return S - DateOf(S); }

// EncodeDate is the judge, so month lengths and leap years follow its rules; its conversion error
// becomes a plain false.
bool ValidDate(int Y, int M, int D) {
  try {
    EncodeDate(Y, M, D);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "June",
                                     "July", "Aug", "Sept", "Oct", "Nov", "Dec"};

// The numbers of the alarm keys present ("00".."09", "10", ...), in order.
std::vector<int> StoredAlarmNumbers(TRegistryEx& Reg) {
  std::vector<int> numbers;
  TStringList names;
  Reg.GetKeyNames(&names);
  for (int i = 0; i < names.Count(); ++i)
    if (int n = TwoDigitNumber(names.Strings(i)); n >= 0) numbers.push_back(n);
  // ReadAlarms stops at the first number not below the stored count, which is only right in
  // ascending order.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string DaySuffix(int Day) {
  // This range catches 11 to 13 before the last digit is looked at, so 11 gives "th" while 21 and
  // 31 give "st".
  if ((Day >= 4 && Day <= 20) || (Day >= 24 && Day <= 30)) return "th";
  switch (Day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

bool Holds(const std::string& S, const char* Word) { return S.find(Word) != std::string::npos; }

}  // namespace

// A new alarm starts an hour from now. ReadAlarms relies on this for a stored alarm that has no
// "When".
TAlarmItem::TAlarmItem() : When(Now() + 1.0 / 24), Reminder("REMINDER") {}

TAlarmItem::~TAlarmItem() { Reminder.clear(); }

int ValidDayOfMonth(const TAlarmItem* Item) {
  // Null and any day outside 1 to 30 become 31, which the monthly step then lowers to the month's
  // last day.
  if (Item && Item->DayOfMonth >= 1 && Item->DayOfMonth <= 30) return Item->DayOfMonth;
  return 31;
}

// The caller owns the copy. Null gives null, and the day of the month is normalised on the way.
TAlarmItem* CopyAlarmItem(const TAlarmItem* Item) {
  if (!Item) return nullptr;
  auto* copy = new TAlarmItem();
  copy->When = Item->When;
  copy->HowOften = Item->HowOften;
  copy->Reminder = Item->Reminder;
  copy->DayOfMonth = ValidDayOfMonth(Item);
  copy->Unreadable = Item->Unreadable;
  copy->StoredWhen = Item->StoredWhen;
  return copy;
}

TAlarmList* CopyAlarmList(const TAlarmList* List) {
  // A null list gives an empty list, so the result can be handed straight to SetAlarms.
  auto* copy = new TAlarmList();
  if (List)
    for (const auto& item : *List) copy->emplace_back(CopyAlarmItem(item.get()));
  return copy;
}

// Words are looked for anywhere in the style, ignoring case; "short" beats "long", and both
// override the rest. With "mn yyyy %", 3 September 2024 becomes "3rd Sept 2024".
void FormatDateStyle(const std::string& Style, TDateTime Date, std::string& S) {
  std::string style = LowerCase(Style);
  if (Holds(style, "short")) {
    S = FormatDateTime(Holds(style, "$") ? "mm/dd/yy" : "dd/mm/yy", Date);
    return;
  }
  if (Holds(style, "long")) {
    S = FormatDateTime("dddddd", Date);
    return;
  }
  int y, m, d;
  DecodeDate(Date, y, m, d);
  // Longer words are tested before the shorter ones they contain, here and for the year, since "w"
  // would also match "ww".
  std::string week = Holds(style, "ww") ? "dddd " : Holds(style, "w") ? "ddd " : "";
  // Suffix and month name are quoted so that FormatDateTime copies their letters instead of taking
  // them for format codes.
  std::string day = Holds(style, "%") ? "d\"" + DaySuffix(d) + "\"" : "d";
  std::string month = Holds(style, "mm")   ? "mmmm"
                      : Holds(style, "mn") ? "\"" + std::string(kMonthNames[m - 1]) + "\""
                                           : "mmm";
  std::string format = Holds(style, "$") ? week + month + " " + day : week + day + " " + month;
  if (Holds(style, "yyy"))
    format += " yyyy";
  else if (Holds(style, "y"))
    format += " yy";
  S = FormatDateTime(format, Date);
}

void FormatToday(const std::string& Style, std::string& S) { FormatDateStyle(Style, ::Date(), S); }

std::string AlarmTimeToText(TDateTime When) {
  // Rounding comes before the split, so date and time always agree: 23:59:59.7 becomes the next
  // day at midnight, not the old day with hour 24.
  std::int64_t secs = ToSeconds(When);
  TDateTime day = FromSeconds(DateOf(secs));
  int y, mo, d;
  DecodeDate(day, y, mo, d);
  std::string s = Format("%02d/%02d/%04d", d, mo, y);
  std::int64_t t = TimeOf(secs);
  if (t != 0)
    s += Format(" %02d:%02d:%02d", static_cast<int>(t / 3600), static_cast<int>(t / 60 % 60),
                static_cast<int>(t % 60));
  return s;
}

// When is assigned only on success; after false it still holds the caller's value.
bool AlarmTextToTime(const std::string& Text, TDateTime& When) {
  std::string s = Trim(Text);
  size_t blank = s.find(' ');
  std::string datePart = s.substr(0, blank);
  std::string timePart = blank == std::string::npos ? std::string() : Trim(s.substr(blank + 1));
  std::vector<std::string> d = SplitString(datePart, '/');
  int day, month, year;
  // The part count is tested first, so the indexing is in range, and the year must have four
  // characters.
  if (d.size() != 3 || d[2].size() != 4 || !TryStrToInt(d[0], day) || !TryStrToInt(d[1], month) ||
      !TryStrToInt(d[2], year) || !ValidDate(year, month, day))
    return false;
  std::int64_t secs = 0;
  if (!timePart.empty()) {
    std::vector<std::string> t = SplitString(timePart, ':');
    int h = 0, m = 0, sec = 0;
    if (t.size() < 2 || t.size() > 3 || !TryStrToInt(t[0], h) || !TryStrToInt(t[1], m) ||
        (t.size() == 3 && !TryStrToInt(t[2], sec)))
      return false;
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
    secs = h * 3600 + m * 60 + sec;
  }
  When = FromSeconds(ToSeconds(EncodeDate(year, month, day)) + secs);
  return true;
}

// The clock timer.

TClockTimer::TClockTimer(TComponent* AOwner) : TUniTimer(AOwner) {
  OnTimer = [this](TObject* Sender) { Timer(Sender); };
  SetSecondsEnabled(false);
  SetEnabled(true);
  // Reads the time at once, so the fields are filled and the interval is aimed at the next minute
  // before the first event arrives.
  TClockTimer::Timer(this);
}

TClockTimer::~TClockTimer() {
  // Clocks that outlive their timer stop ticking rather than call a freed one.
  if (Clients)
    for (TClock* c : *Clients) c->Timer = nullptr;
  delete Clients;
  Clients = nullptr;
}

void TClockTimer::Timer(TObject*) {
  Now = ::Now();
  int ms;
  DecodeTime(Now, Hour, Minute, Second, ms);
  if (Clients) {
    // A clock may go, or come, while the clocks tick.
    std::vector<TClock*> clocks = *Clients;
    // The loop walks a copy, and each clock is looked up in the live list again, so one removed by
    // an earlier clock's tick is not called.
    for (TClock* c : clocks)
      if (Clients && std::find(Clients->begin(), Clients->end(), c) != Clients->end()) c->Tick(c);
  }
  // Waits for the rest of the minute: at second 20 that is 40000 ms. Dropped milliseconds only
  // make the tick land slightly after the boundary, not before it.
  if (!SecondsEnabled) SetInterval(static_cast<std::uint32_t>(60000 - Second * 1000));
}

void TClockTimer::AddClient(TClock* Clock) {
  if (!Clients) Clients = new std::vector<TClock*>();
  Clients->push_back(Clock);
}

void TClockTimer::RemoveClient(TClock* Clock) {
  if (Clients) Clients->erase(std::remove(Clients->begin(), Clients->end(), Clock), Clients->end());
}

void TClockTimer::SetSecondsEnabled(bool Value) {
  SecondsEnabled = Value;
  // Switching seconds off leaves the interval alone; the next Timer call sets the longer one.
  if (Value) SetInterval(1000);
}

// The alarm timer.

TAlarmTimer::TAlarmTimer(TComponent* AOwner) : TClockTimer(AOwner) {
  // The base constructor's first Timer call ran only the base version, so no check could happen
  // before this list existed.
  SetAlarms(new TAlarmList());
  AlarmsEnabled = true;
  RootKey = RegistryRoot;
  RegistryKey = RegistryBaseKey;
  AutoSaveAlarms = IsLocalRegistry();
}

TAlarmTimer::~TAlarmTimer() {
  // Saving must come before the deletes, because it reads the waiting list or the current one.
  if (AutoSaveAlarms) SaveAlarms();
  delete FPendingAlarms;
  FPendingAlarms = nullptr;
  delete Alarms;
  Alarms = nullptr;
}

void TAlarmTimer::Timer(TObject* Sender) {
  TClockTimer::Timer(Sender);
  // Once a minute: in seconds mode on the first tick of the minute, which is
  // second 0 unless that tick came late or was missed.
  const std::int64_t minute = static_cast<std::int64_t>(std::floor(Now)) * 1440 + Hour * 60 + Minute;
  if (SecondsEnabled && minute == FCheckedMinute) return;
  // A tick while an alarm box is open checks nothing; the next one makes up for it.
  if (CheckingAlarms) return;
  // Recorded only after the test above, so in seconds mode a tick turned away by an open box
  // leaves the minute to be checked by a later tick.
  FCheckedMinute = minute;
  CheckAlarms({}, false);
}

void TAlarmTimer::SetAlarms(TAlarmList* List) {
  if (FChecking) {
    // The check walks the present list, item by item, across alarm boxes.
    if (List == FPendingAlarms) return;
    // Only the latest waiting list is kept, and handing back the current list cancels the wait.
    delete FPendingAlarms;
    FPendingAlarms = List == Alarms ? nullptr : List;
    return;
  }
  if (List == Alarms) return;
  delete Alarms;
  Alarms = List;
}

void TAlarmTimer::LoadAlarms() { ReadAlarms(RegistryRoot, RegistryBaseKey + "\\Alarms"); }

void TAlarmTimer::ReadAlarms(HKEY Root, const std::string& Key) {
  // Root and key are remembered because SaveAlarms writes to the place last read.
  RootKey = Root;
  RegistryKey = Key;
  TRegistryEx reg;
  reg.SetRootKey(Root);
  reg.OpenKey(Key, false);
  DateFormat = reg.ReadString("DateFormat", "mn yyyy %");
  AlarmsEnabled = reg.ReadBool("Enabled", true);
  int count = reg.ReadInteger("Count", -1);
  SetSecondsEnabled(SameText(reg.ReadString("Interval", "Minutes"), "Seconds"));
  if (!reg.KeyOpen) return;
  // The count is believed only as far as the alarm keys present go; one that
  // cannot be read reads them all, so the next save deletes none unread.
  for (int n : StoredAlarmNumbers(reg)) {
    // With a count of 2 and keys 00, 01 and 02, reading stops at 02. A count of -1, the default,
    // sets no limit.
    if (count >= 0 && n >= count) break;
    std::string sub;
    TwoDigitStr(n, sub);
    reg.OpenKey(sub, false);
    auto item = std::make_unique<TAlarmItem>();
    item->HowOften = static_cast<unsigned char>(reg.ReadInteger("HowOften", 0) & 0xFF);
    item->Reminder = reg.ReadString("Reminder", "REMINDER");
    item->DayOfMonth = reg.ReadInteger("DayOfMonth", 1);
    if (reg.ValueExists("When")) {
      std::string text = reg.ReadString("When", "");
      // Text that cannot be parsed is kept as found, so a later save writes it back unchanged.
      if (!AlarmTextToTime(text, item->When)) {
        item->Unreadable = true;
        item->StoredWhen = text;
      }
    }
    Alarms->push_back(std::move(item));
    // Subkeys are opened relative to the current key, so each turn has to end back at the parent.
    reg.OpenParentKey();
  }
}

bool TAlarmTimer::SaveAlarms() {
  if (!IsLocalRegistry() || RegistryKey.empty()) return false;
  try {
    TRegistryEx reg;
    reg.SetRootKey(RootKey);
    reg.OpenKey(RegistryKey, true);
    reg.WriteString("DateFormat", DateFormat);
    reg.WriteBool("Enabled", AlarmsEnabled);
    // A list handed over during a check is the one to keep.
    const TAlarmList* alarms = FPendingAlarms ? FPendingAlarms : Alarms;
    int count = alarms ? static_cast<int>(alarms->size()) : 0;
    reg.WriteInteger("Count", count);
    reg.WriteString("Interval", SecondsEnabled ? "Seconds" : "Minutes");
    for (int i = 0; i < count; ++i) {
      const TAlarmItem* item = (*alarms)[static_cast<size_t>(i)].get();
      std::string sub;
      // Keys are numbered by position, so alarms erased from the middle leave no gaps.
      TwoDigitStr(i, sub);
      reg.OpenKey(sub, true);
      reg.WriteInteger("HowOften", item->HowOften);
      reg.WriteString("Reminder", item->Reminder);
      reg.WriteString("When", item->Unreadable ? item->StoredWhen : AlarmTimeToText(item->When));
      reg.WriteInteger("DayOfMonth", ValidDayOfMonth(item));
      reg.OpenParentKey();
    }
    // Removes the keys a longer list left behind: after shrinking from five alarms to three, 03
    // and 04 go and the loop ends at the first key that cannot be deleted.
    for (int i = count;; ++i) {
      std::string sub;
      TwoDigitStr(i, sub);
      if (!reg.DeleteKey(sub)) break;
    }
    return true;
  } catch (...) {
    // Also run from the shut-down's destruction: nothing may leave here.
    try {
      ShowError("Alarms not saved correctly.");
    } catch (...) {
    }
    return false;
  }
}

void TAlarmTimer::CheckAlarms(const THowOftenSet& Skip, bool Missed) {
  if (CheckingAlarms || !AlarmsEnabled || !Alarms) return;
  CheckingAlarms = true;
  FChecking = true;
  // Runs on both the normal and the throwing way out. FChecking and the pending pointer are
  // cleared before SetAlarms, which would otherwise just put the list back in waiting.
  auto done = [this] {
    CheckingAlarms = false;
    FChecking = false;
    if (TAlarmList* list = FPendingAlarms) {
      FPendingAlarms = nullptr;
      SetAlarms(list);
    }
  };
  try {
    // Going backwards, an erased alarm shifts only items already handled. The size is tested again
    // each turn because the list may shrink while a box is open.
    for (size_t i = Alarms->size(); i-- > 0;)
      if (i < Alarms->size()) RescheduleAlarm(i, ::Now(), Skip, Missed);
  } catch (...) {
    done();
    throw;
  }
  done();
}

void TAlarmTimer::RescheduleAlarm(size_t Index, TDateTime RefTime, const THowOftenSet& Skip, bool Missed) {
  TAlarmItem* item = (*Alarms)[Index].get();
  if (item->Unreadable) return;
  std::int64_t ref = ToSeconds(RefTime);
  std::int64_t when = ToSeconds(item->When);
  if (ref < when) return;
  THowOften how = item->HowOften > hoYearly ? hoNone : static_cast<THowOften>(item->HowOften);
  // Skip silences only the message; the alarm is still erased or moved on. When keeps its old
  // value until the end, so a missed alarm can tell when it was due.
  if (!Skip.count(how)) AlarmFired(item, Missed);
  // The list may have changed during the message, so the item is used again only if it still sits
  // at this index.
  if (Index >= Alarms->size() || (*Alarms)[Index].get() != item) return;
  switch (how) {
    case hoNone:
      Alarms->erase(Alarms->begin() + static_cast<std::ptrdiff_t>(Index));
      return;
    case hoHourly:
      // Starts from the alarm's time on the day before, which is sure to be past, then adds whole
      // hours. For 10:15 checked at 14:40, 28 full hours have passed, so 29 are added, giving
      // 15:15 today.
      when = DateOf(ref) + TimeOf(when) - kDay;
      if (when <= ref) when += ((ref - when) / 3600 + 1) * 3600;
      break;
    case hoDaily:
      // Later today if that time is still ahead, otherwise tomorrow; an alarm due this very second
      // goes to tomorrow.
      when = DateOf(ref) + TimeOf(when) + (TimeOf(when) > TimeOf(ref) ? 0 : kDay);
      break;
    case hoWeekly:
    case hoFortnightly: {
      std::int64_t step = (how == hoWeekly ? 7 : 14) * kDay;
      // Whole steps keep the weekday and always land after ref: a weekly alarm 20 days late moves
      // 2 + 1 = 3 weeks.
      when += ((ref - when) / step + 1) * step;
      break;
    }
    case hoMonthly: {
      int y, m, d0;
      DecodeDate(RefTime, y, m, d0);
      std::int64_t tod = TimeOf(when);
      for (;;) {
        // The wanted day is taken afresh for each month, so 31 becomes 28 or 29 in February but 31
        // again in March.
        int d = ValidDayOfMonth(item);
        while (!ValidDate(y, m, d)) --d;
        when = ToSeconds(EncodeDate(y, m, d)) + tod;
        if (when > ref) break;
        if (++m > 12) {
          m = 1;
          ++y;
        }
      }
      break;
    }
    case hoYearly: {
      int y, m, d;
      DecodeDate(FromSeconds(DateOf(when)), y, m, d);
      std::int64_t tod = TimeOf(when);
      while (when <= ref) {
        ++y;
        // Only 29 February can fail here, and the 28th exists in every year.
        if (!ValidDate(y, m, d)) d = 28;
        when = ToSeconds(EncodeDate(y, m, d)) + tod;
      }
      break;
    }
  }
  item->When = FromSeconds(when);
}

void TAlarmTimer::AlarmFired(TAlarmItem* Item, bool Missed) {
  if (!Item || Item->When == 0) return;
  HWND previous = GetForegroundWindow();
  static const char* const kPrefix[7] = {"A", "Hourly a", "Daily a", "Weekly a", "Fortnightly a", "Monthly a",
                                         "Yearly a"};
  // The prefixes end in the "a" of "alarm", so "Daily a" gives "Daily alarm call"; an unknown
  // repeat value uses the plain "A".
  std::string msg = std::string(Item->HowOften <= hoYearly ? kPrefix[Item->HowOften] : "A") + "larm call :-\r\r" +
                    Item->Reminder;
  if (Missed) {
    msg[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(msg[0])));
    msg = "Missed " + msg + "\r\rThis alarm was set to go off at " + FormatDateTime("hh:nn", Item->When);
    // The whole part of a TDateTime is its day, so equal days compare equal whatever the time.
    double day = std::floor(Item->When);
    double today = ::Date();
    if (day == today)
      msg += " today.";
    else if (day == today - 1)
      msg += " yesterday.";
    else {
      std::string s;
      FormatDateStyle(DateFormat, Item->When, s);
      msg += " on " + s;
    }
  }
  ShowMessageBox(msg, "", MB_SYSTEMMODAL | MB_ICONINFORMATION);
  // The box took the foreground, so the window that had it before is activated again.
  ActivateWindow(previous);
}
