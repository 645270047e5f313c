/*
 * Drives a program on an X desktop from outside: the functions in x run command-line tools such as
 * xdotool, xprop and xwininfo and turn their printed text into window ids, rectangles and
 * pictures. LumorraProgram lays out a temporary folder, passes registry text through REGEDIT.EXE
 * and follows one started process, whose pid narrows the window searches. FolderButtonWindow
 * builds on both and needs an order: RegText of its Keys imported, then Start, then OpenMenu,
 * because the line functions compute from the rectangle that OpenMenu stores. Input takes effect
 * in other processes some time later, so state is read again under WaitFor until it fits or the
 * time is up.
 */
#include "DesktopFixture.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace testsupport {

size_t CountOf(const std::string& S, const std::string& Text) {
  size_t n = 0;
  // An empty Text would be found again at the same place without end, as the search moves on by
  // its length.
  if (Text.empty()) return 0;
  // Counts matches that do not overlap: "aa" in "aaa" is found at 0, the search goes on at 2, and
  // the result is 1.
  for (size_t at = S.find(Text); at != std::string::npos; at = S.find(Text, at + Text.size())) ++n;
  return n;
}

namespace x {

namespace {

// Picks the numbers out of a tool's output word by word and drops the words around them. In
// "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5" the first two words make stoul throw, and the rest
// give 1, 1, 20, 5 once their commas are off.
std::vector<XId> Numbers(const std::string& Text, int Base) {
  std::vector<XId> v;
  std::string token;
  std::istringstream in(Text);
  while (in >> token) {
    if (!token.empty() && token.back() == ',') token.pop_back();
    // In base 16 a plain word made of hex letters would pass for a number, so the 0x is required.
    if (Base == 16 && token.rfind("0x", 0) != 0) continue;
    try {
      size_t used = 0;
      unsigned long n = std::stoul(token, &used, Base);
      // stoul stops at the first character that does not fit; a word it read only in part is no
      // number.
      if (used == token.size()) v.push_back(n);
    } catch (const std::exception&) {
    }
  }
  return v;
}

// The integer after the first occurrence of Name; atoi skips the blanks before it and stops at
// what follows. A missing Name gives 0, which the caller cannot tell from a real 0.
int Field(const std::string& Text, const std::string& Name) {
  size_t p = Text.find(Name);
  return p == std::string::npos ? 0 : std::atoi(Text.c_str() + p + Name.size());
}

std::string Trimmed(std::string S) {
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) S.pop_back();
  return S;
}

}  // namespace

bool Available() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

ProcessResult Tool(const std::string& Exe, const std::vector<std::string>& Args, int TimeoutMs) {
  std::vector<std::string> argv{Exe};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv, {}, TimeoutMs);
}

ProcessResult Xdotool(const std::vector<std::string>& Args) {
  ProcessResult r = Tool("/usr/bin/xdotool", Args);
  // EXPECT rather than ASSERT: the function returns a value, so it records the failure and the
  // test goes on.
  EXPECT_EQ(r.ExitCode, 0) << "xdotool " << testing::PrintToString(Args) << ": " << r.Output;
  return r;
}

static std::vector<XId> SearchBy(const char* By, const std::string& What, int Pid, bool OnlyVisible) {
  // With --all a window must meet the pid and the pattern together; xdotool otherwise takes one
  // that meets either.
  std::vector<std::string> args{"search", "--all"};
  if (OnlyVisible) args.push_back("--onlyvisible");
  if (Pid > 0) {
    args.push_back("--pid");
    args.push_back(std::to_string(Pid));
  }
  args.push_back(By);
  args.push_back(What);
  // One id a line; the lines of an X error (a window gone during the search)
  // hold numbers too, and are no windows. Such a search may have missed a
  // window that is there: it is asked again.
  std::vector<XId> ids;
  // The ids are rebuilt in each round. If the fifth still reports an error, what that round found
  // is returned.
  for (int round = 0; round < 5; ++round) {
    std::string out = Tool("/usr/bin/xdotool", args).Output;
    ids.clear();
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(std::stoul(line));
    if (out.find("Error") == std::string::npos) break;
  }
  return ids;
}

std::vector<XId> Search(const std::string& Title, int Pid, bool OnlyVisible) {
  return SearchBy("--name", Title, Pid, OnlyVisible);
}

std::vector<XId> SearchClass(const std::string& Class, int Pid, bool OnlyVisible) {
  return SearchBy("--class", Class, Pid, OnlyVisible);
}

// Takes the first id of the first search that finds something; found stays 0 when the time runs
// out.
XId WaitWindow(const std::string& Title, int Pid, int TimeoutMs, bool OnlyVisible) {
  XId found = 0;
  WaitFor([&] {
    std::vector<XId> ids = Search(Title, Pid, OnlyVisible);
    if (ids.empty()) return false;
    found = ids.front();
    return true;
  }, TimeoutMs);
  return found;
}

std::vector<XId> Stacking() { return Numbers(Tool("/usr/bin/xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).Output, 16); }
std::vector<XId> ClientList() { return Numbers(Tool("/usr/bin/xprop", {"-root", "_NET_CLIENT_LIST"}).Output, 16); }

XId Active() {
  std::vector<XId> v = Numbers(Tool("/usr/bin/xprop", {"-root", "_NET_ACTIVE_WINDOW"}).Output, 16);
  return v.empty() ? 0 : v.front();
}

std::string Name(XId W) { return Trimmed(Tool("/usr/bin/xdotool", {"getwindowname", std::to_string(W)}).Output); }

std::string Property(XId W, const std::string& Atom) {
  ProcessResult r = Tool("/usr/bin/xprop", {"-id", std::to_string(W), Atom});
  // xprop tells of a missing property in its text, so the exit code alone does not show it.
  if (r.ExitCode != 0 || r.Output.find("not found") != std::string::npos ||
      r.Output.find("no such atom") != std::string::npos)
    return "";
  return Trimmed(r.Output);
}

bool HasState(XId W, const std::string& State) {
  std::string s = Property(W, "_NET_WM_STATE");
  size_t at = s.find(State);
  // Not a longer name that starts the same.
  return at != std::string::npos && (at + State.size() == s.size() || s[at + State.size()] == ',');
}

bool Viewable(XId W) {
  return Tool("/usr/bin/xwininfo", {"-id", std::to_string(W)}).Output.find("Map State: IsViewable") !=
         std::string::npos;
}

// The client area in screen coordinates, without the window manager's frame. A window that is gone
// gives an all-zero rectangle with Valid false.
XGeometry Geometry(XId W) {
  ProcessResult r = Tool("/usr/bin/xwininfo", {"-id", std::to_string(W)});
  XGeometry g;
  if (r.ExitCode != 0) return g;
  g.X = Field(r.Output, "Absolute upper-left X:");
  g.Y = Field(r.Output, "Absolute upper-left Y:");
  g.W = Field(r.Output, "Width:");
  g.H = Field(r.Output, "Height:");
  g.Valid = true;
  return g;
}

XGeometry FrameGeometry(XId W) {
  XGeometry g = Geometry(W);
  std::vector<XId> e = Numbers(Property(W, "_NET_FRAME_EXTENTS"), 10);
  // The extents come as left, right, top, bottom. With 1, 1, 20, 5 a client of 600 x 120 at (100,
  // 100) becomes 602 x 145 at (99, 80). Without the property the client's own rectangle is
  // returned.
  if (g.Valid && e.size() == 4) {
    g.X -= static_cast<int>(e[0]);
    g.W += static_cast<int>(e[0] + e[1]);
    g.Y -= static_cast<int>(e[2]);
    g.H += static_cast<int>(e[2] + e[3]);
  }
  return g;
}

std::string Describe(const std::vector<XId>& Ws) {
  std::string s;
  for (XId w : Ws) s += std::to_string(w) + " \"" + Name(w) + "\"\n";
  return s;
}

std::pair<int, int> Pointer() {
  std::string out = Tool("/usr/bin/xdotool", {"getmouselocation"}).Output;
  return {Field(out, "x:"), Field(out, "y:")};
}

void MoveMouse(int X, int Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y)}); }

// Running out of the 2 seconds is not reported: a caller that clicks next does so wherever the
// pointer is by then.
void MoveMouseSync(int X, int Y) {
  MoveMouse(X, Y);
  WaitFor([&] { return Pointer() == std::make_pair(X, Y); }, 2000);
}

void Click(int X, int Y, int Button, int Repeat) {
  MoveMouseSync(X, Y);
  Xdotool({"click", "--repeat", std::to_string(Repeat), std::to_string(Button)});
}

void MouseDown(int Button) { Xdotool({"mousedown", std::to_string(Button)}); }
void MouseUp(int Button) { Xdotool({"mouseup", std::to_string(Button)}); }

void Drag(int X, int Y, int ToX, int ToY, int Steps, int Button) {
  MoveMouseSync(X, Y);
  MouseDown(Button);
  for (int i = 1; i <= Steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target. From 100 to 150
    // in 8 steps, X goes 106, 112, 118, 125 and so on to 150. With Steps 0 the button is pressed
    // and released at the start.
    MoveMouseSync(X + (ToX - X) * i / Steps, Y + (ToY - Y) * i / Steps);
    // The program sees each step: its event loop runs while the server has it.
    WaitFor([] { return true; }, 0);
  }
  MouseUp(Button);
}

void Key(const std::vector<std::string>& Keys) {
  std::vector<std::string> args{"key"};
  args.insert(args.end(), Keys.begin(), Keys.end());
  Xdotool(args);
}

void Type(const std::string& Text) { Xdotool({"type", Text}); }

// The tool's own result is ignored; what counts is that the active window reads as W. The tool and
// the wait each get TimeoutMs, so the call can take about twice that.
bool Activate(XId W, int TimeoutMs) {
  Tool("/usr/bin/xdotool", {"windowactivate", "--sync", std::to_string(W)}, TimeoutMs);
  return WaitFor([&] { return Active() == W; }, TimeoutMs);
}

QImage Screenshot(const std::string& Name) {
  std::string dir = BuildDir() + "/screenshots";
  std::filesystem::create_directories(dir);
  // Appends .png unless Name ends in it. The length test comes first because compare throws when
  // Size - 4 wraps around for a short name. The same name again overwrites the earlier picture.
  std::string file = dir + "/" + Name + (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".png") == 0 ? "" : ".png");
  ProcessResult r = Tool("/usr/bin/import", {"-window", "root", file});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  return QImage(QString::fromStdString(file));
}

// Only the part of G on the picture is scanned, so a window partly off the screen is fine. The
// masks leave alpha out of the comparison; a rectangle of no size counts 0.
int CountColour(const QImage& Img, const XGeometry& G, unsigned Colour) {
  int n = 0;
  for (int y = std::max(G.Y, 0); y < std::min(G.Y + G.H, Img.height()); ++y)
    for (int x = std::max(G.X, 0); x < std::min(G.X + G.W, Img.width()); ++x)
      if ((Img.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) ++n;
  return n;
}

// Edges may touch: a G equal to R is inside. A G that could not be read never is.
bool Inside(const XGeometry& G, const XGeometry& R) {
  return G.Valid && G.X >= R.X && G.Y >= R.Y && G.Right() <= R.Right() && G.Bottom() <= R.Bottom();
}

XGeometry ScreenGeometry() {
  ProcessResult r = Tool("/usr/bin/xwininfo", {"-root"});
  XGeometry g;
  g.W = Field(r.Output, "Width:");
  g.H = Field(r.Output, "Height:");
  g.Valid = r.ExitCode == 0;
  return g;
}

XGeometry WorkArea() {
  std::vector<XId> v = Numbers(Tool("/usr/bin/xprop", {"-root", "_NET_WORKAREA"}).Output, 10);
  XGeometry g;
  // The property holds four numbers for each desktop; the first four are used, and fewer leave
  // Valid false.
  if (v.size() < 4) return g;
  g.X = static_cast<int>(v[0]);
  g.Y = static_cast<int>(v[1]);
  g.W = static_cast<int>(v[2]);
  g.H = static_cast<int>(v[3]);
  g.Valid = true;
  return g;
}

}  // namespace x

// Env carries the prefix and the trace path to REGEDIT.EXE as well as to the program, which is how
// Import and Export reach the registry the program uses.
LumorraProgram::LumorraProgram(const std::string& Hint) {
  FRoot = MakeTempDir(Hint);
  FProgDir = FRoot + "/Lumorra";
  FPrefix = FRoot + "/prefix";
  FTrace = FRoot + "/trace.log";
  CopyProgramDir(FProgDir);
  Env = {{"LUMORRA_PREFIX", FPrefix}, {"LUMORRA_TRACE", FTrace}};
}

LumorraProgram::~LumorraProgram() {
  // A test that ends early leaves its program running; it gets 5 seconds to end after SIGTERM.
  if (FProc && FProc->Running()) FProc->Stop(SIGTERM, 5000);
}

void LumorraProgram::Import(const std::string& RegText) {
  // Import and Export share one counter, so no file name comes twice: an import followed by an
  // export gives import-1.reg and export-2.reg.
  std::string in = FRoot + "/import-" + std::to_string(++FExports) + ".reg";
  WriteFile(in, RegText);
  ProcessResult r = RunProcess({RegeditExe(), "/S", in}, Env);
  // ASSERT leaves only this function; the calling test goes on unless it checks for the failure
  // itself.
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
}

std::string LumorraProgram::Export(const std::string& Key) {
  std::string out = FRoot + "/export-" + std::to_string(++FExports) + ".reg";
  ProcessResult r = RunProcess({RegeditExe(), "/E", out, Key}, Env);
  return r.ExitCode == 0 ? ReadFile(out) : "";
}

void LumorraProgram::Start(const std::vector<std::string>& Args) {
  std::vector<std::string> argv{Exe()};
  argv.insert(argv.end(), Args.begin(), Args.end());
  FProc = std::make_unique<Process>(argv, Env);
}

void LumorraProgram::StartExe(const std::string& Exe, const std::vector<std::string>& Args) {
  std::vector<std::string> argv{Exe};
  argv.insert(argv.end(), Args.begin(), Args.end());
  // The new process is started before the old Process object is destroyed, so without a Stop first
  // the two overlap for a moment.
  FProc = std::make_unique<Process>(argv, Env);
}

// Leaves FProc alone: Pid, Output and the window searches still mean the first process.
ProcessResult LumorraProgram::RunAgain(const std::vector<std::string>& Args, int TimeoutMs) {
  std::vector<std::string> argv{Exe()};
  argv.insert(argv.end(), Args.begin(), Args.end());
  return RunProcess(argv, Env, TimeoutMs);
}

int LumorraProgram::Stop(int Signal, int TimeoutMs) { return FProc ? FProc->Stop(Signal, TimeoutMs) : -1; }

std::string LumorraProgram::Trace() const { return ReadFile(FTrace); }
bool LumorraProgram::TraceHas(const std::string& Text) const { return Trace().find(Text) != std::string::npos; }
size_t LumorraProgram::TraceCount(const std::string& Text) const { return CountOf(Trace(), Text); }

bool LumorraProgram::WaitTrace(const std::string& Text, size_t N, int TimeoutMs) const {
  // Counts over the whole trace so far; to wait for one more occurrence, pass the earlier count
  // plus one.
  return WaitFor([&] { return TraceCount(Text) >= N; }, TimeoutMs);
}

std::vector<XId> LumorraProgram::Windows(const std::string& Title, bool OnlyVisible) const {
  // Without a process Pid is -1, and a search given that would drop its pid filter and return
  // windows of other programs.
  return Pid() > 0 ? x::Search(Title, Pid(), OnlyVisible) : std::vector<XId>{};
}

std::vector<XId> LumorraProgram::AllWindows() const {
  // Searches by class because a menu or hint may have no title, and the pattern "." needs at least
  // one character to match.
  return Pid() > 0 ? x::SearchClass(".", Pid()) : std::vector<XId>{};
}

XId LumorraProgram::WaitNewWindow(const std::vector<XId>& Before, int MinHeight, int TimeoutMs) const {
  XId found = 0;
  WaitFor([&] {
    int area = 0;
    for (XId id : AllWindows())
      if (std::find(Before.begin(), Before.end(), id) == Before.end()) {
        XGeometry g = x::Geometry(id);
        // The area starts at 0 in each round, so the largest new window of one search wins. One
        // that vanished meanwhile has height 0 and drops out through MinHeight.
        if (g.H >= MinHeight && g.W * g.H > area) found = id, area = g.W * g.H;
      }
    return found != 0;
  }, TimeoutMs);
  return found;
}

XId LumorraProgram::WaitWindow(const std::string& Title, int TimeoutMs, bool OnlyVisible) const {
  return Pid() > 0 ? x::WaitWindow(Title, Pid(), TimeoutMs, OnlyVisible) : 0;
}

bool LumorraProgram::WaitGone(const std::string& Title, int TimeoutMs) const {
  // Only visible windows are searched, so a hidden one counts as gone, and so does one of a
  // program never started.
  return WaitFor([&] { return Windows(Title).empty(); }, TimeoutMs);
}

std::string LumorraProgram::WaitPrimaryTitle(const std::string& Start, int TimeoutMs) const {
  std::string title;
  WaitFor([&] {
    std::vector<XId> ids = Windows(Start);
    if (ids.empty()) return false;
    title = x::Name(ids.front());
    return !title.empty();
  }, TimeoutMs);
  return title;
}

bool LumorraProgram::EndSplash(const std::string& ThenActive, int TimeoutMs) const {
  // The pointer over the splash and away again: it goes when the pointer leaves.
  int round = 0;
  bool gone = WaitFor([&] {
    std::vector<XId> splash = Windows("^Lumorra$");
    if (splash.empty()) return true;
    // Moves inside it (the pointer may already stand where the program put it).
    XGeometry g = x::Geometry(splash.front());
    // The first spot differs from round to round: (37, 35) from the corner, then (44, 40). It
    // stays within 58 and 45, so the next move to (60, 50) is always a real one inside the splash.
    ++round;
    // Near its top left corner: another window may lie over its middle.
    x::MoveMouseSync(g.X + 30 + 7 * (round % 5), g.Y + 30 + 5 * (round % 4));
    x::MoveMouseSync(g.X + 60, g.Y + 50);
    x::MoveMouseSync(1200, 1000);
    return WaitFor([&] { return Windows("^Lumorra$").empty(); }, 1000);
  }, TimeoutMs);
  // Its end gives a window of the program the focus (ThenActive, when the
  // test knows which): waited for, so that it does not take the focus from
  // one activated next. The splash's timer finishes the end at its next tick,
  // up to a second later, and gives the primary window the focus again then,
  // also when it is active already as the splash goes.
  if (gone) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  if (gone)
    WaitFor([&] {
      // Whether the focus arrives does not change the result, which only says that the splash has
      // gone.
      if (!ThenActive.empty()) return x::Name(x::Active()) == ThenActive;
      std::vector<XId> mine = Windows();
      return std::find(mine.begin(), mine.end(), x::Active()) != mine.end();
    }, 5000);
  return gone;
}

void LumorraProgram::CloseByWindowManager(XId W) {
  ASSERT_NE(W, 0u);
  // Alt+F4 goes to whichever window is active, so without this check another one could be closed.
  // The call does not wait for the closing.
  ASSERT_TRUE(x::Activate(W)) << x::Name(W) << " did not become active";
  x::Key({"alt+F4"});
}

std::vector<RegValues> FolderButtonWindow::Keys(const std::string& Caption, const std::string& Folder) {
  return {
      {"Options", {{"ShowHintForToday", "No"}, {"WarnBeforeClosing", "No"}}},
      {"Windows\\Primary",
       {{"Caption", Caption}, {"ShowDateInCaption", "No"}, {"ShowTaskMenu", "No"}, {"AutoArrange", "No"},
        {"Left", "100"}, {"Top", "100"}, {"Width", "600"}, {"Height", "120"}}},
      {"Windows\\Primary\\Clock", {{"Create", "Yes"}, {"Visible", "No"}}},
      {"Windows\\Primary\\Launch Buttons", {{"Count", "1"}}},
      {"Windows\\Primary\\Launch Buttons\\00",
       {{"Left", "4"}, {"Top", "4"}, {"Width", "40"}, {"Height", "36"}, {"Command", Folder}}},
  };
}

void FolderButtonWindow::Start(LumorraProgram& P, const std::string& Caption) {
  Prog = &P;
  P.Start();
  // The caption becomes part of a regular expression here, while EndSplash compares it literally,
  // so it should hold no pattern characters.
  Window = P.WaitWindow("^" + Caption + "$");
  ASSERT_NE(Window, 0u) << P.Output();
  ASSERT_TRUE(P.EndSplash(Caption)) << x::Describe(P.Windows());
  // Read once: OpenMenu clicks relative to this rectangle, so the window must not move afterwards.
  W = x::Geometry(Window);
}

void FolderButtonWindow::OpenMenu(int Lines) {
  Frame = 0;
  // Taken before the click, so that the menu's frame is the one that counts as new.
  std::vector<XId> before = Prog->AllWindows();
  // The button's middle: it lies at (4, 4) and measures 40 x 36, which gives 24 and 22 inside the
  // client area.
  x::Click(W.X + LaunchClientX + 24, W.Y + LaunchClientY + 22);
  // The least height reaches the middle of the last line wanted: 35 + 18 * 2 = 71 for three lines.
  Frame = Prog->WaitNewWindow(before, FirstLineY + LineStep * (Lines - 1), 5000);
  ASSERT_NE(Frame, 0u) << x::Describe(Prog->AllWindows());
  F = x::Geometry(Frame);
}

std::pair<int, int> FolderButtonWindow::OnLine(int Index) const {
  return {F.X + LineX, F.Y + FirstLineY + LineStep * Index};
}

XGeometry FolderButtonWindow::Band(int Index) const {
  XGeometry line;
  line.X = F.X, line.Y = OnLine(Index).second - LineStep / 2, line.W = F.W, line.H = LineStep, line.Valid = true;
  return line;
}

bool FolderButtonWindow::Hot(int Index, const std::string& Shot) const {
  // Asks for more than 100 pixels of exactly this grey, so a few stray ones do not make a line
  // hot. Each call takes a new picture under the same name.
  return x::CountColour(x::Screenshot(Shot), Band(Index), 0x808080) > 100;
}

bool FolderButtonWindow::PointAt(int Index, const std::string& Shot) const {
  auto [lx, ly] = OnLine(Index);
  int spot = 0;
  return WaitFor([&] {
    // Runs through 0 to 15, so each try moves the pointer by at least a pixel and stays on the
    // line.
    spot = (spot + 1) % 16;
    x::MoveMouseSync(lx + spot, ly);
    return Hot(Index, Shot);
  }, 5000);
}

static std::string RegEscaped(const std::string& S) {
  std::string e;
  // Registry text needs a backslash before each backslash and quote: C:\a is written as C:\\a.
  for (char c : S) e += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
  return e;
}

std::string RegText(const std::vector<RegValues>& Keys) {
  std::string t = "REGEDIT4\r\n\r\n";
  for (const RegValues& k : Keys) {
    // The key goes in unescaped, as its backslashes separate the levels; only the values below are
    // escaped.
    t += "[HKEY_CURRENT_USER\\DravelinQZ\\" + k.Key + "]\r\n";
    for (const auto& [name, value] : k.Values) t += "\"" + name + "\"=\"" + RegEscaped(value) + "\"\r\n";
    t += "\r\n";
  }
  return t;
}

// Turns /tmp/a into Z:\tmp\a, with single backslashes.
std::string RegWinPath(const std::string& LinuxPath) {
  std::string w = "Z:" + LinuxPath;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

void DesktopTest::SetUp() {
  // The skip returns from SetUp, and the test body then does not run. The same holds when the next
  // check fails: a key still down would alter the clicks and keys the test sends.
  if (!x::Available()) GTEST_SKIP() << "needs an X display";
  ASSERT_TRUE(KeysHeldDown().empty()) << "a key is held down in the X server";
}

void DesktopTest::TearDown() {}

}  // namespace testsupport
