// The canvas by GDI's rules, bitmaps and their files, text layout, fonts, and
// the frames the stand-in draws round forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/GraphicsQt.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "../platform/win/private/WinQt.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Prefix.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "WinHelp.h"

using namespace testsupport;

namespace {

class Canvas : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_canvas";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    SubstituteFontForTest("MS Sans Serif", "DejaVu Sans");
    B.SetSize(20, 10);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(Rect(0, 0, 20, 10));
  }
  void TearDown() override {
    DoneApplication();
    SubstituteFontForTest("MS Sans Serif", "");
  }
  // The row of a bitmap as '#' for black and '.' for anything else.
  std::string Row(int Y, int From = 0, int To = -1) {
    std::string s;
    if (To < 0) To = B.Width();
    for (int x = From; x < To; ++x) s += B.Pixel(x, Y) == clBlack ? '#' : '.';
    return s;
  }
  TBitmap B;
};

QImage Grab(TWinControl* C) { return C->Widget()->grab().toImage(); }
TColor At(const QImage& I, int X, int Y) { return vclpriv::FromQColor(QColor(I.pixel(X, Y))); }

void SendMouseAt(TWinControl* C, QEvent::Type Type, Qt::MouseButton Button, int WX, int WY) {
  Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
  QPointF local(WX, WY);
  QMouseEvent e(Type, local, C->Widget()->mapToGlobal(local), Button, held, Qt::NoModifier);
  QApplication::sendEvent(C->Widget(), &e);
}

// A graphic control that paints what the test gives it.
class TPaintedBox : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  std::function<void(TCanvas*)> OnPaint;
  void Paint() override {
    if (OnPaint) OnPaint(Canvas());
  }
};

}  // namespace

TEST_F(Canvas, LinesLeaveOutTheirEndPoint) {
  TCanvas* c = B.Canvas();
  c->Pen()->SetColor(clBlack);
  c->MoveTo(2, 1);
  c->LineTo(6, 1);  // right
  c->MoveTo(6, 3);
  c->LineTo(2, 3);  // left
  c->MoveTo(2, 5);
  c->LineTo(6, 9);  // diagonal
  EXPECT_EQ(Row(1, 0, 8), "..####..");
  EXPECT_EQ(Row(3, 0, 8), "...####.");
  EXPECT_EQ(Row(5, 0, 8), "..#.....");
  EXPECT_EQ(Row(8, 0, 8), ".....#..");
  EXPECT_EQ(Row(9, 0, 8), "........");
  EXPECT_EQ(c->PenPos.x, 6);
  EXPECT_EQ(c->PenPos.y, 9);
}

TEST_F(Canvas, APolylineDrawsWhatItsSegmentsDrawOneByOne) {
  // A frame that turns back on itself: with XOR a shared point drawn twice
  // would vanish.
  const TPoint pts[] = {Point(1, 8), Point(1, 1), Point(9, 1), Point(9, 8), Point(3, 8), Point(3, 3)};
  for (TPenMode mode : {pmCopy, pmXor, pmNotXor}) {
    TBitmap one, each;
    for (TBitmap* b : {&one, &each}) {
      b->SetSize(12, 10);
      b->Canvas()->Brush()->SetColor(clWhite);
      b->Canvas()->FillRect(Rect(0, 0, 12, 10));
      b->Canvas()->Pen()->SetColor(clBlue);
      b->Canvas()->Pen()->SetMode(mode);
    }
    one.Canvas()->Polyline(pts, 6);
    each.Canvas()->MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < 6; ++i) each.Canvas()->LineTo(pts[i].x, pts[i].y);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(one.Pixel(x, y), each.Pixel(x, y)) << "mode " << mode << " at " << x << "," << y;
    EXPECT_EQ(one.Canvas()->PenPos.x, 3);
    EXPECT_EQ(one.Canvas()->PenPos.y, 3);
  }
}

TEST_F(Canvas, RectanglesExcludeTheirRightAndBottomEdges) {
  TCanvas* c = B.Canvas();
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clRed);
  c->Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Row(1, 0, 8), ".#####..");
  EXPECT_EQ(Row(4, 0, 8), ".#####..");
  EXPECT_EQ(Row(5, 0, 8), "........");
  EXPECT_EQ(B.Pixel(2, 2), clRed);
  EXPECT_EQ(B.Pixel(5, 2), clBlack);
  c->Brush()->SetColor(clBlack);
  c->FillRect(Rect(10, 1, 13, 3));
  EXPECT_EQ(Row(1, 9, 14), ".###.");
  EXPECT_EQ(Row(3, 9, 14), ".....");
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 20, 10));
  c->Brush()->SetColor(clBlack);
  c->FrameRect(Rect(1, 1, 5, 5));
  EXPECT_EQ(Row(1, 0, 6), ".####.");
  EXPECT_EQ(Row(2, 0, 6), ".#..#.");
  EXPECT_EQ(Row(5, 0, 6), "......");
}

TEST_F(Canvas, BitmapFilesAreBmpOnly) {
  std::string dir = MakeTempDir("bmp");
  B.Canvas()->SetPixels(3, 4, clBlue);
  std::string file = LinuxToWin(dir + "/pic.bmp");
  B.SaveToFile(file);
  EXPECT_EQ(ReadFile(dir + "/pic.bmp").substr(0, 2), "BM");
  TBitmap back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.Width(), 20);
  EXPECT_EQ(back.Height(), 10);
  EXPECT_EQ(back.Pixel(3, 4), clBlue);
  EXPECT_EQ(back.Pixel(2, 4), clWhite);
  // A PNG under a .bmp name is not a bitmap; a missing file cannot be opened.
  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::red);
  png.save(QString::fromStdString(dir + "/fake.bmp"), "PNG");
  EXPECT_THROW(back.LoadFromFile(LinuxToWin(dir + "/fake.bmp")), EInvalidGraphic);
  EXPECT_THROW(back.LoadFromFile(LinuxToWin(dir + "/none.bmp")), EFOpenError);
  EXPECT_EQ(back.Pixel(3, 4), clBlue);  // a failed load keeps the picture
  TBitmap empty;
  EXPECT_TRUE(empty.Empty());
  empty.SetWidth(5);
  EXPECT_TRUE(empty.Empty());
  empty.SetHeight(2);
  EXPECT_FALSE(empty.Empty());
}

// A file read again gives the file's picture: not one drawn on since by
// another bitmap read from it, nor the old one once the file was written anew.
TEST_F(Canvas, ABitmapFileReadAgainIsTheFilesPicture) {
  std::string dir = MakeTempDir("bmpagain");
  std::string file = LinuxToWin(dir + "/pic.bmp");
  B.Canvas()->SetPixels(3, 4, clBlue);
  B.SaveToFile(file);
  TBitmap first, second;
  first.LoadFromFile(file);
  first.Canvas()->SetPixels(3, 4, clRed);
  second.LoadFromFile(file);
  EXPECT_EQ(second.Pixel(3, 4), clBlue);
  EXPECT_EQ(first.Pixel(3, 4), clRed);
  B.Canvas()->SetPixels(3, 4, clLime);
  B.SaveToFile(file);
  TBitmap third;
  third.LoadFromFile(file);
  EXPECT_EQ(third.Pixel(3, 4), clLime);
}

TEST_F(Canvas, ResourceBitmapsReadAsTheImageReaderReadsThem) {
  // Each stored picture, the splash's and the program's icon among them, pixel
  // for pixel as the general reader gives it, transparency and all.
  int checked = 0, transparent = 0;
  for (const QString& entry : QDir(":/res").entryList()) {
    QImageReader reader(":/res/" + entry);
    if (reader.format() != "bmp") continue;
    QImage read = reader.read();
    if (read.hasAlphaChannel()) {
      QImage own = winpriv::ReadResourceImage(":/res/" + entry).convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(own, read.convertToFormat(QImage::Format_ARGB32)) << entry.toStdString();
      ++transparent;
    }
    QImage expected = read.convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << entry.toStdString();
    TBitmap b;
    b.LoadFromResourceName(0, entry.toStdString());
    ASSERT_EQ(b.Width(), expected.width()) << entry.toStdString();
    ASSERT_EQ(b.Height(), expected.height()) << entry.toStdString();
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        if (b.Pixel(x, y) != vclpriv::FromQColor(QColor(expected.pixel(x, y)))) ++wrong;
    EXPECT_EQ(wrong, 0) << entry.toStdString();
    ++checked;
  }
  EXPECT_GE(checked, 5);  // the rainbows, the About pictures and the icon at least
  EXPECT_GE(transparent, 1);
}

TEST_F(Canvas, StretchingTakesTheNearestPixel) {
  TBitmap src;
  src.SetSize(2, 2);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 0, clLime);
  src.Canvas()->SetPixels(0, 1, clBlue);
  src.Canvas()->SetPixels(1, 1, clBlack);
  B.Canvas()->StretchDraw(Rect(0, 0, 8, 6), &src);
  EXPECT_EQ(B.Pixel(0, 0), clRed);
  EXPECT_EQ(B.Pixel(3, 2), clRed);
  EXPECT_EQ(B.Pixel(4, 2), clLime);
  EXPECT_EQ(B.Pixel(3, 3), clBlue);
  EXPECT_EQ(B.Pixel(7, 5), clBlack);
  EXPECT_EQ(B.Pixel(8, 5), clWhite);
  // StretchBlt from a bitmap's context does the same; Draw keeps the size.
  StretchBlt(B.Canvas()->Handle(), 10, 0, 4, 4, src.Canvas()->Handle(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(B.Pixel(11, 1), clRed);
  EXPECT_EQ(B.Pixel(12, 3), clBlack);
  B.Canvas()->Draw(16, 6, &src);
  EXPECT_EQ(B.Pixel(17, 7), clBlack);
  EXPECT_EQ(B.Pixel(18, 7), clWhite);
}

TEST_F(Canvas, DrawTextBreaksLinesAndWrapsWords) {
  TCanvas* c = B.Canvas();
  HDC dc = c->Handle();
  int lh = c->TextHeight("Ay");
  struct Case {
    std::string Text;
    UINT Format;
    int Lines;
  } cases[] = {
      {"one\r\ntwo\rthree\nfour", 0, 4},  // CR LF, a lone CR and LF each break
      {"one\r\ntwo", DT_SINGLELINE, 1},
      {"alpha beta gamma delta", DT_WORDBREAK, 2},
      {"alpha beta gamma delta", 0, 1},
  };
  int width = c->TextWidth("alpha beta gamma") + 2;
  for (const Case& k : cases) {
    RECT r = Rect(0, 0, width, 0);
    int h = DrawText(dc, k.Text.c_str(), -1, &r, k.Format | DT_CALCRECT);
    EXPECT_EQ(h, k.Lines * lh) << k.Text;
    EXPECT_EQ(r.bottom, k.Lines * lh) << k.Text;
  }
  // A word wider than the line is not broken; the rectangle grows to it.
  RECT r = Rect(0, 0, 10, 0);
  DrawText(dc, "Incomprehensibilities", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(r.bottom, lh);
  EXPECT_EQ(r.right, c->TextWidth("Incomprehensibilities"));
  // Prefixes: "&&" is one ampersand, "&N" only underlines.
  RECT p = Rect(0, 0, 200, 0);
  DrawText(dc, "&No && more", -1, &p, DT_CALCRECT);
  EXPECT_EQ(p.right, c->TextWidth("No & more"));
  RECT q = Rect(0, 0, 200, 0);
  DrawText(dc, "&No", -1, &q, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(q.right, c->TextWidth("&No"));
}

TEST_F(Canvas, TextIsDrawnWhereTheFormatSays) {
  TBitmap b;
  b.SetSize(100, 30);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 100, 30));
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  RECT r = Rect(0, 0, 100, 30);
  DrawText(c->Handle(), "I", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int minX = 100, maxX = -1, minY = 30, maxY = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if ((ColorToRGB(b.Pixel(x, y)) & 0xFF) < 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0);
  EXPECT_NEAR((minX + maxX) / 2.0, 50, 3);
  EXPECT_NEAR((minY + maxY) / 2.0, 15, 4);
  // An opaque brush fills behind TextOut; a clear one leaves the ground.
  c->Brush()->SetColor(clYellow);
  c->TextOut(2, 2, "x");
  EXPECT_EQ(b.Pixel(2, 2), clYellow);
}

// The widest of a long list of texts is the widest that TextWidth gives them
// one by one, whatever the font kerns or joins and whatever the letters.
TEST_F(Canvas, TheWidestOfManyTextsIsTheWidestMeasuredOneByOne) {
  TCanvas* c = B.Canvas();
  struct Face {
    const char* Name;
    int Size;
    TFontStyles Style;
  } faces[] = {{"Arial", 8, 0}, {"Times New Roman", 12, 0}, {"Courier New", 10, 0}, {"Arial", 10, fsBold},
               {"Times New Roman", 9, fsItalic}};
  // Each the widest of its list: kerned pairs, joined letters, spaces, other scripts.
  const char* widest[] = {"AVAVAVAVAVAVAVAVAVAVAVAV", "TyTyTyTyTyTyToToToToTo.TXT", "ffiffiffiffiffiffiffiffl",
                          "LTLTLTLT WAWAWA  Yo Yo", "\xc3\x9c" "bergr\xc3\xb6\xc3\x9f" "entr\xc3\xa4ger und so fort",
                          "\xe6\x96\x87\xe5\xad\x97\xe6\x96\x87\xe5\xad\x97\xe6\x96\x87\xe5\xad\x97"};
  for (const Face& f : faces) {
    c->Font()->SetName(f.Name);
    c->Font()->SetSize(f.Size);
    c->Font()->SetStyle(f.Style);
    for (const char* w : widest) {
      std::vector<std::string> texts{"", w};
      for (int i = 0; i < 300; ++i) texts.push_back("entry" + std::to_string(i) + (i % 2 ? ".txt" : " (copy)"));
      int expected = 0;
      for (const std::string& t : texts) expected = std::max(expected, c->TextWidth(t));
      EXPECT_EQ(c->WidestTextWidth(texts), expected) << f.Name << " " << w;
    }
    // A long list of texts that are shaped one by one.
    std::vector<std::string> shaped;
    for (int i = 0; i < 3000; ++i) shaped.push_back("\xc3\xa9t\xc3\xa9 " + std::to_string(i * 7919 % 100003));
    int expected = 0;
    for (const std::string& t : shaped) expected = std::max(expected, c->TextWidth(t));
    EXPECT_EQ(c->WidestTextWidth(shaped), expected) << f.Name;
  }
  EXPECT_EQ(c->WidestTextWidth({}), 0);
}

TEST_F(Canvas, FontsKeepTheirNameAndFindAFace) {
  SubstituteFontForTest("MS Sans Serif", "");
  struct Case {
    const char* Name;
    const char* Face;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},
  };
  for (const Case& k : cases) {
    TFont f;
    f.SetName(k.Name);
    f.SetSize(10);
    EXPECT_EQ(f.Name(), k.Name);
    QFont q = vclpriv::ToQFont(f);
    EXPECT_EQ(QFontInfo(q).family().toStdString(), k.Face) << k.Name;
    EXPECT_EQ(q.pixelSize(), 13) << k.Name;  // 10 points at 96 pixels per inch
  }
}

TEST_F(Canvas, SystemColoursFollowTheWindows95Scheme) {
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
  EXPECT_EQ(ColorToRGB(clActiveCaption), 0x800000);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
}

TEST_F(Canvas, FormsGetAWindows95Frame) {
  TForm* f = new TForm(Application);
  f->SetBorderStyle(bsSingle);
  f->SetBorderIcons(biSystemMenu);
  f->SetBounds(50, 60, 200, 120);
  f->SetCaption("Framed");
  f->Show();
  TPoint o = f->ClientOffset();
  EXPECT_EQ(o.x, 3);
  EXPECT_EQ(o.y, 3 + 19);
  EXPECT_EQ(f->ClientWidth(), 194);
  EXPECT_EQ(f->ClientHeight(), 120 - 22 - 3);
  EXPECT_EQ(f->ClientOrigin().x, 53);
  QImage img = Grab(f);
  EXPECT_EQ(At(img, 0, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(At(img, 1, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(img, 199, 119), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(At(img, 198, 118), ColorToRGB(clBtnShadow));
  // The caption bar, the active or the inactive colour, and the client area.
  TColor bar = At(img, 100, 8);
  EXPECT_TRUE(bar == ColorToRGB(clActiveCaption) || bar == ColorToRGB(clInactiveCaption));
  EXPECT_EQ(At(img, 100, 60), ColorToRGB(clBtnFace));
  // What lies where.
  EXPECT_EQ(f->NonClientHitTest(50 + 100, 60 + 8), HTCAPTION);
  EXPECT_EQ(f->NonClientHitTest(50 + 100, 60 + 60), HTCLIENT);
  EXPECT_EQ(f->NonClientHitTest(50 + 1, 60 + 60), HTBORDER);
  EXPECT_EQ(f->NonClientHitTest(50 + 200 - 3 - 2 - 8, 60 + 3 + 8), HTCLOSE);
  EXPECT_EQ(f->NonClientHitTest(50 + 300, 60 + 8), HTNOWHERE);
  f->SetBorderStyle(bsSizeable);
  EXPECT_EQ(f->ClientOffset().x, 4);
  EXPECT_EQ(f->NonClientHitTest(50 + 1, 60 + 60), HTLEFT);
  EXPECT_EQ(f->NonClientHitTest(50 + 199, 60 + 119), HTBOTTOMRIGHT);
  f->SetBorderStyle(bsNone);
  EXPECT_EQ(f->ClientOffset().x, 0);
  EXPECT_EQ(f->NonClientHitTest(50 + 1, 60 + 1), HTCLIENT);
}

TEST_F(Canvas, CaptionButtonsFollowTheBorderIcons) {
  TForm* f = new TForm(Application);
  f->SetBounds(0, 0, 220, 90);
  f->SetCaption("A sizeable window with a long caption");
  f->Show();
  auto* b = new TButton(f);
  b->SetParent(f);
  b->SetCaption("&Push");
  b->SetBounds(10, 10, 75, 25);
  auto* c = new TCheckBox(f);
  c->SetParent(f);
  c->SetCaption("&Tick");
  c->SetBounds(100, 14, 80, 17);
  c->SetChecked(true);
  std::string dir = testsupport::BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  Grab(f).save(QString::fromStdString(dir + "/frame-sizeable.png"), "PNG");
  // Minimise and maximise beside the close box; help only without them.
  EXPECT_EQ(f->NonClientHitTest(220 - 4 - 2 - 8, 4 + 8), HTCLOSE);
  EXPECT_EQ(f->NonClientHitTest(220 - 4 - 2 - 16 - 2 - 8, 4 + 8), HTMAXBUTTON);
  EXPECT_EQ(f->NonClientHitTest(220 - 4 - 2 - 16 - 2 - 16 - 8, 4 + 8), HTMINBUTTON);
  EXPECT_EQ(f->NonClientHitTest(4 + 2 + 8, 4 + 8), HTSYSMENU);
  f->SetBorderIcons(biSystemMenu | biHelp);
  EXPECT_EQ(f->NonClientHitTest(220 - 4 - 2 - 16 - 2 - 8, 4 + 8), HTHELP);
  f->SetBorderStyle(bsDialog);
  Grab(f).save(QString::fromStdString(dir + "/frame-dialog.png"), "PNG");
  EXPECT_EQ(f->NonClientHitTest(3 + 2 + 8, 3 + 8), HTCAPTION);  // a dialog frame has no icon
}

TEST_F(Canvas, TheCaptionMovesTheFormAndTheBorderSizesIt) {
  TForm* f = new TForm(Application);
  f->SetBounds(100, 100, 200, 150);
  f->Show();
  std::vector<UINT> seen;
  SendMouseAt(f, QEvent::MouseButtonPress, Qt::LeftButton, 60, 10);
  EXPECT_TRUE(f->NonClientTracking());
  SendMouseAt(f, QEvent::MouseMove, Qt::LeftButton, 90, 30);
  // The widget moved with the form; positions are relative to where it is now.
  EXPECT_EQ(f->Left(), 130);
  EXPECT_EQ(f->Top(), 120);
  SendMouseAt(f, QEvent::MouseButtonRelease, Qt::LeftButton, 60, 10);
  EXPECT_FALSE(f->NonClientTracking());
  // The right border.
  SendMouseAt(f, QEvent::MouseButtonPress, Qt::LeftButton, 198, 75);
  SendMouseAt(f, QEvent::MouseMove, Qt::LeftButton, 238, 75);
  SendMouseAt(f, QEvent::MouseButtonRelease, Qt::LeftButton, 238, 75);
  EXPECT_EQ(f->Width(), 240);
  EXPECT_EQ(f->Left(), 130);
  // The close box closes the form when released on it.
  int cx = f->Width() - 4 - 2 - 8, cy = 4 + 8;
  SendMouseAt(f, QEvent::MouseButtonPress, Qt::LeftButton, cx, cy);
  SendMouseAt(f, QEvent::MouseButtonRelease, Qt::LeftButton, cx, cy);
  EXPECT_FALSE(f->Visible());
}

TEST_F(Canvas, ControlsPaintOnTheirCanvasInsideTheFrame) {
  TForm* f = new TForm(Application);
  f->SetBorderStyle(bsDialog);
  f->SetBounds(0, 0, 200, 120);
  auto* img = new TImage(f);
  img->SetParent(f);
  img->SetBounds(10, 10, 20, 20);
  img->SetStretch(true);
  TBitmap red;
  red.SetSize(1, 1);
  red.Canvas()->SetPixels(0, 0, clRed);
  img->Picture()->SetGraphic(&red);
  auto* panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(50, 10, 40, 30);
  f->Show();
  QImage g = Grab(f);
  TPoint o = f->ClientOffset();
  EXPECT_EQ(At(g, o.x + 10, o.y + 10), clRed);
  EXPECT_EQ(At(g, o.x + 29, o.y + 29), clRed);
  EXPECT_EQ(At(g, o.x + 30, o.y + 30), ColorToRGB(clBtnFace));
  // The panel's raised bevel: highlight on top, shadow at the bottom.
  EXPECT_EQ(At(g, o.x + 60, o.y + 10), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(g, o.x + 60, o.y + 39), ColorToRGB(clBtnShadow));
}

TEST_F(Canvas, EachDrawingCallOfAControlStartsFromTheControlsOwnState) {
  TForm* f = new TForm(Application);
  f->SetBorderStyle(bsDialog);
  f->SetBounds(0, 0, 200, 120);
  auto* a = new TPaintedBox(f);
  a->SetParent(f);
  a->SetBounds(10, 10, 40, 30);
  auto* b = new TPaintedBox(f);
  b->SetParent(f);
  b->SetBounds(60, 10, 40, 30);
  a->OnPaint = [f](TCanvas* c) {
    // An XOR frame, then a fill that copies.
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, 40, 30);
    c->Pen()->SetMode(pmCopy);
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(2, 2, 10, 10));
    // Text clipped to its rectangle, then a fill beside it.
    RECT r = Rect(12, 2, 14, 12);
    c->Brush()->SetColor(clBlue);
    DrawText(c->Handle(), "WWWW", -1, &r, DT_SINGLELINE);
    c->Brush()->SetColor(clLime);
    c->FillRect(Rect(20, 2, 28, 10));
    // The form's own client area in between, at the form's origin.
    TCanvas k;
    k.SetHandle(vclpriv::ClientDC(f->Handle()));
    k.Brush()->SetColor(clYellow);
    k.FillRect(Rect(0, 80, 8, 88));
    k.SetHandle(0);
    // The control again: at its origin and inside its bounds.
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(30, 20, 60, 40));
  };
  b->OnPaint = [](TCanvas* c) {
    c->Brush()->SetColor(clNavy);
    c->FillRect(Rect(0, 0, 5, 5));
  };
  f->Show();
  QImage g = Grab(f);
  TPoint o = f->ClientOffset();
  auto at = [&](int X, int Y) { return At(g, o.x + X, o.y + Y); };
  EXPECT_EQ(at(10 + 5, 10 + 5), clRed);
  EXPECT_EQ(at(10 + 12, 10 + 2), clBlue);
  EXPECT_NE(at(10 + 16, 10 + 4), clBlue);
  EXPECT_EQ(at(10 + 24, 10 + 5), clLime);
  EXPECT_EQ(at(4, 84), clYellow);
  EXPECT_EQ(at(10 + 35, 10 + 25), clFuchsia);
  EXPECT_EQ(at(10 + 45, 10 + 25), ColorToRGB(clBtnFace));
  EXPECT_EQ(at(60 + 2, 10 + 2), clNavy);
  EXPECT_EQ(at(60 + 6, 10 + 6), ColorToRGB(clBtnFace));
}

TEST_F(Canvas, TheSystemsIconsAreDrawnAtTheirSize) {
  for (int id : {IDI_HAND_ID, IDI_QUESTION_ID, IDI_EXCLAMATION_ID, IDI_ASTERISK_ID}) {
    QImage i = vclpriv::IconImage(LoadIcon(0, MAKEINTRESOURCE(id)), 32);
    ASSERT_FALSE(i.isNull()) << id;
    EXPECT_EQ(i.width(), 32);
    EXPECT_GT(qAlpha(i.pixel(16, 10)), 0) << id;
  }
  TBitmap b;
  b.SetSize(40, 40);
  EXPECT_TRUE(DrawIcon(b.Canvas()->Handle(), 4, 4, LoadIcon(0, MAKEINTRESOURCE(IDI_HAND_ID))));
  EXPECT_EQ(b.Pixel(20, 12) & 0xFF, 0xFF);  // red
}
