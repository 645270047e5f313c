/*
 * Builds a borderless form with a read-only text, four colour schemes and OK and Cancel, and shows
 * a colour the moment it is picked. A click on a scheme and a double click for any colour both end
 * in SetSecretColour, which recolours the form and, when the About page is its parent, that page
 * too. FormShow has to run before Cancel is used, since it stores the colour that Cancel puts
 * back. CurrentColour holds the choice afterwards.
 */
#include "_Secret.h"

#include "QelLibrary.h"
#include "UD_About.h"
#include "WinUser.h"

// rgColors finds a colour here by its item index, so the order must match the names added to the
// group: Emerald is item 2 and gives clGreen.
const TColor ColourSchemes[4] = {clBlack, clMaroon, clGreen, clNavy};

namespace {

const char* const Details =
    "Lumorra was begun by a few people who wanted\r\n"
    "their programs, folders and documents one\r\n"
    "click away, on any edge of the screen, in\r\n"
    "windows that look the way they like.\r\n"
    "\r\n"
    "It has grown one launch button at a time,\r\n"
    "with file menus, a clock and alarms, and\r\n"
    "too many options, each of them asked for\r\n"
    "by someone who used it every day.\r\n"
    "\r\n"
    "Thank you for using it. Choose a colour\r\n"
    "below for the about page and the splash.\r\n";

}  // namespace

void TFM_SecretForm::TRadioGroup::Dispatch(TMessage& Message) {
  // The double click stops here even when no handler is set; other messages go on to the library's
  // radio group.
  if (Message.Msg == WM_LBUTTONDBLCLK) {
    if (OnDblClick) OnDblClick(this);
    return;
  }
  ::TRadioGroup::Dispatch(Message);
}

TFM_SecretForm::TFM_SecretForm(TComponent* AOwner) : TAutoHelpForm(AOwner) {
  // The form released a moment ago may still hold the name.
  if (!AOwner || !AOwner->FindComponent("FM_SecretForm")) SetName("FM_SecretForm");
  SetCaption("About the Author");
  SetBorderStyle(bsNone);
  SetClientWidth(500);
  SetClientHeight(250);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  Font()->SetColor(clNavy);
  HelpContext = -1;

  lbAuthor = new TLabel(this);
  lbAuthor->SetName("lbAuthor");
  lbAuthor->SetParent(this);
  lbAuthor->SetAutoSize(false);
  lbAuthor->SetAlignment(taCenter);
  lbAuthor->SetBounds(0, 6, 500, 22);
  lbAuthor->Font()->SetName("MS Sans Serif");
  lbAuthor->Font()->SetHeight(-16);
  lbAuthor->Font()->SetStyle(fsBold | fsUnderline);
  lbAuthor->SetCaption("The Author");

  mmDetails = new TMemo(this);
  mmDetails->SetName("mmDetails");
  mmDetails->SetParent(this);
  // 12 + 476 = 488 leaves 12 pixels of the 500 free on the right, where the Cancel button ends as
  // well (413 + 75).
  mmDetails->SetBounds(12, 34, 476, 144);
  mmDetails->SetColor(clWhite);
  mmDetails->Font()->SetName("Courier New");
  mmDetails->Font()->SetHeight(-13);
  mmDetails->SetReadOnly(true);
  mmDetails->SetScrollBars(ssVertical);
  mmDetails->SetText(Details);

  rgColors = new TRadioGroup(this);
  rgColors->SetName("rgColors");
  rgColors->SetParent(this);
  rgColors->SetBounds(12, 186, 300, 52);
  rgColors->SetCaption(" Colour scheme ");
  rgColors->SetColumns(4);
  for (const char* name : {"Coal", "Ruby", "Emerald", "Sapphire"}) rgColors->Items()->Add(name);
  // Set before OnClick is assigned, so this cannot run rgColorsClick and change CurrentColour.
  rgColors->SetItemIndex(0);
  rgColors->Hint = "Choose a colour to use on the about/startup screen.";
  rgColors->OnClick = [this](TObject* S) { rgColorsClick(S); };

  btOK = new TButton(this);
  btOK->SetName("btOK");
  btOK->SetParent(this);
  btOK->SetCaption("OK");
  btOK->SetBounds(330, 204, 75, 25);
  btOK->SetDefault(true);
  btOK->Hint = "Click to close and accept colour change.";
  btOK->OnClick = [this](TObject* S) { btOKClick(S); };

  btCancel = new TButton(this);
  btCancel->SetName("btCancel");
  btCancel->SetParent(this);
  btCancel->SetCaption("Cancel");
  btCancel->SetBounds(413, 204, 75, 25);
  btCancel->Cancel = true;
  btCancel->Hint = "Click to close and discard colour change.";
  btCancel->OnClick = [this](TObject* S) { btCancelClick(S); };

  OnCreate = [this](TObject* S) { FormCreate(S); };
  OnShow = [this](TObject* S) { FormShow(S); };
  DoCreate();
}

void TFM_SecretForm::FormCreate(TObject*) {
  rgColors->OnDblClick = [this](TObject* S) { ColorsDblClick(S); };
}

void TFM_SecretForm::FormShow(TObject*) {
  // A colour outside the four schemes leaves -1, which shows no scheme as chosen.
  int index = -1;
  for (int i = 0; i < 4; ++i)
    if (ColourSchemes[i] == CurrentColour) index = i;
  rgColors->SetItemIndex(index);
  SavedColour = CurrentColour;
}

void TFM_SecretForm::rgColorsClick(TObject*) {
  int i = rgColors->ItemIndex();
  if (i >= 0 && i < 4) SetSecretColour(ColourSchemes[i]);
}

void TFM_SecretForm::ColorsDblClick(TObject*) { SetSecretColour(ChooseColourOpt(CurrentColour)); }

void TFM_SecretForm::SetSecretColour(TColor Colour) {
  CurrentColour = Colour;
  Font()->SetColor(Colour);
  mmDetails->Font()->SetColor(Colour);
  lbAuthor->Font()->SetColor(Colour);
  // Under another parent, or none, the cast gives null and only the form changes colour.
  if (auto* page = dynamic_cast<TUD_About*>(Parent())) page->SetColourScheme(Colour);
}

void TFM_SecretForm::btOKClick(TObject*) { SetModalResult(mrOk); }

void TFM_SecretForm::btCancelClick(TObject*) {
  // The preview has already changed the form and the page, so both are put back before the form
  // ends.
  SetSecretColour(SavedColour);
  SetModalResult(mrCancel);
}
