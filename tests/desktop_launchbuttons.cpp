// Launch buttons clicked on a real X display: a button for xterm, one for a
// text document and one for a folder that opens the shell's window start
// xterm, the document's application and the file manager through
// EXPLORER.EXE. The applications are fakes that this test registers through
// desktop entries and mimeapps.list; every start is seen in the trace file and
// every process started is ended here. A screenshot goes to build/screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <dirent.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Prefix.h"
#include "Registry.h"
#include "LauncherFixture.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Its arguments into $FAKE_OUT/<name>, then it waits to be ended, as an
// application with a window would.
void MakeFake(const std::string& Path) {
  WriteFile(Path,
            "#!/bin/sh\n"
            "out=\"$FAKE_OUT/${0##*/}\"\n"
            "for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done > \"$out.tmp\"\n"
            "echo $$ > \"$out.pid\"; mv \"$out.tmp\" \"$out\"\n"
            "exec sleep 60\n");
  chmod(Path.c_str(), 0755);
}

// The processes whose command line holds Mark.
std::vector<int> PidsWith(const std::string& Mark) {
  std::vector<int> pids;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmd = ReadFile(e.path().string() + "/cmdline");
    if (cmd.find(Mark) != std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

// Gone, or a zombie that only waits to be reaped.
bool Gone(int Pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  size_t paren = stat.rfind(')');
  return stat.empty() || (paren != std::string::npos && stat.compare(paren + 1, 3, " Z ") == 0);
}

void Xdotool(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  ProcessResult r = RunProcess(argv);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

void Settle(int Ms = 300) {
  WaitFor([] { return false; }, Ms);
}

class DesktopLaunchButtons : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    const std::string sb = SandboxDir();
    Bin = sb + "/bin";
    fs::create_directories(Bin);
    MakeFake(Bin + "/fakeed");
    MakeFake(Bin + "/fakefm");
    // The machine's MIME database, none of its applications: only the fakes answer.
    fs::create_directories(sb + "/share");
    if (!fs::exists(sb + "/share/mime")) fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    setenv("XDG_DATA_DIRS", (sb + "/share").c_str(), 1);
    std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakeed.desktop",
              "[Desktop Entry]\nType=Application\nName=E\nExec=" + Bin + "/fakeed %f\nMimeType=text/plain;\n");
    WriteFile(apps + "/fakefm.desktop",
              "[Desktop Entry]\nType=Application\nName=F\nExec=" + Bin + "/fakefm %U\nMimeType=inode/directory;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\ninode/directory=fakefm.desktop\n");
    Out = MakeTempDir("out");
    setenv("FAKE_OUT", Out.c_str(), 1);
    Trace = Out + ".trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);

    testsupport::StartLauncherInProcess("desktop_launchbuttons", "\\DesktopLaunchButtonTest");
    Started = true;
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
  }
  void TearDown() override {
    if (!Started) return;
    for (const char* mark : {"LumorraButtonTest", "/bin/fakeed", "/bin/fakefm"})
      for (int pid : PidsWith(mark)) kill(pid, SIGTERM);
    for (const std::string& f : {Out + "/fakeed.pid", Out + "/fakefm.pid"})
      if (FileExists(f)) kill(std::stoi(ReadFile(f)), SIGTERM);
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
    unsetenv("LUMORRA_TRACE");
  }
  void Click(TLaunchButton* B) {
    TPoint p = B->ClientToScreen(Point(B->Width() / 2, B->Height() / 2));
    Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)});
    Settle(150);
    Xdotool({"click", "1"});
  }
  bool TraceHas(const std::string& Text) { return ReadFile(Trace).find(Text) != std::string::npos; }

  bool Started = false;
  std::string Bin, Out, Trace;
};

TEST_F(DesktopLaunchButtons, ClicksStartTheTargets) {
  TLaunchWindow* w = PrimaryWindow;
  std::string docs = MakeTempDir("docs");
  std::string doc = docs + "/notes.txt";
  WriteFile(doc, "notes\n");
  std::string folder = MakeTempDir("Projects");
  struct Spec {
    std::string Command;
    const char* Caption;
    bool Explorer;
  } specs[] = {
      {"Z:\\usr\\bin\\xterm", "Terminal", false},
      {LinuxToWin(doc), "Notes", false},
      {LinuxToWin(folder), "Projects", true},
  };
  std::vector<TLaunchButton*> buttons;
  int x = 4;
  int launched = 0;
  for (const Spec& s : specs) {
    auto* b = new TLaunchButton(w, x, 4, 90, 36);
    b->SetCommand(s.Command);
    b->SetCaption(s.Caption);
    b->OpenWithExplorer = s.Explorer;
    b->OnLaunchedApp = [&](TObject*) { ++launched; };
    b->AutoSizeButton();
    b->Show();
    x += b->Width() + 6;
    buttons.push_back(b);
  }
  buttons[0]->Parameters = "-T LumorraButtonTest -geometry 60x10+300+200";
  w->Show();
  Settle(800);

  Click(buttons[0]);
  ASSERT_TRUE(WaitFor([&] { return TraceHas("Process: \"/usr/bin/xterm\" \"-T\" \"LumorraButtonTest\""); }, 5000))
      << ReadFile(Trace);
  EXPECT_TRUE(WaitFor([] { return !PidsWith("LumorraButtonTest").empty(); }, 5000));

  Click(buttons[1]);
  ASSERT_TRUE(WaitFor([&] { return FileExists(Out + "/fakeed"); }, 5000)) << ReadFile(Trace);
  EXPECT_EQ(ReadFile(Out + "/fakeed"), "arg=" + doc + "\n");
  EXPECT_TRUE(TraceHas("Process: \"" + Bin + "/fakeed\" \"" + doc + "\"")) << ReadFile(Trace);

  Click(buttons[2]);
  ASSERT_TRUE(WaitFor([&] { return FileExists(Out + "/fakefm"); }, 5000)) << ReadFile(Trace);
  EXPECT_EQ(ReadFile(Out + "/fakefm"), "arg=file://" + folder + "\n");
  EXPECT_TRUE(TraceHas("EXPLORER.EXE\" \"" + folder + "\"")) << ReadFile(Trace);
  EXPECT_TRUE(TraceHas("Process: \"" + Bin + "/fakefm\"")) << ReadFile(Trace);
  EXPECT_EQ(launched, 3);

  Settle(500);
  std::string dir = BuildDir() + "/screenshots";
  fs::create_directories(dir);
  ProcessResult r = RunProcess({"/usr/bin/import", "-window", "root", dir + "/desktop-launchbuttons.png"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;

  // Ended by the test: every process started is gone afterwards.
  std::vector<int> pids = PidsWith("LumorraButtonTest");
  for (const char* f : {"/fakeed.pid", "/fakefm.pid"}) pids.push_back(std::stoi(ReadFile(Out + f)));
  for (int pid : pids) kill(pid, SIGTERM);
  EXPECT_TRUE(WaitFor([&] {
    for (int pid : pids)
      if (!Gone(pid)) return false;
    return true;
  }, 5000));
}

}  // namespace
