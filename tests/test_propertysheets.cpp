// The shell's properties sheets: what they tell of folders, drives, the
// Recycle Bin and its items; the attributes and a shortcut's fields written
// back on OK and left alone on Cancel; the sheet as a window, its shortcut
// key box, and a picture of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "ShellDialogs.h"
#include "ShellLink.h"
#include "ShlObj.h"
#include "ShellItems.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinNetwork.h"
#include "WinUser.h"
#include "private/ShellExec.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Each test builds files in its own directory on drive C: and reads or drives a properties sheet
// by one of two routes. Most call SheetOf, which runs the "Properties" verb with a responder in
// place, so the sheet's data goes to the test, whose return value stands for OK or Cancel. The
// window tests call ExecuteFile without a responder and then work on the real Qt widgets, found
// through ShownSheet and OkOf. Written changes are checked by opening the sheet again or reading
// the file's attributes. Message boxes on either route are answered with OK and collected in
// Boxes, which tests expect to stay empty.
class PropertySheets : public ::testing::Test {
protected:
  void SetUp() override {
    // The counter outlives the fixture object, so tests in one process get PROPS1, PROPS2 and so
    // on and don't meet each other's files under the same drive_c.
    static int n = 0;
    Name = "PROPS" + std::to_string(++n);
    WinDir = "C:\\" + Name;
    LinuxDir = PrefixDir() + "/drive_c/" + Name;
    fs::create_directories(LinuxDir);
    // The lambda captures this, so TearDown has to take it out again before the fixture object is
    // gone.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  // The sheets are closed while the box responder is still installed, so a box raised by the
  // closing would be answered and not wait for a user.
  void TearDown() override {
    SetPropertySheetResponderForTest(nullptr);
    ClosePropertySheetsForTest();
    SetMessageBoxResponderForTest(nullptr);
  }
  std::string Win(const std::string& Rel) { return WinDir + "\\" + Rel; }
  std::string Linux(const std::string& Rel) { return LinuxDir + "/" + Rel; }
  // The ASSERT lines here only leave this helper; the calling test runs on and fails later at its
  // own checks. Key holds the virtual key in the low byte and the HOTKEYF_ modifiers in the high
  // byte; 0 means no shortcut key.
  void MakeLink(const std::string& Lnk, const std::string& Target, const std::string& Dir, WORD Key) {
    TIShellLink l(Lnk);
    ASSERT_TRUE(l.Ok);
    ASSERT_EQ(l.ShellLink->SetPath(Target.c_str()), S_OK);
    l.ShellLink->SetWorkingDirectory(Dir.c_str());
    l.ShellLink->SetHotkey(Key);
    ASSERT_TRUE(l.Save());
  }
  // The sheet that "Properties" on a path shows, through the test's responder.
  TPropertySheet SheetOf(PItemIDList List, const std::function<bool(TPropertySheet&)>& Edit = nullptr) {
    // got takes the sheet as it was offered, before Edit touches the other copy, so a caller sees
    // an edit's effect only by calling SheetOf once more. Without Edit the answer is false, that
    // is Cancel, which makes a plain SheetOf call a pure read.
    TPropertySheet got;
    int calls = 0;
    TPropertySheetResponder answer = [&](const TPropertySheet& S, TPropertySheet& Edited) {
      got = S;
      ++calls;
      return Edit ? Edit(Edited) : false;
    };
    // The responder is passed by address and refers to locals of this function, so it must be
    // unset before the return.
    SetPropertySheetResponderForTest(&answer);
    ExecuteIDList("Properties", List, "");
    SetPropertySheetResponderForTest(nullptr);
    // Exactly one call shows that the verb reached a sheet; with none, got would be an empty
    // default that later checks could misread.
    EXPECT_EQ(calls, 1);
    return got;
  }
  TPropertySheet SheetOf(const std::string& WinPath, const std::function<bool(TPropertySheet&)>& Edit = nullptr) {
    TPIDLHolder l(GetIDList(WinPath));
    EXPECT_NE(l.PIDL, nullptr) << WinPath;
    return SheetOf(l.PIDL, Edit);
  }
  // An item of a special folder by its display name (the caller frees it).
  PItemIDList ChildOf(int Csidl, const std::string& Display) {
    // The display name is compared exactly and with case. Tests check the result for null before
    // they use it.
    return testsupport::FindInSpecialFolder(Csidl, [&](LPCITEMIDLIST Item) {
      std::string name;
      DisplayNameOf(Item, name);
      return name == Display;
    });
  }

  // The sheet window of that title on the screen, and its OK button.
  static QWidget* ShownSheet(const std::string& Title) {
    QWidget* sheet = nullptr;
    // Hidden top-level widgets are skipped, so a sheet that was closed but not yet destroyed isn't
    // taken for the open one. With no match the result is null.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle().toStdString() == Title) sheet = w;
    return sheet;
  }
  static QPushButton* OkOf(QWidget* Sheet) {
    QPushButton* ok = nullptr;
    // Button texts carry an & before their mnemonic letter, so it is removed before comparing:
    // "&OK" and "OK" both match.
    for (QPushButton* b : Sheet->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") ok = b;
    return ok;
  }

  std::string Name, WinDir, LinuxDir;
  std::vector<std::string> Boxes;
};

TEST_F(PropertySheets, WhatTheyTellOfEachKindOfObject) {
  fs::create_directories(Linux("Folder/Inner"));
  WriteFile(Linux("Folder/a.txt"), std::string(1500, 'a'));
  WriteFile(Linux("Folder/Inner/b.txt"), "b");
  ASSERT_EQ(WNetAddDrive("K:", Linux("Folder")), WN_SUCCESS);
  WriteFile(Linux("gone.txt"), "into the bin");
  // pFrom is a list of names, each ended by a null, with an empty name ending the list; hence the
  // explicit nulls after the single path.
  std::string from = Win("gone.txt") + std::string(1, '\0') + std::string(1, '\0');
  SHFILEOPSTRUCT op;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_ALLOWUNDO is what sends the file to the Recycle Bin; without it the file would be deleted
  // and the lookup of gone.txt below would find nothing.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  ASSERT_EQ(SHFileOperation(&op), 0);

  TPropertySheet folder = SheetOf(Win("Folder"));
  EXPECT_EQ(folder.Title, "Folder Properties");
  EXPECT_EQ(SheetValue(folder, "Type:"), "File Folder");
  EXPECT_EQ(SheetValue(folder, "Location:"), WinDir);
  // The size covers the whole tree: 1500 bytes in a.txt and 1 in Inner/b.txt give 1501. Divided by
  // 1024 that is 1.4658, shown cut to 1.46 and not rounded to 1.47. The count below likewise
  // includes Inner and the file in it.
  EXPECT_EQ(SheetValue(folder, "Size:"), "1.46KB (1,501 bytes)");
  EXPECT_EQ(SheetValue(folder, "Contains:"), "2 Files, 1 Folder");
  EXPECT_TRUE(folder.Attributes & FILE_ATTRIBUTE_DIRECTORY);

  TPropertySheet drive = SheetOf("K:\\");
  EXPECT_EQ(drive.Pages.at(0).Caption, "General");
  EXPECT_NE(drive.Title.find("(K:) Properties"), std::string::npos) << drive.Title;
  EXPECT_FALSE(SheetValue(drive, "Type:").empty());
  EXPECT_FALSE(SheetValue(drive, "Capacity:").empty());

  TPIDLHolder item(ChildOf(CSIDL_BITBUCKET, "gone.txt"));
  ASSERT_NE(item.PIDL, nullptr);
  TPropertySheet recycled = SheetOf(item.PIDL);
  EXPECT_EQ(recycled.Title, "gone.txt Properties");
  EXPECT_EQ(SheetValue(recycled, "Origin:"), WinDir);
  // "into the bin" is 12 characters long; below 1 KB the size is given in bytes in both places.
  EXPECT_EQ(SheetValue(recycled, "Size:"), "12 bytes (12 bytes)");
  EXPECT_FALSE(SheetValue(recycled, "Deleted:").empty());
  EXPECT_FALSE(recycled.HasAttributes);

  PItemIDList bin = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  TPIDLHolder binHold(bin);
  TPropertySheet all = SheetOf(bin);
  EXPECT_EQ(all.Title, "Recycle Bin Properties");
  EXPECT_NE(SheetValue(all, "Items:"), "0");
  WNetRemoveDrive("K:");
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(PropertySheets, OkWritesTheChangesAndCancelNothing) {
  WriteFile(Linux("doc.txt"), "text");
  WriteFile(Linux("tool.txt"), "other");
  MakeLink(Linux("doc.LNK"), Win("doc.txt"), WinDir, 0);
  const DWORD before = GetFileAttributes(Win("doc.txt").c_str());
  // The file must start writable, or the read-only checks after OK would pass without anything
  // having been written.
  ASSERT_EQ(before & FILE_ATTRIBUTE_READONLY, 0u);

  // Cancel: nothing is written, whatever was changed.
  SheetOf(Win("doc.txt"), [](TPropertySheet& E) {
    E.Attributes |= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    return false;
  });
  EXPECT_EQ(GetFileAttributes(Win("doc.txt").c_str()), before);

  SheetOf(Win("doc.txt"), [](TPropertySheet& E) {
    E.Attributes |= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    return true;
  });
  DWORD after = GetFileAttributes(Win("doc.txt").c_str());
  EXPECT_TRUE(after & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(after & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(SheetOf(Win("doc.txt")).Attributes & FILE_ATTRIBUTE_READONLY);

  // A shortcut's target, folder and key.
  const WORD key = 'Q' | ((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8);
  SheetOf(Win("doc.LNK"), [&](TPropertySheet& E) {
    EXPECT_TRUE(E.IsShortcut);
    E.Target = Win("tool.txt");
    E.WorkDir = "C:\\";
    // With Q as 0x51, Control as 2 and Alt as 4, the word is 0x0651.
    E.HotKey = key;
    return true;
  });
  TPropertySheet link = SheetOf(Win("doc.LNK"));
  EXPECT_EQ(SheetValue(link, "Target:"), Win("tool.txt"));
  EXPECT_EQ(SheetValue(link, "Start in:"), "C:\\");
  EXPECT_EQ(SheetValue(link, "Shortcut key:"), "Ctrl + Alt + Q");
  EXPECT_EQ(link.HotKey, key);
  EXPECT_TRUE(Boxes.empty());
}

// A file whose extension has no class of its own is named by its MIME type's
// description, with a capital; a type that tells nothing by its extension.
TEST_F(PropertySheets, TypeOfAFileWithoutAClass) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(8, '\0');
  // The length is given because the second byte is zero; built from the bare literal, the string
  // would end after one byte.
  const std::string binary("\x01\x00\xff\x00\x02", 5);
  std::string described = shellexec::TypeDescription("image/png");
  ASSERT_FALSE(described.empty());
  // toupper takes only values of unsigned char or EOF, so the cast matters for a description that
  // starts with a non-ASCII byte. The check for an empty text above makes index 0 valid.
  described[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(described[0])));
  struct Case {
    const char* File;
    std::string Content;
    std::string Type;
  } cases[] = {
      {"photo.png", png, described},
      {"blob.zzqx", binary, "ZZQX File"},
      {"noextension", binary, "File"},
  };
  for (const Case& c : cases) {
    WriteFile(Linux(c.File), c.Content);
    EXPECT_EQ(SheetValue(SheetOf(Win(c.File)), "Type:"), c.Type) << c.File;
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(PropertySheets, HotKeyTexts) {
  struct Case {
    WORD Key;
    const char* Text;
  } cases[] = {
      {0, "None"},
      {VK_F5, "F5"},
      {static_cast<WORD>('A' | ((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8)), "Ctrl + Alt + A"},
      {static_cast<WORD>('7' | ((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8)), "Ctrl + Shift + 7"},
      {static_cast<WORD>((VK_F1 + 11) | (HOTKEYF_ALT << 8)), "Alt + F12"},
  };
  // The cases cover no key, a bare function key and two-modifier and one-modifier keys. VK_F1 + 11
  // is F12, since the function keys are numbered in sequence.
  for (const Case& c : cases) EXPECT_EQ(HotKeyText(c.Key), c.Text) << c.Key;
}

// The window itself: the shell's sheet stays open beside the program (not
// modal); its shortcut key box takes a typed key as Ctrl+Alt and that key.
TEST_F(PropertySheets, TheSheetWindow) {
  WriteFile(Linux("letter.txt"), "Dear reader, this letter is longer than a line.");
  // VK_F1 + 6 is F7 without modifiers, a text by which the key box can be told from the page's
  // other edit fields below.
  MakeLink(Linux("letter.txt.LNK"), Win("letter.txt"), WinDir, VK_F1 + 6);
  std::string shots = BuildDir() + "/screenshots";
  QDir().mkpath(QString::fromStdString(shots));

  // As with ShellExecute, a result above 32 means success. No sheet responder is set here, so a
  // real window opens and the call returns while it is still showing.
  EXPECT_GT(ExecuteFile("Properties", Win("letter.txt"), ""), 32);
  QWidget* sheet = ShownSheet("letter.txt Properties");
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(ModalBusy);
  EXPECT_TRUE(GrabPropertySheetForTest(shots + "/properties_file.png"));
  ClosePropertySheetsForTest();

  EXPECT_GT(ExecuteFile("Properties", Win("letter.txt.LNK"), ""), 32);
  sheet = ShownSheet("letter.txt.LNK Properties");
  ASSERT_NE(sheet, nullptr);
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  tabs->setCurrentIndex(1);
  QLineEdit* keyBox = nullptr;
  for (QLineEdit* e : tabs->widget(1)->findChildren<QLineEdit*>())
    if (e->text() == "F7") keyBox = e;
  ASSERT_NE(keyBox, nullptr);
  // The key is sent without modifiers; the box itself adds Ctrl + Alt to a plain letter.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
  QApplication::sendEvent(keyBox, &press);
  EXPECT_EQ(keyBox->text().toStdString(), "Ctrl + Alt + K");
  EXPECT_TRUE(GrabPropertySheetForTest(shots + "/properties_shortcut.png"));
  QPushButton* ok = OkOf(sheet);
  ASSERT_NE(ok, nullptr);
  ok->click();
  // Work that the click left in the event queue runs here, before the shortcut is read back from
  // disk.
  QApplication::processEvents();
  EXPECT_EQ(SheetOf(Win("letter.txt.LNK")).HotKey, static_cast<WORD>('K' | ((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8)));
  EXPECT_TRUE(Boxes.empty());
}

// A shortcut whose name and target Windows could not spell: the sheet shows
// them as on disk, and an edit of the target's last element keeps the
// folders' names as they are.
TEST_F(PropertySheets, NamesOnDiskInTheSheetWindow) {
  fs::create_directories(Linux("a\"b"));
  WriteFile(Linux("a\"b/tab\tdoc.txt"), "doc");
  WriteFile(Linux("a\"b/other.txt"), "other");
  const std::string lnk = Linux("say \"hi\".LNK");
  // The names hold a double quote and a tab, so the target goes through LinuxToWin instead of
  // being put together by hand with Win().
  MakeLink(lnk, LinuxToWin(Linux("a\"b/tab\tdoc.txt")), WinDir, 0);
  EXPECT_GT(ExecuteFile("Properties", LinuxToWin(lnk), ""), 32);
  QWidget* sheet = ShownSheet("say \"hi\".LNK Properties");
  ASSERT_NE(sheet, nullptr);
  // The three bytes are UTF-8 for U+2409, the visible symbol for a tab, which the sheet shows in
  // place of the real one. The literal is split because the d of doc is a hex digit and would
  // otherwise be read as part of the last escape.
  const std::string shown = WinDir + "\\a\"b\\tab\xe2\x90\x89" "doc.txt";
  QLineEdit* target = nullptr;
  for (QLineEdit* e : sheet->findChildren<QLineEdit*>())
    if (e->text().toStdString() == shown) target = e;
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(GrabPropertySheetForTest(BuildDir() + "/screenshots/properties_odd_names.png"));
  target->setText(QString::fromStdString(WinDir + "\\a\"b\\other.txt"));
  QPushButton* ok = OkOf(sheet);
  ASSERT_NE(ok, nullptr);
  ok->click();
  QApplication::processEvents();
  // The target is turned back into a Linux path, so the check is on the file it reaches: the
  // folder a"b must have kept its quote.
  EXPECT_EQ(WinToLinux(SheetOf(LinuxToWin(lnk)).Target), Linux("a\"b/other.txt"));
  // Boxes.front() is evaluated only when the check fails, and then there is at least one entry.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
