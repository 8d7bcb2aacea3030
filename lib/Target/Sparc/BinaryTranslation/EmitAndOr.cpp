//===- EmitAndOr.cpp - and, andn, or, orn and their cc forms --------------===//
//
// The semantics emitted over the plans of their colours. and and or copy
// rs2 and apply rs1 in the register forms; andn and orn complement a copy
// of rs2 (an immediate is complemented while translating) and apply it to
// a copy of rs1. The cc forms test the result, which clears V and C, and
// capture the flags before rd is written.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Integer.h"

using vorn::sparc::FormId;

namespace emugen {

void emit_and_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::and_ri>(runtime, state, {{8, 3}});
}
void emit_and_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::and_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_andcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::andcc_ri>(runtime, state, {{8, 3}});
}
void emit_andcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::andcc_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_andn_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::andn_ri>(runtime, state, {{8, 3}});
}
void emit_andn_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::andn_rr>(runtime, state, {{9, 8, 10, 3}});
}
void emit_andncc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::andncc_ri>(runtime, state, {{8, 3}});
}
void emit_andncc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::andncc_rr>(runtime, state, {{9, 8, 10, 3}});
}
void emit_or_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::or_ri>(runtime, state, {{8, 3}});
}
void emit_or_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::or_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_orcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::orcc_ri>(runtime, state, {{8, 3}});
}
void emit_orcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::orcc_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_orn_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::orn_ri>(runtime, state, {{8, 3}});
}
void emit_orn_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::orn_rr>(runtime, state, {{9, 8, 10, 3}});
}
void emit_orncc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::orncc_ri>(runtime, state, {{8, 3}});
}
void emit_orncc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::orncc_rr>(runtime, state, {{9, 8, 10, 3}});
}

} // namespace emugen
