// Bad values in a stored launch window and its buttons, as a script or another
// program may leave them: the program starts, is stopped with SIGTERM, and its
// save keeps every button, with each bad value replaced by its default.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace {

// Each start of the program gets a registry of its own, filled by importing a .reg text built
// here, with bad values in some windows and a window named Base without them. Once the trace shows
// that the windows were read, the program is stopped, the registry is exported and parsed, and
// what was saved is compared with a fixed text or with what Base saved in the same start. The
// first test covers windows, fonts and buttons, the second the alarm count, the option sizes and
// the clocks.
const std::string Windows = "HKEY_CURRENT_USER\\DravelinQZ\\Windows\\";
// The "15" texts in the count rows and the button 07 used for the bad values both depend on this
// number.
constexpr int ButtonCount = 15;

// Two digits, as the button and alarm subkeys are named: 7 gives "07", 15 gives "15".
std::string Num(int N) { return N < 10 ? "0" + std::to_string(N) : std::to_string(N); }

// A window of 15 buttons kept where they are ("AutoArrange" No), each named by
// its number; Bad (a .reg line) replaces or adds one value in the key SubKey.
std::string WindowReg(const std::string& Name, const std::string& SubKey, const std::string& Bad) {
  // The map sorts by subkey, so the window's own key, the empty string, is written before the keys
  // below it.
  std::map<std::string, std::vector<std::string>> keys;
  keys[""] = {"\"AutoArrange\"=\"No\""};
  keys["Launch Buttons"] = {"\"Count\"=\"" + std::to_string(ButtonCount) + "\""};
  // Eight buttons to a row, 44 apart across and 40 down: button 7 stands at 4 + 44 * 7 = 312, 0
  // and button 9 at 48, 40. The backslashes in Command are doubled twice, once for C++ and once
  // for the .reg text.
  for (int i = 0; i < ButtonCount; ++i)
    keys["Launch Buttons\\" + Num(i)] = {
        "\"Left\"=\"" + std::to_string(4 + 44 * (i % 8)) + "\"", "\"Top\"=\"" + std::to_string(40 * (i / 8)) + "\"",
        "\"Width\"=\"40\"", "\"Height\"=\"36\"", "\"Command\"=\"C:\\\\APPS\\\\B" + Num(i) + ".EXE\"",
        "\"Caption\"=\"B" + Num(i) + "\""};
  if (!Bad.empty()) {
    // Creates the subkey if the window has none yet, as for "Font".
    std::vector<std::string>& lines = keys[SubKey];
    // The name is taken with its quotes and the "=", so that exactly this value is removed: for
    // "Left"="-5" the line starting with "Left"= goes and the bad one is added. A value the window
    // does not store is simply added.
    std::string name = Bad.substr(0, Bad.find('=') + 1);
    std::erase_if(lines, [&](const std::string& L) { return L.compare(0, name.size(), name) == 0; });
    lines.push_back(Bad);
  }
  std::string text;
  for (const auto& [key, lines] : keys) {
    text += "[" + Windows + Name + (key.empty() ? "" : "\\" + key) + "]\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    text += "\r\n";
  }
  return text;
}

// An export as key -> value name -> the text after "=" (value names keep their quotes).
using TExport = std::map<std::string, std::map<std::string, std::string>>;
// Reads the export line by line. Lines before the first key, and lines that start with neither a
// bracket nor a quote, such as the continuation of a long hex value, are passed over.
TExport ParseExport(const std::string& Text) {
  TExport r;
  std::string key;
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find("\r\n", pos);
    // The last line may lack its line end; pos then lands beyond the text and ends the loop.
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(pos, end - pos);
    pos = end + 2;
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      key = line.substr(1, line.size() - 2);
      // Enters the key even if no value follows, so that count() tells a key without values from a
      // missing one.
      r[key];
    } else if (!key.empty() && !line.empty() && line[0] == '"') {
      // The first quote followed by "=" ends the name: "Left"="0" is split into "Left" and "0",
      // both with their quotes.
      size_t close = line.find("\"=");
      if (close != std::string::npos) r[key][line.substr(0, close + 1)] = line.substr(close + 2);
    }
  }
  return r;
}

// One bad value and what must become of it. Expected is compared with the text of the export, so
// it carries the quotes, as in "\"40\"".
struct Row {
  std::string SubKey;  // below the window's key
  std::string Bad;     // the .reg line of the bad value
  // What the save writes for it: "" means the default, the value written for
  // the same window without the bad value; "-" means no value at all.
  std::string Expected;
};

class BadStoredValues : public ::testing::Test {
protected:
  void SetUp() override {
    // The starts share this one copy of the program; what keeps them apart is the environment from
    // Env.
    ProgDir = MakeTempDir("badvalues") + "/Lumorra";
    CopyProgramDir(ProgDir);
  }
  // A start of its own: its prefix, its trace and its runtime folder (so that
  // no start hands over to another one running).
  static std::map<std::string, std::string> Env(const std::string& Dir) {
    // The offscreen platform lets the program run without a display.
    return {{"LUMORRA_PREFIX", Dir + "/prefix"}, {"LUMORRA_TRACE", Dir + "/trace.log"},
            {"XDG_RUNTIME_DIR", Dir}, {"QT_QPA_PLATFORM", "offscreen"}};
  }
  std::string ProgDir;
};

TEST_F(BadStoredValues, EveryButtonStaysAndEachBadValueBecomesItsDefault) {
  // Button 7 has neighbours on both sides, so a bad value that harmed the buttons after it would
  // show too.
  const std::string b7 = "Launch Buttons\\07";
  // Positions, sizes, Command and Caption of button 07 have their result written out, since
  // WindowReg stores these for each button and Base therefore shows no default for them: its
  // button 00 has Left 4, while a bad Left becomes 0. A row with "" names a value that WindowReg
  // leaves out, so what Base saves for it is the default.
  const std::vector<Row> rows = {
      // The button count: buttons come from the keys that are there.
      {"Launch Buttons", "\"Count\"=\"-1\"", "\"15\""},
      {"Launch Buttons", "\"Count\"=\"2147483647\"", "\"15\""},
      {"Launch Buttons", "\"Count\"=\"16\"", "\"15\""},
      {"Launch Buttons", "\"Count\"=\"fifteen\"", "\"15\""},
      {"Launch Buttons", "\"Count\"=dword:0000000f", "\"15\""},
      {"Launch Buttons", "\"Count\"=hex:31,35", "\"15\""},
      {"Launch Buttons", "\"Count\"=\"\"", "\"15\""},
      // The window's own values.
      {"", "\"Top\"=\"abc\"", ""},
      {"", "\"Left\"=dword:00000010", ""},
      {"", "\"Top\"=\"99999\"", ""},
      {"", "\"Left\"=\"-40000\"", ""},
      {"", "\"Width\"=\"-300\"", ""},
      {"", "\"Width\"=\"2147483647\"", ""},
      {"", "\"Height\"=\"0\"", ""},
      {"", "\"Height\"=\"99999999\"", ""},
      {"", "\"Maximised\"=hex:01", ""},
      {"", "\"BorderStyle\"=\"99\"", ""},
      {"", "\"BorderStyle\"=\"-1\"", ""},
      {"", "\"RainbowVisible\"=dword:00000001", ""},
      {"", "\"BitmapName\"=hex:41,42", ""},
      {"", "\"BitmapName\"=\"Z:\\\\NO\\\\SUCH.BMP\"", ""},
      {"", "\"Color\"=\"clNoColour\"", ""},
      {"", "\"Color\"=\".Navy.Blue\"", ""},
      {"", "\"HotKey\"=\"99999\"", ""},
      {"", "\"HotKey\"=\"-5\"", ""},
      {"", "\"Caption\"=dword:00000001", ""},
      {"", "\"AutoOpen\"=hex:00", ""},
      {"", "\"RemnantPosition\"=\"7\"", ""},
      {"", "\"RemnantPosition\"=\"-1\"", ""},
      {"", "\"RemnantOffset\"=\"-50\"", ""},
      {"", "\"RemnantColor\"=\"$XYZ\"", ""},
      {"", "\"RemnantHint\"=dword:00000002", ""},
      {"Font", "\"Size\"=\"0\"", ""},
      {"Font", "\"Size\"=\"-12\"", "\"-12\""},  // a cell height: kept
      {"Font", "\"Size\"=\"2147483647\"", ""},
      {"Font", "\"Style\"=\"99\"", ""},
      {"Font", "\"Color\"=\"darkish\"", ""},
      {"Font", "\"Name\"=dword:00000000", ""},
      // One button's values.
      {b7, "\"Left\"=\"-5\"", "\"0\""},
      {b7, "\"Left\"=\"left\"", "\"0\""},
      {b7, "\"Left\"=\"99999\"", "\"0\""},
      {b7, "\"Top\"=hex:10", "\"0\""},
      {b7, "\"Top\"=\"2147483647\"", "\"0\""},
      {b7, "\"Width\"=\"2147483647\"", "\"40\""},
      {b7, "\"Width\"=\"1\"", "\"4\""},
      {b7, "\"Width\"=dword:00000028", "\"40\""},
      {b7, "\"Height\"=\"-36\"", "\"4\""},
      {b7, "\"IconNormalIndex\"=\"70000\"", ""},
      {b7, "\"IconSpecialIndex\"=\"-1\"", ""},
      {b7, "\"IconUseDefault\"=dword:00000000", ""},
      {b7, "\"Transparent\"=hex:01", ""},
      {b7, "\"Color\"=\"$GG\"", ""},
      {b7, "\"DropFlags\"=\"300\"", ""},
      {b7, "\"WindowSize\"=\"-1\"", ""},
      {b7, "\"HotKey\"=\"99999999\"", ""},
      {b7, "\"HotKey\"=\"4294967296\"", ""},
      {b7, "\"CaptionPos\"=\"7\"", ""},
      {b7, "\"CaptionPos\"=dword:00000002", ""},
      {b7, "\"Command\"=dword:00000001", "\"\""},
      {b7, "\"Directory\"=hex:43,3a", ""},
      {b7, "\"Caption\"=dword:00000001", "\"B07.EXE\""},
      {b7, "\"IDList\"=\"C:\\\\\"", "-"},
      {b7, "\"IDList\"=hex:ff,ff,00,00", "-"},
      {b7, "\"IDList\"=hex:05,00,41", "-"},
      {b7, "\"CSIDL\"=\"minus one\"", ""},
      {b7, "\"CSIDL\"=\"99999\"", ""},
  };

  // One window per row, and in each start one without a bad value that shows
  // the defaults; a few rows a start, the starts running side by side.
  constexpr size_t RowsPerStart = 8;
  // Rows First up to, but not including, End share one registry and one run of the program.
  struct Start {
    std::string Dir;
    size_t First, End;
    std::unique_ptr<Process> Program;
  };
  std::vector<Start> starts;
  for (size_t first = 0; first < rows.size(); first += RowsPerStart) {
    // std::min cuts the last start short when the rows do not divide by eight.
    Start s{MakeTempDir("start"), first, std::min(first + RowsPerStart, rows.size()), nullptr};
    std::string reg = "REGEDIT4\r\n\r\n" + WindowReg("Base", "", "");
    // Windows are named by the row's index in the whole table, so a failure in Row12 points at
    // rows[12] whichever start it ran in.
    for (size_t i = s.First; i < s.End; ++i) reg += WindowReg("Row" + std::to_string(i), rows[i].SubKey, rows[i].Bad);
    WriteFile(s.Dir + "/bad.reg", reg);
    // The import has to be finished before the program starts, because the program reads its
    // windows at startup.
    ProcessResult imported = RunProcess({RegeditExe(), "/S", s.Dir + "/bad.reg"}, Env(s.Dir));
    ASSERT_EQ(imported.ExitCode, 0) << imported.Output;
    // Not waited for here: the next start is prepared while this one loads.
    s.Program = std::make_unique<Process>(std::vector<std::string>{ProgDir + "/Lumorra.EXE"}, Env(s.Dir));
    starts.push_back(std::move(s));
  }

  auto keyOf = [](const std::string& Window, const std::string& SubKey) {
    return Windows + Window + (SubKey.empty() ? "" : "\\" + SubKey);
  };
  for (Start& s : starts) {
    SCOPED_TRACE("rows " + std::to_string(s.First) + " to " + std::to_string(s.End - 1));
    // The first-run question comes once every window has been read.
    std::string trace = s.Dir + "/trace.log";
    // Stopping sooner could catch the program before it had read all its windows, and the save
    // would then prove nothing.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(trace).find("standard Launch Buttons") != std::string::npos; }, 60000))
        << ReadFile(trace) << s.Program->Output();
    auto stopped = std::chrono::steady_clock::now();
    // Stop may take up to 20 seconds, so that a slow end is reported by the limit of 5 seconds
    // below and still leaves a save to look at.
    EXPECT_EQ(s.Program->Stop(SIGTERM, 20000), 0) << s.Program->Output();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
    EXPECT_LT(took.count(), 5000);

    std::string out = s.Dir + "/after.reg";
    ProcessResult exported =
        RunProcess({RegeditExe(), "/E", out, "HKEY_CURRENT_USER\\DravelinQZ\\Windows"}, Env(s.Dir));
    ASSERT_EQ(exported.ExitCode, 0) << exported.Output;
    TExport after = ParseExport(ReadFile(out));
    // Checked first, as the defaults come from Base; without it each such row would fail for a
    // reason of its own.
    ASSERT_TRUE(after.count(keyOf("Base", ""))) << ReadFile(out);

    for (size_t i = s.First; i < s.End; ++i) {
      const Row& r = rows[i];
      std::string window = "Row" + std::to_string(i);
      SCOPED_TRACE(window + " [" + r.SubKey + "] " + r.Bad);
      // Asked with count() before the lookups with [], which would create a missing key and hide
      // the loss.
      if (!after.count(keyOf(window, ""))) {
        ADD_FAILURE() << "the window's key is gone";
        continue;
      }
      // Holds for each row and not just the count rows: a bad value elsewhere must not cost a
      // button either.
      EXPECT_EQ(after[keyOf(window, "Launch Buttons")]["\"Count\""], "\"15\"");
      for (int b = 0; b < ButtonCount; ++b) {
        std::string key = keyOf(window, "Launch Buttons\\" + Num(b));
        if (!after.count(key)) {
          ADD_FAILURE() << "no key " << Num(b);
          continue;
        }
        // In this row the caption itself is the bad value; the comparison with Expected further
        // down covers it.
        if (r.SubKey == b7 && r.Bad.starts_with("\"Caption\"") && b == 7) continue;
        EXPECT_EQ(after[key]["\"Caption\""], "\"B" + Num(b) + "\"") << Num(b);
      }
      // No sixteenth button may appear, even where the stored count promised 16 or more.
      EXPECT_FALSE(after.count(keyOf(window, "Launch Buttons\\" + Num(ButtonCount))));

      // Cut before the "=", so it has the quoted form that ParseExport uses for value names.
      std::string name = r.Bad.substr(0, r.Bad.find('='));
      const auto& values = after[keyOf(window, r.SubKey)];
      auto found = values.find(name);
      if (r.Expected == "-") {
        // found->second is evaluated only when the check fails, and then found does point at a
        // value.
        EXPECT_TRUE(found == values.end()) << found->second;
        continue;
      }
      std::string expected = r.Expected;
      if (expected.empty()) {
        // For a value of button 07 the default is read from button 00 of Base; otherwise the same
        // subkey of Base is used.
        const auto& base = after[keyOf("Base", r.SubKey == b7 ? "Launch Buttons\\00" : r.SubKey)];
        auto d = base.find(name);
        // If Base did not save the value there is nothing to compare with, so the row fails
        // instead of passing on an empty text.
        if (d == base.end()) {
          ADD_FAILURE() << "no default for " << name;
          continue;
        }
        expected = d->second;
      }
      if (found == values.end())
        ADD_FAILURE() << name << " was not written";
      else
        EXPECT_EQ(found->second, expected);
    }
  }
}

// The alarms, the options' button sizes and a window's clock. Alarms and options
// are one of each per registry: a start for each of their rows, the clock rows
// shared out among the starts.
TEST_F(BadStoredValues, AlarmsStayAndSizesKeepToTheWindowRange) {
  const std::string base = "HKEY_CURRENT_USER\\DravelinQZ\\";
  // Three alarms are stored beside each of these counts, and three must be saved again whatever
  // the count says.
  const std::vector<std::string> alarmCounts = {
      "\"Count\"=\"-1\"",       "\"Count\"=hex(4):03,00", "\"Count\"=\"three\"",
      "\"Count\"=\"2147483647\"", "\"Count\"=\"\"",
  };
  // Options rows: the bad line, the value it is saved as, and the size of a
  // button that stores none (its value name).
  struct OptionRow {
    // ButtonValue is empty for the folder height, which has no button value to check.
    std::string Bad, Saved, ButtonValue, ButtonSize;
  };
  const std::vector<OptionRow> options = {
      {"\"LB_DefaultWidth\"=\"2147483647\"", "\"40\"", "\"Width\"", "\"40\""},
      {"\"LB_DefaultHeight\"=\"2147483647\"", "\"36\"", "\"Height\"", "\"36\""},
      {"\"LB_DefaultWidth\"=\"40000\"", "\"40\"", "\"Width\"", "\"40\""},
      {"\"LB_FolderHeight\"=\"2147483647\"", "\"20\"", "", ""},
  };
  // Clock rows: saved as what the clock of a window without the bad value saves.
  const std::vector<std::string> clocks = {
      "\"Width\"=\"2147483647\"", "\"Height\"=\"2147483647\"", "\"Width\"=\"-40000\"",
      "\"Height\"=\"40000\"",     "\"Left\"=\"2147483647\"",   "\"Top\"=\"-2147483648\"",
  };
  // Builds a window with one button and a clock. The button stores no Width or Height, so the size
  // it is saved with comes from the options.
  auto window = [&](const std::string& Name, const std::string& ClockBad) {
    std::string w = "[" + Windows + Name + "]\r\n\"AutoArrange\"=\"No\"\r\n\r\n[" + Windows + Name +
                    "\\Launch Buttons]\r\n\"Count\"=\"1\"\r\n\r\n[" + Windows + Name +
                    "\\Launch Buttons\\00]\r\n\"Command\"=\"C:\\\\APPS\\\\B.EXE\"\r\n\"Caption\"=\"B\"\r\n\r\n[" +
                    Windows + Name + "\\Clock]\r\n\"Create\"=\"Yes\"\r\n";
    // The Clock key was opened last, so the added line becomes one of its values.
    if (!ClockBad.empty()) w += ClockBad + "\r\n";
    return w + "\r\n";
  };
  auto name = [](const std::string& Line) { return Line.substr(0, Line.find('=')); };

  struct Start {
    std::string Dir;
    // Indexes both alarmCounts and options; the shorter table has no row for the highest starts.
    size_t Row;
    std::vector<size_t> Clocks;
    std::unique_ptr<Process> Program;
  };
  std::vector<Start> starts;
  // Five starts here, as there are five alarm rows and four option rows.
  const size_t count = std::max(alarmCounts.size(), options.size());
  for (size_t i = 0; i < count; ++i) {
    Start s{MakeTempDir("sizes"), i, {}, nullptr};
    std::string reg = "REGEDIT4\r\n\r\n" + window("Base", "");
    if (i < alarmCounts.size()) {
      reg += "[" + base + "Alarms]\r\n\"Enabled\"=\"Yes\"\r\n" + alarmCounts[i] + "\r\n\r\n";
      // The time lies in 2099, so that no alarm falls due during the run and leaves the list.
      for (int a = 0; a < 3; ++a)
        reg += "[" + base + "Alarms\\" + Num(a) + "]\r\n\"HowOften\"=\"0\"\r\n\"Reminder\"=\"A" + Num(a) +
               "\"\r\n\"When\"=\"01/01/2099 10:00:00\"\r\n\"DayOfMonth\"=\"1\"\r\n\r\n";
    }
    if (i < options.size()) reg += "[" + base + "Options]\r\n" + options[i].Bad + "\r\n\r\n";
    // Deals the clock rows out in steps of count: with six rows and five starts, start 0 gets rows
    // 0 and 5 and the others one each.
    for (size_t c = i; c < clocks.size(); c += count) {
      s.Clocks.push_back(c);
      reg += window("Clock" + std::to_string(c), clocks[c]);
    }
    WriteFile(s.Dir + "/bad.reg", reg);
    ProcessResult imported = RunProcess({RegeditExe(), "/S", s.Dir + "/bad.reg"}, Env(s.Dir));
    ASSERT_EQ(imported.ExitCode, 0) << imported.Output;
    s.Program = std::make_unique<Process>(std::vector<std::string>{ProgDir + "/Lumorra.EXE"}, Env(s.Dir));
    starts.push_back(std::move(s));
  }

  for (Start& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s.Row));
    std::string trace = s.Dir + "/trace.log";
    // The same mark in the trace as in the first test: the windows, and with them the clocks, have
    // been read.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(trace).find("standard Launch Buttons") != std::string::npos; }, 60000))
        << ReadFile(trace) << s.Program->Output();
    EXPECT_EQ(s.Program->Stop(SIGTERM, 20000), 0) << s.Program->Output();
    std::string out = s.Dir + "/after.reg";
    ProcessResult exported = RunProcess({RegeditExe(), "/E", out, "HKEY_CURRENT_USER\\DravelinQZ"}, Env(s.Dir));
    ASSERT_EQ(exported.ExitCode, 0) << exported.Output;
    TExport after = ParseExport(ReadFile(out));

    if (s.Row < alarmCounts.size()) {
      SCOPED_TRACE(alarmCounts[s.Row]);
      EXPECT_EQ(after[base + "Alarms"]["\"Count\""], "\"3\"");
      for (int a = 0; a < 3; ++a)
        EXPECT_EQ(after[base + "Alarms\\" + Num(a)]["\"Reminder\""], "\"A" + Num(a) + "\"") << Num(a);
    }
    if (s.Row < options.size()) {
      const OptionRow& o = options[s.Row];
      SCOPED_TRACE(o.Bad);
      // The option must be saved repaired, for example a width of 40000 as "40".
      EXPECT_EQ(after[base + "Options"][name(o.Bad)], o.Saved);
      if (!o.ButtonValue.empty()) {
        // The repaired size has to reach the buttons as well: Base's button, stored without a
        // size, is saved with it.
        EXPECT_EQ(after[Windows + "Base\\Launch Buttons\\00"][o.ButtonValue], o.ButtonSize);
      }
    }
    for (size_t c : s.Clocks) {
      SCOPED_TRACE(clocks[c]);
      const auto& saved = after[Windows + "Clock" + std::to_string(c) + "\\Clock"];
      const auto& expected = after[Windows + "Base\\Clock"];
      // Makes sure that Base saved the value, because expected.at() below would throw if it had
      // not.
      ASSERT_TRUE(expected.count(name(clocks[c]))) << ReadFile(out);
      auto found = saved.find(name(clocks[c]));
      if (found == saved.end())
        ADD_FAILURE() << "not written";
      else
        EXPECT_EQ(found->second, expected.at(name(clocks[c])));
    }
  }
}

}  // namespace
