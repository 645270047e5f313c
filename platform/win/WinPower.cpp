/*
 * Turns the Windows calls for ending a session or changing the power state into one blocking
 * method call to logind on the system bus. The public functions only pick a method name;
 * CallLogind traces it, then hands it to a recorder if one is set, else to the bus. Success means
 * that logind sent a normal reply. When logind is absent, a message box says so before false is
 * returned.
 */
#include "WinPower.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdlib>

#include "Trace.h"
#include "WinUser.h"

namespace {
// Empty until a test sets it, and that emptiness is what sends calls to the bus.
TPowerRecorder& Recorder() {
  static TPowerRecorder r;
  return r;
}

// Without logind on the system bus nothing can end the session or power the
// machine: the user is told so, since no program of the desktop will be.
void ReportNoLogind(const std::string& Method, const std::string& Why) {
  struct Deed {
    const char* Method;
    const char* Title;
    const char* Text;
  };
  static const Deed kDeeds[] = {{"PowerOff", "Shut Down", "The computer cannot be shut down"},
                                {"Reboot", "Restart", "The computer cannot be restarted"},
                                {"Suspend", "Suspend", "The computer cannot be suspended"},
                                {"Hibernate", "Hibernate", "The computer cannot be hibernated"},
                                {"TerminateSession", "Log Off", "The session cannot be logged off"}};
  for (const Deed& d : kDeeds)
    if (Method == d.Method) {
      std::string text = std::string(d.Text) + ": " + Why + ".";
      MessageBox(0, text.c_str(), d.Title, MB_OK | MB_ICONHAND);
      return;
    }
}

// Other errors, such as a refusal or a timeout, give false here: the call still fails, but without
// a message box.
bool Missing(const QDBusMessage& Reply) {
  if (Reply.type() != QDBusMessage::ErrorMessage) return false;
  QString e = Reply.errorName();
  return e == "org.freedesktop.DBus.Error.ServiceUnknown" || e == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
         e == "org.freedesktop.DBus.Error.NoServer" || e == "org.freedesktop.DBus.Error.Disconnected";
}

constexpr const char* kNoLogind = "no login manager (systemd-logind) is running";

bool CallLogind(const std::string& Method) {
  TraceLine("Power", Method);
  // Answered before the bus is touched, so a test cannot power off the machine.
  if (Recorder()) return Recorder()(Method);
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    ReportNoLogind(Method, kNoLogind);
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                    "org.freedesktop.login1.Manager", QString::fromStdString(Method));
  // TerminateSession takes a session id, the other methods a boolean.
  if (Method == "TerminateSession") {
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id) {
      ReportNoLogind(Method, "this is no session of the login manager (systemd-logind)");
      return false;
    }
    call << QString::fromUtf8(id);
  } else {
    // interactive: logind may ask the user through polkit.
    call << true;
  }
  QDBusMessage reply = bus.call(call);
  // A refusal (polkit's, say) is logind's to tell; only its absence is ours.
  if (Missing(reply)) ReportNoLogind(Method, kNoLogind);
  return reply.type() == QDBusMessage::ReplyMessage;
}
}  // namespace

// An empty function puts the bus back in use.
void SetPowerRecorderForTest(TPowerRecorder R) { Recorder() = std::move(R); }

BOOL ExitWindowsEx(UINT Flags, DWORD) {
  // EWX_REBOOT | EWX_FORCE is 6, becomes 2 and asks for Reboot. Reboot wins over shutdown when
  // both are set; EWX_LOGOFF is 0, has no bit to test, and so is what remains.
  UINT what = Flags & ~EWX_FORCE;
  if (what & EWX_REBOOT) return CallLogind("Reboot");
  if (what & (EWX_SHUTDOWN | EWX_POWEROFF)) return CallLogind("PowerOff");
  return CallLogind("TerminateSession");
}

BOOL SetSystemPowerState(BOOL Suspend, BOOL) { return CallLogind(Suspend ? "Suspend" : "Hibernate"); }
