//===- EmitTransfer.cpp - The conditional branches, call and jmpl ---------===//
//
// A delayed transfer ends its block: the taken path is branchRelative (or
// branchAbsolute for jmpl) and the not-taken path fallThrough, which emit
// the delay slot where it runs and the block's exits. HostFlags holds icc
// in the layout of the host flags; a branch reads the flags it needs out of
// that word with shifts and masks into host registers, combines them into
// one 0/1 value and tests it: loading the word into the host flags register
// instead (popf) costs more than the rest of a short loop together. A
// condition of one flag, and bleu and bgu on C or Z, test their bits in
// memory at once. A branch right after the
// instruction that set icc, with the host flags still as it stored them,
// tests the host flags themselves: the host operations define CF, ZF, SF
// and OF as SPARC defines C, Z, N and V.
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

#include <utility>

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

/// Bit positions of the icc flags in HostFlags.
enum : unsigned {
  FlagC = __builtin_ctz(HostFlagC),
  FlagZ = __builtin_ctz(HostFlagZ),
  FlagN = __builtin_ctz(HostFlagN),
  FlagV = __builtin_ctz(HostFlagV)
};

/// Host registers the condition is computed in.
enum : unsigned { FirstColour = 3, SecondColour = 8, ThirdColour = 9 };

/// dst = the icc flag at \p bit of HostFlags, as 0 or 1.
x86::Gp emitFlagRead(Runtime &runtime, unsigned bit, unsigned colour) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  Value v = ra.allocVirtualRegister(RS_64, colour);
  x86::Gp r = ra.alloc(v, colour);
  ra.lock(r);
  std::pair<x86::Mem, unsigned> flag = runtime.target.iccFlag(bit);
  bit = flag.second;
  if (flag.first.size() == 8)
    as.mov(r, flag.first);
  else
    as.movzx(r.r32(), flag.first);
  if (bit)
    as.shr(r, Imm(bit));
  as.and_(r.r32(), Imm(1));
  ra.unlock(r);
  return r.r8();
}

/// N xor V into the register of \p colour, using \p scratch.
x86::Gp emitSignedLess(Runtime &runtime, unsigned colour, unsigned scratch) {
  x86::Gp n = emitFlagRead(runtime, FlagN, colour);
  x86::Gp v = emitFlagRead(runtime, FlagV, scratch);
  runtime.assembler.xor_(n, v);
  return n;
}

/// The 0/1 value whose truth takes a branch of the signed condition \p cond
/// & 7, ble (2) or bl (3), which combine N xor V; conditions 10 and 11 take
/// the branch on its falsehood.
x86::Gp emitSignedConditionValue(Runtime &runtime, unsigned cond) {
  if ((cond & 7) == 3)
    return emitSignedLess(runtime, FirstColour, SecondColour);
  x86::Gp z = emitFlagRead(runtime, FlagZ, FirstColour);
  runtime.assembler.or_(z, emitSignedLess(runtime, SecondColour, ThirdColour));
  return z;
}

/// The bits of HostFlags of which condition \p cond & 7 tests whether any
/// is set, when they lie in one byte of it, or 0.
uint32_t anyFlagMask(unsigned cond) {
  switch (cond & 7) {
  case 1:
    return 1u << FlagZ;
  case 4:
    return 1u << FlagC | 1u << FlagZ;
  case 5:
    return 1u << FlagC;
  case 6:
    return 1u << FlagN;
  case 7:
    return 1u << FlagV;
  default:
    return 0;
  }
}

/// Jumps to \p notTaken when the branch of condition \p cond is not taken,
/// by the host flags.
void emitJumpOnHostFlags(x86::Assembler &as, unsigned cond, Label notTaken) {
  // The host condition that is the truth of cond & 7 (0, ba and bn, never
  // comes here).
  static const x86::CondCode truth[8] = {
      x86::CondCode::kO,  x86::CondCode::kE,  x86::CondCode::kLE,
      x86::CondCode::kL,  x86::CondCode::kBE, x86::CondCode::kB,
      x86::CondCode::kS,  x86::CondCode::kO};
  x86::CondCode c = truth[cond & 7];
  if (!(cond & 8))
    c = x86::negateCond(c);
  as.j(c, notTaken);
}

void emitBranch(Runtime &runtime, InstructionState &state) {
  x86::Assembler &as = runtime.assembler;
  Label notTaken = as.newLabel();
  Label end = as.newLabel();
  uint32_t cond = condField(state.instr);
  bool iccOnTaken = runtime.target.iccOnTaken;
  runtime.target.iccOnTaken = false;
  runtime.assembler.startInstruction();
  // The delay slot may read what host registers held before the branch,
  // less what its test writes.
  HeldRegisters &held = runtime.target.held;
  if (state.info->has(II_Always)) {
    held.keepForDelaySlot();
    runtime.branchRelative(state, displacementOf(state));
  } else if (state.info->has(II_Never)) {
    held.keepForDelaySlot();
    runtime.fallThrough(state);
  } else {
    bool live = runtime.liveFlagsInstr >= 0 &&
                uint64_t(runtime.liveFlagsInstr) + 1 == state.instrIndex;
    BTTargetInfo::IccPlace place = runtime.target.icc;
    if (!live && place.deferred && place.compared && !place.inRecord) {
      // The compare again, on the values it compared.
      runtime.target.emitDeferredCompare();
      live = true;
    }
    if (live) {
      emitJumpOnHostFlags(as, cond, notTaken);
    } else if (uint32_t mask = anyFlagMask(cond)) {
      unsigned low = unsigned(__builtin_ctz(mask));
      std::pair<x86::Mem, unsigned> flag = runtime.target.iccFlag(low);
      if (flag.first.size() == 8)
        as.test(flag.first.cloneResized(4), Imm(mask));
      else
        as.test(flag.first, Imm(mask >> low << flag.second));
      if (cond & 8)
        as.jne(notTaken);
      else
        as.je(notTaken);
    } else {
      for (unsigned colour : {FirstColour, SecondColour, ThirdColour})
        runtime.target.releaseHost(colour);
      x86::Gp value = emitSignedConditionValue(runtime, cond);
      as.cmp(value, Imm(0));
      if (cond & 8)
        as.jne(notTaken);
      else
        as.je(notTaken);
    }
    held.keepForDelaySlot();
    // Each way starts from where icc is at the branch.
    BTTargetInfo::IccPlace icc = runtime.target.icc;
    if (iccOnTaken) {
      // The setter's flags, still live, are seen on this way alone.
      VORN_ASSERT(live, "an icc left for the taken way is in the host flags");
      emitFlagCapture(runtime, false);
    }
    runtime.branchRelative(state, displacementOf(state));
    as.jmp(end);
    as.bind(notTaken);
    runtime.target.icc = icc;
    runtime.fallThrough(state);
    as.bind(end);
  }
  runtime.regalloc.resetVirtualRegisters();
}

/// link = the address of the instruction being emitted.
void emitLinkAddress(Runtime &runtime, InstructionState &state,
                     x86::Gp link) {
  x86::Assembler &as = runtime.assembler;
  as.lea(link, x86::ptr(runtime.regalloc.pcBaseReg.r64(),
                        int32_t(pageOffsetOf(state, state.pcOffset))));
}

/// A source operand of jmpl: the host register that holds guest register
/// \p n, else its cell in the record.
Operand jmplSource(BTTargetInfo &target, unsigned n) {
  int host = target.held.holder(n);
  if (host != HeldRegisters::None)
    return target.runtime.regalloc.mapColor(RS_32, unsigned(host));
  return target.gprCell(n);
}

void emitJmpl(Runtime &runtime, InstructionState &state, bool immediate) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned TargetColour = 12, LinkColour = 3;
  constexpr uint64_t TrapLiveRegs = 0xff;

  Label aligned = as.newLabel(), misaligned = as.newLabel();
  uint32_t w = state.instr;
  Value jumpTarget = ra.allocVirtualRegister(RS_32, TargetColour);
  Value link = ra.allocVirtualRegister(RS_32, LinkColour);
  runtime.assembler.startInstruction();

  // The sources are read where the clean table holds them (the block
  // loop has stored the dirty ones), else from the record; the target
  // register is written first only when neither source is in it.
  x86::Gp t = ra.ensureReg(jumpTarget, TargetColour);
  unsigned first = rs1Field(w), second = immediate ? 0 : rs2Field(w);
  if (second && (!first || target.held.holder(second) == int(t.id())))
    std::swap(first, second);
  Operand from = first ? jmplSource(target, first) : Operand(Imm(0));
  if (!(from.isReg() && from.as<x86::Gp>().id() == t.id()))
    as.emit(x86::Inst::kIdMov, t, from);
  if (immediate && simm13(w))
    as.add(t, Imm(int32_t(simm13(w))));
  else if (second)
    as.emit(x86::Inst::kIdAdd, t, jmplSource(target, second));
  // Nothing reads the table past the sources.
  target.held.forgetAll();
  ra.bind(jumpTarget, t);
  as.test(t, Imm(3));
  as.jne(misaligned);
  Section *hot = runtime.enterColdSection();
  as.bind(misaligned);
  emitTrapCall(runtime, state, TrapMisaligned, TrapLiveRegs);
  as.jmp(aligned);
  as.section(hot);
  as.bind(aligned);

  // A return (rd %g0) writes no link.
  if (rdField(w) != 0) {
    x86::Gp l = ra.ensureReg(link, LinkColour);
    emitLinkAddress(runtime, state, l);
    target.emitGprStore(rdField(w), l);
  }
  runtime.branchAbsolute(state, t);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_call(Runtime &runtime, InstructionState &state) {
  Regalloc &ra = runtime.regalloc;
  Value link = ra.allocVirtualRegister(RS_32, 3);
  runtime.assembler.startInstruction();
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
