//===- LeonSystemRegisters.h - A LEON's system-control space as a table ---===//
//
// The system-control registers of alternate space 0x02 are declared like a
// device's registers: one RegisterSpec table over the processor record,
// each register stored in an element of ExtraRegs, written through its
// write and clear masks or its own Write, reset from its cold value and
// warm mask. The space's read and write handlers and the variant's reset
// come from that table; addresses it does not hold read 0 and ignore
// writes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEONSYSTEMREGISTERS_H
#define VORN_TARGET_SPARC_LEONSYSTEMREGISTERS_H

#include "Models/Device/RegisterTable.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon {

/// The Storage of a register kept in ExtraRegs element \p element.
constexpr int extraRegister(unsigned element) {
  return int(offsetof(cpu_t, ExtraRegs) + 4 * element);
}

/// The alternate-space handlers and the reset of the table \p Registers.
template <const auto &Registers> struct SystemRegisterSpace {
  static const device::RegisterMap &map() {
    return device::RegisterTable<Registers>::map();
  }
  static void read(void *obj, vorn_MemTransaction *mt) {
    const device::RegisterSlot *s = map().find(mt->Pa);
    mt->Value = s ? device::RegisterMap::read(obj, *s) : 0;
  }
  static void write(void *obj, vorn_MemTransaction *mt) {
    if (const device::RegisterSlot *s = map().find(mt->Pa))
      device::RegisterMap::write(obj, *s, uint32_t(mt->Value));
  }
  static void reset(cpu_t *cpu, bool warm) { map().reset(cpu, warm); }
};

} // namespace leon
} // namespace sparc
} // namespace vorn

#endif
