// A launch window and the mouse, driven by mouse events on the window's
// widget: Ctrl-moving and Ctrl-resizing a button on the grid, the border
// zones and their cursors, the rubber band and the drag of a selection, the
// right click on the background, hot tracking, and a button freed mid-drag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/vcl/private/WidgetHost.h"
#include "AlarmClock.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "LauncherFixture.h"
#include "Menus.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "QelControls.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinUser.h"
#include "_Popups.h"

using namespace testsupport;

namespace {

class LaunchWindowMouse : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_launchwindow_mouse";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
    ResetRegistryLocationForTest();
    RegistryBaseKey = "\\LaunchMouseTest";
    TRegistry raw;
    raw.DeleteKey("\\LaunchMouseTest");
    CreateOptions();
    Options->data.LW_Granularity = 4;
    Options->data.LB_HighlightButtons = true;
    SetMessageBoxResponderForTest([](const std::string&, const std::string&, UINT) { return IDOK; });
    SetPopupMenuResponderForTest([this](HMENU Menu, UINT, const RECT&) {
      Menus.push_back(Menu);
      return MenuAnswer;
    });
    testsupport::CreateMainFormSplashHeld();
    OpenLaunchWindows();
    W = PrimaryWindow;
    delete W->Clock;
    W->SetBounds(100, 100, 420, 200);
    W->AutoArrange = false;
    W->Show();
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    SetPopupMenuResponderForTest(nullptr);
    testsupport::EndLauncherInProcess();
  }
  TLaunchButton* Button(int Left, int Top, int Width = 40, int Height = 36) {
    W->NewButtonPos = Point(Left, Top);
    TLaunchButton* b = NewButton(W);
    b->SetCommand("C:\\");
    b->SetBounds(Left, Top, Width, Height);
    b->Show();
    return b;
  }
  // A mouse event at a point of the window's client area.
  void Send(QEvent::Type Type, TPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
            Qt::KeyboardModifiers Mods) {
    QWidget* w = W->Widget();
    TPoint off = W->ClientOffset();
    QPointF local(P.x + off.x, P.y + off.y);
    QMouseEvent e(Type, local, w->mapToGlobal(local), Button, Buttons, Mods);
    QApplication::sendEvent(w, &e);
  }
  void Press(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButton B = Qt::LeftButton) {
    Send(QEvent::MouseButtonPress, P, B, B, Mods);
  }
  void Move(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButtons Held = Qt::LeftButton) {
    Send(QEvent::MouseMove, P, Qt::NoButton, Held, Mods);
  }
  void Release(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButton B = Qt::LeftButton) {
    Send(QEvent::MouseButtonRelease, P, B, Qt::NoButton, Mods);
  }
  // Ctrl-drags from From by (DX, DY) and lets go.
  void CtrlDrag(TPoint From, int DX, int DY) {
    Press(From, Qt::ControlModifier);
    Move(Point(From.x + DX / 2, From.y + DY / 2), Qt::ControlModifier);
    Move(Point(From.x + DX, From.y + DY), Qt::ControlModifier);
    Release(Point(From.x + DX, From.y + DY), Qt::ControlModifier);
  }
  static UINT Command(const char* Name) {
    return static_cast<TMenuItem*>(fmPopups->FindComponent(Name))->Command();
  }

  TLaunchWindow* W = nullptr;
  std::vector<HMENU> Menus;  // every menu opened
  UINT MenuAnswer = 0;
};

// With a grid of 4 a button at Left 8 dragged 7 to the right lands on 12;
// it never leaves the client area.
TEST_F(LaunchWindowMouse, CtrlDragMovesAButtonOnTheGridInsideTheWindow) {
  const int cw = W->ClientWidth(), ch = W->ClientHeight();
  struct Row {
    int DX, DY, Left, Top;
  } rows[] = {{7, 0, 12, 8},
              {0, 9, 8, 16},
              {-3, -3, 4, 4},
              {-50, -50, 0, 0},
              {1000, 1000, (cw - 40) / 4 * 4, (ch - 36) / 4 * 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.DX << "," << r.DY);
    TLaunchButton* b = Button(8, 8);
    CtrlDrag(Point(28, 26), r.DX, r.DY);
    EXPECT_EQ(b->Left(), r.Left);
    EXPECT_EQ(b->Top(), r.Top);
    EXPECT_EQ(b->Width(), 40);
    EXPECT_FALSE(W->Moving);
    EXPECT_EQ(W->DragControl, nullptr);
    EXPECT_EQ(b->Cursor(), 1);
    // A Ctrl press never launches; a plain one does again.
    EXPECT_FALSE(b->LaunchOnClick);
    Press(Point(b->Left() + 20, b->Top() + 18));
    EXPECT_TRUE(b->LaunchOnClick);
    delete b;
  }
}

// After the release the button has its own handlers back: a plain drag
// does not move it.
TEST_F(LaunchWindowMouse, AMoveEndsWithTheButtonsOwnHandlers) {
  TLaunchButton* b = Button(40, 40);
  CtrlDrag(Point(60, 58), 20, 0);
  ASSERT_EQ(b->Left(), 60);
  Press(Point(80, 58));
  Move(Point(84, 58));
  Release(Point(84, 58));
  EXPECT_EQ(b->Left(), 60);
  // A move without the left button held ends a move that lost its release.
  Press(Point(80, 58), Qt::ControlModifier);
  ASSERT_TRUE(W->Moving);
  Move(Point(90, 58), Qt::NoModifier, Qt::NoButton);
  EXPECT_FALSE(W->Moving);
  EXPECT_EQ(W->DragControl, nullptr);
}

TEST_F(LaunchWindowMouse, BorderZonesChooseMoveOrResize) {
  TLaunchButton* b = Button(40, 40, 40, 36);
  struct Row {
    int X, Y;
    bool Moves;
    int Zone;
    TCursor Cursor;
  } rows[] = {{5, 18, false, 6, crSizeWE},   {35, 18, false, 7, crSizeWE},  {34, 18, true, 8, 3},
              {6, 18, true, 8, 3},           {2, 2, false, 4, crSizeNWSE}, {38, 34, false, 5, crSizeNWSE},
              {2, 34, false, 1, crSizeNESW}, {38, 2, false, 0, crSizeNESW}, {20, 3, false, 2, crSizeNS},
              {20, 33, false, 3, crSizeNS}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X << "," << r.Y);
    TPoint p = Point(b->Left() + r.X, b->Top() + r.Y);
    Press(p, Qt::ControlModifier);
    EXPECT_EQ(W->Moving, r.Moves);
    EXPECT_EQ(W->Resizing, !r.Moves);
    if (!r.Moves) {
      EXPECT_EQ(W->ResizeZone, r.Zone);
    }
    EXPECT_EQ(b->Cursor(), r.Cursor);
    EXPECT_EQ(W->Cursor(), r.Cursor);
    Release(p, Qt::ControlModifier);
    EXPECT_EQ(b->Cursor(), 1);
    EXPECT_EQ(W->Cursor(), crDefault);
  }
}

// Each zone resizes by whole grid steps from where the drag began, never
// below one step.
TEST_F(LaunchWindowMouse, CtrlDragOfAnEdgeResizesOnTheGrid) {
  struct Row {
    int X, Y, DX, DY;
    TRect Bounds;  // left, top, width, height
  } rows[] = {
      {38, 18, 10, 0, {40, 40, 48, 36}},      // right: 10 is 8 on the grid
      {2, 18, 8, 0, {48, 40, 32, 36}},        // left
      {20, 34, 0, 6, {40, 40, 40, 40}},       // bottom: (36 + 4) on the grid
      {20, 2, 0, -8, {40, 32, 40, 44}},       // top
      {2, 2, -4, -4, {36, 36, 44, 40}},       // top left
      {38, 34, 4, 4, {40, 40, 44, 40}},       // bottom right
      {38, 2, 4, 8, {40, 48, 44, 28}},        // top right
      {2, 34, 8, 4, {48, 40, 32, 40}},        // bottom left
      {38, 18, -100, 0, {40, 40, 4, 36}},     // never narrower than a step
      {20, 34, 0, -100, {40, 40, 40, 4}},     // nor lower
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X << "," << r.Y << " by " << r.DX << "," << r.DY);
    TLaunchButton* b = Button(40, 40, 40, 36);
    CtrlDrag(Point(40 + r.X, 40 + r.Y), r.DX, r.DY);
    EXPECT_EQ(b->Left(), r.Bounds.left);
    EXPECT_EQ(b->Top(), r.Bounds.top);
    EXPECT_EQ(b->Width(), r.Bounds.right);
    EXPECT_EQ(b->Height(), r.Bounds.bottom);
    delete b;
  }
}

// Ctrl over a button without a mouse button shows the zone's cursor; the
// same move without Ctrl gives the button its own cursor back.
TEST_F(LaunchWindowMouse, CtrlHoverShowsTheZoneCursor) {
  TLaunchButton* a = Button(40, 40);
  TLaunchButton* b = Button(120, 40);
  Move(Point(42, 58), Qt::ControlModifier, Qt::NoButton);
  EXPECT_EQ(a->Cursor(), crSizeWE);
  Move(Point(60, 58), Qt::ControlModifier, Qt::NoButton);
  EXPECT_EQ(a->Cursor(), 3);
  // Onto the other button: the first gets its own back.
  Move(Point(158, 42), Qt::ControlModifier, Qt::NoButton);
  EXPECT_EQ(a->Cursor(), 1);
  EXPECT_EQ(b->Cursor(), crSizeNESW);
  Move(Point(140, 58), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(b->Cursor(), 1);
  EXPECT_EQ(W->HintCursorControl, nullptr);
}

// More than 16 pixels (|dx| + |dy|) start a band; a band that meets no
// button opens no menu, and the next release ends the selection mode.
TEST_F(LaunchWindowMouse, RubberBandThresholdAndAnEmptyBand) {
  Button(0, 0);
  Press(Point(200, 80));
  Move(Point(210, 86));
  EXPECT_FALSE(W->Selecting);
  Move(Point(210, 87));
  EXPECT_TRUE(W->Selecting);
  Move(Point(250, 120));
  Release(Point(250, 120));
  EXPECT_FALSE(W->Selecting);
  EXPECT_TRUE(Menus.empty());
  // Still in selection mode: a right click only ends it.
  Press(Point(300, 100), Qt::NoModifier, Qt::RightButton);
  Release(Point(300, 100), Qt::NoModifier, Qt::RightButton);
  EXPECT_TRUE(Menus.empty());
  // Now the right click on the background opens the window's menu, at the
  // point where a new button would go.
  Press(Point(300, 100), Qt::NoModifier, Qt::RightButton);
  Release(Point(300, 100), Qt::NoModifier, Qt::RightButton);
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(Menus[0], ppLaunchWindow->Handle());
  EXPECT_EQ(W->NewButtonPos.x, 300);
  EXPECT_EQ(W->NewButtonPos.y, 100);
  EXPECT_EQ(CurrentWindow, W);
}

// A band that caught nothing leaves no selection to drag: a left drag before
// the release that ends selection mode moves no button (and reckons with no
// bounds of an empty selection).
TEST_F(LaunchWindowMouse, ADragAfterAnEmptyBandMovesNothing) {
  TLaunchButton* a = Button(0, 0);
  TLaunchButton* b = Button(300, 120);
  Press(Point(200, 80));
  Move(Point(240, 110));
  Release(Point(240, 110));
  ASSERT_FALSE(W->Selecting);
  ASSERT_TRUE(Menus.empty());
  for (TPoint to : {Point(40, 10), Point(300, 150), Point(10, 10)}) {
    Press(Point(100, 60));
    Move(Point(101, 61));
    Move(to);
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(a->Top(), 0);
    EXPECT_EQ(b->Left(), 300);
    EXPECT_EQ(b->Top(), 120);
  }
  Release(Point(10, 10));
}

// A band over three of four buttons selects them and opens the selection's
// menu; a drag then moves all three by whole grid steps, never out of the
// window; the release ends the selection.
TEST_F(LaunchWindowMouse, ABandSelectsButtonsAndADragMovesThemAll) {
  TLaunchButton* a = Button(0, 40);
  TLaunchButton* b = Button(40, 40);
  TLaunchButton* c = Button(80, 40);
  TLaunchButton* d = Button(200, 40);
  MenuAnswer = Command("mnDragButtons");
  Press(Point(130, 100));
  Move(Point(100, 60));
  Move(Point(10, 20));
  Release(Point(10, 20));
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(Menus[0], ppButtons->Handle());
  Application->ProcessMessages();
  for (TLaunchButton* s : {a, b, c}) {
    EXPECT_TRUE(s->Selected());
    EXPECT_EQ(s->Cursor(), 3);
  }
  EXPECT_FALSE(d->Selected());

  Press(Point(60, 60));
  Move(Point(61, 61));  // the drag's anchor, snapped to the grid
  Move(Point(81, 69));
  EXPECT_EQ(a->Left(), 20);
  EXPECT_EQ(b->Left(), 60);
  EXPECT_EQ(c->Left(), 100);
  for (TLaunchButton* s : {a, b, c}) EXPECT_EQ(s->Top(), 48);
  EXPECT_EQ(d->Left(), 200);
  // Far to the left and up: the selection stops where it would leave the
  // window and goes on the other way.
  Move(Point(-200, -200));
  EXPECT_EQ(a->Left(), 20);
  EXPECT_EQ(a->Top(), 48);
  Move(Point(85, 69));
  EXPECT_EQ(a->Left(), 24);
  Release(Point(85, 69));
  for (TLaunchButton* s : {a, b, c}) {
    EXPECT_FALSE(s->Selected());
    EXPECT_EQ(s->Cursor(), 1);
  }
  // The window's own handlers are back: a right click opens its menu.
  Press(Point(300, 120), Qt::NoModifier, Qt::RightButton);
  Release(Point(300, 120), Qt::NoModifier, Qt::RightButton);
  ASSERT_EQ(Menus.size(), 2u);
  EXPECT_EQ(Menus[1], ppLaunchWindow->Handle());
}

// "Justify row" on a selected row that was widened before packs it at the
// buttons' natural sizes and spreads what is then free: the row fills the
// window again, up to less than one grid step.
TEST_F(LaunchWindowMouse, JustifyRowFillsTheRowAfterPackingIt) {
  const int cw = W->ClientWidth();
  std::vector<TLaunchButton*> row;
  for (int i = 0; i < 3; ++i) row.push_back(Button(i * (cw / 3), 40, cw / 3, 36));
  TLaunchButton* other = Button(0, 100, 40, 36);
  MenuAnswer = Command("mnJustifyRow");
  Press(Point(cw - 2, 90));
  Move(Point(cw / 2, 60));
  Release(Point(cw / 2, 60));
  ASSERT_EQ(Menus.size(), 1u);
  Application->ProcessMessages();
  int right = 0;
  for (TLaunchButton* b : row) {
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(b->Top(), 40);
    right = Max(right, b->Left() + b->Width());
  }
  EXPECT_GT(right, cw - W->Granularity());
  EXPECT_LE(right, cw);
  EXPECT_EQ(other->Width(), 40);
  // Packed: no gaps between them.
  std::sort(row.begin(), row.end(), [](TLaunchButton* A, TLaunchButton* B) { return A->Left() < B->Left(); });
  EXPECT_EQ(row[0]->Left(), 0);
  EXPECT_EQ(row[1]->Left(), row[0]->Left() + row[0]->Width());
  EXPECT_EQ(row[2]->Left(), row[1]->Left() + row[1]->Width());
}

// A selection changes only the window's handlers: another control of the
// window keeps its own.
TEST_F(LaunchWindowMouse, ASelectionLeavesOtherControlsTheirHandlers) {
  Button(0, 40);
  auto* other = new TGraphicControlEx(W);
  other->SetParent(W);
  other->SetBounds(300, 100, 30, 30);
  int own = 0;
  other->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++own; };
  Press(Point(100, 90));
  Move(Point(2, 42));
  Release(Point(2, 42));
  ASSERT_EQ(Menus.size(), 1u);
  EXPECT_EQ(W->SelectionBounds.left, 0);
  EXPECT_EQ(W->SelectionBounds.right, 39);
  Press(Point(310, 110));
  Release(Point(310, 110));
  EXPECT_EQ(own, 1);
  EndButtonSelection(W);
  Press(Point(310, 110));
  Release(Point(310, 110));
  EXPECT_EQ(own, 2);
}

// A button freed while it is moved, or while it shows the Ctrl cursor, is
// forgotten: the next move and release touch nothing of it.
TEST_F(LaunchWindowMouse, AButtonFreedMidDragIsForgotten) {
  TLaunchButton* a = Button(40, 40);
  Press(Point(60, 58), Qt::ControlModifier);
  ASSERT_EQ(W->DragControl, a);
  delete a;
  EXPECT_EQ(W->DragControl, nullptr);
  EXPECT_FALSE(W->Moving);
  Move(Point(80, 70), Qt::ControlModifier);
  Release(Point(80, 70), Qt::ControlModifier);
  EXPECT_FALSE(W->Selecting);

  TLaunchButton* b = Button(120, 40);
  Move(Point(122, 58), Qt::ControlModifier, Qt::NoButton);
  ASSERT_EQ(W->HintCursorControl, b);
  delete b;
  EXPECT_EQ(W->HintCursorControl, nullptr);
  Move(Point(200, 100), Qt::NoModifier, Qt::NoButton);
}

// With the highlight option off a button gets hot under the pointer only
// for ten moves after Enter or an arrow key.
TEST_F(LaunchWindowMouse, HotTrackingFollowsTheOptionOrTheKeys) {
  TLaunchButton* a = Button(40, 40);
  Move(Point(50, 50), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(HotButton, a);
  EXPECT_EQ(WindowHotButton(W), a);
  Move(Point(300, 120), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(HotButton, nullptr);

  Options->data.LB_HighlightButtons = false;
  Move(Point(50, 50), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(HotButton, nullptr);
  WORD key = VK_RIGHT;
  W->LaunchWindowKeyDown(W, key, 0);
  if (HotButton) HotButton->SetHot(false);
  for (int i = 0; i < 10; ++i) {
    Move(Point(50 + i % 2, 50), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(HotButton, a) << i;
  }
  Move(Point(50, 50), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(HotButton, nullptr);
}

TEST_F(LaunchWindowMouse, ControlAtPointAndReverseZOrder) {
  TLaunchButton* a = Button(0, 0);
  TLaunchButton* b = Button(20, 0);
  EXPECT_EQ(ControlAtPoint(W, Point(30, 10)), b);
  EXPECT_EQ(ControlAtPoint(W, Point(10, 10)), a);
  EXPECT_EQ(ControlAtPoint(W, Point(300, 100)), W);
  EXPECT_EQ(ControlAtPoint(W, Point(-1, 10)), nullptr);
  EXPECT_EQ(ControlAtPoint(W, Point(W->ClientWidth(), 10)), nullptr);
  b->SetEnabled(false);
  EXPECT_EQ(ControlAtPoint(W, Point(30, 10)), a);
  b->SetEnabled(true);
  ReverseZOrder(W);
  EXPECT_EQ(W->Controls(0), b);
  EXPECT_EQ(ControlAtPoint(W, Point(30, 10)), a);
}

// The band is drawn inverted over the window while it is dragged and is
// gone once it is let go.
TEST_F(LaunchWindowMouse, TheBandIsDrawnInvertedAndErased) {
  Button(0, 0);
  TPoint off = W->ClientOffset();
  auto at = [&](const QImage& I, int X, int Y) { return I.pixel(X + off.x, Y + off.y) & 0xFFFFFF; };
  QImage before = W->Widget()->grab().toImage();
  Press(Point(150, 60));
  Move(Point(250, 130));
  QImage during = W->Widget()->grab().toImage();
  Release(Point(250, 130));
  QImage after = W->Widget()->grab().toImage();
  std::filesystem::create_directories(BuildDir() + "/screenshots");
  during.save(QString::fromStdString(BuildDir() + "/screenshots/launchwindow_band.png"));
  // On the band's left edge the picture is inverted; inside it is not.
  EXPECT_EQ(at(during, 151, 95), ~at(before, 151, 95) & 0xFFFFFF);
  EXPECT_EQ(at(during, 200, 95), at(before, 200, 95));
  EXPECT_EQ(at(after, 151, 95), at(before, 151, 95));
}

}  // namespace
