//===- AhbCtrl.cpp - The AHB controller and its plug-and-play area --------===//
//
// Serves the 4 KiB AHB plug-and-play area: 64 master entries, then 64 slave
// entries, 32 bytes each, read from the listed devices' AHB records at every
// access. An empty slot reads as 0, except that the optional system
// identifier answers at 0xFF0 while slave 63 is empty. Writes do nothing.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned ListSize = 64;

// Super has to stay the first member, because create returns the start of the allocation as the
// vorn_Object.
struct AhbCtrl {
  vorn_Object Super;
  vorn_AhbIfaceRef Masters[ListSize];
  vorn_AhbIfaceRef Slaves[ListSize];
  uint8_t EnableSoCID;
  uint32_t SoCID;
};

// Null stands for an empty slot, and both the bus read and the printout depend on that. The record
// is fetched anew on each call, so nothing here goes stale when a device changes its record.
const vorn_AhbPnp *recordOf(const vorn_AhbIfaceRef &Ref) {
  if (!Ref.Obj || !Ref.Iface || !Ref.Iface->getAhbPnp)
    return nullptr;
  return Ref.Iface->getAhbPnp(Ref.Obj);
}

void ahbRead(void *Obj, vorn_MemTransaction *Mt) {
  AhbCtrl *ctrl = static_cast<AhbCtrl *>(Obj);
  // The area is 4 KiB; a longer mapping folds onto it.
  uint64_t offset = Mt->Offset & 0xFFF;
  // Entries are 32 bytes, so offset 0x824 gives entry 65, which is slave 1, and word 1 within its
  // record.
  unsigned entry = unsigned(offset >> 5);
  bool master = entry < ListSize;
  unsigned index = master ? entry : entry - ListSize;
  const vorn_AhbIfaceRef &ref =
      master ? ctrl->Masters[index] : ctrl->Slaves[index];
  Mt->Cycles = 0;
  if (const vorn_AhbPnp *pnp = recordOf(ref)) {
    if (offset & 3) {
      vorn_logTargetError(Obj, "invalid pnp read %d", int(Mt->Offset));
      return;
    }
    // The record is read as eight consecutive 32-bit words starting at Ident, so the layout of
    // vorn_AhbPnp is what the guest sees.
    const uint32_t *words = &pnp->Ident;
    Mt->Value = words[(offset >> 2) & 7];
    return;
  }
  // Offset 0xFF0 is word 4 of entry 127, slave 63. A record in that slot has already returned
  // above, so it takes precedence over the identifier.
  if (ctrl->EnableSoCID && offset == 0xFF0) {
    Mt->Value = ctrl->SoCID;
    return;
  }
  // An empty slot is logged as information, not as a target error, and still completes with a
  // value of 0.
  vorn_logInfo(Obj, "Unknown device, index: %d offset: %x, pa=%" PRIx64
                    ", %s idx=%d",
               int(offset & 0x1F), unsigned(Mt->Offset), Mt->Pa,
               master ? "master" : "slave", int(index));
  Mt->Value = 0;
}

void ahbWrite(void *, vorn_MemTransaction *Mt) { Mt->Cycles = 0; }

// The object holds connections and configuration but no running state, so a reset of any kind
// leaves it as it is.
void reset(void *, int) {}
void mapDevice(void *, uint64_t, uint64_t) {}

// Empty slots are skipped but the number printed is still the slot index, so gaps in the numbering
// show where nothing is connected.
void printList(const char *Title, const vorn_AhbIfaceRef *List) {
  vorn::OutStream &os = vorn::outs();
  os << Title << "\n";
  for (unsigned n = 0; n < ListSize; ++n) {
    const vorn_AhbPnp *pnp = recordOf(List[n]);
    if (!pnp)
      continue;
    // Eight words of 11 characters each plus the terminator need 89 bytes, so the line fits.
    char line[160];
    const uint32_t *w = &pnp->Ident;
    std::snprintf(line, sizeof line,
                  " 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x 0x%08x",
                  w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    os << "\t" << int(n) << ": " << vorn_nameForObject(List[n].Obj) << line
       << "\n";
  }
}

void printObject(void *Obj) {
  AhbCtrl *ctrl = static_cast<AhbCtrl *>(Obj);
  printList("Master Interfaces", ctrl->Masters);
  printList("Slave Interfaces", ctrl->Slaves);
}

vorn_MemAccessIface AccessIface = {nullptr, ahbRead, ahbWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, mapDevice};
vorn_ResetIface ResetIface = {reset};
vorn_ObjectIface ObjectIface = {nullptr, nullptr, nullptr, nullptr,
                                printObject};

// Zeroed memory matters here: it makes all 128 slots read as empty and leaves the SoCID disabled
// until configured. If the allocation fails, the null pointer is passed on to the caller.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(AhbCtrl)));
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("AhbCtrl", create, dispose);
  if (!cls)
    return;
  // ListSize is also the length of both arrays and the split point in ahbRead, so the three have
  // to change together.
  vorn_addInterfaceReference(cls, "masters", VORN_OFFSETOF(AhbCtrl, Masters),
                             "AhbIface", ListSize, 0, nullptr, nullptr,
                             "AHB master devices.");
  vorn_addInterfaceReference(cls, "slaves", VORN_OFFSETOF(AhbCtrl, Slaves),
                             "AhbIface", ListSize, 0, nullptr, nullptr,
                             "AHB slave devices.");
  // The property type has to match the width of the field at that offset: EnableSoCID is one byte,
  // SoCID four.
  vorn_addProperty(cls, "config.enableSoCID",
                   VORN_OFFSETOF(AhbCtrl, EnableSoCID), voTY_U8, 1, nullptr,
                   nullptr, "Enable SoCID at offset 0xff0.");
  vorn_addProperty(cls, "config.SoCID", VORN_OFFSETOF(AhbCtrl, SoCID),
                   voTY_U32, 1, nullptr, nullptr,
                   "SoCID to return at offset 0xff0 if enabled.");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
}
