// The library's item ID list routines: the primitives over hand-made lists,
// the registry round trip byte for byte, special folders, shell information,
// drop verbs and the list of a path. Every list handed out must be freed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utime.h>
#include <vector>

#include "Prefix.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

// The reference from SHGetMalloc is given back before the pointer is returned, so a caller must
// not release it again. Using it afterwards relies on the shell's allocator living on without this
// reference.
IMalloc* ShellMallocOrDie() {
  IMalloc* m = nullptr;
  if (SHGetMalloc(&m) != S_OK) std::abort();
  m->Release();
  return m;
}

// A list of generic items: each text becomes one item of cb = 2 + its size.
PItemIDList Make(const std::vector<std::string>& Items) {
  std::string bytes;
  for (const std::string& d : Items) {
    // The size word counts itself as well as the text, and is stored low byte first. "ab" becomes
    // the four bytes 04 00 61 62.
    size_t cb = d.size() + 2;
    bytes += static_cast<char>(cb & 0xFF);
    bytes += static_cast<char>(cb >> 8);
    bytes += d;
  }
  PItemIDList l = nullptr;
  // AllocPIDL refuses a size of 0, so the two bytes of an empty list come straight from the
  // shell's allocator, where FreePIDL can give them back like those of the other lists.
  if (bytes.empty()) {
    // The empty list: only the terminator.
    l = static_cast<PItemIDList>(ShellMallocOrDie()->Alloc(2));
    std::memset(l, 0, 2);
    return l;
  }
  // The size passed covers the items alone, because AllocPIDL adds the terminator itself. For "ab"
  // and "c" that is 4 + 3 = 7, with the terminator in bytes 7 and 8, so the copy below must not
  // reach past the items.
  EXPECT_TRUE(AllocPIDL(l, static_cast<int>(bytes.size())));
  std::memcpy(l, bytes.data(), bytes.size());
  return l;
}

// PIDLSize leaves the terminator out, hence the 2 added here. Nil gives a text of its own, so a
// comparison tells nil from the empty list, which gives two zero bytes.
std::string BytesOf(LPCITEMIDLIST L) {
  if (!L) return "<nil>";
  return std::string(reinterpret_cast<const char*>(L), static_cast<size_t>(PIDLSize(L)) + 2);
}

// StepItemID moves p forward and sets it to nil after the last item. IsValidPIDL is false for nil
// and for an empty list, so both count as 0.
int Count(LPCITEMIDLIST L) {
  int n = 0;
  for (LPCITEMIDLIST p = L; IsValidPIDL(p); StepItemID(p)) ++n;
  return n;
}

// Gives each test a folder of its own on drive C:, records the message boxes and owns the lists
// passed to Keep. The leak check in TearDown covers what a test allocated itself as well as the
// caches of the library.
class IDListTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + "|" + Text);
      return IDOK;
    });
    // The counter lives as long as the process, so the folders are IDL1, IDL2 and so on, and a
    // test does not meet files an earlier one left behind.
    static int n = 0;
    Dir = "IDL" + std::to_string(++n);
    WinDir = "C:\\" + Dir;
    LinuxDir = PrefixDir() + "/drive_c/" + Dir;
    fs::create_directories(LinuxDir);
  }
  void TearDown() override {
    // The loop variable is a reference because FreePIDL sets the pointer it is given to nil.
    for (PItemIDList& l : Lists) FreePIDL(l);
    // The cached lists count as live allocations too, so they have to go before the counts below
    // are read.
    FreePseudoFolderCaches();
    SetShellPrintersForTest({});
    // A test that an ASSERT ends early may leave the failure switches on, which would spoil the
    // next test.
    ShellAllocFailForTest(false, false);
    SetMessageBoxResponderForTest(nullptr);
    EXPECT_EQ(ShellAllocLiveCount(), 0);
    EXPECT_EQ(ShellObjectLiveCount(), 0);
  }
  // Hands the list over to the fixture. A kept list must not be freed by the test as well, or
  // TearDown would free it a second time. Nil passes through unrecorded, so a failed call can be
  // wrapped directly.
  PItemIDList Keep(PItemIDList L) {
    if (L) Lists.push_back(L);
    return L;
  }
  // Returns nil only when the folder could not be had. The desktop gives an empty list that is not
  // nil, and it is kept like the others.
  PItemIDList Special(int Csidl) {
    PItemIDList l = nullptr;
    return GetSpecialFolderIDList(l, Csidl) ? Keep(l) : nullptr;
  }
  // Starts from an empty text, so folders without a file-system path, such as My Computer, can be
  // compared with "".
  std::string PathOf(LPCITEMIDLIST L) {
    std::string p;
    PathFromIDList(L, p);
    return p;
  }
  std::string NameOf(LPCITEMIDLIST L) {
    std::string n;
    DisplayNameOf(L, n);
    return n;
  }
  void Touch(const std::string& Rel) { WriteFile(LinuxDir + "/" + Rel, "x"); }

  std::vector<std::string> Boxes;
  std::vector<PItemIDList> Lists;
  std::string Dir, WinDir, LinuxDir;
};

}  // namespace

// One table puts nil, the empty list and longer lists through the same queries, and -1 stands for
// a nil result. For "ab", "c" and "def" the items take 4, 3 and 5 bytes: the size is 12, the
// parent without the last item has 7, and the first item alone has 4.
TEST_F(IDListTest, StructureOfNilEmptyAndLongerLists) {
  PItemIDList empty = Keep(Make({}));
  PItemIDList one = Keep(Make({"a"}));
  PItemIDList three = Keep(Make({"ab", "c", "def"}));
  struct Row {
    const char* Name;
    LPCITEMIDLIST List;
    bool Desktop, Valid;
    int Size, Items, ItemSize, ParentSize, FirstSize;
  } rows[] = {
      {"nil", nullptr, true, false, 0, 0, 0, -1, -1},
      {"empty", empty, true, false, 0, 0, 0, -1, -1},
      {"one item", one, false, true, 3, 1, 3, -1, 3},
      {"three items", three, false, true, 12, 3, 4, 7, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(IsDesktopPIDL(r.List), r.Desktop);
    EXPECT_EQ(IsValidPIDL(r.List), r.Valid);
    EXPECT_EQ(PIDLSize(r.List), r.Size);
    EXPECT_EQ(Count(r.List), r.Items);
    EXPECT_EQ(ItemIDSize(r.List), r.ItemSize);
    // A copy of the desktop is nil; so are the parent of a one-item list and its first item.
    PItemIDList copy = CopyPIDL(r.List);
    // Nil and the empty list both have size 0, and a copy of either comes back as nil, not as an
    // empty list.
    EXPECT_EQ(copy == nullptr, r.Size == 0);
    if (copy) {
      EXPECT_EQ(BytesOf(copy), BytesOf(r.List));
      EXPECT_NE(copy, r.List);
    }
    // Also reached with a nil copy in the first two rows, so FreePIDL has to accept nil.
    FreePIDL(copy);
    EXPECT_EQ(copy, nullptr);
    PItemIDList parent = ParentPIDL(r.List);
    EXPECT_EQ(parent ? PIDLSize(parent) : -1, r.ParentSize);
    FreePIDL(parent);
    PItemIDList first = FirstItemID(r.List);
    EXPECT_EQ(first ? PIDLSize(first) : -1, r.FirstSize);
    if (first) {
      EXPECT_EQ(Count(first), 1);
    }
    FreePIDL(first);
  }
  // The walk points into the list it was given.
  PItemIDList p = three;
  // The first step skips the 4 bytes of "ab", the second skips "c", and the third finds nothing
  // after "def", returns false and sets p to nil. Since p only points into three, it must not be
  // freed.
  ASSERT_TRUE(StepItemID(p));
  EXPECT_EQ(reinterpret_cast<BYTE*>(p), reinterpret_cast<BYTE*>(three) + 4);
  ASSERT_TRUE(StepItemID(p));
  EXPECT_FALSE(StepItemID(p));
  EXPECT_EQ(p, nullptr);
  PItemIDList parent = Keep(ParentPIDL(three));
  EXPECT_EQ(BytesOf(parent), BytesOf(Keep(Make({"ab", "c"}))));
}

// SamePIDL compares whole lists and SameItemID only their first items, so the pair "ab","cd" and
// "ab","ce" differs in the first table and matches in the second.
TEST_F(IDListTest, SameItemAndSameList) {
  PItemIDList list = Keep(Make({"ab", "cd"}));
  PItemIDList copy = Keep(CopyPIDL(list));
  PItemIDList parent = Keep(ParentPIDL(list));
  PItemIDList other = Keep(Make({"ab", "ce"}));
  PItemIDList longer = Keep(Make({"ab", "cd", "e"}));
  PItemIDList empty1 = Keep(Make({})), empty2 = Keep(Make({}));
  // Nil equals nil and one empty list equals another, yet nil and the empty list are not the same,
  // although IsDesktopPIDL accepts both.
  struct Row {
    const char* Name;
    LPCITEMIDLIST A, B;
    bool Same;
  } lists[] = {
      {"a list and its copy", list, copy, true},
      {"a list and its parent", list, parent, false},
      {"a list and a longer one", list, longer, false},
      {"one byte differs", list, other, false},
      {"nil and nil", nullptr, nullptr, true},
      {"nil and a list", nullptr, list, false},
      {"a list and nil", list, nullptr, false},
      {"two empty lists", empty1, empty2, true},
      {"nil and the empty list", nullptr, empty1, false},
  };
  for (const Row& r : lists) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(SamePIDL(r.A, r.B), r.Same);
  }
  // x and y are both 4 bytes long and differ in the last one, while z has 5 bytes, so the data and
  // the size are each tested alone.
  PItemIDList x = Keep(Make({"xy"})), y = Keep(Make({"xz"})), z = Keep(Make({"xyz"}));
  struct ItemRow {
    const char* Name;
    LPCITEMIDLIST A, B;
    bool Same;
  } items[] = {
      {"the same pointer", x, x, true},
      {"equal bytes elsewhere", list, copy, true},
      {"other data", x, y, false},
      {"other size", x, z, false},
      {"nil", x, nullptr, false},
      {"nil and nil", nullptr, nullptr, true},
      {"only the first item counts", list, other, true},
  };
  for (const ItemRow& r : items) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(SameItemID(r.A, r.B), r.Same);
  }
}

// Nil and the empty list both add no items. When neither argument has an item the result is nil,
// not an empty list, and BytesOf makes that difference visible.
TEST_F(IDListTest, ConcatenationMakesNewLists) {
  PItemIDList a = Keep(Make({"a1", "a2"}));
  PItemIDList b = Keep(Make({"b"}));
  PItemIDList empty = Keep(Make({}));
  PItemIDList ab = Keep(Make({"a1", "a2", "b"}));
  struct Row {
    const char* Name;
    LPCITEMIDLIST P1, P2, Expected;
  } rows[] = {
      {"both", a, b, ab},         {"nil and a list", nullptr, a, a}, {"a list and nil", a, nullptr, a},
      {"empty and a list", empty, b, b}, {"nil and nil", nullptr, nullptr, nullptr},
      {"empty and empty", empty, empty, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    PItemIDList c = ConcatPIDLs(r.P1, r.P2);
    EXPECT_EQ(BytesOf(c), BytesOf(r.Expected));
    if (c) {
      EXPECT_NE(c, r.P1);  // never one of the arguments
      EXPECT_NE(c, r.P2);
    }
    // If ConcatPIDLs handed back an argument, this would free a list that the fixture frees again
    // later.
    FreePIDL(c);
  }
}

TEST_F(IDListTest, AllocationWritesTheTerminatorAndReportsFailure) {
  // Starts from a pointer that is not nil, to show that a refused size sets the variable to nil
  // and does not leave it as it was.
  PItemIDList l = reinterpret_cast<PItemIDList>(1);
  EXPECT_FALSE(AllocPIDL(l, 0));
  EXPECT_EQ(l, nullptr);
  ASSERT_TRUE(AllocPIDL(l, 5));
  Keep(l);
  // The 5 bytes asked for are numbers 0 to 4, so the terminator must be in bytes 5 and 6.
  EXPECT_EQ(reinterpret_cast<BYTE*>(l)[5], 0);
  EXPECT_EQ(reinterpret_cast<BYTE*>(l)[6], 0);
  // The second switch makes shell allocations fail. AllocPIDL then reports false with nil, and
  // CopyPIDL returns nil although its source is a good list.
  ShellAllocFailForTest(false, true);
  PItemIDList m = nullptr;
  EXPECT_FALSE(AllocPIDL(m, 5));
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(CopyPIDL(l), nullptr);
  ShellAllocFailForTest(false, false);
  // Runs while l is still allocated, and only has to return.
  MinimiseShellHeap();
}

TEST_F(IDListTest, StoredBytesAreCheckedBeforeTheyAreWalked) {
  // The lengths are given because the bytes contain zeros, and the literals are split so that a
  // following letter is not read as part of the hex number. An item of size 9 in 5 stored bytes
  // runs past the end, and a size of 1 is less than the two bytes of the size word itself.
  struct Row {
    const char* Name;
    std::string Bytes;  // as stored; the reader adds the terminator
    bool Fits;
  } rows[] = {
      {"two whole items", std::string("\x03\x00" "a" "\x04\x00" "bc", 7), true},
      {"nothing", "", true},
      {"an item longer than the value", std::string("\x09\x00" "abc", 5), false},
      {"a size of one", std::string("\x01\x00" "abc", 5), false},
      {"half a size at the end", std::string("\x03\x00" "a" "\x05", 4), false},
      {"a terminator inside", std::string("\x03\x00" "a" "\x00\x00" "zz", 7), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    PItemIDList l = nullptr;
    // The extra byte is for the row with no bytes at all, since AllocPIDL refuses a size of 0.
    ASSERT_TRUE(AllocPIDL(l, static_cast<int>(r.Bytes.size()) + 1));
    Keep(l);
    std::memcpy(l, r.Bytes.data(), r.Bytes.size());
    // The terminator is put right behind the stored bytes, as a reader would. In the row with half
    // a size, the last byte 05 and the first zero then read as a size of 5 at offset 3, which ends
    // at 8 and not within the 4 stored bytes.
    reinterpret_cast<BYTE*>(l)[r.Bytes.size()] = 0;
    reinterpret_cast<BYTE*>(l)[r.Bytes.size() + 1] = 0;
    EXPECT_EQ(PIDLFitsIn(l, static_cast<int>(r.Bytes.size())), r.Fits);
  }
  // Nil never fits, not even in 0 bytes, unlike the stored value of no bytes in the table.
  EXPECT_FALSE(PIDLFitsIn(nullptr, 0));
}

TEST_F(IDListTest, ListsRoundTripThroughTheRegistryByteForByte) {
  Touch("Data/Résumé 2024.txt");
  SetShellPrintersForTest({"Laser"});
  // Covers both kinds of list, those of real files and folders and those of shell folders without
  // a path. The name with accented letters shows that bytes above 127 come through unchanged.
  std::vector<std::pair<std::string, PItemIDList>> lists = {
      {"file", Keep(GetIDList(WinDir + "\\Data\\Résumé 2024.txt"))},
      {"folder", Keep(GetIDList(WinDir + "\\Data"))},
      {"drive", Keep(GetIDList("C:\\"))},
      {"windows", Special(csidlWindowsDir)},
      {"temp", Special(csidlTempDir)},
      {"my computer", Special(CSIDL_DRIVES)},
      {"printers", Special(CSIDL_PRINTERS)},
      {"recycle bin", Special(CSIDL_BITBUCKET)},
      {"desktop directory", Special(CSIDL_DESKTOPDIRECTORY)},
  };
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey("\\Software\\IDListTest", true));
  for (auto& [name, list] : lists) {
    SCOPED_TRACE(name);
    ASSERT_NE(list, nullptr);
    // The size leaves out the terminator, so only the items are stored. When they are read back,
    // AllocPIDL supplies the terminator behind them.
    int size = PIDLSize(list);
    reg.WriteBinaryData(name, list, size);
    ASSERT_EQ(reg.GetDataSize(name), size);
    PItemIDList back = nullptr;
    ASSERT_TRUE(AllocPIDL(back, size));
    Keep(back);
    ASSERT_EQ(reg.ReadBinaryData(name, back, size), size);
    // Has to hold before the lines below walk the list, because they trust the sizes found in it.
    ASSERT_TRUE(PIDLFitsIn(back, size));
    EXPECT_EQ(BytesOf(back), BytesOf(list));
    EXPECT_TRUE(SamePIDL(back, list));
    EXPECT_EQ(PathOf(back), PathOf(list));
    EXPECT_EQ(NameOf(back), NameOf(list));
  }
  reg.CloseKey();
  reg.DeleteKey("\\Software\\IDListTest");
}

TEST_F(IDListTest, TheSameObjectAlwaysGivesTheSameBytes) {
  Touch("Notes.txt");
  PItemIDList first = Keep(GetIDList(WinDir + "\\Notes.txt"));
  ASSERT_NE(first, nullptr);
  // No time, size or inode number goes into a list: a file written anew and
  // touched later, reached by another spelling, keeps its list.
  fs::remove(LinuxDir + "/Notes.txt");
  WriteFile(LinuxDir + "/Notes.txt", "longer contents");
  utimbuf t{1000000, 1000000};
  utime((LinuxDir + "/Notes.txt").c_str(), &t);
  // Forward slashes, a small drive letter and capitals in the name lead to the same file. The path
  // read back from the list shows the name as it is written on the disk.
  PItemIDList again = Keep(GetIDList("c:/" + Dir + "/NOTES.TXT"));
  EXPECT_EQ(BytesOf(again), BytesOf(first));
  EXPECT_EQ(PathOf(again), WinDir + "\\Notes.txt");
}

TEST_F(IDListTest, SpecialFoldersResolveToExistingPrefixFolders) {
  struct Row {
    int Csidl;
    const char* Path;
  } rows[] = {
      {csidlWindowsDir, "C:\\WINDOWS"},
      {csidlSystemDir, "C:\\WINDOWS\\SYSTEM"},
      {csidlTempDir, "C:\\WINDOWS\\TEMP"},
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
    PItemIDList l = Special(r.Csidl);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(PathOf(l), r.Path);
    EXPECT_TRUE(fs::is_directory(WinToLinux(r.Path)));
    // A search from the end that may only match at position 0 is a test for a beginning: the
    // folder must lie inside the prefix.
    EXPECT_EQ(WinToLinux(r.Path).rfind(PrefixDir() + "/", 0), 0u);
    EXPECT_TRUE(IsFolderPIDL(l));
    // SendTo is not among the ids a button may name.
    EXPECT_EQ(SpecialFolderOf(l), r.Csidl == CSIDL_SENDTO ? -1 : r.Csidl);
  }
  // These folders exist only in the shell. They have no path, yet SpecialFolderOf still finds
  // their ids from the list.
  for (int csidl : {CSIDL_DRIVES, CSIDL_CONTROLS, CSIDL_PRINTERS, CSIDL_BITBUCKET, CSIDL_NETWORK}) {
    SCOPED_TRACE(csidl);
    PItemIDList l = Special(csidl);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(PathOf(l), "");
    EXPECT_EQ(SpecialFolderOf(l), csidl);
  }
  EXPECT_TRUE(IsMyComputer(Special(CSIDL_DRIVES)));
  EXPECT_TRUE(IsNetworkFolder(Special(CSIDL_NETWORK)));
  EXPECT_TRUE(IsRecycleBin(Special(CSIDL_BITBUCKET)));
  EXPECT_TRUE(IsPrintersFolder(Special(CSIDL_PRINTERS)));
  EXPECT_FALSE(IsMyComputer(Special(CSIDL_PRINTERS)));
  EXPECT_FALSE(IsMyComputer(nullptr));
  // A pointer that is not nil shows that an id without a folder sets the result to nil.
  PItemIDList none = reinterpret_cast<PItemIDList>(1);
  EXPECT_FALSE(GetSpecialFolderIDList(none, CSIDL_INTERNET));
  EXPECT_EQ(none, nullptr);
  // The desktop is a list, though an empty one; it is no id of the table.
  PItemIDList desktop = Special(CSIDL_DESKTOP);
  ASSERT_NE(desktop, nullptr);
  EXPECT_TRUE(IsDesktopPIDL(desktop));
  EXPECT_EQ(SpecialFolderOf(desktop), -1);
  EXPECT_EQ(SpecialFolderOf(nullptr), -1);
  EXPECT_EQ(SpecialFolderOf(Keep(GetIDList(WinDir))), -1);
  // The special folder calls report failure through their result alone. Even the refused
  // CSIDL_INTERNET brings up no box.
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(IDListTest, PseudoFoldersAreCachedAndHandedOutAsCopies) {
  LoadPseudoFolderCaches();
  // Three lists are cached. The counts here are exact only because each test of the fixture has to
  // end with no live allocation.
  EXPECT_EQ(ShellAllocLiveCount(), 3);
  PItemIDList a = Special(csidlWindowsDir), b = Special(csidlWindowsDir);
  EXPECT_NE(a, b);
  EXPECT_TRUE(SamePIDL(a, b));
  // The three cached lists and the two copies a and b make 5.
  EXPECT_EQ(ShellAllocLiveCount(), 5);
  // The Windows folder is found first, though it is a file-system folder too.
  EXPECT_EQ(SpecialFolderOf(a), csidlWindowsDir);
  FreePseudoFolderCaches();
  // Freeing the caches leaves the copies alone, so a and b remain usable and still belong to the
  // fixture.
  EXPECT_EQ(ShellAllocLiveCount(), 2);
  LoadPseudoFolderCaches();
  LoadPseudoFolderCaches();  // made once
  // The two copies and one new set of three make 5. A second set would make it 8.
  EXPECT_EQ(ShellAllocLiveCount(), 5);
}

TEST_F(IDListTest, GetIDListAndItsErrorBoxes) {
  Touch("Mixed Case/File.TXT");
  // An empty path is no error: the result is nil and no box appears, unlike a path that cannot be
  // found.
  EXPECT_EQ(GetIDList(""), nullptr);
  EXPECT_TRUE(Boxes.empty());

  PItemIDList l = Keep(GetIDList("c:\\" + Dir + "\\mixed case\\file.txt"));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(PathOf(l), WinDir + "\\Mixed Case\\File.TXT");
  EXPECT_EQ(Count(l), 5);  // My Computer, C:, and three names

  EXPECT_EQ(GetIDList(WinDir + "\\nothing.txt"), nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Lumorra Error|QelLibrary.GetIDList has failed.\rUnable to locate file or folder :-\r" + WinDir +
                          "\\nothing.txt");

  // The first switch stops the shell link object from being made, and the second stops the
  // allocations after it. Each failure gives nil and one box, and the last box has no detail after
  // its heading.
  ShellAllocFailForTest(true, false);
  EXPECT_EQ(GetIDList(WinDir), nullptr);
  ShellAllocFailForTest(false, true);
  EXPECT_EQ(GetIDList(WinDir), nullptr);
  ShellAllocFailForTest(false, false);
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[1], "Lumorra Error|QelLibrary.GetIDList has failed.\rUnable to create IShellLink object.");
  EXPECT_EQ(Boxes[2], "Lumorra Error|QelLibrary.GetIDList has failed.\r");
}

TEST_F(IDListTest, AttributesAndNamesOfFilesFoldersAndDrives) {
  Touch("Folder/Item.txt");
  Touch("Link.lnk");
  PItemIDList folder = Keep(GetIDList(WinDir + "\\Folder"));
  PItemIDList file = Keep(GetIDList(WinDir + "\\Folder\\Item.txt"));
  PItemIDList link = Keep(GetIDList(WinDir + "\\Link.lnk"));
  PItemIDList drive = Keep(GetIDList("C:\\"));
  EXPECT_TRUE(IsFolderPIDL(folder));
  EXPECT_FALSE(IsFolderPIDL(file));
  EXPECT_TRUE(CanDeletePIDL(file));
  // HasAttributes wants all the bits of the mask, so this link must have both at once.
  EXPECT_TRUE(HasAttributes(link, SFGAO_LINK | SFGAO_FILESYSTEM));
  EXPECT_FALSE(HasAttributes(file, SFGAO_LINK));
  EXPECT_TRUE(IsFolderPIDL(drive));
  EXPECT_EQ(NameOf(file), "Item.txt");
  EXPECT_EQ(NameOf(Special(CSIDL_DRIVES)), "My Computer");
  // Only the letter in brackets is checked, since the text in front of it may vary.
  EXPECT_NE(NameOf(drive).find("(C:)"), std::string::npos);
  EXPECT_EQ(PathOf(drive), "C:\\");

  // Nil and the desktop tell nothing; an object that has gone has no attributes.
  EXPECT_EQ(GetPIDLAttributes(nullptr), -1);
  EXPECT_EQ(GetPIDLAttributes(Special(CSIDL_DESKTOP)), -1);
  EXPECT_EQ(NameOf(nullptr), "");
  EXPECT_EQ(PathOf(nullptr), "");
  EXPECT_EQ(GetPIDLIcon(nullptr), 0u);
  fs::remove(LinuxDir + "/Folder/Item.txt");
  // A failed query returns -1, in which every bit is set. IsFolderPIDL and CanDeletePIDL must
  // therefore test for the failure before they look at a bit, while HasAttributes on its own says
  // yes.
  EXPECT_EQ(GetPIDLAttributes(file), -1);
  EXPECT_FALSE(IsFolderPIDL(file));
  EXPECT_FALSE(CanDeletePIDL(file));
  EXPECT_TRUE(HasAttributes(file, SFGAO_FOLDER));  // a failed query has every bit
  EXPECT_FALSE(HasAttributes(nullptr, 0));
}

TEST_F(IDListTest, LocationOfAListIsItsParentsDisplayPathAndItsName) {
  Touch("Dir/File.txt");
  PItemIDList file = Keep(GetIDList(WinDir + "\\Dir\\File.txt"));
  PItemIDList drive = Keep(GetIDList("C:\\"));
  bool ok = false;
  std::string text;
  // The text is made of display names from the desktop down, so the drive appears under its full
  // name and not as "C:".
  GetPIDLLocation(file, ok, text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "Desktop\\My Computer\\" + NameOf(drive) + "\\" + Dir + "\\Dir\\File.txt");

  GetPIDLLocation(Special(CSIDL_DRIVES), ok, text);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "Desktop\\My Computer");
  // Nil still gives the text "Desktop", but ok is false, so a caller must look at the flag and not
  // at the text.
  GetPIDLLocation(nullptr, ok, text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "Desktop");

  // A file that has gone: the place is still told, but not found.
  fs::remove(LinuxDir + "/Dir/File.txt");
  GetPIDLLocation(file, ok, text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "Desktop\\My Computer\\" + NameOf(drive) + "\\" + Dir + "\\Dir\\File.txt");

  // A parent that cannot be opened: its box, then the name alone.
  fs::remove_all(LinuxDir + "/Dir");
  GetPIDLLocation(file, ok, text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "File.txt");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Lumorra Error|Failed to open virtual folder.");

  // A damaged list never raises.
  PItemIDList junk = Keep(Make({"\x7E\x01", "zz"}));
  GetPIDLLocation(junk, ok, text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "");
}

TEST_F(IDListTest, DropVerbsOfTheRecycleBinPrintersAndAPrinter) {
  SetShellPrintersForTest({"Laser"});
  // The printers as the system meets them: the Printers folder's entries.
  PItemIDList printersFolder = Special(CSIDL_PRINTERS);
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  IShellFolder* printers = nullptr;
  ASSERT_EQ(desktop->BindToObject(printersFolder, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&printers)),
            S_OK);
  // Each interface is released as soon as the next step no longer needs it, because TearDown
  // expects no shell object to be left.
  desktop->Release();
  IEnumIDList* e = nullptr;
  ASSERT_EQ(printers->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e), S_OK);
  std::vector<PItemIDList> entries;
  PItemIDList rel = nullptr;
  DWORD got = 0;
  // The enumerator gives items relative to the Printers folder. Joining each to the folder's list
  // makes it absolute, and since ConcatPIDLs builds a new list, rel can be freed at once.
  while (e->Next(1, &rel, &got) == S_OK) {
    entries.push_back(Keep(ConcatPIDLs(printersFolder, rel)));
    FreePIDL(rel);
  }
  e->Release();
  printers->Release();
  // Stops the test here if an entry is missing, because the table below reads entries[0] and
  // entries[1].
  ASSERT_EQ(entries.size(), 2u);  // Add Printer, Laser
  Touch("Doc.txt");
  struct Row {
    const char* Name;
    LPCITEMIDLIST List;
    const char* Printer;
    const char* Verb;
  } rows[] = {
      {"Recycle Bin", Special(CSIDL_BITBUCKET), "", "DELETE"},
      {"Printers", printersFolder, "", "PRINT"},
      {"a printer", entries[1], "Laser", "PRINTTO"},
      {"Add Printer", entries[0], "", ""},
      {"a file", Keep(GetIDList(WinDir + "\\Doc.txt")), "", ""},
      {"My Computer", Special(CSIDL_DRIVES), "", ""},
      {"nil", nullptr, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Both texts start as "x", so a row expecting "" shows that GetDropVerb clears them when the
    // list takes no drop.
    std::string printer = "x", verb = "x";
    GetDropVerb(r.List, printer, verb);
    EXPECT_EQ(printer, r.Printer);
    EXPECT_EQ(verb, r.Verb);
  }
  // A printer the spooler no longer has is no printer.
  SetShellPrintersForTest({});
  std::string name = "x";
  GetPrinterOfPIDL(entries[1], name);
  EXPECT_EQ(name, "");
}
