// Power requests reach systemd-logind's interface on the system bus. The bus
// here is a private one with python3-dbusmock's logind on it: no test can
// reach the machine's.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <csignal>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "Trace.h"
#include "WinPower.h"

using namespace testsupport;

namespace {

// SetUp starts things in the order they depend on each other: the daemon, then the mock that
// connects to it, then the variable that leads the tested calls there. Each process is waited for,
// since a started process is not yet a ready one.
class PowerTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!FileExists("/usr/bin/dbus-daemon") || !FileExists("/usr/lib/python3/dist-packages/dbusmock"))
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock missing";
    std::string dir = MakeTempDir("bus");
    Address = "unix:path=" + dir + "/system_bus_socket";
    Log = dir + "/logind.log";
    Bus = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                             "--nopidfile", "--address=" + Address});
    // The mock connects as it starts, so the daemon's socket must exist first.
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir + "/system_bus_socket"); }, 10000)) << Bus->Output();
    Mock = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind", "-l", Log},
        std::map<std::string, std::string>{{"DBUS_SYSTEM_BUS_ADDRESS", Address}});
    // The probe connects by address, before the variable is set, and asks until the mock owns
    // logind's name; a request sent earlier could find nobody to take it.
    QDBusConnection probe = QDBusConnection::connectToBus(QString::fromStdString(Address), "probe");
    ASSERT_TRUE(WaitFor([&] { return probe.interface()->isServiceRegistered("org.freedesktop.login1").value(); },
                        20000))
        << Mock->Output();
    // The stand-in asks the system bus, which is this private one from now on.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", Address.c_str(), 1);
  }
  void TearDown() override {
    // Both pointers are still null when SetUp skipped. The mock goes first, while its bus is still
    // there.
    if (Mock) Mock->Stop(SIGTERM);
    if (Bus) Bus->Stop(SIGTERM);
  }
  std::string Address, Log;
  std::unique_ptr<Process> Bus, Mock;
};

TEST_F(PowerTest, RequestsReachLogind) {
  std::string trace = MakeTempDir("trace") + "/trace.log";
  setenv("LUMORRA_TRACE", trace.c_str(), 1);
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_TRUE(ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, 0));
  EXPECT_TRUE(SetSystemPowerState(TRUE, FALSE));
  unsetenv("LUMORRA_TRACE");
  // The suspend request is sent last, so its arrival in the log is the sign to look for all three.
  // EWX_FORCE has no entry of its own: that call must show as PowerOff.
  ASSERT_TRUE(WaitFor([&] { return ReadFile(Log).find("Suspend") != std::string::npos; }, 5000)) << ReadFile(Log);
  std::string log = ReadFile(Log);
  EXPECT_NE(log.find("Reboot True"), std::string::npos) << log;
  EXPECT_NE(log.find("PowerOff True"), std::string::npos) << log;
  EXPECT_NE(log.find("Suspend True"), std::string::npos) << log;
  std::string t = ReadFile(trace);
  EXPECT_NE(t.find("Power: Reboot"), std::string::npos) << t;
  EXPECT_NE(t.find("Power: PowerOff"), std::string::npos) << t;
}

}  // namespace
