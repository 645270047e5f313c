// The clock timer and the alarms.
#pragma once
#include <set>
#include <string>

#include "Classes.h"
#include "WinTypes.h"

enum THowOften : unsigned char { hoNone, hoHourly, hoDaily, hoWeekly, hoFortnightly, hoMonthly, hoYearly };
using THowOftenSet = std::set<THowOften>;

// The program's alarm timer: owns the alarms and drives the clocks.
class TAlarmTimer : public TComponent {
public:
  explicit TAlarmTimer(TComponent* AOwner);
  ~TAlarmTimer() override;

  void LoadAlarms();
  bool SaveAlarms();
  // Fires and reschedules the due alarms; Missed: those that fell due while the
  // program was not running.
  void CheckAlarms(const THowOftenSet& Skip, bool Missed);

  bool AutoSaveAlarms = false;
  bool AlarmsEnabled = true;
  std::string RegistryKey;
  HKEY RootKey = 0;
};

extern TAlarmTimer* AlarmTimer;
