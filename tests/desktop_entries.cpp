// Desktop entries in a downloaded folder, on a real X display, the program
// started as the user starts it: the file menu reads a launcher by its own
// name and any other entry by its file name, and a click on an entry that may
// not be executed opens it as text and runs nothing.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class DesktopEntries : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("entries");
    // The text editor of the program's session: a fake that notes how it
    // was started.
    const std::string root = Prog->Root();
    Out = root + "/fake-out";
    fs::create_directories(Out);
    Prog->Env["FAKE_OUT"] = Out;
    Prog->Env["XDG_DATA_HOME"] = root + "/data";
    Prog->Env["XDG_CONFIG_HOME"] = root + "/config";
    MakeFakeProgram(root + "/bin/fakeed");
    WriteFile(root + "/data/applications/fakeed.desktop",
              "[Desktop Entry]\nType=Application\nName=Fake Editor\nExec=" + root +
                  "/bin/fakeed %f\nMimeType=text/plain;\n");
    WriteFile(root + "/config/mimeapps.list", "[Default Applications]\ntext/plain=fakeed.desktop\n");

    Dl = Prog->Prefix() + "/drive_c/DE/dl";
    fs::create_directories(Dl);
    Marker = Prog->Prefix() + "/drive_c/DE/ran";
    WriteFile(Dl + "/holiday.desktop", "[Desktop Entry]\nType=Application\nName=holiday-photos.pdf\n"
                                       "Icon=application-pdf\nExec=touch " + Marker + "\n");
    chmod((Dl + "/holiday.desktop").c_str(), 0644);
    WriteFile(Dl + "/tool.desktop", "[Desktop Entry]\nType=Application\nName=My Tool\nExec=true\n");
    chmod((Dl + "/tool.desktop").c_str(), 0755);
    Prog->Import(RegText(FolderButtonWindow::Keys("Entries", "C:\\DE\\dl")));
    ASSERT_NO_FATAL_FAILURE(Menu.Start(*Prog, "Entries"));
    ASSERT_NO_FATAL_FAILURE(Menu.OpenMenu(2));
  }

  std::unique_ptr<LumorraProgram> Prog;
  FolderButtonWindow Menu;
  std::string Out, Dl, Marker;
};

TEST_F(DesktopEntries, ALauncherReadsItsNameAnyOtherEntryOpensAsText) {
  // The lines "holiday  .DESKTOP" and "My Tool": only the entry read by its
  // file name has text in the extension column, at the frame's right.
  auto extension = [&](const QImage& Shot, int Index) {
    XGeometry b = Menu.Band(Index);
    b.X += b.W * 7 / 10, b.W = b.W / 4;
    return b.W * b.H - x::CountColour(Shot, b, 0xC0C0C0) - x::CountColour(Shot, b, 0x808080);
  };
  QImage shot;
  EXPECT_TRUE(WaitFor([&] { return extension(shot = x::Screenshot("desktop_entries_lines"), 0) > 20; }, 5000))
      << "build/screenshots/desktop_entries_lines.png";
  EXPECT_EQ(extension(shot, 1), 0) << "build/screenshots/desktop_entries_lines.png";

  // The first line's entry.
  ASSERT_TRUE(Menu.PointAt(0, "desktop_entries_menu")) << "build/screenshots/desktop_entries_menu.png";

  // A click on the entry that may not be executed: the editor gets the file.
  auto [px, py] = x::Pointer();
  x::Click(px, py);
  ASSERT_TRUE(WaitFor([&] { return Prog->TraceHas("Process: ") || Prog->TraceHas("MessageBox"); }, 10000))
      << Prog->Trace();
  std::vector<FakeRun> runs = FakeRuns(Out, 1, 10000);
  ASSERT_EQ(runs.size(), 1u) << Prog->Trace();
  EXPECT_EQ(runs[0].Program, "fakeed");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>{Dl + "/holiday.desktop"});
  EXPECT_TRUE(Prog->TraceHas("/bin/fakeed\" \"" + Dl + "/holiday.desktop\"")) << Prog->Trace();
  EXPECT_FALSE(Prog->TraceHas("touch")) << Prog->Trace();
  EXPECT_FALSE(fs::exists(Marker));
  EXPECT_FALSE(Prog->TraceHas("MessageBox")) << Prog->Trace();
}

}  // namespace
