//===- PowerPCLifecycle.cpp - Creating, resetting and disposing processors //

#include "Target/PowerPC/Common/PowerPCClass.h"

#include "Target/Common/BranchArcCache.h"
#include "Target/Common/CodePatternMatcher.h"
#include "Target/Common/CpuOperations.h"
#include "Target/Common/PseudoOps.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"

#include "vorn/Assert.h"
#include "vorn/CpuNotifications.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"

#include <cstdlib>
#include <limits>

namespace vorn {
namespace powerpc {

namespace {

// Creates a processor record, brings it to its reset state and frees it. create allocates the
// record, connects its event and notification ids and points the interpreter at the rebind slot;
// reset then sets the registers, run state and translations, and may run many times on one record.
// dispose undoes create and frees the record last. The two variants share this code, with
// cpu_variantReset filling in what differs between them.
constexpr int64_t Never = std::numeric_limits<int64_t>::max();
constexpr const char *ErrorModeNotification = "vorn.cpuErrorMode";

int64_t publish(cpu_t *cpu, const char *name) {
  return vorn_publishNotification(name, objectOf(cpu));
}

/// The branch to itself, an idle loop wherever it stands.
const vorn_CodePatternEntry BranchToSelf[] = {{0x48000000, 0xffffffff}};

} // namespace

// The mask covers the whole word, so only 0x48000000 matches. A branch to another target such as
// 0x48000008, or the linking form 0x48000001, is not taken for an idle loop.
void installPatterns(void *obj, const vorn_CodePatternIface *iface) {
  vorn_CodePattern bPattern{0, 0, voCPA_Idle, 0, nullptr, 0, 1, BranchToSelf};
  iface->installPattern(obj, &bPattern);
}

void defaultErrorModeListner(void *, vorn_Object *source, void *info) {
  // The notification's info must point at a 32-bit trap number.
  uint32_t trap = *static_cast<const uint32_t *>(info);
  vorn_logInfo(source, "error mode due to trap 0x%x @ 0x%.8x", trap,
               ppcCpu(source)->pc);
}

void *create(size_t recordSize) {
  // One block holds cpu_t and the variant part behind it, so recordSize must be the size of the
  // whole variant record. Fields not set below start as zero.
  cpu_t *cpu = static_cast<cpu_t *>(std::calloc(1, recordSize));
  VORN_ASSERT(cpu, "out of memory");
  vorn_Cpu &h = cpu->Super;
  cpu->Devices = vorn_ifaceRefArrayAlloc(4);
  h.Super.Steps = 0;
  h.IdleSteps = 0;
  h.Super.NextEvent = Never;
  cpu->MT.Super.InitiatorType = voIT_Cpu;
  cpu->MT.Super.Initiator = objectOf(cpu);
  vorn_initTimeSource(&h.Super, 500000000, voSE_Cpu);
  h.NullEventID = vorn_eventPublish("cpu.nullEvent", cpu, cpu::nullEvent);
  h.EnterHaltedEventID =
      vorn_eventPublish("cpu.enterHaltedEvent", cpu, cpu::enterHaltedEvent);
  h.BreakpointTimeStamp = h.ReadWatchpointTimeStamp =
      h.WriteWatchpointTimeStamp = Never;
  // The zero fill is not enough here: a Tag of 0 would look like a valid entry for the page at
  // address 0, so empty entries need a tag that no page address can equal.
  for (vorn_ATC &atc : cpu->atc)
    for (unsigned i = 0; i < AtcEntries; ++i)
      atc.fetchEntries[i].Tag = atc.readEntries[i].Tag =
          atc.writeEntries[i].Tag = AtcEmptyTag;

  // Error mode reporting is on from the start because its id is kept. The default listener is
  // subscribed for this processor only.
  cpu->Events[ErrorModeEvent] = publish(cpu, ErrorModeNotification);
  vorn_subscribeNotification(ErrorModeNotification, objectOf(cpu), nullptr,
                             defaultErrorModeListner);
  // These three are published without keeping their ids, so their Events slots stay 0, which means
  // off, until the enable functions in RunControl.cpp fill them.
  publish(cpu, VORN_CPU_TRAP_ENTRY_NOTIFICATION);
  publish(cpu, VORN_CPU_TRAP_EXIT_NOTIFICATION);
  publish(cpu, VORN_CPU_MODE_SWITCH_NOTIFICATION);
  cpu->Events[ResetEvent] = publish(cpu, "vorn.reset");

  // With i_pc on the rebind slot, currentPc returns the pc field and the interpreter begins by
  // looking up the slot for it.
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  h.branchArcCache = cpu_allocBranchArcCache(4096, 4);
  h.CodePatterns = pattern_new();
  installPatterns(cpu, &cpu::codePatternIface());

  cpu::fetchPseudoOps(cpu);
  // The rebind slot works before a pre-decode manager is connected.
  cpu->RebindPC = {{uint32_t(emu__getPseudoOp(PseudoRebindPc)), 0}, 0};
  h.bac_i_diff = 0;
  cpu->JmpTarget = 1;
  // Fetch, read and write share one transaction record, so the initiator set above serves the
  // three of them, and an access overwrites what the previous one left there.
  h.fetchTransaction = h.readTransaction = h.writeTransaction = &cpu->MT.Super;
  return cpu;
}

void dispose(void *obj) {
  cpu_t *cpu = ppcCpu(obj);
  // Name, object and function must match the subscription made in create. This comes first, while
  // the object is still whole.
  vorn_unsubscribeNotification(ErrorModeNotification, objectOf(cpu),
                               defaultErrorModeListner);
  vorn_ifaceRefArrayDispose(&cpu->Devices);
  cpu::releaseCommonState(cpu);
  disposeCallbackScripts(cpu);
  std::free(cpu);
}

void reset(void *obj, int kind) {
  cpu_t *cpu = ppcCpu(obj);
  vorn_Cpu &h = cpu->Super;
  // pc and i_pc change together: if i_pc stayed on a decoded slot, currentPc would go on deriving
  // the old address and ignore the new pc.
  cpu->pc = 0;
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  cpu->msr = 0;
  updateClockDivisor(cpu);
  for (uint32_t i = 0; i < vorn_ifaceRefArraySize(&cpu->Devices); ++i) {
    vorn_IfaceRef dev = vorn_ifaceRefArrayGet(&cpu->Devices, i);
    auto *iface = static_cast<vorn_DeviceIface *>(dev.Iface);
    // Empty connections and devices without a reset function are skipped.
    if (dev.Obj && iface && iface->reset)
      iface->reset(dev.Obj, kind);
  }
  // Only processor 0 resets the memory, and only for kind 0, so several processors sharing one
  // memory do not each clear it.
  if (kind == 0 && h.CPUId == 0 && h.memReset.Iface && h.memReset.Iface->reset)
    h.memReset.Iface->reset(h.memReset.Obj, 0);
  h.State = voCS_Nominal;
  h.PowerState = voPS_On;
  h.Super.NextEvent = vorn_eventGetFirstTime(&h.Super);
  // Processors other than 0 come out of reset idle and powered off.
  if (h.CPUId != 0) {
    h.State = voCS_Idling;
    h.PowerState = voPS_Off;
  }
  // Runs after the shared defaults, so values the variant writes to the registers or run state
  // replace them. The translations are emptied afterwards, so none made under the old state
  // survive.
  cpu_variantReset(cpu, kind);
  atc_invalidateAll(&cpu->atc[0]);
  atc_invalidateAll(&cpu->atc[1]);
  cpu->Irq = -1;
  if (int64_t id = cpu->Events[ResetEvent]) {
    int32_t k = kind;
    vorn_notify(id, &k);
  }
}

} // namespace powerpc
} // namespace vorn
