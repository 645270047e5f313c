// Network connections: drive letters mapped to folders or mounted shares as
// links in dosdevices/, with small dialogs of our own to make and remove them.
#include "WinNetwork.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "Prefix.h"
#include "WinUser.h"

namespace {

// Keeps drive mappings as symbolic links in the prefix's dosdevices folder, with no list in
// memory, so lookups read the disk afresh. The two dialog calls turn printers away, get a letter
// from the test responder or a small Qt dialog, hand it to WNetAddDrive or WNetRemoveDrive, and
// report known failures in a message box. Add and remove show nothing themselves and can be called
// without the dialogs. The responder is only pointed to, so its owner must keep it alive until
// another pointer or null is set.
const TNetDialogResponder* gResponder = nullptr;

// Link names are lower case: 'D' gives "d:" under dosdevices.
std::string LinkOf(char Letter) {
  return PrefixDir() + "/dosdevices/" + std::string(1, static_cast<char>(std::tolower(Letter))) + ":";
}

// "x:", "X:" or "X:\" as its letter; 0 for anything else.
char LetterOf(const std::string& LocalName) {
  // The size is tested first so that index 1 exists. "d:" and "d:\" give 'D', while "d:\x" is too
  // long and gives 0.
  if (LocalName.size() < 2 || LocalName.size() > 3 || LocalName[1] != ':' || !std::isalpha(LocalName[0])) return 0;
  if (LocalName.size() == 3 && LocalName[2] != '\\') return 0;
  return static_cast<char>(std::toupper(LocalName[0]));
}

// lstat looks at the link itself, so a letter whose target has gone, such as an unmounted share,
// still counts as taken.
bool LinkExists(char Letter) {
  struct stat st{};
  return lstat(LinkOf(Letter).c_str(), &st) == 0;
}

std::vector<std::string> FreeLetters() {
  std::vector<std::string> r;
  // Z is left out because WNetAddDrive refuses it. A and B aren't offered either, though
  // WNetAddDrive accepts them.
  for (char c = 'D'; c <= 'Y'; ++c)
    if (!LinkExists(c)) r.push_back(std::string(1, c) + ":");
  return r;
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool AskConnect(HWND Owner, const std::vector<std::string>& Free, std::string& Letter, std::string& Folder) {
  // The responder comes before the widget and empty-list checks, so tests are asked even without a
  // QApplication or a free letter.
  if (gResponder && gResponder->Connect) return gResponder->Connect(Free, Letter, Folder);
  if (!HaveWidgets() || Free.empty()) return false;
  (void)Owner;
  QDialog dialog;
  dialog.setWindowTitle("Map Network Drive");
  auto* form = new QFormLayout(&dialog);
  auto* drive = new QComboBox(&dialog);
  for (const std::string& l : Free) drive->addItem(QString::fromStdString(l));
  auto* path = new QLineEdit(&dialog);
  path->setPlaceholderText("/mnt/share or \\\\server\\share");
  form->addRow("&Drive:", drive);
  form->addRow("&Path:", path);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  Letter = drive->currentText().toStdString();
  Folder = path->text().trimmed().toStdString();
  return true;
}

bool AskDisconnect(const std::vector<TNetDrive>& Connected, std::string& Letter) {
  if (gResponder && gResponder->Disconnect) return gResponder->Disconnect(Connected, Letter);
  if (!HaveWidgets() || Connected.empty()) return false;
  QDialog dialog;
  dialog.setWindowTitle("Disconnect Network Drive");
  auto* form = new QFormLayout(&dialog);
  auto* drive = new QComboBox(&dialog);
  // The visible text carries the target too, as in "D:  /mnt/share", so the bare letter is stored
  // as item data. LetterOf would reject the full text.
  for (const TNetDrive& d : Connected)
    drive->addItem(QString::fromStdString(d.LocalName + "  " + d.Target), QString::fromStdString(d.LocalName));
  form->addRow("&Drive:", drive);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  Letter = drive->currentData().toString().toStdString();
  return true;
}

// Success and codes not listed here show no box.
void Report(HWND Owner, DWORD Code) {
  const char* text = nullptr;
  switch (Code) {
    case WN_ALREADY_CONNECTED: text = "The drive letter is already in use."; break;
    case WN_BAD_NETNAME: text = "The folder or share cannot be found."; break;
    case WN_BAD_LOCALNAME: text = "That is not a drive letter that can be connected."; break;
    case WN_NOT_CONNECTED: text = "The drive is not connected."; break;
    default: return;
  }
  MessageBox(Owner, text, "Network", MB_OK | MB_ICONEXCLAMATION);
}

void NoPorts(HWND Owner) {
  MessageBox(Owner,
             "Printer ports cannot be captured here: printers are reached through the print spooler.",
             "Network", MB_OK | MB_ICONASTERISK);
}

}  // namespace

// Checks the letter first, then whether it is taken, then the folder, so the first problem decides
// the code. C and Z are refused outright.
DWORD WNetAddDrive(const std::string& LocalName, const std::string& Folder) {
  char letter = LetterOf(LocalName);
  if (!letter || letter == 'C' || letter == 'Z') return WN_BAD_LOCALNAME;
  if (LinkExists(letter)) return WN_ALREADY_CONNECTED;
  // A leading slash marks a Linux path, used as it stands; other text is converted as a Windows
  // path. An empty folder stays empty and is refused below.
  std::string target = Folder.empty() || Folder[0] == '/' ? Folder : WinToLinux(Folder);
  struct stat st{};
  if (target.empty() || stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return WN_BAD_NETNAME;
  // symlink never replaces an existing entry, so if another process takes the letter after the
  // check above, its link survives and the caller gets the same code as for a used letter.
  if (symlink(target.c_str(), LinkOf(letter).c_str()) != 0) return errno == EEXIST ? WN_ALREADY_CONNECTED : WN_BAD_LOCALNAME;
  return WN_SUCCESS;
}

DWORD WNetRemoveDrive(const std::string& LocalName) {
  char letter = LetterOf(LocalName);
  if (!letter || letter == 'C' || letter == 'Z') return WN_BAD_LOCALNAME;
  struct stat st{};
  std::string link = LinkOf(letter);
  // Only a symbolic link is removed; a real folder under that name is left alone. lstat also lets
  // a link with a missing target be disconnected.
  if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return WN_NOT_CONNECTED;
  return unlink(link.c_str()) == 0 ? WN_SUCCESS : WN_NOT_CONNECTED;
}

std::vector<TNetDrive> WNetConnectedDrives() {
  std::vector<TNetDrive> r;
  for (char c = 'A'; c <= 'Y'; ++c) {
    if (c == 'C') continue;
    std::string link = LinkOf(c);
    char buffer[4096];
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    // A missing entry and one that isn't a link both make readlink fail, so such letters are
    // skipped.
    if (n <= 0) continue;
    // readlink writes no terminator, so the length must come from n. A target longer than 4095
    // bytes would be cut.
    r.push_back({std::string(1, c) + ":", std::string(buffer, static_cast<size_t>(n))});
  }
  return r;
}

DWORD WNetConnectionDialog(HWND Owner, DWORD Type) {
  if (Type == RESOURCETYPE_PRINT) {
    NoPorts(Owner);
    return WN_NOT_SUPPORTED;
  }
  std::string letter, folder;
  // An empty letter counts as a cancel even if the dialog was accepted. An empty folder does not:
  // it goes on and is reported as WN_BAD_NETNAME.
  if (!AskConnect(Owner, FreeLetters(), letter, folder) || letter.empty()) return WN_CANCEL;
  DWORD code = WNetAddDrive(letter, folder);
  Report(Owner, code);
  return code;
}

DWORD WNetDisconnectDialog(HWND Owner, DWORD Type) {
  if (Type == RESOURCETYPE_PRINT) {
    NoPorts(Owner);
    return WN_NOT_SUPPORTED;
  }
  std::string letter;
  // With no drives connected the Qt dialog isn't shown, and the caller gets WN_CANCEL.
  if (!AskDisconnect(WNetConnectedDrives(), letter) || letter.empty()) return WN_CANCEL;
  DWORD code = WNetRemoveDrive(letter);
  Report(Owner, code);
  return code;
}

void SetNetDialogResponderForTest(const TNetDialogResponder* Responder) { gResponder = Responder; }
