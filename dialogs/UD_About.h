// The About page: the product's title and version in the colour scheme of the
// options; also the content of the start-up splash.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"

class TUD_About : public TForm {
public:
  explicit TUD_About(TComponent* AOwner);

  TPanel* pnLandscape = nullptr;
  TLabel* lbWelcome = nullptr;
  TLabel* lbTitle = nullptr;
  TLabel* lbVersion = nullptr;
  TPanel* pnPortrait = nullptr;
  // The scheme the page shows.
  TColor SchemeColour = clNavy;

  void FormCreate(TObject* Sender);
  void SetColourScheme(TColor Colour);
};

// The sum of a colour's red, green and blue bytes (0..765).
int ColourSum(TColor Colour);
// A light colour darkened until its bytes add up to at most 224; a dark one as it is.
TColor DimColour(TColor Colour);
