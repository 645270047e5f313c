// The pending drop (what takes dragged files, the hint, the actions) and the
// file clipboard, also as file managers share it through the system clipboard.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "FileOperations.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShlObj.h"
#include "TestSupport.h"
#include "WinClipboard.h"
#include "WinUser.h"

namespace fs = std::filesystem;
using testsupport::MakeTempDir;
using testsupport::WriteFile;

namespace {

class FileDrop : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_filedrop";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Dir = MakeTempDir("drop");
    for (const char* d : {"a", "b", "a/sub"}) fs::create_directories(Dir + "/" + d);
    for (const char* f : {"a/one.txt", "a/two.txt", "a/three.txt", "b/run.BAT", "b/note.txt"}) WriteFile(Dir + "/" + f, "x");
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
    SetEnquiryResponderForTest([this](const std::vector<std::string>& Items, BYTE) {
      Questions.push_back(Items.empty() ? "" : Items[0]);
      return Answer;
    });
    FileDragDrop->SetSource("");
    FileDragDrop->SetTarget("");
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    SetEnquiryResponderForTest(nullptr);
    // Nothing borrowed may stay behind for the next test.
    FileDragDrop->SetSource("");
    FileDragDrop->SetTarget("");
    FileDragDrop->SetOwnedIDList(nullptr);
    PasteFiles->SetFiles("", TPasteMode::pmNone);
    PasteFiles->HideStatus(nullptr);
    DoneApplication();
  }
  std::string W(const std::string& Rel) { return LinuxToWin(Dir + "/" + Rel); }
  std::string L(const std::string& Rel) { return Dir + "/" + Rel; }
  static std::string List(const std::vector<std::string>& Names) {
    std::string s;
    for (const std::string& n : Names) s += n + '\0';
    return s;
  }

  std::string Dir;
  std::vector<std::string> Boxes, Questions;
  int Answer = 1;
};

// What takes dragged files: another folder, a folder shortcut's folder, a
// program; never their own folder, themselves or a folder inside a dragged one.
TEST_F(FileDrop, WhatTakesDraggedFiles) {
  ASSERT_TRUE(CreateShortcut(W("b/to a.lnk"), W("a")));
  ASSERT_TRUE(CreateShortcut(W("a/to b.lnk"), W("b")));
  struct Row {
    std::vector<std::string> Source;
    std::string Target;
    bool Taken;
  } rows[] = {
      {{W("a/one.txt")}, W("b"), true},
      {{W("a/one.txt"), W("a/two.txt")}, W("a"), false},           // their own folder
      {{W("a/one.txt")}, W("a/one.txt"), false},                   // itself
      {{W("a/sub")}, W("a/sub"), false},                           // a folder on its own line
      {{W("a/one.txt"), W("a")}, W("a/sub"), false},               // into a dragged folder
      {{W("a/sub")}, W("b/to a.lnk"), false},                      // the shortcut leads to its folder
      {{W("a/one.txt")}, W("a/to b.lnk"), true},                   // followed to b
      {{W("a/one.txt"), W("a/two.txt"), W("a/three.txt")}, W("b/run.BAT"), true},
      {{W("a/one.txt"), W("a/two.txt"), W("a/three.txt")}, W("b/note.txt"), false},
      {{W("a/one.txt")}, W("b/gone.nothing"), false},
  };
  for (const Row& r : rows) {
    FileDragDrop->SetSource(List(r.Source));
    FileDragDrop->SetTarget(r.Target);
    EXPECT_EQ(FileDragDrop->CanDrop(), r.Taken) << r.Source[0] << " -> " << r.Target;
  }
  // A single path without its terminator is one name too.
  FileDragDrop->SetSource(W("a/sub"));
  FileDragDrop->SetTarget(W("a/sub"));
  EXPECT_FALSE(FileDragDrop->CanDrop());
  // One line dragged onto itself by its ID list.
  PItemIDList line = GetIDList(W("a/one.txt"));
  FileDragDrop->SetSourceIDList(line);
  FileDragDrop->SetTargetIDList(line);
  EXPECT_FALSE(FileDragDrop->CanDrop());
  FileDragDrop->SetSource("");
  FileDragDrop->SetTarget("");
  FreePIDL(line);
}

// The Recycle Bin takes files but never a drive root, wherever in the list;
// a printer shortcut takes one file, not two nor a folder.
TEST_F(FileDrop, VerbTargets) {
  PItemIDList bin = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(bin, CSIDL_BITBUCKET));
  FileDragDrop->SetTargetIDList(bin);
  EXPECT_EQ(FileDragDrop->TargetVerb, "DELETE");
  FileDragDrop->SetSource(List({W("a/one.txt"), W("a/two.txt")}));
  EXPECT_TRUE(FileDragDrop->CanDrop());
  FileDragDrop->SetSource(List({W("a/one.txt"), "C:\\"}));
  EXPECT_FALSE(FileDragDrop->CanDrop());
  FileDragDrop->SetSource("C:\\");
  EXPECT_FALSE(FileDragDrop->CanDrop());
  std::string hint;
  FileDragDrop->SetSource(List({W("a/one.txt")}));
  FileDragDrop->HintText(hint);
  EXPECT_EQ(hint, "DELETE : \"one.txt\"");

  SetShellPrintersForTest({"Laser"});
  PItemIDList printers = nullptr;
  ASSERT_TRUE(GetSpecialFolderIDList(printers, CSIDL_PRINTERS));
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(printers, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  desktop->Release();
  IEnumIDList* e = nullptr;
  ASSERT_EQ(folder->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e), S_OK);
  PItemIDList rel = nullptr, laser = nullptr;
  DWORD got = 0;
  while (e->Next(1, &rel, &got) == S_OK) {
    std::string path, verb, printer;
    PItemIDList abs = ConcatPIDLs(printers, rel);
    GetDropVerb(abs, printer, verb);
    if (printer == "Laser" && !laser)
      laser = abs;
    else
      FreePIDL(abs);
    FreePIDL(rel);
  }
  e->Release();
  folder->Release();
  ASSERT_NE(laser, nullptr);
  ASSERT_TRUE(CreateLinkToIDList(W("b/Laser.lnk"), laser));
  FreePIDL(laser);
  FreePIDL(printers);

  struct Row {
    std::string Source;
    bool Taken;
  } rows[] = {{List({W("a/one.txt")}), true}, {List({W("a/one.txt"), W("a/two.txt")}), false}, {List({W("a")}), false}};
  for (const Row& r : rows) {
    FileDragDrop->SetSource(r.Source);
    FileDragDrop->SetTarget(W("b/Laser.lnk"));
    EXPECT_EQ(FileDragDrop->CanDrop(), r.Taken) << r.Source;
    EXPECT_EQ(FileDragDrop->TargetVerb, "PRINTTO");
    EXPECT_EQ(FileDragDrop->VerbArgument, "Laser");
  }
  FileDragDrop->SetSource(List({W("a/one.txt")}));
  FileDragDrop->SetTarget(W("b/Laser.lnk"));
  FileDragDrop->CanDrop();
  FileDragDrop->HintText(hint);
  EXPECT_EQ(hint, "PRINT : " + W("a/one.txt") + " ON Laser");
  FileDragDrop->SetTarget("");
  FreePIDL(bin);
}

TEST_F(FileDrop, TheDraggingHint) {
  FileDragDrop->SetSource(List({"C:\\DOCS\\a.txt", "C:\\DOCS\\b.txt", "C:\\DOCS\\c.txt"}));
  FileDragDrop->SetTarget("D:\\");
  std::string hint;
  FileDragDrop->HintText(hint);
  EXPECT_EQ(hint, "DRAGGING : 3 files from directory C:\\DOCS  TO  \"D:\\\"");
  FileDragDrop->SetSource(List({"C:\\DOCS\\a.txt"}));
  FileDragDrop->HintText(hint);
  EXPECT_EQ(hint, "DRAGGING : \"a.txt\"  TO  \"D:\\\"");
}

TEST_F(FileDrop, ActionsMoveCopyAndLink) {
  FileDragDrop->SetSource(List({W("a/one.txt")}));
  FileDragDrop->SetTarget(W("b"));
  EXPECT_TRUE(FileDragDrop->CopyToTarget());
  EXPECT_TRUE(fs::exists(L("b/one.txt")));
  EXPECT_TRUE(FileDragDrop->MakeLinks());
  bool link = false;
  for (auto& e : fs::directory_iterator(L("b")))
    if (e.path().extension() == ".LNK" || e.path().extension() == ".lnk") link = true;
  EXPECT_TRUE(link);
  FileDragDrop->SetSource(List({W("a/two.txt")}));
  EXPECT_TRUE(FileDragDrop->MoveToTarget());
  EXPECT_FALSE(fs::exists(L("a/two.txt")));
  EXPECT_TRUE(fs::exists(L("b/two.txt")));
  // Links into something that is no folder: the error, then the information.
  FileDragDrop->SetTarget(W("b/note.txt"));
  Boxes.clear();
  EXPECT_FALSE(FileDragDrop->MakeLinks());
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Invalid data to TFileDragDrop.MakeLinks");
  EXPECT_EQ(Boxes[1], "Failed to create one or more shortcuts.");
}

// Cut two files, paste: both move, and the clipboard is empty afterwards.
TEST_F(FileDrop, CutAndPaste) {
  PasteFiles->SetFiles(List({W("a/one.txt"), W("a/two.txt")}), TPasteMode::pmMove);
  std::string caption;
  PasteFiles->PasteCaption(caption);
  EXPECT_EQ(caption, "Paste (Move files)");
  PasteFiles->Paste(W("b"), TPasteMode::pmClipboard);
  EXPECT_TRUE(Questions.empty());
  EXPECT_TRUE(fs::exists(L("b/one.txt")) && fs::exists(L("b/two.txt")));
  EXPECT_FALSE(fs::exists(L("a/one.txt")));
  EXPECT_TRUE(PasteFiles->IsEmpty(false));
  EXPECT_THROW(PasteFiles->Paste(W("a"), TPasteMode::pmClipboard), EAbort);
  ASSERT_NE(PasteFiles->InfoWindow, nullptr);
  EXPECT_EQ(PasteFiles->InfoWindow->Caption(), "PASTE STATUS : EMPTY\r(No files to copy or move.)");
}

// Copy one file and paste it twice; onto a document it goes to its folder,
// onto a folder shortcut into that folder.
TEST_F(FileDrop, CopyPastesAgainAndAgain) {
  ASSERT_TRUE(CreateShortcut(W("a/to b.lnk"), W("b")));
  PasteFiles->SetFiles(W("a/one.txt"), TPasteMode::pmCopy);
  PasteFiles->ShowStatus();
  ASSERT_NE(PasteFiles->InfoWindow, nullptr);
  EXPECT_EQ(PasteFiles->InfoWindow->Caption(), "COPY STATUS :\r\"one.txt\" may be copied from :-\r" + W("a"));
  PasteFiles->Paste(W("a/sub"), TPasteMode::pmClipboard);
  PasteFiles->Paste(W("a/to b.lnk"), TPasteMode::pmClipboard);
  EXPECT_TRUE(fs::exists(L("a/sub/one.txt")));
  EXPECT_TRUE(fs::exists(L("b/one.txt")));
  fs::remove(L("b/one.txt"));
  PasteFiles->Paste(W("b/note.txt"), TPasteMode::pmClipboard);
  EXPECT_TRUE(fs::exists(L("b/one.txt")));
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(PasteFiles->GetMode(), TPasteMode::pmCopy);
}

// What the program cuts a file manager reads as a cut; what a file manager
// copies the program pastes, and its list says copy.
TEST_F(FileDrop, FileManagersShareTheClipboard) {
  PasteFiles->SetFiles(List({W("a/one.txt"), W("a/two.txt")}), TPasteMode::pmMove);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  QByteArray gnome = data->data("x-special/gnome-copied-files");
  EXPECT_TRUE(gnome.startsWith("cut\n")) << gnome.toStdString();
  ASSERT_EQ(data->urls().size(), 2);
  EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), L("a/one.txt"));
  // The program's own list is not taken for another program's.
  EXPECT_EQ(PasteFiles->GetMode(), TPasteMode::pmMove);
  EXPECT_FALSE(PasteFiles->FromClipboard);

  auto* other = new QMimeData;
  other->setUrls({QUrl::fromLocalFile(QString::fromStdString(L("b/note.txt")))});
  other->setData("x-special/gnome-copied-files", ("copy\n" + QUrl::fromLocalFile(QString::fromStdString(L("b/note.txt"))).toEncoded()));
  QGuiApplication::clipboard()->setMimeData(other);
  std::string caption;
  PasteFiles->PasteCaption(caption);
  EXPECT_EQ(caption, "Paste (Copy files) from Clipboard");
  PasteFiles->Paste(W("a/sub"), TPasteMode::pmClipboard);
  EXPECT_TRUE(fs::exists(L("a/sub/note.txt")));
  EXPECT_TRUE(fs::exists(L("b/note.txt")));
  EXPECT_TRUE(Questions.empty());
}

// A list that does not say copy or cut is asked about at its paste, also after
// the other program emptied the clipboard, whatever the program cut before.
TEST_F(FileDrop, AListThatDoesNotSayIsAskedAbout) {
  PasteFiles->SetFiles(W("a/one.txt"), TPasteMode::pmMove);
  auto* other = new QMimeData;
  other->setUrls({QUrl::fromLocalFile(QString::fromStdString(L("b/note.txt")))});
  QGuiApplication::clipboard()->setMimeData(other);
  std::string caption;
  PasteFiles->PasteCaption(caption);
  EXPECT_EQ(caption, "Paste from Clipboard");
  PasteFiles->ShowStatus();
  EXPECT_EQ(PasteFiles->InfoWindow->Caption(),
            "CLIPBOARD STATUS :\r\"note.txt\" may be copied or moved from :-\r" + W("b"));
  QGuiApplication::clipboard()->clear();
  Answer = 1;
  PasteFiles->Paste(W("a/sub"), TPasteMode::pmClipboard);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], "Do you wish to copy or move files");
  EXPECT_TRUE(fs::exists(L("b/note.txt")));
  EXPECT_TRUE(fs::exists(L("a/sub/note.txt")));
  EXPECT_TRUE(fs::exists(L("a/one.txt")));
  // Cancel pastes nothing.
  Answer = 0;
  fs::remove(L("a/sub/note.txt"));
  EXPECT_THROW(PasteFiles->Paste(W("a/sub"), TPasteMode::pmClipboard), EAbort);
  EXPECT_FALSE(fs::exists(L("a/sub/note.txt")));
}

// Files put on the program's clipboard take the place of another program's list.
TEST_F(FileDrop, OwnFilesReplaceTheSystemClipboardsList) {
  auto* other = new QMimeData;
  other->setUrls({QUrl::fromLocalFile(QString::fromStdString(L("b/note.txt")))});
  QGuiApplication::clipboard()->setMimeData(other);
  PasteFiles->SetFiles(W("a/one.txt"), TPasteMode::pmCopy);
  PasteFiles->Paste(W("b"), TPasteMode::pmClipboard);
  EXPECT_TRUE(fs::exists(L("b/one.txt")));
  EXPECT_FALSE(PasteFiles->FromClipboard);
  EXPECT_TRUE(Questions.empty());
}

}  // namespace
