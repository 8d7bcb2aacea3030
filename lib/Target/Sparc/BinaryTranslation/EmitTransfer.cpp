//===- EmitTransfer.cpp - The conditional branches, call and jmpl ---------===//
//
// A delayed transfer ends its block: the taken path is branchRelative (or
// branchAbsolute for jmpl) and the not-taken path fallThrough, which emit
// the delay slot where it runs and the block's exits. HostFlags holds icc
// in the layout of the host flags, so a branch loads its low 16 bits into
// the flags and tests the SPARC condition with the x86 condition of the
// same meaning (bg is jg, bgu is ja, bneg is js, bvs is jo ...).
//
// call and jmpl write their own address to the link register as pcBaseReg
// plus the page offset; jmpl forms its target before rd is written, and a
// target that is not a multiple of 4 takes mem_address_not_aligned.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcTraps.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

constexpr unsigned LinkRegister = 15;

uint32_t pageOffsetOf(const InstructionState &state, uint64_t offset) {
  return uint32_t((state.blockPa & 0xfff) + offset);
}

/// The displacement in bytes of the transfer being emitted.
int64_t displacementOf(const InstructionState &state) {
  return int64_t(int32_t(state.info->branchTargetDecode(0, state.instr)));
}

/// The x86 condition under which each Bicc condition 1 to 7 (be, ble, bl,
/// bleu, bcs, bneg, bvs) is taken; conditions 9 to 15 are their negations.
const x86::CondCode TakenWhen[8] = {
    x86::CondCode::kE,  x86::CondCode::kE,  x86::CondCode::kLE,
    x86::CondCode::kL,  x86::CondCode::kBE, x86::CondCode::kB,
    x86::CondCode::kS,  x86::CondCode::kO};

void emitBranch(Runtime &runtime, InstructionState &state) {
  x86::Assembler &as = runtime.assembler;
  state.instrLabel = as.newLabel();
  Label notTaken = as.newLabel();
  Label end = as.newLabel();
  uint32_t cond = condField(state.instr);
  as.bind(state.instrLabel);
  if (state.info->has(II_Always)) {
    runtime.branchRelative(state, displacementOf(state));
  } else if (state.info->has(II_Never)) {
    runtime.fallThrough(state);
  } else {
    x86::CondCode taken = TakenWhen[cond & 7];
    if (cond & 8)
      taken = x86::negateCond(taken);
    emitCarryLoad(runtime);
    as.j(x86::negateCond(taken), notTaken);
    runtime.branchRelative(state, displacementOf(state));
    as.jmp(end);
    as.bind(notTaken);
    runtime.fallThrough(state);
    as.bind(end);
  }
  runtime.regalloc.resetVirtualRegisters();
}

/// link = the address of the instruction being emitted.
void emitLinkAddress(Runtime &runtime, InstructionState &state,
                     x86::Gp link) {
  x86::Assembler &as = runtime.assembler;
  as.mov(link, runtime.regalloc.pcBaseReg.r32());
  as.add(link, Imm(pageOffsetOf(state, state.pcOffset)));
}

void emitJmpl(Runtime &runtime, InstructionState &state, bool immediate) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned Rs1Colour = 9, Rs2Colour = 8, TargetColour = 12,
                     LinkColour = 3;
  constexpr uint64_t TrapLiveRegs = 0xff;

  state.instrLabel = as.newLabel();
  Label aligned = as.newLabel();
  uint32_t w = state.instr;
  Value rs1 = ra.allocVirtualRegister(RS_32, Rs1Colour);
  Value rs2;
  if (!immediate)
    rs2 = ra.allocVirtualRegister(RS_32, Rs2Colour);
  Value jumpTarget = ra.allocVirtualRegister(RS_32, TargetColour);
  Value link = ra.allocVirtualRegister(RS_32, LinkColour);
  as.bind(state.instrLabel);

  x86::Gp a = ra.ensureReg(rs1, Rs1Colour);
  target.emitGprLoad(a, rs1Field(w));
  x86::Gp t;
  if (immediate) {
    t = ra.ensureCopyReg(jumpTarget, TargetColour, Rs1Colour);
    ra.unlock(t);
    as.add(t, Imm(int32_t(simm13(w))));
  } else {
    x86::Gp b = ra.ensureReg(rs2, Rs2Colour);
    target.emitGprLoad(b, rs2Field(w));
    t = ra.ensureCopyReg(jumpTarget, TargetColour, Rs2Colour);
    ra.unlock(t);
    as.add(t, a);
  }
  ra.bind(jumpTarget, t);
  as.test(t, Imm(3));
  as.je(aligned);
  emitTrapCall(runtime, state, TrapMisaligned, TrapLiveRegs);
  as.bind(aligned);

  x86::Gp l = ra.ensureReg(link, LinkColour);
  emitLinkAddress(runtime, state, l);
  target.emitGprStore(rdField(w), l);
  runtime.branchAbsolute(state, t);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_call(Runtime &runtime, InstructionState &state) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  state.instrLabel = as.newLabel();
  Value link = ra.allocVirtualRegister(RS_32, 3);
  as.bind(state.instrLabel);
  x86::Gp l = ra.ensureReg(link, 3);
  emitLinkAddress(runtime, state, l);
  runtime.target.emitGprStore(LinkRegister, l);
  runtime.branchRelative(state, displacementOf(state));
  ra.resetVirtualRegisters();
}

void emit_jmpl_ri(Runtime &runtime, InstructionState &state) {
  emitJmpl(runtime, state, true);
}
void emit_jmpl_rr(Runtime &runtime, InstructionState &state) {
  emitJmpl(runtime, state, false);
}

void emit_ba(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_ba_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bn(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bn_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_be(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_be_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bne(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bne_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bg(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bg_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_ble(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_ble_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bge(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bge_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bl(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bl_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bgu(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bgu_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bleu(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bleu_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bcc(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bcc_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bcs(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bcs_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bpos(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bpos_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bneg(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bneg_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bvc(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bvc_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bvs(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}
void emit_bvs_a(Runtime &runtime, InstructionState &state) {
  emitBranch(runtime, state);
}

} // namespace emugen
