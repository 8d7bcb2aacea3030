//===- SimpleCan.cpp - The class "SimpleCANBus" ---------------------------===//
//
// Delivery walks the device array by index and reads its size and its
// storage again after every receive: a receiver may connect or disconnect
// devices (the array may move when it grows), and the rest of the walk sees
// the change. A device whose reference has no table, or whose table lacks
// the slot, is skipped rather than called through.
//
//===----------------------------------------------------------------------===//

#include "SimpleCan.h"

#include "BusRegistration.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <algorithm>
#include <cstddef>

namespace vorn {
namespace bus {
namespace can {

namespace {

constexpr const char *SendNotificationName = "vorn.canSend";
constexpr const char *StatNotificationName = "vorn.canStat";

SimpleCanBus *asBus(void *Obj) { return static_cast<SimpleCanBus *>(Obj); }

vorn_CanDevIfaceRef deviceAt(const SimpleCanBus *Bus, uint32_t Idx) {
  const vorn_IfaceRef &ref = Bus->devices.Ifaces[Idx];
  return {ref.Obj, static_cast<vorn_CanDevIface *>(ref.Iface)};
}

const char *nameOf(const void *Obj) {
  const char *name = vorn_nameForObject(static_cast<const vorn_Object *>(Obj));
  return name ? name : "(null)";
}

extern vorn_CanBusIface BusIface;

void connect(void *Obj, vorn_CanDevIfaceRef Dev) {
  SimpleCanBus *bus = asBus(Obj);
  vorn_ifaceRefArrayPush(&bus->devices, Dev.Obj, Dev.Iface);
  if (Dev.Obj && Dev.Iface && Dev.Iface->connected)
    Dev.Iface->connected(Dev.Obj, {&bus->Super, &BusIface});
}

void disconnect(void *Obj, vorn_CanDevIfaceRef Dev) {
  vorn_IfaceRefArray &devices = asBus(Obj)->devices;
  vorn_IfaceRef *first = devices.Ifaces;
  vorn_IfaceRef *last = first + devices.Size;
  vorn_IfaceRef *kept =
      std::remove_if(first, last, [&](const vorn_IfaceRef &Ref) {
        return Ref.Obj == Dev.Obj && Ref.Iface == Dev.Iface;
      });
  devices.Size = uint32_t(kept - first);
}

void send(void *Obj, void *Sender, vorn_CanFrame *Frame) {
  SimpleCanBus *bus = asBus(Obj);
  vorn_logDebugFunc(bus, "Send CAN message");
  if (bus->sendNotification)
    vorn_notify(bus->sendNotification, Frame);
  bus->stats.sentBits += frameBits(*Frame);

  for (uint32_t i = 0; i < bus->devices.Size; ++i) {
    vorn_CanDevIfaceRef dev = deviceAt(bus, i);
    if (!dev.Obj)
      continue;
    if (Sender) {
      vorn_logDebugFunc(bus, "Send CAN message from %s to %s", nameOf(Sender),
                        nameOf(dev.Obj));
      if (dev.Obj == Sender)
        continue;
    } else {
      vorn_logDebugFunc(bus, "Send CAN message to %s", nameOf(dev.Obj));
    }
    if (dev.Iface && dev.Iface->receive)
      dev.Iface->receive(dev.Obj, Frame);
  }
}

void enableSendEvents(void *Obj) {
  SimpleCanBus *bus = asBus(Obj);
  bus->sendNotification =
      vorn_publishNotification(SendNotificationName, &bus->Super);
}

void disableSendEvents(void *Obj) { asBus(Obj)->sendNotification = 0; }

void reportStats(void *Obj) {
  SimpleCanBus *bus = asBus(Obj);
  if (bus->statNotification)
    vorn_notify(bus->statNotification, &bus->stats);
  bus->stats.lastReportSentBits = bus->stats.sentBits;
}

void setFilter(void *, vorn_CanDevIfaceRef, int, uint32_t, uint32_t) {}

vorn_CanBusIface BusIface = {connect,           disconnect,  send,
                             enableSendEvents,  disableSendEvents,
                             reportStats,       setFilter};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  SimpleCanBus *bus = new SimpleCanBus();
  bus->devices = vorn_ifaceRefArrayAlloc(8);
  bus->statNotification =
      vorn_publishNotification(StatNotificationName, &bus->Super);
  bus->sendNotification =
      vorn_publishNotification(SendNotificationName, &bus->Super);
  return &bus->Super;
}

void dispose(void *Obj) {
  SimpleCanBus *bus = asBus(Obj);
  vorn_ifaceRefArrayDispose(&bus->devices);
  delete bus;
}

} // namespace

unsigned frameBits(const vorn_CanFrame &Frame) {
  unsigned bits = (Frame.Flags & VORN_CAN_EXTENDED) ? 64 : 44;
  if (!(Frame.Flags & VORN_CAN_REMOTE))
    bits += 8 * std::min<unsigned>(Frame.Length, 8);
  return bits;
}

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("SimpleCANBus", create, dispose);
  if (!cls)
    return;
  vorn_addProperty(cls, "devices", VORN_OFFSETOF(SimpleCanBus, devices),
                   voTY_IfaceRefArray, 1, nullptr, nullptr,
                   "CAN devices attached to bus");
  vorn_addProperty(cls, "stats.lastReportSentBits",
                   VORN_OFFSETOF(SimpleCanBus, stats.lastReportSentBits),
                   voTY_U64, 1, nullptr, nullptr, "Statistics");
  vorn_addProperty(cls, "stats.sentBits",
                   VORN_OFFSETOF(SimpleCanBus, stats.sentBits), voTY_U64, 1,
                   nullptr, nullptr, "Statistics");
  vorn_addInterface(cls, "CanBusIface", "CanBusIface", &BusIface, 0,
                    "CAN Bus Interface");
}

} // namespace can
} // namespace bus
} // namespace vorn
