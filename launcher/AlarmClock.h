// The clock timer and the alarms.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Classes.h"
#include "QelControls.h"
#include "SysUtils.h"
#include "UniversalTimer.h"
#include "WinTypes.h"

enum THowOften : unsigned char { hoNone, hoHourly, hoDaily, hoWeekly, hoFortnightly, hoMonthly, hoYearly };
using THowOftenSet = std::set<THowOften>;

class TAlarmItem {
public:
  TAlarmItem();
  ~TAlarmItem();

  int DayOfMonth = 31;  // monthly: 31 or outside 1..30 is the month's last day
  TDateTime When = 0;
  unsigned char HowOften = hoNone;  // above hoYearly counts as hoNone
  std::string Reminder;
  // A stored "When" that could not be read: the alarm never goes off and is
  // written back just as it was found.
  bool Unreadable = false;
  std::string StoredWhen;
};

using TAlarmList = std::vector<std::unique_ptr<TAlarmItem>>;

TAlarmItem* CopyAlarmItem(const TAlarmItem* Item);
int ValidDayOfMonth(const TAlarmItem* Item);
TAlarmList* CopyAlarmList(const TAlarmList* List);

// The date style's words turned into a date format, applied to Date.
void FormatDateStyle(const std::string& Style, TDateTime Date, std::string& S);
void FormatToday(const std::string& Style, std::string& S);

// "When" as stored: dd/MM/yyyy, then " hh:nn:ss" (24 hours) unless at midnight.
std::string AlarmTimeToText(TDateTime When);
// Accepts a date alone, or with hh:nn or hh:nn:ss.
bool AlarmTextToTime(const std::string& Text, TDateTime& When);

class TClock;
class TRegistryEx;

// Ticks its client clocks on each minute boundary, or every second in seconds mode.
class TClockTimer : public TUniTimer {
public:
  explicit TClockTimer(TComponent* AOwner);
  ~TClockTimer() override;

  virtual void Timer(TObject* Sender);
  void SetSecondsEnabled(bool Value);
  void AddClient(TClock* Clock);
  void RemoveClient(TClock* Clock);

  TDateTime Now = 0;
  int Hour = 0, Minute = 0, Second = 0;
  std::vector<TClock*>* Clients = nullptr;  // made on first use
  bool SecondsEnabled = false;
};

// The program's alarm timer: owns the alarms and drives the clocks.
class TAlarmTimer : public TClockTimer {
public:
  explicit TAlarmTimer(TComponent* AOwner);
  ~TAlarmTimer() override;

  void Timer(TObject* Sender) override;
  virtual void AlarmFired(TAlarmItem* Item, bool Missed);
  virtual void LoadAlarms();
  virtual bool SaveAlarms();
  void ReadAlarms(HKEY Root, const std::string& Key);
  // Takes List over (the current list is freed unless it is List). While the
  // alarms are being checked the new list waits until the check has ended.
  void SetAlarms(TAlarmList* List);
  // Fires and reschedules the due alarms, newest first; Missed: those that
  // fell due while the program was not running.
  void CheckAlarms(const THowOftenSet& Skip, bool Missed);

  TAlarmList* Alarms = nullptr;
  bool AutoSaveAlarms = false;
  std::string DateFormat = "mn yyyy %";
  bool AlarmsEnabled = true;
  std::string RegistryKey;
  HKEY RootKey = 0;

private:
  void RescheduleAlarm(size_t Index, TDateTime Ref, const THowOftenSet& Skip, bool Missed);

  bool FChecking = false;
  TAlarmList* FPendingAlarms = nullptr;  // set while this timer's check runs
  std::int64_t FCheckedMinute = -1;      // the minute of the last check, in minutes since 1899
};

// The digital clock of a launch window: a sunken face with the time as text,
// its font fitted to its size, today's date as its hint.
class TClock : public TGraphicControlEx {
public:
  // Without a timer the clock makes its own plain one.
  TClock(TComponent* AOwner, TClockTimer* ATimer);
  ~TClock() override;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Paint() override;

  virtual void GetDateFormat(std::string& S);
  virtual void SetDateFormat(const std::string& S);
  virtual void MidnightSave();
  virtual void UpdateDateHint();
  // Sender: the clock itself from a timer tick, nil from the setters.
  virtual void Tick(TObject* Sender);
  // After the system clock was set: a tick at once, then text and hint anew.
  void TimeChanged();
  TAlarmTimer* GetAlarmTimer() const;

  bool TwelveHour() const { return FTwelveHour; }
  void SetTwelveHour(bool Value);
  bool ShowAmPm() const { return FShowAmPm; }
  void SetShowAmPm(bool Value);
  bool ShowSeconds() const { return FShowSeconds; }
  void SetShowSeconds(bool Value);
  TColor FontColor() const;
  void SetFontColor(TColor C);
  bool AlarmEnabled() const;
  void SetAlarmEnabled(bool Value);
  bool SecondsEnabled() const;
  void SetSecondsEnabled(bool Value);

  void UpdateClockText();
  void PaintClockText();
  void FitClockFont(int W, int H);

  TClockTimer* Timer = nullptr;
  TNotifyEvent OnResize;
  TNotifyEvent OnTickOver;
  TNotifyEvent OnTheHour;
  TNotifyEvent OnMidnight;
  int BevelWidth = 3;
  bool HourHandled = false;
  bool SaveAtMidnight = false;

private:
  void SetClockText(const std::string& S);

  bool FTwelveHour = false;
  bool FShowSeconds = false;
  bool FShowAmPm = false;
  bool FOwnsTimer = false;  // a timer made by the clock for itself
  // Fitting waits for the end of construction, which sets the font last.
  bool FConstructed = false;
  // While the reader sets the values one by one the font is fitted once, at
  // the end: every size tried loads a font.
  bool FFitHeld = false;
  bool FFitPending = false;
  friend bool LoadClock(TClock* Clock, TRegistryEx* Registry, const std::string& KeyName, bool CreateDefault);
};

// The "Clock" subkey below the registry object's current key.
void SaveClock(TClock* Clock, TRegistryEx* Registry, const std::string& KeyName);
// False (nothing read) without a clock; else the stored "Create".
bool LoadClock(TClock* Clock, TRegistryEx* Registry, const std::string& KeyName, bool CreateDefault);
// The desktop's date and time settings.
void OpenDateTimePanel();
void ClockDblClick(TObject* Sender);

extern TAlarmTimer* AlarmTimer;
extern bool CheckingAlarms;
