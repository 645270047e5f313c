#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AlarmClock.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "Options.h"
#include "Registry.h"
#include "WinUser.h"

namespace {

class Layout : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_layout";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\LayoutTest";
    TRegistry raw;
    raw.DeleteKey("\\LayoutTest");
    CreateOptions();
    Options->data.LW_Granularity = 4;
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return Answer;
    });
    OpenLaunchWindows();
    W = PrimaryWindow;
    ASSERT_NE(W, nullptr);
    W->AutoArrange = false;
    W->Justify = false;
    W->Aligned = false;
    for (int i = W->ControlCount() - 1; i >= 0; --i)
      if (auto* b = dynamic_cast<TLaunchButton*>(W->Controls(i))) delete b;
    // The rows without a clock; the tests of the clock's corner make one.
    delete W->Clock;
    ASSERT_EQ(W->Clock, nullptr);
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
  // Sets the client size; the window's top stays at the top of the screen.
  void SetClient(int Width, int Height) {
    W->SetBounds(0, 0, Width + W->Width() - W->ClientWidth(), Height + W->Height() - W->ClientHeight());
    ASSERT_EQ(W->ClientWidth(), Width);
  }
  // Buttons whose stored places give the order 0, 1, 2 ...
  std::vector<TLaunchButton*> Squares(int Count) {
    std::vector<TLaunchButton*> made;
    for (int i = 0; i < Count; ++i) {
      TLaunchButton* b = NewButton(W);
      b->SetBounds(i, 0, 10, 10);
      made.push_back(b);
    }
    return made;
  }
  using XY = std::pair<int, int>;
  static XY At(TLaunchButton* B) { return {B->Left(), B->Top()}; }
  TLaunchWindow* W = nullptr;
  std::vector<std::string> Boxes;
  int Answer = IDOK;
};

TEST_F(Layout, RowsFillLeftToRightAndWrap) {
  SetClient(120, 400);
  auto b = Squares(7);
  W->ArrangeControls(true);
  const XY expected[] = {{0, 0}, {36, 0}, {72, 0}, {0, 36}, {36, 36}, {72, 36}, {0, 72}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(At(b[i]), expected[i]) << i;
    EXPECT_EQ(b[i]->Width(), 36);
    EXPECT_TRUE(b[i]->Visible());
  }
  // Shrunk to the rows, and the size remembered so a resize can tell it changed.
  EXPECT_EQ(W->ClientWidth(), 108);
  EXPECT_EQ(W->ClientHeight(), 108);
  EXPECT_EQ(W->ArrangedClientWidth, 108);
  EXPECT_EQ(W->ArrangedClientHeight, 108);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(Layout, TallerButtonsComeFirstAndShorterOnesStartANewRow) {
  SetClient(400, 600);
  auto squares = Squares(2);
  TLaunchButton* tall = NewButton(W);
  tall->SetCaption("A");
  tall->SetCaptionPos(cpBottom);
  tall->SetBounds(0, 50, 10, 10);  // after the squares in stored order
  W->ArrangeControls(true);
  ASSERT_GT(tall->Height(), 36);
  EXPECT_EQ(At(tall), XY(0, 0));
  // There is room beside the tall button, but a shorter one starts a row.
  EXPECT_EQ(At(squares[0]), XY(0, tall->Height()));
  EXPECT_EQ(At(squares[1]), XY(36, tall->Height()));
}

TEST_F(Layout, AWideLowWindowInTheLowerHalfPutsTheShortestRowFirst) {
  SetClient(400, 60);
  int sh = Screen->Height();
  W->SetBounds(0, sh - W->Height() - 10, W->Width(), W->Height());
  auto squares = Squares(2);
  TLaunchButton* tall = NewButton(W);
  tall->SetCaption("A");
  tall->SetCaptionPos(cpBottom);
  tall->SetBounds(0, 50, 10, 10);
  W->ArrangeControls(true);
  ASSERT_GT(tall->Height(), 36);
  EXPECT_EQ(At(squares[0]), XY(0, 0));
  EXPECT_EQ(At(squares[1]), XY(36, 0));
  EXPECT_EQ(At(tall), XY(0, 36));
}

// The first row stays empty: the wide button goes one button's height down.
TEST_F(Layout, AFirstButtonWiderThanTheWindowStartsASecondRow) {
  Options->data.LB_DefaultWidth = 100;
  Options->data.LB_DefaultHeight = 100;
  SetClient(80, 30);  // wide, so it is not widened for the button
  auto b = Squares(2);
  W->ArrangeControls(true);
  EXPECT_EQ(At(b[0]), XY(0, 100));
  EXPECT_EQ(At(b[1]), XY(0, 200));
}

TEST_F(Layout, ATallWindowIsWidenedToItsWidestButton) {
  Options->data.LB_DefaultWidth = 100;
  Options->data.LB_DefaultHeight = 100;
  SetClient(60, 400);
  auto b = Squares(2);
  W->ArrangeControls(true);
  EXPECT_EQ(W->ClientWidth(), 100);
  EXPECT_EQ(At(b[0]), XY(0, 0));
  EXPECT_EQ(At(b[1]), XY(0, 100));
}

TEST_F(Layout, JustifyWidensShortRowsInGridSteps) {
  W->Justify = true;
  SetClient(120, 400);
  auto b = Squares(7);
  W->ArrangeControls(true);
  // Full rows are left; the last one-button row of the tall window takes the
  // whole width.
  ASSERT_FALSE(W->IsHorizontal());
  EXPECT_EQ(W->ClientWidth(), 108);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i]->Width(), 36);
  EXPECT_EQ(At(b[6]), XY(0, 72));
  EXPECT_EQ(b[6]->Width(), 108);
}

TEST_F(Layout, JustifyGivesEachStepToTheNarrowestButton) {
  W->Justify = true;
  SetClient(160, 400);
  auto b = Squares(6);
  W->ArrangeControls(true);
  // 4 in the first row (144), 2 in the second with 72 free: 36 to the first
  // (narrowest on a tie), then 16, 8, 4, 4, 4 to the other, which moves right.
  EXPECT_EQ(W->ClientWidth(), 144);
  EXPECT_EQ(b[4]->Width(), 72);
  EXPECT_EQ(b[5]->Width(), 72);
  EXPECT_EQ(At(b[4]), XY(0, 36));
  EXPECT_EQ(At(b[5]), XY(72, 36));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i]->Width(), 36);
}

TEST_F(Layout, AWideWindowLeavesARowLessThanHalfFull) {
  W->Justify = true;
  SetClient(160, 60);
  auto b = Squares(5);
  W->ArrangeControls(true);
  ASSERT_TRUE(W->IsHorizontal());
  EXPECT_EQ(At(b[4]), XY(0, 36));
  EXPECT_EQ(b[4]->Width(), 36);
}

TEST_F(Layout, SaveQuestionsUnlessSilent) {
  SetClient(120, 400);
  auto b = Squares(2);
  b[1]->SetBounds(50, 50, 10, 10);
  Answer = IDCANCEL;
  W->ArrangeControls(false);
  ASSERT_EQ(Boxes.size(), 1u);
  // Cancel stops before anything moves.
  EXPECT_EQ(At(b[1]), XY(50, 50));
  EXPECT_EQ(b[1]->Width(), 10);
  Boxes.clear();
  Answer = IDNO;
  W->ArrangeControls(false);
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(At(b[1]), XY(36, 0));
}

TEST_F(Layout, ArrangeIfResizedOnlyWhenTheClientSizeChanged) {
  SetClient(120, 400);
  auto b = Squares(4);
  W->ArrangeControls(true);
  W->AutoArrange = true;
  EXPECT_FALSE(W->ArrangeIfResized());
  W->AutoArrange = false;
  SetClient(76, 400);
  W->AutoArrange = true;
  EXPECT_TRUE(W->ArrangeIfResized());
  EXPECT_EQ(At(b[2]), XY(0, 36));
  EXPECT_EQ(W->ArrangedClientWidth, 72);
}

}  // namespace

// The clock takes the top right corner; a row stops before it, and the first
// row wholly below it has the full width. Buttons go below the clock only
// when the first of a row would overlap it.
TEST_F(Layout, RowsFlowAroundTheClock) {
  SetClient(144, 400);
  W->Clock = new TClock(W, nullptr);
  W->Clock->SetBounds(0, 0, 72, 40);
  auto b = Squares(7);
  W->ArrangeControls(true);
  EXPECT_EQ(W->Clock->Left(), 72);
  EXPECT_EQ(W->Clock->Top(), 0);
  const XY expected[] = {{0, 0}, {36, 0}, {0, 36}, {36, 36}, {0, 72}, {36, 72}, {72, 72}};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(At(b[i]), expected[i]) << i;

  // A clock wider than the room left of it sends the first button below it.
  W->Clock->SetBounds(0, 0, 130, 40);
  W->ArrangeControls(true);
  EXPECT_EQ(At(b[0]), XY(0, 40));

  // Justified: rows beside the clock share what is left of it.
  W->Clock->SetBounds(0, 0, 72, 40);
  W->Justify = true;
  W->ArrangeControls(true);
  EXPECT_EQ(b[0]->Width() + b[1]->Width(), 72);
  EXPECT_EQ(b[4]->Width() + b[5]->Width() + b[6]->Width(), 144);
}

TEST_F(Layout, AWindowWithOnlyAClockShowsItInTheCorner) {
  SetClient(200, 100);
  W->Clock = new TClock(W, nullptr);
  W->Clock->SetVisible(false);
  W->ArrangeControls(true);
  EXPECT_TRUE(W->Clock->Visible());
  EXPECT_EQ(W->Clock->Left(), 200 - W->Clock->Width());
  EXPECT_EQ(W->Clock->Top(), 0);
}
