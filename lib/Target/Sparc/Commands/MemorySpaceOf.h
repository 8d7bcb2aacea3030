//===- MemorySpaceOf.h - A processor's memory space, when it is one -------===//
//
// The commands read a few members of the memory space a processor is
// attached to. Its record is only that of a "MemorySpace" object; any other
// object behind the reference is not looked into.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_COMMANDS_MEMORYSPACEOF_H
#define VORN_TARGET_SPARC_COMMANDS_MEMORYSPACEOF_H

#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"

namespace vorn {
namespace sparc {

/// The memory-space record of \p obj, or null when it is not one.
inline const vorn_MemSpace *memorySpaceOf(const vorn_Object *obj) {
  vorn_Class *spaceClass = vorn_classForName("MemorySpace");
  if (!obj || !spaceClass || obj->Class != spaceClass)
    return nullptr;
  return reinterpret_cast<const vorn_MemSpace *>(obj);
}

} // namespace sparc
} // namespace vorn

#endif
