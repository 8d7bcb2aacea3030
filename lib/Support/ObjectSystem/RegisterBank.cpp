//===- RegisterBank.cpp - Register banks of classes and their values ------===//
//
// The banks of each class live in one table keyed by the class. A register
// is added together with a stored property of its name whose type is the
// register's bit-field type, so the value operations here are property
// operations: get and set stay clear of model code, read and write run the
// reader and writer the model gave for the register.
//
// The field operations cut the element to the register's width before they
// look at it, so bits a wider property value may carry above the register
// never leak into a field.
//
//===----------------------------------------------------------------------===//

#include "ObjsysGuard.h"
#include "RegisterFields.h"

#include "vorn/Assert.h"
#include "vorn/Registers.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/RegisterBank.h"

#include <memory>
#include <tuple>
#include <utility>

namespace vorn {

//===----------------------------------------------------------------------===//
// The banks of the classes
//===----------------------------------------------------------------------===//

namespace {
using ClassBankTable = std::map<const NativeClass *, registers::BankMap>;
// The table owns the banks, and through them the registers and their bit-field types; the pointers
// given out elsewhere point into it.
ManagedStatic<ClassBankTable> ClassBanks;
} // namespace

namespace registers {

// A name the class already uses gives null and leaves the existing bank untouched, so a caller
// that wants to share a bank has to look it up with getRegisterBank.
RegisterBank *addRegisterBank(NativeClass *cls, const char *name) {
  if (!cls || !name)
    return nullptr;
  BankMap &banks = (*ClassBanks)[cls];
  // The bank is built in place inside the map: the first tuple makes the key, the second the
  // arguments of the RegisterBank constructor.
  auto inserted = banks.emplace(std::piecewise_construct,
                                std::forward_as_tuple(name),
                                std::forward_as_tuple(cls, name));
  return inserted.second ? &inserted.first->second : nullptr;
}

const BankMap *getRegisterBanks(const NativeClass *cls) {
  // Asking isConstructed first keeps a mere query from creating the table. A class whose map is
  // empty is treated like a class that has no entry.
  if (!cls || !ClassBanks.isConstructed())
    return nullptr;
  auto found = ClassBanks->find(cls);
  if (found == ClassBanks->end() || found->second.empty())
    return nullptr;
  return &found->second;
}

RegisterBank *getRegisterBank(const NativeClass *cls, const char *name) {
  const BankMap *banks = name ? getRegisterBanks(cls) : nullptr;
  if (!banks)
    return nullptr;
  auto found = banks->find(name);
  // The cast only removes the const that getRegisterBanks put on; the bank in the table is not a
  // const object.
  return found == banks->end() ? nullptr
                               : const_cast<RegisterBank *>(&found->second);
}

// The banks are tried in map order and the first one with the name wins. Callers that know only a
// register name, such as the field functions taking an object, depend on this order.
Register *findRegister(const NativeClass *cls, const char *name) {
  const BankMap *banks = name ? getRegisterBanks(cls) : nullptr;
  if (!banks)
    return nullptr;
  for (const auto &entry : *banks)
    if (const Register *reg = entry.second.getRegister(name))
      return const_cast<Register *>(reg);
  return nullptr;
}

bool isRegister(const NativeClass *cls, const char *name) {
  return findRegister(cls, name) != nullptr;
}

// Erasing the entry destroys the banks, their registers and the bit-field types that the class's
// register properties refer to. Every RegisterBank and Register pointer got for the class is
// dangling afterwards.
void forgetClass(const NativeClass *cls) {
  // At exit the table may already be gone; it must not be made again then.
  if (cls && ClassBanks.isConstructed())
    ClassBanks->erase(cls);
}

} // namespace registers

//===----------------------------------------------------------------------===//
// RegisterBank
//===----------------------------------------------------------------------===//

RegisterBank::RegisterBank(NativeClass *cls, const char *name)
    : Class(cls), Name(name ? name : "") {}

Register *RegisterBank::getRegister(const char *name) {
  if (!name)
    return nullptr;
  auto found = Registers.find(name);
  return found == Registers.end() ? nullptr : &found->second;
}

const Register *RegisterBank::getRegister(const char *name) const {
  // The cast lets both forms share one lookup, which changes nothing in the bank.
  return const_cast<RegisterBank *>(this)->getRegister(name);
}

Register *RegisterBank::insertRegister(const char *name, unsigned bits,
                                       const char *doc) {
  // Only this bank is searched for the name. Finding it taken before anything is built means a
  // second registration returns null and leaves the first register and its property alone.
  if (!name || !Class || Registers.count(name))
    return nullptr;
  // The register is built in place and has to stay there: the property added next takes the
  // address of its FieldType as its type.
  auto inserted = Registers.emplace(std::piecewise_construct,
                                    std::forward_as_tuple(name),
                                    std::forward_as_tuple(this, name, bits,
                                                          doc));
  return &inserted.first->second;
}

// The property a register made must be the register's own: a name that was
// an ordinary property already would leave the register describing storage
// of another type.
static void checkOwnProperty(const NativeClass *cls, const char *name,
                             const vorn::Type *ty) {
  // The types are compared by address, not by content. Each register has a FieldType of its own,
  // so another register's type does not match even with equal name and width.
  const Field *field = cls->getField(name);
  VORN_ASSERT(field && field->m_Ty == ty,
              "register name is already a property of the class");
}

// The register comes first because the property needs its FieldType. Fields may still be added
// later, since the property refers to that same type object.
Register *RegisterBank::addRegister(const char *name, uint32_t offset,
                                    unsigned bits, vorn_PropWriter writer,
                                    vorn_PropReader reader, uint32_t,
                                    const char *doc) {
  Register *reg = insertRegister(name, bits, doc);
  if (!reg)
    return nullptr;
  // The register's copy of the text is passed, not doc, so it is never null and stays valid as
  // long as the register.
  Class->addProperty(name, &reg->FieldType, offset, reg->Doc.c_str());
  Property *prop = Class->findProperty(name);
  if (!prop)
    return nullptr;
  // The reader and writer are attached after the property exists. They serve readProp and
  // writeProp; getProp and setProp do not run them.
  prop->setWriterFn(writer);
  prop->setReaderFn(reader);
  checkOwnProperty(Class, name, &reg->FieldType);
  return reg;
}

// All elements share one Register, and so one set of fields and masks; only the property is an
// array, of count elements of the register's type. The element is picked by idx in the value
// functions.
Register *RegisterBank::addRegisterArray(const char *name, uint32_t offset,
                                         unsigned bits, uint32_t count,
                                         vorn_PropWriter writer,
                                         vorn_PropReader reader, uint32_t,
                                         uint32_t, const char *doc) {
  Register *reg = insertRegister(name, bits, doc);
  if (!reg)
    return nullptr;
  std::unique_ptr<ArrayType> array(new ArrayType(&reg->FieldType, count));
  // The raw pointer is taken before the move below, which empties array. Ownership passes to the
  // type system, and until then the unique_ptr frees the type if addProperty throws.
  const ArrayType *arrayTy = array.get();
  Class->addProperty(name, arrayTy, offset, reg->Doc.c_str());
  getTypeSys().registerType(std::move(array));
  Property *prop = Class->findProperty(name);
  if (!prop)
    return nullptr;
  prop->setWriterFn(writer);
  prop->setReaderFn(reader);
  // The property must carry the array type here, not the element type that addRegister checks for.
  checkOwnProperty(Class, name, arrayTy);
  return reg;
}

static uint64_t asRegisterValue(const vorn_Propval &pv) {
  // A property value that is not a number counts as 0, so callers need no error path of their own.
  return vorn_isNumber(pv) ? vorn_asUnsigned(pv) : 0;
}

// The value is returned as the property gives it and is not cut to the register's width; the field
// functions do that themselves.
uint64_t RegisterBank::getRegisterValue(vorn_Object *obj, const char *name,
                                        int idx) const {
  if (!obj || !name)
    return 0;
  return asRegisterValue(Class->getProp(obj, name, idx));
}

void RegisterBank::setRegisterValue(vorn_Object *obj, const char *name,
                                    int idx, uint64_t value) const {
  if (!obj || !name)
    return;
  // The value travels as a 64-bit unsigned number whatever the register's width, so one path
  // serves all four widths.
  vorn_Propval pv = vorn_unsignedPropval(voTY_U64, value);
  Class->setProp(obj, name, &pv, idx);
}

// This differs from getRegisterValue only in calling readProp, which lets the model's reader
// supply the value.
uint64_t RegisterBank::readRegisterValue(vorn_Object *obj, const char *name,
                                         int idx) const {
  if (!obj || !name)
    return 0;
  return asRegisterValue(Class->readProp(obj, name, idx));
}

// The model's writer receives the full value and decides what becomes of it, whereas
// setRegisterValue bypasses it.
void RegisterBank::writeRegisterValue(vorn_Object *obj, const char *name,
                                      int idx, uint64_t value) const {
  if (!obj || !name)
    return;
  vorn_Propval pv = vorn_unsignedPropval(voTY_U64, value);
  Class->writeProp(obj, name, &pv, idx);
}

uint64_t RegisterBank::getRegisterFieldValue(vorn_Object *obj,
                                             const char *name, int idx,
                                             const char *field) const {
  const Register *reg = getRegister(name);
  if (!reg)
    return 0;
  // With a 16-bit register and a property value of 0x1ABCD the mask leaves 0xABCD, and a field
  // with mask 0x0F00 then yields 0xB.
  uint64_t value = getRegisterValue(obj, name, idx) & reg->getWidthMask();
  const BitFieldType::BitField *f = reg->findField(field);
  return f ? registers::extractField(value, f->m_Mask) : 0;
}

void RegisterBank::setRegisterFieldValue(vorn_Object *obj, const char *name,
                                         int idx, const char *field,
                                         uint64_t value) const {
  const Register *reg = getRegister(name);
  if (!reg)
    return;
  // The other fields are kept by starting from the stored value. With 0xABCD stored, a field mask
  // of 0x0F00 and value 0x12, the value moves up to 0x1200, is cut to 0x0200, and 0xA2CD is
  // stored.
  uint64_t current = getRegisterValue(obj, name, idx) & reg->getWidthMask();
  if (const BitFieldType::BitField *f = reg->findField(field))
    current = registers::mergeField(current, f->m_Mask, value);
  // An unknown field skips the merge, so the value stored is the current one cut to the register's
  // width.
  setRegisterValue(obj, name, idx, current);
}

uint64_t RegisterBank::readRegisterFieldValue(vorn_Object *obj,
                                              const char *name, int idx,
                                              const char *field) const {
  const Register *reg = getRegister(name);
  // The property has to exist before the read starts, as the reader to be run is attached to it.
  if (!reg || !Class->findProperty(name))
    return 0;
  uint64_t value = readRegisterValue(obj, name, idx) & reg->getWidthMask();
  const BitFieldType::BitField *f = reg->findField(field);
  return f ? registers::extractField(value, f->m_Mask) : 0;
}

void RegisterBank::writeRegisterFieldValue(vorn_Object *obj,
                                           const char *name, int idx,
                                           const char *field,
                                           uint64_t value) const {
  const Register *reg = getRegister(name);
  if (!reg || !Class->findProperty(name))
    return;
  // The merge starts from the stored value: reading through the model
  // could clear status bits as a side effect of the write.
  uint64_t current = getRegisterValue(obj, name, idx) & reg->getWidthMask();
  if (const BitFieldType::BitField *f = reg->findField(field))
    current = registers::mergeField(current, f->m_Mask, value);
  // The writer sees one complete register value, with the bits outside the field taken from
  // storage. It runs even if the field name is unknown, then with the stored value unchanged.
  writeRegisterValue(obj, name, idx, current);
}

} // namespace vorn

//===----------------------------------------------------------------------===//
// Plain functions
//===----------------------------------------------------------------------===//

using namespace vorn;
using vorn::objsys::guarded;

/// The width of a register type code; 0 for any other code.
static unsigned registerBits(vorn_Type type) {
  switch (type) {
  case voTY_U8:
    return 8;
  case voTY_U16:
    return 16;
  case voTY_U32:
    return 32;
  case voTY_U64:
    return 64;
  // The 0 makes vorn_addRegister refuse the type with null, before the width assertion in the
  // Register constructor can be reached.
  default:
    return 0;
  }
}

extern "C" {

// Null comes back for a null class or name and also for a bank name the class already has.
VORN_API vorn_RegisterBank *vorn_addRegisterBank(vorn_Class *Cls,
                                                 const char *Name) {
  return guarded(__func__, static_cast<vorn_RegisterBank *>(nullptr), [&] {
    return registers::addRegisterBank(classOf(Cls), Name);
  });
}

VORN_API vorn_RegisterBank *vorn_getRegisterBank(vorn_Class *Cls,
                                                 const char *Name) {
  return guarded(__func__, static_cast<vorn_RegisterBank *>(nullptr), [&] {
    return registers::getRegisterBank(classOf(Cls), Name);
  });
}

VORN_API const char *vorn_getRegisterBankName(const vorn_RegisterBank *Bank) {
  return Bank ? Bank->Name.c_str() : nullptr;
}

VORN_API vorn_Register *
vorn_addRegister(vorn_RegisterBank *Bank, const char *Name, uint32_t Offset,
                 vorn_Type Type, int32_t Count, vorn_PropWriter Wr,
                 vorn_PropReader Rd, const char *Doc, uint32_t DeviceOffset,
                 uint32_t ElementDistance) {
  unsigned bits = registerBits(Type);
  // Doc is required here, although the Register constructor would accept null for it.
  if (!Bank || !Name || !Doc || !bits)
    return nullptr;
  return guarded(__func__, static_cast<vorn_Register *>(nullptr), [&] {
    // Only a count above 1 makes an array. Counts of 1, 0 or below all give a plain register with
    // a single element.
    if (Count > 1)
      return Bank->addRegisterArray(Name, Offset, bits,
                                    static_cast<uint32_t>(Count), Wr, Rd,
                                    DeviceOffset, ElementDistance, Doc);
    return Bank->addRegister(Name, Offset, bits, Wr, Rd, DeviceOffset, Doc);
  });
}

// Fields ends at the first entry whose Name is null, so the array needs such a closing entry. A
// null Fields is allowed and gives a register without fields.
VORN_API vorn_Register *vorn_addRegisterWithFields(
    vorn_RegisterBank *Bank, const char *Name, uint32_t Offset,
    vorn_Type Type, int32_t Count, vorn_PropWriter Wr, vorn_PropReader Rd,
    const char *Doc, uint32_t DeviceOffset, uint32_t ElementDistance,
    const vorn_FieldInfo *Fields) {
  vorn_Register *reg = vorn_addRegister(Bank, Name, Offset, Type, Count, Wr,
                                        Rd, Doc, DeviceOffset,
                                        ElementDistance);
  if (!reg)
    return nullptr;
  return guarded(__func__, static_cast<vorn_Register *>(nullptr), [&] {
    // The register and its property already exist here; each step extends the FieldType the
    // property refers to and folds the field into the masks. The & 3 passes on just the writable
    // and warm-reset bits that addField looks at.
    for (const vorn_FieldInfo *field = Fields; field && field->Name; ++field)
      reg->addField(field->Name, field->Mask, field->Reset, field->Flags & 3,
                    field->Doc);
    return reg;
  });
}

} // extern "C"
