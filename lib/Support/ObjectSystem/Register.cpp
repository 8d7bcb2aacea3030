//===- Register.cpp - Registers, their fields and description records -----===//
//
// A register folds every field into five words as the field is added: the
// masks and reset values are final once the last field is in, and only the
// folded words are kept, not the fields' own reset values. The folding uses
// the mask as the model gave it, while the field list records the run of
// bits from the mask's lowest bit, the form the bit-field type can express.
//
// The description records handed to tools are per thread, so that a tool on
// one thread cannot overwrite what another thread is reading.
//
//===----------------------------------------------------------------------===//

#include "ObjsysGuard.h"
#include "RegisterFields.h"

#include "vorn/Assert.h"
#include "vorn/Registers.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/RegisterBank.h"

#include <cstring>
#include <vector>

namespace vorn {

//===----------------------------------------------------------------------===//
// Register
//===----------------------------------------------------------------------===//

static unsigned checkedBits(unsigned bits) {
  // Nothing but these four widths may reach a register, because loadValue and storeValue treat
  // whatever is not 8, 16 or 32 as 64 bits.
  VORN_ASSERT(bits == 8 || bits == 16 || bits == 32 || bits == 64,
              "Bits not [8, 16, 32, 64]");
  return bits;
}

// The width is checked while the arguments of FieldType are evaluated, before the type is built. A
// null doc becomes an empty string, but name goes into a string as it is and must not be null.
Register::Register(RegisterBank *bank, const char *name, unsigned bits,
                   const char *doc)
    : Bank(bank), FieldType(name, checkedBits(bits)), Name(name),
      Doc(doc ? doc : "") {}

// Every word only gains bits by OR, so fields can be added in any order and none can be taken
// back. Take mask 0xF0 and reset 0x15: shift is 4, 0x15 moves up to 0x150, and the mask leaves
// 0x50 for the reset words.
void Register::addField(const char *name, uint64_t mask, uint64_t reset,
                        int flags, const char *doc) {
  unsigned shift = registers::lowestBit(mask);
  // The width counts set bits, not the span of the mask. Mask 0x05 gives shift 0 and width 2, so
  // the field list holds bits 0 and 1 while the folded words use bits 0 and 2. An empty mask gives
  // shift 64 and width 0.
  unsigned width = static_cast<unsigned>(__builtin_popcountll(mask));
  FieldType.addField(name, shift, width, doc);

  // A reset value wider than its field is cut to the field's bits.
  uint64_t resetBits = shift < 64 ? (reset << shift) & mask : 0;
  ColdResetValue |= resetBits;
  // Bit 1 of flags puts the field under warm reset. The mask is kept beside the value because a
  // field that warm reset sets to 0 adds nothing to WarmResetValue and would otherwise look like
  // one that warm reset leaves alone.
  if (flags & 2) {
    WarmResetValue |= resetBits;
    WarmResetMask |= mask;
  }
  // Bit 0 of flags marks the field writable. Readability has no flag: the bits of each added field
  // enter ReadMask.
  if (flags & 1)
    WriteMask |= mask;
  ReadMask |= mask;
}

// The search is linear and the first field with exactly this name wins. The result points into the
// register's own field list, so it must not outlive the register.
const BitFieldType::BitField *Register::findField(const char *name) const {
  if (!name)
    return nullptr;
  for (const BitFieldType::BitField &field : FieldType.m_Fields)
    if (field.m_Name == name)
      return &field;
  return nullptr;
}

// An 8-bit register gives 0xFF, and a 64-bit one gives all ones.
uint64_t Register::getWidthMask() const {
  return registers::widthMask(getBits());
}

// The value in memory is one host-order integer of the register's width.
static uint64_t loadValue(const void *p, unsigned bits) {
  // The copy goes through memcpy because p carries no promise of alignment or type. Exactly bits /
  // 8 bytes are read, and the unsigned result is widened with zeros above the register.
  switch (bits) {
  case 8: {
    uint8_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  case 16: {
    uint16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  case 32: {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  default: {
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  }
}

// Only the register's own bytes are written, so memory next to a narrow register keeps its
// content. Higher bits of value are dropped: storing 0x1234 with 8 bits writes 0x34.
static void storeValue(void *p, unsigned bits, uint64_t value) {
  switch (bits) {
  case 8: {
    uint8_t v = static_cast<uint8_t>(value);
    std::memcpy(p, &v, sizeof(v));
    return;
  }
  case 16: {
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(p, &v, sizeof(v));
    return;
  }
  case 32: {
    uint32_t v = static_cast<uint32_t>(value);
    std::memcpy(p, &v, sizeof(v));
    return;
  }
  default:
    std::memcpy(p, &value, sizeof(value));
    return;
  }
}

// This works on a plain buffer of getBits() / 8 bytes and needs no object. With the 8-bit value
// 0xA5 and a field mask of 0xF0 the result is 0xA. An unknown field or a null buffer gives 0,
// which a caller cannot tell from a field that holds 0.
uint64_t Register::getField(const void *value, const char *name) const {
  const BitFieldType::BitField *field = findField(name);
  if (!field || !value)
    return 0;
  return registers::extractField(loadValue(value, getBits()), field->m_Mask);
}

// The whole register is loaded, merged and stored, so the other fields keep their bits. A value
// too wide for the field is cut: setting mask 0xF0 of 0xA5 to 0x13 stores 0x35. An unknown field
// or a null buffer changes nothing.
void Register::setField(void *value, const char *name,
                        uint64_t fieldValue) const {
  const BitFieldType::BitField *field = findField(name);
  if (!field || !value)
    return;
  uint64_t merged = registers::mergeField(loadValue(value, getBits()),
                                          field->m_Mask, fieldValue);
  storeValue(value, getBits(), merged);
}

// The count is not stored in the register. It is the length of the class property of the same
// name, which the bank creates with the register; without a bank, class or property it is 0.
uint64_t Register::getNumRegInstances() const {
  const Property *prop =
      Bank && Bank->Class ? Bank->Class->findProperty(Name.c_str()) : nullptr;
  if (!prop)
    return 0;
  return prop->getLength();
}

} // namespace vorn

//===----------------------------------------------------------------------===//
// Plain functions
//===----------------------------------------------------------------------===//

using namespace vorn;
using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

namespace {

/// What the description functions hand out on one thread.
struct ThreadRecords {
  // Info.Fields points into the vector below, so the two belong together and are refilled by the
  // same call.
  vorn_RegisterInfo Info{};
  std::vector<vorn_FieldInfo> Fields;
  vorn_RegisterBankInfo BankInfo{};
  // These are pointers to the name strings of the registers, not copies, so the list is good only
  // while the bank lives.
  std::vector<const char *> RegisterNames;
  vorn_ModelRegisterBankInfo ModelInfo{};
  std::vector<const char *> BankNames;
};

ThreadRecords &threadRecords() {
  // Each thread builds its set on first use and destroys it when it ends, so a pointer handed out
  // must not be kept beyond the thread that asked for it.
  static thread_local ThreadRecords records;
  return records;
}

/// The first bank of the object's class, in name order, with the register.
const RegisterBank *bankWith(const vorn_Object *obj, const char *regName) {
  Register *reg = regName ? registers::findRegister(classOf(obj), regName)
                          : nullptr;
  return reg ? reg->Bank : nullptr;
}

} // namespace

extern "C" {

VORN_API void vorn_addField(vorn_Register *Reg, const char *Name,
                            uint64_t Mask, uint64_t Reset, int Flags,
                            const char *Doc) {
  if (!Reg || !Name)
    return;
  guardedVoid(__func__, [&] { Reg->addField(Name, Mask, Reset, Flags, Doc); });
}

VORN_API vorn_Register *vorn_getRegister(vorn_RegisterBank *Bank,
                                         const char *Name) {
  return Bank ? Bank->getRegister(Name) : nullptr;
}

VORN_API const char *vorn_getRegisterName(const vorn_Register *Reg) {
  return Reg ? Reg->Name.c_str() : nullptr;
}

// A register added without documentation gives an empty string; null comes back only for a null
// register.
VORN_API const char *vorn_getRegisterDocs(const vorn_Register *Reg) {
  return Reg ? Reg->Doc.c_str() : nullptr;
}

VORN_API uint64_t vorn_getRegisterColdResetValue(const vorn_Register *Reg) {
  return Reg ? Reg->ColdResetValue : 0;
}

// A zero bit here does not tell whether warm reset clears the bit or leaves it alone;
// WarmResetMask in vorn_getRegisterInfo does.
VORN_API uint64_t vorn_getRegisterWarmResetValue(const vorn_Register *Reg) {
  return Reg ? Reg->WarmResetValue : 0;
}

VORN_API uint64_t vorn_getRegisterWriteMask(const vorn_Register *Reg) {
  return Reg ? Reg->WriteMask : 0;
}

VORN_API uint64_t vorn_getRegisterReadMask(const vorn_Register *Reg) {
  return Reg ? Reg->ReadMask : 0;
}

// The register name is enough, since bankWith searches the banks of the object's class. An unknown
// register or field gives 0, the same as a field holding 0. The stored value is used, so the
// model's reader does not run.
VORN_API uint64_t vorn_getFieldValue(vorn_Object *Obj, const char *RegName,
                                     unsigned Idx, const char *FieldName) {
  return guarded(__func__, uint64_t(0), [&]() -> uint64_t {
    const RegisterBank *bank = bankWith(Obj, RegName);
    return bank ? bank->getRegisterFieldValue(Obj, RegName,
                                              static_cast<int>(Idx), FieldName)
                : 0;
  });
}

// Unlike vorn_getFieldValue this goes through the property's reader, so a model may compute the
// value or change state when asked.
VORN_API uint64_t vorn_readFieldValue(vorn_Object *Obj, const char *RegName,
                                      unsigned Idx, const char *FieldName) {
  return guarded(__func__, uint64_t(0), [&]() -> uint64_t {
    const RegisterBank *bank = bankWith(Obj, RegName);
    return bank ? bank->readRegisterFieldValue(
                      Obj, RegName, static_cast<int>(Idx), FieldName)
                : 0;
  });
}

// The result 1 means that a bank with the register was found and the call was passed on. It does
// not say that the field name was known.
VORN_API int vorn_setFieldValue(vorn_Object *Obj, const char *RegName,
                                unsigned Idx, const char *FieldName,
                                uint64_t Value) {
  return guarded(__func__, 0, [&] {
    const RegisterBank *bank = bankWith(Obj, RegName);
    if (!bank)
      return 0;
    bank->setRegisterFieldValue(Obj, RegName, static_cast<int>(Idx),
                                FieldName, Value);
    return 1;
  });
}

// The whole merged register value goes to the model's writer, not the field alone. The result
// follows the same rule as in vorn_setFieldValue.
VORN_API int vorn_writeFieldValue(vorn_Object *Obj, const char *RegName,
                                  unsigned Idx, const char *FieldName,
                                  uint64_t Value) {
  return guarded(__func__, 0, [&] {
    const RegisterBank *bank = bankWith(Obj, RegName);
    if (!bank)
      return 0;
    bank->writeRegisterFieldValue(Obj, RegName, static_cast<int>(Idx),
                                  FieldName, Value);
    return 1;
  });
}

// The record belongs to the calling thread and is overwritten by its next call that finds a
// register; a failed lookup leaves it as it was. The strings in it belong to the register.
VORN_API const vorn_RegisterInfo *vorn_getRegisterInfo(vorn_Class *Cls,
                                                       const char *RegName) {
  return guarded(
      __func__, static_cast<const vorn_RegisterInfo *>(nullptr),
      [&]() -> const vorn_RegisterInfo * {
        const Register *reg =
            RegName ? registers::findRegister(classOf(Cls), RegName) : nullptr;
        if (!reg)
          return nullptr;
        ThreadRecords &records = threadRecords();
        records.Fields.clear();
        for (const BitFieldType::BitField &field : reg->FieldType.m_Fields) {
          // Reset stays zero here, because the register has no reset value for a single field to
          // report.
          vorn_FieldInfo info{};
          info.Name = field.m_Name.c_str();
          info.Doc = field.m_Doc.c_str();
          info.Mask = field.m_Mask;
          // A field counts as writable only if all its bits are in WriteMask: mask 0x30 against
          // WriteMask 0x10 leaves 0x20 over and gives 0.
          info.Flags = (field.m_Mask & ~reg->WriteMask) == 0 ? 1 : 0;
          records.Fields.push_back(info);
        }
        vorn_RegisterInfo &info = records.Info;
        info.Name = reg->Name.c_str();
        info.Doc = reg->Doc.c_str();
        info.NumInstances = reg->getNumRegInstances();
        info.Reserved0 = 0;
        info.Reserved1 = 0;
        info.ColdResetValue = reg->ColdResetValue;
        info.WarmResetMask = reg->WarmResetMask;
        info.WarmResetValue = reg->WarmResetValue;
        info.ReadMask = reg->ReadMask;
        info.WriteMask = reg->WriteMask;
        info.NumFields = records.Fields.size();
        // The pointer is taken after the last push_back, since a growing vector moves its
        // elements. A register without fields gives null and a count of 0.
        info.Fields = records.Fields.empty() ? nullptr : records.Fields.data();
        return &info;
      });
}

VORN_API const vorn_RegisterBankInfo *
vorn_getRegisterBankInfo(vorn_Class *Cls, const char *BankName) {
  return guarded(
      __func__, static_cast<const vorn_RegisterBankInfo *>(nullptr),
      [&]() -> const vorn_RegisterBankInfo * {
        const RegisterBank *bank =
            registers::getRegisterBank(classOf(Cls), BankName);
        if (!bank)
          return nullptr;
        ThreadRecords &records = threadRecords();
        records.RegisterNames.clear();
        // The loop borrows the names from the registers, and the array pointer is again taken only
        // once the list is complete.
        for (const auto &entry : bank->Registers)
          records.RegisterNames.push_back(entry.second.Name.c_str());
        vorn_RegisterBankInfo &info = records.BankInfo;
        info.Name = bank->Name.c_str();
        info.Reserved = 0;
        info.NumRegisters = records.RegisterNames.size();
        info.RegisterNames = records.RegisterNames.empty()
                                 ? nullptr
                                 : records.RegisterNames.data();
        return &info;
      });
}

VORN_API const vorn_ModelRegisterBankInfo *
vorn_getModelRegisterBankInfo(vorn_Class *Cls) {
  ThreadRecords &records = threadRecords();
  vorn_ModelRegisterBankInfo &info = records.ModelInfo;
  // The second argument is the record itself, not null as in the two functions above, which is why
  // the record is fetched before the guarded part.
  return guarded(__func__, static_cast<const vorn_ModelRegisterBankInfo *>(&info),
                 [&]() -> const vorn_ModelRegisterBankInfo * {
                   records.BankNames.clear();
                   // The count and pointer are reset before the lookup, so a class without banks
                   // yields an empty record and not the banks of the class asked for before.
                   info.NumBanks = 0;
                   info.BankNames = nullptr;
                   if (const registers::BankMap *banks =
                           registers::getRegisterBanks(classOf(Cls)))
                     for (const auto &entry : *banks)
                       records.BankNames.push_back(entry.second.Name.c_str());
                   info.NumBanks = records.BankNames.size();
                   info.BankNames = records.BankNames.empty()
                                        ? nullptr
                                        : records.BankNames.data();
                   return &info;
                 });
}

} // extern "C"
