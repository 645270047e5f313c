// Helpers shared by the tests: the sandbox, files, processes.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The sandbox folder of this test process (HOME and the prefix live inside it).
const std::string& SandboxDir();
// A fresh empty folder inside the sandbox.
std::string MakeTempDir(const std::string& Hint = "dir");

std::string BuildDir();
std::string ProgramDir();   // build/Lumorra
std::string BuildWindowsDir();  // build/windows: the stand-in's programs
std::string RegeditExe();       // build/windows/REGEDIT.EXE
std::string TestDataDir();  // shared test data, may be missing

std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Text);
bool FileExists(const std::string& Path);

// Copies build/Lumorra into Dir (tests run a copy of the program directory).
void CopyProgramDir(const std::string& Dir);

struct ProcessResult {
  int ExitCode = -1;
  std::string Output;  // stdout and stderr
  bool TimedOut = false;
};

// Runs a program with an argument vector and extra environment, waiting at most TimeoutMs.
ProcessResult RunProcess(const std::vector<std::string>& Argv,
                         const std::map<std::string, std::string>& Env = {}, int TimeoutMs = 30000);

// A started process that runs on until Stop or the end of the test.
class Process {
public:
  Process(const std::vector<std::string>& Argv, const std::map<std::string, std::string>& Env = {});
  ~Process();
  int Pid() const { return FPid; }
  bool Running();
  // Sends Signal and waits for the end; returns the exit code (-1 when killed or timed out).
  int Stop(int Signal, int TimeoutMs = 10000);
  int Wait(int TimeoutMs = 10000);
  std::string Output() const;

private:
  int FPid = -1;
  int FStatus = -1;
  bool FDone = false;
  std::string FLog;
};

// The keycodes the X server holds down now (none without a display or the helper).
std::vector<int> KeysHeldDown();

// Waits until Pred is true, running the event loop meanwhile.
bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 5000);

// A key below HKEY_CLASSES_ROOT with its default value; an empty value on a
// subkey path only makes the key.
void SetClassesValue(const std::string& SubKey, const std::string& Value);

// Fake applications: a script that notes, for each run, its folder, its
// arguments, the show command and hot key handed over, in $FAKE_OUT.
void MakeFakeProgram(const std::string& Path);
struct FakeRun {
  std::string Program;  // the fake's name
  std::string Cwd;
  std::vector<std::string> Args;
  std::string Show, HotKey;
};
// The runs noted in OutDir so far, waiting up to TimeoutMs for Count of them.
std::vector<FakeRun> FakeRuns(const std::string& OutDir, size_t Count = 1, int TimeoutMs = 5000);

}  // namespace testsupport
