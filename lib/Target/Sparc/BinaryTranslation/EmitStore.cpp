//===- EmitStore.cpp - st, stb, sth, std, stf and stdf --------------------===//
//
// The data is read first, then the address rs1 + operand 2 is formed
// modulo 2^32 (a copy of rs2 with rs1 added in the register forms), and the
// access is the target's memory store with its fast and slow path, which
// makes every trap of the access. A byte or halfword is narrowed into its
// own register, zero-extended, after the address has been formed. Each
// live-register mask keeps the value's register across the slow path, or
// the address's where the value lies below r8.
//
// The integer forms are their semantics over the plans; the floating-point
// stores are composed of the same operations after the run-time test of
// the FPU enable bit; an odd stdf register is then fp_exception with ftt
// invalid_fp_register.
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

/// stf and stdf: %f(rd), or the pair %f(rd), %f(rd + 1), to the address.
template <bool Imm, bool Pair>
void emitFpStore(Runtime &runtime, InstructionState &state,
                 const EmitPlan &plan) {
  emitInstruction(runtime, state, plan, [](EmitContext &x, uint32_t w) {
    x.trapUnlessFpuEnabled();
    if (Pair && (rdField(w) & 1))
      return x.fpException(FttInvalidFpRegister);
    EmitValue v = Pair ? x.fprPair(rdField(w)) : x.fpr(rdField(w));
    EmitValue a = address<Imm>(x, w);
    return Pair ? x.storePair(a, v) : x.store<2>(a, v);
  });
}

} // namespace

void emit_st_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::st_ri>(runtime, state, {{9, 8, 3}, 0x2ff});
}
void emit_st_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::st_rr>(runtime, state,
                               {{11, 9, 8, copyOfSecond(3)}, 0x8ff});
}
void emit_stb_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::stb_ri>(runtime, state, {{12, 3, 8, 3}, 0x1ff});
}
void emit_stb_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::stb_rr>(runtime, state,
                                {{11, 9, 3, copyOfSecond(8), 3}, 0x1ff});
}
void emit_sth_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sth_ri>(runtime, state, {{11, 3, 8, 3}, 0x1ff});
}
void emit_sth_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::sth_rr>(runtime, state,
                                {{11, 9, 3, copyOfSecond(8), 3}, 0x1ff});
}
void emit_std_ri(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::std_ri>(runtime, state, {{10, 8, 3}, 0x4ff});
}
void emit_std_rr(Runtime &runtime, InstructionState &state) {
  emitSemantics<FormId::std_rr>(runtime, state,
                                {{11, 9, 8, copyOfSecond(3)}, 0x8ff});
}
void emit_stf_ri(Runtime &runtime, InstructionState &state) {
  emitFpStore<true, false>(runtime, state, {{10, 8, 3}, 0x4ff});
}
void emit_stf_rr(Runtime &runtime, InstructionState &state) {
  emitFpStore<false, false>(runtime, state,
                            {{11, 9, 8, copyOfSecond(3)}, 0x8ff});
}
void emit_stdf_ri(Runtime &runtime, InstructionState &state) {
  emitFpStore<true, true>(runtime, state, {{10, 8, 3}, 0x4ff});
}
void emit_stdf_rr(Runtime &runtime, InstructionState &state) {
  emitFpStore<false, true>(runtime, state,
                           {{10, 9, 8, copyOfSecond(3)}, 0x4ff});
}

} // namespace emugen
