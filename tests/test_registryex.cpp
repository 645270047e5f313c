/*
 * Checks how TRegistryEx stores and reads typed values (booleans, integers, colours, fonts, item
 * ID lists) below one key that the fixture deletes and creates again before each test. Where the
 * stored form matters, a plain TRegistry sits on the other side, so a matching mistake in reading
 * and writing cannot cancel out. CreateKey hands out an object that the test deletes itself.
 * Refusals and message boxes go through test hooks that stay set until cleared, which is why the
 * fixture and BoxLog reset them on the way out. The last two tests compare subkeys loaded in one
 * go with subkeys opened singly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Initialise.h"
#include "QelLibrary.h"
#include "Registry.h"
#include "RegistryEx.h"
#include "ShlObj.h"
#include "WinReg.h"
#include "WinUser.h"

namespace {

// Boxes shown during a test, answered with OK.
struct BoxLog {
  // Message texts in the order shown; titles and flags are dropped.
  std::vector<std::string> Texts;
  // The responder holds a pointer to this object, so it must not outlive it. The destructor
  // installs nullptr and not an earlier responder, so only one BoxLog should exist at a time.
  BoxLog() {
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Texts.push_back(Text);
      return IDOK;
    });
  }
  ~BoxLog() { SetMessageBoxResponderForTest(nullptr); }
};

class RegistryExTest : public ::testing::Test {
protected:
  // The key is deleted before it is created, so values left by an earlier test are gone while the
  // tests can still open it without creating it.
  void SetUp() override {
    ResetRegistryLocationForTest();
    TRegistry raw;
    raw.DeleteKey("\\RegExTest");
    ASSERT_TRUE(raw.OpenKey("\\RegExTest", true));
  }
  // Clears any refusal a test has set. It runs after a failed assertion too, so the next test's
  // SetUp can create its key.
  void TearDown() override { RegRefuseForTest("", false, false); }

  // Writes a raw string value below HKCU\RegExTest.
  static void Raw(const std::string& Name, const std::string& Value) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\RegExTest", true));
    raw.WriteString(Name, Value);
  }
};

TEST_F(RegistryExTest, ValueEncodingsReadBack) {
  // "yes" in any case is true and other non-empty text is false, even against a default of true:
  // "True" with default true reads as false. Empty text gives the default.
  struct BoolRow { const char* Text; bool Default; bool Expected; };
  const BoolRow bools[] = {
      {"yes", false, true}, {"YES", false, true}, {"Yes", false, true}, {"1", true, false},
      {"True", true, false}, {"Y", true, false}, {"", true, true}, {"", false, false},
  };
  for (const BoolRow& r : bools) {
    Raw("B", r.Text);
    // A fresh reader for each row, opened without creating, since the value was written through
    // another object.
    TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", false);
    EXPECT_EQ(reg->ReadBool("B", r.Default), r.Expected) << "'" << r.Text << "'";
    delete reg;
  }
  struct IntRow { const char* Text; int Expected; };
  // Text must be a number as a whole: "12ab" gives the default 77 and not 12. A leading $ marks
  // hexadecimal, so "$1F" is 16 + 15 = 31.
  const IntRow ints[] = {{"abc", 77}, {"12ab", 77}, {"$1F", 31}, {"-5", -5}, {"", 77}, {"42", 42}};
  for (const IntRow& r : ints) {
    Raw("I", r.Text);
    TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", false);
    EXPECT_EQ(reg->ReadInteger("I", 77), r.Expected) << "'" << r.Text << "'";
    delete reg;
  }
  struct ColorRow { const char* Text; TColor Expected; };
  // A colour name needs a leading dot or the "cl" prefix. Bare "Navy" is no colour and falls back
  // to clFuchsia, which no row stores.
  const ColorRow colors[] = {
      {".Navy", clNavy}, {".navy", clNavy}, {"clNavy", clNavy}, {"Navy", clFuchsia},
      {"$00C8C8FF", 0x00C8C8FF}, {".BtnFace", clBtnFace}, {".3DDkShadow", cl3DDkShadow}, {".None", clNone},
  };
  for (const ColorRow& r : colors) {
    Raw("C", r.Text);
    TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", false);
    EXPECT_EQ(reg->ReadColor("C", clFuchsia), r.Expected) << r.Text;
    delete reg;
  }
}

TEST_F(RegistryExTest, WritersUseTheStoredForms) {
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", true);
  reg->WriteBool("B", true);
  reg->WriteInteger("I", -12);
  reg->WriteColor("C1", clNavy);
  // This colour has no name, so it is stored as $ with eight hexadecimal digits; the named ones
  // are stored with a dot in place of "cl".
  reg->WriteColor("C2", 0x00C8C8FF);
  reg->WriteColor("C3", clBtnFace);
  reg->WriteColor("C4", clNone);
  delete reg;
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("\\RegExTest", false));
  EXPECT_EQ(raw.ReadString("B"), "Yes");
  EXPECT_EQ(raw.ReadString("I"), "-12");
  EXPECT_EQ(raw.ReadString("C1"), ".Navy");
  EXPECT_EQ(raw.ReadString("C2"), "$00C8C8FF");
  EXPECT_EQ(raw.ReadString("C3"), ".BtnFace");
  EXPECT_EQ(raw.ReadString("C4"), ".None");
}

TEST_F(RegistryExTest, MistypedOrMissingGivesDefaultWithoutBox) {
  BoxLog boxes;
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\RegExTest", true));
    // Stored as a number and not as text. ReadInteger expects text, so below it answers its
    // default 9 and not 5.
    raw.WriteInteger("Dword", 5);
  }
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", false);
  EXPECT_EQ(reg->ReadString("Dword", "dflt"), "dflt");
  EXPECT_EQ(reg->ReadInteger("Dword", 9), 9);
  delete reg;
  // A missing path opened without creating still yields an object. KeyOpen is false and the reads
  // answer their defaults, so callers need no null check.
  reg = TRegistryEx::CreateKey("\\NoSuchKey\\Below", false);
  EXPECT_FALSE(reg->KeyOpen);
  EXPECT_EQ(reg->ReadString("X", "d"), "d");
  EXPECT_EQ(reg->ReadBool("X", true), true);
  EXPECT_EQ(reg->ReadColor("X", clRed), clRed);
  delete reg;
  EXPECT_TRUE(boxes.Texts.empty());
}

TEST_F(RegistryExTest, FailedCreateShowsBoxAndAborts) {
  BoxLog boxes;
  // The first flag refuses creating this key; the second, used in the next test, refuses writing
  // to it.
  RegRefuseForTest("HKEY_CURRENT_USER\\RegExTest\\Locked", true, false);
  // CreateKey throws before it returns a pointer, so there is nothing to delete here.
  EXPECT_THROW(TRegistryEx::CreateKey("\\RegExTest\\Locked", true), EAbort);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with this line.
  EXPECT_EQ(boxes.Texts[0].rfind("Failed to create Registry Key :-\r", 0), 0u) << boxes.Texts[0];
  EXPECT_NE(boxes.Texts[0].find("RegExTest\\Locked"), std::string::npos);
}

TEST_F(RegistryExTest, RefusedWriteRaisesRegistryException) {
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", true);
  // Set only after the key is open, so that the write fails and not CreateKey.
  RegRefuseForTest("HKEY_CURRENT_USER\\RegExTest", false, true);
  try {
    reg->WriteBool("Flag", true);
    // Records the failure without leaving the test, so the reader is still deleted below.
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Flag'");
  }
  delete reg;
}

TEST_F(RegistryExTest, FontSubkey) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  font.SetColor(clMaroon);
  font.SetStyle(fsBold | fsStrikeOut);
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", true);
  reg->WriteFont("Font", &font);
  // The font goes into a subkey, and WriteFont must come back from it; otherwise later writes
  // would land in "Font".
  EXPECT_EQ(reg->CurrentPath(), "RegExTest");
  // Without a font to fill, ReadFont makes a new one, which the caller deletes.
  TFont* read = reg->ReadFont("Font", nullptr);
  EXPECT_EQ(read->Name(), "Arial");
  EXPECT_EQ(read->Size(), 12);
  EXPECT_EQ(read->Color(), clMaroon);
  EXPECT_EQ(read->Style(), fsBold | fsStrikeOut);
  delete read;
  // A missing subkey leaves the font as it was and the reader on its own key.
  TFont other;
  reg->ReadFont("Missing", &other);
  EXPECT_EQ(other.Name(), TFont().Name());
  EXPECT_TRUE(reg->KeyOpen);
  EXPECT_EQ(reg->CurrentPath(), "RegExTest");
  delete reg;
}

// An item ID list of two items [3 bytes 'A'][4 bytes 'BC'].
PItemIDList MakeList() {
  PItemIDList l = nullptr;
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
  EXPECT_TRUE(AllocPIDL(l, 7));
  auto* b = reinterpret_cast<BYTE*>(l);
  // Each item starts with a two-byte size, low byte first, that counts itself: 3 is 2 + 'A', 4 is
  // 2 + 'B' and 'C'. The closing two zero bytes are not written here; AllocPIDL has to supply
  // them, as the test below compares 9 bytes.
  const BYTE data[] = {3, 0, 'A', 4, 0, 'B', 'C'};
  std::memcpy(b, data, sizeof data);
  return l;
}

TEST_F(RegistryExTest, IDListRoundTripAndDamage) {
  // Taken before the first list is made and compared at the end, so a list that is not freed on
  // any path shows up as a difference.
  long live = ShellAllocLiveCount();
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", true);
  PItemIDList list = MakeList();
  reg->WriteIDList("IDList", list);
  PItemIDList back = reg->ReadIDList("IDList");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(PIDLSize(back), 7);
  EXPECT_EQ(std::memcmp(back, list, 9), 0);  // with the terminator
  FreePIDL(back);
  // Writing a null list removes the value instead of storing an empty one.
  reg->WriteIDList("IDList", nullptr);
  EXPECT_FALSE(reg->ValueExists("IDList"));
  reg->WriteIDList("IDList", nullptr);  // missing is no error
  EXPECT_EQ(reg->ReadIDList("IDList"), nullptr);

  // Damaged stored lists read as none.
  const std::vector<std::vector<BYTE>> damaged = {
      {9, 0, 'A', 'B'},         // item runs past the stored size
      {1, 0, 'A'},              // item smaller than its size field
      {3, 0, 'A', 0},           // a trailing odd byte
      {0, 0, 3, 0, 'A'},        // a zero size inside
  };
  for (const auto& bytes : damaged) {
    // Written as raw bytes, since WriteIDList takes a list and not arbitrary data. In the first
    // row the item claims 9 bytes of the 4 stored.
    reg->WriteBinaryData("Bad", bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(reg->ReadIDList("Bad"), nullptr);
  }
  // The desktop's empty list is stored empty and reads back as none.
  PItemIDList empty = nullptr;
  // Two zero bytes are just the terminator. It is not stored, hence the data size of 0 below.
  AllocPIDL(empty, 2);
  reinterpret_cast<BYTE*>(empty)[0] = 0;
  reinterpret_cast<BYTE*>(empty)[1] = 0;
  reg->WriteIDList("Desk", empty);
  EXPECT_EQ(reg->GetDataSize("Desk"), 0);
  EXPECT_EQ(reg->ReadIDList("Desk"), nullptr);
  FreePIDL(empty);
  FreePIDL(list);
  delete reg;
  EXPECT_EQ(ShellAllocLiveCount(), live);
}

TEST_F(RegistryExTest, BinaryReadWithNoKeyOpenIsDefault) {
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest", true);
  PItemIDList list = MakeList();
  reg->WriteIDList("IDList", list);
  FreePIDL(list);
  // A failed open of a subkey leaves the parent current but no key open.
  EXPECT_FALSE(reg->OpenKey("Missing", false));
  // The list does exist in the parent key, so a read that quietly fell back to the parent would
  // find it.
  EXPECT_EQ(reg->ReadBinary("IDList", nullptr, 0), 0);
  EXPECT_EQ(reg->ReadIDList("IDList"), nullptr);
  delete reg;
}

TEST_F(RegistryExTest, OpenParentKey) {
  TRegistryEx* reg = TRegistryEx::CreateKey("\\RegExTest\\Sub", true);
  reg->OpenParentKey();
  EXPECT_TRUE(reg->KeyOpen);
  EXPECT_EQ(reg->CurrentPath(), "RegExTest");
  // "RegExTest" has no key above it in the path, so this closes the key instead of moving up.
  reg->OpenParentKey();
  EXPECT_FALSE(reg->KeyOpen);
  EXPECT_EQ(reg->CurrentKey(), 0u);
  delete reg;
}

}  // namespace

// Subkeys read at once answer every read as the same keys opened one by one.
TEST_F(RegistryExTest, SubKeysReadAtOnceReadAsKeysOpenedOneByOne) {
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Many\\00", true));
    raw.WriteString("Caption", "First");
    raw.WriteString("Left", "12");
    raw.WriteInteger("Dword", 7);  // not a string: reads as missing
    // One item of 4 bytes and two zero bytes, 6 in all, so the 2-byte read below meets a buffer
    // that is too small.
    const BYTE blob[] = {4, 0, 1, 2, 0, 0};
    raw.WriteBinaryData("IDList", blob, sizeof blob);
    raw.WriteExpandString("Path", "%WINDIR%");
    raw.WriteString("Flag", "yES");
    raw.WriteString("Spaced", "Yes ");
    raw.WriteString("Größe", "9");
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Many\\01", true));  // no values
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Many\\Mixed", true));
    raw.WriteString("cAPTION", "Second");
    // The length 7 keeps the zero byte and the text after it; without it the string would end at
    // "cut".
    raw.WriteString("Hint", std::string("cut\0off", 7));
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Many\\Mixed\\Font", true));
    raw.WriteString("Name", "Arial");
  }
  // Out of order, repeated, in other cases and once absent, so that no answer may depend on the
  // key opened before.
  const char* keys[] = {"00", "01", "MIXED", "mixed", "Gone", "01", "00"};
  // "gRÖße" differs from the stored name only in case. "GRÖSSE" spells the ß as SS; its answer is
  // compared between the two ways but not fixed below.
  const char* names[] = {"Caption", "CAPTION", "Left", "Dword", "Path", "Hint", "Flag", "Spaced", "Missing", "", "GRÖSSE", "gRÖße"};
  // Turns each answer into text, so two whole runs can be compared as lists. Only the loading step
  // differs between them.
  auto readAll = [&](TRegistryEx& Reg, bool AtOnce) {
    std::vector<std::string> out;
    EXPECT_TRUE(Reg.OpenKey("\\RegExTest\\Many", false));
    if (AtOnce) {
      EXPECT_TRUE(Reg.ReadSubKeysAtOnce());
      // Direct subkeys only: Mixed\Font is not counted. Names keep the case they were created
      // with.
      EXPECT_EQ(Reg.SubKeysRead()->Count(), 3u);
      EXPECT_EQ(Reg.SubKeysRead()->Name(2), "Mixed");
    }
    for (const char* k : keys) {
      out.push_back(std::string(k) + (Reg.OpenKey(k, false) ? " open" : " missing"));
      for (const char* n : names) {
        out.push_back(Reg.ReadString(n, "<default>"));
        out.push_back(std::to_string(Reg.ReadInteger(n, -1)));
        // Reading with both defaults tells a missing value ("yes/no") from a stored true
        // ("yes/yes") or false ("no/no").
        out.push_back(std::string(Reg.ReadBool(n, true) ? "yes" : "no") + (Reg.ReadBool(n, false) ? "/yes" : "/no"));
      }
      BYTE buf[16] = {};
      out.push_back(std::to_string(Reg.ReadBinary("IDList", nullptr, 0)) + "/" +
                    std::to_string(Reg.ReadBinary("IDList", buf, 2)) + "/" +
                    std::to_string(Reg.ReadBinary("IDList", buf, sizeof buf)) + "/" + std::to_string(buf[2]));
      PItemIDList list = Reg.ReadIDList("IDList");
      out.push_back(list ? "list" : "no list");
      FreePIDL(list);
      // Also called after the failed open of "Gone"; the next line records where that leaves the
      // reader.
      Reg.OpenParentKey();
      out.push_back(Reg.KeyOpen ? Reg.CurrentPath() : "closed");
    }
    // A key below one read at once is opened for real, and the way back is kept.
    EXPECT_TRUE(Reg.OpenKey("Mixed", false));
    TFont font;
    Reg.ReadFont("Font", &font);
    out.push_back(font.Name());
    out.push_back(Reg.ReadString("Caption", "<default>"));
    Reg.OpenParentKey();
    out.push_back(Reg.CurrentPath());
    return out;
  };
  TRegistryEx one, all;
  std::vector<std::string> expected = readAll(one, false);
  EXPECT_EQ(readAll(all, true), expected);
  // Each key adds its open or missing entry, then three entries for each name, so in the first key
  // name n starts at 1 + 3n. "Flag" is n = 6: text at 19, integer at 20, boolean at 21.
  EXPECT_EQ(expected[1], "First");
  EXPECT_EQ(expected[4], "First");  // "CAPTION"
  EXPECT_EQ(expected[7], "12");
  EXPECT_EQ(expected[8], "12");
  EXPECT_EQ(expected[10], "<default>");  // "Dword"
  EXPECT_EQ(expected[21], "yes/yes");  // "Flag"
  EXPECT_EQ(expected[24], "no/no");    // "Spaced"
  EXPECT_EQ(expected[27], "yes/no");   // "Missing"
  EXPECT_EQ(expected[34], "9");        // "gRÖße", another case of "Größe"
}

// Subkeys without values, first and last, stay in their places, and none takes
// the values of the key read or of a neighbour.
TEST_F(RegistryExTest, SubKeysReadAtOnceKeepKeysWithoutValuesAtEitherEnd) {
  {
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Ends", true));
    // If the parent's values leaked into an empty subkey, the result would read "First=Parent,-".
    raw.WriteString("Caption", "Parent");
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Ends\\First", true));
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Ends\\Middle", true));
    raw.WriteString("Caption", "Middle");
    raw.WriteString("Left", "3");
    ASSERT_TRUE(raw.OpenKey("\\RegExTest\\Ends\\Last", true));
  }
  TRegistryEx reg;
  ASSERT_TRUE(reg.OpenKey("\\RegExTest\\Ends", false));
  ASSERT_TRUE(reg.ReadSubKeysAtOnce());
  // Used throughout the loop, so what was read must survive opening a subkey and going back.
  const RegSubKeyValues* read = reg.SubKeysRead();
  ASSERT_EQ(read->Count(), 3u);
  std::vector<std::string> seen;
  for (size_t i = 0; i < read->Count(); ++i) {
    ASSERT_TRUE(reg.OpenKey(read->Name(i), false));
    seen.push_back(read->Name(i) + "=" + reg.ReadString("Caption", "-") + "," + reg.ReadString("Left", "-"));
    reg.OpenParentKey();
  }
  // Keys come in the order of creation; sorted by name, Last would stand before Middle.
  EXPECT_EQ(seen, (std::vector<std::string>{"First=-,-", "Middle=Middle,3", "Last=-,-"}));
}
