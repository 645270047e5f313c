// Hint windows: the application's hint handling, the program's hint window
// (placed by the control, in its font, the ordinal suffix drawn smaller) and
// the information window near the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/HintState.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "Forms.h"
#include "HintWindow.h"
#include "QelLibrary.h"
#include "StdCtrls.h"
#include "TestSupport.h"

using namespace testsupport;

namespace {

// Fixture that gives each test an application of its own, with short pauses and the plain hint
// window class. A test that wants the program's window calls InstallHintWindowEx itself, so the
// starting point does not depend on the order the tests run in.
class Hints : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_hints";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    // The class is a global pointer that InstallHintWindowEx changes, so it is put back here and
    // again in TearDown.
    HintWindowClass = &MakeHintWindow<THintWindow>;
    // Milliseconds. The first two make a hint come well inside the 3000 that PointAt waits; the
    // hide pause is far longer than that wait, so a hint does not go by time unless a test sets a
    // shorter one.
    Application->HintPause = 20;
    Application->HintShortPause = 10;
    Application->HintHidePause = 60000;
    SetCursorPos(Screen->Width() - 10, Screen->Height() - 10);
  }
  void TearDown() override {
    DoneApplication();
    HintWindowClass = &MakeHintWindow<THintWindow>;
  }

  // A borderless form at (X, Y) filled by a button with a hint.
  TButton* ButtonAt(int X, int Y, int W = 100, int H = 24, const std::string& Hint = "Open the folder") {
    // The application owns the form and the form owns the button. A test therefore removes both
    // with "delete b->Parent()", or leaves them to the application.
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(X, Y, W, H);
    auto* b = new TButton(f);
    b->SetParent(f);
    b->SetBounds(0, 0, W, H);
    b->SetCaption("Button");
    b->Hint = Hint;
    b->SetShowHint(true);
    f->Show();
    return b;
  }

  // The pointer to a corner where no window of the test lies.
  static void PointAway() {
    SetCursorPos(Screen->Width() - 10, Screen->Height() - 10);
    // The move has to be handled before the pointer goes anywhere else. Otherwise coming back to
    // the same control might not count as entering it.
    QCoreApplication::processEvents();
  }
  static THintWindow* AppHint() { return vclpriv::ApplicationHintWindow(); }
  // The window is null while the application's ShowHint is off, hence the check before Visible.
  static bool HintShown() { return AppHint() && AppHint()->Visible(); }
  // Rests the pointer on the control and waits for its hint.
  static bool PointAt(TControl* C, int X = 10, int Y = 10) {
    // Leaving first makes the pointer enter the control anew, even if it was resting there
    // already. X and Y are in the control's client area; the result is false when no hint shows in
    // time.
    PointAway();
    TPoint p = C->ClientToScreen(Point(X, Y));
    SetCursorPos(p.x, p.y);
    return WaitFor(HintShown, 3000);
  }
};

// The width and height of a text in a font, measured apart from any hint window.
TSize TextSizeIn(TFont* Font, const std::string& Text) {
  // The bitmap lends its canvas for measuring and nothing is drawn on it, so 4 by 4 is enough for
  // a text of any length.
  TBitmap b;
  b.SetSize(4, 4);
  b.Canvas()->SetFont(Font);
  return b.Canvas()->TextExtent(Text);
}

// Dark means a grey value under 128, which tells black text and the black border from the light
// background. The point must lie inside the image.
bool Ink(const QImage& I, int X, int Y) { return qGray(I.pixel(X, Y)) < 128; }

// The lowest row with ink in columns [X0, X1) of the client area (-1: none).
int LowestInk(const QImage& I, int X0, int X1) {
  int low = -1;
  // The outermost pixels on each side are left out, because the window's border is black and would
  // count as ink. Columns outside the image are clamped, so a caller may pass a range that reaches
  // past it.
  for (int x = std::max(X0, 1); x < std::min(X1, I.width() - 1); ++x)
    for (int y = 1; y < I.height() - 1; ++y)
      if (Ink(I, x, y)) low = std::max(low, y);
  return low;
}

QImage Render(THintWindow* W, const std::string& Caption, int Size) {
  // The size has to be set before the text is measured for the bounds. The window is not shown:
  // grab paints it into an image, and the common format lets two such images be compared pixel by
  // pixel.
  W->Canvas()->Font()->SetSize(Size);
  W->SetCaption(Caption);
  W->SetBounds(0, 0, W->Canvas()->TextWidth(Caption) + 6, W->Canvas()->TextHeight(Caption) + 2);
  return W->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void SaveShot(const QImage& I, const std::string& Name) {
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  I.save(QString::fromStdString(BuildDir() + "/screenshots/" + Name + ".png"));
}

// ---- The program's hint window: where the hint goes

TEST_F(Hints, HintStandsBelowTheControlOrAboveItNearTheBottom) {
  int sw = Screen->Width(), sh = Screen->Height();
  std::string text = "Open the folder";
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  TSize ts = TextSizeIn(&font, text);
  // The window is 6 wider and 2 higher than its text. These figures come from a font of the test's
  // own, so they check the window's arithmetic from outside.
  int hw = ts.cx + 6, hh = ts.cy + 2;
  std::string wide(400, 'W');
  struct Row {
    const char* What;
    int X, Y;
    std::string Text;
    int WantX;  // -1: the right edge's bound
    bool Below;
  };
  const int H = 24;
  // Below the control the hint's top is Y + 24 + 16. With Y = sh - 40 - hh its bottom would be
  // exactly sh, and that already sends it above; one pixel higher it ends at sh - 1 and stays
  // below. The left edge is kept at 4 or more, which also holds for a text wider than the screen,
  // where the right bound would be negative.
  std::vector<Row> rows = {
      {"middle", 200, 200, text, 200, true},
      {"left edge", 0, 200, text, 4, true},
      {"right edge", sw - 30, 200, text, -1, true},
      {"near the bottom", 200, sh - H - 20, text, 200, false},
      {"bottom just within reach", 200, sh - H - 16 - hh, text, 200, false},
      {"one pixel higher", 200, sh - H - 16 - hh - 1, text, 200, true},
      {"wider than the screen", 100, 200, wide, 4, true},
  };
  auto* w = new THintWindowEx(Application);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    TButton* b = ButtonAt(r.X, r.Y, 60, H);
    b->Font()->Assign(&font);
    std::string s = r.Text;
    bool canShow = true;
    THintInfo info;
    info.HintControl = b;
    // A position that no row expects, so the checks below can pass only if the handler wrote both
    // coordinates.
    info.HintPos = Point(-1, -1);
    w->ShowHintHandler(s, canShow, info);
    TSize rs = TextSizeIn(&font, r.Text);
    EXPECT_EQ(w->HintWidth, rs.cx + 6);
    EXPECT_EQ(w->HintHeight, rs.cy + 2);
    EXPECT_EQ(info.HintPos.x, r.WantX >= 0 ? r.WantX : sw - hw - 4);
    // Above the control there is a gap of 8 between the hint's bottom and the control's top,
    // against 16 when it stands below.
    EXPECT_EQ(info.HintPos.y, r.Below ? r.Y + H + 16 : r.Y - 8 - w->HintHeight);
    EXPECT_EQ(s, r.Text);
    EXPECT_TRUE(canShow);
    delete b->Parent();
  }
  delete w;
}

TEST_F(Hints, HintTakesTheControlsFontAndKeepsItsColour) {
  TButton* b = ButtonAt(100, 100);
  b->Font()->SetName("Times New Roman");
  b->Font()->SetSize(14);
  b->Font()->SetStyle(fsItalic);
  b->Font()->SetColor(clBlue);
  auto* w = new THintWindowEx(Application);
  // Red differs from the button's blue, so the check at the end shows that name, height and style
  // are taken over while the window's own text colour stays.
  w->Canvas()->Font()->SetColor(clRed);
  std::string s = "x";
  bool canShow = true;
  THintInfo info;
  info.HintControl = b;
  w->ShowHintHandler(s, canShow, info);
  TFont* f = w->Canvas()->Font();
  EXPECT_EQ(f->Name(), "Times New Roman");
  EXPECT_EQ(f->Height(), b->Font()->Height());
  EXPECT_EQ(f->Style(), fsItalic);
  EXPECT_EQ(f->Color(), clRed);

  // Without a control nothing is touched.
  THintInfo none;
  none.HintPos = Point(7, 8);
  // Zero is no width a measured text could give, since 6 is added to it. If it is still zero
  // afterwards, the handler did no measuring.
  w->HintWidth = 0;
  w->ShowHintHandler(s, canShow, none);
  EXPECT_EQ(none.HintPos.x, 7);
  EXPECT_EQ(none.HintPos.y, 8);
  EXPECT_EQ(w->HintWidth, 0);
  delete w;
}

// ---- The ordinal suffix

TEST_F(Hints, OrdinalSuffixIsDrawnSmallerOnlyWhereItQualifies) {
  struct Row {
    const char* Caption;
    int Size;
    bool Small;
  };
  // A suffix is drawn small when it follows a digit and more text comes after it; a single blank
  // at the end is not enough. At size 8 nothing changes, 8 being the small size itself. In the
  // last row the "th" is followed by "1st " and so qualifies.
  const Row rows[] = {
      {"Monday 21st June", 10, true},
      {"Monday 21st June", 8, false},
      {"Tuesday 3rd May", 12, true},
      {"2nd of May", 10, true},
      {"Monday 21st", 10, false},
      {"Monday 21st ", 10, false},
      {"21st", 10, false},
      {"First 21st June", 10, false},  // only the first "st" counts
      {"4th 1st ", 10, true},
  };
  auto* ex = new THintWindowEx(nullptr);
  auto* plain = new THintWindow(nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Caption) + " at " + std::to_string(r.Size));
    // Both windows draw the same caption at the same size, so any difference between the two
    // images comes from the suffix.
    QImage a = Render(ex, r.Caption, r.Size);
    QImage b = Render(plain, r.Caption, r.Size);
    EXPECT_EQ(a != b, r.Small);
    EXPECT_EQ(ex->Canvas()->Font()->Size(), r.Size);  // the normal size again afterwards
  }
  delete ex;
  delete plain;
}

TEST_F(Hints, FirstSuffixOfTheListIsTheSmallOne) {
  auto* w = new THintWindowEx(nullptr);
  QImage img = Render(w, "4th 1st ", 10);
  SaveShot(img, "hint_ordinal");
  TFont normal, small;
  // Both fonts start as the window's own and differ in size alone, so the widths measured with
  // them can be added up into columns of the image.
  normal.Assign(w->Canvas()->Font());
  small.Assign(w->Canvas()->Font());
  small.SetSize(8);
  auto wn = [&](const std::string& s) { return TextSizeIn(&normal, s).cx; };
  auto ws = [&](const std::string& s) { return TextSizeIn(&small, s).cx; };
  // Window columns: the border, then the client area.
  int x = 1 + (wn("th") - ws("th")) / 2 + 2;
  // The small suffix is narrower than the normal one, and half the difference moves the text right
  // to keep it centred. With "th" 12 wide normally and 8 small, x is 1 + 2 + 2 = 5. The suffix
  // then starts one pixel after the "4".
  int th0 = x + wn("4") + 1, th1 = th0 + ws("th");
  int one0 = th1 + wn(" "), one1 = th1 + wn(" 1");
  int st0 = th1 + wn(" 1"), st1 = st0 + wn("st");
  // The digit "1" does not reach below the line, so its lowest row marks the baseline. The small
  // "th" must end above that row, while the "st" at normal size ends on it.
  int baseline = LowestInk(img, one0, one1);
  ASSERT_GT(baseline, 0);
  EXPECT_LT(LowestInk(img, th0, th1), baseline);
  EXPECT_EQ(LowestInk(img, st0, st1), baseline);
  delete w;
}

TEST_F(Hints, LongHintIsDrawnToItsEnd) {
  auto* w = new THintWindowEx(nullptr);
  QImage img = Render(w, "Monday 21st " + std::string(300, 'x'), 10);
  // Makes sure the text really is long before its end is looked at. The columns searched next stop
  // 3 short of the edge, so the border cannot pass for text.
  ASSERT_GT(img.width(), 1000);
  EXPECT_GT(LowestInk(img, img.width() - 30, img.width() - 3), 0);
  delete w;
}

// ---- The information window

TEST_F(Hints, InfoWindowStandsNearThePointer) {
  int sw = Screen->Width(), sh = Screen->Height();
  auto* w = new TInfoWindow(Application);
  EXPECT_GE(w->Canvas()->Font()->Size(), 10);
  EXPECT_FALSE(w->Visible());
  std::string two = "3 files to copy\r\nfrom C:\\Temp";
  std::string tall;
  // Sixty lines and the "end" make 61, the number the tall rows give as Lines.
  for (int i = 0; i < 60; ++i) tall += "line\r\n";
  tall += "end";
  TFont font;
  font.Assign(w->Canvas()->Font());
  TSize ls = TextSizeIn(&font, "3 files to copy");
  int lh = ls.cy;
  struct Row {
    const char* What;
    int X, Y;
    std::string Text;
    int Lines;
    int WantTop;  // -1: against the bottom of the screen
  };
  // In the upper half the top is 24 below the pointer, 100 + 24 = 124; in the lower half the
  // bottom is 16 above it. A text too tall for its side is pushed back onto the screen: to top 0
  // when it stands above, to a bottom at sh when it stands below. The pointer at exactly sh / 2
  // counts as the upper half.
  std::vector<Row> rows = {
      {"upper half: below the pointer", 100, 100, two, 2, 124},
      {"lower half: above the pointer", 100, sh - 50, two, 2, sh - 50 - (2 * lh + 2) - 16},
      {"lower half, too tall: the top", 100, sh / 2 + 1, tall, 61, 0},
      {"half way counts as upper, too tall: the bottom", 100, sh / 2, tall, 61, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    SetCursorPos(r.X, r.Y);
    w->ShowText(r.Text);
    int h = r.Lines * lh + 2;
    EXPECT_EQ(w->Caption(), r.Text);
    EXPECT_EQ(w->Height(), h);
    EXPECT_EQ(w->Top(), r.WantTop >= 0 ? r.WantTop : sh - h);
    EXPECT_EQ(w->Left(), r.X);
    // ShowText sets text and place but does not show the window; Reshow does that further down,
    // without moving it.
    EXPECT_FALSE(w->Visible());
  }
  // The width is the longest line's; an "&" is a character of the text.
  SetCursorPos(sw - 5, 100);
  // If the "&" were read as an accelerator mark the window would come out narrower than the plain
  // text. The pointer is 5 from the right edge, so the window is also moved left until it ends at
  // sw.
  w->ShowText("Tom & Jerry");
  EXPECT_EQ(w->Width(), TextSizeIn(&font, "Tom & Jerry").cx + 6);
  EXPECT_EQ(w->Left(), sw - w->Width());

  TRect before = w->BoundsRect();
  w->Reshow();
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->BoundsRect().left, before.left);
  EXPECT_EQ(w->BoundsRect().top, before.top);
  EXPECT_EQ(w->Width(), before.right - before.left);
  delete w;
}

// ---- Installing the program's hint window

TEST_F(Hints, InstallingLeavesShowHintAsItWas) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    HintWindowClass = &MakeHintWindow<THintWindow>;
    Application->SetShowHint(on);
    InstallHintWindowEx();
    EXPECT_EQ(Application->ShowHint(), on);
    EXPECT_EQ(HintWindowClass, &MakeHintWindow<THintWindowEx>);
    // With ShowHint on, the window is replaced and the handler set at once. With it off neither
    // exists yet, and both come when ShowHint is turned on below.
    EXPECT_EQ(dynamic_cast<THintWindowEx*>(AppHint()) != nullptr, on);
    EXPECT_EQ(static_cast<bool>(Application->OnShowHint), on);
    Application->SetShowHint(true);
    EXPECT_NE(dynamic_cast<THintWindowEx*>(AppHint()), nullptr);
    EXPECT_TRUE(Application->OnShowHint);
    // Frees the window of this round, so that the next one can set the class back with no old
    // window around.
    Application->SetShowHint(false);
  }
}

TEST_F(Hints, OnlyTheApplicationsOwnWindowTakesItsHandlerAway) {
  InstallHintWindowEx();
  ASSERT_TRUE(Application->OnShowHint);
  // Another window of the class, as a launch window's edge keeps one.
  auto* owner = new TForm(Application);
  auto* other = new THintWindowEx(owner);
  // The handler belongs to the application's window, so the end of another window of the same
  // class must not clear it.
  delete other;
  EXPECT_TRUE(Application->OnShowHint);
  // The application's own window goes with ShowHint off: its handler goes too.
  Application->SetShowHint(false);
  EXPECT_FALSE(Application->OnShowHint);
  // A handler the program set itself stays when a window goes.
  Application->SetShowHint(true);
  bool called = false;
  Application->OnShowHint = [&](std::string&, bool&, THintInfo&) { called = true; };
  Application->SetShowHint(false);
  ASSERT_TRUE(Application->OnShowHint);
  std::string s;
  bool b = true;
  THintInfo i;
  // Called directly to prove that the handler still there is the one set above, and not merely
  // some handler.
  Application->OnShowHint(s, b, i);
  EXPECT_TRUE(called);
}

// ---- The application's hint handling

TEST_F(Hints, ProgramHintShowsBesideTheControl) {
  InstallHintWindowEx();
  // The part before the bar is the text of the window; the part after it goes to
  // Application->Hint.
  TButton* b = ButtonAt(220, 300, 120, 30, "Monday 21st June|Today's date");
  b->Font()->SetName("Arial");
  b->Font()->SetSize(11);
  b->Font()->SetStyle(fsBold);
  ASSERT_TRUE(PointAt(b, 30, 12));
  auto* w = dynamic_cast<THintWindowEx*>(AppHint());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), "Monday 21st June");
  EXPECT_EQ(w->Left(), 220);
  EXPECT_EQ(w->Top(), 300 + 30 + 16);
  EXPECT_EQ(w->Width(), w->HintWidth);
  EXPECT_EQ(w->Height(), w->HintHeight);
  EXPECT_EQ(w->Width(), TextSizeIn(b->Font(), "Monday 21st June").cx + 6);
  EXPECT_EQ(w->Color(), clInfoBk);
  EXPECT_EQ(Application->Hint(), "Today's date");

  // The screen around the control: the form and the hint where they stand.
  QImage shot(400, 160, QImage::Format_RGB32);
  shot.fill(QColor(0, 128, 128));
  {
    // The block ends the painter before the picture is saved.
    QPainter p(&shot);
    TForm* f = b->ParentForm();
    // The picture's corner stands for the screen point (120, 260). The form at (220, 300) lands at
    // (100, 40) and the hint at (220, 346) at (100, 86).
    p.drawImage(f->Left() - 120, f->Top() - 260, f->Widget()->grab().toImage());
    p.drawImage(w->Left() - 120, w->Top() - 260, w->Widget()->grab().toImage());
  }
  SaveShot(shot, "hint_beside_control");
  // The hint's own pixels: the border, the background, the text.
  QImage hint = w->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QColor(hint.pixel(0, 0)), QColor(0, 0, 0));
  // This point lies just inside the border in the top right corner, where no text reaches.
  EXPECT_EQ(QColor(hint.pixel(hint.width() - 2, 1)), vclpriv::ToQColor(clInfoBk));
  EXPECT_GT(LowestInk(hint, 1, hint.width() - 1), 0);
}

TEST_F(Hints, ClassLibraryHintShowsBelowThePointer) {
  TButton* b = ButtonAt(100, 100, 120, 30, "Plain hint");
  ASSERT_TRUE(PointAt(b, 15, 10));
  THintWindow* w = AppHint();
  EXPECT_EQ(dynamic_cast<THintWindowEx*>(w), nullptr);
  EXPECT_EQ(w->Caption(), "Plain hint");
  EXPECT_EQ(w->Left(), 115);
  // The point (15, 10) of a button at (100, 100) is (115, 110) on the screen. The plain window
  // takes its left from the pointer and its top from 20 below it.
  EXPECT_EQ(w->Top(), 110 + 20);
  TRect r = w->CalcHintRect(Screen->Width(), "Plain hint");
  EXPECT_EQ(w->Width(), r.right);
  EXPECT_EQ(w->Height(), r.bottom);
  EXPECT_EQ(r.right, TextSizeIn(w->Canvas()->Font(), "Plain hint").cx + 6);
  // Resting on inside the control keeps the hint where it is.
  SetCursorPos(b->ClientOrigin().x + 40, b->ClientOrigin().y + 12);
  QCoreApplication::processEvents();
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(w->Left(), 115);
}

TEST_F(Hints, OnShowHintChangesTheTextOrStopsTheHint) {
  TButton* b = ButtonAt(100, 100, 120, 30, "Plain hint");
  bool allow = true;
  TControl* seen = nullptr;
  Application->OnShowHint = [&](std::string& S, bool& CanShow, THintInfo& I) {
    seen = I.HintControl;
    S = "Changed";
    I.HintPos = Point(300, 400);
    I.HintColor = clAqua;
    CanShow = allow;
  };
  ASSERT_TRUE(PointAt(b));
  EXPECT_EQ(seen, b);
  EXPECT_EQ(AppHint()->Caption(), "Changed");
  EXPECT_EQ(AppHint()->Left(), 300);
  EXPECT_EQ(AppHint()->Top(), 400);
  EXPECT_EQ(AppHint()->Color(), clAqua);

  Application->CancelHint();
  EXPECT_FALSE(HintShown());
  allow = false;
  seen = nullptr;
  TButton* c = ButtonAt(300, 100, 120, 30, "Other");
  TPoint p = c->ClientToScreen(Point(10, 10));
  SetCursorPos(p.x, p.y);
  // The handler runs even when it then forbids the hint, so the test waits for it to have seen the
  // new control. Checking at once that no hint shows would pass before the pause had run out.
  EXPECT_TRUE(WaitFor([&] { return seen == c; }, 3000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(HintShown());
}

TEST_F(Hints, HintGoesOnInputTimeOrAnotherControl) {
  TButton* b = ButtonAt(100, 100, 120, 30, "Plain hint");
  auto* f = new TForm(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(400, 100, 80, 30);
  f->Show();

  struct Way {
    const char* What;
    int HidePause;
    std::function<void()> Do;
  };
  // The result is dropped by the callers, since the check after each way reports a hint that
  // stayed.
  auto gone = [] { return WaitFor([] { return !HintShown(); }, 3000); };
  std::vector<Way> ways = {
      {"click", 60000,
       [&] {
         // sendEvent delivers before it returns, so the hint must be gone without any waiting. The
         // release follows so that the button is not left pressed for the next way.
         QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(110, 110), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
         QApplication::sendEvent(b->Widget(), &e);
         QMouseEvent u(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(110, 110), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(b->Widget(), &u);
       }},
      {"key", 60000,
       [&] {
         QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
         QApplication::sendEvent(b->Widget(), &k);
       }},
      {"a form without a hint", 60000,
       [&] {
         SetCursorPos(420, 110);
         gone();
       }},
      {"the hide pause", 80, [&] { gone(); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.What);
    Application->CancelHint();
    Application->HintHidePause = w.HidePause;
    ASSERT_TRUE(PointAt(b, 15, 10));
    w.Do();
    EXPECT_FALSE(HintShown());
  }
}

TEST_F(Hints, ShowHintOffFreesTheWindowAndStopsHints) {
  TButton* b = ButtonAt(100, 100, 120, 30, "Plain hint");
  ASSERT_TRUE(PointAt(b));
  Application->SetShowHint(false);
  EXPECT_EQ(AppHint(), nullptr);
  PointAway();
  TPoint p = b->ClientToScreen(Point(20, 10));
  SetCursorPos(p.x, p.y);
  // Waits 300, many times the pause of 20, so a hint that was still going to come would have come.
  EXPECT_FALSE(WaitFor(HintShown, 300));
  EXPECT_EQ(vclpriv::ApplicationHintControl(), nullptr);
  Application->SetShowHint(true);
  EXPECT_NE(AppHint(), nullptr);
}

TEST_F(Hints, ChildTakesItsParentsShowHintAndHint) {
  auto* f = new TForm(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 100, 200, 60);
  f->Hint = "The form's hint";
  f->SetShowHint(true);
  auto* b = new TButton(f);
  b->SetParent(f);
  b->SetBounds(10, 10, 80, 30);
  f->Show();
  // The button has no hint of its own and takes the form's ShowHint.
  ASSERT_TRUE(PointAt(b));
  // The text is the form's, yet the control the hint belongs to is the button under the pointer.
  EXPECT_EQ(vclpriv::ApplicationHintControl(), b);
  EXPECT_EQ(AppHint()->Caption(), "The form's hint");
  Application->CancelHint();
  // Its own ShowHint off: the hint is the form's, for the form.
  b->SetShowHint(false);
  PointAway();
  ASSERT_TRUE(PointAt(b, 12, 12));
  EXPECT_EQ(vclpriv::ApplicationHintControl(), f);
}

TEST_F(Hints, ControlFreedWhileItsHintShows) {
  TButton* b = ButtonAt(100, 100, 120, 30, "Plain hint");
  ASSERT_TRUE(PointAt(b));
  delete b->Parent();
  // The hint must let go of a control that is freed, or the next ActivateHint would work with a
  // dead pointer.
  EXPECT_EQ(vclpriv::ApplicationHintControl(), nullptr);
  EXPECT_FALSE(HintShown());
  Application->ActivateHint(Point(10, 10));  // nothing to show
  EXPECT_FALSE(HintShown());
}

}  // namespace
