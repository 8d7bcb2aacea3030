//===- ResetPowerCommands.cpp - power-on, power-off, power-state, reset ---===//
//
// Four commands for any object whose class offers "PowerIface" or
// "ResetIface": the interface is looked up by name, one operation is
// called, and the model decides what power and reset mean. An object
// without the interface, or whose record leaves the needed operation null,
// is reported on the error stream and left unchanged.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdArg.h"
#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/PowerIface.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/ObjectName.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// Writes the refusal for an object lacking \p iface; gives 1.
int doesNotConform(const vorn_Object *obj, const char *iface) {
  errs() << "object does not conform to " << iface << ": '"
         << objectNameOrEmpty(obj) << "'\n";
  return 1;
}

/// Writes the refusal for an interface record without \p operation; gives 1.
int lacksOperation(const vorn_Object *obj, const char *iface,
                   const char *operation) {
  errs() << "'" << objectNameOrEmpty(obj) << "' has no " << operation
         << " in its " << iface << "\n";
  return 1;
}

const vorn_PowerIface *powerIfaceOf(vorn_Object *obj) {
  return static_cast<const vorn_PowerIface *>(
      obj ? vorn_getInterface(obj, "PowerIface", 0) : nullptr);
}

/// The body of power-on and power-off.
int switchPower(const Named &named, void (*vorn_PowerIface::*operation)(void *),
                const char *operationName) {
  vorn_Object *obj = cl::objectArg(named, "obj");
  const vorn_PowerIface *power = powerIfaceOf(obj);
  if (!power)
    return doesNotConform(obj, "PowerIface");
  if (!(power->*operation))
    return lacksOperation(obj, "PowerIface", operationName);
  (power->*operation)(obj);
  return 0;
}

} // namespace

cl::Command PowerOnCommand(
    "power-on",
    {cl::Option("obj", voCOK_Obj, true, "Object.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return switchPower(named, &vorn_PowerIface::powerOn, "powerOn");
    },
    "Powers on the model", {}, {});

cl::Command PowerOffCommand(
    "power-off",
    {cl::Option("obj", voCOK_Obj, true, "Object.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return switchPower(named, &vorn_PowerIface::powerOff, "powerOff");
    },
    "Powers off the model", {}, {});

cl::Command ObjResetCommand(
    "object-reset",
    {cl::Option("obj", voCOK_Obj, true, "Object supporting the reset iface",
                "", false),
     cl::Option("warm", voCOK_Int, false, "Set to 1 for warm reset.", "",
                false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *obj = cl::objectArg(named, "obj");
      auto *reset = static_cast<const vorn_ResetIface *>(
          obj ? vorn_getInterface(obj, "ResetIface", 0) : nullptr);
      if (!reset)
        return doesNotConform(obj, "ResetIface");
      if (!reset->reset)
        return lacksOperation(obj, "ResetIface", "reset");
      int64_t warm = 0;
      cl::intArg(named, "warm", warm);
      reset->reset(obj, static_cast<int>(static_cast<int32_t>(warm)));
      return 0;
    },
    "Resets the given object", {}, {});

cl::Command PowerStateCommand(
    "power-state",
    {cl::Option("obj", voCOK_Obj, true, "Object.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *obj = cl::objectArg(named, "obj");
      const vorn_PowerIface *power = powerIfaceOf(obj);
      if (!power)
        return doesNotConform(obj, "PowerIface");
      if (!power->getPowerState)
        return lacksOperation(obj, "PowerIface", "getPowerState");
      bool on = power->getPowerState(obj) == voPS_On;
      outs() << objectNameOrEmpty(obj)
             << (on ? ": powered on\n" : ": powered off\n");
      return 0;
    },
    "Prints the power state of the model", {}, {});

} // namespace vorn
