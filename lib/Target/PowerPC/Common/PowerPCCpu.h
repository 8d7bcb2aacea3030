//===- PowerPCCpu.h - The state record of a PowerPC processor -------------===//
//
// One cpu_t is one processor object: the vorn_Cpu header, the connections
// to other objects, the architectural registers, the e500 clocks and MMU,
// and the interpreter's acceleration state. It is allocated zero-filled
// as a whole.
//
// Invariants the helpers keep:
// - The current instruction address is `pc` while i_pc points at
//   RebindPC, else vi_diff + (address of i_pc) / 4 (one 16-byte slot per
//   4-byte instruction).
// - atc[0] serves supervisor state, atc[1] problem state (MSR[PR]). An
//   ATC entry whose Tag is 8 is empty; no page address equals 8.
// - gpr holds the full 64-bit SPE registers; 32-bit instructions use the
//   low words.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_POWERPCCPU_H
#define VORN_TARGET_POWERPC_COMMON_POWERPCCPU_H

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

struct vorn_PhysIndex {
  uint32_t f, r, w;
};
struct vorn_PhysMap {
  vorn_PhysIndex Index[64];
};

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

/// One entry of the classic software TLB; unused by the e500.
struct tlb_entry_t {
  uint64_t VPN;
  uint32_t pte_part1;
};

/// One e500 TLB entry, in the layout of the MAS registers.
struct TLB_Entry {
  uint32_t mas1, mas2, mas3, mas7;
};

constexpr unsigned Tlb0Sets = 512, Tlb0Ways = 4, Tlb1Entries = 16;

struct E500v2_L2MMU {
  uint32_t tlb0_nv;
  TLB_Entry tlb0[Tlb0Sets][Tlb0Ways];
  TLB_Entry tlb1[Tlb1Entries];
};

typedef vorn_IfaceRefArray vorn_DeviceIfaceRefArray;

struct cpu_t {
  vorn_Cpu Super;
  vorn_PhysMap PhysMap;
  vorn_ATC atc[2]; ///< [0] supervisor, [1] problem state
  vorn_AtcEntry ProbeEntry;
  vorn_MemAccessIfaceRef MemAccessL2;
  vorn_MemoryIfaceRef memory;
  vorn_PDCIfaceRef PDCManager;
  int8_t Irq; ///< -1 none, 0 external input, 1 critical input
  vorn_IrqClientIfaceRef IrqClient;
  vorn_DeviceIfaceRefArray Devices;
  int64_t Events[8]; ///< notification ids by CpuEventSlot; 0 is off

  uint32_t pc;
  uint32_t cr;
  uint32_t csrr[2];
  uint32_t dbcr[3];
  uint64_t gpr[32];
  uint32_t ivor[64];
  uint32_t mas[7];
  uint32_t mcsrr[2];
  uint32_t sprg[8];
  uint32_t srr[2];
#define PPC_SCALAR(Name) uint32_t Name;
#include "Target/PowerPC/Common/ScalarRegisters.def"
  uint32_t fpscr;
  uint32_t msr;
  uint32_t sr[16];
  uint32_t sdr[1];
  uint32_t tbl, tbu;

  uint64_t CCBClock, TBClock;
  int64_t WDEventID, FixedTimerEventID, DecrementerEventID;
  uint64_t ClockDivisor;
  uint64_t tbWrittenAtCycle;
  uint64_t DecWrittenAtCycle; ///< the cycle at which dec was written

  uint64_t acc;
  uint32_t reserve;
  uint64_t reserveAddress;
  vorn_MemAccessIfaceRef extAccess[64];
  uint64_t tlb_lru[2];
  tlb_entry_t tlb[2][64][2];
  E500v2_L2MMU mmu;

  ext_ir_t *i_pc;
  intptr_t vi_diff;
  ext_ir_t RebindPC;
  uint32_t BranchTarget;
  uint64_t PseudoUnknown, PseudoAttribCheck, PseudoProfile, PseudoTrampoline,
      PseudoPreTrampoline, PseudoIdle, PseudoSkip, PseudoCall,
      PseudoCallAndSkip;
  uint32_t JmpTarget, JmpLoadTarget;
  vorn_ppcMemTransaction MT;
  void *CallbackScripts; ///< list of "add-call" script paths, made on use
  uint8_t IgnoreSPEUnavailable;

  // The classic (750) registers; unused by the e500.
  uint32_t dbat[8][2], ibat[8][2]; ///< [n][0] upper, [n][1] lower word
  uint64_t fpr[32];
  uint32_t gqr[8];
  uint32_t hid[4]; ///< HID0, HID1, HID2, HID4
  uint32_t mmcr[2], pmc[4], thrm[3], ummcr[2], upmc[4];
  uint32_t dabr, dar, dmal, dmau, dsisr, ear, iabr, ictc, l2cr, sdr1, sia,
      tdch, tdcl, uisa, wpar;
  uint8_t DecPending;         ///< a decrementer interrupt waits for MSR[EE]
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
                   EsrPTR = 0x02000000, EsrST = 0x00800000, EsrSPE = 0x00000080;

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
