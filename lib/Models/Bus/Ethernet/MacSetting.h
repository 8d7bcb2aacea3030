//===- MacSetting.h - A device's MAC address set from text ------*- C++ -*-===//
//
// The "mac" pseudo-property and the "setMAC" command of an Ethernet
// controller, written once for every controller over the function that
// stores the address in its registers.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_MACSETTING_H
#define VORN_MODELS_BUS_ETHERNET_MACSETTING_H

#include "Ethernet/MacText.h"
#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Logging.h"
#include "vorn/Properties.h"

#include <cstdint>

namespace vorn {
namespace bus {
namespace ethernet {

/// Stores an address in the device's registers.
using MacStore = void (*)(void *Obj, uint64_t Mac);

/// The text of a string or path option, "" when it is absent.
inline const char *textOption(int Argc, const vorn_CmdArg *Argv,
                              const char *Name) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, Name);
  if (!arg || (arg->Type != voCOK_String && arg->Type != voCOK_Path))
    return "";
  return arg->String ? arg->String : "";
}

/// Null once the address of \p Text is stored, else the failure text.
template <MacStore Store> const char *setMacFromText(void *Obj, const char *Text) {
  uint64_t mac = 0;
  if (const char *failure = parseMacAddress(Text, mac))
    return failure;
  vorn_logConfigInfo(Obj, "mac set to %s %.12lx", Text,
                     static_cast<unsigned long>(mac));
  Store(Obj, mac);
  return nullptr;
}

template <MacStore Store>
int setMacCommand(vorn_Object *Obj, void *Interp, int Argc,
                  const vorn_CmdArg *Argv) {
  if (const char *failure =
          setMacFromText<Store>(Obj, textOption(Argc, Argv, "mac")))
    return vorn_raiseCmdError(Interp, "%s", failure);
  return 0;
}

template <MacStore Store> void writeMacProperty(void *Obj, vorn_Propval Val, int) {
  const char *text = Val.Typ == voTY_String && Val.String ? Val.String : "";
  if (const char *failure = setMacFromText<Store>(Obj, text))
    vorn_logConfigError(Obj, "%s", failure);
}

/// Declares the "mac" pseudo-property of the class.
template <MacStore Store> void addMacProperty(vorn_Class *Cls) {
  vorn_addPseudoProperty(Cls, "mac", voTY_String, 1, writeMacProperty<Store>,
                         nullptr, writeMacProperty<Store>, nullptr,
                         "Set MAC by string");
}

/// Declares the "setMAC" command of the class.
template <MacStore Store> void addSetMacCommand(vorn_Class *Cls) {
  void *cmd = vorn_createClassCmd(Cls, "setMAC", "Set MAC address",
                                  setMacCommand<Store>);
  vorn_classCmdAddParam(cmd, "mac", voCOK_String, 1, "MAC address to set");
}

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
