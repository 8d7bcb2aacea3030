//===- GeneralPurposeRegisters.h - General-purpose registers ----*- C++ -*-===//
//
// GRGPREG and GRGPRBANK give software a few writable words whose bits drive
// configuration signals of the chip. Both are this one model, instantiated
// for their register count, identification word and class name; each
// plug-in registers one instantiation. Every register has a write mask and
// a reset value that the user sets through the "GPREG_MASK" and
// "GPREG_RESET" properties, so one model serves every configuration of the
// core.
//
// These are the register blocks that refuse accesses outright: a wrong size
// or alignment, or an index past the last register, is logged and marks the
// transaction failed. The cycle cost of an access is left as the caller set
// it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_GENERALPURPOSEREGISTERS_H
#define VORN_MODELS_GRLIB_GENERALPURPOSEREGISTERS_H

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace grlib {

/// Core describes one configuration: static constexpr unsigned Count, the
/// identification word Ident and the class name ClassName.
template <typename Core> struct GeneralPurposeRegisters {
  static constexpr unsigned N = Core::Count;

  struct Record {
    vorn_Object Super;
    vorn_ApbPnp Pnp;
    uint32_t Regs[N];
    uint32_t Mask[N];
    uint32_t Reset[N];
  };

  static Record *self(void *Obj) { return static_cast<Record *>(Obj); }

  /// Bits outside the register's mask are written as 0.
  static void writeMasked(void *Obj, unsigned Index, uint32_t Value) {
    self(Obj)->Regs[Index] = self(Obj)->Mask[Index] & Value;
  }

  static constexpr device::RegisterSpec Registers[] = {
      {"GPREG", "General purpose register", 0, N, 4,
       VORN_OFFSETOF(Record, Regs), nullptr, writeMasked, /*Plain=*/true, 0,
       nullptr}};
  using Table = device::RegisterTable<Registers>;

  /// The register an access reaches, or null after refusing the access.
  static const device::RegisterSlot *
  accepted(Record *Dev, vorn_MemTransaction *Mt, bool Write) {
    if (!isWordAccess(Mt)) {
      Mt->Flags |= voMT_Failed;
      if (Write)
        vorn_logError(
            Dev, "Register (offset = %d) write of invalid algnment / size (%d)",
            int(Mt->Offset), int(Mt->Size & 3));
      else
        vorn_logError(
            Dev, "Register (offset = %d) read of invalid algnment / size (%d)",
            int(Mt->Offset), int(Mt->Size & 3));
      return nullptr;
    }
    uint64_t index = Mt->Offset >> 2;
    if (index >= N) {
      Mt->Flags |= voMT_Failed;
      vorn_logError(Dev,
                    "%s device only supports %u registers, access to "
                    "register %d",
                    Core::ClassName, N, int(index));
      return nullptr;
    }
    return Table::map().find(index * 4);
  }

  static void memRead(void *Obj, vorn_MemTransaction *Mt) {
    if (const device::RegisterSlot *slot = accepted(self(Obj), Mt, false))
      Mt->Value = device::RegisterMap::read(Obj, *slot);
  }
  static void memWrite(void *Obj, vorn_MemTransaction *Mt) {
    if (const device::RegisterSlot *slot = accepted(self(Obj), Mt, true))
      device::RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
  }

  static void reset(void *Obj, int) {
    Record *dev = self(Obj);
    for (unsigned i = 0; i < N; ++i)
      dev->Regs[i] = dev->Reset[i];
  }

  static vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
    Record *dev = static_cast<Record *>(std::calloc(1, sizeof(Record)));
    if (!dev)
      return nullptr;
    dev->Pnp.Config = Core::Ident;
    dev->Pnp.Bar = 0x0000FFF1;
    for (unsigned i = 0; i < N; ++i)
      dev->Mask[i] = 0xFFFFFFFFu;
    reset(dev, 0);
    return &dev->Super;
  }

  static void dispose(void *Obj) { std::free(Obj); }

  static inline vorn_MemAccessIface AccessIface = {
      nullptr, memRead, memWrite, nullptr, nullptr, nullptr, nullptr};
  static inline vorn_DeviceIface DeviceIface = {reset, mapApbDevice<Record>};
  static inline vorn_ResetIface ResetIface = {reset};
  static inline vorn_ApbIface ApbIface = {apbPnpOf<Record>};

  static void registerClass() {
    vorn_Class *cls = vorn_registerClass(Core::ClassName, create, dispose);
    if (!cls)
      return;
    addApbPnpProperties(cls, VORN_OFFSETOF(Record, Pnp), "pnp.", true);
    Table::publish(cls);
    vorn_addProperty(cls, "GPREG_MASK", VORN_OFFSETOF(Record, Mask), voTY_U32,
                     int(N), nullptr, nullptr, "General purpose register mask");
    vorn_addProperty(cls, "GPREG_RESET", VORN_OFFSETOF(Record, Reset), voTY_U32,
                     int(N), nullptr, nullptr,
                     "General purpose register reset value");
    addApbDeviceInterfaces(
        cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, true);
  }
};

} // namespace grlib
} // namespace vorn

#endif
