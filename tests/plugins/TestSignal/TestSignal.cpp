//===- TestSignal.cpp - A signal line a test script drives and watches ----===//
//
// Registers the class "TestSignal". Its commands "high" and "low" raise and
// lower the signal input held in its reference "line"; its own
// "SignalIface" counts the raises and lowers it receives in the properties
// "raised" and "lowered", so that a script can see what an output pin did.
//
//===----------------------------------------------------------------------===//

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SignalIface.h"

#include <cstddef>
#include <cstdlib>

namespace {

struct TestSignal {
  vorn_Object Super;
  vorn_SignalIfaceRef Line;
  uint32_t Raised, Lowered;
};

TestSignal *self(void *obj) { return static_cast<TestSignal *>(obj); }

void received(void *obj) { ++self(obj)->Raised; }
void receivedLow(void *obj) { ++self(obj)->Lowered; }
vorn_SignalIface Receiver = {received, receivedLow};

int drive(vorn_Object *obj, void *interp, bool high) {
  vorn_SignalIfaceRef &line = self(obj)->Line;
  if (!line.Obj || !line.Iface)
    return vorn_raiseCmdError(interp, "%s: no signal line connected",
                              obj->Name);
  (high ? line.Iface->raise : line.Iface->lower)(line.Obj);
  return 0;
}

int raiseCmd(vorn_Object *obj, void *interp, int, const vorn_CmdArg *) {
  return drive(obj, interp, true);
}
int lowerCmd(vorn_Object *obj, void *interp, int, const vorn_CmdArg *) {
  return drive(obj, interp, false);
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(TestSignal)));
}

void dispose(void *obj) { std::free(obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("TestSignal", create, dispose);
  if (!cls)
    return;
  vorn_addInterface(cls, "SignalIface", "SignalIface", &Receiver, 0,
                    "Counts the raises and lowers it receives");
  vorn_addInterfaceReference(cls, "line", VORN_OFFSETOF(TestSignal, Line),
                             "SignalIface", 1, 0, nullptr, nullptr,
                             "The signal input driven by high and low");
  vorn_addProperty(cls, "raised", VORN_OFFSETOF(TestSignal, Raised), voTY_U32,
                   1, nullptr, nullptr, "Raises received");
  vorn_addProperty(cls, "lowered", VORN_OFFSETOF(TestSignal, Lowered),
                   voTY_U32, 1, nullptr, nullptr, "Lowers received");
  vorn_createClassCmd(cls, "high", "Raise the connected signal line", raiseCmd);
  vorn_createClassCmd(cls, "low", "Lower the connected signal line", lowerCmd);
}
