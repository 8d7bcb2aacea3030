//===- LeonVariant.h - What the LEON processor variants set up alike -----===//
//
// A LEON variant's create installs its tables of alternate-space and
// state-register handlers, reads the "cpuid" and "freq" create arguments and hooks power-down to
// %asr19; its class gets the two "new" parameters, the processor's own
// assemble and disassemble slots for its instruction set and one AMBA
// plug-and-play record.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEONVARIANT_H
#define VORN_TARGET_SPARC_LEONVARIANT_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/AmbaPnp.h"
#include "vorn/DynamicResetAddressIface.h"
#include "vorn/Object.h"
#include "Target/Sparc/InstructionForms.h"

#include <cstddef>
#include <cstdint>

namespace vorn {
namespace sparc {
namespace leon {

/// One row of a variant's alternate-space map; a null probe keeps the
/// default one.
struct AsiHandlers {
  unsigned Asi;
  vorn_SparcAsiHandler Read, Write, Probe;
};

/// Installs the rows in order: read, write, then probe handler of each.
void installAsiHandlers(cpu_t *cpu, const AsiHandlers *rows, size_t count);
template <size_t N>
void installAsiHandlers(cpu_t *cpu, const AsiHandlers (&rows)[N]) {
  installAsiHandlers(cpu, rows, N);
}

/// One row of a variant's state-register map: the handler of writes to
/// %asr<Asr>.
struct AsrHandlers {
  unsigned Asr;
  vorn_SparcAsrHandler Write;
};

void installAsrHandlers(cpu_t *cpu, const AsrHandlers *rows, size_t count);
template <size_t N>
void installAsrHandlers(cpu_t *cpu, const AsrHandlers (&rows)[N]) {
  installAsrHandlers(cpu, rows, N);
}

/// Applies "cpuid" (an integer: its low four bits into %asr17 bits 31-28,
/// its low 32 bits into CPUId) and "freq" (a number, truncated toward zero;
/// one that gives no frequency in [1 Hz, 2^63 Hz), which the clock holds, is
/// refused with a configuration warning naming \p name). Other keys and
/// kinds are ignored.
void applyCreateArguments(cpu_t *cpu, const char *name, int32_t argc,
                          const vorn_CreateArg *args);

/// Applies "freq" alone, as applyCreateArguments does, for the processors
/// without a "cpuid".
void applyFrequencyArgument(cpu_t *cpu, const char *name, int32_t argc,
                            const vorn_CreateArg *args);

/// Adds "cpuid" and "freq" to the class's "new" command, which it returns
/// for a variant's own parameters.
void *addCreateParameters(vorn_Class *cls);

/// %asr19 write handler: the processor powers down until an interrupt.
void asr19Write(void *obj, uint32_t instruction);

/// Fills the assemble and disassemble slots of the class's "CpuIface" and
/// publishes its "AssemblerIface", both for instruction set \p v.
void registerAssembler(vorn_Class *cls, Variant v);

/// "DynamicResetAddressIface": the address's low 32 bits become the reset
/// program counter and the word after them, modulo 2^32, the next one.
const DynamicResetAddressIface &dynamicResetAddressIface();

/// Sets the identification word of a processor's plug-and-play record:
/// vendor 0x01 (Gaisler) and \p device, keeping version and interrupt.
void initPnp(vorn_AhbPnp &pnp, uint32_t device);

} // namespace leon
} // namespace sparc
} // namespace vorn

#endif
