/*
 * Builds and colours a page of title, credits and two pictures, with or without a data object. The
 * constructor creates the controls first and then lets DoCreate run FormCreate, which fills in the
 * texts and takes the scheme from Options. UpLoadData reads the scheme from Options again, and
 * DownLoadData writes SchemeColour back on commit. Colours go through SetColourScheme, which keeps
 * SchemeColour, the portrait panel and the text in step.
 */
#include "UD_About.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Initialise.h"
#include "Options.h"
#include "PageControls.h"
#include "QelLibrary.h"
#include "UD_FileMenus.h"
#include "WinUser.h"
#include "_Secret.h"

namespace {

constexpr WORD ProgramVersion = 0x1200;

// The texts under the title; plain, as they are shown.
const char* const VersionFor = "Linux";
const char* const AuthorText = "Written by the Lumorra team";
const char* const DistributedByText = "Distributed freely by";
const char* const DistributorText = "Dravelin Workshop";

// The label spans the whole panel, so taCenter centres the text on it; the panel needs its bounds
// before this call.
TLabel* CentredLabel(TUD_About* Form, TPanel* Panel, const char* Name, int Top, int Height) {
  auto* label = new TLabel(Form);
  label->SetName(Name);
  // Sized by its place, not its text: nothing to measure when it takes its panel's font.
  label->SetAutoSize(false);
  label->SetParent(Panel);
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

TImage* StretchedPicture(TUD_About* Form, TPanel* Panel, const char* Name, const char* Resource, int Left, int Top,
                         int Width, int Height) {
  auto* image = new TImage(Form);
  image->SetName(Name);
  image->SetParent(Panel);
  image->SetBounds(Left, Top, Width, Height);
  image->SetStretch(true);
  image->Picture()->Bitmap()->LoadFromResourceName(HInstance, Resource);
  return image;
}

}  // namespace

// Red is the lowest byte, and the top byte is ignored. 0x00FF8040 gives 64 + 128 + 255 = 447.
int ColourSum(TColor Colour) {
  auto c = static_cast<unsigned>(Colour);
  return static_cast<int>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
}

// Scales the three channels by 224 / sum, which roughly keeps the hue. White has the sum 765, so
// each 255 becomes 255 * 224 / 765 = 74, together 222; the division rounds down, so the total
// cannot pass 224. The early return also keeps black, whose sum is 0, away from the division.
TColor DimColour(TColor Colour) {
  int sum = ColourSum(Colour);
  if (sum <= 224) return Colour;
  auto c = static_cast<unsigned>(Colour);
  unsigned r = (c & 0xFF) * 224 / static_cast<unsigned>(sum);
  unsigned g = ((c >> 8) & 0xFF) * 224 / static_cast<unsigned>(sum);
  unsigned b = ((c >> 16) & 0xFF) * 224 / static_cast<unsigned>(sum);
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

TUD_About::TUD_About(TComponent* AOwner) : TUD_About(AOwner, nullptr) {}

TUD_About::TUD_About(TComponent* AOwner, TObject* AData) : TAutoForm(AOwner, AData) {
  SetName("UD_About");
  SetCaption("About the Lumorra");
  SetBorderStyle(bsNone);
  SetColor(clSilver);
  SetClientWidth(500);
  SetClientHeight(250);
  SetFontOf(this, "MS Sans Serif", -11, 0);
  HelpContext = -1;

  pnLandscape = new TPanel(this);
  pnLandscape->SetName("pnLandscape");
  pnLandscape->SetParent(this);
  pnLandscape->SetBounds(5, 5, 284, 174);
  pnLandscape->SetBevelOuter(bvNone);
  pnLandscape->SetParentColor(true);
  SetFontOf(pnLandscape, "Arial", -12, 0);
  imLandscape = StretchedPicture(this, pnLandscape, "imLandscape", "ABOUTLANDSCAPE", 4, 4, 276, 166);

  lbWelcome = CentredLabel(this, pnLandscape, "lbWelcome", 10, 22);
  lbWelcome->SetCaption("Welcome to the");
  SetFontOf(lbWelcome, "Times New Roman", -19, 0);
  lbTitle = CentredLabel(this, pnLandscape, "lbTitle", 32, 30);
  SetFontOf(lbTitle, "Times New Roman", -25, fsItalic);
  lbVersion = CentredLabel(this, pnLandscape, "lbVersion", 64, 16);
  lbAuthor = CentredLabel(this, pnLandscape, "lbAuthor", 82, 16);
  lbDistributedBy = CentredLabel(this, pnLandscape, "lbDistributedBy", 104, 16);
  lbDistributor = CentredLabel(this, pnLandscape, "lbDistributor", 120, 26);
  SetFontOf(lbDistributor, "Times New Roman", -21, fsItalic);

  pnPortrait = new TPanel(this);
  pnPortrait->SetName("pnPortrait");
  pnPortrait->SetParent(this);
  pnPortrait->SetBounds(295, 5, 200, 240);
  pnPortrait->SetBevelOuter(bvLowered);
  pnPortrait->SetBevelWidth(4);
  // Inside the bevel a frame of the scheme's colour stays round the picture.
  imPortrait = StretchedPicture(this, pnPortrait, "imPortrait", "ABOUTPORTRAIT", 7, 7, 186, 226);

  btOk = new TButton(this);
  btOk->SetName("btOk");
  btOk->SetParent(this);
  btOk->SetCaption("Ok");
  btOk->SetBounds(110, 210, 75, 25);
  btOk->SetDefault(true);
  btOk->SetTabStop(true);
  btOk->OnClick = [this](TObject* S) { btOkClick(S); };

  // A click on a child control goes to the child and not to the form, so everything but the button
  // gets the same handler.
  TNotifyEvent click = [this](TObject* S) { FormClick(S); };
  OnClick = click;
  for (TControl* c : std::initializer_list<TControl*>{pnLandscape, imLandscape, lbWelcome, lbTitle, lbVersion,
                                                      lbAuthor, lbDistributedBy, lbDistributor, pnPortrait,
                                                      imPortrait})
    c->OnClick = click;

  // Set after the controls exist, since FormCreate writes to them, and before DoCreate, which
  // fires it.
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  DoCreate();
}

void TUD_About::FormCreate(TObject*) {
  // Below 15 bits of colour the landscape picture is dropped and a lowered bevel frames the panel
  // instead.
  if (GetColourDepth() < 15) {
    imLandscape->Picture()->SetGraphic(nullptr);
    pnLandscape->SetBevelOuter(bvLowered);
    pnLandscape->SetBevelWidth(4);
  }
  SetColourScheme(Options ? Options->data.AboutColorScheme : clNavy);
  lbTitle->SetCaption("Dravelin Lumorra");
  std::string version;
  VersionText(ProgramVersion, version);
  lbVersion->SetCaption("Version " + version + " for " + VersionFor);
  lbAuthor->SetCaption(AuthorText);
  lbDistributedBy->SetCaption(DistributedByText);
  lbDistributor->SetCaption(DistributorText);
}

// A restore needs no case of its own: the page writes Options only on commit, so until then they
// hold the scheme to go back to.
void TUD_About::UpLoadData(bool) {
  lbWelcome->Hide();
  SetColourScheme(Options ? Options->data.AboutColorScheme : clNavy);
  SetColor(clBtnFace);
}

void TUD_About::DownLoadData(bool Restore) {
  if (!Restore && Options) Options->data.AboutColorScheme = SchemeColour;
}

void TUD_About::FormClick(TObject*) {
  // The high bit of GetKeyState is set while the key is down, so an ordinary click does nothing.
  if (GetKeyState(VK_RBUTTON) & 0x8000) OpenAboutAuthor(this, SchemeColour);
}

void TUD_About::btOkClick(TObject*) { ClickDialogDone(this); }

void TUD_About::SetColourScheme(TColor Colour) {
  SchemeColour = Colour;
  pnPortrait->SetColor(Colour);
  // ColorToRGB comes first because a system colour holds an index instead of channel bytes, and
  // DimColour would scale that index.
  TColor dim = DimColour(ColorToRGB(Colour));
  // Labels without a font of their own follow the panel's; the three that were given one need the
  // colour set separately.
  pnLandscape->Font()->SetColor(dim);
  lbTitle->Font()->SetColor(dim);
  lbWelcome->Font()->SetColor(dim);
  lbDistributor->Font()->SetColor(dim);
}

void OpenAboutAuthor(TUD_About* AboutPage, TColor Colour) {
  auto* form = new TFM_SecretForm(AboutPage);
  // Taken before the modal run, because afterwards the pointer may be stale and must not be used
  // to ask whether the form still exists.
  std::uint64_t serial = form->Serial();
  form->SetSecretColour(Colour);
  form->ShowModalIn(AboutPage, "Secret");
  // The page may have gone, and the form with it, while the form ran.
  if (Screen && Screen->FormBySerial(serial)) form->Release();
}
