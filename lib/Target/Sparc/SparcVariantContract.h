//===- SparcVariantContract.h - What a SPARC variant plug-in supplies -----===//
//
// The shared SPARC library is linked into each variant plug-in and calls
// the functions below by name; every plug-in links exactly one definition
// of each, and two plug-ins loaded together never see each other's (see
// vorn_add_sparc_variant). A variant provides them as follows:
//   - the interpreter and its handler numbers: the one instantiation line
//       VORN_SPARC_INTERPRETER(<the variant's feature bit>)
//     in one of its sources (Interpreter/Interpreter.h);
//   - cpu_doVariantReset, in its own sources (empty when nothing of the
//     variant resets);
//   - the slow memory paths: the pass-through or the reference MMU objects,
//     which vorn_add_sparc_variant links as the variant asks.
// Each memory path takes the transaction as the caller filled it (Va, Size,
// Flags, Value for stores) and returns its results in it; the ATC helpers
// call them on a miss.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCVARIANTCONTRACT_H
#define VORN_TARGET_SPARC_SPARCVARIANTCONTRACT_H

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

// From the instantiation line, beside emu__emulate (CpuOperations.h).

namespace vorn {
namespace sparc {
namespace interp {
struct HandlerTable;
} // namespace interp

/// The handler numbers of the variant built into this plug-in.
const interp::HandlerTable &variantHandlerTable();
/// The number of pseudo-operation kinds the memory space knows (13).
int variantPseudoOpCount();

} // namespace sparc
} // namespace vorn

/// The interpreter's operation id of pseudo-operation kind \p kind.
uint64_t emu__getPseudoOp(int kind);

// From the variant's sources.

/// The variant's part of a reset (kind as for vorn::sparc::reset), called
/// at the end of every reset.
void cpu_doVariantReset(cpu_t *cpu, int kind);

// From the memory-path objects.

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memExchange(cpu_t *cpu, vorn_MemTransaction *mt);
/// Instruction probe: a fetch without a trap or an ATC fill.
void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt);
/// IR-and-physical-address probe: fills ProbeEntry, or sets voMT_Failed.
void cpu_memFetchProbe(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt);
void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt);

#endif
