//===- SkeletonCpu.cpp - The smallest SPARC variant: class, spaces, reset -===//
//
// "SkeletonSparc" is a SPARC V8 processor without an MMU: the shared
// processor class, the user and supervisor spaces, one scratch register in
// alternate space 0x02 that a cold reset clears, a fixed %asr17 and
// power-down through %asr19. Everything else is the shared SPARC code.
//
//===----------------------------------------------------------------------===//

#include "SkeletonCpu.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/CpuIface.h"

namespace vorn {
namespace sparc {
namespace skeleton {

namespace {

const char *const InstructionSets[] = {"sparcv8"};

const vorn_CpuInfo CpuInfo = {"sparc-v8", "skeleton", 32, 36, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, InstructionSets};

/// The element of ExtraRegs behind space 0x02, address 0.
constexpr unsigned Scratch = 0;

void scratchRead(void *obj, vorn_MemTransaction *mt) {
  mt->Value = mt->Pa == 0 ? sparcCpu(obj)->ExtraRegs[Scratch] : 0;
}
void scratchWrite(void *obj, vorn_MemTransaction *mt) {
  if (mt->Pa == 0)
    sparcCpu(obj)->ExtraRegs[Scratch] = uint32_t(mt->Value);
}

const leon::AsiHandlers Asis[] = {
    {0x02, scratchRead, scratchWrite, nullptr},
    {0x08, userInstructionRead, userInstructionWrite, userInstructionProbe},
    {0x09, superInstructionRead, superInstructionWrite, superInstructionProbe},
    {0x0A, userDataRead, userDataWrite, userDataProbe},
    {0x0B, superDataRead, superDataWrite, superDataProbe},
};

const leon::AsrHandlers Asrs[] = {{19, leon::asr19Write}};

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  cpu_t *cpu = sparcCpu(sparc::create(name, argc, args));
  leon::installAsiHandlers(cpu, Asis);
  leon::installAsrHandlers(cpu, Asrs);
  cpu->asr[17] = Asr17;
  leon::applyCreateArguments(cpu, name, argc, args);
  sparc::reset(cpu, 0);
  return &cpu->Super.Super.Super;
}

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

} // namespace

vorn_Class *registerClass() {
  vorn_Class *cls = createClass("SkeletonSparc", create, sparc::dispose);
  if (!cls)
    return nullptr;
  cpuIface().getCPUInfo = getCPUInfo;
  leon::registerAssembler(cls, FeatureSet);
  leon::addCreateParameters(cls);
  return cls;
}

} // namespace skeleton
} // namespace sparc
} // namespace vorn

void cpu_doVariantReset(cpu_t *cpu, int kind) {
  if (kind == 0)
    cpu->ExtraRegs[vorn::sparc::skeleton::Scratch] = 0;
}
