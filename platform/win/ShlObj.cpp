// The shell's allocator: one object for the process, over malloc, counting the
// blocks that are still out so tests see leaks.
#include "ShlObj.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

std::atomic<long> gLive{0};
std::atomic<bool> gFailGetMalloc{false};
std::atomic<bool> gFailAlloc{false};

// Each block carries its size in front, aligned for any use.
struct alignas(std::max_align_t) Header {
  std::size_t Size;
};

class ShellAllocator final : public IMalloc {
public:
  void* Alloc(std::size_t Size) override {
    if (gFailAlloc) return nullptr;
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + Size));
    if (!h) return nullptr;
    h->Size = Size;
    ++gLive;
    return h + 1;
  }
  void* Realloc(void* P, std::size_t Size) override {
    if (!P) return Alloc(Size);
    if (Size == 0) {
      Free(P);
      return nullptr;
    }
    if (gFailAlloc) return nullptr;
    auto* h = static_cast<Header*>(P) - 1;
    auto* n = static_cast<Header*>(std::realloc(h, sizeof(Header) + Size));
    if (!n) return nullptr;
    n->Size = Size;
    return n + 1;
  }
  void Free(void* P) override {
    if (!P) return;
    --gLive;
    std::free(static_cast<Header*>(P) - 1);
  }
  std::size_t GetSize(void* P) override { return P ? (static_cast<Header*>(P) - 1)->Size : static_cast<std::size_t>(-1); }
  void HeapMinimize() override { malloc_trim(0); }
  // The object lives as long as the process; references are only counted.
  unsigned long AddRef() override { return ++FRefs; }
  unsigned long Release() override { return FRefs > 1 ? --FRefs : 1; }

private:
  std::atomic<unsigned long> FRefs{1};
};

ShellAllocator& Allocator() {
  static ShellAllocator a;
  return a;
}

}  // namespace

HRESULT SHGetMalloc(IMalloc** Malloc) {
  if (!Malloc) return E_FAIL;
  *Malloc = nullptr;
  if (gFailGetMalloc) return E_FAIL;
  Allocator().AddRef();
  *Malloc = &Allocator();
  return S_OK;
}

long ShellAllocLiveCount() { return gLive.load(); }

void ShellAllocFailForTest(bool FailGetMalloc, bool FailAlloc) {
  gFailGetMalloc = FailGetMalloc;
  gFailAlloc = FailAlloc;
}
