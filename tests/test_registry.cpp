/*
 * Checks the registry through three layers: the Win32-style Reg* calls, the TRegistry class that
 * works on the same handles, and hive files that are saved, mounted under a root and unmounted.
 * Small helpers wrap the raw calls, so a test mostly creates a key, writes, reads back and
 * compares. The tests work below key names of their own, so what one leaves in the database does
 * not meet another. Where the view of a second process matters, regedit or sqlite3 runs as a child
 * and its exit code, output or exported text is compared. Handles are plain numbers that the test
 * must close itself, and several tests keep one open on purpose while the key behind it is deleted
 * or unloaded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Prefix.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinReg.h"

using namespace testsupport;

namespace {

std::string Regedit() { return testsupport::RegeditExe(); }

// Missing levels of Path are made on the way, and an existing key is simply opened. A failure is
// recorded but does not stop the test, which then goes on with whatever k holds, 0 unless the call
// set it. The caller closes the handle.
HKEY Create(HKEY Root, const std::string& Path) {
  HKEY k = 0;
  EXPECT_EQ(RegCreateKeyEx(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS)
      << Path;
  return k;
}

// Hands the code back instead of asserting, since many tests expect a particular failure. K is
// cleared first, so a variable reused after a close cannot keep its old handle when the open
// fails.
LONG Open(HKEY Root, const std::string& Path, HKEY& K, DWORD Access = KEY_ALL_ACCESS) {
  K = 0;
  return RegOpenKeyEx(Root, Path.c_str(), 0, Access, &K);
}

void SetSz(HKEY K, const char* Name, const std::string& Text) {
  // The size counts the closing zero, so "12345" is stored as 6 bytes. A failed ASSERT here leaves
  // this helper only; the calling test is marked failed but runs on.
  ASSERT_EQ(RegSetValueEx(K, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Text.c_str()),
                          static_cast<DWORD>(Text.size() + 1)),
            ERROR_SUCCESS);
}

std::string GetSz(HKEY K, const char* Name) {
  char buf[512];
  DWORD size = sizeof buf, type = 0;
  // Every failure reads as "<missing>", including a value too long for the 512 bytes. The text is
  // taken up to its first zero, which relies on strings coming back terminated;
  // TypedValuesKeepTheirBytes checks that.
  if (RegQueryValueEx(K, Name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS) return "<missing>";
  return std::string(buf);
}

std::vector<std::string> KeyNames(HKEY K) {
  std::vector<std::string> out;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    // The size goes in as the room in buf and comes back as the length of the name, so it has to
    // be set anew each round. Otherwise a short name would leave too little room for a longer one
    // after it.
    DWORD size = sizeof buf;
    // Any error ends the loop, not just the end of the list, so a dead handle gives an empty list
    // rather than a failure.
    if (RegEnumKeyEx(K, i, buf, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(buf, size);
  }
  return out;
}

std::vector<std::string> ValueNames(HKEY K) {
  std::vector<std::string> out;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof buf;
    if (RegEnumValue(K, i, buf, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Built from the length, so the default value appears as an entry with an empty name and is
    // not lost.
    out.emplace_back(buf, size);
  }
  return out;
}

// Key's subtree as RegEnumKeyEx and RegEnumValue walk it: each key's path and
// depth, then its values' names, types and bytes.
void WalkedTree(HKEY Key, const std::string& Path, size_t Depth, std::string& Out) {
  Out += "[" + Path + "] " + std::to_string(Depth) + "\n";
  std::vector<char> name(1024);
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    // Both sizes are overwritten by the call and must be restored for each value. A value that
    // does not fit the buffers would end the loop early and leave the text short.
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValue(Key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) break;
    Out += std::string(name.data(), nameSize) + " " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data.data()), dataSize) + "\n";
  }
  // Values come before child keys, and each child's whole subtree comes before the next child. The
  // order matters because this text is compared as a whole with what TreeText collects.
  for (const std::string& child : KeyNames(Key)) {
    HKEY sub = 0;
    ASSERT_EQ(Open(Key, child, sub, KEY_READ), ERROR_SUCCESS) << child;
    WalkedTree(sub, Path + "\\" + child, Depth + 1, Out);
    RegCloseKey(sub);
  }
}

// The same as RegReadTree hands it over.
class TreeText : public RegTreeReader {
public:
  std::string Out;
  // The format has to stay byte for byte that of WalkedTree, as the two texts are compared for
  // equality. A change to one needs the same change in the other.
  void Key(const std::string& Path, size_t Depth) override { Out += "[" + Path + "] " + std::to_string(Depth) + "\n"; }
  void Value(const RegTreeValue& V) override {
    // Name and data are taken by their sizes, so zero bytes inside a value, and the one that
    // closes a string, stay in the text.
    Out += std::string(V.Name, V.NameSize) + " " + std::to_string(V.Type) + " " +
           std::string(reinterpret_cast<const char*>(V.Data), V.DataSize) + "\n";
  }
};

// GetTempPath answers with a Windows path; it is translated so that std::filesystem and the file
// helpers can use it.
std::string TempLinuxDir() {
  char buf[MAX_PATH];
  GetTempPath(sizeof buf, buf);
  return WinToLinux(buf);
}

// Counts the direct entries of Dir, folders included, without going deeper. The error_code forms
// keep it from throwing: a folder that cannot be opened counts as 0.
size_t FilesIn(const std::string& Dir) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(Dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

}  // namespace

TEST(Registry, DatabaseIsPrivateAndInWalMode) {
  // Making a key ensures that the database file exists before it is looked at.
  HKEY k = Create(HKEY_CURRENT_USER, "RegDb");
  RegCloseKey(k);
  std::string db = PrefixDir() + "/registry.db";
  struct stat st {};
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Looked at from another process: a second descriptor on the file in this one
  // would drop SQLite's locks when it is closed.
  ProcessResult r = RunProcess({"/usr/bin/sqlite3", db, "PRAGMA journal_mode"});
  EXPECT_EQ(r.Output, "wal\n");
}

TEST(Registry, NamesIgnoreCaseAndKeepIt) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegCase\\MixedCase\\Ärger");
  EXPECT_EQ(RegKeyPath(k), "HKEY_CURRENT_USER\\RegCase\\MixedCase\\Ärger");
  SetSz(k, "ValName", "one");
  RegCloseKey(k);

  HKEY o = 0;
  // The path differs from the stored one in two ways: a leading backslash, which is ignored, and
  // the case of every part. The pair Ä and ä makes sure that case folding reaches beyond ASCII.
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "\\regcase\\MIXEDCASE\\äRGER", o), ERROR_SUCCESS);
  EXPECT_EQ(RegKeyPath(o), "HKEY_CURRENT_USER\\RegCase\\MixedCase\\Ärger");
  EXPECT_EQ(GetSz(o, "VALNAME"), "one");
  SetSz(o, "valname", "two");  // the same value: its name keeps the first spelling
  EXPECT_EQ(ValueNames(o), std::vector<std::string>{"ValName"});
  EXPECT_EQ(GetSz(o, "ValName"), "two");
  // Creating with another case opens the existing key.
  HKEY again = 0;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "REGCASE\\mixedcase", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                           &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(KeyNames(again), std::vector<std::string>{"Ärger"});
  RegCloseKey(again);
  RegCloseKey(o);
}

TEST(Registry, TypedValuesKeepTheirBytes) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegTypes");
  struct Row {
    const char* Name;
    DWORD Type;
    std::vector<BYTE> Stored;
    std::vector<BYTE> Read;  // strings always come back with their #0
  };
  // Strings gain a zero when they were stored without one: {'a','b'} goes in as 2 bytes and comes
  // back as 3, and an empty string comes back as a single zero. Other types come back as stored,
  // so empty binary stays at 0 bytes.
  const std::vector<Row> rows = {
      {"sz", REG_SZ, {'a', 'b', 0}, {'a', 'b', 0}},
      {"sz without #0", REG_SZ, {'a', 'b'}, {'a', 'b', 0}},
      {"empty sz", REG_SZ, {}, {0}},
      {"expand", REG_EXPAND_SZ, {'%', 'X', '%', 0}, {'%', 'X', '%', 0}},
      {"binary", REG_BINARY, {0, 1, 0xFF}, {0, 1, 0xFF}},
      {"empty binary", REG_BINARY, {}, {}},
      {"dword", REG_DWORD, {0x1F, 0, 0, 0}, {0x1F, 0, 0, 0}},
      {"multi", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}, {'a', 0, 'b', 0, 0}},
      {"other type", 11, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Row& r : rows)
    ASSERT_EQ(RegSetValueEx(k, r.Name, 0, r.Type, r.Stored.data(), static_cast<DWORD>(r.Stored.size())),
              ERROR_SUCCESS)
        << r.Name;
  for (const Row& r : rows) {
    DWORD type = 0, size = 0;
    // Without a buffer the call only reports type and size, and the size must already count the
    // zero that is added to a string.
    ASSERT_EQ(RegQueryValueEx(k, r.Name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << r.Name;
    EXPECT_EQ(type, r.Type) << r.Name;
    ASSERT_EQ(size, r.Read.size()) << r.Name;
    // The buffer is 4 bytes larger than needed and filled with 0xEE. For "sz without #0" the room
    // goes in as 7 and must come back as 3, and a byte the call failed to write would show up as
    // 0xEE in the comparison.
    std::vector<BYTE> buf(size + 4, 0xEE);
    DWORD room = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueEx(k, r.Name, nullptr, &type, buf.data(), &room), ERROR_SUCCESS) << r.Name;
    EXPECT_EQ(room, r.Read.size()) << r.Name;
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + room), r.Read) << r.Name;
  }
  RegCloseKey(k);
}

TEST(Registry, DefaultValueHasTheEmptyName) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegDefault");
  SetSz(k, nullptr, "dflt");
  EXPECT_EQ(GetSz(k, ""), "dflt");
  EXPECT_EQ(GetSz(k, nullptr), "dflt");
  // One entry whose name is empty, not an empty list.
  EXPECT_EQ(ValueNames(k), std::vector<std::string>{""});
  EXPECT_EQ(RegDeleteValue(k, ""), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, nullptr), "<missing>");
  RegCloseKey(k);
}

TEST(Registry, ErrorCodes) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegErrors");
  SetSz(k, "v", "12345");  // 6 bytes with the #0
  HKEY none = 0;
  BYTE buf[16];
  DWORD size = 0, type = 0;

  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegErrors\\Missing", none), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, 0u);
  // A missing level in the middle of the path gives the same code as a missing last one.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegErrors\\Missing\\Deeper", none), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(k, "nothing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(k, "nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(k, "nothing"), ERROR_FILE_NOT_FOUND);

  // Too little room still reports what is needed: 3 goes in, 6 comes back. The next call passes
  // exactly 6, so an exact fit must succeed.
  size = 3;
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  size = 6;
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "12345");
  // A buffer without a size is refused, as the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);

  // Room for a name includes its closing zero: "v" fits in 2 bytes but not in 1. The size is set
  // again before each call because it also carries the result.
  char name[2];
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  nameSize = 1;
  EXPECT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(k, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // Here the name fits and the data does not. The call fails as a whole but still reports the 6
  // bytes that the data needs.
  size = 2;
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumValue(k, 0, name, &nameSize, nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);

  // A number that was not handed out, zero and a closed handle all give the same code. This
  // differs from the handle of a deleted key, which stays open and answers ERROR_KEY_DELETED.
  EXPECT_EQ(RegQueryValueEx(0x12345, "v", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueEx(0, "v", 0, REG_SZ, buf, 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);

  // A handle opened for reading does not write; roots are not deleted.
  HKEY ro = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "RegErrors", ro, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(ro, "w", 0, REG_SZ, buf, 1), ERROR_ACCESS_DENIED);
  RegCloseKey(ro);
  // An empty subkey name means the key of the handle itself, here the root.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST(Registry, EnumerationFollowsCreationOrder) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegOrder");
  // The names are picked so that sorting would show: b, A, c is not alphabetical with or without
  // case, and z, y, x runs backwards.
  for (const char* n : {"b", "A", "c"}) RegCloseKey(Create(k, n));
  for (const char* n : {"z", "y", "x"}) SetSz(k, n, n);
  SetSz(k, "y", "changed");  // rewriting keeps the place
  EXPECT_EQ(KeyNames(k), (std::vector<std::string>{"b", "A", "c"}));
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"z", "y", "x"}));
  // Deleting and writing again makes a new value, which goes to the end, while the rewrite of "y"
  // above kept its place.
  ASSERT_EQ(RegDeleteValue(k, "z"), ERROR_SUCCESS);
  SetSz(k, "z", "again");
  EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"y", "x", "z"}));

  DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &values, &maxName, &maxData,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  // Name lengths leave out the closing zero, so one-letter names give 1, whereas the data length
  // below counts it.
  EXPECT_EQ(maxKey, 1u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 1u);
  EXPECT_EQ(maxData, 8u);  // "changed" and its #0
  RegCloseKey(k);
}

TEST(Registry, DeleteKeyTakesTheSubtreeAndOpenHandlesSeeIt) {
  HKEY deep = Create(HKEY_CURRENT_USER, "RegDel\\a\\b\\c");
  SetSz(deep, "v", "x");
  HKEY mid = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "RegDel\\a\\b", mid), ERROR_SUCCESS);

  // Deletes by another spelling than the key was made with. The two levels below go with it, but
  // the parent RegDel stays and is left without children.
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "RegDel\\A"), ERROR_SUCCESS);
  HKEY k = 0;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegDel\\a", k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegDel\\a\\b\\c", k), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "RegDel", k), ERROR_SUCCESS);
  EXPECT_TRUE(KeyNames(k).empty());
  RegCloseKey(k);

  DWORD size = 0;
  // The handles outlive their keys: they are still valid to close, yet each other call on them
  // reports that the key is gone.
  EXPECT_EQ(RegQueryValueEx(deep, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueEx(deep, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2), ERROR_KEY_DELETED);
  // The null arguments do not matter here, since the answer for a deleted key comes first.
  EXPECT_EQ(RegEnumKeyEx(mid, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  HKEY child = 0;
  EXPECT_EQ(RegCreateKeyEx(mid, "new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_KEY_DELETED);
  // A key made again under the same name is a new key: the old handle stays dead.
  RegCloseKey(Create(HKEY_CURRENT_USER, "RegDel\\a\\b\\c"));
  EXPECT_EQ(RegQueryValueEx(deep, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(mid), ERROR_SUCCESS);
}

// As on Windows, keys nest at most 512 levels; a tree that deep is still deleted,
// saved and walked whole.
TEST(Registry, KeysNestAtMost512Levels) {
  // HKEY_CURRENT_USER is one level below HKEY_USERS.
  std::string path = "RegDepth";
  // HKEY_CURRENT_USER is level 1 and RegDepth level 2. The loop runs for 2 to 511 and adds 510
  // keys, so the last one sits on level 512, exactly at the limit.
  for (int level = 2; level < 512; ++level) path += "\\k";
  HKEY deepest = Create(HKEY_CURRENT_USER, path);
  SetSz(deepest, "v", "bottom");
  HKEY k = 0;
  EXPECT_EQ(RegCreateKeyEx(deepest, "more", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_BADKEY);
  // Two new levels in one call. The open that follows checks that the refusal left nothing half
  // made, not even the first of them.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (path + "\\more\\andmore").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &k, nullptr),
            ERROR_BADKEY);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, path + "\\more", k), ERROR_FILE_NOT_FOUND);
  RegCloseKey(deepest);

  std::string hive = TempLinuxDir() + "/deep.hive";
  HKEY top = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "RegDepth", top), ERROR_SUCCESS);
  ASSERT_EQ(RegSaveKey(top, hive.c_str(), nullptr), ERROR_SUCCESS);
  RegCloseKey(top);
  ASSERT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "DeepHive", hive.c_str()), ERROR_SUCCESS);
  // Swaps the leading "RegDepth" for the mount name and keeps the 510 steps below it, so the open
  // reaches the copy of the deepest key.
  std::string inHive = "DeepHive" + path.substr(std::string("RegDepth").size());
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, inHive, k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, "v"), "bottom");
  RegCloseKey(k);
  EXPECT_EQ(RegUnLoadKey(HKEY_LOCAL_MACHINE, "DeepHive"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "RegDepth"), ERROR_SUCCESS);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegDepth", k), ERROR_FILE_NOT_FOUND);
}

// Writing the value a key already holds changes nothing: the log does not grow.
TEST(Registry, RewritingTheSameValueWritesNothing) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegSame");
  // The first write is a real one. It puts the value in place and makes sure the -wal file is
  // there to be measured.
  SetSz(k, "v", "steady");
  std::string wal = PrefixDir() + "/registry.db-wal";
  struct stat before {}, after {};
  ASSERT_EQ(stat(wal.c_str(), &before), 0);
  // In WAL mode a commit appends pages to the -wal file, so repeated real writes would show in its
  // size.
  for (int i = 0; i < 200; ++i) SetSz(k, "v", "steady");
  ASSERT_EQ(stat(wal.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(GetSz(k, "v"), "steady");
  SetSz(k, "v", "moved");  // a change is still written
  EXPECT_EQ(GetSz(k, "v"), "moved");
  RegCloseKey(k);
}

// A rewrite that looks like the value the key holds is skipped only while it
// really is: whatever changed the value since the writer last looked, the write
// is made.
TEST(Registry, ARewriteAfterAnotherChangeIsWritten) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegRewrite");
  std::string script = SandboxDir() + "/rewrite.reg";
  WriteFile(script, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RegRewrite]\r\n\"v\"=\"theirs\"\r\n");
  struct Row {
    const char* Change;
    std::function<void()> Make;
  };
  // Each row changes the stored value by a different route between two equal writes. The second
  // handle also spells the name "V", which is still the same value, and the last row writes
  // through k itself, with another value in between.
  const Row rows[] = {
      {"another process", [&] { ASSERT_EQ(RunProcess({Regedit(), "/S", script}).ExitCode, 0); }},
      {"another handle",
       [&] {
         HKEY other = Create(HKEY_CURRENT_USER, "RegRewrite");
         SetSz(other, "V", "other");
         RegCloseKey(other);
       }},
      {"a delete of the value", [&] { ASSERT_EQ(RegDeleteValue(k, "v"), ERROR_SUCCESS); }},
      {"a write of another value", [&] { SetSz(k, "w", "x"); SetSz(k, "v", "between"); }},
  };
  for (bool batch : {false, true}) {
    for (const Row& r : rows) {
      // Another process waits for the end of a batch to write.
      if (batch && r.Change == rows[0].Change) continue;
      if (batch) RegBeginBatch();
      SetSz(k, "v", "mine");
      r.Make();
      // The same text as the write before Make. If the skip went by what this handle last wrote
      // instead of what is stored now, the value would stay "theirs", "other" or "between", or
      // stay deleted.
      SetSz(k, "v", "mine");
      if (batch) {
        EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
      }
      EXPECT_EQ(GetSz(k, "v"), "mine") << r.Change << (batch ? " in a batch" : "");
    }
  }
  RegCloseKey(k);
}

// A batch's writes reach other processes together, when it ends; a failed write
// inside it is undone alone.
TEST(Registry, BatchCommitsItsWritesTogether) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegBatch");
  // Written before the batch opens, so it is already visible to others and is what the first
  // export must find.
  SetSz(k, "a", "old");
  RegBeginBatch();
  SetSz(k, "a", "new");
  SetSz(k, "b", "new");
  // Five bytes with no data are refused. The batch has to survive that: the writes before and
  // after it are committed, and "c" appears in neither export.
  EXPECT_EQ(RegSetValueEx(k, "c", 0, REG_SZ, nullptr, 5), ERROR_INVALID_PARAMETER);
  HKEY sub = Create(k, "Sub");
  SetSz(sub, "s", "new");
  RegCloseKey(sub);
  EXPECT_EQ(GetSz(k, "a"), "new");  // this process sees its own writes at once
  std::string file = SandboxDir() + "/batch.reg";
  // The child reads while the batch is still open. It must not be blocked, and it sees the state
  // before the batch: "a" is old, with no "b" and no Sub.
  ASSERT_EQ(RunProcess({Regedit(), "/E", file, "HKEY_CURRENT_USER\\RegBatch"}).ExitCode, 0);
  EXPECT_EQ(ReadFile(file), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RegBatch]\r\n\"a\"=\"old\"\r\n\r\n");
  EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
  ASSERT_EQ(RunProcess({Regedit(), "/E", file, "HKEY_CURRENT_USER\\RegBatch"}).ExitCode, 0);
  EXPECT_EQ(ReadFile(file),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RegBatch]\r\n\"a\"=\"new\"\r\n\"b\"=\"new\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\RegBatch\\Sub]\r\n\"s\"=\"new\"\r\n\r\n");
  EXPECT_EQ(RegEndBatch(), ERROR_INVALID_PARAMETER);  // none open
  RegCloseKey(k);
}

TEST(Registry, OtherProcessesChangesAreSeenAtOnce) {
  HKEY k = Create(HKEY_CURRENT_USER, "RegShared\\Victim");
  SetSz(k, "v", "mine");
  std::string script = SandboxDir() + "/shared.reg";
  WriteFile(script, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RegShared\\Victim]\r\n\"v\"=\"theirs\"\r\n");
  ASSERT_EQ(RunProcess({Regedit(), "/S", script}).ExitCode, 0);
  // The handle was opened before the child wrote, so a value remembered in this process would show
  // here as "mine".
  EXPECT_EQ(GetSz(k, "v"), "theirs");

  // A minus before the key path makes the script delete the key. To the open handle this looks the
  // same as a delete made in this process.
  WriteFile(script, "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\RegShared\\Victim]\r\n");
  ASSERT_EQ(RunProcess({Regedit(), "/S", script}).ExitCode, 0);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(k);
}

TEST(Registry, RootsMapToTheirKeys) {
  char user[256];
  DWORD n = sizeof user;
  ASSERT_TRUE(GetUserName(user, &n));
  HKEY cu = Create(HKEY_CURRENT_USER, "RegRoots");
  SetSz(cu, "who", "me");
  RegCloseKey(cu);
  HKEY k = 0;
  // The current user's key is the one under HKEY_USERS with the user's name. RegKeyPath names the
  // root that the handle was opened from, so the same key has a different path here.
  ASSERT_EQ(Open(HKEY_USERS, std::string(user) + "\\RegRoots", k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, "who"), "me");
  EXPECT_EQ(RegKeyPath(k), "HKEY_USERS\\" + std::string(user) + "\\RegRoots");
  RegCloseKey(k);
  EXPECT_EQ(Open(HKEY_USERS, ".Default", k), ERROR_SUCCESS);
  RegCloseKey(k);

  HKEY cr = Create(HKEY_CLASSES_ROOT, ".regtest");
  SetSz(cr, nullptr, "regtestfile");
  RegCloseKey(cr);
  // HKEY_CLASSES_ROOT is the same place as Software\\Classes in the local machine root; what was
  // written through one is read through the other.
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Classes\\.REGTEST", k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, nullptr), "regtestfile");
  RegCloseKey(k);
  EXPECT_EQ(RegKeyPath(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
}

// ---------------------------------------------------------------- TRegistry

TEST(TRegistryTest, OpenKeyAbsoluteRelativeAndFailed) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(reg.CurrentKey(), 0u);
  // A leading backslash starts at the root key; without it the name is relative to the current
  // key, as "B" is below. CurrentPath leaves out both the backslash and the root's name.
  ASSERT_TRUE(reg.OpenKey("\\RegT\\A", true));
  EXPECT_EQ(reg.CurrentPath(), "RegT\\A");
  ASSERT_TRUE(reg.OpenKey("B", true));
  EXPECT_EQ(reg.CurrentPath(), "RegT\\A\\B");
  EXPECT_EQ(RegKeyPath(reg.CurrentKey()), "HKEY_CURRENT_USER\\RegT\\A\\B");
  HKEY before = reg.CurrentKey();
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentKey(), before);
  EXPECT_EQ(reg.CurrentPath(), "RegT\\A\\B");
  reg.WriteString("still", "here");  // the previous key is still usable
  ASSERT_TRUE(reg.OpenKey("\\RegT", false));
  EXPECT_EQ(reg.CurrentPath(), "RegT");
  // A handle closed twice gives this code, so it shows that moving to another key already closed
  // the one before.
  EXPECT_EQ(RegCloseKey(before), ERROR_INVALID_HANDLE) << "the previous key was closed";
  EXPECT_TRUE(reg.KeyExists("A\\B"));
  EXPECT_TRUE(reg.KeyExists("\\RegT\\A"));
  // Names are looked up from the current key, now RegT, and B is a level further down.
  EXPECT_FALSE(reg.KeyExists("B"));
  EXPECT_TRUE(reg.HasSubKeys());
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), 0u);
  EXPECT_EQ(reg.CurrentPath(), "");
  // Without a current key a relative name starts at the root.
  ASSERT_TRUE(reg.OpenKey("RegT\\A\\B", false));
  EXPECT_EQ(reg.ReadString("still"), "here");
  // Another root drops the current key. RegT was made under the current user, so the open below
  // finds nothing.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.CurrentKey(), 0u);
  EXPECT_FALSE(reg.OpenKey("RegT", false));
}

TEST(TRegistryTest, ReadersAndWriters) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\RegRW", true));
  reg.WriteString("s", "text");
  reg.WriteExpandString("e", "%PATH%");
  reg.WriteInteger("i", -5);
  reg.WriteBool("b", true);
  const BYTE bin[] = {1, 2, 3};
  reg.WriteBinaryData("bin", bin, 3);

  EXPECT_EQ(reg.ReadString("s"), "text");
  EXPECT_EQ(reg.ReadString("e"), "%PATH%");
  // The readers treat a missing value differently: ReadString gives an empty string,
  // ReadBinaryData 0 bytes and GetDataSize -1, while ReadInteger raises an exception.
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_EQ(reg.ReadInteger("i"), -5);
  EXPECT_TRUE(reg.ReadBool("b"));
  BYTE out[8] = {};
  EXPECT_EQ(reg.ReadBinaryData("bin", out, sizeof out), 3);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(reg.ReadBinaryData("missing", out, sizeof out), 0);

  EXPECT_EQ(reg.GetDataType("s"), rdString);
  EXPECT_EQ(reg.GetDataType("e"), rdExpandString);
  EXPECT_EQ(reg.GetDataType("i"), rdInteger);
  EXPECT_EQ(reg.GetDataType("bin"), rdBinary);
  EXPECT_EQ(reg.GetDataSize("s"), 5);
  EXPECT_EQ(reg.GetDataSize("missing"), -1);
  EXPECT_TRUE(reg.ValueExists("S"));
  EXPECT_FALSE(reg.ValueExists("missing"));

  // Turns a raised ERegistryException into its text, so that the message can be compared. Another
  // kind of exception is not caught here and fails the test.
  auto message = [](const std::function<void()>& Fn) -> std::string {
    try {
      Fn();
    } catch (const ERegistryException& e) {
      return e.Message();
    }
    return "<no exception>";
  };
  EXPECT_EQ(message([&] { reg.ReadString("i"); }), "Invalid data type for 'i'");
  EXPECT_EQ(message([&] { reg.ReadString("bin"); }), "Invalid data type for 'bin'");
  EXPECT_EQ(message([&] { reg.ReadInteger("s"); }), "Invalid data type for 's'");
  EXPECT_NE(message([&] { reg.ReadInteger("missing"); }), "<no exception>");
  EXPECT_EQ(message([&] { reg.ReadBinaryData("s", out, sizeof out); }), "Invalid data type for 's'");

  TStringList names;
  reg.GetValueNames(&names);
  EXPECT_EQ(names.CommaText(), "s,e,i,b,bin");
  EXPECT_TRUE(reg.DeleteValue("e"));
  EXPECT_FALSE(reg.DeleteValue("e"));
  ASSERT_TRUE(reg.OpenKey("Sub2\\Deep", true));
  // Has to be absolute: the line before moved the current key to Sub2\\Deep. Sub2 is made before
  // Sub1, so creation order and sorted order differ.
  ASSERT_TRUE(reg.OpenKey("\\RegRW\\Sub1", true));
  ASSERT_TRUE(reg.OpenKey("\\RegRW", false));
  // The list still holds the value names from before; it must be replaced, not added to.
  reg.GetKeyNames(&names);
  EXPECT_EQ(names.CommaText(), "Sub2,Sub1");
  EXPECT_TRUE(reg.DeleteKey("Sub2"));
  EXPECT_FALSE(reg.KeyExists("Sub2\\Deep"));
}

TEST(TRegistryTest, RefusedWritesRaise) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\RegRefused", true));
  // The refusal starts while the key is already open, so it has to act on an existing handle too.
  // Writers then raise, whereas OpenKey with creation returns false and keeps the current key.
  RegRefuseForTest("HKEY_CURRENT_USER\\RegRefused", true, true);
  try {
    reg.WriteString("Name", "x");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Name'");
  }
  EXPECT_THROW(reg.WriteInteger("Number", 1), ERegistryException);
  EXPECT_FALSE(reg.OpenKey("Child", true));
  EXPECT_EQ(reg.CurrentPath(), "RegRefused");
  EXPECT_TRUE(reg.OpenKey("\\RegRefused", false)) << "reading is still allowed";
  // The switch is held outside reg and would outlast it, so it is turned off again before the test
  // ends.
  RegRefuseForTest("", false, false);
  reg.WriteString("Name", "x");
  EXPECT_EQ(reg.ReadString("Name"), "x");
  // Without a key every writer raises.
  reg.CloseKey();
  EXPECT_THROW(reg.WriteString("Name", "x"), ERegistryException);
}

// ---------------------------------------------------------------- hives

namespace {

// Builds the tree that the hive tests save: Options with two values, and Windows with two
// children. Key 01 gets no values, so an empty key has to survive saving and loading as well. An
// ASSERT that fails here ends the helper, not the test.
void MakeHiveSource(const std::string& Key, const std::string& Marker) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\" + Key + "\\Options", true));
  reg.WriteString("Marker", Marker);
  reg.WriteInteger("Number", 42);
  ASSERT_TRUE(reg.OpenKey("\\" + Key + "\\Windows\\00", true));
  reg.WriteString("Caption", "First");
  ASSERT_TRUE(reg.OpenKey("\\" + Key + "\\Windows\\01", true));
}

std::string HiveMarker(const std::string& Mount) {
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // A hive that is not mounted must be told apart from one without a marker, for which ReadString
  // would give an empty string.
  if (!reg.OpenKey("\\" + Mount + "\\Options", false)) return "<not open>";
  return reg.ReadString("Marker");
}

}  // namespace

TEST(RegistryHive, SaveLoadReadOnlyUnload) {
  MakeHiveSource("HiveSrc", "saved");
  std::string file = MakeTempDir("hive") + "/REG_DATA";
  {
    TRegistry reg;
    EXPECT_TRUE(reg.SaveKey("\\HiveSrc", file));
    // Aims at the file just saved: the failed save must also leave that hive intact, since it is
    // loaded below and must still say "saved".
    EXPECT_FALSE(reg.SaveKey("\\NoSuchKey", file)) << "saving does not create the key";
    EXPECT_FALSE(reg.KeyExists("\\NoSuchKey"));
  }
  EXPECT_EQ(FilesIn(std::filesystem::path(file).parent_path()), 1u) << "no temporary file is left";
  std::string temp = TempLinuxDir();
  // Temp may already hold files, such as the deep.hive of another test, so later checks compare
  // with this count and not with zero.
  size_t tempFiles = FilesIn(temp);

  ASSERT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "HiveMnt", file.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(FilesIn(temp), tempFiles + 1) << "the hive is read from a copy in the Temp folder";
  EXPECT_EQ(HiveMarker("hivemnt"), "saved");
  HKEY k = 0;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "HiveMnt\\Windows", k), ERROR_SUCCESS);
  EXPECT_EQ(RegKeyPath(k), "HKEY_LOCAL_MACHINE\\HiveMnt\\Windows");
  EXPECT_EQ(KeyNames(k), (std::vector<std::string>{"00", "01"}));
  HKEY root = 0;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "", root), ERROR_SUCCESS);
  std::vector<std::string> top = KeyNames(root);
  EXPECT_NE(std::find(top.begin(), top.end(), "HiveMnt"), top.end());
  RegCloseKey(root);
  // A tree read at once has the hive in it, as the walk key by key finds it.
  for (const char* path : {"", "HiveMnt", "hivemnt\\Windows"}) {
    HKEY from = 0;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, path, from, KEY_READ), ERROR_SUCCESS) << path;
    std::string walked;
    // Starts from the key's full path and depth 0, as the text of RegReadTree does. RegKeyPath
    // gives the stored spelling, so "hivemnt" begins as HiveMnt in both.
    WalkedTree(from, RegKeyPath(from), 0, walked);
    TreeText read;
    ASSERT_EQ(RegReadTree(from, read), ERROR_SUCCESS) << path;
    // Two texts that both lack the hive would still be equal, so its last key is looked for
    // separately. That key has no values and would be easy to lose.
    EXPECT_NE(read.Out.find("[HKEY_LOCAL_MACHINE\\HiveMnt\\Windows\\01] "), std::string::npos) << read.Out;
    EXPECT_EQ(read.Out, walked) << path;
    RegCloseKey(from);
  }

  // Read-only: every write is refused.
  HKEY opt = 0;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "HiveMnt\\Options", opt), ERROR_SUCCESS);
  // Opening with full access succeeded; the refusal comes with the write.
  EXPECT_EQ(RegSetValueEx(opt, "Marker", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(opt, "Marker"), ERROR_ACCESS_DENIED);
  HKEY sub = 0;
  EXPECT_EQ(RegCreateKeyEx(opt, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "HiveMnt\\Windows\\00"), ERROR_ACCESS_DENIED);
  // The mount point is not removed as a key either; RegUnLoadKey is the way to take it away.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "HiveMnt"), ERROR_ACCESS_DENIED);
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\HiveMnt\\Options", false));
    EXPECT_EQ(reg.ReadInteger("Number"), 42);
    EXPECT_THROW(reg.WriteString("Marker", "changed"), ERegistryException);
    EXPECT_TRUE(reg.OpenKey("\\HiveMnt\\Windows", true)) << "an existing key opens for writing";
    EXPECT_FALSE(reg.OpenKey("\\HiveMnt\\Windows\\02", true));
  }
  EXPECT_EQ(HiveMarker("HiveMnt"), "saved");
  EXPECT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "HIVEMNT", file.c_str()), ERROR_ALREADY_EXISTS);

  // Other processes do not see this process's hive.
  std::string exported = SandboxDir() + "/hive-export.reg";
  // The mount belongs to this process and is not in the shared database, so the child finds no
  // such key and exits with 1.
  EXPECT_EQ(RunProcess({Regedit(), "/E", exported, "HKEY_LOCAL_MACHINE\\HiveMnt"}).ExitCode, 1);

  // Unloading succeeds although opt and k are still open. They turn into handles of deleted keys
  // and still have to be closed.
  ASSERT_EQ(RegUnLoadKey(HKEY_LOCAL_MACHINE, "HiveMnt"), ERROR_SUCCESS);
  EXPECT_EQ(FilesIn(temp), tempFiles) << "the copy is deleted";
  EXPECT_EQ(HiveMarker("HiveMnt"), "<not open>");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(opt, "Marker", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(opt);
  RegCloseKey(k);
  EXPECT_EQ(RegUnLoadKey(HKEY_LOCAL_MACHINE, "HiveMnt"), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryHive, SavingReplacesAnExistingHive) {
  std::string winFile = "C:\\REG_DATA";  // a Windows path, in the prefix's drive C:
  MakeHiveSource("HiveOld", "old");
  MakeHiveSource("HiveNew", "new");
  HKEY k = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "HiveOld", k), ERROR_SUCCESS);
  ASSERT_EQ(RegSaveKey(k, winFile.c_str(), nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_TRUE(FileExists(PrefixDir() + "/drive_c/REG_DATA"));
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "HiveNew", k), ERROR_SUCCESS);
  // Saves over the hive written just before. The marker read after loading tells which of the two
  // trees the file holds.
  ASSERT_EQ(RegSaveKey(k, winFile.c_str(), nullptr), ERROR_SUCCESS);
  RegCloseKey(k);

  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.LoadKey("\\HiveRe", winFile));
  EXPECT_EQ(HiveMarker("HiveRe"), "new");
  EXPECT_TRUE(reg.UnLoadKey("HiveRe"));
  EXPECT_EQ(HiveMarker("HiveRe"), "<not open>");
}

TEST(RegistryHive, BadHivesDoNotLoad) {
  MakeHiveSource("HiveGood", "good");
  std::string dir = MakeTempDir("badhives");
  std::string good = dir + "/good";
  HKEY k = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "HiveGood", k), ERROR_SUCCESS);
  ASSERT_EQ(RegSaveKey(k, good.c_str(), nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  std::string bytes = ReadFile(good);
  // The damaged copies below need content past the first 4096 bytes, or cutting there would cut
  // nothing.
  ASSERT_GT(bytes.size(), 4096u);

  std::string garbled = bytes;
  // Overwrites bytes 4096 to 4295 and leaves the start of the file alone, so it still begins like
  // a database. How the damage is noticed may vary, which is why that row accepts three codes.
  for (size_t i = 0; i < 200; ++i) garbled[4096 + i] = static_cast<char>(0xA5 ^ i);
  std::string random;
  // A fixed formula in place of a random generator, so each run tests the same bytes: 13, then
  // 7932 & 0xFF = 252, and so on.
  for (int i = 0; i < 8192; ++i) random += static_cast<char>((i * 7919 + 13) & 0xFF);
  std::string otherDb = dir + "/other.db";
  // A sound SQLite database that is no registry: being readable is not enough to load.
  ASSERT_EQ(RunProcess({"/usr/bin/sqlite3", otherDb, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"}).ExitCode, 0);

  struct Row {
    const char* Name;
    std::string Content;  // written to the file when Write
    bool Write;
    std::vector<LONG> Codes;
  };
  // The code depends on how much is left. An SQLite header takes 100 bytes, so a cut at 60 leaves
  // no recognizable file, while a cut at 4096 keeps the header and counts as a damaged registry.
  const std::vector<Row> rows = {
      {"missing", "", false, {ERROR_FILE_NOT_FOUND}},
      {"cut in half", bytes.substr(0, bytes.size() / 2), true, {ERROR_REGISTRY_CORRUPT}},
      {"cut to a page", bytes.substr(0, 4096), true, {ERROR_REGISTRY_CORRUPT}},
      {"cut inside the header", bytes.substr(0, 60), true, {ERROR_NOT_REGISTRY_FILE}},
      {"garbled", garbled, true, {ERROR_REGISTRY_CORRUPT, ERROR_BADDB, ERROR_NOT_REGISTRY_FILE}},
      {"random bytes", random, true, {ERROR_NOT_REGISTRY_FILE}},
      {"text", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n", true, {ERROR_NOT_REGISTRY_FILE}},
      {"empty", "", true, {ERROR_NOT_REGISTRY_FILE}},
      {"other database", "", false, {ERROR_NOT_REGISTRY_FILE}},
  };
  std::string temp = TempLinuxDir();
  size_t tempFiles = FilesIn(temp);
  for (const Row& r : rows) {
    // "missing" and "other database" are not written: the first must not exist, and the second was
    // made by sqlite3 under its own path.
    std::string path = std::string(r.Name) == "other database" ? otherDb : dir + "/" + r.Name;
    if (r.Write) WriteFile(path, r.Content);
    LONG rc = RegLoadKey(HKEY_LOCAL_MACHINE, "HiveBad", path.c_str());
    EXPECT_NE(std::find(r.Codes.begin(), r.Codes.end(), rc), r.Codes.end()) << r.Name << ": " << rc;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "HiveBad", k), ERROR_FILE_NOT_FOUND) << r.Name;
    // Checked after each row, so a copy left by one failed load is reported with the name of that
    // row.
    EXPECT_EQ(FilesIn(temp), tempFiles) << r.Name << ": no copy is left";
  }
  // The live registry is untouched and the good file still loads.
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "HiveGood\\Options", k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, "Marker"), "good");
  RegCloseKey(k);
  // Uses the mount name of all the failed attempts, which must have left it free.
  ASSERT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "HiveBad", good.c_str()), ERROR_SUCCESS);
  EXPECT_EQ(HiveMarker("HiveBad"), "good");
  EXPECT_EQ(RegUnLoadKey(HKEY_LOCAL_MACHINE, "HiveBad"), ERROR_SUCCESS);
}

TEST(RegistryHive, LoadArguments) {
  MakeHiveSource("HiveArgs", "args");
  std::string file = MakeTempDir("hiveargs") + "/hive";
  HKEY k = 0;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "HiveArgs", k), ERROR_SUCCESS);
  ASSERT_EQ(RegSaveKey(k, file.c_str(), nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  // Hives mount directly below the local machine or users root, under a single name: another root
  // and a name with a backslash are both refused. A name that an ordinary key already has is taken
  // as well.
  EXPECT_EQ(RegLoadKey(HKEY_CURRENT_USER, "X", file.c_str()), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "A\\B", file.c_str()), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "Software", file.c_str()), ERROR_ALREADY_EXISTS);
  // Missing folders are not created for the file.
  EXPECT_EQ(RegSaveKey(HKEY_CURRENT_USER, (SandboxDir() + "/no/such/dir/hive").c_str(), nullptr),
            ERROR_PATH_NOT_FOUND);
  // The live database is neither loaded nor overwritten.
  std::string live = PrefixDir() + "/registry.db";
  EXPECT_EQ(RegLoadKey(HKEY_LOCAL_MACHINE, "Live", live.c_str()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSaveKey(HKEY_CURRENT_USER, live.c_str(), nullptr), ERROR_ACCESS_DENIED);
  // Below HKEY_USERS as well.
  ASSERT_EQ(RegLoadKey(HKEY_USERS, "HiveUser", file.c_str()), ERROR_SUCCESS);
  ASSERT_EQ(Open(HKEY_USERS, "HiveUser\\Options", k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, "Marker"), "args");
  RegCloseKey(k);
  EXPECT_EQ(RegUnLoadKey(HKEY_USERS, "HiveUser"), ERROR_SUCCESS);
}

TEST(Registry, ResetFollowsANewPrefix) {
  // A copy of the path, needed to go back at the end, since PrefixDir() answers differently once
  // the prefix is reset.
  std::string original = PrefixDir();
  HKEY k = Create(HKEY_CURRENT_USER, "RegReset");
  RegCloseKey(k);
  std::string other = MakeTempDir("other") + "/prefix";
  // Moves to another prefix in three steps: the variable, then the prefix read from it, then the
  // registry kept inside that prefix.
  setenv("LUMORRA_PREFIX", other.c_str(), 1);
  ResetPrefixForTest();
  RegResetForTest();
  // An empty path is the answer for a handle that no longer stands for a key.
  EXPECT_EQ(RegKeyPath(k), "") << "handles went with the old database";
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegReset", k), ERROR_FILE_NOT_FOUND);
  RegCloseKey(Create(HKEY_CURRENT_USER, "OnlyInOther"));
  EXPECT_TRUE(FileExists(other + "/registry.db"));

  // Goes back the same way, so that code run later finds the first prefix again. RegReset must
  // still be there and OnlyInOther must not, which shows that the two databases did not mix.
  setenv("LUMORRA_PREFIX", original.c_str(), 1);
  ResetPrefixForTest();
  RegResetForTest();
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "RegReset", k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "OnlyInOther", k), ERROR_FILE_NOT_FOUND);
}
