//===- MilBusCommands.cpp - Global commands that wire up a 1553 bus -------===//
//
// mil-std-1553-connect, mil-std-1553-disconnect and mil-std-1553-setbc (with
// their milbus-* aliases) reach the bus through its "Mil1553BusIface" and
// the device through its "Mil1553DevIface". A missing interface or a
// terminal address outside 0-31 is reported on the error stream and the
// command returns 1 with nothing changed.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/Interfaces.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace bus {
namespace milbus {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;

vorn_Object *objectOption(const Named &named, const char *key) {
  auto it = named.find(key);
  return it == named.end() || it->second.Type != voCOK_Obj ? nullptr
                                                           : it->second.Obj;
}

vorn_Mil1553BusIface *busOf(const Named &named, vorn_Object **bus) {
  *bus = objectOption(named, "bus");
  auto *iface = *bus ? static_cast<vorn_Mil1553BusIface *>(
                           vorn_getInterface(*bus, "Mil1553BusIface", 0))
                     : nullptr;
  if (!iface)
    vorn_printerr("bus does not implement Mil1553BusIface\n");
  return iface;
}

vorn_Mil1553DevIface *deviceOf(const Named &named, const char *key,
                               vorn_Object **dev) {
  *dev = objectOption(named, key);
  auto *iface = *dev ? static_cast<vorn_Mil1553DevIface *>(
                           vorn_getInterface(*dev, "Mil1553DevIface", 0))
                     : nullptr;
  if (!iface)
    vorn_printerr("device does not implement Mil1553DevIface\n");
  return iface;
}

bool addressOf(const Named &named, int *rt) {
  auto it = named.find("addr");
  int64_t addr = it == named.end() ? -1 : it->second.Integer;
  if (addr < 0 || addr > 31) {
    vorn_printerr("rt address %lld is outside 0-31\n",
                  static_cast<long long>(addr));
    return false;
  }
  *rt = int(addr);
  return true;
}

int connectBody(cl::Interpreter *, const Named &named,
                const std::vector<vorn_CmdArg> &) {
  vorn_Object *bus, *dev;
  int rt;
  vorn_Mil1553BusIface *busTable = busOf(named, &bus);
  if (!busTable)
    return 1;
  vorn_Mil1553DevIface *devTable = deviceOf(named, "rt", &dev);
  if (!devTable || !addressOf(named, &rt) ||
      !vorn_joinOnOneThread(bus, dev))
    return 1;
  busTable->connect(bus, rt, {dev, devTable});
  return 0;
}

int disconnectBody(cl::Interpreter *, const Named &named,
                   const std::vector<vorn_CmdArg> &) {
  vorn_Object *bus;
  int rt;
  vorn_Mil1553BusIface *busTable = busOf(named, &bus);
  if (!busTable || !addressOf(named, &rt))
    return 1;
  busTable->disconnect(bus, rt);
  return 0;
}

int setBcBody(cl::Interpreter *, const Named &named,
              const std::vector<vorn_CmdArg> &) {
  vorn_Object *bus, *dev;
  vorn_Mil1553BusIface *busTable = busOf(named, &bus);
  if (!busTable)
    return 1;
  vorn_Mil1553DevIface *devTable = deviceOf(named, "bc", &dev);
  if (!devTable || !vorn_joinOnOneThread(bus, dev))
    return 1;
  busTable->setBusController(bus, {dev, devTable});
  return 0;
}

cl::Option option(const char *name, vorn_CmdOptionKind kind,
                  const char *doc) {
  return cl::Option(name, kind, true, doc, "", false);
}

} // namespace

void createCommands() {
  static cl::Command connect(
      "mil-std-1553-connect",
      {option("bus", voCOK_Obj, "bus object"),
       option("rt", voCOK_Obj, "remote terminal object"),
       option("addr", voCOK_Int, "rt address")},
      connectBody, "Connect remote terminal to 1553 bus", {"milbus-connect"},
      {});
  static cl::Command disconnect(
      "mil-std-1553-disconnect",
      {option("bus", voCOK_Obj, "bus object"),
       option("addr", voCOK_Int, "rt address")},
      disconnectBody, "Disconnect remote terminal from 1553 bus",
      {"milbus-disconnect"}, {});
  static cl::Command setBc(
      "mil-std-1553-setbc",
      {option("bus", voCOK_Obj, "bus object"),
       option("bc", voCOK_Obj, "bus controller object")},
      setBcBody, "Set the bus-controller object for the 1553 bus",
      {"milbus-setbc"}, {});
}

} // namespace milbus
} // namespace bus
} // namespace vorn
