// REGEDIT.EXE's window, made in this process: its tree of keys and list of
// values, and each editing command as the registry has it afterwards (read
// back by REGEDIT.EXE /E, another process).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../platform/win/private/RegEditWindow.h"
#include "Forms.h"
#include "TestSupport.h"
#include "WinReg.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

// The window and the exports take this full path, while the Reg calls in the fixture and tests
// name the root and subkey separately; the two spellings have to stay in step.
const char* const Key = "HKEY_CURRENT_USER\\RegEditWindowTest";

// Reads the key through another process, so what it returns has reached the registry and is not
// just the window's own view. If the export fails, the program's output comes back in angle
// brackets and shows up in the failed check.
std::string Export(const std::string& Path = Key) {
  std::string file = MakeTempDir("export") + "/key.reg";
  ProcessResult r = RunProcess({RegeditExe(), "/E", file, Path});
  return r.ExitCode == 0 ? ReadFile(file) : "<" + r.Output + ">";
}

// Gives each test a fresh key with known values, a window that has it selected, and message boxes
// that are answered by the fixture. Boxes gathers their texts, so tests can check what was asked
// or refused, and in what order.
class RegEditWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // These are static because Qt's application object keeps referring to argc and argv after
    // SetUp has returned.
    static int argc = 1;
    static char name[] = "test_regedit_window";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    // The result is not checked, since there may be no key left from an earlier test.
    RegDeleteKey(HKEY_CURRENT_USER, "RegEditWindowTest");
    std::string script = MakeTempDir("script") + "/in.reg";
    WriteFile(script,
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RegEditWindowTest]\r\n\"Greeting\"=\"hello\"\r\n"
              "\"Count\"=dword:00000010\r\n\"Bytes\"=hex:01,02,ff\r\n\"List\"=hex(7):61,00,62,00,00\r\n\r\n"
              "[HKEY_CURRENT_USER\\RegEditWindowTest\\Sub]\r\n@=\"inside\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\RegEditWindowTest\\Sub\\Deeper]\r\n\"x\"=\"y\"\r\n");
    ASSERT_EQ(RunProcess({RegeditExe(), "/S", script}).ExitCode, 0);
    // Answers in place of a person, as a real box would block the test. The function holds this
    // fixture's pointer, so TearDown has to remove it.
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return Answer;
    });
    // Made after the import, so the keys are there when the window first reads the registry.
    W = new regedit::Window;
    W->show();
    ASSERT_TRUE(W->SelectKey(Key));
  }
  void TearDown() override {
    // The window goes first: it needs the application, and its boxes need the responder, for as
    // long as it lives.
    delete W;
    SetMessageBoxResponderForTest(nullptr);
    DoneApplication();
  }
  // The list's rows as name, type and data.
  std::vector<std::vector<std::string>> Rows() const {
    std::vector<std::vector<std::string>> r;
    for (int i = 0; i < W->Values()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = W->Values()->topLevelItem(i);
      r.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
    }
    return r;
  }
  regedit::Window* W = nullptr;
  std::vector<std::string> Boxes;
  // Confirmations are accepted unless a test sets another answer.
  int Answer = IDYES;
};

TEST(RegEditText, DataTypesAndNumbers) {
  using regedit::DataText;
  using regedit::TypeText;
  // The stored terminator is not shown, and quotes are put around the text.
  EXPECT_EQ(DataText(REG_SZ, {'h', 'i', 0}), "\"hi\"");
  EXPECT_EQ(DataText(REG_DWORD, {0x10, 0, 0, 0}), "0x00000010 (16)");
  // The number is read as unsigned, with the lowest byte first; as a signed one this would be -1.
  EXPECT_EQ(DataText(REG_DWORD, {0xff, 0xff, 0xff, 0xff}), "0xffffffff (4294967295)");
  EXPECT_EQ(DataText(REG_BINARY, {1, 0xab}), "01 ab");
  EXPECT_EQ(DataText(REG_BINARY, {}), "(zero-length binary value)");
  // Strings of a list are joined with spaces, and the zeros that end the last string and the list
  // are dropped.
  EXPECT_EQ(DataText(REG_MULTI_SZ, {'a', 0, 'b', 'c', 0, 0}), "a bc");
  EXPECT_EQ(TypeText(REG_EXPAND_SZ), "REG_EXPAND_SZ");
  // A type without a name here is shown by its number in eight hexadecimal digits: 11 is 0000000B.
  EXPECT_EQ(TypeText(11), "REG_0x0000000B");

  struct Hex {
    const char* Text;
    bool Ok;
    std::vector<BYTE> Bytes;
  };
  // Spaces and commas may stand between bytes or be left out, a lone digit is a byte of its own,
  // and empty text is valid data of length zero.
  const Hex hex[] = {{"01 ab FF", true, {1, 0xab, 0xff}}, {"01abff", true, {1, 0xab, 0xff}}, {"1", true, {1}},
                     {"", true, {}},                     {"0g", false, {}},                  {"01,02", true, {1, 2}}};
  for (const Hex& h : hex) {
    std::vector<BYTE> b;
    EXPECT_EQ(regedit::ParseHexBytes(h.Text, b), h.Ok) << h.Text;
    // The bytes are compared after a success alone; what a refused text leaves in the vector is
    // not laid down.
    if (h.Ok) {
      EXPECT_EQ(b, h.Bytes) << h.Text;
    }
  }
  struct Num {
    const char* Text;
    bool Hex, Ok;
    DWORD Value;
  };
  // Both 4294967296 in decimal and 100000000 in hexadecimal are 2 to the power of 32, one more
  // than a DWORD holds, and must be refused rather than wrapped to 0. Spaces around a number are
  // allowed, but empty text is not a number.
  const Num nums[] = {{"ff", true, true, 255},         {"0x10", true, true, 16},
                      {"4294967295", false, true, 0xFFFFFFFF}, {"4294967296", false, false, 0},
                      {"100000000", true, false, 0},  {"12a", false, false, 0},
                      {"", false, false, 0},          {" 7 ", false, true, 7}};
  for (const Num& n : nums) {
    DWORD v = 0;
    EXPECT_EQ(regedit::ParseDword(n.Text, n.Hex, v), n.Ok) << n.Text;
    if (n.Ok) {
      EXPECT_EQ(v, n.Value) << n.Text;
    }
  }
}

TEST_F(RegEditWindow, ShowsTheKeysAndValues) {
  EXPECT_EQ(W->windowTitle().toStdString(), "Registry Editor");
  EXPECT_EQ(W->CurrentKey(), Key);
  using Row = std::vector<std::string>;
  // The default value has a row even though the script did not set it, and it comes first. The
  // others follow in the order of the script.
  EXPECT_EQ(Rows(), (std::vector<Row>{{"(Default)", "REG_SZ", "(value not set)"},
                                      {"Greeting", "REG_SZ", "\"hello\""},
                                      {"Count", "REG_DWORD", "0x00000010 (16)"},
                                      {"Bytes", "REG_BINARY", "01 02 ff"},
                                      {"List", "REG_MULTI_SZ", "a b"}}));
  // The key is named Sub; selecting it as "sub" shows that case does not matter.
  ASSERT_TRUE(W->SelectKey(std::string(Key) + "\\sub"));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"(Default)", "REG_SZ", "\"inside\""}}));
  EXPECT_FALSE(W->SelectKey(std::string(Key) + "\\Nowhere"));
  // The roots under My Computer.
  QTreeWidgetItem* top = W->Keys()->topLevelItem(0);
  ASSERT_EQ(top->childCount(), 4);
  EXPECT_EQ(top->text(0).toStdString(), "My Computer");
  EXPECT_EQ(top->child(1)->text(0).toStdString(), "HKEY_CURRENT_USER");
  QDir().mkpath(QString::fromStdString(BuildDir() + "/screenshots"));
  W->SelectKey(Key);
  // The picture is for people to look at; whether it was saved is not checked.
  W->grab().save(QString::fromStdString(BuildDir() + "/screenshots/regedit_window_offscreen.png"));
}

// Each command, and the key as another process exports it afterwards.
TEST_F(RegEditWindow, EveryChangeIsInTheRegistryAtOnce) {
  struct Step {
    const char* What;
    std::function<bool(regedit::Window*)> Do;
    // Also decides about message boxes: a step that succeeds must show none, and one that is
    // refused must show at least one.
    bool Ok;
    std::vector<std::string> In, Out;  // lines the export holds, and does not
  };
  const std::string k = Key;
  // "Counter" cannot become "greeting" because Greeting differs from it in case alone, yet it can
  // become "COUNTER", since the name it meets is its own. A new key becomes the current one, so
  // the renaming after it needs no selection. The case-only renaming of a key also checks that
  // nothing named "renaming" stays behind. Passing false to the delete commands skips the
  // question, so no box appears.
  const Step steps[] = {
      {"write a string", [](regedit::Window* w) { return w->WriteValue("Greeting", REG_SZ, {'b', 'y', 'e', 0}); },
       true, {"\"Greeting\"=\"bye\""}, {"hello"}},
      {"write the default value", [](regedit::Window* w) { return w->WriteValue("", REG_SZ, {'d', 0}); }, true,
       {"@=\"d\""}, {}},
      {"new DWORD value", [](regedit::Window* w) { return w->NewValue(REG_DWORD, false); }, true,
       {"\"New Value #1\"=dword:00000000"}, {}},
      {"a second new value", [](regedit::Window* w) { return w->NewValue(REG_SZ, false); }, true,
       {"\"New Value #2\"=\"\""}, {}},
      {"rename a value", [](regedit::Window* w) { return w->RenameValue("New Value #1", "Counter"); }, true,
       {"\"Counter\"=dword:00000000"}, {"New Value #1"}},
      {"rename a value onto another's name",
       [](regedit::Window* w) { return w->RenameValue("Counter", "greeting"); }, false, {"\"Counter\"="}, {}},
      {"rename a value in case only", [](regedit::Window* w) { return w->RenameValue("Counter", "COUNTER"); },
       true, {"\"COUNTER\"=dword:00000000"}, {"\"Counter\""}},
      {"delete a value", [](regedit::Window* w) { return w->DeleteValue("Bytes", false); }, true, {}, {"\"Bytes\""}},
      {"new key", [](regedit::Window* w) { return w->NewKey(false); }, true, {"[" + k + "\\New Key #1]"}, {}},
      {"rename it", [](regedit::Window* w) { return w->RenameKey("Made"); }, true, {"[" + k + "\\Made]"},
       {"New Key #1"}},
      {"rename a key with its subkeys",
       [k](regedit::Window* w) { return w->SelectKey(k + "\\Sub") && w->RenameKey("Moved"); }, true,
       {"[" + k + "\\Moved]", "[" + k + "\\Moved\\Deeper]", "\"x\"=\"y\"", "@=\"inside\""}, {"\\Sub]"}},
      {"rename onto a sibling's name", [](regedit::Window* w) { return w->RenameKey("made"); }, false,
       {"[" + k + "\\Moved]"}, {}},
      {"rename in case only", [](regedit::Window* w) { return w->RenameKey("MOVED"); }, true,
       {"[" + k + "\\MOVED\\Deeper]"}, {"\\Moved]", "renaming"}},
      {"a name with a backslash", [](regedit::Window* w) { return w->RenameKey("a\\b"); }, false,
       {"[" + k + "\\MOVED]"}, {}},
      {"delete a key with its subkeys", [](regedit::Window* w) { return w->DeleteKey(false); }, true, {},
       {"MOVED"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    // Drops the texts of earlier steps, so the check below sees this step's boxes alone.
    Boxes.clear();
    EXPECT_EQ(s.Do(W), s.Ok);
    EXPECT_EQ(Boxes.empty(), s.Ok) << (Boxes.empty() ? "" : Boxes.front());
    std::string e = Export();
    for (const std::string& in : s.In) EXPECT_NE(e.find(in), std::string::npos) << in << "\n" << e;
    for (const std::string& out : s.Out) EXPECT_EQ(e.find(out), std::string::npos) << out << "\n" << e;
  }
  // Deleting the current key moved the selection to its parent.
  EXPECT_EQ(W->CurrentKey(), Key);
}

// With No as the answer, both delete commands must report false and leave the registry as it was;
// with Yes the same call goes through.
TEST_F(RegEditWindow, DeletionsAskFirst) {
  Answer = IDNO;
  ASSERT_TRUE(W->SelectKey(std::string(Key) + "\\Sub"));
  EXPECT_FALSE(W->DeleteKey(true));
  // Fatal, because the next line reads the first entry.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Are you sure you want to delete this key and all of its subkeys?");
  W->SelectKey(Key);
  EXPECT_FALSE(W->DeleteValue("Greeting", true));
  EXPECT_EQ(Boxes.back(), "Are you sure you want to delete this value?");
  std::string e = Export();
  EXPECT_NE(e.find("\\Sub]"), std::string::npos);
  EXPECT_NE(e.find("\"Greeting\""), std::string::npos);
  Answer = IDYES;
  EXPECT_TRUE(W->DeleteValue("Greeting", true));
  EXPECT_EQ(Export().find("\"Greeting\""), std::string::npos);
}

// A change another process made shows after Refresh; a key that went is left.
TEST_F(RegEditWindow, RefreshShowsWhatOthersWrote) {
  // Selects the very key that is deleted below, so Refresh has to find another place for the
  // selection.
  ASSERT_TRUE(W->SelectKey(std::string(Key) + "\\Sub\\Deeper"));
  std::string script = MakeTempDir("other") + "/other.reg";
  WriteFile(script, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RegEditWindowTest]\r\n\"FromOutside\"=\"yes\"\r\n");
  ASSERT_EQ(RunProcess({RegeditExe(), "/S", script}).ExitCode, 0);
  HKEY sub = 0;
  // Deletes through the registry calls and not through the window, which therefore knows nothing
  // of it until Refresh.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "RegEditWindowTest\\Sub", 0, KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
  RegDeleteKey(sub, "Deeper");
  RegCloseKey(sub);
  W->Refresh();
  // The nearest parent that still exists becomes the current key.
  EXPECT_EQ(W->CurrentKey(), std::string(Key) + "\\Sub");
  W->SelectKey(Key);
  std::vector<std::string> names = W->ValueNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "FromOutside"), names.end());
}

// The edit box of each type, filled in as a person would, and what it wrote.
TEST_F(RegEditWindow, EditBoxesWriteTheirTypesData) {
  struct Row {
    const char* Value;
    const char* Title;
    std::string Shown;  // the data as the box offers it
    std::function<void(QDialog*)> Fill;
    const char* Exported;
  };
  // Picks the second line edit of the box, so it depends on the order in which the box creates
  // them. A box with fewer than two gives null; the list's box is read through its QPlainTextEdit
  // instead.
  auto data = [](QDialog* D) {
    QList<QLineEdit*> edits = D->findChildren<QLineEdit*>();
    return edits.size() > 1 ? edits[1] : nullptr;
  };
  // Later rows do not depend on earlier ones, as each edits a value of its own. In the list, the
  // blank line between "one" and "two" is dropped: an empty string inside the data would read as
  // the end of the list.
  const Row rows[] = {
      {"Greeting", "Edit String", "hello", [&](QDialog* D) { data(D)->setText("g\u00fcten Tag"); },
       "\"Greeting\"=\"g\xc3\xbcten Tag\""},
      {"Count", "Edit DWORD Value", "10",
       [&](QDialog* D) {
         // Decimal: 16 shows as 16; 300 typed is 300.
         QList<QRadioButton*> r = D->findChildren<QRadioButton*>();
         // Choosing the second button must convert the text already in the box, from hexadecimal
         // 10 to decimal 16.
         r[1]->setChecked(true);
         EXPECT_EQ(data(D)->text().toStdString(), "16");
         data(D)->setText("300");
       },
       "\"Count\"=dword:0000012c"},
      {"Bytes", "Edit Binary Value", "01 02 ff", [&](QDialog* D) { data(D)->setText("de ad BE ef"); },
       "\"Bytes\"=hex:de,ad,be,ef"},
      {"List", "Edit Multi-String", "a\nb",
       [](QDialog* D) { D->findChild<QPlainTextEdit*>()->setPlainText("one\n\ntwo"); },
       "\"List\"=hex(7):6f,6e,65,00,74,77,6f,00,00"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Value);
    ASSERT_TRUE(W->SelectValue(r.Value));
    bool seen = false;
    // ModifyValue does not return until its box is closed, so the work on the box is queued
    // beforehand and runs inside the box's own event loop. The captured locals are still alive
    // then.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // A fatal failure here leaves just the lambda; the flag checked after ModifyValue tells
      // whether the box was found.
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->windowTitle().toStdString(), r.Title);
      if (QPlainTextEdit* t = box->findChild<QPlainTextEdit*>()) {
        EXPECT_EQ(t->toPlainText().toStdString(), r.Shown);
      } else {
        EXPECT_EQ(data(box)->text().toStdString(), r.Shown);
      }
      r.Fill(box);
      box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(W->ModifyValue());
    EXPECT_TRUE(seen);
    std::string e = Export();
    EXPECT_NE(e.find(r.Exported), std::string::npos) << e;
  }
  // Data that is not of the type: told, and the box stays until cancelled.
  ASSERT_TRUE(W->SelectValue("Bytes"));
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    data(box)->setText("xyz");
    box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    // A refused entry must keep the box open with what was typed. The reject that follows closes
    // it, without which ModifyValue would not return.
    EXPECT_TRUE(box->isVisible());
    box->reject();
  });
  EXPECT_FALSE(W->ModifyValue());
  // One box in the whole test means that the four good entries above caused none.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The data must be bytes in hexadecimal, such as 01 ab ff.");
  // The value still has the bytes written by the table's row for it.
  EXPECT_NE(Export().find("\"Bytes\"=hex:de,ad,be,ef"), std::string::npos);
}

// Names typed in place over a key or a value; a name that is taken is refused
// and the old one shows again.
TEST_F(RegEditWindow, RenamesTypedInPlace) {
  auto valueItem = [this](const char* Name) {
    W->SelectValue(Name);
    return W->Values()->currentItem();
  };
  // Changing the item's text has the same effect on the window as a name typed over it.
  valueItem("Greeting")->setText(0, "Salute");
  // The condition does not become true, so this waits out its full time and gives the window the
  // chance to act on the change.
  WaitFor([] { return false; }, 100);
  // Differs from the new name "Salute" in case alone, so it counts as taken.
  valueItem("Count")->setText(0, "salute");
  WaitFor([] { return false; }, 100);
  ASSERT_TRUE(W->SelectKey(std::string(Key) + "\\Sub"));
  W->Keys()->currentItem()->setText(0, "Renamed");
  WaitFor([] { return false; }, 100);
  std::string e = Export();
  EXPECT_NE(e.find("\"Salute\"=\"hello\""), std::string::npos) << e;
  EXPECT_NE(e.find("\"Count\"=dword:00000010"), std::string::npos) << e;
  EXPECT_NE(e.find("[" + std::string(Key) + "\\Renamed\\Deeper]"), std::string::npos) << e;
  EXPECT_EQ(e.find("\\Sub]"), std::string::npos) << e;
  // The selection follows the renamed key to its new path.
  EXPECT_EQ(W->CurrentKey(), std::string(Key) + "\\Renamed");
  // The single box comes from the refused name; the two accepted ones showed none.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The Registry Editor cannot rename Count. The specified value name already exists.");
  W->SelectKey(Key);
  std::vector<std::string> names = W->ValueNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Count"), names.end());
}

}  // namespace
