//===- EmitSwap.cpp - swap and ldstub: memory exchanged atomically --------===//
//
// Other processors may run on other host threads over the same memory, so
// the exchange is atomic on the host too; it is one call out, which
// exchanges the host word itself (page data holds target words in host
// order, so no byte is reordered) on a page the memory system lets it
// reach, else makes the locking read and the unlocking write, which hold
// the memory space's lock between them. A word of this processor's code
// that it rewrites loses its decoded and translated forms; when this
// block is among them, the call leaves it after the instruction. The value
// of rd is read before the call, which takes mem_address_not_aligned for a
// misaligned word before any access, so nothing changes.
//
// ldstub is the same exchange on a byte with 0xFF in place of rd's value:
// no alignment to test, and the old byte zero-extended into rd.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Operands.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

constexpr int NoRegister = -1;
constexpr uint64_t ExchangeLiveRegs = 0x61ff;

struct SwapShape {
  bool byte; ///< ldstub: the byte exchanged with 0xFF, rd not read
  unsigned rs1Colour;
  int rs2Colour; ///< NoRegister: simm13
};

void emitSwap(Runtime &runtime, InstructionState &state,
              const SwapShape &shape) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  BTTargetInfo &target = runtime.target;
  constexpr unsigned AddressColour = 8, DataColour = 13, ResultColour = 3;

  VORN_ASSERT(target.stepsInRecord && DataColour == BTTargetInfo::StepsHost,
              "a block with a swap keeps its steps in the record");
  uint32_t w = state.instr;
  bool immediate = shape.rs2Colour == NoRegister;
  Value rs1 = ra.allocVirtualRegister(RS_32, shape.rs1Colour);
  Value rs2;
  if (!immediate)
    rs2 = ra.allocVirtualRegister(RS_32, unsigned(shape.rs2Colour));
  Value address = ra.allocVirtualRegister(RS_32, AddressColour);
  Value data = ra.allocVirtualRegister(RS_32, DataColour);
  Value result = ra.allocVirtualRegister(RS_32, ResultColour);
  runtime.assembler.startInstruction();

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
  if (shape.byte)
    as.mov(value, Imm(0xff));
  else
    target.emitGprLoad(value, rdField(w));

  x86::Gp old = ra.ensureReg(result, ResultColour);
  target.emitExchange(state, shape.byte ? RS_8 : RS_32, old, ea, value,
                      ExchangeLiveRegs);
  target.emitGprStore(rdField(w), old);
  ra.resetVirtualRegisters();
}

} // namespace

void emit_swap_ri(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {false, 3, NoRegister});
}
void emit_swap_rr(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {false, 9, 3});
}

void emit_ldstub_ri(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {true, 3, NoRegister});
}
void emit_ldstub_rr(Runtime &runtime, InstructionState &state) {
  emitSwap(runtime, state, {true, 9, 3});
}

} // namespace emugen
