// Cursors and icons by resource name (":/res/NAME"), kept in handle tables. The
// icon table holds every icon of the stand-in's own (resources, file icons,
// copies); handles are never used again once destroyed, so a stale handle
// draws nothing instead of another icon.
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QResource>

#include <cstring>
#include <map>

#include "WinUser.h"
#include "private/DesktopQt.h"
#include "private/Icons.h"
#include "private/WinQt.h"

namespace {

// A named cursor is decoded when it is first shown, not when it is loaded: the
// launcher loads its cursors before the splash and shows them much later.
struct CursorEntry {
  QCursor Cursor;
  QString Path;  // still to be decoded while not empty
};
std::map<HCURSOR, CursorEntry>& Cursors() {
  static std::map<HCURSOR, CursorEntry> m;
  return m;
}
struct IconEntry {
  QIcon Icon;
  int Size = 32;
  bool Shared = false;  // a loaded resource: stays to the end, as Windows keeps them
};
std::map<HICON, IconEntry>& Icons() {
  static std::map<HICON, IconEntry> m;
  return m;
}
long gSharedIcons = 0;
// Shared handles of the system's cursors and of named resources, as Windows
// gives the same handle for the same resource.
std::map<std::string, HCURSOR>& SharedCursors() {
  static std::map<std::string, HCURSOR> m;
  return m;
}
std::map<std::string, HICON>& SharedIcons() {
  static std::map<std::string, HICON> m;
  return m;
}
std::uintptr_t gNextHandle = 0x20000;

// The shell's icons and the icon theme are there from the application's start.
void InstallIcons() { winicons::InstallShellIcons(); }
Q_COREAPP_STARTUP_FUNCTION(InstallIcons)

QString ResourcePath(const char* Name) {
  QString n = QString::fromUtf8(Name);
  QString exact = ":/res/" + n;
  if (QFile::exists(exact)) return exact;
  QString upper = ":/res/" + n.toUpper();
  if (QFile::exists(upper)) return upper;
  return QString();
}

const char* FormatOfResource(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray head = f.read(8);
  if (head.startsWith("\x89PNG")) return "png";
  if (head.startsWith("BM")) return "bmp";
  if (head.startsWith(QByteArray("\0\0\1\0", 4))) return "ico";
  if (head.startsWith(QByteArray("\0\0\2\0", 4))) return "cur";
  return nullptr;
}

QImage ReadImageAs(const QString& Path, const char* Format) {
  QImageReader reader(Path, Format);
  // With a format known, the plugins need not each be loaded to be asked.
  if (Format) reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// A cursor picture carries no hot spot: a figure centred in its picture (a cross,
// a move sign) points with its centre, any other (a hand, an arrow) with its top.
QPoint HotSpotOf(const QImage& Img) {
  int top = -1, bottom = -1, left = Img.width(), right = -1, topX = 0;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      if (qAlpha(Img.pixel(x, y)) > 127) {
        if (top < 0) {
          top = y;
          topX = x;
        }
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (top < 0) return QPoint(0, 0);
  int cx = (left + right) / 2, cy = (top + bottom) / 2;
  // A hand may fill its picture evenly too; a centred sign's tip is on its middle column.
  bool centred = std::abs(cx - Img.width() / 2) <= 2 && std::abs(cy - Img.height() / 2) <= 2 &&
                 std::abs(topX - cx) <= 2;
  return centred ? QPoint(cx, cy) : QPoint(topX, top);
}

Qt::CursorShape SystemShape(int Id) {
  switch (Id) {
    case IDC_IBEAM_ID: return Qt::IBeamCursor;
    case IDC_WAIT_ID: return Qt::WaitCursor;
    case IDC_CROSS_ID: return Qt::CrossCursor;
    case IDC_UPARROW_ID: return Qt::UpArrowCursor;
    case IDC_SIZENWSE_ID: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW_ID: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE_ID: return Qt::SizeHorCursor;
    case IDC_SIZENS_ID: return Qt::SizeVerCursor;
    case IDC_SIZEALL_ID: return Qt::SizeAllCursor;
    case IDC_NO_ID: return Qt::ForbiddenCursor;
    case IDC_HAND_ID: return Qt::PointingHandCursor;
    case IDC_APPSTARTING_ID: return Qt::BusyCursor;
    case IDC_HELP_ID: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE, const char* Name) {
  if (!Name) return 0;
  std::string key = IS_INTRESOURCE(Name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(Name))
                                         : QString::fromUtf8(Name).toUpper().toStdString();
  auto it = SharedCursors().find(key);
  if (it != SharedCursors().end()) return it->second;
  CursorEntry c;
  if (IS_INTRESOURCE(Name)) {
    c.Cursor = QCursor(SystemShape(static_cast<int>(reinterpret_cast<std::uintptr_t>(Name))));
  } else {
    c.Path = ResourcePath(Name);
    if (c.Path.isEmpty() || !FormatOfResource(c.Path)) return 0;
  }
  HCURSOR h = gNextHandle++;
  Cursors()[h] = c;
  SharedCursors()[key] = h;
  return h;
}

HICON LoadIcon(HINSTANCE, const char* Name) {
  if (!Name) return 0;
  std::string key = IS_INTRESOURCE(Name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(Name))
                                         : QString::fromUtf8(Name).toUpper().toStdString();
  auto it = SharedIcons().find(key);
  if (it != SharedIcons().end()) return it->second;
  QString path;
  if (Name == IDI_WINLOGO && !ResourcePath("WINLOGO").isEmpty()) {
    path = ResourcePath("WINLOGO");
  } else if (IS_INTRESOURCE(Name)) {
    path = ResourcePath("MAINICON");
  } else {
    path = ResourcePath(Name);
    if (path.isEmpty()) return 0;
  }
  QIcon icon;
  if (!path.isEmpty()) {
    const char* format = FormatOfResource(path);
    if (format && std::strcmp(format, "ico") != 0) {
      QImage img = winpriv::ReadResourceImage(path);
      if (!img.isNull()) icon = QIcon(QPixmap::fromImage(img));
    } else {
      icon = QIcon(path);  // an icon file of several sizes
    }
  }
  if (icon.isNull()) return 0;
  HICON h = gNextHandle++;
  Icons()[h] = IconEntry{icon, 32, true};
  ++gSharedIcons;
  SharedIcons()[key] = h;
  return h;
}

// Loaded resources are shared and stay, as Windows keeps them; freeing one is harmless.
BOOL DestroyIcon(HICON Icon) {
  auto it = Icons().find(Icon);
  if (it == Icons().end()) return FALSE;
  if (!it->second.Shared) Icons().erase(it);
  return TRUE;
}

HICON CopyIcon(HICON Icon) {
  auto it = Icons().find(Icon);
  if (it != Icons().end()) return winicons::NewIcon(it->second.Icon, it->second.Size);
  // Other programs' window icons belong to the desktop; a copy is our own.
  QIcon other = winpriv::DesktopIconFromHandle(Icon);
  if (other.isNull()) return 0;
  QList<QSize> sizes = other.availableSizes();
  return winicons::NewIcon(other, sizes.isEmpty() ? 32 : sizes.first().width());
}

BOOL DestroyCursor(HCURSOR Cursor) {
  for (auto& [k, h] : SharedCursors())
    if (h == Cursor) return TRUE;
  return Cursors().erase(Cursor) ? TRUE : FALSE;
}

namespace winpriv {

namespace {

// A bitmap of the program's resources read straight from the resource's bytes
// (they are stored unpacked, so this reads memory), where the general reader
// takes dozens of instructions a pixel: 24 bits a pixel (BI_RGB), or 32 in the
// form they are drawn in (BI_BITFIELDS, blue in the low byte; with an alpha
// mask the picture's own transparency, without it opaque), rows from either
// end. A null image for any other kind.
QImage PlainBitmap(const QString& Path) {
  QResource res(Path);
  if (!res.isValid() || res.compressionAlgorithm() != QResource::NoCompression || !res.data()) return QImage();
  const uchar* d = res.data();
  const qint64 n = res.size();
  auto u16 = [d](qint64 At) { return quint32(d[At]) | quint32(d[At + 1]) << 8; };
  auto u32 = [&](qint64 At) { return u16(At) | u16(At + 2) << 16; };
  if (n < 54 || d[0] != 'B' || d[1] != 'M') return QImage();
  const quint32 header = u32(14), bits = u16(28), compression = u32(30);
  if (header < 40 || header > quint32(n) - 14 || u16(26) != 1) return QImage();
  QImage::Format format;
  if (bits == 24 && compression == 0) {
    format = QImage::Format_RGB32;
  } else if (bits == 32 && compression == 3 && header >= 56 && u32(54) == 0x00FF0000 && u32(58) == 0x0000FF00 &&
             u32(62) == 0x000000FF && (u32(66) == 0 || u32(66) == 0xFF000000)) {
    format = u32(66) ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  } else {
    return QImage();
  }
  const qint64 width = static_cast<qint32>(u32(18)), height = static_cast<qint32>(u32(22));
  const qint64 rows = height < 0 ? -height : height;
  if (width <= 0 || rows == 0 || width > 32767 || rows > 32767) return QImage();
  const qint64 stride = (width * bits / 8 + 3) & ~qint64(3), offset = u32(10);
  if (offset < 14 + header || offset > n || (n - offset) / stride < rows) return QImage();
  QImage img(static_cast<int>(width), static_cast<int>(rows), format);
  if (img.isNull()) return QImage();
  for (qint64 y = 0; y < rows; ++y) {
    const uchar* src = d + offset + (height > 0 ? rows - 1 - y : y) * stride;
    auto* dst = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
    if (bits == 32) {
      std::memcpy(dst, src, static_cast<size_t>(width) * 4);
      // An opaque picture's fourth byte is not looked at.
      if (format == QImage::Format_RGB32)
        for (qint64 x = 0; x < width; ++x) dst[x] |= 0xFF000000u;
    } else {
      for (qint64 x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
  }
  img.setDotsPerMeterX(static_cast<qint32>(u32(38)));
  img.setDotsPerMeterY(static_cast<qint32>(u32(42)));
  return img;
}

}  // namespace

QImage ReadResourceImage(const QString& Path) {
  QImage img = PlainBitmap(Path);
  return img.isNull() ? ReadImageAs(Path, FormatOfResource(Path)) : img;
}

QCursor CursorFromHandle(HCURSOR Cursor) {
  auto it = Cursors().find(Cursor);
  if (it == Cursors().end()) return QCursor(Qt::ArrowCursor);
  CursorEntry& e = it->second;
  if (!e.Path.isEmpty()) {
    QImage img = ReadResourceImage(e.Path);
    if (!img.isNull()) {
      QPoint hot = HotSpotOf(img);
      e.Cursor = QCursor(QPixmap::fromImage(img), hot.x(), hot.y());
    }
    e.Path.clear();
  }
  return e.Cursor;
}

QIcon IconFromHandle(HICON Icon) {
  auto it = Icons().find(Icon);
  return it == Icons().end() ? winpriv::DesktopIconFromHandle(Icon) : it->second.Icon;
}

}  // namespace winpriv

namespace winicons {

HICON NewIcon(const QIcon& Icon, int Size) {
  if (Icon.isNull()) return 0;
  HICON h = gNextHandle++;
  Icons()[h] = IconEntry{Icon, Size > 0 ? Size : 32, false};
  return h;
}

int IconSize(HICON Icon) {
  auto it = Icons().find(Icon);
  if (it != Icons().end()) return it->second.Size;
  QList<QSize> sizes = winpriv::DesktopIconFromHandle(Icon).availableSizes();
  return sizes.isEmpty() ? 0 : sizes.first().width();
}

long LiveIcons() { return static_cast<long>(Icons().size()) - gSharedIcons; }

}  // namespace winicons
