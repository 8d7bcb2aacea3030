//===- MCtrl.cpp - The MCTRL memory controller's registers ----------------===//
//
// Four memory configuration registers behind an APB window, plain storage
// that no reset changes, and the controller's AHB and APB plug-and-play
// records. The memory itself is the memory space's RAM and ROM objects.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace {

using vorn::device::RegisterSpec;

// Super must stay the first member: create hands out its address, and the cast in ahbPnp and the
// free in dispose take that same pointer as the whole object.
struct MCtrl {
  vorn_Object Super;
  vorn_AhbPnp AhbPnp;
  vorn_ApbPnp Pnp;
  uint32_t Mcfg[4];
};

#define FIELD(Name) VORN_OFFSETOF(MCtrl, Name)
// Byte offset of a word in Mcfg, four bytes per element: MCFG(2) lies 8 bytes past the start of
// the array.
#define MCFG(N) int(offsetof(MCtrl, Mcfg) + 4 * (N))

// Names count from one and the array from zero, so mcfg3 at window offset 0x08 is stored in
// Mcfg[2].
constexpr RegisterSpec Registers[] = {
    {"mcfg1", "", 0x00, 1, 4, MCFG(0), nullptr, nullptr, false, 0, nullptr},
    {"mcfg2", "", 0x04, 1, 4, MCFG(1), nullptr, nullptr, false, 0, nullptr},
    {"mcfg3", "", 0x08, 1, 4, MCFG(2), nullptr, nullptr, false, 0, nullptr},
    {"mcfg4", "", 0x0C, 1, 4, MCFG(3), nullptr, nullptr, false, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

// Both DeviceIface and ResetIface point here, so code added to this body would run for either.
void reset(void *, int) {}

// Returns the record inside the object, not a copy, so the pointer is valid only until dispose.
vorn_AhbPnp *ahbPnp(void *Obj) { return &static_cast<MCtrl *>(Obj)->AhbPnp; }

vorn_MemAccessIface AccessIface = {nullptr, Table::memRead, Table::memWrite,
                                   nullptr, nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<MCtrl>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<MCtrl>};
vorn_AhbIface AhbIface = {ahbPnp};

// The zero fill gives Mcfg its starting value, since the empty reset never sets one.
vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  MCtrl *ctrl = static_cast<MCtrl *>(std::calloc(1, sizeof(MCtrl)));
  if (!ctrl)
    return nullptr;
  vorn::grlib::initMemoryControllerPnp(ctrl->AhbPnp, ctrl->Pnp,
                                       VORN_AMBA_PNP_IDENT(0x04, 0x00F, 0, 0));
  return &ctrl->Super;
}

// Pairs with calloc in create. No destructor runs, so a member that owned a resource would have to
// be released here first.
void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("MCtrl", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, FIELD(AhbPnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", false);
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "apb.pnp.", false);
  Table::publish(cls);
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  // Added separately because the list given to the APB helper above does not include it.
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
}
