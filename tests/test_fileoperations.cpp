// The shell file operation of the stand-in and the program's wrapper of it:
// copies that ask before replacing, deletes to the freedesktop Trash or for good.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <unistd.h>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FileOperations.h"
#include "Forms.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShellAPI_Drop.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class FileOps : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_fileoperations";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    static int n = 0;
    Name = "FO" + std::to_string(++n);
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir + "/dest");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      if (Answers.empty()) return IDCANCEL;
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
    const char* data = getenv("XDG_DATA_HOME");
    Trash = data && *data ? std::string(data) + "/Trash" : std::string(getenv("HOME")) + "/.local/share/Trash";
  }
  void TearDown() override {
    for (const std::string& m : Mounts) umount2(m.c_str(), MNT_DETACH);
    SetMessageBoxResponderForTest(nullptr);
    DoneApplication();
  }
  std::string Win(const std::string& Rel) { return "C:\\" + Name + "\\" + Rel; }
  std::string Linux(const std::string& Rel) { return LinuxDir + "/" + Rel; }
  int Run(UINT Func, const std::string& From, const std::string& To, WORD Flags, BOOL* Aborted = nullptr) {
    std::string from = From + '\0';
    SHFILEOPSTRUCT op;
    op.wFunc = Func;
    op.pFrom = from.c_str();
    op.pTo = To.empty() ? nullptr : To.c_str();
    op.fFlags = Flags;
    int r = SHFileOperation(&op);
    if (Aborted) *Aborted = op.fAnyOperationsAborted;
    return r;
  }

  // A small tmpfs at Rel (another file system inside the same drive); false
  // where mounting is not allowed.
  bool Mount(const std::string& Rel, const std::string& Options, unsigned long Flags = 0) {
    fs::create_directories(Linux(Rel));
    if (mount("tmpfs", Linux(Rel).c_str(), "tmpfs", Flags, Options.c_str()) != 0) return false;
    Mounts.push_back(Linux(Rel));
    return true;
  }

  std::string Name, LinuxDir, Trash;
  std::vector<std::string> Mounts;
  std::vector<std::string> Boxes;
  std::deque<int> Answers;
};

// An existing copy is replaced only on Yes; No and Cancel keep it and mark the
// operation aborted, so the caller knows the copy did not happen.
TEST_F(FileOps, CopyOverAnExistingFileAsksFirst) {
  struct Case {
    int Answer;
    const char* Expected;
    bool Aborted;
  } cases[] = {{IDYES, "new", false}, {IDNO, "old", true}, {IDCANCEL, "old", true}};
  for (const Case& c : cases) {
    WriteFile(Linux("a.lnk"), "new");
    WriteFile(Linux("dest/a.lnk"), "old");
    Boxes.clear();
    Answers = {c.Answer};
    BOOL aborted = FALSE;
    EXPECT_EQ(Run(FO_COPY, Win("a.lnk"), Win("dest"), FOF_ALLOWUNDO, &aborted), 0);
    EXPECT_EQ(aborted != FALSE, c.Aborted) << c.Answer;
    EXPECT_EQ(ReadFile(Linux("dest/a.lnk")), c.Expected) << c.Answer;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("Confirm File Replace: This folder already contains a file called 'a.lnk'"),
              std::string::npos);
  }
}

TEST_F(FileOps, CopyOfTwoNamesIntoAFolderAndFailures) {
  WriteFile(Linux("a.txt"), "A");
  WriteFile(Linux("b.txt"), "B");
  std::string list = Win("a.txt") + '\0' + Win("b.txt");
  EXPECT_EQ(Run(FO_COPY, list, Win("dest"), 0), 0);
  EXPECT_EQ(ReadFile(Linux("dest/a.txt")), "A");
  EXPECT_EQ(ReadFile(Linux("dest/b.txt")), "B");
  EXPECT_TRUE(Boxes.empty());

  // A missing source is an error with its box, not a success.
  Answers = {IDOK};
  EXPECT_NE(Run(FO_COPY, Win("missing.txt"), Win("dest"), 0), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Cannot copy"), std::string::npos);
}

TEST_F(FileOps, MoveAndRename) {
  WriteFile(Linux("m.txt"), "M");
  EXPECT_EQ(Run(FO_MOVE, Win("m.txt"), Win("dest"), 0), 0);
  EXPECT_FALSE(fs::exists(Linux("m.txt")));
  EXPECT_EQ(ReadFile(Linux("dest/m.txt")), "M");
  EXPECT_EQ(Run(FO_RENAME, Win("dest\\m.txt"), Win("dest\\n.txt"), 0), 0);
  EXPECT_EQ(ReadFile(Linux("dest/n.txt")), "M");
}

// With undo the names go to the Trash with their info files; without, they
// are gone. The question comes first; No leaves everything.
TEST_F(FileOps, DeleteToTrashOrForGood) {
  WriteFile(Linux("t1.lnk"), "1");
  WriteFile(Linux("t2.lnk"), "2");
  std::string list = Win("t1.lnk") + '\0' + Win("t2.lnk");

  Answers = {IDNO};
  BOOL aborted = FALSE;
  EXPECT_EQ(Run(FO_DELETE, list, "", FOF_ALLOWUNDO, &aborted), 0);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(fs::exists(Linux("t1.lnk")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("send these 2 items to the Recycle Bin"), std::string::npos);

  Answers = {IDYES};
  EXPECT_EQ(Run(FO_DELETE, list, "", FOF_ALLOWUNDO, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_FALSE(fs::exists(Linux("t1.lnk")));
  EXPECT_EQ(ReadFile(Trash + "/files/t1.lnk"), "1");
  std::string info = ReadFile(Trash + "/info/t1.lnk.trashinfo");
  EXPECT_NE(info.find("[Trash Info]\nPath=" + LinuxDir + "/t1.lnk\nDeletionDate="), std::string::npos) << info;

  // A second entry of the same name gets a name of its own in the trash.
  WriteFile(Linux("t1.lnk"), "again");
  EXPECT_EQ(Run(FO_DELETE, Win("t1.lnk"), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(ReadFile(Trash + "/files/t1.lnk"), "1");
  EXPECT_EQ(ReadFile(Trash + "/files/t1.lnk.2"), "again");

  WriteFile(Linux("gone.txt"), "x");
  Answers = {IDYES};
  EXPECT_EQ(Run(FO_DELETE, Win("gone.txt"), "", 0), 0);
  EXPECT_FALSE(fs::exists(Linux("gone.txt")));
  EXPECT_FALSE(fs::exists(Trash + "/files/gone.txt"));
  EXPECT_NE(Boxes.back().find("Are you sure you want to delete 'gone.txt'?"), std::string::npos);
}

TEST_F(FileOps, FileOperationResults) {
  WriteFile(Linux("c.lnk"), "new");
  WriteFile(Linux("dest/c.lnk"), "old");
  Answers = {IDNO};
  EXPECT_FALSE(FileOperation(Win("c.lnk") + '\0', Win("dest"), FO_COPY));
  EXPECT_EQ(ReadFile(Linux("dest/c.lnk")), "old");
  EXPECT_FALSE(ModalBusy);
  Answers = {IDYES};
  EXPECT_TRUE(FileOperation(Win("c.lnk"), Win("dest"), FO_COPY));  // one name without its #0
  EXPECT_EQ(ReadFile(Linux("dest/c.lnk")), "new");

  // Nothing runs while another modal operation does.
  ModalBusy = true;
  EXPECT_FALSE(FileOperation(Win("c.lnk"), Win("dest"), FO_COPY));
  ModalBusy = false;

  // A destination that does not exist ends with the box and the silent abort.
  Boxes.clear();
  Answers = {IDOK};
  EXPECT_THROW(FileOperation(Win("c.lnk"), Win("nowhere"), FO_COPY), EAbort);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("An invalid operation has been detected."), std::string::npos);

  // A delete needs no destination; without Shift held it goes to the Trash.
  Answers = {IDYES};
  EXPECT_TRUE(DeleteFiles(Win("c.lnk") + '\0'));
  EXPECT_FALSE(fs::exists(Linux("c.lnk")));
  EXPECT_TRUE(fs::exists(Trash + "/files/c.lnk"));
}

// Shift held down as the delete starts: the files go for good, past the Trash.
TEST_F(FileOps, ShiftDeletesForGood) {
  QWidget window;
  window.resize(50, 50);
  window.show();
  ASSERT_NE(window.windowHandle(), nullptr);
  WriteFile(Linux("s1.txt"), "1");
  WriteFile(Linux("s2.txt"), "2");
  QTest::keyPress(window.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_LT(GetKeyState(VK_SHIFT), 0);
  Answers = {IDYES};
  bool done = DeleteFiles(Win("s1.txt") + '\0');
  QTest::keyRelease(window.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
  EXPECT_TRUE(done);
  EXPECT_FALSE(fs::exists(Linux("s1.txt")));
  EXPECT_FALSE(fs::exists(Trash + "/files/s1.txt"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Are you sure you want to delete 's1.txt'?"), std::string::npos) << Boxes[0];
  // Released again: to the Trash.
  ASSERT_GE(GetKeyState(VK_SHIFT), 0);
  Answers = {IDYES};
  EXPECT_TRUE(DeleteFiles(Win("s2.txt") + '\0'));
  EXPECT_EQ(ReadFile(Trash + "/files/s2.txt"), "2");
}

// A read-only folder with a Desktop.ini (a Briefcase) is warned about first;
// Cancel ends the operation silently and leaves the folder as it was.
TEST_F(FileOps, ACopyIntoABriefcaseWarnsFirst) {
  fs::create_directories(Linux("brief"));
  WriteFile(Linux("brief/Desktop.ini"), "[.ShellClassInfo]\n");
  fs::permissions(Linux("brief"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  WriteFile(Linux("doc.txt"), "D");
  Answers = {IDCANCEL};
  EXPECT_THROW(FileOperation(Win("doc.txt"), Win("brief"), FO_COPY), EAbort);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("The folder brief may require special handling.\r"), std::string::npos) << Boxes[0];
  EXPECT_FALSE(fs::exists(Linux("brief/doc.txt")));
  fs::permissions(Linux("brief"), fs::perms::owner_write, fs::perm_options::add);
}

// Every file a row starts with, by its text; each text is unique, so a file is
// found again wherever the operation put it.
std::map<std::string, std::string> TextsUnder(const std::vector<std::string>& Roots) {
  std::map<std::string, std::string> r;
  for (const std::string& root : Roots) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) r[ReadFile(it->path().string())] = it->path().string();
  }
  return r;
}

// Copy, move, delete and rename on one file system and across two, with
// conflicts answered each way, a read-only target, a missing source and a full
// disk. In every row no source is lost: each file is at its source or, whole,
// at its target.
TEST_F(FileOps, OperationMatrix) {
  bool other = Mount("other", "size=1m");
  bool tiny = other && Mount("tiny", "size=64k");
  bool ro = other && Mount("ro", "size=64k", MS_RDONLY);
  bool few = other && Mount("few", "size=1m,nr_inodes=3");
  // A read-only file system that holds a file: written first, then made read-only.
  bool kept = other && Mount("kept", "size=64k");
  if (kept) {
    WriteFile(Linux("kept/k.txt"), "K");
    kept = mount("tmpfs", Linux("kept").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
  }
  fs::create_directories(Linux("dest"));
  if (other) fs::create_directories(Linux("other/dest"));
  struct Row {
    const char* Title;
    bool NeedsMounts;
    std::vector<std::pair<const char*, std::string>> Files;  // made before the operation
    UINT Func;
    const char* From;  // names separated by '|'
    const char* To;
    WORD Flags;
    std::vector<int> Answers;
    int Result;  // 0, or the error
    bool Aborted;
    std::vector<std::pair<const char*, const char*>> Expect;  // path and text; nullptr: absent
    bool Deletes = false;
    const char* Inner = nullptr;  // a folder that gets a file system of its own for the row
  };
  const std::string big(200 * 1024, 'x');
  const Row rows[] = {
      {"copy", false, {{"a.txt", "A"}}, FO_COPY, "a.txt", "dest", 0, {}, 0, false, {{"a.txt", "A"}, {"dest/a.txt", "A"}}},
      {"copy replace", false, {{"a.txt", "A"}, {"dest/a.txt", "old"}}, FO_COPY, "a.txt", "dest", 0, {IDYES}, 0, false,
       {{"a.txt", "A"}, {"dest/a.txt", "A"}}},
      {"copy skip", false, {{"a.txt", "A"}, {"dest/a.txt", "old"}, {"b.txt", "B"}}, FO_COPY, "a.txt|b.txt", "dest", 0,
       {IDNO}, 0, true, {{"dest/a.txt", "old"}, {"dest/b.txt", "B"}}},
      {"copy cancel", false, {{"a.txt", "A"}, {"dest/a.txt", "old"}, {"b.txt", "B"}}, FO_COPY, "a.txt|b.txt", "dest", 0,
       {IDCANCEL}, 0, true, {{"dest/a.txt", "old"}, {"dest/b.txt", nullptr}}},
      {"copy a folder", false, {{"f/x.txt", "X"}, {"f/g/y.txt", "Y"}}, FO_COPY, "f", "dest", 0, {}, 0, false,
       {{"dest/f/x.txt", "X"}, {"dest/f/g/y.txt", "Y"}, {"f/g/y.txt", "Y"}}},
      {"copy a folder into itself", false, {{"f/g/y.txt", "Y"}}, FO_COPY, "f", "f/g", 0, {IDOK}, 0x76, false,
       {{"f/g/f", nullptr}}},
      {"copy onto itself", false, {{"a.txt", "A"}}, FO_COPY, "a.txt", ".", 0, {IDOK}, 0x71, false, {{"a.txt", "A"}}},
      {"move", false, {{"a.txt", "A"}}, FO_MOVE, "a.txt", "dest", 0, {}, 0, false, {{"a.txt", nullptr}, {"dest/a.txt", "A"}}},
      {"move replace", false, {{"a.txt", "A"}, {"dest/a.txt", "old"}}, FO_MOVE, "a.txt", "dest", 0, {IDYES}, 0, false,
       {{"a.txt", nullptr}, {"dest/a.txt", "A"}}},
      {"move skip", false, {{"a.txt", "A"}, {"dest/a.txt", "old"}}, FO_MOVE, "a.txt", "dest", 0, {IDNO}, 0, true,
       {{"a.txt", "A"}, {"dest/a.txt", "old"}}},
      {"move a folder merging, one file skipped", false,
       {{"f/x.txt", "X"}, {"f/y.txt", "Y"}, {"dest/f/y.txt", "old"}}, FO_MOVE, "f", "dest", 0, {IDYES, IDNO}, 0, true,
       {{"dest/f/x.txt", "X"}, {"f/x.txt", nullptr}, {"f/y.txt", "Y"}, {"dest/f/y.txt", "old"}}},
      {"move across", true, {{"a.txt", "A"}, {"f/x.txt", "X"}}, FO_MOVE, "a.txt|f", "other/dest", 0, {}, 0, false,
       {{"a.txt", nullptr}, {"f", nullptr}, {"other/dest/a.txt", "A"}, {"other/dest/f/x.txt", "X"}}},
      {"move across, skip", true, {{"a.txt", "A"}, {"other/dest/a.txt", "old"}}, FO_MOVE, "a.txt", "other/dest", 0,
       {IDNO}, 0, true, {{"a.txt", "A"}, {"other/dest/a.txt", "old"}}},
      {"move across, replace", true, {{"a.txt", "A"}, {"other/dest/a.txt", "old"}}, FO_MOVE, "a.txt", "other/dest", 0,
       {IDYES}, 0, false, {{"a.txt", nullptr}, {"other/dest/a.txt", "A"}}},
      {"copy across, cancel", true, {{"a.txt", "A"}, {"other/dest/a.txt", "old"}}, FO_COPY, "a.txt", "other/dest", 0,
       {IDCANCEL}, 0, true, {{"a.txt", "A"}, {"other/dest/a.txt", "old"}}},
      {"delete to the Trash", false, {{"a.txt", "A"}}, FO_DELETE, "a.txt", "", FOF_ALLOWUNDO, {IDYES}, 0, false,
       {{"a.txt", nullptr}}},
      {"delete from another file system to the Trash", true, {{"other/a.txt", "A"}}, FO_DELETE, "other/a.txt", "",
       FOF_ALLOWUNDO, {IDYES}, 0, false, {{"other/a.txt", nullptr}}},
      {"delete refused", false, {{"a.txt", "A"}}, FO_DELETE, "a.txt", "", 0, {IDNO}, 0, true, {{"a.txt", "A"}}},
      {"delete for good", false, {{"a.txt", "A"}}, FO_DELETE, "a.txt", "", 0, {IDYES}, 0, false, {{"a.txt", nullptr}},
       true},
      {"delete of a drive root", false, {}, FO_DELETE, "C:\\", "", FOF_ALLOWUNDO, {IDOK}, 0x78, false, {}},
      {"delete of the Windows folder", false, {}, FO_DELETE, "C:\\WINDOWS", "", 0, {IDOK}, 0x78, false, {}},
      {"rename", false, {{"a.txt", "A"}}, FO_RENAME, "a.txt", "b.txt", 0, {}, 0, false, {{"a.txt", nullptr}, {"b.txt", "A"}}},
      {"rename onto an existing name", false, {{"a.txt", "A"}, {"b.txt", "B"}}, FO_RENAME, "a.txt", "b.txt", 0, {IDOK},
       ERROR_ALREADY_EXISTS, false, {{"a.txt", "A"}, {"b.txt", "B"}}},
      {"rename across", true, {{"a.txt", "A"}}, FO_RENAME, "a.txt", "other/a.txt", 0, {IDOK}, ERROR_NOT_SAME_DEVICE,
       false, {{"a.txt", "A"}, {"other/a.txt", nullptr}}},
      {"copy to a read-only target", true, {{"a.txt", "A"}}, FO_COPY, "a.txt", "ro", 0, {IDOK}, ERROR_WRITE_PROTECT,
       false, {{"a.txt", "A"}, {"ro/a.txt", nullptr}}},
      {"move to a read-only target", true, {{"a.txt", "A"}}, FO_MOVE, "a.txt", "ro", 0, {IDOK}, ERROR_WRITE_PROTECT,
       false, {{"a.txt", "A"}}},
      {"copy of a missing source", false, {{"a.txt", "A"}}, FO_COPY, "a.txt|missing.txt", "dest", 0, {IDOK},
       ERROR_FILE_NOT_FOUND, false, {{"dest/a.txt", nullptr}}},
      {"move of a missing source", false, {{"a.txt", "A"}}, FO_MOVE, "missing.txt|a.txt", "dest", 0, {IDOK},
       ERROR_FILE_NOT_FOUND, false, {{"a.txt", "A"}, {"dest/a.txt", nullptr}}},
      {"copy onto a full disk", true, {{"big.txt", big}}, FO_COPY, "big.txt", "tiny", 0, {IDOK}, ERROR_DISK_FULL, false,
       {{"tiny/big.txt", nullptr}}},
      {"move onto a full disk", true, {{"a.txt", "A"}, {"big.txt", big}}, FO_MOVE, "a.txt|big.txt", "tiny", 0, {IDOK},
       ERROR_DISK_FULL, false, {{"a.txt", "A"}, {"tiny/a.txt", nullptr}}},
      {"copy across", true, {{"a.txt", "A"}, {"f/x.txt", "X"}}, FO_COPY, "a.txt|f", "other/dest", 0, {}, 0, false,
       {{"a.txt", "A"}, {"f/x.txt", "X"}, {"other/dest/a.txt", "A"}, {"other/dest/f/x.txt", "X"}}},
      {"copy across, replace", true, {{"a.txt", "A"}, {"other/dest/a.txt", "old"}}, FO_COPY, "a.txt", "other/dest", 0,
       {IDYES}, 0, false, {{"a.txt", "A"}, {"other/dest/a.txt", "A"}}},
      {"copy across, skip", true, {{"a.txt", "A"}, {"b.txt", "B"}, {"other/dest/a.txt", "old"}}, FO_COPY,
       "a.txt|b.txt", "other/dest", 0, {IDNO}, 0, true, {{"other/dest/a.txt", "old"}, {"other/dest/b.txt", "B"}}},
      {"move across, cancel", true, {{"a.txt", "A"}, {"b.txt", "B"}, {"other/dest/a.txt", "old"}}, FO_MOVE,
       "a.txt|b.txt", "other/dest", 0, {IDCANCEL}, 0, true,
       {{"a.txt", "A"}, {"b.txt", "B"}, {"other/dest/a.txt", "old"}, {"other/dest/b.txt", nullptr}}},
      {"delete of a missing source", false, {{"a.txt", "A"}}, FO_DELETE, "missing.txt|a.txt", "", FOF_ALLOWUNDO,
       {IDOK}, ERROR_FILE_NOT_FOUND, false, {{"a.txt", "A"}}},
      {"rename of a missing source", false, {}, FO_RENAME, "missing.txt", "b.txt", 0, {IDOK}, ERROR_FILE_NOT_FOUND,
       false, {{"b.txt", nullptr}}},
      {"delete on a read-only file system", true, {}, FO_DELETE, "kept/k.txt", "", FOF_ALLOWUNDO, {IDYES, IDOK},
       ERROR_WRITE_PROTECT, false, {{"kept/k.txt", "K"}}},
      {"delete for good on a read-only file system", true, {}, FO_DELETE, "kept/k.txt", "", 0, {IDYES, IDOK},
       ERROR_WRITE_PROTECT, false, {{"kept/k.txt", "K"}}},
      {"rename on a read-only file system", true, {}, FO_RENAME, "kept/k.txt", "kept/l.txt", 0, {IDOK},
       ERROR_WRITE_PROTECT, false, {{"kept/k.txt", "K"}, {"kept/l.txt", nullptr}}},
      // The copy stays where it was made, as the source cannot go.
      {"move from a read-only file system", true, {}, FO_MOVE, "kept/k.txt", "dest", 0, {IDOK}, ERROR_WRITE_PROTECT,
       false, {{"kept/k.txt", "K"}, {"dest/k.txt", "K"}}},
      {"move onto a disk that runs out of entries", true, {{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}, {"d.txt", "D"}},
       FO_MOVE, "a.txt|b.txt|c.txt|d.txt", "few", 0, {IDOK}, ERROR_DISK_FULL, false,
       {{"few/a.txt", "A"}, {"a.txt", nullptr}, {"d.txt", "D"}}},
      // The copy in the Trash is whole before the folder goes; the mounted
      // folder inside cannot go, and what did go stays in the Trash.
      {"delete to the Trash of a folder holding a mounted file system", true,
       {{"other/f/x.txt", "X"}, {"other/f/g/y.txt", "Y"}, {"other/f/share/s.txt", "S"}}, FO_DELETE, "other/f", "",
       FOF_ALLOWUNDO, {IDYES, IDOK}, ERROR_SHARING_VIOLATION, false, {{"other/f/share/s.txt", nullptr}}, false,
       "other/f/share"},
      {"delete of a mounted file system's root", true, {{"other/f/share/s.txt", "S"}}, FO_DELETE, "other/f/share", "",
       FOF_ALLOWUNDO, {IDOK}, 0x78, false, {{"other/f/share/s.txt", "S"}}, false, "other/f/share"},
      {"delete for good of a mounted file system's root", true, {{"other/f/share/s.txt", "S"}}, FO_DELETE,
       "other/f/share", "", 0, {IDOK}, 0x78, false, {{"other/f/share/s.txt", "S"}}, false, "other/f/share"},
      {"move of a mounted file system's root", true, {{"other/f/share/s.txt", "S"}}, FO_MOVE, "other/f/share", "dest",
       0, {IDOK}, 0x78, false, {{"other/f/share/s.txt", "S"}, {"dest/share", nullptr}}, false, "other/f/share"},
      {"copy of a mounted file system's root", true, {{"other/f/share/s.txt", "S"}}, FO_COPY, "other/f/share", "dest",
       0, {}, 0, false, {{"other/f/share/s.txt", "S"}, {"dest/share/s.txt", "S"}}, false, "other/f/share"},
      {"move of a drive root", false, {}, FO_MOVE, "C:\\", "dest", 0, {IDOK}, 0x78, false, {}},
      {"move of the Windows folder", false, {}, FO_MOVE, "C:\\WINDOWS", "dest", 0, {IDOK}, 0x78, false,
       {{"dest/WINDOWS", nullptr}}},
  };
  bool skipped = false;
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Title);
    if (row.NeedsMounts && !(other && tiny && ro && few && kept)) {
      skipped = true;
      continue;
    }
    std::string dir = "m" + std::to_string(++n);
    // Names on the mounted file systems are given from the drive's folder.
    auto rel = [&](std::string p) {
      for (char& c : p)
        if (c == '\\') c = '/';
      std::string first = p.substr(0, p.find('/'));
      return first == "other" || first == "tiny" || first == "ro" || first == "few" || first == "kept" ? p
                                                                                                     : dir + "/" + p;
    };
    auto win = [&](const std::string& p) {
      std::string r = rel(p);
      for (char& c : r)
        if (c == '/') c = '\\';
      return Win(r);
    };
    fs::create_directories(Linux(dir + "/dest"));
    bool inner = row.Inner && Mount(rel(row.Inner), "size=64k");
    EXPECT_TRUE(!row.Inner || inner);
    // Each text unique to this row, so a file is recognised wherever it went.
    std::vector<std::string> texts;
    for (const auto& f : row.Files) {
      std::string text = f.second + "#" + dir + "/" + f.first;
      fs::create_directories(fs::path(Linux(rel(f.first))).parent_path());
      WriteFile(Linux(rel(f.first)), text);
      if (std::string(f.first).find("dest/") == std::string::npos) texts.push_back(text);
    }
    std::string from;
    for (const char* p = row.From; *p;) {
      const char* bar = strchr(p, '|');
      std::string one = bar ? std::string(p, bar) : std::string(p);
      from += (one.rfind("C:", 0) == 0 ? one : win(one)) + '\0';
      p = bar ? bar + 1 : p + one.size();
    }
    std::string to = *row.To ? win(row.To) : "";
    Answers.assign(row.Answers.begin(), row.Answers.end());
    Boxes.clear();
    BOOL aborted = FALSE;
    EXPECT_EQ(Run(row.Func, from.substr(0, from.size() - 1), to, row.Flags, &aborted), row.Result);
    EXPECT_EQ(aborted != FALSE, row.Aborted);
    EXPECT_TRUE(Answers.empty()) << "unasked";
    for (const auto& e : row.Expect) {
      std::string path = Linux(rel(e.first));
      if (!e.second) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << e.first;
      } else {
        EXPECT_EQ(ReadFile(path).substr(0, ReadFile(path).find('#')), e.second) << e.first;
      }
    }
    if (row.Deletes) continue;
    std::map<std::string, std::string> found = TextsUnder({LinuxDir, Trash});
    for (const std::string& t : texts) EXPECT_TRUE(found.count(t)) << "lost: " << t.substr(t.find('#') + 1);
    // Nothing half-made is left behind.
    for (const auto& f : found) EXPECT_EQ(f.second.find(".~copy-"), std::string::npos) << f.second;
    if (inner) umount2(Linux(rel(row.Inner)).c_str(), MNT_DETACH);
    for (const char* m : {"other", "tiny", "few"})
      if (fs::exists(Linux(m)))
        for (const auto& entry : fs::directory_iterator(Linux(m))) fs::remove_all(entry.path());
    if (other) fs::create_directories(Linux("other/dest"));
  }
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectory(windows, MAX_PATH), 0u);
  EXPECT_NE(GetFileAttributes(windows), INVALID_FILE_ATTRIBUTES);
  if (skipped) GTEST_SKIP() << "rows across file systems need tmpfs mounts";
}

// A file's header as SHGFI_EXETYPE reads it: MZ alone is MS-DOS, a PE console
// program too; a PE program with windows is not.
std::string ExeHeader(int Subsystem) {
  std::string h(0x200, '\0');
  h[0] = 'M';
  h[1] = 'Z';
  if (Subsystem) {
    h[0x3C] = 0x80;
    h.replace(0x80, 4, std::string("PE\0\0", 4));
    h[0x80 + 24 + 48] = 4;  // made for Windows 4.0
    h[0x80 + 24 + 68] = static_cast<char>(Subsystem);
  }
  return h;
}

TEST_F(FileOps, DosProgramsByExtensionAndHeader) {
  WriteFile(Linux("dos.exe"), ExeHeader(0));
  WriteFile(Linux("console.exe"), ExeHeader(3));
  WriteFile(Linux("gui.exe"), ExeHeader(2));
  WriteFile(Linux("text.exe"), "not a program");
  struct Case {
    const char* Name;
    bool Dos;
  } cases[] = {{"RUN.BAT", true}, {"run.com", true}, {"dos.exe", true}, {"console.exe", true},
               {"gui.exe", false}, {"text.exe", true}, {"readme.txt", false}};
  for (const Case& c : cases) EXPECT_EQ(IsDosProgram(Win(c.Name)), c.Dos) << c.Name;
  EXPECT_EQ(GetExeType(Win("gui.exe").c_str()), MAKELONG(0x4550, 0x0400));
  EXPECT_EQ(GetExeType(Win("dos.exe").c_str()), 0x5A4Du);
}

TEST_F(FileOps, ShortcutFileNames) {
  std::string name;
  ShortcutFileName(Application->ExeName(), name);
  EXPECT_EQ(name, "Dravelin Lumorra.LNK");
  ShortcutFileName(UpperCase(Application->ExeName()), name);
  EXPECT_EQ(name, "Dravelin Lumorra.LNK");
  ShortcutFileName("", name);
  EXPECT_EQ(name, "");
  // Made from a file, the name keeps the file's extension before ".LNK".
  ShortcutFileName("C:\\WINDOWS\\NOTEPAD.EXE", name);
  EXPECT_EQ(name, "NOTEPAD.EXE.LNK");
  ShortcutFileName("C:\\Docs\\My Letters\\", name);
  EXPECT_EQ(name, "My Letters.LNK");
  ShortcutFileName("C:\\Docs\\a<b>|c.txt", name);
  EXPECT_EQ(name, "abc.txt.LNK");
  bool ok = false;
  std::string desc;
  DriveDescription("C:\\", false, ok, desc);
  ShortcutFileName("C:\\", name);
  EXPECT_EQ(name, ok && !desc.empty() ? "Drive (C) " + desc + ".LNK" : "");
  ShortcutFileName("c:\\", name);
  EXPECT_EQ(name.rfind("Drive (C) ", 0) == 0 || name.empty(), true) << name;
}

TEST_F(FileOps, CreateShortcutAsksBeforeReplacing) {
  WriteFile(Linux("doc.txt"), "D");
  WriteFile(Linux("tool.exe"), ExeHeader(0));
  std::string target;

  Answers = {IDOK};
  EXPECT_FALSE(CreateShortcut(Win("doc.txt.LNK"), Win("missing.txt")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Shortcut Target does not exist :-\r\r\"" + Win("missing.txt") + "\""), std::string::npos);
  EXPECT_FALSE(fs::exists(Linux("doc.txt.LNK")));

  Boxes.clear();
  EXPECT_TRUE(CreateShortcut(Win("doc.txt.LNK"), Win("doc.txt")));
  EXPECT_TRUE(Boxes.empty());
  GetLinkTarget(Win("doc.txt.LNK"), target);
  EXPECT_TRUE(SameText(target, Win("doc.txt"))) << target;

  // An existing shortcut: Cancel keeps it, OK overwrites it.
  WriteFile(Linux("other.txt"), "O");
  Answers = {IDCANCEL};
  EXPECT_FALSE(CreateShortcut(Win("doc.txt.LNK"), Win("other.txt")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Shortcut already exists : \"" + Win("doc.txt.LNK") + "\""), std::string::npos);
  GetLinkTarget(Win("doc.txt.LNK"), target);
  EXPECT_TRUE(SameText(target, Win("doc.txt"))) << target;
  Answers = {IDOK};
  EXPECT_TRUE(CreateShortcut(Win("doc.txt.LNK"), Win("other.txt")));
  GetLinkTarget(Win("doc.txt.LNK"), target);
  EXPECT_TRUE(SameText(target, Win("other.txt"))) << target;

  // For an MS-DOS program the question is about its .PIF.
  WriteFile(Linux("tool.PIF"), "old pif");
  Boxes.clear();
  Answers = {IDCANCEL};
  EXPECT_FALSE(CreateShortcut(Win("tool.LNK"), Win("tool.exe")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Shortcut already exists : \"" + Win("tool.PIF") + "\""), std::string::npos);
  EXPECT_FALSE(fs::exists(Linux("tool.LNK")));
}

TEST_F(FileOps, MakeShortcutsCopiesShortcutsAndLinksTheRest) {
  WriteFile(Linux("doc.txt"), "D");
  ASSERT_TRUE(CreateShortcut(Win("old.lnk"), Win("doc.txt")));
  std::string list = Win("doc.txt") + '\0' + Win("old.lnk") + '\0' + Win("gone.txt") + '\0';
  Answers = {IDOK};
  EXPECT_FALSE(MakeShortcuts(list, Win("dest")));  // the missing one fails, the others are made
  EXPECT_EQ(ReadFile(Linux("dest/old.lnk")), ReadFile(Linux("old.lnk")));
  std::string target;
  GetLinkTarget(Win("dest\\doc.txt.LNK"), target);
  EXPECT_TRUE(SameText(target, Win("doc.txt"))) << target;
  Answers = {IDOK};
  EXPECT_FALSE(MakeShortcuts(Win("doc.txt"), Win("nowhere")));
}

// Names come whole from a drop, however long: a cut name would be another file.
TEST_F(FileOps, FilesFromDropKeepsLongNames) {
  std::string longName = "C:\\" + std::string(300, 'n') + ".txt";
  HDROP drop = NewDropHandle({"C:\\A.TXT", longName}, POINT{0, 0}, true);
  int count = 0;
  std::string files;
  FilesFromDrop(drop, count, files);
  DragFinish(drop);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(files, "C:\\A.TXT" + std::string(1, '\0') + longName + '\0');
}

TEST_F(FileOps, SendToAFolderCopiesAndAFailureIsReported) {
  WriteFile(Linux("doc.txt"), "D");
  EXPECT_TRUE(SendToTarget(Win("doc.txt"), Win("dest")));
  EXPECT_EQ(ReadFile(Linux("dest/doc.txt")), "D");
  EXPECT_EQ(ReadFile(Linux("doc.txt")), "D");
  Boxes.clear();
  Answers = {IDOK, IDOK, IDOK};
  EXPECT_FALSE(SendToTarget(Win("doc.txt"), Win("noprogram.exe")));
  ASSERT_FALSE(Boxes.empty());
  EXPECT_NE(Boxes.back().find("Failed to send item(s) to \"" + Win("noprogram.exe") + "\""), std::string::npos);
  Answers.clear();
}

// A move onto a folder of another file system, as a drop makes it, removes a
// source only once its copy is there whole; when the target runs out of room
// half-way, the rest stays where it was and the folder keeps what it holds.
TEST_F(FileOps, MoveAcrossFileSystemsRemovesOnlyCheckedCopies) {
  if (!Mount("small", "size=1m,nr_inodes=4")) GTEST_SKIP() << "tmpfs mounts are not allowed here";
  fs::create_directories(Linux("small/target"));
  std::vector<std::string> names = {"1.txt", "2.txt", "3.txt", "4.txt"};
  for (const std::string& n : names) WriteFile(Linux("box/" + n), "text of " + n);
  Answers = {IDOK};
  EXPECT_FALSE(FileOperation(Win("box") + '\0', Win("small\\target"), FO_MOVE));
  int moved = 0;
  for (const std::string& n : names) {
    bool there = fs::exists(Linux("small/target/box/" + n));
    bool here = fs::exists(Linux("box/" + n));
    EXPECT_NE(there, here) << n;
    EXPECT_EQ(ReadFile(Linux(there ? "small/target/box/" + n : "box/" + n)), "text of " + n);
    moved += there;
  }
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, 4);
  EXPECT_TRUE(fs::is_directory(Linux("box")));
  for (const auto& e : fs::directory_iterator(Linux("small/target/box")))
    EXPECT_EQ(e.path().filename().string().find(".~copy-"), std::string::npos);
  ASSERT_FALSE(Boxes.empty());
  EXPECT_NE(Boxes.back().find("There is not enough free disk space."), std::string::npos) << Boxes.back();
}

// A folder on another file system goes to the Trash as a whole copy before
// anything is removed. When a mounted folder inside stops the removal part
// way, the Trash keeps what was removed (each file once, with its info file)
// and the rest stays where it was.
TEST_F(FileOps, ATrashedFolderThatCannotGoWholeKeepsWhatWent) {
  const std::string box = Name + "box";
  if (!Mount("away", "size=1m") || !Mount("away/" + box + "/share", "size=64k"))
    GTEST_SKIP() << "tmpfs mounts are not allowed here";
  const std::vector<std::string> names = {"a.txt", "b.txt", "sub/c.txt", "share/s.txt", "share/t.txt"};
  for (const std::string& n : names) {
    fs::create_directories(fs::path(Linux("away/" + box + "/" + n)).parent_path());
    WriteFile(Linux("away/" + box + "/" + n), "text of " + n);
  }
  Answers = {IDYES, IDOK};
  EXPECT_EQ(Run(FO_DELETE, Win("away\\" + box), "", FOF_ALLOWUNDO), static_cast<int>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(Answers.empty());
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    bool here = fs::exists(Linux("away/" + box + "/" + n));
    bool trashed = fs::exists(Trash + "/files/" + box + "/" + n);
    EXPECT_NE(here, trashed);
    EXPECT_EQ(ReadFile(here ? Linux("away/" + box + "/" + n) : Trash + "/files/" + box + "/" + n), "text of " + n);
    // The mounted folder's files went; the folder itself could not.
    EXPECT_TRUE(n.rfind("share/", 0) != 0 || trashed);
  }
  EXPECT_TRUE(fs::is_directory(Linux("away/" + box + "/share")));
  EXPECT_NE(ReadFile(Trash + "/info/" + box + ".trashinfo").find("Path=" + LinuxDir + "/away/" + box + "\n"),
            std::string::npos);
}

// Shell execution's Delete verb is the program's own deletion, question and all.
TEST_F(FileOps, TheDeleteVerbDeletesThroughTheFileOperation) {
  const std::string doc = "verb-" + Name + ".txt";
  WriteFile(Linux(doc), "x");
  Answers = {IDNO};
  EXPECT_EQ(ExecuteFile("Delete", Win(doc), ""), 0);
  EXPECT_TRUE(fs::exists(Linux(doc)));
  Answers = {IDYES};
  EXPECT_EQ(ExecuteFile("Delete", Win(doc), ""), 33);
  EXPECT_FALSE(fs::exists(Linux(doc)));
  EXPECT_EQ(ReadFile(Trash + "/files/" + doc), "x");
}

// Without a test's answers the question is the file operation's own dialog:
// Replace, Skip or Cancel, Skip keeping the file that is there.
TEST_F(FileOps, TheReplaceQuestionOffersReplaceSkipAndCancel) {
  SetMessageBoxResponderForTest(nullptr);
  WriteFile(Linux("q.txt"), "new");
  WriteFile(Linux("dest/q.txt"), "old");
  std::vector<std::string> buttons;
  std::string text;
  // Polled until the box is there: a box left open never returns.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    poll.stop();
    for (QLabel* l : box->findChildren<QLabel*>())
      if (l->text().contains("q.txt")) text = l->text().toStdString();
    QAbstractButton* skip = nullptr;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
      buttons.push_back(b->text().toStdString());
      if (b->text() == "&Skip") skip = b;
    }
    if (const char* shot = getenv("LUMORRA_SHOTS")) box->grab().save(QString(shot) + "/fileop-replace.png");
    if (skip) skip->click();
    else box->close();
  });
  poll.start();
  BOOL aborted = FALSE;
  EXPECT_EQ(Run(FO_COPY, Win("q.txt"), Win("dest"), FOF_ALLOWUNDO, &aborted), 0);
  poll.stop();
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ReadFile(Linux("dest/q.txt")), "old");
  EXPECT_NE(text.find("This folder already contains a file called 'q.txt'."), std::string::npos) << text;
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(buttons, (std::vector<std::string>{"&Replace", "&Skip", "Cancel"}));
}

}  // namespace
