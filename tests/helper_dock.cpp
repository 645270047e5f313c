// A panel of another program for the desktop tests, in plain xcb: a dock window
// along one edge of the screen that reserves its strip (_NET_WM_STRUT_PARTIAL),
// as a desktop's panel does.
//   helper_dock EDGE SIZE     EDGE: left, right, top or bottom; SIZE in pixels.
// Prints the window's id once it is mapped and waits until killed.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Intern(xcb_connection_t* C, const char* Name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string edge = argv[1];
  int size = std::atoi(argv[2]);
  if (size <= 0) return 2;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) return 3;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  xcb_screen_t* s = it.data;
  int sw = s->width_in_pixels, sh = s->height_in_pixels;

  // left, right, top, bottom, then the start and end of each strip.
  std::uint32_t strut[12] = {};
  int x = 0, y = 0, w = sw, h = sh;
  if (edge == "left") {
    w = size;
    strut[0] = size;
    strut[5] = sh - 1;
  } else if (edge == "right") {
    x = sw - size;
    w = size;
    strut[1] = size;
    strut[7] = sh - 1;
  } else if (edge == "top") {
    h = size;
    strut[2] = size;
    strut[9] = sw - 1;
  } else if (edge == "bottom") {
    y = sh - size;
    h = size;
    strut[3] = size;
    strut[11] = sw - 1;
  } else {
    return 2;
  }

  xcb_window_t win = xcb_generate_id(c);
  std::uint32_t values[] = {0x606060};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                    static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    s->root_visual, XCB_CW_BACK_PIXEL, values);
  const char title[] = "Panel";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
  xcb_atom_t dock = Intern(c, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                      strut);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
  // The position is the panel's own, not the window manager's choice.
  std::uint32_t hints[18] = {};
  hints[0] = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3);  // USPosition, USSize, PPosition, PSize
  hints[1] = static_cast<std::uint32_t>(x);
  hints[2] = static_cast<std::uint32_t>(y);
  hints[3] = static_cast<std::uint32_t>(w);
  hints[4] = static_cast<std::uint32_t>(h);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_map_window(c, win);
  xcb_flush(c);
  std::printf("%u\n", win);
  std::fflush(stdout);
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) std::free(e);
  return 0;
}
