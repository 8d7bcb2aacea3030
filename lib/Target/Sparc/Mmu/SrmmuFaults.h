//===- SrmmuFaults.h - Recording faults in the fault status register ------===//
//
// A fault writes the fault status and fault address registers unless an
// earlier fault of higher priority is still recorded there: a translation
// error is kept against every later access fault, a data fault against a
// later instruction fault. A fault that replaces one of its own priority
// sets OW. Reading the status register through ASI 0x19 clears it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_MMU_SRMMUFAULTS_H
#define VORN_TARGET_SPARC_MMU_SRMMUFAULTS_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace srmmu {

/// Records fault type \p ft of an access of type \p at at \p va, found by
/// a walk that ended at \p level.
void recordFault(cpu_t *cpu, uint32_t va, unsigned level, unsigned at,
                 unsigned ft);

} // namespace srmmu
} // namespace sparc
} // namespace vorn

#endif
