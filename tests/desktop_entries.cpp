// Desktop entries in a downloaded folder, on a real X display: the file menu
// reads a launcher by its own name and any other entry by its file name, and
// a click on an entry that may not be executed opens it as text and runs
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "DesktopFixture.h"
#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "Registry.h"
#include "LauncherFixture.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"

namespace fs = std::filesystem;
namespace x = testsupport::x;
using testsupport::FakeRun;
using testsupport::FakeRuns;
using testsupport::ReadFile;
using testsupport::SandboxDir;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

class DesktopEntries : public testsupport::DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The text editor of the session: a fake that notes how it was started,
    // made before anything asks the desktop for its applications.
    const std::string sb = SandboxDir();
    Out = sb + "/entries-out";
    fs::create_directories(Out);
    setenv("FAKE_OUT", Out.c_str(), 1);
    testsupport::MakeFakeProgram(sb + "/bin/fakeed");
    const std::string apps = std::string(std::getenv("XDG_DATA_HOME")) + "/applications";
    WriteFile(apps + "/fakeed.desktop", "[Desktop Entry]\nType=Application\nName=Fake Editor\nExec=" + sb +
                                            "/bin/fakeed %f\nMimeType=text/plain;\n");
    WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
              "[Default Applications]\ntext/plain=fakeed.desktop\n");
    Trace = sb + "/entries-trace";
    setenv("LUMORRA_TRACE", Trace.c_str(), 1);

    static int argc = 1;
    static char name[] = "desktop_entries";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Started = true;
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\DesktopEntriesTest";
    TRegistry raw;
    raw.DeleteKey("\\DesktopEntriesTest");
    CreateOptions();
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    Dl = PrefixDir() + "/drive_c/DE/dl";
    fs::remove_all(Dl);
    fs::create_directories(Dl);
    Marker = PrefixDir() + "/drive_c/DE/ran";
    WriteFile(Dl + "/holiday.desktop", "[Desktop Entry]\nType=Application\nName=holiday-photos.pdf\n"
                                       "Icon=application-pdf\nExec=touch " + Marker + "\n");
    chmod((Dl + "/holiday.desktop").c_str(), 0644);
    WriteFile(Dl + "/tool.desktop", "[Desktop Entry]\nType=Application\nName=My Tool\nExec=true\n");
    chmod((Dl + "/tool.desktop").c_str(), 0755);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      return IDOK;
    });
    Button = testsupport::BareWindowWithButton("C:\\DE\\dl", "dl");
    ASSERT_NE(Button, nullptr);
    W = PrimaryWindow;
    Button->SetVisible(true);
    Button->ShowFileMenu(false);
    ASSERT_NE(Button->FileMenuOwner, nullptr);
    M = Button->FileMenuOwner->FileMenu;
    ASSERT_TRUE(WaitFor([&] { return M->Visible() && M->Items && M->Items->Count == 2; }, 5000));
    // On the screen before the pointer goes there: a window that appears under
    // the pointer hears of it only with its next move.
    ASSERT_TRUE(WaitFor([&] { return x::Viewable(Button->FileMenuOwner->Widget()->winId()); }, 5000));
  }
  void TearDown() override {
    if (!Started) return;
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
    FileMenuOptions->ResetToDefaults();
    SubstituteFontForTest("MS Sans Serif", "");
    unsetenv("LUMORRA_TRACE");
    unsetenv("FAKE_OUT");
    DesktopTest::TearDown();
  }
  // What each line reads, name column then extension column, top down.
  std::vector<std::string> Lines() {
    std::vector<std::string> r;
    for (TFileMenuItem* p = M->Items ? M->Items->First : nullptr; p; p = p->next)
      r.push_back(ShownName(p->LineName() + p->LineExtension()));
    return r;
  }
  TFileMenuItem* Line(const std::string& N) {
    for (TFileMenuItem* p = M->Items ? M->Items->First : nullptr; p; p = p->next)
      if (ShownName(p->LineName() + p->LineExtension()) == N) return p;
    return nullptr;
  }

  bool Started = false;
  std::string Out, Trace, Dl, Marker;
  std::vector<std::string> Boxes;
  TLaunchWindow* W = nullptr;
  TLaunchButton* Button = nullptr;
  TFileMenu* M = nullptr;
};

TEST_F(DesktopEntries, ALauncherReadsItsNameAnyOtherEntryOpensAsText) {
  EXPECT_EQ(Lines(), (std::vector<std::string>{"holiday.desktop", "My Tool"}));
  TFileMenuItem* holiday = Line("holiday.desktop");
  ASSERT_NE(holiday, nullptr);
  TPoint p = M->ClientToScreen(Point(24, M->LineTop(holiday) + M->LineHeight / 2));
  x::MoveMouseSync(p.x, p.y);
  ASSERT_TRUE(WaitFor([&] { return M->HotItem == holiday; }, 3000));
  // The menu as shown, once its hot line is on the screen.
  TPoint corner = M->ClientToScreen(Point(0, 0));
  testsupport::XGeometry menu{corner.x, corner.y, M->Width(), M->Height(), true};
  EXPECT_TRUE(WaitFor([&] { return x::CountColour(x::Screenshot("desktop_entries_menu"), menu, 0x808080) > 100; }, 5000));

  // A click on the entry that may not be executed: the editor gets the file.
  x::Click(p.x, p.y);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(Trace).find("Process: ") != std::string::npos || !Boxes.empty(); }, 10000))
      << ReadFile(Trace);
  std::vector<FakeRun> runs = FakeRuns(Out, 1, 10000);
  ASSERT_EQ(runs.size(), 1u) << ReadFile(Trace) << (Boxes.empty() ? "" : Boxes.front());
  EXPECT_EQ(runs[0].Program, "fakeed");
  EXPECT_EQ(runs[0].Args, std::vector<std::string>{Dl + "/holiday.desktop"});
  EXPECT_NE(ReadFile(Trace).find("/bin/fakeed\" \"" + Dl + "/holiday.desktop\""), std::string::npos)
      << ReadFile(Trace);
  EXPECT_EQ(ReadFile(Trace).find("touch"), std::string::npos) << ReadFile(Trace);
  EXPECT_FALSE(fs::exists(Marker));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
