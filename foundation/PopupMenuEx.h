// Popup menus that open beside something without covering it, the list that
// receives their messages, and a panel with a context-menu event.
#pragma once
#include "Classes.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Menus.h"

// A popup menu listed in PopupListEx, whose messages go to the list's window.
class TPopupMenuEx : public TPopupMenu {
public:
  explicit TPopupMenuEx(TComponent* AOwner);
  ~TPopupMenuEx() override;
  // Fires OnPopup, then shows the menu at (X, Y) leaving Exclude (a screen
  // rectangle, or nullptr) uncovered: beside it, or above or below it when
  // Vertical. The chosen item's OnClick runs after the call has returned.
  int PopupEx(int X, int Y, bool Vertical, const TRect* Exclude);
};

// The menus of this unit, and the hidden window that receives their commands,
// sub-menu openings, item selections and help requests. The window exists while
// the list holds a menu.
class TPopupList : public TList {
public:
  void Add(TPopupMenuEx* Menu);
  void Remove(TPopupMenuEx* Menu);
  HWND Window() const { return FWindow; }
  TPopupMenuEx* Menus(int Index) const { return static_cast<TPopupMenuEx*>(Items(Index)); }

private:
  void WndProc(TMessage& Message);
  void DoWndProc(TMessage& Message);
  HWND FWindow = 0;
};

// Made at start and never freed.
extern TPopupList* PopupListEx;

// A panel whose context menu is its OnContextMenu event and nothing else (not
// even its PopupMenu, nor its parent's).
class TPanelEx : public TPanel {
public:
  explicit TPanelEx(TComponent* AOwner);
  TNotifyEvent OnContextMenu;
  void Dispatch(TMessage& Message) override;

protected:
  void WMContextMenu(TMessage& Message);
};
