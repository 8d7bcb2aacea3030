//===- Vector.cpp - Typed growable vectors of values ----------------------===//
//
// Elements are stored unboxed with the kind's element size, so readers (the
// snapshot writer, the interface-array code) can walk VecData as a plain C
// array. Storage comes from the C allocator so that growth can extend it in
// place with realloc.
//
//===----------------------------------------------------------------------===//

#include "vorn/Vector.h"
#include "vorn/Buffer.h"
#include "vorn/Dict.h"
#include "vorn/Logging.h"
#include "vorn/Assert.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t InitialCapacity = 8;

/// Interface arrays and lists are containers whose storage a vector element
/// could not own; the invalid kind and unknown codes have no element size.
bool canHoldVector(uint32_t Ty) {
  return Ty != voTY_Invalid && Ty != voTY_IfaceRefArray && Ty != voTY_List &&
         Ty < VORN_TYPE_COUNT;
}

/// Makes room for one more element, doubling the storage when it is full.
void reserveOneMore(vorn_Vector *V) {
  if (V->Size < V->Capacity)
    return;
  // A record made by hand may have no storage at all; it starts at the
  // usual size. Doubling past 32 bits would wrap the capacity and let the
  // next store run past the storage.
  if (V->Capacity > std::numeric_limits<uint32_t>::max() / 2)
    vorn_logFatal(nullptr, "Reallocation of vector failed");
  uint32_t NewCapacity = V->Capacity ? V->Capacity * 2 : InitialCapacity;
  size_t Bytes = size_t(NewCapacity) * vorn::elementSizes[V->Typ];
  void *Grown = std::realloc(V->VecData, Bytes);
  if (!Grown)
    vorn_logFatal(nullptr, "Reallocation of vector failed");
  V->VecData = Grown;
  V->Capacity = NewCapacity;
}

template <typename T> void append(vorn_Vector *V, T Element) {
  reserveOneMore(V);
  auto *Slot = static_cast<unsigned char *>(V->VecData) +
               size_t(V->Size) * sizeof(T);
  std::memcpy(Slot, &Element, sizeof(T));
  ++V->Size;
}

} // namespace

vorn_Vector vorn_vecCreate(vorn_Type Ty) {
  vorn_Vector V;
  V.Typ = Ty;
  V.VecData = nullptr;
  V.Size = 0;
  V.Capacity = InitialCapacity;
  if (!canHoldVector(Ty)) {
    vorn_logError(nullptr,
                  "cannot create vectors of iface arrays or invalid types");
    return V;
  }
  V.VecData = std::calloc(InitialCapacity, vorn::elementSizes[Ty]);
  if (!V.VecData)
    vorn_logFatal(nullptr, "Allocation of vector failed");
  return V;
}

void vorn_vecPush(vorn_Vector *V, vorn_Propval Pv) {
  VORN_ASSERT(V, "push needs a vector");
  switch (static_cast<uint32_t>(V->Typ)) {
  case voTY_Intptr:
  case voTY_I64:
    return append<int64_t>(V, vorn_asInteger(Pv));
  case voTY_I8:
    return append<int8_t>(V, int8_t(vorn_asInteger(Pv)));
  case voTY_I16:
    return append<int16_t>(V, int16_t(vorn_asInteger(Pv)));
  case voTY_I32:
    return append<int32_t>(V, int32_t(vorn_asInteger(Pv)));
  case voTY_Uintptr:
  case voTY_U64:
    return append<uint64_t>(V, vorn_asUnsigned(Pv));
  case voTY_U8:
    return append<uint8_t>(V, uint8_t(vorn_asUnsigned(Pv)));
  case voTY_U16:
    return append<uint16_t>(V, uint16_t(vorn_asUnsigned(Pv)));
  case voTY_U32:
    return append<uint32_t>(V, uint32_t(vorn_asUnsigned(Pv)));
  case voTY_Float:
    return append<float>(V, float(vorn_asDouble(Pv)));
  case voTY_Double:
    return append<double>(V, vorn_asDouble(Pv));
  // The vector's kind, not the value's tag, picks the member to store.
  case voTY_Obj:
    return append<vorn_Object *>(V, Pv.Obj);
  case voTY_Dict:
    return append<vorn_Dict *>(V, Pv.Dict);
  case voTY_IfaceRef:
    return append<vorn_IfaceRef>(V, Pv.IfaceRef);
  // The vector takes over the caller's buffer reference and nested vector.
  case voTY_Buffer:
    return append<vorn_Buff>(V, Pv.Buffer);
  case voTY_Vector:
    return append<vorn_Vector>(V, Pv.Vector);
  case voTY_String: {
    VORN_ASSERT(Pv.String, "cannot push a null text to a vector");
    char *Copy = strdup(Pv.String);
    if (!Copy)
      vorn_logFatal(nullptr, "Allocation of vector text failed");
    return append<const char *>(V, Copy);
  }
  case voTY_InternalPtr:
    vorn_logFatal(nullptr, "Could not push internal pointer to vector");
    return;
  default:
    vorn_logError(nullptr, "cannot push invalid vectors");
    return;
  }
}

void vorn_vecDispose(vorn_Vector *V) {
  VORN_ASSERT(V, "dispose needs a vector");
  if (V->VecData) {
    switch (static_cast<uint32_t>(V->Typ)) {
    case voTY_Buffer: {
      auto *Elements = static_cast<vorn_Buff *>(V->VecData);
      for (uint32_t I = 0; I < V->Size; ++I)
        vorn_buffDispose(&Elements[I]);
      break;
    }
    case voTY_Dict: {
      auto *Elements = static_cast<vorn_Dict **>(V->VecData);
      for (uint32_t I = 0; I < V->Size; ++I)
        vorn_dictDispose(Elements[I]);
      break;
    }
    case voTY_Vector: {
      auto *Elements = static_cast<vorn_Vector *>(V->VecData);
      for (uint32_t I = 0; I < V->Size; ++I)
        vorn_vecDispose(&Elements[I]);
      break;
    }
    default:
      break;
    }
  }
  std::free(V->VecData);
}

void *vorn_vecGetData(const vorn_Vector *V) {
  VORN_ASSERT(V, "data needs a vector");
  return V->VecData;
}

uint32_t vorn_vecGetSize(const vorn_Vector *V) {
  VORN_ASSERT(V, "size needs a vector");
  return V->Size;
}
