// Files handed to a program as parameters (names dropped on a launch button, an
// "open with" drop on a program in a file menu, Send To) reach it as exactly
// one argument each, byte for byte, whatever their names hold; the quoting of
// a parameter and the splitting of a command line are each other's inverse;
// the lists of files other programs drop or copy name their files byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes.h"
#include "FileOperations.h"
#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "Options.h"
#include "Prefix.h"
#include "QelLibrary.h"
#include "ShellAPI.h"
#include "TestSupport.h"
#include "WinClipboard.h"
#include "WinUser.h"
#include "private/DropLists.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Names a shell or a command-line splitter would act on.
const std::vector<std::string> kNames = {
    "a\"b.txt",
    "\"starts with a quote",
    "report\" --output=owned \"x.txt",
    "a\" -e \"sh",
    "tab\there.txt",
    "new\nline.txt",
    "-leading dash",
    "$(touch pwned).txt",
    "semi;colon.txt",
    "back`tick`.txt",
    "ends in blanks  ",
    "not UTF-8 \xff\xfe.txt",
    "plain.txt",
};

class DroppedArgs : public ::testing::Test {
protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_droppedargs";
    static char* argv[] = {name, nullptr};
    InitApplication(argc, argv);
    Options = new TOptions();
    // On C:, whose folders no other test touches: a short name is made from
    // its folder's listing, and the shared temporary folder changes under
    // tests that run at the same time.
    Dir = PrefixDir() + "/drive_c/dropped names";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Out = Dir + "/argv.out";
    // Writes each argument followed by a NUL: nothing of a name is lost.
    Program = Dir + "/argv writer";
    WriteFile(Program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"" + Out + ".part\"\n"
                       "mv \"" + Out + ".part\" \"" + Out + "\"\n");
    fs::permissions(Program, fs::perms::owner_all);
    fs::create_directories(Dir + "/files");
    for (const std::string& n : kNames) {
      WriteFile(Dir + "/files/" + n, n);
      Files.push_back(Dir + "/files/" + n);
    }
    SetMessageBoxResponderForTest([this](const std::string& Text, const std::string&, UINT) {
      Boxes.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxResponderForTest(nullptr);
    if (FileDragDrop) {
      FileDragDrop->SetSource("");
      FileDragDrop->SetTarget("");
    }
    delete Options;
    Options = nullptr;
    DoneApplication();
  }

  // The arguments of the program's run (without its own name), once it has written them.
  std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    if (!WaitFor([&] { return fs::exists(Out); }, 5000)) return {"(no run)"};
    std::string all = ReadFile(Out);
    fs::remove(Out);
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\0', at);
      if (end == std::string::npos) end = all.size();
      args.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }
  std::vector<std::string> WinFiles() {
    std::vector<std::string> w;
    for (const std::string& f : Files) w.push_back(LinuxToWin(f));
    return w;
  }

  std::string Dir, Out, Program;
  std::vector<std::string> Files, Boxes;
};

}  // namespace

TEST(ParameterQuoting, SplitsBackIntoTheSameText) {
  const std::vector<std::string> texts = {
      "",          "plain",      "C:\\Dir",        "C:\\My Dir",  "C:\\My Dir\\",      "C:\\x\\\"y",
      "a\"b",      "\"",         "\\\"",           "\\\\\"",      "trail\\\\",         "tab\tx",
      "line\nx",   "cr\rx",      "vt\vx",          "  ",          "\"quoted\" /x",     "\\\\server\\share",
      "back\\",    "a\\\\b c",   "-e \"sh\"",      "$(x);`y`",    "\xef\x80\xa2 pua",  "\xff\xfe bytes",
  };
  for (const std::string& t : texts) {
    std::string q;
    QuoteParam(t, q);
    // Alone, and among others on one line.
    std::vector<std::string> back = SplitCommandLine(q);
    if (t.empty()) {
      EXPECT_TRUE(back.empty());
      continue;
    }
    EXPECT_EQ(back, std::vector<std::string>{t}) << q;
    EXPECT_EQ(SplitCommandLine("-a " + q + " -b"), (std::vector<std::string>{"-a", t, "-b"})) << q;
    // A text that needs nothing stays as it is.
    if (t.find_first_of(" \t\n\v\"") == std::string::npos) {
      EXPECT_EQ(q, t);
    }
  }
}

TEST_F(DroppedArgs, ALaunchButtonHandsEachNameAsOneArgument) {
  auto* form = new TFormEx(Application);
  auto* b = new TLaunchButton(form);
  b->SetCommand(LinuxToWin(Program));
  // Each of the forms a button can give its names, and the button's own
  // parameters kept as the user wrote them.
  struct Row {
    BYTE Flags;
    std::string Params;
    bool Last;
  } rows[] = {
      {dfDerefLinks, "", false},
      {dfDropLongNames, "", false},
      {dfDropShortNames, "", false},
      {dfDerefLinks | dfPlaceDropFilesLast, "-x \"two words\"", true},
      {dfDerefLinks, "-x \"two words\"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.Flags));
    b->DropFlags = r.Flags;
    b->Parameters = r.Params;
    b->DropOnButton(WinFiles());
    std::vector<std::string> want = Files;
    if (!r.Params.empty()) want.insert(r.Last ? want.begin() : want.end(), {"-x", "two words"});
    EXPECT_EQ(Arguments(), want);
    EXPECT_EQ(b->Parameters, r.Params);
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DroppedArgs, AnOpenWithDropHandsEachNameAsOneArgument) {
  std::string list;
  for (const std::string& w : WinFiles()) list += w + '\0';
  FileDragDrop->SetSource(list);
  FileDragDrop->SetTarget(LinuxToWin(Program));
  EXPECT_TRUE(FileDragDrop->OpenWithTarget());
  EXPECT_EQ(Arguments(), Files);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(DroppedArgs, SendToHandsTheNameAsOneArgument) {
  for (const std::string& f : Files) {
    EXPECT_TRUE(SendToTarget(LinuxToWin(f), LinuxToWin(Program)));
    EXPECT_EQ(Arguments(), std::vector<std::string>{f});
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST(DropLists, AListNamesItsLocalFilesByteForByte) {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  struct Row {
    std::string Uri, Path;
  } rows[] = {
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"FILE://localhost/tmp/x%22y", "/tmp/x\"y"},
      {"file://" + std::string(host) + "/tmp/mine", "/tmp/mine"},
      {"file:/tmp/kde", "/tmp/kde"},
      {"file:///tmp/%FF%FEbytes%0A%09", "/tmp/\xff\xfe" "bytes\n\t"},
      {"file:///tmp/raw \xc3\xa9", "/tmp/raw \xc3\xa9"},
      {"file:///tmp/frag.txt#part", "/tmp/frag.txt"},
      {"file://elsewhere.example/tmp/x", ""},
      {"file:///tmp/a%2Fb", ""},
      {"file:///tmp/a%00b", ""},
      {"file:///tmp/bad%G1", ""},
      {"file:///tmp/q?x=1", ""},
      {"https://example.org/a", ""},
      {"file:relative", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(droplists::PathOfUri(r.Uri), r.Path) << r.Uri;
  std::vector<std::string> list = droplists::ReadUriList(
      "# a comment\r\nfile:///tmp/one\r\n\r\n  file:///tmp/two%20  \nhttps://example.org/\nfile:///tmp/three");
  EXPECT_EQ(list, (std::vector<std::string>{"/tmp/one", "/tmp/two ", "/tmp/three"}));
  std::vector<std::string> names = {"/tmp/a\"b", "/tmp/new\nline", "/tmp/100%", "/tmp/#?&=+;", "/tmp/\xff\x01\r"};
  EXPECT_EQ(droplists::ReadUriList(droplists::WriteUriList(names)), names);
  std::vector<std::string> back;
  bool cut = false;
  EXPECT_TRUE(droplists::ReadGnomeCopied(droplists::WriteGnomeCopied(names, true), back, cut));
  EXPECT_TRUE(cut);
  EXPECT_EQ(back, names);
  EXPECT_FALSE(droplists::ReadGnomeCopied("move\nfile:///tmp/x", back, cut));
}

// What another program copies is read without a name going astray, and what
// is cut here is written for it the same way.
TEST_F(DroppedArgs, TheClipboardsFilesKeepTheirNames) {
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_TRUE(SetClipboardFiles(WinFiles(), DROPEFFECT_MOVE));
  std::vector<std::string> got;
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_TRUE(GetClipboardFiles(got, effect));
  CloseClipboard();
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  std::vector<std::string> linux;
  for (const std::string& w : got) linux.push_back(WinToLinux(w));
  EXPECT_EQ(linux, Files);
}
