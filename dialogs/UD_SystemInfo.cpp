/*
 * Builds and fills a read-only page of facts about the running system. The constructor lays out
 * rows of caption and value labels, a hidden memo and four buttons. UpLoadData then writes the
 * values behind a leading colon, on each call for the labels but only once for the memo.
 * ButtonClick closes the page or starts an outside tool, and nothing here writes a setting back.
 */
#include "UD_SystemInfo.h"

#include "Options.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "ShlObj.h"
#include "SysUtils.h"
#include "UD_FileMenus.h"
#include "WinBase.h"

namespace {

constexpr int ValueLeft = 112;
constexpr int RowHeight = 16;

std::string Megabytes(unsigned long long Bytes) {
  // Dividing as double keeps the fraction: 33554432 bytes give 32.0, and 1572864 give 1.5.
  return TUD_SystemInfo::OneDecimalText(static_cast<double>(Bytes) / (1024.0 * 1024.0));
}

}  // namespace

// The controls are made in code at fixed pixel positions. DoCreate comes last, when every control
// the page's handlers use exists.
TUD_SystemInfo::TUD_SystemInfo(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetName("UD_SystemInfo");
  SetCaption("System information");
  SetBorderStyle(bsDialog);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  HelpContext = -1;

  // A caption of one or two words on the left, its value on the right.
  auto row = [this](int Row, const char* Name1, const char* Caption1, const char* Name2, const char* Caption2,
                    TLabel*& First, TLabel*& Second, const char* DataName, TLabel*& Data) {
    // Row 0 starts at 8 and each row adds 16, so row 2 lies at 8 + 2 * 16 = 40.
    int y = 8 + Row * RowHeight;
    First = NewLabel(this, this, Name1, Caption1, 8, y);
    // Without Name2 the Second pointer is left as it was, so one-caption rows can pass the dummy
    // variable none.
    if (Name2) Second = NewLabel(this, this, Name2, Caption2, 56, y);
    Data = NewLabel(this, this, DataName, ":", ValueLeft, y);
  };
  TLabel* none = nullptr;
  row(0, "lbWinVer", "Windows  Version", nullptr, nullptr, lbWinVer, none, "WinVerData", WinVerData);
  row(1, "lbWinDir1", "Windows", "lbWinDir2", "Directory", lbWinDir1, lbWinDir2, "WinDirData", WinDirData);
  row(2, "lbSysDir1", "System", "lbSysDir2", "Directory", lbSysDir1, lbSysDir2, "SysDirData", SysDirData);
  row(3, "lbTempDir1", "Temp", "lbTempDir2", "Directory", lbTempDir1, lbTempDir2, "TempDirData", TempDirData);
  row(4, "lbPhysMem1", "Physical", "lbPhysMem2", "Memory", lbPhysMem1, lbPhysMem2, "PhysMemData", PhysMemData);
  row(5, "lbVirtMem1", "Virtual", "lbVirtMem2", "Memory", lbVirtMem1, lbVirtMem2, "VirtMemData", VirtMemData);
  row(6, "lbSmallIconSize", "Small icon size", nullptr, nullptr, lbSmallIconSize, none, "lbSmallIconSizeData",
      lbSmallIconSizeData);
  PhysMemData->Hint = "Installed memory and load, as reported by Windows.";
  VirtMemData->Hint = "Virtual memory usage, as reported by Windows.";

  EnvLabel = NewLabel(this, this, "EnvLabel", "Environment  Variables", 8, 8 + 7 * RowHeight + 4);
  // Two lines in the captions' column.
  EnvLabel->SetAutoSize(false);
  EnvLabel->SetWordWrap(true);
  // The width is 112 - 16 = 96, which ends the label at 104, short of the value column at 112.
  EnvLabel->SetBounds(8, 8 + 7 * RowHeight + 4, ValueLeft - 16, 30);
  EnvVars = new TMemo(this);
  EnvVars->SetName("EnvVars");
  EnvVars->SetParent(this);
  // The memo runs from 120 to 210 and ends above the buttons at 218; its right edge, 112 + 380 =
  // 492, lines up with that of btOk.
  EnvVars->SetBounds(ValueLeft, 8 + 7 * RowHeight, 380, 90);
  EnvVars->SetReadOnly(true);
  EnvVars->SetWordWrap(false);
  EnvVars->SetScrollBars(ssBoth);
  EnvVars->SetColor(clBtnFace);
  EnvVars->Hint = "DOS environment variables. (To change, edit Autoexec.bat and reboot.)";
  // Stays hidden until ShowEnvironment has filled it.
  EnvVars->SetVisible(false);

  auto button = [this](const char* Name, const char* Caption, const char* Hint, int Left, int Width) {
    auto* b = new TButton(this);
    b->SetName(Name);
    b->SetParent(this);
    b->SetCaption(Caption);
    b->Hint = Hint;
    b->SetBounds(Left, 218, Width, 25);
    b->SetTabStop(true);
    b->OnClick = [this](TObject* S) { ButtonClick(S); };
    return b;
  };
  btRegEdit = button("btRegEdit", "Registry  Editor", "Click to launch the Windows registry editor.", 8, 100);
  btSysEdit = button("btSysEdit", "System  Editor", "Click to launch the Windows system editor.", 116, 100);
  btSysProperties = button("btSysProperties", "Properties ...",
                           "Click to launch the Windows \"System Properties\" dialog.", 224, 100);
  btOk = button("btOk", "OK", "", 412, 80);
  btOk->SetDefault(true);
  DoCreate();
}

// Value is already in megabytes here; Megabytes does the division before it calls this.
std::string TUD_SystemInfo::OneDecimalText(double Value) { return Format("%.1f", Value); }

std::string TUD_SystemInfo::NumberText(unsigned long long Value) { return std::to_string(Value); }

void TUD_SystemInfo::UpLoadData(bool) {
  ShowSystemInfo();
  ShowEnvironment();
}

void TUD_SystemInfo::ShowSystemInfo() {
  OSVERSIONINFO v;
  // Windows reads this size to tell which structure it was given, so it must be set before the
  // call. When the call fails, the label keeps its last caption.
  v.dwOSVersionInfoSize = 148;
  if (GetVersionEx(&v))
    WinVerData->SetCaption(": " + NumberText(v.dwMajorVersion) + "." + NumberText(v.dwMinorVersion) +
                           "  Build No. " + NumberText(v.dwBuildNumber & 0xFFFF));
  // One string serves the three folder lookups, so each caption must be set before the next lookup
  // reuses it.
  std::string dir;
  WindowsDir(dir);
  WinDirData->SetCaption(": " + dir);
  SystemDir(dir);
  SysDirData->SetCaption(": " + dir);
  TempDirNoSlash(dir);
  TempDirData->SetCaption(": " + dir);
  MEMORYSTATUS m;
  GlobalMemoryStatus(&m);
  PhysMemData->SetCaption(": " + Megabytes(m.dwTotalPhys) + "  MB : Load = " + NumberText(m.dwMemoryLoad) + "%");
  // The sizes are unsigned: without the test, more available than total would wrap to a huge
  // number instead of showing 0.0.
  SIZE_T used = m.dwTotalPageFile > m.dwAvailPageFile ? m.dwTotalPageFile - m.dwAvailPageFile : 0;
  VirtMemData->SetCaption(": " + Megabytes(used) + "  MB used out of  " + Megabytes(m.dwTotalPageFile) + "  MB");
  lbSmallIconSizeData->SetCaption(": " + NumberText(static_cast<unsigned>(GetSystemMetrics(SM_CXSMICON))));
}

void TUD_SystemInfo::ShowEnvironment() {
  // A second load must stop here, since the lines are inserted into the memo and would all appear
  // twice.
  if (EnvironmentShown) return;
  char* block = GetEnvironmentStrings();
  if (block) {
    // The block is a run of zero-terminated strings closed by an empty one. For "A=1" the step is
    // 3 + 1 = 4 characters, which lands on the next string, and the loop ends when that string
    // starts with a zero.
    for (const char* p = block; *p; p += std::string(p).size() + 1) InsertEnvironmentString(p);
    FreeEnvironmentStrings(block);
  }
  EnvVars->SetVisible(true);
  // Set even when Windows returned no block, so an empty memo is shown and the read is not tried
  // again.
  EnvironmentShown = true;
}

// Keeps the memo sorted by placing one line at a time, so it relies on the lines already there
// being in order.
void TUD_SystemInfo::InsertEnvironmentString(const std::string& S) {
  TStringList* lines = EnvVars->Lines();
  std::string key = AnsiUpperCase(S);
  // With "PATH=x" and "TEMP=y" present, "Prompt=z" is compared as "PROMPT=Z": it passes the first
  // line, stops at the second and goes in at index 1. The line itself keeps its own case, and one
  // equal to an existing line goes before it.
  int i = 0;
  while (i < lines->Count() && AnsiUpperCase(lines->Strings(i)).compare(key) < 0) ++i;
  lines->Insert(i, S);
}

void TUD_SystemInfo::ButtonClick(TObject* Sender) {
  if (Sender == btOk) {
    ClickDialogDone(this);
  } else if (Sender == btRegEdit) {
    // The command comes from the program options; the fixed name is used only when there is no
    // Options object.
    ExecuteFile("Open", Options ? Options->data.RegEdit : std::string("RegEdit.exe"), "");
  } else if (Sender == btSysEdit) {
    ExecuteFile("Open", Options ? Options->data.SysEdit : std::string("SysEdit.exe"), "");
  } else if (Sender == btSysProperties) {
    // Starts as null so that FreePIDL below gets a defined value even when the lookup fails. The
    // list must outlive ExecuteIDList, so it is freed last.
    PItemIDList pidl = nullptr;
    if (GetSpecialFolderIDList(pidl, CSIDL_DRIVES)) ExecuteIDList("Properties", pidl, "");
    FreePIDL(pidl);
  }
}
