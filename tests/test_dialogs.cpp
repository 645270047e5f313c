// Common dialogs: the colour dialog's custom colours as text, the font dialog,
// the folder browser over the namespace, drive descriptions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFontDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/vcl/private/DialogsFolderBrowser.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinReg.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Exercises the common dialogs along two paths. In the first a responder receives the
// TDialogQuestion a call would ask and answers it in code; in the second a timer finds the real Qt
// window inside its modal loop and works it. The calls under test block until they are answered,
// so the responder or the timer has to be set up before the call. The fixture starts the
// application and the library afresh for each test and ends them in reverse order. Item lists are
// handled by ownership, and one test compares the count of live allocations before and after.
class Dialogs : public ::testing::Test {
protected:
  void SetUp() override {
    // Static, because a QApplication refers to argc and argv for as long as it lives, which is
    // longer than this call.
    static int argc = 1;
    static char name[] = "test_dialogs";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    InitLibrary();
  }
  void TearDown() override {
    // The responders capture locals of the test body by reference, so none may stay installed once
    // that body has returned.
    SetDialogResponderForTest(nullptr);
    ColourDialog = nullptr;  // the application frees it
    DoneLibrary();
    DoneApplication();
  }
};

// Runs Fn on the modal dialog that opens next, from inside its loop.
void WhenDialogShows(std::function<void(QWidget*)> Fn) {
  // Polls every 5 ms. The modal loop of the blocking call delivers these timeouts, which is how Fn
  // runs while the caller is still waiting. After 400 fruitless ticks, about two seconds, the
  // timer gives up and Fn is not run.
  auto* t = new QTimer(QApplication::instance());
  // Shared, since the lambda holds its captures as const copies and outlives this function; the
  // count itself has to live outside both.
  auto tries = std::make_shared<int>(0);
  QObject::connect(t, &QTimer::timeout, [t, Fn, tries] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible()) {
      // Stopped before Fn runs: Fn may process events, and another tick would call it a second
      // time on the same dialog. deleteLater is used because the timer is still emitting the
      // signal being handled here.
      t->stop();
      t->deleteLater();
      Fn(w);
    } else if (++*tries > 400) {
      t->stop();
      t->deleteLater();
    }
  });
  t->start(5);
}

// The picture is only a by-product: the results of mkpath and save are not checked, so a failed
// write does not fail the test.
void SaveShot(QWidget* W, const std::string& Name) {
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  W->grab().save(QString::fromStdString(BuildDir() + "/screenshots/" + Name + ".png"));
}

// Keeps empty fields, so n commas give n + 1 parts: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty part. Sixteen colour slots therefore mean fifteen commas.
std::vector<std::string> Split(const std::string& S) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : S) {
    if (c == ',') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  v.push_back(cur);
  return v;
}

// The caller owns the list and must free it or hand it on. A failed lookup is recorded as a test
// failure, but the null is still returned.
PItemIDList ListOf(const std::string& Path) {
  PItemIDList l = GetIDList(Path);
  EXPECT_NE(l, nullptr) << Path;
  return l;
}

// Starts from null, so that a failed call returns null rather than an undefined pointer; the
// caller owns the result.
PItemIDList Special(int Csidl) {
  PItemIDList l = nullptr;
  EXPECT_TRUE(GetSpecialFolderIDList(l, Csidl));
  return l;
}

}  // namespace

// ---- Colours.

TEST_F(Dialogs, CustomColourTextsRoundTripThroughTheDialog) {
  struct Case {
    const char* What;
    std::string Text;
    TColor Colour;
    std::vector<std::pair<int, TColor>> Offered;  // slots the dialog must show
    std::string Want;
  };
  const std::string defaults = DefaultCustomColours;
  // In each row slots 0 to 14 keep their text as given, and slot 15 takes the offered colour in
  // eight digits. For the defaults, eight colours are followed by seven empty slots and then clRed
  // as 000000FF. In the long row the sixteenth entry, 10, gives way to 00FFFFFF, and 11 and 12 are
  // dropped.
  const Case cases[] = {
      {"defaults and red", defaults, clRed,
       {{0, 0x000000}, {1, 0xFFFFFF}, {2, 0xC8C8FF}, {7, 0xFFC0FF}, {8, clNone}, {14, clNone}, {15, 0x0000FF}},
       "000000,FFFFFF,C8C8FF,90FFFF,B0FFB0,FFFF90,FFC8C8,FFC0FF,,,,,,,,000000FF"},
      {"two commas leave a slot empty", "000000,,C8C8FF", clBlue, {{1, clNone}, {2, 0xC8C8FF}},
       "000000,,C8C8FF,,,,,,,,,,,,,00FF0000"},
      {"blanks separate too", "000000 FFFFFF", clBlack, {{0, 0x000000}, {1, 0xFFFFFF}, {2, clNone}},
       "000000,FFFFFF,,,,,,,,,,,,,,00000000"},
      {"more than sixteen: the rest is ignored", "1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11,12", clWhite,
       {{14, 0xF}, {15, 0xFFFFFF}}, "1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,00FFFFFF"},
      {"system colours are resolved", "", clBtnFace, {{0, clNone}, {15, 0xC0C0C0}},
       ",,,,,,,,,,,,,,,00C0C0C0"},
  };
  for (const Case& c : cases) {
    // A copy of the question, because the original is only at hand while the responder runs.
    TDialogQuestion seen;
    SetDialogResponderForTest([&](TDialogQuestion& Q) {
      seen = Q;
      return true;
    });
    // ChooseColour rewrites its text argument, so it gets a copy and the table stays constant.
    std::string text = c.Text;
    // OK without a change gives the colour offered, as RGB.
    EXPECT_EQ(ChooseColour(c.Colour, text), ColorToRGB(c.Colour)) << c.What;
    EXPECT_EQ(text, c.Want) << c.What;
    EXPECT_EQ(Split(text).size(), 16u) << c.What;
    EXPECT_EQ(seen.Kind, dkColor);
    EXPECT_EQ(seen.Color, ColorToRGB(c.Colour)) << c.What;
    EXPECT_EQ(seen.Options, cdFullOpen | cdSolidColor);
    for (auto [slot, want] : c.Offered) EXPECT_EQ(seen.CustomColors[slot], want) << c.What << " slot " << slot;
  }
}

TEST_F(Dialogs, ChangedCustomColoursAndTheChoiceComeBack) {
  // Slots 3 and 9 come back with the new values, while slot 15 keeps the colour that was offered,
  // 000000FF, and not the 0x123456 that was chosen.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    Q.Color = 0x123456;
    Q.CustomColors[3] = 0x00AB12;    // a colour the user mixed
    Q.CustomColors[9] = 0x0000FF;    // into an empty slot
    return true;
  });
  std::string text = DefaultCustomColours;
  EXPECT_EQ(ChooseColour(clRed, text), 0x123456);
  EXPECT_EQ(text, "000000,FFFFFF,C8C8FF,00AB12,B0FFB0,FFFF90,FFC8C8,FFC0FF,,0000FF,,,,,,000000FF");
}

TEST_F(Dialogs, CancelledColourChoiceAbortsAndKeepsTheText) {
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    Q.CustomColors[0] = 0x777777;
    return false;
  });
  // Only two colours, so the check also shows that a cancelled call does not pad the text to
  // sixteen slots.
  std::string text = "000000,FFFFFF";
  EXPECT_THROW(ChooseColour(clRed, text), EAbort);
  EXPECT_EQ(text, "000000,FFFFFF");
}

TEST_F(Dialogs, ChooseColourOptKeepsTheOptionsText) {
  SetDialogResponderForTest([](TDialogQuestion&) { return true; });
  // Without options the defaults serve.
  EXPECT_EQ(ChooseColourOpt(clRed), clRed);
  // This global decides whether the colour text is kept between calls; from here on
  // ChooseColourOpt writes it back into data.CustomColors.
  Options = new TOptions;
  EXPECT_EQ(ChooseColourOpt(clRed), clRed);
  EXPECT_EQ(Options->data.CustomColors, "000000,FFFFFF,C8C8FF,90FFFF,B0FFB0,FFFF90,FFC8C8,FFC0FF,,,,,,,,000000FF");
  // The next call starts from the kept text; its last slot is the new colour.
  EXPECT_EQ(ChooseColourOpt(clLime), clLime);
  EXPECT_EQ(Split(Options->data.CustomColors).back(), "0000FF00");
  // The red left by the previous call was overwritten in slot 15, not pushed down into slot 14.
  EXPECT_EQ(Split(Options->data.CustomColors)[14], "");
  delete Options;
  // The pointer must be null again, since other code tests it to learn whether options exist.
  Options = nullptr;
}

TEST_F(Dialogs, QtColourDialogGetsTheCustomColoursChannelsSwapped) {
  std::string text = "000000,FFFFFF,C8C8FF,,90FFFF";
  // Filled by reference from inside the modal loop; that works because ChooseColour does not
  // return before the dialog has closed.
  QColor slot2, slot3, current;
  WhenDialogShows([&](QWidget* W) {
    auto* d = qobject_cast<QColorDialog*>(W);
    ASSERT_NE(d, nullptr);
    slot2 = QColorDialog::customColor(2);
    slot3 = QColorDialog::customColor(3);
    current = d->currentColor();
    SaveShot(d, "colour_dialog");
    // Must come before accept, which ends the dialog. Red 10, green 20 and blue 30 are written
    // back as 302010, blue first.
    QColorDialog::setCustomColor(5, QColor(0x10, 0x20, 0x30));  // as the user adds one
    d->setCurrentColor(QColor(0x11, 0x22, 0x33));
    d->accept();
  });
  TColor got = ChooseColour(clRed, text);
  EXPECT_EQ(slot2, QColor(0xFF, 0xC8, 0xC8));  // "C8C8FF" is red FF, green C8, blue C8
  EXPECT_EQ(slot3, QColor(Qt::white));         // an empty slot shows white
  EXPECT_EQ(current, QColor(0xFF, 0, 0));
  // The chosen colour was red 11, green 22, blue 33; a TColor holds blue in the high byte and red
  // in the low one.
  EXPECT_EQ(got, 0x332211);
  // The empty slot stays empty; the changed one comes back as BGR.
  EXPECT_EQ(text, "000000,FFFFFF,C8C8FF,,90FFFF,302010,,,,,,,,,,000000FF");
}

// ---- Fonts.

TEST_F(Dialogs, FontDialogTakesTheChosenFontAndKeepsItsColour) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  // A colour the font dialog is not given to change, so that the last check can tell whether the
  // rest of the font was left alone.
  font.SetColor(clNavy);
  WhenDialogShows([](QWidget* W) {
    auto* d = qobject_cast<QFontDialog*>(W);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->currentFont().pointSize(), 10);
    QFont f("Liberation Serif");
    f.setPointSize(14);
    f.setBold(true);
    f.setItalic(true);
    d->setCurrentFont(f);
    SaveShot(d, "font_dialog");
    d->accept();
  });
  EXPECT_EQ(ChooseFontDlg(&font), &font);
  EXPECT_EQ(font.Name(), "Liberation Serif");
  EXPECT_EQ(font.Size(), 14);
  EXPECT_EQ(font.Style(), fsBold | fsItalic);
  EXPECT_EQ(font.Color(), clNavy);
}

TEST_F(Dialogs, FontChoiceThroughTheResponderAndCancel) {
  TFont font;
  font.SetName("Arial");
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    EXPECT_EQ(Q.Kind, dkFont);
    EXPECT_EQ(Q.Font->Name(), "Arial");
    Q.Font->SetName("Courier New");
    Q.Font->SetStyle(fsUnderline);
    return true;
  });
  EXPECT_EQ(ChooseFontDlg(&font), &font);
  EXPECT_EQ(font.Name(), "Courier New");
  EXPECT_EQ(font.Style(), fsUnderline);

  // Cancel changes nothing and aborts, also for a font made by the call.
  SetDialogResponderForTest([](TDialogQuestion& Q) {
    // The responder's edit reaches the caller's font only if it returns true; after this refusal
    // the name is still Courier New.
    Q.Font->SetName("Times New Roman");
    return false;
  });
  EXPECT_THROW(ChooseFontDlg(&font), EAbort);
  EXPECT_EQ(font.Name(), "Courier New");
  EXPECT_THROW(ChooseFontDlg(nullptr), EAbort);
  // Without a font, OK gives a new one.
  SetDialogResponderForTest([](TDialogQuestion&) { return true; });
  // The font made for a null argument belongs to the caller, who deletes it.
  TFont* made = ChooseFontDlg(nullptr);
  ASSERT_NE(made, nullptr);
  delete made;
}

// ---- The folder browser.

TEST_F(Dialogs, BrowseForFolderAsksForFileSystemFoldersAndGivesTheirPath) {
  // Taken before the first list is made, so that the closing comparison covers the lists made by
  // the calls as well as those the responders hand over.
  long live = ShellAllocLiveCount();
  std::string folder = "junk";
  TDialogQuestion seen;
  SetDialogResponderForTest([&](TDialogQuestion& Q) {
    seen = Q;
    // Ownership passes to BrowseForFolder with the answer, so the responder must not free the list
    // or keep it.
    Q.Folder = GetIDList("C:\\WINDOWS\\SendTo");
    return true;
  });
  BrowseForFolder(0, "", false, folder);
  EXPECT_EQ(folder, "C:\\WINDOWS\\SendTo");
  EXPECT_EQ(seen.Kind, dkFolder);
  EXPECT_EQ(seen.Title, "Select a directory.");
  EXPECT_EQ(seen.Root, nullptr);  // the desktop
  EXPECT_EQ(seen.Flags, BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN);
  // Passing true takes away BIF_DONTGOBELOWDOMAIN and leaves only the file-system flag.
  BrowseForFolder(0, "C:\\WINDOWS", true, folder);
  EXPECT_EQ(seen.Flags, BIF_RETURNONLYFSDIRS);
  // The copied question outlives the call, so its Root is only compared with null and not
  // followed.
  EXPECT_NE(seen.Root, nullptr);

  struct Case {
    const char* What;
    std::string Root;
    // A function and not a finished list, since each answer gives its list away and needs a fresh
    // one.
    std::function<PItemIDList()> Choice;
    bool Ok;
    std::string Want;
  };
  // OK alone is not enough: a choice above the root, a virtual folder or a plain file gives an
  // empty path, just as cancelling does.
  const Case cases[] = {
      {"a folder below the root", "C:\\WINDOWS", [] { return ListOf("C:\\WINDOWS\\Start Menu"); }, true,
       "C:\\WINDOWS\\Start Menu"},
      {"the root itself", "C:\\WINDOWS", [] { return ListOf("C:\\WINDOWS"); }, true, "C:\\WINDOWS"},
      {"above the root", "C:\\WINDOWS", [] { return ListOf("C:\\"); }, true, ""},
      {"a virtual folder", "", [] { return Special(CSIDL_DRIVES); }, true, ""},
      {"the desktop", "", [] { return Special(CSIDL_DESKTOP); }, true, ""},
      {"a file", "", [] { return ListOf("C:\\WINDOWS\\System.ini"); }, true, ""},
      {"cancel", "", [] { return ListOf("C:\\WINDOWS"); }, false, ""},
  };
  for (const Case& c : cases) {
    SetDialogResponderForTest([&](TDialogQuestion& Q) {
      Q.Folder = c.Choice();
      return c.Ok;
    });
    // Refilled for each row, so that an empty result proves the call cleared the text instead of
    // leaving it untouched.
    folder = "junk";
    BrowseForFolder(0, c.Root, false, folder);
    EXPECT_EQ(folder, c.Want) << c.What;
  }
  // Every list was freed.
  EXPECT_EQ(ShellAllocLiveCount(), live);
}

TEST_F(Dialogs, FolderBrowserTreeRunsFromTheDesktopDown) {
  PItemIDList sendTo = ListOf("C:\\WINDOWS\\SendTo");
  PItemIDList drives = Special(CSIDL_DRIVES);
  {
    // The inner blocks destroy each browser before the lists shared by all of them are freed at
    // the end. The widget is tested directly here, without a modal loop.
    vclpriv::TFolderBrowser b(nullptr, BIF_RETURNONLYFSDIRS, "Select a directory.");
    QTreeWidget* tree = b.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* desktop = tree->topLevelItem(0);
    EXPECT_EQ(desktop->text(0), "Desktop");
    std::vector<QString> names;
    for (int i = 0; i < desktop->childCount(); ++i) names.push_back(desktop->child(i)->text(0));
    for (const char* n : {"My Computer", "Network Neighborhood", "Recycle Bin"})
      EXPECT_NE(std::find(names.begin(), names.end(), QString(n)), names.end()) << n;
    // The desktop and My Computer are no file-system folders: OK stays off.
    EXPECT_FALSE(b.OkButton()->isEnabled());
    ASSERT_TRUE(b.Select(drives));
    EXPECT_FALSE(b.OkButton()->isEnabled());
    ASSERT_TRUE(b.Select(sendTo));
    EXPECT_EQ(tree->currentItem()->text(0), "SendTo");
    EXPECT_TRUE(b.OkButton()->isEnabled());
    b.show();
    SaveShot(&b, "folder_browser");
    // Chosen gives a list that the caller frees; it is compared by content with SamePIDL, not by
    // pointer.
    PItemIDList chosen = b.Chosen();
    EXPECT_TRUE(SamePIDL(chosen, sendTo));
    FreePIDL(chosen);
  }
  {
    // A root keeps the tree at or below it.
    PItemIDList root = ListOf("C:\\WINDOWS");
    vclpriv::TFolderBrowser b(root, BIF_RETURNONLYFSDIRS, "");
    EXPECT_EQ(b.Tree()->topLevelItem(0)->text(0), "WINDOWS");
    // The root is already selected on opening and is a file-system folder, so OK is available at
    // once, unlike with the desktop as root.
    EXPECT_TRUE(b.OkButton()->isEnabled());
    // My Computer lies outside C:\WINDOWS, so it cannot be selected in this tree.
    EXPECT_FALSE(b.Select(drives));
    EXPECT_TRUE(b.Select(sendTo));
    FreePIDL(root);
  }
  {
    // Without BIF_RETURNONLYFSDIRS a virtual folder may be chosen; below the
    // domain Network Neighborhood does not open.
    PItemIDList net = Special(CSIDL_NETWORK);
    vclpriv::TFolderBrowser b(nullptr, BIF_DONTGOBELOWDOMAIN, "");
    ASSERT_TRUE(b.Select(drives));
    EXPECT_TRUE(b.OkButton()->isEnabled());
    ASSERT_TRUE(b.Select(net));
    EXPECT_EQ(b.Tree()->currentItem()->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    FreePIDL(net);
  }
  FreePIDL(sendTo);
  FreePIDL(drives);
}

TEST_F(Dialogs, FolderBrowserDialogAnswersOkWithTheSelection) {
  PItemIDList target = ListOf("C:\\WINDOWS\\Start Menu");
  WhenDialogShows([&](QWidget* W) {
    auto* b = dynamic_cast<vclpriv::TFolderBrowser*>(W);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), "Browse for Folder");
    // The selection has to come first: the dialog opens on the desktop, where OK is disabled and a
    // click would do nothing.
    ASSERT_TRUE(b->Select(target));
    b->OkButton()->click();
  });
  std::string folder;
  BrowseForFolder(0, "", false, folder);
  EXPECT_EQ(folder, "C:\\WINDOWS\\Start Menu");
  // The folder still holds the path from the first call, so the empty text afterwards shows that
  // cancelling clears it.
  WhenDialogShows([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
  BrowseForFolder(0, "", false, folder);
  EXPECT_EQ(folder, "");
  FreePIDL(target);
}

// ---- Drive descriptions.

TEST_F(Dialogs, DriveDescriptionsByType) {
  // Drives are links in the prefix's dosdevices folder, and their types come from values under
  // System\Drives. The link for F: leads nowhere, which stands for a drive without a medium.
  const std::string dos = PrefixDir() + "/dosdevices/";
  fs::create_directory_symlink(MakeTempDir("floppy"), dos + "a:");
  fs::create_directory_symlink(MakeTempDir("stick"), dos + "e:");
  fs::create_directory_symlink("/nonexistent/stick", dos + "f:");
  fs::create_directory_symlink(MakeTempDir("net"), dos + "n:");
  fs::create_directory_symlink(MakeTempDir("cd"), dos + "o:");
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The first element is spelled as a pair so that the type of the list can be deduced. The stored
  // size counts the closing NUL, so "remote" takes 7 bytes.
  for (auto [drive, type] : {std::pair{"A:", "removable"}, {"E:", "removable"}, {"F:", "removable"},
                             {"N:", "remote"}, {"O:", "cdrom"}})
    RegSetValueEx(key, drive, 0, REG_SZ, reinterpret_cast<const BYTE*>(type), static_cast<DWORD>(strlen(type) + 1));
  RegCloseKey(key);
  // The label of C: depends on the machine, so it is read first and built into the expected row.
  bool cOk = false;
  std::string cLabel;
  GetVolumeLabel("C:\\", cOk, cLabel);

  struct Case {
    const char* Root;
    bool WithLabel;
    std::string Want;
    bool WantOk;
  };
  // Removable and CD ROM drives are asked for a label only when WithLabel is set, and without it
  // ok is false. Fixed and remote drives give theirs either way. The dot in the text comes before
  // the label, which is empty for most of these drives.
  const Case cases[] = {
      {"A:\\", false, "Floppy Disk", false},
      {"a:\\", true, "Floppy Disk .", true},
      {"E:\\", false, "Removable Disk", false},
      {"E:\\", true, "Removable Disk .", true},
      {"F:\\", true, "Removable Disk .", false},  // no medium: no label
      {"C:\\", false, "Fixed Disk ." + cLabel, cOk},
      {"N:\\", false, "Remote Disk .", true},
      {"O:\\", false, "CD ROM", false},
      {"O:\\", true, "CD ROM .", true},
      {"Q:\\", true, "", false},  // no such drive
      {"", true, "", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves ok unset fails the
    // check.
    bool ok = !c.WantOk;
    std::string text = "junk";
    DriveDescription(c.Root, c.WithLabel, ok, text);
    EXPECT_EQ(text, c.Want) << c.Root << " " << c.WithLabel;
    EXPECT_EQ(ok, c.WantOk) << c.Root << " " << c.WithLabel;
  }
  // The prefix outlasts this test, so the drives and their registry values are taken away again.
  // Removing a link leaves the folder it points to in place.
  for (const char* l : {"a:", "e:", "f:", "n:", "o:"}) fs::remove(dos + l);
  RegOpenKeyEx(HKEY_LOCAL_MACHINE, "System\\Drives", 0, KEY_ALL_ACCESS, &key);
  for (const char* d : {"A:", "E:", "F:", "N:", "O:"}) RegDeleteValue(key, d);
  RegCloseKey(key);
}

// ---- The end of the session (in a process of its own: the end cannot be undone).

TEST_F(Dialogs, NoDialogOpensWhileTheSessionEnds) {
  // In this style the child process starts the test program again and runs this test anew, fixture
  // included, instead of carrying on from a bare fork. The ended session stays confined to that
  // child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SimulateSessionEndForTest();
        bool shown = false;
        WhenDialogShows([&](QWidget* W) {
          // Closing the window lets the blocked call return, so a dialog that does open leads to
          // exit code 1 instead of a hang.
          shown = true;
          W->close();
        });
        std::string folder = "junk";
        BrowseForFolder(0, "", false, folder);
        TFontDialog font(nullptr);
        bool fontOk = font.Execute();
        bool aborted = false;
        std::string text = "000000";
        try {
          ChooseColour(clRed, text);
        } catch (EAbort&) {
          aborted = true;
        }
        PumpMessages();
        std::exit(folder.empty() && !fontOk && aborted && text == "000000" && !shown ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
