//===- EthDelayCommand.cpp - add-eth-delay --------------------------------===//
//
// Routes one device's traffic on an Ethernet link through a new
// "EthDelayObject" with a fixed delay. The delay class comes with the bus
// and network models and the link must offer "LinkDelayIface"; both are
// checked before the delay object is created, so a refused command leaves
// no object behind and never reports a delay that is not in place.
//
//===----------------------------------------------------------------------===//

#include "vorn/CmdArg.h"
#include "vorn/CmdError.h"
#include "vorn/EthDelayIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"
#include "vorn/Support/ObjectName.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

constexpr const char *DelayClass = "EthDelayObject";

cl::Command addEthDelay(
    "add-eth-delay",
    {cl::Option("link", voCOK_Obj, true, "Ethernet link where to use the delay",
                "", false),
     cl::Option("device", voCOK_Obj, true, "Device to delay", "", false),
     cl::Option("seconds", voCOK_Double, true, "Delay in seconds", "", false)},
    [](cl::Interpreter *interp, const Named &named, const Positional &) {
      vorn_Object *link = cl::objectArg(named, "link");
      vorn_Object *device = cl::objectArg(named, "device");
      if (!link || !device)
        return vorn_raiseCmdError(interp,
                                  "Link and device should be valid objects");
      std::string name = std::string(objectNameOrEmpty(link)) + "-" +
                         objectNameOrEmpty(device) + "-delay";
      if (!vorn_classForName(DelayClass))
        return vorn_raiseCmdError(
            interp,
            "Cannot create object %s: no class %s (the bus and network models "
            "are not loaded)",
            name.c_str(), DelayClass);
      auto *delay = static_cast<const vorn_EthDelayIface *>(
          vorn_getInterface(link, "LinkDelayIface", 0));
      if (!delay || !delay->addDelay)
        return vorn_raiseCmdError(interp, "'%s' has no LinkDelayIface",
                                  objectNameOrEmpty(link));
      vorn_Object *delayObject = vorn_createObject(DelayClass, name.c_str(),
                                                   nullptr);
      if (!delayObject)
        return vorn_raiseCmdError(interp, "Cannot create object %s",
                                  name.c_str());
      const vorn_CmdArg *seconds = cl::findArg(named, "seconds", voCOK_Double);
      delay->addDelay(link, device, delayObject, seconds ? seconds->Real : 0.0);
      return 0;
    },
    "Add delay to eth link", {"eth-delay"}, {});

} // namespace

} // namespace vorn
