//===- EmitSubtract.cpp - sub, subcc, subx and subxcc ---------------------===//
//
// The semantics of the subtractions emitted over the plans of their
// colours: the result is a copy of rs1 with the second operand subtracted
// (sbb after the carry load for the x forms), icc captured from the host
// flags before rd is written, so that rd = %g0 still sets them.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Integer.h"

using vorn::sparc::FormId;

namespace emugen {

void emit_sub_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sub_ri>(runtime, state, {{8, 3}});
}
void emit_sub_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sub_rr>(runtime, state, {{10, 8, 3}});
}
void emit_subcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::subcc_ri>(runtime, state, {{8, 3}});
}
void emit_subcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::subcc_rr>(runtime, state, {{10, 8, 3}});
}
void emit_subx_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::subx_ri>(runtime, state, {{8, 3}});
}
void emit_subx_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::subx_rr>(runtime, state, {{9, 8, 3}});
}
void emit_subxcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::subxcc_ri>(runtime, state, {{8, 3}});
}
void emit_subxcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::subxcc_rr>(runtime, state, {{9, 8, 3}});
}

} // namespace emugen
