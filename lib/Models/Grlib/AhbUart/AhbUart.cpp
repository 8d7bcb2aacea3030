//===- AhbUart.cpp - The AHB UART debug link, its registers only ----------===//
//
// The serial debug link is an AHB master with an APB register window. This
// model answers plug-and-play queries on both buses and keeps the status,
// control and scaler words, so that boot software that probes or configures
// the link finds it; it moves no data: received bytes are dropped, nothing
// is sent, no interrupt is raised and the AHB bus is never reached. Its
// transmit and interrupt references are there for the wiring of a machine.
//
// Only word accesses at word addresses count; others are ignored silently.
// The cycle cost of an access is left as the caller set it.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"

#include <cstddef>
#include <cstdlib>

namespace {

using vorn::device::RegisterMap;
using vorn::device::RegisterSlot;
using vorn::device::RegisterSpec;

struct AhbUart {
  vorn_Object Super;
  vorn_AhbPnp AhbPnp;
  vorn_ApbPnp Pnp;
  uint8_t InfiniteUartSpeed;
  uint32_t Status;
  uint32_t Control;
  uint32_t Scaler;
  int64_t SendEvent;
  vorn_SerialIfaceRef Tx;
  vorn_IrqCtrlIfaceRef IrqCtrl;
};

AhbUart *self(void *Obj) { return static_cast<AhbUart *>(Obj); }

#define FIELD(Name) VORN_OFFSETOF(AhbUart, Name)

// The bus window only: the class publishes no register bank. Offset 0, the
// data register of the real link, has no register here.
constexpr RegisterSpec Registers[] = {
    {"status", "", 0x04, 1, 4, FIELD(Status), nullptr, nullptr, false, 0,
     nullptr},
    {"control", "", 0x08, 1, 4, FIELD(Control), nullptr, nullptr, false, 0,
     nullptr},
    {"scaler", "", 0x0C, 1, 4, FIELD(Scaler), nullptr, nullptr, false, 0,
     nullptr},
};

using Table = vorn::device::RegisterTable<Registers>;

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  if (!vorn::grlib::isWordAccess(Mt))
    return;
  if (const RegisterSlot *slot = Table::map().find(Mt->Offset))
    Mt->Value = RegisterMap::read(Obj, *slot);
  else
    vorn_logTargetError(Obj, "Unknown register at offset 0x%x",
                        unsigned(Mt->Offset));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  if (!vorn::grlib::isWordAccess(Mt))
    return;
  if (const RegisterSlot *slot = Table::map().find(Mt->Offset))
    RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
  else
    vorn_logTargetError(Obj, "Unknown register at offset 0x%x",
                        unsigned(Mt->Offset));
}

template <int Storage> vorn_Propval readWord(void *Obj, int) {
  return vorn_unsignedPropval(
      voTY_U32,
      *reinterpret_cast<uint32_t *>(static_cast<char *>(Obj) + Storage));
}
template <int Storage> void writeWord(void *Obj, vorn_Propval Val, int) {
  *reinterpret_cast<uint32_t *>(static_cast<char *>(Obj) + Storage) =
      uint32_t(vorn_asUnsigned(Val));
}

/// A property whose accessors only load and store the word at Storage.
template <int Storage> void addWordProperty(vorn_Class *Cls, const char *Name) {
  vorn_addProperty(Cls, Name, Storage, voTY_U32, 1, writeWord<Storage>,
                   readWord<Storage>, "");
}

void receive(void *, uint8_t) {}
void cts(void *) {}
void sendEvent(vorn_Event *) {}
void reset(void *, int) {}

vorn_AhbPnp *ahbPnp(void *Obj) { return &self(Obj)->AhbPnp; }

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_SerialIface UartIface = {receive, cts};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<AhbUart>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<AhbUart>};
vorn_AhbIface AhbIface = {ahbPnp};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  AhbUart *u = static_cast<AhbUart *>(std::calloc(1, sizeof(AhbUart)));
  if (!u)
    return nullptr;
  u->AhbPnp.Ident = VORN_AMBA_PNP_IDENT(0x01, 0x007, 0, 0);
  u->AhbPnp.Bar[0] = 0x0000FFF0;
  u->Pnp.Config = VORN_AMBA_PNP_IDENT(0x01, 0x007, 0, 0);
  u->Pnp.Bar = 0x0000FFF0;
  u->SendEvent = vorn_eventPublish("ahbUart.sendEvent", u, sendEvent);
  return &u->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("AhbUart", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "apb.pnp.", false);
  vorn::grlib::addAhbPnpProperties(cls, FIELD(AhbPnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", false);
  vorn_addProperty(cls, "infiniteUartSpeed", FIELD(InfiniteUartSpeed), voTY_U8,
                   1, nullptr, nullptr, "");
  addWordProperty<FIELD(Status)>(cls, "status");
  addWordProperty<FIELD(Control)>(cls, "control");
  addWordProperty<FIELD(Scaler)>(cls, "scaler");
  vorn_addInterfaceReference(cls, "tx", FIELD(Tx), "SerialIface", 1, 0, nullptr,
                             nullptr, "Serial interface.");
  vorn_addInterfaceReference(cls, "irqCtrl", FIELD(IrqCtrl), "IrqCtrlIface", 1,
                             0, nullptr, nullptr, "Interrupt controller.");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  vorn_addInterface(cls, "UartIface", "SerialIface", &UartIface, 0, "");
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
}
