// The tabbed settings dialog: one page per part of the settings, opened for a
// launch window at a chosen page. Each page is loaded on its first visit; Done
// commits every visited page, Cancel puts every visited page back.
#pragma once
#include <functional>

#include "AutoForms.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

class TLaunchWindow;

enum TDialogPage : unsigned char {
  dpAbout = 0,
  dpClock = 1,
  dpFileMenus = 2,
  dpLaunchButton = 3,
  dpLaunchWindow = 4,
  dpOptions = 5,
  dpSystemInfo = 7
};

class TUniversalDialog : public TAutoForm {
public:
  // Data: the launch window the dialog is for.
  TUniversalDialog(TComponent* AOwner, TObject* AData);

  TPageControl* PageControl = nullptr;
  TTabSheet* tbAbout = nullptr;
  TTabSheet* tbClock = nullptr;
  TTabSheet* tbFileMenus = nullptr;
  TTabSheet* tbLaunchButton = nullptr;
  TTabSheet* tbLaunchWindow = nullptr;
  TTabSheet* tbOptions = nullptr;
  TTabSheet* tbSystemInfo = nullptr;
  TButton* btHelp = nullptr;
  TButton* btRestorePage = nullptr;
  TButton* btCancel = nullptr;
  TButton* btDone = nullptr;
  TPanel* pnStatus = nullptr;
  // The page shown in the active sheet, and whether the last lookup made it.
  TAutoForm* CurrentPage = nullptr;
  bool PageIsNew = false;

  // True at once after Cancel; else every page's CanClose, in order.
  bool CanClose() override;
  void PageControlChange(TObject* Sender);
  TAutoForm* FindOrCreatePage(TDialogPage Page, TObject* Model);
  void SetCurrentPage(TAutoForm* Page);
  void ButtonClick(TObject* Sender);
  // Ends a form running inside the current page through its default (or
  // cancel) button; true when a button was clicked.
  bool ClickSubFormButton(bool Default);
  void PageCaptionChanged(TObject* Sender);
  void FormHint(TObject* Sender);
  // The sheet of a page (nil when the sheet was removed).
  TTabSheet* SheetOf(TDialogPage Page) const;
  void Dispatch(TMessage& Message) override;

private:
  void WMSysCommand(TMessage& Message);
};

constexpr WPARAM SC_CONTEXTHELP = 0xF180;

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

// The page forms of the sheets (UniversalDialog_Pages.cpp): a new page of
// that kind for Model, and the first page of that kind the dialog owns.
TAutoForm* CreateDialogPage(TDialogPage Page, TComponent* Owner, TObject* Model);
TAutoForm* FindDialogPage(const TComponent* Owner, TDialogPage Page);
// Tests: pages of their own making in place of the real ones (nil: the real ones).
using TDialogPageFactory = std::function<TAutoForm*(TDialogPage Page, TComponent* Owner, TObject* Model)>;
void SetDialogPageFactoryForTest(TDialogPageFactory Factory);
