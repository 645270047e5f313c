// What the X benchmark clients share: a clock, atoms, window properties, the
// screen, the top-level windows as they map, and the program they start.
#pragma once

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace xwatch {

inline double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

inline xcb_atom_t Intern(xcb_connection_t* C, const char* Name) {
  auto* r = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

inline std::string Property(xcb_connection_t* C, xcb_window_t W, xcb_atom_t Prop, xcb_atom_t Type) {
  auto* r = xcb_get_property_reply(C, xcb_get_property(C, 0, W, Prop, Type, 0, 256), nullptr);
  std::string s;
  if (r && r->type != XCB_ATOM_NONE)
    s.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(xcb_get_property_value_length(r)));
  std::free(r);
  return s;
}

// Interned once at the start, so that reading a window costs no extra trip.
struct WindowAtoms {
  xcb_atom_t Pid = 0, NetName = 0, Utf8 = 0;
};

inline WindowAtoms InternWindowAtoms(xcb_connection_t* C) {
  return {Intern(C, "_NET_WM_PID"), Intern(C, "_NET_WM_NAME"), Intern(C, "UTF8_STRING")};
}

inline long PidOf(xcb_connection_t* C, const WindowAtoms& A, xcb_window_t W) {
  std::string v = Property(C, W, A.Pid, XCB_ATOM_CARDINAL);
  if (v.size() < 4) return -1;
  uint32_t pid;
  std::memcpy(&pid, v.data(), 4);
  return pid;
}

inline std::string TitleOf(xcb_connection_t* C, const WindowAtoms& A, xcb_window_t W) {
  std::string t = Property(C, W, A.NetName, A.Utf8);
  return t.empty() ? Property(C, W, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY) : t;
}

inline void Select(xcb_connection_t* C, xcb_window_t W, uint32_t Mask) {
  xcb_change_window_attributes(C, W, XCB_CW_EVENT_MASK, &Mask);
}

// The display's connection, or none (said on stderr as TOOL's).
inline xcb_connection_t* Connect(const char* Tool, int& ScreenNo) {
  xcb_connection_t* c = xcb_connect(nullptr, &ScreenNo);
  if (!xcb_connection_has_error(c)) return c;
  std::fprintf(stderr, "%s: no X display\n", Tool);
  return nullptr;
}

inline xcb_screen_t* Screen(xcb_connection_t* C, int ScreenNo) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(C));
  for (int s = 0; s < ScreenNo && it.rem > 1; ++s) xcb_screen_next(&it);
  return it.data;
}

// The root's children as they come: each created one is watched with Mask,
// and Mapped() tells which window an event shows mapped (one mapped before it
// was watched, or a watched one's map), or 0.
struct TopLevels {
  xcb_connection_t* C;
  xcb_window_t Root;
  uint32_t Mask;
  std::set<xcb_window_t> Tracked;

  xcb_window_t Mapped(const xcb_generic_event_t* E) {
    switch (E->response_type & 0x7F) {
      case XCB_CREATE_NOTIFY: {
        auto* c = reinterpret_cast<const xcb_create_notify_event_t*>(E);
        if (c->parent != Root) return 0;
        Tracked.insert(c->window);
        Select(C, c->window, Mask);
        auto* a = xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, c->window), nullptr);
        const bool mapped = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(a);
        return mapped ? c->window : 0;
      }
      case XCB_MAP_NOTIFY: {
        auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(E);
        return m->window == m->event && Tracked.count(m->window) ? m->window : 0;
      }
      default: return 0;
    }
  }
};

// Argv[0] started with Argv, as its child; -1 if it could not be.
inline pid_t Spawn(char** Argv) {
  pid_t child = fork();
  if (child == 0) {
    execvp(Argv[0], Argv);
    _exit(127);
  }
  return child;
}

// SIGTERM, then SIGKILL if the program has not ended 10 s later.
inline void Stop(pid_t Child) {
  kill(Child, SIGTERM);
  int st;
  for (int k = 0; k < 100 && waitpid(Child, &st, WNOHANG) != Child; ++k) usleep(100000);
  if (waitpid(Child, &st, WNOHANG) == 0) {
    kill(Child, SIGKILL);
    waitpid(Child, &st, 0);
  }
}

}  // namespace xwatch
