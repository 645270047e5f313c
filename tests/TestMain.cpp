// Test entry: a sandbox per test process, so no test meets the user's files,
// the machine's buses or another test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TestSupport.h"

namespace testsupport {
std::string& SandboxRef();
}

namespace {

// The X server is shared by the desktop tests that run after this one: a key
// left held down there repeats into their windows.
class NoKeyLeftHeld : public ::testing::Environment {
public:
  void TearDown() override {
    std::vector<int> held = testsupport::KeysHeldDown();
    std::string codes;
    for (int k : held) codes += " " + std::to_string(k);
    EXPECT_TRUE(held.empty()) << "keys left held down in the X server (keycodes):" << codes;
  }
};

}  // namespace

int main(int argc, char** argv) {
  char templ[] = "/tmp/lumorra-test-XXXXXX";
  const char* dir = mkdtemp(templ);
  if (!dir) return 2;
  std::string sandbox = dir;
  testsupport::SandboxRef() = sandbox;
  auto sub = [&](const char* name) {
    std::string p = sandbox + "/" + name;
    std::filesystem::create_directories(p);
    return p;
  };
  std::string runtime = sub("runtime");
  chmod(runtime.c_str(), 0700);
  setenv("HOME", sub("home").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("XDG_DATA_HOME", sub("home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", sub("home/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", sub("home/.cache").c_str(), 1);
  setenv("TMPDIR", sub("tmp").c_str(), 1);
  setenv("LUMORRA_PREFIX", (sandbox + "/prefix").c_str(), 1);
  // No test may reach the machine's buses: a forgotten setting must not power it off.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + sandbox + "/no-system-bus").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + sandbox + "/no-session-bus").c_str(), 1);
  // Nor the machine's printer spooler.
  setenv("CUPS_SERVER", (sandbox + "/no-cups-socket").c_str(), 1);
  unsetenv("LUMORRA_TRACE");
  if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) ::testing::AddGlobalTestEnvironment(new NoKeyLeftHeld);
  int rc = RUN_ALL_TESTS();
  if (!getenv("LUMORRA_KEEP_SANDBOX")) std::filesystem::remove_all(sandbox);
  return rc;
}
