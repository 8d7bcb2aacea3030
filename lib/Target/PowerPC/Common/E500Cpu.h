//===- E500Cpu.h - The record of an e500v2 processor ----------------------===//
//
// cpu_t followed by what only the e500 has: the Book-E save/restore,
// debug, interrupt-vector and MMU-assist registers, the upper halves of
// the 64-bit SPE registers, its own scalar registers, the CCB and
// time-base clocks with the timer events, and the two TLBs. It sits with
// the shared code because the one interpreter both plug-ins share runs
// the e500's own forms (SPE, embedded floating point, the critical
// returns) on it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_E500CPU_H
#define VORN_TARGET_POWERPC_COMMON_E500CPU_H

#include "Target/PowerPC/Common/PowerPCCpu.h"

#include <cstddef>
#include <cstdint>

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

struct E500Cpu {
  cpu_t Super;
  uint32_t csrr[2];
  uint32_t dbcr[3];
  uint32_t gprHigh[32]; ///< the upper words of the 64-bit SPE registers
  uint32_t ivor[64];
  uint32_t mas[7];
  uint32_t mcsrr[2];
  uint32_t sprg[8];
#define PPC_SCALAR(Name) uint32_t Name;
#define PPC_SHARED_SCALAR(Name)
#include "Target/PowerPC/Common/ScalarRegisters.def"
  uint32_t sdr[1];
  uint64_t CCBClock, TBClock;
  int64_t WDEventID, FixedTimerEventID;
  E500v2_L2MMU mmu;
  uint8_t IgnoreSPEUnavailable;
};

static_assert(offsetof(E500Cpu, Super) == 0, "an e500 record is a cpu_t");

namespace vorn {
namespace powerpc {

/// The e500 record of a processor of the e500 plug-in.
VORN_PPC_INLINE E500Cpu *e500Cpu(cpu_t *cpu) { return reinterpret_cast<E500Cpu *>(cpu); }
VORN_PPC_INLINE const E500Cpu *e500Cpu(const cpu_t *cpu) {
  return reinterpret_cast<const E500Cpu *>(cpu);
}
inline E500Cpu *e500Cpu(void *obj) { return static_cast<E500Cpu *>(obj); }

/// GPR n as the 64-bit SPE register.
VORN_PPC_INLINE uint64_t fullGpr(const cpu_t *cpu, unsigned n) {
  return uint64_t(e500Cpu(cpu)->gprHigh[n]) << 32 | cpu->gpr[n];
}
VORN_PPC_INLINE void setFullGpr(cpu_t *cpu, unsigned n, uint64_t v) {
  cpu->gpr[n] = uint32_t(v);
  e500Cpu(cpu)->gprHigh[n] = uint32_t(v >> 32);
}

} // namespace powerpc
} // namespace vorn

#endif
