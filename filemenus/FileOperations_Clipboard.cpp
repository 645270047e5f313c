// The program's file clipboard: files put aside for a later copy, move or
// shortcut paste, shared with file managers through the system clipboard.
#include <algorithm>

#include "FileOperations.h"
#include "Forms.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "Prefix.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "UniversalTimer.h"
#include "WinBase.h"
#include "WinClipboard.h"

// Holds one list of files, as names each ended by a zero character, until Paste carries it out on
// a folder. SetFiles stores the list with its mode and mirrors copies and moves to the system
// clipboard; ReadSystemClipboard replaces the list when it finds a different one there. GetMode
// does that read, so it has to run before Files, Count or FromClipboard is used. Paste, ShowStatus
// and PasteCaption therefore begin with GetMode, directly or through IsEmpty.
TPasteFiles* PasteFiles = nullptr;

namespace {

bool IsDir(const std::string& Path) {
  DWORD a = Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(Path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
  // first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates both globals during static initialisation. The pointers start as constant nulls, so the
// order in which the files' statics are built cannot wipe them again.
struct TDropUnit {
  TDropUnit() {
    PasteFiles = new TPasteFiles;
    FileDragDrop = new TFileDragDrop;
  }
} DropUnit;

}  // namespace

TPasteFiles::~TPasteFiles() {
  // The timer goes first: its handler captures this object and touches InfoWindow.
  delete StatusTimer;
  StatusTimer = nullptr;
  delete InfoWindow;
  InfoWindow = nullptr;
  if (PasteFiles == this) PasteFiles = nullptr;
}

void TPasteFiles::SetFiles(const std::string& AFiles, TPasteMode AMode) {
  Files = AFiles;
  // One more zero gives the doubled ending that shell file lists need. FileListNames skips the
  // empty piece, so the count stays the same.
  Files += '\0';
  Mode = AMode;
  Count = -1;
  FromClipboard = false;
  // The list goes onto the system clipboard too, where file managers paste it
  // from, and where it takes the place of files another program left there.
  // Kept as the clipboard gives them back, to know the list again.
  FWritten.clear();
  for (const std::string& n : FileListNames(Files)) FWritten.push_back(LinuxToWin(WinToLinux(n)));
  FWrittenEffect = AMode == TPasteMode::pmMove ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  bool written = false;
  // Opening and closing at once only tests whether the clipboard can be had; it is closed again
  // before SetClipboardFiles is called.
  if ((AMode == TPasteMode::pmCopy || AMode == TPasteMode::pmMove) && OpenClipboard(0)) {
    CloseClipboard();
    written = SetClipboardFiles(FWritten, FWrittenEffect);
  }
  // A shortcut list, or one that could not be written, lives only here. A foreign file list left
  // on the clipboard would replace it at the next GetMode.
  if (!written) {
    FWritten.clear();
    ClearSystemClipboard();
  }
  if (StatusSeconds > 0) ShowStatus();
}

// Returns true only when the clipboard holds a list differing from the program's own in names,
// order or effect, and then overwrites Files. FWritten is empty afterwards, so the same foreign
// list is taken again on each call and FromClipboard stays true while it is there.
bool TPasteFiles::ReadSystemClipboard() {
  bool result = false;
  if (OpenClipboard(0)) {
    std::vector<std::string> names;
    DWORD effect = DROPEFFECT_NONE;
    if (GetClipboardFiles(names, effect) && !(names == FWritten && effect == FWrittenEffect)) {
      Files.clear();
      for (const std::string& n : names) {
        Files += n;
        Files += '\0';
      }
      Count = static_cast<int>(names.size());
      // Only a pure effect settles the mode. Copy and link combined (1 + 4 = 5) give pmClipboard,
      // and Paste asks the user.
      FClipboardMode = effect == DROPEFFECT_MOVE ? TPasteMode::pmMove : effect == DROPEFFECT_COPY ? TPasteMode::pmCopy : TPasteMode::pmClipboard;
      // Once read, the list is asked about at its paste, also after the
      // other program has let go of it: never the program's own last mode.
      Mode = TPasteMode::pmClipboard;
      FWritten.clear();
      result = true;
    }
    CloseClipboard();
  }
  FromClipboard = result;
  return result;
}

// Text or pictures on the clipboard stay, as only a file list is emptied. Exceptions end here
// because AfterMove calls this from a destructor, perhaps while another exception is under way.
void TPasteFiles::ClearSystemClipboard() {
  try {
    if (!OpenClipboard(0)) return;
    if (IsClipboardFormatAvailable(CF_HDROP)) EmptyClipboard();
    CloseClipboard();
  } catch (...) {
  }
}

TPasteMode TPasteFiles::GetMode() { return ReadSystemClipboard() ? FClipboardMode : Mode; }

int TPasteFiles::GetCount() {
  if (Count < 0) Count = static_cast<int>(FileListNames(Files).size());
  return Count;
}

bool TPasteFiles::IsEmpty(bool AbortIfEmpty) {
  // GetMode must stand first: it may exchange the list that GetCount then counts.
  bool empty = GetMode() == TPasteMode::pmNone || GetCount() == 0;
  if (empty && AbortIfEmpty) {
    ShowStatus();
    Abort();
  }
  return empty;
}

void TPasteFiles::ShowStatus() {
  std::string text;
  if (IsEmpty(false)) {
    text = "PASTE STATUS : EMPTY\r(No files to copy or move.)";
  } else {
    std::vector<std::string> names = FileListNames(Files);
    std::string subject;
    if (names.size() == 1) {
      // A drive root has no file name part, so its whole path is shown instead.
      std::string n = ExtractFileName(names[0]);
      QuoteStr(n.empty() ? names[0] : n, subject);
    } else {
      subject = IntToStr(GetCount()) + " files or folders";
    }
    std::string heading, phrase;
    if (FromClipboard) {
      heading = "CLIPBOARD STATUS :\r";
      phrase = " may be copied or moved from :-\r";
    } else if (Mode == TPasteMode::pmCopy) {
      heading = "COPY STATUS :\r";
      phrase = " may be copied from :-\r";
    } else if (Mode == TPasteMode::pmMove) {
      heading = "MOVE STATUS :\r";
      phrase = " may be moved from :-\r";
    } else if (Mode == TPasteMode::pmShortcuts) {
      heading = "CREATE SHORTCUTS :\r";
      phrase = " may be used to create shortcuts from :-\r";
    } else {
      heading = "PASTE STATUS :\r";
      phrase = " may be copied or moved from :-\r";
    }
    std::string dir;
    if (!names.empty()) ExtractDir(names[0], dir);
    text = heading + subject + phrase + dir;
  }
  if (!InfoWindow) InfoWindow = new TInfoWindow(Application);
  InfoWindow->ShowText(text);
  InfoWindow->Reshow();
  if (!StatusTimer) {
    StatusTimer = new TUniTimer(nullptr);
    StatusTimer->OnTimer = [this](TObject* S) { HideStatus(S); };
  }
  // The sign only decides whether SetFiles shows the status unasked; the time is the magnitude,
  // held to 2 to 10 seconds. So -3 gives 3000 ms and 0 gives 2000 ms.
  int seconds = std::clamp(StatusSeconds < 0 ? -StatusSeconds : StatusSeconds, 2, 10);
  StatusTimer->SetInterval(static_cast<std::uint32_t>(seconds * 1000));
}

void TPasteFiles::HideStatus(TObject*) {
  // This runs as the timer's own handler, so the timer is kept for the next status and only the
  // window is deleted.
  if (StatusTimer) StatusTimer->SetInterval(0);
  delete InfoWindow;
  InfoWindow = nullptr;
}

void TPasteFiles::Paste(const std::string& Target, TPasteMode AMode) {
  IsEmpty(true);
  // A folder takes the files itself, a link to a folder passes them to its target, and for
  // anything else the directory holding it is used.
  if (IsDir(Target)) {
    Destination = Target;
  } else if (IsFolderLink(Target, false)) {
    GetLinkTarget(Target, Destination);
  } else {
    ExtractDir(Target, Destination);
  }
  TPasteMode mode = AMode;
  if (AMode == TPasteMode::pmClipboard) {
    mode = GetMode();
    if (mode == TPasteMode::pmClipboard) {
      BYTE flags = 8;
      if (Options && Options->data.MB_Silent) flags |= 1;
      HWND owner = Options && Options->data.MB_AlwaysOnTop ? GetMainFormHandle() : (Application ? Application->Handle() : 0);
      int r = ShowEnquiry(owner, {"Do you wish to copy or move files", "&Copy", "&Move"}, flags) & 0xFFFF;
      if (r == 1)
        mode = TPasteMode::pmCopy;
      else if (r == 2)
        mode = TPasteMode::pmMove;
      else
        Abort();
    } else if (mode != TPasteMode::pmCopy && mode != TPasteMode::pmMove && mode != TPasteMode::pmShortcuts) {
      mode = TPasteMode::pmNone;
    }
  }
  if (mode == TPasteMode::pmCopy || mode == TPasteMode::pmMove) {
    // The destructor runs however FileOperation ends. A copied list is kept, so it can be pasted
    // again.
    struct AfterMove {
      TPasteFiles* P;
      bool Move;
      ~AfterMove() {
        if (!Move) return;
        // Moved files are gone from where the list says, also after a failure.
        P->Files.clear();
        P->Mode = TPasteMode::pmNone;
        P->Count = 0;
        P->FWritten.clear();
        P->ClearSystemClipboard();
      }
    } after{this, mode == TPasteMode::pmMove};
    FileOperation(Files, Destination, mode == TPasteMode::pmMove ? FO_MOVE : FO_COPY);
  } else if (mode == TPasteMode::pmShortcuts) {
    MakeShortcuts(Files, Destination);
  }
}

void TPasteFiles::PasteCaption(std::string& Caption) {
  switch (GetMode()) {
    case TPasteMode::pmCopy: Caption = "Paste (Copy files)"; break;
    case TPasteMode::pmMove: Caption = "Paste (Move files)"; break;
    case TPasteMode::pmShortcuts: Caption = "Paste Shortcuts"; break;
    default: Caption = "Paste";
  }
  // FromClipboard is current only because GetMode ran in the switch above.
  if (FromClipboard) Caption += " from Clipboard";
}
