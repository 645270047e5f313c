// Forms built in code that paint their frame with four edge pictures (which can
// scroll round the window), and forms with a background picture drawn at its
// size, stretched, stretched in proportion and tiled, or tiled.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "QelLibrary.h"

// The default top and left edge pictures (the main form puts its rainbow strips here).
extern TBitmap* DefaultEdgeBitmaps[2];
// The animated edged forms; only the last one moves. nullptr while none is animated.
extern TList* AnimatedForms;
// The edge animation's thread timer, 0 while it does not run.
extern std::uintptr_t EdgeTimerID;
// The size (lParam) of the last WM_SIZE that any edged form handled.
extern LPARAM LastSizeWidth;

// Where the copies of the four edge pictures go in a window of W x H with a
// frame F wide at phase P of N: the wrapped-round copies first (P > 0), then the
// main ones. Edge: 0 top, 1 bottom, 2 left, 3 right.
struct TEdgeCopy {
  int Edge;
  TRect Dest;
};
std::vector<TEdgeCopy> EdgeCopies(int W, int H, int F, int Phase, int PhaseCount);

class TEdgedForm : public TFormEx {
public:
  // nullptr edges: the top and left ones from DefaultEdgeBitmaps, the bottom as
  // the top and the right as the left. The pictures are not owned.
  TEdgedForm(TComponent* AOwner, TBitmap* ATopEdge = nullptr, TBitmap* ALeftEdge = nullptr,
             TBitmap* ABottomEdge = nullptr, TBitmap* ARightEdge = nullptr);
  ~TEdgedForm() override;

  int FrameWidth = 0;
  int PhaseCount = 0;
  bool EdgesShown() const { return FEdgesShown; }
  void SetEdgesShown(bool Value);
  bool Animated() const { return FAnimated; }
  void SetAnimated(bool Value);
  TCanvas* EdgeCanvas;
  TBitmap* TopEdge = nullptr;
  TBitmap* LeftEdge = nullptr;
  TBitmap* BottomEdge = nullptr;
  TBitmap* RightEdge = nullptr;
  int Phase = 0;

  // FrameWidth from the style, then the form's own setter when it changes.
  void SetBorderStyle(TFormBorderStyle Value);
  virtual void PaintEdges();
  // All four pictures set, a border, not minimised.
  bool EdgesCanBePainted();
  void PaintWindow(HDC DC) override;
  void Dispatch(TMessage& Message) override;

protected:
  void WMNCPaint(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMSettingChange(TMessage& Message);
  void WMSize(TMessage& Message);

private:
  bool FEdgesShown = false;
  bool FAnimated = false;
};

// The size and place of the background picture's copies for a client area of
// CW x CH and a picture of PW x PH. Valid is false when nothing can be drawn
// (an empty client area or picture, or a copy that rounds to nothing).
struct TPictureLayout {
  bool Valid = false;
  int DrawWidth = 0;
  int DrawHeight = 0;
  bool FitToWidth = false;
  int TilesX = 0;
  int TilesY = 0;
  int OffsetX = 0;
  int OffsetY = 0;
};
TPictureLayout LayoutPicture(int CW, int CH, int PW, int PH, bool Stretch, bool Tile);
// The rectangles the picture is drawn into to paint the update rectangle R.
std::vector<TRect> PictureCopies(const TPictureLayout& L, int PW, int PH, bool Stretch, bool Tile, const TRect& R);

class TBitmapForm : public TEdgedForm {
public:
  explicit TBitmapForm(TComponent* AOwner);
  ~TBitmapForm() override;

  TBitmap* Picture = nullptr;  // owned
  // The name as given; a file in the program's folder comes back as a bare name.
  std::string GetPictureFile() const;
  void SetPictureFile(const std::string& FileName);
  bool Tile() const { return FTile; }
  void SetTile(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool ShowPicture() const { return FShowPicture; }
  void SetShowPicture(bool Value);
  int DrawWidth = 0;
  int DrawHeight = 0;
  bool FitToWidth = false;
  int TilesX = 0;
  int TilesY = 0;
  int OffsetX = 0;
  int OffsetY = 0;

  bool IsPictureEmpty() const;
  bool PictureShown() const { return FShowPicture && !IsPictureEmpty(); }
  // The window repaints; the layout follows the client area and the picture.
  void Invalidate() override;
  void Dispatch(TMessage& Message) override;

protected:
  void WMSize(TMessage& Message);
  void WMActivate(TMessage& Message);
  void WMPaint(TMessage& Message);
  void DropPicture();
  void PaintPicture(const TRect& R);

private:
  std::string FPictureFile;
  bool FTile = false;
  bool FStretch = false;
  bool FShowPicture = false;
  bool FLayoutValid = false;
};
