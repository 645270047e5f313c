// Windows and the desktop: the form base with its edges and grid, frame sizes,
// the pointer, other programs' windows, the taskbar and the work area, and
// sliding windows out of a launch window's way.
#include <climits>

#include "Options.h"
#include "QelLibrary.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "WinPower.h"
#include "WinUser.h"

namespace {

// The pointer's nudge: 0, then 1, -1, 1 ...
int gNudgeOffset = 0;

bool RectsMeet(const TRect& A, const TRect& B) {
  // Edges that only touch do not meet: with A.right and B.left both 100 the answer is false. A
  // window slid right up against the bar is therefore not moved again.
  return A.left < B.right && B.left < A.right && A.top < B.bottom && B.top < A.bottom;
}

}  // namespace

// ---- Forms.

int TFormEx::Granularity() const { return GranularityRef ? Limit(*GranularityRef, 1, 36) : 1; }

int BorderWidthOf(TFormBorderStyle Style) {
  switch (Style) {
    case bsNone: return 0;
    case bsSingle:
    case bsDialog:
    // These styles cannot be resized and have the thinner dialog frame; the styles left for the
    // default have the sizing frame.
    case bsToolWindow: return GetSystemMetrics(SM_CXDLGFRAME);
    default: return GetSystemMetrics(SM_CXFRAME);
  }
}

int CaptionHeightOf(TFormBorderStyle Style) {
  switch (Style) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWin: return GetSystemMetrics(SM_CYSMCAPTION);
    default: return GetSystemMetrics(SM_CYCAPTION);
  }
}

void GetTextSize(HDC DC, const std::string& Text, TSize& Size) {
  // Measures the text as a single line. Text with line breaks needs GetMultiLineTextSize.
  if (!GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &Size)) Size = TSize{};
}

void GetMultiLineTextSize(HDC DC, const std::string& Text, TSize& Size) {
  RECT r{};
  // DT_CALCRECT draws nothing and only grows the empty rectangle to fit, so its right and bottom
  // are the width and height.
  DrawTextEx(DC, Text.c_str(), static_cast<int>(Text.size()), &r, DT_CALCRECT, nullptr);
  Size.cx = r.right;
  Size.cy = r.bottom;
}

int LowestChildBottom(TWinControl* Control) {
  // INT_MIN stays when no child counts, and GetFreeArea tests for it. Hidden controls and forms
  // placed inside the control are left out.
  int lowest = INT_MIN;
  for (int i = 0; i < Control->ControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if (c->Visible() && !dynamic_cast<TForm*>(c)) lowest = Max(lowest, c->Top() + c->Height());
  }
  return lowest;
}

// ---- The pointer and keys.

void NudgeCursor(bool Move) {
  if (!Move) gNudgeOffset = 0;
  else gNudgeOffset = gNudgeOffset == 0 ? 1 : -gNudgeOffset;
  POINT p;
  // Put back where it is, the pointer stays: the class library would ask for it
  // (a round trip) only to leave it. Each window's layout at start ends here.
  if (gNudgeOffset != 0 && GetCursorPos(&p)) SetCursorPos(p.x + gNudgeOffset, p.y);
}

void ShowHourglass() {
  // Lasts only until the next mouse message sets the cursor again.
  if (Screen) SetCursor(Screen->Cursors(crHourGlass));
}

void SetCursorPosIn(TControl* Control, int X, int Y) {
  try {
    // Without a control, X and Y are screen coordinates. If the conversion raises an exception,
    // the pointer stays where it is.
    TPoint p = Control ? Control->ClientToScreen(Point(X, Y)) : Point(X, Y);
    SetCursorPos(p.x, p.y);
  } catch (...) {
  }
}

// The high bit of GetKeyState means pressed and the low bit means toggled. The shift drops the
// toggle, so Caps Lock counts only while it is held; the unsigned cast keeps the sign from
// spreading.
bool IsKeyDown(int VKey) { return (static_cast<unsigned short>(GetKeyState(VKey)) >> 8) != 0; }

// ---- Hot keys.

namespace {

// One modifier key in three notations: the class library's shortcut bits, the shell's hot key
// flags and the flags of RegisterHotKey. The methods below translate by walking this table, so a
// modifier added here reaches all of them.
struct ModifierMap {
  WORD ShortCut;
  WORD HotKey;  // in the high byte
  UINT Register;
};
constexpr ModifierMap kModifiers[] = {
    {0x2000, HOTKEYF_SHIFT, MOD_SHIFT},
    {0x4000, HOTKEYF_CONTROL, MOD_CONTROL},
    {0x8000, HOTKEYF_ALT, MOD_ALT},
    {0x1000, HOTKEYF_EXT, MOD_WIN},
};

}  // namespace

WORD ShortCutToHotKey(WORD ShortCut) {
  // The low byte is the virtual key in both layouts; only the modifiers move. Ctrl+Alt+K is 0xC04B
  // as a shortcut and 0x064B as a hot key, and HotKeyToShortCut turns it back.
  WORD r = ShortCut & 0xFF;
  for (const ModifierMap& m : kModifiers)
    if (ShortCut & m.ShortCut) r |= static_cast<WORD>(m.HotKey << 8);
  return r;
}

WORD HotKeyToShortCut(WORD HotKey) {
  WORD r = HotKey & 0xFF;
  for (const ModifierMap& m : kModifiers)
    if ((HotKey >> 8) & m.HotKey) r |= m.ShortCut;
  return r;
}

bool RegisterShortCutHotKey(TWinControl* Control, WORD ShortCut) {
  UINT mods = 0;
  for (const ModifierMap& m : kModifiers)
    if (ShortCut & m.ShortCut) mods |= m.Register;
  // The hot key is registered for the control's window under the number 0. False comes back when
  // the system refuses, for example because the combination is taken.
  return RegisterHotKey(Control->Handle(), 0, mods, ShortCut & 0xFF) != FALSE;
}

// A ShortCut of 0 takes the window's hot key away.
void SetWindowHotKey(HWND Wnd, WORD ShortCut) { SendMessage(Wnd, WM_SETHOTKEY, ShortCutToHotKey(ShortCut), 0); }

// ---- Windows of other programs.

void GetWindowCaption(HWND Wnd, std::string& S) {
  if (GetWindowText(Wnd, LibPathBuffer, LibPathBufferSize) > 0) S = LibPathBuffer;
  else S.clear();
}

void ActivateWindow(HWND Wnd) {
  if (IsIconic(Wnd)) {
    if (FindWindowEx(Wnd, 0, "ttyGrab", nullptr) != 0) {
      // An MS-DOS window restores only through its system command.
      PostMessage(Wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      SetForegroundWindow(Wnd);
      PostMessage(Wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    } else {
      ShowWindow(Wnd, SW_RESTORE);
      SetForegroundWindow(Wnd);
    }
  } else {
    SetForegroundWindow(Wnd);
  }
  // Set on each path, whether or not the system let the window come to the front.
  WindowActivated = true;
}

HICON GetWindowIcon(HWND Wnd, bool Big) {
  WPARAM size = Big ? ICON_BIG : ICON_SMALL, other = Big ? ICON_SMALL : ICON_BIG;
  int cls = Big ? GCL_HICON : GCL_HICONSM, otherCls = Big ? GCL_HICONSM : GCL_HICON;
  // The size asked for is tried first, from the window and then from its class; the other size is
  // only a fallback. The icon still belongs to the window or class, so the caller must not destroy
  // it. Zero means none was found.
  auto icon = static_cast<HICON>(SendMessage(Wnd, WM_GETICON, size, 0));
  if (!icon) icon = static_cast<HICON>(GetClassLong(Wnd, cls));
  if (!icon) icon = static_cast<HICON>(SendMessage(Wnd, WM_GETICON, other, 0));
  if (!icon) icon = static_cast<HICON>(GetClassLong(Wnd, otherCls));
  return icon;
}

bool IsAppForeground() {
  HWND w = GetForegroundWindow();
  // Tests the thread, not the process: a window made by another thread of this program does not
  // count. There may also be no foreground window for a moment while activation changes.
  return w != 0 && GetWindowThreadProcessId(w, nullptr) == MainThreadId;
}

// ---- The taskbar and the desktop.

// The taskbar is another program's window: the desktop's windows are searched.
HWND FindTaskbar() { return FindWindowEx(0, 0, "Shell_TrayWnd", nullptr); }

void RestoreTaskbar(bool OnlyIfEnabled) {
  HWND bar = FindTaskbar();
  if (bar == 0) return;
  // A disabled bar is left as it is when OnlyIfEnabled is set; otherwise it is shown and enabled
  // again.
  if (OnlyIfEnabled && !IsWindowEnabled(bar)) return;
  APPBARDATA abd;
  // The bar's own always-on-top setting is read first, so that showing it keeps the user's choice.
  bool onTop = (SHAppBarMessage(ABM_GETSTATE, &abd) & ABS_ALWAYSONTOP) != 0;
  SetWindowPos(bar, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EnableWindow(bar, TRUE);
}

bool AutoHideBarOnEdge(UINT Edge) {
  APPBARDATA abd;
  abd.uEdge = Edge;
  return SHAppBarMessage(ABM_GETAUTOHIDEBAR, &abd) != 0;
}

void GetWorkArea(TRect& R) {
  R = TRect{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
  // An auto-hide bar shows itself through a 2-pixel strip on its edge, which
  // must stay free.
  if (R.top == 0 && AutoHideBarOnEdge(ABE_TOP)) R.top += 2;
  if (R.left == 0 && AutoHideBarOnEdge(ABE_LEFT)) R.left += 2;
  // A bar is asked about only where the work area reaches the screen's edge, since a bar that is
  // always visible has already been taken out of it. On a screen 768 high, a hidden bar at the
  // bottom leaves 766.
  if (R.bottom == GetSystemMetrics(SM_CYSCREEN) && AutoHideBarOnEdge(ABE_BOTTOM)) R.bottom -= 2;
  if (R.right == GetSystemMetrics(SM_CXSCREEN) && AutoHideBarOnEdge(ABE_RIGHT)) R.right -= 2;
}

bool ShutdownWindows() {
  ActivateApplication();
  HWND bar = FindTaskbar();
  if (bar != 0) {
    // The shell then asks its own shut-down question.
    SendMessage(bar, WM_CLOSE, 0, 0);
    // True means only that the question was passed on; the user can still cancel it.
    return true;
  }
  return ExitWindowsEx(EWX_SHUTDOWN, 0) != FALSE;
}

// ---- Moving windows.

void SlideWindow(HWND Wnd, int X, int Y, int Moves) {
  RECT r;
  if (!GetWindowRect(Wnd, &r)) return;
  int dx = X - r.left, dy = Y - r.top;
  // Moves below 1 asks for the user's setting, kept within 1 to 32. Without options the window
  // jumps in a single move.
  if (Moves < 1) Moves = Options ? Limit(Options->data.LW_WindowMoves, 1, 32) : 1;
  int done = 0, step = 1;
  while (done < Moves) {
    // Cut to Moves, so the last step lands exactly on X and Y even after step has doubled.
    done = Min(Moves, done + step);
    // Each place is worked out from the starting rectangle, so rounding does not add up. From 100
    // to 110 in 4 moves gives 102, 105, 107 and 110.
    int x = (Moves * r.left + dx * done) / Moves;
    int y = (Moves * r.top + dy * done) / Moves;
    UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Of the steps a slow display skips, only the last is drawn.
    if (step > 1 && done < Moves) flags |= SWP_NOREDRAW;
    DWORD start = GetTickCount();
    SetWindowPos(Wnd, 0, x, y, 0, 0, flags);
    DWORD took = GetTickCount() - start;
    // The whole slide should take about a second. With 8 moves each may take 125 ms; a slower one
    // doubles the step, after which 250 ms are allowed.
    if (took > static_cast<DWORD>(1000 / Max(1, Moves / step))) step *= 2;
  }
  // Clears what the skipped redraws left behind.
  if (step > 1) InvalidateRect(0, &r, FALSE);
}

// Splits the screen, or a maximised form, into the part the launch buttons take (BarRect) and the
// part left over (FreeRect). False, with both empty, means there is no visible form to make room
// for.
bool GetFreeArea(TForm* Form, TRect& FreeRect, TRect& BarRect, bool UseBounds) {
  FreeRect = TRect{};
  BarRect = TRect{};
  if (!Form) return false;
  HWND wnd = Form->Handle();
  if (!IsWindowVisible(wnd) || IsIconic(wnd)) return false;
  if (IsZoomed(wnd)) {
    // The buttons of a maximised launch window fill a band at its top.
    TPoint origin = UseBounds ? Form->ClientOrigin() : Point(0, 0);
    // With UseBounds both rectangles are in screen coordinates, otherwise in the form's client
    // coordinates. The origin carries that difference into the sum below.
    if (UseBounds) {
      BarRect = Form->BoundsRect();
      FreeRect = BarRect;
      FreeRect.left = origin.x;
      FreeRect.top = origin.y;
    } else {
      BarRect = Form->ClientRect();
      FreeRect = BarRect;
    }
    // The lowest child is measured in client coordinates, so origin.y is added: a child ending at
    // 40 under an origin of 23 puts the border at 63. The band and the free part meet there
    // without overlapping.
    int lowest = LowestChildBottom(Form);
    // Without a visible child the whole client area is free.
    FreeRect.top = lowest == INT_MIN ? origin.y : lowest + origin.y;
    BarRect.bottom = FreeRect.top;
    return true;
  }
  GetWorkArea(FreeRect);
  GetWindowRect(wnd, &BarRect);
  int screenW = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
  int screenH = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
  // A form at least as high as it is wide counts as an upright bar and takes space from the left
  // or right; a wider one takes it from the top or bottom.
  if (Form->Width() <= Form->Height()) {
    // The middle of the form decides its side. On a screen 1024 wide, a bar 60 wide at 0 has its
    // middle at 30, so the free area starts at 60; at 964 the middle is 994 and the free area ends
    // at 964.
    if (screenW / 2 >= Form->Left() + Form->Width() / 2) FreeRect.left = Form->Left() + Form->Width();
    else FreeRect.right = Form->Left();
  } else {
    if (screenH / 2 >= Form->Top() + Form->Height() / 2) FreeRect.top = Form->Top() + Form->Height();
    else FreeRect.bottom = Form->Top();
  }
  return true;
}

void MoveWindowIntoArea(HWND Wnd, const TRect& FreeRect, const TRect& BarRect) {
  if (IsZoomed(Wnd)) return;
  RECT w;
  // A window that does not touch the bar keeps its place, even if it is partly outside the free
  // area.
  if (!GetWindowRect(Wnd, &w) || !RectsMeet(w, BarRect)) return;
  int width = w.right - w.left, height = w.bottom - w.top;
  // A window too big for the free area stays put. This test must come before the limits below: the
  // far bound would otherwise fall below the near one and Limit would swap them.
  if (height > FreeRect.bottom - FreeRect.top || width > FreeRect.right - FreeRect.left) return;
  int top = Limit(w.top, FreeRect.top, FreeRect.bottom - height);
  // The shortest way in: with free space from 60, a window at 20 goes to 60, and one already clear
  // on this axis does not move along it.
  int left = Limit(w.left, FreeRect.left, FreeRect.right - width);
  SlideWindow(Wnd, left, top, 0);
}

// ---- Shell keys.

bool ShellKeyAction(PItemIDList PIDL, WORD Key, TShiftState Shift, bool UseParent) {
  // True means the key was used up. False leaves it to the caller, also when Shift, Alt or Ctrl is
  // down.
  if (!PIDL || (Shift & (ssShift | ssAlt | ssCtrl))) return false;
  switch (Key) {
    case '1': case '2': case 'C': case 'E': case 'F': case 'I': case 'O': case VK_NUMPAD1: case VK_NUMPAD2: break;
    default: return false;
  }
  std::string path;
  PathFromIDList(PIDL, path);
  if (IsLinkFile(path)) {
    TPIDLHolder link(GetLinkIDList(path));
    // The link's target comes first, and without its parent: a link to a plain file would
    // otherwise open that file's folder. When the target does not take the key, the link itself is
    // tried below.
    if (link.PIDL && ShellKeyAction(link.PIDL, Key, Shift, false)) return true;
  }
  bool channelKey = Key == 'C' || Key == 'I';
  if (channelKey && SameText(ExtractFileExt(path), ".CDF")) {
    ExecuteFile("OpenChannel", path, "");
    return true;
  }
  TPIDLHolder parent(nullptr);
  PItemIDList target = nullptr;
  // A folder is acted on directly. For other items UseParent picks the folder around them; that
  // list is new and is freed by its holder, while PIDL stays the caller's.
  if (IsFolderPIDL(PIDL)) {
    target = PIDL;
  } else if (UseParent) {
    parent.PIDL = ParentPIDL(PIDL);
    target = parent.PIDL;
  }
  if (!target) return false;
  std::string targetPath;
  PathFromIDList(target, targetPath);
  switch (Key) {
    case 'O': case '1': case VK_NUMPAD1:
      ExecuteIDList("Open", target, "");
      return true;
    case 'E': case '2': case VK_NUMPAD2:
      // A folder on disk is explored by its path; one that exists only in the shell has none and
      // goes by its ID list.
      if (!targetPath.empty())
        ExecuteFile("Explore", targetPath, "");
      else
        ExecuteIDList("Explore", target, "");
      return true;
    case 'F':
      ExecuteIDList("Find", target, "");
      return true;
    default:
      if (!IsChannelFolder(targetPath)) return false;
      ExecuteIDList("OpenChannel", target, "");
      return true;
  }
}
