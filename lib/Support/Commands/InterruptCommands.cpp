//===- InterruptCommands.cpp - interrupt-raise and interrupt-lower --------===//
//
// A script drives an interrupt line by hand through the same interface a
// device model uses: the interrupt controller's (or processor's)
// "IrqCtrlIface" named as "obj:iface". The interface carries the number in
// eight bits, so a number outside [0, 255] is refused rather than cut to
// another line; what a raised or lowered line means, and which of the 256
// lines exist, is the model's business. An interface of another type is
// refused before it is called, since its slots are not interrupt
// operations.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

constexpr const char *IrqCtrlTypeName = "IrqCtrlIface";

/// Calls \p operation of the "iface" option with the number "irq".
int driveInterrupt(cl::Interpreter *interp, const Named &named,
                   void (*vorn_IrqCtrlIface::*operation)(void *, uint8_t),
                   const char *operationName) {
  const vorn_CmdArg *iface = cl::findArg(named, "iface", voCOK_Iface);
  const vorn_IfaceRef ref = iface ? iface->Iface : vorn_IfaceRef{};
  const char *type =
      ref.Obj && ref.Iface ? vorn_typenameForInterface(ref.Obj, ref.Iface)
                           : nullptr;
  const char *name = ref.Obj ? vorn_nameForObject(ref.Obj) : nullptr;
  const char *ifaceName =
      ref.Obj ? vorn_nameForInterface(ref.Obj, ref.Iface) : nullptr;
  if (!type || std::strcmp(type, IrqCtrlTypeName) != 0)
    return vorn_raiseCmdError(interp, "'%s:%s' is not an %s",
                              name ? name : "", ifaceName ? ifaceName : "",
                              IrqCtrlTypeName);
  auto *table = static_cast<const vorn_IrqCtrlIface *>(ref.Iface);
  if (!(table->*operation))
    return vorn_raiseCmdError(interp, "'%s:%s' has no %s", name ? name : "",
                              ifaceName ? ifaceName : "", operationName);
  int64_t irq = 0;
  cl::intArg(named, "irq", irq);
  if (irq < 0 || irq > UINT8_MAX)
    return vorn_raiseCmdError(interp,
                              "invalid interrupt number %lld, valid is [0, %d]",
                              (long long)irq, UINT8_MAX);
  (table->*operation)(ref.Obj, static_cast<uint8_t>(irq));
  return 0;
}

cl::Command RaiseInterrupt(
    "interrupt-raise",
    {cl::Option("iface", voCOK_Iface, true, "", "", false),
     cl::Option("irq", voCOK_Int, true, "", "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      return driveInterrupt(interp, named, &vorn_IrqCtrlIface::raiseInterrupt,
                            "raiseInterrupt");
    },
    "Raise interrupt", {}, {});

cl::Command LowerInterrupt(
    "interrupt-lower",
    {cl::Option("iface", voCOK_Iface, true, "", "", false),
     cl::Option("irq", voCOK_Int, true, "", "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      return driveInterrupt(interp, named, &vorn_IrqCtrlIface::lowerInterrupt,
                            "lowerInterrupt");
    },
    "Lower interrupt", {}, {});

} // namespace

} // namespace vorn
