#include "UD_About.h"

#include <string>

#include "Initialise.h"
#include "Options.h"
#include "QelLibrary.h"

namespace {

constexpr WORD ProgramVersion = 0x1200;

TLabel* CentredLabel(TUD_About* Form, TPanel* Panel, const char* Name, int Top, int Height) {
  auto* label = new TLabel(Form);
  label->SetName(Name);
  label->SetParent(Panel);
  label->SetAutoSize(false);
  label->SetAlignment(taCenter);
  label->SetTransparent(true);
  label->SetBounds(0, Top, Panel->Width(), Height);
  return label;
}

void SetFontOf(TControl* Control, const char* Name, int Height, TFontStyles Style) {
  Control->Font()->SetName(Name);
  Control->Font()->SetHeight(Height);
  Control->Font()->SetStyle(Style);
}

}  // namespace

int ColourSum(TColor Colour) {
  auto c = static_cast<unsigned>(Colour);
  return static_cast<int>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
}

TColor DimColour(TColor Colour) {
  int sum = ColourSum(Colour);
  if (sum <= 224) return Colour;
  auto c = static_cast<unsigned>(Colour);
  unsigned r = (c & 0xFF) * 224 / static_cast<unsigned>(sum);
  unsigned g = ((c >> 8) & 0xFF) * 224 / static_cast<unsigned>(sum);
  unsigned b = ((c >> 16) & 0xFF) * 224 / static_cast<unsigned>(sum);
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

TUD_About::TUD_About(TComponent* AOwner) : TForm(AOwner) {
  SetName("UD_About");
  SetCaption("About the Lumorra");
  SetBorderStyle(bsNone);
  SetColor(clSilver);
  SetClientWidth(500);
  SetClientHeight(250);
  SetFontOf(this, "MS Sans Serif", -11, 0);

  pnLandscape = new TPanel(this);
  pnLandscape->SetName("pnLandscape");
  pnLandscape->SetParent(this);
  pnLandscape->SetBounds(5, 5, 284, 174);
  pnLandscape->SetBevelOuter(bvNone);
  pnLandscape->SetParentColor(true);
  SetFontOf(pnLandscape, "Arial", -12, 0);

  lbWelcome = CentredLabel(this, pnLandscape, "lbWelcome", 30, 24);
  lbWelcome->SetCaption("Welcome to the");
  SetFontOf(lbWelcome, "Times New Roman", -19, 0);
  lbTitle = CentredLabel(this, pnLandscape, "lbTitle", 58, 32);
  SetFontOf(lbTitle, "Times New Roman", -25, fsItalic);
  lbVersion = CentredLabel(this, pnLandscape, "lbVersion", 104, 18);

  pnPortrait = new TPanel(this);
  pnPortrait->SetName("pnPortrait");
  pnPortrait->SetParent(this);
  pnPortrait->SetBounds(295, 5, 200, 240);
  pnPortrait->SetBevelOuter(bvLowered);
  pnPortrait->SetBevelWidth(4);

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  DoCreate();
}

void TUD_About::FormCreate(TObject*) {
  if (GetColourDepth() < 15) {
    pnLandscape->SetBevelOuter(bvLowered);
    pnLandscape->SetBevelWidth(4);
  }
  SetColourScheme(Options ? Options->data.AboutColorScheme : clNavy);
  lbTitle->SetCaption("Dravelin Lumorra");
  std::string version;
  VersionText(ProgramVersion, version);
  lbVersion->SetCaption("Version " + version + " for Linux");
}

void TUD_About::SetColourScheme(TColor Colour) {
  SchemeColour = Colour;
  pnPortrait->SetColor(Colour);
  TColor dim = DimColour(ColorToRGB(Colour));
  pnLandscape->Font()->SetColor(dim);
  lbTitle->Font()->SetColor(dim);
  lbWelcome->Font()->SetColor(dim);
}
