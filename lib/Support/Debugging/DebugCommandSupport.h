//===- DebugCommandSupport.h - What the debug commands share ----*- C++ -*-===//
//
// The context a debug command works on, the DWARF information of a
// context, a processor's PC and the number formats of the messages.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_DEBUGGING_DEBUGCOMMANDSUPPORT_H
#define VORN_LIB_SUPPORT_DEBUGGING_DEBUGCOMMANDSUPPORT_H

#include "vorn/CmdArg.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DebuggingManager.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace debugging {
namespace commands {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// The context named by the "ctxt" option, or the current one without it.
inline Ctxt *chosenContext(const Named &named) {
  if (const char *name = cl::textArg(named, "ctxt"))
    return Manager::getCtxt(name);
  return Manager::getDebuggingManager()->Current;
}

inline dwarf::DebugInfo *dwarfOf(Ctxt *context) {
  return context && context->ObjFile ? context->ObjFile->getDebugInfo()
                                     : nullptr;
}

inline constexpr const char *NoDwarf = "no dwarf info in object file\n";

/// The chosen context and its DWARF information. Without them Status is
/// the command's result: 1 without a context, else (after the message) the
/// status the command gives for a context without DWARF.
struct DwarfContext {
  Ctxt *Context = nullptr;
  dwarf::DebugInfo *Info = nullptr;
  int Status = 0;
};

inline DwarfContext chosenDwarf(const Named &named, int noDwarfStatus) {
  DwarfContext chosen;
  chosen.Context = chosenContext(named);
  if (!chosen.Context) {
    chosen.Status = 1;
    return chosen;
  }
  chosen.Info = dwarfOf(chosen.Context);
  if (!chosen.Info) {
    errs() << NoDwarf;
    chosen.Status = noDwarfStatus;
  }
  return chosen;
}

/// The processor interface of \p cpu, found by name, or null.
inline const vorn_CpuIface *cpuIfaceOf(vorn_Object *cpu) {
  if (!cpu)
    return nullptr;
  auto *iface =
      static_cast<const vorn_CpuIface *>(vorn_getInterface(cpu, "CpuIface", 0));
  return iface && iface->getPc ? iface : nullptr;
}

/// The "ctxt" option: the debugging context a command works on.
inline cl::Option ctxtOption() {
  return cl::Option("ctxt", voCOK_String, false,
                    "Debugging context (if omitted, using current)", "", false);
}

inline std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, value);
  return text;
}

} // namespace commands
} // namespace debugging
} // namespace vorn

#endif
