//===- EmitAdd.cpp - add, addcc, addx and addxcc --------------------------===//
//
// The semantics of the additions emitted over the plans of their colours:
// in the register forms the result is a copy of rs2 with rs1 added (adc
// after the carry load for the x forms); icc is captured from the host
// flags before rd is written. add with an immediate is with the logic.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Integer.h"

using vorn::sparc::FormId;

namespace emugen {

void emit_add_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::add_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_addcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::addcc_ri>(runtime, state, {{8, 3}});
}
void emit_addcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::addcc_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_addx_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::addx_ri>(runtime, state, {{8, 3}});
}
void emit_addx_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::addx_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}
void emit_addxcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::addxcc_ri>(runtime, state, {{8, 3}});
}
void emit_addxcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::addxcc_rr>(runtime, state, {{9, 8, copyOfSecond(3)}});
}

} // namespace emugen
