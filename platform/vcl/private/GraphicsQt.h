// The Qt side of the canvas, the pictures and the device contexts. Only
// platform/vcl's .cpp files include this.
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>

#include "../Graphics.h"

struct TBitmap::Data {
  QImage Image;  // null while either side is 0
  int Width = 0;
  int Height = 0;
};

namespace vclpriv {

// The face asked of fontconfig for a font, its pixel size, weight and style.
QFont ToQFont(const TFont& Font);
// After a face is substituted: the fonts made before name the old face.
void ForgetMadeFonts();
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

// The picture of an icon handle at a size (the system's own icons are drawn here).
QImage IconImage(HICON Icon, int Size);

// What a device context draws on. A painter of a paint in progress (with the
// context's origin and clip in the painter's coordinates), or an image (a
// bitmap's; a painter is made per call), or nothing: then Deferred asks for a
// repaint.
struct DeviceTarget {
  QPainter* Painter = nullptr;
  QImage* Image = nullptr;
  QPoint Origin;
  QRect Clip;  // in the context's coordinates; null for none
  std::function<void()> Deferred;
  bool Valid = false;
};
DeviceTarget ResolveDC(HDC Dc);

// A context for a painter while it paints (the graphic controls' canvases); it
// resolves to nothing once unregistered.
HDC RegisterPainterDC(QPainter* Painter, QPoint Origin, QRect Clip);
void UnregisterPainterDC(HDC Dc);

// The windows being painted now: their whole-window and client contexts resolve
// to the painter; at any other time drawing on them asks for a repaint.
struct WindowPaint {
  QPainter* Painter = nullptr;
  QPoint ClientOrigin;  // in the painter's (window) coordinates
  QRect ClientRect;     // in the painter's coordinates
  QRect Update;         // the part being painted, in client coordinates
};
void BeginWindowPaint(HWND Wnd, const WindowPaint& Paint);
void EndWindowPaint(HWND Wnd);
const WindowPaint* WindowPainting(HWND Wnd);
HDC ClientDC(HWND Wnd);
// Asks a window of ours to repaint its frame (Frame) or its client area.
void InvalidateWindow(HWND Wnd, bool Frame, const QRect* ClientPart = nullptr);

// Text as DrawText lays it out: lines broken at CR LF, LF and lone CR, words
// wrapped at blanks with DT_WORDBREAK (a word wider than the line stays whole,
// or is broken where it overflows with DT_EDITCONTROL),
// "&" prefixes taken out unless DT_NOPREFIX.
struct TextLine {
  QString Text;
  int Underline = -1;  // the index of the character after the "&"
  int Width = 0;
};
// A font's metrics, with the widths of texts measured before in any font
// alike: shaping a text costs far more than a look-up, and captions are
// measured again at every layout and paint.
class TextMetrics {
public:
  explicit TextMetrics(const QFont& Font);
  int Advance(const QString& Text) const;
  int Height() const { return FMetrics.height(); }
  int Ascent() const { return FMetrics.ascent(); }
  const QFontMetrics& Metrics() const { return FMetrics; }

private:
  QFontMetrics FMetrics;
  QString FKey;
};
std::vector<TextLine> LayoutText(const TextMetrics& Metrics, const std::string& Text, int Width, UINT Format);
QString ToQText(const std::string& S);

}  // namespace vclpriv
