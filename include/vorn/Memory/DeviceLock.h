//===- DeviceLock.h - The device lock of a memory space ---------*- C++ -*-===//
//
// A memory space record carries the lock that serialises device accesses;
// the event runtime takes it around the events of the devices mapped in
// the space. Declared beside the memory records so that they need nothing
// of the runtime's own headers.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_DEVICELOCK_H
#define VORN_MEMORY_DEVICELOCK_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorn {
namespace event {

/// The device lock of a memory space: a mutex with an owner, or a spin word
/// swapped by compare-and-swap when the space runs in spin mode. The members
/// are in the order in which a memory space record carries them.
struct VORN_API DeviceLock {
  std::mutex Mutex;
  vorn_Object *Owner = nullptr;
  std::atomic<void *> SpinWord{nullptr};
  uint8_t UseSpinLocks = 0;

  void lock(void *owner);
  /// Releases only when \p owner holds the lock.
  void unlock(void *owner);
  /// True when \p owner holds the lock; the holder's own answer is
  /// exact, another thread's answer is never true.
  bool heldBy(const void *owner) const {
    return UseSpinLocks ? SpinWord.load(std::memory_order_relaxed) == owner
                        : __atomic_load_n(&Owner, __ATOMIC_RELAXED) == owner;
  }
};

/// Finds the device lock inside a memory-space record. The memory models
/// install it; without one an attached memory space locks nothing.
using DeviceLockLocator = DeviceLock *(*)(vorn_Object *memorySpace);
VORN_API void setDeviceLockLocator(DeviceLockLocator locator);

} // namespace event
} // namespace vorn

#endif
