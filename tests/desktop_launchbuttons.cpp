// Launch buttons clicked on a real X display: a button for xterm, one for a
// text document and one for a folder that opens the shell's window start
// xterm, the document's application and the file manager through
// EXPLORER.EXE. The applications are fakes that this test registers through
// desktop entries and mimeapps.list; every start is seen in the trace file and
// every process started is ended here. A screenshot goes to build/screenshots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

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

class DesktopLaunchButtons : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("launchbuttons");
    const std::string sb = SandboxDir();
    Bin = sb + "/bin";
    fs::create_directories(Bin);
    MakeFake(Bin + "/fakeed");
    MakeFake(Bin + "/fakefm");
    // The machine's MIME database, none of its applications: only the fakes answer.
    fs::create_directories(sb + "/share");
    if (!fs::exists(sb + "/share/mime")) fs::create_symlink("/usr/share/mime", sb + "/share/mime");
    Prog->Env["XDG_DATA_DIRS"] = sb + "/share";
    std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakeed.desktop",
              "[Desktop Entry]\nType=Application\nName=E\nExec=" + Bin + "/fakeed %f\nMimeType=text/plain;\n");
    WriteFile(apps + "/fakefm.desktop",
              "[Desktop Entry]\nType=Application\nName=F\nExec=" + Bin + "/fakefm %U\nMimeType=inode/directory;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\ninode/directory=fakefm.desktop\n");
    Out = MakeTempDir("out");
    Prog->Env["FAKE_OUT"] = Out;
  }
  void TearDown() override {
    for (const char* mark : {"LumorraButtonTest", "/bin/fakeed", "/bin/fakefm"})
      for (int pid : PidsWith(mark)) kill(pid, SIGTERM);
    for (const std::string& f : {Out + "/fakeed.pid", Out + "/fakefm.pid"})
      if (!Out.empty() && FileExists(f)) kill(std::stoi(ReadFile(f)), SIGTERM);
  }

  std::unique_ptr<LumorraProgram> Prog;
  std::string Bin, Out;
};

TEST_F(DesktopLaunchButtons, ClicksStartTheTargets) {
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
      {RegWinPath(doc), "Notes", false},
      {RegWinPath(folder), "Projects", true},
  };
  std::vector<RegValues> keys{
      {"Options", {{"ShowHintForToday", "No"}}},
      {"Windows\\Primary",
       {{"Left", "100"}, {"Top", "100"}, {"Width", "400"}, {"Height", "100"}, {"ShowTaskMenu", "No"},
        {"AutoArrange", "No"}}},
      {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
      {"Windows\\Primary\\Launch Buttons", {{"Count", "3"}}}};
  const int width = 90;
  for (int i = 0; i < 3; ++i) {
    RegValues b{"Windows\\Primary\\Launch Buttons\\0" + std::to_string(i),
                {{"Left", std::to_string(4 + i * (width + 6))}, {"Top", "4"}, {"Width", std::to_string(width)},
                 {"Height", "36"}, {"CaptionPos", "1"}, {"Command", specs[i].Command},
                 {"Caption", specs[i].Caption}, {"OpenWithExplorer", specs[i].Explorer ? "Yes" : "No"}}};
    if (i == 0) b.Values.push_back({"Parameters", "-T LumorraButtonTest -geometry 60x10+300+200"});
    keys.push_back(b);
  }
  Prog->Import(RegText(keys));
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());
  XGeometry w = x::Geometry(Prog->Windows("^" + primary + "$").front());
  x::Screenshot("desktop-launchbuttons-start");
  auto click = [&](int I) { x::Click(w.X + LaunchClientX + 4 + I * (width + 6) + width / 2, w.Y + LaunchClientY + 4 + 18); };

  click(0);
  ASSERT_TRUE(Prog->WaitTrace("Process: \"/usr/bin/xterm\" \"-T\" \"LumorraButtonTest\"", 1, 5000)) << Prog->Trace();
  EXPECT_TRUE(WaitFor([] { return !PidsWith("LumorraButtonTest").empty(); }, 5000));

  click(1);
  ASSERT_TRUE(WaitFor([&] { return FileExists(Out + "/fakeed"); }, 5000)) << Prog->Trace();
  EXPECT_EQ(ReadFile(Out + "/fakeed"), "arg=" + doc + "\n");
  EXPECT_TRUE(Prog->TraceHas("Process: \"" + Bin + "/fakeed\" \"" + doc + "\"")) << Prog->Trace();

  click(2);
  ASSERT_TRUE(WaitFor([&] { return FileExists(Out + "/fakefm"); }, 5000)) << Prog->Trace();
  EXPECT_EQ(ReadFile(Out + "/fakefm"), "arg=file://" + folder + "\n");
  EXPECT_TRUE(Prog->TraceHas("EXPLORER.EXE\" \"" + folder + "\"")) << Prog->Trace();
  EXPECT_TRUE(Prog->TraceHas("Process: \"" + Bin + "/fakefm\"")) << Prog->Trace();

  x::Screenshot("desktop-launchbuttons");

  // Ended by the test: every process started is gone afterwards.
  std::vector<int> pids = PidsWith("LumorraButtonTest");
  for (const char* f : {"/fakeed.pid", "/fakefm.pid"}) pids.push_back(std::stoi(ReadFile(Out + f)));
  for (int pid : pids) kill(pid, SIGTERM);
  EXPECT_TRUE(WaitFor([&] {
    for (int pid : pids)
      if (!Gone(pid)) return false;
    return true;
  }, 5000));
  EXPECT_EQ(Prog->Stop(), 0) << Prog->Output();
}

}  // namespace
