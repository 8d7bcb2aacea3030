//===- PseudoOps.h - A processor's handler numbers of the pseudo-operations -//
//
// Every model keeps, in its own record, the interpreter's handler number of
// the pseudo-operations it writes into pre-decoded slots itself.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_PSEUDOOPS_H
#define VORN_TARGET_COMMON_PSEUDOOPS_H

#include "vorn/PredecodedSlot.h"

#include <cstdint>

/// Supplied by each interpreter: the handler number of a pseudo-operation
/// kind (vorn::PseudoOpKind).
uint64_t emu__getPseudoOp(int kind);

namespace vorn {
namespace cpu {

/// Reads the handler numbers into a record with the Pseudo* members.
template <class Record> void fetchPseudoOps(Record *cpu) {
  cpu->PseudoUnknown = emu__getPseudoOp(vorn::PseudoUnknown);
  cpu->PseudoAttribCheck = emu__getPseudoOp(vorn::PseudoAttribCheck);
  cpu->PseudoProfile = emu__getPseudoOp(vorn::PseudoProfile);
  cpu->PseudoTrampoline = emu__getPseudoOp(vorn::PseudoTrampoline);
  cpu->PseudoPreTrampoline = emu__getPseudoOp(vorn::PseudoPreTrampoline);
  cpu->PseudoIdle = emu__getPseudoOp(vorn::PseudoIdle);
  cpu->PseudoSkip = emu__getPseudoOp(vorn::PseudoSkip);
  cpu->PseudoCall = emu__getPseudoOp(vorn::PseudoCall);
  cpu->PseudoCallAndSkip = emu__getPseudoOp(vorn::PseudoSkipAndCall);
}

} // namespace cpu
} // namespace vorn

#endif
