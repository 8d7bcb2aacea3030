//===- EthDelayObject.cpp - Delaying the frames of one device ===//

#include "BusRegistration.h"

#include "vorn/EthernetIface.h"
#include "vorn/Objsys.h"

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

struct EthDelayObject {
  vorn_Object Super;
};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return &(new EthDelayObject())->Super;
}

void dispose(void *Obj) { delete static_cast<EthDelayObject *>(Obj); }

} // namespace

void registerEthDelayObject() { vorn_registerClass("EthDelayObject", create, dispose); }

} // namespace ethernet
} // namespace bus
} // namespace vorn
