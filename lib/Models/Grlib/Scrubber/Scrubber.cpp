//===- Scrubber.cpp - The memory scrubber's registers, no scrubbing -------===//
//
// The AHB status part (status, failing address, error configuration) and
// the scrubber part (status, configuration, ranges, position, threshold,
// initialisation data) of the memory scrubber, as plain storage behind an
// AHB window. Bus writes apply the hardware's write masks, so read-only and
// self-setting fields keep their values; property accesses bypass them.
// Nothing is scrubbed, no error is captured and no interrupt is raised.
//
// Every reset, whatever its kind, keeps the failing address, the
// initialisation data and bits 7:0 of the AHB status, and restores the rest.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace {

using vorn::device::RegisterMap;
using vorn::device::RegisterSlot;
using vorn::device::RegisterSpec;

constexpr uint32_t StatDone = 1u << 13; ///< cleared by writing it as 0
constexpr uint32_t RangeAlign = 0x1F;   ///< ranges are in 32-byte blocks

struct Scrubber {
  vorn_Object Super;
  vorn_AhbPnp Pnp;
  uint32_t Ahbs;
  uint32_t Ahbfar;
  uint32_t Ahberc;
  uint32_t Stat;
  uint32_t Config;
  uint32_t RangeL;
  uint32_t RangeH;
  uint32_t Pos;
  uint32_t Ethres;
  uint32_t Init;
  uint32_t RangeL2;
  uint32_t RangeH2;
};

Scrubber *self(void *Obj) { return static_cast<Scrubber *>(Obj); }

void writeAhbfar(void *Obj, unsigned, uint32_t) {
  vorn_logTargetWarning(Obj, "Wrote to AHBFAR, which is read-only");
}
void writeStat(void *Obj, unsigned, uint32_t V) {
  if (!(V & StatDone))
    self(Obj)->Stat &= ~StatDone;
}
void writeInit(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Init = V;
  vorn_logSimError(Obj, "INIT register is not yet implemented");
}

#define FIELD(Name) VORN_OFFSETOF(Scrubber, Name)

// Start and position registers drop the low five bits, end registers set
// them; the rest store through their write masks.
template <int Storage> void writeBlockStart(void *Obj, unsigned, uint32_t V) {
  *reinterpret_cast<uint32_t *>(static_cast<char *>(Obj) + Storage) =
      V & ~RangeAlign;
}
template <int Storage> void writeBlockEnd(void *Obj, unsigned, uint32_t V) {
  *reinterpret_cast<uint32_t *>(static_cast<char *>(Obj) + Storage) =
      V | RangeAlign;
}
void writeEthres(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Ethres = V & 0xFFFFC003u;
}

constexpr uint32_t All = 0xFFFFFFFFu;

// Property accesses are plain: they read and write the stored words.
constexpr RegisterSpec Registers[] = {
    {"AHBS", "AHB status register", 0x00, 1, 4, FIELD(Ahbs), nullptr, nullptr,
     true, 0, nullptr, 0xFFFFCF00u, 0, 0x000000FFu},
    {"AHBFAR", "AHB failing address register", 0x04, 1, 4, FIELD(Ahbfar),
     nullptr, writeAhbfar, true, 0, nullptr, All, 0, 0, true},
    {"AHBERC", "AHB error config register", 0x08, 1, 4, FIELD(Ahberc), nullptr,
     nullptr, true, 0, nullptr},
    {"STAT", "Scrubber status register", 0x10, 1, 4, FIELD(Stat), nullptr,
     writeStat, true, 0x00000002, nullptr},
    {"CONFIG", "Scrubber config register", 0x14, 1, 4, FIELD(Config), nullptr,
     nullptr, true, 0, nullptr, 0x0000FFBFu},
    {"RANGEL", "Scrubber range low address register", 0x18, 1, 4, FIELD(RangeL),
     nullptr, writeBlockStart<FIELD(RangeL)>, true, 0, nullptr},
    {"RANGEH", "Scrubber range high address register", 0x1C, 1, 4,
     FIELD(RangeH), nullptr, writeBlockEnd<FIELD(RangeH)>, true, 0x0000001F,
     nullptr},
    {"POS", "Scrubber position register", 0x20, 1, 4, FIELD(Pos), nullptr,
     writeBlockStart<FIELD(Pos)>, true, 0, nullptr},
    {"ETHRES", "Error threshold register", 0x24, 1, 4, FIELD(Ethres), nullptr,
     writeEthres, true, 0, nullptr},
    {"INIT", "Initialization data register", 0x28, 1, 4, FIELD(Init), nullptr,
     writeInit, true, 0, nullptr, All, 0, 0, true},
    {"RANGEL2", "Second range start address register", 0x2C, 1, 4,
     FIELD(RangeL2), nullptr, writeBlockStart<FIELD(RangeL2)>, true, 0,
     nullptr},
    {"RANGEH2", "Second range end address register", 0x30, 1, 4, FIELD(RangeH2),
     nullptr, writeBlockEnd<FIELD(RangeH2)>, true, 0x0000001F, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  Mt->Cycles = 0;
  if (const RegisterSlot *slot = Table::map().find(Mt->Offset))
    Mt->Value = RegisterMap::read(Obj, *slot);
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  Mt->Cycles = 0;
  if (const RegisterSlot *slot = Table::map().find(Mt->Offset))
    RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
}

/// Both kinds alike: the warm path keeps AHBS bits 7:0.
void reset(void *Obj, int) { Table::map().reset(Obj, /*Warm=*/true); }

vorn_MemAccessIface AccessIface = {nullptr,
                                   memRead,
                                   memWrite,
                                   nullptr,
                                   vorn::grlib::mapAhbDevice<Scrubber>,
                                   vorn::grlib::registerWindowCapabilities,
                                   nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapAhbDevice<Scrubber>};
vorn_ResetIface ResetIface = {reset};
vorn_AhbIface AhbIface = {vorn::grlib::ahbPnpOf<Scrubber>};

vorn_Object *create(const char *Name, int32_t, const vorn_CreateArg *) {
  vorn_logSimWarning(nullptr,
                     "Instantiating MEMSCRUB instance %s, note that MEMSCRUB "
                     "is a non-functional model",
                     Name ? Name : "");
  Scrubber *dev = static_cast<Scrubber *>(std::calloc(1, sizeof(Scrubber)));
  if (!dev)
    return nullptr;
  dev->Pnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x057, 0, 0);
  Table::map().reset(dev, /*Warm=*/false);
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("MEMSCRUB", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, FIELD(Pnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", true);
  Table::publish(cls);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
}
