//===- RunControl.cpp - Traps, interrupt lines, idling, power, ATC upkeep -===//

#include "Target/PowerPC/Common/PowerPCClass.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"
#include "Target/PowerPC/Common/VariantHooks.h"

#include "vorn/Assert.h"
#include "vorn/CpuNotifications.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Time.h"

#include <csetjmp>
#include <cstdio>
#include <string>

namespace vorn {
namespace powerpc {

// Handles what reaches a processor from outside its instruction stream: interrupt lines,
// translation flushes, event switches and invalid accesses. Interrupts pass through the Irq field:
// raiseInterrupt records one and makes the interpreter stop at its next event check, cpu_irq hands
// over to the variant to enter it, and inputTaken finishes the entry. Code that drops the
// translation of the running page must also move i_pc to RebindPC, so that the interpreter looks
// the page up again. fillRunControlSlots puts the functions into the CpuIface table.
const char *getTrapName(void *, int id) {
  if (id >= 128 && id <= 255) {
    // Id 130 gives "trap_instruction_2". The string is kept per thread, so the returned pointer
    // stays good until the same thread asks for another id in this range.
    thread_local std::string name;
    name = "trap_instruction_" + std::to_string(id - 128);
    return name.c_str();
  }
  auto it = Traps.find(uint32_t(id));
  return it == Traps.end() ? nullptr : it->second.c_str();
}

void raiseInterrupt(void *obj, uint8_t irq) {
  cpu_t *cpu = ppcCpu(obj);
  vorn_logDebugFunc(objectOf(cpu), "Raising interrupt %u", unsigned(irq));
  // Input 0 needs MSR[EE] and input 1 needs MSR[CE]. A request that is masked, or has any other
  // number, leaves no trace here.
  bool accepted = (irq == 0 && (cpu->msr & MsrEE)) ||
                  (irq == 1 && (cpu->msr & MsrCE));
  // A pending input gives way only to a higher number: with 0 pending, raising 1 replaces it,
  // while with 1 pending, raising 0 changes nothing. The idle value -1 is below both.
  if (!accepted || cpu->Irq >= int8_t(irq))
    return;
  cpu->Irq = int8_t(irq);
  // Without this the interpreter would run on to its next scheduled event before noticing the
  // input.
  wakeEventCheck(cpu);
  if (cpu->Super.State == voCS_Idling)
    cpu->Super.State = voCS_Nominal;
}

void lowerInterrupt(void *obj, uint8_t) { ppcCpu(obj)->Irq = -1; }

void ppcIrq(cpu_t *cpu) { cpu_acceptInput(cpu); }

void inputTaken(cpu_t *cpu) {
  // The pc already holds the vector, so only the slot pointer has to follow.
  cpu->i_pc = &cpu->RebindPC;
  if (cpu->Super.State == voCS_Idling)
    cpu->Super.State = voCS_Nominal;
  ++cpu->Super.Stats.InterruptsTaken;
  // The number acknowledged is read from Irq, so it must still name the input taken when this
  // runs. A processor without a connected controller skips the step.
  if (cpu->IrqClient.Iface && cpu->IrqClient.Iface->ackInterrupt)
    cpu->IrqClient.Iface->ackInterrupt(cpu->IrqClient.Obj, uint8_t(cpu->Irq));
}

namespace {

/// Whether the fetch entry of \p pc lies on one of \p pages physical pages
/// from \p pa.
bool isOntoPhysical(const vorn_AtcEntry *entries, uint32_t pc, uint64_t pa,
                    uint64_t pages) {
  const vorn_AtcEntry &e = entries[atcSlot(pc)];
  if (e.Tag != (pc & 0xfffff000u))
    return false;
  uint32_t first = uint32_t(pa) & 0xfffff000u;
  // The unsigned difference checks both ends of the range at once. For pa 0x5000 and 2 pages, an
  // entry onto 0x6000 gives 0x1000, below 0x2000, while one onto 0x4000 wraps to 0xfffff000 and
  // fails.
  return uint64_t(uint32_t(e.Pa) - first) < pages * 4096;
}

} // namespace

void invalidateAtc(void *obj, uint64_t va, uint64_t pages, uint32_t flags) {
  cpu_t *cpu = ppcCpu(obj);
  // No flags means everything: both translation caches are emptied, whatever va and pages say.
  if (flags == 0) {
    enterRebindState(cpu);
    invalidateBothAtcs(cpu);
    return;
  }
  // Taken once, before any entry is emptied, as the address to resume from if the running page is
  // hit.
  uint32_t cur = currentPc(cpu);
  for (unsigned kind = 0; kind < 3; ++kind) {
    // Bits 0, 1 and 2 select fetch, read and write entries; 0x08 selects the problem-state cache
    // and 0x10 the supervisor one. At least one bit of each group is needed for any effect: 0x09
    // empties problem-state fetch entries, 0x1f covers the three kinds in both caches.
    if (!(flags & (1u << kind)))
      continue;
    for (unsigned set : {1u, 0u}) {
      if (!(flags & (set ? 0x08u : 0x10u)))
        continue;
      vorn_ATC &atc = cpu->atc[set];
      vorn_AtcEntry *entries = kind == 0   ? atc.fetchEntries
                               : kind == 1 ? atc.readEntries
                                           : atc.writeEntries;
      uint64_t *valid = kind == 0   ? atc.fetchValid
                        : kind == 1 ? atc.readValid
                                    : atc.writeValid;
      uint64_t addr = va;
      if (flags & voATC_PhysicalPages) {
        // The entries onto the physical pages, through whichever effective
        // page; entries keep the low 32 bits of the physical address.
        bool running = kind == 0 && isOntoPhysical(entries, cur, va, pages);
        // The check for the running page is made before this loop because it reads the entry that
        // the loop may empty.
        for (uint64_t p = 0; p < pages && p < (uint64_t(1) << 24);
             ++p, addr += 4096)
          emptyEntriesOnto(entries, valid, uint32_t(addr) & 0xfffff000u);
        if (running) {
          cpu->pc = cur;
          cpu->i_pc = &cpu->RebindPC;
        }
        continue;
      }
      // 1 << 20 pages of 4 KiB are the whole 32-bit address space, so a larger count would only
      // visit the same pages again.
      for (uint64_t p = 0; p < pages && p < (uint64_t(1) << 20);
           ++p, addr += 4096) {
        uint32_t page = uint32_t(addr) & 0xfffff000u;
        unsigned slot = atcSlot(page);
        // Different pages can share a slot. An entry that holds another page is still valid and
        // stays.
        if (entries[slot].Tag != page)
          continue;
        atcEmpty(entries, valid, slot);
        // Only a fetch entry matters to the running code: with cur 0x1234, emptying page 0x1000
        // sends the interpreter back through the rebind slot at 0x1234.
        if (kind == 0 && page == (cur & 0xfffff000u)) {
          cpu->pc = cur;
          cpu->i_pc = &cpu->RebindPC;
        }
      }
    }
  }
}

void invalidateFetchAtc(void *obj) {
  cpu_t *cpu = ppcCpu(obj);
  enterRebindState(cpu);
  atc_invalidateFetch(&cpu->atc[0]);
  atc_invalidateFetch(&cpu->atc[1]);
}

// Returns the address unchanged and reports no flags; the flags pointer may be null.
uint64_t translateAddress(void *, uint64_t va, uint32_t *flags) {
  if (flags)
    *flags = 0;
  return va;
}

namespace {

void enableTraps(void *) {}
void disableTraps(void *) {}
// A nonzero id in an Events slot turns the notification on, and the matching disable function
// writes 0. The notification itself stays published.
void enableTrapEvents(void *obj) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->Events[TrapEntryEvent] =
      vorn_publishNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, objectOf(cpu));
  cpu->Events[TrapExitEvent] =
      vorn_publishNotification(VORN_CPU_TRAP_EXIT_NOTIFICATION, objectOf(cpu));
}
void disableTrapEvents(void *obj) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->Events[TrapEntryEvent] = cpu->Events[TrapExitEvent] = 0;
}
void enableModeSwitchEvents(void *obj) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->Events[ModeSwitchEvent] = vorn_publishNotification(
      VORN_CPU_MODE_SWITCH_NOTIFICATION, objectOf(cpu));
}
void disableModeSwitchEvents(void *obj) {
  ppcCpu(obj)->Events[ModeSwitchEvent] = 0;
}
void enableErrorModeEvents(void *obj) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->Events[ErrorModeEvent] =
      vorn_publishNotification("vorn.cpuErrorMode", objectOf(cpu));
}
void disableErrorModeEvents(void *obj) { ppcCpu(obj)->Events[ErrorModeEvent] = 0; }

// The message is written before control passes to emu__invalidFetch, so it appears even if that
// call does not come back.
void invalidFetch(void *obj, vorn_MemTransaction *mt) {
  vorn_logError(obj, "invalid fetch for virtual 0x%.8x, physical 0x%.8x",
                uint32_t(mt->Va), uint32_t(mt->Pa));
  emu__invalidFetch(ppcCpu(obj));
}
// The step counts lead the lines as stamps: a guest polling an unmapped
// register makes the same fault over and over, and the log counts its
// repeats instead of writing each.
void invalidRead(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = ppcCpu(obj);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%lu ",
                (unsigned long)cpu->Super.Super.Steps);
  // Uses currentPc because the pc field can lag behind while the interpreter walks decoded slots.
  vorn_logStamped(obj, 0, voLL_Error, stamp,
                  "invalid read @ 0x%.8x for virtual 0x%.8lx, physical 0x%.8lx",
                  currentPc(cpu), (unsigned long)mt->Va,
                  (unsigned long)mt->Pa);
  emu__invalidData(cpu);
}
void invalidWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = ppcCpu(obj);
  const vorn_TimeSource *ts = &cpu->Super.Super;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%ldsteps, (%ld cycles) ",
                long(ts->Steps),
                long(vorn_stepsToCycles(ts, uint64_t(ts->Steps))));
  vorn_logStamped(obj, 0, voLL_Error, stamp,
                  "pc = 0x%.8x => invalid write for va = 0x%.8lx, pa = 0x%.8lx",
                  currentPc(cpu), (unsigned long)mt->Va,
                  (unsigned long)mt->Pa);
  emu__invalidData(cpu);
}

} // namespace

const vorn_MemAccessIface &invalidMemAccessIface() {
  static const vorn_MemAccessIface iface = {invalidFetch, invalidRead,
                                            invalidWrite, nullptr, nullptr,
                                            nullptr, nullptr};
  return iface;
}

void fillRunControlSlots(vorn_CpuIface &i) {
  i.enableTraps = enableTraps;
  i.disableTraps = disableTraps;
  i.invalidateAtc = invalidateAtc;
  i.translateAddress = translateAddress;
  i.enableTrapEvents = enableTrapEvents;
  i.disableTrapEvents = disableTrapEvents;
  i.enableErrorModeEvents = enableErrorModeEvents;
  i.disableErrorModeEvents = disableErrorModeEvents;
  i.getTrapName = getTrapName;
  i.enableModeSwitchEvents = enableModeSwitchEvents;
  i.disableModeSwitchEvents = disableModeSwitchEvents;
  // Both slots lead to the same function, so a purge drops the fetch translations of both caches
  // and leaves the read and write entries alone.
  i.purgeDirtyPages = invalidateFetchAtc;
  i.invalidateFetchAtc = invalidateFetchAtc;
  i.translateAddressWithRoot = nullptr;
}

} // namespace powerpc
} // namespace vorn

// The pointer must be a processor record that begins with cpu_t. The variant's cpu_acceptInput,
// reached through ppcIrq, decides what is entered.
void cpu_irq(void *cpu) { vorn::powerpc::ppcIrq(static_cast<cpu_t *>(cpu)); }
