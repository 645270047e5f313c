// Icons of files and of the shell's objects: icon files, the icon resources of
// PE programs and libraries, desktop entries, and theme icons by MIME type.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Prefix.h"
#include "ShellAPI.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "WinBase.h"
#include "WinIcons.h"
#include "WinUser.h"
#include "private/Icons.h"
#include "private/IconsPE.h"
#include "private/Paths.h"
#include "private/ShellIDList.h"
#include "private/ShellNamespace.h"
#include "private/ShellPrinters.h"
#include "private/ShellTrash.h"

// ---- Bytes from outside: icon directories and PE resources.

namespace {

// Every read goes through Has(): offsets and lengths are checked without overflow.
struct Bytes {
  const unsigned char* D = nullptr;
  size_t N = 0;
  bool Has(size_t Off, size_t Len) const { return D && Off <= N && Len <= N - Off; }
  std::uint16_t U16(size_t O) const { return static_cast<std::uint16_t>(D[O] | D[O + 1] << 8); }
  std::uint32_t U32(size_t O) const {
    return static_cast<std::uint32_t>(D[O]) | static_cast<std::uint32_t>(D[O + 1]) << 8 |
           static_cast<std::uint32_t>(D[O + 2]) << 16 | static_cast<std::uint32_t>(D[O + 3]) << 24;
  }
};

void Put16(std::string& S, unsigned V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
void Put32(std::string& S, std::uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

bool IsPng(const std::string& Data) { return Data.size() >= 8 && std::memcmp(Data.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

constexpr std::uint32_t RT_ICON_ID = 3;
constexpr std::uint32_t RT_GROUP_ICON_ID = 14;
constexpr std::uint32_t HighBit = 0x80000000u;

}  // namespace

namespace winicons {

bool ReadIcoDirectory(const unsigned char* Data, size_t Size, std::vector<IconImageBytes>& Out) {
  Out.clear();
  Bytes b{Data, Size};
  if (!b.Has(0, 6) || b.U16(0) != 0) return false;
  std::uint16_t type = b.U16(2);
  if (type != 1 && type != 2) return false;
  size_t n = b.U16(4);
  if (n == 0 || !b.Has(6, n * 16)) return false;
  for (size_t i = 0; i < n; ++i) {
    size_t e = 6 + i * 16;
    std::uint32_t len = b.U32(e + 8), off = b.U32(e + 12);
    if (len == 0 || !b.Has(off, len)) continue;
    IconImageBytes img;
    img.Width = Data[e] ? Data[e] : 256;
    img.Height = Data[e + 1] ? Data[e + 1] : 256;
    img.BitCount = type == 1 ? b.U16(e + 6) : 0;  // a cursor keeps its hot spot there
    img.Data.assign(reinterpret_cast<const char*>(Data + off), len);
    Out.push_back(std::move(img));
  }
  return !Out.empty();
}

std::string MakeIcoFile(const std::vector<IconImageBytes>& Images) {
  std::string s;
  Put16(s, 0);
  Put16(s, 1);
  Put16(s, static_cast<unsigned>(Images.size()));
  std::uint32_t off = static_cast<std::uint32_t>(6 + 16 * Images.size());
  for (const IconImageBytes& i : Images) {
    int bits = i.BitCount;
    // The bitmap's own header says its depth best (a cursor's entry does not).
    if (!IsPng(i.Data) && i.Data.size() >= 16) {
      Bytes d{reinterpret_cast<const unsigned char*>(i.Data.data()), i.Data.size()};
      if (d.U32(0) >= 40) bits = d.U16(14);
    }
    s += static_cast<char>(i.Width >= 256 ? 0 : i.Width);
    s += static_cast<char>(i.Height >= 256 ? 0 : i.Height);
    s += '\0';
    s += '\0';
    Put16(s, 1);
    Put16(s, static_cast<unsigned>(bits));
    Put32(s, static_cast<std::uint32_t>(i.Data.size()));
    Put32(s, off);
    off += static_cast<std::uint32_t>(i.Data.size());
  }
  for (const IconImageBytes& i : Images) s += i.Data;
  return s;
}

bool PEIcons::Read(const unsigned char* Data, size_t Size) {
  FData = Data;
  FSize = Size;
  FGroups.clear();
  FIcons.clear();
  Bytes b{Data, Size};
  if (!b.Has(0, 64) || Data[0] != 'M' || Data[1] != 'Z') return false;
  size_t pe = b.U32(0x3C);
  if (!b.Has(pe, 24) || std::memcmp(Data + pe, "PE\0\0", 4) != 0) return false;
  size_t sections = b.U16(pe + 6), optSize = b.U16(pe + 20);
  size_t opt = pe + 24;
  if (optSize < 2 || !b.Has(opt, optSize)) return false;
  size_t countAt, dirsAt;
  switch (b.U16(opt)) {
    case 0x10B: countAt = 92, dirsAt = 96; break;    // PE32
    case 0x20B: countAt = 108, dirsAt = 112; break;  // PE32+
    default: return false;
  }
  std::uint32_t resRva = 0;
  if (optSize >= countAt + 4 && b.U32(opt + countAt) > 2 && optSize >= dirsAt + 3 * 8) resRva = b.U32(opt + dirsAt + 16);

  struct Section {
    std::uint32_t Va, RawSize, Raw;
  };
  std::vector<Section> secs;
  size_t table = opt + optSize;
  if (!b.Has(table, sections * 40)) return false;
  for (size_t i = 0; i < sections; ++i) {
    size_t s = table + i * 40;
    secs.push_back({b.U32(s + 12), b.U32(s + 16), b.U32(s + 20)});
  }
  if (resRva == 0) return true;
  // An address of the image as an offset in the file, with the bytes of the
  // section from there on (what may be read).
  auto toFile = [&](std::uint32_t Rva, size_t& Off, size_t& Avail) {
    for (const Section& s : secs) {
      if (Rva < s.Va || Rva - s.Va >= s.RawSize) continue;
      size_t in = Rva - s.Va;
      if (!b.Has(s.Raw, 0)) return false;
      Off = static_cast<size_t>(s.Raw) + in;
      Avail = std::min<size_t>(s.RawSize - in, Off <= Size ? Size - Off : 0);
      return Avail > 0;
    }
    return false;
  };
  size_t root = 0, rootAvail = 0;
  if (!toFile(resRva, root, rootAvail)) return true;
  Bytes r{Data + root, rootAvail};  // directory offsets count from the root

  auto forEntries = [&](size_t Dir, const std::function<void(std::uint32_t, std::uint32_t)>& Fn) {
    if (!r.Has(Dir, 16)) return;
    size_t n = static_cast<size_t>(r.U16(Dir + 12)) + r.U16(Dir + 14);
    size_t first = Dir + 16;
    n = std::min(n, (r.N - first) / 8);
    for (size_t i = 0; i < n; ++i) Fn(r.U32(first + i * 8), r.U32(first + i * 8 + 4));
  };
  auto dataSpan = [&](std::uint32_t Entry, Span& Out) {
    if (!r.Has(Entry, 16)) return false;
    size_t off = 0, avail = 0;
    std::uint32_t size = r.U32(Entry + 4);
    if (!toFile(r.U32(Entry), off, avail) || size > avail) return false;
    Out = Span{off, size};
    return true;
  };
  // The data of a name: its first language (or, in a flat directory, the name itself).
  auto firstData = [&](std::uint32_t Target, Span& Out) {
    if (!(Target & HighBit)) return dataSpan(Target, Out);
    bool found = false;
    forEntries(Target & ~HighBit, [&](std::uint32_t, std::uint32_t Lang) {
      if (!found && !(Lang & HighBit)) found = dataSpan(Lang, Out);
    });
    return found;
  };
  forEntries(0, [&](std::uint32_t Type, std::uint32_t Target) {
    if ((Type & HighBit) || !(Target & HighBit)) return;
    if (Type != RT_ICON_ID && Type != RT_GROUP_ICON_ID) return;
    forEntries(Target & ~HighBit, [&](std::uint32_t Name, std::uint32_t Sub) {
      Span s;
      if (!firstData(Sub, s)) return;
      bool named = (Name & HighBit) != 0;
      if (Type == RT_GROUP_ICON_ID)
        FGroups.push_back(Group{named, Name & ~HighBit, s});
      else if (!named)
        FIcons.emplace_back(Name, s);
    });
  });
  return true;
}

int PEIcons::IndexOfId(std::uint32_t Id) const {
  for (size_t i = 0; i < FGroups.size(); ++i)
    if (!FGroups[i].Named && FGroups[i].Id == Id) return static_cast<int>(i);
  return -1;
}

std::vector<IconImageBytes> PEIcons::Images(size_t Index) const {
  std::vector<IconImageBytes> out;
  if (Index >= FGroups.size()) return out;
  const Span& g = FGroups[Index].Data;
  Bytes d{FData + g.Offset, g.Size};
  if (!d.Has(0, 6) || d.U16(0) != 0 || d.U16(2) != 1) return out;
  size_t n = d.U16(4);
  n = std::min(n, (d.N - 6) / 14);
  for (size_t i = 0; i < n; ++i) {
    size_t e = 6 + i * 14;
    std::uint16_t id = d.U16(e + 12);
    auto it = std::find_if(FIcons.begin(), FIcons.end(), [&](const auto& P) { return P.first == id; });
    if (it == FIcons.end() || it->second.Size == 0) continue;
    IconImageBytes img;
    img.Width = d.D[e] ? d.D[e] : 256;
    img.Height = d.D[e + 1] ? d.D[e + 1] : 256;
    img.BitCount = d.U16(e + 6);
    img.Data.assign(reinterpret_cast<const char*>(FData + it->second.Offset), it->second.Size);
    out.push_back(std::move(img));
  }
  return out;
}

}  // namespace winicons

// ---- Pictures.

namespace {

using shellids::Item;
using shellids::Items;
using shellids::Kind;
using winicons::IconImageBytes;

QImage DecodeImage(const IconImageBytes& I) {
  QByteArray raw = QByteArray::fromRawData(I.Data.data(), static_cast<qsizetype>(I.Data.size()));
  if (IsPng(I.Data)) return QImage::fromData(raw, "PNG");
  // A bitmap goes through the icon reader as an icon file of its own.
  QByteArray ico = QByteArray::fromStdString(winicons::MakeIcoFile({I}));
  QBuffer buf(&ico);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "ico");
  return reader.read();
}

// One icon of several images; those nearest the natural size come first, the
// deeper colours before the shallower ones.
QIcon IconOfImages(const std::vector<IconImageBytes>& Images, int Size) {
  struct Decoded {
    QImage Img;
    int Bits;
  };
  std::vector<Decoded> imgs;
  for (const IconImageBytes& i : Images) {
    QImage img = DecodeImage(i);
    if (!img.isNull()) imgs.push_back({img, IsPng(i.Data) ? 32 : i.BitCount});
  }
  std::stable_sort(imgs.begin(), imgs.end(), [&](const Decoded& A, const Decoded& B) {
    int da = std::abs(A.Img.width() - Size), db = std::abs(B.Img.width() - Size);
    return da != db ? da < db : A.Bits > B.Bits;
  });
  QIcon icon;
  for (const Decoded& d : imgs) icon.addPixmap(QPixmap::fromImage(d.Img));
  return icon;
}

// The picture of an icon as one image of exactly Size x Size.
QIcon Fixed(const QIcon& Icon, int Size) {
  if (Icon.isNull() || !qGuiApp) return QIcon();
  QPixmap p = Icon.pixmap(QSize(Size, Size), 1.0);
  if (p.isNull()) return QIcon();
  if (p.width() != Size || p.height() != Size) {
    QPixmap canvas(Size, Size);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize s = p.size().scaled(Size, Size, Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(QPoint((Size - s.width()) / 2, (Size - s.height()) / 2), s), p);
    painter.end();
    p = canvas;
  }
  return QIcon(p);
}

QIcon StyleIcon(QStyle::StandardPixmap Which, int Size) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || !app->style()) return QIcon();
  return Fixed(app->style()->standardIcon(Which), Size);
}

// The whole of a regular file, mapped (no reading of devices or pipes, which
// could block). Empty when it cannot be had.
class MappedFile {
public:
  explicit MappedFile(const std::string& LinuxPath) : FFile(QString::fromStdString(LinuxPath)) {
    struct stat st;
    if (winpaths::StatOf(LinuxPath, true, st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
    if (!FFile.open(QIODevice::ReadOnly)) return;
    FData = FFile.map(0, FFile.size());
    if (FData) {
      FSize = static_cast<size_t>(FFile.size());
    } else {
      FCopy = FFile.read(std::min<qint64>(FFile.size(), 64 << 20));
      FData = reinterpret_cast<uchar*>(FCopy.data());
      FSize = static_cast<size_t>(FCopy.size());
    }
  }
  const unsigned char* Data() const { return FData; }
  size_t Size() const { return FSize; }

private:
  QFile FFile;
  QByteArray FCopy;
  uchar* FData = nullptr;
  size_t FSize = 0;
};

enum class FileKind { None, Ico, PE, Other };

FileKind KindOf(const unsigned char* D, size_t N) {
  if (!D || N < 4) return N ? FileKind::Other : FileKind::None;
  if (D[0] == 'M' && D[1] == 'Z') return FileKind::PE;
  if (D[0] == 0 && D[1] == 0 && (D[2] == 1 || D[2] == 2) && D[3] == 0) return FileKind::Ico;
  return FileKind::Other;
}

// The kind of a regular file by its first bytes, read without mapping it
// (programs are large, and unmapping them is dear); None for what cannot be
// read, like MappedFile.
FileKind KindOfFile(const std::string& LinuxPath) {
  struct stat st;
  if (winpaths::StatOf(LinuxPath, true, st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return FileKind::None;
  int fd = open(LinuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileKind::None;
  unsigned char head[4] = {};
  ssize_t got = pread(fd, head, sizeof head, 0);
  close(fd);
  if (got <= 0) return FileKind::None;
  return KindOf(head, static_cast<size_t>(got));
}

std::string LowerExt(const std::string& Path) {
  size_t slash = Path.find_last_of('/');
  size_t dot = Path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = Path.substr(dot);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// ---- Desktop entries.

struct DesktopEntry {
  QString Icon, Exec, TryExec;
};

bool ReadDesktopEntry(const std::string& LinuxPath, DesktopEntry& Out) {
  QFile f(QString::fromStdString(LinuxPath));
  struct stat st;
  if (winpaths::StatOf(LinuxPath, true, st) != 0 || !S_ISREG(st.st_mode) || !f.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> lines = f.read(256 * 1024).split('\n');
  bool inGroup = false, any = false;
  for (const QByteArray& raw : lines) {
    QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      inGroup = line == "[Desktop Entry]";
      any = any || inGroup;
      continue;
    }
    if (!inGroup) continue;
    qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (key == "Icon") Out.Icon = value;
    else if (key == "Exec") Out.Exec = value;
    else if (key == "TryExec") Out.TryExec = value;
  }
  return any;
}

// The program a desktop entry starts: the first word of Exec after an "env"
// with its settings (quotes honoured).
QString ProgramOfExec(const QString& Exec) {
  QStringList words;
  QString cur;
  bool quoted = false, have = false;
  for (qsizetype i = 0; i < Exec.size(); ++i) {
    QChar c = Exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < Exec.size()) cur += Exec[++i];
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == '"') {
      quoted = have = true;
    } else if (c.isSpace()) {
      if (have || !cur.isEmpty()) words << cur;
      cur.clear();
      have = false;
    } else {
      cur += c;
    }
  }
  if (have || !cur.isEmpty()) words << cur;
  qsizetype i = 0;
  if (i < words.size() && words[i] == "env") {
    ++i;
    while (i < words.size() && (words[i].contains('=') || words[i].startsWith('-'))) ++i;
  }
  return i < words.size() ? words[i] : QString();
}

// The icons of the desktop entries of the applications folders, by the path
// and by the name of the programs they start; read again when a folder changes.
class DesktopIndex {
public:
  QString IconOfProgram(const std::string& LinuxPath) {
    Refresh();
    QString path = QFileInfo(QString::fromStdString(LinuxPath)).canonicalFilePath();
    if (auto it = FByPath.find(path); !path.isEmpty() && it != FByPath.end()) return it->second;
    QString name = QFileInfo(QString::fromStdString(LinuxPath)).fileName();
    if (auto it = FByName.find(name); it != FByName.end()) return it->second;
    return QString();
  }
  // Counts the readings of the folders: a program's icon found before holds
  // while it is unchanged.
  long long Generation() {
    Refresh();
    return FGeneration;
  }

private:
  void Refresh() {
    // Read once in a scope of file facts whatever the folders' age.
    if (FReadInFacts && winpaths::FactsOpen() && FFactsSerial == winpaths::FactsSerial()) return;
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    std::vector<std::pair<QString, long long>> stamps;
    for (const QString& d : dirs) {
      struct stat st;
      long long t = winpaths::StatOf(d.toStdString(), true, st) == 0
                        ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec
                        : -1;
      stamps.emplace_back(d, t);
    }
    if (FRead && stamps == FStamps) {
      // Good for the rest of this scope of file facts too.
      if (winpaths::FactsOpen()) {
        FReadInFacts = true;
        FFactsSerial = winpaths::FactsSerial();
      }
      return;
    }
    FStamps = stamps;
    // A folder changed within the last two seconds may change again within the
    // same time stamp: the next look reads it again.
    FRead = std::all_of(stamps.begin(), stamps.end(), [](const auto& S) { return Settled(S.second); });
    FReadInFacts = winpaths::FactsOpen();
    FFactsSerial = winpaths::FactsSerial();
    ++FGeneration;
    FByPath.clear();
    FByName.clear();
    // The user's folder comes first and wins.
    for (const QString& d : dirs) {
      QDir dir(d);
      // Matched by hand: a name filter is a regular expression, and that would
      // load the expression engine for this one look at the folder.
      const QStringList files = dir.entryList(QDir::Files, QDir::Name);
      for (const QString& f : files) {
        if (!f.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) continue;
        DesktopEntry e;
        if (!ReadDesktopEntry(dir.filePath(f).toStdString(), e) || e.Icon.isEmpty()) continue;
        for (const QString& prog : {ProgramOfExec(e.Exec), e.TryExec}) {
          if (prog.isEmpty()) continue;
          if (prog.contains('/')) {
            QString canon = QFileInfo(prog).canonicalFilePath();
            if (!canon.isEmpty()) FByPath.emplace(canon, e.Icon);
          }
          FByName.emplace(QFileInfo(prog).fileName(), e.Icon);
        }
      }
    }
  }

  static bool Settled(long long Nanoseconds) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds < 0 || now.tv_sec - Nanoseconds / 1000000000LL >= 2;
  }

  bool FRead = false;
  bool FReadInFacts = false;
  std::uint64_t FFactsSerial = 0;
  long long FGeneration = 0;
  std::vector<std::pair<QString, long long>> FStamps;
  std::map<QString, QString> FByPath, FByName;
};

DesktopIndex& Desktops() {
  static DesktopIndex d;
  return d;
}

// What a shortcut file says of its icon: the file and index it names, and its
// target (a path, or the item ID list of a virtual object).
struct ShortcutIcon {
  std::string IconFile;
  int IconIndex = 0;
  std::string Target;
  Items TargetItems;
  bool HasItems = false;
};

bool ReadShortcutIcon(const std::string& LinkLinuxPath, ShortcutIcon& Out) {
  IShellLinkA* link = nullptr;
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&link)) != S_OK || !link)
    return false;
  bool ok = false;
  IPersistFile* file = nullptr;
  if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK && file) {
    if (file->Load(LinuxToWin(LinkLinuxPath).c_str(), STGM_READ) == S_OK) {
      ok = true;
      char buf[MAX_PATH + 1] = {};
      int index = 0;
      if (link->GetIconLocation(buf, sizeof buf, &index) == S_OK && buf[0]) {
        Out.IconFile = buf;
        Out.IconIndex = index;
      }
      buf[0] = 0;
      if (link->GetPath(buf, sizeof buf, nullptr, 0) == S_OK && buf[0]) Out.Target = buf;
      LPITEMIDLIST list = nullptr;
      if (Out.Target.empty() && link->GetIDList(&list) == S_OK && list) {
        Out.HasItems = shellids::DecodeAbsolute(list, Out.TargetItems);
        IMalloc* m = nullptr;
        if (SHGetMalloc(&m) == S_OK && m) {
          m->Free(list);
          m->Release();
        }
      }
    }
    file->Release();
  }
  link->Release();
  return ok;
}

QIcon ObjectIcon(const Items& A, int Size, bool Open);

// ---- Icons that files hold (ExtractIcon).

// How many icons a file holds, and the one at Index (by position, or by
// resource number when Index is negative). Result: -1 when the file is not one
// that holds icons.
int FileIcons(const std::string& LinuxPath, int Index, bool Count, int Size, QIcon& Out) {
  std::string ext = LowerExt(LinuxPath);
  if (ext == ".desktop") {
    // Only a launcher's own icon: any other entry is a text document, whatever icon it names.
    DesktopEntry e;
    if (!IsDesktopApplicationFile(LinuxPath) || !ReadDesktopEntry(LinuxPath, e)) return -1;
    QIcon icon = winicons::IconByName(e.Icon);
    if (icon.isNull()) return 0;
    if (!Count && Index == 0) Out = icon;
    return 1;
  }
  FileKind kind = KindOfFile(LinuxPath);
  if (kind == FileKind::None) return 0;
  if (kind == FileKind::Other)
    // Linux programs hold no icons, but they are programs.
    return IsProgramFile(LinuxPath) ? 0 : -1;
  MappedFile f(LinuxPath);
  switch (KindOf(f.Data(), f.Size())) {
    case FileKind::Ico: {
      std::vector<IconImageBytes> imgs;
      if (!winicons::ReadIcoDirectory(f.Data(), f.Size(), imgs)) return 0;
      if (!Count && Index == 0) Out = IconOfImages(imgs, Size);
      return 1;
    }
    case FileKind::PE: {
      winicons::PEIcons pe;
      if (!pe.Read(f.Data(), f.Size())) return -1;
      int n = static_cast<int>(pe.GroupCount());
      if (!Count) {
        int at = Index >= 0 ? Index : pe.IndexOfId(static_cast<std::uint32_t>(-static_cast<long long>(Index)));
        if (at >= 0 && at < n) Out = IconOfImages(pe.Images(static_cast<size_t>(at)), Size);
      }
      return n;
    }
    default:
      // Linux programs hold no icons, but they are programs.
      if (f.Data() && IsProgramFile(LinuxPath)) return 0;
      return f.Data() ? -1 : 0;
  }
}

}  // namespace

// ---- The icon table's helpers and the shell's icons.

namespace winicons {

namespace {
// The theme's index files are parsed at its first look-up, a few million
// instructions each; Qt's icon loader is not thread-safe, so while a warm-up
// thread reads them every other look-up waits.
std::mutex gThemeMutex;
std::condition_variable gThemeDone;
bool gThemeWarming = false;

void SetUpTheme() {
  QStringList paths = QIcon::themeSearchPaths();
  if (!paths.contains("/usr/share/icons")) {
    paths << "/usr/share/icons";
    QIcon::setThemeSearchPaths(paths);
  }
  QString name = QIcon::themeName();
  if (name.isEmpty() || name == "hicolor") QIcon::setThemeName("Adwaita");
  if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName("hicolor");
}
}  // namespace

void ExpectThemeWarmUp() {
  std::lock_guard<std::mutex> lock(gThemeMutex);
  gThemeWarming = true;
}

void WarmUpTheme() {
  SetUpTheme();
  // A name no theme has is looked for through the whole chain of themes.
  (void)QIcon::fromTheme(QStringLiteral("x-warm-up-no-such-icon")).isNull();
  // Every image plugin is loaded at the first picture read through one.
  QImageReader probe(QStringLiteral("/dev/null"), "png");
  (void)probe.canRead();
}

void EndThemeWarmUp() {
  std::lock_guard<std::mutex> lock(gThemeMutex);
  gThemeWarming = false;
  gThemeDone.notify_all();
}

void EnsureIconTheme() {
  {
    std::unique_lock<std::mutex> lock(gThemeMutex);
    gThemeDone.wait(lock, [] { return !gThemeWarming; });
  }
  SetUpTheme();
}

QIcon ThemeIcon(std::initializer_list<const char*> Names, int Size) {
  EnsureIconTheme();
  for (const char* n : Names) {
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(n));
    if (!icon.isNull()) {
      QIcon f = Fixed(icon, Size);
      if (!f.isNull()) return f;
    }
  }
  return QIcon();
}

QIcon IconFromIcoBytes(const std::string& Bytes) {
  std::vector<IconImageBytes> imgs;
  if (!ReadIcoDirectory(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), imgs)) return QIcon();
  return IconOfImages(imgs, ShellSize);
}

QIcon IconByName(const QString& Name) {
  QString n = Name.trimmed();
  if (n.isEmpty()) return QIcon();
  if (n.startsWith('/')) {
    MappedFile f(n.toStdString());
    if (!f.Data()) return QIcon();
    if (KindOf(f.Data(), f.Size()) == FileKind::Ico) {
      std::vector<IconImageBytes> imgs;
      return ReadIcoDirectory(f.Data(), f.Size(), imgs) ? IconOfImages(imgs, ShellSize) : QIcon();
    }
    QImage img = QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(f.Data()),
                                                          static_cast<qsizetype>(f.Size())));
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
  }
  for (const char* e : {".png", ".xpm", ".svg"})
    if (n.endsWith(QLatin1String(e), Qt::CaseInsensitive)) n.chop(4);
  EnsureIconTheme();
  QIcon icon = QIcon::fromTheme(n);
  if (!icon.isNull()) return icon;
  for (const char* e : {".png", ".xpm"}) {
    QImage img("/usr/share/pixmaps/" + n + e);
    if (!img.isNull()) return QIcon(QPixmap::fromImage(img));
  }
  return QIcon();
}

}  // namespace winicons

namespace {

QIcon FileShellIconOf(const std::string& LinuxPath, const struct stat& st, int Size, bool Open) {
  using winicons::EnsureIconTheme;
  using winicons::IconByName;
  using winicons::ThemeIcon;
  QIcon icon;
  if (S_ISDIR(st.st_mode)) {
    icon = Open ? ThemeIcon({"folder-open", "folder"}, Size) : ThemeIcon({"folder"}, Size);
    return icon.isNull() ? StyleIcon(Open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon, Size) : icon;
  }
  std::string ext = LowerExt(LinuxPath);
  if (ext == ".lnk") {
    // A shortcut shows the icon it names, else its target's; a shortcut to a
    // shortcut is followed a few steps only.
    static int depth = 0;
    ShortcutIcon info;
    if (depth < 4 && ReadShortcutIcon(LinuxPath, info)) {
      ++depth;
      if (!info.IconFile.empty() && FileIcons(WinToLinux(info.IconFile), info.IconIndex, false, Size, icon) <= 0)
        icon = QIcon();
      if (icon.isNull() && !info.Target.empty()) icon = winicons::FileShellIcon(WinToLinux(info.Target), Size);
      if (icon.isNull() && info.HasItems) icon = ObjectIcon(info.TargetItems, Size, false);
      --depth;
      if (!icon.isNull()) return Fixed(icon, Size);
    }
  }
  // A desktop entry that is no launcher opens as text, and looks it.
  const bool asText = ext == ".desktop" && !IsDesktopApplicationFile(LinuxPath);
  if (S_ISREG(st.st_mode) && !asText) {
    if (ext == ".desktop" || ext == ".ico" || ext == ".cur") {
      if (FileIcons(LinuxPath, 0, false, Size, icon) > 0 && !icon.isNull()) return Fixed(icon, Size);
    }
    FileKind kind = KindOfFile(LinuxPath);
    if (kind == FileKind::Ico && FileIcons(LinuxPath, 0, false, Size, icon) > 0) return Fixed(icon, Size);
    if (kind == FileKind::PE) {
      MappedFile f(LinuxPath);
      winicons::PEIcons pe;
      if (pe.Read(f.Data(), f.Size()) && pe.GroupCount() > 0) {
        icon = Fixed(IconOfImages(pe.Images(0), Size), Size);
        if (!icon.isNull()) return icon;
      }
      return ThemeIcon({"application-x-executable", "application-x-generic"}, Size);
    }
    if (IsProgramFile(LinuxPath)) {
      QString name = Desktops().IconOfProgram(LinuxPath);
      if (!name.isEmpty()) icon = Fixed(IconByName(name), Size);
      if (!icon.isNull()) return icon;
      return ThemeIcon({"application-x-executable", "application-x-generic"}, Size);
    }
  }
  if (ext == ".ani" || ext == ".cur" || ext == ".ico") {
    icon = ThemeIcon({"image-x-generic"}, Size);
    if (!icon.isNull()) return icon;
  }
  QMimeDatabase db;
  QMimeType mime = asText ? db.mimeTypeForName(QStringLiteral("text/plain"))
                          : db.mimeTypeForFile(QString::fromStdString(LinuxPath));
  EnsureIconTheme();
  for (const QString& n : {mime.iconName(), mime.genericIconName()}) {
    if (n.isEmpty()) continue;
    icon = QIcon::fromTheme(n);
    if (!icon.isNull()) return Fixed(icon, Size);
  }
  icon = ThemeIcon({"text-x-generic", "application-x-generic", "unknown"}, Size);
  return icon.isNull() ? StyleIcon(QStyle::SP_FileIcon, Size) : icon;
}

// The shell's icons of files worked out before, as the shell keeps an icon
// cache of its own: one per file, size and open state, good while the file is
// the same one, unchanged. Shortcuts are worked out each time (their targets
// may change); programs hold while the desktop entries are unchanged.
class ShellIconCache {
public:
  QIcon Get(const std::string& LinuxPath, const struct stat& St, int Size, bool Open) {
    std::string key = LinuxPath + '\n' + std::to_string(Size) + (Open ? "o" : "");
    bool program = S_ISREG(St.st_mode) && (St.st_mode & 0111);
    long long generation = program ? Desktops().Generation() : 0;
    auto it = FEntries.find(key);
    if (it != FEntries.end()) {
      Entry& e = it->second;
      if (Same(e, St) && e.Generation == generation) {
        FAge.splice(FAge.begin(), FAge, e.Age);
        return e.Icon;
      }
      FAge.erase(e.Age);
      FEntries.erase(it);
    }
    QIcon icon = FileShellIconOf(LinuxPath, St, Size, Open);
    // A file changed within the last two seconds may change again within the
    // same time stamp: its icon is not kept.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - St.st_mtim.tv_sec < 2) return icon;
    FAge.push_front(key);
    Entry e{St.st_dev, St.st_ino, St.st_size, St.st_mode, St.st_mtim, St.st_ctim, generation, icon, FAge.begin()};
    FEntries.emplace(key, e);
    while (FEntries.size() > kLimit) {
      FEntries.erase(FAge.back());
      FAge.pop_back();
    }
    return icon;
  }

private:
  static constexpr size_t kLimit = 256;
  struct Entry {
    dev_t Dev;
    ino_t Ino;
    off_t Size;
    mode_t Mode;
    timespec MTime, CTime;
    long long Generation;
    QIcon Icon;
    std::list<std::string>::iterator Age;
  };
  static bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }
  static bool Same(const Entry& E, const struct stat& St) {
    return E.Dev == St.st_dev && E.Ino == St.st_ino && E.Size == St.st_size && E.Mode == St.st_mode &&
           SameTime(E.MTime, St.st_mtim) && SameTime(E.CTime, St.st_ctim);
  }
  std::map<std::string, Entry> FEntries;
  std::list<std::string> FAge;  // the last used first
};

ShellIconCache& ShellIcons() {
  static ShellIconCache c;
  return c;
}

}  // namespace

namespace winicons {

QIcon FileShellIcon(const std::string& LinuxPath, int Size, bool Open) {
  struct stat st;
  if (LinuxPath.empty() || winpaths::StatOf(LinuxPath, true, st) != 0) return QIcon();
  if (LowerExt(LinuxPath) == ".lnk") return FileShellIconOf(LinuxPath, st, Size, Open);
  return ShellIcons().Get(LinuxPath, st, Size, Open);
}

}  // namespace winicons

namespace {

std::string TrashFiles() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/Trash/files";
}

QIcon DriveIcon(char Letter, int Size) {
  char root[] = {Letter, ':', '\\', 0};
  QIcon icon;
  switch (GetDriveType(root)) {
    case DRIVE_REMOVABLE:
      icon = (Letter == 'A' || Letter == 'B') ? winicons::ThemeIcon({"media-floppy", "drive-removable-media"}, Size)
                                              : winicons::ThemeIcon({"drive-removable-media", "media-removable"}, Size);
      return icon.isNull() ? StyleIcon(QStyle::SP_DriveFDIcon, Size) : icon;
    case DRIVE_CDROM:
      icon = winicons::ThemeIcon({"media-optical", "drive-optical"}, Size);
      return icon.isNull() ? StyleIcon(QStyle::SP_DriveCDIcon, Size) : icon;
    case DRIVE_REMOTE:
      icon = winicons::ThemeIcon({"folder-remote", "network-server"}, Size);
      return icon.isNull() ? StyleIcon(QStyle::SP_DriveNetIcon, Size) : icon;
    default:
      icon = winicons::ThemeIcon({"drive-harddisk"}, Size);
      return icon.isNull() ? StyleIcon(QStyle::SP_DriveHDIcon, Size) : icon;
  }
}

QIcon ObjectIcon(const Items& A, int Size, bool Open) {
  using winicons::ThemeIcon;
  if (A.empty()) {
    QIcon i = ThemeIcon({"user-desktop"}, Size);
    return i.isNull() ? StyleIcon(QStyle::SP_DesktopIcon, Size) : i;
  }
  const Item& last = A.back();
  switch (last.K) {
    case Kind::MyComputer: {
      QIcon i = ThemeIcon({"computer"}, Size);
      return i.isNull() ? StyleIcon(QStyle::SP_ComputerIcon, Size) : i;
    }
    case Kind::Drive: return DriveIcon(last.Text.empty() ? 'C' : last.Text[0], Size);
    case Kind::Name: return winicons::FileShellIcon(WinToLinux(shellids::WinPathOf(A)), Size, Open);
    case Kind::Share: {
      QIcon i = ThemeIcon({"folder-remote", "network-server"}, Size);
      return i.isNull() ? StyleIcon(QStyle::SP_DriveNetIcon, Size) : i;
    }
    case Kind::ControlPanel:
      return ThemeIcon({"preferences-system", "applications-system", "preferences-desktop", "computer"}, Size);
    case Kind::Applet:
      return ThemeIcon({"preferences-other", "preferences-system", "application-x-executable"}, Size);
    case Kind::Printers:
    case Kind::AddPrinter: return ThemeIcon({"printer", "printer-network"}, Size);
    case Kind::Printer: return shellprinters::StateIcon(last.Text, ThemeIcon({"printer", "printer-network"}, Size), Size);
    case Kind::RecycleBin: {
      QDir files(QString::fromStdString(TrashFiles()));
      bool full = files.exists() && !files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                     QDir::System).isEmpty();
      QIcon i = full ? ThemeIcon({"user-trash-full", "user-trash"}, Size) : ThemeIcon({"user-trash"}, Size);
      return i.isNull() ? StyleIcon(QStyle::SP_TrashIcon, Size) : i;
    }
    case Kind::RecycledItem: return winicons::FileShellIcon(shelltrash::PathOf(last.Text), Size, Open);
    case Kind::Network: {
      QIcon i = ThemeIcon({"network-workgroup", "network-server"}, Size);
      return i.isNull() ? StyleIcon(QStyle::SP_DriveNetIcon, Size) : i;
    }
  }
  return QIcon();
}

long gIconRequests = 0;  // SHGetFileInfo icons and ExtractIcon calls, for tests

HICON ShellIcon(LPCITEMIDLIST List, UINT Flags) {
  ++gIconRequests;
  Items a;
  if (!shellids::DecodeAbsolute(List, a)) return 0;
  int size = (Flags & SHGFI_SMALLICON) ? winicons::SmallSize : winicons::ShellSize;
  return winicons::NewIcon(ObjectIcon(a, size, (Flags & SHGFI_OPENICON) != 0), size);
}

// Inside a scope of file facts the files do not change: the icon of a path is
// worked out once for each size and state, then handed out again in one look-up
// (a window's buttons ask for the same few targets over and over).
struct PathIcons {
  std::uint64_t Serial = 0;
  struct Known {
    bool Found;
    QIcon Icon;
  };
  std::unordered_map<std::string, Known> Paths;
};

int PathIcon(const char* Path, UINT Flags, HICON& Icon) {
  if (!winpaths::FactsOpen()) return -1;
  // Never destroyed: icons outlive no application.
  thread_local PathIcons* memo = new PathIcons;
  if (memo->Serial != winpaths::FactsSerial()) {
    memo->Paths.clear();
    memo->Serial = winpaths::FactsSerial();
  }
  ++gIconRequests;
  const int size = (Flags & SHGFI_SMALLICON) ? winicons::SmallSize : winicons::ShellSize;
  const bool open = (Flags & SHGFI_OPENICON) != 0;
  // Made at its full length at once: a path is longer than a string holds in place.
  const size_t length = std::strlen(Path);
  std::string key;
  key.reserve(length + 2);
  key.append(Path, length);
  key += static_cast<char>(open ? '\1' : '\2');
  key += static_cast<char>(size);
  auto it = memo->Paths.find(key);
  if (it == memo->Paths.end()) {
    Items a;
    PathIcons::Known k{shellids::ItemsOfPath(Path, a), QIcon()};
    if (k.Found) k.Icon = ObjectIcon(a, size, open);
    it = memo->Paths.emplace(std::move(key), std::move(k)).first;
  }
  Icon = it->second.Found ? winicons::NewIcon(it->second.Icon, size) : 0;
  return it->second.Found ? 1 : 0;
}

}  // namespace

namespace winicons {

void InstallShellIcons() {
  // The theme is set at the first icon: the platform's own theme is not there yet.
  shellns::SetIconProvider(ShellIcon);
  shellns::SetPathIconProvider(PathIcon);
}

}  // namespace winicons

// ---- The Windows calls.

HICON ExtractIcon(HINSTANCE, const char* FileName, UINT Index) {
  ++gIconRequests;
  if (!FileName || !*FileName) return 0;
  std::string lin = WinToLinux(FileName);
  if (lin.empty()) return 0;
  bool count = Index == static_cast<UINT>(-1);
  QIcon icon;
  int n = FileIcons(lin, static_cast<int>(Index), count, winicons::ShellSize, icon);
  if (n < 0) return 1;
  if (count) return static_cast<HICON>(n);
  return winicons::NewIcon(icon, winicons::ShellSize);
}

UINT ExtractIconEx(const char* FileName, int Index, HICON* Large, HICON* Small, UINT Count) {
  if (!FileName || !*FileName) return 0;
  std::string lin = WinToLinux(FileName);
  if (lin.empty()) return 0;
  QIcon none;
  int n = FileIcons(lin, 0, true, winicons::ShellSize, none);
  if (n < 0) n = 0;
  if (Index == -1 && !Large && !Small) return static_cast<UINT>(n);
  UINT done = 0;
  for (UINT i = 0; i < Count; ++i) {
    // A negative index names one icon by its number.
    if (Index < 0 && i > 0) break;
    int at = Index < 0 ? Index : Index + static_cast<int>(i);
    QIcon big, small;
    if (Large) FileIcons(lin, at, false, winicons::ShellSize, big);
    if (Small) FileIcons(lin, at, false, winicons::SmallSize, small);
    if (big.isNull() && small.isNull()) break;
    if (Large) Large[i] = winicons::NewIcon(big, winicons::ShellSize);
    if (Small) Small[i] = winicons::NewIcon(small, winicons::SmallSize);
    ++done;
  }
  return done;
}

HICON ExtractAssociatedIcon(HINSTANCE Instance, char* Path, WORD* Index) {
  if (!Path || !*Path) return 0;
  HICON h = ExtractIcon(Instance, Path, Index ? *Index : 0);
  if (h > 1) return h;
  if (Index) *Index = 0;
  return winicons::NewIcon(winicons::FileShellIcon(WinToLinux(Path), winicons::ShellSize), winicons::ShellSize);
}

long IconLiveCountForTest() { return winicons::LiveIcons(); }
long IconRequestCountForTest() { return gIconRequests; }
int IconSizeForTest(HICON Icon) { return winicons::IconSize(Icon); }
