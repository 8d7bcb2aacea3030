//===- EthernetCommands.cpp - Global commands of the Ethernet link --------===//
//
// ethernet-connect, ethernet-disconnect and ethernet-enable-capture do what
// the link's class commands connect, disconnect and enableCapture do, on
// the link they name. A capture file that cannot be opened makes
// ethernet-enable-capture fail without a message.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"
#include "Ethernet/EthLink.h"

#include "vorn/CmdError.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/NamedArgs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

using Named = std::map<std::string, vorn_CmdArg>;
using Positional = std::vector<vorn_CmdArg>;

const char *nameOf(const vorn_Object *Obj) {
  const char *name = Obj ? vorn_nameForObject(Obj) : nullptr;
  return name ? name : "";
}

/// The link option, or null after raising the command error.
vorn_Object *linkArg(cl::Interpreter *Interp, const Named &Args) {
  vorn_Object *link = cl::objectArg(Args, "link");
  if (!isEthernetLink(link)) {
    vorn_raiseCmdError(Interp, "'%s' is not an EthernetLink", nameOf(link));
    return nullptr;
  }
  return link;
}

/// The device option, or null members after raising the command error.
vorn_PHYIfaceRef deviceArg(cl::Interpreter *Interp, const Named &Args) {
  const vorn_CmdArg *arg = cl::findArg(Args, "device", voCOK_Iface);
  vorn_PHYIfaceRef phy = {nullptr, nullptr};
  if (arg)
    phy = {arg->Iface.Obj, static_cast<PHYIface *>(arg->Iface.Iface)};
  if (!isPHYIface(phy)) {
    vorn_raiseCmdError(Interp, "'%s' is not a PHYIface",
                       arg ? nameOf(arg->Iface.Obj) : "");
    return {nullptr, nullptr};
  }
  return phy;
}

int connectBody(cl::Interpreter *Interp, const Named &Args, bool Connect) {
  vorn_Object *link = linkArg(Interp, Args);
  if (!link)
    return -1;
  vorn_PHYIfaceRef phy = deviceArg(Interp, Args);
  if (!phy.Obj)
    return -1;
  if (!Connect) {
    linkDisconnect(link, phy);
    return 0;
  }
  return linkConnect(link, phy) ? 0 : -1;
}

int enableCaptureBody(cl::Interpreter *Interp, const Named &Args) {
  vorn_Object *link = linkArg(Interp, Args);
  if (!link)
    return -1;
  const char *file = cl::textArg(Args, "file");
  std::string path = file ? file : "";
  bool namedPipe = cl::integerOr(Args, "named-pipe", 0) != 0;
  EthCapture::OpenResult result = linkEnableCapture(link, path, namedPipe);
  switch (result) {
  case EthCapture::OpenResult::Opened:
    return 0;
  case EthCapture::OpenResult::NotOpened:
    return -1;
  default:
    return vorn_raiseCmdError(Interp, "%s",
                              EthCapture::describe(result, path).c_str());
  }
}

} // namespace

void createCommands() {
  static cl::Command Connect(
      "ethernet-connect",
      {cl::Option("link", voCOK_Obj, true, "Ethernet link", "", false),
       cl::Option("device", voCOK_Iface, true, "Ethernet device", "", false)},
      [](cl::Interpreter *Interp, const Named &Args, const Positional &) {
        return connectBody(Interp, Args, true);
      },
      "Connect phy to ethernet link", {"eth-connect"}, {});
  static cl::Command Disconnect(
      "ethernet-disconnect",
      {cl::Option("link", voCOK_Obj, true, "Ethernet link", "", false),
       cl::Option("device", voCOK_Iface, true, "Ethernet device", "", false)},
      [](cl::Interpreter *Interp, const Named &Args, const Positional &) {
        return connectBody(Interp, Args, false);
      },
      "Disconnect phy to ethernet link", {"eth-disconnect"}, {});
  static cl::Command EnableCapture(
      "ethernet-enable-capture",
      {cl::Option("link", voCOK_Obj, true, "Ethernet link", "", false),
       cl::Option("file", voCOK_Path, true, "Path to capture file", "", false),
       cl::Option("named-pipe", voCOK_Int, false,
                  "Create a named pipe for wireshark", "", false)},
      [](cl::Interpreter *Interp, const Named &Args, const Positional &) {
        return enableCaptureBody(Interp, Args);
      },
      "Enable capture to file", {"eth-enable-capture"}, {});
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
