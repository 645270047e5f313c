// The install and the uninstall as a user runs them: the program started with
// "/Install" from a copy of the program directory, its dialog and boxes
// answered with xdotool, the shortcuts read by lnkinfo, the registry exported
// with REGEDIT.EXE; then the program started by its uninstall entry with every
// box ticked, and Delete.EXE removing the directory once the program has ended.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Prefix.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

ProcessResult Xdo(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv);
}

std::string WindowOf(int Pid, const std::string& Title) {
  ProcessResult r = Xdo({"search", "--onlyvisible", "--pid", std::to_string(Pid), "--name", "^" + Title + "$"});
  std::istringstream in(r.Output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return line;
  return "";
}

void Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  fs::create_directories(dir);
  ProcessResult r = RunProcess({"/usr/bin/import", "-window", "root", dir + "/" + Name + ".png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

void Settle(int Ms) {
  WaitFor([] { return false; }, Ms);
}

class DesktopInstall : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    Root = MakeTempDir("install");
    Source = Root + "/media/Lumorra";
    CopyProgramDir(Source);
    Prefix = Root + "/prefix";
    Trace = Root + "/trace.log";
    EnvVars = {{"LUMORRA_PREFIX", Prefix}, {"LUMORRA_TRACE", Trace}};
    fs::create_directories(Prefix + "/drive_c/Program Files");
  }

  std::string C(const std::string& Rest) const { return Prefix + "/drive_c/" + Rest; }

  std::string Export(const std::string& Key) const {
    std::string out = Root + "/export-" + std::to_string(++Exports) + ".reg";
    ProcessResult r = RunProcess({RegeditExe(), "/E", out, Key}, EnvVars);
    return r.ExitCode == 0 ? ReadFile(out) : "";
  }
  void Import(const std::string& Text) const {
    std::string in = Root + "/import-" + std::to_string(++Exports) + ".reg";
    WriteFile(in, Text);
    ProcessResult r = RunProcess({RegeditExe(), "/S", in}, EnvVars);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }

  // Waits for the box whose text holds Part (its line in the trace), then answers it with Keys.
  bool Answer(const std::string& Part, const std::string& Keys) {
    size_t from = Seen;
    bool shown = WaitFor([&] {
      std::string t = ReadFile(Trace);
      size_t at = t.find(Part, from);
      if (at == std::string::npos) return false;
      Seen = at + Part.size();
      return true;
    }, 30000);
    if (!shown) return false;
    Settle(600);
    Xdo({"key", "--delay", "80", Keys});
    return true;
  }

  std::string Root, Source, Prefix, Trace;
  std::map<std::string, std::string> EnvVars;
  size_t Seen = 0;
  mutable int Exports = 0;
};

const char* const kFolders[] = {"WINDOWS/Start Menu/Programs", "WINDOWS/Start Menu/Programs/StartUp",
                                "WINDOWS/Start Menu", "WINDOWS/Desktop"};

TEST_F(DesktopInstall, InstallIntoAFreshPrefixThenUninstallEverything) {
  // The program's own boxes in the platform's kind, answered by their keys.
  Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"MB_Special\"=\"No\"\r\n\r\n"
         "[HKEY_USERS\\someone\\DravelinQZ\\Options]\r\n\"SaveSettings\"=\"Yes\"\r\n\r\n"
         "[HKEY_USERS\\someone\\DravelinQZ_NET\\Options]\r\n\"SaveSettings\"=\"Yes\"\r\n");
  const std::string installed = "Program Files/Lumorra";
  {
    Process install({Source + "/Lumorra.EXE", "/Install"}, EnvVars);
    std::string w;
    ASSERT_TRUE(WaitFor([&] { return !(w = WindowOf(install.Pid(), "Lumorra Installation")).empty(); }, 20000))
        << install.Output();
    Settle(800);
    Xdo({"windowactivate", "--sync", w});
    Screenshot("desktop_install_question");
    Xdo({"key", "Return"});  // Yes: the directory step, the directory field focused
    Settle(500);
    Xdo({"key", "ctrl+a"});
    Xdo({"type", "--delay", "30", "C:\\Program Files\\Lumorra"});
    Settle(300);
    Screenshot("desktop_install_directory");
    Xdo({"key", "Return"});  // OK
    ASSERT_TRUE(Answer("does not exist.", "Return")) << ReadFile(Trace);         // create it: Yes
    ASSERT_TRUE(Answer("Files copied successfully.", "Return")) << ReadFile(Trace);
    ASSERT_TRUE(Answer("Would you like to run it now ?", "alt+n")) << ReadFile(Trace);  // No
    EXPECT_EQ(install.Wait(20000), 0) << install.Output();
  }
  std::string trace = ReadFile(Trace);
  // The trace writes a line break as \n and doubles backslashes.
  EXPECT_NE(trace.find("The Lumorra has been installed into the directory :-\\nC:\\\\Program Files\\\\Lumorra"),
            std::string::npos)
      << trace;

  // The program files, the four shortcuts, the desktop's entries, the uninstall entry.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(C(installed))) files += e.is_regular_file();
  EXPECT_EQ(files, 14u);
  for (const char* folder : kFolders) {
    std::string link = C(std::string(folder) + "/Dravelin Lumorra.LNK");
    ProcessResult info = RunProcess({"/usr/bin/lnkinfo", link});
    EXPECT_EQ(info.ExitCode, 0) << folder << "\n" << info.Output;
    std::string local;
    std::istringstream lines(info.Output);
    for (std::string line; std::getline(lines, line);)
      if (line.find("Local path") != std::string::npos && line.find(": ") != std::string::npos)
        local = line.substr(line.find(": ") + 2);
    EXPECT_EQ(local, "C:\\Program Files\\Lumorra\\Lumorra.EXE") << folder << "\n" << info.Output;
  }
  std::string autostart = std::string(getenv("XDG_CONFIG_HOME")) + "/autostart";
  std::string apps = std::string(getenv("XDG_DATA_HOME")) + "/applications";
  auto ours = [&](const std::string& Dir) {
    std::vector<std::string> r;
    if (fs::exists(Dir))
      for (const auto& e : fs::directory_iterator(Dir)) {
        std::string text = ReadFile(e.path().string());
        if (text.find("X-Lumorra-Prefix=" + fs::canonical(Prefix).string()) != std::string::npos) r.push_back(text);
      }
    return r;
  };
  std::vector<std::string> starts = ours(autostart), menu = ours(apps);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NE(starts[0].find("START.EXE /StartUp"), std::string::npos) << starts[0];
  EXPECT_EQ(menu.size(), 3u);  // Programs, its StartUp folder, the Start Menu
  for (const std::string& m : menu) EXPECT_NE(m.find("Name=Dravelin Lumorra\n"), std::string::npos) << m;
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dravelin Lumorra";
  std::string entry = Export(key);
  EXPECT_NE(entry.find("\"DisplayName\"=\"Dravelin Lumorra\""), std::string::npos) << entry;
  const std::string want = "\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\Lumorra\\\\Lumorra.EXE\\\" /Uninstall\"";
  EXPECT_NE(entry.find(want), std::string::npos) << entry;

  // The uninstall, as the entry starts it, with every box ticked.
  {
    Process uninstall({C(installed) + "/Lumorra.EXE", "/Uninstall"}, EnvVars);
    std::string w;
    ASSERT_TRUE(WaitFor([&] { return !(w = WindowOf(uninstall.Pid(), "Uninstall")).empty(); }, 20000))
        << uninstall.Output();
    Settle(800);
    Xdo({"windowactivate", "--sync", w});
    // From Cancel round to the boxes: system data, shortcuts, program files; the
    // per-user data is ticked already.
    for (const char* k : {"Tab", "space", "Tab", "space", "Tab", "space"}) Xdo({"key", k});
    Settle(300);
    Screenshot("desktop_uninstall_ticked");
    for (const char* k : {"Tab", "Tab", "Tab", "Return"}) Xdo({"key", k});
    ASSERT_TRUE(Answer("Are you sure that you want to remove the selected items ?", "Return")) << ReadFile(Trace);
    EXPECT_EQ(uninstall.Wait(20000), 0) << uninstall.Output();
  }
  trace = ReadFile(Trace);
  EXPECT_EQ(trace.find("Failed"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Some registry data was not removed."), std::string::npos) << trace;
  // Delete.EXE waits for the program, then the directory goes.
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(C(installed)); }, 20000)) << trace;
  for (const char* folder : kFolders) {
    bool desktop = std::string(folder) == "WINDOWS/Desktop";
    EXPECT_EQ(fs::exists(C(std::string(folder) + "/Dravelin Lumorra.LNK")), desktop) << folder;
  }
  EXPECT_TRUE(ours(autostart).empty());
  EXPECT_TRUE(ours(apps).empty());
  EXPECT_EQ(Export(key), "");
  EXPECT_EQ(Export("HKEY_CURRENT_USER\\DravelinQZ"), "");
  EXPECT_EQ(Export("HKEY_USERS\\someone\\DravelinQZ"), "");
  EXPECT_NE(Export("HKEY_USERS\\someone\\DravelinQZ_NET"), "");
  // The copy of the removal program goes at the next start after a new boot.
  ASSERT_TRUE(FileExists(C("WINDOWS/TEMP/Delete.exe")));
  EXPECT_NE(ReadFile(C("WINDOWS/WinInit.Ini")).find("NUL=C:\\WINDOWS\\TEMP\\Delete.exe"), std::string::npos);
  WriteFile(Prefix + "/boot_id", "an earlier boot\n");
  Export(key);
  EXPECT_FALSE(FileExists(C("WINDOWS/TEMP/Delete.exe")));
  EXPECT_FALSE(FileExists(C("WINDOWS/WinInit.Ini")));
}

}  // namespace
