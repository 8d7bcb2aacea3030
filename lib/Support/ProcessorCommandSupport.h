//===- ProcessorCommandSupport.h - Shared pieces of the processor commands -===//
//
// The processor and machine commands find their interfaces by name first,
// as users name them, and then through the class virtual table, where a
// processor or machine class keeps its table even when it publishes none
// by name. Option values are read through these helpers so that an option
// the interpreter did not deliver reads as absent, never as garbage.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_PROCESSORCOMMANDSUPPORT_H
#define VORN_LIB_SUPPORT_PROCESSORCOMMANDSUPPORT_H

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/CmdArg.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace cpucmd {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

inline const vorn_CmdArg *option(const Named &named, const char *name,
                                 vorn_CmdOptionKind kind) {
  auto found = named.find(name);
  if (found == named.end() || found->second.Type != kind)
    return nullptr;
  return &found->second;
}

inline vorn_Object *objectOption(const Named &named, const char *name) {
  const vorn_CmdArg *arg = option(named, name, voCOK_Obj);
  return arg ? arg->Obj : nullptr;
}

inline bool intOption(const Named &named, const char *name, int64_t &value) {
  const vorn_CmdArg *arg = option(named, name, voCOK_Int);
  if (!arg)
    return false;
  value = arg->Integer;
  return true;
}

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
