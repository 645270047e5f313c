// The stand-in's shell namespace: parsing paths into item ID lists, folders,
// enumeration, attributes, display names, comparison, special folder
// locations, and lists that are damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Prefix.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinBase.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

// The bytes of a list, terminator included.
std::string BytesOf(LPCITEMIDLIST L) {
  // A null list gives a marker instead of a crash, so a failed parse compared with real bytes
  // fails with readable text. Two null lists do compare equal, which is why tests that compare two
  // parses also check one of them elsewhere or against fixed bytes.
  if (!L) return "<nil>";
  const auto* p = reinterpret_cast<const unsigned char*>(L);
  // Each item starts with its own size, low byte first, so adding cb steps to the next item and a
  // size of zero ends the walk. For drive C: n goes 0, 4, 9; the size at 9 is zero and the result
  // is 11 bytes long.
  size_t n = 0;
  while (WORD cb = static_cast<WORD>(p[n] | (p[n + 1] << 8))) n += cb;
  // The length is passed explicitly because the bytes contain zeros, at which a plain C string
  // would stop.
  return std::string(reinterpret_cast<const char*>(p), n + 2);
}

// Item bytes: [cb][kind][version][payload].
std::string Item(unsigned char Kind, const std::string& Payload = "", unsigned char Version = 1) {
  // The size counts its own four header bytes as well as the payload. A name item for "x" has a
  // payload of two bytes, the letter and its zero, so cb is 6.
  size_t cb = 4 + Payload.size();
  std::string s;
  // Low byte first, the order in which BytesOf reads it back.
  s += static_cast<char>(cb & 0xFF);
  s += static_cast<char>(cb >> 8);
  s += static_cast<char>(Kind);
  s += static_cast<char>(Version);
  return s + Payload;
}
// The closing zero is part of the payload and so is counted in the item's size. It is built with a
// length because "\0" alone would turn into an empty string.
std::string Name(const std::string& N) { return Item(0x03, N + std::string(1, '\0')); }
const std::string MC = Item(0x01);
std::string Drive(char L) { return Item(0x02, std::string(1, L)); }
// Two zero bytes are an item size of zero, which ends a list. With no items at all this yields the
// list of the desktop itself.
std::string Terminated(const std::string& Items) { return Items + std::string(2, '\0'); }

// Gives each test the shell's allocator, the desktop folder and a directory of its own on drive
// C:, known by its Windows path in WinDir and its host path in LinuxDir. Lists handed to Keep
// belong to the fixture; everything else a test obtains, such as folders, enumerators and lists
// not kept, it must release or free itself, as TearDown checks that nothing is left alive.
class NamespaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(SHGetMalloc(&Malloc), S_OK);
    ASSERT_EQ(SHGetDesktopFolder(&Desktop), S_OK);
    // Counts across the tests of one run, so the directories are NS1, NS2 and so on. They are not
    // removed in TearDown, and a shared one would let files of one test turn up in the listings of
    // another.
    static int n = 0;
    Dir = "NS" + std::to_string(++n);
    WinDir = "C:\\" + Dir;
    LinuxDir = PrefixDir() + "/drive_c/" + Dir;
    fs::create_directories(LinuxDir);
  }
  void TearDown() override {
    // The kept lists go back to the allocator before it is released.
    for (LPITEMIDLIST l : Lists) Malloc->Free(l);
    Lists.clear();
    // SetUp stops at its first failed assertion, in which case the desktop may never have been
    // obtained.
    if (Desktop) Desktop->Release();
    Malloc->Release();
    // The printer list is shared by the whole process; emptying it lets the next test start with
    // no printers.
    SetShellPrintersForTest({});
    // Checked last, when the fixture has given up all it held. What is still counted here was
    // leaked by the test or by the shell code it called.
    EXPECT_EQ(ShellAllocLiveCount(), 0);
    EXPECT_EQ(ShellObjectLiveCount(), 0);
  }

  // Kept until the end of the test.
  LPITEMIDLIST Keep(LPITEMIDLIST L) {
    // Null passes straight through, so the result of a failed call can be wrapped without a check.
    // A test must not free a list it has kept, or TearDown would free it a second time.
    if (L) Lists.push_back(L);
    return L;
  }
  LPITEMIDLIST FromBytes(const std::string& B) {
    // The bytes are copied unchecked, which is how damaged lists are built. B has to bring its own
    // terminator, normally through Terminated.
    auto* l = static_cast<LPITEMIDLIST>(Malloc->Alloc(B.size()));
    std::memcpy(l, B.data(), B.size());
    return Keep(l);
  }
  LPITEMIDLIST Parse(const std::string& Path, HRESULT* Hr = nullptr) {
    LPITEMIDLIST l = nullptr;
    // The list starts out null, so a failure that leaves it alone comes back as null too. Hr is
    // filled in either way, for tests that look at the error itself.
    HRESULT hr = Desktop->ParseDisplayName(0, nullptr, Path.c_str(), nullptr, &l, nullptr);
    if (Hr) *Hr = hr;
    return Keep(l);
  }
  LPITEMIDLIST Special(int Csidl) {
    LPITEMIDLIST l = nullptr;
    return SHGetSpecialFolderLocation(0, Csidl, &l) == S_OK ? Keep(l) : nullptr;
  }
  std::string PathOf(LPCITEMIDLIST L) {
    char buf[MAX_PATH];
    return SHGetPathFromIDList(L, buf) ? std::string(buf) : "<none>";
  }
  std::string NameIn(IShellFolder* F, LPCITEMIDLIST L, DWORD Flags) {
    // A name can come back in three forms: inside the record, as an offset from the start of the
    // list, or as a separately allocated string. Callers of this helper need not know which one
    // the folder chose.
    STRRET r;
    if (F->GetDisplayNameOf(L, Flags, &r) != S_OK) return "<fail>";
    if (r.uType == STRRET_CSTR) return r.cStr;
    // The text lies within the list itself, so it is only valid while L is; the returned string is
    // a copy.
    if (r.uType == STRRET_OFFSET) return reinterpret_cast<const char*>(L) + r.uOffset;
    // The allocated string belongs to the caller. It is copied first and then freed, or the
    // allocation count in TearDown would be off by one.
    std::string s = r.pOleStr;
    Malloc->Free(r.pOleStr);
    return s;
  }
  // The attributes through SHGetFileInfo; -1 when it fails.
  long long Attrs(LPCITEMIDLIST L) {
    // The result is wider than a DWORD so that -1 cannot be mistaken for a set of attributes, not
    // even for one with all 32 bits on.
    SHFILEINFO fi;
    // SHGFI_PIDL makes the first argument an item ID list rather than a path, hence the cast to a
    // character pointer.
    if (!SHGetFileInfo(reinterpret_cast<const char*>(L), 0, &fi, sizeof fi, SHGFI_PIDL | SHGFI_ATTRIBUTES)) return -1;
    return fi.dwAttributes;
  }
  IShellFolder* Bind(LPCITEMIDLIST L) {
    // The caller owns the folder returned and must release it. L is taken as seen from the
    // desktop, so it has to be a full list, not an item relative to some other folder.
    IShellFolder* f = nullptr;
    return Desktop->BindToObject(L, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&f)) == S_OK ? f : nullptr;
  }
  // The in-folder names of a folder's entries, in the order enumerated.
  std::vector<std::string> Listing(IShellFolder* F, DWORD Flags, std::vector<LPITEMIDLIST>* Out = nullptr) {
    std::vector<std::string> names;
    IEnumIDList* e = nullptr;
    // A refused enumeration shows up as one odd entry, which keeps it apart from a folder that is
    // merely empty.
    if (F->EnumObjects(0, Flags, &e) != S_OK) return {"<fail>"};
    LPITEMIDLIST l = nullptr;
    DWORD got = 0;
    // Items are fetched one at a time; the loop ends as soon as a call does not deliver exactly
    // one.
    while (e->Next(1, &l, &got) == S_OK && got == 1) {
      // The name is taken while the list is still alive, as the item may be freed just below.
      // Names and kept lists grow in step, so the same index finds both.
      names.push_back(NameIn(F, l, SHGDN_INFOLDER));
      if (Out)
        Out->push_back(Keep(l));
      else
        Malloc->Free(l);
    }
    e->Release();
    return names;
  }
  // Rel may include folders: "Folder/x" is how the tests get a folder with something in it.
  void Touch(const std::string& Rel) { WriteFile(LinuxDir + "/" + Rel, "x"); }

  IMalloc* Malloc = nullptr;
  IShellFolder* Desktop = nullptr;
  std::vector<LPITEMIDLIST> Lists;
  std::string Dir, WinDir, LinuxDir;
};

}  // namespace

TEST_F(NamespaceTest, APathBecomesMyComputerDriveAndNamesInTheDisksSpelling) {
  Touch("Reports/Annual Report.TXT");
  // The drive letter, the folder and the file are all written in a different case from the disk's.
  // The expected bytes carry the disk's spelling, so one object has one list however it was typed.
  LPITEMIDLIST l = Parse("c:\\" + Dir + "\\REPORTS\\annual report.txt");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(BytesOf(l), Terminated(MC + Drive('C') + Name(Dir) + Name("Reports") + Name("Annual Report.TXT")));
  EXPECT_EQ(PathOf(l), WinDir + "\\Reports\\Annual Report.TXT");
  // Forward slashes, a trailing backslash and a short name give the same bytes.
  EXPECT_EQ(BytesOf(Parse("C:/" + Dir + "/Reports/")), BytesOf(Parse(WinDir + "\\Reports")));
  // The short name is made of the first six characters, ~1 and the extension: "Annual Report.TXT"
  // becomes ANNUAL~1.TXT. Parsing must turn it back into the long name.
  EXPECT_EQ(BytesOf(Parse(WinDir + "\\Reports\\ANNUAL~1.TXT")), BytesOf(l));
  // The root of a drive has no name item; its path still ends in a backslash.
  EXPECT_EQ(BytesOf(Parse("C:\\")), Terminated(MC + Drive('C')));
  EXPECT_EQ(PathOf(Parse("C:\\")), "C:\\");
}

TEST_F(NamespaceTest, ParsingFailsForMissingRelativeAndEscapingNames) {
  // Starts as success, so the checks below pass only if each Parse really stores an error.
  HRESULT hr = S_OK;
  EXPECT_EQ(Parse(WinDir + "\\missing.txt", &hr), nullptr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(Parse("relative\\name", &hr), nullptr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(Parse("Q:\\", &hr), nullptr);  // an unmapped drive
  EXPECT_TRUE(FAILED(hr));

  Touch("sub/inner.txt");
  Touch("outside.txt");
  // The file outside.txt exists beside this folder, so the "..\\outside.txt" below is refused for
  // leaving the folder and not for naming something missing.
  IShellFolder* sub = Bind(Parse(WinDir + "\\sub"));
  ASSERT_NE(sub, nullptr);
  LPITEMIDLIST rel = nullptr;
  // The attributes go both ways: on entry the bits asked about, on return those that apply. Two
  // are asked for, and the folder bit must be gone for a file.
  DWORD attrs = SFGAO_FOLDER | SFGAO_FILESYSTEM;
  ASSERT_EQ(sub->ParseDisplayName(0, nullptr, "INNER.TXT", nullptr, &rel, &attrs), S_OK);
  Keep(rel);
  // Parsing within a folder gives a list relative to it, here a single name item without computer
  // or drive.
  EXPECT_EQ(BytesOf(rel), Terminated(Name("inner.txt")));
  EXPECT_EQ(attrs, SFGAO_FILESYSTEM);
  // The pointer still holds the earlier list, which Keep has recorded, so finding null afterwards
  // proves that a failed parse clears its output.
  EXPECT_NE(sub->ParseDisplayName(0, nullptr, "..\\outside.txt", nullptr, &rel, nullptr), S_OK);
  EXPECT_EQ(rel, nullptr);
  // A full path is something only the desktop takes; a subfolder must not let it lead elsewhere.
  EXPECT_NE(sub->ParseDisplayName(0, nullptr, "C:\\WINDOWS", nullptr, &rel, nullptr), S_OK);
  sub->Release();
}

TEST_F(NamespaceTest, UncPathsLieBelowNetworkNeighborhood) {
  const std::string unc = PrefixDir() + "/dosdevices/unc";
  // A server is a directory below dosdevices/unc and a share is a link inside it. Here the share
  // leads to the test's own directory.
  fs::create_directories(unc + "/FileServer");
  fs::create_directory_symlink(LinuxDir, unc + "/FileServer/Public");
  Touch("Doc.txt");
  LPITEMIDLIST l = Parse("\\\\fileserver\\public\\doc.txt");
  ASSERT_NE(l, nullptr);
  // Server and share sit together in one item, each closed by a zero: 10 + 1 + 6 + 1 = 18 bytes.
  // The length is given because the literal would otherwise end at the first zero.
  EXPECT_EQ(BytesOf(l), Terminated(Item(0x17) + Item(0x04, std::string("FileServer\0Public\0", 18)) + Name("Doc.txt")));
  EXPECT_EQ(PathOf(l), "\\\\FileServer\\Public\\Doc.txt");
  EXPECT_EQ(static_cast<DWORD>(Attrs(Parse("\\\\FileServer\\Public"))) & (SFGAO_FOLDER | SFGAO_FILESYSTEM),
            SFGAO_FOLDER | SFGAO_FILESYSTEM);
  // Removing the tree deletes the link but not the directory it points to. The tree belongs to the
  // prefix shared by the tests, so it must not stay behind.
  fs::remove_all(unc);
}

TEST_F(NamespaceTest, SpecialFoldersResolveToFoldersOfThePrefix) {
  struct Row {
    int Csidl;
    const char* Path;
  } rows[] = {
      {CSIDL_DESKTOPDIRECTORY, "C:\\WINDOWS\\Desktop"},
      {CSIDL_PERSONAL, "C:\\My Documents"},
      {CSIDL_STARTMENU, "C:\\WINDOWS\\Start Menu"},
      {CSIDL_PROGRAMS, "C:\\WINDOWS\\Start Menu\\Programs"},
      {CSIDL_STARTUP, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp"},
      {CSIDL_SENDTO, "C:\\WINDOWS\\SendTo"},
      {CSIDL_RECENT, "C:\\WINDOWS\\Recent"},
      {CSIDL_TEMPLATES, "C:\\WINDOWS\\ShellNew"},
      {CSIDL_FONTS, "C:\\WINDOWS\\Fonts"},
      {CSIDL_NETHOOD, "C:\\WINDOWS\\NetHood"},
      {CSIDL_FAVORITES, "C:\\WINDOWS\\Favorites"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Path);
    LPITEMIDLIST l = Special(r.Csidl);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(PathOf(l), r.Path);
    std::string linux = WinToLinux(r.Path);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the host path begins with the directory of drive C:.
    EXPECT_EQ(linux.rfind(PrefixDir() + "/drive_c/", 0), 0u) << linux;
    EXPECT_TRUE(fs::is_directory(linux));
    // A special folder and its typed path must give identical bytes, or the same place would have
    // two lists.
    EXPECT_EQ(BytesOf(l), BytesOf(Parse(r.Path)));
  }
  struct Virtual {
    int Csidl;
    std::string Bytes;
    const char* Name;
  } virtuals[] = {
      {CSIDL_DESKTOP, "", "Desktop"},
      {CSIDL_DRIVES, MC, "My Computer"},
      {CSIDL_CONTROLS, MC + Item(0x10), "Control Panel"},
      {CSIDL_PRINTERS, MC + Item(0x12), "Printers"},
      {CSIDL_BITBUCKET, Item(0x15), "Recycle Bin"},
      {CSIDL_NETWORK, Item(0x17), "Network Neighborhood"},
  };
  for (const Virtual& v : virtuals) {
    SCOPED_TRACE(v.Name);
    LPITEMIDLIST l = Special(v.Csidl);
    ASSERT_NE(l, nullptr);
    // The rows leave out the terminator, so the desktop's empty string stands for a list of two
    // zero bytes.
    EXPECT_EQ(BytesOf(l), Terminated(v.Bytes));
    EXPECT_EQ(PathOf(l), "<none>");
    SHFILEINFO fi;
    ASSERT_NE(SHGetFileInfo(reinterpret_cast<const char*>(l), 0, &fi, sizeof fi, SHGFI_PIDL | SHGFI_DISPLAYNAME), 0u);
    EXPECT_STREQ(fi.szDisplayName, v.Name);
  }
  // A pointer that is neither null nor valid: only a call that writes its output on failure can
  // turn it into null.
  LPITEMIDLIST none = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_NE(SHGetSpecialFolderLocation(0, CSIDL_INTERNET, &none), S_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(SHGetSpecialFolderLocation(0, 0x30, &none), S_OK);
}

TEST_F(NamespaceTest, AMissingSpecialFolderIsLaidOutAgain) {
  // A path that is not on disk does not parse, so the lookup must first create the directory for a
  // list to come back.
  fs::remove_all(PrefixDir() + "/drive_c/WINDOWS/SendTo");
  LPITEMIDLIST l = Special(CSIDL_SENDTO);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(PathOf(l), "C:\\WINDOWS\\SendTo");
  EXPECT_TRUE(fs::is_directory(PrefixDir() + "/drive_c/WINDOWS/SendTo"));
}

TEST_F(NamespaceTest, TheDesktopHoldsTheVirtualRootsAndTheDesktopDirectory) {
  const std::string desk = WinToLinux("C:\\WINDOWS\\Desktop");
  // The desktop directory belongs to the shared prefix; the file is removed at the end so that it
  // does not appear in other tests.
  WriteFile(desk + "/On the desktop.txt", "x");
  std::vector<LPITEMIDLIST> lists;
  std::vector<std::string> names = Listing(Desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &lists);
  ASSERT_GE(names.size(), 4u);
  // Just the first three places are fixed. Whatever else the desktop directory holds may follow.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"My Computer", "Network Neighborhood", "Recycle Bin"}));
  // The position found here also indexes the lists, since Listing fills both vectors together.
  auto it = std::find(names.begin(), names.end(), "On the desktop.txt");
  ASSERT_NE(it, names.end());
  // One object, one list: the desktop names a file of its directory by its full list.
  LPITEMIDLIST file = lists[static_cast<size_t>(it - names.begin())];
  EXPECT_EQ(BytesOf(file), BytesOf(Parse("C:\\WINDOWS\\Desktop\\On the desktop.txt")));
  // The three virtual roots are folders and drop out under this filter, which leaves the file as
  // the first entry.
  EXPECT_EQ(Listing(Desktop, SHCONTF_NONFOLDERS).front(), "On the desktop.txt");
  fs::remove(desk + "/On the desktop.txt");
}

TEST_F(NamespaceTest, MyComputerHoldsTheDrivesThenControlPanelAndPrinters) {
  IShellFolder* mc = Bind(Special(CSIDL_DRIVES));
  ASSERT_NE(mc, nullptr);
  std::vector<LPITEMIDLIST> lists;
  std::vector<std::string> names = Listing(mc, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &lists);
  ASSERT_EQ(names.size(), 4u);  // C: and Z: in a new prefix
  EXPECT_EQ(NameIn(mc, lists[0], SHGDN_FORPARSING), "C:\\");
  EXPECT_EQ(NameIn(mc, lists[1], SHGDN_FORPARSING), "Z:\\");
  // The display name may have a label around the drive letter, so only the part in brackets is
  // checked, unlike the parsing names above.
  EXPECT_NE(names[0].find("(C:)"), std::string::npos) << names[0];
  EXPECT_EQ(names[2], "Control Panel");
  EXPECT_EQ(names[3], "Printers");
  // With every bit set on entry the folder is asked for all it knows about the drive.
  DWORD a = 0xFFFFFFFFu;
  LPCITEMIDLIST c = lists[0];
  ASSERT_EQ(mc->GetAttributesOf(1, &c, &a), S_OK);
  EXPECT_EQ(a & (SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER),
            SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER);
  mc->Release();
}

TEST_F(NamespaceTest, AFolderListsItsEntriesInNameOrder) {
  Touch("beta.txt");
  Touch("Alpha.txt");
  Touch(".hidden");
  Touch("Folder/x");
  IShellFolder* f = Bind(Parse(WinDir));
  ASSERT_NE(f, nullptr);
  // Case is ignored in the order and folders are not put first. By plain byte values "Folder"
  // would come before "beta.txt", because capitals have lower codes.
  EXPECT_EQ(Listing(f, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
            (std::vector<std::string>{"Alpha.txt", "beta.txt", "Folder"}));
  EXPECT_EQ(Listing(f, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN),
            (std::vector<std::string>{".hidden", "Alpha.txt", "beta.txt", "Folder"}));
  EXPECT_EQ(Listing(f, SHCONTF_FOLDERS), (std::vector<std::string>{"Folder"}));
  // An enumerated item joined to its folder is the list its path parses to.
  std::vector<LPITEMIDLIST> lists;
  // The result is not needed, only the kept lists. Alpha.txt comes first by name, which makes it
  // lists[0].
  Listing(f, SHCONTF_NONFOLDERS, &lists);
  ASSERT_EQ(lists.size(), 2u);
  std::string joined = BytesOf(Parse(WinDir));
  // The folder's terminator is cut off before the item is appended; left in, its two zero bytes
  // would end the list right after the folder.
  joined = joined.substr(0, joined.size() - 2) + BytesOf(lists[0]);
  EXPECT_EQ(joined, BytesOf(Parse(WinDir + "\\alpha.txt")));
  // Binding a file fails; binding a folder's own entry works.
  IShellFolder* none = nullptr;
  EXPECT_NE(f->BindToObject(lists[0], nullptr, IID_IShellFolder, reinterpret_cast<void**>(&none)), S_OK);
  EXPECT_EQ(none, nullptr);
  f->Release();
}

TEST_F(NamespaceTest, AttributesFollowTheObject) {
  Touch("file.txt");
  Touch("Shortcut.LNK");
  Touch("Folder/Sub/x");
  Touch("Flat/x");
  Touch("Locked/inner.txt");
  // Made read-only after inner.txt was created, since nothing can be added to it afterwards.
  // Renaming or deleting an entry needs write access to its folder, not to the file.
  chmod((LinuxDir + "/Locked").c_str(), 0555);
  // Has to precede the rows' checks: the printer row stands for an object that exists only while
  // the spooler reports "Laser".
  SetShellPrintersForTest({"Laser"});
  struct Row {
    const char* Name;
    LPCITEMIDLIST List;
    // Bits in Set must be on and bits in Clear off; a bit in neither is left open.
    DWORD Set, Clear;
  };
  std::vector<Row> rows = {
      {"file", Parse(WinDir + "\\file.txt"),
       SFGAO_FILESYSTEM | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANCOPY, SFGAO_FOLDER | SFGAO_LINK},
      {"shortcut", Parse(WinDir + "\\Shortcut.LNK"), SFGAO_FILESYSTEM | SFGAO_LINK, SFGAO_FOLDER},
      {"folder with subfolder", Parse(WinDir + "\\Folder"),
       SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_DROPTARGET, SFGAO_LINK},
      {"folder without", Parse(WinDir + "\\Flat"), SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_HASSUBFOLDER},
      {"drive", Parse("C:\\"), SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_CANDELETE},
      {"My Computer", Special(CSIDL_DRIVES), SFGAO_FOLDER | SFGAO_HASSUBFOLDER, SFGAO_FILESYSTEM},
      {"Printers", Special(CSIDL_PRINTERS), SFGAO_FOLDER, SFGAO_FILESYSTEM | SFGAO_CANRENAME},
      {"printer", FromBytes(Terminated(MC + Item(0x12) + Item(0x13, std::string("Laser\0", 6)))),
       SFGAO_CANRENAME | SFGAO_CANDELETE, SFGAO_FOLDER},
      {"Add Printer", FromBytes(Terminated(MC + Item(0x12) + Item(0x14))), 0,
       SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_FOLDER},
      {"Recycle Bin", Special(CSIDL_BITBUCKET), SFGAO_FOLDER | SFGAO_DROPTARGET, SFGAO_FILESYSTEM},
      {"desktop", Special(CSIDL_DESKTOP), SFGAO_FOLDER, SFGAO_FILESYSTEM},
  };
  // Root may write anywhere, so only another user sees a read-only folder.
  if (geteuid() != 0)
    rows.push_back({"entry of a read-only folder", Parse(WinDir + "\\Locked\\inner.txt"), SFGAO_FILESYSTEM,
                    SFGAO_CANRENAME | SFGAO_CANDELETE});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    ASSERT_NE(r.List, nullptr);
    // Kept in the wide type until -1 is ruled out; cast any earlier, a failure would look like all
    // attributes at once.
    long long a = Attrs(r.List);
    ASSERT_NE(a, -1);
    EXPECT_EQ(static_cast<DWORD>(a) & r.Set, r.Set);
    EXPECT_EQ(static_cast<DWORD>(a) & r.Clear, 0u);
  }
  // Made writable again so that the directory can be cleaned up.
  chmod((LinuxDir + "/Locked").c_str(), 0755);

  // Objects that are not there have no attributes.
  LPITEMIDLIST gone = Parse(WinDir + "\\file.txt");
  // The list was parsed while the file was there and is still well formed. Attributes must
  // therefore come from the disk, not from the list alone.
  fs::remove(LinuxDir + "/file.txt");
  EXPECT_EQ(Attrs(gone), -1);
  // A well-formed printer item whose name the spooler does not know; the drive below is likewise
  // valid in form but not mapped.
  EXPECT_EQ(Attrs(FromBytes(Terminated(MC + Item(0x12) + Item(0x13, std::string("Gone\0", 5))))), -1);
  EXPECT_EQ(Attrs(FromBytes(Terminated(MC + Drive('Q')))), -1);
  // The mask asked for limits the answer.
  DWORD only = SFGAO_FOLDER;
  // This folder is also a file system object with a subfolder, so extra bits would show if the
  // mask were ignored.
  LPCITEMIDLIST folder = Parse(WinDir + "\\Folder");
  ASSERT_EQ(Desktop->GetAttributesOf(1, &folder, &only), S_OK);
  EXPECT_EQ(only, SFGAO_FOLDER);
}

TEST_F(NamespaceTest, DisplayNamesByFlags) {
  Touch("Sub/Report.txt");
  IShellFolder* sub = Bind(Parse(WinDir + "\\Sub"));
  ASSERT_NE(sub, nullptr);
  LPITEMIDLIST rel = nullptr;
  ASSERT_EQ(sub->ParseDisplayName(0, nullptr, "report.txt", nullptr, &rel, nullptr), S_OK);
  Keep(rel);
  EXPECT_EQ(NameIn(sub, rel, SHGDN_NORMAL), "Report.txt");
  EXPECT_EQ(NameIn(sub, rel, SHGDN_INFOLDER), "Report.txt");
  // The list holds just the file's name; the folder puts its own location in front of it.
  EXPECT_EQ(NameIn(sub, rel, SHGDN_FORPARSING), WinDir + "\\Sub\\Report.txt");
  // Asked for both, the folder leaves out its location again.
  EXPECT_EQ(NameIn(sub, rel, SHGDN_INFOLDER | SHGDN_FORPARSING), "Report.txt");
  sub->Release();
  EXPECT_EQ(NameIn(Desktop, Special(CSIDL_DESKTOP), SHGDN_NORMAL), "Desktop");
  EXPECT_EQ(NameIn(Desktop, Parse("C:\\"), SHGDN_FORPARSING), "C:\\");

  // A name longer than the record comes through the allocator.
  std::string longName(250, 'n');
  // The full path is about 264 characters: WinDir, the eight of "\\Deeper\\" and the 250 of the
  // name. That is more than MAX_PATH.
  Touch("Deeper/" + longName);
  LPITEMIDLIST deep = Parse(WinDir + "\\Deeper\\" + longName);
  ASSERT_NE(deep, nullptr);
  // Read directly instead of through NameIn, which would hide the form in which the name was
  // returned.
  STRRET r;
  ASSERT_EQ(Desktop->GetDisplayNameOf(deep, SHGDN_FORPARSING, &r), S_OK);
  ASSERT_EQ(r.uType, STRRET_WSTR);
  EXPECT_EQ(std::string(r.pOleStr), WinDir + "\\Deeper\\" + longName);
  Malloc->Free(r.pOleStr);
  // ... and a path too long for a path buffer has none.
  EXPECT_EQ(PathOf(FromBytes(Terminated(MC + Drive('C') + Name(std::string(250, 'a')) + Name(std::string(10, 'b'))))), "<none>");
}

TEST_F(NamespaceTest, CompareIDsOrdersByKindThenName) {
  Touch("b.txt");
  Touch("A.txt");
  IShellFolder* f = Bind(Parse(WinDir));
  ASSERT_NE(f, nullptr);
  // Lists relative to the folder, as CompareIDs takes them from the folder that holds the items.
  LPITEMIDLIST a = FromBytes(Terminated(Name("A.txt"))), b = FromBytes(Terminated(Name("b.txt")));
  LPITEMIDLIST a2 = FromBytes(Terminated(Name("A.txt")));
  auto cmp = [&](IShellFolder* F, LPCITEMIDLIST X, LPCITEMIDLIST Y) {
    HRESULT hr = F->CompareIDs(0, X, Y);
    EXPECT_TRUE(SUCCEEDED(hr));
    // The order is in the low 16 bits of a successful result and is signed: 0xFFFF there reads as
    // -1, so the first list comes first. Without the cast to short it would look like 65535.
    return static_cast<short>(hr & 0xFFFF);
  };
  EXPECT_LT(cmp(f, a, b), 0);
  EXPECT_GT(cmp(f, b, a), 0);
  EXPECT_EQ(cmp(f, a, a2), 0);
  f->Release();
  // Order by kind and not by name: both are items at the root, and the kind byte 0x01 comes before
  // 0x15.
  EXPECT_LT(cmp(Desktop, Special(CSIDL_DRIVES), Special(CSIDL_BITBUCKET)), 0);
  EXPECT_LT(cmp(Desktop, Special(CSIDL_DRIVES), Parse("C:\\")), 0);  // a parent before its children
}

TEST_F(NamespaceTest, DamagedListsAreRefused) {
  // Each row breaks one rule of an otherwise complete list. A size of 3 cannot cover the four
  // header bytes; a name needs exactly one zero, at its end; and a kind is accepted only below the
  // parent it belongs to, so a drive directly at the root fails although the item itself is sound.
  struct Row {
    const char* Why;
    std::string Bytes;
  } rows[] = {
      {"unknown kind", Terminated(Item(0x7E))},
      {"other version", Terminated(Item(0x01, "", 9))},
      {"item too short", Terminated(std::string("\x03\x00\x01", 3))},
      {"lower-case drive", Terminated(MC + Drive('c'))},
      {"drive without letter", Terminated(MC + Item(0x02))},
      {"name ..", Terminated(MC + Drive('C') + Name(".."))},
      {"name with a slash", Terminated(MC + Drive('C') + Name("a/b"))},
      {"name with a backslash", Terminated(MC + Drive('C') + Name("a\\b"))},
      {"name without its #0", Terminated(MC + Drive('C') + Item(0x03, "abc"))},
      {"name with two #0", Terminated(MC + Drive('C') + Item(0x03, std::string("a\0b\0", 4)))},
      {"a drive at the root", Terminated(Drive('C'))},
      {"a name in My Computer", Terminated(MC + Name("x"))},
      {"a printer in the Recycle Bin", Terminated(Item(0x15) + Item(0x13, std::string("p\0", 2)))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Why);
    LPITEMIDLIST l = FromBytes(r.Bytes);
    // Path, attributes, display name and binding are all tried, since each of them takes lists
    // from outside and has to check them.
    EXPECT_EQ(PathOf(l), "<none>");
    EXPECT_EQ(Attrs(l), -1);
    SHFILEINFO fi;
    EXPECT_EQ(SHGetFileInfo(reinterpret_cast<const char*>(l), 0, &fi, sizeof fi, SHGFI_PIDL | SHGFI_DISPLAYNAME), 0u);
    STRRET s;
    // The exact error is required here, while the other calls need only fail.
    EXPECT_EQ(Desktop->GetDisplayNameOf(l, SHGDN_NORMAL, &s), E_INVALIDARG);
    IShellFolder* f = nullptr;
    EXPECT_NE(Desktop->BindToObject(l, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&f)), S_OK);
    EXPECT_EQ(f, nullptr);
  }
}

TEST_F(NamespaceTest, PrintersHoldAddPrinterAndTheSpoolersPrinters) {
  IShellFolder* printers = Bind(Special(CSIDL_PRINTERS));
  ASSERT_NE(printers, nullptr);
  // With no spooler printers set, only the fixed entry is there.
  EXPECT_EQ(Listing(printers, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), (std::vector<std::string>{"Add Printer"}));
  // The folder was bound before the printers were set, so it must ask for them at each
  // enumeration. They keep the spooler's order, which is why Laser precedes Inkjet.
  SetShellPrintersForTest({"Laser", "Inkjet"});
  EXPECT_EQ(Listing(printers, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
            (std::vector<std::string>{"Add Printer", "Laser", "Inkjet"}));
  printers->Release();
  IShellFolder* controls = Bind(Special(CSIDL_CONTROLS));
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(Listing(controls, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), (std::vector<std::string>{"Display", "Date/Time"}));
  controls->Release();
  for (int csidl : {CSIDL_BITBUCKET, CSIDL_NETWORK}) {
    IShellFolder* f = Bind(Special(csidl));
    ASSERT_NE(f, nullptr);
    // Empty means enumerated and nothing found; a failed enumeration would have given one entry.
    EXPECT_TRUE(Listing(f, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS).empty());
    f->Release();
  }
}

TEST_F(NamespaceTest, InterfacesAndEnumeratorsCountTheirReferences) {
  IShellFolder* mc = Bind(Special(CSIDL_DRIVES));
  ASSERT_NE(mc, nullptr);
  void* unk = nullptr;
  ASSERT_EQ(mc->QueryInterface(IID_IUnknown, &unk), S_OK);
  static_cast<IShellFolder*>(unk)->Release();  // the reference QueryInterface gave
  void* other = nullptr;
  // An interface the object lacks is refused and the output set to null, so there is no reference
  // to release.
  EXPECT_EQ(mc->QueryInterface(IID_IEnumIDList, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IEnumIDList* e = nullptr;
  ASSERT_EQ(mc->EnumObjects(0, SHCONTF_FOLDERS, &e), S_OK);
  mc->Release();  // the enumerator lives on its own
  LPITEMIDLIST l[8] = {};
  DWORD got = 0;
  // Eight are asked for and four exist: C:, Z:, Control Panel and Printers, all of them folders.
  // Fewer than asked is S_FALSE, and got says how many slots are filled.
  EXPECT_EQ(e->Next(8, l, &got), S_FALSE);
  EXPECT_EQ(got, 4u);
  // The items handed out belong to the caller, even when the call came up short.
  for (DWORD i = 0; i < got; ++i) Malloc->Free(l[i]);
  EXPECT_EQ(e->Reset(), S_OK);
  // From the start this leaves the position at the fourth item. The clone has to take over that
  // position, and goes on working after the original is released.
  EXPECT_EQ(e->Skip(3), S_OK);
  IEnumIDList* clone = nullptr;
  ASSERT_EQ(e->Clone(&clone), S_OK);
  e->Release();
  ASSERT_EQ(clone->Next(1, l, &got), S_OK);
  EXPECT_EQ(BytesOf(l[0]), Terminated(Item(0x12)));  // Printers, the fourth
  Malloc->Free(l[0]);
  clone->Release();
}
