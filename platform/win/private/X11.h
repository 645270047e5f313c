// The X11 connection that Qt opened, for the hot keys and the desktop. Only
// platform/win's .cpp files include this.
#pragma once
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <functional>
#include <string>

namespace winpriv::x11 {

struct Display {
  xcb_connection_t* Conn = nullptr;
  xcb_window_t Root = 0;
  int ScreenNumber = 0;
  xcb_ewmh_connection_t* Ewmh = nullptr;
};

// Null unless Qt runs on the xcb platform with a live connection.
const Display* Get();
xcb_atom_t Atom(const char* Name);

// Handlers see every event Qt reads from the server before Qt does; true keeps
// the event from Qt.
using EventHandler = std::function<bool(xcb_generic_event_t* Event)>;
void AddEventHandler(EventHandler Handler);

// Adds event bits to what this client selects on a window (keeping Qt's own).
void SelectEvents(xcb_window_t Window, std::uint32_t Mask);

}  // namespace winpriv::x11
