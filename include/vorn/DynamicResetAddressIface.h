//===- DynamicResetAddressIface.h - A reset address set at run time -*- C++ -*-===//
//
// A processor whose reset address other models may change publishes
// "DynamicResetAddressIface" (type "vorn::DynamicResetAddressIface"). An
// interrupt controller that boots a processor stores the address here and
// then resets the processor alone, which starts it there. The record
// crosses plug-in borders: its slot order is fixed.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_DYNAMICRESETADDRESSIFACE_H
#define VORN_DYNAMICRESETADDRESSIFACE_H

#include <cstdint>

namespace vorn {

struct DynamicResetAddressIface {
  /// Stores \p Address as the reset program counter, and the next word as
  /// the reset next program counter; both used at the next reset.
  void (*setResetAddress)(void *Obj, uint64_t Address);
  /// The stored reset program counter.
  uint64_t (*getResetAddress)(void *Obj);
};

} // namespace vorn

#endif
