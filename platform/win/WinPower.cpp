#include "WinPower.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include <cstdlib>

#include "Trace.h"

namespace {
TPowerRecorder& Recorder() {
  static TPowerRecorder r;
  return r;
}

bool CallLogind(const std::string& Method) {
  TraceLine("Power", Method);
  if (Recorder()) return Recorder()(Method);
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return false;
  if (Method == "TerminateSession") {
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id) return false;
    QDBusInterface mgr("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", bus);
    QDBusMessage reply = mgr.call("TerminateSession", QString::fromUtf8(id));
    return reply.type() == QDBusMessage::ReplyMessage;
  }
  QDBusInterface mgr("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", bus);
  // interactive: logind may ask the user through polkit.
  QDBusMessage reply = mgr.call(QString::fromStdString(Method), true);
  return reply.type() == QDBusMessage::ReplyMessage;
}
}  // namespace

void SetPowerRecorderForTest(TPowerRecorder R) { Recorder() = std::move(R); }

BOOL ExitWindowsEx(UINT Flags, DWORD) {
  UINT what = Flags & ~EWX_FORCE;
  if (what & EWX_REBOOT) return CallLogind("Reboot");
  if (what & (EWX_SHUTDOWN | EWX_POWEROFF)) return CallLogind("PowerOff");
  return CallLogind("TerminateSession");
}

BOOL SetSystemPowerState(BOOL Suspend, BOOL) { return CallLogind(Suspend ? "Suspend" : "Hibernate"); }
