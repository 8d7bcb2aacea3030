//===- CanCommands.cpp - can-bus-connect and can-bus-disconnect -----------===//
//
// The two global commands put a device on a CAN bus and take it off again
// through the bus's own table, so that the device hears of the connection
// as when a model connects itself. A table is called only when it was
// published as the interface type its slots belong to: the bus as a
// "CanBusIface" and, for connect, the device as a "CanDevIface"; anything
// else is an "invalid interface".
//
//===----------------------------------------------------------------------===//

#include "SimpleCan.h"

#include "BusRegistration.h"

#include "vorn/CanIface.h"
#include "vorn/CmdArg.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace bus {
namespace can {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

/// The interface argument \p Name when it names a table of \p TypeName.
bool ifaceArg(const Named &Args, const char *Name, const char *TypeName,
              vorn_IfaceRef &Ref) {
  const vorn_CmdArg *arg = cl::findArg(Args, Name, voCOK_Iface);
  if (!arg || !arg->Iface.Obj || !arg->Iface.Iface)
    return false;
  const char *type = vorn_typenameForInterface(arg->Iface.Obj, arg->Iface.Iface);
  if (!type || std::strcmp(type, TypeName) != 0)
    return false;
  Ref = arg->Iface;
  return true;
}

int connectDevice(cl::Interpreter *, const Named &Args, const Positional &) {
  vorn_IfaceRef bus = {}, dev = {};
  if (!ifaceArg(Args, "bus", "CanBusIface", bus) ||
      !ifaceArg(Args, "dev", "CanDevIface", dev)) {
    vorn_logError(nullptr, "invalid interface");
    return -1;
  }
  if (!vorn_joinOnOneThread(bus.Obj, dev.Obj))
    return -1;
  static_cast<vorn_CanBusIface *>(bus.Iface)
      ->connect(bus.Obj, {dev.Obj, static_cast<vorn_CanDevIface *>(dev.Iface)});
  return 0;
}

int disconnectDevice(cl::Interpreter *, const Named &Args,
                     const Positional &) {
  vorn_IfaceRef bus = {};
  const vorn_CmdArg *dev = cl::findArg(Args, "dev", voCOK_Iface);
  if (!ifaceArg(Args, "bus", "CanBusIface", bus) || !dev) {
    vorn_logError(nullptr, "invalid interface");
    return -1;
  }
  vorn_partOnOneThread(bus.Obj, dev->Iface.Obj);
  static_cast<vorn_CanBusIface *>(bus.Iface)
      ->disconnect(bus.Obj, {dev->Iface.Obj,
                             static_cast<vorn_CanDevIface *>(dev->Iface.Iface)});
  return 0;
}

} // namespace

void createCommands() {
  // Made on the first call and registered by their constructors; the
  // plug-in is never unloaded, so they live as long as the process.
  static cl::Command Connect(
      "can-bus-connect",
      {cl::Option("bus", voCOK_Iface, true, "bus interface", "", false),
       cl::Option("dev", voCOK_Iface, true, "device interface", "", false)},
      connectDevice, "Connect a CAN device to a CAN bus", {"can-connect"}, {});
  static cl::Command Disconnect(
      "can-bus-disconnect",
      {cl::Option("bus", voCOK_Iface, true, "CAN bus interface", "", false),
       cl::Option("dev", voCOK_Iface, true, "CAN device interface", "", false)},
      disconnectDevice, "Disconnect device from CAN bus", {"can-disconnect"},
      {});
}

} // namespace can
} // namespace bus
} // namespace vorn
