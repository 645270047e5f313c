// The Printers folder's printers: CUPS destinations. libcups is opened only
// when the folder is first listed, so a program that never looks at printers
// never talks to a spooler.
#include "private/ShellPrinters.h"

#include <cups/cups.h>
#include <dlfcn.h>

namespace shellprinters {

namespace {

struct Cups {
  decltype(&cupsGetDests) GetDests = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  bool Loaded = false;
};

Cups& Library() {
  static Cups c;
  if (!c.Loaded) {
    c.Loaded = true;
    void* h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (h) {
      c.GetDests = reinterpret_cast<decltype(&cupsGetDests)>(dlsym(h, "cupsGetDests"));
      c.FreeDests = reinterpret_cast<decltype(&cupsFreeDests)>(dlsym(h, "cupsFreeDests"));
      if (!c.GetDests || !c.FreeDests) c.GetDests = nullptr;
    }
  }
  return c;
}

}  // namespace

std::vector<std::string> Destinations() {
  std::vector<std::string> r;
  Cups& c = Library();
  if (!c.GetDests) return r;
  cups_dest_t* dests = nullptr;
  int n = c.GetDests(&dests);
  for (int i = 0; i < n; ++i) {
    if (!dests[i].name) continue;
    std::string name = dests[i].name;
    if (dests[i].instance) name += "/" + std::string(dests[i].instance);
    r.push_back(name);
  }
  if (dests) c.FreeDests(n, dests);
  return r;
}

}  // namespace shellprinters
