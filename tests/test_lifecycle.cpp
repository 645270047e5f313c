// The ends and beginnings of the program's own forms: a launch window's buttons
// go while the window is whole, the main program's message hook outlives the
// main form, and a form made with new is made as CreateForm makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LauncherFixture.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "UD_About.h"
#include "WinUser.h"
#include "_Popups.h"

namespace {

class Lifecycle : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_lifecycle";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\LifecycleTest";
    TRegistry raw;
    raw.DeleteKey("\\LifecycleTest");
    CreateOptions();
    SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDOK; });
    SetEnquiryResponderForTest([](const std::vector<std::string>&, BYTE) { return 2; });
  }
  void TearDown() override {
    Application->OnMessage = nullptr;
    DoneApplication();
    DoneLibrary();
    SetMessageBoxResponderForTest(nullptr);
    SetEnquiryResponderForTest(nullptr);
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    ResetRegistryLocationForTest();
  }
};

// A button tells its window when it goes (the drop target, the window's own
// handler): the window must still be a launch window then, with its fields.
TEST_F(Lifecycle, ButtonsGoWhileTheirWindowIsWhole) {
  OpenLaunchWindows();
  TLaunchWindow* w = PrimaryWindow;
  ASSERT_NE(w, nullptr);
  TLaunchButton* first = NewButton(w);
  NewButton(w);
  w->DropTarget = first;
  std::vector<bool> whole;
  w->ButtonHandlers.OnDestroyed = [&whole](TObject* Sender) {
    auto* owner = static_cast<TLaunchButton*>(Sender)->Owner();
    auto* window = dynamic_cast<TLaunchWindow*>(owner);
    whole.push_back(window && window->ButtonHandlers.OnDestroyed && window->DropTarget != Sender);
  };
  delete w;
  EXPECT_EQ(whole, (std::vector<bool>{true, true}));
  EXPECT_EQ(PrimaryWindow, nullptr);
}

// At the end of the run the main form goes before the application and its
// hook: messages that still come see nothing of the gone form.
TEST_F(Lifecycle, MessageHookOutlivesTheMainForm) {
  testsupport::CreateMainFormSplashHeld();
  ASSERT_NE(fmPopups, nullptr);
  OpenLaunchWindows();
  ASSERT_NE(PrimaryWindow, nullptr);
  TLaunchWindow* second = NewLaunchWindow();
  ShowLaunchWindow(second);
  ASSERT_TRUE(second->Visible());
  Application->OnMessage = MainFormAppMessage;

  MSG minimise{};
  minimise.hwnd = Application->Handle();
  minimise.message = WM_SYSCOMMAND;
  minimise.wParam = SC_MINIMIZE;
  bool handled = true;
  MainFormAppMessage(minimise, handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(second->Visible());

  ShowLaunchWindow(second);
  ASSERT_TRUE(second->Visible());
  // (The windows paint with the main form's edges: nothing may paint now.)
  delete fmPopups;
  ASSERT_EQ(fmPopups, nullptr);
  handled = true;
  MainFormAppMessage(minimise, handled);
  EXPECT_FALSE(handled);
  EXPECT_TRUE(second->Visible());
}

// The About page is whole once it is made, not only once it was shown.
TEST_F(Lifecycle, AboutPageIsMadeByItsConstruction) {
  auto check = [](TUD_About* about) {
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->Visible());
    EXPECT_EQ(about->lbTitle->Caption(), "Dravelin Lumorra");
    EXPECT_EQ(about->lbVersion->Caption().rfind("Version ", 0), 0u) << about->lbVersion->Caption();
  };
  // Both belong to the application, under one name: one after the other.
  auto* made = new TUD_About(nullptr);
  check(made);
  delete made;
  TUD_About* created = nullptr;
  Application->CreateForm(created);
  check(created);
}

}  // namespace
