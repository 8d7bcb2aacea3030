//===- MDIOBus.cpp - A management bus of 32 PHYs ===//

#include "BusRegistration.h"

#include "vorn/EthernetIface.h"
#include "vorn/Objsys.h"

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

struct MDIOBus {
  vorn_Object Super;
};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return &(new MDIOBus())->Super;
}

void dispose(void *Obj) { delete static_cast<MDIOBus *>(Obj); }

} // namespace

void registerMIIBus() { vorn_registerClass("MDIOBus", create, dispose); }

} // namespace ethernet
} // namespace bus
} // namespace vorn
