//===- MemoryMappedRegistersInternal.h - Directory services for commands -===//
//
// The register commands look registers up through the same directory as
// the plain functions and access them by the same rules; these are the
// services they share with lib/Support/ObjectSystem/MemoryMappedRegisters.cpp.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_MEMORYMAPPEDREGISTERSINTERNAL_H
#define VORN_LIB_SUPPORT_MEMORYMAPPEDREGISTERSINTERNAL_H

#include "vorn/MemoryMappedRegisters.h"

#include <cstdint>

namespace vorn {
namespace registers {

/// The object's "RegisterIface" record, or null.
const vorn_RegisterIface *getRegisterIface(vorn_Object *obj);

/// The descriptor of \p name (a name or an alias) in bank \p bank, or in
/// any bank when \p bank is null; null when there is none.
const vorn_RegisterMetaData *lookupRegister(vorn_Object *obj,
                                            const char *bank,
                                            const char *name);

/// True for the sizes a register may have: 1, 2, 4 or 8 bytes.
bool hasValidSize(const vorn_RegisterMetaData &desc);

/// A probe read through ReadTransaction. False, with \p value untouched,
/// when the descriptor has no such function, its size is not valid, or the
/// handler marked the transaction failed.
bool readByTransaction(vorn_Object *obj, const vorn_RegisterMetaData &desc,
                       uint64_t &value);

/// Writes \p value through the access the descriptor's flags select
/// (transaction first, then indexed); false when there is none or the
/// write was refused.
bool writeRegister(vorn_Object *obj, const vorn_RegisterMetaData &desc,
                   uint64_t value);

/// The notification kinds, in the order of the storage record's ids.
enum class NotificationKind : unsigned {
  PreRead,
  PostRead,
  PreWrite,
  PostWrite,
  PreReset,
  PostReset
};

enum class EnableResult { Enabled, UnknownRegister, NoStorage };

/// Publishes the register's notification of \p kind for \p obj and stores
/// the id in the register's storage record.
EnableResult enableNotification(vorn_Object *obj, const char *bank,
                                const char *name, NotificationKind kind);

} // namespace registers
} // namespace vorn

#endif
