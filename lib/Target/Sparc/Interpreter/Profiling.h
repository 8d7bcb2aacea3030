//===- Profiling.h - Profile counters at block starts ---------------------===//
//
// With binary translation on, the block pre-decode and indirect jumps put a
// profile slot at the targets of transfers; the slot counts its executions
// and asks the translator for the block once the count reaches the
// threshold. Targets that are already translated, profiled or idle loops,
// that complete a code pattern or whose first instruction cannot be
// translated get no profile.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_PROFILING_H
#define VORN_TARGET_SPARC_INTERPRETER_PROFILING_H

#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

/// Installs a profile at \p target for the transfer at \p pc (which does
/// not matter); \p profileMode picks the handler set of a slot decoded here.
void kvorn__installProfile(cpu_t *cpu, vorn_ATC *atc, uint32_t pc,
                           uint32_t target, int profileMode);
/// Installs a profile at JmplTarget when the current ATC set holds its page,
/// then forgets the target; otherwise keeps it for the next rebinding.
void kvorn__installIndirectProfile(cpu_t *cpu);

namespace vorn {
namespace sparc {
namespace interp {

/// The profiles the block pre-decode installs for the transfer at \p pc
/// with \p word and decode row \p row: at its target and its fall-through,
/// as the profile selection switches say.
void installBlockProfiles(cpu_t *cpu, vorn_ATC *atc, uint32_t pc,
                          uint32_t word, const decentry_t *row);

/// The indirect-target check of a rebinding to \p pc whose slot is \p slot.
void checkIndirectTarget(cpu_t *cpu, uint32_t pc, const ext_ir_t *slot);

} // namespace interp
} // namespace sparc
} // namespace vorn

#endif
