//===- BreakManager.h - The record of a BreakManager object -----*- C++ -*-===//
//
// One break manager per memory space takes the processor accesses that
// touch a byte marked Break, WatchRead or WatchWrite. It keeps one last hit
// per kind, so that the access a stopped processor repeats when it resumes
// (same physical address, same cycle) goes through, publishes the hit,
// asks the debugger attached to its memory space (or, without one, the
// source-level debugger) and stops the processor.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MEMORY_BREAKMANAGER_H
#define VORN_LIB_MEMORY_BREAKMANAGER_H

#include "vorn/MemTransaction.h"
#include "vorn/Object.h"

#include <cstdint>

struct vorn_MemSpace;

namespace vorn {
namespace memory {

/// The last hit of one kind.
struct LastHit {
  uint64_t Va;
  uint64_t Pa;
  int64_t Time; ///< the processor's cycle count; -1 before any hit
  const vorn_Object *Cpu; ///< the processor that made it
};

/// The last hit of one kind for each processor: processors in lockstep meet
/// a breakpoint at the same cycle count, and each hit is its own, as is
/// each one's repeat when it resumes.
struct RecentHits {
  static constexpr unsigned Size = 64;
  LastHit Hits[Size];
  unsigned Next; ///< the entry a new processor takes
};

struct BreakManager {
  vorn_Object Super;
  /// The memory space that made the manager: its debugger reference
  /// decides the hits. Null for a manager of no space.
  vorn_MemSpace *Space;
  LastHit Break;
  LastHit WatchRead;
  LastHit WatchWrite;
  RecentHits RecentBreak;
  RecentHits RecentWatchRead;
  RecentHits RecentWatchWrite;
  int64_t BreakpointNotification;
  int64_t WatchReadNotification;
  int64_t WatchWriteNotification;
  int64_t WatchExchangeNotification;
};

/// The answer of the current debugging context's break tables to a hit of
/// \p kind (a vorn::debugging::BreakPoint::Kind); 0 without a context or
/// without a breakpoint at the transaction's physical address.
uint32_t askDebugger(unsigned kind, vorn_Object *cpu,
                     const vorn_MemTransaction *mt);

} // namespace memory
} // namespace vorn

#endif
