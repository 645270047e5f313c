// REGEDIT.EXE's window over the stand-in's registry.
#include "private/RegEditWindow.h"

#include <QtGui/QAction>
#include <QtCore/QTimer>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "WinReg.h"
#include "WinUser.h"
#include "private/WinInternal.h"

namespace regedit {

namespace {

// Shows the registry as a tree of keys beside a list of the current key's values, and edits both.
// The helpers below turn key paths into open handles, read keys and values, and convert data
// between raw bytes and text; the window's methods build on them and keep no registry handle
// between calls. The tree is read lazily, one level at a time, and after a change the part
// concerned is read again from the registry rather than patched. The editing methods work on the
// tree's current item, so a key must be selected before they are called. FLoading keeps the
// program's own item changes from being taken for renames typed by the user.
const char* const Title = "Registry Editor";
const char* const MyComputer = "My Computer";

struct Root {
  const char* Name;
  HKEY Key;
};
const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
};

// Kept apart from the column text, which may show "(Default)" or a name the user has just typed;
// lookups and registry calls go by this role.
constexpr int NameRole = Qt::UserRole;       // a value's or key's name as the registry has it
// Setting this back to false is how a caller makes FillChildren read the level again.
constexpr int FilledRole = Qt::UserRole + 1;  // a key item's children are read

// Q and S convert as UTF-8 in both directions, so a name that is valid UTF-8 survives the trip
// through an item and back.
QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string S(const QString& Q) { return Q.toStdString(); }

bool SameName(const std::string& A, const std::string& B) {
  return QString::compare(Q(A), Q(B), Qt::CaseInsensitive) == 0;
}

// "HKEY_CURRENT_USER\A\B" into its root and the rest.
bool SplitKeyPath(const std::string& Path, HKEY& Key, std::string& Rest) {
  size_t slash = Path.find('\\');
  std::string root = Path.substr(0, slash);
  // A path without a backslash names a root itself and leaves Rest empty. Rest is written even
  // when the root turns out to be unknown; Key is not.
  Rest = slash == std::string::npos ? std::string() : Path.substr(slash + 1);
  for (const Root& r : kRoots)
    if (SameName(root, r.Name)) {
      Key = r.Key;
      return true;
    }
  return false;
}

// An open key, closed when it goes.
struct Key {
  HKEY H = 0;
  // Stays in place when the path does not start with a known root, so callers have an error to
  // report although no registry call was made. The empty path of My Computer ends this way too.
  LONG Rc = ERROR_FILE_NOT_FOUND;
  Key(const std::string& Path, bool Write) {
    HKEY root = 0;
    std::string rest;
    if (!SplitKeyPath(Path, root, rest)) return;
    Rc = RegOpenKeyEx(root, rest.c_str(), 0, Write ? KEY_ALL_ACCESS : KEY_READ, &H);
  }
  ~Key() {
    if (H) RegCloseKey(H);
  }
  // A copy would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return H != 0; }
};

// Lists the names directly below K. An error other than a short buffer ends the list just as its
// natural end does, so the result may be partial and no error is reported.
std::vector<std::string> SubKeys(HKEY K) {
  std::vector<std::string> names;
  std::vector<char> buf(256);
  for (DWORD i = 0;; ++i) {
    // Set again on each round, because the call replaces the buffer's size with the length of the
    // name, without its ending zero.
    DWORD size = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumKeyEx(K, i, buf.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      buf.resize(buf.size() * 4);
      // Cancels the loop's ++i so that the same index is tried with the larger buffer. At index 0
      // the unsigned counter wraps to its maximum and the increment brings it back to 0.
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(buf.data(), size);
  }
  return names;
}

struct ValueData {
  std::string Name;
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
};

// Reads names, types and data in one pass, in the order the registry enumerates them. As in
// SubKeys, an unexpected error just ends the list.
std::vector<ValueData> ValuesOf(HKEY K) {
  std::vector<ValueData> values;
  std::vector<char> name(256);
  std::vector<BYTE> data(1024);
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
    LONG rc = RegEnumValue(K, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
    if (rc == ERROR_MORE_DATA) {
      // The error does not tell which buffer was too small, so both grow. With 1024 bytes of data
      // space and 5000 needed, the data buffer becomes max(2048, 5000) + 256 = 5256 bytes.
      name.resize(name.size() * 2 + 256);
      data.resize(std::max<size_t>(data.size() * 2, dataSize) + 256);
      --i;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    values.push_back({std::string(name.data(), nameSize), type,
                      std::vector<BYTE>(data.begin(), data.begin() + dataSize)});
  }
  return values;
}

// Asks for the count alone, which is enough to decide on an expand arrow without listing the
// names. A failed query counts as no subkeys.
bool HasSubKeys(HKEY K) {
  DWORD n = 0;
  return RegQueryInfoKey(K, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS &&
         n > 0;
}

// Passes no data buffer; either answer that proves the value is there counts, whatever its size.
bool ValueExists(HKEY K, const std::string& Name) {
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueEx(K, Name.c_str(), nullptr, &type, nullptr, &size);
  return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
}

// Two calls: the first learns the type and size, the second fetches the data. If the value grows
// between them, the second reports ERROR_MORE_DATA and the read counts as failed. V is already
// partly filled then, so it must not be used after false.
bool ReadValue(HKEY K, const std::string& Name, ValueData& V) {
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueEx(K, Name.c_str(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
  V.Name = Name;
  V.Type = type;
  V.Data.assign(size, 0);
  rc = RegQueryValueEx(K, Name.c_str(), nullptr, &type, V.Data.data(), &size);
  V.Data.resize(size);
  return rc == ERROR_SUCCESS;
}

std::string ErrorText(LONG Rc) {
  switch (Rc) {
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_FILE_NOT_FOUND: return "The key or value is not there any more.";
    default: return "The registry answered error " + std::to_string(Rc) + ".";
  }
}

// The text of a string value: up to its first #0.
std::string StringOf(const std::vector<BYTE>& Data) {
  std::string s(Data.begin(), Data.end());
  size_t nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}

// Splits at zero bytes and stops at the first empty string, which marks the end of the list: the
// bytes of "a", 0, "b", 0, 0 give a and b. A last string without its zero is still taken.
std::vector<std::string> StringsOf(const std::vector<BYTE>& Data) {
  std::vector<std::string> out;
  std::string cur;
  for (BYTE b : Data) {
    if (b != 0) {
      cur += static_cast<char>(b);
      continue;
    }
    if (cur.empty()) break;
    out.push_back(cur);
    cur.clear();
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The ending zero is part of the stored data, so empty text becomes one zero byte, not zero-length
// data.
std::vector<BYTE> StringData(const std::string& Text) {
  std::vector<BYTE> d(Text.begin(), Text.end());
  d.push_back(0);
  return d;
}

// The inverse of StringsOf: each line gets its own zero and one more closes the list. The lines
// "a", "" and "b" become 61 00 62 00 00; no lines at all give a single 00.
std::vector<BYTE> MultiStringData(const std::vector<std::string>& Lines) {
  std::vector<BYTE> d;
  for (const std::string& l : Lines) {
    if (l.empty()) continue;  // an empty string would end the list
    d.insert(d.end(), l.begin(), l.end());
    d.push_back(0);
  }
  d.push_back(0);
  return d;
}

// Lowest byte first, whatever the byte order of the machine: 0x12345678 becomes 78 56 34 12.
// DataText and EditBox put the number together in the same order.
std::vector<BYTE> DwordData(DWORD V) {
  return {static_cast<BYTE>(V), static_cast<BYTE>(V >> 8), static_cast<BYTE>(V >> 16), static_cast<BYTE>(V >> 24)};
}

// Max counts bytes, not characters: 01 ab ff with Max 2 gives "01 ab ...". ParseHexBytes rejects
// the dots, so text meant for editing must be made with the full size as Max.
std::string HexText(const std::vector<BYTE>& Data, size_t Max) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < Data.size() && i < Max; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", Data[i]);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  if (Data.size() > Max) out += " ...";
  return out;
}

// Copies the key From (its values and everything below it) into the new key To,
// without recursion: no depth of tree exhausts the stack.
LONG CopyTree(HKEY From, HKEY To) {
  struct Pair {
    HKEY From, To;
    bool Own;
  };
  // Own is false for the caller's pair, which the caller closes; pairs opened here are true and
  // are closed once their own level has been handled.
  std::vector<Pair> stack{{From, To, false}};
  LONG result = ERROR_SUCCESS;
  while (!stack.empty()) {
    Pair p = stack.back();
    stack.pop_back();
    for (const ValueData& v : ValuesOf(p.From)) {
      LONG rc = RegSetValueEx(p.To, v.Name.c_str(), 0, v.Type, v.Data.data(), static_cast<DWORD>(v.Data.size()));
      // The first error is the one returned, but copying goes on with the remaining values and
      // keys.
      if (rc != ERROR_SUCCESS && result == ERROR_SUCCESS) result = rc;
    }
    for (const std::string& name : SubKeys(p.From)) {
      HKEY from = 0, to = 0;
      if (RegOpenKeyEx(p.From, name.c_str(), 0, KEY_READ, &from) != ERROR_SUCCESS) continue;
      LONG rc = RegCreateKeyEx(p.To, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr);
      if (rc != ERROR_SUCCESS) {
        RegCloseKey(from);
        if (result == ERROR_SUCCESS) result = rc;
        continue;
      }
      // Both handles now belong to the stack entry and must stay open until it is popped.
      stack.push_back({from, to, true});
    }
    if (p.Own) {
      RegCloseKey(p.From);
      RegCloseKey(p.To);
    }
  }
  return result;
}

// The edit box of one value: its name, and its data in the form its type takes.
class EditBox : public QDialog {
public:
  // Builds the input that suits the type: a text box for multi-strings, else a single line, with a
  // choice of base for a DWORD. So exactly one of FLines and FData is set, and FHex is set for a
  // DWORD alone; the later code tests FType or FData before using them.
  EditBox(QWidget* Parent, const ValueData& V) : QDialog(Parent), FType(V.Type) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Value name:"), 0, 0, 1, 2);
    auto* name = new QLineEdit(Q(V.Name.empty() ? std::string("(Default)") : V.Name));
    name->setReadOnly(true);
    grid->addWidget(name, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Value data:"), 2, 0, 1, 2);
    if (FType == REG_MULTI_SZ) {
      setWindowTitle("Edit Multi-String");
      FLines = new QPlainTextEdit;
      QStringList lines;
      for (const std::string& s : StringsOf(V.Data)) lines << Q(s);
      FLines->setPlainText(lines.join('\n'));
      grid->addWidget(FLines, 3, 0, 1, 2);
    } else {
      FData = new QLineEdit;
      grid->addWidget(FData, 3, 0, 1, FType == REG_DWORD ? 1 : 2);
      if (FType == REG_SZ || FType == REG_EXPAND_SZ) {
        setWindowTitle("Edit String");
        FData->setText(Q(StringOf(V.Data)));
      } else if (FType == REG_DWORD) {
        setWindowTitle("Edit DWORD Value");
        DWORD v = 0;
        // Fewer than four bytes are accepted, the missing high ones counting as zero: 01 02 reads
        // as 0x0201, that is 513. Bytes past the fourth are ignored.
        for (size_t i = 0; i < 4 && i < V.Data.size(); ++i) v |= static_cast<DWORD>(V.Data[i]) << (8 * i);
        FValue = v;
        auto* base = new QGroupBox("Base");
        auto* col = new QVBoxLayout(base);
        FHex = new QRadioButton("Hexadecimal");
        auto* dec = new QRadioButton("Decimal");
        // Set before the toggled signal is connected, so the handler below does not run during
        // construction.
        FHex->setChecked(true);
        col->addWidget(FHex);
        col->addWidget(dec);
        grid->addWidget(base, 3, 1);
        ShowDword();
        QObject::connect(FHex, &QRadioButton::toggled, this, [this](bool) {
          // The number stays what it was; only its writing changes.
          DWORD v = 0;
          // The signal comes after the button has changed, so the text is still in the other base,
          // hence the negation. With "10" in hexadecimal, a click on Decimal parses 16 and shows
          // "16". Text that does not parse is replaced by the last good number.
          if (ParseDword(S(FData->text()), !FHex->isChecked(), v)) FValue = v;
          ShowDword();
        });
      } else {
        setWindowTitle("Edit Binary Value");
        FData->setText(Q(HexText(V.Data, V.Data.size())));
      }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 4, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      // Bad input leaves the dialog open with the text as typed, so the user can correct it.
      if (Read()) accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (FData) {
      FData->setFocus();
      FData->selectAll();
    } else {
      FLines->setFocus();
    }
    resize(380, sizeHint().height());
  }

  // The bytes to store, filled by Read; meaningful only after the dialog was accepted.
  std::vector<BYTE> Data;

private:
  // Writes FValue in the chosen base, without a 0x in front; ParseDword takes the text with or
  // without one.
  void ShowDword() {
    FData->setText(FHex->isChecked() ? QString::number(FValue, 16) : QString::number(FValue));
    FData->selectAll();
  }

  // Turns the input into Data according to FType. It returns false, after telling the user why,
  // when the text is no valid number or byte list; strings and multi-strings are always accepted.
  bool Read() {
    std::string text = FData ? S(FData->text()) : std::string();
    if (FType == REG_MULTI_SZ) {
      std::vector<std::string> lines;
      for (const QString& l : FLines->toPlainText().split('\n')) lines.push_back(S(l));
      Data = MultiStringData(lines);
    } else if (FType == REG_SZ || FType == REG_EXPAND_SZ) {
      Data = StringData(text);
    } else if (FType == REG_DWORD) {
      DWORD v = 0;
      if (!ParseDword(text, FHex->isChecked(), v)) {
        MessageBox(0, "The value is not a number that fits in 32 bits.", Title, MB_OK | MB_ICONEXCLAMATION);
        return false;
      }
      Data = DwordData(v);
    } else if (!ParseHexBytes(text, Data)) {
      MessageBox(0, "The data must be bytes in hexadecimal, such as 01 ab ff.", Title, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    return true;
  }

  DWORD FType;
  // The last number that parsed, kept so that a change of base has something to show when the text
  // is not a number.
  DWORD FValue = 0;
  QLineEdit* FData = nullptr;
  QPlainTextEdit* FLines = nullptr;
  QRadioButton* FHex = nullptr;
};

}  // namespace

// A type without a name here is shown by number, so type 11 appears as REG_0x0000000B.
std::string TypeText(DWORD Type) {
  switch (Type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "REG_0x%08X", static_cast<unsigned>(Type));
      return buf;
    }
  }
}

// Makes the text of the Data column, for display only: long binary data is cut after 64 bytes and
// multi-strings are joined by spaces, so it cannot be turned back into the value. ModifyValue
// reads the registry again for that reason.
std::string DataText(DWORD Type, const std::vector<BYTE>& Data) {
  switch (Type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return "\"" + StringOf(Data) + "\"";
    case REG_DWORD:
      // The bytes 10 00 00 00 show as "0x00000010 (16)". A DWORD value of another size is shown as
      // plain bytes instead of being read as a number.
      if (Data.size() == 4) {
        DWORD v = Data[0] | (Data[1] << 8) | (Data[2] << 16) | (static_cast<DWORD>(Data[3]) << 24);
        char buf[40];
        std::snprintf(buf, sizeof buf, "0x%08x (%u)", static_cast<unsigned>(v), static_cast<unsigned>(v));
        return buf;
      }
      return HexText(Data, 64);
    case REG_MULTI_SZ: {
      std::string out;
      for (const std::string& s : StringsOf(Data)) out += (out.empty() ? "" : " ") + s;
      return out;
    }
    default: return Data.empty() ? "(zero-length binary value)" : HexText(Data, 64);
  }
}

// Accepts digits run together or separated by spaces, commas or tabs. Digits pair up from the left
// and a separator ends a pair early, so "1 ab" gives 01 ab and "123" gives 12 03. Empty text gives
// no bytes and succeeds. On failure Bytes may hold what was read before the bad character.
bool ParseHexBytes(const std::string& Text, std::vector<BYTE>& Bytes) {
  Bytes.clear();
  // The first digit of an unfinished pair, or -1 when none is waiting; 0 cannot mark that, being a
  // digit itself.
  int high = -1;
  for (char c : Text) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (high >= 0) {
        Bytes.push_back(static_cast<BYTE>(high));
        high = -1;
      }
      continue;
    }
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      Bytes.push_back(static_cast<BYTE>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) Bytes.push_back(static_cast<BYTE>(high));
  return true;
}

// Trims spaces, then takes plain digits; a sign or any other character fails, and so does empty
// text. A 0x in front is allowed in hexadecimal only, and "0x" alone fails at the x. Value is left
// alone on failure, which EditBox relies on when the base changes.
bool ParseDword(const std::string& Text, bool Hex, DWORD& Value) {
  std::string t = Text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (Hex && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
  if (t.empty()) return false;
  unsigned long long v = 0;
  for (char c : t) {
    int d = c >= '0' && c <= '9' ? c - '0' : -1;
    if (Hex && d < 0) d = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * (Hex ? 16 : 10) + static_cast<unsigned>(d);
    // Tested after each digit, so v stays below 2^32 before the next multiplication and cannot
    // overflow its wider type however long the text is. 4294967295 passes, 4294967296 does not.
    if (v > 0xFFFFFFFFULL) return false;
  }
  Value = static_cast<DWORD>(v);
  return true;
}

// Builds the panes, the menus and the fixed top of the tree, and connects the tree and list
// signals last, so that none of the handlers runs on a half-built window. The first ShowValues is
// therefore called by hand.
Window::Window() {
  setWindowTitle(Title);
  resize(720, 460);

  auto* split = new QSplitter(this);
  FKeys = new QTreeWidget(split);
  FKeys->setHeaderHidden(true);
  FKeys->setColumnCount(1);
  FKeys->setEditTriggers(QAbstractItemView::EditKeyPressed);
  FKeys->setContextMenuPolicy(Qt::CustomContextMenu);
  FValues = new QTreeWidget(split);
  FValues->setColumnCount(3);
  FValues->setHeaderLabels({"Name", "Type", "Data"});
  FValues->setRootIsDecorated(false);
  FValues->setEditTriggers(QAbstractItemView::EditKeyPressed);
  FValues->setContextMenuPolicy(Qt::CustomContextMenu);
  FValues->header()->resizeSection(0, 170);
  FValues->header()->resizeSection(1, 110);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  split->setSizes({260, 460});
  setCentralWidget(split);
  FStatus = new QLabel;
  statusBar()->addWidget(FStatus, 1);

  QMenu* registry = menuBar()->addMenu("&Registry");
  QAction* exit = registry->addAction("E&xit");
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu("&Edit");
  FModify = edit->addAction("&Modify");
  connect(FModify, &QAction::triggered, this, [this] { ModifyValue(); });
  edit->addSeparator();
  FNewMenu = edit->addMenu("&New");
  connect(FNewMenu->addAction("&Key"), &QAction::triggered, this, [this] { NewKey(true); });
  FNewMenu->addSeparator();
  const std::pair<const char*, DWORD> kinds[] = {{"&String Value", REG_SZ},
                                                 {"&Binary Value", REG_BINARY},
                                                 {"&DWORD Value", REG_DWORD},
                                                 {"&Multi-String Value", REG_MULTI_SZ},
                                                 {"&Expandable String Value", REG_EXPAND_SZ}};
  for (const auto& k : kinds) {
    // A local copy for the lambda, which runs long after the loop has ended.
    DWORD type = k.second;
    connect(FNewMenu->addAction(k.first), &QAction::triggered, this, [this, type] { NewValue(type, true); });
  }
  edit->addSeparator();
  FDelete = edit->addAction("&Delete");
  FDelete->setShortcut(QKeySequence::Delete);
  connect(FDelete, &QAction::triggered, this, [this] {
    // One Delete action serves both panes, and the focus decides between value and key.
    // ContextMenu sets the focus for the same reason.
    if (FValues->hasFocus()) {
      if (QTreeWidgetItem* v = FValues->currentItem()) DeleteValue(S(v->data(0, NameRole).toString()), true);
    } else {
      DeleteKey(true);
    }
  });
  FRename = edit->addAction("&Rename");
  FRename->setShortcut(Qt::Key_F2);
  connect(FRename, &QAction::triggered, this, [this] {
    QTreeWidget* tree = FValues->hasFocus() ? FValues : FKeys;
    QTreeWidgetItem* item = tree->currentItem();
    // The roots and My Computer have no backslash in their path and cannot be renamed.
    if (!item || (tree == FKeys && PathOf(item).find('\\') == std::string::npos)) return;
    tree->editItem(item, 0);
  });

  QMenu* view = menuBar()->addMenu("&View");
  QAction* refresh = view->addAction("&Refresh");
  refresh->setShortcut(Qt::Key_F5);
  connect(refresh, &QAction::triggered, this, [this] { Refresh(); });

  auto* top = new QTreeWidgetItem(FKeys, QStringList(MyComputer));
  // Marked as read so that FillChildren leaves it alone; otherwise opening it would delete the
  // root keys, which come from kRoots and not from a registry listing.
  top->setData(0, FilledRole, true);
  for (const Root& r : kRoots) {
    auto* item = new QTreeWidgetItem(top, QStringList(r.Name));
    item->setData(0, NameRole, r.Name);
    // The arrow is shown before anything is known about the children, since opening the item is
    // what reads them. If there are none, FillChildren takes the arrow away.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  top->setExpanded(true);
  FKeys->setCurrentItem(top);

  connect(FKeys, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* I) { FillChildren(I); });
  connect(FKeys, &QTreeWidget::currentItemChanged, this, [this] { ShowValues(); });
  connect(FKeys, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I) { KeyEdited(I); });
  connect(FValues, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I) { ValueEdited(I); });
  connect(FValues, &QTreeWidget::itemActivated, this, [this] { ModifyValue(); });
  connect(FValues, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(FKeys, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& P) { ContextMenu(FKeys, P); });
  connect(FValues, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { ContextMenu(FValues, P); });
  ShowValues();
}

QTreeWidgetItem* Window::RootItem() const { return FKeys->topLevelItem(0); }

// Walks up to the top item, which adds nothing, so My Computer gives "". It uses the registry name
// and not the text, so an item whose text was just edited still gives its old path, as KeyEdited
// needs.
std::string Window::PathOf(const QTreeWidgetItem* Item) const {
  std::string path;
  for (const QTreeWidgetItem* i = Item; i && i != RootItem(); i = i->parent())
    path = S(i->data(0, NameRole).toString()) + (path.empty() ? "" : "\\" + path);
  return path;
}

std::string Window::CurrentKey() const { return PathOf(FKeys->currentItem()); }

// Reads one level of subkeys into Item, once; later calls return at once until FilledRole is
// cleared. The old child items are deleted, so a caller must not hold on to pointers to them. A
// key that cannot be opened ends up without children.
void Window::FillChildren(QTreeWidgetItem* Item) {
  if (!Item || Item->data(0, FilledRole).toBool()) return;
  FLoading = true;
  Item->setData(0, FilledRole, true);
  qDeleteAll(Item->takeChildren());
  Key k(PathOf(Item), false);
  if (k) {
    for (const std::string& name : SubKeys(k.H)) {
      auto* child = new QTreeWidgetItem(Item, QStringList(Q(name)));
      child->setData(0, NameRole, Q(name));
      child->setFlags(child->flags() | Qt::ItemIsEditable);
      // Each child is opened briefly to see whether it has subkeys, so that an arrow appears only
      // where there is something to open. A child that cannot be opened gets none.
      Key sub(PathOf(child), false);
      child->setChildIndicatorPolicy(sub && HasSubKeys(sub.H) ? QTreeWidgetItem::ShowIndicator
                                                              : QTreeWidgetItem::DontShowIndicator);
    }
  }
  Item->setChildIndicatorPolicy(Item->childCount() ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicator);
  FLoading = false;
}

// Follows the path from the top item, reading levels as it needs them, and compares names without
// case. Empty elements are skipped, so a doubled or trailing backslash does no harm, and "" gives
// the top item. Null means some element was not found; levels opened on the way stay open.
QTreeWidgetItem* Window::ItemOf(const std::string& Path, bool Expand) {
  QTreeWidgetItem* item = RootItem();
  size_t start = 0;
  while (item && start < Path.size()) {
    size_t slash = Path.find('\\', start);
    std::string name = Path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? Path.size() : slash + 1;
    if (name.empty()) continue;
    FillChildren(item);
    if (Expand) item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (SameName(S(item->child(i)->data(0, NameRole).toString()), name)) next = item->child(i);
    item = next;
  }
  return item;
}

// Selecting a different item makes the tree's signal run ShowValues, so the list follows. When the
// path is not found, the selection stays as it was.
bool Window::SelectKey(const std::string& Path) {
  QTreeWidgetItem* item = ItemOf(Path, true);
  if (!item) return false;
  FKeys->setCurrentItem(item);
  FKeys->scrollToItem(item);
  return true;
}

std::vector<std::string> Window::ValueNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < FValues->topLevelItemCount(); ++i)
    names.push_back(S(FValues->topLevelItem(i)->data(0, NameRole).toString()));
  return names;
}

// An empty name finds the default value, whose item carries an empty registry name.
bool Window::SelectValue(const std::string& Name) {
  for (int i = 0; i < FValues->topLevelItemCount(); ++i)
    if (SameName(S(FValues->topLevelItem(i)->data(0, NameRole).toString()), Name)) {
      FValues->setCurrentItem(FValues->topLevelItem(i));
      return true;
    }
  return false;
}

// Rebuilds the list from the registry and selects the value of the same name again if there is
// one. The default value has an empty name and is not restored, so a caller that wants it selected
// calls SelectValue itself. With My Computer current no key opens and the list stays empty.
void Window::ShowValues() {
  FLoading = true;
  std::string keep;
  if (QTreeWidgetItem* v = FValues->currentItem()) keep = S(v->data(0, NameRole).toString());
  FValues->clear();
  std::string path = CurrentKey();
  FStatus->setText(Q(std::string(MyComputer) + (path.empty() ? "" : "\\" + path)));
  Key k(path, false);
  if (k) {
    std::vector<ValueData> values = ValuesOf(k.H);
    // Every key has its default value, set or not, and it comes first.
    auto def = std::find_if(values.begin(), values.end(), [](const ValueData& V) { return V.Name.empty(); });
    if (def != values.end()) {
      // Moves the default value to the front and keeps the others in order: b, a, default becomes
      // default, b, a.
      std::rotate(values.begin(), def, def + 1);
    } else {
      auto* item = new QTreeWidgetItem(FValues, QStringList{"(Default)", "REG_SZ", "(value not set)"});
      item->setData(0, NameRole, QString());
    }
    for (const ValueData& v : values) {
      auto* item = new QTreeWidgetItem(
          FValues, QStringList{v.Name.empty() ? QString("(Default)") : Q(v.Name), Q(TypeText(v.Type)),
                               Q(DataText(v.Type, v.Data))});
      item->setData(0, NameRole, Q(v.Name));
      // The default value is left without this flag, so its name cannot be edited in place.
      if (!v.Name.empty()) item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
  }
  FLoading = false;
  if (!keep.empty()) SelectValue(keep);
  UpdateActions();
}

// Delete and Rename are enabled even on a root key, because they may be meant for one of its
// values; DeleteKey and the rename action turn a root away themselves.
void Window::UpdateActions() {
  std::string path = CurrentKey();
  bool key = !path.empty();
  bool value = key && FValues->currentItem();
  FModify->setEnabled(value);
  FNewMenu->setEnabled(key);
  FDelete->setEnabled(key);
  FRename->setEnabled(key);
}

void Window::ContextMenu(QTreeWidget* Tree, const QPoint& Pos) {
  QMenu menu(this);
  if (Tree == FKeys) {
    // The key under the pointer becomes current first, as the menu's actions work on the current
    // key. A click beside the items keeps the current one.
    if (QTreeWidgetItem* item = FKeys->itemAt(Pos)) FKeys->setCurrentItem(item);
    if (CurrentKey().empty()) return;
    menu.addMenu(FNewMenu);
    if (CurrentKey().find('\\') != std::string::npos) {
      menu.addAction(FDelete);
      menu.addAction(FRename);
    }
  } else {
    QTreeWidgetItem* item = FValues->itemAt(Pos);
    if (item) {
      FValues->setCurrentItem(item);
      menu.addAction(FModify);
      menu.addSeparator();
      menu.addAction(FDelete);
      menu.addAction(FRename);
    } else {
      menu.addMenu(FNewMenu);
    }
  }
  // The shared Delete and Rename actions look at the focus, so it must be in the clicked pane
  // before the menu runs.
  FValues->setFocus();
  if (Tree == FKeys) FKeys->setFocus();
  menu.exec(Tree->viewport()->mapToGlobal(Pos));
}

void Window::Fail(const std::string& Text) { MessageBox(0, Text.c_str(), Title, MB_OK | MB_ICONHAND); }

// Creates a key under the current one, shows it and, with EditName, starts editing its name. The
// key exists under its provisional name from then on; the typed name arrives later as a rename
// through KeyEdited.
bool Window::NewKey(bool EditName) {
  std::string path = CurrentKey();
  Key k(path, true);
  if (!k) {
    Fail("The Registry Editor cannot open " + path + ". " + ErrorText(k.Rc));
    return false;
  }
  std::vector<std::string> names = SubKeys(k.H);
  std::string name;
  // Takes the lowest free number: with #1 and #3 present the new key is #2.
  for (int n = 1;; ++n) {
    name = "New Key #" + std::to_string(n);
    bool taken = false;
    for (const std::string& s : names) taken = taken || SameName(s, name);
    if (!taken) break;
  }
  HKEY made = 0;
  LONG rc = RegCreateKeyEx(k.H, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
  if (rc != ERROR_SUCCESS) {
    Fail("The Registry Editor cannot create a key under " + path + ". " + ErrorText(rc));
    return false;
  }
  RegCloseKey(made);
  QTreeWidgetItem* parent = FKeys->currentItem();
  // The level was perhaps read before the new key existed, so it has to be read again for
  // SelectKey to find it.
  parent->setData(0, FilledRole, false);
  FillChildren(parent);
  parent->setExpanded(true);
  SelectKey(path + "\\" + name);
  if (EditName) FKeys->editItem(FKeys->currentItem(), 0);
  return true;
}

// Like NewKey, but for a value: it is stored at once with empty data of its type, then listed and
// offered for renaming.
bool Window::NewValue(DWORD Type, bool EditName) {
  std::string path = CurrentKey();
  Key k(path, true);
  if (!k) {
    Fail("The Registry Editor cannot open " + path + ". " + ErrorText(k.Rc));
    return false;
  }
  std::string name;
  for (int n = 1;; ++n) {
    name = "New Value #" + std::to_string(n);
    if (!ValueExists(k.H, name)) break;
  }
  // The smallest well-formed data for each type: four zero bytes for a DWORD, nothing for binary,
  // two zeros for a multi-string and one ending zero for the two string types.
  std::vector<BYTE> data = Type == REG_DWORD      ? DwordData(0)
                           : Type == REG_BINARY   ? std::vector<BYTE>()
                           : Type == REG_MULTI_SZ ? std::vector<BYTE>{0, 0}
                                                  : std::vector<BYTE>{0};
  LONG rc = RegSetValueEx(k.H, name.c_str(), 0, Type, data.data(), static_cast<DWORD>(data.size()));
  if (rc != ERROR_SUCCESS) {
    Fail("The Registry Editor cannot create a value in " + path + ". " + ErrorText(rc));
    return false;
  }
  ShowValues();
  SelectValue(name);
  if (EditName) {
    FValues->setFocus();
    FValues->editItem(FValues->currentItem(), 0);
  }
  return true;
}

// Renames the current key by copying and deleting. Checks that need no change to the registry come
// first, so a refused name leaves it untouched. Roots are refused silently.
bool Window::RenameKey(const std::string& NewName) {
  std::string path = CurrentKey();
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return false;
  std::string parentPath = path.substr(0, slash), oldName = path.substr(slash + 1);
  // Compared exactly, so "foo" to "Foo" goes on and is handled as a change of case.
  if (NewName == oldName) return true;
  if (NewName.empty() || NewName.find('\\') != std::string::npos) {
    Fail("The Registry Editor cannot rename " + oldName + ". A key name is not empty and holds no backslash.");
    return false;
  }
  Key parent(parentPath, true);
  if (!parent) {
    Fail("The Registry Editor cannot rename " + oldName + ". " + ErrorText(parent.Rc));
    return false;
  }
  bool caseOnly = SameName(NewName, oldName);
  if (!caseOnly)
    for (const std::string& s : SubKeys(parent.H))
      if (SameName(s, NewName)) {
        Fail("The Registry Editor cannot rename " + oldName + ". The specified key name already exists.");
        return false;
      }
  // A copy under the new name, then the old key goes: one transaction, so that
  // no other process sees half of it. A change of case only goes by a
  // temporary name, as names compare without case.
  RegFlushKey(HKEY_CURRENT_USER);
  RegBeginBatch();
  // Copies one sibling key to another name and deletes the original only if the copy reported no
  // error. Both handles are closed before the delete.
  auto move = [&](const std::string& From, const std::string& To) {
    HKEY from = 0, to = 0;
    LONG rc = RegOpenKeyEx(parent.H, From.c_str(), 0, KEY_READ, &from);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD disposition = 0;
    rc = RegCreateKeyEx(parent.H, To.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, &disposition);
    if (rc == ERROR_SUCCESS) rc = CopyTree(from, to);
    if (to) RegCloseKey(to);
    RegCloseKey(from);
    if (rc == ERROR_SUCCESS) rc = RegDeleteKey(parent.H, From.c_str());
    return rc;
  };
  LONG rc = ERROR_SUCCESS;
  if (caseOnly) {
    // For "foo" to "Foo" the steps are foo to "Foo (renaming)", then that to Foo.
    std::string temp = NewName + " (renaming)";
    rc = move(oldName, temp);
    if (rc == ERROR_SUCCESS) rc = move(temp, NewName);
  } else {
    rc = move(oldName, NewName);
  }
  // Reached whether the moves worked or not, so the batch opened above is always ended. An error
  // from a move takes precedence over one from ending the batch.
  LONG end = RegEndBatch();
  if (rc == ERROR_SUCCESS) rc = end;
  // The current key is no root here, so its item has a parent. Reading that level again deletes
  // the current item, which is why the selection is then made by path.
  QTreeWidgetItem* p = FKeys->currentItem()->parent();
  p->setData(0, FilledRole, false);
  FillChildren(p);
  if (rc != ERROR_SUCCESS) {
    SelectKey(path);
    Fail("The Registry Editor cannot rename " + oldName + ". " + ErrorText(rc));
    return false;
  }
  SelectKey(parentPath + "\\" + NewName);
  return true;
}

// Renames a value of the current key by writing it under the new name and removing the old one,
// with type and data unchanged. The failures re-read the list as well, because the edited item
// still shows the typed name.
bool Window::RenameValue(const std::string& OldName, const std::string& NewName) {
  if (NewName == OldName) return true;
  std::string path = CurrentKey();
  if (OldName.empty() || NewName.empty()) {
    Fail("The Registry Editor cannot rename " + (OldName.empty() ? std::string("(Default)") : OldName) +
         ". The default value keeps its place, and a value needs a name.");
    ShowValues();
    return false;
  }
  Key k(path, true);
  ValueData v;
  if (!k || !ReadValue(k.H, OldName, v)) {
    Fail("The Registry Editor cannot rename " + OldName + ". " + ErrorText(k ? ERROR_FILE_NOT_FOUND : k.Rc));
    ShowValues();
    return false;
  }
  // A name that differs only in case would find the value itself, so it is left out of the test.
  if (!SameName(OldName, NewName) && ValueExists(k.H, NewName)) {
    Fail("The Registry Editor cannot rename " + OldName + ". The specified value name already exists.");
    ShowValues();
    return false;
  }
  RegFlushKey(HKEY_CURRENT_USER);
  RegBeginBatch();
  LONG rc;
  auto write = [&] {
    return RegSetValueEx(k.H, NewName.c_str(), 0, v.Type, v.Data.data(), static_cast<DWORD>(v.Data.size()));
  };
  if (SameName(OldName, NewName)) {
    // Only the case changes: the one value is written again under the new spelling.
    rc = RegDeleteValue(k.H, OldName.c_str());
    if (rc == ERROR_SUCCESS) rc = write();
  } else {
    // The new value first, so that a failed write leaves the old one in place.
    rc = write();
    if (rc == ERROR_SUCCESS) rc = RegDeleteValue(k.H, OldName.c_str());
  }
  LONG end = RegEndBatch();
  if (rc == ERROR_SUCCESS) rc = end;
  ShowValues();
  if (rc != ERROR_SUCCESS) {
    Fail("The Registry Editor cannot rename " + OldName + ". " + ErrorText(rc));
    return false;
  }
  SelectValue(NewName);
  return true;
}

// Deletes the current key after asking, if Ask is set, and makes its parent current. It returns
// false for a root, for a refusal and for a failed delete; the tree is changed only after success.
bool Window::DeleteKey(bool Ask) {
  std::string path = CurrentKey();
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return false;
  if (Ask && MessageBox(0, "Are you sure you want to delete this key and all of its subkeys?", "Confirm Key Delete",
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  Key parent(path.substr(0, slash), true);
  LONG rc = parent ? RegDeleteKey(parent.H, path.substr(slash + 1).c_str()) : parent.Rc;
  QTreeWidgetItem* item = FKeys->currentItem();
  QTreeWidgetItem* p = item->parent();
  if (rc != ERROR_SUCCESS) {
    Fail("The Registry Editor cannot delete " + path.substr(slash + 1) + ". " + ErrorText(rc));
    return false;
  }
  // The selection moves to the parent before FillChildren deletes the item of the removed key.
  FKeys->setCurrentItem(p);
  p->setData(0, FilledRole, false);
  FillChildren(p);
  ShowValues();
  return true;
}

bool Window::DeleteValue(const std::string& Name, bool Ask) {
  std::string path = CurrentKey();
  if (Ask && MessageBox(0, "Are you sure you want to delete this value?", "Confirm Value Delete",
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  Key k(path, true);
  LONG rc = k ? RegDeleteValue(k.H, Name.c_str()) : k.Rc;
  // Done before any message, so that the list behind it shows what the registry holds now, whether
  // the delete worked or not.
  ShowValues();
  if (rc != ERROR_SUCCESS) {
    Fail("The Registry Editor cannot delete " + (Name.empty() ? std::string("(Default)") : Name) + ". " +
         ErrorText(rc));
    return false;
  }
  return true;
}

// Stores data under Name in the current key, creating the value if it is not there. The list is
// read again and the value selected even after a failure.
bool Window::WriteValue(const std::string& Name, DWORD Type, const std::vector<BYTE>& Data) {
  std::string path = CurrentKey();
  Key k(path, true);
  LONG rc = k ? RegSetValueEx(k.H, Name.c_str(), 0, Type, Data.data(), static_cast<DWORD>(Data.size())) : k.Rc;
  ShowValues();
  SelectValue(Name);
  if (rc != ERROR_SUCCESS) {
    Fail("The Registry Editor cannot write " + (Name.empty() ? std::string("(Default)") : Name) + ". " +
         ErrorText(rc));
    return false;
  }
  return true;
}

// Edits the current value from a fresh read, not from the list's text, which may be shortened. The
// type stays the same. Returns false when nothing is selected or the dialog is cancelled, and
// otherwise what WriteValue returns.
bool Window::ModifyValue() {
  QTreeWidgetItem* item = FValues->currentItem();
  std::string path = CurrentKey();
  if (!item || path.empty()) return false;
  std::string name = S(item->data(0, NameRole).toString());
  ValueData v;
  Key k(path, false);
  if (!k || !ReadValue(k.H, name, v)) {
    v = ValueData{name, REG_SZ, {}};  // the default value, not set yet
  }
  EditBox box(this, v);
  if (box.exec() != QDialog::Accepted) return false;
  return WriteValue(name, v.Type, box.Data);
}

// Drops all that was read below the roots, then returns to the key that was current. The roots
// themselves stay. Other branches that were open come back closed, since only the way to the
// selected key is opened again.
void Window::Refresh() {
  std::string path = CurrentKey();
  FLoading = true;
  for (int i = 0; i < RootItem()->childCount(); ++i) {
    QTreeWidgetItem* r = RootItem()->child(i);
    qDeleteAll(r->takeChildren());
    r->setData(0, FilledRole, false);
    r->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  FKeys->setCurrentItem(RootItem());
  FLoading = false;
  // As far down as the key still is.
  while (!path.empty() && !SelectKey(path)) {
    size_t slash = path.rfind('\\');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  ShowValues();
}

// The renames run after the edit has ended: they read the tree and the list
// again, which takes away the item being edited.
void Window::KeyEdited(QTreeWidgetItem* Item) {
  // The signal also comes when code changes an item, such as its role data; FLoading and the
  // comparison of names below sort those cases out.
  if (FLoading || !Item) return;
  std::string path = PathOf(Item);
  std::string newName = S(Item->text(0));
  if (newName == S(Item->data(0, NameRole).toString())) return;
  // Captures strings and not the item, which may be deleted before the timer fires. With this as
  // the context the call is dropped if the window is gone by then.
  QTimer::singleShot(0, this, [this, path, newName] {
    // RenameKey works on the current key, and the user may have ended the edit by clicking another
    // one, so the edited key is selected again first.
    if (!SelectKey(path)) return;
    if (!RenameKey(newName)) {
      FLoading = true;
      // A refused name can leave the item showing what was typed; this puts the registry's name
      // back.
      if (QTreeWidgetItem* item = FKeys->currentItem()) item->setText(0, item->data(0, NameRole).toString());
      FLoading = false;
    }
  });
}

// As with keys, the rename waits until the edit has ended. If another key has become current by
// then, the rename is dropped, because the same value name there would be a different value.
void Window::ValueEdited(QTreeWidgetItem* Item) {
  if (FLoading || !Item) return;
  std::string path = CurrentKey();
  std::string oldName = S(Item->data(0, NameRole).toString()), newName = S(Item->text(0));
  QTimer::singleShot(0, this, [this, path, oldName, newName] {
    if (CurrentKey() == path) RenameValue(oldName, newName);
  });
}

// Returns -1 when the application cannot be set up, else the event loop's exit code. That setup
// has to come before the window, as Qt widgets need an application object.
int Run() {
  if (!winpriv::ProgramApplication("REGEDIT.EXE", true)) return -1;
  auto* w = new Window;
  // The window is on the heap because closing it deletes it; its destruction then ends the event
  // loop. The pointer is not valid after exec returns that way.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  QObject::connect(w, &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
  return QApplication::exec();
}

}  // namespace regedit
