// The font and colour dialogs (Qt's own, not the desktop's) and the folder browser.
#include "Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Prefix.h"
#include "SysUtils.h"
#include "WinUser.h"
#include "private/DialogsFolderBrowser.h"
#include "private/WinQt.h"

namespace {

// While this is set, the font, colour, folder and open dialogs below put their question to it and
// open no Qt window. Each caller runs a copy of it, so a responder that replaces itself during the
// call does not destroy the function being executed.
TDialogResponder gResponder;

// Widgets need a QApplication. The cast gives null both when there is no application object and
// when it is only a core or GUI one, and the dialogs then answer as if cancelled.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The popups open now, innermost first. While a modal dialog runs only its
// own can be open.
void ClosePopups() {
  // Hiding the active popup makes the one beneath it active, so asking again walks outward. The
  // fixed count ends the loop should a popup stay active in spite of hide().
  for (int i = 0; i < 16; ++i) {
    QWidget* p = QApplication::activePopupWidget();
    if (!p) return;
    p->hide();
  }
}

// Runs a Qt dialog as a modal loop the end of the session can cancel.
bool RunDialog(QDialog& D) {
  // The callback holds references to this flag and to D, so both must live until LeaveModalLoop.
  // The flag is kept apart from the dialog's result so that a cancelled loop is never reported as
  // accepted.
  bool cancelled = false;
  std::uintptr_t modal = EnterModalLoop([&] {
    cancelled = true;
    D.reject();
  });
  // The dialog takes the keyboard as it opens, whatever the window manager
  // makes of its first appearance.
  QTimer::singleShot(0, &D, [&D] {
    // This runs from the event loop inside exec(), once the dialog is shown. Only then is there a
    // windowHandle() whose visibility can be watched.
    D.activateWindow();
    // A popup of the dialog (a completer's list) may stay open as the dialog
    // goes, holding the mouse until the dialog is destroyed: the click after
    // the dialog would be lost. It goes before the dialog's own window does.
    if (QWindow* w = D.windowHandle())
      QObject::connect(w, &QWindow::visibleChanged, &D, [](bool Visible) {
        if (!Visible) ClosePopups();
      });
  });
  int r = D.exec();
  ClosePopups();
  LeaveModalLoop(modal);
  // Accepted alone is not enough: an answer given while the session ends or the loop is cancelled
  // counts as none, and callers then leave their stored values alone.
  return r == QDialog::Accepted && !cancelled && !SessionEnding();
}

// ---- Fonts

QFont ToQFont(const TFont& F) {
  QFont q(QString::fromStdString(F.Name()));
  // Without a positive size the QFont keeps Qt's default size.
  if (F.Size() > 0) q.setPointSize(F.Size());
  q.setBold(F.Style() & fsBold);
  q.setItalic(F.Style() & fsItalic);
  q.setUnderline(F.Style() & fsUnderline);
  q.setStrikeOut(F.Style() & fsStrikeOut);
  return q;
}

// Takes over name, size and styles, and leaves the colour as it is. A QFont holds its size in
// points or in pixels and reports -1 for the other; 16 pixels become a height of -16, the negative
// sign meaning character height as on Windows.
void FromQFont(const QFont& Q, TFont& F) {
  F.SetName(Q.family().toStdString());
  if (Q.pointSize() > 0) F.SetSize(Q.pointSize());
  else if (Q.pixelSize() > 0) F.SetHeight(-Q.pixelSize());
  // The set is built from nothing, so a style switched off in the dialog is also removed from F.
  TFontStyles s = 0;
  if (Q.bold()) s |= fsBold;
  if (Q.italic()) s |= fsItalic;
  if (Q.underline()) s |= fsUnderline;
  if (Q.strikeOut()) s |= fsStrikeOut;
  F.SetStyle(s);
}

// ---- Colours: COLORREF is $00BBGGRR, red in the low byte.

QColor FromColorRef(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }
// Red 0x12, green 0x34 and blue 0x56 give 0x563412. The alpha part is dropped.
TColor ToColorRef(const QColor& C) {
  return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16));
}

// Slot 0 is "ColorA", slot 2 is "ColorC". These are the names under which the custom colours stand
// in the string list.
std::string SlotName(int I) { return std::string("Color") + static_cast<char>('A' + I); }

// A slot's text as a COLORREF; clNone for an empty or unreadable one.
TColor ParseSlot(const std::string& S) {
  // Eight hex digits are the most that fit in 32 bits, so v cannot overflow in the loop below.
  if (S.empty() || S.size() > 8) return clNone;
  unsigned v = 0;
  for (char c : S) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return clNone;
    v = v * 16 + static_cast<unsigned>(d);
  }
  // Only the three colour bytes count: "02FF8000" is read as 0xFF8000.
  return static_cast<TColor>(v & 0xFFFFFF);
}

// An empty value removes the entry, a known name is changed in place so the order of the list
// stays, and a new name is appended.
void SetValue(TStringList* L, const std::string& Name, const std::string& Value) {
  int i = L->IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) L->Delete(i);
  } else if (i >= 0) {
    L->SetString(i, Name + "=" + Value);
  } else {
    L->Add(Name + "=" + Value);
  }
}

// ---- Item ID lists as bytes (the terminator included).

constexpr int kMaxListBytes = 0x10000;

// Each item starts with its own 16-bit length, low byte first, which counts those two bytes too; a
// length of zero ends the list. Items of 20 and 30 bytes thus give 52 bytes. A null list becomes
// the bare terminator, which means the desktop, whereas a damaged one gives an empty array, so the
// two can be told apart.
QByteArray ListBytes(LPCITEMIDLIST L) {
  QByteArray b;
  if (L) {
    auto* p = reinterpret_cast<const unsigned char*>(L);
    int n = 0;
    for (;;) {
      WORD cb = static_cast<WORD>(p[n] | (p[n + 1] << 8));
      if (cb == 0) break;
      // A length below 2 could not cover its own field, and the upper bound stops the walk through
      // a list that has no proper end.
      if (cb < 2 || n + cb > kMaxListBytes) return QByteArray();  // damaged
      n += cb;
    }
    b = QByteArray(reinterpret_cast<const char*>(p), n);
  }
  b.append('\0').append('\0');
  return b;
}

// The copy comes from the shell's allocator, since it is handed to callers who free it there. B
// must include its terminator. Null means that there was no allocator or no memory.
LPITEMIDLIST ToList(const QByteArray& B) {
  IMalloc* m = nullptr;
  if (SHGetMalloc(&m) != S_OK || !m) return nullptr;
  void* p = m->Alloc(static_cast<std::size_t>(B.size()));
  m->Release();
  if (p) std::memcpy(p, B.constData(), static_cast<std::size_t>(B.size()));
  return static_cast<LPITEMIDLIST>(p);
}

void FreeList(LPITEMIDLIST L) {
  if (!L) return;
  IMalloc* m = nullptr;
  if (SHGetMalloc(&m) != S_OK || !m) return;
  m->Free(L);
  m->Release();
}

// Takes off the two terminator bytes, which would otherwise stand in the middle of a joined list
// or spoil a comparison of beginnings.
QByteArray Items(const QByteArray& List) { return List.left(List.size() - 2); }
// A parent of 22 bytes and a child of 32 join to 20 + 32 = 52 bytes, with the child's terminator
// ending the whole.
QByteArray Concat(const QByteArray& A, const QByteArray& B) { return Items(A) + B; }
// Because every item begins with its length, a matching beginning always ends between two items,
// never inside one. The desktop has no items, so every list lies at or below it.
bool AtOrBelow(const QByteArray& List, const QByteArray& Top) { return List.startsWith(Items(Top)); }

// An empty result means the folder could not be located. For the network folder the callers then
// skip the rule about going below it.
QByteArray SpecialList(int Csidl) {
  LPITEMIDLIST l = nullptr;
  if (SHGetSpecialFolderLocation(0, Csidl, &l) != S_OK) return QByteArray();
  QByteArray b = ListBytes(l);
  FreeList(l);
  return b;
}

// SHGFI_PIDL makes the shell read the first argument as an item list instead of a path.
bool InfoOf(const QByteArray& List, UINT Flags, SHFILEINFO& Info) {
  return SHGetFileInfo(List.constData(), 0, &Info, sizeof Info, Flags | SHGFI_PIDL) != 0;
}

// The one test of what may be chosen: the OK button, CanChoose, Chosen and a responder's folder
// all go through it, so they cannot disagree. The list must be readable and at or below the root.
bool Choosable(const QByteArray& List, const QByteArray& Root, UINT Flags, const QByteArray& Network) {
  if (List.isEmpty() || !AtOrBelow(List, Root)) return false;
  // The network folder itself may still be chosen under this flag; only what lies beneath it is
  // refused.
  if ((Flags & BIF_DONTGOBELOWDOMAIN) && !Network.isEmpty() && List != Network && AtOrBelow(List, Network))
    return false;
  SHFILEINFO info;
  if (!InfoOf(List, SHGFI_ATTRIBUTES, info)) return false;
  if (Flags & BIF_RETURNONLYFSDIRS)
    return (info.dwAttributes & (SFGAO_FILESYSTEM | SFGAO_FOLDER)) == (SFGAO_FILESYSTEM | SFGAO_FOLDER);
  return true;
}

// Each tree node carries its absolute item list under the first role, and under the second a mark
// that its children have been read.
constexpr int kListRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

}  // namespace

// ---- TFontDialog

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(new TFont) {}

TFontDialog::~TFontDialog() { delete FFont; }

bool TFontDialog::Execute() {
  if (SessionEnding()) return false;
  if (gResponder) {
    TFont answer;
    // The responder works on a copy, so FFont is untouched when it declines.
    answer.Assign(FFont);
    TDialogQuestion q;
    q.Kind = dkFont;
    q.Title = "Font";
    q.Font = &answer;
    TDialogResponder r = gResponder;
    if (!r(q)) return false;
    FFont->Assign(&answer);
    return true;
  }
  if (!HaveWidgets()) return false;
  QFontDialog dlg(ToQFont(*FFont));
  dlg.setOption(QFontDialog::DontUseNativeDialog, true);
  dlg.setWindowTitle("Font");
  // What the dialog shows at first: a part the user leaves as it was keeps
  // the stored value (a name the system substitutes, a size in pixels).
  const QFont shown = dlg.currentFont();
  if (!RunDialog(dlg)) return false;
  const QFont chosen = dlg.selectedFont();
  // FromQFont overwrites FFont, so its former name and height are saved here for the parts the
  // user did not change.
  TFont was;
  was.Assign(FFont);
  // Qt's dialog has no colour: the font keeps its own.
  FromQFont(chosen, *FFont);
  // FromQFont has by now written whole points over the height. Putting the old height back when
  // the size was not touched keeps a mere OK from altering it by rounding.
  if (chosen.family() == shown.family()) FFont->SetName(was.Name());
  if (chosen.pointSize() == shown.pointSize() && chosen.pixelSize() == shown.pixelSize())
    FFont->SetHeight(was.Height());
  return true;
}

// ---- TColorDialog

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(new TStringList) {}

TColorDialog::~TColorDialog() { delete FCustomColors; }

bool TColorDialog::Execute() {
  if (SessionEnding()) return false;
  // What the slots held at the start. It is compared with the answers at the end, to tell which
  // entries need writing.
  TColor offered[MaxCustomColors];
  for (int i = 0; i < MaxCustomColors; ++i) offered[i] = ParseSlot(Trim(FCustomColors->Values(SlotName(i))));
  TColor answered[MaxCustomColors];
  if (gResponder) {
    TDialogQuestion q;
    q.Kind = dkColor;
    q.Title = "Color";
    q.Color = ColorToRGB(Color);  // as the dialog shows it
    q.Options = Options;
    for (int i = 0; i < MaxCustomColors; ++i) q.CustomColors[i] = offered[i];
    TDialogResponder r = gResponder;
    if (!r(q)) return false;
    Color = q.Color;
    for (int i = 0; i < MaxCustomColors; ++i) answered[i] = q.CustomColors[i];
  } else {
    if (!HaveWidgets()) return false;
    // Qt keeps the custom colours for all its colour dialogs together, not for this one, so every
    // slot is set below; otherwise colours from an earlier dialog would show.
    QColorDialog dlg;
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle("Color");
    // Qt has no empty slot: an empty one shows white, and stays empty unless changed.
    for (int i = 0; i < MaxCustomColors; ++i)
      QColorDialog::setCustomColor(i, offered[i] == clNone ? QColor(Qt::white) : FromColorRef(offered[i]));
    // ColorToRGB resolves a system colour to its present RGB value, as Qt knows no others. After
    // OK, Color therefore holds a plain RGB value.
    dlg.setCurrentColor(FromColorRef(ColorToRGB(Color)));
    if (!RunDialog(dlg)) return false;
    Color = ToColorRef(dlg.selectedColor());
    for (int i = 0; i < MaxCustomColors; ++i) {
      TColor now = ToColorRef(QColorDialog::customColor(i));
      // Compared with what was shown, not with what was stored: an empty slot showed white, so if
      // it is still white it goes back to clNone.
      TColor was = offered[i] == clNone ? clWhite : offered[i];
      answered[i] = now == was ? offered[i] : now;
    }
  }
  // Only changed slots are written, so an untouched entry keeps its own spelling: "ff" is not
  // turned into "0000FF". A slot that became empty loses its entry.
  for (int i = 0; i < MaxCustomColors; ++i)
    if (answered[i] != offered[i])
      SetValue(FCustomColors, SlotName(i), answered[i] == clNone ? std::string() : IntToHex(answered[i] & 0xFFFFFF, 6));
  return true;
}

// ---- The folder browser

namespace vclpriv {

TFolderBrowser::TFolderBrowser(LPCITEMIDLIST Root, UINT Flags, const std::string& Title, QWidget* Parent)
    : QDialog(Parent), FRoot(ListBytes(Root)), FFlags(Flags), FNetwork(SpecialList(CSIDL_NETWORK)) {
  setWindowTitle("Browse for Folder");
  auto* layout = new QVBoxLayout(this);
  FTitle = new QLabel(QString::fromStdString(Title), this);
  FTitle->setWordWrap(true);
  layout->addWidget(FTitle);
  FTree = new QTreeWidget(this);
  FTree->setHeaderHidden(true);
  FTree->setColumnCount(1);
  layout->addWidget(FTree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  FOk = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Children are read only when a node is first opened. The signals must be connected before the
  // root is added, because expanding and selecting it at the end of the constructor relies on them
  // to fill it and to set the OK button.
  connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* N) { Fill(N); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  resize(320, 380);
  FOk->setEnabled(false);
  if (FRoot.isEmpty()) return;  // a damaged root shows nothing to choose
  QTreeWidgetItem* top = AddNode(nullptr, FRoot);
  if (!top) return;
  top->setExpanded(true);
  FTree->setCurrentItem(top);
}

TFolderBrowser::~TFolderBrowser() = default;

QByteArray TFolderBrowser::ListOf(const QTreeWidgetItem* Node) {
  return Node ? Node->data(0, kListRole).toByteArray() : QByteArray();
}

QTreeWidgetItem* TFolderBrowser::AddNode(QTreeWidgetItem* Parent, const QByteArray& Absolute) {
  SHFILEINFO info;
  // With SHGFI_ATTR_SPECIFIED this field is input as well: it names the attributes to look up, so
  // it must be set before the call.
  info.dwAttributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
  if (!InfoOf(Absolute, SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED | SHGFI_ICON | SHGFI_SMALLICON, info))
    return nullptr;
  auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTree);
  node->setText(0, QString::fromUtf8(info.szDisplayName));
  node->setData(0, kListRole, Absolute);
  if (info.hIcon) {
    node->setIcon(0, winpriv::IconFromHandle(info.hIcon));
    // The shell leaves the icon to its caller, so it is destroyed here, after the node's icon has
    // been made from it.
    DestroyIcon(info.hIcon);
  }
  bool closed = (FFlags & BIF_DONTGOBELOWDOMAIN) && !FNetwork.isEmpty() && AtOrBelow(Absolute, FNetwork);
  // A folder outside the file system gets the expand sign even without reported subfolders. Fill
  // takes the sign away if it finds none.
  bool maybe = (info.dwAttributes & SFGAO_HASSUBFOLDER) || !(info.dwAttributes & SFGAO_FILESYSTEM);
  node->setChildIndicatorPolicy(!closed && maybe ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicator);
  return node;
}

void TFolderBrowser::Fill(QTreeWidgetItem* Node) {
  if (!Node || Node->data(0, kFilledRole).toBool()) return;
  // Marked before reading, so a node is read once at most, even when the reading fails, and never
  // gets its children twice.
  Node->setData(0, kFilledRole, true);
  const QByteArray list = ListOf(Node);
  if ((FFlags & BIF_DONTGOBELOWDOMAIN) && !FNetwork.isEmpty() && AtOrBelow(list, FNetwork)) return;
  IShellFolder* desktop = nullptr;
  if (SHGetDesktopFolder(&desktop) != S_OK || !desktop) return;
  IShellFolder* folder = desktop;
  // Two bytes are the bare terminator, the desktop itself: there is nothing to bind to, and the
  // desktop's interface is used directly. Otherwise it is released once the folder is bound, so in
  // both cases one Release of folder remains below.
  if (list.size() > 2) {
    void* f = nullptr;
    if (desktop->BindToObject(reinterpret_cast<LPCITEMIDLIST>(list.constData()), nullptr, IID_IShellFolder, &f) != S_OK)
      f = nullptr;
    desktop->Release();
    folder = static_cast<IShellFolder*>(f);
  }
  if (folder) {
    IEnumIDList* e = nullptr;
    if (folder->EnumObjects(0, SHCONTF_FOLDERS, &e) == S_OK && e) {
      LPITEMIDLIST rel = nullptr;
      DWORD got = 0;
      while (e->Next(1, &rel, &got) == S_OK && got == 1) {
        // The enumeration yields lists relative to this folder; joined to the node's own list they
        // become absolute, as AddNode and the comparisons need them.
        QByteArray child = Concat(list, ListBytes(rel));
        FreeList(rel);
        rel = nullptr;
        AddNode(Node, child);
      }
      e->Release();
    }
    folder->Release();
  }
  if (Node->childCount() == 0) Node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Walks down from the root, filling and opening each node on the way, until a node's list equals
// the target. On failure the selection stays as it was, though nodes already opened remain open.
bool TFolderBrowser::Select(LPCITEMIDLIST Absolute) {
  const QByteArray target = ListBytes(Absolute);
  if (target.isEmpty() || FTree->topLevelItemCount() == 0) return false;
  QTreeWidgetItem* node = FTree->topLevelItem(0);
  if (!AtOrBelow(target, ListOf(node))) return false;
  while (ListOf(node) != target) {
    // Filled directly, so that the children are there whether or not the node was already open.
    // The Fill caused by expanding then returns at once.
    Fill(node);
    node->setExpanded(true);
    // The child that leads furthest toward the target.
    QTreeWidgetItem* next = nullptr;
    int best = 0;
    for (int i = 0; i < node->childCount(); ++i) {
      QTreeWidgetItem* c = node->child(i);
      QByteArray l = ListOf(c);
      if (AtOrBelow(target, l) && l.size() > best) {
        best = static_cast<int>(l.size());
        next = c;
      }
    }
    if (!next) return false;
    node = next;
  }
  FTree->setCurrentItem(node);
  return true;
}

bool TFolderBrowser::CanChoose(LPCITEMIDLIST Absolute) const {
  return Choosable(ListBytes(Absolute), FRoot, FFlags, FNetwork);
}

// Null when nothing is selected or the selection may not be chosen. Otherwise the caller owns the
// list returned.
LPITEMIDLIST TFolderBrowser::Chosen() const {
  QTreeWidgetItem* n = FTree->currentItem();
  if (!n || !Choosable(ListOf(n), FRoot, FFlags, FNetwork)) return nullptr;
  return ToList(ListOf(n));
}

void TFolderBrowser::SelectionChanged() {
  QTreeWidgetItem* n = FTree->currentItem();
  FOk->setEnabled(n && Choosable(ListOf(n), FRoot, FFlags, FNetwork));
}

}  // namespace vclpriv

// The caller owns the list returned. Null stands for cancelling, for a refused folder and for a
// session that is ending.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* Info) {
  if (!Info || SessionEnding()) return nullptr;
  const std::string title = Info->lpszTitle ? Info->lpszTitle : "";
  LPITEMIDLIST result = nullptr;
  if (gResponder) {
    TDialogQuestion q;
    q.Kind = dkFolder;
    q.Title = title;
    q.Root = Info->pidlRoot;
    q.Flags = Info->ulFlags;
    TDialogResponder r = gResponder;
    bool ok = r(q);
    // The responder gives up ownership of q.Folder: it is either passed on to the caller or freed
    // here, also when the responder declined.
    if (ok && q.Folder &&
        Choosable(ListBytes(q.Folder), ListBytes(Info->pidlRoot), Info->ulFlags, SpecialList(CSIDL_NETWORK)))
      result = q.Folder;
    else
      FreeList(q.Folder);
  } else {
    if (!HaveWidgets()) return nullptr;
    vclpriv::TFolderBrowser dlg(Info->pidlRoot, Info->ulFlags, title);
    if (RunDialog(dlg)) result = dlg.Chosen();
  }
  if (result && Info->pszDisplayName) {
    // Emptied first, so the caller finds an empty string if the name cannot be read. The buffer
    // must hold MAX_PATH characters, and a longer name is cut to leave room for the zero.
    Info->pszDisplayName[0] = 0;
    SHFILEINFO fi;
    if (InfoOf(ListBytes(result), SHGFI_DISPLAYNAME, fi)) {
      std::size_t n = std::min<std::size_t>(std::strlen(fi.szDisplayName), MAX_PATH - 1);
      std::memcpy(Info->pszDisplayName, fi.szDisplayName, n);
      Info->pszDisplayName[n] = 0;
    }
  }
  return result;
}

// ---- The open dialog

std::vector<std::pair<std::string, std::string>> ParseDialogFilter(const std::string& Filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : Filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part has no bar after it. "Text|*.txt|All|*.*" splits into four parts and gives two
  // pairs; a part left without a partner is dropped.
  parts.push_back(cur);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

namespace {

std::vector<std::string> SplitMasks(const std::string& Masks) {
  std::vector<std::string> out;
  std::string cur;
  // The added semicolon closes the last mask, so it needs no handling after the loop. Blank masks
  // are skipped: "*.txt; *.doc;" gives two.
  for (char c : Masks + ";") {
    if (c == ';') {
      std::string m = Trim(cur);
      if (!m.empty()) out.push_back(m);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

bool WildMatch(const char* P, const char* S) {
  for (; *P; ++P) {
    if (*P == '*') {
      // The star is tried against nothing first, then against one more character each time, up to
      // the end of the name; the rest of the pattern must match what remains.
      for (const char* t = S;; ++t) {
        if (WildMatch(P + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*S) return false;
    // The casts matter: tolower is undefined for the negative values that bytes above 127 may have
    // as plain char.
    if (*P != '?' && std::tolower(static_cast<unsigned char>(*P)) != std::tolower(static_cast<unsigned char>(*S)))
      return false;
    ++S;
  }
  // The pattern is used up, so the name must be too: "*.txt" does not match "a.txt2".
  return !*S;
}

// A mask as Qt's file dialog takes it: every letter either case; "*.*" is every name.
QString QtMask(const std::string& Mask) {
  // As a plain pattern it would demand a dot, and names without one would be missing.
  if (Mask == "*.*") return "*";
  QString out;
  for (QChar c : QString::fromStdString(Mask)) {
    // "*.txt" becomes "*.[tT][xX][tT]". Brackets in the mask are themselves put in brackets, so
    // they stand for themselves and open no set.
    if (c.isLetter() && c.toLower() != c.toUpper()) out += QString("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    else if (c == '[' || c == ']') out += QString("[%1]").arg(c);
    else out += c;
  }
  return out;
}

}  // namespace

bool MatchesFileMasks(const std::string& Name, const std::string& Masks) {
  for (const std::string& m : SplitMasks(Masks))
    if (m == "*.*" || WildMatch(m.c_str(), Name.c_str())) return true;
  return false;
}

bool TOpenDialog::Execute() {
  if (SessionEnding()) return false;
  auto pairs = ParseDialogFilter(Filter);
  if (gResponder) {
    TDialogQuestion q;
    q.Kind = dkOpen;
    q.Title = Title.empty() ? "Open" : Title;
    q.FileName = FileName;
    q.InitialDir = InitialDir;
    q.Filter = Filter;
    q.FilterIndex = FilterIndex;
    q.Options = Options;
    TDialogResponder r = gResponder;
    // An accepted answer without a file name counts as cancelled, and no property is changed.
    if (!r(q) || q.FileName.empty()) return false;
    FileName = q.FileName;
    FilterIndex = q.FilterIndex;
    return true;
  }
  if (!HaveWidgets()) return false;
  QFileDialog dlg;
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  dlg.setOption(QFileDialog::DontResolveSymlinks, (Options & ofNoDereferenceLinks) != 0);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dlg.setWindowTitle(QString::fromStdString(Title.empty() ? std::string("Open") : Title));
  QStringList filters;
  for (auto& [text, masks] : pairs) {
    QStringList qm;
    // Qt reads the masks from the parentheses after the text, separated by spaces;
    // HideNameFilterDetails keeps that part from the user.
    for (const std::string& m : SplitMasks(masks)) qm << QtMask(m);
    filters << QString::fromStdString(text) + " (" + qm.join(' ') + ")";
  }
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    // FilterIndex counts from 1 and may be out of range. With three filters, 0 selects the first
    // and 7 the last.
    int i = std::clamp(FilterIndex, 1, static_cast<int>(filters.size())) - 1;
    dlg.selectNameFilter(filters[i]);
  }
  // A file name with a folder opens in that folder; a bare name in the initial one.
  std::string dir = InitialDir.empty() ? std::string() : WinToLinux(InitialDir);
  std::string name;
  if (!FileName.empty()) {
    std::string f = WinToLinux(FileName);
    size_t slash = f.rfind('/');
    if (slash != std::string::npos && FileName.find_first_of("\\:/") != std::string::npos) {
      // For a file directly under the root the slash is at position 0, and the folder must be "/"
      // rather than an empty string.
      std::string folder = f.substr(0, slash ? slash : 1);
      // A folder that does not exist leaves the initial directory in force, but the bare name is
      // still offered.
      if (QFileInfo(QString::fromStdString(folder)).isDir()) dir = folder;
      name = f.substr(slash + 1);
    } else {
      name = FileName;
    }
  }
  if (!dir.empty()) dlg.setDirectory(QString::fromStdString(dir));
  if (!name.empty()) dlg.selectFile(QString::fromStdString(name));
  if (!RunDialog(dlg)) return false;
  QStringList chosen = dlg.selectedFiles();
  if (chosen.isEmpty()) return false;
  FileName = LinuxToWin(chosen.first().toStdString());
  // Looked up in the same strings given to Qt, then counted from 1 again. If the filter is not
  // found, as when none were set, FilterIndex stays as it was.
  int sel = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
  if (sel >= 0) FilterIndex = sel + 1;
  return true;
}

// An empty responder brings the Qt dialogs back.
void SetDialogResponderForTest(TDialogResponder Responder) { gResponder = std::move(Responder); }
