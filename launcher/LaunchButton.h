// A launch button: a target (a path or an item ID list), how to start it, how
// to show it, and what to do with files dropped on it.
#pragma once
#include <string>

#include "QelControls.h"
#include "ShlObj.h"
#include "WinTypes.h"

class TMenuOwner;  // the frame of an open file menu
class TStringList;

// Drop flags.
constexpr BYTE dfDropShortNames = 1;
constexpr BYTE dfDropLongNames = 2;
constexpr BYTE dfDerefLinks = 4;
constexpr BYTE dfPlaceDropFilesLast = 8;
constexpr BYTE dfSpecialOperation = 16;

class TLaunchButton : public TColorIconButton {
public:
  explicit TLaunchButton(TComponent* AOwner);
  // Kept inside a form owner's client area, shrunk when it is larger; the
  // caption's position follows the shape.
  TLaunchButton(TComponent* AOwner, int ALeft, int ATop, int AWidth, int AHeight);
  ~TLaunchButton() override;

  TNotifyEvent OnLaunchedApp;
  TNotifyEvent OnFileMenuDestroyed;
  TMenuOwner* FileMenuOwner = nullptr;
  // A target without a usable path; the button owns it.
  PItemIDList IDList = nullptr;
  const std::string& Command() const { return FCommand; }
  void SetCommand(const std::string& Value);
  int CSIDL = 0;
  // Also serves files dropped into the button's folder.
  TNotifyEvent OnMenuDropFiles;
  std::string Operation = "Open";
  std::string Parameters;
  // A program's working directory; a folder's file-menu filter.
  std::string Directory;
  WORD WindowSize = SW_SHOWNORMAL;
  WORD HotKey = 0;  // a shortcut
  WORD IconNormalIndex = 0;
  WORD IconSpecialIndex = 0;
  std::string IconSpecialFile;
  bool IconUseDefault = true;
  bool IconUseSpecial = false;
  bool LaunchOnHotKey = true;
  bool OpenWithExplorer = false;
  bool LaunchOnClick = true;
  BYTE DropFlags = dfDerefLinks;

  // Frees the old list and keeps this one.
  void SetIDList(PItemIDList Value);
  // True when a large icon was found.
  bool RefreshIcon();
  void AutoSizeButton();
  void SquareButton();
  void CaptionPosFromShape();
  bool IsFolderTarget();
  void LaunchTarget(bool Dropped);
  void ShowFileMenu(bool CloseOthers);
  // Names dropped on the button, handed to its target: each started on its own
  // (EachOnItsOwn) or all at once as parameters of its program.
  void LaunchDroppedNames(const TStringList* Names, bool EachOnItsOwn);
  void ButtonClick(TObject* Sender);
  void ButtonDblClick(TObject* Sender);
  void ResolveLink(bool ShowErrors);
  void ResolveIcon();
  // The file menu's end.
  void MenuClosed(TObject* Sender);
  void MenuLeft(TObject* Sender);

  bool IsSelected() override;

private:
  void Init();
  bool IsFolderPath(const std::string& P);
  bool IsFolderShortcut();
  void OpenFolderCommand(const std::string& Verb, WORD Hot, bool CloseOthers);
  void ReturnToMenuStart();
  // OnLaunchedApp after a start that succeeded.
  void Launched(int Result);

  std::string FCommand;
};

// The pointer to the middle of the button's bottom edge.
void PointerToButton(TLaunchButton* Button);
