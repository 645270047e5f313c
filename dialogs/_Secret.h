// The about-the-author form: runs inside the About page, where its colour
// schemes (or any colour, by a double click on them) are previewed at once.
#pragma once
#include "AutoForms.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "StdCtrls.h"

// The colour of each scheme of the form's radio group: Coal, Ruby, Emerald, Sapphire.
extern const TColor ColourSchemes[4];

class TFM_SecretForm : public TAutoHelpForm {
public:
  // The form's own radio group: a double click on it runs its OnDblClick.
  class TRadioGroup : public ::TRadioGroup {
  public:
    explicit TRadioGroup(TComponent* AOwner) : ::TRadioGroup(AOwner) {}
    void Dispatch(TMessage& Message) override;
  };

  explicit TFM_SecretForm(TComponent* AOwner);

  TLabel* lbAuthor;
  TMemo* mmDetails;
  TRadioGroup* rgColors;
  TButton* btOK;
  TButton* btCancel;
  TColor CurrentColour = clNavy;
  TColor SavedColour = clNavy;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void rgColorsClick(TObject* Sender);
  void ColorsDblClick(TObject* Sender);
  void SetSecretColour(TColor Colour);
  void btOKClick(TObject* Sender);
  void btCancelClick(TObject* Sender);
};
