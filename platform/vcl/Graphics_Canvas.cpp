// The canvas, device contexts and the GDI calls over them, on QPainter.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QGuiApplication>
#include <QIcon>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Graphics.h"
#include "private/GraphicsQt.h"
#include "private/WinQt.h"

namespace {

// Context numbers: kinds in the bits above 40, the rest a window handle or a
// serial number.
constexpr std::uint64_t kKindShift = 40;
// Kind 0 is given to nothing, so a zero context falls through to the default case of ResolveDC.
constexpr std::uint64_t kCanvasKind = 1, kWindowKind = 2, kClientKind = 3, kPainterKind = 4;
// The value must stay below 2^40, or it would spill into the kind bits. Kind 2 with window handle
// 5 gives (2 << 40) | 5, and KindOf and ValueOf take the two apart again.
HDC MakeDC(std::uint64_t Kind, std::uint64_t Value) { return static_cast<HDC>((Kind << kKindShift) | Value); }
std::uint64_t KindOf(HDC Dc) { return static_cast<std::uint64_t>(Dc) >> kKindShift; }
std::uint64_t ValueOf(HDC Dc) { return static_cast<std::uint64_t>(Dc) & ((std::uint64_t(1) << kKindShift) - 1); }

// Bitmap and painter contexts draw on the same counter, so a number is not handed out twice and a
// stale context misses its map instead of reaching a newer entry.
std::uint64_t gNextSerial = 1;
// A bitmap canvas's own context -> its bitmap.
std::map<HDC, TBitmap*>& BitmapDCs() {
  static std::map<HDC, TBitmap*> m;
  return m;
}
// The painter is borrowed, not owned. Clip is in the context's own coordinates, because DcPainter
// applies it after moving to Origin.
struct PainterEntry {
  QPainter* Painter;
  QPoint Origin;
  QRect Clip;
};
std::map<HDC, PainterEntry>& PainterDCs() {
  static std::map<HDC, PainterEntry> m;
  return m;
}
// A window has an entry here from BeginWindowPaint to EndWindowPaint; ResolveDC decides by this
// whether a window context can draw now or must ask for a repaint.
std::map<HWND, vclpriv::WindowPaint>& Painting() {
  static std::map<HWND, vclpriv::WindowPaint> m;
  return m;
}
// The canvas last bound to a context gives the context its font, pen and brush.
std::map<HDC, TCanvas*>& CanvasOfDC() {
  static std::map<HDC, TCanvas*> m;
  return m;
}

// Keys are upper-cased face names, values the faces MakeQFont takes in their place.
std::map<std::string, std::string>& TestFaces() {
  static std::map<std::string, std::string> m;
  return m;
}

// Must run before InstalledFace first looks up a name, since that function remembers its pick for
// good. ToQFont calls it first for that reason.
void InstallSubstitutes() {
  static bool done = false;
  if (done) return;
  done = true;
  // Fontconfig finds the metric twins of the Windows faces (Liberation); the
  // class library's bitmap faces have none, a sans face stands in.
  QFont::insertSubstitutions("Arial", {"Liberation Sans"});
  QFont::insertSubstitutions("Times New Roman", {"Liberation Serif"});
  QFont::insertSubstitutions("Courier New", {"Liberation Mono"});
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("MS Shell Dlg", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("MS Serif", {"Liberation Serif", "DejaVu Serif"});
  QFont::insertSubstitutions("System", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Small Fonts", {"Liberation Sans", "DejaVu Sans"});
}

// A graphic control's context keeps its origin and clip set up on the painter
// from its first drawing call until it is unregistered (or the painter serves
// another context): a save, translate and clip per call cost more than the
// short drawings of a control's paint. Each call leaves the composition mode and
// the render hints as it found them; what else it sets (pen, brush, font) every
// call sets for itself.
struct PainterBinding {
  QPainter* Painter = nullptr;
  HDC Dc = 0;
  QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
  QPainter::RenderHints Hints;
};
// There is one binding at a time. A non-null Painter means one save() on that painter is still
// waiting for its restore().
PainterBinding gBinding;

// Has to run while the bound painter is still alive and its save is the innermost one left; does
// nothing when no context is bound.
void Unbind() {
  if (!gBinding.Painter) return;
  gBinding.Painter->restore();
  gBinding = PainterBinding();
}

// A painter ready for one drawing call on a context: the context's origin and
// clip applied, restored afterwards. Without a painter the call draws nothing and
// the context's window is asked to repaint. A call that clips further asks for
// its own state (OwnState).
class DcPainter {
public:
  // Plain draws in the shared bound state, where a clip would leak into the next call on the
  // context. OwnState puts a further save around the call, so the clip goes with it.
  enum Use { Plain, OwnState };
  // Resolves the context and takes one of three ways: a bitmap gets a painter of its own for this
  // call, a context with a running painter borrows that one, and anything else leaves FPainter
  // null, so callers must test the object before drawing through it.
  explicit DcPainter(HDC Dc, Use U = Plain) : FTarget(vclpriv::ResolveDC(Dc)) {
    if (FTarget.Image) {
      // A null image cannot be painted on; FPainter stays null and the call is skipped like one
      // without a painter.
      if (FTarget.Image->isNull()) return;
      FOwn.begin(FTarget.Image);
      FPainter = &FOwn;
    } else if (FTarget.Painter) {
      FPainter = FTarget.Painter;
      if (KindOf(Dc) == kPainterKind) {
        // When the same context drew last, its origin and clip are still in place and nothing
        // needs setting up.
        if (gBinding.Dc != Dc) {
          // The old binding goes before the new save. On a shared painter the new origin would
          // otherwise be added to the old one.
          Unbind();
          FPainter->save();
          Prepare();
          // Mode and hints are recorded after Prepare, so the state the destructor goes back to
          // already has antialiasing off.
          gBinding = PainterBinding{FPainter, Dc, FPainter->compositionMode(), FPainter->renderHints()};
        }
        FBound = true;
        if (U == OwnState) {
          FPainter->save();
          FSaved = true;
        }
        return;
      }
      // A window context can resolve to the painter a control is bound to. The control's origin
      // and clip must be off it first, or they would combine with the window's.
      if (gBinding.Painter == FPainter) Unbind();
      FPainter->save();
      FSaved = true;
    } else {
      // The context is a window's outside its paint, so the drawing call turns into a request to
      // repaint.
      if (FTarget.Deferred) FTarget.Deferred();
      return;
    }
    Prepare();
  }
  ~DcPainter() {
    // With OwnState on a bound context both flags are set. The restore alone is enough then, as it
    // brings back the mode and hints along with the clip.
    if (FSaved) {
      FPainter->restore();
    } else if (FBound) {
      FPainter->setCompositionMode(gBinding.Mode);
      if (FPainter->renderHints() != gBinding.Hints) {
        // setRenderHints changes just the flags it is passed, so one call switches off what was
        // not set before and a second switches on what was.
        FPainter->setRenderHints(~gBinding.Hints, false);
        FPainter->setRenderHints(gBinding.Hints, true);
      }
    }
    if (FOwn.isActive()) FOwn.end();
  }
  DcPainter(const DcPainter&) = delete;
  DcPainter& operator=(const DcPainter&) = delete;
  QPainter* operator->() const { return FPainter; }
  explicit operator bool() const { return FPainter != nullptr; }
  QPainter* Get() const { return FPainter; }

private:
  // The translation comes first, so the clip moves with it: origin (10, 20) and clip (0, 0, 50,
  // 30) leave painter columns 10 to 59 and rows 20 to 49. IntersectClip keeps a clip the painter
  // already has, and a null rectangle adds none.
  void Prepare() {
    FPainter->translate(FTarget.Origin);
    if (!FTarget.Clip.isNull()) FPainter->setClipRect(FTarget.Clip, Qt::IntersectClip);
    FPainter->setRenderHint(QPainter::Antialiasing, false);
  }
  vclpriv::DeviceTarget FTarget;
  QPainter FOwn;
  QPainter* FPainter = nullptr;
  bool FSaved = false;
  bool FBound = false;
};

// Codes not listed are drawn source-over, so transparent source pixels leave the destination
// showing.
QPainter::CompositionMode ModeOfRop(DWORD Rop) {
  switch (Rop) {
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// The raster modes combine the pen with what is already there. Modes not listed draw as a plain
// copy of the pen colour.
QPainter::CompositionMode ModeOfPen(TPenMode Mode) {
  switch (Mode) {
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

QPen ToQPen(const TPen& Pen) {
  if (Pen.Style() == psClear) return QPen(Qt::NoPen);
  QPen p(vclpriv::ToQColor(Pen.Color()));
  // Width 0 in Qt is a cosmetic pen, one pixel wide under any transform. Widths of 1 and below
  // become 0, while 3 stays 3.
  p.setWidth(std::max(Pen.Width(), 1) == 1 ? 0 : Pen.Width());
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  switch (Pen.Style()) {
    case psDash: p.setStyle(Qt::DashLine); break;
    case psDot: p.setStyle(Qt::DotLine); break;
    case psDashDot: p.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: p.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  return p;
}

// The hatched styles paint just their lines in the brush colour and leave the gaps as they were.
QBrush ToQBrush(const TBrush& Brush) {
  QColor c = vclpriv::ToQColor(Brush.Color());
  switch (Brush.Style()) {
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(c, Qt::HorPattern);
    case bsVertical: return QBrush(c, Qt::VerPattern);
    case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
    case bsCross: return QBrush(c, Qt::CrossPattern);
    case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(c);
  }
}

// A one-pixel line without its end point, pixel by pixel as GDI draws it.
void GdiLine(QPainter* P, const TPen& Pen, int X0, int Y0, int X1, int Y1) {
  if (Pen.Style() == psClear) return;
  P->setCompositionMode(ModeOfPen(Pen.Mode()));
  // Wide pens are left to QPainter's own line drawing; the rule about the missing end point is
  // kept below for pens of one pixel.
  if (Pen.Width() > 1) {
    P->setPen(ToQPen(Pen));
    P->drawLine(X0, Y0, X1, Y1);
    return;
  }
  QColor c = vclpriv::ToQColor(Pen.Color());
  if (Pen.Style() == psSolid || Pen.Style() == psInsideFrame) {
    if (Y0 == Y1) {
      if (X0 == X1) return;
      // The start is included and the end left out in both directions: from 2 to 6 fills columns 2
      // to 5, from 6 to 2 fills columns 3 to 6.
      int a = X1 > X0 ? X0 : X1 + 1, b = X1 > X0 ? X1 - 1 : X0;
      P->fillRect(QRect(QPoint(a, Y0), QPoint(b, Y0)), c);
      return;
    }
    if (X0 == X1) {
      // The same rule for rows: from 5 to 1 fills rows 2 to 5.
      int a = Y1 > Y0 ? Y0 : Y1 + 1, b = Y1 > Y0 ? Y1 - 1 : Y0;
      P->fillRect(QRect(QPoint(X0, a), QPoint(X0, b)), c);
      return;
    }
  }
  // Bresenham, the last point left out; dashes by a simple on/off count.
  int dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0);
  int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
  // err starts as dx plus the negative dy, and its double decides the steps in x and y. From (0,0)
  // to (3,1) err starts at 2 and the pixels drawn are (0,0), (1,0) and (2,1); the loop ends on
  // reaching (3,1) without drawing it.
  int err = dx + dy, x = X0, y = Y0, n = 0;
  // With nothing off, the test in the loop holds for every pixel, which gives the solid line.
  int on = 1000, off = 0;
  switch (Pen.Style()) {
    case psDash: on = 6; off = 2; break;
    case psDot: on = 1; off = 1; break;
    case psDashDot: case psDashDotDot: on = 3; off = 2; break;
    default: break;
  }
  P->setPen(QPen(c, 0));
  while (x != X1 || y != Y1) {
    // n counts from the start of this line, so the pattern begins afresh with each call. A dash
    // draws pixels 0 to 5, skips 6 and 7, and starts again at 8.
    if (n % (on + off) < on) P->drawPoint(x, y);
    ++n;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Returns nullptr when no canvas is bound to the context; StateOf turns that into the default
// state.
TCanvas* StateCanvas(HDC Dc) {
  auto it = CanvasOfDC().find(Dc);
  return it == CanvasOfDC().end() ? nullptr : it->second;
}

// The default state of a context that no canvas has spoken for.
TCanvas& DefaultState() {
  static TCanvas* c = [] {
    auto* k = new TCanvas;
    // DoDrawText paints a background box behind text unless the brush is clear, so text on an
    // unbound context gets none.
    k->Brush()->SetStyle(bsClear);
    return k;
  }();
  return *c;
}

TCanvas& StateOf(HDC Dc) {
  TCanvas* c = StateCanvas(Dc);
  return c ? *c : DefaultState();
}

// Tab stops lie every 8 characters, not at pixel positions. In "ab" followed by a tab, two
// characters are out, so 6 blanks follow; a tab already on a stop adds a full 8.
QString ExpandTabs(const QString& S) {
  QString out;
  for (QChar ch : S) {
    if (ch == '\t') {
      int n = 8 - static_cast<int>(out.size() % 8);
      out += QString(n, ' ');
    } else {
      out += ch;
    }
  }
  return out;
}

// Takes the "&" prefixes out of a paragraph: "&&" is one "&", "&x" underlines x.
QString StripPrefix(const QString& S, int& Underline) {
  // Underline is an index into the stripped text, or -1 for none. "Save &As" gives "Save As" and
  // 5. With several single prefixes the last one wins.
  QString out;
  Underline = -1;
  for (qsizetype i = 0; i < S.size(); ++i) {
    if (S[i] == '&') {
      if (i + 1 < S.size() && S[i + 1] == '&') {
        out += '&';
        ++i;
        continue;
      }
      // A lone "&" at the very end is dropped and underlines nothing.
      if (i + 1 < S.size()) Underline = static_cast<int>(out.size());
      continue;
    }
    out += S[i];
  }
  return out;
}

// Shortens from the end until the text and its three dots fit. When not even the dots fit, they
// are returned all the same, so the result can be wider than Width.
QString Elide(const vclpriv::TextMetrics& Fm, const QString& S, int Width) {
  if (Fm.Advance(S) <= Width) return S;
  QString t = S;
  while (!t.isEmpty() && Fm.Advance(t + "...") > Width) t.chop(1);
  return t + "...";
}

// Takes font and colours from the canvas bound to the context, lays the text out in lines, then
// either measures or draws. The return value is the height of all the lines in both cases, even
// when there is no painter.
int DoDrawText(HDC Dc, const std::string& Text, RECT* R, UINT Fmt) {
  if (!R) return 0;
  TCanvas& st = StateOf(Dc);
  QFont font = vclpriv::ToQFont(*st.Font());
  vclpriv::TextMetrics fm(font);
  int width = R->right - R->left;
  std::vector<vclpriv::TextLine> lines = vclpriv::LayoutText(fm, Text, width, Fmt);
  int lh = fm.Height();
  int total = lh * static_cast<int>(lines.size());
  // Measuring returns before a DcPainter is made, so it works outside a paint and does not trigger
  // a repaint.
  if (Fmt & DT_CALCRECT) {
    int w = 0;
    for (auto& l : lines) w = std::max(w, l.Width);
    if (lines.empty()) w = 0;
    // The rectangle takes the widest line: narrower than asked, or wider for a
    // word that does not fit.
    R->right = R->left + w;
    R->bottom = R->top + total;
    return total;
  }
  DcPainter p(Dc, DcPainter::OwnState);
  if (!p) return total;
  p->setFont(font);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // This clip is why the painter was asked for with OwnState: it must not stay on a bound context
  // after the call.
  if (!(Fmt & DT_NOCLIP)) p->setClipRect(QRect(R->left, R->top, width, R->bottom - R->top), Qt::IntersectClip);
  int y = R->top;
  if (Fmt & DT_SINGLELINE) {
    if (Fmt & DT_VCENTER) y = R->top + (R->bottom - R->top - lh) / 2;
    else if (Fmt & DT_BOTTOM) y = R->bottom - lh;
  }
  QColor text = vclpriv::ToQColor(st.Font()->Color());
  bool opaque = st.Brush()->Style() != bsClear;
  QColor back = vclpriv::ToQColor(st.Brush()->Color());
  for (auto& l : lines) {
    QString s = l.Text;
    int lw = l.Width;
    if ((Fmt & DT_END_ELLIPSIS) && lw > width) {
      s = Elide(fm, s, width);
      // The shortened text is measured again, since centring, right alignment and the background
      // box all go by its width.
      lw = fm.Advance(s);
    }
    int x = R->left;
    if (Fmt & DT_CENTER) x = R->left + (width - lw) / 2;
    else if (Fmt & DT_RIGHT) x = R->right - lw;
    // The box covers the line's own width and the font's height, not the whole rectangle.
    if (opaque) p->fillRect(QRect(x, y, lw, lh), back);
    p->setPen(text);
    // drawText places text by its baseline, while y is the top of the line.
    p->drawText(x, y + fm.Ascent(), s);
    // The index was found before the ellipsis shortened the text, so it may now lie past the end.
    if (l.Underline >= 0 && l.Underline < s.size() && !(Fmt & DT_HIDEPREFIX)) {
      int ux = x + fm.Advance(s.left(l.Underline));
      int uw = fm.Advance(s.mid(l.Underline, 1));
      int uy = y + fm.Ascent() + std::max(1, fm.Metrics().underlinePos());
      p->fillRect(QRect(ux, uy, uw, std::max(1, fm.Metrics().lineWidth())), text);
    }
    y += lh;
  }
  return total;
}

// Sets no composition mode, so a fill is not affected by the canvas's pen mode.
void FillWith(HDC Dc, const QRect& R, const QBrush& B) {
  DcPainter p(Dc);
  if (!p) return;
  p->fillRect(R, B);
}

// Built from a size, because a QRect made from two corners counts the second one as inside, while
// a RECT's right and bottom lie one past the last pixel.
QRect QRectOf(const RECT& R) { return QRect(R.left, R.top, R.right - R.left, R.bottom - R.top); }

// The picture behind a source context (a bitmap's canvas); nullptr for any other.
const QImage* SourceImage(HDC Dc) {
  // The pointer leads to the bitmap's live image, not to a copy, so a caller that may draw on the
  // same bitmap must copy what it needs first.
  vclpriv::DeviceTarget t = vclpriv::ResolveDC(Dc);
  return t.Image;
}

}  // namespace

namespace vclpriv {

// ColorToRGB turns system colours into real ones first. The low byte is red: 0xFF8000 gives red 0,
// green 128 and blue 255.
QColor ToQColor(TColor Color) {
  TColor c = ColorToRGB(Color);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The reverse byte order of ToQColor's reading; alpha is lost.
TColor FromQColor(const QColor& C) { return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16)); }

namespace {
// Fonts made from a name, a height and a style, kept so that every text drawn or
// measured in one of them reuses the same QFont: a fresh QFont resolves its font
// engine again (a few thousand instructions) at its first use.
struct MadeFont {
  // The name as it was asked for, not the face chosen for it. A change of substitution therefore
  // calls for ForgetMadeFonts.
  std::string Name;
  int Height;
  int Style;
  QFont Font;
};
std::vector<MadeFont>& MadeFonts() {
  static std::vector<MadeFont> v;
  return v;
}
constexpr size_t kMadeFontLimit = 64;

// A face that is not installed costs Qt a walk of fontconfig's sorted list of
// every font (a few milliseconds for each face and style) before it finds the
// face that stands in; the first installed substitute is named at once instead.
QString InstalledFace(const QString& Name) {
  // A pick is kept for the life of the process, so substitutions added after a name's first lookup
  // do not change its face.
  static QHash<QString, QString> chosen;
  auto c = chosen.constFind(Name);
  if (c != chosen.constEnd()) return *c;
  // The families are read once and case-folded, so faces match whatever their case and fonts
  // installed later are not noticed.
  static const QSet<QString> installed = [] {
    QSet<QString> s;
    for (const QString& f : QFontDatabase::families()) s.insert(f.toCaseFolded());
    return s;
  }();
  // The name itself stands when it is installed, or when none of its substitutes is; Qt's own
  // matching then decides.
  QString pick = Name;
  if (!installed.contains(Name.toCaseFolded()))
    for (const QString& sub : QFont::substitutes(Name))
      if (installed.contains(sub.toCaseFolded())) {
        pick = sub;
        break;
      }
  chosen.insert(Name, pick);
  return pick;
}

// A test substitution is applied before the search for an installed face, so the replacement face
// can itself be substituted.
QFont MakeQFont(const std::string& Name, int Height, int Style) {
  QFont f;
  auto it = TestFaces().find(UpperCase(Name));
  f.setFamily(InstalledFace(QString::fromStdString(it != TestFaces().end() ? it->second : Name)));
  f.setStyleHint(QFont::SansSerif);
  int h = Height;
  // A negative height is the size of the characters without the internal leading: -11 gives 11
  // pixels.
  if (h < 0) {
    f.setPixelSize(-h);
  } else if (h > 0) {
    // A positive height is the cell's (internal leading included).
    f.setPixelSize(h);
    QFontMetrics m(f);
    // The font is first made h pixels large and measured, then scaled by h over the measured cell.
    // For h = 16 and a measured height of 19 this is 256 / 19, rounded to 13. The result is kept
    // at 1 or more.
    if (m.height() > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(h) * h / m.height()))));
  } else {
    f.setPixelSize(11);
  }
  f.setBold(Style & fsBold);
  f.setItalic(Style & fsItalic);
  f.setUnderline(Style & fsUnderline);
  f.setStrikeOut(Style & fsStrikeOut);
  return f;
}
}  // namespace

// Fonts are returned by value, so callers keep theirs when the store is cleared.
QFont ToQFont(const TFont& F) {
  InstallSubstitutes();
  const std::string name = F.Name();
  const int height = F.Height(), style = static_cast<int>(F.Style());
  std::vector<MadeFont>& made = MadeFonts();
  for (const MadeFont& m : made)
    if (m.Height == height && m.Style == style && m.Name == name) return m.Font;
  // The whole store is dropped at the limit instead of tracking ages; this also bounds the linear
  // search above.
  if (made.size() >= kMadeFontLimit) made.clear();
  made.push_back({name, height, style, MakeQFont(name, height, style)});
  return made.back().Font;
}

void ForgetMadeFonts() { MadeFonts().clear(); }

// Goes by the length and not by a terminator, so zero bytes inside the string are kept.
QString ToQText(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }

namespace {
// Widths by font key and text; emptied whole when it grows past its bound.
QHash<QString, int>& Advances() {
  // Shared by all TextMetrics objects, so a width measured through one is found by the next one
  // made for an equal font.
  static QHash<QString, int> h;
  return h;
}
constexpr qsizetype kAdvanceLimit = 16384;
}  // namespace

// What decides a text's width, packed into a string: QFont::key() formats
// every field as text and costs more than the shaping it saves on short texts.
static QString FontKey(const QFont& F) {
  // Twelve values of four units each fill this array exactly. A further put() needs a larger
  // array.
  char16_t packed[48];
  int n = 0;
  auto put = [&](long long V) {
    // Each value goes in as four 16-bit units, lowest first, so the numeric part has a fixed
    // length and needs no separators.
    for (int i = 0; i < 4; ++i, V >>= 16) packed[n++] = static_cast<char16_t>(V & 0xFFFF);
  };
  put(F.pixelSize());
  // Scaling by 64 keeps fractions of a point apart in a whole number: 8.25 becomes 528.
  put(std::llround(F.pointSizeF() * 64));
  put(F.weight());
  put(F.style());
  put(F.stretch());
  put(F.styleStrategy());
  put(F.hintingPreference());
  put(F.capitalization());
  put(std::llround(F.letterSpacing() * 64));
  put(F.letterSpacingType());
  put(std::llround(F.wordSpacing() * 64));
  // One bit for each switch: fixed pitch with underline is 1 + 4 = 5.
  put((F.fixedPitch() ? 1 : 0) | (F.kerning() ? 2 : 0) | (F.underline() ? 4 : 0) | (F.strikeOut() ? 8 : 0) |
      (F.overline() ? 16 : 0));
  const QString family = F.family(), style = F.styleName();
  QString k;
  k.reserve(family.size() + style.size() + n + 2);
  k += family;
  // The separator ends the family, whose length varies. The one after the style name does the same
  // before Advance appends the text.
  k += QChar(0x1F);
  k.append(reinterpret_cast<const QChar*>(packed), n);
  k += style;
  k += QChar(0x1F);
  return k;
}

// Texts are measured in one font many times in a row.
static QString CachedFontKey(const QFont& F) {
  static QFont last;
  static QString key;
  // The key is empty just before the first call, as FontKey puts its separators into every result.
  if (key.isEmpty() || !(F == last)) {
    last = F;
    key = FontKey(F);
  }
  return key;
}

TextMetrics::TextMetrics(const QFont& Font) : FMetrics(Font), FKey(CachedFontKey(Font)) {}

int TextMetrics::Advance(const QString& Text) const {
  if (Text.isEmpty()) return 0;
  QHash<QString, int>& h = Advances();
  // Whatever changes a width must be part of FKey, or texts in two different fonts would share an
  // entry.
  QString key = FKey + Text;
  auto it = h.constFind(key);
  if (it != h.constEnd()) return *it;
  int w = FMetrics.horizontalAdvance(Text);
  // Clearing comes before the insert, so the new width survives it.
  if (h.size() >= kAdvanceLimit) h.clear();
  h.insert(key, w);
  return w;
}

// Splits the text into paragraphs, then for each one expands tabs, strips prefixes and wraps if
// asked. Each resulting line carries its own width and an underline index counted from its own
// start, so DoDrawText needs nothing of the paragraph.
std::vector<TextLine> LayoutText(const TextMetrics& Fm, const std::string& Text, int Width, UINT Format) {
  QString all = ToQText(Text);
  std::vector<QString> paras;
  if (Format & DT_SINGLELINE) {
    // Line breaks are removed, not replaced by blanks: "a", a break and "b" become "ab".
    QString s;
    for (QChar c : all)
      if (c != '\r' && c != '\n') s += c;
    paras.push_back(s);
  } else {
    QString cur;
    for (qsizetype i = 0; i < all.size(); ++i) {
      QChar c = all[i];
      if (c == '\r') {
        // A carriage return and the line feed after it make one break; either of them alone makes
        // one too. A break at the end of the text leaves an empty last paragraph.
        if (i + 1 < all.size() && all[i + 1] == '\n') ++i;
        paras.push_back(cur);
        cur.clear();
      } else if (c == '\n') {
        paras.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    paras.push_back(cur);
  }
  std::vector<TextLine> out;
  for (QString p : paras) {
    // Tabs go before the prefixes, so that the underline index counts the blanks put in. An "&"
    // ahead of a tab therefore still takes up a column.
    if (Format & DT_EXPANDTABS) p = ExpandTabs(p);
    int ul = -1;
    if (!(Format & DT_NOPREFIX)) p = StripPrefix(p, ul);
    if (!(Format & DT_WORDBREAK) || (Format & DT_SINGLELINE) || Fm.Advance(p) <= Width) {
      out.push_back({p, ul, Fm.Advance(p)});
      continue;
    }
    // Greedy wrap at blanks; the blanks at a break are dropped.
    qsizetype start = 0;
    // With 10 pixels a character and a width of 70, "one two three" tries "one" (30), "one two"
    // (70) and the whole (130). The line ends after "two", and the next one starts at "three".
    while (start < p.size()) {
      qsizetype lineEnd = -1, i = start;
      qsizetype best = -1;
      while (i <= p.size()) {
        qsizetype wordEnd = i;
        while (wordEnd < p.size() && p[wordEnd] != ' ') ++wordEnd;
        QString candidate = p.mid(start, wordEnd - start);
        // The first word is accepted even when too wide, so that best is set and the outer loop
        // moves on.
        if (Fm.Advance(candidate) <= Width || best < 0) {
          best = wordEnd;
          if (Fm.Advance(candidate) > Width) break;  // one word wider than the line
        } else {
          break;
        }
        if (wordEnd >= p.size()) break;
        i = wordEnd + 1;
      }
      lineEnd = best;
      // DT_EDITCONTROL: a word wider than the line is broken where it overflows.
      if ((Format & DT_EDITCONTROL) && Fm.Advance(p.mid(start, lineEnd - start)) > Width) {
        // At least one character is taken however small the width is; with none the loop would not
        // advance.
        qsizetype fits = 1;
        while (start + fits < lineEnd && Fm.Advance(p.mid(start, fits + 1)) <= Width) ++fits;
        lineEnd = start + fits;
      }
      QString line = p.mid(start, lineEnd - start);
      while (line.endsWith(' ')) line.chop(1);
      // The index moves to the line that holds it: 5 in a line starting at 4 becomes 1. The other
      // lines get -1.
      int lineUl = ul >= start && ul < lineEnd ? static_cast<int>(ul - start) : -1;
      out.push_back({line, lineUl, Fm.Advance(line)});
      // Skipping the blanks here makes a continued line start with its word; blanks at the start
      // of a paragraph are kept on its first line.
      start = lineEnd;
      while (start < p.size() && p[start] == ' ') ++start;
    }
  }
  return out;
}

// Turns a context number into something to draw on: an image, a running painter with origin and
// clip, or a deferred repaint. A number no longer in its map returns before Valid is set.
DeviceTarget ResolveDC(HDC Dc) {
  DeviceTarget t;
  switch (KindOf(Dc)) {
    case kCanvasKind: {
      auto it = BitmapDCs().find(Dc);
      if (it == BitmapDCs().end()) return t;
      t.Image = &it->second->Image()->Image;
      t.Valid = true;
      return t;
    }
    case kPainterKind: {
      auto it = PainterDCs().find(Dc);
      if (it == PainterDCs().end()) return t;
      t.Painter = it->second.Painter;
      t.Origin = it->second.Origin;
      t.Clip = it->second.Clip;
      t.Valid = true;
      return t;
    }
    case kWindowKind:
    case kClientKind: {
      HWND w = static_cast<HWND>(ValueOf(Dc));
      bool frame = KindOf(Dc) == kWindowKind;
      t.Valid = true;
      // During the window's paint both window kinds use its painter. A client context is moved to
      // the client area and clipped to it, while a window context keeps the painter's own origin.
      if (const WindowPaint* p = WindowPainting(w)) {
        t.Painter = p->Painter;
        if (!frame) {
          t.Origin = p->ClientOrigin;
          t.Clip = QRect(QPoint(0, 0), p->ClientRect.size());
        }
        return t;
      }
      // The handle and the flag are captured by value, because the call outlives this function's
      // locals.
      t.Deferred = [w, frame] { InvalidateWindow(w, frame); };
      return t;
    }
    default: return t;
  }
}

// Just the pointer is stored, so the painter must stay alive until UnregisterPainterDC is called
// for the returned context.
HDC RegisterPainterDC(QPainter* Painter, QPoint Origin, QRect Clip) {
  HDC dc = MakeDC(kPainterKind, gNextSerial++);
  PainterDCs()[dc] = PainterEntry{Painter, Origin, Clip};
  return dc;
}

// The binding is undone first, while the painter can still be restored. The canvas entry goes too,
// so the dead number no longer leads to a canvas.
void UnregisterPainterDC(HDC Dc) {
  if (gBinding.Dc == Dc) Unbind();
  PainterDCs().erase(Dc);
  CanvasOfDC().erase(Dc);
}

// The record is copied and replaces an earlier one for the window; the painter it points to must
// last until EndWindowPaint.
void BeginWindowPaint(HWND Wnd, const WindowPaint& Paint) { Painting()[Wnd] = Paint; }
void EndWindowPaint(HWND Wnd) {
  auto it = Painting().find(Wnd);
  if (it == Painting().end()) return;
  // A control's context may still be bound to this painter, and its save must be undone before the
  // paint ends.
  if (gBinding.Painter == it->second.Painter) Unbind();
  Painting().erase(it);
}
// The pointer leads into the map and is good until EndWindowPaint removes the window's entry.
const WindowPaint* WindowPainting(HWND Wnd) {
  auto it = Painting().find(Wnd);
  return it == Painting().end() ? nullptr : &it->second;
}
HDC ClientDC(HWND Wnd) { return MakeDC(kClientKind, Wnd); }

}  // namespace vclpriv

// ---- The canvas

TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {}

TCanvas::~TCanvas() {
  // Takes this canvas out of the context maps before its font, pen and brush go, since StateOf
  // would otherwise hand out a destroyed canvas.
  SetHandle(0);
  delete FFont;
  delete FPen;
  delete FBrush;
}

// Without a bitmap there is no context to make, and the 0 returned here is what makes
// RequireHandle throw.
HDC TCanvas::CreateHandle() {
  if (!FBitmap) return 0;
  HDC dc = MakeDC(kCanvasKind, gNextSerial++);
  BitmapDCs()[dc] = FBitmap;
  return dc;
}

// The context is made on first use. While CreateHandle gives 0, each call tries again.
HDC TCanvas::Handle() {
  if (!FHandle) SetHandle(CreateHandle());
  return FHandle;
}

HDC TCanvas::RequireHandle() {
  HDC dc = Handle();
  if (!dc) throw EInvalidOperation("Canvas does not allow drawing");
  return dc;
}

void TCanvas::SetHandle(HDC Value) {
  if (FHandle == Value) return;
  if (FHandle) {
    auto it = CanvasOfDC().find(FHandle);
    // Another canvas may have been bound to the same context since; its entry must stay.
    if (it != CanvasOfDC().end() && it->second == this) CanvasOfDC().erase(it);
    // Bitmap contexts are made in CreateHandle and end here. Numbers of the other kinds belong to
    // whoever made them.
    if (KindOf(FHandle) == kCanvasKind) BitmapDCs().erase(FHandle);
  }
  FHandle = Value;
  // The canvas set last on a context takes it over, so GDI text calls on it use this canvas's font
  // and brush.
  if (FHandle) CanvasOfDC()[FHandle] = this;
}

void TCanvas::MoveTo(int X, int Y) { PenPos = Point(X, Y); }

void TCanvas::LineTo(int X, int Y) {
  DcPainter p(RequireHandle());
  if (p) GdiLine(p.Get(), *FPen, PenPos.x, PenPos.y, X, Y);
  // The position moves even when nothing could be drawn, so a following LineTo starts where it
  // should.
  PenPos = Point(X, Y);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  DcPainter p(RequireHandle());
  if (!p) return;
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  p->setCompositionMode(ModeOfPen(FPen->Mode()));
  bool pen = FPen->Style() != psClear;
  int w = pen ? std::max(FPen->Width(), 1) : 0;
  // With a pen the fill leaves a one-pixel border free: a rectangle from 0 to 10 fills 1 to 8, and
  // without a pen 0 to 9. A wide pen's strips are painted over the edge of this fill afterwards.
  if (FBrush->Style() != bsClear) p->fillRect(QRect(X1 + (pen ? 1 : 0), Y1 + (pen ? 1 : 0), X2 - X1 - (pen ? 2 : 0), Y2 - Y1 - (pen ? 2 : 0)), ToQBrush(*FBrush));
  if (!pen || X2 - X1 <= 0 || Y2 - Y1 <= 0) return;
  if (w == 1) {
    // The sides run in a circle and each leaves out its end point, which the next one starts with.
    // Every corner is so drawn once, which matters for pmXor, where a second drawing would cancel
    // the first.
    GdiLine(p.Get(), *FPen, X1, Y1, X2 - 1, Y1);
    GdiLine(p.Get(), *FPen, X2 - 1, Y1, X2 - 1, Y2 - 1);
    GdiLine(p.Get(), *FPen, X2 - 1, Y2 - 1, X1, Y2 - 1);
    GdiLine(p.Get(), *FPen, X1, Y2 - 1, X1, Y1);
  } else {
    // A wide pen stays inside the rectangle.
    QColor c = vclpriv::ToQColor(FPen->Color());
    p->fillRect(QRect(X1, Y1, X2 - X1, w), c);
    p->fillRect(QRect(X1, Y2 - w, X2 - X1, w), c);
    p->fillRect(QRect(X1, Y1, w, Y2 - Y1), c);
    p->fillRect(QRect(X2 - w, Y1, w, Y2 - Y1), c);
  }
}

void TCanvas::FillRect(const TRect& R) {
  // Returns before RequireHandle, so a clear brush draws nothing and does not throw on a canvas
  // without a context.
  if (FBrush->Style() == bsClear) return;
  FillWith(RequireHandle(), QRectOf(R), ToQBrush(*FBrush));
}

void TCanvas::FrameRect(const TRect& R) {
  DcPainter p(RequireHandle());
  if (!p || R.right <= R.left || R.bottom <= R.top) return;
  // The frame takes the brush's colour and is one pixel wide whatever the pen is.
  QColor c = vclpriv::ToQColor(FBrush->Color());
  p->fillRect(QRect(R.left, R.top, R.right - R.left, 1), c);
  p->fillRect(QRect(R.left, R.bottom - 1, R.right - R.left, 1), c);
  p->fillRect(QRect(R.left, R.top, 1, R.bottom - R.top), c);
  p->fillRect(QRect(R.right - 1, R.top, 1, R.bottom - R.top), c);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  DcPainter p(RequireHandle());
  if (!p) return;
  p->setCompositionMode(ModeOfPen(FPen->Mode()));
  p->setPen(ToQPen(*FPen));
  p->setBrush(ToQBrush(*FBrush));
  // A one-pixel outline reaches one pixel past the size QPainter is given, so (0, 0, 10, 10) is
  // passed as 9 by 9 to stay within pixels 0 to 9.
  p->drawEllipse(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  DcPainter p(RequireHandle());
  if (!p) return;
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  p->setCompositionMode(ModeOfPen(FPen->Mode()));
  QPen pen = ToQPen(*FPen);
  // The pen stays inside the rectangle, as a wide pen does in GDI's shapes.
  const int w = FPen->Style() == psClear ? 0 : std::max(FPen->Width(), 1);
  pen.setJoinStyle(Qt::MiterJoin);
  p->setPen(pen);
  p->setBrush(ToQBrush(*FBrush));
  // The stroke lies half on each side of its path. A pen of 3 in a rectangle from 0 to 20 moves
  // the path to 1.5 and 18.5, and the stroke then reaches just the edges.
  const qreal inset = w / 2.0;
  QRectF r(X1 + inset, Y1 + inset, X2 - X1 - 2 * inset, Y2 - Y1 - 2 * inset);
  // X3 and Y3 are the full width and height of the corner ellipse, while QPainter wants its radii.
  p->drawRoundedRect(r, X3 / 2.0, Y3 / 2.0);
}

// drawPolygon joins the last point to the first, so the caller need not repeat it. The pen
// position is not moved.
void TCanvas::Polygon(const TPoint* Points, int Count) {
  if (Count <= 0) return;
  DcPainter p(RequireHandle());
  if (!p) return;
  QPolygon poly;
  for (int i = 0; i < Count; ++i) poly << QPoint(Points[i].x, Points[i].y);
  p->setCompositionMode(ModeOfPen(FPen->Mode()));
  p->setPen(ToQPen(*FPen));
  p->setBrush(ToQBrush(*FBrush));
  p->drawPolygon(poly);
}

void TCanvas::Polyline(const TPoint* Points, int Count) {
  if (Count <= 0) return;
  // The pen position starts at the first point and ends at the last, as with MoveTo and a run of
  // LineTo calls.
  MoveTo(Points[0].x, Points[0].y);
  if (Count == 1) return;
  // One painter for all the segments: a painter costs more than a short line.
  DcPainter p(RequireHandle());
  for (int i = 1; i < Count; ++i) {
    // Each segment leaves its end to the next one, so joints are drawn once and the last point of
    // an open run stays undrawn. Frame3D counts on this.
    if (p) GdiLine(p.Get(), *FPen, PenPos.x, PenPos.y, Points[i].x, Points[i].y);
    PenPos = Point(Points[i].x, Points[i].y);
  }
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(Rect(X, Y, X + Graphic->Width(), Y + Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  QRect target = QRectOf(R);
  // Empty and reversed targets draw nothing here; mirrored copies are left to StretchBlt.
  if (target.width() <= 0 || target.height() <= 0) return;
  if (auto* b = dynamic_cast<TBitmap*>(Graphic)) {
    QImage src = b->Image()->Image;  // a copy: the target may be this bitmap
    DcPainter p(RequireHandle());
    if (!p) return;
    p->setCompositionMode(ModeOfRop(CopyMode));
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(target, src);
    return;
  }
  if (auto* ic = dynamic_cast<TIcon*>(Graphic)) {
    // The icon is asked for at the longer side of the target and scaled smoothly from there.
    // CopyMode applies to bitmaps and not to icons.
    QImage img = vclpriv::IconImage(ic->Handle(), std::max(target.width(), target.height()));
    DcPainter p(RequireHandle());
    if (!p) return;
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawImage(target, img);
  }
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& Src) {
  if (!Source) return;
  // Handle and not RequireHandle: a source without a context does not throw, and StretchBlt then
  // returns FALSE when the mode needs a source.
  HDC src = Source->Handle();
  StretchBlt(RequireHandle(), Dest.left, Dest.top, Dest.right - Dest.left, Dest.bottom - Dest.top, src, Src.left,
             Src.top, Src.right - Src.left, Src.bottom - Src.top, CopyMode);
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  DcPainter p(RequireHandle());
  QFont f = vclpriv::ToQFont(*FFont);
  vclpriv::TextMetrics fm(f);
  QString s = vclpriv::ToQText(Text);
  // Measured even without a painter, because the pen position has to move past the text in any
  // case.
  int w = fm.Advance(s);
  if (p) {
    p->setFont(f);
    if (FBrush->Style() != bsClear) p->fillRect(QRect(X, Y, w, fm.Height()), vclpriv::ToQColor(FBrush->Color()));
    p->setPen(vclpriv::ToQColor(FFont->Color()));
    p->drawText(X, Y + fm.Ascent(), s);
  }
  PenPos = Point(X + w, Y);
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  // The text is clipped to the rectangle below, so the call needs a state of its own. Unlike in
  // TextOut, the background fills the whole rectangle.
  DcPainter p(RequireHandle(), DcPainter::OwnState);
  if (!p) return;
  QFont f = vclpriv::ToQFont(*FFont);
  QFontMetrics fm(f);
  QRect r = QRectOf(R);
  if (FBrush->Style() != bsClear) p->fillRect(r, vclpriv::ToQColor(FBrush->Color()));
  p->setClipRect(r, Qt::IntersectClip);
  p->setFont(f);
  p->setPen(vclpriv::ToQColor(FFont->Color()));
  p->drawText(X, Y + fm.ascent(), vclpriv::ToQText(Text));
}

TSize TCanvas::TextExtent(const std::string& Text) {
  vclpriv::TextMetrics fm(vclpriv::ToQFont(*FFont));
  TSize s;
  s.cx = fm.Advance(vclpriv::ToQText(Text));
  s.cy = fm.Height();
  return s;
}

// The width alone: the font's height is not asked for with it.
int TCanvas::TextWidth(const std::string& Text) {
  return vclpriv::TextMetrics(vclpriv::ToQFont(*FFont)).Advance(vclpriv::ToQText(Text));
}
// The height is the font's whatever the text: nothing is shaped for it.
int TCanvas::TextHeight(const std::string&) { return QFontMetrics(vclpriv::ToQFont(*FFont)).height(); }

TColor TCanvas::Pixels(int X, int Y) {
  vclpriv::DeviceTarget t = vclpriv::ResolveDC(Handle());
  // Pixels can be read from a bitmap canvas alone; other contexts and points outside the image
  // give -1.
  if (!t.Image || !t.Image->valid(X, Y)) return -1;
  return vclpriv::FromQColor(QColor(t.Image->pixel(X, Y)));
}

void TCanvas::SetPixels(int X, int Y, TColor Color) {
  DcPainter p(RequireHandle());
  if (p) p->fillRect(QRect(X, Y, 1, 1), vclpriv::ToQColor(Color));
}

void TCanvas::DrawFocusRect(const TRect& R) {
  DcPainter p(RequireHandle());
  if (!p || R.right <= R.left || R.bottom <= R.top) return;
  // Drawing with exclusive-or in white inverts the dots, so a second call with the same rectangle
  // takes them away again.
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->setPen(QPen(Qt::white, 0));
  for (int x = R.left; x < R.right; x += 2) {
    p->drawPoint(x, R.top);
    // In a rectangle one pixel high both rows are the same, and drawing it twice would cancel the
    // dots.
    if (R.bottom - 1 > R.top) p->drawPoint(x, R.bottom - 1);
  }
  // The corners belong to the rows above, so the columns start two pixels down. A rectangle of 5
  // by 5 gets dots at 0, 2 and 4 in its top and bottom rows and at row 2 on both sides.
  for (int y = R.top + 2; y < R.bottom - 1; y += 2) {
    p->drawPoint(R.left, y);
    if (R.right - 1 > R.left) p->drawPoint(R.right - 1, y);
  }
}

void Frame3D(TCanvas* Canvas, TRect& R, TColor TopColor, TColor BottomColor, int Width) {
  if (!Canvas) return;
  // For the loop, right and bottom name the last pixel inside instead of one past it; the end of
  // the function turns them back. A rectangle from 0 to 10 with Width 1 frames pixels 0 to 9 and
  // comes back as 1 to 9.
  R.bottom -= 1;
  R.right -= 1;
  for (int i = 0; i < Width; ++i) {
    Canvas->Pen()->SetColor(TopColor);
    TPoint top[3] = {Point(R.left, R.bottom), Point(R.left, R.top), Point(R.right, R.top)};
    Canvas->Polyline(top, 3);
    Canvas->Pen()->SetColor(BottomColor);
    // Goes one pixel beyond the left edge because Polyline omits its last point. The bottom-left
    // pixel is drawn by both runs and ends in BottomColor.
    TPoint bottom[3] = {Point(R.right, R.top), Point(R.right, R.bottom), Point(R.left - 1, R.bottom)};
    Canvas->Polyline(bottom, 3);
    R.left += 1;
    R.top += 1;
    R.right -= 1;
    R.bottom -= 1;
  }
  R.bottom += 1;
  R.right += 1;
}

// Made fonts are stored under the requested name, so they must be dropped or the old face would go
// on being used. An empty Face removes the substitution.
void SubstituteFontForTest(const std::string& Name, const std::string& Face) {
  vclpriv::ForgetMadeFonts();
  if (Face.empty()) TestFaces().erase(UpperCase(Name));
  else TestFaces()[UpperCase(Name)] = Face;
}

// ---- GDI calls

int DrawText(HDC Dc, const char* Text, int Count, RECT* Rect, UINT Format) {
  if (!Text) return 0;
  // A negative Count means zero-terminated text; otherwise Count bytes are taken and no terminator
  // is needed.
  std::string s = Count < 0 ? std::string(Text) : std::string(Text, static_cast<size_t>(Count));
  return DoDrawText(Dc, s, Rect, Format);
}

int DrawTextEx(HDC Dc, const char* Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
  if (!Rect) return 0;
  // Works on a copy narrowed by the margins, and the caller's rectangle changes just when
  // measuring. With left 10, margins 4 and 6 and a text 50 wide, the copy runs from 14 to 64 and
  // goes back as 10 to 70.
  RECT r = *Rect;
  if (Params) {
    r.left += Params->iLeftMargin;
    r.right -= Params->iRightMargin;
  }
  int h = DrawText(Dc, Text, Count, &r, Format);
  if (Params) {
    Params->uiLengthDrawn = Text ? static_cast<UINT>(Count < 0 ? std::strlen(Text) : static_cast<size_t>(Count)) : 0;
    r.left -= Params->iLeftMargin;
    r.right += Params->iRightMargin;
  }
  if (Format & DT_CALCRECT) *Rect = r;
  return h;
}

BOOL GetTextExtentPoint32(HDC Dc, const char* Text, int Count, SIZE* Size) {
  if (!Size || !Text || Count < 0) return FALSE;
  vclpriv::TextMetrics fm(vclpriv::ToQFont(*StateOf(Dc).Font()));
  // Count is in bytes of UTF-8, not characters. The text is measured as one run, without line
  // breaks or prefixes being treated.
  QString s = QString::fromUtf8(Text, Count);
  Size->cx = fm.Advance(s);
  Size->cy = fm.Height();
  return TRUE;
}

BOOL DrawEdge(HDC Dc, RECT* R, UINT Edge, UINT Flags) {
  if (!R) return FALSE;
  DcPainter p(Dc);
  QColor hi = vclpriv::ToQColor(clBtnHighlight), light = vclpriv::ToQColor(cl3DLight),
         shadow = vclpriv::ToQColor(clBtnShadow), dark = vclpriv::ToQColor(cl3DDkShadow),
         face = vclpriv::ToQColor(clBtnFace), frame = vclpriv::ToQColor(clWindowFrame);
  // Draws one ring and then shrinks the rectangle on the sides asked for, so that a second ring
  // falls inside the first. The shrinking happens without a painter too, which keeps the result of
  // BF_ADJUST the same.
  auto ring = [&](QColor tl, QColor br) {
    if (p) {
      int w = R->right - R->left, h = R->bottom - R->top;
      if (w > 0 && h > 0) {
        if (Flags & BF_TOP) p->fillRect(QRect(R->left, R->top, w, 1), tl);
        if (Flags & BF_LEFT) p->fillRect(QRect(R->left, R->top, 1, h), tl);
        // Bottom and right are drawn after top and left, so the corners they share take the second
        // colour.
        if (Flags & BF_BOTTOM) p->fillRect(QRect(R->left, R->bottom - 1, w, 1), br);
        if (Flags & BF_RIGHT) p->fillRect(QRect(R->right - 1, R->top, 1, h), br);
      }
    }
    if (Flags & BF_LEFT) R->left++;
    if (Flags & BF_TOP) R->top++;
    if (Flags & BF_RIGHT) R->right--;
    if (Flags & BF_BOTTOM) R->bottom--;
  };
  RECT original = *R;
  // Monochrome and flat edges have one ring, drawn for the outer flags; the inner flags add
  // nothing.
  if (Flags & BF_MONO) {
    if (Edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ring(frame, frame);
  } else if (Flags & BF_FLAT) {
    if (Edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ring(shadow, shadow);
  } else {
    // The outer ring: raised light over dark shadow; sunken shadow over highlight.
    if (Edge & BDR_RAISEDOUTER) ring(Flags & BF_SOFT ? hi : light, dark);
    else if (Edge & BDR_SUNKENOUTER) ring(shadow, hi);
    if (Edge & BDR_RAISEDINNER) ring(Flags & BF_SOFT ? light : hi, shadow);
    else if (Edge & BDR_SUNKENINNER) ring(dark, light);
  }
  if ((Flags & BF_MIDDLE) && p && R->right > R->left && R->bottom > R->top)
    p->fillRect(QRect(R->left, R->top, R->right - R->left, R->bottom - R->top), face);
  // The rings have moved the caller's rectangle; without BF_ADJUST it is put back once the middle
  // is filled.
  if (!(Flags & BF_ADJUST)) *R = original;
  return TRUE;
}

BOOL DrawIcon(HDC Dc, int X, int Y, HICON Icon) {
  QImage img = vclpriv::IconImage(Icon, 32);
  if (img.isNull()) return FALSE;
  DcPainter p(Dc);
  // An existing icon counts as success even when there is no painter and the call has just asked
  // for a repaint.
  if (p) p->drawImage(QPoint(X, Y), img);
  return TRUE;
}

BOOL DrawIconEx(HDC Dc, int X, int Y, HICON Icon, int Width, int Height, UINT, std::uintptr_t, UINT) {
  // A missing width becomes 32 first, and a missing height then follows the width: 48 and 0 give
  // 48 by 48.
  if (Width <= 0) Width = 32;
  if (Height <= 0) Height = Width;
  QImage img = vclpriv::IconImage(Icon, std::max(Width, Height));
  if (img.isNull()) return FALSE;
  DcPainter p(Dc);
  if (p) {
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawImage(QRect(X, Y, Width, Height), img);
  }
  return TRUE;
}

BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int WSrc, int HSrc,
                DWORD Rop) {
  if (Width == 0 || Height == 0) return TRUE;
  // These three operations do not read a source, so Src may be 0.
  if (Rop == BLACKNESS || Rop == WHITENESS || Rop == DSTINVERT) {
    DcPainter p(Dest);
    if (!p) return TRUE;
    QRect r = QRect(X, Y, Width, Height).normalized();
    if (Rop == DSTINVERT) {
      p->setCompositionMode(QPainter::RasterOp_NotDestination);
      p->fillRect(r, Qt::black);
    } else {
      p->fillRect(r, Rop == BLACKNESS ? Qt::black : Qt::white);
    }
    return TRUE;
  }
  const QImage* src = SourceImage(Src);
  if (!src || WSrc == 0 || HSrc == 0) return FALSE;
  // Mirrored copies come from negative sizes.
  QImage part = src->copy(QRect(XSrc, YSrc, WSrc, HSrc).normalized());
  // Mirroring depends on the signs differing, so two negative widths cancel out. The part is
  // already a copy at this point, so a bitmap can be drawn onto itself.
  if ((WSrc < 0) != (Width < 0) || (HSrc < 0) != (Height < 0))
    part = part.mirrored((WSrc < 0) != (Width < 0), (HSrc < 0) != (Height < 0));
  DcPainter p(Dest);
  if (!p) return TRUE;
  p->setCompositionMode(ModeOfRop(Rop));
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->drawImage(QRect(X, Y, Width, Height).normalized(), part);
  return TRUE;
}

// Both sizes are the same, signs included, so nothing is scaled or mirrored.
BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop) {
  return StretchBlt(Dest, X, Y, Width, Height, Src, XSrc, YSrc, Width, Height, Rop);
}

// The context is just a number made from the handle; whether it can draw is decided anew at each
// call by ResolveDC.
HDC GetWindowDC(HWND Wnd) {
  if (!Wnd || !IsWindow(Wnd)) return 0;
  return MakeDC(kWindowKind, Wnd);
}

// Starts no painting itself. The context draws through the painter that BeginWindowPaint has
// recorded, if there is one.
HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint) {
  if (!Wnd || !IsWindow(Wnd)) return 0;
  HDC dc = vclpriv::ClientDC(Wnd);
  if (Paint) {
    Paint->hdc = dc;
    Paint->fErase = FALSE;
    if (const vclpriv::WindowPaint* p = vclpriv::WindowPainting(Wnd)) {
      const QRect& u = p->Update;
      // Computed from the width because QRect's right() is the last column inside. An update 10
      // wide at 5 gives a right edge of 15, not 14.
      Paint->rcPaint = Rect(u.left(), u.top(), u.left() + u.width(), u.top() + u.height());
    } else {
      Paint->rcPaint = RECT{};
    }
  }
  return dc;
}

// BeginPaint hands out a number and keeps nothing, so there is nothing to give back.
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

BOOL RedrawWindow(HWND Wnd, const RECT* Update, void*, UINT Flags) {
  if (!Wnd || !IsWindow(Wnd)) return FALSE;
  // Without RDW_INVALIDATE the other flags have no effect, and the call still succeeds.
  if (!(Flags & RDW_INVALIDATE)) return TRUE;
  if (Update) {
    QRect r = QRectOf(*Update);
    vclpriv::InvalidateWindow(Wnd, false, &r);
  } else {
    vclpriv::InvalidateWindow(Wnd, false);
  }
  // The frame is invalidated in addition to the client area, and whole, even when an update
  // rectangle was given.
  if (Flags & RDW_FRAME) vclpriv::InvalidateWindow(Wnd, true);
  return TRUE;
}
