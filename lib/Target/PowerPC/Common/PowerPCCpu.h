//===- PowerPCCpu.h - The part of a PowerPC processor record both share ---===//
//
// A processor object is one variant record (E500Cpu.h, Ppc750Cpu.h) that
// begins with this cpu_t: the vorn_Cpu header, the connections to other
// objects, the registers both variants have, the time base, and the
// interpreter's acceleration state. The shared code works on cpu_t; each
// variant reaches its own part through its record. It is allocated
// zero-filled as a whole.
//
// Invariants the helpers keep:
// - The current instruction address is `pc` while i_pc points at
//   RebindPC, else vi_diff + (address of i_pc) / 4 (one 16-byte slot per
//   4-byte instruction).
// - atc[0] serves supervisor state, atc[1] problem state (MSR[PR]). An
//   ATC entry whose Tag is 8 is empty; no page address equals 8.
// - gpr holds the 32-bit registers; the e500 keeps the upper halves of its
//   64-bit SPE registers in its own part.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_POWERPCCPU_H
#define VORN_TARGET_POWERPC_COMMON_POWERPCCPU_H

/// The interpreter's handlers and the fast paths they use: inlined into
/// the one large interpreter function, where the compiler's size limits
/// would otherwise leave them calls.
#define VORN_PPC_INLINE inline __attribute__((always_inline))

#include "Target/Common/AddressTranslationCache.h"
#include "Target/Common/CpuEventSlots.h"

#include "vorn/Cpu.h"
#include "vorn/CpuAccess.h"
#include "vorn/IrqIface.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Memory/PDCIface.h"
#include "vorn/PredecodedSlot.h"

#include <cstddef>
#include <cstdint>

/// The kind of instruction that issues a memory access.
enum Instruction : uint32_t {
  Instruction_eciwx = 0,
  Instruction_ecowx = 1,
  Instruction_lwarx = 2,
  Instruction_ldarx = 3,
  Instruction_stwcx = 4,
  Instruction_stdcx = 5,
  Instruction_dcbz = 6,
  Instruction_other = 7
};

struct vorn_ppcMemTransaction {
  vorn_MemTransaction Super;
  Instruction instruction;
};

typedef vorn_IfaceRefArray vorn_DeviceIfaceRefArray;

struct cpu_t {
  vorn_Cpu Super;
  vorn_ATC atc[2]; ///< [0] supervisor, [1] problem state
  vorn_MemAccessIfaceRef MemAccessL2;
  vorn_MemoryIfaceRef memory;
  vorn_PDCIfaceRef PDCManager;
  /// -1 none; on the e500 0 is the external and 1 the critical input, on
  /// the 750 any number is its one external input
  int8_t Irq;
  vorn_IrqClientIfaceRef IrqClient;
  vorn_DeviceIfaceRefArray Devices;
  int64_t Events[8]; ///< notification ids by CpuEventSlot; 0 is off

  uint32_t pc;
  uint32_t cr;
  uint32_t gpr[32];
  uint32_t srr[2];
#define PPC_SHARED_SCALAR(Name) uint32_t Name;
#include "Target/PowerPC/Common/ScalarRegisters.def"
  uint32_t fpscr;
  uint32_t msr;
  uint32_t sr[16];
  uint32_t tbl, tbu;

  int64_t DecrementerEventID;
  uint64_t ClockDivisor;
  uint64_t tbWrittenAtCycle;
  uint64_t DecWrittenAtCycle; ///< the cycle at which dec was written

  uint64_t acc;
  uint32_t reserve;
  uint64_t reserveAddress;
  vorn_MemAccessIfaceRef extAccess[64];

  ext_ir_t *i_pc;
  intptr_t vi_diff;
  ext_ir_t RebindPC;
  uint64_t PseudoUnknown, PseudoAttribCheck, PseudoProfile, PseudoTrampoline,
      PseudoPreTrampoline, PseudoIdle, PseudoSkip, PseudoCall,
      PseudoCallAndSkip;
  uint32_t JmpTarget;
  /// The address handler identifiers are offsets from, set by the
  /// interpreter on entry.
  char *DispatchBase;
  vorn_ppcMemTransaction MT;
  void *CallbackScripts; ///< list of "add-call" script paths, made on use
};

static_assert(offsetof(cpu_t, Super) == 0, "cpu_t begins with its header");
static_assert(offsetof(vorn_ppcMemTransaction, Super) == 0,
              "a PowerPC transaction is a transaction");

// MSR bits.
constexpr uint32_t MsrWE = 0x00040000, MsrCE = 0x00020000, MsrEE = 0x00008000,
                   MsrPR = 0x00004000, MsrFP = 0x00002000, MsrME = 0x00001000,
                   MsrDE = 0x00000200, MsrIP = 0x00000040, MsrIS = 0x00000020,
                   MsrDS = 0x00000010;
/// What a Book-E interrupt keeps of the MSR: CE, ME and DE.
constexpr uint32_t MsrKeptOnInterrupt = 0x00021200;

// XER bits.
constexpr uint32_t XerSO = 0x80000000, XerOV = 0x40000000, XerCA = 0x20000000;

// ESR bits.
constexpr uint32_t EsrPIL = 0x08000000, EsrPPR = 0x04000000,
                   EsrPTR = 0x02000000, EsrFP = 0x01000000, EsrST = 0x00800000,
                   EsrSPE = 0x00000080;

namespace vorn {
namespace powerpc {

inline cpu_t *ppcCpu(void *obj) { return static_cast<cpu_t *>(obj); }
inline vorn_Object *objectOf(cpu_t *cpu) { return &cpu->Super.Super.Super; }

/// The address of the instruction being executed or about to be.
inline uint32_t currentPc(const cpu_t *cpu) {
  if (cpu->i_pc == &cpu->RebindPC)
    return cpu->pc;
  return uint32_t(cpu->vi_diff + intptr_t(uintptr_t(cpu->i_pc) / 4));
}

/// Makes `pc` authoritative: the interpreter looks its slot up again.
/// vi_diff stays: an instruction whose access flushed the translations
/// completes on its own slot, and its address is still that slot's.
inline void enterRebindState(cpu_t *cpu) {
  cpu->pc = currentPc(cpu);
  cpu->i_pc = &cpu->RebindPC;
}

/// The interpreter stops at its next event check.
inline void wakeEventCheck(cpu_t *cpu) {
  cpu->Super.Super.NextEvent = cpu->Super.Super.Steps;
}

} // namespace powerpc
} // namespace vorn

#endif
