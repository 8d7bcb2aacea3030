//===- EmitTagged.cpp - taddcc, tsubcc, taddcctv and tsubcctv -------------===//
//
// The semantics of tagged arithmetic emitted over the plans of their
// colours: icc captured from the add or sub, V then forced by a tag bit of
// either operand. The trapping forms keep HostFlags from before the
// operation, read V back into a byte register and, when it is set, put the
// old icc back and take tag_overflow before rd is written.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Integer.h"

using vorn::sparc::FormId;

namespace emugen {

// Plans: rs1, rs2, the saved flags, the result, the OR of the operands,
// the tag, and for the trapping forms the overflow flag and the four
// values that read V back (loaded, shifted, low word, bit).

void emit_taddcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::taddcc_ri>(runtime, state, {{3, 8, 9, 3}});
}
void emit_taddcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::taddcc_rr>(
      runtime, state, {{10, 3, copyOfSecond(8), copyOfSecond(9), 3}});
}
void emit_tsubcc_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::tsubcc_ri>(runtime, state, {{3, 8, 9, 3}});
}
void emit_tsubcc_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::tsubcc_rr>(runtime, state,
                                   {{10, 3, 9, copyOfSecond(8), 3}});
}
void emit_taddcctv_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::taddcctv_ri>(
      runtime, state, {{3, 10, 12, 8, 3, 3, 9, 11, 8, 3}, 0xd0f7});
}
void emit_taddcctv_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::taddcctv_rr>(
      runtime, state,
      {{10, 3, 9, copyOfSecond(11), copyOfSecond(8), 3, 3, 10, 12, 8, 3},
       0xc8f7});
}
void emit_tsubcctv_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::tsubcctv_ri>(
      runtime, state, {{3, 12, 10, 8, 3, 3, 9, 11, 8, 3}, 0xc4f7});
}
void emit_tsubcctv_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::tsubcctv_rr>(
      runtime, state,
      {{10, 3, 9, 11, copyOfSecond(8), 3, 8, 10, 12, 3, 8}, 0xc8f7});
}

} // namespace emugen
