// The bytes of shortcut files and Windows' shell items. Every read is checked
// against the end of the structure it belongs to: a damaged file fails, it is
// never read past.
#include <cstring>
#include <ctime>

#include "private/ShellLinkFormat.h"
#include "private/Utf16.h"

namespace shelllink {

namespace {

using shellids::Item;
using shellids::Items;
using shellids::Kind;

// ---- GUIDs as they lie in a file (Data1..3 little-endian).

struct Guid {
  // Kept as raw file bytes, so an id copied out of an item compares by memcmp with no byte
  // swapping.
  BYTE B[16];
  bool operator==(const Guid& O) const { return std::memcmp(B, O.B, 16) == 0; }
};

// The first three fields go in low byte first and the last eight as written: D1 0x00021401 becomes
// 01 14 02 00.
constexpr Guid MakeGuid(DWORD D1, WORD D2, WORD D3, BYTE a, BYTE b, BYTE c, BYTE d, BYTE e, BYTE f, BYTE g,
                        BYTE h) {
  return Guid{{static_cast<BYTE>(D1), static_cast<BYTE>(D1 >> 8), static_cast<BYTE>(D1 >> 16),
               static_cast<BYTE>(D1 >> 24), static_cast<BYTE>(D2), static_cast<BYTE>(D2 >> 8),
               static_cast<BYTE>(D3), static_cast<BYTE>(D3 >> 8), a, b, c, d, e, f, g, h}};
}

// Parse refuses a file without this id right after the size field, and Build writes it there.
constexpr Guid LinkClsid = MakeGuid(0x00021401, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
constexpr Guid MyComputerClsid = MakeGuid(0x20D04FE0, 0x3AEA, 0x1069, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);
constexpr Guid RecycleBinClsid = MakeGuid(0x645FF040, 0x5081, 0x101B, 0x9F, 0x08, 0x00, 0xAA, 0x00, 0x2F, 0x95, 0x4E);
constexpr Guid NetworkClsid = MakeGuid(0x208D2C60, 0x3AEA, 0x1069, 0xA2, 0xD7, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);
// Reading takes this id and the category view's for the Control Panel; writing uses this one.
constexpr Guid ControlPanelClsid = MakeGuid(0x21EC2020, 0x3AEA, 0x1069, 0xA2, 0xDD, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);
// The category view later Windows versions put on the desktop.
constexpr Guid ControlPanelViewClsid = MakeGuid(0x26EE0668, 0xA00A, 0x44D7, 0x93, 0x71, 0xBE, 0xB0, 0x64, 0xC9, 0x86, 0x83);
constexpr Guid PrintersClsid = MakeGuid(0x2227A280, 0x3AEA, 0x1069, 0xA2, 0xDE, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D);

// Sort indexes of root items.
constexpr BYTE SortMyComputer = 0x50;
constexpr BYTE SortNetwork = 0x58;
constexpr BYTE SortRecycleBin = 0x60;
constexpr BYTE SortFolder = 0x70;

// Stands at offset 4 of a file entry's extension block. FileEntryName goes by it to tell a real
// block from bytes that merely lie at a plausible offset.
constexpr DWORD FileEntrySignature = 0xBEEF0004;
constexpr DWORD IconEnvironmentSignature = 0xA0000007;

// Items inside a virtual folder belong to that folder; these folders are the
// stand-in's, so their items carry the name and what it names.
constexpr BYTE FolderItemClass = 0x00;
// The value is stored as byte 3 of the item, so renumbering would make lists already written
// unreadable or give them another meaning.
enum class FolderItem : BYTE { Printer = 1, AddPrinter = 2, Applet = 3, RecycledItem = 4 };

// ---- Little-endian access, checked by the callers.

WORD U16(const BYTE* P) { return static_cast<WORD>(P[0] | (P[1] << 8)); }
// The bytes are widened before the shift; a plain int shifted left by 24 could run into its sign
// bit.
DWORD U32(const BYTE* P) {
  return static_cast<DWORD>(P[0]) | (static_cast<DWORD>(P[1]) << 8) | (static_cast<DWORD>(P[2]) << 16) |
         (static_cast<DWORD>(P[3]) << 24);
}
std::uint64_t U64(const BYTE* P) { return static_cast<std::uint64_t>(U32(P)) | (static_cast<std::uint64_t>(U32(P + 4)) << 32); }

// Only the low 16 bits are written, so a size or count has to be range-checked before it gets
// here.
void Put16(std::string& S, unsigned V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
void Put32(std::string& S, DWORD V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}
void Put64(std::string& S, std::uint64_t V) {
  Put32(S, static_cast<DWORD>(V));
  Put32(S, static_cast<DWORD>(V >> 32));
}
// Overwrites two bytes that must already be in S. The writers put zeros first and fill in sizes
// and offsets once the content's length is known.
void Set16(std::string& S, size_t At, unsigned V) {
  S[At] = static_cast<char>(V & 0xFF);
  S[At + 1] = static_cast<char>((V >> 8) & 0xFF);
}
void Set32(std::string& S, size_t At, DWORD V) {
  Set16(S, At, V & 0xFFFF);
  Set16(S, At + 2, V >> 16);
}
void PutGuid(std::string& S, const Guid& G) { S.append(reinterpret_cast<const char*>(G.B), 16); }
// Writes neither a count nor a #0; the caller adds whichever its structure needs.
void PutWide(std::string& S, const std::u16string& W) {
  for (char16_t c : W) Put16(S, c);
}

// A #0-terminated ANSI text at Off inside [0, Limit) of Base; false when it runs out.
bool CStrAt(const BYTE* Base, size_t Limit, size_t Off, std::string& Out) {
  // Comes first because Limit - Off is unsigned and would wrap for an offset past the end.
  if (Off >= Limit) return false;
  const void* nul = std::memchr(Base + Off, 0, Limit - Off);
  if (!nul) return false;
  size_t n = static_cast<size_t>(static_cast<const BYTE*>(nul) - (Base + Off));
  Out = FromAnsi(reinterpret_cast<const char*>(Base + Off), n);
  return true;
}

// A #0-terminated UTF-16 text at Off inside [0, Limit) of Base; End gets the
// offset after its #0.
bool WStrAt(const BYTE* Base, size_t Limit, size_t Off, std::string& Out, size_t* End = nullptr) {
  std::u16string w;
  // A code unit is read only when both its bytes lie before Limit, so a single odd byte at the end
  // is ignored. Testing i < Limit first keeps the subtraction from wrapping.
  for (size_t i = Off; i < Limit && Limit - i >= 2; i += 2) {
    char16_t c = static_cast<char16_t>(U16(Base + i));
    if (c == 0) {
      Out = FromUtf16(w.data(), w.size());
      if (End) *End = i + 2;
      return true;
    }
    w += c;
  }
  // The limit came before a #0: Out and End are left untouched.
  return false;
}

// ---- FAT date and time (UTC): date in the low word, time in the high word.

DWORD FatTimeOf(std::int64_t Unix) {
  // 0 stands for "no time", which is also what times outside the FAT range become.
  if (Unix <= 0) return 0;
  std::time_t t = static_cast<std::time_t>(Unix);
  std::tm tm{};
  // The year field has seven bits counted from 1980, so tm_year 80 to 207 covers 1980 to 2107.
  if (!gmtime_r(&t, &tm) || tm.tm_year < 80 || tm.tm_year > 207) return 0;
  // For 2000-01-01 12:30:10 the date is (20 << 9) | (1 << 5) | 1 = 0x2821 and the time (12 << 11)
  // | (30 << 5) | 5 = 0x63C5, together 0x63C52821. Seconds are stored halved, so an odd second is
  // rounded down.
  DWORD date = static_cast<DWORD>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  DWORD time = static_cast<DWORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return date | (time << 16);
}

// ---- Shell items, read.

bool GuidAt(const BYTE* P, size_t Cb, size_t Off, Guid& G) {
  if (Off + 16 > Cb) return false;
  std::memcpy(G.B, P + Off, 16);
  return true;
}

// The name of a file entry: the long name of its extension block when there is
// one, else its primary name (which Windows 95 made the long name).
bool FileEntryName(const BYTE* P, size_t Cb, std::string& Name) {
  // Read before Cb is tested: the caller must have made sure the item has at least three bytes, as
  // FromShellItems does.
  const BYTE type = P[2];
  // The primary name starts at offset 14, so a shorter item has no room even for its #0.
  if (Cb < 15) return false;
  // Bit 0x04 of the type says that the primary name is UTF-16 instead of ANSI.
  const bool wide = (type & 0x04) != 0;
  std::string primary;
  size_t after = 0;
  if (wide) {
    if (!WStrAt(P, Cb, 14, primary, &after)) return false;
  } else {
    if (!CStrAt(P, Cb, 14, primary)) return false;
    // The #0 is looked for again because primary has been converted and its length may differ from
    // the bytes in the item. CStrAt succeeded, so it is there.
    const void* nul = std::memchr(P + 14, 0, Cb - 14);
    after = static_cast<size_t>(static_cast<const BYTE*>(nul) - P) + 1;
  }
  // The extension block: where the item's last word says, else right after the
  // primary name on an even offset.
  size_t candidates[2] = {Cb >= 2 ? U16(P + Cb - 2) : 0u, (after + 1) & ~static_cast<size_t>(1)};
  std::string longName;
  // The first candidate is only a guess until the signature matches, since an item without a block
  // ends in other data. For the second, a name ending at offset 23 puts the block at 24, and one
  // ending at 24 leaves it there.
  for (size_t ext : candidates) {
    if (ext < 14 || ext + 18 > Cb || U32(P + ext + 4) != FileEntrySignature) continue;
    // The block's own size bounds the name search, and it may not reach past the item.
    size_t end = ext + U16(P + ext);
    if (end > Cb || end < ext + 18) continue;
    WORD version = U16(P + ext + 2);
    if (version < 3) continue;
    // The fixed part grows with the version, which moves the long name: it starts 20 bytes into
    // the block for version 3, 38 for version 7, 42 for version 8 and 46 from version 9 on.
    size_t off = ext + 18;
    if (version >= 7) off += 18;
    off += 2;  // size of the long and localised names
    if (version >= 9) off += 4;
    if (version >= 8) off += 4;
    if (off >= end) continue;
    if (WStrAt(P, end, off, longName) && !longName.empty()) break;
    longName.clear();
  }
  // A missing or unusable block is no error; the primary name then serves, and only a name that
  // IsGoodName refuses fails the item.
  Name = longName.empty() ? primary : longName;
  return shellids::IsGoodName(Name);
}

// A network location item: its class's low bits and the location text.
bool NetworkLocation(const BYTE* P, size_t Cb, std::string& Location) {
  // The text starts at offset 5, after the size word, the type and two more bytes, which is where
  // ToShellItems puts it.
  if (Cb < 6) return false;
  return CStrAt(P, Cb, 5, Location);
}

// Splits "\\srv\docs" into "srv" and "docs". One trailing backslash is accepted, but
// "\\srv\docs\sub" is refused because the folders below a share must come as items of their own.
bool SplitShare(const std::string& Unc, std::string& Server, std::string& Share) {
  // Five characters is the shortest possible share path, "\\a\b".
  if (Unc.size() < 5 || Unc[0] != '\\' || Unc[1] != '\\') return false;
  size_t a = Unc.find('\\', 2);
  if (a == std::string::npos) return false;
  size_t b = Unc.find('\\', a + 1);
  Server = Unc.substr(2, a - 2);
  Share = Unc.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (b != std::string::npos && b + 1 != Unc.size()) return false;  // more than a share
  return shellids::IsGoodName(Server) && shellids::IsGoodName(Share);
}

// ---- Shell items, written.

void PutItem(std::string& Out, const std::string& Body) {
  // The size word counts itself, so a body of 23 bytes is written with size 25. Body[0] is
  // therefore offset 2 of the item, which matters when comparing the writers with the offsets used
  // in reading.
  Put16(Out, static_cast<unsigned>(Body.size() + 2));
  Out += Body;
}

// Puts the GUID at offset 4, where FromShellItems looks for it. The sort byte before it is not
// looked at in reading.
std::string RootItem(BYTE Sort, const Guid& G) {
  std::string b;
  b += static_cast<char>(0x1F);
  b += static_cast<char>(Sort);
  PutGuid(b, G);
  return b;
}

// The letter lands at offset 3 and the colon at 4, as the reader expects; the name field is filled
// with #0 to a fixed 20 bytes.
std::string DriveItem(char Letter) {
  std::string b;
  b += static_cast<char>(0x2F);
  std::string name = std::string(1, Letter) + ":\\";
  name.resize(20, '\0');
  b += name;
  b.append(2, '\0');
  return b;
}

// Works byte by byte, so a character of two UTF-8 bytes becomes "__". Nothing is lost by that, as
// FileEntryItem also stores the full name in UTF-16.
std::string AsciiName(const std::string& S) {
  std::string r;
  for (char c : S) r += static_cast<unsigned char>(c) < 0x80 && c != 0 ? c : '_';
  return r;
}

bool FileEntryItem(const std::string& Name, const FileFacts& F, bool Directory, std::string& Body) {
  Body.clear();
  // Both types have 0x30 in the bits the reader tests and lack bit 0x04, so the primary name is
  // read back as ANSI.
  Body += static_cast<char>(Directory ? 0x31 : 0x32);
  Body += static_cast<char>(0x00);
  Put32(Body, Directory ? 0 : F.Size);
  Put32(Body, FatTimeOf(F.WriteTime));
  Put16(Body, Directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
  std::string primary = AsciiName(F.ShortName.empty() ? Name : F.ShortName);
  Body += primary;
  Body += '\0';
  // The extension block must begin on an even offset of the item, and the 2 stands for the size
  // word not yet in Body. "ab.txt" ends at offset 21 and gets a filler byte; "a.txt" ends at 20
  // and gets none.
  if ((Body.size() + 2) % 2) Body += '\0';
  const size_t extAt = Body.size() + 2;  // from the start of the item
  std::u16string wide = ToUtf16(Name);
  std::string ext;
  Put16(ext, 0);  // size, set below
  // Version 3, the lowest FileEntryName accepts; its long name begins 20 bytes into the block,
  // just after the two words below.
  Put16(ext, 3);
  Put32(ext, FileEntrySignature);
  Put32(ext, FatTimeOf(F.WriteTime));
  Put32(ext, FatTimeOf(F.AccessTime));
  Put16(ext, 0x14);
  Put16(ext, 0);  // no localised name
  PutWide(ext, wide);
  Put16(ext, 0);
  // The item's last word points back to the block; FileEntryName tries this offset first. It is
  // part of the block, so the size is set only after it.
  Put16(ext, static_cast<unsigned>(extAt));
  Set16(ext, 0, static_cast<unsigned>(ext.size()));
  Body += ext;
  // Beyond this the 16-bit size words written above would have been cut, so the caller must drop
  // Body on false.
  return Body.size() + 2 <= 0xFFFF;
}

// Class, kind and then the UTF-16 name at offset 4 with its #0. The #0 is needed even for an empty
// name, as with AddPrinter, because reading fails without it.
std::string FolderItemOf(FolderItem K, const std::string& Name) {
  std::string b;
  b += static_cast<char>(FolderItemClass);
  b += static_cast<char>(K);
  PutWide(b, ToUtf16(Name));
  Put16(b, 0);
  return b;
}

}  // namespace

// ---- Text

std::string FromAnsi(const char* S, size_t Count) {
  std::string s(S, Count);
  // Valid UTF-8 (this platform's code page) stays as it is.
  std::u16string w = ToUtf16(s);
  // Broken UTF-8 does not survive the trip through UTF-16 unchanged, so a difference means the
  // bytes are in a Windows code page, taken here to be 1252.
  if (FromUtf16(w.data(), w.size()) == s) return s;
  static const char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  // Only bytes 0x80 to 0x9F need the table: 0x93 becomes U+201C, while 0xE9 is already the number
  // of its character, U+00E9.
  for (unsigned char c : s) utf16::PutUtf8(out, c >= 0x80 && c < 0xA0 ? High[c - 0x80] : c);
  return out;
}

// Counts 100-nanosecond steps from 1601, which lies 11644473600 seconds before the Unix epoch;
// Unix time 0 gives 116444736000000000. Times before 1601 cannot be expressed and give 0.
std::uint64_t FileTimeOf(std::int64_t UnixSeconds, long Nanoseconds) {
  if (UnixSeconds < -11644473600LL) return 0;
  return static_cast<std::uint64_t>(UnixSeconds + 11644473600LL) * 10000000ULL +
         static_cast<std::uint64_t>(Nanoseconds / 100);
}

// 0 means "not set" and stays 0 instead of turning into a date in 1601. Fractions of a second are
// dropped.
std::int64_t UnixTimeOf(std::uint64_t FileTime) {
  if (FileTime == 0) return 0;
  return static_cast<std::int64_t>(FileTime / 10000000ULL) - 11644473600LL;
}

// ---- Shell items

bool FromShellItems(const BYTE* Data, size_t Size, Items& Out) {
  // Walks the list as a state machine: "at" says which folder the next item lies in and so which
  // types are allowed. Out is filled along the way, so after false its content must not be used.
  Out.clear();
  enum class At { Desktop, Computer, Files, ControlPanel, Printers, RecycleBin, Network, Leaf } at = At::Desktop;
  size_t pos = 0;
  bool beforeShare = false;
  while (true) {
    if (pos == Size) break;  // the terminator may be left off
    if (Size - pos < 2) return false;
    WORD cb = U16(Data + pos);
    if (cb == 0) break;
    // Three bytes are the least that hold a type. The second test also keeps pos from passing
    // Size, which the unsigned subtractions above rely on.
    if (cb < 3 || cb > Size - pos) return false;
    const BYTE* p = Data + pos;
    const BYTE type = p[2];
    // Moved on before the switch, so each case may simply break; p still points at the current
    // item.
    pos += cb;
    Guid g{};
    switch (at) {
      case At::Desktop:
        if (type != 0x1F || !GuidAt(p, cb, 4, g)) return false;
        if (g == MyComputerClsid) {
          Out.push_back(Item::Of(Kind::MyComputer));
          at = At::Computer;
        } else if (g == RecycleBinClsid) {
          Out.push_back(Item::Of(Kind::RecycleBin));
          at = At::RecycleBin;
        } else if (g == NetworkClsid) {
          Out.push_back(Item::Of(Kind::Network));
          at = At::Network;
        } else if (g == ControlPanelClsid || g == ControlPanelViewClsid) {
          // The list names this folder directly under the desktop, but the item model has it below
          // My Computer. ToShellItems leaves that parent out again.
          Out.push_back(Item::Of(Kind::MyComputer));
          Out.push_back(Item::Of(Kind::ControlPanel));
          at = At::ControlPanel;
        } else if (g == PrintersClsid) {
          Out.push_back(Item::Of(Kind::MyComputer));
          Out.push_back(Item::Of(Kind::Printers));
          at = At::Printers;
        } else {
          return false;
        }
        break;
      case At::Computer:
        // With the low bit set the item is a drive with its letter as text (0x2F); with it clear
        // (0x2E) it is a folder known by its GUID, handled below.
        if ((type & 0x70) == 0x20 && (type & 0x01)) {
          if (cb < 6) return false;
          char letter = static_cast<char>(p[3]);
          if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
          if (letter < 'A' || letter > 'Z' || p[4] != ':') return false;
          Out.push_back(Item::Of(Kind::Drive, std::string(1, letter)));
          at = At::Files;
        } else if ((type & 0x70) == 0x20 || type == 0x1F) {
          if (!GuidAt(p, cb, 4, g)) return false;
          if (g == ControlPanelClsid || g == ControlPanelViewClsid) {
            Out.push_back(Item::Of(Kind::ControlPanel));
            at = At::ControlPanel;
          } else if (g == PrintersClsid) {
            Out.push_back(Item::Of(Kind::Printers));
            at = At::Printers;
          } else {
            return false;
          }
        } else {
          return false;
        }
        break;
      case At::Files: {
        std::string name;
        // The state stays at Files, so each further entry is a name inside the one before.
        if ((type & 0x70) != 0x30 || !FileEntryName(p, cb, name)) return false;
        Out.push_back(Item::Of(Kind::Name, name));
        break;
      }
      case At::ControlPanel:
      case At::Printers:
      case At::RecycleBin: {
        // The length test makes the kind byte at offset 3 readable.
        if (type != FolderItemClass || cb < 4) return false;
        std::string name;
        if (!WStrAt(p, cb, 4, name)) return false;
        auto k = static_cast<FolderItem>(p[3]);
        // Each kind is accepted only in its own folder. This one needs no name; the others fail
        // with an empty one.
        if (at == At::Printers && k == FolderItem::AddPrinter) {
          Out.push_back(Item::Of(Kind::AddPrinter));
        } else if (!name.empty() && at == At::Printers && k == FolderItem::Printer) {
          Out.push_back(Item::Of(Kind::Printer, name));
        } else if (!name.empty() && at == At::ControlPanel && k == FolderItem::Applet) {
          Out.push_back(Item::Of(Kind::Applet, name));
        } else if (!name.empty() && at == At::RecycleBin && k == FolderItem::RecycledItem) {
          Out.push_back(Item::Of(Kind::RecycledItem, name));
        } else {
          return false;
        }
        // Nothing can lie below these items: another one after them fails the list.
        at = At::Leaf;
        break;
      }
      case At::Network: {
        // Workgroups, providers and the server come before the share; the
        // share's item names it whole.
        if ((type & 0x70) != 0x40) return false;
        // The low four bits are 3 for a share. Others, such as the 0x42 server item that
        // ToShellItems writes, are passed over and only remembered, because the share's text
        // repeats the server.
        if ((type & 0x0F) != 0x03) {
          beforeShare = true;
          break;
        }
        std::string unc, server, share;
        if (!NetworkLocation(p, cb, unc) || !SplitShare(unc, server, share)) return false;
        Out.push_back(Item::Of(Kind::Share, server, share));
        at = At::Files;
        break;
      }
      case At::Leaf:
        return false;
    }
  }
  // A server without its share is no place the stand-in knows.
  if (at == At::Network && beforeShare) return false;
  // The walk checks each step; this checks the finished list as a whole.
  if (!shellids::IsAbsoluteShape(Out)) {
    Out.clear();
    return false;
  }
  return true;
}

// The reverse of FromShellItems. Out is built up in place, so on false it may hold part of a list.
bool ToShellItems(const Items& In, const FactsOf& Facts, std::string& Out) {
  Out.clear();
  if (!shellids::IsAbsoluteShape(In)) return false;
  std::string path;  // the Windows path so far, for the facts of each entry
  for (size_t i = 0; i < In.size(); ++i) {
    const Item& it = In[i];
    std::string body;
    switch (it.K) {
      case Kind::MyComputer:
        // The Control Panel and Printers are root items of their own.
        if (i + 1 < In.size() && (In[i + 1].K == Kind::ControlPanel || In[i + 1].K == Kind::Printers)) continue;
        // Reached only when My Computer is itself the target or the parent of something other than
        // those two folders.
        body = RootItem(SortMyComputer, MyComputerClsid);
        break;
      case Kind::RecycleBin:
        body = RootItem(SortRecycleBin, RecycleBinClsid);
        break;
      case Kind::Network:
        body = RootItem(SortNetwork, NetworkClsid);
        break;
      case Kind::ControlPanel:
        body = RootItem(SortFolder, ControlPanelClsid);
        break;
      case Kind::Printers:
        body = RootItem(SortFolder, PrintersClsid);
        break;
      case Kind::Drive:
        if (it.Text.size() != 1) return false;
        body = DriveItem(it.Text[0]);
        // path starts here or at a share and grows with each name, so that Facts is asked about
        // the full path.
        path = it.Text + ":\\";
        break;
      case Kind::Share: {
        // One model item becomes two shell items: the server is written here, and the share,
        // holding the whole network path, by the common PutItem below.
        std::string server = "\\\\" + it.Text;
        std::string unc = server + "\\" + it.Text2;
        body += static_cast<char>(0x42);
        body += static_cast<char>(0x01);
        body += static_cast<char>(0x00);
        body += server;
        body += '\0';
        body.append(2, '\0');
        PutItem(Out, body);
        body.clear();
        body += static_cast<char>(0xC3);
        body += static_cast<char>(0x01);
        body += static_cast<char>(0x00);
        body += unc;
        body += '\0';
        body.append(2, '\0');
        path = unc;
        break;
      }
      case Kind::Name: {
        // Needs a drive or share earlier in the list, or path would be empty. "C:\" already ends
        // in a backslash, while a share or folder path does not: "C:\" grows to "C:\Docs" and then
        // "C:\Docs\a.txt".
        if (path.back() != '\\') path += '\\';
        path += it.Text;
        // Without a callback the entry is written from default facts.
        FileFacts f = Facts ? Facts(path) : FileFacts();
        // A name with another item after it must be a folder, whatever the facts say; the last one
        // counts as a folder only if it exists as one.
        bool dir = i + 1 < In.size() || (f.Exists && f.Directory);
        if (!FileEntryItem(it.Text, f, dir, body)) return false;
        break;
      }
      case Kind::Printer:
        body = FolderItemOf(FolderItem::Printer, it.Text);
        break;
      case Kind::AddPrinter:
        body = FolderItemOf(FolderItem::AddPrinter, "");
        break;
      case Kind::Applet:
        body = FolderItemOf(FolderItem::Applet, it.Text);
        break;
      case Kind::RecycledItem:
        body = FolderItemOf(FolderItem::RecycledItem, it.Text);
        break;
    }
    if (body.size() + 2 > 0xFFFF) return false;
    PutItem(Out, body);
  }
  Put16(Out, 0);
  // The link header's list size is a 16-bit word, so a longer list could not be stored.
  return Out.size() <= 0xFFFF;
}

// ---- The file

namespace {

// Pos must never pass N, or N - Pos would wrap and Need would agree to anything. Users therefore
// call Need before moving Pos.
struct Reader {
  const BYTE* P;
  size_t N;
  size_t Pos = 0;
  bool Need(size_t Count) const { return Count <= N - Pos; }
};

// Offsets in this structure count from its own start, not from the file's. R moves only on
// success, and then by the stated size, whatever parts were used.
bool ParseLinkInfo(Reader& R, LinkInfo& Out) {
  if (!R.Need(8)) return false;
  const BYTE* b = R.P + R.Pos;
  const size_t size = U32(b);
  const size_t header = U32(b + 4);
  if (size < 0x1C || !R.Need(size) || header < 0x1C || header > size) return false;
  const DWORD flags = U32(b + 8);
  const size_t volOff = U32(b + 12), baseOff = U32(b + 16), netOff = U32(b + 20), suffixOff = U32(b + 24);
  size_t baseOffW = 0, suffixOffW = 0;
  // Only a header of at least 0x24 bytes has the two offsets of the UTF-16 paths; in a shorter one
  // those bytes belong to the data.
  if (header >= 0x24) {
    baseOffW = U32(b + 28);
    suffixOffW = U32(b + 32);
  }
  Out = LinkInfo{};
  Out.Present = true;
  if (flags & 0x1) {
    // The offset is compared with size before the subtraction, which would otherwise wrap.
    if (volOff < header || volOff > size || size - volOff < 0x10) return false;
    const BYTE* v = b + volOff;
    const size_t vsize = U32(v);
    if (vsize < 0x10 || vsize > size - volOff) return false;
    Out.HasVolume = true;
    Out.DriveType = U32(v + 4);
    Out.DriveSerial = U32(v + 8);
    const size_t labelOff = U32(v + 12);
    // A label offset of exactly 0x14 is a marker: the label is UTF-16 and its real offset is in
    // the next field.
    if (labelOff == 0x14) {
      if (vsize < 0x14 || !WStrAt(v, vsize, U32(v + 16), Out.VolumeLabel)) return false;
    } else if (!CStrAt(v, vsize, labelOff, Out.VolumeLabel)) {
      return false;
    }
    if (!CStrAt(b, size, baseOff, Out.LocalBasePath)) return false;
    // The UTF-16 path replaces the ANSI one, which may have lost characters; the ANSI one must be
    // readable all the same.
    if (baseOffW && !WStrAt(b, size, baseOffW, Out.LocalBasePath)) return false;
  }
  if (flags & 0x2) {
    if (netOff < header || netOff > size || size - netOff < 0x14) return false;
    const BYTE* c = b + netOff;
    const size_t csize = U32(c);
    if (csize < 0x14 || csize > size - netOff) return false;
    const DWORD cflags = U32(c + 4);
    const size_t nameOff = U32(c + 8), devOff = U32(c + 12);
    Out.HasNetwork = true;
    if (!CStrAt(c, csize, nameOff, Out.NetName)) return false;
    if ((cflags & 0x1) && !CStrAt(c, csize, devOff, Out.DeviceName)) return false;
    // A name starting beyond 0x14 leaves room for two more offsets, those of the UTF-16 names,
    // which replace the ANSI ones.
    if (nameOff > 0x14) {
      if (csize < 0x1C) return false;
      size_t nameOffW = U32(c + 20), devOffW = U32(c + 24);
      if (nameOffW && !WStrAt(c, csize, nameOffW, Out.NetName)) return false;
      if ((cflags & 0x1) && devOffW && !WStrAt(c, csize, devOffW, Out.DeviceName)) return false;
    }
  }
  if (suffixOff && !CStrAt(b, size, suffixOff, Out.CommonPathSuffix)) return false;
  if (suffixOffW && !WStrAt(b, size, suffixOffW, Out.CommonPathSuffix)) return false;
  R.Pos += size;
  return true;
}

// The count is in characters, so 5 means 10 bytes for wide text. Pos moves over all of them even
// when a #0 ends the text early, since the next string starts after the counted length.
bool ParseString(Reader& R, bool Wide, std::string& Out) {
  if (!R.Need(2)) return false;
  size_t count = U16(R.P + R.Pos);
  R.Pos += 2;
  size_t bytes = Wide ? count * 2 : count;
  if (!R.Need(bytes)) return false;
  const BYTE* s = R.P + R.Pos;
  R.Pos += bytes;
  if (Wide) {
    std::u16string w;
    for (size_t i = 0; i < count; ++i) {
      char16_t c = static_cast<char16_t>(U16(s + 2 * i));
      if (c == 0) break;
      w += c;
    }
    Out = FromUtf16(w.data(), w.size());
  } else {
    const void* nul = std::memchr(s, 0, count);
    size_t n = nul ? static_cast<size_t>(static_cast<const BYTE*>(nul) - s) : count;
    Out = FromAnsi(reinterpret_cast<const char*>(s), n);
  }
  return true;
}

bool PutString(std::string& Out, const std::string& S) {
  std::u16string w = ToUtf16(S);
  // The count word could not hold more; failing keeps the text from being written with a wrong
  // length.
  if (w.size() > 0xFFFF) return false;
  Put16(Out, static_cast<unsigned>(w.size()));
  PutWide(Out, w);
  return true;
}

// The bytes go out as UTF-8, which FromAnsi recognises and leaves alone when they are read back.
void PutCStr(std::string& Out, const std::string& S) {
  Out += S;
  Out += '\0';
}

void PutWStr(std::string& Out, const std::string& S) {
  PutWide(Out, ToUtf16(S));
  Put16(Out, 0);
}

// Lays out a 0x24-byte header with zero offsets, then appends each part, noting b.size() just
// before as its offset. That order must be kept; the flags and total size come last, when they are
// known.
std::string BuildLinkInfo(const LinkInfo& I) {
  std::string b(0x24, '\0');
  Set32(b, 4, 0x24);
  DWORD flags = 0;
  if (I.HasVolume) {
    flags |= 0x1;
    Set32(b, 12, static_cast<DWORD>(b.size()));
    std::string v;
    Put32(v, 0);
    Put32(v, I.DriveType);
    Put32(v, I.DriveSerial);
    // The label follows the 16 fixed bytes directly. This must not be 0x14, which would announce a
    // UTF-16 label.
    Put32(v, 0x10);
    PutCStr(v, I.VolumeLabel);
    Set32(v, 0, static_cast<DWORD>(v.size()));
    b += v;
    Set32(b, 16, static_cast<DWORD>(b.size()));
    PutCStr(b, I.LocalBasePath);
  }
  if (I.HasNetwork) {
    flags |= 0x2;
    Set32(b, 20, static_cast<DWORD>(b.size()));
    std::string c;
    Put32(c, 0);
    Put32(c, I.DeviceName.empty() ? 0 : 0x1);
    // The name starts right after the five fixed words. ParseLinkInfo looks for UTF-16 names only
    // above 0x14, so none are expected.
    Put32(c, 0x14);
    // The device name's offset, filled in below when there is one.
    Put32(c, 0);
    Put32(c, 0);
    PutCStr(c, I.NetName);
    if (!I.DeviceName.empty()) {
      Set32(c, 12, static_cast<DWORD>(c.size()));
      PutCStr(c, I.DeviceName);
    }
    Set32(c, 0, static_cast<DWORD>(c.size()));
    b += c;
  }
  Set32(b, 24, static_cast<DWORD>(b.size()));
  PutCStr(b, I.CommonPathSuffix);
  // Without a volume this offset stays 0, which reads as "no UTF-16 path".
  if (I.HasVolume) {
    Set32(b, 28, static_cast<DWORD>(b.size()));
    PutWStr(b, I.LocalBasePath);
  }
  Set32(b, 32, static_cast<DWORD>(b.size()));
  PutWStr(b, I.CommonPathSuffix);
  Set32(b, 8, flags);
  Set32(b, 0, static_cast<DWORD>(b.size()));
  return b;
}

}  // namespace

// Everything is gathered in f and moved to Out at the end, so a failure leaves Out as it was.
// After the fixed header the parts have no directory: each begins where the last ended, and the
// flags say which are there.
bool Parse(const BYTE* Data, size_t Size, LinkFile& Out) {
  if (!Data || Size < HeaderSize || Size > MaxFileSize) return false;
  if (U32(Data) != HeaderSize || std::memcmp(Data + 4, LinkClsid.B, 16) != 0) return false;
  LinkFile f;
  f.Flags = U32(Data + 20);
  f.FileAttributes = U32(Data + 24);
  f.CreationTime = U64(Data + 28);
  f.AccessTime = U64(Data + 36);
  f.WriteTime = U64(Data + 44);
  f.FileSize = U32(Data + 52);
  f.IconIndex = static_cast<std::int32_t>(U32(Data + 56));
  f.ShowCmd = U32(Data + ShowCmdOffset);
  f.HotKey = U16(Data + HotKeyOffset);
  Reader r{Data, Size, HeaderSize};
  if (f.Flags & HasLinkTargetIDList) {
    if (!r.Need(2)) return false;
    size_t n = U16(Data + r.Pos);
    r.Pos += 2;
    if (!r.Need(n)) return false;
    // The items must lie inside the list and end with its terminator.
    size_t at = 0;
    while (true) {
      if (n - at < 2) return false;
      WORD cb = U16(Data + r.Pos + at);
      if (cb == 0) break;
      if (cb < 3 || cb > n - at) return false;
      at += cb;
    }
    f.HasIDList = true;
    // Kept only up to the terminator: with n = 30 and the terminator at 20, 22 bytes are stored,
    // yet the reader moves on by all 30.
    f.IDList.assign(reinterpret_cast<const char*>(Data + r.Pos), at + 2);
    r.Pos += n;
  }
  if (f.Flags & HasLinkInfo) {
    // Parsed even when ForceNoLinkInfo is set, because the strings begin after it; the result is
    // then thrown away.
    if (!ParseLinkInfo(r, f.Info)) return false;
    if (f.Flags & ForceNoLinkInfo) f.Info = LinkInfo{};
  }
  const bool wide = (f.Flags & IsUnicode) != 0;
  struct {
    DWORD Flag;
    std::string* Text;
  } strings[] = {{HasName, &f.Description},
                 {HasRelativePath, &f.RelativePath},
                 {HasWorkingDir, &f.WorkingDir},
                 {HasArguments, &f.Arguments},
                 {HasIconLocation, &f.IconLocation}};
  // The table's order is the order in the file, and Build must write the same one. A string whose
  // flag is clear takes no bytes at all.
  for (auto& s : strings)
    if ((f.Flags & s.Flag) && !ParseString(r, wide, *s.Text)) return false;
  // Extra data blocks are skipped up to the terminal block; the icon's
  // location with its environment variables replaces the plain one.
  while (r.Need(4)) {
    size_t size = U32(Data + r.Pos);
    // The terminal block has a size below 8 and ends the loop. A block reaching past the end also
    // just ends it, so a damaged tail does not cost the parts already read.
    if (size < 8 || !r.Need(size)) break;
    const BYTE* block = Data + r.Pos;
    // 0x314 is 8 + 260 + 520: the block's head, the ANSI path and the UTF-16 path. The UTF-16 one
    // is preferred, and if both are empty the plain location stays.
    if ((f.Flags & HasExpIcon) && U32(block + 4) == IconEnvironmentSignature && size >= 0x314) {
      std::string ansi, wide;
      const bool hasAnsi = CStrAt(block + 8, 260, 0, ansi);
      const bool hasWide = WStrAt(block + 8 + 260, 520, 0, wide);
      if (hasWide && !wide.empty())
        f.IconLocation = wide;
      else if (hasAnsi && !ansi.empty())
        f.IconLocation = ansi;
    }
    r.Pos += size;
  }
  Out = std::move(f);
  return true;
}

// Writes to a local string, so on failure Out is empty. The flags come from what In holds, not
// from In.Flags, because Parse finds the parts by them alone.
bool Build(const LinkFile& In, std::string& Out) {
  Out.clear();
  // Flags of blocks not written here are not carried over.
  DWORD flags = (In.Flags & (RunInSeparateProcess | RunAsUser)) | IsUnicode;
  if (In.HasIDList) flags |= HasLinkTargetIDList;
  if (In.Info.Present) flags |= HasLinkInfo;
  if (!In.Description.empty()) flags |= HasName;
  if (!In.RelativePath.empty()) flags |= HasRelativePath;
  if (!In.WorkingDir.empty()) flags |= HasWorkingDir;
  if (!In.Arguments.empty()) flags |= HasArguments;
  if (!In.IconLocation.empty()) flags |= HasIconLocation;
  std::string b;
  Put32(b, HeaderSize);
  b.append(reinterpret_cast<const char*>(LinkClsid.B), 16);
  Put32(b, flags);
  Put32(b, In.FileAttributes);
  Put64(b, In.CreationTime);
  Put64(b, In.AccessTime);
  Put64(b, In.WriteTime);
  Put32(b, In.FileSize);
  Put32(b, static_cast<DWORD>(In.IconIndex));
  Put32(b, In.ShowCmd);
  Put16(b, In.HotKey);
  // Reserved bytes that bring the header to its full 76.
  b.append(10, '\0');
  if (In.HasIDList) {
    std::string list = In.IDList;
    if (list.size() < 2 || list.compare(list.size() - 2, 2, std::string(2, '\0')) != 0) list.append(2, '\0');
    if (list.size() > 0xFFFF) return false;
    Put16(b, static_cast<unsigned>(list.size()));
    b += list;
  }
  if (In.Info.Present) b += BuildLinkInfo(In.Info);
  // Same order as the table in Parse. Empty strings are left out, matching the flags set above.
  for (const std::string* s : {&In.Description, &In.RelativePath, &In.WorkingDir, &In.Arguments, &In.IconLocation})
    if (!s->empty() && !PutString(b, *s)) return false;
  Put32(b, 0);  // the terminal block
  Out = std::move(b);
  return true;
}

}  // namespace shelllink
