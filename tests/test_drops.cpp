#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Registry.h"
#include "SysUtils.h"
#include "WinUser.h"

namespace {

class Drops : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_drops";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\DropsTest";
    TRegistry raw;
    raw.DeleteKey("\\DropsTest");
    CreateOptions();
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    OpenLaunchWindows();
    ASSERT_NE(PrimaryWindow, nullptr);
    W = PrimaryWindow;
    W->SetClientHeight(200);
    W->SetClientWidth(400);
  }
  void TearDown() override {
    DoneApplication();
    delete Options;
    Options = nullptr;
    delete LaunchWindows;
    LaunchWindows = nullptr;
    SetMessageBoxResponderForTest(nullptr);
    ResetRegistryLocationForTest();
  }
  std::vector<std::string> Boxes;
  TLaunchWindow* W = nullptr;
};

TEST_F(Drops, NewButtonSnapsToTheGridWithTheDefaultSizeAndStaysHidden) {
  Options->data.LW_Granularity = 8;
  Options->data.LB_DefaultWidth = 48;
  Options->data.LB_DefaultHeight = 40;
  W->NewButtonPos = Point(61, 23);
  TLaunchButton* B = NewButton(W);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Owner(), W);
  EXPECT_EQ(B->Parent(), W);
  EXPECT_EQ(B->Left(), 56);
  EXPECT_EQ(B->Top(), 16);
  EXPECT_EQ(B->Width(), 48);
  EXPECT_EQ(B->Height(), 40);
  EXPECT_FALSE(B->Visible());
  EXPECT_FALSE(B->ParentShowHint);
  EXPECT_TRUE(B->ShowHint());
}

TEST_F(Drops, NewButtonFarOutIsKeptInsideTheClientArea) {
  W->NewButtonPos = Point(40000, 40000);
  TLaunchButton* B = NewButton(W);
  EXPECT_EQ(B->Left() + B->Width(), W->ClientWidth());
  EXPECT_EQ(B->Top() + B->Height(), W->ClientHeight());
}

// Every event of a new button reaches the window's handler with the button as
// the sender, also when the handler is set after the button was made.
TEST_F(Drops, NewButtonPassesEveryEventToTheWindow) {
  TLaunchButton* B = NewButton(W);
  std::vector<std::string> seen;
  auto note = [&](const char* Name) {
    return [&seen, Name, B](TObject* Sender) { seen.push_back(std::string(Name) + (Sender == B ? "" : "?")); };
  };
  W->OnMouseDown = [&](TObject* S, TMouseButton, TShiftState, int, int) { note("down")(S); };
  W->OnMouseMove = [&](TObject* S, TShiftState, int, int) { note("move")(S); };
  W->OnMouseUp = [&](TObject* S, TMouseButton, TShiftState, int, int) { note("up")(S); };
  W->ButtonHandlers.OnRightDblClick = note("rightdbl");
  W->ButtonHandlers.OnLaunchedApp = note("launched");
  W->ButtonHandlers.OnFileMenuDestroyed = note("menugone");
  W->ButtonHandlers.OnContextMenu = note("context");
  W->ButtonHandlers.OnMenuDropFiles = note("menudrop");
  W->ButtonHandlers.OnDestroyed = note("destroyed");
  B->OnMouseDown(B, mbLeft, TShiftState(), 1, 1);
  B->OnMouseMove(B, TShiftState(), 1, 1);
  B->OnMouseUp(B, mbLeft, TShiftState(), 1, 1);
  B->OnRightDblClick(B);
  B->OnLaunchedApp(B);
  B->OnFileMenuDestroyed(B);
  B->OnContextMenu(B);
  B->OnMenuDropFiles(B);
  delete B;
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "move", "up", "rightdbl", "launched", "menugone", "context",
                                            "menudrop", "destroyed"}));
}

TEST_F(Drops, ADestroyedButtonIsNoLongerTheDropTarget) {
  TLaunchButton* B = NewButton(W);
  W->DropTarget = B;
  delete B;
  EXPECT_EQ(W->DropTarget, nullptr);
}

}  // namespace
