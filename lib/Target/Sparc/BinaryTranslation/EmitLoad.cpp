//===- EmitLoad.cpp - ld, ldub, ldsb, lduh, ldsh and ldd ------------------===//
//
// The semantics of the integer loads emitted over the plans of their
// colours: the address rs1 + operand 2 modulo 2^32, the target's memory
// load with its fast and slow path, which makes every trap of the access,
// a byte or halfword extended to 32 bits as the form says, and rd (or the
// pair rd, rd + 1) written. An odd ldd register is the illegal-instruction
// trap of the semantics, decided while translating.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/LoadStore.h"

using vorn::sparc::FormId;

namespace emugen {

// Plans: rs1, rs2, the address, the value; the slow path keeps the address.

void emit_ld_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ld_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ld_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ld_rr>(runtime, state,
                               {{9, 8, copyOfSecond(3), 9}, 0x1ff});
}
void emit_ldub_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldub_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldub_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldub_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 9}, 0x1ff});
}
void emit_ldsb_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsb_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldsb_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsb_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 9}, 0x1ff});
}
void emit_lduh_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::lduh_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_lduh_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::lduh_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 9}, 0x1ff});
}
void emit_ldsh_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsh_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldsh_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsh_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 9}, 0x1ff});
}
void emit_ldd_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldd_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldd_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldd_rr>(runtime, state,
                                {{9, 8, copyOfSecond(3), 9}, 0x1ff});
}

} // namespace emugen
