//===- PlaceholderAccess.h - Bus accesses of a device that models nothing -===//
//
// A placeholder device keeps what software or the user writes to its
// registers and does nothing else. Every bus access is reported as a target
// warning naming the device, so that a user sees when software depends on
// it; an offset with no register is a target error and reads as 0.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_DEVICE_PLACEHOLDERACCESS_H
#define VORN_MODELS_DEVICE_PLACEHOLDERACCESS_H

#include "RegisterTable.h"

#include "vorn/MemTransaction.h"

namespace vorn {
namespace device {

/// Reads the register at the transaction's offset; the element read, or
/// null for an offset with no register.
const RegisterSlot *placeholderRead(void *Dev, vorn_MemTransaction *Mt,
                                    const RegisterMap &Map, const char *Device);
/// Writes the register at the transaction's offset.
void placeholderWrite(void *Dev, vorn_MemTransaction *Mt,
                      const RegisterMap &Map, const char *Device);

} // namespace device
} // namespace vorn

#endif // VORN_MODELS_DEVICE_PLACEHOLDERACCESS_H
