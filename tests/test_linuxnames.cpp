// Linux names Windows could not spell, and links met as items: each name on
// disk has one Windows name that leads back to it and to nothing else.
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "File_Menu.h"
#include "FileMenuOptions.h"
#include "FolderModel.h"
#include "MessageBoxes.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/Paths.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;
using winpaths::LinuxNameToWin;
using winpaths::WinNameToLinux;

namespace {

bool ForbiddenInWin(unsigned char C) { return (C >= 1 && C < 0x20) || std::strchr("\\:*?\"<>|/", C); }

bool ValidUtf8(const std::string& S) {
  // Qt's decoder turns every bad sequence into U+FFFD; valid text comes back alike.
  return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())).toUtf8().toStdString() == S;
}

std::string Hex(const std::string& S) {
  std::string r;
  char b[4];
  for (unsigned char c : S) {
    std::snprintf(b, sizeof b, "%02X ", c);
    r += b;
  }
  return r;
}

// Every byte of a name's content, and what Linux allows but Windows does not.
std::vector<std::string> OddNames() {
  std::vector<std::string> names;
  for (int c = 1; c < 128; ++c) {
    if (c == '/') continue;
    names.push_back("a" + std::string(1, static_cast<char>(c)) + "b");
    if (c != '.') names.push_back(std::string(1, static_cast<char>(c)));
  }
  for (const char* n : {"...", "..\\victim", "sub\\victim", "a\"b.txt", "x\\..\\..\\Report.txt", "trail.", "trail ",
                        " ", ". ", "a..", "\x80", "\xff", "name\xe9.txt", "\xc3", "\xc3\xa9", "\xed\xa0\x80",
                        "\xc0\xaf", "\xf4\x90\x80\x80", "\xef\x80\x81", "\xef\x81\x9c", "\xef\x82\x80", "\xef\x80\xaa",
                        "\xef\x80\x80", "\xef\x80\x41", "caf\xc3\xa9 \xe2\x82\xac"})
    names.push_back(n);
  return names;
}

std::string Sum(const std::string& Path) {
  std::string data = ReadFile(Path);
  return std::to_string(std::hash<std::string>()(data)) + ":" + std::to_string(data.size());
}

class LinuxNames : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_linuxnames";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    static int n = 0;
    Name = "LN" + std::to_string(++n);
    Win = "C:\\" + Name;
    Linux = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(Linux);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      return IDOK;
    });
    const char* data = getenv("XDG_DATA_HOME");
    Trash = data && *data ? std::string(data) + "/Trash" : std::string(getenv("HOME")) + "/.local/share/Trash";
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    DoneApplication();
  }
  int Run(UINT Func, const std::string& From, const std::string& To, WORD Flags) {
    std::string from = From + '\0';
    SHFILEOPSTRUCT op{};
    op.wFunc = Func;
    op.pFrom = from.c_str();
    op.pTo = To.empty() ? nullptr : To.c_str();
    op.fFlags = Flags;
    return SHFileOperation(&op);
  }
  // The names FindFirstFile gives for a folder.
  std::vector<std::string> Found(const std::string& WinDir) {
    std::vector<std::string> r;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((WinDir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return r;
    do {
      if (std::strcmp(fd.cFileName, ".") && std::strcmp(fd.cFileName, "..")) r.push_back(fd.cFileName);
    } while (FindNextFile(h, &fd));
    FindClose(h);
    return r;
  }
  std::string Name, Win, Linux, Trash;
  std::vector<std::string> Boxes;
};

}  // namespace

// Each Linux name has a Windows name free of what Windows forbids, which maps
// back to exactly that name; a name Windows could spell is its own.
TEST(LinuxNameTranslation, EveryNameRoundTripsAndNoneHoldsWhatWindowsForbids) {
  for (const std::string& n : OddNames()) {
    std::string w = LinuxNameToWin(n);
    EXPECT_EQ(WinNameToLinux(w), n) << Hex(n);
    EXPECT_TRUE(ValidUtf8(w)) << Hex(n);
    for (unsigned char c : w) EXPECT_FALSE(ForbiddenInWin(c)) << Hex(n) << "-> " << Hex(w);
    EXPECT_NE(WinNameToLinux(w).find_first_of(std::string("/\0", 2)), 0u);
    bool plain = ValidUtf8(n) && n.find("\xef\x80") == std::string::npos && n.find("\xef\x81") == std::string::npos &&
                 n.find("\xef\x82") == std::string::npos && n.find("\xef\x83") == std::string::npos &&
                 std::none_of(n.begin(), n.end(), [](char c) { return ForbiddenInWin(static_cast<unsigned char>(c)); });
    if (plain) {
      EXPECT_EQ(w, n) << "a name Windows can spell is kept as it is: " << Hex(n);
    }
  }
  // Carried characters: the Cygwin code points, U+F000 plus the byte.
  EXPECT_EQ(LinuxNameToWin("a\\b"), "a\xef\x81\x9c" "b");
  EXPECT_EQ(LinuxNameToWin("a\"b"), "a\xef\x80\xa2" "b");
  EXPECT_EQ(LinuxNameToWin("\x01"), "\xef\x80\x81");
  EXPECT_EQ(LinuxNameToWin("\xff"), "\xef\x83\xbf");
  // Names that differ on disk differ in Windows too.
  std::map<std::string, std::string> seen;
  for (const std::string& n : OddNames()) {
    auto [it, fresh] = seen.emplace(LinuxNameToWin(n), n);
    EXPECT_TRUE(fresh || it->second == n) << Hex(n) << " and " << Hex(it->second);
  }
  // Windows names that never came from Linux leave '/', "." and ".." alone.
  EXPECT_EQ(WinNameToLinux("\xef\x80\xaf"), "\xef\x80\xaf");
  EXPECT_EQ(WinNameToLinux("\xef\x80\xae\xef\x80\xae"), "\xef\x80\xae\xef\x80\xae");
}

// What the user reads: the name as it is on disk, in readable text.
TEST(LinuxNameTranslation, ShownNameIsTheNameOnDisk) {
  struct {
    std::string Linux, Shown;
  } cases[] = {
      {"..\\victim", "..\\victim"},
      {"a\"b.txt", "a\"b.txt"},
      {"what?<*>|:", "what?<*>|:"},
      {"tab\there", "tab\xe2\x90\x89here"},
      {"line\nbreak", "line\xe2\x90\x8a" "break"},
      {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xef\x80\x81", "\xef\x80\x81"},  // its own private character, carried byte by byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownName(LinuxNameToWin(c.Linux)), c.Shown) << Hex(c.Linux);
    EXPECT_EQ(ShownName("C:\\Dl\\" + LinuxNameToWin(c.Linux)), "C:\\Dl\\" + c.Shown);
  }
  // Plain text, line breaks included, is left as it is.
  EXPECT_EQ(ShownName("Delete 'x'?\n\nC:\\a b"), "Delete 'x'?\n\nC:\\a b");
}

// A rename typed over the name as shown: what was left keeps its spelling on
// disk, what was typed is the Linux name's text, Windows' forbidden characters too.
TEST(LinuxNameTranslation, ATypedNameIsTheLinuxNameTyped) {
  struct {
    std::string Linux, Typed, Want;
  } cases[] = {
      {"a\"b.txt", "a\"c.txt", "a\"c.txt"},
      {"plain.txt", "sub\\victim", "sub\\victim"},
      {"x.txt", "what?<*>|:.txt", "what?<*>|:.txt"},
      {"tab\there.txt", "tab\xe2\x90\x89here2.txt", "tab\there2.txt"},     // the tab kept where untouched
      {"tab\there.txt", "new tab\xe2\x90\x89here.txt", "new tab\there.txt"},
      {"bad\xff\xfe.txt", "bad\xef\xbf\xbd\xef\xbf\xbd.doc", "bad\xff\xfe.doc"},
      {"bad\xff.txt", "good.txt", "good.txt"},
      {"\xef\x80\x81x", "\xef\x80\x81y", "\xef\x80\x81y"},        // its own private character kept
      {"abc", "\xe2\x90\x89", "\xe2\x90\x89"},                         // a typed picture is that picture
      {"aa", "aaa", "aaa"},
      {"aaa", "aa", "aa"},
      {"a\nb", "a\xe2\x90\x8a\xe2\x90\x8a" "b", "a\n\xe2\x90\x8a" "b"},
      {"caf\xc3\xa9", "caf\xc3\xa9s", "caf\xc3\xa9s"},
  };
  for (const auto& c : cases) {
    const std::string win = NameFromShown(LinuxNameToWin(c.Linux), c.Typed);
    EXPECT_EQ(Hex(WinNameToLinux(win)), Hex(c.Want)) << Hex(c.Linux) << "-> " << Hex(c.Typed);
  }
  // Nothing changed is the same name; a '/' stays one, for the rename to refuse.
  for (const std::string& n : OddNames())
    EXPECT_EQ(NameFromShown(LinuxNameToWin(n), ShownName(LinuxNameToWin(n))), LinuxNameToWin(n)) << Hex(n);
  EXPECT_EQ(NameFromShown("a", "a/b"), "a/b");
}

// Through the file system: each odd name is found by its Windows name, the
// path leads back to it, and the short name too.
TEST_F(LinuxNames, EachNameOnDiskIsFoundByItsWindowsName) {
  std::vector<std::string> names;
  for (const std::string& n : OddNames())
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  for (size_t i = 0; i < names.size(); ++i) WriteFile(Linux + "/" + names[i], std::to_string(i));
  std::vector<std::string> found = Found(Win);
  ASSERT_EQ(found.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string w = Win + "\\" + LinuxNameToWin(names[i]);
    EXPECT_NE(std::find(found.begin(), found.end(), LinuxNameToWin(names[i])), found.end()) << Hex(names[i]);
    EXPECT_EQ(WinToLinux(w), Linux + "/" + names[i]) << Hex(names[i]);
    EXPECT_EQ(LinuxToWin(Linux + "/" + names[i]), w) << Hex(names[i]);
    EXPECT_NE(GetFileAttributes(w.c_str()), INVALID_FILE_ATTRIBUTES) << Hex(names[i]);
    char buf[MAX_PATH + 1];
    ASSERT_NE(GetShortPathName(w.c_str(), buf, sizeof buf), 0u) << Hex(names[i]);
    EXPECT_EQ(WinToLinux(buf), Linux + "/" + names[i]) << Hex(names[i]) << buf;
    ASSERT_NE(GetLongPathName(buf, buf, sizeof buf), 0u);
    EXPECT_EQ(std::string(buf), w);
  }
  // The same through the namespace: parsing name, display name, rename.
  std::string odd = Win + "\\" + LinuxNameToWin("sub\\victim");
  LPITEMIDLIST list = nullptr;
  IShellFolder* desk = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desk), S_OK);
  ASSERT_EQ(desk->ParseDisplayName(0, nullptr, odd.c_str(), nullptr, &list, nullptr), S_OK);
  char path[MAX_PATH + 1];
  ASSERT_TRUE(SHGetPathFromIDList(list, path));
  EXPECT_EQ(std::string(path), odd);
  LPITEMIDLIST renamed = nullptr;
  std::string to = LinuxNameToWin("sub\\renamed\"");
  EXPECT_EQ(desk->SetNameOf(0, list, to.c_str(), 0, &renamed), S_OK);
  EXPECT_TRUE(fs::exists(Linux + "/sub\\renamed\""));
  IMalloc* malloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
  malloc->Free(list);
  malloc->Free(renamed);
  desk->Release();
}

// A folder downloaded with names that read as paths: the file menu lists them
// by their names on disk, and each action takes that one file, never the
// file its name seems to point at.
TEST_F(LinuxNames, NamesThatReadAsPathsAreActedOnAlone) {
  const std::string odd[] = {"..\\victim", "sub\\victim", "a\"b.txt"};
  fs::create_directories(Linux + "/dl/sub");
  fs::create_directories(Linux + "/dl/dest");
  WriteFile(Linux + "/victim", "parent's victim");
  WriteFile(Linux + "/dl/victim", "victim");
  WriteFile(Linux + "/dl/sub/victim", "sub's victim");
  WriteFile(Linux + "/dl/a", "a");
  const std::vector<std::string> victims = {Linux + "/victim", Linux + "/dl/victim", Linux + "/dl/sub/victim",
                                            Linux + "/dl/a"};
  std::map<std::string, std::string> sums;
  for (const std::string& v : victims) sums[v] = Sum(v);
  auto victimsKept = [&](const std::string& Step) {
    for (const std::string& v : victims) EXPECT_EQ(Sum(v), sums[v]) << Step << ": " << v;
  };
  const std::string dl = Win + "\\dl";
  for (const std::string& o : odd) WriteFile(Linux + "/dl/" + o, "odd " + o);

  // Listed by the file menu's model, shown as on disk.
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(dl));
  auto list = std::make_unique<TFileMenuList>(sfSorted);
  ASSERT_TRUE(FillFileMenuList(folder.get(), list.get(), nullptr, false, false));
  std::vector<std::string> shown;
  std::map<std::string, TFileMenuItem*> items;
  for (TFileMenuItem* p = list->First; p; p = p->next) {
    std::string full;
    p->FullName(full);
    shown.push_back(ShownName(full));
    items[ShownName(full)] = p;
  }
  for (const std::string& o : odd) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), o), shown.end()) << o;
    ASSERT_TRUE(items.count(o)) << o;
    std::string path;
    folder->GetItemPath(items[o], path);
    EXPECT_EQ(WinToLinux(path), Linux + "/dl/" + o);
    // What a drop on a program or an open hands on names this file.
    EXPECT_EQ(ArgToLinux(path), Linux + "/dl/" + o);
  }

  for (const std::string& o : odd) {
    std::string w = dl + "\\" + LinuxNameToWin(o);
    // copy, then move, into another folder
    EXPECT_EQ(Run(FO_COPY, w, dl + "\\dest", FOF_NOCONFIRMATION | FOF_SILENT), 0) << o;
    EXPECT_EQ(ReadFile(Linux + "/dl/dest/" + o), "odd " + o);
    EXPECT_EQ(ReadFile(Linux + "/dl/" + o), "odd " + o);
    victimsKept("copy " + o);
    fs::remove(Linux + "/dl/dest/" + o);
    EXPECT_EQ(Run(FO_MOVE, w, dl + "\\dest", FOF_NOCONFIRMATION | FOF_SILENT), 0) << o;
    EXPECT_EQ(ReadFile(Linux + "/dl/dest/" + o), "odd " + o);
    EXPECT_FALSE(fs::exists(Linux + "/dl/" + o));
    victimsKept("move " + o);
    // back by MoveFile, then renamed by the file menu's model, then deleted
    ASSERT_TRUE(MoveFile((dl + "\\dest\\" + LinuxNameToWin(o)).c_str(), w.c_str())) << o;
    EXPECT_EQ(ReadFile(Linux + "/dl/" + o), "odd " + o);
    std::string copy = dl + "\\dest\\" + LinuxNameToWin(o);
    ASSERT_TRUE(CopyFile(w.c_str(), copy.c_str(), TRUE)) << o;
    victimsKept("CopyFile " + o);
  }
  for (const std::string& o : odd) {
    folder.reset(TFileFolder::CreateFromPath(dl));
    list = std::make_unique<TFileMenuList>(sfSorted);
    ASSERT_TRUE(FillFileMenuList(folder.get(), list.get(), nullptr, false, false));
    TFileMenuItem* item = nullptr;
    for (TFileMenuItem* p = list->First; p; p = p->next) {
      std::string full;
      p->FullName(full);
      if (ShownName(full) == o) item = p;
    }
    ASSERT_TRUE(item) << o;
    EXPECT_TRUE(folder->Rename(item, LinuxNameToWin(o + ".renamed"))) << o;
    EXPECT_EQ(ReadFile(Linux + "/dl/" + o + ".renamed"), "odd " + o);
    victimsKept("rename " + o);
    std::string w = dl + "\\" + LinuxNameToWin(o + ".renamed");
    EXPECT_EQ(Run(FO_DELETE, w, "", FOF_NOCONFIRMATION | FOF_SILENT), 0) << o;
    EXPECT_FALSE(fs::exists(Linux + "/dl/" + o + ".renamed"));
    EXPECT_TRUE(DeleteFile((dl + "\\dest\\" + LinuxNameToWin(o)).c_str())) << o;
    victimsKept("delete " + o);
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A folder path that ends in ".." keeps its last character.
TEST(LinuxNameTranslation, ExtractDirOfAPathThroughDotDot) {
  struct {
    const char* File;
    const char* Dir;
  } cases[] = {
      {"Z:\\tmp\\dl\\..\\x", "Z:\\tmp"},
      {"C:\\a\\b\\c.txt", "C:\\a\\b"},
      {"C:\\x.txt", "C:\\"},
      {"C:\\a\\..\\x.txt", "C:\\"},
      {"C:\\a\\b\\.\\x", "C:\\a\\b"},
  };
  for (const auto& c : cases) {
    std::string dir;
    ExtractDir(c.File, dir);
    EXPECT_EQ(dir, c.Dir) << c.File;
  }
}

// A link handed in from outside (a drop, a paste, an argument) under no drive
// but Z:: the path names the link, and every operation takes the link itself.
TEST_F(LinuxNames, LinksFromOutsideAreItemsOfTheirOwn) {
  char tmpl[] = "/tmp/lumorra-links-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string out = tmpl;
  // Targets inside the C: drive, where resolving a link would land.
  fs::create_directories(Linux + "/target-dir/inner");
  WriteFile(Linux + "/target-file", "file");
  WriteFile(Linux + "/target-dir/inner/f", "inner");
  const std::vector<std::string> targets = {Linux + "/target-file", Linux + "/target-dir/inner/f"};
  std::map<std::string, std::string> sums;
  for (const std::string& t : targets) sums[t] = Sum(t);
  struct Link {
    const char* Name;
    std::string Target;
  } links[] = {
      {"to-file", Linux + "/target-file"},
      {"to-dir", Linux + "/target-dir"},
      {"dangling", Linux + "/gone"},
      {"loop", out + "/loop"},
  };
  enum Step { Copy, Move, Rename, Trashed, ShiftDelete };
  for (Step step : {Copy, Move, Rename, Trashed, ShiftDelete}) {
    for (const Link& l : links) {
      const std::string at = out + "/" + l.Name;
      fs::remove(at);
      fs::create_symlink(l.Target, at);
      // The path the drop and the clipboard make of it.
      std::string win = LinuxToWin(at);
      std::string expected = "Z:" + at;
      std::replace(expected.begin(), expected.end(), '/', '\\');
      EXPECT_EQ(win, expected) << l.Name;
      EXPECT_EQ(WinToLinux(win), at) << l.Name;
      std::string name = l.Name;
      std::string kept = Linux + "/dest";
      fs::create_directories(kept);
      switch (step) {
        case Copy:
          EXPECT_EQ(Run(FO_COPY, win, Win + "\\dest", FOF_NOCONFIRMATION | FOF_SILENT), 0) << name;
          EXPECT_TRUE(fs::is_symlink(kept + "/" + name)) << name;
          EXPECT_EQ(fs::read_symlink(kept + "/" + name), l.Target) << name;
          EXPECT_TRUE(fs::is_symlink(at)) << name;
          fs::remove(kept + "/" + name);
          break;
        case Move:
          EXPECT_EQ(Run(FO_MOVE, win, Win + "\\dest", FOF_NOCONFIRMATION | FOF_SILENT), 0) << name;
          EXPECT_TRUE(fs::is_symlink(kept + "/" + name)) << name;
          EXPECT_EQ(fs::read_symlink(kept + "/" + name), l.Target) << name;
          EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << name;
          fs::remove(kept + "/" + name);
          break;
        case Rename: {
          std::string to = out + "/" + name + ".renamed";
          EXPECT_EQ(Run(FO_RENAME, win, LinuxToWin(to), FOF_NOCONFIRMATION | FOF_SILENT), 0) << name;
          EXPECT_TRUE(fs::is_symlink(to)) << name;
          EXPECT_EQ(fs::read_symlink(to), l.Target) << name;
          fs::remove(to);
          break;
        }
        case Trashed:
          EXPECT_EQ(Run(FO_DELETE, win, "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT), 0) << name;
          EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << name;
          EXPECT_TRUE(fs::is_symlink(Trash + "/files/" + name)) << name;
          fs::remove(Trash + "/files/" + name);
          fs::remove(Trash + "/info/" + name + ".trashinfo");
          break;
        case ShiftDelete:
          EXPECT_EQ(Run(FO_DELETE, win, "", FOF_NOCONFIRMATION | FOF_SILENT), 0) << name;
          EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << name;
          break;
      }
      for (const std::string& t : targets) EXPECT_EQ(Sum(t), sums[t]) << step << " " << name << ": " << t;
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(Linux + "/target-dir"))) << step << " " << name;
    }
  }
  // Only the folders above the last element are resolved.
  fs::create_symlink(Linux, out + "/into-c");
  EXPECT_EQ(LinuxToWin(out + "/into-c/target-file"), Win + "\\target-file");
  EXPECT_EQ(LinuxToWin(out + "/into-c"), LinuxToWin(out) + "\\into-c");
  fs::remove_all(out);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}
