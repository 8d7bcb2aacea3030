//===- MemoryMappedRegisters.cpp - The register directory and storage -----===//
//
// The directory remembers, per object, the registers its RegisterIface
// describes: by bank and name and, over all banks, by name alone, with the
// aliases as further keys. It is built on an object's first lookup and
// dropped as a whole whenever the object system disposes an object, since
// an address freed by one object may come back for the next one.
//
// Building calls the model's RegisterIface while the directory's lock is
// held; the model's read and write functions and the logging engine are
// called only after it is released, so neither can deadlock on it.
//
// Descriptors come from plug-ins. Sizes other than 1, 2, 4 and 8 are never
// turned into a transaction or a storage record, and a storage record is
// looked for only at a non-negative offset within the object record.
//
//===----------------------------------------------------------------------===//

#include "MemoryMappedRegistersInternal.h"
#include "ObjsysGuard.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemTransaction.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Notifications.h"
#include "vorn/Properties.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/NewObjectSystem.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

namespace {

/// One bank's registers by name and alias.
using RegisterCache =
    std::map<std::string, const vorn_RegisterMetaData *, std::less<>>;

/// What the directory knows of one object.
struct BankCache {
  std::map<std::string, std::unique_ptr<RegisterCache>, std::less<>> Banks;
  /// Every bank's names; a later bank replaces an earlier one's entry.
  RegisterCache AllRegisters;
};

class ObjectBankCache {
public:
  const vorn_RegisterMetaData *find(vorn_Object *obj, const char *bank,
                                    const char *name);
  void purge() {
    std::lock_guard<std::mutex> guard(Lock);
    Objects.clear();
  }

private:
  /// Builds the object's cache; \p missing is set when the object has no
  /// RegisterIface.
  static std::unique_ptr<BankCache> build(vorn_Object *obj, bool &missing);

  std::mutex Lock;
  std::map<const vorn_Object *, std::unique_ptr<BankCache>> Objects;
};

ManagedStatic<ObjectBankCache> cache;

void enterNames(RegisterCache &into, const vorn_RegisterMetaData *desc) {
  if (desc->Name)
    into[desc->Name] = desc;
  if (!desc->Aliases)
    return;
  for (int32_t i = 0; i < desc->NumAliases; ++i)
    if (desc->Aliases[i])
      into[desc->Aliases[i]] = desc;
}

std::unique_ptr<BankCache> ObjectBankCache::build(vorn_Object *obj,
                                                  bool &missing) {
  std::unique_ptr<BankCache> result(new BankCache);
  const vorn_RegisterIface *iface = registers::getRegisterIface(obj);
  if (!iface) {
    missing = true;
    return result;
  }
  int32_t count = iface->getNumberOfBanks ? iface->getNumberOfBanks(obj) : 0;
  for (int32_t b = 0; b < count && iface->getBankInfo; ++b) {
    const vorn_RegisterBankMetaData *bank =
        iface->getBankInfo(obj, static_cast<uint64_t>(b));
    if (!bank)
      continue;
    std::unique_ptr<RegisterCache> regs(new RegisterCache);
    if (bank->Registers)
      for (int32_t r = 0; r < bank->NumRegisters; ++r) {
        enterNames(*regs, &bank->Registers[r]);
        enterNames(result->AllRegisters, &bank->Registers[r]);
      }
    result->Banks[bank->Name ? bank->Name : ""] = std::move(regs);
  }
  return result;
}

const vorn_RegisterMetaData *ObjectBankCache::find(vorn_Object *obj,
                                                   const char *bank,
                                                   const char *name) {
  if (!obj || !name)
    return nullptr;
  bool missing = false;
  const vorn_RegisterMetaData *found = nullptr;
  {
    std::lock_guard<std::mutex> guard(Lock);
    std::unique_ptr<BankCache> &entry = Objects[obj];
    if (!entry)
      entry = build(obj, missing);
    const RegisterCache *regs = &entry->AllRegisters;
    if (bank) {
      auto b = entry->Banks.find(bank);
      regs = b == entry->Banks.end() ? nullptr : b->second.get();
    }
    if (regs) {
      auto r = regs->find(name);
      if (r != regs->end())
        found = r->second;
    }
  }
  if (missing)
    vorn_logError(obj, "Does not implement the RegisterIface");
  return found;
}

/// The storage record of a register inside the object record, or null.
unsigned char *storageRecord(vorn_Object *obj,
                             const vorn_RegisterMetaData &desc) {
  if (!(desc.StorageFlags & 1) || !registers::hasValidSize(desc) ||
      desc.StorageOffset < 0)
    return nullptr;
  return reinterpret_cast<unsigned char *>(obj) + desc.StorageOffset;
}

// The records are copied in and out with memcpy: a model's offset need not
// respect the record's alignment.
template <class Record>
void fillRecord(unsigned char *at, const vorn_RegisterMetaData &desc) {
  using Word = decltype(Record::Value);
  Record rec;
  std::memcpy(&rec, at, sizeof(rec));
  rec.Value = static_cast<Word>(desc.ColdResetValue);
  rec.ColdResetValue = static_cast<Word>(desc.ColdResetValue);
  rec.ReadMask = static_cast<Word>(desc.ReadMask);
  rec.WriteMask = static_cast<Word>(desc.WriteMask);
  rec.ResetValue = static_cast<Word>(desc.WarmResetValue);
  rec.ResetMask = static_cast<Word>(desc.WarmResetMask);
  rec.ForcedBits = 0;
  rec.ForcedFlippedBits = 0;
  rec.MetaData = &desc;
  std::memcpy(at, &rec, sizeof(rec));
}

template <class Record>
void storeId(unsigned char *at, registers::NotificationKind kind,
             int64_t id) {
  static const size_t slots[] = {
      offsetof(Record, PreRead),  offsetof(Record, PostRead),
      offsetof(Record, PreWrite), offsetof(Record, PostWrite),
      offsetof(Record, PreReset), offsetof(Record, PostReset)};
  std::memcpy(at + slots[static_cast<unsigned>(kind)], &id, sizeof(id));
}

const char *const NotificationSuffixes[] = {".preRead",   ".postRead",
                                            ".preWrite",  ".postWrite",
                                            ".preReset",  ".postReset"};

/// The log2 of a valid size, the transaction's unit width.
uint64_t sizeCode(uint32_t size) {
  switch (size) {
  case 1:
    return 0;
  case 2:
    return 1;
  case 4:
    return 2;
  default:
    return 3;
  }
}

vorn_MemTransaction probeTransaction(const vorn_RegisterMetaData &desc) {
  vorn_MemTransaction t;
  std::memset(&t, 0, sizeof(t));
  t.Size = sizeCode(desc.Size);
  t.Offset = desc.Offset;
  t.InitiatorType = voIT_Unknown;
  t.Flags = voMT_Probe;
  return t;
}

bool readRegister(vorn_Object *obj, const vorn_RegisterMetaData &desc,
                  uint64_t &value) {
  if (desc.Flags & 0x800)
    return registers::readByTransaction(obj, desc, value);
  if ((desc.Flags & 0x1000) && desc.Read) {
    value = desc.Read(obj, desc.Index);
    return true;
  }
  return false;
}

template <class Record>
void addRecordProperties(vorn_Class *cls, const char *name, uint32_t offset,
                         int32_t count, const char *doc, vorn_Type kind) {
  if (!cls || !name || count <= 0)
    return;
  static const char *const suffixes[] = {
      "",           "ReadMask",  "WriteMask",  "ColdResetValue",
      "ResetValue", "ResetMask", "ForcedBits", "ForcedFlippedBits"};
  static const size_t fieldOffsets[] = {
      offsetof(Record, Value),          offsetof(Record, ReadMask),
      offsetof(Record, WriteMask),      offsetof(Record, ColdResetValue),
      offsetof(Record, ResetValue),     offsetof(Record, ResetMask),
      offsetof(Record, ForcedBits),     offsetof(Record, ForcedFlippedBits)};
  for (int32_t i = 0; i < count; ++i) {
    std::string instance = name;
    if (count > 1)
      instance += std::to_string(i);
    uint64_t start = uint64_t(offset) + uint64_t(i) * sizeof(Record);
    for (size_t f = 0; f < 8; ++f) {
      uint64_t at = start + fieldOffsets[f];
      if (at > uint64_t(INT_MAX)) {
        vorn_logError(nullptr,
                      "register '%s' does not fit in the object record",
                      instance.c_str());
        return;
      }
      std::string prop = instance + suffixes[f];
      vorn_addProperty(cls, prop.c_str(), static_cast<int>(at), kind, 1,
                       nullptr, nullptr, doc);
    }
  }
}

} // namespace

void purgeRegisterCache() {
  // At exit the directory may be gone already; do not make it again.
  if (cache.isConstructed())
    cache->purge();
}

namespace registers {

const vorn_RegisterIface *getRegisterIface(vorn_Object *obj) {
  return obj ? static_cast<const vorn_RegisterIface *>(
                   vorn_getInterface(obj, "RegisterIface", 0))
             : nullptr;
}

const vorn_RegisterMetaData *lookupRegister(vorn_Object *obj,
                                            const char *bank,
                                            const char *name) {
  return cache->find(obj, bank, name);
}

bool hasValidSize(const vorn_RegisterMetaData &desc) {
  return desc.Size == 1 || desc.Size == 2 || desc.Size == 4 || desc.Size == 8;
}

bool readByTransaction(vorn_Object *obj, const vorn_RegisterMetaData &desc,
                       uint64_t &value) {
  if (!desc.ReadTransaction || !hasValidSize(desc))
    return false;
  vorn_MemTransaction t = probeTransaction(desc);
  desc.ReadTransaction(obj, &t);
  if (t.Flags & voMT_Failed)
    return false;
  value = t.Value;
  return true;
}

bool writeRegister(vorn_Object *obj, const vorn_RegisterMetaData &desc,
                   uint64_t value) {
  if (desc.Flags & 0x800) {
    if (!desc.WriteTransaction || !hasValidSize(desc))
      return false;
    vorn_MemTransaction t = probeTransaction(desc);
    t.Value = value;
    desc.WriteTransaction(obj, &t);
    return !(t.Flags & voMT_Failed);
  }
  if ((desc.Flags & 0x1000) && desc.Write) {
    desc.Write(obj, desc.Index, value);
    return true;
  }
  return false;
}

EnableResult enableNotification(vorn_Object *obj, const char *bank,
                                const char *name, NotificationKind kind) {
  const vorn_RegisterMetaData *desc = lookupRegister(obj, bank, name);
  if (!desc)
    return EnableResult::UnknownRegister;
  unsigned char *at = storageRecord(obj, *desc);
  if (!at)
    return EnableResult::NoStorage;
  std::string notification = std::string("vorn.register.") + name +
                             NotificationSuffixes[static_cast<unsigned>(kind)];
  int64_t id = vorn_publishNotification(notification.c_str(), obj);
  switch (desc->Size) {
  case 1:
    storeId<vorn_MemoryMappedRegister8>(at, kind, id);
    break;
  case 2:
    storeId<vorn_MemoryMappedRegister16>(at, kind, id);
    break;
  case 4:
    storeId<vorn_MemoryMappedRegister32>(at, kind, id);
    break;
  default:
    storeId<vorn_MemoryMappedRegister64>(at, kind, id);
    break;
  }
  return EnableResult::Enabled;
}

} // namespace registers
} // namespace vorn

//===----------------------------------------------------------------------===//
// Plain functions
//===----------------------------------------------------------------------===//

using namespace vorn;
using vorn::objsys::guarded;
using vorn::objsys::guardedVoid;

static void enable(const char *function, vorn_Object *obj, const char *bank,
                   const char *name, registers::NotificationKind kind) {
  guardedVoid(function,
              [&] { registers::enableNotification(obj, bank, name, kind); });
}

extern "C" {

VORN_API void vorn_addMemoryMappedRegister8(vorn_Class *Cls, const char *Name,
                                            uint32_t Offset, int32_t Count,
                                            const char *Doc) {
  guardedVoid(__func__, [&] {
    addRecordProperties<vorn_MemoryMappedRegister8>(Cls, Name, Offset, Count,
                                                    Doc, voTY_U8);
  });
}

VORN_API void vorn_addMemoryMappedRegister16(vorn_Class *Cls,
                                             const char *Name,
                                             uint32_t Offset, int32_t Count,
                                             const char *Doc) {
  guardedVoid(__func__, [&] {
    addRecordProperties<vorn_MemoryMappedRegister16>(Cls, Name, Offset,
                                                     Count, Doc, voTY_U16);
  });
}

VORN_API void vorn_addMemoryMappedRegister32(vorn_Class *Cls,
                                             const char *Name,
                                             uint32_t Offset, int32_t Count,
                                             const char *Doc) {
  guardedVoid(__func__, [&] {
    addRecordProperties<vorn_MemoryMappedRegister32>(Cls, Name, Offset,
                                                     Count, Doc, voTY_U32);
  });
}

VORN_API void vorn_addMemoryMappedRegister64(vorn_Class *Cls,
                                             const char *Name,
                                             uint32_t Offset, int32_t Count,
                                             const char *Doc) {
  guardedVoid(__func__, [&] {
    addRecordProperties<vorn_MemoryMappedRegister64>(Cls, Name, Offset,
                                                     Count, Doc, voTY_U64);
  });
}

VORN_API void vorn_autoInitRegisters(void *Obj,
                                     const vorn_RegisterBankMetaData *Bank) {
  if (!Obj || !Bank || !Bank->Registers)
    return;
  vorn_Object *obj = static_cast<vorn_Object *>(Obj);
  for (int32_t i = 0; i < Bank->NumRegisters; ++i) {
    const vorn_RegisterMetaData &desc = Bank->Registers[i];
    unsigned char *at = storageRecord(obj, desc);
    if (!at)
      continue;
    switch (desc.Size) {
    case 1:
      fillRecord<vorn_MemoryMappedRegister8>(at, desc);
      break;
    case 2:
      fillRecord<vorn_MemoryMappedRegister16>(at, desc);
      break;
    case 4:
      fillRecord<vorn_MemoryMappedRegister32>(at, desc);
      break;
    default:
      fillRecord<vorn_MemoryMappedRegister64>(at, desc);
      break;
    }
  }
}

VORN_API void vorn_memoryMappedRegisterEnablePreRead(vorn_Object *Obj,
                                                     const char *BankName,
                                                     const char *RegName) {
  enable(__func__, Obj, BankName, RegName,
         registers::NotificationKind::PreRead);
}

VORN_API void vorn_memoryMappedRegisterEnablePostRead(vorn_Object *Obj,
                                                      const char *BankName,
                                                      const char *RegName) {
  enable(__func__, Obj, BankName, RegName,
         registers::NotificationKind::PostRead);
}

VORN_API void vorn_memoryMappedRegisterEnablePreWrite(vorn_Object *Obj,
                                                      const char *BankName,
                                                      const char *RegName) {
  enable(__func__, Obj, BankName, RegName,
         registers::NotificationKind::PreWrite);
}

VORN_API void vorn_memoryMappedRegisterEnablePostWrite(vorn_Object *Obj,
                                                       const char *BankName,
                                                       const char *RegName) {
  enable(__func__, Obj, BankName, RegName,
         registers::NotificationKind::PostWrite);
}

VORN_API void vorn_memoryMappedRegisterEnablePreReset(vorn_Object *Obj,
                                                      const char *BankName,
                                                      const char *RegName) {
  enable(__func__, Obj, BankName, RegName,
         registers::NotificationKind::PreReset);
}

VORN_API void vorn_memoryMappedRegisterEnablePostReset(vorn_Object *Obj,
                                                       const char *BankName,
                                                       const char *RegName) {
  enable(__func__, Obj, BankName, RegName,
         registers::NotificationKind::PostReset);
}

VORN_API int vorn_registerRead(vorn_Object *Obj, const char *BankName,
                               const char *RegName, uint64_t *Value,
                               uint32_t *Size) {
  return guarded(__func__, 0, [&] {
    const vorn_RegisterMetaData *desc =
        registers::lookupRegister(Obj, BankName, RegName);
    uint64_t value = 0;
    if (!desc || !readRegister(Obj, *desc, value))
      return 0;
    if (Value)
      *Value = value;
    if (Size)
      *Size = desc->Size;
    return 1;
  });
}

VORN_API int vorn_registerWrite(vorn_Object *Obj, const char *BankName,
                                const char *RegName, uint64_t Value) {
  return guarded(__func__, 0, [&] {
    const vorn_RegisterMetaData *desc =
        registers::lookupRegister(Obj, BankName, RegName);
    return desc && registers::writeRegister(Obj, *desc, Value) ? 1 : 0;
  });
}

VORN_API const vorn_RegisterMetaData *
vorn_registerGetMetaData(vorn_Object *Obj, const char *BankName,
                         const char *RegName) {
  return guarded(__func__, static_cast<const vorn_RegisterMetaData *>(nullptr),
                 [&] {
                   return registers::lookupRegister(Obj, BankName, RegName);
                 });
}

VORN_API void vorn_forEachDeviceWithRegisters(void (*Fn)(vorn_Object *Obj,
                                                         void *Arg),
                                              void *Arg) {
  if (!Fn)
    return;
  guardedVoid(__func__, [&] {
    // The callback may dispose objects: walk a copy and skip the gone.
    std::vector<vorn_Object *> devices = getAllObjectsWithRegisters();
    for (vorn_Object *obj : devices) {
      const std::vector<vorn_Object *> &live = getAllObjectsWithRegisters();
      if (std::find(live.begin(), live.end(), obj) != live.end())
        Fn(obj, Arg);
    }
  });
}

} // extern "C"
