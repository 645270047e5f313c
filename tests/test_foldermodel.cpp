// The folder model and the lines of file menus: a large folder read into a
// sorted list with its kinds and filters, the order rules, selection, the
// namespace folders (My Computer, the Recycle Bin, the Control Panel), and
// renaming through both folder classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "File_Menu.h"
#include "FileMenuOptions.h"
#include "FolderModel.h"
#include "MessageBoxes.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellLink.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinUser.h"
#include "private/ShellIDList.h"
#include "private/ShellTrash.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

class FolderModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    FileMenuInitialization();
    FileMenuOptions->ResetToDefaults();
    static int n = 0;
    Name = "FM" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    FileMenuOptions->ResetToDefaults();
  }

  void Touch(const std::string& Rel) { WriteFile(LinuxDir + "/" + Rel, "x"); }
  void MakeLink(const std::string& Rel, const std::string& Target) {
    TIShellLink l(WinDir + "\\" + Rel);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    ASSERT_TRUE(l.Save());
  }
  PItemIDList Special(int Csidl) {
    PItemIDList l = nullptr;
    EXPECT_EQ(SHGetSpecialFolderLocation(0, Csidl, &l), S_OK);
    return l;
  }
  // A folder read into a new list with the menu's rules.
  std::unique_ptr<TFileMenuList> Read(TWinFolder* F, TSortFlags Flags, const std::string& Filter = "") {
    auto list = std::make_unique<TFileMenuList>(Flags);
    TStringList* filter = nullptr;
    if (!Filter.empty()) ParseFilter(Filter, filter);
    EXPECT_TRUE(FillFileMenuList(F, list.get(), filter, !Filter.empty(), false));
    delete filter;
    return list;
  }
  static std::vector<std::string> Names(TFileMenuList* L) {
    std::vector<std::string> r;
    std::string n;
    for (TFileMenuItem* p = L->First; p; p = p->next) {
      p->FullName(n);
      r.push_back(n);
    }
    return r;
  }
  static TFileMenuItem* Find(TFileMenuList* L, const std::string& Full) {
    std::string n;
    for (TFileMenuItem* p = L->First; p; p = p->next) {
      p->FullName(n);
      if (n == Full) return p;
    }
    return nullptr;
  }

  std::string Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
};

TItemKind KindOf(TFileMenuList* L, const std::string& Full) {
  std::string n;
  for (TFileMenuItem* p = L->First; p; p = p->next) {
    p->FullName(n);
    if (n == Full) return p->ItemKind;
  }
  return static_cast<TItemKind>(255);
}

// The order the lines must have, walked from the start as the rules say it,
// to hold the list's own insertion against.
std::vector<std::string> WalkedOrder(const std::vector<TFileMenuItem*>& Listed, TSortFlags Flags) {
  std::vector<TFileMenuItem*> out;
  auto key = [&](TFileMenuItem* i) { return (Flags & sfByName) ? i->Name + i->Extension : i->Extension + i->Name; };
  for (TFileMenuItem* n : Listed) {
    size_t at = 0;
    for (; at < out.size(); ++at) {
      TFileMenuItem* c = out[at];
      bool after;
      if (!(Flags & sfSorted))
        after = true;
      else if (n->ItemKind != c->ItemKind)
        after = n->ItemKind > c->ItemKind;
      else if (n->ItemKind == ikDrive || n->ItemKind == ikLinkToDrive)
        after = n->Drive > c->Drive;
      else
        after = FileNameCompare(UpperCase(key(n)), key(c)) > 0;
      if (Flags & sfReverse) after = !after;
      if (!after) break;
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), n);
  }
  std::vector<std::string> r;
  std::string s;
  for (TFileMenuItem* i : out) {
    i->FullName(s);
    r.push_back(s);
  }
  return r;
}

}  // namespace

TEST_F(FolderModelTest, ALargeFolderListsInKindGroupsWithItsShortcutsAndHiddenFiles) {
  for (int i = 0; i < 2000; ++i) Touch("file" + std::to_string(10000 + i) + (i % 3 == 0 ? ".txt" : i % 3 == 1 ? ".Doc" : ".exe"));
  for (int i = 0; i < 50; ++i) fs::create_directories(LinuxDir + "/Folder" + std::to_string(10 + i));
  Touch("readme");
  Touch(".profile");
  Touch("Marked.dat");
  ASSERT_TRUE(SetFileAttributes((WinDir + "\\Marked.dat").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  Touch("gone.txt");
  MakeLink("To file.lnk", WinDir + "\\readme");
  MakeLink("To folder.lnk", WinDir + "\\Folder10");
  MakeLink("To nothing.lnk", WinDir + "\\gone.txt");
  MakeLink("To drive.lnk", "C:\\");
  fs::remove(LinuxDir + "/gone.txt");
  Touch("Not a shortcut.lnk");

  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(WinDir));
  auto list = Read(folder.get(), sfSorted);  // by extension, as new menus sort
  EXPECT_EQ(list->Count, 2000 + 50 + 1 + 2 + 4 + 1);
  std::vector<std::string> names = Names(list.get());
  // Link to a drive, folders, links to folders, broken links, then files.
  EXPECT_EQ(names[0], "To drive.lnk");
  EXPECT_EQ(list->First->Drive, 'C');
  EXPECT_EQ(names[1], "Folder10");
  EXPECT_EQ(names[50], "Folder59");
  EXPECT_EQ(names[51], "To folder.lnk");
  EXPECT_EQ(names[52], "To nothing.lnk");
  // Files by extension then name: the dot sorts before letters, so "readme"
  // comes after every extension.
  EXPECT_EQ(names[53], "Marked.dat");
  EXPECT_EQ(names[54], "file10001.Doc");
  EXPECT_EQ(names.back(), "readme");
  struct {
    const char* Name;
    TItemKind Kind;
  } kinds[] = {{"To file.lnk", ikFile},        {"To folder.lnk", ikLinkToFolder}, {"To nothing.lnk", ikBrokenLink},
               {"To drive.lnk", ikLinkToDrive}, {"Not a shortcut.lnk", ikFile},    {"Folder33", ikFolder},
               {".profile", ikFile},            {"file10000.txt", ikFile}};
  for (auto& k : kinds) EXPECT_EQ(KindOf(list.get(), k.Name), k.Kind) << k.Name;
  // Hidden entries are listed with their attributes: a leading dot, or the
  // bits the file keeps.
  EXPECT_TRUE(Find(list.get(), ".profile")->TestAttributes(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Find(list.get(), "Marked.dat")->TestAttributes(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_FALSE(Find(list.get(), "readme")->TestAttributes(FILE_ATTRIBUTE_HIDDEN));
  list->Renumber();
  EXPECT_EQ(list->First->next->Index, 1);

  // By name, and reversed: the kind groups turn round too.
  auto byName = Read(folder.get(), sfSorted | sfByName);
  names = Names(byName.get());
  EXPECT_EQ(names[53], ".profile");
  EXPECT_EQ(names[54], "file10000.txt");
  EXPECT_EQ(names.back(), "To file.lnk");
  auto reversed = Read(folder.get(), sfSorted | sfByName | sfReverse);
  names = Names(reversed.get());
  EXPECT_EQ(names.front(), "To file.lnk");
  EXPECT_EQ(names.back(), "To drive.lnk");
}

TEST_F(FolderModelTest, FiltersShowOnlyTheirFilesAndNeverHideContainers) {
  Touch("a.exe");
  Touch("b.txt");
  Touch("c.DLL");
  Touch("noext");
  fs::create_directories(LinuxDir + "/Sub.txt");
  MakeLink("Sub link.lnk", WinDir + "\\Sub.txt");
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(WinDir));
  struct {
    const char* Filter;
    std::vector<std::string> Shown;
  } cases[] = {
      {"*.EXE; *.DLL", {"Sub.txt", "Sub link.lnk", "c.DLL", "a.exe"}},
      {"*.exe", {"Sub.txt", "Sub link.lnk", "a.exe"}},
      {"*.*", {"Sub.txt", "Sub link.lnk", "c.DLL", "a.exe", "b.txt", "noext"}},
      {"*.txt;*.*", {"Sub.txt", "Sub link.lnk", "c.DLL", "a.exe", "b.txt", "noext"}},
  };
  for (auto& c : cases) EXPECT_EQ(Names(Read(folder.get(), sfSorted, c.Filter).get()), c.Shown) << c.Filter;
  TStringList* f = nullptr;
  ParseFilter("*.EXE; *.DLL", f);
  ASSERT_EQ(f->Count(), 2);
  EXPECT_EQ(f->Strings(0), ".DLL");
  EXPECT_EQ(f->Strings(1), ".EXE");
  delete f;
}

TEST_F(FolderModelTest, ShortcutExtensionsHideWhenTheOptionSaysSo) {
  Touch("Notes.txt");
  MakeLink("Notes.txt.lnk", WinDir + "\\Notes.txt");
  fs::create_directories(LinuxDir + "/Plain");
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(WinDir));
  auto shown = Read(folder.get(), sfSorted | sfByName);
  TFileMenuItem* l = Find(shown.get(), "Notes.txt.lnk");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Name, "Notes.txt");
  EXPECT_EQ(l->Extension, ".lnk");
  EXPECT_EQ(Find(shown.get(), "Plain")->Name, "Plain");
  FileMenuOptions->HideShortcutExtensions = true;
  auto hidden = Read(folder.get(), sfSorted | sfByName);
  l = Find(hidden.get(), "Notes.txt.lnk");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Name, "Notes");
  EXPECT_EQ(l->Extension, ".txt");
  EXPECT_EQ(l->HiddenExtension, ".lnk");
}

// A launcher's line reads its own name, in its place among the lines; any
// other desktop entry reads its file name, whatever name it gives itself.
TEST_F(FolderModelTest, ALauncherShowsItsNameAnyOtherEntryItsFileName) {
  const std::string app = "[Desktop Entry]\nType=Application\nExec=touch never\nName=";
  struct Row {
    const char* File;
    std::string Body;
    mode_t Mode;
    const char* Line;  // the name column, then the extension column
    const char* Extension;
  } rows[] = {
      {"holiday.desktop", app + "holiday-photos.pdf\nIcon=application-pdf\n", 0644, "holiday", ".desktop"},
      {"tool.desktop", app + "My Tool\n", 0755, "My Tool", ""},
      {"aaa.DESKTOP", app + "Zed Tool\n", 0700, "Zed Tool", ""},
      {"site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x.example/\n", 0755, "site", ".desktop"},
      {"notes.txt", app + "Notes\n", 0755, "notes", ".txt"},
  };
  for (const Row& r : rows) {
    WriteFile(LinuxDir + "/" + r.File, r.Body);
    chmod((LinuxDir + "/" + r.File).c_str(), r.Mode);
  }
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(WinDir));
  auto list = Read(folder.get(), sfSorted | sfByName);
  for (const Row& r : rows) {
    TFileMenuItem* p = Find(list.get(), r.File);
    ASSERT_NE(p, nullptr) << r.File;
    EXPECT_EQ(p->LineName(), r.Line) << r.File;
    EXPECT_EQ(p->LineExtension(), r.Extension) << r.File;
  }
  // Sorted by what the lines read; the files are still the files.
  EXPECT_EQ(Names(list.get()),
            (std::vector<std::string>{"holiday.desktop", "tool.desktop", "notes.txt", "site.desktop", "aaa.DESKTOP"}));
}

TEST_F(FolderModelTest, TheListsOrderIsTheWalksOrderForEveryFlag) {
  // Keys that compare equal (names in other cases), names without extensions,
  // and kinds mixed: the list must put each where a walk from the start would.
  std::vector<std::unique_ptr<TFileMenuItem>> made;
  std::vector<TFileMenuItem*> listed;
  const char* names[] = {"b.txt", "B.TXT", "a.doc", "readme", "c", "x.bat", "A.doc", "zz", "y.bat", ".hidden"};
  const TItemKind kinds[] = {ikFile, ikFile, ikFile, ikFile, ikFolder, ikFile, ikFile, ikLinkToFolder, ikFile, ikFile};
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < std::size(names); ++i) {
      auto it = std::make_unique<TFileMenuItem>();
      it->Name = names[i];
      it->ItemKind = kinds[i];
      SplitItemName(it.get(), false);
      listed.push_back(it.get());
      made.push_back(std::move(it));
    }
  for (TSortFlags flags = 0; flags < 8; ++flags) {
    for (bool ansi : {false, true}) {
      FileMenuOptions->SetAnsiCompare(ansi);
      auto copy = [](TFileMenuItem* I) {
        auto* c = new TFileMenuItem;
        c->Name = I->Name;
        c->Extension = I->Extension;
        c->ItemKind = I->ItemKind;
        return c;
      };
      // Line by line, and a whole listing at once; then one line more to each.
      TFileMenuList list(flags), all(flags);
      std::vector<TFileMenuItem*> listing;
      for (TFileMenuItem* i : listed) {
        list.Add(copy(i));
        listing.push_back(copy(i));
      }
      all.AddAll(listing);
      EXPECT_EQ(Names(&list), WalkedOrder(listed, flags)) << "flags " << int(flags) << " ansi " << ansi;
      EXPECT_EQ(Names(&all), Names(&list)) << "flags " << int(flags) << " ansi " << ansi;
      EXPECT_EQ(list.Count, static_cast<int>(listed.size()));
      EXPECT_EQ(all.Count, list.Count);
      list.Add(copy(listed[1]));
      all.Add(copy(listed[1]));
      EXPECT_EQ(Names(&all), Names(&list)) << "one more, flags " << int(flags) << " ansi " << ansi;
    }
  }
  FileMenuOptions->SetAnsiCompare(false);
  // A listing long enough to be sorted in runs and merged: the same order as
  // line by line, equal keys included, with the event loop's turns asked for.
  for (TSortFlags flags : {sfSorted, TSortFlags(sfSorted | sfByName | sfReverse)}) {
    TFileMenuList list(flags), all(flags);
    std::vector<TFileMenuItem*> listing;
    for (int i = 0; i < 20000; ++i) {
      auto make = [&] {
        auto* c = new TFileMenuItem;
        const TFileMenuItem* from = listed[static_cast<size_t>(i * 7) % listed.size()];
        c->Name = from->Name + std::to_string(i % 1500);
        c->Extension = from->Extension;
        c->ItemKind = from->ItemKind;
        return c;
      };
      list.Add(make());
      listing.push_back(make());
    }
    int turns = 0;
    all.AddAll(listing, [&turns] { ++turns; });
    EXPECT_EQ(Names(&all), Names(&list)) << "flags " << int(flags);
    EXPECT_GT(turns, 0);
  }
}

TEST_F(FolderModelTest, TheOrderRulesOfTheLines) {
  auto item = [](const std::string& Name, TItemKind Kind, char Drive = 0) {
    auto* i = new TFileMenuItem;
    i->Name = Name;
    i->ItemKind = Kind;
    i->Drive = Drive;
    SplitItemName(i, false);
    return i;
  };
  struct {
    TSortFlags Flags;
    std::vector<std::pair<std::string, TItemKind>> In;
    std::vector<std::string> Out;
  } cases[] = {
      {sfSorted | sfByName, {{"B.txt", ikFile}, {"a.doc", ikFile}, {"c", ikFolder}}, {"c", "a.doc", "B.txt"}},
      {sfSorted, {{"readme", ikFile}, {"x.doc", ikFile}, {"y.bat", ikFile}}, {"y.bat", "x.doc", "readme"}},
      {sfSorted | sfReverse | sfByName, {{"c", ikFolder}, {"a.doc", ikFile}, {"B.txt", ikFile}}, {"B.txt", "a.doc", "c"}},
      // Equal keys stand in the reverse of their listing order, and in it when reversed.
      {sfSorted | sfByName, {{"one.TXT", ikFile}, {"ONE.txt", ikFile}}, {"ONE.txt", "one.TXT"}},
      {sfSorted | sfByName | sfReverse, {{"one.TXT", ikFile}, {"ONE.txt", ikFile}}, {"one.TXT", "ONE.txt"}},
      {0, {{"b", ikFile}, {"a", ikFolder}}, {"b", "a"}},
      {sfReverse, {{"b", ikFile}, {"a", ikFolder}}, {"a", "b"}},
  };
  for (auto& c : cases) {
    TFileMenuList list(c.Flags);
    for (auto& [n, k] : c.In) list.Add(item(n, k));
    EXPECT_EQ(Names(&list), c.Out) << int(c.Flags);
  }
  // Drives by their letters, whatever they are called.
  TFileMenuList drives(sfSorted);
  drives.Add(item("D:\\ CD ROM", ikDrive, 'D'));
  drives.Add(item("A:\\ Floppy Disk", ikDrive, 'A'));
  drives.Add(item("C:\\ Fixed Disk .ZED", ikDrive, 'C'));
  EXPECT_EQ(Names(&drives), (std::vector<std::string>{"A:\\ Floppy Disk", "C:\\ Fixed Disk .ZED", "D:\\ CD ROM"}));
  // A first item into an empty list.
  TFileMenuList one(sfSorted);
  one.Add(item("only", ikFile));
  one.Renumber();
  EXPECT_EQ(one.First->Index, 0);
  EXPECT_EQ(one.First->prev, nullptr);
  EXPECT_EQ(one.First->next, nullptr);
}

TEST_F(FolderModelTest, SelectionCountsAndTheSelectedFiles) {
  TFileMenuList list(sfSorted | sfByName);
  for (const char* n : {"a.txt", "b", "c.doc", "d", "e"}) {
    auto* i = new TFileMenuItem;
    i->Name = n;
    i->ItemKind = std::string(n) == "b" ? ikFolder : ikFile;
    SplitItemName(i, false);
    list.Add(i);
  }
  list.SetAllSelected(true);
  EXPECT_EQ(list.SelectedCount, 5);
  list.InvertSelection();
  EXPECT_EQ(list.SelectedCount, 0);
  TFileMenuItem* b = list.First;  // the folder
  TFileMenuItem* a = b->next;
  list.Select(a);
  list.Select(a);
  list.Select(b);
  EXPECT_EQ(list.SelectedCount, 2);
  list.Deselect(list.First->next->next);  // not selected: no change
  EXPECT_EQ(list.SelectedCount, 2);
  list.ToggleSelect(a);
  list.ToggleSelect(a);
  EXPECT_EQ(list.SelectedCount, 2);
  std::string files;
  list.GetSelectedFiles("C:\\Temp", files);
  EXPECT_EQ(files, std::string("C:\\Temp\\b\0C:\\Temp\\a.txt\0", 24));
  list.GetSelectedFiles("C:\\", files);
  EXPECT_EQ(files, std::string("C:\\b\0C:\\a.txt\0", 14));
  // A folder without a path has no files to hand on: "\b" would name a file
  // at the root of whatever drive is current.
  list.GetSelectedFiles("", files);
  EXPECT_EQ(files, "");
}

TEST_F(FolderModelTest, DirectoriesNamesAndFailures) {
  std::unique_ptr<TFileFolder> root(TFileFolder::CreateFromPath("C:\\"));
  std::string n;
  root->GetName(n);
  EXPECT_EQ(n, "C:\\");
  EXPECT_EQ(root->PathSlash, "C:\\");
  std::unique_ptr<TFileFolder> dir(TFileFolder::CreateFromPath(WinDir + "\\"));
  EXPECT_EQ(dir->Path, WinDir);
  EXPECT_EQ(dir->PathSlash, WinDir + "\\");
  dir->GetName(n);
  EXPECT_EQ(n, Name);
  EXPECT_NE(dir->ParentIDList, nullptr);
  // Only "." and "..": nothing, and FindFirst still succeeds.
  TFileMenuItem item;
  EXPECT_TRUE(dir->FindFirst());
  EXPECT_FALSE(dir->FindNext(&item, false));

  EXPECT_THROW(TFileFolder::CreateFromPath(WinDir + "\\Missing"), EAbort);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Cannot find directory \"" + WinDir + "\\Missing\"");

  TVirtualFolder desktop(nullptr);
  desktop.GetName(n);
  EXPECT_EQ(n, "Desktop");
  EXPECT_EQ(desktop.ParentIDList, nullptr);
  EXPECT_TRUE(desktop.IsVirtual);
}

TEST_F(FolderModelTest, NamesLongerThanThePathBufferAreLeftOut) {
  // The folder's path and a name together too long for the program's path
  // buffer: that entry is never handed out under a cut-down name.
  std::string deep = LinuxDir, win = WinDir;
  while (win.size() < 200) {
    deep += "/" + std::string(40, 'd');
    win += "\\" + std::string(40, 'd');
  }
  fs::create_directories(deep);
  const std::string shortName = "s.txt";
  const std::string longName = std::string(MAX_PATH - win.size(), 'L') + ".txt";
  WriteFile(deep + "/" + shortName, "x");
  WriteFile(deep + "/" + longName, "x");
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(win));
  auto list = Read(folder.get(), sfSorted);
  EXPECT_EQ(Names(list.get()), std::vector<std::string>{shortName});
}

TEST_F(FolderModelTest, ReadOnlyFilesAndRenames) {
  Touch("old.txt");
  Touch("locked.txt");
  chmod((LinuxDir + "/locked.txt").c_str(), 0444);
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(WinDir));
  auto list = Read(folder.get(), sfSorted | sfByName);
  TFileMenuItem* locked = Find(list.get(), "locked.txt");
  TFileMenuItem* old = Find(list.get(), "old.txt");
  ASSERT_TRUE(locked && old);
  if (geteuid() != 0) {
    EXPECT_FALSE(folder->CanRename(locked));
    EXPECT_FALSE(folder->CanDelete(locked));
  }
  EXPECT_TRUE(folder->CanRename(old));
  EXPECT_FALSE(folder->CanRename(nullptr));
  EXPECT_TRUE(folder->Rename(old, "new.txt"));
  EXPECT_TRUE(fs::exists(LinuxDir + "/new.txt"));
  EXPECT_FALSE(fs::exists(LinuxDir + "/old.txt"));

  // Through the namespace: the item's list follows its new name.
  PItemIDList l = GetIDList(WinDir);
  TVirtualFolder shell(l);
  FreePIDL(l);
  EXPECT_FALSE(shell.IsVirtual);
  auto items = Read(&shell, sfSorted | sfByName);
  TFileMenuItem* n = Find(items.get(), "new.txt");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->ItemKind, ikFile);
  EXPECT_TRUE(shell.CanRename(n));
  EXPECT_TRUE(shell.Rename(n, "Renamed.txt"));
  std::string p;
  shell.GetItemPath(n, p);
  EXPECT_EQ(p, WinDir + "\\Renamed.txt");
  EXPECT_TRUE(fs::exists(LinuxDir + "/Renamed.txt"));
  // A name that would leave the folder, or one taken, is refused.
  EXPECT_FALSE(shell.Rename(n, "..\\escaped.txt"));
  EXPECT_FALSE(shell.Rename(n, "locked.txt"));
  EXPECT_TRUE(fs::exists(LinuxDir + "/Renamed.txt"));
}

TEST_F(FolderModelTest, MyComputerListsThePrefixsDrives) {
  // One more drive mapped the way the prefix maps them.
  fs::create_directories(LinuxDir + "/Elsewhere");
  const std::string link = PrefixDir() + "/dosdevices/e:";
  fs::remove(link);
  fs::create_directory_symlink(LinuxDir + "/Elsewhere", link);
  PItemIDList mc = Special(CSIDL_DRIVES);
  TVirtualFolder folder(mc);
  FreePIDL(mc);
  EXPECT_TRUE(folder.InMyComputer);
  std::string n;
  folder.GetName(n);
  EXPECT_EQ(n, "My Computer");
  EXPECT_EQ(folder.DisplayPath, "Desktop\\My Computer");
  auto list = Read(&folder, sfSorted);
  std::vector<std::string> drives;
  for (TFileMenuItem* p = list->First; p; p = p->next)
    if (p->ItemKind == ikDrive) drives.push_back(std::string(1, p->Drive) + "|" + p->Name.substr(0, 14));
  EXPECT_EQ(drives, (std::vector<std::string>{"C|C:\\ Fixed Disk", "E|E:\\ Fixed Disk", "Z|Z:\\ Fixed Disk"}));
  // The label is the drive's "extension", as the menu shows it.
  TFileMenuItem* c = list->First;
  while (c && c->ItemKind != ikDrive) c = c->next;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name, "C:\\ Fixed Disk ");
  EXPECT_EQ(c->Name + c->Extension, "C:\\ Fixed Disk ." + c->Extension.substr(1));
  EXPECT_TRUE(folder.CanRename(c));
  EXPECT_EQ(KindOf(list.get(), "Control Panel"), ikVirtualFolder);
  EXPECT_EQ(KindOf(list.get(), "Printers"), ikVirtualFolder);
  fs::remove(link);
}

TEST_F(FolderModelTest, TheRecycleBinListsWhatAFileManagerPutIntoTheTrash) {
  // The trash as the freedesktop layout has it: files/ with info/*.trashinfo.
  const std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash";
  fs::create_directories(trash + "/files/Old folder");
  fs::create_directories(trash + "/info");
  WriteFile(trash + "/files/report.txt", "x");
  WriteFile(trash + "/files/report.txt.2", "y");
  WriteFile(trash + "/info/report.txt.trashinfo",
            "[Trash Info]\nPath=/home/someone/report.txt\nDeletionDate=2026-12-01T10:00:00\n");
  WriteFile(trash + "/info/report.txt.2.trashinfo",
            "[Trash Info]\nPath=/home/someone/other%20place/report.txt\nDeletionDate=2026-12-02T10:00:00\n");
  WriteFile(trash + "/info/Old folder.trashinfo", "[Trash Info]\nPath=/data/Old%20folder\nDeletionDate=2026-12-03T10:00:00\n");
  PItemIDList bin = Special(CSIDL_BITBUCKET);
  TVirtualFolder folder(bin);
  FreePIDL(bin);
  auto list = Read(&folder, 0);
  std::vector<std::string> names;
  for (TFileMenuItem* p = list->First; p; p = p->next) {
    names.push_back(p->Name + p->Extension);
    EXPECT_EQ(p->ItemKind, ikVirtualItem);
    EXPECT_TRUE(folder.CanDelete(p));
    EXPECT_FALSE(folder.CanRename(p));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Old folder", "report.txt", "report.txt"}));
  fs::remove_all(trash);
}

TEST_F(FolderModelTest, TheControlPanelHoldsTheStandInsApplets) {
  PItemIDList cp = Special(CSIDL_CONTROLS);
  TVirtualFolder folder(cp);
  FreePIDL(cp);
  EXPECT_EQ(folder.DisplayPath, "Desktop\\My Computer\\Control Panel");
  auto list = Read(&folder, sfSorted | sfByName);
  ASSERT_EQ(list->Count, 2);
  std::vector<std::string> parsing;
  for (TFileMenuItem* p = list->First; p; p = p->next) {
    EXPECT_EQ(p->ItemKind, ikVirtualItem);
    std::string s;
    folder.DisplayNameOfID(p->IDList, SHGDN_FORPARSING, s);
    parsing.push_back(s);
  }
  EXPECT_EQ(parsing, (std::vector<std::string>{"TimeDate.cpl", "Desk.Cpl"}));  // Date/Time, Display
}

// A large folder's entries are looked at ahead of the caller: each entry's
// find data is still its own, in the listing's order, with two searches of one
// folder open at once and one of them closed halfway.
TEST_F(FolderModelTest, ALargeListingGivesEachEntryItsOwnFacts) {
  const int n = 1500;
  auto nameOf = [](int I) { return "e" + std::to_string(10000 + I) + (I % 10 == 0 ? "" : ".dat"); };
  for (int i = 0; i < n; ++i) {
    const std::string linux = LinuxDir + "/" + nameOf(i);
    if (i % 10 == 0)
      fs::create_directories(linux);
    else
      WriteFile(linux, std::string(static_cast<size_t>(i % 7), 'x'));
  }
  bool stored = true;  // a file system without extended attributes keeps no hidden bit
  for (int i = 0; i < n; i += 13)
    stored = SetFileAttributes((WinDir + "\\" + nameOf(i)).c_str(), FILE_ATTRIBUTE_HIDDEN) && stored;
  for (int i = 1; i < n; i += 17) chmod((LinuxDir + "/" + nameOf(i)).c_str(), 0444);
  std::vector<std::string> expected;
  for (int i = 0; i < n; ++i) expected.push_back(nameOf(i));
  std::sort(expected.begin(), expected.end());

  WIN32_FIND_DATA a, b;
  HANDLE full = FindFirstFile((WinDir + "\\*.*").c_str(), &a);
  HANDLE half = FindFirstFile((WinDir + "\\*.*").c_str(), &b);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  ASSERT_NE(half, INVALID_HANDLE_VALUE);
  std::vector<std::string> seen;
  int halfSeen = 1;
  do {
    const std::string name = a.cFileName;
    if (name == "." || name == "..") continue;
    seen.push_back(name);
    const int i = std::stoi(name.substr(1, 5)) - 10000;
    // What a search for that one entry finds.
    WIN32_FIND_DATA one;
    HANDLE alone = FindFirstFile((WinDir + "\\" + name).c_str(), &one);
    ASSERT_NE(alone, INVALID_HANDLE_VALUE) << name;
    FindClose(alone);
    EXPECT_EQ(a.dwFileAttributes, one.dwFileAttributes) << name;
    EXPECT_EQ(a.ftLastWriteTime.dwLowDateTime, one.ftLastWriteTime.dwLowDateTime) << name;
    EXPECT_EQ(a.nFileSizeLow, i % 10 == 0 ? 0u : static_cast<DWORD>(i % 7)) << name;
    if (stored) {
      EXPECT_EQ((a.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0, i % 13 == 0) << name;
    }
    EXPECT_EQ((a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, i % 10 == 0) << name;
    if (halfSeen < n / 2 && FindNextFile(half, &b)) ++halfSeen;
    if (halfSeen == n / 2) {
      EXPECT_TRUE(FindClose(half));
      ++halfSeen;
    }
  } while (FindNextFile(full, &a));
  EXPECT_TRUE(FindClose(full));
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(FindClose(half));
}

// Folders around the sizes where names are handed to the look-ahead in parts
// and where it starts: every entry, and only those the mask lets through, once
// each in the order of their names.
TEST_F(FolderModelTest, EveryListingSizeHandsOutEachEntryOnce) {
  auto nameOf = [](int I) { return "f" + std::to_string(100000 + I) + (I % 3 ? ".a" : ".b"); };
  int made = 0;
  for (int size : {1, 255, 256, 257, 511, 512, 513, 768, 1025}) {
    for (; made < size; ++made) Touch(nameOf(made));
    for (const std::string mask : {"*.*", "*.B"}) {
      std::vector<std::string> expected;
      for (int i = 0; i < size; ++i)
        if (mask == "*.*" || i % 3 == 0) expected.push_back(nameOf(i));
      std::vector<std::string> seen;
      WIN32_FIND_DATA d;
      HANDLE h = FindFirstFile((WinDir + "\\" + mask).c_str(), &d);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << size << " " << mask;
      do {
        const std::string name = d.cFileName;
        if (name == "." || name == "..") continue;
        seen.push_back(name);
        EXPECT_EQ(d.nFileSizeLow, 1u) << name;
      } while (FindNextFile(h, &d));
      EXPECT_TRUE(FindClose(h));
      EXPECT_EQ(seen, expected) << size << " " << mask;
    }
  }
}

TEST_F(FolderModelTest, HiddenAndSystemBitsLiveInTheExtendedAttribute) {
  Touch("plain.txt");
  Touch(".dotted");
  Touch("text.txt");
  Touch("server.txt");
  const std::string text = LinuxDir + "/text.txt", server = LinuxDir + "/server.txt";
  if (setxattr(text.c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0) GTEST_SKIP() << "no user extended attributes here";
  // The binary form file servers write: version 4, then the bits at offset 12.
  const unsigned char blob[] = {0, 0, 4, 0, 4, 0, 0, 0, 0x11, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(setxattr(server.c_str(), "user.DOSATTRIB", blob, sizeof blob, 0), 0);
  struct {
    const char* Name;
    DWORD Bits;
  } cases[] = {{"plain.txt", 0},
               {".dotted", FILE_ATTRIBUTE_HIDDEN},
               {"text.txt", FILE_ATTRIBUTE_HIDDEN},
               {"server.txt", FILE_ATTRIBUTE_SYSTEM}};
  std::unique_ptr<TFileFolder> folder(TFileFolder::CreateFromPath(WinDir));
  auto list = Read(folder.get(), sfSorted);
  for (auto& c : cases) {
    const DWORD mask = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributes((WinDir + "\\" + c.Name).c_str()) & mask, c.Bits) << c.Name;
    ASSERT_NE(Find(list.get(), c.Name), nullptr) << c.Name;
    EXPECT_EQ(Find(list.get(), c.Name)->TestAttributes(mask), c.Bits) << c.Name;
  }
  // Written back and cleared again; the dot stays hidden whatever is stored.
  ASSERT_TRUE(SetFileAttributes((WinDir + "\\plain.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  char value[16] = {};
  EXPECT_EQ(getxattr((LinuxDir + "/plain.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 3);
  EXPECT_STREQ(value, "0x2");
  ASSERT_TRUE(SetFileAttributes((WinDir + "\\plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(GetFileAttributes((WinDir + "\\plain.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(SetFileAttributes((WinDir + "\\.dotted").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(GetFileAttributes((WinDir + "\\.dotted").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // Icons come when a line asks for them, and once.
  TFileMenuItem* p = Find(list.get(), "plain.txt");
  EXPECT_FALSE(p->IconAsked);
  HICON icon = folder->ItemIcon(p);
  EXPECT_TRUE(p->IconAsked);
  EXPECT_EQ(folder->ItemIcon(p), icon);
}

TEST_F(FolderModelTest, TheRecycleBinHoldsTheTrashesOfOtherFileSystemsAndNothingElse) {
  // Another file system's top folder, with the two trash layouts: the user's
  // own .Trash-UID, and the user's part of a shared sticky .Trash.
  const std::string top = testsupport::MakeTempDir("othertop");
  const std::string uid = std::to_string(getuid());
  const std::string own = top + "/.Trash-" + uid, shared = top + "/.Trash";
  fs::create_directories(own + "/files");
  fs::create_directories(own + "/info");
  WriteFile(own + "/files/x.txt", "x");
  WriteFile(own + "/info/x.txt.trashinfo", "[Trash Info]\nPath=docs/first%20x.txt\nDeletionDate=2026-12-01T10:00:00\n");
  fs::create_directories(shared + "/" + uid + "/files");
  chmod(shared.c_str(), 01777);
  WriteFile(shared + "/" + uid + "/files/y.txt", "y");
  shelltrash::SetOtherTopsForTest({top});
  PItemIDList bin = Special(CSIDL_BITBUCKET);
  TVirtualFolder folder(bin);
  FreePIDL(bin);
  auto list = Read(&folder, sfSorted | sfByName);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"first x.txt", "y.txt"}));
  // A shared .Trash that is not sticky is nobody's trash.
  chmod(shared.c_str(), 0777);
  list = Read(&folder, sfSorted | sfByName);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"first x.txt"}));
  // A list naming a file outside every trash is no item of the bin.
  for (const std::string& key : {std::string("/etc/passwd"), own + "/files/../info/x.txt.trashinfo", std::string("../x")}) {
    EXPECT_EQ(shelltrash::PathOf(key), "") << key;
    shellids::Items items{shellids::Item::Of(shellids::Kind::RecycleBin), shellids::Item::Of(shellids::Kind::RecycledItem, key)};
    LPITEMIDLIST l = shellids::Encode(items);
    EXPECT_EQ(GetPIDLAttributes(l), -1) << key;
    PItemIDList p = l;
    FreePIDL(p);
  }
  shelltrash::SetOtherTopsForTest({});
}
