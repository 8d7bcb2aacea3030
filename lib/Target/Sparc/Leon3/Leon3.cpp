//===- Leon3.cpp - Creating LEON3 processors and their class --------------===//

#include "Target/Sparc/Leon3/Leon3Cpu.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/LeonAsiMap.h"
#include "Target/Sparc/Mmu/SrmmuAsi.h"
#include "Target/Sparc/Mmu/SrmmuTranslation.h"
#include "Target/Sparc/SparcCacheAsi.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

#include "vorn/Interfaces.h"
#include "vorn/Properties.h"

namespace vorn {
namespace sparc {
namespace leon3 {

namespace {

const char *const ISANames[] = {"sparcv8/mac"};

const vorn_CpuInfo CpuInfo = {"sparc-v8", "leon3", 32, 36, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

// Writes to %asr17 change nothing; writes to %asr19 power down.

const leon::AsrHandlers Asrs[] = {{17, asr17Write}, {19, asr19Write}};

// One record serves the whole class: it stays zeroed until registerClass() fills it, and
// getAhbPnp() returns it whatever object asks.
vorn_AhbPnp Pnp = {};
vorn_AhbIface AhbIfaceTable = {getAhbPnp};

} // namespace

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  cpu_t *cpu = sparcCpu(sparc::create(name, argc, args));
  leon::installSharedAsiHandlers(cpu);
  leon::installAsiHandlers(cpu, srmmu::Asis);
  leon::installAsiHandlers(cpu, leon::CacheRegisterAsis);
  leon::installAsrHandlers(cpu, Asrs);
  // The base value goes in before applyCreateArguments(), which may put a processor index into
  // this register; storing it afterwards would wipe that index.
  cpu->asr[17] = Asr17;
  // The OR sets bits 31-24 alone and keeps what sparc::create() left in the rest of the PSR.
  cpu->psr |= 0xF3000000u; // implementation 0xF, version 3
  // Runs at creation only. The LEON3's cpu_doVariantReset() is empty, so later resets do not bring
  // these values back.
  resetSystemRegisters(cpu);
  cpu->MMUCtxtCount = 256;
  cpu->Super.CPUType = 2;
  leon::applyCreateArguments(cpu, name, argc, args);
  // Last, so that the first reset sees the handlers, registers and creation arguments in place.
  sparc::reset(cpu, 0);
  return &cpu->Super.Super.Super;
}

void dispose(void *obj) { sparc::dispose(obj); }

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

vorn_AhbPnp *getAhbPnp(void *) { return &Pnp; }

vorn_Class *registerClass() {
  vorn_Class *cls = createClass("Leon3", create, dispose);
  if (!cls)
    return nullptr;
  srmmu::init(cls);
  cpuIface().getCPUInfo = getCPUInfo;
  leon::registerAssembler(cls, SPARC_MAC);
  leon::registerCacheMembers(cls);
  // Filled before the interface that hands it out is added to the class.
  leon::initPnp(Pnp, 0x003);
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIfaceTable, 0, "");
  leon::addCreateParameters(cls);
  return cls;
}

} // namespace leon3
} // namespace sparc
} // namespace vorn
