// The program's own shell context menus: the items of a file-system object or
// a shell object (its type's verbs, printing, Send To, Quick View, properties,
// Auto Play, network connections, printer control) put into a popup menu, and
// run through shell execution when chosen.
#pragma once
#include <set>
#include <string>

#include "Menus.h"
#include "QelLibrary.h"

// Items added here carry their verb in Tag: 1 when the caption is the verb
// (separators and submenu heads too), otherwise a copy of the verb held by
// ContextMenu. Items with Tag 0 are the menu's own and are never touched.
class TContextMenu : public TObject {
public:
  TContextMenu();
  ~TContextMenu() override;

  // Rebuilds Menu's added items for the object IDList at position Index of its
  // top level. A failure while building keeps what was built so far.
  void Insert(TPopupMenu* Menu, int Index, LPCITEMIDLIST IDList);
  // Frees every top-level item of Menu whose Tag is not 0, with its sub-items.
  void RemoveContextItems(TPopupMenu* Menu);
  // The verb of an item: '' for the menu's own items.
  void GetContextItemVerb(TMenuItem* Item, std::string& Verb) const;

  void ExecuteVerbClick(TObject* Sender);
  void AutoPlayClick(TObject* Sender);
  void PrintToClick(TObject* Sender);
  void SendToClick(TObject* Sender);
  void QuickViewClick(TObject* Sender);
  void PropertiesClick(TObject* Sender);
  void LinkPropertiesClick(TObject* Sender);
  void ConnectDriveClick(TObject* Sender);
  void DisconnectDriveClick(TObject* Sender);
  void CapturePortClick(TObject* Sender);
  void ReleasePortClick(TObject* Sender);
  void FindComputerClick(TObject* Sender);
  void PrinterCommandClick(TObject* Sender);

  std::string Path;        // the object's path, when it has one
  std::string TargetPath;  // a shortcut's target; else Path; '' for shell objects
  PItemIDList IDList = nullptr;        // owned copy of the object's list
  PItemIDList TargetIDList = nullptr;  // owned: a shortcut's virtual target

private:
  TMenuItem* AddContextItem(const std::string& Caption, const std::string& Verb);
  TMenuItem* AddSubItem(TMenuItem* Parent, const std::string& Caption, const std::string& Data);
  void SetClick(TMenuItem* Item, void (TContextMenu::*Handler)(TObject*));
  void FreeItem(TMenuItem* Item);
  void AddPathItems();
  void AddIDListItems(LPCITEMIDLIST PIDL, bool AsTarget);
  void AddClassVerbs(const std::string& ClassOrExt, const std::string& File);
  void AddVerb(const std::string& Verb, const std::string& Caption);
  void AddPrintToMenu();
  void AddSendToMenu();
  void AddNetworkMenu(bool Drives, bool Ports);
  void AddPrinterItems(const std::string& Printer);
  void AddAutoPlayItems();

  TPopupMenu* FMenu = nullptr;
  int FIndex = 0;
  bool FOpenWith = true;
  bool FQuickView = false;
  // The verb copies that Tags point to.
  std::set<const std::string*> FVerbs;
};

// Made at program start, freed at the end.
extern TContextMenu* ContextMenu;
