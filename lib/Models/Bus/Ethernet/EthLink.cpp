//===- EthLink.cpp - The Ethernet link ===//

#include "BusRegistration.h"

#include "vorn/EthernetIface.h"
#include "vorn/Objsys.h"

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

struct EthernetLink {
  vorn_Object Super;
};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return &(new EthernetLink())->Super;
}

void dispose(void *Obj) { delete static_cast<EthernetLink *>(Obj); }

} // namespace

void registerEthLink() { vorn_registerClass("EthernetLink", create, dispose); }

} // namespace ethernet
} // namespace bus
} // namespace vorn
