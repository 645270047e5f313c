// Starts the program and clicks a folder button of its first launch window,
// timing from X what follows:
//   bench_folderclick --title PREFIX --at X,Y [--settle S] [--timeout S] -- CMD ARGS...
// X,Y is the button's point in the launch window's client area. The click is
// made through the XTEST extension once the launch window has been mapped for
// SETTLE seconds. Prints one line:
//   map_ms=... painted_ms=... stall_ms=... pings=...
// map_ms: click to the menu's frame mapped; painted_ms: click to the frame's
// lines on the screen (its pixels read back); stall_ms: the longest the
// program took to answer a _NET_WM_PING sent every 5 ms from the click to the
// paint, that is the longest stop of its event loop on the way.
#include "XWatch.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using namespace xwatch;

xcb_connection_t* gConn = nullptr;
xcb_window_t gRoot = 0;
WindowAtoms gAtoms;
xcb_atom_t gProtocols = 0, gPing = 0;

// XTEST's FakeInput, written out: its binding is not always installed.
uint8_t gXTest = 0;
void FakeInput(uint8_t Type, uint8_t Detail, int16_t X, int16_t Y) {
  uint8_t req[36] = {};
  req[0] = gXTest;
  req[1] = 2;  // FakeInput
  req[2] = 9;  // the length in words
  req[4] = Type;
  req[5] = Detail;
  std::memcpy(req + 12, &gRoot, 4);
  std::memcpy(req + 24, &X, 2);
  std::memcpy(req + 26, &Y, 2);
  iovec parts[3];
  parts[2].iov_base = req;
  parts[2].iov_len = sizeof req;
  xcb_protocol_request_t r{1, nullptr, gXTest, 1};
  xcb_send_request(gConn, XCB_REQUEST_RAW, parts + 2, &r);
}

// Whether the rectangle of W on the screen shows painted lines: it differs
// from what was there before the click and holds more than two colours.
struct Shot {
  int W = 0, H = 0;
  std::string Pixels;
};
Shot Grab(xcb_drawable_t D, int X, int Y, int W, int H) {
  Shot s;
  auto* r = xcb_get_image_reply(
      gConn, xcb_get_image(gConn, XCB_IMAGE_FORMAT_Z_PIXMAP, D, static_cast<int16_t>(X), static_cast<int16_t>(Y),
                           static_cast<uint16_t>(W), static_cast<uint16_t>(H), ~0u),
      nullptr);
  if (!r) return s;
  s.W = W;
  s.H = H;
  s.Pixels.assign(reinterpret_cast<const char*>(xcb_get_image_data(r)), static_cast<size_t>(xcb_get_image_data_length(r)));
  std::free(r);
  return s;
}
bool LooksPainted(const Shot& Before, int X, int Y, const Shot& Now) {
  if (Now.Pixels.empty() || Before.Pixels.empty()) return false;
  std::set<uint32_t> colours;
  long changed = 0, all = 0;
  for (int y = 0; y < Now.H; ++y)
    for (int x = 0; x < Now.W; ++x) {
      uint32_t p;
      std::memcpy(&p, Now.Pixels.data() + (static_cast<size_t>(y) * Now.W + x) * 4, 4);
      p &= 0xFFFFFF;
      if (colours.size() < 8) colours.insert(p);
      const int bx = X + x, by = Y + y;
      if (bx < 0 || by < 0 || bx >= Before.W || by >= Before.H) continue;
      uint32_t q;
      std::memcpy(&q, Before.Pixels.data() + (static_cast<size_t>(by) * Before.W + bx) * 4, 4);
      ++all;
      if ((q & 0xFFFFFF) != p) ++changed;
    }
  return colours.size() > 2 && all > 0 && changed * 10 > all * 3;
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix;
  int atX = 20, atY = 20;
  double timeoutS = 60, settleS = 2;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return 2;
    if (a == "--title") prefix = argv[++i];
    else if (a == "--at") std::sscanf(argv[++i], "%d,%d", &atX, &atY);
    else if (a == "--timeout") timeoutS = std::atof(argv[++i]);
    else if (a == "--settle") settleS = std::atof(argv[++i]);
    else return 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: bench_folderclick --title P --at X,Y [--settle S] [--timeout S] -- CMD...\n");
    return 2;
  }
  int screenNo = 0;
  gConn = Connect("bench_folderclick", screenNo);
  if (!gConn) return 1;
  const xcb_screen_t* screen = Screen(gConn, screenNo);
  gRoot = screen->root;
  const int screenW = screen->width_in_pixels, screenH = screen->height_in_pixels;
  gAtoms = InternWindowAtoms(gConn);
  gProtocols = Intern(gConn, "WM_PROTOCOLS");
  gPing = Intern(gConn, "_NET_WM_PING");
  {
    const char* name = "XTEST";
    auto* q = xcb_query_extension_reply(gConn, xcb_query_extension(gConn, 5, name), nullptr);
    if (!q || !q->present) {
      std::fprintf(stderr, "bench_folderclick: the X server has no XTEST\n");
      return 1;
    }
    gXTest = q->major_opcode;
    std::free(q);
  }
  // Answers to pings come to the root for those who hear its structure.
  Select(gConn, gRoot, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  xcb_flush(gConn);

  pid_t child = Spawn(argv + i);
  if (child < 0) return 1;

  const double start = NowMs();
  TopLevels tops{gConn, gRoot, XCB_EVENT_MASK_STRUCTURE_NOTIFY, {}};
  xcb_window_t launch = 0, menu = 0;
  double launchMapped = -1, clicked = -1, mapped = -1, painted = -1, nextPing = 0, stall = 0;
  std::map<uint32_t, double> pings;  // sent and not answered yet
  uint32_t pingSerial = 1;
  int answered = 0;
  Shot before;
  int menuX = 0, menuY = 0, menuW = 0, menuH = 0;

  const bool verbose = std::getenv("VERBOSE") != nullptr;
  auto onMapped = [&](xcb_window_t W, double T) {
    if (verbose)
      std::fprintf(stderr, "%.0f ms: mapped 0x%x pid %ld \"%s\"\n", T - start, W, PidOf(gConn, gAtoms, W), TitleOf(gConn, gAtoms, W).c_str());
    if (PidOf(gConn, gAtoms, W) != child) return;
    if (!launch) {
      if (TitleOf(gConn, gAtoms, W).compare(0, prefix.size(), prefix) == 0) {
        launch = W;
        launchMapped = T;
      }
      return;
    }
    if (clicked < 0 || menu || W == launch) return;
    auto* g = xcb_get_geometry_reply(gConn, xcb_get_geometry(gConn, W), nullptr);
    // The frame, not a hint: a hint is a line of text.
    if (g && g->width > 60 && g->height > 60) {
      menu = W;
      mapped = T;
      menuW = g->width;
      menuH = g->height;
    }
    std::free(g);
  };

  int fd = xcb_get_file_descriptor(gConn);
  for (;;) {
    double now = NowMs();
    if (now - start > timeoutS * 1000) {
      std::fprintf(stderr, "bench_folderclick: timed out\n");
      break;
    }
    int st;
    if (waitpid(child, &st, WNOHANG) == child) {
      std::fprintf(stderr, "bench_folderclick: the program ended early\n");
      child = -1;
      break;
    }
    if (launch && clicked < 0 && now - launchMapped > settleS * 1000) {
      auto* tr = xcb_translate_coordinates_reply(
          gConn, xcb_translate_coordinates(gConn, launch, gRoot, static_cast<int16_t>(atX), static_cast<int16_t>(atY)),
          nullptr);
      if (!tr) break;
      const int16_t x = tr->dst_x, y = tr->dst_y;
      std::free(tr);
      FakeInput(XCB_MOTION_NOTIFY, 0, x, y);
      std::free(xcb_get_input_focus_reply(gConn, xcb_get_input_focus(gConn), nullptr));
      usleep(300000);  // the pointer rests on the button as a hand's would
      before = Grab(gRoot, 0, 0, screenW, screenH);
      clicked = NowMs();
      if (verbose) std::fprintf(stderr, "%.0f ms: click at %d,%d\n", clicked - start, x, y);
      FakeInput(XCB_BUTTON_PRESS, 1, x, y);
      FakeInput(XCB_BUTTON_RELEASE, 1, x, y);
      xcb_flush(gConn);
      nextPing = clicked;
    }
    if (clicked >= 0 && painted < 0 && now >= nextPing) {
      xcb_client_message_event_t m{};
      m.response_type = XCB_CLIENT_MESSAGE;
      m.format = 32;
      m.window = launch;
      m.type = gProtocols;
      m.data.data32[0] = gPing;
      m.data.data32[1] = pingSerial;
      m.data.data32[2] = launch;
      pings[pingSerial++] = now;
      xcb_send_event(gConn, 0, launch, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
      xcb_flush(gConn);
      nextPing = now + 5;
    }
    if (menu && painted < 0) {
      auto* tr = xcb_translate_coordinates_reply(gConn, xcb_translate_coordinates(gConn, menu, gRoot, 0, 0), nullptr);
      if (tr) {
        menuX = tr->dst_x;
        menuY = tr->dst_y;
        std::free(tr);
      }
      Shot s = Grab(menu, 0, 0, menuW, menuH);
      if (LooksPainted(before, menuX, menuY, s)) painted = NowMs();
    }
    if (painted >= 0) {
      // Every ping sent before the paint answered, or a stall as long as it stays unanswered.
      bool waiting = false;
      for (auto& p : pings) waiting = waiting || p.second <= painted;
      if (!waiting || NowMs() - painted > 5000) break;
    }
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, clicked >= 0 ? 1 : 50);
    while (xcb_generic_event_t* e = xcb_poll_for_event(gConn)) {
      double t = NowMs();
      if (xcb_window_t w = tops.Mapped(e)) onMapped(w, t);
      switch (e->response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
          auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
          if (m->type != gProtocols || m->data.data32[0] != gPing) break;
          auto found = pings.find(m->data.data32[1]);
          if (found == pings.end()) break;
          if (painted < 0 || found->second <= painted) stall = std::max(stall, t - found->second);
          ++answered;
          pings.erase(found);
          break;
        }
        default: break;
      }
      std::free(e);
    }
    if (xcb_connection_has_error(gConn)) break;
  }
  // Pings still unanswered stalled at least until now.
  for (auto& p : pings)
    if (painted >= 0 && p.second <= painted) stall = std::max(stall, NowMs() - p.second);
  if (child > 0) Stop(child);
  auto since = [&](double T) { return T < 0 || clicked < 0 ? -1.0 : T - clicked; };
  std::printf("map_ms=%.1f painted_ms=%.1f stall_ms=%.1f pings=%d\n", since(mapped), since(painted),
              clicked < 0 ? -1.0 : stall, answered);
  return painted >= 0 ? 0 : 1;
}
