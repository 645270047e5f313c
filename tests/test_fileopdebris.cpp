// The shell's file operation on what is not a plain file, and after a kill:
// pipes, sockets and devices are never opened and stay where they are; a move
// across file systems or a delete to the Trash that is killed at any point
// loses nothing, and the next operation there clears what it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Prefix.h"
#include "ShellAPI.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/ShellTrash.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Contents = std::map<std::string, std::string>;  // relative path -> bytes

class FileOpDebris : public ::testing::Test {
protected:
  void SetUp() override {
    Disk = MakeTempDir("disk");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      if (Answers.empty()) return IDCANCEL;
      int a = Answers.front();
      Answers.erase(Answers.begin());
      return a;
    });
    const char* data = getenv("XDG_DATA_HOME");
    Trash = std::string(data) + "/Trash";
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    if (Mounted) umount2(Other.c_str(), MNT_DETACH);
    if (!Other.empty() && !Mounted) fs::remove_all(Other);
  }
  // A folder on another file system than the sandbox: a tmpfs of its own
  // where mounts are allowed, else one in /dev/shm; "" when there is none.
  std::string OtherFileSystem() {
    std::string dir = MakeTempDir("other");
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64m") == 0) {
      Mounted = true;
      return Other = dir;
    }
    char templ[] = "/dev/shm/lumorra-other-XXXXXX";
    struct stat a, b;
    if (!mkdtemp(templ)) return "";
    Other = templ;
    if (stat(Other.c_str(), &a) != 0 || stat(Disk.c_str(), &b) != 0 || a.st_dev == b.st_dev) return "";
    return Other;
  }
  int Run(UINT Func, const std::string& From, const std::string& To, WORD Flags) {
    std::string from = LinuxToWin(From) + '\0';
    std::string to = LinuxToWin(To);
    SHFILEOPSTRUCT op = {};
    op.wFunc = Func;
    op.pFrom = from.c_str();
    op.pTo = To.empty() ? nullptr : to.c_str();
    op.fFlags = Flags;
    return SHFileOperation(&op);
  }
  static std::string Helper() { return BuildDir() + "/tests/helper_fileop"; }

  std::string Disk, Other, Trash;
  bool Mounted = false;
  std::vector<std::string> Boxes;
  std::vector<int> Answers;
};

// Files of a few sizes, each of its own bytes, in a folder and a subfolder.
Contents MakeTree(const std::string& Dir, unsigned Seed) {
  Contents c;
  std::mt19937 random(Seed);
  const std::vector<std::pair<std::string, size_t>> files = {
      {"f0.bin", 300000}, {"f1.bin", 120000}, {"f2.txt", 12}, {"sub/g0.bin", 200000}, {"sub/g1.bin", 40000}};
  for (const auto& [rel, size] : files) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i += 4) {
      std::uint32_t word = random();
      std::memcpy(bytes.data() + i, &word, std::min<size_t>(4, size - i));
    }
    fs::create_directories(fs::path(Dir + "/" + rel).parent_path());
    WriteFile(Dir + "/" + rel, bytes);
    c[rel] = bytes;
  }
  return c;
}

std::vector<std::string> TempsBelow(const std::string& Dir) {
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(".~copy-", 0) == 0) r.push_back(it->path().string());
  return r;
}

// A process id that no process has now: that of a child that has ended.
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

bool Is(const std::string& Path, mode_t Type) {
  struct stat st;
  return lstat(Path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == Type;
}

std::string Unpercent(const std::string& S) {
  std::string r;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '%' && i + 2 < S.size()) {
      r += static_cast<char>(std::stoi(S.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      r += S[i];
    }
  }
  return r;
}

// The original path an info file of the Trash names; "" when it names none.
std::string InfoPath(const std::string& Info) {
  std::string text = ReadFile(Info);
  size_t at = text.find("\nPath=");
  if (text.rfind("[Trash Info]\n", 0) != 0 || at == std::string::npos) return "";
  size_t end = text.find('\n', at + 6);
  return end == std::string::npos ? "" : Unpercent(text.substr(at + 6, end - at - 6));
}

// A pipe, a socket and (where the user may make one) a device in Dir, beside
// a file and a link to it.
std::vector<std::string> MakeOddFolder(const std::string& Dir, bool& Device) {
  fs::create_directories(Dir);
  WriteFile(Dir + "/a.txt", "plain");
  symlink("a.txt", (Dir + "/link").c_str());
  mkfifo((Dir + "/pipe").c_str(), 0644);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string sock = Dir + "/sock";
  if (sock.size() < sizeof addr.sun_path) {
    std::strcpy(addr.sun_path, sock.c_str());
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  close(s);
  std::vector<std::string> odd = {"pipe", "sock"};
  Device = mknod((Dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (Device) odd.push_back("null");
  return odd;
}

// Copy and move of a folder that holds a pipe, a socket and a device: the
// operation ends at once, says what it left, and takes only the file and the link.
TEST_F(FileOpDebris, PipesSocketsAndDevicesAreNeitherOpenedNorTaken) {
  std::string other = OtherFileSystem();
  struct Row {
    const char* What;
    UINT Func;
    bool Across;
  };
  const std::vector<Row> rows = {{"copy", FO_COPY, false}, {"copy across", FO_COPY, true}, {"move across", FO_MOVE, true}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    if (r.Across && other.empty()) {
      ADD_FAILURE() << "no second file system";
      continue;
    }
    std::string src = (r.Across ? other : Disk) + "/odd" + std::to_string(++n);
    bool device = false;
    std::vector<std::string> odd = MakeOddFolder(src + "/box", device);
    ASSERT_TRUE(Is(src + "/box/sock", S_IFSOCK));
    std::string dest = Disk + "/dest" + std::to_string(n);
    fs::create_directories(dest);
    Boxes.clear();
    // Should the operation wait on the pipe after all, a writer comes after a
    // few seconds and lets it go on: the test fails instead of hanging.
    bool done = false;
    std::thread rescue([&] {
      for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (done) return;
      int fd = open((src + "/box/pipe").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
    auto start = std::chrono::steady_clock::now();
    int rc = Run(r.Func, src + "/box", dest, FOF_NOCONFIRMATION);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    done = true;
    rescue.join();
    EXPECT_LT(took.count(), 1000);
    EXPECT_NE(rc, 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(r.Func == FO_MOVE ? "were not moved" : "were not copied"), std::string::npos) << Boxes[0];
    for (const std::string& o : odd) {
      SCOPED_TRACE(o);
      EXPECT_NE(Boxes[0].find("box\\" + o), std::string::npos) << Boxes[0];
      EXPECT_FALSE(fs::exists(fs::symlink_status(dest + "/box/" + o)));
    }
    EXPECT_TRUE(Is(src + "/box/pipe", S_IFIFO));
    EXPECT_TRUE(Is(src + "/box/sock", S_IFSOCK));
    if (device) {
      EXPECT_TRUE(Is(src + "/box/null", S_IFCHR));
    }
    // The file and the link go; a link stays a link.
    EXPECT_EQ(ReadFile(dest + "/box/a.txt"), "plain");
    EXPECT_TRUE(Is(dest + "/box/link", S_IFLNK));
    EXPECT_EQ(fs::read_symlink(dest + "/box/link"), "a.txt");
    EXPECT_EQ(fs::exists(src + "/box/a.txt"), r.Func == FO_COPY);
    EXPECT_EQ(Is(src + "/box/link", S_IFLNK), r.Func == FO_COPY);
  }
}

// A temporary that no operation holds is debris of one that was stopped: the
// next copy into its folder removes it. One that a running copy holds stays.
TEST_F(FileOpDebris, TheNextCopyIntoAFolderRemovesStaleTemporaries) {
  std::string dest = Disk + "/stale";
  fs::create_directories(dest + "/sub");
  WriteFile(dest + "/.~copy-Ab12Cd", "half a copy");
  WriteFile(dest + "/sub/.~copy-Zz99Yy", "half a copy");
  WriteFile(dest + "/.~copy-HELD01", "being copied");
  int held = open((dest + "/.~copy-HELD01").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // A user's own file by another name pattern stays.
  WriteFile(dest + "/.~copy-notours.txt", "mine");
  // Copies of earlier builds carry their process: gone with it, kept while it runs.
  const std::string dead = std::to_string(DeadPid()), live = std::to_string(getppid());
  const struct {
    std::string Name;
    bool Stays;
  } old[] = {{"report.txt.~cp" + dead, false}, {"report.txt.~cp" + dead + "-3", false},
             {"report.txt.~cp" + live, true}, {"notes.~cpX1", true}, {"notes.~cp" + dead + "-x", true},
             {".~cp" + dead, true}};
  for (const auto& o : old) WriteFile(dest + "/" + o.Name, "half a copy");
  fs::create_directories(Disk + "/from/sub");
  WriteFile(Disk + "/from/sub/x.txt", "x");
  EXPECT_EQ(Run(FO_COPY, Disk + "/from/sub", dest, FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(fs::exists(dest + "/.~copy-Ab12Cd"));
  EXPECT_FALSE(fs::exists(dest + "/sub/.~copy-Zz99Yy"));
  EXPECT_TRUE(fs::exists(dest + "/.~copy-HELD01"));
  EXPECT_TRUE(fs::exists(dest + "/.~copy-notours.txt"));
  for (const auto& o : old) EXPECT_EQ(fs::exists(dest + "/" + o.Name), o.Stays) << o.Name;
  EXPECT_EQ(ReadFile(dest + "/sub/x.txt"), "x");
  close(held);

  // The file copy of the platform sweeps its target's folder too, and leaves
  // none of its own.
  std::string into = Disk + "/into";
  fs::create_directories(into);
  WriteFile(into + "/.~copy-Ef34Gh", "half a copy");
  WriteFile(into + "/help.hlp.~cp" + dead, "half a copy");
  WriteFile(Disk + "/help.hlp", "help");
  for (BOOL failIfExists : {TRUE, FALSE}) {
    fs::remove(into + "/help.hlp");
    EXPECT_TRUE(CopyFile(LinuxToWin(Disk + "/help.hlp").c_str(), LinuxToWin(into + "/help.hlp").c_str(), failIfExists));
    EXPECT_EQ(ReadFile(into + "/help.hlp"), "help");
  }
  EXPECT_FALSE(CopyFile(LinuxToWin(Disk + "/help.hlp").c_str(), LinuxToWin(into + "/help.hlp").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(into)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>({"help.hlp"}));
}

// The Trash folders made for a delete are the user's alone.
TEST_F(FileOpDebris, TrashFoldersMadeAreForTheUserAlone) {
  std::string data = MakeTempDir("data");
  std::string saved = getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  WriteFile(Disk + "/gone.txt", "x");
  int rc = Run(FO_DELETE, Disk + "/gone.txt", "", FOF_NOCONFIRMATION | FOF_ALLOWUNDO);
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
  EXPECT_EQ(rc, 0);
  for (const char* d : {"/Trash", "/Trash/files", "/Trash/info"}) {
    struct stat st;
    ASSERT_EQ(stat((data + d).c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << d;
  }
  EXPECT_EQ(ReadFile(data + "/Trash/files/gone.txt"), "x");
}

// The copy of a delete on its way into the Trash is no entry of the Recycle
// Bin; an entry of that name with its info file is one.
TEST_F(FileOpDebris, ACopyOnItsWayIntoTheTrashIsNoEntry) {
  fs::create_directories(Trash + "/files/.~copy-Qw3rty");
  fs::create_directories(Trash + "/info");
  WriteFile(Trash + "/files/.~copy-Entry1", "thrown away");
  WriteFile(Trash + "/info/.~copy-Entry1.trashinfo", "[Trash Info]\nPath=/x/.~copy-Entry1\nDeletionDate=2026-01-01T00:00:00\n");
  std::vector<std::string> keys;
  for (const shelltrash::Entry& e : shelltrash::List()) keys.push_back(e.Key);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), ".~copy-Qw3rty"), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), ".~copy-Entry1"), 1);
  fs::remove_all(Trash + "/files/.~copy-Qw3rty");
  fs::remove(Trash + "/files/.~copy-Entry1");
  fs::remove(Trash + "/info/.~copy-Entry1.trashinfo");
}

// Replacing a read-only file says so in the question.
TEST_F(FileOpDebris, TheReplaceQuestionSaysTheFileIsReadOnly) {
  fs::create_directories(Disk + "/to");
  WriteFile(Disk + "/r.txt", "new");
  WriteFile(Disk + "/w.txt", "new");
  WriteFile(Disk + "/to/r.txt", "old");
  WriteFile(Disk + "/to/w.txt", "old");
  chmod((Disk + "/to/r.txt").c_str(), 0444);
  Answers = {IDNO, IDNO};
  Run(FO_COPY, Disk + "/r.txt", Disk + "/to", 0);
  Run(FO_COPY, Disk + "/w.txt", Disk + "/to", 0);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[0].find("already contains a read-only file called 'r.txt'"), std::string::npos) << Boxes[0];
  EXPECT_NE(Boxes[1].find("already contains a file called 'w.txt'"), std::string::npos) << Boxes[1];
  EXPECT_EQ(ReadFile(Disk + "/to/r.txt"), "old");
}

// A temporary written beside a target is made new: a link planted under its
// name is never written through, and the file it names stays as it was.
TEST_F(FileOpDebris, TemporariesBesideATargetAreNeverReachedThroughALink) {
  WriteFile(Disk + "/victim", "precious");
  WriteFile(Disk + "/from.txt", "copied");
  symlink((Disk + "/victim").c_str(), (Disk + "/to.txt.~cp" + std::to_string(getpid())).c_str());
  EXPECT_TRUE(CopyFile(LinuxToWin(Disk + "/from.txt").c_str(), LinuxToWin(Disk + "/to.txt").c_str(), FALSE));
  EXPECT_TRUE(Is(Disk + "/to.txt", S_IFREG));
  EXPECT_EQ(ReadFile(Disk + "/to.txt"), "copied");
  EXPECT_EQ(ReadFile(Disk + "/victim"), "precious");

  WriteFile(Disk + "/app.ini", "[a]\r\nb=1\r\n");
  symlink((Disk + "/victim").c_str(), (Disk + "/app.ini.~ini").c_str());
  EXPECT_TRUE(WritePrivateProfileString("a", "b", "2", LinuxToWin(Disk + "/app.ini").c_str()));
  EXPECT_TRUE(Is(Disk + "/app.ini", S_IFREG));
  EXPECT_NE(ReadFile(Disk + "/app.ini").find("b=2"), std::string::npos);
  EXPECT_EQ(ReadFile(Disk + "/victim"), "precious");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Disk + "/app.ini.~ini")));
}

// Runs the helper and kills it at a random moment of an operation that takes
// about Full milliseconds.
void RunAndKill(const std::vector<std::string>& Argv, std::mt19937& Random, int FullMs) {
  Process p(Argv);
  int at = std::uniform_int_distribution<int>(0, FullMs)(Random);
  std::this_thread::sleep_for(std::chrono::milliseconds(at));
  p.Stop(SIGKILL, 5000);
}

int TimedRun(const std::vector<std::string>& Argv, int& Ms) {
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess(Argv);
  Ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  return r.ExitCode;
}

// Moves of a folder onto another file system, killed at random points: every
// file is whole at its source or its target (or both), and running the move
// again finishes it and leaves no temporary behind.
TEST_F(FileOpDebris, KilledMovesAcrossFileSystemsLoseNothing) {
  std::string other = OtherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no second file system";
  std::mt19937 random(29);
  int full = 0;
  {
    Contents c = MakeTree(other + "/cal/tree", 1);
    fs::create_directories(Disk + "/cal");
    ASSERT_EQ(TimedRun({Helper(), "move", other + "/cal/tree", Disk + "/cal"}, full), 0);
    ASSERT_FALSE(fs::exists(other + "/cal/tree"));
    for (const auto& [rel, bytes] : c) ASSERT_EQ(ReadFile(Disk + "/cal/tree/" + rel), bytes) << rel;
  }
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string src = other + "/m" + std::to_string(round), dst = Disk + "/m" + std::to_string(round);
    Contents c = MakeTree(src + "/tree", 100 + round);
    fs::create_directories(dst);
    RunAndKill({Helper(), "move", src + "/tree", dst}, random, full);
    for (const auto& [rel, bytes] : c) {
      bool here = fs::exists(src + "/tree/" + rel), there = fs::exists(dst + "/tree/" + rel);
      EXPECT_TRUE(here || there) << rel << " is lost";
      if (here) {
        EXPECT_TRUE(ReadFile(src + "/tree/" + rel) == bytes) << rel << " changed at the source";
      } else if (there) {
        EXPECT_TRUE(ReadFile(dst + "/tree/" + rel) == bytes) << rel << " moved damaged";
      }
    }
    if (fs::exists(src + "/tree")) {
      int ms = 0;
      EXPECT_EQ(TimedRun({Helper(), "move", src + "/tree", dst}, ms), 0);
    }
    EXPECT_FALSE(fs::exists(src + "/tree"));
    for (const auto& [rel, bytes] : c) EXPECT_TRUE(ReadFile(dst + "/tree/" + rel) == bytes) << rel;
    std::vector<std::string> temps = TempsBelow(dst);
    EXPECT_TRUE(temps.empty()) << temps.front();
  }
}

// A file moved onto another file system by the platform's MoveFile, killed at
// random points: the file is whole at its source or at its target, never a
// part of it under its name, and the next copy into the folder leaves no
// temporary.
TEST_F(FileOpDebris, KilledFileMovesLeaveNoPartFileUnderTheName) {
  std::string other = OtherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no second file system";
  std::mt19937 random(31);
  std::string bytes(8 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = random();
    std::memcpy(bytes.data() + i, &word, 4);
  }
  int full = 0;
  WriteFile(other + "/cal.bin", bytes);
  ASSERT_EQ(TimedRun({Helper(), "movefile", other + "/cal.bin", Disk + "/cal.bin"}, full), 0);
  ASSERT_EQ(ReadFile(Disk + "/cal.bin"), bytes);
  const std::string dst = Disk + "/fm";
  fs::create_directories(dst);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string src = other + "/f" + std::to_string(round) + ".bin", to = dst + "/f" + std::to_string(round) + ".bin";
    WriteFile(src, bytes);
    RunAndKill({Helper(), "movefile", src, to}, random, full);
    bool here = fs::exists(src), there = fs::exists(to);
    EXPECT_TRUE(here || there) << "lost";
    if (here) {
      EXPECT_TRUE(ReadFile(src) == bytes) << "changed at the source";
    }
    if (there) {
      EXPECT_TRUE(ReadFile(to) == bytes) << "a part of the file under its name";
    }
    fs::remove(src);
    WriteFile(Disk + "/next.txt", "next");
    EXPECT_TRUE(CopyFile(LinuxToWin(Disk + "/next.txt").c_str(), LinuxToWin(dst + "/next.txt").c_str(), FALSE));
    std::vector<std::string> temps = TempsBelow(dst);
    EXPECT_TRUE(temps.empty()) << temps.front();
  }
}

// Deletes to the Trash from another file system, killed at random points: the
// original stays whole (or, once its copy is in the Trash, what is gone from it
// is in the Trash), no entry of the Trash is damaged, and the next delete
// clears the temporaries.
TEST_F(FileOpDebris, KilledDeletesToTheTrashLeaveNoDamagedEntry) {
  std::string other = OtherFileSystem();
  if (other.empty()) GTEST_SKIP() << "no second file system";
  std::mt19937 random(30);
  int full = 0;
  {
    MakeTree(other + "/cal/tree", 1);
    ASSERT_EQ(TimedRun({Helper(), "trash", other + "/cal/tree"}, full), 0);
    ASSERT_FALSE(fs::exists(other + "/cal/tree"));
  }
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string src = other + "/t" + std::to_string(round);
    Contents c = MakeTree(src + "/tree", 200 + round);
    RunAndKill({Helper(), "trash", src + "/tree"}, random, full);
    WriteFile(src + "/next.txt", "next");
    int ms = 0;
    EXPECT_EQ(TimedRun({Helper(), "trash", src + "/next.txt"}, ms), 0);
    // Every entry of the Trash has its info file, and the one of this round
    // holds whole files; together with what is left they are the whole tree.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(Trash + "/files")) {
      std::string name = e.path().filename().string();
      EXPECT_NE(name.rfind(".~copy-", 0), 0u) << name << " left in the Trash";
      std::string from = InfoPath(Trash + "/info/" + name + ".trashinfo");
      EXPECT_FALSE(from.empty()) << name << " has no info file";
      if (from == src + "/tree") entries.push_back(e.path().string());
    }
    for (const auto& e : fs::directory_iterator(Trash + "/info"))
      EXPECT_NE(e.path().filename().string().rfind(".~copy-", 0), 0u) << e.path();
    EXPECT_LE(entries.size(), 1u);
    for (const auto& [rel, bytes] : c) {
      bool here = fs::exists(src + "/tree/" + rel);
      bool trashed = !entries.empty() && fs::exists(entries[0] + "/" + rel);
      EXPECT_TRUE(here || trashed) << rel << " is lost";
      if (here) {
        EXPECT_TRUE(ReadFile(src + "/tree/" + rel) == bytes) << rel << " changed at the source";
      }
      if (trashed) {
        EXPECT_TRUE(ReadFile(entries[0] + "/" + rel) == bytes) << rel << " damaged in the Trash";
      }
    }
    // An entry is whole; a tree not in the Trash is whole where it was.
    for (const auto& [rel, bytes] : c)
      EXPECT_TRUE(fs::exists((entries.empty() ? src + "/tree" : entries[0]) + "/" + rel)) << rel;
  }
}

}  // namespace
