//===- E500Mmu.h - TLB0, TLB1, translation and the TLB instructions -------===//
//
// Every access goes through the TLBs from reset on: TLB0 (the four ways of
// set EA bits 12-19, 4 KiB pages) is searched before TLB1 (16 entries of
// variable size); the first hit wins. The ATC is keyed by effective page
// and privilege level only, so PID and MSR[IS/DS] changes invalidate
// nothing by themselves.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_E500_E500MMU_H
#define VORN_TARGET_POWERPC_E500_E500MMU_H

#include "Target/PowerPC/Common/E500Cpu.h"

#include "vorn/E500MMUIface.h"
#include "vorn/Object.h"

#include <cstdint>

TLB_Entry *cpu_lookupTLB0Instr(cpu_t *cpu, uint32_t ea);
TLB_Entry *cpu_lookupTLB1Instr(cpu_t *cpu, uint32_t ea);
TLB_Entry *cpu_lookupTLB0Data(cpu_t *cpu, uint32_t ea);
TLB_Entry *cpu_lookupTLB1Data(cpu_t *cpu, uint32_t ea);
void cpu_invalidateTLBEntry(cpu_t *cpu, TLB_Entry *e);
void cpu_invalidateTLB0(cpu_t *cpu, uint32_t ea, uint32_t tid);
void cpu_invalidateTLB1(cpu_t *cpu, uint32_t ea, uint32_t tid);

namespace vorn {
namespace powerpc {
namespace e500 {

/// Clears both arrays and loads the boot entry TLB1[0].
void resetMmu(cpu_t *cpu);

// The TLB instructions (privilege is the caller's).
void tlbwe(cpu_t *cpu);
void tlbre(cpu_t *cpu);
void tlbsx(cpu_t *cpu, uint32_t ea);
void tlbivax(cpu_t *cpu, uint32_t ea);

vorn_E500TLBEntry toRecord(const TLB_Entry &e);
TLB_Entry fromRecord(const vorn_E500TLBEntry &r);

/// The MMU pseudo-properties and "MmuMemAccessIface".
void initE500v2MMU(vorn_Class *cls);

} // namespace e500
} // namespace powerpc
} // namespace vorn

#endif
