// Shutting down, restarting, logging off and suspending, through systemd-logind
// on the system D-Bus. Every call goes to the trace.
#pragma once
#include <functional>
#include <string>

#include "WinTypes.h"

constexpr UINT EWX_LOGOFF = 0;
constexpr UINT EWX_SHUTDOWN = 1;
constexpr UINT EWX_REBOOT = 2;
constexpr UINT EWX_FORCE = 4;
constexpr UINT EWX_POWEROFF = 8;

BOOL ExitWindowsEx(UINT Flags, DWORD Reserved);
// Suspend (or hibernate) the machine.
BOOL SetSystemPowerState(BOOL Suspend, BOOL Force);

// Tests: the logind method names asked for ("Reboot", "PowerOff", "Suspend",
// "TerminateSession") go to the recorder instead of the bus; the recorder's
// answer is the call's success.
using TPowerRecorder = std::function<bool(const std::string& Method)>;
void SetPowerRecorderForTest(TPowerRecorder Recorder);
