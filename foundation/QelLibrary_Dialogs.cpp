// Common dialogs as the settings pages use them, and drive descriptions.
#include <memory>

#include "Dialogs.h"
#include "Forms.h"
#include "Options.h"
#include "QelLibrary.h"
#include "WinBase.h"

// Wraps the folder, font and colour dialogs and builds the text that describes a drive. A
// cancelled font or colour dialog leaves through Abort, while a cancelled folder choice just
// leaves the result empty. Colour choices share one dialog object that is created on first use;
// its custom colours are reloaded from comma-separated text before it is shown and written back to
// that text after OK.
const char* const DefaultCustomColours = "000000,FFFFFF,C8C8FF,90FFFF,B0FFB0,FFFF90,FFC8C8,FFC0FF";
TColorDialog* ColourDialog = nullptr;

void BrowseForFolder(HWND Owner, const std::string& Root, bool AllowBelowDomain, std::string& Folder) {
  Folder = "";
  // An empty Root gives a null list, which the shell takes as the desktop. Folder is cleared
  // before Root is read, so the two must not be the same string.
  TPIDLHolder root(Root.empty() ? nullptr : GetIDList(Root));
  BROWSEINFO info;
  info.hwndOwner = Owner ? Owner : GetMainFormHandle();
  info.pidlRoot = root.PIDL;
  info.pszDisplayName = LibPathBuffer;
  info.lpszTitle = "Select a directory.";
  info.ulFlags = AllowBelowDomain ? BIF_RETURNONLYFSDIRS : BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
  TPIDLHolder chosen(SHBrowseForFolder(&info));
  if (chosen.PIDL) PathFromIDList(chosen.PIDL, Folder);
}

TFont* ChooseFontDlg(TFont* Font) {
  std::unique_ptr<TFontDialog> dialog(new TFontDialog(Application));
  // Owns a font created here until OK, so that Abort frees it on the way out. The release below
  // then hands it to the caller; for a font passed in it does nothing.
  std::unique_ptr<TFont> made;
  if (!Font) {
    made.reset(new TFont);
    Font = made.get();
  }
  dialog->Font()->Assign(Font);
  if (!dialog->Execute()) Abort();
  Font->Assign(dialog->Font());
  made.release();
  return Font;
}

namespace {

std::string Slot(int I) { return std::string("Color") + static_cast<char>('A' + I); }

// The old entry goes first so that a slot is never named twice; an empty value leaves the slot
// unnamed.
void SetSlot(TStringList* L, int I, const std::string& Value) {
  int at = L->IndexOfName(Slot(I));
  if (at >= 0) L->Delete(at);
  if (!Value.empty()) L->Add(Slot(I) + "=" + Value);
}

}  // namespace

TColor ChooseColour(TColor Colour, std::string& Custom) {
  if (!ColourDialog) {
    ColourDialog = new TColorDialog(Application);
    ColourDialog->Options = cdFullOpen | cdSolidColor;
  }
  TStringList* colours = ColourDialog->CustomColors();
  // The text is the whole store: a slot it does not name is empty.
  colours->Clear();
  int item = 0;
  std::string value;
  // Runs one step past the end to store the last value: "000000,FFFFFF" fills ColorA at the comma
  // and ColorB at i = 13. Two separators in a row leave a slot empty.
  for (size_t i = 0; i <= Custom.size(); ++i) {
    if (i == Custom.size() || Custom[i] == ',' || Custom[i] == ' ') {
      if (item < MaxCustomColors) SetSlot(colours, item, value);
      ++item;
      value.clear();
    } else {
      value += Custom[i];
    }
  }
  // The last slot is given up to the current colour, whatever the text held there.
  SetSlot(colours, MaxCustomColors - 1, IntToHex(static_cast<std::uint32_t>(ColorToRGB(Colour)), 8));
  ColourDialog->Color = Colour;
  if (!ColourDialog->Execute()) Abort();
  std::string text;
  // Empty slots still get their comma, so each colour returns to the same slot when the text is
  // read again.
  for (int i = 0; i < MaxCustomColors; ++i) {
    if (i > 0) text += ',';
    text += colours->Values(Slot(i));
  }
  Custom = text;
  return ColourDialog->Color;
}

TColor ChooseColourOpt(TColor Colour) {
  if (Options) return ChooseColour(Colour, Options->data.CustomColors);
  // Without Options the edited colours last in this static until the program ends.
  static std::string defaults = DefaultCustomColours;
  return ChooseColour(Colour, defaults);
}

void DriveDescription(const std::string& Root, bool WithLabel, bool& Ok, std::string& Text) {
  Ok = false;
  Text = "";
  if (Root.empty()) return;
  std::string label;
  // Ok reports that the label was read, not that the drive type was recognised. It stays false
  // where a removable or CD drive is described without its label.
  auto withLabel = [&](const std::string& Kind) {
    GetVolumeLabel(Root, Ok, label);
    Text = Kind + " ." + label;
  };
  switch (GetDriveType(Root.c_str())) {
    case DRIVE_REMOVABLE: {
      // Clearing bit 0x20 turns 'a' (0x61) into 'A' (0x41), so both spellings count as a floppy.
      char letter = static_cast<char>(Root[0] & ~0x20);
      std::string kind = (letter == 'A' || letter == 'B') ? "Floppy Disk" : "Removable Disk";
      if (WithLabel) withLabel(kind);
      else Text = kind;
      break;
    }
    case DRIVE_FIXED: withLabel("Fixed Disk"); break;
    case DRIVE_REMOTE: withLabel("Remote Disk"); break;
    case DRIVE_CDROM:
      if (WithLabel) withLabel("CD ROM");
      else Text = "CD ROM";
      break;
    case DRIVE_RAMDISK: withLabel("Memory"); break;
    default: break;
  }
}
