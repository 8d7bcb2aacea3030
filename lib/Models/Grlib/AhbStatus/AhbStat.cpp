//===- AhbStat.cpp - The AHB status register and failing-address register -===//
//
// The device records the first error of an AHB access: a status word
// (CE 9, NE 8, HWRITE 7, HMASTER 6:3, HSIZE 2:0) and the failing address.
// The errors come from a memory space whose upsetHandlers, faultyHandlers
// and absentHandlers are connected to "CorrectableErrorIface",
// "UncorrectableErrorIface" and "AbsentMemoryIface"; the handlers only
// record and never change the transaction.
//
// A correctable error is recorded only while CE is clear and raises
// config.interrupt; uncorrectable errors and absent memory are recorded
// every time and raise nothing. Software re-arms recording by writing the
// status register with NE clear, which clears CE. Resets change nothing.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace {

using vorn::device::RegisterSpec;

constexpr uint32_t StatusCE = 1u << 9;
constexpr uint32_t StatusNE = 1u << 8;
constexpr uint32_t StatusHWrite = 1u << 7;
constexpr uint32_t StatusHSize = 7u;

struct AhbStat {
  vorn_Object Super;
  vorn_ApbPnp Pnp;
  uint32_t Status;
  uint32_t FailingAddr;
  uint8_t Interrupt;
  vorn_IrqCtrlIfaceRef IrqCtrl;
};

AhbStat *self(void *Obj) { return static_cast<AhbStat *>(Obj); }

/// A write with NE set stores the value; one with NE clear also clears CE.
void writeStatus(void *Obj, unsigned, uint32_t V) {
  self(Obj)->Status = (V & StatusNE) ? V : V & ~StatusCE;
}

#define FIELD(Name) VORN_OFFSETOF(AhbStat, Name)

// The bus window only: the class publishes no register bank.
constexpr RegisterSpec Registers[] = {
    {"statusReg", nullptr, 0x00, 1, 4, FIELD(Status), nullptr, writeStatus,
     false, 0, nullptr},
    {"failingAddrReg", nullptr, 0x04, 1, 4, FIELD(FailingAddr), nullptr,
     nullptr, false, 0, nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

vorn_Propval readStatusProp(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U32, self(Obj)->Status);
}
void writeStatusProp(void *Obj, vorn_Propval Val, int) {
  writeStatus(Obj, 0, uint32_t(vorn_asUnsigned(Val)));
}
vorn_Propval readFailingAddrProp(void *Obj, int) {
  return vorn_unsignedPropval(voTY_U32, self(Obj)->FailingAddr);
}
void writeFailingAddrProp(void *Obj, vorn_Propval Val, int) {
  self(Obj)->FailingAddr = uint32_t(vorn_asUnsigned(Val));
}

uint32_t accessSize(const vorn_MemTransaction *Mt) {
  return uint32_t(Mt->Size & 3);
}

// --- Recording -------------------------------------------------------------

void correctable(AhbStat *Dev, const vorn_MemTransaction *Mt, bool Write) {
  if (Dev->Status & StatusCE)
    return;
  uint32_t kept =
      Dev->Status & ~(StatusCE | StatusNE | StatusHWrite | StatusHSize);
  Dev->Status =
      kept | accessSize(Mt) | StatusCE | StatusNE | (Write ? StatusHWrite : 0);
  Dev->FailingAddr = uint32_t(Mt->Pa);
  const vorn_IrqCtrlIfaceRef &irq = Dev->IrqCtrl;
  if (irq.Obj && irq.Iface && irq.Iface->raiseInterrupt)
    irq.Iface->raiseInterrupt(irq.Obj, Dev->Interrupt);
}

/// Uncorrectable errors and absent-memory reads: HSIZE and NE, every time.
void uncorrectable(AhbStat *Dev, const vorn_MemTransaction *Mt) {
  Dev->Status =
      (Dev->Status & ~(StatusNE | StatusHSize)) | accessSize(Mt) | StatusNE;
  Dev->FailingAddr = uint32_t(Mt->Pa);
}

void upsetRead(void *Obj, vorn_MemTransaction *Mt) {
  correctable(self(Obj), Mt, false);
}
void upsetWrite(void *Obj, vorn_MemTransaction *Mt) {
  correctable(self(Obj), Mt, true);
}
void faultyRead(void *Obj, vorn_MemTransaction *Mt) {
  uncorrectable(self(Obj), Mt);
}
void faultyWrite(void *, vorn_MemTransaction *) {}

/// An absent write ORs its size into HSIZE rather than replacing it.
void absentWrite(void *Obj, vorn_MemTransaction *Mt) {
  AhbStat *dev = self(Obj);
  dev->Status |= accessSize(Mt) | StatusNE | StatusHWrite;
  dev->FailingAddr = uint32_t(Mt->Pa);
}

void reset(void *, int) {}

vorn_MemAccessIface AccessIface = {nullptr, Table::memRead, Table::memWrite,
                                   nullptr, nullptr, nullptr, nullptr};
vorn_MemAccessIface CorrectableIface = {
    upsetRead, upsetRead, upsetWrite, nullptr, nullptr, nullptr, nullptr};
vorn_MemAccessIface UncorrectableIface = {
    faultyRead, faultyRead, faultyWrite, nullptr, nullptr, nullptr, nullptr};
vorn_MemAccessIface AbsentIface = {
    faultyRead, faultyRead, absentWrite, faultyRead, nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<AhbStat>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<AhbStat>};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  AhbStat *dev = static_cast<AhbStat *>(std::calloc(1, sizeof(AhbStat)));
  if (!dev)
    return nullptr;
  dev->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x052, 0, 1);
  dev->Pnp.Bar = 0x0000FFF1;
  return &dev->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("AhbStat", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "pnp.", false);
  vorn_addProperty(cls, "statusReg", FIELD(Status), voTY_U32, 1,
                   writeStatusProp, readStatusProp, "");
  vorn_addProperty(cls, "failingAddrReg", FIELD(FailingAddr), voTY_U32, 1,
                   writeFailingAddrProp, readFailingAddrProp, "");
  vorn_addProperty(cls, "config.interrupt", FIELD(Interrupt), voTY_U8, 1,
                   nullptr, nullptr, "");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  vorn_addInterface(cls, "CorrectableErrorIface", "MemAccessIface",
                    &CorrectableIface, 0, "");
  vorn_addInterface(cls, "UncorrectableErrorIface", "MemAccessIface",
                    &UncorrectableIface, 0, "");
  vorn_addInterface(cls, "AbsentMemoryIface", "MemAccessIface", &AbsentIface, 0,
                    "");
}
