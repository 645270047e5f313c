// Another X client for the desktop tests, in plain xcb.
//   helper_xclient hold KEYSYM MODS     grabs the key on the root window (MODS: a
//                                       sum of 1 Shift, 4 Control, 8 Mod1, 64 Mod4),
//                                       prints "ready" and waits until killed
//   helper_xclient try KEYSYM MODS      prints "grabbed" or "refused", and ends
//   helper_xclient window TITLE [utf8]  an old program's window: WM_NAME only (and
//                                       _NET_WM_NAME with "utf8"), class "XHelper",
//                                       a 16x16 WM_HINTS icon (red, its left half
//                                       masked out); prints its id and waits;
//                                       with "untitled" an empty WM_NAME and
//                                       TITLE in _NET_WM_NAME only; with "mistyped"
//                                       _NET_WM_NAME "Mistyped" of type STRING
//   helper_xclient held                 prints the keycodes the server holds down,
//                                       one a line, and ends
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t Intern(xcb_connection_t* C, const char* Name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

bool GrabKey(xcb_connection_t* C, xcb_window_t Root, const char* Sym, std::uint16_t Mods) {
  xcb_key_symbols_t* syms = xcb_key_symbols_alloc(C);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, static_cast<xcb_keysym_t>(std::strtoul(Sym, nullptr, 0)));
  bool ok = codes && *codes;
  for (xcb_keycode_t* k = codes; ok && *k; ++k) {
    xcb_generic_error_t* e = xcb_request_check(
        C, xcb_grab_key_checked(C, 1, Root, Mods, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (e) ok = false;
    std::free(e);
  }
  std::free(codes);
  xcb_key_symbols_free(syms);
  return ok;
}

void Wait(xcb_connection_t* C) {
  std::fflush(stdout);
  while (xcb_generic_event_t* e = xcb_wait_for_event(C)) std::free(e);
}

int Window(xcb_connection_t* C, xcb_screen_t* S, const char* Title, bool Utf8, bool Untitled, bool Mistyped) {
  xcb_window_t w = xcb_generate_id(C);
  std::uint32_t values[] = {S->white_pixel};
  xcb_create_window(C, XCB_COPY_FROM_PARENT, w, S->root, 100, 100, 200, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    S->root_visual, XCB_CW_BACK_PIXEL, values);
  xcb_change_property(C, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      Untitled ? 0u : static_cast<std::uint32_t>(std::strlen(Title)), Title);
  if (Utf8 || Untitled)
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, w, Intern(C, "_NET_WM_NAME"), Intern(C, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(std::strlen(Title)), Title);
  if (Mistyped)
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, w, Intern(C, "_NET_WM_NAME"), XCB_ATOM_STRING, 8, 8, "Mistyped");
  const char cls[] = "xhelper\0XHelper";
  xcb_change_property(C, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
  // The icon: a red picture of the screen's depth and a mask of its right half.
  xcb_pixmap_t icon = xcb_generate_id(C), mask = xcb_generate_id(C);
  xcb_create_pixmap(C, S->root_depth, icon, S->root, 16, 16);
  xcb_create_pixmap(C, 1, mask, S->root, 16, 16);
  xcb_gcontext_t gc = xcb_generate_id(C), mgc = xcb_generate_id(C);
  std::uint32_t red[] = {0xFF0000};
  xcb_create_gc(C, gc, icon, XCB_GC_FOREGROUND, red);
  xcb_rectangle_t all{0, 0, 16, 16}, right{8, 0, 8, 16};
  xcb_poly_fill_rectangle(C, icon, gc, 1, &all);
  std::uint32_t zero[] = {0};
  xcb_create_gc(C, mgc, mask, XCB_GC_FOREGROUND, zero);
  xcb_poly_fill_rectangle(C, mask, mgc, 1, &all);
  std::uint32_t one[] = {1};
  xcb_change_gc(C, mgc, XCB_GC_FOREGROUND, one);
  xcb_poly_fill_rectangle(C, mask, mgc, 1, &right);
  std::uint32_t hints[9] = {(1u << 2) | (1u << 5), 0, 1, icon, 0, 0, 0, mask, 0};
  xcb_change_property(C, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  xcb_map_window(C, w);
  xcb_flush(C);
  std::printf("%u\n", w);
  Wait(C);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc < 3 && std::string(argv[1]) != "held")) return 2;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) return 3;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  xcb_screen_t* s = it.data;
  std::string mode = argv[1];
  if (mode == "held") {
    xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!r) return 3;
    for (int code = 8; code < 256; ++code)
      if (r->keys[code / 8] & (1u << (code % 8))) std::printf("%d\n", code);
    std::free(r);
    return 0;
  }
  if (mode == "window")
    return Window(c, s, argv[2], argc > 3 && std::string(argv[3]) == "utf8",
                  argc > 3 && std::string(argv[3]) == "untitled", argc > 3 && std::string(argv[3]) == "mistyped");
  if (argc < 4) return 2;
  auto mods = static_cast<std::uint16_t>(std::atoi(argv[3]));
  bool ok = GrabKey(c, s->root, argv[2], mods);
  if (mode == "try") {
    std::printf("%s\n", ok ? "grabbed" : "refused");
    return 0;
  }
  if (!ok) {
    std::printf("refused\n");
    return 1;
  }
  std::printf("ready\n");
  Wait(c);
  return 0;
}
