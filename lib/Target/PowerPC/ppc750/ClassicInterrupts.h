//===- ClassicInterrupts.h - Interrupt delivery of the 750 ----------------===//
//
// The classic PowerPC interrupt model: the return address and MSR bits
// into SRR0/SRR1, the MSR reduced to a keep mask, execution at the vector
// offset, or at 0xFFF00000 plus the offset while MSR[IP] is set. The
// shared instruction semantics raise interrupts by their Book-E names;
// the 750's deferred forms of those names deliver at these vectors.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_CLASSICINTERRUPTS_H
#define VORN_TARGET_POWERPC_PPC750_CLASSICINTERRUPTS_H

#include "Target/PowerPC/Common/Ppc750Cpu.h"
#include "vorn/Compiler.h"

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace ppc750 {

enum Vector : uint32_t {
  VecSystemReset = 0x100,
  VecMachineCheck = 0x200,
  VecDataStorage = 0x300,
  VecDataSegment = 0x380,
  VecInstructionStorage = 0x400,
  VecInstructionSegment = 0x480,
  VecExternalInput = 0x500,
  VecAlignment = 0x600,
  VecProgram = 0x700,
  VecFPUnavailable = 0x800,
  VecDecrementer = 0x900,
  VecHypervisorDecrementer = 0x980,
  VecSyscall = 0xC00,
  VecTrace = 0xD00,
  VecPerformanceMonitor = 0xF00
};

// MSR bits of the classic model besides the shared ones.
constexpr uint32_t MsrIR = 0x00000020, MsrDR = 0x00000010;
/// The MSR bits SRR1 takes where only the MSR is saved.
constexpr uint32_t Srr1CopyMask = 0x87C0FFFFu;
/// What most interrupts keep of the MSR: bit 0x00020000, ME and BE.
constexpr uint32_t ClassicKeepMask = 0x00021200u;
/// What the generic trap entry clears: EE PR FP FE0 SE BE FE1 IR DR RI.
constexpr uint32_t GenericClearMask = 0x0000EF32u;
constexpr uint32_t HighVectorBase = 0xFFF00000u;

// Program interrupt causes, the nibble shifted by 17 into SRR1.
constexpr uint32_t ProgramTrap = 1, ProgramPrivileged = 2, ProgramIllegal = 4,
                   ProgramFloatingPoint = 8;
/// The reason the shared raise routines take for an enabled floating-point
/// exception: the Book-E ESR[FP] bit shifted as the other reasons are.
constexpr uint32_t ReasonFloatingPointEnabled = EsrFP >> 24;

/// The deferred entry of the interrupt at \p vector: notification, SRR0,
/// SRR1 (with the program \p cause), MSR and pc. False, with nothing
/// changed, for a vector that is not one of the model's.
bool enterInterrupt(cpu_t *cpu, uint32_t vector, uint32_t cause = 0);
/// The entry through the processor's trap operation: an unknown vector
/// logs "unknown trap %u cannot be raised" and changes nothing.
void trapByVector(cpu_t *cpu, uint32_t vector);

/// The generic entry of the translation path: vector trapid & ~0xF, the
/// cause bits already placed in DSISR/DAR or SRR1 kept.
int genericTrapEntry(cpu_t *cpu, uint32_t trapid);
/// The same, then one step and back to the interpreter's restart point.
VORN_NORETURN void genericTrapEntryNow(cpu_t *cpu, uint32_t trapid);

/// DSISR of a data storage interrupt; a store sets bit 6 as dcbz does.
void setDataStorageDsisr(cpu_t *cpu, Instruction in, bool protection,
                         bool pteMiss, bool store = false);
/// DAR of a data storage interrupt: the address rounded up to 8.
void setDataStorageDar(cpu_t *cpu, uint32_t ea);

enum class AlignmentForm { DS = 0, D = 1, X = 2 };
/// DSISR of an alignment interrupt from the instruction word.
uint32_t alignmentDsisr(uint32_t inst, AlignmentForm form);

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

#endif
