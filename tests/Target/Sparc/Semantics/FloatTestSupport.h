//===- FloatTestSupport.h - A record with its FPU for the FP tests --------===//

#ifndef VORN_TESTS_TARGET_SPARC_SEMANTICS_FLOATTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_SEMANTICS_FLOATTESTSUPPORT_H

#include "SemanticsTestSupport.h"

#include "Target/Sparc/SparcFpu.h"

#include <ostream>

namespace vorn {
namespace semtest {

/// A supervisor record with traps and the FPU enabled and its FPU tables
/// filled; for the operate forms, which reach no memory.
inline sparctest::CpuPtr newFpuCpu() {
  sparctest::CpuPtr cpu = sparctest::newCpu();
  sparc::initFpuState(cpu.get());
  emu__sparcSetPsr(cpu.get(), PsrS | PsrEt | PsrEf);
  return cpu;
}

inline TestContext contextOf(cpu_t *cpu) { return TestContext{cpu, emu__currentAtc(cpu)}; }

inline uint32_t run(const Form &f, cpu_t *cpu, uint32_t w) {
  TestContext c = contextOf(cpu);
  return f.Run(c, w);
}

inline const char *nameOf(const Form &f) { return sparc::instructionForm(f.Id).name; }

} // namespace semtest
} // namespace vorn

#endif
