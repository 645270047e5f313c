// The install and the uninstall as a user runs them: the program started with
// "/Install" from a copy of the program directory, its dialog and boxes
// answered with xdotool, the shortcuts read by lnkinfo, the registry exported
// with REGEDIT.EXE; then the program started by its uninstall entry with every
// box ticked, and Delete.EXE removing the directory once the program has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class DesktopInstall : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    // The program's own folder is the medium it installs from.
    Prog = std::make_unique<LumorraProgram>("install");
    fs::create_directories(C("Program Files"));
  }

  std::string C(const std::string& Rest) const { return Prog->Prefix() + "/drive_c/" + Rest; }

  // Waits for the dialog titled Title with the keyboard.
  void WaitDialog(const std::string& Title) {
    Dialog = Prog->WaitWindow("^" + Title + "$", 20000);
    ASSERT_NE(Dialog, 0u) << Prog->Output();
    ASSERT_TRUE(x::Activate(Dialog)) << x::Describe({x::Active()});
  }

  // Waits for the box whose text holds Part (its line in the trace after
  // those answered) and for it to have the keyboard, answers it with Keys and
  // waits until it has gone.
  bool Answer(const std::string& Part, const std::string& Keys) {
    size_t from = Seen;
    bool shown = WaitFor([&] {
      std::string t = Prog->Trace();
      size_t at = t.find(Part, from);
      if (at == std::string::npos) return false;
      Seen = at + Part.size();
      return true;
    }, 30000);
    if (!shown) return false;
    // A box takes the keyboard as it opens.
    XId box = 0;
    WaitFor([&] {
      XId a = x::Active();
      std::vector<XId> mine = Prog->Windows();
      if (a != Dialog && std::find(mine.begin(), mine.end(), a) != mine.end()) box = a;
      return box != 0;
    }, 10000);
    EXPECT_NE(box, 0u) << "no box with the keyboard: " << x::Describe({x::Active()});
    if (!box) return false;
    x::Screenshot("desktop_install_box");
    x::Key({Keys});
    EXPECT_TRUE(WaitFor([&] { return !x::Viewable(box); }, 10000)) << "the box stayed";
    return true;
  }

  std::unique_ptr<LumorraProgram> Prog;
  XId Dialog = 0;
  size_t Seen = 0;
};

const char* const kFolders[] = {"WINDOWS/Start Menu/Programs", "WINDOWS/Start Menu/Programs/StartUp",
                                "WINDOWS/Start Menu", "WINDOWS/Desktop"};

TEST_F(DesktopInstall, InstallIntoAFreshPrefixThenUninstallEverything) {
  // The program's own boxes in the platform's kind, answered by their keys.
  Prog->Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"MB_Special\"=\"No\"\r\n\r\n"
         "[HKEY_USERS\\someone\\DravelinQZ\\Options]\r\n\"SaveSettings\"=\"Yes\"\r\n\r\n"
         "[HKEY_USERS\\someone\\DravelinQZ_NET\\Options]\r\n\"SaveSettings\"=\"Yes\"\r\n");
  const std::string installed = "Program Files/Lumorra";
  Prog->Start({"/Install"});
  ASSERT_NO_FATAL_FAILURE(WaitDialog("Lumorra Installation"));
  x::Screenshot("desktop_install_question");
  // Yes: the directory step, the directory field focused; the keys after it
  // reach the field once the program has taken them in turn.
  x::Key({"Return"});
  x::Key({"ctrl+a"});
  x::Type("C:\\Program Files\\Lumorra");
  x::Screenshot("desktop_install_directory");
  x::Key({"Return"});  // OK
  ASSERT_TRUE(Answer("does not exist.", "Return")) << Prog->Trace();  // create it: Yes
  ASSERT_TRUE(Answer("Files copied successfully.", "Return")) << Prog->Trace();
  ASSERT_TRUE(Answer("Would you like to run it now ?", "alt+n")) << Prog->Trace();  // No
  EXPECT_EQ(Prog->Wait(20000), 0) << Prog->Output();
  std::string trace = Prog->Trace();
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
        if (text.find("X-Lumorra-Prefix=" + fs::canonical(Prog->Prefix()).string()) != std::string::npos) r.push_back(text);
      }
    return r;
  };
  std::vector<std::string> starts = ours(autostart), menu = ours(apps);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NE(starts[0].find("START.EXE /StartUp"), std::string::npos) << starts[0];
  EXPECT_EQ(menu.size(), 3u);  // Programs, its StartUp folder, the Start Menu
  for (const std::string& m : menu) EXPECT_NE(m.find("Name=Dravelin Lumorra\n"), std::string::npos) << m;
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dravelin Lumorra";
  std::string entry = Prog->Export(key);
  EXPECT_NE(entry.find("\"DisplayName\"=\"Dravelin Lumorra\""), std::string::npos) << entry;
  const std::string want = "\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\Lumorra\\\\Lumorra.EXE\\\" /Uninstall\"";
  EXPECT_NE(entry.find(want), std::string::npos) << entry;

  // The uninstall, as the entry starts it, with every box ticked.
  Prog->StartExe(C(installed) + "/Lumorra.EXE", {"/Uninstall"});
  ASSERT_NO_FATAL_FAILURE(WaitDialog("Uninstall"));
  // From Cancel round to the boxes: system data, shortcuts, program files; the
  // per-user data is ticked already.
  x::Key({"Tab", "space", "Tab", "space", "Tab", "space"});
  x::Screenshot("desktop_uninstall_ticked");
  x::Key({"Tab", "Tab", "Tab", "Return"});
  ASSERT_TRUE(Answer("Are you sure that you want to remove the selected items ?", "Return")) << Prog->Trace();
  EXPECT_EQ(Prog->Wait(20000), 0) << Prog->Output();
  trace = Prog->Trace();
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
  EXPECT_EQ(Prog->Export(key), "");
  EXPECT_EQ(Prog->Export("HKEY_CURRENT_USER\\DravelinQZ"), "");
  EXPECT_EQ(Prog->Export("HKEY_USERS\\someone\\DravelinQZ"), "");
  EXPECT_NE(Prog->Export("HKEY_USERS\\someone\\DravelinQZ_NET"), "");
  // The copy of the removal program goes at the next start after a new boot.
  ASSERT_TRUE(FileExists(C("WINDOWS/TEMP/Delete.exe")));
  EXPECT_NE(ReadFile(C("WINDOWS/WinInit.Ini")).find("NUL=C:\\WINDOWS\\TEMP\\Delete.exe"), std::string::npos);
  WriteFile(Prog->Prefix() + "/boot_id", "an earlier boot\n");
  Prog->Export(key);
  EXPECT_FALSE(FileExists(C("WINDOWS/TEMP/Delete.exe")));
  EXPECT_FALSE(FileExists(C("WINDOWS/WinInit.Ini")));
}

}  // namespace
