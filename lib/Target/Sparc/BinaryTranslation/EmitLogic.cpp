//===- EmitLogic.cpp - xor, xnor and their cc forms; add with an immediate ===//
//
// The semantics emitted over the plans of their colours. xor copies rs2
// and xors rs1 into it in the register forms; xnor xors into a copy of
// rs1 and complements a copy of that. The cc forms test the result, which
// clears V and C, and capture the flags before rd is written.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Integer.h"

using vorn::sparc::FormId;

namespace emugen {

void emit_add_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::add_ri>(runtime, state, {{8, 3}});
}

void emit_xor_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xor_ri>(runtime, state, {{8, 3}});
}
void emit_xor_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xor_rr>(runtime, state, {{10, 8, copyOfSecond(3)}});
}
void emit_xorcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xorcc_ri>(runtime, state, {{8, 3}});
}
void emit_xorcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xorcc_rr>(runtime, state, {{10, 8, copyOfSecond(3)}});
}
void emit_xorn_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xnor_ri>(runtime, state, {{3, 8, 3}});
}
void emit_xorn_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xnor_rr>(runtime, state, {{9, 3, 8, 3}});
}
void emit_xorncc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xnoxcc_ri>(runtime, state, {{3, 8, 3}});
}
void emit_xorncc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::xnoxcc_rr>(runtime, state, {{9, 3, 8, 3}});
}

} // namespace emugen
