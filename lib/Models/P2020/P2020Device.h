//===- P2020Device.h - Shared frame of the P2020 device classes --*- C++ -*-===//
//
// Every class of the plug-in keeps a calloc'd record that starts with the
// vorn_Object header and serves its registers through one MemAccessIface.
// The register properties take the same path as the bus: busReader and
// busWriter turn a property access of element Idx into a 32-bit access at
// Offset + Stride * Idx.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_P2020_P2020DEVICE_H
#define VORN_MODELS_P2020_P2020DEVICE_H

#include "vorn/DeviceIface.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Registers.h"

#include <cstdint>
#include <cstdlib>

namespace vorn {
namespace p2020 {

namespace coherency { void init(); }
namespace ddr { void init(); }
namespace dma { void init(); }
namespace duart { void init(); }
namespace gpio { void init(); }
namespace l2 { void init(); }
namespace pic { void init(); }
namespace ccsrgu { void init(); }
namespace espi { void init(); }
namespace guts { void init(); }
namespace boot { void init(); }
namespace spirom { void init(); }

template <class T> T *newRecord() {
  return static_cast<T *>(std::calloc(1, sizeof(T)));
}
inline void freeRecord(void *Obj) { std::free(Obj); }

using AccessFn = void (*)(void *, vorn_MemTransaction *);

inline vorn_MemTransaction propertyAccess(uint64_t Offset, unsigned SizeLog2,
                                          uint64_t Value) {
  vorn_MemTransaction mt = {};
  mt.Va = mt.Pa = mt.Offset = Offset;
  mt.Size = SizeLog2;
  mt.Value = Value;
  mt.InitiatorType = voIT_Unknown;
  return mt;
}

inline unsigned element(int Idx) { return Idx < 0 ? 0u : unsigned(Idx); }

template <AccessFn Read, uint32_t Offset, uint32_t Stride = 4,
          unsigned SizeLog2 = 2>
vorn_Propval busReader(void *Obj, int Idx) {
  vorn_MemTransaction mt =
      propertyAccess(Offset + uint64_t(Stride) * element(Idx), SizeLog2, 0);
  Read(Obj, &mt);
  return vorn_unsignedPropval(SizeLog2 == 0 ? voTY_U8 : voTY_U32, mt.Value);
}
template <AccessFn Write, uint32_t Offset, uint32_t Stride = 4,
          unsigned SizeLog2 = 2>
void busWriter(void *Obj, vorn_Propval Value, int Idx) {
  vorn_MemTransaction mt =
      propertyAccess(Offset + uint64_t(Stride) * element(Idx), SizeLog2,
                     vorn_asUnsigned(Value));
  Write(Obj, &mt);
}

/// Calls an interrupt controller when the reference has one.
inline void raiseIrq(const vorn_IfaceRef &Ref, uint8_t Irq) {
  if (Ref.Obj && Ref.Iface)
    static_cast<const vorn_IrqCtrlIface *>(Ref.Iface)->raiseInterrupt(Ref.Obj,
                                                                       Irq);
}
inline void lowerIrq(const vorn_IfaceRef &Ref, uint8_t Irq) {
  if (Ref.Obj && Ref.Iface)
    static_cast<const vorn_IrqCtrlIface *>(Ref.Iface)->lowerInterrupt(Ref.Obj,
                                                                       Irq);
}

/// MemAccessIface, ResetIface and DeviceIface (reset only) of a register
/// block, published under their usual names.
void addRegisterBlockInterfaces(vorn_Class *Cls, vorn_MemAccessIface *Access,
                                vorn_ResetIface *Reset,
                                vorn_DeviceIface *Device,
                                const char *AccessDoc, const char *ResetDoc,
                                const char *DeviceDoc);

} // namespace p2020
} // namespace vorn

#endif
