// The frame of a file menu: caption bar, parent and close buttons, its place
// beside the launch button or window it belongs to, and its closing.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "FileMenuOptions.h"
#include "File_Menu_Forms.h"
#include "MessageBoxes.h"
#include "QelLibrary.h"
#include "ShellAPI_Drop.h"
#include "StdCtrls.h"
#include "WinBase.h"
#include "WinDesktop.h"

namespace {
// The caption drag: one for the whole program.
struct TCaptionDrag {
  // False until the first mouse move with the left button down; a move without that button, or the
  // release that ends a drag, resets the whole record.
  bool Started = false;
  // True until the pointer has gone 10 pixels from Start. Once cleared it stays so for the rest of
  // the drag, so the frame also follows the pointer back towards its start.
  bool WithinThreshold = false;
  // Screen coordinates of the pointer when the drag began. The offset is taken from here and not
  // from Last, so skipped moves leave no error behind.
  TPoint Start{0, 0};
  TPoint Last{0, 0};
  int Left = 0;
  int Top = 0;
} CaptionDrag;
}  // namespace

// A form wider than high gets the frame above or below, any other, a square one too, left or
// right; the side is the one where the form's middle leaves more screen. A form 600 by 200 with
// its top at 100 on a screen 1080 high has its middle at 200, less than 540, so the answer is 1.
int FileMenuSide(const TRect& F, int ScreenWidth, int ScreenHeight, bool InMaximisedForm) {
  if (InMaximisedForm) return 0;
  int w = F.right - F.left, h = F.bottom - F.top;
  if (w > h) return ScreenHeight / 2 > F.top + h / 2 ? 1 : 2;
  return ScreenWidth / 2 > F.left + w / 2 ? 3 : 4;
}

// Works from Fit alone and touches no window. RequestedY is written only when a requested position
// ends on the form's edge; otherwise the caller's value stands.
TPoint PlaceFileMenuFrame(const TFrameFit& Fit, int& RequestedY) {
  TPoint p = Fit.Anchor;
  const TRect& F = Fit.OwnerForm;
  const TRect& W = Fit.WorkArea;
  int fw = F.right - F.left, fh = F.bottom - F.top;
  switch (Fit.Side) {
    case 0:
      // With a visible child the frame stays below the lowest one. Without one LowestChild is
      // INT_MIN and only the form's bottom limits the frame.
      if (Fit.LowestChild != INT_MIN)
        p.y = Limit(p.y, Fit.LowestChild, Fit.ClientHeight - Fit.Height);
      else
        p.y = std::min(p.y, Fit.ClientHeight - Fit.Height);
      p.x = Limit(p.x, 0, Fit.ClientWidth - Fit.Width);
      break;
    case 1: {
      // A reset forgets the anchor's height and lets the limit below bring the frame to the form's
      // lower edge: with the edge at 300, 0 becomes 300.
      if (Fit.Reset) p.y = 0;
      int b = F.top + fh;
      p.y = Limit(p.y, b, W.bottom - Fit.Height);
      // INT_MIN comes back as the anchor at the next placement and is limited to the lower edge
      // again, wherever the form is by then and however high the frame has become.
      if (Fit.Requested && p.y == b) RequestedY = INT_MIN;
      break;
    }
    case 2:
      // The mirror of side 1: the largest value is limited down to where the frame's bottom meets
      // the form's top.
      if (Fit.Reset) p.y = INT_MAX;
      p.y = Limit(p.y, W.top, F.top - Fit.Height);
      if (Fit.Requested && p.y + Fit.Height == F.top) RequestedY = INT_MAX;
      break;
    default:
      // Beside the form a requested height is kept within the work area. Without a request the
      // bottoms line up, so a form from 200 to 800 puts a frame 300 high at 500, but not above the
      // work area's top.
      if (Fit.Requested)
        p.y = Limit(p.y, W.top, W.bottom - Fit.Height);
      else
        p.y = std::max(F.top + fh - Fit.Height, static_cast<int>(W.top));
      if (Fit.Side == 4)
        p.x = Limit(p.x, W.left, F.left - Fit.Width);
      else
        p.x = Limit(p.x, F.left + fw, W.right - Fit.Width);
  }
  if (Fit.Side == 1 || Fit.Side == 2) p.x = Limit(p.x, F.left, F.left + fw - Fit.Width);
  return p;
}

// ---- Construction

TMenuOwner::TMenuOwner(TControl* AOwner) : TForm(AOwner), FAnchorControl(AOwner) {
  SetBorderStyle(bsNone);
  SetBorderIcons(0);
  // This button and btCancel have no height and so are not seen, but as default and cancel buttons
  // they bring Enter and Esc to ButtonClick.
  btDoRename = new TButton(this);
  btDoRename->SetCaption("Do Rename");
  btDoRename->SetBounds(0, 0, 69, 0);
  btDoRename->SetDefault(true);
  btDoRename->OnClick = [this](TObject* S) { ButtonClick(S); };
  btDoRename->SetParent(this);
  btCancel = new TButton(this);
  btCancel->SetCaption("Cancel");
  btCancel->SetBounds(0, 0, 69, 0);
  btCancel->Cancel = true;
  btCancel->OnClick = [this](TObject* S) { ButtonClick(S); };
  btCancel->SetParent(this);
  btParent = new TColorIconButton(this);
  btParent->AutoDown = true;
  btParent->SetColor(clBtnFace);
  btParent->OnClick = [this](TObject* S) { ButtonClick(S); };
  btParent->SetParent(this);
  pnCurrentFolder = new TPanelEx(this);
  pnCurrentFolder->SetBounds(20, 0, 185, 19);
  pnCurrentFolder->SetBevelOuter(bvNone);
  pnCurrentFolder->SetBorderWidth(0);
  pnCurrentFolder->SetColor(clWhite);
  pnCurrentFolder->OnDblClick = [this](TObject* S) { DoubleClick(S); };
  pnCurrentFolder->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    pnCurrentFolderMouseUp(S, B, Sh, X, Y);
  };
  pnCurrentFolder->OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { CaptionMouseMove(S, Sh, X, Y); };
  pnCurrentFolder->OnContextMenu = [this](TObject* S) { pnCurrentFolderContextMenu(S); };
  pnCurrentFolder->SetParent(this);
  btClose = new TCloseButton(this);
  btClose->SetBounds(208, 0, 20, 20);
  btClose->AutoDown = true;
  btClose->OnClick = [this](TObject* S) { ButtonClick(S); };
  btClose->SetParent(this);
  DoCreate();
}

// AOwner is a form or a component owned by one; the search for the form comes before anything is
// allocated. The frame is filled completely before it is shown, and a failure on the way deletes
// it and passes the exception on.
TMenuOwner* TMenuOwner::Build(TControl* AOwner, LPCITEMIDLIST IDList, TSortFlags SortFlags,
                              const std::string& Filter) {
  TForm* ownerForm = dynamic_cast<TForm*>(AOwner);
  if (!ownerForm && AOwner) ownerForm = dynamic_cast<TForm*>(AOwner->Owner());
  if (!ownerForm) ErrorAbort("Invalid call to TMenuOwner.Build.");
  auto* f = new TMenuOwner(AOwner);
  try {
    f->OwnerForm = ownerForm;
    HICON icon = LoadIcon(HInstance, "Z_Icon_ParentFolder");
    if (icon) f->btParent->SetLargeIcon(icon);
    // Read once here. It decides whether the frame is a child of the form, and with that whether
    // all its later positions are client or screen coordinates.
    f->InMaximisedForm = ownerForm->WindowState() == wsMaximized;
    if (f->InMaximisedForm) f->SetParent(ownerForm);
    f->btDoRename->SetHeight(0);
    f->btCancel->SetHeight(0);
    // The option overrides the caller's sfByName both ways: it is cleared for sorting by extension
    // and set otherwise, also when there are no options.
    if (FileMenuOptions && FileMenuOptions->SortByExtensions)
      SortFlags &= static_cast<TSortFlags>(~sfByName);
    else
      SortFlags |= sfByName;
    // The result is not stored here; the lines below reach the list through f->FileMenu.
    new TFileMenu(f, IDList, SortFlags, Filter);
  } catch (...) {
    delete f;
    throw;
  }
  f->Show();
  f->BringFrameToFront(true);
  CreateFolderMonitor();
  if (FolderMonitor) FolderMonitor->Add(f->FileMenu);
  CurrentFileMenu = f->FileMenu;
  return f;
}

// Only failures derived from Exception end here as boxes and a null result; others pass through to
// the caller.
TMenuOwner* OpenFileMenu(TControl* Owner, LPCITEMIDLIST IDList, TSortFlags SortFlags, const std::string& Filter) {
  try {
    return TMenuOwner::Build(Owner, IDList, SortFlags, Filter);
  } catch (Exception& E) {
    ShowError("Cannot Open Folder");
    if (!IsExactlyAbort(E)) ShowError(E.Message());
  }
  return nullptr;
}

TMenuOwner::~TMenuOwner() {
  // Taken off the monitor first, so that no refresh is sent to a list that is being destroyed.
  if (FolderMonitor && FileMenu) FolderMonitor->Remove(FileMenu);
  if (FileMenu) {
    // Cleared only when they point at this menu, because another open menu may be the current one
    // or the drop target.
    if (CurrentFileMenu == FileMenu) CurrentFileMenu = nullptr;
    if (DropTargetFileMenu == FileMenu) DropTargetFileMenu = nullptr;
  }
  // Copied before the contents go and called at the very end. The handler finds FileMenu null and
  // gets the frame in the middle of its destructor, so it may use Sender to recognise the frame
  // but must not keep it.
  TNotifyEvent closed = OnMenuClosed;
  DestroyContents();
  FileMenu = nullptr;
  if (closed) closed(this);
}

void TMenuOwner::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // Owned by the launch window: it stays above it, as a menu does.
  if (OwnerForm) Params.WndParent = OwnerForm->Handle();
}

void TMenuOwner::Paint() {
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

void TMenuOwner::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_DROPFILES) {
    Message.Result = 0;
    // The drop handle passes to ShellDrop; with no list to take it, it is released here, since the
    // system's memory for the drop would otherwise stay allocated. The message does not go on to
    // TForm.
    if (FileMenu)
      FileMenu->ShellDrop(static_cast<HDROP>(Message.WParam));
    else
      DragFinish(static_cast<HDROP>(Message.WParam));
    return;
  }
  // The sender is the frame here, while the caption's handler passes the list; the message still
  // goes on to TForm.
  if (Message.Msg == WM_CONTEXTMENU && OnContextMenu) OnContextMenu(this);
  TForm::Dispatch(Message);
}

// ---- Placement and size

TPoint TMenuOwner::GetAnchorPoint() {
  TPoint p;
  // A position of 0,0 stands for no request. A request goes before everything else, which is why
  // UpdatePosition clears it on a reset.
  if (RequestedPos.x != 0 || RequestedPos.y != 0) {
    p = RequestedPos;
  } else if (dynamic_cast<TForm*>(FAnchorControl)) {
    // A frame opened from a form starts at the pointer, but once placed it starts from where it
    // is, so later folders do not make it jump to the pointer.
    if (Placed) {
      p = Point(Left(), Top());
    } else {
      POINT c{0, 0};
      if (!GetCursorPos(&c)) c = POINT{0, 0};
      p = Point(c.x, c.y);
      // Inside a maximised form the frame is a child: its coordinates are
      // the form's client coordinates, the pointer's are the screen's.
      if (InMaximisedForm) p = OwnerForm->ScreenToClient(p);
    }
  } else if (InMaximisedForm) {
    p = Point(FAnchorControl->Left(), FAnchorControl->Top());
  } else {
    // Here the frame is a window of its own, so the control's corner is needed in screen
    // coordinates.
    p = FAnchorControl->ClientOrigin();
  }
  Placed = true;
  return p;
}

// The height of all lines plus the caption and 4 pixels, cut to the room on the given side. 360
// pixels of lines and a caption of 19 want 383; with room for 300 the frame gets 300 and the list
// scrolls.
int TMenuOwner::FitHeight(int Side) {
  TRect w;
  GetWorkArea(w);
  TForm* f = OwnerForm;
  int wanted = FileMenu->MenuHeight + 4 + pnCurrentFolder->Height();
  int room;
  switch (Side) {
    case 0: {
      int low = LowestChildBottom(f);
      room = f->ClientHeight() - (low == INT_MIN ? 0 : low);
      break;
    }
    case 1:
      room = w.bottom - (f->Top() + f->Height());
      break;
    case 2:
      room = f->Top() - w.top;
      break;
    default:
      room = w.bottom - w.top;
  }
  return std::min(wanted, room);
}

int TMenuOwner::FitWidth(int H) {
  const std::string& caption = pnCurrentFolder->Caption();
  int minimum = Canvas()->TextWidth(caption) + 9 + 2 * btParent->Width();
  int listHeight = H - FileMenu->Top() - 2;
  int need = FileMenu->MenuWidth + (listHeight < FileMenu->MenuHeight ? FileMenuScrollBarWidth : 0);
  int listWidth = std::max(minimum, need);
  int width = listWidth + 4;
  FileMenu->SetBounds(FileMenu->Left(), FileMenu->Top(), listWidth, std::max(0, listHeight));
  SetBounds(Left(), Top(), width, H);
  // Must come before FitCaption, which measures the caption's room up to this button.
  btClose->SetLeft(width - btClose->Width() - 2);
  FitCaption();
  return width;
}

void TMenuOwner::FitCaption() {
  std::string name;
  FileMenu->Folder->GetName(name);
  // Never narrower than the folder's name with its 9 pixels of margin, even if the buttons leave
  // less room.
  int w = std::max(Canvas()->TextWidth(name) + 9, btClose->Left() - btParent->Width() - btParent->Left());
  pnCurrentFolder->SetWidth(w);
  std::string caption = name;
  std::string path;
  FileMenu->GetFolderPath(path);
  if (!path.empty() && FileMenuOptions && FileMenuOptions->MaximiseDirectoryNames) {
    std::string p = path;
    std::string root;
    DriveRoot(p, root);
    // A closing backslash would make the first tail empty. The root's own is kept, as it is part
    // of the root.
    if (p.size() > root.size() && p.back() == '\\') p.pop_back();
    // Ever longer tails of whole elements, while they fit.
    size_t pos = p.size();
    for (;;) {
      size_t slash = pos == 0 ? std::string::npos : p.rfind('\\', pos - 1);
      std::string tail;
      if (slash == std::string::npos || slash + 1 <= root.size()) {
        tail = p;
      } else {
        tail = p.substr(slash + 1);
      }
      // If even the last element is too wide, the caption stays the plain folder name.
      if (Canvas()->TextWidth(tail) >= w - 9) break;
      caption = tail;
      if (tail == p) break;
      pos = slash;
    }
  }
  pnCurrentFolder->SetCaption(ShownName(caption));
}

// Also resizes the frame and its list: the side sets the height and the height sets the width.
int TMenuOwner::ChooseSide() {
  TForm* f = OwnerForm;
  int side = FileMenuSide(f->BoundsRect(), Screen ? Screen->Width() : 0, Screen ? Screen->Height() : 0,
                          InMaximisedForm);
  int h = FitHeight(side);
  FitWidth(h);
  return side;
}

void TMenuOwner::UpdatePosition(bool Reset) {
  if (!OwnerForm || !FileMenu) return;
  TFrameFit fit;
  fit.Reset = Reset;
  if (Reset) RequestedPos = Point(0, 0);
  // Settled before the placement, which treats a position asked for differently from one that was
  // only worked out.
  fit.Requested = !Reset && (RequestedPos.x != 0 || RequestedPos.y != 0);
  fit.Anchor = GetAnchorPoint();
  // This changes the frame's size, so Width and Height may be read only after it.
  fit.Side = ChooseSide();
  fit.Width = Width();
  fit.Height = Height();
  GetWorkArea(fit.WorkArea);
  fit.OwnerForm = OwnerForm->BoundsRect();
  fit.ClientWidth = OwnerForm->ClientWidth();
  fit.ClientHeight = OwnerForm->ClientHeight();
  fit.LowestChild = LowestChildBottom(OwnerForm);
  int y = RequestedPos.y;
  TPoint p = PlaceFileMenuFrame(fit, y);
  // Stores a possible edge marker for the next placement and for the end of a caption drag, which
  // reads it from here.
  RequestedPos.y = y;
  SetBounds(p.x, p.y, Width(), Height());
}

void TMenuOwner::BringFrameToFront(bool FocusOwner) {
  // A program in the background does not push its frame forward, nor does the frame cover an
  // active form whose Tag is not 0.
  if (!Application || !Application->Active()) return;
  TForm* active = Screen ? Screen->ActiveForm() : nullptr;
  if (active && active->Tag != 0) return;
  BringToFront();
  if (FocusOwner) SetFocusSafe(OwnerForm);
}

void TMenuOwner::FocusMenu(bool MovePointer) {
  BringFrameToFront(false);
  CurrentFileMenu = FileMenu;
  // The hot line becomes the first one in view, or the list's first when no top line is set.
  if (FileMenu && FileMenu->Items) FileMenu->SetHotItem(FileMenu->Items->Top ? FileMenu->Items->Top
                                                                             : FileMenu->Items->First);
  FireDragStatus(false);
  if (MovePointer && FileMenu) SetCursorPosIn(FileMenu, 4, FileMenu->LineHeight / 2);
}

void TMenuOwner::CloseMenu() {
  if (ModalBusy) {
    BringForwardOtherWindows();
    MessageBeep(0);
    return;
  }
  // Release and not delete, because this also runs inside the click of the frame's own close
  // button.
  Release();
}

void TMenuOwner::FireDragStatus(bool Dragging) {
  if (OnDragStatus) OnDragStatus(this, Dragging);
}

// ---- Buttons and the caption

void TMenuOwner::ButtonClick(TObject* Sender) {
  if (Sender == btParent) {
    if (FileMenu && FileMenu->Folder) FileMenu->OpenFolder(FileMenu->Folder->ParentIDList, true);
  } else if (Sender == btClose) {
    CloseMenu();
  } else if (Sender == btDoRename) {
    if (FileMenu) FileMenu->EndRename(false);
  } else if (Sender == btCancel) {
    // Each Esc undoes one thing only, in this order: an open rename, a drag from the close button,
    // the selection. Only when none of these is left does the frame close.
    if (FileMenu && FileMenu->RenameEdit) {
      FileMenu->EndRename(true);
    } else if (btClose->Dragging()) {
      btClose->EndDrag(false);
    } else if (!FileMenu || !FileMenu->Items || FileMenu->Items->SelectedCount == 0) {
      CloseMenu();
    } else {
      FileMenu->Items->SetAllSelected(false);
      FileMenu->Invalidate();
    }
  }
}

void TMenuOwner::DoubleClick(TObject*) {
  if (FileMenu) FileMenu->BackToStart();
}

void TMenuOwner::pnCurrentFolderContextMenu(TObject*) {
  if (OnContextMenu) OnContextMenu(FileMenu);
}

void TMenuOwner::CaptionMouseMove(TObject*, TShiftState Shift, int, int) {
  // The pointer is read in screen coordinates because the panel moves with the frame, which would
  // shift the X and Y of the event.
  POINT c{0, 0};
  GetCursorPos(&c);
  TPoint pos = Point(c.x, c.y);
  if (!(Shift & ssLeft)) {
    CaptionDrag = TCaptionDrag{};
    return;
  }
  if (!CaptionDrag.Started) {
    CaptionDrag.Started = true;
    CaptionDrag.WithinThreshold = true;
    CaptionDrag.Start = pos;
    CaptionDrag.Last = pos;
    // A child frame's Left and Top are already in the form's client coordinates.
    CaptionDrag.Left = Left();
    CaptionDrag.Top = Top();
    return;
  }
  // Tells the mouse release that the caption was dragged and not just clicked.
  pnCurrentFolder->Tag = 1;
  if (pos.x == CaptionDrag.Last.x && pos.y == CaptionDrag.Last.y) return;
  CaptionDrag.Last = pos;
  int dx = pos.x - CaptionDrag.Start.x, dy = pos.y - CaptionDrag.Start.y;
  // Offsets of 6 and 3 add up to 9 and leave the frame still; 6 and 4 reach 10 and move it by the
  // full offset.
  if (CaptionDrag.WithinThreshold && std::abs(dx) + std::abs(dy) < 10) return;
  CaptionDrag.WithinThreshold = false;
  SetBounds(CaptionDrag.Left + dx, CaptionDrag.Top + dy, Width(), Height());
}

void TMenuOwner::pnCurrentFolderMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft || pnCurrentFolder->Tag != 1) return;
  pnCurrentFolder->Tag = 0;
  CaptionDrag = TCaptionDrag{};
  // The place where the frame was dropped becomes the request, and UpdatePosition then brings it
  // within the limits of its side.
  RequestedPos = Point(Left(), Top());
  UpdatePosition(false);
  // A frame put against its window's edge keeps to that edge for the
  // folders opened in it later.
  int edge = RequestedPos.y;
  RequestedPos = Point(Left(), Top());
  if (edge == INT_MIN || edge == INT_MAX) RequestedPos.y = edge;
  // The placement may have shifted the frame, so the pointer is put back on the same point of the
  // caption.
  SetCursorPosIn(pnCurrentFolder, X, Y);
}
