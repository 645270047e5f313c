// A launch button: a target (a path or an item ID list), how to start it, how
// to show it, and what to do with files dropped on it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "QelControls.h"
#include "ShlObj.h"
#include "WinTypes.h"

class TMenuOwner;  // the frame of an open file menu
class TStringList;
class TRegistryEx;
class TForm;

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
  // The same for an owner known to be a form, without asking it again.
  TLaunchButton(TForm* AOwner, int ALeft, int ATop, int AWidth, int AHeight);
  ~TLaunchButton() override;

  TNotifyEvent OnLaunchedApp;
  TNotifyEvent OnFileMenuDestroyed;
  TMenuOwner* FileMenuOwner = nullptr;
  // A target without a usable path; the button owns it.
  PItemIDList IDList = nullptr;
  const std::string& Command() const { return FCommand; }
  void SetCommand(const std::string& Value);
  // The command alone, for the loader, whose own RefreshIcon makes the icons
  // once everything they depend on has been read.
  void SetCommandWithoutIcons(const std::string& Value) { FCommand = Value; }
  int CSIDL = 0;
  // Also serves files dropped into the button's folder.
  TNotifyEvent OnMenuDropFiles;
  // The context menu of the button's file menu (the menu is the sender).
  TNotifyEvent OnMenuContextMenu;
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
  // Files (Windows paths) dropped on the button: whether it takes them, and
  // the drop itself: deleted or each started on its own with the button's verb
  // (special operation), deleted or printed by a Recycle Bin, Printers folder
  // or printer target, put into a folder target, else handed to the program.
  bool CanDropOnButton(const std::vector<std::string>& Files);
  void DropOnButton(const std::vector<std::string>& Files);
  // While OnMenuDropFiles runs for a drop into the button's folder: the files
  // and the folder they go into.
  std::vector<std::string> DroppedFiles;
  std::string DropFolder;
  void ButtonClick(TObject* Sender);
  void ButtonDblClick(TObject* Sender);
  void ResolveLink(bool ShowErrors);
  void ResolveIcon();
  // The file menu's end.
  void MenuClosed(TObject* Sender);
  void MenuLeft(TObject* Sender);
  void MenuLaunched(TObject* Sender);

  bool IsSelected() override;

private:
  TLaunchButton(TComponent* AOwner, TForm* Form, int ALeft, int ATop, int AWidth, int AHeight);
  void Init(TWinControl* OwnerControl = nullptr);
  bool IsFolderPath(const std::string& P);
  bool IsFolderShortcut();
  void OpenFolderCommand(const std::string& Verb, WORD Hot, bool CloseOthers);
  void ReturnToMenuStart();
  // OnLaunchedApp after a start that succeeded.
  void Launched(int Result);
  void DropTargetOf(std::string& Target, std::string& Printer, std::string& Verb);
  void DropIntoFolder(const std::string& Folder, const std::vector<std::string>& Files);

  std::string FCommand;
};

// The pointer to the middle of the button's bottom edge.
void PointerToButton(TLaunchButton* Button);

// Buttons loaded with an ID list but no special-folder id, kept for the start-up
// report; a button that goes before the report leaves the list.
class TButtonList : public TComponent {
public:
  TButtonList() : TComponent(nullptr) {}
  void Add(TLaunchButton* Button);
  int Count() const { return static_cast<int>(FItems.size()); }
  TLaunchButton* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::vector<TLaunchButton*> FItems;
};

// Made by LaunchButtonInitialization; the report frees it and sets it to nil.
extern TButtonList* ManualFixButtons;
// Buttons whose stored special-folder list no longer matched and was replaced.
extern int FixedVirtualTargetCount;
void LaunchButtonInitialization();

// A button's values in the subkey Key of the registry's current key; both come
// back to the current key, also after a failure.
void SaveButton(TLaunchButton* Button, TRegistryEx* Registry, const std::string& Key);
void LoadButton(TLaunchButton* Button, TRegistryEx* Registry, const std::string& Key);
// Paths inside the Windows directory are stored relative to it ("\" is the
// directory itself), so they survive a machine whose Windows directory differs.
void WriteWinDirPath(TRegistryEx* Registry, const std::string& Name, const std::string& Path);
void ReadWinDirPath(TRegistryEx* Registry, std::string_view Name, const std::string& Default,
                    std::string& Path);
