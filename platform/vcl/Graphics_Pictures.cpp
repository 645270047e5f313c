// Pens, brushes, bitmaps, icons and pictures.
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QPainterPath>

#include <sys/stat.h>

#include <deque>

#include "Graphics.h"
#include "Prefix.h"
#include "private/GraphicsQt.h"
#include "private/WinQt.h"

// ---- Pens and brushes

void TPen::Changed() {
  if (OnChange) OnChange(this);
}
// Like the other setters here, this returns early on an unchanged value, so OnChange runs only
// when something differs.
void TPen::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(int Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  Changed();
}
// Copies the fields directly instead of through the setters, so listeners hear one change rather
// than up to four. The notification comes even if all values were equal, and OnChange itself stays
// with its own pen.
void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::Changed() {
  if (OnChange) OnChange(this);
}
void TBrush::SetColor(TColor Value) {
  // Choosing a colour also turns a clear brush solid, so the same colour still counts as a change
  // while the style is bsClear. To end up with a clear brush, set the style after the colour.
  if (FColor == Value && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}
void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

// ---- Bitmaps

namespace {

QString LinuxPathOf(const std::string& FileName) { return QString::fromStdString(WinToLinux(FileName)); }

QString ResourcePath(const std::string& Name) {
  QString n = QString::fromStdString(Name);
  // Tries the name as given, then in upper case: "logo" looks for ":/res/logo", then ":/res/LOGO".
  // An empty result means neither exists.
  for (const QString& c : {n, n.toUpper()})
    if (QFile::exists(":/res/" + c)) return ":/res/" + c;
  return QString();
}

}  // namespace

TBitmap::TBitmap() : FData(new Data) {}

TBitmap::~TBitmap() {
  // The canvas points back at this bitmap, so it goes while FData still exists.
  delete FCanvas;
  delete FData;
}

bool TBitmap::Empty() const { return FData->Width == 0 || FData->Height == 0; }
int TBitmap::Width() const { return FData->Width; }
int TBitmap::Height() const { return FData->Height; }

// Brings every loaded picture to RGB32, which drops transparency, and keeps the size fields in
// step with it. A null image gives 0 x 0. It does not notify; callers follow it with Changed().
static void SetImage(TBitmap::Data* D, const QImage& Img) {
  D->Image = Img.isNull() ? QImage() : Img.convertToFormat(QImage::Format_RGB32);
  D->Width = D->Image.width();
  D->Height = D->Image.height();
}

// Keeps the old picture at the top left, crops what no longer fits and fills new area with white.
// Negative sizes count as 0.
void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == Width() && AHeight == Height()) return;
  // The size is stored apart from the image because a bitmap may have only one side set. On a new
  // bitmap SetWidth(10) gives 10 x 0 with no image; SetHeight(20) then finds the width of 10 and
  // creates 10 x 20.
  FData->Width = AWidth;
  FData->Height = AHeight;
  if (AWidth == 0 || AHeight == 0) {
    FData->Image = QImage();
  } else {
    QImage img(AWidth, AHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!FData->Image.isNull()) {
      QPainter p(&img);
      p.drawImage(0, 0, FData->Image);
    }
    FData->Image = img;
  }
  Changed();
}

void TBitmap::SetWidth(int Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { SetSize(Width(), Value); }

namespace {
// Bitmaps read from files, by path and the file's identity and times: every
// launch window of a start shows the same background picture, decoded once.
struct ReadBitmap {
  QString Path;
  dev_t Dev;
  ino_t Ino;
  off_t Size;
  // Both times are compared, so a file rewritten at the same size with its modification time put
  // back still differs by its change time.
  timespec Modified, Changed;
  QImage Image;
};
std::deque<ReadBitmap>& ReadBitmaps() {
  static std::deque<ReadBitmap> d;
  return d;
}
// New entries go to the front and the last one is dropped, so a fifth path pushes out the one read
// longest ago. A hit does not move its entry forward.
constexpr size_t kReadBitmapsKept = 4;
bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }
}  // namespace

void TBitmap::LoadFromFile(const std::string& FileName) {
  QString path = LinuxPathOf(FileName);
  QFileInfo fi(path);
  if (path.isEmpty() || !fi.isFile() || !fi.isReadable())
    throw EFOpenError("Cannot open file \"" + FileName + "\".");
  struct stat st;
  // Taken before decoding: if the file is replaced in between, the entry carries the old stamps
  // and the next load reads it again. If stat fails, the kept list is neither searched nor filled.
  const bool known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
  std::deque<ReadBitmap>& kept = ReadBitmaps();
  if (known)
    for (const ReadBitmap& r : kept)
      if (r.Path == path && r.Dev == st.st_dev && r.Ino == st.st_ino && r.Size == st.st_size &&
          SameTime(r.Modified, st.st_mtim) && SameTime(r.Changed, st.st_ctim)) {
        // The kept image is already RGB32, so this shares its pixels without converting them.
        SetImage(FData, r.Image);
        Changed();
        return;
      }
  QImageReader reader(path, "bmp");
  // The built-in reader: no image plugin needs loading to be asked about bitmaps.
  reader.setAutoDetectImageFormat(false);
  QImage img;
  // Thrown before FData is touched, so a failed load leaves the previous picture in place and
  // notifies nobody.
  if (!reader.read(&img) || img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  SetImage(FData, img);
  if (known) {
    // An entry with this path that did not match above is out of date. Removing it keeps one entry
    // per path; the loop must stop there because erase invalidates the iterator.
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->Path == path) {
        kept.erase(it);
        break;
      }
    // Kept as shown; drawing on a bitmap copies its picture first.
    kept.push_front({path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, FData->Image});
    if (kept.size() > kReadBitmapsKept) kept.pop_back();
  }
  Changed();
}

void TBitmap::SaveToFile(const std::string& FileName) {
  QString path = LinuxPathOf(FileName);
  if (path.isEmpty()) throw EFCreateError("Cannot create file \"" + FileName + "\".");
  QImageWriter writer(path, "bmp");
  // An empty bitmap is written as a single white pixel, since a null image cannot be written.
  QImage img = Empty() ? QImage(1, 1, QImage::Format_RGB32) : FData->Image;
  if (Empty()) img.fill(Qt::white);
  if (!writer.write(img)) throw EFCreateError("Cannot create file \"" + FileName + "\".");
}

void TBitmap::LoadFromResourceName(HINSTANCE, const std::string& ResName) {
  QString path = ResourcePath(ResName);
  QImage img = path.isEmpty() ? QImage() : winpriv::ReadResourceImage(path);
  if (img.isNull()) throw EResNotFound("Resource " + ResName + " not found");
  SetImage(FData, img);
  Changed();
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    SetImage(FData, QImage());
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b != this) {
      // A deep copy, so the two bitmaps share no pixels. The sizes are copied separately because a
      // 10 x 0 bitmap has no image to take them from.
      FData->Image = b->FData->Image.copy();
      FData->Width = b->FData->Width;
      FData->Height = b->FData->Height;
    }
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TCanvas* TBitmap::Canvas() {
  // Created on first request and owned by the bitmap; callers must not delete it.
  if (!FCanvas) {
    FCanvas = new TCanvas;
    FCanvas->FBitmap = this;
  }
  return FCanvas;
}

TColor TBitmap::Pixel(int X, int Y) const {
  // Covers points outside the picture as well as a bitmap without an image.
  if (!FData->Image.valid(X, Y)) return -1;
  return vclpriv::FromQColor(QColor(FData->Image.pixel(X, Y)));
}

// ---- Icons

TIcon::~TIcon() {
  if (FHandle) DestroyIcon(FHandle);
}

int TIcon::Width() const {
  if (!FHandle) return 0;
  QList<QSize> sizes = winpriv::IconFromHandle(FHandle).availableSizes();
  // Caps the first listed size at 32: 16 stays 16, 48 becomes 32, and an icon listing no sizes
  // counts as 32.
  return sizes.isEmpty() ? 32 : std::min(sizes.first().width(), 32);
}

int TIcon::Height() const { return Width(); }

// The icon takes over the handle and destroys the one it held.
void TIcon::SetHandle(HICON Value) {
  if (Value == FHandle) return;
  if (FHandle) DestroyIcon(FHandle);
  FHandle = Value;
  Changed();
}

// Hands ownership to the caller: with FHandle cleared, the destructor leaves the handle alone. No
// change is reported.
HICON TIcon::ReleaseHandle() {
  HICON h = FHandle;
  FHandle = 0;
  return h;
}

void TIcon::Assign(TPersistent* Source) {
  if (!Source) {
    SetHandle(0);
    return;
  }
  if (auto* i = dynamic_cast<TIcon*>(Source)) {
    // Icon handles of the stand-in are shared resources; the copy names the same one.
    if (FHandle && FHandle != i->FHandle) DestroyIcon(FHandle);
    FHandle = i->FHandle;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- Pictures

TPicture::~TPicture() { delete FGraphic; }

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Takes ownership of G and deletes the former graphic. Passing the current one must do nothing, or
// it would be deleted and then kept. The hook passes later changes of the graphic on to the
// picture's own OnChange.
void TPicture::Take(TGraphic* G) {
  if (G == FGraphic) return;
  delete FGraphic;
  FGraphic = G;
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
  Changed();
}

// Stores a copy, so the caller keeps Value. A graphic that is neither bitmap nor icon is ignored
// and the present one stays.
void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    Take(nullptr);
    return;
  }
  TGraphic* g = nullptr;
  if (dynamic_cast<TBitmap*>(Value)) g = new TBitmap;
  else if (dynamic_cast<TIcon*>(Value)) g = new TIcon;
  else return;
  // The copy has no OnChange yet, so listeners hear only the single change from Take. Copying
  // first also means a picture's own bitmap can be passed in, as it is deleted only afterwards.
  g->Assign(Value);
  Take(g);
}

TBitmap* TPicture::Bitmap() {
  auto* b = dynamic_cast<TBitmap*>(FGraphic);
  // Asking is enough to replace the contents: if the picture holds an icon or nothing, it gets an
  // empty bitmap and reports a change. Icon() does the same the other way round.
  if (!b) {
    b = new TBitmap;
    Take(b);
  }
  return b;
}

TIcon* TPicture::Icon() {
  auto* i = dynamic_cast<TIcon*>(FGraphic);
  if (!i) {
    i = new TIcon;
    Take(i);
  }
  return i;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string ext = UpperCase(ExtractFileExt(FileName));
  if (ext != ".BMP") throw EInvalidGraphic("Unknown picture file extension (" + ExtractFileExt(FileName) + ")");
  // Loads into a separate bitmap, so the current graphic survives if reading throws.
  auto* b = new TBitmap;
  try {
    b->LoadFromFile(FileName);
  } catch (...) {
    delete b;
    throw;
  }
  Take(b);
}

void TPicture::SaveToFile(const std::string& FileName) {
  // With an icon or no graphic, nothing is written and no error is raised.
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) b->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    Take(nullptr);
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(p->FGraphic);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
    return;
  }
  TPersistent::Assign(Source);
}

// ---- The pictures of icon handles

namespace {

// The system's message-box icons, drawn here in the manner of the era.
QImage SystemIcon(int Id, int Size) {
  // Drawn on a fixed 32 x 32 grid, which all coordinates below refer to; other sizes are scaled at
  // the end.
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPen outline(Qt::black, 1.2);
  auto glyph = [&](const QString& Text, const QColor& Colour, const QRectF& Box, int Px, bool Serif) {
    QFont f(Serif ? "Liberation Serif" : "Liberation Sans");
    f.setPixelSize(Px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Colour);
    p.drawText(Box, Qt::AlignCenter, Text);
  };
  auto balloon = [&] {
    QPainterPath path;
    path.addEllipse(QRectF(2.5, 1.5, 26, 22));
    QPainterPath tail;
    tail.moveTo(9, 20);
    tail.lineTo(6, 29.5);
    tail.lineTo(16, 22);
    // Joined into one shape so that no outline runs between the balloon and its tail.
    path = path.united(tail);
    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawPath(path);
  };
  switch (Id) {
    case IDI_HAND_ID: {
      p.setPen(QPen(QColor(128, 0, 0), 1.2));
      p.setBrush(QColor(255, 0, 0));
      p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
      p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
      p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
      break;
    }
    case IDI_QUESTION_ID:
      balloon();
      glyph("?", QColor(0, 0, 255), QRectF(2.5, 0.5, 26, 23), 19, false);
      break;
    case IDI_EXCLAMATION_ID: {
      QPolygonF tri;
      tri << QPointF(16, 2) << QPointF(30.5, 29.5) << QPointF(1.5, 29.5);
      p.setPen(outline);
      p.setBrush(QColor(255, 255, 0));
      p.drawPolygon(tri);
      glyph("!", Qt::black, QRectF(1.5, 8, 29, 22), 19, false);
      break;
    }
    default:
      balloon();
      glyph("i", QColor(0, 0, 255), QRectF(2.5, 0.5, 26, 23), 19, true);
      break;
  }
  // The painter must let go of the image before it is copied or scaled.
  p.end();
  return Size == 32 ? img : img.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int SystemIconId(HICON Icon) {
  // Needed because entries of known may still be 0, and a null handle would match them.
  if (!Icon) return 0;
  // Every icon drawn asks: the shared handles are looked up once, not by name
  // each time (a handle not found yet is asked for again).
  static const int ids[] = {IDI_HAND_ID, IDI_QUESTION_ID, IDI_EXCLAMATION_ID, IDI_ASTERISK_ID};
  static HICON known[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!known[i]) known[i] = LoadIcon(0, MAKEINTRESOURCE(ids[i]));
    if (known[i] == Icon) return ids[i];
  }
  return 0;
}

}  // namespace

namespace vclpriv {

QImage IconImage(HICON Icon, int Size) {
  if (int id = SystemIconId(Icon)) return SystemIcon(id, Size);
  QIcon icon = winpriv::IconFromHandle(Icon);
  if (icon.isNull()) return QImage();
  // The pixmap can be smaller than asked for when the icon has no picture that large, so callers
  // should use the size of the result.
  return icon.pixmap(Size, Size).toImage();
}

}  // namespace vclpriv
