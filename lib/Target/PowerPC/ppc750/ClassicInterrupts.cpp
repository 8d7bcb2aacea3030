//===- ClassicInterrupts.cpp - Interrupt delivery of the 750 --------------===//

#include "Target/PowerPC/ppc750/ClassicInterrupts.h"

#include "Target/Common/PublishedSteps.h"
#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"
#include "Target/PowerPC/Common/VariantHooks.h"

#include "vorn/Logging.h"

#include <csetjmp>

namespace vorn {
namespace powerpc {
namespace ppc750 {

namespace {

/// How one interrupt saves and what it keeps.
struct Entry {
  uint32_t Vector;
  bool AfterInstruction; ///< SRR0 is the address after the current one
  bool MaskedSrr1;       ///< SRR1 takes MSR & Srr1CopyMask
  uint32_t Kept;         ///< MSR bits kept
};

// The decrementer is taken between instructions: its return address is
// the instruction not yet executed.
const Entry Entries[] = {
    {VecSystemReset, true, false, MsrME},
    {VecMachineCheck, true, false, 0},
    {VecDataStorage, false, false, ClassicKeepMask},
    {VecDataSegment, false, false, ClassicKeepMask},
    {VecInstructionStorage, false, false, ClassicKeepMask},
    {VecInstructionSegment, false, false, ClassicKeepMask},
    {VecExternalInput, false, false, ClassicKeepMask},
    {VecAlignment, false, true, ClassicKeepMask},
    {VecProgram, false, true, ClassicKeepMask},
    {VecFPUnavailable, false, true, ClassicKeepMask},
    {VecDecrementer, false, false, ClassicKeepMask},
    {VecHypervisorDecrementer, true, false, ClassicKeepMask},
    {VecSyscall, true, true, ClassicKeepMask},
    {VecTrace, true, false, ClassicKeepMask},
    {VecPerformanceMonitor, true, false, ClassicKeepMask},
};

const Entry *entryOf(uint32_t vector) {
  for (const Entry &e : Entries)
    if (e.Vector == vector)
      return &e;
  return nullptr;
}

uint32_t vectorAddress(uint32_t oldMsr, uint32_t vector) {
  return (oldMsr & MsrIP) ? (HighVectorBase | vector) : vector;
}

/// The state change of an entry without its notification.
void deliver(cpu_t *cpu, const Entry &e, uint32_t cause) {
  uint32_t pc = currentPc(cpu);
  uint32_t old = cpu->msr;
  cpu->srr[0] = e.AfterInstruction ? pc + 4 : pc;
  cpu->srr[1] = (e.MaskedSrr1 ? old & Srr1CopyMask : old) | (cause << 17);
  cpu->msr = old & e.Kept;
  cpu->pc = vectorAddress(old, e.Vector);
  if (((old ^ cpu->msr) & (MsrIR | MsrDR | MsrPR)) != 0)
    invalidateBothAtcs(cpu);
}

/// The classic cause nibble of a Book-E program reason.
uint32_t programCause(uint32_t reason) {
  switch (reason) {
  case EsrPIL >> 24: return ProgramIllegal;
  case EsrPPR >> 24: return ProgramPrivileged;
  case EsrPTR >> 24: return ProgramTrap;
  case ReasonFloatingPointEnabled: return ProgramFloatingPoint;
  default: return 0;
  }
}

} // namespace

bool enterInterrupt(cpu_t *cpu, uint32_t vector, uint32_t cause) {
  const Entry *e = entryOf(vector);
  if (!e)
    return false;
  emu__callTrapNotifyer(cpu, vector);
  deliver(cpu, *e, vector == VecProgram ? cause & 0xF : 0);
  return true;
}

void trapByVector(cpu_t *cpu, uint32_t vector) {
  if (!enterInterrupt(cpu, vector))
    vorn_logError(objectOf(cpu), "unknown trap %u cannot be raised", vector);
}

int genericTrapEntry(cpu_t *cpu, uint32_t trapid) {
  uint32_t v = trapid & ~0xFu;
  emu__callTrapNotifyer(cpu, v);
  uint32_t pc = currentPc(cpu);
  uint32_t old = cpu->msr;
  uint32_t srr1 = old & Srr1CopyMask;
  if (v == VecProgram)
    srr1 |= (trapid & 0xF) << 17;
  if (v == VecInstructionStorage)
    srr1 |= cpu->srr[1] & 0x58000000u; // the fetch path's cause bits
  cpu->srr[1] = srr1;
  cpu->srr[0] = v == VecSyscall ? pc + 4 : pc;
  cpu->msr = old & ~GenericClearMask;
  cpu->pc = vectorAddress(cpu->msr, v);
  cpu->i_pc = &cpu->RebindPC;
  if (((old ^ cpu->msr) & (MsrIR | MsrDR | MsrPR)) != 0)
    invalidateBothAtcs(cpu);
  return 0;
}

void genericTrapEntryNow(cpu_t *cpu, uint32_t trapid) {
  genericTrapEntry(cpu, trapid);
  vorn::cpu::addSteps(cpu->Super.Super, 1);
  vorn_longjmp(&cpu->Super.jmpbuf, 0);
}

void setDataStorageDsisr(cpu_t *cpu, Instruction in, bool protection,
                         bool pteMiss, bool store) {
  uint32_t v = 0;
  if ((cpu->msr & MsrDR) && pteMiss)
    v |= 0x40000000u;
  if (protection)
    v |= 0x08000000u;
  if (in == Instruction_lwarx || in == Instruction_ldarx ||
      in == Instruction_stwcx || in == Instruction_stdcx)
    v |= 0x04000000u;
  // A handler tells a write fault from a read fault by this bit.
  if (store || in == Instruction_dcbz || in == Instruction_ecowx)
    v |= 0x02000000u;
  if ((in == Instruction_eciwx || in == Instruction_ecowx) &&
      !(ppc750Cpu(cpu)->ear & 0x80000000u))
    v |= 0x00100000u;
  ppc750Cpu(cpu)->dsisr = v;
}

void setDataStorageDar(cpu_t *cpu, uint32_t ea) {
  ppc750Cpu(cpu)->dar = (ea + 7) & 0xFFFFFFF8u;
}

uint32_t alignmentDsisr(uint32_t inst, AlignmentForm form) {
  uint32_t regs = ((inst >> 21) & 0x1F) << 5 | ((inst >> 16) & 0x1F);
  if (form == AlignmentForm::X)
    return ((inst >> 1) & 3) << 15 | ((inst >> 6) & 1) << 14 |
           ((inst >> 7) & 0xF) << 10 | regs;
  uint32_t v = ((inst >> 26) & 1) << 14 | ((inst >> 27) & 0xF) << 10 | regs;
  if (form == AlignmentForm::DS)
    v |= (inst & 3) << 18;
  return v;
}

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

using namespace vorn::powerpc::ppc750;

// The shared semantics raise their interrupts by the Book-E names; the
// trap entry that follows an immediate form sends the notification.
namespace {
void deliverAt(cpu_t *cpu, uint32_t vector, uint32_t cause = 0) {
  deliver(cpu, *entryOf(vector), cause);
}
} // namespace

void emu__raiseAlignmentInterrupt(cpu_t *cpu, uint32_t, uint32_t) {
  deliverAt(cpu, VecAlignment);
}
void emu__raiseProgramInterrupt(cpu_t *cpu, uint32_t reason) {
  deliverAt(cpu, VecProgram, programCause(reason));
}
void emu__raiseFPUnavailable(cpu_t *cpu) { deliverAt(cpu, VecFPUnavailable); }
void emu__raiseSyscall(cpu_t *cpu) { deliverAt(cpu, VecSyscall); }
// The 750 decodes no SPE or embedded floating-point form; one that ran
// would be an illegal instruction.
void emu__raiseSpeApuUnavailable(cpu_t *cpu) {
  deliverAt(cpu, VecProgram, ProgramIllegal);
}
void emu__raiseEmbeddedFPDataInterrupt(cpu_t *cpu) {
  deliverAt(cpu, VecProgram, ProgramIllegal);
}
void emu__raiseEmbeddedFPRoundInterrupt(cpu_t *cpu) {
  deliverAt(cpu, VecProgram, ProgramIllegal);
}

// Any pending number is the one external input (vector 0x500), held off
// while MSR[EE] is clear; it stays pending until the controller lowers it.
void cpu_acceptInput(cpu_t *cpu) {
  if (cpu->Super.PowerState == voPS_Off || cpu->Irq < 0 || !(cpu->msr & MsrEE))
    return;
  enterInterrupt(cpu, VecExternalInput);
  vorn::powerpc::inputTaken(cpu);
}
void cpu_acceptInputAtBoundary(cpu_t *cpu) { cpu_acceptInput(cpu); }
// The 750 holds its decrementer interrupt itself while MSR[EE] is clear.
bool cpu_decrementerAsserted(const cpu_t *) { return false; }
