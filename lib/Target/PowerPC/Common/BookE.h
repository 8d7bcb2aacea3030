//===- BookE.h - The interrupts by their Book-E names ---------------------===//
//
// The shared code raises every interrupt by these names. Each interrupt
// kind has a deferred form, which only changes the architectural state
// (save/restore pair, MSR, syndrome registers, pc at the vector) and
// returns, and an immediate form ("...Now"), which then abandons the
// instruction being executed: trap-entry notification, i_pc to RebindPC,
// one step counted and a long jump with code 0. The immediate forms need
// i_pc and Steps written back by the interpreter beforehand.
//
// Each variant delivers the deferred forms: the e500 by Book-E
// (e500/BookE.cpp), the 750 at its classic vectors
// (ppc750/ClassicInterrupts.cpp). The trap-entry step and the immediate
// forms the shared instruction semantics use are shared
// (InterruptEntry.cpp); those of the kinds only the e500 raises are its.
//
// Interrupt numbers are the IVOR numbers (0-15, 32-42).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_BOOKE_H
#define VORN_TARGET_POWERPC_COMMON_BOOKE_H

#include "Target/PowerPC/Common/PowerPCCpu.h"
#include "vorn/Compiler.h"

#include <cstdint>

enum BookEInterrupt : int {
  IntCriticalInput = 0,
  IntMachineCheck = 1,
  IntDataStorage = 2,
  IntInstructionStorage = 3,
  IntExternalInput = 4,
  IntAlignment = 5,
  IntProgram = 6,
  IntFPUnavailable = 7,
  IntSyscall = 8,
  IntAuxProcUnavailable = 9,
  IntDecrementer = 10,
  IntFixedIntervalTimer = 11,
  IntWatchdogTimer = 12,
  IntDataTLBError = 13,
  IntInstructionTLBError = 14,
  IntDebug = 15,
  IntSpeApuUnavailable = 32,
  IntEmbeddedFPData = 33,
  IntEmbeddedFPRound = 34
};

void emu__raiseCriticalInput(cpu_t *cpu);
void emu__raiseMachineCheck(cpu_t *cpu);
void emu__raiseDataStorage(cpu_t *cpu, uint32_t ea, uint32_t esr);
void emu__raiseInstructionStorage(cpu_t *cpu, uint32_t esr);
void emu__raiseExternalInput(cpu_t *cpu);
void emu__raiseAlignmentInterrupt(cpu_t *cpu, uint32_t ea, uint32_t esr);
/// \p reason is the 4-bit program reason; it lands in ESR bits 27-24.
void emu__raiseProgramInterrupt(cpu_t *cpu, uint32_t reason);
void emu__raiseFPUnavailable(cpu_t *cpu);
void emu__raiseSyscall(cpu_t *cpu);
void emu__raiseAuxProcUnavailable(cpu_t *cpu);
void emu__raiseDecrementer(cpu_t *cpu);
/// The asserted decrementer taken between instructions: SRR0 = the next
/// instruction; TSR is not changed.
void emu__takeDecrementer(cpu_t *cpu);
void emu__raiseFixedIntervalTimer(cpu_t *cpu);
void emu__raiseWatchdogTimer(cpu_t *cpu);
void emu__raiseDataTLBError(cpu_t *cpu, uint32_t ea, uint32_t esr);
void emu__raiseInstructionTLBError(cpu_t *cpu);
void emu__raiseSpeApuUnavailable(cpu_t *cpu);
void emu__raiseEmbeddedFPDataInterrupt(cpu_t *cpu);
void emu__raiseEmbeddedFPRoundInterrupt(cpu_t *cpu);

VORN_NORETURN void emu__raiseCriticalInputNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseMachineCheckNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseDataStorageNow(cpu_t *cpu, uint32_t ea,
                                            uint32_t esr);
VORN_NORETURN void emu__raiseInstructionStorageNow(cpu_t *cpu, uint32_t esr);
VORN_NORETURN void emu__raiseExternalInputNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseAlignmentInterruptNow(cpu_t *cpu, uint32_t ea,
                                                   uint32_t esr);
VORN_NORETURN void emu__raiseProgramInterruptNow(cpu_t *cpu, uint32_t reason);
VORN_NORETURN void emu__raiseFPUnavailableNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseSyscallNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseAuxProcUnavailableNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseDecrementerNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseFixedIntervalTimerNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseWatchdogTimerNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseDataTLBErrorNow(cpu_t *cpu, uint32_t ea,
                                             uint32_t esr);
VORN_NORETURN void emu_raiseInstructionTLBErrorNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseSpeApuUnavailableNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseEmbeddedFPDataInterruptNow(cpu_t *cpu);
VORN_NORETURN void emu__raiseEmbeddedFPRoundInterruptNow(cpu_t *cpu);

/// Accepts an asserted external or critical input (the variant's
/// acceptance); the only routine here that wakes an idling processor.
void emu__raiseIrq(cpu_t *cpu);
/// The trap-entry step: notification, rebind, one step, long jump code 0.
VORN_NORETURN void emu__raiseTrap(cpu_t *cpu, int number);
/// The trap-entry step without the step and the jump; returns 0.
int emu__raiseTrapWithoutJmp(cpu_t *cpu, int number);

/// Defines the immediate form of a deferred one: the deferred form, then
/// the trap-entry step.
#define VORN_PPC_IMMEDIATE(Name, Number, Params, Args)                         \
  void Name##Now Params {                                                      \
    Name Args;                                                                 \
    emu__raiseTrap(cpu, Number);                                               \
  }

void emu__setSRR1ForProgramTrap(cpu_t *cpu, uint32_t nibble);
void emu__setSRR1ForAlignmentOrFloatingPointOrSystemTrap(cpu_t *cpu);
void emu__setSRR1ForInstructionStorage(cpu_t *cpu, bool isAccessDenied,
                                       bool noExec, bool ptegMiss);

#endif
