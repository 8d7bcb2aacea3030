//===- RegisterTable.h - Device registers declared as one table --*- C++ -*-===//
//
// A device declares its registers once, as a constexpr array of
// RegisterSpec: name, bus offset, element count and stride, the record field
// that stores it, and the functions that read and write it (null for plain
// storage, written through its write and clear masks), its reset values.
// From that one table come
//   - the bus decoding: an offset-indexed slot table, one look-up per access;
//   - the class's register bank "default" and a property per register, whose
//     reader and writer take the same path as the bus (unless the register
//     is marked plain, when a property access touches the storage only);
//   - the descriptors published through "RegisterIface", so tools and the
//     register commands see every element with its offset.
//
//   constexpr RegisterSpec Registers[] = {...};
//   using Table = RegisterTable<Registers>;
//   Table::publish(cls);            // in vorn_pluginInit
//   const RegisterSlot *s = Table::map().find(mt->Offset);
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_DEVICE_REGISTERTABLE_H
#define VORN_MODELS_DEVICE_REGISTERTABLE_H

#include "vorn/MemTransaction.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Registers.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace device {

struct RegisterSpec {
  const char *Name;
  const char *Doc;
  uint32_t Offset; ///< bus offset of element 0
  uint32_t Count;  ///< elements; 1 for a single register
  uint32_t Stride; ///< bus bytes between elements
  int Storage;     ///< record offset of element 0; elements are 4 bytes apart
  /// Bus and by-name accessors; null reads or writes the storage.
  uint32_t (*Read)(void *Dev, unsigned Index);
  void (*Write)(void *Dev, unsigned Index, uint32_t Value);
  /// Property accesses touch the storage only, bypassing Read and Write.
  bool Plain;
  uint32_t ColdReset;
  const vorn_FieldInfo *Fields; ///< null or ended by a null name
  /// A write through the storage path takes the WriteMask bits of the value,
  /// clears the ClearMask bits the value has as one and keeps the rest.
  uint32_t WriteMask = 0xFFFFFFFFu;
  uint32_t ClearMask = 0;
  /// RegisterMap::reset: a warm reset keeps the WarmKeep bits and takes the
  /// others from ColdReset; a Persistent register is left alone (it keeps
  /// its value, or an earlier register with its storage resets it).
  uint32_t WarmKeep = 0;
  bool Persistent = false;
};

/// Register handlers of element N of a family of registers that the model
/// serves with one function taking the element's number.
template <typename Model, uint32_t (*Read)(Model *, unsigned), unsigned N>
uint32_t readElement(void *Dev, unsigned) {
  return Read(static_cast<Model *>(Dev), N);
}
template <typename Model, void (*Write)(Model *, unsigned, uint32_t),
          unsigned N>
void writeElement(void *Dev, unsigned, uint32_t Value) {
  Write(static_cast<Model *>(Dev), N, Value);
}

/// Handlers of a register that reads as zero and of one that ignores writes.
inline uint32_t readsZero(void *, unsigned) { return 0; }
inline void ignoresWrite(void *, unsigned, uint32_t) {}

/// One decoded element: its register description and the element's index.
struct RegisterSlot {
  const RegisterSpec *Spec;
  unsigned Index;
};

class RegisterMap {
public:
  RegisterMap(const RegisterSpec *Specs, size_t Count,
              uint64_t (*MetaRead)(vorn_Object *, uint32_t),
              void (*MetaWrite)(vorn_Object *, uint32_t, uint64_t));

  /// The register element at a word-aligned offset, or null.
  const RegisterSlot *find(uint64_t Offset) const {
    if ((Offset & 3) != 0 || Offset >= Decode.size() * 4)
      return nullptr;
    uint16_t entry = Decode[size_t(Offset >> 2)];
    return entry ? &Slots[entry - 1] : nullptr;
  }

  static uint32_t read(void *Dev, const RegisterSlot &S) {
    if (S.Spec->Read)
      return S.Spec->Read(Dev, S.Index);
    return *storage(Dev, S);
  }
  static void write(void *Dev, const RegisterSlot &S, uint32_t Value) {
    if (S.Spec->Write) {
      S.Spec->Write(Dev, S.Index, Value);
    } else {
      uint32_t *r = storage(Dev, S);
      *r = written(*S.Spec, *r, Value);
    }
  }
  /// The storage after a write of \p Value over \p Old (WriteMask, ClearMask).
  static uint32_t written(const RegisterSpec &Spec, uint32_t Old,
                          uint32_t Value) {
    return (Old & ~Spec.WriteMask & ~(Value & Spec.ClearMask)) |
           (Value & Spec.WriteMask);
  }
  static uint32_t *storage(void *Dev, const RegisterSlot &S) {
    return reinterpret_cast<uint32_t *>(static_cast<char *>(Dev) +
                                        S.Spec->Storage) +
           S.Index;
  }

  /// Gives every element that is not Persistent its cold value, or on a
  /// warm reset its WarmKeep bits and the others' cold values; in table
  /// order.
  void reset(void *Dev, bool Warm) const {
    for (const RegisterSlot &s : Slots) {
      if (s.Spec->Persistent)
        continue;
      uint32_t keep = Warm ? s.Spec->WarmKeep : 0;
      uint32_t *r = storage(Dev, s);
      *r = (*r & keep) | (s.Spec->ColdReset & ~keep);
    }
  }

  const RegisterSlot &slot(uint32_t Index) const { return Slots[Index]; }
  const RegisterSpec &spec(size_t Index) const { return Specs[Index]; }
  size_t specCount() const { return NumSpecs; }
  const vorn_RegisterBankMetaData *bank() const { return &Bank; }

  /// Adds bank "default", one register property per spec (with the given
  /// property accessors, null entries meaning plain storage) and the
  /// "RegisterIface" of the descriptors.
  void publish(vorn_Class *Cls, const vorn_PropReader *Readers,
               const vorn_PropWriter *Writers,
               vorn_RegisterIface *Iface) const;
  /// Adds only the bank, under BankName, and the register properties of
  /// specs First to Last - 1; a later call with the same name goes on in
  /// the same bank, so that other properties may stand between.
  void publishBank(vorn_Class *Cls, const char *BankName,
                   const vorn_PropReader *Readers,
                   const vorn_PropWriter *Writers, size_t First,
                   size_t Last) const;

private:
  const RegisterSpec *Specs;
  size_t NumSpecs;
  std::vector<RegisterSlot> Slots;
  std::vector<uint16_t> Decode; ///< slot + 1 per word of the window; 0 none
  std::deque<std::string> Names;
  std::vector<vorn_RegisterMetaData> Meta;
  vorn_RegisterBankMetaData Bank;
};

template <const auto &Specs> class RegisterTable {
  static constexpr size_t N = std::size(Specs);

  static uint64_t metaRead(vorn_Object *Obj, uint32_t Slot) {
    return RegisterMap::read(Obj, map().slot(Slot));
  }
  static void metaWrite(vorn_Object *Obj, uint32_t Slot, uint64_t Value) {
    RegisterMap::write(Obj, map().slot(Slot), uint32_t(Value));
  }

  /// A scalar property is accessed with index -1: element 0.
  static unsigned element(int Idx) { return Idx < 0 ? 0u : unsigned(Idx); }

  template <size_t I> static vorn_Propval propRead(void *Obj, int Idx) {
    RegisterSlot s = {&Specs[I], element(Idx)};
    return vorn_unsignedPropval(voTY_U32, RegisterMap::read(Obj, s));
  }
  template <size_t I>
  static void propWrite(void *Obj, vorn_Propval Val, int Idx) {
    RegisterSlot s = {&Specs[I], element(Idx)};
    RegisterMap::write(Obj, s, uint32_t(vorn_asUnsigned(Val)));
  }

  /// BankName null: bank "default" and the "RegisterIface" of the table.
  template <size_t... I>
  static void publishAll(vorn_Class *Cls, const char *BankName, size_t First,
                         size_t Last, std::index_sequence<I...>) {
    vorn_PropReader readers[] = {
        (Specs[I].Plain ? nullptr : &propRead<I>)...};
    vorn_PropWriter writers[] = {
        (Specs[I].Plain ? nullptr : &propWrite<I>)...};
    static vorn_RegisterIface Iface = {numberOfBanks, bankInfo};
    if (BankName)
      map().publishBank(Cls, BankName, readers, writers, First, Last);
    else
      map().publish(Cls, readers, writers, &Iface);
  }

  static int32_t numberOfBanks(vorn_Object *) { return 1; }
  static const vorn_RegisterBankMetaData *bankInfo(vorn_Object *,
                                                   uint64_t Index) {
    return Index == 0 ? map().bank() : nullptr;
  }

public:
  static const RegisterMap &map() {
    static const RegisterMap Map(Specs, N, metaRead, metaWrite);
    return Map;
  }
  static void publish(vorn_Class *Cls) {
    publishAll(Cls, nullptr, 0, N, std::make_index_sequence<N>());
  }
  /// The bank and the properties of specs First to Last - 1 alone, for a
  /// device that describes its registers to tools itself.
  static void publishBank(vorn_Class *Cls, const char *BankName,
                          size_t First = 0, size_t Last = N) {
    publishAll(Cls, BankName, First, Last, std::make_index_sequence<N>());
  }

  /// Bus accesses for a window of plain registers: an offset without a
  /// register reads the transaction's value unchanged and ignores writes.
  static void memRead(void *Obj, vorn_MemTransaction *Mt) {
    Mt->Cycles = 0;
    if (const RegisterSlot *slot = map().find(Mt->Offset))
      Mt->Value = RegisterMap::read(Obj, *slot);
  }
  static void memWrite(void *Obj, vorn_MemTransaction *Mt) {
    Mt->Cycles = 0;
    if (const RegisterSlot *slot = map().find(Mt->Offset))
      RegisterMap::write(Obj, *slot, uint32_t(Mt->Value));
  }
};

} // namespace device
} // namespace vorn

#endif
