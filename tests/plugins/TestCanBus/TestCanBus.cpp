//===- TestCanBus.cpp - A CAN bus for the controllers' tests --------------===//
//
// Registers "TestCanBus": a CanBusIface that keeps its devices in
// connection order and hands every frame, inside send, to each of them but
// the sender, with the sender's own record. It counts the bits it carried
// in "stats.sentBits" (44 for a standard, 64 for an extended frame, plus
// 8 per data byte of a data frame) and, while send events are enabled,
// notifies "vorn.canSend" with the frame.
//
// Its reference array "devices" shows the connected devices; a script
// connects one with "connect a=bus.devices b=dev:CanDevIface", which goes
// through the bus's own connect.
//
//===----------------------------------------------------------------------===//

#include "vorn/CanIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

struct TestCanBus {
  vorn_Object Super;
  uint64_t SentBits = 0;
  bool SendEvents = false;
  int64_t SendNotification = 0;
  std::vector<vorn_CanDevIfaceRef> Devices;
};

TestCanBus *self(void *Obj) { return static_cast<TestCanBus *>(Obj); }

vorn_CanBusIface BusIface;

void connect(void *Obj, vorn_CanDevIfaceRef Dev) {
  self(Obj)->Devices.push_back(Dev);
  if (Dev.Iface && Dev.Iface->connected)
    Dev.Iface->connected(Dev.Obj, {static_cast<vorn_Object *>(Obj), &BusIface});
}

void disconnect(void *Obj, vorn_CanDevIfaceRef Dev) {
  std::vector<vorn_CanDevIfaceRef> &d = self(Obj)->Devices;
  d.erase(std::remove_if(d.begin(), d.end(),
                         [&](const vorn_CanDevIfaceRef &R) {
                           return R.Obj == Dev.Obj && R.Iface == Dev.Iface;
                         }),
          d.end());
}

void send(void *Obj, void *Sender, vorn_CanFrame *Frame) {
  TestCanBus *bus = self(Obj);
  vorn_logDebugFunc(bus, "Send CAN message");
  if (bus->SendEvents)
    vorn_notify(bus->SendNotification, Frame);
  unsigned bits = (Frame->Flags & VORN_CAN_EXTENDED) ? 64 : 44;
  if (!(Frame->Flags & VORN_CAN_REMOTE))
    bits += 8 * std::min<unsigned>(Frame->Length, 8);
  bus->SentBits += bits;
  // A receiver may connect or disconnect devices while it runs.
  std::vector<vorn_CanDevIfaceRef> devices = bus->Devices;
  for (const vorn_CanDevIfaceRef &d : devices)
    if (d.Obj != Sender && d.Iface && d.Iface->receive)
      d.Iface->receive(d.Obj, Frame);
}

constexpr int MaxDevices = 16;

vorn_Propval readDevice(void *Obj, int Idx) {
  vorn_Propval v = {};
  v.Typ = voTY_IfaceRef;
  const std::vector<vorn_CanDevIfaceRef> &d = self(Obj)->Devices;
  if (Idx >= 0 && size_t(Idx) < d.size())
    v.IfaceRef = {d[size_t(Idx)].Obj, d[size_t(Idx)].Iface};
  return v;
}

void writeDevice(void *Obj, vorn_Propval Val, int Idx) {
  std::vector<vorn_CanDevIfaceRef> &d = self(Obj)->Devices;
  if (Val.IfaceRef.Obj) {
    if (d.size() >= size_t(MaxDevices)) {
      vorn_logError(Obj, "no room for more than %d devices", MaxDevices);
      return;
    }
    connect(Obj, {Val.IfaceRef.Obj,
                  static_cast<vorn_CanDevIface *>(Val.IfaceRef.Iface)});
  } else if (Idx >= 0 && size_t(Idx) < d.size()) {
    disconnect(Obj, d[size_t(Idx)]);
  }
}

void enableSendEvents(void *Obj) { self(Obj)->SendEvents = true; }
void disableSendEvents(void *Obj) { self(Obj)->SendEvents = false; }
void reportStats(void *) {}
void setFilter(void *, vorn_CanDevIfaceRef, int, uint32_t, uint32_t) {}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  TestCanBus *bus = new TestCanBus();
  bus->SendNotification = vorn_publishNotification("vorn.canSend", &bus->Super);
  return &bus->Super;
}

void dispose(void *Obj) { delete self(Obj); }

} // namespace

void vorn_pluginInit(void) {
  BusIface = {connect,           disconnect,  send,     enableSendEvents,
              disableSendEvents, reportStats, setFilter};
  vorn_Class *cls = vorn_registerClass("TestCanBus", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "stats.sentBits", VORN_OFFSETOF(TestCanBus, SentBits),
                   voTY_U64, 1, nullptr, nullptr, "Bits sent on the bus.");
  vorn_addPseudoInterfaceReference(cls, "devices", "CanDevIface", MaxDevices, 0,
                                   writeDevice, readDevice, writeDevice,
                                   readDevice, "Connected devices.");
  vorn_addInterface(cls, "CanBusIface", "CanBusIface", &BusIface, 0,
                    "CAN bus interface.");
}
