// Icons of files and of the shell's objects, and the library's icon caches.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>

#include "Forms.h"
#include "LaunchButton.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinFileFacts.h"
#include "WinIcons.h"
#include "WinReg.h"
#include "WinUser.h"
#include "private/Icons.h"
#include "private/IconsPE.h"
#include "private/WinQt.h"

using namespace testsupport;

namespace {

// ---- Little-endian writers for the file formats the tests lay out by hand.

void P16(std::string& S, unsigned V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
void P32(std::string& S, std::uint32_t V) {
  P16(S, V & 0xFFFF);
  P16(S, V >> 16);
}
// Overwrites bytes in place, so the string must already reach At + 4. BuildPE fills in its tables
// with this, and the damage test spoils them with it.
void Set32(std::string& S, size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) S[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
}
void Set16(std::string& S, size_t At, unsigned V) {
  S[At] = static_cast<char>(V & 0xFF);
  S[At + 1] = static_cast<char>((V >> 8) & 0xFF);
}

// A square 32-bit bitmap of one colour, as icon files and icon resources hold
// them: the header with twice the height, the pixels bottom up, the AND mask.
std::string DibImage(int W, QRgb Colour) {
  std::string s;
  P32(s, 40);
  P32(s, static_cast<std::uint32_t>(W));
  P32(s, static_cast<std::uint32_t>(2 * W));
  P16(s, 1);
  P16(s, 32);
  P32(s, 0);
  P32(s, static_cast<std::uint32_t>(W * W * 4));
  for (int i = 0; i < 4; ++i) P32(s, 0);
  // The bytes of a pixel go blue, green, red, alpha, with alpha full. Having one colour
  // throughout, the image looks the same whichever way up its rows are read.
  for (int i = 0; i < W * W; ++i) {
    s += static_cast<char>(qBlue(Colour));
    s += static_cast<char>(qGreen(Colour));
    s += static_cast<char>(qRed(Colour));
    s += static_cast<char>(0xFF);
  }
  // The mask has one bit per pixel, with rows padded to 4 bytes: 4 * 16 = 64 bytes for width 16, 8
  // * 48 = 384 for width 48. Zero bits leave the pixels showing.
  s.append(static_cast<size_t>(((W + 31) / 32) * 4 * W), '\0');
  return s;
}

std::string PngImage(int W, QRgb Colour) {
  QImage img(W, W, QImage::Format_ARGB32);
  img.fill(Colour);
  QByteArray ba;
  QBuffer buf(&ba);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return ba.toStdString();
}

struct Img {
  int W;
  std::string Data;
};

std::string IcoFile(const std::vector<Img>& Images) {
  std::string s;
  P16(s, 0);
  P16(s, 1);
  P16(s, static_cast<unsigned>(Images.size()));
  // The data starts after the 6-byte header and 16 bytes per entry, so at 54 for three images.
  // Each entry then moves the offset on by its own size, which is why the data must follow in the
  // order of the entries.
  std::uint32_t off = static_cast<std::uint32_t>(6 + 16 * Images.size());
  for (const Img& i : Images) {
    // One byte cannot hold 256, so the format writes 0 for it.
    s += static_cast<char>(i.W >= 256 ? 0 : i.W);
    s += static_cast<char>(i.W >= 256 ? 0 : i.W);
    s += '\0';
    s += '\0';
    P16(s, 1);
    P16(s, 32);
    P32(s, static_cast<std::uint32_t>(i.Data.size()));
    P32(s, off);
    off += static_cast<std::uint32_t>(i.Data.size());
  }
  for (const Img& i : Images) s += i.Data;
  return s;
}

// A PE image with one .rsrc section, laid out from the format: the DOS
// header, "PE\0\0", the file header, the optional header with its data
// directories, the section table, and the resource tree type / name /
// language with its data entries.
struct PEFile {
  std::string Bytes;
  size_t SectionHeader = 0;  // offsets for damaging it
  size_t Rsrc = 0;
  size_t FirstDataEntry = 0;  // in the file
  size_t FirstGroupData = 0;
};

struct Resource {
  std::uint32_t Type, Id;
  std::string Data;
};

// Works out the size of the resource tree first, so that every offset is known, then fills the
// tables in one pass and puts the headers in front. The offsets kept in PEFile let a test damage
// one certain field.
PEFile BuildPE(const std::vector<Resource>& Res, bool Plus = false) {
  const std::uint32_t rva = 0x1000;
  // The maps keep types and ids in ascending order, as the resource directories need them. A
  // second resource with the same type and id replaces the first.
  std::map<std::uint32_t, std::map<std::uint32_t, std::string>> tree;
  for (const Resource& r : Res) tree[r.Type][r.Id] = r.Data;
  // Directories first, then the data entries, then the data.
  size_t names = 0;
  for (auto& [t, m] : tree) names += m.size();
  // A directory takes 16 bytes and 8 per entry. For TwoGroups the root takes 32, the two type
  // directories 40 and 32, and the five language directories 24 each, 224 in all. The data entries
  // then take 5 * 16 = 80, and the data begins at 304.
  size_t dirs = 16 + 8 * tree.size();
  for (auto& [t, m] : tree) dirs += 16 + 8 * m.size();
  dirs += names * (16 + 8);
  size_t entries = dirs, data = entries + 16 * names;
  std::string rs(data, '\0');
  std::string blobs;
  // Offset 14 of a directory counts the entries named by number. The count of entries named by
  // text, just before it, stays zero.
  auto dirHeader = [&](size_t At, size_t Ids) { Set16(rs, At + 14, static_cast<unsigned>(Ids)); };
  dirHeader(0, tree.size());
  size_t next = 16 + 8 * tree.size(), entry = entries, ti = 0;
  size_t firstGroup = 0;
  for (auto& [t, m] : tree) {
    Set32(rs, 16 + ti * 8, t);
    // The high bit says that the offset leads to another directory. The entry at the language
    // level is written without it and so leads to a data entry.
    Set32(rs, 16 + ti * 8 + 4, 0x80000000u | static_cast<std::uint32_t>(next));
    size_t typeDir = next;
    dirHeader(typeDir, m.size());
    next += 16 + 8 * m.size();
    size_t ni = 0;
    for (auto& [id, bytes] : m) {
      Set32(rs, typeDir + 16 + ni * 8, id);
      Set32(rs, typeDir + 16 + ni * 8 + 4, 0x80000000u | static_cast<std::uint32_t>(next));
      dirHeader(next, 1);
      Set32(rs, next + 16, 0x409);
      Set32(rs, next + 20, static_cast<std::uint32_t>(entry));
      next += 24;
      size_t dataAt = data + blobs.size();
      // Type 14 is an icon group and type 3 a single icon. No data can start at offset 0, where
      // the root directory is, so 0 serves as "none yet".
      if (t == 14 && !firstGroup) firstGroup = dataAt;
      // Unlike the directory offsets, which count from the start of the section, this is an
      // address in the loaded image, so the section's own address is added.
      Set32(rs, entry, rva + static_cast<std::uint32_t>(dataAt));
      Set32(rs, entry + 4, static_cast<std::uint32_t>(bytes.size()));
      entry += 16;
      // The blob is padded to 4 bytes after it is added, while the size written above is the true
      // one without padding.
      blobs += bytes;
      while (blobs.size() % 4) blobs += '\0';
      ++ni;
    }
    ++ti;
  }
  rs += blobs;

  PEFile pe;
  std::string& s = pe.Bytes;
  s.assign(0x40, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  // The field at 0x3C points to the "PE" signature, which follows straight after the 64 bytes of
  // the DOS header.
  Set32(s, 0x3C, 0x40);
  s += std::string("PE\0\0", 4);
  const unsigned optSize = Plus ? 240 : 224;
  P16(s, Plus ? 0x8664 : 0x14C);
  P16(s, 1);
  P32(s, 0);
  P32(s, 0);
  P32(s, 0);
  P16(s, optSize);
  P16(s, 0x2102);
  size_t opt = s.size();
  s.append(optSize, '\0');
  Set16(s, opt, Plus ? 0x20B : 0x10B);
  // The 64-bit optional header is 16 bytes longer before its directories, so the count and the
  // table sit 16 further on. Resources are the third directory: two entries of 8 bytes come before
  // it, hence the 16 added to dirAt below.
  size_t count = Plus ? 108 : 92, dirAt = Plus ? 112 : 96;
  Set32(s, opt + count, 16);
  Set32(s, opt + dirAt + 16, rva);
  Set32(s, opt + dirAt + 20, static_cast<std::uint32_t>(rs.size()));
  pe.SectionHeader = s.size();
  // The length is given because the name is filled up with zero bytes, at which a plain literal
  // would end.
  std::string sec(".rsrc\0\0\0", 8);
  P32(sec, static_cast<std::uint32_t>(rs.size()));
  P32(sec, rva);
  P32(sec, static_cast<std::uint32_t>(rs.size()));
  P32(sec, 0x400);
  sec.append(16, '\0');
  s += sec;
  // Fills the space after the headers so that the section's bytes start at 0x400, the file offset
  // just written into its header.
  s.resize(0x400, '\0');
  pe.Rsrc = s.size();
  // Offsets within the section turned into offsets in the file. Without an icon group firstGroup
  // is still 0, and FirstGroupData is then the start of the section.
  pe.FirstDataEntry = pe.Rsrc + entries;
  pe.FirstGroupData = pe.Rsrc + firstGroup;
  s += rs;
  return pe;
}

// An icon group: the icons it lists by number, with their sizes.
std::string GroupData(const std::vector<std::pair<int, std::uint16_t>>& SizeAndId) {
  std::string s;
  P16(s, 0);
  P16(s, 1);
  P16(s, static_cast<unsigned>(SizeAndId.size()));
  // An entry is like one of an icon file but ends in a 16-bit icon number in place of the data's
  // offset, so it takes 14 bytes instead of 16.
  for (auto& [w, id] : SizeAndId) {
    s += static_cast<char>(w);
    s += static_cast<char>(w);
    s += '\0';
    s += '\0';
    P16(s, 1);
    P16(s, 32);
    P32(s, static_cast<std::uint32_t>(4 * w * w + 40));
    P16(s, id);
  }
  return s;
}

const QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), Green = qRgb(0, 160, 0), Yellow = qRgb(255, 255, 0);

// A program library with two icon groups: number 1 (16 red, 32 blue) and
// number 7 (32 green).
std::vector<Resource> TwoGroups() {
  // The icons come as type 3 and the groups as type 14. The second group has number 7, so a test
  // can tell its place in the file, 1, from its number.
  return {{3, 1, DibImage(16, Red)},
          {3, 2, DibImage(32, Blue)},
          {3, 3, DibImage(32, Green)},
          {14, 1, GroupData({{16, 1}, {32, 2}})},
          {14, 7, GroupData({{32, 3}})}};
}

QImage ImageOf(HICON Icon, int Size) {
  // The ratio 1.0 keeps the image at Size pixels whatever the screen, and the fixed format makes
  // images comparable with ==.
  return winpriv::IconFromHandle(Icon).pixmap(QSize(Size, Size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}
QRgb Centre(HICON Icon, int Size) {
  QImage img = ImageOf(Icon, Size);
  // Returns 0 when there is no image, which equals none of the test colours because those have
  // full alpha.
  return img.isNull() ? 0 : img.pixel(Size / 2, Size / 2) | 0xFF000000u;
}
QImage ThemeImage(const char* Name, int Size) {
  return QIcon::fromTheme(Name).pixmap(QSize(Size, Size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

HICON ShellIconOf(const char* PathOrList, UINT Flags) {
  SHFILEINFO info;
  // The first argument is a path, or an item list cast to a character pointer when Flags has
  // SHGFI_PIDL. A failure gives 0; otherwise the caller has to destroy the icon.
  if (!SHGetFileInfo(PathOrList, 0, &info, sizeof info, SHGFI_ICON | Flags)) return 0;
  return info.hIcon;
}
HICON ShellIconOf(const std::string& WinPath, UINT Flags) { return ShellIconOf(WinPath.c_str(), Flags); }

// Gives each test a temporary folder and checks at the end that as many icons are alive as at the
// start. A test therefore has to destroy what it was handed, while the icons in the caches are
// freed by TearDown.
class Icons : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = MakeTempDir("icons");
    // The first shell icon sets the theme up; the expected pictures need it.
    DestroyIcon(ShellIconOf(Make("first.txt", "x"), SHGFI_SMALLICON));
    // Counted after the first icon was fetched and destroyed, so that anything the theme set up on
    // the way belongs to the baseline.
    Live = IconLiveCountForTest();
  }
  void TearDown() override {
    // Cached icons count as alive, so the caches must go before the comparison.
    FreeIconCaches();
    EXPECT_EQ(IconLiveCountForTest(), Live) << "icons left undestroyed";
  }
  std::string Make(const std::string& Name, const std::string& Bytes) {
    // Dir is a Linux path, for use with the file system directly; the tests hand the Windows form
    // returned here to the shell functions.
    std::string p = Dir + "/" + Name;
    WriteFile(p, Bytes);
    return LinuxToWin(p);
  }
  // A desktop entry the user may run: a launcher.
  std::string MakeLauncher(const std::string& Name, const std::string& Bytes) {
    std::string win = Make(Name, Bytes);
    // Without the execute bit the entry is treated as a text document and its Icon key is not
    // used.
    chmod((Dir + "/" + Name).c_str(), 0755);
    return win;
  }
  std::string Dir;
  long Live = 0;
};

TEST_F(Icons, ThemeIsFoundOffscreen) {
  EXPECT_EQ(QIcon::themeName(), "Adwaita");
  EXPECT_FALSE(QIcon::fromTheme("text-x-generic").isNull());
}

TEST_F(Icons, ShellIconsOfFilesByTypeAndSize) {
  std::filesystem::create_directories(Dir + "/Folder");
  struct Row {
    std::string Name;
    std::string Content;
    const char* Theme;
  } rows[] = {
      {"notes.TXT", "hello\n", "text-x-generic"},
      {"page.html", "<html><body>x</body></html>", "text-html"},
      {"picture.png", PngImage(4, Red), "image-x-generic"},
      {"noextension", "plain words\n", "text-x-generic"},
  };
  for (const Row& r : rows) {
    std::string win = Make(r.Name, r.Content);
    // Each file is asked for in both sizes and must match the theme's picture for its type. The
    // row without an extension has only its content to go by.
    for (auto [flags, size] : {std::pair<UINT, int>{SHGFI_SMALLICON, 16}, {SHGFI_SHELLICONSIZE, 32}}) {
      HICON h = ShellIconOf(win, flags);
      ASSERT_NE(h, 0u) << r.Name;
      EXPECT_EQ(IconSizeForTest(h), size) << r.Name;
      EXPECT_EQ(ImageOf(h, size), ThemeImage(r.Theme, size)) << r.Name << " " << size;
      EXPECT_TRUE(DestroyIcon(h));
    }
  }
  HICON folder = ShellIconOf(LinuxToWin(Dir + "/Folder"), SHGFI_SMALLICON);
  EXPECT_EQ(ImageOf(folder, 16), ThemeImage("folder", 16));
  DestroyIcon(folder);
  HICON open = ShellIconOf(LinuxToWin(Dir + "/Folder"), SHGFI_SMALLICON | SHGFI_OPENICON);
  EXPECT_EQ(ImageOf(open, 16), ThemeImage("folder-open", 16));
  DestroyIcon(open);
  EXPECT_EQ(ShellIconOf(LinuxToWin(Dir + "/missing.txt"), SHGFI_SMALLICON), 0u);
}

TEST_F(Icons, VirtualFoldersAndDrivesHaveIcons) {
  struct Row {
    int Csidl;
    const char* Theme;
  } rows[] = {{CSIDL_DESKTOP, "user-desktop"}, {CSIDL_DRIVES, "computer"}, {CSIDL_PRINTERS, "printer"},
              {CSIDL_BITBUCKET, "user-trash"},  {CSIDL_NETWORK, "network-workgroup"}};
  for (const Row& r : rows) {
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, r.Csidl, &list), S_OK) << r.Csidl;
    HICON h = ShellIconOf(reinterpret_cast<const char*>(list), SHGFI_PIDL | SHGFI_SMALLICON);
    EXPECT_EQ(ImageOf(h, 16), ThemeImage(r.Theme, 16)) << r.Csidl;
    DestroyIcon(h);
    IMalloc* m = nullptr;
    SHGetMalloc(&m);
    // The item list comes from the shell and goes back through its allocator, which is itself
    // released afterwards.
    m->Free(list);
    m->Release();
  }
  HICON drive = ShellIconOf("C:\\", SHGFI_SHELLICONSIZE);
  EXPECT_EQ(ImageOf(drive, 32), ThemeImage("drive-harddisk", 32));
  DestroyIcon(drive);
}

TEST_F(Icons, IconFileImagesBySize) {
  std::string win = Make("two.ico", IcoFile({{16, DibImage(16, Red)}, {32, DibImage(32, Blue)}, {48, PngImage(48, Green)}}));
  // Index -1 asks for the number of icons. An icon file counts as one icon however many sizes it
  // holds, so three images give 1, and index 1 below finds nothing.
  EXPECT_EQ(ExtractIcon(0, win.c_str(), static_cast<UINT>(-1)), 1u);
  HICON h = ExtractIcon(0, win.c_str(), 0);
  // 0 and 1 are answers and not handles: 0 for no icon, 1 for a file that is not of a kind that
  // holds icons. A real icon is thus greater than 1.
  ASSERT_GT(h, 1u);
  EXPECT_EQ(IconSizeForTest(h), 32);
  EXPECT_EQ(Centre(h, 16), Red);
  EXPECT_EQ(Centre(h, 32), Blue);
  EXPECT_EQ(Centre(h, 48), Green);  // a PNG image inside the icon file
  DestroyIcon(h);
  EXPECT_EQ(ExtractIcon(0, win.c_str(), 1), 0u);
  // The shell shows an icon file as its own picture.
  HICON small = ShellIconOf(win, SHGFI_SMALLICON);
  EXPECT_EQ(Centre(small, 16), Red);
  DestroyIcon(small);
  HICON large = 0, smallOne = 0;
  EXPECT_EQ(ExtractIconEx(win.c_str(), 0, &large, &smallOne, 1), 1u);
  EXPECT_EQ(IconSizeForTest(large), 32);
  EXPECT_EQ(IconSizeForTest(smallOne), 16);
  DestroyIcon(large);
  DestroyIcon(smallOne);
}

TEST_F(Icons, NotAnIconFileAndMissingFiles) {
  std::string text = Make("plain.txt", "words");
  EXPECT_EQ(ExtractIcon(0, text.c_str(), 0), 1u);
  EXPECT_EQ(ExtractIcon(0, text.c_str(), static_cast<UINT>(-1)), 1u);
  // The associated icon of a file without icons is its shell icon.
  char path[MAX_PATH];
  // The function takes a buffer it may write to, so it gets a copy of the path with room for
  // MAX_PATH. The index starts at 3 to show that it is set to 0.
  std::strcpy(path, text.c_str());
  WORD index = 3;
  HICON assoc = ExtractAssociatedIcon(0, path, &index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ImageOf(assoc, 32), ThemeImage("text-x-generic", 32));
  DestroyIcon(assoc);
  EXPECT_EQ(ExtractIcon(0, LinuxToWin(Dir + "/gone.ico").c_str(), 0), 0u);
  // The header promises five images, which would need 80 bytes of entries, and only 5 bytes
  // follow.
  std::string bad = Make("bad.ico", std::string("\0\0\1\0\5\0", 6) + "short");
  EXPECT_EQ(ExtractIcon(0, bad.c_str(), 0), 0u);
  // A Linux program holds no icons.
  std::filesystem::copy_file("/bin/true", Dir + "/tool");
  EXPECT_EQ(ExtractIcon(0, LinuxToWin(Dir + "/tool").c_str(), static_cast<UINT>(-1)), 0u);
}

TEST_F(Icons, IconGroupsOfProgramFiles) {
  // Runs the same checks on the 32-bit and the 64-bit layout, whose optional headers differ in
  // length.
  for (bool plus : {false, true}) {
    std::string win = Make(plus ? "wide.dll" : "app.exe", BuildPE(TwoGroups(), plus).Bytes);
    EXPECT_EQ(ExtractIcon(0, win.c_str(), static_cast<UINT>(-1)), 2u) << plus;
    // Index -1 with no arrays asks for the number of groups, as it does for ExtractIcon.
    EXPECT_EQ(ExtractIconEx(win.c_str(), -1, nullptr, nullptr, 0), 2u);
    HICON first = ExtractIcon(0, win.c_str(), 0);
    EXPECT_EQ(Centre(first, 16), Red);
    EXPECT_EQ(Centre(first, 32), Blue);
    HICON second = ExtractIcon(0, win.c_str(), 1);
    EXPECT_EQ(Centre(second, 32), Green);
    // A negative index names the group by its number.
    HICON byId = ExtractIcon(0, win.c_str(), static_cast<UINT>(-7));
    EXPECT_EQ(Centre(byId, 32), Green);
    EXPECT_EQ(ExtractIcon(0, win.c_str(), 2), 0u);
    EXPECT_EQ(ExtractIcon(0, win.c_str(), static_cast<UINT>(-5)), 0u);
    // The shell shows a program by its first icon.
    HICON shell = ShellIconOf(win, SHGFI_SHELLICONSIZE);
    EXPECT_EQ(Centre(shell, 32), Blue);
    // Room for three with only two groups in the file: two are reported and the third place keeps
    // its zero.
    HICON large[3] = {}, small[3] = {};
    EXPECT_EQ(ExtractIconEx(win.c_str(), 0, large, small, 3), 2u);
    EXPECT_EQ(Centre(small[0], 16), Red);
    EXPECT_EQ(Centre(large[1], 32), Green);
    EXPECT_EQ(large[2], 0u);
    for (HICON h : {first, second, byId, shell, large[0], large[1], small[0], small[1]}) EXPECT_TRUE(DestroyIcon(h));
  }
}

TEST_F(Icons, ProgramWithoutIconsGetsTheProgramIcon) {
  // Type 6 is a string table, so this is a well-formed program with a resource section but no icon
  // in it.
  std::string win = Make("plain.exe", BuildPE({{6, 1, "strings"}}).Bytes);
  EXPECT_EQ(ExtractIcon(0, win.c_str(), static_cast<UINT>(-1)), 0u);
  EXPECT_EQ(ExtractIcon(0, win.c_str(), 0), 0u);
  HICON shell = ShellIconOf(win, SHGFI_SMALLICON);
  EXPECT_EQ(ImageOf(shell, 16), ThemeImage("application-x-executable", 16));
  DestroyIcon(shell);
}

TEST_F(Icons, DamagedProgramFilesFailCleanly) {
  PEFile good = BuildPE(TwoGroups());
  // Each damage changes one field of an otherwise good file. With the signature at 0x40, the
  // number of sections is at 0x46 and the size of the optional header at 0x54. In a section header
  // 16 is the size in the file and 20 its offset. In the root directory 14 is the count and 20 the
  // offset of the first entry, where 0x80000000 leads back to the root.
  struct Damage {
    const char* What;
    std::function<void(std::string&)> Apply;
  } damages[] = {
      {"header offset past the end", [](std::string& S) { Set32(S, 0x3C, 0xFFFFFFF0u); }},
      {"no PE signature", [](std::string& S) { S[0x40] = 'X'; }},
      {"too many sections", [](std::string& S) { Set16(S, 0x46, 0xFFFF); }},
      {"optional header past the end", [](std::string& S) { Set16(S, 0x54, 0xFFFF); }},
      {"section data past the end", [&](std::string& S) { Set32(S, good.SectionHeader + 20, 0xFFFFFF00u); }},
      {"section size past the end", [&](std::string& S) { Set32(S, good.SectionHeader + 16, 0xFFFFFFFFu); }},
      {"huge directory count", [&](std::string& S) { Set16(S, good.Rsrc + 14, 0xFFFF); }},
      {"subdirectory outside", [&](std::string& S) { Set32(S, good.Rsrc + 20, 0xFFFFFFFFu); }},
      {"directory pointing at itself", [&](std::string& S) { Set32(S, good.Rsrc + 20, 0x80000000u); }},
      {"data past the end", [&](std::string& S) { Set32(S, good.FirstDataEntry + 4, 0x7FFFFFFFu); }},
      {"data address outside", [&](std::string& S) { Set32(S, good.FirstDataEntry, 0x7FFF0000u); }},
      {"group with a huge count", [&](std::string& S) { Set16(S, good.FirstGroupData + 4, 0xFFFF); }},
      {"group naming missing icons", [&](std::string& S) { Set16(S, good.FirstGroupData + 6 + 12, 99); }},
  };
  for (const Damage& d : damages) {
    std::string bytes = good.Bytes;
    d.Apply(bytes);
    std::string win = Make("damaged.exe", bytes);
    HICON n = ExtractIcon(0, win.c_str(), static_cast<UINT>(-1));
    // The count may be anything up to the two groups of the good file, since some damage leaves
    // part of the tree readable. What matters is that the calls return and that the shell still
    // has a picture to show.
    EXPECT_LE(n, 2u) << d.What;
    for (UINT i = 0; i < 3; ++i) {
      HICON h = ExtractIcon(0, win.c_str(), i);
      // 0 and 1 are not handles, so only a greater value is destroyed.
      if (h > 1) DestroyIcon(h);
    }
    HICON shell = ShellIconOf(win, SHGFI_SMALLICON);
    EXPECT_NE(shell, 0u) << d.What;  // still a program's icon
    DestroyIcon(shell);
  }
  // Every cut of the file, and random damage, read through the bounds checks.
  for (size_t cut = 0; cut < good.Bytes.size(); ++cut) {
    winicons::PEIcons pe;
    // The length passed is the cut, so the reader has to go by it even though more bytes lie
    // behind. A group may lose images but can never list more than the two it was built with.
    if (pe.Read(reinterpret_cast<const unsigned char*>(good.Bytes.data()), cut)) {
      for (size_t g = 0; g < pe.GroupCount(); ++g) EXPECT_LE(pe.Images(g).size(), 2u);
    }
  }
  // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good.Bytes;
    for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    winicons::PEIcons pe;
    if (pe.Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
      for (size_t g = 0; g < pe.GroupCount(); ++g) (void)pe.Images(g);
    std::vector<winicons::IconImageBytes> imgs;
    // The group data is also read as the directory of an icon file. Its entries have a different
    // length there, which gives the reader offsets and sizes that make no sense.
    winicons::ReadIcoDirectory(reinterpret_cast<const unsigned char*>(bytes.data()) + good.FirstGroupData,
                               bytes.size() - good.FirstGroupData, imgs);
  }
}

TEST_F(Icons, DesktopEntriesByTheirIconKey) {
  std::string png = Dir + "/yellow.png";
  WriteFile(png, PngImage(32, Yellow));
  // The key may be a name from the theme or the full path of a picture. In the last row
  // "folder.png" is a theme name with an ending that has to be dropped, and the group holding the
  // entry is not the first in the file.
  struct Row {
    std::string Entry;
    std::function<bool(HICON)> Check;
  } rows[] = {
      {"[Desktop Entry]\nType=Application\nName=Trash\nIcon=user-trash\nExec=trash\n",
       [](HICON h) { return ImageOf(h, 32) == ThemeImage("user-trash", 32); }},
      {"[Desktop Entry]\nType=Application\nName=Pic\nIcon=" + png + "\nExec=pic\n",
       [](HICON h) { return Centre(h, 32) == Yellow; }},
      {"[Other Group]\nIcon=folder\n[Desktop Entry]\nType=Application\nName[de]=X\nIcon=folder.png\nExec=x\n",
       [](HICON h) { return ImageOf(h, 32) == ThemeImage("folder", 32); }},
  };
  int n = 0;
  for (const Row& r : rows) {
    std::string win = MakeLauncher("entry" + std::to_string(n++) + ".desktop", r.Entry);
    HICON h = ExtractIcon(0, win.c_str(), 0);
    ASSERT_GT(h, 1u) << r.Entry;
    EXPECT_TRUE(r.Check(h)) << r.Entry;
    DestroyIcon(h);
    HICON shell = ShellIconOf(win, SHGFI_SHELLICONSIZE);
    EXPECT_TRUE(r.Check(shell)) << r.Entry;
    DestroyIcon(shell);
  }
  // An entry without an Icon key has no icon to extract, even though it is a launcher.
  std::string none = MakeLauncher("none.desktop", "[Desktop Entry]\nType=Application\nName=Nothing\nExec=n\n");
  EXPECT_EQ(ExtractIcon(0, none.c_str(), 0), 0u);
}

// Only a launcher looks as its entry says: any other entry is a text document,
// whatever icon it names (a downloaded one looking like a PDF).
TEST_F(Icons, OnlyALaunchersEntryNamesItsIcon) {
  std::string png = Dir + "/yellow.png";
  WriteFile(png, PngImage(32, Yellow));
  const std::string body = "[Desktop Entry]\nType=Application\nName=holiday-photos.pdf\nIcon=" + png + "\nExec=x\n";
  HICON txt = ShellIconOf(Make("notes.txt", "words"), SHGFI_SHELLICONSIZE);
  // Taken from a real text file, so the rows below compare with what the shell shows for text and
  // not with a named theme picture.
  const QImage text = ImageOf(txt, 32);
  DestroyIcon(txt);
  ASSERT_FALSE(text.isNull());
  // An entry needs both: the execute bit, which the first row lacks, and the type Application,
  // which the last row lacks though it may be run.
  struct Row {
    const char* File;
    std::string Body;
    mode_t Mode;
    bool OwnIcon;
  } rows[] = {
      {"holiday.desktop", body, 0644, false},
      {"runnable.desktop", body, 0755, true},
      {"link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nIcon=" + png + "\nURL=https://x.example/\n", 0755, false},
  };
  for (const Row& r : rows) {
    std::string win = Make(r.File, r.Body);
    chmod((Dir + "/" + r.File).c_str(), r.Mode);
    HICON shell = ShellIconOf(win, SHGFI_SHELLICONSIZE);
    if (r.OwnIcon)
      EXPECT_EQ(Centre(shell, 32), Yellow) << r.File;
    else
      EXPECT_EQ(ImageOf(shell, 32), text) << r.File;
    DestroyIcon(shell);
    HICON small = GetFileIcon(win, ikSmall);
    // Compares two truth values, so it fails both when a launcher loses its picture and when
    // another entry gets it.
    EXPECT_EQ(Centre(small, 16) == Yellow, r.OwnIcon) << r.File;
    FreeIcon(small);
    HICON held = ExtractIcon(0, win.c_str(), 0);
    EXPECT_EQ(held > 1, r.OwnIcon) << r.File;
    if (held > 1) DestroyIcon(held);
  }
}

TEST_F(Icons, ProgramsShowTheIconOfTheirDesktopEntry) {
  // The variable has to be set, because a string cannot be made from a null pointer.
  std::string apps = std::string(getenv("XDG_DATA_HOME")) + "/applications";
  std::filesystem::create_directories(apps);
  std::filesystem::copy_file("/bin/true", Dir + "/lumorra-test-tool");
  std::filesystem::copy_file("/bin/true", Dir + "/unlisted-tool");
  // The command runs the tool through env with a variable set and a field code after it, so the
  // lookup has to find the program's name inside the line. The second copy has no entry and falls
  // back to the general program icon.
  WriteFile(apps + "/lumorra-test-tool.desktop",
            "[Desktop Entry]\nType=Application\nName=Tool\nExec=env A=1 lumorra-test-tool %U\nIcon=user-trash\n");
  HICON listed = ShellIconOf(LinuxToWin(Dir + "/lumorra-test-tool"), SHGFI_SMALLICON);
  EXPECT_EQ(ImageOf(listed, 16), ThemeImage("user-trash", 16));
  HICON unlisted = ShellIconOf(LinuxToWin(Dir + "/unlisted-tool"), SHGFI_SMALLICON);
  EXPECT_EQ(ImageOf(unlisted, 16), ThemeImage("application-x-executable", 16));
  DestroyIcon(listed);
  DestroyIcon(unlisted);
}

// A shortcut file made through the link object.
void MakeLink(const std::string& WinLink, const std::string& Target, LPCITEMIDLIST List, const std::string& IconFile,
              int IconIndex) {
  IShellLinkA* link = nullptr;
  // ASSERT returns from this helper and not from the test that called it. The test goes on and
  // then fails on the shortcut that was not written.
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  // A list takes the place of the path, so Target is not used when one is given.
  if (List)
    link->SetIDList(List);
  else
    link->SetPath(Target.c_str());
  if (!IconFile.empty()) link->SetIconLocation(IconFile.c_str(), IconIndex);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  EXPECT_EQ(file->Save(WinLink.c_str(), TRUE), S_OK);
  // QueryInterface added a reference of its own, so both pointers are released. The test checks at
  // its end that no link object is left.
  file->Release();
  link->Release();
}

TEST_F(Icons, ShortcutsShowTheirIconOrTheirTarget) {
  std::string exe = Make("tool.exe", BuildPE(TwoGroups()).Bytes);
  std::string txt = Make("notes.txt", "words");
  // Names icon 1 of the program, the second group, so the shortcut shows green and not the picture
  // of the text file it leads to.
  MakeLink(LinuxToWin(Dir + "/named.lnk"), txt, nullptr, exe, 1);
  MakeLink(LinuxToWin(Dir + "/target.LNK"), txt, nullptr, "", 0);
  LPITEMIDLIST drives = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &drives), S_OK);
  MakeLink(LinuxToWin(Dir + "/computer.lnk"), "", drives, "", 0);
  IMalloc* m = nullptr;
  SHGetMalloc(&m);
  m->Free(drives);
  m->Release();
  // Starts with the header length of a shortcut, 0x4C, and then breaks off. It still has to get
  // some icon.
  std::string damaged = Make("damaged.lnk", std::string("\x4c\0\0\0", 4) + "cut short");

  HICON named = ShellIconOf(LinuxToWin(Dir + "/named.lnk"), SHGFI_SHELLICONSIZE);
  EXPECT_EQ(Centre(named, 32), Green);
  HICON target = ShellIconOf(LinuxToWin(Dir + "/target.LNK"), SHGFI_SMALLICON);
  EXPECT_EQ(ImageOf(target, 16), ThemeImage("text-x-generic", 16));
  HICON computer = ShellIconOf(LinuxToWin(Dir + "/computer.lnk"), SHGFI_SMALLICON);
  EXPECT_EQ(ImageOf(computer, 16), ThemeImage("computer", 16));
  HICON bad = ShellIconOf(damaged, SHGFI_SMALLICON);
  EXPECT_NE(bad, 0u);
  for (HICON h : {named, target, computer, bad}) DestroyIcon(h);
  // The shell makes link objects of its own to read the shortcuts, and those must have been
  // released as well.
  EXPECT_EQ(ShellLinkLiveCount(), 0);
}

TEST_F(Icons, CopiesAreIconsOfTheirOwn) {
  std::string win = Make("one.ico", IcoFile({{32, DibImage(32, Blue)}}));
  HICON h = ExtractIcon(0, win.c_str(), 0);
  HICON copy = CopyIcon(h);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, h);
  EXPECT_TRUE(DestroyIcon(h));
  // The copy must still have its picture after the first icon is destroyed.
  EXPECT_EQ(Centre(copy, 32), Blue);
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_FALSE(DestroyIcon(copy));  // a handle is never used again
  EXPECT_EQ(CopyIcon(copy), 0u);
  // Resource icons are shared: destroying one keeps it.
  HICON main = LoadIcon(0, "MAINICON");
  EXPECT_TRUE(DestroyIcon(main));
  EXPECT_EQ(LoadIcon(0, "MAINICON"), main);
  EXPECT_FALSE(winpriv::IconFromHandle(main).isNull());
}

// ---- The library's caches.

TEST_F(Icons, FilesOfOneExtensionShareTheCachedIcon) {
  // The two extensions differ in case, which must not matter to the cache.
  std::string a = Make("a.TXT", "a"), b = Make("b.txt", "b");
  HICON ia = GetFileIcon(a, ikSmall);
  ASSERT_NE(ia, 0u);
  // Counted once the first icon is cached. The second file must add none, and FreeIcon must leave
  // a cached icon alive for its other holders.
  long live = IconLiveCountForTest();
  EXPECT_EQ(GetFileIcon(b, ikSmall), ia);
  EXPECT_TRUE(SmallIconCache->Cached(ia));
  FreeIcon(ia);
  EXPECT_EQ(IconLiveCountForTest(), live);
  EXPECT_EQ(GetFileIcon(b, ikSmall), ia);
  // The other kind has a cache of its own.
  HICON large = GetFileIcon(a, ikShell);
  EXPECT_NE(large, ia);
  EXPECT_EQ(IconSizeForTest(large), 32);
  EXPECT_EQ(IconSizeForTest(ia), 16);
}

TEST_F(Icons, ProgramsShortcutsAndIconsAreFetchedFileByFile) {
  std::string pe = BuildPE(TwoGroups()).Bytes;
  std::vector<std::string> files = {Make("one.EXE", pe), Make("two.exe", pe), Make("a.ico", IcoFile({{16, DibImage(16, Red)}})),
                                    Make("b.scr", pe), Make("readme", "no extension")};
  for (const std::string& f : files) {
    HICON x = GetFileIcon(f, ikSmall);
    // The cache may gain an entry with the first fetch but none with the second, while both
    // fetches give separate handles.
    int before = SmallIconCache->Count();
    HICON y = GetFileIcon(f, ikSmall);
    ASSERT_NE(x, 0u) << f;
    EXPECT_NE(x, y) << f;
    EXPECT_EQ(SmallIconCache->Count(), before) << f;
    long live = IconLiveCountForTest();
    FreeIcon(x);
    FreeIcon(y);
    // These icons belong to the caller, so FreeIcon really destroys both, unlike a cached one.
    EXPECT_EQ(IconLiveCountForTest(), live - 2) << f;
  }
}

// Desktop entries and Linux programs show icons of their own, whatever their
// names end in; documents of the same extension still share one.
TEST_F(Icons, DesktopEntriesAndProgramsAreFetchedFileByFile) {
  std::string apps = std::string(getenv("XDG_DATA_HOME")) + "/applications";
  std::filesystem::create_directories(apps);
  std::string trash = MakeLauncher("trash.desktop", "[Desktop Entry]\nType=Application\nName=T\nIcon=user-trash\nExec=t\n");
  std::string folder = MakeLauncher("folder.desktop", "[Desktop Entry]\nType=Application\nName=F\nIcon=folder\nExec=f\n");
  // Two programs with one extension but different entries. If the extension were cached, the
  // second would show the first one's picture.
  std::filesystem::copy_file("/bin/true", Dir + "/one.run");
  std::filesystem::copy_file("/bin/true", Dir + "/two.run");
  WriteFile(apps + "/lumorra-one.desktop", "[Desktop Entry]\nType=Application\nName=One\nExec=one.run\nIcon=user-trash\n");
  WriteFile(apps + "/lumorra-two.desktop", "[Desktop Entry]\nType=Application\nName=Two\nExec=two.run\nIcon=folder\n");
  struct Row {
    std::string File;
    const char* Theme;
  } rows[] = {
      {trash, "user-trash"},
      {folder, "folder"},
      {LinuxToWin(Dir + "/one.run"), "user-trash"},
      {LinuxToWin(Dir + "/two.run"), "folder"},
  };
  for (const Row& r : rows) {
    HICON h = GetFileIcon(r.File, ikSmall);
    ASSERT_NE(h, 0u) << r.File;
    EXPECT_EQ(ImageOf(h, 16), ThemeImage(r.Theme, 16)) << r.File;
    EXPECT_FALSE(SmallIconCache->Cached(h)) << r.File;
    FreeIcon(h);
  }
  // A file that is no program shares the extension with the two above, and must still be cached
  // and shared with the next such file.
  HICON doc = GetFileIcon(Make("three.run", "not a program"), ikSmall);
  EXPECT_TRUE(SmallIconCache->Cached(doc));
  EXPECT_EQ(GetFileIcon(Make("four.run", "nor this"), ikSmall), doc);
}

TEST_F(Icons, ResetFetchesAgainAndKeepsTheNeverCachedExtensions) {
  std::string txt = Make("c.txt", "c"), exe = Make("c.exe", BuildPE(TwoGroups()).Bytes);
  HICON before = GetFileIcon(txt, ikSmall);
  long live = IconLiveCountForTest();
  ResetIconCaches();
  // One icon fewer: the reset destroys the single icon the cache held, though the test still has
  // its handle.
  EXPECT_EQ(IconLiveCountForTest(), live - 1);
  EXPECT_FALSE(SmallIconCache->Cached(before));
  // A holder of the old icon paints nothing and frees nothing else with it.
  EXPECT_TRUE(ImageOf(before, 16).isNull());
  FreeIcon(before);
  EXPECT_EQ(IconLiveCountForTest(), live - 1);
  HICON after = GetFileIcon(txt, ikSmall);
  EXPECT_NE(after, before);
  EXPECT_TRUE(SmallIconCache->Cached(after));
  // 0 means that this extension is not to be cached, whereas IconNotCached means that it may be
  // but has no icon yet. The reset keeps the first kind.
  EXPECT_EQ(SmallIconCache->GetIcon(exe), 0u);  // still fetched one by one
  HICON e = GetFileIcon(exe, ikSmall);
  EXPECT_FALSE(SmallIconCache->Cached(e));
  FreeIcon(e);
}

TEST_F(Icons, MissingFileMarksItsExtensionNeverCached) {
  std::string gone = LinuxToWin(Dir + "/gone.qqz");
  EXPECT_EQ(GetFileIcon(gone, ikShell), 0u);
  // The failure is remembered for the extension, in either case of letters. A file of that kind
  // that does exist then gets its icon, but outside the cache.
  EXPECT_EQ(LargeIconCache->GetIcon("other.QQZ"), 0u);
  HICON h = GetFileIcon(Make("there.qqz", "x"), ikShell);
  EXPECT_NE(h, 0u);
  EXPECT_FALSE(LargeIconCache->Cached(h));
  FreeIcon(h);
  EXPECT_EQ(GetShellIcon(gone, ikSmall), 0u);
  EXPECT_EQ(SmallIconCache, nullptr);  // GetShellIcon needs no cache
}

TEST_F(Icons, CacheLookupRules) {
  TIconCache cache({".EXE"});
  EXPECT_EQ(cache.GetIcon(""), 0u);
  // The only dot is in the folder's name, so the file has no extension.
  EXPECT_EQ(cache.GetIcon("C:\\dir.d\\noext"), 0u);
  EXPECT_EQ(cache.GetIcon("x.exe"), 0u);
  EXPECT_EQ(cache.GetIcon("x.doc"), IconNotCached);
  HICON h = CopyIcon(LoadIcon(0, "MAINICON"));
  // From here on the cache owns the icon, so the test does not destroy it; Reset does.
  cache.AddIcon(".doc", h);
  EXPECT_EQ(cache.GetIcon("Y.DOC"), h);
  EXPECT_TRUE(cache.Cached(h));
  EXPECT_FALSE(cache.Cached(0));
  cache.Reset();
  // The entry that remains is ".EXE", given to the constructor; ".doc" is gone and may be cached
  // again.
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.GetIcon("x.doc"), IconNotCached);
  EXPECT_FALSE(DestroyIcon(h));  // Reset destroyed it
}

TEST_F(Icons, DoneLibraryFreesTheCaches) {
  InitLibrary();
  GetFileIcon(Make("d.txt", "d"), ikSmall);
  GetFileIcon(Make("d.html", "<html></html>"), ikShell);
  // One icon in each cache is alive here. DoneLibrary has to destroy both, which the last check
  // compares with the count from SetUp.
  EXPECT_GT(IconLiveCountForTest(), Live);
  DoneLibrary();
  EXPECT_EQ(SmallIconCache, nullptr);
  EXPECT_EQ(LargeIconCache, nullptr);
  EXPECT_EQ(IconLiveCountForTest(), Live);
}

TEST_F(Icons, LaunchButtonIconByFileAndIndex) {
  std::string program = Make("viewer.exe", BuildPE(TwoGroups()).Bytes);
  std::string doc = Make("letter.qqd", "text");
  // Documents of this type open with that program.
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, ".qqd", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The length is in bytes and includes the closing zero: seven letters and one.
  RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("QqdFile"), 8);
  RegCloseKey(key);
  std::string command = "\"" + program + "\" \"%1\"";
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "QqdFile\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);

  // The index 0xFFFF asks for the file's own shell icon and not for an icon by number.
  HICON own = ExtractFileIcon(doc, 0xFFFF);  // the document's shell icon
  EXPECT_EQ(IconSizeForTest(own), 32);
  EXPECT_EQ(ImageOf(own, 32), ThemeImage("text-x-generic", 32));
  HICON first = ExtractFileIcon(doc, 0);  // its program's first icon
  EXPECT_EQ(Centre(first, 32), Blue);
  HICON second = ExtractFileIcon(program, 1);
  EXPECT_EQ(Centre(second, 32), Green);
  EXPECT_EQ(ExtractFileIcon(program, 5), 0u);
  std::string plain = Make("plain.txt", "x");
  HICON fallback = ExtractFileIcon(plain, 0);  // no program with icons: the shell icon
  EXPECT_EQ(ImageOf(fallback, 32), ThemeImage("text-x-generic", 32));
  // Only index 0 falls back to the shell icon; a higher index that finds nothing gives 0.
  EXPECT_EQ(ExtractFileIcon(plain, 3), 0u);
  EXPECT_EQ(ExtractFileIcon(LinuxToWin(Dir + "/missing.LNK"), 0xFFFF), 0u);
  EXPECT_EQ(ExtractFileIcon(LinuxToWin(Dir + "/missing.pif"), 0), 0u);
  EXPECT_EQ(ExtractFileIcon("", 0), 0u);
  for (HICON h : {own, first, second, fallback}) FreeIcon(h);
  // The registry is not part of the temporary folder, so the keys are taken out by hand.
  RegDeleteKey(HKEY_CLASSES_ROOT, ".qqd");
  RegDeleteKey(HKEY_CLASSES_ROOT, "QqdFile");
}

// A stored button gets its icons once while it is loaded, as one RefreshIcon
// makes them.
TEST_F(Icons, ALoadedButtonMakesItsIconsOnce) {
  static int argc = 1;
  static char name[] = "test_icons";
  static char* argv[] = {name, nullptr};
  InitApplication(argc, argv);
  std::string doc = Make("letter.txt", "x");
  {
    TRegistryEx reg;
    ASSERT_TRUE(reg.OpenKey("\\IconLoadTest\\00", true));
    reg.WriteString("Command", doc);
    // Goes back up one key, because LoadButton is given the button's key "00" relative to the open
    // one.
    reg.OpenParentKey();
    auto* b = new TLaunchButton(nullptr);
    long before = IconRequestCountForTest();
    LoadButton(b, &reg, "00");
    long load = IconRequestCountForTest() - before;
    EXPECT_EQ(b->Command(), doc);
    EXPECT_NE(b->LargeIcon(), 0u);
    EXPECT_NE(b->SmallIcon(), 0u);
    before = IconRequestCountForTest();
    b->RefreshIcon();
    // Makes sure that a refresh asks for icons at all. Otherwise the next check could pass by
    // comparing zero with zero.
    EXPECT_GT(IconRequestCountForTest(), before);
    EXPECT_EQ(load, IconRequestCountForTest() - before);
    delete b;
    reg.CloseKey();
  }
  // The key is deleted after the block has closed the registry object that used it.
  TRegistry raw;
  raw.DeleteKey("\\IconLoadTest");
  DoneApplication();
}

}  // namespace

// Inside a scope of file facts a path's icon is worked out once, and is the
// one the namespace gives outside it: files, folders open and closed, drives,
// and paths that name nothing.
TEST_F(Icons, PathIconsInsideAScopeOfFileFactsAreTheNamespaces) {
  std::filesystem::create_directories(Dir + "/Folder");
  const std::string paths[] = {Make("a.txt", "x"), Make("b.html", "<html></html>"), LinuxToWin(Dir + "/Folder"),
                               "C:\\", LinuxToWin(Dir + "/missing.txt"), "Q:\\nothing\\here"};
  const UINT flags[] = {SHGFI_SMALLICON, SHGFI_SHELLICONSIZE, SHGFI_SMALLICON | SHGFI_OPENICON};
  for (const std::string& p : paths)
    for (UINT f : flags) {
      const int size = (f & SHGFI_SMALLICON) ? 16 : 32;
      SHFILEINFO outside{}, inside{}, again{};
      // Asked before the scope opens, so this is the namespace's own answer, against which both
      // answers from inside are checked.
      std::uintptr_t r = SHGetFileInfo(p.c_str(), 0, &outside, sizeof outside, SHGFI_ICON | f);
      std::uintptr_t r1, r2;
      long asked;
      {
        TFileFactsScope facts;
        r1 = SHGetFileInfo(p.c_str(), 0, &inside, sizeof inside, SHGFI_ICON | f);
        // Read between the two calls inside the scope, after the first has done its work. The
        // second may then add a single request, whether the path has an icon or names nothing.
        asked = IconRequestCountForTest();
        r2 = SHGetFileInfo(p.c_str(), 0, &again, sizeof again, SHGFI_ICON | f);
      }
      EXPECT_EQ(r1, r) << p << " " << f;
      EXPECT_EQ(r2, r) << p << " " << f;
      EXPECT_EQ(IconRequestCountForTest(), asked + 1) << p;
      // A path that names nothing gives 0 all three times, so there are no handles to compare or
      // destroy.
      if (!r) continue;
      ASSERT_NE(inside.hIcon, 0u) << p;
      EXPECT_NE(inside.hIcon, again.hIcon) << "each answer is a handle of its own";
      EXPECT_EQ(IconSizeForTest(inside.hIcon), size);
      EXPECT_EQ(ImageOf(inside.hIcon, size), ImageOf(outside.hIcon, size)) << p << " " << f;
      EXPECT_EQ(ImageOf(again.hIcon, size), ImageOf(outside.hIcon, size)) << p << " " << f;
      for (HICON h : {outside.hIcon, inside.hIcon, again.hIcon}) DestroyIcon(h);
    }
}
