//===- SparcNoInterpreter.cpp - The run entry of a variant without one ----===//
//
// For a SPARC variant whose instruction interpreter is not built yet: a run
// executes nothing and returns at once, leaving time where it was.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/CpuIface.h"
#include "vorn/Logging.h"

#include <atomic>

vorn_CpuExitReason emu__emulate(void *cpu, int64_t) {
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    vorn_logWarning(cpu, "this processor executes no instructions yet: run "
                         "left after 0 steps");
  return voCER_Normal;
}

// Distinct non-zero ids that mark the pseudo-operations in decoded arrays;
// nothing executes them yet.
uint64_t emu__getPseudoOp(int kind) { return uint64_t(kind) + 1; }
