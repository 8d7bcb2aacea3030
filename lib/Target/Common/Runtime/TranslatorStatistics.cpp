//===- TranslatorStatistics.cpp - Statistics switches by name -------------===//

#include "Target/Common/Runtime/TranslatorStatistics.h"
#include "Target/Common/Runtime/Translator.h"

#include <cstring>

namespace emugen {

namespace {

struct StatisticSwitches {
  const char *name;
  bool Runtime::*first;
  bool Runtime::*second; ///< null when the statistic has one switch
};

const StatisticSwitches statistics[] = {
    {"executed-translated-instructions", &Runtime::countExecutedInstructions,
     nullptr},
    {"executed-translated-blocks", &Runtime::countExecutedBlocks, nullptr},
    {"total-jit-timing", &Runtime::jitTiming, nullptr},
    {"per-block-jit-timing", &Runtime::jitTiming, &Runtime::perBlockJitTiming},
    {"atc-hits-and-misses", &Runtime::countAtcHitsAndMisses, nullptr},
};

} // namespace

bool setStatistic(Runtime &runtime, const char *name, bool enabled) {
  if (!name)
    return false;
  for (const StatisticSwitches &statistic : statistics) {
    if (std::strcmp(statistic.name, name) != 0)
      continue;
    // Switching the second switch off leaves the first on: per-block
    // timing off keeps the total.
    if (enabled || !statistic.second)
      runtime.*statistic.first = enabled;
    if (statistic.second)
      runtime.*statistic.second = enabled;
    return true;
  }
  return false;
}

void setInstructionValidation(Runtime &runtime, bool enabled) {
  if (enabled)
    runtime.assembler.addDiagnosticOptions(
        asmjit::DiagnosticOptions::kValidateAssembler);
  else
    runtime.assembler.clearDiagnosticOptions(
        asmjit::DiagnosticOptions::kValidateAssembler);
}

} // namespace emugen
