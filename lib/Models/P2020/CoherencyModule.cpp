//===- CoherencyModule.cpp - The e500 coherency module registers -----------===//
//
// Arbitration configuration and error registers. The model detects no
// errors, so the error registers change only by software or properties.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include <cstddef>

namespace vorn {
namespace p2020 {
namespace coherency {
namespace {

// Serves a small register block from one table, which gives each register its offset, reset value
// and write rule. Bus reads and writes look the offset up with decode and reach the storage
// through field; reset and init walk the same table. A new register therefore needs a member in
// the record and a row in the table, and no change to the access functions.
struct ECM {
  vorn_Object Super;
  uint32_t EEBACR, EEBPCR, EIPBRR1, EIPBRR2, EEDR, EEER, EEATR, EELADR,
      EEHADR;
};

// Store takes the value as written, ReadOnly logs an error and keeps the old one, and ClearAbove
// can only zero the register.
enum Kind { Store, ReadOnly, ClearAbove };

struct Register {
  const char *Name;
  uint32_t Offset;
  // Byte offset of the register in the ECM record, whereas Offset is its place on the bus.
  size_t Field;
  uint32_t Reset;
  Kind Write;
};

const Register Registers[] = {
    {"EEBACR", 0x000, offsetof(ECM, EEBACR), 0x00000003, Store},
    {"EEBPCR", 0x010, offsetof(ECM, EEBPCR), 0, Store},
    {"EIPBRR1", 0xBF8, offsetof(ECM, EIPBRR1), 0x00010000, ReadOnly},
    {"EIPBRR2", 0xBFC, offsetof(ECM, EIPBRR2), 0, ReadOnly},
    {"EEDR", 0xE00, offsetof(ECM, EEDR), 0, ClearAbove},
    {"EEER", 0xE08, offsetof(ECM, EEER), 0, Store},
    {"EEATR", 0xE0C, offsetof(ECM, EEATR), 0, ReadOnly},
    {"EELADR", 0xE10, offsetof(ECM, EELADR), 0, ReadOnly},
    {"EEHADR", 0xE14, offsetof(ECM, EEHADR), 0, ReadOnly},
};

// Valid for uint32_t members only, since the bytes at the offset are accessed as that type.
uint32_t &field(ECM *E, const Register &R) {
  return *reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(E) + R.Field);
}

// Needs an exact match, so an access to the middle of a register, such as 0xE02, counts as
// unknown.
const Register *decode(uint64_t Offset) {
  for (const Register &r : Registers)
    if (r.Offset == Offset)
      return &r;
  return nullptr;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  ECM *e = static_cast<ECM *>(Obj);
  Mt->Cycles = 0;
  // For an unknown offset the error is logged and Value stays untouched.
  if (const Register *r = decode(Mt->Offset))
    Mt->Value = field(e, *r);
  else
    vorn_logError(e, "Unknown register at offset 0x%x", unsigned(Mt->Offset));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  ECM *e = static_cast<ECM *>(Obj);
  Mt->Cycles = 0;
  const Register *r = decode(Mt->Offset);
  if (!r) {
    vorn_logError(e, "Unknown register at offset 0x%x", unsigned(Mt->Offset));
    return;
  }
  uint32_t v = uint32_t(Mt->Value);
  switch (r->Write) {
  case Store:
    field(e, *r) = v;
    break;
  case ReadOnly:
    vorn_logError(e, "Trying to write into read-only reagister");
    break;
  case ClearAbove:
    // The value is compared as a whole: 0x80000001 zeroes the register, while 0x80000000 and
    // anything lower leaves it alone.
    if (v > 0x80000000u)
      field(e, *r) = 0;
    break;
  }
}

void reset(void *Obj, int) {
  ECM *e = static_cast<ECM *>(Obj);
  // Writes through field and not memWrite, so read-only registers get their reset values too.
  for (const Register &r : Registers)
    field(e, r) = r.Reset;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  ECM *e = newRecord<ECM>();
  if (e)
    reset(e, 0);
  return e ? &e->Super : nullptr;
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("ECM", create, freeRecord);
  if (!cls)
    return;
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface, "",
                             "", "");
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  for (const Register &r : Registers)
    vorn_addRegister(bank, r.Name, uint32_t(r.Field), voTY_U32, 1, nullptr,
                     nullptr, "", r.Offset, 0);
}

} // namespace coherency
} // namespace p2020
} // namespace vorn
