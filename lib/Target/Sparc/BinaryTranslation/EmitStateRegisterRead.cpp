//===- EmitStateRegisterRead.cpp - rd of Y, PSR, WIM and TBR --------------===//
//
// The register's word from the record into rd. The PSR is read with icc
// merged in from HostFlags (N bit 7 to 23, Z bit 6 to 22, V bit 11 to 21, C
// bit 0 to 20). The privileged reads test PSR.S each time the code runs
// and take privileged_instruction in user mode before rd is written.
// rd %y keeps the held registers' rules (HeldRegisters.h): Y goes into a
// host register that then holds rd, left unstored where the table allows,
// so that a loop dividing by a constant (umul, then rd %y) keeps its
// registers held.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/BinaryTranslation/EmitSequences.h"
#include "Target/Sparc/BinaryTranslation/Emitters.h"
#include "Target/Sparc/Semantics/Operands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

using namespace asmjit;
using namespace vorn::sparc::sem;

namespace emugen {

namespace {

enum class Source { Psr, Wim, Tbr };

void emitRead(Runtime &runtime, InstructionState &state, Source source) {
  x86::Assembler &as = runtime.assembler;
  Regalloc &ra = runtime.regalloc;
  constexpr unsigned ValueColour = 3, BitColour = 8;
  constexpr uint64_t TrapLiveRegs = 0xff;

  Label read = as.newLabel();
  uint32_t w = state.instr;
  Value value = ra.allocVirtualRegister(RS_32, ValueColour);
  Value bit = ra.allocVirtualRegister(RS_32, BitColour);
  runtime.assembler.startInstruction();

  as.test(cpuField(runtime, offsetof(cpu_t, psr), 4), Imm(PsrS));
  as.jne(read);
  emitTrapCall(runtime, state, TrapPrivilegedInstruction, TrapLiveRegs);
  as.bind(read);
  static const size_t fields[] = {offsetof(cpu_t, psr), offsetof(cpu_t, wim),
                                  offsetof(cpu_t, tbr)};
  x86::Gp v = ra.ensureReg(value, ValueColour);
  as.mov(v, cpuField(runtime, fields[unsigned(source)], 4));
  if (source == Source::Psr) {
    struct Move {
      uint32_t flag;
      unsigned shift;
    };
    static const Move icc[] = {
        {uint32_t(HostFlagN), 23 - __builtin_ctz(HostFlagN)},
        {uint32_t(HostFlagZ), 22 - __builtin_ctz(HostFlagZ)},
        {uint32_t(HostFlagV), 21 - __builtin_ctz(HostFlagV)},
        {uint32_t(HostFlagC), 20 - __builtin_ctz(HostFlagC)}};
    x86::Gp b = ra.ensureReg(bit, BitColour);
    runtime.target.iccToRecord();
    as.mov(x86::rax, hostFlags(runtime));
    for (const Move &m : icc) {
      as.mov(b, x86::eax);
      as.and_(b, Imm(m.flag));
      as.shl(b, m.shift);
      as.or_(v, b);
    }
  }
  runtime.target.emitGprStore(rdField(w), v);
  ra.resetVirtualRegisters();
}

void emitReadY(Runtime &runtime, InstructionState &state) {
  x86::Assembler &as = runtime.assembler;
  BTTargetInfo &target = runtime.target;
  HeldRegisters &held = target.held;
  constexpr unsigned ValueColour = 3;

  uint32_t w = state.instr;
  unsigned rd = rdField(w);
  held.chooseHosts(uint16_t(1u << ValueColour), 0,
                   BTTargetInfo::guestRegistersWritten(w));
  held.active = held.allowed;
  runtime.assembler.startInstruction();
  // A host that holds rd alone takes the new value in its place.
  unsigned id = held.hostFor(ValueColour, rd ? int(rd) : HeldRegisters::None);
  if (rd != 0 && held.guestsIn(id) == 1u << rd)
    held.forget(rd);
  target.releaseHost(id);
  x86::Gp v = runtime.regalloc.mapColor(RS_32, id);
  as.mov(v, cpuField(runtime, offsetof(cpu_t, asr), 4));
  bool deferred = rd != 0 && held.mayHoldDirty(id);
  if (!deferred)
    target.emitGprStore(rd, v);
  held.forget(rd);
  if (deferred)
    held.holdDirty(rd, id);
  else
    held.hold(rd, id);
  held.kept = held.active;
  held.active = false;
}

} // namespace

void emit_rdy(Runtime &runtime, InstructionState &state) {
  emitReadY(runtime, state);
}
void emit_rdpsr(Runtime &runtime, InstructionState &state) {
  emitRead(runtime, state, Source::Psr);
}
void emit_rdwim(Runtime &runtime, InstructionState &state) {
  emitRead(runtime, state, Source::Wim);
}
void emit_rdtbr(Runtime &runtime, InstructionState &state) {
  emitRead(runtime, state, Source::Tbr);
}

} // namespace emugen
