// The application menu's entries written for the Start Menu's shortcuts are
// valid desktop entries whatever the shortcuts are named, and each starts
// exactly its shortcut.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileOperations.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "WinUser.h"
#include "private/ShellExec.h"
#include "private/ShellFolders.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> OurEntries() {
  std::vector<std::string> r;
  std::string apps = std::string(getenv("XDG_DATA_HOME")) + "/applications";
  if (!fs::exists(apps)) return r;
  for (const auto& e : fs::directory_iterator(apps))
    if (e.path().filename().string().rfind("lumorra-", 0) == 0) r.push_back(e.path().string());
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace

// Names that would break a line, an escape, a field code or the quoting of
// the entry's command, one shortcut each; a shortcut's arguments tell which
// one was started.
TEST(DesktopEntries, MenuEntriesOfShortcutsAreValidAndStartTheirShortcut) {
  const std::vector<std::string> names = {
      "Evil\nExec=touch pwned\nX=",
      "back\\slash",
      "per%cent %U %f %%",
      "quo\"te",
      "key=value",
      "tab\tcr\r",
      "$(id) `id` ;&|<>*?#~'",
  };
  // The entries' command begins with env: one on $PATH before the real one
  // writes down, NUL after each, the arguments GIO gave it.
  std::string bin = MakeTempDir("menu bin");
  std::string out = bin + "/argv";
  WriteFile(bin + "/env", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"" + out +
                              ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
  chmod((bin + "/env").c_str(), 0755);
  std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  std::string programs = WinToLinux("C:\\WINDOWS\\Start Menu\\Programs");
  std::vector<std::string> links;
  for (size_t i = 0; i < names.size(); ++i) {
    // Made under a plain name, then given its own on disk.
    std::string plain = "C:\\WINDOWS\\Start Menu\\Programs\\plain" + std::to_string(i) + ".LNK";
    ASSERT_TRUE(CreateShortcut(plain, "C:\\WINDOWS\\NOTEPAD.EXE"));
    std::string link = programs + "/" + names[i] + ".LNK";
    fs::rename(WinToLinux(plain), link);
    links.push_back(link);
  }
  shellfolders::Sync();
  std::vector<std::string> entries = OurEntries();
  ASSERT_EQ(entries.size(), names.size());
  std::vector<std::string> started;
  for (const std::string& e : entries) {
    std::string text = ReadFile(e);
    SCOPED_TRACE(text);
    ProcessResult v = RunProcess({"/usr/bin/desktop-file-validate", e}, {}, 10000);
    EXPECT_EQ(v.ExitCode, 0) << v.Output;
    EXPECT_EQ(v.Output.find("error"), std::string::npos) << v.Output;
    size_t execs = 0;
    for (size_t at = text.find("\nExec="); at != std::string::npos; at = text.find("\nExec=", at + 1)) ++execs;
    EXPECT_EQ(execs, 1u);
    fs::remove(out);
    shellexec::StartInfo info;
    int pid = 0;
    EXPECT_EQ(shellexec::LaunchDesktopFile(e, {}, info, &pid), 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); }, 10000));
    std::vector<std::string> argv;
    std::string all = ReadFile(out);
    for (size_t at = 0, end; at < all.size(); at = end + 1) {
      end = all.find('\0', at);
      argv.push_back(all.substr(at, end - at));
    }
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "LUMORRA_PREFIX=" + std::string(fs::canonical(PrefixDir())));
    EXPECT_EQ(argv[1], std::string(fs::canonical(WinToLinux("C:\\WINDOWS"))) + "/START.EXE");
    started.push_back(argv[2]);
  }
  std::vector<std::string> want;
  for (const std::string& l : links) want.push_back(std::string(fs::canonical(fs::path(l).parent_path())) + "/" + fs::path(l).filename().string());
  std::sort(started.begin(), started.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(started, want);
  setenv("PATH", path.c_str(), 1);
  for (const std::string& l : links) fs::remove(l);
  shellfolders::Sync();
  EXPECT_TRUE(OurEntries().empty());
}
