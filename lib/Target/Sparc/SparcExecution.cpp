//===- SparcExecution.cpp - Call-backs of the memory space into a processor ===//

#include "Target/Sparc/SparcExecution.h"

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcCpuIface.h"
#include "Target/Sparc/SparcTranslationControl.h"

#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragmentManager.h"

namespace vorn {
namespace sparc {

// Turns call-backs from the memory space into work on one processor: a counter overflow asks for a
// function to be translated, and an overwritten page loses its fragments. The overflow path first
// drops out in profiling mode, on a failed address translation and for a page that is held back;
// only then does it start a translation.
void profileCounterOverflow(void *obj, uint64_t va) {
  cpu_t *cpu = sparcCpu(obj);
  // In profiling mode the interpreter's handlers count the branch arcs;
  // translated code would run past them uncounted.
  if (cpu->Super.StickyFlags & voSF_Profiling)
    return;
  uint32_t status = 0;
  // Going through the table instead of calling translateAddress directly picks up the function
  // that a variant with an MMU put in the slot.
  uint64_t pa = cpuIface().translateAddress(obj, va, &status);
  if (cpu->LogTrampolines)
    vorn_logTrace(obj,
                  "Profile counter overflow: VA/PA-translation status: %x "
                  "%.8x %.8x",
                  status, unsigned(va), unsigned(pa));
  if (status != 0)
    return;
  memory::CodeFragmentManager *cfm = fragmentManager(cpu);
  if (cfm && cfm->translationHeldBack(int(cpu->Super.CPUId), pa)) {
    if (cpu->LogTrampolines)
      vorn_logTrace(obj, "Translation held back: the code of the page keeps "
                         "being rewritten");
    return;
  }
  translateFunction(cpu, va, pa);
}

void wrotePage(void *obj, uint64_t, uint64_t pa) {
  dropPageFragments(sparcCpu(obj), pa);
}

void *getRawRuntime(void *obj) { return sparcCpu(obj)->RT; }

const vorn_TargetExecutionIface &targetExecutionIface() {
  static const vorn_TargetExecutionIface iface = {profileCounterOverflow,
                                                  wrotePage, getRawRuntime};
  return iface;
}

} // namespace sparc
} // namespace vorn
