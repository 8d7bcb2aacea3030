//===- Leon4.cpp - Creating LEON4 processors and their class --------------===//

#include "Target/Sparc/Leon4/Leon4Cpu.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/LeonAsiMap.h"
#include "Target/Sparc/Mmu/SrmmuAsi.h"
#include "Target/Sparc/Mmu/SrmmuTranslation.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Assert.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Time.h"

#include <cstddef>
#include <cstring>

namespace vorn {
namespace sparc {
namespace leon4 {

namespace {

const char *const ISANames[] = {"sparcv8/mac/casa"};

const vorn_CpuInfo CpuInfo = {"sparc-v8", "leon4", 32, 36, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

const leon::AsrHandlers Asrs[] = {{19, asr19Write}};

vorn_AhbPnp Pnp = {};
vorn_AhbIface AhbIfaceTable = {getAhbPnp};

// Bits 18-14, where a read of an ancillary state register carries the register's number: in
// 0x81458000 (rd %asr22, %g0) the field is 0x58000 >> 14 = 22.
uint32_t rs1Of(uint32_t instruction) { return (instruction >> 14) & 31; }

uint64_t cyclesOf(void *obj) {
  return vorn_getCycles(&sparcCpu(obj)->Super.Super);
}

/// "cputype": the GR740 and NGMP names make the processor type 4; any other
/// string, or a value of another kind, leaves it.
void applyCpuType(cpu_t *cpu, int32_t argc, const vorn_CreateArg *args) {
  // The scan does not stop at a match, and no value sets the type back: "gr740" followed by "none"
  // still gives type 4.
  for (int32_t i = 0; i < argc; ++i) {
    const vorn_CreateArg &a = args[i];
    // The order matters: the key is tested for null before strcmp, and the value's kind before its
    // String member is read.
    if (!a.Key || std::strcmp(a.Key, "cputype") != 0 || !vorn_isString(a.Val) ||
        !a.Val.String)
      continue;
    // The comparison is exact, case included, so "GR740" leaves the type alone.
    if (std::strcmp(a.Val.String, "ngmp") == 0 ||
        std::strcmp(a.Val.String, "gr740") == 0)
      cpu->Super.CPUType = Gr740Type;
  }
}

} // namespace

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  cpu_t *cpu = sparcCpu(sparc::create(name, argc, args));
  leon::installSharedAsiHandlers(cpu);
  leon::installAsiHandlers(cpu, srmmu::Asis);
  leon::installAsiHandlers(cpu, leon::CacheRegisterAsis);
  cpu->asr[17] = Asr17;
  // The default must precede applyCypuType(), which only ever raises it to Gr740Type.
  cpu->Super.CPUType = PlainType;
  leon::applyCreateArguments(cpu, name, argc, args);
  applyCpuType(cpu, argc, args);
  // Needs the final type from applyCpuType(), and must come before sparc::reset() so that the
  // first reset already uses this address.
  if (cpu->Super.CPUType == Gr740Type)
    dynamicResetAddressIface().setResetAddress(cpu, Gr740ResetAddress);
  leon::installAsrHandlers(cpu, Asrs);
  // The Asrs table carries write handlers, so the two read handlers are put into their slots
  // directly.
  cpu->asr_read_handler[22] = asr22Read;
  cpu->asr_read_handler[23] = asr23Read;
  cpu->psr |= 0xF3000000u; // implementation 0xF, version 3
  leon::setCacheRegistersAtCreation(cpu);
  cpu->MMUCtxtCount = 256;
  sparc::reset(cpu, 0);
  return &cpu->Super.Super.Super;
}

void dispose(void *obj) { sparc::dispose(obj); }

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

vorn_AhbPnp *getAhbPnp(void *) { return &Pnp; }

// The handler table calls each for its own register only.
void asr22Read(void *obj, uint32_t instruction) {
  uint32_t asr = rs1Of(instruction);
  VORN_ASSERT(asr == 22, "");
  // The result is left in the register's own slot. A count of 0x123456789A gives 0x12 here and
  // 0x3456789A in %asr23; the mask drops bits 63-56 of the count.
  sparcCpu(obj)->asr[22] = uint32_t(cyclesOf(obj) >> 32) & 0x00FFFFFFu;
}

void asr23Read(void *obj, uint32_t instruction) {
  uint32_t asr = rs1Of(instruction);
  VORN_ASSERT(asr == 23, "");
  // The conversion keeps the low 32 bits, so this half wraps to 0 each time the high half advances
  // by one.
  sparcCpu(obj)->asr[23] = uint32_t(cyclesOf(obj));
}

vorn_Class *registerClass() {
  vorn_Class *cls = createClass("Leon4", create, dispose);
  if (!cls)
    return nullptr;
  srmmu::init(cls);
  cpuIface().getCPUInfo = getCPUInfo;
  leon::registerAssembler(cls, SPARC_L4);
  leon::registerCacheMembers(cls);
  leon::initPnp(Pnp, 0x048);
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIfaceTable, 0, "");
  // The accessor yields a const table while the registration takes a mutable pointer, hence the
  // cast. The interface is added to the class, so plain LEON4 processors offer it too.
  vorn_addInterface(
      cls, "DynamicResetAddressIface", "vorn::DynamicResetAddressIface",
      const_cast<DynamicResetAddressIface *>(&dynamicResetAddressIface()), 0,
      "");
  void *newCmd = leon::addCreateParameters(cls);
  // The key must match the string applyCpuType() compares with. The names in the help text are not
  // enforced here; "none" is simply a string that matches neither type.
  vorn_classCmdAddParam(newCmd, "cputype", voCOK_String, 0,
                        "CPU type (none, ngmp, gr740)");
  // With no accessors given, the property works on the field at this offset. Setting it does not
  // touch npc_reset: moving the start to 0x40000000 also takes resetNpc = 0x40000004.
  vorn_addProperty(cls, "resetPc", VORN_OFFSETOF(cpu_t, pc_reset), voTY_U32, 1,
                   nullptr, nullptr, "Reset PC (for LEON4)");
  vorn_addProperty(cls, "resetNpc", VORN_OFFSETOF(cpu_t, npc_reset),
                   voTY_U32, 1, nullptr, nullptr, "Reset nPC (for LEON4)");
  return cls;
}

} // namespace leon4
} // namespace sparc
} // namespace vorn

// The system registers, %asr17, the type and the reset address survive
// every reset.
void cpu_doVariantReset(cpu_t *, int) {}
