//===- SparcTestSupport.h - A bare SPARC state record for the tests -------===//

#ifndef VORN_TESTS_TARGET_SPARC_SPARCTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_SPARCTESTSUPPORT_H

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vorn {
namespace sparctest {

struct FreeCpu {
  void operator()(cpu_t *cpu) const {
    std::free(cpu->Super.Super.Super.Name);
    std::free(cpu);
  }
};
using CpuPtr = std::unique_ptr<cpu_t, FreeCpu>;

/// A zero-filled record with its window map, in the rebind state.
inline CpuPtr newCpu(const char *name = "cpu0") {
  cpu_t *cpu = static_cast<cpu_t *>(std::calloc(1, sizeof(cpu_t)));
  sparc::buildWindowMap(cpu);
  sparc::enterRebindState(cpu);
  cpu->Super.Super.Super.Name = strdup(name);
  cpu->Super.Super.Super.LoggingFlags = 0x5555555555555555ull;
  return CpuPtr(cpu);
}

inline vorn_Object *object(cpu_t *cpu) { return &cpu->Super.Super.Super; }

} // namespace sparctest
} // namespace vorn

#endif
