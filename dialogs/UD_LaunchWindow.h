// The Launch Window page: the look, the behaviour, the remnant and the hot key
// of the launch window the settings dialog was opened for. Most edits act on the
// window at once; Cancel and Restore Page write back what the page found.
#pragma once
#include <string>

#include "AutoForms.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

class TLaunchWindow;

class TUD_LaunchWindow : public TAutoForm {
public:
  TUD_LaunchWindow(TComponent* AOwner, TObject* AData);
  ~TUD_LaunchWindow() override;

  TLabel* lbBorderStyle;
  TComboBox* cmBorderStyle;
  TCheckBox* ckBorderIcons;
  TCheckBox* ckAutoScroll;
  TCheckBox* ckRainbowVisible;
  TCheckBox* ckBitmapDisplay;
  TCheckBox* ckBitmapTile;
  TCheckBox* ckBitmapStretch;
  TButton* btLoadBitmap;
  TButton* btFont;
  TShape* shFontColor;
  TButton* btFormColor;
  TShape* shFormColor;
  TLabel* lbCaption;
  TEdit* edCaption;
  TCheckBox* ckCreateClock;
  TCheckBox* ckUserNameInCaption;
  TCheckBox* ckShowDateInCaption;
  TCheckBox* ckShowTimeInCaption;
  TGroupBox* grpBehaviour;
  TCheckBox* ckAutoOpen;
  TCheckBox* ckShowTaskMenu;
  TCheckBox* ckHideOnEscape;
  TCheckBox* ckHideOnLaunch;
  TCheckBox* ckAutoHideForm;
  TCheckBox* ckAutoSnap;
  TCheckBox* ckAutoArrange;
  TCheckBox* ckJustify;
  TLabel* lbHotKey;
  THotKey* edHotKey;
  TLabel* lbWindowName;
  TEdit* edWindowName;
  TGroupBox* grpRemnant;
  TButton* btRemnantColor;
  TShape* shRemnantColor;
  TLabel* lbRemnantHint;
  TEdit* edRemnantHint;
  TRadioGroup* rgRemnantPos;
  TUpDown* udRemnantOffset;
  TButton* btSaveSettingsNow;
  TButton* btOK;
  TOpenDialog* OpenDialog;

  // What the page found on its first load.
  struct TSnapshot {
    bool RainbowVisible = false;
    bool ShowBorderIcons = false;
    TFormBorderStyle BorderStyle = bsSizeable;
    int RemnantPosition = 0;
    int RemnantOffset = 0;
    std::string BaseCaption;
    bool AutoScroll = false;
    bool ShowDateInCaption = false;
    bool ShowTimeInCaption = false;
    bool UserNameInCaption = false;
    bool ShowTaskMenu = false;
    std::string Name;
    bool AutoHide = false;
    bool HideOnEscape = false;
    bool HideOnLaunch = false;
    bool AutoSnapToEdge = false;
    bool AutoArrange = false;
    bool Justify = false;
    bool AutoOpen = false;
    bool HasClock = false;
    TColor Color = clBtnFace;
    std::string BitmapName;
    bool BitmapTile = false;
    bool BitmapStretch = false;
    bool BitmapDisplay = false;
    TColor RemnantColor = clBtnFace;
  } Snapshot;
  TFont* SavedFont = nullptr;
  bool FontChanged = false;

  void UpLoadData(bool Restore) override;
  void DownLoadData(bool Restore) override;

  TLaunchWindow* Window() const;
  void UpdateControls();
  void UpdateColourShapes();
  void CheckClick(TObject* Sender);
  void cmBorderStyleChange(TObject* Sender);
  void RemnantPosClick(TObject* Sender);
  void edCaptionChange(TObject* Sender);
  void edWindowNameExit(TObject* Sender);
  void udRemnantOffsetClick(TObject* Sender, TUDBtnType Button);
  void ButtonClick(TObject* Sender);
  void LoadBitmapClick();
  void SelectRemnantPosition(int Position);
  int SelectedRemnantPosition() const;

private:
  // The settings dialog's Clock tab and the page on it go.
  void RemoveClockTab();
  // Where the remnant-offset arrows lie when the window is wide or tall.
  TRect OffsetBox;
};

// Whether the window has a clock, and giving it one or taking it away.
bool WindowHasClock(TLaunchWindow* Window);
void SetWindowCreateClock(TLaunchWindow* Window, bool Value);
