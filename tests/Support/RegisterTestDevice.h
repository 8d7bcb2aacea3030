//===- RegisterTestDevice.h - A device that publishes its registers -------===//
//
// The model of the directory and command tests: a class "RegTestDevice"
// whose RegisterIface describes two banks. Bank 0, "default", holds an
// indexed control register with two fields, a status register reached by
// transactions with a storage record and two aliases, a real-valued
// register and a register "ID" that bank 1, "other", also holds. The
// transaction handlers record what they were given and can be told to
// refuse.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_REGISTERTESTDEVICE_H
#define VORN_TESTS_SUPPORT_REGISTERTESTDEVICE_H

#include "vorn/Interfaces.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/RegisterBank.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace regtest {

struct TestDevice {
  vorn_Object Header;
  uint32_t Ctrl;
  uint32_t FloatBits;
  vorn_MemoryMappedRegister32 Status;
  // What the last transaction handler saw.
  vorn_MemTransaction LastTransaction;
  int Transactions;
  int IndexedReads;
  bool Refuse;
};

inline TestDevice *device(vorn_Object *obj) {
  return reinterpret_cast<TestDevice *>(obj);
}

inline uint64_t readIndexed(vorn_Object *obj, uint32_t index) {
  TestDevice *dev = device(obj);
  ++dev->IndexedReads;
  switch (index) {
  case 0:
    return dev->Ctrl;
  case 1:
    return dev->FloatBits;
  case 2:
    return 0x100; // "ID" of bank "default"
  default:
    return 0x200; // "ID" of bank "other"
  }
}

inline void writeIndexed(vorn_Object *obj, uint32_t index, uint64_t value) {
  if (index == 0)
    device(obj)->Ctrl = static_cast<uint32_t>(value);
}

/// Counts and keeps the transaction; false, with the transaction failed,
/// when the device refuses it.
inline bool takeTransaction(TestDevice *dev, vorn_MemTransaction *t) {
  ++dev->Transactions;
  dev->LastTransaction = *t;
  if (dev->Refuse)
    t->Flags |= voMT_Failed;
  return !dev->Refuse;
}

inline void readTransaction(vorn_Object *obj, vorn_MemTransaction *t) {
  if (takeTransaction(device(obj), t))
    t->Value = device(obj)->Status.Value;
}

inline void writeTransaction(vorn_Object *obj, vorn_MemTransaction *t) {
  if (takeTransaction(device(obj), t))
    device(obj)->Status.Value = static_cast<uint32_t>(t->Value);
}

inline const vorn_FieldInfo CtrlFields[] = {
    {"EN", "Enable", 0x1, 0, 1},
    {"MODE", "Operating mode", 0x1e, 0, 1},
};

inline const char *const StatusAliases[] = {"STAT", "SR"};

inline vorn_RegisterMetaData indexedRegister(const char *name,
                                             const char *doc,
                                             uint32_t index) {
  vorn_RegisterMetaData d;
  std::memset(&d, 0, sizeof(d));
  d.Name = name;
  d.Doc = doc;
  d.Index = index;
  d.Size = 4;
  d.Flags = 0x1000;
  d.Read = readIndexed;
  d.Write = writeIndexed;
  return d;
}

inline vorn_RegisterMetaData makeCtrl() {
  vorn_RegisterMetaData d = indexedRegister("CTRL", "Control register", 0);
  d.NumFields = 2;
  d.Fields = CtrlFields;
  return d;
}

/// The values a register description gives its reset and its masks.
struct RegisterValues {
  uint64_t ColdReset, WarmResetMask, WarmReset, ReadMask, WriteMask;
};

using TransactionHandler = void (*)(vorn_Object *, vorn_MemTransaction *);

/// A register of \p size bytes reached by transactions, with its storage
/// record as \p storageFlags and \p storageOffset say.
inline vorn_RegisterMetaData
transactionRegister(const char *name, const char *doc, uint32_t size,
                    uint32_t flags, const RegisterValues &values,
                    TransactionHandler read, TransactionHandler write,
                    uint32_t storageFlags, int32_t storageOffset) {
  vorn_RegisterMetaData d;
  std::memset(&d, 0, sizeof(d));
  d.Name = name;
  d.Doc = doc;
  d.Size = size;
  d.ColdResetValue = values.ColdReset;
  d.WarmResetMask = values.WarmResetMask;
  d.WarmResetValue = values.WarmReset;
  d.ReadMask = values.ReadMask;
  d.WriteMask = values.WriteMask;
  d.Flags = flags;
  d.ReadTransaction = read;
  d.WriteTransaction = write;
  d.StorageFlags = storageFlags;
  d.StorageOffset = storageOffset;
  return d;
}

inline vorn_RegisterMetaData makeStatus() {
  vorn_RegisterMetaData d = transactionRegister(
      "STATUS", "Status register", 4, 0x800,
      {0x1234, 0xff00, 0x5600, 0xffff, 0x00ff}, readTransaction,
      writeTransaction, 1, offsetof(TestDevice, Status));
  d.NumAliases = 2;
  d.Aliases = StatusAliases;
  d.Offset = 0x24;
  return d;
}

inline vorn_RegisterMetaData makeFloat() {
  vorn_RegisterMetaData d = indexedRegister("FREG", "Real register", 1);
  d.Flags |= 0x100;
  return d;
}

inline const vorn_RegisterMetaData DefaultRegisters[] = {
    makeCtrl(), makeStatus(), makeFloat(),
    indexedRegister("ID", "Identification", 2)};

inline const vorn_RegisterMetaData OtherRegisters[] = {
    indexedRegister("ID", "Second identification", 3)};

inline const vorn_RegisterBankMetaData Banks[] = {
    {"default", "Device registers", 1, 4, DefaultRegisters},
    {"other", "Processor registers", 2, 1, OtherRegisters},
};

inline int32_t numberOfBanks(vorn_Object *) { return 2; }

inline const vorn_RegisterBankMetaData *bankInfo(vorn_Object *,
                                                 uint64_t index) {
  return index < 2 ? &Banks[index] : nullptr;
}

inline vorn_RegisterIface Iface = {numberOfBanks, bankInfo};

inline vorn_Object *createDevice(const char *, int32_t,
                                 const vorn_CreateArg *) {
  TestDevice *dev = static_cast<TestDevice *>(std::calloc(1, sizeof(*dev)));
  return dev ? &dev->Header : nullptr;
}

inline void disposeDevice(void *obj) { std::free(obj); }

/// A record of one header only, for objects without registers.
inline vorn_Object *createPlain(const char *, int32_t,
                                const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}

/// Leaves the object system empty before and after each test. Classes with
/// register banks are forgotten explicitly as well, so that a class made at
/// a recycled address never sees an earlier class's banks.
class RegisterFixture : public ::testing::Test {
protected:
  void SetUp() override { vorn_objsysClear(); }
  void TearDown() override {
    for (vorn_Class *cls : Classes)
      vorn::registers::forgetClass(vorn::NativeClass::of(cls));
    vorn_objsysClear();
  }

  vorn_Class *registerClass(const char *name, vorn_ObjectCreateFunc create,
                            vorn_ObjectDisposeFunc dispose) {
    vorn_Class *cls = vorn_registerClass(name, create, dispose);
    if (cls)
      Classes.push_back(cls);
    return cls;
  }

  /// The device class with its RegisterIface.
  vorn_Class *registerDeviceClass() {
    vorn_Class *cls =
        registerClass("RegTestDevice", createDevice, disposeDevice);
    if (cls)
      vorn_addInterface(cls, "RegisterIface", "vorn::RegisterIface", &Iface,
                        0, "Registers of the test device");
    return cls;
  }

  std::vector<vorn_Class *> Classes;
};

} // namespace regtest

#endif
