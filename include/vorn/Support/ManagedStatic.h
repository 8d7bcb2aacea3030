//===- ManagedStatic.h - Lazily created process-wide singletons -----------===//
//
// A holder is a static object with a constant-initialised pointer, so it can
// be used from any static initialiser. The object is made on first use and
// deleted when the holder is destroyed at exit; holders are destroyed in the
// reverse order of their initialisation at load.
//
// ManagedStatic objects are made under one process-wide lock. The lock is
// recursive: a singleton whose constructor uses another singleton not made
// yet (the plug-in loader logs while it is made) does not deadlock.
// ManagedStaticAnyOrder objects are made under a lock of their own.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_MANAGEDSTATIC_H
#define VORN_SUPPORT_MANAGEDSTATIC_H

#include "vorn/Compiler.h"

#include <atomic>
#include <mutex>

namespace vorn {

/// The lock that guards the creation of every ManagedStatic object.
VORN_API std::recursive_mutex &getManagedStaticLock();

template <class T> class ManagedStatic {
  mutable std::atomic<T *> Ptr{nullptr};

  T *get() const {
    T *object = Ptr.load(std::memory_order_acquire);
    if (object)
      return object;
    std::lock_guard<std::recursive_mutex> guard(getManagedStaticLock());
    object = Ptr.load(std::memory_order_relaxed);
    if (!object) {
      object = new T();
      Ptr.store(object, std::memory_order_release);
    }
    return object;
  }

public:
  constexpr ManagedStatic() = default;
  ManagedStatic(const ManagedStatic &) = delete;
  ManagedStatic &operator=(const ManagedStatic &) = delete;
  ~ManagedStatic() { delete Ptr.exchange(nullptr); }

  T &operator*() const { return *get(); }
  T *operator->() const { return get(); }
  /// True once the object exists.
  bool isConstructed() const { return Ptr.load(std::memory_order_acquire); }
};

template <class T> class ManagedStaticAnyOrder {
  mutable std::atomic<T *> Ptr{nullptr};
  mutable std::mutex Lock;

  T *get() const {
    T *object = Ptr.load(std::memory_order_acquire);
    if (object)
      return object;
    std::lock_guard<std::mutex> guard(Lock);
    object = Ptr.load(std::memory_order_relaxed);
    if (!object) {
      object = new T();
      Ptr.store(object, std::memory_order_release);
    }
    return object;
  }

public:
  constexpr ManagedStaticAnyOrder() = default;
  ManagedStaticAnyOrder(const ManagedStaticAnyOrder &) = delete;
  ManagedStaticAnyOrder &operator=(const ManagedStaticAnyOrder &) = delete;
  ~ManagedStaticAnyOrder() { delete Ptr.exchange(nullptr); }

  T &operator*() const { return *get(); }
  T *operator->() const { return get(); }
  bool isConstructed() const { return Ptr.load(std::memory_order_acquire); }
};

} // namespace vorn

#endif
