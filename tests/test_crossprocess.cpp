// The window search, registered messages and posts between processes.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <memory>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/WinInternal.h"

using namespace testsupport;

namespace {

std::string Helper() { return BuildDir() + "/tests/helper_window"; }
std::string RuntimeFolder() { return std::string(getenv("XDG_RUNTIME_DIR")) + "/lumorra"; }

bool Contains(const std::string& Path, const std::string& Text) { return ReadFile(Path).find(Text) != std::string::npos; }

std::string Trimmed(std::string S) {
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
  return S;
}

// The handle a process lists first in its table.
HWND ListedHandle(int Pid) {
  std::string t = ReadFile(RuntimeFolder() + "/" + std::to_string(Pid) + ".windows");
  size_t line = t.find('\n', t.find('\n') + 1);
  if (line == std::string::npos) return 0;
  return static_cast<HWND>(std::strtoull(t.c_str() + line + 1, nullptr, 16));
}

struct WireRecord {
  std::uint32_t Magic, Version;
  std::uint64_t Handle;
  std::uint32_t Message, Reserved;
  std::uint64_t WParam;
  std::int64_t LParam;
};

bool SendRaw(int Pid, const std::string& Bytes) {
  std::string path = RuntimeFolder() + "/" + std::to_string(Pid) + ".sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return false;
  }
  bool ok = write(fd, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
  close(fd);
  return ok;
}

std::string Record(HWND Handle, UINT Msg, WPARAM W, LPARAM L, std::uint32_t Magic = 0x4C4D574Du) {
  WireRecord r = {Magic, 1, Handle, Msg, 0, W, L};
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace

TEST(CrossProcess, RegisteredMessageHasTheSameNumberInEveryProcess) {
  // One name registered there first, one here first.
  ProcessResult there = RunProcess({Helper(), "register", "CrossThereFirst"});
  ASSERT_EQ(there.ExitCode, 0) << there.Output;
  UINT here = RegisterWindowMessage("CrossHereFirst");
  EXPECT_EQ(RegisterWindowMessage("CROSSTHEREFIRST"), static_cast<UINT>(std::stoul(Trimmed(there.Output))));
  ProcessResult again = RunProcess({Helper(), "register", "crossherefirst"});
  EXPECT_EQ(static_cast<UINT>(std::stoul(Trimmed(again.Output))), here);
}

TEST(CrossProcess, FindWindowAndPostToAnotherProcess) {
  std::string out = MakeTempDir("serve") + "/out";
  Process p({Helper(), "serve", "TServed", "Served Window", out});
  ASSERT_TRUE(WaitFor([&] { return Contains(out, "ready"); }, 10000)) << p.Output();
  HWND h = 0;
  ASSERT_TRUE(WaitFor([&] { return (h = FindWindow("TServed", "Served Window")) != 0; }, 5000));
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(p.Pid()));
  char buf[64];
  GetWindowText(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "Served Window");
  EXPECT_TRUE(IsWindow(h));

  UINT msg = RegisterWindowMessage("CrossActivate");
  EXPECT_TRUE(PostMessage(h, msg, 7, -9));
  std::string expected = std::to_string(msg) + " 7 -9";
  EXPECT_TRUE(WaitFor([&] { return Contains(out, expected); }, 5000)) << ReadFile(out);

  // A new caption hides the window from a search by the old one.
  EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
  EXPECT_TRUE(WaitFor([] { return FindWindow("TServed", "Renamed") != 0; }, 5000));
  EXPECT_EQ(FindWindow("TServed", "Served Window"), 0u);

  EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(p.Wait(10000), 0) << p.Output();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_EQ(FindWindow("TServed", nullptr), 0u);
  EXPECT_FALSE(FileExists(RuntimeFolder() + "/" + std::to_string(p.Pid()) + ".windows"));
}

// A search that found nothing holds the lock until the program next takes its
// messages; the windows made meanwhile are in the table before the next start
// can search, even when the lock goes before the table's own turn comes.
TEST(CrossProcess, WindowsMadeUnderTheSearchLockAreListedWhenItGoes) {
  ASSERT_EQ(FindWindow("TNoSuchWindow", nullptr), 0u);
  HWND a = CreateWindowHandle("TListedFirst", "First", true, {});
  HWND b = CreateWindowHandle("TListedSecond", "Second", true, {});
  SetWindowText(b, "Named");
  winpriv::ReleaseSearchLock();
  std::string table = ReadFile(RuntimeFolder() + "/" + std::to_string(getpid()) + ".windows");
  EXPECT_NE(table.find("TListedFirst\tFirst\n"), std::string::npos) << table;
  EXPECT_NE(table.find("TListedSecond\tNamed\n"), std::string::npos) << table;
  DestroyWindowHandle(b);
  DestroyWindowHandle(a);
  WaitFor([] { return true; }, 10);
}

TEST(CrossProcess, TablesOfGoneProcessesAreSkippedAndRemoved) {
  FindWindow(nullptr, nullptr);  // makes the runtime folder
  // A process that has ended, and a live one whose pid a gone writer had used.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  Process sleeper({"/bin/sleep", "30"});
  std::string deadTable = RuntimeFolder() + "/" + std::to_string(dead) + ".windows";
  std::string reusedTable = RuntimeFolder() + "/" + std::to_string(sleeper.Pid()) + ".windows";
  WriteFile(deadTable, "LUMORRA-WINDOWS 1\nstart 1\n1000\tTGhost\tGhost\n");
  WriteFile(reusedTable, "LUMORRA-WINDOWS 1\nstart 1\n1000\tTGhost\tReused\n");
  EXPECT_EQ(FindWindow("TGhost", nullptr), 0u);
  EXPECT_FALSE(FileExists(deadTable));
  EXPECT_FALSE(FileExists(reusedTable));
  WaitFor([] { return true; }, 10);
}

TEST(CrossProcess, MalformedRecordsAndUnlistedHandlesAreDropped) {
  std::string out = MakeTempDir("malformed") + "/out";
  Process p({Helper(), "serve", "TMalformed", "Target", out});
  ASSERT_TRUE(WaitFor([&] { return Contains(out, "ready"); }, 10000)) << p.Output();
  HWND h = ListedHandle(p.Pid());
  ASSERT_NE(h, 0u);
  std::string good = Record(h, WM_USER + 50, 1, 2);
  EXPECT_TRUE(SendRaw(p.Pid(), good.substr(0, 39)));                      // cut short
  EXPECT_TRUE(SendRaw(p.Pid(), good + "x"));                              // too long
  EXPECT_TRUE(SendRaw(p.Pid(), Record(h, WM_USER + 51, 1, 2, 0x12345678)));  // not ours
  EXPECT_TRUE(SendRaw(p.Pid(), Record(h + 1, WM_USER + 52, 1, 2)));       // a window it does not list
  EXPECT_TRUE(SendRaw(p.Pid(), Record(h, 0x10000 + WM_USER, 1, 2)));      // no message number
  // Parameters that would be pointers here are not taken from outside.
  EXPECT_TRUE(SendRaw(p.Pid(), Record(h, WM_TIMER, 1, 0x1234)));
  EXPECT_TRUE(SendRaw(p.Pid(), Record(h, WM_SETTEXT, 0, 0x1234)));
  EXPECT_TRUE(SendRaw(p.Pid(), Record(h, WM_USER + 53, 3, 4)));
  EXPECT_TRUE(WaitFor([&] { return Contains(out, std::to_string(WM_USER + 53) + " 3 4"); }, 5000));
  std::string got = ReadFile(out);
  EXPECT_EQ(got, "ready\n" + std::to_string(WM_USER + 53) + " 3 4\n");
  SendRaw(p.Pid(), Record(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(p.Wait(10000), 0);
}

TEST(CrossProcess, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string out = MakeTempDir("peer") + "/out";
  Process p({Helper(), "serve", "TPeer", "Target", out});
  ASSERT_TRUE(WaitFor([&] { return Contains(out, "ready"); }, 10000)) << p.Output();
  HWND h = ListedHandle(p.Pid());
  std::string dir = RuntimeFolder();
  std::string sock = dir + "/" + std::to_string(p.Pid()) + ".sock";
  // Let the other user reach the socket, so that only the peer check stands in the way.
  std::string sandboxRuntime = getenv("XDG_RUNTIME_DIR");
  chmod(SandboxDir().c_str(), 0711);
  chmod(sandboxRuntime.c_str(), 0711);
  chmod(dir.c_str(), 0711);
  chmod(sock.c_str(), 0666);
  std::string record = Record(h, WM_USER + 60, 0, 0);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    // The receiver may hang up before the record is written (EPIPE): getting
    // through to the socket is what counts here.
    signal(SIGPIPE, SIG_IGN);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, sock.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    ssize_t n = write(fd, record.data(), record.size());
    (void)n;
    close(fd);
    _exit(0);
  }
  int st = 0;
  waitpid(child, &st, 0);
  chmod(sock.c_str(), 0600);
  chmod(dir.c_str(), 0700);
  chmod(sandboxRuntime.c_str(), 0700);
  chmod(SandboxDir().c_str(), 0700);
  // The other user got through to the socket: only the peer check stands in the way.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  SendRaw(p.Pid(), Record(h, WM_USER + 61, 0, 0));
  EXPECT_TRUE(WaitFor([&] { return Contains(out, std::to_string(WM_USER + 61)); }, 5000));
  EXPECT_FALSE(Contains(out, std::to_string(WM_USER + 60)));
  SendRaw(p.Pid(), Record(h, WM_CLOSE, 0, 0));
  EXPECT_EQ(p.Wait(10000), 0);
}

TEST(CrossProcess, OfSixStartsAtOnceExactlyOneIsTheFirst) {
  for (int round = 0; round < 3; ++round) {
    std::string out = MakeTempDir("claim") + "/out";
    std::vector<std::unique_ptr<Process>> starts;
    for (int i = 0; i < 6; ++i) starts.push_back(std::make_unique<Process>(std::vector<std::string>{Helper(), "claim", out}));
    int first = 0, handedOver = 0;
    for (auto& s : starts) {
      int rc = s->Wait(20000);
      if (rc == 0) ++first;
      if (rc == 1) ++handedOver;
    }
    EXPECT_EQ(first, 1) << "round " << round;
    EXPECT_EQ(handedOver, 5) << "round " << round;
    std::string got = ReadFile(out);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 5) << got;
  }
}
