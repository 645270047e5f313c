// The link object of the stand-in: .LNK files it writes are read by lnkinfo
// (a reader of Windows' format that is not ours), files made by Windows and
// shortcuts of Windows 95's layout read back, damaged files fail cleanly,
// moved targets are found again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "Prefix.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinDesktop.h"
#include "private/ShellIDList.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// One link object and both of its interfaces.
struct Link {
  // Both pointers own one reference each. They stay null when creation fails, which is why the
  // constructor and the destructor test them before use.
  IShellLinkA* L = nullptr;
  IPersistFile* F = nullptr;
  Link() {
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&L)),
              S_OK);
    if (L) {
      EXPECT_EQ(L->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&F)), S_OK);
    }
  }
  ~Link() {
    if (F) F->Release();
    if (L) L->Release();
  }
  // A copy would release the same two references a second time.
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Returns the text GetPath leaves in the buffer. Hr receives the result code separately, since
  // "no path" is reported as S_FALSE with an empty string and not as an error.
  std::string Path(DWORD Flags = 0, HRESULT* Hr = nullptr) {
    char b[MAX_PATH + 1];
    HRESULT hr = L->GetPath(b, sizeof b, nullptr, Flags);
    if (Hr) *Hr = hr;
    return b;
  }
  std::string Args() {
    char b[1024];
    L->GetArguments(b, sizeof b);
    return b;
  }
  std::string Dir() {
    char b[1024];
    L->GetWorkingDirectory(b, sizeof b);
    return b;
  }
  std::string Desc() {
    char b[1024];
    L->GetDescription(b, sizeof b);
    return b;
  }
  std::string Icon(int* Index = nullptr) {
    char b[1024];
    int i = -1;
    L->GetIconLocation(b, sizeof b, &i);
    if (Index) *Index = i;
    return b;
  }
  std::string IDList() {
    LPITEMIDLIST l = nullptr;
    if (L->GetIDList(&l) != S_OK || !l) return "<none>";
    shellids::Items items;
    std::string s = shellids::Decode(l, items) ? Bytes(l) : "<bad>";
    FreeList(l);
    return s;
  }
  // Measures a list by walking it: each item starts with its own 16-bit size, low byte first, and
  // a size of 0 ends the list. One item of 20 bytes moves n from 0 to 20, and the result is 22
  // bytes with the closing zero word. An empty list gives just those two bytes.
  static std::string Bytes(LPCITEMIDLIST l) {
    const BYTE* p = reinterpret_cast<const BYTE*>(l);
    size_t n = 0;
    while (p[n] | p[n + 1]) n += static_cast<size_t>(p[n] | (p[n + 1] << 8));
    return std::string(reinterpret_cast<const char*>(p), n + 2);
  }
  // Item lists come from the shell's allocator, so they go back through IMalloc and not through
  // free or delete.
  static void FreeList(LPITEMIDLIST l) {
    IMalloc* m = nullptr;
    SHGetMalloc(&m);
    m->Free(l);
    m->Release();
  }
};

bool HaveLnkinfo() { return fs::exists("/usr/bin/lnkinfo"); }

// lnkinfo's "name : value" lines in their order (names repeat per shell item).
std::vector<std::pair<std::string, std::string>> LnkInfo(const std::string& LinuxPath, int* Exit = nullptr) {
  // lnkinfo's exit code goes to the caller, because a file it rejects could otherwise look like
  // one whose fields are merely empty.
  auto r = testsupport::RunProcess({"/usr/bin/lnkinfo", LinuxPath});
  if (Exit) *Exit = r.ExitCode;
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < r.Output.size()) {
    size_t e = r.Output.find('\n', i);
    // The last line may lack its newline; it then runs to the end of the output, and i ends up
    // past the size, which stops the loop.
    if (e == std::string::npos) e = r.Output.size();
    std::string line = r.Output.substr(i, e - i);
    i = e + 1;
    // Splitting needs the colon and a space, so a value such as C:\SL1 stays whole: its own colon
    // is followed by a backslash.
    size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == '\t' || key.back() == ' ')) key.pop_back();
    while (!key.empty() && (key[0] == '\t' || key[0] == ' ')) key.erase(0, 1);
    out.emplace_back(key, line.substr(colon + 2));
  }
  return out;
}

// Returns the first value with this name, or "" when there is none. A field that is absent
// therefore compares equal to an expected empty text, which the cases without arguments or
// description rely on.
std::string Field(const std::vector<std::pair<std::string, std::string>>& Info, const std::string& Key) {
  for (const auto& [k, v] : Info)
    if (k == Key) return v;
  return "";
}

// Keeps lnkinfo's order, which for shell items runs from the outermost folder to the target.
std::vector<std::string> Fields(const std::vector<std::pair<std::string, std::string>>& Info, const std::string& Key) {
  std::vector<std::string> r;
  for (const auto& [k, v] : Info)
    if (k == Key) r.push_back(v);
  return r;
}

// lnkinfo turns an unpaired surrogate into U+FFFD and drops the unit after it;
// ours keeps that unit.
bool SameAsLnkinfo(const std::string& Ours, const std::string& Theirs) {
  if (Ours == Theirs) return true;
  const std::string bad = "\xEF\xBF\xBD";
  std::string o = Ours;
  for (size_t at = o.find(bad); at != std::string::npos; at = o.find(bad, at + bad.size()))
    if (at + bad.size() < o.size()) o.erase(at + bad.size(), 1);
  return o == Theirs;
}

// Reads a little-endian 16-bit value. The casts to BYTE keep bytes from 0x80 up from being
// sign-extended where char is signed. There is no bounds check, so At + 1 must lie inside B.
WORD Word(const std::string& B, size_t At) {
  return static_cast<WORD>(static_cast<BYTE>(B[At]) | (static_cast<BYTE>(B[At + 1]) << 8));
}
DWORD Dword(const std::string& B, size_t At) { return Word(B, At) | (static_cast<DWORD>(Word(B, At + 2)) << 16); }

// ---- Shortcuts laid out by hand, as Windows 95 wrote them.

void P16(std::string& S, unsigned V) {
  // Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12. Bits above the
  // low 16 are dropped.
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
void P32(std::string& S, DWORD V) {
  P16(S, V & 0xFFFF);
  P16(S, V >> 16);
}
// The size word counts itself, so a body of 18 bytes gives an item that starts with 20.
std::string Item(const std::string& Body) {
  std::string s;
  P16(s, static_cast<unsigned>(Body.size() + 2));
  return s + Body;
}
// A GUID as it lies in memory: the first three fields are little-endian, so E0 4F D0 20 is the
// 20d04fe0 that lnkinfo prints. The explicit length of 16 is needed because the bytes include
// zeros, which would otherwise end the string.
const std::string MyComputerGuid("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16);
const std::string MyDocumentsGuid("\xBA\x8F\x0D\x45\x25\xAD\xD0\x11\x98\xA8\x08\x00\x36\x1B\x11\x03", 16);
std::string RootItem(const std::string& Guid) { return Item(std::string("\x1F\x50", 2) + Guid); }
// The root path is padded with zeros to 22 bytes, so the item has the same size for any letter: 1
// + 22 bytes of body and 2 of size make 25.
std::string VolumeItem(char Letter) {
  std::string b = "\x2F";
  std::string name = std::string(1, Letter) + ":\\";
  name.resize(22, '\0');
  return Item(b + name);
}
// A file entry of Windows 95: the long name first, then the short one.
std::string Win95Entry(bool Dir, const std::string& Long, const std::string& Short) {
  // Twelve fixed bytes come before the names: type, a zero, file size, time stamp and attributes.
  // "File Name.txt" with "FILENA~1.TXT" adds 14 + 13 bytes, which makes a body of 39 and an item
  // of 41.
  std::string b;
  b += Dir ? '\x31' : '\x32';
  b += '\0';
  P32(b, Dir ? 0 : 1234);
  P32(b, 0);
  P16(b, Dir ? 0x10 : 0x20);
  b += Long + '\0' + Short + '\0';
  return Item(b);
}
// Builds the link info block for a local file: seven DWORDs of header (0x1C bytes), the volume
// block, the path and an empty suffix. Offsets count from the start of the block. For "DISK1" and
// "C:\PROGRA~1\TOOLBO~1.EXE" the volume takes 22 bytes, the path starts at 50, the suffix at 75,
// and the whole is 76 bytes long.
std::string LinkInfoOf(const std::string& LocalPath, const std::string& Label) {
  std::string vol;
  // The volume block has 0x10 bytes of header followed by the label and its zero; the last header
  // field is the label's offset, again 0x10.
  P32(vol, static_cast<DWORD>(0x10 + Label.size() + 1));
  P32(vol, DRIVE_FIXED);
  P32(vol, 0x1234ABCD);
  P32(vol, 0x10);
  vol += Label + '\0';
  std::string li;
  const DWORD volOff = 0x1C, pathOff = static_cast<DWORD>(0x1C + vol.size()),
              suffixOff = static_cast<DWORD>(pathOff + LocalPath.size() + 1);
  P32(li, static_cast<DWORD>(suffixOff + 1));
  P32(li, 0x1C);
  P32(li, 1);
  P32(li, volOff);
  P32(li, pathOff);
  P32(li, 0);
  P32(li, suffixOff);
  return li + vol + LocalPath + '\0' + '\0';
}
// Strings after the link info carry a 16-bit length and no closing zero, so S must stay below
// 65536 bytes.
std::string AnsiString(const std::string& S) {
  std::string r;
  P16(r, static_cast<unsigned>(S.size()));
  return r + S;
}
// The fields of a shortcut laid out by hand. An empty string means that the part is left out of
// the file altogether, not that it is written empty.
struct Win95Link {
  std::string IDList;  // items without the terminator; "" for none
  std::string Info;    // "" for none
  std::string Description, RelativePath, WorkingDir, Arguments, IconLocation;
  DWORD ShowCmd = 1;
  WORD HotKey = 0;
  int IconIndex = 0;
  // Derives the flags from the fields that are filled, so the flags and the parts that follow
  // cannot disagree. The fixed header comes out at 0x4C bytes, the size it states in its first
  // field.
  std::string Bytes() const {
    DWORD flags = 0;
    if (!IDList.empty()) flags |= 0x01;
    if (!Info.empty()) flags |= 0x02;
    if (!Description.empty()) flags |= 0x04;
    if (!RelativePath.empty()) flags |= 0x08;
    if (!WorkingDir.empty()) flags |= 0x10;
    if (!Arguments.empty()) flags |= 0x20;
    if (!IconLocation.empty()) flags |= 0x40;
    std::string b;
    P32(b, 0x4C);
    b += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    P32(b, flags);
    P32(b, 0x20);
    // Three time stamps of 8 bytes, left at zero. They bring the file size to offset 52, the icon
    // index to 56, the show command to 60 and the hot key to 64.
    b.append(24, '\0');
    P32(b, 1234);
    P32(b, static_cast<DWORD>(IconIndex));
    P32(b, ShowCmd);
    P16(b, HotKey);
    b.append(10, '\0');
    if (!IDList.empty()) {
      // This length covers the items and the zero word that closes them.
      P16(b, static_cast<unsigned>(IDList.size() + 2));
      b += IDList;
      P16(b, 0);
    }
    b += Info;
    // The strings carry no tag of their own. A reader tells them apart only by the flags and by
    // this order, so the list must not be rearranged.
    for (const std::string* s : {&Description, &RelativePath, &WorkingDir, &Arguments, &IconLocation})
      if (!s->empty()) b += AnsiString(*s);
    // A block size of zero ends the extra data.
    P32(b, 0);
    return b;
  }
};

// Gives each test its own folder on drive C, SL1, SL2 and so on, known by its Linux path and its
// Windows path. Files one test leaves behind thus cannot meet those of another in the same run.
class ShellLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    static int n = 0;
    Name = "SL" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
  }
  // The test body's Link objects are gone by now, so a count above zero means that a reference was
  // leaked.
  void TearDown() override { EXPECT_EQ(ShellLinkLiveCount(), 0); }

  std::string Linux(const std::string& Rel) { return LinuxDir + "/" + Rel; }
  // Takes either kind of slash below the test's folder: in SL1, "Tools/My App.exe" becomes
  // C:\SL1\Tools\My App.exe.
  std::string Win(const std::string& Rel) {
    std::string r = Rel;
    for (char& c : r)
      if (c == '/') c = '\\';
    return WinDir + "\\" + r;
  }

  std::string Name, WinDir, LinuxDir;
};

}  // namespace

TEST_F(ShellLinkTest, WrittenLinksAreReadByLnkinfo) {
  if (!HaveLnkinfo()) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  WriteFile(Linux("Tools/My App.exe"), "program");
  WriteFile(Linux("Tools/Ünïcode Ω notes.txt"), "text");
  fs::create_directories(Linux("Tools/Sub Folder"));
  // The cases cover a program, a file with characters outside ASCII, a folder, and a target that
  // does not exist, for which SetPath must succeed as well.
  struct Case {
    std::string Target;  // relative to the test's folder
    std::vector<std::string> LongNames;
    std::string Args, Dir, Desc, Icon;
    int IconIndex;
    int ShowCmd;
    // The key code is in the low byte and the modifiers in the high one: 'K' with Ctrl and Alt is
    // 0x064B.
    WORD HotKey;
  } cases[] = {
      {"Tools/My App.exe", {Name, "Tools", "My App.exe"}, "-x \"a b\" /y", WinDir + "\\Tools", "Starts my app",
       WinDir + "\\Tools\\My App.exe", 2, SW_SHOWMAXIMIZED,
       static_cast<WORD>('K' | ((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8))},
      {"Tools/Ünïcode Ω notes.txt", {Name, "Tools", "Ünïcode Ω notes.txt"}, "Ünï", "", "Ωmega — notes", "", 0,
       SW_SHOWMINNOACTIVE, static_cast<WORD>(0x70 | (HOTKEYF_SHIFT << 8))},
      {"Tools/Sub Folder", {Name, "Tools", "Sub Folder"}, "", WinDir, "", "C:\\WINDOWS\\SYSTEM\\SHELL32.DLL", 4,
       SW_SHOWNORMAL, 0},
      {"Not Yet/Later.doc", {Name, "Not Yet", "Later.doc"}, "", "", "not there yet", "", 0, SW_SHOWNORMAL, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    const std::string target = Win(c.Target);
    const std::string lnk = Win("link" + std::to_string(++n) + ".lnk");
    {
      // The writing object lives only in this scope, so what is read further down can come from
      // nowhere but the file.
      Link l;
      ASSERT_EQ(l.L->SetPath(target.c_str()), S_OK);
      l.L->SetArguments(c.Args.c_str());
      l.L->SetWorkingDirectory(c.Dir.c_str());
      l.L->SetDescription(c.Desc.c_str());
      l.L->SetIconLocation(c.Icon.c_str(), c.IconIndex);
      l.L->SetShowCmd(c.ShowCmd);
      l.L->SetHotkey(c.HotKey);
      // IsDirty answers S_OK for changed and S_FALSE for unchanged. Both count as success, so the
      // exact codes are compared.
      EXPECT_EQ(l.F->IsDirty(), S_OK);
      ASSERT_EQ(l.F->Save(lnk.c_str(), TRUE), S_OK);
      EXPECT_EQ(l.F->IsDirty(), S_FALSE);
    }
    const std::string file = WinToLinux(lnk);
    int exit = -1;
    auto info = LnkInfo(file, &exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Field(info, "Local path"), target);
    EXPECT_EQ(Field(info, "Command line arguments"), c.Args);
    EXPECT_EQ(Field(info, "Working directory"), c.Dir);
    EXPECT_EQ(Field(info, "Description"), c.Desc);
    EXPECT_EQ(Field(info, "Icon location"), c.Icon);
    EXPECT_EQ(Field(info, "Icon index"), std::to_string(c.IconIndex));
    // The link lies in the test's folder, so the path to the target starts with ".\". Each target
    // holds exactly one '/', which is swapped for a backslash: ".\Tools\My App.exe".
    EXPECT_EQ(Field(info, "Relative path"), ".\\" + c.Target.substr(0, c.Target.find('/')) + "\\" +
                                                c.Target.substr(c.Target.find('/') + 1));
    // The target list in Windows' own items: My Computer, the drive, long names.
    EXPECT_EQ(Field(info, "Shell folder identifier"), "20d04fe0-3aea-1069-a2d8-08002b30309d");
    EXPECT_EQ(Field(info, "Volume name"), "C:\\");
    EXPECT_EQ(Fields(info, "Long name"), c.LongNames);
    // lnkinfo cannot show these two: the header holds them.
    std::string bytes = ReadFile(file);
    // Offsets 60 and 64 are the show command and the hot key, the same places Win95Link::Bytes
    // writes them to.
    EXPECT_EQ(Dword(bytes, 60), static_cast<DWORD>(c.ShowCmd));
    EXPECT_EQ(Word(bytes, 64), c.HotKey);

    Link back;
    ASSERT_EQ(back.F->Load(lnk.c_str(), STGM_READ), S_OK);
    EXPECT_EQ(back.F->IsDirty(), S_FALSE);
    EXPECT_EQ(back.Path(), target);
    EXPECT_EQ(back.Args(), c.Args);
    EXPECT_EQ(back.Dir(), c.Dir);
    EXPECT_EQ(back.Desc(), c.Desc);
    int index = -1;
    EXPECT_EQ(back.Icon(&index), c.Icon);
    EXPECT_EQ(index, c.IconIndex);
    int show = -1;
    WORD hot = 0;
    back.L->GetShowCmd(&show);
    back.L->GetHotkey(&hot);
    EXPECT_EQ(show, c.ShowCmd);
    EXPECT_EQ(hot, c.HotKey);
  }
}

// Sends item lists through SetIDList, Save and Load and expects the same bytes back. Most of these
// targets are not files, so the list and not a path has to carry them.
TEST_F(ShellLinkTest, VirtualTargetsRoundTrip) {
  using shellids::Item;
  using shellids::Kind;
  const Item computer = Item::Of(Kind::MyComputer);
  struct Case {
    const char* What;
    // Outermost item first; the empty list stands for the desktop itself.
    shellids::Items L;
    const char* Clsid;  // as lnkinfo shows it; nullptr: none to look for
  } cases[] = {
      {"desktop", {}, nullptr},
      {"my computer", {computer}, "20d04fe0-3aea-1069-a2d8-08002b30309d"},
      {"drive", {computer, Item::Of(Kind::Drive, "C")}, nullptr},
      {"control panel", {computer, Item::Of(Kind::ControlPanel)}, "21ec2020-3aea-1069-a2dd-08002b30309d"},
      {"applet", {computer, Item::Of(Kind::ControlPanel), Item::Of(Kind::Applet, "Mouse")}, nullptr},
      {"printers", {computer, Item::Of(Kind::Printers)}, "2227a280-3aea-1069-a2de-08002b30309d"},
      {"printer", {computer, Item::Of(Kind::Printers), Item::Of(Kind::Printer, "Laser Één")}, nullptr},
      {"add printer", {computer, Item::Of(Kind::Printers), Item::Of(Kind::AddPrinter)}, nullptr},
      {"recycle bin", {Item::Of(Kind::RecycleBin)}, "645ff040-5081-101b-9f08-00aa002f954e"},
      {"recycled", {Item::Of(Kind::RecycleBin), Item::Of(Kind::RecycledItem, "old.txt")}, nullptr},
      {"network", {Item::Of(Kind::Network)}, "208d2c60-3aea-1069-a2d7-08002b30309d"},
      {"share file",
       {Item::Of(Kind::Network), Item::Of(Kind::Share, "server", "team"), Item::Of(Kind::Name, "q1.txt")},
       nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    LPITEMIDLIST list = shellids::Encode(c.L);
    ASSERT_NE(list, nullptr);
    const std::string want = Link::Bytes(list);
    const std::string lnk = Win("virtual" + std::to_string(++n) + ".lnk");
    {
      Link l;
      ASSERT_EQ(l.L->SetIDList(list), S_OK);
      ASSERT_EQ(l.F->Save(lnk.c_str(), TRUE), S_OK);
    }
    // The list still belongs to the test after SetIDList, and it is freed here once the link that
    // used it is gone.
    Link::FreeList(list);
    Link back;
    ASSERT_EQ(back.F->Load(lnk.c_str(), STGM_READ), S_OK);
    EXPECT_EQ(back.IDList(), want);
    HRESULT hr = S_OK;
    std::string path = back.Path(0, &hr);
    std::string wantPath = shellids::WinPathOf(c.L);
    EXPECT_EQ(path, wantPath);
    // A target without a file system path is no error: GetPath reports S_FALSE and an empty
    // string.
    EXPECT_EQ(hr, wantPath.empty() ? S_FALSE : S_OK);
    // Our own item bytes never go into the file.
    std::string file = ReadFile(WinToLinux(lnk));
    // The search leaves out the two closing bytes. For the desktop nothing would remain, and an
    // empty string is found in any file, so very short lists are skipped.
    if (want.size() >= 10) {
      EXPECT_EQ(file.find(want.substr(0, want.size() - 2)), std::string::npos);
    }
    if (HaveLnkinfo()) {
      int exit = -1;
      auto info = LnkInfo(WinToLinux(lnk), &exit);
      EXPECT_EQ(exit, 0);
      if (c.Clsid) {
        auto ids = Fields(info, "Shell folder identifier");
        // A nested target lists its parents too: Control Panel comes after My Computer, so looking
        // only at the first identifier would miss it.
        EXPECT_NE(std::find(ids.begin(), ids.end(), c.Clsid), ids.end());
      }
    }
  }
  // A share path also goes into the link info, for readers that know no items.
  Link l;
  // This is the file of the twelfth case above, the share file. Adding or moving cases before it
  // changes the number.
  ASSERT_EQ(l.F->Load(Win("virtual12.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(l.Path(SLGP_UNCPRIORITY), "\\\\server\\team\\q1.txt");
}

// Uses lnkinfo's reading of each sample as the expected result, first for what the link object
// loads and then for what it writes when saving the same link again.
TEST_F(ShellLinkTest, FilesMadeByWindowsReadBack) {
  const std::string dir = testsupport::TestDataDir() + "/lnk";
  if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is not there";
  if (!HaveLnkinfo()) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  int seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".lnk") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++seen;
    // Read from a copy inside the prefix (the link object takes Windows paths).
    const std::string copy = Linux(e.path().filename().string());
    fs::copy_file(e.path(), copy, fs::copy_options::overwrite_existing);
    // copy_file carries the permissions over, so a read-only sample would give a read-only copy.
    chmod(copy.c_str(), 0644);
    auto info = LnkInfo(copy);
    Link l;
    ASSERT_EQ(l.F->Load(LinuxToWin(copy).c_str(), STGM_READ), S_OK);
    // Path and working directory go through SameAsLnkinfo, which allows for its different handling
    // of unpaired surrogates; the other texts have to match exactly.
    EXPECT_PRED2(SameAsLnkinfo, l.Path(), Field(info, "Local path"));
    EXPECT_EQ(l.Args(), Field(info, "Command line arguments"));
    EXPECT_PRED2(SameAsLnkinfo, l.Dir(), Field(info, "Working directory"));
    EXPECT_EQ(l.Desc(), Field(info, "Description"));
    EXPECT_EQ(l.Icon(), Field(info, "Icon location"));
    // Saved again, Windows' own items stay as they were.
    const std::string again = copy + ".again.lnk";
    // FALSE saves a copy without making it the object's current file.
    ASSERT_EQ(l.F->Save(LinuxToWin(again).c_str(), FALSE), S_OK);
    auto info2 = LnkInfo(again);
    EXPECT_PRED2(SameAsLnkinfo, Field(info2, "Local path"), Field(info, "Local path"));
    EXPECT_EQ(Fields(info2, "Long name"), Fields(info, "Long name"));
    EXPECT_EQ(Field(info2, "Icon location"), Field(info, "Icon location"));
    EXPECT_EQ(Field(info2, "Description"), Field(info, "Description"));
    EXPECT_EQ(Field(info2, "Command line arguments"), Field(info, "Command line arguments"));
  }
  // Without this a folder holding no .lnk files would pass with nothing checked.
  EXPECT_GT(seen, 0);
  const std::string nero = Linux("NeroInfoTool.lnk");
  // The copy exists only if the loop above met a sample of that name.
  if (fs::exists(nero)) {
    Link l;
    ASSERT_EQ(l.F->Load(LinuxToWin(nero).c_str(), STGM_READ), S_OK);
    EXPECT_EQ(l.Path(), "C:\\Program Files (x86)\\Nero\\Nero 9\\Nero InfoTool\\InfoTool.exe");
    EXPECT_NE(l.IDList(), "<none>");
  }
}

TEST_F(ShellLinkTest, Windows95ShortcutsReadBack) {
  // The cases with only link info or a foreign root point at this file, so it has to exist with
  // exactly this spelling.
  WriteFile(Linux("Some Dir/File Name.txt"), "x");
  struct Case {
    const char* What;
    Win95Link Link;
    std::string Path, UncPath;
  };
  Win95Link full;
  // The list holds long and short names while the link info below has only short ones. The
  // expected path is the long one, so the list has to win.
  full.IDList = RootItem(MyComputerGuid) + VolumeItem('C') + Win95Entry(true, "Program Files", "PROGRA~1") +
                Win95Entry(false, "Tool Box.exe", "TOOLBO~1.EXE");
  full.Info = LinkInfoOf("C:\\PROGRA~1\\TOOLBO~1.EXE", "DISK1");
  full.Description = "Caf\xE9 tools";  // Windows-1252
  full.RelativePath = "..\\Program Files\\Tool Box.exe";
  full.WorkingDir = "C:\\Program Files";
  full.Arguments = "/q \"x y\"";
  full.IconLocation = "C:\\Program Files\\Tool Box.exe";
  full.IconIndex = 3;
  full.ShowCmd = SW_SHOWMINNOACTIVE;
  full.HotKey = static_cast<WORD>('T' | (HOTKEYF_CONTROL << 8));
  Win95Link infoOnly;
  // Spelled in another case than on disk. The expected path is "Some Dir\File Name.txt", so
  // loading has to take the spelling from the real file.
  infoOnly.Info = LinkInfoOf(Win("SOME DIR\\file name.TXT"), "");
  infoOnly.Description = "only the link info";
  Win95Link foreignRoot;
  // The list starts at a root other than My Computer and cannot be turned into a path here, so the
  // path has to come from the link info.
  foreignRoot.IDList = RootItem(MyDocumentsGuid) + Win95Entry(false, "File Name.txt", "FILENA~1.TXT");
  foreignRoot.Info = LinkInfoOf(Win("Some Dir\\File Name.txt"), "");
  Win95Link nothing;
  nothing.Description = "no target";
  const Case cases[] = {
      {"full", full, "C:\\Program Files\\Tool Box.exe", ""},
      {"link info only", infoOnly, Win("Some Dir\\File Name.txt"), ""},
      {"unknown root", foreignRoot, Win("Some Dir\\File Name.txt"), ""},
      {"no target", nothing, "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string lnk = Win("old" + std::to_string(++n) + ".lnk");
    WriteFile(WinToLinux(lnk), c.Link.Bytes());
    Link l;
    ASSERT_EQ(l.F->Load(lnk.c_str(), STGM_READ), S_OK);
    HRESULT hr = S_OK;
    EXPECT_EQ(l.Path(0, &hr), c.Path);
    EXPECT_EQ(hr, c.Path.empty() ? S_FALSE : S_OK);
    // The byte E9 has to arrive as the UTF-8 "é". The other descriptions are plain ASCII and are
    // the same in both encodings.
    EXPECT_EQ(l.Desc(), c.Link.Description == full.Description ? "Café tools" : c.Link.Description);
    EXPECT_EQ(l.Args(), c.Link.Arguments);
    EXPECT_EQ(l.Dir(), c.Link.WorkingDir);
    int index = -1;
    EXPECT_EQ(l.Icon(&index), c.Link.IconLocation);
    EXPECT_EQ(index, c.Link.IconIndex);
    int show = 0;
    WORD hot = 0;
    l.L->GetShowCmd(&show);
    l.L->GetHotkey(&hot);
    EXPECT_EQ(show, static_cast<int>(c.Link.ShowCmd));
    EXPECT_EQ(hot, c.Link.HotKey);
    if (HaveLnkinfo() && !c.Link.Info.empty()) {
      // Our layout is the format's: lnkinfo reads it alike.
      int exit = -1;
      auto info = LnkInfo(WinToLinux(lnk), &exit);
      EXPECT_EQ(exit, 0);
      // Only presence is checked: the link info holds short or differently cased names, so
      // lnkinfo's text need not equal l.Path().
      EXPECT_FALSE(Field(info, "Local path").empty());
    }
  }
}

TEST_F(ShellLinkTest, NetworkPathsComeFirstWhenAsked) {
  // A file on a drive that maps a share: the items name the drive, the link
  // info the share.
  Win95Link w;
  w.IDList = RootItem(MyComputerGuid) + VolumeItem('N') + Win95Entry(true, "Reports", "REPORTS") +
             Win95Entry(false, "q1.txt", "Q1.TXT");
  std::string cnrl;
  // The share block: 0x14 bytes of header, then "\\FILES\Team" with its zero (13 bytes) at offset
  // 20 and "N:" with its zero (3 bytes) at 33, 36 bytes in all.
  P32(cnrl, 0x14 + 13 + 3);
  P32(cnrl, 1);
  P32(cnrl, 0x14);
  P32(cnrl, 0x14 + 13);
  P32(cnrl, 0);
  cnrl += std::string("\\\\FILES\\Team") + '\0' + "N:" + '\0';
  std::string li;
  // The suffix follows the share block at 28 + 36 = 64. "Reports\q1.txt" with its zero takes 15
  // bytes, so the link info is 79 bytes long.
  const DWORD suffixOff = static_cast<DWORD>(0x1C + cnrl.size());
  P32(li, static_cast<DWORD>(suffixOff + 15));
  P32(li, 0x1C);
  // LinkInfoOf writes 1 here and fills in the volume and path offsets; with 2 those stay zero and
  // the share block's offset is set instead.
  P32(li, 2);
  P32(li, 0);
  P32(li, 0);
  P32(li, 0x1C);
  P32(li, suffixOff);
  w.Info = li + cnrl + "Reports\\q1.txt" + '\0';
  const std::string lnk = Win("net.lnk");
  WriteFile(WinToLinux(lnk), w.Bytes());
  Link l;
  ASSERT_EQ(l.F->Load(lnk.c_str(), STGM_READ), S_OK);
  EXPECT_EQ(l.Path(), "N:\\Reports\\q1.txt");
  // The share's name and the suffix are joined with a backslash, which neither of them contains at
  // that point.
  EXPECT_EQ(l.Path(SLGP_UNCPRIORITY), "\\\\FILES\\Team\\Reports\\q1.txt");
}

TEST_F(ShellLinkTest, DamagedFilesFailCleanly) {
  WriteFile(Linux("Good/target.txt"), "hello");
  const std::string good = Win("good.lnk");
  {
    Link l;
    l.L->SetPath(Win("Good\\target.txt").c_str());
    l.L->SetDescription("desc");
    l.L->SetArguments("args");
    l.L->SetWorkingDirectory(Win("Good").c_str());
    l.L->SetIconLocation("C:\\icons.dll", 1);
    ASSERT_EQ(l.F->Save(good.c_str(), TRUE), S_OK);
  }
  std::string bytes = ReadFile(WinToLinux(good));
  // An extra block of another kind before the terminal block.
  const size_t stringsEnd = bytes.size() - 4;
  bytes.resize(stringsEnd);
  P32(bytes, 16);
  P32(bytes, 0xA0000003);
  P32(bytes, 0);
  P32(bytes, 0);
  P32(bytes, 0);

  // Every object starts with a sound link; a failed load must leave it so.
  const std::string probe = Win("probe.lnk");
  // Writes Bytes to the probe file, loads it over a good link and tells whether that succeeded.
  // After a failure the earlier path and description must still be there, so a load may not store
  // anything before it has read the whole file.
  auto loads = [&](const std::string& Bytes, std::string* Path) {
    WriteFile(WinToLinux(probe), Bytes);
    Link l;
    EXPECT_EQ(l.F->Load(good.c_str(), STGM_READ), S_OK);
    HRESULT hr = l.F->Load(probe.c_str(), STGM_READ);
    if (Path) *Path = l.Path();
    if (FAILED(hr)) {
      EXPECT_EQ(l.Path(), Win("Good\\target.txt"));
      EXPECT_EQ(l.Desc(), "desc");
    }
    return SUCCEEDED(hr);
  };
  // Tries each shorter length, from an empty file to one byte missing. Up to stringsEnd a needed
  // part is incomplete and the load must fail; from there on only extra data is lost.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::string path;
    bool ok = loads(bytes.substr(0, cut), &path);
    // Only the extra data may go missing.
    EXPECT_EQ(ok, cut >= stringsEnd);
    if (ok) {
      EXPECT_EQ(path, Win("Good\\target.txt"));
    }
  }
  // The undamaged bytes have to load, or the failures expected below would prove nothing.
  ASSERT_TRUE(loads(bytes, nullptr));

  // The list's size word follows the 0x4C bytes of header, its items start at 0x4E, and the link
  // info comes right after them. Its first field is its size, which leads to the strings, and the
  // field at 12 is the volume's offset.
  const size_t idSize = Word(bytes, 0x4C);
  const size_t li = 0x4E + idSize;
  const size_t vol = li + Dword(bytes, li + 12);
  const size_t strings = li + Dword(bytes, li);
  // Overwrites bytes in place without changing the length, so the offsets worked out above stay
  // valid in each copy.
  auto patched = [&](size_t At, std::string With) {
    std::string b = bytes;
    b.replace(At, With.size(), With);
    return b;
  };
  auto u32 = [](DWORD V) {
    std::string s;
    P32(s, V);
    return s;
  };
  auto u16 = [](WORD V) {
    std::string s;
    P16(s, V);
    return s;
  };
  // Each entry spoils one field and leaves the rest sound, so a failure points at one check. Item
  // sizes 1 and 2 leave no room for content, and the unicode suffix is moved to the last byte of
  // the link info, where its two-byte end cannot fit. The final entry sets each flag bit and cuts
  // the file after the header.
  const struct {
    const char* What;
    std::string Bytes;
  } damaged[] = {
      {"header size", patched(0, u32(0x4D))},
      {"class", patched(4, "\x02")},
      {"list past the end", patched(0x4C, u16(0xFFFF))},
      {"list shorter than its items", patched(0x4C, u16(static_cast<WORD>(idSize - 4)))},
      {"item past the list", patched(0x4E, u16(static_cast<WORD>(idSize + 10)))},
      {"item of size 1", patched(0x4E, u16(1))},
      {"item of size 2", patched(0x4E, u16(2))},
      {"link info past the end", patched(li, u32(0xFFFFFFF0))},
      {"link info header past its size", patched(li + 4, u32(0x1000))},
      {"volume past the link info", patched(li + 12, u32(0x7FFFFFFF))},
      {"volume size past the link info", patched(vol, u32(0x10000))},
      {"label past the volume", patched(vol + 12, u32(0x4000))},
      {"path past the link info", patched(li + 16, u32(0xFFFFFFFF))},
      {"unicode path past the link info", patched(li + 28, u32(0x00FFFFFF))},
      {"unicode suffix without its end", patched(li + 32, u32(Dword(bytes, li) - 1))},
      {"string past the end", patched(strings, u16(0xFFFF))},
      {"everything set, nothing there", patched(20, u32(0xFFFFFFFF)).substr(0, 0x4C)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.What);
    EXPECT_FALSE(loads(d.Bytes, nullptr));
  }
  // Extra blocks whose sizes go wrong end the skipping, not the shortcut.
  std::string loop = bytes.substr(0, stringsEnd) + u32(7) + u32(0xA0000003);
  EXPECT_TRUE(loads(loop, nullptr));
  std::string past = bytes.substr(0, stringsEnd) + u32(0x7FFFFFFF) + u32(0xA0000003);
  EXPECT_TRUE(loads(past, nullptr));
  // Not shortcuts at all.
  EXPECT_FALSE(loads("", nullptr));
  EXPECT_FALSE(loads(std::string(4096, 'x'), nullptr));
}

TEST_F(ShellLinkTest, ResolveFindsAMovedTarget) {
  WriteFile(Linux("Data/Sub/report.txt"), "12345");
  const std::string lnk = Win("Links/report.lnk");
  fs::create_directories(Linux("Links"));
  // The target has to exist at this point, so that its size is there to be recorded in the link. A
  // failing ASSERT leaves only the lambda, not the test.
  auto make = [&](const std::string& Target, const std::string& Where) {
    Link l;
    ASSERT_EQ(l.L->SetPath(Target.c_str()), S_OK);
    ASSERT_EQ(l.F->Save(Where.c_str(), TRUE), S_OK);
  };
  make(Win("Data\\Sub\\report.txt"), lnk);
  // Moved into another folder; a file of that name but another size is nearer.
  fs::create_directories(Linux("Data/A"));
  // Ten bytes against the five of the real target, so the name alone must not decide the match.
  WriteFile(Linux("Data/A/report.txt"), "other size");
  fs::create_directories(Linux("Data/B/Deeper"));
  fs::rename(Linux("Data/Sub/report.txt"), Linux("Data/B/Deeper/report.txt"));
  // Removes the folder, empty after the rename, so the search has to start from a parent that
  // still exists.
  fs::remove(Linux("Data/Sub"));
  {
    Link l;
    ASSERT_EQ(l.F->Load(lnk.c_str(), STGM_READ), S_OK);
    // The object takes on the new path although its file was opened for reading; the next block
    // shows that the file kept the old one.
    ASSERT_EQ(l.L->Resolve(0, SLR_ANY_MATCH | SLR_UPDATE | SLR_NO_UI), S_OK);
    EXPECT_EQ(l.Path(), Win("Data\\B\\Deeper\\report.txt"));
  }
  // Loaded for reading only: the file is not rewritten.
  {
    Link l;
    ASSERT_EQ(l.F->Load(lnk.c_str(), STGM_READ), S_OK);
    EXPECT_EQ(l.Path(), Win("Data\\Sub\\report.txt"));
  }
  {
    Link l;
    // STGM_READWRITE is the difference here: now SLR_UPDATE may write the new path, and the block
    // after this reads it back from disk.
    ASSERT_EQ(l.F->Load(lnk.c_str(), STGM_READWRITE), S_OK);
    ASSERT_EQ(l.L->Resolve(0, SLR_ANY_MATCH | SLR_UPDATE), S_OK);
  }
  {
    Link l;
    ASSERT_EQ(l.F->Load(lnk.c_str(), STGM_READ), S_OK);
    EXPECT_EQ(l.Path(), Win("Data\\B\\Deeper\\report.txt"));
  }

  // The shortcut and its target moved together: the relative path finds it.
  WriteFile(Linux("Pack/doc.txt"), "doc");
  make(Win("Pack\\doc.txt"), Win("Pack\\doc.lnk"));
  // The stored full path now leads nowhere, but doc.txt still lies beside doc.lnk.
  fs::rename(Linux("Pack"), Linux("Moved Pack"));
  {
    Link l;
    ASSERT_EQ(l.F->Load(Win("Moved Pack\\doc.lnk").c_str(), STGM_READWRITE), S_OK);
    ASSERT_EQ(l.L->Resolve(0, SLR_ANY_MATCH), S_OK);
    EXPECT_EQ(l.Path(), Win("Moved Pack\\doc.txt"));
  }

  // Gone for good: the search fails and the shortcut stays as it was.
  WriteFile(Linux("Gone/gone.txt"), "x");
  make(Win("Gone\\gone.txt"), Win("gone.lnk"));
  fs::remove_all(Linux("Gone"));
  // Kept to compare the file byte for byte after the failed repair, which was allowed to write.
  const std::string before = ReadFile(Linux("gone.lnk"));
  {
    Link l;
    ASSERT_EQ(l.F->Load(Win("gone.lnk").c_str(), STGM_READWRITE), S_OK);
    EXPECT_TRUE(FAILED(l.L->Resolve(0, SLR_ANY_MATCH | SLR_UPDATE)));
    EXPECT_EQ(l.Path(), Win("Gone\\gone.txt"));
  }
  EXPECT_EQ(ReadFile(Linux("gone.lnk")), before);
}

TEST_F(ShellLinkTest, ObjectsAndFiles) {
  // Creation.
  void* p = nullptr;
  // An interface id serves as a class id that is not registered.
  EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder, &p),
            E_NOINTERFACE);
  ShellLinkFailCreateForTest(true);
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p)));
  // Must be switched off again before the Link below is made, whose constructor expects creation
  // to succeed.
  ShellLinkFailCreateForTest(false);
  EXPECT_EQ(ShellLinkLiveCount(), 0);

  WriteFile(Linux("t.txt"), "t");
  WriteFile(Linux("not a link.lnk"), "plain text, not a shortcut");
  Link l;
  EXPECT_EQ(l.F->IsDirty(), S_FALSE);
  HRESULT hr = S_OK;
  EXPECT_EQ(l.Path(0, &hr), "");
  EXPECT_EQ(hr, S_FALSE);
  // Starts as a non-null value to show that GetIDList itself sets the pointer to null.
  LPITEMIDLIST none = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_EQ(l.L->GetIDList(&none), S_FALSE);
  EXPECT_EQ(none, nullptr);
  l.L->SetPath(Win("t.txt").c_str());
  EXPECT_EQ(l.F->IsDirty(), S_OK);
  // A folder on the way that does not exist, a folder in the file's place.
  EXPECT_EQ(l.F->Save(Win("No Such Dir\\x.lnk").c_str(), TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(Linux("No Such Dir")));
  fs::create_directories(Linux("dir.lnk"));
  EXPECT_TRUE(FAILED(l.F->Save(Win("dir.lnk").c_str(), TRUE)));
  // A failed save must not mark the changes as stored.
  EXPECT_EQ(l.F->IsDirty(), S_OK);
  EXPECT_EQ(l.F->Save(nullptr, TRUE), E_INVALIDARG);  // it has no file yet
  // Loads that fail.
  EXPECT_EQ(l.F->Load(Win("missing.lnk").c_str(), STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FAILED(l.F->Load(Win("not a link.lnk").c_str(), STGM_READ)));
  EXPECT_TRUE(FAILED(l.F->Load(Win("dir.lnk").c_str(), STGM_READ)));
  // Three failed loads in a row have left the path set earlier in place.
  EXPECT_EQ(l.Path(), Win("t.txt"));
  // Saving over an existing file replaces it whole; no temporary file stays.
  ASSERT_EQ(l.F->Save(Win("not a link.lnk").c_str(), TRUE), S_OK);
  EXPECT_EQ(l.F->IsDirty(), S_FALSE);
  for (const auto& e : fs::directory_iterator(LinuxDir)) EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
  Link back;
  ASSERT_EQ(back.F->Load(Win("not a link.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(back.Path(), Win("t.txt"));
  // Text longer than the caller's buffer is cut whole characters at a time.
  back.L->SetDescription("aé");
  // "aé" takes three bytes in UTF-8 and a fourth for the zero. Three bytes would hold 'a' and half
  // of the "é", so only "a" may come back.
  char small[3];
  back.L->GetDescription(small, sizeof small);
  EXPECT_STREQ(small, "a");
  CLSID c{};
  back.F->GetClassID(&c);
  EXPECT_TRUE(c == CLSID_ShellLink);
}

TEST_F(ShellLinkTest, PifFiles) {
  // A DOS program's PIF names its program; a program of ours under a PIF name
  // is itself.
  std::string pif(0x171, '\0');
  // Replaces bytes inside the zero-filled image, so its length stays 0x171 and each text ends at
  // the zeros behind it.
  auto put = [&](size_t At, const std::string& S) { pif.replace(At, S.size(), S); };
  // The title is padded with blanks to 30 characters and ends before the path at 0x24. The
  // description is expected without the blanks.
  put(0x02, std::string("Dos Editor").append(20, ' '));
  put(0x24, "C:\\DOS\\EDIT.COM");
  put(0x65, "C:\\WORK");
  put(0xA5, "/H x.txt");
  WriteFile(Linux("EDIT.PIF"), pif);
  WriteFile(Linux("PROMPT.PIF"), "#!/bin/sh\nexec sh\n");
  chmod(Linux("PROMPT.PIF").c_str(), 0755);
  WriteFile(Linux("JUNK.PIF"), "too short");
  Link l;
  // Opened for writing, so the mode is not what keeps the file unchanged below.
  ASSERT_EQ(l.F->Load(Win("EDIT.PIF").c_str(), STGM_READWRITE), S_OK);
  EXPECT_EQ(l.Path(), "C:\\DOS\\EDIT.COM");
  EXPECT_EQ(l.Args(), "/H x.txt");
  EXPECT_EQ(l.Dir(), "C:\\WORK");
  EXPECT_EQ(l.Desc(), "Dos Editor");
  // A PIF is never rewritten as a shortcut by a repair.
  const std::string before = ReadFile(Linux("EDIT.PIF"));
  // C:\DOS\EDIT.COM does not exist here, so the repair has nothing to find.
  EXPECT_EQ(l.L->Resolve(0, SLR_UPDATE), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ReadFile(Linux("EDIT.PIF")), before);
  ASSERT_EQ(l.F->Load(Win("PROMPT.PIF").c_str(), STGM_READ), S_OK);
  // The script's content is no PIF data, so the path is that of the file itself.
  EXPECT_EQ(l.Path(), Win("PROMPT.PIF"));
  EXPECT_TRUE(FAILED(l.F->Load(Win("JUNK.PIF").c_str(), STGM_READ)));
}
