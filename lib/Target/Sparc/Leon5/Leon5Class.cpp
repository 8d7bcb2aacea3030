//===- Leon5Class.cpp - Creating LEON5 processors and their class ---------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"

#include "Target/Sparc/LeonAsiMap.h"
#include "Target/Sparc/Mmu/SrmmuAsi.h"
#include "Target/Sparc/Mmu/SrmmuTranslation.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/SparcCacheAsi.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "Target/Sparc/Sparc32Isa.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace vorn {
namespace sparc {
namespace leon5 {

namespace {

const char *const InstructionSets[] = {"sparcv8/mac/casa"};

const vorn_CpuInfo CpuInfo = {"sparc-v8", "leon5", 32, 32 + 4, 4, 8, 32, 36,
                              voEN_Big, voEN_Big, 1, InstructionSets};

// The LEON5's own alternate spaces beside the shared ones.
const leon::AsiHandlers LeonAsis[] = {
    {0x02, systemControlRead, systemControlWrite, nullptr},
    {0x22, cpuToCpuIfaceRead, cpuToCpuIfaceWrite, nullptr},
};

const leon::AsrHandlers Asrs[] = {{19, asr19Write}};

// Object and interface table are stored as a pair. The cast relies on registerClass() declaring
// this reference as a "MemAccessIface"; the index is ignored because the reference holds one
// element.
void writeCpuToCpuRef(void *obj, vorn_Propval v, int) {
  vorn_MemAccessIfaceRef &ref = sparcCpu(obj)->CpuToCpuIface;
  ref.Obj = v.IfaceRef.Obj;
  ref.Iface = static_cast<vorn_MemAccessIface *>(v.IfaceRef.Iface);
}

// Counterpart of writeCpuToCpuRef(): packs the stored pair back into a property value.
vorn_Propval readCpuToCpuRef(void *obj, int) {
  const vorn_MemAccessIfaceRef &ref = sparcCpu(obj)->CpuToCpuIface;
  return ifaceRefValue(ref.Obj, ref.Iface);
}

vorn_AhbIface AhbIfaceTable = {getAhbPnp};

} // namespace

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  cpu_t *cpu = sparcCpu(sparc::create(name, argc, args));
  leon::installSharedAsiHandlers(cpu);
  leon::installAsiHandlers(cpu, srmmu::Asis);
  // Adds the spaces 0x02 and 0x22. The LEON3 and LEON4 install leon::CacheRegisterAsis at this
  // point instead.
  leon::installAsiHandlers(cpu, LeonAsis);
  // Set before applyCreateArguments(), which may add a processor index to the register.
  cpu->asr[17] = 0x707;
  cpu->Super.CPUType = 5;
  leon::applyCreateArguments(cpu, name, argc, args);
  // Assigned after the creation arguments and before sparc::reset(), so each new LEON5 begins with
  // this pair. The LEON4 moves its start address only for type 4. npc_reset is one 4-byte
  // instruction past pc_reset.
  cpu->pc_reset = 0xC0000000u;
  cpu->npc_reset = 0xC0000004u;
  leon::installAsrHandlers(cpu, Asrs);
  // 0xF goes to bits 31-28 and 5 to bits 27-24; the other PSR bits stay as sparc::create() left
  // them.
  cpu->psr |= 0xF5000000u; // implementation 0xF, version 5
  cpu->MMUCtxtCount = 256;
  sparc::reset(cpu, 0);
  // Follows the reset, when the processor's handlers, registers and reset addresses are all in
  // place.
  publishEvents(cpu);
  return &cpu->Super.Super.Super;
}

void dispose(void *obj) { sparc::dispose(obj); }

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

vorn_Class *registerClass() {
  // Logged once per registration rather than per processor, and before createClass(), so it
  // appears even when that fails. No object exists yet to name as the source.
  vorn_logConfigWarning(nullptr, "The LEON5 model is currently experimental.");
  vorn_Class *cls = createClass("Leon5", create, dispose);
  if (!cls)
    return nullptr;
  srmmu::init(cls);
  cpuIface().getCPUInfo = getCPUInfo;
  leon::registerAssembler(cls, SPARC_L5);
  leon::registerCacheMembers(cls);
  // Precedes the registration of AhbIface, through which the record is reached.
  initPnp();
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIfaceTable, 0, "");
  vorn_addInterface(
      cls, "DynamicResetAddressIface", "vorn::DynamicResetAddressIface",
      const_cast<DynamicResetAddressIface *>(&dynamicResetAddressIface()), 0,
      "");
  vorn_addInterface(cls, "Leon5Iface", "vorn::Leon5Iface",
                    const_cast<Leon5Iface *>(&leon5Iface()), 0, "");
  leon::addCreateParameters(cls);
  // resetPc and resetNpc act on their fields directly and independently, so a new start address
  // takes both, the second 4 higher. They replace the values create() stored.
  vorn_addProperty(cls, "resetPc", VORN_OFFSETOF(cpu_t, pc_reset), voTY_U32, 1,
                   nullptr, nullptr, "Reset PC (for LEON5)");
  vorn_addProperty(cls, "resetNpc", VORN_OFFSETOF(cpu_t, npc_reset),
                   voTY_U32, 1, nullptr, nullptr, "Reset nPC (for LEON5)");
  // Unlike the properties above, this reference has no field offset; every access goes through the
  // two accessors, and the same pair is passed for both sets of accessor arguments.
  vorn_addPseudoInterfaceReference(cls, "cpuToCpu", "MemAccessIface", 1, 0,
                                   writeCpuToCpuRef, readCpuToCpuRef,
                                   writeCpuToCpuRef, readCpuToCpuRef,
                                   "CPU to CPU Interface");
  return cls;
}

} // namespace leon5
} // namespace sparc
} // namespace vorn
