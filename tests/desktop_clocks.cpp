// The program's clocks on a real X display with a window manager: three launch
// windows with a clock each (one in the corner beside the buttons, a large one
// with seconds, a small 24-hour one), photographed; then an alarm goes off on
// its minute while a file menu is open, and its box is above every window of
// the program in the window manager's stacking order. Screenshots go to
// build/screenshots.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WinUser.h"

using namespace testsupport;

namespace {

ProcessResult Tool(const std::string& Exe, const std::vector<std::string>& Args) {
  std::vector<std::string> argv{Exe};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv);
}

std::vector<unsigned long> Numbers(const std::string& Text, int Base) {
  std::vector<unsigned long> v;
  std::string token;
  std::istringstream in(Text);
  while (in >> token) {
    if (token.back() == ',') token.pop_back();
    if (Base == 16 && token.rfind("0x", 0) != 0) continue;
    try {
      size_t used = 0;
      unsigned long n = std::stoul(token, &used, Base);
      if (used == token.size()) v.push_back(n);
    } catch (const std::exception&) {
    }
  }
  return v;
}

// The process's mapped X windows whose title matches the pattern.
std::vector<unsigned long> XWindows(int Pid, const std::string& Title) {
  return Numbers(
      Tool("/usr/bin/xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(Pid), "--name", Title}).Output,
      10);
}

// What the process shows, for a failure's message.
std::string Titles(int Pid) {
  std::string s;
  for (unsigned long id : XWindows(Pid, "."))
    s += std::to_string(id) + " " + Tool("/usr/bin/xdotool", {"getwindowname", std::to_string(id)}).Output;
  return s;
}

std::string Listed(const char* Name, const std::vector<unsigned long>& Ids) {
  std::string s = std::string(Name) + ":";
  for (unsigned long id : Ids) s += " " + std::to_string(id);
  return s + "\n";
}

// The window manager's client windows, bottom first.
std::vector<unsigned long> Stacking() {
  ProcessResult r = Tool("/usr/bin/xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  return Numbers(r.Output, 16);
}

struct Geometry {
  int X = 0, Y = 0, W = 0, H = 0;
};

Geometry GeometryOf(unsigned long Id) {
  ProcessResult r = Tool("/usr/bin/xwininfo", {"-id", std::to_string(Id)});
  Geometry g;
  auto field = [&](const std::string& Name) {
    size_t p = r.Output.find(Name);
    return p == std::string::npos ? 0 : std::stoi(r.Output.substr(p + Name.size()));
  };
  g.X = field("Absolute upper-left X:");
  g.Y = field("Absolute upper-left Y:");
  g.W = field("Width:");
  g.H = field("Height:");
  return g;
}

QImage Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  RunProcess({"/bin/mkdir", "-p", dir});
  std::string file = dir + "/" + Name + ".png";
  ProcessResult r = Tool("/usr/bin/import", {"-window", "root", file});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return QImage(QString::fromStdString(file));
}

void Settle(int Ms) {
  WaitFor([] { return false; }, Ms);
}

// The pixels of one colour inside a rectangle of the screen.
int CountColour(const QImage& Img, const Geometry& G, QRgb Colour) {
  int n = 0;
  for (int y = std::max(G.Y, 0); y < std::min(G.Y + G.H, Img.height()); ++y)
    for (int x = std::max(G.X, 0); x < std::min(G.X + G.W, Img.width()); ++x)
      if ((Img.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) ++n;
  return n;
}

class DesktopClocks : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(KeysHeldDown().empty());
    Root = MakeTempDir("clocks");
    ProgDir = Root + "/Lumorra";
    CopyProgramDir(ProgDir);
    Env = {{"LUMORRA_PREFIX", Root + "/prefix"}, {"LUMORRA_TRACE", Root + "/trace.log"}};
  }
  void Import(const std::string& RegText) {
    std::string in = Root + "/import.reg";
    WriteFile(in, RegText);
    ProcessResult r = RunProcess({RegeditExe(), "/S", in}, Env);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
  }
  std::string Trace() const { return ReadFile(Root + "/trace.log"); }

  std::string Root, ProgDir;
  std::map<std::string, std::string> Env;
};

std::string Window(const std::string& Name, int Left, int Top, int Width, int Height) {
  return "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\" + Name + "]\r\n\"Caption\"=\"Clocks " + Name +
         "\"\r\n\"ShowDateInCaption\"=\"No\"\r\n\"ShowTaskMenu\"=\"No\"\r\n\"Left\"=\"" + std::to_string(Left) +
         "\"\r\n\"Top\"=\"" + std::to_string(Top) + "\"\r\n\"Width\"=\"" + std::to_string(Width) +
         "\"\r\n\"Height\"=\"" + std::to_string(Height) + "\"\r\n\r\n";
}

std::string Clock(const std::string& Name, const std::string& Values) {
  return "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\" + Name + "\\Clock]\r\n\"Create\"=\"Yes\"\r\n" + Values +
         "\r\n";
}

TEST_F(DesktopClocks, ThreeClocksThenAnAlarmOnItsMinuteAboveAFileMenu) {
  std::string docs = Root + "/docs";
  WriteFile(docs + "/notes.txt", "notes");
  std::string docsWin = "Z:";
  for (char c : docs) docsWin += c == '/' ? std::string("\\\\") : std::string(1, c);

  // The alarm: on the first whole minute at least 40 s away, so that the
  // program is up and the file menu open before it goes off.
  QDateTime due = QDateTime::currentDateTime().addSecs(40);
  due = due.addSecs(60 - due.time().second());
  due.setTime(QTime(due.time().hour(), due.time().minute(), 0));
  const std::string when = due.toString("dd/MM/yyyy HH:mm:ss").toStdString();

  std::string reg = "REGEDIT4\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Options]\r\n\"LW_OneVisibleWindow\"=\"No\"\r\n"
         "\"ShowHintForToday\"=\"No\"\r\n\r\n";
  reg += Window("Primary", 60, 60, 300, 70);
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons]\r\n\"Count\"=\"2\"\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons\\00]\r\n\"Left\"=\"4\"\r\n"
         "\"Top\"=\"4\"\r\n\"Width\"=\"80\"\r\n\"Height\"=\"36\"\r\n\"CaptionPos\"=\"1\"\r\n\"Command\"=\"" +
         docsWin + "\"\r\n\"Caption\"=\"Docs\"\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Windows\\Primary\\Launch Buttons\\01]\r\n\"Left\"=\"88\"\r\n"
         "\"Top\"=\"4\"\r\n\"Width\"=\"80\"\r\n\"Height\"=\"36\"\r\n\"CaptionPos\"=\"1\"\r\n"
         "\"Command\"=\"" + docsWin + "\"\r\n\"Caption\"=\"More docs\"\r\n\r\n";
  reg += Clock("Primary", "\"Width\"=\"72\"\r\n\"Height\"=\"36\"\r\n\"ShowAmPm\"=\"Yes\"\r\n");
  reg += Window("Large", 420, 700, 340, 150);
  reg += Clock("Large",
               "\"TwelveHour\"=\"No\"\r\n\"ShowSeconds\"=\"Yes\"\r\n\"Width\"=\"300\"\r\n\"Height\"=\"100\"\r\n");
  reg += Window("Small", 820, 60, 160, 60);
  reg += Clock("Small",
               "\"TwelveHour\"=\"No\"\r\n\"Width\"=\"56\"\r\n\"Height\"=\"24\"\r\n\"Color\"=\".Navy\"\r\n"
               "\"FontColor\"=\".Yellow\"\r\n");
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Alarms]\r\n\"Count\"=\"1\"\r\n\r\n";
  reg += "[HKEY_CURRENT_USER\\DravelinQZ\\Alarms\\00]\r\n\"HowOften\"=\"0\"\r\n\"Reminder\"=\"Tea time\"\r\n"
         "\"When\"=\"" + when + "\"\r\n\r\n";
  Import(reg);

  Tool("/usr/bin/xdotool", {"mousemove", "640", "1000"});
  Process p({ProgDir + "/Lumorra.EXE"}, Env);
  std::map<std::string, unsigned long> windows;
  ASSERT_TRUE(WaitFor([&] {
    for (const char* name : {"Primary", "Large", "Small"}) {
      std::vector<unsigned long> ids = XWindows(p.Pid(), std::string("^Clocks ") + name + "$");
      if (ids.size() != 1) return false;
      windows[name] = ids[0];
    }
    return true;
  }, 20000)) << p.Output() << Trace() << Titles(p.Pid());
  // The splash goes once the pointer has left it.
  Tool("/usr/bin/xdotool", {"mousemove", "640", "512"});
  Settle(500);
  Tool("/usr/bin/xdotool", {"mousemove", "1200", "1000"});
  WaitFor([&] { return XWindows(p.Pid(), "^Lumorra$").empty(); }, 5000);
  Settle(1500);
  QImage shot = Screenshot("clocks");
  ASSERT_FALSE(shot.isNull());

  // Each window shows its clock's face and digits; the primary one's clock sits
  // right of its buttons, in the top right corner.
  Geometry primary = GeometryOf(windows["Primary"]);
  Geometry large = GeometryOf(windows["Large"]);
  Geometry small = GeometryOf(windows["Small"]);
  // Inside the frame and below the caption: the frame has every colour.
  auto inner = [](Geometry G) {
    G.X += 6;
    G.Y += 24;
    G.W -= 12;
    G.H -= 30;
    return G;
  };
  EXPECT_GT(CountColour(shot, inner(primary), 0x00FF00), 30);
  EXPECT_GT(CountColour(shot, inner(primary), 0x000000), 500);
  Geometry primaryLeft = inner(primary);
  primaryLeft.W -= 80;
  EXPECT_EQ(CountColour(shot, primaryLeft, 0x00FF00), 0) << "the clock is in the right-hand corner";
  // The large clock's digits are many times the small one's.
  int largeDigits = CountColour(shot, inner(large), 0x00FF00);
  int smallDigits = CountColour(shot, inner(small), 0xFFFF00);
  EXPECT_GT(CountColour(shot, inner(small), 0x000080), 200);
  EXPECT_GT(smallDigits, 20);
  EXPECT_GT(largeDigits, 8 * smallDigits);

  // A click on a folder button (both are) opens its file menu.
  std::vector<unsigned long> before = Stacking();
  Tool("/usr/bin/xdotool", {"mousemove", std::to_string(primary.X + 40), std::to_string(primary.Y + 32)});
  Settle(300);
  Tool("/usr/bin/xdotool", {"click", "1"});
  unsigned long menu = 0;
  EXPECT_TRUE(WaitFor([&] {
    for (unsigned long id : Stacking())
      if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
    return menu != 0;
  }, 5000)) << Trace() << Listed("before", before) << Listed("now", Stacking());
  Settle(500);
  const std::vector<unsigned long> withMenu = Stacking();

  // The alarm goes off on its minute.
  const std::string line = "Alarm call :-";
  ASSERT_EQ(Trace().find(line), std::string::npos) << "went off early";
  ASSERT_TRUE(WaitFor([&] { return Trace().find(line) != std::string::npos; }, 90000)) << Trace();
  const qint64 late = due.msecsTo(QDateTime::currentDateTime());
  EXPECT_GE(late, 0);
  EXPECT_LT(late, 2000) << "the alarm came late";

  // The box is the window that came after the file menu.
  unsigned long box = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (unsigned long id : Stacking())
      if (std::find(withMenu.begin(), withMenu.end(), id) == withMenu.end()) box = id;
    return box != 0;
  }, 5000)) << Trace();
  EXPECT_EQ(Tool("/usr/bin/xdotool", {"getwindowname", std::to_string(box)}).Output, "Lumorra \n");
  Settle(500);
  Screenshot("clocks-alarm");
  std::vector<unsigned long> stack = Stacking();
  auto place = [&](unsigned long Id) {
    auto it = std::find(stack.begin(), stack.end(), Id);
    return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
  };
  ASSERT_GE(place(box), 0);
  for (const auto& [name, id] : windows) {
    EXPECT_GE(place(id), 0) << name;
    EXPECT_GT(place(box), place(id)) << "the alarm box is below " << name;
  }
  if (menu) {
    EXPECT_GE(place(menu), 0);
    EXPECT_GT(place(box), place(menu)) << "the alarm box is below the file menu";
  }
  // The program runs on under the box: the seconds clock still ticks.
  QImage a = Screenshot("clocks-alarm-1");
  Settle(1500);
  QImage b = Screenshot("clocks-alarm-2");
  EXPECT_NE(a.copy(large.X, large.Y, large.W, large.H), b.copy(large.X, large.Y, large.W, large.H));

  EXPECT_EQ(p.Stop(SIGTERM), 0) << p.Output();
  EXPECT_TRUE(KeysHeldDown().empty());
}

}  // namespace
