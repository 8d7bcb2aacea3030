//===- GenericPHY.cpp - A PHY with the clause 22 registers ===//

#include "BusRegistration.h"

#include "vorn/EthernetIface.h"
#include "vorn/Objsys.h"

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

struct GenericPHY {
  vorn_Object Super;
};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return &(new GenericPHY())->Super;
}

void dispose(void *Obj) { delete static_cast<GenericPHY *>(Obj); }

} // namespace

void registerMII() { vorn_registerClass("GenericPHY", create, dispose); }

} // namespace ethernet
} // namespace bus
} // namespace vorn
