// The shell of the stand-in. This header holds the shell allocator; the
// namespace grows here.
#pragma once
#include <cstddef>

#include "WinTypes.h"

// The shell's allocator: malloc with a live count, so that tests see leaks.
struct IMalloc {
  virtual void* Alloc(std::size_t Size) = 0;
  virtual void* Realloc(void* P, std::size_t Size) = 0;
  virtual void Free(void* P) = 0;
  virtual std::size_t GetSize(void* P) = 0;
  virtual void HeapMinimize() = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

protected:
  ~IMalloc() = default;
};

HRESULT SHGetMalloc(IMalloc** Malloc);
// Blocks allocated through the shell allocator and not freed yet.
long ShellAllocLiveCount();
// Tests: SHGetMalloc fails (E_FAIL) while set; Alloc returns nullptr while set.
void ShellAllocFailForTest(bool FailGetMalloc, bool FailAlloc);
