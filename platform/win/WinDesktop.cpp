// The desktop: our own top-level windows through platform/vcl, other programs'
// windows through the window manager (EWMH, with the ICCCM properties of old
// programs as fallback) on X11, or the tests' fakes; the work area, the
// application bars that Linux does not have, and the transient cursor.
//
// Another program's window gets a handle of our window table whose procedure
// turns the messages Windows programs send to such windows (restore, close,
// the icon) into requests to the window manager.
#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WinBase.h"
#include "WinDesktop.h"
#include "WinUser.h"
#include "private/Desktop.h"
#include "private/DesktopQt.h"
#include "private/WinInternal.h"
#include "private/WinQt.h"
#include "private/X11.h"

// ---- The X11 connection.

namespace winpriv::x11 {
namespace {

class Filter : public QAbstractNativeEventFilter {
public:
  bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override;
};

struct State {
  Display D;
  xcb_ewmh_connection_t Ewmh{};
  bool EwmhReady = false;
  std::map<std::string, xcb_atom_t> Atoms;
  std::vector<EventHandler> Handlers;
  Filter TheFilter;
  QPointer<QCoreApplication> FilterApp;
};

State& S() {
  static State s;
  return s;
}

bool Filter::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) {
  if (EventType != "xcb_generic_event_t" || !Message) return false;
  auto* e = static_cast<xcb_generic_event_t*>(Message);
  std::vector<EventHandler> handlers = S().Handlers;
  for (auto& h : handlers)
    if (h(e)) return true;
  return false;
}

constexpr const char* kKnownAtoms[] = {
    "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_NAME", "_NET_WM_PID", "_NET_FRAME_EXTENTS", "WM_STATE",
    "UTF8_STRING"};

int ScreenFromDisplayName() {
  const char* d = std::getenv("DISPLAY");
  if (!d) return 0;
  const char* colon = std::strrchr(d, ':');
  const char* dot = colon ? std::strchr(colon, '.') : nullptr;
  return dot ? std::atoi(dot + 1) : 0;
}

}  // namespace

const Display* Get() {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!gui || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x = gui->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x ? x->connection() : nullptr;
  if (!c) return nullptr;
  State& s = S();
  if (s.D.Conn != c) {
    if (s.EwmhReady) xcb_ewmh_connection_wipe(&s.Ewmh);
    s.EwmhReady = false;
    s.Atoms.clear();
    s.D = Display{};
    int n = ScreenFromDisplayName();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < n && it.rem > 1; ++i) xcb_screen_next(&it);
    if (!it.data) return nullptr;
    s.D.Conn = c;
    s.D.Root = it.data->root;
    s.D.ScreenNumber = n;
    std::memset(&s.Ewmh, 0, sizeof s.Ewmh);
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &s.Ewmh);
    // The atoms the stand-in asks for most, in the same round trip as the
    // window manager helpers' own.
    std::vector<xcb_intern_atom_cookie_t> known;
    for (const char* name : kKnownAtoms)
      known.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    s.EwmhReady = cookies && xcb_ewmh_init_atoms_replies(&s.Ewmh, cookies, nullptr);
    for (size_t i = 0; i < known.size(); ++i)
      if (xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, known[i], nullptr)) {
        s.Atoms[kKnownAtoms[i]] = r->atom;
        std::free(r);
      }
    s.D.Ewmh = s.EwmhReady ? &s.Ewmh : nullptr;
    // The EWMH helpers address screens by number; keep ours inside their list.
    if (s.EwmhReady && s.D.ScreenNumber >= s.Ewmh.nb_screens) s.D.ScreenNumber = 0;
  }
  if (s.FilterApp != QCoreApplication::instance()) {
    s.FilterApp = QCoreApplication::instance();
    QCoreApplication::instance()->installNativeEventFilter(&s.TheFilter);
  }
  return &s.D;
}

xcb_atom_t Atom(const char* Name) {
  const Display* d = Get();
  if (!d) return XCB_ATOM_NONE;
  auto& atoms = S().Atoms;
  auto it = atoms.find(Name);
  if (it != atoms.end()) return it->second;
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(d->Conn, xcb_intern_atom(d->Conn, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name),
                            nullptr),
      &std::free);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  atoms[Name] = a;
  return a;
}

void AddEventHandler(EventHandler Handler) { S().Handlers.push_back(std::move(Handler)); }

void SelectEvents(xcb_window_t Window, std::uint32_t Mask) {
  const Display* d = Get();
  if (!d) return;
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
      xcb_get_window_attributes_reply(d->Conn, xcb_get_window_attributes(d->Conn, Window), nullptr), &std::free);
  if (!a) return;
  std::uint32_t mask = a->your_event_mask | Mask;
  if (mask == a->your_event_mask) return;
  xcb_change_window_attributes(d->Conn, Window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace winpriv::x11

namespace {

namespace x11 = winpriv::x11;

template <class T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XReply<T> Own(T* P) {
  return XReply<T>(P, &std::free);
}

// ---- Our own windows (platform/vcl answers).

winpriv::LocalWindowOps& Local() {
  static winpriv::LocalWindowOps ops;
  return ops;
}

int LocalState(HWND Wnd) { return Local().State ? Local().State(Wnd) : 0; }

// The X windows of our own forms.
std::set<xcb_window_t> OwnXWindows() {
  std::set<xcb_window_t> s;
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle()) s.insert(static_cast<xcb_window_t>(w->winId()));
  return s;
}

// ---- Icons of other programs' windows: handles of our own, freed when the
// window's handle goes.

std::map<HICON, QImage>& IconTable() {
  static std::map<HICON, QImage> t;
  return t;
}
HICON gNextIcon = 0x7E000000u;

HICON MakeIcon(const QImage& Img) {
  if (Img.isNull()) return 0;
  HICON h = gNextIcon++;
  IconTable()[h] = Img;
  return h;
}

// ---- Other programs' windows.

struct Foreign {
  bool Fake = false;
  xcb_window_t Xid = 0;
  HWND Parent = 0;  // a fake child's window
  TFakeWindow F;
  // 0 small, 1 big, 2 class small, 3 class big; an icon fetched stays until the
  // window's handle goes (callers hold it without freeing it).
  std::map<int, HICON> Icons;
  std::vector<HICON> OldIcons;
  // An X window's facts as last asked, kept until its events or the window
  // manager's say they may have changed (-1: to be asked).
  int Viewable = -1, Iconic = -1, Zoomed = -1;
  bool PidKnown = false, OwnerKnown = false, RectKnown = false;
  RECT Rect{};
  DWORD Pid = 0;
  xcb_window_t Owner = 0;
};
std::map<HWND, Foreign>& Foreigns() {
  static std::map<HWND, Foreign> m;
  return m;
}
std::map<xcb_window_t, HWND> gByXid;
std::vector<HWND> gFakeTop;  // the fakes' top-level windows, the top one first
std::vector<std::string> gFakeLog;
HWND gFakeForeground = 0;
bool gXHandlerAdded = false;

Foreign* FindForeign(HWND Wnd) {
  auto it = Foreigns().find(Wnd);
  return it == Foreigns().end() ? nullptr : &it->second;
}

void FakeLog(HWND Wnd, const std::string& What) {
  Foreign* f = FindForeign(Wnd);
  gFakeLog.push_back((f ? f->F.Caption : std::string("?")) + " " + What);
}

void DropForeign(HWND Wnd) {
  auto it = Foreigns().find(Wnd);
  if (it == Foreigns().end()) return;
  for (auto& [k, h] : it->second.Icons) IconTable().erase(h);
  for (HICON h : it->second.OldIcons) IconTable().erase(h);
  if (!it->second.Fake) gByXid.erase(it->second.Xid);
  Foreigns().erase(it);
  gFakeTop.erase(std::remove(gFakeTop.begin(), gFakeTop.end(), Wnd), gFakeTop.end());
  if (gFakeForeground == Wnd) gFakeForeground = 0;
  DestroyWindowHandle(Wnd);
}

// -- X11 properties.

XReply<xcb_get_property_reply_t> Prop(xcb_window_t W, xcb_atom_t Property, xcb_atom_t Type, std::uint32_t Longs) {
  const x11::Display* d = x11::Get();
  if (!d || Property == XCB_ATOM_NONE) return Own<xcb_get_property_reply_t>(nullptr);
  auto r = Own(xcb_get_property_reply(d->Conn, xcb_get_property(d->Conn, 0, W, Property, Type, 0, Longs), nullptr));
  if (r && r->type == XCB_ATOM_NONE) r.reset();
  return r;
}

std::string PropText(const xcb_get_property_reply_t* R) {
  int n = xcb_get_property_value_length(R);
  const char* p = static_cast<const char*>(xcb_get_property_value(R));
  std::string s(p, static_cast<size_t>(n));
  // Lists of texts end in #0; the first one counts.
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

std::vector<std::uint32_t> PropLongs(const xcb_get_property_reply_t* R) {
  std::vector<std::uint32_t> v;
  if (!R || R->format != 32) return v;
  int n = xcb_get_property_value_length(R) / 4;
  auto* p = static_cast<const std::uint32_t*>(xcb_get_property_value(R));
  v.assign(p, p + n);
  return v;
}

std::string XCaption(xcb_window_t W) {
  xcb_atom_t utf8 = x11::Atom("UTF8_STRING");
  // A window without a WM_NAME, or with an empty one, is untitled, whatever
  // _NET_WM_NAME says: Qt puts the program's name there for an untitled window.
  auto r = Prop(W, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 1024);
  if (!r) return std::string();
  std::string raw = PropText(r.get());
  if (raw.empty()) return raw;
  // A _NET_WM_NAME of another type comes back empty: WM_NAME names the window then.
  if (auto n = Prop(W, x11::Atom("_NET_WM_NAME"), utf8, 1024); n && n->type == utf8) {
    std::string text = PropText(n.get());
    if (!text.empty()) return text;
  }
  // Old programs name themselves in WM_NAME only, in Latin-1 as a rule.
  if (r->type == utf8) return raw;
  return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())).toStdString();
}

std::string XClass(xcb_window_t W) {
  auto r = Prop(W, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
  if (!r) return std::string();
  int n = xcb_get_property_value_length(r.get());
  const char* p = static_cast<const char*>(xcb_get_property_value(r.get()));
  std::string s(p, static_cast<size_t>(n));
  // "instance" #0 "class" #0: the class names the program.
  size_t z = s.find('\0');
  if (z == std::string::npos) return s;
  std::string cls = s.substr(z + 1);
  size_t z2 = cls.find('\0');
  if (z2 != std::string::npos) cls.resize(z2);
  return cls.empty() ? s.substr(0, z) : cls;
}

bool XHasState(xcb_window_t W, xcb_atom_t State) {
  auto r = Prop(W, x11::Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
  for (std::uint32_t a : PropLongs(r.get()))
    if (a == State) return true;
  return false;
}

bool XIconic(xcb_window_t W) {
  xcb_atom_t wmState = x11::Atom("WM_STATE");
  auto r = Prop(W, wmState, wmState, 2);
  std::vector<std::uint32_t> v = PropLongs(r.get());
  if (!v.empty() && v[0] == 3) return true;  // IconicState
  return XHasState(W, x11::Atom("_NET_WM_STATE_HIDDEN"));
}

bool XZoomed(xcb_window_t W) {
  return XHasState(W, x11::Atom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
         XHasState(W, x11::Atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

bool XViewable(xcb_window_t W) {
  const x11::Display* d = x11::Get();
  auto a = Own(xcb_get_window_attributes_reply(d->Conn, xcb_get_window_attributes(d->Conn, W), nullptr));
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XAlive(xcb_window_t W) {
  const x11::Display* d = x11::Get();
  if (!d) return false;
  auto g = Own(xcb_get_geometry_reply(d->Conn, xcb_get_geometry(d->Conn, W), nullptr));
  return g != nullptr;
}

// Left, right, top, bottom of the window manager's frame.
void XFrame(xcb_window_t W, int& L, int& R, int& T, int& B) {
  L = R = T = B = 0;
  auto r = Prop(W, x11::Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
  std::vector<std::uint32_t> v = PropLongs(r.get());
  if (v.size() < 4) return;
  L = static_cast<int>(v[0]);
  R = static_cast<int>(v[1]);
  T = static_cast<int>(v[2]);
  B = static_cast<int>(v[3]);
}

bool XRect(xcb_window_t W, RECT& Rect) {
  const x11::Display* d = x11::Get();
  if (!d) return false;
  auto g = Own(xcb_get_geometry_reply(d->Conn, xcb_get_geometry(d->Conn, W), nullptr));
  if (!g) return false;
  auto t = Own(xcb_translate_coordinates_reply(d->Conn, xcb_translate_coordinates(d->Conn, W, d->Root, 0, 0), nullptr));
  if (!t) return false;
  int l, r, top, b;
  XFrame(W, l, r, top, b);
  Rect.left = t->dst_x - l;
  Rect.top = t->dst_y - top;
  Rect.right = t->dst_x + g->width + r;
  Rect.bottom = t->dst_y + g->height + b;
  return true;
}

bool WindowManagerRuns() {
  const x11::Display* d = x11::Get();
  if (!d || !d->Ewmh) return false;
  auto r = Prop(d->Root, x11::Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
  std::vector<std::uint32_t> v = PropLongs(r.get());
  return !v.empty() && v[0] != 0;
}

void XClientMessage(xcb_window_t W, xcb_atom_t Type, std::uint32_t D0, std::uint32_t D1 = 0, std::uint32_t D2 = 0,
                    std::uint32_t D3 = 0, std::uint32_t D4 = 0) {
  const x11::Display* d = x11::Get();
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = W;
  ev.type = Type;
  ev.data.data32[0] = D0;
  ev.data.data32[1] = D1;
  ev.data.data32[2] = D2;
  ev.data.data32[3] = D3;
  ev.data.data32[4] = D4;
  xcb_send_event(d->Conn, 0, d->Root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

// The active window as the window manager last announced it: asked once, then
// kept until the root window says that it changed (a splash asks every second).
struct ActiveWindowState {
  bool Known = false;
  xcb_window_t Window = 0;
};
ActiveWindowState gActive;
// The active window's name as first read, when it named none of ours: a window
// manager may leave the name of an ended program's window, and X hands that
// window's id to the next program's window, often ours at a start after it.
// Until the root window says the active window changed, that name is no window
// of ours.
bool gFirstActiveRead = false;
xcb_window_t gLeftActive = 0;

// The window manager's list of windows, the bottom one first, kept the same way;
// and whether each window listed is part of the desktop, asked once per window.
struct ClientListState {
  bool Known = false;
  std::vector<std::uint32_t> Windows;
  std::map<xcb_window_t, bool> DesktopPart;
};
ClientListState gClients;

// The window last asked to be made active, ours or another program's, while
// the window manager's answer is still to come (0 once it came). A window
// manager that refuses gives no answer: after a while none is waited for.
xcb_window_t gAskedActive = 0;
DWORD gAskedAt = 0;
constexpr DWORD kActivationAnswerMs = 2000;

// Our active window hidden by us: the window manager hands the focus to a
// window of its own choosing, yet the program stays the one in front for the
// window it activates next, as the platform lets the program the user last
// worked with do. Until the user activates another program's window (a second
// change of the active window to another's), or a while has passed.
struct KeptFront {
  xcb_window_t Hidden = 0;
  xcb_window_t HandedTo = 0;  // the window manager's choice, once seen
  DWORD At = 0;
};
KeptFront gKeptFront;
constexpr DWORD kKeptFrontMs = 2000;

bool FrontKept() {
  if (gKeptFront.Hidden && GetTickCount() - gKeptFront.At > kKeptFrontMs) gKeptFront = KeptFront{};
  return gKeptFront.Hidden != 0;
}

void NoteAskedActive(xcb_window_t W) {
  gAskedActive = W;
  gAskedAt = GetTickCount();
  // Another program's window brought forward on purpose has the front.
  if (gKeptFront.Hidden && !OwnXWindows().count(W)) gKeptFront = KeptFront{};
}

xcb_window_t AskedActive() {
  if (gAskedActive && GetTickCount() - gAskedAt > kActivationAnswerMs) gAskedActive = 0;
  return gAskedActive;
}

// The latest changes of the active window that reached us, oldest first: the
// window each left active and its server time. A press is handled only after
// the changes that followed it have come in, so the one before it is looked up.
struct ActiveChange {
  xcb_window_t Window = 0;
  xcb_timestamp_t Time = 0;
};
std::deque<ActiveChange> gActiveChanges;
constexpr size_t kActiveChangesKept = 16;

xcb_window_t XActive();

// The connection whose root window's changes reach the two above.
xcb_connection_t* gRootWatched = nullptr;
bool gRootHandlerAdded = false;

// What other programs' windows showed may have changed with the window
// manager's lists (a window iconified, another desktop shown).
void ForgetWindowStates() {
  for (auto& [h, f] : Foreigns())
    if (!f.Fake) {
      f.Viewable = f.Iconic = f.Zoomed = -1;
      f.RectKnown = false;
    }
}

bool RootPropertyChanged(xcb_generic_event_t* E) {
  if ((E->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  auto* e = reinterpret_cast<xcb_property_notify_event_t*>(E);
  const x11::Display* now = x11::Get();
  if (!now || e->window != now->Root) return false;
  if (e->atom == x11::Atom("_NET_ACTIVE_WINDOW")) {
    gActive.Known = false;
    gLeftActive = 0;
    gActiveChanges.push_back(ActiveChange{XActive(), e->time});
    if (gActiveChanges.size() > kActiveChangesKept) gActiveChanges.pop_front();
    if (gAskedActive && XActive() == gAskedActive) gAskedActive = 0;
    // Changes before the hidden window went may still come in.
    if (FrontKept() && XActive() != 0 && XActive() != gKeptFront.Hidden) {
      if (OwnXWindows().count(XActive())) gKeptFront = KeptFront{};
      else if (gKeptFront.HandedTo == 0) gKeptFront.HandedTo = XActive();
      else if (gKeptFront.HandedTo != XActive()) gKeptFront = KeptFront{};
    }
  } else if (e->atom == x11::Atom("_NET_CLIENT_LIST_STACKING") || e->atom == x11::Atom("_NET_CLIENT_LIST")) {
    gClients.Known = false;
  } else if (e->atom != x11::Atom("_NET_CURRENT_DESKTOP")) {
    return false;
  }
  ForgetWindowStates();
  return false;
}

// Other programs' windows tell their changes to the connection that asked for
// them: a new connection asks again for those it knows.
void SelectForeignEvents(xcb_window_t W) {
  x11::SelectEvents(W, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

void WatchRoot(const x11::Display* D) {
  if (gRootWatched == D->Conn) return;
  gRootWatched = D->Conn;
  gActive.Known = false;
  gFirstActiveRead = false;
  gLeftActive = 0;
  gActiveChanges.clear();
  gClients = ClientListState{};
  if (!gRootHandlerAdded) {
    gRootHandlerAdded = true;
    x11::AddEventHandler(RootPropertyChanged);
  }
  x11::SelectEvents(D->Root, XCB_EVENT_MASK_PROPERTY_CHANGE);
  for (auto& [h, f] : Foreigns()) {
    if (f.Fake) continue;
    f.Viewable = f.Iconic = f.Zoomed = -1;
    f.PidKnown = f.OwnerKnown = f.RectKnown = false;
    SelectForeignEvents(f.Xid);
  }
}

xcb_window_t XActive() {
  const x11::Display* d = x11::Get();
  if (!d) return 0;
  WatchRoot(d);
  if (!gActive.Known) {
    auto r = Prop(d->Root, x11::Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    std::vector<std::uint32_t> v = PropLongs(r.get());
    gActive.Window = v.empty() ? 0 : v[0];
    gActive.Known = true;
    if (!gFirstActiveRead) {
      gFirstActiveRead = true;
      if (gActive.Window != 0 && !OwnXWindows().count(gActive.Window)) gLeftActive = gActive.Window;
    }
  }
  if (gLeftActive != 0 && gActive.Window == gLeftActive && OwnXWindows().count(gActive.Window)) return 0;
  return gActive.Window;
}

void XActivate(xcb_window_t W) {
  const x11::Display* d = x11::Get();
  NoteAskedActive(W);
  gActive.Known = false;
  if (d->Ewmh && WindowManagerRuns()) {
    // As a pager asks: window managers grant it without a user time.
    xcb_ewmh_request_change_active_window(d->Ewmh, d->ScreenNumber, W, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XActive());
  } else {
    std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_map_window(d->Conn, W);
    xcb_configure_window(d->Conn, W, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(d->Conn, XCB_INPUT_FOCUS_POINTER_ROOT, W, XCB_CURRENT_TIME);
  }
  xcb_flush(d->Conn);
}

void XChangeState(xcb_window_t W, std::uint32_t Action, xcb_atom_t A1, xcb_atom_t A2) {
  XClientMessage(W, x11::Atom("_NET_WM_STATE"), Action, A1, A2);
}

BOOL XShow(xcb_window_t W, int Cmd) {
  const x11::Display* d = x11::Get();
  bool iconic = XIconic(W);
  bool wasVisible = XViewable(W) || iconic;
  xcb_atom_t vert = x11::Atom("_NET_WM_STATE_MAXIMIZED_VERT"), horz = x11::Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  switch (Cmd) {
    case SW_HIDE: xcb_unmap_window(d->Conn, W); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: XClientMessage(W, x11::Atom("WM_CHANGE_STATE"), 3); break;  // IconicState
    case SW_SHOWMAXIMIZED:
      xcb_map_window(d->Conn, W);
      XChangeState(W, XCB_EWMH_WM_STATE_ADD, vert, horz);
      XActivate(W);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // Mapping an iconic window asks the window manager to restore it.
      if (iconic) xcb_map_window(d->Conn, W);
      else if (XZoomed(W)) XChangeState(W, XCB_EWMH_WM_STATE_REMOVE, vert, horz);
      XActivate(W);
      break;
    default:
      if (!iconic) xcb_map_window(d->Conn, W);
      if (Cmd == SW_SHOW) XActivate(W);
      break;
  }
  xcb_flush(d->Conn);
  return wasVisible ? TRUE : FALSE;
}

BOOL XSetPos(xcb_window_t W, HWND After, int X, int Y, int Cx, int Cy, UINT Flags) {
  const x11::Display* d = x11::Get();
  RECT r;
  if (!XRect(W, r)) return FALSE;
  int l, rt, t, b;
  XFrame(W, l, rt, t, b);
  if (Flags & SWP_NOMOVE) {
    X = r.left;
    Y = r.top;
  }
  if (Flags & SWP_NOSIZE) {
    Cx = r.right - r.left;
    Cy = r.bottom - r.top;
  }
  int cw = std::max(1, Cx - l - rt), ch = std::max(1, Cy - t - b);
  if ((Flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    if (d->Ewmh && WindowManagerRuns()) {
      // With north-west gravity the position is that of the frame's corner.
      int f = 0;
      if (!(Flags & SWP_NOMOVE)) f |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
      if (!(Flags & SWP_NOSIZE)) f |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
      xcb_ewmh_request_moveresize_window(d->Ewmh, d->ScreenNumber, W, XCB_GRAVITY_NORTH_WEST,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                         static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(f),
                                         static_cast<std::uint32_t>(X), static_cast<std::uint32_t>(Y),
                                         static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch));
    } else {
      std::uint32_t v[4] = {static_cast<std::uint32_t>(X), static_cast<std::uint32_t>(Y),
                            static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch)};
      xcb_configure_window(d->Conn, W,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                               XCB_CONFIG_WINDOW_HEIGHT,
                           v);
    }
  }
  if (!(Flags & SWP_NOZORDER)) {
    xcb_atom_t above = x11::Atom("_NET_WM_STATE_ABOVE");
    if (After == HWND_TOPMOST) XChangeState(W, XCB_EWMH_WM_STATE_ADD, above, 0);
    else if (After == HWND_NOTOPMOST) XChangeState(W, XCB_EWMH_WM_STATE_REMOVE, above, 0);
    else if (After == HWND_TOP) {
      std::uint32_t mode = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(d->Conn, W, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
  }
  if (Flags & SWP_SHOWWINDOW) xcb_map_window(d->Conn, W);
  if (Flags & SWP_HIDEWINDOW) xcb_unmap_window(d->Conn, W);
  xcb_flush(d->Conn);
  return TRUE;
}

// The WM_HINTS icon of old programs: a pixmap (of the screen's depth, or a
// bitmap) with an optional mask bitmap.
QImage XPixmapImage(xcb_pixmap_t Pixmap, bool& Bitmap) {
  const x11::Display* d = x11::Get();
  QImage none;
  auto g = Own(xcb_get_geometry_reply(d->Conn, xcb_get_geometry(d->Conn, Pixmap), nullptr));
  if (!g || g->width == 0 || g->height == 0 || g->width > 512 || g->height > 512) return none;
  Bitmap = g->depth == 1;
  std::uint8_t format = Bitmap ? XCB_IMAGE_FORMAT_XY_PIXMAP : XCB_IMAGE_FORMAT_Z_PIXMAP;
  auto img = Own(xcb_get_image_reply(
      d->Conn, xcb_get_image(d->Conn, format, Pixmap, 0, 0, g->width, g->height, ~0u), nullptr));
  if (!img) return none;
  const std::uint8_t* data = xcb_get_image_data(img.get());
  int len = xcb_get_image_data_length(img.get());
  const xcb_setup_t* setup = xcb_get_setup(d->Conn);
  QImage out(g->width, g->height, QImage::Format_ARGB32);
  if (Bitmap) {
    int pad = setup->bitmap_format_scanline_pad;
    int stride = ((g->width + pad - 1) / pad) * pad / 8;
    bool lsb = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (stride * g->height > len) return none;
    for (int y = 0; y < g->height; ++y)
      for (int x = 0; x < g->width; ++x) {
        std::uint8_t byte = data[y * stride + x / 8];
        bool set = lsb ? (byte >> (x % 8)) & 1 : (byte >> (7 - x % 8)) & 1;
        out.setPixel(x, y, set ? 0xFF000000u : 0xFFFFFFFFu);
      }
    return out;
  }
  int bpp = 0, pad = 32;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == g->depth) {
      bpp = it.data->bits_per_pixel;
      pad = it.data->scanline_pad;
    }
  if (bpp != 32 && bpp != 24) return none;
  int stride = ((g->width * bpp + pad - 1) / pad) * pad / 8;
  if (stride * g->height > len) return none;
  for (int y = 0; y < g->height; ++y)
    for (int x = 0; x < g->width; ++x) {
      const std::uint8_t* p = data + y * stride + x * (bpp / 8);
      // Little-endian servers give blue, green, red.
      out.setPixel(x, y, 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                             (static_cast<std::uint32_t>(p[1]) << 8) | p[0]);
    }
  return out;
}

QImage XHintsIcon(xcb_window_t W) {
  auto r = Prop(W, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
  std::vector<std::uint32_t> v = PropLongs(r.get());
  if (v.size() < 8) return QImage();
  constexpr std::uint32_t kIconPixmapHint = 1u << 2, kIconMaskHint = 1u << 5;
  if (!(v[0] & kIconPixmapHint) || v[3] == 0) return QImage();
  bool bitmap = false;
  QImage img = XPixmapImage(v[3], bitmap);
  if (img.isNull()) return img;
  if ((v[0] & kIconMaskHint) && v[7] != 0) {
    bool maskBitmap = false;
    QImage mask = XPixmapImage(v[7], maskBitmap);
    if (maskBitmap && mask.size() == img.size())
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (mask.pixel(x, y) != 0xFF000000u) img.setPixel(x, y, 0);  // bit clear: transparent
  }
  return img;
}

// The _NET_WM_ICON picture nearest to Size.
QImage XNetIcon(xcb_window_t W, int Size) {
  const x11::Display* d = x11::Get();
  if (!d->Ewmh) return QImage();
  xcb_ewmh_get_wm_icon_reply_t icons;
  if (!xcb_ewmh_get_wm_icon_reply(d->Ewmh, xcb_ewmh_get_wm_icon(d->Ewmh, W), &icons, nullptr)) return QImage();
  QImage best;
  int bestScore = 1 << 30;
  for (auto it = xcb_ewmh_get_wm_icon_iterator(&icons); it.rem; xcb_ewmh_get_wm_icon_next(&it)) {
    if (it.width == 0 || it.height == 0 || it.width > 1024 || it.height > 1024) continue;
    int score = std::abs(static_cast<int>(it.width) - Size);
    // A larger picture scales down better than a smaller one scales up.
    if (static_cast<int>(it.width) < Size) score += Size;
    if (score < bestScore) {
      bestScore = score;
      best = QImage(static_cast<int>(it.width), static_cast<int>(it.height), QImage::Format_ARGB32);
      for (std::uint32_t y = 0; y < it.height; ++y)
        std::memcpy(best.scanLine(static_cast<int>(y)), it.data + y * it.width, it.width * 4);
    }
  }
  xcb_ewmh_get_wm_icon_reply_wipe(&icons);
  return best;
}

QImage Scaled(const QImage& Img, int Size) {
  if (Img.isNull() || (Img.width() == Size && Img.height() == Size)) return Img;
  return Img.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Kind: 0 small, 1 big (WM_GETICON), 2 class small, 3 class big (GetClassLong).
HICON ForeignIcon(HWND Wnd, int Kind) {
  Foreign* f = FindForeign(Wnd);
  if (!f) return 0;
  auto it = f->Icons.find(Kind);
  if (it != f->Icons.end()) return it->second;
  int size = (Kind & 1) ? 32 : 16;
  QImage img;
  if (f->Fake) {
    int s = Kind == 0 ? f->F.SmallIcon : Kind == 1 ? f->F.BigIcon : Kind == 2 ? f->F.ClassSmallIcon : f->F.ClassBigIcon;
    if (s > 0) {
      img = QImage(s, s, QImage::Format_ARGB32);
      img.fill(QColor(0, 0, 128));
    }
  } else {
    img = Kind < 2 ? Scaled(XNetIcon(f->Xid, size), size) : Scaled(XHintsIcon(f->Xid), size);
  }
  HICON h = MakeIcon(img);
  f->Icons[Kind] = h;
  return h;
}

DWORD XPid(xcb_window_t W) {
  auto r = Prop(W, x11::Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
  std::vector<std::uint32_t> v = PropLongs(r.get());
  return v.empty() ? 0 : v[0];
}

xcb_window_t XTransientFor(xcb_window_t W);

// An X window's facts, asked only when its events (or the window manager's)
// may have changed them since the last time.
bool KnownViewable(Foreign& F) {
  if (F.Viewable < 0) F.Viewable = XViewable(F.Xid) ? 1 : 0;
  return F.Viewable != 0;
}
bool KnownIconic(Foreign& F) {
  if (F.Iconic < 0) F.Iconic = XIconic(F.Xid) ? 1 : 0;
  return F.Iconic != 0;
}
bool KnownZoomed(Foreign& F) {
  if (F.Zoomed < 0) F.Zoomed = XZoomed(F.Xid) ? 1 : 0;
  return F.Zoomed != 0;
}
DWORD KnownPid(Foreign& F) {
  if (!F.PidKnown) {
    F.Pid = XPid(F.Xid);
    F.PidKnown = true;
  }
  return F.Pid;
}
// Window managers tell a window of every move of its frame (a synthetic
// ConfigureNotify), as they must; sizes come as real ones.
bool KnownRect(Foreign& F, RECT& Rect) {
  if (!F.RectKnown) {
    if (!XRect(F.Xid, F.Rect)) return false;
    F.RectKnown = true;
  }
  Rect = F.Rect;
  return true;
}
xcb_window_t KnownOwner(Foreign& F) {
  if (!F.OwnerKnown) {
    F.Owner = XTransientFor(F.Xid);
    F.OwnerKnown = true;
  }
  return F.Owner;
}

BOOL ForeignShow(HWND Wnd, int Cmd);
void ForeignClose(HWND Wnd);

LRESULT ForeignProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM) {
  Foreign* f = FindForeign(Wnd);
  if (!f) return 0;
  switch (Msg) {
    case WM_SYSCOMMAND:
      if (f->Fake) {
        FakeLog(Wnd, "syscommand " + std::to_string(W));
        if ((W & 0xFFF0) == SC_RESTORE) f->F.Iconic = false;
        return 0;
      }
      switch (W & 0xFFF0) {
        case SC_RESTORE: ForeignShow(Wnd, SW_RESTORE); break;
        case SC_MINIMIZE: ForeignShow(Wnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ForeignShow(Wnd, SW_SHOWMAXIMIZED); break;
        case SC_CLOSE: ForeignClose(Wnd); break;
        case SC_MOVE:
        case SC_SIZE:
          // The window manager moves or sizes it by the keyboard, as the system menu's commands do.
          if (const x11::Display* d = x11::Get()) {
            auto q = Own(xcb_query_pointer_reply(d->Conn, xcb_query_pointer(d->Conn, d->Root), nullptr));
            std::uint32_t x = q ? static_cast<std::uint32_t>(q->root_x) : 0, y = q ? static_cast<std::uint32_t>(q->root_y) : 0;
            XClientMessage(f->Xid, x11::Atom("_NET_WM_MOVERESIZE"), x, y, (W & 0xFFF0) == SC_MOVE ? 10 : 9, 0, 1);
            xcb_flush(d->Conn);
          }
          break;
      }
      return 0;
    case WM_CLOSE: ForeignClose(Wnd); return 0;
    case WM_GETICON: return static_cast<LRESULT>(ForeignIcon(Wnd, W == ICON_BIG ? 1 : 0));
    default: return 0;
  }
}

HWND NewForeignHandle(const std::string& ClassName, const std::string& Caption) {
  return CreateWindowHandle(ClassName, Caption, false,
                            [](HWND Wnd, UINT Msg, WPARAM W, LPARAM L) { return ForeignProc(Wnd, Msg, W, L); });
}

bool HandleXEvent(xcb_generic_event_t* E);

// The handle of an X window of another program, made or refreshed.
HWND XHandle(xcb_window_t W) {
  auto it = gByXid.find(W);
  if (it != gByXid.end()) return it->second;
  if (!gXHandlerAdded) {
    gXHandlerAdded = true;
    x11::AddEventHandler(HandleXEvent);
  }
  // Its new captions, states and its end reach us: asked before it is read.
  SelectForeignEvents(W);
  HWND h = NewForeignHandle(XClass(W), XCaption(W));
  Foreign f;
  f.Xid = W;
  Foreigns()[h] = f;
  gByXid[W] = h;
  return h;
}

// The desktop and the panels are part of the desktop, no programs' windows.
bool XDesktopPart(xcb_window_t W) {
  auto r = Prop(W, x11::Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 16);
  for (std::uint32_t t : PropLongs(r.get()))
    if (t == x11::Atom("_NET_WM_WINDOW_TYPE_DESKTOP") || t == x11::Atom("_NET_WM_WINDOW_TYPE_DOCK")) return true;
  return false;
}

// Other programs' windows by the window manager's list, the top one first.
std::vector<xcb_window_t> XClientList() {
  std::vector<xcb_window_t> out;
  const x11::Display* d = x11::Get();
  if (!d) return out;
  WatchRoot(d);
  if (!gClients.Known) {
    auto r = Prop(d->Root, x11::Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 4096);
    if (!r) r = Prop(d->Root, x11::Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    gClients.Windows = PropLongs(r.get());
    gClients.Known = true;
    std::set<xcb_window_t> listed(gClients.Windows.begin(), gClients.Windows.end());
    std::erase_if(gClients.DesktopPart, [&](const auto& E) { return !listed.count(E.first); });
  }
  std::set<xcb_window_t> own = OwnXWindows();
  for (auto it = gClients.Windows.rbegin(); it != gClients.Windows.rend(); ++it) {
    if (own.count(*it)) continue;
    auto part = gClients.DesktopPart.find(*it);
    if (part == gClients.DesktopPart.end()) part = gClients.DesktopPart.emplace(*it, XDesktopPart(*it)).first;
    if (!part->second) out.push_back(*it);
  }
  return out;
}

// The window that another program's window is a dialog of (0: none).
xcb_window_t XTransientFor(xcb_window_t W) {
  auto r = Prop(W, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
  std::vector<std::uint32_t> v = PropLongs(r.get());
  return v.empty() ? 0 : v[0];
}

// Handles of windows the window manager no longer lists go.
void PruneX(const std::vector<xcb_window_t>& Listed) {
  std::set<xcb_window_t> live(Listed.begin(), Listed.end());
  std::vector<HWND> gone;
  for (auto& [x, h] : gByXid)
    if (!live.count(x)) gone.push_back(h);
  for (HWND h : gone) DropForeign(h);
}

// The window a map, unmap or reparent is about.
Foreign* ForeignOfXid(xcb_window_t W) {
  auto it = gByXid.find(W);
  return it == gByXid.end() ? nullptr : FindForeign(it->second);
}

bool HandleXEvent(xcb_generic_event_t* E) {
  std::uint8_t type = E->response_type & 0x7F;
  if (type == XCB_DESTROY_NOTIFY) {
    auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(E);
    auto it = gByXid.find(e->window);
    if (it != gByXid.end()) winpriv::Guarded([h = it->second] { DropForeign(h); });
  } else if (type == XCB_CONFIGURE_NOTIFY) {
    if (Foreign* f = ForeignOfXid(reinterpret_cast<xcb_configure_notify_event_t*>(E)->window)) f->RectKnown = false;
  } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_REPARENT_NOTIFY) {
    xcb_window_t w = type == XCB_MAP_NOTIFY     ? reinterpret_cast<xcb_map_notify_event_t*>(E)->window
                     : type == XCB_UNMAP_NOTIFY ? reinterpret_cast<xcb_unmap_notify_event_t*>(E)->window
                                                : reinterpret_cast<xcb_reparent_notify_event_t*>(E)->window;
    if (Foreign* f = ForeignOfXid(w)) {
      f->Viewable = f->Iconic = -1;
      f->RectKnown = false;
    }
  } else if (type == XCB_PROPERTY_NOTIFY) {
    auto* e = reinterpret_cast<xcb_property_notify_event_t*>(E);
    auto it = gByXid.find(e->window);
    if (it == gByXid.end()) return false;
    HWND h = it->second;
    Foreign* f = FindForeign(h);
    if (!f) return false;
    if (e->atom == XCB_ATOM_WM_NAME || e->atom == x11::Atom("_NET_WM_NAME")) {
      winpriv::Guarded([h, w = e->window] { SetWindowText(h, XCaption(w).c_str()); });
    } else if (e->atom == XCB_ATOM_WM_HINTS || e->atom == x11::Atom("_NET_WM_ICON")) {
      for (auto& [k, icon] : f->Icons) f->OldIcons.push_back(icon);
      f->Icons.clear();
    } else if (e->atom == x11::Atom("WM_STATE") || e->atom == x11::Atom("_NET_WM_STATE")) {
      f->Viewable = f->Iconic = f->Zoomed = -1;
    } else if (e->atom == x11::Atom("_NET_FRAME_EXTENTS")) {
      f->RectKnown = false;
    } else if (e->atom == x11::Atom("_NET_WM_PID")) {
      f->PidKnown = false;
    } else if (e->atom == XCB_ATOM_WM_TRANSIENT_FOR) {
      f->OwnerKnown = false;
    } else if (e->atom == x11::Atom("_NET_WM_WINDOW_TYPE")) {
      gClients.DesktopPart.erase(e->window);
    }
  }
  return false;
}

void ForeignClose(HWND Wnd) {
  Foreign* f = FindForeign(Wnd);
  if (!f) return;
  if (f->Fake) {
    FakeLog(Wnd, "close");
    return;
  }
  const x11::Display* d = x11::Get();
  if (!d) return;
  if (d->Ewmh) {
    xcb_ewmh_request_close_window(d->Ewmh, d->ScreenNumber, f->Xid, XCB_CURRENT_TIME,
                                  XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(d->Conn);
  }
}

BOOL ForeignShow(HWND Wnd, int Cmd) {
  Foreign* f = FindForeign(Wnd);
  if (!f) return FALSE;
  if (!f->Fake) {
    // What it shows next comes from the window manager's answer.
    f->RectKnown = false;
    f->Viewable = f->Iconic = f->Zoomed = -1;
    return x11::Get() ? XShow(f->Xid, Cmd) : FALSE;
  }
  FakeLog(Wnd, "show " + std::to_string(Cmd));
  BOOL was = f->F.Visible ? TRUE : FALSE;
  switch (Cmd) {
    case SW_HIDE: f->F.Visible = false; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: f->F.Iconic = true; f->F.Visible = true; break;
    case SW_SHOWMAXIMIZED: f->F.Iconic = false; f->F.Zoomed = true; f->F.Visible = true; break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (f->F.Iconic) f->F.Iconic = false;
      else f->F.Zoomed = false;
      f->F.Visible = true;
      break;
    default: f->F.Visible = true; break;
  }
  return was;
}

// Every top-level window: ours first, then the fakes, then other programs'.
std::vector<HWND> TopLevels() {
  std::vector<HWND> v;
  for (auto& w : winpriv::LocalTopLevelWindows()) v.push_back(w.Handle);
  for (HWND h : gFakeTop) v.push_back(h);
  if (x11::Get()) {
    std::vector<xcb_window_t> list = XClientList();
    PruneX(list);
    for (xcb_window_t w : list) v.push_back(XHandle(w));
  }
  return v;
}

bool SameText(const std::string& A, const char* B) {
  return QString::fromStdString(A).compare(QString::fromUtf8(B), Qt::CaseInsensitive) == 0;
}

bool Matches(HWND Wnd, const char* ClassName, const char* WindowName) {
  char buf[1024];
  if (ClassName) {
    GetClassName(Wnd, buf, sizeof buf);
    if (!SameText(buf, ClassName)) return false;
  }
  if (WindowName) {
    GetWindowText(Wnd, buf, sizeof buf);
    if (!SameText(buf, WindowName)) return false;
  }
  return true;
}

// ---- Application bars: values only, there is no taskbar.

UINT gAppBarState = 0;
HWND gAutoHideBars[4] = {0, 0, 0, 0};

// ---- The transient cursor.

bool gCursorPushed = false;

}  // namespace

namespace winpriv {

void SetLocalWindowOps(LocalWindowOps Ops) { Local() = std::move(Ops); }

bool IsForeignHandle(HWND Wnd) { return FindForeign(Wnd) != nullptr; }

DWORD ForeignProcessId(HWND Wnd) {
  Foreign* f = FindForeign(Wnd);
  if (!f) return 0;
  if (f->Fake) return f->F.ProcessId;
  return x11::Get() ? KnownPid(*f) : 0;
}

QIcon DesktopIconFromHandle(HICON Icon) {
  auto it = IconTable().find(Icon);
  if (it == IconTable().end()) return QIcon();
  return QIcon(QPixmap::fromImage(it->second));
}

// ---- Our own windows under the window manager.

bool WindowManagerAnswers() { return x11::Get() != nullptr; }

void MarkOwnedWindow(QWindow* Window) {
  const x11::Display* d = x11::Get();
  if (!d || !Window || !Window->handle()) return;
  auto w = static_cast<xcb_window_t>(Window->winId());
  xcb_atom_t skip[] = {x11::Atom("_NET_WM_STATE_SKIP_TASKBAR"), x11::Atom("_NET_WM_STATE_SKIP_PAGER")};
  if (Window->isVisible()) {
    // Mapped: the window manager is asked.
    XChangeState(w, XCB_EWMH_WM_STATE_ADD, skip[0], skip[1]);
  } else {
    // Qt adds its own states to those it finds when it maps the window; the
    // window manager dropped any earlier ones when the window was withdrawn.
    xcb_change_property(d->Conn, XCB_PROP_MODE_REPLACE, w, x11::Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, skip);
  }
  xcb_flush(d->Conn);
}

void WithoutCloseFunction(QWindow* Window) {
  const x11::Display* d = x11::Get();
  if (!d || !Window || !Window->handle()) return;
  auto w = static_cast<xcb_window_t>(Window->winId());
  // Motif hints: flags (functions, decorations), functions (move), decorations
  // (border, title, menu), input mode, status.
  std::uint32_t hints[5] = {1 | 2, 4, 2 | 8 | 16, 0, 0};
  xcb_atom_t motif = x11::Atom("_MOTIF_WM_HINTS");
  xcb_change_property(d->Conn, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, hints);
  xcb_flush(d->Conn);
}

void KeepAboveOwner(QWindow* Window, QWindow* Owner) {
  const x11::Display* d = x11::Get();
  if (!d || !Window || !Window->handle()) return;
  auto w = static_cast<xcb_window_t>(Window->winId());
  xcb_window_t owner = Owner && Owner->handle() ? static_cast<xcb_window_t>(Owner->winId()) : 0;
  if (!owner) {
    // Qt names the same leader on every window of the program.
    auto r = Prop(w, x11::Atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 1);
    if (r && xcb_get_property_value_length(r.get()) >= 4)
      owner = *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
  }
  if (!owner || owner == w) return;
  xcb_change_property(d->Conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  xcb_flush(d->Conn);
}

void WatchOwnWindowGeometry(std::function<void(std::uintptr_t XWindow)> Reported) {
  if (!x11::Get()) return;
  static bool added = false;
  static std::function<void(std::uintptr_t)> handler;
  handler = std::move(Reported);
  if (added) return;
  added = true;
  x11::AddEventHandler([](xcb_generic_event_t* E) {
    if ((E->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY) return false;
    xcb_window_t w = reinterpret_cast<xcb_configure_notify_event_t*>(E)->window;
    // Qt takes the event in first; what it made of it is read afterwards.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [w] {
      if (handler) handler(w);
    }, Qt::QueuedConnection);
    return false;
  });
}

}  // namespace winpriv

// ---- Windows.

BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param) {
  if (!Proc) return FALSE;
  for (HWND h : TopLevels())
    if (IsWindow(h) && !Proc(h, Param)) break;
  return TRUE;
}

HWND FindWindowEx(HWND Parent, HWND ChildAfter, const char* ClassName, const char* WindowName) {
  std::vector<HWND> candidates;
  if (Parent == 0) {
    candidates = TopLevels();
  } else if (Foreign* f = FindForeign(Parent)) {
    // Children of other programs' windows are known only for the fakes: X11
    // has no counterpart of the window classes looked for there.
    if (f->Fake)
      for (auto& [h, c] : Foreigns())
        if (c.Fake && c.Parent == Parent) candidates.push_back(h);
  } else if (Local().Children) {
    candidates = Local().Children(Parent);
  }
  bool started = ChildAfter == 0;
  for (HWND h : candidates) {
    if (!started) {
      started = h == ChildAfter;
      continue;
    }
    if (Matches(h, ClassName, WindowName)) return h;
  }
  return 0;
}

HWND GetWindow(HWND Wnd, UINT Cmd) {
  if (Cmd != GW_OWNER) return 0;
  Foreign* f = FindForeign(Wnd);
  if (!f) return 0;
  if (f->Fake) return f->F.Owner && FindForeign(f->F.Owner) ? f->F.Owner : 0;
  if (!x11::Get()) return 0;
  xcb_window_t owner = KnownOwner(*f);
  if (owner == 0 || owner == f->Xid) return 0;
  auto it = gByXid.find(owner);
  if (it != gByXid.end()) return it->second;
  for (xcb_window_t w : XClientList())
    if (w == owner) return XHandle(w);
  return 0;
}

void winpriv::LookAtDesktopAtStart() {
  if (x11::Get()) XActive();
}

bool winpriv::ApplicationInForeground() {
  if (!x11::Get()) return true;
  // The last request decides, once answered.
  xcb_window_t a = AskedActive();
  if (a == 0) a = XActive();
  if (a != 0 && OwnXWindows().count(a)) return true;
  if (FrontKept()) return true;
  // Without a window manager the focus goes where it is set.
  return !WindowManagerRuns();
}

void winpriv::NoteActivationAsked(std::uintptr_t XWindow) {
  if (x11::Get()) NoteAskedActive(static_cast<xcb_window_t>(XWindow));
}

void winpriv::NoteWindowHiding(std::uintptr_t XWindow) {
  if (!x11::Get() || !IsActiveWindow(XWindow)) return;
  gKeptFront = KeptFront{static_cast<xcb_window_t>(XWindow), 0, GetTickCount()};
}

winpriv::ActiveAtPress winpriv::WasActiveAt(std::uintptr_t XWindow, std::uint32_t Time) {
  if (!x11::Get() || !WindowManagerRuns()) return ActiveAtPress::Unknown;
  for (auto it = gActiveChanges.rbegin(); it != gActiveChanges.rend(); ++it) {
    // Server times wrap around.
    if (static_cast<std::int32_t>(Time - it->Time) > 0)
      return it->Window == XWindow ? ActiveAtPress::Active : ActiveAtPress::Inactive;
  }
  return ActiveAtPress::Unknown;
}

bool winpriv::IsActiveWindow(std::uintptr_t XWindow) {
  if (x11::Get() && WindowManagerRuns()) {
    xcb_window_t a = AskedActive();
    return (a != 0 ? a : XActive()) == XWindow;
  }
  QWindow* focus = QGuiApplication::focusWindow();
  return focus && focus->winId() == XWindow;
}

HWND GetForegroundWindow() {
  if (gFakeForeground && IsWindow(gFakeForeground)) return gFakeForeground;
  if (x11::Get()) {
    xcb_window_t a = XActive();
    if (a == 0) return 0;
    if (OwnXWindows().count(a)) {
      HWND h = Local().Active ? Local().Active() : 0;
      // The window manager names one of ours active although the focus never
      // reached Qt: at a start soon after another on the same display the name
      // was left from the earlier program's window of the same id, and no
      // window had the focus. Nothing else being in front, ours is.
      if (h == 0 && Local().OfXWindow) h = Local().OfXWindow(a);
      return h;
    }
    auto it = gByXid.find(a);
    if (it != gByXid.end()) return it->second;
    for (xcb_window_t w : XClientList())
      if (w == a) return XHandle(w);
    return 0;
  }
  return Local().Active ? Local().Active() : 0;
}

BOOL SetForegroundWindow(HWND Wnd) {
  if (Foreign* f = FindForeign(Wnd)) {
    if (f->Fake) {
      FakeLog(Wnd, "foreground");
      gFakeForeground = Wnd;
      return TRUE;
    }
    if (!x11::Get() || !XAlive(f->Xid)) return FALSE;
    XActivate(f->Xid);
    return TRUE;
  }
  if (Local().Activate && Local().Activate(Wnd)) {
    gFakeForeground = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL ShowWindow(HWND Wnd, int CmdShow) {
  if (FindForeign(Wnd)) return ForeignShow(Wnd, CmdShow);
  bool was = false;
  if (Local().Show && Local().Show(Wnd, CmdShow, was)) return was ? TRUE : FALSE;
  return FALSE;
}

BOOL IsIconic(HWND Wnd) {
  if (Foreign* f = FindForeign(Wnd)) return (f->Fake ? f->F.Iconic : x11::Get() && KnownIconic(*f)) ? TRUE : FALSE;
  return (LocalState(Wnd) & winpriv::lsIconic) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND Wnd) {
  if (Foreign* f = FindForeign(Wnd)) return (f->Fake ? f->F.Zoomed : x11::Get() && KnownZoomed(*f)) ? TRUE : FALSE;
  return (LocalState(Wnd) & winpriv::lsZoomed) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND Wnd) {
  if (Foreign* f = FindForeign(Wnd)) {
    if (f->Fake) return f->F.Visible ? TRUE : FALSE;
    return x11::Get() && (KnownViewable(*f) || KnownIconic(*f)) ? TRUE : FALSE;
  }
  return (LocalState(Wnd) & winpriv::lsVisible) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND Wnd) {
  if (FindForeign(Wnd)) return TRUE;
  return (LocalState(Wnd) & winpriv::lsEnabled) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND Wnd, BOOL Enable) {
  // Another program's input is not ours to switch off.
  if (FindForeign(Wnd)) return FALSE;
  bool wasDisabled = false;
  if (Local().Enable && Local().Enable(Wnd, Enable != FALSE, wasDisabled)) return wasDisabled ? TRUE : FALSE;
  return FALSE;
}

BOOL GetWindowRect(HWND Wnd, RECT* Rect) {
  if (!Rect) return FALSE;
  if (Foreign* f = FindForeign(Wnd)) {
    if (f->Fake) {
      *Rect = f->F.Rect;
      return TRUE;
    }
    return x11::Get() && KnownRect(*f, *Rect) ? TRUE : FALSE;
  }
  RECT r;
  if (Local().GetRect && Local().GetRect(Wnd, r)) {
    *Rect = r;
    return TRUE;
  }
  return FALSE;
}

BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
  if (Foreign* f = FindForeign(Wnd)) {
    if (!f->Fake) {
      f->RectKnown = false;
      return x11::Get() ? XSetPos(f->Xid, InsertAfter, X, Y, Cx, Cy, Flags) : FALSE;
    }
    FakeLog(Wnd, "pos " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(Cx) + " " +
                     std::to_string(Cy) + " " + std::to_string(Flags));
    if (f->F.MoveDelayMs > 0) Sleep(static_cast<DWORD>(f->F.MoveDelayMs));
    RECT& r = f->F.Rect;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (!(Flags & SWP_NOSIZE)) {
      w = Cx;
      h = Cy;
    }
    if (!(Flags & SWP_NOMOVE)) {
      r.left = X;
      r.top = Y;
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    if (Flags & SWP_SHOWWINDOW) f->F.Visible = true;
    if (Flags & SWP_HIDEWINDOW) f->F.Visible = false;
    return TRUE;
  }
  if (Local().SetPos && Local().SetPos(Wnd, InsertAfter, X, Y, Cx, Cy, Flags)) return TRUE;
  return FALSE;
}

BOOL InvalidateRect(HWND Wnd, const RECT* Rect, BOOL) {
  if (!Local().InvalidateScreen) return FALSE;
  if (Wnd == 0) {
    Local().InvalidateScreen(Rect);
    return TRUE;
  }
  if (FindForeign(Wnd)) return TRUE;  // the other program repaints by itself
  RECT r;
  if (!GetWindowRect(Wnd, &r)) return FALSE;
  if (Rect) {
    RECT s{r.left + Rect->left, r.top + Rect->top, r.left + Rect->right, r.top + Rect->bottom};
    r = s;
  }
  Local().InvalidateScreen(&r);
  return TRUE;
}

std::uintptr_t GetClassLong(HWND Wnd, int Index) {
  if (Index != GCL_HICON && Index != GCL_HICONSM) return 0;
  if (!FindForeign(Wnd)) return 0;
  return ForeignIcon(Wnd, Index == GCL_HICON ? 3 : 2);
}

HCURSOR SetCursor(HCURSOR Cursor) {
  static HCURSOR current = 0;
  HCURSOR before = current;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return before;
  // The same cursor again (each window's layout at start asks for the
  // hourglass) is not set anew on every window there is.
  if (gCursorPushed && Cursor == before) return before;
  current = Cursor;
  QCursor c = winpriv::CursorFromHandle(Cursor);
  if (Cursor == 0) c = QCursor(Qt::BlankCursor);
  if (gCursorPushed) {
    QGuiApplication::changeOverrideCursor(c);
    return before;
  }
  QGuiApplication::setOverrideCursor(c);
  gCursorPushed = true;
  // Windows puts a window's own cursor back at the next mouse message; here it
  // comes back once the program takes messages again.
  winpriv::PostCall([] {
    if (!gCursorPushed) return;
    gCursorPushed = false;
    current = 0;
    QGuiApplication::restoreOverrideCursor();
  });
  return before;
}

// ---- Work area and application bars.

BOOL SystemParametersInfo(UINT Action, UINT, void* PvParam, UINT) {
  if (Action != SPI_GETWORKAREA || !PvParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* r = static_cast<RECT*>(PvParam);
  RECT screen;
  if (winpriv::DisplayOverride(screen, *r)) return TRUE;
  QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                             : nullptr;
  if (!s) {
    *r = RECT{};
    return FALSE;
  }
  QRect a = s->availableGeometry();
  *r = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
  return TRUE;
}

std::uintptr_t SHAppBarMessage(DWORD Message, APPBARDATA* Data) {
  switch (Message) {
    case ABM_GETSTATE: return gAppBarState;
    case ABM_SETSTATE:
      if (Data) gAppBarState = static_cast<UINT>(Data->lParam) & (ABS_AUTOHIDE | ABS_ALWAYSONTOP);
      return TRUE;
    case ABM_GETAUTOHIDEBAR: {
      if (!Data || Data->uEdge > ABE_BOTTOM) return 0;
      HWND& bar = gAutoHideBars[Data->uEdge];
      if (bar && !IsWindow(bar)) bar = 0;
      return bar;
    }
    case ABM_SETAUTOHIDEBAR: {
      if (!Data || Data->uEdge > ABE_BOTTOM) return FALSE;
      HWND& bar = gAutoHideBars[Data->uEdge];
      if (bar && !IsWindow(bar)) bar = 0;
      if (Data->lParam) {
        if (bar && bar != Data->hWnd) return FALSE;
        bar = Data->hWnd;
      } else if (bar == Data->hWnd) {
        bar = 0;
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

// ---- Tests.

HWND AddFakeWindowForTest(const TFakeWindow& Window) {
  HWND h = NewForeignHandle(Window.ClassName, Window.Caption);
  Foreign f;
  f.Fake = true;
  f.F = Window;
  Foreigns()[h] = f;
  gFakeTop.insert(gFakeTop.begin(), h);
  for (const std::string& cls : Window.ChildClasses) {
    HWND c = NewForeignHandle(cls, "");
    Foreign child;
    child.Fake = true;
    child.Parent = h;
    child.F.ClassName = cls;
    child.F.Caption = Window.Caption + "/" + cls;
    child.F.ProcessId = Window.ProcessId;
    Foreigns()[c] = child;
  }
  return h;
}

void ClearFakeWindowsForTest() {
  std::vector<HWND> fakes;
  for (auto& [h, f] : Foreigns())
    if (f.Fake) fakes.push_back(h);
  for (HWND h : fakes) DropForeign(h);
  gFakeLog.clear();
  gFakeForeground = 0;
}

std::vector<std::string> FakeWindowLogForTest() { return gFakeLog; }
void ClearFakeWindowLogForTest() { gFakeLog.clear(); }

int DesktopIconSizeForTest(HICON Icon) {
  auto it = IconTable().find(Icon);
  return it == IconTable().end() ? 0 : it->second.width();
}
