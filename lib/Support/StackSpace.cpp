//===- StackSpace.cpp - How much of the thread's stack is left ------------===//

#include "vorn/Support/StackSpace.h"

#include <cstdint>
#include <limits>
#include <pthread.h>

namespace {

/// The lowest address of the calling thread's stack, or 0 when unknown.
uintptr_t stackLimit() {
  thread_local uintptr_t Limit = [] {
    pthread_attr_t Attr;
    if (pthread_getattr_np(pthread_self(), &Attr) != 0)
      return uintptr_t(0);
    void *Low = nullptr;
    size_t Size = 0;
    uintptr_t Result = 0;
    if (pthread_attr_getstack(&Attr, &Low, &Size) == 0)
      Result = reinterpret_cast<uintptr_t>(Low);
    pthread_attr_destroy(&Attr);
    return Result;
  }();
  return Limit;
}

} // namespace

size_t vorn::stackSpaceLeft() {
  uintptr_t Limit = stackLimit();
  // The frame of this function stands for the caller's.
  auto Here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (Limit == 0 || Here <= Limit)
    return Limit == 0 ? std::numeric_limits<size_t>::max() : 0;
  return size_t(Here - Limit);
}
