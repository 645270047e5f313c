// The program's graphic buttons: captions and hints, icon sizes, the colour
// helpers in both colour modes, the hot button, the painted looks (read back
// from the parent's picture), icon ownership and the extra events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include <string>
#include <vector>

#include "../platform/vcl/private/GraphicsQt.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "../platform/win/private/Icons.h"
#include "Forms.h"
#include "QelControls.h"
#include "WinGdi.h"
#include "WinIcons.h"

namespace {

class QelControls : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_qelcontrols";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    HighColour = true;
    Form = new TForm(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 300, 200);
    Form->SetColor(clRed);
    Form->Show();
  }
  void TearDown() override {
    HighColour = true;
    SetScreenBitsPerPixelForTest(0);
    DoneApplication();
    SubstituteFontForTest("MS Sans Serif", "");
    EXPECT_EQ(HotButton, nullptr);
  }
  TColorIconButton* Button(int L, int T, int W, int H) {
    auto* b = new TColorIconButton(Form);
    b->SetParent(Form);
    b->SetBounds(L, T, W, H);
    return b;
  }
  QImage Grab() { return Form->Widget()->grab().toImage(); }
  TForm* Form = nullptr;
};

TColor At(const QImage& I, int X, int Y) { return vclpriv::FromQColor(QColor(I.pixel(X, Y))); }

HICON SolidIcon(Qt::GlobalColor Colour, int Size) {
  QPixmap p(Size, Size);
  p.fill(Colour);
  return winicons::NewIcon(QIcon(p), Size);
}

void SendMouse(TWinControl* C, QEvent::Type Type, Qt::MouseButton Button, int X, int Y,
               Qt::MouseButtons Held = Qt::NoButton) {
  if (Type != QEvent::MouseButtonRelease && Held == Qt::NoButton) Held = Button;
  QPointF local(X, Y);
  QMouseEvent e(Type, local, C->Widget()->mapToGlobal(local), Button, Held, Qt::NoModifier);
  QApplication::sendEvent(C->Widget(), &e);
}

// A button that counts its paintings.
class TCountingButton : public TColorIconButton {
public:
  using TColorIconButton::TColorIconButton;
  void Paint() override {
    ++Paints;
    TColorIconButton::Paint();
  }
  int Paints = 0;
};

// Only descendants paint the selection.
class TSelectableButton : public TColorIconButton {
public:
  using TColorIconButton::TColorIconButton;
  bool IsSelected() override { return Selected(); }
};

}  // namespace

TEST_F(QelControls, CaptionLinesAndHintByPosition) {
  struct Row {
    const char* Caption;
    TCaptionPos Pos;
    const char* Line1;
    const char* Line2;
    bool TwoLine;
    const char* ControlHint;
  } rows[] = {
      {"a|b", cpRight, "a", "b", true, "own"},
      {"a|b", cpBottom, "a", "b", false, "own"},
      {"a|b", cpHint, "a", "b", false, "a|b"},
      {"a|", cpRight, "a", "", false, "own"},
      {"plain", cpRight, "", "", false, "own"},
      {"", cpHint, "", "", false, ""},
  };
  for (const Row& r : rows) {
    TColorIconButton* b = Button(0, 0, 40, 36);
    b->SetHint("own");
    b->SetCaptionPos(r.Pos);
    b->SetCaption(r.Caption);
    EXPECT_EQ(b->CaptionLine1, r.Line1) << r.Caption;
    EXPECT_EQ(b->CaptionLine2, r.Line2) << r.Caption;
    EXPECT_EQ(b->IsTwoLine(), r.TwoLine) << r.Caption;
    EXPECT_EQ(b->TControl::Hint, r.ControlHint) << r.Caption << " " << r.Pos;
    EXPECT_EQ(b->ShowHint(), !std::string(r.ControlHint).empty());
    delete b;
  }
  // The second line is cut at 255 bytes, never inside a character.
  TColorIconButton* b = Button(0, 0, 40, 36);
  b->SetCaption("x|" + std::string(254, 'y') + "\xC3\xA9z");
  EXPECT_EQ(b->CaptionLine2, std::string(254, 'y'));
  b->SetCaption("x|" + std::string(300, 'y'));
  EXPECT_EQ(b->CaptionLine2.size(), 255u);
  // A hint changed while the caption is the hint stays the button's own.
  b->SetCaptionPos(cpHint);
  b->SetHint("later");
  EXPECT_EQ(b->Hint(), "later");
  EXPECT_EQ(b->TControl::Hint, b->Caption());
}

TEST_F(QelControls, IconSizeTable) {
  struct Row {
    int W, H;
    TCaptionPos Pos;
    const char* Caption;
    bool ShowIcon;
    int Expected;
  } rows[] = {
      {40, 36, cpRight, "Go", true, 32},
      {40, 36, cpRight, "Go", false, 0},
      {20, 20, cpHint, "", true, 16},
      {60, 60, cpBottom, "", true, 56},
      {3, 20, cpHint, "", true, 0},      // the bounds 0 and -1 taken in either order
      {2, 2, cpHint, "", true, 0},
      {30, 27, cpHint, "", true, 20},    // 23 rounds down to a multiple of 4
      {100, 30, cpRight, "", true, 24},  // 26 becomes 24
  };
  for (const Row& r : rows) {
    TColorIconButton* b = Button(0, 0, r.W, r.H);
    b->SetCaptionPos(r.Pos);
    b->SetCaption(r.Caption);
    b->SetShowIcon(r.ShowIcon);
    EXPECT_EQ(b->GetIconSize(), r.Expected) << r.W << "x" << r.H << " " << r.Pos;
    delete b;
  }
  // Under the icon the caption's height is taken off first.
  TColorIconButton* b = Button(0, 0, 80, 60);
  b->SetCaptionPos(cpBottom);
  b->SetCaption("Go|there");
  int h = b->GetCaptionHeight();
  EXPECT_GT(h, 0);
  EXPECT_EQ(b->GetIconSize(), (60 - 4 - h) / 4 * 4);
  // Two lines beside the icon count twice in height, the wider in width.
  b->SetCaptionPos(cpRight);
  EXPECT_EQ(b->GetCaptionHeight(), 2 * h);
  EXPECT_EQ(b->GetCaptionWidth(), b->Canvas()->TextWidth("there"));
  b->SetCaptionPos(cpBottom);
  EXPECT_EQ(b->GetCaptionWidth(), b->Canvas()->TextWidth("Go|there"));
}

TEST_F(QelControls, ColourHelpersInBothModes) {
  struct Row {
    TColor In;
    TColor Dark, Light, Pale;
  } rows[] = {
      {0x000000, 0x000000, 0x808080, 0xE0E0E0},
      {0xC0C0C0, 0x909090, 0xE0E0E0, 0xE0E0E0},
      {0x0000FF, 0x0000BF, 0x8080FF, 0xC0C0FF},
      {0x02123456, 0x020D2740, 0x02899AAB, 0x02E2E6EA},  // the high byte stays
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DarkenColour(r.In), r.Dark) << std::hex << r.In;
    EXPECT_EQ(LightenColour(r.In), r.Light) << std::hex << r.In;
    EXPECT_EQ(PaleColour(r.In), r.Pale) << std::hex << r.In;
  }
  // White is lightened once all the same.
  EXPECT_EQ(PaleColour(0xFFFFFF), 0xFFFFFF);
  HighColour = false;
  EXPECT_EQ(DarkenColour(0x123456), clBtnShadow);
  EXPECT_EQ(LightenColour(0x123456), clBtnHighlight);
  TColor a = ColorToRGB(clHighlight), b = ColorToRGB(clHighlightText);
  EXPECT_EQ(PaleColour(0), a > b ? a : b);
}

TEST_F(QelControls, NormalPressedAndHotLooks) {
  TColorIconButton* b = Button(10, 10, 60, 30);
  b->SetCaptionPos(cpRight);
  b->SetCaption("Hot");
  b->SetLargeIcon(SolidIcon(Qt::blue, 32));
  QImage normal = Grab();
  // Light top-left, dark bottom-right, both two pixels wide, on the face.
  EXPECT_EQ(At(normal, 10, 10), 0xE0E0E0);
  EXPECT_EQ(At(normal, 11, 11), 0xE0E0E0);
  EXPECT_EQ(At(normal, 69, 39), 0x909090);
  EXPECT_EQ(At(normal, 68, 38), 0x909090);
  EXPECT_EQ(At(normal, 69, 10), 0x909090);
  EXPECT_EQ(At(normal, 12, 37), 0xC0C0C0);
  // The icon, 24 pixels high, centred in height beside the caption.
  EXPECT_EQ(At(normal, 12, 13), clBlue);
  EXPECT_EQ(At(normal, 35, 36), clBlue);
  EXPECT_EQ(At(normal, 36, 36), 0xC0C0C0);

  b->SetHot(true);
  EXPECT_EQ(HotButton, b);
  QImage hot = Grab();
  EXPECT_EQ(At(hot, 10, 10), 0x909090);
  EXPECT_EQ(At(hot, 69, 39), 0xE0E0E0);
  // Everything inside moved one pixel right and down.
  for (int y = 12; y < 37; ++y)
    for (int x = 12; x < 67; ++x) ASSERT_EQ(At(normal, x, y), At(hot, x + 1, y + 1)) << x << "," << y;
  // Down while hot looks no different; down alone looks hot.
  b->SetDown(true);
  EXPECT_EQ(Grab(), hot);
  b->SetHot(false);
  EXPECT_EQ(Grab(), hot);
  b->SetDown(false);
  EXPECT_EQ(Grab(), normal);
}

TEST_F(QelControls, LowColourUsesTheSystemColours) {
  HighColour = false;
  SetScreenBitsPerPixelForTest(4);
  TColorIconButton* b = Button(0, 0, 30, 30);
  b->SetColor(0xC8D0D4);  // shown as silver on 16 colours
  QImage i = Grab();
  EXPECT_EQ(At(i, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(i, 29, 29), ColorToRGB(clBtnShadow));
  EXPECT_EQ(At(i, 15, 15), clSilver);
  // On a display of many colours the colour stays.
  SetScreenBitsPerPixelForTest(24);
  EXPECT_EQ(At(Grab(), 15, 15), 0xC8D0D4);
}

TEST_F(QelControls, TransparentAndSelectedLooks) {
  TColorIconButton* b = Button(20, 20, 30, 30);
  b->SetColor(clBlue);
  b->SetTransparent(true);
  QImage idle = Grab();
  EXPECT_EQ(At(idle, 20, 20), clBlue);
  EXPECT_EQ(At(idle, 48, 48), clBlue);
  EXPECT_EQ(At(idle, 35, 35), clRed);  // the parent inside
  EXPECT_EQ(At(idle, 49, 49), clRed);  // the outline leaves the last row and column
  // Pressed, a transparent button has a pale face.
  b->SetDown(true);
  QImage down = Grab();
  EXPECT_EQ(At(down, 35, 35), PaleColour(clBlue));
  EXPECT_EQ(At(down, 20, 20), DarkenColour(PaleColour(clBlue)));
  b->SetDown(false);
  // Selection is left to descendants.
  b->SetSelected(true);
  EXPECT_EQ(Grab(), idle);
  delete b;
  // Selected: grey body in a black frame, silver edge.
  b = new TSelectableButton(Form);
  b->SetParent(Form);
  b->SetBounds(20, 20, 30, 30);
  b->SetColor(clBlue);
  b->SetTransparent(true);
  b->SetSelected(true);
  QImage sel = Grab();
  EXPECT_EQ(At(sel, 20, 20), clBlack);
  EXPECT_EQ(At(sel, 35, 35), clGray);
  EXPECT_EQ(At(sel, 49, 49), clSilver);
  b->Font()->SetStyle(fsBold);
  EXPECT_EQ(At(Grab(), 35, 35), clBlack);
  // A selected caption is white.
  b->Font()->SetStyle(0);
  b->SetBounds(20, 20, 80, 30);
  b->SetCaptionPos(cpRight);
  b->SetCaption("WWW");
  QImage text = Grab();
  int white = 0, black = 0;
  for (int y = 22; y < 47; ++y)
    for (int x = 22; x < 97; ++x) {
      white += (At(text, x, y) & 0xFF) > 0xC0;  // text is smoothed: light, not only white
      black += At(text, x, y) == clBlack;
    }
  EXPECT_GT(white, 10);
  EXPECT_EQ(black, 0);
}

// A button holds no canvas between paints: each paint starts afresh, so a
// look painted after another is the same as that look painted first.
TEST_F(QelControls, APaintCarriesNothingOverFromTheOneBefore) {
  struct Look {
    bool Selected, Down, Transparent;
  };
  struct Row {
    Look Before, After;
  } rows[] = {
      {{true, false, false}, {false, false, false}},
      {{true, false, true}, {false, false, true}},
      {{false, true, true}, {false, false, true}},
      {{false, true, false}, {true, false, false}},
      {{false, false, true}, {false, true, false}},
  };
  auto make = [this](const Look& L) {
    auto* b = new TSelectableButton(Form);
    b->SetParent(Form);
    b->SetBounds(10, 10, 90, 30);
    b->SetColor(clBlue);
    b->Font()->SetSize(11);
    b->SetCaptionPos(cpRight);
    b->SetCaption("Go|there");
    b->SetLargeIcon(SolidIcon(Qt::green, 32));
    b->SetTransparent(L.Transparent);
    b->SetSelected(L.Selected);
    b->SetDown(L.Down);
    return b;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Before.Selected << r.Before.Down << r.Before.Transparent << " then "
                                    << r.After.Selected << r.After.Down << r.After.Transparent);
    TColorIconButton* first = make(r.After);
    QImage expected = Grab();
    delete first;
    TColorIconButton* b = make(r.Before);
    Grab();
    EXPECT_FALSE(b->CanvasAllocated());
    int width = b->GetCaptionWidth(), height = b->GetCaptionHeight();
    b->SetTransparent(r.After.Transparent);
    b->SetSelected(r.After.Selected);
    b->SetDown(r.After.Down);
    EXPECT_EQ(Grab(), expected);
    // Measured alike with a canvas of its own and without.
    EXPECT_EQ(b->Canvas()->TextWidth("there"), width);
    EXPECT_EQ(b->GetCaptionHeight(), height);
    delete b;
  }
}

TEST_F(QelControls, SmallIconUpToTwentyPixels) {
  struct Row {
    int Size;
    TColor Expected;
  } rows[] = {{20, clRed}, {24, clRed}, {28, clBlue}, {40, clBlue}};
  for (const Row& r : rows) {
    TColorIconButton* b = Button(0, 0, r.Size, r.Size);
    b->SetSmallIcon(SolidIcon(Qt::red, 16));
    b->SetLargeIcon(SolidIcon(Qt::blue, 32));
    EXPECT_EQ(At(Grab(), r.Size / 2, r.Size / 2), r.Expected) << r.Size << " icon " << b->GetIconSize();
    delete b;
  }
  // Without a small icon the large one serves.
  TColorIconButton* b = Button(0, 0, 20, 20);
  b->SetLargeIcon(SolidIcon(Qt::blue, 32));
  EXPECT_EQ(At(Grab(), 10, 10), clBlue);
}

TEST_F(QelControls, IconsBelongToTheButton) {
  long before = IconLiveCountForTest();
  TColorIconButton* b = Button(0, 0, 20, 20);
  b->SetLargeIcon(SolidIcon(Qt::blue, 32));
  b->SetLargeIcon(SolidIcon(Qt::green, 32));
  b->SetSmallIcon(SolidIcon(Qt::red, 16));
  EXPECT_EQ(IconLiveCountForTest(), before + 2);
  HICON same = b->SmallIcon();
  b->SetSmallIcon(same);  // the same handle again is kept
  EXPECT_EQ(IconLiveCountForTest(), before + 2);
  delete b;
  EXPECT_EQ(IconLiveCountForTest(), before);
}

TEST_F(QelControls, HotButtonMovesFromOneToTheOther) {
  auto* first = new TCountingButton(Form);
  first->SetParent(Form);
  first->SetBounds(0, 0, 30, 30);
  auto* second = new TCountingButton(Form);
  second->SetParent(Form);
  second->SetBounds(40, 0, 30, 30);
  QApplication::processEvents();
  first->SetHot(true);
  QApplication::processEvents();
  int firstPaints = first->Paints, secondPaints = second->Paints;
  second->SetHot(true);
  // The new hot button at once; the old one when its parent repaints it.
  EXPECT_EQ(second->Paints, secondPaints + 1);
  QApplication::processEvents();
  EXPECT_GT(first->Paints, firstPaints);
  EXPECT_EQ(HotButton, second);
  EXPECT_FALSE(first->IsHot());
  QImage i = Grab();
  EXPECT_EQ(At(i, 0, 0), 0xE0E0E0);   // normal
  EXPECT_EQ(At(i, 40, 0), 0x909090);  // pressed
  // Down on the hot button paints nothing.
  secondPaints = second->Paints;
  second->SetDown(true);
  QApplication::processEvents();
  EXPECT_EQ(second->Paints, secondPaints);
  // A hidden button is not painted.
  second->Hide();
  secondPaints = second->Paints;
  second->SetHot(false);
  second->SetHot(true);
  EXPECT_EQ(second->Paints, secondPaints);
  // The hot button's end clears HotButton.
  delete second;
  EXPECT_EQ(HotButton, nullptr);
}

TEST_F(QelControls, EventsOfTheGraphicControl) {
  std::vector<std::string> log;
  auto* b = Button(10, 10, 40, 40);
  b->AutoDown = true;
  b->OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState, int, int) {
    log.push_back(Button == mbRight ? "rdown" : "down");
  };
  b->OnMouseUp = [&](TObject*, TMouseButton Button, TShiftState, int, int) {
    log.push_back(Button == mbRight ? "rup" : "up");
  };
  b->OnClick = [&](TObject*) { log.push_back("click"); };
  b->OnContextMenu = [&](TObject*) { log.push_back("context"); };
  b->OnRightDblClick = [&](TObject*) { log.push_back("rdbl"); };
  SendMouse(Form, QEvent::MouseButtonPress, Qt::RightButton, 20, 20);
  SendMouse(Form, QEvent::MouseButtonRelease, Qt::RightButton, 20, 20);
  SendMouse(Form, QEvent::MouseButtonDblClick, Qt::RightButton, 20, 20);
  SendMouse(Form, QEvent::MouseButtonRelease, Qt::RightButton, 20, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"rdown", "context", "rup", "rdbl", "context", "rup"}));
  log.clear();
  // Down follows the left button while the pointer is over the button.
  SendMouse(Form, QEvent::MouseButtonPress, Qt::LeftButton, 20, 20);
  EXPECT_TRUE(b->Down());
  SendMouse(Form, QEvent::MouseMove, Qt::NoButton, 80, 80, Qt::LeftButton);
  EXPECT_FALSE(b->Down());
  SendMouse(Form, QEvent::MouseMove, Qt::NoButton, 49, 49, Qt::LeftButton);
  EXPECT_TRUE(b->Down());
  SendMouse(Form, QEvent::MouseButtonRelease, Qt::LeftButton, 49, 49);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click", "up"}));
  log.clear();
  b->DoClick();
  b->DoContextMenu();
  EXPECT_EQ(log, (std::vector<std::string>{"click", "context"}));
  // OnDestroyed comes last, when the button has left its parent and HotButton.
  b->SetHot(true);
  int controlsThen = -1;
  TObject* sender = nullptr;
  b->OnDestroyed = [&](TObject* Sender) {
    sender = Sender;
    controlsThen = Form->ControlCount();
    EXPECT_EQ(HotButton, nullptr);
  };
  delete b;
  EXPECT_EQ(sender, static_cast<TObject*>(b));
  EXPECT_EQ(controlsThen, 0);
}

TEST_F(QelControls, CloseButtonDrawsAnX) {
  auto* c = new TCloseButton(Form);
  c->SetParent(Form);
  c->SetBounds(0, 0, 24, 24);
  QImage up = Grab();
  EXPECT_EQ(At(up, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(up, 23, 23), ColorToRGB(clBtnShadow));
  EXPECT_EQ(At(up, 3, 20), ColorToRGB(clBtnFace));
  // The two bars cross in the middle; the corners stay the face colour.
  EXPECT_EQ(At(up, 11, 12), clBlack);
  EXPECT_EQ(At(up, 8, 9), clBlack);
  EXPECT_EQ(At(up, 14, 9), clBlack);
  EXPECT_EQ(At(up, 11, 3), ColorToRGB(clBtnFace));
  c->SetDown(true);
  QImage down = Grab();
  EXPECT_EQ(At(down, 0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(At(down, 23, 23), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(down, 9, 10), clBlack);
}
