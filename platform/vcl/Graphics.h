// Colours, fonts, pens, brushes, the canvas and pictures of the class library,
// and the GDI calls the system makes on device contexts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Classes.h"
#include "WinGdi.h"
#include "WinUser.h"

// $00BBGGRR, red in the low byte; system colours are $80000000 + the COLOR_ index.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SysColor(int Index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(Index)); }
constexpr TColor clScrollBar = SysColor(0);
constexpr TColor clBackground = SysColor(1);
constexpr TColor clActiveCaption = SysColor(2);
constexpr TColor clInactiveCaption = SysColor(3);
constexpr TColor clMenu = SysColor(4);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowFrame = SysColor(6);
constexpr TColor clMenuText = SysColor(7);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clCaptionText = SysColor(9);
constexpr TColor clActiveBorder = SysColor(10);
constexpr TColor clInactiveBorder = SysColor(11);
constexpr TColor clAppWorkSpace = SysColor(12);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clInactiveCaptionText = SysColor(19);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);
constexpr TColor clInfoText = SysColor(23);
constexpr TColor clInfoBk = SysColor(24);

// The identifier table: 16 fixed colours, 25 system colours and clNone.
bool ColorToIdent(TColor Color, std::string& Ident);
bool IdentToColor(const std::string& Ident, TColor& Color);  // case ignored
// The identifier, else "$" and eight upper-case hex digits.
std::string ColorToString(TColor Color);
// An identifier, else a number (decimal or "$" hex); raises EConvertError otherwise.
TColor StringToColor(const std::string& S);
// System colours resolved to RGB from the Windows 95 scheme.
TColor ColorToRGB(TColor Color);
std::uint32_t GetSysColor(int Index);

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;  // a set of TFontStyle bits

// A font: Name as written (fontconfig picks the face), Size in points, Height in
// pixels at 96 pixels per inch (negative: character height), a colour of its own.
class TFont : public TPersistent {
public:
  TFont();
  std::string Name() const { return FName; }
  void SetName(const std::string& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Size() const;
  void SetSize(int Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  int PixelsPerInch = 96;
  void Assign(TPersistent* Source) override;
  bool Equals(const TFont& Other) const;
  TNotifyEvent OnChange;

private:
  void Changed();
  std::string FName;
  TColor FColor;
  int FHeight;
  TFontStyles FStyle = 0;
};

// ---- Device contexts and the GDI calls over them.
//
// A device context (HDC) of the stand-in is a canvas's handle, or a window's:
// GetWindowDC gives one for a whole form, frame included. Qt paints only inside
// a paint event, so a window's context draws while that window is being painted;
// drawing on it at any other time asks the window to repaint its frame instead
// (its non-client painting then draws again). Contexts of windows need no
// release; ReleaseDC may be called as usual.

using TRect = RECT;
using TPoint = POINT;
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TPoint Point(int X, int Y) { return TPoint{X, Y}; }

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

using TSize = SIZE;

// DrawText / DrawTextEx formats.
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
               DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
               DT_END_ELLIPSIS = 0x8000, DT_HIDEPREFIX = 0x100000;
struct DRAWTEXTPARAMS {
  UINT cbSize = sizeof(DRAWTEXTPARAMS);
  int iTabLength = 0;
  int iLeftMargin = 0;
  int iRightMargin = 0;
  UINT uiLengthDrawn = 0;
};

// DrawEdge.
constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
               EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF, BF_MIDDLE = 0x800,
               BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;

// Raster operations (BitBlt, StretchBlt, CopyMode).
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

int DrawText(HDC Dc, const char* Text, int Count, RECT* Rect, UINT Format);
int DrawTextEx(HDC Dc, const char* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params);
BOOL GetTextExtentPoint32(HDC Dc, const char* Text, int Count, SIZE* Size);
BOOL DrawEdge(HDC Dc, RECT* Rect, UINT Edge, UINT Flags);
// The icon at its natural size (32 x 32 for the system's icons).
BOOL DrawIcon(HDC Dc, int X, int Y, HICON Icon);
// The icon at Width x Height (0 and 0: 32 x 32), the picture of the nearest size.
constexpr UINT DI_MASK = 0x1, DI_IMAGE = 0x2, DI_NORMAL = 0x3;
BOOL DrawIconEx(HDC Dc, int X, int Y, HICON Icon, int Width, int Height, UINT Step, std::uintptr_t Brush, UINT Flags);
BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop);
// Stretching copies the nearest source pixel, as SRCCOPY's default mode does.
BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int WSrc, int HSrc,
                DWORD Rop);
// The whole window of a form (or of a windowed control), frame included.
HDC GetWindowDC(HWND Wnd);
// Between BeginPaint and EndPaint: the client area of the window being painted
// and the part that needs painting.
struct PAINTSTRUCT {
  HDC hdc = 0;
  BOOL fErase = FALSE;
  RECT rcPaint;
};
HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint);
BOOL EndPaint(HWND Wnd, const PAINTSTRUCT* Paint);
constexpr UINT RDW_INVALIDATE = 0x1, RDW_INTERNALPAINT = 0x2, RDW_ERASE = 0x4, RDW_VALIDATE = 0x8,
               RDW_NOINTERNALPAINT = 0x10, RDW_NOERASE = 0x20, RDW_NOCHILDREN = 0x40, RDW_ALLCHILDREN = 0x80,
               RDW_UPDATENOW = 0x100, RDW_ERASENOW = 0x200, RDW_FRAME = 0x400, RDW_NOFRAME = 0x800;
// Repaints a window of ours (client area, and with RDW_FRAME its frame).
BOOL RedrawWindow(HWND Wnd, const RECT* Update, void* Region, UINT Flags);

// Fonts as GDI describes them, and the system's non-client metrics
// (SystemParametersInfo with SPI_GETNONCLIENTMETRICS, cbSize 340).
struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
struct NONCLIENTMETRICS {
  UINT cbSize = 340;
  int iBorderWidth = 0;
  int iScrollWidth = 0;
  int iScrollHeight = 0;
  int iCaptionWidth = 0;
  int iCaptionHeight = 0;
  LOGFONT lfCaptionFont;
  int iSmCaptionWidth = 0;
  int iSmCaptionHeight = 0;
  LOGFONT lfSmCaptionFont;
  int iMenuWidth = 0;
  int iMenuHeight = 0;
  LOGFONT lfMenuFont;
  LOGFONT lfStatusFont;
  LOGFONT lfMessageFont;
};
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;

// The system's message-box icons, for LoadIcon(0, ...).
constexpr int IDI_HAND_ID = 32513, IDI_QUESTION_ID = 32514, IDI_EXCLAMATION_ID = 32515, IDI_ASTERISK_ID = 32516;

// ---- Pens and brushes.

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
                pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TPen : public TPersistent {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

private:
  void Changed();
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

class TBrush : public TPersistent {
public:
  TColor Color() const { return FColor; }
  // A colour makes a clear brush solid again, as in the class library.
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

private:
  void Changed();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// ---- Pictures.

class TCanvas;

// A picture that a canvas can draw.
class TGraphic : public TPersistent {
public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  TNotifyEvent OnChange;

protected:
  void Changed();
};

class EInvalidGraphic : public Exception { public: using Exception::Exception; };
class EFOpenError : public Exception { public: using Exception::Exception; };
class EFCreateError : public Exception { public: using Exception::Exception; };

// A device-independent bitmap: .BMP files in and out, a canvas to draw on it.
class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // Resizing keeps the picture's top left; new pixels are white.
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetSize(int AWidth, int AHeight);
  // Windows paths. Only the BMP format is read, as the platform's bitmap reads:
  // EFOpenError when the file cannot be opened, EInvalidGraphic when it holds no
  // bitmap; EFCreateError when the file cannot be written.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  // A bitmap of the program's resources ("TOPRAINBOW"); EResNotFound when none.
  void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
  void Assign(TPersistent* Source) override;
  TCanvas* Canvas();
  TColor Pixel(int X, int Y) const;  // the colour at a point, -1 outside

  struct Data;
  Data* Image() const { return FData; }  // the private part

private:
  Data* FData;
  TCanvas* FCanvas = nullptr;
};

class EResNotFound : public Exception { public: using Exception::Exception; };

// An icon handle with its picture (32 x 32 unless the file says otherwise).
class TIcon : public TGraphic {
public:
  ~TIcon() override;
  bool Empty() const override { return FHandle == 0; }
  int Width() const override;
  int Height() const override;
  HICON Handle() const { return FHandle; }
  // The icon takes the handle (and frees it when it goes, unless it is shared).
  void SetHandle(HICON Value);
  HICON ReleaseHandle();
  void Assign(TPersistent* Source) override;

private:
  HICON FHandle = 0;
};

// Any picture: a bitmap or an icon; files are bitmaps (.BMP).
class TPicture : public TPersistent {
public:
  ~TPicture() override;
  TGraphic* Graphic() const { return FGraphic; }
  void SetGraphic(TGraphic* Value);  // copies Value (nullptr empties the picture)
  // The picture as a bitmap (an empty one is made when it holds something else).
  TBitmap* Bitmap();
  TIcon* Icon();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

private:
  void Changed();
  void Take(TGraphic* G);
  TGraphic* FGraphic = nullptr;
};

// ---- The canvas.

// Draws by GDI's rules: a line leaves out its end point; a rectangle's right and
// bottom edges are outside it; TextOut puts the text's top left at the point,
// on the brush's colour unless the brush is clear. A canvas draws on a bitmap,
// on a control while it paints, or on any device context given to SetHandle.
class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;

  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPen* Pen() const { return FPen; }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* Brush() const { return FBrush; }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  DWORD CopyMode = SRCCOPY;
  TPoint PenPos;

  // The device context the canvas draws on; made on first use (a bitmap's
  // canvas has its own; a canvas with none raises EInvalidOperation).
  HDC Handle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != 0; }

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.left, R.top, R.right, R.bottom); }
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  // A rectangle with corners rounded by ellipses X3 wide and Y3 high.
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void Polygon(const TPoint* Points, int Count);
  void Polyline(const TPoint* Points, int Count);
  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& Src);
  void TextOut(int X, int Y, const std::string& Text);
  // The text clipped to R, its top left at (X, Y); the brush fills R first.
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  int TextWidth(const std::string& Text);
  // The largest TextWidth of the texts (0 for none); a long list is measured
  // on several threads at once.
  int WidestTextWidth(const std::vector<std::string>& Texts);
  int TextHeight(const std::string& Text);
  TSize TextExtent(const std::string& Text);
  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Color);
  // A dotted frame drawn by inverting, so a second call takes it away.
  void DrawFocusRect(const TRect& R);

protected:
  // The context a canvas without one draws on (0: none).
  virtual HDC CreateHandle();

private:
  friend class TBitmap;
  HDC RequireHandle();
  TFont* FFont;
  TPen* FPen;
  TBrush* FBrush;
  HDC FHandle = 0;
  TBitmap* FBitmap = nullptr;  // the bitmap whose canvas this is
};

// The class library's 3-D frame: TopColor on the top and left, BottomColor on the
// bottom and right, Width rings; Rect shrinks by the rings drawn.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// Tests: the face fontconfig is asked for in place of a font name.
void SubstituteFontForTest(const std::string& Name, const std::string& Face);
