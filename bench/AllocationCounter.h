//===- AllocationCounter.h - Counts heap allocations of a benchmark -------===//
//
// Included by exactly one file of a benchmark program: it replaces the global
// operator new and delete so that a benchmark can report how many
// allocations an iteration makes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_BENCH_ALLOCATIONCOUNTER_H
#define VORN_BENCH_ALLOCATIONCOUNTER_H

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> Allocations{0};

// Out of line, so that the compiler does not pair a free() it inlined into
// a delete with the new expression that allocated.
__attribute__((noinline)) void *countedAlloc(size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return malloc(size ? size : 1);
}
__attribute__((noinline)) void release(void *p) { free(p); }
} // namespace

void *operator new(size_t size) {
  if (void *p = countedAlloc(size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { release(p); }
void operator delete(void *p, size_t) noexcept { release(p); }

#endif
