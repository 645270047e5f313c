// Closing the program's launch windows on a real X display under openbox:
// Alt+F4 through the window manager, the close question answered with the
// keyboard (xdotool), and the registry read back with REGEDIT.EXE once the
// program has ended. Also SIGTERM while the question is open.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"

using namespace testsupport;

namespace {

const std::string Base = "HKEY_CURRENT_USER\\DravelinQZ\\";

class DesktopClose : public DesktopTest {
protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    Prog = std::make_unique<LumorraProgram>("close");
  }

  // Options as given, the primary window with a button, and a second window
  // "Tools" that opens with it; neither has a "BorderStyle" value, which
  // every save of a window writes.
  void Prepare(bool SaveSettings) {
    std::string reg = "REGEDIT4\r\n\r\n[" + Base + "Options]\r\n\"SaveSettings\"=\"" + (SaveSettings ? "Yes" : "No") +
                      "\"\r\n\"WarnBeforeClosing\"=\"Yes\"\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
                      "\"ShowHintForToday\"=\"No\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary]\r\n\"Left\"=\"100\"\r\n\"Top\"=\"200\"\r\n\"Width\"=\"400\"\r\n"
           "\"Height\"=\"120\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"0\"\r\n\"Top\"=\"0\"\r\n"
           "\"Width\"=\"40\"\r\n\"Height\"=\"36\"\r\n\"Command\"=\"\\\\NOTEPAD.EXE\"\r\n\r\n";
    reg += "[" + Base + "Windows\\Tools]\r\n\"Caption\"=\"Tools\"\r\n\"Left\"=\"600\"\r\n\"Top\"=\"500\"\r\n"
           "\"Width\"=\"300\"\r\n\"Height\"=\"150\"\r\n\"AutoOpen\"=\"Yes\"\r\n\r\n";
    Prog->Import(reg);
  }

  // The X window of the program's visible window with that exact title (0: none).
  XId XWindow(const std::string& Title) {
    std::vector<XId> ids = Prog->Windows("^" + Title + "$");
    return ids.empty() ? 0 : ids.front();
  }

  // Alt+F4 at the window: the window manager asks it to close.
  void CloseByWindowManager(const std::string& Title) {
    XId id = XWindow(Title);
    ASSERT_NE(id, 0u) << Title;
    Prog->CloseByWindowManager(id);
  }

  // Waits for the Nth showing of the question and its box on the screen,
  // then answers it with Keys; waits until the box has gone.
  void Answer(const std::string& Question, size_t Nth, const std::string& Keys) {
    ASSERT_TRUE(Prog->WaitTrace(Question, Nth)) << Prog->Trace();
    XId box = Prog->WaitWindow("^Lumorra $", 10000);
    ASSERT_NE(box, 0u) << x::Describe(Prog->Windows());
    // The box takes the keyboard as it opens.
    EXPECT_TRUE(WaitFor([&] { return x::Active() == box; }, 5000)) << x::Describe({x::Active()});
    x::Screenshot("close-question-" + std::to_string(++Shots));
    x::Key({Keys});
    EXPECT_TRUE(WaitFor([&] { return !x::Viewable(box); }, 5000)) << "the box stayed";
  }

  std::unique_ptr<LumorraProgram> Prog;
  int Shots = 0;
};

const char* const SavePrimary = "Do you wish to save settings before closing the Lumorra ?";
const char* const SaveOther = "Do you wish to save settings before closing the Launch Window ?";
const char* const ClosePrimary = "Do you wish to close the Lumorra ?";
const char* const CloseOther = "Do you wish to close the Launch Window ?";

// SaveSettings off: Cancel keeps a window and writes nothing, Yes writes that
// window alone and it goes, No to the primary window's question ends the
// program without writing the settings.
TEST_F(DesktopClose, SaveSettingsOffEachAnswerDoesWhatItSays) {
  Prepare(false);
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_NE(Prog->WaitWindow("^Tools$", 10000), 0u);
  // The splash goes once the pointer leaves it.
  ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());
  x::Screenshot("close-start");

  CloseByWindowManager("Tools");
  Answer(SaveOther, 1, "Escape");
  EXPECT_FALSE(XWindow("Tools") == 0u);

  CloseByWindowManager("Tools");
  Answer(SaveOther, 2, "alt+y");
  EXPECT_TRUE(WaitFor([&] { return XWindow("Tools") == 0u; }, 5000));
  EXPECT_TRUE(Prog->Running());

  CloseByWindowManager(primary);
  Answer(SavePrimary, 1, "Escape");
  EXPECT_TRUE(Prog->Running());
  EXPECT_FALSE(XWindow(primary) == 0u);

  CloseByWindowManager(primary);
  Answer(SavePrimary, 2, "alt+n");
  EXPECT_EQ(Prog->Wait(10000), 0) << Prog->Output();

  std::string options = Prog->Export(Base + "Options");
  EXPECT_NE(options.find("\"SaveSettings\"=\"No\""), std::string::npos) << options;
  EXPECT_EQ(options.find("LW_Granularity"), std::string::npos) << options;
  std::string windows = Prog->Export(Base + "Windows");
  std::string tools = windows.substr(windows.find("[" + Base + "Windows\\Tools]"));
  std::string primaryKey = windows.substr(0, windows.find("[" + Base + "Windows\\Tools]"));
  EXPECT_NE(tools.find("\"BorderStyle\""), std::string::npos) << windows;
  EXPECT_EQ(primaryKey.find("\"BorderStyle\""), std::string::npos) << windows;
  // The window that was closed is still listed, to open again.
  EXPECT_NE(tools.find("\"AutoOpen\"=\"Yes\""), std::string::npos) << windows;
  std::string trace = Prog->Trace();
  EXPECT_EQ(CountOf(trace, ClosePrimary), 0u);
  EXPECT_EQ(CountOf(trace, CloseOther), 0u);
}

// SaveSettings on: the plain question; No keeps the window, Yes closes it;
// the settings are written at the end.
TEST_F(DesktopClose, SaveSettingsOnTheQuestionAndTheSaveAtTheEnd) {
  Prepare(true);
  Prog->Start();
  std::string primary = Prog->WaitPrimaryTitle();
  ASSERT_FALSE(primary.empty()) << Prog->Output();
  ASSERT_NE(Prog->WaitWindow("^Tools$", 10000), 0u);
  ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());

  CloseByWindowManager("Tools");
  Answer(CloseOther, 1, "alt+n");
  EXPECT_FALSE(XWindow("Tools") == 0u);
  CloseByWindowManager("Tools");
  Answer(CloseOther, 2, "alt+y");
  EXPECT_TRUE(WaitFor([&] { return XWindow("Tools") == 0u; }, 5000));
  x::Screenshot("close-tools-gone");

  CloseByWindowManager(primary);
  Answer(ClosePrimary, 1, "alt+n");
  EXPECT_TRUE(Prog->Running());
  CloseByWindowManager(primary);
  Answer(ClosePrimary, 2, "alt+y");
  EXPECT_EQ(Prog->Wait(10000), 0) << Prog->Output();

  std::string options = Prog->Export(Base + "Options");
  EXPECT_NE(options.find("\"LW_Granularity\""), std::string::npos) << options;
  std::string windows = Prog->Export(Base + "Windows");
  EXPECT_EQ(CountOf(windows, "\"BorderStyle\""), 2u) << windows;
  std::string trace = Prog->Trace();
  EXPECT_EQ(CountOf(trace, SavePrimary) + CountOf(trace, SaveOther), 0u) << trace;
}

// SIGTERM while the close question is open: the program ends at once with
// exit code 0, asks nothing more, and writes what SaveSettings says.
TEST_F(DesktopClose, SigtermWhileTheQuestionIsOpen) {
  struct Row {
    bool Save;
    const char* Question;
  };
  for (const Row& r : {Row{true, ClosePrimary}, Row{false, SavePrimary}}) {
    SCOPED_TRACE(r.Save ? "save on" : "save off");
    if (!r.Save) Prog = std::make_unique<LumorraProgram>("close");  // a fresh prefix
    Prepare(r.Save);
    Prog->Start();
    std::string primary = Prog->WaitPrimaryTitle();
    ASSERT_FALSE(primary.empty()) << Prog->Output();
    ASSERT_TRUE(Prog->EndSplash(primary)) << x::Describe(Prog->Windows());
    CloseByWindowManager(primary);
    ASSERT_TRUE(WaitFor([&] { return Prog->TraceCount(r.Question) == 1; }, 10000)) << Prog->Trace();
    // The box is on the screen when the signal comes.
    ASSERT_NE(Prog->WaitWindow("^Lumorra $", 10000), 0u);
    EXPECT_EQ(Prog->Stop(SIGTERM), 0) << Prog->Output();
    std::string trace = Prog->Trace();
    EXPECT_EQ(CountOf(trace, "MessageBox"), 1u) << trace;
    std::string options = Prog->Export(Base + "Options");
    EXPECT_EQ(options.find("\"LW_Granularity\"") != std::string::npos, r.Save) << options;
    std::string windows = Prog->Export(Base + "Windows");
    EXPECT_EQ(CountOf(windows, "\"BorderStyle\""), r.Save ? 2u : 0u) << windows;
  }
}

}  // namespace
