//===- CacheIface.h - Cache control between processors and caches -*- C++ -*-===//
//
// A processor controls its instruction and data cache models through
// "ICacheIface" and "DCacheIface" (type "vorn::CacheIface"); a cache tells
// the processor's cache controller ("ICacheCtrlIface", "DCacheCtrlIface",
// type "vorn::CacheCtrlIface") when it flushes a whole cache, so that the
// controller can show the flush in progress. Both records cross plug-in
// borders: their slot order is fixed.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_CACHEIFACE_H
#define VORN_MEMORY_CACHEIFACE_H

#include "vorn/Object.h"

#include <cstdint>

/// Status values of one side of a cache.
enum vorn_CacheStatus : uint32_t {
  voCS_Disabled = 0,
  voCS_Enabled = 1,
  voCS_Frozen = 2
};

/// Replacement policies.
enum vorn_CacheReplacement : int32_t {
  voCR_None = 0,
  voCR_Lru = 1,
  voCR_Lrr = 2,
  voCR_Random = 3
};

typedef struct vorn_CacheIface {
  void (*enable)(void *Obj);
  void (*disable)(void *Obj);
  void (*freeze)(void *Obj);
  void (*lockLine)(void *Obj, uint64_t Addr);
  void (*unlockLine)(void *Obj, uint64_t Addr);
  void (*invalidateAll)(void *Obj);
  void (*invalidateLine)(void *Obj, uint64_t Addr);
  void (*evictAll)(void *Obj);
  void (*evictLine)(void *Obj, uint64_t Addr);
  uint32_t (*getReplacementPolicy)(void *Obj);
  uint32_t (*getSets)(void *Obj);
  uint32_t (*getWays)(void *Obj);
  uint32_t (*getLineSize)(void *Obj);
  int (*isValid)(void *Obj, uint64_t Addr);
  uint64_t (*readFlags)(void *Obj, uint64_t Addr);
  void (*writeFlags)(void *Obj, uint64_t Addr, uint64_t Flags);
  uint64_t (*readData)(void *Obj, uint64_t Addr);
  int (*writeData)(void *Obj, uint64_t Addr, uint64_t Value);
} vorn_CacheIface;

typedef struct vorn_CacheIfaceRef {
  vorn_Object *Obj;
  vorn_CacheIface *Iface;
} vorn_CacheIfaceRef;

namespace vorn {

struct CacheCtrlIface {
  void (*evictionInProgress)(void *Obj);
  void (*evictionCompleted)(void *Obj);
};

struct CacheCtrlIfaceRef {
  vorn_Object *Obj;
  CacheCtrlIface *Iface;
};

} // namespace vorn

#endif
