// REGEDIT.EXE's window: the registry's keys as a tree, the values of the chosen
// key as a list with their types and data. Every change goes into the shared
// registry at once. Kept apart from the exports and imports, which need no
// widgets. Never included by the system.
#pragma once
#include <QtWidgets/QMainWindow>

#include <string>
#include <vector>

#include "../WinTypes.h"

class QAction;
class QMenu;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace regedit {

// A value's data as the list shows it.
std::string DataText(DWORD Type, const std::vector<BYTE>& Data);
// The type's name ("REG_SZ"; "REG_0x0000000B" for one without a name).
std::string TypeText(DWORD Type);
// Hexadecimal bytes as typed ("01 ab ff", "01abff"); false when they are not.
bool ParseHexBytes(const std::string& Text, std::vector<BYTE>& Bytes);
// A DWORD typed in hexadecimal ("0x" allowed) or in decimal; false when it is not one.
bool ParseDword(const std::string& Text, bool Hex, DWORD& Value);

class Window : public QMainWindow {
public:
  Window();

  // The key shown: "HKEY_CURRENT_USER\Software" ("" for My Computer).
  std::string CurrentKey() const;
  // Opens the tree down to Path and selects it; false when it is not there.
  bool SelectKey(const std::string& Path);
  // The values of the current key, in the list's order, by their names.
  std::vector<std::string> ValueNames() const;
  bool SelectValue(const std::string& Name);

  // The editing commands on the current key and the selected value. Each is
  // written at once; failures are told in a box. Ask false: no question first.
  bool NewKey(bool EditName);
  bool NewValue(DWORD Type, bool EditName);
  bool RenameKey(const std::string& NewName);
  bool RenameValue(const std::string& OldName, const std::string& NewName);
  bool DeleteKey(bool Ask);
  bool DeleteValue(const std::string& Name, bool Ask);
  bool WriteValue(const std::string& Name, DWORD Type, const std::vector<BYTE>& Data);
  // The edit box of the selected value; true when it was changed.
  bool ModifyValue();
  // Reads the tree and the list again (what other processes wrote shows).
  void Refresh();

  QTreeWidget* Keys() const { return FKeys; }
  QTreeWidget* Values() const { return FValues; }

private:
  QTreeWidgetItem* RootItem() const;
  QTreeWidgetItem* ItemOf(const std::string& Path, bool Expand);
  std::string PathOf(const QTreeWidgetItem* Item) const;
  void FillChildren(QTreeWidgetItem* Item);
  void ShowValues();
  void UpdateActions();
  void ContextMenu(QTreeWidget* Tree, const QPoint& Pos);
  void KeyEdited(QTreeWidgetItem* Item);
  void ValueEdited(QTreeWidgetItem* Item);
  void Fail(const std::string& Text);

  QTreeWidget* FKeys;
  QTreeWidget* FValues;
  QLabel* FStatus;
  QAction* FModify;
  QAction* FDelete;
  QAction* FRename;
  QMenu* FNewMenu;
  bool FLoading = false;
};

// The window until it is closed: the exit code; -1 at once when there is no
// display to show it on.
int Run();

}  // namespace regedit
