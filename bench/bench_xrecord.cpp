// Counts what one X client says to the server and hears from it over a time,
// through the server's RECORD extension (nothing stands between the client and
// the server, so the client runs as ever):
//   bench_xrecord --pid PID [--seconds S]
// The client is the one that owns a top-level window with _NET_WM_PID PID.
// Prints one line:
//   requests=... replies=... events=... errors=... top=OPCODE:COUNT,...
// replies are the round trips (each reply is one request waited for), events
// the events the server delivered to the client.
#include "XWatch.h"

#include <xcb/record.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xwatch;

std::vector<uint32_t> Longs(xcb_connection_t* C, xcb_window_t W, xcb_atom_t Prop, xcb_atom_t Type) {
  std::vector<uint32_t> v;
  auto* r = xcb_get_property_reply(C, xcb_get_property(C, 0, W, Prop, Type, 0, 4096), nullptr);
  if (r && r->format == 32) {
    auto* p = static_cast<const uint32_t*>(xcb_get_property_value(r));
    v.assign(p, p + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return v;
}

// A window of the client of Pid: the window manager's list first, then every
// child of the root (windows the list leaves out, such as a splash).
xcb_window_t WindowOf(xcb_connection_t* C, xcb_window_t Root, long Pid) {
  xcb_atom_t pidAtom = Intern(C, "_NET_WM_PID");
  std::vector<uint32_t> cands = Longs(C, Root, Intern(C, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  if (auto* t = xcb_query_tree_reply(C, xcb_query_tree(C, Root), nullptr)) {
    xcb_window_t* k = xcb_query_tree_children(t);
    cands.insert(cands.end(), k, k + xcb_query_tree_children_length(t));
    std::free(t);
  }
  for (uint32_t w : cands) {
    std::vector<uint32_t> p = Longs(C, w, pidAtom, XCB_ATOM_CARDINAL);
    if (!p.empty() && p[0] == static_cast<uint32_t>(Pid)) return w;
  }
  return 0;
}

struct Counts {
  long Requests = 0, Replies = 0, Events = 0, Errors = 0;
  std::map<int, long> ByOpcode;  // requests: core opcodes, extensions as 1000 + major
};

// The client's requests, one after another; a length of 0 is a big request.
void WalkRequests(const uint8_t* P, size_t N, bool Swapped, Counts& C) {
  size_t i = 0;
  while (i + 4 <= N) {
    uint32_t len = Swapped ? (P[i + 2] << 8 | P[i + 3]) : (P[i + 3] << 8 | P[i + 2]);
    if (len == 0 && i + 8 <= N) {
      uint32_t big;
      std::memcpy(&big, P + i + 4, 4);
      if (Swapped) big = __builtin_bswap32(big);
      len = big;
    }
    if (len == 0) break;
    ++C.Requests;
    ++C.ByOpcode[P[i] < 128 ? P[i] : 1000 + P[i]];
    i += static_cast<size_t>(len) * 4;
  }
}

// What the server sent: 32-byte events and errors, replies of 32 bytes and more.
void WalkFromServer(const uint8_t* P, size_t N, bool Swapped, Counts& C) {
  size_t i = 0;
  while (i + 32 <= N) {
    uint8_t type = P[i] & 0x7F;
    size_t size = 32;
    if (type == 1) {
      uint32_t extra;
      std::memcpy(&extra, P + i + 4, 4);
      if (Swapped) extra = __builtin_bswap32(extra);
      size += static_cast<size_t>(extra) * 4;
      ++C.Replies;
    } else if (type == 0) {
      ++C.Errors;
    } else {
      // A generic event carries a length as a reply does.
      if (type == XCB_GE_GENERIC) {
        uint32_t extra;
        std::memcpy(&extra, P + i + 4, 4);
        if (Swapped) extra = __builtin_bswap32(extra);
        size += static_cast<size_t>(extra) * 4;
      }
      ++C.Events;
    }
    i += size;
  }
}

}  // namespace

int main(int argc, char** argv) {
  long pid = -1;
  double seconds = 60;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pid" && i + 1 < argc) pid = std::atol(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  if (pid <= 0) {
    std::fprintf(stderr, "usage: bench_xrecord --pid PID [--seconds S]\n");
    return 2;
  }
  int screenNo = 0;
  xcb_connection_t* ctl = xcb_connect(nullptr, &screenNo);
  xcb_connection_t* data = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(ctl) || xcb_connection_has_error(data)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  xcb_window_t target = WindowOf(ctl, Screen(ctl, screenNo)->root, pid);
  if (!target) {
    std::fprintf(stderr, "no window of process %ld\n", pid);
    return 1;
  }
  auto* ver = xcb_record_query_version_reply(ctl, xcb_record_query_version(ctl, 1, 13), nullptr);
  if (!ver) {
    std::fprintf(stderr, "the server has no RECORD extension\n");
    return 1;
  }
  std::free(ver);

  xcb_record_context_t ctx = xcb_generate_id(ctl);
  xcb_record_range_t range;
  std::memset(&range, 0, sizeof range);
  range.core_requests = {1, 127};
  range.core_replies = {1, 127};
  range.ext_requests.major = {128, 255};
  range.ext_requests.minor = {0, 65535};
  range.ext_replies.major = {128, 255};
  range.ext_replies.minor = {0, 65535};
  range.delivered_events = {2, 127};
  range.errors = {0, 255};
  xcb_record_client_spec_t spec = target;
  xcb_generic_error_t* err =
      xcb_request_check(ctl, xcb_record_create_context_checked(ctl, ctx, 0, 1, 1, &spec, &range));
  if (err) {
    std::fprintf(stderr, "the recording context was refused (error %d)\n", err->error_code);
    return 1;
  }

  std::thread stopper([&] {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::this_thread::sleep_until(end);
    xcb_record_disable_context(ctl, ctx);
    xcb_flush(ctl);
  });

  Counts c;
  xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(data, ctx);
  for (;;) {
    xcb_record_enable_context_reply_t* r = xcb_record_enable_context_reply(data, cookie, nullptr);
    if (!r) break;
    const uint8_t* p = xcb_record_enable_context_data(r);
    size_t n = static_cast<size_t>(xcb_record_enable_context_data_length(r));
    bool swapped = r->client_swapped != 0;
    switch (r->category) {
      case 0: WalkFromServer(p, n, swapped, c); break;  // from the server
      case 1: WalkRequests(p, n, swapped, c); break;    // from the client
      default: break;                                   // start, end, client started or died
    }
    bool end = r->category == 5;  // end of data: the context was disabled
    std::free(r);
    if (end) break;
  }
  stopper.join();
  xcb_record_free_context(ctl, ctx);
  xcb_flush(ctl);

  std::vector<std::pair<long, int>> top;
  for (auto& [op, n] : c.ByOpcode) top.emplace_back(n, op);
  std::sort(top.rbegin(), top.rend());
  std::string t;
  for (size_t i = 0; i < top.size() && i < 6; ++i)
    t += (i ? "," : "") + std::to_string(top[i].second) + ":" + std::to_string(top[i].first);
  std::printf("requests=%ld replies=%ld events=%ld errors=%ld top=%s\n", c.Requests, c.Replies, c.Events, c.Errors,
              t.empty() ? "-" : t.c_str());
  xcb_disconnect(data);
  xcb_disconnect(ctl);
  return 0;
}
