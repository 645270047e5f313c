// Edged forms (frame edges from pictures, animated) and bitmap forms (the
// background picture's layout and painting).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../platform/vcl/private/GraphicsQt.h"
#include "../platform/vcl/private/WidgetHost.h"
#include "ColourForms.h"
#include "Forms.h"
#include "Prefix.h"
#include "TestSupport.h"
#include "WinGdi.h"

using namespace testsupport;

static bool operator==(const RECT& A, const RECT& B) {
  return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
static void PrintTo(const RECT& R, std::ostream* Os) {
  *Os << "(" << R.left << "," << R.top << "," << R.right << "," << R.bottom << ")";
}

namespace {

class EdgedForms : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_edgedforms";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Top.LoadFromResourceName(0, "TOPRAINBOW");
    Left.LoadFromResourceName(0, "LEFTRAINBOW");
    DefaultEdgeBitmaps[0] = &Top;
    DefaultEdgeBitmaps[1] = &Left;
  }
  void TearDown() override {
    DoneApplication();
    DefaultEdgeBitmaps[0] = DefaultEdgeBitmaps[1] = nullptr;
    SetScreenBitsPerPixelForTest(0);
  }
  TBitmap Top, Left;
};

QImage Grab(TWinControl* C) { return C->Widget()->grab().toImage(); }
TColor At(const QImage& I, int X, int Y) { return vclpriv::FromQColor(QColor(I.pixel(X, Y))); }

// A picture of 16 x 16 in four colours, so that the tiling shows.
std::string WritePicture(const std::string& Dir, const std::string& Name) {
  TBitmap b;
  b.SetSize(16, 16);
  TColor colours[4] = {clRed, clLime, clBlue, clYellow};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b.Canvas()->SetPixels(x, y, colours[(x / 8) + 2 * (y / 8)] ^ (x == 0 ? 0x404040 : 0));
  std::string path = Dir + "/" + Name;
  b.SaveToFile(LinuxToWin(path));
  return path;
}

void SaveScreenshot(const QImage& Img, const std::string& Name) {
  std::string dir = testsupport::BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(dir));
  Img.save(QString::fromStdString(dir + "/" + Name), "PNG");
}

}  // namespace

TEST(EdgeLayout, CopiesAtPhaseZeroAndLater) {
  // Phase 0: each picture once, along its side.
  std::vector<TEdgeCopy> v = EdgeCopies(240, 160, 3, 0, 120);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].Dest, Rect(0, 0, 240, 3));
  EXPECT_EQ(v[1].Dest, Rect(0, 157, 240, 160));
  EXPECT_EQ(v[2].Dest, Rect(0, 3, 3, 157));
  EXPECT_EQ(v[3].Dest, Rect(237, 3, 240, 157));
  // Phase 30 of 120: moved a quarter round, the part pushed out drawn first.
  v = EdgeCopies(240, 160, 3, 30, 120);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].Dest, Rect(60 - 240, 0, 60, 3));
  EXPECT_EQ(v[2].Dest, Rect(0, 3 + 38 - 154, 3, 3 + 38));
  EXPECT_EQ(v[4].Dest, Rect(60, 0, 300, 3));
  EXPECT_EQ(v[6].Dest, Rect(0, 41, 3, 41 + 154));
  EXPECT_TRUE(EdgeCopies(240, 160, 3, 0, 0).empty());
}

TEST(PictureLayout, Table) {
  struct Case {
    int CW, CH, PW, PH;
    bool Stretch, Tile;
    TPictureLayout Want;
  } cases[] = {
      // Stretched in proportion and tiled: fitted to the height.
      {300, 100, 100, 100, true, true, {true, 100, 100, false, 3, 3, 0, -100}},
      // A wide picture fits the width.
      {100, 300, 200, 100, true, true, {true, 100, 50, true, 3, 6, -100, 0}},
      // Equal ratios fit the height.
      {200, 100, 400, 200, true, true, {true, 200, 100, false, 3, 3, -200, -100}},
      // Tiles on a client narrower than the picture: 3 of them, the middle one centred.
      {50, 50, 100, 100, false, true, {true, 100, 100, false, 3, 3, -125, -125}},
      {300, 200, 10, 10, true, false, {true, 300, 200, false, 0, 0, 0, 0}},
      {300, 200, 100, 50, false, false, {true, 100, 50, false, 0, 0, 100, 75}},
      // Nothing to draw into or a copy that rounds to nothing: no layout.
      {300, 0, 100, 100, true, true, {}},
      {0, 100, 100, 100, false, true, {}},
      {300, 100, 0, 100, false, false, {}},
      {10, 100, 1000, 1, true, true, {}},
      {100, 1, 1, 1000, true, true, {}},
  };
  for (const Case& k : cases) {
    TPictureLayout L = LayoutPicture(k.CW, k.CH, k.PW, k.PH, k.Stretch, k.Tile);
    std::string what = std::to_string(k.CW) + "x" + std::to_string(k.CH) + " " + std::to_string(k.PW) + "x" +
                       std::to_string(k.PH) + (k.Stretch ? " stretch" : "") + (k.Tile ? " tile" : "");
    EXPECT_EQ(L.Valid, k.Want.Valid) << what;
    if (!k.Want.Valid) {
      EXPECT_TRUE(PictureCopies(L, k.PW, k.PH, k.Stretch, k.Tile, Rect(0, 0, k.CW, k.CH)).empty()) << what;
      continue;
    }
    EXPECT_EQ(L.DrawWidth, k.Want.DrawWidth) << what;
    EXPECT_EQ(L.DrawHeight, k.Want.DrawHeight) << what;
    EXPECT_EQ(L.FitToWidth, k.Want.FitToWidth) << what;
    EXPECT_EQ(L.TilesX, k.Want.TilesX) << what;
    EXPECT_EQ(L.TilesY, k.Want.TilesY) << what;
    EXPECT_EQ(L.OffsetX, k.Want.OffsetX) << what;
    EXPECT_EQ(L.OffsetY, k.Want.OffsetY) << what;
  }
  // Painting the whole 300 x 100 client: copies at x = -100 .. 400, all at y = 0.
  TPictureLayout L = LayoutPicture(300, 100, 100, 100, true, true);
  std::vector<TRect> copies = PictureCopies(L, 100, 100, true, true, Rect(0, 0, 300, 100));
  std::vector<int> xs;
  for (const TRect& r : copies) {
    xs.push_back(r.left);
    EXPECT_EQ(r.top, 0);
  }
  EXPECT_EQ(xs, (std::vector<int>{-100, 0, 100, 200, 300, 400}));
}

TEST_F(EdgedForms, EdgesArePaintedOnlyWhenTheyCanBe) {
  auto* f = new TEdgedForm(Application);
  EXPECT_EQ(f->TopEdge, &Top);
  EXPECT_EQ(f->BottomEdge, &Top);
  EXPECT_EQ(f->RightEdge, &Left);
  EXPECT_EQ(f->PhaseCount, 120);
  EXPECT_EQ(f->FrameWidth, 0);  // until the border style is set through the edged form
  f->SetBorderStyle(bsSingle);
  EXPECT_EQ(f->FrameWidth, BorderWidthOf(bsSingle));
  EXPECT_GT(f->FrameWidth, 0);
  f->SetBounds(10, 10, 240, 160);
  f->Show();
  QImage img = Grab(f);
  EXPECT_EQ(At(img, 0, 0), Top.Pixel(0, 0));
  f->SetBorderStyle(bsNone);
  EXPECT_FALSE(f->EdgesCanBePainted());
  img = Grab(f);
  EXPECT_EQ(At(img, 0, 0), ColorToRGB(clBtnFace));
  f->SetBorderStyle(bsSingle);
  f->SetWindowState(wsMinimized);
  EXPECT_FALSE(f->EdgesCanBePainted());
  f->SetWindowState(wsNormal);
  EXPECT_TRUE(f->EdgesCanBePainted());
  f->SetEdgesShown(false);
  img = Grab(f);
  EXPECT_EQ(At(img, 0, 0), ColorToRGB(cl3DLight));
  // Below 15 bits per pixel the edges are off from the start.
  SetScreenBitsPerPixelForTest(8);
  auto* low = new TEdgedForm(Application);
  EXPECT_FALSE(low->EdgesShown());
  delete low;
  delete f;
}

TEST_F(EdgedForms, OnlyTheLastAnimatedFormMoves) {
  auto* a = new TEdgedForm(Application);
  auto* b = new TEdgedForm(Application);
  for (TEdgedForm* f : {a, b}) {
    f->SetBorderStyle(bsSingle);
    f->SetBounds(0, 0, 200, 100);
    f->Show();
  }
  a->SetAnimated(true);
  b->SetAnimated(true);
  ASSERT_NE(AnimatedForms, nullptr);
  EXPECT_EQ(AnimatedForms->Count(), 2);
  EXPECT_NE(EdgeTimerID, 0u);
  EXPECT_TRUE(WaitFor([&] { return b->Phase >= 2; }, 3000));
  EXPECT_EQ(a->Phase, 0);
  b->SetAnimated(false);
  EXPECT_TRUE(WaitFor([&] { return a->Phase >= 2; }, 3000));
  int bPhase = b->Phase;
  delete a;
  EXPECT_EQ(AnimatedForms, nullptr);
  EXPECT_EQ(EdgeTimerID, 0u);
  EXPECT_EQ(b->Phase, bPhase);
  delete b;
}

TEST_F(EdgedForms, PictureFileKeepsWhatLoadedAndNamesProgramFilesBare) {
  std::string dir = MakeTempDir("pics");
  std::string good = WritePicture(dir, "tiles.bmp");
  auto* f = new TBitmapForm(Application);
  // A missing file on a form without a picture: no picture, the name unchanged.
  f->SetPictureFile(LinuxToWin(dir + "/missing.bmp"));
  EXPECT_TRUE(f->IsPictureEmpty());
  EXPECT_EQ(f->GetPictureFile(), "");
  f->SetPictureFile(LinuxToWin(good));
  ASSERT_FALSE(f->IsPictureEmpty());
  EXPECT_EQ(f->GetPictureFile(), LinuxToWin(good));
  TBitmap* loaded = f->Picture;
  // The same name in another case is not loaded again.
  f->SetPictureFile(UpperCase(LinuxToWin(good)));
  EXPECT_EQ(f->Picture, loaded);
  // A missing file on a form with a picture: picture and name stay.
  f->SetPictureFile(LinuxToWin(dir + "/missing.bmp"));
  EXPECT_EQ(f->Picture, loaded);
  EXPECT_EQ(f->GetPictureFile(), UpperCase(LinuxToWin(good)));
  // A bare name comes from the program's folder, and a full path there reads back bare.
  std::string program;
  ProgramDir(program);
  std::string linuxProgram = WinToLinux(program);
  std::string bare = "edged-test-" + std::to_string(getpid()) + ".bmp";
  WritePicture(linuxProgram, bare);
  f->SetPictureFile(bare);
  EXPECT_NE(f->Picture, loaded);
  EXPECT_FALSE(f->IsPictureEmpty());
  std::string full;
  AddPath(program, bare, full);
  f->SetPictureFile(LowerCase(full));
  EXPECT_EQ(f->GetPictureFile(), bare);
  std::remove((linuxProgram + "/" + bare).c_str());
  // An empty name drops the picture.
  f->SetPictureFile("");
  EXPECT_EQ(f->Picture, nullptr);
  EXPECT_EQ(f->GetPictureFile(), "");
  delete f;
}

TEST_F(EdgedForms, BitmapFormTilesItsPictureUnderAnimatedEdges) {
  std::string dir = MakeTempDir("shot");
  std::string pic = WritePicture(dir, "tiles.bmp");
  auto* f = new TBitmapForm(Application);
  f->SetBorderStyle(bsSingle);
  f->SetBorderIcons(biSystemMenu);
  f->SetCaption("Tiled");
  f->SetBounds(20, 20, 240, 160);
  f->SetPictureFile(LinuxToWin(pic));
  f->SetTile(true);
  f->SetShowPicture(true);
  f->Show();
  f->SetAnimated(true);
  EXPECT_TRUE(WaitFor([&] { return f->Phase > 0; }, 3000));
  f->SetAnimated(false);
  TPoint o = f->ClientOffset();
  int cw = f->ClientWidth(), ch = f->ClientHeight();
  EXPECT_EQ(f->TilesX, std::max(3, cw / 16));
  EXPECT_EQ(f->OffsetX, (cw - 16 * f->TilesX) / 2);
  for (int phase : {0, 30}) {
    f->Phase = phase;
    f->PaintEdges();
    QImage img = Grab(f);
    SaveScreenshot(img, "bitmapform-phase" + std::to_string(phase) + ".png");
    // The top edge: the rainbow stretched twice, moved by twice the phase (the
    // side strips are drawn last, over the corners).
    for (int x : {5, 41, 100, 199, 234}) {
      int src = ((x - 2 * phase + 240) % 240) / 2;
      EXPECT_EQ(At(img, x, 0), Top.Pixel(src, 0)) << "phase " << phase << " x " << x;
      EXPECT_EQ(At(img, x, 159), Top.Pixel(src, 0)) << "phase " << phase << " x " << x;
    }
    if (phase == 0) {
      EXPECT_EQ(At(img, 1, 3), Left.Pixel(0, 0));
      EXPECT_EQ(At(img, 238, 156), Left.Pixel(0, 119));
    }
    // The tiles: each client pixel is the picture's at its place in the grid.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 3}, {12, 9}, {100, 50}, {cw - 1, ch - 1}}) {
      int px = ((x - f->OffsetX) % 16 + 16) % 16, py = ((y - f->OffsetY) % 16 + 16) % 16;
      EXPECT_EQ(At(img, o.x + x, o.y + y), f->Picture->Pixel(px, py)) << x << "," << y;
    }
  }
  delete f;
}
