//===- ClkGate.cpp - The clock gating units, as plain register blocks -----===//
//
// Two classes over one record: GRCLKGATE with the unlock, clock-enable and
// core-reset words, and GRCLKGATE2X, which adds the processor/FPU override
// word. Nothing is gated, held in reset or unlocked: the words only store
// what is written. The bus serves all four words for both classes, the
// override word of a GRCLKGATE included; only the registers each class
// describes differ.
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

using vorn::device::RegisterMap;
using vorn::device::RegisterSlot;
using vorn::device::RegisterSpec;

struct ClkGate {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint32_t Unlock;
  uint32_t ClockEnable;
  uint32_t CoreReset;
  uint32_t Override;
};

#define FIELD(Name) VORN_OFFSETOF(ClkGate, Name)

constexpr RegisterSpec UnlockReg = {"unlockReg",   "",      0x00,    1,     4,
                                    FIELD(Unlock), nullptr, nullptr, false, 0,
                                    nullptr};
constexpr RegisterSpec ClockEnableReg = {
    "clockEnableReg", "",      0x04,  1,          4,      FIELD(ClockEnable),
    nullptr,          nullptr, false, 0x0000007F, nullptr};
constexpr RegisterSpec CoreResetReg = {
    "coreResetReg", "",      0x08,  1, 4,      FIELD(CoreReset),
    nullptr,        nullptr, false, 0, nullptr};
constexpr RegisterSpec OverrideReg = {
    "overrideReg", "",      0x0C,  1, 4,      FIELD(Override),
    nullptr,       nullptr, false, 0, nullptr};

constexpr RegisterSpec GateRegisters[] = {UnlockReg, ClockEnableReg,
                                          CoreResetReg};
constexpr RegisterSpec Gate2xRegisters[] = {UnlockReg, ClockEnableReg,
                                            CoreResetReg, OverrideReg};

using GateTable = vorn::device::RegisterTable<GateRegisters>;
/// The bus window of both classes.
using WindowTable = vorn::device::RegisterTable<Gate2xRegisters>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  Mt->Cycles = 0;
  if (const RegisterSlot *slot = WindowTable::map().find(Mt->Offset))
    Mt->Value = RegisterMap::read(Obj, *slot);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  Mt->Cycles = 0;
  if (const RegisterSlot *slot = WindowTable::map().find(Mt->Offset))
    RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
}

void reset(void *Obj, int) { WindowTable::map().reset(Obj, /*Warm=*/false); }

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<ClkGate>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<ClkGate>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ClkGate *dev = static_cast<ClkGate *>(std::calloc(1, sizeof(ClkGate)));
  if (!dev)
    return nullptr;
  dev->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x02C, 0, 0);
  dev->Pnp.Bar = 0x0000FFF1;
  reset(dev, 0);
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

template <typename Table> void registerClass(const char *Name) {
  vorn_Class *cls = vorn_registerClass(Name, create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "apb.pnp.", false);
  Table::publish(cls);
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
}

} // namespace

void vorn_pluginInit(void) {
  registerClass<GateTable>("GRCLKGATE");
  registerClass<WindowTable>("GRCLKGATE2X");
}
