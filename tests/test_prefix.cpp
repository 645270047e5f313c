// The prefix's layout, by one process and by several at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Prefix.h"
#include "TestSupport.h"
#include "WinBase.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Points the stand-in at a fresh prefix (and, when given, a fresh home) for one test.
class FreshPrefix {
public:
  explicit FreshPrefix(const std::string& Home = "") {
    FOld = std::getenv("LUMORRA_PREFIX");
    FOldHome = std::getenv("HOME");
    FDir = MakeTempDir("prefix") + "/p";
    setenv("LUMORRA_PREFIX", FDir.c_str(), 1);
    if (!Home.empty()) setenv("HOME", Home.c_str(), 1);
    ResetPrefixForTest();
  }
  ~FreshPrefix() {
    setenv("LUMORRA_PREFIX", FOld.c_str(), 1);
    setenv("HOME", FOldHome.c_str(), 1);
    ResetPrefixForTest();
  }
  const std::string& Dir() const { return FDir; }

private:
  std::string FOld, FOldHome, FDir;
};

std::string LinkTarget(const std::string& P) {
  std::error_code ec;
  return fs::read_symlink(P, ec).string();
}

void ExpectLayout(const std::string& P) {
  EXPECT_EQ(LinkTarget(P + "/dosdevices/c:"), "../drive_c");
  EXPECT_EQ(LinkTarget(P + "/dosdevices/z:"), "/");
  for (const char* sub : {"SYSTEM", "TEMP", "Desktop", "Start Menu", "Start Menu/Programs",
                          "Start Menu/Programs/StartUp", "SendTo", "Recent", "ShellNew", "Fonts", "NetHood",
                          "Favorites"})
    EXPECT_TRUE(fs::is_directory(P + "/drive_c/WINDOWS/" + sub)) << sub;
  EXPECT_TRUE(fs::is_directory(P + "/drive_c/My Documents"));
  EXPECT_TRUE(fs::is_regular_file(P + "/drive_c/WINDOWS/System.ini"));
}

}  // namespace

TEST(Prefix, LaidOutOnFirstUse) {
  FreshPrefix fresh;
  std::string p = PrefixDir();
  EXPECT_EQ(p, fs::canonical(fresh.Dir()).string());
  ExpectLayout(p);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The stand-in's programs are linked into the Windows folder by name (a
  // program's modules, in a folder beside them, are not programs).
  for (const auto& e : fs::directory_iterator(::WindowsProgramsDir())) {
    if (!e.is_regular_file()) continue;
    std::string link = p + "/drive_c/WINDOWS/" + e.path().filename().string();
    EXPECT_EQ(LinkTarget(link), e.path().string());
  }
}

TEST(Prefix, DesktopAndDocumentsLinkToTheUsersFolders) {
  std::string home = MakeTempDir("home");
  fs::create_directories(home + "/Schreibtisch");
  fs::create_directories(home + "/Dokumente");
  WriteFile(home + "/.config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
  std::string keepCfg = oldCfg ? oldCfg : "";
  unsetenv("XDG_CONFIG_HOME");
  {
    FreshPrefix fresh(home);
    std::string p = PrefixDir();
    EXPECT_EQ(LinkTarget(p + "/drive_c/WINDOWS/Desktop"), home + "/Schreibtisch");
    EXPECT_EQ(LinkTarget(p + "/drive_c/My Documents"), home + "/Dokumente");
    // Inside the prefix a path keeps its drive form although the folder links out.
    EXPECT_EQ(LinuxToWin(p + "/drive_c/WINDOWS/Desktop/a.txt"), "C:\\WINDOWS\\Desktop\\a.txt");
  }
  setenv("XDG_CONFIG_HOME", keepCfg.c_str(), 1);
}

TEST(Prefix, HomeDesktopUsedWithoutUserDirs) {
  std::string home = MakeTempDir("home");
  fs::create_directories(home + "/Desktop");
  FreshPrefix fresh(home);
  EXPECT_EQ(LinkTarget(PrefixDir() + "/drive_c/WINDOWS/Desktop"), home + "/Desktop");
  EXPECT_EQ(LinkTarget(PrefixDir() + "/drive_c/My Documents"), home);
}

TEST(Prefix, DesktopLinksOutOnceTheUsersFolderExists) {
  std::string home = MakeTempDir("home");
  FreshPrefix fresh(home);
  const std::string desktop = PrefixDir() + "/drive_c/WINDOWS/Desktop";
  // No desktop folder of the user's yet: the prefix has its own.
  EXPECT_TRUE(fs::is_directory(desktop));
  EXPECT_FALSE(fs::is_symlink(desktop));
  fs::create_directories(home + "/Desktop");
  // A file in the prefix's own folder keeps it at the next start...
  WriteFile(desktop + "/mine.txt", "x");
  ResetPrefixForTest();
  PrefixDir();
  EXPECT_FALSE(fs::is_symlink(desktop));
  EXPECT_EQ(ReadFile(desktop + "/mine.txt"), "x");
  // ...and once it is empty the next start links to the user's.
  fs::remove(desktop + "/mine.txt");
  ResetPrefixForTest();
  PrefixDir();
  EXPECT_EQ(LinkTarget(desktop), home + "/Desktop");
}

TEST(Prefix, NothingIsClobbered) {
  FreshPrefix fresh;
  std::string p = PrefixDir();
  WriteFile(p + "/drive_c/WINDOWS/System.ini", "[boot]\nScrnSave.exe=C:\\MINE.SCR\n");
  fs::remove(p + "/dosdevices/z:");
  fs::create_directory_symlink("/tmp", p + "/dosdevices/d:");
  // A folder the user renamed in case is still that folder.
  fs::rename(p + "/drive_c/WINDOWS/SendTo", p + "/drive_c/WINDOWS/SENDTO");
  EnsurePrefix();
  EXPECT_FALSE(fs::exists(p + "/drive_c/WINDOWS/SendTo"));
  EXPECT_EQ(ReadFile(p + "/drive_c/WINDOWS/System.ini"), "[boot]\nScrnSave.exe=C:\\MINE.SCR\n");
  EXPECT_EQ(LinkTarget(p + "/dosdevices/z:"), "/");  // an incomplete prefix is completed
  EXPECT_EQ(LinkTarget(p + "/dosdevices/d:"), "/tmp");
}

TEST(Prefix, SeveralProcessesLayItOutAtOnce) {
  for (int round = 0; round < 3; ++round) {
    FreshPrefix fresh;
    std::vector<pid_t> kids;
    for (int i = 0; i < 6; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        // Only the stand-in's file work runs in the child; no Qt.
        PrefixDir();
        _exit(0);
      }
      ASSERT_GT(pid, 0);
      kids.push_back(pid);
    }
    for (pid_t k : kids) {
      int status = 0;
      ASSERT_EQ(waitpid(k, &status, 0), k);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectLayout(fresh.Dir());
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(fresh.Dir() + "/drive_c/WINDOWS"))
      EXPECT_EQ(e.path().filename().string().find(".new."), std::string::npos) << e.path();
  }
}

TEST(Prefix, FixedFoldersAndModule) {
  char buf[300];
  EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), 17u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM");
  EXPECT_EQ(GetTempPath(sizeof buf, buf), 16u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\TEMP\\");
  // Too small: the size needed, with the #0.
  EXPECT_EQ(GetWindowsDirectory(buf, 10), 11u);
  DWORD n = GetModuleFileName(0, buf, sizeof buf);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(WinToLinux(buf), fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(GetModuleFileName(0, buf, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(buf).size(), 4u);
}
