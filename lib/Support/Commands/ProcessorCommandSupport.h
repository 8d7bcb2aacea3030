//===- ProcessorCommandSupport.h - Shared parts of processor commands -----===//
//
// The processor and machine commands find their interfaces by name first,
// as users name them, and then through the class virtual table, where a
// processor or machine class keeps its table even when it publishes none
// by name. Option values are read through the typed look-ups, so that an
// option the interpreter did not deliver reads as absent, never as garbage.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_PROCESSORCOMMANDSUPPORT_H
#define VORN_LIB_SUPPORT_PROCESSORCOMMANDSUPPORT_H

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/CmdArg.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cpucmd {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

using cl::findArg;
using cl::intArg;
using cl::objectArg;

inline const char *objectName(const vorn_Object *obj) {
  const char *name = obj ? vorn_nameForObject(obj) : nullptr;
  return name ? name : "";
}

/// The object's "CpuIface", or null when it is no processor.
inline const vorn_CpuIface *cpuIfaceOf(vorn_Object *obj) {
  if (!obj)
    return nullptr;
  if (void *iface = vorn_getInterface(obj, "CpuIface", 0))
    return static_cast<const vorn_CpuIface *>(iface);
  if (!vorn_isCpu(obj))
    return nullptr;
  auto *vt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(obj));
  return vt ? vt->Cpu : nullptr;
}

/// The object's "MachineIface", or null when it is no machine.
inline const vorn_MachineIface *machineIfaceOf(vorn_Object *obj) {
  if (!obj)
    return nullptr;
  if (void *iface = vorn_getInterface(obj, "MachineIface", 0))
    return static_cast<const vorn_MachineIface *>(iface);
  if (!vorn_isMachine(obj))
    return nullptr;
  auto *vt = static_cast<const vorn_MachineVTable *>(vorn_getVTable(obj));
  return vt ? vt->Machine : nullptr;
}

/// Reports that the processor lacks the operation \p what; gives 1.
int missingOperation(vorn_Object *obj, const char *what);

} // namespace cpucmd
} // namespace vorn

#endif
