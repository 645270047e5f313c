// Launch windows: the floating windows that hold the launch buttons.
#pragma once
#include <functional>
#include <string>

#include "Forms.h"
#include "QelLibrary.h"

class TLaunchButton;

enum TRemnantPosition : unsigned char { rpTopLeft, rpBottomRight, rpAutomatic, rpOff };

class TLaunchWindow : public TFormEx {
public:
  TLaunchWindow(TComponent* AOwner, const std::string& Name);
  ~TLaunchWindow() override;

  bool IsPrimary() const;
  bool IsHorizontal() const { return Height() < Width(); }
  void UpdateCaption();
  void SetShowDateInCaption(bool Value);
  void SetShowTimeInCaption(bool Value);
  void SetUserNameInCaption(bool Value);
  void SetHotKey(WORD ShortCut);
  void RegisterWindowHooks();
  void SetShowBorderIcons(bool Value);
  void SetBorderStyle(TFormBorderStyle Value);
  bool GetAutoOpen() const;
  void SetRemnantPosition(TRemnantPosition Value) { RemnantPosition = Value; }
  void RenameWindow(const std::string& NewName);
  void GetNormalBounds(TRect& R) const;

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The answer to WM_QUERYENDSESSION: 1 when the session may end.
  LRESULT QueryEndSession();

  int RemnantOffset = 0;
  TRemnantPosition RemnantPosition = rpTopLeft;
  bool SavedToRegistry = false;
  WORD HotKey = 0;
  std::string ComposedCaption;
  bool ShowDateInCaption = false;
  bool ShowTimeInCaption = false;
  bool UserNameInCaption = false;
  bool Aligned = false;
  bool Deleting = false;
  int ColourDepth = 0;
  bool ShowBorderIcons = false;
  bool AutoOpen = false;
  std::string BaseCaption;
  bool HideOnEscape = false;
  bool HideOnLaunch = false;
  bool AutoSnapToEdge = false;
  bool AutoArrange = false;
  bool Justify = false;
  TPoint MouseDownPos;
  int MoveCursor = 0;
  int ButtonCursor = 0;
};

// The window names, sorted; each entry's object is the open window or nil.
extern TStringList* LaunchWindows;
extern TLaunchWindow* PrimaryWindow;
extern TLaunchWindow* CurrentWindow;
extern TLaunchButton* CurrentButton;

void OpenLaunchWindows();
TLaunchWindow* GetLaunchWindow(const std::string& Name);
TLaunchWindow* NewLaunchWindow();
void DeleteLaunchWindow(const std::string& Name);
void SaveAllSettings(bool IncludeAlarms);
using TLaunchButtonCallback = std::function<bool(TLaunchButton* Button, void* Arg)>;
bool ForEachLaunchButton(const TLaunchButtonCallback& Callback, void* Arg);
// A point relative to Control becomes a point in Window's client area.
void ControlOffset(TLaunchWindow* Window, TControl* Control, int& X, int& Y);

void ShowLaunchWindow(TLaunchWindow* Window);
void HideLaunchWindow(TLaunchWindow* Window, bool Slide);
