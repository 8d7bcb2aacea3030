//===- BookE.cpp - The e500's Book-E interrupt delivery -------------------===//
//
// One delivery: the return address and the old MSR into SRR0/SRR1 (or
// CSRR0/CSRR1), the MSR reduced to a kept mask, the syndrome updates
// (DEAR before ESR), then pc = (IVPR & 0xFFFF0000) | IVOR[n]. The
// immediate forms of the kinds only the e500 raises are here too; those of
// the shared instruction semantics are with the trap-entry step.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/BookE.h"

#include "Target/PowerPC/Common/E500Cpu.h"

using vorn::powerpc::currentPc;
using vorn::powerpc::e500Cpu;

namespace {

enum class Save { Srr, Csrr };

struct Kind {
  unsigned Ivor; ///< element of E500Cpu::ivor
  Save Into;
  bool AfterInstruction; ///< the return address is pc + 4
  uint32_t Kept;         ///< MSR bits kept
};

constexpr Kind CriticalInput{0, Save::Csrr, true, MsrME};
constexpr Kind MachineCheck{1, Save::Csrr, true, 0};
constexpr Kind DataStorage{2, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind InstructionStorage{3, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind ExternalInput{4, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind Alignment{5, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind Program{6, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind FPUnavailable{7, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind Syscall{8, Save::Srr, true, MsrKeptOnInterrupt};
constexpr Kind AuxProcUnavailable{9, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind Decrementer{10, Save::Srr, true, MsrKeptOnInterrupt};
/// The decrementer taken at an instruction boundary returns to the
/// instruction it came before.
constexpr Kind DecrementerAtBoundary{10, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind FixedIntervalTimer{11, Save::Srr, true, MsrKeptOnInterrupt};
constexpr Kind WatchdogTimer{12, Save::Csrr, true, MsrME};
constexpr Kind DataTLBError{13, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind InstructionTLBError{14, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind SpeApuUnavailable{16, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind EmbeddedFPData{17, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind EmbeddedFPRound{18, Save::Srr, false, MsrKeptOnInterrupt};

/// Steps a to c of a delivery; the vector is set by finish.
void enter(cpu_t *cpu, const Kind &k) {
  uint32_t pc = currentPc(cpu);
  uint32_t ret = k.AfterInstruction ? pc + 4 : pc;
  uint32_t *pair = k.Into == Save::Srr ? cpu->srr : e500Cpu(cpu)->csrr;
  pair[0] = ret;
  pair[1] = cpu->msr;
  // WE is never kept, so the MSR write cannot enter the wait state.
  cpu->msr &= k.Kept;
}

void finish(cpu_t *cpu, const Kind &k) {
  const E500Cpu *e = e500Cpu(cpu);
  cpu->pc = (e->ivpr & 0xffff0000u) | e->ivor[k.Ivor];
}

void deliver(cpu_t *cpu, const Kind &k) {
  enter(cpu, k);
  finish(cpu, k);
}

/// MAS0 proposal after an instruction TLB miss.
void proposeVictim(cpu_t *cpu) {
  E500Cpu *e = e500Cpu(cpu);
  if (((e->mas[4] >> 28) & 3) != 0)
    return;
  uint32_t nv = e->mmu.tlb0_nv;
  e->mas[0] = (e->mas[0] & ~0x000f0003u) | (nv << 16) | ((nv + 1) & 3);
}

} // namespace

void emu__raiseCriticalInput(cpu_t *cpu) { deliver(cpu, CriticalInput); }
void emu__raiseMachineCheck(cpu_t *cpu) {
  deliver(cpu, MachineCheck);
  e500Cpu(cpu)->esr = 0;
}
void emu__raiseDataStorage(cpu_t *cpu, uint32_t ea, uint32_t esr) {
  deliver(cpu, DataStorage);
  e500Cpu(cpu)->dear = ea;
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseInstructionStorage(cpu_t *cpu, uint32_t esr) {
  deliver(cpu, InstructionStorage);
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseExternalInput(cpu_t *cpu) { deliver(cpu, ExternalInput); }
void emu__raiseAlignmentInterrupt(cpu_t *cpu, uint32_t ea, uint32_t esr) {
  deliver(cpu, Alignment);
  e500Cpu(cpu)->dear = ea;
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseProgramInterrupt(cpu_t *cpu, uint32_t reason) {
  deliver(cpu, Program);
  e500Cpu(cpu)->esr = reason << 24;
}
void emu__raiseFPUnavailable(cpu_t *cpu) { deliver(cpu, FPUnavailable); }
void emu__raiseSyscall(cpu_t *cpu) { deliver(cpu, Syscall); }
void emu__raiseAuxProcUnavailable(cpu_t *cpu) {
  deliver(cpu, AuxProcUnavailable);
}
void emu__raiseDecrementer(cpu_t *cpu) {
  deliver(cpu, Decrementer);
  e500Cpu(cpu)->tsr |= 0x08000000u;
}
void emu__takeDecrementer(cpu_t *cpu) { deliver(cpu, DecrementerAtBoundary); }
void emu__raiseFixedIntervalTimer(cpu_t *cpu) {
  deliver(cpu, FixedIntervalTimer);
  e500Cpu(cpu)->tsr |= 0x04000000u;
}
void emu__raiseWatchdogTimer(cpu_t *cpu) {
  deliver(cpu, WatchdogTimer);
  e500Cpu(cpu)->tsr |= 0x40000000u;
}
void emu__raiseDataTLBError(cpu_t *cpu, uint32_t ea, uint32_t esr) {
  deliver(cpu, DataTLBError);
  e500Cpu(cpu)->dear = ea;
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseInstructionTLBError(cpu_t *cpu) {
  enter(cpu, InstructionTLBError);
  proposeVictim(cpu);
  finish(cpu, InstructionTLBError);
}
void emu__raiseSpeApuUnavailable(cpu_t *cpu) {
  deliver(cpu, SpeApuUnavailable);
  e500Cpu(cpu)->esr = EsrSPE;
}
void emu__raiseEmbeddedFPDataInterrupt(cpu_t *cpu) {
  deliver(cpu, EmbeddedFPData);
  e500Cpu(cpu)->esr = EsrSPE;
}
void emu__raiseEmbeddedFPRoundInterrupt(cpu_t *cpu) {
  deliver(cpu, EmbeddedFPRound);
  e500Cpu(cpu)->esr = EsrSPE;
}

VORN_PPC_IMMEDIATE(emu__raiseCriticalInput, IntCriticalInput, (cpu_t * cpu),
                   (cpu))
VORN_PPC_IMMEDIATE(emu__raiseMachineCheck, IntMachineCheck, (cpu_t * cpu),
                   (cpu))
VORN_PPC_IMMEDIATE(emu__raiseDataStorage, IntDataStorage,
                   (cpu_t * cpu, uint32_t ea, uint32_t esr), (cpu, ea, esr))
VORN_PPC_IMMEDIATE(emu__raiseInstructionStorage, IntInstructionStorage,
                   (cpu_t * cpu, uint32_t esr), (cpu, esr))
VORN_PPC_IMMEDIATE(emu__raiseExternalInput, IntExternalInput, (cpu_t * cpu),
                   (cpu))
VORN_PPC_IMMEDIATE(emu__raiseAuxProcUnavailable, IntAuxProcUnavailable,
                   (cpu_t * cpu), (cpu))
VORN_PPC_IMMEDIATE(emu__raiseDecrementer, IntDecrementer, (cpu_t * cpu), (cpu))
VORN_PPC_IMMEDIATE(emu__raiseFixedIntervalTimer, IntFixedIntervalTimer,
                   (cpu_t * cpu), (cpu))
VORN_PPC_IMMEDIATE(emu__raiseWatchdogTimer, IntWatchdogTimer, (cpu_t * cpu),
                   (cpu))
VORN_PPC_IMMEDIATE(emu__raiseDataTLBError, IntDataTLBError,
                   (cpu_t * cpu, uint32_t ea, uint32_t esr), (cpu, ea, esr))

void emu_raiseInstructionTLBErrorNow(cpu_t *cpu) {
  emu__raiseInstructionTLBError(cpu);
  emu__raiseTrap(cpu, IntInstructionTLBError);
}
