//===- CanDevice.cpp - A CAN node that logs what it receives --------------===//
//
// The device keeps the bus it was added to and logs every frame handed to
// it: a header line, then one line per data byte unless the frame is a
// remote frame. It marks each frame it saw with the receiver bit.
//
//===----------------------------------------------------------------------===//

#include "vorn/CanIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace samples {
namespace {

constexpr unsigned MaxDataBytes = 8;

struct CanDevice {
  vorn_Object Super;
  vorn_CanBusIfaceRef bus;
};

CanDevice *self(void *obj) { return static_cast<CanDevice *>(obj); }

void connected(void *obj, vorn_CanBusIfaceRef bus) { self(obj)->bus = bus; }

void disconnected(void *obj) {
  self(obj)->bus = vorn_CanBusIfaceRef{nullptr, nullptr};
}

void receive(void *obj, vorn_CanFrame *frame) {
  const bool remote = (frame->Flags & VORN_CAN_REMOTE) != 0;
  vorn_logInfo(obj, "Received CAN frame, RTR = %d, DLC = %d", remote ? 1 : 0,
               int(frame->Length));
  if (!remote) {
    const unsigned count =
        frame->Length < MaxDataBytes ? frame->Length : MaxDataBytes;
    for (unsigned i = 0; i < count; ++i)
      vorn_logInfo(obj, "\tFrame data %u", unsigned(frame->Data[i]));
  }
  frame->Flags |= VORN_CAN_RECEIVER_MARK;
}

const vorn_CanDevIface DevIface = {connected, disconnected, receive};

vorn_Object *create(const char *name, int32_t, const vorn_CreateArg *) {
  CanDevice *dev = static_cast<CanDevice *>(std::calloc(1, sizeof(CanDevice)));
  if (!dev)
    return nullptr;
  std::printf("Creating Object '%s'\n", name ? name : "");
  std::fflush(stdout);
  return &dev->Super;
}

void destroy(void *obj) { std::free(obj); }

} // namespace
} // namespace samples
} // namespace vorn

using namespace vorn::samples;

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("CanDevice", create, destroy);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "bus", VORN_OFFSETOF(CanDevice, bus),
                             "CanBusIface", 1, 0, nullptr, nullptr,
                             "Can bus reference");
  vorn_addInterface(cls, "CanDevIface", "CanDevIface",
                    const_cast<vorn_CanDevIface *>(&DevIface), 0,
                    "CAN device iface");
}
