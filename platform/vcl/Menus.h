// Popup menus of the class library, and the platform's popup-menu calls beneath
// them (menu handles, TrackPopupMenuEx, the menu messages).
//
// A menu is a tree of TMenuItem objects. Every item has a command id of its own;
// an item with sub-items is a sub-menu with a menu handle (the root's handle is
// the menu's). TrackPopupMenuEx shows a menu and tells its owner window what
// happens as Windows does: WM_INITMENUPOPUP before a sub-menu opens (with its
// handle; the menu itself gets none, its owner prepared it before the call, so
// OnPopup runs once), WM_MENUSELECT while the pointer or the keys move over the items (an
// item by command id, a sub-menu by its index with MF_POPUP, a separator or
// nothing with command 0, the menu's close with 0xFFFF and no handle), WM_HELP
// for F1, and the chosen command as a posted WM_COMMAND after the call returned.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Controls.h"
#include "WinHelp.h"
#include "WinUser.h"

using HMENU = std::uintptr_t;

// ---- The platform's popup-menu calls.

constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000, TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000, TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;

// rcExclude is a rectangle of the screen that the menu must leave uncovered.
struct TPMPARAMS {
  UINT cbSize = sizeof(TPMPARAMS);
  RECT rcExclude;
};
static_assert(sizeof(TPMPARAMS) == 20);

// Menu item flags (the high word of WM_MENUSELECT's wParam among them).
constexpr UINT MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400;
constexpr UINT MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010;
constexpr UINT MF_HILITE = 0x0080, MF_OWNERDRAW = 0x0100, MF_SEPARATOR = 0x0800, MF_DEFAULT = 0x1000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// WM_HELP for a menu item (HELPINFO_MENUITEM): iCtrlId is the command id (0 for a
// sub-menu or a separator), hItemHandle the handle of the menu holding the item.

constexpr LONG ERROR_INVALID_MENU_HANDLE = 1401;

// Shows the menu at (X, Y) until an item is chosen or the menu is dismissed,
// placed by its alignment flags and moved so that it fits the screen and leaves
// Params->rcExclude uncovered: to the side of the rectangle, or above or below
// it with TPM_VERTICAL. Timers and posted messages keep running meanwhile. With
// TPM_RETURNCMD the chosen command is returned (0 for none) and not posted;
// otherwise TRUE when the menu was shown, and the choice arrives later as
// WM_COMMAND. While the session ends, nothing is shown (0).
BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params);
BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int Reserved, HWND Owner, const RECT* Ignored);
// The sub-menu at a position of the menu's shown items (0 when that is no sub-menu).
HMENU GetSubMenu(HMENU Menu, int Pos);
int GetMenuItemCount(HMENU Menu);  // the items shown; -1 for a bad handle
BOOL IsMenu(HMENU Menu);

// ---- Menus made by handle (menu bars, the windows' system menus).
//
// A menu of entries, each a string, a bitmap (MF_BITMAP, the item text is the
// bitmap's handle) or drawn by the owner window (MF_OWNERDRAW, the item text is
// the item data), with a command id or a sub-menu (MF_POPUP, the id is the
// sub-menu's handle). A menu bar (CreateMenu) attached to a form with SetMenu
// lies in the form's frame below its caption, in as many rows as its entries
// need; the form grows its frame, its client area keeps its place inside it.
// The form measures and draws owner-drawn entries (WM_MEASUREITEM once per
// entry until it changes, WM_DRAWITEM with wParam 0 and ODT_MENU); a click on
// an entry with a command posts WM_COMMAND to the form, one on a sub-menu opens
// it below the entry. These menus go to TrackPopupMenuEx as the class
// library's do.

using HBITMAP = std::uintptr_t;
constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_BITMAP = 0x0004;
constexpr UINT ODT_MENU = 1;
constexpr UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2;
constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
               ODS_DEFAULT = 0x0020;

struct MEASUREITEMSTRUCT {
  UINT CtlType = ODT_MENU;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  std::uintptr_t itemData = 0;
};
struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_MENU;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HMENU hwndItem = 0;  // the menu, for a menu entry
  std::uintptr_t hDC = 0;
  RECT rcItem;
  std::uintptr_t itemData = 0;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus; a window whose bar it was has none.
BOOL DestroyMenu(HMENU Menu);
BOOL AppendMenu(HMENU Menu, UINT Flags, std::uintptr_t IdNewItem, const char* NewItem);
// Before the entry at Position (MF_BYPOSITION; past the end: appended) or
// before the entry of that command.
BOOL InsertMenu(HMENU Menu, UINT Position, UINT Flags, std::uintptr_t IdNewItem, const char* NewItem);
// By command the entry is looked for in the sub-menus too. A sub-menu that the
// entry opened and no longer opens is destroyed.
BOOL ModifyMenu(HMENU Menu, UINT Position, UINT Flags, std::uintptr_t IdNewItem, const char* NewItem);
// Takes the entry out and destroys its sub-menu.
BOOL DeleteMenu(HMENU Menu, UINT Position, UINT Flags);
// The entry's command id; -1 (as UINT) for a sub-menu or no entry.
UINT GetMenuItemID(HMENU Menu, int Pos);
// MF_ENABLED, MF_GRAYED or MF_DISABLED; returns the entry's state before, or
// -1 (as UINT) when there is no such entry.
UINT EnableMenuItem(HMENU Menu, UINT IdEnableItem, UINT Enable);
// The entry's flags (MF_GRAYED, MF_CHECKED, MF_POPUP, ...); -1 (as UINT) for none.
UINT GetMenuState(HMENU Menu, UINT Id, UINT Flags);
// A form's menu bar (0: none).
BOOL SetMenu(HWND Wnd, HMENU Menu);
HMENU GetMenu(HWND Wnd);
// The bar is laid out and measured again and its part of the frame repainted.
BOOL DrawMenuBar(HWND Wnd);
// The position of the bar's entry under a screen point; -1 for none.
int MenuItemFromPoint(HWND Wnd, HMENU Menu, POINT ScreenPoint);
// The screen rectangle of the bar's entry at a position.
BOOL GetMenuItemRect(HWND Wnd, HMENU Menu, UINT Item, RECT* Rect);
// The window's system menu, made on first use: Restore, Move, Size, Minimize,
// Maximize, a line and Close with the SC_ commands, greyed as the window's
// state says. Revert puts the entries back as they were made and returns 0.
HMENU GetSystemMenu(HWND Wnd, BOOL Revert);

// ---- Additions of the stand-in.

// Where TrackPopupMenuEx puts a menu of Width x Height on the screen rectangle
// Screen: the top left corner.
POINT PlacePopupMenu(int X, int Y, int Width, int Height, UINT Flags, const RECT* Exclude, const RECT& Screen);

// Tests: answers menus without showing them. The responder gets the menu, the
// flags and the screen rectangle the menu would take, and returns the command
// to choose (0 dismisses the menu).
using TPopupMenuResponder = std::function<UINT(HMENU Menu, UINT Flags, const RECT& Where)>;
void SetPopupMenuResponderForTest(TPopupMenuResponder Responder);
// Tests: the screen rectangle of the last menu shown or answered.
RECT LastPopupMenuRectForTest();

// ---- Shortcuts: a virtual key with the shift states in the high bits.

using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Shift+Ctrl+F5"; "" for none.
std::string ShortCutToText(TShortCut ShortCut);

// ---- Menu items and menus.

class EMenuError : public Exception { public: using Exception::Exception; };

class TMenu;

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  // Leaves its parent and frees its sub-items.
  ~TMenuItem() override;

  // "&" marks the access key ("&&" is an ampersand); "-" makes a separator.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  // The default item is shown in bold.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  // Shown after a tab unless the caption has its own tab part.
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  std::string Hint;
  int HelpContext = 0;

  // Unique in the process while the item lives.
  WORD Command() const { return FCommand; }
  // The item's sub-menu handle (made on first use).
  HMENU Handle();
  bool IsLine() const { return FCaption == "-"; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const;
  TMenuItem* Parent() const { return FParent; }
  int MenuIndex() const;
  int IndexOf(const TMenuItem* Item) const;
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Takes the item out (the caller then owns it); Delete frees nothing either.
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  // Frees every sub-item.
  void Clear();

  TNotifyEvent OnClick;
  // Runs OnClick when the item is enabled.
  virtual void Click();

  // The menu whose tree holds the item (nullptr for a loose item).
  TMenu* GetParentMenu() const;

private:
  friend class TMenu;
  std::string FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
  TShortCut FShortCut = 0;
  WORD FCommand = 0;
  HMENU FHandle = 0;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> FItems;
};

enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The root item; its sub-items are the menu's items.
  TMenuItem* Items() const { return FItems; }
  HMENU Handle() const { return FItems->Handle(); }
  // The window that menu messages of this menu concern.
  HWND WindowHandle() const { return FWindowHandle; }
  void SetWindowHandle(HWND Value) { FWindowHandle = Value; }

  // The item of a command, a sub-menu handle or a shortcut in the tree, the root included.
  TMenuItem* FindItem(std::uintptr_t Value, TFindItemKind Kind) const;
  // Clicks the item of the command; false when the tree has none.
  bool DispatchCommand(WORD ACommand);
  // Clicks the item whose sub-menu is about to open; false when the tree has none.
  bool DispatchPopup(HMENU AHandle);
  // The help context of an item, from the nearest item up the tree that has one
  // (0 when none has).
  int GetHelpContext(std::uintptr_t Value, bool ByCommand) const;

private:
  TMenuItem* FItems;
  HWND FWindowHandle = 0;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

// A popup menu. Popup fires OnPopup and shows the menu at a screen point; its
// messages go to the class library's popup list, which clicks the chosen item
// after Popup has returned and puts the hint of the item under the pointer into
// the application's hint.
class TPopupMenu : public TMenu {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  TPopupAlignment Alignment = paLeft;
  bool AutoPopup = true;
  // The control whose context menu this was (set by the control).
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;

  virtual void Popup(int X, int Y);
  // The TPM_ alignment flag of Alignment.
  UINT AlignmentFlags() const;

protected:
  void DoPopup(TObject* Sender);
};

// The popup menus that exist, in order of making (the class library's popup list).
std::vector<TPopupMenu*> PopupMenus();
