// A launch button's values under its numbered key, and the repairs made when a
// stored button meets a machine that differs from the one that wrote it.
#include <algorithm>

#include "Forms.h"
#include "Initialise.h"
#include "LaunchButton.h"
#include "Options.h"
#include "QelLibrary.h"
#include "RegistryEx.h"
#include "SysUtils.h"
#include "WinBase.h"
#include "WinFileFacts.h"

TButtonList* ManualFixButtons = nullptr;
int FixedVirtualTargetCount = 0;

static std::string OwnExeFileName;   // computed at the first load
static std::string UpperWindowsDir;  // computed at the first write

void TButtonList::Add(TLaunchButton* Button) {
  if (!Button || std::find(FItems.begin(), FItems.end(), Button) != FItems.end()) return;
  FItems.push_back(Button);
  Button->FreeNotification(this);
}

void TButtonList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The button is half destroyed here: compare as components, never cast down.
  if (Operation == opRemove)
    std::erase_if(FItems, [AComponent](TLaunchButton* B) { return static_cast<TComponent*>(B) == AComponent; });
}

void LaunchButtonInitialization() {
  if (!ManualFixButtons) ManualFixButtons = new TButtonList();
  HighColour = GetColourDepth() >= 15;
}

void WriteWinDirPath(TRegistryEx* Registry, const std::string& Name, const std::string& Path) {
  if (UpperWindowsDir.empty()) {
    std::string dir;
    WindowsDir(dir);
    UpperWindowsDir = AnsiUpperCase(dir);
  }
  const std::string& w = UpperWindowsDir;
  std::string upper = AnsiUpperCase(Path);
  std::string stored = Path;
  if (!w.empty()) {
    if (upper == w) {
      stored.assign(1, '\\');
    } else if (upper.size() > w.size() + 1 && upper.compare(0, w.size(), w) == 0 && upper[w.size()] == '\\' &&
               upper[w.size() + 1] != '\\') {
      // A doubled separator after the directory would read back as a UNC name.
      stored = Path.substr(w.size());
    }
  }
  Registry->WriteString(Name, stored);
}

void ReadWinDirPath(TRegistryEx* Registry, std::string_view Name, const std::string& Default,
                    std::string& Path) {
  std::string s = Registry->ReadString(Name, Default);
  if (s.empty() || s[0] != '\\' || (s.size() >= 2 && s[1] == '\\')) {
    Path = s;
    return;
  }
  std::string dir;
  WindowsDir(dir);
  if (s.size() == 1)
    Path = dir;
  else
    AddPath(dir, s, Path);
}

static bool IsExistingDirectory(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

static int StoredCSIDL(TLaunchButton* Button) {
  const std::string& command = Button->Command();
  if (NetworkServerMode && !command.empty() && IsExistingDirectory(command)) {
    PItemIDList list = GetIDList(command);
    int id = list ? SpecialFolderOf(list) : -1;
    FreePIDL(list);
    Button->CSIDL = id;
    return id;
  }
  // No list must not be read as the desktop's.
  return Button->IDList ? SpecialFolderOf(Button->IDList) : -1;
}

void SaveButton(TLaunchButton* Button, TRegistryEx* Registry, const std::string& Key) {
  Registry->OpenKey(Key, true);
  try {
    Registry->WriteInteger("Top", Button->Top());
    Registry->WriteInteger("Left", Button->Left());
    Registry->WriteInteger("Width", Button->Width());
    Registry->WriteInteger("Height", Button->Height());
    Registry->WriteInteger("IconNormalIndex", Button->IconNormalIndex);
    Registry->WriteInteger("IconSpecialIndex", Button->IconSpecialIndex);
    Registry->WriteBool("IconUseDefault", Button->IconUseDefault);
    Registry->WriteBool("IconUseSpecial", Button->IconUseSpecial);
    Registry->WriteBool("OpenWithExplorer", Button->OpenWithExplorer);
    Registry->WriteBool("LaunchOnHotKey", Button->LaunchOnHotKey);
    Registry->WriteBool("Transparent", Button->Transparent());
    Registry->WriteColor("Color", Button->Color());
    Registry->WriteInteger("DropFlags", Button->DropFlags);
    Registry->WriteInteger("WindowSize", Button->WindowSize);
    Registry->WriteInteger("HotKey", Button->HotKey);
    Registry->WriteInteger("CaptionPos", Button->CaptionPos());
    WriteWinDirPath(Registry, "Command", Button->Command());
    WriteWinDirPath(Registry, "Directory", Button->Directory);
    WriteWinDirPath(Registry, "IconSpecialFile", Button->IconSpecialFile);
    Registry->WriteString("Operation", Button->Operation);
    Registry->WriteString("Parameters", Button->Parameters);
    Registry->WriteString("Caption", Button->Caption());
    Registry->WriteString("Hint", Button->Hint());
    Registry->WriteIDList("IDList", Button->IDList);
    Registry->WriteInteger("CSIDL", StoredCSIDL(Button));
  } catch (...) {
    Registry->OpenParentKey();
    throw;
  }
  Registry->OpenParentKey();
}

// A command naming this program's file elsewhere, or a screen saver that has
// gone, is pointed at what this machine has.
static void FixCommand(std::string& Command) {
  if (OwnExeFileName.empty()) OwnExeFileName = ExtractFileName(Application->ExeName());
  if (!Command.empty() && SameText(ExtractFileName(Command), OwnExeFileName)) Command = Application->ExeName();
  // The extension first: only a screen saver's file is looked for on disk.
  if (!Command.empty() && SameText(ExtractFileExt(Command), ".SCR") && !FileOrFolderExists(Command)) {
    // Without a current saver the stored one stays: it may come back.
    std::string saver;
    GetScreenSaverPath(saver);
    if (!saver.empty()) Command = saver;
  }
}

// A stored number that does not fit its field (a Word, a byte) is its default,
// never a part of itself.
static int ReadInRange(TRegistryEx* R, std::string_view Name, int Default, int Low, int High) {
  int v = R->ReadInteger(Name, Default);
  return v >= Low && v <= High ? v : Default;
}

static void ReadButtonValues(TLaunchButton* B, TRegistryEx* R) {
  int granularity = Options ? Options->data.LW_Granularity : TOptionsData().LW_Granularity;
  int defaultWidth = Options ? Options->data.LB_DefaultWidth : TOptionsData().LB_DefaultWidth;
  int defaultHeight = Options ? Options->data.LB_DefaultHeight : TOptionsData().LB_DefaultHeight;
  // Window coordinates are 16-bit numbers on Windows 95; beyond them a stored
  // position or size is no use, and its sums would overflow.
  int left = Max(ReadInRange(R, "Left", 0, -32768, 32767), 0);
  int top = Max(ReadInRange(R, "Top", 0, -32768, 32767), 0);
  int width = Max(ReadInRange(R, "Width", defaultWidth, -32768, 32767), granularity);
  int height = Max(ReadInRange(R, "Height", defaultHeight, -32768, 32767), granularity);
  B->SetBounds(left, top, width, height);
  B->IconNormalIndex = static_cast<WORD>(ReadInRange(R, "IconNormalIndex", 0, 0, 0xFFFF));
  B->IconSpecialIndex = static_cast<WORD>(ReadInRange(R, "IconSpecialIndex", 0, 0, 0xFFFF));
  B->IconUseDefault = R->ReadBool("IconUseDefault", true);
  B->IconUseSpecial = R->ReadBool("IconUseSpecial", false);
  B->OpenWithExplorer = R->ReadBool("OpenWithExplorer", false);
  B->LaunchOnHotKey = R->ReadBool("LaunchOnHotKey", true);
  B->SetTransparent(R->ReadBool("Transparent", false));
  B->SetColor(R->ReadColor("Color", B->Color()));
  B->DropFlags = static_cast<BYTE>(ReadInRange(R, "DropFlags", B->DropFlags, 0, 0xFF));
  B->WindowSize = static_cast<WORD>(ReadInRange(R, "WindowSize", SW_SHOWNORMAL, 0, 0xFFFF));
  B->HotKey = static_cast<WORD>(ReadInRange(R, "HotKey", B->HotKey, 0, 0xFFFF));

  std::string command;
  ReadWinDirPath(R, "Command", B->Command(), command);
  FixCommand(command);
  ReadWinDirPath(R, "Directory", "", B->Directory);
  ReadWinDirPath(R, "IconSpecialFile", "", B->IconSpecialFile);
  B->Operation = R->ReadString("Operation", "");
  B->Parameters = R->ReadString("Parameters", "");
  // The file's name stands in for a missing or empty caption only: not worked out for every button.
  std::string caption = R->ReadString("Caption", "");
  B->SetCaption(caption.empty() ? ExtractFileName(command) : caption);
  B->SetHint(R->ReadString("Hint", ""));
  int pos = R->ReadInteger("CaptionPos", cpHint);
  B->SetCaptionPos(pos >= cpHint && pos <= cpBottom ? static_cast<TCaptionPos>(pos) : cpHint);

  TPIDLHolder stored(R->ReadIDList("IDList"));
  int csidl = R->ReadInteger("CSIDL", -1);
  B->CSIDL = csidl;
  PItemIDList current = nullptr;
  if (!stored.PIDL && csidl != -1) {
    // Written for a folder by the server: the same folder on this machine. A
    // machine without that folder keeps the stored command.
    if (GetSpecialFolderIDList(current, csidl) && current) {
      std::string path;
      PathFromIDList(current, path);
      command = path;
      if (!path.empty())
        FreePIDL(current);
      else
        stored.PIDL = current;
    }
  } else if (stored.PIDL && csidl == -1) {
    if (ManualFixButtons) ManualFixButtons->Add(B);
  } else if (stored.PIDL && !IsSpecialFolder(stored.PIDL, csidl)) {
    // A machine without that folder keeps the stored list.
    if (GetSpecialFolderIDList(current, csidl) && current) {
      ++FixedVirtualTargetCount;
      FreePIDL(stored.PIDL);
      stored.PIDL = current;
    }
  }
  if (B->IDList != stored.PIDL) FreePIDL(B->IDList);
  B->IDList = stored.PIDL;
  stored.PIDL = nullptr;
  B->SetCommandWithoutIcons(command);
}

void LoadButton(TLaunchButton* Button, TRegistryEx* Registry, const std::string& Key) {
  if (!Button) return;
  // Its target and its icons look at the same files many times over.
  TFileFactsScope facts;
  Registry->OpenKey(Key, false);
  try {
    ReadButtonValues(Button, Registry);
    Button->SetVisible(true);
  } catch (...) {
    Registry->OpenParentKey();
    throw;
  }
  Registry->OpenParentKey();
  Button->RefreshIcon();
}
