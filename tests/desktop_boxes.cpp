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
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

// Options, and a primary window with one button, so that no first-run
// question comes.
std::string Settings(const std::string& Options) {
  std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"ShowHintForToday\"=\"No\"\r\n" + Options + "\r\n";
  reg += "[" + Base + "Windows\\Primary]\r\n\"Left\"=\"100\"\r\n\"Top\"=\"200\"\r\n\"Width\"=\"400\"\r\n"
         "\"Height\"=\"120\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"0\"\r\n\"Top\"=\"0\"\r\n"
         "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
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

}  // namespace
