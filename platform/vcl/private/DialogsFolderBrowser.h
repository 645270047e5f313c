// The folder browser's dialog (Qt side), for platform/vcl's .cpp files and tests.
#pragma once
#include <QByteArray>
#include <QDialog>

#include "../Dialogs.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vclpriv {

// A tree over the namespace from Root down; children are read when a node opens.
// Each node keeps its item's absolute list.
class TFolderBrowser : public QDialog {
public:
  TFolderBrowser(LPCITEMIDLIST Root, UINT Flags, const std::string& Title, QWidget* Parent = nullptr);
  ~TFolderBrowser() override;

  QTreeWidget* Tree() const { return FTree; }
  QPushButton* OkButton() const { return FOk; }
  // Opens the tree down to the item with this absolute list and selects it;
  // false when the tree does not reach it.
  bool Select(LPCITEMIDLIST Absolute);
  // Whether the flags let OK take this item (it must lie at or below the root).
  bool CanChoose(LPCITEMIDLIST Absolute) const;
  // A copy of the selected item's list from the shell allocator, nullptr for none.
  LPITEMIDLIST Chosen() const;
  // The absolute list of a node, as bytes (terminator included).
  static QByteArray ListOf(const QTreeWidgetItem* Node);

private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const QByteArray& Absolute);
  void Fill(QTreeWidgetItem* Node);
  void SelectionChanged();

  QByteArray FRoot;
  UINT FFlags;
  QByteArray FNetwork;  // Network Neighborhood's list
  QTreeWidget* FTree;
  QLabel* FTitle;
  QPushButton* FOk;
};

}  // namespace vclpriv
