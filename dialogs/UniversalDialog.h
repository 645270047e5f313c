// The tabbed settings dialog: one page per part of the settings, opened for a
// launch window at a chosen page. Each page is loaded on its first visit; Done
// commits every visited page, Cancel puts every visited page back.
#pragma once
#include "AutoForms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

class TLaunchWindow;
class TCheckBox;

enum TDialogPage : unsigned char {
  dpAbout = 0,
  dpClock = 1,
  dpFileMenus = 2,
  dpLaunchButton = 3,
  dpLaunchWindow = 4,
  dpOptions = 5,
  dpSystemInfo = 7
};

class TUniversalDialog;

// mrOk after Done, mrCancel after Cancel or the close box, 0 when no dialog
// was shown (one is open already, or LaunchWindow is no launch window).
int ShowUniversalDialog(TDialogPage Page, TLaunchWindow* LaunchWindow);
// The open dialog, or nil.
TUniversalDialog* ActiveUniversalDialog();
// True when a dialog is open; the open dialog is then brought forward and the
// user told so.
bool UniversalDialogAlreadyOpen();
// Checked set with the box's OnClick detached for the moment.
void SetCheckedQuietly(TCheckBox* CheckBox, bool Value);
