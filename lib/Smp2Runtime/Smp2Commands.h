//===- Smp2Commands.h - Inspection commands of Smp2Sim ----------*- C++ -*-===//
//
// The bodies of the Smp2Sim commands that look into models, act on single
// models, load assemblies and schedules and sample fields into a CSV file.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SMP2COMMANDS_H
#define VORN_SMP2RUNTIME_SMP2COMMANDS_H

#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Object.h"

namespace vorn {
namespace smp2 {

/// The string option \p name of a command, or "" when absent.
inline const char *stringArg(int argc, const vorn_CmdArg *argv,
                             const char *name) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(argc, argv, name);
  return arg && arg->String ? arg->String : "";
}

#define VORN_SMP2_COMMAND(name)                                                \
  int name(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv);
VORN_SMP2_COMMAND(printTypesCmd)
VORN_SMP2_COMMAND(printFactoriesCmd)
VORN_SMP2_COMMAND(printModelsCmd)
VORN_SMP2_COMMAND(instantiateComponentCmd)
VORN_SMP2_COMMAND(showSimModelCmd)
VORN_SMP2_COMMAND(showFieldValueCmd)
VORN_SMP2_COMMAND(setFieldValueCmd)
VORN_SMP2_COMMAND(publishSimModelCmd)
VORN_SMP2_COMMAND(configureSimModelCmd)
VORN_SMP2_COMMAND(connectSimModelCmd)
VORN_SMP2_COMMAND(invokeEntryPointCmd)
VORN_SMP2_COMMAND(printTaskCmd)
VORN_SMP2_COMMAND(printEventsCmd)
VORN_SMP2_COMMAND(loadAssemblyCmd)
VORN_SMP2_COMMAND(loadScheduleCmd)
VORN_SMP2_COMMAND(sampleValueCmd)
VORN_SMP2_COMMAND(openSampleCsvCmd)
VORN_SMP2_COMMAND(closeSampleCsvCmd)
#undef VORN_SMP2_COMMAND

/// Writes one CSV row and posts the next.
void samplerEvent(vorn_Event *event);

/// Stops sampling: closes the file and takes the sampler event off the
/// queue.
void stopSampling(vorn_Object *obj);

} // namespace smp2
} // namespace vorn

#endif
