//===- EmitShift.cpp - sll, srl and sra; sethi ----------------------------===//
//
// The semantics emitted over the plans of their colours: the result is a
// copy of rs1 shifted by the low five bits of operand 2, a register count
// through cl (the host shift takes the same five bits). sethi stores its
// constant straight into rd.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Integer.h"

using vorn::sparc::FormId;

namespace emugen {

void emit_sll_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sll_ri>(runtime, state, {{8, 3}});
}
void emit_sll_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sll_rr>(runtime, state, {{9, 8, 3}});
}
void emit_srl_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::srl_ri>(runtime, state, {{8, 3}});
}
void emit_srl_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::srl_rr>(runtime, state, {{9, 8, 3}});
}
void emit_sra_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sra_ri>(runtime, state, {{8, 3}});
}
void emit_sra_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sra_rr>(runtime, state, {{9, 8, 3}});
}

void emit_sethi(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sethi>(runtime, state, {{}});
}

} // namespace emugen
