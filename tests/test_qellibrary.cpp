// The general library: text helpers, directories, drives, INI values, start and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Forms.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinGdi.h"
#include "WinReg.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

using Fn1 = void (*)(const std::string&, std::string&);

// The result starts as a marker text, so a helper that returns without writing its output shows up
// as "<untouched>" and cannot pass for one that gave an empty string.
std::string Call(Fn1 F, const std::string& S) {
  std::string r = "<untouched>";
  F(S, r);
  return r;
}

std::string Add(const std::string& D, const std::string& N) {
  std::string r;
  AddPath(D, N, r);
  return r;
}

// Name and extension are joined with a bar so that one comparison checks both and shows where the
// cut fell: a file without an extension ends in "|".
std::string Split(const std::string& P) {
  std::string n, e;
  SplitExt(P, n, e);
  return n + "|" + e;
}

std::string Two(int N) {
  std::string s;
  TwoDigitStr(N, s);
  return s;
}

// Pos is a local copy handed to each PrevPathElement call in turn, so the position reached by one
// step is where the next begins. The collected results therefore grow leftwards from the last
// element.
std::vector<std::string> Steps(const std::string& Path, int Pos, int Count) {
  std::vector<std::string> out;
  for (int i = 0; i < Count; ++i) {
    std::string e;
    PrevPathElement(Path, Pos, e);
    out.push_back(e);
  }
  return out;
}

// Boxes shown while one of these lives.
struct BoxRecorder {
  // The responder holds this object's address, so a recorder has to stay where it was made while
  // it is installed. Answering IDOK lets the code that asked for the box go on without a user.
  BoxRecorder() {
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string& Caption, UINT) {
      Boxes.push_back(Caption + ": " + Text);
      return IDOK;
    });
  }
  // This clears the responder and does not bring back an earlier one, so two recorders should not
  // overlap in life.
  ~BoxRecorder() { SetMessageBoxResponderForTest(nullptr); }
  // One entry per box in the order shown, as "caption: text".
  std::vector<std::string> Boxes;
};

}  // namespace

TEST(QelLibraryText, Helpers) {
  struct Case {
    std::string Got, Want;
  };
  // The calls run while this table is filled, before the first comparison. AddPath puts in a
  // backslash when neither side has one, but does not merge two: "C:\Dir\" with "\File" keeps
  // both. ExtractDir also resolves "..", so C:\Tools\..\Apps\App.exe gives C:\Apps, and a root
  // keeps its final backslash.
  const Case cases[] = {
      {Add("C:\\", "File"), "C:\\File"},
      {Add("C:\\Dir", "\\File"), "C:\\Dir\\File"},
      {Add("C:\\Dir\\", "\\File"), "C:\\Dir\\\\File"},
      {Add("C:\\Dir", "File"), "C:\\Dir\\File"},
      {Add("C:\\Dir", ""), "C:\\Dir"},
      {Add("", "File"), "File"},
      {Call(ExtractDir, "C:\\Tools\\App.exe"), "C:\\Tools"},
      {Call(ExtractDir, "C:\\App.exe"), "C:\\"},
      {Call(ExtractDir, "C:\\Tools\\..\\Apps\\App.exe"), "C:\\Apps"},
      {Call(ExtractDir, "\\\\server\\share\\App.exe"), "\\\\server\\share\\"},
      {Split("C:\\my.dir\\file"), "C:\\my.dir\\file|"},
      {Split("C:\\Dir\\.profile"), "C:\\Dir\\|.profile"},
      {Split("C:\\Dir\\a.b.txt"), "C:\\Dir\\a.b|.txt"},
      {Call(RemoveExt, "C:\\Dir\\App.exe"), "C:\\Dir\\App"},
      {Call(QuoteStr, "a b"), "\"a b\""},
      {Call(QuoteIfSpaced, "C:\\My Dir"), "\"C:\\My Dir\""},
      {Call(QuoteIfSpaced, "\"C:\\My Dir\" /x"), "\"C:\\My Dir\" /x"},
      {Call(QuoteIfSpaced, "C:\\Dir"), "C:\\Dir"},
      {Call(QuoteIfSpaced, ""), ""},
      {Call(UnquoteStr, "\"C:\\My Dir\\App.exe\""), "C:\\My Dir\\App.exe"},
      {Call(UnquoteStr, "\"C:\\My Dir\\App.exe"), "C:\\My Dir\\App.exe"},  // no closing quote: the e stays
      {Call(UnquoteStr, "\""), ""},
      {Call(UnquoteStr, "App \"x\""), "App \"x\""},
      {Call(CapitaliseVerb, "&open"), "&Open"},
      {Call(CapitaliseVerb, "OPEN with"), "Open with"},
      {Call(CapitaliseVerb, "émettre"), "Émettre"},
      {Call(CapitaliseVerb, "&"), "&"},
      {Call(CapitaliseVerb, ""), ""},
      {Call(RemoveBadFileChars, "a\"*/:<>?\\|b c.txt"), "ab c.txt"},
      {Call(DriveRoot, "C:\\Dir\\File"), "C:\\"},
      {Call(DriveRoot, "\\\\srv\\share\\x"), "\\\\srv\\share\\"},
      {Call(DriveRoot, ""), ""},
      {Two(7), "07"},
      {Two(0), "00"},
      {Two(12), "12"},
      {Two(-1), "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want);

  // The start position 1000 lies far beyond the 15 characters and counts as the end. The fourth
  // step reaches the whole path and the fifth repeats it, so a caller's loop needs its own test
  // for having arrived.
  EXPECT_EQ(Steps("C:\\Dir\\Sub\\File", 1000, 5),
            (std::vector<std::string>{"File", "Sub\\File", "Dir\\Sub\\File", "C:\\Dir\\Sub\\File",
                                      "C:\\Dir\\Sub\\File"}));
  // The two leading backslashes are not a place to stop: after "share\f" comes the full
  // "\\srv\share\f", without a step giving "srv\share\f".
  EXPECT_EQ(Steps("\\\\srv\\share\\f", 1000, 4),
            (std::vector<std::string>{"f", "share\\f", "\\\\srv\\share\\f", "\\\\srv\\share\\f"}));
  // The second step covers the whole text of 302 characters, which comes back cut to 260.
  EXPECT_EQ(Steps(std::string(300, 'a') + "\\b", 1000, 2)[1].size(), 260u);
}

TEST(QelLibraryText, ListsAndNumbers) {
  // The length is given because a std::string built from the bare literal would end at the first
  // zero. The five bytes hold "a", "b" and the empty string that closes the list.
  EXPECT_EQ(CountStrs(std::string("a\0b\0\0", 5)), 2);
  // An empty string in first place ends the list at once, so the "a" behind it is not counted.
  EXPECT_EQ(CountStrs(std::string("\0a\0", 3)), 0);
  EXPECT_EQ(CountStrs(""), 0);
  EXPECT_EQ(CountStrs("abc"), 1);
  // The literal's own final zero follows the written one and so closes the list. NextStr returns
  // the current string and moves p past its zero, which leaves p on that closing zero after two
  // calls.
  const char list[] = "ab\0cd\0";
  const char* p = list;
  EXPECT_STREQ(NextStr(p), "ab");
  EXPECT_STREQ(NextStr(p), "cd");
  EXPECT_EQ(*p, '\0');

  struct Case {
    int Got, Want;
  };
  // Limit takes its bounds in either order: -3 between 10 and 0 gives 0. RoundUpTo goes towards
  // the larger number, so -5 becomes -4; a step of zero or less leaves the value alone, as does a
  // result that would not fit in an int. HexToInt keeps the 32 bits, so FFFFFFFF is -1, and bad or
  // empty text gives 0.
  const Case cases[] = {
      {Max(3, -4), 3},           {Min(3, -4), -4},          {Limit(5, 10, 0), 5},
      {Limit(-3, 10, 0), 0},     {Limit(11, 0, 10), 10},    {Limit(7, 3, 3), 3},
      {RoundUpTo(41, 4), 44},    {RoundUpTo(40, 4), 40},    {RoundUpTo(-5, 4), -4},
      {RoundUpTo(7, 0), 7},      {RoundUpTo(7, -2), 7},     {RoundUpTo(2147483647, 2), 2147483647},
      {HexToInt("1F"), 31},      {HexToInt("ff"), 255},     {HexToInt("FFFFFFFF"), -1},
      {HexToInt("xyz"), 0},      {HexToInt(""), 0},         {HexToInt("80000000"), static_cast<int>(0x80000000u)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].Got, cases[i].Want) << "case " << i;
}

TEST(QelLibraryPaths, DirectoriesAndTheUser) {
  std::string d;
  WindowsDir(d);
  EXPECT_EQ(d, "C:\\WINDOWS");
  SystemDir(d);
  EXPECT_EQ(d, "C:\\WINDOWS\\SYSTEM");
  TempDir(d);
  EXPECT_EQ(d, "C:\\WINDOWS\\TEMP\\");
  TempDirNoSlash(d);
  EXPECT_EQ(d, "C:\\WINDOWS\\TEMP");
  ProgramDir(d);
  // The expected directory is worked out from the running executable, so the test does not depend
  // on where it was built.
  EXPECT_EQ(d, LinuxToWin(fs::canonical("/proc/self/exe").parent_path().string()));
  // No other call that fills the library's buffer may come between this one and the check of
  // LibPathBuffer.
  GetUserNameStr(d);
  EXPECT_FALSE(d.empty());
  // The buffer keeps the last text.
  EXPECT_EQ(std::string(LibPathBuffer), d);
}

TEST(QelLibraryPaths, ExpandShortAndLong) {
  std::string r;
  ExpandPath("C:\\a\\..\\b\\.\\c.txt", r);
  EXPECT_EQ(r, "C:\\b\\c.txt");
  // Three characters of root and 257 of name make exactly 260, the longest result that is still
  // returned.
  std::string fits = "C:\\" + std::string(257, 'x');
  ExpandPath(fits, r);
  EXPECT_EQ(r, fits);  // 260 characters
  ExpandPath(fits + "y", r);
  EXPECT_EQ(r, "");  // 261 characters do not fit
  ExpandPath("", r);
  EXPECT_EQ(r, "");

  WriteFile(PrefixDir() + "/drive_c/Long Folder Name/Some File.txt", "x");
  // The lookup ignores case. The short form takes the first six letters without spaces and adds
  // ~1, so "Long Folder Name" becomes LONGFO~1.
  GetShortPath("C:\\long folder name\\some file.txt", r);
  EXPECT_EQ(r, "C:\\LONGFO~1\\SOMEFI~1.TXT");
  std::string lng;
  // The input is the short path just made, so this checks the way back to the true names and their
  // case. It has to run before r is overwritten below.
  GetLongPath(r, lng);
  EXPECT_EQ(lng, "C:\\Long Folder Name\\Some File.txt");
  GetShortPath("C:\\long folder name\\missing.txt", r);
  EXPECT_EQ(r, "");
  // Recording starts here because the next call is expected to show a box; the empty path after it
  // must add none.
  BoxRecorder rec;
  GetLongPath("C:\\LONGFO~1\\missing.txt", r);
  EXPECT_EQ(r, "");
  ASSERT_EQ(rec.Boxes.size(), 1u);  // the ID list's error box
  EXPECT_NE(rec.Boxes[0].find("C:\\LONGFO~1\\missing.txt"), std::string::npos);
  GetLongPath("", r);
  EXPECT_EQ(r, "");
  EXPECT_EQ(rec.Boxes.size(), 1u);
}

TEST(QelLibraryPaths, SpecialFolders) {
  struct Case {
    int Csidl;
    const char* Path;
  };
  // CSIDL_DRIVES has no directory behind it and must give an empty string, replacing the "junk"
  // put in beforehand. The temporary directory comes without its final backslash here, unlike the
  // result of TempDir.
  const Case cases[] = {{CSIDL_DESKTOPDIRECTORY, "C:\\WINDOWS\\Desktop"},
                        {CSIDL_PROGRAMS, "C:\\WINDOWS\\Start Menu\\Programs"},
                        {CSIDL_STARTMENU, "C:\\WINDOWS\\Start Menu"},
                        {csidlTempDir, "C:\\WINDOWS\\TEMP"},
                        {CSIDL_DRIVES, ""}};
  for (const Case& c : cases) {
    std::string p = "junk";
    SpecialFolderPath(c.Csidl, p);
    EXPECT_EQ(p, c.Path) << c.Csidl;
  }
}

TEST(QelLibraryDrives, DeclaredTypesDecide) {
  const std::string dos = PrefixDir() + "/dosdevices/";
  // Drive letters are links in dosdevices. N: and O: both lead to ordinary directories, so nothing
  // but the registry values below can make one remote and the other a CD-ROM. P: is mapped, but
  // its target does not exist.
  fs::create_directory_symlink(testsupport::MakeTempDir("net"), dos + "n:");
  fs::create_directory_symlink(testsupport::MakeTempDir("cd"), dos + "o:");
  fs::create_directory_symlink("/nonexistent/removable", dos + "p:");
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  // The byte counts include the closing zero: 6 + 1 for "remote" and 5 + 1 for "cdrom".
  RegSetValueEx(key, "N:", 0, REG_SZ, reinterpret_cast<const BYTE*>("remote"), 7);
  RegSetValueEx(key, "O:", 0, REG_SZ, reinterpret_cast<const BYTE*>("cdrom"), 6);
  RegCloseKey(key);

  struct Case {
    const char* What;
    bool Got, Want;
  };
  // The functions are called as the table is built, so the links and registry values must be in
  // place by now. A root needs its backslash and a drive that can be reached; a drive name must
  // not have the backslash, and a share also passes as one.
  const Case cases[] = {
      {"IsDriveRoot N:\\", IsDriveRoot("N:\\"), true},
      {"IsDriveRoot n:\\", IsDriveRoot("n:\\"), true},
      {"IsDriveRoot N:", IsDriveRoot("N:"), false},
      {"IsDriveRoot N:\\x", IsDriveRoot("N:\\x"), false},
      {"IsDriveRoot Q:\\ (unmapped)", IsDriveRoot("Q:\\"), false},
      {"IsDriveRoot P:\\ (dangling)", IsDriveRoot("P:\\"), false},
      {"IsDriveName N:", IsDriveName("N:"), true},
      {"IsDriveName \\\\srv\\share", IsDriveName("\\\\srv\\share"), true},
      {"IsDriveName N:\\", IsDriveName("N:\\"), false},
      {"IsDriveName ''", IsDriveName(""), false},
      {"IsUNCPath \\\\", IsUNCPath("\\\\"), false},
      {"IsUNCPath \\\\s", IsUNCPath("\\\\s"), true},
      {"IsRemotePath N:\\dir\\f", IsRemotePath("N:\\dir\\f"), true},
      {"IsRemotePath C:\\WINDOWS", IsRemotePath("C:\\WINDOWS"), false},
      {"IsRemotePath \\\\srv\\share\\f", IsRemotePath("\\\\srv\\share\\f"), true},
      {"IsUsableDrive N:\\", IsUsableDrive("N:\\"), true},
      {"IsUsableDrive O:\\ (CD-ROM)", IsUsableDrive("O:\\x"), false},
      {"IsUsableDrive Q:\\", IsUsableDrive("Q:\\"), false},
      {"IsUsableDrive ''", IsUsableDrive(""), false},
      {"FileOrFolderExists C:\\WINDOWS", FileOrFolderExists("C:\\WINDOWS"), true},
      {"FileOrFolderExists System.ini", FileOrFolderExists("c:\\windows\\system.INI"), true},
      {"FileOrFolderExists missing", FileOrFolderExists("C:\\WINDOWS\\nothing"), false},
      {"FileOrFolderExists ''", FileOrFolderExists(""), false},
      {"IsVolumeReady C:\\", IsVolumeReady("C:\\"), true},
      {"IsVolumeReady P:\\", IsVolumeReady("P:\\"), false},
      {"SetVolumeLabelStr C:\\", SetVolumeLabelStr("C:\\", "A LONG LABEL TEXT"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;

  bool ok = false;
  std::string label = "junk";
  GetVolumeLabel("Q:\\", ok, label);
  EXPECT_FALSE(ok);
  EXPECT_EQ(label, "");
  GetVolumeLabel("C:\\", ok, label);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ProgramDriveType(), GetDriveType("Z:\\"));

  // The prefix is shared with the other tests, so the drives are taken out again. Removing a link
  // leaves the directory it points to alone.
  for (const char* l : {"n:", "o:", "p:"}) fs::remove(dos + l);
  RegOpenKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, KEY_ALL_ACCESS, &key);
  RegDeleteValue(key, "N:");
  RegDeleteValue(key, "O:");
  RegCloseKey(key);
}

TEST(QelLibrarySystem, TestsAndSettings) {
  // This must precede the first IsNetworkPresent call in the process, because the first answer is
  // the one kept.
  SetNetworkPresentForTest(1);
  EXPECT_TRUE(IsNetworkPresent());
  SetNetworkPresentForTest(0);
  EXPECT_TRUE(IsNetworkPresent());  // worked out once, then kept
  SetNetworkPresentForTest(-1);
  EXPECT_FALSE(IsWindowsNT());
  SetScreenBitsPerPixelForTest(16);
  EXPECT_EQ(GetColourDepth(), 16);
  SetScreenBitsPerPixelForTest(0);
}

TEST(QelLibrarySystem, ReadIniStringLimits) {
  const std::string v260(260, 'v'), v300(300, 'w');
  // The file is written under one spelling and read under others: file, section and key names are
  // matched without regard to case.
  WriteFile(PrefixDir() + "/drive_c/WINDOWS/Limits.ini",
            "[S]\r\nk260=" + v260 + "\r\nk300=" + v300 + "\r\nempty=\r\n");
  std::string v;
  ReadIniString("LIMITS.INI", "s", "K260", "d", v);
  EXPECT_EQ(v, v260);
  // A longer value comes back cut to what the buffer holds.
  ReadIniString("Limits.ini", "S", "k300", "d", v);
  EXPECT_EQ(v, v300.substr(0, 260));
  ReadIniString("Limits.ini", "S", "missing", "dflt", v);
  EXPECT_EQ(v, "dflt");
  // A key that is present but empty gives an empty string; the default is for a missing key or
  // file.
  ReadIniString("Limits.ini", "S", "empty", "dflt", v);
  EXPECT_EQ(v, "");
  ReadIniString("Limits.ini", "S", "missing", "", v);
  EXPECT_EQ(v, "");
  ReadIniString("C:\\nowhere\\x.ini", "S", "k", "dflt", v);
  EXPECT_EQ(v, "dflt");
}

TEST(QelLibrarySystem, ScreenSaverPath) {
  const std::string ini = PrefixDir() + "/drive_c/WINDOWS/System.ini";
  // System.ini is shared with the other tests, so its text is kept here and written back at the
  // end.
  const std::string kept = testsupport::ReadFile(ini);
  std::string p = "junk";
  GetScreenSaverPath(p);  // a new prefix sets none
  EXPECT_EQ(p, "");
  // The saver must exist on disk for its short name in System.ini to be turned into the long path
  // expected below.
  WriteFile(PrefixDir() + "/drive_c/WINDOWS/SYSTEM/My Saver.scr", "#!/bin/sh\n");
  WriteFile(ini, "[boot]\r\nScrnSave.exe=C:\\WINDOWS\\SYSTEM\\MYSAVE~1.SCR\r\n");
  GetScreenSaverPath(p);
  EXPECT_EQ(p, "C:\\WINDOWS\\SYSTEM\\My Saver.scr");
  // The default, which does not exist here, and a named saver that is gone:
  // no saver, and no box at each asking.
  BoxRecorder rec;
  for (const char* text : {"[boot]\r\n", "[boot]\r\nScrnSave.exe=C:\\WINDOWS\\SYSTEM\\GONE.SCR\r\n"}) {
    WriteFile(ini, text);
    p = "junk";
    GetScreenSaverPath(p);
    EXPECT_EQ(p, "") << text;
  }
  EXPECT_TRUE(rec.Boxes.empty());
  WriteFile(ini, kept);
}

namespace {
// Its SetFocus fails every time, so SetFocusSafe can be shown to swallow the exception without any
// real window.
class TUnfocusable : public TWinControl {
public:
  using TWinControl::TWinControl;
  void SetFocus() override { throw EInvalidOperation("Cannot focus a disabled or invisible window"); }
};
// A descendant of EAbort, used to show that the silence is for EAbort itself and not for classes
// derived from it.
class ESubAbort : public EAbort {
public:
  using EAbort::EAbort;
};
}  // namespace

TEST(QelLibraryExceptions, AbortIsSilentOthersShown) {
  BoxRecorder rec;
  // ShowExceptionUnlessAbort takes no argument and works on the exception being handled, hence the
  // call from inside each catch block.
  try {
    throw EAbort("");
  } catch (...) {
    ShowExceptionUnlessAbort();
  }
  EXPECT_TRUE(rec.Boxes.empty());
  try {
    throw ESubAbort("descendants are shown");
  } catch (...) {
    ShowExceptionUnlessAbort();
  }
  try {
    throw EConvertError("bad number");
  } catch (...) {
    ShowExceptionUnlessAbort();
  }
  ASSERT_EQ(rec.Boxes.size(), 2u);
  EXPECT_NE(rec.Boxes[0].find("descendants are shown"), std::string::npos);
  EXPECT_NE(rec.Boxes[1].find("bad number"), std::string::npos);
  ShowExceptionUnlessAbort();  // outside a handler: nothing
  EXPECT_EQ(rec.Boxes.size(), 2u);

  TUnfocusable c(nullptr);
  EXPECT_NO_THROW(SetFocusSafe(&c));
  EXPECT_NO_THROW(SetFocusSafe(nullptr));
  EXPECT_EQ(GetMainFormHandle(), 0u);
}

TEST(QelLibraryStart, InitTwiceChangesNothing) {
  // The counts below need a library that is not running, so tests before this one must leave it
  // stopped.
  ASSERT_FALSE(LibraryStarted());
  FreePseudoFolderCaches();  // lists made at first use by earlier tests
  // The baseline is taken after the caches are freed; otherwise lists from earlier tests would be
  // counted in it and the final comparison would fail.
  const long live = ShellAllocLiveCount();
  InitLibrary();
  ASSERT_TRUE(LibraryStarted());
  EXPECT_NE(ShellMalloc, nullptr);
  EXPECT_EQ(MainThreadId, GetCurrentThreadId());
  IMalloc* first = ShellMalloc;
  InitLibrary();
  EXPECT_EQ(ShellMalloc, first);
  EXPECT_GT(ShellAllocLiveCount(), live);  // the pseudo folders' lists
  // One call undoes both InitLibrary calls, since starts are not counted. The second DoneLibrary
  // below finds nothing left to end.
  DoneLibrary();
  EXPECT_FALSE(LibraryStarted());
  EXPECT_EQ(ShellAllocLiveCount(), live);
  DoneLibrary();
  // COM was started once and ended once.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(QelLibraryStart, FailuresGiveTheFatalBox) {
  int argc = 1;
  char arg0[] = "test_qellibrary";
  char* argv[] = {arg0, nullptr};
  // The application object must exist because a failed start is expected to terminate it, which is
  // checked at the end.
  InitApplication(argc, argv);
  {
    BoxRecorder rec;
    // COM already started on this thread answers S_FALSE: that counts as failure.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    InitLibrary();
    EXPECT_FALSE(LibraryStarted());
    EXPECT_TRUE(FatalErrorFlag);
    EXPECT_EQ(MainThreadId, GetCurrentThreadId());
    ASSERT_EQ(rec.Boxes.size(), 1u);
    EXPECT_NE(rec.Boxes[0].find("Library Initialisation : Err = 2"), std::string::npos);
    // Two calls are needed: one for the test's own CoInitialize and one for the call in
    // InitLibrary, since S_FALSE also raises COM's count for the thread.
    CoUninitialize();
    CoUninitialize();

    // The flag stays set after a failure, so it is cleared here to let the next check prove that
    // the second failure set it again.
    FatalErrorFlag = false;
    // The shell allocator is made to fail for this one start and restored straight after. This
    // step comes before COM is started and reports Err = 1, where the COM failure reported 2.
    ShellAllocFailForTest(true, false);
    InitLibrary();
    ShellAllocFailForTest(false, false);
    EXPECT_FALSE(LibraryStarted());
    EXPECT_TRUE(FatalErrorFlag);
    ASSERT_EQ(rec.Boxes.size(), 2u);
    EXPECT_NE(rec.Boxes[1].find("Library Initialisation : Err = 1"), std::string::npos);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);  // COM was not started after the first failure
    CoUninitialize();
    EXPECT_TRUE(Application->Terminated());
  }
  // The flag is global and would otherwise stay set for whatever runs next.
  FatalErrorFlag = false;
  DoneApplication();
}
