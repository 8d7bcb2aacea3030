//===- SparcCommands.h - Class commands of every SPARC processor ----------===//
//
// The commands a user calls on a processor object (cpu0.pregs, ...). Each
// handler gets the processor, the interpreter and the named arguments as
// the command language checked them, prints to the standard output stream
// and fails through vorn_raiseCmdError. One file holds each group; the
// registration, in the class's order, is registerClassCommands.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_COMMANDS_SPARCCOMMANDS_H
#define VORN_TARGET_SPARC_COMMANDS_SPARCCOMMANDS_H

#include "vorn/CmdArg.h"
#include "vorn/Object.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace sparc {

#define VORN_SPARC_COMMAND(name)                                               \
  int name(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv)

// Code: disassembly and assembly in memory.
VORN_SPARC_COMMAND(disassembleCmd);
VORN_SPARC_COMMAND(assembleCmd);
// Statistics.
VORN_SPARC_COMMAND(resetStatsCmd);
VORN_SPARC_COMMAND(pstatCmd);
// Registers.
VORN_SPARC_COMMAND(pregsCmd);
VORN_SPARC_COMMAND(pfregsCmd);
VORN_SPARC_COMMAND(setPCCmd);
VORN_SPARC_COMMAND(setRegCmd);
VORN_SPARC_COMMAND(pwinCmd);
// Address-translation cache.
VORN_SPARC_COMMAND(printAtcCmd);
// Run control.
VORN_SPARC_COMMAND(enableProfilingCmd);
VORN_SPARC_COMMAND(disableProfilingCmd);
VORN_SPARC_COMMAND(flushProfileCmd);
VORN_SPARC_COMMAND(enableTrapsCmd);
VORN_SPARC_COMMAND(disableTrapsCmd);
VORN_SPARC_COMMAND(breakOnTrapCmd);
VORN_SPARC_COMMAND(wakeUpCmd);
VORN_SPARC_COMMAND(validateCmd);
// Stack and page tables.
VORN_SPARC_COMMAND(stacktraceCmd);
VORN_SPARC_COMMAND(findPageTableRootCmd);
// Code patterns.
VORN_SPARC_COMMAND(addCallCmd);
VORN_SPARC_COMMAND(addSkipCmd);
VORN_SPARC_COMMAND(addIdleCmd);
// The binary translator: blocks.
VORN_SPARC_COMMAND(printBlocksCmd);
VORN_SPARC_COMMAND(translateBlockCmd);
VORN_SPARC_COMMAND(translateFuncCmd);
VORN_SPARC_COMMAND(disassembleBlockCmd);
VORN_SPARC_COMMAND(disassembleBlockOptionCmd);
VORN_SPARC_COMMAND(disassembleBlockIRCmd);
VORN_SPARC_COMMAND(chainBlocksCmd);
// The binary translator: settings and statistics.
VORN_SPARC_COMMAND(enableTranslationCmd);
VORN_SPARC_COMMAND(disableTranslationCmd);
VORN_SPARC_COMMAND(enableCfmCrcCmd);
VORN_SPARC_COMMAND(enableAutoChainCmd);
VORN_SPARC_COMMAND(disableAutoChainCmd);
VORN_SPARC_COMMAND(enableFloatingPointTranslationCmd);
VORN_SPARC_COMMAND(disableFloatingPointTranslationCmd);
VORN_SPARC_COMMAND(enableStatsCmd);
VORN_SPARC_COMMAND(disableStatsCmd);
VORN_SPARC_COMMAND(enableBlockEntryLoggingCmd);
VORN_SPARC_COMMAND(disableBlockEntryLoggingCmd);
VORN_SPARC_COMMAND(enableJitTimingCmd);
VORN_SPARC_COMMAND(disableJitTimingCmd);
VORN_SPARC_COMMAND(setThresholdCmd);
VORN_SPARC_COMMAND(enableTranslationLoggingCmd);
VORN_SPARC_COMMAND(disableTranslationLoggingCmd);
VORN_SPARC_COMMAND(enableHardCodeResetCmd);
VORN_SPARC_COMMAND(disableHardCodeResetCmd);
VORN_SPARC_COMMAND(enableDbtValidationCmd);
VORN_SPARC_COMMAND(disableDbtValidationCmd);
VORN_SPARC_COMMAND(autoLogBlockCmd);
VORN_SPARC_COMMAND(autoLogInstructionsCmd);
// The binary translator: what profiling counts to trigger it.
VORN_SPARC_COMMAND(enableCallTargetProfilingCmd);
VORN_SPARC_COMMAND(enableOffPageBranchProfilingCmd);
VORN_SPARC_COMMAND(enableOnPageBranchProfilingCmd);
VORN_SPARC_COMMAND(enableIndirectJumpProfilingCmd);
VORN_SPARC_COMMAND(enableFallthroughProfilingCmd);
VORN_SPARC_COMMAND(disableCallTargetProfilingCmd);
VORN_SPARC_COMMAND(disableOffPageBranchProfilingCmd);
VORN_SPARC_COMMAND(disableOnPageBranchProfilingCmd);
VORN_SPARC_COMMAND(disableIndirectJumpProfilingCmd);
VORN_SPARC_COMMAND(disableFallthroughProfilingCmd);

#undef VORN_SPARC_COMMAND

/// The most rows "stacktrace" prints.
constexpr unsigned MaxStackFrames = 1024;

/// Adds the commands above to a SPARC processor class, in the class's order.
void registerClassCommands(vorn_Class *cls);

/// "0x" and \p value in \p digits lowercase hexadecimal digits.
std::string hex(uint64_t value, int digits);

/// The integer argument \p name, or \p absent when it was not given.
int64_t integerOption(int argc, const vorn_CmdArg *argv, const char *name,
                      int64_t absent);

} // namespace sparc
} // namespace vorn

#endif
