//===- SparcExecution.h - Call-backs of the memory space into a processor -===//
//
// "ExecIface": the memory space and the profiling counters call back into
// the processor when a counter reaches the translation threshold and when
// code on a page was overwritten.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCEXECUTION_H
#define VORN_TARGET_SPARC_SPARCEXECUTION_H

#include "vorn/Cpu.h"

#include <cstdint>

namespace vorn {
namespace sparc {

/// Translates \p va; with a translation run time, its function is
/// translated at the physical address.
void profileCounterOverflow(void *obj, uint64_t va);
/// Drops this processor's translated code of the page at \p pa.
void wrotePage(void *obj, uint64_t addr, uint64_t pa);
void *getRawRuntime(void *obj);

const vorn_TargetExecutionIface &targetExecutionIface();

} // namespace sparc
} // namespace vorn

#endif
