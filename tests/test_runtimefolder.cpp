// The runtime folder without XDG_RUNTIME_DIR: when the well-known folder in the
// temporary folder is another user's, starts use a private folder of their
// own and still find each other; with no folder at all a start refuses to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

std::string Helper() { return BuildDir() + "/tests/helper_window"; }

std::vector<std::string> PrivateFolders(const std::string& Top) {
  std::vector<std::string> r;
  const std::string prefix = "lumorra-" + std::to_string(geteuid()) + "-";
  for (const auto& e : fs::directory_iterator(Top))
    if (e.path().filename().string().rfind(prefix, 0) == 0) r.push_back(e.path().string());
  return r;
}

TEST(RuntimeFolder, AnotherUsersFolderGivesAPrivateOneThatStartsShare) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  std::string top = MakeTempDir("tmp");
  chmod(top.c_str(), 01777);
  std::string theirs = top + "/lumorra-" + std::to_string(geteuid());
  ASSERT_EQ(mkdir(theirs.c_str(), 0777), 0);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  std::map<std::string, std::string> env = {{"TMPDIR", top}, {"XDG_RUNTIME_DIR", "\x01unset"}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string out = MakeTempDir("claim") + "/out";
    std::vector<std::unique_ptr<Process>> starts;
    for (int i = 0; i < 6; ++i)
      starts.push_back(std::make_unique<Process>(std::vector<std::string>{Helper(), "claim", out}, env));
    int first = 0, handedOver = 0;
    for (auto& s : starts) {
      int rc = s->Wait(20000);
      if (rc == 0) ++first;
      if (rc == 1) ++handedOver;
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(handedOver, 5);
    // One private folder, found again by the next starts.
    std::vector<std::string> own = PrivateFolders(top);
    ASSERT_EQ(own.size(), 1u);
    struct stat st;
    ASSERT_EQ(lstat(own[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
  }
  // Nothing of ours went into the other user's folder.
  EXPECT_TRUE(fs::is_empty(theirs));
}

TEST(RuntimeFolder, WithoutAnyFolderAStartRefusesWithABox) {
  std::string dir = MakeTempDir("refuse");
  WriteFile(dir + "/not-a-folder", "");
  std::string out = dir + "/out", trace = dir + "/trace.log";
  Process p({Helper(), "claim", out},
            {{"TMPDIR", dir + "/not-a-folder"}, {"XDG_RUNTIME_DIR", "\x01unset"}, {"LUMORRA_TRACE", trace}});
  EXPECT_TRUE(WaitFor([&] { return ReadFile(trace).find("Cannot Start") != std::string::npos; }, 10000))
      << ReadFile(trace) << p.Output();
  EXPECT_NE(ReadFile(trace).find("private folder"), std::string::npos) << ReadFile(trace);
  EXPECT_NE(p.Stop(SIGTERM, 10000), 0);
}

}  // namespace
