// Menu items, popup menus and the popup-menu calls beneath them, shown with QMenu.
#include "Menus.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "Forms.h"
#include "WinBase.h"
#include "private/MenusQt.h"
#include "private/WinInternal.h"

namespace {

constexpr LONG ERROR_INVALID_WINDOW_HANDLE_ = 1400;
constexpr LONG ERROR_POPUP_ALREADY_ACTIVE_ = 1446;
// Dynamic property in which Prepare stores a QMenu's handle, so that event code can get from the
// widget back to the menu item.
constexpr const char* kHandleProperty = "lumorraMenuHandle";

// Items, command ids and menu handles live as long as the process, so the
// book is never freed (items may go after every static object).
struct Book {
  // An id whose flag has gone back to false is given out again.
  std::vector<bool> Commands;  // by command id; 0 is never given
  // Only items that were asked for their Handle are in here, and their destructor takes them out,
  // so a failed lookup means the item is gone.
  std::unordered_map<HMENU, TMenuItem*> Handles;
  // Counted up and not reused as command ids are, so a deleted item's handle does not come to mean
  // another item.
  HMENU NextHandle = 0x20000;
  std::vector<TPopupMenu*> Popups;
  HWND ListWindow = 0;
  TPopupMenuResponder Responder;
  RECT LastRect;
  // Set for the length of one TrackPopupMenuEx call, which refuses a second one meanwhile.
  bool Tracking = false;
};
Book& B() {
  static Book* b = new Book;
  return *b;
}

// Gives the lowest free id: with 1, 2 and 3 taken and 2 freed, the next calls give 2, then 4. Slot
// 0 is filled at the start so that 0 can mean "nothing chosen". The last id is 0xFFFF, as ids must
// fit the low word of WM_COMMAND.
WORD NewCommand() {
  auto& c = B().Commands;
  if (c.empty()) c.push_back(true);
  for (size_t i = 1; i < c.size(); ++i)
    if (!c[i]) {
      c[i] = true;
      return static_cast<WORD>(i);
    }
  if (c.size() > 0xFFFF) throw EMenuError("Too many menu items");
  c.push_back(true);
  return static_cast<WORD>(c.size() - 1);
}

void FreeCommand(WORD Id) {
  auto& c = B().Commands;
  if (Id < c.size()) c[Id] = false;
}

TMenuItem* ItemOfHandle(HMENU Menu) {
  auto it = B().Handles.find(Menu);
  return it == B().Handles.end() ? nullptr : it->second;
}

// An item's place in this list is its position in the menu calls: when the second of three items
// is hidden, the third is at position 1.
std::vector<TMenuItem*> ShownItems(TMenuItem* Item) {
  std::vector<TMenuItem*> v;
  if (!Item) return v;
  for (int i = 0; i < Item->Count(); ++i)
    if (Item->Items(i)->Visible()) v.push_back(Item->Items(i));
  return v;
}

// An enabled, shown item without sub-items of the tree (what a user can choose).
bool Choosable(TMenuItem* Item, UINT Command) {
  for (TMenuItem* c : ShownItems(Item)) {
    // A disabled item shuts off the whole branch below it.
    if (!c->Enabled() || c->IsLine()) continue;
    if (c->Count() > 0 ? Choosable(c, Command) : c->Command() == Command) return true;
  }
  return false;
}

// Compares the pointer without following it, so it can be asked about a menu that may already be
// deleted.
bool PopupListed(TPopupMenu* M) {
  auto& v = B().Popups;
  return std::find(v.begin(), v.end(), M) != v.end();
}

// The class library's popup list: the owner window of menus opened by Popup.
LRESULT PopupListProc(HWND, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Menu handlers run inside this window procedure, so what they throw is caught here and goes to
  // the application.
  try {
    switch (Msg) {
      case WM_COMMAND: {
        // A copy, because a handler may create or delete popup menus during the loop; PopupListed
        // then skips those that have gone.
        std::vector<TPopupMenu*> menus = B().Popups;
        for (TPopupMenu* m : menus)
          if (PopupListed(m) && m->DispatchCommand(LOWORD(WParam))) return 0;
        break;
      }
      // Clicks the item whose sub-menu is about to open, so its OnClick can change the sub-items
      // before they are shown.
      case WM_INITMENUPOPUP: {
        std::vector<TPopupMenu*> menus = B().Popups;
        for (TPopupMenu* m : menus)
          if (PopupListed(m) && m->DispatchPopup(static_cast<HMENU>(WParam))) return 0;
        break;
      }
      case WM_MENUSELECT: {
        TMenuItem* item = nullptr;
        const HMENU menu = static_cast<HMENU>(LParam);
        const WORD flags = HIWORD(WParam);
        // Flags of 0xFFFF with no menu say that the menu has closed; no item is looked for and the
        // hint is cleared.
        if (!(flags == 0xFFFF && menu == 0)) {
          for (TPopupMenu* m : B().Popups) {
            // For a sub-menu the low word is a position, not a command id, so it is turned into
            // the sub-menu's handle first.
            if (flags & MF_POPUP) item = m->FindItem(GetSubMenu(menu, LOWORD(WParam)), fkHandle);
            else item = m->FindItem(LOWORD(WParam), fkCommand);
            if (item) break;
          }
        }
        if (Application) Application->SetHint(item ? item->Hint : std::string());
        return 0;
      }
      default: break;
    }
  } catch (...) {
    if (Application) Application->HandleException(Application);
  }
  return 0;
}

HWND PopupListWindow() {
  if (!B().ListWindow) B().ListWindow = CreateWindowHandle("TPUtilWindow", "", false, PopupListProc);
  return B().ListWindow;
}

// ---- The shown menu.

QString ActionText(const TMenuItem* Item) {
  std::string t = Item->Caption();
  // QMenu shows what follows a tab in its shortcut column; a caption that has its own tab is left
  // as it is.
  if (Item->ShortCut() != 0 && t.find('\t') == std::string::npos) t += "\t" + ShortCutToText(Item->ShortCut());
  return QString::fromStdString(t);
}

HMENU HandleOfMenu(const QMenu* M) { return static_cast<HMENU>(M->property(kHandleProperty).toULongLong()); }

class MenuSession;

// Installed on each QMenu of a session, it turns pointer and key events into the session's owner
// messages.
class MenuFilter : public QObject {
public:
  explicit MenuFilter(MenuSession* S) : FSession(S) {}
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  MenuSession* FSession;
};

// One TrackPopupMenuEx call: the QMenus shown for the item tree and the messages
// they give the owner window.
class MenuSession {
public:
  MenuSession(HMENU Root, UINT Flags, HWND Owner) : FRoot(Root), FFlags(Flags), FOwner(Owner), FFilter(this) {
    FMenu = std::make_unique<QMenu>();
    Prepare(FMenu.get(), Root);
    Fill(FMenu.get(), Root);
  }
  // The menus go while FFilter and the other members still exist, so an event they get on the way
  // out finds both.
  ~MenuSession() {
    // Sub-menus go with their parent.
    FMenu.reset();
  }

  QMenu* Menu() const { return FMenu.get(); }
  UINT Flags() const { return FFlags; }

  // The owner is checked at each message, since a handler run by an earlier one may have destroyed
  // it.
  void Send(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (FFlags & TPM_NONOTIFY) return;
    if (!IsWindow(FOwner)) return;
    winpriv::Guarded([&] { SendMessage(FOwner, Msg, WParam, LParam); });
  }

  // Every menu of the session that is shown now.
  std::vector<QMenu*> ShownMenus() const {
    std::vector<QMenu*> v;
    if (FMenu->isVisible()) v.push_back(FMenu.get());
    // findChildren goes down through every level, but does not return FMenu itself, which is why
    // that is added apart.
    for (QMenu* m : FMenu->findChildren<QMenu*>())
      if (m->isVisible()) v.push_back(m);
    return v;
  }

  // Hiding the top menu ends its exec with no action chosen.
  void CloseAll() {
    for (QMenu* m : FMenu->findChildren<QMenu*>()) m->hide();
    FMenu->hide();
  }

  // The item under the pointer or the keys in menu M (nullptr: none).
  void Select(QMenu* M, QAction* A) {
    // The message's low word is a command id, or a position for a sub-menu; the high word holds
    // the flags.
    HMENU h = HandleOfMenu(M);
    WPARAM w = 0;
    if (!A) {
      w = MAKELONG(0, 0);
    } else if (A->isSeparator()) {
      w = MAKELONG(0, MF_SEPARATOR);
    } else if (A->menu()) {
      // Fill adds one action for each shown item, lines included, so this index is the position
      // GetSubMenu expects. With two items, of which one is a line, before it, a sub-menu gets 2.
      int index = static_cast<int>(M->actions().indexOf(A));
      w = MAKELONG(static_cast<WORD>(index), MF_POPUP | MF_HILITE | (A->isEnabled() ? 0 : MF_GRAYED | MF_DISABLED));
    } else {
      WORD flags = MF_HILITE;
      if (!A->isEnabled()) flags |= MF_GRAYED | MF_DISABLED;
      if (A->isChecked()) flags |= MF_CHECKED;
      w = MAKELONG(static_cast<WORD>(A->data().toUInt()), flags);
    }
    // A mouse move and QMenu's hovered signal can report the same item, so the owner hears only of
    // changes. FSelected lets the first report through.
    if (FSelected && h == FLastMenu && w == FLastSelect) return;
    FSelected = true;
    FLastMenu = h;
    FLastSelect = w;
    Send(WM_MENUSELECT, w, static_cast<LPARAM>(h));
  }

  void PointerAt(QMenu* M, const QPoint& Global) {
    if (M->geometry().contains(Global)) {
      Select(M, M->actionAt(M->mapFromGlobal(Global)));
      return;
    }
    // Outside this menu: the menu under the pointer tells, else nothing is under it.
    for (QMenu* m : ShownMenus())
      if (m->geometry().contains(Global)) return;
    Select(FMenu.get(), nullptr);
  }

  void Help(QMenu* M) {
    QAction* a = M->activeAction();
    HELPINFO info;
    info.iContextType = HELPINFO_MENUITEM;
    // A sub-menu, a line or no active item gives id 0; the handle then tells only which menu it
    // was.
    info.iCtrlId = a && !a->menu() && !a->isSeparator() ? static_cast<int>(a->data().toUInt()) : 0;
    info.hItemHandle = HandleOfMenu(M);
    QPoint p = QCursor::pos();
    info.MousePos = POINT{p.x(), p.y()};
    // SendMessage returns after the owner has handled the message, so the pointer to the local
    // info is valid that long.
    Send(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  }

private:
  void Prepare(QMenu* M, HMENU H) {
    M->setProperty(kHandleProperty, static_cast<qulonglong>(H));
    // A framed window may be moved off the place computed for it.
    M->setWindowFlag(Qt::FramelessWindowHint, true);
    M->installEventFilter(&FFilter);
    // M is also the context object, so the connection ends when the menu is deleted.
    QObject::connect(M, &QMenu::hovered, M, [this, M](QAction* A) { Select(M, A); });
  }

  // The menu's actions from the item's shown sub-items, sub-menus included.
  void Fill(QMenu* M, HMENU H) {
    // The sub-menus are children of M, not of their actions, so clear() would leave them behind on
    // a refill. Each is unhooked from its action before it is deleted.
    for (QAction* a : M->actions())
      if (QMenu* sub = a->menu()) {
        a->setMenu(nullptr);
        delete sub;
      }
    M->clear();
    // If the item has been deleted meanwhile, the list is empty and so is the menu.
    for (TMenuItem* c : ShownItems(ItemOfHandle(H))) {
      if (c->IsLine()) {
        M->addSeparator();
        continue;
      }
      // Owned by M, so the clear() of the next Fill deletes it.
      auto* a = new QAction(ActionText(c), M);
      a->setEnabled(c->Enabled());
      if (c->Checked()) {
        // Only a checked item is made checkable; the others show no empty box.
        a->setCheckable(true);
        a->setChecked(true);
      }
      if (c->Default()) {
        QFont f = M->font();
        f.setBold(true);
        a->setFont(f);
      }
      // The id travels with the action: Select and Help read it, and TrackPopupMenuEx takes the
      // choice from it.
      a->setData(static_cast<uint>(c->Command()));
      // Count includes hidden sub-items, so an item whose sub-items are all hidden still opens a
      // menu, and its owner can show some when WM_INITMENUPOPUP comes.
      if (c->Count() > 0) {
        HMENU sh = c->Handle();
        auto* sub = new QMenu(M);
        Prepare(sub, sh);
        Fill(sub, sh);
        QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub] { AboutToShow(sub); });
        a->setMenu(sub);
      }
      M->addAction(a);
    }
  }

  // The owner may change a sub-menu's items before it opens.
  void AboutToShow(QMenu* Sub) {
    HMENU h = HandleOfMenu(Sub);
    int index = 0;
    if (auto* parent = qobject_cast<QMenu*>(Sub->parent()))
      for (QAction* a : parent->actions()) {
        if (a->menu() == Sub) break;
        ++index;
      }
    Send(WM_INITMENUPOPUP, h, MAKELPARAM(index, 0));
    // The owner's handler may have deleted the whole menu. The root is kept as a handle so that
    // this can be noticed without touching the item.
    if (!ItemOfHandle(FRoot)) {
      CloseAll();
      return;
    }
    // Built again from the items as the handler left them, with new QMenus for the levels below.
    Fill(Sub, h);
  }

  HMENU FRoot;
  UINT FFlags;
  HWND FOwner;
  // Declared before FMenu so that it exists when the constructor installs it on the menus.
  MenuFilter FFilter;
  std::unique_ptr<QMenu> FMenu;
  bool FSelected = false;
  HMENU FLastMenu = 0;
  WPARAM FLastSelect = 0;
};

// Returning true keeps the event from QMenu; moves and leaves are only watched and go on to it.
bool MenuFilter::eventFilter(QObject* O, QEvent* E) {
  auto* m = qobject_cast<QMenu*>(O);
  if (!m) return false;
  switch (E->type()) {
    case QEvent::MouseMove:
      FSession->PointerAt(m, static_cast<QMouseEvent*>(E)->globalPosition().toPoint());
      return false;
    case QEvent::Leave:
      FSession->PointerAt(m, QCursor::pos());
      return false;

    case QEvent::MouseButtonRelease:
      // Without TPM_RIGHTBUTTON only the left button chooses.
      return static_cast<QMouseEvent*>(E)->button() == Qt::RightButton && !(FSession->Flags() & TPM_RIGHTBUTTON);
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(E)->key() == Qt::Key_F1) {
        FSession->Help(m);
        return true;
      }
      return false;
    default: return false;
  }
}

// A point on no screen is taken to the primary one; without any screen the rectangle is empty.
RECT ScreenRectAt(int X, int Y) {
  QScreen* s = QGuiApplication::screenAt(QPoint(X, Y));
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return RECT{0, 0, 0, 0};
  // Qt keeps menus inside the available area; placed there, it leaves them where they are.
  QRect r = s->availableGeometry();
  // RECT's right and bottom lie just past the area, while QRect::right() is the last pixel inside:
  // 1919, not 1920, for a width of 1920 from 0.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// An empty R overlaps nothing, and touching edges do not count: a menu from 100 to 200 is clear of
// a rectangle that starts at 200.
bool Overlaps(int L, int T, int W, int H, const RECT& R) {
  if (R.right <= R.left || R.bottom <= R.top) return false;
  return L < R.right && L + W > R.left && T < R.bottom && T + H > R.top;
}

}  // namespace

// ---- The platform's popup-menu calls.

POINT PlacePopupMenu(int X, int Y, int Width, int Height, UINT Flags, const RECT* Exclude, const RECT& Screen) {
  int left = (Flags & TPM_RIGHTALIGN) ? X - Width : (Flags & TPM_CENTERALIGN) ? X - Width / 2 : X;
  int top = (Flags & TPM_BOTTOMALIGN) ? Y - Height : (Flags & TPM_VCENTERALIGN) ? Y - Height / 2 : Y;
  // Past an edge the menu goes to the other side of the point, and stays on the screen.
  auto fit = [](int Pos, int Point, int Size, LONG Low, LONG High) {
    // On a screen from 0 to 1000, a menu of 200 at point 950 ends at 1150 and flips to 750. One
    // right-aligned at point 50 starts at -150 and moves to 50. A menu of 1200 fits nowhere; the
    // last test wins and puts it at 0, so its beginning is seen.
    if (Pos + Size > High) Pos = Point - Size;
    if (Pos < Low) Pos = Point;
    if (Pos + Size > High) Pos = High - Size;
    if (Pos < Low) Pos = Low;
    return Pos;
  };
  left = fit(left, X, Width, Screen.left, Screen.right);
  top = fit(top, Y, Height, Screen.top, Screen.bottom);
  if (!Exclude || !Overlaps(left, top, Width, Height, *Exclude)) return POINT{left, top};

  const RECT& r = *Exclude;
  // Puts the menu beside the excluded rectangle, keeping its top, but only where its whole width
  // fits. For a rectangle from 100 to 200 and a width of 150, TPM_RIGHTALIGN tries -50 first,
  // which is off a screen starting at 0, then 200.
  auto sideways = [&]() {
    int after = r.right, before = r.left - Width;
    bool beforeFirst = (Flags & TPM_RIGHTALIGN) != 0;
    for (int l : {beforeFirst ? before : after, beforeFirst ? after : before})
      if (l >= Screen.left && l + Width <= Screen.right) {
        left = l;
        return true;
      }
    return false;
  };
  auto vertically = [&]() {
    int below = r.bottom, above = r.top - Height;
    bool aboveFirst = (Flags & TPM_BOTTOMALIGN) != 0;
    for (int t : {aboveFirst ? above : below, aboveFirst ? below : above})
      if (t >= Screen.top && t + Height <= Screen.bottom) {
        top = t;
        return true;
      }
    return false;
  };
  // The flag picks the direction tried first. If neither has room, the menu stays where it was and
  // covers the rectangle.
  if (Flags & TPM_VERTICAL) {
    if (!vertically()) sideways();
  } else {
    if (!sideways()) vertically();
  }
  return POINT{left, top};
}

// Blocks until the menu closes. With TPM_RETURNCMD the result is the chosen id, or 0 for none;
// otherwise TRUE means the menu was run, not that something was chosen, and the choice is posted
// to Owner.
BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params) {
  TMenuItem* root = ItemOfHandle(Menu);
  if (!root && vclpriv::IsRawMenu(Menu)) return vclpriv::TrackRawMenu(Menu, Flags, X, Y, Owner, Params);
  if (!root) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(Owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE_);
    return FALSE;
  }
  if (B().Tracking) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE_);
    return FALSE;
  }
  if (SessionEnding() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  if (ShownItems(root).empty()) return FALSE;
  // The rectangle is read only when cbSize says that the caller's structure reaches that far.
  const RECT* exclude = Params && Params->cbSize >= sizeof(TPMPARAMS) ? &Params->rcExclude : nullptr;

  B().Tracking = true;
  // Clears the flag on each way out, exceptions included. Declared before the session, it is
  // destroyed after it, so no new menu starts while the old one is being taken down.
  struct Done {
    ~Done() { B().Tracking = false; }
  } done;
  MenuSession session(Menu, Flags, Owner);
  QMenu* menu = session.Menu();
  // The style and fonts must be applied before sizeHint, or the menu would be placed by another
  // size than it is shown with.
  menu->ensurePolished();
  QSize size = menu->sizeHint();
  POINT at = PlacePopupMenu(X, Y, size.width(), size.height(), Flags, exclude, ScreenRectAt(X, Y));
  B().LastRect = RECT{at.x, at.y, at.x + size.width(), at.y + size.height()};

  UINT command = 0;
  if (B().Responder) {
    // Called through a copy, as the responder may set another one while it runs.
    TPopupMenuResponder r = B().Responder;
    UINT answer = r(Menu, Flags, B().LastRect);
    // Only what the user could have chosen counts.
    if (answer != 0 && ItemOfHandle(Menu) && Choosable(root, answer)) command = answer;
  } else {
    bool cancelled = false;
    // The callback refers to cancelled and session on this stack frame, so the loop must be left
    // before they go; Leave sees to that even when exec throws.
    std::uintptr_t modal = EnterModalLoop([&] {
      cancelled = true;
      session.CloseAll();
    });
    QAction* chosen = nullptr;
    {
      struct Leave {
        std::uintptr_t Id;
        ~Leave() { LeaveModalLoop(Id); }
      } leave{modal};
      chosen = menu->exec(QPoint(at.x, at.y));
    }
    // A cancelled loop or an ending session drops a choice already made.
    if (chosen && !cancelled && !SessionEnding()) command = chosen->data().toUInt();
  }
  // Sent whether or not something was chosen; for popups of the library it clears the hint in
  // PopupListProc.
  session.Send(WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
  if (Flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  // The choice comes after the call has returned, as a posted command.
  if (command != 0) PostMessage(Owner, WM_COMMAND, MAKELONG(static_cast<WORD>(command), 0), 0);
  return TRUE;
}

// The unnamed int and rectangle are accepted but not used.
BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int, HWND Owner, const RECT*) {
  return TrackPopupMenuEx(Menu, Flags, X, Y, Owner, nullptr);
}

// Gives 0 for a position out of range and for an item without sub-items. An item that has them
// gets its handle here if it had none.
HMENU GetSubMenu(HMENU Menu, int Pos) {
  if (vclpriv::IsRawMenu(Menu)) return vclpriv::RawSubMenu(Menu, Pos);
  std::vector<TMenuItem*> items = ShownItems(ItemOfHandle(Menu));
  if (Pos < 0 || Pos >= static_cast<int>(items.size())) return 0;
  TMenuItem* c = items[static_cast<size_t>(Pos)];
  return c->Count() > 0 ? c->Handle() : 0;
}

// Gives -1 for an unknown handle, and 0 for a menu with nothing shown.
int GetMenuItemCount(HMENU Menu) {
  if (vclpriv::IsRawMenu(Menu)) return vclpriv::RawMenuItemCount(Menu);
  TMenuItem* item = ItemOfHandle(Menu);
  return item ? static_cast<int>(ShownItems(item).size()) : -1;
}

BOOL IsMenu(HMENU Menu) { return ItemOfHandle(Menu) || vclpriv::IsRawMenu(Menu) ? TRUE : FALSE; }

namespace vclpriv {

// Without a responder Command is left untouched. The answer is passed on as it comes, without the
// Choosable test that TrackPopupMenuEx makes.
bool AnswerPopupForTest(HMENU Menu, UINT Flags, const RECT& Where, UINT& Command) {
  if (!B().Responder) return false;
  TPopupMenuResponder r = B().Responder;
  Command = r(Menu, Flags, Where);
  return true;
}

void NotePopupRect(const RECT& R) { B().LastRect = R; }
// A reference, so that a caller can set the same flag that TrackPopupMenuEx tests.
bool& PopupTracking() { return B().Tracking; }
RECT PopupScreenRect(int X, int Y) { return ScreenRectAt(X, Y); }

}  // namespace vclpriv

void SetPopupMenuResponderForTest(TPopupMenuResponder Responder) { B().Responder = std::move(Responder); }

RECT LastPopupMenuRectForTest() { return B().LastRect; }

// ---- Shortcuts.

TShortCut ShortCut(WORD Key, TShiftState Shift) {
  // The key has the low byte to itself and the modifiers are added to it, as ShortCutToKey takes
  // them apart. A larger key gives 0, which is no shortcut.
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift & ssShift) s |= scShift;
  if (Shift & ssCtrl) s |= scCtrl;
  if (Shift & ssAlt) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut S, WORD& Key, TShiftState& Shift) {
  Key = S & 0xFF;
  Shift = 0;
  if (S & scShift) Shift |= ssShift;
  if (S & scCtrl) Shift |= ssCtrl;
  if (S & scAlt) Shift |= ssAlt;
}

std::string ShortCutToText(TShortCut S) {
  WORD key = S & 0xFF;
  std::string name;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) name = std::string(1, static_cast<char>(key));
  else if (key >= VK_F1 && key <= VK_F24) name = "F" + std::to_string(key - VK_F1 + 1);
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) name = "Num " + std::to_string(key - VK_NUMPAD0);
  else
    switch (key) {
      case VK_BACK: name = "BkSp"; break;
      case VK_TAB: name = "Tab"; break;
      case VK_RETURN: name = "Enter"; break;
      case VK_ESCAPE: name = "Esc"; break;
      case VK_SPACE: name = "Space"; break;
      case VK_PRIOR: name = "PgUp"; break;
      case VK_NEXT: name = "PgDn"; break;
      case VK_END: name = "End"; break;
      case VK_HOME: name = "Home"; break;
      case VK_LEFT: name = "Left"; break;
      case VK_UP: name = "Up"; break;
      case VK_RIGHT: name = "Right"; break;
      case VK_DOWN: name = "Down"; break;
      case VK_INSERT: name = "Ins"; break;
      case VK_DELETE: name = "Del"; break;
      default: break;
    }
  // A key without a name gives no text at all, even with modifiers. Otherwise they come in a fixed
  // order: S with Ctrl and Shift is "Shift+Ctrl+S".
  if (name.empty()) return "";
  std::string r;
  if (S & scShift) r += "Shift+";
  if (S & scCtrl) r += "Ctrl+";
  if (S & scAlt) r += "Alt+";
  return r + name;
}

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { FCommand = NewCommand(); }

// Leaves the parent first, so that it keeps no pointer to a dead item. Each sub-item deleted here
// removes itself from FItems in the same way, which is what ends the loop.
TMenuItem::~TMenuItem() {
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) delete FItems.back();
  if (FHandle) B().Handles.erase(FHandle);
  FreeCommand(FCommand);
}

// The handle is made on first use and stays the same for the item's life.
HMENU TMenuItem::Handle() {
  if (!FHandle) {
    FHandle = B().NextHandle++;
    B().Handles[FHandle] = this;
  }
  return FHandle;
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range (" + IntToStr(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// A null Item is ignored, and an Index equal to Count appends. All checks come before the list is
// changed, so a throw leaves both items as they were.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError("Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range (" + IntToStr(Index) + ")");
  // An item placed under itself would close a ring, and the walks up to the root and down the tree
  // would not end.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EMenuError("A menu item cannot hold itself");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

// Only takes the item out; it is not freed and may be inserted elsewhere. Clear, in contrast,
// deletes the items.
void TMenuItem::Delete(int Index) {
  TMenuItem* item = Items(Index);
  FItems.erase(FItems.begin() + Index);
  item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) throw EMenuError("Menu item not found");
  Delete(i);
}

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

// Only the root item of a TMenu has FMenu set, so a tree that belongs to no menu gives nullptr.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* p = this;
  while (p->FParent) p = p->FParent;
  return p->FMenu;
}

// ---- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The root item has no owner component; the destructor deletes it.
  FItems = new TMenuItem(nullptr);
  FItems->FMenu = this;
}

TMenu::~TMenu() {
  TMenuItem* items = FItems;
  // Both links are cut before the items go, so that during their destruction FindItem finds
  // nothing and GetParentMenu does not lead back to this half-destroyed menu.
  FItems = nullptr;
  items->FMenu = nullptr;
  delete items;
}

// Searches level by level from the root item, so the match nearest the root wins. Hidden and
// disabled items are found too. Value 0 is refused because items without a handle or shortcut hold
// 0.
TMenuItem* TMenu::FindItem(std::uintptr_t Value, TFindItemKind Kind) const {
  if (!FItems || Value == 0) return nullptr;
  std::vector<TMenuItem*> todo{FItems};
  while (!todo.empty()) {
    TMenuItem* i = todo.front();
    todo.erase(todo.begin());
    bool match = false;
    switch (Kind) {
      case fkCommand: match = i->Command() == Value; break;
      // Reads the field, since calling Handle() would give a handle to each item passed.
      case fkHandle: match = i->FHandle == Value; break;
      case fkShortCut: match = i->ShortCut() == Value; break;
    }
    if (match) return i;
    todo.insert(todo.end(), i->FItems.begin(), i->FItems.end());
  }
  return nullptr;
}

bool TMenu::DispatchCommand(WORD ACommand) {
  TMenuItem* item = FindItem(ACommand, fkCommand);
  if (!item) return false;
  item->Click();
  // True means found, even if the item was disabled and did nothing. Nothing is touched after
  // Click, whose handler may delete the item or this menu.
  return true;
}

bool TMenu::DispatchPopup(HMENU AHandle) {
  TMenuItem* item = FindItem(AHandle, fkHandle);
  if (!item) return false;
  item->Click();
  return true;
}

int TMenu::GetHelpContext(std::uintptr_t Value, bool ByCommand) const {
  // An item without a help context takes that of its nearest parent that has one; 0 if none does.
  TMenuItem* item = FindItem(Value, ByCommand ? fkCommand : fkHandle);
  while (item && item->HelpContext == 0) item = item->Parent();
  return item ? item->HelpContext : 0;
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
  // Lets a WM_INITMENUPOPUP for the root's handle raise OnPopup through DispatchPopup, as it
  // raises OnClick for a sub-menu.
  Items()->OnClick = [this](TObject*) { DoPopup(this); };
  B().Popups.push_back(this);
  PopupListWindow();
}

TPopupMenu::~TPopupMenu() {
  auto& v = B().Popups;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The last popup menu takes the shared owner window with it; the next one created makes a new
  // window.
  if (v.empty() && B().ListWindow) {
    DestroyWindowHandle(B().ListWindow);
    B().ListWindow = 0;
  }
}

UINT TPopupMenu::AlignmentFlags() const {
  switch (Alignment) {
    case paRight: return TPM_RIGHTALIGN;
    case paCenter: return TPM_CENTERALIGN;
    default: return TPM_LEFTALIGN;
  }
}

void TPopupMenu::DoPopup(TObject*) {
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::Popup(int X, int Y) {
  // The session sends WM_INITMENUPOPUP for sub-menus only, so OnPopup is raised here, before the
  // items are read; a handler can fill an empty menu.
  DoPopup(this);
  // Without TPM_RETURNCMD the choice is posted to the list window, so the item's OnClick runs from
  // PopupListProc after Popup has returned.
  TrackPopupMenuEx(Items()->Handle(), AlignmentFlags() | TPM_RIGHTBUTTON, X, Y, PopupListWindow(), nullptr);
}

std::vector<TPopupMenu*> PopupMenus() { return B().Popups; }
