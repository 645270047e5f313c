// The registry under the load of a large set of launch windows: 20 windows of
// 100 buttons, read, written back unchanged and exported as the program does it.
// Runs in a prefix of its own (a temporary folder), never the user's.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Graphics.h"
#include "Initialise.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "WinReg.h"

// Builds a sandboxed prefix, fills it with a fixed set of settings, and times reads, writes and
// exports against that store. The fixture goes through the same write helpers that the save
// benchmarks use, so later saves put back identical values. Reads and saves run inside this
// process through TRegistryEx, while exports run REGEDIT.EXE as a child that finds the same prefix
// through the environment. The sandbox path and the environment must therefore be set before
// anything touches the registry, and the in-process connection is reset wherever the database file
// is to be measured, replaced or deleted.
extern char** environ;

namespace {

constexpr int kWindows = 20;
constexpr int kButtons = 100;

// Set once in main before the first registry access; the database path and the export files are
// all built from it.
std::string gSandbox;

// Window 0 has a name of its own, the others a zero-padded number: 7 gives "W07" and 19 gives
// "W19".
std::string WindowName(int W) {
  if (W == 0) return "Primary";
  char buf[16];
  std::snprintf(buf, sizeof buf, "W%02d", W);
  return buf;
}

std::string WindowKey(int W) { return RegistryBaseKey + "\\Windows\\" + WindowName(W); }

// Saving, reading and deleting all take a button's key name from here, so the three cannot
// disagree on its spelling.
std::string ButtonKey(int B) {
  std::string s;
  TwoDigitStr(B, s);
  return s;
}

// One button's values in the order the button's writer keeps.
void WriteButton(TRegistryEx* R, int W, int B) {
  // Buttons lie ten to a row on a grid of 40: button 37 is in row 3, column 7, so Top is 4 + 3 *
  // 40 = 124 and Left is 4 + 7 * 40 = 284. The values depend on W and B alone, which is what makes
  // a repeated save an unchanged one.
  R->WriteInteger("Top", 4 + (B / 10) * 40);
  R->WriteInteger("Left", 4 + (B % 10) * 40);
  R->WriteInteger("Width", 36);
  R->WriteInteger("Height", 36);
  R->WriteInteger("IconNormalIndex", 0);
  R->WriteInteger("IconSpecialIndex", 0);
  R->WriteBool("IconUseDefault", true);
  R->WriteBool("IconUseSpecial", false);
  R->WriteBool("OpenWithExplorer", false);
  R->WriteBool("LaunchOnHotKey", true);
  R->WriteBool("Transparent", false);
  R->WriteColor("Color", clBtnFace);
  R->WriteInteger("DropFlags", 1);
  R->WriteInteger("WindowSize", 1);
  R->WriteInteger("HotKey", 0);
  R->WriteInteger("CaptionPos", 2);
  static const char* const kTargets[] = {"C:\\WINDOWS\\NOTEPAD.EXE", "\\CALC.EXE", "C:\\My Documents",
                                         "C:\\My Documents\\Letter.txt"};
  // The four targets take turns, so button 37 gets index 37 % 4 = 1.
  R->WriteString("Command", kTargets[B % 4]);
  R->WriteString("Directory", "");
  R->WriteString("IconSpecialFile", "");
  R->WriteString("Operation", "");
  R->WriteString("Parameters", "");
  R->WriteString("Caption", "Button " + std::to_string(W) + "." + std::to_string(B));
  R->WriteString("Hint", "");
  R->WriteIDList("IDList", nullptr);
  R->WriteInteger("CSIDL", -1);
}

// One button's values in the order the button's reader takes them.
int ReadButton(TRegistryEx* R) {
  // Each value read is folded into the sum, and the caller passes that to DoNotOptimize, so the
  // reads have a result that is used. The total itself means nothing.
  int sum = 0;
  sum += R->ReadInteger("Left", 0);
  sum += R->ReadInteger("Top", 0);
  sum += R->ReadInteger("Width", 36);
  sum += R->ReadInteger("Height", 36);
  sum += R->ReadInteger("IconNormalIndex", 0);
  sum += R->ReadInteger("IconSpecialIndex", 0);
  sum += R->ReadBool("IconUseDefault", true);
  sum += R->ReadBool("IconUseSpecial", false);
  sum += R->ReadBool("OpenWithExplorer", false);
  sum += R->ReadBool("LaunchOnHotKey", true);
  sum += R->ReadBool("Transparent", false);
  sum += static_cast<int>(R->ReadColor("Color", clBtnFace));
  sum += R->ReadInteger("DropFlags", 1);
  sum += R->ReadInteger("WindowSize", 1);
  sum += R->ReadInteger("HotKey", 0);
  sum += static_cast<int>(R->ReadString("Command", "").size());
  sum += static_cast<int>(R->ReadString("Directory", "").size());
  sum += static_cast<int>(R->ReadString("IconSpecialFile", "").size());
  sum += static_cast<int>(R->ReadString("Operation", "").size());
  sum += static_cast<int>(R->ReadString("Parameters", "").size());
  sum += static_cast<int>(R->ReadString("Caption", "").size());
  sum += static_cast<int>(R->ReadString("Hint", "").size());
  sum += R->ReadInteger("CaptionPos", 0);
  // The list belongs to the caller and is freed here; there may be none, as WriteButton stores a
  // null one.
  PItemIDList list = R->ReadIDList("IDList");
  if (list) FreePIDL(list);
  sum += R->ReadInteger("CSIDL", -1);
  return sum;
}

// A window's save as the program makes it: its values, its font, its buttons,
// the count and the removal of stale button keys, all through one object.
void SaveWindow(int W, TFont* Font) {
  TRegistryEx* r = TRegistryEx::CreateKey(WindowKey(W), true);
  r->WriteBool("Maximised", false);
  r->WriteInteger("Top", 10 + W);
  r->WriteInteger("Left", 10 + W);
  r->WriteInteger("Width", 420);
  r->WriteInteger("Height", 420);
  r->WriteInteger("BorderStyle", 2);
  r->WriteBool("RainbowVisible", true);
  r->WriteBool("AutoScroll", false);
  r->WriteBool("ShowBorderIcons", true);
  r->WriteString("BitmapName", "BlueWemble.Bmp");
  r->WriteColor("Color", clSilver);
  r->WriteBool("BitmapDisplay", true);
  r->WriteBool("BitmapStretch", false);
  r->WriteBool("BitmapTile", true);
  r->WriteInteger("HotKey", W == 0 ? 0x7B : 0);
  r->WriteString("Caption", WindowName(W));
  for (const char* name : {"AutoHide", "HideOnEscape", "HideOnLaunch"}) r->WriteBool(name, false);
  for (const char* name : {"AutoSnapToEdge", "AutoOpen", "AutoArrange", "Justify", "ShowDateInCaption"})
    r->WriteBool(name, true);
  for (const char* name : {"ShowTimeInCaption", "UserNameInCaption"}) r->WriteBool(name, false);
  r->WriteBool("ShowTaskMenu", W == 0);
  r->WriteInteger("RemnantPosition", 0);
  r->WriteInteger("RemnantOffset", 0);
  r->WriteColor("RemnantColor", clRed);
  r->WriteString("RemnantHint", "");
  r->WriteFont("Font", Font);
  // From here the object moves down the key tree and back. Each OpenKey needs its OpenParentKey,
  // or the next button would be written below the previous one and Count would land in the wrong
  // key.
  r->OpenKey("Launch Buttons", true);
  for (int b = 0; b < kButtons; ++b) {
    r->OpenKey(ButtonKey(b), true);
    WriteButton(r, W, b);
    r->OpenParentKey();
  }
  r->WriteInteger("Count", kButtons);
  // Starts just past the last button written and ends at the first name for which DeleteKey
  // returns false. With no stale buttons that is a single attempt, at number 100; stale keys are
  // expected to follow on without a gap.
  for (int b = kButtons;; ++b)
    if (!r->DeleteKey(ButtonKey(b))) break;
  r->OpenParentKey();
  delete r;
}

// One pass writes 20 * 100 = 2000 buttons of 25 values each, 50000 button values besides the
// windows' own.
void SaveAll() {
  TFont font;
  for (int w = 0; w < kWindows; ++w) SaveWindow(w, &font);
}

// A file that cannot be examined counts as 0 bytes, so a log file that is not there reads as
// empty.
long FileSize(const std::string& Path) {
  struct stat st {};
  return stat(Path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Must stay in step with the LUMORRA_PREFIX that main sets, since sizes are taken from this path
// and the fixture's files are removed by it.
std::string DbPath() { return gSandbox + "/prefix/registry.db"; }

// The CPU time (user and system) of the last REGEDIT.EXE run, in milliseconds:
// unlike the wall time it hardly moves when other work loads the machine.
double gRegeditCpuMs = 0;

// Returns the program's exit code, or -1 if it could not be started or was ended by a signal. It
// waits for the end, so the output file can be measured as soon as this returns.
int RunRegedit(const std::vector<std::string>& Args) {
  std::string exe = std::string(LUMORRA_WINDOWS_DIR) + "/REGEDIT.EXE";
  std::vector<std::string> all = {exe};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of the vector above, which must not change until the
  // program has been spawned.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage {};
  // wait4 rather than waitpid, because it also hands back the resource use of this one child.
  wait4(pid, &status, 0, &usage);
  // Seconds and microseconds are both brought to milliseconds: 45000 us of user and 12000 us of
  // system time give 57 ms.
  gRegeditCpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ReadButton(benchmark::State& State) {
  // One object stays open over the whole run, so the time covers opening a button's key, reading
  // it and stepping back, not the creation of the object.
  TRegistryEx* r = TRegistryEx::CreateKey(WindowKey(3) + "\\Launch Buttons", false);
  int b = 0;
  for (auto _ : State) {
    r->OpenKey(ButtonKey(b), false);
    benchmark::DoNotOptimize(ReadButton(r));
    r->OpenParentKey();
    b = (b + 1) % kButtons;
  }
  delete r;
}
BENCHMARK(BM_ReadButton)->Unit(benchmark::kMicrosecond);

// The same values as a window's load reads them: all its buttons' keys in one
// pass, then each button's values from it (the time is per button).
void BM_ReadButtonsAtOnce(benchmark::State& State) {
  TRegistryEx* r = TRegistryEx::CreateKey(WindowKey(3) + "\\Launch Buttons", false);
  for (auto _ : State) {
    // Must come before the buttons' keys are opened, as it is this pass that their reads are to be
    // served from.
    r->ReadSubKeysAtOnce();
    for (int b = 0; b < kButtons; ++b) {
      r->OpenKey(ButtonKey(b), false);
      benchmark::DoNotOptimize(ReadButton(r));
      r->OpenParentKey();
    }
    // Drops what the pass gathered, so that the next iteration pays for its own pass again.
    r->ForgetSubKeys();
  }
  State.SetItemsProcessed(State.iterations() * kButtons);
  // An inverted rate is time divided by buttons, held in seconds: 1000 iterations in 2 s make 2 /
  // 100000 = 0.00002 s, that is 20 us a button.
  State.counters["us_per_button"] =
      benchmark::Counter(static_cast<double>(State.iterations() * kButtons), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
  delete r;
}
BENCHMARK(BM_ReadButtonsAtOnce)->Unit(benchmark::kMillisecond);

void BM_WriteButtonUnchanged(benchmark::State& State) {
  TRegistryEx* r = TRegistryEx::CreateKey(WindowKey(4) + "\\Launch Buttons", true);
  int b = 0;
  for (auto _ : State) {
    r->OpenKey(ButtonKey(b), true);
    // Window and button are those of the fixture, so every value written equals the one already
    // stored.
    WriteButton(r, 4, b);
    r->OpenParentKey();
    b = (b + 1) % kButtons;
  }
  delete r;
}
BENCHMARK(BM_WriteButtonUnchanged)->Unit(benchmark::kMicrosecond);

// The save at exit of every window, each as its own save.
void BM_SaveAllWindows(benchmark::State& State) {
  for (auto _ : State) SaveAll();
  State.counters["buttons"] = kWindows * kButtons;
}
BENCHMARK(BM_SaveAllWindows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportSettings(benchmark::State& State) {
  std::string out = gSandbox + "/settings.reg";
  double cpu = 0;
  for (auto _ : State) {
    if (RunRegedit({"/E", out, "HKEY_CURRENT_USER\\DravelinQZ"}) != 0) State.SkipWithError("REGEDIT failed");
    // The child's CPU time is summed by hand because the benchmark library's own CPU column covers
    // this process only.
    cpu += gRegeditCpuMs;
  }
  State.counters["cpu_ms"] = cpu / static_cast<double>(State.iterations());
  State.counters["buttons"] = kWindows * kButtons;
  State.counters["bytes"] = static_cast<double>(FileSize(out));
}
BENCHMARK(BM_ExportSettings)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ExportAll(benchmark::State& State) {
  std::string out = gSandbox + "/all.reg";
  double cpu = 0;
  for (auto _ : State) {
    // The same run as the settings export but without a key argument.
    if (RunRegedit({"/E", out}) != 0) State.SkipWithError("REGEDIT failed");
    cpu += gRegeditCpuMs;
  }
  State.counters["cpu_ms"] = cpu / static_cast<double>(State.iterations());
  State.counters["bytes"] = static_cast<double>(FileSize(out));
}
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Iterations(10);

// The file after the same settings were saved ten times, against the file before.
void BM_SizeAfterTenSaves(benchmark::State& State) {
  RegResetForTest();  // closing the last connection folds the log into the file
  long before = FileSize(DbPath());
  for (auto _ : State)
    for (int i = 0; i < 10; ++i) SaveAll();
  // Closed again before measuring, or pages still in the log would be missing from the size. Both
  // resets stand outside the timed loop.
  RegResetForTest();
  long after = FileSize(DbPath());
  State.counters["db_before_KB"] = before / 1024.0;
  State.counters["db_after_KB"] = after / 1024.0;
  // Growth relative to the size before: from 1000 KB to 1100 KB is 10 %. A size of 0 gives 0
  // instead of a division by zero.
  State.counters["growth_pct"] = before ? 100.0 * (after - before) / before : 0;
  State.counters["wal_KB"] = FileSize(DbPath() + "-wal") / 1024.0;
}
// One iteration only, so that the two sizes lie exactly ten saves apart.
BENCHMARK(BM_SizeAfterTenSaves)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // A writable array, as mkdtemp replaces the X's in place and returns a pointer to it.
  char templ[] = "/tmp/lumorra-bench-XXXXXX";
  const char* dir = mkdtemp(templ);
  if (!dir) return 2;
  gSandbox = dir;
  for (const char* sub : {"home", "tmp", "runtime"}) std::filesystem::create_directories(gSandbox + "/" + sub);
  chmod((gSandbox + "/runtime").c_str(), 0700);
  setenv("HOME", (gSandbox + "/home").c_str(), 1);
  setenv("TMPDIR", (gSandbox + "/tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (gSandbox + "/runtime").c_str(), 1);
  setenv("LUMORRA_PREFIX", (gSandbox + "/prefix").c_str(), 1);
  // The whole environment is set before QApplication is made and before any child starts;
  // offscreen lets Qt run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The fixture: every window with its buttons, imported from a registry script
  // as a set-up script makes it, so the first save meets rows packed by the import.
  SaveAll();
  std::string script = gSandbox + "/fixture.reg";
  if (RunRegedit({"/E", script, "HKEY_CURRENT_USER\\DravelinQZ"}) != 0) return 3;
  // The connection is closed before its files are deleted, else this process would go on using the
  // deleted database.
  RegResetForTest();
  // The empty suffix is the database itself. Its log and shared-memory files go with it, as they
  // belong to the old database and not to the one the import creates.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(DbPath() + suffix);
  if (RunRegedit({"/S", script}) != 0) return 3;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Lets go of the database before its folder is removed. Setting LUMORRA_KEEP_SANDBOX to any
  // value keeps the folder for a look at the files.
  RegResetForTest();
  if (!getenv("LUMORRA_KEEP_SANDBOX")) std::filesystem::remove_all(gSandbox);
  return 0;
}
