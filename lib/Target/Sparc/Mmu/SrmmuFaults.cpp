//===- SrmmuFaults.cpp - Recording faults in the fault status register ----===//

#include "Target/Sparc/Mmu/SrmmuFaults.h"

#include "Target/Sparc/Mmu/SrmmuFormat.h"

namespace vorn {
namespace sparc {
namespace srmmu {

namespace {

enum class Rule { Keep, Write, Overwrite };

/// What a new fault does to the recorded one.
Rule ruleFor(uint32_t fsr, unsigned at, unsigned ft) {
  uint32_t previous = fsrFaultType(fsr);
  if (ft == FtTranslation)
    return previous == FtTranslation ? Rule::Overwrite : Rule::Write;
  if (previous == FtNone)
    return Rule::Write;
  if (previous == FtTranslation)
    return Rule::Keep;
  bool previousInstruction = instructionClass(fsrAccessType(fsr));
  if (!instructionClass(at))
    return previousInstruction ? Rule::Write : Rule::Overwrite;
  return previousInstruction ? Rule::Overwrite : Rule::Keep;
}

} // namespace

void recordFault(cpu_t *cpu, uint32_t va, unsigned level, unsigned at,
                 unsigned ft) {
  Rule rule = ruleFor(cpu->MMUFaultStatReg, at, ft);
  if (rule == Rule::Keep)
    return;
  cpu->MMUFaultStatReg = fsrValue(level, at, ft, rule == Rule::Overwrite);
  cpu->MMUFaultAddrReg = va;
}

} // namespace srmmu
} // namespace sparc
} // namespace vorn
