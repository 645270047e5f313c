/*
 * Draws picture strips over a window's frame and a background picture in its client area. For the
 * frame, the inherited handling runs first and the strips are painted over its result, while one
 * shared timer moves the strips of the last form in AnimatedForms. Geometry is kept apart from
 * drawing: EdgeCopies and PictureCopies return plain rectangles, which the paint methods fill. The
 * background layout is computed in Invalidate and kept in fields that painting only reads, so a
 * change of picture, mode or client size must pass through Invalidate before the next paint.
 */
#include "ColourForms.h"

#include <algorithm>

#include "SysUtils.h"
#include "WinDesktop.h"
#include "WinGdi.h"
#include "WinUser.h"

// Fallbacks, 0 for the top edge and 1 for the left. Forms only point to these bitmaps and do not
// delete them.
TBitmap* DefaultEdgeBitmaps[2] = {nullptr, nullptr};
// Exists only while some form is animated, in the order in which animation was switched on.
TList* AnimatedForms = nullptr;
std::uintptr_t EdgeTimerID = 0;
LPARAM LastSizeWidth = 0;

namespace {

// The settings message and its non-client-metrics change.
constexpr UINT kWmSettingChange = 0x001A;
constexpr WPARAM kSpiSetNonClientMetrics = 42;

constexpr int kMinEdgeColourDepth = 15;

void EdgeTimer(HWND, UINT, std::uintptr_t, DWORD) {
  if (!AnimatedForms || AnimatedForms->Count() == 0) {
    KillTimer(0, EdgeTimerID);
    EdgeTimerID = 0;
    return;
  }
  // Only the form animated most recently moves. When it leaves the list, the one before it goes on
  // from its own phase.
  auto* f = static_cast<TEdgedForm*>(AnimatedForms->Last());
  if (f->PhaseCount > 0) f->Phase = (f->Phase + 1) % f->PhaseCount;
  f->PaintEdges();
}

// The cast to short keeps the sign: a low word of 65535 becomes -1.
short SignedLow(LPARAM L) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(L))); }

}  // namespace

std::vector<TEdgeCopy> EdgeCopies(int W, int H, int F, int Phase, int PhaseCount) {
  std::vector<TEdgeCopy> v;
  if (PhaseCount <= 0) return v;
  int ih = H - 2 * F;
  // With W 400, H 300, F 4 and phase 8 of 32, ih is 292, dx 100 and dy 73. The top strip is laid
  // at x -300 and 100, so its two copies cover 0 to 400; the left one is laid at y -215 and 77 and
  // covers 4 to 296. At phase 0 a single copy fits exactly.
  int dx = W * Phase / PhaseCount, dy = Phase * ih / PhaseCount;
  auto add = [&](int x, int y) {
    // The first number is the index into the pictures array of PaintEdges, so the two orders must
    // agree.
    v.push_back({0, Rect(x, 0, x + W, F)});
    v.push_back({1, Rect(x, H - F, x + W, H)});
    v.push_back({2, Rect(0, y, F, y + ih)});
    v.push_back({3, Rect(W - F, y, W, y + ih)});
  };
  if (Phase > 0) add(dx - W, F + dy - ih);
  add(dx, F + dy);
  return v;
}

// ---- TEdgedForm

TEdgedForm::TEdgedForm(TComponent* AOwner, TBitmap* ATopEdge, TBitmap* ALeftEdge, TBitmap* ABottomEdge,
                       TBitmap* ARightEdge)
    : TFormEx(AOwner) {
  EdgeCanvas = new TCanvas;
  FEdgesShown = GetColourDepth() >= kMinEdgeColourDepth;
  TopEdge = ATopEdge ? ATopEdge : DefaultEdgeBitmaps[0];
  LeftEdge = ALeftEdge ? ALeftEdge : DefaultEdgeBitmaps[1];
  // A full round takes one step for each pixel column of the top picture: 40 columns at 50 ms a
  // step take about 2 seconds.
  if (TopEdge) PhaseCount = TopEdge->Width();
  // Taken after the defaults were applied, so a bottom or right edge without a picture matches its
  // opposite side.
  BottomEdge = ABottomEdge ? ABottomEdge : TopEdge;
  RightEdge = ARightEdge ? ARightEdge : LeftEdge;
}

TEdgedForm::~TEdgedForm() {
  delete EdgeCanvas;
  EdgeCanvas = nullptr;
  // Takes the form off the list, so the timer cannot reach it once it is destroyed.
  SetAnimated(false);
}

void TEdgedForm::SetBorderStyle(TFormBorderStyle Value) {
  // Set before the base class changes the style, so any painting during the change uses the new
  // width.
  FrameWidth = BorderWidthOf(Value);
  if (Value != BorderStyle()) TFormEx::SetBorderStyle(Value);
}

void TEdgedForm::SetEdgesShown(bool Value) {
  if (FEdgesShown == Value) return;
  FEdgesShown = Value;
  // WMNCPaint draws the ordinary frame again and adds the strips only while they are shown, so
  // hiding them needs no separate erasing.
  SendMessage(Handle(), WM_NCPAINT, 0xFFFFFFFFu, 0);
}

void TEdgedForm::SetAnimated(bool Value) {
  if (FAnimated == Value) return;
  FAnimated = Value;
  if (Value) {
    if (!AnimatedForms) AnimatedForms = new TList;
    AnimatedForms->Add(this);
    if (EdgeTimerID == 0) EdgeTimerID = SetTimer(0, 0, 50, EdgeTimer);
    return;
  }
  if (AnimatedForms) {
    AnimatedForms->Remove(this);
    if (AnimatedForms->Count() == 0) {
      KillTimer(0, EdgeTimerID);
      EdgeTimerID = 0;
      delete AnimatedForms;
      AnimatedForms = nullptr;
    }
  } else {
    KillTimer(0, EdgeTimerID);
    EdgeTimerID = 0;
  }
}

bool TEdgedForm::EdgesCanBePainted() {
  // All four pictures are required because PaintEdges uses them without a test of its own.
  return TopEdge && LeftEdge && BottomEdge && RightEdge && BorderStyle() != bsNone && !IsIconic(Handle());
}

void TEdgedForm::PaintEdges() {
  if (PhaseCount == 0 || !FEdgesShown || !EdgeCanvas || !EdgesCanBePainted()) return;
  HWND wnd = Handle();
  // The window DC includes the frame and has its origin at the window's top left corner, from
  // which EdgeCopies counts. A client DC would clip the strips away.
  HDC dc = GetWindowDC(wnd);
  EdgeCanvas->SetHandle(dc);
  TBitmap* pictures[4] = {TopEdge, BottomEdge, LeftEdge, RightEdge};
  for (const TEdgeCopy& c : EdgeCopies(Width(), Height(), FrameWidth, Phase, PhaseCount)) {
    TBitmap* b = pictures[c.Edge];
    StretchBlt(dc, c.Dest.left, c.Dest.top, c.Dest.right - c.Dest.left, c.Dest.bottom - c.Dest.top,
               b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), SRCCOPY);
  }
  // Detached before the release, so the canvas does not keep a handle that is no longer valid.
  EdgeCanvas->SetHandle(0);
  ReleaseDC(wnd, dc);
}

void TEdgedForm::PaintWindow(HDC DC) {
  TFormEx::PaintWindow(DC);
  PaintEdges();
}

void TEdgedForm::WMNCPaint(TMessage& Message) {
  TFormEx::Dispatch(Message);
  PaintEdges();
}

void TEdgedForm::WMWindowPosChanged(TMessage& Message) {
  TFormEx::Dispatch(Message);
  PaintEdges();
}

void TEdgedForm::WMSettingChange(TMessage& Message) {
  TFormEx::Dispatch(Message);
  if (Message.WParam == kSpiSetNonClientMetrics) {
    // The system's border widths may have changed, and the strips must match them.
    FrameWidth = BorderWidthOf(BorderStyle());
    PaintEdges();
  }
}

void TEdgedForm::WMSize(TMessage& Message) {
  TFormEx::Dispatch(Message);
  // The low word of LParam is the client width. A window that grows or keeps its width is marked
  // for redrawing with its frame; a narrower one is left to ordinary repainting.
  if (FEdgesShown && EdgesCanBePainted() && SignedLow(Message.LParam) >= SignedLow(LastSizeWidth))
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOINTERNALPAINT);
  LastSizeWidth = Message.LParam;
}

void TEdgedForm::Dispatch(TMessage& Message) {
  // The handlers pass the message to the base class themselves, so returning here keeps it from
  // being handled twice.
  switch (Message.Msg) {
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); return;
    case kWmSettingChange: WMSettingChange(Message); return;
    case WM_SIZE: WMSize(Message); return;
    default: TFormEx::Dispatch(Message); return;
  }
}

// ---- The picture's layout

TPictureLayout LayoutPicture(int CW, int CH, int PW, int PH, bool Stretch, bool Tile) {
  TPictureLayout L;
  // Nothing to draw into, or nothing to draw: no layout (and no division by 0).
  if (CW <= 0 || CH <= 0 || PW <= 0 || PH <= 0) return L;
  if (!Stretch) {
    L.DrawWidth = PW;
    L.DrawHeight = PH;
  } else if (Tile) {
    // Client 800 x 600 and picture 200 x 50: 4 is more than 1.33, so a copy fills the width at 800
    // x 200 and repeats downwards. A picture of 50 x 200 fills the height at 150 x 600 and repeats
    // sideways.
    L.FitToWidth = static_cast<double>(PW) / PH > static_cast<double>(CW) / CH;
    if (L.FitToWidth) {
      L.DrawWidth = CW;
      L.DrawHeight = static_cast<int>(static_cast<long long>(CW) * PH / PW);
    } else {
      L.DrawHeight = CH;
      L.DrawWidth = static_cast<int>(static_cast<long long>(CH) * PW / PH);
    }
  } else {
    L.DrawWidth = CW;
    L.DrawHeight = CH;
  }
  // A very wide or tall picture can round to nothing.
  if (L.DrawWidth <= 0 || L.DrawHeight <= 0) return L;
  if (Tile) {
    // The tiles are centred as a group. A client width of 200 with tiles of 64 gives 3 tiles and
    // an offset of 4; with tiles of 150 it is still 3, the offset is -125 and the middle tile lies
    // centred at 25.
    L.TilesX = std::max(3, CW / L.DrawWidth);
    L.OffsetX = (CW - L.DrawWidth * L.TilesX) / 2;
    L.TilesY = std::max(3, CH / L.DrawHeight);
    L.OffsetY = (CH - L.DrawHeight * L.TilesY) / 2;
  } else {
    L.OffsetX = (CW - L.DrawWidth) / 2;
    L.OffsetY = (CH - L.DrawHeight) / 2;
  }
  L.Valid = true;
  return L;
}

std::vector<TRect> PictureCopies(const TPictureLayout& L, int PW, int PH, bool Stretch, bool Tile, const TRect& R) {
  std::vector<TRect> v;
  if (!L.Valid || PW <= 0 || PH <= 0) return v;
  int dw = L.DrawWidth, dh = L.DrawHeight;
  if (Stretch && Tile) {
    if (L.FitToWidth) {
      // Each copy fills the width, so only rows are stepped, and R limits them to the part being
      // painted.
      for (int i = R.top / dh - 1; i <= R.bottom / dh + 1; ++i) {
        int y = i * dh + L.OffsetY;
        v.push_back(Rect(0, y, dw, y + dh));
      }
    } else {
      for (int j = R.left / dw - 1; j <= R.right / dw + 1; ++j) {
        int x = j * dw + L.OffsetX;
        v.push_back(Rect(x, 0, x + dw, dh));
      }
    }
  } else if (Stretch) {
    v.push_back(Rect(0, 0, dw, dh));
  } else if (Tile) {
    // The extra tile at each side makes up for the offset. With tiles of 64, an offset of 4 and R
    // from 0 to 200, j runs from -1 to 4: the tile at -60 fills the first 4 pixels and the one at
    // 196 reaches the right end.
    for (int i = R.top / PH - 1; i <= R.bottom / PH + 1; ++i)
      for (int j = R.left / PW - 1; j <= R.right / PW + 1; ++j) {
        int x = j * PW + L.OffsetX, y = i * PH + L.OffsetY;
        v.push_back(Rect(x, y, x + PW, y + PH));
      }
  } else {
    v.push_back(Rect(L.OffsetX, L.OffsetY, L.OffsetX + PW, L.OffsetY + PH));
  }
  return v;
}

// ---- TBitmapForm

TBitmapForm::TBitmapForm(TComponent* AOwner) : TEdgedForm(AOwner) {}

TBitmapForm::~TBitmapForm() {
  delete Picture;
  Picture = nullptr;
}

bool TBitmapForm::IsPictureEmpty() const { return !Picture || Picture->Empty(); }

std::string TBitmapForm::GetPictureFile() const {
  std::string dir = ExtractFilePath(FPictureFile);
  if (dir.empty()) return FPictureFile;
  std::string program;
  ProgramDir(program);
  // Trailing backslashes are removed from both directories so that their spellings compare equal.
  // A file in the program directory is returned as a bare name, which SetPictureFile resolves back
  // to it.
  std::string d = dir;
  while (d.size() > 1 && d.back() == '\\') d.pop_back();
  std::string p = program;
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  return AnsiCompareText(d, p) == 0 ? ExtractFileName(FPictureFile) : FPictureFile;
}

void TBitmapForm::DropPicture() {
  delete Picture;
  Picture = nullptr;
  Invalidate();
}

void TBitmapForm::SetPictureFile(const std::string& FileName) {
  if (FileName.empty()) {
    DropPicture();
    FPictureFile = FileName;
    return;
  }
  // A bare name lies in the program directory.
  auto resolved = [](const std::string& Name) {
    if (!ExtractFilePath(Name).empty()) return Name;
    std::string program, path;
    ProgramDir(program);
    AddPath(program, Name, path);
    return path;
  };
  const std::string path = resolved(FileName);
  // The file held already, under either spelling (a window copying another's
  // name gets it bare), is not read again.
  if (Picture && (AnsiCompareText(FileName, FPictureFile) == 0 ||
                  (!FPictureFile.empty() && AnsiCompareText(path, resolved(FPictureFile)) == 0))) {
    FPictureFile = FileName;
    return;
  }
  // A failed load keeps the picture there was and its name.
  TBitmap* loaded = new TBitmap;
  bool failed = false;
  try {
    loaded->LoadFromFile(path);
  } catch (Exception&) {
    failed = true;
  }
  if (failed || loaded->Empty()) {
    delete loaded;
    if (!Picture || Picture->Empty()) DropPicture();
  } else {
    delete Picture;
    Picture = loaded;
    Invalidate();
  }
  if (!failed) FPictureFile = FileName;
}

void TBitmapForm::SetTile(bool Value) {
  if (FTile == Value) return;
  FTile = Value;
  if (PictureShown()) Invalidate();
}

void TBitmapForm::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  if (PictureShown()) Invalidate();
}

void TBitmapForm::SetShowPicture(bool Value) {
  if (FShowPicture == Value) return;
  FShowPicture = Value;
  // Tests the bitmap alone, so switching the picture off repaints just as switching it on does.
  if (!IsPictureEmpty()) Invalidate();
}

void TBitmapForm::Invalidate() {
  TEdgedForm::Invalidate();
  if (!PictureShown()) return;
  TPictureLayout L = LayoutPicture(ClientWidth(), ClientHeight(), Picture->Width(), Picture->Height(), FStretch, FTile);
  // An invalid layout leaves old numbers in the fields below, and this flag keeps PaintPicture
  // from using them.
  FLayoutValid = L.Valid;
  if (!L.Valid) return;
  DrawWidth = L.DrawWidth;
  DrawHeight = L.DrawHeight;
  FitToWidth = L.FitToWidth;
  TilesX = L.TilesX;
  TilesY = L.TilesY;
  OffsetX = L.OffsetX;
  OffsetY = L.OffsetY;
}

void TBitmapForm::PaintPicture(const TRect& R) {
  if (!FLayoutValid) return;
  TPictureLayout L;
  L.Valid = true;
  L.DrawWidth = DrawWidth;
  L.DrawHeight = DrawHeight;
  L.FitToWidth = FitToWidth;
  L.TilesX = TilesX;
  L.TilesY = TilesY;
  L.OffsetX = OffsetX;
  L.OffsetY = OffsetY;
  bool natural = !FStretch;
  for (const TRect& d : PictureCopies(L, Picture->Width(), Picture->Height(), FStretch, FTile, R)) {
    // Without stretching the rectangles have the picture's own size, so the corner is enough.
    if (natural) Canvas()->Draw(d.left, d.top, Picture);
    else Canvas()->StretchDraw(d, Picture);
  }
}

void TBitmapForm::WMSize(TMessage& Message) {
  // Comes before the base class, so the layout fits the new client size before any painting that
  // follows.
  if (PictureShown()) Invalidate();
  TEdgedForm::WMSize(Message);
}

void TBitmapForm::WMActivate(TMessage& Message) {
  // At such low depths colours usually come from a palette shared between windows, so the picture
  // is painted anew when the window becomes active.
  if (LOWORD(Message.WParam) != WA_INACTIVE && PictureShown() && GetColourDepth() < kMinEdgeColourDepth) Invalidate();
  TEdgedForm::Dispatch(Message);
}

void TBitmapForm::WMPaint(TMessage& Message) {
  if (PictureShown() && !IsIconic(Handle())) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    Canvas()->SetHandle(dc);
    PaintPicture(ps.rcPaint);
    // The DC is valid only until EndPaint, so the canvas lets go of it first.
    Canvas()->SetHandle(0);
    EndPaint(Handle(), &ps);
    // The platform paints the controls and the edges over the picture in the
    // same pass, so the update rectangle needs no second round.
  }
  TEdgedForm::Dispatch(Message);
}

void TBitmapForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE: WMSize(Message); return;
    case WM_ACTIVATE: WMActivate(Message); return;
    case WM_PAINT: WMPaint(Message); return;
    default: TEdgedForm::Dispatch(Message); return;
  }
}
