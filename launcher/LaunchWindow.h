// Launch windows: the floating windows that hold the launch buttons.
#pragma once
#include <string>

#include "Forms.h"

class TLaunchButton;

class TLaunchWindow : public TForm {
public:
  TLaunchWindow(TComponent* AOwner, const std::string& Name);
  ~TLaunchWindow() override;

  bool IsPrimary() const;
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The answer to WM_QUERYENDSESSION: 1 when the session may end.
  LRESULT QueryEndSession();

  std::string BaseCaption;
  WORD HotKey = 0;
  bool AutoOpen = true;
  bool SavedToRegistry = false;
};

// The window names, sorted; each entry's object is the open window or nil.
extern TStringList* LaunchWindows;
extern TLaunchWindow* PrimaryWindow;
extern TLaunchWindow* CurrentWindow;
extern TLaunchButton* CurrentButton;

void OpenLaunchWindows();
void ShowLaunchWindow(TLaunchWindow* Window);
void HideLaunchWindow(TLaunchWindow* Window, bool Slide);
