//===- ApbCtrl.cpp - The AHB/APB bridge and its plug-and-play area --------===//
//
// Serves the 4 KiB APB plug-and-play area: 512 entries of 8 bytes, the
// identification word and bank address register of each listed slave, read
// at every access with big-endian sub-word extraction. The bridge is itself
// an AHB slave with its own AHB record, whose bank address register 0 takes
// the address of its mapping. Writes into the area change nothing.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned ListSize = 512;

struct ApbCtrl {
  vorn_Object Super;
  vorn_AhbPnp Pnp;
  vorn_ApbIfaceRef Slaves[ListSize];
};

const vorn_ApbPnp *recordOf(const vorn_ApbIfaceRef &Ref) {
  if (!Ref.Obj || !Ref.Iface || !Ref.Iface->getApbPnp)
    return nullptr;
  return Ref.Iface->getApbPnp(Ref.Obj);
}

void apbRead(void *Obj, vorn_MemTransaction *Mt) {
  ApbCtrl *ctrl = static_cast<ApbCtrl *>(Obj);
  // The area is 4 KiB; a longer mapping folds onto it.
  uint64_t offset = Mt->Offset & 0xFFF;
  Mt->Cycles = 0;
  const vorn_ApbPnp *pnp = recordOf(ctrl->Slaves[offset >> 3]);
  if (!pnp) {
    Mt->Value = 0;
    return;
  }
  uint32_t word = (offset & 4) ? pnp->Bar : pnp->Config;
  Mt->Value = vorn::grlib::bigEndianPart(word, unsigned(offset & 3),
                                         unsigned(Mt->Size & 3));
}

void apbWrite(void *, vorn_MemTransaction *Mt) { Mt->Cycles = 0; }

void reset(void *, int) {}

void mapDevice(void *Obj, uint64_t Address, uint64_t) {
  ApbCtrl *ctrl = static_cast<ApbCtrl *>(Obj);
  ctrl->Pnp.Bar[0] = vorn::grlib::ahbMemBarAt(ctrl->Pnp.Bar[0], Address);
}

vorn_AhbPnp *getAhbPnp(void *Obj) { return &static_cast<ApbCtrl *>(Obj)->Pnp; }

void printObject(void *Obj) {
  ApbCtrl *ctrl = static_cast<ApbCtrl *>(Obj);
  vorn::OutStream &os = vorn::outs();
  os << "Slave Interfaces\n";
  for (unsigned n = 0; n < ListSize; ++n) {
    const vorn_ApbPnp *pnp = recordOf(ctrl->Slaves[n]);
    if (!pnp)
      continue;
    char words[40];
    std::snprintf(words, sizeof words, " 0x%08x 0x%08x", pnp->Config,
                  pnp->Bar);
    os << "\t" << int(n) << ": " << vorn_nameForObject(ctrl->Slaves[n].Obj)
       << words << "\n";
  }
}

// The area has no registers to write, but the memory space calls the write
// operation of whatever it maps, so the table has one that does nothing.
vorn_MemAccessIface AccessIface = {nullptr, apbRead, apbWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, mapDevice};
vorn_ResetIface ResetIface = {reset};
vorn_AhbIface AhbIface = {getAhbPnp};
vorn_ObjectIface ObjectIface = {nullptr, nullptr, nullptr, nullptr,
                                printObject};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ApbCtrl *ctrl = static_cast<ApbCtrl *>(std::calloc(1, sizeof(ApbCtrl)));
  if (!ctrl)
    return nullptr;
  ctrl->Pnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x006, 0, 0);
  ctrl->Pnp.Bar[0] = 0x0000FFF2;
  return &ctrl->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("ApbCtrl", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, VORN_OFFSETOF(ApbCtrl, Pnp),
                                   "pnp.identReg", "pnp.userDef", "pnp.bar",
                                   false);
  vorn_addInterfaceReference(cls, "slaves", VORN_OFFSETOF(ApbCtrl, Slaves),
                             "ApbIface", ListSize, 0, nullptr, nullptr,
                             "APB slaves.");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
}
