//===- ProcessorEventCommands.cpp - Trap and mode-switch events -----------===//
//
// "cpu-enable-trap-events", "cpu-disable-trap-events",
// "cpu-enable-mode-switch-events" and "cpu-disable-mode-switch-events"
// switch a processor's event generation on and off. With print=1 the enable
// commands also subscribe handlers that log one line per event on the
// processor, shown at its info level.
//
// The subscriptions stay for the life of the process: disabling only stops
// the processor from generating events, and each enable with print set
// subscribes again, so the lines are then logged once per subscription.
//
//===----------------------------------------------------------------------===//

#include "ProcessorCommandSupport.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

using namespace vorn;
using namespace vorn::cpucmd;

namespace {

void trapEntryNotification(void *, vorn_Object *source, void *payload) {
  auto *info = static_cast<const vorn_TrapEventInfo *>(payload);
  if (!info)
    return;
  const vorn_CpuIface *cpu = cpuIfaceOf(source);
  const char *name = cpu && cpu->getTrapName
                         ? cpu->getTrapName(source, int(info->TrapId))
                         : nullptr;
  uint32_t pc = static_cast<uint32_t>(info->PC);
  uint32_t npc = static_cast<uint32_t>(info->nPC);
  if (name)
    vorn_logInfo(source,
                 "trap raised %s (trap id = %u) @ %%pc = 0x%.8x, %%npc = "
                 "0x%.8x",
                 name, info->TrapId, pc, npc);
  else
    vorn_logInfo(source,
                 "trap raised (trap id = %u) @ %%pc = 0x%.8x, %%npc = 0x%.8x",
                 info->TrapId, pc, npc);
}

void trapExitNotification(void *, vorn_Object *source, void *payload) {
  auto *info = static_cast<const vorn_TrapEventInfo *>(payload);
  if (!info)
    return;
  vorn_logInfo(source, "trap exit  %%pc = 0x%.8x  %%npc = 0x%.8x",
               static_cast<uint32_t>(info->PC),
               static_cast<uint32_t>(info->nPC));
}

void modeNotification(void *, vorn_Object *source, void *payload) {
  auto *info = static_cast<const vorn_ModeSwitchInfo *>(payload);
  if (!info)
    return;
  vorn_logInfo(source, "switched mode from %u to %u", info->OldMode,
               info->NewMode);
}

/// The processor of option "cpu", or null after the message.
const vorn_CpuIface *eventCpu(const Named &named, vorn_Object *&cpu) {
  cpu = objectArg(named, "cpu");
  const vorn_CpuIface *iface = cpuIfaceOf(cpu);
  if (!iface)
    errs() << "'" << objectName(cpu) << "' is not a cpu\n";
  return iface;
}

bool printRequested(const Named &named) {
  int64_t print = 0;
  return intArg(named, "print", print) && print != 0;
}

/// Runs one enable or disable operation of the processor's table.
int switchEvents(const Named &named, void (*vorn_CpuIface::*slot)(void *),
                 const char *what) {
  vorn_Object *cpu;
  const vorn_CpuIface *iface = eventCpu(named, cpu);
  if (!iface)
    return -1;
  if (!(iface->*slot))
    return missingOperation(cpu, what);
  (iface->*slot)(cpu);
  return 0;
}

cl::Command CpuTrapEventEnableCommand(
    "cpu-enable-trap-events",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "", false),
     cl::Option("print", voCOK_Int, false, "Whether to print on trap.", "",
                false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      int result = switchEvents(named, &vorn_CpuIface::enableTrapEvents,
                                "enableTrapEvents");
      if (result != 0 || !printRequested(named))
        return result;
      vorn_Object *cpu = objectArg(named, "cpu");
      vorn_subscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, cpu,
                                 nullptr, trapEntryNotification);
      vorn_subscribeNotification(VORN_CPU_TRAP_EXIT_NOTIFICATION, cpu,
                                 nullptr, trapExitNotification);
      return 0;
    },
    "Enable generation of trap events.\n"
    "Note that no event handler will be installed.\n"
    "By default the events will not be reported for\n"
    "performance reasons.\n"
    "To for example get a message for every trap, a trap handler\n"
    "event listner must also be installed by e.g. a plugin.",
    {}, {});

cl::Command CpuTrapEventDisableCommand(
    "cpu-disable-trap-events",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return switchEvents(named, &vorn_CpuIface::disableTrapEvents,
                          "disableTrapEvents");
    },
    "Disable generation on trap events.", {}, {});

cl::Command CpuModeSwitchEventEnableCommand(
    "cpu-enable-mode-switch-events",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "", false),
     cl::Option("print", voCOK_Int, false, "Whether to print on mode switch.",
                "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      int result = switchEvents(named, &vorn_CpuIface::enableModeSwitchEvents,
                                "enableModeSwitchEvents");
      if (result != 0 || !printRequested(named))
        return result;
      vorn_subscribeNotification(VORN_CPU_MODE_SWITCH_NOTIFICATION,
                                 objectArg(named, "cpu"), nullptr,
                                 modeNotification);
      return 0;
    },
    "Enable generation of mode switch events.\n"
    "Note that no event handler will be installed.\n"
    "By default the events will not be reported for\n"
    "performance reasons.\n"
    "To for example get a message for every mode switch, a mode switch\n"
    "event listner must also be installed by e.g. a plugin.",
    {}, {});

cl::Command CpuModeSwitchEventDisableCommand(
    "cpu-disable-mode-switch-events",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return switchEvents(named, &vorn_CpuIface::disableModeSwitchEvents,
                          "disableModeSwitchEvents");
    },
    "Disable generation on mode switch events.", {}, {});

} // namespace
