// New launch buttons: the one way a button is made, and files dropped on a
// launch window, one of its buttons or its clock.
#include "LaunchWindow.h"
#include "_Popups.h"

#include "Classes.h"
#include "FileOperations.h"
#include "File_Menu_Forms.h"
#include "QelControls.h"
#include "Initialise.h"
#include "Menus.h"
#include "LaunchButton.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "ShellAPI_Drop.h"
#include "SysUtils.h"
#include "UniversalDialog.h"
#include "WinBase.h"
#include "WinDesktop.h"

// Goes false when the question in ConfirmServerDrop is answered with its box ticked; from then on
// a drop goes ahead unasked.
bool AskOnServerDrop = true;

namespace {

// What to do with files dropped into a folder: copy, move or shortcuts, asked
// at the pointer; the pending drop carries it out.
void ChooseFileDrop(TLaunchWindow* Window) {
  // The menu runs on locals: its items write the choice into chosen by reference, so both must
  // live until ProcessMessages below has run. Copy and move are offered just for named files, and
  // not when the first name is a drive root; a source that has an ID list but no paths can still
  // become shortcuts.
  if (!FileDragDrop || !FileDragDrop->HasSource()) return;
  TPopupMenu menu(Window);
  std::vector<std::string> names = FileListNames(FileDragDrop->SourceFiles);
  const bool files = !names.empty();
  const bool root = files && IsDriveRoot(names[0]);
  int chosen = 0;
  auto add = [&](const char* Caption, int Id, bool Enabled) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(Caption);
    item->SetEnabled(Enabled);
    item->OnClick = [&chosen, Id](TObject*) { chosen = Id; };
    menu.Items()->Add(item);
  };
  add("&Copy Files", 1, files && !root);
  add("&Move Files", 2, files && !root);
  add("Create &Shortcuts", 3, true);
  // The line and Cancel carry 0, the value chosen starts with, so picking Cancel and closing the
  // menu end the same way: nothing happens to the files.
  add("-", 0, true);
  add("C&ancel", 0, true);
  POINT p{0, 0};
  GetCursorPos(&p);
  menu.Popup(p.x, p.y);
  // Popup can return before the click on an item has been handled. Without this call chosen could
  // still be 0 at the switch and the choice would be lost.
  Application->ProcessMessages();
  switch (chosen) {
    case 1: FileDragDrop->CopyToTarget(); break;
    case 2: FileDragDrop->MoveToTarget(); break;
    case 3: FileDragDrop->MakeLinks(); break;
    default: break;
  }
}

// The window's clock: the one control of that class.
bool IsClock(TControl* C) { return C && C->ClassName() == "TClock"; }
// Names each followed by #0, as the file operations take them.
std::string FileList(const std::vector<std::string>& Files) {
  // The zero is added as a character and counts in the length: "C:\a" and "C:\b" give 10
  // characters, two names of 4 with a zero after each. An empty list gives an empty string.
  std::string list;
  for (const std::string& f : Files) list += f + '\0';
  return list;
}
}  // namespace

// Makes a button at NewButtonPos with its events wired to the window, and hands it over without a
// command or caption. It does not return null on failure: the error is shown and Abort raises,
// which DropOnWindow takes as a sign to skip that file.
TLaunchButton* NewButton(TLaunchWindow* Window) {
  TLaunchButton* Button = nullptr;
  try {
    // Plain int: a position beyond 32767 must not wrap to the far side.
    int G = Window->Granularity();
    // Integer division snaps the position down to the grid: with a granularity of 8, x = 37
    // becomes 4 * 8 = 32. NewButtonPos itself keeps the unsnapped value.
    int Left = (Window->NewButtonPos.x / G) * G;
    int Top = (Window->NewButtonPos.y / G) * G;
    int Width = Options ? Options->data.LB_DefaultWidth : 40;
    int Height = Options ? Options->data.LB_DefaultHeight : 36;
    Button = new TLaunchButton(Window, Left, Top, Width, Height);
    // The window's handlers are looked up at each event, so they may be set
    // after the button was made.
    Button->OnMouseDown = [Window](TObject* Sender, TMouseButton B, TShiftState Shift, int X, int Y) {
      if (auto h = Window->OnMouseDown) h(Sender, B, Shift, X, Y);
    };
    Button->OnMouseMove = [Window](TObject* Sender, TShiftState Shift, int X, int Y) {
      if (auto h = Window->OnMouseMove) h(Sender, Shift, X, Y);
    };
    Button->OnMouseUp = [Window](TObject* Sender, TMouseButton B, TShiftState Shift, int X, int Y) {
      if (auto h = Window->OnMouseUp) h(Sender, B, Shift, X, Y);
    };
    // Makes a handler out of a pointer to a member of ButtonHandlers. The member is read when the
    // event comes, not now, and one that is unset then is passed over.
    auto forward = [Window](TNotifyEvent TLaunchWindow::TButtonHandlers::*Handler) {
      return [Window, Handler](TObject* Sender) {
        const TNotifyEvent& H = Window->ButtonHandlers.*Handler;
        if (H) H(Sender);
      };
    };
    Button->OnDragOver = [Window](TObject* S, TObject* Src, int X, int Y, TDragState St, bool& A) {
      Window->LaunchWindowDragOver(S, Src, X, Y, St, A);
    };
    Button->OnDragDrop = [Window](TObject* S, TObject* Src, int X, int Y) { Window->LaunchWindowDragDrop(S, Src, X, Y); };
    Button->OnRightDblClick = forward(&TLaunchWindow::TButtonHandlers::OnRightDblClick);
    Button->OnLaunchedApp = forward(&TLaunchWindow::TButtonHandlers::OnLaunchedApp);
    Button->OnFileMenuDestroyed = forward(&TLaunchWindow::TButtonHandlers::OnFileMenuDestroyed);
    Button->OnContextMenu = forward(&TLaunchWindow::TButtonHandlers::OnContextMenu);
    // Files dropped into a folder: the main form's choice of copy, move or
    // shortcuts, or the window's own until the main form offers one.
    Button->OnMenuDropFiles = [Window](TObject* Sender) {
      if (Window->ButtonHandlers.OnMenuDropFiles)
        Window->ButtonHandlers.OnMenuDropFiles(Sender);
      else if (fmPopups)
        fmPopups->ShowFileMoveContextMenu(Sender);
      else
        ChooseFileDrop(Window);
    };
    Button->OnMenuContextMenu = [](TObject* Sender) {
      if (fmPopups) fmPopups->ShowFileContextMenu(Sender);
    };
    // A button that goes during a drag must not stay the drop target.
    Button->OnDestroyed = [Window](TObject* Sender) {
      if (Window->DropTarget == Sender) Window->DropTarget = nullptr;
      if (Window->ButtonHandlers.OnDestroyed) Window->ButtonHandlers.OnDestroyed(Sender);
    };
    Button->ParentShowHint = false;
    Button->SetShowHint(true);
  } catch (...) {
    // Button is still null if the constructor threw, and deleting null does nothing.
    delete Button;
    ShowExceptionUnlessAbort();
    ShowError("Failed to create launch button");
    Abort();
  }
  return Button;
}

// CurrentButton is cleared first so that the dialog opens for the window and not for a button left
// over from an earlier dialog; OpenButtonDialog sets it instead.
int OpenWindowDialog(TLaunchWindow* Window) {
  CurrentButton = nullptr;
  return ShowUniversalDialog(dpLaunchWindow, Window);
}

// ---- Drops on the window.

namespace {

// The drop target goes back to nil however a drop ends, so that the next drag
// over the same control asks again.
struct TDropTargetReset {
  // Works from the destructor, so the target is also cleared on an early return or an exception in
  // DropFiles.
  TLaunchWindow* W;
  ~TDropTargetReset() { W->DropTarget = nullptr; }
};

bool ConfirmServerDrop() {
  if (!AskOnServerDrop) return true;
  int r = ShowEnquiry(0,
                      {"The Lumorra is running from a network server and is not configured to save new buttons.\r\r"
                       "Do you wish to continue ?",
                       "&Yes", "&No", "0Don't ask this question again"},
                      0);
  // The answer comes in two parts: the low 16 bits hold the button, counted from 1, and bit 16 the
  // tick box. So 0x10001 means Yes with the box ticked: this drop goes on and the question is not
  // asked again.
  AskOnServerDrop = (r & (1 << 16)) == 0;
  return (r & 0xFFFF) == 1;
}

std::string FileNameOf(const std::string& Path) {
  // The colon counts as a separator too. "C:\Docs\a.txt" gives "a.txt", while "C:\" and "D:" give
  // an empty name, which is why NewFileButton shows a drive root by its full path.
  size_t p = Path.find_last_of("\\/:");
  return p == std::string::npos ? Path : Path.substr(p + 1);
}

bool IsDirectory(const std::string& Path) {
  DWORD a = GetFileAttributes(Path.c_str());
  // The failure value has every bit set, the directory bit included, so without the first test a
  // missing path would pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Last step for a dropped button. It is sized before its width is used to move NewButtonPos, so
// the next button of the same drop lands beside it: from x = 37 a button 40 wide moves the
// position to 77, which NewButton snaps to 72 on a grid of 8, just where the first one, at 32,
// ends.
void FinishDropButton(TLaunchWindow* W, TLaunchButton* B, std::vector<TLaunchButton*>& Made) {
  B->AutoSizeButton();
  B->SetVisible(true);
  B->Repaint();
  Made.push_back(B);
  W->NewButtonPos.x += B->Width();
}

// A file on a network drive is launched through a shortcut of our own, so
// that the button keeps working the way other shortcuts of ours do.
void LinkFromShortcutsFolder(TLaunchButton* B, const std::string& File) {
  std::string dir, link;
  GetLocalShortcutsDir(true, dir);
  // The extension of the file is kept in the link's name: "setup.exe" becomes "setup.exe.LNK".
  if (!dir.empty()) AddPath(dir, FileNameOf(File) + ".LNK", link);
  // With no shortcuts folder, or when the shortcut cannot be made, the button launches the file
  // directly, so the drop still yields a button.
  if (link.empty() || !CreateShortcut(link, File)) {
    B->SetCommand(File);
    return;
  }
  // A shortcut may have been saved as a .PIF although .LNK was asked for; the command must name
  // the file that is really there.
  if (!FileOrFolderExists(link)) link = ChangeFileExt(link, ".PIF");
  B->SetCommand(link);
}

// Makes a button for a path that is not followed as a link. The caller's IsFolder is just a first
// answer: drive roots, drive names and folder links count as folders as well. NewButton stands
// outside the try because it cleans up after itself; from there on the button is deleted here on
// failure, before it has got into Made.
void NewFileButton(TLaunchWindow* W, const std::string& File, bool IsFolder, std::vector<TLaunchButton*>& Made) {
  IsFolder = IsFolder || IsDriveRoot(File) || IsDriveName(File) || IsFolderLinkByIDList(File);
  TLaunchButton* B = NewButton(W);
  try {
    if (IsFolder) {
      CheckSpecialFolder(File);
      B->SetCaption(ShownName(IsUNCPath(File) || IsDriveRoot(File) ? File : FileNameOf(File)));
      B->SetCaptionPos(cpRight);
    } else {
      B->SetCaption(ShownName(FileNameOf(File)));
    }
    // The order matters: a shortcut lying on a network drive is copied as it is, and does not get
    // a second shortcut pointing to it.
    if (IsShortcutFile(File))
      CopyToShortcutsFolder(B, File);
    else if (IsRemotePath(File))
      LinkFromShortcutsFolder(B, File);
    else
      B->SetCommand(File);
    FinishDropButton(W, B, Made);
  } catch (...) {
    delete B;
    throw;
  }
}

void NewIDListButton(TLaunchWindow* W, LPCITEMIDLIST IDList, std::vector<TLaunchButton*>& Made) {
  TLaunchButton* B = NewButton(W);
  try {
    // The button gets a copy, so the caller's list stays the caller's; NewLinkIDListButton frees
    // its own right after this call.
    B->SetIDList(CopyPIDL(IDList));
    std::string name;
    DisplayNameOf(IDList, name);
    B->SetCaption(ShownName(name));
    if (IsFolderPIDL(IDList)) B->SetCaptionPos(cpRight);
    FinishDropButton(W, B, Made);
  } catch (...) {
    delete B;
    throw;
  }
}

// A shortcut whose target has no path.
void NewLinkIDListButton(TLaunchWindow* W, const std::string& LinkFile, std::vector<TLaunchButton*>& Made) {
  // The list belongs to this function. The guard frees it on the way out, also when making the
  // button throws.
  PItemIDList IDList = GetLinkIDList(LinkFile);
  struct Free {
    PItemIDList& L;
    ~Free() { FreePIDL(L); }
  } free{IDList};
  const TOptionsData& o = Options->data;
  // The target is taken directly if the options ask for it, either for all links or for links to
  // folders. Otherwise, or when the list is not valid, the button launches the link file itself.
  if (IsValidPIDL(IDList) && (o.LB_ResolveAllLinks || (o.LB_ResolveFolderLinks && IsFolderPIDL(IDList))))
    NewIDListButton(W, IDList, Made);
  else
    NewFileButton(W, LinkFile, false, Made);
}

void NewLinkButton(TLaunchWindow* W, const std::string& LinkFile, const std::string& Target,
                   std::vector<TLaunchButton*>& Made) {
  TLaunchButton* B = NewButton(W);
  try {
    // A drive name counts as a folder even when the drive has no disk in it and IsDirectory
    // therefore fails.
    bool IsFolder = IsDirectory(Target) || IsDriveName(Target);
    bool Local = !IsRemotePath(Target);
    // The link is the command to start with. If neither branch below applies, the button goes on
    // launching the link from where it lies.
    B->SetCommand(LinkFile);
    const TOptionsData& o = Options->data;
    // A link to a network target is not resolved, whatever the options say; it can still be copied
    // in the next branch.
    if (Local && (o.LB_ResolveAllLinks || (IsFolder && o.LB_ResolveFolderLinks))) {
      B->ResolveLink(true);
    } else if (IsLocalRegistry()) {
      CopyToShortcutsFolder(B, LinkFile);
      // For a network folder or a drive root the caption shows the whole target, since the last
      // part alone would say too little or nothing. Other links take the file name without its
      // extension: "Notes.lnk" becomes "Notes".
      if ((IsFolder && !Local) || IsDriveRoot(Target)) {
        B->SetCaption(ShownName(Target));
      } else {
        std::string name;
        RemoveExt(FileNameOf(LinkFile), name);
        B->SetCaption(ShownName(name));
      }
    }
    if (IsFolder) B->SetCaptionPos(cpRight);
    FinishDropButton(W, B, Made);
  } catch (...) {
    delete B;
    throw;
  }
}

void PlaceNewButtonsLast(TLaunchWindow* W, const std::vector<TLaunchButton*>& Made) {
  ShowHourglass();
  // The window's full height is at least that of its client area, so the new buttons start below
  // the visible part before ArrangeControls gives them their places.
  for (TLaunchButton* B : Made) B->SetTop(W->Height());
  W->ArrangeControls(true);
  NudgeCursor(false);
}

// Makes the buttons for a drop on the window's own surface. The server question comes once for the
// whole drop, before a button is made. Files are then taken one by one, and Made collects the
// finished buttons so that they can be arranged together at the end.
void DropOnWindow(TLaunchWindow* W, const std::vector<std::string>& Files, std::vector<TLaunchButton*>& Made) {
  if (IsServerRegistry() && !ConfirmServerDrop()) return;
  // A line of a folder without paths comes as its ID list alone.
  if (Files.empty() && FileDragDrop && FileDragDrop->HasSource() && FileDragDrop->SourceIDList) {
    NewIDListButton(W, FileDragDrop->SourceIDList, Made);
    if (W->AutoArrange && !Made.empty()) PlaceNewButtonsLast(W, Made);
    return;
  }
  for (const std::string& File : Files) {
    try {
      // A link whose target has a path is handled by that path; one without, such as a link to a
      // virtual folder, goes by its ID list.
      if (IsLinkFile(File)) {
        std::string Target;
        GetLinkTarget(File, Target);
        if (!Target.empty())
          NewLinkButton(W, File, Target, Made);
        else
          NewLinkIDListButton(W, File, Made);
      } else {
        NewFileButton(W, File, IsDirectory(File), Made);
      }
    } catch (const Exception& E) {
      // A silent abort skips only this file.
      if (!IsExactlyAbort(E)) throw;
    }
  }
  if (W->AutoArrange && !Made.empty()) PlaceNewButtonsLast(W, Made);
}

}  // namespace

// Takes a drop from the shell: it copies the names and the point out of the drop handle, finds the
// control under the point and leaves the rest to DropFiles with mode 0.
void TLaunchWindow::WMDropFiles(TMessage& Message) {
  HDROP drop = static_cast<HDROP>(Message.WParam);
  std::vector<std::string> files;
  UINT n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    // With no buffer the call gives the length without the closing zero. The string is made that
    // long, and the second call may write one character more, which falls on the string's own
    // terminator.
    std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
    DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
    files.push_back(name);
  }
  POINT pt;
  DragQueryPoint(drop, &pt);
  // This frees the handle, so the names and the point must have been read before.
  DragFinish(drop);
  if (FileDragDrop) FileDragDrop->SetSource(FileList(files));
  CurrentFileMenu = nullptr;
  NewButtonPos = Point(pt.x, pt.y);
  TControl* c = ControlAtPos(NewButtonPos, false);
  // A point with no control under it means the window itself, and new buttons will go there.
  DropTarget = c ? c : this;
  Message.Result = 0;
  // Errors are shown here so that no exception leaves the message handler.
  try {
    DropFiles(0, files);
  } catch (...) {
    ShowExceptionUnlessAbort();
  }
  SetForegroundWindow(Handle());
}

// Carries out a drop on DropTarget, which the caller must have set. Mode 0 is a drop from the
// shell, other values a drag inside the program, whose target was already asked in
// LaunchWindowDragOver.
void TLaunchWindow::DropFiles(int Mode, const std::vector<std::string>& Files) {
  std::vector<TLaunchButton*> made;
  // The target is taken before anything runs: the caption feedback below
  // clears DropTarget on its way.
  TControl* target = DropTarget;
  TDropTargetReset reset{this};
  // An empty list is allowed just for a drag inside the program that has a source, as an item
  // without a path comes by its ID list.
  if (Files.empty() && !(Mode != 0 && FileDragDrop && FileDragDrop->HasSource()))
    ReportFailure("TLaunchWindow.DropFiles", 1);
  if (!target) ReportFailure("TLaunchWindow.DropFiles", 2);
  if (target == this) {
    DropOnWindow(this, Files, made);
  } else if (IsClock(target)) {
    ShowError("The clock cannot accept dropped files.");
  } else if (auto* button = dynamic_cast<TLaunchButton*>(target)) {
    // A drag inside the program was accepted while it moved; a shell drop is
    // asked now.
    if (Mode != 0) {
      button->DropOnButton(Files);
      return;
    }
    bool accept = button->CanDropOnButton(Files);
    FileMenuDragStatus(this, true);
    // Puts the caption back however the drop on the button ends, by an exception too.
    struct StatusBack {
      TLaunchWindow* W;
      ~StatusBack() { W->FileMenuDragStatus(W, false); }
    } back{this};
    if (accept)
      button->DropOnButton(Files);
    else
      DropRejected(this);
  } else {
    ReportFailure("TLaunchWindow.DropFiles", 3);
  }
}

void TLaunchWindow::LaunchWindowDragOver(TObject* Sender, TObject*, int, int, TDragState State, bool& Accept) {
  if (State == dsDragLeave) {
    Accept = false;
    return;
  }
  if (DropTargetFileMenu) {
    DropTargetFileMenu->SetDropTarget(nullptr);
    DropTargetFileMenu = nullptr;
  }
  // The event repeats while the pointer moves. For the same control the stored answer is given
  // again, so the button is not asked and the caption not rebuilt each time. Whoever needs a fresh
  // answer sets DropTarget to null, as FileMenuDragStatus does.
  if (Sender == DropTarget) {
    Accept = DropAccepted;
    return;
  }
  auto noHot = [] {
    if (HotButton) HotButton->SetHot(false);
  };
  std::string text;
  if (Sender == this) {
    noHot();
    Accept = true;
    FileDragDrop->SetTarget("");
    if (FileDragDrop->GetCount() < 2) {
      std::string name, quoted;
      FileDragDrop->GetSourceName(name);
      QuoteStr(name, quoted);
      SetCaption(ShownName("Create Launch Button : " + quoted));
    } else {
      SetCaption("Create " + IntToStr(FileDragDrop->GetCount()) + " Launch Buttons");
    }
  } else if (IsClock(static_cast<TControl*>(Sender))) {
    noHot();
    Accept = false;
    FileDragDrop->SetTarget("");
    FileDragDrop->HintText(text);
    SetCaption(ShownName(text + ":  Don't be silly !!!"));
  } else if (auto* button = dynamic_cast<TLaunchButton*>(Sender)) {
    // An ID list goes before the command, as it can name targets that have no path.
    if (button->IDList)
      FileDragDrop->SetTargetIDList(button->IDList);
    else
      FileDragDrop->SetTarget(button->Command());
    std::vector<std::string> files = FileListNames(FileDragDrop->SourceFiles);
    Accept = button->CanDropOnButton(files);
    FileDragDrop->HintText(text);
    SetCaption(ShownName(text));
    if (Accept && Options && Options->data.LB_HighlightButtons)
      button->SetHot(true);
    else
      noHot();
  } else {
    noHot();
    Accept = false;
    SetCaption("ERROR !!!!");
  }
  // Target and answer are stored together, because the shortcut above relies on the answer
  // belonging to that target.
  DropAccepted = Accept;
  DropTarget = static_cast<TControl*>(Sender);
}

void TLaunchWindow::LaunchWindowDragDrop(TObject*, TObject*, int X, int Y) {
  if (!FileDragDrop || !FileDragDrop->HasSource()) return;
  // X and Y count from the control dropped on, so they are a place for new buttons just when that
  // control is the window.
  if (DropTarget == this) NewButtonPos = Point(X, Y);
  try {
    DropFiles(1, FileListNames(FileDragDrop->SourceFiles));
  } catch (...) {
    ShowExceptionUnlessAbort();
  }
  // Runs after a failed drop too, so the drag text does not stay in the caption.
  FileMenuDragStatus(this, false);
}

// Shows the drag's hint in the caption while dragging, and afterwards what belongs there: the
// folder viewed in the current file menu, else the composed caption, else the one UpdateCaption
// makes.
void TLaunchWindow::FileMenuDragStatus(TObject* Sender, bool Dragging) {
  (void)Sender;
  if (Dragging) {
    std::string text;
    if (FileDragDrop) FileDragDrop->HintText(text);
    SetCaption(ShownName(text));
    // The next drag-over must ask again.
    DropTarget = nullptr;
  } else if (CurrentFileMenu && CurrentFileMenu->Folder) {
    TFileMenu* m = CurrentFileMenu;
    std::string name;
    m->GetFolderPath(name);
    // A folder without a path is shown by its name. With a path and an active filter both are
    // joined, such as "C:\Docs" and "*.txt" to "C:\Docs\*.txt".
    if (name.empty()) {
      m->Folder->GetName(name);
    } else if (m->FilterActive) {
      std::string filtered;
      AddPath(name, m->FilterText, filtered);
      name = filtered;
    }
    SetCaption(ShownName("Viewing " + name));
  } else if (!ComposedCaption.empty())
    SetCaption(ComposedCaption);
  else
    UpdateCaption();
}

void TLaunchWindow::DropRejected(TObject* Sender) {
  (void)Sender;
  ShowError("The destination is invalid as a drop target.");
}
