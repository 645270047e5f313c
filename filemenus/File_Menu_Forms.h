// The windows of a file menu: the owner-drawn, scrolling list of one folder
// (TFileMenu) inside its frame (TMenuOwner) with the caption bar, the parent
// and close buttons, placed beside the launch button or window that opened it.
#pragma once
#include <string>

#include "ExtCtrls.h"
#include "FileOperations.h"
#include "File_Menu.h"
#include "Forms.h"
#include "PopupMenuEx.h"
#include "QelControls.h"

class TMenuOwner;
class TButton;
class TEdit;

// The width of a vertical scroll bar.
constexpr int FileMenuScrollBarWidth = 16;

class TFileMenu : public TCustomControl, public TMonitoredMenu {
public:
  // Only the frame's Build makes a menu.
  TFileMenu(TMenuOwner* AOwner, LPCITEMIDLIST IDList, TSortFlags SortFlags, const std::string& Filter);
  ~TFileMenu() override;

  void BuildMenu(LPCITEMIDLIST IDList, TSortFlags SortFlags);
  void OpenFolder(LPCITEMIDLIST IDList, bool CloseOnError);
  void RefreshMenu() override;
  void BackToStart();

  // Lines (geometry and painting).
  TFileMenuItem* ItemAtLine(int Line, TFileMenuItem* Start);
  TFileMenuItem* ItemAtY(int Y, TFileMenuItem* Start);
  // The top of the line in client coordinates.
  int LineTop(const TFileMenuItem* Item) const;
  void PaintItem(TFileMenuItem* Item, bool Repaint);
  void SetHotItem(TFileMenuItem* Item);
  void SetDropTarget(TFileMenuItem* Item);
  void Paint() override;

  // The scroll position (pixels of the lines above the window).
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  // The part of the range that scrolls (0: all lines fit).
  int ScrollRange() const;
  bool HasScrollBar() const { return ScrollRange() > 0; }

  PItemIDList GetHotItemIDList();
  PItemIDList GetDropTargetIDList();
  void GetHotItemPath(std::string& Path);
  void GetFolderPath(std::string& Path) override;
  void GetFolderPathSlash(std::string& Path);
  LPCITEMIDLIST FolderIDList() override { return Folder ? Folder->IDList : nullptr; }
  TMenuOwner* GetMenuOwner() const { return FMenuOwner; }
  // Opens the hot item: a folder in the menu, anything else by the shell.
  void OpenHotItem(WORD Key);

  // Keys, clicks and the selection (File_Menu_Keys.cpp). HandleKey: True when
  // the key was taken.
  bool HandleKey(TObject* Sender, WORD& Key, TShiftState Shift);
  void MenuKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  bool MoveKey(WORD Key);
  bool ScrollKey(WORD Key);
  void MoveHot(int Delta);
  void ScrollLines(int Delta);
  void PointAtHotItem();
  void MenuClick(TObject* Sender);
  void ToggleHotItem();
  void SelectAll(bool Select);
  void InvertSelection();
  void ExtendSelection();
  bool FindItem(const std::string& Name);
  void ScrollIntoView(TFileMenuItem* Item);
  void ShowContextMenu();
  // The hot line's files (the selection when the hot line is in it) onto the
  // file clipboard; the clipboard pasted onto the hot item.
  void CopyOrCut(TPasteMode Mode);
  void PasteOnHotItem();
  // The parent folder, with the folder just left hot.
  void UpToParent();

  // The mouse, drags, renaming, new folders, auto-scroll (File_Menu_Mouse.cpp).
  void MenuMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void StartDrag();
  void MenuDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
  void MenuDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void StartRename();
  void EndRename(bool Cancel);
  void NewFolder();
  void CheckAutoScroll(int Y);
  // Files dropped by another program on the frame (Point in the list's
  // client coordinates, or outside it).
  void ShellDrop(HDROP Drop);

  void Dispatch(TMessage& Message) override;

  TEdit* RenameEdit = nullptr;
  TFileMenuItem* RenameItem = nullptr;  // the line the rename edit was opened on
  bool RenameModified = false;  // the user changed the rename edit's text

  PItemIDList StartIDList = nullptr;
  std::string FolderPath;
  std::string FolderPathSlash;
  std::string FilterText;
  TFileMenuItem* HotItem = nullptr;
  TFileMenuItem* DropTarget = nullptr;
  PItemIDList HotItemIDList = nullptr;
  PItemIDList DropTargetIDList = nullptr;
  int ExtensionX = 0;
  int LineHeight = 18;
  TColor ColorBorder = 0;
  TColor ColorHidden = 0;
  TColor TextColor = 0;
  int IconSize = 16;
  int ContextY = 0;
  int MenuWidth = 0;
  int MenuHeight = 0;
  TWinFolder* Folder = nullptr;
  TFileMenuList* Items = nullptr;
  TStringList* FilterList = nullptr;
  bool FilterActive = false;
  bool SkipContextMenu = false;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void BoundsChanged() override;

private:
  void WireFrame();
  bool IsHotSelected() const;
  void ShowProperties(LPCITEMIDLIST IDList);
  void WMContextMenu(TMessage& Message);
  void WMRButtonDblClk(TMessage& Message);
  bool DragCheck(TShiftState Shift, int X, int Y);
  void CommitRename();

  void ApplyOptions();
  void FillLines();
  void PaintScrollBar();
  TRect ScrollThumb() const;
  void ScrollBy(int Pixels);

  TMenuOwner* FMenuOwner;
  int FPosition = 0;
  int FThumbGrab = -1;  // where the thumb was taken (pointer y - thumb top), -1: not dragged
  bool FPainting = false;
  // A folder is being read: the screen is painted meanwhile, and the folder
  // is not read again from inside that read.
  bool FBuilding = false;
};

// Which side of its owner form a frame takes: 0 inside the (maximised) form,
// 1 below, 2 above, 3 right, 4 left.
int FileMenuSide(const TRect& OwnerForm, int ScreenWidth, int ScreenHeight, bool InMaximisedForm);

// What the placement of a frame knows. RequestedY is the requested position's
// Y, which takes an edge marker when the frame is put against the form's edge.
struct TFrameFit {
  int Side = 1;
  TPoint Anchor;        // the anchor point: screen coordinates, the form's client ones on side 0
  TRect OwnerForm;      // the owner form's bounds
  TRect WorkArea;
  int Width = 0;        // the frame's size
  int Height = 0;
  bool Reset = false;
  bool Requested = false;
  // Side 0 only: the owner form's client size, and the bottom of its lowest
  // visible child (Low(Integer) when none).
  int ClientWidth = 0;
  int ClientHeight = 0;
  int LowestChild = 0;
};
// The frame's top-left corner; RequestedY takes an edge marker when the
// frame is put on the owner's edge.
TPoint PlaceFileMenuFrame(const TFrameFit& Fit, int& RequestedY);

class TMenuOwner : public TForm {
public:
  static TMenuOwner* Build(TControl* AOwner, LPCITEMIDLIST IDList, TSortFlags SortFlags, const std::string& Filter);
  ~TMenuOwner() override;

  void UpdatePosition(bool Reset);
  void BringFrameToFront(bool FocusOwner);
  void FocusMenu(bool MovePointer);
  void CloseMenu();
  void FireDragStatus(bool Dragging);

  void ButtonClick(TObject* Sender);
  // The end of a drag out of the menu, with or without a drop.
  void btCloseEndDrag(TObject* Sender, TObject* Target, int X, int Y);
  void DoubleClick(TObject* Sender);
  void pnCurrentFolderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void pnCurrentFolderContextMenu(TObject* Sender);
  // Moving the frame by its caption.
  void CaptionMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  // The caption's text fitted to the panel (the path's end when the option asks).
  void FitCaption();

  TButton* btDoRename = nullptr;
  TButton* btCancel = nullptr;
  TColorIconButton* btParent = nullptr;
  TPanelEx* pnCurrentFolder = nullptr;
  TCloseButton* btClose = nullptr;
  TForm* OwnerForm = nullptr;
  TPoint RequestedPos{0, 0};
  bool InMaximisedForm = false;
  bool Placed = false;
  TNotifyEvent OnMenuClosed;
  std::function<void(TObject* Sender, bool Dragging)> OnDragStatus;
  TNotifyEvent OnLaunched;
  TNotifyEvent OnLeaveMenu;
  TNotifyEvent OnContextMenu;
  TNotifyEvent OnDropFiles;
  TNotifyEvent OnVirtualFolderDrop;
  TFileMenu* FileMenu = nullptr;

  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

private:
  explicit TMenuOwner(TControl* AOwner);
  TPoint GetAnchorPoint();
  int ChooseSide();
  int FitHeight(int Side);
  int FitWidth(int H);
  TControl* FAnchorControl;
};

// Builds a frame for Owner; on failure the box "Cannot Open Folder" (and the
// failure's message unless it was the silent abort) and nil.
TMenuOwner* OpenFileMenu(TControl* Owner, LPCITEMIDLIST IDList, TSortFlags SortFlags, const std::string& Filter);

// The menu that keys and the file popup menus act on; the menu dragged files
// are over.
// The program-wide state of the mouse lets go of a menu that goes.
void FileMenuGone(TFileMenu* Menu);
// The auto-scroll timer runs.
bool FileMenuAutoScrolling();

extern TFileMenu* CurrentFileMenu;
extern TFileMenu* DropTargetFileMenu;
