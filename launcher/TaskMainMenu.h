// The menu bar that the program draws itself (TXMenuBar, a tree of TXMenuItem
// objects, each owning its entry of the window's menu bar), and the task menu
// bar built on it: a Shutdown item, then one item per top-level window of the
// other programs, kept current by a 1-second timer.
#pragma once
#include <string>

#include "Classes.h"
#include "Forms.h"
#include "Graphics.h"
#include "Menus.h"

class TXMenuBar;
class TUniTimer;
class TLaunchWindow;

class TXMenuItem : public TObject {
public:
  // Takes the first free command id and adds its entry to the parent's menu,
  // in sort order when the parent is sorted.
  TXMenuItem(TXMenuItem* AParent, TXMenuBar* AMenuBar, const std::string& ACaption, bool Link = true);
  // Frees its children, leaves its parent's menu and gives its id back.
  ~TXMenuItem() override;

  virtual HICON GetIcon(bool Large);
  virtual void DrawItem(const DRAWITEMSTRUCT& DrawItemStruct, bool Framed);
  virtual void MeasureItem(MEASUREITEMSTRUCT& MeasureItemStruct);
  // A beep: a plain item does nothing.
  virtual void Click();

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  HMENU SubMenu() const { return FSubMenu; }
  void SetSubMenu(HMENU Menu);
  TBitmap* Bitmap() const { return FBitmap; }
  // The item takes the bitmap and becomes a bitmap entry.
  void SetBitmap(TBitmap* Value);
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool Value);
  bool Highlighted() const { return FHighlighted; }
  void SetHighlighted(bool Value);
  // Writes the item's entry into the parent's menu again.
  void Modify();
  void DrawItemFace(HDC DC, const TRect& R, bool Framed, int Pressed);
  // 0 without a parent; -1 when the parent does not list it.
  int IndexInParent() const;

  TXMenuBar* MenuBar = nullptr;
  TXMenuItem* Parent = nullptr;
  TXMenuItem* FirstChild = nullptr;
  TXMenuItem* Prev = nullptr;
  TXMenuItem* Next = nullptr;
  HICON SmallIcon = 0;  // freed with the item unless shared
  HICON LargeIcon = 0;
  TRect ItemRect{};  // where the item was last drawn, in window coordinates
  WORD Command = 0;
  bool Sorted = false;
  bool Stale = false;

protected:
  // A bar's root: no command id and no entry of its own.
  explicit TXMenuItem(TXMenuBar* AMenuBar);
  // Takes the command id and the entry (the constructor does, unless told not to).
  void LinkIn();
  friend class TXMenuBar;
  friend class TTaskMenuBar;

private:
  bool GoesAfter(TXMenuItem* Child);
  std::string FCaption;
  HMENU FSubMenu = 0;
  TBitmap* FBitmap = nullptr;
  bool FOwnerDraw = false;
  bool FHighlighted = false;
};

class TXMenuBar : public TComponent {
public:
  explicit TXMenuBar(TComponent* AOwner);
  // Takes the bar off its window, then frees the items.
  ~TXMenuBar() override;

  // Runs the Click of the item of the command; false when no item has it.
  virtual bool Click(WORD ACommand);
  // After a font change: every bitmap drawn again, the bar laid out again.
  virtual void Refresh();
  // The top-level item under a screen point; nullptr for none.
  TXMenuItem* ItemAtPoint(TPoint ScreenPoint);
  TXMenuItem* ItemByIndex(int Index);
  HMENU MenuHandle() const;
  TForm* OwnerForm() const;
  TFont* Font() const;

  TXMenuItem* RootItem = nullptr;
  int ItemHeight = 0;
  bool Locked = false;
  bool UpdatePending = false;

protected:
  // A descendant makes its own root.
  TXMenuBar(TComponent* AOwner, bool MakeRoot);
};

void UpdateMenuBar(TXMenuBar* Bar);
void LockUpdate(TXMenuBar* Bar, bool Lock);
// Draws the item at its ItemRect on DC, with the pressed look while it is highlighted.
void RepaintItem(TXMenuItem* Item, HDC DC, bool Framed);
// Draws the item's bitmap (and, Recursive, its children's) anew.
void RenderBitmaps(TXMenuItem* Item, bool Recursive);
void MarkStale(TXMenuItem* Item);
// Frees the stale children; true (and the item freed) when it and all below it were stale.
bool SweepStale(TXMenuItem* Item);
TXMenuItem* FindItemByCommand(TXMenuItem* Item, WORD ACommand);

// The shared icons (never freed by items).
extern HICON WinLogoIcon, WinLogoSmallIcon, InfoLargeIcon, InfoSmallIcon;
extern TBits* MenuCommandIds;
void TaskMainMenuInitialization();
void TaskMainMenuFinalization();

// ---- The task menu bar.

class TTaskMenuItem : public TXMenuItem {
public:
  TTaskMenuItem(TXMenuItem* AParent, TXMenuBar* AMenuBar, const std::string& ACaption, HWND AWindow,
                DWORD AThreadId);
  ~TTaskMenuItem() override;
  HICON GetIcon(bool Large) override;
  // Activates its window, or minimises it when it was the one in front.
  void Click() override;

  HWND Window = 0;
  DWORD ThreadId = 0;

protected:
  friend class TTaskMenuBar;
  explicit TTaskMenuItem(TXMenuBar* AMenuBar) : TXMenuItem(AMenuBar) {}
};

class TTaskMenuBar : public TXMenuBar {
public:
  explicit TTaskMenuBar(TComponent* AOwner);
  ~TTaskMenuBar() override;

  bool Click(WORD ACommand) override;
  void Refresh() override;
  // The timer's tick: the list made current.
  void RefreshTasks(TObject* Sender);
  // The timer runs only while the bar's window is shown.
  void OwnerShown(bool Shown);

  TUniTimer* Timer = nullptr;
  TTaskMenuItem* ShutdownItem = nullptr;
  HWND SystemMenuWindow = 0;
};

// The right-click menu of an item: the task window's system menu, or the
// shut-down menu for the Shutdown item.
void ShowItemMenu(TTaskMenuItem* Item);
void ShowShutdownMenu(TTaskMenuBar* Bar);
void PaintShutdownItem(TTaskMenuBar* Bar);
void MoveSmallWindowsClear(TLaunchWindow* Window);
std::string ShortenTaskCaption(const std::string& Caption);
void ActivateOrMinimiseTask(HWND Window);

extern TList* TaskWindowList;
extern HWND ProgramManagerWindow;
extern HWND LastForegroundTask;
extern bool RefreshToggle;
extern int ActiveCountdown;

// The highlighted item of the window's bar (nullptr: none).
void SetHotTaskItem(TLaunchWindow* Window, TTaskMenuItem* Item);

// The launch window's messages that concern its task menu bar; true when the
// message has been handled.
bool TaskMenuBarMessage(TLaunchWindow* Window, TMessage& Message);
