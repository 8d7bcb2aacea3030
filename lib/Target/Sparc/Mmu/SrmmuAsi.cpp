//===- SrmmuAsi.cpp - The reference MMU's alternate spaces ----------------===//

#include "Target/Sparc/Mmu/SrmmuAsi.h"

#include "Target/Sparc/Mmu/SrmmuFormat.h"
#include "Target/Sparc/Mmu/SrmmuWalk.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcPhysicalAccess.h"

#include "vorn/CpuAccess.h"
#include "vorn/Logging.h"

namespace vorn {
namespace sparc {
namespace srmmu {

namespace {

// Register numbers as Va >> 8 yields them: address 0x300 gives 3, FaultStatus, and so does 0x3fc,
// since the low eight bits are dropped. The upper bits are not masked, so 0x1300 gives 0x13 and
// matches no register.
enum Register : uint64_t {
  Control = 0,
  ContextTablePointer = 1,
  Context = 2,
  FaultStatus = 3,
  FaultAddress = 4
};

/// Bit 1 of the flags: cache models pass the access uncached.
constexpr uint32_t MTUncached = 1u << 1;
constexpr unsigned MaxFlushType = 4;

/// Drops every cached translation and asks for a rebind.
void dropTranslations(cpu_t *cpu, vorn_MemTransaction *mt) {
  invalidateAtc(cpu, 0, 0, 0);
  mt->Flags |= MTRebind;
}

void writeControl(cpu_t *cpu, vorn_MemTransaction *mt, uint32_t value) {
  ++cpu->MMUCtrlWrites;
  // The XOR isolates a change of the enable bit. Rewriting the same state or changing only
  // no-fault keeps the cached translations; switching the MMU on or off changes what addresses
  // mean and must drop them.
  if ((value ^ cpu->MMUCtrlReg) & CtrlEnable) {
    if (value & CtrlEnable) {
      void *initiator = mt->Initiator ? static_cast<void *>(mt->Initiator) : cpu;
      vorn_logTargetInfo(cpu, "MMU enabled, pc = %.8x",
                         unsigned(vorn_cpuGetPc(initiator)));
    } else {
      vorn_logTargetInfo(cpu, "MMU disabled");
    }
    dropTranslations(cpu, mt);
  }
  // Only the enable and no-fault bits come from the written value; the other bits keep what the
  // register held.
  cpu->MMUCtrlReg = (value & (CtrlEnable | CtrlNoFault)) |
                    (cpu->MMUCtrlReg & ~(CtrlEnable | CtrlNoFault));
}

void writeContextTablePointer(cpu_t *cpu, vorn_MemTransaction *mt,
                              uint32_t value) {
  ++cpu->MMUCtxtPtrWrites;
  if (value & 3)
    vorn_logTargetError(cpu, "MMU Ctxt Table Ptr written with reserved bits "
                             "non-zero\n\tNOTE: See SPARCv8 book p254)");
  // The masked value is compared because the register is stored that way: with 0x1000 held, a
  // write of 0x1003 logs the error but drops nothing. With the MMU off nothing is dropped here,
  // since writeControl does so on enabling.
  if (enabled(cpu) && (value & ~3u) != cpu->MMUCtxtPtrReg)
    dropTranslations(cpu, mt);
  cpu->MMUCtxtPtrReg = value & ~3u;
}

void writeContext(cpu_t *cpu, vorn_MemTransaction *mt, uint32_t value) {
  ++cpu->MMUCtxtWrites;
  // The context number indexes the context table, so a new one starts later walks at another entry
  // and translations cached under the old one no longer hold.
  if (enabled(cpu) && value != cpu->MMUCtxtReg)
    dropTranslations(cpu, mt);
  cpu->MMUCtxtReg = value;
}

} // namespace

void registerRead(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  switch (uint32_t(mt->Va) >> 8) {
  case Control:
    mt->Value = cpu->MMUCtrlReg;
    break;
  case ContextTablePointer:
    mt->Value = cpu->MMUCtxtPtrReg;
    break;
  case Context:
    mt->Value = cpu->MMUCtxtReg;
    break;
  case FaultStatus:
    mt->Value = cpu->MMUFaultStatReg;
    // Once cleared, the status shows no earlier fault to ruleFor, so the next fault is recorded
    // whatever its priority. The fault address stays readable afterwards.
    cpu->MMUFaultStatReg = 0;
    break;
  case FaultAddress:
    mt->Value = cpu->MMUFaultAddrReg;
    break;
  default:
    break;
  }
}

void registerWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t value = uint32_t(mt->Value);
  switch (uint32_t(mt->Va) >> 8) {
  case Control:
    writeControl(cpu, mt, value);
    break;
  case ContextTablePointer:
    writeContextTablePointer(cpu, mt, value);
    break;
  case Context:
    writeContext(cpu, mt, value);
    break;
  case FaultStatus:
    vorn_logTargetError(cpu, "Write to MMU FSR ignored (SPARCv8 book, p.258)");
    break;
  case FaultAddress:
    vorn_logTargetError(cpu, "Write to MMU FAR ignored (SPARCv8 book, p.258)");
    break;
  default:
    break;
  }
}

void flushProbeWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  unsigned type = (uint32_t(mt->Va) >> 8) & 0xf;
  // A type above 4 is only logged; the flush below still runs.
  if (type > MaxFlushType)
    vorn_logTargetError(cpu, "Bad SRMMU flush type = %u", type);
  // Every flush type drops everything: page, segment, region, context and
  // entire flushes alike.
  atc_invalidateAll(&cpu->atc[0]);
  atc_invalidateAll(&cpu->atc[1]);
  ++cpu->Super.Stats.AtcFullFlushes;
  ++cpu->Super.Stats.MMUFlushes;
  mt->Flags |= MTRebind;
  // The one-entry buffers let an access skip the walk, so they must be emptied too. The tag
  // 0xffffffff cannot match, because hitsBuffer compares it with a page address whose low 12 bits
  // are zero.
  for (unsigned set = 0; set < 2; ++set)
    cpu->MMURdTLB[set] = cpu->MMUWrTLB[set] = {0xffffffffu, ~uint64_t(0)};
}

void flushProbeRead(void *obj, vorn_MemTransaction *mt) {
  // The result is the raw entry word, not an address. No fault is recorded and R stays as it was.
  mt->Value = walkTable(sparcCpu(obj), uint32_t(mt->Va), 3, nullptr, nullptr,
                        nullptr);
}

void passThroughRead(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  physical::untranslated(mt);
  mt->Flags |= MTUncached;
  ++cpu->Super.Stats.BypassReads;
  physical::access(cpu, mt, &vorn_MemAccessIface::read);
}

void passThroughWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  physical::untranslated(mt);
  mt->Flags |= MTUncached;
  ++cpu->Super.Stats.BypassWrites;
  physical::access(cpu, mt, &vorn_MemAccessIface::write);
}

} // namespace srmmu
} // namespace sparc
} // namespace vorn
