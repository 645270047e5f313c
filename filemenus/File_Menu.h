// File menus: the lines of a menu (TFileMenuList), the reading of a folder
// into them, and the folder monitor that keeps open menus up to date.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "FolderModel.h"
#include "UniversalTimer.h"

class TCanvas;

// ---- The lines (File_Menu_List.cpp).

using TSortFlags = BYTE;
constexpr TSortFlags sfSorted = 1;   // ordered (else the folder's listing order)
constexpr TSortFlags sfByName = 2;   // key name then extension (else extension then name)
constexpr TSortFlags sfReverse = 4;  // the whole order reversed, kind groups too

class TFileMenuItem : public TFileItem {
public:
  // Name + Extension + HiddenExtension: the name as the folder listed it.
  void FullName(std::string& AName) override;
  // The texts of the line's name and extension columns.
  const std::string& LineName() const { return Caption.empty() ? Name : Caption; }
  std::string LineExtension() const { return Caption.empty() ? Extension : std::string(); }

  std::string Extension;        // with its dot; '' when none
  std::string HiddenExtension;  // ".LNK" or ".PIF" taken out of the name and not shown
  TFileMenuItem* prev = nullptr;
  TFileMenuItem* next = nullptr;
  int Index = 0;  // valid after Renumber
  bool Selected = false;
};

class TFileMenuList : public TObject {
public:
  explicit TFileMenuList(TSortFlags ASortFlags);
  ~TFileMenuList() override;
  void Clear();
  // Links Item in at its sorted place; the list owns it from now on.
  void Add(TFileMenuItem* Item);
  // Links in the items of a folder's listing, each where Add would have put
  // it, with one sort for all of them; the list owns them from now on.
  // Between, when given, is called now and then during a long sort.
  void AddAll(std::vector<TFileMenuItem*>& Items, const std::function<void()>& Between = {});
  void Renumber();
  void Select(TFileMenuItem* Item);
  void Deselect(TFileMenuItem* Item);
  void ToggleSelect(TFileMenuItem* Item);
  void SetAllSelected(bool Value);
  void InvertSelection();
  // The selected items' full paths, each followed by #0. A folder without a
  // file-system path ('') gives no list: its items have no paths to act on.
  void GetSelectedFiles(const std::string& Folder, std::string& Files);

  int SelectedCount = 0;
  TFileMenuItem* First = nullptr;
  TFileMenuItem* Top = nullptr;
  TSortFlags SortFlags = 0;
  int Count = 0;

private:
  // An index in list order, so that an item finds its place by halves rather
  // than by walking the list; the order is the walk's, ties included. It holds
  // while the flags and the name comparison it was made with stay.
  struct Key {
    std::string Text;
    TFileMenuItem* Item;
  };
  struct Before {
    const TFileMenuList* List;
    bool operator()(const Key& A, const Key& B) const;
  };
  bool SortsAfter(TFileMenuItem* New, const std::string& NewKey, TFileMenuItem* Current,
                  const std::string& CurrentKey) const;
  bool BaseAfter(TFileMenuItem* A, const std::string& AKey, TFileMenuItem* B, const std::string& BKey) const;
  std::string KeyOf(TFileMenuItem* Item) const;
  void LinkBefore(TFileMenuItem* Item, TFileMenuItem* Stop);

  std::multiset<Key, Before> FIndex{Before{this}};
  bool FIndexed = false;
  bool FIndexPending = false;  // the lines are in order, the index not made yet
  TSortFlags FIndexFlags = 0;
  int (*FIndexCompare)(const std::string&, const std::string&) = nullptr;
  TFileMenuItem* FLast = nullptr;
};

// The extensions of a filter such as "*.EXE; *.DLL" in upper case with their
// dot, in a new sorted list. "*.*" stands for every file.
void ParseFilter(const std::string& Filter, TStringList*& FilterList);
// Whether a file with this extension passes the filter (any file when there is none).
bool FilterAccepts(TStringList* FilterList, const std::string& Extension);
// Splits an item's name into Name, Extension and HiddenExtension by its kind
// and the option HideShortcutExtensions.
void SplitItemName(TFileMenuItem* Item, bool HideShortcutExtensions);
// Reads a folder into a list, each line where one sorted insertion per entry
// would put it: the names split, files whose extension the active filter
// refuses left out. False when the folder cannot be listed. Kept, when given,
// is called for each line kept, as it is read; Between now and then between
// entries (a long read lets the event loop turn there).
bool FillFileMenuList(TWinFolder* Folder, TFileMenuList* Items, TStringList* FilterList, bool FilterActive,
                      bool LargeIcons, const std::function<void(TFileMenuItem*)>& Kept = {},
                      const std::function<void()>& Between = {});

// The widths on a canvas of the widest shown name and of the widest shown
// upper-case extension of the lines given to it (0 for none), known after Finish.
class TLineMeasure {
public:
  explicit TLineMeasure(TCanvas* ACanvas) : Canvas(ACanvas) {}
  void Add(const TFileMenuItem* Item);
  void Finish();

  int NameWidth = 0;
  int ExtensionWidth = 0;

private:
  TCanvas* Canvas;
  // The names are measured together at the end, the many of a large folder
  // at once; its few extensions each once.
  std::vector<std::string> Names;
  std::unordered_map<std::string, int> Extensions;
};

// ---- The folder monitor (File_Menu_Monitor.cpp).

// What the monitor asks of an open file menu: its change notification on the
// folder shown, the number of coming signals to skip, and its refresh.
class TMonitoredMenu {
public:
  virtual ~TMonitoredMenu();
  // Lists the folder again, keeping the scroll position.
  virtual void RefreshMenu() = 0;
  // The folder's file-system path ('' when it has none) and ID list.
  virtual void GetFolderPath(std::string& Path) = 0;
  virtual LPCITEMIDLIST FolderIDList() = 0;

  // Polls the notification without waiting; on a signal the menu is listed
  // again, unless a signal is to be skipped.
  void CheckFolderChange();
  // Closes the present notification and keeps Handle (0: none).
  void SetNotifyHandle(HANDLE Handle);
  // The menu itself is about to rename OldPath to NewPath in its folder and
  // changes its line in place: the changes that rename makes do not rebuild
  // it, while every other change still does.
  void IgnoreOwnRename(const std::string& OldPath, const std::string& NewPath);

  HANDLE NotifyHandle = 0;
  int IgnoreChanges = 0;
};

class TFolderMonitor : public TUniTimer {
public:
  explicit TFolderMonitor(TComponent* AOwner);
  ~TFolderMonitor() override;
  // Enabled exactly while menus are open (and monitoring is allowed).
  void Add(TMonitoredMenu* Frame);
  void Remove(TMonitoredMenu* Frame);
  void Tick(TObject* Sender);
  // Every menu (Path '' and no IDList), those whose folder path is Path
  // (case-sensitive), or those showing IDList.
  void RefreshFolder(const std::string& Path, LPCITEMIDLIST IDList);

  bool Allowed = false;
  std::vector<TMonitoredMenu*> Frames;
};

extern TFolderMonitor* FolderMonitor;
// A rename edit is open in some menu; cleared when the last menu closes.
extern bool FileMenuRenaming;
// Creates the monitor (owned by the application) when it does not exist.
void CreateFolderMonitor();
