//===- Erc32.cpp - Creating ERC32 processors and their class --------------===//

#include "Target/Sparc/Erc32/Erc32Cpu.h"

#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/BinaryTranslation/TranslatorInstallation.h"
#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/Commands.h"
#include "vorn/Logging.h"
#include "vorn/Propval.h"


namespace vorn {
namespace sparc {
namespace erc32 {

namespace {

const char *const ISANames[] = {"sparcv7"};

const vorn_CpuInfo CpuInfo = {"sparc-v7", "erc32", 32, 32, 4, 4, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

/// The ERC32 reads "freq" alone: it has no %asr17 for a processor index.
} // namespace

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  cpu_t *cpu = sparcCpu(sparc::create(name, argc, args));
  cpu->Super.CPUType = 0;
  cpu->PsrCwpWraps = 1;
  // The words of the V8 multiplies and divides stay with the interpreter,
  // which makes them illegal instructions.
  emugen::useDecoder(cpu->RT, &emugen::decodeSparcV7);
  leon::applyFrequencyArgument(cpu, name, argc, args);
  sparc::reset(cpu, 0);
  return &cpu->Super.Super.Super;
}

void dispose(void *obj) { sparc::dispose(obj); }

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

vorn_Class *registerClass() {
  vorn_Class *cls = createClass("Erc32", create, dispose);
  if (!cls) {
    vorn_logError(nullptr, "cannot register the class \"Erc32\"");
    return nullptr;
  }
  cpuIface().getCPUInfo = getCPUInfo;
  leon::registerAssembler(cls, FeatureSet);
  void *newCmd = vorn_classGetCmd(cls, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  if (!newCmd)
    vorn_logFatal(nullptr, "assertion failed: NewCmd != nullptr");
  vorn_classCmdAddParam(newCmd, "freq", voCOK_Double, 0, "frequency in Hz");
  return cls;
}

} // namespace erc32
} // namespace sparc
} // namespace vorn
