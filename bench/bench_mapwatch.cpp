// Starts a program and times, from its exec, the top-level windows it maps:
//   bench_mapwatch [--title PREFIX] [--count N] [--timeout S] [--settle S] -- CMD ARGS...
// Prints one line:
//   first_map_ms=... first_ms=... all_ms=... mapped=... pss_kb=... private_kb=...
// first_map_ms: the program's first window of any title (a splash); first_ms
// and all_ms: the first and the N-th window whose title begins with PREFIX;
// pss_kb and private_kb: the program's proportional and private set sizes,
// SETTLE seconds after the last of them (or after the time-out). The program is
// then ended with SIGTERM.
#include "XWatch.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace xwatch;

xcb_connection_t* gConn = nullptr;
WindowAtoms gAtoms;

// The proportional set size and the private one (what this process alone
// holds: shared libraries count whatever other programs map them).
void MemoryKb(pid_t Pid, long& Pss, long& Private) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/smaps_rollup");
  std::string key;
  long value;
  Pss = Private = -1;
  while (in >> key) {
    if (key == "Pss:" && in >> value) Pss = value;
    if ((key == "Private_Clean:" || key == "Private_Dirty:") && in >> value) Private = (Private < 0 ? 0 : Private) + value;
    in.ignore(1 << 20, '\n');
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix;
  int count = 1;
  double timeoutS = 60, settleS = 5;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--" ) { ++i; break; }
    if (i + 1 >= argc) return 2;
    if (a == "--title") prefix = argv[++i];
    else if (a == "--count") count = std::atoi(argv[++i]);
    else if (a == "--timeout") timeoutS = std::atof(argv[++i]);
    else if (a == "--settle") settleS = std::atof(argv[++i]);
    else return 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: bench_mapwatch [--title P] [--count N] [--timeout S] [--settle S] -- CMD...\n");
    return 2;
  }
  int screenNo = 0;
  gConn = Connect("bench_mapwatch", screenNo);
  if (!gConn) return 1;
  xcb_window_t root = Screen(gConn, screenNo)->root;
  gAtoms = InternWindowAtoms(gConn);
  Select(gConn, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  xcb_flush(gConn);

  double t0 = NowMs();
  pid_t child = Spawn(argv + i);
  if (child < 0) return 1;

  TopLevels tops{gConn, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE, {}};
  std::set<xcb_window_t> counted, mappedOnce;
  double firstMap = -1, first = -1, all = -1, end = -1;
  int n = 0;
  auto onMapped = [&](xcb_window_t W, double T) {
    if (PidOf(gConn, gAtoms, W) != child) return;
    if (firstMap < 0) firstMap = T - t0;
    mappedOnce.insert(W);
    if (counted.count(W) || TitleOf(gConn, gAtoms, W).compare(0, prefix.size(), prefix) != 0) return;
    counted.insert(W);
    ++n;
    if (first < 0) first = T - t0;
    if (n == count && all < 0) all = T - t0;
  };
  int fd = xcb_get_file_descriptor(gConn);
  for (;;) {
    double now = NowMs();
    if (all >= 0 && end < 0) end = now + settleS * 1000;
    if (end < 0 && now - t0 > timeoutS * 1000) end = now + settleS * 1000;
    if (end >= 0 && now >= end) break;
    int st;
    if (waitpid(child, &st, WNOHANG) == child) {
      std::fprintf(stderr, "bench_mapwatch: the program ended early\n");
      child = -1;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    double wait = (end >= 0 ? end : t0 + timeoutS * 1000) - now;
    poll(&p, 1, static_cast<int>(std::min(wait, 100.0)) + 1);
    while (xcb_generic_event_t* e = xcb_poll_for_event(gConn)) {
      double t = NowMs();
      if (xcb_window_t w = tops.Mapped(e)) onMapped(w, t);
      switch (e->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
          auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(e);
          // A title set after the map.
          if (mappedOnce.count(pn->window) && !counted.count(pn->window) &&
              (pn->atom == gAtoms.NetName || pn->atom == XCB_ATOM_WM_NAME))
            onMapped(pn->window, t);
          break;
        }
        default: break;
      }
      std::free(e);
    }
    if (xcb_connection_has_error(gConn)) break;
  }
  long pss = -1, priv = -1;
  if (child > 0) MemoryKb(child, pss, priv);
  if (child > 0) Stop(child);
  std::printf("first_map_ms=%.1f first_ms=%.1f all_ms=%.1f mapped=%d pss_kb=%ld private_kb=%ld\n", firstMap, first, all, n,
              pss, priv);
  xcb_disconnect(gConn);
  return all >= 0 ? 0 : 3;
}
