//===- RegisterBank.h - Register banks and registers of classes -*- C++ -*-===//
//
// The C++ side of vorn/Registers.h. A class owns its banks, a bank owns its
// registers, both in maps ordered by name. A register is at the same time a
// stored property of the class: its FieldType (held here) is the property's
// type, or the element type of the property's array for a register array.
//
// The banks of a class are kept in a table beside the class, keyed by the
// class; the registry drops a class's banks when it destroys the class
// (registers::forgetClass), so the table never names a freed class.
//
// Banks and registers are made while the class is registered and then only
// read. Nothing here locks.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_REGISTERBANK_H
#define VORN_SUPPORT_REGISTERBANK_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"
#include "vorn/Support/TypeSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vorn {

class NativeClass;
class RegisterBank;

/// One register: its bit-field type and the mask and reset words folded
/// from its fields.
class VORN_API Register {
public:
  /// \p bits must be 8, 16, 32 or 64.
  Register(RegisterBank *bank, const char *name, unsigned bits,
           const char *doc);
  Register(const Register &) = delete;
  Register &operator=(const Register &) = delete;

  /// Appends a field and folds \p mask, \p reset and \p flags (bit 0
  /// writable, bit 1 reset by a warm reset) into the register's words.
  void addField(const char *name, uint64_t mask, uint64_t reset, int flags,
                const char *doc);

  /// The first field named \p name, or null.
  const BitFieldType::BitField *findField(const char *name) const;

  /// The field of the register value at \p value (the register's width in
  /// host order), right-aligned; 0 when there is no such field.
  uint64_t getField(const void *value, const char *name) const;
  uint64_t readField(const void *value, const char *name) const {
    return getField(value, name);
  }
  /// Replaces the field's bits in the register value at \p value; nothing
  /// when there is no such field.
  void setField(void *value, const char *name, uint64_t fieldValue) const;
  void writeField(void *value, const char *name, uint64_t fieldValue) const {
    setField(value, name, fieldValue);
  }

  /// 0 when the class has no property of the register's name, the array
  /// length for an array property, else 1.
  uint64_t getNumRegInstances() const;

  unsigned getBits() const { return static_cast<unsigned>(FieldType.m_Bits); }
  /// All ones over the register's width.
  uint64_t getWidthMask() const;

  RegisterBank *Bank;
  BitFieldType FieldType;
  uint64_t ReadMask = 0;
  uint64_t WriteMask = 0;
  uint64_t ColdResetValue = 0;
  uint64_t WarmResetValue = 0;
  uint64_t WarmResetMask = 0;
  std::string Name;
  std::string Doc;
};

/// A named group of registers of one class.
class VORN_API RegisterBank {
public:
  using RegisterMap = std::map<std::string, Register, std::less<>>;

  RegisterBank(NativeClass *cls, const char *name);
  RegisterBank(const RegisterBank &) = delete;
  RegisterBank &operator=(const RegisterBank &) = delete;

  /// The register, or null.
  Register *getRegister(const char *name);
  const Register *getRegister(const char *name) const;

  /// Adds the register and its stored property of the same name at
  /// \p offset. Null when the bank has the name already, or when the
  /// property could not be made (the register then stays in the bank). A
  /// name that is already an ordinary property of the class is a misuse
  /// and stops the process. \p deviceOffset is not kept.
  Register *addRegister(const char *name, uint32_t offset, unsigned bits,
                        vorn_PropWriter writer, vorn_PropReader reader,
                        uint32_t deviceOffset, const char *doc);
  /// The same with a property that is an array of \p count elements.
  Register *addRegisterArray(const char *name, uint32_t offset,
                             unsigned bits, uint32_t count,
                             vorn_PropWriter writer, vorn_PropReader reader,
                             uint32_t deviceOffset, uint32_t elementDistance,
                             const char *doc);

  // Element values: get and set touch the stored value (or the property's
  // getter and setter), read and write go through the model's reader and
  // writer. An absent register or element reads as 0.
  uint64_t getRegisterValue(vorn_Object *obj, const char *name,
                            int idx) const;
  void setRegisterValue(vorn_Object *obj, const char *name, int idx,
                        uint64_t value) const;
  uint64_t readRegisterValue(vorn_Object *obj, const char *name,
                             int idx) const;
  void writeRegisterValue(vorn_Object *obj, const char *name, int idx,
                          uint64_t value) const;

  // Fields of an element. The register must be in this bank; the element
  // is cut to the register's width first.
  uint64_t getRegisterFieldValue(vorn_Object *obj, const char *name, int idx,
                                 const char *field) const;
  void setRegisterFieldValue(vorn_Object *obj, const char *name, int idx,
                             const char *field, uint64_t value) const;
  uint64_t readRegisterFieldValue(vorn_Object *obj, const char *name,
                                  int idx, const char *field) const;
  void writeRegisterFieldValue(vorn_Object *obj, const char *name, int idx,
                               const char *field, uint64_t value) const;

  NativeClass *Class;
  std::string Name;
  RegisterMap Registers;

private:
  Register *insertRegister(const char *name, unsigned bits, const char *doc);
};

class FStream;

/// The bit fields of \p reg as a bytefield-svg picture description (EDN):
/// field names, access and warm-reset values in rows of 32 bits. Nothing
/// for a register without fields.
VORN_API void emitRegisterBytediag(FStream &out, const Register &reg);

namespace registers {

using BankMap = std::map<std::string, RegisterBank, std::less<>>;

/// A new empty bank of \p cls; null when the class has a bank of that name.
VORN_API RegisterBank *addRegisterBank(NativeClass *cls, const char *name);
/// The bank, or null.
VORN_API RegisterBank *getRegisterBank(const NativeClass *cls,
                                       const char *name);
/// The banks of \p cls in name order; null when it has none.
VORN_API const BankMap *getRegisterBanks(const NativeClass *cls);
/// The register \p name of the first bank (in name order) that has it.
VORN_API Register *findRegister(const NativeClass *cls, const char *name);
/// True when a bank of \p cls holds a register named \p name (the test
/// behind Property::isRegister).
VORN_API bool isRegister(const NativeClass *cls, const char *name);

/// Drops the banks of \p cls. The registry calls it when it destroys the
/// class; safe at process exit and for classes without banks.
VORN_API void forgetClass(const NativeClass *cls);

} // namespace registers

} // namespace vorn

#endif
