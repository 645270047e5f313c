// A form's scroll bars: shown by AutoScroll while the controls reach past the
// client area, taking their strips off it; scrolling moves the controls, and
// what can no longer be scrolled to comes back.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "WinUser.h"

namespace {

class FormScroll : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_formscroll";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
  }
  void TearDown() override { DoneApplication(); }
};

TEST_F(FormScroll, AutoScrollShowsBarsAndScrollingMovesTheControls) {
  auto* form = new TForm(Application);
  form->SetBounds(100, 100, 300, 200);
  auto* far = new TShape(form);
  far->SetParent(form);
  far->SetBounds(700, 400, 40, 36);
  auto* near = new TPanel(form);
  near->SetParent(form);
  near->SetBounds(4, 4, 40, 36);
  const int width = form->ClientWidth(), height = form->ClientHeight();
  EXPECT_FALSE(form->HorzScrollBar()->IsScrollBarVisible());
  form->SetAutoScroll(true);
  ASSERT_TRUE(form->HorzScrollBar()->IsScrollBarVisible());
  ASSERT_TRUE(form->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(form->ClientWidth(), width - 16);
  EXPECT_EQ(form->ClientHeight(), height - 16);
  EXPECT_EQ(form->HorzScrollBar()->Range(), 740);
  EXPECT_EQ(form->VertScrollBar()->Range(), 436);

  // As far as it goes: the far control ends at the client area's corner.
  form->HorzScrollBar()->SetPosition(10000);
  form->VertScrollBar()->SetPosition(10000);
  EXPECT_EQ(form->HorzScrollBar()->Position(), 740 - form->ClientWidth());
  EXPECT_EQ(far->Left() + far->Width(), form->ClientWidth());
  EXPECT_EQ(far->Top() + far->Height(), form->ClientHeight());
  EXPECT_EQ(near->Left(), 4 - form->HorzScrollBar()->Position());
  // The range stays what the controls need, wherever they are scrolled to.
  EXPECT_EQ(form->HorzScrollBar()->Range(), 740);

  // The bars' strips answer the hit test as scroll bars.
  TPoint o = form->ClientOrigin();
  EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, MAKELPARAM(o.x + form->ClientWidth() + 8, o.y + 40)), HTVSCROLL);
  EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, MAKELPARAM(o.x + 40, o.y + form->ClientHeight() + 8)), HTHSCROLL);
  EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, MAKELPARAM(o.x + 40, o.y + 40)), HTCLIENT);

  // A click on the bar's first arrow goes back by one increment.
  int before = form->VertScrollBar()->Position();
  form->Perform(WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(o.x + form->ClientWidth() + 8, o.y + 4));
  EXPECT_EQ(form->VertScrollBar()->Position(), before - form->VertScrollBar()->Increment);

  // A window large enough needs no bars: everything comes back into view.
  form->SetBounds(100, 100, 900, 600);
  EXPECT_FALSE(form->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(form->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(far->Left(), 700);
  EXPECT_EQ(far->Top(), 400);
  EXPECT_EQ(near->Left(), 4);

  // Without AutoScroll nothing scrolls and no bar shows.
  form->SetBounds(100, 100, 300, 200);
  EXPECT_TRUE(form->VertScrollBar()->IsScrollBarVisible());
  form->VertScrollBar()->SetPosition(50);
  form->SetAutoScroll(false);
  EXPECT_FALSE(form->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(far->Top(), 400);
  EXPECT_EQ(form->ClientWidth(), width);
  delete form;
}

}  // namespace
