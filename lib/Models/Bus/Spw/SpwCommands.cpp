//===- SpwCommands.cpp - spw-bus-connect and spw-bus-disconnect -----------===//
//
// The two global commands join and part any two SpaceWire ports, router
// or not: connect (or disconnect) is called on the first port and then on
// the second, each with the other as peer. Only tables published as the
// interface type "SpwPortIface" are called; anything else is refused with
// "invalid interface" before either side is touched.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/CmdArg.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Scheduler.h"
#include "vorn/SpwPortIface.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace bus {
namespace spw {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

bool portArg(const Named &Args, const char *Name, vorn_SpwPortIfaceRef &Ref) {
  const vorn_CmdArg *arg = cl::findArg(Args, Name, voCOK_Iface);
  if (!arg || !arg->Iface.Obj || !arg->Iface.Iface)
    return false;
  const char *type = vorn_typenameForInterface(arg->Iface.Obj, arg->Iface.Iface);
  if (!type || std::strcmp(type, "SpwPortIface") != 0)
    return false;
  Ref = {arg->Iface.Obj, static_cast<vorn_SpwPortIface *>(arg->Iface.Iface)};
  return true;
}

bool bothPorts(const Named &Args, vorn_SpwPortIfaceRef &Port1,
               vorn_SpwPortIfaceRef &Port2) {
  if (portArg(Args, "port1", Port1) && portArg(Args, "port2", Port2))
    return true;
  vorn_logError(nullptr, "invalid interface");
  return false;
}

int connectPorts(cl::Interpreter *, const Named &Args, const Positional &) {
  vorn_SpwPortIfaceRef port1 = {}, port2 = {};
  if (!bothPorts(Args, port1, port2) ||
      !vorn_joinOnOneThread(port1.Obj, port2.Obj))
    return -1;
  if (port1.Iface->connect)
    port1.Iface->connect(port1.Obj, port2);
  if (port2.Iface->connect)
    port2.Iface->connect(port2.Obj, port1);
  return 0;
}

int disconnectPorts(cl::Interpreter *, const Named &Args, const Positional &) {
  vorn_SpwPortIfaceRef port1 = {}, port2 = {};
  if (!bothPorts(Args, port1, port2))
    return -1;
  vorn_partOnOneThread(port1.Obj, port2.Obj);
  if (port1.Iface->disconnect)
    port1.Iface->disconnect(port1.Obj);
  if (port2.Iface->disconnect)
    port2.Iface->disconnect(port2.Obj);
  return 0;
}

} // namespace

void createCommands() {
  // Made on the first call and registered by their constructors; the
  // plug-in is never unloaded, so they live as long as the process.
  static cl::Command Connect(
      "spw-bus-connect",
      {cl::Option("port1", voCOK_Iface, true, "port of the first device", "",
                  false),
       cl::Option("port2", voCOK_Iface, true, "port of the other end device",
                  "", false)},
      connectPorts, "Connect two SpaceWire ports", {"spw-connect"}, {});
  static cl::Command Disconnect(
      "spw-bus-disconnect",
      {cl::Option("port1", voCOK_Iface, true, "port of the first device", "",
                  false),
       cl::Option("port2", voCOK_Iface, true, "port of the other end device",
                  "", false)},
      disconnectPorts, "Disconnect two SpaceWire ports", {"spw-disconnect"},
      {});
}

} // namespace spw
} // namespace bus
} // namespace vorn
