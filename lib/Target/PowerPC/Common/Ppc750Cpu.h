//===- Ppc750Cpu.h - The record of a PowerPC 750 processor ----------------===//
//
// cpu_t followed by what only the 750 has: its four SPRGs, the BAT,
// floating-point, quantisation, implementation, monitor and thermal
// registers, the other classic SPRs, the software TLB of the page-table
// walk and the decrementer held for MSR[EE]. It sits with the shared code
// because the one interpreter both plug-ins share runs the 750's own forms
// (the FPU, the TLB invalidations) on it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_PPC750CPU_H
#define VORN_TARGET_POWERPC_COMMON_PPC750CPU_H

#include "Target/PowerPC/Common/PowerPCCpu.h"

#include <cstddef>
#include <cstdint>

/// One way of one set of the software TLB.
struct tlb_entry_t {
  uint64_t VPN; ///< bit 63 valid; VSID << 16 | page index
  uint32_t pte_part1;
};

struct Ppc750Cpu {
  cpu_t Super;
  uint32_t dbat[8][2], ibat[8][2]; ///< [n][0] upper, [n][1] lower word
  uint64_t fpr[32];
  uint32_t gqr[8];
  uint32_t hid[4]; ///< HID0, HID1, HID2, HID4
  uint32_t mmcr[2], pmc[4];
  uint32_t sprg[4];
  uint32_t thrm[3], ummcr[2], upmc[4];
  uint32_t dabr, dar, dmal, dmau, dsisr, ear, iabr, ictc, l2cr, sdr1, sia, tdch,
      tdcl, uisa, wpar;
  uint64_t tlb_lru[2];
  tlb_entry_t tlb[2][64][2]; ///< [instruction, data][set][way]
  uint8_t DecPending;        ///< a decrementer interrupt waits for MSR[EE]
};

static_assert(offsetof(Ppc750Cpu, Super) == 0, "a 750 record is a cpu_t");

namespace vorn {
namespace powerpc {

/// The 750 record of a processor of the 750 plug-in.
inline Ppc750Cpu *ppc750Cpu(cpu_t *cpu) {
  return reinterpret_cast<Ppc750Cpu *>(cpu);
}
inline const Ppc750Cpu *ppc750Cpu(const cpu_t *cpu) {
  return reinterpret_cast<const Ppc750Cpu *>(cpu);
}
inline Ppc750Cpu *ppc750Cpu(void *obj) { return static_cast<Ppc750Cpu *>(obj); }

/// tlbie: both ways of the effective address's set, in both halves.
inline void InvalidateTlbEntry(cpu_t *cpu, uint32_t ea) {
  unsigned set = (ea >> 12) & 0x3f;
  for (auto &table : ppc750Cpu(cpu)->tlb)
    for (tlb_entry_t &e : table[set])
      e.VPN &= ~(uint64_t(1) << 63);
}
/// tlbia: every entry.
inline void InvalidateAllTlbEntries(cpu_t *cpu) {
  for (auto &table : ppc750Cpu(cpu)->tlb)
    for (auto &set : table)
      for (tlb_entry_t &e : set)
        e.VPN &= ~(uint64_t(1) << 63);
}

} // namespace powerpc
} // namespace vorn

#endif
