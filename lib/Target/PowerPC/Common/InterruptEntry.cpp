//===- InterruptEntry.cpp - Trap entry and the shared immediate forms -----===//
//
// What follows the variant's deferred delivery of an interrupt raised
// while an instruction runs, for the kinds the shared instruction
// semantics raise; and the SRR1 helpers of the classic format.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/PublishedSteps.h"
#include "Target/PowerPC/Common/BookE.h"

#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"

#include <csetjmp>

int emu__raiseTrapWithoutJmp(cpu_t *cpu, int number) {
  emu__callTrapNotifyer(cpu, uint32_t(number));
  cpu->i_pc = &cpu->RebindPC;
  return 0;
}

void emu__raiseTrap(cpu_t *cpu, int number) {
  emu__raiseTrapWithoutJmp(cpu, number);
  vorn::cpu::addSteps(cpu->Super.Super, 1);
  vorn_longjmp(&cpu->Super.jmpbuf, 0);
}

VORN_PPC_IMMEDIATE(emu__raiseAlignmentInterrupt, IntAlignment,
                   (cpu_t * cpu, uint32_t ea, uint32_t esr), (cpu, ea, esr))
VORN_PPC_IMMEDIATE(emu__raiseProgramInterrupt, IntProgram,
                   (cpu_t * cpu, uint32_t reason), (cpu, reason))
VORN_PPC_IMMEDIATE(emu__raiseFPUnavailable, IntFPUnavailable, (cpu_t * cpu),
                   (cpu))
VORN_PPC_IMMEDIATE(emu__raiseSyscall, IntSyscall, (cpu_t * cpu), (cpu))
VORN_PPC_IMMEDIATE(emu__raiseSpeApuUnavailable, IntSpeApuUnavailable,
                   (cpu_t * cpu), (cpu))
VORN_PPC_IMMEDIATE(emu__raiseEmbeddedFPDataInterrupt, IntEmbeddedFPData,
                   (cpu_t * cpu), (cpu))
VORN_PPC_IMMEDIATE(emu__raiseEmbeddedFPRoundInterrupt, IntEmbeddedFPRound,
                   (cpu_t * cpu), (cpu))

void emu__raiseIrq(cpu_t *cpu) { vorn::powerpc::ppcIrq(cpu); }

// SRR1 in the classic format: MSR AND 0x87C0FFFF with the cause bits; the
// instruction storage causes only while MSR[IS] (the classic MSR[IR]).
void emu__setSRR1ForProgramTrap(cpu_t *cpu, uint32_t nibble) {
  cpu->srr[1] = (cpu->msr & 0x87c0ffffu) | (nibble << 17);
}
void emu__setSRR1ForAlignmentOrFloatingPointOrSystemTrap(cpu_t *cpu) {
  cpu->srr[1] = cpu->msr & 0x87c0ffffu;
}
void emu__setSRR1ForInstructionStorage(cpu_t *cpu, bool isAccessDenied,
                                       bool noExec, bool ptegMiss) {
  uint32_t v = cpu->msr & 0x87c0ffffu;
  if (cpu->msr & MsrIS) {
    if (ptegMiss)
      v |= 0x40000000u;
    if (noExec)
      v |= 0x10000000u;
    if (isAccessDenied)
      v |= 0x08000000u;
  }
  cpu->srr[1] = v;
}
