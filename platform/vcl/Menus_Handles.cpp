// Menus made by handle: entries with command ids of the caller's, menu bars in
// the frames of forms, and the system menus of windows.
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "Forms.h"
#include "Menus.h"
#include "WinBase.h"
#include "WinDesktop.h"
#include "private/GraphicsQt.h"
#include "private/MenusQt.h"
#include "private/WinInternal.h"

namespace {

// Keeps menus that callers build by handle in one process-wide table and carries out the Windows
// menu calls on them. The calls find entries by position or by command through a shared search and
// build new ones through a shared constructor. A form's bar is measured and laid out by one
// routine, which painting, hit testing and rectangle queries all use, so they agree on where an
// entry lies. Popups are copied into a temporary Qt menu, run modally and reported to the owner
// window as menu messages. Sub-menus belong to the entry that opens them and are destroyed with
// it.
constexpr LONG ERROR_INVALID_WINDOW_HANDLE_ = 1400;
constexpr LONG ERROR_POPUP_ALREADY_ACTIVE_ = 1446;
// All bits are set, so a caller of GetMenuState or EnableMenuItem must compare with this value
// before testing single flags.
constexpr UINT kNoEntry = static_cast<UINT>(-1);
constexpr int kBarEntrySpace = 8;
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Only one of Text, Bitmap and Data is filled, as Flags select. A fresh Entry starts unmeasured,
// so replacing an entry also discards its cached size.
struct Entry {
  UINT Flags = 0;
  std::uintptr_t Id = 0;  // the sub-menu's handle with MF_POPUP
  std::string Text;
  HBITMAP Bitmap = 0;
  std::uintptr_t Data = 0;
  bool Measured = false;
  QSize Size;
};

struct Menu {
  bool Bar = false;
  // The back reference lets Destroy take the bar off its form. SetMenu keeps it in step with the
  // form's own MenuBar value.
  HWND Window = 0;  // the form whose bar it is
  std::vector<Entry> Entries;
};

// Handles lie far above those of the class library's menus.
struct Store {
  std::map<HMENU, Menu> Menus;
  HMENU Next = 0x40000000;
  std::map<HWND, HMENU> SystemMenus;
};
// The store is created on first use and never freed, so menus can still be destroyed while other
// static objects go down at exit.
Store& St() {
  static Store* s = new Store;
  return *s;
}

Menu* Find(HMENU H) {
  auto it = St().Menus.find(H);
  return it == St().Menus.end() ? nullptr : &it->second;
}

// Handles only count up and are not given out again, so a handle kept after its menu was destroyed
// finds nothing instead of another menu.
HMENU NewMenu(bool Bar) {
  HMENU h = St().Next++;
  St().Menus[h].Bar = Bar;
  return h;
}

TForm* FormOf(HWND Wnd) { return dynamic_cast<TForm*>(FindControl(Wnd)); }

// Where an entry lies: its menu and position (by command also in sub-menus).
bool Locate(HMENU H, UINT Position, UINT Flags, HMENU& Owner, size_t& Index) {
  Menu* m = Find(H);
  if (!m) return false;
  if (Flags & MF_BYPOSITION) {
    if (Position >= m->Entries.size()) return false;
    Owner = H;
    Index = Position;
    return true;
  }
  for (size_t i = 0; i < m->Entries.size(); ++i) {
    const Entry& e = m->Entries[i];
    if (e.Flags & MF_POPUP) {
      if (Locate(static_cast<HMENU>(e.Id), Position, Flags, Owner, Index)) return true;
    } else if (!(e.Flags & MF_SEPARATOR) && e.Id == Position) {
      Owner = H;
      Index = i;
      return true;
    }
  }
  return false;
}

// MF_BYPOSITION says how to address an entry and is not part of its state, so it is dropped.
// NewItem is read as a handle, as item data or as text depending on Flags; only text is copied,
// the other two are kept as plain values.
Entry MakeEntry(UINT Flags, std::uintptr_t Id, const char* NewItem) {
  Entry e;
  e.Flags = Flags & ~MF_BYPOSITION;
  e.Id = Id;
  if (Flags & MF_BITMAP) e.Bitmap = reinterpret_cast<HBITMAP>(NewItem);
  else if (Flags & MF_OWNERDRAW) e.Data = reinterpret_cast<std::uintptr_t>(NewItem);
  else if (!(Flags & MF_SEPARATOR) && NewItem) e.Text = NewItem;
  return e;
}

// Sub-menu handles and the window are copied out first, because erasing the menu invalidates m.
// The menu leaves the table before the form is told, so nothing called from SetMenuBar can still
// find it. An unknown handle is ignored.
void Destroy(HMENU H) {
  Menu* m = Find(H);
  if (!m) return;
  std::vector<HMENU> subs;
  for (const Entry& e : m->Entries)
    if (e.Flags & MF_POPUP) subs.push_back(static_cast<HMENU>(e.Id));
  HWND w = m->Window;
  St().Menus.erase(H);
  for (auto it = St().SystemMenus.begin(); it != St().SystemMenus.end();)
    it = it->second == H ? St().SystemMenus.erase(it) : std::next(it);
  if (w)
    if (TForm* f = FormOf(w); f && f->MenuBar() == H) f->SetMenuBar(0);
  for (HMENU s : subs) Destroy(s);
}

// Measure and PaintMenuBar both take this font, so the measured width fits the text that is drawn.
QFont MenuFont() {
  TFont f;
  f.SetName("MS Sans Serif");
  f.SetHeight(-11);
  return vclpriv::ToQFont(f);
}

QSize BitmapSize(HBITMAP B) {
  vclpriv::DeviceTarget t = vclpriv::ResolveDC(static_cast<HDC>(B));
  return t.Image ? t.Image->size() : QSize();
}

// The size of a bar entry, measured by the owner window for owner-drawn ones.
QSize Measure(TForm* Form, Entry& E) {
  if (E.Measured) return E.Size;
  if (E.Flags & MF_OWNERDRAW) {
    MEASUREITEMSTRUCT mis;
    mis.itemID = static_cast<UINT>(E.Id);
    mis.itemData = E.Data;
    // The height is preset so that an owner that fills in only the width still gets a normal row.
    mis.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
    if (Form) Form->Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    // The platform spaces the entries of a bar beyond what their owner asks.
    E.Size = QSize(static_cast<int>(mis.itemWidth) + kBarEntrySpace, static_cast<int>(mis.itemHeight));
  } else if (E.Flags & MF_BITMAP) {
    E.Size = BitmapSize(E.Bitmap);
  } else if (E.Flags & MF_SEPARATOR) {
    E.Size = QSize(0, 0);
  } else {
    QFontMetrics fm(MenuFont());
    QString t = QString::fromStdString(E.Text).remove('&');
    E.Size = QSize(fm.horizontalAdvance(t) + 16, GetSystemMetrics(SM_CYMENU) - 1);
  }
  E.Measured = true;
  return E.Size;
}

bool EntryEnabled(const Entry& E) { return !(E.Flags & (MF_GRAYED | MF_DISABLED)); }

// A user could choose this command in the menu or its sub-menus.
bool Choosable(HMENU H, UINT Command) {
  Menu* m = Find(H);
  if (!m) return false;
  for (const Entry& e : m->Entries) {
    if (!EntryEnabled(e) || (e.Flags & MF_SEPARATOR)) continue;
    if (e.Flags & MF_POPUP) {
      if (Choosable(static_cast<HMENU>(e.Id), Command)) return true;
    } else if (e.Id == Command) {
      return true;
    }
  }
  return false;
}

// Actions and sub-menus get Q as their parent, so deleting the outermost menu frees the whole
// tree. Only entries without a sub-menu carry a command in their data.
void FillQMenu(QMenu* Q, HMENU H) {
  Menu* m = Find(H);
  if (!m) return;
  for (const Entry& e : m->Entries) {
    if (e.Flags & MF_SEPARATOR) {
      Q->addSeparator();
      continue;
    }
    auto* a = new QAction(QString::fromStdString(e.Text), Q);
    a->setEnabled(EntryEnabled(e));
    if (e.Flags & MF_CHECKED) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    if (e.Flags & MF_DEFAULT) {
      QFont f = Q->font();
      f.setBold(true);
      a->setFont(f);
    }
    if (e.Flags & MF_POPUP) {
      auto* sub = new QMenu(Q);
      sub->setWindowFlag(Qt::FramelessWindowHint, true);
      FillQMenu(sub, static_cast<HMENU>(e.Id));
      a->setMenu(sub);
    } else {
      a->setData(static_cast<uint>(e.Id));
    }
    Q->addAction(a);
  }
}

}  // namespace

// ---- The calls.

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

BOOL DestroyMenu(HMENU H) {
  if (!Find(H)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  Destroy(H);
  return TRUE;
}

BOOL AppendMenu(HMENU H, UINT Flags, std::uintptr_t IdNewItem, const char* NewItem) {
  Menu* m = Find(H);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  m->Entries.push_back(MakeEntry(Flags, IdNewItem, NewItem));
  return TRUE;
}

BOOL InsertMenu(HMENU H, UINT Position, UINT Flags, std::uintptr_t IdNewItem, const char* NewItem) {
  Menu* m = Find(H);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Appending to H is the default, kept when the position lies past the end or the command is not
  // found. By command the new entry may land in a sub-menu, so the target menu is looked up again
  // from owner.
  HMENU owner = H;
  size_t index = m->Entries.size();
  if (!(Flags & MF_BYPOSITION)) {
    if (!Locate(H, Position, Flags, owner, index)) {
      owner = H;
      index = m->Entries.size();
    }
  } else if (Position < m->Entries.size()) {
    index = Position;
  }
  Menu* target = Find(owner);
  target->Entries.insert(target->Entries.begin() + static_cast<std::ptrdiff_t>(index),
                         MakeEntry(Flags, IdNewItem, NewItem));
  return TRUE;
}

BOOL ModifyMenu(HMENU H, UINT Position, UINT Flags, std::uintptr_t IdNewItem, const char* NewItem) {
  HMENU owner;
  size_t index;
  if (!Locate(H, Position, Flags, owner, index)) return FALSE;
  Entry& e = Find(owner)->Entries[index];
  HMENU oldSub = (e.Flags & MF_POPUP) ? static_cast<HMENU>(e.Id) : 0;
  // The whole entry is replaced, so a check mark or greying is lost unless Flags pass it again.
  e = MakeEntry(Flags, IdNewItem, NewItem);
  // Passing the same sub-menu handle again keeps that sub-menu alive, for example when only the
  // caption changes.
  if (oldSub && !((Flags & MF_POPUP) && IdNewItem == oldSub)) Destroy(oldSub);
  return TRUE;
}

BOOL DeleteMenu(HMENU H, UINT Position, UINT Flags) {
  HMENU owner;
  size_t index;
  if (!Locate(H, Position, Flags, owner, index)) return FALSE;
  Menu* m = Find(owner);
  // The copy outlives the erase, which is needed to destroy the sub-menu afterwards.
  Entry e = m->Entries[index];
  m->Entries.erase(m->Entries.begin() + static_cast<std::ptrdiff_t>(index));
  if (e.Flags & MF_POPUP) Destroy(static_cast<HMENU>(e.Id));
  return TRUE;
}

UINT GetMenuItemID(HMENU H, int Pos) {
  Menu* m = Find(H);
  if (!m || Pos < 0 || static_cast<size_t>(Pos) >= m->Entries.size()) return kNoEntry;
  const Entry& e = m->Entries[static_cast<size_t>(Pos)];
  if (e.Flags & MF_POPUP) return kNoEntry;
  return static_cast<UINT>(e.Id);
}

// Enable carries both the new state and the way of addressing. With flags MF_GRAYED and MF_CHECKED
// (0x9), MF_ENABLED leaves 0x8 and returns 1. Nothing is repainted here.
UINT EnableMenuItem(HMENU H, UINT Id, UINT Enable) {
  HMENU owner;
  size_t index;
  if (!Locate(H, Id, Enable, owner, index)) return kNoEntry;
  Entry& e = Find(owner)->Entries[index];
  UINT before = e.Flags & (MF_GRAYED | MF_DISABLED);
  e.Flags = (e.Flags & ~(MF_GRAYED | MF_DISABLED)) | (Enable & (MF_GRAYED | MF_DISABLED));
  return before;
}

UINT GetMenuState(HMENU H, UINT Id, UINT Flags) {
  HMENU owner;
  size_t index;
  if (!Locate(H, Id, Flags, owner, index)) return kNoEntry;
  const Entry& e = Find(owner)->Entries[index];
  return e.Flags & (kStateFlags | MF_POPUP | MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW);
}

BOOL SetMenu(HWND Wnd, HMENU H) {
  TForm* f = FormOf(Wnd);
  if (!f) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE_);
    return FALSE;
  }
  if (H && !Find(H)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The old bar is detached before the new one is attached; the other way round, setting the same
  // menu again would clear its Window. The old menu is not destroyed and can be used again. H of 0
  // just removes the bar.
  if (Menu* old = Find(f->MenuBar())) old->Window = 0;
  if (Menu* m = Find(H)) m->Window = Wnd;
  f->SetMenuBar(H);
  return TRUE;
}

HMENU GetMenu(HWND Wnd) {
  TForm* f = FormOf(Wnd);
  return f ? f->MenuBar() : 0;
}

BOOL DrawMenuBar(HWND Wnd) {
  TForm* f = FormOf(Wnd);
  if (!f) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE_);
    return FALSE;
  }
  // Entries keep their measures until they change, as the platform's do.
  f->MenuBarChanged();
  return TRUE;
}

int MenuItemFromPoint(HWND Wnd, HMENU H, POINT ScreenPoint) {
  TForm* f = FormOf(Wnd);
  if (!f || !H || f->MenuBar() != H) return -1;
  TRect strip = f->MenuBarRect();
  // Left and Top of a form inside a parent count from the parent's client area, so they are
  // converted to the screen first.
  TPoint o = f->Parent() ? f->Parent()->ClientToScreen(Point(f->Left(), f->Top())) : Point(f->Left(), f->Top());
  // The point becomes relative to the bar. With the form at (100, 30) and the strip at (4, 22) in
  // it, screen point (130, 58) becomes (26, 6).
  QPoint p(ScreenPoint.x - o.x - strip.left, ScreenPoint.y - o.y - strip.top);
  if (p.y() < 0 || p.y() >= strip.bottom - strip.top) return -1;
  vclpriv::BarLayout l = vclpriv::LayOutMenuBar(f, H, strip.right - strip.left);
  for (size_t i = 0; i < l.Items.size(); ++i)
    if (l.Items[i].contains(p)) return static_cast<int>(i);
  return -1;
}

BOOL GetMenuItemRect(HWND Wnd, HMENU H, UINT Item, RECT* Rect) {
  TForm* f = FormOf(Wnd);
  if (!f || !Rect || f->MenuBar() != H) return FALSE;
  TRect strip = f->MenuBarRect();
  vclpriv::BarLayout l = vclpriv::LayOutMenuBar(f, H, strip.right - strip.left);
  if (Item >= l.Items.size()) return FALSE;
  TPoint o = f->Parent() ? f->Parent()->ClientToScreen(Point(f->Left(), f->Top())) : Point(f->Left(), f->Top());
  // Layout rectangles start at the strip's corner, so the form's screen position and the strip's
  // offset are both added, the reverse of MenuItemFromPoint.
  QRect r = l.Items[Item].translated(o.x + strip.left, o.y + strip.top);
  *Rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}

HMENU GetSystemMenu(HWND Wnd, BOOL Revert) {
  if (!IsWindow(Wnd)) return 0;
  auto it = St().SystemMenus.find(Wnd);
  if (Revert) {
    // Destroy also removes the window's entry from SystemMenus, so the next call without Revert
    // builds a new menu. The handle is passed by value and survives that removal.
    if (it != St().SystemMenus.end()) Destroy(it->second);
    return 0;
  }
  if (it != St().SystemMenus.end() && Find(it->second)) return it->second;
  HMENU m = CreatePopupMenu();
  bool iconic = IsIconic(Wnd), zoomed = IsZoomed(Wnd);
  auto add = [&](WPARAM Command, const char* Text, bool Grey) {
    AppendMenu(m, MF_STRING | (Grey ? MF_GRAYED : 0), Command, Text);
  };
  add(SC_RESTORE, "&Restore", !iconic && !zoomed);
  add(SC_MOVE, "&Move", iconic || zoomed);
  add(SC_SIZE, "&Size", iconic || zoomed);
  add(SC_MINIMIZE, "Mi&nimize", iconic);
  add(SC_MAXIMIZE, "Ma&ximize", zoomed);
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  add(SC_CLOSE, "&Close\tAlt+F4", false);
  St().SystemMenus[Wnd] = m;
  return m;
}

// ---- The stand-in's side.

namespace vclpriv {

bool IsRawMenu(HMENU H) { return Find(H) != nullptr; }

int RawMenuItemCount(HMENU H) {
  Menu* m = Find(H);
  return m ? static_cast<int>(m->Entries.size()) : -1;
}

HMENU RawSubMenu(HMENU H, int Pos) {
  Menu* m = Find(H);
  if (!m || Pos < 0 || static_cast<size_t>(Pos) >= m->Entries.size()) return 0;
  const Entry& e = m->Entries[static_cast<size_t>(Pos)];
  return (e.Flags & MF_POPUP) ? static_cast<HMENU>(e.Id) : 0;
}

// An unknown or empty menu returns FALSE without setting an error; a bad owner or a menu already
// being tracked sets one.
BOOL TrackRawMenu(HMENU H, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params) {
  Menu* m = Find(H);
  if (!m || m->Entries.empty()) return FALSE;
  if (!IsWindow(Owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE_);
    return FALSE;
  }
  if (PopupTracking()) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE_);
    return FALSE;
  }
  if (SessionEnding() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  // A structure whose cbSize is too small is ignored, and the menu is placed without an excluded
  // rectangle.
  const RECT* exclude = Params && Params->cbSize >= sizeof(TPMPARAMS) ? &Params->rcExclude : nullptr;
  PopupTracking() = true;
  // Clears the flag on every way out, exceptions included. It still stands while the owner handles
  // the closing WM_MENUSELECT, so a menu opened from that handler is refused.
  struct Done {
    ~Done() { PopupTracking() = false; }
  } done;
  auto menu = std::make_unique<QMenu>();
  menu->setWindowFlag(Qt::FramelessWindowHint, true);
  FillQMenu(menu.get(), H);
  menu->ensurePolished();
  QSize size = menu->sizeHint();
  POINT at = PlacePopupMenu(X, Y, size.width(), size.height(), Flags, exclude, PopupScreenRect(X, Y));
  RECT where{at.x, at.y, at.x + size.width(), at.y + size.height()};
  NotePopupRect(where);
  UINT command = 0;
  UINT answer = 0;
  if (AnswerPopupForTest(H, Flags, where, answer)) {
    // A test answer must be a command the user could have reached, otherwise it counts as
    // dismissing the menu.
    if (answer != 0 && Choosable(H, answer)) command = answer;
  } else {
    bool cancelled = false;
    QMenu* shown = menu.get();
    // Whoever ends the modal loop from outside hides the menu through this callback, and the
    // cancelled flag then voids any choice.
    std::uintptr_t modal = EnterModalLoop([&] {
      cancelled = true;
      shown->hide();
    });
    QAction* chosen = nullptr;
    {
      struct Leave {
        std::uintptr_t Id;
        ~Leave() { LeaveModalLoop(Id); }
      } leave{modal};
      chosen = menu->exec(QPoint(at.x, at.y));
    }
    if (chosen && !cancelled && !SessionEnding() && !chosen->menu()) command = chosen->data().toUInt();
  }
  // The high word 0xFFFF with no menu handle tells the owner that the menu closed. The owner is
  // checked again because it may have been destroyed while the menu was open.
  if (!(Flags & TPM_NONOTIFY) && IsWindow(Owner))
    winpriv::Guarded([&] { SendMessage(Owner, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0); });
  if (Flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  // WM_COMMAND has room for 16 bits of the command, so 0x12345 arrives as 0x2345; with
  // TPM_RETURNCMD the full value is returned.
  if (command != 0) PostMessage(Owner, WM_COMMAND, MAKELONG(static_cast<WORD>(command), 0), 0);
  return TRUE;
}

// Items run parallel to the menu's entries, separators included, so an index serves for both. With
// a Width of 100, a row height of 20 and entries 60, 50 and 30 wide, the second would end at 110
// and starts a new row at y 20, the third follows it at x 50, and Height is 40. An unknown or
// empty menu still takes one row.
BarLayout LayOutMenuBar(TForm* Form, HMENU H, int Width) {
  BarLayout l;
  int row = GetSystemMetrics(SM_CYMENU);
  Menu* m = Find(H);
  if (!m) {
    l.Height = row;
    return l;
  }
  // Left to right, a new row when an entry does not fit; a row is as high as
  // its highest entry.
  int x = 0, y = 0, rowHeight = row;
  size_t rowStart = 0;
  // Entries get their final height only when the row is complete, since a later entry can still
  // raise it.
  auto endRow = [&](size_t End) {
    for (size_t i = rowStart; i < End; ++i) l.Items[i].setHeight(rowHeight);
  };
  for (Entry& e : m->Entries) {
    QSize s = Measure(Form, e);
    // Testing x first lets an entry wider than the whole bar have a row to itself without leaving
    // an empty row before it.
    if (x > 0 && x + s.width() > Width) {
      endRow(l.Items.size());
      y += rowHeight;
      x = 0;
      rowHeight = row;
      rowStart = l.Items.size();
    }
    rowHeight = std::max(rowHeight, s.height());
    l.Items.push_back(QRect(x, y, s.width(), s.height()));
    x += s.width();
  }
  endRow(l.Items.size());
  l.Height = y + rowHeight;
  return l;
}

void PaintMenuBar(TForm* Form, HMENU H, QPainter& P, const QRect& Strip, int Pressed) {
  P.fillRect(Strip, ToQColor(clMenu));
  Menu* m = Find(H);
  if (!m || !Form) return;
  BarLayout l = LayOutMenuBar(Form, H, Strip.width());
  HWND wnd = Form->Handle();
  for (size_t i = 0; i < l.Items.size() && i < m->Entries.size(); ++i) {
    // The form may change the menu while it draws.
    m = Find(H);
    if (!m || i >= m->Entries.size()) return;
    // This is a copy, since the owner's WM_DRAWITEM handler may change the entries and a reference
    // would dangle.
    const Entry e = m->Entries[i];
    QRect r = l.Items[i].translated(Strip.topLeft());
    // Rows that start below the strip are not drawn, nor is the owner asked for them.
    if (r.top() >= Strip.bottom()) break;
    bool down = static_cast<int>(i) == Pressed;
    if (e.Flags & MF_OWNERDRAW) {
      DRAWITEMSTRUCT dis;
      dis.itemID = static_cast<UINT>(e.Id);
      dis.itemState = (down ? ODS_SELECTED : 0) | (EntryEnabled(e) ? 0 : ODS_GRAYED);
      dis.hwndItem = H;
      dis.hDC = GetWindowDC(wnd);
      // Right and bottom are exclusive in a RECT but inclusive in a QRect, so they come from the
      // width and height: left 10 and width 30 give 40, where QRect::right() is 39.
      dis.rcItem = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
      dis.itemData = e.Data;
      // The painter's state is saved because the handler may change it before the next entry is
      // drawn.
      P.save();
      Form->Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      P.restore();
    } else if (e.Flags & MF_BITMAP) {
      DeviceTarget t = ResolveDC(static_cast<HDC>(e.Bitmap));
      if (t.Image) P.drawImage(r.topLeft(), *t.Image);
    } else if (!(e.Flags & MF_SEPARATOR)) {
      if (down) P.fillRect(r, ToQColor(clHighlight));
      P.setFont(MenuFont());
      P.setPen(ToQColor(!EntryEnabled(e) ? clGrayText : down ? clHighlightText : clMenuText));
      P.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, QString::fromStdString(e.Text));
    }
  }
}

// The outputs are cleared first, so they are defined even on false, which means a bad position or
// a separator. A greyed entry returns true with Enabled false, and either Sub or Command is
// filled, not both.
bool BarEntry(HMENU H, int Pos, UINT& Command, HMENU& Sub, bool& Enabled) {
  Menu* m = Find(H);
  Command = 0;
  Sub = 0;
  Enabled = false;
  if (!m || Pos < 0 || static_cast<size_t>(Pos) >= m->Entries.size()) return false;
  const Entry& e = m->Entries[static_cast<size_t>(Pos)];
  if (e.Flags & MF_SEPARATOR) return false;
  Enabled = EntryEnabled(e);
  if (e.Flags & MF_POPUP) Sub = static_cast<HMENU>(e.Id);
  else Command = static_cast<UINT>(e.Id);
  return true;
}

}  // namespace vclpriv
