//===- SparcTraps.h - Trap entry, error mode and interrupts ---------------===//
//
// Two trap paths: the run-time helpers used inside an instruction, which
// count the trapping instruction and leave it by a long jump on the header's
// jmpbuf, and the processor object's operations used from MMU code,
// alternate-space handlers and the processor interface. A trap with ET 0 is
// the architected error mode: the processor halts and says so.
//
// The long jump crosses device and memory code: a function that can lie on
// its path holds no object with a destructor and no lock but the memory
// space's device lock, which the run loop releases.
//
// Codes of the jump: 0 continue, 2 continue after an object-side trap,
// 3 halted, 4 events due, 5 trap breakpoint.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCTRAPS_H
#define VORN_TARGET_SPARC_SPARCTRAPS_H

#include "Target/Common/CpuEventSlots.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/Event.h"

#include <cstdint>

constexpr uint32_t TrapInstructionAccess = 0x01;
constexpr uint32_t TrapIllegalInstruction = 0x02;
constexpr uint32_t TrapPrivilegedInstruction = 0x03;
constexpr uint32_t TrapFpDisabled = 0x04;
constexpr uint32_t TrapWindowOverflow = 0x05;
constexpr uint32_t TrapWindowUnderflow = 0x06;
constexpr uint32_t TrapMisaligned = 0x07;
constexpr uint32_t TrapFpException = 0x08;
constexpr uint32_t TrapDataAccess = 0x09;
constexpr uint32_t TrapTagOverflow = 0x0a;
constexpr uint32_t TrapInterruptBase = 0x10;
constexpr uint32_t TrapCpDisabled = 0x24;
constexpr uint32_t TrapDivisionByZero = 0x2a;
constexpr uint32_t TrapInstructionBase = 0x80; ///< "ta 0"

/// Takes trap \p tt inside the executing instruction; never returns.
[[noreturn]] void emu__raiseTrap(cpu_t *cpu, uint32_t tt);
/// The state change of emu__raiseTrap without the trap-breakpoint test, the
/// step or the jump: 0 continue, 3 halted.
int emu__raiseTrapWithoutJmp(cpu_t *cpu, uint32_t tt);
/// The trap from the single helpers; leaves for due events when the step
/// count has reached them. Never returns.
[[noreturn]] void kvorn__raiseTrap(cpu_t *cpu, uint32_t tt);
/// Leaves with voCER_Break: tt is a trap breakpoint.
[[noreturn]] void emu__stopAtTrapBreak(cpu_t *cpu, uint32_t tt);
/// Leaves with voCER_Break when tt is a trap breakpoint; the test is
/// inline, as every trap makes it.
inline void emu__checkTrapBreak(cpu_t *cpu, uint32_t tt) {
  if (tt < 256 && (cpu->trapBreaks[tt / 64] >> (tt % 64)) & 1)
    emu__stopAtTrapBreak(cpu, tt);
}
[[noreturn]] void emu__invalidFetch(cpu_t *cpu);
[[noreturn]] void emu__invalidData(cpu_t *cpu);

void emu__callTrapNotifyer(cpu_t *cpu, uint32_t pc, uint32_t npc, uint32_t tt);
void emu__callErrorModeNotifyer(cpu_t *cpu, uint32_t pc, uint32_t npc,
                                uint32_t tt);
/// Sends "vorn.cpuTrapExit" {0, pc, npc}.
void emu__notifyTrapExit(cpu_t *cpu, uint32_t pc, uint32_t npc);
/// emu__notifyTrapExit when the notification is on; the test is inline, as
/// every RETT makes it.
inline __attribute__((always_inline)) void
emu__callTrapExitNotifyer(cpu_t *cpu, uint32_t pc, uint32_t npc) {
  if (cpu->Events[TrapExitEvent])
    emu__notifyTrapExit(cpu, pc, npc);
}

/// Takes the highest acceptable pending interrupt; returns normally.
void emu__raiseIrq(cpu_t *cpu);
/// Posts the interrupt event when a pending level is acceptable now.
void emu__postAcceptableInterrupt(cpu_t *cpu);
/// After PIL or ET may have unmasked a pending level: posts the interrupt
/// event when one is now acceptable. With none pending, as after most
/// RETTs and PSR writes, it is one inline load.
inline __attribute__((always_inline)) void
emu__irqControlChanged(cpu_t *cpu) {
  if (__atomic_load_n(&cpu->PendingInterrupts, __ATOMIC_ACQUIRE))
    emu__postAcceptableInterrupt(cpu);
}
void emu__setState(cpu_t *cpu, vorn_CpuState state);
vorn_CpuState emu__getState(cpu_t *cpu);

namespace vorn {
namespace sparc {

/// "CpuIface" raiseTrap: the object-side trap; never returns.
[[noreturn]] void raiseTrap(void *obj, int tt);
/// Between instructions: no jump, no step.
void raiseTrapNoJmp(void *obj, int tt);
/// The bare state change of trap entry.
void sparcTrap(cpu_t *cpu, uint32_t tt);
/// Takes a pending interrupt between instructions.
void sparcIrq(cpu_t *cpu);
/// "IrqIface": any thread may call them. Levels above 15 are logged and
/// ignored.
void raiseInterrupt(void *obj, uint8_t level);
void lowerInterrupt(void *obj, uint8_t level);
const vorn_IrqCtrlIface &irqCtrlIface();
void interruptMaskWasChanged(void *obj);
/// "cpu.interruptEvent": nothing; the run loop takes the level.
void takeInterruptEvent(vorn_Event *event);

} // namespace sparc
} // namespace vorn

#endif
