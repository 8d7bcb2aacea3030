//===- Leon2.cpp - Creating LEON2 processors and their class --------------===//

#include "Target/Sparc/Leon2/Leon2Cpu.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/LeonAsiMap.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcCacheAsi.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "vorn/Commands.h"
#include "vorn/CpuNotifications.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Propval.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace sparc {
namespace leon2 {

namespace {

const char *const ISANames[] = {"sparcv8"};

const vorn_CpuInfo CpuInfo = {"sparc-v8", "leon2", 32, 36, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

using leon::AsiHandlers;

// Installed after the spaces every LEON has; every other space keeps the
// default handlers, which log the access and perform none.
const AsiHandlers Asis[] = {
    {0x00, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x01, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x02, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x03, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x04, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x07, cache::forceCacheMissRead, cache::forceCacheMissWrite, probeMemory},
    {0x05, cache::flushICacheRead, cache::flushICacheWrite, nullptr},
    {0x06, cache::flushDCacheRead, cache::flushDCacheWrite, nullptr},
};

const char *const ErrataKey = "at697f-errata";

/// Any "at697f-errata" with a non-zero number turns the detector on.
bool errataRequested(int32_t argc, const vorn_CreateArg *args) {
  bool on = false;
  for (int32_t i = 0; i < argc; ++i)
    if (args[i].Key && std::strcmp(args[i].Key, ErrataKey) == 0 &&
        vorn_isNumber(args[i].Val) && vorn_asUnsigned(args[i].Val) != 0)
      on = true;
  return on;
}

/// The LEON2 reads "freq" alone: it has no %asr17 for a processor index.
} // namespace

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  bool errata = errataRequested(argc, args);
  cpu_t *cpu = sparcCpu(sparc::create(name, argc, args));
  leon::installAsiHandlers(cpu, leon::SpaceAndCacheAsis);
  leon::installAsiHandlers(cpu, Asis);
  cpu->Super.CPUType = 1;
  cpu->PsrCwpWraps = 1;
  leon::applyFrequencyArgument(cpu, name, argc, args);
  sparc::reset(cpu, 0);
  vorn_Object *obj = &cpu->Super.Super.Super;
  if (errata)
    vorn_subscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION, obj, obj,
                               at697f_ipn_384_errata_detector);
  return obj;
}

void dispose(void *obj) {
  vorn_unsubscribeNotification(VORN_CPU_TRAP_ENTRY_NOTIFICATION,
                               static_cast<vorn_Object *>(obj),
                               at697f_ipn_384_errata_detector);
  sparc::dispose(obj);
}

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

void at697f_ipn_384_errata_detector(void *, vorn_Object *source, void *info) {
  const auto *trap = static_cast<const vorn_TrapEventInfo *>(info);
  if (!trap || !source || !isAt697ErrataTrap(trap->TrapId))
    return;
  // The trap entry notifies before it moves pc to the trap table, so pc is
  // the trap instruction's (the stored pc lags while the interpreter runs).
  vorn_logTargetError(source,
                      "@ 0x%.8x: AT697 errata (IPN #384) detected: Anomaly "
                      "when using software traps.",
                      currentPc(sparcCpu(source)));
}

vorn_Class *registerClass() {
  vorn_Class *cls = createClass("Leon2", create, dispose);
  if (!cls)
    return nullptr;
  cpuIface().getCPUInfo = getCPUInfo;
  leon::registerAssembler(cls, FeatureSet);
  vorn_addInterfaceReference(cls, "iCache", VORN_OFFSETOF(cpu_t, ICache),
                             "vorn::CacheIface", 1, 0, nullptr, nullptr,
                             "L1 instruction cache (optional)");
  vorn_addInterfaceReference(cls, "dCache", VORN_OFFSETOF(cpu_t, DCache),
                             "vorn::CacheIface", 1, 0, nullptr, nullptr,
                             "L1 data cache (optional)");
  void *newCmd = leon::addCreateParameters(cls);
  vorn_classCmdAddParam(newCmd, ErrataKey, voCOK_Int, 0,
                        "enable AT697 errata detectors (limited to IPN #384)");
  return cls;
}

} // namespace leon2
} // namespace sparc
} // namespace vorn
