// The program's boxes on a real X display under openbox, seen from outside:
// the boxes of the shut-down show and wait for their answer, a system-modal
// box stays above other programs' windows, a long text keeps a box on the
// screen, and a question that must be answered cannot be escaped.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

// Options, and a primary window with one button, so that no first-run
// question comes.
std::string Settings(const std::string& Options, const std::string& Command = "\\\\NOTEPAD.EXE") {
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"ShowHintForToday\"=\"No\"\r\n" + Options + "\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Left\"=\"100\"\r\n\"Top\"=\"200\"\r\n\"Width\"=\"400\"\r\n"
         "\"Height\"=\"120\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"0\"\r\n\"Top\"=\"0\"\r\n"
         "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"" + Command + "\"\r\n\r\n";
  return reg;
}

class DesktopBoxes : public DesktopTest {
protected:
  void TearDown() override {
    if (Prog) Prog->Stop(SIGKILL, 5000);
    Prog.reset();
    if (!Mounted.empty()) umount2(Mounted.c_str(), MNT_DETACH);
    for (auto& p : Others) p->Stop(SIGTERM);
  }
  std::unique_ptr<LumorraProgram> Prog;
  std::string Mounted;
  std::vector<std::unique_ptr<Process>> Others;
};

// Primary window closed with Alt+F4 while the prefix's disk is full: the
// failed save at the exit shows its box, and the program waits for it.
TEST_F(DesktopBoxes, AFailedSaveAtTheExitShowsItsBoxAndWaits) {
  Prog = std::make_unique<LumorraProgram>("fulldisk");
  const std::string mnt = Prog->Prefix();
  RunProcess({"/bin/mkdir", "-p", mnt});
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=16m") != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  Mounted = mnt;
  Prog->Import(Settings("\"SaveSettings\"=\"Yes\"\r\n\"WarnBeforeClosing\"=\"No\"\r\n"));
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash()) << x::Describe(Prog->Windows());
  // The disk fills up.
  RunProcess({"/bin/dd", "if=/dev/zero", "of=" + mnt + "/filler", "bs=64k"}, {}, 30000);
  struct statvfs fs {};
  ASSERT_EQ(statvfs(mnt.c_str(), &fs), 0);
  ASSERT_EQ(fs.f_bavail, 0u);

  XId w = Prog->WaitWindow("^" + primary + "$");
  Prog->CloseByWindowManager(w);
  ASSERT_TRUE(Prog->WaitTrace("MessageBox: Lumorra Error: ")) << Prog->Trace();
  XId box = Prog->WaitWindow("^Lumorra Error$", 10000);
  ASSERT_NE(box, 0u) << "no box on the screen; the program " << (Prog->Running() ? "runs" : "has ended") << "\n"
                     << Prog->Trace();
  EXPECT_TRUE(x::Viewable(box));
  x::Screenshot("boxes-full-disk");
  // It waits for its answer: still there and the program still running
  // after the window manager has had every request of the program.
  ASSERT_TRUE(x::Activate(box));
  EXPECT_TRUE(x::Viewable(box));
  EXPECT_TRUE(Prog->Running());
  // Each box answered, the program ends.
  EXPECT_TRUE(WaitFor([&] {
    if (!Prog->Running()) return true;
    std::vector<XId> boxes = Prog->Windows("^Lumorra Error$");
    if (!boxes.empty() && x::Activate(boxes.front(), 2000)) x::Key({"Return"});
    return false;
  }, 30000)) << Prog->Trace();
  EXPECT_EQ(Prog->Wait(), 0) << Prog->Output();
}

// A missed alarm's box is system-modal: a click into another program's
// window after it appeared does not put it behind that window.
TEST_F(DesktopBoxes, AnAlarmBoxStaysAboveAnXtermClickedAfterIt) {
  Others.push_back(std::make_unique<Process>(std::vector<std::string>{
      "/usr/bin/xterm", "-T", "Boxes Term", "-geometry", "150x60+0+0", "-e", "sleep", "600"}));
  XId term = x::WaitWindow("^Boxes Term$");
  ASSERT_NE(term, 0u);
  Prog = std::make_unique<LumorraProgram>("alarm");
  std::string reg = Settings("\"MB_Special\"=\"Yes\"\r\n");
  reg += "[" + Base + "Alarms]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Alarms\\00]\r\n\"HowOften\"=\"0\"\r\n\"Reminder\"=\"Tea time\"\r\n"
         "\"When\"=\"01/01/2020 10:00:00\"\r\n\r\n";
  Prog->Import(reg);
  Prog->Start();
  ASSERT_TRUE(Prog->WaitTrace("Tea time")) << Prog->Trace();
  XId box = Prog->WaitWindow("^Lumorra $");
  ASSERT_NE(box, 0u) << x::Describe(Prog->Windows());
  XGeometry b = x::FrameGeometry(box), t = x::FrameGeometry(term);
  // A point of the xterm away from the box.
  int cx = t.X + 20, cy = t.Y + 40;
  ASSERT_FALSE(cx >= b.X && cx < b.Right() && cy >= b.Y && cy < b.Bottom());
  x::Click(cx, cy);
  EXPECT_TRUE(WaitFor([&] { return x::Active() == term; }, 5000)) << x::Describe({x::Active()});
  x::Screenshot("boxes-alarm-above-xterm");
  std::vector<XId> stack = x::Stacking();
  auto place = [&](XId W) { return std::find(stack.begin(), stack.end(), W) - stack.begin(); };
  EXPECT_GT(place(box), place(term)) << "the box went behind the xterm";
  EXPECT_TRUE(x::HasState(box, "_NET_WM_STATE_ABOVE")) << x::Property(box, "_NET_WM_STATE");
  // Owned by the program: kept above its windows too.
  EXPECT_NE(x::Property(box, "WM_TRANSIENT_FOR"), "");
}

// A long path typed into the Run dialog that names nothing: the program's
// box breaks it into lines and lies inside the screen.
TEST_F(DesktopBoxes, ABoxWithALongPathLiesInsideTheScreen) {
  Prog = std::make_unique<LumorraProgram>("longpath");
  std::string path = "C:";
  while (path.size() < 238) path += "\\Folder" + std::to_string(path.size());
  path += "\\missing.exe";
  Prog->Import(Settings("\"MB_Special\"=\"Yes\"\r\n"));
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash(primary));
  x::Key({"alt+r"});
  XId run = Prog->WaitWindow("^Run$");
  ASSERT_NE(run, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == run; }, 5000));
  x::Type(path);
  x::Key({"Return"});
  ASSERT_TRUE(Prog->WaitTrace("Unable to locate C:")) << Prog->Trace();
  XId box = Prog->WaitWindow("^Lumorra Error$");
  ASSERT_NE(box, 0u) << x::Describe(Prog->Windows());
  XGeometry g;
  // Once the window manager has placed it.
  WaitFor([&] { return (g = x::FrameGeometry(box)).Valid && x::Viewable(box); }, 5000);
  x::Screenshot("boxes-long-path");
  EXPECT_TRUE(x::Inside(g, x::ScreenGeometry())) << g.X << "," << g.Y << " " << g.W << "x" << g.H;
}

// "Do you wish to close the Lumorra ?" in the platform's box does not go on
// Escape: it waits for Yes or No.
TEST_F(DesktopBoxes, AYesNoQuestionCannotBeEscaped) {
  Prog = std::make_unique<LumorraProgram>("noescape");
  Prog->Import(Settings("\"MB_Special\"=\"No\"\r\n\"SaveSettings\"=\"Yes\"\r\n\"WarnBeforeClosing\"=\"Yes\"\r\n"));
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_TRUE(Prog->EndSplash(primary));
  Prog->CloseByWindowManager(Prog->WaitWindow("^" + primary + "$"));
  ASSERT_TRUE(Prog->WaitTrace("Do you wish to close the Lumorra ?")) << Prog->Trace();
  XId box = Prog->WaitWindow("^Lumorra $");
  ASSERT_NE(box, 0u) << x::Describe(Prog->Windows());
  ASSERT_TRUE(WaitFor([&] { return x::Active() == box; }, 5000));
  x::Screenshot("boxes-no-escape");
  // Escape, then Enter: the box was still there for Enter, whose Yes ends the program.
  x::Key({"Escape"});
  x::Key({"Return"});
  EXPECT_EQ(Prog->Wait(10000), 0) << "the box went on Escape\n" << Prog->Trace();
}

}  // namespace
