// Common controls: page controls with their tab sheets, up-down buttons, hot-key
// fields; drawn by the stand-in in the manner of Windows 95.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Menus.h"
#include "StdCtrls.h"

class TPageControl;

// One page of a page control: its caption is the tab's text. A sheet shows only
// while it is its page control's active page.
class TTabSheet : public TCustomControl {
public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  // Moves the sheet to another page control (nullptr: none); its tab goes last.
  void SetPageControl(TPageControl* Value);
  // The sheet's place among its page control's tabs (-1 without one).
  int PageIndex() const;
  void SetParent(TWinControl* AParent) override;
  void Paint() override;

protected:
  void TextChanged() override;

private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
};

// Tabs along the top and the active sheet below them. Unlike the platform's tab
// widget it may have no active page while it has tabs (ActivePage nullptr), and
// OnChange runs only when the user picks a tab (a click, Ctrl+Tab, or the arrow
// keys while it has the focus), never when the program sets ActivePage. A sheet
// that goes away takes its tab with it; when it was the active one the next tab
// becomes active.
class TPageControl : public TCustomControl {
public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int Index) const { return FPages.at(static_cast<size_t>(Index)); }
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Value);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // The sheet after (or before) Current in tab order, wrapping round.
  TTabSheet* FindNextPage(TTabSheet* Current, bool GoForward) const;
  // The user's move to the next or previous tab: OnChange follows.
  void SelectNextPage(bool GoForward);
  // The area the sheets take, inside the frame below the tabs.
  TRect DisplayRect() const;
  // The tab's rectangle in the control (an empty one for an unknown sheet).
  TRect TabRect(int Index) const;
  // The tab under a point of the client area (-1: none).
  int IndexOfTabAt(int X, int Y) const;

  TNotifyEvent OnChange;

  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void BoundsChanged() override;
  void FontChanged() override;
  virtual void Change();

private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void UserSelect(TTabSheet* Page);
  void LayoutPages();
  int TabHeight() const;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  bool FDestroying = false;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udVertical, udHorizontal };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

// Two small arrow buttons. A press (and its repeats while held) steps Position by
// Increment within Min..Max (round to the other end with Wrap), shows the new
// position in the Associate's text and then runs OnClick with the arrow that was
// pressed (btNext: up or right). Setting Position in code runs nothing. With an
// Associate the buttons stand at its right side, its height.
class TUpDown : public TCustomControl {
public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Increment = 1;
  bool Wrap = false;
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation Value);
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  TUDClickEvent OnClick;
  // What a press of the arrow does (tests, the keys).
  void Press(TUDBtnType Button);
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  struct Impl;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void EnabledChanged() override;

private:
  friend struct Impl;
  TUDBtnType ButtonAt(int X, int Y) const;
  void ShowPosition();
  void PlaceBesideAssociate();
  Impl* FImpl;
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  TUDOrientation FOrientation = udVertical;
  TWinControl* FAssociate = nullptr;
  int FPressed = -1;  // the arrow held down (-1: none)
};

// Which key combinations a hot-key field refuses; it adds Modifiers to them.
enum THKInvalidKey { hcNone = 1, hcShift = 2, hcCtrl = 4, hcAlt = 8, hcShiftCtrl = 16, hcShiftAlt = 32,
                     hcCtrlAlt = 64, hcShiftCtrlAlt = 128 };
using THKInvalidKeys = int;  // a set of THKInvalidKey
enum THKModifier { hkShift = 1, hkCtrl = 2, hkAlt = 4, hkExt = 8 };
using THKModifiers = int;  // a set of THKModifier

// A field that shows a key combination ("Ctrl + Alt + A", "None") and takes the
// one the user presses while it has the focus; Backspace, Delete and Space
// without a modifier clear it. A combination among InvalidKeys gets Modifiers
// added. HotKey is a ShortCut word (key | scShift | scCtrl | scAlt).
class THotKey : public TCustomControl {
public:
  explicit THotKey(TComponent* AOwner);
  TShortCut HotKey() const { return FHotKey; }
  void SetHotKey(TShortCut Value);
  THKInvalidKeys InvalidKeys() const { return FInvalidKeys; }
  void SetInvalidKeys(THKInvalidKeys Value);
  THKModifiers Modifiers() const { return FModifiers; }
  void SetModifiers(THKModifiers Value);
  // The text the field shows for a combination.
  static std::string HotKeyText(TShortCut Value);
  void Paint() override;
  void Dispatch(TMessage& Message) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;

private:
  TShortCut Validated(TShortCut Value) const;
  TShortCut FHotKey = 0;
  TShiftState FHeld = 0;  // modifiers held while no key is chosen yet
  THKInvalidKeys FInvalidKeys = hcNone | hcShift;
  THKModifiers FModifiers = hkAlt;
};
