//===- L2Cache.cpp - The register interface of the level-2 cache ----------===//
//
// An AHB device that caches nothing: its control, status, error, scrub and
// memory type range registers store what software writes and come up with
// values that let start-up code find a plausible controller. Only word
// accesses at word addresses reach a register; other sizes and offsets that
// name no register are logged and ignored, and the transaction's flags are
// never touched.
//
// Every reset restores every register but the error address, which only a
// cold reset clears.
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

constexpr unsigned MtrrCount = 32;
constexpr uint32_t MtrrBase = 0x80;

struct L2Cache {
  vorn_Object Super;
  vorn_AhbPnp Pnp;
  uint32_t Control;
  uint32_t Status;
  uint32_t FlushMem;
  uint32_t FlushSet;
  uint32_t ErrorStatusCtrl;
  uint32_t ErrorAddress;
  uint32_t TagCheckBits;
  uint32_t DataCheckBits;
  uint32_t ScrubControlStatus;
  uint32_t ScrubDelay;
  uint32_t ErrorInjection;
  uint32_t AccessControl;
  uint32_t InjectionConfig;
  uint32_t Mtrr[MtrrCount];
};

#define FIELD(Name) VORN_OFFSETOF(L2Cache, Name)

constexpr RegisterSpec Registers[] = {
    {"control", "L2C Control Register", 0x00, 1, 4, FIELD(Control), nullptr,
     nullptr, false, 0x00040000, nullptr},
    {"status", "L2C Status Register", 0x04, 1, 4, FIELD(Status), nullptr,
     nullptr, false, 0x00502003, nullptr},
    {"flushMem", "L2C Flush memory address register", 0x08, 1, 4,
     FIELD(FlushMem), nullptr, nullptr, false, 0, nullptr},
    {"flushSet", "L2C Flush set address register", 0x0C, 1, 4, FIELD(FlushSet),
     nullptr, nullptr, false, 0, nullptr},
    {"errorStatusCtrl", "L2C error status/control register", 0x20, 1, 4,
     FIELD(ErrorStatusCtrl), nullptr, nullptr, false, 0, nullptr},
    // A warm reset keeps the address of the last error.
    {"errorAddress", "L2C error address register", 0x24, 1, 4,
     FIELD(ErrorAddress), nullptr, nullptr, false, 0, nullptr, 0xFFFFFFFFu, 0,
     0xFFFFFFFFu},
    {"tagCheckBits", "L2C tag check bits register", 0x28, 1, 4,
     FIELD(TagCheckBits), nullptr, nullptr, false, 0, nullptr},
    {"dataCheckBits", "L2C data check bits register", 0x2C, 1, 4,
     FIELD(DataCheckBits), nullptr, nullptr, false, 0, nullptr},
    {"scrubControlStatus", "L2C scrub control/status register", 0x30, 1, 4,
     FIELD(ScrubControlStatus), nullptr, nullptr, false, 0, nullptr},
    {"scrubDelay", "L2C scrub delay register", 0x34, 1, 4, FIELD(ScrubDelay),
     nullptr, nullptr, false, 0, nullptr},
    {"errorInjection", "L2C error injection register", 0x38, 1, 4,
     FIELD(ErrorInjection), nullptr, nullptr, false, 0, nullptr},
    {"accessControl", "L2C access control register", 0x3C, 1, 4,
     FIELD(AccessControl), nullptr, nullptr, false, 0, nullptr},
    {"errorHandlingAndInjectionConfig", "L2C injection configuration register",
     0x50, 1, 4, FIELD(InjectionConfig), nullptr, nullptr, false, 0, nullptr},
    {"mtrr", "L2C memory type range registers", MtrrBase, MtrrCount, 4,
     FIELD(Mtrr), nullptr, nullptr, false, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

/// The register element an access at Offset reaches, or null. Within the
/// memory type range registers the low two bits of the offset are ignored.
const RegisterSlot *registerAt(uint64_t Offset) {
  if (Offset >= MtrrBase && Offset < MtrrBase + 4 * MtrrCount)
    Offset &= ~uint64_t(3);
  return Table::map().find(Offset);
}

/// Word accesses at word addresses only; the refusal goes to the default
/// category and leaves the transaction as it was.
bool wordAccess(L2Cache *Dev, const vorn_MemTransaction *Mt, bool Write) {
  if (vorn::grlib::isWordAccess(Mt))
    return true;
  if (Write)
    vorn_logError(
        Dev, "register (offset = %d) write of invalid algnment / size (%d)",
        int(Mt->Offset), int(Mt->Size & 3));
  else
    vorn_logError(Dev,
                  "register (offset = %d) read of invalid algnment / size (%d)",
                  int(Mt->Offset), int(Mt->Size & 3));
  return false;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  L2Cache *dev = static_cast<L2Cache *>(Obj);
  Mt->Cycles = 0;
  if (!wordAccess(dev, Mt, false))
    return;
  if (const RegisterSlot *slot = registerAt(Mt->Offset))
    Mt->Value = RegisterMap::read(Obj, *slot);
  else
    vorn_logTargetError(dev, "Unknown register at offset 0x%x",
                        unsigned(Mt->Offset));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  L2Cache *dev = static_cast<L2Cache *>(Obj);
  Mt->Cycles = 0;
  if (!wordAccess(dev, Mt, true))
    return;
  if (const RegisterSlot *slot = registerAt(Mt->Offset))
    RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
  else
    vorn_logTargetError(dev, "Unknown register at offset 0x%x",
                        unsigned(Mt->Offset));
}

/// Kind 0 is a cold reset; any other kind keeps the error address.
void reset(void *Obj, int Kind) { Table::map().reset(Obj, Kind != 0); }

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapAhbDevice<L2Cache>};
vorn_ResetIface ResetIface = {reset};
vorn_AhbIface AhbIface = {vorn::grlib::ahbPnpOf<L2Cache>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  L2Cache *dev = static_cast<L2Cache *>(std::calloc(1, sizeof(L2Cache)));
  if (!dev)
    return nullptr;
  dev->Pnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x04B, 0, 0);
  reset(dev, 0);
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_logConfigWarning(nullptr, "L2CACHE model is only a dummy at the moment");
  vorn_Class *cls = vorn_registerClass("GrlibL2Cache", create, dispose);
  if (!cls)
    return;
  // Of the plug-and-play record only bank address register 0 is published.
  vorn_addProperty(cls, "pnp.bar", FIELD(Pnp) + VORN_OFFSETOF(vorn_AhbPnp, Bar),
                   voTY_U32, 1, nullptr, nullptr, "");
  Table::publish(cls);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &AccessIface, 0,
                    "");
  vorn_addInterface(cls, "DeviceIface", "DeviceIface", &DeviceIface, 0, "");
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
}
