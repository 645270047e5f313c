// Reading a folder into a file menu's lines, against the floor of a plain
// directory read with stat of the same folder. Run by scripts/bench-filemenu.sh.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "File_Menu.h"
#include "FileMenuOptions.h"
#include "FolderModel.h"
#include "Graphics.h"
#include "Prefix.h"
#include "WinFileFacts.h"

namespace fs = std::filesystem;

namespace {

const char* const Exts[] = {".txt", ".doc", ".exe", ".bmp", ".ini", ".dll", ".lnk2", ".htm"};

// C:\BENCH<n> with n files of a few extensions, made once.
std::string Folder(int N, std::string& Linux) {
  const std::string name = "BENCH" + std::to_string(N);
  Linux = PrefixDir() + "/drive_c/" + name;
  if (!fs::exists(Linux)) {
    fs::create_directories(Linux);
    for (int i = 0; i < N; ++i) std::ofstream(Linux + "/entry" + std::to_string(i) + Exts[i % 8]) << "x";
  }
  return "C:\\" + name;
}

void Floor(benchmark::State& State) {
  std::string linux;
  Folder(static_cast<int>(State.range(0)), linux);
  for (auto _ : State) {
    DIR* d = opendir(linux.c_str());
    long n = 0;
    while (dirent* e = readdir(d)) {
      struct stat st;
      if (stat((linux + "/" + e->d_name).c_str(), &st) == 0) ++n;
    }
    closedir(d);
    benchmark::DoNotOptimize(n);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void Model(benchmark::State& State) {
  std::string linux;
  const std::string win = Folder(static_cast<int>(State.range(0)), linux);
  for (auto _ : State) {
    TFileFolder* f = TFileFolder::CreateFromPath(win);
    TFileMenuList list(sfSorted);
    FillFileMenuList(f, &list, nullptr, false, false);
    // The icons of the lines a menu shows at first, looked up as its paint does.
    int shown = 0;
    TFileFactsScope facts;
    for (TFileMenuItem* p = list.First; p && shown < 40; p = p->next, ++shown) benchmark::DoNotOptimize(f->ItemIcon(p));
    benchmark::DoNotOptimize(list.Count);
    delete f;
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// As a file menu builds its lines: the model's read, then the widest name and
// extension measured in the menus' font.
void Menu(benchmark::State& State) {
  std::string linux;
  const std::string win = Folder(static_cast<int>(State.range(0)), linux);
  TBitmap canvasOwner;
  canvasOwner.SetSize(8, 8);
  TCanvas* canvas = canvasOwner.Canvas();
  if (FileMenuOptions && FileMenuOptions->Font) canvas->Font()->Assign(FileMenuOptions->Font);
  for (auto _ : State) {
    TFileFolder* f = TFileFolder::CreateFromPath(win);
    TFileMenuList list(sfSorted);
    TLineMeasure widest(canvas);
    FillFileMenuList(f, &list, nullptr, false, false, [&widest](TFileMenuItem* I) { widest.Add(I); });
    widest.Finish();
    benchmark::DoNotOptimize(widest.NameWidth + widest.ExtensionWidth);
    delete f;
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

}  // namespace

BENCHMARK(Floor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Model)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Menu)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  std::string sandbox = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/lumorra-bench";
  fs::create_directories(sandbox + "/home");
  fs::create_directories(sandbox + "/runtime");
  chmod((sandbox + "/runtime").c_str(), 0700);
  setenv("HOME", (sandbox + "/home").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (sandbox + "/runtime").c_str(), 1);
  setenv("XDG_DATA_HOME", (sandbox + "/home/.local/share").c_str(), 1);
  setenv("LUMORRA_PREFIX", (sandbox + "/prefix").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  FileMenuInitialization();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
