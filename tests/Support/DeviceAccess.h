//===- DeviceAccess.h - Register accesses a device test makes -----------===//
//
// A device's memory access interface and the transaction a test hands it:
// an unknown initiator and 99 cycles, so that a test sees what the device
// sets.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_DEVICEACCESS_H
#define VORN_TESTS_DEVICEACCESS_H

#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"

#include <cstdint>

namespace vorn {
namespace test {

/// The "MemAccessIface" of \p Dev.
inline vorn_MemAccessIface *memAccess(vorn_Object *Dev) {
  return static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Dev, "MemAccessIface", 0));
}

/// An access of 2^SizeLog2 bytes at \p Offset carrying \p Value.
inline vorn_MemTransaction busTransaction(uint64_t Offset, unsigned SizeLog2,
                                          uint64_t Value) {
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Offset;
  mt.Size = SizeLog2;
  mt.Value = Value;
  mt.InitiatorType = voIT_Unknown;
  mt.Cycles = 99;
  return mt;
}

} // namespace test
} // namespace vorn

#endif
