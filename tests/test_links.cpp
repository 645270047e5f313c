// The library's shortcut routines: a shortcut written field by field reads back
// whole, descriptions fall back to names, a broken link is repaired only after
// the user agreed, links to shell objects, PIF files, channel folders, remote
// links, and names the link object cannot take.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "MessageBoxes.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellLink.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinDesktop.h"
#include "WinIcons.h"
#include "WinUser.h"
#include "private/ShellIDList.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// An icon file of Count 16 x 16 images.
std::string IconFile(int Count) {
  // Both writers append the low byte first whatever the byte order of the machine, and p32 builds
  // on p16: 0x12345678 goes out as 78 56 34 12.
  auto p16 = [](std::string& S, unsigned V) {
    S += static_cast<char>(V & 0xFF);
    S += static_cast<char>((V >> 8) & 0xFF);
  };
  auto p32 = [&](std::string& S, unsigned V) {
    p16(S, V & 0xFFFF);
    p16(S, V >> 16);
  };
  std::string image;
  p32(image, 40);
  p32(image, 16);
  // The height counts the 16 rows of the colour image and the 16 of the mask together.
  p32(image, 32);  // the colour and the mask
  p16(image, 1);
  p16(image, 32);
  p32(image, 0);
  p32(image, 16 * 16 * 4);
  image.append(16, '\0');
  for (int i = 0; i < 16 * 16; ++i) image += std::string("\x20\x40\xC0\xFF", 4);
  // A mask row has 16 bits, 2 bytes, but rows are padded to 4, so 16 rows take 64 bytes. The whole
  // image is then 40 + 1024 + 64 = 1128 bytes.
  image.append(16 * 4, '\0');
  std::string f;
  p16(f, 0);
  p16(f, 1);
  p16(f, static_cast<unsigned>(Count));
  for (int i = 0; i < Count; ++i) {
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the second byte and every later field would shift.
    f += std::string("\x10\x10\x00\x00", 4);
    p16(f, 1);
    p16(f, 32);
    p32(f, static_cast<unsigned>(image.size()));
    // The offset counts from the start of the file: 6 bytes of header, 16 for each entry, then the
    // images before this one. With two images of 1128 bytes the offsets are 38 and 1166. A change
    // in the size of the header or of an entry must be made here too.
    p32(f, static_cast<unsigned>(6 + 16 * Count + i * image.size()));
  }
  for (int i = 0; i < Count; ++i) f += image;
  return f;
}

// Gives each test its own folder, known by a Windows path and a Linux path, and replaces the
// message boxes by a script: texts collect in Boxes, replies come from Answers. After each test it
// checks that no link object is left alive and that ID lists were freed.
class LinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The counter is static because the fixture object is new for each test; the folders become
    // LK1, LK2 and so on, so tests in one run do not see each other's files.
    static int n = 0;
    Name = "LK" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      // A test that queues no answer agrees to every box. The check also keeps front() from being
      // called on an empty queue.
      if (Answers.empty()) return IDOK;
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    // These settings outlive the fixture object, so a test that turned them on would otherwise
    // change the tests after it.
    ShellLinkFailCreateForTest(false);
    SetShellPrintersForTest({});
    EXPECT_EQ(ShellLinkLiveCount(), 0);
    // Runs after the test body has returned, so its local holders are already gone. The count is
    // compared with the one taken before the test, not with zero, so that lists kept from earlier
    // do not matter.
    EXPECT_EQ(ShellAllocLiveCount(), Allocated);
  }

  std::string Win(const std::string& Rel) { return WinDir + "\\" + Rel; }
  // Names the same file as Win does: "App\\Tool.exe" becomes LinuxDir + "/App/Tool.exe". Files are
  // made and moved through this form, while the library under test is given the Windows form.
  std::string Linux(const std::string& Rel) {
    std::string r = Rel;
    for (char& c : r)
      if (c == '\\') c = '/';
    return LinuxDir + "/" + r;
  }

  // A shortcut written the way the program's writers do it.
  void MakeLink(const std::string& Lnk, const std::string& Target, const std::string& Desc = "") {
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
    // without the shortcut.
    TIShellLink l(Lnk);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    l.ShellLink->SetDescription(Desc.c_str());
    ASSERT_TRUE(l.Save());
  }
  // Makes a shortcut to a shell object, which is named by an ID list instead of a path. The
  // encoded list stays the property of this method, which frees it after SetIDList.
  void MakeLink(const std::string& Lnk, const shellids::Items& Target) {
    LPITEMIDLIST list = shellids::Encode(Target);
    ASSERT_NE(list, nullptr);
    TIShellLink l(Lnk);
    ASSERT_EQ(l.ShellLink->SetIDList(list), S_OK);
    PItemIDList p = list;
    FreePIDL(p);
    ASSERT_TRUE(l.Save());
  }

  std::string Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
  std::deque<int> Answers;
  // Set when the fixture is constructed, before SetUp and the test body, so it is the level
  // TearDown must find again.
  long Allocated = ShellAllocLiveCount();
};

using shellids::Item;
using shellids::Kind;
const shellids::Items PrintersItems = {Item::Of(Kind::MyComputer), Item::Of(Kind::Printers)};

}  // namespace

TEST_F(LinksTest, EveryFieldReadsBack) {
  WriteFile(Linux("App\\Tool.exe"), "program");
  WriteFile(Linux("App\\Tool.ico"), IconFile(2));  // one icon of two sizes
  // The value is 0xC04B: 0x4B for the letter with the two modifier bits above it.
  const WORD shortCut = static_cast<WORD>('K' | 0x4000 | 0x8000);  // Ctrl+Alt+K
  {
    // The block ends the writing object's life before the file is read, so what is read back comes
    // from the saved shortcut.
    TIShellLink l(Win("Tool.lnk"));
    ASSERT_TRUE(l.Ok);
    l.ShellLink->SetPath(Win("App\\Tool.exe").c_str());
    l.ShellLink->SetArguments("/open \"my file.txt\"");
    l.ShellLink->SetWorkingDirectory(Win("App").c_str());
    l.ShellLink->SetDescription("The tool");
    l.ShellLink->SetIconLocation(Win("App\\Tool.ico").c_str(), 3);
    l.ShellLink->SetShowCmd(SW_SHOWMAXIMIZED);
    l.ShellLink->SetHotkey(ShortCutToHotKey(shortCut));
    ASSERT_TRUE(l.Save());
  }
  // The file name goes both ways: it enters as the shortcut's path and comes back as the target's,
  // so it must be set again before each call.
  std::string file = Win("Tool.lnk"), params, desc, dir, icon;
  PItemIDList pidl = nullptr;
  WORD index = 0, show = 0, hot = 0;
  ASSERT_TRUE(ReadShortcut(file, pidl, params, desc, dir, icon, index, show, hot));
  EXPECT_EQ(file, Win("App\\Tool.exe"));
  EXPECT_EQ(pidl, nullptr);
  EXPECT_EQ(params, "/open \"my file.txt\"");
  EXPECT_EQ(desc, "The tool");
  EXPECT_EQ(dir, Win("App"));
  EXPECT_EQ(icon, Win("App\\Tool.ico"));
  EXPECT_EQ(index, 0);  // an index past the file's icons starts again at the first
  EXPECT_EQ(show, SW_SHOWMAXIMIZED);
  // Compared with the value from before ShortCutToHotKey, so ReadShortcut has to convert the
  // stored hot key back.
  EXPECT_EQ(hot, shortCut);
  EXPECT_TRUE(Boxes.empty());

  // The shortcut itself keeps its index.
  EXPECT_EQ(ExtractIcon(0, icon.c_str(), static_cast<UINT>(-1)), 1u);
  {
    // TIShellLink hands out the stored index 3 as it is; the wrap to 0 above belongs to
    // ReadShortcut, as the file holds just one icon.
    TIShellLink l(Win("Tool.lnk"));
    l.Load();
    l.GetIconLocation(index, icon);
    EXPECT_EQ(index, 3);
  }

  std::string got;
  GetLinkWorkDir(Win("Tool.lnk"), got);
  EXPECT_EQ(got, Win("App"));
  GetLinkPath(Win("Tool.lnk"), got);
  EXPECT_EQ(got, Win("App\\Tool.exe"));
}

// One shortcut without a description gets two different names, depending on the routine asked:
// ReadShortcut uses the target's name without its extension, GetDescription the shortcut's. A
// target without a path gets its shell display name.
TEST_F(LinksTest, DescriptionsFallBackToNames) {
  WriteFile(Linux("Docs\\Report 2024.txt"), "r");
  MakeLink(Win("My Report.lnk"), Win("Docs\\Report 2024.txt"));
  std::string file = Win("My Report.lnk"), params, desc, dir, icon;
  PItemIDList pidl = nullptr;
  WORD index = 0, show = 0, hot = 0;
  ASSERT_TRUE(ReadShortcut(file, pidl, params, desc, dir, icon, index, show, hot));
  EXPECT_EQ(desc, "Report 2024");  // the target's name
  {
    TIShellLink l(Win("My Report.lnk"));
    l.Load();
    l.GetDescription(desc);
    EXPECT_TRUE(l.Ok);
    EXPECT_EQ(desc, "My Report");  // the shortcut's own name
  }
  MakeLink(Win("printers.lnk"), PrintersItems);
  TIShellLink l(Win("printers.lnk"));
  l.Load();
  l.GetDescription(desc);
  std::string display;
  TPIDLHolder list(l.GetIDList());
  DisplayNameOf(list.PIDL, display);
  // Without this check two empty names would compare equal and the test would pass for nothing.
  EXPECT_FALSE(display.empty());
  EXPECT_EQ(desc, display);
}

TEST_F(LinksTest, BrokenLinkIsRepairedOnlyWhenTheUserAgrees) {
  WriteFile(Linux("Work\\Old\\notes.txt"), "notes");
  MakeLink(Win("notes.lnk"), Win("Work\\Old\\notes.txt"));
  // The file keeps its name and moves to a neighbouring folder, so the stored path is wrong but a
  // search by name can succeed.
  fs::create_directories(Linux("Work\\New"));
  fs::rename(Linux("Work\\Old\\notes.txt"), Linux("Work\\New\\notes.txt"));

  // Cancel: one question naming the missing path, then a silent abort.
  Answers = {IDCANCEL};
  std::string target = "untouched";
  EXPECT_THROW(GetLinkTarget(Win("notes.lnk"), target), EAbort);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The target file : \"" + Win("Work\\Old\\notes.txt") +
                          "\" cannot be found\rClick OK to try to locate target file");
  std::string path;
  // GetLinkPath returns the stored path without looking for the target or asking, which makes it
  // fit to show whether the shortcut was rewritten.
  GetLinkPath(Win("notes.lnk"), path);
  EXPECT_EQ(path, Win("Work\\Old\\notes.txt"));  // not repaired

  // OK: the search finds the file and the shortcut is written again.
  Boxes.clear();
  // The queue is empty again after the cancel, so the question now gets the default IDOK.
  GetLinkTarget(Win("notes.lnk"), target);
  EXPECT_EQ(target, Win("Work\\New\\notes.txt"));
  EXPECT_EQ(Boxes.size(), 1u);
  GetLinkPath(Win("notes.lnk"), path);
  EXPECT_EQ(path, Win("Work\\New\\notes.txt"));

  // Nothing to be found: a silent abort after the question.
  WriteFile(Linux("Gone\\gone.txt"), "x");
  MakeLink(Win("gone.lnk"), Win("Gone\\gone.txt"));
  fs::remove_all(Linux("Gone"));
  Boxes.clear();
  // The user agreed here, so this abort comes from the failed search, yet it adds no second box.
  EXPECT_THROW(GetLinkTarget(Win("gone.lnk"), target), EAbort);
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(LinksTest, LinksToShellObjects) {
  MakeLink(Win("printers.lnk"), PrintersItems);
  MakeLink(Win("bin.lnk"), {Item::Of(Kind::RecycleBin)});
  SetShellPrintersForTest({"Laser"});
  MakeLink(Win("laser.lnk"), {Item::Of(Kind::MyComputer), Item::Of(Kind::Printers), Item::Of(Kind::Printer, "Laser")});
  MakeLink(Win("panel.lnk"), {Item::Of(Kind::MyComputer), Item::Of(Kind::ControlPanel)});

  // No path: nothing to ask about.
  {
    TIShellLink l(Win("printers.lnk"));
    l.Load();
    // Both strings start filled, so empty results show that GetTarget cleared them.
    std::string params = "x", path = "x";
    l.GetTarget(params, path);
    EXPECT_EQ(params, "");
    EXPECT_EQ(path, "");
    EXPECT_TRUE(Boxes.empty());
  }
  std::string file = Win("printers.lnk"), params, desc, dir, icon;
  PItemIDList pidl = nullptr;
  WORD index = 0, show = 0, hot = 0;
  ASSERT_TRUE(ReadShortcut(file, pidl, params, desc, dir, icon, index, show, hot));
  // With no target path the name stays that of the shortcut and the ID list carries the target.
  // The caller owns that list: each successful read here is followed by FreePIDL, or the count in
  // TearDown would be off.
  EXPECT_EQ(file, Win("printers.lnk"));
  ASSERT_NE(pidl, nullptr);
  EXPECT_TRUE(IsPrintersFolder(pidl));
  FreePIDL(pidl);
  // Without a description the button is named after the shell object, not the shortcut.
  MakeLink(Win("Shortcut to Printers.lnk"), PrintersItems);
  file = Win("Shortcut to Printers.lnk");
  ASSERT_TRUE(ReadShortcut(file, pidl, params, desc, dir, icon, index, show, hot));
  EXPECT_EQ(desc, "Printers");
  FreePIDL(pidl);

  std::string printer, verb;
  // The verb for dropped files depends on the target: the printers folder prints, the bin deletes,
  // and a single printer prints to the name returned beside the verb.
  GetLinkDropInfo(Win("printers.lnk"), printer, verb);
  EXPECT_EQ(verb, "PRINT");
  GetLinkDropInfo(Win("bin.lnk"), printer, verb);
  EXPECT_EQ(verb, "DELETE");
  GetLinkDropInfo(Win("laser.lnk"), printer, verb);
  EXPECT_EQ(verb, "PRINTTO");
  EXPECT_EQ(printer, "Laser");

  // Folders by their ID list: the Control Panel is one, though no directory.
  fs::create_directories(Linux("Folder"));
  WriteFile(Linux("file.txt"), "f");
  MakeLink(Win("folder.lnk"), Win("Folder"));
  MakeLink(Win("file.lnk"), Win("file.txt"));
  EXPECT_TRUE(IsFolderLinkByIDList(Win("panel.lnk")));
  EXPECT_FALSE(IsFolderLink(Win("panel.lnk"), false));
  EXPECT_TRUE(IsFolderLinkByIDList(Win("folder.lnk")));
  EXPECT_TRUE(IsFolderLink(Win("folder.lnk"), false));
  EXPECT_TRUE(IsFolderLink(Win("folder.lnk"), true));
  EXPECT_FALSE(IsFolderLinkByIDList(Win("file.lnk")));
  EXPECT_FALSE(IsFolderLink(Win("file.lnk"), true));
  // A missing shortcut is simply not a folder; the check of Boxes below shows that it raises no
  // message either.
  EXPECT_FALSE(IsFolderLinkByIDList(Win("missing.lnk")));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(LinksTest, NamesAndPifFiles) {
  // Only the last extension counts, in either case: "a.lnk.txt" is no link, and "C:\\lnk" has no
  // extension at all. These tests look at the name alone; none of the files exists.
  const struct {
    std::string Path;
    bool Link, Pif;
  } names[] = {
      {"C:\\a.lnk", true, false}, {"C:\\A.LNK", true, false}, {"C:\\a.Pif", false, true},
      {"C:\\a.lnk.txt", false, false}, {"C:\\lnk", false, false}, {"", false, false},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.Path);
    EXPECT_EQ(IsLinkFile(n.Path), n.Link);
    EXPECT_EQ(IsPifFile(n.Path), n.Pif);
    EXPECT_EQ(IsShortcutFile(n.Path), n.Link || n.Pif);
  }
  // A folder may carry the extension too, so IsExistingLink must look at what is on the disk and
  // not just at the name.
  fs::create_directories(Linux("dir.lnk"));
  EXPECT_FALSE(IsExistingLink(Win("dir.lnk")));
  EXPECT_FALSE(IsExistingLink(Win("none.lnk")));

  // A DOS program's PIF and the stand-in's prompt under a PIF name: the path
  // reads, the target of a link does not.
  std::string pif(0x171, '\0');
  // Fifteen zero bytes are replaced by the 15 characters of the path, so the file keeps its length
  // of 0x171 and the zeros that follow end the path.
  pif.replace(0x24, 15, "C:\\DOS\\EDIT.COM");
  WriteFile(Linux("EDIT.PIF"), pif);
  std::string path, target = "x";
  GetLinkPath(Win("EDIT.PIF"), path);
  EXPECT_EQ(path, "C:\\DOS\\EDIT.COM");
  GetLinkTarget(Win("EDIT.PIF"), target);
  EXPECT_EQ(target, "");
  std::string windows;
  WindowsDir(windows);
  GetLinkPath(windows + "\\DOSPRMPT.PIF", path);
  // The result is checked only where the prefix has this file.
  if (fs::exists(WinToLinux(windows + "\\DOSPRMPT.PIF"))) {
    EXPECT_EQ(path, windows + "\\DOSPRMPT.PIF");
  }
  EXPECT_TRUE(Boxes.empty());

  // A shortcut that is not there: the load's box, then nothing.
  GetLinkPath(Win("none.lnk"), path);
  EXPECT_EQ(path, "");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "File not found : " + Win("none.lnk"));
  Boxes.clear();
  std::string file = Win("none.txt"), params, desc, dir, icon;
  PItemIDList pidl = nullptr;
  WORD index = 0, show = 0, hot = 0;
  EXPECT_FALSE(ReadShortcut(file, pidl, params, desc, dir, icon, index, show, hot));
  file = Win("none.lnk");
  EXPECT_FALSE(ReadShortcut(file, pidl, params, desc, dir, icon, index, show, hot));
  // Neither file exists, yet the first gets the message about its type: the extension is checked
  // before existence.
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Only files of type .LNK can be resolved.",
                                             "File does not exist : " + Win("none.lnk")}));
}

TEST_F(LinksTest, ChannelFolders) {
  fs::create_directories(Linux("Plain"));
  WriteFile(Linux("Empty\\Desktop.Ini"), "[Channel]\r\nCDFURL=\r\n");
  WriteFile(Linux("Chan\\desktop.ini"), "[Channel]\r\nCDFURL=http://example.invalid/c.cdf\r\n");
  EXPECT_FALSE(IsChannelFolder(""));
  EXPECT_FALSE(IsChannelFolder(Win("Missing")));
  EXPECT_FALSE(IsChannelFolder(Win("Plain")));
  // The key is present but has no value, which is not enough to make a channel.
  EXPECT_FALSE(IsChannelFolder(Win("Empty")));
  EXPECT_TRUE(IsChannelFolder(Win("Chan")));
}

TEST_F(LinksTest, RemoteLinksAskFirst) {
  WriteFile(Linux("local.txt"), "l");
  MakeLink(Win("local.lnk"), Win("local.txt"));
  // The target need not be reachable: the link is made from the path alone, and the question rests
  // on where it points.
  MakeLink(Win("remote.lnk"), "\\\\server\\share\\remote.txt");
  EXPECT_NO_THROW(ConfirmRemoteLink(Win("local.lnk")));
  EXPECT_TRUE(Boxes.empty());
  // A yes or no has to be queued, since the default reply is IDOK.
  Answers = {IDYES};
  EXPECT_NO_THROW(ConfirmRemoteLink(Win("remote.lnk")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("The target of this link is on a remote computer."), std::string::npos);
  Answers = {IDNO};
  EXPECT_THROW(ConfirmRemoteLink(Win("remote.lnk")), EAbort);
}

TEST_F(LinksTest, NamesTheLinkObjectCannotTake) {
  // 300 characters: no fixed buffer cuts it, the object refuses it whole.
  std::string longDir = std::string(200, 'd');
  fs::create_directories(Linux(longDir));
  // The whole path passes 300 characters, but each part stays below the 255 bytes a Linux file
  // name may have, so such a file can really exist.
  const std::string longName = Win(longDir + "\\" + std::string(95, 'n') + ".lnk");
  std::string wide = "x";
  EXPECT_FALSE(StrToWide(longName, wide));
  EXPECT_EQ(wide, "");
  EXPECT_TRUE(StrToWide(Win("short.lnk"), wide));
  EXPECT_EQ(wide, Win("short.lnk"));
  {
    TIShellLink l(longName);
    EXPECT_FALSE(l.Ok);
    EXPECT_FALSE(l.Save());
    EXPECT_FALSE(l.LoadFile());
  }
  // The refused save must not have left a file under a shortened name.
  EXPECT_TRUE(fs::is_empty(Linux(longDir)));
  // Such a file made by others fails to load with the box, never with garbage.
  WriteFile(Linux("t.txt"), "t");
  MakeLink(Win("t.lnk"), Win("t.txt"));
  // Copied through the Linux path, as the link object itself would refuse to write this name.
  fs::copy_file(Linux("t.lnk"), WinToLinux(longName));
  std::string path = "x";
  GetLinkPath(longName, path);
  EXPECT_EQ(path, "");
  EXPECT_EQ(Boxes, std::vector<std::string>{"Procedure TIShellLink.Load has failed."});

  // No link object at all.
  Boxes.clear();
  ShellLinkFailCreateForTest(true);
  {
    TIShellLink l(Win("t.lnk"));
    EXPECT_FALSE(l.Ok);
    EXPECT_FALSE(l.Save());
    EXPECT_FALSE(l.LoadReadOnly());
    // Only Load reports and throws; the calls before it just return false, which is why the list
    // below holds a single box. GetLinkPath above gave an empty path for the same failure and let
    // no exception out.
    EXPECT_THROW(l.Load(), EAbort);
  }
  EXPECT_EQ(Boxes, std::vector<std::string>{"Procedure TIShellLink.Load has failed."});
}
