/*
 * Runs the tabbed dialog from opening to result. ShowUniversalDialog creates it, drops the sheets
 * that have nothing to edit and shows it modally. Choosing a tab leads to PageControlChange, which
 * finds or builds the page form, embeds it in the sheet and makes it CurrentPage. The buttons act
 * through CurrentPage or, for Done and Cancel, on the pages together, but a form open inside the
 * page is ended first. A file-level pointer to the open dialog keeps a second one from opening.
 */
#include "UniversalDialog.h"

#include "AlarmClock.h"
#include "FileMenuOptions.h"
#include "LaunchButton.h"
#include "LaunchWindow.h"
#include "MessageBoxes.h"
#include "Options.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "WinUser.h"

namespace {

// Set by ShowUniversalDialog and cleared when that call ends.
TUniversalDialog* UniversalDialog = nullptr;

TObject* ClockOf(TLaunchWindow* W) { return W ? W->Clock : nullptr; }

// Ties a page kind to the dialog field that holds its sheet. The member pointer lets one table
// serve for building the sheets, finding a sheet and finding the page of the active tab.
struct TSheetInfo {
  TDialogPage Page;
  TTabSheet* TUniversalDialog::*Sheet;
  const char* Name;
  const char* Caption;
};

// The row order is the order in which the tabs are added. Lookups compare Page and never index by
// it, since the enum skips the value 6.
const TSheetInfo Sheets[] = {
    {dpAbout, &TUniversalDialog::tbAbout, "tbAbout", "About"},
    {dpClock, &TUniversalDialog::tbClock, "tbClock", "Clock"},
    {dpFileMenus, &TUniversalDialog::tbFileMenus, "tbFileMenus", "File Menus"},
    {dpLaunchButton, &TUniversalDialog::tbLaunchButton, "tbLaunchButton", "Launch Button"},
    {dpLaunchWindow, &TUniversalDialog::tbLaunchWindow, "tbLaunchWindow", "Launch Window"},
    {dpOptions, &TUniversalDialog::tbOptions, "tbOptions", "Options"},
    {dpSystemInfo, &TUniversalDialog::tbSystemInfo, "tbSystemInfo", "System"},
};

// The buttons share one handler, which tells them apart by comparing Sender with the dialog's
// fields.
TButton* DialogButton(TUniversalDialog* D, const char* Name, const char* Caption, int Left, const char* Hint) {
  auto* b = new TButton(D);
  b->SetName(Name);
  b->SetParent(D);
  b->SetCaption(Caption);
  b->SetBounds(Left, 286, 92, 24);
  b->Hint = Hint;
  b->SetTabStop(true);
  b->OnClick = [D](TObject* Sender) { D->ButtonClick(Sender); };
  return b;
}

}  // namespace

TUniversalDialog::TUniversalDialog(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetCaption("Universal Dialog");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biHelp);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetClientWidth(510);
  SetClientHeight(336);
  SetShowHint(true);

  PageControl = new TPageControl(this);
  PageControl->SetName("PageControl");
  PageControl->SetParent(this);
  // The client height of 336 is split into pages up to 280, buttons from 286 to 310 and the status
  // line from 314.
  PageControl->SetBounds(0, 0, 510, 280);
  PageControl->SetTabStop(true);
  PageControl->OnChange = [this](TObject* Sender) { PageControlChange(Sender); };
  // Entering the control counts as a change too, so the first page can be built without a tab
  // switch. A later call for the same tab finds the existing page and skips the set-up.
  PageControl->OnEnter = [this](TObject* Sender) { PageControlChange(Sender); };
  for (const TSheetInfo& s : Sheets) {
    auto* sheet = new TTabSheet(this);
    sheet->SetName(s.Name);
    sheet->SetCaption(s.Caption);
    sheet->SetPageControl(PageControl);
    this->*s.Sheet = sheet;
  }
  btHelp = DialogButton(this, "btHelp", "&Help", 8, "Click to view help on this page. (You may also press function key F1.)");
  btRestorePage = DialogButton(this, "btRestorePage", "Restore &Page", 108,
                               "Click to restore this page to previous settings.");
  btCancel = DialogButton(this, "btCancel", "&Cancel", 310, "Click to close this dialog and discard changes to all pages.");
  btCancel->Cancel = true;
  btDone = DialogButton(this, "btDone", "&Done ", 410, "Click to close this dialog and keep changes made to all pages.");

  pnStatus = NewStatusLine(this, 336 - 22, 510, 22, -15);
  DoCreate();
}

// Gives null for a sheet ShowUniversalDialog removed, because the row still matches but its field
// was cleared. A page with no row in the table falls back to the About sheet.
TTabSheet* TUniversalDialog::SheetOf(TDialogPage Page) const {
  for (const TSheetInfo& s : Sheets)
    if (s.Page == Page) return this->*s.Sheet;
  return tbAbout;
}

bool TUniversalDialog::CanClose() {
  // Cancel discards the edits, so no page may hold the dialog open with an invalid entry.
  if (PageModalResult() == mrCancel) return true;
  // Only owned page forms are asked, and the first refusal ends the loop, so later pages are not
  // asked.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* p = dynamic_cast<TAutoForm*>(Components(i)); p && !p->CanClose()) return false;
  return true;
}

// Makes the page of the active tab current. Only a page built in this very call goes through the
// embedding and loading steps; one visited before is just focused again.
void TUniversalDialog::PageControlChange(TObject* Sender) {
  auto* w = dynamic_cast<TLaunchWindow*>(Data);
  if (Sender != PageControl || !w) return;
  TTabSheet* sheet = PageControl->ActivePage();
  TAutoForm* page = nullptr;
  PageIsNew = false;
  for (const TSheetInfo& s : Sheets) {
    // The test on sheet must stay: removed sheets have null fields, and a null active page would
    // otherwise match them.
    if (!sheet || this->*s.Sheet != sheet) continue;
    TObject* model = nullptr;
    switch (s.Page) {
      case dpClock: model = ClockOf(w); break;
      case dpFileMenus: model = FileMenuOptions; break;
      case dpLaunchButton: model = CurrentButton; break;
      case dpLaunchWindow: model = w; break;
      // About and System have no model of their own and get the program options, like the Options
      // page.
      default: model = Options; break;
    }
    page = FindOrCreatePage(s.Page, model);
  }
  if (sheet) SetCurrentPage(page);
  if (CurrentPage && PageIsNew) {
    TAutoForm* p = CurrentPage;
    p->OnCaptionChanged = [this](TObject* S) { PageCaptionChanged(S); };
    p->HideDialogButtons();
    // From here to SetParent the form is turned from a window of its own into a borderless child
    // at the sheet's top left corner.
    p->SetBorderStyle(bsNone);
    p->SetTop(0);
    p->SetLeft(0);
    p->SetPosition(poDesigned);
    p->SetParent(sheet);
    p->CloseOnModalResult = false;
    // The page loads here, once: the focus coming back into the page later
    // (another visit of its tab) must not take a new snapshot over the edits.
    TNotifyEvent activate = p->OnActivate;
    // The sender marks the one wanted load: the direct call below passes PageControl, while an
    // activation with another sender is ignored.
    p->OnActivate = [this, activate](TObject* S) {
      if (S == PageControl && activate) activate(S);
    };
    if (activate) p->OnActivate(PageControl);
    else p->Show();
  }
  // With no page, or a page without data, the focus goes to Done.
  TWinControl* focus = CurrentPage && CurrentPage->Data ? static_cast<TWinControl*>(CurrentPage) : btDone;
  // Before the dialog shows, the focus waits for it.
  SetActiveControl(focus);
  if (Showing()) SetFocusSafe(focus);
  PageCaptionChanged(this);
}

// Model matters only for a new page. A page found again keeps the one it was built with.
TAutoForm* TUniversalDialog::FindOrCreatePage(TDialogPage Page, TObject* Model) {
  if (TAutoForm* p = FindDialogPage(this, Page)) {
    PageIsNew = false;
    return p;
  }
  PageIsNew = true;
  return CreateDialogPage(Page, this, Model);
}

void TUniversalDialog::SetCurrentPage(TAutoForm* Page) {
  if (Page != CurrentPage) {
    // Must run before CurrentPage changes, because ClickSubFormButton searches the current page.
    // It cancels a form still open in the page being left.
    ClickSubFormButton(false);
    CurrentPage = Page;
  }
}

bool TUniversalDialog::ClickSubFormButton(bool Default) {
  if (!CurrentPage) return false;
  // Only a form that runs inside the page now (one released a moment ago may
  // still be there), also when a new tab has hidden the page already.
  TForm* sub = nullptr;
  for (int i = 0; i < CurrentPage->ComponentCount() && !sub; ++i)
    if (auto* f = dynamic_cast<TForm*>(CurrentPage->Components(i)); f && f->Visible()) sub = f;
  if (!sub) return false;
  // Only the form's direct controls are searched; a button nested in a panel is not found, and the
  // result is then false as if no form were open.
  for (int i = 0; i < sub->ControlCount(); ++i) {
    auto* b = dynamic_cast<TButton*>(sub->Controls(i));
    if (b && (Default ? b->Default() : b->Cancel)) {
      b->Click();
      return true;
    }
  }
  return false;
}

void TUniversalDialog::ButtonClick(TObject* Sender) {
  if (Sender == btDone) {
    // Done is then spent on the inner form: the dialog stays open and needs a second click. Cancel
    // and Restore Page work the same way.
    if (ClickSubFormButton(true)) return;
    // All pages are asked before any is committed, so a refusal leaves nothing half stored.
    if (!CanClose()) return;
    DownLoadAll(false);
    SetPageModalResult(mrOk);
  } else if (Sender == btCancel) {
    if (ClickSubFormButton(false)) return;
    DownLoadAll(true);
    SetPageModalResult(mrCancel);
  } else if (Sender == btRestorePage) {
    if (ClickSubFormButton(false)) return;
    // Restores the current page alone; other visited pages keep their edits.
    if (CurrentPage) CurrentPage->UpLoadData(true);
  } else if (Sender == btHelp) {
    if (CurrentPage) CurrentPage->AutoHelp();
  }
  // While the dialog stays open, the focus goes back from the button to the page.
  if (CurrentPage && ModalResult() == mrNone) SetActiveControl(CurrentPage);
}

void TUniversalDialog::PageCaptionChanged(TObject*) {
  SetCaption(CurrentPage ? CurrentPage->Caption() : std::string("Error !!!"));
}

void TUniversalDialog::FormHint(TObject*) {
  ShowHintInStatusLine(this, pnStatus);
}

void TUniversalDialog::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_SYSCOMMAND) {
    WMSysCommand(Message);
    return;
  }
  TAutoForm::Dispatch(Message);
}

// The close box goes through the Cancel button, so it too ends an inner form first. Other commands
// go straight to the base class, since calling this class's Dispatch would lead back here.
void TUniversalDialog::WMSysCommand(TMessage& Message) {
  if (Message.WParam == SC_CLOSE) btCancel->Click();
  else if (Message.WParam == SC_CONTEXTHELP) btHelp->Click();
  else TAutoForm::Dispatch(Message);
}

TUniversalDialog* ActiveUniversalDialog() { return UniversalDialog; }

bool UniversalDialogAlreadyOpen() {
  if (!UniversalDialog) return false;
  SetFocusSafe(UniversalDialog);
  ShowInformation("The Universal Dialog is no longer modal.\rYou are advised to close and reopen it.");
  return true;
}

int ShowUniversalDialog(TDialogPage Page, TLaunchWindow* LaunchWindow) {
  // The open dialog is checked first, so the user gets the message even when LaunchWindow is null.
  if (UniversalDialogAlreadyOpen() || !LaunchWindow) return 0;
  // A passing text in the caption bar goes while the dialog is open.
  if (!LaunchWindow->ComposedCaption.empty()) LaunchWindow->SetCaption(LaunchWindow->ComposedCaption);
  TUniversalDialog* d = new TUniversalDialog(Application, LaunchWindow);
  UniversalDialog = d;
  // The destructor runs on every way out, an exception included, so the pointer never stays set
  // after the dialog is over.
  struct TEnd {
    TUniversalDialog* D;
    ~TEnd() {
      D->Release();
      UniversalDialog = nullptr;
    }
  } end{d};
  // Without a current button there is nothing to edit. The field is cleared with the sheet because
  // SheetOf and PageControlChange still read it through the table.
  if (!CurrentButton) {
    delete d->tbLaunchButton;
    d->tbLaunchButton = nullptr;
  }
  if (!ClockOf(LaunchWindow)) {
    delete d->tbClock;
    d->tbClock = nullptr;
  }
  // Declared after end and so destroyed before it: the handler, which uses d, goes before the
  // dialog is released.
  TApplicationHintHandler hints([d](TObject* Sender) { d->FormHint(Sender); });
  d->PageControl->SetActivePage(d->SheetOf(Page));
  // The page is built when the page control first has the focus (the first
  // control of the dialog), or else as the dialog shows.
  d->OnShow = [d](TObject*) {
    if (!d->CurrentPage) d->PageControlChange(d->PageControl);
  };
  return d->ShowModalDialog();
}

// Setting Checked fires OnClick just as a user's click does. The handler is taken off and put back
// so that loading a value does not pass for an edit.
void SetCheckedQuietly(TCheckBox* CheckBox, bool Value) {
  TNotifyEvent click = CheckBox->OnClick;
  CheckBox->OnClick = nullptr;
  CheckBox->SetChecked(Value);
  CheckBox->OnClick = click;
}
