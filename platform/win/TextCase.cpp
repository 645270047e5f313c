// Loads lib/TextCase.so at the first text beyond ASCII (see private/TextCase.h).
#include "private/TextCase.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Prefix.h"

namespace textcase {

namespace {

using UpperFn = size_t (*)(const char*, size_t, char*, size_t);
using EqualFn = int (*)(const char*, size_t, const char*, size_t);

struct Tables {
  UpperFn Upper = nullptr;
  EqualFn Equal = nullptr;
};

// The initializer runs once, at the first call, even when several threads arrive together. The
// library is never closed, since the pointers into it stay in use until the process ends.
const Tables& Loaded() {
  static const Tables tables = [] {
    Tables t;
    std::string module = WindowsProgramsDir() + "/lib/TextCase.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
      t.Upper = reinterpret_cast<UpperFn>(dlsym(handle, "LumorraUpperUtf8"));
      t.Equal = reinterpret_cast<EqualFn>(dlsym(handle, "LumorraEqualNoCaseUtf8"));
    }
    if (!t.Upper || !t.Equal) {
      // Names folded any other way would not match the ones stored: nothing can go on.
      std::fprintf(stderr, "lumorra: cannot load %s: %s\n", module.c_str(), handle ? "no case tables" : dlerror());
      std::abort();
    }
    return t;
  }();
  return tables;
}

}  // namespace

std::string UpperUtf8(const std::string& Text) {
  const Tables& t = Loaded();
  // Upper case can take more bytes than the original, hence the spare room.
  std::string out(Text.size() + 16, '\0');
  size_t n = t.Upper(Text.data(), Text.size(), out.data(), out.size());
  // A result above the room is taken as the size needed. A text of 20 bytes gets 36; an answer of
  // 40 leads to a second call with exactly 40.
  if (n > out.size()) {
    out.resize(n);
    n = t.Upper(Text.data(), Text.size(), out.data(), out.size());
  }
  out.resize(n);
  return out;
}

bool EqualNoCaseUtf8(const std::string& A, const std::string& B) {
  return Loaded().Equal(A.data(), A.size(), B.data(), B.size()) != 0;
}

}  // namespace textcase
