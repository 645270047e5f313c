// The one fixture of the desktop tests: the X session the test runs on (find
// windows, click, type, drag, wait for their state, screenshots) and the
// program started from a copy of its folder in a fresh prefix of its own,
// with its registry read back through REGEDIT.EXE /E and its trace.
//
// Every wait here is for a state of the X server or of the program; none is
// a fixed time.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

using XId = unsigned long;

struct XGeometry {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Valid = false;
  int Right() const { return X + W; }
  int Bottom() const { return Y + H; }
};

// The X session: openbox on Xvfb as scripts/xdisplay.sh gives it.
namespace x {

// True when the test runs on an X display (Qt's xcb platform).
bool Available();

// A tool of the session; its result whatever the exit code.
ProcessResult Tool(const std::string& Exe, const std::vector<std::string>& Args, int TimeoutMs = 15000);
// xdotool with these arguments; a failure is a test failure.
ProcessResult Xdotool(const std::vector<std::string>& Args);

// Windows found by xdotool search. Pid 0: any process; Title is xdotool's
// regular expression ("^Name$" for an exact title).
std::vector<XId> Search(const std::string& Title, int Pid = 0, bool OnlyVisible = true);
std::vector<XId> SearchClass(const std::string& Class, int Pid = 0, bool OnlyVisible = true);
// The first such window, waiting up to TimeoutMs for one (0 when none came).
XId WaitWindow(const std::string& Title, int Pid = 0, int TimeoutMs = 10000, bool OnlyVisible = true);
// What the window manager's client list holds, bottom first.
std::vector<XId> Stacking();
std::vector<XId> ClientList();
XId Active();
// WM_NAME / _NET_WM_NAME as xdotool reads them.
std::string Name(XId W);
// One property as xprop prints it ("" when missing).
std::string Property(XId W, const std::string& Atom);
bool HasState(XId W, const std::string& State);  // "_NET_WM_STATE_ABOVE", ...
// Mapped with every parent (xwininfo's IsViewable).
bool Viewable(XId W);
XGeometry Geometry(XId W);
// Outside frame included: the window manager's frame around the client.
XGeometry FrameGeometry(XId W);
// Titles of the windows, for failure messages.
std::string Describe(const std::vector<XId>& Ws);
// Where the X server has the pointer.
std::pair<int, int> Pointer();

// Input: moves, clicks, keys through the server (XTEST).
void MoveMouse(int X, int Y);
// Moves to (X, Y) and waits until the server has the pointer there.
void MoveMouseSync(int X, int Y);
void Click(int X, int Y, int Button = 1, int Repeat = 1);
void MouseDown(int Button = 1);
void MouseUp(int Button = 1);
// Press at (X, Y), move in Steps to (ToX, ToY) (each step waited for at the
// server), release.
void Drag(int X, int Y, int ToX, int ToY, int Steps = 8, int Button = 1);
void Key(const std::vector<std::string>& Keys);  // "alt+F4", "Return", ...
void Type(const std::string& Text);
// windowactivate --sync: returns once the window manager has made it active.
bool Activate(XId W, int TimeoutMs = 5000);

// A picture of the whole screen, kept under build/screenshots/Name.png.
QImage Screenshot(const std::string& Name);
// The pixels of Colour (0xRRGGBB) inside G.
int CountColour(const QImage& Img, const XGeometry& G, unsigned Colour);

// G lies inside the screen (1280x1024 under xdisplay.sh) / inside R.
bool Inside(const XGeometry& G, const XGeometry& R);
XGeometry ScreenGeometry();
// The window manager's work area (_NET_WORKAREA of the first desktop): the
// screen less the panels' strips.
XGeometry WorkArea();

}  // namespace x

// The program as the user starts it: a copy of build/Lumorra in a folder of
// its own, its prefix and trace there, the test's HOME, XDG folders, runtime
// folder and bus addresses (TestMain's sandbox) unless Env says otherwise.
class LumorraProgram {
public:
  explicit LumorraProgram(const std::string& Hint = "program");
  ~LumorraProgram();

  const std::string& Root() const { return FRoot; }
  const std::string& ProgDir() const { return FProgDir; }
  std::string Exe() const { return FProgDir + "/Lumorra.EXE"; }
  const std::string& Prefix() const { return FPrefix; }
  const std::string& TracePath() const { return FTrace; }
  // The environment the program and REGEDIT.EXE run with; change it before Start.
  std::map<std::string, std::string> Env;

  // Registry text (REGEDIT4) imported with REGEDIT.EXE /S.
  void Import(const std::string& RegText);
  // Key exported with REGEDIT.EXE /E ("" when that failed).
  std::string Export(const std::string& Key);

  // Starts Lumorra.EXE with Args; Start again after the end starts anew.
  void Start(const std::vector<std::string>& Args = {});
  // Starts another program (an installed copy, one of the stand-in's) with
  // this environment; the fixture follows it as it follows Lumorra.EXE.
  void StartExe(const std::string& Exe, const std::vector<std::string>& Args = {});
  // A second start beside the first, to its end.
  ProcessResult RunAgain(const std::vector<std::string>& Args = {}, int TimeoutMs = 15000);
  int Pid() const { return FProc ? FProc->Pid() : -1; }
  bool Running() { return FProc && FProc->Running(); }
  // SIGTERM (or Signal) and the exit code; -1 when it did not end in time.
  int Stop(int Signal = 15, int TimeoutMs = 10000);
  int Wait(int TimeoutMs = 10000) { return FProc ? FProc->Wait(TimeoutMs) : -1; }
  std::string Output() const { return FProc ? FProc->Output() : ""; }

  std::string Trace() const;
  bool TraceHas(const std::string& Text) const;
  size_t TraceCount(const std::string& Text) const;
  // Waits until Text is in the trace at least N times.
  bool WaitTrace(const std::string& Text, size_t N = 1, int TimeoutMs = 10000) const;

  // Its windows (titles as xdotool's regular expressions).
  std::vector<XId> Windows(const std::string& Title = ".", bool OnlyVisible = true) const;
  // Every shown window, titled or not (menus, hints, remnants).
  std::vector<XId> AllWindows() const;
  // The largest of its shown windows that were not among Before, once one at
  // least MinHeight high is there (0 when none came): a menu's frame, not
  // the hint that may come with it.
  XId WaitNewWindow(const std::vector<XId>& Before, int MinHeight = 11, int TimeoutMs = 10000) const;
  XId WaitWindow(const std::string& Title, int TimeoutMs = 15000, bool OnlyVisible = true) const;
  bool WaitGone(const std::string& Title, int TimeoutMs = 10000) const;
  // The primary window once mapped, its title read ("" when none came).
  std::string WaitPrimaryTitle(const std::string& Start = "^Dravelin Lumorra", int TimeoutMs = 15000) const;
  // The splash goes when the pointer leaves it; waits until it has gone and
  // the program has given the focus on (to the window titled ThenActive).
  bool EndSplash(const std::string& ThenActive = "", int TimeoutMs = 10000) const;
  // Alt+F4 with the window active: the window manager asks it to close.
  void CloseByWindowManager(XId W);

private:
  std::string FRoot, FProgDir, FPrefix, FTrace;
  std::unique_ptr<Process> FProc;
  int FExports = 0;
};

// A launch window's client area from its corner: the program draws its own
// frame and caption bar.
constexpr int LaunchClientX = 4, LaunchClientY = 23;

// Registry text for LumorraProgram::Import, keys below HKEY_CURRENT_USER\DravelinQZ,
// values as they read (escaped here).
struct RegValues {
  std::string Key;  // "Windows\\Primary", ...
  std::vector<std::pair<std::string, std::string>> Values;
};
std::string RegText(const std::vector<RegValues>& Keys);
// A Linux path as the program names it (Z:\...); RegText escapes it.
std::string RegWinPath(const std::string& LinuxPath);

// A launch window with one button on a folder, its file menu opened by a
// click on the button. Lines of the menu are counted from the top, 0 first.
class FolderButtonWindow {
public:
  // Registry keys of the window: the primary one, captioned Caption at
  // (100, 100), 600 x 120, with no clock, task menu bar or date, its button
  // at (4, 4) on Folder (a Windows path).
  static std::vector<RegValues> Keys(const std::string& Caption, const std::string& Folder);
  // Starts the program (the keys imported), waits for the window, ends the splash.
  void Start(LumorraProgram& Prog, const std::string& Caption);
  // A click on the button; waits for the menu's frame with Lines lines at least.
  void OpenMenu(int Lines);

  // The middle of a line (X: in its name column) on the screen.
  std::pair<int, int> OnLine(int Index) const;
  // The strip of a line across the frame.
  XGeometry Band(int Index) const;
  // The hot line is drawn dark grey.
  bool Hot(int Index, const std::string& Shot) const;
  // The pointer on a line, moved within it until the line is hot: a window
  // that appears under the pointer hears of it only with a move.
  bool PointAt(int Index, const std::string& Shot) const;

  static constexpr int LineX = 40, FirstLineY = 35, LineStep = 18;
  LumorraProgram* Prog = nullptr;
  XId Window = 0, Frame = 0;
  XGeometry W, F;  // the window's and the frame's
};

// The base of desktop tests: skipped without an X display; the pointer is
// parked away from where windows open, and no key is left held down.
class DesktopTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

// Counts Text in S.
size_t CountOf(const std::string& S, const std::string& Text);

}  // namespace testsupport
