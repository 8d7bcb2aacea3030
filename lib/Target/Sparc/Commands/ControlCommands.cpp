//===- ControlCommands.cpp - Profiling, traps, trap breaks, wake-up -------===//
//
// break-on-trap names a trap type by its architectural name; a name that
// is not one is refused, so that a misspelt break cannot go unnoticed.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisterNames.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Commands.h"
#include "vorn/CpuAccess.h"
#include "vorn/Support/OutStream.h"

#include <string>

namespace vorn {
namespace sparc {

namespace {

/// The trap type of a name the command accepts, or -1. Reset is not a trap
/// that a run can stop at.
int trapTypeOf(const std::string &name) {
  for (const auto &entry : Traps)
    if (entry.first != 0 && entry.second == name)
      return int(entry.first);
  return -1;
}

} // namespace

int enableProfilingCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu::enableProfiling(obj);
  return 0;
}

int disableProfilingCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu::disableProfiling(obj);
  return 0;
}

int flushProfileCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu::flushProfileCaches(obj);
  return 0;
}

int enableTrapsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  vorn_cpuEnableTraps(obj);
  return 0;
}

int disableTrapsCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  vorn_cpuDisableTraps(obj);
  return 0;
}

int breakOnTrapCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  const vorn_CmdArg *trap = vorn_classCmdGetOption(argc, argv, "trap");
  std::string name = trap && trap->String ? trap->String : "";
  int tt = trapTypeOf(name);
  if (tt < 0)
    return vorn_raiseCmdError(interp, "Unknown trap '%s'", name.c_str());
  sparcCpu(obj)->trapBreaks[tt / 64] |= uint64_t(1) << (tt % 64);
  return 0;
}

int wakeUpCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu::wakeUp(obj);
  return 0;
}

int validateCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const cpu_t *cpu = sparcCpu(obj);
  if (windowMapCrc(cpu) == cpu->GPRMapCRC)
    vorn_printf("CPU validation succeeded\n");
  else
    vorn_printf("GPR Maps Are Corrupted\n");
  return 0;
}

} // namespace sparc
} // namespace vorn
