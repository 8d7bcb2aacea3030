//===- SparcAsi.cpp - Dispatch of alternate-space loads and stores --------===//

#include "Target/Sparc/SparcAsi.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcPhysicalAccess.h"

namespace {

constexpr uint32_t ProbeKinds = 0x18000; // bits 15..16

// Resets the processor's shared transaction cpu->MT. prepareTransaction leaves IR alone, so it is
// cleared here; otherwise a handler would see the pointer of an earlier fetch.
vorn_MemTransaction *prepare(cpu_t *cpu, uint32_t addr, unsigned size,
                             uint32_t lockBits) {
  vorn_MemTransaction *mt = prepareTransaction(cpu, addr, size, lockBits);
  mt->IR = nullptr;
  return mt;
}

// The result is whatever the handler leaves in Value. prepareTransaction has zeroed it, so a
// handler that stores nothing makes the load read 0.
uint64_t dispatchRead(cpu_t *cpu, uint32_t addr, unsigned size, uint32_t asi,
                      uint32_t lockBits) {
  vorn_MemTransaction *mt = prepare(cpu, addr, size, lockBits);
  ++cpu->AsiReads;
  cpu->asi_handler[0][asi & 0xff](cpu, mt);
  // Assigned both ways, so a request left by an earlier access does not survive this one.
  cpu->RebindNeeded = (mt->Flags & MTRebind) ? 1 : 0;
  return mt->Value;
}

void dispatchWrite(cpu_t *cpu, uint32_t addr, uint64_t value, unsigned size,
                   uint32_t asi, uint32_t lockBits) {
  vorn_MemTransaction *mt = prepare(cpu, addr, size, lockBits);
  // Must follow prepare, which sets Value to 0.
  mt->Value = value;
  ++cpu->AsiWrites;
  cpu->asi_handler[1][asi & 0xff](cpu, mt);
  cpu->RebindNeeded = (mt->Flags & MTRebind) ? 1 : 0;
}

} // namespace

uint64_t kvorn__sparcAsiRead(cpu_t *cpu, uint32_t addr, unsigned size,
                             uint32_t asi) {
  return dispatchRead(cpu, addr, size, asi, voMT_Lock | voMT_Unlock);
}

uint64_t kvorn__sparcAsiLockingRead(cpu_t *cpu, uint32_t addr, unsigned size,
                                    uint32_t asi) {
  // Lock without Unlock: the caller has to follow with kvorn__sparcAsiUnlockingWrite, which passes
  // only the Unlock half.
  return dispatchRead(cpu, addr, size, asi, voMT_Lock);
}

void kvorn__sparcAsiWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                          unsigned size, uint32_t asi) {
  dispatchWrite(cpu, addr, value, size, asi, voMT_Lock | voMT_Unlock);
}

void kvorn__sparcAsiUnlockingWrite(cpu_t *cpu, uint32_t addr, uint64_t value,
                                   unsigned size, uint32_t asi) {
  dispatchWrite(cpu, addr, value, size, asi, voMT_Unlock);
}

void *emu__memoryProbeAsiPage(cpu_t *cpu, uint32_t addr, uint32_t asi) {
  // A local transaction, so a probe does not disturb cpu->MT. It starts zeroed, so Page stays null
  // unless the handler sets it.
  vorn_MemTransaction mt{};
  mt.Va = mt.Pa = mt.Offset = addr;
  mt.Size = 2;
  mt.InitiatorType = voIT_Cpu;
  mt.Initiator = &cpu->Super.Super.Super;
  mt.Flags = voMT_Probe | ProbeKinds | supervisorBit(cpu);
  cpu->asi_probe_handler[asi & 0xff](cpu, &mt);
  vorn::sparc::physical::rewritesInPlace(cpu, mt);
  return mt.Page;
}
