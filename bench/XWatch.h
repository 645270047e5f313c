// What the X benchmark clients share: a clock, atoms, window properties, the
// screen's root and ending the program they started.
#pragma once

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

inline xcb_screen_t* Screen(xcb_connection_t* C, int ScreenNo) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(C));
  for (int s = 0; s < ScreenNo && it.rem > 1; ++s) xcb_screen_next(&it);
  return it.data;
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
