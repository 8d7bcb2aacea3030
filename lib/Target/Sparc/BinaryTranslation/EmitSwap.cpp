//===- EmitSwap.cpp - swap and ldstub: memory exchanged atomically --------===//
//
// Other processors may run on other host threads over the same memory, so
// the exchange is atomic on the host too: on a page that the memory system
// lets translated code reach directly, one xchg with the host word (locked
// by itself; page data holds target words in host order, so no byte is
// reordered); elsewhere the locking read and the unlocking write, which
// hold the memory space's lock between them. The value of rd is read
// before any access, and a misaligned address takes
// mem_address_not_aligned before the probe, so nothing changes. The two
// paths and their join are fixed host code, written out here rather than
// through the value context.
//
// ldstub is the same exchange on a byte with 0xFF in place of rd's value:
// no alignment to test, the byte at offset ^ 3 of the host page (target
// words in host order), and the old byte zero-extended into rd.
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

constexpr int NoRegister = -1;
constexpr uint64_t ProbeLiveRegs = 0x7df7;
constexpr uint64_t LockedPairLiveRegs = 0x61ff;

struct SwapShape {
  bool byte; ///< ldstub: the byte exchanged with 0xFF, rd not read
  unsigned rs1Colour;
  int rs2Colour; ///< NoRegister: simm13
  unsigned pageColour;
};

void emitSwap(Runtime &runtime, InstructionState &state,
              const SwapShape &shape) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned AddressColour = 8, DataColour = 13, OffsetColour = 3,
                     HostAddressColour = 8, OldColour = 3, ResultColour = 3;

  VORN_ASSERT(target.stepsInRecord && DataColour == BTTargetInfo::StepsHost,
              "a block with a swap keeps its steps in the record");
  state.instrLabel = as.newLabel();
  Label fast = as.newLabel();
  Label slow = as.newLabel();
  Label join = as.newLabel();
  Label aligned = as.newLabel();
  uint32_t w = state.instr;
  bool immediate = shape.rs2Colour == NoRegister;
  Value rs1 = ra.allocVirtualRegister(RS_32, shape.rs1Colour);
  Value rs2;
  if (!immediate)
    rs2 = ra.allocVirtualRegister(RS_32, unsigned(shape.rs2Colour));
  Value address = ra.allocVirtualRegister(RS_32, AddressColour);
  Value data = ra.allocVirtualRegister(RS_32, DataColour);
  Value page = ra.allocVirtualRegister(RS_64, shape.pageColour);
  Value offset = ra.allocVirtualRegister(RS_32, OffsetColour);
  Value hostAddress = ra.allocVirtualRegister(RS_64, HostAddressColour);
  Value exchanged = ra.allocVirtualRegister(RS_32, OldColour);
  Value slowOld = ra.allocVirtualRegister(RS_32, OldColour);
  Value result = ra.allocVirtualRegister(RS_32, ResultColour);
  as.bind(state.instrLabel);

  // The effective address: rs1 + simm13, or a copy of rs2 plus rs1.
  x86::Gp a = ra.ensureReg(rs1, shape.rs1Colour);
  target.emitGprLoad(a, rs1Field(w));
  x86::Gp ea;
  if (immediate) {
    ea = ra.ensureCopyReg(address, AddressColour, shape.rs1Colour);
    ra.unlock(ea);
    as.add(ea, Imm(int32_t(simm13(w))));
  } else {
    x86::Gp b = ra.ensureReg(rs2, unsigned(shape.rs2Colour));
    target.emitGprLoad(b, rs2Field(w));
    ea = ra.ensureCopyReg(address, AddressColour, unsigned(shape.rs2Colour));
    ra.unlock(ea);
    as.add(ea, a);
  }
  ra.bind(address, ea);
  x86::Gp value = ra.ensureReg(data, DataColour);
  if (shape.byte) {
    as.mov(value, Imm(0xff));
  } else {
    target.emitGprLoad(value, rdField(w));
    as.test(ea, Imm(3));
    as.je(aligned);
    emitTrapCall(runtime, state, TrapMisaligned, ProbeLiveRegs);
    as.bind(aligned);
  }

  x86::Gp p = ra.ensureReg(page, shape.pageColour);
  target.emitMemProbe(state, p, ea, ProbeLiveRegs);
  as.mov(x86::rax, 0);
  as.cmp(p, x86::rax);
  as.je(slow);

  as.bind(fast);
  x86::Gp o = ra.ensureCopyReg(offset, OffsetColour, AddressColour);
  ra.unlock(o);
  as.and_(o, Imm(0xfff));
  if (shape.byte)
    as.xor_(o, Imm(3));
  ra.bind(offset, o);
  x86::Gp host = ra.ensureCopyReg(hostAddress, HostAddressColour,
                                  shape.pageColour);
  ra.unlock(host);
  as.add(host, o.r64());
  ra.bind(hostAddress, host);
  x86::Gp old = ra.ensureCopyReg(exchanged, OldColour, DataColour);
  ra.unlock(old);
  // The copy of 0xFF has its upper bits clear: the old byte is zero-extended.
  if (shape.byte)
    as.xchg(x86::byte_ptr(host), old.r8());
  else
    as.xchg(x86::dword_ptr(host), old);
  ra.bind(exchanged, old);
  ra.bindBlockArg(result, exchanged, ResultColour, OldColour);
  as.jmp(join);

  as.bind(slow);
  x86::Gp read = ra.ensureReg(slowOld, OldColour);
  RegSize size = shape.byte ? RS_8 : RS_32;
  target.emitLockingMemLoad(state, size, read, ea, LockedPairLiveRegs);
  target.emitUnlockingMemStore(state, size, ea, value, LockedPairLiveRegs);
  ra.bindBlockArg(result, slowOld, ResultColour, OldColour);

  as.bind(join);
  target.emitGprStore(rdField(w), ra.ensureReg(result, ResultColour));
  ra.resetVirtualRegisters();
}

} // namespace

void emit_swap_ri(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {false, 3, NoRegister, 11});
}
void emit_swap_rr(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {false, 9, 3, 10});
}

void emit_ldstub_ri(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {true, 3, NoRegister, 11});
}
void emit_ldstub_rr(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {true, 9, 3, 10});
}

} // namespace emugen
