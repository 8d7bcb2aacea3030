//===- RegisterTable.cpp - Decoding and publishing of register tables -----===//

#include "RegisterTable.h"

#include "vorn/Interfaces.h"

namespace vorn {
namespace device {

// Expands the specs into one slot per register element, then builds two views of the slots: Decode
// for bus look-ups and Meta for tools. The publishing methods work from the specs instead and add
// one property per spec, with Count elements.
RegisterMap::RegisterMap(const RegisterSpec *Specs, size_t Count,
                         uint64_t (*MetaRead)(vorn_Object *, uint32_t),
                         void (*MetaWrite)(vorn_Object *, uint32_t, uint64_t))
    : Specs(Specs), NumSpecs(Count), Bank() {
  uint64_t end = 0;
  for (size_t i = 0; i < Count; ++i) {
    const RegisterSpec &s = Specs[i];
    for (unsigned e = 0; e < s.Count; ++e) {
      Slots.push_back({&s, e});
      // End of this element in bytes: offset 0x10, stride 8 and index 2 give 0x10 + 16 + 4 = 0x24,
      // so Decode needs 9 words.
      uint64_t last = uint64_t(s.Offset) + uint64_t(e) * s.Stride + 4;
      if (last > end)
        end = last;
    }
  }
  Decode.assign(size_t((end + 3) / 4), 0);
  Meta.reserve(Slots.size());
  for (size_t i = 0; i < Slots.size(); ++i) {
    const RegisterSlot &slot = Slots[i];
    uint32_t offset = slot.Spec->Offset + slot.Index * slot.Spec->Stride;
    // The first slot in table order keeps a word that several specs share; later ones stay
    // reachable by slot number and property. Storing i + 1 leaves 0 to mean no register.
    if ((offset & 3) == 0 && Decode[offset / 4] == 0)
      Decode[offset / 4] = uint16_t(i + 1);

    Names.push_back(slot.Spec->Count > 1
                        ? std::string(slot.Spec->Name) +
                              std::to_string(slot.Index)
                        : std::string(slot.Spec->Name));
    vorn_RegisterMetaData m = {};
    // Names is a deque because push_back leaves its elements in place; in a growing vector, short
    // strings would move and this pointer would dangle.
    m.Name = Names.back().c_str();
    m.Doc = slot.Spec->Doc ? slot.Spec->Doc : "";
    m.Index = uint32_t(i);
    m.Offset = offset;
    m.Size = 4;
    m.ColdResetValue = slot.Spec->ColdReset;
    m.ReadMask = 0xFFFFFFFFu;
    // A bit counts as writable if a write can change it, whether by storing it or by clearing it.
    m.WriteMask = slot.Spec->WriteMask | slot.Spec->ClearMask;
    m.Flags = 0x1000;
    m.Read = MetaRead;
    m.Write = MetaWrite;
    int fields = 0;
    if (slot.Spec->Fields)
      while (slot.Spec->Fields[fields].Name)
        ++fields;
    m.NumFields = fields;
    m.Fields = fields ? slot.Spec->Fields : nullptr;
    Meta.push_back(m);
  }
  Bank.Name = "default";
  Bank.Doc = "";
  Bank.Kind = 1;
  Bank.NumRegisters = int32_t(Meta.size());
  // Taken once Meta is complete; adding descriptors later could move the array.
  Bank.Registers = Meta.data();
}

void RegisterMap::publish(vorn_Class *Cls, const vorn_PropReader *Readers,
                          const vorn_PropWriter *Writers,
                          vorn_RegisterIface *Iface) const {
  publishBank(Cls, "default", Readers, Writers, 0, NumSpecs);
  vorn_addInterface(Cls, "RegisterIface", "vorn::RegisterIface", Iface, 0,
                    "Register descriptions.");
}

void RegisterMap::publishBank(vorn_Class *Cls, const char *BankName,
                              const vorn_PropReader *Readers,
                              const vorn_PropWriter *Writers, size_t First,
                              size_t Last) const {
  // An existing bank is reused, which lets a device publish its specs in several ranges.
  vorn_RegisterBank *bank = vorn_getRegisterBank(Cls, BankName);
  if (!bank)
    bank = vorn_addRegisterBank(Cls, BankName);
  // Readers and Writers are indexed by spec number, not from First, so callers pass full-length
  // arrays even for a partial range.
  for (size_t i = First; i < Last && i < NumSpecs; ++i) {
    const RegisterSpec &s = Specs[i];
    vorn_addRegisterWithFields(bank, s.Name, uint32_t(s.Storage), voTY_U32,
                               int32_t(s.Count), Writers[i], Readers[i],
                               s.Doc ? s.Doc : "", s.Offset, s.Stride,
                               s.Fields);
  }
}

} // namespace device
} // namespace vorn
