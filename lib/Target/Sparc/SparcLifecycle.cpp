//===- SparcLifecycle.cpp - Creating, resetting, powering a SPARC processor //

#include "Target/Sparc/SparcLifecycle.h"

#include "Target/Common/BranchArcCache.h"
#include "Target/Common/CodePatternMatcher.h"
#include "Target/Common/CpuOperations.h"
#include "Target/Common/PseudoOps.h"
#include "Target/Sparc/SparcCallScriptList.h"
#include "Target/Sparc/SparcExecution.h"
#include "Target/Sparc/SparcFpu.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcPagePurge.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisterNames.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTranslationControl.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Assert.h"
#include "vorn/CpuNotifications.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Snapshot.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace sparc {

namespace {

// Creates, resets, snapshots and frees a processor record, and switches its event notifications on
// and off. The create function allocates the record, registers its events and notifications and
// builds its caches and translation run time, which dispose releases again. A reset brings
// registers, devices, power state and address caches to the start state of its kind, then calls
// the variant's hook and notifies last. The Events array links the switches to the code that
// notifies: an entry holds a notification id, or zero while that event is off. Restoring a
// snapshot rebuilds the derived state after the saved values are back.
constexpr int64_t Never = std::numeric_limits<int64_t>::max();
constexpr const char *ErrorModeNotification = "vorn.cpuErrorMode";
constexpr const char *TrapExitNotification = VORN_CPU_TRAP_EXIT_NOTIFICATION;
constexpr const char *ResetNotification = "vorn.reset";

vorn_Object *objectOf(cpu_t *cpu) { return &cpu->Super.Super.Super; }
vorn_TimeSource *timeSourceOf(cpu_t *cpu) { return &cpu->Super.Super; }

int64_t publish(cpu_t *cpu, const char *name) {
  return vorn_publishNotification(name, objectOf(cpu));
}

// Sets both entries of the read and of the write TLB to all ones. The new record needs this too,
// since calloc leaves the entries zero.
void invalidateTlbs(cpu_t *cpu) {
  for (SRMMU_TLB *tlb : {cpu->MMURdTLB, cpu->MMUWrTLB})
    for (int i = 0; i < 2; ++i)
      tlb[i] = {0xffffffffu, ~uint64_t(0)};
}

} // namespace

void emptyAtc(cpu_t *cpu) {
  for (vorn_ATC &set : cpu->atc) {
    for (unsigned i = 0; i < AtcEntries; ++i) {
      set.fetchEntries[i].Tag = AtcEmptyTag;
      set.readEntries[i].Tag = AtcEmptyTag;
      set.writeEntries[i].Tag = AtcEmptyTag;
    }
    // Tags and valid maps describe the same entries, so they are cleared together; clearing one
    // alone would leave them in disagreement.
    std::memset(set.fetchValid, 0, sizeof(set.fetchValid));
    std::memset(set.readValid, 0, sizeof(set.readValid));
    std::memset(set.writeValid, 0, sizeof(set.writeValid));
  }
}

void flushAtc(cpu_t *cpu) {
  emptyAtc(cpu);
  ++cpu->Super.Stats.AtcFullFlushes;
}

void *create(const char *, int32_t, const vorn_CreateArg *) {
  // No constructor runs on the record, so fields not set below start at zero, among them the
  // Events ids, where zero means off. The memory has to go back through std::free.
  cpu_t *cpu = static_cast<cpu_t *>(std::calloc(1, sizeof(cpu_t)));
  VORN_ASSERT(cpu, "out of memory");
  cpu->Devices = vorn_ifaceRefArrayAlloc(4);
  buildWindowMap(cpu);
  // Computed from the window map, so it has to follow buildWindowMap.
  cpu->GPRMapCRC = windowMapCrc(cpu);

  vorn_Cpu &h = cpu->Super;
  h.Super.Steps = 0;
  h.IdleSteps = 0;
  h.Super.NextEvent = Never;
  h.BreakpointTimeStamp = h.ReadWatchpointTimeStamp =
      h.WriteWatchpointTimeStamp = Never;
  cpu->PendingInterrupts = 0;
  vorn_initTimeSource(timeSourceOf(cpu), 50000000, voSE_Cpu);
  // vorn_initTimeSource leaves NextEvent at the largest value as well.
  h.NullEventID = vorn_eventPublish("cpu.nullEvent", cpu, cpu::nullEvent);
  cpu->InterruptEventID =
      vorn_eventPublish("cpu.interruptEvent", cpu, takeInterruptEvent);
  h.EnterHaltedEventID =
      vorn_eventPublish("cpu.enterHaltedEvent", cpu, cpu::enterHaltedEvent);

  // Gives each ASI a handler, so a variant, whose own settings come after this function, replaces
  // just the entries it implements.
  installDefaultAsiHandlers(cpu);
  // Uses emptyAtc, not flushAtc, so a new processor starts with a full-flush count of 0.
  emptyAtc(cpu);

  cpu->Events[ErrorModeEvent] = publish(cpu, ErrorModeNotification);
  vorn_subscribeNotification(ErrorModeNotification, objectOf(cpu), nullptr,
                             defaultErrorModeListner);
  // The ids of these three are discarded: the notifications exist by name, but their Events
  // entries stay zero until the enable functions store an id. Error mode and reset are on from the
  // start.
  publish(cpu, VORN_CPU_TRAP_ENTRY_NOTIFICATION);
  publish(cpu, TrapExitNotification);
  publish(cpu, VORN_CPU_MODE_SWITCH_NOTIFICATION);
  cpu->Events[ResetEvent] = publish(cpu, ResetNotification);

  enterRebindState(cpu);

  h.branchArcCache = cpu_allocBranchArcCache(4096, 4);
  h.CodePatterns = pattern_new();
  installPatterns(cpu, &cpu::codePatternIface());

  cpu::fetchPseudoOps(cpu);
  emu__init(cpu);
  VORN_ASSERT(cpu->PseudoTrampoline, "Cpu->PseudoTrampoline");
  VORN_ASSERT(cpu->PseudoUnknown, "Cpu->PseudoUnknown");

  cpu->BinaryTranslationEnabled = 1;
  cpu->BinaryTranslationThreshold = 16;

  cpu->MT.InitiatorType = voIT_Cpu;
  cpu->MT.Initiator = objectOf(cpu);
  // Fetch, read and write share one transaction record, so each access has to set the fields it
  // relies on; what the previous one left is still there.
  h.fetchTransaction = h.readTransaction = h.writeTransaction = &cpu->MT;
  h.Target.Obj = objectOf(cpu);
  h.Target.Iface =
      const_cast<vorn_TargetExecutionIface *>(&targetExecutionIface());

  cpu->LogTrampolines = 0;
  cpu->ProfileCallTargets = 1;
  cpu->ProfileOffPageBranchTargets = 1;
  cpu->ProfileOnPageBranchTargets = 0;
  cpu->ProfileJmplTargets = 1;
  cpu->ProfileFallthroughs = 1;
  cpu->LogCallAndJump = 0;
  cpu->JmplTarget = 1;

  invalidateTlbs(cpu);
  initFpuState(cpu);
  createTranslationRuntime(cpu);
  return cpu;
}

void dispose(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  disposeTranslationRuntime(cpu);
  // Name, source and function have to match the subscription made in create; left in place, it
  // would keep a pointer to the freed record.
  vorn_unsubscribeNotification(ErrorModeNotification, objectOf(cpu),
                               defaultErrorModeListner);
  vorn_ifaceRefArrayDispose(&cpu->Devices);
  cpu::releaseCommonState(cpu);
  disposeCallScripts(cpu);
  std::free(cpu);
}

void reset(void *obj, int kind) {
  cpu_t *cpu = sparcCpu(obj);
  vorn_Cpu &h = cpu->Super;
  // The LEON4 and LEON5 restart at their stored reset address.
  bool storedResetAddress = h.CPUType == 4 || h.CPUType == 5;
  if (storedResetAddress) {
    cpu->pc = cpu->pc_reset;
    cpu->npc = cpu->npc_reset;
  } else {
    cpu->pc = 0;
    cpu->npc = 4;
  }
  enterRebindState(cpu);
  // Only the PsrKept bits survive, and S is forced on, so the processor restarts in supervisor
  // mode.
  cpu->psr = (cpu->psr & PsrKept) | PsrS;
  h.HostFlags = 0;
  // The active window is also held as a pointer beside psr, so writing psr alone would leave the
  // old window's registers selected.
  cpu->gpr_map_win = cpu->gpr_map[0];
  cpu->wim = 0;
  cpu->fsr = 0;
  // A warm reset keeps the guest's trap base; only the cold reset and the reset of the processor
  // alone replace it.
  if (kind == 0 || kind == -1)
    cpu->tbr = storedResetAddress ? 0xC0000000u : 0;
  if (kind != -1)
    for (uint32_t i = 0; i < cpu->Devices.Size; ++i) {
      vorn_IfaceRef dev = vorn_ifaceRefArrayGet(&cpu->Devices, i);
      auto *iface = static_cast<vorn_DeviceIface *>(dev.Iface);
      // Empty slots and devices without a reset function are skipped.
      if (dev.Obj && iface && iface->reset)
        iface->reset(dev.Obj, kind);
    }
  h.State = voCS_Nominal;
  cpu->ErrorModeTrap = 0;
  h.PowerState = voPS_On;
  // Cleared after the devices were reset, so an interrupt that one of them raised in its reset
  // does not stay pending.
  __atomic_store_n(&cpu->PendingInterrupts, uint16_t(0), __ATOMIC_RELEASE);
  // Taken from the event queue instead of being set to Never, so events still queued at this point
  // come due.
  h.Super.NextEvent = vorn_eventGetFirstTime(timeSourceOf(cpu));
  // Secondary processors wait to be started: with kind 0, CPU 1 ends idling and powered off while
  // CPU 0 stays nominal and on. With kind -1 the processor runs whatever its id.
  if (kind != -1 && h.CPUId != 0) {
    h.State = voCS_Idling;
    h.PowerState = voPS_Off;
  }
  invalidateTlbs(cpu);
  flushAtc(cpu);
  // A cold reset also drops the pages and zeroes the general registers. Kind 1 keeps those, and
  // MMUCtxtPtrReg and MMUFaultAddrReg as well.
  if (kind == 0) {
    cpu->MMUCtxtReg = cpu->MMUCtxtPtrReg = cpu->MMUFaultStatReg =
        cpu->MMUFaultAddrReg = cpu->MMUCtrlReg = 0;
    purgeAllPages(cpu);
    std::memset(cpu->g, 0, sizeof(cpu->g));
    std::memset(cpu->gprs, 0, sizeof(cpu->gprs));
  } else if (kind == 1) {
    cpu->MMUCtrlReg = cpu->MMUCtxtReg = cpu->MMUFaultStatReg = 0;
  }
  // Runs after the common state is set, so the variant can override any of it, and before the
  // notification, so subscribers see the final result.
  cpu_doVariantReset(cpu, kind);
  if (int64_t id = cpu->Events[ResetEvent]) {
    int32_t k = kind;
    // Subscribers get the address of a local variable, so they must not keep the pointer after
    // their call-back returns.
    vorn_notify(id, &k);
  }
}

void enableTrapEvents(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->Events[TrapEntryEvent] = publish(cpu, VORN_CPU_TRAP_ENTRY_NOTIFICATION);
  cpu->Events[TrapExitEvent] = publish(cpu, TrapExitNotification);
}
void disableTrapEvents(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  // Only the stored ids go; the notifications stay published, and enableTrapEvents gets the ids
  // back by publishing the same names again.
  cpu->Events[TrapEntryEvent] = 0;
  cpu->Events[TrapExitEvent] = 0;
}
void enableErrorModeEvents(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->Events[ErrorModeEvent] = publish(cpu, ErrorModeNotification);
}
void disableErrorModeEvents(void *obj) {
  sparcCpu(obj)->Events[ErrorModeEvent] = 0;
}
void enableModeSwitchEvents(void *obj) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->Events[ModeSwitchEvent] =
      publish(cpu, VORN_CPU_MODE_SWITCH_NOTIFICATION);
}
void disableModeSwitchEvents(void *obj) {
  sparcCpu(obj)->Events[ModeSwitchEvent] = 0;
}

void defaultErrorModeListner(void *, vorn_Object *source, void *info) {
  auto *trap = static_cast<const vorn_TrapEventInfo *>(info);
  // Taking the source as a processor holds because create subscribes with the processor itself as
  // the source.
  cpu_t *cpu = sparcCpu(source);
  uint32_t tt = trap->TrapId;
  // Error mode leaves the position at the trapping instruction.
  uint32_t pc = currentPc(cpu);
  // "ta 0" with traps disabled is how a bare-metal guest ends; any other
  // trap that reaches error mode is the guest's fault.
  auto report = tt == TrapInstructionBase ? vorn_logInfo : vorn_logWarning;
  if (const char *name = getTrapName(cpu, int(tt)))
    report(source, "error mode due to '%s' trap (tt = 0x%x) @ 0x%.8x", name, tt,
           pc);
  else
    report(source, "error mode due to trap 0x%x @ 0x%.8x", tt, pc);
}

/// Properties are restored in name order, "npc" before "pc", and writing
/// "pc" moves npc to pc + 4: in a delay slot the saved npc comes back from
/// the model data, after the properties.
const char *const DelaySlotNpc = "npc";

void cpuSerialise(void *obj, const char *, void *ctx) {
  cpu_t *cpu = sparcCpu(obj);
  vorn_eventSerialise(timeSourceOf(cpu), ctx);
  uint32_t npc = nextPc(cpu);
  vorn_serialiseProp(ctx, DelaySlotNpc, voTY_U32, 1, &npc);
}

void cpuDeserialise(void *obj, const char *, void *ctx) {
  cpu_t *cpu = sparcCpu(obj);
  vorn_eventDeserialise(timeSourceOf(cpu), ctx);
  // With pc 0x1000 in a delay slot and npc 0x2000, restoring the pc property leaves npc at 0x1004,
  // and this value brings 0x2000 back. If it is absent or has another type, npc stays as the
  // properties left it.
  if (vorn_snapshotHasValue(ctx, DelaySlotNpc)) {
    vorn_Propval npc = vorn_checkpointGetValue(ctx, DelaySlotNpc, 0);
    if (npc.Typ == voTY_U32)
      setNPc(obj, npc.u32);
  }
  // From here on state is derived, so it follows the restored registers: the window pointer comes
  // first, then the rebind state, and the address cache is emptied because its entries predate the
  // restore.
  selectWindow(cpu);
  enterRebindState(cpu);
  flushAtc(cpu);
  cpu->JmplTarget = 1;
}

} // namespace sparc
} // namespace vorn

void emu__init(cpu_t *cpu) {
  vorn::sparc::enterRebindState(cpu);
  cpu->Super.bac_i_diff = 0;
}
