/*
 * Builds a private world for the tests: folders inside the sandbox, registry entries, child
 * processes and fake applications whose runs can be read back. The sandbox path must be set
 * through SandboxRef before anything here makes a folder or starts a process. RunProcess and
 * Process share one path: Spawn sends the child's output to a log file, WaitPid polls for its end
 * and reaps it, and the log is read back as text. Fake programs report through files instead,
 * which FakeRuns polls.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "WinReg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// The static is built on first use, so the order in which source files are initialised doesn't
// matter. The reference is writable so that main can set the path; tests get the const view from
// SandboxDir.
std::string& SandboxRef() {
  static std::string s;
  return s;
}

const std::string& SandboxDir() { return SandboxRef(); }

std::string MakeTempDir(const std::string& Hint) {
  // The counter keeps folders with the same hint apart: two calls with "dir" give names ending in
  // dir-1 and dir-2.
  static int n = 0;
  std::string p = SandboxDir() + "/" + Hint + "-" + std::to_string(++n);
  std::filesystem::create_directories(p);
  return p;
}

std::string BuildDir() { return LUMORRA_BUILD_DIR; }
std::string ProgramDir() { return BuildDir() + "/Lumorra"; }
std::string BuildWindowsDir() { return BuildDir() + "/windows"; }
std::string RegeditExe() { return BuildWindowsDir() + "/REGEDIT.EXE"; }
std::string TestDataDir() { return LUMORRA_TESTDATA_DIR; }

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& Path, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
}

bool FileExists(const std::string& Path) { return std::filesystem::exists(Path); }

void CopyProgramDir(const std::string& Dir) {
  std::filesystem::create_directories(Dir);
  std::filesystem::copy(ProgramDir(), Dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Starts from this process's own environment, so children inherit the sandbox settings made in
// main, then lays Env over it. The map leaves one entry per name.
static std::vector<std::string> MakeEnv(const std::map<std::string, std::string>& Env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (auto& [k, v] : Env) {
    // This marker value removes an inherited variable, which an empty value would not do: that
    // leaves the variable set but empty.
    if (v == "\x01unset") all.erase(k); else all[k] = v;
  }
  std::vector<std::string> out;
  for (auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

// Returns the pid, or -1 when the start fails. Argv[0] must be a path, since posix_spawn does not
// search PATH. The pointer arrays borrow from Argv and env, which both outlive the call.
static int Spawn(const std::vector<std::string>& Argv, const std::map<std::string, std::string>& Env,
                 const std::string& LogPath) {
  std::vector<std::string> env = MakeEnv(Env);
  std::vector<char*> argv, envp;
  for (auto& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error shares the descriptor opened for the log, so both streams use one file offset
  // and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// True means there is nothing left to wait for: the child was reaped, or waitpid failed and Status
// is -1. False means it still ran at the deadline. A timeout of 0 polls exactly once. After a true
// result the pid must not be used again, as the system may reuse it.
static bool WaitPid(int Pid, int TimeoutMs, int& Status) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    int st = 0;
    pid_t r = waitpid(Pid, &st, WNOHANG);
    if (r == Pid) { Status = st; return true; }
    if (r < 0) { Status = -1; return true; }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A death by signal and the failed-wait status -1 both give -1.
static int ExitCodeOf(int Status) {
  if (Status >= 0 && WIFEXITED(Status)) return WEXITSTATUS(Status);
  return -1;
}

static std::string NewLogPath() {
  static int n = 0;
  return SandboxDir() + "/process-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".log";
}

std::vector<int> KeysHeldDown() {
  std::vector<int> keys;
  const std::string helper = BuildDir() + "/tests/helper_xclient";
  if (!getenv("DISPLAY") || !FileExists(helper)) return keys;
  // Parsing stops at the first word that is not a number, so a failed start, whose output is
  // "spawn failed", yields no keys.
  std::istringstream in(RunProcess({helper, "held"}).Output);
  for (int code; in >> code;) keys.push_back(code);
  return keys;
}

ProcessResult RunProcess(const std::vector<std::string>& Argv, const std::map<std::string, std::string>& Env,
                         int TimeoutMs) {
  ProcessResult r;
  std::string log = NewLogPath();
  int pid = Spawn(Argv, Env, log);
  if (pid < 0) { r.Output = "spawn failed"; return r; }
  int st = -1;
  if (!WaitPid(pid, TimeoutMs, st)) {
    r.TimedOut = true;
    kill(pid, SIGKILL);
    // Reaps the killed child so that no zombie stays behind; the log then still holds what it
    // wrote before the kill.
    WaitPid(pid, 5000, st);
  }
  r.ExitCode = r.TimedOut ? -1 : ExitCodeOf(st);
  r.Output = ReadFile(log);
  return r;
}

// A failed start is not reported here: FPid stays at -1, and the other methods check for that.
Process::Process(const std::vector<std::string>& Argv, const std::map<std::string, std::string>& Env)
    : FLog(NewLogPath()) {
  FPid = Spawn(Argv, Env, FLog);
}

Process::~Process() {
  if (FPid > 0 && !FDone) {
    kill(FPid, SIGKILL);
    int st;
    WaitPid(FPid, 5000, st);
  }
}

bool Process::Running() {
  if (FPid <= 0 || FDone) return false;
  int st;
  // The poll may reap the child, so its status is kept here for a later Wait, which could no
  // longer get it from the system.
  if (WaitPid(FPid, 0, st)) { FDone = true; FStatus = st; return false; }
  return true;
}

int Process::Wait(int TimeoutMs) {
  if (FPid <= 0) return -1;
  if (!FDone) {
    int st;
    // After a timeout FDone stays false, so the caller may wait again or stop the process.
    if (!WaitPid(FPid, TimeoutMs, st)) return -1;
    FDone = true;
    FStatus = st;
  }
  return ExitCodeOf(FStatus);
}

int Process::Stop(int Signal, int TimeoutMs) {
  // A reaped child is not signalled, because its pid may belong to another process by now.
  if (FPid > 0 && !FDone) kill(FPid, Signal);
  return Wait(TimeoutMs);
}

std::string Process::Output() const { return ReadFile(FLog); }

// Pred is tested before the clock, so it runs at least once even with a timeout of 0. It runs
// between rounds of event handling, on the calling thread.
bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!Pred()) {
    if (t.elapsed() > TimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

void SetClassesValue(const std::string& SubKey, const std::string& Value) {
  HKEY key = 0;
  // A failed assertion leaves only this function; the calling test goes on unless it checks for
  // fatal failures.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, SubKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A top-level key gets its value even when empty. The size counts the closing zero byte: "abc"
  // is stored as 4 bytes.
  if (!Value.empty() || SubKey.find('\\') == std::string::npos)
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                  static_cast<DWORD>(Value.size() + 1));
  RegCloseKey(key);
}

// Each run writes a record named after the script and its shell's pid, then an empty .done file
// beside it. That order matters: the marker appears only once the record is complete. The caller
// must pass FAKE_OUT, naming an existing folder, in the program's environment.
void MakeFakeProgram(const std::string& Path) {
  WriteFile(Path,
            "#!/bin/sh\n"
            "out=\"$FAKE_OUT/${0##*/}.$$\"\n"
            "{ printf 'cwd=%s\\n' \"$PWD\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done;\n"
            "  printf 'show=%s\\nhotkey=%s\\n' \"$LUMORRA_SHOWCMD\" \"$LUMORRA_HOTKEY\"; } > \"$out\"\n"
            ": > \"$out.done\"\n");
  chmod(Path.c_str(), 0755);
}

std::vector<FakeRun> FakeRuns(const std::string& OutDir, size_t Count, int TimeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  std::vector<FakeRun> runs;
  for (;;) {
    // Every pass reads the folder afresh, so a run is not counted twice.
    runs.clear();
    for (const auto& e : std::filesystem::directory_iterator(OutDir)) {
      std::string name = e.path().filename().string();
      // Only markers are picked up, which skips records still being written. For "edit.42.done"
      // the record is "edit.42" and the program "edit"; the name is cut at its first dot.
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".done") != 0) continue;
      std::string file = e.path().string();
      file.resize(file.size() - 5);
      FakeRun r;
      r.Program = name.substr(0, name.find('.'));
      std::istringstream in(ReadFile(file));
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("cwd=", 0) == 0) r.Cwd = line.substr(4);
        if (line.rfind("arg=", 0) == 0) r.Args.push_back(line.substr(4));
        if (line.rfind("show=", 0) == 0) r.Show = line.substr(5);
        if (line.rfind("hotkey=", 0) == 0) r.HotKey = line.substr(7);
      }
      runs.push_back(r);
    }
    // At the deadline the runs found so far are returned, so callers must check the size. There
    // may also be more than Count, in no particular order.
    if (runs.size() >= Count || std::chrono::steady_clock::now() > deadline) return runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testsupport
