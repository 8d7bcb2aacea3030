//===- ChainedAccess.h - Passing a transaction down a model chain -*- C++ -*-===//
//
// Models that sit in a memory space's transaction path (the cache model,
// the tracer) pass every transaction on to the next model of their own pre
// or post reference, when one is connected and offers the operation.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_MEMORY_CHAINEDACCESS_H
#define VORN_LIB_MEMORY_CHAINEDACCESS_H

#include "vorn/MemAccess.h"

namespace vorn {
namespace memory {

using AccessSlot = void (*vorn_MemAccessIface::*)(void *,
                                                   vorn_MemTransaction *);

inline void forward(const vorn_MemAccessIfaceRef &next, AccessSlot slot,
                    vorn_MemTransaction *mt) {
  if (next.Iface && next.Iface->*slot)
    (next.Iface->*slot)(next.Obj, mt);
}

} // namespace memory
} // namespace vorn

#endif
