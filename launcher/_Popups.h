// The main form: the start-up splash, the owner of the popup menus and of the
// display timer, the receiver of the activation message.
#pragma once
#include "Forms.h"
#include "UniversalTimer.h"
#include "WinUser.h"

class TfmPopups : public TForm {
public:
  explicit TfmPopups(TComponent* AOwner);
  ~TfmPopups() override;

  TUniTimer* DisplayTimer = nullptr;
  TDateTime LastMinimiseTime = 0;

  void FormClick(TObject* Sender);
  void DisplayTimerTimer(TObject* Sender);
  void AppMessage(MSG& Msg, bool& Handled);
  void ShowCurrentWindow();

public:
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

private:
  void WMQueryEndSession(TMessage& Message);
  void WMActivateApp(TMessage& Message);
};

extern TfmPopups* fmPopups;
// The registered message by which a second start hands over ("QRBActivate").
extern UINT ActivateMessage;
extern HWND RunningInstanceWindow;
// A top-level window of class "TfmPopups" captioned "Lumorra".
bool FindRunningInstance();
extern bool SplashRaised;
