//===- EmitLoad.cpp - The integer loads, ldf and lddf ---------------------===//
//
// The semantics of the integer loads emitted over the plans of their
// colours: the address rs1 + operand 2 modulo 2^32, the target's memory
// load with its fast and slow path, which makes every trap of the access,
// a byte or halfword extended to 32 bits as the form says, and rd (or the
// pair rd, rd + 1) written. An odd ldd register is the illegal-instruction
// trap of the semantics, decided while translating.
//
// ldf and lddf are composed of the same operations, the word or the pair
// written to %f(rd) (and %f(rd + 1)), after the run-time test of the FPU
// enable bit. An odd lddf register is then fp_exception with ftt
// invalid_fp_register, as in the semantics.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitContext.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/Semantics/LoadStore.h"

using vorn::sparc::FormId;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

/// ldf and lddf: the word, or the pair, at the address to %f(rd).
template <bool Imm, bool Pair>
void emitFpLoad(Runtime &runtime, InstructionState &state,
                const EmitPlan &plan) {
  emitInstruction(runtime, state, plan, [](EmitContext &x, uint32_t w) {
    x.trapUnlessFpuEnabled();
    if (Pair && (rdField(w) & 1))
      return x.fpException(FttInvalidFpRegister);
    EmitValue a = address<Imm>(x, w), v;
    if (Pair) {
      x.loadPair(a, v);
      x.setFprPair(rdField(w), v);
    } else {
      x.load<2>(a, v);
      x.setFpr(rdField(w), v);
    }
    return 0u;
  });
}

} // namespace

// Plans: rs1, rs2, the address, the value; the slow path keeps the address.
// The value has a register of its own, so that rs1 stays held after it.

void emit_ld_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ld_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ld_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ld_rr>(runtime, state,
                               {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_ldub_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldub_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldub_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldub_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_ldsb_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsb_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldsb_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsb_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_lduh_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::lduh_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_lduh_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::lduh_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_ldsh_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsh_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldsh_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldsh_rr>(runtime, state,
                                 {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_ldd_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldd_ri>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldd_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::ldd_rr>(runtime, state,
                                {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_ldf_ri(Runtime &runtime, InstructionState &state) {
  emitFpLoad<true, false>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_ldf_rr(Runtime &runtime, InstructionState &state) {
  emitFpLoad<false, false>(runtime, state,
                           {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}
void emit_lddf_ri(Runtime &runtime, InstructionState &state) {
  emitFpLoad<true, true>(runtime, state, {{8, 3, 9}, 0x1ff});
}
void emit_lddf_rr(Runtime &runtime, InstructionState &state) {
  emitFpLoad<false, true>(runtime, state,
                          {{9, 8, copyOfSecond(3), 10}, 0x1ff});
}

} // namespace emugen
