#include "AlarmClock.h"

#include "Initialise.h"

TAlarmTimer* AlarmTimer = nullptr;

TAlarmTimer::TAlarmTimer(TComponent* AOwner) : TComponent(AOwner) {
  RootKey = RegistryRoot;
  RegistryKey = RegistryBaseKey;
  AutoSaveAlarms = IsLocalRegistry();
}

TAlarmTimer::~TAlarmTimer() {
  if (AutoSaveAlarms) SaveAlarms();
}

// The alarm list, its registry form and the clocks come with the clock work;
// until then there are no alarms to read, check or write.
void TAlarmTimer::LoadAlarms() {}

bool TAlarmTimer::SaveAlarms() { return true; }

void TAlarmTimer::CheckAlarms(const THowOftenSet&, bool) {}
