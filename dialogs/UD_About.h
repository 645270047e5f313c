// The About page: the product's title, version and pictures in the colour
// scheme of the options; also the content of the start-up splash. A left click
// with the right button held opens the about-the-author form inside it.
#pragma once
#include "AutoForms.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "StdCtrls.h"

class TUD_About : public TAutoForm {
public:
  // The splash's: a form without a model.
  explicit TUD_About(TComponent* AOwner);
  TUD_About(TComponent* AOwner, TObject* AData);

  TPanel* pnLandscape = nullptr;
  TImage* imLandscape = nullptr;
  TLabel* lbWelcome = nullptr;
  TLabel* lbTitle = nullptr;
  TLabel* lbVersion = nullptr;
  TLabel* lbAuthor = nullptr;
  TLabel* lbDistributedBy = nullptr;
  TLabel* lbDistributor = nullptr;
  TPanel* pnPortrait = nullptr;
  TImage* imPortrait = nullptr;
  TButton* btOk = nullptr;
  // The scheme the page shows.
  TColor SchemeColour = clNavy;

  void UpLoadData(bool Restore) override;
  void DownLoadData(bool Restore) override;
  void FormCreate(TObject* Sender);
  void FormClick(TObject* Sender);
  void btOkClick(TObject* Sender);
  void SetColourScheme(TColor Colour);
};

// The about-the-author form run inside Page, previewing from Colour.
void OpenAboutAuthor(TUD_About* AboutPage, TColor Colour);

// The sum of a colour's red, green and blue bytes (0..765).
int ColourSum(TColor Colour);
// A light colour darkened until its bytes add up to at most 224; a dark one as it is.
TColor DimColour(TColor Colour);
