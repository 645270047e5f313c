// "Open With": the programs that can open a file, those registered for its
// type first, and the choice to keep the chosen one for that type.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <set>

#include "Prefix.h"
#include "ShellAPI.h"
#include "private/ShellDialogs.h"
#include "private/Icons.h"

namespace {

// Borrowed, not owned: whoever sets it must keep it alive until it is set back to null. While it
// is non-null, Ask takes its answer from it and creates no widget.
const TOpenWithResponder* gResponder = nullptr;

// Takes what follows the last slash: "/usr/bin/vim" gives "vim". A path without a slash comes back
// whole, one that ends in a slash gives an empty name.
std::string BaseName(const std::string& Path) {
  size_t s = Path.rfind('/');
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

// A program of Linux: a binary or a script that may be run, or a desktop entry.
bool IsProgram(const std::string& Linux) { return IsProgramFile(Linux) || IsDesktopApplicationFile(Linux); }

// Answers through its three out parameters, which ChooseProgram reads in order: a non-empty Other
// wins, otherwise Chosen is an index into Programs, and an empty Other with a negative Chosen
// means cancelled. Programs and Apps must run in parallel, since row i takes its name from one and
// its icon from the other.
void Ask(const std::string& Linux, const std::string& TypeName, const std::vector<TOpenWithProgram>& Programs,
         const std::vector<shellexec::DesktopApp>& Apps, int& Chosen, bool& Always, std::string& Other) {
  Chosen = -1;
  Always = false;
  Other.clear();
  if (gResponder) {
    (*gResponder)(Linux, TypeName, Programs, Chosen, Always, Other);
    return;
  }
  // Widgets need a QApplication. Without one the outputs keep the values set above, which
  // ChooseProgram takes as a cancelled choice.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QDialog dialog;
  dialog.setWindowTitle("Open With");
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(QString::fromStdString("Click the program you want to use to open the file '" +
                                                 BaseName(Linux) + "'."),
                          &dialog);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* choose = new QLabel("&Choose the program you want to use:", &dialog);
  layout->addWidget(choose);
  auto* list = new QListWidget(&dialog);
  choose->setBuddy(list);
  for (size_t i = 0; i < Programs.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(Programs[i].Name), list);
    QIcon icon = winicons::IconByName(QString::fromStdString(Apps[i].Icon));
    if (!icon.isNull()) item->setIcon(icon);
  }
  if (!Programs.empty()) list->setCurrentRow(0);
  layout->addWidget(list);
  auto* always = new QCheckBox(QString::fromStdString("&Always use this program to open this type of file" +
                                                      (TypeName.empty() ? std::string() : " (" + TypeName + ")")),
                               &dialog);
  layout->addWidget(always);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // A program of the user's own, from anywhere: it heads the list, chosen.
  QPushButton* other = buttons->addButton("&Other...", QDialogButtonBox::ActionRole);
  // Made at the first successful pick and reused by later ones, so the list gains at most one
  // extra row, at the top. Whether it exists also decides the row offset after the dialog closes.
  QListWidgetItem* otherItem = nullptr;
  // Captures locals by reference, which holds because exec() below runs the dialog to its end
  // before this function returns.
  QObject::connect(other, &QPushButton::clicked, &dialog, [&] {
    QString file = QFileDialog::getOpenFileName(&dialog, "Open With", QDir::homePath());
    if (file.isEmpty()) return;
    // A refused file only beeps: Other and the row of an earlier pick stay as they were.
    if (!IsProgram(file.toStdString())) {
      QApplication::beep();
      return;
    }
    Other = file.toStdString();
    if (!otherItem) {
      otherItem = new QListWidgetItem();
      list->insertItem(0, otherItem);
    }
    otherItem->setText(QFileInfo(file).fileName());
    list->setCurrentItem(otherItem);
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.resize(400, 420);
  if (dialog.exec() != QDialog::Accepted) {
    // The Other... button may have filled this before the user cancelled. Left in place, it would
    // be taken as the choice, because ChooseProgram looks at Other first.
    Other.clear();
    return;
  }
  // The program picked with Other... is the first line once there is one.
  if (otherItem && list->currentItem() == otherItem) {
    Chosen = -1;
  } else {
    Other.clear();
    // With the extra row on top, row 3 is Programs[2]; without it, row 3 is Programs[3]. No
    // current row is -1, so the result is -1 or -2, and ChooseProgram refuses both as negative.
    Chosen = list->currentRow() - (otherItem ? 1 : 0);
  }
  Always = always->isChecked();
}

}  // namespace

void SetOpenWithResponderForTest(const TOpenWithResponder* Responder) { gResponder = Responder; }

namespace shelldialogs {

// Gathers the candidates, has Ask choose, and turns the answer into an application to start. App
// is written only on the paths that return true; a cancelled choice, an empty list or an unusable
// program returns false and leaves it alone.
bool ChooseProgram(const std::string& LinuxPath, shellexec::DesktopApp& App) {
  std::string type = shellexec::ContentTypeOf(LinuxPath);
  std::vector<shellexec::DesktopApp> apps = shellexec::AppsForType(type);
  std::set<std::string> listed;
  for (const shellexec::DesktopApp& a : apps) listed.insert(a.Id);
  // The boundary in apps: indexes below it are registered for the type, those from it on were
  // added from the full list.
  const size_t forType = apps.size();
  // insert().second is false for an Id already listed, so a program registered for the type is not
  // repeated further down.
  for (const shellexec::DesktopApp& a : shellexec::AllApps())
    if (listed.insert(a.Id).second) apps.push_back(a);
  if (apps.empty()) return false;
  std::vector<TOpenWithProgram> programs;
  for (size_t i = 0; i < apps.size(); ++i) programs.push_back({apps[i].Id, apps[i].Name, i < forType});
  int chosen = -1;
  bool always = false;
  std::string other;
  Ask(LinuxPath, shellexec::TypeDescription(type), programs, apps, chosen, always, other);
  if (!other.empty()) {
    // A path that starts with a slash is taken as a Linux path; anything else, as a responder may
    // give, is converted from a Windows path.
    std::string program = other[0] == '/' ? other : WinToLinux(other);
    // The dialog has checked its own pick, but a responder's answer arrives here unchecked.
    if (program.empty() || !IsProgram(program)) return false;
    if (IsDesktopApplicationFile(program)) {
      // An entry names its program itself; it is one of the desktop's applications.
      shellexec::DesktopApp entry;
      // The lookup goes by the entry's file name alone, so an entry that AppById does not find
      // under that name is refused.
      std::string id = BaseName(program);
      if (!shellexec::AppById(id, entry)) return false;
      App = entry;
      if (always) shellexec::SetDefaultAppFor(type, App.Id);
    } else {
      App = shellexec::DesktopApp();
      App.Name = BaseName(program);
      // A plain program has no desktop entry, so a command line in the form of one is built; %f is
      // that format's place for a single file.
      App.Exec = shellexec::QuotedExecWord(program) + " %f";
      if (always) shellexec::SetDefaultProgramFor(type, App.Name, program);
    }
    return true;
  }
  // The index may come from a responder, so both ends are checked; a negative one means that
  // nothing was chosen.
  if (chosen < 0 || static_cast<size_t>(chosen) >= apps.size()) return false;
  App = apps[static_cast<size_t>(chosen)];
  if (always) shellexec::SetDefaultAppFor(type, App.Id);
  return true;
}

}  // namespace shelldialogs
