//===- ConnectCommand.cpp - Connecting two objects from the command line --===//
//
// "object-connect" (connect) stores a reference to an interface of one
// object in a reference property of another:
//
//   connect a=cpu0.memory b=ms0:MemorySpaceIface
//
// The interpreter hands over the target as an object and an interface
// record; the record's registered name, with its position when it belongs
// to an interface array of several records ("irq[2]"), is what
// vorn_connect is given. A record that the target's class never published
// under a name cannot be named and is refused rather than connected under
// an invented name.
//
//===----------------------------------------------------------------------===//

#include "ProcessorCommandSupport.h"

#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"

#include <string>

using namespace vorn;
using namespace vorn::cpucmd;

namespace {

/// Whether the record is one element of an interface array; a plain
/// interface is named without a position.
bool isArray(vorn_Object *obj, const void *impl) {
  const NativeClass *cls =
      obj && obj->Class && obj->Class->Impl ? NativeClass::of(obj) : nullptr;
  const Interface *iface = cls ? cls->interfaceForImpl(impl) : nullptr;
  return iface && iface->size() > 1;
}

cl::Command ConnectObjects(
    "object-connect",
    {cl::Option("a", voCOK_Prop, true,
                "Interface reference property ('obj.propname').", "", false),
     cl::Option("b", voCOK_Iface, true, "Interface target ('obj:ifacename')",
                "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      const vorn_CmdArg *a = findArg(named, "a", voCOK_Prop);
      const vorn_CmdArg *b = findArg(named, "b", voCOK_Iface);
      if (!a || !b || !a->Prop.Obj || !a->Prop.Name || !b->Iface.Obj) {
        errs() << "connect failed\n";
        return 1;
      }
      const char *ifaceName =
          vorn_nameForInterface(b->Iface.Obj, b->Iface.Iface);
      if (!ifaceName) {
        errs() << "connect failed: '" << objectName(b->Iface.Obj)
               << "' has no named interface for that reference\n";
        return 1;
      }
      std::string target = ifaceName;
      int position = vorn_indexForInterface(b->Iface.Obj, b->Iface.Iface);
      if (position >= 0 && isArray(b->Iface.Obj, b->Iface.Iface))
        target += "[" + std::to_string(position) + "]";
      if (vorn_connect(a->Prop.Obj, a->Prop.Name, b->Iface.Obj,
                       target.c_str()) != 0) {
        errs() << "connect failed\n";
        return 1;
      }
      return 0;
    },
    "connect two objects", {"connect"}, {});

} // namespace
