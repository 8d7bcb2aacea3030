//===- EmitWindow.cpp - save and restore ----------------------------------===//
//
// The sum rs1 + operand 2 is formed in the old window; the new window is
// CWP - 1 (save) or CWP + 1 (restore) modulo the eight windows, and a new
// window whose WIM bit is set takes window_overflow or window_underflow
// before anything changes. Otherwise the CWP field of psr and the window
// map pointer gpr_map_win move to the new window's row, and rd is written
// there: the addresses of the new window's %o0 and %i0 are loaded for every
// later register access of the block. A sum into %g0 is not formed, any
// other is made in one register from rs1 loaded there. WIM is tested in a
// register: bt with a memory operand and a register bit number addresses a
// bit string, which the host runs as a microcoded sequence. psr is read
// once into a register and stored once, so that the next window change
// waits on one store rather than on the two of an and and an or into
// memory. The trap's call lies with the cold code, so that the usual way
// runs straight on.
// icc is not touched. The window switch is the record's, written out here.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcTraps.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

void emitWindowChange(Runtime &runtime, InstructionState &state, bool save,
                      bool immediate) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned Rs2Colour = 8, SumColour = 3, WindowColour = 10;
  // psr's value takes rs2's register once the sum is made.
  constexpr unsigned PsrColour = Rs2Colour;
  constexpr uint64_t TrapLiveRegs = 0xff;
  constexpr uint32_t WindowMask = SparcWindows - 1;
  constexpr int32_t RowBytes = int32_t(sizeof(cpu_t::gpr_map[0]));
  static_assert(RowBytes == 256, "a row of the window map is 2^8 bytes");

  Label trapLabel = as.newLabel();
  Label enter = as.newLabel();
  uint32_t w = state.instr;
  unsigned rd = rdField(w);
  Value rs2, sum;
  if (rd) {
    if (!immediate)
      rs2 = ra.allocVirtualRegister(RS_32, Rs2Colour);
    sum = ra.allocVirtualRegister(RS_32, SumColour);
  }
  Value window = ra.allocVirtualRegister(RS_64, WindowColour);
  Value psrValue = ra.allocVirtualRegister(RS_64, PsrColour);
  runtime.assembler.startInstruction();

  x86::Gp s;
  if (rd) {
    s = ra.ensureReg(sum, SumColour);
    target.emitGprLoad(s, rs1Field(w));
    if (immediate) {
      as.add(s, Imm(int32_t(simm13(w))));
    } else {
      x86::Gp b = ra.ensureReg(rs2, Rs2Colour);
      target.emitGprLoad(b, rs2Field(w));
      as.add(s, b);
    }
    ra.bind(sum, s);
  }

  // eax = the new window; its WIM bit traps.
  x86::Mem psr = cpuField(runtime, offsetof(cpu_t, psr), 4);
  x86::Gp p = ra.ensureReg(psrValue, PsrColour);
  as.mov(p.r32(), psr);
  as.lea(x86::eax, x86::ptr(p, save ? -1 : 1));
  as.and_(x86::eax, Imm(WindowMask));
  x86::Gp row = ra.ensureReg(window, WindowColour);
  as.mov(row.r32(), cpuField(runtime, offsetof(cpu_t, wim), 4));
  as.bt(row.r32(), x86::eax);
  as.jc(trapLabel);
  // The trap's call lies with the block's cold code, past its usual path.
  Section *hot = as.currentSection();
  if (hot != runtime.coldSection)
    runtime.enterColdSection();
  as.bind(trapLabel);
  emitTrapCall(runtime, state, save ? TrapWindowOverflow : TrapWindowUnderflow,
               TrapLiveRegs);
  as.jmp(enter);
  as.section(hot);

  as.bind(enter);
  as.and_(p.r32(), Imm(~WindowMask));
  as.or_(p.r32(), x86::eax);
  as.mov(psr, p.r32());
  as.shl(x86::eax, 8);
  as.lea(row, x86::ptr(runtime.regalloc.cpuReg, x86::rax, 0,
                       int32_t(offsetof(cpu_t, gpr_map))));
  as.mov(cpuField(runtime, offsetof(cpu_t, gpr_map_win), 8), row);
  as.mov(runtime.regalloc.windowInsReg, x86::qword_ptr(row, 8 * 24));
  as.mov(runtime.regalloc.windowOutsReg, x86::qword_ptr(row, 8 * 8));
  if (rd)
    target.emitGprStore(rd, s);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_save_ri(Runtime &runtime, InstructionState &state) {
  emitWindowChange(runtime, state, true, true);
}
void emit_save_rr(Runtime &runtime, InstructionState &state) {
  emitWindowChange(runtime, state, true, false);
}
void emit_restore_ri(Runtime &runtime, InstructionState &state) {
  emitWindowChange(runtime, state, false, true);
}
void emit_restore_rr(Runtime &runtime, InstructionState &state) {
  emitWindowChange(runtime, state, false, false);
}

} // namespace emugen
