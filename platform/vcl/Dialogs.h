// The common dialogs of the class library (open, font, colour) and the shell's
// folder browser. None of them opens while the session ends (they answer Cancel), and
// tests answer all of them through one responder instead of showing them.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "ShlObj.h"
#include "WinTypes.h"

class TCommonDialog : public TComponent {
public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // True when the user answered OK.
  virtual bool Execute() = 0;
  int HelpContext = 0;
};

// The font dialog: face, style and size. The font's colour is kept as it was.
class TFontDialog : public TCommonDialog {
public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool Execute() override;

private:
  TFont* FFont;
};

constexpr int cdFullOpen = 1, cdPreventFullOpen = 2, cdShowHelp = 4, cdSolidColor = 8, cdAnyColor = 16;
constexpr int MaxCustomColors = 16;

// The colour dialog. CustomColors holds lines "ColorA=C8C8FF" .. "ColorP=...",
// each a COLORREF in hex ($00BBGGRR: "C8C8FF" is red FF, green C8, blue C8); a
// missing or empty value is an empty slot. After OK only the slots the user
// changed are rewritten (six hex digits); the others keep their text as it was.
class TColorDialog : public TCommonDialog {
public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  TColor Color = clBlack;
  int Options = 0;  // cd... flags
  TStringList* CustomColors() const { return FCustomColors; }
  void SetCustomColors(TStringList* Value) { FCustomColors->Assign(Value); }
  bool Execute() override;

private:
  TStringList* FCustomColors;
};

// ---- The open dialog.

constexpr int ofReadOnly = 0x1, ofHideReadOnly = 0x4, ofNoChangeDir = 0x8, ofPathMustExist = 0x800,
              ofFileMustExist = 0x1000, ofNoDereferenceLinks = 0x100000;

// Chooses a file. Filter holds pairs of a description and its masks,
// "Programs|*.EXE;*.COM|All files|*.*", and FilterIndex (from 1) names the pair
// offered first (and, after OK, the one chosen). Masks match names without
// regard to case, and "*.*" matches every name, as on the platform. FileName and
// InitialDir are Windows paths. With ofNoDereferenceLinks a chosen link is
// returned as itself; with ofFileMustExist only an existing file can be chosen.
class TOpenDialog : public TCommonDialog {
public:
  explicit TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  std::string FileName;
  std::string InitialDir;
  std::string Filter;
  int FilterIndex = 1;
  std::string Title;
  int Options = ofHideReadOnly;
  bool Execute() override;
};

// A filter's pairs: description, then masks ("*.EXE;*.COM").
std::vector<std::pair<std::string, std::string>> ParseDialogFilter(const std::string& Filter);
// Whether a file name (without its folder) matches one of the masks.
bool MatchesFileMasks(const std::string& Name, const std::string& Masks);

// ---- The shell's folder browser (our own dialog over the namespace).

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001, BIF_DONTGOBELOWDOMAIN = 0x0002, BIF_RETURNFSANCESTORS = 0x0008;

struct BROWSEINFO {
  HWND hwndOwner = 0;
  LPCITEMIDLIST pidlRoot = nullptr;  // nullptr: the desktop
  char* pszDisplayName = nullptr;    // MAX_PATH bytes for the chosen item's name
  const char* lpszTitle = nullptr;   // the text above the tree
  UINT ulFlags = 0;
};

// A tree of folders from the root down (the desktop by default: My Computer with
// its drives, the desktop's folders, Network Neighborhood, Recycle Bin). OK is
// offered only for what the flags allow: file-system folders with
// BIF_RETURNONLYFSDIRS, nothing below Network Neighborhood with
// BIF_DONTGOBELOWDOMAIN. Returns the chosen item's absolute list (the caller
// frees it through the shell allocator), nullptr on Cancel.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* Info);

// ---- Tests: the one seam through which tests answer every dialog above.

enum TDialogKind { dkFont, dkColor, dkFolder, dkOpen };

struct TDialogQuestion {
  TDialogKind Kind = dkFont;
  std::string Title;
  // dkFont: the font offered; on OK the dialog takes what the responder leaves in it.
  TFont* Font = nullptr;
  // dkColor: the colour offered and the 16 custom colours (clNone for an empty
  // slot); on OK the dialog takes what the responder leaves in them.
  TColor Color = clBlack;
  TColor CustomColors[MaxCustomColors] = {};
  int Options = 0;
  // dkFolder: the root (borrowed) and the flags. On OK the responder puts the
  // absolute list of its choice into Folder (the dialog takes it); a choice the
  // dialog would not have offered counts as Cancel.
  LPCITEMIDLIST Root = nullptr;
  UINT Flags = 0;
  LPITEMIDLIST Folder = nullptr;
  // dkOpen: the file name, folder, filter and filter index offered; on OK the
  // dialog takes the FileName and FilterIndex the responder leaves.
  std::string FileName;
  std::string InitialDir;
  std::string Filter;
  int FilterIndex = 1;
};
// True answers OK.
using TDialogResponder = std::function<bool(TDialogQuestion& Question)>;
void SetDialogResponderForTest(TDialogResponder Responder);
