// Windows paths over Linux, files, drives, INI files and the system services of
// the stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Prefix.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinFileFacts.h"
#include "WinGdi.h"
#include "WinReg.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A fresh folder C:\Tn in the prefix for each test.
class WinPathTest : public ::testing::Test {
protected:
  // The static counter gives T1, T2 and so on within one run, so tests never meet each other's
  // files. Win and Linux name the same folder in the two notations, which lets a test change a
  // file on one side and look at it from the other.
  void SetUp() override {
    static int n = 0;
    Name = "T" + std::to_string(++n);
    Win = "C:\\" + Name;
    Linux = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(Linux);
  }
  // Rel may contain folders that do not exist yet, as in "Data/ReadMe.txt"; the tests count on
  // WriteFile to make them.
  void Touch(const std::string& Rel, const std::string& Text = "x") { WriteFile(Linux + "/" + Rel, Text); }
  std::string Name, Win, Linux;
};

// A result of 0 or one that does not fit comes back as the number in angle brackets, so a failed
// case shows its return value instead of stale buffer contents.
std::string Full(const std::string& P) {
  char buf[MAX_PATH + 1];
  DWORD n = GetFullPathName(P.c_str(), sizeof buf, buf, nullptr);
  return n && n < sizeof buf ? std::string(buf) : "<" + std::to_string(n) + ">";
}

// An empty string stands for failure, and the tests read GetLastError right after it to learn the
// reason.
std::string ShortOf(const std::string& P) {
  char buf[MAX_PATH + 1];
  return GetShortPathName(P.c_str(), buf, sizeof buf) ? std::string(buf) : "";
}

std::string LongOf(const std::string& P) {
  char buf[MAX_PATH + 1];
  return GetLongPathName(P.c_str(), buf, sizeof buf) ? std::string(buf) : "";
}

}  // namespace

TEST_F(WinPathTest, LookupIgnoresCaseAndKeepsTheDisksSpelling) {
  Touch("Data/ReadMe.txt");
  Touch("abc");
  Touch("ABC");
  EXPECT_EQ(WinToLinux(Win + "\\data\\README.TXT"), Linux + "/Data/ReadMe.txt");
  // Forward slashes and a lower-case drive letter have to reach the same file as the usual form.
  EXPECT_EQ(WinToLinux("c:/" + Name + "/DATA/readme.txt"), Linux + "/Data/ReadMe.txt");
  // The exact name first; otherwise the first match in byte order.
  EXPECT_EQ(WinToLinux(Win + "\\abc"), Linux + "/abc");
  EXPECT_EQ(WinToLinux(Win + "\\ABC"), Linux + "/ABC");
  // No file is spelt Abc, so both candidates match only without case; "ABC" sorts first because
  // 'A' is 0x41 and 'a' is 0x61.
  EXPECT_EQ(WinToLinux(Win + "\\Abc"), Linux + "/ABC");
  // A missing tail keeps its spelling; "." and ".." are taken lexically.
  EXPECT_EQ(WinToLinux(Win + "\\DATA\\New Folder\\x.TXT"), Linux + "/Data/New Folder/x.TXT");
  EXPECT_EQ(WinToLinux(Win + "\\data\\..\\Data\\.\\readme.txt"), Linux + "/Data/ReadMe.txt");
  // No drive link exists for Q, so there is no Linux path to give, and the result is empty rather
  // than a guess.
  EXPECT_EQ(WinToLinux("Q:\\anything"), "");
  EXPECT_EQ(WinToLinux(""), "");
  // An argument that is already an absolute Linux path passes through unchanged; only the Windows
  // form is translated.
  EXPECT_EQ(ArgToLinux("/etc/hostname"), "/etc/hostname");
  EXPECT_EQ(ArgToLinux(Win + "\\DATA"), Linux + "/Data");
}

TEST_F(WinPathTest, ShortNamesAreDeterministicAndAcceptedBack) {
  // The files are created out of byte order, and PROGRA~1 after the two long names that compete
  // for it, so the expected numbers can only come from the sorted listing and not from the order
  // of creation.
  for (const char* n : {"Program Files", "Programming", "readme.txt", "Long File Name.html", ".hidden",
                        "PROGRA~1", "Über Größe.text"})
    Touch(std::string("dir/") + n);
  // The short name drops spaces and leading dots, turns a letter outside ASCII into an underscore,
  // and keeps six characters plus a number and three of the extension. "Long File Name.html"
  // becomes LONGFI, ~1 and HTM. A name that already fits, like readme.txt, keeps its spelling and
  // case.
  struct Case {
    const char* Name;
    const char* Short;
  };
  // Byte order: ".hidden", "Long File Name.html", "PROGRA~1", "Program Files",
  // "Programming", "readme.txt", "Über Größe.text"; a real PROGRA~1 takes its number.
  const Case cases[] = {{".hidden", "HIDDEN~1"},          {"Long File Name.html", "LONGFI~1.HTM"},
                        {"Program Files", "PROGRA~2"},    {"Programming", "PROGRA~3"},
                        {"readme.txt", "readme.txt"},     {"PROGRA~1", "PROGRA~1"},
                        {"Über Größe.text", "_BERGR~1.TEX"}};
  for (const Case& c : cases) {
    std::string lng = Win + "\\dir\\" + c.Name;
    EXPECT_EQ(ShortOf(lng), "C:\\" + Name + "\\dir\\" + c.Short) << c.Name;
    // The reverse direction: a short name found nowhere on disk must resolve to the long one,
    // below a folder spelt in another case.
    EXPECT_EQ(WinToLinux(Win + "\\DIR\\" + c.Short), Linux + "/dir/" + c.Name) << c.Short;
    EXPECT_EQ(LongOf(ShortOf(lng)), "C:\\" + Name + "\\dir\\" + c.Name) << c.Name;
  }
  // The same listing gives the same names again.
  EXPECT_EQ(ShortOf(Win + "\\dir\\Programming"), "C:\\" + Name + "\\dir\\PROGRA~3");
  // Short names of missing paths fail; the long name of a short path in lower case works.
  EXPECT_EQ(ShortOf(Win + "\\dir\\missing file"), "");
  // The folder exists and only the last part is absent, so this is "file not found"; with the
  // folder absent too, the next check wants "path not found".
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ShortOf(Win + "\\nodir\\missing file"), "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(LongOf(Win + "\\DIR\\progra~2"), "C:\\" + Name + "\\dir\\Program Files");
  // A drive root has no name to shorten and comes back as it is.
  EXPECT_EQ(ShortOf("C:\\"), "C:\\");
}

TEST_F(WinPathTest, LinuxPathsBecomeDrivePaths) {
  const std::string p = PrefixDir();
  EXPECT_EQ(LinuxToWin(p + "/drive_c/WINDOWS/SendTo"), "C:\\WINDOWS\\SendTo");
  // Through the drive link itself, or through an outside link into the prefix.
  EXPECT_EQ(LinuxToWin(p + "/dosdevices/c:/WINDOWS/SendTo"), "C:\\WINDOWS\\SendTo");
  // The link lies outside the prefix, so the drive is found only if links in the path are resolved
  // before it is compared with the drive targets.
  std::string outside = testsupport::MakeTempDir("links") + "/win";
  fs::create_directory_symlink(p + "/drive_c/WINDOWS", outside);
  EXPECT_EQ(LinuxToWin(outside + "/SendTo"), "C:\\WINDOWS\\SendTo");
  EXPECT_EQ(LinuxToWin(p + "/drive_c"), "C:\\");
  // The tail need not exist: the part that does is matched to the drive and the rest is appended
  // with backslashes.
  EXPECT_EQ(LinuxToWin(p + "/drive_c/" + Name + "/not/yet"), Win + "\\not\\yet");
  // Z leads to the Linux root, so a path that no other drive covers still gets a drive letter.
  EXPECT_EQ(LinuxToWin("/etc/hostname"), "Z:\\etc\\hostname");
  EXPECT_EQ(LinuxToWin("/"), "Z:\\");

  // The longest target wins; on a tie the earlier letter.
  fs::create_directories(Linux + "/deep");
  // M and N both lead to this test's folder, a longer target than drive_c, so both beat C. Between
  // the two, M wins as the earlier letter, while N still works for look-ups in the other
  // direction.
  fs::create_directory_symlink(Linux, p + "/dosdevices/m:");
  fs::create_directory_symlink(Linux, p + "/dosdevices/n:");
  EXPECT_EQ(LinuxToWin(Linux + "/deep/f.txt"), "M:\\deep\\f.txt");
  EXPECT_EQ(WinToLinux("n:\\DEEP"), Linux + "/deep");
  // Left in place, these links would keep turning paths below this folder into M: paths, and the
  // round trip below expects C:.
  fs::remove(p + "/dosdevices/m:");
  fs::remove(p + "/dosdevices/n:");

  // Round trips keep the disk's spelling.
  Touch("Mixed Case/File.Txt");
  std::string l = WinToLinux(Win + "\\MIXED CASE\\file.txt");
  EXPECT_EQ(LinuxToWin(l), Win + "\\Mixed Case\\File.Txt");
}

TEST_F(WinPathTest, UncPathsGoThroughShareLinks) {
  const std::string p = PrefixDir();
  // A share is a link at dosdevices/unc/server/share; here it leads to the test's own folder, so
  // one file has both a drive path and a share path.
  fs::create_directories(p + "/dosdevices/unc/fileserver");
  fs::create_directory_symlink(Linux, p + "/dosdevices/unc/fileserver/Public");
  Touch("Report.doc");
  EXPECT_EQ(WinToLinux("\\\\FILESERVER\\public\\report.DOC"), Linux + "/Report.doc");
  // The share's target, drive_c/Tn, is longer than C's target, drive_c, so the UNC form wins even
  // for a path that does not exist.
  EXPECT_EQ(LinuxToWin(Linux + "/sub/x"), "\\\\fileserver\\Public\\sub\\x");
  EXPECT_EQ(WinToLinux("\\\\fileserver\\other\\x"), "");
  // A share with a link counts as a remote drive; an unknown server has no root at all.
  EXPECT_EQ(GetDriveType("\\\\fileserver\\public\\"), DRIVE_REMOTE);
  EXPECT_EQ(GetDriveType("\\\\nobody\\public\\"), DRIVE_NO_ROOT_DIR);
  // The share is the longer target; the drive still wins its own paths.
  EXPECT_EQ(LinuxToWin(p + "/drive_c/WINDOWS"), "C:\\WINDOWS");
  // Removes the share link itself and not the folder it leads to, since remove_all does not follow
  // symbolic links.
  fs::remove_all(p + "/dosdevices/unc");
}

// Listings and drive links are kept between look-ups; a folder or link whose
// time stamps are old must still show every later change.
TEST_F(WinPathTest, KeptListingsAndDriveLinksSeeChanges) {
  // Sets access and modification time to the same fixed moment in the past. AT_SYMLINK_NOFOLLOW
  // makes it act on a link itself, which the K: part needs. The change time cannot be set this
  // way; the system moves it to the present.
  auto age = [](const std::string& Path) {
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << Path;
  };
  age(Linux);
  EXPECT_EQ(WinToLinux(Win + "\\LATER.TXT"), Linux + "/LATER.TXT");  // missing: listed and kept
  // The absent name was looked up just before, so a listing without Later.txt may be held;
  // creating the file must make it out of date.
  Touch("Later.txt");
  EXPECT_EQ(WinToLinux(Win + "\\LATER.TXT"), Linux + "/Later.txt");
  // Ages the folder again so that the next look-up lists it with old stamps, and the rename after
  // it has to be noticed all the same.
  age(Linux);
  EXPECT_EQ(WinToLinux(Win + "\\later.TXT"), Linux + "/Later.txt");
  fs::rename(Linux + "/Later.txt", Linux + "/Renamed.txt");
  EXPECT_EQ(WinToLinux(Win + "\\RENAMED.TXT"), Linux + "/Renamed.txt");

  const std::string p = PrefixDir();
  fs::create_directories(Linux + "/one/Mark1");
  fs::create_directories(Linux + "/two/Mark2");
  const std::string link = p + "/dosdevices/k:";
  fs::create_directory_symlink(Linux + "/one", link);
  age(link);
  EXPECT_EQ(WinToLinux("K:\\MARK1"), Linux + "/one/Mark1");
  fs::remove(link);
  // The new link has the same name and, once aged, the same modification time as the old one, so
  // that time alone cannot show that K now leads to another folder.
  fs::create_directory_symlink(Linux + "/two", link);
  age(link);
  EXPECT_EQ(WinToLinux("K:\\MARK2"), Linux + "/two/Mark2");
  // The folder the link leads to replaced under the same name.
  fs::rename(Linux + "/two", Linux + "/gone");
  // The link is untouched here and its text still reads the same; only the folder behind it is a
  // different one, so what was kept about the old folder must not be used.
  fs::create_directories(Linux + "/two/Mark3");
  EXPECT_EQ(WinToLinux("K:\\MARK3"), Linux + "/two/Mark3");
  fs::remove(link);
  // With the link gone the letter is unknown again, even though it was resolved a moment ago.
  EXPECT_EQ(WinToLinux("K:\\MARK3"), "");
}

TEST_F(WinPathTest, AScopeAsksFileFactsOnceAndForgetsThemWhenItCloses) {
  auto attrs = [&](const std::string& Rel) { return GetFileAttributes((Win + "\\" + Rel).c_str()); };
  Touch("kept.txt");
  Touch("Marked.txt");
  // Some file systems refuse user attributes; the checks that need them are then skipped and the
  // rest of the test still runs.
  bool xattrs = setxattr((Linux + "/Marked.txt").c_str(), "user.DOSATTRIB", "0x0", 3, 0) == 0;
  {
    // Opened after the files are made; the two look-ups that follow fix the answers that must hold
    // until the closing brace.
    TFileFactsScope facts;
    EXPECT_EQ(attrs("KEPT.TXT"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(attrs("marked.txt"), FILE_ATTRIBUTE_NORMAL);
    // Changed behind the stand-in's back: the scope answers what it saw first.
    fs::remove(Linux + "/kept.txt");
    // 0x2 is the hidden bit, so once the scope has closed the file must report
    // FILE_ATTRIBUTE_HIDDEN.
    if (xattrs) setxattr((Linux + "/Marked.txt").c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    EXPECT_EQ(attrs("KEPT.TXT"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(attrs("marked.txt"), FILE_ATTRIBUTE_NORMAL);
    { TFileFactsScope inner; }
    EXPECT_EQ(attrs("KEPT.TXT"), FILE_ATTRIBUTE_NORMAL) << "an inner scope's end forgets nothing";
    DWORD other = 0;
    // The join comes before the check, so other is written by then. The deleted file is seen as
    // gone here because the held facts belong to the thread that opened the scope.
    std::thread([&] { other = attrs("KEPT.TXT"); }).join();
    EXPECT_EQ(other, INVALID_FILE_ATTRIBUTES) << "another thread has no scope";
  }
  for (bool inNextScope : {false, true}) {
    // The optional keeps a scope open for the whole turn when inNextScope is set and opens none
    // otherwise; both turns must see the real state, so nothing leaks from the closed scope into a
    // new one.
    std::optional<TFileFactsScope> next;
    if (inNextScope) next.emplace();
    EXPECT_EQ(attrs("KEPT.TXT"), INVALID_FILE_ATTRIBUTES) << inNextScope;
    if (xattrs) {
      EXPECT_EQ(attrs("marked.txt"), FILE_ATTRIBUTE_HIDDEN) << inNextScope;
    }
  }

  // What the stand-in changes itself is seen at once inside a scope.
  Touch("a.txt");
  Touch("b.txt");
  Touch("c.txt");
  fs::create_directories(Linux + "/Empty");
  // Each row names a change, the path to look at, and its attributes before and after. The paths
  // differ in case from the names on disk, so a change has to update the fact held for the file
  // and not for one spelling.
  struct Row {
    const char* Change;
    std::function<bool()> Make;
    const char* Looked;
    DWORD Before, After;
  };
  const std::string w = Win + "\\";
  // The order matters for c.txt: it is copied while it has no attributes, and only the last row
  // makes it read-only.
  const Row rows[] = {
      {"CreateDirectory", [&] { return CreateDirectory((w + "New").c_str(), nullptr) != 0; }, "NEW",
       INVALID_FILE_ATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY},
      {"RemoveDirectory", [&] { return RemoveDirectory((w + "Empty").c_str()) != 0; }, "empty",
       FILE_ATTRIBUTE_DIRECTORY, INVALID_FILE_ATTRIBUTES},
      {"DeleteFile", [&] { return DeleteFile((w + "a.txt").c_str()) != 0; }, "A.TXT", FILE_ATTRIBUTE_NORMAL,
       INVALID_FILE_ATTRIBUTES},
      {"MoveFile", [&] { return MoveFile((w + "b.txt").c_str(), (w + "moved.txt").c_str()) != 0; }, "MOVED.TXT",
       INVALID_FILE_ATTRIBUTES, FILE_ATTRIBUTE_NORMAL},
      {"CopyFile", [&] { return CopyFile((w + "c.txt").c_str(), (w + "copy.txt").c_str(), TRUE) != 0; },
       "COPY.TXT", INVALID_FILE_ATTRIBUTES, FILE_ATTRIBUTE_NORMAL},
      {"SetFileAttributes", [&] { return SetFileAttributes((w + "c.txt").c_str(), FILE_ATTRIBUTE_READONLY) != 0; },
       "C.TXT", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY},
  };
  // The look before the change puts an answer into the scope, and without it the look afterwards
  // would prove nothing. Where Before is INVALID_FILE_ATTRIBUTES, it is the held "does not exist"
  // that has to be dropped.
  for (const Row& r : rows) {
    TFileFactsScope facts;
    EXPECT_EQ(attrs(r.Looked), r.Before) << r.Change;
    ASSERT_TRUE(r.Make()) << r.Change;
    EXPECT_EQ(attrs(r.Looked), r.After) << r.Change;
  }
  // Takes back the read-only state that the last row left on c.txt.
  SetFileAttributes((w + "c.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WinPathTest, InAScopeEverySpellingOfAPathIsTheSameFileAndRelativeOnesFollowTheCurrentFolder) {
  fs::create_directories(Linux + "/Sub");
  fs::create_directories(Linux + "/Other");
  Touch("Sub/f.txt");
  // The current folder belongs to the whole process, so it is noted here and set back at the end
  // for the tests that follow.
  char before[MAX_PATH + 1];
  GetCurrentDirectory(sizeof before, before);
  TFileFactsScope facts;
  struct Row {
    const char* CurrentFolder;  // below Win, or nullptr to keep it
    std::string Path;
    DWORD Expected;
  };
  // One scope covers all rows. "f.txt" is found in Sub, absent in Other and found again in Sub, so
  // a fact held under the text as given would be wrong by the second use; it has to be held under
  // the full path. "C:f.txt" follows the current folder on C in the same way.
  const Row rows[] = {
      {nullptr, Win + "\\Sub\\f.txt", FILE_ATTRIBUTE_NORMAL},
      {nullptr, Win + "/sub/../Other/..\\SUB\\F.TXT", FILE_ATTRIBUTE_NORMAL},
      {nullptr, Win + "\\Other\\f.txt", INVALID_FILE_ATTRIBUTES},
      {"\\Sub", "f.txt", FILE_ATTRIBUTE_NORMAL},
      {nullptr, "C:f.txt", FILE_ATTRIBUTE_NORMAL},
      {"\\Other", "f.txt", INVALID_FILE_ATTRIBUTES},
      {nullptr, "C:f.txt", INVALID_FILE_ATTRIBUTES},
      {nullptr, "..\\Sub\\f.txt", FILE_ATTRIBUTE_NORMAL},
      {"\\Sub", "f.txt", FILE_ATTRIBUTE_NORMAL},
      {nullptr, Win + "\\Sub", FILE_ATTRIBUTE_DIRECTORY},
  };
  for (const Row& r : rows) {
    if (r.CurrentFolder) {
      ASSERT_TRUE(SetCurrentDirectory((Win + r.CurrentFolder).c_str())) << r.CurrentFolder;
    }
    EXPECT_EQ(GetFileAttributes(r.Path.c_str()), r.Expected) << r.Path;
  }
  SetCurrentDirectory(before);
}

TEST(FullPathName, NormalisesAsWindowsDoes) {
  // Given in lower case, but the folder is reported back in the disk's spelling.
  ASSERT_TRUE(SetCurrentDirectory("c:\\windows\\system"));
  char cwd[MAX_PATH + 1];
  GetCurrentDirectory(sizeof cwd, cwd);
  EXPECT_STREQ(cwd, "C:\\WINDOWS\\SYSTEM");
  struct Case {
    const char* In;
    const char* Out;
  };
  // This works on text alone, so the paths need not exist. ".." stops at a drive root or at server
  // and share, a doubled backslash shrinks to one, a closing backslash is kept, and the drive
  // letter keeps its case. "D:x" becomes D:\x, as no current folder was set on D.
  const Case cases[] = {
      {"a.txt", "C:\\WINDOWS\\SYSTEM\\a.txt"},
      {"..\\x", "C:\\WINDOWS\\x"},
      {"\\x\\.\\y\\..\\z", "C:\\x\\z"},
      {"C:\\..\\..", "C:\\"},
      {"c:/a/b/", "c:\\a\\b\\"},
      {"C:\\a\\\\b", "C:\\a\\b"},
      {"C:\\a\\.", "C:\\a"},
      {"C:", "C:\\WINDOWS\\SYSTEM"},
      {"C:cfg", "C:\\WINDOWS\\SYSTEM\\cfg"},
      {"D:x", "D:\\x"},
      {"\\\\srv\\sh\\a\\..\\b", "\\\\srv\\sh\\b"},
      {"\\\\srv\\sh\\..\\..", "\\\\srv\\sh\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(Full(c.In), c.Out) << c.In;

  char buf[MAX_PATH + 1];
  char* part = nullptr;
  // 3 characters for the root, 4 for "dir\" and 8 for "file.ext" make 15; the ending zero is not
  // counted when the call succeeds. The part pointer points to the last component.
  ASSERT_EQ(GetFullPathName("C:\\dir\\file.ext", sizeof buf, buf, &part), 15u);
  EXPECT_STREQ(part, "file.ext");
  // A path that ends in a backslash has no file part, so the pointer is cleared rather than left
  // at its former value.
  GetFullPathName("C:\\dir\\", sizeof buf, buf, &part);
  EXPECT_EQ(part, nullptr);
  // 261 characters do not fit into 261 bytes: the size needed comes back, nothing is written.
  std::string longPath = "C:\\" + std::string(258, 'a');
  // Clearing the first byte makes any write by the failing call visible.
  buf[0] = 0;
  // On failure the count includes the ending zero: 3 + 258 + 1 = 262. The next check is the
  // largest path that fits, 260 characters and the zero in 261 bytes, and returns 260.
  EXPECT_EQ(GetFullPathName(longPath.c_str(), sizeof buf, buf, nullptr), 262u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetFullPathName(longPath.substr(0, 260).c_str(), sizeof buf, buf, nullptr), 260u);
  EXPECT_EQ(GetFullPathName("", sizeof buf, buf, nullptr), 0u);

  EXPECT_FALSE(SetCurrentDirectory("C:\\no such folder"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // System.ini may exist, but a file cannot become the current folder.
  EXPECT_FALSE(SetCurrentDirectory("C:\\WINDOWS\\System.ini"));
  // The root is reported with its backslash. It also stays the current folder of the process after
  // this test.
  ASSERT_TRUE(SetCurrentDirectory("C:\\"));
  GetCurrentDirectory(sizeof cwd, cwd);
  EXPECT_STREQ(cwd, "C:\\");
}

TEST_F(WinPathTest, FileAttributes) {
  Touch("plain.txt");
  Touch(".profile");
  fs::create_directories(Linux + "/Folder");
  EXPECT_EQ(GetFileAttributes((Win + "\\PLAIN.TXT").c_str()), FILE_ATTRIBUTE_NORMAL);
  // A leading dot alone makes a file hidden, without any stored attribute.
  EXPECT_EQ(GetFileAttributes((Win + "\\.profile").c_str()), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributes((Win + "\\folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes((Win + "\\gone.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributes((Win + "\\gone\\gone.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  ASSERT_TRUE(SetFileAttributes((Win + "\\plain.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes((Win + "\\plain.txt").c_str()), FILE_ATTRIBUTE_READONLY);
  struct stat st;
  ASSERT_EQ(stat((Linux + "/plain.txt").c_str(), &st), 0);
  // Read-only is carried over to the Linux mode by removing the write bits of owner, group and
  // others.
  EXPECT_EQ(st.st_mode & 0222, 0u);  // nobody may write
  // Linux would allow this, because unlinking depends on the rights to the folder and not to the
  // file; the refusal has to come from a check of the attribute.
  EXPECT_FALSE(DeleteFile((Win + "\\plain.txt").c_str()));  // read-only files stay
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributes((Win + "\\plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes((Win + "\\plain.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFile((Win + "\\plain.txt").c_str()));
  EXPECT_FALSE(fs::exists(Linux + "/plain.txt"));
  EXPECT_FALSE(SetFileAttributes((Win + "\\plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(WinPathTest, CopyMoveDelete) {
  Touch("a.txt", "first");
  Touch("b.txt", "second");
  // b is spelt unlike the file on disk, so overwriting through it must hit b.txt and not create a
  // second file B.TXT.
  const std::string a = Win + "\\a.txt", b = Win + "\\B.TXT", c = Win + "\\c.txt";
  // The overwrite rule.
  EXPECT_FALSE(CopyFile(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadFile(Linux + "/b.txt"), "second");
  EXPECT_TRUE(CopyFile(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(ReadFile(Linux + "/b.txt"), "first");
  EXPECT_TRUE(CopyFile(a.c_str(), c.c_str(), TRUE));
  EXPECT_EQ(ReadFile(Linux + "/c.txt"), "first");
  EXPECT_FALSE(CopyFile((Win + "\\none").c_str(), c.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  SetFileAttributes(c.c_str(), FILE_ATTRIBUTE_READONLY);
  // FALSE permits overwriting, but a read-only target still refuses.
  EXPECT_FALSE(CopyFile(b.c_str(), c.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetFileAttributes(c.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Moves never replace; a change of case only is a rename.
  EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The target resolves to the source itself, so the "already exists" test must not apply here,
  // unlike in the move onto b.txt above.
  EXPECT_TRUE(MoveFile(a.c_str(), (Win + "\\A.TXT").c_str()));
  EXPECT_TRUE(fs::exists(Linux + "/A.TXT"));
  EXPECT_FALSE(fs::exists(Linux + "/a.txt"));
  // No folder "moved" exists; ".." is taken out of the text before the disk is asked, so the
  // target is simply d.txt.
  EXPECT_TRUE(MoveFile((Win + "\\a.txt").c_str(), (Win + "\\moved\\..\\d.txt").c_str()));
  EXPECT_EQ(ReadFile(Linux + "/d.txt"), "first");
  EXPECT_FALSE(MoveFile((Win + "\\d.txt").c_str(), (Win + "\\no\\such\\d.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // Folders.
  EXPECT_TRUE(CreateDirectory((Win + "\\Sub").c_str(), nullptr));
  // SUB and Sub are one folder to Windows, although Linux would allow both side by side.
  EXPECT_FALSE(CreateDirectory((Win + "\\SUB").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectory((Win + "\\x\\y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(MoveFile((Win + "\\sub").c_str(), (Win + "\\Sub2").c_str()));
  EXPECT_TRUE(CopyFile(b.c_str(), (Win + "\\sub2\\b.txt").c_str(), TRUE));
  // DeleteFile is for files only, and RemoveDirectory below refuses as long as b.txt is inside.
  EXPECT_FALSE(DeleteFile((Win + "\\Sub2").c_str()));
  EXPECT_FALSE(RemoveDirectory((Win + "\\Sub2").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(DeleteFile((Win + "\\sub2\\B.txt").c_str()));
  EXPECT_TRUE(RemoveDirectory((Win + "\\SUB2").c_str()));
  EXPECT_FALSE(fs::exists(Linux + "/Sub2"));
  EXPECT_FALSE(DeleteFile((Win + "\\sub2\\B.txt").c_str()));
  // The folder itself is gone by now, so the error is about the path and not the file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Drives, LettersTypesAndVolumes) {
  // Bit 0 is A, so bit 2 is C, bit 25 is Z and bit 16 is Q.
  DWORD mask = GetLogicalDrives();
  EXPECT_TRUE(mask & (1u << 2));
  EXPECT_TRUE(mask & (1u << 25));
  EXPECT_FALSE(mask & (1u << 16));
  EXPECT_EQ(GetDriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
  // Only a root has a drive type; a folder on an existing drive gives DRIVE_NO_ROOT_DIR.
  EXPECT_EQ(GetDriveType("C:\\WINDOWS\\"), DRIVE_NO_ROOT_DIR);
  // The type depends on the machine that runs the test, so only its range is checked. It is kept
  // to show later that an unusable registry value falls back to it.
  UINT fromMounts = GetDriveType("C:\\");
  EXPECT_GE(fromMounts, DRIVE_REMOVABLE);
  EXPECT_LE(fromMounts, DRIVE_RAMDISK);
  EXPECT_NE(fromMounts, DRIVE_REMOTE);

  // The registry's word wins over the mount table.
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const struct {
    const char* Value;
    UINT Type;
  } overrides[] = {{"remote", DRIVE_REMOTE}, {"Removable", DRIVE_REMOVABLE}, {"cdrom", DRIVE_CDROM},
                   {"ramdisk", DRIVE_RAMDISK}, {"fixed", DRIVE_FIXED}};
  for (const auto& o : overrides) {
    // The length counts the ending zero, as REG_SZ data should. "Removable" with a capital shows
    // that the words are compared without case, and "C:" without a backslash is accepted as a
    // root.
    RegSetValueEx(key, "C:", 0, REG_SZ, reinterpret_cast<const BYTE*>(o.Value), std::strlen(o.Value) + 1);
    EXPECT_EQ(GetDriveType("c:\\"), o.Type) << o.Value;
    EXPECT_EQ(GetDriveType("C:"), o.Type) << o.Value;
  }
  // 9 is the 8 letters of the word and the ending zero.
  RegSetValueEx(key, "C:", 0, REG_SZ, reinterpret_cast<const BYTE*>("nonsense"), 9);
  EXPECT_EQ(GetDriveType("C:\\"), fromMounts);
  // The value would otherwise go on deciding the type of C for later tests.
  RegDeleteValue(key, "C:");
  RegCloseKey(key);

  char label[MAX_PATH + 1] = "junk";
  char fsName[32] = {};
  DWORD serial = 0, maxLen = 0, flags = 0;
  EXPECT_TRUE(GetVolumeInformation("C:\\", label, sizeof label, &serial, &maxLen, &flags, fsName, sizeof fsName));
  EXPECT_GT(maxLen, 0u);
  EXPECT_NE(std::string(fsName), "");
  EXPECT_FALSE(GetVolumeInformation("Q:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(SetVolumeLabel("C:\\", "NEW"));
  unsigned long long avail = 0, total = 0, free = 0;
  EXPECT_TRUE(GetDiskFreeSpaceEx("C:\\WINDOWS", &avail, &total, &free));
  EXPECT_GT(total, 0ull);
  EXPECT_LE(avail, total);
  EXPECT_LE(free, total);
  EXPECT_FALSE(GetDiskFreeSpaceEx("Q:\\", &avail, &total, &free));
}

TEST(Drives, DanglingLetterHasNoRoot) {
  std::string link = PrefixDir() + "/dosdevices/r:";
  fs::create_directory_symlink("/nonexistent/cdrom", link);
  // Bit 17 is R. The letter is listed because the link exists, but with no folder behind it there
  // is no root and no volume.
  EXPECT_TRUE(GetLogicalDrives() & (1u << 17));
  EXPECT_EQ(GetDriveType("R:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_FALSE(GetVolumeInformation("R:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  fs::remove(link);
}

TEST(IniFiles, ReadWithWindowsRules) {
  std::string file = PrefixDir() + "/drive_c/WINDOWS/Test.ini";
  // The file holds two boot sections that differ only in case, blanks around names and values, a
  // quoted value and an empty one; the checks below rely on each of these.
  WriteFile(file,
            "; a comment\r\n[Boot]\r\nScrnSave.EXE = C:\\WINDOWS\\SYSTEM\\x.scr \r\nQuoted=\" padded \"\r\n"
            "Empty=\r\n\r\n[boot]\r\nLater=ignored\r\n[Other]\r\nkey=other\r\n");
  char buf[MAX_PATH + 1];
  // Joins the returned length and the buffer, so one comparison checks both. The bare name
  // "test.INI" is looked for in the Windows folder, without regard to case.
  auto get = [&](const char* Sec, const char* Key, const char* Def, DWORD Size = MAX_PATH + 1) {
    DWORD n = GetPrivateProfileString(Sec, Key, Def, buf, Size, "test.INI");
    return std::to_string(n) + ":" + std::string(buf);
  };
  EXPECT_EQ(get("boot", "scrnsave.exe", "def"), "23:C:\\WINDOWS\\SYSTEM\\x.scr");
  // One pair of quotes is removed and the blanks inside survive: 6 letters and 2 blanks make 8.
  // Without quotes, as for ScrnSave.EXE, outer blanks are cut.
  EXPECT_EQ(get("BOOT", "Quoted", ""), "8: padded ");
  // A key that is present but empty gives the empty value; the default is only for a key that is
  // not found.
  EXPECT_EQ(get("boot", "Empty", "def"), "0:");
  EXPECT_EQ(get("boot", "Later", "def"), "3:def");  // only the first section counts
  // Trailing blanks are cut from the default as well, leaving 3 characters.
  EXPECT_EQ(get("boot", "missing", "def  "), "3:def");
  EXPECT_EQ(get("nosection", "key", nullptr), "0:");
  EXPECT_EQ(get("other", "KEY", ""), "5:other");
  // Cut to Size - 1.
  EXPECT_EQ(get("other", "key", "", 4), "3:oth");
  EXPECT_EQ(GetPrivateProfileString("boot", "x", "d", buf, 0, "test.ini"), 0u);
  // Lists of sections and keys, each ending in #0, the whole in a second #0.
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "Test.ini");
  // 5 + 5 + 6 = 16 bytes with one zero for each name; the closing second zero is not counted. Both
  // boot sections are listed, although only the first is searched for keys.
  EXPECT_EQ(std::string(buf, n), std::string("Boot\0boot\0Other\0", 16));
  n = GetPrivateProfileString("boot", nullptr, "", buf, sizeof buf, "Test.ini");
  // 13 + 7 + 6 = 26 bytes are returned, and reading one more includes the closing zero, which
  // makes 27.
  EXPECT_EQ(std::string(buf, n + 1), std::string("ScrnSave.EXE\0Quoted\0Empty\0\0", 27));
  n = GetPrivateProfileString("boot", nullptr, "", buf, 10, "Test.ini");
  // A list that is cut returns Size - 2, here 8, because two zeros must still fit: "ScrnSave" and
  // both zeros fill the 10 bytes.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(buf, 10), std::string("ScrnSave\0\0", 10));
  // A missing file gives the default.
  EXPECT_EQ(GetPrivateProfileString("a", "b", "dflt", buf, sizeof buf, "C:\\nowhere\\x.ini"), 4u);
  EXPECT_STREQ(buf, "dflt");
}

TEST(IniFiles, WritesKeepTheRestOfTheFile) {
  const char* file = "C:\\WINDOWS\\WinInit.Ini";
  std::string linux = PrefixDir() + "/drive_c/WINDOWS/WinInit.Ini";
  // The file is created on the first write, with Windows line ends.
  EXPECT_TRUE(WritePrivateProfileString("Rename", "NUL", "C:\\WINDOWS\\TEMP\\Delete.exe", file));
  EXPECT_EQ(ReadFile(linux), "[Rename]\r\nNUL=C:\\WINDOWS\\TEMP\\Delete.exe\r\n");
  EXPECT_TRUE(WritePrivateProfileString("Other", "a", "1", "wininit.ini"));
  // Section and key are found without regard to case and keep the spelling of the first write;
  // only the value changes.
  EXPECT_TRUE(WritePrivateProfileString("RENAME", "nul", "x", file));
  // A new key goes to the end of its own section, so it lands before [Other] and not at the end of
  // the file.
  EXPECT_TRUE(WritePrivateProfileString("rename", "second", "y", file));
  EXPECT_EQ(ReadFile(linux), "[Rename]\r\nNUL=x\r\nsecond=y\r\n[Other]\r\na=1\r\n");
  // A null value removes the key, and a null key in the next call removes the whole section with
  // its heading.
  EXPECT_TRUE(WritePrivateProfileString("Rename", "NUL", nullptr, file));
  EXPECT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, file));
  EXPECT_EQ(ReadFile(linux), "[Rename]\r\nsecond=y\r\n");
  // A file with Linux line ends keeps them.
  WriteFile(linux, "[A]\nk=v\n");
  EXPECT_TRUE(WritePrivateProfileString("a", "k2", "v2", file));
  EXPECT_EQ(ReadFile(linux), "[A]\nk=v\nk2=v2\n");
  EXPECT_FALSE(WritePrivateProfileString("a", "k", "v", "C:\\no such\\x.ini"));
}

TEST(System, UserVersionMetricsCom) {
  char name[MAX_PATH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserName(name, &size));
  // The size returned includes the ending zero. The call with too small a buffer reports the same
  // number, so a caller can allocate it and try again.
  EXPECT_EQ(size, std::strlen(name) + 1);
  DWORD small = 1;
  EXPECT_FALSE(GetUserName(name, &small));
  EXPECT_EQ(small, size);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  OSVERSIONINFO v;
  ASSERT_TRUE(GetVersionEx(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  // The platform is overridden for the whole process, so it has to be set back to 0 before other
  // tests run.
  SetVersionPlatformForTest(VER_PLATFORM_WIN32_NT);
  ASSERT_TRUE(GetVersionEx(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  SetVersionPlatformForTest(0);
  // A size that does not match the structure must make the call fail.
  v.dwOSVersionInfoSize = 10;
  EXPECT_FALSE(GetVersionEx(&v));

  SetNetworkPresentForTest(1);
  EXPECT_EQ(GetSystemMetrics(SM_NETWORK) & 1, 1);
  SetNetworkPresentForTest(0);
  EXPECT_EQ(GetSystemMetrics(SM_NETWORK) & 1, 0);
  SetNetworkPresentForTest(-1);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);

  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A repeated call gives S_FALSE but still counts, so it needs its own CoUninitialize. S_OK after
  // two of those shows that the count is back at zero.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();

  DWORD t0 = GetTickCount();
  Sleep(20);
  // 19 instead of 20 allows for rounding to whole milliseconds; the unsigned difference stays
  // right even if the counter wraps.
  EXPECT_GE(GetTickCount() - t0, 19u);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  // On Linux the main thread's id equals the process id, so this holds only while the test runs on
  // that thread.
  EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(getpid()));  // the main thread
}

TEST(ShellAllocator, CountsBlocksAndFailsOnRequest) {
  IMalloc* m = nullptr;
  ASSERT_EQ(SHGetMalloc(&m), S_OK);
  // Other code may hold blocks already, so the checks compare with this count and not with zero.
  long base = ShellAllocLiveCount();
  void* p = m->Alloc(10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(m->GetSize(p), 10u);
  EXPECT_EQ(ShellAllocLiveCount(), base + 1);
  // The block may move, so p is replaced; it is still one block, and the count stays at base + 1.
  p = m->Realloc(p, 1000);
  EXPECT_EQ(m->GetSize(p), 1000u);
  EXPECT_EQ(ShellAllocLiveCount(), base + 1);
  m->Free(p);
  m->Free(nullptr);
  EXPECT_EQ(ShellAllocLiveCount(), base);
  // The first flag makes SHGetMalloc fail, the second makes Alloc fail. A failed Alloc must not be
  // counted.
  ShellAllocFailForTest(false, true);
  EXPECT_EQ(m->Alloc(4), nullptr);
  EXPECT_EQ(ShellAllocLiveCount(), base);
  ShellAllocFailForTest(true, false);
  // Starts as a non-null value that is never followed, so the check shows that the failing call
  // clears the pointer.
  IMalloc* none = reinterpret_cast<IMalloc*>(1);
  EXPECT_EQ(SHGetMalloc(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  // Both flags are global and would make later tests fail to allocate.
  ShellAllocFailForTest(false, false);
  m->Release();
}

TEST(Display, DepthAndModeChanges) {
  HDC dc = GetDC(0);
  ASSERT_NE(dc, 0u);
  EXPECT_GT(GetDeviceCaps(dc, BITSPIXEL), 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  SetScreenBitsPerPixelForTest(8);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  // 0 ends the override of the colour depth.
  SetScreenBitsPerPixelForTest(0);
  EXPECT_EQ(ReleaseDC(0, dc), 1);

  DEVMODE mode;
  mode.dmFields = DM_BITSPERPEL;
  mode.dmBitsPerPel = 16;
  // With no results set, both the trial and the real change are refused, and neither counts as a
  // change.
  EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_TEST), DISP_CHANGE_FAILED);
  EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_FAILED);
  EXPECT_EQ(DisplayChangeCountForTest(), 0);
  // The first result answers CDS_TEST, the second a real change. Only the real one is counted and
  // remembered, even though it answers "restart needed".
  SetDisplayChangeResultsForTest(DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_RESTART);
  EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(DisplayChangeCountForTest(), 0);
  EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_RESTART);
  EXPECT_EQ(DisplayChangeCountForTest(), 1);
  EXPECT_EQ(LastDisplayChangeForTest().dmBitsPerPel, 16u);
}

// A drive on a RAM file system (where the machine has one): its type comes from
// the mount table, and moves across file systems copy files and refuse folders.
TEST(Drives, MountTableAndMovesAcrossFileSystems) {
  // An array and not a pointer to a literal, because mkdtemp writes the unique name over the X's.
  char templ[] = "/dev/shm/lumorra-test-XXXXXX";
  if (!mkdtemp(templ)) GTEST_SKIP() << "no /dev/shm";
  const std::string shm = templ;
  const std::string link = PrefixDir() + "/dosdevices/s:";
  fs::create_directory_symlink(shm, link);
  EXPECT_EQ(GetDriveType("S:\\"), DRIVE_RAMDISK);

  const std::string c = PrefixDir() + "/drive_c/cross";
  WriteFile(c + "/file.txt", "payload");
  fs::create_directories(c + "/folder");
  // A rename cannot cross file systems, so the file is copied and the source deleted; both halves
  // are checked.
  EXPECT_TRUE(MoveFile("C:\\cross\\file.txt", "S:\\file.txt"));
  EXPECT_EQ(ReadFile(shm + "/file.txt"), "payload");
  EXPECT_FALSE(fs::exists(c + "/file.txt"));
  // A folder is refused instead of being copied, and the source must still be there afterwards.
  EXPECT_FALSE(MoveFile("C:\\cross\\folder", "S:\\folder"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
  EXPECT_TRUE(fs::is_directory(c + "/folder"));
  // Z covers this path as well through the Linux root, but the target of S is longer and wins.
  EXPECT_EQ(LinuxToWin(shm + "/file.txt"), "S:\\file.txt");

  // The link goes first, so S never points to a folder that has been removed.
  fs::remove(link);
  fs::remove_all(shm);
}
