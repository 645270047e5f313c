// The shell file operation of the stand-in and the program's wrapper of it:
// copies that ask before replacing, deletes to the freedesktop Trash or for good.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FileOperations.h"
#include "Forms.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "TestSupport.h"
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

  std::string Name, LinuxDir, Trash;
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

}  // namespace
