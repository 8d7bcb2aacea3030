//===- Ahb2Ahb.cpp - The AHB-to-AHB bridge's two plug-and-play records ----===//
//
// The bridge is a master on one AHB bus and a slave on another; it carries
// one AHB record for each, to be listed by the two AHB controllers. It is
// never mapped and has no registers.
//
//===----------------------------------------------------------------------===//

#include "vorn/AmbaPnp.h"
#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include "GrlibDevice.h"

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

namespace {

struct Ahb2Ahb {
  vorn_Object Super;
  vorn_AhbPnp MasterPnp;
  vorn_AhbPnp SlavePnp;
};

vorn_AhbPnp *masterPnp(void *Obj) {
  return &static_cast<Ahb2Ahb *>(Obj)->MasterPnp;
}
vorn_AhbPnp *slavePnp(void *Obj) {
  return &static_cast<Ahb2Ahb *>(Obj)->SlavePnp;
}

void reset(void *, int) {}

vorn_AhbIface MasterIface = {masterPnp};
vorn_AhbIface SlaveIface = {slavePnp};
vorn_ResetIface ResetIface = {reset};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  Ahb2Ahb *bridge = static_cast<Ahb2Ahb *>(std::calloc(1, sizeof(Ahb2Ahb)));
  if (!bridge)
    return nullptr;
  for (vorn_AhbPnp *pnp : {&bridge->MasterPnp, &bridge->SlavePnp}) {
    pnp->Ident = VORN_AMBA_PNP_IDENT(0x01, 0x020, 0, 0);
    pnp->Bar[0] = 0x0000FFF3;
  }
  return &bridge->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("AHB2AHB", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, VORN_OFFSETOF(Ahb2Ahb, MasterPnp),
                                   "masterPnp.ident", "masterPnp.user",
                                   "masterPnp.bar", true);
  vorn::grlib::addAhbPnpProperties(cls, VORN_OFFSETOF(Ahb2Ahb, SlavePnp),
                                   "slavePnp.ident", "slavePnp.user",
                                   "slavePnp.bar", true);
  vorn_addInterface(cls, "MasterAhbIface", "AhbIface", &MasterIface, 0, "");
  vorn_addInterface(cls, "SlaveAhbIface", "AhbIface", &SlaveIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
}
