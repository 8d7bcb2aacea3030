//===- BookE.cpp - Book-E interrupt delivery ------------------------------===//
//
// One delivery: the return address and the old MSR into SRR0/SRR1 (or
// CSRR0/CSRR1), the MSR reduced to a kept mask, the syndrome updates
// (DEAR before ESR), then pc = (IVPR & 0xFFFF0000) | IVOR[n].
//
// It is shared because the one interpreter of both plug-ins raises every
// interrupt by these names: the immediate forms and the trap-entry step
// serve both variants, and the deferred forms deliver on the e500's record
// unless the variant takes the interrupt itself (cpu_variantInterrupt; the
// 750 takes every one it has). The kinds the 750 lacks (the TLB errors,
// the timers, SPE and embedded floating point) are raised only by the
// e500's forms and MMU.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/BookE.h"

#include "Target/PowerPC/Common/E500Cpu.h"

#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/VariantHooks.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Notifications.h"

#include <csetjmp>

using vorn::powerpc::currentPc;
using vorn::powerpc::e500Cpu;

namespace {

// Chooses the register pair that receives the return address and the old MSR. Srr means the pair
// in cpu_t itself, Csrr the critical pair in the e500 record, so a critical interrupt does not
// overwrite the state saved by an ordinary one.
enum class Save { Srr, Csrr };

// Describes what differs between deliveries, so that enter and finish need no case analysis. Ivor
// is an index into the vector array and not always the interrupt number: SPE unavailable is number
// 32 but uses element 16.
struct Kind {
  unsigned Ivor; ///< element of cpu_t::ivor
  Save Into;
  bool AfterInstruction; ///< the return address is pc + 4
  uint32_t Kept;         ///< MSR bits kept
};

constexpr Kind CriticalInput{0, Save::Csrr, true, MsrME};
// Kept is 0, so the whole MSR is cleared, including the ME bit that the other two critical kinds
// preserve.
constexpr Kind MachineCheck{1, Save::Csrr, true, 0};
// A faulting access returns to the instruction itself, so that it runs again once the handler has
// removed the cause.
constexpr Kind DataStorage{2, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind InstructionStorage{3, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind ExternalInput{4, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind Alignment{5, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind Program{6, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind FPUnavailable{7, Save::Srr, false, MsrKeptOnInterrupt};
// Returns behind the system call instruction; with the address of the instruction itself, the
// return would issue the same call again.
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
// From here on the element and the interrupt number part ways: elements 16 to 18 belong to numbers
// 32 to 34.
constexpr Kind SpeApuUnavailable{16, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind EmbeddedFPData{17, Save::Srr, false, MsrKeptOnInterrupt};
constexpr Kind EmbeddedFPRound{18, Save::Srr, false, MsrKeptOnInterrupt};

/// Steps a to c of a delivery; the vector is set by finish.
void enter(cpu_t *cpu, const Kind &k) {
  // With pc at 0x1000, a kind with AfterInstruction saves 0x1004 and the others save 0x1000. This
  // must be read before finish replaces pc with the vector.
  uint32_t pc = currentPc(cpu);
  uint32_t ret = k.AfterInstruction ? pc + 4 : pc;
  uint32_t *pair = k.Into == Save::Srr ? cpu->srr : e500Cpu(cpu)->csrr;
  pair[0] = ret;
  // The full old MSR has to be saved before the mask below removes bits from it, or the handler
  // could not restore them.
  pair[1] = cpu->msr;
  // WE is never kept, so the MSR write cannot enter the wait state.
  cpu->msr &= k.Kept;
}

// The low half of IVPR is ignored. With IVPR 0x00010000 and an IVOR element of 0x500, pc becomes
// 0x00010500.
void finish(cpu_t *cpu, const Kind &k) {
  const E500Cpu *e = e500Cpu(cpu);
  cpu->pc = (e->ivpr & 0xffff0000u) | e->ivor[k.Ivor];
}

// Leaves DEAR, ESR and TSR alone; the raise functions write those afterwards, as each kind needs.
void deliver(cpu_t *cpu, const Kind &k) {
  enter(cpu, k);
  finish(cpu, k);
}

/// MAS0 proposal after an instruction TLB miss.
void proposeVictim(cpu_t *cpu) {
  E500Cpu *e = e500Cpu(cpu);
  // Only a zero in this two-bit field of MAS4 leads to a proposal; otherwise MAS0 keeps its old
  // value.
  if (((e->mas[4] >> 28) & 3) != 0)
    return;
  uint32_t nv = e->mmu.tlb0_nv;
  // Puts nv at bit 16 and its successor modulo 4 in the two lowest bits, leaving the other MAS0
  // bits as they were. For nv = 1 the fields give 0x00010002, for nv = 3 they give 0x00030000. The
  // counter in tlb0_nv itself is not advanced.
  e->mas[0] = (e->mas[0] & ~0x000f0003u) | (nv << 16) | ((nv + 1) & 3);
}

void notifyTrapEntry(cpu_t *cpu, int number) {
  // An id of zero skips the notification, so the event record is built only when there is
  // something to notify.
  if (int64_t id = cpu->Events[TrapEntryEvent]) {
    vorn_TrapEventInfo info{uint32_t(number), 0, 0};
    vorn_notify(id, &info);
  }
}

} // namespace

// A true result from cpu_variantInterrupt means the variant has done the whole delivery, and
// nothing here may touch the state again. The raise functions that use this hook all ask it first,
// because deliver and the syndrome writes go to the e500's record.
void emu__raiseCriticalInput(cpu_t *cpu) {
  if (!cpu_variantInterrupt(cpu, IntCriticalInput, 0))
    deliver(cpu, CriticalInput);
}
void emu__raiseMachineCheck(cpu_t *cpu) {
  if (cpu_variantInterrupt(cpu, IntMachineCheck, 0))
    return;
  deliver(cpu, MachineCheck);
  e500Cpu(cpu)->esr = 0;
}
// The hook is given the address but not the syndrome value, which is used on the e500 path only.
void emu__raiseDataStorage(cpu_t *cpu, uint32_t ea, uint32_t esr) {
  if (cpu_variantInterrupt(cpu, IntDataStorage, ea))
    return;
  deliver(cpu, DataStorage);
  e500Cpu(cpu)->dear = ea;
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseInstructionStorage(cpu_t *cpu, uint32_t esr) {
  if (cpu_variantInterrupt(cpu, IntInstructionStorage, 0))
    return;
  deliver(cpu, InstructionStorage);
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseExternalInput(cpu_t *cpu) {
  if (!cpu_variantInterrupt(cpu, IntExternalInput, 0))
    deliver(cpu, ExternalInput);
}
void emu__raiseAlignmentInterrupt(cpu_t *cpu, uint32_t ea, uint32_t esr) {
  if (cpu_variantInterrupt(cpu, IntAlignment, ea))
    return;
  deliver(cpu, Alignment);
  e500Cpu(cpu)->dear = ea;
  e500Cpu(cpu)->esr = esr;
}
void emu__raiseProgramInterrupt(cpu_t *cpu, uint32_t reason) {
  if (cpu_variantInterrupt(cpu, IntProgram, reason))
    return;
  deliver(cpu, Program);
  // A reason of 8 becomes 0x08000000. The variant hook above receives the unshifted value.
  e500Cpu(cpu)->esr = reason << 24;
}
void emu__raiseFPUnavailable(cpu_t *cpu) {
  if (!cpu_variantInterrupt(cpu, IntFPUnavailable, 0))
    deliver(cpu, FPUnavailable);
}
void emu__raiseSyscall(cpu_t *cpu) {
  if (!cpu_variantInterrupt(cpu, IntSyscall, 0))
    deliver(cpu, Syscall);
}
// Has no variant hook, so this always delivers through the e500's record. The same holds for the
// timer, TLB and SPE kinds below, apart from emu__raiseDecrementer.
void emu__raiseAuxProcUnavailable(cpu_t *cpu) {
  deliver(cpu, AuxProcUnavailable);
}
void emu__raiseDecrementer(cpu_t *cpu) {
  if (cpu_variantInterrupt(cpu, IntDecrementer, 0))
    return;
  deliver(cpu, Decrementer);
  // The status bit is ORed in, so timer events already recorded in TSR are kept.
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
// Writes neither DEAR nor ESR. The address that missed is the instruction's own, and enter has
// already saved it in SRR0.
void emu__raiseInstructionTLBError(cpu_t *cpu) {
  enter(cpu, InstructionTLBError);
  proposeVictim(cpu);
  finish(cpu, InstructionTLBError);
}
void emu__raiseSpeApuUnavailable(cpu_t *cpu) {
  deliver(cpu, SpeApuUnavailable);
  // An assignment, not an OR: syndrome bits of an earlier interrupt do not survive.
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

// In the immediate forms this runs after the deferred form, so a listener sees pc already at the
// vector. Moving i_pc to RebindPC takes the interpreter off the interrupted instruction; pc alone
// would not do that.
int emu__raiseTrapWithoutJmp(cpu_t *cpu, int number) {
  notifyTrapEntry(cpu, number);
  cpu->i_pc = &cpu->RebindPC;
  return 0;
}

// Steps is counted before the jump since nothing after it runs. Although the code passed is 0,
// setjmp returns 1 in that case by the C standard. The frame that called setjmp must still be
// active, and the frames skipped must hold no objects whose destructors need to run.
void emu__raiseTrap(cpu_t *cpu, int number) {
  emu__raiseTrapWithoutJmp(cpu, number);
  ++cpu->Super.Super.Steps;
  longjmp(cpu->Super.jmpbuf.Buf, 0);
}

// The body names the processor as cpu, so each Params list must call it that. The deferred form
// has to come first, because emu__raiseTrap does not return.
#define VORN_IMMEDIATE(Name, Number, Params, Args)                             \
  void Name##Now Params {                                                      \
    Name Args;                                                                 \
    emu__raiseTrap(cpu, Number);                                               \
  }
// The numbers passed on are those of BookEInterrupt, which the trap-entry event reports, and not
// elements of the vector array. The instruction TLB error is written out by hand below because its
// name does not follow the Name##Now pattern.
VORN_IMMEDIATE(emu__raiseCriticalInput, IntCriticalInput, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseMachineCheck, IntMachineCheck, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseDataStorage, IntDataStorage,
               (cpu_t * cpu, uint32_t ea, uint32_t esr), (cpu, ea, esr))
VORN_IMMEDIATE(emu__raiseInstructionStorage, IntInstructionStorage,
               (cpu_t * cpu, uint32_t esr), (cpu, esr))
VORN_IMMEDIATE(emu__raiseExternalInput, IntExternalInput, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseAlignmentInterrupt, IntAlignment,
               (cpu_t * cpu, uint32_t ea, uint32_t esr), (cpu, ea, esr))
VORN_IMMEDIATE(emu__raiseProgramInterrupt, IntProgram,
               (cpu_t * cpu, uint32_t reason), (cpu, reason))
VORN_IMMEDIATE(emu__raiseFPUnavailable, IntFPUnavailable, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseSyscall, IntSyscall, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseAuxProcUnavailable, IntAuxProcUnavailable,
               (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseDecrementer, IntDecrementer, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseFixedIntervalTimer, IntFixedIntervalTimer,
               (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseWatchdogTimer, IntWatchdogTimer, (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseDataTLBError, IntDataTLBError,
               (cpu_t * cpu, uint32_t ea, uint32_t esr), (cpu, ea, esr))
VORN_IMMEDIATE(emu__raiseSpeApuUnavailable, IntSpeApuUnavailable,
               (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseEmbeddedFPDataInterrupt, IntEmbeddedFPData,
               (cpu_t * cpu), (cpu))
VORN_IMMEDIATE(emu__raiseEmbeddedFPRoundInterrupt, IntEmbeddedFPRound,
               (cpu_t * cpu), (cpu))
#undef VORN_IMMEDIATE

void emu_raiseInstructionTLBErrorNow(cpu_t *cpu) {
  emu__raiseInstructionTLBError(cpu);
  emu__raiseTrap(cpu, IntInstructionTLBError);
}

void emu__raiseIrq(cpu_t *cpu) { vorn::powerpc::ppcIrq(cpu); }

void emu__setSRR1ForProgramTrap(cpu_t *cpu, uint32_t nibble) {
  // The mask clears bits 30-27 and 21-16 of the MSR image, and the nibble lands in bits 20-17 of
  // that gap: 1 gives 0x00020000, 8 gives 0x00100000. It reads the current MSR, so it must run
  // before the delivery reduces the MSR.
  cpu->srr[1] = (cpu->msr & 0x87c0ffffu) | (nibble << 17);
}
void emu__setSRR1ForAlignmentOrFloatingPointOrSystemTrap(cpu_t *cpu) {
  cpu->srr[1] = cpu->msr & 0x87c0ffffu;
}
void emu__setSRR1ForInstructionStorage(cpu_t *cpu, bool isAccessDenied,
                                       bool noExec, bool ptegMiss) {
  uint32_t v = cpu->msr & 0x87c0ffffu;
  // The causes are recorded only while MsrIS is set; otherwise the three flags have no effect.
  // They are independent and can combine: a missing entry together with no-execute gives
  // 0x50000000. All three bits lie in the range the mask has just cleared.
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
