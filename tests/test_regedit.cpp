/*
 * Runs the registry program as a separate process and checks its exit code, its output and the
 * scripts it writes against the registry as this process sees it. The usual path is to make keys
 * through the Reg calls, export them with /E, compare the text, delete the keys, import the file
 * with /S and read the keys back. Set and Create fill the registry, while DumpKey and GetSz turn
 * it into strings that can be compared whole. Tests that share a registry stay apart by working
 * under different key names; others hand the child process a prefix of its own through the
 * environment.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Prefix.h"
#include "TestSupport.h"
#include "WinBase.h"
#include "WinReg.h"

using namespace testsupport;

namespace {

std::string Regedit() { return testsupport::RegeditExe(); }

// Stores exactly the bytes given, so a string value has to bring its own ending zero. A failed
// ASSERT returns from this helper, not from the test that called it, and the test goes on.
void Set(HKEY K, const char* Name, DWORD Type, const std::string& Bytes) {
  ASSERT_EQ(RegSetValueEx(K, Name, 0, Type, reinterpret_cast<const BYTE*>(Bytes.data()),
                          static_cast<DWORD>(Bytes.size())),
            ERROR_SUCCESS)
      << Name;
}

// Makes missing parent keys on the way and opens a key that exists already; the caller closes the
// handle. It checks with EXPECT because ASSERT cannot be used in a function that returns a value.
HKEY Create(HKEY Root, const std::string& Path) {
  HKEY k = 0;
  EXPECT_EQ(RegCreateKeyEx(Root, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  return k;
}

// Everything below a key as text: keys in order, each value with its type and bytes.
void Dump(HKEY K, const std::string& Path, std::string& Out) {
  // Test data has to fit these buffers: a longer name or value makes the enumeration call fail,
  // which ends the loop just as the end of the list does.
  char name[1024];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    // The call replaces both sizes with the lengths it found, so they go back to full capacity
    // before every value.
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValue(K, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    // Building the strings by length keeps zeros within the data and at its end, so a lost
    // terminator shows as a difference.
    Out += Path + " | " + std::string(name, nameSize) + " | " + std::to_string(type) + " | " +
           std::string(reinterpret_cast<char*>(data), dataSize) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyEx(K, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = 0;
    std::string child(name, size);
    ASSERT_EQ(RegOpenKeyEx(K, child.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
    Out += "[" + Path + "\\" + child + "]\n";
    Dump(sub, Path + "\\" + child, Out);
    RegCloseKey(sub);
  }
}

// An absent key gives "<missing>", while a key with neither values nor subkeys gives an empty
// string, so the two can be told apart.
std::string DumpKey(HKEY Root, const std::string& Path) {
  HKEY k = 0;
  if (RegOpenKeyEx(Root, Path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  std::string out;
  Dump(k, Path, out);
  RegCloseKey(k);
  return out;
}

// The size that comes back counts the stored terminator, which is why callers compare with strings
// such as std::string("w\0", 2). The value's type is not looked at.
std::string GetSz(HKEY Root, const std::string& Path, const char* Name) {
  HKEY k = 0;
  if (RegOpenKeyEx(Root, Path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char buf[1024];
  DWORD size = sizeof buf;
  LONG rc = RegQueryValueEx(k, Name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buf, size) : "<missing>";
}

}  // namespace

// Checks the export twice: the re-imported key must dump as it did before, and a second export
// must equal the first byte for byte. The values are picked so that each needs a different
// notation in the script.
TEST(Regedit, ExportImportRoundTrip) {
  HKEY k = Create(HKEY_CURRENT_USER, "RoundTrip");
  // The length is spelled out because building from the literal alone would stop at the first
  // zero: seven letters and the terminator make 8.
  Set(k, "", REG_SZ, std::string("default\0", 8));
  Set(k, "quote\"back\\slash", REG_SZ, std::string("C:\\Path\\\"quoted\"\0", 17));
  Set(k, "empty", REG_SZ, std::string("\0", 1));
  Set(k, "dword", REG_DWORD, std::string("\x1F\0\0\0", 4));
  std::string bin;
  // Covers every byte value, then wraps: bytes 256 to 299 repeat 0 to 43. At three characters a
  // byte this is about 900 characters, enough to force many continuation lines.
  for (int i = 0; i < 300; ++i) bin += static_cast<char>(i & 0xFF);
  Set(k, "bin", REG_BINARY, bin);
  Set(k, "expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15));
  Set(k, "multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9));
  // A line break cannot stand inside a quoted string of a script, so this REG_SZ is expected as
  // hex(1), its type number with raw bytes.
  Set(k, "newline", REG_SZ, std::string("line1\r\nline2\0", 13));
  // Type 11 has to come out as hex(b), since the type number in the brackets is hexadecimal.
  Set(k, "qword", 11, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  Set(k, "none", REG_NONE, "");
  Set(k, "unicode", REG_SZ, std::string("Grüße\0", 8));
  RegCloseKey(k);
  k = Create(HKEY_CURRENT_USER, "RoundTrip\\Zeta\\Inner");
  Set(k, "deep", REG_SZ, std::string("yes\0", 4));
  RegCloseKey(k);
  // Made after Zeta and expected after it in the export, which shows that keys are written in the
  // order they were made and not by name.
  RegCloseKey(Create(HKEY_CURRENT_USER, "RoundTrip\\alpha"));

  std::string before = DumpKey(HKEY_CURRENT_USER, "RoundTrip");
  std::string file = SandboxDir() + "/roundtrip.reg";
  ProcessResult r = RunProcess({Regedit(), "/E", file, "HKCU\\RoundTrip"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::string text = ReadFile(file);

  // rfind with position 0 can match at the start alone, so this is a test for a prefix. The key
  // was asked for as HKCU but is written with the root's full name.
  EXPECT_EQ(text.rfind("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\RoundTrip]\r\n@=\"default\"\r\n", 0), 0u) << text;
  // These pieces may stand anywhere in the text. The last one spans three sections, so it also
  // fixes their order and the blank line after a key without values.
  for (const char* line : {
           "\"quote\\\"back\\\\slash\"=\"C:\\\\Path\\\\\\\"quoted\\\"\"\r\n",
           "\"empty\"=\"\"\r\n",
           "\"dword\"=dword:0000001f\r\n",
           "\"expand\"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,78,00\r\n",
           "\"multi\"=hex(7):6f,6e,65,00,74,77,6f,00,00\r\n",
           "\"newline\"=hex(1):6c,69,6e,65,31,0d,0a,6c,69,6e,65,32,00\r\n",
           "\"qword\"=hex(b):01,02,03,04,05,06,07,08\r\n",
           "\"none\"=hex(0):\r\n",
           "\"unicode\"=\"Grüße\"\r\n",
           "\"bin\"=hex:00,01,02,",
           "\r\n\r\n[HKEY_CURRENT_USER\\RoundTrip\\Zeta]\r\n\r\n[HKEY_CURRENT_USER\\RoundTrip\\Zeta\\Inner]\r\n"
           "\"deep\"=\"yes\"\r\n\r\n[HKEY_CURRENT_USER\\RoundTrip\\alpha]\r\n\r\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Windows' line ends, and long hex data goes on over short lines.
  size_t lineStart = 0, continued = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    // Length of the line without its CR and LF: for "REGEDIT4\r\n" at the start, i is 9 and the
    // result is 8.
    EXPECT_LE(i - 1 - lineStart, 80u) << text.substr(lineStart, i - lineStart);
    // A continued line ends in a backslash and the next one starts with two spaces.
    if (i >= 2 && text[i - 2] == '\\' && text.compare(i + 1, 2, "  ") == 0) ++continued;
    lineStart = i + 1;
  }
  // About 900 characters at no more than 80 a line need at least 11 breaks, so 10 leaves a little
  // room.
  EXPECT_GE(continued, 10u);

  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "RoundTrip"), ERROR_SUCCESS);
  // The key must really be gone, or the comparison after the import would pass on what was left
  // from before.
  ASSERT_EQ(DumpKey(HKEY_CURRENT_USER, "RoundTrip"), "<missing>");
  r = RunProcess({Regedit(), "/S", file});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(DumpKey(HKEY_CURRENT_USER, "RoundTrip"), before);
  std::string again = SandboxDir() + "/roundtrip2.reg";
  // The lower-case switch and the full root name must give the same text as /E and HKCU did.
  ASSERT_EQ(RunProcess({Regedit(), "/e", again, "HKEY_CURRENT_USER\\RoundTrip"}).ExitCode, 0);
  EXPECT_EQ(ReadFile(again), text);
}

// Imports scripts in the newer format, first as UTF-8 with a byte order mark and then as UTF-16.
// Deleting a key or value that does not exist must not count as an error, as the exit code of 0
// shows.
TEST(Regedit, ImportDeletesAndAcceptsNewerScripts) {
  HKEY k = Create(HKEY_CURRENT_USER, "Imp\\Gone\\Below");
  RegCloseKey(k);
  k = Create(HKEY_CURRENT_USER, "Imp");
  Set(k, "old", REG_SZ, std::string("x\0", 2));
  Set(k, "kept", REG_SZ, std::string("y\0", 2));
  RegCloseKey(k);
  std::string file = SandboxDir() + "/newer.reg";
  // The script mixes what real ones contain: values below a deleted key, bare LF line ends, spaces
  // around the equals sign, continuation lines with different indents, and a lone backslash beside
  // a doubled one.
  WriteFile(file,
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            "; a comment\r\n"
            "[-HKEY_CURRENT_USER\\Imp\\Gone]\r\n"
            "\"ignored\"=\"below a deleted key\"\r\n\r\n"
            "[-HKEY_CURRENT_USER\\Imp\\NeverWas]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Imp]\r\n"
            "\"old\"=-\r\n"
            "\"missing\"=-\r\n"
            "\"long\"=hex:01,02,\\\r\n      03,04,\\\n  05\r\n"
            "\"wide\"=hex(2):25,00,58,00,25,00,fc,00,00,00\r\n"
            "\"Text\" = \"spaced\"\n"
            "\"path\"=\"C:\\Lone\\\\Escaped\"\r\n");
  ProcessResult r = RunProcess({Regedit(), "-s", file});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // A surviving subkey would add a line to the dump, so this also proves that Gone went. The bytes
  // of "wide" are UTF-16 in the script and UTF-8 in the registry: fc,00 becomes C3 BC. In "path"
  // both the lone and the doubled backslash end up as one.
  EXPECT_EQ(DumpKey(HKEY_CURRENT_USER, "Imp"),
            "Imp | kept | 1 | y" + std::string(1, '\0') + "\n"
            "Imp | long | 3 | \x01\x02\x03\x04\x05\n"
            "Imp | wide | 2 | %X%\xC3\xBC" + std::string(1, '\0') + "\n"
            "Imp | Text | 1 | spaced" + std::string(1, '\0') + "\n"
            "Imp | path | 1 | C:\\Lone\\Escaped" + std::string(1, '\0') + "\n");

  // Windows writes these scripts as UTF-16.
  std::u16string wide = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Imp16]\r\n\"n\"=\"é\"\r\n";
  std::string utf16 = "\xFF\xFE";
  // Low byte first, to match the FF FE mark: é is U+00E9 and becomes E9 00.
  for (char16_t c : wide) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  WriteFile(file, utf16);
  r = RunProcess({Regedit(), "/S", file});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // Three bytes, because é takes two in UTF-8 and the terminator is stored too.
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Imp16", "n"), std::string("é\0", 3));
}

// Without a key argument the export covers the whole registry. The user's keys appear twice, under
// HKEY_USERS with the user's name and again under HKEY_CURRENT_USER.
TEST(Regedit, FullExportHasEveryRoot) {
  char user[256];
  DWORD n = sizeof user;
  ASSERT_TRUE(GetUserName(user, &n));
  HKEY k = Create(HKEY_CURRENT_USER, "FullExp");
  Set(k, "v", REG_SZ, std::string("1\0", 2));
  RegCloseKey(k);
  std::string file = SandboxDir() + "/full.reg";
  ProcessResult r = RunProcess({Regedit(), "/E", file});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::string text = ReadFile(file);
  size_t classes = text.find("[HKEY_LOCAL_MACHINE\\Software\\Classes]\r\n");
  size_t users = text.find("[HKEY_USERS\\.Default]\r\n");
  size_t mine = text.find("[HKEY_USERS\\" + std::string(user) + "\\FullExp]\r\n\"v\"=\"1\"\r\n");
  size_t current = text.find("[HKEY_CURRENT_USER\\FullExp]\r\n\"v\"=\"1\"\r\n");
  EXPECT_NE(classes, std::string::npos);
  EXPECT_NE(users, std::string::npos);
  EXPECT_NE(mine, std::string::npos);
  ASSERT_NE(current, std::string::npos);
  // A text that was not found has the largest possible position and could pass as "later", which
  // is why presence is checked separately above.
  EXPECT_LT(classes, users);
  EXPECT_LT(mine, current);
}

// The user's keys under HKEY_CURRENT_USER are the sections found under
// HKEY_USERS, renamed: empty keys and long data too, and the user's own key
// only once it has values.
TEST(Regedit, FullExportRepeatsTheUsersKeysAsCurrentUser) {
  char user[256];
  DWORD n = sizeof user;
  ASSERT_TRUE(GetUserName(user, &n));
  RegCloseKey(Create(HKEY_CURRENT_USER, "Again\\Empty"));
  HKEY k = Create(HKEY_CURRENT_USER, "Again\\Deep\\Er");
  // 100 bytes take about 300 characters, so the value runs over several lines and the copy has to
  // repeat its breaks as well.
  Set(k, "bin", REG_BINARY, std::string(100, '\x7f'));
  RegCloseKey(k);
  // Both prefixes leave out the closing bracket so that they match the key itself and the keys
  // below it.
  const std::string under = "[HKEY_USERS\\" + std::string(user), current = "[HKEY_CURRENT_USER";
  for (bool ownValue : {false, true}) {
    if (ownValue) {
      // An empty path opens the root itself, so the value lands directly in the user's own key.
      k = Create(HKEY_CURRENT_USER, "");
      Set(k, "OwnValue", REG_DWORD, std::string("\1\0\0\0", 4));
      RegCloseKey(k);
    }
    std::string file = SandboxDir() + "/again.reg";
    ProcessResult r = RunProcess({Regedit(), "/E", file});
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::string text = ReadFile(file), expected, copied;
    // Each section: "[path]\r\n", its values, a blank line.
    ASSERT_EQ(text.rfind("REGEDIT4\r\n\r\n[", 0), 0u);
    for (size_t begin = 10; begin < text.size();) {
      size_t end = text.find("\r\n\r\n", begin);
      ASSERT_NE(end, std::string::npos) << text.substr(begin);
      std::string section = text.substr(begin, end + 4 - begin);
      begin = end + 4;
      // The character after the prefix tells the user's keys from those of a user whose name
      // merely starts the same: for "ann", the section of "anna" has 'a' here and is passed over.
      char after = section.size() > under.size() ? section[under.size()] : 0;
      if (section.compare(0, under.size(), under) == 0 && (after == ']' || after == '\\')) {
        bool emptyOwnKey = section == under + "]\r\n\r\n";
        // Swaps the prefix and keeps the rest, from the bracket or backslash on, as it was.
        if (!emptyOwnKey) expected += current + section.substr(under.size());
      }
      if (section.compare(0, current.size(), current) == 0) copied += section;
    }
    // Makes sure the sections were really collected; two empty strings would compare equal below.
    EXPECT_NE(expected.find("\\Again\\Empty]\r\n\r\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("\\Again\\Deep\\Er]\r\n\"bin\"=hex:7f,"), std::string::npos) << expected;
    if (ownValue) {
      EXPECT_EQ(copied.rfind(current + "]\r\n", 0), 0u) << copied;
    }
    EXPECT_EQ(copied, expected);
  }
  // Leaves the user's own key without this value for tests that run later in the same registry.
  ASSERT_EQ(RegDeleteValue(HKEY_CURRENT_USER, "OwnValue"), ERROR_SUCCESS);
}

// Drive C is the drive_c directory of the prefix. The import names the file in lower case and must
// still find the one exported with a capital.
TEST(Regedit, WindowsPathsForFiles) {
  HKEY k = Create(HKEY_CURRENT_USER, "WinPath");
  Set(k, "v", REG_SZ, std::string("w\0", 2));
  RegCloseKey(k);
  ASSERT_EQ(RunProcess({Regedit(), "/E", "C:\\Exported.reg", "HKEY_CURRENT_USER\\WinPath"}).ExitCode, 0);
  std::string linux = PrefixDir() + "/drive_c/Exported.reg";
  ASSERT_TRUE(FileExists(linux));
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "WinPath"), ERROR_SUCCESS);
  ASSERT_EQ(RunProcess({Regedit(), "/S", "c:\\exported.reg"}).ExitCode, 0);
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "WinPath", "v"), std::string("w\0", 2));
}

TEST(Regedit, UsageAndFailures) {
  std::string dir = MakeTempDir("regedit-bad");
  WriteFile(dir + "/noheader.reg", "[HKEY_CURRENT_USER\\X]\r\n\"a\"=\"b\"\r\n");
  WriteFile(dir + "/badline.reg",
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\BadLine]\r\n\"a\"=nonsense\r\n\"b\"=\"good\"\r\n"
            "[HKEY_NOWHERE\\X]\r\n\"c\"=\"lost\"\r\n");
  struct Row {
    std::vector<std::string> Args;
    int Code;
    const char* Says;
  };
  // Running without arguments shows the usage and succeeds, while an incomplete or unknown command
  // shows it and fails.
  const std::vector<Row> rows = {
      {{}, 0, "Usage"},
      {{"/E"}, 1, "Usage"},
      {{"/X", dir + "/f"}, 1, "Usage"},
      {{"/S", dir + "/missing.reg"}, 1, "cannot open"},
      {{"/E", dir + "/out.reg", "HKCU\\NoSuchKey"}, 1, "cannot open"},
      {{"/E", dir + "/out.reg", "HKEY_NOPE\\X"}, 1, "no registry key"},
      {{"/E", dir + "/no/such/dir/out.reg"}, 1, "cannot write"},
      {{"/S", dir + "/noheader.reg"}, 1, "not a registry script"},
      {{"/S", dir + "/badline.reg"}, 1, "line 4"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {Regedit()};
    argv.insert(argv.end(), row.Args.begin(), row.Args.end());
    ProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.ExitCode, row.Code) << row.Args.size() << " " << r.Output;
    EXPECT_NE(r.Output.find(row.Says), std::string::npos) << r.Output;
  }
  // The good lines of a script with a bad one are still imported.
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "BadLine", "b"), std::string("good\0", 5));
  // A script without its header is refused whole, so not even its key is made.
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "X", "a"), "<no key>");
}

TEST(Regedit, LaysThePrefixOutWhenFirst) {
  // Only the parent directory is made here; the prefix itself is left for the program to create.
  std::string prefix = MakeTempDir("fresh") + "/prefix";
  ProcessResult r = RunProcess({Regedit()}, {{"LUMORRA_PREFIX", prefix}});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_TRUE(FileExists(prefix + "/drive_c/WINDOWS"));
}

// Exports and imports run from scripts, often many at once: the program loads
// the registry's libraries and nothing of the window system.
TEST(Regedit, LoadsNothingOfTheWindowSystem) {
  // With this variable set, the dynamic loader prints the libraries the program would load and
  // exits without running it.
  ProcessResult r = RunProcess({Regedit()}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // Shows that the listing worked; with empty output the checks for absent libraries would all
  // pass.
  ASSERT_NE(r.Output.find("libsqlite3"), std::string::npos) << r.Output;
  for (const char* library :
       {"libQt6Core", "libQt6Gui", "libQt6Widgets", "libQt6DBus", "libgio-2.0", "libxcb", "libX11", "libcups"})
    EXPECT_EQ(r.Output.find(library), std::string::npos) << library << " is loaded:\n" << r.Output;
}

// Names beyond ASCII fold in the program as in every other: a script's key in
// other case, with a capital of two letters, is the key made first.
TEST(Regedit, NamesBeyondAsciiIgnoreCase) {
  std::string file = SandboxDir() + "/case.reg";
  WriteFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Größe\\Ärger]\r\n\"a\"=\"1\"\r\n");
  ASSERT_EQ(RunProcess({Regedit(), "/S", file}).ExitCode, 0);
  // The capital of ß is SS, so the five letters of "Größe" must match the six of "GRÖSSE";
  // comparing letter by letter would not find the key.
  WriteFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\GRÖSSE\\äRGER]\r\n\"b\"=\"2\"\r\n");
  ASSERT_EQ(RunProcess({Regedit(), "/S", file}).ExitCode, 0);
  ProcessResult r = RunProcess({Regedit(), "/E", file, "HKCU\\grösse"});
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  // Both values are in one key, which keeps the spelling it was first made with.
  EXPECT_EQ(ReadFile(file),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Größe]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Größe\\Ärger]\r\n\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\r\n");
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "GRÖSSE\\ärger", "b"), std::string("2\0", 2));
}

TEST(Regedit, ConcurrentImportsLoseNothing) {
  const int processes = 8, own = 50, shared = 10;
  std::string dir = MakeTempDir("concurrent");
  std::vector<std::string> files;
  for (int p = 0; p < processes; ++p) {
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Conc\\P" + std::to_string(p) + "]\r\n";
    for (int v = 0; v < own; ++v)
      text += "\"v" + std::to_string(v) + "\"=\"p" + std::to_string(p) + "-" + std::to_string(v) + "\"\r\n";
    text += "\r\n[HKEY_CURRENT_USER\\Conc\\Shared]\r\n";
    for (int v = 0; v < shared; ++v) {
      char dw[16];
      // Gives each shared value its own number, since v stays below 100: p 3 and v 7 make 307,
      // written as 00000133.
      std::snprintf(dw, sizeof dw, "%08x", p * 100 + v);
      text += "\"p" + std::to_string(p) + "-" + std::to_string(v) + "\"=dword:" + dw + "\r\n";
    }
    files.push_back(dir + "/p" + std::to_string(p) + ".reg");
    WriteFile(files.back(), text);
  }
  // A prefix of their own, so that they also race to set the registry up.
  std::map<std::string, std::string> env = {{"LUMORRA_PREFIX", dir + "/prefix"}};
  // All processes are created before the first one is waited for, so that their imports overlap.
  std::vector<std::unique_ptr<Process>> running;
  for (const std::string& f : files)
    running.push_back(std::make_unique<Process>(std::vector<std::string>{Regedit(), "/S", f}, env));
  for (auto& p : running) EXPECT_EQ(p->Wait(60000), 0) << p->Output();

  std::string exported = dir + "/all.reg";
  ProcessResult r = RunProcess({Regedit(), "/E", exported, "HKEY_CURRENT_USER\\Conc"}, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::string text = ReadFile(exported);
  for (int p = 0; p < processes; ++p) {
    // The section is compared as one piece, so the values of a process must be complete and in the
    // order of its script.
    std::string section = "[HKEY_CURRENT_USER\\Conc\\P" + std::to_string(p) + "]\r\n";
    for (int v = 0; v < own; ++v)
      section += "\"v" + std::to_string(v) + "\"=\"p" + std::to_string(p) + "-" + std::to_string(v) + "\"\r\n";
    EXPECT_NE(text.find(section), std::string::npos) << "P" << p;
  }
  size_t shared_start = text.find("[HKEY_CURRENT_USER\\Conc\\Shared]\r\n");
  ASSERT_NE(shared_start, std::string::npos);
  // The cut falls before the blank line and takes the last value's line end with it.
  std::string sharedPart = text.substr(shared_start, text.find("\r\n\r\n", shared_start) - shared_start);
  size_t lineEnds = 0;  // the section's line and every value but the last end before the cut
  for (size_t pos = 0; (pos = sharedPart.find("\r\n", pos)) != std::string::npos; pos += 2) ++lineEnds;
  // One end for the key's line and 79 for all values but the last make 80, which is 8 times 10. A
  // lost or doubled value would change the count.
  EXPECT_EQ(lineEnds, static_cast<size_t>(processes * shared)) << sharedPart;
  for (int p = 0; p < processes; ++p)
    for (int v = 0; v < shared; ++v) {
      char line[64];
      // Processes may interleave in the shared key, so its values are looked up one by one,
      // without their line ends.
      std::snprintf(line, sizeof line, "\"p%d-%d\"=dword:%08x", p, v, p * 100 + v);
      EXPECT_NE(sharedPart.find(line), std::string::npos) << line;
    }
}

// One line of a script can name a key 30,000 levels deep: it is refused as on
// Windows, the rest of the script is still imported, and exporting stays whole.
TEST(Regedit, KeysDeeperThanWindowsAllowsAreRefused) {
  std::string deep = "HKEY_CURRENT_USER\\Deep";
  for (int i = 0; i < 30000; ++i) deep += "\\k";
  std::string dir = MakeTempDir("deep");
  WriteFile(dir + "/deep.reg", "REGEDIT4\r\n\r\n[" + deep + "]\r\n\"v\"=\"x\"\r\n\r\n[HKEY_CURRENT_USER\\Deep]\r\n"
                               "\"after\"=\"yes\"\r\n");
  ProcessResult r = RunProcess({Regedit(), "/S", dir + "/deep.reg"});
  EXPECT_EQ(r.ExitCode, 1);
  // The message is cut to 200 characters because the key's path alone is about 60,000 long.
  EXPECT_NE(r.Output.find("cannot create"), std::string::npos) << r.Output.substr(0, 200);
  EXPECT_EQ(GetSz(HKEY_CURRENT_USER, "Deep", "after"), std::string("yes\0", 4));
  r = RunProcess({Regedit(), "/E", dir + "/all.reg"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output.substr(0, 200);
  EXPECT_NE(ReadFile(dir + "/all.reg").find("[HKEY_CURRENT_USER\\Deep]\r\n\"after\"=\"yes\"\r\n"), std::string::npos);
}

// Exports while other processes import and delete keys: each export succeeds and
// shows every key of the set either whole or not at all.
TEST(Regedit, ExportReadsOneSnapshotWhileOthersWrite) {
  const int writers = 3, keys = 20, values = 10, exports = 15;
  std::string dir = MakeTempDir("snapshot");
  for (int p = 0; p < writers; ++p) {
    std::string text = "REGEDIT4\r\n\r\n";
    for (int k = 0; k < keys; ++k) {
      text += "[HKEY_CURRENT_USER\\Snap\\P" + std::to_string(p) + "\\K" + std::to_string(k) + "]\r\n";
      for (int v = 0; v < values; ++v) text += "\"v" + std::to_string(v) + "\"=\"x\"\r\n";
      text += "\r\n";
    }
    WriteFile(dir + "/add" + std::to_string(p) + ".reg", text);
    // Deleting the writer's key takes all its K keys along in one import.
    WriteFile(dir + "/del" + std::to_string(p) + ".reg",
              "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Snap\\P" + std::to_string(p) + "]\r\n");
  }
  // Each writer imports and deletes its keys over and over until told to stop.
  std::string stop = dir + "/stop";
  std::vector<std::unique_ptr<Process>> running;
  for (int p = 0; p < writers; ++p) {
    std::string loop = "while [ ! -e '" + stop + "' ]; do '" + Regedit() + "' /S '" + dir + "/add" +
                       std::to_string(p) + ".reg'; '" + Regedit() + "' /S '" + dir + "/del" + std::to_string(p) +
                       ".reg'; done";
    running.push_back(std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", loop}));
  }
  int failed = 0, torn = 0;
  for (int e = 0; e < exports; ++e) {
    std::string file = dir + "/export" + std::to_string(e) + ".reg";
    ProcessResult r = RunProcess({Regedit(), "/E", file, "HKEY_CURRENT_USER"});
    // Counts the failure and goes on. A fatal assertion would leave the test before the stop file
    // is written, with the writers still looping.
    if (r.ExitCode != 0) {
      ++failed;
      ADD_FAILURE() << r.Output;
      continue;
    }
    std::string text = ReadFile(file);
    for (size_t at = 0; (at = text.find("[HKEY_CURRENT_USER\\Snap\\P", at)) != std::string::npos; ++at) {
      size_t end = text.find("\r\n\r\n", at);
      std::string section = text.substr(at, end - at);
      // A whole section has 11 lines, the key and 10 values. The cut removes the last line end, so
      // exactly 10 are counted.
      size_t lines = 0;
      for (size_t pos = 0; (pos = section.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
      // A writer's own key has no values; each of its K keys has all of them.
      if (section.find("\\K") != std::string::npos && lines != static_cast<size_t>(values)) ++torn;
    }
  }
  WriteFile(stop, "");
  // A shell loop ends with the status of the last command in its body, so 0 also means that the
  // writer's final delete worked.
  for (auto& p : running) EXPECT_EQ(p->Wait(60000), 0) << p->Output();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
}
